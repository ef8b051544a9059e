// The two-call operations of the Meridian family end to end: the real module, the simulated
// telephony server and the simulated PBX playing the line's switch, on a clock the test moves.
// First call A (2000), inquiry B (2001).

#include "agent/telephony/tests/EndToEndHarness.h"

// This file's own names, apart from those of the test files compiled with it.
namespace TelephonyMeridianEndToEndTestFile {

namespace {

using namespace endtoend;

constexpr int A = 2000;
constexpr int B = 2001;

template <const char* ProviderName, const char* ProfileName>
class Meridian : public EndToEnd {
public:
    QString Provider() const override { return QString::fromLatin1(ProviderName); }
    QString Profile() const override { return QString::fromLatin1(ProfileName); }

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
};

constexpr char kMca[] = "Meridian 1:st party MCA";
constexpr char kCtia[] = "Meridian 1:st party CTIA";
constexpr char kThird[] = "Meridian 3:rd party";
constexpr char kMeridianProfile[] = "Meridian 1:st party";

using Mca = Meridian<kMca, kMeridianProfile>;
using Ctia = Meridian<kCtia, kCtia>;

} // namespace

TEST_F(Mca, InquiryAlternateAndTransfer)
{
    StartAndOpen();
    Inquiry();
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineSetupTransfer")), 1);
    FTel->AlternateCalls(B, A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callsAlternated")));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineSwapHold")), 1);
    // Activating the active call: answered at once, no request.
    FTel->AlternateCalls(B, A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callsAlternated"), 2));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineSwapHold")), 1);
    FTel->TransferCall(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("callTransferred")));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineCompleteTransfer")), 1);
    EXPECT_EQ(FPbx->JoinedFarEnds().size(), 1);
    EXPECT_EQ(Count(QStringLiteral("callTransferred")), 1);
}

TEST_F(Mca, ConferenceThenTheAgentsDropEndsEveryLegWithOneDrop)
{
    StartAndOpen();
    Inquiry();
    FTel->MakeConference(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("conferenceCompleted")));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineCompleteTransfer")), 1);
    FTel->DropCall(B);
    ASSERT_TRUE(WaitFor(QStringLiteral("callDropped")));
    // The legs the drop ended send their own drops late. Each finds its call either already gone
    // from the list (it goes no further) or still there, and then the controller discards the drop
    // its machine passes on: which one is a matter of the threads' timing. Once the list's three
    // records (both parties and the conference call) have ended and the controller has refused a
    // later request, every late drop has been dealt with: exactly one went to the server.
    ASSERT_TRUE(ixotest::waitFor([&] { return LogText().count(QStringLiteral("Call deleted - ending after the linger")) >= 3; }))
        << LogText().toStdString();
    FTel->AlternateCalls(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    EXPECT_EQ(Count(QStringLiteral("callDropped")), 1);
    EXPECT_EQ(Count(QStringLiteral("callsAlternated")), 0);
}

TEST_F(Ctia, AlternateIsHoldThenUnholdNeverASwap)
{
    StartAndOpen();
    Inquiry();
    FTel->AlternateCalls(B, A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callsAlternated")));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineSwapHold")), 0);
    EXPECT_GE(FPbx->CountRequests(QStringLiteral("lineHold")), 1);
    EXPECT_GE(FPbx->CountRequests(QStringLiteral("lineUnhold")), 1);
    FTel->TransferCall(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("callTransferred")));
    // The first call's hold of the inquiry's set-up may reach the controller after the inquiry's
    // ringback (the two calls' machines post apart): only holds after the alternate count.
    const QStringList order = Received({QStringLiteral("callMuted"), QStringLiteral("callsAlternated")});
    EXPECT_FALSE(order.mid(order.indexOf(QStringLiteral("callsAlternated"))).contains(QStringLiteral("callMuted")))
        << order.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(Count(QStringLiteral("callsAlternated")), 1);
}

namespace {

constexpr char kCs1000[] = "Communication Server 1000";
using Third = Meridian<kThird, kThird>;
using Cs1000 = Meridian<kCs1000, kCs1000>;

} // namespace

TEST_F(Third, InquiryIsAConferenceSetUpAndAlternateMuteAndDtmfAreRefused)
{
    StartAndOpen();
    Inquiry();
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineSetupConference")), 1);
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineSetupTransfer")), 0);
    FTel->AlternateCalls(B, A);
    FTel->MuteCall(B);
    FTel->SendDtmf(B, QStringLiteral("1"));
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed"), 3));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineSwapHold")) + FPbx->CountRequests(QStringLiteral("lineHold"))
                  + FPbx->CountRequests(QStringLiteral("lineGenerateDigits")),
              0);
}

TEST_F(Third, ConferenceIsTheAddAndTransferIsTheAgentLeavingIt)
{
    StartAndOpen();
    Inquiry();
    FTel->TransferCall(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("callTransferred")));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineAddToConference")), 1);
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineDrop")), 1);
    EXPECT_EQ(FPbx->JoinedFarEnds(), QStringList{QStringLiteral("555+2002")});
    EXPECT_EQ(Count(QStringLiteral("callTransferred")), 1);
    EXPECT_EQ(Count(QStringLiteral("callDropped")), 0);
}

TEST_F(Third, MakeConferenceReportsOnce)
{
    StartAndOpen();
    Inquiry();
    FTel->MakeConference(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("conferenceCompleted")));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineAddToConference")), 1);
    EXPECT_EQ(Count(QStringLiteral("conferenceCompleted")), 1);
}

TEST_F(Cs1000, DigitsWaitOnTheClockRunByRun)
{
    StartAndOpen();
    OutgoingConnected();
    FTel->SendDtmf(A, QStringLiteral("1234567890,5"));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineGenerateDigits")));
    // Ten digits: 2,000 ms on the clock before the machine answers; then the pause and the 5.
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(50);
        return FPbx->CountRequests(QStringLiteral("lineGenerateDigits")) >= 2 && FServer.Count(QStringLiteral("dtmfSent")) >= 4;
    }));
    std::vector<std::int64_t> at;
    for (const tapi::TSimRequest& r : FPbx->Requests())
        if (r.Function == QLatin1StringView("lineGenerateDigits"))
            at.push_back(r.AtMs);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_GE(at[1] - at[0], 2000);
    EXPECT_EQ(FPbx->CancelledGenerations(), 0);
}

// The agent drops, or the far end hangs up, while a long digit string plays: the drop goes at
// once (the clock does not move past the digits' time) and no "dtmfSent" follows for the call,
// neither the machine's nor the switch's end of the digits.
class Cs1000Ends : public Cs1000, public ::testing::WithParamInterface<bool> {};

TEST_P(Cs1000Ends, AnEndDuringALongDigitWaitGoesAtOnceWithNoDtmfSent)
{
    const bool agentDrops = GetParam();
    StartAndOpen();
    const tapi::HCALL a = OutgoingConnected();
    FTel->SendDtmf(A, QString(12, QLatin1Char('7')));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineGenerateDigits")));
    if (agentDrops) {
        FTel->DropCall(A);
        ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDrop")));
    } else {
        FPbx->FarEndHangsUp(a);
    }
    ASSERT_TRUE(WaitFor(QStringLiteral("callDropped"))) << LogText().right(4000).toStdString();
    EXPECT_EQ(Count(QStringLiteral("dtmfSent")), 0);
    // The digits' time passes: the switch's end of them comes for a call that is gone. A new call
    // connects after the old call's messages were taken: nothing was sent for them.
    FClock.advance(3000);
    FTel->MakeCall(2002, QStringLiteral("556"));
    ASSERT_TRUE(WaitFor(QStringLiteral("ringbackDetected"), 2)) << LogText().right(4000).toStdString();
    EXPECT_EQ(Count(QStringLiteral("dtmfSent")), 0);
    EXPECT_EQ(Count(QStringLiteral("callDropped")), 1);
}

INSTANTIATE_TEST_SUITE_P(End, Cs1000Ends, ::testing::Values(true, false),
                         [](const auto& Info) { return std::string(Info.param ? "AgentDrops" : "FarEndHangsUp"); });

TEST_F(Cs1000, UnregisterDuringALongDigitWaitStopsAtOnce)
{
    // No driver pause: the stop's time is the calls' machines'.
    SetTelephonyDriverShutdownDelay(0);
    StartAndOpen();
    OutgoingConnected();
    FTel->SendDtmf(A, QString(60, QLatin1Char('1')));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineGenerateDigits")));
    // 60 digits are 12 s on the machine's clock, which moves slowly here: the stop ends the wait
    // long before.
    const std::int64_t at = FClock.NowMs();
    FTel->Unregister(QStringLiteral("test end"));
    EXPECT_TRUE(ixotest::waitFor([&] {
        FClock.advance(10);
        return FSMCallController() == nullptr && !TelephonyStopping() && tel::GlobalTAPIDriver() == nullptr;
    }));
    EXPECT_LT(FClock.NowMs() - at, 12000);
    EXPECT_EQ(tel::GlobalCallList(), nullptr);
    SetTelephonyDriverShutdownDelay(3000);
}

namespace {

// Three devices, 2001 to 2003; the agent's DN picks the line.
class ThirdOnDevices : public Third {
public:
    std::vector<tapi::TSimDevice> Devices() const override
    {
        std::vector<tapi::TSimDevice> devices;
        for (const char* dn : {"2001", "2002", "2003"}) {
            tapi::TSimDevice d;
            d.LineName = QStringLiteral("Line ") + QString::fromLatin1(dn);
            d.Addresses = {QString::fromLatin1(dn)};
            devices.push_back(d);
        }
        return devices;
    }
    QString Dn() const override { return FDn; }
    QString FDn = QStringLiteral("2002");
};

} // namespace

TEST_F(ThirdOnDevices, TheLineIsTheDnsDeviceAndOtherDevicesCallsAreUnseen)
{
    StartAndOpen();
    EXPECT_EQ(FTel->Dn(), QString()) << "the DN is not told at connect";
    // The server records a message before its handler has read it.
    ASSERT_TRUE(ixotest::waitFor([&] { return !FTel->DnStatus().isEmpty(); }));
    EXPECT_EQ(FTel->DnStatus(), QStringLiteral("ok"));
    EXPECT_TRUE(FPbx->IsLineOpen(1));
    EXPECT_FALSE(FPbx->IsLineOpen(0));
    EXPECT_FALSE(FPbx->IsLineOpen(2));
    tapi::TSimOffer elsewhere;
    elsewhere.CallerId = QStringLiteral("111");
    elsewhere.Device = 2;
    FPbx->OfferCall(elsewhere);
    tapi::TSimOffer here;
    here.CallerId = QStringLiteral("222");
    here.Device = 1;
    FPbx->OfferCall(here);
    ASSERT_TRUE(WaitFor(QStringLiteral("ringingDetected")));
    EXPECT_EQ(Count(QStringLiteral("ringingDetected")), 1);
    EXPECT_TRUE(Last(QStringLiteral("ringingDetected")).contains(QStringLiteral("222")));
}

TEST_F(ThirdOnDevices, ADnNoDeviceHasIsNotAccepted)
{
    FDn = QStringLiteral("2999");
    StartAndOpen();
    ASSERT_TRUE(ixotest::waitFor([&] { return !FTel->DnStatus().isEmpty(); }));
    EXPECT_EQ(FTel->DnStatus(), QStringLiteral("dnNotAcceptedByTelephony"));
}

// ---------------------------------------------------------------------------------------------
// Refusals, losses and timings of the two-call operations.

namespace {

} // namespace

TEST_F(Mca, ARefusedTransferIsATapiErrorAndTheInquiryStaysActive)
{
    StartAndOpen();
    Inquiry();
    FPbx->AddPolicy(QStringLiteral("lineCompleteTransfer"), {tapi::TSimPolicyKind::AsyncError, tapi::LINEERR_OPERATIONFAILED}, 0, 1);
    FTel->TransferCall(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    const QString failed = Last(QStringLiteral("operationFailed"));
    EXPECT_TRUE(Has(failed, {"errorNum=11002", "tapiError", "transferCall"})) << failed.toStdString();
    EXPECT_EQ(Count(QStringLiteral("callTransferred")), 0);
    // Still the inquiry, active: an alternate is a swap.
    FTel->AlternateCalls(B, A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callsAlternated")));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineSwapHold")), 1);
}

// A transfer is reported only once the switch accepted it. Not accepted (no reply, or a refusal
// that comes after the far ends hung up): no "callTransferred", both calls' ends reported. Pending
// with both calls up: operations are refused only until the transfer time-out.
enum class TAcceptance { NeverFarEndsHangUp, RefusedAfterFarEndsHungUp, NeverBothCallsUp };
const char* NameOf(TAcceptance A)
{
    switch (A) {
    case TAcceptance::NeverFarEndsHangUp: return "NeverAcceptedFarEndsHangUp";
    case TAcceptance::RefusedAfterFarEndsHungUp: return "RefusedAfterFarEndsHungUp";
    case TAcceptance::NeverBothCallsUp: return "NeverAcceptedBothCallsUp";
    }
    return "?";
}
void PrintTo(TAcceptance A, std::ostream* Os) { *Os << NameOf(A); }
class McaTransferAcceptance : public Mca, public ::testing::WithParamInterface<TAcceptance> {};

TEST_P(McaTransferAcceptance, ATransferIsReportedOnlyOnceTheSwitchAcceptedIt)
{
    const TAcceptance c = GetParam();
    StartAndOpen();
    const auto [a, b] = Inquiry();
    FPbx->AddPolicy(QStringLiteral("lineCompleteTransfer"),
                    c == TAcceptance::RefusedAfterFarEndsHungUp
                        ? tapi::TSimPolicy{tapi::TSimPolicyKind::AsyncError, tapi::LINEERR_OPERATIONFAILED, 1000}
                        : tapi::TSimPolicy{tapi::TSimPolicyKind::NoReply},
                    0, 1);
    FTel->TransferCall(A, B);
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineCompleteTransfer")));
    if (c != TAcceptance::NeverBothCallsUp) {
        FPbx->FarEndHangsUp(a);
        FPbx->FarEndHangsUp(b);
        // The refusal (1 s) or the time-out (5 s) ends it: both calls' ends, no transfer.
        ASSERT_TRUE(ixotest::waitFor([&] {
            FClock.advance(100);
            return Count(QStringLiteral("callDropped")) >= 2;
        })) << LogText().right(4000).toStdString();
        EXPECT_TRUE(Received({QStringLiteral("callDropped")}).size() == 2);
        EXPECT_EQ(Count(QStringLiteral("callTransferred")), 0);
        return;
    }
    // Pending: a drop is refused; after the time-out it goes through.
    FTel->DropCall(B);
    ASSERT_TRUE(ixotest::waitFor([&] { return Has(Last(QStringLiteral("operationFailed")), {"errorNum=11003"}); }));
    const int drops = FPbx->CountRequests(QStringLiteral("lineDrop"));
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(100);
        return LogText().contains(QStringLiteral("[STransferInitiated, TOperationFailedMsg] -> "));
    })) << LogText().right(4000).toStdString();
    FTel->DropCall(B);
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDrop"), drops + 1));
    EXPECT_EQ(Count(QStringLiteral("callTransferred")), 0);
}

INSTANTIATE_TEST_SUITE_P(Transfer, McaTransferAcceptance,
                         ::testing::Values(TAcceptance::NeverFarEndsHangUp, TAcceptance::RefusedAfterFarEndsHungUp,
                                           TAcceptance::NeverBothCallsUp),
                         [](const auto& Info) { return std::string(NameOf(Info.param)); });

// A transfer the switch accepts and of which only one leg goes idle: the time-out runs 5 s, then
// is noticed after a quiet queue wait (2 s); the idle leg is reported dropped and nothing failed.
class McaOneLegIdles : public Mca, public ::testing::WithParamInterface<bool> {};

TEST_P(McaOneLegIdles, TheIdleLegIsReportedDroppedAfterTheTimeOut)
{
    const bool firstIdles = GetParam();
    StartAndOpen();
    const auto [a, b] = Inquiry();
    FPbx->AddPolicy(QStringLiteral("lineCompleteTransfer"), {tapi::TSimPolicyKind::AsyncSuccess}, 0, 1);
    FTel->TransferCall(A, B);
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineCompleteTransfer")));
    const int dropped = Count(QStringLiteral("callDropped"));
    const std::int64_t at = FClock.NowMs();
    FPbx->SetCallState(firstIdles ? a : b, tapi::LINECALLSTATE_IDLE);
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(100);
        return Count(QStringLiteral("callDropped")) > dropped;
    }));
    EXPECT_GE(FClock.NowMs() - at, 5000);
    EXPECT_TRUE(Last(QStringLiteral("callDropped")).contains(Cid(firstIdles ? A : B)))
        << Last(QStringLiteral("callDropped")).toStdString();
    // Another quiet while: nothing more.
    for (int i = 0; i < 30; ++i)
        FClock.advance(100);
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_EQ(Count(QStringLiteral("callDropped")), dropped + 1);
    EXPECT_EQ(Count(QStringLiteral("operationFailed")), 0);
    EXPECT_EQ(Count(QStringLiteral("callTransferred")), 0);
}

INSTANTIATE_TEST_SUITE_P(Leg, McaOneLegIdles, ::testing::Values(false, true),
                         [](const auto& Info) { return std::string(Info.param ? "First" : "Inquiry"); });

TEST_F(Ctia, ConferenceIsHoldThenUnholdAndReportsOnce)
{
    StartAndOpen();
    Inquiry();
    FTel->MakeConference(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("conferenceCompleted")));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineSwapHold")), 0);
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineCompleteTransfer")), 1);
    EXPECT_EQ(Count(QStringLiteral("conferenceCompleted")), 1);
    // The conference mutes nothing: at most the inquiry's hold of A, whose report may reach the
    // controller after B's ringback (so it can arrive at any time before this point).
    EXPECT_LE(Count(QStringLiteral("callMuted")), 1);
    EXPECT_EQ(Count(QStringLiteral("callsAlternated")), 0);
}

TEST_F(Third, ARefusedAddAfterTheInquiryHungUpIsNoCallAndTheInquiryDropped)
{
    StartAndOpen();
    const auto [a, b] = Inquiry();
    (void)a;
    // The switch holds the add for a second, then refuses it.
    FPbx->AddPolicy(QStringLiteral("lineAddToConference"),
                    {tapi::TSimPolicyKind::AsyncError, tapi::LINEERR_INVALCALLHANDLE, 1000}, 0, 1);
    FTel->TransferCall(A, B);
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineAddToConference")));
    FPbx->FarEndHangsUp(b);
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(100);
        return Count(QStringLiteral("operationFailed")) >= 1 && Count(QStringLiteral("callDropped")) >= 1;
    }));
    const QString failed = Last(QStringLiteral("operationFailed"));
    EXPECT_TRUE(Has(failed, {"reason=noCall", "activeOperation=transferCall"})) << failed.toStdString();
    EXPECT_TRUE(Last(QStringLiteral("callDropped")).contains(Cid(B))) << Last(QStringLiteral("callDropped")).toStdString();
    EXPECT_EQ(Count(QStringLiteral("callTransferred")), 0);
}

TEST_F(Third, RetrieveUnholdsTheFirstCall)
{
    StartAndOpen();
    const auto [a, b] = Inquiry();
    (void)b;
    FTel->RetrieveCall(A, B);
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(20);
        return Count(QStringLiteral("callRetrieved")) >= 1;
    }));
    EXPECT_GE(FPbx->CountRequests(QStringLiteral("lineUnhold")), 1);
    EXPECT_EQ(FPbx->CallState(a), tapi::LINECALLSTATE_CONNECTED);
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_EQ(Count(QStringLiteral("callRetrieved")), 1);
    EXPECT_EQ(Count(QStringLiteral("operationFailed")), 0);
    // The agent goes on with A.
    FTel->DropCall(A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callDropped")));
    EXPECT_TRUE(Last(QStringLiteral("callDropped")).contains(Cid(A))) << Last(QStringLiteral("callDropped")).toStdString();
}

// The third-party family: the same scenarios on both of its switches.
template <class Base>
class ThirdFamily : public Base {
};
using ThirdAndCs1000 = ::testing::Types<Third, Cs1000>;
TYPED_TEST_SUITE(ThirdFamily, ThirdAndCs1000);

TYPED_TEST(ThirdFamily, ARefusedDialInAnInquiryDropsTheInquiryThenFails)
{
    this->StartAndOpen();
    this->OutgoingConnected();
    this->FPbx->AddPolicy(QStringLiteral("lineDial"), {tapi::TSimPolicyKind::AsyncError, tapi::LINEERR_INVALADDRESS}, 0, 1);
    this->FTel->InitiateInquiry(A, B, QStringLiteral("2002"));
    ASSERT_TRUE(this->WaitFor(QStringLiteral("operationFailed")));
    ASSERT_TRUE(this->WaitFor(QStringLiteral("callDropped")));
    const QStringList order = this->Received({QStringLiteral("callDropped"), QStringLiteral("operationFailed")});
    EXPECT_EQ(order.first(), QStringLiteral("callDropped")) << order.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(this->Last(QStringLiteral("callDropped")).contains(Cid(B)));
    const QString failed = this->Last(QStringLiteral("operationFailed"));
    EXPECT_TRUE(Has(failed, {"errorNum=11002", "tapiError", "initiateInquiry"})) << failed.toStdString();
    ASSERT_TRUE(this->WaitForRequest(QStringLiteral("lineDrop")));
}

TYPED_TEST(ThirdFamily, ACallConnectingAfterIdleIsDroppedAndNothingIsSent)
{
    this->StartAndOpen();
    const tapi::HCALL call = this->OutgoingConnected();
    const int drops = this->FPbx->CountRequests(QStringLiteral("lineDrop"));
    // The switch reports the call idle, then connected again before the idle was handled.
    this->FPbx->SetCallStates(call, {tapi::LINECALLSTATE_IDLE, tapi::LINECALLSTATE_CONNECTED});
    ASSERT_TRUE(this->WaitForRequest(QStringLiteral("lineDrop"), drops + 1));
    ASSERT_TRUE(this->WaitFor(QStringLiteral("callDropped")));
    ASSERT_TRUE(this->FPbx->WaitUntilDrained());
    EXPECT_EQ(this->FPbx->CountRequests(QStringLiteral("lineDrop")), drops + 1);
    EXPECT_EQ(this->FServer.Count(QStringLiteral("callConnected")), 1);
    EXPECT_EQ(this->FServer.Count(QStringLiteral("callDropped")), 1);
}

TYPED_TEST(ThirdFamily, BusyBeforeRingbackLeavesNoLiveHandle)
{
    const bool cs1000 = std::is_same_v<TypeParam, Cs1000>;
    this->StartAndOpen();
    this->FTel->MakeCall(2000, QStringLiteral("555"));
    ASSERT_TRUE(this->WaitForRequest(QStringLiteral("lineMakeCall")));
    const tapi::HCALL call = this->FPbx->LastCall();
    // Busy before any ringback, then the switch clears the call.
    this->FPbx->FarEndBusy(call);
    this->FPbx->SetCallState(call, tapi::LINECALLSTATE_IDLE);
    ASSERT_TRUE(ixotest::waitFor([&] {
        this->FClock.advance(20);
        return !this->FPbx->Calls().contains(call);
    }, 10s)) << this->FPbx->RequestNames().join(QLatin1Char(',')).toStdString() << " state " << this->FPbx->CallState(call);
    ASSERT_TRUE(this->FPbx->WaitUntilDrained());
    // Third party frees the call after IDLE; the CS1000 switch frees it itself.
    EXPECT_EQ(this->FPbx->CountRequests(QStringLiteral("lineDeallocateCall")), cs1000 ? 0 : 1);
    EXPECT_TRUE(this->FPbx->Calls().isEmpty());
}

} // namespace TelephonyMeridianEndToEndTestFile
