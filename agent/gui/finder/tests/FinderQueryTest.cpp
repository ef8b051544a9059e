// The search box text and the specific search fields as conditions: name order, prefixes, named
// terms, quotes, escapes and the directory after "<".
#include "agent/gui/finder/FinderQueryU.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace FinderQueryTestFile {

namespace
{

// Flattens a query to one line that the table can compare: the terms as field/type/value, the
// operator, then the directory if there is one. With no terms the text starts with the blank
// before the operator, hence expectations such as " [or]".
QString Show(const TFinderQuery& Q)
{
    // MatchType is the index here, so the words must stand in the order of the enum's values.
    static const char* const types[] = {"contains", "begins", "ends", "equals", "in"};
    QStringList parts;
    for (const TQueryTerm& t : Q.Terms)
        parts << t.Field + QLatin1Char('/') + QString::fromLatin1(types[t.MatchType]) + QLatin1Char('/') +
                     t.Value;
    return parts.join(QLatin1Char(' ')) +
           (Q.Op == opAnd ? QStringLiteral(" [and]") : QStringLiteral(" [or]")) +
           (Q.Dir.isEmpty() ? QString() : QStringLiteral(" <") + Q.Dir);
}

struct QueryCase {
    const char* Name;
    const char* Text;
    TNameOrder Order;
    bool OrSearch;
    const char* FieldText; // the Department field's text, or nullptr
    const char* Expected;
};
// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// struct's raw bytes.
void PrintTo(const QueryCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class FinderQuery : public ::testing::TestWithParam<QueryCase>
{
};

TEST_P(FinderQuery, Builds)
{
    const QueryCase& c = GetParam();
    TQueryInput in;
    in.Text = QString::fromUtf8(c.Text);
    in.NameOrder = c.Order;
    in.OrSearch = c.OrSearch;
    // Surname, First name, Status, Extension shown; Department offered.
    in.VisibleColumns = {{QStringLiteral("Surname"), QStringLiteral("sn"), true},
                         {QStringLiteral("First name"), QStringLiteral("givenName"), true},
                         {QStringLiteral("Status"), QStringLiteral("status"), false},
                         {QStringLiteral("Extension"), QStringLiteral("extension"), true}};
    // Department is offered but not shown. A named term such as "Department:?sales" can therefore
    // reach it, while "?ber" under OrSearch goes only to sn, givenName and extension. Status is
    // shown but has false as its third value, so neither way gives a term for it.
    in.OfferedColumns = in.VisibleColumns;
    in.OfferedColumns << TQueryColumn{QStringLiteral("Department"), QStringLiteral("ou"), true}
                      << TQueryColumn{QStringLiteral("Status"), QStringLiteral("status"), false};
    // A nullptr leaves Fields empty. Any text adds a condition on ou, and also makes a single
    // search word count as a name: "ber" with field text "x" gives sn/begins/ber and ou/begins/x,
    // even though OrSearch is set.
    if (c.FieldText)
        in.Fields << TQueryFieldText{QStringLiteral("ou"), QString::fromUtf8(c.FieldText)};
    EXPECT_EQ(Show(BuildFinderQuery(in)), QString::fromUtf8(c.Expected));
}

// A leading "?" means contains and "=" means equals; without either a word means begins. The name
// order decides which field the first word goes to, so "Anna Berg" with surname first puts Anna in
// sn. After "<" only letters count: "berg<m4" loses its term and keeps m, while the field text
// "abc<d1" leaves neither term nor directory.
const QueryCase Cases[] = {
    {"TwoWordsSurnameFirst", "Anna Berg", noSurnameFirst, true, nullptr,
     "sn/begins/Anna givenName/begins/Berg [and]"},
    {"TwoWordsGivenFirst", "Anna Berg", noGivenFirst, true, nullptr,
     "givenName/begins/Anna sn/begins/Berg [and]"},
    {"EqualsPrefix", "=Berg", noSurnameFirst, false, nullptr, "sn/equals/Berg [and]"},
    {"OneWordUnderOrSearchEveryShownSearchableColumn", "?ber", noSurnameFirst, true, nullptr,
     "sn/contains/ber givenName/contains/ber extension/contains/ber [or]"},
    {"OneWordWithAFieldTextIsAName", "ber", noSurnameFirst, true, "x", "sn/begins/ber ou/begins/x [and]"},
    {"ThreeWordsNothing", "a b c", noSurnameFirst, true, nullptr, " [or]"},
    {"NamedTermAlone", "Department:?sales", noSurnameFirst, true, nullptr, "ou/contains/sales [and]"},
    {"NamedTermWithAFreeWordNothing", "Department:?sales berg", noSurnameFirst, true, nullptr, " [and]"},
    {"NamedTermNotSearchableIgnored", "status:x", noSurnameFirst, true, nullptr, " [and]"},
    {"DoubledQuoteInQuotes", R"("O""Brien Jr" x)", noGivenFirst, true, nullptr,
     R"(givenName/begins/O"Brien Jr sn/begins/x [and])"},
    {"EscapedBlank", R"(van\ Berg)", noSurnameFirst, false, nullptr, "sn/begins/van Berg [and]"},
    {"TrailingBlankEndsAnEmptyTerm", "Anna ", noGivenFirst, true, nullptr, "givenName/begins/Anna [and]"},
    {"DirectoryAfterLetters", "berg<mar", noSurnameFirst, false, nullptr, "sn/begins/berg [and] <mar"},
    {"DigitAfterLtEmptiesAll", "berg<m4", noSurnameFirst, false, nullptr, " [or] <m"},
    {"FieldPrefixDirectoryAndUnquote", "", noSurnameFirst, true, R"(?a"b"c<dir)",
     "ou/contains/abc [and] <dir"},
    {"FieldDirectoryNotLetters", "", noSurnameFirst, true, "abc<d1", " [and]"},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, FinderQuery, ::testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The same two words typed by hand give two terms in the table above; once a list item is chosen,
// the text in the box no longer counts as conditions.
TEST(FinderQueryItem, ChosenListItemGivesNoTerms)
{
    TQueryInput in;
    in.Text = QStringLiteral("Anna Berg");
    in.ItemChosen = true;
    EXPECT_TRUE(BuildFinderQuery(in).Terms.isEmpty());
}

} // namespace

} // namespace FinderQueryTestFile
