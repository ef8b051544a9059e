// What the queue-status window costs against the simulated servers over loopback, logged in as
// agent1 with 200 domains: a refresh (read, rebuild, sort) until painted, against reading the same
// dataset directly (OpenCDS, every field walked) and filling and painting a QTableWidget with the
// same texts; and a blink tick with 20 rows wanting attention among the 200 until painted, against
// repainting the same 20 rows of that table.
#include "agent/gui/sessionpanels/QueueStatusForm.h"
#include "bench/sessionpanels/PanelsOnSimServers.h"

#include "agent/model/AgentDomainsU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"
#include "bench/support/GuiBenchMain.h"
#include "gui/grid/QxGridFrameU.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTableWidget>

#include <memory>

namespace {

using panelsworld::Domains;
constexpr int Attention = 20;

// Made on first use and ended with the application object (a post routine): the simulated
// servers stop through their threads' event loops, which a static's destructor after the
// application object would wait on for ever.
panelsworld::TPanelsWorld& World()
{
    static std::unique_ptr<panelsworld::TPanelsWorld> w;
    if (!w) {
        w = std::make_unique<panelsworld::TPanelsWorld>();
        qAddPostRoutine([] {
            SetSessionPanelsHost(nullptr);
            w.reset();
        });
    }
    return *w;
}

std::unique_ptr<TQueueFrm> OpenWindow()
{
    auto w = std::make_unique<TQueueFrm>();
    w->resize(340, 600);
    w->show();
    return w;
}

// The texts of a row as the plain table shows them.
QStringList RowTexts(appserver::TClientDataSet& Ds)
{
    auto s = [&Ds](const char* F) { return Ds.FieldByName(QLatin1String(F)).AsString(); };
    return {s("domain_desc"), s("contacts_in_domain"), s("eqt") + QLatin1Char('/') + s("longest_q_time"),
            s("agents_ready") + QLatin1Char('/') + s("agents_nonpaused"), s("s_lev1_fulfilled"), s("s_lev2_fulfilled"),
            s("distribution")};
}

void FillTable(QTableWidget& Table)
{
    appserver::TClientDataSet& ds = ModelDM().cdsRealGetDomainStatusByAgent;
    OpenCDS(ds, nullptr, QStringLiteral("FillFromDB"), QString(),
            {QStringLiteral("@agent_name"), QStringLiteral("agent1"), QStringLiteral("@media"), QString(),
             QStringLiteral("@distribution"), QString(), QStringLiteral("@direction"), QString()});
    Table.setRowCount(0);
    for (int row = 0; !ds.Eof(); ds.Next(), ++row) {
        const QStringList texts = RowTexts(ds);
        Table.insertRow(row);
        for (int c = 0; c < texts.size(); ++c)
            Table.setItem(row, c, new QTableWidgetItem(texts[c]));
    }
    ds.Close();
    Table.sortItems(0);
}

void BM_QueueRefresh200_Window(benchmark::State& State)
{
    if (!World().Connected) {
        State.SkipWithError("cannot log in");
        return;
    }
    auto w = OpenWindow();
    for (auto _ : State) {
        w->RefreshDomainStatus();
        w->sgQueueStatus->Grid->viewport()->repaint();
    }
    if (w->sgQueueStatus->Grid->RowCount() != Domains + 1)
        State.SkipWithError("rows missing");
}
BENCHMARK(BM_QueueRefresh200_Window)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_QueueRefresh200_PlainTable(benchmark::State& State)
{
    if (!World().Connected) {
        State.SkipWithError("cannot log in");
        return;
    }
    QTableWidget table(0, 7);
    table.resize(340, 600);
    table.show();
    for (auto _ : State) {
        FillTable(table);
        table.viewport()->repaint();
    }
    if (table.rowCount() != Domains)
        State.SkipWithError("rows missing");
}
BENCHMARK(BM_QueueRefresh200_PlainTable)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// Lets the pending repaints of the window run.
void Paint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void BM_BlinkTick20Of200_Window(benchmark::State& State)
{
    if (!World().Connected) {
        State.SkipWithError("cannot log in");
        return;
    }
    auto w = OpenWindow();
    w->RefreshDomainStatus();
    w->resize(340, 4000); // every row in view: each attention row is repainted
    Paint();
    for (int i = 1; i <= Attention; ++i)
        if (TAgentDomain* d = w->GetAgentDomain(QStringLiteral("d_%1").arg(i * 10, 3, 10, QLatin1Char('0'))))
            d->SetWantsAttention(true);
    for (auto _ : State) {
        w->tmrBlinkTimer();
        Paint();
    }
}
BENCHMARK(BM_BlinkTick20Of200_Window)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_BlinkTick20Of200_PlainTable(benchmark::State& State)
{
    if (!World().Connected) {
        State.SkipWithError("cannot log in");
        return;
    }
    QTableWidget table(0, 7);
    table.resize(340, 4000);
    table.show();
    FillTable(table);
    Paint();
    int step = 0;
    for (auto _ : State) {
        const QColor c = QColor::fromRgb(255 - step * 7, 0, 0);
        step = (step + 1) % 16;
        for (int i = 1; i <= Attention; ++i)
            for (int col = 0; col < table.columnCount(); ++col)
                table.item(i * 10 - 1, col)->setBackground(c);
        Paint();
    }
}
BENCHMARK(BM_BlinkTick20Of200_PlainTable)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
