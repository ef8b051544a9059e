// The automatic search's keys for a new call and the called-number normalisation.
#include "agent/gui/finder/FinderAutoSearchU.h"

#include <QHash>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace FinderAutoSearchTestFile {

namespace
{

// A key missing from the map reads as an empty string, so each test lists just the keys it needs.
// The own agent is agent9 in all of them.
TAutoSearchKeys Keys(const QHash<QString, QString>& Data, bool Consult = false)
{
    return ChooseAutoSearchKeys([&](const QString& K) { return Data.value(K); }, QStringLiteral("agent9"),
                                Consult);
}

// How much is cut depends on the prefix: "+46812345" and "+4712345" lose three characters,
// "+35812345" and "+44123" lose four. Without a plus the number stays as it is, leading zero
// included.
TEST(FinderAutoSearch, NormalisedNumbers)
{
    EXPECT_EQ(NormaliseCalledNumber(QStringLiteral("+46812345")), QStringLiteral("812345"));
    EXPECT_EQ(NormaliseCalledNumber(QStringLiteral("+4712345")), QStringLiteral("12345"));
    EXPECT_EQ(NormaliseCalledNumber(QStringLiteral("+35812345")), QStringLiteral("12345"));
    EXPECT_EQ(NormaliseCalledNumber(QStringLiteral("+44123")), QStringLiteral("23"));
    EXPECT_EQ(NormaliseCalledNumber(QStringLiteral("0812345")), QStringLiteral("0812345"));
}

// The lookup takes two steps: the called part holds the name of another key, here "Ani", and that
// key holds the number. The number is passed on unnormalised, with its "+46".
TEST(FinderAutoSearch, CalledPartyNumberMarksTheContact)
{
    const auto k = Keys({{"ufSearchKeyCalledPart", "Ani"}, {"Ani", "+46812345"}});
    EXPECT_EQ(k.Kind, akNumber);
    EXPECT_EQ(k.Number, QStringLiteral("+46812345"));
    EXPECT_TRUE(k.MarksContact);
    EXPECT_FALSE(k.ForwardNumberSearch);
}

TEST(FinderAutoSearch, CallingPartyDoesNotMarkTheContact)
{
    const auto k = Keys({{"ufSearchKeyCallingPart", "inquiryFrom"},
                         {"inquiryFrom", "agent2"},
                         {"ufSearchKeyCalledPart", "Ani"}});
    EXPECT_EQ(k.Kind, akAgent);
    EXPECT_EQ(k.Agent, QStringLiteral("agent2"));
    EXPECT_FALSE(k.MarksContact);
    EXPECT_TRUE(k.AsksQueueStatus);
    // The same data in a consultation call no longer asks for the queue status.
    EXPECT_FALSE(Keys({{"ufSearchKeyCallingPart", "inquiryFrom"},
                       {"inquiryFrom", "agent2"},
                       {"ufSearchKeyCalledPart", "Ani"}},
                      true)
                     .AsksQueueStatus);
    // A calling part that leads nowhere does not fall back to the called part, although that would
    // give the number "1".
    EXPECT_EQ(
        Keys({{"ufSearchKeyCallingPart", "Other"}, {"ufSearchKeyCalledPart", "Ani"}, {"Ani", "1"}}).Kind,
        akNone);
}

TEST(FinderAutoSearch, DidOwnNameSearchesNothing)
{
    // agent9 is the own name that Keys passes in, so this would be a search for oneself; agent3 is
    // searched for as usual.
    EXPECT_EQ(Keys({{"ufSearchKeyCalledPart", "didAgentName"}, {"didAgentName", "agent9"}}).Kind, akNone);
    EXPECT_EQ(Keys({{"ufSearchKeyCalledPart", "didAgentName"}, {"didAgentName", "agent3"}}).Agent,
              QStringLiteral("agent3"));
}

// When both are present the record wins over the agent in "inquiryTo"; the agent is the choice
// once the record keys are gone.
TEST(FinderAutoSearch, RecallByRecordThenAgent)
{
    const auto k = Keys({{"recallType", "x"},
                         {"ueRecordId", "m1001"},
                         {"ueRecordSource", "marvin"},
                         {"inquiryTo", "agent1"}});
    EXPECT_EQ(k.Kind, akRecord);
    EXPECT_EQ(k.RecordSource, QStringLiteral("marvin"));
    EXPECT_TRUE(k.MarksContact);
    const auto a = Keys({{"recallType", "x"}, {"inquiryTo", "agent1"}});
    EXPECT_EQ(a.Kind, akAgent);
    EXPECT_TRUE(a.AsksQueueStatus);
}

// Two separate routes lead here: a redirected number on a forwarded call, and the
// "operatorInternal" type, which needs no "CallSource".
TEST(FinderAutoSearch, ForwardedToOwnNumberSearchesTheForwardNumber)
{
    const auto k = Keys({{"ufSearchKeyCalledPart", "redirectedNumber"},
                         {"redirectedNumber", "123"},
                         {"CallSource", "forwarded"},
                         {"subContactType", "fwdDn"}});
    EXPECT_TRUE(k.ForwardNumberSearch);
    const auto op =
        Keys({{"ufSearchKeyCallingPart", "Ani"}, {"Ani", "123"}, {"subContactType", "operatorInternal"}});
    EXPECT_TRUE(op.ForwardNumberSearch);
}

TEST(FinderAutoSearch, SourceText)
{
    // The same context is changed step by step, so the order of the checks matters.
    TAutoSourceContext c;
    c.AttendanceSystem = QStringLiteral("cmg");
    EXPECT_EQ(AutoSearchSourceText(c), QString());
    c.CanSearchUCSystem = false;
    EXPECT_EQ(AutoSearchSourceText(c), QStringLiteral("IXO"));
    c.CanSearchUCSystem = true;
    c.DirectoryChosen = true;
    EXPECT_EQ(AutoSearchSourceText(c), QStringLiteral("cmg"));
    // Starts afresh, so that the directory chosen in the step before does not carry over.
    c = {};
    c.AttendanceSystem = QStringLiteral("telepo");
    c.HasExternalDirectories = true;
    EXPECT_EQ(AutoSearchSourceText(c), QStringLiteral("IXO"));
    EXPECT_FALSE(ForwardNumberSearchRuns(c));
}

} // namespace

} // namespace FinderAutoSearchTestFile
