// The address-book window's commands: new, duplicate and edit entry, new folder and address book,
// number analysis, renaming, deleting and the export (PhonebookAdminForm.h).
#include "agent/gui/phonebook/PhonebookAdminForm.h"
#include "agent/gui/phonebook/PhonebookAdminParts.h"

#include "agent/gui/phonebook/PhonebookEntryForm.h"
#include "agent/gui/phonebook/PhonebookNewFolderForm.h"
#include "agent/gui/phonebook/PhonebookSearchFrame.h"
#include "agent/model/AreaU.h"
#include "agent/model/QxPhonebookEntryU.h"
#include "agent/model/QxPhonebookListU.h"
#include "agent/model/QxPhonebookSearchEntriesU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <functional>

using namespace PhonebookAdminParts;

// ---------------------------------------------------------------------------------------------
// Entries

bool TPhonebookAdminFrm::EntryFormBusy()
{
    // One entry form serves new, copied and edited entries. While it is visible it comes to the
    // front and the caller has to stop; after a false return FEntryForm is never null, which the
    // callers rely on when they use it without a check.
    if (FEntryForm && FEntryForm->isVisible()) {
        FEntryForm->raise();
        FEntryForm->activateWindow();
        ShowInformationMessage(QStringLiteral("Complete current entry."));
        return true;
    }
    if (!FEntryForm)
        FEntryForm = new TPhonebookEntryFrm;
    return false;
}

// Reads the entry's text and folder, so it must run while Entry still exists; ReadEntry therefore
// has to call it ahead of Gone.
void TPhonebookAdminFrm::ShowEntryError(const TQxPhonebookEntry* Entry)
{
    ShowInformationMessage(
        QStringLiteral("Entry %1 does not exist.\n\rUpdates the contents in %2.").arg(Entry->DisplayText(), FolderName(Entry)));
}

void TPhonebookAdminFrm::actNewItemExecute()
{
    if (EntryFormBusy())
        return;
    QTreeWidgetItem* node = TargetNode();
    // The folder is kept in a member because NewEntryCreated gets only a result code and finds the
    // node to refresh from it.
    FItemParent = FolderOf(ObjectOf(node));
    if (!FItemParent) {
        ShowInformationMessage(QStringLiteral("Select a folder for the new entry."));
        return;
    }
    FEntryForm->CreateNewEntry(FItemParent);
}

// Returns the entry of the current row, or null after telling the user why there is none, so
// callers just return on null.
TQxPhonebookEntry* TPhonebookAdminFrm::SelectedEntry()
{
    QTreeWidgetItem* item = lvItems->currentItem();
    // In a Qt tree widget a row can be current without being selected, so both are checked.
    if (!item || !item->isSelected()) {
        ShowInformationMessage(QStringLiteral("No entry is selected."));
        return nullptr;
    }
    TQxPhonebookEntry* e = EntryOf(item);
    if (!e)
        ShowInformationMessage(QStringLiteral("%1 is not an entry.").arg(ObjectOf(item)->DisplayText()));
    return e;
}

// Loads the entry's attributes and returns true only when no exception came. Error code 2 is
// handled as an entry that no longer exists: the user is told and Gone lets the caller bring its
// view up to date. Other errors only show a message. After false the caller must leave Entry
// alone, since Gone may have dropped it.
bool TPhonebookAdminFrm::ReadEntry(TQxPhonebookEntry* Entry, const std::function<void()>& Gone)
{
    try {
        Entry->GetAttributes();
        return true;
    } catch (const EQxDatabaseException& x) {
        if (x.ErrorCode() == 2) {
            ShowEntryError(Entry);
            Gone();
        } else {
            ShowInformationMessage(QStringLiteral("Could not open entry information because: %1").arg(x.Message()));
        }
    } catch (const Exception& x) {
        ShowInformationMessage(QStringLiteral("Could not open entry information because: %1").arg(x.Message()));
    }
    return false;
}

void TPhonebookAdminFrm::actCopyItemExecute()
{
    if (EntryFormBusy())
        return;
    // Set before the entry is read, because the callback for a vanished entry refreshes the node
    // of this folder.
    FItemParent = FolderOf(ObjectOf(TargetNode()));
    TQxPhonebookEntry* e = SelectedEntry();
    if (!e)
        return;
    const bool read = ReadEntry(e, [this] {
        if (QTreeWidgetItem* node = NodeOf(FItemParent))
            RefreshNode(node);
    });
    if (read)
        FEntryForm->CreateEntryCopy(e);
}

void TPhonebookAdminFrm::actEditItemExecute()
{
    if (EntryFormBusy())
        return;
    QTreeWidgetItem* item = lvItems->currentItem();
    TQxPhonebookEntry* e = SelectedEntry();
    if (!e)
        return;
    // EntryChanged compares the rows with this pointer to find the one whose texts need updating.
    FItemToChange = e;
    FItemParent = FolderOf(ObjectOf(TargetNode()));
    // What happens to a vanished entry depends on the page: on the tree page the current node is
    // refreshed, elsewhere only the entry's own row is deleted.
    const bool read = ReadEntry(e, [this, item] {
        if (pgcTreeSearch->currentWidget() != tbsTree)
            DeleteListItem(item);
        else if (QTreeWidgetItem* node = tvBooks->currentItem())
            RefreshNode(node);
    });
    if (read)
        FEntryForm->ChangeEntry(e);
}

// Code 0 refills the list from the selection, code 3 updates the tree around the remembered
// folder, and other codes change nothing. The folder's node is looked up again here, and the step
// is skipped if it is no longer in the tree.
void TPhonebookAdminFrm::NewEntryCreated(int CreationResultCode)
{
    if (CreationResultCode == 0)
        FillEntriesFromSelected();
    else if (CreationResultCode == 3)
        if (QTreeWidgetItem* node = NodeOf(FItemParent))
            RefreshParentOrRemoveBook(node);
}

void TPhonebookAdminFrm::EntryChanged(int CreationResultCode)
{
    if (CreationResultCode == 0) {
        // FItemToChange is read only after a row turns out to hold the same entry. Columns 1 to 3
        // are rewritten in place, so the list keeps its rows and selection; column 0 is left as it
        // is.
        for (int i = 0; i < lvItems->topLevelItemCount(); ++i)
            if (QTreeWidgetItem* item = lvItems->topLevelItem(i); EntryOf(item) == FItemToChange) {
                item->setText(1, FItemToChange->GivenName());
                item->setText(2, FItemToChange->SurName());
                item->setText(3, FItemToChange->UserId());
            }
    } else if (CreationResultCode == 2) {
        if (QTreeWidgetItem* node = NodeOf(FItemParent))
            RefreshNode(node);
    }
}

// ---------------------------------------------------------------------------------------------
// Folders and books

void TPhonebookAdminFrm::actNewFolderExecute()
{
    QTreeWidgetItem* node = TargetNode();
    if (!node) {
        ShowInformationMessage(QStringLiteral("Select a folder/phonebook where the new folder should be placed."));
        return;
    }
    FNewFolderParent = FolderOf(ObjectOf(node));
    PhonebookNewFolderFrm().CreateNewFolder(FNewFolderParent);
}

// Creates the folder before touching the tree, so an exception from the creation adds no node.
// When the parent has no node the folder is still created, but nothing is added, expanded or
// selected.
void TPhonebookAdminFrm::CreateNewFolder(const QString& Name, TQxPhonebookFolder* ParentFolder)
{
    QTreeWidgetItem* parentNode = NodeOf(ParentFolder);
    try {
        TQxPhonebookFolder* folder = TQxPhonebookFolder::CreateNew(Name, ParentFolder);
        QTreeWidgetItem* node = parentNode ? AddFolderNode(parentNode, folder) : nullptr;
        FillEntriesFromSelected();
        tvBooks->sortItems(0, Qt::AscendingOrder);
        if (parentNode)
            parentNode->setExpanded(true);
        // Selecting comes last, when the new node has its sorted place and its parent is open.
        if (node)
            tvBooks->setCurrentItem(node);
    } catch (const EQxDatabaseException& e) {
        ShowInformationMessage(QStringLiteral("Could not create folder because: %1").arg(e.Message()));
        // Code 2 refreshes the parent node itself; code 4 takes the route through
        // RefreshParentOrRemoveBook, as NewEntryCreated does for its code 3.
        if (e.ErrorCode() == 2 && parentNode)
            RefreshNode(parentNode);
        else if (e.ErrorCode() == 4 && parentNode)
            RefreshParentOrRemoveBook(parentNode);
    } catch (const Exception& e) {
        ShowInformationMessage(QStringLiteral("Could not create folder because: %1").arg(e.Message()));
    }
}

void TPhonebookAdminFrm::actNewBookExecute()
{
    // Only an organisation-area book carries an area name; for the other types, or when no area is
    // found, the name passed on is empty.
    TOrgArea* area = BookType() == ptOrgArea ? OrgArea() : nullptr;
    PhonebookNewPhonebookFrm().CreateNewPhonebook(QString(), area ? area->DBName() : QString(), BookType());
}

void TPhonebookAdminFrm::CreateNewPhonebook(const QString& Name, const QString& OrgAreaName, TPhonebookType PhonebookType)
{
    try {
        auto book = TQxPhonebookRootFolder::CreateNew(OrgAreaName, Name, PhonebookType, true);
        // From here on the list, the tree and the search panel all get the same raw pointer; the
        // smart pointer no longer frees the book at the end of the block.
        TQxPhonebookRootFolder* b = book.release();
        // The list may not exist yet, so it is made on demand before the book is added.
        if (!FBooks)
            FBooks = std::make_unique<TQxPhonebookList>();
        FBooks->AddPhonebook(b);
        QTreeWidgetItem* node = AddFolderNode(nullptr, b);
        PhonebookSearch->AddBook(b);
        tvBooks->sortItems(0, Qt::AscendingOrder);
        tvBooks->setCurrentItem(node);
    } catch (const EQxDatabaseException& e) {
        ShowInformationMessage(QStringLiteral("Could not create address book because: %1").arg(e.Message()));
        // Code 8 opens the dialog again with the values just tried, so the user can change them
        // without typing everything anew.
        if (e.ErrorCode() == 8)
            PhonebookNewPhonebookFrm().CreateNewPhonebook(Name, OrgAreaName, PhonebookType);
    } catch (const Exception& e) {
        ShowInformationMessage(QStringLiteral("Could not create address book because: %1").arg(e.Message()));
    }
}

void TPhonebookAdminFrm::pmiNoAnalysisClick()
{
    // The cast gives null for a plain folder, so the click has an effect on address books only.
    auto* book = dynamic_cast<TQxPhonebookRootFolder*>(ObjectOf(TargetNode()));
    if (!book)
        return;
    try {
        // The menu item states the opposite of the setting: checked passes false, unchecked passes
        // true.
        book->SetAnalyzeNumbers(!pmiNoAnalysis->isChecked());
    } catch (const Exception& e) {
        ShowInformationMessage(
            QStringLiteral("Could not change the address book %1 because: %2").arg(book->GuiName(), e.Message()));
    }
}

// ---------------------------------------------------------------------------------------------
// Renaming

void TPhonebookAdminFrm::actRenameExecute()
{
    // Renaming starts only when the tree is the active control, so the command does nothing while
    // the user works in the list.
    if (FActiveControl != tvBooks || !tvBooks->currentItem())
        return;
    StartRename();
}

// Lays the editor over the current node and fills it with the node's name. The caller must make
// sure there is a current node. FEditNode, the suspended actions and the default button stay
// changed until FinishRename puts them back.
void TPhonebookAdminFrm::StartRename()
{
    FEditNode = tvBooks->currentItem();
    FRenameCancelled = false;
    QRect r = tvBooks->visualItemRect(FEditNode);
    // Adds one pixel above and one below, so a row 20 pixels high gets an editor of 22.
    r.adjust(0, -1, 0, 1);
    edtName->setGeometry(r);
    edtName->setText(FEditNode->text(0));
    edtName->selectAll();
    edtName->setVisible(true);
    SuspendActions(true);
    // Enter presses the default button of a Qt dialog, so btnClose gives up that role while a name
    // is being typed.
    btnClose->setDefault(false);
    edtName->setFocus();
}

// Ends the editing begun by StartRename. The visibility check makes a second call harmless, and
// the window's state is restored before any early return below, so a cancelled, unchanged or empty
// name also leaves the actions working.
void TPhonebookAdminFrm::FinishRename()
{
    if (!edtName->isVisible())
        return;
    btnClose->setDefault(true);
    SuspendActions(false);
    edtName->setVisible(false);
    QTreeWidgetItem* node = FEditNode;
    // Cleared before the rename, so the member does not keep pointing at a node that a refresh in
    // RenameFolder might remove.
    FEditNode = nullptr;
    if (FRenameCancelled || !node || edtName->text() == node->text(0))
        return;
    // The editor is already hidden, so an empty name leaves the old one in the tree.
    if (edtName->text().isEmpty()) {
        ShowInformationMessage(QStringLiteral("The name must not be empty."));
        return;
    }
    RenameFolder(node, edtName->text());
}

// Changes the folder first and the node's text only afterwards, so the tree keeps the old name
// when the change is refused. The old name is read at the start for the messages.
void TPhonebookAdminFrm::RenameFolder(QTreeWidgetItem* Node, const QString& Name)
{
    TQxPhonebookFolder* folder = FolderOf(ObjectOf(Node));
    const QString current = folder->GuiName();
    try {
        folder->Change(Name);
        Node->setText(0, Name);
        tvBooks->sortItems(0, Qt::AscendingOrder);
    } catch (const EQxDatabaseException& e) {
        // Code 3 is reported as a name already in use and leaves the tree alone; code 4 means the
        // folder is gone, so the selected node is refreshed as well.
        if (e.ErrorCode() == 3) {
            ShowInformationMessage(QStringLiteral("The folder %1 already exists.").arg(Name));
        } else if (e.ErrorCode() == 4) {
            ShowInformationMessage(QStringLiteral("The folder %1 does not exist.").arg(current));
            if (QTreeWidgetItem* selected = tvBooks->currentItem())
                RefreshNode(selected);
        } else {
            ShowInformationMessage(
                QStringLiteral("The name of folder %1 could not be changed because: %2").arg(current, e.Message()));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Deleting

bool TPhonebookAdminFrm::ConfirmAndDelete(TQxPhonebookObject* Object)
{
    // Returns true once the object is deleted and false when the user declines. A failed deletion
    // leaves as an exception, which the callers turn into their own messages. The book test comes
    // first, so a book that FolderOf would accept too is still asked about as an address book.
    QString question;
    if (IsBook(Object))
        question = QStringLiteral("Do you want to delete the address book %1?");
    else if (FolderOf(Object))
        question = QStringLiteral("Do you want to delete the folder %1?");
    else
        question = QStringLiteral("Do you want to delete entry %1?");
    question = question.arg(Object->DisplayText());
    // An earlier "yes to all" skips the question. Otherwise FMultiDel decides between the dialog
    // with the "to all" answers and a plain yes or no.
    bool yes = FYesToAll;
    if (!yes && FMultiDel) {
        switch (QxDialogs().AskYesNoAll(question)) {
        case IQxDialogs::anYesToAll:
            FYesToAll = true;
            yes = true;
            break;
        case IQxDialogs::anYes:
            yes = true;
            break;
        case IQxDialogs::anNoToAll:
            // This object is declined like a plain no; the loop in DeleteSelectedEntries reads the
            // flag before it takes the next row.
            FNoToAll = true;
            break;
        default:
            break;
        }
    } else if (!yes) {
        yes = AskYesNo(question);
    }
    if (!yes)
        return false;
    if (TQxPhonebookSearchEntries* found = PhonebookSearch->SearchResultList())
        found->Remove(Object);
    // A folder's deletion frees its whole contents: the marks of everything below it go too,
    // once the server agreed (a refusal frees nothing and keeps them).
    std::vector<int> doomed;
    auto* folder = FolderOf(Object);
    // The indexes are collected before the deletion, because LiesBelow has to look at objects that
    // the deletion frees.
    for (int i = 0; i < FMarked.Count(); ++i)
        if (FMarked.GetItem(i).Object == Object || (folder && LiesBelow(FMarked.GetItem(i).Object, folder)))
            doomed.push_back(i);
    if (auto* book = dynamic_cast<TQxPhonebookRootFolder*>(Object))
        book->Delete();
    else
        Object->Delete();
    // Goes from the highest index down so the remaining ones stay right: with marks 1 and 3,
    // deleting 1 first would move 3 to position 2.
    for (auto i = doomed.rbegin(); i != doomed.rend(); ++i)
        FMarked.Delete(*i);
    return true;
}

void TPhonebookAdminFrm::actDelItemExecute()
{
    if (!lvItems->selectedItems().isEmpty())
        DeleteSelectedEntries();
}

// Deletes the selected rows one by one through ConfirmAndDelete. The "to all" answers hold for a
// single run, so both flags are reset at the start.
void TPhonebookAdminFrm::DeleteSelectedEntries()
{
    FYesToAll = false;
    FNoToAll = false;
    // The rows are gathered first, because DeleteListItem takes rows out of the list and would
    // shift the indexes of a direct loop.
    QList<QTreeWidgetItem*> selected;
    for (int i = 0; i < lvItems->topLevelItemCount(); ++i)
        if (lvItems->topLevelItem(i)->isSelected())
            selected << lvItems->topLevelItem(i);
    FMultiDel = selected.size() > 1;
    bool refresh = false;
    for (int i = 0; i < selected.size() && !FNoToAll; ++i) {
        QTreeWidgetItem* item = selected[i];
        TQxPhonebookEntry* e = EntryOf(item);
        if (!e)
            continue;
        // Both texts are read ahead, since the handlers below need them after the deletion was
        // tried.
        const QString text = e->DisplayText();
        const QString folder = FolderName(e);
        try {
            if (ConfirmAndDelete(e))
                DeleteListItem(item);
        } catch (const EQxDatabaseException& x) {
            if (x.ErrorCode() == 2) {
                ShowInformationMessage(QStringLiteral("Entry %1 does not exist.\n\rUpdates the contents in %2.").arg(text, folder));
                // The refresh waits until the loop has ended, because selected still holds
                // pointers to rows that a refreshed list might no longer have.
                refresh = true;
            } else {
                ShowInformationMessage(QStringLiteral("Could not delete entry %1 because: %2").arg(text, x.Message()));
            }
        } catch (const Exception& x) {
            const QString message = QStringLiteral("Could not delete entry %1 because: %2").arg(text, x.Message());
            // After the last row there is nothing to continue with, so the message is only shown;
            // before that the user decides whether the rest is tried.
            if (i == selected.size() - 1) {
                ShowInformationMessage(message);
                break;
            }
            if (!AskYesNo(message + QStringLiteral("\n\rContinue?")))
                break;
        }
    }
    FMultiDel = false;
    if (refresh)
        if (QTreeWidgetItem* node = tvBooks->currentItem())
            RefreshNode(node);
}

// Deletes the folder or address book of one tree node. With FYesToAll and FMultiDel cleared,
// ConfirmAndDelete asks a plain yes or no, whatever was answered in an earlier run over the list.
void TPhonebookAdminFrm::DeleteTreeNode(QTreeWidgetItem* Node)
{
    FYesToAll = false;
    FMultiDel = false;
    TQxPhonebookObject* object = ObjectOf(Node);
    const bool book = IsBook(object);
    if (book && !FCanCreateDeleteBook) {
        ShowInformationMessage(QStringLiteral("Not authorised to delete the address book."));
        return;
    }
    // Taken before the deletion, because the handlers below must not depend on the object.
    const QString text = object->DisplayText();
    try {
        if (!ConfirmAndDelete(object))
            return;
        if (book) {
            ClearList();
            DropBook(Node);
            FillEntriesFromSelected();
        } else {
            // The node (and the list, which may show its entries) goes before anything reads the
            // tree again: its folder and everything below it are freed.
            QTreeWidgetItem* parent = Node->parent();
            {
                // Removing the node and choosing a new current one would each send change signals
                // while the tree is half updated. They are blocked in this inner scope, and
                // tvBooksChange then runs once, after the blocker is gone.
                const QSignalBlocker block(tvBooks);
                ClearList();
                DeleteNode(Node);
                tvBooks->setCurrentItem(parent);
            }
            tvBooksChange();
        }
    } catch (const EQxDatabaseException& e) {
        if (book) {
            // A book reported with code 2 just leaves the tree without a message; other errors are
            // shown and the node stays.
            if (e.ErrorCode() == 2)
                DropBook(Node);
            else
                ShowInformationMessage(QStringLiteral("Could not delete the address book %1 because: %2").arg(text, e.Message()));
        } else if (e.ErrorCode() == 3) {
            ShowInformationMessage(QStringLiteral("The folder %1 does not exist.").arg(text));
            // The folder's own node is out of date here, so the update starts from its parent.
            RefreshParentOrRemoveBook(Node);
        } else {
            ShowInformationMessage(QStringLiteral("Could not delete the folder %1 because: %2").arg(text, e.Message()));
            if (e.ErrorCode() == 2)
                RefreshNode(Node);
        }
    } catch (const Exception& e) {
        ShowInformationMessage((book ? QStringLiteral("Could not delete the address book %1 because: %2")
                                     : QStringLiteral("Could not delete the folder %1 because: %2"))
                                   .arg(text, e.Message()));
    }
}

void TPhonebookAdminFrm::actDelBookExecute()
{
    if (QTreeWidgetItem* node = tvBooks->currentItem(); node && IsBook(ObjectOf(node)))
        DeleteTreeNode(node);
}

// Passes on whatever node TargetNode gives, an address book included; DeleteTreeNode makes the
// distinction and checks the right to delete a book.
void TPhonebookAdminFrm::actDelFolderExecute()
{
    QTreeWidgetItem* node = TargetNode();
    if (!node) {
        ShowInformationMessage(QStringLiteral("No folder or entry has been selected for deletion."));
        return;
    }
    DeleteTreeNode(node);
}

void TPhonebookAdminFrm::actDelExecute()
{
    // With the list active the command returns even if nothing is selected, so it never falls
    // through and deletes the folder shown in the tree.
    if (FActiveControl == lvItems) {
        if (pgcTreeSearch->currentWidget() == tbsTree && !lvItems->selectedItems().isEmpty())
            DeleteSelectedEntries();
        return;
    }
    QTreeWidgetItem* node = TargetNode();
    if (!node)
        return;
    if (IsBook(ObjectOf(node)))
        actDelBookExecute();
    else
        actDelFolderExecute();
}

// ---------------------------------------------------------------------------------------------
// Export

void TPhonebookAdminFrm::actExportExecute()
{
    QTreeWidgetItem* target = TargetNode();
    if (!target)
        return;
    // Everything below is loaded first; one failed load exports nothing.
    std::vector<QTreeWidgetItem*> todo{target};
    // A stack replaces recursion. A node's children can be counted only after ExpandNodeFolders
    // has loaded them, so each node is expanded when it is taken off.
    while (!todo.empty()) {
        QTreeWidgetItem* node = todo.back();
        todo.pop_back();
        if (!ExpandNodeFolders(node)) {
            ShowInformationMessage(QStringLiteral("It is not possible to view all the entries in the folder."));
            return;
        }
        // Pushed last to first, so they come off in tree order: children A, B and C are stacked C,
        // B, A and A is expanded next.
        for (int i = node->childCount() - 1; i >= 0; --i)
            todo.push_back(node->child(i));
    }
    TQxGridFrame grid;
    // The column count, the titles and the cells filled in below belong together: a new column
    // needs a change in all three, at the same position.
    grid.SetColCount(22);
    const QStringList titles{QStringLiteral("Path"),        QStringLiteral("First name"),
                             QStringLiteral("Surname"),     QStringLiteral("Username"),
                             QStringLiteral("Work"),        QStringLiteral("Exchange"),
                             QStringLiteral("Mobile"),      QStringLiteral("Home"),
                             QStringLiteral("Pager"),       QStringLiteral("Fax"),
                             QStringLiteral("Email"),       QStringLiteral("Common Name"),
                             QStringLiteral("Title"),       QStringLiteral("Notes"),
                             QStringLiteral("Company/Organisation"), QStringLiteral("Department"),
                             QStringLiteral("Address"),     QStringLiteral("PO Box"),
                             QStringLiteral("Postal code"), QStringLiteral("Town"),
                             QStringLiteral("Country"),     QStringLiteral("Picture bytes")};
    for (int c = 0; c < titles.size(); ++c)
        grid.SetCaptions(c, titles[c]);
    // Climbs from the folder to the top and puts each name in front, so folder "Sales" in book
    // "Main" gives "Main\Sales".
    const auto pathOf = [](const TQxPhonebookObject* Folder) {
        QStringList parts;
        for (const TQxPhonebookObject* at = Folder; at; at = at->ParentFolder())
            parts.prepend(at->DisplayText());
        return parts.join(QLatin1Char('\\'));
    };
    std::vector<TQxPhonebookFolder*> folders{FolderOf(ObjectOf(target))};
    // In the contents' order, descending into each sub-folder where it occurs.
    const std::function<void(TQxPhonebookFolder*)> walk = [&](TQxPhonebookFolder* Folder) {
        // Contents holds folders and entries mixed; a sub-folder's rows come at the point where it
        // stands, and objects that are neither are skipped.
        for (TQxObject* o : Folder->Contents()) {
            if (auto* sub = dynamic_cast<TQxPhonebookFolder*>(o)) {
                walk(sub);
                continue;
            }
            auto* e = dynamic_cast<TQxPhonebookEntry*>(o);
            if (!e)
                continue;
            // The attributes are loaded before the row is added. An exception leaves the whole
            // walk, so no file is written from a partly filled grid.
            e->GetAttributes();
            const int row = grid.AddRow(nullptr);
            // The order must match titles exactly, since cells are placed by index; the last one
            // holds the photo's size, or 0 without a photo.
            const QStringList cells{pathOf(Folder),   e->GivenName(),    e->SurName(),  e->UserId(),
                                    e->TelephoneNo(), e->Exchange(),     e->Mobile(),   e->HomePhoneNo(),
                                    e->Pager(),       e->FacsimilePhoneNo(), e->Mail(), e->CommonName(),
                                    e->Title(),       e->Notes(),        e->Org(),      e->OrgUnit(),
                                    e->Street(),      e->POBox(),        e->PostalCode(), e->PostalAddress(),
                                    e->Country(),     QString::number(e->Photo() ? e->Photo()->size() : 0)};
            for (int c = 0; c < cells.size(); ++c)
                grid.SetCell(c, row, cells[c]);
        }
    };
    try {
        walk(folders.front());
    } catch (const Exception& e) {
        ShowInformationMessage(e.Message());
        return;
    }
    // The header names the scope the user has chosen: the system, the organisation area with its
    // name, or else the user's own books.
    QStringList header;
    if (rbSystem->isChecked())
        header << QStringLiteral("System global");
    else if (rbOrgArea->isChecked())
        header << QStringLiteral("Organisation area: ") + cbOrgAreas->currentText();
    else
        header << QStringLiteral("Personal: ") + FUser.UserName();
    // The grid's own save dialog stays in use unless a factory has been set.
    if (ExportDialogFactory)
        grid.SaveDialogFactory = ExportDialogFactory;
    // In Qt texts "&" marks a shortcut letter, so it is taken out of the title handed to the
    // export.
    grid.FileExport(QString(windowTitle()).remove(QLatin1Char('&')), &header, QString(), {});
}
