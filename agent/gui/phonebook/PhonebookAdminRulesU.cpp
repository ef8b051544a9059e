/*
 * Answers the address-book window's questions from plain arguments alone: no function here keeps
 * state, so they can be called in any order and give the same result for the same input. The paste
 * rules share one test for cut marks and foreign entries, and the list's paste flag comes from its
 * own rule. Selection and menu rules start from a result whose flags are all off and switch on
 * what applies. The rest builds text or geometry: search filters that are made singly and then
 * joined, the entry's tip, button places and the number to dial.
 */
#include "agent/gui/phonebook/PhonebookAdminRulesU.h"

#include "agent/model/AppSrvConnU.h"

#include <initializer_list>
#include <utility>

namespace PhonebookAdminRules {

namespace {

// The six number attributes a telephone-number criterion stands for, in the filter's order.
const char* const NumberAttributes[] = {"telephoneNumber", "mobile", "homePhone", "exchange", "facsimilePhoneNumber",
                                        "pager"};

// A cut mark passes whatever its book; a copied entry passes only if its book differs. With target
// book 3, a copied entry of book 3 fails and one of book 4 passes. A copied folder never passes
// here.
bool CutOrEntryOfAnotherBook(const TMarkFacts& M, int TargetPhonebookId)
{
    return M.Move || (M.IsItem && M.PhonebookId != TargetPhonebookId);
}

} // namespace

bool PasteAllowedOnSelection(const std::vector<TMarkFacts>& Marks, bool HasTarget, int TargetPhonebookId)
{
    if (!HasTarget)
        return false;
    // One suitable mark is enough, so the answer can be true although other marks in the list
    // would not qualify by themselves.
    for (const TMarkFacts& m : Marks)
        if (CutOrEntryOfAnotherBook(m, TargetPhonebookId))
            return true;
    return false;
}

bool PasteAllowedOnTarget(const std::vector<TMarkFacts>& Marks, bool HasTarget, int TargetPhonebookId)
{
    if (!HasTarget)
        return false;
    for (auto m = Marks.rbegin(); m != Marks.rend(); ++m) {
        if (CutOrEntryOfAnotherBook(*m, TargetPhonebookId))
            return true;
        // Adds the copied folder, unless the target is that folder or lies below it, which would
        // put the copy inside its own source. The direction of the loop doesn't affect the answer.
        if (!m->IsItem && !m->HoldsTarget)
            return true;
    }
    return false;
}

bool PasteAllowedFromList(bool TreePage, int MarkCount) { return TreePage && MarkCount > 0; }

bool DropAccepted(bool HasTarget, bool DraggingFolder, bool FolderLegal, const std::vector<bool>& EntriesLegal)
{
    if (!HasTarget)
        return false;
    if (DraggingFolder)
        return FolderLegal;
    // Needed because the loop below finds nothing illegal in an empty list and would accept a drag
    // without entries.
    if (EntriesLegal.empty())
        return false;
    for (bool legal : EntriesLegal)
        if (!legal)
            return false;
    return true;
}

bool DropCopyEnabled(bool DraggingFolder, bool TargetIsFolder, int DraggedPhonebookId, int TargetPhonebookId)
{
    return DraggingFolder && TargetIsFolder && DraggedPhonebookId != TargetPhonebookId;
}

TTreeSelectionActions TreeSelectionActions(bool HasNode, bool NodeIsBook, bool NodeHasParent, bool PasteAllowed,
                                           bool ListItemSelected, bool CanCreateDeleteBook)
{
    TTreeSelectionActions a;
    // A whole book can't be copied, though the commands of the next line are on for any node,
    // books included.
    a.Copy = HasNode && !NodeIsBook;
    a.Del = a.Cut = a.NewItem = a.Export = a.NewFolder = HasNode;
    a.Paste = PasteAllowed;
    a.DelItem = a.CopyItem = a.EditItem = ListItemSelected;
    a.NewBook = CanCreateDeleteBook;
    a.DelBook = CanCreateDeleteBook && HasNode && NodeIsBook;
    a.DelFolder = a.NewFolder && HasNode && NodeHasParent;
    return a;
}

TListSelectionActions ListSelectionActions(int SelectedCount, bool TreePage, int MarkCount, bool TreeNodeSelected)
{
    // Commands that work on a single entry use one, the others any. With three rows selected on
    // the tree page, Copy, Cut, Del and DelItem are on, while CopyItem and EditItem are off.
    const bool one = SelectedCount == 1;
    const bool any = SelectedCount > 0;
    TListSelectionActions a;
    a.CopyItem = one && TreePage;
    a.EditItem = one;
    a.Copy = a.Cut = TreePage && any;
    a.Del = a.DelItem = any;
    a.Paste = PasteAllowedFromList(TreePage, MarkCount);
    a.NewItem = TreePage && TreeNodeSelected;
    return a;
}

TTreeEnteredActions TreeEnteredActions(bool HasNode, bool NodeIsBook, bool CanCreateDeleteBook)
{
    TTreeEnteredActions a;
    a.NewBook = CanCreateDeleteBook;
    a.NewFolder = a.NewItem = HasNode;
    // A node is either a book or not, so at most one of the two delete commands is on; without a
    // node both are off.
    a.DelBook = HasNode && NodeIsBook;
    a.DelFolder = HasNode && !NodeIsBook;
    return a;
}

TPopupItems PopupItems(const TPopupFacts& F)
{
    // Each branch sets only its own control's items. What it leaves out, such as View for the tree
    // or Rename for the list, stays off by default.
    TPopupItems p;
    if (F.TreeActive) {
        p.CancelCut = F.AnyCut && !F.Renaming;
        p.New = F.NewBookEnabled || F.NewFolderEnabled;
        p.Rename = F.HasTarget;
        p.Cut = F.HasTarget && !F.TargetIsBook;
        p.NoAnalysis = F.HasTarget && F.TargetIsBook;
        // The tick states the opposite of the book's setting: it shows when the target book does
        // not analyse numbers, and never when the item itself is off.
        p.NoAnalysisChecked = p.NoAnalysis && !F.TargetAnalyzes;
        p.DelImage = F.HasTarget && F.TargetIsBook ? TDelImage::Book : TDelImage::Folder;
    } else {
        p.CancelCut = F.AnyCut;
        p.View = true;
        p.Cut = p.Properties = F.ListItemSelected;
        p.DelImage = F.ListItemSelected ? TDelImage::Entry : TDelImage::None;
    }
    return p;
}

QString CriterionFilter(bool Ticked, const QString& DBName, bool BeginsWith, const QString& Value)
{
    if (!Ticked)
        return QString();
    // The leading "%" lets the value match anywhere; without it the text must stand at the start.
    // The trailing "%" is added in both cases.
    const QString start = BeginsWith ? QStringLiteral("'") : QStringLiteral("'%");
    QString value = Value;
    // A single quote would end the SQL literal, so it is doubled: O'Br, matched anywhere, becomes
    // '%O''Br%'.
    value.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString pattern = start + value + QStringLiteral("%'");
    if (DBName != QLatin1String("telephoneNumber"))
        return DBName + QStringLiteral(" LIKE ") + pattern;
    QStringList parts;
    for (const char* a : NumberAttributes)
        parts << QLatin1String(a) + QStringLiteral(" LIKE ") + pattern;
    // The parentheses keep the OR group whole when JoinFilters puts " AND " beside it, because AND
    // binds more tightly than OR in SQL.
    return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString JoinFilters(const QStringList& Filters)
{
    // Leaving out empty filters avoids a dangling " AND "; if all are empty, the result is empty
    // too.
    QStringList parts;
    for (const QString& f : Filters)
        if (!f.isEmpty())
            parts << f;
    return parts.join(QStringLiteral(" AND "));
}

QString EntryTip(const TPhonebookEntryAttributes& V)
{
    const QString crlf = QStringLiteral("\r\n");
    const auto section = [&crlf](std::initializer_list<std::pair<QString, QString>> Lines) {
        QStringList l;
        for (const auto& [caption, value] : Lines)
            if (!value.isEmpty())
                l << caption + QStringLiteral(": ") + value;
        return l.join(crlf);
    };
    const QString twoNames = V.GivenName + QLatin1Char(' ') + V.SN;
    // Given name Ann, surname Lee and common name "Ann Lee" leave cn empty, so section drops the
    // line instead of repeating the names.
    const QString cn = !V.CN.isEmpty() && V.CN != twoNames ? V.CN : QString();
    QStringList sections{section({{QStringLiteral("First name"), V.GivenName},
                                  {QStringLiteral("Surname"), V.SN},
                                  {QStringLiteral("Common Name"), cn}}),
                         section({{QStringLiteral("Home"), V.HomePhone},
                                  {QStringLiteral("Work"), V.PhoneNo},
                                  {QStringLiteral("Exchange"), V.Exchg},
                                  {QStringLiteral("Fax"), V.Fax},
                                  {QStringLiteral("Pager"), V.Pager}}),
                         section({{QStringLiteral("Email"), V.EMail},
                                  {QStringLiteral("Title"), V.Title},
                                  {QStringLiteral("Company/Organisation"), V.O},
                                  {QStringLiteral("Department"), V.OU},
                                  {QStringLiteral("Address"), V.Street},
                                  {QStringLiteral("PO Box"), V.POBox},
                                  {QStringLiteral("Postal code"), V.PostalCode},
                                  {QStringLiteral("Town"), V.PostalAddress},
                                  {QStringLiteral("Country"), V.C}}),
                         section({{QStringLiteral("Notes"), V.Notes}})};
    // A section whose values are all empty comes out as an empty string; removing it here prevents
    // two separators in a row.
    sections.removeAll(QString());
    return sections.join(crlf + QString(12, QChar(0x2014)) + crlf);
}

std::array<TButtonPlace, 4> EntryButtonLayout(int PanelWidth, int Margin, const std::array<int, 4>& MinCaptionWidths)
{
    const int available = PanelWidth - 2 * Margin;
    const int quarter = available / 4;
    std::array<TButtonPlace, 4> places;
    int x = Margin;
    for (size_t i = 0; i < places.size(); ++i) {
        // The last button takes the remainder of the integer division, so the row ends exactly at
        // the margin. Width 210 and margin 4 leave 202: three buttons of 50 and one of 52, at x 4,
        // 54, 104 and 154, ending at 206.
        const int w = i < 3 ? quarter : available - 3 * quarter;
        places[i] = {x, w, w >= MinCaptionWidths[i]};
        x += w;
    }
    return places;
}

QString DialledNumber(const QString& Number, const QString& Tag, const QString& CommonName, bool AnalyzeNumber)
{
    if (Number.isEmpty())
        return QString();
    // Number 555 with tag T and common name Ann gives "555 T Ann" when analysed and "=555 T Ann"
    // when not. Without a common name the tag is left out as well.
    const QString number = AnalyzeNumber ? Number : QLatin1Char('=') + Number;
    if (CommonName.isEmpty())
        return number;
    return number + QLatin1Char(' ') + Tag + QLatin1Char(' ') + CommonName;
}

} // namespace PhonebookAdminRules
