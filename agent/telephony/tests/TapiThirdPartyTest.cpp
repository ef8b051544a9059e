// The Meridian third-party and Communication Server 1000 TAPI machines: their rows that differ
// from the Meridian first-party machine, the digit wait and the registry.

#include "agent/telephony/FSMTAPICS1000U.h"
#include "agent/telephony/FSMTAPIMeridian3rdU.h"
#include "agent/telephony/TapiDriverU.h"
#include "agent/telephony/tests/TapiRowHarness.h"
#include "agent/telephony/tests/TelephonyLogCapture.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <thread>

// This file's own names, apart from those of the test files compiled with it.
namespace TapiThirdPartyTestFile {

namespace tel = telephony;

namespace {

using namespace tapirows;

// Stands for no driver requests in a row. The harness compares the whole list of request names, so
// a row with this value fails as soon as the machine sends the driver anything.
const QStringList None;

// Each row runs on a machine of its own, so no row depends on an earlier one and their order is
// free. Empty Fields leave the state as MakeState builds it; a row sets fields only where the
// reaction depends on what an earlier request left behind.
std::vector<TTapiCase> ThirdCases()
{
    using namespace tel;
    // The cast comes first because the error number and reason exist only on the failure message.
    // ASSERT_NE leaves just this lambda, which is enough to keep the two reads below from going
    // through a null pointer.
    auto refused = [](TQxMessage* R, TRecorder&, TState*) {
        auto* f = dynamic_cast<TOperationFailedMsg*>(R);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->ErrorNum(), 11003);
        EXPECT_EQ(f->Reason(), TReason::wrongState);
    };
    // Reading the first row: in SCallEstablished, an inquiry from contact 5 to contact 6 at 2002
    // must give the driver one MLineSetUpConference, answer MAck and stay in SCallEstablished. Its
    // check then looks inside the request and expects 6 as the inquiry contact. Rows that name no
    // check are judged by class names alone.
    return {
        {"established_inquiry_setsUpConference", "SCallEstablished", {}, P<tel::MInitiateInquiry>(5, 6, QStringLiteral("2002")), {"MLineSetUpConference"}, "MAck", "SCallEstablished",
         [](TQxMessage*, TRecorder& D, TState*) { EXPECT_EQ(D.At<MLineSetUpConference>(0)->ContactIdInquiry(), 6); }},
        {"established_sendDtmf_sentAtOnce", "SCallEstablished", {}, P<tel::MSendDtmf>(5, QStringLiteral("12"), TOrigin::gui), {"MLineGenerateDigits"}, "MDtmfSent", "SCallEstablished"},
        {"established_done", "SCallEstablished", {}, P<tel::MDone>(5), None, "MDtmfSent", "SCallEstablished"},
        {"established_alternate_refused", "SCallEstablished", {}, P<tel::MAlternateCalls>(5, 6), None, "TOperationFailedMsg", "SCallEstablished", refused},
        {"established_transfer_refused", "SCallEstablished", {}, P<tel::MTransferCall>(5, 6), None, "TOperationFailedMsg", "SCallEstablished", refused},
        {"established_conferenced", "SCallEstablished", {}, P<tel::MConferenced>(5), None, "MCallMuted", "SConferenced"},
        {"established_onHoldPendConf", "SCallEstablished", {}, P<tel::MOnHoldPendConf>(5), None, "MCallMuted", "SParked"},
        {"conference_makeConference_adds", "SInitialConference", {}, P<tel::MMakeConference>(1, 2, 56), {"MLineAddToConference"}, "MAck", "SInitialConference",
         [](TQxMessage*, TRecorder& D, TState*) {
             // MMakeConference(1, 2, 56) is taken apart here: 2 must arrive as the inquiry contact
             // and 56 as the conference. The 1 is not passed on, since the request's own contact
             // id stays 0, and the request carries no reply-to.
             auto* add = D.At<MLineAddToConference>(0);
             EXPECT_EQ(add->ContactIdInquiry(), 2);
             EXPECT_EQ(add->ContactIdConference(), 56);
             EXPECT_EQ(add->ContactId(), 0);
             EXPECT_EQ(add->ReplyTo(), nullptr);
         }},
        {"conference_onHoldPendConf", "SInitialConference", {}, P<tel::MOnHoldPendConf>(56), None, "MAck", "SInitialConference"},
        {"conference_onHoldPendTransfer_unexpected", "SInitialConference", {}, P<tel::MOnHoldPendTransfer>(56), None, "MCallMuted", "SInitialConference"},
        {"conference_idle", "SInitialConference", {}, P<tel::MIdle>(56), {"MLineDeallocateCall"}, "MCallDropped", "SIdle"},
        {"parked_conferenced", "SParked", {}, P<tel::MConferenced>(5), None, "MAck", "SConferenced"},
        {"parked_connected", "SParked", {}, P<tel::MConnected>(5), None, "MCallUnMuted", "SCallEstablished"},
        {"parked_transfer_refused", "SParked", {}, P<tel::MTransferCall>(5, 6), None, "TOperationFailedMsg", "SParked", refused},
        {"conferenced_conferenced", "SConferenced", {}, P<tel::MConferenced>(5), None, "MAck", "SConferenced"},
        {"conferenced_connected", "SConferenced", {}, P<tel::MConnected>(5), None, "MCallUnMuted", "SCallEstablished"},
        {"conferenced_onHoldPendConf", "SConferenced", {}, P<tel::MOnHoldPendConf>(5), None, "MCallMuted", "SParked"},
        {"conferenced_unmute_unholds", "SConferenced", {}, P<tel::MUnMuteCall>(5), {"MLineUnhold"}, "MAck", "SConferenced"},
        {"conferenced_drop", "SConferenced", {}, P<tel::MDropCall>(5), {"MLineDrop"}, "MAck", "SConferenced"},
        {"conferenced_mute_refused", "SConferenced", {}, P<tel::MMuteCall>(5), None, "TOperationFailedMsg", "SConferenced", refused},
        {"conferenced_idle", "SConferenced", {}, P<tel::MIdle>(5), {"MLineDeallocateCall"}, "MCallDropped", "SIdle"},
        {"inquiryInitiated_connected_setsUpConference", "SInquiryDirectTransferPlaceInQInitiated",
         Fields({{"FOperation", QStringLiteral("MInitiateInquiry")}, {"FContactIdInquiry", 6}}), P<tel::MConnected>(5), {"MLineSetUpConference"}, "MCallUnMuted", "SCallEstablished"},
        {"idle_connected_drops", "SIdle", {}, P<tel::MConnected>(5), {"MLineDrop"}, "MAck", "SIdle"},
    };
}

// The DTMF row sends an empty string on purpose. At 200 ms a character its wait is 0 ms, so the
// row finishes without a clock being moved, while the driver still gets its MLineGenerateDigits.
// Waiting for real digits has a test of its own further down.
std::vector<TTapiCase> Cs1000Cases()
{
    using namespace tel;
    // Two rows belong together: MIdle in SOffHook sends the driver nothing, while in
    // SCallEstablished it sends MLineDeallocateCall. Both answer MCallDropped and end in SIdle, so
    // only the request list tells them apart.
    return {
        {"conference_unmute_unholds", "SInitialConference", {}, P<tel::MUnMuteCall>(56), {"MLineUnhold"}, "MAck", "SInitialConference"},
        {"established_sendDtmf_empty_noWait", "SCallEstablished", {}, P<tel::MSendDtmf>(5, QString(), TOrigin::gui), {"MLineGenerateDigits"}, "MDtmfSent", "SCallEstablished"},
        {"offHook_idle_noDeallocation", "SOffHook", {}, P<tel::MIdle>(5), None, "MCallDropped", "SIdle"},
        {"established_idle_deallocates", "SCallEstablished", {}, P<tel::MIdle>(5), {"MLineDeallocateCall"}, "MCallDropped", "SIdle"},
        {"established_inquiry_setsUpConference", "SCallEstablished", {}, P<tel::MInitiateInquiry>(5, 6, QStringLiteral("2002")), {"MLineSetUpConference"}, "MAck", "SCallEstablished"},
        {"idle_connected_drops", "SIdle", {}, P<tel::MConnected>(5), {"MLineDrop"}, "MAck", "SIdle"},
    };
}

// GoogleTest builds a new fixture for each row, so the recorder and the captured log start empty.
// That lets the tests compare complete request lists and search the log without filtering out
// earlier rows.
class TapiRows : public ::testing::TestWithParam<TTapiCase> {
protected:
    void SetUp() override
    {
        // Comes first because a log that was never captured would be empty, and a check that some
        // text is absent from it would then pass without proving anything. A fatal failure here
        // keeps the test body from running.
        ASSERT_TRUE(FLog.Started());
        tel::SetTAPIDriverStandIn(&FDriver);
    }
    void TearDown() override { tel::SetTAPIDriverStandIn(nullptr); }

    TTelephonyLogCapture FLog;
    TRecorder FDriver;
};

// Separate empty classes give each machine its own suite name. With one shared class, each
// instantiated list of rows would run through both TEST_P bodies, and so through the wrong machine
// as well.
class ThirdRows : public TapiRows {};
class Cs1000Rows : public TapiRows {};

} // namespace

TEST_P(ThirdRows, PayloadInStateGivesRequestsReplyAndNextState)
{
    // The harness takes ownership of the machine, so its thread has ended and its log lines are
    // written by the time the log is searched below.
    RunTapiCase(GetParam(), tel::TFSMTAPIMeridian3rd::CreateCall(), FDriver);
    // An untranslated event is logged with the name of the unit whose state met it. Finding the
    // first-party unit here would mean that a row had fallen through to that machine's states.
    EXPECT_FALSE(FLog.Text().contains(QStringLiteral("StatesFSMTAPIMeridianMCA1stU")));
}

TEST_P(Cs1000Rows, PayloadInStateGivesRequestsReplyAndNextState)
{
    RunTapiCase(GetParam(), tel::TFSMTAPICS1000::CreateCall(), FDriver);
}

// The row's name becomes part of the test's name, so it must be unique within its list and hold
// only letters, digits and underscores. The same name may appear in both lists, as
// established_inquiry_setsUpConference does, because the suites differ.
INSTANTIATE_TEST_SUITE_P(Meridian3rd, ThirdRows, ::testing::ValuesIn(ThirdCases()), [](const auto& Info) { return std::string(Info.param.Name); });
INSTANTIATE_TEST_SUITE_P(CS1000, Cs1000Rows, ::testing::ValuesIn(Cs1000Cases()), [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TapiThirdParty, EveryCallOfTheProviderGetsItsMachine)
{
    struct TCase {
        const char* Provider;
        const char* Class;
    };
    for (const TCase& c : {TCase{"Meridian 3:rd party", "TFSMTAPIMeridian3rd"}, TCase{"Communication Server 1000", "TFSMTAPICS1000"}}) {
        // CreateTapiMachine is not told the provider, only the kind and the address, so the choice
        // must be made before the call.
        SetTapiProvider(QString::fromLatin1(c.Provider));
        for (tel::TCallKind kind : {tel::TCallKind::Normal, tel::TCallKind::Conference, tel::TCallKind::InquiryDial}) {
            auto machine = tel::CreateTapiMachine(kind, QStringLiteral("2002"));
            ASSERT_NE(machine, nullptr) << c.Provider;
            EXPECT_EQ(machine->ClassName(), QString::fromLatin1(c.Class));
        }
    }
    // The provider outlives this test, so it is reset for the tests that run after it in the same
    // process.
    SetTapiProvider(QString());
}

// MDone has a translation in SCallEstablished and MProceeding has none, so the second serves as
// the counterpart that shows the log really is being captured. The log is read straight after each
// reply, which requires the machine to write its line before it answers.
TEST(TapiThirdParty, DoneLogsNothingAndAnUntranslatedEventNamesTheUnit)
{
    TTelephonyLogCapture log;
    ASSERT_TRUE(log.Started());
    auto machine = tel::TFSMTAPICS1000::CreateCall();
    machine->ChangeState(machine->MakeState(QStringLiteral("SCallEstablished")));
    machine->Start();
    TQxMsgHandler generic;
    auto reply = generic.SendSync(std::make_unique<tel::TTelephonySyncMsg>(std::make_unique<tel::MDone>(nullptr, 5)), machine.get());
    EXPECT_EQ(reply->ClassName(), QStringLiteral("MDtmfSent"));
    EXPECT_FALSE(log.Text().contains(QStringLiteral("Unexpected event")));
    reply = generic.SendSync(std::make_unique<tel::TTelephonySyncMsg>(std::make_unique<tel::MProceeding>(nullptr, 5)), machine.get());
    EXPECT_TRUE(log.Text().contains(QStringLiteral("StatesFSMTAPICS1000U")));
}

// The digits are played while the machine waits on its clock: the reply comes when the clock
// has moved 200 ms a character, or at once when telephony stops.
TEST(TapiThirdParty, Cs1000WaitsForTheDigitsOnItsClockAndStopsWaitingWhenTelephonyStops)
{
    TTelephonyLogCapture log;
    ASSERT_TRUE(log.Started());
    TRecorder driver;
    tel::SetTAPIDriverStandIn(&driver);
    // The first pass plays three digits and lets the clock run out: 3 x 200 = 600 ms. The second
    // plays sixty, a wait of 12000 ms, and never moves the clock, so only the end of waiting can
    // bring its reply.
    for (bool stop : {false, true}) {
        // Both passes share the recorder. Without this, the request left from the first pass would
        // satisfy WaitFor(1) before the second machine had sent anything.
        driver.Clear();
        // Declared ahead of the machine that uses it, so it is destroyed after the machine and its
        // thread.
        ixotest::FakeClock clock;
        auto machine = tel::TFSMTAPICS1000::CreateCall(clock);
        machine->ChangeState(machine->MakeState(QStringLiteral("SCallEstablished")));
        machine->Start();
        // Atomic because the test polls it while the other thread may be writing it. The reply
        // itself has no such protection and may be read only after the join.
        std::atomic<bool> replied{false};
        std::unique_ptr<TQxMessage> reply;
        const QString digits = stop ? QString(60, QLatin1Char('1')) : QStringLiteral("123");
        // SendSync blocks until the machine answers, and the machine answers only after its wait.
        // The sender therefore needs its own thread, leaving this one free to move the clock or
        // stop the wait.
        std::thread generic([&] {
            TQxMsgHandler handler;
            reply = handler.SendSync(std::make_unique<tel::TTelephonySyncMsg>(std::make_unique<tel::MSendDtmf>(nullptr, 5, digits, tel::TOrigin::gui)),
                                     machine.get());
            replied = true;
        });
        ASSERT_TRUE(driver.WaitFor(1)) << "the digits go to the driver first";
        // The machine's wait reads the clock when it starts and at every look after: two reads
        // after the digits went out, and the wait is running (a move of the clock before it
        // would be missed).
        const std::int64_t reads = clock.reads();
        ASSERT_TRUE(ixotest::waitFor([&] { return clock.reads() >= reads + 2; }));
        EXPECT_FALSE(replied.load());
        if (stop) {
            tel::EndTapiMachineWaits();
        } else {
            // One millisecond short of the 600 must not release the reply; the last one completes
            // the wait.
            clock.advance(599);
            EXPECT_FALSE(replied.load());
            clock.advance(1);
        }
        generic.join();
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->ClassName(), QStringLiteral("MDtmfSent"));
        if (!stop) {
            EXPECT_GE(clock.NowMs(), 600);
        }
    }
    tel::SetTAPIDriverStandIn(nullptr);
}

} // namespace TapiThirdPartyTestFile
