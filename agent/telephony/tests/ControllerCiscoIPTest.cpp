// The Cisco IP call controller's rows against stand-in call machines: the placeholder inquiry
// call and the conference call listed when the first call connects, SCall's redirects, the
// inquiry as a fresh call and its refusal, the end of the calls reported once, hold events and
// digits of the placeholder under the first call's id, alternate and conference by hold and unhold.

#include "agent/telephony/StatesFSMCallControllerCiscoIPU.h"
#include "agent/telephony/tests/ControllerHarness.h"

// This file's own names, apart from those of the test files compiled with it.
namespace ControllerCiscoIPTestFile {

namespace tel = telephony;
using namespace tapi;

namespace
{

// First call A 7, inquiry call B 8; the placeholder 42 and the conference call 56.
constexpr int A = 7;
constexpr int B = 8;
constexpr int P = 42;

class CiscoIP : public ::testing::Test, public TControllerHarness
{
protected:
    void SetUp() override { SetUpHarness(tel::CiscoIPControllerDefinition()); }
    void TearDown() override { TearDownHarness(); }
    // A connected in SNoCall: the controller lists the placeholder and the conference call.
    void Connected()
    {
        FA = Call(A, LINECALLSTATE_DIALING);
        State(A, LINECALLSTATE_CONNECTED);
        Do(std::make_unique<tel::MCallConnected>(nullptr, A));
        ASSERT_EQ(StateName(), QStringLiteral("SCall"));
        FP = FMachines[FMachines.Count() - 2];
        FConf = FMachines[FMachines.Count() - 1];
    }
    // The placeholder's machine takes a call started or answered at the set.
    void PlaceholderIn(int TapiState)
    {
        FList->SetTAPICallId(P, tapi::HCALL(0x100 + P));
        State(P, TapiState);
    }
    static std::unique_ptr<tel::TOperationFailedMsg>
    SentFailure(std::vector<std::unique_ptr<TQxMessage>>& Sent)
    {
        if (Sent.size() != 1)
            return nullptr;
        return std::unique_ptr<tel::TOperationFailedMsg>(
            dynamic_cast<tel::TOperationFailedMsg*>(Sent[0].release()));
    }

    std::shared_ptr<TMachineJournal> FA, FP, FConf;
};

} // namespace

// The placeholder and the conference call are never the server's business: the first call's
// connect alone is sent, the placeholder's own connect is kept, and a drop removes both.
TEST_F(CiscoIP, TheFirstCallsConnectListsThePlaceholderAndTheConferenceCall)
{
    Connected();
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallConnected 7")});
    EXPECT_EQ(FList->InquiryCallContactId(), P);
    EXPECT_EQ(FList->ConferenceCallContactId(), 56);
    EXPECT_TRUE(FList->IsInNoneCallState(P));

    In("SCall");
    Do(std::make_unique<tel::MCallConnected>(nullptr, P));
    Do(std::make_unique<tel::MCallConnected>(nullptr, A));
    EXPECT_EQ(SentText(), QStringList());
    EXPECT_EQ(StateName(), QStringLiteral("SCall"));

    // In SNoCall an inquiry event with an id the server never gave is kept back (its progress
    // drops it), and any drop takes the placeholder and the conference call with it.
    In("SNoCall");
    Do(std::make_unique<tel::MCallConnected>(nullptr, P));
    Do(std::make_unique<tel::MRingbackDetected>(nullptr, P));
    EXPECT_EQ(FP->Names(), QStringList{QStringLiteral("MDropCall")});
    Do(std::make_unique<tel::MCallDropped>(nullptr, A));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallDropped 7")});
    EXPECT_EQ(FList->InquiryCallContactId(), 0);
    EXPECT_EQ(FList->ConferenceCallContactId(), 0);
    EXPECT_EQ(StateName(), QStringLiteral("SNoCall"));
}

// Drop, mute and digits go to the connected call, unmute to the held one, whatever id the server
// named; with no such call the message keeps its own id.
TEST_F(CiscoIP, CallOperationsInSCallGoToTheConnectedOrHeldCall)
{
    struct TCase {
        const char* Name;
        int AState, PState;
        std::function<std::unique_ptr<TQxMessage>()> Op;
        int ToA, ToP;
    };
    const auto drop = [] { return std::make_unique<tel::MDropCall>(nullptr, P); };
    const auto mute = [] { return std::make_unique<tel::MMuteCall>(nullptr, A); };
    const auto unmute = [] { return std::make_unique<tel::MUnMuteCall>(nullptr, A); };
    for (const TCase& c : {
             TCase{"drop for the placeholder, A connected", LINECALLSTATE_CONNECTED, -1, drop, 1, 0},
             TCase{"drop, A held, the set's call connected", LINECALLSTATE_ONHOLD, LINECALLSTATE_CONNECTED,
                   drop, 0, 1},
             TCase{"drop, nothing connected", LINECALLSTATE_ONHOLD, -1, drop, 0, 1},
             TCase{"mute for A, the set's call connected", LINECALLSTATE_ONHOLD, LINECALLSTATE_CONNECTED,
                   mute, 0, 1},
             TCase{"unmute for A, the set's call held", LINECALLSTATE_CONNECTED, LINECALLSTATE_ONHOLD, unmute,
                   0, 1},
             TCase{"unmute, nothing held", LINECALLSTATE_CONNECTED, -1, unmute, 1, 0},
         }) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Connected();
        SentText();
        State(A, c.AState);
        if (c.PState != -1)
            PlaceholderIn(c.PState);
        Do(c.Op());
        EXPECT_EQ(FA->Count(), std::size_t(c.ToA));
        EXPECT_EQ(FP->Count(), std::size_t(c.ToP));
        EXPECT_EQ(StateName(), QStringLiteral("SCall"));
    }
}

// While an inquiry runs another is refused with 11201, State1 telling what the agent has; else
// the inquiry is a fresh outgoing call, after a conference on the conference call as first call.
TEST_F(CiscoIP, InquiryIsAFreshCallOrRefusedWhileOneIsActive)
{
    struct TCase {
        const char* Name;
        int AState, PState;
        const char* State1;
    };
    for (const TCase& c :
         {TCase{"inquiry connected", LINECALLSTATE_ONHOLD, LINECALLSTATE_CONNECTED, "connected"},
          TCase{"inquiry dialling, A held", LINECALLSTATE_ONHOLD, LINECALLSTATE_DIALING, "onhold"}}) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Connected();
        SentText();
        State(A, c.AState);
        PlaceholderIn(c.PState);
        Do(std::make_unique<tel::MInitiateInquiry>(nullptr, A, B, QStringLiteral("2002")));
        auto sent = Sent();
        auto failure = SentFailure(sent);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->ErrorNum(), 11201);
        EXPECT_EQ(failure->Reason(), tel::TReason::resourceUnavailable);
        EXPECT_EQ(failure->ActiveOperation(), QStringLiteral("initiateInquiry"));
        EXPECT_EQ(failure->State1(), QString::fromLatin1(c.State1));
        EXPECT_EQ(FList->InquiryCallContactId(), P);
        EXPECT_EQ(FA->Count() + FP->Count(), 0u);
    }

    TearDown();
    SetUp();
    Connected();
    SentText();
    Do(std::make_unique<tel::MInitiateInquiry>(nullptr, A, B, QStringLiteral("2002")));
    ASSERT_EQ(FList->InquiryCallContactId(), B);
    auto fb = FMachines[FMachines.Count() - 1];
    ASSERT_EQ(fb->Names(), QStringList{QStringLiteral("MMakeCall")});
    EXPECT_EQ(fb->At<tel::MMakeCall>(0)->ContactId(), B);
    EXPECT_EQ(fb->At<tel::MMakeCall>(0)->DestAddress(), QStringLiteral("2002"));
    // The switch holds A on its own; its hold is not the server's while the inquiry is set up.
    State(A, LINECALLSTATE_ONHOLD);
    Do(std::make_unique<tel::MCallMuted>(nullptr, A));
    EXPECT_EQ(SentText(), QStringList());

    // After a conference: the conference call (connected) becomes the first call first.
    TearDown();
    SetUp();
    Connected();
    SentText();
    FList->SetTAPICallId(56, tapi::HCALL(0x200));
    FList->SetCallStateByTAPICallId(tapi::HCALL(0x200), LINECALLSTATE_CONNECTED);
    FList->SetContactId(56, 9);
    State(A, LINECALLSTATE_IDLE);
    Do(std::make_unique<tel::MInitiateInquiry>(nullptr, A, B, QStringLiteral("2002")));
    // The conference's TAPI call is the first call now, under the first call's id.
    EXPECT_EQ(FList->GetTAPICallId(A), tapi::HCALL(0x200));
    EXPECT_EQ(FList->InquiryCallContactId(), B);
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("Trying to swap firstCall for conferenceCall")));
}

// The first call's end waits while the set's call (on the placeholder) is active; the last end
// goes out once, under the first call's id; the first call's end with a real inquiry goes at once.
TEST_F(CiscoIP, TheEndOfTheCallsReachesTheServerOnceUnderTheFirstCallsId)
{
    struct TCase {
        const char* Name;
        int LastId; // the last call to end: the placeholder or the conference call
    };
    for (const TCase& c : {TCase{"placeholder ends last", P}, TCase{"conference call ends last", 56}}) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Connected();
        SentText();
        if (c.LastId == P) {
            PlaceholderIn(LINECALLSTATE_CONNECTED);
        } else {
            FList->SetTAPICallId(56, tapi::HCALL(0x200));
            FList->SetCallStateByTAPICallId(tapi::HCALL(0x200), LINECALLSTATE_CONNECTED);
        }
        // The other call ending before the first one is kept back too.
        Do(std::make_unique<tel::MCallDropped>(nullptr, c.LastId == P ? 56 : P));
        State(A, LINECALLSTATE_IDLE);
        Do(std::make_unique<tel::MCallDropped>(nullptr, A));
        EXPECT_EQ(SentText(), QStringList());
        EXPECT_EQ(StateName(), QStringLiteral("SCall"));
        EXPECT_TRUE(FLog.Text().contains(QStringLiteral("There are still active calls")));
        if (c.LastId == P)
            State(P, LINECALLSTATE_IDLE);
        else
            FList->SetCallStateByTAPICallId(tapi::HCALL(0x200), LINECALLSTATE_IDLE);
        Do(std::make_unique<tel::MCallDropped>(nullptr, c.LastId));
        EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallDropped 7")});
        EXPECT_EQ(StateName(), QStringLiteral("SNoCall"));
        EXPECT_EQ(FList->InquiryCallContactId(), 0);
        EXPECT_EQ(FList->ConferenceCallContactId(), 0);
    }

    // Both ended before the first call's drop reached the controller: that drop reports the end,
    // and the placeholder's own drop after it is not reported again as the first call's.
    TearDown();
    SetUp();
    Connected();
    SentText();
    PlaceholderIn(LINECALLSTATE_IDLE);
    State(A, LINECALLSTATE_IDLE);
    Do(std::make_unique<tel::MCallDropped>(nullptr, A));
    Do(std::make_unique<tel::MCallDropped>(nullptr, P));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallDropped 7")});
    EXPECT_EQ(StateName(), QStringLiteral("SNoCall"));

    // While a real inquiry is set up the first call's end goes at once; the inquiry stays listed.
    TearDown();
    SetUp();
    Connected();
    Do(std::make_unique<tel::MInitiateInquiry>(nullptr, A, B, QStringLiteral("2002")));
    FList->SetTAPICallId(B, tapi::HCALL(0x100 + B));
    State(B, LINECALLSTATE_DIALING);
    SentText();
    State(A, LINECALLSTATE_IDLE);
    Do(std::make_unique<tel::MCallDropped>(nullptr, A));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallDropped 7")});
    EXPECT_EQ(StateName(), QStringLiteral("SNoCall"));
    EXPECT_EQ(FList->InquiryCallContactId(), B);
}

// The placeholder's hold events and digits are the first call's to the server (digits of 42
// through the port would stop telephony).
TEST_F(CiscoIP, ThePlaceholdersHoldEventsAndDigitsGoOutAsTheFirstCalls)
{
    Connected();
    SentText();
    Do(std::make_unique<tel::MCallMuted>(nullptr, P));
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, 56));
    Do(std::make_unique<tel::MDtmfSent>(nullptr, P));
    EXPECT_EQ(SentText(), (QStringList{QStringLiteral("MCallMuted 7"), QStringLiteral("MCallUnMuted 7"),
                                       QStringLiteral("MDtmfSent 7")}));
    EXPECT_FALSE(FLog.Text().contains(QStringLiteral("Unregistering telephony")));
}

// Alternate and a conference from the first call: hold the one, unhold the other at its hold.
TEST_F(CiscoIP, AlternateAndConferenceFromTheFirstCallRunAsHoldThenUnhold)
{
    FA = Call(A, LINECALLSTATE_ONHOLD, First);
    auto fb = Call(B, LINECALLSTATE_CONNECTED, Inquiry);
    In("SInquiryCallActive");
    Do(std::make_unique<tel::MAlternateCalls>(nullptr, B, A));
    EXPECT_EQ(fb->Names(), QStringList{QStringLiteral("MMuteCall")});
    State(B, LINECALLSTATE_ONHOLD);
    Do(std::make_unique<tel::MCallMuted>(nullptr, B));
    EXPECT_EQ(FA->Names(), QStringList{QStringLiteral("MUnMuteCall")});
    EXPECT_EQ(StateName(), QStringLiteral("SMuted"));
    State(A, LINECALLSTATE_CONNECTED);
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, A));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallsAlternated 7,8")});
    EXPECT_EQ(StateName(), QStringLiteral("SFirstCallActive"));

    // Back again from the first call.
    Do(std::make_unique<tel::MAlternateCalls>(nullptr, A, B));
    EXPECT_EQ(FA->Names(), (QStringList{QStringLiteral("MUnMuteCall"), QStringLiteral("MMuteCall")}));
    Do(std::make_unique<tel::MCallMuted>(nullptr, A));
    EXPECT_EQ(fb->Names(), (QStringList{QStringLiteral("MMuteCall"), QStringLiteral("MUnMuteCall")}));
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, B));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallsAlternated 8,7")});
    EXPECT_EQ(StateName(), QStringLiteral("SInquiryCallActive"));

    // A conference asked for with the first call active.
    In("SFirstCallActive");
    Do(std::make_unique<tel::MMakeConference>(nullptr, A, B, 0));
    EXPECT_EQ(FA->Names().last(), QStringLiteral("MMuteCall"));
    Do(std::make_unique<tel::MCallMuted>(nullptr, A));
    EXPECT_EQ(fb->Names().last(), QStringLiteral("MUnMuteCall"));
    EXPECT_EQ(StateName(), QStringLiteral("SMuted"));
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, B));
    auto conference = FMachines[FMachines.Count() - 1];
    EXPECT_EQ(conference->Names(), QStringList{QStringLiteral("MMakeConference")});
    EXPECT_EQ(SentText(), QStringList());

    // A transfer from the first call goes to the inquiry call at once, the ids exchanged.
    In("SFirstCallActive");
    Do(std::make_unique<tel::MTransferCall>(nullptr, A, B));
    ASSERT_EQ(fb->Names().last(), QStringLiteral("MTransferCall"));
    EXPECT_EQ(fb->At<tel::MTransferCall>(fb->Count() - 1)->ContactIdFirst(), B);
    EXPECT_EQ(StateName(), QStringLiteral("STransferInitiated"));
}

// The SCall rows an agent meets that no other test takes: the inquiry call connected or dropped
// with no ringback first, and the first call's end while the inquiry call is still active.
TEST_F(CiscoIP, TheRowsAnAgentMeets)
{
    struct TCase {
        const char* Name;
        std::function<void()> Event;
        QStringList Sent;
        const char* Next;
        int InquiryAfter; // the inquiry call's contact id listed afterwards
    };
    const std::vector<TCase> cases = {
        {"the inquiry connected without ringback",
         [&] {
             State(B, LINECALLSTATE_CONNECTED);
             Do(std::make_unique<tel::MCallConnected>(nullptr, B));
         },
         {QStringLiteral("MCallConnected 8")}, "SInquiryCallActive", B},
        {"the inquiry dropped without ringback",
         [&] {
             State(B, LINECALLSTATE_IDLE);
             Do(std::make_unique<tel::MCallDropped>(nullptr, B));
         },
         {QStringLiteral("MCallDropped 8")}, "SCall", B},
        {"the first call's end while the inquiry call is active",
         [&] {
             State(B, LINECALLSTATE_CONNECTED);
             Do(std::make_unique<tel::MCallConnected>(nullptr, B));
             SentText();
             In("SCall");
             State(A, LINECALLSTATE_IDLE);
             Do(std::make_unique<tel::MCallDropped>(nullptr, A));
         },
         {QStringLiteral("MCallDropped 7")}, "SNoCall", B},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Connected();
        Do(std::make_unique<tel::MInitiateInquiry>(nullptr, A, B, QStringLiteral("2002")));
        FList->SetTAPICallId(B, tapi::HCALL(0x100 + B));
        State(B, LINECALLSTATE_DIALING);
        SentText();
        c.Event();
        EXPECT_EQ(SentText(), c.Sent);
        EXPECT_EQ(StateName(), QString::fromLatin1(c.Next));
        EXPECT_EQ(FList->InquiryCallContactId(), c.InquiryAfter);
    }
}

} // namespace ControllerCiscoIPTestFile
