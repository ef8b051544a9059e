/*
 * Pins down how TStringList behaves: order and lookup, sorting and duplicates, object ownership,
 * name=value pairs, and conversion to and from delimited or multi-line text. The tests change a
 * list and compare its content through Items, while ErrorOf turns a raised EStringListError into
 * its message so that errors compare as text. Each test builds its own lists, so none depends on
 * another having run.
 */
#include "QxCommon/ClassesU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace ClassesTestFile {

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

QStringList Items(const TStringList& l) { return l.ToStringList(); }

// Only EStringListError is caught; another exception type escapes and fails the test. The marker
// text differs from the expected messages, so a missing error shows as a mismatch.
template <typename F>
QString ErrorOf(F&& f)
{
    try {
        f();
    } catch (const EStringListError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// Counts its live instances, so ownership mistakes show.
class TCounted : public TObject {
public:
    explicit TCounted(int& live) : FLive(live) { ++FLive; }
    ~TCounted() override { --FLive; }

private:
    // A reference to the test's counter, which must therefore be declared before the lists that
    // own these objects.
    int& FLive;
};

TEST(StringList, UnsortedKeepsOrderAndFindsIgnoringCase)
{
    TStringList l;
    EXPECT_EQ(l.Add(Q("b")), 0);
    EXPECT_EQ(l.Add(Q("A")), 1);
    EXPECT_EQ(l.Add(Q("b")), 2);
    l.Insert(0, Q("z"));
    EXPECT_EQ(Items(l), QStringList({"z", "b", "A", "b"}));
    EXPECT_EQ(l.IndexOf(Q("a")), 2);
    // Two items equal "b"; the lower index wins.
    EXPECT_EQ(l.IndexOf(Q("B")), 1);
    EXPECT_EQ(l.IndexOf(Q("q")), -1);
    l.SetCaseSensitive(true);
    EXPECT_EQ(l.IndexOf(Q("a")), -1);
    // From z, b, A, b: Delete leaves b, A, b; Exchange gives A, b, b; Move takes the last item to
    // the front, giving b, A, b.
    l.Delete(0);
    l.Exchange(0, 1);
    l.Move(2, 0);
    EXPECT_EQ(Items(l), QStringList({"b", "A", "b"}));
    EXPECT_EQ(l[1], Q("A"));
}

TEST(StringList, SortedFollowsDuplicatesRule)
{
    TStringList l;
    l.SetSorted(true);
    for (const char* s : {"pear", "Apple", "fig"})
        l.Add(Q(s));
    EXPECT_EQ(Items(l), QStringList({"Apple", "fig", "pear"}));

    EXPECT_EQ(l.Add(Q("FIG")), 1); // dupIgnore: the existing index, nothing added
    EXPECT_EQ(l.Count(), 3);

    l.SetDuplicates(dupAccept);
    l.Add(Q("FIG"));
    EXPECT_EQ(l.Count(), 4);
    EXPECT_TRUE(l.IndexOf(Q("fig")) == 1 || l.IndexOf(Q("fig")) == 2); // either equal item

    l.SetDuplicates(dupError);
    // "apple" collides with "Apple", so the duplicate check ignores case too, and the refused item
    // leaves the count alone.
    EXPECT_EQ(ErrorOf([&] { l.Add(Q("apple")); }), Q("String list does not allow duplicates"));
    EXPECT_EQ(l.Count(), 4);
    EXPECT_EQ(ErrorOf([&] { l.Insert(0, Q("x")); }), Q("Operation not allowed on sorted list"));
}

TEST(StringList, FindGivesTheInsertPlace)
{
    TStringList l;
    l.SetSorted(true);
    l.AddStrings(QStringList({"b", "d", "f"}));
    int i = -1;
    // On a miss the index is where the text would go: "e" belongs between "d" and "f", at 2, and
    // "z" goes after the last item, at 3.
    EXPECT_FALSE(l.Find(Q("e"), i));
    EXPECT_EQ(i, 2);
    EXPECT_FALSE(l.Find(Q("z"), i));
    EXPECT_EQ(i, 3);
    EXPECT_TRUE(l.Find(Q("D"), i));
    EXPECT_EQ(i, 1);
}

TEST(StringList, SortsByLocaleNotByCodePoint)
{
    TStringList l(QStringList({"b", "\u00e4rlig", "C", "a", "Z", "\u00c5sa"}));
    l.Sort();
    // Accented letters sit with their base letter (not after "Z"), case does not split the list.
    const QStringList got = Items(l);
    EXPECT_LT(got.indexOf(Q("a")), got.indexOf(Q("b")));
    EXPECT_LT(got.indexOf(Q("b")), got.indexOf(Q("C")));
    EXPECT_LT(got.indexOf(Q("C")), got.indexOf(Q("Z")));
    EXPECT_LT(got.indexOf(Q("\u00e4rlig")), got.indexOf(Q("b")));
    EXPECT_LT(got.indexOf(Q("\u00c5sa")), got.indexOf(Q("b")));
}

TEST(StringList, CustomSortUsesTheComparer)
{
    TStringList l(QStringList({"ccc", "a", "bb", "dddd", "e"}));
    // The comparer gets indexes, not texts, and a negative result puts the first item earlier: "a"
    // against "ccc" gives 1 - 3 = -2.
    l.CustomSort([](TStringList& list, int i1, int i2) {
        return int(list.Strings(i1).size() - list.Strings(i2).size());
    });
    const QStringList got = Items(l);
    // "a" and "e" have the same length, so either order of the two passes.
    for (int i = 1; i < got.size(); ++i)
        EXPECT_LE(got[i - 1].size(), got[i].size()) << got.join(',').toStdString();
}

TEST(StringList, ObjectsAreOwnedOnlyWhenAsked)
{
    int live = 0;
    {
        TStringList owning(true);
        owning.AddObject(Q("a"), new TCounted(live));
        owning.AddObject(Q("b"), new TCounted(live));
        owning.AddObject(Q("c"), new TCounted(live));
        EXPECT_EQ(live, 3);
        owning.Delete(0);
        EXPECT_EQ(live, 2);

        TStringList borrowing;
        // Assign takes over the object pointers but not their ownership. After the Delete above
        // "c" sits at 1 in both lists, and clearing the borrower destroys nothing.
        borrowing.Assign(owning);
        EXPECT_EQ(borrowing.IndexOfObject(owning.Objects(1)), 1);
        borrowing.Clear();
        EXPECT_EQ(live, 2);
    }
    // The owning list went out of scope and destroyed its two remaining objects.
    EXPECT_EQ(live, 0);
}

TEST(StringList, IndexOutOfBounds)
{
    TStringList l;
    l.Add(Q("a"));
    EXPECT_EQ(ErrorOf([&] { l.Strings(1); }), Q("List index out of bounds (1)"));
    EXPECT_EQ(ErrorOf([&] { l.Delete(-1); }), Q("List index out of bounds (-1)"));
    EXPECT_EQ(ErrorOf([&] { l.Insert(2, Q("x")); }), Q("List index out of bounds (2)"));
}

TEST(StringList, NamesAndValues)
{
    TStringList l;
    // A line splits at its first "=", so "Path=a=b" has the value "a=b"; a line without one has an
    // empty name.
    l.SetText(Q("Host=alpha\nport=211\nnoseparator\nPath=a=b\n"));
    EXPECT_EQ(l.Values(Q("PORT")), Q("211"));
    EXPECT_EQ(l.Values(Q("path")), Q("a=b"));
    EXPECT_EQ(l.Values(Q("missing")), QString());
    EXPECT_EQ(l.Names(2), QString());
    EXPECT_EQ(l.Names(3), Q("Path"));
    EXPECT_EQ(l.ValueFromIndex(0), Q("alpha"));
    EXPECT_EQ(l.IndexOfName(Q("host")), 0);

    // A known name changes in place and a new one is appended. Removing Host then moves the later
    // lines up, which puts Path at index 2.
    l.SetValues(Q("port"), Q("212"));
    l.SetValues(Q("New"), Q("1"));
    l.SetValues(Q("Host"), QString()); // an empty value deletes
    EXPECT_EQ(Items(l), QStringList({"port=212", "noseparator", "Path=a=b", "New=1"}));
    l.SetValueFromIndex(2, Q("c"));
    EXPECT_EQ(l[2], Q("Path=c"));

    TStringList sorted;
    sorted.SetSorted(true);
    sorted.AddStrings(QStringList({"a=1", "m=2"}));
    // In a sorted list the pairs land at their sorted places, so "b=3" goes between the other two
    // instead of at the end.
    sorted.SetValues(Q("a"), Q("9"));
    sorted.SetValues(Q("b"), Q("3"));
    EXPECT_EQ(Items(sorted), QStringList({"a=9", "b=3", "m=2"}));
}

TEST(StringList, CommaTextQuotesWhatNeedsIt)
{
    TStringList l(QStringList({"plain", "two words", "with,comma", "say \"hi\"", ""}));
    EXPECT_EQ(l.CommaText(), Q("plain,\"two words\",\"with,comma\",\"say \"\"hi\"\"\","));
    TStringList back;
    back.SetCommaText(l.CommaText());
    // The trailing empty item survives because the text ends in a delimiter.
    EXPECT_EQ(Items(back), Items(l));

    // Without the quotes the text would be empty and nothing in it would show that an item exists.
    TStringList single(QStringList({""}));
    EXPECT_EQ(single.CommaText(), Q("\"\""));
}

TEST(StringList, CommaTextSplitsAtBlanksOutsideQuotes)
{
    TStringList l;
    // Leading blanks are skipped, the blank after "a" separates items, and the two commas in a row
    // give the empty item.
    l.SetCommaText(Q("  a b, \"c d\" ,,e"));
    EXPECT_EQ(Items(l), QStringList({"a", "b", "c d", "", "e"}));
}

TEST(StringList, StrictDelimiterKeepsBlanks)
{
    TStringList l;
    l.SetDelimiter(QLatin1Char(';'));
    l.SetStrictDelimiter(true);
    l.SetDelimitedText(Q(" a b ;c;'x'"));
    EXPECT_EQ(Items(l), QStringList({" a b ", "c", "'x'"}));
    EXPECT_EQ(l.DelimitedText(), Q(" a b ;c;'x'"));
    // Once the apostrophe is the quote character, 'x' has to be quoted itself: each inner
    // apostrophe is doubled and a pair is put around the item.
    l.SetQuoteChar(QLatin1Char('\''));
    EXPECT_EQ(l.DelimitedText(), Q(" a b ;c;'''x'''"));
}

TEST(StringList, TextSplitsAnyLineBreak)
{
    TStringList l;
    // The pair \r\n counts as one break, while \n\n leaves an empty item between its two breaks.
    l.SetText(Q("a\r\nb\rc\n\nd"));
    EXPECT_EQ(Items(l), QStringList({"a", "b", "c", "", "d"}));
    EXPECT_EQ(l.Text(), Q("a\nb\nc\n\nd\n"));
    l.SetLineBreak(Q("\r\n"));
    l.SetText(Q("x\r\n"));
    EXPECT_EQ(l.Text(), Q("x\r\n"));
}

} // namespace

} // namespace ClassesTestFile
