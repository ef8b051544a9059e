// The Alcatel third-party call controller's rows against stand-in call machines: the direct
// transfer refused in the dispatch, the retrieve by answer, its failures, conference and transfer
// from the first call at once, and mute refused in a conference.

#include "agent/telephony/StatesFSMCallControllerAlcatel3rdU.h"
#include "agent/telephony/tests/ControllerHarness.h"

// This file's own names, apart from those of the test files compiled with it.
namespace ControllerAlcatelTestFile {

namespace tel = telephony;
using namespace tapi;

namespace
{

// First call A 7, inquiry call B 8, a conference call 56 until it connects.
constexpr int A = 7;
constexpr int B = 8;

class Alcatel : public ::testing::Test, public TControllerHarness
{
protected:
    void SetUp() override { SetUpHarness(tel::AlcatelThirdControllerDefinition()); }
    void TearDown() override { TearDownHarness(); }
    // A held, B active.
    void Inquiry(int BState = LINECALLSTATE_CONNECTED, const char* StateName = "SInquiryCallActive")
    {
        FA = Call(A, LINECALLSTATE_ONHOLD, First);
        FB = Call(B, BState, TControllerHarness::Inquiry);
        In(StateName);
    }
    static std::unique_ptr<tel::TOperationFailedMsg> Failure(int Id, tel::TReason Reason,
                                                             const char* Function)
    {
        return std::make_unique<tel::TOperationFailedMsg>(
            nullptr, 11002, Id, 0, QString::fromLatin1(Function), QString(), QString(), Reason);
    }

    std::shared_ptr<TMachineJournal> FA, FB;
};

} // namespace

// Refused before any state sees it, whatever the state; of origin server it names the agent's
// operation then, and without one nothing is sent.
TEST_F(Alcatel, DirectTransferIsRefusedInTheDispatch)
{
    Inquiry();
    for (const char* state : {"SNoCall", "SCall", "SInquiryCallActive", "SConference"}) {
        In(state);
        Do(std::make_unique<tel::MDirectTransferCall>(nullptr, A, QStringLiteral("3003")));
        EXPECT_EQ(SentText(),
                  QStringList{QStringLiteral("TOperationFailedMsg 11003 notSupported directTransferCall")})
            << state;
        EXPECT_EQ(StateName(), QString::fromLatin1(state));
    }
    auto op = std::make_unique<tel::MDirectTransferCall>(nullptr, A, QStringLiteral("3003"));
    op->SetOrigin(tel::TOrigin::server);
    Do(std::move(op));
    EXPECT_EQ(SentText(), QStringList());
    EXPECT_EQ(FA->Count() + FB->Count(), 0u);
    EXPECT_FALSE(FLog.Text().contains(QStringLiteral(", MDirectTransferCall]")));
}

// The retrieve in SCall: drop a live inquiry; else answer the first call when it is offered
// again, or wait for its ringing (answered once).
TEST_F(Alcatel, RetrieveAnswersTheOfferedFirstCallOrWaitsForItsRinging)
{
    struct TCase {
        const char* Name;
        int AState, BState;
        QStringList ToA, ToB;
        bool DropPerformed;
    };
    const QStringList accept{QStringLiteral("MAcceptIncCall")};
    for (const TCase& c : {TCase{"offered", LINECALLSTATE_OFFERING, LINECALLSTATE_IDLE, accept, {}, false},
                           TCase{"held", LINECALLSTATE_ONHOLD, LINECALLSTATE_IDLE, {}, {}, false},
                           TCase{"inquiry live",
                                 LINECALLSTATE_ONHOLD,
                                 LINECALLSTATE_CONNECTED,
                                 {},
                                 {QStringLiteral("MDropCall")},
                                 true}}) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Inquiry(c.BState, "SCall");
        State(A, c.AState);
        Do(std::make_unique<tel::MRetrieveCall>(nullptr, A, B));
        EXPECT_EQ(FA->Names(), c.ToA);
        EXPECT_EQ(FB->Names(), c.ToB);
        EXPECT_EQ(StateName(), QStringLiteral("SRetrieveInitiated"));
        EXPECT_EQ(SentText(), QStringList());
        // The inquiry's drop is the retrieve's; the ringing answers A once.
        Do(std::make_unique<tel::MCallDropped>(nullptr, B));
        Do(std::make_unique<tel::MRingingDetected>(nullptr, A, QString()));
        Do(std::make_unique<tel::MRingingDetected>(nullptr, A, QString()));
        EXPECT_EQ(FA->Names(), accept);
        EXPECT_EQ(SentText(), QStringList());
        Do(std::make_unique<tel::MCallUnMuted>(nullptr, A));
        EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallRetrieved 7,8")});
        EXPECT_EQ(StateName(), QStringLiteral("SCall"));
    }
}

TEST_F(Alcatel, RetrieveFailuresGoWhereTheFailedRequestSays)
{
    struct TCase {
        const char* Name;
        int BState;
        tel::TReason Reason;
        const char* Function;
        QStringList Sent;
        const char* Next;
    };
    const QString failed = QStringLiteral("TOperationFailedMsg 11002 tapiError retrieveCall");
    for (const TCase& c : {
             TCase{"answer refused",
                   LINECALLSTATE_CONNECTED,
                   tel::TReason::tapiError,
                   "MLineAnswer",
                   {failed, QStringLiteral("MCallDropped 8")},
                   "SCall"},
             TCase{"unhold failed",
                   LINECALLSTATE_CONNECTED,
                   tel::TReason::tapiError,
                   "MLineUnhold",
                   {failed},
                   "SRetrieveInitiated"},
             TCase{"wrong state, inquiry live",
                   LINECALLSTATE_CONNECTED,
                   tel::TReason::wrongState,
                   "MLineAnswer",
                   {QStringLiteral("TOperationFailedMsg 11002 wrongState retrieveCall")},
                   "SInquiryCallActive"},
             TCase{"drop failed, inquiry idle",
                   LINECALLSTATE_IDLE,
                   tel::TReason::tapiError,
                   "MLineDrop",
                   {},
                   "SRetrieveInitiated"},
         }) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Inquiry(LINECALLSTATE_CONNECTED);
        Do(std::make_unique<tel::MRetrieveCall>(nullptr, A, B)); // drops B: FDropCallPerformed
        State(B, c.BState);
        Do(Failure(A, c.Reason, c.Function));
        EXPECT_EQ(SentText(), c.Sent);
        EXPECT_EQ(StateName(), QString::fromLatin1(c.Next));
    }
}

// With the first call active the transfer goes to the inquiry's call and the conference to the
// conference call at once, first and inquiry exchanged.
TEST_F(Alcatel, TransferAndConferenceFromTheFirstCallGoAtOnceExchanged)
{
    Inquiry(LINECALLSTATE_ONHOLD, "SFirstCallActive");
    State(A, LINECALLSTATE_CONNECTED);
    Do(std::make_unique<tel::MTransferCall>(nullptr, A, B));
    ASSERT_EQ(FB->Names(), QStringList{QStringLiteral("MTransferCall")});
    EXPECT_EQ(FB->At<tel::MTransferCall>(0)->ContactIdFirst(), B);
    EXPECT_EQ(FB->At<tel::MTransferCall>(0)->ContactIdInquiry(), A);
    EXPECT_EQ(FA->Count(), 0u);
    EXPECT_EQ(StateName(), QStringLiteral("STransferInitiated"));

    In("SFirstCallActive");
    Do(std::make_unique<tel::MMakeConference>(nullptr, A, B, 0));
    auto conference = FMachines[FMachines.Count() - 1];
    ASSERT_EQ(conference->Names(), QStringList{QStringLiteral("MMakeConference")});
    EXPECT_EQ(conference->At<tel::MMakeConference>(0)->ContactIdFirst(), B);
    EXPECT_EQ(conference->At<tel::MMakeConference>(0)->ContactIdInquiry(), A);
    EXPECT_EQ(StateName(), QStringLiteral("SFirstCallActive"));
    // The calls' events while it is made are kept back; the conference call's connect completes it.
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, B));
    EXPECT_EQ(StateName(), QStringLiteral("SInquiryCallActive"));
    Do(std::make_unique<tel::MCallConnected>(nullptr, 56));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MConferenceCompleted 7,8")});
    EXPECT_EQ(StateName(), QStringLiteral("SConference"));

    // Mute is refused there; the hold event goes to the server with an entry.
    Do(std::make_unique<tel::MMuteCall>(nullptr, B));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("TOperationFailedMsg 11003 notSupported muteCall")});
    Do(std::make_unique<tel::MCallMuted>(nullptr, B));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallMuted 8")});
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("Unexpected message")));
}

// In SCall the ringing is kept back, and the first call dropped while the inquiry is being set
// up is a plain drop: no failure, the inquiry call stays listed.
TEST_F(Alcatel, OneCallStateKeepsTheRingingBackAndReportsAFirstCallDroppedDuringTheInquirysSetUp)
{
    FA = Call(A, LINECALLSTATE_CONNECTED);
    In("SCall");
    Do(std::make_unique<tel::MRingingDetected>(nullptr, A, QString()));
    EXPECT_EQ(SentText(), QStringList());
    Do(std::make_unique<tel::MInitiateInquiry>(nullptr, A, B, QStringLiteral("2002")));
    ASSERT_EQ(FList->InquiryCallContactId(), B);
    Do(std::make_unique<tel::MCallDropped>(nullptr, A));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallDropped 7")});
    EXPECT_EQ(StateName(), QStringLiteral("SNoCall"));
    EXPECT_EQ(FList->InquiryCallContactId(), B);
}

} // namespace ControllerAlcatelTestFile
