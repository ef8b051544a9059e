// The MD110 first-party controller's rows against stand-in call machines: the direct transfer's
// placeholder call, the server's drop ignored, the inquiry call made without a destination, the
// one-step conference and transfer, and the rows that differ in the two-call states.

#include "agent/telephony/FSMCallControllerCentrexU.h"
#include "agent/telephony/StatesFSMCallControllerCentrexU.h"
#include "agent/telephony/StatesFSMCallControllerMD1101stU.h"
#include "agent/telephony/StatesFSMCallControllerMD1103rdU.h"
#include "agent/telephony/StatesFSMCallControllerMD1103rdMobXU.h"
#include "agent/telephony/tests/ControllerHarness.h"

#include <thread>

// This file's own names, apart from those of the test files compiled with it.
namespace ControllerMD110TestFile {

namespace tel = telephony;
using namespace tapi;

namespace
{

// First call A 7, inquiry call B 8; the placeholder 42; a conference call 56 until it connects.
constexpr int A = 7;
constexpr int B = 8;

// The tests feed one message at a time with Do and then read two kinds of result. SentText hands
// over what went to the server since it was last read and empties it, so a list read twice is
// empty the second time. A call machine's journal, such as FA->Names(), keeps growing for as long
// as the test holds that call.
class MD110Controller : public ::testing::Test, public TControllerHarness
{
protected:
    void SetUp() override { SetUpHarness(tel::MD1101stControllerDefinition()); }
    void TearDown() override { TearDownHarness(); }
    // Puts both calls in the list and enters the named state directly, without the messages that
    // would normally lead there. The calls' TAPI states are the same whatever the name: A on hold
    // and B connected, even for SFirstCallActive. A row that looks at the TAPI state of a call
    // therefore sees B as the connected one.
    void Inquiry(const char* StateName)
    {
        FA = Call(A, LINECALLSTATE_ONHOLD, First);
        // The qualification is needed: inside this class and the test bodies derived from it, the
        // bare name Inquiry finds the member function above, which hides the harness's constant.
        FB = Call(B, LINECALLSTATE_CONNECTED, TControllerHarness::Inquiry);
        In(StateName);
    }
    // Journals of the two calls the test itself puts in the list. FB stays null until a test makes
    // a second call. Calls made by the controller are not kept here; a test takes them as the last
    // entry of FMachines right after the operation that made them.
    std::shared_ptr<TMachineJournal> FA, FB;
};

// The request reaches A's machine unchanged, and the controller adds a second call to the list
// beside it. That call's ringback, its end and A's hold are part of the transfer and stay
// unreported, so the server sees a single message, the end of A.
TEST_F(MD110Controller, DirectTransferGoesThroughAPlaceholderCallTheControllerDropsUnreported)
{
    FA = Call(A, LINECALLSTATE_CONNECTED, First);
    In("SCall");
    Do(std::make_unique<tel::MDirectTransferCall>(nullptr, A, QStringLiteral("3005")));
    EXPECT_EQ(FA->Names(), QStringList{QStringLiteral("MDirectTransferCall")});
    // Fatal, because the next line takes the newest machine for the placeholder's. Had no call
    // been made, that would be A's own machine and the checks on it would mislead.
    ASSERT_EQ(FList->InquiryCallContactId(), 42);
    auto placeholder = FMachines[FMachines.Count() - 1];
    EXPECT_EQ(placeholder->Kind, tel::TCallKind::Inquiry) << "in the normal initial state, no destination";
    // The switch's leg rings back on the placeholder: dropped at once, nothing to the server.
    Do(std::make_unique<tel::MRingbackDetected>(nullptr, 42));
    ASSERT_EQ(placeholder->Names(), QStringList{QStringLiteral("MDropCall")});
    // The controller's own drop carries the origin gui. With the origin server it would be of the
    // kind these first-party rows ignore, as the next test shows.
    EXPECT_EQ(placeholder->At<tel::MDropCall>(0)->Origin(), tel::TOrigin::gui);
    Do(std::make_unique<tel::MCallMuted>(nullptr, A));
    Do(std::make_unique<tel::MCallDropped>(nullptr, 42));
    // One read covers the ringback, the hold of A and the end of 42, since nothing has emptied the
    // queue in between.
    EXPECT_EQ(SentText(), QStringList());
    Do(std::make_unique<tel::MCallDropped>(nullptr, A));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallDropped 7")});
    // The state follows the first call alone: with A gone the controller is back in SNoCall, and a
    // further end of 42 must then pass without a report and without a complaint in the log.
    EXPECT_EQ(StateName(), QStringLiteral("SNoCall"));
    // The placeholder's late end: discarded unlogged.
    Do(std::make_unique<tel::MCallDropped>(nullptr, 42));
    EXPECT_EQ(SentText(), QStringList());
    EXPECT_FALSE(FLog.Text().contains(QStringLiteral("Invalid contactId")));
    EXPECT_FALSE(FLog.Text().contains(QStringLiteral("Unexpected message")));
}

// The same drop of the same call is sent twice and differs only in its origin. From the server it
// leaves no trace but a log entry; from gui it reaches A's machine behind the mute that is already
// in the journal.
TEST_F(MD110Controller, TheServersDropIsIgnoredAndTheAgentsForwarded)
{
    FA = Call(A, LINECALLSTATE_CONNECTED, First);
    In("SCall");
    Do(std::make_unique<tel::MMuteCall>(nullptr, A));
    Do(std::make_unique<tel::MDropCall>(nullptr, A, tel::TOrigin::server));
    EXPECT_EQ(FA->Names(), QStringList{QStringLiteral("MMuteCall")});
    // The mute sent before is still the operation in progress. Had the ignored drop been recorded,
    // it would have replaced the mute, and the message that answers the mute would be matched with
    // the wrong operation.
    EXPECT_TRUE(FController->ActiveOperationIs<tel::MMuteCall>()) << "never recorded";
    EXPECT_EQ(SentText(), QStringList());
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("Received dropCall from server. The message is ignored "
                                                    "since ServiceProvider detects when call is dropped.")));
    Do(std::make_unique<tel::MDropCall>(nullptr, A, tel::TOrigin::gui));
    EXPECT_EQ(FA->Names(), (QStringList{QStringLiteral("MMuteCall"), QStringLiteral("MDropCall")}));
}

// The request goes to A's machine, while the new call B only gets a list entry and a machine of
// kind Inquiry. When A ends, the state returns to SNoCall although B is still listed, so SNoCall
// does not mean that the call list is empty.
TEST_F(MD110Controller, InquiryCallIsMadeWithoutADestinationAndStaysListedWhenTheFirstCallEnds)
{
    FA = Call(A, LINECALLSTATE_CONNECTED, First);
    In("SCall");
    Do(std::make_unique<tel::MInitiateInquiry>(nullptr, A, B, QStringLiteral("3002")));
    EXPECT_EQ(FA->Names(), QStringList{QStringLiteral("MInitiateInquiry")});
    EXPECT_EQ(FList->InquiryCallContactId(), B);
    EXPECT_EQ(FMachines[FMachines.Count() - 1]->Kind, tel::TCallKind::Inquiry);
    Do(std::make_unique<tel::MCallDropped>(nullptr, A));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallDropped 7")});
    EXPECT_EQ(StateName(), QStringLiteral("SNoCall"));
    EXPECT_EQ(FList->InquiryCallContactId(), B);
}

// The conference is a call of its own: MMakeConference goes to a newly made machine, and neither A
// nor B receives anything. The state does not change on the request; it moves on the messages that
// follow, first B's unhold and then the connection of 56.
TEST_F(MD110Controller, ConferenceWithTheFirstCallActiveGoesToANewConferenceCallAtOnce)
{
    Inquiry("SFirstCallActive");
    Do(std::make_unique<tel::MMakeConference>(nullptr, A, B, 0));
    EXPECT_EQ(StateName(), QStringLiteral("SFirstCallActive"));
    auto conference = FMachines[FMachines.Count() - 1];
    ASSERT_EQ(conference->Names(), QStringList{QStringLiteral("MMakeConference")});
    auto* op = conference->At<tel::MMakeConference>(0);
    // The ids arrive swapped. The server's request names 7 and then 8, and the machine gets 8 as
    // ContactId and 7 as the second call. The completion is still reported in the order first
    // call, inquiry call, as "7,8".
    EXPECT_EQ(op->ContactId(), B) << "the active call first";
    EXPECT_EQ(op->ContactIdSecondCall(), A);
    EXPECT_EQ(FA->Count() + FB->Count(), 0u) << "no alternate first";
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, B));
    EXPECT_EQ(StateName(), QStringLiteral("SInquiryCallActive"));
    Do(std::make_unique<tel::MCallConnected>(nullptr, 56));
    // The list also covers B's unhold just before. It changed the state to SInquiryCallActive but
    // was not sent on, because it belongs to the conference under way.
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MConferenceCompleted 7,8")});
    EXPECT_EQ(StateName(), QStringLiteral("SConference"));
}

// The transfer is handed to B's machine with the roles exchanged: asked for as first 7 and inquiry
// 8, it arrives as first 8 and inquiry 7. A's machine gets no alternate or unhold beforehand, and
// the state moves on at once.
TEST_F(MD110Controller, TransferWithTheFirstCallActiveGoesToTheInquiryCallAtOnce)
{
    Inquiry("SFirstCallActive");
    Do(std::make_unique<tel::MTransferCall>(nullptr, A, B));
    ASSERT_EQ(FB->Names(), QStringList{QStringLiteral("MTransferCall")});
    EXPECT_EQ(FB->At<tel::MTransferCall>(0)->ContactIdFirst(), B);
    EXPECT_EQ(FB->At<tel::MTransferCall>(0)->ContactIdInquiry(), A);
    EXPECT_EQ(FA->Count(), 0u);
    EXPECT_EQ(StateName(), QStringLiteral("STransferInitiated"));
}

// While a conference is being set up, holds and unholds are kept back, so the server may have an
// outdated view of the call that survives a loss. The controller therefore sends two messages: the
// end of the lost call, then the hold state of the other one.
TEST_F(MD110Controller, LossOfACallDuringAConferenceSetUpReportsTheOtherCallsState)
{
    // SMuted: the first call goes; the inquiry call is reported held.
    Inquiry("SFirstCallActive");
    Do(std::make_unique<tel::MMakeConference>(nullptr, A, B, 0));
    // Only the state is replaced here; the conference request stays the operation in progress.
    // Emptying the queue afterwards makes the later check cover the drop alone.
    In("SMuted");
    Sent();
    Do(std::make_unique<tel::MCallDropped>(nullptr, A));
    EXPECT_EQ(SentText(), (QStringList{QStringLiteral("MCallDropped 7"), QStringLiteral("MCallMuted 8")}));
    EXPECT_EQ(StateName(), QStringLiteral("SAlternatedOrigPartDropped"));
    // The second half needs calls with fresh journals and its own starting state, so the list is
    // emptied before Inquiry adds 7 and 8 again.
    FList->RemoveAllCalls();
    // SFirstCallActive: the inquiry call goes; the first call is reported active.
    Inquiry("SFirstCallActive");
    Do(std::make_unique<tel::MMakeConference>(nullptr, A, B, 0));
    Sent();
    Do(std::make_unique<tel::MCallDropped>(nullptr, B));
    EXPECT_EQ(SentText(), (QStringList{QStringLiteral("MCallDropped 8"), QStringLiteral("MCallUnMuted 7")}));
    EXPECT_EQ(StateName(), QStringLiteral("SCall"));
}

// B's hold is the switch's step towards the conference and not something the agent asked for. The
// state must follow it, or a later unhold would be handled by the wrong row, but the server is not
// told.
TEST_F(MD110Controller, InquiryHeldDuringAConferenceEntersMutedUnreported)
{
    Inquiry("SInquiryCallActive");
    Do(std::make_unique<tel::MMakeConference>(nullptr, A, B, 0));
    Sent();
    Do(std::make_unique<tel::MCallMuted>(nullptr, B));
    EXPECT_EQ(StateName(), QStringLiteral("SMuted"));
    EXPECT_EQ(SentText(), QStringList());
}

// The helper lists A as a first call although the state says that it has gone. The second end of A
// therefore concerns a known contact id, and it is this state's row that keeps it back, with a log
// entry, while B stays the remaining call.
TEST_F(MD110Controller, AfterTheFirstCallWentAnOffHookIsDroppedAndASecondFirstDropKeptBack)
{
    Inquiry("SAlternatedOrigPartDropped");
    Do(std::make_unique<tel::MOffHook>(nullptr, B));
    ASSERT_EQ(FB->Names(), QStringList{QStringLiteral("MDropCall")});
    Do(std::make_unique<tel::MCallDropped>(nullptr, A));
    EXPECT_EQ(SentText(), QStringList());
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("Unknown FirstCall is dropped, message is not sent on")));
    EXPECT_EQ(StateName(), QStringLiteral("SAlternatedOrigPartDropped"));
}

// A failed unhold ends the retrieve and returns the controller to SInquiryCallActive, where it was
// before the request. B is still connected, so the agent can go on talking or try again.
TEST_F(MD110Controller, RetrieveFailuresOfReasonWrongStateAreTakenAsNoCall)
{
    Inquiry("SInquiryCallActive");
    Do(std::make_unique<tel::MRetrieveCall>(nullptr, A, B));
    ASSERT_EQ(StateName(), QStringLiteral("SRetrieveInitiated"));
    Sent();
    Do(std::make_unique<tel::TOperationFailedMsg>(nullptr, 11003, B, 0, QString(), QString(),
                                                  QStringLiteral("MLineUnhold"), tel::TReason::wrongState));
    EXPECT_EQ(StateName(), QStringLiteral("SInquiryCallActive"));
    // This pins the number of messages and not their content: the failure is answered exactly
    // once.
    EXPECT_EQ(Sent().size(), 1u);
}

// The call is first given a TAPI handle, 0x100 + 7 = 0x107, and put on hold, so that the make
// call's failure arrives for a call that already exists at the switch. The failure is passed on to
// the server, and A must still be the first call in the list afterwards.
TEST_F(MD110Controller, AFailedMakeCallOnAParkedCallLeavesTheCallList)
{
    In("SNoCall");
    Do(std::make_unique<tel::MMakeCall>(nullptr, A, QStringLiteral("3002")));
    FList->SetTAPICallId(A, tapi::HCALL(0x100 + A));
    State(A, LINECALLSTATE_ONHOLD);
    Do(std::make_unique<tel::TOperationFailedMsg>(nullptr, 11002, A, 0, QString(), QString(),
                                                  QStringLiteral("MLineMakeCall"), tel::TReason::tapiError));
    EXPECT_EQ(Names(Sent()), QStringList{QStringLiteral("TOperationFailedMsg")});
    EXPECT_EQ(FList->FirstCallContactId(), A);
}

// --- MD110 third party ------------------------------------------------------------------------

class MD1103rdController : public MD110Controller
{
protected:
    // This replaces the base fixture's SetUp and does not run after it, so the harness is set up
    // once, with the third-party definition. TearDown is inherited.
    void SetUp() override { SetUpHarness(tel::MD1103rdControllerDefinition()); }
    // The one failure sent, as "error reason operation".
    QString Refusal()
    {
        // Reading empties the queue, so this can be asked once per operation. A single message is
        // returned as it stands. Several are joined, "x" and "y" giving "x|y", and none gives an
        // empty text, so a comparison with one expected refusal fails visibly in both cases.
        const QStringList sent = SentText();
        return sent.size() == 1 ? sent[0] : sent.join(QLatin1Char('|'));
    }
};

// The refusal is the same with and without a call in progress, and it leaves no trace: the state
// stays, A's machine gets nothing, and no placeholder call is made, which the inquiry id 0 shows.
// The first-party rows accept the same request.
TEST_F(MD1103rdController, DirectTransferIsRefusedBeforeAnyState)
{
    for (const char* state : {"SNoCall", "SCall"}) {
        FA = Call(A, LINECALLSTATE_CONNECTED, First);
        In(state);
        Do(std::make_unique<tel::MDirectTransferCall>(nullptr, A, QStringLiteral("4005")));
        EXPECT_EQ(Refusal(), QStringLiteral("TOperationFailedMsg 11003 notSupported directTransferCall"))
            << state;
        EXPECT_EQ(StateName(), QString::fromLatin1(state));
        EXPECT_EQ(FA->Count(), 0u);
        EXPECT_EQ(FList->InquiryCallContactId(), 0);
        FList->RemoveAllCalls();
    }
}

TEST_F(MD1103rdController, MuteIsRefusedWhileOneOfTwoCallsIsActiveAndInAConference)
{
    struct TCase {
        const char* State;
        bool Mute; // else unmute
        bool Refused;
    };
    // Mute is forwarded in SCall, and unmute in SMuted. The other pairs are refused with 11003,
    // and the refusal names the operation that was asked for. The state must stay the same in both
    // outcomes, since a forwarded operation changes it only when the switch answers.
    for (const TCase& c : {TCase{"SCall", true, false}, TCase{"SInquiryCallActive", true, true},
                           TCase{"SFirstCallActive", true, true}, TCase{"SMuted", false, false},
                           TCase{"SConference", false, true}, TCase{"SConference", true, true},
                           TCase{"SConferencePartTerminated1", false, true},
                           TCase{"SConferencePartTerminated2", true, true}}) {
        Inquiry(c.State);
        // The unmute in SMuted is aimed at A and the other operations at B. The std::string makes
        // this a comparison of the text; two const char pointers would compare addresses.
        const int target = std::string(c.State) == "SMuted" ? A : B;
        if (c.Mute)
            Do(std::make_unique<tel::MMuteCall>(nullptr, target));
        else
            Do(std::make_unique<tel::MUnMuteCall>(nullptr, target));
        if (c.Refused) {
            EXPECT_EQ(Refusal(), QStringLiteral("TOperationFailedMsg 11003 notSupported %1")
                                     .arg(c.Mute ? "muteCall" : "unmuteCall"))
                << c.State;
            EXPECT_EQ(FA->Count() + FB->Count(), 0u) << c.State;
        } else {
            EXPECT_EQ(SentText(), QStringList()) << c.State;
            // The sum proves that one machine got one request, without saying which of the two it
            // was.
            EXPECT_EQ(FA->Count() + FB->Count(), 1u) << c.State << " forwarded";
        }
        EXPECT_EQ(StateName(), QString::fromLatin1(c.State));
        FList->RemoveAllCalls();
    }
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("Operation invalid in state")));
}

// The park is set up as an inquiry call, and the kind of inquiry is remembered until the switch
// answers. Ringback on B is enough for the answer: it is reported as MParkInitiated with both ids,
// and the state moves on without waiting for B to connect.
TEST_F(MD1103rdController, ASpecialInquirysRingbackReportsItInitiated)
{
    FA = Call(A, LINECALLSTATE_CONNECTED, First);
    In("SCall");
    Do(std::make_unique<tel::MInitiatePark>(nullptr, A, B, QStringLiteral("4009")));
    ASSERT_EQ(FList->InquiryCallContactId(), B);
    EXPECT_EQ(FMachines[FMachines.Count() - 1]->Kind, tel::TCallKind::Inquiry) << "no destination";
    Do(std::make_unique<tel::MRingbackDetected>(nullptr, B));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MParkInitiated 7,8")});
    EXPECT_EQ(StateName(), QStringLiteral("SInquiryCallActive"));
}

TEST_F(MD1103rdController, ConferenceWithTheFirstCallActiveIsOneStep)
{
    Inquiry("SFirstCallActive");
    Do(std::make_unique<tel::MMakeConference>(nullptr, A, B, 0));
    auto conference = FMachines[FMachines.Count() - 1];
    ASSERT_EQ(conference->Names(), QStringList{QStringLiteral("MMakeConference")});
    EXPECT_EQ(conference->At<tel::MMakeConference>(0)->ContactId(), B);
    EXPECT_EQ(StateName(), QStringLiteral("SFirstCallActive"));
    // No MD110 first-party report of the other call after a loss here.
    Do(std::make_unique<tel::MCallDropped>(nullptr, B));
    // With the first-party definition the same loss gives a second message, MCallUnMuted 7, for
    // the remaining call. The third-party rows send the end of B and nothing else.
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallDropped 8")});
}

} // namespace

// --- MD110 mobile extension -------------------------------------------------------------------

namespace
{

class Md110MobileController : public MD1103rdController
{
protected:
    void SetUp() override { SetUpHarness(tel::MD1103rdMobXControllerDefinition()); }
    // The last entry with the description, up to its thread id (empty when none).
    QString Entry(const QString& Description) const
    {
        const QString text = FLog.Text();
        // The search runs from the end because the log keeps growing: when a test provokes the
        // same entry twice, the newer one is wanted. The end tag is looked for from that position
        // on, so a tag of an earlier entry cannot match. With the description at 120 and the tag
        // at 180, 60 characters are returned.
        const qsizetype at = text.lastIndexOf(Description);
        return at < 0 ? QString() : text.mid(at, text.indexOf(QStringLiteral("<ThreadId>"), at) - at);
    }
    // Runs Msg on a thread of its own (a row may pause on the fake clock); returns when B's
    // machine got MDropCall, and then checks that A gets its unhold only once the clock moved
    // KMobXUnholdPauseMs.
    void DropPauseUnhold(std::unique_ptr<TQxMessage> Msg)
    {
        // Do does not return before the row has finished, and the row waits on a clock that only
        // this thread moves. Run here directly, it would never end. The lambda refers to Msg and
        // the fixture, which is sound because the thread is joined before this function returns.
        std::thread row([&] { Do(std::move(Msg)); });
        ASSERT_TRUE(ixotest::waitFor([&] { return FB->Names().contains(QStringLiteral("MDropCall")); }));
        // The pause takes its due time from the clock right after the drop: move the clock only
        // once the waiting thread has read it a few times, or the pause would start after the move.
        const std::int64_t seen = FClock.reads();
        ASSERT_TRUE(ixotest::waitFor([&] { return FClock.reads() >= seen + 4; }));
        // The clock stops one millisecond short of the pause, where A must still have nothing, and
        // the last millisecond then releases the unhold. Together the two steps pin the length of
        // the pause from both sides.
        FClock.advance(tel::KMobXUnholdPauseMs - 1);
        EXPECT_EQ(FA->Count(), 0u) << "no unhold before the pause ended";
        FClock.advance(1);
        // The join comes before A's journal is read: the unhold is sent from the other thread, and
        // only after the join is it certain to be there.
        row.join();
        EXPECT_EQ(FA->Names(), QStringList{QStringLiteral("MUnMuteCall")});
        // The unhold is the controller's own request and carries gui, also when the message that
        // started the row came from the server.
        EXPECT_EQ(FA->At<tel::MUnMuteCall>(0)->Origin(), tel::TOrigin::gui);
    }
};

} // namespace

TEST_F(Md110MobileController, RetrieveDropsTheInquiryAndUnholdsTheFirstCall4000MsLater)
{
    // Each round lists new calls, so the journals start empty and B's must hold exactly one drop.
    // Nothing is reported yet; the report waits for the switch's answers, which the next test
    // covers.
    for (const char* state : {"SCall", "SInquiryCallActive"}) {
        Inquiry(state);
        DropPauseUnhold(std::make_unique<tel::MRetrieveCall>(nullptr, A, B));
        EXPECT_EQ(FB->Names(), QStringList{QStringLiteral("MDropCall")}) << state;
        EXPECT_EQ(StateName(), QStringLiteral("SRetrieveInitiated")) << state;
        EXPECT_EQ(SentText(), QStringList()) << state;
        FList->RemoveAllCalls();
    }
}

// The retrieve is reported once the unhold and the inquiry call's end both came, in either order;
// the entry's first parameter says whether the unhold came first.
TEST_F(Md110MobileController, RetrieveIsReportedOnceTheUnholdAndTheInquirysEndBothCame)
{
    const tel::TStateArgs retrieving{{QStringLiteral("FDropCallPerformed"), true},
                                     {QStringLiteral("FContactIdInquiry"), B}};
    Inquiry("SRetrieveInitiated");
    // Inquiry enters a state by name alone, so the state is entered again here with its fields:
    // the drop has been performed and the inquiry call is 8.
    In("SRetrieveInitiated", retrieving);
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, A));
    EXPECT_EQ(SentText(), QStringList());
    EXPECT_EQ(StateName(), QStringLiteral("SRetrieveInitiated"));
    EXPECT_NE(Entry(QStringLiteral("Waiting for CallDropped on inquiryCall before transfer to SCall")), QString());
    State(B, LINECALLSTATE_IDLE);
    Do(std::make_unique<tel::MCallDropped>(nullptr, B));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallRetrieved 7,8")});
    EXPECT_EQ(StateName(), QStringLiteral("SCall"));
    EXPECT_TRUE(Entry(QStringLiteral("CallDropped on inquiryCall now transfer to SCall")).contains(QStringLiteral("<Parameters>:-1, ")));
    FList->RemoveAllCalls();

    Inquiry("SRetrieveInitiated");
    In("SRetrieveInitiated", retrieving);
    State(B, LINECALLSTATE_IDLE);
    Do(std::make_unique<tel::MCallDropped>(nullptr, B));
    EXPECT_EQ(SentText(), QStringList());
    EXPECT_EQ(StateName(), QStringLiteral("SRetrieveInitiated"));
    // The first half logged this same description with -1 as its parameter. Entry returns the
    // newest one, so 0 here can only come from this half, where B's end came before the unhold.
    const QString entry = Entry(QStringLiteral("CallDropped on inquiryCall now transfer to SCall"));
    EXPECT_TRUE(entry.contains(QStringLiteral("<Parameters>:0, "))) << entry.toStdString();
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, A));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallRetrieved 7,8")});
    EXPECT_EQ(StateName(), QStringLiteral("SCall"));
}

TEST_F(Md110MobileController, InSCallTheInquirysDropTakesTheFirstCallBackAndMuteIsRefused)
{
    Inquiry("SCall");
    // Although this drop comes from the server, it is carried out, unlike in the first-party rows.
    // It also does more than it says: after the pause A is taken off hold, while the state remains
    // SCall throughout.
    DropPauseUnhold(std::make_unique<tel::MDropCall>(nullptr, B, tel::TOrigin::server));
    EXPECT_EQ(FB->Names(), QStringList{QStringLiteral("MDropCall")});
    EXPECT_EQ(StateName(), QStringLiteral("SCall"));
    FList->RemoveAllCalls();

    // The first call's drop is only forwarded.
    Inquiry("SCall");
    Do(std::make_unique<tel::MDropCall>(nullptr, A, tel::TOrigin::server));
    EXPECT_EQ(FA->Names(), QStringList{QStringLiteral("MDropCall")});
    EXPECT_EQ(FB->Count(), 0u);
    FList->RemoveAllCalls();

    // The plain third-party rows forward a mute in SCall; this definition refuses it there and
    // also when the original party has gone.
    for (const char* state : {"SCall", "SInquiryOriginalPartDropped"}) {
        FA = Call(A, LINECALLSTATE_CONNECTED, First);
        In(state);
        Do(std::make_unique<tel::MMuteCall>(nullptr, A));
        EXPECT_EQ(Refusal(), QStringLiteral("TOperationFailedMsg 11003 notSupported muteCall")) << state;
        EXPECT_EQ(FA->Count(), 0u) << state;
        FList->RemoveAllCalls();
    }
}

// The new machine is of kind InquiryDial and knows the number, whereas the other two MD110
// definitions make one of kind Inquiry here or for a park. The request itself still goes to A's
// machine.
TEST_F(Md110MobileController, TheInquiryCallIsMadeWithItsDestination)
{
    FA = Call(A, LINECALLSTATE_CONNECTED, First);
    In("SCall");
    Do(std::make_unique<tel::MInitiateInquiry>(nullptr, A, B, QStringLiteral("5002")));
    EXPECT_EQ(FA->Names(), QStringList{QStringLiteral("MInitiateInquiry")});
    ASSERT_EQ(FList->InquiryCallContactId(), B);
    auto inquiry = FMachines[FMachines.Count() - 1];
    EXPECT_EQ(inquiry->Kind, tel::TCallKind::InquiryDial);
    EXPECT_EQ(inquiry->DestAddress, QStringLiteral("5002"));
}

// --- Centrex ----------------------------------------------------------------------------------

namespace
{

class CentrexController : public MD1103rdController
{
protected:
    // The parts are built one by one because the line-current test needs an object that really is
    // a TFSMCallControllerCentrex. The assertion is fatal: if the log did not start, the rest of
    // SetUp and the test body are skipped.
    void SetUp() override
    {
        ASSERT_TRUE(FLog.Started());
        SetTelePort(std::make_unique<TTelePort>(nullptr));
        FController = std::make_unique<tel::TFSMCallControllerCentrex>(FClock);
        FList = tel::CreateGlobalCallList(FMachines.Factory());
    }
};

} // namespace

// Only a notice whose top byte is 2 is about line current: bit 2 set is current detected. Nothing
// reaches the server or the calls.
TEST_F(CentrexController, LineCurrentNoticesAreLoggedAndRecorded)
{
    // The cast is valid only because SetUp of this fixture made the controller with this very
    // type.
    auto* centrex = static_cast<tel::TFSMCallControllerCentrex*>(FController.get());
    struct TCase {
        std::uint32_t Param1;
        const char* Entry; // nullptr: none
        bool LostAfter;
    };
    // The recorded value carries over from case to case, so the order matters. 0x02000000 has top
    // byte 2 and bit 2 clear: lost. 0x01000004 has another top byte and leaves the value true.
    // 0x02000004 has bit 2 set: detected, so false. 0x03000004 again changes nothing.
    for (const TCase& c : {TCase{0x02000000u, "Got Line current lost", true}, TCase{0x01000004u, nullptr, true},
                           TCase{0x02000004u, "Got Line current detected", false},
                           TCase{0x03000004u, nullptr, false}}) {
        // The log is never emptied between the cases, so each one compares the number of entries
        // before and after its own notice.
        const int before = int(FLog.Text().count(QStringLiteral("Got Line current")));
        Do(std::make_unique<tel::MDevSpecific>(nullptr, c.Param1, 0, 0));
        EXPECT_EQ(int(FLog.Text().count(QStringLiteral("Got Line current"))), before + (c.Entry ? 1 : 0)) << c.Param1;
        if (c.Entry) {
            EXPECT_TRUE(FLog.Text().contains(QString::fromLatin1(c.Entry))) << c.Param1;
        }
        EXPECT_EQ(centrex->LineCurrentLostSent(), c.LostAfter) << c.Param1;
        EXPECT_EQ(SentText(), QStringList()) << c.Param1;
    }
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("Got DevSpecificMsg")));
}

// Here the inquiry does not pass through the first call at all. B's machine is made with kind
// Inquiry and at once gets an ordinary MMakeCall, and the number travels in that request.
TEST_F(CentrexController, InquiryIsAMakeCallToTheNewInquiryCall)
{
    FA = Call(A, LINECALLSTATE_CONNECTED, First);
    In("SCall");
    Do(std::make_unique<tel::MInitiateInquiry>(nullptr, A, B, QStringLiteral("6002")));
    EXPECT_EQ(FA->Count(), 0u) << "no request for A";
    ASSERT_EQ(FList->InquiryCallContactId(), B);
    auto inquiry = FMachines[FMachines.Count() - 1];
    EXPECT_EQ(inquiry->Kind, tel::TCallKind::Inquiry);
    ASSERT_EQ(inquiry->Names(), QStringList{QStringLiteral("MMakeCall")});
    EXPECT_EQ(inquiry->At<tel::MMakeCall>(0)->DestAddress(), QStringLiteral("6002"));
}

// The retrieve never unholds: with A connected again it is reported at once; else B is dropped
// and the switch's reconnection of A completes it.
TEST_F(CentrexController, RetrieveNeverUnholdsTheFirstCall)
{
    // With A connected and B idle there is nothing left to wait for: the retrieve is answered
    // within the same message, B leaves the list, and SRetrieveInitiated is not entered.
    FA = Call(A, LINECALLSTATE_CONNECTED, First);
    FB = Call(B, LINECALLSTATE_IDLE, TControllerHarness::Inquiry);
    In("SCall");
    Do(std::make_unique<tel::MRetrieveCall>(nullptr, A, B));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallRetrieved 7,8")});
    EXPECT_EQ(FList->InquiryCallContactId(), 0) << "the inquiry call removed";
    EXPECT_EQ(StateName(), QStringLiteral("SCall"));
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("Retrieve Call - First call already reestablished")));
    FList->RemoveAllCalls();

    // With B still connected the retrieve needs two answers from the switch. B's end is swallowed
    // and starts nothing, and A's unhold, which the controller did not ask for, then completes the
    // retrieve and gives the report.
    Inquiry("SCall");
    Do(std::make_unique<tel::MRetrieveCall>(nullptr, A, B));
    EXPECT_EQ(FB->Names(), QStringList{QStringLiteral("MDropCall")});
    EXPECT_EQ(FA->Count(), 0u);
    EXPECT_EQ(StateName(), QStringLiteral("SRetrieveInitiated"));
    State(B, LINECALLSTATE_IDLE);
    Do(std::make_unique<tel::MCallDropped>(nullptr, B));
    EXPECT_EQ(SentText(), QStringList()) << "B's end is discarded";
    EXPECT_EQ(FA->Count(), 0u) << "no unhold";
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, A));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallRetrieved 7,8")});
    EXPECT_EQ(StateName(), QStringLiteral("SCall"));
}

// In SCall a drop of B is refused to the server and logged, and B's machine hears nothing. The
// drop of A that follows is forwarded as usual, so the refusal leaves the state usable.
TEST_F(CentrexController, OnlyTheFirstCallIsDroppedInSCall)
{
    Inquiry("SCall");
    Do(std::make_unique<tel::MDropCall>(nullptr, B));
    EXPECT_EQ(Refusal(), QStringLiteral("TOperationFailedMsg 11003 notSupported dropCall"));
    EXPECT_EQ(FB->Count(), 0u);
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("Operation not supported in state")));
    Do(std::make_unique<tel::MDropCall>(nullptr, A));
    EXPECT_EQ(FA->Names(), QStringList{QStringLiteral("MDropCall")});
}

// The Centrex rows an agent meets that no other test takes: every mute refusal of the two-call
// states, the one-step conference with the first call active, and the retrieve with the inquiry
// already idle (the switch reconnects the first call: no drop, no unhold).
TEST_F(CentrexController, TheRowsAnAgentMeets)
{
    struct TCase {
        const char* Name;
        const char* State;
        int FirstState;   // the first call's TAPI state
        int InquiryState; // the inquiry call's (-2: no inquiry call)
        // A function that makes the message, not the message itself: the table is filled by
        // copying from the braced list, and a unique_ptr member would make TCase impossible to
        // copy.
        std::function<std::unique_ptr<TQxMessage>()> Op;
        QStringList Sent;      // to the server, as SentText
        QStringList ToFirst;   // to the first call's machine
        QStringList ToInquiry; // to the inquiry call's machine
        const char* Next;
        bool ConferenceMade = false;
    };
    const QString refusedMute = QStringLiteral("TOperationFailedMsg 11003 notSupported muteCall");
    const QString refusedUnmute = QStringLiteral("TOperationFailedMsg 11003 notSupported unmuteCall");
    // The retrieve has to remain the last row, because the checks after the loop continue from the
    // calls and the state it leaves behind.
    const std::vector<TCase> cases = {
        {"mute, inquiry active", "SInquiryCallActive", LINECALLSTATE_ONHOLD, LINECALLSTATE_CONNECTED,
         [] { return std::make_unique<tel::MMuteCall>(nullptr, B); }, {refusedMute}, {}, {}, "SInquiryCallActive"},
        {"mute, first call active", "SFirstCallActive", LINECALLSTATE_CONNECTED, LINECALLSTATE_ONHOLD,
         [] { return std::make_unique<tel::MMuteCall>(nullptr, A); }, {refusedMute}, {}, {}, "SFirstCallActive"},
        {"mute, conference", "SConference", LINECALLSTATE_CONFERENCED, LINECALLSTATE_CONFERENCED,
         [] { return std::make_unique<tel::MMuteCall>(nullptr, B); }, {refusedMute}, {}, {}, "SConference"},
        {"unmute, conference", "SConference", LINECALLSTATE_CONFERENCED, LINECALLSTATE_CONFERENCED,
         [] { return std::make_unique<tel::MUnMuteCall>(nullptr, B); }, {refusedUnmute}, {}, {}, "SConference"},
        {"mute, a party gone", "SConferencePartTerminated1", LINECALLSTATE_CONNECTED, LINECALLSTATE_IDLE,
         [] { return std::make_unique<tel::MMuteCall>(nullptr, A); }, {refusedMute}, {}, {}, "SConferencePartTerminated1"},
        {"unmute, two parties gone", "SConferencePartTerminated2", LINECALLSTATE_ONHOLD, LINECALLSTATE_IDLE,
         [] { return std::make_unique<tel::MUnMuteCall>(nullptr, A); }, {refusedUnmute}, {}, {}, "SConferencePartTerminated2"},
        {"one-step conference, first call active", "SFirstCallActive", LINECALLSTATE_CONNECTED, LINECALLSTATE_ONHOLD,
         [] { return std::make_unique<tel::MMakeConference>(nullptr, A, B, 0); }, {}, {}, {}, "SFirstCallActive", true},
        {"retrieve, inquiry already idle", "SCall", LINECALLSTATE_ONHOLD, LINECALLSTATE_IDLE,
         [] { return std::make_unique<tel::MRetrieveCall>(nullptr, A, B); }, {}, {}, {}, "SRetrieveInitiated"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The list is emptied at the start of a round and not at its end, so the last row's calls
        // are still there for the unhold that follows the loop.
        FList->RemoveAllCalls();
        FA = Call(A, c.FirstState, First);
        FB = Call(B, c.InquiryState, TControllerHarness::Inquiry);
        In(c.State);
        // Counted after A's and B's machines exist, so that exactly one more afterwards must be
        // the conference call's.
        const std::size_t machines = FMachines.Count();
        Do(c.Op());
        EXPECT_EQ(SentText(), c.Sent);
        EXPECT_EQ(FA->Names(), c.ToFirst);
        EXPECT_EQ(FB->Names(), c.ToInquiry);
        EXPECT_EQ(StateName(), QString::fromLatin1(c.Next));
        if (c.ConferenceMade) {
            ASSERT_EQ(FMachines.Count(), machines + 1);
            auto conference = FMachines[FMachines.Count() - 1];
            ASSERT_EQ(conference->Names(), QStringList{QStringLiteral("MMakeConference")});
            EXPECT_EQ(conference->At<tel::MMakeConference>(0)->ContactId(), B) << "the active call first";
        }
    }
    // The retrieve with the inquiry idle completes when the switch has reconnected the first call.
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, A));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallRetrieved 7,8")});
    EXPECT_EQ(StateName(), QStringLiteral("SCall"));
}

// The one-step conference while both calls are held (the switch holds the active call before it
// joins them): the unhold of either call, with the conference under way, goes back to that call
// being active without a report, and the conference call's connection completes it. MD110 first
// and third party and Centrex alike.
TEST_F(MD110Controller, OneStepConferenceWithBothCallsHeld)
{
    struct TCase {
        const char* Name;
        std::shared_ptr<const tel::TControllerDef> Def;
        int Unheld; // the call the switch takes off hold first
        const char* Next;
    };
    // Each definition appears twice, once per call that comes back first. The call taken off hold
    // decides the next state: 7 gives SFirstCallActive and 8 gives SInquiryCallActive.
    for (const TCase& c : {TCase{"MD110 1:st party, first call", tel::MD1101stControllerDefinition(), A, "SFirstCallActive"},
                           TCase{"MD110 1:st party, inquiry", tel::MD1101stControllerDefinition(), B, "SInquiryCallActive"},
                           TCase{"MD110 3:rd party, first call", tel::MD1103rdControllerDefinition(), A, "SFirstCallActive"},
                           TCase{"MD110 3:rd party, inquiry", tel::MD1103rdControllerDefinition(), B, "SInquiryCallActive"},
                           TCase{"Centrex, first call", tel::CentrexControllerDefinition(), A, "SFirstCallActive"},
                           TCase{"Centrex, inquiry", tel::CentrexControllerDefinition(), B, "SInquiryCallActive"}}) {
        SCOPED_TRACE(c.Name);
        // The fixture's SetUp has already built a harness, and so has each earlier round, so it is
        // taken down before the next one is built. The last round's harness is left to TearDown.
        TearDownHarness();
        SetUpHarness(c.Def);
        FA = Call(A, LINECALLSTATE_CONNECTED, First);
        FB = Call(B, LINECALLSTATE_ONHOLD, TControllerHarness::Inquiry);
        In("SFirstCallActive");
        Do(std::make_unique<tel::MMakeConference>(nullptr, A, B, 0));
        ASSERT_EQ(FList->ConferenceCallContactId(), 56);
        // Both held, then one back: kept back, the conference still under way.
        State(A, LINECALLSTATE_ONHOLD);
        // The hold itself is not played through: A's TAPI state and the controller's state are set
        // by hand, which leaves the conference as the operation in progress.
        In("SMuted");
        State(c.Unheld, LINECALLSTATE_CONNECTED);
        Do(std::make_unique<tel::MCallUnMuted>(nullptr, c.Unheld));
        EXPECT_EQ(SentText(), QStringList());
        EXPECT_EQ(StateName(), QString::fromLatin1(c.Next));
        // The unhold must not be taken as the end of the conference. If the operation were cleared
        // here, the connection of 56 would no longer be recognised as its completion.
        EXPECT_TRUE(FController->ActiveOperationIs<tel::MMakeConference>());
        Do(std::make_unique<tel::MCallConnected>(nullptr, 56));
        EXPECT_EQ(SentText(), QStringList{QStringLiteral("MConferenceCompleted 7,8")});
        EXPECT_EQ(StateName(), QStringLiteral("SConference"));
    }
}

} // namespace ControllerMD110TestFile
