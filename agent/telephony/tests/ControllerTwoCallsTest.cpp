// The two-call rows of the Meridian controllers (first party, its CTIA twin, third party and
// Communication Server 1000) against stand-in call machines: what reaches the server, what reaches
// each call, and the state that follows.

#include "agent/telephony/StatesFSMCallControllerCS1000U.h"
#include "agent/telephony/StatesFSMCallControllerMeridian3rdU.h"
#include "agent/telephony/StatesFSMCallControllerMeridianCTIA1stU.h"
#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"
#include "agent/telephony/tests/ControllerHarness.h"

// This file's own names, apart from those of the test files compiled with it.
namespace ControllerTwoCallsTestFile {

namespace tel = telephony;
using namespace tapi;

namespace {

// The contact ids: first call A 7, inquiry call B 8, a conference call C 56 until it connects.
constexpr int A = 7;
// Expected texts in the tests spell these ids out, so "MCallsAlternated 7,8" means A then B.
// Changing either value breaks those strings.
constexpr int B = 8;

// The fixture drives a controller through the harness: Do hands it one message, In puts it in a
// named state and State changes a call's line state. Reading SentText or Sent also empties the
// list of what went to the server, so an expectation covers what was sent since the last reading.
// The call journals are not emptied that way and keep growing, which is why some tests look at
// Names().last() or at an index.
class TwoCalls : public ::testing::Test, public TControllerHarness {
protected:
    // Swaps the controller definition by rebuilding the harness, since SetUp has already built
    // one. It has to run before Inquiry() or Call(), because calls made earlier belong to the
    // harness being torn down. FA, FB and FC still hold the old journals until they are assigned
    // again.
    void Use(std::shared_ptr<const tel::TControllerDef> Def)
    {
        TearDownHarness();
        SetUpHarness(std::move(Def));
    }
    // Without an argument the harness takes its default definition. The tests that never call Use
    // run on that one.
    void SetUp() override { SetUpHarness(); }
    void TearDown() override { TearDownHarness(); }
    // A held, B active: the inquiry after it connected.
    void Inquiry(const char* StateName = "SInquiryCallActive")
    {
        FA = Call(A, LINECALLSTATE_ONHOLD, First);
        // The harness's Inquiry has to be qualified, because this method has the same name and
        // hides it.
        FB = Call(B, LINECALLSTATE_CONNECTED, TControllerHarness::Inquiry);
        // The state is forced last and independently of the calls: Inquiry("SFirstCallActive")
        // still leaves A on hold and B connected. Tests that pass a name rely on the controller's
        // state, not on matching line states.
        In(StateName);
    }
    // The three-party conference: C took B's id, B holds 0.
    void Conference()
    {
        Inquiry();
        // Third party made it with the inquiry; first party makes a new one.
        FList->CreateConferenceCall();
        // Sent while the conference call is not yet connected; the connect event for 56 below
        // completes it.
        Do(std::make_unique<tel::MMakeConference>(nullptr, A, B, 0));
        // The newest machine belongs to the conference call whichever way it was made, so the
        // journal can be taken only after the request. Its first entry is then MMakeConference,
        // which shifts the indexes in the tests that use this helper.
        FC = FMachines[FMachines.Count() - 1];
        Do(std::make_unique<tel::MCallConnected>(nullptr, 56));
        // A failed ASSERT leaves this helper but not the test that called it, so the test would go
        // on with the setup half done.
        ASSERT_EQ(StateName(), QStringLiteral("SConference"));
        // Throws away what the setup sent, MConferenceCompleted among it, so that the tests see
        // their own traffic.
        Sent();
    }
    // A drop that comes from the server and not from the agent; the controller treats the two
    // differently once a conference stands.
    static std::unique_ptr<tel::MDropCall> ServerDrop(int Id) { return std::make_unique<tel::MDropCall>(nullptr, Id, tel::TOrigin::server); }

    // The journals of the requests that reached each call. Inquiry() renews FA and FB but leaves
    // FC alone; FC is set by Conference() or by the test itself.
    std::shared_ptr<TMachineJournal> FA, FB, FC;
};

// --- First party -----------------------------------------------------------------------------

TEST_F(TwoCalls, AlternateToTheActiveInquiryAnswersAtOnceWithoutARequest)
{
    Inquiry();
    // The second id is the call to activate, and the report names the active call first: asked
    // with 7,8 while 8 is active already, the answer is "8,7". No event is needed for it, as
    // nothing has to change.
    Do(std::make_unique<tel::MAlternateCalls>(nullptr, A, B));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallsAlternated 8,7")});
    EXPECT_EQ(FA->Count() + FB->Count(), 0u);
    EXPECT_EQ(StateName(), QStringLiteral("SInquiryCallActive"));
}

TEST_F(TwoCalls, AlternateIsOneRequestAndOneReportInEitherOrderOfTheSwapsEvents)
{
    // The switch may report the hold of B and the unhold of A in either order. Both rounds must
    // end in the same state with the same report.
    for (bool mutedFirst : {true, false}) {
        Inquiry();
        Do(std::make_unique<tel::MAlternateCalls>(nullptr, B, A));
        EXPECT_EQ(FB->Names(), QStringList{QStringLiteral("MAlternateCalls")}) << "to the active call, which swaps";
        if (mutedFirst) {
            // With B held and A not yet unheld neither call is active, hence the stop in SMuted.
            // The report waits for the unhold.
            Do(std::make_unique<tel::MCallMuted>(nullptr, B));
            EXPECT_EQ(StateName(), QStringLiteral("SMuted"));
            Do(std::make_unique<tel::MCallUnMuted>(nullptr, A));
            EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallsAlternated 7,8")});
        } else {
            // With the unhold first the report goes out at once and does not wait for B's hold.
            Do(std::make_unique<tel::MCallUnMuted>(nullptr, A));
            EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallsAlternated 7,8")});
            Do(std::make_unique<tel::MCallMuted>(nullptr, B));
            Sent();
        }
        EXPECT_EQ(StateName(), QStringLiteral("SFirstCallActive"));
        // The harness is kept between rounds, so the calls with ids 7 and 8 must go before
        // Inquiry() makes them again.
        FList->RemoveAllCalls();
    }
}

TEST_F(TwoCalls, TransferWithTheFirstCallActiveAlternatesFirstAndTransfersOnTheInquirysUnhold)
{
    // A transfer is carried out from the active inquiry. With A active the controller first asks
    // for a swap, keeps the transfer pending and sends it when B's unhold arrives.
    Inquiry("SFirstCallActive");
    Do(std::make_unique<tel::MTransferCall>(nullptr, A, B));
    // An ASSERT and not an EXPECT, because the next lines read entry 0 of the journal.
    ASSERT_EQ(FA->Names(), QStringList{QStringLiteral("MAlternateCalls")});
    EXPECT_EQ(FA->At<tel::MAlternateCalls>(0)->ContactIdToActivate(), B);
    EXPECT_EQ(FA->At<tel::MAlternateCalls>(0)->ReplyTo(), FController.get()) << "built rows answer to the controller";
    // Asking for the swap does not move the state; the event that confirms it does.
    EXPECT_EQ(StateName(), QStringLiteral("SFirstCallActive"));
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, B));
    // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma inside them would split the macro's arguments.
    ASSERT_EQ(FA->Names(), (QStringList{QStringLiteral("MAlternateCalls"), QStringLiteral("MTransferCall")}));
    EXPECT_EQ(FA->At<tel::MTransferCall>(1)->ContactIdInquiry(), B);
    EXPECT_EQ(StateName(), QStringLiteral("STransferInitiated"));
    EXPECT_EQ(SentText(), QStringList()) << "the transfer is still the active operation";
}

TEST_F(TwoCalls, ConferenceGoesToANewConferenceCallThatTakesTheInquirysId)
{
    Conference();
    EXPECT_EQ(FC->Kind, tel::TCallKind::Conference);
    ASSERT_EQ(FC->Names(), QStringList{QStringLiteral("MMakeConference")});
    // The conference call was connected as 56 but is known to the list as 8 afterwards, and the
    // former inquiry is left with 0. Requests the server sends for 8 therefore mean the conference
    // from here on.
    EXPECT_EQ(FList->ConferenceCallContactId(), B);
    EXPECT_EQ(FList->InquiryCallContactId(), 0);
}

TEST_F(TwoCalls, ConferenceCompletedNamesTheFirstAndTheInquiry)
{
    // The steps are written out instead of calling Conference(), because that helper empties the
    // sent list and the completion report is what is tested here.
    Inquiry();
    Do(std::make_unique<tel::MMakeConference>(nullptr, A, B, 0));
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, A));
    Do(std::make_unique<tel::MCallConnected>(nullptr, 56));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MConferenceCompleted 7,8")}) << "the intermediate unhold is kept back";
}

TEST_F(TwoCalls, InConferenceAnOperationOnAnotherCallGoesToTheConferenceCall)
{
    Conference();
    // Both requests name A, yet they land at the conference call, and the drop is rewritten to its
    // id: asked for 7, it arrives as 8.
    Do(std::make_unique<tel::MMuteCall>(nullptr, A));
    Do(std::make_unique<tel::MDropCall>(nullptr, A));
    // Entry 0 comes from the Conference() helper, so the drop is found at index 2.
    ASSERT_EQ(FC->Names(), (QStringList{QStringLiteral("MMakeConference"), QStringLiteral("MMuteCall"), QStringLiteral("MDropCall")}));
    EXPECT_EQ(FC->At<tel::MDropCall>(2)->ContactId(), B);
    EXPECT_EQ(FA->Count(), 0u);
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("Operation on other call than Conference call")));
    // The agent's drop: the first leg's end reports the conference dropped, once.
    Do(std::make_unique<tel::MCallDropped>(nullptr, A));
    // The event names 7 but the report names 8, the id under which the server knows the
    // conference.
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallDropped 8")});
    EXPECT_EQ(StateName(), QStringLiteral("SNoCall"));
}

TEST_F(TwoCalls, AServerDropOrTheFarEndsLeavingReportsOneDropAtTheThirdLeg)
{
    for (bool serverDrop : {true, false}) {
        Conference();
        // A drop from the server does not count as the agent's leaving, so the first leg's end
        // must not finish the conference as it does in the test above. Both rounds then need three
        // ends.
        if (serverDrop)
            Do(ServerDrop(B));
        Do(std::make_unique<tel::MCallDropped>(nullptr, A));
        EXPECT_EQ(StateName(), QStringLiteral("SConferencePartTerminated1"));
        // Id 0 is the former inquiry call, whose own id went to the conference call.
        Do(std::make_unique<tel::MCallDropped>(nullptr, 0));
        EXPECT_EQ(StateName(), QStringLiteral("SConferencePartTerminated2"));
        EXPECT_EQ(SentText(), QStringList());
        // B is now the conference call's id, so this is the third leg, and the single report
        // carries it.
        Do(std::make_unique<tel::MCallDropped>(nullptr, B));
        EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallDropped 8")});
        EXPECT_EQ(StateName(), QStringLiteral("SNoCall"));
        EXPECT_NE(FList->FirstCall(), nullptr) << "the calls stay";
        FList->RemoveAllCalls();
    }
}

// Nothing connected: the search finds no call, and the former inquiry call (id 0) must not get
// the request.
TEST_F(TwoCalls, MuteInAPartTerminatedStateWithNothingConnectedIsOneNoCall)
{
    for (const char* state : {"SConferencePartTerminated1", "SConferencePartTerminated2"}) {
        Conference();
        // After Conference() the id B belongs to the conference call. With A idle and that call on
        // hold, no call is left for the search for a connected one.
        State(A, LINECALLSTATE_IDLE);
        State(B, LINECALLSTATE_ONHOLD);
        In(state);
        // The conference call's journal already holds the request from the setup, so the test
        // compares the total before and after instead of expecting zero.
        const std::size_t before = FA->Count() + FB->Count() + FC->Count();
        Do(std::make_unique<tel::MMuteCall>(nullptr, B));
        // The text gives the code, the reason and the name of the operation that failed, in this
        // order.
        EXPECT_EQ(SentText(), QStringList{QStringLiteral("TOperationFailedMsg 11001 noCall muteCall")}) << state;
        EXPECT_EQ(FA->Count() + FB->Count() + FC->Count(), before) << state;
        FList->RemoveAllCalls();
    }
}

TEST_F(TwoCalls, TheSecondDropOfATransferIsReportedAsTheOperationAsked)
{
    struct TCase {
        // A factory and not a ready message, because Do takes ownership and each case is run four
        // times.
        std::function<std::unique_ptr<TQxMessage>()> Op;
        QString Report;
        // The operation's name as it appears in the failure text, which differs from the name in
        // the success report.
        QString Wire;
    };
    // Park and placement with "transferCall" go to the call as a plain MTransferCall. The
    // controller has to remember what was asked, so that the end is reported as "MContactParked 7"
    // and not as "MCallTransferred 7,8".
    const std::vector<TCase> cases = {
        {[] { return std::make_unique<tel::MTransferCall>(nullptr, A, B); }, QStringLiteral("MCallTransferred 7,8"),
         QStringLiteral("transferCall")},
        {[] { return std::make_unique<tel::MParkContact>(nullptr, A, B, QStringLiteral("transferCall")); }, QStringLiteral("MContactParked 7"),
         QStringLiteral("parkContact")},
        {[] { return std::make_unique<tel::MPlaceInQueue>(nullptr, A, B, QStringLiteral("transferCall")); }, QStringLiteral("MPlacedInQueue 7"),
         QStringLiteral("placeInQueue")},
    };
    // The switch's acceptance comes before the drops, between them, or after both (then the
    // report waits for it); without it the failure and both ends are reported.
    for (const TCase& c : cases) {
        // The number of drops after which the acceptance arrives: 0 is before both, 1 between, 2
        // after both, and -1 means it never comes.
        for (int acceptedAfter : {0, 1, 2, -1}) {
            SCOPED_TRACE(c.Report.toStdString() + " accepted after drop " + std::to_string(acceptedAfter));
            Inquiry();
            Do(c.Op());
            EXPECT_EQ(FA->Names().last(), QStringLiteral("MTransferCall"));
            EXPECT_EQ(StateName(), QStringLiteral("STransferInitiated"));
            // Called at every possible moment with the drops so far; it sends the acceptance just
            // in the round where the numbers match.
            const auto accept = [&](int Drops) {
                if (acceptedAfter == Drops)
                    Do(std::make_unique<tel::MTransferConfirmed>(nullptr, A));
            };
            accept(0);
            Do(std::make_unique<tel::MCallDropped>(nullptr, A));
            EXPECT_EQ(StateName(), QStringLiteral("STransferOnePartDropped"));
            accept(1);
            Do(std::make_unique<tel::MCallDropped>(nullptr, B));
            // Rounds 2 and -1 have seen both drops without an acceptance, so nothing is reported
            // yet. In rounds 0 and 1 the second drop itself brings the report.
            if (acceptedAfter < 0 || acceptedAfter == 2) {
                EXPECT_EQ(SentText(), QStringList());
                EXPECT_EQ(StateName(), QStringLiteral("STransferUnconfirmed"));
            }
            accept(2);
            if (acceptedAfter < 0) {
                // The clock is the test's own and has not moved since the last drop, so the limit
                // is exactly 5000 ms ahead. Advancing by 6000 passes it, and the check is then
                // made by hand.
                EXPECT_EQ(FController->TransferTimeoutTime(), FClock.NowMs() + 5000);
                FClock.advance(6000);
                FController->CheckTransferTimeout();
                // The time-out answers the operation with its failure; both calls' ends follow.
                EXPECT_EQ(SentText(), (QStringList{QStringLiteral("TOperationFailedMsg 11001 noCall ") + c.Wire,
                                                   QStringLiteral("MCallDropped 7"), QStringLiteral("MCallDropped 8")}));
            } else {
                EXPECT_EQ(SentText(), QStringList{c.Report});
            }
            EXPECT_EQ(StateName(), QStringLiteral("SNoCall"));
            // A late acceptance or refusal changes nothing.
            Do(std::make_unique<tel::MTransferConfirmed>(nullptr, A));
            // The operation is finished by now, so the acceptance must not produce a second
            // report.
            EXPECT_EQ(SentText(), QStringList());
            FList->RemoveAllCalls();
        }
    }
    // An unknown way of parking, "foo", is answered with a failure that names the operation asked,
    // parkContact.
    Inquiry();
    Do(std::make_unique<tel::MParkContact>(nullptr, A, B, QStringLiteral("foo")));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("TOperationFailedMsg 11003 notSupported parkContact")});
}

TEST_F(TwoCalls, AFailedTransferGoesWhereTheCallsStatesShow)
{
    struct TCase {
        // The line states the two calls have when the failure arrives. From them the controller
        // picks the next state and the reason it reports.
        int StateA, StateB;
        const char* Next;
        const char* Reason;
    };
    // A call already gone has its end reported after the failure.
    for (const TCase& c : {TCase{LINECALLSTATE_ONHOLD, LINECALLSTATE_CONNECTED, "SInquiryCallActive", "tapiError"},
                           TCase{LINECALLSTATE_CONNECTED, LINECALLSTATE_ONHOLD, "SFirstCallActive", "tapiError"},
                           TCase{LINECALLSTATE_ONHOLD, LINECALLSTATE_ONHOLD, "SMuted", "tapiError"},
                           TCase{LINECALLSTATE_IDLE, LINECALLSTATE_ONHOLD, "SInquiryOriginalPartDropped", "noCall"},
                           TCase{LINECALLSTATE_ONHOLD, LINECALLSTATE_IDLE, "SCall", "noCall"},
                           TCase{LINECALLSTATE_ONHOLD, LINECALLSTATE_RINGBACK, "STransferInitiated", "tapiError"}}) {
        Inquiry();
        Do(std::make_unique<tel::MTransferCall>(nullptr, A, B));
        // The line states must be set before the failure is delivered, because the controller
        // reads them while handling it.
        State(A, c.StateA);
        State(B, c.StateB);
        Do(std::make_unique<tel::TOperationFailedMsg>(nullptr, 11002, A, 0, QString(), QString(), QString(), tel::TReason::tapiError));
        // The code 11002 is passed on, but the reason is replaced when a call is gone. With A idle
        // the server gets "TOperationFailedMsg 11002 noCall transferCall", then "MCallDropped 7",
        // although the failure came in as tapiError.
        QStringList expected{QStringLiteral("TOperationFailedMsg 11002 %1 transferCall").arg(QLatin1StringView(c.Reason))};
        if (c.StateA == LINECALLSTATE_IDLE)
            expected << QStringLiteral("MCallDropped 7");
        if (c.StateB == LINECALLSTATE_IDLE)
            expected << QStringLiteral("MCallDropped 8");
        EXPECT_EQ(SentText(), expected) << c.Next;
        EXPECT_EQ(StateName(), QString::fromLatin1(c.Next));
        FList->RemoveAllCalls();
    }
    // One look after the loop is enough, as the log still holds the entries of the earlier rounds.
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("Unexpected state of calls in operationFailed")));
}

TEST_F(TwoCalls, DropIsRefusedWithTheFirstCallActiveAndForwardedWithTheInquiryActive)
{
    Inquiry("SFirstCallActive");
    Do(std::make_unique<tel::MDropCall>(nullptr, B));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("TOperationFailedMsg 11003 wrongState dropCall")});
    // Just the controller's state changes here; the calls and their line states stay as they were.
    // The single entry in B's journal then also shows that the refused drop was not forwarded.
    In("SInquiryCallActive");
    Do(std::make_unique<tel::MDropCall>(nullptr, B));
    EXPECT_EQ(FB->Names(), QStringList{QStringLiteral("MDropCall")});
}

TEST_F(TwoCalls, AConferenceCallWithoutAnIdIsNotReportedAsTheFirstCall)
{
    Call(A, LINECALLSTATE_CONNECTED);
    // No call here has the id 56. Taking the event for the end of the first call would report 7 as
    // dropped while A is still connected.
    Do(std::make_unique<tel::MCallDropped>(nullptr, 56));
    EXPECT_EQ(SentText(), QStringList());
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("ConferenceCall dropped")));
}

TEST_F(TwoCalls, TwoCallOperationsWithOnlyTheInquiryLeftAreNoCall)
{
    for (const char* state : {"SInquiryOriginalPartDropped", "SAlternatedOrigPartDropped"}) {
        // Both calls are still in the list; it is the state that says the first one has ended, and
        // the refusal follows from that.
        Inquiry(state);
        Do(std::make_unique<tel::MTransferCall>(nullptr, A, B));
        EXPECT_EQ(SentText(), QStringList{QStringLiteral("TOperationFailedMsg 11003 noCall transferCall")}) << state;
        FList->RemoveAllCalls();
    }
}

// --- CTIA ------------------------------------------------------------------------------------

TEST_F(TwoCalls, CtiaAlternatesByHoldThenUnholdAndNeverSendsTheSwap)
{
    Use(tel::MeridianCTIA1stControllerDefinition());
    Inquiry();
    // There is no swap here: B is held first, and A is unheld only when B's hold is confirmed.
    // Each step is started by the event of the one before.
    Do(std::make_unique<tel::MAlternateCalls>(nullptr, B, A));
    EXPECT_EQ(FB->Names(), QStringList{QStringLiteral("MMuteCall")});
    Do(std::make_unique<tel::MCallMuted>(nullptr, B));
    EXPECT_EQ(FA->Names(), QStringList{QStringLiteral("MUnMuteCall")});
    EXPECT_EQ(StateName(), QStringLiteral("SMuted"));
    EXPECT_EQ(SentText(), QStringList()) << "the intermediate hold is not the server's";
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, A));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallsAlternated 7,8")});
    EXPECT_EQ(StateName(), QStringLiteral("SFirstCallActive"));
    // And back: hold A, then unhold B.
    Do(std::make_unique<tel::MAlternateCalls>(nullptr, A, B));
    EXPECT_EQ(FA->Names().last(), QStringLiteral("MMuteCall"));
    Do(std::make_unique<tel::MCallMuted>(nullptr, A));
    EXPECT_EQ(FB->Names().last(), QStringLiteral("MUnMuteCall"));
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, B));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallsAlternated 8,7")});
    EXPECT_FALSE((FA->Names() + FB->Names()).contains(QStringLiteral("MAlternateCalls")));
}

TEST_F(TwoCalls, CtiaConferenceOrTransferWithTheFirstCallActiveHoldsItFirst)
{
    Use(tel::MeridianCTIA1stControllerDefinition());
    // Both operations need B active, so they share the same prelude: hold A, wait, unhold B, wait,
    // then send the operation itself.
    for (bool conference : {true, false}) {
        Inquiry("SFirstCallActive");
        if (conference)
            Do(std::make_unique<tel::MMakeConference>(nullptr, A, B, 0));
        else
            Do(std::make_unique<tel::MTransferCall>(nullptr, A, B));
        EXPECT_EQ(FA->Names(), QStringList{QStringLiteral("MMuteCall")});
        Do(std::make_unique<tel::MCallMuted>(nullptr, A));
        EXPECT_EQ(FB->Names(), QStringList{QStringLiteral("MUnMuteCall")});
        Do(std::make_unique<tel::MCallUnMuted>(nullptr, B));
        EXPECT_EQ(SentText(), QStringList()) << "no callMuted, no callsAlternated";
        if (conference) {
            // The conference request goes to a newly made call, the last machine, and the state
            // stays SInquiryCallActive until that call connects. The transfer below goes to A and
            // changes the state at once.
            EXPECT_EQ(FMachines[FMachines.Count() - 1]->Names(), QStringList{QStringLiteral("MMakeConference")});
            EXPECT_EQ(StateName(), QStringLiteral("SInquiryCallActive"));
        } else {
            EXPECT_EQ(FA->Names().last(), QStringLiteral("MTransferCall"));
            EXPECT_EQ(StateName(), QStringLiteral("STransferInitiated"));
        }
        FList->RemoveAllCalls();
    }
}

TEST_F(TwoCalls, CtiaInquiryHeldWithoutAnOperationIsReported)
{
    Use(tel::MeridianCTIA1stControllerDefinition());
    Inquiry();
    // The same event is kept back during an alternation. With no operation pending it is news for
    // the server, and it must not trigger an unhold of A.
    Do(std::make_unique<tel::MCallMuted>(nullptr, B));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallMuted 8")});
    EXPECT_EQ(StateName(), QStringLiteral("SMuted"));
    EXPECT_EQ(FA->Count() + FB->Count(), 0u);
}

// --- Third party and CS1000 ------------------------------------------------------------------

TEST_F(TwoCalls, ThirdPartyRefusesAlternatingBeforeAnyState)
{
    for (const auto& def : {tel::MeridianThirdControllerDefinition(), tel::CS1000ControllerDefinition()}) {
        Use(def);
        Inquiry();
        Do(std::make_unique<tel::MAlternateCalls>(nullptr, B, A));
        EXPECT_EQ(SentText(), QStringList{QStringLiteral("TOperationFailedMsg 11003 notSupported alternateCalls")});
        EXPECT_EQ(StateName(), QStringLiteral("SInquiryCallActive"));
        EXPECT_EQ(FA->Count() + FB->Count(), 0u);
        // The log has no entry for this state and message pair, which shows that the request was
        // refused before the state's row was looked up.
        EXPECT_FALSE(FLog.Text().contains(QStringLiteral("[SInquiryCallActive, MAlternateCalls]")));
    }
}

TEST_F(TwoCalls, AServersAlternateWithoutAnAgentsOperationIsUnsentOnThirdPartyAndNamedOnCs1000)
{
    for (bool cs1000 : {false, true}) {
        Use(cs1000 ? tel::CS1000ControllerDefinition() : tel::MeridianThirdControllerDefinition());
        Inquiry();
        // The same request as in the test above apart from its origin. There both controllers
        // refuse it aloud; with the server as origin the third party controller sends nothing,
        // while CS1000 still sends the failure.
        auto op = std::make_unique<tel::MAlternateCalls>(nullptr, B, A);
        op->SetOrigin(tel::TOrigin::server);
        Do(std::move(op));
        EXPECT_EQ(SentText(), cs1000 ? QStringList{QStringLiteral("TOperationFailedMsg 11003 notSupported alternateCalls")} : QStringList());
    }
}

TEST_F(TwoCalls, ThirdPartyInquiryMakesTheConferenceCallToo)
{
    Use(tel::MeridianThirdControllerDefinition());
    FA = Call(A, LINECALLSTATE_CONNECTED);
    In("SCall");
    Do(std::make_unique<tel::MInitiateInquiry>(nullptr, A, B, QStringLiteral("2002")));
    EXPECT_EQ(FA->Names(), QStringList{QStringLiteral("MInitiateInquiry")});
    EXPECT_EQ(FList->InquiryCallContactId(), B);
    // The conference call exists as soon as the inquiry is started, before anyone asks for a
    // conference. Tests that build the inquiry by hand must therefore create it themselves.
    EXPECT_EQ(FList->ConferenceCallContactId(), 56);
}

TEST_F(TwoCalls, ThirdPartyFailedDialDropsTheInquiryAndReportsIt)
{
    struct TCase {
        std::shared_ptr<const tel::TControllerDef> Def;
        // Chooses between starting a park and starting an inquiry; the failed dial is the same for
        // both.
        bool Park;
        QStringList Sent;
    };
    const QStringList withDrop{QStringLiteral("MCallDropped 8"), QStringLiteral("TOperationFailedMsg 11002 tapiError initiateInquiry")};
    // Three rows report the inquiry's end before the failure. A park on CS1000 reports the failure
    // alone, although the inquiry call is dropped there too.
    for (const TCase& c : {TCase{tel::MeridianThirdControllerDefinition(), false, withDrop},
                           TCase{tel::CS1000ControllerDefinition(), false, withDrop},
                           TCase{tel::MeridianThirdControllerDefinition(), true,
                                 {QStringLiteral("MCallDropped 8"), QStringLiteral("TOperationFailedMsg 11002 tapiError initiatePark")}},
                           TCase{tel::CS1000ControllerDefinition(), true, {QStringLiteral("TOperationFailedMsg 11002 tapiError initiatePark")}}}) {
        Use(c.Def);
        FA = Call(A, LINECALLSTATE_ONHOLD);
        In("SCall");
        if (c.Park)
            Do(std::make_unique<tel::MInitiatePark>(nullptr, A, B, QStringLiteral("2002")));
        else
            Do(std::make_unique<tel::MInitiateInquiry>(nullptr, A, B, QStringLiteral("2002")));
        // The conference call is made after the inquiry call and is the last machine, so the
        // inquiry is the one before it.
        auto inquiry = FMachines[FMachines.Count() - 2];
        auto failure = std::make_unique<tel::TOperationFailedMsg>(nullptr, 11002, B, 0, QString(), QString(), QString(), tel::TReason::tapiError);
        // Marks the failure as coming from the dial, the case in which the controller drops the
        // inquiry call by itself.
        failure->SetTapiFunction(QStringLiteral("MLineDial"));
        Do(std::move(failure));
        EXPECT_EQ(inquiry->Names(), QStringList{QStringLiteral("MDropCall")});
        EXPECT_EQ(SentText(), c.Sent);
        EXPECT_EQ(FList->InquiryCallContactId(), B) << "the inquiry call stays";
    }
}

// Third party and CS1000 transfer by a conference the agent leaves. The switch's acceptance of the
// add (MTransferConfirmed) comes before, between or after the three drops: the third drop reports
// the transfer once it came, else the report waits for it. Never accepted, the time-out is the
// transfer's failure and both calls' ends are reported.
TEST_F(TwoCalls, ThirdPartyTransferIsAConferenceWhoseLegTheAgentLeaves)
{
    for (const auto& def : {tel::MeridianThirdControllerDefinition(), tel::CS1000ControllerDefinition()}) {
        // As in the first party test, but with three drops to count: 3 is after the last one and
        // -1 means no acceptance at all.
        for (int acceptedAfter : {0, 1, 2, 3, -1}) {
            SCOPED_TRACE(def->Machine.Name.toStdString() + " accepted after drop " + std::to_string(acceptedAfter));
            Use(def);
            Inquiry();
            // Inquiry() places the calls directly and makes no conference call, which the transfer
            // here needs to find.
            FList->CreateConferenceCall();
            FC = FMachines[FMachines.Count() - 1];
            Do(std::make_unique<tel::MTransferCall>(nullptr, A, B));
            ASSERT_EQ(FC->Names(), QStringList{QStringLiteral("MMakeConference")});
            EXPECT_EQ(FC->At<tel::MMakeConference>(0)->ContactIdConference(), 56);
            EXPECT_EQ(StateName(), QStringLiteral("STransferInitiated"));
            // Once the conference stands, the controller drops its own leg without being asked,
            // which leaves A and B connected to each other.
            Do(std::make_unique<tel::MCallConnected>(nullptr, 56));
            EXPECT_EQ(FC->Names().last(), QStringLiteral("MDropCall"));
            int drops = 0;
            // Captures the counter by reference, so each call compares with the number of drops at
            // that moment.
            const auto accept = [&] {
                if (acceptedAfter == drops)
                    Do(std::make_unique<tel::MTransferConfirmed>(nullptr, B));
            };
            accept();
            for (int id : {56, A, B}) {
                // A and B are set idle before their drops, as the time-out looks for calls that
                // are gone when it reports their ends.
                if (id != 56)
                    State(id, LINECALLSTATE_IDLE);
                Do(std::make_unique<tel::MCallDropped>(nullptr, id));
                ++drops;
                if (drops == 2) {
                    EXPECT_EQ(StateName(), QStringLiteral("STransferTwoPartsDropped"));
                }
                // The acceptance after the third drop is held back for the code below, so that
                // STransferUnconfirmed can be checked first.
                if (drops < 3)
                    accept();
            }
            if (acceptedAfter >= 0 && acceptedAfter < 3) {
                EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallTransferred 7,8")});
                EXPECT_EQ(StateName(), QStringLiteral("SNoCall"));
                continue;
            }
            EXPECT_EQ(SentText(), QStringList());
            EXPECT_EQ(StateName(), QStringLiteral("STransferUnconfirmed"));
            if (acceptedAfter == 3) {
                // The counter stands at 3 now, so this call does send the acceptance, and the
                // waiting report goes out.
                accept();
                EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallTransferred 7,8")});
            } else {
                FClock.advance(6000);
                FController->CheckTransferTimeout();
                EXPECT_EQ(SentText(), (QStringList{QStringLiteral("TOperationFailedMsg 11001 noCall transferCall"),
                                                   QStringLiteral("MCallDropped 7"), QStringLiteral("MCallDropped 8")}));
            }
            EXPECT_EQ(StateName(), QStringLiteral("SNoCall"));
        }
    }
}

// A park or placement by transfer on third party and CS1000: the conference the agent leaves,
// reported as the operation asked at the third drop (STransferTwoPartsDropped).
TEST_F(TwoCalls, ThirdPartyParkAndPlaceInQueueEndInTheSecondDropState)
{
    struct TCase {
        const char* Name;
        std::shared_ptr<const tel::TControllerDef> Def;
        std::function<std::unique_ptr<TQxMessage>()> Op;
        const char* Report;
    };
    // Here "transferCall" leads to MMakeConference at the conference call, where the first party
    // controller sends MTransferCall to the first call.
    const auto park = [] { return std::make_unique<tel::MParkContact>(nullptr, A, B, QStringLiteral("transferCall")); };
    const auto place = [] { return std::make_unique<tel::MPlaceInQueue>(nullptr, A, B, QStringLiteral("transferCall")); };
    for (const TCase& c : {TCase{"third party, park", tel::MeridianThirdControllerDefinition(), park, "MContactParked 7"},
                           TCase{"third party, place in queue", tel::MeridianThirdControllerDefinition(), place, "MPlacedInQueue 7"},
                           TCase{"CS1000, park", tel::CS1000ControllerDefinition(), park, "MContactParked 7"},
                           TCase{"CS1000, place in queue", tel::CS1000ControllerDefinition(), place, "MPlacedInQueue 7"}}) {
        SCOPED_TRACE(c.Name);
        Use(c.Def);
        Inquiry();
        FList->CreateConferenceCall();
        FC = FMachines[FMachines.Count() - 1];
        Do(c.Op());
        ASSERT_EQ(FC->Names(), QStringList{QStringLiteral("MMakeConference")});
        EXPECT_EQ(StateName(), QStringLiteral("STransferInitiated"));
        Do(std::make_unique<tel::MCallConnected>(nullptr, 56));
        EXPECT_EQ(FC->Names().last(), QStringLiteral("MDropCall"));
        // Accepted before the drops, so the third drop can report at once and no time-out is
        // involved.
        Do(std::make_unique<tel::MTransferConfirmed>(nullptr, B));
        for (int id : {56, A})
            Do(std::make_unique<tel::MCallDropped>(nullptr, id));
        EXPECT_EQ(StateName(), QStringLiteral("STransferTwoPartsDropped"));
        EXPECT_EQ(SentText(), QStringList());
        Do(std::make_unique<tel::MCallDropped>(nullptr, B));
        EXPECT_EQ(SentText(), QStringList{QString::fromLatin1(c.Report)});
        EXPECT_EQ(StateName(), QStringLiteral("SNoCall"));
    }
}

TEST_F(TwoCalls, ThirdPartyInquiryActiveRefusesMuteAndDtmfAndKeepsHoldEventsBack)
{
    Use(tel::MeridianThirdControllerDefinition());
    Inquiry();
    Do(std::make_unique<tel::MMuteCall>(nullptr, B));
    Do(std::make_unique<tel::MSendDtmf>(nullptr, B, QStringLiteral("1"), tel::TOrigin::gui));
    Do(std::make_unique<tel::MCallMuted>(nullptr, A));
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, B));
    // Four messages went in and two answers came out: the hold of A and the unhold of B left
    // nothing for the server. The two refusals also differ in their reason.
    EXPECT_EQ(SentText(), (QStringList{QStringLiteral("TOperationFailedMsg 11003 notSupported muteCall"),
                                       QStringLiteral("TOperationFailedMsg 11003 wrongState sendDtmf")}));
    EXPECT_EQ(FA->Count() + FB->Count(), 0u);
}

TEST_F(TwoCalls, ThirdPartyConferenceCallsDropIsLoggedNotReported)
{
    Use(tel::MeridianThirdControllerDefinition());
    FA = Call(A, LINECALLSTATE_CONNECTED);
    // This time the conference call is really in the list, unlike in the first party test, and its
    // end is still just logged.
    FList->CreateConferenceCall();
    In("SCall");
    Do(std::make_unique<tel::MCallDropped>(nullptr, 56));
    EXPECT_EQ(SentText(), QStringList());
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("ConferenceCall dropped")));
}

// The time-out in the second drop state: with the add accepted it only ends the wait (the third
// drop reports the transfer); not accepted, it is the transfer's failure and the ends of the calls
// gone.
TEST_F(TwoCalls, ThirdPartyTransferTimeOutInTheSecondDropState)
{
    for (bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "not accepted");
        Use(tel::MeridianThirdControllerDefinition());
        Inquiry();
        FList->CreateConferenceCall();
        Do(std::make_unique<tel::MTransferCall>(nullptr, A, B));
        if (accepted)
            Do(std::make_unique<tel::MTransferConfirmed>(nullptr, B));
        // The two drops are those of A and B, so the conference call's own end is the one still
        // awaited.
        for (int id : {A, B}) {
            State(id, LINECALLSTATE_IDLE);
            Do(std::make_unique<tel::MCallDropped>(nullptr, id));
        }
        ASSERT_EQ(StateName(), QStringLiteral("STransferTwoPartsDropped"));
        // The limit is already running after the second drop, 5000 ms from it.
        EXPECT_EQ(FController->TransferTimeoutTime(), FClock.NowMs() + 5000);
        FClock.advance(6000);
        FController->CheckTransferTimeout();
        // Zero means that no time-out is pending, which holds in both rounds.
        EXPECT_EQ(FController->TransferTimeoutTime(), 0);
        if (accepted) {
            EXPECT_EQ(SentText(), QStringList());
            // The end of the conference call is the third drop here; the accepted transfer is
            // reported then, even though the wait had run out.
            Do(std::make_unique<tel::MCallDropped>(nullptr, 56));
            EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallTransferred 7,8")});
        } else {
            EXPECT_EQ(SentText(), (QStringList{QStringLiteral("TOperationFailedMsg 11001 noCall transferCall"),
                                               QStringLiteral("MCallDropped 7"), QStringLiteral("MCallDropped 8")}));
        }
        EXPECT_EQ(StateName(), QStringLiteral("SNoCall"));
    }
}

TEST_F(TwoCalls, UnholdInTheLastPartTerminatedStateWithNothingParked)
{
    for (bool cs1000 : {false, true}) {
        Use(cs1000 ? tel::CS1000ControllerDefinition() : tel::MeridianThirdControllerDefinition());
        Conference();
        // With A idle there is no held call to take back, so the two controllers can be told
        // apart: one answers by itself, the other passes the request on.
        State(A, LINECALLSTATE_IDLE);
        In("SConferencePartTerminated2");
        Do(std::make_unique<tel::MUnMuteCall>(nullptr, A));
        if (cs1000) {
            EXPECT_EQ(SentText(), QStringList()) << "forwarded with its own id";
            // CS1000 sends the request to the call named in it, even though that call is idle.
            EXPECT_EQ(FA->Names(), QStringList{QStringLiteral("MUnMuteCall")});
        } else {
            EXPECT_EQ(SentText(), QStringList{QStringLiteral("TOperationFailedMsg 11001 noCall unmuteCall")});
            EXPECT_EQ(FA->Count() + FB->Count(), 0u);
        }
    }
}

} // namespace

} // namespace ControllerTwoCallsTestFile
