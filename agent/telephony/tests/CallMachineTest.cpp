// The generic per-call machine with the Meridian TAPI machine behind it: what the controller
// hears for each (state, message), the call's own messages (delete, new contact id), and the
// end of a deleted call on the test clock.

#include "agent/telephony/FSMCallU.h"
#include "agent/telephony/FSMTAPIMeridianMCA1stU.h"
#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TapiDriverU.h"
#include "agent/telephony/TelephonyEndpointsU.h"
#include "agent/telephony/tests/TelephonyLogCapture.h"
#include "agent/telephony/tests/TelephonyRecorder.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

// This file's own names, apart from those of the test files compiled with it.
namespace CallMachineTestFile {

namespace tel = telephony;

namespace {

using TMsgMaker = std::function<std::unique_ptr<TQxMessage>()>;

// One row of the table: a call whose generic machine starts in CallState and whose TAPI machine
// starts in TapiState is handed one message. Posted is what the controller must then have
// received, Requests what the driver was asked, and Next the state of the generic machine. Both
// lists are compared whole and in order, so an empty list asserts silence rather than "not
// checked".
struct TCallCase {
    const char* Name;
    const char* CallState;
    const char* TapiState;
    // A maker instead of a message: googletest copies the rows, which a unique_ptr member would
    // forbid, and each run needs a fresh message to give away.
    TMsgMaker Msg;
    QStringList Posted;
    QStringList Requests;
    const char* Next;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TCallCase; without it a failing row would be printed as raw bytes.
void PrintTo(const TCallCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

// Only T is named by the caller, the rest is deduced: M<MOffering>(5, QStringLiteral("555")) gives
// a maker that runs new MOffering(nullptr, 5, "555"). The arguments are captured by value because
// the maker is called long after this function has returned.
template <class T, class... A>
TMsgMaker M(A... Args)
{
    return [=] { return std::unique_ptr<TQxMessage>(new T(nullptr, Args...)); };
}

QString S(const char* Text)
{
    return QString::fromLatin1(Text);
}

// Not a googletest fixture itself, so that the parameterised and the plain fixture below can both
// inherit it beside their own test base.
class CallMachineFixture {
protected:
    void Install()
    {
        tel::SetTAPIDriverStandIn(&FDriver);
        tel::SetCallControllerEndpoint(&FController);
    }
    void Uninstall()
    {
        tel::SetTAPIDriverStandIn(nullptr);
        tel::SetCallControllerEndpoint(nullptr);
    }
    // A machine of a record with contact id 5, both machines put in the given states.
    std::unique_ptr<tel::TFSMCall> Make(const QString& CallState, const QString& TapiState, tel::TStateArgs CallFields = {},
                                        tel::TCallKind Kind = tel::TCallKind::Normal)
    {
        FCall = tel::TQxCall::CreateCall(5, 0, false);
        auto tapi = tel::TFSMTAPIMeridianMCA1st::Create(Kind, QStringLiteral("2002"), FClock);
        // The TAPI machine gets its state before the next statement moves it into the generic
        // machine; after that, the local pointer is empty.
        tapi->ChangeState(tapi->MakeState(TapiState));
        auto machine = std::make_unique<tel::TFSMCall>(FCall, Kind, QStringLiteral("2002"), std::move(tapi), FClock);
        // A value passed in by the caller wins; otherwise the state starts with the field false,
        // that is, with no drop yet to be reported on request.
        if (!CallFields.contains(QStringLiteral("FNotifyOfDrop")))
            CallFields.insert(QStringLiteral("FNotifyOfDrop"), false);
        machine->ChangeState(machine->MakeState(CallState, CallFields));
        return machine;
    }

    TTelephonyLogCapture FLog;
    ixotest::FakeClock FClock;
    TRecorder FDriver;
    TRecorder FController;
    // Held here as well as given to the machine, so that a test can read the record's contact id
    // after a message. Each Make replaces it with a new record.
    std::shared_ptr<tel::TQxCall> FCall;
};

class CallMachineRows : public ::testing::TestWithParam<TCallCase>, protected CallMachineFixture {
protected:
    void SetUp() override
    {
        // If this fails, googletest skips the test body but still runs TearDown.
        ASSERT_TRUE(FLog.Started());
        Install();
    }
    void TearDown() override { Uninstall(); }
};

// The same set-up without a row, for tests that build their own machines and may send them several
// messages.
class CallMachine : public ::testing::Test, protected CallMachineFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FLog.Started());
        Install();
    }
    void TearDown() override { Uninstall(); }
};

std::vector<TCallCase> Cases()
{
    using namespace tel;
    const QStringList none;
    // The first field also becomes part of the test's name, so it must be unique and hold only
    // letters, digits and underscores. Order matters in offHook_connected_ringbackFirst: the
    // controller must hear ringback before the connection. In idle_operation_noCallUnasked the two
    // machines differ on purpose: the TAPI side is still established, yet the ended generic call
    // must answer with a failure and ask the driver nothing.
    return {
        {"offHook_connected_ringbackFirst", "SOffHook", "SOffHook", M<MConnected>(5), {"MRingbackDetected", "MCallConnected"}, none, "SCallEstablished"},
        {"offHook_dialing_nothingHeard", "SOffHook", "SOffHook", M<MDialing>(5), none, none, "SOffHook"},
        {"normal_offering_ringing", "SInitialNormal", "SInitialNormal", M<MOffering>(5, QStringLiteral("555")), {"MRingingDetected"}, none, "SIncomingCall"},
        {"normal_failure_endsTheCall", "SInitialNormal", "SInitialNormal", M<MMuteCall>(5), {"TOperationFailedMsg"}, none, "SIdle"},
        {"normal_silentDrop", "SInitialNormal", "SInitialNormal", M<MIdle>(5), none, {"MLineDeallocateCall"}, "SIdle"},
        {"incoming_accept_asksOnly", "SIncomingCall", "SIncomingCall", M<MAcceptIncCall>(5), none, {"MLineAnswer"}, "SIncomingCall"},
        {"established_hold", "SCallEstablished", "SCallEstablished", M<MOnHold>(5), {"MCallMuted"}, none, "SParked"},
        {"established_dtmfDone", "SCallEstablished", "SCallEstablished", M<MDone>(5), {"MDtmfSent"}, none, "SCallEstablished"},
        {"parked_unheld", "SParked", "SParked", M<MConnected>(5), {"MCallUnMuted"}, none, "SCallEstablished"},
        {"established_dropped", "SCallEstablished", "SCallEstablished", M<MIdle>(5), {"MCallDropped"}, {"MLineDeallocateCall"}, "SIdle"},
        {"idle_operation_noCallUnasked", "SIdle", "SCallEstablished", M<MMuteCall>(5), {"TOperationFailedMsg"}, none, "SIdle"},
        {"idle_lateIdle_swallowed", "SIdle", "SIdle", M<MIdle>(5), none, none, "SIdle"},
        {"idle_lateOffering_swallowed", "SIdle", "SIdle", M<MOffering>(5, QString()), none, none, "SIdle"},
        {"idle_failedDrop_swallowed", "SIdle", "SIdle", M<MLineReplyError>(5, 11002, QStringLiteral("MLineDrop")), none, none, "SIdle"},
        {"idle_failedHold_passedOn", "SIdle", "SIdle", M<MLineReplyError>(5, 11002, QStringLiteral("MLineHold")), {"TOperationFailedMsg"}, none, "SIdle"},
    };
}

} // namespace

TEST_P(CallMachineRows, ControllerHearsWhatTheRowsPost)
{
    const TCallCase& c = GetParam();
    auto machine = Make(S(c.CallState), S(c.TapiState));
    // The checks follow without a wait, so they rely on the message being fully handled, on this
    // thread, when HandleOne returns.
    machine->HandleOne(c.Msg());
    EXPECT_EQ(FController.Names(), c.Posted);
    EXPECT_EQ(FDriver.Names(), c.Requests);
    EXPECT_EQ(machine->State()->ClassName(), S(c.Next));
}

INSTANTIATE_TEST_SUITE_P(Meridian, CallMachineRows, ::testing::ValuesIn(Cases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(CallMachine, OperationToAnEndedCallIsNoCallWithItsContactId)
{
    auto machine = Make(QStringLiteral("SIdle"), QStringLiteral("SIdle"));
    machine->HandleOne(std::make_unique<tel::MDropCall>(nullptr, 5));
    auto* failure = FController.At<tel::TOperationFailedMsg>(0);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->ErrorNum(), 11001);
    EXPECT_EQ(failure->Reason(), tel::TReason::noCall);
    EXPECT_EQ(failure->ContactId1(), 5);
}

TEST_F(CallMachine, InquiryDropIsHeardOnlyWhenTheAgentOrServerAskedForIt)
{
    for (const auto origin : {tel::TOrigin::gui, tel::TOrigin::telephony}) {
        // The recorder is shared by both passes; without this, the MCallDropped of the gui pass
        // would still be listed in the telephony pass, which expects nothing.
        FController.Clear();
        auto machine = Make(QStringLiteral("SInitialInquiry"), QStringLiteral("SInitialInquiry"), {}, tel::TCallKind::InquiryDial);
        machine->HandleOne(std::make_unique<tel::MDropCall>(nullptr, 5, origin));
        EXPECT_EQ(FController.Names(), QStringList()) << "MNotifyOfDrop stays in the call";
        machine->HandleOne(std::make_unique<tel::MIdle>(nullptr, 5));
        // The drop request alone posts nothing; its origin shows only when the call reaches idle.
        // With gui the controller gets MCallDropped, with telephony it gets nothing, and both end
        // in SIdle.
        EXPECT_EQ(FController.Names(), origin == tel::TOrigin::gui ? QStringList{QStringLiteral("MCallDropped")} : QStringList());
        EXPECT_EQ(machine->State()->ClassName(), QStringLiteral("SIdle"));
    }
}

TEST_F(CallMachine, DeletedBeforeItGotGoingIsIncomingCallUnlessThePlaceholder)
{
    auto machine = Make(QStringLiteral("SInitialNormal"), QStringLiteral("SInitialNormal"));
    machine->HandleOne(std::make_unique<tel::MDeleteCall>(nullptr, 42, 0));
    EXPECT_EQ(FController.Names(), QStringList());
    machine->HandleOne(std::make_unique<tel::MDeleteCall>(nullptr, 5, 0));
    // Index 0 is right because the message with 42 posted nothing; the failure comes from the
    // second one, which carries the record's own id 5.
    auto* failure = FController.At<tel::TOperationFailedMsg>(0);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->ErrorNum(), 11004);
    EXPECT_EQ(failure->Reason(), tel::TReason::incomingCall);

    FController.Clear();
    auto connected = Make(QStringLiteral("SCallEstablished"), QStringLiteral("SCallEstablished"));
    connected->HandleOne(std::make_unique<tel::MDeleteCall>(nullptr, 5, 0));
    EXPECT_EQ(FController.Names(), QStringList());
}

TEST_F(CallMachine, NewContactIdOnlyForTheCurrentOne)
{
    auto machine = Make(QStringLiteral("SCallEstablished"), QStringLiteral("SCallEstablished"));
    machine->HandleOne(std::make_unique<tel::MUpdateContactId>(nullptr, 5, 9));
    EXPECT_EQ(FCall->ContactId(), 9);
    ASSERT_NE(FController.At<tel::MContactIdUpdated>(0), nullptr);
    EXPECT_EQ(FController.At<tel::MContactIdUpdated>(0)->ContactIdNew(), 9);

    // The list routes by the previous id too; the machine refuses it.
    machine->HandleOne(std::make_unique<tel::MUpdateContactId>(nullptr, 5, 11));
    // Index 1, since index 0 holds the MContactIdUpdated of the accepted change from 5 to 9. The
    // refused change must leave the record at 9.
    auto* failure = FController.At<tel::TOperationFailedMsg>(1);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->ErrorNum(), 11001);
    EXPECT_EQ(failure->ActiveOperation(), QStringLiteral("updateContactId"));
    EXPECT_EQ(failure->ContactId2(), 11);
    EXPECT_EQ(FCall->ContactId(), 9);
}

TEST_F(CallMachine, DeletedCallLingersTenSecondsOnTheClockThenTheReaperFreesIt)
{
    SetTapiProvider(QStringLiteral("Meridian 1:st party"));
    auto list = tel::CreateGlobalCallList(tel::MakeCallMachineFactory(FClock));
    // Linux lists one entry per thread here. Only the comparison with the later count matters, and
    // that one uses a new QDir because an existing object keeps the listing it has read.
    const int threads = QDir(QStringLiteral("/proc/self/task")).count();
    ASSERT_TRUE(list->CreateFirstCall(5));
    list->RemoveAllCalls();
    EXPECT_EQ(tel::CallMachineCount(), 1);
    // Waited for in real time before the test clock moves: the lingering has to begin first, or
    // the advances below would not add up to its full ten seconds.
    ASSERT_TRUE(ixotest::waitFor([&] { return FLog.Text().contains(QStringLiteral("Call deleted")); }));
    // Never handed a message before its deletion, it started no thread only to end.
    EXPECT_EQ(QDir(QStringLiteral("/proc/self/task")).count(), threads);
    FClock.advance(9000);
    tel::ReapCallMachines();
    EXPECT_EQ(tel::CallMachineCount(), 1) << "still lingering";
    FClock.advance(1000);
    // 9000 and 1000 ms make exactly the ten seconds. The machine may still need a moment of real
    // time to end, so the reaper is called again on each poll until the count is 0.
    EXPECT_TRUE(ixotest::waitFor([] {
        tel::ReapCallMachines();
        return tel::CallMachineCount() == 0;
    }));
    // The global list would outlive this test, and CallListGlobal starts by expecting none when it
    // runs in the same program.
    tel::FreeGlobalCallList();
}

} // namespace CallMachineTestFile
