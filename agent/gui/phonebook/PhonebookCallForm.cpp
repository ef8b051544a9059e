/*
 * Lets the user pick a number from the address books and hands it on. Open loads or refreshes
 * FPhonebooks, fills the tree and shows the window. Selecting a tree node or a search row leads
 * through NodeSelected or RowSelected to ShowEntry, which puts the entry in EntryAttribute. The
 * buttons read the number and values from that frame, not from the entry object, and pass them to
 * the recipient. Tree nodes and search rows hold bare pointers to model objects they do not own.
 * One instance, held in GCallWindow, is reused between openings.
 */
#include "agent/gui/phonebook/PhonebookCallForm.h"

#include "agent/gui/maincores/PhonebookCallRecipientU.h"
#include "agent/gui/phonebook/PhonebookAdminForm.h"
#include "agent/gui/phonebook/PhonebookEntryAttributeFrame.h"
#include "agent/gui/phonebook/PhonebookSearchFrame.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "agent/model/QxPhonebookEntryU.h"
#include "agent/model/QxPhonebookListU.h"
#include "agent/model/QxPhonebookSearchEntriesU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/typing/SpeedBoxFrame.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int ObjectRole = Qt::UserRole + 1;

// A guarded pointer: it turns null when the dialog is deleted, so the next MakePhonebookCallFrm
// builds a new one.
QPointer<TPhonebookCallFrm> GCallWindow;

void Tell(const QString& Text) { ShowInformation(QString(), Text); }

// A null item, or one without the role set, gives nullptr. Callers rely on this: they pass the
// result straight to dynamic_cast, which keeps null as null.
TQxPhonebookObject* ObjectOf(const QTreeWidgetItem* Item)
{
    return Item ? static_cast<TQxPhonebookObject*>(Item->data(0, ObjectRole).value<void*>()) : nullptr;
}

// The pointer must go in as TQxPhonebookObject* before it becomes void*, since ObjectOf casts back
// to that very type; a derived pointer stored directly could come back as a wrong address.
void SetObject(QTreeWidgetItem* Item, TQxPhonebookObject* Object)
{
    Item->setData(0, ObjectRole, QVariant::fromValue(static_cast<void*>(Object)));
}

bool IsBook(const TQxPhonebookObject* O) { return dynamic_cast<const TQxPhonebookRootFolder*>(O) != nullptr; }

// Search rows sort by one column's text, case-blind; the icon column does not sort.
class TResultRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& Other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(c).compare(Other.text(c), Qt::CaseInsensitive) < 0;
    }
};

} // namespace

TPhonebookCallFrm::TPhonebookCallFrm(TAgentUser& User, TMainWindowCalls MainWindow, QWidget* Parent)
    : TStandardForm(Parent), FUser(User), FMainWindow(std::move(MainWindow))
{
    setObjectName(QStringLiteral("PhonebookCallFrm"));
    setWindowTitle(QStringLiteral("Call via address book"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(780, 480);

    pgcTreeSearch = new QTabWidget(pnlMain);
    pgcTreeSearch->setObjectName(QStringLiteral("pgcTreeSearch"));
    tbsTree = new QWidget;
    tbsTree->setObjectName(QStringLiteral("tbsTree"));
    tbsSearch = new QWidget;
    tbsSearch->setObjectName(QStringLiteral("tbsSearch"));
    // Its own keys apart from the entry's tabs and numbers ("&Telephone number/email", "&Mobile",
    // "Personal &details"): one Alt+key each in the dialog.
    pgcTreeSearch->addTab(tbsTree, QStringLiteral("T&ree"));
    pgcTreeSearch->setAccessibleName(QStringLiteral("Address books"));
    pgcTreeSearch->addTab(tbsSearch, QStringLiteral("Search"));

    tvPhonebookFolders = new QTreeWidget(tbsTree);
    tvPhonebookFolders->setObjectName(QStringLiteral("tvPhonebookFolders"));
    tvPhonebookFolders->setAccessibleName(QStringLiteral("Address books"));
    tvPhonebookFolders->setHeaderHidden(true);
    tvPhonebookFolders->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvPhonebookFolders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvPhonebookFolders->setSortingEnabled(true);
    tvPhonebookFolders->sortByColumn(0, Qt::AscendingOrder);
    // The click handler below already toggles a node, and a double click would toggle it once
    // more.
    tvPhonebookFolders->setExpandsOnDoubleClick(false);
    auto* treeLayout = new QVBoxLayout(tbsTree);
    treeLayout->setContentsMargins(2, 2, 2, 2);
    treeLayout->addWidget(tvPhonebookFolders);

    PhonebookSearch = new TPhonebookSearchFrm(tbsSearch);
    PhonebookSearch->setObjectName(QStringLiteral("PhonebookSearch"));
    lvPhonbookFolderContent = new QTreeWidget(tbsSearch);
    lvPhonbookFolderContent->setObjectName(QStringLiteral("lvPhonbookFolderContent"));
    lvPhonbookFolderContent->setAccessibleName(QStringLiteral("Entries found"));
    lvPhonbookFolderContent->setRootIsDecorated(false);
    lvPhonbookFolderContent->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvPhonbookFolderContent->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvPhonbookFolderContent->setHeaderLabels(
        {QString(), QStringLiteral("First name"), QStringLiteral("Surname"), QStringLiteral("Username")});
    lvPhonbookFolderContent->header()->resizeSection(0, 1 + 16);
    lvPhonbookFolderContent->header()->setSectionsClickable(true);
    auto* searchLayout = new QHBoxLayout(tbsSearch);
    searchLayout->setContentsMargins(2, 2, 2, 2);
    searchLayout->addWidget(PhonebookSearch);
    searchLayout->addWidget(lvPhonbookFolderContent, 1);

    EntryAttribute = new TPhonebookEntryAttributeFrm(pnlMain);
    EntryAttribute->setObjectName(QStringLiteral("EntryAttribute"));
    EntryAttribute->SetToCallFrom();

    PhoneSpeedBox = new TSpeedBoxFrm(pnlMain);
    PhoneSpeedBox->setObjectName(QStringLiteral("PhoneSpeedBox"));
    PhoneSpeedBox->hide();

    auto* mainLayout = new QHBoxLayout(pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(pgcTreeSearch, 2);
    mainLayout->addWidget(EntryAttribute, 3);

    // The dialog's buttons: make call and direct transfer beside the form's own two.
    btnMakeCall = new QPushButton(QStringLiteral("Ma&ke call"), this);
    btnMakeCall->setObjectName(QStringLiteral("btnMakeCall"));
    btnDirectTransfer = new QPushButton(QStringLiteral("D&irect transfer"), this);
    btnDirectTransfer->setObjectName(QStringLiteral("btnDirectTransfer"));
    QBoxLayout* row = nullptr;
    // Finds the layout row that holds the form's own btnOK. If there is none, row stays null and
    // the two new buttons are not placed in a layout.
    if (auto* top = qobject_cast<QBoxLayout*>(layout()))
        for (int i = 0; i < top->count() && !row; ++i)
            if (auto* l = qobject_cast<QBoxLayout*>(top->itemAt(i)->layout()); l && l->indexOf(btnOK) >= 0)
                row = l;
    if (row) {
        const int at = row->indexOf(btnOK);
        // Both go in at the index of btnOK, the later one pushing the earlier right. With btnOK at
        // 1, direct transfer lands at 1, then make call takes 1, giving make call 1, direct
        // transfer 2, btnOK 3.
        row->insertWidget(at, btnDirectTransfer);
        row->insertWidget(at, btnMakeCall);
    }
    for (QPushButton* b : {btnMakeCall, btnDirectTransfer, btnOK}) {
        b->setFixedSize(100, 25);
        b->setAutoDefault(false);
    }
    btnOK->setText(QStringLiteral("C&opy number"));
    btnOK->setToolTip(QStringLiteral("Copy the selected number to %1/%2").arg(QStringLiteral("Make call"), QStringLiteral("Enquiry")));
    btnCancel->setText(QStringLiteral("&Cancel"));
    btnMakeCall->setEnabled(false);
    btnDirectTransfer->setEnabled(false);
    // The form's own connections to this object go first, so that a click runs the handlers
    // connected below. Cancel then hides the dialog and keeps its loaded books.
    disconnect(btnOK, &QPushButton::clicked, this, nullptr);
    disconnect(btnCancel, &QPushButton::clicked, this, nullptr);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { hide(); });
    connect(btnMakeCall, &QPushButton::clicked, this, [this] { btnMakeCallClick(); });
    connect(btnDirectTransfer, &QPushButton::clicked, this, [this] { btnDirectTransferClick(); });

    // Children are loaded when a node becomes current, not when it is expanded. The current node
    // changes on the press and itemClicked comes on the release, so one click on a closed folder
    // first loads its children and then opens it.
    connect(tvPhonebookFolders, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* Now) { NodeSelected(Now); });
    connect(tvPhonebookFolders, &QTreeWidget::itemCollapsed, this, [this] { FIsCollapsingOrExpanding = true; });
    // A click on a node (not on its expand sign) toggles its expansion.
    connect(tvPhonebookFolders, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* Item) {
        // visualItemRect leaves out the indentation where the expand sign is drawn, so a click on
        // the sign is not toggled twice, once by the tree and once here.
        const QPoint at = tvPhonebookFolders->viewport()->mapFromGlobal(QCursor::pos());
        if (Item && tvPhonebookFolders->visualItemRect(Item).contains(at))
            Item->setExpanded(!Item->isExpanded());
    });
    connect(lvPhonbookFolderContent, &QTreeWidget::currentItemChanged, this, [this] { RowSelected(); });
    connect(lvPhonbookFolderContent->header(), &QHeaderView::sectionClicked, this,
            [this](int Column) { SortResults(Column); });
    connect(pgcTreeSearch, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
    // The search frame's button runs the dialog's search (the results go to the list).
    disconnect(PhonebookSearch->btnSearch, &QPushButton::clicked, nullptr, nullptr);
    // This handler calls the frame's btnSearchClick itself; with a connection of the frame's own
    // still in place, one click would search twice.
    connect(PhonebookSearch->btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    tvPhonebookFolders->installEventFilter(this);
    lvPhonbookFolderContent->installEventFilter(this);
    PhonebookSearch->installEventFilter(this);
    // Focus events go to the field itself, not to the frame around it, so each child needs the
    // filter. Widgets added to the frame later would not be covered.
    for (QWidget* w : PhonebookSearch->findChildren<QWidget*>())
        w->installEventFilter(this);
}

TPhonebookCallFrm::~TPhonebookCallFrm()
{
    tvPhonebookFolders->clear();
    lvPhonbookFolderContent->clear();
    FPhonebooks.reset();
}

void TPhonebookCallFrm::SetEnableMakeCall(bool Value)
{
    // Kept for EnableMakeCall(). The default button is not chosen again here; Open does that.
    FEnableMakeCall = Value;
    btnMakeCall->setEnabled(Value);
}

void TPhonebookCallFrm::SetEnableDirectTransferCall(bool Value)
{
    FEnableDirectTransferCall = Value;
    btnDirectTransfer->setEnabled(Value);
}

// ---- opening ------------------------------------------------------------------------------------

void TPhonebookCallFrm::Open(QObject* Recipient)
{
    // Held in a QPointer, as the recipient can be destroyed while the dialog is open. The buttons
    // cast it again on each click, and a null or foreign object then means the main window.
    FRecipient = Recipient;
    const bool toFinder = dynamic_cast<IPhonebookCallRecipient*>(Recipient) != nullptr;
    if (!toFinder)
        PhoneSpeedBox->SetCommaText(FUser.FOwnPhoneNumbers);
    LoadPhonebooks();
    if (tvPhonebookFolders->topLevelItemCount() == 0) {
        if (FPreviouslyOpened) {
            Tell(QStringLiteral("Failed to open adress books. Try again!"));
        } else {
            Tell(QStringLiteral("There are no address books available."));
            Log(TLogType::Error, QStringLiteral("TPhonebookCallFrm"), QStringLiteral("Open"),
                QStringLiteral("There are no address books available.") + QStringLiteral(" in tree view, available in storage "),
                {QString::number(FPhonebooks ? FPhonebooks->Count() : 0)});
        }
        hide();
        // Dropping the list makes the next Open load from scratch instead of refreshing an empty
        // one.
        FreePhonebooks();
        return;
    }
    OpenAboveActiveWindow(this);
    show();
    raise();
    activateWindow();
    EntryAttribute->Clear();
    pgcTreeSearch->setCurrentWidget(tbsTree);
    if (FUser.GetSetting(QStringLiteral("phb_collapsed")) == QLatin1String("off"))
        tvPhonebookFolders->collapseAll();
    // Making the first book current loads its contents through NodeSelected. If it was current
    // already, no signal comes and the node stays as it is.
    tvPhonebookFolders->setCurrentItem(tvPhonebookFolders->topLevelItem(0));
    tvPhonebookFolders->setFocus();
    // Copying needs a finder to copy to. This must be set before SetDefaultButton, which skips
    // disabled buttons.
    btnOK->setEnabled(toFinder);
    SetDefaultButton();
}

// Loads the books on first use and only refreshes them afterwards. When reading the new list
// throws, the held one is kept and shown again by RebuildTree. When the first load throws,
// FPhonebooks stays null and the tree ends up empty, which Open reports.
void TPhonebookCallFrm::LoadPhonebooks()
{
    try {
        if (FPhonebooks) {
            RefreshPhonebooks();
            FPreviouslyOpened = true;
            return;
        }
        FPreviouslyOpened = false;
        FPhonebooks = std::make_unique<TQxPhonebookList>();
    } catch (const Exception& e) {
        Tell(QStringLiteral("Could not download address books because: %1").arg(e.Message()));
    }
    RebuildTree();
}

// Merges a newly read list into the held one, so that unchanged books keep their loaded contents.
// Example: held are 1, 2, 3 and read are 1 with the same timestamp, 2 with another, and 4. Book 1
// stays, 2 is replaced, 4 is added, 3 is not marked visited and so is deleted, and the tree is
// rebuilt.
void TPhonebookCallFrm::RefreshPhonebooks()
{
    auto fresh = std::make_unique<TQxPhonebookList>();
    FPhonebooks->SetAllNotVisited();
    for (TQxObject* o : *FPhonebooks)
        o->SetSaved();
    bool changed = false;
    while (fresh->Count() > 0) {
        // ExtractByIndex hands the book over, so each round must either delete it or give it to
        // FPhonebooks. Taking index 0 until the count is 0 empties fresh.
        auto* book = static_cast<TQxPhonebookRootFolder*>(fresh->ExtractByIndex(0));
        book->SetVisited(true);
        TQxPhonebookRootFolder* held = FPhonebooks->FindPhonebook(book->PhonebookId());
        if (held) {
            held->SetVisited(true);
            if (held->Timestamp() == book->Timestamp()) {
                delete book;
                continue;
            }
            FPhonebooks->Delete(FPhonebooks->IndexOfObject(held));
            book->SetChanged();
        } else {
            book->SetNew();
        }
        FPhonebooks->AddPhonebook(book);
        changed = true;
    }
    // With nothing added, replaced or gone, the tree is left alone and so keeps its expanded nodes
    // and its current node.
    if (!changed && !FPhonebooks->HasNotVisited())
        return;
    // Runs from the end, since a deletion shifts the later books down and a forward loop would
    // skip one. Newly added books were marked visited above and so stay.
    for (int i = FPhonebooks->Count() - 1; i >= 0; --i)
        if (!static_cast<TQxPhonebookRootFolder*>(FPhonebooks->Objects(i))->Visited())
            FPhonebooks->Delete(i);
    RebuildTree();
}

// Makes nodes for the books only; LoadNode adds their folders and entries on selection. Without a
// list, the tree and the search page's book list are left empty.
void TPhonebookCallFrm::RebuildTree()
{
    tvPhonebookFolders->clearSelection();
    tvPhonebookFolders->clear();
    PhonebookSearch->cbPhonebookSearch->clear();
    if (!FPhonebooks)
        return;
    FPhonebooks->Sort();
    for (TQxObject* o : *FPhonebooks) {
        auto* book = static_cast<TQxPhonebookRootFolder*>(o);
        auto* node = new QTreeWidgetItem(tvPhonebookFolders, {book->GuiName()});
        node->setIcon(0, PhonebookImage(0));
        SetObject(node, book);
        PhonebookSearch->AddBook(book);
    }
    if (PhonebookSearch->cbPhonebookSearch->count() > 0)
        PhonebookSearch->cbPhonebookSearch->setCurrentIndex(0);
    tvPhonebookFolders->sortItems(0, Qt::AscendingOrder);
}

void TPhonebookCallFrm::FreePhonebooks()
{
    // The tree is emptied before the list is freed, as its nodes point at the books.
    tvPhonebookFolders->clear();
    lvPhonbookFolderContent->clear();
    PhonebookSearch->cbPhonebookSearch->clear();
    EntryAttribute->Clear();
    FPhonebooks.reset();
}

// ---- the tree -----------------------------------------------------------------------------------

QTreeWidgetItem* TPhonebookCallFrm::NodeOfFolder(const TQxPhonebookFolder* Folder) const
{
    for (QTreeWidgetItemIterator it(tvPhonebookFolders); *it; ++it)
        if (ObjectOf(*it) == Folder)
            return *it;
    return nullptr;
}

void TPhonebookCallFrm::NodeSelected(QTreeWidgetItem* Node)
{
    // Cleared before anything loads, so a folder, a missing selection or an entry that fails to
    // load leaves no earlier entry on view.
    EntryAttribute->Clear();
    if (!Node)
        return;
    if (auto* entry = dynamic_cast<TQxPhonebookEntry*>(ObjectOf(Node)))
        ShowEntry(entry, false, nullptr);
    else
        LoadNode(Node, false);
}

// Fills a node with its folder's contents. It returns false only when Node was deleted, after
// which the caller must not touch it. An entry node, or a failed read that leaves the node in
// place, gives true.
bool TPhonebookCallFrm::LoadNode(QTreeWidgetItem* Node, bool Refreshing)
{
    auto* folder = dynamic_cast<TQxPhonebookFolder*>(ObjectOf(Node));
    if (!folder)
        return true;
    try {
        if (Refreshing)
            folder->RefreshContent();
        if (!folder->GetContent())
            Tell(QStringLiteral("It is not possible to view all the entries in the folder."));
    } catch (const EQxDatabaseException& e) {
        const QString name = folder->GuiName();
        // Error code 2 means that the object no longer exists. A missing book leaves the tree and
        // the list, node first, so that the node does not outlive its book.
        if (e.ErrorCode() == 2 && IsBook(folder)) {
            Tell(QStringLiteral("The address book %1 does not exist.").arg(name));
            delete Node;
            FPhonebooks->Delete(FPhonebooks->IndexOfObject(folder));
            return false;
        } else if (e.ErrorCode() == 2) {
            Tell(QStringLiteral("The folder %1 does not exist.").arg(name));
            if (QTreeWidgetItem* parent = Node->parent()) {
                // A missing folder is cleared up from its parent: the parent becomes current,
                // loses its children, Node among them, and is read again. If the parent is gone
                // too, the same happens one level up. For folder B in A in book X, that means A
                // first, then X.
                tvPhonebookFolders->setCurrentItem(parent);
                qDeleteAll(parent->takeChildren());
                LoadNode(parent, true);
                return false;
            }
        } else {
            Tell(QStringLiteral("The contents in folder %1 could not be updated because: %2").arg(name, e.Message()));
        }
        return true;
    } catch (const Exception& e) {
        Tell(Refreshing ? QStringLiteral("The contents in folder %1 could not be updated because: %2").arg(folder->GuiName(), e.Message())
                        : e.Message());
        return true;
    }
    // Children from an earlier visit stay and are not added twice. A caller that wants them
    // rebuilt must take them off first, as RefreshSelectedNode does.
    if (Node->childCount() > 0)
        return true;
    for (TQxObject* o : folder->Contents()) {
        auto* child = new QTreeWidgetItem(Node, {o->DisplayText()});
        SetObject(child, static_cast<TQxPhonebookObject*>(o));
        if (dynamic_cast<TQxPhonebookFolder*>(o)) {
            QIcon icon = PhonebookImage(1);
            icon.addPixmap(PhonebookImage(2).pixmap(16, 16), QIcon::Selected);
            child->setIcon(0, icon);
        } else {
            child->setIcon(0, PhonebookImage(3));
        }
    }
    return true;
}

// SearchRow is the row of a search result, or null when the entry comes from the tree. It decides
// how an entry that has gone is cleaned up: a search row is deleted, a tree entry has its folder
// read again.
void TPhonebookCallFrm::ShowEntry(TQxPhonebookEntry* Entry, bool Refresh, QTreeWidgetItem* SearchRow)
{
    try {
        if (Refresh)
            Entry->RefreshAttributes();
        else
            Entry->GetAttributes();
        EntryAttribute->SetEntryValues(*Entry);
    } catch (const EQxDatabaseException& e) {
        auto* folder = dynamic_cast<TQxPhonebookFolder*>(Entry->ParentFolder());
        if (e.ErrorCode() != 2) {
            Tell(QStringLiteral("Could not open entry information because: %1").arg(e.Message()));
            return;
        }
        if (SearchRow) {
            Tell(QStringLiteral("Could not open entry information because: %1").arg(e.Message()));
            delete SearchRow;
            return;
        }
        Tell(QStringLiteral("Entry %1 does not exist.\n\rUpdates the contents in %2.")
                 .arg(Entry->DisplayText(), folder ? folder->GuiName() : QString()));
        // The folder must become current first, because RefreshSelectedNode works on the current
        // node.
        if (pgcTreeSearch->currentWidget() == tbsTree && folder)
            if (QTreeWidgetItem* node = NodeOfFolder(folder)) {
                tvPhonebookFolders->setCurrentItem(node);
                RefreshSelectedNode();
            }
    } catch (const Exception& e) {
        Tell(QStringLiteral("Could not open entry information because: %1").arg(e.Message()));
    }
}

void TPhonebookCallFrm::RefreshSelectedNode()
{
    QTreeWidgetItem* node = tvPhonebookFolders->currentItem();
    if (!node)
        return;
    if (auto* entry = dynamic_cast<TQxPhonebookEntry*>(ObjectOf(node))) {
        ShowEntry(entry, true, nullptr);
        return;
    }
    // Taking the children away closes the node, so its state is noted first and restored after
    // loading.
    const bool expanded = node->isExpanded();
    qDeleteAll(node->takeChildren());
    EntryAttribute->Clear();
    // The node is gone when its book or folder was deleted meanwhile.
    if (LoadNode(node, true))
        node->setExpanded(expanded);
}

void TPhonebookCallFrm::PageChanged()
{
    // Both pages share the frame, so the entry of the page left is removed. Returning to the tree
    // shows its current node again.
    EntryAttribute->Clear();
    if (pgcTreeSearch->currentWidget() == tbsTree)
        NodeSelected(tvPhonebookFolders->currentItem());
}

// ---- the search page ----------------------------------------------------------------------------

void TPhonebookCallFrm::btnSearchClick()
{
    EntryAttribute->Clear();
    PhonebookSearch->btnSearchClick();
    lvPhonbookFolderContent->clear();
    // Null when there is no result list. The rows borrow their entries from this list, which is
    // not freed here.
    TQxPhonebookSearchEntries* found = PhonebookSearch->SearchResultList();
    if (!found)
        return;
    for (int i = 0; i < found->Count(); ++i) {
        TQxPhonebookEntry* e = found->Entry(i);
        auto* row = new TResultRow(lvPhonbookFolderContent, {QString(), e->GivenName(), e->SurName(), e->UserId()});
        row->setIcon(0, PhonebookImage(3));
        SetObject(row, e);
    }
    // 0 means that no column was chosen yet, and the results keep the order they came in.
    if (FColumnToSort > 0)
        lvPhonbookFolderContent->sortItems(FColumnToSort, Qt::AscendingOrder);
    if (lvPhonbookFolderContent->topLevelItemCount() > 0) {
        lvPhonbookFolderContent->setFocus();
        lvPhonbookFolderContent->setCurrentItem(lvPhonbookFolderContent->topLevelItem(0));
    }
}

void TPhonebookCallFrm::RowSelected()
{
    QTreeWidgetItem* row = lvPhonbookFolderContent->currentItem();
    if (auto* entry = dynamic_cast<TQxPhonebookEntry*>(ObjectOf(row)))
        ShowEntry(entry, false, row);
}

// A click on the icon column does nothing. The column is remembered for the next search. The order
// is ascending on each click, so a second click on the same heading does not reverse it.
void TPhonebookCallFrm::SortResults(int Column)
{
    if (Column <= 0)
        return;
    FColumnToSort = Column;
    lvPhonbookFolderContent->sortItems(Column, Qt::AscendingOrder);
}

// ---- the number ---------------------------------------------------------------------------------

bool TPhonebookCallFrm::Analyse() const
{
    // The book is looked up by the id kept in the entry frame. Without books, or when the id is
    // not found, the answer is false.
    const TQxPhonebookRootFolder* book = FPhonebooks ? FPhonebooks->FindPhonebook(EntryAttribute->PhonebookId()) : nullptr;
    return book && book->AnalyzeNumbers();
}

QString TPhonebookCallFrm::SelectedNumber() const { return EntryAttribute->GetSelectedPhoneNumber(Analyse()).trimmed(); }

// Taken from the texts on screen, so a number changed by hand in the frame goes along. The keys of
// the five phone fields match the names GetSelectedPhoneNumberField returns, so a recipient can
// look up the chosen one.
std::unique_ptr<TKeyValueList> TPhonebookCallFrm::EntryValues() const
{
    auto l = std::make_unique<TKeyValueList>();
    const TPhonebookEntryAttributeFrm& f = *EntryAttribute;
    const std::pair<const char*, QString> values[] = {
        {"recordId", QString::number(f.EntryId())}, {"givenName", f.GivenName()},
        {"sn", f.Surname()},                        {"uid", f.UserId()},
        {"mail", f.Email()},                        {"cn", f.CommonName()},
        {"telephoneNumber", f.WorkPhone()},         {"mobile", f.Mobile()},
        {"homePhone", f.HomePhone()},               {"exchange", f.Exchange()},
        {"facsimilePhoneNumber", f.Fax()},          {"pager", f.Pager()},
        {"ou", f.OrgUnit()},                        {"o", f.Org()},
        {"street", f.StreetAddress()},              {"postOfficeBox", f.POBox()},
        {"postalCode", f.PostalCode()},             {"postalAddress", f.PostalAddress()},
        {"c", f.Country()},                         {"notes", f.Notes()},
        {"title", f.Title()},
    };
    for (const auto& [key, value] : values)
        l->SetAsLiteral(QString::fromLatin1(key), value);
    l->SetAsBool(QStringLiteral("analyze_phone_number"), Analyse());
    return l;
}

// The order matters: the number is made the speed box's current item before the list is saved in
// FOwnPhoneNumbers, which Open loads next time, and before the callers read NumberPart.
void TPhonebookCallFrm::UseMainWindowNumber(const QString& Number)
{
    PhoneSpeedBox->SetText(Number);
    PhoneSpeedBox->UseCurrentItem();
    FUser.FOwnPhoneNumbers = PhoneSpeedBox->CommaText();
}

void TPhonebookCallFrm::btnMakeCallClick()
{
    // On the finder's path the number is only tested for emptiness; the finder gets the entry's
    // values and the chosen field's name. The main window gets the number as the speed box returns
    // it.
    const QString number = SelectedNumber();
    if (number.isEmpty()) {
        Tell(QStringLiteral("Select a telephone number to dial."));
        return;
    }
    if (auto* finder = dynamic_cast<IPhonebookCallRecipient*>(FRecipient.data())) {
        finder->SetPhoneNumberAndCall(*EntryValues(), EntryAttribute->GetSelectedPhoneNumberField());
    } else {
        UseMainWindowNumber(number);
        if (FMainWindow.MakeCallToNumber)
            FMainWindow.MakeCallToNumber(PhoneSpeedBox->NumberPart(), QString());
    }
    hide();
}

void TPhonebookCallFrm::btnDirectTransferClick()
{
    const QString number = SelectedNumber();
    if (number.isEmpty()) {
        Tell(QStringLiteral("Select a telephone number to dial."));
        return;
    }
    // Hiding does not clear the frame, so EntryValues below still reads the chosen entry.
    hide();
    if (auto* finder = dynamic_cast<IPhonebookCallRecipient*>(FRecipient.data())) {
        finder->SetPhoneNumberAndDirectTransfer(*EntryValues(), EntryAttribute->GetSelectedPhoneNumberField());
    } else {
        UseMainWindowNumber(number);
        if (FMainWindow.DirectTransferCall)
            FMainWindow.DirectTransferCall(PhoneSpeedBox->NumberPart(), QString());
    }
}

void TPhonebookCallFrm::btnOKClick()
{
    if (auto* finder = dynamic_cast<IPhonebookCallRecipient*>(FRecipient.data()))
        finder->SetPhoneNumber(*EntryValues(), EntryAttribute->GetSelectedPhoneNumberField());
    hide();
}

void TPhonebookCallFrm::SetDefaultButton()
{
    // All three are cleared first so that one default remains: the first enabled in the order make
    // call, direct transfer, copy number. With make call disabled and direct transfer enabled,
    // direct transfer becomes the default.
    for (QPushButton* b : {btnMakeCall, btnDirectTransfer, btnOK})
        b->setDefault(false);
    for (QPushButton* b : {btnMakeCall, btnDirectTransfer, btnOK})
        if (b->isEnabled()) {
            b->setDefault(true);
            return;
        }
}

bool TPhonebookCallFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == tvPhonebookFolders && Event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_F5) {
        RefreshSelectedNode();
        return true;
    }
    if (Watched == lvPhonbookFolderContent && Event->type() == QEvent::FocusIn && !lvPhonbookFolderContent->currentItem()
        && lvPhonbookFolderContent->topLevelItemCount() > 0)
        lvPhonbookFolderContent->setCurrentItem(lvPhonbookFolderContent->topLevelItem(0));
    // "Make call" is not the default while the search frame has the focus.
    if (Event->type() == QEvent::FocusIn || Event->type() == QEvent::FocusOut) {
        // On FocusOut the default returns only when the focus went outside the search frame, so
        // moving between two of its fields does not switch it back.
        auto* w = qobject_cast<QWidget*>(Watched);
        if (w && (w == PhonebookSearch || PhonebookSearch->isAncestorOf(w))) {
            if (Event->type() == QEvent::FocusIn)
                btnMakeCall->setDefault(false);
            else if (!PhonebookSearch->isAncestorOf(QApplication::focusWidget()) && btnMakeCall->isEnabled())
                btnMakeCall->setDefault(true);
        }
    }
    return TStandardForm::eventFilter(Watched, Event);
}

// ---- the program's one dialog -------------------------------------------------------------------

TPhonebookCallFrm* PhonebookCallFrm() { return GCallWindow.data(); }

// User and MainWindow count only when the dialog is made; while it exists, later calls return it
// and ignore both.
TPhonebookCallFrm& MakePhonebookCallFrm(TAgentUser& User, TPhonebookCallFrm::TMainWindowCalls MainWindow)
{
    if (!GCallWindow)
        GCallWindow = new TPhonebookCallFrm(User, std::move(MainWindow));
    return *GCallWindow;
}

// Deleting null does nothing, so this may be called without a dialog.
void FreePhonebookCallWindow() { delete GCallWindow.data(); }
