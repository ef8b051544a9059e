/*
 * Searches the interaction history, lists the hits in a grid and drives the detail panels of the
 * current row. CurrentParameters turns the criteria widgets into parameters, actSearchExecute
 * clears the old result and queues WMContinueSearch, and that method fills FInteractionList, the
 * result text and the grid, whose rows point at the list's objects. A selection change refreshes
 * the detail panels that are already open, while the view actions also create them. Reading a mail
 * and closing contacts handle events while they wait, so the code after them must check that this
 * panel still exists.
 */
#include "agent/gui/interaction/InteractionViewFrame.h"

#include "agent/gui/interaction/InteractionViewChat.h"
#include "agent/gui/interaction/InteractionViewData.h"
#include "agent/gui/mailpanels/MailReadPanelU.h"
#include "agent/gui/mailpanels/ProgressBarExU.h"
#include "agent/gui/interaction/InteractionViewPictures.h"
#include "agent/gui/interaction/InteractionViewSMS.h"
#include "agent/gui/interaction/OkCancelIVCloseEmailForm.h"
#include "agent/gui/interaction/OkCancelIVEraseContactForm.h"
#include "agent/link/EngineMessagesU.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/model/AreaU.h"
#include "agent/model/ContactU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ValueSetU.h"
#include "agent/session/CurrentUserU.h"

#include "gui/dialogs/DateTimePickerU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/dialogs/QxMainFrmIntf.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PanelManagerU.h"
#include "platform/shell/ShellU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/QxObjectListU.h"
#include "QxCommon/gui/ApplicationEventsU.h"

#include "platform/appserver/ClientDataSet.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace
{

const QString Module = QStringLiteral("TInteractionViewFrm");
const QString TimeStartKey = QStringLiteral("ivInteractionTimeStart");
constexpr int KeyComboWidth = 150;
constexpr int RowTop = 22;
constexpr int RowHeight = 26;

// The key object a combo entry holds (database name and GUI name).
struct TKeyEntry {
    QString DBName;
    QString GuiName;
};

void AddKeyEntry(QComboBox* Combo, const QString& Gui, const QString& DB)
{
    Combo->addItem(Gui, DB);
}

} // namespace

// Builds the widgets and their connections. What needs the user or the main window, such as the
// areas, the keys and the captions, waits for OnCreate.
TInteractionViewFrm::TInteractionViewFrm(TPanelManager* Owner)
    : TBasePanel(Owner), pnlOrgArea(new QFrame(this)),
      rbPersonal(new QRadioButton(QStringLiteral("Own area"), pnlOrgArea)),
      rbOrgArea(new QRadioButton(QStringLiteral("Organisation area"), pnlOrgArea)),
      lblOrgArea(new QLabel(QStringLiteral("Organisation areas"), pnlOrgArea)),
      cbOrgArea(new QComboBox(pnlOrgArea)), gbSearch(new QGroupBox(this)), imTriangle(new QLabel(gbSearch)),
      chAdvanced(new QCheckBox(QStringLiteral("Advanced"), gbSearch)), btnClear(new QPushButton(gbSearch)),
      btnSearch(new QPushButton(gbSearch)), imgWarning(new QLabel(gbSearch)), lblResult(new QLabel(gbSearch)),
      aniWait(new QLabel), cggResult(new TQxGridFrame(this)), btnViewEmail(new QPushButton(this)),
      btnViewInfo(new QPushButton(this)), ProgressBarCloseEmails(new QProgressBar(this)),
      TimerProgressBar(new QTimer(this)), tmrViewIVData(new QTimer(this)),
      actViewInfo(new QAction(QStringLiteral("View info"), this)),
      actViewContent(new QAction(QStringLiteral("View content"), this)),
      actClear(new QAction(QStringLiteral("Clear"), this)),
      actSearch(new QAction(QStringLiteral("Search"), this)),
      miViewInfo(new QAction(QStringLiteral("View info"), this)),
      miViewContent(new QAction(QStringLiteral("View content"), this)),
      miCloseContact(new QAction(QStringLiteral("Close contact"), this)),
      miEraseContact(new QAction(QStringLiteral("Delete contact"), this)),
      FSearchKeyList(std::make_unique<TQxObjectList>()),
      FInteractionList(std::make_unique<TInteractionList>())
{
    setObjectName(QStringLiteral("InteractionViewFrm"));
    for (auto [w, n] : {std::pair<QObject*, const char*>{pnlOrgArea, "pnlOrgArea"},
                        {rbPersonal, "rbPersonal"},
                        {rbOrgArea, "rbOrgArea"},
                        {lblOrgArea, "lblOrgArea"},
                        {cbOrgArea, "cbOrgArea"},
                        {gbSearch, "gbSearch"},
                        {imTriangle, "imTriangle"},
                        {chAdvanced, "chAdvanced"},
                        {btnClear, "btnClear"},
                        {btnSearch, "btnSearch"},
                        {imgWarning, "imgWarning"},
                        {lblResult, "lblResult"},
                        {aniWait, "aniWait"},
                        {cggResult, "cggResult"},
                        {btnViewEmail, "btnViewEmail"},
                        {btnViewInfo, "btnViewInfo"},
                        {ProgressBarCloseEmails, "ProgressBarCloseEmails"},
                        {actViewInfo, "actViewInfo"},
                        {actViewContent, "actViewContent"},
                        {actClear, "actClear"},
                        {actSearch, "actSearch"},
                        {miViewInfo, "miViewInfo"},
                        {miViewContent, "miViewContent"},
                        {miCloseContact, "miCloseContact"},
                        {miEraseContact, "miEraseContact"}})
        w->setObjectName(QLatin1String(n));

    // The area choice: one row, or the two choices above the areas where the panel is narrower
    // than the row (ArrangeAreaRow).
    auto* area = new QGridLayout(pnlOrgArea);
    area->setContentsMargins(4, 2, 4, 2);
    // The layout is still empty here, so this first call does the initial placing.
    ArrangeAreaRow();
    cbOrgArea->setEditable(false);
    rbPersonal->setChecked(true);

    // The criteria: three rows placed by ArrangeRows.
    gbSearch->setTitle(QStringLiteral("     ") + QStringLiteral("Search criteria"));
    imTriangle->setGeometry(2, 2, 9, 9);
    imTriangle->setPixmap(ivpictures::Triangle(true));
    imTriangle->installEventFilter(this);
    for (int n = 0; n < 3; ++n) {
        cbKey[size_t(n)] = new QComboBox(gbSearch);
        cbKey[size_t(n)]->setObjectName(QStringLiteral("cbKey%1").arg(n + 1));
        edtSearchValue[size_t(n)] = new QLineEdit(gbSearch);
        edtSearchValue[size_t(n)]->setObjectName(QStringLiteral("edtSearchValue%1").arg(n + 1));
        cbSearchOption[size_t(n)] = new QComboBox(gbSearch);
        cbSearchOption[size_t(n)]->setObjectName(QStringLiteral("cbSearchOption%1").arg(n + 1));
        dtp[size_t(n)] = new TDateTimePicker(gbSearch);
        dtp[size_t(n)]->setObjectName(QStringLiteral("dtp%1").arg(n + 1));
        dtp[size_t(n)]->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        cbSearchOptions[size_t(n)] = new QComboBox(gbSearch);
        cbSearchOptions[size_t(n)]->setObjectName(QStringLiteral("cbSearchOptions%1").arg(n + 1));
        // Editable, so that a value missing from the list can be typed and searched for.
        // CurrentParameters tells the two cases apart.
        cbSearchOptions[size_t(n)]->setEditable(true);
        const int top = RowTop + n * RowHeight;
        cbKey[size_t(n)]->setGeometry(8, top, KeyComboWidth, 22);
        // A row reads by its number; its value by the key chosen (NameSearchValue).
        cbKey[size_t(n)]->setAccessibleName(QStringLiteral("Search criterion %1").arg(n + 1));
        cbSearchOption[size_t(n)]->setAccessibleName(QStringLiteral("Match"));
        NameSearchValue(n);
        // The four value widgets of a row share one place; ArrangeRows shows those that suit the
        // chosen key.
        for (QWidget* w :
             std::initializer_list<QWidget*>{edtSearchValue[size_t(n)], cbSearchOption[size_t(n)],
                                             dtp[size_t(n)], cbSearchOptions[size_t(n)]})
            w->setGeometry(8 + KeyComboWidth + 4, top, 100, 22);
        cbKey[size_t(n)]->installEventFilter(this);
        for (QWidget* w :
             std::initializer_list<QWidget*>{edtSearchValue[size_t(n)], cbSearchOption[size_t(n)],
                                             dtp[size_t(n)], cbSearchOptions[size_t(n)]})
            w->installEventFilter(this);
        // The signal "activated" comes from a choice by the user and not from setCurrentIndex, so
        // code that changes the key has to call cbKeyChange itself.
        connect(cbKey[size_t(n)], &QComboBox::activated, this,
                [this, n] { CallGuarded(this, [this, n] { cbKeyChange(n); }); });
        connect(edtSearchValue[size_t(n)], &QLineEdit::textChanged, this, [this] { SearchValueChange(); });
        connect(cbSearchOptions[size_t(n)], &QComboBox::currentTextChanged, this,
                [this] { SearchValueChange(); });
        connect(dtp[size_t(n)], &QDateTimeEdit::dateTimeChanged, this, [this] { SearchValueChange(); });
        connect(cbSearchOption[size_t(n)], &QComboBox::currentIndexChanged, this,
                [this] { SearchValueChange(); });
    }
    // Three rows of 26 below a top of 22 put the buttons at 100, and the box becomes 100 + 24 + 6
    // = 130 high. ToggleSearchBox must arrive at the same height when it unfolds the box.
    const int buttonsTop = RowTop + 3 * RowHeight;
    chAdvanced->setGeometry(8, buttonsTop, 90, 22);
    btnClear->setGeometry(100, buttonsTop, 70, 24);
    btnSearch->setGeometry(174, buttonsTop, 70, 24);
    imgWarning->setGeometry(250, buttonsTop + 4, 16, 16);
    imgWarning->setPixmap(ivpictures::Warning());
    imgWarning->hide();
    lblResult->setGeometry(250, buttonsTop + 4, 300, 16);
    gbSearch->setMinimumHeight(buttonsTop + 24 + 6);
    gbSearch->setFixedHeight(buttonsTop + 24 + 6);

    // The actions and their buttons.
    actClear->setToolTip(QStringLiteral("Clear all search criteria"));
    actSearch->setToolTip(
        QStringLiteral("Search Interaction View for interactions matching the given criteria"));
    // The button takes the action's text and hint once, here, but follows its enabled state from
    // then on. Set texts and hints before binding.
    auto bindButton = [](QPushButton* B, QAction* A) {
        B->setText(A->text());
        B->setToolTip(A->toolTip());
        B->setEnabled(A->isEnabled());
        connect(A, &QAction::changed, B, [B, A] { B->setEnabled(A->isEnabled()); });
        connect(B, &QPushButton::clicked, A, &QAction::trigger);
    };
    bindButton(btnClear, actClear);
    bindButton(btnSearch, actSearch);
    bindButton(btnViewEmail, actViewContent);
    bindButton(btnViewInfo, actViewInfo);
    connect(actSearch, &QAction::triggered, this,
            [this] { CallGuarded(this, [this] { actSearchExecute(); }); });
    connect(actClear, &QAction::triggered, this,
            [this] { CallGuarded(this, [this] { actClearExecute(); }); });
    connect(actViewInfo, &QAction::triggered, this,
            [this] { CallGuarded(this, [this] { actViewInfoExecute(); }); });
    connect(actViewContent, &QAction::triggered, this,
            [this] { CallGuarded(this, [this] { actViewContentExecute(); }); });
    // The menu items run the same actions as the buttons, which is why pumResultPopup refreshes
    // those actions as well as the items.
    connect(miViewInfo, &QAction::triggered, actViewInfo, &QAction::trigger);
    connect(miViewContent, &QAction::triggered, actViewContent, &QAction::trigger);
    connect(miEraseContact, &QAction::triggered, this,
            [this] { CallGuarded(this, [this] { miEraseContactClick(); }); });
    connect(miCloseContact, &QAction::triggered, this,
            [this] { CallGuarded(this, [this] { miCloseContactClick(); }); });
    connect(chAdvanced, &QCheckBox::clicked, this, [this] { chAdvancedClick(); });
    connect(rbPersonal, &QRadioButton::clicked, this,
            [this] { CallGuarded(this, [this] { rbPersonalClick(); }); });
    connect(rbOrgArea, &QRadioButton::clicked, this,
            [this] { CallGuarded(this, [this] { rbOrgAreaClick(); }); });
    connect(cbOrgArea, &QComboBox::activated, this,
            [this] { CallGuarded(this, [this] { cbOrgAreaChange(); }); });

    // The result: the busy picture over the grid.
    auto* result = new QFrame(this);
    result->setObjectName(QStringLiteral("pnlResult"));
    auto* resultLayout = new QVBoxLayout(result);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->addWidget(cggResult);
    // A child of the grid frame outside its layout, so it floats over the rows. It has to be
    // centred by hand on a resize and before each search.
    aniWait->setParent(cggResult);
    aniWait->setPixmap(ivpictures::Busy());
    aniWait->setFixedSize(48, 32);
    aniWait->hide();

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("pnlButtons"));
    buttons->addWidget(ProgressBarCloseEmails, 1);
    buttons->addStretch(1);
    buttons->addWidget(btnViewEmail);
    buttons->addWidget(btnViewInfo);
    ProgressBarCloseEmails->hide();
    TimerProgressBar->setInterval(200);
    // The real progress is not known, so the bar just keeps moving: with a maximum of 100 it goes
    // from 0 in tens to 100, and then 110 % 101 = 9 starts the next round.
    connect(TimerProgressBar, &QTimer::timeout, this, [this] {
        ProgressBarCloseEmails->setValue((ProgressBarCloseEmails->value() + 10) %
                                         (ProgressBarCloseEmails->maximum() + 1));
    });

    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(2, 2, 2, 2);
    all->addWidget(pnlOrgArea);
    all->addWidget(gbSearch);
    all->addWidget(result, 1);
    all->addLayout(buttons);

    tmrViewIVData->setInterval(250);
    tmrViewIVData->setSingleShot(true);
}

TInteractionViewFrm::~TInteractionViewFrm()
{
    // The search keys are the panel's own.
    if (FSearchKeyList)
        FSearchKeyList->FreeObjects();
}

// Gives null when there is no agent, no user, or a user of another class. UserName and OwnAreaName
// turn that into an empty text; other callers have to test for it.
TAgentUser* TInteractionViewFrm::User() const
{
    TQxAgent* agent = QxAgent();
    return agent ? dynamic_cast<TAgentUser*>(agent->AgentUser()) : nullptr;
}

QString TInteractionViewFrm::UserName() const
{
    TAgentUser* user = User();
    return user ? user->UserName() : QString();
}

QString TInteractionViewFrm::OwnAreaName() const
{
    TAgentUser* user = User();
    return user && user->MyOrgArea() ? user->MyOrgArea()->DBName() : QString();
}

QString TInteractionViewFrm::GuiDesc(const QString& Key)
{
    IQxMainFrm* main = MainFrm();
    return main ? main->GetGuiDescForContactData(QStringLiteral("cstGeneral"), Key) : QString();
}

void TInteractionViewFrm::OnCreate()
{
    TBasePanel::OnCreate();
    SetShouldBeRememberedOnClose(true);
    SetGuiModeControlVisible(true);
    SetCloseBtnVisible(true);
    FSelectedColumn = 1;
    FSearchGroupBoxVisible = true;
    FAutoSearch = FResultIsFromAutoSearch = FDbUnavailErrMsgShown = false;
    FAutoSearchContactId = 0;
    imgWarning->hide();
    pnlOrgArea->hide();
    lblResult->clear();
    rbPersonal->setToolTip(QStringLiteral("Own area (%1)").arg(OwnAreaName()));
    // InfoTip shows this text over the header of column 5.
    FAgentHint = GuiDesc(QStringLiteral("ivClosingAgentName")) + QLatin1Char('/') +
                 GuiDesc(QStringLiteral("ivAgentName"));
    imTriangle->setToolTip(QStringLiteral("Hide") + QLatin1Char(' ') +
                           QStringLiteral("Search criteria").toLower());
    FillOrgAreaPanel();
    ResetToOwnArea();

    // The grid: ten columns, sorted on the date, newest first.
    cggResult->SetColCount(10);
    TStringGrid* grid = cggResult->Grid;
    grid->SetOptions(grid->Options() | goRowSelect | goRangeSelect | goColSizing);
    const int widths[10] = {9, 36, 76, 65, 50, 45, 55, 90, 80, 150};
    const QString captions[10] = {QString(),
                                  QStringLiteral("Type"),
                                  QStringLiteral("Date"),
                                  QStringLiteral("Status"),
                                  QStringLiteral("Content deleted"),
                                  QStringLiteral("Vazad"),
                                  GuiDesc(QStringLiteral("ivCid")),
                                  GuiDesc(QStringLiteral("ivTaskNumber")),
                                  GuiDesc(QStringLiteral("ivCustomerAddressSrv")),
                                  GuiDesc(QStringLiteral("emailHdrSubject"))};
    for (int c = 0; c < 10; ++c) {
        cggResult->SetCaptions(c, captions[c]);
        grid->SetColWidths(c, widths[c]);
    }
    // What a screen reader reads: the list by what it holds, the lock column by what it shows.
    grid->setAccessibleName(QStringLiteral("Interactions"));
    grid->OnGetAccColumnHeader = [](QObject*, int ACol, int, QString& Value) {
        if (ACol == 0)
            Value = QStringLiteral("Locked");
    };
    cggResult->SetReadOnly(true);
    cggResult->OnInfoTip = [this](QObject*, int C, int R, QString& Tip) { InfoTip(C, R, Tip); };
    // An emptied grid has no current interaction, so clearing the result starts no refresh of the
    // details.
    cggResult->OnSelChanged = [this](QObject*) {
        if (CurrentInteraction()) {
            UpdateViewActions();
            // Starting a running timer restarts it, so moving quickly through the rows loads the
            // details of just the row where the selection rests for 250 ms.
            tmrViewIVData->start();
        }
    };
    connect(tmrViewIVData, &QTimer::timeout, this, [this] {
        tmrViewIVData->stop();
        actUpdateInfoExecute();
        actUpdateContentExecute();
    });
    cggResult->OnExport = [this](QObject*) {
        cggResult->FileExport(QStringLiteral("InteractionView.xls"), nullptr, QString(), {});
    };
    cggResult->OnMenuPopup = [this](QObject*) { pumResultPopup(); };
    if (cggResult->pumGrid) {
        // With an empty menu this is null, and Qt then appends the actions instead of inserting
        // them in front.
        QAction* first = cggResult->pumGrid->actions().value(0);
        cggResult->pumGrid->insertActions(first, {miViewInfo, miViewContent, miCloseContact, miEraseContact});
        cggResult->pumGrid->insertSeparator(first);
    }
    grid->OnDrawCell = [this](QObject* S, int C, int R, const QRect& Rect, TGridDrawState St) {
        DrawCell(S, C, R, Rect, St);
    };
    // The row is noted here because the double-click handler gets no position;
    // cggResultGridDblClick uses it to tell the header from a data row. The handler the grid had
    // before is kept in "prev" and still runs.
    grid->OnMouseDown = [this, prev = grid->OnMouseDown](QObject* S, Qt::MouseButton B,
                                                         Qt::KeyboardModifiers M, int X, int Y) {
        FLastMouseRow = cggResult->Grid->MouseCoord(X, Y).Y;
        if (prev)
            prev(S, B, M, X, Y);
    };
    grid->OnDblClick = [this, prev = grid->OnDblClick](QObject* S) {
        if (prev)
            prev(S);
        CallGuarded(this, [this] { cggResultGridDblClick(); });
    };
    SetDesiredHeight(TAgentRegistry().GetSupportFunctionDesiredHeight(Name()));
    // SetOrgAreaToSearch returns early for an unchanged area and leaves the rows cleared, so the
    // first row gets its key here in either case. A date picker holds a date from the start, so
    // this also enables Search.
    SelectKey(0, TimeStartKey, false);
    cbKeyChange(0);
    cggResult->Sort(2, false);
}

void TInteractionViewFrm::OnDestroy()
{
    // Stopped before the result is freed, so that no refresh of the details starts on a panel that
    // is going.
    tmrViewIVData->stop();
    FreeResult();
    TAgentUser* user = User();
    if (DesiredHeight() != 0 && user && user->IsSettingOn(QStringLiteral("auto_min_supfunc")))
        TAgentRegistry().SetSupportFunctionDesiredHeight(Name(), DesiredHeight());
    TBasePanel::OnDestroy();
}

// ---- area ---------------------------------------------------------------------------------------

void TInteractionViewFrm::FillOrgAreaPanel()
{
    TAgentUser* user = User();
    // The choice of an area stays hidden unless the user has the right to view everything and owns
    // at least one area besides their own.
    FOrgAreaPanelVisible = false;
    if (!user || !user->HasFunction(QStringLiteral("ivAll"), QStringLiteral("view")))
        return;
    const QString own = OwnAreaName();
    TOrgAreaList& owned = user->OwnedOrgAreas();
    for (int i = 0; i < owned.Count(); ++i) {
        TOrgArea* a = owned.Area(i);
        // Two areas with the same display text give one entry, and it carries the database name of
        // the first.
        if (cbOrgArea->findText(a->DisplayText()) < 0)
            cbOrgArea->addItem(a->DisplayText(), a->DBName());
        if (a->DBName() != own)
            FOrgAreaPanelVisible = true;
    }
    pnlOrgArea->setVisible(FOrgAreaPanelVisible);
    if (cbOrgArea->count() > 1)
        cbOrgArea->setCurrentIndex(0);
}

void TInteractionViewFrm::ResetToOwnArea()
{
    // Needed although SetOrgAreaToSearch clears as well, because that method does nothing when the
    // own area is already the searched one.
    ClearCriteria();
    rbPersonal->setChecked(true);
    rbOrgArea->setChecked(false);
    cbOrgArea->setEnabled(false);
    SetOrgAreaToSearch(OwnAreaName());
    UpdateViewActions();
    ArrangeRows();
}

void TInteractionViewFrm::rbPersonalClick()
{
    if (!rbPersonal->isChecked())
        return;
    SetOrgAreaToSearch(OwnAreaName());
    cbOrgArea->setEnabled(false);
}

void TInteractionViewFrm::rbOrgAreaClick()
{
    if (!rbOrgArea->isChecked())
        return;
    // Takes over the area the combo already shows, so switching the radio button alone changes the
    // searched area.
    cbOrgAreaChange();
    cbOrgArea->setEnabled(true);
}

void TInteractionViewFrm::cbOrgAreaChange()
{
    if (cbOrgArea->currentIndex() < 0 || cbOrgArea->currentText().isEmpty())
        return;
    // Qt sends no "clicked" for setChecked, so this does not run rbOrgAreaClick, which itself
    // calls this method.
    rbOrgArea->setChecked(true);
    SetOrgAreaToSearch(cbOrgArea->currentData().toString());
}

void TInteractionViewFrm::SetOrgAreaToSearch(const QString& Value)
{
    // FOrgAreaSet tells an area with an empty name from no area at all: the first call loads the
    // keys even when Value is empty.
    if (FOrgAreaSet && Value == FOrgAreaToSearch)
        return;
    ClearCriteria();
    FOrgAreaToSearch = Value;
    FOrgAreaSet = true;
    LoadSearchKeys();
    for (int n = 0; n < 3; ++n) {
        cbSearchOptions[size_t(n)]->clear();
        cbKey[size_t(n)]->clear();
        // Index 0 is the blank entry that lets a user drop a criterion, the keys start at 1, and
        // -1 means that nothing is chosen.
        cbKey[size_t(n)]->addItem(QString(), QString());
        cbKey[size_t(n)]->setItemData(0, QStringLiteral("No criterion"), Qt::AccessibleTextRole);
        for (int i = 0; i < FSearchKeyList->Count(); ++i) {
            TQxObject* k = FSearchKeyList->Objects(i);
            AddKeyEntry(cbKey[size_t(n)], k->GuiName(), k->DBName());
        }
        // Qt selects the first entry added to an empty combo that is not editable, so the choice
        // is taken back here.
        cbKey[size_t(n)]->setCurrentIndex(-1);
    }
    SelectKey(0, TimeStartKey, false);
    cbKeyChange(0);
}

void TInteractionViewFrm::LoadSearchKeys()
{
    // The old keys go before the connection is tested; without one the list stays empty and the
    // key combos hold just their blank entry.
    FSearchKeyList->FreeObjects();
    TAppSrvConn* conn = AppSrvConn();
    if (!conn)
        return;
    appserver::TClientDataSet& cds = conn->DM().cdsIVSearchableContactDataGet;
    OpenCDS(cds, nullptr, QStringLiteral("GetIVSearchableContactData"), QString(), {});
    // The keys stay in unique_ptrs until the read is finished, so an exception halfway frees them.
    // After that the raw pointers go to FSearchKeyList.
    std::vector<std::unique_ptr<TQxObject>> read;
    for (cds.First(); !cds.Eof(); cds.Next()) {
        const QString key = cds.FieldByName(QStringLiteral("udata_key")).AsString();
        read.push_back(std::make_unique<TQxObject>(key, key, nullptr, GuiDesc(key), false));
    }
    cds.Close();
    QList<TQxObject*> keys;
    for (auto& k : read)
        keys << k.release();
    // Sorted by the names the agent sees.
    std::stable_sort(keys.begin(), keys.end(), [](TQxObject* A, TQxObject* B) {
        return A->GuiName().compare(B->GuiName(), Qt::CaseInsensitive) < 0;
    });
    for (TQxObject* k : keys)
        FSearchKeyList->Add(k);
}

// ---- criteria -----------------------------------------------------------------------------------

void TInteractionViewFrm::ClearCriteria()
{
    for (int n = 0; n < 3; ++n) {
        cbKey[size_t(n)]->setCurrentIndex(-1);
        NameSearchValue(n);
        FSearchKey[size_t(n)].clear();
        FSearchValueType[size_t(n)] = ivcore::svtEdit;
        edtSearchValue[size_t(n)]->raise();
        edtSearchValue[size_t(n)]->clear();
        dtp[size_t(n)]->setDate(QDate::currentDate());
        // Blocked, so that refilling the options does not run SearchValueChange several times for
        // a row that is half reset.
        QSignalBlocker block(cbSearchOption[size_t(n)]);
        cbSearchOption[size_t(n)]->clear();
        cbSearchOption[size_t(n)]->addItems({QStringLiteral("Exact"), QStringLiteral("Contains")});
        cbSearchOption[size_t(n)]->setCurrentIndex(0);
    }
    ArrangeRows();
    // Comes last on purpose: clearing an edit or setting a date above can run SearchValueChange
    // while later rows still hold their keys, and that could enable Search again.
    actSearch->setEnabled(false);
}

// Finds the entry by its database name, the first one or, with Last, the last one that has it. An
// unknown key gives -1, and so does an empty one, so the blank entry is not selected from here.
// The row's value widget does not follow: the caller runs cbKeyChange for that.
void TInteractionViewFrm::SelectKey(int Row, const QString& Key, bool Last)
{
    QComboBox* c = cbKey[size_t(Row)];
    int found = -1;
    for (int i = 0; i < c->count(); ++i)
        if (c->itemData(i).toString() == Key && !c->itemData(i).toString().isEmpty()) {
            found = i;
            if (!Last)
                break;
        }
    c->setCurrentIndex(found);
}

void TInteractionViewFrm::cbKeyChange(int Row)
{
    const size_t n = size_t(Row);
    edtSearchValue[n]->hide();
    cbSearchOption[n]->hide();
    dtp[n]->hide();
    cbSearchOptions[n]->hide();
    const bool chosen = cbKey[n]->currentIndex() >= 0;
    // No choice and the blank entry both give an empty key, which makes the row a plain edit.
    FSearchKey[n] = chosen ? cbKey[n]->currentData().toString() : QString();
    IQxMainFrm* main = MainFrm();
    const bool valueSet = !FSearchKey[n].isEmpty() && main && main->GetHasValueSet(FSearchKey[n]);
    FSearchValueType[n] = ivcore::ValueTypeForKey(FSearchKey[n], valueSet);
    switch (FSearchValueType[n]) {
    case ivcore::svtDate:
        dtp[n]->raise();
        break;
    case ivcore::svtCombo:
        cbSearchOptions[n]->raise();
        if (!FSearchKey[n].isEmpty())
            RefillListCombo(Row);
        break;
    case ivcore::svtEdit:
        edtSearchValue[n]->raise();
        // Dropping the criterion drops the typed value too, while a change from one text key to
        // another keeps it.
        if (FSearchKey[n].isEmpty())
            edtSearchValue[n]->clear();
        break;
    }
    NameSearchValue(Row);
    // The value widgets were hidden at the top; ArrangeRows shows the right one again from
    // FSearchValueType, so the type has to be set before this call.
    ArrangeRows();
    SearchValueChange();
}

void TInteractionViewFrm::NameSearchValue(int Row)
{
    const size_t n = size_t(Row);
    // The blank entry at index 0 counts as no key, so the first row's widgets are then named
    // "Search value 1".
    const QString key = cbKey[n]->currentIndex() > 0 ? cbKey[n]->currentText() : QString();
    const QString name = key.isEmpty() ? QStringLiteral("Search value %1").arg(Row + 1) : key;
    for (QWidget* w : std::initializer_list<QWidget*>{edtSearchValue[n], dtp[n], cbSearchOptions[n]})
        w->setAccessibleName(name);
}

void TInteractionViewFrm::RefillListCombo(int Row)
{
    QComboBox* c = cbSearchOptions[size_t(Row)];
    const QString key = FSearchKey[size_t(Row)];
    // Without the block each added entry could run SearchValueChange. cbKeyChange runs it once
    // after the filling.
    QSignalBlocker block(c);
    c->clear();
    QList<QPair<QString, QString>> entries;
    TAgentUser* user = User();
    // Agents and domains depend on the searched area, which is one reason why SetOrgAreaToSearch
    // empties these combos when the area changes.
    if (ivcore::IsAgentKey(key) || key == QLatin1String("ivDomainName")) {
        if (user) {
            TStringList& list = ivcore::IsAgentKey(key) ? user->GetIVAgentListByOrgArea(FOrgAreaToSearch)
                                                        : user->GetIVDomainListByOrgArea(FOrgAreaToSearch);
            for (int i = 0; i < list.Count(); ++i)
                if (auto* o = dynamic_cast<TQxObject*>(list.Objects(i)))
                    entries << qMakePair(o->DisplayText(), o->DBName());
        }
    } else if (key == QLatin1String("ivInteractionStatus")) {
        entries = ivcore::StatusEntries();
    } else if (key == QLatin1String("contactSourceType")) {
        entries = ivcore::SourceTypeEntries();
    } else if (IQxMainFrm* main = MainFrm(); main && main->GetHasValueSet(key)) {
        if (TValueSet* set = main->GetValueSet(key))
            for (int i = 0; i < set->Values().Count(); ++i) {
                TQxObject* v = set->Values().Objects(i);
                entries << qMakePair(v->DisplayText(), v->DBName());
            }
    }
    // Unsorted while filling, sorted afterwards.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& A, const auto& B) {
        return A.first.compare(B.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& e : entries)
        c->addItem(e.first, e.second);
    // Nothing is preselected: with no entry and no text the row adds no value to the search until
    // the user picks or types one.
    c->setCurrentIndex(-1);
    c->setEditText(QString());
}

// Places the value widgets, the result text and the warning from the current state: the type of
// each row, the Advanced box, the folded state and the warning's hint. Change those first and then
// call this.
void TInteractionViewFrm::ArrangeRows()
{
    const int boxWidth = gbSearch->width();
    for (int n = 0; n < 3; ++n) {
        const size_t i = size_t(n);
        const int left = cbKey[i]->x() + KeyComboWidth + 4;
        const int top = cbKey[i]->y();
        // In a box 400 wide the value gets 400 - 150 - 16 = 234. Starting at 162 it ends at 396,
        // which leaves 4 on the right.
        const int full = qMax(20, boxWidth - KeyComboWidth - 16);
        edtSearchValue[i]->hide();
        cbSearchOption[i]->hide();
        dtp[i]->hide();
        cbSearchOptions[i]->hide();
        cbKey[i]->setVisible(FSearchGroupBoxVisible);
        if (!FSearchGroupBoxVisible)
            continue;
        switch (FSearchValueType[i]) {
        case ivcore::svtEdit:
            if (chAdvanced->isChecked()) {
                // The edit takes half and the option the rest, ending at the same right edge: in a
                // box 400 wide the edit is 117 and the option 113, from 283 to 396.
                const int edit = full / 2;
                edtSearchValue[i]->setGeometry(left, top, edit, 22);
                cbSearchOption[i]->setGeometry(left + edit + 4, top,
                                               qMax(20, boxWidth - KeyComboWidth - edit - 20), 22);
                cbSearchOption[i]->show();
            } else {
                edtSearchValue[i]->setGeometry(left, top, full, 22);
            }
            edtSearchValue[i]->show();
            break;
        case ivcore::svtDate:
            dtp[i]->setGeometry(left, top, full, 22);
            dtp[i]->show();
            break;
        case ivcore::svtCombo:
            cbSearchOptions[i]->setGeometry(left, top, full, 22);
            cbSearchOptions[i]->show();
            break;
        }
    }
    for (QWidget* w : std::initializer_list<QWidget*>{chAdvanced, btnClear, btnSearch, lblResult})
        w->setVisible(FSearchGroupBoxVisible);
    // The hint doubles as the warning's state: an empty hint hides the icon. Callers set or clear
    // the hint and then call this method.
    const bool warning = !imgWarning->toolTip().isEmpty();
    imgWarning->setVisible(warning);
    const int buttonsTop = RowTop + 3 * RowHeight;
    if (!FSearchGroupBoxVisible) {
        // Folded, the warning stays right of the box's caption (the triangle sits in its blanks).
        QStyleOptionGroupBox opt;
        opt.initFrom(gbSearch);
        opt.text = gbSearch->title();
        opt.textAlignment = gbSearch->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect caption =
            gbSearch->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, gbSearch);
        imgWarning->move(qMax(imTriangle->x() + 20, caption.right() + 7), imTriangle->y());
        lblResult->setVisible(false);
    } else {
        imgWarning->move(btnSearch->geometry().right() + 7, buttonsTop + 4);
        // The text starts right of the icon when there is a warning and moves into the icon's
        // place when there is none.
        const int labelLeft = warning ? imgWarning->geometry().right() + 1 : imgWarning->x();
        lblResult->setGeometry(labelLeft + 4, buttonsTop + 4, qMax(50, boxWidth - labelLeft - 8), 16);
    }
}

void TInteractionViewFrm::chAdvancedClick()
{
    ArrangeRows();
    SearchValueChange();
}

void TInteractionViewFrm::ToggleSearchBox()
{
    FSearchGroupBoxVisible = !FSearchGroupBoxVisible;
    imTriangle->setPixmap(ivpictures::Triangle(FSearchGroupBoxVisible));
    imTriangle->setToolTip((FSearchGroupBoxVisible ? QStringLiteral("Hide") : QStringLiteral("Show")) +
                           QLatin1Char(' ') + QStringLiteral("Search criteria").toLower());
    // Unfolded, the button's bottom is 123, so 123 + 1 + 6 gives the 130 set in the constructor.
    // Folded, the triangle's bottom of 10 gives 29.
    if (FSearchGroupBoxVisible)
        gbSearch->setFixedHeight(btnSearch->geometry().bottom() + 1 + 6);
    else
        gbSearch->setFixedHeight(imTriangle->geometry().bottom() + 1 + 6 + 12);
    ArrangeRows();
}

void TInteractionViewFrm::ArrangeAreaRow()
{
    auto* area = qobject_cast<QGridLayout*>(pnlOrgArea->layout());
    if (!area)
        return;
    const QMargins m = area->contentsMargins();
    // The width that one row needs: the margins, three gaps between four columns, and the
    // preferred widths of the four widgets.
    int need = m.left() + m.right() + 3 * std::max(0, area->horizontalSpacing());
    for (QWidget* w : std::initializer_list<QWidget*>{rbPersonal, rbOrgArea, lblOrgArea, cbOrgArea})
        need += w->sizeHint().width();
    const int split = width() < need ? 1 : 0;
    // Cell (1, 0) is filled in the two-row form and empty in the other. When the form already
    // fits, the layout is left alone, so most resize events cost nothing here.
    if (area->count() == 4 && (area->itemAtPosition(1, 0) != nullptr) == bool(split))
        return;
    for (QWidget* w : std::initializer_list<QWidget*>{rbPersonal, rbOrgArea, lblOrgArea, cbOrgArea})
        area->removeWidget(w);
    area->addWidget(rbPersonal, 0, 0);
    area->addWidget(rbOrgArea, 0, 1);
    area->addWidget(lblOrgArea, split, split ? 0 : 2);
    area->addWidget(cbOrgArea, split, split ? 1 : 3);
    // The combo's column takes the spare width. The others are set back to 0, as the column that
    // stretched in the other form would go on doing so.
    for (int c = 0; c < 4; ++c)
        area->setColumnStretch(c, c == (split ? 1 : 3) ? 1 : 0);
}

void TInteractionViewFrm::resizeEvent(QResizeEvent* Event)
{
    TBasePanel::resizeEvent(Event);
    // The criteria and the busy picture are placed by hand and not by a layout, so they have to
    // follow each resize here.
    ArrangeAreaRow();
    ArrangeRows();
    aniWait->move((cggResult->width() - aniWait->width()) / 2, (cggResult->height() - aniWait->height()) / 2);
}

bool TInteractionViewFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == imTriangle) {
        if (Event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
            // Moving the picture by one pixel while the button is down makes the label look like a
            // button that is pressed.
            imTriangle->move(imTriangle->pos() + QPoint(1, 1));
            return true;
        }
        if (Event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
            // Moved back before the folding, because ToggleSearchBox takes the folded height from
            // the triangle's position.
            imTriangle->move(imTriangle->pos() - QPoint(1, 1));
            ToggleSearchBox();
            return true;
        }
        return false;
    }
    if (Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        for (int n = 0; n < 3; ++n) {
            if (Watched == cbKey[size_t(n)] &&
                (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)) {
                // Delete or Backspace on a key drops the criterion. Setting the index sends no
                // "activated", so cbKeyChange is called directly.
                cbKey[size_t(n)]->setCurrentIndex(-1);
                cbKeyChange(n);
                return true;
            }
        }
        // Enter in a value widget starts the search, while on a key combo it is left to the combo.
        // The key is used up even when Search is disabled.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && Watched != cbKey[0] &&
            Watched != cbKey[1] && Watched != cbKey[2]) {
            if (actSearch->isEnabled())
                actSearch->trigger();
            return true;
        }
    }
    return TBasePanel::eventFilter(Watched, Event);
}

QList<QPair<QString, QVariant>> TInteractionViewFrm::CurrentParameters() const
{
    QList<ivcore::TCriteriaRow> rows;
    for (int n = 0; n < 3; ++n) {
        const size_t i = size_t(n);
        ivcore::TCriteriaRow r;
        r.Key = FSearchKey[i];
        r.Type = FSearchValueType[i];
        r.Date = dtp[i]->date().toString(QStringLiteral("yyyyMMdd"));
        const int chosen = cbSearchOptions[i]->currentIndex();
        // An editable combo keeps its index while the user types over the text, so an entry counts
        // as chosen just while its text still matches. Choosing "Closed" and shortening it to
        // "Clo" sends "Clo" and not "closed".
        r.ListChosen =
            chosen >= 0 && cbSearchOptions[i]->itemText(chosen) == cbSearchOptions[i]->currentText();
        r.ListValue = r.ListChosen ? cbSearchOptions[i]->itemData(chosen).toString() : QString();
        r.Text = r.Type == ivcore::svtCombo ? cbSearchOptions[i]->currentText() : edtSearchValue[i]->text();
        r.Contains = cbSearchOption[i]->currentText() == QLatin1String("Contains");
        rows << r;
    }
    return ivcore::SearchParameters(UserName(), FOrgAreaToSearch, rows, chAdvanced->isChecked());
}

void TInteractionViewFrm::SearchValueChange()
{
    actSearch->setEnabled(ivcore::HasSearchValue(CurrentParameters()));
}

void TInteractionViewFrm::actClearExecute()
{
    ResetToOwnArea();
}

// ---- search -------------------------------------------------------------------------------------

void TInteractionViewFrm::actSearchExecute()
{
    Log(TLogType::Debug, Module, QStringLiteral("actSearchExecute"),
        QStringLiteral("Initiating search in InteractionView"));
    // Emptied first, so that the warning of the last search does not stay if this one ends early.
    imgWarning->setToolTip(QString());
    UpdateViewActions();
    FreeResult();
    // The guard in WMContinueSearch enables it again when the search has ended.
    actSearch->setEnabled(false);
    aniWait->move((cggResult->width() - aniWait->width()) / 2, (cggResult->height() - aniWait->height()) / 2);
    aniWait->show();
    aniWait->raise();
    // The cleared grid and the busy picture on it show before the search blocks (only they change).
    if (isVisible())
        cggResult->repaint();
    FSearchPosted = true;
    QPointer<TInteractionViewFrm> self(this);
    // Queued, so this method returns before the search starts. State that the search needs, such
    // as FAutoSearch and the contact's id, must therefore live in members and be set before the
    // action is triggered.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                CallGuarded(self, [self] { self->WMContinueSearch(); });
        },
        Qt::QueuedConnection);
}

void TInteractionViewFrm::WMContinueSearch()
{
    Log(TLogType::Debug, Module, QStringLiteral("WMContinueSearch"),
        QStringLiteral("Continuing search in InteractionView"));
    // Copied into a local for the decisions below. The member itself is cleared by the guard at
    // the end, and ShowResult still reads it before that.
    const bool autoSearch = FAutoSearch;
    // Runs on each way out, the early returns and exceptions included, so the busy picture goes
    // and Search becomes usable again.
    struct TEnd {
        TInteractionViewFrm* F;
        ~TEnd()
        {
            F->aniWait->hide();
            F->actSearch->setEnabled(true);
            F->FAutoSearch = false;
            F->FSearchPosted = false;
        }
    } end{this};
    TQxAgent* agent = QxAgent();
    // The contact the automatic search is for, while it is still the active one.
    TQxContact* contact = nullptr;
    // The active contact may have changed since ExecuteAutoSearch noted its id. Then this stays
    // null, and the result is neither taken from nor stored in the contact that is active now.
    if (autoSearch && agent && agent->ActiveContact() &&
        agent->ActiveContact()->ContactId() == FAutoSearchStartedFor)
        contact = agent->ActiveContact();
    int code = 0;
    int count = 0;
    // The contact already holds the result of an automatic search, so the database is not asked
    // again. The objects are cloned because FreeResult frees this panel's set, while the contact's
    // set has to last.
    if (contact && contact->AutoSearchIV()) {
        for (int i = 0; i < contact->AutoSearchResultSet().Count(); ++i)
            FInteractionList->Add(contact->AutoSearchResultSet().Objects(i)->Clone().release());
        code = contact->AutoSearchResultCode();
        count = FInteractionList->Count();
    } else {
        TAppSrvConn* conn = AppSrvConn();
        if (!conn)
            return;
        appserver::TClientDataSet& cds = conn->DM().cdsIVInteractionGet;
        cds.Close();
        cds.FetchParams();
        QList<QPair<QString, QVariant>> params = CurrentParameters();
        if (autoSearch) {
            // An automatic search does not read the criteria rows. It starts from three empty
            // slots and appends its own key, value and option for slot 1, which win because they
            // are set after the nulls of the same name.
            params = ivcore::SearchParameters(UserName(), FOrgAreaToSearch, {}, false);
            params << qMakePair(QStringLiteral("@search_key_1"),
                                FSetAutoSearchKey.isEmpty() ? QVariant() : QVariant(FSetAutoSearchKey))
                   << qMakePair(QStringLiteral("@search_value_1"),
                                FSetAutoSearchValue.isEmpty() ? QVariant() : QVariant(FSetAutoSearchValue))
                   << qMakePair(QStringLiteral("@search_option_1"), QVariant(0));
        } else if (!ivcore::HasSearchValue(params)) {
            return;
        }
        for (const auto& p : params) {
            // A parameter that the data set does not know is passed over without an error.
            appserver::TParam* param = cds.Params().FindParam(p.first);
            if (!param)
                continue;
            if (p.second.isNull()) {
                // A null value clears the parameter but marks it as bound, which keeps it apart
                // from one that was not set at all.
                param->Clear();
                param->SetBound(true);
            } else {
                param->SetValue(p.second);
            }
        }
        const TInteractionReadOutcome outcome =
            FInteractionList->FillFromDB(cds, code, count, FOrgAreaToSearch);
        // A timeout or a lost connection is reported and the method goes on, so the result text
        // and the grid still get updated with what the read left.
        if (outcome.Kind == TInteractionReadOutcome::TimedOut)
            ShowInformation(QString(), ivcore::TimeoutText());
        else if (outcome.Kind == TInteractionReadOutcome::ConnectionFailed)
            ShowInformation(QString(), QStringLiteral("Connection with the database failed.") +
                                           QStringLiteral("\r\n\r\n[") + outcome.Message + QLatin1Char(']'));
        // Keeps clones of the result with the contact, so that the next automatic search for it
        // takes the branch above. The set held before is freed first.
        if (contact) {
            contact->SetAutoSearchIV(true);
            contact->SetAutoSearchResultCode(code);
            contact->AutoSearchResultSet().FreeObjects();
            for (int i = 0; i < FInteractionList->Count(); ++i)
                contact->AutoSearchResultSet().Add(FInteractionList->Objects(i)->Clone().release());
        }
    }
    FResultIsFromAutoSearch = autoSearch;
    FAutoSearchContactId = autoSearch ? FAutoSearchStartedFor : 0;
    ShowResult(code, count);
    FillGrid();
}

void TInteractionViewFrm::ShowResult(int Code, int Count)
{
    const ivcore::TResultTexts t = ivcore::ResultTexts(Code, Count);
    if (t.Blocked) {
        // An automatic search stays quiet about the block once it has been reported, while a
        // search by hand reports it each time. The flag is cleared again in OnCreate.
        if (!FAutoSearch || !FDbUnavailErrMsgShown)
            ShowInformation(QString(), ivcore::BlockedText());
        FDbUnavailErrMsgShown = true;
    }
    if (t.SetLabel)
        lblResult->setText(t.Label);
    imgWarning->setToolTip(t.Warning);
    // Must follow the new hint, as ArrangeRows shows the icon and shifts the text according to it.
    ArrangeRows();
}

void TInteractionViewFrm::FillGrid()
{
    // The rows are added in reading order within one update and sorted once at the end by Resort.
    cggResult->BeginUpdate(true);
    for (int i = 0; i < FInteractionList->Count(); ++i) {
        TInteraction* it = FInteractionList->Interaction(i);
        // The row keeps the interaction itself; RowInteraction and RowOf rely on this link to get
        // from one to the other.
        const int row = cggResult->AddRow(it, false);
        cggResult->SetCell(1, row, it->ContactSourceTypeText());
        cggResult->SetCell(2, row, it->IvInteractionTimeStart());
        cggResult->SetCell(3, row, ivcore::StatusText(it->IvInteractionStatus()));
        cggResult->SetCell(4, row,
                           it->ContentDeleted() ? DateTimeToDBDateStr(it->MediaDeleted()) : QString());
        cggResult->SetCell(5, row, it->IvAgentName());
        cggResult->SetCell(6, row, it->IvCid());
        cggResult->SetCell(7, row, it->IvTaskNumber());
        cggResult->SetCell(8, row, it->Address());
        cggResult->SetCell(9, row, it->EmailSubject());
    }
    cggResult->EndUpdate(true, false);
    cggResult->Resort();
    UpdateViewActions();
}

void TInteractionViewFrm::FreeResult()
{
    // The rows have to go first, since freeing the objects before them would leave the grid with
    // dangling pointers.
    cggResult->Clear();
    FInteractionList->FreeObjects();
}

void TInteractionViewFrm::AutoSearch(const QString& Key, const QString& Value)
{
    SetAutoSearchKey(Key);
    SetAutoSearchValue(Value);
    ExecuteAutoSearch();
}

void TInteractionViewFrm::ExecuteAutoSearch()
{
    rbPersonal->setChecked(true);
    // setChecked sends no "clicked", so the handler that switches to the own area is called
    // directly.
    rbPersonalClick();
    chAdvanced->setChecked(false);
    ResetToOwnArea();
    ArrangeRows();
    SelectKey(0, FSetAutoSearchKey, true);
    // The key is set without cbKeyChange, so the row stays the plain edit that ResetToOwnArea made
    // it and can show the value whatever the key's usual type is. This row is for display, as the
    // search itself uses FSetAutoSearchKey and FSetAutoSearchValue.
    FSearchKey[0] = cbKey[0]->currentIndex() >= 0 ? cbKey[0]->currentData().toString() : QString();
    edtSearchValue[0]->setText(FSetAutoSearchValue);
    if (FSearchGroupBoxVisible)
        ToggleSearchBox();
    // Has to be set before the trigger, because the queued search reads it later.
    FAutoSearch = true;
    TQxAgent* agent = QxAgent();
    // Noted now, so that WMContinueSearch can tell whether the same contact is still active when
    // it runs. Without an active contact it is 0.
    FAutoSearchStartedFor = agent && agent->ActiveContact() ? agent->ActiveContact()->ContactId() : 0;
    const bool wasEnabled = actSearch->isEnabled();
    // Qt ignores a trigger on a disabled action, and the reset above has disabled Search. It is
    // enabled for the call and then put back to its state until the queued search ends.
    actSearch->setEnabled(true);
    actSearch->trigger();
    actSearch->setEnabled(wasEnabled);
}

void TInteractionViewFrm::ClearSearchResult()
{
    // The searched area stays as it is, unlike with actClearExecute, which goes back to the own
    // area.
    ClearCriteria();
    FreeResult();
    FResultIsFromAutoSearch = false;
    FAutoSearchContactId = 0;
    SelectKey(0, TimeStartKey, false);
    cbKeyChange(0);
    lblResult->clear();
    imgWarning->setToolTip(QString());
    imgWarning->hide();
    UpdateViewActions();
}

// ---- grid ---------------------------------------------------------------------------------------

TInteraction* TInteractionViewFrm::RowInteraction(int Row) const
{
    // Null when the row holds no object or one of another class, so callers have to test the
    // result.
    return dynamic_cast<TInteraction*>(cggResult->QxObjects(Row));
}

TInteraction* TInteractionViewFrm::CurrentInteraction() const
{
    return RowInteraction(cggResult->Grid->Row());
}

// Gives one entry for each selected data row, in grid order. A header row is cut off at the top,
// and if nothing is left the current row stands in, so the list has at least one entry, which may
// be null.
QList<const TInteraction*> TInteractionViewFrm::SelectedInteractions() const
{
    QList<const TInteraction*> out;
    const TGridRect sel = cggResult->Grid->Selection();
    for (int r = qMax(sel.Top, cggResult->Grid->FixedRows()); r <= sel.Bottom; ++r)
        out << RowInteraction(r);
    if (out.isEmpty())
        out << CurrentInteraction();
    return out;
}

void TInteractionViewFrm::UpdateViewActions()
{
    const QList<const TInteraction*> sel = SelectedInteractions();
    // In an empty grid the single entry is null, so no facts are passed on and both actions are
    // disabled.
    const ivcore::TRowFacts current =
        sel.size() == 1 && sel.front() ? ivcore::Facts(*sel.front()) : ivcore::TRowFacts();
    const ivcore::TViewActions a =
        ivcore::ViewActions(sel.size() == 1 && sel.front() ? &current : nullptr, sel.size() > 1);
    actViewInfo->setEnabled(a.Info);
    actViewContent->setEnabled(a.Content);
}

void TInteractionViewFrm::pumResultPopup()
{
    TAgentUser* user = User();
    // The right to close mails goes into the close item and the right to modify into the delete
    // item. MenuState combines them with the state of the selected rows.
    const bool r1 = user && user->HasFunction(QStringLiteral("closeEmailIV"), QStringLiteral("execute"));
    const bool r2 = user && user->HasFunction(QStringLiteral("interactionView"), QStringLiteral("modify"));
    const ivcore::TMenuState m = ivcore::MenuState(ivcore::Facts(SelectedInteractions()), r1, r2);
    // The view items stay in the menu and are greyed when they do not apply, while the close and
    // delete items disappear.
    miViewInfo->setEnabled(m.ViewInfo);
    miViewContent->setEnabled(m.ViewContent);
    miCloseContact->setText(m.CloseCaption);
    miCloseContact->setVisible(m.CloseShown);
    miCloseContact->setEnabled(m.CloseShown);
    miEraseContact->setVisible(m.EraseShown);
    miEraseContact->setEnabled(m.EraseShown);
    UpdateViewActions();
}

void TInteractionViewFrm::cggResultGridDblClick()
{
    // A double click on the header opens nothing. The row was noted by the mouse handler set in
    // OnCreate.
    if (FLastMouseRow < cggResult->Grid->FixedRows())
        return;
    UpdateViewActions();
    if (actViewInfo->isEnabled())
        actViewInfo->trigger();
}

void TInteractionViewFrm::DrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect, unsigned State)
{
    // The grid draws the cell first. Columns 0 and 1 of the data rows are then filled over and get
    // a picture; the other cells stay as drawn.
    cggResult->GridDrawCell(Sender, ACol, ARow, Rect, State);
    if (ACol > 1 || ARow < cggResult->Grid->FixedRows())
        return;
    TInteraction* it = RowInteraction(ARow);
    QPainter* canvas = cggResult->Grid->Canvas();
    if (!it || !canvas)
        return;
    // The type cell keeps its text for a screen reader; the picture is drawn over it.
    canvas->fillRect(Rect, canvas->background().color().isValid() ? cggResult->Grid->palette().base().color()
                                                                  : QColor(Qt::white));
    if (ACol == 0) {
        // The lock marks a row whose details the user may not see, and otherwise the cell is left
        // blank.
        if (!it->DetailsAllowed()) {
            const QPixmap lock = ivpictures::Lock();
            canvas->drawPixmap(Rect.left() + (Rect.width() - lock.width()) / 2, Rect.top() + 4, lock);
        }
        return;
    }
    const QPixmap pic = ivpictures::TypePicture(it->StateIndex(), it->ContentDeleted());
    const int shift = it->StateIndex() == 9 ? 2 : 0;
    canvas->drawPixmap(Rect.left() + (Rect.width() - pic.width()) / 2 + shift, Rect.top() + 1, pic);
}

void TInteractionViewFrm::InfoTip(int ACol, int ARow, QString& Tip)
{
    if (ARow == 0 && ACol == 5) {
        Tip = FAgentHint;
        return;
    }
    // Header rows give null here, so the text about deleted content is limited to data rows.
    TInteraction* it = ARow >= cggResult->Grid->FixedRows() ? RowInteraction(ARow) : nullptr;
    if (ACol == 1 && it && it->ContentDeleted()) {
        const QString text = QStringLiteral("The interaction content was deleted on %1")
                                 .arg(QLocale().toString(DateTimeToQDateTime(it->MediaDeleted()).date(),
                                                         QLocale::ShortFormat));
        // A tip that is already there is kept, and the new text goes on a line below it.
        Tip = Tip.isEmpty() ? text : Tip + QLatin1Char('\n') + text;
    }
}

// ---- details -----------------------------------------------------------------------------------

namespace
{

// A detail panel of the view by name: found, or (Create) registered next to the view and activated.
template <class T> T* DetailPanel(TBasePanel* View, const QString& Name, const QString& Caption, bool Create)
{
    TPanelManager* manager = View->PanelManager();
    if (!manager)
        return nullptr;
    // A panel with this name but of another class counts as not found.
    if (auto* found = qobject_cast<T*>(manager->GetPanel(Name, false)))
        return found;
    if (!Create)
        return nullptr;
    auto* made = qobject_cast<T*>(manager->RegisterPanel(PanelClass<T>(), Name, View, ppNeighbour, true));
    if (made) {
        made->SetCaption(Caption);
        // A panel made while the view is hidden does not take the focus.
        if (View->isVisible())
            made->setFocus();
    }
    return made;
}

// The shown interaction's content kind: 0 none, 1 e-mail, 2 chat, 3 SMS.
int ContentKind(const TInteraction* I)
{
    if (!I || !I->DetailsAllowed())
        return 0;
    // Covers just the kinds that have a panel. A row with a web link gives 0, so moving the
    // selection empties open panels but does not open a link.
    switch (I->StateIndex()) {
    case 2:
    case 3:
        return 1;
    case 7:
        return 2;
    case 13:
        return 3;
    default:
        return 0;
    }
}

} // namespace

void TInteractionViewFrm::actViewInfoExecute()
{
    TInteraction* it = CurrentInteraction();
    if (!it || !it->DetailsAllowed())
        return;
    // The id and the area are taken out first, so nothing reads the interaction after the panel
    // has been created.
    const int id = it->InteractionId();
    // The shared pointer keeps the area alive when the next search frees the interaction, because
    // the panel's items hold a plain pointer to it.
    const std::shared_ptr<TOrgArea> area = it->SharedOrgArea();
    if (auto* data = DetailPanel<TInteractionViewDataFrm>(this, QStringLiteral("InteractionViewData"),
                                                          QStringLiteral("Interaction data"), true)) {
        data->SetInteractionOrgArea(area);
        data->SetInteractionID(id);
    }
}

// The cases are tried in order: mail, chat, link, then SMS. A mail or chat therefore ignores a
// link, and an SMS row that has one opens the link.
void TInteractionViewFrm::actViewContentExecute()
{
    TInteraction* it = CurrentInteraction();
    if (!it || !it->DetailsAllowed())
        return;
    if (it->StateIndex() == 2 || it->StateIndex() == 3) {
        if (EmailPanel(true))
            ShowEmail(it->EmailId(), false);
    } else if (it->StateIndex() == 7) {
        if (auto* chat = DetailPanel<TInteractionViewChatFrm>(this, QStringLiteral("InteractionViewChat"),
                                                              QStringLiteral("Interaction data chat"), true))
            chat->SetInteractionID(it->InteractionId());
    } else if (!it->ContentUrl().isEmpty()) {
        // Only a web link leaves the program (the shell opener also opens local files).
        const QUrl url(it->ContentUrl());
        if (url.isValid() &&
            (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            ShellOpenFile(url.toString(), false);
        else
            Log(TLogType::Debug, Module, QStringLiteral("actViewContentExecute"),
                QStringLiteral("Not a web link: ") + it->ContentUrl());
    } else if (it->StateIndex() == 13) {
        if (auto* sms = DetailPanel<TInteractionViewSMSFrm>(this, QStringLiteral("InteractionViewSMS"),
                                                            QStringLiteral("Interaction data SMS"), true))
            sms->SetInteractionID(it->InteractionId());
    }
}

// Refreshes the data panel when it is open and does not create it. Without a current interaction
// the panel is closed, as it would go on showing data that no row stands for.
void TInteractionViewFrm::actUpdateInfoExecute()
{
    auto* data = DetailPanel<TInteractionViewDataFrm>(this, QStringLiteral("InteractionViewData"), QString(), false);
    if (!data)
        return;
    TInteraction* it = CurrentInteraction();
    if (!it) {
        if (TPanelManager* manager = PanelManager())
            manager->ClosePanel(data);
        return;
    }
    data->SetInteractionOrgArea(it->SharedOrgArea());
    data->SetInteractionID(it->InteractionId());
}

// Returns the panel that shows mails for this view, or null. With Create false it just looks for
// an open one; a panel of that name but another class is not returned.
TMailReadPanel* TInteractionViewFrm::EmailPanel(bool Create)
{
    TPanelManager* manager = PanelManager();
    if (!manager)
        return nullptr;
    if (auto* found = qobject_cast<TMailReadPanel*>(manager->GetPanel(QStringLiteral("InteractionViewEmail"), false)))
        return found;
    if (!Create)
        return nullptr;
    // A read panel of the main window's, under the view's name for it.
    auto* reader = dynamic_cast<TMailReadPanel*>(NewReadPanel(QStringLiteral("InteractionViewEmail")));
    if (!reader)
        return nullptr;
    reader->SetCaption(QStringLiteral("Interaction data email"));
    reader->SetCanReply(false);
    reader->SetCloseBtnVisible(true);
    if (isVisible())
        reader->setFocus();
    return reader;
}

void TInteractionViewFrm::ShowEmail(const QString& EmailId, bool KeepReadOnly)
{
    // The request is kept in members, and a newer one replaces one still waiting: when B and C are
    // asked for while A is being read, A stops and just C is read.
    FNextEmailId = EmailId;
    FNextEmailReadOnly = KeepReadOnly;
    FEmailPending = true;
    // One read at a time: a newer one stops the running one at its next piece and runs after it.
    if (FEmailReading) {
        // Such a call comes in through the events that ReadEmail handles. It returns at once, and
        // the loop of the outer call picks the request up.
        FEmailAbort = true;
        return;
    }
    const QPointer<TInteractionViewFrm> self(this);
    FEmailReading = true;
    // Clears the flags also when ReadEmail throws; otherwise each later mail would just be noted
    // and not read. It holds a QPointer because the panel may have been deleted during the read.
    struct TDone {
        QPointer<TInteractionViewFrm> Self;
        ~TDone()
        {
            if (Self) {
                Self->FEmailReading = false;
                Self->FEmailPending = false;
            }
        }
    } done{self};
    // The pointer is tested before the member, since after a deletion FEmailPending must not be
    // read.
    while (self && FEmailPending) {
        // Both flags are reset before the read, so that a request arriving during it can set them
        // again and keep the loop going.
        FEmailPending = false;
        FEmailAbort = false;
        // Looked up anew in each round, because the user may have closed the panel during the last
        // read.
        TMailReadPanel* reader = EmailPanel(false);
        if (!reader)
            return;
        ReadEmail(reader, FNextEmailId);
    }
}

void TInteractionViewFrm::ReadEmail(TMailReadPanel* Reader, const QString& EmailId)
{
    // Handling events below can delete this view or the reader, so both are watched through
    // QPointers and tested after each such point.
    const QPointer<TInteractionViewFrm> self(this);
    const QPointer<TMailReadPanel> reader(Reader);
    reader->SetReadOnly(false);
    reader->SetFrom(QString());
    reader->SetRecipient(QString());
    reader->SetCc(QString());
    reader->SetSubject(QString());
    reader->SetBcc(QString());
    TProgressBarEx* bar = reader->LoadProgressBar();
    bar->setRange(0, 0);
    bar->setValue(0);
    bar->show();
    TAppSrvConn* conn = AppSrvConn();
    const QString user = UserName();
    // A reader that is closing counts as gone, although its object still exists.
    auto gone = [&] { return !self || !reader || reader->Closing(); };
    Log(TLogType::Debug, Module, QStringLiteral("GetMailMIME"), QStringLiteral("Calling Application.ProcessMessages"));
    QCoreApplication::processEvents();
    if (gone() || !conn || FEmailAbort) {
        if (reader)
            reader->LoadProgressBar()->hide();
        return;
    }
    bool aborted = false;
    QString mime;
    try {
        // The callback handles events for each piece. That keeps the program responding, and it is
        // how a newer request gets the chance to set FEmailAbort.
        mime = conn->IVEmailObjectChunkGet(user, EmailId, nullptr, [&](TObject*, int Count, bool& Abort) {
            Log(TLogType::Debug, Module, QStringLiteral("MailReadProgress"),
                QStringLiteral("Calling Application.ProcessMessages"));
            QCoreApplication::processEvents();
            // The order matters: if the view has been deleted, gone() ends the test before the
            // member FEmailAbort is read.
            if (gone() || FEmailAbort) {
                Abort = true;
                // Kept in a local variable, which can still be read after the call when the view
                // no longer exists.
                aborted = true;
            } else if (Count > 0) {
                reader->LoadProgressBar()->setValue(reader->LoadProgressBar()->value() + 1);
            }
        });
    } catch (const std::exception& e) {
        // The reader may have been closed before the failure, so it is tested even here.
        if (reader)
            reader->LoadProgressBar()->hide();
        throw EQxDatabaseException::CreateFromException(e, Module, QStringLiteral("GetMailMIME"),
                                                        QStringLiteral("IVEmailObjectChunkGet"),
                                                        QStringLiteral("emailId=") + EmailId, nullptr);
    }
    if (reader)
        reader->LoadProgressBar()->hide();
    // A stopped read may have delivered just a part of the mail, so its text is dropped.
    if (aborted || gone())
        return;
    reader->SetMimeText(mime);
    reader->SetLoading(false);
    if (FNextEmailReadOnly)
        reader->SetReadOnly(true);
}

void TInteractionViewFrm::actUpdateContentExecute()
{
    TInteraction* it = CurrentInteraction();
    // These lookups create nothing; what the user has not opened stays closed while the selection
    // moves.
    auto* chat =
        DetailPanel<TInteractionViewChatFrm>(this, QStringLiteral("InteractionViewChat"), QString(), false);
    auto* sms =
        DetailPanel<TInteractionViewSMSFrm>(this, QStringLiteral("InteractionViewSMS"), QString(), false);
    TMailReadPanel* mail = EmailPanel(false);
    TPanelManager* manager = PanelManager();
    if (!it) {
        if (manager && mail)
            manager->ClosePanel(mail);
        if (manager && chat)
            manager->ClosePanel(chat);
        if (manager && sms)
            manager->ClosePanel(sms);
        return;
    }
    const int kind = ContentKind(it);
    const int id = it->InteractionId();
    // Read out before the panels are touched, because ShowEmail handles events, and a new search
    // in that time could free the interaction.
    const QString emailId = it->EmailId();
    // An open panel of another kind gets -1 instead of being closed: selecting a mail leaves an
    // open chat panel empty, ready for the next chat.
    if (chat)
        chat->SetInteractionID(kind == 2 ? id : -1);
    if (sms)
        sms->SetInteractionID(kind == 3 ? id : -1);
    if (mail) {
        if (kind == 1) {
            ShowEmail(emailId, false);
        } else {
            // Emptied: a newer read replaces a running one.
            if (FEmailReading)
                FEmailAbort = true;
            mail->SetReadOnly(false);
            mail->SetFrom(QString());
            mail->SetRecipient(QString());
            mail->SetCc(QString());
            mail->SetSubject(QString());
            mail->SetBcc(QString());
            mail->SetReadOnly(true);
        }
    }
}

void TInteractionViewFrm::miEraseContactClick()
{
    const QList<const TInteraction*> sel = SelectedInteractions();
    if (sel.size() != 1 || !sel.front())
        return;
    IQxMainFrm* main = MainFrm();
    auto* dlg = new TOkCancelIVEraseContactFrm(main ? main->Widget() : nullptr);
    // The dialog is not modal, so the result may be replaced while it is open. It therefore gets
    // the id and not the interaction's pointer.
    dlg->InteractionId = sel.front()->InteractionId();
    dlg->SetLines(QStringLiteral("Do you want to delete the selected contact?"));
    dlg->setModal(false);
    dlg->show();
}

void TInteractionViewFrm::EraseInteraction(int InteractionId)
{
    TInteraction* found = nullptr;
    // The interaction is searched for again by its id. If a new search has replaced the result in
    // the meantime, no row matches and nothing is erased.
    for (int r = cggResult->Grid->FixedRows(); r < cggResult->RowCount() && !found; ++r)
        if (TInteraction* it = RowInteraction(r); it && it->InteractionId() == InteractionId)
            found = it;
    if (!found)
        return;
    TAppSrvConn* conn = AppSrvConn();
    if (!conn)
        return;
    try {
        // The database comes first: if this throws, the row stays in the grid.
        conn->IVInteractionEraseRecord(UserName(), InteractionId);
    } catch (const std::exception& e) {
        throw EQxDatabaseException::CreateFromException(
            e, Module, QStringLiteral("EraseInteraction"), QStringLiteral("IVInteractionEraseRecord"),
            QStringLiteral("interactionId=") + QString::number(InteractionId), nullptr);
    }
    // The row goes; the interaction stays in the result list (a later status answer finds no row).
    cggResult->DelObject(found);
    UpdateViewActions();
    // Open detail panels would still show the erased interaction, so they move to the current row
    // at once instead of waiting for the timer.
    actUpdateInfoExecute();
    actUpdateContentExecute();
}

// ---- closing waiting mails ------------------------------------------------------------------------

void TInteractionViewFrm::miCloseContactClick()
{
    FEmailsToClose.clear();
    const QList<const TInteraction*> sel = SelectedInteractions();
    if (sel.size() > 1) {
        // Gives each contact once, or an empty list when one of the rows may not be closed.
        FEmailsToClose = ivcore::ContactIdsToClose(ivcore::Facts(sel));
    } else {
        const TInteraction* it = CurrentInteraction();
        if (!it)
            return;
        FEmailsToClose << QString::number(it->ContactId());
    }
    IQxMainFrm* main = MainFrm();
    auto* dlg = new TOkCancelIVCloseEmailFrm(main ? main->Widget() : nullptr);
    // The message is built from the ids selected now, and its ownership goes to the dialog. The
    // dialog is not modal, so the selection may change before the user answers.
    dlg->SetCloseEmailMsg(std::make_unique<MDeleteEmails>(FEmailsToClose));
    dlg->SetLines(QStringLiteral("Do you want to close the selected contact?\r\nA closed contact will not be "
                                 "routed to any agent,\r\nand can only be found in Interaction View."));
    dlg->setModal(false);
    dlg->show();
}

void TInteractionViewFrm::PerformCloseEmail(std::unique_ptr<TAsyncMsg> Msg)
{
    if (!Msg)
        return;
    ProgressBarCloseEmails->setValue(0);
    ProgressBarCloseEmails->show();
    TimerProgressBar->start();
    TQxAgent* agent = QxAgent();
    // The wait handles the server's messages: this panel may be gone when it returns.
    const QPointer<TInteractionViewFrm> self(this);
    // A refusal unlocks the agent too, but no status answer follows: it fails like no answer.
    const bool sent = agent && agent->SendLockAndWait(std::move(Msg)) && !agent->LastWaitRefused();
    if (!self)
        return;
    // After a successful send the bar keeps moving; UpdateClosedEmailStatus stops it when the
    // status answer arrives. Here no answer is to be expected, so the bar is stopped at once.
    if (!sent) {
        ProgressBarCloseEmails->hide();
        TimerProgressBar->stop();
        Log(TLogType::Error, Module, QStringLiteral("PerformCloseEmail"),
            QStringLiteral("Failed to close email from Interaction View"));
    }
}

void TInteractionViewFrm::ClearCloseEmailMsg(std::unique_ptr<TAsyncMsg> Msg)
{
    // Taking the message by value has already moved its ownership here, so it is freed without
    // being sent.
    Msg.reset();
}

void TInteractionViewFrm::UpdateClosedEmailStatus(const TQxObjectList& ClosedEmails)
{
    for (int i = 0; i < ClosedEmails.Count(); ++i) {
        const TQxObject* e = ClosedEmails.Objects(i);
        if (!e)
            continue;
        // The answer uses general objects: DBName holds the contact id, GuiName the new status and
        // Value the agent's name. An entry with "42" and "closed" sets the interactions of contact
        // 42 to "closed", shown as "Closed".
        const int contactId = e->DBName().toInt();
        // The loop does not stop at the first match, because several interactions in the result
        // can belong to the same contact.
        for (int k = 0; k < FInteractionList->Count(); ++k) {
            TInteraction* it = FInteractionList->Interaction(k);
            if (it->ContactId() != contactId)
                continue;
            // The interaction is changed before its row is looked for, so it carries the new
            // status even when it has no row.
            it->SetIvInteractionStatus(e->GuiName());
            if (e->GuiName() == QLatin1String("agent"))
                it->SetIvAgentName(e->Value());
            // An erased interaction stays in the list without a row.
            const int row = cggResult->RowOf(it);
            if (row < cggResult->Grid->FixedRows())
                continue;
            cggResult->SelectRow(row);
            cggResult->SetCell(3, row, ivcore::StatusText(it->IvInteractionStatus()));
            cggResult->SetCell(5, row, it->IvAgentName());
        }
    }
    // Ends the display that PerformCloseEmail started, also when no row matched.
    ProgressBarCloseEmails->hide();
    TimerProgressBar->stop();
}
