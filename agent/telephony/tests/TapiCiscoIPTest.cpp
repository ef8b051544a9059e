// The Cisco IP TAPI machine: its rows that differ from the Meridian first-party machine (the drop
// before the first event, dialling as off hook, the placeholder inquiry call 42, no inquiry, the
// blind transfer of a parked call, the drop into the queue), and the registry.

#include "agent/telephony/FSMTAPICiscoIPU.h"
#include "agent/telephony/TapiDriverU.h"
#include "agent/telephony/tests/TapiRowHarness.h"
#include "agent/telephony/tests/TelephonyLogCapture.h"

#include "testsupport/TestSupport.h"

// This file's own names, apart from those of the test files compiled with it.
namespace TapiCiscoIPTestFile {

namespace tel = telephony;

namespace
{

using namespace tapirows;

// For rows where the machine must answer without troubling the driver.
const QStringList None;

// Shared by the rows where this machine turns an operation down; it tells a refusal for the wrong
// state from a failed driver request, which gives the same reply class.
void RefusedWrongState(TQxMessage* R, TRecorder&, TState*)
{
    auto* f = dynamic_cast<tel::TOperationFailedMsg*>(R);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ErrorNum(), 11003);
    EXPECT_EQ(f->Reason(), tel::TReason::wrongState);
}

std::vector<TTapiCase> CiscoCases()
{
    using namespace tel;
    // The number that SInitialInquiry holds ready until its own dial tone arrives.
    const auto dest = Fields({{"FDestAddress", QStringLiteral("2002")}});
    // A drop before the first event sends nothing yet: the call goes to SDropInitiated, and
    // MLineDrop follows on the first progress, here MDialing. The reply depends on who asked, MAck
    // for telephony and MNotifyOfDrop for the gui. In SInitialInquiry, a dial tone for 42 is
    // dropped and the state stays, while one for the call's own id 6 dials. A parked call bound
    // for the queue is unheld first, dropped on MConnected, and returns to SParked if the unhold
    // fails.
    return {
        {"initialNormal_dropFromTelephony", "SInitialNormal", {}, P<tel::MDropCall>(5, TOrigin::telephony), None, "MAck",
         "SDropInitiated"},
        {"initialNormal_dropFromGui", "SInitialNormal", {}, P<tel::MDropCall>(5, TOrigin::gui), None, "MNotifyOfDrop",
         "SDropInitiated"},
        {"initialNormal_dialing_offHook", "SInitialNormal", {}, P<tel::MDialing>(5), None, "MOffHook", "SOffHook"},
        {"initialNormal_onHold_unexpected", "SInitialNormal", {}, P<tel::MOnHold>(5), None, "MCallMuted",
         "SInitialNormal"},
        {"dropInitiated_firstProgress_drops", "SDropInitiated", {}, P<tel::MDialing>(5), {"MLineDrop"}, "MAck",
         "SDropInitiated"},
        {"initialInquiry_drop_refused", "SInitialInquiry", dest, P<tel::MDropCall>(6, TOrigin::gui), None,
         "TOperationFailedMsg", "SInitialInquiry", RefusedWrongState},
        {"initialInquiry_placeholderDialtone_dropped", "SInitialInquiry", dest, P<tel::MDialtone>(42), {"MLineDrop"},
         "MAck", "SInitialInquiry"},
        // The engine frees the handle of any call that goes idle outside SIdle; the row sends nothing.
        {"initialInquiry_placeholderIdle_stays", "SInitialInquiry", dest, P<tel::MIdle>(42), {"MLineDeallocateCall"},
         "MAck", "SInitialInquiry"},
        {"initialInquiry_dialtone_dials", "SInitialInquiry", dest, P<tel::MDialtone>(6), {"MLineDial"}, "MOffHook",
         "SOffHook",
         [](TQxMessage*, TRecorder& D, TState*) {
             // MDialtone carries no number, so 2002 must have been taken from the state's
             // FDestAddress.
             EXPECT_EQ(D.At<MLineDial>(0)->DestAddress(), QStringLiteral("2002"));
         }},
        {"initialInquiry_connected", "SInitialInquiry", dest, P<tel::MConnected>(6), None, "MCallConnected",
         "SCallEstablished"},
        {"initialInquiry_idle", "SInitialInquiry", dest, P<tel::MIdle>(6), {"MLineDeallocateCall"}, "MCallDropped",
         "SIdle"},
        {"initialConference_conferenced_ack", "SInitialConference", {}, P<tel::MConferenced>(56), None, "MAck",
         "SInitialConference"},
        {"initialConference_idle", "SInitialConference", {}, P<tel::MIdle>(56), {"MLineDeallocateCall"}, "MCallDropped",
         "SIdle"},
        {"established_inquiry_refused", "SCallEstablished", {}, P<tel::MInitiateInquiry>(5, 6, QStringLiteral("2002")),
         None, "TOperationFailedMsg", "SCallEstablished", RefusedWrongState},
        {"established_conferenced_ack", "SCallEstablished", {}, P<tel::MConferenced>(5), None, "MAck",
         "SCallEstablished"},
        {"parked_inquiry_refused", "SParked", {}, P<tel::MInitiateInquiry>(5, 6, QStringLiteral("2002")), None,
         "TOperationFailedMsg", "SParked", RefusedWrongState},
        {"parked_directTransfer_blind", "SParked", {}, P<tel::MDirectTransferCall>(5, QStringLiteral("3003")),
         {"MLineBlindTransfer"}, "MAck", "SParked"},
        {"parked_placeInQueue_unholds", "SParked", {}, P<tel::MPlaceInQueue>(5, 0, QStringLiteral("dropCall")),
         {"MLineUnhold"}, "MAck", "SPlaceInQInitiated"},
        {"placeInQ_connected_drops", "SPlaceInQInitiated", {}, P<tel::MConnected>(5), {"MLineDrop"}, "MCallUnMuted",
         "SCallEstablished"},
        {"placeInQ_operation_refused", "SPlaceInQInitiated", {}, P<tel::MMuteCall>(5), None, "TOperationFailedMsg",
         "SPlaceInQInitiated", RefusedWrongState},
        {"placeInQ_failedRequest_backToParked", "SPlaceInQInitiated", {},
         P<tel::MLineReplyError>(5, int(0x80000048), QStringLiteral("MLineUnhold")), None, "TOperationFailedMsg",
         "SParked"},
    };
}

// Gives a row its own log capture and its own recorder, so requests from one row cannot be counted
// in another.
class CiscoRows : public ::testing::TestWithParam<TTapiCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FLog.Started());
        // Has to precede the row's machine, whose requests would otherwise not reach the recorder.
        tel::SetTAPIDriverStandIn(&FDriver);
    }
    // Clears the module-wide pointer before the recorder it points to is destroyed with the
    // fixture.
    void TearDown() override { tel::SetTAPIDriverStandIn(nullptr); }

    TTelephonyLogCapture FLog;
    TRecorder FDriver;
};

} // namespace

TEST_P(CiscoRows, PayloadInStateGivesRequestsReplyAndNextState)
{
    // Rows for inquiry and conference states also use a machine from CreateCall(); the state named
    // in the row is what makes them differ.
    RunTapiCase(GetParam(), tel::TFSMTAPICiscoIP::CreateCall(), FDriver);
    EXPECT_FALSE(FLog.Text().contains(QStringLiteral("StatesFSMTAPIMeridianMCA1stU")));
}

// The generator returns the row name as it stands, so a new row needs a unique one without spaces
// or dashes.
INSTANTIATE_TEST_SUITE_P(CiscoIP, CiscoRows, ::testing::ValuesIn(CiscoCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TapiCiscoIP, EveryCallOfTheProviderGetsItsMachine)
{
    // Selects the machine for CreateTapiMachine, which is not told the provider in its arguments.
    SetTapiProvider(QStringLiteral("Cisco IP"));
    for (tel::TCallKind kind : {tel::TCallKind::Normal, tel::TCallKind::Conference, tel::TCallKind::InquiryDial}) {
        auto machine = tel::CreateTapiMachine(kind, QStringLiteral("2002"));
        ASSERT_NE(machine, nullptr);
        EXPECT_EQ(machine->ClassName(), QStringLiteral("TFSMTAPICiscoIP"));
        // Holds for InquiryDial too, so callers cannot use this to recognise an inquiry call with
        // this provider.
        EXPECT_FALSE(machine->IsInquiryCall());
    }
    // Left set, the name would steer the choice of machine in later tests of the same process.
    SetTapiProvider(QString());
}

} // namespace TapiCiscoIPTestFile
