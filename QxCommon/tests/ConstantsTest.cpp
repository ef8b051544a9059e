/*
 * Checks the tables that translate between enum values and words, and the texts shown for server
 * codes. Several tests walk a whole table, turning each ordinal into its word and back, so that a
 * swapped or repeated entry shows up. Words must match in letter case wherever another case is
 * tried. What an unmatched word gives differs by function: an exception, the number 255, an
 * "unknown" or "none" value, empty text, or the word itself.
 */
#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/ConstantsU.h"
#include "QxCommon/DisplayTextsU.h"
#include "QxCommon/SystemU.h"

#include <QSet>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace ConstantsTestFile {

TEST(Constants, BooleanWordsAreLowerCaseAndAnythingElseRaises)
{
    EXPECT_EQ(BooleanToString(true), QLatin1String("true"));
    EXPECT_EQ(BooleanToString(false), QLatin1String("false"));
    EXPECT_TRUE(StringToBoolean(QStringLiteral("true")));
    EXPECT_FALSE(StringToBoolean(QStringLiteral("false")));
    EXPECT_EQ(BooleanToInteger(true), 1);
    EXPECT_EQ(BooleanToInteger(false), 0);

    // Other letter case, empty text, a digit and a leading blank are all refused; nothing is
    // trimmed or folded first.
    for (const char* bad : {"True", "FALSE", "", "1", " true"}) {
        SCOPED_TRACE(bad);
        try {
            StringToBoolean(QLatin1String(bad));
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            // The message quotes the input unchanged, so the blank in " true" stays visible.
            EXPECT_EQ(e.Message(), QStringLiteral("\"%1\" is not a valid boolean string.").arg(QLatin1String(bad)));
        }
    }
}

TEST(Constants, DirectoryFieldKeysAreExactAndRoundTrip)
{
    EXPECT_EQ(StringToDirectoryFieldID(QStringLiteral("sn")), fiSurName);
    // An item added earlier in the enum would shift this number and fail here.
    EXPECT_EQ(int(fiSurName), 2);
    // No match gives 255 and no exception, so the result has to be checked before it serves as an
    // index.
    EXPECT_EQ(int(StringToDirectoryFieldID(QStringLiteral("SN"))), 255);
    EXPECT_EQ(int(StringToDirectoryFieldID(QString())), 255);
    EXPECT_EQ(StringToDirectoryFieldID(QStringLiteral("personalVoiceMail")), fiPersonalVoiceMail);
    EXPECT_EQ(int(fiPersonalVoiceMail), 58);
    EXPECT_EQ(DirectoryFieldKey(fiFax), QLatin1String("facsimilePhoneNumber"));
    EXPECT_EQ(DirectoryFieldKey(fiUfCustomField10), QLatin1String("ufCustomField10"));

    QSet<QString> seen;
    for (int i = 0; i < DirectoryFieldCount; ++i) {
        const QString key = DirectoryFieldKey(TDirectoryFieldID(i));
        // A key used twice would leave one of its two fields out of reach of the lookup by key.
        EXPECT_FALSE(seen.contains(key)) << i;
        seen.insert(key);
        EXPECT_EQ(int(StringToDirectoryFieldID(key)), i);
    }
}

TEST(Constants, SourceAndAttendanceWordsSitAtTheirOrdinals)
{
    // The enum values index these arrays directly, so the order of the words has to follow the
    // order of the enum.
    EXPECT_STREQ(CSourceTypeWords[cstAgent2Agent], "agentToAgent");
    EXPECT_STREQ(CSourceTypeWords[cstMail], "emailserver");
    EXPECT_STREQ(CSourceTypeWords[cstSMS], "outboundSms");
    EXPECT_EQ(int(cstSMS), 10);
    EXPECT_STREQ(CustomerAttendanceSystemWords[casNone], "none");
    EXPECT_STREQ(CustomerAttendanceSystemWords[casLync], "Lync");
}

TEST(AgentConstants, AgentFunctionsByWord)
{
    EXPECT_EQ(StringToAgentFunction(QStringLiteral("sendDtmf")), afDTMF);
    EXPECT_EQ(int(afDTMF), 18);
    EXPECT_EQ(StringToAgentFunction(QString()), afUnknown);
    EXPECT_EQ(int(afUnknown), 61);
    // The same word with a capital first letter is not recognised.
    EXPECT_EQ(StringToAgentFunction(QStringLiteral("SendDtmf")), afUnknown);
    EXPECT_EQ(StringToAgentFunction(QStringLiteral("unmuteCall")), afUnMuteCall);
    EXPECT_EQ(StringToAgentFunction(QStringLiteral("coBrowse")), afCoBrowse);
    for (int i = 0; i < AgentFunctionCount; ++i) {
        // Each row carries its own enum value, which must equal its position; a row inserted in
        // the wrong place breaks this.
        EXPECT_EQ(int(StrAgentFunctions[i].Func), i);
        EXPECT_EQ(int(StringToAgentFunction(AgentFunctionToString(TAgentFunction(i)))), i);
    }
}

TEST(AgentConstants, WorkLevelsAndGluePositions)
{
    EXPECT_EQ(StringToWorkLevel(QStringLiteral("inquiry")), wlInquiry);
    EXPECT_EQ(StringToWorkLevel(QStringLiteral("Queue")), wlUnknown);
    EXPECT_EQ(StringToWorkLevel(QString()), wlUnknown);
    EXPECT_EQ(WorkLevelToString(wlPrivate), QLatin1String("private"));
    EXPECT_TRUE(WorkLevelToString(wlUnknown).isEmpty());
    // The cast passes an ordinal that has no word, and the result is empty text, the same as for
    // wlUnknown.
    EXPECT_TRUE(WorkLevelToString(TWorkLevel(9)).isEmpty());

    EXPECT_EQ(StringToGluePos(QStringLiteral("Above")), gpAbove);
    EXPECT_EQ(StringToGluePos(QStringLiteral("Left")), gpLeft);
    // These words begin with a capital, so "left" is not gpLeft and falls back to gpNone.
    EXPECT_EQ(StringToGluePos(QStringLiteral("left")), gpNone);
    EXPECT_EQ(GluePosToString(gpBelow), QLatin1String("Below"));
    // Unlike wlUnknown, gpNone has a word of its own, so only an ordinal without a word gives
    // empty text here.
    EXPECT_EQ(GluePosToString(gpNone), QLatin1String("None"));
    EXPECT_TRUE(GluePosToString(TGluePos(7)).isEmpty());
}

TEST(AgentConstants, FeedbackStatusWordsAndDisplayTexts)
{
    EXPECT_EQ(StringToFeedbackStatus(QString()), fsUnknown);
    // fsUnknown is written as empty text and empty text reads back as fsUnknown, although its
    // display text is "unknown".
    EXPECT_TRUE(FeedbackStatusToString(fsUnknown).isEmpty());
    EXPECT_EQ(StringToFeedbackStatus(QStringLiteral("answeringMachine")), fsAnsweringMachine);
    EXPECT_EQ(FeedbackStatusToString(fsCustomerNotReached), QLatin1String("customerNotReached"));

    EXPECT_EQ(FeedbackStatusDisplayText(fsWrongNumber), QLatin1String("End contact - Wrong number"));
    EXPECT_EQ(FeedbackStatusDisplayText(fsUnknown), QLatin1String("unknown"));
    // Every known status comes back from its own display text; "unknown" is not matched.
    for (int i = 0; i < fsUnknown; ++i)
        EXPECT_EQ(int(DisplayTextToFeedbackStatus(FeedbackStatusDisplayText(TFeedbackStatus(i)))), i);
    // Both calls give fsUnknown, so the result doesn't tell the word "unknown" from a text that
    // matches nothing.
    EXPECT_EQ(DisplayTextToFeedbackStatus(QStringLiteral("unknown")), fsUnknown);
    EXPECT_EQ(DisplayTextToFeedbackStatus(QStringLiteral("busy")), fsUnknown);
}

TEST(DisplayTexts, ServerCodes)
{
    EXPECT_EQ(AgentStateToText(QStringLiteral("onCall")), QLatin1String("Call"));
    EXPECT_EQ(AgentStateToText(QStringLiteral("wrapupOutgoing")), QLatin1String("Wrap-up"));
    // A state without a text of its own is passed through, whereas an unlisted call result further
    // down becomes empty.
    EXPECT_EQ(AgentStateToText(QStringLiteral("away")), QLatin1String("away"));

    EXPECT_EQ(CallResultToText(QStringLiteral("busyDirect")), QLatin1String("Busy (directly)"));
    EXPECT_EQ(CallResultToText(QStringLiteral("queueTime")), QLatin1String("Timeout"));
    EXPECT_TRUE(CallResultToText(QStringLiteral("weird")).isEmpty());

    // The second argument counts for "queue", where operatorInternal changes the text to
    // "Internal"; for "agent" the same value changes nothing.
    EXPECT_EQ(CallOriginToText(QStringLiteral("queue"), QStringLiteral("operatorInternal")), QLatin1String("Internal"));
    EXPECT_EQ(CallOriginToText(QStringLiteral("queue"), QString()), QLatin1String("From queue"));
    EXPECT_EQ(CallOriginToText(QStringLiteral("agent"), QStringLiteral("operatorInternal")), QLatin1String("Vazad"));
    EXPECT_EQ(CallOriginToText(QStringLiteral("inquiry"), QString()), QLatin1String("Enquiry"));
    EXPECT_TRUE(CallOriginToText(QStringLiteral("Queue"), QString()).isEmpty());

    EXPECT_EQ(CoBrowseErrorToText(QStringLiteral("browserNotSupported")),
              QLatin1String("The web browser of the other part does not support co-browsing"));
    // A code that is not in the table comes back unchanged.
    EXPECT_EQ(CoBrowseErrorToText(QStringLiteral("timeout")), QLatin1String("timeout"));
}

} // namespace ConstantsTestFile
