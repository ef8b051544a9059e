/*
 * Shows the agent's conversations in one of two views, a grid of them or one conversation's
 * history with a reply field. FillList gives each row a key object, and OpenRow turns that key
 * into the address under which the open conversation is looked up. NewIMReceived renders an
 * arriving entry or lists the rows again, and then ShowNotice tells the agent where it belongs.
 * SendEntry files a reply locally before it sends and waits. OnCreate has to run first, because it
 * makes the widgets and the hint that methods such as FillList and OnMove use unchecked.
 */
#include "agent/gui/mainpanels/ConversationFrame.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/mainpanels/MainPanelHostU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/ConversationU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/ExHintU.h"
#include "agent/gui/writing/QuickTextSelectorFormU.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PageControlExU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxObjectU.h"
#include "QxCommon/SysUtilsU.h"
#include "QxCommon/gui/QxColorsU.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

const QString Module = QStringLiteral("TConversationFrm");
const QString AdministratorMessages = QStringLiteral("Administrator messages");
// The own texts' colour.
const QColor OwnColour(90, 0, 138);
// The grid's columns from left to right. The column count set in OnCreate has to match them.
enum { colUnread, colName, colTime, colClose };

// Half-way (weight 128 of 255) between two colours, channel by channel.
QColor Blend(const QColor& A, const QColor& B)
{
    // The weights add up to 255, so equal channels stay as they are and the result keeps within 0
    // to 255. White with the own texts' colour (90, 0, 138) gives (172, 128, 196), the division
    // rounding down.
    const auto mix = [](int X, int Y) { return (128 * X + 127 * Y) / 255; };
    return QColor(mix(A.red(), B.red()), mix(A.green(), B.green()), mix(A.blue(), B.blue()));
}

QString DisplayName(const TConversation& C)
{
    return C.IsSysAgent() ? AdministratorMessages : C.RemotePartDisplayName();
}

// A notice's text: at most 100 characters, then "...".
QString NoticeText(const QString& Text)
{
    // A text of exactly 100 characters is left whole; one of 101 becomes 103 with the dots.
    return Text.size() > 100 ? Text.left(100) + QStringLiteral("...") : Text;
}

QPoint CentreOf(const QWidget* W)
{
    // Without a widget the point is (0, 0), so callers may pass a tab that does not exist.
    return W ? W->mapToGlobal(W->rect().center()) : QPoint();
}

} // namespace

TConversationFrm::TConversationFrm(TPanelManager* Owner) : TBasePanel(Owner) {}

TConversationFrm::~TConversationFrm()
{
    // The focusChanged handler uses this class's members, while the child widgets go only later,
    // in the base destructors. A focus change at that moment must no longer reach it.
    disconnect(qApp, nullptr, this, nullptr);
    // The grid lets go of the row objects before they go.
    if (cggConversations)
        cggConversations->Clear();
    // The hint was made without a parent, so nothing else deletes it. It is still null if OnCreate
    // never ran, which delete allows.
    delete FHint;
}

// Gives a borrowed pointer, or nullptr while there is no host or no agent user. Callers check it
// each time instead of keeping it.
TConversationsList* TConversationFrm::Conversations() const
{
    IMainPanelHost* host = MainPanelHost();
    TAgentUser* user = host ? host->AgentUser() : nullptr;
    return user ? user->FIMConversations.get() : nullptr;
}

TConversation* TConversationFrm::OpenConversation() const
{
    TConversationsList* list = Conversations();
    // Looked up by address at each call, so a conversation that has left the list gives nullptr
    // and not a dangling pointer.
    return FOpen && list ? list->Find(FOpenAddress) : nullptr;
}

void TConversationFrm::OnCreate()
{
    TBasePanel::OnCreate();
    SetShouldBeRememberedOnClose(true);
    SetCaption(QStringLiteral("Conversations"));
    SetCloseBtnVisible(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The list and the conversation share the panel's one layout; ShowListView and
    // ShowConversationView keep just one of them visible.
    pnlList = new QWidget(this);
    auto* listLayout = new QVBoxLayout(pnlList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    cggConversations = new TQxGridFrame(pnlList);
    cggConversations->setObjectName(QStringLiteral("cggConversations"));
    cggConversations->setAccessibleName(QStringLiteral("Conversations"));
    // The table a screen reader meets is the grid inside the frame: it carries the name too.
    cggConversations->Grid->setAccessibleName(QStringLiteral("Conversations"));
    cggConversations->SetColCount(4);
    cggConversations->SetReadOnly(true);
    cggConversations->SetColumnClick(false);
    cggConversations->SetExportFileName(QStringLiteral("ConversationsList.xls"));
    cggConversations->SetCaptions(colName, QStringLiteral("Name"));
    cggConversations->SetCaptions(colTime, QStringLiteral("Time"));
    {
        TStringGrid* g = cggConversations->Grid;
        g->SetDefaultRowHeight(20);
        g->SetColWidths(colUnread, 20);
        g->SetColWidths(colName, 160);
        g->SetColWidths(colTime, 60);
        g->SetColWidths(colClose, 20);
        // This replaces the grid's own drawing handler, which is why DrawCell starts by calling
        // the frame's GridDrawCell.
        g->OnDrawCell = [this](QObject* S, int C, int R, const QRect& Rect, TGridDrawState St) {
            DrawCell(S, C, R, Rect, St);
        };
        // The handler already set is captured before the assignment replaces it, and runs first.
        // The other wrapped handlers below work the same way; without the call the earlier
        // behaviour would be lost.
        g->OnMouseMove = [this, prev = g->OnMouseMove](QObject* S, Qt::KeyboardModifiers M, int X, int Y) {
            if (prev)
                prev(S, M, X, Y);
            SetHotCloseRow(CloseButtonAt(X, Y));
        };
        g->OnMouseDown = [this, prev = g->OnMouseDown](QObject* S, Qt::MouseButton B, Qt::KeyboardModifiers M,
                                                       int X, int Y) {
            if (prev)
                prev(S, B, M, X, Y);
            // A press counts only with the left button and on the close button that is already
            // hot. GridMouseUp reads the flag to tell a full click from a release that began
            // elsewhere.
            FCloseBtnDown = B == Qt::LeftButton && FHotCloseRow >= 0 && CloseButtonAt(X, Y) == FHotCloseRow;
        };
        g->OnSelectCell = [this, prev = g->OnSelectCell](QObject* S, int C, int R, bool& Can) {
            if (prev)
                prev(S, C, R, Can);
            // A close cell that is selected turns hot as well, so the look does not depend on the
            // pointer alone.
            if (C == colClose && !RowKey(R).isEmpty())
                SetHotCloseRow(R);
        };
        g->OnMouseUp = [this, prev = g->OnMouseUp](QObject* S, Qt::MouseButton B, Qt::KeyboardModifiers M, int X,
                                                   int Y) {
            if (prev)
                prev(S, B, M, X, Y);
            GridMouseUp(B, X, Y);
        };
        // Leaving the grid ends the close cell's hot look.
        g->installEventFilter(this);
        // Both are watched because eventFilter accepts a Leave from either; the keys it handles
        // come from the grid itself.
        g->viewport()->installEventFilter(this);
    }
    listLayout->addWidget(cggConversations);
    layout->addWidget(pnlList);

    pnlConversationLog = new QWidget(this);
    pnlConversationLog->setObjectName(QStringLiteral("pnlConversationLog"));
    auto* log = new QVBoxLayout(pnlConversationLog);
    log->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout();
    lblRemotePart = new QLabel(pnlConversationLog);
    lblRemotePart->setObjectName(QStringLiteral("lblRemotePart"));
    // The name comes from the other party. As plain text, a name with angle brackets shows as
    // typed, where a label left to detect the format might take it for markup.
    lblRemotePart->setTextFormat(Qt::PlainText);
    btnConversationsList = new QPushButton(QStringLiteral("All conversations"), pnlConversationLog);
    btnConversationsList->setObjectName(QStringLiteral("btnConversationsList"));
    connect(btnConversationsList, &QPushButton::clicked, this, [this] { btnConversationsListClick(); });
    head->addWidget(lblRemotePart, 1);
    head->addWidget(btnConversationsList);
    log->addLayout(head);
    pnlMsgStatus = new QWidget(pnlConversationLog);
    auto* status = new QHBoxLayout(pnlMsgStatus);
    status->setContentsMargins(0, 0, 0, 0);
    lblMessageStatus = new QLabel(pnlMsgStatus);
    lblMessageStatus->setObjectName(QStringLiteral("lblMessageStatus"));
    lblMessageStatus->setTextFormat(Qt::PlainText);
    status->addWidget(lblMessageStatus);
    reConversationLog = new QTextEdit(pnlConversationLog);
    reConversationLog->setObjectName(QStringLiteral("reConversationLog"));
    reConversationLog->setAccessibleName(QStringLiteral("Conversation"));
    reConversationLog->setReadOnly(true);
    reConversationLog->setAcceptRichText(false);
    reEntryField = new QTextEdit(pnlConversationLog);
    reEntryField->setObjectName(QStringLiteral("reEntryField"));
    reEntryField->setAccessibleName(QStringLiteral("Message"));
    reEntryField->setAcceptRichText(false);
    reEntryField->setMaximumHeight(60);
    // The filter gets Enter before the text field does, so that it can send instead of breaking
    // the line.
    reEntryField->installEventFilter(this);
    // Paste inserts the clipboard as plain text; the action works only while the focus is inside.
    actPaste = new QAction(QStringLiteral("&Paste"), this);
    actPaste->setObjectName(QStringLiteral("actPaste"));
    actPaste->setToolTip(QStringLiteral("Inserts Clipboard contents"));
    actPaste->setShortcut(QKeySequence::Paste);
    actPaste->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Off until the focus enters the panel; the focusChanged handler below switches it.
    actPaste->setEnabled(false);
    addAction(actPaste);
    connect(actPaste, &QAction::triggered, this, [this] { actPasteExecute(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) {
        // Either widget may be null, when the focus comes from or goes to another application. The
        // action changes only when the panel's border is crossed, not on moves between its own
        // fields.
        const bool was = Old && isAncestorOf(Old), is = Now && isAncestorOf(Now);
        if (was != is)
            actPaste->setEnabled(is);
        if (Now == reEntryField && Old != reEntryField)
            reEntryFieldEnter();
    });
    log->addWidget(reConversationLog, 1);
    log->addWidget(pnlMsgStatus);
    log->addWidget(reEntryField);
    layout->addWidget(pnlConversationLog);

    // A top-level hint without a parent, so that it can stand outside the panel; the destructor
    // deletes it.
    FHint = new TExHint(nullptr);
    FHint->SetShape(THintShape::hsRect);
    FHint->SetDirection(T2DDirection::dirDownLeft);
    FHint->SetDelay(5000);

    FillList();
    ShowListView();
}

void TConversationFrm::OnDestroy()
{
    if (FHint)
        FHint->Hide();
}

void TConversationFrm::OnMove()
{
    FHint->Hide();
}

void TConversationFrm::OnDeactivate()
{
    FHint->Hide();
}

void TConversationFrm::AfterHidePanel()
{
    // The button signal means that another conversation got a message while one was open. The
    // exclamation mark then outlasts the hiding of the panel; otherwise it goes.
    if (!FButtonSignal)
        SetSignals(Signals() & ~SignalBit(tsExclamation));
    // The selector belongs to the window and may still be attached to the reply field, so it must
    // not stay up when that field is hidden.
    if (IMainPanelHost* host = MainPanelHost())
        if (TQTSelectForm* selector = host->QTSelectorForMain())
            selector->FormHide();
}

void TConversationFrm::reEntryFieldEnter()
{
    IMainPanelHost* host = MainPanelHost();
    if (!host)
        return;
    // The window's quick-text selector follows the reply field ("#" and an acronym).
    if (TQTSelectForm* selector = host->QTSelectorForMain())
        selector->AssociateEditor(reEntryField, nullptr);
    TConversationsList* list = Conversations();
    // Entering the field takes the mark away only once no conversation has unread messages left.
    if ((Signals() & SignalBit(tsExclamation)) && list && !list->UnreadMessagesExist())
        SetSignals(Signals() & ~SignalBit(tsExclamation));
}

int TConversationFrm::FirstDataRow() const
{
    return cggConversations->Grid->FixedRows();
}

int TConversationFrm::ListCount() const
{
    // An empty grid counts as 0 whatever its number of rows. Otherwise the heading rows are taken
    // off: 4 rows with 1 fixed are 3 conversations.
    return cggConversations->IsEmpty() ? 0 : cggConversations->RowCount() - FirstDataRow();
}

// Gives an empty string for a heading row, for -1, for a row past the end and for a row without an
// object. Callers take the empty key as "no conversation here", so they can pass a mouse
// position's row unchecked.
QString TConversationFrm::RowKey(int Row) const
{
    if (Row < FirstDataRow() || Row >= cggConversations->RowCount())
        return QString();
    const TQxObject* key = cggConversations->QxObjects(Row);
    return key ? key->DBName() : QString();
}

void TConversationFrm::FillList()
{
    // Row numbers change with the refill, so the old hot row would point at another conversation.
    FHotCloseRow = -1;
    cggConversations->BeginUpdate(true);
    // The grid lets go of the row objects before they go.
    cggConversations->Clear();
    FRowKeys.clear();
    TConversationsList* list = Conversations();
    std::vector<TConversation*> rows;
    // Without a list the loop does not run, and the grid ends up empty.
    for (int i = 0; list && i < list->Count(); ++i)
        rows.push_back(list->Conversation(i));
    // Newest first, by the time's sort key.
    std::stable_sort(rows.begin(), rows.end(), [](const TConversation* A, const TConversation* B) {
        return A->LatestEntryDateTime() > B->LatestEntryDateTime();
    });
    // The cells hold what a screen reader reads (and the export writes); they are drawn as icons
    // and the short time.
    for (const TConversation* c : rows) {
        // The administrators' conversation is keyed by its constant and not by an address; Find
        // and ShowNotice use the same key.
        auto key = std::make_unique<TQxObject>(QString(), c->IsSysAgent() ? TConversation::SysAgent : c->RemotePartAddress(),
                                               nullptr, DisplayName(*c), false);
        const int r = cggConversations->AddRow(key.get());
        cggConversations->SetCell(colUnread, r, QString::number(c->NumberOfUnreadEntries()));
        cggConversations->SetCell(colName, r, DisplayName(*c));
        cggConversations->SetCell(colTime, r,
                                  FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), c->LatestEntryDateTime()));
        cggConversations->SetCell(colClose, r, QStringLiteral("Close"));
        // The row was added with a bare pointer, so the object has to live as long as the row.
        // Moving the owner into the vector leaves the object where it is.
        FRowKeys.push_back(std::move(key));
    }
    cggConversations->EndUpdate(true, false);
    // With no rows there is no data cell to go to.
    if (!rows.empty())
        cggConversations->GoToCell(colName, FirstDataRow());
}

void TConversationFrm::DrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect, unsigned State)
{
    // The frame draws every cell first. Headings and names are left like that; the other three
    // columns are painted over below.
    cggConversations->GridDrawCell(Sender, ACol, ARow, Rect, State);
    QPainter* p = cggConversations->Grid->Canvas();
    if (!p || ARow < FirstDataRow() || ACol == colName)
        return;
    const QString key = RowKey(ARow);
    TConversationsList* list = Conversations();
    // The conversation may have left the list while its row is still shown. The cell then gets its
    // background only.
    const TConversation* c = list && !key.isEmpty() ? list->Find(key) : nullptr;
    p->save();
    // Names have returned above, so of the selected row only the time cell takes the highlight
    // here; the two icon cells keep the plain background.
    const int level = ARow == cggConversations->Grid->Row() && ACol != colUnread && ACol != colClose ? 255 : 0;
    p->fillRect(Rect, ColorToQColor(GetHighlightBackColour(0, level)));
    if (c) {
        if (ACol == colUnread && c->NumberOfUnreadEntries() > 0) {
            const QPixmap icon = style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16);
            p->drawPixmap(Rect.left() + (Rect.width() - 16) / 2, Rect.top() + (Rect.height() - 16) / 2, icon);
        } else if (ACol == colTime) {
            p->setPen(ColorToQColor(GetHighlightTextColour(0, 0, level)));
            p->drawText(Rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        c->LatestEntryDateTimeAsString(list->Now()));
        } else if (ACol == colClose) {
            const bool hot = ARow == FHotCloseRow;
            const QPixmap icon = style()
                                     ->standardIcon(QStyle::SP_TitleBarCloseButton)
                                     .pixmap(16, 16, hot ? QIcon::Active : QIcon::Normal);
            // The same centring as in CloseButtonRect. The two must change together, or clicks
            // would miss the drawn button.
            const QRect button(Rect.left() + (Rect.width() - 16) / 2, Rect.top() + (Rect.height() - 16) / 2, 16, 16);
            if (hot)
                p->fillRect(button, palette().color(FCloseBtnDown ? QPalette::Dark : QPalette::Midlight));
            p->drawPixmap(button.topLeft(), icon);
        }
    }
    p->restore();
}

// The 16 by 16 button in the middle of its cell: in a cell of 20 by 20 a margin of 2 pixels is
// left on each side, and a click there does not count as one on the button.
QRect TConversationFrm::CloseButtonRect(int Row) const
{
    const QRect cell = cggConversations->Grid->CellRect(colClose, Row);
    return QRect(cell.left() + (cell.width() - 16) / 2, cell.top() + (cell.height() - 16) / 2, 16, 16);
}

int TConversationFrm::CloseButtonAt(int X, int Y) const
{
    const TGridCoord c = cggConversations->Grid->MouseCoord(X, Y);
    // Gives -1 for another column, for a row without a conversation and for the margin around the
    // button.
    return c.X == colClose && !RowKey(c.Y).isEmpty() && CloseButtonRect(c.Y).contains(X, Y) ? c.Y : -1;
}

void TConversationFrm::SetHotCloseRow(int Row)
{
    // Mouse moves arrive in numbers; those that stay on the same row cause no drawing.
    if (Row == FHotCloseRow)
        return;
    // Only the two close cells concerned are drawn again.
    const int old = FHotCloseRow;
    FHotCloseRow = Row;
    // The old row is checked against the current number of rows, since the list may have become
    // shorter meanwhile.
    if (old >= FirstDataRow() && old < cggConversations->RowCount())
        cggConversations->InvalidateCell(colClose, old);
    if (Row >= FirstDataRow())
        cggConversations->InvalidateCell(colClose, Row);
}

void TConversationFrm::GridMouseUp(Qt::MouseButton Button, int X, int Y)
{
    if (Button != Qt::LeftButton)
        return;
    const TGridCoord c = cggConversations->Grid->MouseCoord(X, Y);
    const bool down = FCloseBtnDown;
    // Cleared on every left release, before the returns below, so that a press on a button cannot
    // be completed by a later, unrelated release.
    FCloseBtnDown = false;
    if (RowKey(c.Y).isEmpty())
        return;
    if (c.X == colClose) {
        // The close button: released over the button it was pressed on.
        if (down && CloseButtonAt(X, Y) == c.Y)
            CloseRow(c.Y);
        // A release in the close column never opens the conversation, even when it missed the
        // button.
        return;
    }
    Log(TLogType::Debug, Module, QStringLiteral("cggConversationsGridMouseUp"), QStringLiteral("Conversation selected"));
    OpenRow(c.Y);
}

void TConversationFrm::ShowListView()
{
    pnlConversationLog->hide();
    pnlList->show();
}

void TConversationFrm::ShowConversationView()
{
    pnlList->hide();
    pnlConversationLog->show();
    // Seeing a conversation counts as having noticed the messages, so the exclamation mark goes.
    SetSignals(Signals() & ~SignalBit(tsExclamation));
}

void TConversationFrm::ConfirmRead(const TConversation& Conversation, TConversationEntry& Entry)
{
    // Only the other party's entries are confirmed, and only those that asked for it.
    if (Entry.Source() != esRemotePart || !Entry.ConfirmWhenRead())
        return;
    // The flag is dropped at the first reading, so opening the conversation again sends no second
    // confirmation.
    Entry.SetConfirmWhenRead(false);
    if (IMainPanelHost* host = MainPanelHost(); host && host->Agent())
        host->Agent()->Send(std::make_unique<MMessageRead>(Conversation.RemotePartAddress()));
}

void TConversationFrm::OpenRow(int Row)
{
    TConversationsList* list = Conversations();
    const QString key = RowKey(Row);
    TConversation* c = list && !key.isEmpty() ? list->Find(key) : nullptr;
    if (!c)
        return;
    ShowConversationView();
    lblMessageStatus->clear();
    FOpen = true;
    // The address is kept as a copy, because the row's key object is freed at the next refill.
    FOpenAddress = key;
    lblRemotePart->setText(DisplayName(*c));
    reConversationLog->clear();
    for (int i = 0; i < c->Count(); ++i) {
        TConversationEntry& e = *c->Entry(i);
        ConfirmRead(*c, e);
        // Receipts never appear in the history. One shows in the status line only if it is the
        // last entry: after text, receipt, text the line stays empty, after text, receipt it holds
        // the receipt's time and text.
        if (e.IsMessageReceipt()) {
            if (i == c->Count() - 1)
                lblMessageStatus->setText(e.TimeStampAsString(list->Now()) + QStringLiteral(": ") + e.Text());
        } else {
            RenderEntry(*c, e, false);
        }
    }
    // Scrolled once, after the whole history: a scroll per entry lays the document out each time.
    reConversationLog->moveCursor(QTextCursor::End);
    reConversationLog->ensureCursorVisible();
    // The draft that btnConversationsListClick stored when this conversation was last left.
    if (!c->UnsentEntry().isEmpty())
        reEntryField->setPlainText(c->UnsentEntry());
    c->SetNumberOfUnreadEntries(0);
    // Done after the loop, since removing entries while it runs would shift the indexes it walks
    // by.
    c->RemoveAllMessageReceipts();
    // Administrator messages cannot be answered, so the reply field and the status line are hidden
    // for them.
    const bool agent = !c->IsSysAgent();
    reEntryField->setVisible(agent);
    pnlMsgStatus->setVisible(agent);
    if (agent) {
        reEntryField->moveCursor(QTextCursor::End);
        reEntryField->setFocus();
    }
}

void TConversationFrm::CloseRow(int Row)
{
    // Copied first: the refill below frees the key object that the row's address comes from.
    const QString address = RowKey(Row);
    TConversationsList* list = Conversations();
    if (address.isEmpty() || !list)
        return;
    list->TerminateConversation(address);
    // The rows are listed again without it (its key object goes with the refill).
    FillList();
}

void TConversationFrm::btnConversationsListClick()
{
    // The draft has to be saved first: OpenConversation needs the address cleared below, and the
    // field is emptied too.
    if (TConversation* c = OpenConversation())
        c->SetUnsentEntry(reEntryField->toPlainText());
    FOpen = false;
    FOpenAddress.clear();
    reEntryField->clear();
    // While a conversation was open NewIMReceived did not refill the list, so the order and the
    // unread counts may be out of date.
    FillList();
    SetButtonSignal(false);
    SetSignals(Signals() & ~SignalBit(tsExclamation));
    ShowListView();
}

void TConversationFrm::actPasteExecute()
{
    // The field is hidden for administrator messages and in the list view; nothing is pasted then.
    if (reEntryField->isVisible())
        reEntryField->insertPlainText(QGuiApplication::clipboard()->text());
}

void TConversationFrm::SetButtonSignal(bool On)
{
    // Remembered apart from the icon, because AfterHidePanel decides by it whether the exclamation
    // mark stays.
    FButtonSignal = On;
    btnConversationsList->setIcon(On ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
}

void TConversationFrm::RenderEntry(const TConversation& Conversation, const TConversationEntry& Entry, bool Scroll)
{
    TConversationsList* list = Conversations();
    QTextCursor cursor(reConversationLog->document());
    // Writing goes through a separate cursor at the document's end, so the place or selection the
    // agent has in the history does not decide where the text lands.
    cursor.movePosition(QTextCursor::End);
    const QColor base = reConversationLog->palette().color(QPalette::Base);
    const QColor text = reConversationLog->palette().color(QPalette::WindowText);
    if (Entry.Source() == esSystem) {
        QTextBlockFormat block;
        block.setTextIndent(0);
        block.setAlignment(Qt::AlignLeft);
        cursor.setBlockFormat(block);
        QTextCharFormat maroon;
        maroon.setForeground(QColor(128, 0, 0));
        cursor.insertText(Entry.Text() + QLatin1Char('\n'), maroon);
    } else {
        const bool own = Entry.Source() == esSelf;
        // The conversation decides whether an entry gets a heading with name and time; without one
        // only the body is added.
        if (Conversation.IncludeSenderAndTimeInEntryDisplay(&Entry)) {
            // A line break in 3 point type sets a heading off from the entry above; the first
            // entry needs none.
            if (!reConversationLog->document()->isEmpty()) {
                QTextCharFormat small;
                small.setFontPointSize(3);
                cursor.insertText(QStringLiteral("\n"), small);
            }
            QString name;
            if (own) {
                IMainPanelHost* host = MainPanelHost();
                TAgentUser* user = host ? host->AgentUser() : nullptr;
                name = user ? user->GivenName() + QLatin1Char(' ') + user->SurName() : QString();
            } else {
                // In the administrators' conversation each entry carries its own sender's name;
                // elsewhere the other party is the same throughout.
                name = Conversation.IsSysAgent() ? Entry.AdministratorName() : Conversation.RemotePartDisplayName();
            }
            QTextBlockFormat block;
            // The tab stop lines the times up, whatever the length of the names; the tab itself
            // follows the name below.
            block.setTabPositions({QTextOption::Tab(150, QTextOption::LeftTab)});
            cursor.setBlockFormat(block);
            QTextCharFormat headerFormat;
            headerFormat.setFontWeight(QFont::Bold);
            headerFormat.setForeground(Blend(base, own ? OwnColour : text));
            cursor.insertText(name + QLatin1Char('\t'), headerFormat);
            QTextCharFormat timeFormat = headerFormat;
            timeFormat.setFontPointSize(7);
            cursor.insertText(Entry.TimeStampAsString(list ? list->Now() : Now()) + QLatin1Char('\n'), timeFormat);
        }
        // After a line break the new paragraph inherits the format before it, so the body sets its
        // own and drops the heading's tab stop.
        QTextBlockFormat body;
        body.setTextIndent(5);
        cursor.setBlockFormat(body);
        QTextCharFormat bodyFormat;
        bodyFormat.setForeground(own ? OwnColour : text);
        cursor.insertText(Entry.Text() + QLatin1Char('\n'), bodyFormat);
    }
    // A single new entry scrolls into view at once; OpenRow passes false and scrolls after its
    // loop.
    if (Scroll) {
        reConversationLog->moveCursor(QTextCursor::End);
        reConversationLog->ensureCursorVisible();
    }
}

bool TConversationFrm::SendEntry()
{
    // Blanks and line breaks at the ends are dropped, so a field with nothing else sends nothing.
    const QString text = reEntryField->toPlainText().trimmed();
    IMainPanelHost* host = MainPanelHost();
    TAgentUser* user = host ? host->AgentUser() : nullptr;
    TConversation* c = OpenConversation();
    if (text.isEmpty() || !user || !c || !host->Agent())
        return false;
    // Copied as strings because the conversation may be gone after the wait; c is not used from
    // there on.
    const QString address = c->RemotePartAddress();
    const QString source = c->RemotePartSource();
    // A read confirmation is asked for only from another agent. The filed entry and the message
    // carry the same flag.
    const bool confirm = source == QLatin1String("agent");
    // Filed first: the list tells the window, which renders it here.
    user->AddConversationEntry(user->UserName(), address, c->RemotePartDisplayName(), source, text, confirm, false);
    // The panel may be deleted while the call below waits. The guarded pointer is then null, and
    // the method returns without touching a member.
    QPointer<TConversationFrm> self(this);
    TQxAgent* agent = host->Agent();
    // A refusal unlocks the wait too: it counts as a failure.
    const bool sent =
        agent->SendLockAndWait(std::make_unique<MMessage>(source, address, text, QString(), QString(), confirm))
        && !agent->LastWaitRefused();
    if (!self)
        return sent;
    // On failure the field is not cleared, so the agent's text is still there for another try.
    if (!sent) {
        Log(TLogType::Error, Module, QStringLiteral("btnSendClick"), QStringLiteral("Failed to send message"));
        return false;
    }
    reEntryField->clear();
    reEntryField->setFocus();
    return true;
}

bool TConversationFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    // Only the hot look ends here; the event itself goes on to the base class below.
    if (Event->type() == QEvent::Leave && cggConversations
        && (Watched == cggConversations->Grid || Watched == cggConversations->Grid->viewport()))
        SetHotCloseRow(-1);
    if (Event->type() != QEvent::KeyPress)
        return TBasePanel::eventFilter(Watched, Event);
    auto* key = static_cast<QKeyEvent*>(Event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (Watched == reEntryField && enter) {
        // Ctrl with Enter breaks the line at the cursor, Enter alone sends.
        if (key->modifiers() & Qt::ControlModifier) {
            reEntryField->textCursor().insertText(QStringLiteral("\n"));
            reEntryField->ensureCursorVisible();
        } else {
            SendEntry();
        }
        // Consumed also when nothing was sent; otherwise the field would add a line break of its
        // own.
        return true;
    }
    if (Watched == cggConversations->Grid && (enter || key->key() == Qt::Key_Delete)) {
        const int row = cggConversations->Grid->Row();
        if (RowKey(row).isEmpty())
            return true;
        // Enter on the close cell does the same as Delete on any cell of the row, so a
        // conversation can be closed without the mouse.
        if (key->key() == Qt::Key_Delete || cggConversations->Grid->Col() == colClose)
            CloseRow(row);
        else
            OpenRow(row);
        return true;
    }
    return TBasePanel::eventFilter(Watched, Event);
}

void TConversationFrm::NewIMReceived(TConversation& Conversation, TConversationEntry& Entry)
{
    IMainPanelHost* host = MainPanelHost();
    TConversationsList* list = Conversations();
    const bool own = Entry.Source() == esSelf;
    TConversation* open = OpenConversation();
    const bool thisOpen = open == &Conversation;
    // The order of the tests decides. An own entry gets no notice. A minimized or inactive window
    // comes next and gives the balloon even for the open conversation and for administrator
    // messages, which are otherwise silent. Only then do a hidden panel (1), the list view (3) and
    // another open conversation (4) count.
    int kind = 0;
    if (own)
        kind = 0;
    else if (host && (host->MainMinimized() || !host->ApplicationActive()))
        kind = 2;
    else if (Conversation.IsSysAgent())
        kind = 0;
    else if (Hidden())
        kind = 1;
    else if (!open)
        kind = 3;
    else if (thisOpen)
        kind = 0;
    else
        kind = 4;
    FLastNoticeKind = kind;
    // Read before the entry may go (a receipt is removed with the others).
    const QString notice = NoticeText(Entry.Text());

    if (thisOpen) {
        // Confirmed at once, because the entry is shown in the open conversation; otherwise
        // OpenRow does it later.
        ConfirmRead(Conversation, Entry);
        if (Entry.IsMessageReceipt()) {
            lblMessageStatus->setText(Entry.TimeStampAsString(list ? list->Now() : Now()) + QStringLiteral(": ")
                                      + Entry.Text());
            // The receipt goes with the others: Entry is freed here.
            Conversation.RemoveAllMessageReceipts();
        } else {
            RenderEntry(Conversation, Entry);
            lblMessageStatus->clear();
        }
        Conversation.SetNumberOfUnreadEntries(0);
    } else if (open) {
        // The history on screen stays as it is; the button back to the list shows that another
        // party has written.
        if (Entry.Source() == esRemotePart && !Conversation.IsSysAgent())
            SetButtonSignal(true);
    } else {
        FillList();
    }
    // Comes after the refill, because a notice of kind 3 looks for the conversation's row in the
    // grid.
    if (kind != 0)
        ShowNotice(kind, Conversation, notice);
}

void TConversationFrm::ShowNotice(int Kind, const TConversation& Conversation, const QString& Text)
{
    // A hidden panel gets the exclamation mark whatever the kind, so also when the balloon is
    // shown. Administrator messages do not set it.
    if (Hidden() && !Conversation.IsSysAgent())
        SetSignals(Signals() | SignalBit(tsExclamation));
    IMainPanelHost* host = MainPanelHost();
    if (Kind == 2) {
        if (host)
            host->ShowBalloonNewEntry(Conversation.IsSysAgent() ? QStringLiteral("Administrator message")
                                                                : Conversation.RemotePartDisplayName(),
                                      Text);
        return;
    }
    QString name = Conversation.RemotePartDisplayName();
    // A party without a display name is announced by its address, so the notice never starts with
    // a bare colon for want of a name.
    if (name.isEmpty())
        name = Conversation.RemotePartAddress();
    if (Kind == 1) {
        FHint->SetHotSpot(CentreOf(PanelTab()));
        FHint->ShowHint(name + QStringLiteral(":\r\n") + Text);
    } else if (Kind == 3) {
        QPoint spot;
        const QString key = Conversation.IsSysAgent() ? TConversation::SysAgent : Conversation.RemotePartAddress();
        for (int r = FirstDataRow(); r < cggConversations->RowCount(); ++r)
            if (RowKey(r) == key) {
                const QRect cell = cggConversations->Grid->CellRect(colUnread, r);
                // The cell's position is relative to the grid's viewport, while the hint needs a
                // point on the screen.
                spot = cggConversations->Grid->viewport()->mapToGlobal(cell.center());
            }
        FHint->SetHotSpot(spot);
        // The hint points at the conversation's own row, where the name stands already, so it
        // holds the text alone.
        FHint->ShowHint(Text);
    } else if (Kind == 4) {
        FHint->SetHotSpot(CentreOf(btnConversationsList));
        FHint->ShowHint(name + QStringLiteral(":\r\n") + Text);
    }
}
