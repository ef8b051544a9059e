// The waiting-list panel on the project's grid frame against Qt's own model/view: a list of 5,000
// contacts (eight columns, sorted on Errand with automatic sorting, 1,000 scheduled) fed by batches
// of ten announcements and ten removals per event-loop turn, the one-second tick every ten
// batches, each turn painted; reference: a QTableView over a QAbstractTableModel of the same rows
// and texts behind a QSortFilterProxyModel sorting dynamically on the same column, the same inserts
// and removes, dataChanged for the rows a tick recolours. Then the first burst: 3,000 announcements
// in one drain until painted, against the reference's model reset with the same rows.
//
// Usage: bench_waiting_list_grid [BATCHES] (300 unless given). Offscreen.

#include "agent/gui/waitinglists/WaitingListFrame.h"
#include "agent/model/ContactDataGridInfoU.h"
#include "agent/model/ContactU.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PanelManagerU.h"

#include "agent/link/protocol/VevodavevAPIU.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace {

constexpr int Columns = 8;
const char* const Keys[Columns] = {"Errand", "customerName", "colourTime", "Target", "city", "product", "priority", "note"};

QList<QPair<QString, QString>> RowData(int Id)
{
    QList<QPair<QString, QString>> d;
    d << qMakePair(QStringLiteral("Errand"), QStringLiteral("E-%1").arg((Id * 7919) % 100000, 5, 10, QLatin1Char('0')));
    d << qMakePair(QStringLiteral("customerName"), QStringLiteral("Customer %1").arg(Id));
    d << qMakePair(QStringLiteral("colourTime"),
                   Id % 5 == 0 ? QDateTime::currentDateTime().addSecs(-(Id % 180)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                               : QString());
    d << qMakePair(QStringLiteral("Target"), QString());
    d << qMakePair(QStringLiteral("city"), QStringLiteral("City %1").arg(Id % 40));
    d << qMakePair(QStringLiteral("product"), QStringLiteral("Product %1").arg(Id % 12));
    d << qMakePair(QStringLiteral("priority"), QString::number(Id % 5));
    d << qMakePair(QStringLiteral("note"), QStringLiteral("Waiting since batch %1").arg(Id / 20));
    d << qMakePair(QStringLiteral("media"), QStringLiteral("call"));
    return d;
}

std::unique_ptr<TWaitingListContact> Contact(int Id)
{
    auto kv = std::make_unique<TKeyValueList>();
    for (const auto& [k, v] : RowData(Id))
        kv->SetAsLiteral(k, v);
    return std::make_unique<TWaitingListContact>(Id, std::move(kv));
}

// ---- the reference ----

struct TRefRow {
    int Id;
    QStringList Texts;
};

class TRefModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& P = {}) const override { return P.isValid() ? 0 : int(Rows.size()); }
    int columnCount(const QModelIndex& P = {}) const override { return P.isValid() ? 0 : Columns; }
    QVariant data(const QModelIndex& I, int Role) const override
    {
        if (Role == Qt::DisplayRole)
            return Rows[size_t(I.row())].Texts[I.column()];
        return {};
    }
    QVariant headerData(int S, Qt::Orientation O, int Role) const override
    {
        return O == Qt::Horizontal && Role == Qt::DisplayRole ? QVariant(QLatin1String(Keys[S])) : QVariant();
    }
    void Add(int Id)
    {
        QStringList t;
        for (const auto& [k, v] : RowData(Id))
            if (k != QLatin1String("media"))
                t << v;
        beginInsertRows({}, int(Rows.size()), int(Rows.size()));
        Rows.push_back({Id, t});
        endInsertRows();
    }
    void Remove(int Id)
    {
        for (size_t i = 0; i < Rows.size(); ++i)
            if (Rows[i].Id == Id) {
                beginRemoveRows({}, int(i), int(i));
                Rows.erase(Rows.begin() + qsizetype(i));
                endRemoveRows();
                return;
            }
    }
    void Tick()
    {
        for (size_t i = 0; i < Rows.size(); ++i)
            if (!Rows[i].Texts[2].isEmpty())
                Q_EMIT dataChanged(index(int(i), 2), index(int(i), 2));
    }
    void Reset(const std::vector<int>& Ids)
    {
        beginResetModel();
        Rows.clear();
        for (int id : Ids)
            Rows.push_back(RefRow(id));
        endResetModel();
    }
    // The rows made beforehand, as the panel's contacts are.
    void Reset(std::vector<TRefRow>&& Made)
    {
        beginResetModel();
        Rows = std::move(Made);
        endResetModel();
    }
    static TRefRow RefRow(int Id)
    {
        QStringList t;
        for (const auto& [k, v] : RowData(Id))
            if (k != QLatin1String("media"))
                t << v;
        return {Id, t};
    }
    std::vector<TRefRow> Rows;
};

std::unique_ptr<TContactDataColumnList> BenchColumns()
{
    auto list = std::make_unique<TContactDataColumnList>();
    for (int c = 0; c < Columns; ++c) {
        auto col = std::make_unique<TContactDataColumn>(QLatin1String(Keys[c]), QLatin1String(Keys[c]));
        col->SetWidth(90);
        list->Add(std::move(col));
    }
    return list;
}

TWaitingListFrm* MakePanel(TPanelManager& Pm, const QString& Name)
{
    auto* p = qobject_cast<TWaitingListFrm*>(Pm.RegisterPanel(PanelClass<TWaitingListFrm>(), Name, nullptr, ppRRBal, true));
    p->RedrawTimer->stop();
    p->UseColumns(BenchColumns());
    p->sgContacts->Sort(0, true);
    p->miAutoSort->setChecked(true);
    p->sgContacts->SetAutoSort(true);
    return p;
}

// The burst's steps as functions of their own, so that a profiler can count each alone
// (valgrind --tool=callgrind --toggle-collect='*BurstAnnounce(*' --toggle-collect='*BurstDrain(*'
// --toggle-collect='*BurstPaint(*', against --toggle-collect='*ReferenceReset(*').
#if defined(__clang__)
#define BURST_STEP [[gnu::noinline]]
#else
#define BURST_STEP [[gnu::noipa]]
#endif
BURST_STEP void BurstAnnounce(TWaitingListFrm* Panel, std::vector<std::unique_ptr<TWaitingListContact>>& Made)
{
    for (auto& c : Made)
        Panel->AnnounceContact(std::move(c));
}

BURST_STEP void BurstAnnounceBuilding(TWaitingListFrm* Panel, int First, int Count)
{
    for (int i = 0; i < Count; ++i)
        Panel->AnnounceContact(Contact(First + i));
}

BURST_STEP void BurstDrain()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

BURST_STEP void BurstPaint(QWidget* Painted)
{
    Painted->repaint();
}

// The same steps for the old measure (apart, so that a profile of the others leaves them out).
BURST_STEP void BurstDrainBuilding()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

BURST_STEP void ReferenceReset(TRefModel& Model, std::vector<TRefRow>&& Made, QWidget* Painted)
{
    Model.Reset(std::move(Made));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    Painted->repaint();
}

BURST_STEP void ReferenceResetBuilding(TRefModel& Model, const std::vector<int>& Ids, QWidget* Painted)
{
    Model.Reset(Ids);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    Painted->repaint();
}

double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V[V.size() / 2];
}

// Minor page faults of the process so far (fresh memory touched the first time).
long MinorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

void Turn(QWidget* Painted)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    Painted->repaint();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int batches = argc > 1 ? std::max(10, atoi(argv[1])) : 300;

    // ---- sustained: the panel ----
    TPanelManager pm;
    pm.Initialize(1);
    pm.resize(1000, 700);
    pm.show();
    TWaitingListFrm* panel = MakePanel(pm, QStringLiteral("d_bench"));
    std::deque<int> live;
    int next = 1;
    for (; next <= 5000; ++next) {
        panel->AnnounceContact(Contact(next));
        live.push_back(next);
    }
    Turn(panel->sgContacts->Grid->viewport());
    QElapsedTimer t;
    t.start();
    for (int b = 0; b < batches; ++b) {
        for (int i = 0; i < 10; ++i) {
            panel->AnnounceContact(Contact(next));
            live.push_back(next++);
            panel->RemoveContact(live.front());
            live.pop_front();
        }
        if (b % 10 == 9)
            panel->RedrawTimerTimer();
        Turn(panel->sgContacts->Grid->viewport());
    }
    const double ours = batches * 1000.0 / double(std::max<qint64>(1, t.elapsed()));

    // ---- sustained: the reference ----
    TRefModel model;
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setDynamicSortFilter(true);
    QTableView view;
    view.setModel(&proxy);
    view.setSortingEnabled(true);
    view.sortByColumn(0, Qt::AscendingOrder);
    view.resize(1000, 700);
    view.show();
    {
        std::vector<int> ids;
        for (int i = 1; i <= 5000; ++i)
            ids.push_back(i);
        model.Reset(ids);
    }
    std::deque<int> refLive;
    for (int i = 1; i <= 5000; ++i)
        refLive.push_back(i);
    int refNext = 5001;
    Turn(view.viewport());
    t.restart();
    for (int b = 0; b < batches; ++b) {
        for (int i = 0; i < 10; ++i) {
            model.Add(refNext);
            refLive.push_back(refNext++);
            model.Remove(refLive.front());
            refLive.pop_front();
        }
        if (b % 10 == 9)
            model.Tick();
        Turn(view.viewport());
    }
    const double ref = batches * 1000.0 / double(std::max<qint64>(1, t.elapsed()));

    // ---- the first burst ----
    // A new panel's first drain of 3,000 announcements, until painted, against the reference's
    // model reset with the same rows. The program builds a contact from its message on the port
    // thread and hands it over built, so the contacts (and the reference's rows) are made before
    // the clock starts; the old form, building them inside the measure, is given beside it. Runs
    // alternate between the two sides; on a shared machine the median of the runs is the figure.
    constexpr int Runs = 5;
    std::vector<double> ours3, ref3, ratio3, oursB, refB, ratioB, announcedT, drainT, paintT, oursF, refF, announceF;
    for (int run = 0; run < Runs; ++run) {
        const int first = 100000 + run * 10000;
        for (int building = 0; building < 2; ++building) {
            const QString burstName = QStringLiteral("d_burst%1_%2").arg(run).arg(building);
            TWaitingListFrm* burst = MakePanel(pm, burstName);
            pm.ShowPanel(burst);
            Turn(burst->sgContacts->Grid->viewport());
            if (!burst->sgContacts->Grid->viewport()->isVisible()) {
                std::fprintf(stderr, "the burst's panel is not shown\n");
                return 1;
            }
            std::vector<std::unique_ptr<TWaitingListContact>> made;
            if (!building)
                for (int i = 0; i < 3000; ++i)
                    made.push_back(Contact(first + i));
            long faults = MinorFaults();
            QElapsedTimer b;
            b.start();
            if (building)
                BurstAnnounceBuilding(burst, first, 3000);
            else
                BurstAnnounce(burst, made);
            const double announced = double(b.nsecsElapsed()) / 1e6;
            const long announceFaults = MinorFaults() - faults;
            if (building)
                BurstDrainBuilding();
            else
                BurstDrain();
            const double drained = double(b.nsecsElapsed()) / 1e6;
            if (building)
                burst->sgContacts->Grid->viewport()->repaint();
            else
                BurstPaint(burst->sgContacts->Grid->viewport());
            const double oursBurst = double(b.nsecsElapsed()) / 1e6;
            const long oursFaults = MinorFaults() - faults;
            std::vector<int> ids;
            std::vector<TRefRow> rows;
            for (int i = 0; i < 3000; ++i) {
                ids.push_back(first + i);
                if (!building)
                    rows.push_back(TRefModel::RefRow(first + i));
            }
            faults = MinorFaults();
            b.restart();
            if (building)
                ReferenceResetBuilding(model, ids, view.viewport());
            else
                ReferenceReset(model, std::move(rows), view.viewport());
            const double refBurst = double(b.nsecsElapsed()) / 1e6;
            const long refFaults = MinorFaults() - faults;
            (building ? oursB : ours3).push_back(oursBurst);
            (building ? refB : ref3).push_back(refBurst);
            (building ? ratioB : ratio3).push_back(oursBurst / refBurst);
            if (!building) {
                announcedT.push_back(announced);
                drainT.push_back(drained - announced);
                paintT.push_back(oursBurst - drained);
                oursF.push_back(double(oursFaults));
                announceF.push_back(double(announceFaults));
                refF.push_back(double(refFaults));
            }
            // The panel goes before the next run, as the reference's old rows go at its reset: each
            // side's next burst finds the memory its last one freed.
            pm.UnregisterPanel(burstName);
            Turn(view.viewport());
        }
    }

    if (QFile l(QStringLiteral("/proc/loadavg")); l.open(QIODevice::ReadOnly))
        std::printf("load average: %s", l.readLine().constData());
    std::printf("sustained (batches of 10 in + 10 out on 5,000 rows, tick every 10, painted each turn):\n");
    std::printf("  waiting list  %.0f batches/s\n  reference     %.0f batches/s\n  ratio         %.2f (at least 0.67)\n",
                ours, ref, ours / ref);
    const auto runs = [](const std::vector<double>& V) {
        QString t;
        for (double v : V)
            t += QStringLiteral(" %1").arg(v, 0, 'f', 2);
        return t.toStdString();
    };
    std::printf("first burst (3,000 announcements in one drain until painted; median of %d runs):\n", Runs);
    std::printf("  waiting list  %.1f ms\n  reference     %.1f ms (model reset)\n  ratio         %.2f (at most 1.5)"
                "  runs:%s\n",
                Median(ours3), Median(ref3), Median(ratio3), runs(ratio3).c_str());
    std::printf("  (waiting list: announced %.1f ms, drain closed %.1f ms, painted %.1f ms)\n", Median(announcedT),
                Median(drainT), Median(paintT));
    std::printf("  (minor page faults: waiting list %.0f, of them announcing %.0f; reference %.0f)\n", Median(oursF),
                Median(announceF), Median(refF));
    std::printf("  contacts and rows built inside the measure: %.1f / %.1f ms, ratio %.2f (at most 1.5)  runs:%s\n",
                Median(oursB), Median(refB), Median(ratioB), runs(ratioB).c_str());
    return 0;
}
