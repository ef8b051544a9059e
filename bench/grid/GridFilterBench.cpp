// What the find row and the workbook export cost: ApplyFilter on 100,000 rows of 6 columns
// (a case-ignoring Contains, an Expression) against QSortFilterProxyModel filtering the same
// texts alike, and a workbook of 100,000 x 10 cells through the spreadsheet layer against a
// bare libxlsxwriter loop writing the same strings.
#include "bench/support/GuiBenchMain.h"
#include "gui/grid/QxGridFrameU.h"
#include "platform/spreadsheet/ExcelU.h"

#include "QxCommon/QxObjectU.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Compares the grid frame's filter with a proxy model's, and the spreadsheet layer with direct
// libxlsxwriter calls. Both filters search column 0 of the table from Six(), and both exports
// write the table from Ten(), so each pair handles equal texts. The tables are built once on first
// use. Each filter pass first shows all rows again off the clock, and the "shown" counters let the
// hit counts of the two sides be compared.
constexpr int Rows = 100000;

// Words have 5 to 12 lower-case letters. The generator starts from the same seed at each call, so
// a given column count yields the same table every time.
std::vector<QStringList> MakeData(int Cols)
{
    std::mt19937 Rng(7);
    auto Word = [&](int Len) {
        QString S;
        for (int I = 0; I < Len; ++I)
            S += QChar(u'a' + int(Rng() % 26));
        return S;
    };
    std::vector<QStringList> V;
    V.reserve(Rows);
    for (int I = 0; I < Rows; ++I) {
        QStringList Row;
        for (int C = 0; C < Cols; ++C)
            Row << Word(5 + int(Rng() % 8));
        V.push_back(Row);
    }
    return V;
}

const std::vector<QStringList>& Six()
{
    static const std::vector<QStringList> D = MakeData(6);
    return D;
}

// The rows hold raw pointers to what Objects owns. The vector may grow while rows are added,
// because that moves the unique_ptrs and not the objects they point to.
struct TFilledFrame {
    TQxGridFrame F;
    std::vector<std::unique_ptr<TQxObject>> Objects;
    TFilledFrame()
    {
        F.SetColCount(6);
        F.BeginUpdate(false);
        for (int I = 0; I < Rows; ++I) {
            Objects.push_back(std::make_unique<TQxObject>(QString(), QString::number(I), nullptr, QString(), false));
            const int R = F.AddRow(Objects.back().get());
            for (int C = 0; C < 6; ++C)
                F.SetCell(C, R, Six()[size_t(I)][C]);
        }
        F.EndUpdate(true, false);
        F.ShowFindRow(true, false);
    }
};

void FrameFilter(benchmark::State& State, int Flags, const QString& Criterion)
{
    TFilledFrame T;
    int Shown = 0;
    for (auto _ : State) {
        State.PauseTiming();
        // Flags, criterion and filter are all reset, so no pass starts from rows the pass before
        // had already narrowed down.
        T.F.SetFindFlags(0, 0);
        T.F.SetFindCriterion(0, QString());
        T.F.ClearFilter();
        T.F.SetFindFlags(0, Flags);
        // ApplyFilter takes no arguments, so the flags and the criterion have to be in place
        // before it is called; setting them is not timed.
        T.F.sgFind->SetCells(0, 0, Criterion);
        State.ResumeTiming();
        T.F.ApplyFilter();
        // The heading row is taken off the count.
        Shown = T.F.RowCount() - 1;
    }
    State.counters["shown"] = Shown;
}

void BM_FrameFilterContains(benchmark::State& S) { FrameFilter(S, 0, QStringLiteral("ab")); }
BENCHMARK(BM_FrameFilterContains)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_FrameFilterExpression(benchmark::State& S) { FrameFilter(S, fmExpression << 1, QStringLiteral("a.b")); }
BENCHMARK(BM_FrameFilterExpression)->Unit(benchmark::kMillisecond)->UseRealTime();

class TTextModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& P = {}) const override { return P.isValid() ? 0 : Rows; }
    int columnCount(const QModelIndex& P = {}) const override { return P.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& I, int Role) const override
    {
        // Roles other than the display text get an empty variant, so the proxy filters on the text
        // alone.
        return Role == Qt::DisplayRole ? QVariant(Six()[size_t(I.row())][I.column()]) : QVariant();
    }
};

void ProxyFilter(benchmark::State& State, bool Expression)
{
    TTextModel Model;
    QSortFilterProxyModel Proxy;
    Proxy.setSourceModel(&Model);
    Proxy.setFilterKeyColumn(0);
    Proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    int Shown = 0;
    for (auto _ : State) {
        State.PauseTiming();
        // An empty pattern lets every row through, and the row count is read so that this is
        // finished before the clock resumes.
        Proxy.setFilterFixedString(QString());
        (void)Proxy.rowCount();
        State.ResumeTiming();
        // The expression is built inside the timed part. It needs exactly one character between
        // the letters: "xaqby" matches and "xaby" does not. Case is ignored, as it is for the
        // fixed string.
        if (Expression)
            Proxy.setFilterRegularExpression(QRegularExpression(
                QStringLiteral("a.b"), QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption));
        else
            Proxy.setFilterFixedString(QStringLiteral("ab"));
        // Reading the count inside the timed part makes sure the filtering is complete when the
        // pass ends.
        Shown = Proxy.rowCount();
    }
    State.counters["shown"] = Shown;
}

void BM_ProxyFilterContains(benchmark::State& S) { ProxyFilter(S, false); }
BENCHMARK(BM_ProxyFilterContains)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_ProxyFilterExpression(benchmark::State& S) { ProxyFilter(S, true); }
BENCHMARK(BM_ProxyFilterExpression)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<QStringList>& Ten()
{
    static const std::vector<QStringList> D = MakeData(10);
    return D;
}

void BM_WorkbookExport(benchmark::State& State)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("bench.xlsx"));
    for (auto _ : State) {
        // A new workbook for each pass, so building it up and destroying it are part of the time.
        // SaveAs writes to the same path each time, in a folder that is removed when the function
        // returns.
        TExcelWorkbook Book;
        int Row = 1;
        for (const QStringList& R : Ten())
            Book.Sheet(0)->PutRow(R, Row, false);
        Book.SaveAs(File);
    }
}
BENCHMARK(BM_WorkbookExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareLibxlsxwriter(benchmark::State& State)
{
    QTemporaryDir Dir;
    const QByteArray File = Dir.filePath(QStringLiteral("bare.xlsx")).toUtf8();
    // libxlsxwriter takes UTF-8 C strings. They are converted before the loop, so this side is
    // timed without any conversion and stands for the cost of the library alone.
    std::vector<std::vector<QByteArray>> Utf8;
    for (const QStringList& R : Ten()) {
        Utf8.emplace_back();
        for (const QString& S : R)
            Utf8.back().push_back(S.toUtf8());
    }
    for (auto _ : State) {
        lxw_workbook* Wb = workbook_new(File.constData());
        // A null name lets the library choose the sheet's default name. Its rows and columns count
        // from 0.
        lxw_worksheet* Ws = workbook_add_worksheet(Wb, nullptr);
        for (size_t R = 0; R < Utf8.size(); ++R)
            for (size_t C = 0; C < Utf8[R].size(); ++C)
                worksheet_write_string(Ws, lxw_row_t(R), lxw_col_t(C), Utf8[R][C].constData(), nullptr);
        // Closing is what writes the file, and it also frees the workbook with its sheets, so it
        // belongs in the timed part and neither pointer may be used afterwards.
        workbook_close(Wb);
    }
}
BENCHMARK(BM_BareLibxlsxwriter)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
