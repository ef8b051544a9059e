/*
 * Checks the rules of the connection model without any window. A table of edits runs against a
 * fresh connection with two end points and compares the refusal text and the end points left
 * afterwards. Further tests cover the list: names that clash or contain forbidden characters, the
 * default pointer as connections leave by different ways, and the lookup of driver patterns. Each
 * test builds its own objects, so the order in which they run does not matter.
 */
#include "config-utility/ConfigConstantsU.h"
#include "config-utility/connectionU.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace ConnectionModelTestFile {

namespace {

// One edit of a connection holding end points "Alpha" (14711) and "beta" (1000).
struct EditRow {
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    std::function<void(TQxConnection&)> edit;
    const char* refusal; // nullptr: accepted
    const char* names;   // end points afterwards, "name:port" joined by ","
};
// GoogleTest finds this by argument lookup and prints the row's name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const EditRow& R, std::ostream* Os) { *Os << R.name; }

// Puts the end points into one string in their stored order, such as "Alpha:14711,beta:1000", so a
// single comparison covers names, letter case, ports, order and count.
QString Describe(const TQxConnection& C)
{
    QStringList out;
    for (int i = 0; i < C.Details().Count(); ++i)
        out << QStringLiteral("%1:%2").arg(C.Details().GetItem(i)->ServerName()).arg(C.Details().GetItem(i)->Port());
    return out.join(QLatin1Char(','));
}

class EndPointEdits : public ::testing::TestWithParam<EditRow> {};

// A row with a refusal must throw exactly that text; a row without one must run through, and an
// exception there fails the test.
TEST_P(EndPointEdits, AcceptOrRefuseLeavingTheModelUnchanged)
{
    TQxConnection c(QStringLiteral("Main"));
    c.AddDetails(QStringLiteral("Alpha"), 14711);
    c.AddDetails(QStringLiteral("beta"), 1000);
    const EditRow& r = GetParam();
    if (r.refusal) {
        try {
            r.edit(c);
            // Reached only when the edit did not throw. FAIL returns from the test, so the end
            // points are not compared in that case.
            FAIL() << "accepted";
        } catch (const TQxConnectionException& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(r.refusal));
        }
    } else {
        r.edit(c);
    }
    // Runs after a refusal as well as after success: a refused edit must leave both end points as
    // they were.
    EXPECT_EQ(Describe(c), QString::fromUtf8(r.names));
}

// The texts are compared whole, so a changed wording in the model has to be changed here too.
const char* const kExists = "The connection endpoint already exists";
const char* const kMissing = "The connection endpoint does not exist";
const char* const kBadName = "The name must not contain a backslash or control characters";

// The rows show two ways of comparing names. A clash ignores letter case: renaming "Alpha" to
// "Beta" is refused because of "beta", while "ALPHA" is accepted since it clashes only with the
// entry being renamed. Finding the end point to change or delete is exact: "alpha" is reported as
// missing, and deleting "BETA" does nothing and raises no error. The rows that pass 0 as the old
// port still succeed, as that port plays no part.
INSTANTIATE_TEST_SUITE_P(
    Table, EndPointEdits,
    ::testing::Values(
        EditRow{"AddNew", [](TQxConnection& c) { c.AddDetails(QStringLiteral("gamma"), 1); }, nullptr, "Alpha:14711,beta:1000,gamma:1"},
        EditRow{"AddOtherCase", [](TQxConnection& c) { c.AddDetails(QStringLiteral("ALPHA"), 1); }, kExists, "Alpha:14711,beta:1000"},
        EditRow{"AddBackslash", [](TQxConnection& c) { c.AddDetails(QStringLiteral("a\\b"), 1); }, kBadName, "Alpha:14711,beta:1000"},
        EditRow{"AddTab", [](TQxConnection& c) { c.AddDetails(QStringLiteral("a\tb"), 1); }, kBadName, "Alpha:14711,beta:1000"},
        EditRow{"AddQuotesAndBracket", [](TQxConnection& c) { c.AddDetails(QStringLiteral("]x=\"y\""), 2); }, nullptr, "Alpha:14711,beta:1000,]x=\"y\":2"},
        EditRow{"RenameOwnNameNewPort", [](TQxConnection& c) { c.UpdateDetails(QStringLiteral("Alpha"), 0, 99, QStringLiteral("Alpha")); }, nullptr, "Alpha:99,beta:1000"},
        EditRow{"RenameOwnNameOtherCase", [](TQxConnection& c) { c.UpdateDetails(QStringLiteral("Alpha"), 0, 5, QStringLiteral("ALPHA")); }, nullptr, "ALPHA:5,beta:1000"},
        EditRow{"RenameToAnothers", [](TQxConnection& c) { c.UpdateDetails(QStringLiteral("Alpha"), 14711, 1, QStringLiteral("Beta")); }, kExists, "Alpha:14711,beta:1000"},
        EditRow{"RenameMissing", [](TQxConnection& c) { c.UpdateDetails(QStringLiteral("alpha"), 14711, 1, QStringLiteral("x")); }, kMissing, "Alpha:14711,beta:1000"},
        EditRow{"DeleteExact", [](TQxConnection& c) { c.Details().DeleteByName(QStringLiteral("beta")); }, nullptr, "Alpha:14711"},
        EditRow{"DeleteOtherCaseIsNothing", [](TQxConnection& c) { c.Details().DeleteByName(QStringLiteral("BETA")); }, nullptr, "Alpha:14711,beta:1000"}),
    [](const ::testing::TestParamInfo<EditRow>& I) { return std::string(I.param.name); });

TEST(ConnectionListTest, NamesIgnoreCaseAndTheDefaultGoesWithItsConnection)
{
    TQxConnections list;
    list.Add(std::make_unique<TQxConnection>(QStringLiteral("Main")));
    list.Add(std::make_unique<TQxConnection>(QStringLiteral("Göteborg")));
    list.Add(std::make_unique<TQxConnection>(QStringLiteral("]x=\"y\"")));
    // The second name checks that case is ignored beyond ASCII too: "ö" has to match the "ö" of a
    // name that differs in its first letter only.
    for (const char* name : {"MAIN", "göteborg"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(list.Add(std::make_unique<TQxConnection>(QString::fromUtf8(name))), TQxConnectionException);
    }
    // A backslash, a tab and the delete character 0x7F are refused. The last one lies above the
    // space, so a test for codes below 32 alone would miss it.
    for (const char* name : {"a\\b", "a\tb", "x\x7f"})
        EXPECT_THROW(list.Add(std::make_unique<TQxConnection>(QString::fromUtf8(name))), TQxConnectionException) << name;
    // Five refused additions have left the count at the three accepted ones. The check is fatal
    // because the items are fetched by index next.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItem(1)->Name(), QStringLiteral("Göteborg"));
    EXPECT_EQ(list.FindByName(QStringLiteral("main")), list.GetItem(0));
    list.SetDefaultConnection(list.GetItem(0));
    // Another connection leaves first, which must not disturb the default; "Main" keeps index 0.
    list.Delete(list.GetItem(1));
    EXPECT_EQ(list.DefaultConnection(), list.GetItem(0));
    list.Delete(list.GetItem(0));
    // The list has freed the connection, so a default still set would point at freed memory.
    EXPECT_EQ(list.DefaultConnection(), nullptr);
    EXPECT_EQ(list.Count(), 1);
}

// Every way a connection leaves the list takes the default with it; another leaving keeps it.
TEST(ConnectionListTest, TheDefaultGoesWhicheverWayItsConnectionLeaves)
{
    struct Way {
        const char* Name;
        std::function<void(TQxConnections&, TQxConnection*)> Take;
    };
    // The two extracting ways give the object back to the caller, so their lambdas delete it.
    const Way ways[] = {
        {"Extract", [](TQxConnections& l, TQxConnection* c) { delete l.Extract(c->Name()); }},
        {"ExtractByIndex", [](TQxConnections& l, TQxConnection* c) { delete l.ExtractByIndex(l.IndexOfObject(c)); }},
        {"Remove", [](TQxConnections& l, TQxConnection* c) { l.Remove(c); }},
        {"DeleteIndex", [](TQxConnections& l, TQxConnection* c) { l.TQxObjectList::Delete(l.IndexOfObject(c)); }},
        {"Clear", [](TQxConnections& l, TQxConnection*) { l.Clear(); }},
        {"FreeObjects", [](TQxConnections& l, TQxConnection*) { l.FreeObjects(); }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.Name);
        TQxConnections list;
        list.Add(std::make_unique<TQxConnection>(QStringLiteral("Main")));
        list.Add(std::make_unique<TQxConnection>(QStringLiteral("Backup")));
        TQxConnection* main = list.FindByName(QStringLiteral("Main"));
        TQxConnection* backup = list.FindByName(QStringLiteral("Backup"));
        list.SetDefaultConnection(main);
        // Clear and FreeObjects empty the whole list and cannot take "Backup" alone, so the check
        // that the default survives is left out for them.
        if (std::string(w.Name) != "Clear" && std::string(w.Name) != "FreeObjects") {
            w.Take(list, backup);
            EXPECT_EQ(list.DefaultConnection(), main);
        }
        // From here on main may point at a freed object; it is not used again.
        w.Take(list, main);
        EXPECT_EQ(list.DefaultConnection(), nullptr);
    }
}

TEST(ConnectionListTest, DriverPatternsOfTheProviders)
{
    int rows = 0;
    // Each provider in the table must give a list of exactly one entry, its Drivers text unsplit.
    for (const TTapiProviderRow& row : TapiProviders) {
        ++rows;
        EXPECT_EQ(TQxConnection::GetTAPIDrivers(QLatin1String(row.Provider)), QStringList{QLatin1String(row.Drivers)}) << row.Provider;
    }
    // Without the count, an emptied or shortened table would pass the loop unnoticed.
    EXPECT_EQ(rows, 11);
    // Spelled out here, so this pair is checked independently of the table the lookup is compared
    // with above.
    EXPECT_EQ(TQxConnection::GetTAPIDrivers(QStringLiteral("MD110 3:rd party")), QStringList{QStringLiteral("Ericsson ApplicationLink")});
    EXPECT_TRUE(TQxConnection::GetTAPIDrivers(QString()).isEmpty());
    // The lookup is exact, letter case included, unlike the search for connection names.
    EXPECT_TRUE(TQxConnection::GetTAPIDrivers(QStringLiteral("cisco ip")).isEmpty());
    EXPECT_TRUE(TQxConnection::GetTAPIDrivers(QStringLiteral("Unknown PBX")).isEmpty());
}

} // namespace

} // namespace ConnectionModelTestFile
