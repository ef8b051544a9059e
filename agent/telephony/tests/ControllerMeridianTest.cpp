// The Meridian first-party controller's rows against a call list of stand-in call machines: what
// goes to the server (the port's queue; the port is never started), what goes to the calls, and
// the state that follows.

#include "agent/telephony/StatesFSMCallControllerAlcatel3rdU.h"
#include "agent/telephony/StatesFSMCallControllerCS1000U.h"
#include "agent/telephony/StatesFSMCallControllerMD1103rdU.h"
#include "agent/telephony/StatesFSMCallControllerMeridian3rdU.h"
#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"
#include "agent/telephony/StatesFSMCallControllerdApcU.h"
#include "agent/telephony/tests/ControllerHarness.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace ControllerMeridianTestFile {

namespace tel = telephony;

namespace {

// SetUpHarness is called without a definition here and uses the harness's default. A test that
// covers several definitions has to take this harness down and build its own, as the test of
// refused operations does.
class ControllerMeridian : public ::testing::Test, public TControllerHarness {
protected:
    void SetUp() override { SetUpHarness(); }
    void TearDown() override { TearDownHarness(); }
};

} // namespace

// The state is SNoCall throughout, so the refusal cannot come from the state's name: the
// controller looks at the listed first call. Whether 7 is still offering or already connected, a
// make call for 8 is answered with 11004 and nothing reaches 7.
TEST_F(ControllerMeridian, MakeCallWhileTheFirstCallIsBusyIsIncomingCall)
{
    for (const int state : {tapi::LINECALLSTATE_OFFERING, tapi::LINECALLSTATE_CONNECTED}) {
        auto first = Call(7, int(state));
        Do(std::make_unique<tel::MMakeCall>(nullptr, 8, QStringLiteral("555")));
        auto sent = Sent();
        ASSERT_EQ(Names(sent), QStringList{QStringLiteral("TOperationFailedMsg")});
        auto* f = static_cast<tel::TOperationFailedMsg*>(sent[0].get());
        EXPECT_EQ(f->ErrorNum(), 11004);
        EXPECT_EQ(f->Reason(), tel::TReason::incomingCall);
        EXPECT_EQ(f->ActiveOperation(), QStringLiteral("makeCall"));
        EXPECT_EQ(StateName(), QStringLiteral("SNoCall"));
        EXPECT_EQ(first->Count(), 0u);
        FList->RemoveAllCalls();
    }
}

// The whole list of names is compared, so a second failure for the same drop would show. The
// assertion is fatal because the next line reads the first element.
TEST_F(ControllerMeridian, DropOfAnUnknownCallIsOneNoCall)
{
    Do(std::make_unique<tel::MDropCall>(nullptr, 99));
    auto sent = Sent();
    ASSERT_EQ(Names(sent), QStringList{QStringLiteral("TOperationFailedMsg")});
    auto* f = static_cast<tel::TOperationFailedMsg*>(sent[0].get());
    EXPECT_EQ(f->ErrorNum(), 11001);
    EXPECT_EQ(f->Reason(), tel::TReason::noCall);
    EXPECT_EQ(f->ActiveOperation(), QStringLiteral("dropCall"));
}

TEST_F(ControllerMeridian, DroppedWithoutContactIdTakesTheFirstCallsOrIsDiscarded)
{
    // The message carries contact id 0, and the report carries 7: the missing id is filled in from
    // the listed first call. With an empty list there is nothing to fill in, and the message ends
    // as a log entry.
    Call(7, tapi::LINECALLSTATE_IDLE);
    Do(std::make_unique<tel::MCallDropped>(nullptr, 0));
    auto sent = Sent();
    ASSERT_EQ(Names(sent), QStringList{QStringLiteral("MCallDropped")});
    EXPECT_EQ(static_cast<tel::MCallDropped*>(sent[0].get())->ContactId(), 7);

    FList->RemoveAllCalls();
    Do(std::make_unique<tel::MCallDropped>(nullptr, 0));
    EXPECT_EQ(Names(Sent()), QStringList()) << "no valid first call: discarded, telephony kept";
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("Invalid contactId of message could not be set")));
}

TEST_F(ControllerMeridian, RetrieveDropsALiveInquiryOrUnholdsTheFirstCall)
{
    auto first = Call(7, tapi::LINECALLSTATE_ONHOLD);
    auto inquiry = Call(8, tapi::LINECALLSTATE_CONNECTED, true);
    In("SCall");
    Do(std::make_unique<tel::MRetrieveCall>(nullptr, 7, 8));
    EXPECT_EQ(StateName(), QStringLiteral("SRetrieveInitiated"));
    // The field records which of the two ways the retrieve took. True means that the inquiry call
    // was dropped and its end is still to come; false, further down, means that the first call was
    // unheld directly.
    EXPECT_TRUE(static_cast<tel::TCtlState*>(FController->State())->Field(QStringLiteral("FDropCallPerformed")).toBool());
    EXPECT_EQ(inquiry->Names(), QStringList{QStringLiteral("MDropCall")});

    FList->RemoveInquiryCall();
    In("SCall");
    Do(std::make_unique<tel::MRetrieveCall>(nullptr, 7, 8));
    EXPECT_FALSE(static_cast<tel::TCtlState*>(FController->State())->Field(QStringLiteral("FDropCallPerformed")).toBool());
    // The journal covers both retrieves, so this also shows that the first one sent nothing to
    // call 7: while the inquiry was alive, only the inquiry was dropped.
    EXPECT_EQ(first->Names(), QStringList{QStringLiteral("MUnMuteCall")});

    // Back on the first call without any inquiry call: the retrieve's own inquiry id is reported.
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, 7));
    auto sent = Sent();
    ASSERT_EQ(Names(sent), QStringList{QStringLiteral("MCallRetrieved")});
    EXPECT_EQ(static_cast<tel::MCallRetrieved*>(sent[0].get())->ContactIdInquiry(), 8);
    EXPECT_EQ(StateName(), QStringLiteral("SCall"));
}

// The last argument decides what a park means here. With "queue" the request is refused as
// notSupported and call 7 is untouched. With "dropCall" it is carried out as a drop of 7, and the
// end of the call is then reported as MContactParked in place of MCallDropped.
TEST_F(ControllerMeridian, ParkByDropIsReportedAsParked)
{
    auto first = Call(7, tapi::LINECALLSTATE_CONNECTED);
    In("SCall");
    Do(std::make_unique<tel::MParkContact>(nullptr, 7, 0, QStringLiteral("queue")));
    auto sent = Sent();
    ASSERT_EQ(Names(sent), QStringList{QStringLiteral("TOperationFailedMsg")});
    EXPECT_EQ(static_cast<tel::TOperationFailedMsg*>(sent[0].get())->Reason(), tel::TReason::notSupported);

    Do(std::make_unique<tel::MParkContact>(nullptr, 7, 0, QStringLiteral("dropCall")));
    EXPECT_EQ(first->Names(), QStringList{QStringLiteral("MDropCall")});
    Do(std::make_unique<tel::MCallDropped>(nullptr, 7));
    EXPECT_EQ(Names(Sent()), QStringList{QStringLiteral("MContactParked")});
    EXPECT_EQ(StateName(), QStringLiteral("SNoCall"));
}

TEST_F(ControllerMeridian, SpecialInquiryIsAnsweredInItsOwnWords)
{
    Call(7, tapi::LINECALLSTATE_ONHOLD);
    In("SCall");
    Do(std::make_unique<tel::MInitiatePark>(nullptr, 7, 8, QStringLiteral("2002")));
    // Fatal, since the messages below are addressed to 8 and would say nothing about the park if
    // that call had not been listed.
    ASSERT_EQ(FList->InquiryCallContactId(), 8);
    Do(std::make_unique<tel::MOffHook>(nullptr, 8));
    Do(std::make_unique<tel::MCallConnected>(nullptr, 8));
    auto sent = Sent();
    ASSERT_EQ(Names(sent), QStringList{QStringLiteral("MParkInitiated")}) << "off hook kept back, connected mapped";
    EXPECT_EQ(StateName(), QStringLiteral("SInquiryCallActive"));
}

// An operation refused while an inquiry is being set up, by a state's row or by a line's dispatch,
// is answered alone: the inquiry stays the operation in progress, so the first call's hold that
// follows is still the inquiry's and is kept back.
TEST_F(ControllerMeridian, ARefusedOperationLeavesTheInquiryInProgress)
{
    struct TCase {
        const char* Name;
        std::shared_ptr<const tel::TControllerDef> Def;
        std::function<std::unique_ptr<TQxMessage>()> Op;
        const char* Failure;
    };
    // These return pointers to the concrete message types; the std::function in TCase converts
    // them to the base type. Each call makes a new message, because Do takes ownership of the one
    // it gets.
    const auto transfer = [] { return std::make_unique<tel::MTransferCall>(nullptr, 7, 8); };
    const auto staleDrop = [] { return std::make_unique<tel::MDropCall>(nullptr, 99); };
    const auto alternate = [] { return std::make_unique<tel::MAlternateCalls>(nullptr, 7, 8); };
    const auto direct = [] { return std::make_unique<tel::MDirectTransferCall>(nullptr, 7, QStringLiteral("3003")); };
    // The two first-party rows are refused for want of a call: the transfer because no usable
    // inquiry exists yet, the drop because 99 is not listed. The remaining rows ask for operations
    // that their definitions do not support.
    for (const TCase& c :
         {TCase{"first party, a state's refusal", tel::MeridianMCA1stControllerDefinition(), transfer, "11003 noCall transferCall"},
          TCase{"first party, no such call", tel::MeridianMCA1stControllerDefinition(), staleDrop, "11001 noCall dropCall"},
          TCase{"third party, dispatch", tel::MeridianThirdControllerDefinition(), alternate, "11003 notSupported alternateCalls"},
          TCase{"CS1000, dispatch", tel::CS1000ControllerDefinition(), alternate, "11003 notSupported alternateCalls"},
          TCase{"MD110 third party, dispatch", tel::MD1103rdControllerDefinition(), direct, "11003 notSupported directTransferCall"},
          TCase{"Alcatel, dispatch", tel::AlcatelThirdControllerDefinition(), direct, "11003 notSupported directTransferCall"},
          TCase{"dApc, dispatch", tel::DapcControllerDefinition(), direct, "11003 notSupported directTransferCall"}}) {
        SCOPED_TRACE(c.Name);
        TearDownHarness();
        SetUpHarness(c.Def);
        Call(7, tapi::LINECALLSTATE_CONNECTED);
        In("SCall");
        Do(std::make_unique<tel::MInitiateInquiry>(nullptr, 7, 8, QStringLiteral("2002")));
        ASSERT_TRUE(FController->ActiveOperation());
        // Empties the queue, so that the check after the operation sees its answer alone.
        Sent();
        Do(c.Op());
        EXPECT_EQ(SentText(), QStringList{QStringLiteral("TOperationFailedMsg ") + QString::fromLatin1(c.Failure)});
        ASSERT_TRUE(FController->ActiveOperation());
        EXPECT_EQ(FController->ActiveOperation()->Operation(), QStringLiteral("MInitiateInquiry"));
        // This is the proof by effect: had the refusal cleared or replaced the inquiry, the hold
        // of 7 would be reported to the server and the state would change.
        Do(std::make_unique<tel::MCallMuted>(nullptr, 7));
        EXPECT_EQ(SentText(), QStringList()) << "the hold is the inquiry's";
        EXPECT_EQ(StateName(), QStringLiteral("SCall"));
    }
}

TEST_F(ControllerMeridian, NoCallFailureWhileTheInquiryIsIdleSendsNothing)
{
    Call(7, tapi::LINECALLSTATE_CONNECTED);
    // The state is entered as if the inquiry had already been dropped, and no call 8 is listed. A
    // failure saying that 8 does not exist then tells nothing new, so it is swallowed and the
    // retrieve keeps waiting for the first call.
    In("SRetrieveInitiated", {{QStringLiteral("FDropCallPerformed"), true}});
    Do(std::make_unique<tel::TOperationFailedMsg>(nullptr, 11001, 8, 0, QString(), QString(), QString(), tel::TReason::noCall));
    EXPECT_EQ(Names(Sent()), QStringList());
    EXPECT_EQ(StateName(), QStringLiteral("SRetrieveInitiated"));
}

TEST_F(ControllerMeridian, TransferTimeOutOnlyAfterAQuietWait)
{
    In("STransferOnePartDropped");
    // The deadline is an absolute time on the fake clock, set on entry and before the controller's
    // thread is started.
    EXPECT_EQ(FController->TransferTimeoutTime(), FClock.NowMs() + 5000) << "entering the state arms it";
    FController->Start();
    // A message every second: the deadline passes, but no wait comes back empty.
    for (int i = 0; i < 7; ++i) {
        FController->Post(std::make_unique<tel::MDevSpecific>(nullptr, 1, 2, 3));
        // The message must have been taken from the queue before the clock moves on. Seven rounds
        // of 1000 ms make 7000, well past the 5000 ms deadline, yet the timeout must not fire
        // while messages keep coming.
        ASSERT_TRUE(ixotest::waitFor([&] { return !FController->MsgInQ(); }));
        FClock.advance(1000);
    }
    EXPECT_NE(FController->TransferTimeoutTime(), 0);
    EXPECT_FALSE(FLog.Text().contains(QStringLiteral("timed out")));
    // Now no messages arrive. The clock moves 100 ms per attempt, until a wait comes back empty
    // and the passed deadline is noticed.
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(100);
        return FLog.Text().contains(QStringLiteral("Initiated transfer has timed out"));
    }));
    FController->Shutdown();
    // Zero means that no deadline is set. It is read after Shutdown, when the controller's thread
    // no longer works on it.
    EXPECT_EQ(FController->TransferTimeoutTime(), 0);
}

// Thirteen states and the wait for the switch's acceptance of a transfer whose calls both ended.
TEST(ControllerDefinition, FourteenStatesAndTheDispatchEndsWithTheBrokenConnection)
{
    const auto def = tel::MeridianMCA1stControllerDefinition();
    EXPECT_EQ(def->Machine.StateNames().size(), 14);
    EXPECT_TRUE(def->Machine.StateNames().contains(QStringLiteral("STransferUnconfirmed")));
    // The position is pinned as well as the presence: connectionBroken has to stay the last key,
    // so a new dispatch entry belongs before it.
    EXPECT_EQ(def->Dispatch.Keys().last(), QStringLiteral("connectionBroken"));
    EXPECT_TRUE(def->Describe().contains(QStringLiteral("started:  Switch: Meridian 1:st party")));
    EXPECT_EQ(def->Check(), QStringList());
}

} // namespace ControllerMeridianTestFile
