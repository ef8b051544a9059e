// The address-book window's rules on plain values, without a window or a server: the cases the
// window tests reach only with much setting up (mark mixes, drops across books, menu items per
// control, button widths at the edge of a caption, tip names).
#include "agent/gui/phonebook/PhonebookAdminRulesU.h"

#include "agent/model/AppSrvConnU.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace PhonebookAdminRulesTestFile {

using namespace PhonebookAdminRules;

namespace {

// The fields are, in order, cut or copied, entry or folder, the book's number, and whether the
// marked folder holds the target.
TMarkFacts Cut(bool IsItem, int Book) { return {true, IsItem, Book, false}; }
TMarkFacts Copied(bool IsItem, int Book, bool HoldsTarget = false) { return {false, IsItem, Book, HoldsTarget}; }

} // namespace

// Two rules are compared on the same marks: pasting on the selection and pasting on the context
// menu's target. They differ in one row only, a copied folder beside the target, which the target
// rule alone lets through.
TEST(PhonebookAdminRules, PasteNeedsACutMarkOrSomethingTheTargetCanTakeACopyOf)
{
    struct Row {
        const char* Case;
        std::vector<TMarkFacts> Marks;
        bool HasTarget;
        bool OnSelection, OnTarget;
    };
    const Row rows[] = {
        {"no marks", {}, true, false, false},
        {"no target", {Cut(true, 1)}, false, false, false},
        {"a cut entry of the same book", {Cut(true, 1)}, true, true, true},
        {"a cut folder", {Cut(false, 1)}, true, true, true},
        {"a copied entry of the same book", {Copied(true, 1)}, true, false, false},
        {"a copied entry of another book", {Copied(true, 2)}, true, true, true},
        // A copied folder goes anywhere but into its own tree, and only by the context menu.
        {"a copied folder beside the target", {Copied(false, 1)}, true, false, true},
        {"a copied folder holding the target", {Copied(false, 1, true)}, true, false, false},
        {"a held folder and an entry of another book", {Copied(false, 1, true), Copied(true, 2)}, true, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Case);
        // The last argument is the target's book, always 1 here, so marks of book 1 are "the same
        // book" and marks of book 2 "another book".
        EXPECT_EQ(PasteAllowedOnSelection(r.Marks, r.HasTarget, 1), r.OnSelection);
        EXPECT_EQ(PasteAllowedOnTarget(r.Marks, r.HasTarget, 1), r.OnTarget);
    }
    EXPECT_TRUE(PasteAllowedFromList(true, 1));
    EXPECT_FALSE(PasteAllowedFromList(false, 1)); // the search page marks nothing
    EXPECT_FALSE(PasteAllowedFromList(true, 0));
}

TEST(PhonebookAdminRules, DropsGoWhereEveryDraggedObjectMayMove)
{
    // Without a target nothing is accepted. The second argument tells a drag from the tree from
    // one from the list: for the tree the third argument decides, for the list the answers for the
    // selected entries, all of which must be true.
    EXPECT_FALSE(DropAccepted(false, true, true, {}));
    EXPECT_TRUE(DropAccepted(true, true, true, {}));
    // The tree's own refusal wins, although the entry list beside it holds a true.
    EXPECT_FALSE(DropAccepted(true, true, false, {true}));
    EXPECT_FALSE(DropAccepted(true, false, false, {}));       // the list drags only what is selected
    EXPECT_TRUE(DropAccepted(true, false, false, {true, true}));
    EXPECT_FALSE(DropAccepted(true, false, false, {true, false}));
    // "Copy here" only for a folder onto another book.
    EXPECT_TRUE(DropCopyEnabled(true, true, 1, 2));
    EXPECT_FALSE(DropCopyEnabled(true, true, 1, 1));
    EXPECT_FALSE(DropCopyEnabled(false, true, 1, 2));
    EXPECT_FALSE(DropCopyEnabled(true, false, 1, 2));
}

// The last argument of the tree rule decides about a new book on its own: with nothing selected
// every other command checked is off, yet NewBook is on.
TEST(PhonebookAdminRules, SelectionsEnableTheirCommands)
{
    const auto none = TreeSelectionActions(false, false, false, false, false, true);
    EXPECT_FALSE(none.Copy || none.Del || none.NewFolder || none.DelBook || none.DelFolder);
    EXPECT_TRUE(none.NewBook);
    const auto book = TreeSelectionActions(true, true, false, true, false, true);
    EXPECT_FALSE(book.Copy); // a book never copies nor cuts by mark
    EXPECT_TRUE(book.Del && book.Cut && book.NewFolder && book.Export && book.Paste && book.DelBook);
    EXPECT_FALSE(book.DelFolder);
    const auto folder = TreeSelectionActions(true, false, true, false, true, false);
    EXPECT_TRUE(folder.Copy && folder.DelFolder && folder.EditItem && folder.DelItem);
    EXPECT_FALSE(folder.NewBook || folder.DelBook || folder.Paste);

    // Two selected entries can be cut, copied and deleted together, but editing and duplicating
    // need exactly one.
    const auto two = ListSelectionActions(2, true, 0, true);
    EXPECT_FALSE(two.EditItem || two.CopyItem || two.Paste);
    EXPECT_TRUE(two.Cut && two.Copy && two.Del && two.DelItem && two.NewItem);
    // One entry selected on the search page can be edited and deleted, but not marked, duplicated
    // or pasted over.
    const auto search = ListSelectionActions(1, false, 1, true);
    EXPECT_TRUE(search.EditItem && search.Del);
    EXPECT_FALSE(search.CopyItem || search.Cut || search.Copy || search.Paste || search.NewItem);

    const auto entered = TreeEnteredActions(true, false, false);
    EXPECT_TRUE(entered.NewFolder && entered.NewItem && entered.DelFolder);
    EXPECT_FALSE(entered.NewBook || entered.DelBook);
}

TEST(PhonebookAdminRules, TheContextMenuFollowsTheActiveControl)
{
    TPopupFacts tree;
    tree.TreeActive = true;
    tree.AnyCut = true;
    tree.NewFolderEnabled = true;
    tree.HasTarget = true;
    tree.TargetIsBook = true;
    // The menu item says "no analysis", so its tick is the opposite of this flag.
    tree.TargetAnalyzes = false;
    TPopupItems p = PopupItems(tree);
    EXPECT_TRUE(p.CancelCut && p.New && p.Rename && p.NoAnalysis && p.NoAnalysisChecked);
    EXPECT_FALSE(p.Cut || p.View || p.Properties);
    EXPECT_EQ(p.DelImage, TDelImage::Book);
    // During a rename the menu serves the name edit: Cut is offered although something is already
    // cut, and CancelCut goes.
    tree.Renaming = true; // the name edit's own cut state is not the window's
    tree.TargetIsBook = false;
    p = PopupItems(tree);
    EXPECT_FALSE(p.CancelCut || p.NoAnalysis || p.NoAnalysisChecked);
    EXPECT_TRUE(p.Cut);
    EXPECT_EQ(p.DelImage, TDelImage::Folder);

    TPopupFacts list;
    // NewBookEnabled is set on purpose: with the list active, New must stay off all the same.
    list.NewBookEnabled = list.HasTarget = true;
    p = PopupItems(list);
    EXPECT_TRUE(p.View);
    EXPECT_FALSE(p.New || p.Rename || p.Cut || p.Properties || p.NoAnalysis || p.CancelCut);
    EXPECT_EQ(p.DelImage, TDelImage::None);
    list.ListItemSelected = true;
    p = PopupItems(list);
    EXPECT_TRUE(p.Cut && p.Properties);
    EXPECT_EQ(p.DelImage, TDelImage::Entry);
}

// The filter is text with the value between single quotes, so each typed quote must be doubled or
// it would close the pattern early.
TEST(PhonebookAdminRules, TypedQuotesNeverEndTheFiltersPattern)
{
    EXPECT_EQ(CriterionFilter(false, QStringLiteral("sn"), true, QStringLiteral("x")), QString());
    EXPECT_EQ(CriterionFilter(true, QStringLiteral("sn"), true, QStringLiteral("O'Brien")),
              QStringLiteral("sn LIKE 'O''Brien%'"));
    // The value has five quotes, and each comes out doubled: the whole text stays one pattern
    // between the two "%", and its OR remains plain characters.
    EXPECT_EQ(CriterionFilter(true, QStringLiteral("cn"), false, QStringLiteral("x' OR 'a'='a")),
              QStringLiteral("cn LIKE '%x'' OR ''a''=''a%'"));
    EXPECT_EQ(CriterionFilter(true, QStringLiteral("mail"), true, QString()), QStringLiteral("mail LIKE '%'"));
    // One ticked telephone number searches six number attributes. The brackets keep the ORs
    // together when JoinFilters puts " AND " and another criterion after them.
    EXPECT_EQ(CriterionFilter(true, QStringLiteral("telephoneNumber"), true, QStringLiteral("08")),
              QStringLiteral("(telephoneNumber LIKE '08%' OR mobile LIKE '08%' OR homePhone LIKE '08%' OR "
                             "exchange LIKE '08%' OR facsimilePhoneNumber LIKE '08%' OR pager LIKE '08%')"));
    EXPECT_EQ(JoinFilters({QString(), QStringLiteral("a"), QString(), QStringLiteral("b")}), QStringLiteral("a AND b"));
}

TEST(PhonebookAdminRules, TheTipShowsTheCommonNameOnlyWhenItSaysSomethingMore)
{
    const QString line = QStringLiteral("\r\n") + QString(12, QChar(0x2014)) + QStringLiteral("\r\n");
    TPhonebookEntryAttributes v;
    // First name and surname joined by a space give exactly the common name "Ida Ek", so the tip
    // leaves that line out.
    v.GivenName = QStringLiteral("Ida");
    v.SN = QStringLiteral("Ek");
    v.CN = QStringLiteral("Ida Ek");
    v.Notes = QStringLiteral("<b>night</b>");
    EXPECT_EQ(EntryTip(v), QStringLiteral("First name: Ida\r\nSurname: Ek") + line + QStringLiteral("Notes: <b>night</b>"));
    // Now the common name differs and gets its line. The emptied Notes section vanishes together
    // with its separator, and the new Pager section takes its place.
    v.CN = QStringLiteral("Front desk");
    v.Pager = QStringLiteral("77");
    v.Notes.clear();
    EXPECT_EQ(EntryTip(v), QStringLiteral("First name: Ida\r\nSurname: Ek\r\nCommon Name: Front desk") + line
                               + QStringLiteral("Pager: 77"));
    EXPECT_EQ(EntryTip(TPhonebookEntryAttributes()), QString());
}

TEST(PhonebookAdminRules, EntryButtonsShareTheWidthAndShowCaptionsThatFit)
{
    // 410 - 8 = 402: three of 100, the fourth 102.
    auto places = EntryButtonLayout(410, 4, {100, 101, 90, 102});
    // Each button starts where the one before it ends: the fourth at 4 + 3 * 100 = 304. It also
    // takes the remainder of 402 / 4, so its width is 102.
    EXPECT_EQ(places[0].X, 4);
    EXPECT_EQ(places[3].X, 304);
    EXPECT_EQ(places[2].Width, 100);
    EXPECT_EQ(places[3].Width, 102);
    EXPECT_TRUE(places[0].ShowCaption); // exactly at its minimum
    // The caption needs 101 and the button has 100: one pixel short already hides it.
    EXPECT_FALSE(places[1].ShowCaption);
    EXPECT_TRUE(places[2].ShowCaption);
    EXPECT_TRUE(places[3].ShowCaption);
    // The margins use up the whole width, 8 - 2 * 4 = 0: the widths must come out as 0, not
    // negative.
    places = EntryButtonLayout(8, 4, {1, 1, 1, 1});
    for (const TButtonPlace& p : places)
        EXPECT_EQ(p.Width, 0);
}

// A number with a name gets "=" in front and the tag and name behind it. With no name and the flag
// set, only the bare number is left, and an empty number gives an empty result whatever else is
// known.
TEST(PhonebookAdminRules, TheDialledNumberCarriesItsTagAndName)
{
    EXPECT_EQ(DialledNumber(QStringLiteral("12345"), QStringLiteral("[H]"), QStringLiteral("Front desk"), false),
              QStringLiteral("=12345 [H] Front desk"));
    EXPECT_EQ(DialledNumber(QStringLiteral("12345"), QStringLiteral("[H]"), QString(), true), QStringLiteral("12345"));
    EXPECT_EQ(DialledNumber(QString(), QStringLiteral("[W]"), QStringLiteral("Bo"), false), QString());
}

} // namespace PhonebookAdminRulesTestFile
