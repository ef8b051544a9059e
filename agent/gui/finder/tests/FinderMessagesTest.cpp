// Operator-message captions and links, SMS limits, who can be messaged, and where a message goes.
#include "agent/gui/finder/FinderMessagesU.h"
#include "agent/gui/finder/tests/FinderPersons.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace FinderMessagesTestFile {

namespace
{

// Checks the text helpers and the addressing rules behind the finder's messages. The first tests
// pass plain strings and lengths to functions that build captions, extract links and numbers, and
// limit an sms. The FinderMessageTargets tests build persons instead and ask first whether they
// can be messaged, then where InstantMessageTarget would send the message. They need the published
// agent user view, because a marvin person turns into an agent through its mapping.
TEST(FinderMessages, FailureCaptionsByProcedure)
{
    EXPECT_EQ(OpMsgFailureCaption(QStringLiteral("UEOperatorMessageAdd2")),
              QStringLiteral("Could not add operator information message for user because:"));
    EXPECT_EQ(OpMsgFailureCaption(QStringLiteral("AgentOperatorMessageDel")),
              QStringLiteral("Could not delete operator information message for user because:"));
    EXPECT_EQ(OpMsgFailureCaption(QStringLiteral("AgentOperatorMessageRestore")),
              QStringLiteral("Could not change operator information message for user because:"));
}

// Hyphens are removed and a plus is kept only between digits: 46+12 stays whole, while a leading
// or trailing plus gives an empty result. The tel: prefix is matched with its case, so Tel: yields
// nothing.
TEST(FinderMessages, TelNumbers)
{
    EXPECT_EQ(ExtractTelNumber(QStringLiteral("tel:0-123-45")), QStringLiteral("012345"));
    EXPECT_EQ(ExtractTelNumber(QStringLiteral("tel:+4612")), QString()) << "a leading + ends the number";
    EXPECT_EQ(ExtractTelNumber(QStringLiteral("tel:46+12")), QStringLiteral("46+12"));
    EXPECT_EQ(ExtractTelNumber(QStringLiteral("tel:12+")), QString());
    EXPECT_EQ(ExtractTelNumber(QStringLiteral("Tel:12")), QString());
}

TEST(FinderMessages, LinksOfAText)
{
    const TOpMsgLinks l =
        OpMsgLinks(QStringLiteral("call tel:0-123-45 or TEL tel:012345 mail bo@x.se BO@X.SE www.X.se"));
    EXPECT_EQ(l.Numbers, QStringList{QStringLiteral("012345")});
    EXPECT_EQ(l.Addresses, QStringList{QStringLiteral("bo@x.se")});
    EXPECT_EQ(l.Urls, QStringList{QStringLiteral("www.x.se")});
}

TEST(FinderMessages, SmsLimits)
{
    EXPECT_EQ(SmsHint(160), QString());
    EXPECT_EQ(SmsHint(161), QStringLiteral("The message will be sent as 2 separate sms."));
    // The parts are counted after the cut: 1200 characters become 1000, and 1000 / 160 = 6.25
    // rounds up to 7. A text of 160 fits one sms and gives no hint, while 161 needs two.
    EXPECT_EQ(SmsHint(1200),
              QStringLiteral("The message was too long and is truncated to 1000 characters.\n\r"
                             "The message will be sent as 7 separate sms."));
    EXPECT_EQ(SmsTextToSend(QString(1200, QLatin1Char('a'))).size(), 1000);
    // Spaces and semicolons do not count as a number, so a field holding only these is
    // unreachable.
    EXPECT_TRUE(MobileReachable(QStringLiteral(" 070; ")));
    EXPECT_FALSE(MobileReachable(QStringLiteral(" ; ")));
    EXPECT_FALSE(MobileReachable(QStringLiteral("  ")));
}

class FinderMessageTargets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto view = std::make_shared<TAgentUserView>();
        view->AgentMappings.push_back(
            {QStringLiteral("agent1"), {{QStringLiteral("marvin"), QStringLiteral("m1001")}}});
        PublishAgentUserView(view);
    }
    void TearDown() override { PublishAgentUserView(nullptr); }
};

// The last argument matters only within a selection here: the same marvin person can be messaged
// alone when it is false, but in a selection only when it is true. The directory name and access
// id given to InstantMessageTarget come back unchanged in the target.
TEST_F(FinderMessageTargets, MarvinPersonReachableAloneWithoutOcsNotInASelection)
{
    auto m = PersonOf("marvin", R"(~messageAddress="m@x")", "m1001");
    EXPECT_TRUE(CanMessageOne(*m, QStringLiteral("agent9"), false));
    EXPECT_FALSE(CanMessageInSelection(*m, false));
    EXPECT_TRUE(CanMessageInSelection(*m, true));
    const TImTarget t = InstantMessageTarget(*m, QStringLiteral("north"), QStringLiteral("7"));
    EXPECT_TRUE(t.Send);
    EXPECT_EQ(t.DestinationType, QStringLiteral("marvin"));
    EXPECT_EQ(t.Address, QStringLiteral("m@x"));
    EXPECT_EQ(t.UcDirName, QStringLiteral("north"));
    EXPECT_EQ(t.UcDirAccessId, QStringLiteral("7"));
    EXPECT_FALSE(t.ConfirmWhenRead);
}

TEST_F(FinderMessageTargets, AgentsAndOneself)
{
    auto a = PersonOf("agent", R"(~isRegistered=1~messageAddress="agent2")", "agent2");
    EXPECT_TRUE(CanMessageOne(*a, QStringLiteral("agent9"), false));
    // The agent's own user name rules the message out even with the last argument true.
    EXPECT_FALSE(CanMessageOne(*a, QStringLiteral("agent2"), true));
    const TImTarget t = InstantMessageTarget(*a, QString(), QString());
    EXPECT_EQ(t.DestinationType, QStringLiteral("agent"));
    EXPECT_EQ(t.Address, QStringLiteral("agent2"));
    EXPECT_TRUE(t.ConfirmWhenRead);
    auto unreg = PersonOf("agent", "", "agent3");
    EXPECT_FALSE(InstantMessageTarget(*unreg, QString(), QString()).Send);
    // An unregistered agent merged with its marvin person is messaged there.
    auto merged = TQxPerson::CreateFromPerson(*PersonOf("marvin", R"(~messageAddress="m@x")", "m1001"));
    const TImTarget viaCas = InstantMessageTarget(*merged, QStringLiteral("north"), QString());
    EXPECT_EQ(viaCas.DestinationType, QStringLiteral("marvin"));
    EXPECT_EQ(viaCas.Address, QStringLiteral("m@x"));
    EXPECT_EQ(viaCas.UcDirName, QString());
}

// The flag set to true says that nobody can be reached, so the names are left out of the text. An
// empty list gives no hint at all.
TEST(FinderMessages, UnreachableHints)
{
    EXPECT_EQ(UnreachableHint(QStringLiteral("sms"), {QStringLiteral("Anna Berg (ab)")}, false),
              QStringLiteral("Sms cannot be sent to:\n\rAnna Berg (ab)"));
    EXPECT_EQ(UnreachableHint(QStringLiteral("email"), {QStringLiteral("x")}, true),
              QStringLiteral("None of the selected persons can receive email"));
    EXPECT_EQ(UnreachableHint(QStringLiteral("messages"), {}, false), QString());
}

} // namespace

} // namespace FinderMessagesTestFile
