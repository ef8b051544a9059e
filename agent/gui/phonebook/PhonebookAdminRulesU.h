#pragma once
// The address-book window's rules, free of widgets: when paste may run, where a drag may drop,
// what the drop menu and the context menu offer, which commands a selection enables, the filter a
// criterion gives, the entry's tip, the entry buttons' layout and the form of a dialled number.
// The windows gather what they show into these plain values and apply the answers.

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

struct TPhonebookEntryAttributes;

namespace PhonebookAdminRules {

// One mark for cut or copy, as the paste rules see it.
struct TMarkFacts {
    bool Move = false;        // marked by cut
    bool IsItem = false;      // an entry (else a folder)
    int PhonebookId = -1;     // the marked object's book
    bool HoldsTarget = false; // a folder whose node is shown and holds the target node (itself or above it)
};

// Paste on the tree's selected node: a cut mark, or a copied entry of another book.
bool PasteAllowedOnSelection(const std::vector<TMarkFacts>& Marks, bool HasTarget, int TargetPhonebookId);
// Paste from the context menu on a node: as above, or a copied folder that does not hold the target.
bool PasteAllowedOnTarget(const std::vector<TMarkFacts>& Marks, bool HasTarget, int TargetPhonebookId);
// Paste with the list active: on the tree page with any mark.
bool PasteAllowedFromList(bool TreePage, int MarkCount);

// A drop on a node: a dragged folder by its own legality; the list's entries only when there are
// some and every one may move there.
bool DropAccepted(bool HasTarget, bool DraggingFolder, bool FolderLegal, const std::vector<bool>& EntriesLegal);
// "Copy here" in the drop menu: only a folder dropped on a folder (or book) of another book.
bool DropCopyEnabled(bool DraggingFolder, bool TargetIsFolder, int DraggedPhonebookId, int TargetPhonebookId);

// The commands a selection in the tree enables.
struct TTreeSelectionActions {
    bool Copy = false, Del = false, Cut = false, NewItem = false, Export = false, NewFolder = false;
    bool Paste = false, DelItem = false, CopyItem = false, EditItem = false, NewBook = false, DelBook = false,
         DelFolder = false;
};
TTreeSelectionActions TreeSelectionActions(bool HasNode, bool NodeIsBook, bool NodeHasParent, bool PasteAllowed,
                                           bool ListItemSelected, bool CanCreateDeleteBook);

// The commands the list's selection enables.
struct TListSelectionActions {
    bool CopyItem = false, EditItem = false, Copy = false, Cut = false, Del = false, Paste = false, NewItem = false,
         DelItem = false;
};
TListSelectionActions ListSelectionActions(int SelectedCount, bool TreePage, int MarkCount, bool TreeNodeSelected);

// The commands entering the tree enables.
struct TTreeEnteredActions {
    bool NewBook = false, NewFolder = false, NewItem = false, DelBook = false, DelFolder = false;
};
TTreeEnteredActions TreeEnteredActions(bool HasNode, bool NodeIsBook, bool CanCreateDeleteBook);

// The context menu's items (each shown exactly when enabled) and the delete item's picture.
enum class TDelImage { None, Book, Folder, Entry };
struct TPopupItems {
    bool CancelCut = false, New = false, View = false, Rename = false, Cut = false, NoAnalysis = false,
         NoAnalysisChecked = false, Properties = false;
    TDelImage DelImage = TDelImage::None;
};
struct TPopupFacts {
    bool TreeActive = false;
    bool AnyCut = false;           // a cut mark's look on the active control
    bool Renaming = false;         // the name edit is open
    bool NewBookEnabled = false, NewFolderEnabled = false;
    bool HasTarget = false, TargetIsBook = false, TargetAnalyzes = true;
    bool ListItemSelected = false;
};
TPopupItems PopupItems(const TPopupFacts& Facts);

// The filter a ticked criterion gives ("" when not ticked): each "'" of the value doubled, "%" and
// "_" kept as typed; a telephone-number criterion stands for the six number attributes.
QString CriterionFilter(bool Ticked, const QString& DBName, bool BeginsWith, const QString& Value);
// The criteria's filters in order, the empty ones left out, joined by " AND ".
QString JoinFilters(const QStringList& Filters);

// The tip of an entry: four sections of "caption: value" lines (CR LF), the empty values left out,
// joined by CR LF, twelve em dashes, CR LF. "Common Name" only when stored and not the two names.
QString EntryTip(const TPhonebookEntryAttributes& Values);

// The four entry buttons across a panel: three take (width - 2 * margin) / 4, the fourth the rest;
// each shows its caption only when it is at least that caption's minimum width.
struct TButtonPlace {
    int X = 0, Width = 0;
    bool ShowCaption = false;
};
std::array<TButtonPlace, 4> EntryButtonLayout(int PanelWidth, int Margin, const std::array<int, 4>& MinCaptionWidths);

// The dialled number: "=" before it unless analysed, then " [tag] common name" when there is a
// common name; "" without a number.
QString DialledNumber(const QString& Number, const QString& Tag, const QString& CommonName, bool AnalyzeNumber);

} // namespace PhonebookAdminRules
