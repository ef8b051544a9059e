// The information guide's search as the agent meets it: the real window logged in against the
// simulated servers, guide 4 holding 20,000 generated records, a search by two values and a free
// text that finds 300 headlines. In turns, each iteration times the panel's Search until its
// headline list is painted, and OpenCDS with the same parameters reading every row (the floor:
// what the server and the link cost). Reported: both medians and their ratio (the goal: at most
// 1.5).
#include "agent/gui/guide/InfoGuideFrame.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadPeers.h"
#include "agent/model/AgentDataModule.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"
#include "agent/session/CurrentUserU.h"
#include "bench/support/GuiBenchMain.h"
#include "gui/panels/PanelManagerU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/appserver/SimGuide.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTableWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Compares one guide search done through the real panel with the same search done straight on the
// dataset. A single world, built on first use, starts the simulated servers, fills the guide, logs
// the window in and types the search values; the timing loop then just runs Search and the plain
// read by turns, so a slow spell of the machine tends to hit both sides. The values typed in Start
// and the parameters listed in OpenCdsSearch must be changed together, or the ratio compares two
// different searches.
constexpr int Records = 20000;

// Members are destroyed in reverse order, so the window goes before the peers, and the peers
// before the folders and registry hives they were started on.
struct TWorld {
    TTempHives Hives;
    ixotest::TempFolder Runtime;
    ixotest::ScopedEnv RuntimeEnv{"XDG_RUNTIME_DIR", Runtime.path().toUtf8()};
    ixotest::TempFolder Folder;
    TQxMasterLogger Master{QStringLiteral("Vazad")};
    TVazadPeers Peers;
    TQxScriptedDialogs Boxes;
    std::unique_ptr<TVazadWindow> Window;
    // Not owned here. It stays null when Start fails before or at the panel lookup, and the
    // benchmark tests this pointer to learn whether the set-up worked.
    TInfoGuidePanel* Panel = nullptr;

    bool Start()
    {
        if (!Peers.Start(Folder))
            return false;
        // Read, changed and written back, so the other settings keep their values.
        ccsim::TCcSettings s = Peers.Cc.Settings();
        s.PasswordEnabled = false;
        Peers.Cc.SetSettings(s);
        TQxUser::SetProgramParameters(
            QStringList{"-autoregister", "-c", "Demo", "-l", "agent1", "-p", "secret", "-e", "1001"});
        // The agent name must match the one in the program parameters above and @active_user in
        // OpenCdsSearch.
        Peers.AppServer.Db().Exec(QStringLiteral("INSERT INTO access_functions(agent_name, object_class_name, "
                                                 "right_name, right_gui_description, object_class_gui_description) "
                                                 "VALUES ('agent1', 'guide', 'view', 'view', 'guide')"));
        simappserver::GenerateGuideRecords(Peers.AppServer.Db(), Records);
        Window = std::make_unique<TVazadWindow>();
        // Set before Create, so that a dialog raised during the log-in already goes to the
        // scripted object.
        SetQxDialogs(&Boxes);
        Window->Create();
        TMainFrm* frm = Window->Window();
        if (Window->Terminated() || !frm || !frm->Initialized())
            return false;
        frm->Action(QStringLiteral("actInfoGuide"))->trigger();
        Panel = qobject_cast<TInfoGuidePanel*>(frm->PanelManager()->GetPanel(QStringLiteral("InfoGuide"), false));
        if (!Panel)
            return false;
        Panel->Guides()->setCurrentIndex(0); // "Products" (4)
        Panel->Criteria()->item(0, 1)->setText(QStringLiteral("e0"));
        Panel->Criteria()->item(2, 1)->setText(QStringLiteral("m0"));
        Panel->FreeText()->setEditText(QStringLiteral("lamp"));
        return true;
    }
};

// A world whose Start failed is kept as well: later calls do not try again but return it with its
// null panel.
TWorld& World()
{
    static std::unique_ptr<TWorld> w;
    if (!w) {
        w = std::make_unique<TWorld>();
        if (!w->Start())
            qWarning("the guide could not be opened against the simulated servers");
        // Qt runs this while the application object is being destroyed. The static pointer's own
        // destructor would run after main, too late for widgets.
        qAddPostRoutine([] {
            if (w)
                w->Window.reset();
            w.reset();
            TQxUser::SetProgramParameters(std::nullopt);
        });
    }
    return *w;
}

// The same search straight through the dataset, every row read.
int OpenCdsSearch()
{
    appserver::TClientDataSet& cds = ModelDM().cdsGuideRecordGetAgent;
    // The list alternates names and values. Values 1 and 3 are what Start typed into criteria rows
    // 0 and 2; the unused ones go as a single space.
    OpenCDS(cds, nullptr, QStringLiteral("FindTopics"), QString(),
            {QStringLiteral("@active_user"), QStringLiteral("agent1"), QStringLiteral("@guide_id"), QStringLiteral("4"),
             QStringLiteral("@search_mode"), QStringLiteral("agent"), QStringLiteral("@udata_value_1"),
             QStringLiteral("e0"), QStringLiteral("@udata_value_2"), QStringLiteral(" "),
             QStringLiteral("@udata_value_3"), QStringLiteral("m0"), QStringLiteral("@udata_value_4"),
             QStringLiteral(" "), QStringLiteral("@udata_value_5"), QStringLiteral(" "), QStringLiteral("@free_text"),
             QStringLiteral("lamp")});
    int rows = 0;
    QString last;
    for (; !cds.Eof(); cds.Next(), ++rows) {
        last = cds.FieldByName(QStringLiteral("title")).AsString();
        // Handing the value over keeps the compiler from dropping the field read.
        benchmark::DoNotOptimize(cds.FieldByName(QStringLiteral("gui_record_id")).AsInteger());
    }
    cds.Close();
    benchmark::DoNotOptimize(last);
    return rows;
}

// Takes a copy, so the caller's samples keep their order. With an even count it picks the upper
// middle: 30 samples give index 15, the 16th smallest.
double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V[V.size() / 2];
}

void BM_GuideSearch300Of20000_InTurns(benchmark::State& State)
{
    TWorld& w = World();
    // World was called before the loop, so the set-up is not in the measured time.
    if (!w.Panel) {
        State.SkipWithError("no guide panel");
        return;
    }
    std::vector<double> panel;
    std::vector<double> floor;
    int headlines = 0;
    int rows = 0;
    for (auto _ : State) {
        QElapsedTimer t;
        t.start();
        w.Panel->Search();
        // repaint draws at once, where update would leave the drawing to the event loop, after the
        // clock was read.
        w.Panel->Headlines()->viewport()->repaint();
        const double p = double(t.nsecsElapsed()) / 1e6;
        headlines = w.Panel->Headlines()->count();
        t.restart();
        rows = OpenCdsSearch();
        const double f = double(t.nsecsElapsed()) / 1e6;
        panel.push_back(p);
        floor.push_back(f);
        // Manual time is in seconds: 12 ms and 8 ms are reported as 0.02.
        State.SetIterationTime((p + f) / 1e3);
    }
    State.counters["headlines"] = headlines;
    State.counters["rows"] = rows;
    State.counters["panel_median_ms"] = Median(panel);
    State.counters["opencds_median_ms"] = Median(floor);
    // An empty or zero floor gives ratio 0 instead of a division by zero.
    State.counters["ratio"] = Median(floor) > 0 ? Median(panel) / Median(floor) : 0;
}
BENCHMARK(BM_GuideSearch300Of20000_InTurns)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
