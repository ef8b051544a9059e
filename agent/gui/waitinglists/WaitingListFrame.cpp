/*
 * Holds the grid, the contacts and the timing shared by the waiting-list panels, and the panel for
 * a single domain. An announced contact is owned by FOriginalRows in arrival order, indexed in
 * FById and only pointed at by its grid row, so the row and the caches must let go of it before it
 * is freed. Row changes run inside a bracket that closes on the event loop's next turn, so a burst
 * is sorted and painted once. A one-second timer counts the contacts' Timestamp down and refreshes
 * their colours. The grid also holds bare pointers to the column objects of FColumns or
 * FTypedColumns.
 */
#include "agent/gui/waitinglists/WaitingListFrame.h"

#include "agent/gui/maincores/WaitingListsHostU.h"
#include "agent/gui/waitinglists/OkCancelWLCloseEmailForm.h"
#include "agent/gui/waitinglists/WaitingListCoreU.h"
#include "agent/gui/waitinglists/WaitingListImagesU.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/AreaU.h"
#include "agent/model/ContactU.h"
#include "agent/model/DomainU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/LogU.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

// The header of a merged column: the distinct names of what it shows for each kind of contact.
QString TypedColumnCaption(const TTypedContactDataColumn& Column)
{
    // Each key's name once; the target reads as the list itself, other special keys name nothing.
    QStringList names;
    // If two kinds show "Name" and a third shows "Subject", the header reads "Name / Subject".
    for (int t = 0; t < CSourceTypeCount; ++t)
        if (const TContactDataColumnKey* key = Column.GetKey(TCSourceType(t))) {
            const TSpecialKeyType kind = key->KeyType();
            const QString name = kind == skTarget ? QStringLiteral("Waiting list")
                                 : kind == skNone ? key->GuiName()
                                                  : QString();
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
    return names.join(QStringLiteral(" / "));
}

// The host's agent is taken as it is, null included; QxAgent() is asked only without a host.
TQxAgent* Agent()
{
    if (IWaitingListsHost* host = WaitingListsHost())
        return host->Agent();
    return QxAgent();
}

TAgentUser* AgentUser()
{
    TQxAgent* agent = Agent();
    return agent ? dynamic_cast<TAgentUser*>(agent->AgentUser()) : nullptr;
}

// Red sits in the lowest byte: WLColourRed, 0x000000CC, becomes (204, 0, 0). The top byte is
// dropped, so WLColourNone would come out as white and has to be tested for before the conversion.
QColor FromTColor(quint32 C)
{
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

struct TIconKind {
    const char* Media;
    const char* Direction;
};

// The icons of views without a domain object, by kind.
bool IconKindOf(TCSourceType Type, TIconKind& Kind)
{
    // Other kinds leave Kind untouched and return false, and the caller then sets no icon.
    switch (Type) {
    case cstIVR: Kind = {"call", "incoming"}; return true;
    case cstMail: Kind = {"email", "incoming"}; return true;
    case cstCallback: Kind = {"call", "outgoing"}; return true;
    case cstCampaign: Kind = {"call", "campaign"}; return true;
    case cstChat: Kind = {"chat", "incoming"}; return true;
    default: return false;
    }
}

} // namespace

// Empty when there is no user, organisation area or sub-area. The caller gets bare pointers and
// does not own the domains.
std::vector<TDomain*> AgentAreaDomains()
{
    std::vector<TDomain*> out;
    TAgentUser* u = AgentUser();
    TSubArea* all = u && u->MyOrgArea() ? u->MyOrgArea()->AllSubArea() : nullptr;
    if (!all)
        return out;
    for (int i = 0; i < all->Domains().Count(); ++i)
        if (auto* d = dynamic_cast<TDomain*>(all->Domains().Objects(i)))
            out.push_back(d);
    return out;
}

// ---- TWLDomain ----------------------------------------------------------------------------------

TWLDomain::TWLDomain(TDomain* ASource) : TQxObject(QString(), QString(), nullptr, QString(), false)
{
    // Also called with null, for a domain that is filled in later: it then has no names, both
    // thresholds are 0 and its kind is cstIVR.
    SetSource(ASource);
}

TWLDomain::TWLDomain(const QString& ADBName, const QString& AGUIName, TCSourceType ACSType)
    : TQxObject(QString(), ADBName, nullptr, AGUIName, false), FCSType(ACSType)
{
    // This constructor sets no source, and Icon() can only look one up from a source, so the icon
    // is fetched here or not at all.
    TIconKind kind;
    if (!ADBName.isEmpty() && !AGUIName.isEmpty() && IconKindOf(ACSType, kind))
        if (IWaitingListsHost* host = WaitingListsHost())
            FIcon = host->DomainIcon(QLatin1String(kind.Media), QLatin1String(kind.Direction), QStringLiteral("push"),
                                     QString());
}

QString TWLDomain::GetDisplayText() const
{
    return QStringLiteral("%1 (%2)").arg(DBName(), GuiName());
}

// The campaign direction outranks the medium. For calls the direction decides between callback and
// IVR; a medium not listed counts as IVR.
TCSourceType TWLDomain::CSTypeOf(const TDomain& Domain)
{
    if (Domain.DDir() == dirCampaign)
        return cstCampaign;
    switch (Domain.DMedia()) {
    case dmEmail: return cstMail;
    case dmChat: return cstChat;
    case dmCall:
    case dmIPCall: return Domain.DDir() == dirOutbound ? cstCallback : cstIVR;
    default: return cstIVR;
    }
}

// The domain's own value wins unless it is 0. So 20 with "45" gives 20, 0 with " 45 " gives 45,
// and 0 with a text that is no number gives 0.
int TWLDomain::ThresholdOf(int DomainValue, const QString& ConfigValue)
{
    if (DomainValue != 0)
        return DomainValue;
    bool ok = false;
    const int v = ConfigValue.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Setting the same source again does nothing, except for null on a domain that has no name yet. A
// null source resets kind and thresholds but leaves the names, so the caller has to set them, as
// TWaitingListFrm::Subscribe does.
void TWLDomain::SetSource(TDomain* Value)
{
    if (Value == FSource && (Value || !DBName().isEmpty()))
        return;
    FSource = Value;
    FCSType = cstIVR;
    if (!Value) {
        SetThresholds(0, 0);
        return;
    }
    SetDBName(Value->DBName());
    SetGuiName(Value->GuiName());
    TAgentUser* u = AgentUser();
    FThresholds[0] = ThresholdOf(Value->Threshold1(), u ? u->GetConfig(QStringLiteral("thresholdCallback1")) : QString());
    FThresholds[1] = ThresholdOf(Value->Threshold2(), u ? u->GetConfig(QStringLiteral("thresholdCallback2")) : QString());
    FCSType = CSTypeOf(*Value);
}

// Fetched on first use and then kept. This is called while cells are painted; as long as the
// pixmap is null, the next call asks the host again.
QPixmap TWLDomain::Icon()
{
    if (FIcon.isNull() && FSource)
        if (IWaitingListsHost* host = WaitingListsHost())
            FIcon = host->DomainIcon(FSource->Media(), FSource->Direction(), QStringLiteral("push"), QString());
    return FIcon;
}

TWLDomainList::~TWLDomainList()
{
    Clear();
}

TWLDomain* TWLDomainList::GetByDBName(const QString& DBName) const
{
    for (TWLDomain* d : FItems)
        if (d->DBName() == DBName)
            return d;
    return nullptr;
}

// Only takes the domain out of the list. It deletes nothing, even in a list that owns its items.
void TWLDomainList::Remove(TWLDomain* Domain)
{
    std::erase(FItems, Domain);
}

void TWLDomainList::Clear()
{
    if (FOwns)
        for (TWLDomain* d : FItems)
            delete d;
    FItems.clear();
}

// ---- TWaitingListBaseFrm ------------------------------------------------------------------------

TWaitingListBaseFrm::TWaitingListBaseFrm(TPanelManager* Owner)
    : TBasePanel(Owner)
    , sgContacts(new TQxGridFrame(this))
    , miCloseMail(new QAction(this))
    , miAutoSort(new QAction(this))
    , RedrawTimer(new QTimer(this))
{
    setMinimumHeight(77);
    sgContacts->setObjectName(QStringLiteral("sgContacts"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sgContacts);
    sgContacts->Grid->SetOptions(sgContacts->Grid->Options() | goColSizing);
    sgContacts->Grid->setCursor(Qt::DragMoveCursor);
    // Not read-only: a double-click or Enter on a row reaches the edit event, which asks for the
    // contact and never gives an editor (a read-only frame would never raise it).
    sgContacts->SetButtonsMode(gbmNone);
    miCloseMail->setObjectName(QStringLiteral("miCloseMail"));
    miCloseMail->setIcon(WaitingListImage(wliCloseMail));
    miAutoSort->setObjectName(QStringLiteral("miAutoSort"));
    miAutoSort->setCheckable(true);
    sgContacts->pumGrid->addSeparator();
    sgContacts->pumGrid->addAction(miCloseMail);
    sgContacts->pumGrid->addAction(miAutoSort);
    connect(miCloseMail, &QAction::triggered, this, [this] { miCloseMailClick(); });
    connect(miAutoSort, &QAction::triggered, this, [this] { miAutoSortClick(); });
    // A contact's cell is painted whole by the handler (background first), so the frame's drawing
    // under it is skipped: it would lay out the cell's text only to have it covered.
    sgContacts->Grid->OnDrawCell = [this](QObject* S, int C, int R, const QRect& Rect, TGridDrawState St) {
        // The frame still draws the headers, rows without a contact and everything asked for while
        // there is no canvas.
        if (R < sgContacts->Grid->FixedRows() || !sgContacts->Grid->Canvas()
            || !dynamic_cast<TWaitingListContact*>(sgContacts->QxObjects(R)))
            sgContacts->GridDrawCell(S, C, R, Rect, St);
        sgContactsGridDrawCell(C, R, Rect);
    };
    // A contact's cells are written by the handler above: the frame draws no text under them.
    sgContacts->OnDrawCell = [this](QObject*, int, int ARow, const QRect&, TGridDrawState, QString& Text) {
        if (ARow >= sgContacts->Grid->FixedRows() && sgContacts->QxObjects(ARow))
            Text.clear();
    };
    // What a screen reader reads where the grid paints pictures: the headers of the picture
    // columns by what they show, and the domain column's cells by the domain's name (the cell's
    // own text is a picture's number).
    sgContacts->Grid->OnGetAccName = [this](QObject*, int ACol, int, QString& Name) {
        // A name the grid has found itself, such as a header's caption, is kept.
        if (!Name.isEmpty())
            return;
        // The merged list's picture column shows each contact's domain.
        if (dynamic_cast<TTypedContactDataColumn*>(sgContacts->ColObject(ACol))) {
            Name = QStringLiteral("Domain");
            return;
        }
        // No contact is needed here: merged columns were dealt with above and a plain column gives
        // its key without one. A null key therefore means a column without a column object.
        const TContactDataColumnKey* key = GetColumnKey(ACol, nullptr);
        if (!key)
            Name = QStringLiteral("Domain");
        else if (key->KeyType() == skColourTime)
            Name = QStringLiteral("Waiting time");
        else if (key->KeyType() == skMailPreview)
            Name = QStringLiteral("Mail");
        else if (key->KeyType() == skWorkItemPreview)
            Name = QStringLiteral("Work item");
    };
    sgContacts->Grid->OnGetAccValue = [this](QObject* Sender, int ACol, int ARow, QString& Value) {
        // A header reads as its name (a cell is read by its value).
        if (ARow < sgContacts->Grid->FixedRows()) {
            sgContacts->Grid->OnGetAccName(Sender, ACol, ARow, Value);
            return;
        }
        auto* c = dynamic_cast<TWaitingListContact*>(sgContacts->QxObjects(ARow));
        if (!c)
            return;
        const TContactDataColumnKey* key = GetColumnKey(ACol, c);
        // No key means the picture of the domain, which is read out as the domain's display text.
        if (!key) {
            if (TQxObject* d = c->Domain())
                Value = d->GetDisplayText();
        } else if (key->KeyType() == skMailPreview || key->KeyType() == skWorkItemPreview) {
            Value = c->Media() == QLatin1String("email") ? QStringLiteral("Mail") : QString();
        } else if (key->KeyType() == skColourTime) {
            Value.clear();
        }
    };
    // The interval is the unit of Timestamp: the values 30 and 300 used below are seconds only
    // because the timer ticks once a second.
    RedrawTimer->setInterval(1000);
    connect(RedrawTimer, &QTimer::timeout, this, [this] { RedrawTimerTimer(); });
    // Clicks and keys meet the rows settled (see eventFilter).
    sgContacts->Grid->installEventFilter(this);
    // Both need the filter, as mouse events go to the viewport and key presses to the grid itself.
    sgContacts->Grid->viewport()->installEventFilter(this);
}

bool TWaitingListBaseFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    // A drain's bracket stays open until the event loop's next turn, and the window system's
    // input may come first: the grid, still updating, would drop a double-click's or Enter's ask
    // (and place a click among rows not yet sorted). The bracket is closed before such input.
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        // The event is not swallowed: it goes on to the grid, which by then has its rows in their
        // places.
        if (FDrainOpen)
            CloseDrainBracket();
        break;
    default:
        break;
    }
    return TBasePanel::eventFilter(Watched, Event);
}

TWaitingListBaseFrm::~TWaitingListBaseFrm()
{
    // The grid's rows point at the contacts: they go first.
    sgContacts->Grid->OnDrawCell = nullptr;
    // The filter goes before the teardown, so input can no longer lead into a panel that is being
    // destroyed.
    sgContacts->Grid->removeEventFilter(this);
    sgContacts->Grid->viewport()->removeEventFilter(this);
    ClearGrid();
}

void TWaitingListBaseFrm::OnCreate()
{
    TBasePanel::OnCreate();
    OnCloseQuery = [this](TBasePanel*, bool& CanClose) { PanelCloseQuery(CanClose); };
    SetGuiModeControlVisible(true);
    SetCloseBtnVisible(true);
    TAgentRegistry reg;
    FDesiredHeight = reg.GetSupportFunctionDesiredHeight(Name());
    FContactHasBeenRetrieved = false;
    miCloseMail->setText(QStringLiteral("Close contact"));
    miAutoSort->setText(QStringLiteral("Sort automatically"));
    sgContacts->OnCellHint = [this](QObject*, int C, int R, THintInfo& H) { GridCellHint(C, R, H); };
    sgContacts->OnMenuPopup = [this](QObject*) { GridMenuPopup(); };
    sgContacts->OnEditCell = [this](QObject*, int C, int R, QWidget*& E) { GridCellEdit(C, R, E); };
    sgContacts->OnHeaderClick = [this](QObject*, int C, Qt::KeyboardModifiers S, bool D, bool& A) {
        GridHeaderClick(C, S, D, A);
    };
    sgContacts->SetFastFind(false);
    // Started last, when the grid's handlers are set.
    RedrawTimer->start();
}

void TWaitingListBaseFrm::OnDestroy()
{
    TAgentUser* u = AgentUser();
    if (FDesiredHeight != 0 && u && u->IsSettingOn(QStringLiteral("auto_min_supfunc"))) {
        TAgentRegistry reg;
        reg.SetSupportFunctionDesiredHeight(Name(), FDesiredHeight);
    }
    RedrawTimer->stop();
    // First the rows, then the index, then the contacts themselves, so nothing is left pointing at
    // a freed contact.
    ClearGrid();
    FById.clear();
    FOriginalRows.clear();
    FColumns.reset();
    FTypedColumns.reset();
    TBasePanel::OnDestroy();
}

// Hiding the panel takes back the call for attention. A contact announced while it is hidden sets
// it again.
void TWaitingListBaseFrm::AfterHidePanel()
{
    TBasePanel::AfterHidePanel();
    SetSignals(Signals() & ~SignalBit(tsExclamation));
}

// The sort state is read from the grid's columns, so it has to be stored before the grid is
// cleared.
void TWaitingListBaseFrm::SelfClose()
{
    StoreSortState();
    ClearGrid();
    TBasePanel::SelfClose();
}

// Empties the grid and the text caches but not FOriginalRows or FById; whoever wants the contacts
// gone clears those afterwards.
void TWaitingListBaseFrm::ClearGrid()
{
    // These pointers would outlive the contacts. An open bracket is ended here without sorting or
    // growing columns, and with the flag down the zero timer still pending finds nothing to do.
    FDrainAdded.clear();
    if (FDrainOpen) {
        FDrainOpen = false;
        sgContacts->EndUpdate(false, false);
    }
    sgContacts->BeginUpdate(false);
    // The rows let go of their contacts one by one before the grid is cleared.
    for (int r = sgContacts->RowCount() - 1; r >= sgContacts->Grid->FixedRows(); --r)
        sgContacts->SetQxObjects(r, nullptr);
    sgContacts->Clear();
    FCellTexts.clear();
    FSharedTexts.clear();
    sgContacts->EndUpdate(false, false);
}

// The key is the DBName of the sorted column, which for merged columns is the number SetUpColumns
// gave them. An unsorted grid stores an empty text; without a user nothing is stored.
void TWaitingListBaseFrm::StoreSortState()
{
    TAgentUser* u = AgentUser();
    if (!u)
        return;
    QString key;
    const int col = sgContacts->SortColumn();
    if (sgContacts->Sorted() && col >= 0)
        if (auto* c = dynamic_cast<TQxObject*>(sgContacts->ColObject(col)))
            key = c->DBName();
    u->SetWaitingListSortKeyAndDirection(
        Name(), FormatSortState(sgContacts->Sorted(), key, sgContacts->SortForward(), miAutoSort->isChecked()));
}

// The base panel has no domains of its own. Derived panels call this first, so that the grid is
// empty before they let go of their domains, and then add their names.
QStringList TWaitingListBaseFrm::TakeDomainNames()
{
    ClearGrid();
    return {};
}

// Closing is not refused here. The query is used as the moment to clear the panel and to
// unsubscribe its domains.
void TWaitingListBaseFrm::PanelCloseQuery(bool& CanClose)
{
    CanClose = true;
    const QStringList names = TakeDomainNames();
    if (TQxAgent* agent = Agent())
        agent->Send(std::make_unique<MUnsubscribeWLs>(names));
}

// Builds the grid's columns from FColumns if it is set, else from FTypedColumns, and restores the
// stored sort. With neither list the grid keeps one column without an object.
void TWaitingListBaseFrm::SetUpColumns()
{
    TAgentUser* u = AgentUser();
    const TWLSortState state = ParseSortState(u ? u->GetWaitingListSortKeyAndDirection(Name()) : QString());
    // A stored state without automatic sorting switches nothing off here.
    if (state.AutoSort) {
        miAutoSort->setChecked(true);
        miAutoSort->setVisible(true);
        sgContacts->SetAutoSort(true);
    }
    // The grid lets go of the old column objects before they are freed.
    DropColumnObjects();
    const int n = FColumns ? FColumns->Count() : FTypedColumns ? FTypedColumns->Count() : 0;
    sgContacts->SetColCount(std::max(1, n));
    int sortCol = -1;
    for (int c = 0; c < n; ++c) {
        TContactDataColumnBase* col = FColumns ? static_cast<TContactDataColumnBase*>(FColumns->Item(c))
                                               : FTypedColumns->Item(c);
        sgContacts->SetColObject(c, col);
        sgContacts->SetColWidth(c, col->Width());
        if (FColumns) {
            const TContactDataColumnKey* key = FColumns->Item(c)->Key();
            switch (key->KeyType()) {
            case skColourTime:
            case skMailPreview:
            case skWorkItemPreview: sgContacts->SetCaptions(c, QString()); break;
            case skTarget: sgContacts->SetCaptions(c, QStringLiteral("Waiting list")); break;
            default: sgContacts->SetCaptions(c, col->GuiName()); break;
            }
        } else {
            // Must come before the comparison with the stored key. A column of index 2 is named
            // "2", and a stored "2:1;0" finds it again.
            col->SetDBName(QString::number(col->Index()));
            // A column of several kinds of contact is headed by what its keys show for each.
            sgContacts->SetCaptions(c, TypedColumnCaption(*FTypedColumns->Item(c)));
        }
        // The first column with the stored name wins. A key no column has any more leaves the grid
        // unsorted.
        if (sortCol < 0 && !state.Key.isEmpty() && col->DBName() == state.Key)
            sortCol = c;
    }
    // Sorted only now, when all the columns have their objects.
    if (sortCol >= 0)
        sgContacts->Sort(sortCol, state.Forward);
}

// To be called before the column lists are replaced or reset, because the grid's pointers to their
// items do not keep them alive.
void TWaitingListBaseFrm::DropColumnObjects()
{
    for (int c = 0; c < sgContacts->ColCount(); ++c)
        sgContacts->SetColObject(c, nullptr);
}

// A plain column has one key for all contacts. A merged one chooses by the kind of the contact's
// domain and gives null without a contact, without a domain or when it has no key for that kind.
// The drawing code takes null as "show the domain's icon".
TContactDataColumnKey* TWaitingListBaseFrm::GetColumnKey(int Col, const TWaitingListContact* Contact) const
{
    TObject* obj = sgContacts->ColObject(Col);
    if (auto* single = dynamic_cast<TContactDataColumn*>(obj))
        return single->Key();
    if (auto* typed = dynamic_cast<TTypedContactDataColumn*>(obj)) {
        const auto* domain = Contact ? dynamic_cast<const TWLDomain*>(Contact->Domain()) : nullptr;
        return domain ? typed->GetKey(domain->CSType()) : nullptr;
    }
    return nullptr;
}

// The target column shows the name of the contact's domain; other keys are looked up in the data
// the contact brought along.
QString TWaitingListBaseFrm::CellText(const TWaitingListContact& Contact, const TContactDataColumnKey& Key) const
{
    if (Key.KeyType() == skTarget) {
        const TQxObject* domain = Contact.Domain();
        return domain ? domain->GuiName() : QString();
    }
    return Contact.GetUdataValueGUIName(Key.DBName());
}

// If the server reads 10:00:05 when the local clock stands at 08:00:00 UTC, the offset is 2 hours
// and 5 seconds, and half a second later the result is 10:00:05.5. Zone and clock difference are
// both contained in that one number.
QDateTime TWaitingListBaseFrm::CurrentDateTime()
{
    // The server's clock is read once a tick; in between the local clock runs on from it. The
    // result is the wall-clock time as UTC (no time-zone look-up per contact).
    const auto wallOffset = [](const QDateTime& Wall) {
        return QDateTime(Wall.date(), Wall.time(), Qt::UTC).toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch();
    };
    // RedrawTimerTimer lowers this flag at each tick, so the host is asked at most once between
    // two ticks, however many contacts are computed.
    if (!FOffsetRead) {
        FOffsetRead = true;
        // The local wall clock is the fallback when there is no host or the host cannot tell the
        // time.
        FServerOffsetMs = wallOffset(QDateTime::currentDateTime());
        QDateTime server;
        if (IWaitingListsHost* host = WaitingListsHost()) {
            if (host->DateTimeGetNow(server))
                FServerOffsetMs = wallOffset(server);
            else
                Log(TLogType::Error, QStringLiteral("TWaitingListBaseFrm"), QStringLiteral("GetCurrentDateTime"),
                    QStringLiteral("Failed to get database time"));
        }
    }
    return QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() + FServerOffsetMs, Qt::UTC);
}

quint32 TWaitingListBaseFrm::ComputeColour(const TWaitingListContact& Contact)
{
    // Saves the clock reading for contacts without a scheduled time.
    if (Contact.ScheduledTime().isEmpty())
        return WLColourNone;
    // A contact without a domain gets 0 for both thresholds and so turns red as soon as it is due.
    const auto* domain = dynamic_cast<const TWLDomain*>(Contact.Domain());
    bool invalid = false;
    const quint32 c = ComputeWaitingColour(Contact.ScheduledTime(), CurrentDateTime(), domain ? domain->Threshold1() : 0,
                                           domain ? domain->Threshold2() : 0, &invalid);
    return c;
}

void TWaitingListBaseFrm::OpenDrainBracket()
{
    // One bracket across a drain of the agent's queue: the burst sorts and paints once.
    if (FDrainOpen)
        return;
    FDrainOpen = true;
    sgContacts->BeginUpdate(true);
    // The zero timer fires once the events now queued have been handled. If input closed the
    // bracket earlier, the call finds it closed, or ends a newer bracket a little sooner.
    QTimer::singleShot(0, this, [this] { CloseDrainBracket(); });
}

void TWaitingListBaseFrm::CloseDrainBracket()
{
    if (!FDrainOpen)
        return;
    // Lowered first, because UpdateCaption only notes that it is due while the flag is up.
    FDrainOpen = false;
    if (FCaptionDirty)
        UpdateCaption();
    std::vector<TWaitingListContact*> added;
    // Leaves FDrainAdded empty for the next bracket while this one works on its own copy.
    added.swap(FDrainAdded);
    // Without automatic sorting new rows stay where they were added.
    if (!sgContacts->AutoSort())
        sgContacts->MarkUnsorted();
    GrowColumnsToTexts(added);
    // A few rows into a long sorted list go to their places; a burst sorts once.
    const int rows = sgContacts->RowCount() - sgContacts->Grid->FixedRows();
    // The count includes the new rows. Among 100 rows, 3 new ones (3 * 16 = 48) are placed one at
    // a time, while 7 (7 * 16 = 112) leave the work to one sort of the whole list.
    if (sgContacts->Sorted() && !added.empty() && int(added.size()) * 16 < rows) {
        for (TWaitingListContact* c : added)
            sgContacts->PlaceRowSorted(sgContacts->RowOf(c));
        sgContacts->EndUpdateInOrder(0);
        return;
    }
    sgContacts->EndUpdate(false, false);
}

void TWaitingListBaseFrm::GrowColumnsToTexts(const std::vector<TWaitingListContact*>& Added)
{
    // A text column narrower than a new row's text grows to it while the grid has room to spare
    // (its columns end short of its right edge): no name cut with the list half empty. Measured in
    // bold, as a new contact is drawn, with the 2 pixels the cell keeps at either side.
    TStringGrid* grid = sgContacts->Grid;
    if (Added.empty() || !grid->isVisible())
        return;
    // A viewport of 400 pixels with columns of 100 and 150 and lines of 1 pixel has 400 - 101 -
    // 151 = 148 to give away.
    int room = grid->viewport()->width();
    for (int c = 0; c < grid->ColCount(); ++c)
        room -= grid->ColWidths(c) + grid->GridLineWidth();
    if (room <= 0)
        return;
    QFont bold = grid->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    for (int c = 0; c < grid->ColCount() && room > 0; ++c) {
        int need = 0;
        for (TWaitingListContact* contact : Added) {
            const int row = sgContacts->RowOf(contact);
            const TContactDataColumnKey* key = row < 0 ? nullptr : GetColumnKey(c, contact);
            // Only plain text columns grow; picture columns and the waiting list's name keep their
            // width.
            if (!key || key->KeyType() != skNone)
                continue;
            QString text = grid->Cells(c, row);
            for (QChar& ch : text)
                if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::LineSeparator)
                    ch = QLatin1Char(' ');
            // Four pixels for the two margins and one to spare, so that the text is not shortened
            // at the exact width.
            need = std::max(need, fm.horizontalAdvance(text) + 5);
        }
        const int width = grid->ColWidths(c);
        if (need > width) {
            // The room goes to the columns from left to right: one of 100 that needs 180 with 50
            // left grows to 150, and the loop ends. No column is made narrower here.
            const int grow = std::min(need - width, room);
            sgContacts->SetColWidth(c, width + grow);
            room -= grow;
        }
    }
}

void TWaitingListBaseFrm::AddContactRow(TWaitingListContact* Contact)
{
    // Computed before the row exists, so its first painting already shows the right colour.
    Contact->SetCurrentColour(ComputeColour(*Contact));
    OpenDrainBracket();
    // CloseDrainBracket reads this list to place the new rows and to widen columns. Each removal
    // must take the contact out of it again.
    FDrainAdded.push_back(Contact);
    const int row = sgContacts->AddRow(Contact);
    // A burst adds thousands of rows: the contact's domain is found once per row, and each column
    // is of the one kind SetUpColumns gave them all (single keys, or keys by contact type). The
    // keys are read from the grid's column objects as they are now, never kept across rows.
    const auto* domain = dynamic_cast<const TWLDomain*>(Contact->Domain());
    for (int c = 0; c < sgContacts->ColCount(); ++c) {
        TObject* obj = sgContacts->ColObject(c);
        if (!obj)
            continue;
        TContactDataColumnKey* key = nullptr;
        // The casts are unchecked and rely on SetUpColumns having filled all columns from the same
        // list that is tested here.
        if (FColumns)
            key = static_cast<TContactDataColumn*>(obj)->Key();
        else if (domain)
            key = static_cast<TTypedContactDataColumn*>(obj)->GetKey(domain->CSType());
        // A column without a key holds the number of the contact's kind as its text; the drawing
        // puts the icon there instead.
        if (key)
            sgContacts->SetCell(c, row, CellText(*Contact, *key));
        else
            sgContacts->SetCell(c, row, QString::number(domain ? int(domain->CSType()) : 0));
    }
}

// The contact must not be null and should have its domain set, since colour, cell texts and icon
// depend on it. Both panels see to this before they call.
void TWaitingListBaseFrm::AnnounceContactBase(std::unique_ptr<TWaitingListContact> Contact)
{
    Log(TLogType::Error, QStringLiteral("TWaitingListBaseFrm"), QStringLiteral("AnnounceContact"), QString());
    // Taken before the move, which leaves Contact empty; ownership then lies with FOriginalRows.
    TWaitingListContact* c = Contact.get();
    // A contact announced again replaces the one shown.
    if (FById.contains(c->ContactId()))
        RemoveContactById(c->ContactId());
    FOriginalRows.push_back(std::move(Contact));
    FById.insert(c->ContactId(), c);
    AddContactRow(c);
    c->SetNew(true);
    UpdateCaption();
    // A visible panel shows the new row itself, so only a hidden one raises the signal.
    // UpdateCaption takes it back when no contact is new.
    if (Hidden())
        SetSignals(Signals() | SignalBit(tsExclamation));
}

// The entries are keyed by the contact's address and have to go before it is freed, or they would
// stay behind under an address that a later contact may get.
void TWaitingListBaseFrm::ForgetCellTexts(const TWaitingListContact* Contact)
{
    if (FCellTexts.isEmpty())
        return;
    for (int col = 0; col < sgContacts->ColCount(); ++col)
        FCellTexts.remove({Contact, col});
}

TWaitingListContact* TWaitingListBaseFrm::FindContact(int ContactId) const
{
    return FById.value(ContactId, nullptr);
}

// Test runs twice for a contact, once for its row and once for its owner, and must give the same
// answer both times. The caption is left to the caller.
void TWaitingListBaseFrm::RemoveContactsIf(const std::function<bool(const TWaitingListContact&)>& Test)
{
    OpenDrainBracket();
    // From the bottom up, so that deleting a row does not shift the ones still to be looked at.
    for (int r = sgContacts->RowCount() - 1; r >= sgContacts->Grid->FixedRows(); --r)
        if (auto* c = dynamic_cast<TWaitingListContact*>(sgContacts->QxObjects(r)); c && Test(*c))
            sgContacts->DelRow(r);
    for (auto it = FOriginalRows.begin(); it != FOriginalRows.end();) {
        if (Test(**it)) {
            ForgetCellTexts(it->get());
            FById.remove((*it)->ContactId());
            // A contact can arrive and leave within one drain; without this, CloseDrainBracket
            // would use a freed pointer.
            std::erase(FDrainAdded, it->get());
            it = FOriginalRows.erase(it);
        } else {
            ++it;
        }
    }
}

// An unknown id is ignored. Row, cached texts, index and drain list let go of the contact before
// FOriginalRows frees it.
void TWaitingListBaseFrm::RemoveContactById(int ContactId)
{
    TWaitingListContact* c = FindContact(ContactId);
    if (!c)
        return;
    OpenDrainBracket();
    const int row = sgContacts->RowOf(c);
    if (row >= 0)
        sgContacts->DelRow(row);
    ForgetCellTexts(c);
    FById.remove(ContactId);
    std::erase(FDrainAdded, c);
    const auto it = std::find_if(FOriginalRows.begin(), FOriginalRows.end(),
                                 [c](const auto& p) { return p.get() == c; });
    if (it != FOriginalRows.end())
        FOriginalRows.erase(it);
    UpdateCaption();
}

// Shortens the gray phase after a failed ask: 300 seconds become 30, while a contact with 12 left
// keeps its 12. The result tells whether this panel has the contact at all.
bool TWaitingListBaseFrm::AskForContactFailedById(int ContactId)
{
    TWaitingListContact* c = FindContact(ContactId);
    if (!c)
        return false;
    if (c->Timestamp() > 30)
        c->SetTimestamp(30);
    return true;
}

void TWaitingListBaseFrm::UpdateCaption()
{
    // Inside a drain the caption waits for its end.
    if (FDrainOpen) {
        FCaptionDirty = true;
        return;
    }
    FCaptionDirty = false;
    int n = 0;
    for (const auto& c : FOriginalRows)
        n += c->New() ? 1 : 0;
    SetCaption(WaitingListCaption(FTitle, n));
    // The table is named as its panel (a screen reader meets it by that name).
    sgContacts->Grid->setAccessibleName(FTitle);
    // With no new contact left there is nothing to call attention to.
    if (n == 0)
        SetSignals(Signals() & ~SignalBit(tsExclamation));
}

void TWaitingListBaseFrm::RedrawTimerTimer()
{
    // Makes the next colour computed read the server's clock again.
    FOffsetRead = false;
    bool any = false;
    TStringGrid* grid = sgContacts->Grid;
    // Begins at the first row in view and ends at the first row without a contact.
    for (int r = std::max(grid->TopRow(), grid->FixedRows()); r < grid->RowCount(); ++r) {
        auto* c = dynamic_cast<TWaitingListContact*>(sgContacts->QxObjects(r));
        if (!c)
            break;
        bool marked = false;
        // A contact not drawn so far stands at -1 and is not counted down. Reaching 0 ends both
        // the gray of an ask and the bold of a new contact.
        if (c->Timestamp() > 0) {
            c->SetTimestamp(c->Timestamp() - 1);
            if (c->Timestamp() == 0) {
                c->SetAskedFor(false);
                c->SetNew(false);
                marked = true;
            }
        }
        if (!c->ScheduledTime().isEmpty()) {
            // The old colour is kept only for the comparison: a row is repainted when its colour
            // has changed, not at each tick.
            c->SetPreviousColour(c->CurrentColour());
            c->SetCurrentColour(ComputeColour(*c));
            marked = marked || c->CurrentColour() != c->PreviousColour();
        }
        if (marked) {
            sgContacts->InvalidateRow(r);
            any = true;
        }
    }
    // A contact may just have stopped being new, which changes the count in the title.
    if (any)
        UpdateCaption();
}

// Paints a contact's cell completely, background first, and also starts the clock of a new
// contact: the 30 seconds run from the first time it is drawn, not from its arrival.
void TWaitingListBaseFrm::sgContactsGridDrawCell(int ACol, int ARow, const QRect& Rect)
{
    TStringGrid* grid = sgContacts->Grid;
    if (ARow < grid->FixedRows())
        return;
    auto* c = dynamic_cast<TWaitingListContact*>(sgContacts->QxObjects(ARow));
    QPainter* p = grid->Canvas();
    if (!c || !p)
        return;
    QColor back(Qt::white);
    QColor text(Qt::black);
    bool bold = false;
    // An ask outranks the other states: the text turns gray, and is bold only if the contact is
    // new.
    if (c->AskedFor()) {
        text = QColor(0x80, 0x80, 0x80);
        bold = c->New();
    } else if (c->Timestamp() == -1) {
        // First drawn: new for 30 seconds from now.
        c->SetTimestamp(30);
        c->SetNew(true);
        bold = true;
    } else if (c->Timestamp() > 0) {
        bold = true;
    }
    if (ARow == grid->Row()) {
        back = palette().color(QPalette::Highlight);
        // Lightness runs from 0 to 255. Black text on a highlight of lightness 200 stays black; at
        // 100 the difference is below 153 and the palette's text colour for highlights is used.
        const int d = std::abs(back.lightness() - text.lightness());
        if (d < 153)
            text = palette().color(QPalette::HighlightedText);
    }
    // Font, pen and clip set for this cell must not reach the next one; the restore at the end
    // takes them back.
    p->save();
    p->fillRect(Rect, back);
    const TContactDataColumnKey* key = GetColumnKey(ACol, c);
    auto* domain = dynamic_cast<TWLDomain*>(c->Domain());
    if (!key) {
        // The fallback column of a grid without column lists has no object, and it gets no icon.
        if (domain && sgContacts->ColObject(ACol)) {
            const QPixmap icon = domain->Icon();
            if (!icon.isNull())
                p->drawPixmap(Rect.left() + (Rect.width() - icon.width()) / 2,
                              Rect.top() - (domain->CSType() == cstIVR ? 3 : 0), icon);
        }
    } else if (key->KeyType() == skColourTime) {
        // No bar is drawn for a contact without a colour, nor when the bar would have the colour
        // of the background.
        if (c->CurrentColour() != WLColourNone && FromTColor(c->CurrentColour()) != back)
            p->fillRect(Rect.adjusted(4, 4, -4, -4), FromTColor(c->CurrentColour()));
    } else if (key->KeyType() == skMailPreview) {
        if (c->Media() == QLatin1String("email")) {
            const QPixmap icon = WaitingListImage(wliMail).pixmap(16, 16);
            p->drawPixmap(Rect.left() + (Rect.width() - icon.width()) / 2, Rect.top() + 1, icon);
        }
    } else if (key->KeyType() == skWorkItemPreview) {
        if (c->Media() == QLatin1String("email")) {
            const TWaitingListImage which = c->WorkItemSource() == QLatin1String("twitter")    ? wliTwitter
                                            : c->WorkItemSource() == QLatin1String("facebook") ? wliFacebook
                                                                                               : wliWorkItem;
            const QPixmap icon = WaitingListImage(which).pixmap(16, 16);
            p->drawPixmap(Rect.left() + (Rect.width() - icon.width()) / 2 + 2, Rect.top() + 1, icon);
        }
    } else {
        QFont f = grid->font();
        f.setBold(bold);
        p->setFont(f);
        p->setPen(text);
        const QRect r = Rect.adjusted(2, 2, -2, 0);
        const QString cell = grid->Cells(ACol, ARow);
        TCellText& t = FCellTexts[{c, ACol}];
        // The layout is built anew only when the cell's text, width or weight has changed;
        // otherwise painting reuses the prepared one.
        if (t.Width != r.width() || t.Bold != bold || t.Source != cell) {
            t.Source = cell;
            t.Width = r.width();
            t.Bold = bold;
            // Width and weight share one number: 100 pixels plain is 200 and bold is 201, so no
            // two combinations meet. Contacts with equal texts share one layout by this key.
            const std::pair<QString, int> shared{cell, r.width() * 2 + (bold ? 1 : 0)};
            if (const auto found = FSharedTexts.constFind(shared); found != FSharedTexts.cend()) {
                t.Text = *found;
            } else {
                // Measured with the font set above, so a bold text is shortened by its bold width.
                QString line = p->fontMetrics().elidedText(cell, Qt::ElideRight, r.width());
                // One line, as the rectangle's single-line drawing showed it.
                for (QChar& ch : line)
                    if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::LineSeparator)
                        ch = QLatin1Char(' ');
                t.Text = QStaticText();
                t.Text.setText(line);
                t.Text.setTextFormat(Qt::PlainText);
                t.Text.prepare(QTransform(), f);
                // Bounded: a long list of distinct texts starts the shared ones afresh.
                if (FSharedTexts.size() >= 4096)
                    FSharedTexts.clear();
                FSharedTexts.insert(shared, t.Text);
            }
        }
        // Narrows the clip already in force instead of replacing it, so the text cannot leave the
        // cell or the area being painted.
        p->setClipRect(r, Qt::IntersectClip);
        p->drawStaticText(r.topLeft(), t.Text);
    }
    p->restore();
}

// A merged column's hint names the key before the value, as "Name = value", because its header may
// stand for several; a plain column gives the value alone. Without a contact or a key the hint
// stays empty.
void TWaitingListBaseFrm::GridCellHint(int ACol, int ARow, THintInfo& HintInfo)
{
    HintInfo.HintStr.clear();
    auto* c = ARow >= sgContacts->Grid->FixedRows() ? dynamic_cast<TWaitingListContact*>(sgContacts->QxObjects(ARow))
                                                    : nullptr;
    if (!c)
        return;
    TObject* obj = sgContacts->ColObject(ACol);
    const TContactDataColumnKey* key = nullptr;
    QString hint;
    if (dynamic_cast<TTypedContactDataColumn*>(obj)) {
        key = GetColumnKey(ACol, c);
        if (key)
            hint = (key->KeyType() == skTarget ? QStringLiteral("Waiting list") : key->GuiName()) + QStringLiteral(" = ");
    } else if (auto* single = dynamic_cast<TContactDataColumn*>(obj)) {
        key = single->Key();
    }
    if (!key)
        return;
    const QString cell = sgContacts->Cells(ACol, ARow);
    // An empty cell falls back to the value in the contact's own data.
    hint += cell.isEmpty() ? CellText(*c, *key) : cell;
    if (!hint.isEmpty())
        HintInfo.HintStr = WrapHintText(hint, 80);
}

// Decides afresh at each opening which entries apply. Automatic sorting is offered only while the
// grid is sorted.
void TWaitingListBaseFrm::GridMenuPopup()
{
    miAutoSort->setVisible(sgContacts->Sorted());
    bool closeMail = false;
    IWaitingListsHost* host = WaitingListsHost();
    if (host && host->HasUseRight(QStringLiteral("closeEmailIV"))) {
        TStringGrid* grid = sgContacts->Grid;
        // Closing is offered only when the mouse is over a cell below the headers and the selected
        // contact is an e-mail. Opened from the keyboard with the mouse elsewhere, the menu leaves
        // it out.
        const QPoint pos = grid->viewport()->mapFromGlobal(QCursor::pos());
        const TGridCoord cell = grid->MouseCoord(pos.x(), pos.y());
        auto* c = dynamic_cast<TWaitingListContact*>(sgContacts->QxObject());
        closeMail = cell.X >= 0 && cell.X < grid->ColCount() && cell.Y >= grid->FixedRows() && c
                    && c->Media() == QLatin1String("email");
    }
    miCloseMail->setVisible(closeMail);
    if (sgContacts->pmiStdExport)
        sgContacts->pmiStdExport->setVisible(false);
}

void TWaitingListBaseFrm::miAutoSortClick()
{
    // The action toggled its own check already.
    sgContacts->SetAutoSort(miAutoSort->isChecked());
    sgContacts->Invalidate();
}

void TWaitingListBaseFrm::miCloseMailClick()
{
    auto* c = dynamic_cast<TWaitingListContact*>(sgContacts->QxObject());
    if (!c)
        return;
    auto* dialog = new TOkCancelWLCloseEmailFrm(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The request carries a copy of the id, so the contact may leave the list while the dialog is
    // open. The dialog is not waited for and deletes itself on closing.
    dialog->SetCloseEmailMsg(std::make_unique<MDeleteEmails>(QStringList{QString::number(c->ContactId())}));
    FCloseDialog = dialog;
    dialog->show();
}

void TWaitingListBaseFrm::GridCellEdit(int ACol, int ARow, QWidget*& Editor)
{
    Q_UNUSED(ACol);
    // Leaving this null means the grid opens no editor; the edit event serves only as the wish to
    // have the contact.
    Editor = nullptr;
    auto* c = ARow >= sgContacts->Grid->FixedRows() ? dynamic_cast<TWaitingListContact*>(sgContacts->QxObjects(ARow))
                                                    : nullptr;
    if (!FAskForContactEnabled || !c)
        return;
    // An ask ends the "new" state at once, so the count in the title drops before the server has
    // answered.
    if (c->New()) {
        c->SetNew(false);
        UpdateCaption();
    }
    c->SetAskedFor(true);
    // The row stays gray for up to 300 ticks, about five minutes, unless AskForContactFailedById
    // shortens it.
    c->SetTimestamp(300);
    // The wait handles the server's messages: the contact may leave and the panel close meanwhile.
    const int id = c->ContactId();
    // All that the log needs afterwards is copied now, since neither the contact nor its domain
    // may be touched after the wait.
    const auto* domain = dynamic_cast<const TWLDomain*>(c->Domain());
    const QString domainName = domain ? domain->DBName() : QString();
    const QString domainText = domain ? domain->DisplayText() : QString();
    sgContacts->Invalidate();
    // Tells after the wait whether the panel still exists; without that test the flag and the
    // repaint below could write to freed memory.
    QPointer<TWaitingListBaseFrm> self(this);
    TQxAgent* agent = Agent();
    // A refusal ("operationFailed") unlocks as well: it is no success.
    const bool ok = agent && agent->SendLockAndWait(std::make_unique<MAskForContact>(id, domainName))
                    && !agent->LastWaitRefused();
    if (!self)
        return;
    if (ok)
        FContactHasBeenRetrieved = true;
    else
        Log(TLogType::Error, QStringLiteral("TWaitingListBaseFrm"), QStringLiteral("GridCellEdit"),
            QStringLiteral("AskForContact failed"),
            {QStringLiteral("Domain: ") + domainText, QStringLiteral("ContactId: ") + QString::number(id)});
    sgContacts->Invalidate();
}

// The grid calls this on mouse down and again on mouse up, and sorts by itself only if Allow stays
// true. What goes beyond that, arrival order and the automatic flag, is carried out here.
void TWaitingListBaseFrm::GridHeaderClick(int ACol, Qt::KeyboardModifiers Shift, bool Down, bool& Allow)
{
    bool preview = false;
    // Merged columns are of another class, so they do not count as preview columns.
    if (auto* single = dynamic_cast<TContactDataColumn*>(sgContacts->ColObject(ACol)))
        preview = single->Key()->KeyType() == skMailPreview || single->Key()->KeyType() == skWorkItemPreview;
    const bool sortCol = sgContacts->Sorted() && sgContacts->SortColumn() == ACol;
    // Ctrl counts only when neither Shift nor Alt is held with it.
    const THeaderClickOutcome o =
        HeaderClickOutcome(Down, preview, sortCol && !sgContacts->SortForward(), sortCol,
                           (Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ControlModifier,
                           miAutoSort->isChecked());
    Allow = o.Allow;
    if (o.RestoreArrival) {
        // Sorting is switched off first, then the rows are rewritten.
        sgContacts->MarkUnsorted();
        RestoreArrivalOrder();
    }
    if (o.SetAutoSort) {
        // The menu entry and the grid hold the flag separately and have to be set together.
        miAutoSort->setChecked(o.NewAutoSort);
        sgContacts->SetAutoSort(o.NewAutoSort);
    }
}

// Rewrites the rows in the order of FOriginalRows, which keeps the contacts as they arrived.
void TWaitingListBaseFrm::RestoreArrivalOrder()
{
    TQxObject* selected = sgContacts->QxObject();
    sgContacts->BeginUpdate(false);
    int r = sgContacts->Grid->FixedRows();
    std::vector<QStringList> texts;
    std::vector<TWaitingListContact*> rows;
    // All texts are copied before a row is written. With B above A on screen and A first to
    // arrive, writing A into the first row would otherwise destroy B's texts before they were
    // read.
    for (const auto& c : FOriginalRows) {
        const int at = sgContacts->RowOf(c.get());
        if (at < 0)
            continue;
        rows.push_back(c.get());
        texts.push_back(sgContacts->Grid->Rows(at));
    }
    for (size_t i = 0; i < rows.size(); ++i, ++r) {
        sgContacts->Grid->SetRows(r, texts[i]);
        sgContacts->SetQxObjects(r, rows[i]);
    }
    sgContacts->EndUpdate(false, false);
    // The selection follows the contact to its new row instead of staying on the old row number.
    if (selected)
        sgContacts->GoToObject(selected);
}

// ---- TWaitingListFrm ----------------------------------------------------------------------------

TWaitingListFrm::TWaitingListFrm(TPanelManager* Owner) : TWaitingListBaseFrm(Owner)
{
    setObjectName(QStringLiteral("WaitingListFrm"));
}

// FDomain is destroyed before the base destructor runs, so the rows, whose contacts point at it,
// go first.
TWaitingListFrm::~TWaitingListFrm()
{
    ClearGrid();
}

void TWaitingListFrm::OnCreate()
{
    TWaitingListBaseFrm::OnCreate();
    // An empty domain for now; Subscribe gives it its source or its names.
    FDomain = std::make_unique<TWLDomain>();
}

void TWaitingListFrm::OnDestroy()
{
    ClearGrid();
    // The contacts are freed before the domain they point at.
    FOriginalRows.clear();
    FById.clear();
    FDomain.reset();
    TWaitingListBaseFrm::OnDestroy();
}

bool TWaitingListFrm::HasDomainName(const QString& DomainDBName) const
{
    return FDomain && FDomain->DBName() == DomainDBName;
}

// FDomain is kept after its name is taken, unlike the merged panel's list, which is emptied.
QStringList TWaitingListFrm::TakeDomainNames()
{
    QStringList names = TWaitingListBaseFrm::TakeDomainNames();
    if (FDomain)
        names << FDomain->DBName();
    return names;
}

// Ties the panel to one domain: source and names first, then the columns, and the subscription
// last, because it lists the keys of those columns.
void TWaitingListFrm::Subscribe(const QString& Domain, const QString& GuiName)
{
    FTitle = GuiName;
    SetCaption(GuiName);
    if (!FDomain)
        FDomain = std::make_unique<TWLDomain>();
    TDomain* source = nullptr;
    for (TDomain* d : AgentAreaDomains())
        if (d->DBName() == Domain) {
            source = d;
            break;
        }
    FDomain->SetSource(source);
    // A domain outside the agent's area keeps the names it was opened with (the ask names it).
    if (!source) {
        FDomain->SetDBName(Domain);
        FDomain->SetGuiName(GuiName);
    }
    // The grid lets go of the old columns before they are freed.
    DropColumnObjects();
    // Reset before loading, so that after a failure no columns of the previous domain remain.
    FColumns.reset();
    std::unique_ptr<TContactDataColumnList> columns;
    try {
        columns = TContactDataColumnList::CreateFromDB(Domain);
    } catch (const std::exception&) {
        Log(TLogType::Error, QStringLiteral("TWaitingListFrm"), QStringLiteral("OpenDomain"),
            QStringLiteral("Could not get what contactdata to display for domain. It is possible that domain has "
                           "been removed"));
    }
    // May pass null after a failure. The grid then has one bare column, and the subscription below
    // goes out with the fixed keys only.
    UseColumns(std::move(columns));
    QStringList keys;
    for (int c = 0; FColumns && c < FColumns->Count(); ++c)
        keys << FColumns->Item(c)->Key()->DBName();
    // Requested whatever the columns are, since the mail and work item pictures depend on the
    // contact's medium and source, which need not be among the columns.
    keys << QStringLiteral("media") << QStringLiteral("subContactType") << QStringLiteral("workItemSource");
    if (TQxAgent* agent = Agent())
        agent->Send(std::make_unique<MSubscribeWL>(Domain, keys));
    FContactHasBeenRetrieved = false;
}

void TWaitingListFrm::UseColumns(std::unique_ptr<TContactDataColumnList> Columns)
{
    // The assignment below frees the previous list, so the grid must have dropped its pointers by
    // then.
    DropColumnObjects();
    FColumns = std::move(Columns);
    SetUpColumns();
}

void TWaitingListFrm::AnnounceContact(std::unique_ptr<TWaitingListContact> Contact)
{
    if (!Contact)
        return;
    // The panel's contacts show its domain (thresholds, "Target", the ask, the icon).
    Contact->SetDomain(FDomain.get());
    AnnounceContactBase(std::move(Contact));
}
