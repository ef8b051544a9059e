// What the campaign agent's windows cost against the simulated servers over loopback, logged in
// as agent1:
// - the status overview's Update of 2,000 agents of agent1's area until painted, against opening
//   the same dataset with OpenCDS, walking its rows and filling and painting a QTableWidget with
//   the same eight texts (limit: median at most 1.3 times it);
// - the records window's time-line paint at 130 pixels a day with 500 records (a drag repaints
//   it at every move), against a painter drawing the same primitives from a precomputed list (the
//   window's own paint recorded once into a QPicture and played back; limit: 1.5 times it).
#include "agent/gui/campaigns/PCROverviewForm.h"
#include "agent/gui/sessionpanels/AgentStatusFrame.h"
#include "bench/sessionpanels/PanelsOnSimServers.h"

#include "agent/model/AgentPCRU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"
#include "agent/model/RealAgentU.h"
#include "bench/support/GuiBenchMain.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PanelManagerU.h"
#include "sim/appserver/SimCampaignLoad.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

constexpr int Agents = 2000;
constexpr int Records = 500;

// The panels' world (agent1 on both simulated servers) with the generated agents and records.
struct TCampaignsWorld {
    TCampaignsWorld()
    {
        simappserver::GenerateOverviewAgents(Panels.AppServer.Db(), Agents);
        Panels.AppServer.Db().Exec(QStringLiteral("DELETE FROM outbound_records"));
        simappserver::GeneratePCRRecords(Panels.AppServer.Db(), Records,
                                         QDateTime(QDate::currentDate().addDays(-20), QTime(8, 0)), 120);
    }
    panelsworld::TPanelsWorld Panels;
};

// Made on first use and ended with the application object (the simulated servers stop through
// their threads' event loops).
TCampaignsWorld& World()
{
    static std::unique_ptr<TCampaignsWorld> w;
    if (!w) {
        w = std::make_unique<TCampaignsWorld>();
        qAddPostRoutine([] {
            SetSessionPanelsHost(nullptr);
            w.reset();
        });
    }
    return *w;
}

// ---- the status overview

void BM_OverviewUpdate2000_Panel(benchmark::State& State)
{
    if (!World().Panels.Connected) {
        State.SkipWithError("cannot log in");
        return;
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* mgr = new TPanelManager;
    layout->addWidget(mgr);
    window.resize(700, 800);
    mgr->Initialize(1);
    window.show();
    auto* p = static_cast<TAgentStatusFrm*>(mgr->RegisterPanel(
        PanelClass<TAgentStatusFrm>(), QStringLiteral("AgentStatusOverview"), nullptr, ppRRBal, true));
    p->rbAll->setChecked(true);
    p->btnSearchAgentClick();
    for (auto _ : State) {
        p->btnUpdateClick();
        p->cggAgents->Grid->viewport()->repaint();
    }
    if (p->Agents().Count() < Agents)
        State.SkipWithError("agents missing");
}
BENCHMARK(BM_OverviewUpdate2000_Panel)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// The panel's read alone (the model's agent list from the same dataset), to tell the read from the
// grid in the panel's figure.
void BM_OverviewRead2000_Model(benchmark::State& State)
{
    if (!World().Panels.Connected) {
        State.SkipWithError("cannot log in");
        return;
    }
    TAgentList agents;
    for (auto _ : State) {
        agents.FreeObjects();
        agents.FillFromDB(QStringLiteral("agent1"), nullptr, nullptr, nullptr, nullptr, true, true);
    }
    if (agents.Count() < Agents)
        State.SkipWithError("agents missing");
}
BENCHMARK(BM_OverviewRead2000_Model)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void FillTable(QTableWidget& Table)
{
    appserver::TClientDataSet& ds = ModelDM().cdsRealGetAllAgentStatusByAgent;
    OpenCDS(ds, nullptr, QStringLiteral("FillFromDB"), QString(),
            {QStringLiteral("@agent_name"), QStringLiteral("agent1"), QStringLiteral("@subarea_name"), QVariant(),
             QStringLiteral("@domain_name"), QVariant(), QStringLiteral("@group_name"), QVariant(),
             QStringLiteral("@skill_name"), QVariant(), QStringLiteral("@include_worklevel_private"), 1,
             QStringLiteral("@include_unregistered"), 1});
    Table.setRowCount(0);
    auto s = [&ds](const char* F) { return ds.FieldByName(QLatin1String(F)).AsString(); };
    for (int row = 0; !ds.Eof(); ds.Next(), ++row) {
        const QStringList texts = {s("worklevel"),
                                   s("agent_name"),
                                   s("first_name"),
                                   s("last_name"),
                                   s("agent_status"),
                                   s("presence_stop_time"),
                                   s("presence_comment"),
                                   s("custom_worklevel_gui_desc")};
        Table.insertRow(row);
        for (int c = 0; c < texts.size(); ++c)
            Table.setItem(row, c, new QTableWidgetItem(texts[c]));
    }
    ds.Close();
}

void BM_OverviewUpdate2000_PlainTable(benchmark::State& State)
{
    if (!World().Panels.Connected) {
        State.SkipWithError("cannot log in");
        return;
    }
    QTableWidget table(0, 8);
    table.resize(700, 800);
    table.show();
    for (auto _ : State) {
        FillTable(table);
        table.viewport()->repaint();
    }
    if (table.rowCount() < Agents)
        State.SkipWithError("rows missing");
}
BENCHMARK(BM_OverviewUpdate2000_PlainTable)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// ---- the time line

// The records window shown (its records read), 780 pixels wide showing six days: 130 a day.
std::unique_ptr<TPCROverviewFrm> OpenRecords()
{
    auto w = std::make_unique<TPCROverviewFrm>(nullptr);
    w->resize(780, 300);
    w->show();
    const TDateTime min = std::floor(w->CurrentTime()) - 2;
    w->SetRange(min, min + 6);
    return w;
}

void BM_TimeLinePaint500_Window(benchmark::State& State)
{
    if (!World().Panels.Connected) {
        State.SkipWithError("cannot log in");
        return;
    }
    auto w = OpenRecords();
    QImage img(780, 37, QImage::Format_RGB32);
    for (auto _ : State) {
        w->PaintTimeLine(img);
        benchmark::DoNotOptimize(img.constBits());
    }
    if (w->Records()->Count() < Records)
        State.SkipWithError("records missing");
}
BENCHMARK(BM_TimeLinePaint500_Window)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_TimeLinePaint500_Precomputed(benchmark::State& State)
{
    if (!World().Panels.Connected) {
        State.SkipWithError("cannot log in");
        return;
    }
    auto w = OpenRecords();
    // The window's own primitives recorded once, as a list.
    QPicture picture;
    {
        QPainter rec(&picture);
        w->PaintTimeLine(rec, 780, 37);
    }
    QImage img(780, 37, QImage::Format_RGB32);
    for (auto _ : State) {
        QPainter p(&img);
        picture.play(&p);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_TimeLinePaint500_Precomputed)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
