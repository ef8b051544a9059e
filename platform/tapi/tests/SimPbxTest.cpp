// The TAPI stand-in: the null provider, and the simulated PBX's structures, policies, profiles,
// message timing on its clock, and status messages.

#include "platform/tapi/SimPbx.h"
#include "platform/tapi/TapiProvider.h"

#include "testsupport/FakeClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

// This file's own names, apart from those of the test files compiled with it.
namespace SimPbxTestFile {

using namespace tapi;

namespace {

// Gives a test its own simulated switch, installed as the provider behind the line functions, with
// one open line and a clock that moves only when the test advances it. Requests go in through the
// TAPI calls, the far end and the switch are played through pbx, and the results are read back as
// messages with Next or Drain.
class SimPbxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The provider has to be in place before the first line call, since the line functions
        // answer from the installed one.
        InstallProvider(pbx);
        LINEINITIALIZEEXPARAMS params{};
        params.dwTotalSize = sizeof(params);
        // With the event option there is no callback: the call fills in params.hEvent, and
        // messages are fetched with lineGetMessage. The handle can therefore be read only after
        // the call has succeeded.
        params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
        ASSERT_EQ(lineInitializeExA(&app, nullptr, nullptr, "test", &devices, &version, &params), 0);
        event = params.hEvent;
        // 77 is the callback instance, an arbitrary value that comes back in dwCallbackInstance of
        // this line's messages. The version is the one lineInitializeExA has just written.
        ASSERT_EQ(lineOpen(app, 0, &line, version, 0, 77, LINECALLPRIVILEGE_OWNER,
                           LINEMEDIAMODE_INTERACTIVEVOICE, nullptr), 0);
    }
    // Takes the switch out again, so that a later test does not find this one's provider still
    // installed.
    void TearDown() override { InstallProvider(nullptr); }

    // The next message, or one with dwMessageID 0xFFFF when none is due.
    LINEMESSAGE Next()
    {
        // The timeout of 0 makes lineGetMessage return at once, so a message due later on the fake
        // clock counts as none and a test never blocks here.
        LINEMESSAGE m{};
        if (lineGetMessage(app, &m, 0) != 0)
            m.dwMessageID = 0xFFFF;
        return m;
    }

    // Must be declared before pbx: members are initialised in declaration order and destroyed in
    // reverse, so the clock exists before the provider built on it and outlives the fixture's hold
    // on it.
    ixotest::FakeClock clock{500};
    std::shared_ptr<TSimPbxProvider> pbx = std::make_shared<TSimPbxProvider>(clock);
    HLINEAPP app = 0;
    HLINE line = 0;
    DWORD devices = 0;
    DWORD version = 0;
    HANDLE event = nullptr;
};

// With no provider installed the line functions still answer: initialising succeeds with zero
// devices, and whatever needs a device or a call is refused with the matching error.
TEST(NullProvider, InitialisesWithoutDevices)
{
    InstallProvider(nullptr);
    HLINEAPP app = 0;
    // Starts at 9 so that the 0 expected below proves that the call wrote the count.
    DWORD devices = 9, version = 0;
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = sizeof(params);
    params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
    ASSERT_EQ(lineInitializeExA(&app, nullptr, nullptr, "x", &devices, &version, &params), 0);
    EXPECT_EQ(devices, 0u);
    // A timeout, and not WAIT_FAILED as for the null handle at the end, shows that the event is a
    // real handle that has simply not been signalled.
    EXPECT_EQ(WaitForSingleObject(params.hEvent, 1), WAIT_TIMEOUT);
    HLINE line = 0;
    EXPECT_EQ(lineOpen(app, 0, &line, version, 0, 0, 4, 4, nullptr), LINEERR_BADDEVICEID);
    EXPECT_EQ(lineAnswer(1, nullptr, 0), LINEERR_INVALCALLHANDLE);
    EXPECT_EQ(WaitForSingleObject(nullptr, 1), WAIT_FAILED);
}

// Follows the TAPI pattern for structures of variable size: ask with the fixed part only, read
// dwNeededSize, then ask again with a buffer of that size.
TEST_F(SimPbxTest, VariableStructuresTellWhatTheyNeed)
{
    // Elements of 64 bits keep the structure aligned. The division rounds down, so the added
    // element makes sure that the buffer is never shorter than the structure.
    std::vector<std::uint64_t> small(sizeof(LINEDEVCAPS) / 8 + 1);
    auto* caps = reinterpret_cast<LINEDEVCAPS*>(small.data());
    caps->dwTotalSize = sizeof(LINEDEVCAPS);
    // Too little room for the strings is not an error: the call returns 0, fills the fixed fields
    // such as dwNumAddresses, leaves the string sizes at 0 and reports the full size in
    // dwNeededSize.
    ASSERT_EQ(lineGetDevCaps(app, 0, version, 0, caps), 0);
    EXPECT_GT(caps->dwNeededSize, caps->dwTotalSize);
    EXPECT_EQ(caps->dwProviderInfoSize, 0u);
    EXPECT_EQ(caps->dwNumAddresses, 1u);

    std::vector<std::uint64_t> big(caps->dwNeededSize / 8 + 1);
    auto* full = reinterpret_cast<LINEDEVCAPS*>(big.data());
    full->dwTotalSize = caps->dwNeededSize;
    ASSERT_EQ(lineGetDevCaps(app, 0, version, 0, full), 0);
    // Offsets count bytes from the start of the structure, hence the cast to char before adding.
    // The comparison also needs the string to end in a null.
    EXPECT_STREQ(reinterpret_cast<const char*>(full) + full->dwProviderInfoOffset,
                 "Simulated PBX Service Provider");

    LINEDEVCAPS tiny{};
    // 8 bytes cannot hold even the fixed part, and this does fail, unlike the short buffer above.
    tiny.dwTotalSize = 8;
    EXPECT_EQ(lineGetDevCaps(app, 0, version, 0, &tiny), LINEERR_STRUCTURETOOSMALL);
    EXPECT_EQ(lineGetDevCaps(app, 0, 0, 0, full), LINEERR_INCOMPATIBLEAPIVERSION);
    EXPECT_EQ(lineGetDevCaps(app, 5, version, 0, full), LINEERR_BADDEVICEID);
}

// Answers the same offering call under one policy after another. The refused and unanswered
// requests leave it offering, which is why the last answer can still connect it.
TEST_F(SimPbxTest, PoliciesDecideTheReply)
{
    const HCALL call = pbx->OfferCall({QString(), QString(), TCallerIdDelivery::Notice, 0, 0});
    EXPECT_EQ(Next().dwParam1, LINECALLSTATE_OFFERING);

    // An immediate error is the return value itself: there is no request id and no message
    // follows. Each SetPolicy for a function takes the place of the one set before it.
    pbx->SetPolicy(QStringLiteral("lineAnswer"), {TSimPolicyKind::ImmediateError, LINEERR_INVALCALLSTATE});
    EXPECT_EQ(lineAnswer(call, nullptr, 0), LINEERR_INVALCALLSTATE);

    // The request is accepted with a positive id, but its reply never comes. This is how a test
    // plays a switch that goes silent.
    pbx->SetPolicy(QStringLiteral("lineAnswer"), {TSimPolicyKind::NoReply, 0});
    EXPECT_GT(lineAnswer(call, nullptr, 0), 0);
    EXPECT_EQ(Next().dwMessageID, 0xFFFFu);

    // Accepted first and refused later: the reply carries the request id in dwParam1 and the error
    // in dwParam2. Errors are negative, so the unsigned field is cast back to LONG to compare it.
    pbx->SetPolicy(QStringLiteral("lineAnswer"), {TSimPolicyKind::AsyncError, LINEERR_RESOURCEUNAVAIL});
    LONG id = lineAnswer(call, nullptr, 0);
    LINEMESSAGE m = Next();
    EXPECT_EQ(m.dwMessageID, LINE_REPLY);
    EXPECT_EQ(m.dwParam1, DWORD(id));
    EXPECT_EQ(LONG(m.dwParam2), LINEERR_RESOURCEUNAVAIL);
    EXPECT_EQ(m.dwCallbackInstance, 77u);
    EXPECT_EQ(Next().dwMessageID, 0xFFFFu) << "no call states after a refused request";

    // Without policies the profile's own sequence runs: the reply with 0 for success, then the new
    // call state.
    pbx->ClearPolicies();
    id = lineAnswer(call, nullptr, 0);
    m = Next();
    EXPECT_EQ(m.dwMessageID, LINE_REPLY);
    EXPECT_EQ(m.dwParam2, 0u);
    m = Next();
    EXPECT_EQ(m.dwMessageID, LINE_CALLSTATE);
    EXPECT_EQ(m.hDevice, call);
    EXPECT_EQ(m.dwParam1, LINECALLSTATE_CONNECTED);
    EXPECT_EQ(pbx->CallState(call), LINECALLSTATE_CONNECTED);
    EXPECT_EQ(lineAnswer(0x1234, nullptr, 0), LINEERR_INVALCALLHANDLE);
    // Refused requests count too: the immediate error, the one without reply, the asynchronous
    // error, the success and the one on the unknown handle 0x1234 make 5.
    EXPECT_EQ(pbx->CountRequests(QStringLiteral("lineAnswer")), 5);
}

// A new call's handle is written through the caller's pointer when the reply is read, not when the
// request returns. The variable must therefore stay alive until then, a rule that other tests here
// depend on as well.
TEST_F(SimPbxTest, NewCallHandlesArriveWithTheReply)
{
    HCALL call = 0;
    const LONG id = lineMakeCall(line, &call, "5551234", 0, nullptr);
    ASSERT_GT(id, 0);
    EXPECT_EQ(call, 0u) << "written when the request completes";
    const LINEMESSAGE reply = Next();
    EXPECT_EQ(reply.dwMessageID, LINE_REPLY);
    EXPECT_NE(call, 0u);
    EXPECT_EQ(reply.dwParam3, call);
    EXPECT_EQ(Next().dwParam1, LINECALLSTATE_DIALING);
    EXPECT_EQ(Next().dwParam1, LINECALLSTATE_RINGBACK);
}

// A profile read from JSON lists, for each request or event, the steps the switch takes and when.
// The test walks the clock through them and then feeds the reader input it must reject.
TEST_F(SimPbxTest, ProfilesFromJsonTimeTheirStepsOnTheClock)
{
    QString error;
    // Both delays count from the request, not from the step before: after 100 ms the call is on
    // hold, and after 200 ms, not 300, the reply comes. The state thus arrives ahead of the reply.
    auto profile = TPbxProfile::FromJson(R"({"name": "Test switch", "sequences": {
        "lineHold": [{"state": "ONHOLD", "delayMs": 100}, {"reply": true, "delayMs": 200}],
        "farEndBusy": [{"state": "BUSY", "mode": "TRUNK"}]}})", &error);
    ASSERT_TRUE(profile.has_value()) << error.toStdString();
    RegisterPbxProfile(*profile);
    EXPECT_TRUE(PbxProfileNames().contains(QStringLiteral("Test switch")));
    ASSERT_TRUE(pbx->SetProfile(QStringLiteral("Test switch")));
    // An unknown name is refused and leaves the current profile in use, as the timed hold below
    // shows.
    EXPECT_FALSE(pbx->SetProfile(QStringLiteral("No such switch")));

    const HCALL call = pbx->OfferCall({QStringLiteral("1"), QString(), TCallerIdDelivery::Notice, 0, 0});
    EXPECT_EQ(Next().dwMessageID, LINE_CALLINFO) << "the profile has no offering sequence";
    const LONG id = lineHold(call);
    // Nothing is due yet, so the event stays unsignalled. The 5 is a short real wait, separate
    // from the fake clock.
    EXPECT_EQ(WaitForSingleObject(event, 5), WAIT_TIMEOUT);
    clock.advance(100);
    EXPECT_EQ(WaitForSingleObject(event, 5), WAIT_OBJECT_0);
    EXPECT_EQ(Next().dwParam1, LINECALLSTATE_ONHOLD);
    EXPECT_EQ(Next().dwMessageID, 0xFFFFu);
    clock.advance(100);
    const LINEMESSAGE reply = Next();
    EXPECT_EQ(reply.dwMessageID, LINE_REPLY);
    EXPECT_EQ(reply.dwParam1, DWORD(id));

    // The mode named in the step, TRUNK, arrives as dwParam2 beside the BUSY state.
    pbx->FarEndBusy(call);
    const LINEMESSAGE busy = Next();
    EXPECT_EQ(busy.dwParam1, LINECALLSTATE_BUSY);
    EXPECT_EQ(busy.dwParam2, LINEBUSYMODE_TRUNK);

    // In turn: an array where an object is expected, a profile without a name, an unknown state
    // name, a reply step with the role "other", and a step with neither a state nor a reply.
    const char* bad[] = {"[]", R"({"sequences": {}})", R"({"name": "x", "sequences": {"a": [{"state": "NOPE"}]}})",
                         R"({"name": "x", "sequences": {"a": [{"role": "other", "reply": true}]}})",
                         R"({"name": "x", "sequences": {"a": [{}]}})"};
    for (const char* json : bad) {
        EXPECT_FALSE(TPbxProfile::FromJson(json, &error).has_value()) << json;
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(SimPbxTest, DeviceStatesOnlyAsAskedForAndCallerIdInTheCallInformation)
{
    pbx->LineOutOfService();
    EXPECT_EQ(Next().dwMessageID, 0xFFFFu) << "not asked for yet";
    ASSERT_EQ(lineSetStatusMessages(line, LINEDEVSTATE_OUTOFSERVICE, 0), 0);
    pbx->LineOutOfService();
    const LINEMESSAGE m = Next();
    EXPECT_EQ(m.dwMessageID, LINE_LINEDEVSTATE);
    EXPECT_EQ(m.dwParam1, LINEDEVSTATE_OUTOFSERVICE);
    // 64 elements of 8 bytes make the 512 given as dwTotalSize; likewise 128 make 1024 for the
    // call information below.
    std::vector<std::uint64_t> mem(64);
    auto* status = reinterpret_cast<LINEDEVSTATUS*>(mem.data());
    status->dwTotalSize = 512;
    ASSERT_EQ(lineGetLineDevStatus(line, status), 0);
    // With no flags set, the in-service flag is off as well, so the status agrees with the
    // message.
    EXPECT_EQ(status->dwDevStatusFlags, 0u);

    // With Later the number is held back: the call information shows size 0 and an unknown party
    // until DeliverCallerId supplies it.
    const HCALL call = pbx->OfferCall({QStringLiteral("0701"), QStringLiteral("Anna"), TCallerIdDelivery::Later, 0, 0});
    std::vector<std::uint64_t> infoMem(128);
    auto* info = reinterpret_cast<LINECALLINFO*>(infoMem.data());
    info->dwTotalSize = 1024;
    ASSERT_EQ(lineGetCallInfo(call, info), 0);
    EXPECT_EQ(info->dwCallerIDSize, 0u);
    EXPECT_EQ(info->dwCallerIDFlags, LINECALLPARTYID_UNKNOWN);
    pbx->DeliverCallerId(call, QStringLiteral("0701"));
    ASSERT_EQ(lineGetCallInfo(call, info), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(info) + info->dwCallerIDOffset, "0701");
    // Four digits and the terminating null: sizes in the structure include the null.
    EXPECT_EQ(info->dwCallerIDSize, 5u);
}

// Every due message, in order.
std::vector<LINEMESSAGE> Drain(HLINEAPP App)
{
    std::vector<LINEMESSAGE> all;
    LINEMESSAGE m{};
    // Ends at the first moment nothing is due; messages timed for later stay with the provider and
    // come after the clock has moved. Reading the replies is also what writes new call handles, so
    // tests drain before they use one.
    while (lineGetMessage(App, &m, 0) == 0)
        all.push_back(m);
    return all;
}

// The same fixture on the first-party Meridian profile. Some tests switch to another profile of
// the family in their first lines, before making calls.
class MeridianPbxTest : public SimPbxTest {
protected:
    // GoogleTest runs only the most derived SetUp, so the base one is called here; without it no
    // provider would be installed and no line open.
    void SetUp() override
    {
        SimPbxTest::SetUp();
        ASSERT_TRUE(pbx->SetProfile(QStringLiteral("Meridian 1:st party")));
    }
    // A call the switch reports in the state (messages taken).
    HCALL CallIn(DWORD State)
    {
        // The state is forced on the call and not reached by requests. Draining afterwards removes
        // the messages this caused, so that a test can count its own from zero.
        const HCALL call = pbx->OfferCall();
        pbx->SetCallState(call, State);
        Drain(app);
        return call;
    }
};

// What a request needs of its calls' states, as the switch checks it before accepting.
struct TStateCase {
    const char* Name;
    DWORD State;      // the request's call
    DWORD Other;      // the second call (0: none)
    // One signature for all requests lets a single table hold them; those on one call ignore the
    // second handle.
    std::function<LONG(HCALL, HCALL)> Request;
    bool Accepted;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its output;
// otherwise it would dump the bytes of the structure.
void PrintTo(const TStateCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class MeridianStateRules : public MeridianPbxTest, public ::testing::WithParamInterface<TStateCase> {};

// Pairs requests with a state the switch accepts and with ones it refuses. For two calls the order
// matters: a swap takes the connected call first and the held one second, and the reverse is
// refused.
std::vector<TStateCase> StateCases()
{
    using F = std::function<LONG(HCALL, HCALL)>;
    const F hold = [](HCALL A, HCALL) { return lineHold(A); };
    const F unhold = [](HCALL A, HCALL) { return lineUnhold(A); };
    const F answer = [](HCALL A, HCALL) { return lineAnswer(A, nullptr, 0); };
    const F drop = [](HCALL A, HCALL) { return lineDrop(A, nullptr, 0); };
    const F dial = [](HCALL A, HCALL) { return lineDial(A, "12", 0); };
    const F blind = [](HCALL A, HCALL) { return lineBlindTransfer(A, "12", 0); };
    const F setupTransfer = [](HCALL A, HCALL) {
        // Static because the handle is written only when the reply is read, after this function
        // has returned; the address of an ordinary local would be dangling by then.
        static HCALL consult = 0;
        return lineSetupTransfer(A, &consult, nullptr);
    };
    const F complete = [](HCALL A, HCALL B) { return lineCompleteTransfer(A, B, nullptr, LINETRANSFERMODE_TRANSFER); };
    const F swap = [](HCALL A, HCALL B) { return lineSwapHold(A, B); };
    const F deallocate = [](HCALL A, HCALL) { return lineDeallocateCall(A); };
    const DWORD connected = LINECALLSTATE_CONNECTED, held = LINECALLSTATE_ONHOLD;
    return {
        {"hold_connected", connected, 0, hold, true},
        {"hold_onHold", held, 0, hold, false},
        {"unhold_onHold", held, 0, unhold, true},
        {"unhold_connected", connected, 0, unhold, false},
        {"answer_offering", LINECALLSTATE_OFFERING, 0, answer, true},
        {"answer_connected", connected, 0, answer, false},
        {"drop_connected", connected, 0, drop, true},
        {"drop_idle", LINECALLSTATE_IDLE, 0, drop, false},
        {"dial_dialtone", LINECALLSTATE_DIALTONE, 0, dial, true},
        {"dial_offering", LINECALLSTATE_OFFERING, 0, dial, false},
        {"blindTransfer_onHold", held, 0, blind, false},
        {"setupTransfer_onHold", held, 0, setupTransfer, false},
        {"completeTransfer_pendTransfer_connected", LINECALLSTATE_ONHOLDPENDTRANSFER, connected, complete, true},
        {"completeTransfer_connected_connected", connected, connected, complete, false},
        {"completeTransfer_onHold_dialtone", held, LINECALLSTATE_DIALTONE, complete, false},
        {"swapHold_connected_onHold", connected, held, swap, true},
        {"swapHold_onHold_connected", held, connected, swap, false},
        {"deallocate_idle", LINECALLSTATE_IDLE, 0, deallocate, true},
        {"deallocate_connected", connected, 0, deallocate, false},
        {"deallocate_disconnected", LINECALLSTATE_DISCONNECTED, 0, deallocate, false},
    };
}

// Puts the calls in the states of the case, sends the request and checks only whether it is let
// in. A refusal must be the return value itself, with no message and the first call's state
// unchanged.
TEST_P(MeridianStateRules, RequestOnACallInAStateTheSwitchRefuses)
{
    const TStateCase& c = GetParam();
    const HCALL a = CallIn(c.State);
    const HCALL b = c.Other ? CallIn(c.Other) : 0;
    const LONG result = c.Request(a, b);
    if (c.Accepted) {
        // Zero has to pass too: lineDeallocateCall finishes at once and returns 0, where the other
        // requests return a positive id.
        EXPECT_GE(result, 0);
        EXPECT_NE(result, LINEERR_INVALCALLSTATE);
    } else {
        EXPECT_EQ(result, LINEERR_INVALCALLSTATE);
        EXPECT_EQ(Drain(app).size(), 0u) << "refused before it is accepted: no reply, no states";
        EXPECT_EQ(pbx->CallState(a), c.State);
    }
}

// The case name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Meridian, MeridianStateRules, ::testing::ValuesIn(StateCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Takes one handle through its end: refused while the call is offering, accepted once it is idle,
// unknown after that.
TEST_F(SimPbxTest, DeallocateTakesOnlyAnIdleCallInEveryProfile)
{
    const HCALL call = pbx->OfferCall();
    EXPECT_EQ(lineDeallocateCall(call), LINEERR_INVALCALLSTATE);
    pbx->SetCallState(call, LINECALLSTATE_IDLE);
    EXPECT_EQ(lineDeallocateCall(call), 0);
    EXPECT_EQ(lineDeallocateCall(call), LINEERR_INVALCALLHANDLE) << "the handle is gone";
}

TEST_F(MeridianPbxTest, PoliciesPerCallAndForANumberOfUses)
{
    // The drop of the inquiry call fails, of the first succeeds.
    const HCALL first = CallIn(LINECALLSTATE_ONHOLDPENDTRANSFER);
    const HCALL inquiry = CallIn(LINECALLSTATE_CONNECTED);
    // Bound to the inquiry's handle and given no number of uses, so it also catches the second
    // drop further down but leaves the first call's drop alone.
    pbx->AddPolicy(QStringLiteral("lineDrop"), {TSimPolicyKind::AsyncError, LINEERR_OPERATIONFAILED}, inquiry);
    const LONG inquiryDrop = lineDrop(inquiry, nullptr, 0);
    auto messages = Drain(app);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].dwParam1, DWORD(inquiryDrop));
    EXPECT_EQ(LONG(messages[0].dwParam2), LINEERR_OPERATIONFAILED);
    EXPECT_EQ(pbx->CallState(inquiry), LINECALLSTATE_CONNECTED);
    lineDrop(first, nullptr, 0);
    messages = Drain(app);
    // The three messages are the reply, DISCONNECTED and IDLE, the profile's usual sequence for a
    // drop.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].dwParam2, 0u);
    EXPECT_EQ(messages[1].dwParam1, LINECALLSTATE_DISCONNECTED);
    EXPECT_EQ(messages[2].dwParam1, LINECALLSTATE_IDLE);
    EXPECT_EQ(messages[2].hDevice, first);
    EXPECT_GT(lineDrop(inquiry, nullptr, 0), 0);
    EXPECT_EQ(Drain(app).size(), 1u) << "the inquiry's policy holds on: the failed reply only";

    // A one-shot policy for any call: the first request gets it, the next the profile's way; a
    // function-wide policy comes after the counted one.
    pbx->ClearPolicies();
    pbx->SetPolicy(QStringLiteral("lineHold"), {TSimPolicyKind::NoReply, 0});
    // The 0 stands for any call and the 1 for a single use. The first hold uses it up with the
    // immediate error; the second falls through to the NoReply policy and gets an id but no
    // message.
    pbx->AddPolicy(QStringLiteral("lineHold"), {TSimPolicyKind::ImmediateError, LINEERR_RESOURCEUNAVAIL}, 0, 1);
    EXPECT_EQ(lineHold(inquiry), LINEERR_RESOURCEUNAVAIL);
    EXPECT_GT(lineHold(inquiry), 0);
    EXPECT_EQ(Drain(app).size(), 0u) << "the function's own policy: no reply";
}

// Builds a conference by completing a transfer, then drops the conference call alone and checks
// that its parties end with it.
TEST_F(MeridianPbxTest, DroppingTheConferenceTakesItsPartiesToIdle)
{
    const HCALL first = CallIn(LINECALLSTATE_ONHOLDPENDTRANSFER);
    const HCALL inquiry = CallIn(LINECALLSTATE_CONNECTED);
    HCALL conference = 0;
    ASSERT_GT(lineCompleteTransfer(first, inquiry, &conference, LINETRANSFERMODE_CONFERENCE), 0);
    Drain(app);
    ASSERT_NE(conference, 0u);
    EXPECT_EQ(pbx->ConferenceOf(first), conference);
    EXPECT_EQ(pbx->ConferenceOf(inquiry), conference);

    ASSERT_GT(lineDrop(conference, nullptr, 0), 0);
    // Grouped by call, so that the order of states within a call is checked but not the order
    // between calls.
    std::map<HCALL, std::vector<DWORD>> states;
    for (const LINEMESSAGE& m : Drain(app))
        if (m.dwMessageID == LINE_CALLSTATE)
            states[m.hDevice].push_back(m.dwParam1);
    EXPECT_EQ(states[conference], (std::vector<DWORD>{LINECALLSTATE_DISCONNECTED, LINECALLSTATE_IDLE}));
    // The parties go straight to idle, while the conference call passes through DISCONNECTED
    // first.
    EXPECT_EQ(states[first], std::vector<DWORD>{LINECALLSTATE_IDLE});
    EXPECT_EQ(states[inquiry], std::vector<DWORD>{LINECALLSTATE_IDLE});
    EXPECT_EQ(pbx->ConferenceOf(first), 0u);
    // Idle does not free the handle: the party can still be deallocated, and this succeeds.
    EXPECT_EQ(lineDeallocateCall(first), 0);
}

// The reply says only that the request was accepted; the end of the digits comes later as
// LINE_GENERATE, after one MeridianDigitMs per digit.
TEST_F(MeridianPbxTest, DigitsTakeTheirTimeAndANewGenerationCancelsTheRunningOne)
{
    const HCALL call = CallIn(LINECALLSTATE_CONNECTED);
    ASSERT_GT(lineGenerateDigits(call, LINEDIGITMODE_DTMF, "123", 0), 0);
    ASSERT_EQ(Drain(app).size(), 1u) << "the reply only";
    // One millisecond short of the time for the three digits of "123", to pin the exact moment of
    // the end.
    clock.advance(3 * MeridianDigitMs - 1);
    EXPECT_EQ(Drain(app).size(), 0u);
    clock.advance(1);
    auto done = Drain(app);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].dwMessageID, LINE_GENERATE);
    EXPECT_EQ(done[0].dwParam1, LINEGENERATETERM_DONE);

    ASSERT_GT(lineGenerateDigits(call, LINEDIGITMODE_DTMF, "4567", 0), 0);
    Drain(app);
    // One of the four digits of "4567" has had its time, so that generation is still running when
    // the next one starts.
    clock.advance(MeridianDigitMs);
    ASSERT_GT(lineGenerateDigits(call, LINEDIGITMODE_DTMF, "8", 0), 0);
    auto next = Drain(app);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].dwMessageID, LINE_GENERATE);
    EXPECT_EQ(next[0].dwParam1, LINEGENERATETERM_CANCEL) << "the running \"4567\" ends as the new one starts";
    EXPECT_EQ(next[1].dwMessageID, LINE_REPLY);
    clock.advance(MeridianDigitMs);
    done = Drain(app);
    ASSERT_EQ(done.size(), 1u) << "only the new generation's end";
    EXPECT_EQ(done[0].dwParam1, LINEGENERATETERM_DONE);
    // Well past the moment when "4567" would have finished, which shows that the cancelled
    // generation leaves no late DONE behind.
    clock.advance(10 * MeridianDigitMs);
    EXPECT_EQ(Drain(app).size(), 0u);
}

// A call started at the set involves no request, so there is no reply: the application learns of
// it from its states. With a number it goes on to DIALING; without one it stays at the dial tone.
TEST_F(MeridianPbxTest, ACallStartedAtTheTelephoneSetIsTrackedFromDialTone)
{
    const HCALL call = pbx->StartCallAtSet(QStringLiteral("555"));
    ASSERT_NE(call, 0u);
    EXPECT_TRUE(pbx->Calls().contains(call));
    auto messages = Drain(app);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].hDevice, call);
    EXPECT_EQ(messages[0].dwParam1, LINECALLSTATE_DIALTONE);
    EXPECT_EQ(messages[1].dwParam1, LINECALLSTATE_DIALING);
    std::vector<std::uint64_t> mem(128);
    auto* info = reinterpret_cast<LINECALLINFO*>(mem.data());
    info->dwTotalSize = 1024;
    ASSERT_EQ(lineGetCallInfo(call, info), 0);
    EXPECT_EQ(info->dwOrigin, LINECALLORIGIN_OUTBOUND);
    EXPECT_STREQ(reinterpret_cast<const char*>(info) + info->dwCalledIDOffset, "555");
    // Requests on it are checked like any other.
    EXPECT_EQ(lineHold(call), LINEERR_INVALCALLSTATE);
    EXPECT_GT(lineDrop(call, nullptr, 0), 0);

    const HCALL handsetOnly = pbx->StartCallAtSet();
    messages = Drain(app);
    // Only the last message is looked at, because those from dropping the earlier call are still
    // waiting in front of it.
    EXPECT_EQ(messages.back().hDevice, handsetOnly);
    EXPECT_EQ(messages.back().dwParam1, LINECALLSTATE_DIALTONE);
}

} // namespace

// The Meridian family's own switch rules, each profile read from its compiled-in JSON.
TEST_F(MeridianPbxTest, EachMeridianProfileRefusesWhatItsSwitchLacks)
{
    // Names a profile, the requests it lacks altogether, and whether it refuses to unhold a call
    // while another one is connected.
    struct TCase {
        const char* Profile;
        QStringList Unavailable;
        bool UnholdRefusedBesideAConnectedCall;
    };
    for (const TCase& c : {TCase{"Meridian 1:st party", {}, true},
                           TCase{"Meridian 1:st party CTIA", {QStringLiteral("lineSwapHold")}, true},
                           TCase{"Meridian 3:rd party", {QStringLiteral("lineSetupTransfer"), QStringLiteral("lineCompleteTransfer"), QStringLiteral("lineSwapHold")}, false},
                           TCase{"Communication Server 1000", {QStringLiteral("lineSetupTransfer"), QStringLiteral("lineCompleteTransfer"), QStringLiteral("lineSwapHold")}, false}}) {
        ASSERT_TRUE(pbx->SetProfile(QString::fromLatin1(c.Profile))) << c.Profile;
        const HCALL held = CallIn(LINECALLSTATE_ONHOLD);
        const HCALL active = CallIn(LINECALLSTATE_CONNECTED);
        HCALL consult = 0;
        HCALL conf = 0;
        // The requests run in the order written, and one may change the states that the next one
        // finds. Their results are therefore only compared with LINEERR_OPERATIONUNAVAIL, and an
        // error about the state also counts as available.
        const std::map<QString, LONG> results = {
            {QStringLiteral("lineSwapHold"), lineSwapHold(active, held)},
            {QStringLiteral("lineSetupTransfer"), lineSetupTransfer(active, &consult, nullptr)},
            {QStringLiteral("lineCompleteTransfer"), lineCompleteTransfer(held, active, &conf, LINETRANSFERMODE_TRANSFER)},
        };
        for (const auto& [fn, result] : results)
            if (c.Unavailable.contains(fn))
                EXPECT_EQ(result, LINEERR_OPERATIONUNAVAIL) << c.Profile << " " << fn.toStdString();
            else
                EXPECT_NE(result, LINEERR_OPERATIONUNAVAIL) << c.Profile << " " << fn.toStdString();
        // Reads the replies while consult and conf are still in scope, since their handles may be
        // written now.
        Drain(app);
        // Puts both calls back as they were, whatever the requests did, so that the unhold is
        // tried beside a connected call.
        pbx->SetCallState(active, LINECALLSTATE_CONNECTED);
        pbx->SetCallState(held, LINECALLSTATE_ONHOLD);
        Drain(app);
        const LONG unhold = lineUnhold(held);
        if (c.UnholdRefusedBesideAConnectedCall)
            EXPECT_EQ(unhold, LINEERR_INVALCALLSTATE) << c.Profile;
        else
            EXPECT_GT(unhold, 0) << c.Profile;
        Drain(app);
    }
}

// Walks a third-party conference from set-up through dialling, answer and add. When the agent then
// drops the conference call, the two outside parties are left talking to each other.
TEST_F(MeridianPbxTest, ThirdPartyConferenceAndTheAgentLeavingItJoinsTheFarEnds)
{
    ASSERT_TRUE(pbx->SetProfile(QStringLiteral("Meridian 3:rd party")));
    TSimOffer offer;
    offer.CallerId = QStringLiteral("555");
    const HCALL first = pbx->OfferCall(offer);
    pbx->SetCallState(first, LINECALLSTATE_CONNECTED);
    Drain(app);
    HCALL conf = 0;
    HCALL consult = 0;
    ASSERT_GT(lineSetupConference(first, line, &conf, &consult, 3, nullptr), 0);
    Drain(app);
    // Setting up gives three calls at once: the conference waiting on hold, the first call already
    // a party to it, and a consultation call with a dial tone ready for lineDial.
    EXPECT_EQ(pbx->CallState(conf), DWORD(LINECALLSTATE_ONHOLDPENDCONF));
    EXPECT_EQ(pbx->CallState(first), DWORD(LINECALLSTATE_CONFERENCED));
    EXPECT_EQ(pbx->CallState(consult), DWORD(LINECALLSTATE_DIALTONE));
    ASSERT_GT(lineDial(consult, "2002", 0), 0);
    Drain(app);
    pbx->FarEndAnswers(consult);
    Drain(app);
    ASSERT_GT(lineAddToConference(conf, consult), 0);
    Drain(app);
    EXPECT_EQ(pbx->CallState(consult), DWORD(LINECALLSTATE_CONFERENCED));
    EXPECT_EQ(pbx->CallState(conf), DWORD(LINECALLSTATE_CONNECTED));
    ASSERT_GT(lineDrop(conf, nullptr, 0), 0);
    Drain(app);
    // The joined pair is written as the first call's caller id, "555", and the number dialled on
    // the consultation, "2002".
    EXPECT_EQ(pbx->JoinedFarEnds(), QStringList{QStringLiteral("555+2002")});
    for (HCALL h : {first, consult, conf})
        EXPECT_EQ(pbx->CallState(h), DWORD(LINECALLSTATE_IDLE));
}

TEST_F(MeridianPbxTest, AConsultationEndingBeforeTheAddEndsItsConferenceAndUnholdConnectsTheHeldParty)
{
    ASSERT_TRUE(pbx->SetProfile(QStringLiteral("Meridian 3:rd party")));
    const HCALL first = CallIn(LINECALLSTATE_CONNECTED);
    HCALL conf = 0;
    HCALL consult = 0;
    ASSERT_GT(lineSetupConference(first, line, &conf, &consult, 3, nullptr), 0);
    Drain(app);
    pbx->FarEndHangsUp(consult);
    Drain(app);
    EXPECT_EQ(pbx->CallState(conf), DWORD(LINECALLSTATE_IDLE));
    // The held party stays CONFERENCED although its conference is already idle. Unhold accepts it
    // in that state, and this is the way back to the caller.
    EXPECT_EQ(pbx->CallState(first), DWORD(LINECALLSTATE_CONFERENCED));
    ASSERT_GT(lineUnhold(first), 0);
    Drain(app);
    EXPECT_EQ(pbx->CallState(first), DWORD(LINECALLSTATE_CONNECTED));
}

// One remaining party is enough to keep the conference connected; only when the last one leaves
// does it go idle.
TEST_F(MeridianPbxTest, ConferencePartiesLeavingOneByOneTakeTheConferenceIdleWithTheLast)
{
    const HCALL first = CallIn(LINECALLSTATE_ONHOLDPENDTRANSFER);
    const HCALL inquiry = CallIn(LINECALLSTATE_CONNECTED);
    HCALL conference = 0;
    ASSERT_GT(lineCompleteTransfer(first, inquiry, &conference, LINETRANSFERMODE_CONFERENCE), 0);
    Drain(app);
    pbx->FarEndHangsUp(first);
    Drain(app);
    EXPECT_EQ(pbx->CallState(conference), DWORD(LINECALLSTATE_CONNECTED));
    pbx->FarEndHangsUp(inquiry);
    Drain(app);
    EXPECT_EQ(pbx->CallState(conference), DWORD(LINECALLSTATE_IDLE));
}

// Runs the same steps on two profiles: an outgoing call goes idle without ever connecting. On the
// Communication Server 1000 its handle is then already gone, while on the other profile the
// application still has to free it.
TEST_F(MeridianPbxTest, Cs1000FreesAnOutgoingCallThatEndedBeforeItConnected)
{
    for (const char* profile : {"Meridian 3:rd party", "Communication Server 1000"}) {
        ASSERT_TRUE(pbx->SetProfile(QString::fromLatin1(profile)));
        HCALL call = 0;
        ASSERT_GT(lineMakeCall(line, &call, "2002", 0, nullptr), 0);
        Drain(app);
        pbx->SetCallState(call, LINECALLSTATE_IDLE);
        Drain(app);
        if (QLatin1StringView(profile) == QLatin1StringView("Communication Server 1000"))
            EXPECT_EQ(lineDeallocateCall(call), LINEERR_INVALCALLHANDLE);
        else
            EXPECT_EQ(lineDeallocateCall(call), 0);
    }
}

TEST_F(SimPbxTest, ADelayedPolicyHoldsItsReplyOnTheClock)
{
    // The third value is the delay in milliseconds on the fake clock. The request is accepted at
    // once with an id, and only the failing reply waits for the 300.
    pbx->SetPolicy(QStringLiteral("lineAnswer"), TSimPolicy{TSimPolicyKind::AsyncError, LINEERR_INVALCALLSTATE, 300});
    const HCALL call = pbx->OfferCall();
    Drain(app);
    const LONG id = lineAnswer(call, nullptr, 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(Next().dwMessageID, DWORD(0xFFFF));
    clock.advance(300);
    const LINEMESSAGE reply = Next();
    EXPECT_EQ(reply.dwMessageID, DWORD(LINE_REPLY));
    EXPECT_EQ(reply.dwParam2, DWORD(LINEERR_INVALCALLSTATE));
}

// A profile with a base starts from the base's settings and replaces what its JSON names.
// Sequences and state rules are replaced per request, so naming lineHold or lineDrop leaves the
// others alone.
TEST(PbxProfile, JsonReadsEveryFieldAndPatchesItsBase)
{
    QString error;
    auto p = TPbxProfile::FromJson(R"({"name": "X", "base": "Meridian 1:st party", "digitMs": 7, "replyCarriesHandle": true,
        "unavailable": ["lineHold"], "refusedWhileOtherConnected": ["lineDial"], "freesUnconnectedOutgoing": true,
        "requiredStates": {"lineDrop": {"call": "CONNECTED|ONHOLD"}},
        "sequences": {"lineHold": [{"reply": true}]}})", &error);
    ASSERT_TRUE(p) << error.toStdString();
    EXPECT_EQ(p->DigitMs, 7);
    EXPECT_TRUE(p->ReplyCarriesHandle);
    EXPECT_EQ(p->Unavailable, QStringList{QStringLiteral("lineHold")});
    EXPECT_EQ(p->RefusedWhileOtherConnected, QStringList{QStringLiteral("lineDial")});
    EXPECT_TRUE(p->FreesUnconnectedOutgoing);
    // State names joined by a bar become one mask, here connected or on hold, kept per request and
    // per role of the call.
    EXPECT_EQ(p->RequiredStates[QStringLiteral("lineDrop")][TSimRole::Call], DWORD(LINECALLSTATE_CONNECTED | LINECALLSTATE_ONHOLD));
    EXPECT_EQ(p->Sequences[QStringLiteral("lineHold")].size(), 1u);
    // The three steps match the reply, DISCONNECTED and IDLE seen when a call is dropped on the
    // base profile.
    EXPECT_EQ(p->Sequences[QStringLiteral("lineDrop")].size(), 3u) << "the base's other sequences stay";
    EXPECT_TRUE(p->RequiredStates.count(QStringLiteral("lineHold"))) << "and its other rules";
    // An unknown base is an error and not an empty start, and so is an unknown role such as "who"
    // in the state rules.
    EXPECT_FALSE(TPbxProfile::FromJson(R"({"name": "Y", "base": "nowhere"})", &error));
    EXPECT_FALSE(TPbxProfile::FromJson(R"({"name": "Y", "requiredStates": {"lineDrop": {"who": "IDLE"}}})", &error));
}

} // namespace SimPbxTestFile
