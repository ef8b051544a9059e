#pragma once
// The telephony module as the agent core starts it, against the simulated telephony server over
// loopback and the simulated PBX, on a clock the test moves. A variant's end-to-end test names its
// provider and switch profile and writes its scenarios only.

#include "agent/telephony/FSMCallControllerU.h"
#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TapiDriverU.h"
#include "agent/telephony/TelePortU.h"
#include "agent/telephony/TelephonyStartU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/registry/tests/TempHives.h"
#include "platform/tapi/SimPbx.h"
#include "sim/ccserver/CcTelephony.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <thread>
#include <vector>

namespace endtoend {

namespace tel = telephony;

using namespace std::chrono_literals;

inline const QString kConnection = QStringLiteral("Office");

class EndToEnd : public ::testing::Test {
public:
    // The line's provider name and the switch profile the simulated PBX plays.
    virtual QString Provider() const { return QStringLiteral("Meridian 1:st party MCA"); }
    virtual QString Profile() const { return QStringLiteral("Meridian 1:st party"); }
    // The PBX's devices (empty: its one default device, address 1000) and the agent's DN.
    virtual std::vector<tapi::TSimDevice> Devices() const { return {}; }
    virtual QString Dn() const { return QStringLiteral("1000"); }
    // Whether start-up waits on the clock before it asks for the device (Centrex): the start then
    // runs on a thread of its own while the test moves the clock.
    virtual bool StartupWaitsOnClock() const { return false; }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(FServer.Listen());
        FTel = std::make_unique<ccsim::TCcTelephony>(FServer);
        TQxRegistry reg;
        reg.AddConnection(kConnection);
        reg.SetTAPIProvider(kConnection, Provider());
        reg.SetTAPIDriver(kConnection, QStringLiteral("Simulated"));
        reg.AddConnectionEndPoint(kConnection, QStringLiteral("127.0.0.1"), FServer.Port());
        reg.SetLogLevel(QStringLiteral("Debug"));
        reg.SetLogFilePath(FLogs.path());
        ASSERT_TRUE(FPbx->SetProfile(Profile()));
        if (!Devices().empty())
            FPbx->SetDevices(Devices());
        tapi::InstallProvider(FPbx);
        SetTelephonyClock(&FClock);
        SetTelephonyRandom([](int) { return 0; });
        FMaster = std::make_unique<TQxMasterLogger>();
    }
    void TearDown() override
    {
        if (FSMCallController())
            FTel->Unregister(QStringLiteral("test end"));
        // Also a stop the test set off itself: its driver's pause runs on this fixture's clock.
        WaitForStop();
        ReapTelephony();
        tapi::InstallProvider(nullptr);
        SetTelephonyRandom({});
        SetTelephonyClock(nullptr);
        FTel.reset();
        FMaster.reset();
    }

    // Start-up as the agent core runs it; its result. A start that waits on the clock runs on a
    // thread of its own while the test moves the clock a millisecond at a time.
    QString Start()
    {
        QString endPoint, result;
        bool light = false;
        int port = 0;
        if (!StartupWaitsOnClock()) {
            StartTelephony(QStringLiteral("wp1"), kConnection, endPoint, result, light, port);
        } else {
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
        }
        if (result == QLatin1StringView("ok")) {
            EXPECT_EQ(port, FServer.Port());
        }
        return result;
    }
    // Start-up and the line, as the agent core and the server bring them about.
    void StartAndOpen()
    {
        ASSERT_EQ(Start(), QStringLiteral("ok"));
        FTel->AgentGUIRegistered(QStringLiteral("agent7"), Dn(), QStringLiteral("Lund"));
        ASSERT_TRUE(FServer.WaitForCount(QStringLiteral("registerTelephony"), 1));
        ASSERT_TRUE(ixotest::waitFor([&] { return !FTel->DnStatus().isEmpty(); }));
        if (FTel->DnStatus() == QLatin1StringView("ok")) {
            ASSERT_TRUE(ixotest::waitFor([&] { return tel::GlobalCallList() != nullptr; }));
        }
    }
    // Telephony stopped: the controller gone, then the driver's pause before it closes the line.
    void WaitForStop()
    {
        ASSERT_TRUE(ixotest::waitFor([] { return FSMCallController() == nullptr; }));
        ASSERT_TRUE(ixotest::waitFor([&] {
            FClock.advance(100);
            return !FPbx->IsInitialized() && tel::GlobalTAPIDriver() == nullptr && !TelephonyStopping();
        }, 20s));
    }
    QStringList Received(const QStringList& Only) const
    {
        QStringList ids;
        for (const auto& r : FServer.Received())
            if (Only.contains(r.Identifier))
                ids << r.Identifier;
        return ids;
    }
    QString Last(const QString& Identifier) const
    {
        QString text;
        for (const auto& r : FServer.Received())
            if (r.Identifier == Identifier)
                text = r.Text;
        return text;
    }
    // What the telephony threads logged so far.
    QString LogText() const
    {
        QString all;
        for (const QString& name : QDir(FLogs.path()).entryList(QDir::Files)) {
            QFile f(FLogs.path(name));
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(f.readAll());
        }
        return all;
    }
    bool WaitFor(const QString& Identifier, int Count = 1) { return FServer.WaitForCount(Identifier, Count); }
    bool WaitForRequest(const QString& Function, int Count = 1) { return FPbx->WaitForRequests(Function, Count); }
    // An established outgoing call with contact id 2000; its handle.
    tapi::HCALL OutgoingConnected()
    {
        FTel->MakeCall(2000, QStringLiteral("555"));
        EXPECT_TRUE(WaitFor(QStringLiteral("ringbackDetected")));
        const tapi::HCALL call = FPbx->LastCall();
        FPbx->FarEndAnswers(call);
        EXPECT_TRUE(WaitFor(QStringLiteral("callConnected")));
        return call;
    }

    TTempHives FHives;
    ixotest::TempFolder FLogs;
    ixotest::FakeClock FClock;
    std::shared_ptr<tapi::TSimPbxProvider> FPbx = std::make_shared<tapi::TSimPbxProvider>(FClock);
    ccsim::TCcServer FServer;
    std::unique_ptr<ccsim::TCcTelephony> FTel;
    std::unique_ptr<TQxMasterLogger> FMaster;
    // Last: it ends first, while the clock and the switch it may still use are there.
    TTelephonyModule FModule;
};

// A contact id as the server's messages carry it.
inline QString Cid(int ContactId)
{
    return QStringLiteral("contactId=") + QString::number(ContactId);
}

// Whether Text holds every one of Parts.
inline bool Has(const QString& Text, std::initializer_list<const char*> Parts)
{
    for (const char* p : Parts)
        if (!Text.contains(QString::fromLatin1(p)))
            return false;
    return true;
}

} // namespace endtoend
