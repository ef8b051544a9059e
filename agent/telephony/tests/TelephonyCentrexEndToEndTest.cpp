// The Centrex line end to end: the real module, the simulated telephony server and the simulated
// PBX playing the switch (its device comes into service 1500 ms after it is opened, it holds the
// connected call itself for a new call and reconnects it when that call ends), on a clock the test
// moves. First call A (2000), inquiry B (2001).

#include "agent/telephony/tests/EndToEndHarness.h"

// This file's own names, apart from those of the test files compiled with it.
namespace TelephonyCentrexEndToEndTestFile {

namespace
{

using namespace endtoend;

constexpr int A = 2000;
constexpr int B = 2001;
const QString kCentrex = QStringLiteral("Centrex 1:st party");

class Centrex : public EndToEnd
{
public:
    QString Provider() const override { return kCentrex; }
    QString Profile() const override { return kCentrex; }
    std::vector<tapi::TSimDevice> Devices() const override
    {
        tapi::TSimDevice d;
        d.LineName = QStringLiteral("Line 6001");
        d.Addresses = {QStringLiteral("6001 ")};
        d.InServiceAfterOpenMs = FInServiceAfterOpenMs;
        return {d};
    }
    QString Dn() const override { return QStringLiteral("6001"); }

    bool StartupWaitsOnClock() const override { return true; }

protected:
    QList<tapi::TSimRequest> Of(const QString& Function) const
    {
        QList<tapi::TSimRequest> out;
        for (const auto& r : FPbx->Requests())
            if (r.Function == Function)
                out << r;
        return out;
    }

    int Count(const QString& Identifier) const { return int(Received({Identifier}).size()); }
    tapi::HCALL Connected()
    {
        FTel->MakeCall(A, QStringLiteral("6100"));
        EXPECT_TRUE(WaitFor(QStringLiteral("ringbackDetected")));
        const tapi::HCALL a = FPbx->LastCall();
        FPbx->FarEndAnswers(a);
        EXPECT_TRUE(WaitFor(QStringLiteral("callConnected")));
        return a;
    }
    // The inquiry to 6002, answered: B's handle.
    tapi::HCALL Inquiry()
    {
        const int made = FPbx->CountRequests(QStringLiteral("lineMakeCall"));
        FTel->InitiateInquiry(A, B, QStringLiteral("6002"));
        EXPECT_TRUE(WaitForRequest(QStringLiteral("lineMakeCall"), made + 1));
        const tapi::HCALL b = FPbx->LastCall();
        EXPECT_TRUE(WaitFor(QStringLiteral("ringbackDetected"), 2));
        FPbx->FarEndAnswers(b);
        EXPECT_TRUE(WaitFor(QStringLiteral("callConnected"), 2));
        return b;
    }

    int FInServiceAfterOpenMs = 1500;
};

} // namespace

// The driver gives the Centrex device 2000 ms: one in service 1500 ms after lineOpen is taken.
TEST_F(Centrex, TheDeviceIsAskedFor2000MsAfterItWasOpened)
{
    StartAndOpen();
    const auto open = Of(QStringLiteral("lineOpen"));
    const auto status = Of(QStringLiteral("lineGetLineDevStatus"));
    ASSERT_FALSE(open.isEmpty());
    ASSERT_FALSE(status.isEmpty());
    EXPECT_GE(status.front().AtMs - open.front().AtMs, 2000);
    EXPECT_EQ(FTel->Dn(), QStringLiteral("6001")) << "the trimmed address";
}

// The inquiry is dialled by the inquiry call itself; the switch holds A on its own and reconnects
// it when B ends, so the retrieve only drops B.
TEST_F(Centrex, InquiryAndRetrieveLeaveTheHoldAndTheReconnectionToTheSwitch)
{
    StartAndOpen();
    const tapi::HCALL a = Connected();
    FPbx->ClearRequests();
    const tapi::HCALL b = Inquiry();
    EXPECT_EQ(FPbx->RequestNames().value(0), QStringLiteral("lineMakeCall")) << "no request for A";
    EXPECT_EQ(FPbx->Requests().front().Args.value(1), QStringLiteral("6002"));
    EXPECT_EQ(tel::GlobalCallList()->GetTAPICallId(B), b);
    EXPECT_EQ(FPbx->CallState(a), tapi::DWORD(tapi::LINECALLSTATE_ONHOLD));
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    // The switch's hold of A is its own: nothing asks for it. Its report can reach the controller
    // after B's ringback on a slow machine and then goes out as "callMuted" (the race the Meridian
    // family has too): at most that one.
    EXPECT_LE(Count(QStringLiteral("callMuted")), 1);
    EXPECT_EQ(Count(QStringLiteral("ringbackDetected")), 2) << "A's, and B's once";
    FPbx->ClearRequests();
    FTel->RetrieveCall(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("callRetrieved")));
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineDrop")), 1);
    EXPECT_EQ(Of(QStringLiteral("lineDrop")).value(0).Args.value(0), QString::number(b));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineUnhold")), 0);
    EXPECT_EQ(FPbx->CallState(a), tapi::DWORD(tapi::LINECALLSTATE_CONNECTED));
    EXPECT_EQ(Count(QStringLiteral("callRetrieved")), 1);
}

// B's far end hangs up: the switch reconnects A on its own; the line-current notices around the
// hang-up are only logged; B's machine deallocates its call 100 ms after IDLE. A retrieve then
// finds A connected and is answered at once, and a drop for B is refused (the controller is back
// with one call).
TEST_F(Centrex, TheInquirysFarEndHangingUpReconnectsTheFirstCall)
{
    StartAndOpen();
    const tapi::HCALL a = Connected();
    const tapi::HCALL b = Inquiry();
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    const int events = int(FServer.Received().size());
    FPbx->ClearRequests();
    // The switch reports the hang-up at once: B goes IDLE at this time.
    const std::int64_t hungUpAt = FClock.NowMs();
    FPbx->FarEndHangsUp(b);
    // B's machine reports the end after its pause before the deallocation.
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(10);
        return FServer.Count(QStringLiteral("callDropped")) >= 1 && FServer.Count(QStringLiteral("callUnmuted")) >= 1;
    })) << LogText().toStdString();
    EXPECT_TRUE(Last(QStringLiteral("callDropped")).contains(QString::number(B)));
    EXPECT_TRUE(Last(QStringLiteral("callUnmuted")).contains(QString::number(A)));
    EXPECT_EQ(FPbx->CallState(a), tapi::DWORD(tapi::LINECALLSTATE_CONNECTED));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDeallocateCall")));
    EXPECT_GE(Of(QStringLiteral("lineDeallocateCall")).front().AtMs - hungUpAt, 100);
    EXPECT_EQ(Of(QStringLiteral("lineDeallocateCall")).front().Args.value(0), QString::number(b));
    ASSERT_TRUE(ixotest::waitFor([&] {
        const QString log = LogText();
        return log.contains(QStringLiteral("Got Line current lost")) &&
               log.contains(QStringLiteral("Got Line current detected"));
    }));
    QStringList sent;
    const auto received = FServer.Received();
    for (std::size_t i = std::size_t(events); i < received.size(); ++i)
        if (received[i].Identifier != QLatin1StringView("keepAlive"))
            sent << received[i].Identifier;
    // A's reconnection is reported at once, B's end only after its machine's pause: either order.
    sent.sort();
    EXPECT_EQ(sent, (QStringList{QStringLiteral("callDropped"), QStringLiteral("callUnmuted")}))
        << "the line current is only logged";

    FPbx->ClearRequests();
    FTel->RetrieveCall(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("callRetrieved")));
    // B is gone from the list: its id is no call's, as on every line.
    FTel->DropCall(B);
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    const QString failed = Last(QStringLiteral("operationFailed"));
    EXPECT_TRUE(failed.contains(QStringLiteral("errorNum=11001")) && failed.contains(QStringLiteral("reason=noCall")) &&
                failed.contains(QStringLiteral("dropCall")))
        << failed.toStdString();
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_TRUE(FPbx->Requests().empty()) << FPbx->RequestNames().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(FPbx->CallState(a), tapi::DWORD(tapi::LINECALLSTATE_CONNECTED));
}

// The server's drop of a ringing call is sent at once, and the late answer finds no call; an
// answer on its way when the server drops the call drops it as soon as it connects, unreported.
TEST_F(Centrex, TheServersDropOfAnOfferedCall)
{
    StartAndOpen();
    tapi::TSimOffer offer;
    offer.CallerId = QStringLiteral("0461234");
    const tapi::HCALL ringing = FPbx->OfferCall(offer);
    ASSERT_TRUE(WaitFor(QStringLiteral("ringingDetected")));
    FPbx->ClearRequests();
    FTel->DropCall(1000, true);
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDrop")));
    EXPECT_EQ(Of(QStringLiteral("lineDrop")).front().Args.value(0), QString::number(ringing));
    FTel->AcceptIncCall(1000);
    // The answer may come after the call went idle, behind its machine's pause: the clock moves.
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(10);
        return FServer.Count(QStringLiteral("operationFailed")) >= 1;
    }));
    EXPECT_TRUE(Last(QStringLiteral("operationFailed")).contains(QStringLiteral("errorNum=11001")))
        << Last(QStringLiteral("operationFailed")).toStdString();
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineDrop")), 1);
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineAnswer")), 0);

    // The answer first, the server's drop while it is on its way.
    auto profile = tapi::FindPbxProfile(kCentrex);
    ASSERT_TRUE(profile);
    for (auto& step : profile->Sequences[QStringLiteral("lineAnswer")])
        step.DelayMs = 500;
    FPbx->SetProfile(*profile);
    const tapi::HCALL second = FPbx->OfferCall(offer);
    ASSERT_TRUE(WaitFor(QStringLiteral("ringingDetected"), 2));
    FPbx->ClearRequests();
    FTel->AcceptIncCall(1001);
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineAnswer")));
    FTel->DropCall(1001, true);
    // The first call's machine went there too: the second's entry means the drop was taken.
    ASSERT_TRUE(ixotest::waitFor([&] { return LogText().count(QStringLiteral("-> SDropInitiated")) >= 2; }));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineDrop")), 0) << "not before the call connects";
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(20);
        return FPbx->CountRequests(QStringLiteral("lineDrop")) >= 1;
    }));
    EXPECT_EQ(Of(QStringLiteral("lineDrop")).front().Args.value(0), QString::number(second));
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineDrop")), 1);
    EXPECT_EQ(Count(QStringLiteral("callConnected")), 0);
}

// ---------------------------------------------------------------------------------------------
// Start-up: the driver waits 2000 ms for the Centrex device, and for no other provider's.

namespace
{

struct TStartCase {
    const char* Provider;
    int InServiceAfterOpenMs;
    const char* TelephonyResult; // what the server is told at connect
    int ErrorId;
};

void PrintTo(const TStartCase& C, std::ostream* Os)
{
    *Os << C.Provider << " " << C.InServiceAfterOpenMs << " ms";
}

class StartUp : public EndToEnd, public ::testing::WithParamInterface<TStartCase>
{
public:
    QString Provider() const override { return QString::fromLatin1(GetParam().Provider); }
    QString Profile() const override { return Provider(); }
    std::vector<tapi::TSimDevice> Devices() const override
    {
        tapi::TSimDevice d;
        d.LineName = QStringLiteral("Line 6001");
        d.Addresses = {QStringLiteral("6001 ")};
        d.InServiceAfterOpenMs = GetParam().InServiceAfterOpenMs;
        return {d};
    }
    // Moved for every case: a provider that does not wait finds the device out of service anyway.
    bool StartupWaitsOnClock() const override { return true; }
};

} // namespace

// The connection to the server is made either way ("ok"); the line's result goes to the server in
// "connectTelephony" (whose answer decides whether telephony runs).
TEST_P(StartUp, TheDeviceMustBeInServiceWhenTheDriverAsks)
{
    EXPECT_EQ(Start(), QStringLiteral("ok"));
    EXPECT_EQ(FTel->TelephonyResult(), QString::fromLatin1(GetParam().TelephonyResult));
    EXPECT_EQ(FTel->ErrorId(), GetParam().ErrorId);
}

INSTANTIATE_TEST_SUITE_P(Centrex, StartUp,
                         ::testing::Values(TStartCase{"Centrex 1:st party", 1500, "ok", 0},
                                           TStartCase{"Centrex 1:st party", 2500, "startupFailed", 11007},
                                           TStartCase{"MD110 1:st party", 1500, "startupFailed", 11007}),
                         [](const auto& Info) {
                             std::string name;
                             for (char c : std::string(Info.param.Provider))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name + std::to_string(Info.param.InServiceAfterOpenMs);
                         });

} // namespace TelephonyCentrexEndToEndTestFile
