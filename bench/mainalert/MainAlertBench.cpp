// Offer to alert: from the simulated server writing an encrypted offering state (5 contacts, the
// answer function granted) to the main window ringing ("RingIn" handed to the sound player) with
// its answer button enabled; reference: the same state from the same server to the agent object's
// SetContactData on a fake window. p50/p99 over N offers (1000 unless given); between two offers a
// state without the answer function ends the alert.
//
// The two are measured in turns, in blocks of a tenth of the offers each (a fresh server, agent
// and window per block, the first offers of each unmeasured), so that both meet the machine as it
// is over the same stretch of time: measured one after the other, the load of the moment decides
// one p99 and not the other, and runs of the same build differ by a factor of two either way.
//
// The window keeps a copy of each finished contact for the session ("My contacts"): within a
// block it gathers 5 per offer, more than a working day gives.
//
// Usage: bench_main_alert [N]. Settings go to a scratch folder; offscreen.

#include "agent/link/Des3EncryptU.h"
#include "agent/link/GuiPortU.h"
#include "agent/link/PortU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/gui/main/MainForm.h"
#include "sim/ccserver/CcServer.h"

#include "bench/support/FakeWindowLatency.h"
#include "bench/support/StateLatency.h"

#include "QxCommon/OSAPIU.h"
#include "QxCommon/gui/ForegroundWindowU.h"
#include "QxCommon/gui/OSAPIGuiU.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/sound/SoundScheme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace ixotest;
using namespace benchsupport;

namespace {

// Every play starts at once; the time of each is kept.
class TTimingPlayer : public ISoundPlayer {
public:
    bool PlayAsync(const QString&) override
    {
        Played.push_back(NowUs());
        return true;
    }
    bool PlaySync(const QString& File) override { return PlayAsync(File); }
    bool IsPlaying() const override { return false; }
    void WarningBeep() override {}
    std::vector<std::int64_t> Played;
};

// When the watched button last became enabled.
class TEnabledAt : public QObject {
public:
    std::int64_t At = 0;
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::EnabledChange && static_cast<QWidget*>(Watched)->isEnabled())
            At = NowUs();
        return false;
    }
};

// The window with the session the bench gives: ringing on, the default ring in the scratch folder.
class TBenchMainFrm : public TMainFrm {
public:
    QString Dir;

protected:
    QString GetClientConfig(const QString& Name) const override
    {
        return Name == QLatin1String("sound_tl") ? QStringLiteral("on") : QString();
    }
    bool LanguageWasReset() const override { return false; }
    QStringList ProgramArguments() const override { return {QStringLiteral("vazad")}; }
    void PostShowLoginMessage() override {}
    QPoint StoredPosition() const override { return QPoint(0, 0); }
    bool StoredMaximized() const override { return false; }
    void StorePosition(const QPoint&, bool) override {}
    void StoreQueueStatusOpen(bool) override {}
    QString ProgramDir() const override { return Dir; }
};

// Offers sent before the measured ones of a block: the first of a fresh agent and window pay for
// what is made once.
constexpr int WarmUp = 10;

std::vector<std::int64_t> WindowLatencies(int N, const QByteArray& Key, const QString& Dir)
{
    FakeAgentWorld w;
    ccsim::TCcServer server;
    TSendTimes sent;
    EncryptOnConnect(server, Key, &sent, IsOfferingState);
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
    TTimingPlayer player;
    SetSoundPlayer(&player);
    TRecordingForegroundWindow foreground;
    SetForegroundWindowImpl(&foreground);
    TRecordingTaskbarFlash flash;
    SetTaskbarFlash(&flash);
    std::vector<std::int64_t> lat;
    {
        std::unique_ptr<TQxAgent> agent;
        auto frm = std::make_unique<TBenchMainFrm>();
        frm->Dir = Dir;
        frm->FormCreate(f, agent);
        if (!frm->Initialized()) {
            std::printf("the window did not start\n");
        } else {
            frm->show();
            QAbstractButton* answer = frm->MainButton(2);
            TEnabledAt enabled;
            answer->installEventFilter(&enabled);
            for (int i = 0; i < WarmUp + N; ++i) {
                const std::size_t rings = player.Played.size();
                server.Send(OfferingState(i));
                if (!Pump([&] { return player.Played.size() > rings && answer->isEnabled(); }))
                    break;
                // The ring comes before the answer action is enabled: the alert is whichever of
                // the two is later.
                if (i >= WarmUp)
                    lat.push_back(std::max(player.Played.back(), enabled.At) - sent.At(std::size_t(i)));
                server.Send(IdleState());
                if (!Pump([&] { return !answer->isEnabled(); }))
                    break;
                // One offer at a time: the window has painted the state before the next comes.
                for (int k = 0; k < 3; ++k)
                    QApplication::processEvents();
            }
        }
        frm.reset();
        SetQxAgent(nullptr);
        agent.reset();
    }
    SetTaskbarFlash(nullptr);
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
    // The ring the window registers as the default sound of its event.
    EnsureUserSoundScheme();
    QFile ring(scratch.path() + QStringLiteral("/BRISKO_Ringing.wav"));
    if (!ring.open(QIODevice::WriteOnly))
        return 1;
    ring.write("RIFF");
    ring.close();
    QByteArray key;
    GenerateSessionKey(key);

    constexpr int Blocks = 10;
    std::vector<std::int64_t> refLat, winLat;
    for (int b = 0; b < Blocks; ++b) {
        const int count = n / Blocks + (b < n % Blocks ? 1 : 0);
        const std::vector<std::int64_t> r = FakeWindowOfferLatencies(count, key, WarmUp);
        const std::vector<std::int64_t> w = WindowLatencies(count, key, scratch.path());
        if (r.size() != std::size_t(count) || w.size() != std::size_t(count)) {
            std::printf("block %d: %zu and %zu of %d offers came through\n", b, r.size(), w.size(), count);
            return 1;
        }
        refLat.insert(refLat.end(), r.begin(), r.end());
        winLat.insert(winLat.end(), w.begin(), w.end());
    }
    const TStats ref = Stats(refLat);
    const TStats win = Stats(winLat);
    std::printf("offer to alert, 5 contacts, encrypted, %zu offers in %d blocks of each, in turns:\n", winLat.size(), Blocks);
    std::printf("  agent to a fake window's SetContactData: p50 %8.0f us  p99 %8.0f us\n", ref.P50, ref.P99);
    std::printf("  main window rings, answer enabled:       p50 %8.0f us  p99 %8.0f us  (p99 ratio %.2f, target <= 1.5)\n",
                win.P50, win.P99, ref.P99 > 0 ? win.P99 / ref.P99 : 0.0);
    return 0;
}
