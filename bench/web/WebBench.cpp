// ShowURL of a 50 KB loopback page into an open web panel of the real window (logged in against
// the simulated servers; the page from the simulated intranet), from the call to loadFinished,
// in turns with a bare QWebEngineView on the same profile loading the same page: the p90 of 50
// loads each and their ratio (the goal: at most 1.3). The first panel's cost (the engine's start
// with it) is reported once.
#include "agent/gui/main/MainForm.h"
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadPeers.h"
#include "agent/gui/web/HTMLFrame.h"
#include "agent/session/CurrentUserU.h"
#include "bench/support/GuiBenchMain.h"
#include "gui/panels/PanelManagerU.h"
#include "platform/registry/tests/TempHives.h"
#include "platform/webview/WebBrowserU.h"
#include "sim/web/SimWebServer.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int Loads = 50;

// Runs Start and waits (hang guard 60 s) for View's next loadFinished.
template <typename F>
double TimeLoad(QWebEngineView* View, F Start)
{
    QEventLoop loop;
    QObject::connect(View, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    Start();
    loop.exec();
    return double(t.nsecsElapsed()) / 1e6;
}

struct TWorld {
    TTempHives Hives;
    ixotest::TempFolder Runtime;
    ixotest::ScopedEnv RuntimeEnv{"XDG_RUNTIME_DIR", Runtime.path().toUtf8()};
    ixotest::TempFolder Folder;
    TQxMasterLogger Master{QStringLiteral("Vazad")};
    TVazadPeers Peers;
    simweb::TSimWebServer Web;
    TQxScriptedDialogs Boxes;
    std::unique_ptr<TVazadWindow> Window;
    TMainFrm* Frm = nullptr;
    THTMLPanel* Panel = nullptr;
    double FirstPanelMs = 0;

    bool Start()
    {
        if (!Web.Start() || !Peers.Start(Folder))
            return false;
        ccsim::TCcSettings s = Peers.Cc.Settings();
        s.PasswordEnabled = false;
        Peers.Cc.SetSettings(s);
        TQxUser::SetProgramParameters(
            QStringList{"-autoregister", "-c", "Demo", "-l", "agent1", "-p", "secret", "-e", "1001"});
        Window = std::make_unique<TVazadWindow>();
        SetQxDialogs(&Boxes);
        Window->Create();
        Frm = Window->Window();
        if (Window->Terminated() || !Frm || !Frm->Initialized())
            return false;
        // The first panel: the engine starts with it.
        QElapsedTimer t;
        t.start();
        if (!Frm->ShowURL(Url(0), QStringLiteral("Intranet"), QStringLiteral("Intranet"), false, QString(), QString()))
            return false;
        Panel = qobject_cast<THTMLPanel*>(Frm->PanelManager()->GetPanel(QStringLiteral("URL_Intranet"), false));
        if (!Panel || !Panel->View())
            return false;
        QEventLoop loop;
        QObject::connect(Panel->View(), &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (Panel->View()->page()->isLoading())
            loop.exec();
        FirstPanelMs = double(t.nsecsElapsed()) / 1e6;
        return true;
    }
    QString Url(int I) const { return Web.Url(QStringLiteral("/big.html?i=%1").arg(I)); }
};

TWorld& World()
{
    static std::unique_ptr<TWorld> w;
    if (!w) {
        w = std::make_unique<TWorld>();
        if (!w->Start())
            qWarning("no web panel against the simulated servers");
        qAddPostRoutine([] {
            if (w)
                w->Window.reset();
            w.reset();
            TQxUser::SetProgramParameters(std::nullopt);
        });
    }
    return *w;
}

double P90(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V[(V.size() * 9 + 9) / 10 - 1];
}

void BM_ShowUrl50KB_InTurns(benchmark::State& State)
{
    TWorld& w = World();
    if (!w.Panel) {
        State.SkipWithError("no web panel");
        return;
    }
    QWebEngineView bare;
    bare.setPage(new TWebPage(&bare));
    bare.resize(w.Panel->View()->size());
    bare.show();
    std::vector<double> panel;
    std::vector<double> view;
    int i = 1;
    for (auto _ : State) {
        const double p = TimeLoad(w.Panel->View(), [&] {
            w.Frm->ShowURL(w.Url(i), QStringLiteral("Intranet"), QStringLiteral("Intranet"), false, QString(), QString());
        });
        const QUrl url(w.Url(i + 1));
        const double b = TimeLoad(&bare, [&] { bare.load(url); });
        i += 2;
        panel.push_back(p);
        view.push_back(b);
        State.SetIterationTime((p + b) / 1e3);
    }
    State.counters["first_panel_ms"] = w.FirstPanelMs;
    State.counters["panel_p90_ms"] = P90(panel);
    State.counters["view_p90_ms"] = P90(view);
    State.counters["ratio"] = P90(view) > 0 ? P90(panel) / P90(view) : 0;
}
BENCHMARK(BM_ShowUrl50KB_InTurns)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Loads);

} // namespace

int main(int argc, char** argv)
{
    // Set before the application object; the engine's sandbox cannot run as root (the scripts
    // that run as root set the variable the same way).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return RunGuiBenchmarks(argc, argv);
}
