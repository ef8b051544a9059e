// The dApc call controller's rows against stand-in call machines: the direct transfer refused in
// the dispatch, the switch's want of resources, no retrieve of a lone call, and the retrieve that
// the switch completes.

#include "agent/telephony/StatesFSMCallControllerdApcU.h"
#include "agent/telephony/tests/ControllerHarness.h"

// This file's own names, apart from those of the test files compiled with it.
namespace ControllerdApcTestFile {

namespace tel = telephony;
using namespace tapi;

namespace
{

// First call A 7, inquiry call B 8.
constexpr int A = 7;
constexpr int B = 8;

class Dapc : public ::testing::Test, public TControllerHarness
{
protected:
    void SetUp() override { SetUpHarness(tel::DapcControllerDefinition()); }
    void TearDown() override { TearDownHarness(); }
    static std::unique_ptr<tel::TOperationFailedMsg> Failure(int Id, int ErrorNum, const char* Function)
    {
        return std::make_unique<tel::TOperationFailedMsg>(nullptr, ErrorNum, Id, 0, QString::fromLatin1(Function),
                                                          QString(), QString(), tel::TReason::tapiError);
    }
};

} // namespace

// Refused before any state sees it and named after itself, whatever its origin.
TEST_F(Dapc, DirectTransferIsRefusedInTheDispatchAndNamed)
{
    auto a = Call(A, LINECALLSTATE_CONNECTED);
    for (const char* state : {"SNoCall", "SCall", "SInquiryCallActive"}) {
        for (tel::TOrigin origin : {tel::TOrigin::gui, tel::TOrigin::server}) {
            In(state);
            auto op = std::make_unique<tel::MDirectTransferCall>(nullptr, A, QStringLiteral("3003"));
            op->SetOrigin(origin);
            Do(std::move(op));
            EXPECT_EQ(SentText(),
                      QStringList{QStringLiteral("TOperationFailedMsg 11003 notSupported directTransferCall")})
                << state;
            EXPECT_EQ(StateName(), QString::fromLatin1(state));
        }
    }
    EXPECT_EQ(a->Count(), 0u);
}

// 11010 of a make or an answer is the switch's want of resources; an answer whose call has gone
// is noCall all the same; other failures keep their reason.
TEST_F(Dapc, AMakeOrAnswerRefusedForWantOfResourcesSaysSo)
{
    struct TCase {
        const char* Name;
        int ErrorNum;
        bool Answer;
        int CallState;
        const char* Sent;
    };
    for (const TCase& c :
         {TCase{"make 11010", 11010, false, LINECALLSTATE_DIALTONE,
                "TOperationFailedMsg 11010 resourceUnavailable makeCall"},
          TCase{"make 11002", 11002, false, LINECALLSTATE_DIALTONE, "TOperationFailedMsg 11002 tapiError makeCall"},
          TCase{"answer 11010", 11010, true, LINECALLSTATE_OFFERING,
                "TOperationFailedMsg 11010 resourceUnavailable acceptIncCall"},
          TCase{"answer 11010, caller gone", 11010, true, LINECALLSTATE_IDLE,
                "TOperationFailedMsg 11010 noCall acceptIncCall"}}) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        if (c.Answer) {
            Call(A, LINECALLSTATE_OFFERING);
            Do(std::make_unique<tel::MAcceptIncCall>(nullptr, A));
        } else {
            Do(std::make_unique<tel::MMakeCall>(nullptr, A, QStringLiteral("555")));
        }
        State(A, c.CallState);
        Do(Failure(A, c.ErrorNum, c.Answer ? "MLineAnswer" : "MLineMakeCall"));
        EXPECT_EQ(SentText(), QStringList{QString::fromLatin1(c.Sent)});
    }
    // The same error of another operation keeps its reason.
    TearDown();
    SetUp();
    Call(A, LINECALLSTATE_CONNECTED);
    In("SCall");
    Do(std::make_unique<tel::MMuteCall>(nullptr, A));
    Do(Failure(A, 11010, "MLineHold"));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("TOperationFailedMsg 11010 tapiError muteCall")});
}

TEST_F(Dapc, ALoneCallIsNotRetrievedAndAnUnknownParkMethodIsRefused)
{
    auto a = Call(A, LINECALLSTATE_CONNECTED);
    In("SCall");
    Do(std::make_unique<tel::MRetrieveCall>(nullptr, A, B));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("TOperationFailedMsg 11003 wrongState retrieveCall")});
    Do(std::make_unique<tel::MParkContact>(nullptr, A, 0, QStringLiteral("xyz")));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("TOperationFailedMsg 11003 notSupported parkContact")});
    EXPECT_EQ(a->Count(), 0u);
    EXPECT_EQ(StateName(), QStringLiteral("SCall"));
    // The operation is over: the hang-up is a plain drop.
    Do(std::make_unique<tel::MCallDropped>(nullptr, A));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallDropped 7")});
}

// The retrieve drops the inquiry and leaves the first call to the switch: its unhold completes it.
TEST_F(Dapc, RetrieveDropsTheInquiryAndTheSwitchReconnectsTheFirstCall)
{
    auto a = Call(A, LINECALLSTATE_ONHOLD, First);
    auto b = Call(B, LINECALLSTATE_CONNECTED, TControllerHarness::Inquiry);
    In("SInquiryCallActive");
    Do(std::make_unique<tel::MRetrieveCall>(nullptr, A, B));
    EXPECT_EQ(b->Names(), QStringList{QStringLiteral("MDropCall")});
    EXPECT_EQ(StateName(), QStringLiteral("SRetrieveInitiated"));
    State(B, LINECALLSTATE_IDLE);
    Do(std::make_unique<tel::MCallDropped>(nullptr, B));
    EXPECT_EQ(a->Count(), 0u);
    EXPECT_EQ(SentText(), QStringList());
    Do(std::make_unique<tel::MCallUnMuted>(nullptr, A));
    EXPECT_EQ(SentText(), QStringList{QStringLiteral("MCallRetrieved 7,8")});
    EXPECT_EQ(StateName(), QStringLiteral("SCall"));
    EXPECT_EQ(a->Count(), 0u);
}

} // namespace ControllerdApcTestFile
