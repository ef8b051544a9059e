// What sorting and filling a grid frame cost: sorting 100,000 rows by a text column against
// QSortFilterProxyModel sorting the same texts, and adding rows inside one update bracket (the
// time per row should not grow with the count).
#include "bench/support/GuiBenchMain.h"
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/QxObjectU.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QSortFilterProxyModel>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Times the sort and the fill of a TQxGridFrame, with a proxy model sorting the same first column
// for comparison. Data() and Objects() are built once on first use and kept until the program
// ends, so the benchmarks work on the same texts and objects. An object's id is its index in
// Data(), and the frame benchmark uses it to undo a sort between passes. Grid rows count from 1,
// below the heading, while the data counts from 0.
constexpr int Rows = 100000;

// Three columns: a name, a number and a word; the same for every benchmark.
const std::vector<QStringList>& Data()
{
    static const std::vector<QStringList> D = [] {
        std::mt19937 Rng(42);
        // Len must be at least 1, because the first letter is made upper case without a check.
        auto Word = [&](int Len) {
            QString S;
            for (int I = 0; I < Len; ++I)
                S += QChar(u'a' + int(Rng() % 26));
            S[0] = S[0].toUpper();
            return S;
        };
        std::vector<QStringList> V;
        V.reserve(Rows);
        // A name has 11 to 16 characters: a word of 4 to 9 letters, a space and a word of 6. The
        // number is kept as text.
        for (int I = 0; I < Rows; ++I)
            V.push_back({Word(4 + int(Rng() % 6)) + QLatin1Char(' ') + Word(6),
                         QString::number(Rng() % 100000), Word(8)});
        return V;
    }();
    return D;
}

std::vector<std::unique_ptr<TQxObject>>& Objects()
{
    static std::vector<std::unique_ptr<TQxObject>> O = [] {
        std::vector<std::unique_ptr<TQxObject>> V;
        for (int I = 0; I < Rows; ++I) {
            V.push_back(std::make_unique<TQxObject>(QString(), QString::number(I), nullptr, QString(), false));
            V.back()->SetId(I);
        }
        return V;
    }();
    return O;
}

// Count must not exceed Rows, as the lookups are unchecked. The grid gets raw pointers; the
// objects stay owned by the static vector in Objects().
void Fill(TQxGridFrame& F, int Count)
{
    F.BeginUpdate(false);
    for (int I = 0; I < Count; ++I) {
        const int R = F.AddRow(Objects()[I].get());
        const QStringList& Row = Data()[I];
        F.SetCell(0, R, Row[0]);
        F.SetCell(1, R, Row[1]);
        F.SetCell(2, R, Row[2]);
    }
    F.EndUpdate(true, false);
}

void BM_FrameSortText(benchmark::State& State)
{
    TQxGridFrame F;
    F.SetColCount(3);
    Fill(F, Rows);
    for (auto _ : State) {
        State.PauseTiming();
        // Back to the order the rows were added in.
        std::vector<int> Order(Rows);
        // Builds the permutation that undoes the last sort: Order[id] is the 0-based place where
        // the row with that id stands now. If the object with id 7 is in grid row 3, Order[7]
        // becomes 2. The 1 passed to PermuteRows leaves the heading row out.
        for (int R = 1; R <= Rows; ++R)
            Order[F.QxObjects(R)->Id()] = R - 1;
        F.Grid->Core().PermuteRows(1, Order);
        F.SetSorted(false);
        State.ResumeTiming();
        F.Sort(0, true);
    }
    // A cheap check of the first row against the last, made once after the loop; it does not prove
    // the rows between are in order.
    if (F.Cells(0, 1) > F.Cells(0, Rows))
        State.SkipWithError("not sorted");
}
BENCHMARK(BM_FrameSortText)->Unit(benchmark::kMillisecond)->UseRealTime();

class TTextModel : public QAbstractTableModel {
public:
    // A flat table must report no children, hence 0 for a valid parent.
    int rowCount(const QModelIndex& P = {}) const override { return P.isValid() ? 0 : Rows; }
    int columnCount(const QModelIndex& P = {}) const override { return P.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& I, int Role) const override
    {
        if (Role != Qt::DisplayRole)
            return {};
        return Data()[I.row()][I.column()];
    }
};

void ProxySort(benchmark::State& State, bool LocaleAware)
{
    TTextModel Model;
    QSortFilterProxyModel Proxy;
    Proxy.setSourceModel(&Model);
    Proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
    // Chooses between comparing by the rules of the locale and a plain case-ignoring comparison;
    // the two benchmarks below run one each.
    Proxy.setSortLocaleAware(LocaleAware);
    (void)Proxy.index(0, 0); // build the mapping the sort works on
    for (auto _ : State) {
        State.PauseTiming();
        // Column -1 puts the proxy back in source order, so each timed sort starts from the same
        // unsorted rows. Asking for an index makes sure the mapping exists before the clock
        // resumes.
        Proxy.sort(-1);
        (void)Proxy.index(0, 0);
        State.ResumeTiming();
        Proxy.sort(0, Qt::AscendingOrder);
        benchmark::DoNotOptimize(Proxy.index(0, 0).data());
    }
    if (Proxy.index(0, 0).data().toString().compare(Proxy.index(Rows - 1, 0).data().toString(),
                                                     Qt::CaseInsensitive) > 0)
        State.SkipWithError("not sorted");
}

void BM_ProxySortText(benchmark::State& State) { ProxySort(State, false); }
BENCHMARK(BM_ProxySortText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProxySortTextLocaleAware(benchmark::State& State) { ProxySort(State, true); }
BENCHMARK(BM_ProxySortTextLocaleAware)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddRowsInOneBracket(benchmark::State& State)
{
    const int Count = int(State.range(0));
    TQxGridFrame F;
    F.SetColCount(3);
    for (auto _ : State) {
        State.PauseTiming();
        // Emptied off the clock, so only the adding is timed.
        F.Clear();
        State.ResumeTiming();
        Fill(F, Count);
    }
    State.SetComplexityN(Count);
    // The rate is rows per second over all passes, and kInvert turns it into time per row: 12,500
    // rows in 25 ms come to 2 microseconds a row.
    State.counters["ns/row"] = benchmark::Counter(double(Count), benchmark::Counter::kIsIterationInvariantRate
                                                                     | benchmark::Counter::kInvert);
}
// The steps between the two ends are powers of two, giving 12500, 16384, 32768, 65536 and 100000
// rows. The upper end equals Rows, the most that Fill can take. The results are then fitted to a
// straight line.
BENCHMARK(BM_AddRowsInOneBracket)
    ->RangeMultiplier(2)
    ->Range(12500, 100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
