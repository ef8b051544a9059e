// The Alcatel third-party TAPI machine: its rows that differ from the Meridian first-party
// machine, the fallback after a failed request, and the registry.

#include "agent/telephony/FSMTAPIAlcatel3rdU.h"
#include "agent/telephony/TapiDriverU.h"
#include "agent/telephony/tests/TapiRowHarness.h"
#include "agent/telephony/tests/TelephonyLogCapture.h"

#include "testsupport/TestSupport.h"

// This file's own names, apart from those of the test files compiled with it.
namespace TapiAlcatelTestFile {

namespace tel = telephony;

namespace
{

using namespace tapirows;

// Names no request: rows with it expect the driver to be left alone.
const QStringList None;

// Extra check for refused operations. The class name of the reply alone would not tell a wrong
// state from another failure, so the number and the reason are compared too. It returns void
// because ASSERT_NE can only be used in such a function.
void RefusedWrongState(TQxMessage* R, TRecorder&, TState*)
{
    auto* f = dynamic_cast<tel::TOperationFailedMsg*>(R);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ErrorNum(), 11003);
    EXPECT_EQ(f->Reason(), tel::TReason::wrongState);
}

// A row reads: name, start state, fields put into that state, payload sent, requests expected at
// the driver, class of the reply, next state, and an optional closing check.
std::vector<TTapiCase> AlcatelCases()
{
    using namespace tel;
    // What SInquiryPlaceInQInitiated remembers while it waits for the unhold: here, to start an
    // inquiry with contact 6 once the call is back.
    const auto inquiry =
        Fields({{"FOperation", QStringLiteral("MInitiateInquiry")}, {"FContactIdInquiry", 6}});
    // The same waiting state with the other pending operation, leaving the call to the queue by
    // dropping it.
    const auto queue = Fields({{"FOperation", QStringLiteral("MPlaceInQueue")},
                               {"FPlaceInQueueMethod", QStringLiteral("dropCall")}});
    // A parked call must be taken off hold before an inquiry or a queue drop. MInitiateInquiry(5,
    // 6) in SParked sends MLineUnhold and moves to SInquiryPlaceInQInitiated with the operation
    // stored. MConnected(5) then sends MLineSetUpTransfer or MLineDrop, depending on FOperation,
    // and leads to SCallEstablished. If the unhold fails, the call falls back to SParked; other
    // operations are refused while it is pending.
    return {
        {"initialNormal_onHold_noFailure",
         "SInitialNormal",
         {},
         P<tel::MOnHold>(5),
         None,
         "MCallMuted",
         "SInitialNormal"},
        {"initialConference_onHoldPendTransfer",
         "SInitialConference",
         {},
         P<tel::MOnHoldPendTransfer>(56),
         None,
         "MAck",
         "SInitialConference"},
        {"initialConference_onHoldPendConf",
         "SInitialConference",
         {},
         P<tel::MOnHoldPendConf>(56),
         None,
         "MAck",
         "SInitialConference"},
        {"established_directTransfer_refused",
         "SCallEstablished",
         {},
         P<tel::MDirectTransferCall>(5, QStringLiteral("3003")),
         None,
         "TOperationFailedMsg",
         "SCallEstablished",
         RefusedWrongState},
        {"established_conferenced_acknowledged",
         "SCallEstablished",
         {},
         P<tel::MConferenced>(5),
         None,
         "MAck",
         "SCallEstablished"},
        {"parked_directTransfer_refused",
         "SParked",
         {},
         P<tel::MDirectTransferCall>(5, QStringLiteral("3003")),
         None,
         "TOperationFailedMsg",
         "SParked",
         RefusedWrongState},
        {"parked_inquiry_unholdsFirst",
         "SParked",
         {},
         P<tel::MInitiateInquiry>(5, 6, QStringLiteral("2002")),
         {"MLineUnhold"},
         "MAck",
         "SInquiryPlaceInQInitiated",
         [](TQxMessage*, TRecorder&, TState* Next) {
             // The next state is inspected because the request has to be remembered there: the
             // MConnected that comes later carries only contact 5.
             auto* s = dynamic_cast<TTapiState*>(Next);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->Field(QStringLiteral("FContactIdInquiry")).toInt(), 6);
             EXPECT_EQ(s->Field(QStringLiteral("FOperation")).toString(), QStringLiteral("MInitiateInquiry"));
         }},
        {"parked_placeInQueue_unholdsFirst",
         "SParked",
         {},
         P<tel::MPlaceInQueue>(5, 0, QStringLiteral("dropCall")),
         {"MLineUnhold"},
         "MAck",
         "SInquiryPlaceInQInitiated"},
        {"parked_accept_answersAgain",
         "SParked",
         {},
         P<tel::MAcceptIncCall>(5),
         {"MLineAnswer"},
         "MAck",
         "SParked"},
        {"parked_offering_ringing",
         "SParked",
         {},
         P<tel::MOffering>(5, QString()),
         None,
         "MRingingDetected",
         "SParked"},
        {"parked_connected_unmuted",
         "SParked",
         {},
         P<tel::MConnected>(5),
         None,
         "MCallUnMuted",
         "SCallEstablished"},
        {"inquiryPlaceInQ_connected_setsUpTransfer",
         "SInquiryPlaceInQInitiated",
         inquiry,
         P<tel::MConnected>(5),
         {"MLineSetUpTransfer"},
         "MCallUnMuted",
         "SCallEstablished",
         [](TQxMessage*, TRecorder& D, TState*) {
             // The 6 can only come from the stored field, which proves that the state used what it
             // remembered.
             EXPECT_EQ(D.At<MLineSetUpTransfer>(0)->ContactIdInquiry(), 6);
         }},
        {"inquiryPlaceInQ_connected_dropsIntoQueue",
         "SInquiryPlaceInQInitiated",
         queue,
         P<tel::MConnected>(5),
         {"MLineDrop"},
         "MCallUnMuted",
         "SCallEstablished"},
        {"inquiryPlaceInQ_operation_refused", "SInquiryPlaceInQInitiated", inquiry,
         P<tel::MDropCall>(5, TOrigin::gui), None, "TOperationFailedMsg", "SInquiryPlaceInQInitiated",
         RefusedWrongState},
        {"inquiryPlaceInQ_idle",
         "SInquiryPlaceInQInitiated",
         inquiry,
         P<tel::MIdle>(5),
         {"MLineDeallocateCall"},
         "MCallDropped",
         "SIdle"},
        {"inquiryPlaceInQ_failedRequest_backToParked", "SInquiryPlaceInQInitiated", inquiry,
         P<tel::MLineReplyError>(5, int(0x80000048), QStringLiteral("MLineUnhold")), None, "TOperationFailedMsg",
         "SParked"},
        {"established_failedRequest_stays",
         "SCallEstablished",
         {},
         P<tel::MLineReplyError>(5, int(0x80000048), QStringLiteral("MLineHold")),
         None,
         "TOperationFailedMsg",
         "SCallEstablished"},
    };
}

// Runs one table row per test, with a recorder in place of the TAPI driver so that requests are
// noted by class and order.
class AlcatelRows : public ::testing::TestWithParam<TTapiCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FLog.Started());
        tel::SetTAPIDriverStandIn(&FDriver);
    }
    // Withdrawn while FDriver still exists; members are destroyed only after TearDown, so no
    // pointer to a dead recorder is left behind.
    void TearDown() override { tel::SetTAPIDriverStandIn(nullptr); }

    TTelephonyLogCapture FLog;
    TRecorder FDriver;
};

} // namespace

TEST_P(AlcatelRows, PayloadInStateGivesRequestsReplyAndNextState)
{
    RunTapiCase(GetParam(), tel::TFSMTAPIAlcatel3rd::CreateCall(), FDriver);
    // Checked after the row has run: nothing logged on the way may carry this name.
    EXPECT_FALSE(FLog.Text().contains(QStringLiteral("StatesFSMTAPIMeridianMCA1stU")));
}

INSTANTIATE_TEST_SUITE_P(Alcatel3rd, AlcatelRows, ::testing::ValuesIn(AlcatelCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TapiAlcatel, EveryCallOfTheProviderGetsItsMachine)
{
    // The machine is chosen by the provider name, which is module-wide and therefore cleared at
    // the end of the test.
    SetTapiProvider(QStringLiteral("Alcatel 3:rd party"));
    for (tel::TCallKind kind :
         {tel::TCallKind::Normal, tel::TCallKind::Conference, tel::TCallKind::InquiryDial}) {
        // The three kinds give the same machine class, and even InquiryDial does not report itself
        // as an inquiry call.
        auto machine = tel::CreateTapiMachine(kind, QStringLiteral("2002"));
        ASSERT_NE(machine, nullptr);
        EXPECT_EQ(machine->ClassName(), QStringLiteral("TFSMTAPIAlcatel3rd"));
        EXPECT_FALSE(machine->IsInquiryCall());
    }
    SetTapiProvider(QString());
}

// A hold before the call got going is logged as unexpected; a parked call's offering is not.
TEST(TapiAlcatel, TheInitialHoldIsLoggedAndTheParkedOfferingIsNot)
{
    for (const char* state : {"SInitialNormal", "SParked"}) {
        // A new capture for each round, so the line logged for SInitialNormal cannot be found
        // again in the SParked round.
        TTelephonyLogCapture log;
        ASSERT_TRUE(log.Started());
        auto machine = tel::TFSMTAPIAlcatel3rd::CreateCall();
        // The start state is replaced before Start, while the machine's thread is not yet running.
        machine->ChangeState(machine->MakeState(QString::fromLatin1(state)));
        machine->Start();
        // Only lends its SendSync; the reply itself is not looked at.
        TQxMsgHandler generic;
        std::unique_ptr<tel::TTelephonyBaseMsg> event;
        if (QLatin1StringView(state) == QLatin1StringView("SParked"))
            event = std::make_unique<tel::MOffering>(nullptr, 5, QString());
        else
            event = std::make_unique<tel::MOnHold>(nullptr, 5);
        generic.SendSync(std::make_unique<tel::TTelephonySyncMsg>(std::move(event)), machine.get());
        // A reply can arrive before the machine is done with the event, so it is shut down before
        // the log is read.
        machine->Shutdown();
        // Compares two truth values: the text must be there for SInitialNormal and must be missing
        // for SParked.
        EXPECT_EQ(log.Text().contains(QStringLiteral("Unexpected event")),
                  QLatin1StringView(state) == QLatin1StringView("SInitialNormal"))
            << state;
    }
}

} // namespace TapiAlcatelTestFile
