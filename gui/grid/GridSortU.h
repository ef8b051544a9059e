#pragma once
// Sorting of grid rows: the comparison of cell texts (leading numbers by value, the rest by the
// user's locale, letter case ignored unless switched on for the whole program) and a stable merge
// sort of row indices. The comparison is not a strict weak order (numbers and texts mix, and an
// owner's object comparison comes first), so the sort is our own: it never reads outside its
// range, always yields a permutation and keeps rows that compare equal in their order.

#include <QCollator>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class TQxObject;

// Negative when A sorts before B.
using TCompareQxObj = std::function<int(TQxObject* A, TQxObject* B)>;

// The program-wide case switch: true (the start value) ignores letter case.
bool GridIgnoreCase();
void SetGridIgnoreCase(bool Value);
// Makes the text comparison follow the case switch.
void SelectGridCompareFunction();

// The text comparison in force (locale-aware, with or without case).
int GridTextCompare(const QString& A, const QString& B);
// Two cell texts: by their leading integers when both have one (no leading zero) and they
// differ, else by the text comparison.
int CompareGridTexts(const QString& A, const QString& B);

// A cell text prepared once for many comparisons.
struct TGridSortKey {
    bool HasNumber = false;
    std::int64_t Number = 0;
    std::optional<QCollatorSortKey> Text;
};
TGridSortKey MakeGridSortKey(const QString& Text);
int CompareGridSortKeys(const TGridSortKey& A, const TGridSortKey& B);

// Stable sort of the indices 0 .. Count - 1 by Compare (negative: the first goes first). Only
// Compare's sign is used, and only with indices in range.
std::vector<int> StableSortIndices(int Count, const std::function<int(int, int)>& Compare);

// One entry per row to sort: its key text and its row object.
struct TGridSortEntry {
    QString Key;
    TQxObject* Object = nullptr;
};
// The order (indices into Entries) of a row sort: the object comparison first when given, then
// the keys; descending compares with the rows exchanged. Serialised program-wide, because the
// case switch may change between sorts of different grids.
std::vector<int> SortGridRows(const std::vector<TGridSortEntry>& Entries, bool Forward,
                              const TCompareQxObj& ObjCompare);

// Held around each sort.
std::recursive_mutex& GridSortLock();
