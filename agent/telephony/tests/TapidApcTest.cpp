// The dApc TAPI machine: its rows that differ from the Meridian first-party machine, an inquiry
// call's deferred drop against a first call's, the inquiry flag per kind, and the registry.

#include "agent/telephony/FSMTAPIdApcU.h"
#include "agent/telephony/TapiDriverU.h"
#include "agent/telephony/tests/TapiRowHarness.h"
#include "agent/telephony/tests/TelephonyLogCapture.h"

#include "testsupport/TestSupport.h"

// This file's own names, apart from those of the test files compiled with it.
namespace TapidApcTestFile {

namespace tel = telephony;

namespace
{

using namespace tapirows;

// A row with this list demands complete silence towards the driver, which is how the deferred and
// already sent drops below are told from real ones.
const QStringList None;

// The check shared by the refusal rows. Comparing class names cannot tell why an operation failed,
// so this also requires number 11003 with the reason wrongState.
void RefusedWrongState(TQxMessage* R, TRecorder&, TState*)
{
    auto* f = dynamic_cast<tel::TOperationFailedMsg*>(R);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ErrorNum(), 11003);
    EXPECT_EQ(f->Reason(), tel::TReason::wrongState);
}

// Rows for the machine made by CreateCall, a first call. Here a drop goes to the driver at once,
// even in SOffHook, in contrast to the inquiry rows further down.
std::vector<TTapiCase> DapcCases()
{
    using namespace tel;
    // The fields the state holds once an inquiry to contact 6 has been asked for and the parked
    // call is being taken off hold. Two rows start from it: one where the unhold succeeds and one
    // where it fails.
    const auto inquiry =
        Fields({{"FOperation", QStringLiteral("MInitiateInquiry")}, {"FContactIdInquiry", 6}});
    // Several rows are steps of one path. From SParked, an inquiry first sends MLineUnhold and
    // moves to SInquiryPlaceInQInitiated; MConnected there sends MLineSetUpTransfer and leads to
    // SCallEstablished, while a failed MLineUnhold leads back to SParked. FDropMsgSent marks a
    // drop already made: with it set, MConnected in SDropInitiated sends no second one.
    return {
        {"offHook_dropFirstCall_atOnce", "SOffHook", {}, P<tel::MDropCall>(5, TOrigin::gui), {"MLineDrop"}, "MAck",
         "SOffHook"},
        {"dropInitiated_dialtone_firstCallDrops", "SDropInitiated", {}, P<tel::MDialtone>(5), {"MLineDrop"}, "MAck",
         "SDropInitiated"},
        {"dropInitiated_proceeding_firstCallDrops", "SDropInitiated", {}, P<tel::MProceeding>(5), {"MLineDrop"}, "MAck",
         "SDropInitiated"},
        {"dropInitiated_busy_dropsOnce", "SDropInitiated", {}, P<tel::MBusy>(5), {"MLineDrop"}, "MAck", "SDropInitiated"},
        {"dropInitiated_connected_alreadySent", "SDropInitiated", Fields({{"FDropMsgSent", true}}),
         P<tel::MConnected>(5), None, "MAck", "SDropInitiated"},
        {"established_directTransfer_refused", "SCallEstablished", {},
         P<tel::MDirectTransferCall>(5, QStringLiteral("3003")), None, "TOperationFailedMsg", "SCallEstablished",
         RefusedWrongState},
        {"parked_directTransfer_refused", "SParked", {}, P<tel::MDirectTransferCall>(5, QStringLiteral("3003")), None,
         "TOperationFailedMsg", "SParked", RefusedWrongState},
        {"parked_accept_refused", "SParked", {}, P<tel::MAcceptIncCall>(5), None, "TOperationFailedMsg", "SParked",
         RefusedWrongState},
        {"parked_offering_unexpected", "SParked", {}, P<tel::MOffering>(5, QString()), None, "MRingingDetected",
         "SParked"},
        {"parked_inquiry_unholdsFirst", "SParked", {}, P<tel::MInitiateInquiry>(5, 6, QStringLiteral("2002")),
         {"MLineUnhold"}, "MAck", "SInquiryPlaceInQInitiated"},
        {"parked_placeInQueue_unholdsFirst", "SParked", {}, P<tel::MPlaceInQueue>(5, 0, QStringLiteral("dropCall")),
         {"MLineUnhold"}, "MAck", "SInquiryPlaceInQInitiated"},
        {"inquiryPlaceInQ_connected_setsUpTransfer", "SInquiryPlaceInQInitiated", inquiry, P<tel::MConnected>(5),
         {"MLineSetUpTransfer"}, "MCallUnMuted", "SCallEstablished"},
        {"inquiryPlaceInQ_failedRequest_backToParked", "SInquiryPlaceInQInitiated", inquiry,
         P<tel::MLineReplyError>(5, int(0x80000048), QStringLiteral("MLineUnhold")), None, "TOperationFailedMsg",
         "SParked"},
        {"idle_connected_dropped", "SIdle", {}, P<tel::MConnected>(5), {"MLineDrop"}, "MAck", "SIdle"},
        {"idle_otherEvent_translated", "SIdle", {}, P<tel::MRingback>(5), None, "MRingbackDetected", "SIdle"},
    };
}

// The rows of an inquiry call (the machine made by CreateInquiryCall).
std::vector<TTapiCase> DapcInquiryCases()
{
    using namespace tel;
    // The drop is put off while the call is still being set up: dial tone and dialing are
    // acknowledged but send nothing, whereas ringback and special information release MLineDrop.
    // The same MDialtone makes a first call drop at once, so the rows would fail on a machine made
    // by CreateCall.
    return {
        {"offHook_dropInquiry_deferred", "SOffHook", {}, P<tel::MDropCall>(6, TOrigin::gui), None, "MAck",
         "SDropInitiated"},
        {"dropInitiated_dialtone_noDrop", "SDropInitiated", {}, P<tel::MDialtone>(6), None, "MAck", "SDropInitiated"},
        {"dropInitiated_dialing_noDrop", "SDropInitiated", {}, P<tel::MDialing>(6), None, "MAck", "SDropInitiated"},
        {"dropInitiated_ringback_drops", "SDropInitiated", {}, P<tel::MRingback>(6), {"MLineDrop"}, "MAck",
         "SDropInitiated"},
        {"dropInitiated_specialInfo_drops", "SDropInitiated", {}, P<tel::MSpecialInfo>(6), {"MLineDrop"}, "MAck",
         "SDropInitiated"},
    };
}

class DapcRowsBase : public ::testing::TestWithParam<TTapiCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FLog.Started());
        // Installed before the test body makes its machine, so that the machine's first request
        // already reaches the recorder.
        tel::SetTAPIDriverStandIn(&FDriver);
    }
    void TearDown() override { tel::SetTAPIDriverStandIn(nullptr); }

    TTelephonyLogCapture FLog;
    TRecorder FDriver;
};
// The two suites differ only in how their bodies create the machine: a first call here, an inquiry
// call in the other.
class DapcRows : public DapcRowsBase
{
};
class DapcInquiryRows : public DapcRowsBase
{
};

} // namespace

TEST_P(DapcRows, PayloadInStateGivesRequestsReplyAndNextState)
{
    RunTapiCase(GetParam(), tel::TFSMTAPIdApc::CreateCall(), FDriver);
    // The rows cover events that this machine handles differently, so none of them may be reported
    // by the first-party machine's unit.
    EXPECT_FALSE(FLog.Text().contains(QStringLiteral("StatesFSMTAPIMeridianMCA1stU")));
}

TEST_P(DapcInquiryRows, PayloadInStateGivesRequestsReplyAndNextState)
{
    RunTapiCase(GetParam(), tel::TFSMTAPIdApc::CreateInquiryCall(QStringLiteral("2002")), FDriver);
}

INSTANTIATE_TEST_SUITE_P(dApc, DapcRows, ::testing::ValuesIn(DapcCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });
// Both instantiations use the prefix dApc. Their full test names still differ, because the suite's
// name is part of them.
INSTANTIATE_TEST_SUITE_P(dApc, DapcInquiryRows, ::testing::ValuesIn(DapcInquiryCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Only a call dialled as an inquiry is one: the inquiry slot made as a normal call is not.
TEST(TapiDapc, EveryCallOfTheProviderGetsItsMachineAndOnlyADialledInquiryIsAnInquiry)
{
    SetTapiProvider(QStringLiteral("dApc"));
    for (tel::TCallKind kind : {tel::TCallKind::Normal, tel::TCallKind::Inquiry, tel::TCallKind::Conference,
                                tel::TCallKind::InquiryDial}) {
        auto machine = tel::CreateTapiMachine(kind, QStringLiteral("2002"));
        ASSERT_NE(machine, nullptr);
        EXPECT_EQ(machine->ClassName(), QStringLiteral("TFSMTAPIdApc"));
        // TCallKind::Inquiry must give false although its name suggests otherwise. The flag
        // matters because it decides whether a drop is deferred or sent at once.
        EXPECT_EQ(machine->IsInquiryCall(), kind == tel::TCallKind::InquiryDial) << int(kind);
    }
    // Other tests in the process choose their own provider, so this choice must not outlast the
    // loop.
    SetTapiProvider(QString());
}

// The whole drop of an inquiry call from its dial tone: nothing until the far end rings, then one
// drop; the ringback never reaches the controller.
TEST(TapiDapc, AnInquiryDropWaitsForTheFarEndAndIsSentOnce)
{
    // Declared before the machine, so the recorder is still there when the machine is destroyed at
    // the end of the test.
    TRecorder driver;
    tel::SetTAPIDriverStandIn(&driver);
    auto machine = tel::TFSMTAPIdApc::CreateInquiryCall(QStringLiteral("2002"));
    machine->ChangeState(machine->MakeState(QStringLiteral("SOffHook")));
    machine->Start();
    TQxMsgHandler generic;
    // Takes ownership of the raw payload at once, so callers may pass a bare new. A missing reply
    // gives an empty name, which fails the comparison at the call instead of reading through a
    // null pointer.
    auto send = [&](tel::TTelephonyBaseMsg* Payload) {
        auto reply = generic.SendSync(
            std::make_unique<tel::TTelephonySyncMsg>(std::unique_ptr<tel::TTelephonyBaseMsg>(Payload)),
            machine.get());
        return reply ? reply->ClassName() : QString();
    };
    EXPECT_EQ(send(new tel::MDropCall(nullptr, 6, tel::TOrigin::gui)), QStringLiteral("MAck"));
    EXPECT_EQ(send(new tel::MDialing(nullptr, 6)), QStringLiteral("MAck"));
    EXPECT_EQ(send(new tel::MProceeding(nullptr, 6)), QStringLiteral("MAck"));
    // After the drop request, dialing and proceeding, the machine has acknowledged three messages
    // and sent nothing.
    EXPECT_TRUE(driver.Names().isEmpty());
    EXPECT_EQ(send(new tel::MRingback(nullptr, 6)), QStringLiteral("MAck"));
    EXPECT_EQ(send(new tel::MConnected(nullptr, 6)), QStringLiteral("MAck"));
    // The ringback releases the drop, and MConnected after it must not add another. Comparing the
    // whole list catches both a missing and a repeated request.
    EXPECT_EQ(driver.Names(), QStringList{QStringLiteral("MLineDrop")});
    EXPECT_EQ(send(new tel::MIdle(nullptr, 6)), QStringLiteral("MCallDropped"));
    // The state belongs to the machine's thread while that runs, so it is read only after the
    // thread has stopped.
    machine->Shutdown();
    EXPECT_EQ(machine->State()->ClassName(), QStringLiteral("SIdle"));
    tel::SetTAPIDriverStandIn(nullptr);
}

} // namespace TapidApcTestFile
