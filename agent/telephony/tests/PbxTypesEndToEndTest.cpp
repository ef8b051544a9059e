// Every PBX type the module runs, one table: each provider record drives the same scenarios end
// to end (line, a call in, a call out, hold, digits, two calls, the stop with two calls up) and
// says where the types differ. The other telephony families add their records.

#include "agent/telephony/tests/EndToEndHarness.h"

// This file's own names, apart from those of the test files compiled with it.
namespace PbxTypesEndToEndTestFile {

namespace {

using namespace endtoend;

struct TPbxRecord {
    const char* Provider; // as the registry names it, a note in parentheses
    const char* Profile;
    bool AlternateRefused; // 11003 notSupported "alternateCalls", no request at the PBX
    const char* AlternateRequest; // the request an alternate makes at the PBX
    // "dtmfSent" a digit run gives: the switch's end of the digits, or the machine's reply to the
    // request; Communication Server 1000 gives both (its reply after the wait, and the end).
    int DtmfSentPerRun;
    // The request that carries a transfer to the switch.
    const char* TransferRequest;
    // The request whose answer holds the first call for an inquiry ("": the switch holds it
    // itself as the inquiry's call is made).
    const char* InquiryHoldRequest;
    // The request that makes the inquiry's call, and the DN the line tells at connect.
    const char* InquiryRequest = "lineDial";
    const char* DnAtConnect = "";
    // "muteCall" on one call: 11003 notSupported, no request at the PBX.
    bool MuteRefused = false;
    // Start-up waits on the clock before it asks for the device (the test moves the clock).
    bool StartupWaits = false;
};

void PrintTo(const TPbxRecord& R, std::ostream* Os)
{
    *Os << R.Provider;
}

const std::vector<TPbxRecord>& Records()
{
    static const std::vector<TPbxRecord> records = {
        {"Meridian 1:st party MCA (site A)", "Meridian 1:st party", false, "lineSwapHold", 1, "lineCompleteTransfer", "lineSetupTransfer"},
        {"Meridian 1:st party (site A)", "Meridian 1:st party", false, "lineSwapHold", 1, "lineCompleteTransfer", "lineSetupTransfer"},
        {"Meridian 1:st party CTIA (site B)", "Meridian 1:st party CTIA", false, "lineHold", 1, "lineCompleteTransfer", "lineSetupTransfer"},
        {"Meridian 3:rd party (site C)", "Meridian 3:rd party", true, "", 1, "lineAddToConference", "lineSetupConference"},
        {"Communication Server 1000 (site D)", "Communication Server 1000", true, "", 2, "lineAddToConference", "lineSetupConference"},
        {"MD110 1:st party (site E)", "MD110 1:st party", false, "lineSwapHold", 1, "lineCompleteTransfer", "lineHold", "lineMakeCall", "1000"},
        {"MD110 3:rd party (site F)", "MD110 3:rd party", false, "lineSwapHold", 1, "lineCompleteTransfer", "lineHold", "lineMakeCall", ""},
        {"Alcatel 3:rd party (site G)", "Alcatel 3:rd party", false, "lineSwapHold", 1, "lineCompleteTransfer", "lineSetupTransfer"},
        {"dApc (site H)", "dApc", false, "lineSwapHold", 1, "lineCompleteTransfer", "lineSetupTransfer"},
        {"MD110 Mobile Extension (site J)", "MD110 Mobile Extension", false, "lineSwapHold", 1, "lineCompleteTransfer", "lineHold", "lineDial", "", true},
        {"Cisco IP (site Cisco)", "Cisco IP", false, "lineHold", 1, "lineCompleteTransfer", "", "lineMakeCall", ""},
        {"Centrex 1:st party (site K)", "Centrex 1:st party", false, "lineSwapHold", 1, "lineCompleteTransfer", "", "lineMakeCall", "1000", false, true},
    };
    return records;
}

// The scenarios' first call A and inquiry B.
constexpr int A = 2000;
constexpr int B = 2001;

// A fixture on one provider record (the test's parameter or part of it).
class PbxTypeFixture : public EndToEnd {
public:
    virtual const TPbxRecord& Record() const = 0;
    QString Provider() const override { return QString::fromLatin1(Record().Provider); }
    QString Profile() const override { return QString::fromLatin1(Record().Profile); }
    bool StartupWaitsOnClock() const override { return Record().StartupWaits; }

protected:
    // Waits for the Count-th message, moving the clock (digit pauses and waits run on it).
    bool Until(const char* Identifier, int Count, int StepMs = 20)
    {
        return ixotest::waitFor([&] {
            FClock.advance(StepMs);
            return FServer.Count(QString::fromLatin1(Identifier)) >= Count;
        });
    }
    int Count(const char* Identifier) const { return FServer.Count(QString::fromLatin1(Identifier)); }
    // A out to "555", connected (the N-th "callConnected"): its handle.
    tapi::HCALL CallOut(int N)
    {
        const int made = FPbx->CountRequests(QStringLiteral("lineMakeCall"));
        FTel->MakeCall(A, QStringLiteral("555"));
        EXPECT_TRUE(WaitForRequest(QStringLiteral("lineMakeCall"), made + 1));
        const tapi::HCALL a = FPbx->LastCall();
        FPbx->FarEndAnswers(a);
        EXPECT_TRUE(Until("callConnected", N));
        return a;
    }
    // The inquiry B to "2002", answered (the N-th "callConnected"): its handle.
    tapi::HCALL Inquiry(int N)
    {
        const QString request = QString::fromLatin1(Record().InquiryRequest);
        const int made = FPbx->CountRequests(request);
        FTel->InitiateInquiry(A, B, QStringLiteral("2002"));
        EXPECT_TRUE(WaitForRequest(request, made + 1));
        const tapi::HCALL b = FPbx->LastCall();
        FPbx->FarEndAnswers(b);
        EXPECT_TRUE(Until("callConnected", N));
        return b;
    }
};

class PbxTypes : public PbxTypeFixture, public ::testing::WithParamInterface<TPbxRecord> {
public:
    const TPbxRecord& Record() const override { return GetParam(); }
};

} // namespace

TEST_P(PbxTypes, LineCallsHoldDigitsTwoCallsAndTheStop)
{
    const TPbxRecord& r = GetParam();
    StartAndOpen();
    EXPECT_EQ(FTel->DnStatus(), QStringLiteral("ok"));
    EXPECT_EQ(FTel->Dn(), QString::fromLatin1(r.DnAtConnect)) << "the DN rule of the provider";

    // A call in: one contact id, the caller's number, the caller hangs up.
    tapi::TSimOffer offer;
    offer.CallerId = QStringLiteral("0461234");
    const tapi::HCALL incoming = FPbx->OfferCall(offer);
    ASSERT_TRUE(Until("ringingDetected", 1));
    EXPECT_EQ(FServer.Count(QStringLiteral("createContactId")), 1);
    EXPECT_TRUE(Last(QStringLiteral("ringingDetected")).contains(QStringLiteral("0461234")));
    FTel->AcceptIncCall(1000);
    ASSERT_TRUE(Until("callConnected", 1));
    FPbx->FarEndHangsUp(incoming);
    ASSERT_TRUE(Until("callDropped", 1));

    // A call out: the number's dial digits only.
    FTel->MakeCall(2000, QStringLiteral("+46 (8) 555-12 34#"));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineMakeCall")));
    EXPECT_TRUE(FPbx->Requests().back().Args.contains(QStringLiteral("4685551234#")))
        << FPbx->Requests().back().Args.join(QLatin1Char(',')).toStdString();
    FPbx->FarEndAnswers(FPbx->LastCall());
    ASSERT_TRUE(Until("callConnected", 2));

    // Hold and back (or the refusal); digits in two runs.
    FTel->MuteCall(2000);
    if (r.MuteRefused) {
        ASSERT_TRUE(Until("operationFailed", 1));
        const QString failed = Last(QStringLiteral("operationFailed"));
        EXPECT_TRUE(failed.contains(QStringLiteral("errorNum=11003")) && failed.contains(QStringLiteral("notSupported"))
                    && failed.contains(QStringLiteral("muteCall")))
            << failed.toStdString();
        EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineHold")), 0);
    } else {
        ASSERT_TRUE(Until("callMuted", 1));
        FTel->UnmuteCall(2000);
        ASSERT_TRUE(Until("callUnmuted", 1));
    }
    FTel->SendDtmf(2000, QStringLiteral("1,2"));
    // Third party answers before its driver has made the request: both are waited for.
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(20);
        return FServer.Count(QStringLiteral("dtmfSent")) >= 2 * r.DtmfSentPerRun
               && FPbx->CountRequests(QStringLiteral("lineGenerateDigits")) >= 2;
    }));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineGenerateDigits")), 2);
    EXPECT_EQ(FPbx->CancelledGenerations(), 0);

    // Two calls: the inquiry, then an alternate or its refusal.
    const int made = FPbx->CountRequests(QString::fromLatin1(r.InquiryRequest));
    FTel->InitiateInquiry(2000, 2001, QStringLiteral("2002"));
    ASSERT_TRUE(WaitForRequest(QString::fromLatin1(r.InquiryRequest), made + 1));
    FPbx->FarEndAnswers(FPbx->LastCall());
    ASSERT_TRUE(Until("callConnected", 3));
    FPbx->ClearRequests();
    FTel->AlternateCalls(2001, 2000);
    if (r.AlternateRefused) {
        ASSERT_TRUE(Until("operationFailed", r.MuteRefused ? 2 : 1));
        const QString failed = Last(QStringLiteral("operationFailed"));
        EXPECT_TRUE(failed.contains(QStringLiteral("errorNum=11003")) && failed.contains(QStringLiteral("notSupported"))
                    && failed.contains(QStringLiteral("alternateCalls")))
            << failed.toStdString();
        EXPECT_EQ(FPbx->Requests().size(), 0u) << "no request at the PBX";
    } else {
        ASSERT_TRUE(Until("callsAlternated", 1));
        EXPECT_GE(FPbx->CountRequests(QString::fromLatin1(r.AlternateRequest)), 1);
    }

    // The stop with two calls up: every thread ends and the globals are cleared (TearDown waits).
    FTel->Unregister(QStringLiteral("test end"));
    WaitForStop();
    EXPECT_EQ(tel::GlobalCallList(), nullptr);
    EXPECT_EQ(FSMCallController(), nullptr);
}

TEST_P(PbxTypes, TheLineGoingOutOfServiceMidCallStopsTelephony)
{
    StartAndOpen();
    ASSERT_EQ(FTel->DnStatus(), QStringLiteral("ok"));
    OutgoingConnected();
    FPbx->LineOutOfService();
    WaitForStop();
    EXPECT_EQ(tel::GlobalCallList(), nullptr);
    EXPECT_EQ(tel::GlobalTAPIDriver(), nullptr);
    EXPECT_FALSE(FPbx->IsLineOpen());
}

// The inquiry's hold of A is the inquiry's, also when a request the line refuses comes between
// the switch's hold and its report reaching the controller: the refusal answers that request only,
// and the hold never reaches the server as "callMuted". The switch's answers to the inquiry wait on
// the clock, A's hold first (a switch that holds A itself reports it late), so the test puts the
// refusal in that window and lets the hold reach the controller before the inquiry's call goes on.
TEST_P(PbxTypes, ARefusalWhileTheInquirysHoldIsOnItsWayKeepsTheInquiryPending)
{
    const TPbxRecord& r = GetParam();
    constexpr int lag = 100;
    tapi::TPbxProfile profile = *tapi::FindPbxProfile(Profile());
    // The request that holds A, or the inquiry's make call on a switch that holds A itself.
    const bool holdsItself = QString::fromLatin1(r.InquiryHoldRequest).isEmpty();
    const QString request = QString::fromLatin1(holdsItself ? r.InquiryRequest : r.InquiryHoldRequest);
    if (holdsItself)
        profile.HoldsConnectedOnMakeCall = false;
    constexpr tapi::DWORD held = tapi::LINECALLSTATE_ONHOLD | tapi::LINECALLSTATE_ONHOLDPENDTRANSFER
                                 | tapi::LINECALLSTATE_ONHOLDPENDCONF | tapi::LINECALLSTATE_CONFERENCED;
    for (tapi::TSimStep& step : profile.Sequences[request]) {
        const bool holdOfA = step.Kind == tapi::TSimStep::CallState && step.Role == tapi::TSimRole::Call && (step.Value & held);
        step.DelayMs += holdOfA ? lag : 2 * lag;
    }
    StartAndOpen();
    const tapi::HCALL a = CallOut(1);
    FPbx->SetProfile(profile);

    const int made = FPbx->CountRequests(request);
    FTel->InitiateInquiry(A, B, QStringLiteral("2002"));
    ASSERT_TRUE(WaitForRequest(request, made + 1));
    if (holdsItself)
        FPbx->SetCallState(a, tapi::LINECALLSTATE_ONHOLD, 0, lag);
    // A stale id: no call has it (the clock stands still meanwhile).
    FTel->DropCall(4711);
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    const QString failed = Last(QStringLiteral("operationFailed"));
    EXPECT_TRUE(Has(failed, {"errorNum=11001", "reason=noCall", "activeOperation=dropCall"})) << failed.toStdString();

    FClock.advance(lag);
    ASSERT_TRUE(ixotest::waitFor([&] { return LogText().contains(QStringLiteral("[SCall, MCallMuted] -> ")); }));
    ASSERT_TRUE(Until("ringbackDetected", 2));
    FPbx->FarEndAnswers(FPbx->LastCall());
    ASSERT_TRUE(Until("callConnected", 2));
    EXPECT_TRUE(Last(QStringLiteral("callConnected")).contains(Cid(B))) << Last(QStringLiteral("callConnected")).toStdString();
    EXPECT_EQ(Count("callMuted"), 0) << "the switch's hold of A is the inquiry's";
    EXPECT_EQ(Count("operationFailed"), 1);
}

// The switch's end of the digits right behind the call's end (the far end hung up, or the agent
// dropped the call): both reach the call's machines, and nothing follows the call's
// "callDropped". The call's end is due a millisecond before the digits' end, and the clock jumps
// past both.
TEST_P(PbxTypes, DigitsEndingRightAfterTheCallSendNothingAfterItsDrop)
{
    StartAndOpen();
    const QString digits = QStringLiteral("12345");
    for (bool farEnd : {true, false}) {
        SCOPED_TRACE(farEnd ? "the far end hangs up" : "the agent drops");
        tapi::TPbxProfile profile = *tapi::FindPbxProfile(Profile());
        FPbx->SetProfile(profile);
        const tapi::HCALL a = CallOut(Count("callConnected") + 1);
        const int playMs = profile.DigitMs * int(digits.size());
        for (tapi::TSimStep& step : profile.Sequences[farEnd ? QStringLiteral("farEndHangsUp") : QStringLiteral("lineDrop")])
            step.DelayMs += playMs - 1;
        FPbx->SetProfile(profile);
        const int generated = FPbx->CountRequests(QStringLiteral("lineGenerateDigits"));
        FTel->SendDtmf(A, digits);
        ASSERT_TRUE(WaitForRequest(QStringLiteral("lineGenerateDigits"), generated + 1));
        const int drops = FPbx->CountRequests(QStringLiteral("lineDrop"));
        if (farEnd)
            FPbx->FarEndHangsUp(a);
        else
            FTel->DropCall(A);
        if (!farEnd) {
            ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDrop"), drops + 1));
        }
        FClock.advance(playMs);
        ASSERT_TRUE(Until("callDropped", Count("callDropped") + 1, 1));
        for (int i = 0; i < 30; ++i)
            FClock.advance(100);
        ASSERT_TRUE(FPbx->WaitUntilDrained());
        // What reached the server after the drop (the call's last "callDropped").
        QStringList after;
        for (const auto& m : FServer.Received()) {
            if (m.Identifier == QLatin1StringView("callDropped"))
                after.clear();
            else if (m.Identifier != QLatin1StringView("keepAlive"))
                after << m.Identifier;
        }
        EXPECT_EQ(after, QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Meridian, PbxTypes, ::testing::ValuesIn(Records()), [](const auto& Info) {
    std::string name;
    for (char c : std::string(Info.param.Profile))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name + std::to_string(Info.index);
});

namespace {

// A transfer the switch did not confirm. With no reply to its request, or its refusal coming
// after both far ends hung up: the transfer's failure and both calls' ends, never
// "callTransferred", and the line free for the next call. With no reply and both calls up: the
// time-out's failure answers the transfer (a drop refused meanwhile does not take its place), and
// the calls go on.
enum class TUnconfirmed { NoReplyFarEndsHangUp, RefusedAfterFarEndsHungUp, NoReplyBothCallsUp };

const char* NameOf(TUnconfirmed C)
{
    switch (C) {
    case TUnconfirmed::NoReplyFarEndsHangUp: return "NoReplyFarEndsHangUp";
    case TUnconfirmed::RefusedAfterFarEndsHungUp: return "RefusedAfterFarEndsHungUp";
    case TUnconfirmed::NoReplyBothCallsUp: return "NoReplyBothCallsUp";
    }
    return "?";
}

class PbxTransfers : public PbxTypeFixture,
                     public ::testing::WithParamInterface<std::tuple<TPbxRecord, TUnconfirmed>> {
public:
    const TPbxRecord& Record() const override { return std::get<0>(GetParam()); }
};

} // namespace

TEST_P(PbxTransfers, ATransferTheSwitchDidNotConfirmIsItsFailure)
{
    const TPbxRecord& r = Record();
    const TUnconfirmed c = std::get<1>(GetParam());
    StartAndOpen();
    const tapi::HCALL a = CallOut(1);
    const tapi::HCALL b = Inquiry(2);
    const QString transfer = QString::fromLatin1(r.TransferRequest);
    FPbx->AddPolicy(transfer,
                    c == TUnconfirmed::RefusedAfterFarEndsHungUp
                        ? tapi::TSimPolicy{tapi::TSimPolicyKind::AsyncError, tapi::LINEERR_OPERATIONFAILED, 2000}
                        : tapi::TSimPolicy{tapi::TSimPolicyKind::NoReply},
                    0, 1);
    FTel->TransferCall(A, B);
    ASSERT_TRUE(WaitForRequest(transfer));

    if (c == TUnconfirmed::NoReplyBothCallsUp) {
        FTel->DropCall(B);
        ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
        EXPECT_TRUE(Has(Last(QStringLiteral("operationFailed")), {"errorNum=11003", "activeOperation=dropCall"}))
            << Last(QStringLiteral("operationFailed")).toStdString();
        ASSERT_TRUE(Until("operationFailed", 2, 100)) << LogText().right(4000).toStdString();
        const QString failed = Last(QStringLiteral("operationFailed"));
        EXPECT_TRUE(Has(failed, {"errorNum=11001", "activeOperation=transferCall", "contactId1=2000"}))
            << failed.toStdString();
        EXPECT_EQ(Count("callDropped"), 0);
        FTel->DropCall(B);
        ASSERT_TRUE(Until("callDropped", 1));
        EXPECT_TRUE(Last(QStringLiteral("callDropped")).contains(Cid(B))) << Last(QStringLiteral("callDropped")).toStdString();
        EXPECT_EQ(Count("callTransferred"), 0);
        return;
    }

    FPbx->FarEndHangsUp(a);
    FPbx->FarEndHangsUp(b);
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(100);
        return Count("operationFailed") >= 1 && Count("callDropped") >= 2;
    })) << LogText().right(4000).toStdString();
    const QString failed = Last(QStringLiteral("operationFailed"));
    EXPECT_TRUE(Has(failed, {c == TUnconfirmed::NoReplyFarEndsHangUp ? "errorNum=11001" : "errorNum=11002",
                             "activeOperation=transferCall"}))
        << failed.toStdString();
    QStringList dropped;
    for (const auto& m : FServer.Received())
        if (m.Identifier == QLatin1StringView("callDropped"))
            dropped << (m.Text.contains(Cid(A)) ? QStringLiteral("A") : m.Text.contains(Cid(B)) ? QStringLiteral("B") : m.Text);
    dropped.sort();
    EXPECT_EQ(dropped, QStringList({QStringLiteral("A"), QStringLiteral("B")}));

    // A quiet while later nothing more came, and the line takes the next call.
    for (int i = 0; i < 100; ++i)
        FClock.advance(100);
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    CallOut(3);
    EXPECT_EQ(Count("operationFailed"), 1);
    EXPECT_EQ(Count("callDropped"), 2);
    EXPECT_EQ(Count("callTransferred"), 0);
}

INSTANTIATE_TEST_SUITE_P(Meridian, PbxTransfers,
                         ::testing::Combine(::testing::ValuesIn(Records()),
                                            ::testing::Values(TUnconfirmed::NoReplyFarEndsHangUp,
                                                              TUnconfirmed::RefusedAfterFarEndsHungUp,
                                                              TUnconfirmed::NoReplyBothCallsUp)),
                         [](const auto& Info) {
                             std::string name;
                             for (char ch : std::string(std::get<0>(Info.param).Profile))
                                 if (std::isalnum(static_cast<unsigned char>(ch)))
                                     name += ch;
                             return name + std::to_string(Info.index) + "_" + NameOf(std::get<1>(Info.param));
                         });

namespace {

class Fenix : public EndToEnd {
public:
    QString Provider() const override { return QStringLiteral("Fenix 1:st party"); }
};

} // namespace

// A provider without machines here is refused before any socket opens.
TEST_F(Fenix, IsRefusedBeforeAnySocket)
{
    QString endPoint, result;
    bool light = false;
    int port = 0;
    StartTelephony(QStringLiteral("wp1"), kConnection, endPoint, result, light, port);
    EXPECT_EQ(result, QStringLiteral("notSupportedTapiServiceProvider"));
    EXPECT_EQ(FServer.Connections(), 0);
    EXPECT_FALSE(FPbx->IsInitialized());
}

} // namespace PbxTypesEndToEndTestFile
