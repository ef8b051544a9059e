#include "gui/grid/GridSortU.h"

#include "QxCommon/QxUtilsU.h"

#include <QLocale>

#include <algorithm>
#include <memory>

namespace {

bool GIgnoreCase = true;
std::unique_ptr<QCollator> GCollator;

// The user's locale; a process without one ("C") sorts as English (United States) would, the
// locale every workstation of the program has at the least.
QLocale SortLocale()
{
    QLocale L;
    if (L.language() == QLocale::C)
        L = QLocale(QLocale::English, QLocale::UnitedStates);
    return L;
}

QCollator& Collator()
{
    if (!GCollator)
        SelectGridCompareFunction();
    return *GCollator;
}

// The leading integer of a text, when it has one the rule takes: not empty, not starting with
// the digit zero, and starting with a minus sign or a digit.
bool LeadingNumber(const QString& Text, std::int64_t& Value)
{
    if (Text.isEmpty() || Text[0] == u'0')
        return false;
    int Pos = 0;
    ScanInteger(Text, Value, Pos, false, false);
    return Pos != 1;
}

} // namespace

bool GridIgnoreCase() { return GIgnoreCase; }

void SetGridIgnoreCase(bool Value)
{
    GIgnoreCase = Value;
    SelectGridCompareFunction();
}

void SelectGridCompareFunction()
{
    auto C = std::make_unique<QCollator>(SortLocale());
    C->setCaseSensitivity(GIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    C->setNumericMode(false);
    GCollator = std::move(C);
}

int GridTextCompare(const QString& A, const QString& B) { return Collator().compare(A, B); }

int CompareGridTexts(const QString& A, const QString& B)
{
    std::int64_t VA = 0, VB = 0;
    if (LeadingNumber(A, VA) && LeadingNumber(B, VB) && VA != VB)
        return VA < VB ? -1 : 1;
    return GridTextCompare(A, B);
}

TGridSortKey MakeGridSortKey(const QString& Text)
{
    TGridSortKey K;
    K.HasNumber = LeadingNumber(Text, K.Number);
    K.Text.emplace(Collator().sortKey(Text));
    return K;
}

int CompareGridSortKeys(const TGridSortKey& A, const TGridSortKey& B)
{
    if (A.HasNumber && B.HasNumber && A.Number != B.Number)
        return A.Number < B.Number ? -1 : 1;
    return A.Text->compare(*B.Text);
}

std::vector<int> StableSortIndices(int Count, const std::function<int(int, int)>& Compare)
{
    std::vector<int> A(std::max(0, Count));
    for (int I = 0; I < Count; ++I)
        A[I] = I;
    if (Count < 2)
        return A;
    // Short runs by insertion: an element moves left only past elements that compare greater,
    // so equal ones keep their order, and the walk stops at the run's start whatever Compare says.
    constexpr int Run = 16;
    for (int Lo = 0; Lo < Count; Lo += Run) {
        const int Hi = std::min(Count, Lo + Run);
        for (int I = Lo + 1; I < Hi; ++I) {
            const int V = A[I];
            int J = I;
            while (J > Lo && Compare(A[J - 1], V) > 0) {
                A[J] = A[J - 1];
                --J;
            }
            A[J] = V;
        }
    }
    // Then merge runs pairwise; the right element goes first only when it compares strictly
    // smaller, which keeps the sort stable, and each merge writes exactly its two inputs.
    std::vector<int> B(Count);
    for (int Width = Run; Width < Count; Width *= 2) {
        for (int Lo = 0; Lo < Count; Lo += 2 * Width) {
            const int Mid = std::min(Count, Lo + Width);
            const int Hi = std::min(Count, Lo + 2 * Width);
            int I = Lo, J = Mid, K = Lo;
            if (Mid < Hi && Compare(A[Mid - 1], A[Mid]) <= 0) {
                std::copy(A.begin() + Lo, A.begin() + Hi, B.begin() + Lo);
                continue; // already in order
            }
            while (I < Mid && J < Hi)
                B[K++] = Compare(A[J], A[I]) < 0 ? A[J++] : A[I++];
            while (I < Mid)
                B[K++] = A[I++];
            while (J < Hi)
                B[K++] = A[J++];
        }
        A.swap(B);
    }
    return A;
}

std::recursive_mutex& GridSortLock()
{
    static std::recursive_mutex M;
    return M;
}

std::vector<int> SortGridRows(const std::vector<TGridSortEntry>& Entries, bool Forward,
                              const TCompareQxObj& ObjCompare)
{
    std::lock_guard<std::recursive_mutex> Guard(GridSortLock());
    const int N = int(Entries.size());
    std::vector<TGridSortKey> Keys;
    Keys.reserve(N);
    for (const TGridSortEntry& E : Entries)
        Keys.push_back(MakeGridSortKey(E.Key));
    const TCompareQxObj Obj = ObjCompare; // the frame may change its own while we sort
    auto Ascending = [&](int X, int Y) {
        if (Obj) {
            const int R = Obj(Entries[X].Object, Entries[Y].Object);
            if (R != 0)
                return R;
        }
        return CompareGridSortKeys(Keys[X], Keys[Y]);
    };
    if (Forward)
        return StableSortIndices(N, Ascending);
    return StableSortIndices(N, [&](int X, int Y) { return Ascending(Y, X); });
}
