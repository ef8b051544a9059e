// The Centrex line end to end: the real module, the simulated telephony server and the simulated
// PBX playing the switch (its device comes into service 1500 ms after it is opened, it holds the
// connected call itself for a new call and reconnects it when that call ends), on a clock the test
// moves. First call A (2000), inquiry B (2001).

#include "agent/telephony/tests/EndToEndHarness.h"

#include <atomic>
#include <thread>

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

protected:
    // Start-up, the start-up's wait for the device on the clock, which the test moves a
    // millisecond at a time while the start runs on a thread of its own; its result.
    QString Start()
    {
        QString endPoint, result;
        bool light = false;
        int port = 0;
        std::atomic<bool> started{false};
        std::thread start([&] {
            StartTelephony(QStringLiteral("wp1"), kConnection, endPoint, result, light, port);
            started = true;
        });
        const bool done = ixotest::waitFor([&] {
            FClock.advance(1);
            return started.load();
        });
        start.join();
        EXPECT_TRUE(done);
        return result;
    }
    // Start-up and the line, in service.
    void OpenInService()
    {
        ASSERT_EQ(Start(), QStringLiteral("ok"));
        FTel->AgentGUIRegistered(QStringLiteral("agent7"), Dn(), QStringLiteral("Lund"));
        ASSERT_TRUE(ixotest::waitFor([&] {
            FClock.advance(1);
            return !FTel->DnStatus().isEmpty();
        }));
        ASSERT_EQ(FTel->DnStatus(), QStringLiteral("ok"));
        ASSERT_TRUE(ixotest::waitFor([&] { return tel::GlobalCallList() != nullptr; }));
    }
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
    OpenInService();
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
    OpenInService();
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
