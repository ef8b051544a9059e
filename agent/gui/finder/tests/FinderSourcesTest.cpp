// The sources' error texts with their exact words, hit texts, the states through a search and the
// filter, and the source a search goes to.
#include "agent/gui/finder/FinderSourcesU.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace FinderSourcesTestFile {

namespace
{

// One row of the error table: the three arguments of SearchErrorText and the severity and text it
// must return.
struct ErrorCase {
    TPersonDataSource Source;
    int Code;
    bool Dir;
    TSearchSeverity Severity;
    const char* Text;
};
// Names a failing row by source and code, with "/dir" added when the flag is set, since the rows
// have no names of their own.
void PrintTo(const ErrorCase& C, std::ostream* Os)
{
    *Os << PersonSourceName(C.Source).toStdString() << '/' << C.Code << (C.Dir ? "/dir" : "");
}

class SearchErrors : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(SearchErrors, Text)
{
    const ErrorCase& c = GetParam();
    const TSearchError e = SearchErrorText(c.Source, c.Code, c.Dir);
    EXPECT_EQ(e.Severity, c.Severity);
    EXPECT_EQ(e.Text, QString::fromLatin1(c.Text));
}

// The same code reads differently by source: 7 is a logic operator for dsAgent but a field name
// for dsPhoneBook. Rows with svNone expect an empty text even for codes other than 0, such as 12
// and 101 for dsAgent. The dsDomain and dsUnknown rows expect a general text that carries both the
// code and the source's number, so a change to the enum's values shows up here.
INSTANTIATE_TEST_SUITE_P(
    Table, SearchErrors,
    ::testing::Values(
        ErrorCase{dsAgent, 0, false, svNone, ""},
        ErrorCase{dsAgent, 2, false, svError, "The subarea does not exist."},
        ErrorCase{dsAgent, 7, false, svError, "Invalid logic operator (7)."},
        ErrorCase{dsAgent, 12, false, svNone, ""}, ErrorCase{dsAgent, 101, false, svNone, ""},
        ErrorCase{dsAgent, 14, false, svError, "Unknown error (14)."},
        ErrorCase{dsPhoneBook, 7, false, svError, "Invalid field name (7)."},
        ErrorCase{dsPhoneBook, 8, false, svNone, ""},
        ErrorCase{dsPhoneBook, 9, false, svError, "Invalid phone book id list (9)."},
        ErrorCase{dsAD, 3, false, svError,
                  "The presence system is not responding. \r\nThe search failed. [14043]"},
        ErrorCase{dsOCS, 6, false, svError,
                  "You are not logged in to Lync. \r\nNo presence information is received. [14046]"},
        ErrorCase{dsMarvin, 5, false, svError,
                  "The presence system is not responding. \r\nThe search failed. [14052]"},
        ErrorCase{dsMarvin, 7, true, svError,
                  "The Marvin id for this directory is not correctly configured. \r\nPlease start "
                  "application again. If the problem remains please contact \r\nyour system administrator "
                  "and report error code [14065]"},
        ErrorCase{dsCmg, 5, false, svError,
                  "The presence system is not responding. \r\nThe search failed. [14055]"},
        ErrorCase{dsCmg, 9, false, svError,
                  "The search directory is unknown. Try to specify a valid directory name. [14062]"},
        ErrorCase{dsTelepo, 5, false, svError,
                  "The presence system is not responding. \r\nThe search failed. [14055]"},
        ErrorCase{dsTelepo, 10, false, svWarning,
                  "The data in the search result may be old or incomplete. [14068]"},
        ErrorCase{dsTelepo, 12, false, svError,
                  "Phonetic search is not enabled. The search in Plenara failed. [14075]"},
        ErrorCase{dsDomain, 3, false, svError, "Unknow error (3) from source (8)."},
        ErrorCase{dsUnknown, 4, false, svError, "Unknow error (4) from source (0)."}));

TEST(FinderSources, HitTexts)
{
    // Zero and one have wordings of their own; the number itself appears from there on, as in "3
    // matches".
    EXPECT_EQ(HitText(0), QStringLiteral("No matches"));
    EXPECT_EQ(HitText(1), QStringLiteral("One match"));
    EXPECT_EQ(HitText(3), QStringLiteral("3 matches"));
}

// One object runs through three searches, so each expectation depends on the codes left by the
// calls before it.
TEST(FinderSources, ErrorShownOncePerNewCodeOcsSharingAds)
{
    TFinderSources s;
    s.SetSources({dsAgent, dsAD, dsOCS});
    // StartSearch makes the sources busy, and Final takes effect only on a busy source, so each
    // round needs its own start.
    s.StartSearch();
    EXPECT_TRUE(s.Final(dsAD, 2, false).ShowError);
    EXPECT_EQ(s[dsAD].Search, ssFail);
    EXPECT_FALSE(s.Final(dsOCS, 2, false).ShowError) << "OCS shares the directory's last code";
    s.StartSearch();
    // The last code outlives StartSearch: 2 was already shown in the first round, so it is not
    // shown again.
    EXPECT_FALSE(s.Final(dsAD, 2, false).ShowError);
    // dsAgent keeps a code apart from dsAD, so its 7 is new although the directory has just failed
    // with 2.
    EXPECT_TRUE(s.Final(dsAgent, 7, false).ShowError);
    s.StartSearch();
    EXPECT_FALSE(s.Final(dsAgent, 7, false).ShowError);
    EXPECT_FALSE(s.Final(dsAgent, 7, false).ShowError) << "no longer busy: nothing happens";
    // dsOCS has not finished in this third search, so its success is accepted and resets the code
    // it shares with dsAD from 2 to 0.
    EXPECT_TRUE(s.Final(dsOCS, 0, false).Text.isEmpty());
    EXPECT_EQ(s[dsAD].LastError, 0) << "OCS success clears the directory's code";
}

TEST(FinderSources, WarningIsSuccessWithItsText)
{
    TFinderSources s;
    s.SetSources({dsAgent, dsTelepo});
    s.StartSearch();
    // With false as the last argument the hint reads ">50 matches!", a lower bound; the next test
    // passes true and gets a plain "3 matches."
    s.AddHits(dsTelepo, 50, false);
    // A warning raises no error display and the source ends as ssOkay; the text reaches the user
    // through the hint instead.
    EXPECT_FALSE(s.Final(dsTelepo, 10, false).ShowError);
    EXPECT_EQ(s[dsTelepo].Search, ssOkay);
    EXPECT_EQ(
        s.SourceHint(dsTelepo, false),
        QStringLiteral(">50 matches!\n\rThe data in the search result may be old or incomplete. [14068]")
            .prepend(QStringLiteral("Directory: ")));
}

TEST(FinderSources, OcsHintCountsTheDirectorysHits)
{
    TFinderSources s;
    s.SetSources({dsAgent, dsAD, dsOCS});
    s.StartSearch();
    s.AddHits(dsAD, 3, true);
    s.AddHits(dsOCS, 2, true);
    // The 3 comes from dsAD and the 2 from dsOCS itself, shown as presence. "Searching..." leads
    // because neither source has had its Final.
    EXPECT_EQ(s.SourceHint(dsOCS, false),
              QStringLiteral("Searching...\r\nDirectory: 3 matches.\r\n(Presence for 2)"));
    s.AddHits(dsAgent, 1, true);
    // Final ends the busy state, which takes the "Searching..." line out of the agent source's
    // hint.
    s.Final(dsAgent, 0, false);
    EXPECT_EQ(s.SourceHint(dsAgent, false), QStringLiteral("Ixo: One match."));
}

TEST(FinderSources, FilterAndDirectoryHideSources)
{
    TFinderSources s;
    s.SetSources({dsAgent, dsPhoneBook, dsMarvin});
    // The first flag leaves only dsAgent and the second only dsMarvin out of these three; with
    // both false all of them show.
    s.FitToFilter(true, false);
    EXPECT_EQ(s.Shown(), (QList<TPersonDataSource>{dsAgent}));
    // Hiding does not remove a source from the set, so all three come back here in their old
    // order.
    s.FitToFilter(false, false);
    EXPECT_EQ(s.Shown(), (QList<TPersonDataSource>{dsAgent, dsPhoneBook, dsMarvin}));
    s.FitToFilter(false, true);
    EXPECT_EQ(s.Shown(), (QList<TPersonDataSource>{dsMarvin}));
    // Leaving a source out of SetSources does remove it: its search state reads ssNone and
    // GetSources no longer holds it.
    s.SetSources({dsAgent, dsPhoneBook});
    EXPECT_EQ(s[dsMarvin].Search, ssNone);
    EXPECT_EQ(s.GetSources(), (TPersonDataSources{dsAgent, dsPhoneBook}));
}

// One context is changed step by step, so every expectation rests on all assignments above it, and
// moving a line changes what later ones test.
TEST(FinderSources, SourceTextOfASearch)
{
    TSourceContext c;
    c.AttendanceSystem = QStringLiteral("marvin");
    c.MarvinEnabled = true;
    // An empty text means that the search is not tied to one named source.
    EXPECT_EQ(ChooseSearchSource(c).SourceText, QString());
    c.FilterChecked = true;
    EXPECT_EQ(ChooseSearchSource(c).SourceText, QStringLiteral("agent"));
    c.FilterChecked = false;
    // Without the right to search the UC system the search falls back to "brisko" and the CAS
    // source is dropped.
    c.CanSearchUCSystem = false;
    EXPECT_EQ(ChooseSearchSource(c).SourceText, QStringLiteral("brisko"));
    EXPECT_TRUE(ChooseSearchSource(c).DropCasSource);
    c.CanSearchUCSystem = true;
    // A named or chosen directory turns the search the other way: to "marvin" alone, with
    // OnlyCasSource set.
    c.DirectoryNamedOrChosen = true;
    EXPECT_EQ(ChooseSearchSource(c).SourceText, QStringLiteral("marvin"));
    EXPECT_TRUE(ChooseSearchSource(c).OnlyCasSource);
    c.DirectoryNamedOrChosen = false;
    // The right to search is still true here, so it is the disabled Marvin alone that leads back
    // to "brisko".
    c.MarvinEnabled = false;
    EXPECT_EQ(ChooseSearchSource(c).SourceText, QStringLiteral("brisko"));
    c.AttendanceSystem = QStringLiteral("telepo");
    // For telepo, external directories alone still give "brisko"; only the main directory, set
    // next, lifts the limit to one source.
    c.HasExternalDirectories = true;
    EXPECT_EQ(ChooseSearchSource(c).SourceText, QStringLiteral("brisko"));
    c.HasMainDirectory = true;
    EXPECT_EQ(ChooseSearchSource(c).SourceText, QString());
}

} // namespace

} // namespace FinderSourcesTestFile
