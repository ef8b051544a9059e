// The grid's text comparison and its stable row sort.
#include "gui/grid/GridSortU.h"

#include "QxCommon/QxObjectU.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

// This file's own names, apart from those of the test files compiled with it.
namespace GridSortTestFile {

namespace {

// Every entry gets a null object and SortGridRows a null comparison, so only the texts decide. The
// result is a list of row indices, mapped back to the keys here.
QStringList SortedKeys(const QStringList& Keys, bool Forward = true)
{
    std::vector<TGridSortEntry> E;
    for (const QString& K : Keys)
        E.push_back(TGridSortEntry{K, nullptr});
    QStringList Out;
    for (int I : SortGridRows(E, Forward, nullptr))
        Out << Keys[I];
    return Out;
}

// The case switch is shared by every test in the program. Restoring it in a destructor also covers
// a test that leaves early.
struct CaseGuard {
    ~CaseGuard() { SetGridIgnoreCase(true); }
};

TEST(GridSort, LeadingNumbersSortByValueAndTheRestAsText)
{
    struct Row {
        const char* Name;
        QStringList In, Out;
    };
    // "011" must come out ahead of "9", so a leading zero keeps it from ranking as eleven. In the
    // row beyond 32 bits, a plain text comparison would give the opposite order, since '1' sorts
    // before '9'.
    const Row Rows[] = {
        {"numbers, a leading zero and a word",
         {"10", "9", "abc", "011"},
         {"011", "9", "10", "abc"}},
        {"equal numbers fall back to the text", {"12 b", "12 a"}, {"12 a", "12 b"}},
        {"beyond 32 bits", {"12345678901", "9876543210"}, {"9876543210", "12345678901"}},
        {"negative numbers", {"5", "-3", "-20"}, {"-20", "-3", "5"}},
        {"a lone minus sign is zero", {"5", "-", "-7"}, {"-7", "-", "5"}},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Name);
        EXPECT_EQ(SortedKeys(R.In), R.Out);
        // The single comparison agrees with the prepared keys.
        for (int I = 0; I + 1 < R.Out.size(); ++I)
            EXPECT_LE(CompareGridTexts(R.Out[I], R.Out[I + 1]), 0);
    }
}

TEST(GridSort, LetterCaseCountsOnlyWhenSwitchedOn)
{
    // Declared before the switch is touched, so that the setting is put back on the way out. The
    // next line relies on other tests having done the same.
    CaseGuard Restore;
    EXPECT_TRUE(GridIgnoreCase()) << "the program starts ignoring case";
    EXPECT_EQ(CompareGridTexts(QStringLiteral("apple"), QStringLiteral("Apple")), 0);
    // "b" and "B" compare as equal here, so they come out in the order they went in, after "a".
    EXPECT_EQ(SortedKeys({"b", "B", "a"}), (QStringList{"a", "b", "B"})) << "equal keys keep order";
    SetGridIgnoreCase(false);
    EXPECT_NE(CompareGridTexts(QStringLiteral("apple"), QStringLiteral("Apple")), 0);
    // Both input orders must give one result, which holds only if "B" and "b" no longer compare as
    // equal.
    const QStringList Cased = SortedKeys({"B", "b"});
    EXPECT_EQ(Cased, SortedKeys({"b", "B"})) << "with case the order no longer depends on input";
}

TEST(GridSort, EqualKeysKeepTheirOrderInBothDirections)
{
    QStringList Keys;
    // Only k0 to k6 occur, each 71 or 72 times, so the sort meets long groups of equal keys.
    for (int I = 0; I < 500; ++I)
        Keys << QStringLiteral("k%1").arg(I % 7);
    std::vector<TGridSortEntry> E;
    for (const QString& K : Keys)
        E.push_back(TGridSortEntry{K, nullptr});
    for (bool Forward : {true, false}) {
        SCOPED_TRACE(Forward);
        const std::vector<int> Order = SortGridRows(E, Forward, nullptr);
        for (size_t I = 1; I < Order.size(); ++I) {
            const int C = CompareGridTexts(Keys[Order[I - 1]], Keys[Order[I]]);
            EXPECT_TRUE(Forward ? C <= 0 : C >= 0);
            // Sorting backward is not the forward result reversed: the keys descend, but row
            // numbers within a group of equal keys still ascend. Reversing a finished forward sort
            // would fail here.
            if (C == 0) {
                EXPECT_LT(Order[I - 1], Order[I]) << "rows with equal keys stay in order";
            }
        }
    }
}

TEST(GridSort, AnyComparisonGivesAPermutation)
{
    // The fixed seed makes each run draw the same sequence, so a failure can be repeated.
    std::mt19937 Rng(7);
    for (int N : {0, 1, 2, 17, 33, 1000}) {
        SCOPED_TRACE(N);
        // A comparison that answers at random: no order at all.
        std::vector<int> Order = StableSortIndices(N, [&](int, int) { return int(Rng() % 3) - 1; });
        // Sorted indices read 0, 1, 2 and so on only if no row was lost or returned twice,
        // whatever order the sort chose.
        std::sort(Order.begin(), Order.end());
        for (int I = 0; I < N; ++I)
            ASSERT_EQ(Order[I], I);
        // This claims that A comes before B and also B before A. The sort must still end and
        // return each row once.
        Order = StableSortIndices(N, [](int, int) { return -1; });
        std::sort(Order.begin(), Order.end());
        for (int I = 0; I < N; ++I)
            ASSERT_EQ(Order[I], I);
    }
    // And a consistent one sorts like the standard stable sort.
    std::vector<int> Values(3000);
    // With 3000 rows and only 50 values, ties are certain, so the match with std::stable_sort
    // below also depends on the order of equal rows. The values are small enough for their
    // difference not to overflow.
    for (int& V : Values)
        V = int(Rng() % 50);
    const std::vector<int> Order =
        StableSortIndices(int(Values.size()), [&](int A, int B) { return Values[A] - Values[B]; });
    std::vector<int> Expected(Values.size());
    for (size_t I = 0; I < Expected.size(); ++I)
        Expected[I] = int(I);
    std::stable_sort(Expected.begin(), Expected.end(), [&](int A, int B) { return Values[A] < Values[B]; });
    EXPECT_EQ(Order, Expected);
}

TEST(GridSort, ObjectComparisonComesBeforeTheTexts)
{
    TQxObject A(QString(), QStringLiteral("a"), nullptr, QString(), false);
    TQxObject B(QString(), QStringLiteral("b"), nullptr, QString(), false);
    // Objects sort by database name; rows without objects fall back to their texts.
    TCompareQxObj ByName = [](TQxObject* X, TQxObject* Y) {
        // Zero leaves the pair undecided, and SortGridRows then goes on to the texts.
        if (!X || !Y)
            return 0;
        return X->DBName().compare(Y->DBName());
    };
    // The texts contradict the names on purpose: row 0 has text "1" but object b, row 1 has text
    // "2" but object a. Forward, the names put row 1 before row 0, and the texts "3" and "4" put
    // row 3 before row 2.
    const std::vector<TGridSortEntry> E = {
        {QStringLiteral("1"), &B}, {QStringLiteral("2"), &A}, {QStringLiteral("4"), nullptr},
        {QStringLiteral("3"), nullptr}};
    EXPECT_EQ(SortGridRows(E, true, ByName), (std::vector<int>{1, 0, 3, 2}));
    EXPECT_EQ(SortGridRows(E, false, ByName), (std::vector<int>{2, 3, 0, 1}));
}

} // namespace

} // namespace GridSortTestFile
