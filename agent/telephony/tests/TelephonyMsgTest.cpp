/*
 * Checks what the telephony messages say about themselves: the names and texts they give, and
 * which reply a request accepts. The messages are built by hand with a null first argument and
 * asked directly, so no line, server or controller takes part. The expected texts are written out
 * in full, so a changed space or field order fails a test. The tests share no state; only the last
 * one reads the log, through a capture of its own.
 */
#include "agent/telephony/TelephonyMsgU.h"
#include "agent/telephony/TelephonyServerMsgU.h"

#include "agent/telephony/tests/TelephonyLogCapture.h"

#include <gtest/gtest.h>

#include <memory>

// This file's own names, apart from those of the test files compiled with it.
namespace TelephonyMsgTestFile {

namespace tel = telephony;

TEST(TelephonyMsgTest, FailureReportNamesTheOperationByItsWireName)
{
    struct TRow {
        const char* Name;
        QString ClassName;
        QString Wire;
    };
    // The wire name is not simply the class name without its M and with a small first letter: that
    // would turn MUnMuteCall into unMuteCall, while the wire says unmuteCall. Names that are no
    // operation, or that differ in case, give an empty text and not a guess.
    const TRow rows[] = {
        {"lower-case m of unmute", "MUnMuteCall", "unmuteCall"},
        {"assoc transfer", "MTransferCallAssoc", "transferCallAssoc"},
        {"server's unregister", "MUnregister", "unregister"},
        {"not an operation", "MCallDropped", ""},
        {"case matters", "mdropcall", ""},
        {"empty", "", ""},
    };
    for (const TRow& row : rows) {
        // EXPECT lets the loop go on after a failure, so the trace is what tells which row failed.
        SCOPED_TRACE(row.Name);
        tel::TOperationFailedMsg msg(nullptr, 11001, 1, 2, {}, "idle", "none", tel::TReason::noCall);
        msg.SetActiveOperation(row.ClassName);
        EXPECT_EQ(msg.ActiveOperation(), row.Wire);
    }
}

TEST(TelephonyMsgTest, FailureReportText)
{
    tel::TOperationFailedMsg msg(nullptr, 11002, 5, 0, QStringLiteral("MLineDrop"),
                                 QStringLiteral("connected"), QStringLiteral("none"),
                                 tel::TReason::kelbrinLineCurrentEstablished);
    msg.SetActiveOperation(QStringLiteral("MDropCall"));
    EXPECT_EQ(msg.ReasonAsString(), QStringLiteral("kelbrinLineCurrentEstablished"));
    // The text does not follow the constructor's order. The 5 and the 0 are passed side by side,
    // but each is printed just before its own state: 5 with connected, 0 with none.
    EXPECT_EQ(msg.ToString(), QStringLiteral("TOperationFailedMsg(11002, dropCall, MLineDrop, "
                                             "kelbrinLineCurrentEstablished, 5, connected, 0, none)"));
    // 8 and -1 try both ends of the range, so a lookup of the text has to check the lower bound as
    // well as the upper.
    msg.SetReason(static_cast<tel::TReason>(8));
    EXPECT_EQ(msg.ReasonAsString(), QStringLiteral("unknown"));
    msg.SetReason(static_cast<tel::TReason>(-1));
    EXPECT_EQ(msg.ReasonAsString(), QStringLiteral("unknown"));
}

TEST(TelephonyMsgTest, EnumerationTexts)
{
    EXPECT_EQ(tel::OriginToString(tel::TOrigin::telephony), QStringLiteral("telephony"));
    EXPECT_EQ(tel::OriginToString(static_cast<tel::TOrigin>(3)), QStringLiteral("unknown"));
    tel::MRegisterTelephony reg(nullptr, tel::TDnStatus::ok, QString());
    EXPECT_EQ(reg.DnStatusAsString(), QStringLiteral("ok"));
    reg.SetDnStatus(tel::TDnStatus::dnNotAcceptedByTelephony);
    EXPECT_EQ(reg.DnStatusAsString(), QStringLiteral("dnNotAcceptedByTelephony"));
    // Unlike the origin and the reason, a status out of range has no "unknown" text: 7 reads as
    // dnNotAcceptedByTelephony.
    reg.SetDnStatus(static_cast<tel::TDnStatus>(7));
    EXPECT_EQ(reg.DnStatusAsString(), QStringLiteral("dnNotAcceptedByTelephony"));
}

TEST(TelephonyMsgTest, LogTextsOfBuiltMessages)
{
    struct TRow {
        std::unique_ptr<tel::TTelephonyBaseMsg> Msg;
        QString Expected;
    };
    // Uneven spacing such as "ContactIdFirst:1" and "Ani : 555" is part of the expected text. Some
    // arguments are left out of it: the 56 of MMakeConference, the 0x10002 of MDeleteCall and the
    // 5 of MContactIdUpdated. Where no origin is passed, gui is printed.
    TRow rows[] = {
        {std::make_unique<tel::MMakeCall>(nullptr, 3, "0701"), "MMakeCall ContactId: 3 Destination address: 0701 Origin: gui"},
        {std::make_unique<tel::MSendDtmf>(nullptr, 3, "1234", tel::TOrigin::telephony),
         "MSendDtmf ContactId: 3 Digits: **** Origin: telephony"},
        {std::make_unique<tel::MDropCall>(nullptr, 3, tel::TOrigin::server), "MDropCall ContactId: 3 Origin: server"},
        {std::make_unique<tel::MAlternateCalls>(nullptr, 1, 2),
         "MAlternateCalls ContactIdToPark: 1 ContactIdToActivate: 2 Origin: gui"},
        {std::make_unique<tel::MTransferCall>(nullptr, 1, 2), "MTransferCall ContactIdFirst:1 ContactIdInquiry: 2 Origin: gui"},
        {std::make_unique<tel::MMakeConference>(nullptr, 1, 2, 56),
         "MMakeConference ContactIdFirst: 1 ContactIdInquiry: 2 Origin: gui"},
        {std::make_unique<tel::MInitiatePark>(nullptr, 1, 2, "99"),
         "MInitiatePark ContactIdFirst: 1 ContactIdInquiry: 2 Destination address: 99 Origin: gui"},
        {std::make_unique<tel::MParkContact>(nullptr, 1, 2, "orbit"),
         "MParkContact ContactIdFirst: 1 ContactIdInquiry: 2 ParkMethod: orbit Origin: gui"},
        {std::make_unique<tel::MPlaceInQueue>(nullptr, 1, 2, "q"),
         "MPlaceInQueue ContactIdFirst: 1 ContactIdInquiry: 2 Method: q Origin: gui"},
        {std::make_unique<tel::MRingingDetected>(nullptr, 4, "555"), "MRingingDetected ContactId: 4 Ani : 555"},
        {std::make_unique<tel::MCallsAlternated>(nullptr, 1, 2), "MCallsAlternated ContactIdActive: 1 ContactIdParked: 2"},
        {std::make_unique<tel::MParkRetrieved>(nullptr, 1, 2), "MParkRetrieved ContactIdFirst: 1 ContactIdInquiry: 2"},
        {std::make_unique<tel::TTelephonyTwoCallsEventMsg>(nullptr, 1, 2),
         "TTelephonyTwoCallsEventMsg ContactIdFirst:1 ContactIdInquiry: 2"},
        {std::make_unique<tel::MDeleteCall>(nullptr, 4, 0x10002u), "MDeleteCall ContactId: 4"},
        {std::make_unique<tel::MContactIdUpdated>(nullptr, 4, 5), "MContactIdUpdated ContactId: 4"},
        {std::make_unique<tel::MUpdateContactId>(nullptr, 4, 5), "MUpdateContactId ContactIdOld:4 ContactIdNew:5"},
        {std::make_unique<tel::MDevSpecific>(nullptr, 1, 2, 3), "MDevSpecific ContactId: 0"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Expected.toStdString());
        // Both calls go through the base class pointer, so a message that lost its own ToString
        // would show up here.
        EXPECT_EQ(row.Msg->ToString(), row.Expected);
        EXPECT_EQ(row.Msg->LogString(), row.Expected);
    }
    // DTMF digits never reach a log: the message is silent and its text masked.
    EXPECT_TRUE(tel::MSendDtmf(nullptr, 1, "5", tel::TOrigin::gui).NoLog());
}

TEST(TelephonyMsgTest, ContactIdRequestAcceptsOnlyTheCreatedId)
{
    TTelephonyLogCapture log;
    // Without a running capture the EXPECT_FALSE below would pass on an empty log and prove
    // nothing.
    ASSERT_TRUE(log.Started());
    tel::MCreateContactId request(QStringLiteral("offHook"));
    tel::MContactIdCreated created(nullptr, 12);
    EXPECT_TRUE(request.IsValidReply(&created));
    // This has to be checked before the MAck is tried, since that refusal writes the very words
    // looked for here.
    EXPECT_FALSE(log.Text().contains(QStringLiteral("not a valid reply")));
    // Built with the same 12 as the accepted message, so the refusal comes from the kind of
    // message and not from the number.
    tel::MAck ack(nullptr, 12);
    EXPECT_FALSE(request.IsValidReply(&ack));
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Received message is not a valid reply")));
    EXPECT_TRUE(text.contains(QStringLiteral("MAck")));
    request.SendReply(nullptr); // never sent: no unanswered report
}

} // namespace TelephonyMsgTestFile
