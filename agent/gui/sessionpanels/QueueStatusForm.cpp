/*
 * Shows domains as grid rows that point into a current list, while a timer reads fresh data into a
 * second list. Each refresh carries flags over from the old domains, moves the new ones into the
 * current list, refills the grid and reports the worst status to the host. Clicks, Enter and
 * announcements act on the domain behind a row, and the session user's hidden names decide which
 * domains get one. Column widths are read from the registry at construction and the place at
 * showing; both are written back on hiding and destruction.
 */
#include "agent/gui/sessionpanels/QueueStatusForm.h"

#include "agent/gui/PictureHandleU.h"
#include "agent/gui/sessionpanels/OkCancelResetHideQForm.h"
#include "agent/gui/sessionpanels/SessionPanelsHostU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/SysUtilsU.h"
#include "QxCommon/gui/ApplicationEventsU.h"
#include "agent/core/QxAgentU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/AgentDomainsU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/MagnetU.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace queuestatus;

namespace
{

const QString Module = QStringLiteral("TQueueFrm");
const QString CacheSection = QStringLiteral("queueStatus");
const QString GridLinesName = QStringLiteral("GridLines");

// Gives nullptr without an agent, without a user, or when the user is of another class, so callers
// test the result before using it.
TAgentUser* SessionUser()
{
    TQxAgent* agent = QxAgent();
    return agent ? dynamic_cast<TAgentUser*>(agent->AgentUser()) : nullptr;
}

// Gathers the flags that CellLook and IsLinkCell decide from, so painting, the cursor and clicks
// judge a domain by the same state.
TDomainLook LookOf(const TAgentDomain& D)
{
    TDomainLook l;
    l.LoggedIn = D.AgentLoggedIn();
    l.Pull = D.Distribution() == QLatin1String("pull");
    l.SLev1 = D.SLev1Fulfilled();
    l.SLev2 = D.SLev2Fulfilled();
    l.Announced = D.IsAnnounced();
    l.WantsAttention = D.WantsAttention();
    return l;
}

// Leaves single line feeds, the same separator InfoTip uses when it joins tips.
QString TipText(const char* Text)
{
    return QString::fromLatin1(Text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

const char* const QueueTimeTip = "Estimated queue time/Longest time in queue";

} // namespace

// The steps build on one another: columns and cell handlers must be in place before FillGrid adds
// rows, and both domain lists must exist before the refresh timer starts.
TQueueFrm::TQueueFrm(QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      sgQueueStatus(new TQxGridFrame(this)), SxMagnet1(nullptr), RefreshDomainStatusTimer(new QTimer(this)),
      tmrBlink(new QTimer(this))
{
    setObjectName(QStringLiteral("QueueFrm"));
    resize(312, 141);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sgQueueStatus);
    sgQueueStatus->setObjectName(QStringLiteral("sgQueueStatus"));
    SxMagnet1 = new TSxMagnet(this);
    SxMagnet1->MagRange = 30;
    SxMagnet1->ClientDrag = true;

    // 1. State and the blink palette.
    tmrBlink->setInterval(BlinkMs);
    FBlinkColour = BlinkPalette();
    connect(tmrBlink, &QTimer::timeout, this, [this] { CallGuarded(this, [this] { tmrBlinkTimer(); }); });
    connect(RefreshDomainStatusTimer, &QTimer::timeout, this,
            [this] { CallGuarded(this, [this] { RefreshDomainStatusTimerTimer(); }); });

    // 2. The grid.
    sgQueueStatus->SetEnableFind(false);
    setWindowTitle(QStringLiteral("Queue status"));
    sgQueueStatus->SetColCount(ColCount);
    sgQueueStatus->Grid->SetDefaultRowHeight(20);
    sgQueueStatus->SetCaptions(1, QStringLiteral("Show"));
    sgQueueStatus->SetCaptions(2, QStringLiteral("Queue/Waiting list"));
    sgQueueStatus->SetCaptions(3, QStringLiteral("Queue time"));
    sgQueueStatus->SetCaptions(4, QStringLiteral("In queue"));
    sgQueueStatus->SetCaptions(5, QStringLiteral("Available"));
    sgQueueStatus->SetCaptions(6, QStringLiteral("Ready"));
    // What a screen reader reads: the list by the window's name, the picture column by what it shows.
    sgQueueStatus->Grid->setAccessibleName(QStringLiteral("Queue status"));
    sgQueueStatus->Grid->OnGetAccName = [](QObject*, int ACol, int ARow, QString& Name) {
        if (ACol == 0 && ARow == 0 && Name.isEmpty())
            Name = QStringLiteral("Service");
    };
    // "X" stands for shown and a blank for hidden. FillRow writes these two values and DrawCell
    // tests for "X", so all three places must change together.
    sgQueueStatus->AddCheckBox(1, QStringLiteral("X"), QStringLiteral(" "), false);
    sgQueueStatus->SetNoEdit(1, true);
    sgQueueStatus->OnCheckToggle = [this](QObject*, int C, int R, bool& Checked) {
        CheckToggle(C, R, Checked);
    };
    // Outside configure mode column 1 is measured as zero wide, in agreement with the width of 0
    // it is given.
    sgQueueStatus->OnCellMeasure = [this](QObject*, int C, int, QSize& Size) {
        if (C == 1 && !FShowAllHidden)
            Size.setWidth(0);
    };
    sgQueueStatus->OnInfoTip = [this](QObject*, int C, int R, QString& Tip) { InfoTip(C, R, Tip); };
    TStringGrid* g = sgQueueStatus->Grid;
    g->OnDrawCell = [this](QObject* S, int C, int R, const QRect& Rect, TGridDrawState St) {
        DrawCell(S, C, R, Rect, St);
    };
    // The move, press and key handlers first run the handler that was installed before them and
    // then add this window's part. Replacing it outright would lose what the grid already did on
    // these events.
    g->OnMouseMove = [this, prev = g->OnMouseMove](QObject* S, Qt::KeyboardModifiers M, int X, int Y) {
        if (prev)
            prev(S, M, X, Y);
        GridMouseMove(X, Y);
    };
    g->OnMouseDown = [this, prev = g->OnMouseDown](QObject* S, Qt::MouseButton B, Qt::KeyboardModifiers M,
                                                   int X, int Y) {
        if (prev)
            prev(S, B, M, X, Y);
        // The item's visibility follows the row under the pointer; a press on the header or below
        // the last row finds no domain and hides it. pmGridPopup starts from this result.
        if (FmmiHideMarkedDomain) {
            const TGridCoord c = sgQueueStatus->Grid->MouseCoord(X, Y);
            FmmiHideMarkedDomain->setVisible(RowDomain(c.Y) != nullptr);
        }
    };
    g->OnMouseUp = [this, prev = g->OnMouseUp](QObject* S, Qt::MouseButton B, Qt::KeyboardModifiers M, int X,
                                               int Y) {
        const TGridCoord c = sgQueueStatus->Grid->MouseCoord(X, Y);
        // Releases of other buttons, on the header, on the check box column or outside the domains
        // belong to the previous handler alone. A left release on any other cell of a domain goes
        // to GridMouseUp instead, and the previous handler does not see it.
        if (B != Qt::LeftButton || c.Y < FirstDataRow() || c.X == 1 || !RowDomain(c.Y)) {
            if (prev)
                prev(S, B, M, X, Y);
            return;
        }
        GridMouseUp(B, X, Y);
    };
    g->OnKeyDown = [this, prev = g->OnKeyDown](QObject* S, int& Key, Qt::KeyboardModifiers M) {
        if (prev)
            prev(S, Key, M);
        // The previous handler receives Key by reference and may change it, so Enter is tested
        // only afterwards.
        if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && sgQueueStatus->Grid->Col() == 2)
            OpenCell(2, sgQueueStatus->Grid->Row(), QStringLiteral("sgQueueStatusGridKeyDown"));
    };

    // 3. The hide items.
    if (HideRight()) {
        // Without the hide right these actions are not created, which is why the mouse-down
        // handler and ResetHiddenDomains test the pointers, and why pmGridPopup is hooked up only
        // in this block.
        FmmiHideMarkedDomain = new QAction(this);
        FmmiHideMarkedDomain->setObjectName(QStringLiteral("mmiHideMarkedDomain"));
        FmmiConfigureDomains =
            new QAction(QStringLiteral("Configure display of queues and waiting lists"), this);
        FmmiConfigureDomains->setObjectName(QStringLiteral("mmiConfigureDomains"));
        FmmiConfigureDomains->setCheckable(true);
        FmmiClearSelectedDomains =
            new QAction(QStringLiteral("Reset display of queues and waiting lists"), this);
        FmmiClearSelectedDomains->setObjectName(QStringLiteral("mmiClearSelectedDomains"));
        QMenu* menu = sgQueueStatus->pumGrid;
        // value(0) gives nullptr for an empty menu, and inserting before nullptr appends, so the
        // items come first whether or not the menu has entries.
        QAction* first = menu->actions().value(0);
        menu->insertActions(first, {FmmiHideMarkedDomain, FmmiConfigureDomains, FmmiClearSelectedDomains});
        connect(FmmiHideMarkedDomain, &QAction::triggered, this,
                [this] { CallGuarded(this, [this] { mmiHideMarkedDomainClick(); }); });
        connect(FmmiConfigureDomains, &QAction::triggered, this,
                [this] { CallGuarded(this, [this] { mmiConfigureDomainsClick(); }); });
        connect(FmmiClearSelectedDomains, &QAction::triggered, this,
                [this] { CallGuarded(this, [this] { mmiClearSelectedDomainsClick(); }); });
        sgQueueStatus->OnMenuPopup = [this](QObject*) { pmGridPopup(); };
    }

    // 4. Column widths.
    TAgentRegistry reg;
    for (int c = 0; c < ColCount; ++c) {
        const std::optional<int> index = StoredColumnIndex(c);
        const int stored = index ? reg.GetQueueStatusColumnWidth(*index) : -1;
        // Column 3, for example, is read from index 2: a stored 120 is used, while a stored 0
        // falls back to the default of 50. Column 1 has no index and takes the -1 path.
        g->SetColWidths(c, stored > 0 ? stored : DefaultWidths[c]);
    }
    g->SetColWidths(1, 0);

    // 5. Grid lines as the session cache last had them.
    if (TAgentUser* user = SessionUser();
        user && user->GetCache(CacheSection).Entries.IndexOfName(GridLinesName) >= 0)
        sgQueueStatus->SetGridlines(user->GetCacheValue(CacheSection, GridLinesName) == QLatin1String("1"));

    // 6. Closing goes through the main window (closeEvent).
    // 7. The domains.
    FCurrentDomainList = TAgentDomainList::CreateFromDb(QString(), QString(), QString());
    // This list is only a buffer for the next read. Reading into it keeps the domains behind the
    // visible rows untouched until the read has succeeded.
    FUpdateDomainList = TAgentDomainList::CreateFromDb(QString(), QString(), QString());
    FillGrid();

    // 8. The refresh interval; a frequency that is no whole number is reported once and the
    // window lives without its timer.
    CallGuarded(this, [this] {
        TAgentUser* user = SessionUser();
        // Without a user the empty string takes the same path as a setting that is no number.
        const int seconds =
            StrToInt(user ? user->GetSetting(QStringLiteral("queueStatusFrequency")) : QString());
        // The setting counts seconds and the timer milliseconds, so 10 becomes 10000. With 0 the
        // timer fires once and RefreshDomainStatusTimerTimer does not start it again.
        RefreshDomainStatusTimer->setInterval(seconds * 1000);
        RefreshDomainStatusTimer->start();
    });
}

TQueueFrm::~TQueueFrm()
{
    // Both timers stop first, so that no refresh or blink step is triggered while the window is
    // taken down.
    RefreshDomainStatusTimer->stop();
    tmrBlink->stop();
    if (TAgentUser* user = SessionUser()) {
        // The section is dropped before its one entry is written. With grid lines off nothing
        // remains in it, and the next window keeps the grid's own default.
        user->DelCache(CacheSection);
        if (sgQueueStatus->Gridlines())
            user->PutCache(CacheSection, GridLinesName, QStringLiteral("1"), false);
    }
    // A window never placed has no place of its own to keep.
    if (FInitialised)
        StorePlaceAndColumns();
    // The grid's rows point into the lists.
    sgQueueStatus->Clear();
}

// ---- rights and rows -----------------------------------------------------------------------------

bool TQueueFrm::HideRight() const
{
    // The right is asked for at each call rather than remembered; without an agent or a user it
    // counts as not granted.
    TQxAgent* agent = QxAgent();
    const IQxAgentUser* user = agent ? agent->AgentUser() : nullptr;
    return user && user->HasFunction(QStringLiteral("hideInQStatus"), QStringLiteral("execute"));
}

// Hidden domains are kept by database name because the domain objects are replaced at each
// refresh. Being hidden does not by itself remove a row; GetsRow decides that.
bool TQueueFrm::IsHidden(const TAgentDomain* D) const
{
    TAgentUser* user = SessionUser();
    return user && user->FHiddenDomainsInQStatus.Contains(D->DBName());
}

bool TQueueFrm::GetsRow(const TAgentDomain* D) const
{
    // A domain loses its row only when all four conditions hold. A hidden one that wants attention
    // still gets a row so its announcement can be seen, and without the hide right the hidden
    // names have no effect.
    return !(HideRight() && !FShowAllHidden && IsHidden(D) && !D->WantsAttention());
}

int TQueueFrm::FirstDataRow() const
{
    return sgQueueStatus->Grid->FixedRows();
}

// One past the last domain row. For an empty grid it equals FirstDataRow, so loops between the two
// do not run, whatever RowCount reports then.
int TQueueFrm::DataRowEnd() const
{
    return sgQueueStatus->IsEmpty() ? FirstDataRow() : sgQueueStatus->RowCount();
}

// The bounds-checked way from a row to its domain. Header rows, negative rows, rows past the end
// and objects of another class all give nullptr, so callers can pass a mouse position straight in.
TAgentDomain* TQueueFrm::RowDomain(int Row) const
{
    if (Row < FirstDataRow() || Row >= DataRowEnd())
        return nullptr;
    return dynamic_cast<TAgentDomain*>(sgQueueStatus->QxObjects(Row));
}

// Sorting moves rows and a refresh replaces the domains, so a row is found again by name. The
// result is -1 when the domain has no row, for example because it is hidden.
int TQueueFrm::DomainRow(const QString& DBName) const
{
    for (int r = FirstDataRow(); r < DataRowEnd(); ++r)
        if (TAgentDomain* d = RowDomain(r); d && d->DBName() == DBName)
            return r;
    return -1;
}

// The loop does not stop at a match, so with equal names the last row wins, whereas DomainRow
// returns the first.
TAgentDomain* TQueueFrm::GetAgentDomain(const QString& Name) const
{
    TAgentDomain* found = nullptr;
    for (int r = FirstDataRow(); r < DataRowEnd(); ++r)
        if (TAgentDomain* d = RowDomain(r); d && d->DBName() == Name)
            found = d;
    return found;
}

void TQueueFrm::FillRow(int Row)
{
    TAgentDomain* d = RowDomain(Row);
    if (!d)
        return;
    // DrawCell paints an icon in column 0 instead of this text, but the text is what the column
    // holds when SortGrid falls back to it.
    sgQueueStatus->SetCell(
        0, Row, d->Direction() + QLatin1Char(' ') + d->Media() + QLatin1Char(' ') + d->Distribution());
    sgQueueStatus->SetCell(1, Row, IsHidden(d) ? QStringLiteral(" ") : QStringLiteral("X"));
    sgQueueStatus->SetCell(2, Row, d->GuiName());
    sgQueueStatus->SetCell(3, Row,
                           QueueTimeText(d->EstimatedQTime(), d->LongestQTime(), d->ContactsInDomain()));
    // Reads the text of column 3 back from the grid, so it must follow the write above.
    FitQueueTime(Row);
    // No contacts leaves the cell empty, while columns 5 and 6 do show a 0.
    sgQueueStatus->SetCell(4, Row,
                           d->ContactsInDomain() == 0 ? QString() : QString::number(d->ContactsInDomain()));
    sgQueueStatus->SetCell(5, Row, QString::number(d->AgentsNonPaused()));
    sgQueueStatus->SetCell(6, Row, QString::number(d->AgentsReady()));
    sgQueueStatus->InvalidateRow(Row);
    // The blink timer stops by itself once no row wants attention, so a row that does has to start
    // it again here.
    if (d->WantsAttention())
        tmrBlink->start();
}

void TQueueFrm::FitQueueTime(int Row)
{
    // A time is never cut: its column grows to it (drawn 2 pixels in from either side), and a window
    // as wide as its columns grows with it, within the screen. A column the agent hid stays so.
    TStringGrid* g = sgQueueStatus->Grid;
    const int width = g->ColWidths(3);
    // The 5 covers the 2 pixels DrawCell leaves free on either side, plus one to spare.
    const int need = g->fontMetrics().horizontalAdvance(g->Cells(3, Row)) + 5;
    if (width <= 0 || need <= width)
        return;
    // The viewport width and the column total are taken before the column is widened, because the
    // test below asks whether all columns fitted until now.
    const int before = g->viewport()->width();
    int columns = 0;
    for (int c = 0; c < g->ColCount(); ++c)
        if (g->ColWidths(c) > 0)
            columns += g->ColWidths(c) + g->GridLineWidth();
    sgQueueStatus->SetColWidth(3, need);
    if (isVisible() && columns <= before) {
        // With columns of 310 in a viewport of 320 and column 3 growing from 50 to 75, the excess
        // is 310 + 25 - 320, so the window grows by 15. When the columns did not fit before, the
        // window keeps its size.
        int grown = this->width() + std::max(0, columns + need - width - before);
        if (const QScreen* s = screen())
            grown = std::min(grown, s->availableGeometry().width());
        resize(grown, height());
    }
}

void TQueueFrm::SortGrid()
{
    // A negative SortColumn means no column is chosen yet, and column 0 is used. Otherwise the
    // chosen column and direction are applied again after each refill.
    sgQueueStatus->Sort(sgQueueStatus->SortColumn() >= 0 ? sgQueueStatus->SortColumn() : 0,
                        sgQueueStatus->SortForward());
}

void TQueueFrm::FillGrid()
{
    sgQueueStatus->BeginUpdate(true);
    // Adds rows without clearing any, so it suits only the empty grid of the constructor; later
    // refills go through UpdateGridAgentDomain.
    for (int i = 0; i < FCurrentDomainList->Count(); ++i)
        if (TAgentDomain* d = FCurrentDomainList->Domain(i); GetsRow(d))
            FillRow(sgQueueStatus->AddRow(d));
    sgQueueStatus->EndUpdate(true, false);
    SortGrid();
    // Selecting after the sort picks the first row in sort order, not the first domain of the
    // list.
    if (!sgQueueStatus->IsEmpty())
        sgQueueStatus->SelectRow(FirstDataRow());
}

// ---- refresh -------------------------------------------------------------------------------------

void TQueueFrm::RefreshDomainStatusTimerTimer()
{
    // The timer rests during the refresh, so the interval counts from the end of one read to the
    // start of the next and a slow database cannot make ticks pile up.
    RefreshDomainStatusTimer->stop();
    RefreshDomainStatus();
    if (RefreshDomainStatusTimer->interval() > 0)
        RefreshDomainStatusTimer->start();
}

// Runs on the timer and also right after a domain is hidden or configure mode changes. Exceptions
// end in the log, so the timer method still gets to restart its timer.
void TQueueFrm::RefreshDomainStatus()
{
    try {
        // A failed read (logged) leaves the rows as they are: an empty list would clear the grid
        // and close every waiting list the agent serves.
        if (!FUpdateDomainList->FillFromDB(QString(), QString(), QString()))
            return;
        TStringGrid* g = sgQueueStatus->Grid;
        // The scroll position is kept by domain name, since the refill may put that domain in
        // another row. Empty leads back to the first data row; a remembered domain that has lost
        // its row leaves the top row as the refill set it.
        QString topDomain;
        if (g->TopRow() > FirstDataRow())
            if (TAgentDomain* d = RowDomain(g->TopRow()))
                topDomain = d->DBName();
        sgQueueStatus->BeginUpdate(true);
        UpdateGridAgentDomain();
        sgQueueStatus->EndUpdate(false, false);
        if (!topDomain.isEmpty()) {
            if (const int row = DomainRow(topDomain); row >= 0)
                g->SetTopRow(row);
        } else if (!sgQueueStatus->IsEmpty()) {
            g->SetTopRow(FirstDataRow());
        }
        ReportTrayStatus();
    } catch (const std::exception& e) {
        Log(TLogType::Error, Module, QStringLiteral("RefreshDomainStatus"), QString::fromUtf8(e.what()));
    }
}

void TQueueFrm::UpdateGridAgentDomain()
{
    try {
        // Filled with names while both lists still hold their domains, and used only after the old
        // objects are gone.
        QStringList closeList;
        for (int i = 0; i < FCurrentDomainList->Count(); ++i) {
            TAgentDomain* s = FCurrentDomainList->Domain(i);
            TAgentDomain* u = nullptr;
            for (int j = 0; j < FUpdateDomainList->Count() && !u; ++j)
                if (FUpdateDomainList->Domain(j)->DBName() == s->DBName())
                    u = FUpdateDomainList->Domain(j);
            if (u) {
                // Must happen before the current list is cleared, as the old object is the source
                // of the flags and the new one comes straight from the database.
                u->CopyFlagsFrom(*s);
                // A pull domain is closed when the agent is no longer logged in to it or, in the
                // branch below, when it is missing from the new data. Other distributions are not
                // put on the list.
                if (u->Distribution() == QLatin1String("pull") && !u->AgentLoggedIn())
                    closeList << s->DBName();
            } else if (s->Distribution() == QLatin1String("pull")) {
                closeList << s->DBName();
            }
        }
        // The rows point into the current list: clear them before its domains go.
        sgQueueStatus->Clear();
        FCurrentDomainList->Clear();
        while (FUpdateDomainList->Count() > 0) {
            // Extracting hands the domain over without freeing it, so it then belongs to the
            // current list. Index 0 is the next one each time, and the update list ends up empty
            // for the next read.
            TQxObject* d = FUpdateDomainList->ExtractByIndex(0);
            FCurrentDomainList->Add(d);
            // Every domain joins the current list, but only some get a row; that is how
            // AnnounceVIP can later find a hidden one.
            if (auto* domain = static_cast<TAgentDomain*>(d); GetsRow(domain))
                FillRow(sgQueueStatus->AddRow(domain));
        }
        SortGrid();
        // The host is called last, when the grid and the current list match again.
        if (!closeList.isEmpty())
            if (ISessionPanelsHost* host = SessionPanelsHost())
                host->CloseDomains(closeList);
    } catch (const std::exception& e) {
        Log(TLogType::Error, Module, QStringLiteral("UpdateGridAgentDomain"), QString::fromUtf8(e.what()));
    }
}

void TQueueFrm::ReportTrayStatus()
{
    // Counts every domain of the current list, hidden ones included. One domain meeting level 1,
    // one meeting only level 2 and one meeting neither take the status from none to yellow to red;
    // an empty list reports none.
    TTrayStatus status = tsNone;
    for (int i = 0; i < FCurrentDomainList->Count(); ++i) {
        const TAgentDomain* d = FCurrentDomainList->Domain(i);
        status = NextTrayStatus(status, d->SLev1Fulfilled(), d->SLev2Fulfilled());
    }
    if (ISessionPanelsHost* host = SessionPanelsHost())
        host->UpdateTrayIconDomainStatus(TrayStatusText(status));
}

// ---- VIP contacts and opening --------------------------------------------------------------------

void TQueueFrm::AnnounceVIP(const QString& DomainName, int Count, bool Announce)
{
    try {
        // Searched in the list rather than in the rows, because a hidden domain has no row to be
        // found by.
        TAgentDomain* d = nullptr;
        for (int i = 0; i < FCurrentDomainList->Count() && !d; ++i)
            if (FCurrentDomainList->Domain(i)->DBName() == DomainName)
                d = FCurrentDomainList->Domain(i);
        if (!d)
            return;
        int row = DomainRow(DomainName);
        // Only a domain left out because it is hidden gets a row here; one that already has a row
        // keeps it, so no duplicate appears.
        if (Announce && IsHidden(d) && HideRight() && !FShowAllHidden && row < 0) {
            sgQueueStatus->AddRow(d, true);
            SortGrid();
            // Sorting may have moved the new row, so its place is taken from the grid's current
            // row afterwards.
            row = sgQueueStatus->Grid->Row();
        }
        // Both values are set before FillRow reads them, and also when the domain has no row.
        d->SetIsAnnounced(Announce);
        d->SetContactsInDomain(Count);
        // Withdrawing an announcement changes only the domain here; the cells are rewritten at the
        // next refresh.
        if (Announce && row >= 0) {
            FillRow(row);
            TStringGrid* g = sgQueueStatus->Grid;
            g->SetTopRow(ScrollTopFor(row, g->TopRow(), g->VisibleRowCount(), g->RowCount(), FirstDataRow()));
        }
    } catch (const std::exception& e) {
        Log(TLogType::Error, Module, QStringLiteral("AnnounceVIP"), QString::fromUtf8(e.what()),
            {DomainName, QString::number(Count),
             Announce ? QStringLiteral("true") : QStringLiteral("false")});
    }
}

void TQueueFrm::FindFirstAnnouncedVIPAndOpen()
{
    for (int r = FirstDataRow(); r < DataRowEnd(); ++r) {
        TAgentDomain* d = RowDomain(r);
        if (d && d->Distribution() == QLatin1String("pull") && d->AgentLoggedIn() && d->WantsAttention()) {
            // Cleared before opening, so the next call passes this row and goes on to the next
            // waiting one. At most one domain is opened per call, the topmost in sort order.
            d->SetWantsAttention(false);
            sgQueueStatus->InvalidateRow(r);
            d->OpenDomain();
            return;
        }
    }
}

// The common end of a left click and of Enter in column 2; Function only tells the log which of
// them it was.
void TQueueFrm::OpenCell(int Col, int Row, const QString& Function)
{
    TAgentDomain* d = RowDomain(Row);
    if (!d)
        return;
    if (IsLinkCell(LookOf(*d), Col)) {
        d->OpenDomain();
        Log(TLogType::Debug, Module, Function, QStringLiteral("DomainOpened"), {d->DBName()});
    }
    // A click on a cell that is no link opens nothing but still acknowledges the announcement,
    // which ends the blinking of that row.
    if (d->WantsAttention()) {
        d->SetWantsAttention(false);
        sgQueueStatus->InvalidateRow(Row);
    }
}

void TQueueFrm::GridMouseUp(Qt::MouseButton, int X, int Y)
{
    const TGridCoord c = sgQueueStatus->Grid->MouseCoord(X, Y);
    OpenCell(c.X, c.Y, QStringLiteral("sgQueueStatusGridMouseUp"));
}

void TQueueFrm::GridMouseMove(int X, int Y)
{
    const TGridCoord c = sgQueueStatus->Grid->MouseCoord(X, Y);
    // Mouse moves arrive in great number, so the cursor is worked out only when the pointer enters
    // another cell.
    if (c.X == FLastCol && c.Y == FLastRow)
        return;
    FLastCol = c.X;
    FLastRow = c.Y;
    const TAgentDomain* d = RowDomain(c.Y);
    sgQueueStatus->Grid->viewport()->setCursor(d && IsLinkCell(LookOf(*d), c.X) ? Qt::PointingHandCursor
                                                                                : Qt::ArrowCursor);
}

void TQueueFrm::ResetHiddenDomains()
{
    if (TAgentUser* user = SessionUser())
        user->FHiddenDomainsInQStatus.Clear();
    // setChecked does not emit triggered, so the click method is called directly; it reads the new
    // check mark, closes column 1 and refreshes. Outside configure mode the domains come back with
    // the next refresh.
    if (FShowAllHidden && FmmiConfigureDomains) {
        FmmiConfigureDomains->setChecked(false);
        mmiConfigureDomainsClick();
    }
}

// ---- blinking ------------------------------------------------------------------------------------

void TQueueFrm::tmrBlinkTimer()
{
    tmrBlink->stop();
    // Steps through the palette and jumps from 15 back to 0. Sixteen steps of 75 ms make a cycle
    // of about 1.2 seconds.
    FBlinkIndex = (FBlinkIndex + 1) % 16;
    bool any = false;
    for (int r = FirstDataRow(); r < DataRowEnd(); ++r)
        if (TAgentDomain* d = RowDomain(r); d && d->WantsAttention()) {
            sgQueueStatus->InvalidateRow(r);
            any = true;
        }
    // The timer runs on only while some row wants attention; otherwise it stays stopped until
    // FillRow starts it.
    if (any)
        tmrBlink->start();
}

// ---- drawing -------------------------------------------------------------------------------------

bool TQueueFrm::HiddenMarkerShown() const
{
    TAgentUser* user = SessionUser();
    // In configure mode every domain has a row, so there is nothing to point out. The list pointer
    // is tested because the handlers that ask are installed before the constructor creates the
    // list.
    return !FShowAllHidden && user && !user->FHiddenDomainsInQStatus.Names().isEmpty() &&
           FCurrentDomainList && FCurrentDomainList->Count() > 0 && HideRight();
}

void TQueueFrm::DrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect, unsigned State)
{
    // Qt does not support exceptions leaving its event handling, so a failure while painting is
    // logged here and goes no further.
    try {
        TAgentDomain* d = RowDomain(ARow);
        QPainter* p = sgQueueStatus->Grid->Canvas();
        if (!d || !p) {
            // The header and an empty grid keep the frame's own drawing. The marker has to come
            // after it, or the header would be painted over the bar.
            sgQueueStatus->GridDrawCell(Sender, ACol, ARow, Rect, State);
            if (p && ARow == 0 && ACol == 2 && HiddenMarkerShown()) {
                // The marker: a 3 x 12 bar, vertically centred, before the caption.
                const QRect marker(Rect.left() + 2, Rect.top() + (Rect.height() - 12) / 2, 3, 12);
                p->fillRect(marker, ColorToQColor(DarkRed));
            }
            return;
        }
        const TCellLook look = CellLook(LookOf(*d), ACol, FBlinkColour[std::size_t(FBlinkIndex)]);
        // Paired with restore below, so this cell's font, pen and brush do not carry over to the
        // next one.
        p->save();
        p->fillRect(Rect, ColorToQColor(look.Background));
        const QString text = sgQueueStatus->Cells(ACol, ARow);
        if (ACol == 0) {
            const QPixmap icon = PicturePixmap(d->Icon());
            if (!icon.isNull())
                p->drawPixmap(Rect.center() - QPoint(icon.width() / 2, icon.height() / 2), icon);
        } else if (ACol == 1) {
            QStyleOptionButton o;
            // Six pixels on either side of the centre pixel make the 13 x 13 box.
            o.rect = QRect(Rect.center() - QPoint(6, 6), QSize(13, 13));
            o.state = (text == QLatin1String("X") ? QStyle::State_On : QStyle::State_Off) |
                      (sgQueueStatus->Grid->isEnabled() ? QStyle::State_Enabled : QStyle::State_None);
            if (State & gdFocused)
                o.state |= QStyle::State_HasFocus;
            sgQueueStatus->Grid->style()->drawControl(QStyle::CE_CheckBox, &o, p, sgQueueStatus->Grid);
        } else {
            QFont f = sgQueueStatus->Grid->font();
            f.setUnderline(look.Underlined);
            p->setFont(f);
            p->setPen(ColorToQColor(look.Text));
            // FitQueueTime counts on this inset of 2 pixels; a change here must be made there too.
            // Text that still does not fit ends in an ellipsis.
            const QRect tr = Rect.adjusted(2, 0, -2, 0);
            p->drawText(tr, Qt::AlignVCenter | Qt::AlignLeft,
                        QFontMetrics(f).elidedText(text, Qt::ElideRight, tr.width()));
        }
        if (State & gdFocused) {
            QPen pen(ColorToQColor(look.Text));
            pen.setStyle(Qt::DotLine);
            p->setPen(pen);
            p->setBrush(Qt::NoBrush);
            // A one-pixel pen draws the right and bottom edges just outside the rectangle's size,
            // so it is made one smaller to stay within the cell.
            p->drawRect(Rect.adjusted(0, 0, -1, -1));
        }
        p->restore();
    } catch (const std::exception& e) {
        Log(TLogType::Error, Module, QStringLiteral("sgQueueStatusGridDrawCell"),
            QString::fromUtf8(e.what()));
    }
}

// ---- hiding and configure mode -------------------------------------------------------------------

void TQueueFrm::CheckToggle(int ACol, int ARow, bool Checked)
{
    if (ACol != 1)
        return;
    TAgentUser* user = SessionUser();
    TAgentDomain* d = RowDomain(ARow);
    if (!user || !d)
        return;
    // A check means shown, so checking takes the name off the hidden list. No refresh is needed
    // here: the row stays while configure mode is on, and leaving that mode applies the choice.
    if (Checked)
        user->FHiddenDomainsInQStatus.DeleteDomain(d->DBName());
    else
        user->FHiddenDomainsInQStatus.Add(d->DBName());
}

void TQueueFrm::InfoTip(int ACol, int ARow, QString& Tip)
{
    QString text;
    if (ARow == 0 && ACol == 1)
        text = QStringLiteral("Show");
    else if (ARow == 0 && ACol == 2 && HiddenMarkerShown())
        text = TipText("There are hidden queues and waiting lists.\r\nTo view all queues and waiting lists "
                       "right-click\r\n"
                       "and select \"Configure display of queues and waiting lists\"");
    else if (ARow == 0 && ACol == 3)
        text = TipText(QueueTimeTip);
    else if (ACol == 3 && RowDomain(ARow) && !sgQueueStatus->Cells(3, ARow).isEmpty())
        text = TipText(QueueTimeTip) + QLatin1Char('\n') + sgQueueStatus->Cells(3, ARow);
    // Cells without a text of their own leave the incoming tip as it is; otherwise the text goes
    // below whatever the tip already says.
    if (text.isEmpty())
        return;
    Tip = Tip.isEmpty() ? text : Tip + QLatin1Char('\n') + text;
}

void TQueueFrm::pmGridPopup()
{
    TAgentDomain* d = RowDomain(sgQueueStatus->Grid->Row());
    // The visible state set by the mouse press is taken as input, so this can only switch the item
    // off, not on. In configure mode the check boxes take its place.
    FmmiHideMarkedDomain->setVisible(FmmiHideMarkedDomain->isVisible() && !FShowAllHidden && d);
    if (d)
        FmmiHideMarkedDomain->setText(QStringLiteral("Hide ") + d->GuiName());
    FmmiConfigureDomains->setEnabled(true);
    FmmiClearSelectedDomains->setEnabled(true);
}

void TQueueFrm::mmiHideMarkedDomainClick()
{
    TAgentUser* user = SessionUser();
    TAgentDomain* d = RowDomain(sgQueueStatus->Grid->Row());
    if (!user || !d)
        return;
    user->FHiddenDomainsInQStatus.Add(d->DBName());
    // The refill leaves the domain out at once, unless it wants attention, in which case GetsRow
    // keeps its row for now.
    RefreshDomainStatus();
}

void TQueueFrm::mmiConfigureDomainsClick()
{
    // The action toggles its own check mark before this runs.
    FShowAllHidden = FmmiConfigureDomains->isChecked();
    TStringGrid* g = sgQueueStatus->Grid;
    if (FShowAllHidden) {
        g->SetColWidths(1, ShowColumnWidth);  // or its header's width
        // The width is read back from the grid instead of taken from the constant, so the window
        // grows by exactly what the column took.
        resize(width() + g->ColWidths(1), height());
    } else {
        // Must be read before the column is closed, as the window shrinks by this amount: a column
        // of 20 makes it 20 narrower.
        const int former = g->ColWidths(1);
        g->SetColWidths(1, 0);
        resize(width() - former, height());
    }
    // Whether hidden domains get a row depends on FShowAllHidden, so the rows are built anew once
    // it has changed.
    RefreshDomainStatus();
}

void TQueueFrm::mmiClearSelectedDomainsClick()
{
    // Nothing is cleared at this point; only OK in the dialog passes the request on to the host.
    // The dialog frees itself, so no pointer to it is kept.
    auto* dlg = new TOkCancelResetHideQFrm(this);
    dlg->setObjectName(QStringLiteral("OkCancelResetHideQFrm"));
    dlg->SetLines(QStringLiteral("This will clear the configuration of hidden queues and waiting lists.\n"
                                 "Do you want to proceed?"));
    dlg->setModal(false);
    dlg->show();
}

// ---- place ---------------------------------------------------------------------------------------

void TQueueFrm::SetPosition(bool ReplaceWhereRoom)
{
    if (ISessionPanelsHost* host = SessionPanelsHost())
        host->MoveGluedFormToPos(this, FGlue, FXPos, FYPos, ReplaceWhereRoom);
}

void TQueueFrm::UpdateGlue()
{
    // Without a host the last known glue and offsets stay in force.
    if (ISessionPanelsHost* host = SessionPanelsHost())
        FGlue = host->GetGluePos(this, FXPos, FYPos);
}

void TQueueFrm::StorePlaceAndColumns()
{
    TAgentRegistry reg;
    reg.SetQueueStatusWidth(width());
    reg.SetQueueStatusHeight(height());
    // Column 1 has no index and is skipped, so the width it has in configure mode is not stored.
    for (int c = 0; c < ColCount; ++c)
        if (const std::optional<int> index = StoredColumnIndex(c))
            reg.SetQueueStatusColumnWidth(*index, sgQueueStatus->Grid->ColWidths(c));
    UpdateGlue();
    reg.SetQueueStatusGlue(GluePosToString(FGlue));
    // The same pair serves as offsets and as left and top, depending on the glue. A coordinate
    // that comes back empty keeps its earlier registry value: glued left, only y is written.
    const TStoredPlace place = PlaceToStore(FGlue, FXPos, FYPos, FXPos, FYPos);
    if (place.X)
        reg.SetQueueStatusXPos(*place.X);
    if (place.Y)
        reg.SetQueueStatusYPos(*place.Y);
}

void TQueueFrm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    CallGuarded(this, [this] {
        TAgentRegistry reg;
        FGlue = StringToGluePos(reg.GetQueueStatusGlue());
        const int w = reg.GetQueueStatusWidth();
        const int h = reg.GetQueueStatusHeight();
        // Never stored: as wide as its columns (their headers whole), within the screen.
        int width = w > 0 ? w : DefaultFormWidth;
        if (w <= 0) {
            const TStringGrid* g = sgQueueStatus->Grid;
            int columns = 0;
            for (int c = 0; c < g->ColCount(); ++c)
                if (g->ColWidths(c) > 0)
                    columns += g->ColWidths(c) + g->GridLineWidth();
            // The window's width minus the viewport's is what surrounds the columns. With columns
            // of 350, a window of 312 and a viewport of 300 the result is 362, which is more than
            // the default 340.
            width = std::max(width, columns + (this->width() - g->viewport()->width()));
            if (const QScreen* s = screen())
                width = std::min(width, s->availableGeometry().width());
        }
        resize(width, h > 0 ? h : DefaultFormHeight);
        FXPos = reg.GetQueueStatusXPos();
        FYPos = reg.GetQueueStatusYPos();
        // Called once size, glue and offsets are all set, since the host places the window from
        // them.
        SetPosition(true);
        // Set last, so that at the first show the resizing and moving above do not make moveEvent
        // replace the glue and offsets just read.
        FInitialised = true;
    });
}

void TQueueFrm::hideEvent(QHideEvent* Event)
{
    QWidget::hideEvent(Event);
    // Storing at each hide lets the next show, which reads the registry again, bring the window
    // back to the same place.
    if (FInitialised)
        CallGuarded(this, [this] { StorePlaceAndColumns(); });
}

void TQueueFrm::closeEvent(QCloseEvent* Event)
{
    TAgentUser* user = SessionUser();
    ISessionPanelsHost* host = SessionPanelsHost();
    // With this setting on, closing only hides: the event is refused, the window lives on and its
    // refresh timer keeps the tray status current.
    if (user && user->IsSettingOn(QStringLiteral("tray_q_info"))) {
        Event->ignore();
        if (host)
            host->ExecuteAction(QStringLiteral("actHideQStatus"));
        return;
    }
    Event->accept();
    // Told only on a real close, after the event is accepted.
    if (host)
        host->QueueFormClose();
}

void TQueueFrm::moveEvent(QMoveEvent* Event)
{
    QWidget::moveEvent(Event);
    // Keeps the glue and offsets in step with the window, ready for the next SetPosition.
    if (FInitialised)
        UpdateGlue();
}
