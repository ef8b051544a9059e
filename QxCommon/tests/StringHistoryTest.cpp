// String histories: ranking against typed text, the stored form, clean-up; and the text routines
// the stored form is built on.
#include "QxCommon/MailClassesU.h"
#include "QxCommon/PopupListBoxText.h"
#include "QxCommon/StringHistoryU.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/QxDateTimeU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// This file's own names, apart from those of the test files compiled with it.
namespace StringHistoryTestFile {

namespace {

// Ages are measured from this fixed moment and not from the clock, so scores and filled-in times
// are the same on every run.
const TDateTime FixedNow = DBDateTimeStrToDateTime(QStringLiteral("20240110 12:00:00"));
constexpr double Hour = 1.0 / 24;

// The ranking tests share these weights, and their expected orders hold for this balance only. Age
// weighs twice as much as frequency, and letter case least.
void UseMainWindowWeights(TStringHistory& H)
{
    H.AgeWeight = 1.0;
    H.CaseWeight = 0.2;
    H.FreqWeight = 0.5;
    H.PosWeight = 1.0;
    H.SetNowSource([] { return FixedNow; });
}

struct Seed {
    const char* Text;
    int Count;
    // Days before FixedNow; a negative value puts the last use in the future.
    double AgeDays;
};

struct RankCase {
    const char* Name;
    std::vector<Seed> Items;
    bool BeginningOnly;
    const char* Typed;
    const char* First; // "" for no match
};

void PrintTo(const RankCase& C, std::ostream* Os) { *Os << C.Name; }

class HistoryRanking : public ::testing::TestWithParam<RankCase> {};

TEST_P(HistoryRanking, BestMatchFirst)
{
    const RankCase& C = GetParam();
    TStringHistory H;
    UseMainWindowWeights(H);
    H.MatchBeginningOnly = C.BeginningOnly;
    for (const Seed& S : C.Items)
        H.Add(QString::fromUtf8(S.Text), nullptr, S.Count, FixedNow - S.AgeDays);
    TStringList L;
    H.GetMatchingItems(QString::fromUtf8(C.Typed), L, 7);
    // An empty First means that nothing may match, so the checks on the first entry are skipped.
    if (*C.First == 0) {
        EXPECT_EQ(L.Count(), 0);
        return;
    }
    // The fatal form is needed: L[0] below must not be read from an empty list.
    ASSERT_GT(L.Count(), 0);
    EXPECT_EQ(L[0], QString::fromUtf8(C.First));
    // Each match carries its history item as the object, which is where the score is read. An age
    // of zero or less is where a score based on age could become infinite or NaN, and that would
    // upset the sorting.
    for (int I = 0; I < L.Count(); ++I)
        EXPECT_TRUE(std::isfinite(static_cast<TStringHistoryItem*>(L.Objects(I))->FScore));
}

// Rows change as little as possible between rivals. In "ExactCaseWins" both addresses have the
// same length, count, age and match position, so letter case alone decides. In
// "RecentBeatsFrequent" one use an hour ago beats five uses 30 days ago.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryRanking,
    ::testing::Values(
        RankCase{"StartAndShorterWins", {{"joanna@x.se", 1, 1}, {"anna@x.se", 1, 1}}, false, "anna", "anna@x.se"},
        RankCase{"ExactCaseWins", {{"anna@x.se", 1, 1}, {"Anna@y.se", 1, 1}}, false, "Anna", "Anna@y.se"},
        RankCase{"RecentBeatsFrequent", {{"bo@x.se", 5, 30}, {"bo@y.se", 1, Hour}}, false, "bo", "bo@y.se"},
        RankCase{"BeginningOnlySkipsInner", {{"xanna@x.se", 1, 1}}, true, "anna", ""},
        RankCase{"UsedNowFinite", {{"a@x.se", 1, 0}}, false, "a", "a@x.se"},
        RankCase{"FutureUseFinite", {{"a@x.se", 1, -2}, {"ab@x.se", 1, 1}}, false, "a", "a@x.se"},
        RankCase{"BeginningOnlyCase", {{"anna@x.se", 1, 1}, {"Anna@y.se", 1, 1}}, true, "Anna", "Anna@y.se"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(StringHistory, MaxCountKeepsTheBestInOrder)
{
    TStringHistory H;
    UseMainWindowWeights(H);
    // Only the count differs between these items, so the expected order is simply the highest
    // count first.
    for (int I = 1; I <= 5; ++I)
        H.Add(QStringLiteral("x%1@x.se").arg(I), nullptr, I, FixedNow - 1);
    // With 50 uses and the latest time this would lead the list if it were scored, but it contains
    // no "x".
    H.Add(QStringLiteral("nomatch"), nullptr, 50, FixedNow);
    TStringList L;
    H.GetMatchingItems(QStringLiteral("x"), L, 3);
    EXPECT_EQ(L.ToStringList(), (QStringList{"x5@x.se", "x4@x.se", "x3@x.se"}));
    // Equal scores keep history order, as a stable sort would.
    TStringHistory E;
    // The "@" is at the same place in all three, so nothing but the order of adding separates
    // them. With room for two, "c" and "a" must come back, not the alphabetical "a" and "b".
    UseMainWindowWeights(E);
    for (const char* T : {"c@x.se", "a@x.se", "b@x.se"})
        E.Add(QString::fromLatin1(T), nullptr, 1, FixedNow - 1);
    E.GetMatchingItems(QStringLiteral("@"), L, 2);
    EXPECT_EQ(L.ToStringList(), (QStringList{"c@x.se", "a@x.se"}));
}

TEST(StringHistory, StoredFormExactAndRoundTrip)
{
    TStringHistory H;
    H.SetNowSource([] { return FixedNow; });
    H.Add(QStringLiteral("a;b\\c"), nullptr, 2, DBDateTimeStrToDateTime(QStringLiteral("20240105 10:00:00")));
    H.Add(QStringLiteral("x,y"), nullptr, 1, 0);
    // The time is overwritten on the item itself, so that it has none to store; its third field
    // then comes out empty.
    H.GetItem(1)->FTime = InvalidDateTime;
    // Text is escaped twice, first within the item for ";" and the backslash, then within the list
    // for "," and the backslash. So ";" becomes "\;" and then "\\;", one backslash becomes two and
    // then four, and the comma in "x,y" gets a single backslash from the second pass only.
    const QString Stored = H.CommaText();
    EXPECT_EQ(Stored, QStringLiteral("a\\\\;b\\\\\\\\c;2;20240105 10:00:00,x\\,y;1;"));
    TStringHistory R;
    R.SetNowSource([] { return FixedNow; });
    R.SetCommaText(Stored);
    ASSERT_EQ(R.Count(), 2);
    EXPECT_EQ(R.GetItemText(0), QStringLiteral("a;b\\c"));
    EXPECT_EQ(R.GetItem(0)->FCount, 2);
    EXPECT_EQ(R.GetItemText(1), QStringLiteral("x,y"));
    EXPECT_DOUBLE_EQ(R.GetItem(1)->FTime, FixedNow) << "no time reads as now";

    // A character whose code ends in the byte of "," is escaped too; it still round-trips.
    TStringHistory U;
    // The first letter is U+042C, whose low byte 2C is also the code of the comma.
    U.Add(QString::fromUtf8("Ь,;\\x"), nullptr, 3, FixedNow);
    EXPECT_TRUE(U.CommaText().startsWith(QString::fromUtf8("\\Ь")));
    // Loading replaces what R held before: its two items give way to this one.
    R.SetCommaText(U.CommaText());
    ASSERT_EQ(R.Count(), 1);
    EXPECT_EQ(R.GetItemText(0), QString::fromUtf8("Ь,;\\x"));
}

TEST(StringHistory, MalformedStoredItemsStay)
{
    TStringHistory R;
    R.SetNowSource([] { return FixedNow; });
    // Three items, each tried on its own: a count that is no number reads as 0, an empty or
    // impossible time reads as now, and neither spoils the items after it.
    R.SetCommaText(QStringLiteral("z;abc;,w;4;2024-99-99 xx,v;2;20240101 00:00:00"));
    ASSERT_EQ(R.Count(), 3);
    EXPECT_EQ(R.GetItemText(0), QStringLiteral("z"));
    EXPECT_EQ(R.GetItem(0)->FCount, 0);
    EXPECT_DOUBLE_EQ(R.GetItem(0)->FTime, FixedNow);
    EXPECT_EQ(R.GetItem(1)->FCount, 4);
    EXPECT_DOUBLE_EQ(R.GetItem(1)->FTime, FixedNow) << "a bad time counts as empty";
    EXPECT_EQ(R.GetItem(2)->FCount, 2);
    // A trailing lone backslash is kept rather than lost.
    R.SetCommaText(QStringLiteral("q\\"));
    ASSERT_EQ(R.Count(), 1);
    EXPECT_EQ(R.GetItemText(0), QStringLiteral("q\\"));
}

TEST(StringHistory, AddCountsDataAndCase)
{
    TStringHistory H;
    // Add returns the data object that a new one has displaced, so that the caller can dispose of
    // it. These two live on the stack, so the history must not delete them.
    TObject D1, D2;
    EXPECT_EQ(H.Add(QString()), nullptr);
    EXPECT_EQ(H.Count(), 0);
    EXPECT_EQ(H.Add(QStringLiteral("anna@x.se"), &D1), nullptr);
    EXPECT_EQ(H.Add(QStringLiteral("anna@x.se"), &D1), nullptr) << "same data: nothing to dispose of";
    EXPECT_EQ(H.GetItem(0)->FCount, 2);
    // An explicit count is set, not added: the item goes from 2 to 5, not to 7.
    EXPECT_EQ(H.Add(QStringLiteral("anna@x.se"), &D2, 5), &D1);
    EXPECT_EQ(H.GetItem(0)->FCount, 5);
    H.Add(QStringLiteral("Anna <ANNA@x.se>"));
    EXPECT_EQ(H.Count(), 2) << "a plain history counts letter case";

    // Here the name around the address and the letter case are left out of the comparison, so both
    // spellings count as one entry used twice.
    TMailAddrHistory M;
    M.Add(QStringLiteral("anna@x.se"));
    M.Add(QStringLiteral("Anna <ANNA@x.se>"));
    ASSERT_EQ(M.Count(), 1);
    EXPECT_EQ(M.GetItem(0)->FCount, 2);
    EXPECT_EQ(M.GetItemText(0), QStringLiteral("Anna <ANNA@x.se>")) << "the latest spelling wins";
}

TEST(StringHistory, CleanupTruncateForEach)
{
    TStringHistory H;
    H.SetNowSource([] { return FixedNow; });
    H.Add(QStringLiteral("zero"), nullptr, 0, FixedNow - 3);
    H.Add(QStringLiteral("future"), nullptr, 4, FixedNow + 1);
    H.Add(QStringLiteral("big"), nullptr, 0x3FFFFFFF, FixedNow - 2);
    H.Add(QStringLiteral("odd"), nullptr, 7, FixedNow - 1);
    // The item with count 0 and the one dated a day ahead are dropped. The counts of the others
    // are halved, rounding down: 7 becomes 3 and 0x3FFFFFFF becomes 0x1FFFFFFF.
    H.Cleanup(1, 0);
    ASSERT_EQ(H.Count(), 2);
    EXPECT_EQ(H.GetItem(0)->FCount, 0x1FFFFFFF);
    EXPECT_EQ(H.GetItem(1)->FCount, 3);
    H.Add(QStringLiteral("new"), nullptr, 1, FixedNow);
    // Three items are left by now; "big", last used two days ago, is the oldest and has to go.
    H.Truncate(2, true);
    QStringList Seen;
    H.ForEach([&](TStringHistoryItem* It) { Seen << It->FText; });
    EXPECT_EQ(Seen, (QStringList{"odd", "new"})) << "newest kept, visited last to first";
    // With false, the time of use no longer decides: "odd" stays although "new" was used a day
    // later.
    H.Truncate(1, false);
    ASSERT_EQ(H.Count(), 1);
    EXPECT_EQ(H.GetItemText(0), QStringLiteral("odd"));
}

// The cutting routines shorten their first argument: the piece before the separator is returned,
// and the separator itself is lost. In the unquoting example a doubled quote inside quotes yields
// one, the backslash in "a\b" stays because it is quoted, and outside quotes a backslash goes and
// the next character is kept, even a quote.
TEST(PopupListText, CuttingEscapingQuoting)
{
    QString T = QStringLiteral("a::b::c");
    EXPECT_EQ(CutText(T, QStringLiteral("::")), QStringLiteral("a"));
    EXPECT_EQ(T, QStringLiteral("b::c"));
    T = QStringLiteral("x");
    EXPECT_EQ(CutText(T, QStringLiteral(";")), QStringLiteral("x"));
    EXPECT_TRUE(T.isEmpty());
    T = QStringLiteral("a\\;b;c");
    // The escape stays in the returned piece, so the caller still has to unescape it.
    EXPECT_EQ(CutAtUnescaped(T, u';', u'\\'), QStringLiteral("a\\;b"));
    EXPECT_EQ(T, QStringLiteral("c"));
    // Inside quotes everything is literal, escapes too.
    EXPECT_EQ(UnquoteUnescape(QStringLiteral("'it''s' \"a\\b\" c\\d\\\""), u'\\', QStringLiteral("'\"")),
              QStringLiteral("it's a\\b cd\""));
    EXPECT_EQ(UpCaseFirstChar(QStringLiteral("anna")), QStringLiteral("Anna"));
    // The letter "å" is left as it is, unlike the plain "a" above.
    EXPECT_EQ(UpCaseFirstChar(QString::fromUtf8("åsa")), QString::fromUtf8("åsa"));

    TStringList L;
    L.SetDelimiter(u';');
    L.SetStrictDelimiter(true);
    // The ";" inside quotes does not split, so there are four pieces. The empty one and the blank
    // one at the end are dropped, and the others lose their outer blanks but keep their quotes.
    SetQuotedDelimitedText(L, QStringLiteral(" \"Lind; Anna\" <a@x.se> ;; b@y.se; "), true, true);
    EXPECT_EQ(L.ToStringList(), (QStringList{"\"Lind; Anna\" <a@x.se>", "b@y.se"}));
    // With both flags off, the empty piece between the two separators stays as an item, so
    // positions are preserved.
    SetQuotedDelimitedText(L, QStringLiteral("a;;b"), false, false);
    EXPECT_EQ(L.ToStringList(), (QStringList{"a", "", "b"}));
    L.Clear();
    L.Add(QStringLiteral("x;y"));
    L.Add(QStringLiteral("\"q;r\""));
    L.Add(QStringLiteral("z"));
    // Only an item that contains the delimiter needs quotes. The second is already quoted and is
    // not quoted again, and the delimiter is still the ";" set on L above.
    EXPECT_EQ(QuotedDelimitedText(L), QStringLiteral("\"x;y\";\"q;r\";z"));
}

} // namespace

} // namespace StringHistoryTestFile
