// The Centrex line end to end: the real module, the simulated telephony server and the simulated
// PBX playing the switch (its device comes into service 1500 ms after it is opened), on a clock
// the test moves.

#include "agent/telephony/tests/EndToEndHarness.h"

#include <atomic>
#include <thread>

namespace
{

using namespace endtoend;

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
