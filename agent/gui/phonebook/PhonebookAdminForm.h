#pragma once
// "Administrate address book": the books of one scope as a tree of books and folders, the entries
// of the selected folder as a list, and a search page. One window for the program, hidden (not
// closed) by "&OK" or its close box. Marks for cut, copy and paste live in the window: the system
// clipboard is never read or written.

#include "agent/gui/phonebook/PhonebookDialogsU.h"
#include "agent/model/QxPhonebookRootFolderU.h"

#include <QDialog>
#include <QIcon>
#include <QPoint>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class EQxDatabaseException;
class ISaveDialog;
class TAgentUser;
class TOrgArea;
class TPhonebookEntryFrm;
class TPhonebookSearchFrm;
class TQxPhonebookEntry;
class TQxPhonebookFolder;
class TQxPhonebookList;
class TQxPhonebookObject;

// One mark: a list item (an entry) or a tree node (a folder). The UI item goes when the window
// drops it (refresh, another folder); the object stays, so a later paste still works.
struct TPBRef {
    bool Move = false;
    bool IsItem = false;
    QTreeWidgetItem* Item = nullptr; // a list item or a tree node; nullptr once gone
    TQxPhonebookObject* Object = nullptr;
};

class TMarkList {
public:
    TMarkList() = default;
    ~TMarkList() = default;
    TMarkList(const TMarkList&) = delete;
    TMarkList& operator=(const TMarkList&) = delete;

    // A mark for a list item (IsItem) or a tree node, of the object it holds.
    void Add(QTreeWidgetItem* Item, bool IsItem, TQxPhonebookObject* Object, bool AsCut);
    // From the last mark down: by object (Object given) or by UI item; -1 when none.
    int IndexOf(const TQxPhonebookObject* Object) const;
    int IndexOfItem(const QTreeWidgetItem* Item) const;
    // The mark of the UI item loses it (the mark stays with its object).
    void Detach(const QTreeWidgetItem* Item);
    void Delete(int Index);
    void Clear();
    int Count() const { return int(FList.size()); }
    TPBRef& GetItem(int Index) { return FList[size_t(Index)]; }
    const TPBRef& GetItem(int Index) const { return FList[size_t(Index)]; }

private:
    std::vector<TPBRef> FList;
};

class TPhonebookAdminFrm : public QDialog, public IPhonebookAdminWindow {
    Q_OBJECT
public:
    // The agent user's rights, owned areas and name decide the scopes; opens the personal scope.
    explicit TPhonebookAdminFrm(TAgentUser& User, QWidget* Parent = nullptr);
    ~TPhonebookAdminFrm() override;

    // IPhonebookAdminWindow
    void ShowInformationMessage(const QString& Msg) override;
    void CreateNewFolder(const QString& Name, TQxPhonebookFolder* ParentFolder) override;
    void CreateNewPhonebook(const QString& Name, const QString& OrgAreaName, TPhonebookType PhonebookType) override;
    void NewEntryCreated(int CreationResultCode) override;
    void EntryChanged(int CreationResultCode) override;

    TPhonebookType BookType() const;
    TOrgArea* OrgArea() const;
    TQxPhonebookList* Books() const { return FBooks.get(); }
    const TMarkList& Marks() const { return FMarked; }
    // The node a context menu works on, else the selected one.
    QTreeWidgetItem* TargetNode() const;
    // The object of a tree node or list item.
    static TQxPhonebookObject* ObjectOf(const QTreeWidgetItem* Item);
    // The entry of a list item.
    static TQxPhonebookEntry* EntryOf(const QTreeWidgetItem* Item);
    // The tree node of a folder or book, when it is shown.
    QTreeWidgetItem* NodeOf(const TQxPhonebookObject* Folder) const;
    // The tip of a list item (reads the entry's attributes).
    QString EntryTip(QTreeWidgetItem* Item);
    void RefreshNode(QTreeWidgetItem* Node);
    void SortColumn(int Column);
    int ColumnToSort() const { return FColumnToSort; }
    TPhonebookEntryFrm* EntryForm() const;
    // Where the export asks for its file (the user's answer; tests give it).
    std::function<std::unique_ptr<ISaveDialog>()> ExportDialogFactory;

    // The commands.
    void actNewBookExecute();
    void actNewFolderExecute();
    void actNewItemExecute();
    void actCopyItemExecute();
    void actEditItemExecute();
    void actDelItemExecute();
    void actDelExecute();
    void actDelBookExecute();
    void actDelFolderExecute();
    void actRenameExecute();
    void actCutExecute();
    void actCopyExecute();
    void actPasteExecute();
    void actCancelCutExecute();
    void actExportExecute();
    void pmiNoAnalysisClick();
    // What the context menu shows, as when it opens on the active control.
    void PreparePopup();

    // Dragging: what is dragged (the list's selected entries, or a folder node) and where it may
    // go. The drag carries only a token of this window: objects never leave it.
    void BeginDrag(QTreeWidgetItem* FromNode, bool RightButton);
    // The drag's state as the press-and-move sets it, before the platform's drag runs.
    void PrepareDrag(QTreeWidgetItem* FromNode, bool RightButton);
    bool DropAccepted(QTreeWidgetItem* Node) const;
    // A drop on Node: the left button moves; the right one offers "Copy here", "Move here" and
    // "Cancel" (pumDrop) at Where.
    void DropOn(QTreeWidgetItem* Node, bool RightButton, const QPoint& Where);
    void EndDrag();
    void MoveSelectedEntries(QTreeWidgetItem* Node);
    void MoveFolderNode(QTreeWidgetItem* Source, QTreeWidgetItem* Node);
    void CopyFolderNode(QTreeWidgetItem* Source, QTreeWidgetItem* Node);
    // A folder's move or copy by drag refused: the message, and the gone folder's parent re-read.
    void FolderDropFailed(const EQxDatabaseException& E, QTreeWidgetItem* Source, QTreeWidgetItem* Node,
                          const QString& OtherText);
    // The drop menu's items as they would be for a drop on Node now.
    void PrepareDropMenu(QTreeWidgetItem* Node);
    static QString DragMimeType() { return QStringLiteral("application/x-ixo-phonebook-drag"); }

    QRadioButton *rbPersonal, *rbOrgArea, *rbSystem;
    QComboBox* cbOrgAreas;
    QTabWidget* pgcTreeSearch;
    QWidget *tbsTree, *tbsSearch;
    QTreeWidget* tvBooks;
    // The entry list: one model, shown by lvItems ("Detailed list") or by lvIcons ("Icons", "List"),
    // which shares lvItems' model and selection. lvItems stays the list control the actions speak of.
    QTreeWidget* lvItems;
    QListView* lvIcons;
    QLineEdit* edtName;
    TPhonebookSearchFrm* PhonebookSearch;
    QPushButton *btnNewBook, *btnNewFolder, *btnDelBook, *btnDelFolder;
    QPushButton *btnNewItem, *btnDupItem, *btnEditItem, *btnDelItem;
    QPushButton* btnClose;
    QMenu* pumMain;
    QAction *actNewBook, *actDelBook, *actNewFolder, *actDelFolder, *actNewItem, *actCopyItem, *actEditItem,
        *actDelItem, *actRename, *actDel, *actCut, *actCopy, *actPaste, *actCancelCut, *actExport;
    QAction *pmiNew, *pmiView, *pmiProperties, *pmiNoAnalysis;
    QAction *pmiIcons, *pmiList, *pmiDetailed;
    QMenu* pumDrop;
    QAction *pmiDropCopy, *pmiDropMove, *pmiDropCancel;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void BuildActions();
    void BuildLayout();
    void OpenPersonal();
    void OpenOrgArea();
    void OpenSystem();
    void ReopenScope();
    void cbOrgAreasChange();
    void LoadBooks(const QString& OrgName, TPhonebookType Scope);
    void ClearBooks();
    void BuildTree();
    QTreeWidgetItem* AddFolderNode(QTreeWidgetItem* Parent, TQxPhonebookFolder* Folder);
    bool ExpandNodeFolders(QTreeWidgetItem* Node);
    bool LoadNodeContents(QTreeWidgetItem* Node, bool Refreshing);
    void RefreshParentOrRemoveBook(QTreeWidgetItem* Node);
    void DropBook(QTreeWidgetItem* Node);
    void DeleteNode(QTreeWidgetItem* Node);
    // Deletes every node whose object lies below Folder, wherever the node stands.
    void DeleteNodesBelow(const TQxPhonebookFolder* Folder);
    // Node (with the nodes below it) becomes Parent's last child.
    void MoveNodeUnder(QTreeWidgetItem* Node, QTreeWidgetItem* Parent);
    void DeleteListItem(QTreeWidgetItem* Item);
    void ClearList();
    void tvBooksChange();
    void FillEntries(const TQxObjectList* Objects);
    void FillEntriesFromSelected();
    void lvItemsSelectItem();
    void TreeEntered();
    void ListEntered();
    // Shows the entry list as "Icons", "List" or "Detailed list".
    void SetListView(QAction* Item);
    // The entry item under a point of the shown list's viewport.
    QTreeWidgetItem* ListItemAt(const QPoint& At) const;
    void PageChanged();
    void SuspendActions(bool Suspended);
    void CloseSubWindows();
    bool EntryFormBusy();
    bool PasteAllowedOnSelection() const;
    bool PasteAllowedOnTarget() const;
    void MarkSelection(bool AsCut);
    void CancelCut(bool Tree, bool List);
    void SetCut(QTreeWidgetItem* Item, bool Cut);
    bool IsCut(const QTreeWidgetItem* Item) const;
    void UpdateMarkLook();
    bool ConfirmAndDelete(TQxPhonebookObject* Object);
    void DeleteSelectedEntries();
    void DeleteTreeNode(QTreeWidgetItem* Node);
    void StartRename();
    void FinishRename();
    void RenameFolder(QTreeWidgetItem* Node, const QString& Name);
    void LayoutEntryButtons();
    void ShowEntryError(const TQxPhonebookEntry* Entry);
    // The list's selected entry; nullptr (with the message) when none or not an entry.
    TQxPhonebookEntry* SelectedEntry();
    // Reads the entry's attributes; a gone entry (2) is told and Gone runs; false on any failure.
    bool ReadEntry(TQxPhonebookEntry* Entry, const std::function<void()>& Gone);

    TAgentUser& FUser;
    QWidget* FActiveControl = nullptr;
    std::unique_ptr<TQxPhonebookList> FBooks;
    bool FCanCreateDeleteBook = false;
    int FColumnToSort = 1;
    QPointer<TPhonebookEntryFrm> FEntryForm;
    QTreeWidgetItem* FEditNode = nullptr;
    bool FRenameCancelled = false;
    std::array<int, 4> FItemBtnMinCapW{};
    std::array<QString, 4> FItemBtnCaption;
    std::array<QPushButton*, 4> FItemBtns{};
    TQxPhonebookFolder* FItemParent = nullptr;
    TQxPhonebookEntry* FItemToChange = nullptr;
    TMarkList FMarked;
    bool FMultiDel = false;
    TQxPhonebookFolder* FNewFolderParent = nullptr;
    bool FNoToAll = false;
    QTreeWidgetItem* FTarget = nullptr;
    bool FYesToAll = false;
    bool FSuspended = false;
    bool FShownOnce = false;
    bool FBuilt = false;
    QTreeWidgetItem* FOpenNode = nullptr; // the folder node drawn open (the selected one)
    bool FStyled = false;                 // items may carry a mark's look
    QPoint FMouseDown;
    bool FRightDrag = false;
    bool FContextMenuHeld = false; // a right press's context menu, waiting for the release
    bool FDragging = false;
    QTreeWidgetItem* FDragSource = nullptr; // the dragged folder node; nullptr: the list's entries
    QString FDragToken;
};

// The program's one window: made on first use with the agent user, shown, brought to the front.
TPhonebookAdminFrm& ShowPhonebookAdminWindow(TAgentUser& User);
// The address-book pictures, drawn in code: 0 book, 1 folder, 2 open folder, 3 entry.
QIcon PhonebookImage(int Index);
// The window while it exists.
TPhonebookAdminFrm* PhonebookAdminWindow();
