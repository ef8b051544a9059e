// The panel: creation, destruction, showing, the wide and narrow layout.
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/core/PeopleFinderU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/ContactU.h"

#include "gui/grid/ColSelFormU.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/typing/SmartBoxFrame.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxClockU.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace
{

// OnCreate casts the position found here to TCustomerAttendanceSystem, so the order must follow
// that enum: a name put in the middle would shift all those after it.
const char* const CasNames[] = {"none", "ad", "ocs", "marvin", "cmg", "telepo", "Lync"};
// Same rule for TPersonDataSource. The positions differ from those above: "telepo" is 5 there and
// 7 here, so one index cannot serve for both enums.
const char* const SourceNames[] = {"",       "agent", "phonebook", "ad",    "ocs",
                                   "marvin", "cmg",   "telepo",    "domain"};

// The comparison is exact and minds the case: in CasNames "cmg" gives 4 while "CMG" gives -1. The
// caller must handle -1 before casting to an enum.
template <std::size_t N> int IndexOf(const char* const (&Names)[N], const QString& Text)
{
    for (std::size_t i = 0; i < N; ++i)
        if (Text == QLatin1StringView(Names[i]))
            return int(i);
    return -1;
}

// The timer is set up but not started, and repeats unless the caller makes it single-shot. Parent
// owns it.
QTimer* MakeTimer(QObject* Parent, int Ms)
{
    auto* t = new QTimer(Parent);
    t->setInterval(Ms);
    t->setSingleShot(false);
    return t;
}

} // namespace

namespace {

// The finder's body: never lower than the panel's least height, nor than its layout needs (an
// explicit minimum would hide the layout's, and a full wide form would squeeze its result away).
class TFinderBody : public QWidget {
public:
    void SetLeastHeight(int Value)
    {
        FLeast = Value;
        // Tells the surrounding layout that the size hint has changed; without it the old minimum
        // would stay in use.
        updateGeometry();
    }
    // Takes the larger height of the two: with a least height of 600, a layout that needs 450
    // gives 600 and one that needs 700 gives 700. The width comes from the layout alone.
    QSize minimumSizeHint() const override { return QWidget::minimumSizeHint().expandedTo(QSize(0, FLeast)); }

private:
    int FLeast = 0;
};

} // namespace

TUniFinderFrm2::TUniFinderFrm2(TPanelManager* Owner) : TUniFinderFrm2(Owner, AgentFinderSession()) {}

// Builds the widgets, timers and connections. Whatever depends on the attendance system, such as
// columns, sources and search fields, waits for OnCreate, which relies on the controls made here.
TUniFinderFrm2::TUniFinderFrm2(TPanelManager* Owner, TFinderSession Session)
    : TBasePanel(Owner), FSession(std::move(Session))
{
    if (!FSession.NowMs)
        FSession.NowMs = [] { return TQxSystemClock::Instance().NowMs(); };
    if (!FSession.CanUse)
        FSession.CanUse = [](const QString&) { return false; };
    if (!FSession.Config)
        FSession.Config = [](const QString&) { return QString(); };
    if (!FSession.Setting)
        FSession.Setting = [](const QString&) { return QString(); };
    setObjectName(QStringLiteral("UniFinder"));
    // The panel's body scrolls where its room is lower (or narrower) than the body needs: its
    // lower part (operator information, messages, the call buttons) never lies beyond the window's
    // edge in a low window or at a large scale.
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    sbBody = new QScrollArea(this);
    sbBody->setObjectName(QStringLiteral("sbBody"));
    sbBody->setFrameShape(QFrame::NoFrame);
    // The body grows with the scroll area but does not shrink below its minimumSizeHint; below
    // that the scroll bars appear. This is how TFinderBody's least height takes effect.
    sbBody->setWidgetResizable(true);
    sbBody->setFocusPolicy(Qt::NoFocus);
    pnlBody = new TFinderBody;
    pnlBody->setObjectName(QStringLiteral("pnlBody"));
    sbBody->setWidget(pnlBody);
    top->addWidget(sbBody);
    auto* outer = new QVBoxLayout(pnlBody);
    outer->setContentsMargins(0, 0, 0, 0);
    // Created on the panel, but adding it to the layout of pnlBody makes it a child of pnlBody, so
    // it scrolls with the body. The other blocks put into "outer" move in the same way.
    auto* search = new QWidget(this);
    search->setObjectName(QStringLiteral("pnlMainSearch"));
    auto* sl = new QHBoxLayout(search);
    sl->setContentsMargins(2, 2, 2, 2);
    pbxSearch = new QLabel(search);
    pbxSearch->setObjectName(QStringLiteral("pbxSearch"));
    pbxSearch->setFixedSize(16, 16);
    pbxSearch->hide();
    // The search box keeps the history of dialled numbers and used addresses; its edit is sbfFind.
    sbfFindBox = new TSmartBoxFrm(search);
    sbfFindBox->setObjectName(QStringLiteral("sbfFindBox"));
    sbfFind = sbfFindBox->Edit();
    sbfFind->setObjectName(QStringLiteral("sbfFind"));
    pbnQuickFind = new QToolButton(search);
    pbnQuickFind->setObjectName(QStringLiteral("pbnQuickFind"));
    pbnQuickFind->setText(QStringLiteral("Find"));
    sl->addWidget(pbxSearch);
    sl->addWidget(sbfFindBox, 1);
    sl->addWidget(pbnQuickFind);
    outer->addWidget(search);
    dgbQxFilter = new QGroupBox(QStringLiteral("Agents only"), this);
    dgbQxFilter->setObjectName(QStringLiteral("dgbQxFilter"));
    dgbQxFilter->setCheckable(true);
    dgbQxFilter->setChecked(false);
    outer->addWidget(dgbQxFilter);
    auto* result = new QWidget(this);
    result->setObjectName(QStringLiteral("pnlResult"));
    auto* rl = new QVBoxLayout(result);
    rl->setContentsMargins(0, 0, 0, 0);
    qxgPersons = new TQxGridFrame(result);
    qxgPersons->setObjectName(QStringLiteral("qxgPersons"));
    rl->addWidget(qxgPersons);
    // Lies on the grid frame without a layout; PlaceRefreshButton, called from Initialize, sets
    // its place.
    pbnRefresh = new QToolButton(qxgPersons);
    pbnRefresh->setObjectName(QStringLiteral("pbnRefresh"));
    // The only stretch factor in this layout: the result takes the height left over by the other
    // blocks.
    outer->addWidget(result, 1);
    qxgOpMsg = CreateOpMsgFrame();
    qxgOpMsg->setObjectName(QStringLiteral("qxgOpMsg"));
    outer->addWidget(qxgOpMsg);
    CreateOpMsgGrid();
    // Must run before the next line, which puts pnlMessage into the layout. The order of the
    // addWidget calls is the order from top to bottom.
    CreateMessageArea();
    outer->addWidget(pnlMessage);
    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("sbStatus"));
    auto* stl = new QHBoxLayout(status);
    stl->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < sbStatus.size(); ++i) {
        sbStatus[i] = new QLabel(status);
        sbStatus[i]->setObjectName(QStringLiteral("sbStatus%1").arg(i));
        stl->addWidget(sbStatus[i], i == 2 ? 1 : 0);
    }
    sbStatus[0]->setFixedWidth(84);
    sbStatus[1]->setFixedWidth(24);
    outer->addWidget(status);
    // Comes after the grids, the message area and the status labels, since it dereferences all of
    // them.
    NameSearchControls();

    // The marked-person and presence timers fire once per start; the others made by MakeTimer
    // repeat until they are stopped.
    tmrSearch = MakeTimer(this, 30);
    tmrReSearch = MakeTimer(this, 500);
    tmrMarkedPerson = MakeTimer(this, 300);
    tmrMarkedPerson->setSingleShot(true);
    tmrPresence = MakeTimer(this, 3500);
    tmrPresence->setSingleShot(true);
    connect(tmrReSearch, &QTimer::timeout, this, [this] { tmrReSearchTimer(); });
    connect(tmrMarkedPerson, &QTimer::timeout, this, [this] { tmrMarkedPersonTimer(); });
    connect(pbnQuickFind, &QToolButton::clicked, this, [this] { pbnQuickFindClick(); });
    connect(sbfFind, &QLineEdit::returnPressed, this, [this] { pbnQuickFindClick(); });
    // Typed text and an entry taken from the list alike.
    sbfFindBox->OnChange = [this](QObject*, TSmartBoxItem*, const QString&, bool&) {
        // The kind of input decides what follows: only a search builds a query, other kinds empty
        // it, so no query of an earlier text is left. A number to dial also clears the result.
        FQuickAction = QuickActionFromText();
        if (FQuickAction == qaSearch)
            BuildQuery();
        else
            FQuery = {};
        if (FQuickAction == qaDialNr)
            ClearResult();
        // A changed text ends a search still under way, seen by a busy source or by the search
        // symbol. isHidden() is true only for a symbol hidden on purpose, whereas isVisible()
        // would also be false when the whole panel is not shown.
        if (!FSources.Busy().IsEmpty() || !pbxSearch->isHidden())
            SearchDone();
        SearchAreaActivated();
    };
    // The running search ends and its rows go before the sources change, so that the new search
    // starts with an empty result and the sources that suit the filter.
    connect(dgbQxFilter, &QGroupBox::toggled, this, [this](bool) {
        SearchDone();
        ClearResult();
        FitSourcesToFilter();
        StartSearch();
    });
    qxgPersons->OnSelChanged = [this](QObject*) { ResultSelectionChanged(); };
    // The finder draws over the frame's drawing, and handles the mouse before the frame.
    auto* grid = qxgPersons->Grid;
    // Adds range selection to the options the frame has already set, instead of replacing them.
    grid->SetOptions(grid->Options() | goRangeSelect);
    grid->OnDrawCell = [this](QObject* S, int C, int R, const QRect& Rect, TGridDrawState St) {
        // Assigning OnDrawCell drops the handler set before, so the frame's drawing is called by
        // hand, and first, or it would paint over the finder's.
        qxgPersons->GridDrawCell(S, C, R, Rect, St);
        qxgPersonsGridDrawCell(C, R, Rect);
    };
    // The frame's own handler is copied into the lambda before the assignment replaces it. It may
    // be empty, hence the test before the call.
    grid->OnMouseDown = [this, frame = grid->OnMouseDown](QObject* S, Qt::MouseButton B, Qt::KeyboardModifiers M,
                                                           int X, int Y) {
        qxgPersonsGridMouseDown(B, X, Y);
        if (frame)
            frame(S, B, M, X, Y);
    };
    grid->OnEnter = [this](QObject*) { qxgPersonsGridEnter(); };
    qxgPersons->OnInfoTip = [this](QObject*, int C, int R, QString& Tip) {
        // The hint depends on where in the cell the mouse is, so the global position is turned
        // into viewport coordinates. Without a hint of the finder's, the tip stays as it came.
        const QPoint pos = qxgPersons->Grid->viewport()->mapFromGlobal(QCursor::pos());
        if (const auto hint = PersonCellHint(C, R, pos))
            Tip = *hint;
    };
    qxgPersons->OnColMoved = [this](QObject*, int F, int T) { ColumnMoved(F, T); };
    tmrSpinner = MakeTimer(this, 30);
    connect(tmrSpinner, &QTimer::timeout, this, [this] { tmrSpinnerTimer(); });
    CreateLayout();
    CreateDetailsPages();
    CreateDialBox();
    CreateCallButtons();
}

TUniFinderFrm2::~TUniFinderFrm2()
{
    // The application's focus changes still come while QWidget's destructor hides the panel, when
    // this class is gone already.
    disconnect(qApp, nullptr, this, nullptr);
    // The focus leaves the panel while it is whole: QWidget's destructor would move it away from a
    // child when this class is gone already, and the child's handlers (the memo's) would reach it.
    if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f))
        f->clearFocus();
    // Skipped when the host has already called OnDestroy. In a destructor the call reaches this
    // class's version, even if a derived class overrides it.
    if (!FDestroyed)
        OnDestroy();
    // The member is null before the object's destructor begins, so code that runs during the
    // deletion does not see a half-destroyed object.
    delete std::exchange(FDetailsEvents, nullptr);
}

void TUniFinderFrm2::NameSearchControls()
{
    // What a screen reader announces for the controls that show no caption of their own; the
    // buttons with a caption, the agent filter box and the send-as boxes read by it, the status
    // bar's text panel by its text (the number of matches).
    sbfFind->setAccessibleName(QStringLiteral("Search"));
    sbfFind->setAccessibleDescription(QStringLiteral("Names, numbers or words to find; Enter searches"));
    pbnRefresh->setAccessibleName(QStringLiteral("Refresh presence"));
    qxgPersons->Grid->setAccessibleName(QStringLiteral("Search result"));
    qxgOpMsg->Grid->setAccessibleName(QStringLiteral("Operator information"));
    memMsg->setAccessibleName(QStringLiteral("Message text"));
    sbStatus[0]->setAccessibleName(QStringLiteral("Sources"));
    sbStatus[1]->setAccessibleName(QStringLiteral("Operator information of the marked person"));
    sbStatus[2]->setAccessibleDescription(QStringLiteral("Search result"));
}

// Order matters here: the attendance system decides the search mode, the mode decides which fields
// are offered, and the fields must exist before the column menu and the grid items. The sources
// are set before the hint that asks for them.
void TUniFinderFrm2::OnCreate()
{
    TBasePanel::OnCreate();
    // 1, 2.
    FScreenReaderCol = std::make_unique<TQxObject>(QStringLiteral("-16"), QStringLiteral("SR"), nullptr,
                                                   QStringLiteral("Screen reader column"), true);
    FCurrentUcDir.clear();
    FCurrentUcDirId.clear();
    FAutoSearchMadeForContactId = 0;
    SetShouldBeRememberedOnClose(true);
    FFindSamePerformed = false;
    SetGuiModeControlVisible(true);
    SetCloseBtnVisible(true);
    FMaximized = false;
    FPhonetic = false;
    FCurrentSelectedRecordId = QStringLiteral("-1");
    FOpMsgRestorationMemory = std::make_unique<TQxObjectList>();
    // The list owns its entries, so resetting it in OnDestroy deletes them too.
    FOpMsgRestorationMemory->SetOwnsObjects(true);
    // The latest deleted last.
    FOpMsgRestorationMemory->SetSorted(false);
    // 4.
    const int cas = IndexOf(CasNames, FSession.AttendanceSystem);
    // A name not in the table counts as no system, and below as an unknown source. "marvin" is
    // position 3 in the first table and 5 in the second; "Lync" is only in the first and so has no
    // source of its own.
    FCasType = cas < 0 ? casNone : TCustomerAttendanceSystem(cas);
    const int src = IndexOf(SourceNames, FSession.AttendanceSystem);
    FCasSource = src < 0 ? dsUnknown : TPersonDataSource(src);
    FCanSendIM = FSession.CanUse(QStringLiteral("message"));
    const QString att = FSession.AttendanceSystem;
    // The right "ucSearch" is always needed. On top of it "cmg" must be enabled, and "marvin" must
    // be enabled or have external directories; for other systems the right is enough.
    FCanSearchUCSystem =
        FSession.CanUse(QStringLiteral("ucSearch")) &&
        (att != QLatin1StringView("cmg") || FSession.CMGEnabled) &&
        (att != QLatin1StringView("marvin") || FSession.MarvinEnabled || FSession.HasExternalDirectories);
    // Set before the columns are built, as the level a field needs to be offered depends on it.
    FPerformMultiTextSearch = att == QLatin1StringView("telepo");
    // 5.
    sbfFind->setToolTip(
        QStringLiteral("Type:\r\nPhone number[Enter] to call entered number,\r\nText[Enter] to find "
                       "people or queues,\r\n?number[Enter] to find people with given number"));
    // The cast holds because the constructor makes pnlBody a TFinderBody; another class there
    // would break it.
    static_cast<TFinderBody*>(pnlBody)->SetLeastHeight(600);
    SetCaption(QStringLiteral("Unifinder"));
    // 6.
    // The sender address must be one of the agent's mail accounts'.
    const QString mailFrom = FSession.Setting(QStringLiteral("uf_email_adr")).trimmed();
    // Mail needs a sender and a subject that are not just blanks, and an account check that is
    // present and accepts the sender. Otherwise the send-as-mail box is hidden.
    FCanSendMail = !mailFrom.isEmpty() && !FSession.Setting(QStringLiteral("uf_email_subj")).trimmed().isEmpty() &&
                   FSession.IsMailSenderAddress && FSession.IsMailSenderAddress(mailFrom);
    chAsMail->setVisible(FCanSendMail);
    // 7.
    qxgPersons->SetReadOnly(true);
    SetResultSelectionHidden(true);
    // 8. The columns: every offered field in id order; shown at first 2, 1, 3, 33, 6, 11.
    const TItemVisibility least = FPerformMultiTextSearch ? ivHint : ivTable;
    QList<TQxObject*> first;
    TQxObject* extension = nullptr;
    // Each field goes into FAllData, even one that is not offered, so that the index there equals
    // the field id. The find-same handlers index by id and would hit the wrong field if one were
    // left out.
    for (int id = 0; id < DirectoryFieldCount; ++id) {
        const auto fid = TDirectoryFieldID(id);
        auto f = std::make_unique<TPersonItemField>(fid, FieldColumnName(fid, FSession.Config));
        if (FieldLevel(fid) >= least && !f->GuiName().isEmpty()) {
            // FAllCols and "first" hold plain pointers, and FAllData owns the objects. Moving the
            // unique_ptr or growing the vector does not move the field itself, so the pointers
            // stay valid.
            FAllCols << f.get();
            if (fid == fiGivenName || fid == fiStatus || fid == fiPhone || fid == fiEmail)
                first << f.get();
            else if (fid == fiSurName)
                first.prepend(f.get());
            else if (fid == fiExtension)
                extension = f.get();
        }
        FAllData.push_back(std::move(f));
    }
    // The extension waits until the loop ends because its id is higher than those of its
    // neighbours. Ids 1, 2, 3, 6, 11 give 2, 1, 3, 6, 11, and 33 put in at index 3 gives 2, 1, 3,
    // 33, 6, 11. With fewer than three columns it goes to the end.
    if (extension)
        first.insert(std::min<qsizetype>(3, first.size()), extension);
    FVisibleCols = first;
    // Added to the columns on offer but not to the visible ones, so it can be chosen yet is not
    // shown at first.
    FAllCols.prepend(FScreenReaderCol.get());
    CreateColumnMenu();
    CreateResultGridItems();
    // 10. The sources.
    for (int s = 0; s < TFinderSources::Count; ++s)
        FSources[TPersonDataSource(s)] = TSourceState{};
    // The agent source is on for each system, and the switch adds at most the one source of the
    // attendance system. All others keep the state just reset.
    FSources[dsAgent].Search = ssOkay;
    switch (FCasType) {
    case casAD:
        FSources[dsAD].Search = ssOkay;
        break;
    case casOCS:
        FSources[dsOCS].Search = ssOkay;
        break;
    case casMarvin:
        FSources[dsMarvin].Search = ssOkay;
        break;
    case casCmg:
        FSources[dsCmg].Search = ssOkay;
        break;
    case casTelepo:
        FSources[dsTelepo].Search = ssOkay;
        break;
    default:
        break;
    }
    // The multi-text search takes the box's text whole: no OR search to choose.
    sbfFindBox->miUseOrSearch()->setVisible(!FPerformMultiTextSearch);
    // The search box's hint names what the directories of the sources add.
    QString hint = sbfFind->toolTip();
    if (GetSources().Contains(dsCmg))
        hint += QStringLiteral(",\n\rText<directory[Enter] to search in specific directory");
    if (GetSources().Contains(dsTelepo))
        hint += QStringLiteral(",\n\rName[Ctrl+Enter] to perform phonetic search");
    sbfFind->setToolTip(hint);
    // 11.
    ApplyColumns();
    // Closing is never refused; the query serves to save the settings that Initialize loads again.
    OnCloseQuery = [this](TBasePanel*, bool& CanClose) {
        SaveConfig();
        CanClose = true;
    };
    FNewCallFwd = true;
    // 12. The height the panel asks of its host, as the agent left it.
    SetDesiredHeight(TAgentRegistry().GetSupportFunctionDesiredHeight(Name()));
    // The box's toggled handler starts a search, which must not happen while the panel is still
    // being built, so signals are blocked around the change.
    dgbQxFilter->blockSignals(true);
    dgbQxFilter->setChecked(false);
    dgbQxFilter->blockSignals(false);
    UpdateMessageMedia();
    ShowMessagePlaceholder();
    CreateCallForwardPage();
    AddCallForwardPage();
    ReloadCallForward();
    CreateAgentFilter();
    CreateSearchExtras();
    CreateStopTimeEditor();
    CreateSearchFields();
    CreateTabs();
    CreateFieldsPullTab();
    CreateRefreshItem();
    CreateFilterLook();
    CreateGridCallMenu();
    CreateDisplaySizeMenus();
    SetEditActionsSuspended(true);
}

// The saved settings come first, because the sources, the layout and the colours are then fitted
// to the loaded state. Needs OnCreate to have run.
void TUniFinderFrm2::Initialize()
{
    LoadConfig();
    FitSourcesToFilter();
    ArrangeLayout(true);
    PlaceRefreshButton();
    UpdateColours();
}

// Takes the panel apart once, whether called by the host or by the destructor; FDestroyed makes a
// second call do nothing.
void TUniFinderFrm2::OnDestroy()
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    // Timers and grid handlers are stopped first, so that none of them runs against rows and
    // fields deleted further down.
    tmrSearch->stop();
    tmrReSearch->stop();
    tmrMarkedPerson->stop();
    tmrPresence->stop();
    tmrSpinner->stop();
    qxgPersons->OnMenuPopup = nullptr;
    qxgPersons->OnLinkClick = nullptr;
    qxgPersons->OnInfoTip = nullptr;
    qxgPersons->OnColMoved = nullptr;
    qxgPersons->Grid->OnEnter = nullptr;
    delete ColumnChooser;
    // Searches are cancelled by the name of who asked. The panel and the text completion ask under
    // different names, so both are cancelled.
    PeopleFinder().CancelSearch(objectName());
    PeopleFinder().CancelSearch(CompletionEnquirer());
    // Dropped before the rows go: clearing the grid can change the selection, and the handler
    // would then look at deleted persons.
    qxgPersons->OnSelChanged = nullptr;
    // Row 0 is the heading. The panel deletes the row objects itself before Clear; a row without
    // one gives null, which delete ignores.
    for (int r = 1; r < qxgPersons->RowCount(); ++r)
        delete qxgPersons->QxObjects(r);
    qxgPersons->Clear();
    ClearOpMsgRows();
    // The lists of plain pointers are emptied before FAllData and FScreenReaderCol delete the
    // objects they point to.
    FVisibleCols.clear();
    FAllCols.clear();
    FAllData.clear();
    FScreenReaderCol.reset();
    FOpMsgRestorationMemory.reset();
    // The height is kept for the next OnCreate only when it is not 0 and the setting reads exactly
    // "on".
    if (DesiredHeight() != 0 && FSession.Setting(QStringLiteral("auto_min_supfunc")) == QLatin1StringView("on"))
        TAgentRegistry().SetSupportFunctionDesiredHeight(Name(), DesiredHeight());
    TBasePanel::OnDestroy();
}

void TUniFinderFrm2::ShowPanel()
{
    TBasePanel::ShowPanel();
    // The person the automatic search found for the active contact is marked again.
    const TQxContact* active = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    // Counts the rows that hold a person; the test below needs it because a result row may also be
    // something else.
    int persons = 0;
    for (int r = 1; r < qxgPersons->RowCount(); ++r)
        if (RowPerson(r))
            ++persons;
    // RowCount 2 means the heading and one row. The person is marked again only if this is the
    // contact the search was made for, that row is a person, and the person page is in front.
    // Otherwise the focus goes to the last control used on the current page.
    if (active && active->ContactId() == FAutoSearchMadeForContactId && qxgPersons->RowCount() == 2 &&
        persons == 1 && pcTabs && pcTabs->currentWidget() == tsPerson) {
        SetResultSelectionHidden(false);
        ResultSelectionChanged();
        qxgPersons->Grid->setFocus();
    } else {
        // Page 1 is made to begin in the search box, whatever had the focus there before; without
        // tabs, page 1 is assumed.
        FLastControl[1] = sbfFind;
        if (QWidget* c = LastControl(pcTabs ? pcTabs->currentIndex() : 1))
            c->setFocus();
    }
    UpdateFilterHint(true);
    UpdateButtons();
}

void TUniFinderFrm2::resizeEvent(QResizeEvent* E)
{
    TBasePanel::resizeEvent(E);
    // Wide from 601; once wide, down to 590.
    const int w = E->size().width();
    // Two limits keep the layout from flipping back and forth near the edge: at 595 a narrow panel
    // stays narrow and a wide one stays wide. At 589 it turns narrow, at 601 wide.
    const bool wide = w >= 601 || (FMaximized && w >= 590);
    // The panes are arranged anew only when the mode changes, not at every step of a resize.
    if (wide != FMaximized) {
        FMaximized = wide;
        ArrangeLayout(true);
    }
}

void TUniFinderFrm2::ArrangeLayout(bool Changed)
{
    UpdateButtons();
    // The panes come before the agent filter, which is arranged only while its box is checked.
    ArrangePanes(Changed);
    if (dgbQxFilter->isChecked())
        ArrangeAgentFilter();
}

void TUniFinderFrm2::UpdateStatusText(const QString& Text)
{
    sbStatus[2]->setText(Text);
}
