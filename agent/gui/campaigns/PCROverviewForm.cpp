/*
 * Shows an agent's personal campaign records as a to-do table and on a time line, in a window that
 * remembers its place beside the main window. FPCRList holds the records and FRowItems points from
 * table rows into it, so rows are emptied before the list is refilled or cleared. A load fills the
 * list, marks the records already open in a contact, adds the visible ones as rows and sorts them.
 * Timers drive the clock, the reloads, the pulse and the time line, and due times are judged by
 * FCurrentTime, which follows the server's clock.
 */
#include "agent/gui/campaigns/PCROverviewForm.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/AgentPCRU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/model/ContactU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/DateTimeFrameU.h"
#include "gui/dialogs/HintU.h"
#include "gui/dialogs/StandardFrm.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/SysUtilsU.h"

#include <QAction>
#include <QActionGroup>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace
{

const QString Module = QStringLiteral("TPCROverviewFrm");

// Returns a reference to a function-local static, so SetClock can replace the source and the
// static exists before its first use.
std::function<TDateTime()>& ClockNow()
{
    static std::function<TDateTime()> f = [] { return Now(); };
    return f;
}

std::function<std::int64_t()>& ClockTick()
{
    static QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    static std::function<std::int64_t()> f = [] { return since.elapsed(); };
    return f;
}

} // namespace

TDateTime PCRLocalNow() { return ClockNow()(); }
std::int64_t PCRTickCount() { return ClockTick()(); }

// Replaces the time sources for the whole process, not for one window. An empty function brings
// back the real clock; the tick count then runs from a separate timer started at the first such
// call, so it does not continue the earlier count.
void TPCROverviewFrm::SetClock(std::function<TDateTime()> NowFn, std::function<std::int64_t()> Tick)
{
    ClockNow() = NowFn ? std::move(NowFn) : std::function<TDateTime()>([] { return Now(); });
    if (Tick) {
        ClockTick() = std::move(Tick);
    } else {
        static QElapsedTimer since;
        if (!since.isValid())
            since.start();
        ClockTick() = [] { return since.elapsed(); };
    }
}

// Builds the window without a Qt parent, so the main window does not delete it through Qt;
// MainWindow serves for placement. Records, the saved size and the real range come later, in
// showEvent.
TPCROverviewFrm::TPCROverviewFrm(QWidget* MainWindow)
    : QWidget(nullptr, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint), FMain(MainWindow),
      FPCRList(std::make_unique<TPCRList>())
{
    setObjectName(QStringLiteral("PCROverviewFrm"));
    setWindowTitle(QStringLiteral("Overview personal campaign records"));
    resize(596, 376);
    setMinimumSize(300, 130);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedHeight(17);
    auto* h = new QHBoxLayout(pnlButtons);
    h->setContentsMargins(0, 1, 0, 1);
    btnMenu = new QToolButton(pnlButtons);
    btnMenu->setObjectName(QStringLiteral("btnMenu"));
    btnMenu->setFixedSize(23, 15);
    btnMenu->setArrowType(Qt::DownArrow);
    btnMenu->setAccessibleName(QStringLiteral("Menu"));
    h->addWidget(btnMenu);
    h->addStretch();
    v->addWidget(pnlButtons);
    pbxTimeLine = new TPCRTimeLineBox(this);
    pbxTimeLine->setFixedHeight(37);
    v->addWidget(pbxTimeLine);
    sgToDo = new QTableWidget(1, 3, this);
    sgToDo->setObjectName(QStringLiteral("sgToDo"));
    v->addWidget(sgToDo, 1);

    // The two editors and the calendar are children outside the layout, hidden at first, so they
    // take no room from the table.
    dtfDateTime = new TDateTimeFrame(this);
    dtfDateTime->setObjectName(QStringLiteral("dtfDateTime"));
    dtfDateTime->hide();
    edtComment = new QLineEdit(this);
    edtComment->setObjectName(QStringLiteral("edtComment"));
    edtComment->setMaxLength(512);
    edtComment->hide();
    mcGoTo = new QCalendarWidget(this);
    mcGoTo->setObjectName(QStringLiteral("mcGoTo"));
    mcGoTo->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    mcGoTo->hide();

    // The range commands.
    auto action = [this](const char* Name, const QString& Caption) {
        auto* a = new QAction(Caption, this);
        a->setObjectName(QString::fromLatin1(Name));
        // Adding the action to the window lets its shortcut work while the menu is closed.
        addAction(a);
        return a;
    };
    actZoomIn = action("actZoomIn", QStringLiteral("Zoom in"));
    actZoomIn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    actZoomOut = action("actZoomOut", QStringLiteral("Zoom out"));
    actZoomOut->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Slash)));
    actAllPosts = action("actAllPosts", QStringLiteral("Show all"));
    actAllPosts->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    actZoomDay = action("actZoomDay", QStringLiteral("One &day"));
    actZoomWeek = action("actZoomWeek", QStringLiteral("One &week"));
    actZoomMonth = action("actZoomMonth", QStringLiteral("One &month"));
    actZoomYear = action("actZoomYear", QStringLiteral("One &year"));
    actGoTo = action("actGoTo", QStringLiteral("Go to..."));
    for (QAction* a : {actZoomIn, actZoomOut, actAllPosts})
        a->setShortcutContext(Qt::WindowShortcut);
    FRangeGroup = new QActionGroup(this);
    // At most one fixed range is checked, and none may be, which a plain exclusive group would not
    // allow once one had been checked.
    FRangeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    int kind = 0;
    for (QAction* a : {actZoomDay, actZoomWeek, actZoomMonth, actZoomYear}) {
        a->setCheckable(true);
        FRangeGroup->addAction(a);
        // Each connection captures its own copy of kind, 0 for the day to 3 for the year, the
        // numbering pcr::FixedRange uses. Reordering the list would change what the commands do.
        connect(a, &QAction::triggered, this, [this, kind] { ZoomFixed(kind); });
        ++kind;
    }
    connect(actZoomIn, &QAction::triggered, this, &TPCROverviewFrm::ZoomIn);
    connect(actZoomOut, &QAction::triggered, this, &TPCROverviewFrm::ZoomOut);
    connect(actAllPosts, &QAction::triggered, this, &TPCROverviewFrm::ShowAll);
    connect(actGoTo, &QAction::triggered, this, &TPCROverviewFrm::GoTo);
    pumPCROverview = new QMenu(this);
    pumPCROverview->setObjectName(QStringLiteral("pumPCROverview"));
    pumPCROverview->addActions({actZoomIn, actZoomOut, actAllPosts});
    pumPCROverview->addSeparator();
    pumPCROverview->addActions({actZoomDay, actZoomWeek, actZoomMonth, actZoomYear});
    pumPCROverview->addSeparator();
    pumPCROverview->addAction(actGoTo);
    connect(btnMenu, &QToolButton::clicked, this, [this] {
        // The button's coordinates are relative to pnlButtons, but that panel sits at the window's
        // top left corner, so they can be mapped from the window.
        pumPCROverview->popup(mapToGlobal(QPoint(btnMenu->x() + btnMenu->width(), btnMenu->y() + 25)));
    });
    for (QWidget* w : {static_cast<QWidget*>(pbxTimeLine), static_cast<QWidget*>(sgToDo)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& P) { pumPCROverview->popup(w->mapToGlobal(P)); });
    }

    auto timer = [this](const char* Name, int Ms) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(Name));
        t->setInterval(Ms);
        return t;
    };
    // The timers are created stopped. The clock and the tick start at the end of the constructor,
    // the other two later; the database interval set here is replaced when the window is shown.
    tmrClock = timer("tmrClock", 1000);
    tmrDBUpdate = timer("tmrDBUpdate", 60000);
    tmrPulse = timer("tmrPulse", 50);
    tmrTick = timer("tmrTick", 1000);
    connect(tmrClock, &QTimer::timeout, this, &TPCROverviewFrm::tmrClockTimer);
    connect(tmrDBUpdate, &QTimer::timeout, this, &TPCROverviewFrm::tmrDBUpdateTimer);
    connect(tmrPulse, &QTimer::timeout, this, &TPCROverviewFrm::tmrPulseTimer);
    connect(tmrTick, &QTimer::timeout, this, &TPCROverviewFrm::tmrTickTimer);

    FHint = new THintEx(this);
    FHint->SetShape(THintExShape::hsRegular);
    // The application's hint pause: the wait before a tool tip shows.
    FHint->SetDelay(style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, this));
    FHint->SetPause(TStandardForm::HintHidePause + 1000);
    FHint->setFont(sgToDo->font());

    SetupToDo();
    // Must come before the clock starts and before the range is set: it supplies FDBTimeDelta for
    // the one and FCurrentTime for the other.
    GetCurrentDBTime();
    tmrClock->start();
    const QDate today = DateTimeToQDate(FCurrentTime);
    FMinTime = QDateToDateTime(QDate(today.year(), today.month(), 1));
    // One hour from the first of the month, so that the range has a length until showEvent sets
    // the real one.
    FMaxTime = FMinTime + 1.0 / 24;
    tmrTick->start();
}

// Stops the timers first, then drops the row pointers before the list they point into goes.
// SavePosition reads the main window's geometry, so a non-null FMain must still be alive here.
TPCROverviewFrm::~TPCROverviewFrm()
{
    tmrClock->stop();
    tmrDBUpdate->stop();
    tmrPulse->stop();
    tmrTick->stop();
    FRowItems.clear();
    StoreSize();
    SavePosition();
}

// The form has no parent, so the caller has to keep and delete it.
QWidget* CreatePCROverviewForm(QWidget* MainWindow)
{
    return new TPCROverviewFrm(MainWindow);
}

// Gives an empty name when there is no agent or its user is not a TAgentUser.
QString TPCROverviewFrm::UserName() const
{
    TQxAgent* agent = QxAgent();
    TAgentUser* user = agent ? dynamic_cast<TAgentUser*>(agent->AgentUser()) : nullptr;
    return user ? user->UserName() : QString();
}

// Reads the server's time once and keeps its distance from the local clock, which tmrClockTimer
// then adds each second without asking the server again. With no connection, an exception or
// unreadable text, local time is used and the difference is 0.
void TPCROverviewFrm::GetCurrentDBTime()
{
    const QString function = QStringLiteral("GetCurrentDBTime");
    TDateTime server = 0;
    bool ok = false;
    try {
        QString text;
        if (TAppSrvConn* conn = AppSrvConn()) {
            conn->DateTimeGetNow(text);
            ok = TryDBDateTimeStrToDateTime(text, server);
        }
    } catch (const Exception& e) {
        Log(TLogType::Error, Module, function, QStringLiteral("Failed to get database time"), {e.Message()});
    }
    const TDateTime local = PCRLocalNow();
    if (!ok) {
        if (server == 0)
            Log(TLogType::Error, Module, function, QStringLiteral("Failed to get database time"));
        server = local;
    }
    FCurrentTime = server;
    // Whole seconds, negative when the server is behind.
    FDBTimeDelta = std::int64_t(std::nearbyint((server - local) * 86400.0));
    Log(TLogType::Debug, Module, function,
        QStringLiteral("Time difference between server and local machine is %1 s.").arg(FDBTimeDelta));
}

void TPCROverviewFrm::tmrClockTimer()
{
    FCurrentTime = PCRLocalNow() + FDBTimeDelta / 86400.0;
    // Looks at the first row alone, so it relies on the sort placing the earliest start there.
    // When that record is due, the pulse timer is started and the table repainted.
    TPCRItem* first = RowRecord(0);
    if (first && first->StartTime() <= FCurrentTime) {
        tmrPulse->start();
        sgToDo->viewport()->update();
    }
}

// Hides a record while one of the agent's current contacts carries its id, and shows it again once
// none does. Without an agent or a contact list the records all become visible. It changes flags,
// not rows, so the rows must be rebuilt afterwards.
void TPCROverviewFrm::MarkContactRecords()
{
    TQxAgent* agent = QxAgent();
    TCurrentContactList* contacts = agent ? agent->CurrentContactList() : nullptr;
    for (int i = 0; i < FPCRList->Count(); ++i) {
        TPCRItem* item = FPCRList->Item(i);
        bool current = false;
        for (int c = 0; contacts && c < contacts->Count() && !current; ++c)
            current = contacts->Contact(c)->GetUdataValue(QStringLiteral("outboundRecordId")) == item->RecordId();
        item->SetVisible(!current);
    }
}

// Adds to the rows already there: call EmptyRows first or records appear twice, and
// MarkContactRecords before it so that the flags are current.
void TPCROverviewFrm::AddVisibleRecords()
{
    for (int i = 0; i < FPCRList->Count(); ++i)
        if (FPCRList->Item(i)->Visible())
            AddToDoRow(FPCRList->Item(i));
}

void TPCROverviewFrm::ReloadRecords()
{
    // A reload under an open editor would hand the edit to another record: it waits.
    if (FEditing) {
        // Notes that a reload is due. The repeating database timer is left running here, so it
        // also tries again at its next timeout.
        FReloadWaits = true;
        return;
    }
    FReloadWaits = false;
    tmrDBUpdate->stop();
    // Returns to three minutes after the shorter waits set by RefreshEndOfContact and
    // RefreshWLChange.
    tmrDBUpdate->setInterval(180000);
    // The rows point at records in the list, so they go before it is refilled.
    EmptyRows();
    FPCRList->FillFromDB(UserName());
    MarkContactRecords();
    AddVisibleRecords();
    SortToDoRows();
    pbxTimeLine->update();
    tmrDBUpdate->start();
    tmrPulse->start();
}

void TPCROverviewFrm::tmrDBUpdateTimer() { ReloadRecords(); }

// Brings the next reload to 10 seconds from now. A further call within that time starts the wait
// anew, so several calls close together lead to one reload.
void TPCROverviewFrm::RefreshEndOfContact()
{
    tmrDBUpdate->stop();
    tmrDBUpdate->setInterval(10000);
    tmrDBUpdate->start();
}

// Works on the records already in memory, without a database query, to take the new contact's
// record out of the table. Skipped during an edit, because rebuilding the rows would pull the
// record from under the editor.
void TPCROverviewFrm::RefreshNewContact()
{
    if (FEditing)
        return;
    MarkContactRecords();
    EmptyRows();
    AddVisibleRecords();
    SortToDoRows();
}

// Like RefreshEndOfContact with a wait of 32 seconds. Both share one timer, so the later call
// decides when the reload comes.
void TPCROverviewFrm::RefreshWLChange()
{
    tmrDBUpdate->stop();
    tmrDBUpdate->setInterval(32000);
    tmrDBUpdate->start();
}

void TPCROverviewFrm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // A spontaneous event comes from the window system, for example on restoring a minimized
    // window; place, records and range then stay as they are.
    if (Event->spontaneous())
        return;
    TAgentRegistry r;
    FGlue = StringToGluePos(r.GetPCROverviewGlue());
    const int w = r.GetPCROverviewWidth(), h = r.GetPCROverviewHeight();
    // The size is set before PlaceWindow, which needs it to test whether the window fits. A stored
    // width or height below 1 gives 540 or 310.
    resize(w < 1 ? 540 : w, h < 1 ? 310 : h);
    FXPos = r.GetPCROverviewXPos();
    FYPos = r.GetPCROverviewYPos();
    PlaceWindow(true);
    EmptyRows();
    FPCRList->FillFromDB(UserName());
    MarkContactRecords();
    AddVisibleRecords();
    SortToDoRows();
    tmrDBUpdate->setInterval(180000);
    tmrDBUpdate->start();
    tmrPulse->start();
    // Counts hidden records as well. With none at all, the range is the calendar month of the
    // focus time.
    if (FPCRList->Count() > 0) {
        ShowAll();
    } else {
        const pcr::TRange m = pcr::FixedRange(FocusTime(), 2);
        SetRange(m.Min, m.Max);
    }
    mcGoTo->setSelectedDate(DateTimeToQDate(FCurrentTime));
    pbxTimeLine->update();
}

// Saves size and place and drops the records; showEvent loads them afresh. The clock and tick
// timers run on, so FCurrentTime is up to date at the next opening.
void TPCROverviewFrm::closeEvent(QCloseEvent* Event)
{
    // Hidden, not freed: the main window keeps the window for the next opening.
    Event->accept();
    tmrDBUpdate->stop();
    tmrPulse->stop();
    FHint->HideHint();
    EmptyRows();
    FPCRList->Clear();
    StoreSize();
    SavePosition();
}

// Gives the third column what the first two leave, at least 20 pixels. The constructor's resize
// comes before sgToDo exists, but Qt holds the event back until the window is shown.
void TPCROverviewFrm::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    const int rest = sgToDo->viewport()->width() - sgToDo->columnWidth(0) - sgToDo->columnWidth(1);
    sgToDo->setColumnWidth(2, std::max(rest, 20));
    UpdateTickInterval();
}

// Sets the tick to the time one pixel stands for, as the time line hardly changes sooner: 7 days
// on 600 pixels give 1,008,000 ms, nearly 17 minutes. The lower bound is one second; the upper
// keeps the value within an int. An active timer below one second means a glide, whose pace must
// not be changed.
void TPCROverviewFrm::UpdateTickInterval()
{
    if (tmrTick->interval() < 1000 && tmrTick->isActive())
        return; // gliding
    const int width = std::max(1, pbxTimeLine->width());
    const double ms = (FMaxTime - FMinTime) * 86400000.0 / width;
    tmrTick->setInterval(std::max(1000, int(std::min(ms, 2.0e9))));
}

void TPCROverviewFrm::StoreSize()
{
    TAgentRegistry r;
    r.SetPCROverviewWidth(width());
    r.SetPCROverviewHeight(height());
}

void TPCROverviewFrm::SavePosition()
{
    if (!FMain)
        return;
    const QRect main = FMain->frameGeometry();
    // Pairs the frame's corner with the size inside the frame because PlaceWindow uses the same
    // two, move() and size(). With other measures DetectGlue's exact edge comparison would miss a
    // window that PlaceWindow had glued.
    const QRect me(frameGeometry().topLeft(), size());
    FGlue = pcr::DetectGlue(me, main, FXPos, FYPos);
    TAgentRegistry r;
    r.SetPCROverviewGlue(GluePosToString(FGlue));
    // Stores just the offset that GluedPlace uses for this side; the other one keeps its earlier
    // value in the registry.
    if (FGlue == gpLeft || FGlue == gpRight || FGlue == gpNone)
        r.SetPCROverviewYPos(FYPos);
    if (FGlue == gpAbove || FGlue == gpBelow || FGlue == gpNone)
        r.SetPCROverviewXPos(FXPos);
}

// Tries the remembered place first. If it does not fit, Fallback chooses between the default place
// and leaving the window where it is.
void TPCROverviewFrm::PlaceWindow(bool Fallback)
{
    QScreen* screen = FMain ? FMain->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1920, 1080);
    // Without a main window, an empty rectangle at the top middle stands in: on a 1920 pixel wide
    // screen a 540 wide window goes by default to x = 960 - 540 = 420.
    const QRect main = FMain ? FMain->frameGeometry() : QRect(QPoint(screenSize.width() / 2, 0), QSize(0, 0));
    QPoint place;
    if (pcr::GluedPlace(FGlue, FXPos, FYPos, size(), main, screenSize, place))
        move(place);
    else if (Fallback)
        move(pcr::DefaultPlacement(size(), main, screenSize));
}

// Gives null for a row without a record, so callers may ask for row 0 of an empty list; the table
// itself is created with one row.
TPCRItem* TPCROverviewFrm::RowRecord(int Row) const
{
    return Row >= 0 && Row < FRowItems.size() ? FRowItems[Row] : nullptr;
}

// A start equal to the current time counts as due. FCurrentTime advances once a second, so the
// answer can lag by about that much.
bool TPCROverviewFrm::IsDue(const TPCRItem* Item) const
{
    return Item && Item->StartTime() <= FCurrentTime;
}

// Both ends are set before the tick interval is worked out from their distance. Min must lie
// before Max; this is not checked here.
void TPCROverviewFrm::SetRange(TDateTime Min, TDateTime Max)
{
    FMinTime = Min;
    FMaxTime = Max;
    UpdateTickInterval();
    RepaintAll();
}

void TPCROverviewFrm::RepaintAll()
{
    pbxTimeLine->update();
    // The table paints its cells on the viewport, so that is the widget to update.
    sgToDo->viewport()->update();
}
