// The MD110 and Centrex TAPI machines: their rows that differ from the Meridian first-party
// machine, and the registry.

#include "agent/telephony/FSMTAPIMD1101stU.h"
#include "agent/telephony/FSMTAPIMD1103rdU.h"
#include "agent/telephony/FSMTAPIMD1103rdMobXU.h"
#include "agent/telephony/FSMTAPICentrexU.h"
#include "agent/telephony/StatesFSMTAPICentrexU.h"
#include "agent/telephony/TapiDriverU.h"
#include "agent/telephony/tests/TapiRowHarness.h"
#include "agent/telephony/tests/TelephonyLogCapture.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <thread>

// This file's own names, apart from those of the test files compiled with it.
namespace TapiMD110TestFile {

namespace tel = telephony;

namespace
{

using namespace tapirows;

// Stands in the requests column of a row whose step must ask nothing of the driver.
const QStringList None;

// The check for an operation the state does not allow: the reply must carry 11003 with the reason
// wrongState. A reply of another type, or none at all, makes the cast null and ends the check
// before it is used.
void Refused(TQxMessage* R, TRecorder&, TState*)
{
    auto* f = dynamic_cast<tel::TOperationFailedMsg*>(R);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ErrorNum(), 11003);
    EXPECT_EQ(f->Reason(), tel::TReason::wrongState);
}

// The check for a request TAPI turned down. It looks at the reason and leaves the number alone,
// because the rows that share it send 11002 in some cases and 11010 in others.
void TapiFailure(TQxMessage* R, TRecorder&, TState*)
{
    auto* f = dynamic_cast<tel::TOperationFailedMsg*>(R);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Reason(), tel::TReason::tapiError);
}

// Each row is one step of the machine: its name, the starting state, the fields set in that state,
// the message sent, the requests expected at the driver, the reply, the next state and, where
// needed, a further check. In these tables 5 is the call under test and 6 the inquiry call made
// from it.
std::vector<TTapiCase> MD1101stCases()
{
    using namespace tel;
    // What SInquiryInitiated remembers while it waits for the hold: the id and the address of the
    // call to make once the first one is on hold.
    const auto inquiry = Fields({{"FContactIdInquiry", 6}, {"FDestAddress", QStringLiteral("3002")}});
    // A transfer and a place in queue both wait in SDirectTransferPlaceInQInitiated for the call
    // to be taken off hold. FOperation tells which of them to finish when MConnected comes, and
    // the address is used by the transfer.
    const auto direct = Fields({{"FContactIdInquiry", 0},
                                {"FDestAddress", QStringLiteral("3005")},
                                {"FOperation", QStringLiteral("MDirectTransferCall")}});
    // Leads through the same state as the transfer, but with the method dropCall the machine ends
    // the call with MLineDrop instead of transferring it.
    const auto queue = Fields({{"FContactIdInquiry", 0},
                               {"FOperation", QStringLiteral("MPlaceInQueue")},
                               {"FPlaceInQueueMethod", QStringLiteral("dropCall")}});
    // An inquiry takes two steps here. From SCallEstablished the machine asks for a hold and
    // nothing else; the MOnHold that follows makes the inquiry call. From SParked the call is
    // already held, so the inquiry is made at once. If the hold is refused the call goes back to
    // SCallEstablished, and if the unhold is refused it goes back to SParked, so a failed request
    // leaves the call where it was. While the hold is pending, a drop is refused and the state is
    // kept.
    return {
        {"established_inquiry_holdsOnly",
         "SCallEstablished",
         {},
         P<tel::MInitiateInquiry>(5, 6, QStringLiteral("3002")),
         {"MLineHold"},
         "MAck",
         "SInquiryInitiated",
         [](TQxMessage*, TRecorder& D, TState* S) {
             // The one request is for the call itself, not for the inquiry. Id 6 and address 3002
             // are stored in the new state, from where the next MOnHold takes them.
             EXPECT_EQ(D.At<MLineHold>(0)->ContactId(), 5);
             auto* state = static_cast<TTapiState*>(S);
             EXPECT_EQ(state->Field(QStringLiteral("FContactIdInquiry")).toInt(), 6);
             EXPECT_EQ(state->Field(QStringLiteral("FDestAddress")).toString(), QStringLiteral("3002"));
         }},
        {"established_conferenced_acknowledged",
         "SCallEstablished",
         {},
         P<tel::MConferenced>(5),
         None,
         "MAck",
         "SCallEstablished"},
        {"established_connected_acknowledged",
         "SCallEstablished",
         {},
         P<tel::MConnected>(5),
         None,
         "MAck",
         "SCallEstablished"},
        {"inquiryInitiated_onHold_makesTheInquiryCall",
         "SInquiryInitiated",
         inquiry,
         P<tel::MOnHold>(5),
         {"MLineMakeCall"},
         "MCallMuted",
         "SParked",
         [](TQxMessage* R, TRecorder& D, TState*) {
             // Two calls are involved in this step: the new one is made under id 6, while the
             // reply still speaks for call 5, which has just been put on hold.
             auto* call = D.At<MLineMakeCall>(0);
             EXPECT_EQ(call->ContactId(), 6) << "under the inquiry's id";
             EXPECT_EQ(call->DestAddress(), QStringLiteral("3002"));
             EXPECT_EQ(static_cast<tel::TTelephonyBaseMsg*>(R)->ContactId(), 5);
         }},
        {"inquiryInitiated_holdRefused_backToEstablished", "SInquiryInitiated", inquiry,
         P<tel::MLineReplyError>(5, 11002, QStringLiteral("MLineHold")), None, "TOperationFailedMsg",
         "SCallEstablished", TapiFailure},
        {"inquiryInitiated_operation_refused", "SInquiryInitiated", inquiry, P<tel::MDropCall>(5), None,
         "TOperationFailedMsg", "SInquiryInitiated", Refused},
        {"inquiryInitiated_idle",
         "SInquiryInitiated",
         inquiry,
         P<tel::MIdle>(5),
         {"MLineDeallocateCall"},
         "MCallDropped",
         "SIdle"},
        {"inquiryInitiated_other_unexpected", "SInquiryInitiated", inquiry, P<tel::MConnected>(5), None,
         "MCallConnected", "SInquiryInitiated"},
        {"parked_inquiry_makesTheCallAtOnce",
         "SParked",
         {},
         P<tel::MInitiateInquiry>(5, 6, QStringLiteral("3002")),
         {"MLineMakeCall"},
         "MAck",
         "SParked",
         [](TQxMessage*, TRecorder& D, TState*) { EXPECT_EQ(D.At<MLineMakeCall>(0)->ContactId(), 6); }},
        {"parked_directTransfer_unholds",
         "SParked",
         {},
         P<tel::MDirectTransferCall>(5, QStringLiteral("3005")),
         {"MLineUnhold"},
         "MAck",
         "SDirectTransferPlaceInQInitiated"},
        {"parked_placeInQueue_dropCall_unholds",
         "SParked",
         {},
         P<tel::MPlaceInQueue>(5, 0, QStringLiteral("dropCall")),
         {"MLineUnhold"},
         "MAck",
         "SDirectTransferPlaceInQInitiated"},
        {"direct_connected_blindTransfers",
         "SDirectTransferPlaceInQInitiated",
         direct,
         P<tel::MConnected>(5),
         {"MLineBlindTransfer"},
         "MCallUnMuted",
         "SCallEstablished",
         [](TQxMessage*, TRecorder& D, TState*) {
             // MConnected carries no address, so 3005 can come only from the field the state kept
             // since the transfer was asked for.
             EXPECT_EQ(D.At<MLineBlindTransfer>(0)->DestAddress(), QStringLiteral("3005"));
         }},
        {"direct_connected_placeInQueue_drops",
         "SDirectTransferPlaceInQInitiated",
         queue,
         P<tel::MConnected>(5),
         {"MLineDrop"},
         "MCallUnMuted",
         "SCallEstablished"},
        {"direct_unholdRefused_backToParked", "SDirectTransferPlaceInQInitiated", direct,
         P<tel::MLineReplyError>(5, 11002, QStringLiteral("MLineUnhold")), None, "TOperationFailedMsg", "SParked",
         TapiFailure},
        {"initialNormal_drop_telephony",
         "SInitialNormal",
         {},
         P<tel::MDropCall>(5, TOrigin::telephony),
         None,
         "MAck",
         "SDropInitiated"},
        {"initialNormal_drop_gui",
         "SInitialNormal",
         {},
         P<tel::MDropCall>(5, TOrigin::gui),
         None,
         "MNotifyOfDrop",
         "SDropInitiated"},
        {"initialNormal_ringback",
         "SInitialNormal",
         {},
         P<tel::MRingback>(5),
         None,
         "MRingbackDetected",
         "SOnePart"},
        {"initialNormal_onHold_unexpected",
         "SInitialNormal",
         {},
         P<tel::MOnHold>(5),
         None,
         "MCallMuted",
         "SInitialNormal"},
        {"initialInquiry_drop_refused", "SInitialInquiry", Fields({{"FDestAddress", QStringLiteral("3002")}}),
         P<tel::MDropCall>(5), None, "TOperationFailedMsg", "SInitialInquiry", Refused},
    };
}

// The third-party machine keeps a record of whether its make call was sent, and a drop depends on
// it. It also has a state of its own for a place in queue, SPlaceInQInitiated, and refuses a
// direct transfer from SParked, which the first-party machine carries out by taking the call off
// hold.
std::vector<TTapiCase> MD1103rdCases()
{
    using namespace tel;
    // With no make call sent there is nothing at the switch to wait for, so a drop goes straight
    // to SIdle. With one sent, the drop waits in SDropInitiated.
    const auto notSent = Fields({{"FMakeCallSent", false}});
    const auto sent = Fields({{"FMakeCallSent", true}});
    const auto queue = Fields({{"FOperation", QStringLiteral("MPlaceInQueue")},
                               {"FPlaceInQueueMethod", QStringLiteral("dropCall")}});
    // The row starts with the field false, so finding it true shows that the make call itself set
    // it.
    auto sentSet = [](TQxMessage*, TRecorder&, TState* S) {
        EXPECT_TRUE(static_cast<TTapiState*>(S)->Field(QStringLiteral("FMakeCallSent")).toBool());
    };
    // The origin of a drop decides the reply and not the next state: telephony gets MAck, the GUI
    // gets MNotifyOfDrop. Three things lead a drop or a failure to SDropInitiated: a make call
    // already sent, a machine made for an inquiry even though nothing was sent, and a refused make
    // call. MSendDtmf in the initial state also sends MLineMakeCall, but moves on to SDtmfCode
    // instead of staying.
    return {
        {"initialNormal_makeCall_remembered",
         "SInitialNormal",
         notSent,
         P<tel::MMakeCall>(5, QStringLiteral("4002")),
         {"MLineMakeCall"},
         "MAck",
         "SInitialNormal",
         sentSet},
        {"initialNormal_sendDtmf_notRemembered",
         "SInitialNormal",
         notSent,
         P<tel::MSendDtmf>(5, QStringLiteral("12"), TOrigin::gui),
         {"MLineMakeCall"},
         "MAck",
         "SDtmfCode"},
        {"initialNormal_drop_beforeMakeCall_telephony", "SInitialNormal", notSent,
         P<tel::MDropCall>(5, TOrigin::telephony), None, "MAck", "SIdle"},
        {"initialNormal_drop_beforeMakeCall_gui", "SInitialNormal", notSent, P<tel::MDropCall>(5, TOrigin::gui),
         None, "MNotifyOfDrop", "SIdle"},
        {"initialNormal_drop_afterMakeCall_telephony", "SInitialNormal", sent,
         P<tel::MDropCall>(5, TOrigin::telephony), None, "MAck", "SDropInitiated"},
        {"initialNormal_drop_afterMakeCall_gui", "SInitialNormal", sent, P<tel::MDropCall>(5, TOrigin::gui), None,
         "MNotifyOfDrop", "SDropInitiated"},
        {"initialNormal_drop_inquiryMachine", "SInitialNormal",
         Fields({{"FMakeCallSent", false}, {"FInquiryMachine", true}}), P<tel::MDropCall>(5, TOrigin::gui), None,
         "MNotifyOfDrop", "SDropInitiated"},
        {"initialNormal_replyError_dropInitiated", "SInitialNormal", sent,
         P<tel::MLineReplyError>(5, 11010, QStringLiteral("MLineMakeCall")), None, "TOperationFailedMsg",
         "SDropInitiated", TapiFailure},
        {"initialNormal_onHold_unexpected", "SInitialNormal", notSent, P<tel::MOnHold>(5), None, "MCallMuted",
         "SInitialNormal"},
        {"offHook_dialtone_acknowledged", "SOffHook", {}, P<tel::MDialtone>(5), None, "MAck", "SOffHook"},
        {"established_inquiry_holdsOnly",
         "SCallEstablished",
         {},
         P<tel::MInitiateInquiry>(5, 6, QStringLiteral("4003")),
         {"MLineHold"},
         "MAck",
         "SInquiryInitiated"},
        {"established_conferenced_acknowledged",
         "SCallEstablished",
         {},
         P<tel::MConferenced>(5),
         None,
         "MAck",
         "SCallEstablished"},
        {"inquiryInitiated_onHold_makesTheInquiryCall",
         "SInquiryInitiated",
         Fields({{"FContactIdInquiry", 6}, {"FDestAddress", QStringLiteral("4003")}}),
         P<tel::MOnHold>(5),
         {"MLineMakeCall"},
         "MCallMuted",
         "SParked"},
        {"parked_directTransfer_refused",
         "SParked",
         {},
         P<tel::MDirectTransferCall>(5, QStringLiteral("4005")),
         None,
         "TOperationFailedMsg",
         "SParked",
         Refused},
        {"parked_placeInQueue_dropCall_unholds",
         "SParked",
         {},
         P<tel::MPlaceInQueue>(5, 0, QStringLiteral("dropCall")),
         {"MLineUnhold"},
         "MAck",
         "SPlaceInQInitiated"},
        {"placeInQ_connected_drops",
         "SPlaceInQInitiated",
         queue,
         P<tel::MConnected>(5),
         {"MLineDrop"},
         "MCallUnMuted",
         "SCallEstablished"},
        {"placeInQ_unholdRefused_backToParked", "SPlaceInQInitiated", queue,
         P<tel::MLineReplyError>(5, 11002, QStringLiteral("MLineUnhold")), None, "TOperationFailedMsg", "SParked",
         TapiFailure},
        {"initialInquiry_drop_refused", "SInitialInquiry", Fields({{"FDestAddress", QStringLiteral("4003")}}),
         P<tel::MDropCall>(5), None, "TOperationFailedMsg", "SInitialInquiry", Refused},
    };
}

// The mobile extension: third party's machine whose initial state keeps no record of the make
// call, whose hold makes no call, and whose parked call refuses an inquiry.
std::vector<TTapiCase> Md110MobileCases()
{
    using namespace tel;
    // As in the third-party table, the state has no inquiry id, because a place in queue involves
    // just the one call.
    const auto queue = Fields({{"FOperation", QStringLiteral("MPlaceInQueue")},
                               {"FPlaceInQueueMethod", QStringLiteral("dropCall")}});
    // Without a record of the make call, a drop in the initial state goes to SDropInitiated
    // whatever happened before, and a refused make call leaves the machine in SInitialNormal. The
    // hold for an inquiry is still asked for, and MOnHold still leads to SParked, but no
    // MLineMakeCall follows. A dial tone in SInitialInquiry dials the stored address with
    // MLineDial.
    return {
        {"initialNormal_makeCall_noRecord", "SInitialNormal", {}, P<tel::MMakeCall>(5, QStringLiteral("5002")),
         {"MLineMakeCall"}, "MAck", "SInitialNormal",
         [](TQxMessage*, TRecorder&, TState* S) {
             // An invalid value means that this state has no such field at all. Reading it as a
             // bool would give false for a missing field and for one that is false, and so could
             // not tell this machine from the third-party one.
             EXPECT_FALSE(static_cast<TTapiState*>(S)->Field(QStringLiteral("FMakeCallSent")).isValid());
         }},
        {"initialNormal_drop_telephony", "SInitialNormal", {}, P<tel::MDropCall>(5, TOrigin::telephony), None, "MAck",
         "SDropInitiated"},
        {"initialNormal_drop_gui", "SInitialNormal", {}, P<tel::MDropCall>(5, TOrigin::gui), None, "MNotifyOfDrop",
         "SDropInitiated"},
        {"initialNormal_replyError_stays", "SInitialNormal", {},
         P<tel::MLineReplyError>(5, 11010, QStringLiteral("MLineMakeCall")), None, "TOperationFailedMsg",
         "SInitialNormal", TapiFailure},
        {"offHook_dialtone_acknowledged", "SOffHook", {}, P<tel::MDialtone>(5), None, "MAck", "SOffHook"},
        {"established_inquiry_holdsOnly", "SCallEstablished", {}, P<tel::MInitiateInquiry>(5, 6, QStringLiteral("5002")),
         {"MLineHold"}, "MAck", "SInquiryInitiated"},
        {"inquiryInitiated_onHold_makesNoCall", "SInquiryInitiated",
         Fields({{"FContactIdInquiry", 6}, {"FDestAddress", QStringLiteral("5002")}}), P<tel::MOnHold>(5), None,
         "MCallMuted", "SParked"},
        {"inquiryInitiated_holdRefused_backToEstablished", "SInquiryInitiated",
         Fields({{"FContactIdInquiry", 6}, {"FDestAddress", QStringLiteral("5002")}}),
         P<tel::MLineReplyError>(5, 11002, QStringLiteral("MLineHold")), None, "TOperationFailedMsg", "SCallEstablished",
         TapiFailure},
        {"parked_inquiry_refused", "SParked", {}, P<tel::MInitiateInquiry>(5, 6, QStringLiteral("5002")), None,
         "TOperationFailedMsg", "SParked", Refused},
        {"parked_directTransfer_refused", "SParked", {}, P<tel::MDirectTransferCall>(5, QStringLiteral("5005")), None,
         "TOperationFailedMsg", "SParked", Refused},
        {"parked_placeInQueue_dropCall_unholds", "SParked", {}, P<tel::MPlaceInQueue>(5, 0, QStringLiteral("dropCall")),
         {"MLineUnhold"}, "MAck", "SPlaceInQInitiated"},
        {"placeInQ_unholdRefused_backToParked", "SPlaceInQInitiated", queue,
         P<tel::MLineReplyError>(5, 11002, QStringLiteral("MLineUnhold")), None, "TOperationFailedMsg", "SParked",
         TapiFailure},
        {"initialInquiry_dialtone_dials", "SInitialInquiry", Fields({{"FDestAddress", QStringLiteral("5002")}}),
         P<tel::MDialtone>(5), {"MLineDial"}, "MOffHook", "SOffHook"},
    };
}

// Centrex, a normal call's machine.
std::vector<TTapiCase> CentrexCases()
{
    using namespace tel;
    // A server's drop of a ringing call depends on FAcceptInitiated. Before the answer the machine
    // sends MLineDrop at once and notes it in FDropMsgSent; after the answer it sends nothing yet
    // and waits in SDropInitiated. When MConnected arrives there with FDropMsgSent set, no second
    // drop is sent. A drop from the GUI sends MLineDrop too, but the machine stays in
    // SIncomingCall.
    return {
        {"initialNormal_drop_telephony", "SInitialNormal", {}, P<tel::MDropCall>(5, TOrigin::telephony), None, "MAck",
         "SDropInitiated"},
        {"initialNormal_drop_gui", "SInitialNormal", {}, P<tel::MDropCall>(5, TOrigin::gui), None, "MNotifyOfDrop",
         "SDropInitiated"},
        {"initialNormal_offering_answerFlagCleared", "SInitialNormal", {}, P<tel::MOffering>(5, QString()), None,
         "MRingingDetected", "SIncomingCall"},
        {"offHook_drop_normalCall", "SOffHook", {}, P<tel::MDropCall>(5), {"MLineDrop"}, "MAck", "SOffHook"},
        {"offHook_busy_normalCall_stays", "SOffHook", {}, P<tel::MBusy>(5), None, "MBusyDetected", "SOffHook"},
        {"onePart_ringback_acknowledged", "SOnePart", {}, P<tel::MRingback>(5), None, "MAck", "SOnePart"},
        {"incoming_serverDrop_beforeAnswer_dropsAtOnce", "SIncomingCall", Fields({{"FAcceptInitiated", false}}),
         P<tel::MDropCall>(5, TOrigin::server), {"MLineDrop"}, "MAck", "SDropInitiated",
         [](TQxMessage*, TRecorder&, TState* S) {
             // SDropInitiated reads this flag later, so it must be carried into the new state.
             // Without it a call that connects late would be dropped twice.
             EXPECT_TRUE(static_cast<TTapiState*>(S)->Field(QStringLiteral("FDropMsgSent")).toBool());
         }},
        {"incoming_serverDrop_afterAnswer_waits", "SIncomingCall", Fields({{"FAcceptInitiated", true}}),
         P<tel::MDropCall>(5, TOrigin::server), None, "MAck", "SDropInitiated"},
        {"incoming_guiDrop_drops", "SIncomingCall", {}, P<tel::MDropCall>(5, TOrigin::gui), {"MLineDrop"}, "MAck",
         "SIncomingCall"},
        {"incoming_accept_remembered", "SIncomingCall", {}, P<tel::MAcceptIncCall>(5), {"MLineAnswer"}, "MAck",
         "SIncomingCall",
         [](TQxMessage*, TRecorder&, TState* S) {
             // The state does not change when the call is accepted, so this flag is the one sign,
             // for a later drop by the server, that an answer is on its way.
             EXPECT_TRUE(static_cast<TTapiState*>(S)->Field(QStringLiteral("FAcceptInitiated")).toBool());
         }},
        {"dropInitiated_lateAnswer_noCall", "SDropInitiated", {}, P<tel::MAcceptIncCall>(5), None, "TOperationFailedMsg",
         "SDropInitiated",
         [](TQxMessage* R, TRecorder&, TState*) {
             // Not the shared Refused check: an answer that comes after the drop fails because
             // there is no call left, with 11001 and noCall, and not as an operation in the wrong
             // state.
             auto* f = dynamic_cast<TOperationFailedMsg*>(R);
             ASSERT_NE(f, nullptr);
             EXPECT_EQ(f->ErrorNum(), 11001);
             EXPECT_EQ(f->Reason(), TReason::noCall);
         }},
        {"dropInitiated_dropSent_noSecondDrop", "SDropInitiated", Fields({{"FDropMsgSent", true}}), P<tel::MConnected>(5),
         None, "MAck", "SDropInitiated"},
        {"parked_inquiry_refused", "SParked", {}, P<tel::MInitiateInquiry>(5, 6, QStringLiteral("6002")), None,
         "TOperationFailedMsg", "SParked", Refused},
        {"parked_directTransfer_unholds", "SParked", {}, P<tel::MDirectTransferCall>(5, QStringLiteral("6005")),
         {"MLineUnhold"}, "MAck", "SDirectTransferPlaceInQInitiated"},
        {"initialInquiry_drop_refused", "SInitialInquiry", Fields({{"FDestAddress", QStringLiteral("6002")}}),
         P<tel::MDropCall>(5), None, "TOperationFailedMsg", "SInitialInquiry", Refused},
    };
}

// Centrex, an inquiry call's machine (IsInquiryCall).
std::vector<TTapiCase> CentrexInquiryCases()
{
    using namespace tel;
    // The rows where the kind of call matters. In SOffHook a normal call sends MLineDrop on a drop
    // and stays there on a busy tone; an inquiry call refuses the drop and moves on to SOnePart.
    // The make call in the initial state goes out as an ordinary MLineMakeCall.
    return {
        {"offHook_drop_refused", "SOffHook", {}, P<tel::MDropCall>(5), None, "TOperationFailedMsg", "SOffHook", Refused},
        {"offHook_busy_movesOn", "SOffHook", {}, P<tel::MBusy>(5), None, "MBusyDetected", "SOnePart"},
        {"offHook_specialInfo_movesOn", "SOffHook", {}, P<tel::MSpecialInfo>(5), None, "MSpecialInfoDetected", "SOnePart"},
        {"initialNormal_makeCall", "SInitialNormal", {}, P<tel::MMakeCall>(5, QStringLiteral("6002")), {"MLineMakeCall"},
         "MAck", "SInitialNormal"},
    };
}

// Shared set-up of the row tests. The recorder takes the driver's place, so a machine's requests
// are written down instead of reaching TAPI, and a row needs neither a line nor a switch.
class TapiRows : public ::testing::TestWithParam<TTapiCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FLog.Started());
        tel::SetTAPIDriverStandIn(&FDriver);
    }
    void TearDown() override { tel::SetTAPIDriverStandIn(nullptr); }

    TTelephonyLogCapture FLog;
    TRecorder FDriver;
};

// Empty, but needed: googletest runs every set of rows of a suite against every TEST_P of that
// suite, so each machine has a suite of its own to keep its rows from the other machines.
class MD1101stRows : public TapiRows
{
};
class MD1103rdRows : public TapiRows
{
};
class Md110MobileRows : public TapiRows
{
};
class CentrexRows : public TapiRows
{
};
class CentrexInquiryRows : public TapiRows
{
};

} // namespace

// Each row gets a new machine, so no state or field is carried over from the row before.
TEST_P(MD1101stRows, PayloadInStateGivesRequestsReplyAndNextState)
{
    RunTapiCase(GetParam(), tel::TFSMTAPIMD1101st::CreateCall(), FDriver);
    // The right reply and state are not enough: a row also fails when its log names the Meridian
    // machine's states unit.
    EXPECT_FALSE(FLog.Text().contains(QStringLiteral("StatesFSMTAPIMeridianMCA1stU")));
}

// The row's name becomes part of the test's name, so it must be unique within its table and made
// of letters, digits and underscores; googletest refuses others.
INSTANTIATE_TEST_SUITE_P(MD1101st, MD1101stRows, ::testing::ValuesIn(MD1101stCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_P(MD1103rdRows, PayloadInStateGivesRequestsReplyAndNextState)
{
    RunTapiCase(GetParam(), tel::TFSMTAPIMD1103rd::CreateCall(), FDriver);
    EXPECT_FALSE(FLog.Text().contains(QStringLiteral("StatesFSMTAPIMeridianMCA1stU")));
}

INSTANTIATE_TEST_SUITE_P(MD1103rd, MD1103rdRows, ::testing::ValuesIn(MD1103rdCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_P(Md110MobileRows, PayloadInStateGivesRequestsReplyAndNextState)
{
    RunTapiCase(GetParam(), tel::TFSMTAPIMD1103rdMobX::CreateCall(), FDriver);
    // The third-party machine writes this entry when its make call fails and it moves to
    // SDropInitiated. The mobile machine stays in SInitialNormal, so the text must not appear in
    // any of its rows.
    EXPECT_FALSE(FLog.Text().contains(QStringLiteral("LineReplyError in SInitialNormal")));
}

INSTANTIATE_TEST_SUITE_P(Md110Mobile, Md110MobileRows, ::testing::ValuesIn(Md110MobileCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_P(CentrexRows, PayloadInStateGivesRequestsReplyAndNextState)
{
    // The argument is the inquiry flag: false here, true for the inquiry rows below, which is all
    // that sets the two machines apart.
    RunTapiCase(GetParam(), tel::TFSMTAPICentrex::CreateCall(false), FDriver);
}

INSTANTIATE_TEST_SUITE_P(Centrex, CentrexRows, ::testing::ValuesIn(CentrexCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_P(CentrexInquiryRows, PayloadInStateGivesRequestsReplyAndNextState)
{
    RunTapiCase(GetParam(), tel::TFSMTAPICentrex::CreateCall(true), FDriver);
    // The log is new for each row, so this looks at the one refused drop. The refusal has to be
    // explained in the log, but not at Error level, since it is an expected outcome for an inquiry
    // call.
    if (std::string(GetParam().Name) == "offHook_drop_refused") {
        EXPECT_TRUE(FLog.Text().contains(QStringLiteral("Operation invalid in state since this is an inquiryCall")));
        EXPECT_FALSE(FLog.Text().contains(QStringLiteral("<Level>: Error")));
    }
}

// The same prefix as the rows above is allowed because the suite is another one, which keeps the
// full test names apart.
INSTANTIATE_TEST_SUITE_P(Centrex, CentrexInquiryRows, ::testing::ValuesIn(CentrexInquiryCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// An idle call is deallocated 100 ms after its MIdle, on the machine's clock: the reply waits.
TEST(TapiMD110, CentrexDeallocatesAnIdleCallAfter100Ms)
{
    TRecorder driver;
    tel::SetTAPIDriverStandIn(&driver);
    ixotest::FakeClock clock;
    // The machine gets the test's clock, so the pause passes only when the test moves it.
    auto machine = tel::TFSMTAPICentrex::CreateCall(clock);
    machine->Start();
    TQxMsgHandler generic;
    std::unique_ptr<TQxMessage> reply;
    // SendSync blocks until the reply, and the reply waits for the pause to end. It needs its own
    // thread so that this one is free to move the clock.
    std::thread idle([&] {
        reply = generic.SendSync(std::make_unique<tel::TTelephonySyncMsg>(std::make_unique<tel::MIdle>(nullptr, 5)),
                                 machine.get());
    });
    // The clock moves a millisecond at a time until the request is posted: not before 100 ms.
    const std::int64_t sent = clock.NowMs();
    // The recorder is checked before each step, so the clock stops moving once the request has
    // been seen.
    ASSERT_TRUE(ixotest::waitFor([&] {
        if (!driver.Names().isEmpty())
            return true;
        clock.advance(1);
        return false;
    }));
    // A lower limit and not an exact value: the machine's thread may begin its pause some
    // milliseconds late, or be seen posting after the clock has moved on. Both make the measured
    // time longer, never shorter.
    EXPECT_GE(clock.NowMs() - sent, tel::KCentrexIdlePauseMs);
    // The other thread writes reply, so it may be read only after the join.
    idle.join();
    machine->Shutdown();
    EXPECT_EQ(driver.Names(), QStringList{QStringLiteral("MLineDeallocateCall")});
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->ClassName(), QStringLiteral("MCallDropped"));
    tel::SetTAPIDriverStandIn(nullptr);
}

// Without an argument CreateCall makes a normal call. CreateInquiryCall takes an address instead
// of the flag and still sets it, while a conference call does not count as an inquiry.
TEST(TapiMD110, CentrexSetsIsInquiryCallForInquiryCalls)
{
    EXPECT_FALSE(tel::TFSMTAPICentrex::CreateCall()->IsInquiryCall());
    EXPECT_FALSE(tel::TFSMTAPICentrex::CreateCall(false)->IsInquiryCall());
    EXPECT_TRUE(tel::TFSMTAPICentrex::CreateCall(true)->IsInquiryCall());
    EXPECT_TRUE(tel::TFSMTAPICentrex::CreateInquiryCall(QStringLiteral("6002"))->IsInquiryCall());
    EXPECT_FALSE(tel::TFSMTAPICentrex::CreateConferenceCall()->IsInquiryCall());
}

// The failed make call's fallback writes its Debug entry; a first call dropped before it made a
// call asks nothing of the driver, a machine made for an inquiry call waits for the call's first
// state to drop it.
TEST(TapiMD110, ThirdPartyInitialStateByKindAndTheFailedMakeCallsEntry)
{
    TTelephonyLogCapture log;
    ASSERT_TRUE(log.Started());
    TRecorder driver;
    tel::SetTAPIDriverStandIn(&driver);
    // A kind of call and the state it must be in after a drop that comes before any make call.
    struct TCase {
        tel::TCallKind Kind;
        const char* AfterDrop;
    };
    for (const TCase& c :
         {TCase{tel::TCallKind::Normal, "SIdle"}, TCase{tel::TCallKind::Inquiry, "SDropInitiated"}}) {
        // Both kinds begin in SInitialNormal, so the different end states come from the kind the
        // machine was made for and not from where it started.
        auto machine = tel::TFSMTAPIMD1103rd::Create(c.Kind, QString(), TQxSystemClock::Instance());
        EXPECT_EQ(machine->State()->ClassName(), QStringLiteral("SInitialNormal"));
        machine->Start();
        TQxMsgHandler generic;
        auto reply = generic.SendSync(std::make_unique<tel::TTelephonySyncMsg>(
                                          std::make_unique<tel::MDropCall>(nullptr, 6, tel::TOrigin::gui)),
                                      machine.get());
        // Ends the machine's thread first, so its state can then be read from this one without a
        // race.
        machine->Shutdown();
        EXPECT_EQ(reply->ClassName(), QStringLiteral("MNotifyOfDrop"));
        EXPECT_EQ(machine->State()->ClassName(), QString::fromLatin1(c.AfterDrop));
    }
    // Covers both machines of the loop: neither drop sent a request, not even the one that went on
    // to SDropInitiated.
    EXPECT_EQ(driver.Names(), QStringList());
    auto machine = tel::TFSMTAPIMD1103rd::CreateCall();
    machine->Start();
    TQxMsgHandler generic;
    // The reply is of no interest here, as the third-party rows already check it. The step is run
    // for the entry it leaves in the log.
    generic.SendSync(std::make_unique<tel::TTelephonySyncMsg>(std::make_unique<tel::MLineReplyError>(
                         nullptr, 5, 11010, QStringLiteral("MLineMakeCall"))),
                     machine.get());
    // The entry follows the reply on the machine's thread.
    EXPECT_TRUE(ixotest::waitFor([&] {
        return log.Text().contains(QStringLiteral("LineReplyError in SInitialNormal -> SDropInitiated"));
    }));
    machine->Shutdown();
    EXPECT_TRUE(log.Text().contains(QStringLiteral("TFSMTAPIMD1103rd")));
    tel::SetTAPIDriverStandIn(nullptr);
}

// The provider's name decides the class of the machine, and the kind of call does not: normal,
// conference and both inquiry kinds of one provider all get the same class. The address is passed
// for each kind, whether it has a use for it or not.
TEST(TapiMD110, EveryCallOfTheProviderGetsItsMachine)
{
    struct TCase {
        const char* Provider;
        const char* Class;
    };
    for (const TCase& c :
         {TCase{"MD110 1:st party", "TFSMTAPIMD1101st"}, TCase{"MD110 3:rd party", "TFSMTAPIMD1103rd"},
          TCase{"MD110 Mobile Extension", "TFSMTAPIMD1103rdMobX"}, TCase{"Centrex 1:st party", "TFSMTAPICentrex"}}) {
        // Set before the machines are made, because CreateTapiMachine takes no provider and goes
        // by this setting.
        SetTapiProvider(QString::fromLatin1(c.Provider));
        for (tel::TCallKind kind : {tel::TCallKind::Normal, tel::TCallKind::Conference,
                                    tel::TCallKind::InquiryDial, tel::TCallKind::Inquiry}) {
            auto machine = tel::CreateTapiMachine(kind, QStringLiteral("3002"));
            ASSERT_NE(machine, nullptr) << c.Provider;
            EXPECT_EQ(machine->ClassName(), QString::fromLatin1(c.Class));
        }
    }
    // The setting outlives this test, so it is cleared for those that run after it.
    SetTapiProvider(QString());
}

} // namespace TapiMD110TestFile
