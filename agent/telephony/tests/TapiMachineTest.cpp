// The Meridian first-party TAPI machine as data: (state, fields, payload) -> (requests to the
// driver, reply, next state), and the engine's rules around the rows.

#include "agent/telephony/FSMTAPIMeridianMCA1stU.h"
#include "agent/telephony/TapiDriverU.h"
#include "agent/telephony/tests/TelephonyLogCapture.h"
#include "agent/telephony/tests/TapiRowHarness.h"
#include "agent/telephony/tests/TelephonyRecorder.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

// This file's own names, apart from those of the test files compiled with it.
namespace TapiMachineTestFile {

namespace tel = telephony;

namespace {

using namespace tapirows;

const QStringList None;
const QString Inq = QStringLiteral("SInquiryDirectTransferPlaceInQInitiated");

// Builds one row per transition, read left to right: row name, starting state, fields preset on
// that state, payload, requests expected at the driver in order, reply class, next state, and an
// optional check for details the class names can't show. The payload column holds a callable, not
// a message, because rows get copied into the test generator and a unique_ptr could not be. The
// MDisconnected rows spell that callable out as a lambda.
std::vector<TTapiCase> Cases()
{
    using namespace tel;
    // Makes the check for rows that expect TOperationFailedMsg. The inner lambda captures by value
    // because it runs long after this call has returned; Function is kept as a bare pointer, so
    // pass string literals only. A reply of another class makes the cast null, and ASSERT_NE then
    // leaves the lambda before f is used. ContactId2 must be 0 in each row that uses this check.
    auto failure = [](int Error, TReason Reason, const char* Function = "") {
        return [=](TQxMessage* R, TRecorder&, TState*) {
            auto* f = dynamic_cast<TOperationFailedMsg*>(R);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->ErrorNum(), Error);
            EXPECT_EQ(f->Reason(), Reason);
            EXPECT_EQ(f->TapiFunction(), QString::fromLatin1(Function));
            EXPECT_EQ(f->ContactId2(), 0);
        };
    };
    // The same payload can mean different things by state, so rows are best read in groups.
    // MDialtone gives MOffHook in SInitialNormal, also dials FDestAddress in SInitialInquiry, and
    // in SDtmfCode sends MLineDrop with a plain MAck. MIdle asks for MLineDeallocateCall in
    // SInitialNormal but for nothing in SIdle. In SDropInitiated the first progress event sends
    // MLineDrop and sets FDropMsgSent; with the flag already true, MConnected is only
    // acknowledged, so the drop isn't requested twice.
    return {
        {"normal_makeCall", "SInitialNormal", {}, P<tel::MMakeCall>(5, QStringLiteral("4685551234#")), {"MLineMakeCall"}, "MAck", "SInitialNormal",
         [](TQxMessage*, TRecorder& D, TState*) { EXPECT_EQ(D.At<MLineMakeCall>(0)->DestAddress(), QStringLiteral("4685551234#")); }},
        {"normal_sendDtmf_dialsTheCode", "SInitialNormal", {}, P<tel::MSendDtmf>(5, QStringLiteral("4711"), TOrigin::gui), {"MLineMakeCall"}, "MAck", "SDtmfCode",
         [](TQxMessage*, TRecorder& D, TState*) {
             // With no call established, the digits go out as the address of a new call: 4711
             // becomes the DestAddress of MLineMakeCall. In SCallEstablished the same payload
             // leads to MLineGenerateDigits instead.
             EXPECT_EQ(D.At<MLineMakeCall>(0)->DestAddress(), QStringLiteral("4711"));
             // The request must carry the code but its text form must not show it, so a change to
             // ToString that prints the address of this request fails here.
             EXPECT_FALSE(D.At<MLineMakeCall>(0)->ToString().contains(QStringLiteral("4711")));
         }},
        {"normal_offering", "SInitialNormal", {}, P<tel::MOffering>(5, QStringLiteral("555")), None, "MRingingDetected", "SIncomingCall",
         [](TQxMessage* R, TRecorder&, TState*) { EXPECT_EQ(static_cast<MRingingDetected*>(R)->Ani(), QStringLiteral("555")); }},
        {"normal_dialtone", "SInitialNormal", {}, P<tel::MDialtone>(5), None, "MOffHook", "SOffHook"},
        {"normal_idle_deallocatesFirst", "SInitialNormal", {}, P<tel::MIdle>(5), {"MLineDeallocateCall"}, "MCallDropped", "SIdle"},
        {"normal_onHold_beforeProgress", "SInitialNormal", {}, P<tel::MOnHold>(5), None, "TOperationFailedMsg", "SIdle", failure(11008, TReason::tapiError)},
        {"normal_mute_refused", "SInitialNormal", {}, P<tel::MMuteCall>(5), None, "TOperationFailedMsg", "SInitialNormal", failure(11003, TReason::wrongState)},
        {"normal_dialing_untranslated", "SInitialNormal", {}, P<tel::MDialing>(5), None, "MUnknownEvent", "SInitialNormal"},
        {"inquiry_drop_byTelephony", "SInitialInquiry", {}, P<tel::MDropCall>(6, TOrigin::telephony), None, "MAck", "SDropInitiated"},
        {"inquiry_drop_byGui", "SInitialInquiry", {}, P<tel::MDropCall>(6, TOrigin::gui), None, "MNotifyOfDrop", "SDropInitiated"},
        {"inquiry_dialtone_dials", "SInitialInquiry", Fields({{"FDestAddress", QStringLiteral("2002")}}), P<tel::MDialtone>(6), {"MLineDial"}, "MOffHook", "SOffHook",
         [](TQxMessage*, TRecorder& D, TState*) { EXPECT_EQ(D.At<MLineDial>(0)->DestAddress(), QStringLiteral("2002")); }},
        {"dropInitiated_firstProgress_drops", "SDropInitiated", Fields({{"FDropMsgSent", false}}), P<tel::MRingback>(6), {"MLineDrop"}, "MAck", "SDropInitiated",
         [](TQxMessage*, TRecorder&, TState* N) { EXPECT_TRUE(static_cast<TTapiState*>(N)->Field(QStringLiteral("FDropMsgSent")).toBool()); }},
        {"dropInitiated_laterProgress_quiet", "SDropInitiated", Fields({{"FDropMsgSent", true}}), P<tel::MConnected>(6), None, "MAck", "SDropInitiated"},
        {"conference_makeConference", "SInitialConference", {}, P<tel::MMakeConference>(1, 2, 56), {"MLineCompleteTransfer"}, "MAck", "SInitialConference"},
        {"conference_connected", "SInitialConference", {}, P<tel::MConnected>(56), None, "MCallConnected", "SCallEstablished"},
        {"dtmfCode_dialtone_drops", "SDtmfCode", {}, P<tel::MDialtone>(5), {"MLineDrop"}, "MAck", "SDtmfCode"},
        {"dtmfCode_otherEvent_acked", "SDtmfCode", {}, P<tel::MRingback>(5), None, "MAck", "SDtmfCode"},
        {"offHook_dialing_acked", "SOffHook", {}, P<tel::MDialing>(5), None, "MAck", "SOffHook"},
        {"offHook_ringback", "SOffHook", {}, P<tel::MRingback>(5), None, "MRingbackDetected", "SOnePart"},
        {"offHook_busy_stays", "SOffHook", {}, P<tel::MBusy>(5), None, "MBusyDetected", "SOffHook"},
        {"onePart_connected", "SOnePart", {}, P<tel::MConnected>(5), None, "MCallConnected", "SCallEstablished"},
        {"incoming_accept_answers", "SIncomingCall", {}, P<tel::MAcceptIncCall>(5), {"MLineAnswer"}, "MAck", "SIncomingCall"},
        {"established_mute_holds", "SCallEstablished", {}, P<tel::MMuteCall>(5), {"MLineHold"}, "MAck", "SCallEstablished"},
        {"established_sendDtmf_generates", "SCallEstablished", {}, P<tel::MSendDtmf>(5, QStringLiteral("12"), TOrigin::gui), {"MLineGenerateDigits"}, "MAck", "SCallEstablished"},
        {"established_placeInQueue_dropCall", "SCallEstablished", {}, P<tel::MPlaceInQueue>(5, 0, QStringLiteral("dropCall")), {"MLineDrop"}, "MAck", "SCallEstablished"},
        {"established_placeInQueue_otherMethod", "SCallEstablished", {}, P<tel::MPlaceInQueue>(5, 0, QStringLiteral("queue")), None, "TOperationFailedMsg", "SCallEstablished",
         failure(11003, TReason::notSupported)},
        {"established_initiatePark_setsUpTransfer", "SCallEstablished", {}, P<tel::MInitiatePark>(5, 6, QStringLiteral("2002")), {"MLineSetUpTransfer"}, "MAck", "SCallEstablished"},
        {"established_alternate_swapsHold", "SCallEstablished", {}, P<tel::MAlternateCalls>(5, 6), {"MLineSwapHold"}, "MAck", "SCallEstablished"},
        {"established_onHold", "SCallEstablished", {}, P<tel::MOnHold>(5), None, "MCallMuted", "SParked"},
        {"established_conferenced_unexpected", "SCallEstablished", {}, P<tel::MConferenced>(5), None, "MCallUnMuted", "SCallEstablished"},
        {"established_done", "SCallEstablished", {}, P<tel::MDone>(5), None, "MDtmfSent", "SCallEstablished"},
        {"parked_unmute_unholds", "SParked", {}, P<tel::MUnMuteCall>(5), {"MLineUnhold"}, "MAck", "SParked"},
        {"parked_connected", "SParked", {}, P<tel::MConnected>(5), None, "MCallUnMuted", "SCallEstablished"},
        {"parked_initiatePark_recordsInquiry", "SParked", {}, P<tel::MInitiatePark>(5, 6, QStringLiteral("2002")), {"MLineUnhold"}, "MAck", "SInquiryDirectTransferPlaceInQInitiated",
         [](TQxMessage*, TRecorder&, TState* N) {
             // A parked call has to be taken off hold before it can be transferred, so this step
             // sends only MLineUnhold and stores what is still to be done in the next state. The
             // inquiryInitiated rows cover the second half: on MConnected, FOperation selects
             // MLineSetUpTransfer for MInitiateInquiry, MLineBlindTransfer for MDirectTransferCall
             // and MLineDrop for MPlaceInQueue. If the unhold fails, MLineReplyError leads back to
             // SParked.
             auto* s = static_cast<TTapiState*>(N);
             // The stored operation is MInitiateInquiry although the payload was MInitiatePark;
             // the later MConnected step goes by this stored text, so the two must stay in step.
             EXPECT_EQ(s->Field(QStringLiteral("FOperation")).toString(), QStringLiteral("MInitiateInquiry"));
             // 6 is the second argument of MInitiatePark(5, 6, 2002), and it later reappears as
             // ContactIdInquiry of MLineSetUpTransfer.
             EXPECT_EQ(s->Field(QStringLiteral("FContactIdInquiry")).toInt(), 6);
             EXPECT_EQ(s->Field(QStringLiteral("FDestAddress")).toString(), QStringLiteral("2002"));
         }},
        {"parked_directTransfer", "SParked", {}, P<tel::MDirectTransferCall>(5, QStringLiteral("3003")), {"MLineUnhold"}, "MAck", "SInquiryDirectTransferPlaceInQInitiated"},
        {"inquiryInitiated_connected_setsUpTransfer", "SInquiryDirectTransferPlaceInQInitiated",
         Fields({{"FOperation", QStringLiteral("MInitiateInquiry")}, {"FContactIdInquiry", 6}}), P<tel::MConnected>(5), {"MLineSetUpTransfer"}, "MCallUnMuted", "SCallEstablished",
         [](TQxMessage*, TRecorder& D, TState*) { EXPECT_EQ(D.At<MLineSetUpTransfer>(0)->ContactIdInquiry(), 6); }},
        {"inquiryInitiated_connected_blindTransfer", "SInquiryDirectTransferPlaceInQInitiated",
         Fields({{"FOperation", QStringLiteral("MDirectTransferCall")}, {"FDestAddress", QStringLiteral("3003")}}), P<tel::MConnected>(5), {"MLineBlindTransfer"}, "MCallUnMuted", "SCallEstablished"},
        {"inquiryInitiated_connected_placeInQueueDrops", "SInquiryDirectTransferPlaceInQInitiated",
         Fields({{"FOperation", QStringLiteral("MPlaceInQueue")}}), P<tel::MConnected>(5), {"MLineDrop"}, "MCallUnMuted", "SCallEstablished"},
        {"inquiryInitiated_replyError_backToParked", "SInquiryDirectTransferPlaceInQInitiated", Fields({{"FOperation", QStringLiteral("MInitiateInquiry")}}),
         P<tel::MLineReplyError>(5, 11002, QStringLiteral("MLineUnhold")), None, "TOperationFailedMsg", "SParked", failure(11002, TReason::tapiError, "MLineUnhold")},
        {"established_replyError_stays", "SCallEstablished", {}, P<tel::MLineReplyError>(5, 11002, QStringLiteral("MLineHold")), None, "TOperationFailedMsg", "SCallEstablished",
         failure(11002, TReason::tapiError, "MLineHold")},
        {"established_disconnected_busy", "SCallEstablished", {}, [] { return std::unique_ptr<TTelephonyBaseMsg>(new MDisconnected(nullptr, TDisconnectMode::busy)); },
         None, "MBusyDetected", "SCallEstablished"},
        {"offHook_disconnected_congestion", "SOffHook", {}, [] { return std::unique_ptr<TTelephonyBaseMsg>(new MDisconnected(nullptr, TDisconnectMode::congestion)); },
         None, "MBusyDetected", "SOffHook"},
        {"offHook_disconnected_badAddress", "SOffHook", {}, [] { return std::unique_ptr<TTelephonyBaseMsg>(new MDisconnected(nullptr, TDisconnectMode::badAddress)); },
         None, "MSpecialInfoDetected", "SOffHook"},
        {"onePart_disconnected_normal", "SOnePart", {}, [] { return std::unique_ptr<TTelephonyBaseMsg>(new MDisconnected(nullptr, TDisconnectMode::normal)); },
         None, "MAck", "SOnePart"},
        {"idle_idle_noDeallocation", "SIdle", {}, P<tel::MIdle>(5), None, "MCallDropped", "SIdle"},
        {"idle_offering_translated", "SIdle", {}, P<tel::MOffering>(5, QString()), None, "MRingingDetected", "SIdle"},
        {"idle_operation_refused", "SIdle", {}, P<tel::MDropCall>(5, TOrigin::gui), None, "TOperationFailedMsg", "SIdle", failure(11003, TReason::wrongState)},
    };
}

// Runs one row per test. GoogleTest builds a new fixture for each parameter, so requests recorded
// for one row can't be counted in the next.
class TapiMachineRows : public ::testing::TestWithParam<TTapiCase> {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body and the line below, but TearDown still runs.
        ASSERT_TRUE(FLog.Started());
        tel::SetTAPIDriverStandIn(&FDriver);
    }
    // Runs before the fixture's members are destroyed, so the pointer to FDriver is withdrawn
    // while the recorder still exists.
    void TearDown() override { tel::SetTAPIDriverStandIn(nullptr); }

    TTelephonyLogCapture FLog;
    TRecorder FDriver;
};

} // namespace

TEST_P(TapiMachineRows, PayloadInStateGivesRequestsReplyAndNextState)
{
    // Each row gets its own machine, so no state carries over from the row before.
    RunTapiCase(GetParam(), tel::TFSMTAPIMeridianMCA1st::CreateCall(), FDriver);
}

// Uses the row name as the test name suffix, so a failing row can be found and filtered by name.
// GoogleTest requires these names to be unique and made of letters, digits and underscores; a new
// row must keep to that.
INSTANTIATE_TEST_SUITE_P(Meridian, TapiMachineRows, ::testing::ValuesIn(Cases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TapiMachine, MessageOutsideAnEnvelopeGetsAnAckWithContactIdMinusOne)
{
    TTelephonyLogCapture log;
    ASSERT_TRUE(log.Started());
    auto machine = tel::TFSMTAPIMeridianMCA1st::CreateCall();
    machine->Start();
    TRecorder replies;
    // Posted bare, without the TTelephonySyncMsg wrapper that the next test uses. The message
    // carries contact id 7, yet the expected MAck carries -1, so the id is not copied from the
    // message.
    machine->Post(std::make_unique<tel::MCallConnected>(&replies, 7));
    // Post does not hand back a reply, so the test waits for the recorder to get one; the
    // assertion stops the test before At(0) is read without it.
    ASSERT_TRUE(replies.WaitFor(1));
    ASSERT_NE(replies.At<tel::MAck>(0), nullptr);
    EXPECT_EQ(replies.At<tel::MAck>(0)->ContactId(), -1);
}

TEST(TapiMachine, UntranslatedEventIsLoggedUnderTheVariantsModule)
{
    TTelephonyLogCapture log;
    ASSERT_TRUE(log.Started());
    // Holds both variants through their common base, so the loop puts each through the same steps.
    std::vector<std::unique_ptr<tel::TFSMTAPI>> machines;
    machines.push_back(tel::TFSMTAPIMeridianMCA1st::CreateCall());
    machines.push_back(tel::TFSMTAPIMeridianCTIA1st::Create(tel::TCallKind::Normal, QString(), TQxSystemClock::Instance()));
    for (auto& machine : machines) {
        machine->Start();
        TQxMsgHandler generic;
        // MProceeding travels inside the envelope here, and the reply comes back as the return
        // value of SendSync. An event without a translation must still be answered, with
        // MUnknownEvent, or the sender would be left without a result.
        auto reply = generic.SendSync(std::make_unique<tel::TTelephonySyncMsg>(std::make_unique<tel::MProceeding>(nullptr, 3)), machine.get());
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->ClassName(), QStringLiteral("MUnknownEvent"));
    }
    // Read only after both machines have replied, so one text covers both runs.
    const QString text = log.Text();
    // Both module names are required: if the two variants logged under one shared name, one of
    // these checks would fail.
    EXPECT_TRUE(text.contains(QStringLiteral("StatesFSMTAPIMeridianMCA1stU")));
    EXPECT_TRUE(text.contains(QStringLiteral("StatesFSMTAPIMeridianCTIA1stU")));
    EXPECT_TRUE(text.contains(QStringLiteral("No translation for event")));
}

} // namespace TapiMachineTestFile
