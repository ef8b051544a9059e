// The Alcatel third-party line end to end: the real module, the simulated telephony server and the
// simulated Alcatel switch (which offers a held call again once its consultation ends), on a
// clock the test moves. First call A (2000), inquiry B (2001).

#include "agent/telephony/tests/EndToEndHarness.h"

// This file's own names, apart from those of the test files compiled with it.
namespace TelephonyAlcatelEndToEndTestFile {

namespace
{

using namespace endtoend;

constexpr int A = 2000;
constexpr int B = 2001;

class AlcatelEndToEnd : public EndToEnd
{
public:
    QString Provider() const override { return QStringLiteral("Alcatel 3:rd party"); }
    QString Profile() const override { return QStringLiteral("Alcatel 3:rd party"); }

protected:
    // A connected, then the inquiry to "2002" answered: the handles of A and B.
    std::pair<tapi::HCALL, tapi::HCALL> Inquiry()
    {
        const tapi::HCALL a = OutgoingConnected();
        FTel->InitiateInquiry(A, B, QStringLiteral("2002"));
        EXPECT_TRUE(WaitForRequest(QStringLiteral("lineDial")));
        const tapi::HCALL b = FPbx->LastCall();
        EXPECT_TRUE(WaitFor(QStringLiteral("ringbackDetected"), 2));
        FPbx->FarEndAnswers(b);
        EXPECT_TRUE(WaitFor(QStringLiteral("callConnected"), 2));
        return {a, b};
    }
    int Count(const QString& Identifier) const { return int(Received({Identifier}).size()); }
    // Moves the clock until the switch's recall of A has reached the call list.
    bool Recalled()
    {
        return ixotest::waitFor([&] {
            FClock.advance(50);
            auto list = tel::GlobalCallList();
            return list && list->IsInOfferingCallState(A);
        });
    }
    // The requests made on a call handle.
    int CountOn(const QString& Function, tapi::HCALL Call) const
    {
        int n = 0;
        for (const tapi::TSimRequest& r : FPbx->Requests())
            if (r.Function == Function && !r.Args.isEmpty() && r.Args.first() == QString::number(Call))
                ++n;
        return n;
    }
};

} // namespace

// B's far end hangs up; the switch rings A back; the retrieve answers it.
TEST_F(AlcatelEndToEnd, RetrieveAfterTheRecallAnswersTheFirstCall)
{
    StartAndOpen();
    const auto [a, b] = Inquiry();
    FPbx->FarEndHangsUp(b);
    ASSERT_TRUE(WaitFor(QStringLiteral("callDropped")));
    EXPECT_TRUE(Last(QStringLiteral("callDropped")).contains(Cid(B)));
    ASSERT_TRUE(Recalled());
    FTel->RetrieveCall(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("callRetrieved")));
    EXPECT_EQ(CountOn(QStringLiteral("lineAnswer"), a), 1);
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineUnhold")), 0);
    EXPECT_EQ(Count(QStringLiteral("ringingDetected")), 0) << "the recall's ringing is the switch's own";
    EXPECT_EQ(Count(QStringLiteral("callRetrieved")), 1);
}

// A retrieve asked for before the recall waits for the ringing.
TEST_F(AlcatelEndToEnd, RetrieveBeforeTheRecallWaitsForTheRinging)
{
    StartAndOpen();
    const auto [a, b] = Inquiry();
    FPbx->FarEndHangsUp(b);
    ASSERT_TRUE(WaitFor(QStringLiteral("callDropped")));
    FTel->RetrieveCall(A, B);
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(50);
        return FServer.Count(QStringLiteral("callRetrieved")) >= 1;
    }));
    EXPECT_EQ(CountOn(QStringLiteral("lineAnswer"), a), 1);
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineUnhold")), 0);
    EXPECT_EQ(Count(QStringLiteral("ringingDetected")), 0);
    EXPECT_EQ(Count(QStringLiteral("operationFailed")), 0);
}

// With B connected the retrieve drops B (its drop is not reported), then answers the recall.
TEST_F(AlcatelEndToEnd, RetrieveWithTheInquiryConnectedDropsItThenAnswersTheRecall)
{
    StartAndOpen();
    const auto [a, b] = Inquiry();
    FTel->RetrieveCall(A, B);
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDrop")));
    EXPECT_EQ(CountOn(QStringLiteral("lineDrop"), b), 1);
    // B's end has reached its machines (they free its handle) before the switch's recall comes.
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDeallocateCall")));
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(50);
        return FServer.Count(QStringLiteral("callRetrieved")) >= 1;
    }));
    EXPECT_EQ(CountOn(QStringLiteral("lineAnswer"), a), 1);
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineUnhold")), 0);
    EXPECT_EQ(Count(QStringLiteral("callDropped")), 0) << "B's drop is the retrieve's";
    EXPECT_EQ(Count(QStringLiteral("ringingDetected")), 0);
}

// The switch refuses the answer: a failure of the retrieve, then B's drop; back with one call.
TEST_F(AlcatelEndToEnd, ARefusedAnswerFailsTheRetrieveAndReportsTheInquiryDropped)
{
    FPbx->AddPolicy(QStringLiteral("lineAnswer"),
                    {tapi::TSimPolicyKind::ImmediateError, tapi::LINEERR_INVALCALLSTATE}, 0, 1);
    StartAndOpen();
    Inquiry();
    FTel->RetrieveCall(A, B);
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDeallocateCall")));
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(50);
        return FServer.Count(QStringLiteral("operationFailed")) >= 1 &&
               FServer.Count(QStringLiteral("callDropped")) >= 1;
    }));
    const QString failed = Last(QStringLiteral("operationFailed"));
    EXPECT_TRUE(Has(failed, {"errorNum=11002", "tapiError", "retrieveCall"})) << failed.toStdString();
    EXPECT_TRUE(Last(QStringLiteral("callDropped")).contains(Cid(B)));
    EXPECT_EQ(Count(QStringLiteral("callRetrieved")), 0);
    // In the one-call state again: a second retrieve answers A, which still rings.
    FTel->RetrieveCall(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("callRetrieved")));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineUnhold")), 0);
}

// Back to A, then the transfer or the conference goes to the calls at once: one
// lineCompleteTransfer with B held and A connected, no second swap.
class AlcatelFromTheFirstCall : public AlcatelEndToEnd, public ::testing::WithParamInterface<bool>
{
};

TEST_P(AlcatelFromTheFirstCall, TransferOrConferenceGoesAtOnce)
{
    const bool conference = GetParam();
    StartAndOpen();
    const auto [a, b] = Inquiry();
    FTel->AlternateCalls(B, A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callsAlternated")));
    if (conference)
        FTel->MakeConference(A, B);
    else
        FTel->TransferCall(A, B);
    ASSERT_TRUE(
        WaitFor(conference ? QStringLiteral("conferenceCompleted") : QStringLiteral("callTransferred")));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineSwapHold")), 1) << "no second swap";
    ASSERT_EQ(FPbx->CountRequests(QStringLiteral("lineCompleteTransfer")), 1);
    for (const tapi::TSimRequest& r : FPbx->Requests())
        if (r.Function == QLatin1StringView("lineCompleteTransfer")) {
            EXPECT_EQ(r.Args.value(0), QString::number(b));
            EXPECT_EQ(r.Args.value(1), QString::number(a));
        }
    if (conference) {
        // The conference refuses mute.
        FTel->MuteCall(B);
        ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
        const QString failed = Last(QStringLiteral("operationFailed"));
        EXPECT_TRUE(Has(failed, {"errorNum=11003", "notSupported", "muteCall"})) << failed.toStdString();
        EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineHold")), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Alcatel, AlcatelFromTheFirstCall, ::testing::Bool(), [](const auto& Info) {
    return Info.param ? std::string("Conference") : std::string("Transfer");
});

TEST_F(AlcatelEndToEnd, DirectTransferIsRefusedWithoutARequest)
{
    StartAndOpen();
    OutgoingConnected();
    FPbx->ClearRequests();
    FTel->DirectTransferCall(A, QStringLiteral("3003"));
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    const QString failed = Last(QStringLiteral("operationFailed"));
    EXPECT_TRUE(Has(failed, {"errorNum=11003", "notSupported", "directTransferCall"}))
        << failed.toStdString();
    EXPECT_EQ(FPbx->Requests().size(), 0u);
}

// The switch reports a hold before a new call's dial tone: no failure, the call goes on.
TEST_F(AlcatelEndToEnd, AHoldBeforeTheDialToneIsNoFailure)
{
    tapi::TPbxProfile profile = *tapi::FindPbxProfile(QStringLiteral("Alcatel 3:rd party"));
    auto& makeCall = profile.Sequences[QStringLiteral("lineMakeCall")];
    makeCall.insert(makeCall.begin() + 1,
                    tapi::TSimStep::State(tapi::TSimRole::Call, tapi::LINECALLSTATE_ONHOLD));
    FPbx->SetProfile(profile);
    StartAndOpen();
    OutgoingConnected();
    EXPECT_EQ(Count(QStringLiteral("operationFailed")), 0);
}

} // namespace TelephonyAlcatelEndToEndTestFile
