// The "unifinder" section read into values and written back: the first start, a section without
// a size, the saved columns and their widths, the queue grid's widths, the person grid's sort, and
// a written section read back the same.
#include "agent/gui/finder/FinderConfigU.h"

#include <QMap>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace FinderConfigTestFile {

namespace
{

// A key that is not in the map reads as an empty string, so the reader sees no difference between
// a missing value and an empty one, and its defaults have to start from there.
TFinderConfig Read(const QMap<QString, QString>& Section)
{
    return ReadFinderConfig([&Section](const QString& K) { return Section.value(K); });
}

TEST(FinderConfig, EmptySectionGivesTheFirstStart)
{
    const TFinderConfig c = Read({});
    EXPECT_EQ(c.DisplaySize, fdsMedium);
    // All three show buttons read as checked, so "ShowAll" wins.
    EXPECT_TRUE(c.ShowAll);
    EXPECT_FALSE(c.ShowSkills);
    EXPECT_FALSE(c.ShowQueues);
    EXPECT_FALSE(c.Filter);
    EXPECT_FALSE(c.Sized);
    EXPECT_EQ(c.Tab, 1);
    // No value means that no columns were saved, which is not the same as a saved list that turned
    // out empty.
    EXPECT_FALSE(c.Cols.has_value());
}

TEST(FinderConfig, WithoutASizeOnlyDisplaySizeFavouritesShowModeAndFilterCount)
{
    // Zero and unreadable text both count as having no size.
    for (const char* sizx : {"0", "abc"}) {
        SCOPED_TRACE(sizx);
        // The favourites are read by rising number up to the first one missing, so "FQ3" is not
        // reached because "FQ2" is absent.
        const TFinderConfig c = Read({{"SizX", QString::fromLatin1(sizx)},
                                      {"DisplaySize", "l"},
                                      {"FQ0", "q1"},
                                      {"FQ1", "q2"},
                                      {"FQ3", "gap"},
                                      {"FS0", "s1"},
                                      {"ShowAll", "0"},
                                      {"ShowQueues", "0"},
                                      {"Filter", "1"},
                                      {"Tab", "0"},
                                      {"Cols", "1;2"},
                                      {"Phon", "1"},
                                      {"MRU0", "x"}});
        EXPECT_FALSE(c.Sized);
        EXPECT_EQ(c.DisplaySize, fdsLarge);
        EXPECT_EQ(c.FavouriteQueues, QStringList({"q1", "q2"}));
        EXPECT_EQ(c.FavouriteSkills, QStringList({"s1"}));
        // "ShowSkills" is not in the section and so reads as checked, while the other two are
        // stored as "0"; that leaves the skills as the mode.
        EXPECT_TRUE(c.ShowSkills);
        EXPECT_FALSE(c.ShowAll);
        EXPECT_TRUE(c.Filter);
        // The section does hold "Tab", "Cols", "Phon" and "MRU0", so the defaults here and below
        // show that they were skipped: the tab is 1 although "0" is stored.
        EXPECT_EQ(c.Tab, 1);
        EXPECT_FALSE(c.Cols.has_value());
        EXPECT_FALSE(c.Phonetic);
        EXPECT_TRUE(c.MRU.isEmpty());
    }
}

// All wins over queues, and queues over skills. With none checked the result is all as well, so
// each row ends with exactly one mode.
TEST(FinderConfig, ShowButtonsTheLastCheckedWins)
{
    struct Case {
        const char *All, *Skills, *Queues;
        bool ShowAll, ShowSkills, ShowQueues;
    };
    for (const Case& k : {Case{"0", "0", "0", true, false, false}, Case{"0", "1", "1", false, false, true},
                          Case{"0", "1", "0", false, true, false}, Case{"1", "1", "1", true, false, false}}) {
        const TFinderConfig c =
            Read({{"ShowAll", k.All}, {"ShowSkills", k.Skills}, {"ShowQueues", k.Queues}});
        EXPECT_EQ(c.ShowAll, k.ShowAll) << k.All << k.Skills << k.Queues;
        EXPECT_EQ(c.ShowSkills, k.ShowSkills) << k.All << k.Skills << k.Queues;
        EXPECT_EQ(c.ShowQueues, k.ShowQueues) << k.All << k.Skills << k.Queues;
    }
}

TEST(FinderConfig, SavedColumns)
{
    // Stands in for the lookup of known columns and rejects id 40, which therefore drops out of
    // the list. 59 drops out as well, although this lookup accepts it; "SR" becomes the entry with
    // id -1 and the flag set, while a written "-1" is refused.
    const auto named = [](int Id) { return Id != 40; };
    EXPECT_EQ(ReadFinderColumns("58;59;-1;abc;SR;40;2", named),
              (QList<TFinderColumnRef>{{58, false}, {-1, true}, {2, false}}));
    EXPECT_TRUE(ReadFinderColumns("", named).isEmpty());
    // "PCol" with another count than the columns is ignored entirely.
    EXPECT_FALSE(ReadFinderColumnWidths("80;90", {10, 20, 30}).has_value());
    // An unreadable entry keeps that column's present width, here 20, so the later entries stay
    // with their own columns.
    EXPECT_EQ(ReadFinderColumnWidths("80;x;100", {10, 20, 30}), (QList<int>{80, 20, 100}));
}

TEST(FinderConfig, QueueColumnWidths)
{
    // Exactly four entries: columns 0 and 1 are 16 pixels whatever the entries say.
    EXPECT_EQ(ReadQueueColumnWidths("200;300;5;x", {50, 50, 50, 50, 50}), (QList<int>{16, 16, 16, 50, 50}));
    // With another count than four the first two entries are used as they stand; a column without
    // an entry keeps its width, and surplus entries are ignored.
    EXPECT_EQ(ReadQueueColumnWidths("200;300;40", {50, 50, 50, 50}), (QList<int>{200, 300, 40, 50}));
    EXPECT_EQ(ReadQueueColumnWidths("200;300;40;60;70", {50, 50}), (QList<int>{200, 300}));
    // The same rules hold here: "x" keeps the present 1, and the third entry has no place to go.
    EXPECT_EQ(ReadFinderTargets("2;x;7", {0, 1}), (QList<int>{2, 1}));
}

TEST(FinderConfig, PersonGridSortAndFunctionsHeight)
{
    // The size is needed for the sort to be read at all. The map is then changed step by step, so
    // each check builds on the keys set before it.
    QMap<QString, QString> s{{"SizX", "500"}, {"SOrder", "save"}, {"SCol", "3"}};
    TFinderConfig c = Read(s);
    EXPECT_EQ(c.SortOrder, fsoSave);
    EXPECT_EQ(c.SCol, 3);
    EXPECT_TRUE(c.SAsc);
    s["SAsc"] = "0";
    EXPECT_FALSE(Read(s).SAsc);
    // Without "save" the column is not read.
    s["SOrder"] = "always";
    // "SCol" still holds "3" in the section, so 0 shows that it was passed over.
    EXPECT_EQ(Read(s).SCol, 0);
    // -1 means that no height was saved. Otherwise the second argument is the lower limit and also
    // the answer for unreadable text: "12" and "x" give 40, while "90" stays 90.
    EXPECT_EQ(ReadFuncsHeight(Read(s), 40), -1);
    s["FuncsHeight"] = "12";
    EXPECT_EQ(ReadFuncsHeight(Read(s), 40), 40);
    s["FuncsHeight"] = "x";
    EXPECT_EQ(ReadFuncsHeight(Read(s), 40), 40);
    s["FuncsHeight"] = "90";
    EXPECT_EQ(ReadFuncsHeight(Read(s), 40), 90);
}

TEST(FinderConfig, WrittenSectionReadsBackTheSame)
{
    TFinderConfig c;
    // Without this the section would read back as one without a size, and most of the values below
    // would be lost.
    c.Sized = true;
    c.SizX = 640;
    c.SizY = 700;
    c.Tab = 0;
    // Holds the character that separates the entries in "Cols" and "PCol", and must come back
    // unsplit.
    c.Sub1 = QStringLiteral("sub;1");
    c.DisplaySize = fdsSmall;
    c.DetVis = true;
    c.Detail = 120;
    c.HideEmptyFields = false;
    c.Phonetic = true;
    c.UseOrSearch = false;
    c.SortOrder = fsoSave;
    c.SCol = 2;
    c.SAsc = false;
    c.LoginStatus = 0;
    c.Enquiry = true;
    c.Filter = true;
    c.ShowAll = false;
    c.ShowQueues = true;
    c.Cols = QList<TFinderColumnRef>{{2, false}, {-1, true}};
    c.PCol = QStringLiteral("80;90");
    c.MRU = QStringList{"a b", "c"};
    c.FavouriteQueues = QStringList{"q1"};
    QMap<QString, QString> section;
    for (const auto& [k, v] : WriteFinderConfig(c))
        section.insert(k, v);
    EXPECT_EQ(section.value("DisplaySize"), "s");
    // A descending sort has to be written out, since an absent "SAsc" reads as ascending.
    EXPECT_EQ(section.value("SAsc"), "0");
    // "Enquiry" only when the login status is not 0; the absent "SOrder" default writes nothing.
    EXPECT_FALSE(section.contains("Enquiry"));
    EXPECT_EQ(section.value("Cols"), "2;SR");
    const TFinderConfig r = Read(section);
    EXPECT_TRUE(r.Sized);
    EXPECT_EQ(r.SizY, 700);
    EXPECT_EQ(r.Tab, 0);
    EXPECT_EQ(r.Sub1, c.Sub1);
    EXPECT_EQ(r.DisplaySize, fdsSmall);
    EXPECT_TRUE(r.DetVis);
    EXPECT_EQ(r.Detail, 120);
    EXPECT_FALSE(r.HideEmptyFields);
    EXPECT_TRUE(r.Phonetic);
    EXPECT_FALSE(r.UseOrSearch);
    EXPECT_EQ(r.SCol, 2);
    EXPECT_FALSE(r.SAsc);
    EXPECT_EQ(r.LoginStatus, 0);
    EXPECT_TRUE(r.Filter);
    // Comes back only if the unchecked "ShowAll" was written too: an absent one reads as checked
    // and would win over the queues.
    EXPECT_TRUE(r.ShowQueues);
    EXPECT_EQ(r.Cols, c.Cols);
    EXPECT_EQ(r.MRU, c.MRU);
    EXPECT_EQ(r.FavouriteQueues, c.FavouriteQueues);
}

} // namespace

} // namespace FinderConfigTestFile
