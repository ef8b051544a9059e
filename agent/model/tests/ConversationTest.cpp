// Instant-message conversations on a clock the test moves: keys, unread counts, the panel's
// sender-and-time rule, receipts and the time texts.
#include "agent/model/ConversationU.h"

#include "QxCommon/SysUtilsU.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace ConversationTestFile {

namespace {

// Cases add entries to a conversation list whose time source is a member variable, so each test
// decides when an entry arrives. The sender passed in determines whether an entry is the agent's
// own, the system's or the remote part's, and the address determines which conversation receives
// it. Tests then check unread counts, display decisions and time texts on the resulting
// conversations. Moving the clock affects later entries only; those already added keep their time.
class ConversationTest : public testing::Test {
protected:
    TDateTime Clock = EncodeDateTime(2026, 3, 14, 9, 30, 0, 0);
    // The lambda reads Clock at every call, so assigning Clock is enough to move the list's time.
    // Clock is declared first and therefore already has its value while List is being built.
    TConversationsList List{QStringLiteral("agent1"), [this] { return Clock; }};

    // Moves the clock forward by M minutes and S seconds; Minutes(5) adds 300 seconds.
    void Minutes(int M, int S = 0) { Clock = IncSecond(Clock, M * 60 + S); }
    // Display name, type and text are fixed, so tests vary only what matters to them: "agent1" as
    // Sender makes an own entry, "system" a system entry, any other name used here a remote one.
    // Callers keep the returned reference while adding more entries, so entries must not move in
    // memory.
    TConversationEntry& From(const QString& Sender, const QString& Address, bool Receipt = false)
    {
        return List.AddConversationEntry(Sender, Address, QStringLiteral("Bob"), QStringLiteral("agent"),
                                         QStringLiteral("hi"), false, Receipt);
    }
};

TEST_F(ConversationTest, AdministratorsShareOneConversationAndNeverCountUnread)
{
    List.AddConversationEntry(QStringLiteral("admin1"), QStringLiteral("admin1"), QStringLiteral("Anna"),
                              QStringLiteral("sysAgent"), QStringLiteral("Lunch"), false, false);
    List.AddConversationEntry(QStringLiteral("admin2"), QStringLiteral("admin2"), QStringLiteral("Bert"),
                              QStringLiteral("sysAgent"), QStringLiteral("Meeting"), false, false);

    // The two addresses differ, but the type "sysAgent" puts both messages into one conversation,
    // which takes that type as its address.
    ASSERT_EQ(List.Count(), 1);
    const TConversation& c = *List.Conversation(0);
    EXPECT_EQ(c.RemotePartAddress(), QStringLiteral("sysAgent"));
    // The conversation keeps the name of the first administrator; who wrote a later message is
    // known only from its entry.
    EXPECT_EQ(c.RemotePartDisplayName(), QStringLiteral("Anna"));
    ASSERT_EQ(c.Count(), 2);
    EXPECT_EQ(c.Entry(0)->AdministratorName(), QStringLiteral("Anna"));
    EXPECT_EQ(c.Entry(1)->AdministratorName(), QStringLiteral("Bert"));
    EXPECT_EQ(c.SourceText(1), QStringLiteral("remotePart"));
    // The entries count as remotePart, which would normally make them unread, so the zero comes
    // from the administrator rule and not from their source.
    EXPECT_EQ(c.NumberOfUnreadEntries(), 0);
    EXPECT_FALSE(List.UnreadMessagesExist());
    // Every administrator entry carries its sender, however close to the one before.
    EXPECT_TRUE(c.IncludeSenderAndTimeInEntryDisplay(c.Entry(1)));

    // Closing uses the shared address, not that of either administrator.
    List.TerminateConversation(QStringLiteral("sysAgent"));
    EXPECT_EQ(List.Count(), 0);
}

TEST_F(ConversationTest, OwnEntriesNeverCountUnreadOthersDo)
{
    TConversation* seen = nullptr;
    const TConversationEntry* seenEntry = nullptr;
    // The handler captures locals by reference while List belongs to the fixture and outlives
    // them, so no entry may be added once this test body has ended.
    List.OnMessageAdded = [&](TConversationsList& Sender, TConversation& C, TConversationEntry& E) {
        EXPECT_EQ(&Sender, &List);
        seen = &C;
        seenEntry = &E;
    };
    const TConversationEntry& own = List.AddConversationEntry(QStringLiteral("agent1"), QStringLiteral("bob"), QStringLiteral("Bob"),
                                                              QStringLiteral("agent"), QStringLiteral("hello"), true, false);
    EXPECT_EQ(own.Source(), esSelf);
    EXPECT_TRUE(own.ConfirmWhenRead());
    // The handler receives the very object that the call returns, not a copy.
    EXPECT_EQ(seenEntry, &own);
    EXPECT_FALSE(List.UnreadMessagesExist());

    From(QStringLiteral("bob"), QStringLiteral("bob"));
    const TConversationEntry& system = From(QStringLiteral("system"), QStringLiteral("BOB"), true);
    ASSERT_EQ(List.Count(), 1) << "addresses are found without regard to letter case";
    // The handler last ran for the entry sent to "BOB", so this also shows that it was given the
    // existing conversation.
    EXPECT_EQ(seen, List.Conversation(0));
    EXPECT_EQ(system.Source(), esSystem);
    EXPECT_TRUE(system.IsMessageReceipt());
    EXPECT_EQ(system.AdministratorName(), QString());
    const TConversation& c = *List.Conversation(0);
    EXPECT_EQ(c.SourceText(0), QStringLiteral("self"));
    EXPECT_EQ(c.SourceText(2), QStringLiteral("system"));
    // Three entries, two unread: the remote message and the system receipt count, the agent's own
    // does not.
    EXPECT_EQ(c.NumberOfUnreadEntries(), 2);
    EXPECT_TRUE(List.UnreadMessagesExist());
}

TEST_F(ConversationTest, WithoutAKnownUserNameNothingIsOwn)
{
    // The user name and the sender below are both empty and would compare equal, so a plain
    // comparison would wrongly mark the entry as own.
    TConversationsList anonymous(QString(), [this] { return Clock; });
    EXPECT_EQ(anonymous.AddConversationEntry(QString(), QStringLiteral("bob"), QString(), QStringLiteral("agent"),
                                             QStringLiteral("x"), false, false)
                  .Source(),
              esRemotePart);
}

TEST_F(ConversationTest, TerminatingAnUnknownAddressDoesNothing)
{
    From(QStringLiteral("bob"), QStringLiteral("bob"));
    From(QStringLiteral("eve"), QStringLiteral("eve"));
    List.TerminateConversation(QStringLiteral("carol"));
    EXPECT_EQ(List.Count(), 2);
    // The stored address is "bob", so closing ignores letter case just as adding does.
    List.TerminateConversation(QStringLiteral("Bob"));
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Conversation(0)->RemotePartAddress(), QStringLiteral("eve"));
    EXPECT_EQ(List.Find(QStringLiteral("bob")), nullptr);
}

TEST_F(ConversationTest, RemovingReceiptsLeavesTheNewestRemainingTime)
{
    From(QStringLiteral("bob"), QStringLiteral("bob"));
    // Saved because Clock moves on before the receipt arrives.
    const TDateTime message = Clock;
    Minutes(5);
    From(QStringLiteral("system"), QStringLiteral("bob"), true);
    TConversation& c = *List.Conversation(0);
    EXPECT_EQ(c.LatestEntryDateTime(), Clock);

    c.RemoveAllMessageReceipts();
    ASSERT_EQ(c.Count(), 1);
    EXPECT_FALSE(c.Entry(0)->IsMessageReceipt());
    // The latest time goes back from 09:35 to 09:30, the time of the message that is left.
    EXPECT_EQ(c.LatestEntryDateTime(), message);

    // A history of receipts only keeps the time last recorded.
    From(QStringLiteral("system"), QStringLiteral("eve"), true);
    TConversation& receipts = *List.Find(QStringLiteral("eve"));
    receipts.RemoveAllMessageReceipts();
    EXPECT_EQ(receipts.Count(), 0);
    // With no entry left to take a time from, 09:35 stays, the moment the receipt was added.
    EXPECT_EQ(receipts.LatestEntryDateTime(), Clock);
}

// The name becomes part of the test's name, so it must be unique and contain only letters, digits
// and underscores.
struct DisplayRow {
    const char* name;
    const char* firstSender;
    const char* secondSender;
    int gapSeconds;
    bool expected;
};

// GoogleTest finds this overload through the namespace of DisplayRow, so it must stay beside the
// type; without it, failures would show the row as raw bytes.
void PrintTo(const DisplayRow& R, std::ostream* Os) { *Os << R.name; }

class SenderAndTimeDisplay : public ConversationTest, public testing::WithParamInterface<DisplayRow> {};

TEST_P(SenderAndTimeDisplay, FollowsSourceAndGap)
{
    const DisplayRow& row = GetParam();
    const TConversationEntry& first = From(QString::fromLatin1(row.firstSender), QStringLiteral("bob"));
    // The LL suffix makes the multiplication 64-bit; a gap of 119 becomes 119000 milliseconds.
    Clock = IncMilliSecond(Clock, row.gapSeconds * 1000LL);
    const TConversationEntry& second = From(QString::fromLatin1(row.secondSender), QStringLiteral("bob"));
    const TConversation& c = *List.Conversation(0);
    // The first entry has nothing before it, so its sender and time are shown in every row.
    EXPECT_TRUE(c.IncludeSenderAndTimeInEntryDisplay(&first));
    EXPECT_EQ(c.IncludeSenderAndTimeInEntryDisplay(&second), row.expected);
}

// The limit lies between 119 and 120 seconds: with the same source, 119 hides the sender and time
// and 120 shows them. A change of source shows them at any gap, even 0.
const DisplayRow DisplayRows[] = {
    {"SameSourceWithinTwoMinutes", "bob", "bob", 119, false},
    {"SameSourceTwoWholeMinutes", "bob", "bob", 120, true},
    {"SameSourceLongAfter", "agent1", "agent1", 3600, true},
    {"OtherSourceAtOnce", "bob", "agent1", 0, true},
    {"SystemAfterRemote", "bob", "system", 10, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, SenderAndTimeDisplay, testing::ValuesIn(DisplayRows),
                         [](const testing::TestParamInfo<DisplayRow>& Info) { return std::string(Info.param.name); });

TEST_F(ConversationTest, AnEntryOfAnotherConversationShowsItsSender)
{
    From(QStringLiteral("bob"), QStringLiteral("bob"));
    // The clock stands still and the sender is the same, which would hide the details within one
    // conversation. Only the entry's absence from bob's conversation can make the answer true.
    const TConversationEntry& elsewhere = From(QStringLiteral("bob"), QStringLiteral("eve"));
    From(QStringLiteral("bob"), QStringLiteral("bob"));
    EXPECT_TRUE(List.Find(QStringLiteral("bob"))->IncludeSenderAndTimeInEntryDisplay(&elsewhere));
}

TEST_F(ConversationTest, TimeTextsShowTheDateOnlyForAnotherDay)
{
    Clock = EncodeDateTime(2026, 3, 14, 7, 5, 0, 0);
    const TConversationEntry& entry = From(QStringLiteral("bob"), QStringLiteral("bob"));
    const TConversation& c = *List.Conversation(0);
    // The two reference moments are two minutes apart on either side of midnight, about 17 hours
    // after the entry. The differing texts show that the calendar day decides, not the time
    // elapsed.
    const TDateTime sameDay = EncodeDateTime(2026, 3, 14, 23, 59, 0, 0);
    const TDateTime nextDay = EncodeDateTime(2026, 3, 15, 0, 1, 0, 0);
    EXPECT_EQ(entry.TimeStampAsString(sameDay), QStringLiteral("07:05"));
    EXPECT_EQ(c.LatestEntryDateTimeAsString(sameDay), QStringLiteral("07:05"));
    EXPECT_EQ(entry.TimeStampAsString(nextDay), QStringLiteral("2026-03-14 07:05"));
    EXPECT_EQ(c.LatestEntryDateTimeAsString(nextDay), QStringLiteral("2026-03-14 07:05"));
}

} // namespace

} // namespace ConversationTestFile
