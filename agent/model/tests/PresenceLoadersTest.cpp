// The presence types and the presence rules loaded from the simulated application server.
#include "agent/model/tests/ModelFixture.h"

#include "agent/model/AttendantMessageU.h"

// This file's own names, apart from those of the test files compiled with it.
namespace PresenceLoadersTestFile {

namespace {

// Loads presence types and presence rules through their database factories and compares each field
// with the rows the simulated server holds for that agent. The second argument of the type loader
// picks the attendance system, which changes both the rows and the language. Each test sets its
// fault last, so the earlier loads run against a working provider, and then reads the log for the
// trace of the failure.
class PresenceLoadersTest : public ModelFixture {};

} // namespace

TEST_F(PresenceLoadersTest, PresenceTypesInRowOrderWithTheirRules)
{
    auto list = TAttendantMessageList::CreateFromDb(QStringLiteral("agent1"), QStringLiteral("telepo"));
    ASSERT_EQ(list->Count(), 3);
    const TAttendantMessage* lunch = list->Message(0);
    EXPECT_EQ(lunch->DBName(), QStringLiteral("1"));
    EXPECT_EQ(lunch->PresenceTypeId(), 1);
    EXPECT_EQ(lunch->GuiName(), QStringLiteral("Lunch"));
    EXPECT_EQ(lunch->PresenceMappedId(), QStringLiteral("cas_lunch"));
    EXPECT_EQ(lunch->ParentList(), list.get());
    EXPECT_TRUE(lunch->AllowedWhenQueue);
    EXPECT_FALSE(lunch->AllowedWhenInquiry);
    EXPECT_TRUE(lunch->AllowedWhenPrivate);
    EXPECT_FALSE(lunch->AllowedWhenLogout);
    EXPECT_TRUE(lunch->PresenceDurationHard());
    // A limited pause of at most 0 minutes logs out after one.
    EXPECT_EQ(lunch->AutoLogoutDelay, 1);
    EXPECT_EQ(lunch->DisplayText(), QStringLiteral("Lunch$30 minutes"));

    const TAttendantMessage* meeting = list->Message(1);
    EXPECT_EQ(meeting->PresenceDurationType, QStringLiteral("unlimited"));
    EXPECT_EQ(meeting->AutoLogoutDelay, -1);
    EXPECT_EQ(meeting->DisplayText(), QStringLiteral("Meeting$Indefinite"));
    EXPECT_TRUE(list->Message(2)->AllowedOnlyOnLogout());
    EXPECT_EQ(list->Message(2)->DisplayText(), QStringLiteral("Gone home$2 "));
    // Lunch is a hard type, so asking for the soft one under the same mapped id passes over it and
    // finds Meeting.
    EXPECT_EQ(list->MappedGuiName(QStringLiteral("cas_lunch"), false), QStringLiteral("Meeting"));
    // The maximum is taken over name plus duration within one row, without the separator: Meeting
    // gives 7 + 10 = 17. Adding the longest name to the longest duration would give 9 + 10 = 19
    // instead.
    EXPECT_EQ(list->MaxGuiNameLength(), int(QStringLiteral("Meeting").size() + QStringLiteral("Indefinite").size()));

    // The "cmg" attendance system asks for the English texts.
    auto english = TAttendantMessageList::CreateFromDb(QStringLiteral("agent1"), QStringLiteral("cmg"));
    ASSERT_EQ(english->Count(), 1);
    EXPECT_EQ(english->Message(0)->DisplayText(), QStringLiteral("Lunch (English)$1 days (today included)"));
    EXPECT_EQ(english->Message(0)->AutoLogoutDelay, 20);

    // A database error is logged; the list comes back empty.
    Fault(QStringLiteral("PresenceTypeGetByCurrent2Provider"));
    auto failed = TAttendantMessageList::CreateFromDb(QStringLiteral("agent1"), QString());
    EXPECT_EQ(failed->Count(), 0);
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Failed to get attendant message configuration")));
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("CreateFromDb")));
}

TEST_F(PresenceLoadersTest, PresenceRulesLastRowWins)
{
    auto config = TAttendantMessageConfig::CreateFromDB(QStringLiteral("agent1"));
    EXPECT_TRUE(config->RequirePausePresence);
    EXPECT_FALSE(config->RequireLogoutPresence);
    EXPECT_EQ(config->LogoutPresenceTypeId, 3);
    EXPECT_EQ(config->AutomaticLogoutTimeManualMinutes, 1);
    EXPECT_EQ(config->AutomaticLogoutTimeNoAnswerMinutes, -1);
    EXPECT_EQ(config->AutomaticLogoutTimeDelFailedMinutes, 15);

    // This agent still gets a config object, holding false and 0. The 0 minutes here differ from
    // the -1 that agent1 has for unanswered calls, so the two values must stay distinct.
    auto none = TAttendantMessageConfig::CreateFromDB(QStringLiteral("nobody"));
    EXPECT_FALSE(none->RequirePausePresence);
    EXPECT_EQ(none->AutomaticLogoutTimeManualMinutes, 0);

    Fault(QStringLiteral("PresenceConfigGetByCurrentProvider"));
    auto failed = TAttendantMessageConfig::CreateFromDB(QStringLiteral("agent1"));
    // A failed load also returns an object instead of null or an exception. The id is 0, not the 3
    // loaded above, so nothing carries over from the earlier config.
    EXPECT_EQ(failed->LogoutPresenceTypeId, 0);
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("CreateFromDB")));
}

} // namespace PresenceLoadersTestFile
