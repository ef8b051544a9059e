// Announcement to waiting list: from the simulated server writing an encrypted "announceContact"
// to the main window handing the contact to the domain's waiting-list panel (a recording panel:
// the measure ends where the window hands the contact over); reference: the agent core's state latency, an
// offering state (5 contacts) from the same server to the agent object's SetContactData on a fake
// window. p50/p99 over N announcements (1000 unless given).
//
// As in bench_main_alert, the two are measured in turns, in blocks of a tenth each (a fresh server,
// agent and window per block, the first messages of each unmeasured), so that both meet the
// machine as it is over the same stretch of time.
//
// Usage: bench_waiting_lists [N]. Settings go to a scratch folder; offscreen.

#include "agent/link/Des3EncryptU.h"
#include "agent/link/GuiPortU.h"
#include "agent/link/PortU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/gui/main/MainForm.h"
#include "agent/model/ContactU.h"
#include "gui/panels/PanelManagerU.h"
#include "sim/ccserver/CcServer.h"
#include "sim/ccserver/CcWaitingLists.h"

#include "bench/support/FakeWindowLatency.h"
#include "bench/support/StateLatency.h"

#include "QxCommon/OSAPIU.h"
#include "QxCommon/gui/ForegroundWindowU.h"
#include "platform/sound/SoundPlayer.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

using namespace ixotest;
using namespace benchsupport;

namespace {

bool TimedAnnouncement(const QString& Text)
{
    return Text.contains(QLatin1String("announceContact=["));
}

QString Announcement(int Serial)
{
    return ccsim::AnnounceContactText({Serial + 1,
                                       QStringLiteral("sales"),
                                       {{QStringLiteral("media"), QStringLiteral("call")},
                                        {QStringLiteral("customerName"), QStringLiteral("Customer %1").arg(Serial)},
                                        {QStringLiteral("colourTime"), QStringLiteral("20260101 12:00:00")}}});
}

// The domain's waiting list: when each contact came (the contact itself goes at once).
std::vector<std::int64_t>* gAnnouncedAt = nullptr;

class TRecordingWaitingList : public TBasePanel, public IWaitingListPanel {
public:
    explicit TRecordingWaitingList(TPanelManager* Owner) : TBasePanel(Owner) {}
    void AnnounceContact(std::unique_ptr<TWaitingListContact>) override
    {
        if (gAnnouncedAt)
            gAnnouncedAt->push_back(NowUs());
    }
    bool HasDomain(const QString& Domain) const override { return Domain == QLatin1String("sales"); }
    void RemoveContact(int) override {}
    void Subscribe(const QString&, const QString&) override {}
    void SetAskForContactEnabled(bool) override {}
    bool AskForContactFailed(int) override { return false; }
};

class TNoSound : public ISoundPlayer {
public:
    bool PlayAsync(const QString&) override { return true; }
    bool PlaySync(const QString&) override { return true; }
    bool IsPlaying() const override { return false; }
    void WarningBeep() override {}
};

class TBenchMainFrm : public TMainFrm {
protected:
    QString GetClientConfig(const QString&) const override { return QString(); }
    bool LanguageWasReset() const override { return false; }
    QStringList ProgramArguments() const override { return {QStringLiteral("vazad")}; }
    void PostShowLoginMessage() override {}
    QPoint StoredPosition() const override { return QPoint(0, 0); }
    bool StoredMaximized() const override { return false; }
    void StorePosition(const QPoint&, bool) override {}
    void StoreQueueStatusOpen(bool) override {}
    bool StoredQueueStatusOpen() const override { return false; }
};

constexpr int WarmUp = 10;

std::vector<std::int64_t> AnnouncementLatencies(int N, const QByteArray& Key)
{
    FakeAgentWorld w;
    ccsim::TCcServer server;
    TSendTimes sent;
    EncryptOnConnect(server, Key, &sent, TimedAnnouncement);
    server.Listen();
    w.Telephony.Results = {QStringLiteral("server_based")};
    w.Telephony.OnServerBased = [&](QString& Result) {
        QxAgent()->SetEncryptionKey(Key);
        auto open = std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), server.Port());
        open->ReplyBox().SetTimeOut(60000);
        if (!dynamic_cast<TOpenSocketReply*>(QxAgent()->SendSync(std::move(open)).get()))
            Result = QStringLiteral("error");
        WaitConnected(server);
    };
    TQxAgentFacades f = w.Facades();
    f.ConnectAndRegister = [](TQxAgent&) { return true; };
    TNoSound sound;
    SetSoundPlayer(&sound);
    TRecordingForegroundWindow foreground;
    SetForegroundWindowImpl(&foreground);
    std::vector<std::int64_t> at, lat;
    gAnnouncedAt = &at;
    {
        std::unique_ptr<TQxAgent> agent;
        auto frm = std::make_unique<TBenchMainFrm>();
        frm->FormCreate(f, agent);
        if (!frm->Initialized()) {
            std::printf("the window did not start\n");
        } else {
            frm->show();
            frm->OpenDomain(QStringLiteral("sales"), QStringLiteral("Sales"));
            // What the start left to do (layout, first paints, the first timers' ticks) is done
            // before the first announcement: the fake window of the reference has none of it.
            const std::int64_t settle = NowUs() + 500'000;
            while (NowUs() < settle)
                QApplication::processEvents(QEventLoop::AllEvents, 50);
            for (int i = 0; i < WarmUp + N; ++i) {
                const std::size_t before = at.size();
                server.Send(Announcement(i));
                if (!Pump([&] { return at.size() > before; }))
                    break;
                if (i >= WarmUp)
                    lat.push_back(at.back() - sent.At(std::size_t(i)));
                for (int k = 0; k < 3; ++k)
                    QApplication::processEvents();
            }
        }
        frm.reset();
        SetQxAgent(nullptr);
        agent.reset();
    }
    gAnnouncedAt = nullptr;
    SetForegroundWindowImpl(nullptr);
    SetSoundPlayer(nullptr);
    return lat;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    QTemporaryDir scratch;
    qputenv("IXO_REGISTRY_HKCU", (scratch.path() + QStringLiteral("/HKCU.reg")).toUtf8());
    qputenv("IXO_REGISTRY_HKLM", (scratch.path() + QStringLiteral("/HKLM.reg")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", scratch.path().toUtf8());
    SetMainPanelFactory(TMainPanelKind::mpkWaitingList, PanelClass<TRecordingWaitingList>());
    QByteArray key;
    GenerateSessionKey(key);

    constexpr int Blocks = 10;
    std::vector<std::int64_t> refLat, winLat;
    for (int b = 0; b < Blocks; ++b) {
        const int count = n / Blocks + (b < n % Blocks ? 1 : 0);
        const std::vector<std::int64_t> r = FakeWindowOfferLatencies(count, key, WarmUp);
        const std::vector<std::int64_t> w = AnnouncementLatencies(count, key);
        if (r.size() != std::size_t(count) || w.size() != std::size_t(count)) {
            std::printf("block %d: %zu and %zu of %d messages came through\n", b, r.size(), w.size(), count);
            return 1;
        }
        refLat.insert(refLat.end(), r.begin(), r.end());
        winLat.insert(winLat.end(), w.begin(), w.end());
    }
    SetMainPanelFactory(TMainPanelKind::mpkWaitingList, {});
    const TStats ref = Stats(refLat);
    const TStats win = Stats(winLat);
    std::printf("announcement to waiting list, encrypted, %zu announcements in %d blocks, in turns with states:\n",
                winLat.size(), Blocks);
    std::printf("  agent core's state latency (fake window's SetContactData): p50 %8.0f us  p99 %8.0f us\n", ref.P50,
                ref.P99);
    std::printf("  main window to the waiting-list panel's AnnounceContact:    p50 %8.0f us  p99 %8.0f us  (p99 ratio "
                "%.2f, target <= 1.5)\n",
                win.P50, win.P99, ref.P99 > 0 ? win.P99 / ref.P99 : 0.0);
    return 0;
}
