#include "agent/gui/phonebook/PhonebookAdminForm.h"
#include "agent/gui/phonebook/PhonebookAdminParts.h"

#include "agent/gui/phonebook/PhonebookAdminRulesU.h"
#include "agent/gui/phonebook/PhonebookEntryAttributeFrame.h"
#include "agent/gui/phonebook/PhonebookEntryForm.h"
#include "agent/gui/phonebook/PhonebookNewFolderForm.h"
#include "agent/gui/phonebook/PhonebookSearchFrame.h"
#include "agent/model/AreaU.h"
#include "agent/model/QxPhonebookEntryU.h"
#include "agent/model/QxPhonebookListU.h"
#include "agent/model/QxPhonebookSearchEntriesU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/gui/QxColorsU.h"
#include "QxCommon/gui/PlainToolTipU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUuid>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace PhonebookAdminParts;

namespace {

QPointer<TPhonebookAdminFrm> GWindow;

QIcon DrawImage(TImage Which);

} // namespace

QIcon PhonebookAdminParts::Image(TImage Which)
{
    static std::array<QIcon, imDelEntry + 1> drawn;
    QIcon& icon = drawn[size_t(Which)];
    if (icon.isNull())
        icon = DrawImage(Which);
    return icon;
}

namespace {

QIcon DrawImage(TImage Which)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const auto folder = [&g](const QColor& C, bool Open) {
        g.setPen(C.darker(150));
        g.setBrush(C);
        g.drawRect(1, 4, 13, 9);
        g.drawRect(1, 2, 5, 2);
        if (Open) {
            g.setBrush(C.lighter(120));
            g.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
        }
    };
    const auto entry = [&g] {
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0x50, 0x70, 0xa0));
        g.drawEllipse(QRectF(5, 1, 6, 6));
        g.drawRoundedRect(QRectF(2, 8, 12, 7), 3, 3);
    };
    const auto cross = [&g] {
        g.setPen(QPen(QColor(0xc0, 0x20, 0x20), 2));
        g.drawLine(9, 9, 15, 15);
        g.drawLine(15, 9, 9, 15);
    };
    switch (Which) {
    case imBook:
    case imDelBook:
        g.setPen(QColor(0x60, 0x30, 0x10));
        g.setBrush(QColor(0xa0, 0x50, 0x20));
        g.drawRect(2, 1, 11, 14);
        g.setPen(Qt::white);
        g.drawLine(5, 4, 10, 4);
        if (Which == imDelBook)
            cross();
        break;
    case imFolder:
    case imDelFolder:
        folder(QColor(0xe8, 0xc0, 0x40), false);
        if (Which == imDelFolder)
            cross();
        break;
    case imOpenFolder:
        folder(QColor(0xe8, 0xc0, 0x40), true);
        break;
    case imEntry:
    case imDupEntry:
    case imEditEntry:
    case imDelEntry:
        entry();
        if (Which == imDupEntry) {
            g.setPen(QPen(QColor(0x20, 0x90, 0x20), 2));
            g.drawLine(12, 9, 12, 15);
            g.drawLine(9, 12, 15, 12);
        } else if (Which == imEditEntry) {
            g.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
            g.drawLine(9, 15, 15, 9);
        } else if (Which == imDelEntry) {
            cross();
        }
        break;
    case imExport:
        g.setPen(QColor(0x20, 0x60, 0x20));
        g.setBrush(QColor(0xd0, 0xf0, 0xd0));
        g.drawRect(1, 1, 10, 13);
        g.setPen(QPen(QColor(0x20, 0x60, 0x20), 2));
        g.drawLine(7, 8, 15, 8);
        g.drawLine(12, 5, 15, 8);
        g.drawLine(12, 11, 15, 8);
        break;
    }
    return QIcon(p);
}

// A list item sorted by the window's sort column.
class TEntryItem : public QTreeWidgetItem {
public:
    explicit TEntryItem(const int& Column) : FColumn(Column) {}
    bool operator<(const QTreeWidgetItem& Other) const override
    {
        const int c = std::abs(FColumn);
        if (c == 0)
            return false;
        const int r = CaseBlind().compare(text(c), Other.text(c));
        return FColumn > 0 ? r < 0 : r > 0;
    }
    // The locale's order without regard to case, one collator for every comparison.
    static const QCollator& CaseBlind()
    {
        static thread_local const QCollator collator = [] {
            QCollator c;
            c.setCaseSensitivity(Qt::CaseInsensitive);
            return c;
        }();
        return collator;
    }

private:
    const int& FColumn;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The window

TPhonebookAdminFrm* PhonebookAdminWindow() { return GWindow.data(); }

QIcon PhonebookImage(int Index) { return Index >= imBook && Index <= imEntry ? Image(TImage(Index)) : QIcon(); }

TPhonebookAdminFrm& ShowPhonebookAdminWindow(TAgentUser& User)
{
    if (!GWindow)
        GWindow = new TPhonebookAdminFrm(User);
    OpenAboveActiveWindow(GWindow);
    GWindow->show();
    GWindow->raise();
    GWindow->activateWindow();
    return *GWindow;
}

TPhonebookAdminFrm::TPhonebookAdminFrm(TAgentUser& User, QWidget* Parent) : QDialog(Parent), FUser(User)
{
    setObjectName(QStringLiteral("PhonebookAdminFrm"));
    setWindowTitle(QStringLiteral("Administrate address book"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    GWindow = this;
    SetPhonebookAdminWindowInstance(this);
    BuildActions();
    BuildLayout();
    setMinimumSize(ScaleToFormDpi(679 * 96 / 120, this), ScaleToFormDpi(459 * 96 / 120, this));
    resize(minimumSize());
    FTarget = nullptr;

    // The entry buttons show their captions when wide enough.
    FItemBtns = {btnNewItem, btnDupItem, btnEditItem, btnDelItem};
    FItemBtnCaption = {QStringLiteral("&New entry..."), QStringLiteral("D&uplicate..."),
                       QStringLiteral("&Edit entry..."), QStringLiteral("&Delete entry...")};
    for (size_t i = 0; i < FItemBtns.size(); ++i) {
        const QString plain = QString(FItemBtnCaption[i]).remove(QLatin1Char('&'));
        FItemBtnMinCapW[i] = QFontMetrics(FItemBtns[i]->font()).horizontalAdvance(plain) + 16
                             + ScaleToFormDpi(12, this);
        FItemBtns[i]->setAccessibleName(plain);
    }
    pgcTreeSearch->setCurrentWidget(tbsTree);
    FColumnToSort = 1;
    cbOrgAreas->setCurrentText(QString());

    // Rights: the system scope and the areas the agent owns.
    if (static_cast<TQxUser&>(FUser).HasFunction(alMod, QStringLiteral("phoneBookGlobal"))) {
        rbSystem->setVisible(true);
        rbSystem->setEnabled(true);
    }
    TOrgAreaList& owned = FUser.OwnedOrgAreas();
    if (static_cast<TQxUser&>(FUser).HasFunction(alMod, QStringLiteral("phoneBookOrgArea")) && owned.Count() > 0) {
        const QSignalBlocker block(cbOrgAreas);
        for (TQxObject* o : owned)
            cbOrgAreas->addItem(o->GuiName(), QVariant::fromValue(static_cast<void*>(o)));
        rbOrgArea->setVisible(true);
        rbOrgArea->setEnabled(true);
        cbOrgAreas->setVisible(true);
        cbOrgAreas->setEnabled(owned.Count() > 1);
        int preferred = 0;
        if (TOrgArea* p = FUser.PreferredOrgArea())
            for (int i = 0; i < cbOrgAreas->count(); ++i)
                if (static_cast<TOrgArea*>(cbOrgAreas->itemData(i).value<void*>())->DBName() == p->DBName())
                    preferred = i;
        cbOrgAreas->setCurrentIndex(preferred);
    }
    rbPersonal->setChecked(true);
    OpenPersonal();
}

TPhonebookAdminFrm::~TPhonebookAdminFrm()
{
    if (PhonebookAdminWindowInstance() == this)
        SetPhonebookAdminWindowInstance(nullptr);
    FreePhonebookNameForms();
    delete FEntryForm.data();
    FMarked.Clear();
    tvBooks->clear();
    ClearList();
    FBooks.reset();
}

void TPhonebookAdminFrm::BuildActions()
{
    const auto action = [this](QAction*& A, const char* Name, const QString& Text, const QKeySequence& Key,
                               std::optional<TImage> Icon, void (TPhonebookAdminFrm::*Handler)()) {
        A = new QAction(Text, this);
        A->setObjectName(QLatin1String(Name));
        if (!Key.isEmpty()) {
            A->setShortcut(Key);
            A->setShortcutContext(Qt::WindowShortcut);
            A->setProperty("key", Key);
        }
        if (Icon)
            A->setIcon(Image(*Icon));
        connect(A, &QAction::triggered, this, [this, Handler] {
            if (!FSuspended)
                (this->*Handler)();
        });
        addAction(A);
    };
    action(actNewBook, "actNewBook", QStringLiteral("New &address book..."), {}, imBook, &TPhonebookAdminFrm::actNewBookExecute);
    action(actDelBook, "actDelBook", QString(), {}, imDelBook, &TPhonebookAdminFrm::actDelBookExecute);
    action(actNewFolder, "actNewFolder", QStringLiteral("New &folder..."), {}, imFolder, &TPhonebookAdminFrm::actNewFolderExecute);
    action(actDelFolder, "actDelFolder", QString(), {}, imDelFolder, &TPhonebookAdminFrm::actDelFolderExecute);
    action(actNewItem, "actNewItem", QStringLiteral("&New entry..."), QKeySequence(Qt::Key_Insert), imEntry,
           &TPhonebookAdminFrm::actNewItemExecute);
    action(actCopyItem, "actCopyItem", QStringLiteral("D&uplicate..."), {}, imDupEntry, &TPhonebookAdminFrm::actCopyItemExecute);
    action(actEditItem, "actEditItem", QStringLiteral("&Edit entry..."), {}, imEditEntry, &TPhonebookAdminFrm::actEditItemExecute);
    action(actDelItem, "actDelItem", QStringLiteral("&Delete..."), {}, imDelEntry, &TPhonebookAdminFrm::actDelItemExecute);
    action(actRename, "actRename", QStringLiteral("Rename"), QKeySequence(Qt::Key_F2), std::nullopt,
           &TPhonebookAdminFrm::actRenameExecute);
    action(actDel, "actDel", QStringLiteral("&Delete"), QKeySequence(Qt::Key_Delete), std::nullopt, &TPhonebookAdminFrm::actDelExecute);
    action(actCut, "actCut", QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), std::nullopt, &TPhonebookAdminFrm::actCutExecute);
    action(actCopy, "actCopy", QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), std::nullopt, &TPhonebookAdminFrm::actCopyExecute);
    action(actPaste, "actPaste", QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), std::nullopt, &TPhonebookAdminFrm::actPasteExecute);
    action(actCancelCut, "actCancelCut", QStringLiteral("Cancel cut"), QKeySequence(Qt::Key_Escape), std::nullopt,
           &TPhonebookAdminFrm::actCancelCutExecute);
    action(actExport, "actExport", QStringLiteral("E&xport..."), {}, imExport, &TPhonebookAdminFrm::actExportExecute);
    actDelItem->setEnabled(false);
    actCopyItem->setEnabled(false);
    actEditItem->setEnabled(false);

    pumMain = new QMenu(this);
    pumMain->setObjectName(QStringLiteral("pumMain"));
    QMenu* newMenu = pumMain->addMenu(QStringLiteral("&New"));
    pmiNew = newMenu->menuAction();
    newMenu->addAction(actNewBook);
    newMenu->addAction(actNewFolder);
    pumMain->addAction(actNewItem);
    pumMain->addAction(actCut);
    pumMain->addAction(actCancelCut);
    pumMain->addAction(actCopy);
    pumMain->addAction(actPaste);
    pumMain->addSeparator();
    pumMain->addAction(actDel);
    pumMain->addAction(actRename);
    pumMain->addSeparator();
    QMenu* view = pumMain->addMenu(QStringLiteral("View"));
    pmiView = view->menuAction();
    auto* viewGroup = new QActionGroup(view);
    for (QAction** item : {&pmiIcons, &pmiList, &pmiDetailed}) {
        const char* text = item == &pmiIcons ? "Icons" : item == &pmiList ? "List" : "Detailed list";
        *item = view->addAction(QString::fromLatin1(text));
        (*item)->setCheckable(true);
        viewGroup->addAction(*item);
        connect(*item, &QAction::triggered, this, [this, a = *item] { SetListView(a); });
    }
    pmiDetailed->setChecked(true);
    pumMain->addAction(actExport);
    pumMain->addSeparator();
    pmiProperties = pumMain->addAction(QStringLiteral("Properties..."));
    connect(pmiProperties, &QAction::triggered, this, [this] { actEditItemExecute(); });
    pmiNoAnalysis = pumMain->addAction(QStringLiteral("No number analysis"));
    pmiNoAnalysis->setCheckable(true);
    connect(pmiNoAnalysis, &QAction::triggered, this, [this] { pmiNoAnalysisClick(); });

    pumDrop = new QMenu(this);
    pumDrop->setObjectName(QStringLiteral("pumDrop"));
    pmiDropCopy = pumDrop->addAction(QStringLiteral("Copy here"));
    pmiDropMove = pumDrop->addAction(QStringLiteral("Move here"));
    pumDrop->setDefaultAction(pmiDropMove);
    pumDrop->addSeparator();
    pmiDropCancel = pumDrop->addAction(QStringLiteral("Cancel"));
    pmiDropCancel->setShortcut(QKeySequence(Qt::Key_Escape));
}

void TPhonebookAdminFrm::BuildLayout()
{
    rbPersonal = new QRadioButton(QStringLiteral("Personal"), this);
    rbPersonal->setObjectName(QStringLiteral("rbPersonal"));
    rbOrgArea = new QRadioButton(QStringLiteral("Organisation area"), this);
    rbOrgArea->setObjectName(QStringLiteral("rbOrgArea"));
    cbOrgAreas = new QComboBox(this);
    cbOrgAreas->setObjectName(QStringLiteral("cbOrgAreas"));
    cbOrgAreas->setAccessibleName(QStringLiteral("Organisation area"));
    rbSystem = new QRadioButton(QStringLiteral("System global"), this);
    rbSystem->setObjectName(QStringLiteral("rbSystem"));
    for (QWidget* w : {static_cast<QWidget*>(rbOrgArea), static_cast<QWidget*>(cbOrgAreas), static_cast<QWidget*>(rbSystem)}) {
        w->setVisible(false);
        w->setEnabled(false);
    }
    connect(rbPersonal, &QRadioButton::clicked, this, [this] { OpenPersonal(); });
    connect(rbOrgArea, &QRadioButton::clicked, this, [this] { OpenOrgArea(); });
    connect(rbSystem, &QRadioButton::clicked, this, [this] { OpenSystem(); });
    connect(cbOrgAreas, &QComboBox::activated, this, [this] {
        if (!rbOrgArea->isChecked())
            rbOrgArea->setChecked(true);
        cbOrgAreasChange();
    });
    auto* top = new QHBoxLayout;
    top->addWidget(rbPersonal);
    top->addWidget(rbOrgArea);
    top->addWidget(cbOrgAreas);
    top->addWidget(rbSystem);
    top->addStretch(1);

    pgcTreeSearch = new QTabWidget(this);
    pgcTreeSearch->setObjectName(QStringLiteral("pgcTreeSearch"));
    pgcTreeSearch->setMinimumWidth(220);
    tbsTree = new QWidget;
    tbsTree->setObjectName(QStringLiteral("tbsTree"));
    tbsSearch = new QWidget;
    tbsSearch->setObjectName(QStringLiteral("tbsSearch"));
    pgcTreeSearch->addTab(tbsTree, QStringLiteral("&Tree"));
    pgcTreeSearch->addTab(tbsSearch, QStringLiteral("&Search"));
    connect(pgcTreeSearch, &QTabWidget::currentChanged, this, [this] { PageChanged(); });

    tvBooks = new QTreeWidget(tbsTree);
    tvBooks->setObjectName(QStringLiteral("tvBooks"));
    tvBooks->setAccessibleName(QStringLiteral("Address books"));
    tvBooks->setHeaderHidden(true);
    tvBooks->setSortingEnabled(true);
    tvBooks->sortByColumn(0, Qt::AscendingOrder);
    tvBooks->setContextMenuPolicy(Qt::CustomContextMenu);
    tvBooks->installEventFilter(this);
    tvBooks->viewport()->installEventFilter(this);
    tvBooks->viewport()->setAcceptDrops(true);
    connect(tvBooks, &QTreeWidget::currentItemChanged, this, [this] { tvBooksChange(); });
    connect(tvBooks, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* Node) {
        for (int i = 0; i < Node->childCount(); ++i)
            ExpandNodeFolders(Node->child(i));
    });
    connect(tvBooks, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        if (QTreeWidgetItem* n = tvBooks->itemAt(At))
            tvBooks->setCurrentItem(n);
        FActiveControl = tvBooks;
        PreparePopup();
        pumMain->exec(tvBooks->viewport()->mapToGlobal(At));
        FTarget = nullptr;
    });
    edtName = new QLineEdit(tvBooks->viewport());
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(30);
    edtName->setAccessibleName(QStringLiteral("Name"));
    edtName->setVisible(false);
    edtName->installEventFilter(this);

    const auto button = [](QPushButton*& B, const char* Name, QAction* A, const QString& Hint, QWidget* Parent) {
        B = new QPushButton(Parent);
        B->setObjectName(QLatin1String(Name));
        B->setIcon(A->icon());
        B->setToolTip(Hint);
        B->setAccessibleName(Hint);
        B->setEnabled(A->isEnabled());
        connect(B, &QPushButton::clicked, A, &QAction::trigger);
    };
    button(btnNewBook, "btnNewBook", actNewBook, QStringLiteral("Create a new address book."), tbsTree);
    button(btnNewFolder, "btnNewFolder", actNewFolder, QStringLiteral("Create a new folder."), tbsTree);
    button(btnDelBook, "btnDelBook", actDelBook, QStringLiteral("Delete the selected address book and all its contents."),
           tbsTree);
    button(btnDelFolder, "btnDelFolder", actDelFolder, QStringLiteral("Delete the selected folder and all its contents."),
           tbsTree);
    auto* treeButtons = new QHBoxLayout;
    for (QPushButton* b : {btnNewBook, btnNewFolder, btnDelBook, btnDelFolder})
        treeButtons->addWidget(b);
    treeButtons->addStretch(1);
    auto* treePage = new QVBoxLayout(tbsTree);
    treePage->addWidget(tvBooks, 1);
    treePage->addLayout(treeButtons);

    PhonebookSearch = new TPhonebookSearchFrm(tbsSearch);
    PhonebookSearch->setObjectName(QStringLiteral("PhonebookSearch"));
    auto* searchPage = new QVBoxLayout(tbsSearch);
    searchPage->addWidget(PhonebookSearch);
    // The search button fills the entry list with what was found.
    disconnect(PhonebookSearch->btnSearch, nullptr, PhonebookSearch, nullptr);
    connect(PhonebookSearch->btnSearch, &QPushButton::clicked, this, [this] {
        PhonebookSearch->btnSearchClick();
        FMarked.Clear();
        ClearList();
        if (PhonebookSearch->SearchResultList())
            FillEntries(PhonebookSearch->SearchResultList());
    });

    auto* right = new QWidget(this);
    lvItems = new QTreeWidget(right);
    lvItems->setObjectName(QStringLiteral("lvItems"));
    lvItems->setAccessibleName(QStringLiteral("Entries"));
    lvItems->setColumnCount(4);
    lvItems->setHeaderLabels({QString(), QStringLiteral("First name"), QStringLiteral("Surname"), QStringLiteral("Username")});
    lvItems->setColumnWidth(0, 1);
    lvItems->setColumnHidden(0, true);
    lvItems->setRootIsDecorated(false);
    lvItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvItems->setContextMenuPolicy(Qt::CustomContextMenu);
    lvItems->installEventFilter(this);
    lvItems->viewport()->installEventFilter(this);
    lvItems->header()->setSectionsClickable(true);
    connect(lvItems->header(), &QHeaderView::sectionClicked, this, [this](int C) { SortColumn(C); });
    connect(lvItems, &QTreeWidget::itemSelectionChanged, this, [this] { lvItemsSelectItem(); });
    connect(lvItems, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!lvItems->selectedItems().isEmpty())
            actEditItem->trigger();
    });
    connect(lvItems, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        FActiveControl = lvItems;
        FTarget = nullptr;
        PreparePopup();
        pumMain->exec(lvItems->viewport()->mapToGlobal(At));
    });
    lvIcons = new QListView(right);
    lvIcons->setObjectName(QStringLiteral("lvIcons"));
    lvIcons->setAccessibleName(QStringLiteral("Entries"));
    lvIcons->setModel(lvItems->model());
    lvIcons->setSelectionModel(lvItems->selectionModel());
    lvIcons->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvIcons->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvIcons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvIcons->setDragEnabled(false);
    lvIcons->setMovement(QListView::Static);
    lvIcons->setResizeMode(QListView::Adjust);
    lvIcons->setContextMenuPolicy(Qt::CustomContextMenu);
    lvIcons->installEventFilter(this);
    lvIcons->viewport()->installEventFilter(this);
    lvIcons->hide();
    connect(lvIcons, &QListView::doubleClicked, this, [this] {
        if (!lvItems->selectedItems().isEmpty())
            actEditItem->trigger();
    });
    connect(lvIcons, &QListView::customContextMenuRequested, this, [this](const QPoint& At) {
        FActiveControl = lvItems;
        FTarget = nullptr;
        PreparePopup();
        pumMain->exec(lvIcons->viewport()->mapToGlobal(At));
    });
    button(btnNewItem, "btnNewItem", actNewItem, QStringLiteral("Create a new empty entry."), right);
    button(btnDupItem, "btnDupItem", actCopyItem, QStringLiteral("Create a new entry, using the selected entry as a template."),
           right);
    button(btnEditItem, "btnEditItem", actEditItem, QStringLiteral("Edit the selected entry."), right);
    button(btnDelItem, "btnDelItem", actDelItem, QStringLiteral("Delete the selected entries."), right);
    auto* pnlListButtons = new QWidget(right);
    pnlListButtons->setObjectName(QStringLiteral("pnlListButtons"));
    pnlListButtons->setMinimumHeight(btnNewItem->sizeHint().height() + 8);
    for (QPushButton* b : {btnNewItem, btnDupItem, btnEditItem, btnDelItem})
        b->setParent(pnlListButtons);
    pnlListButtons->installEventFilter(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(lvItems, 1);
    rightLayout->addWidget(lvIcons, 1);
    rightLayout->addWidget(pnlListButtons);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(pgcTreeSearch);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);

    btnClose = new QPushButton(QStringLiteral("&OK"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, [this] { hide(); });
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    // The buttons follow their actions' enabling.
    const std::pair<QPushButton*, QAction*> pairs[] = {{btnNewBook, actNewBook},   {btnNewFolder, actNewFolder},
                                                       {btnDelBook, actDelBook},   {btnDelFolder, actDelFolder},
                                                       {btnNewItem, actNewItem},   {btnDupItem, actCopyItem},
                                                       {btnEditItem, actEditItem}, {btnDelItem, actDelItem}};
    for (const auto& [b, a] : pairs)
        connect(a, &QAction::enabledChanged, b, &QPushButton::setEnabled);
    qApp->installEventFilter(this);
    FBuilt = true;
}

void TPhonebookAdminFrm::ShowInformationMessage(const QString& Msg) { ShowInformation(QString(), Msg); }

void TPhonebookAdminFrm::closeEvent(QCloseEvent* Event)
{
    // The close box only hides: the window and what it loaded stay.
    Event->ignore();
    hide();
}

void TPhonebookAdminFrm::resizeEvent(QResizeEvent* Event)
{
    QDialog::resizeEvent(Event);
    if (!FShownOnce && isVisible()) {
        FShownOnce = true;
        if (const QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    LayoutEntryButtons();
}

void TPhonebookAdminFrm::LayoutEntryButtons()
{
    QWidget* panel = btnNewItem->parentWidget();
    const int margin = 4;
    const auto places = PhonebookAdminRules::EntryButtonLayout(panel->width(), margin, FItemBtnMinCapW);
    for (size_t i = 0; i < FItemBtns.size(); ++i) {
        FItemBtns[i]->setGeometry(places[i].X, margin, places[i].Width, FItemBtns[i]->sizeHint().height());
        FItemBtns[i]->setText(places[i].ShowCaption ? FItemBtnCaption[i] : QString());
    }
}

TPhonebookType TPhonebookAdminFrm::BookType() const
{
    if (rbSystem->isChecked())
        return ptSystem;
    if (rbPersonal->isChecked())
        return ptUser;
    return ptOrgArea;
}

TOrgArea* TPhonebookAdminFrm::OrgArea() const
{
    if (!rbOrgArea->isChecked() || cbOrgAreas->currentIndex() < 0)
        return nullptr;
    return static_cast<TOrgArea*>(cbOrgAreas->currentData().value<void*>());
}

TQxPhonebookObject* TPhonebookAdminFrm::ObjectOf(const QTreeWidgetItem* Item)
{
    return Item ? reinterpret_cast<TQxPhonebookObject*>(Item->data(0, ObjectRole).value<quintptr>()) : nullptr;
}

TQxPhonebookEntry* TPhonebookAdminFrm::EntryOf(const QTreeWidgetItem* Item)
{
    return dynamic_cast<TQxPhonebookEntry*>(ObjectOf(Item));
}

TPhonebookEntryFrm* TPhonebookAdminFrm::EntryForm() const { return FEntryForm.data(); }

QTreeWidgetItem* TPhonebookAdminFrm::TargetNode() const { return FTarget ? FTarget : tvBooks->currentItem(); }

QTreeWidgetItem* TPhonebookAdminFrm::NodeOf(const TQxPhonebookObject* Folder) const
{
    for (QTreeWidgetItemIterator it(tvBooks); *it; ++it)
        if (ObjectOf(*it) == Folder)
            return *it;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Scopes

void TPhonebookAdminFrm::CloseSubWindows()
{
    ClosePhonebookNameForms();
    if (FEntryForm)
        FEntryForm->hide();
}

void TPhonebookAdminFrm::OpenPersonal()
{
    CloseSubWindows();
    rbPersonal->setChecked(true);
    LoadBooks(QString(), ptUser);
    actNewBook->setEnabled(false);
    FCanCreateDeleteBook = false;
    if (!FBooks)
        return;
    if (FBooks->Count() == 0) {
        try {
            auto book = TQxPhonebookRootFolder::CreateNew(QString(), FUser.UserName(), ptUser, true);
            TQxPhonebookRootFolder* b = book.release();
            FBooks->AddPhonebook(b);
            AddFolderNode(nullptr, b);
            ExpandNodeFolders(NodeOf(b));
        } catch (const Exception& e) {
            ShowInformationMessage(QStringLiteral("Could not create personal address book because: %1").arg(e.Message()));
        }
    }
    tvBooksChange();
}

void TPhonebookAdminFrm::OpenOrgArea()
{
    CloseSubWindows();
    rbOrgArea->setChecked(true);
    FCanCreateDeleteBook = static_cast<TQxUser&>(FUser).HasFunction(alOwn, QStringLiteral("phoneBookOrgArea"));
    actNewBook->setEnabled(FCanCreateDeleteBook && pgcTreeSearch->currentWidget() == tbsTree);
    cbOrgAreasChange();
    if (cbOrgAreas->isEnabled())
        cbOrgAreas->setFocus();
}

void TPhonebookAdminFrm::cbOrgAreasChange()
{
    FMarked.Clear();
    CloseSubWindows();
    if (TOrgArea* area = OrgArea())
        LoadBooks(area->DBName(), ptOrgArea);
}

void TPhonebookAdminFrm::OpenSystem()
{
    CloseSubWindows();
    rbSystem->setChecked(true);
    LoadBooks(QString(), ptSystem);
    FCanCreateDeleteBook = static_cast<TQxUser&>(FUser).HasFunction(alOwn, QStringLiteral("phoneBookGlobal"));
    actNewBook->setEnabled(FCanCreateDeleteBook && pgcTreeSearch->currentWidget() == tbsTree);
}

void TPhonebookAdminFrm::ReopenScope()
{
    if (rbSystem->isChecked())
        OpenSystem();
    else if (rbOrgArea->isChecked())
        OpenOrgArea();
    else
        OpenPersonal();
}

void TPhonebookAdminFrm::ClearBooks()
{
    FMarked.Clear();
    ClearList();
    {
        const QSignalBlocker block(tvBooks);
        tvBooks->clear();
        FOpenNode = nullptr;
    }
    PhonebookSearch->cbPhonebookSearch->clear();
    FTarget = nullptr;
    FBooks.reset();
    tvBooksChange();
}

void TPhonebookAdminFrm::LoadBooks(const QString& OrgName, TPhonebookType Scope)
{
    FMarked.Clear();
    if (FBooks)
        ClearBooks();
    try {
        FBooks = std::make_unique<TQxPhonebookList>(OrgName, Scope);
    } catch (const Exception& e) {
        if (Scope == ptOrgArea)
            ShowInformationMessage(
                QStringLiteral("Could not download address books in %1 because: %2").arg(OrgName, e.Message()));
        else
            ShowInformationMessage(QStringLiteral("Could not download %1 because: %2")
                                       .arg(Scope == ptUser ? QStringLiteral("Personal") : QStringLiteral("System global"),
                                            e.Message()));
        return;
    }
    BuildTree();
    FillEntriesFromSelected();
    PhonebookSearch->cbPhonebookSearch->clear();
    for (TQxObject* o : *FBooks)
        PhonebookSearch->AddBook(static_cast<TQxPhonebookRootFolder*>(o));
    PhonebookSearch->cbPhonebookSearch->setCurrentIndex(FBooks->Count() > 0 ? 0 : -1);
}

void TPhonebookAdminFrm::BuildTree()
{
    const QSignalBlocker block(tvBooks);
    for (int i = 0; i < FBooks->Count(); ++i) {
        auto* book = static_cast<TQxPhonebookRootFolder*>(FBooks->Objects(i));
        QTreeWidgetItem* node = AddFolderNode(nullptr, book);
        if (!ExpandNodeFolders(node) && !NodeOf(book))
            --i; // the book went (it no longer exists)
    }
    tvBooks->sortItems(0, Qt::AscendingOrder);
}

QTreeWidgetItem* TPhonebookAdminFrm::AddFolderNode(QTreeWidgetItem* Parent, TQxPhonebookFolder* Folder)
{
    auto* node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(tvBooks);
    node->setText(0, Folder->GuiName());
    node->setIcon(0, IsBook(Folder) ? Image(imBook) : Image(imFolder));
    node->setData(0, ObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(static_cast<TQxPhonebookObject*>(Folder))));
    return node;
}

bool TPhonebookAdminFrm::ExpandNodeFolders(QTreeWidgetItem* Node)
{
    if (!LoadNodeContents(Node, false))
        return false;
    if (Node->childCount() == 0)
        for (TQxObject* o : FolderOf(ObjectOf(Node))->Contents())
            if (auto* f = dynamic_cast<TQxPhonebookFolder*>(o))
                AddFolderNode(Node, f);
    return true;
}

bool TPhonebookAdminFrm::LoadNodeContents(QTreeWidgetItem* Node, bool Refreshing)
{
    TQxPhonebookFolder* folder = FolderOf(ObjectOf(Node));
    try {
        const bool all = Refreshing ? (folder->RefreshContent(), folder->GetContent()) : folder->GetContent();
        if (!all)
            ShowInformationMessage(QStringLiteral("It is not possible to view all the entries in the folder."));
        return true;
    } catch (const EQxDatabaseException& e) {
        if (e.ErrorCode() == 2 && IsBook(folder)) {
            ShowInformationMessage(QStringLiteral("The address book %1 does not exist.").arg(folder->GuiName()));
            DropBook(Node);
        } else if (e.ErrorCode() == 2) {
            ShowInformationMessage(QStringLiteral("The folder %1 does not exist.").arg(folder->GuiName()));
            RefreshParentOrRemoveBook(Node);
        } else {
            ShowInformationMessage(QStringLiteral("The contents in folder %1 could not be updated because: %2")
                                       .arg(folder->GuiName(), e.Message()));
        }
    } catch (const Exception& e) {
        ShowInformationMessage(Refreshing ? QStringLiteral("The contents in folder %1 could not be updated because: %2")
                                                .arg(folder->GuiName(), e.Message())
                                          : e.Message());
    }
    return false;
}

void TPhonebookAdminFrm::DeleteNodesBelow(const TQxPhonebookFolder* Folder)
{
    // Wherever they stand: a node is found by its object, not by its place under Folder's node.
    for (bool found = true; found;) {
        found = false;
        for (QTreeWidgetItemIterator it(tvBooks); *it; ++it)
            if (LiesBelow(ObjectOf(*it), Folder)) {
                DeleteNode(*it);
                found = true;
                break;
            }
    }
}

void TPhonebookAdminFrm::DeleteNode(QTreeWidgetItem* Node)
{
    // The marks of the node and of every node below it lose their nodes (not their objects).
    std::vector<QTreeWidgetItem*> todo{Node};
    while (!todo.empty()) {
        QTreeWidgetItem* n = todo.back();
        todo.pop_back();
        FMarked.Detach(n);
        if (FTarget == n)
            FTarget = nullptr;
        if (FEditNode == n)
            FEditNode = nullptr;
        if (FOpenNode == n)
            FOpenNode = nullptr;
        for (int i = 0; i < n->childCount(); ++i)
            todo.push_back(n->child(i));
    }
    delete Node;
}

void TPhonebookAdminFrm::ClearList()
{
    // The marks of the items keep their entries: a paste after another folder still works.
    for (int i = 0; i < lvItems->topLevelItemCount(); ++i)
        FMarked.Detach(lvItems->topLevelItem(i));
    lvItems->clear();
}

void TPhonebookAdminFrm::DeleteListItem(QTreeWidgetItem* Item)
{
    FMarked.Detach(Item);
    delete Item;
}

void TPhonebookAdminFrm::RefreshNode(QTreeWidgetItem* Node)
{
    const bool expanded = Node->isExpanded();
    TQxPhonebookFolder* folder = FolderOf(ObjectOf(Node));
    // The list may show entries the refresh frees; no node or mark outlives the objects it frees.
    ClearList();
    {
        // A selected node below goes without the selection's handling (it would fill the list
        // from a folder about to be freed); the node is selected again below.
        const QSignalBlocker block(tvBooks);
        DeleteNodesBelow(folder);
    }
    ForgetMarksBelow(FMarked, folder);
    if (!LoadNodeContents(Node, true))
        return;
    tvBooks->setCurrentItem(nullptr);
    tvBooks->setCurrentItem(Node);
    if (expanded)
        Node->setExpanded(true);
}

void TPhonebookAdminFrm::RefreshParentOrRemoveBook(QTreeWidgetItem* Node)
{
    if (Node->parent()) {
        RefreshNode(Node->parent());
        return;
    }
    DropBook(Node);
    FillEntriesFromSelected();
}

void TPhonebookAdminFrm::DropBook(QTreeWidgetItem* Node)
{
    auto* book = dynamic_cast<TQxPhonebookRootFolder*>(ObjectOf(Node));
    if (FolderOf(book))
        ForgetMarksBelow(FMarked, book);
    for (int i = FMarked.Count() - 1; i >= 0; --i)
        if (FMarked.GetItem(i).Object == book)
            FMarked.Delete(i);
    if (lvItems->topLevelItemCount() > 0 && tvBooks->currentItem() == Node)
        ClearList();
    {
        const QSignalBlocker block(tvBooks);
        if (book)
            DeleteNodesBelow(book);
        DeleteNode(Node);
    }
    for (int i = 0; i < PhonebookSearch->cbPhonebookSearch->count(); ++i)
        if (PhonebookSearch->cbPhonebookSearch->itemData(i).value<void*>() == book)
            PhonebookSearch->cbPhonebookSearch->removeItem(i);
    // The list owns its books: taking the book out of it frees it.
    if (FBooks)
        FBooks->Delete(book);
    tvBooksChange();
}

// ---------------------------------------------------------------------------------------------
// Selection and the entry list

void TPhonebookAdminFrm::tvBooksChange()
{
    FTarget = nullptr;
    QTreeWidgetItem* node = tvBooks->currentItem();
    // The open-folder picture moves from the node selected before to this one.
    if (FOpenNode && FOpenNode != node)
        FOpenNode->setIcon(0, Image(imFolder));
    FOpenNode = node && !IsBook(ObjectOf(node)) ? node : nullptr;
    if (FOpenNode)
        FOpenNode->setIcon(0, Image(imOpenFolder));
    if (node) {
        ExpandNodeFolders(node);
        if (tvBooks->currentItem() == node)
            FillEntriesFromSelected();
    } else {
        ClearList();
    }
    node = tvBooks->currentItem();
    const auto a = PhonebookAdminRules::TreeSelectionActions(
        node != nullptr, IsBook(ObjectOf(node)), node && node->parent(), PasteAllowedOnSelection(),
        lvItems->currentItem() && lvItems->currentItem()->isSelected(), FCanCreateDeleteBook);
    actCopy->setEnabled(a.Copy);
    actDel->setEnabled(a.Del);
    actCut->setEnabled(a.Cut);
    actNewItem->setEnabled(a.NewItem);
    actExport->setEnabled(a.Export);
    actNewFolder->setEnabled(a.NewFolder);
    actPaste->setEnabled(a.Paste);
    actDelItem->setEnabled(a.DelItem);
    actCopyItem->setEnabled(a.CopyItem);
    actEditItem->setEnabled(a.EditItem);
    actNewBook->setEnabled(a.NewBook);
    actDelBook->setEnabled(a.DelBook);
    actDelFolder->setEnabled(a.DelFolder);
}

void TPhonebookAdminFrm::FillEntriesFromSelected()
{
    ClearList();
    if (QTreeWidgetItem* node = tvBooks->currentItem())
        FillEntries(&FolderOf(ObjectOf(node))->Contents());
}

void TPhonebookAdminFrm::FillEntries(const TQxObjectList* Objects)
{
    lvItems->setSortingEnabled(false);
    // Added at once: both views of the list take one insertion, not one per entry.
    QList<QTreeWidgetItem*> items;
    items.reserve(Objects->Count());
    for (TQxObject* o : *Objects) {
        auto* e = dynamic_cast<TQxPhonebookEntry*>(o);
        if (!e)
            continue;
        auto* item = new TEntryItem(FColumnToSort);
        items << item;
        item->setText(0, e->CommonName());
        item->setText(1, e->GivenName());
        item->setText(2, e->SurName());
        item->setText(3, e->UserId());
        item->setIcon(0, Image(imEntry));
        item->setIcon(1, Image(imEntry));
        item->setData(0, ObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(static_cast<TQxPhonebookObject*>(e))));
        if (const int m = FMarked.IndexOf(e); m >= 0 && !FMarked.GetItem(m).Item) {
            // A mark whose item went finds it again when the entry shows.
            FMarked.GetItem(m).Item = item;
        }
    }
    lvItems->addTopLevelItems(items);
    if (FColumnToSort != 0)
        lvItems->sortItems(std::abs(FColumnToSort), Qt::AscendingOrder);
    UpdateMarkLook();
}

void TPhonebookAdminFrm::SortColumn(int Column)
{
    FColumnToSort = std::abs(FColumnToSort) == Column ? -FColumnToSort : Column;
    if (FColumnToSort != 0)
        lvItems->sortItems(std::abs(FColumnToSort), Qt::AscendingOrder);
}

void TPhonebookAdminFrm::lvItemsSelectItem()
{
    const auto a = PhonebookAdminRules::ListSelectionActions(int(lvItems->selectedItems().size()),
                                                            pgcTreeSearch->currentWidget() == tbsTree,
                                                            FMarked.Count(), tvBooks->currentItem() != nullptr);
    actCopyItem->setEnabled(a.CopyItem);
    actEditItem->setEnabled(a.EditItem);
    actCopy->setEnabled(a.Copy);
    actCut->setEnabled(a.Cut);
    actDel->setEnabled(a.Del);
    actPaste->setEnabled(a.Paste);
    actNewItem->setEnabled(a.NewItem);
    actDelItem->setEnabled(a.DelItem);
}

void TPhonebookAdminFrm::TreeEntered()
{
    FActiveControl = tvBooks;
    SuspendActions(false);
    QTreeWidgetItem* node = tvBooks->currentItem();
    const auto a = PhonebookAdminRules::TreeEnteredActions(node != nullptr, IsBook(ObjectOf(node)),
                                                          FCanCreateDeleteBook);
    actNewBook->setEnabled(a.NewBook);
    actNewFolder->setEnabled(a.NewFolder);
    actNewItem->setEnabled(a.NewItem);
    actDelBook->setEnabled(a.DelBook);
    actDelFolder->setEnabled(a.DelFolder);
}

void TPhonebookAdminFrm::SetListView(QAction* Item)
{
    Item->setChecked(true);
    const bool detailed = Item == pmiDetailed;
    lvIcons->setViewMode(Item == pmiIcons ? QListView::IconMode : QListView::ListMode);
    lvIcons->setIconSize(Item == pmiIcons ? QSize(32, 32) : QSize(16, 16));
    QWidget* shown = detailed ? static_cast<QWidget*>(lvItems) : lvIcons;
    QWidget* hidden = detailed ? static_cast<QWidget*>(lvIcons) : lvItems;
    const bool hadFocus = hidden->hasFocus();
    hidden->hide();
    shown->show();
    if (hadFocus)
        shown->setFocus();
}

QTreeWidgetItem* TPhonebookAdminFrm::ListItemAt(const QPoint& At) const
{
    if (lvItems->isVisibleTo(this))
        return lvItems->itemAt(At);
    // Entries are top-level items, so a row of the shared model is an item's index.
    const QModelIndex index = lvIcons->indexAt(At);
    return index.isValid() ? lvItems->topLevelItem(index.row()) : nullptr;
}

void TPhonebookAdminFrm::ListEntered()
{
    FActiveControl = lvItems;
    SuspendActions(false);
    if (lvItems->topLevelItemCount() > 0 && !lvItems->currentItem()) {
        lvItems->setCurrentItem(lvItems->topLevelItem(0));
        return;
    }
    lvItemsSelectItem();
}

void TPhonebookAdminFrm::SuspendActions(bool Suspended)
{
    if (FSuspended == Suspended)
        return;
    FSuspended = Suspended;
    // A suspended action's key reaches the focused control (the search page's edits).
    for (QAction* a : actions())
        a->setShortcut(Suspended ? QKeySequence() : a->property("key").value<QKeySequence>());
}

void TPhonebookAdminFrm::PageChanged()
{
    if (pgcTreeSearch->currentWidget() == tbsSearch) {
        FActiveControl = tbsSearch;
        SuspendActions(true);
        FMarked.Clear();
        ClearList();
        for (QAction* a : {actNewBook, actNewFolder, actNewItem, actCopyItem})
            a->setEnabled(false);
        btnDelItem->setEnabled(false);
        return;
    }
    SuspendActions(false);
    ReopenScope();
}

QString TPhonebookAdminFrm::EntryTip(QTreeWidgetItem* Item)
{
    TQxPhonebookEntry* e = EntryOf(Item);
    if (!e)
        return QString();
    e->GetAttributes();
    return PhonebookAdminRules::EntryTip(e->Values());
}

// ---------------------------------------------------------------------------------------------
// Keys, focus and the context menu

bool TPhonebookAdminFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    // Events come while the controls are still being made.
    if (!FBuilt)
        return QDialog::eventFilter(Watched, Event);
    if (Event->type() == QEvent::FocusIn) {
        if (Watched == tvBooks)
            TreeEntered();
        else if (Watched == lvItems || Watched == lvIcons)
            ListEntered();
        else if (Watched == edtName)
            btnClose->setDefault(false);
    }
    if (Watched == edtName && Event->type() == QEvent::FocusOut) {
        FinishRename();
        return false;
    }
    if (Watched == edtName && Event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(Event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape) {
            FRenameCancelled = k->key() == Qt::Key_Escape;
            tvBooks->setFocus();
            return true;
        }
    }
    const bool treePort = Watched == tvBooks->viewport();
    const bool listPort = Watched == lvItems->viewport() || Watched == lvIcons->viewport();
    if ((treePort || listPort) && Event->type() == QEvent::MouseButtonPress) {
        const auto* m = static_cast<QMouseEvent*>(Event);
        if (m->button() == Qt::LeftButton || m->button() == Qt::RightButton)
            FMouseDown = m->position().toPoint();
    }
    // X11 asks for the context menu at the right button's press, but a right press may start a
    // drag: the menu waits for the release, and a drag started in between drops it.
    if ((treePort || listPort) && Event->type() == QEvent::ContextMenu) {
        const auto* c = static_cast<QContextMenuEvent*>(Event);
        if (c->reason() == QContextMenuEvent::Mouse && (QGuiApplication::mouseButtons() & Qt::RightButton)) {
            FContextMenuHeld = true;
            return true;
        }
    }
    if ((treePort || listPort) && Event->type() == QEvent::MouseButtonRelease && FContextMenuHeld) {
        const auto* m = static_cast<QMouseEvent*>(Event);
        if (m->button() == Qt::RightButton) {
            FContextMenuHeld = false;
            QContextMenuEvent menu(QContextMenuEvent::Mouse, m->position().toPoint(),
                                   m->globalPosition().toPoint(), m->modifiers());
            QCoreApplication::sendEvent(Watched, &menu);
            return true;
        }
    }
    if ((treePort || listPort) && Event->type() == QEvent::MouseMove && !FDragging) {
        const auto* m = static_cast<QMouseEvent*>(Event);
        const QPoint d = m->position().toPoint() - FMouseDown;
        const bool held = m->buttons() & (Qt::LeftButton | Qt::RightButton);
        // Nothing within 5 pixels of the press in both directions.
        if (held && (std::abs(d.x()) >= 5 || std::abs(d.y()) >= 5)) {
            const bool right = m->buttons() & Qt::RightButton;
            if (listPort && ListItemAt(FMouseDown)) {
                BeginDrag(nullptr, right);
                return true;
            }
            if (treePort) {
                QTreeWidgetItem* node = tvBooks->itemAt(FMouseDown);
                if (node && !IsBook(ObjectOf(node))) {
                    BeginDrag(node, right);
                    return true;
                }
            }
        }
    }
    if (treePort && (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove)) {
        auto* d = static_cast<QDragMoveEvent*>(Event);
        const bool ours = FDragging && d->mimeData()->data(DragMimeType()) == FDragToken.toLatin1();
        if (ours && DropAccepted(tvBooks->itemAt(d->position().toPoint())))
            d->acceptProposedAction();
        else if (Event->type() == QEvent::DragEnter && ours)
            d->accept(); // moves over other nodes follow
        else
            d->ignore();
        return true;
    }
    if (treePort && Event->type() == QEvent::Drop) {
        auto* d = static_cast<QDropEvent*>(Event);
        QTreeWidgetItem* node = tvBooks->itemAt(d->position().toPoint());
        if (FDragging && d->mimeData()->data(DragMimeType()) == FDragToken.toLatin1() && DropAccepted(node)) {
            d->acceptProposedAction();
            const bool right = FRightDrag;
            FRightDrag = false;
            DropOn(node, right, tvBooks->viewport()->mapToGlobal(d->position().toPoint()));
        } else {
            d->ignore();
        }
        return true;
    }
    if (listPort && Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        if (QTreeWidgetItem* item = ListItemAt(help->pos())) {
            QString tip;
            try {
                tip = EntryTip(item);
            } catch (const Exception& e) {
                tip = e.Message();
            }
            // A tooltip reads markup: the entry's texts are shown as they are.
            QToolTip::showText(help->globalPos(), PlainToolTipText(tip), static_cast<QWidget*>(Watched));
        }
        return true;
    }
    if (Watched == btnNewItem->parentWidget() && Event->type() == QEvent::Resize)
        LayoutEntryButtons();
    if ((Watched == lvItems || Watched == lvIcons || Watched == tvBooks) && Event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(Event);
        const bool list = Watched != tvBooks;
        const bool ctrl = (k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier;
        if (list && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            if (!lvItems->selectedItems().isEmpty())
                actEditItem->trigger();
            return true;
        }
        if (list && ctrl && k->key() == Qt::Key_A) {
            lvItems->selectAll();
            return true;
        }
        if (k->key() == Qt::Key_F5) {
            if (QTreeWidgetItem* node = tvBooks->currentItem(); node && pgcTreeSearch->currentWidget() == tbsTree)
                RefreshNode(node);
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TPhonebookAdminFrm::PreparePopup()
{
    FTarget = tvBooks->currentItem();
    actPaste->setEnabled(PasteAllowedOnTarget());
    const TQxPhonebookObject* target = ObjectOf(FTarget);
    PhonebookAdminRules::TPopupFacts f;
    f.TreeActive = FActiveControl == tvBooks;
    if (f.TreeActive) {
        for (QTreeWidgetItemIterator it(tvBooks); *it && !f.AnyCut; ++it)
            f.AnyCut = IsCut(*it);
    } else {
        for (int i = 0; i < lvItems->topLevelItemCount() && !f.AnyCut; ++i)
            f.AnyCut = IsCut(lvItems->topLevelItem(i));
    }
    f.Renaming = edtName->isVisible();
    f.NewBookEnabled = actNewBook->isEnabled();
    f.NewFolderEnabled = actNewFolder->isEnabled();
    f.HasTarget = FTarget != nullptr;
    f.TargetIsBook = IsBook(target);
    f.TargetAnalyzes = !f.TargetIsBook || static_cast<const TQxPhonebookRootFolder*>(target)->AnalyzeNumbers();
    f.ListItemSelected = !lvItems->selectedItems().isEmpty();
    const PhonebookAdminRules::TPopupItems p = PhonebookAdminRules::PopupItems(f);
    actCancelCut->setEnabled(p.CancelCut);
    pmiNew->setEnabled(p.New);
    pmiView->setEnabled(p.View);
    actRename->setEnabled(p.Rename);
    actCut->setEnabled(p.Cut);
    pmiNoAnalysis->setEnabled(p.NoAnalysis);
    if (f.TreeActive)
        pmiNoAnalysis->setChecked(p.NoAnalysisChecked);
    pmiProperties->setEnabled(p.Properties);
    switch (p.DelImage) {
    case PhonebookAdminRules::TDelImage::Book: actDel->setIcon(Image(imDelBook)); break;
    case PhonebookAdminRules::TDelImage::Folder: actDel->setIcon(Image(imDelFolder)); break;
    case PhonebookAdminRules::TDelImage::Entry: actDel->setIcon(Image(imDelEntry)); break;
    case PhonebookAdminRules::TDelImage::None: actDel->setIcon(QIcon()); break;
    }
    // Every item is visible exactly when it is enabled.
    for (QAction* a : pumMain->actions())
        if (!a->isSeparator())
            a->setVisible(a->isEnabled());
    for (QAction* a : pmiNew->menu()->actions())
        a->setVisible(a->isEnabled());
}
