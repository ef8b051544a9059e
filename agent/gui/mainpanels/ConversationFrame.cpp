#include "agent/gui/mainpanels/ConversationFrame.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/mainpanels/MainPanelHostU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/ConversationU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/ExHintU.h"
#include "gui/panels/PageControlExU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/SysUtilsU.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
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
enum { colUnread, colName, colTime, colClose };

// Half-way (weight 128 of 255) between two colours, channel by channel.
QColor Blend(const QColor& A, const QColor& B)
{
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
    return Text.size() > 100 ? Text.left(100) + QStringLiteral("...") : Text;
}

QPoint CentreOf(const QWidget* W)
{
    return W ? W->mapToGlobal(W->rect().center()) : QPoint();
}

} // namespace

TConversationFrm::TConversationFrm(TPanelManager* Owner) : TBasePanel(Owner) {}

TConversationFrm::~TConversationFrm()
{
    delete FHint;
}

TConversationsList* TConversationFrm::Conversations() const
{
    IMainPanelHost* host = MainPanelHost();
    TAgentUser* user = host ? host->AgentUser() : nullptr;
    return user ? user->FIMConversations.get() : nullptr;
}

TConversation* TConversationFrm::OpenConversation() const
{
    TConversationsList* list = Conversations();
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

    pnlList = new QWidget(this);
    auto* listLayout = new QVBoxLayout(pnlList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    cggConversations = new QTableWidget(0, 4, pnlList);
    cggConversations->setObjectName(QStringLiteral("cggConversations"));
    cggConversations->setAccessibleName(QStringLiteral("Conversations"));
    cggConversations->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Name"), QStringLiteral("Time"), QString()});
    cggConversations->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cggConversations->setSelectionBehavior(QAbstractItemView::SelectRows);
    cggConversations->setSelectionMode(QAbstractItemView::SingleSelection);
    cggConversations->verticalHeader()->hide();
    QHeaderView* header = cggConversations->horizontalHeader();
    header->setSectionResizeMode(colUnread, QHeaderView::Fixed);
    header->setSectionResizeMode(colName, QHeaderView::Stretch);
    header->setSectionResizeMode(colTime, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(colClose, QHeaderView::Fixed);
    cggConversations->setColumnWidth(colUnread, 20);
    cggConversations->setColumnWidth(colClose, 20);
    cggConversations->installEventFilter(this);
    connect(cggConversations, &QTableWidget::cellClicked, this, [this](int Row, int Col) {
        Log(TLogType::Debug, Module, QStringLiteral("cggConversationsGridMouseUp"),
            QStringLiteral("Conversation selected"));
        if (Col == colClose)
            CloseRow(Row);
        else
            OpenRow(Row);
    });
    listLayout->addWidget(cggConversations);
    layout->addWidget(pnlList);

    pnlConversationLog = new QWidget(this);
    pnlConversationLog->setObjectName(QStringLiteral("pnlConversationLog"));
    auto* log = new QVBoxLayout(pnlConversationLog);
    log->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout();
    lblRemotePart = new QLabel(pnlConversationLog);
    lblRemotePart->setObjectName(QStringLiteral("lblRemotePart"));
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
    reEntryField->installEventFilter(this);
    log->addWidget(reConversationLog, 1);
    log->addWidget(pnlMsgStatus);
    log->addWidget(reEntryField);
    layout->addWidget(pnlConversationLog);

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
    if (!FButtonSignal)
        SetSignals(Signals() & ~SignalBit(tsExclamation));
}

void TConversationFrm::FillList()
{
    cggConversations->setRowCount(0);
    TConversationsList* list = Conversations();
    if (!list)
        return;
    std::vector<TConversation*> rows;
    for (int i = 0; i < list->Count(); ++i)
        rows.push_back(list->Conversation(i));
    // Newest first, by the time's sort key.
    std::stable_sort(rows.begin(), rows.end(), [](const TConversation* A, const TConversation* B) {
        return A->LatestEntryDateTime() > B->LatestEntryDateTime();
    });
    const QIcon signal = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    const QIcon close = style()->standardIcon(QStyle::SP_TitleBarCloseButton);
    cggConversations->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TConversation& c = *rows[size_t(r)];
        auto* unread = new QTableWidgetItem();
        unread->setData(Qt::AccessibleTextRole, QString::number(c.NumberOfUnreadEntries()));
        if (c.NumberOfUnreadEntries() > 0)
            unread->setIcon(signal);
        auto* name = new QTableWidgetItem(DisplayName(c));
        name->setData(Qt::UserRole, c.IsSysAgent() ? TConversation::SysAgent : c.RemotePartAddress());
        auto* time = new QTableWidgetItem(c.LatestEntryDateTimeAsString(list->Now()));
        time->setData(Qt::AccessibleTextRole, FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), c.LatestEntryDateTime()));
        auto* closeItem = new QTableWidgetItem();
        closeItem->setIcon(close);
        closeItem->setData(Qt::AccessibleTextRole, QStringLiteral("Close"));
        cggConversations->setItem(r, colUnread, unread);
        cggConversations->setItem(r, colName, name);
        cggConversations->setItem(r, colTime, time);
        cggConversations->setItem(r, colClose, closeItem);
    }
    if (!rows.empty())
        cggConversations->setCurrentCell(0, colName);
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
    SetSignals(Signals() & ~SignalBit(tsExclamation));
}

void TConversationFrm::ConfirmRead(const TConversation& Conversation, TConversationEntry& Entry)
{
    if (Entry.Source() != esRemotePart || !Entry.ConfirmWhenRead())
        return;
    Entry.SetConfirmWhenRead(false);
    if (IMainPanelHost* host = MainPanelHost(); host && host->Agent())
        host->Agent()->Send(std::make_unique<MMessageRead>(Conversation.RemotePartAddress()));
}

void TConversationFrm::OpenRow(int Row)
{
    TConversationsList* list = Conversations();
    QTableWidgetItem* item = cggConversations->item(Row, colName);
    TConversation* c = list && item ? list->Find(item->data(Qt::UserRole).toString()) : nullptr;
    if (!c)
        return;
    ShowConversationView();
    lblMessageStatus->clear();
    FOpen = true;
    FOpenAddress = item->data(Qt::UserRole).toString();
    lblRemotePart->setText(DisplayName(*c));
    reConversationLog->clear();
    for (int i = 0; i < c->Count(); ++i) {
        TConversationEntry& e = *c->Entry(i);
        ConfirmRead(*c, e);
        if (e.IsMessageReceipt()) {
            if (i == c->Count() - 1)
                lblMessageStatus->setText(e.TimeStampAsString(list->Now()) + QStringLiteral(": ") + e.Text());
        } else {
            RenderEntry(*c, e);
        }
    }
    if (!c->UnsentEntry().isEmpty())
        reEntryField->setPlainText(c->UnsentEntry());
    c->SetNumberOfUnreadEntries(0);
    c->RemoveAllMessageReceipts();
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
    QTableWidgetItem* item = cggConversations->item(Row, colName);
    TConversationsList* list = Conversations();
    if (!item || !list)
        return;
    const QString address = item->data(Qt::UserRole).toString();
    cggConversations->removeRow(Row);
    list->TerminateConversation(address);
}

void TConversationFrm::btnConversationsListClick()
{
    if (TConversation* c = OpenConversation())
        c->SetUnsentEntry(reEntryField->toPlainText());
    FOpen = false;
    FOpenAddress.clear();
    reEntryField->clear();
    FillList();
    SetButtonSignal(false);
    SetSignals(Signals() & ~SignalBit(tsExclamation));
    ShowListView();
}

void TConversationFrm::SetButtonSignal(bool On)
{
    FButtonSignal = On;
    btnConversationsList->setIcon(On ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
}

void TConversationFrm::RenderEntry(const TConversation& Conversation, const TConversationEntry& Entry)
{
    TConversationsList* list = Conversations();
    QTextCursor cursor(reConversationLog->document());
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
        if (Conversation.IncludeSenderAndTimeInEntryDisplay(&Entry)) {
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
                name = Conversation.IsSysAgent() ? Entry.AdministratorName() : Conversation.RemotePartDisplayName();
            }
            QTextBlockFormat block;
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
        QTextBlockFormat body;
        body.setTextIndent(5);
        cursor.setBlockFormat(body);
        QTextCharFormat bodyFormat;
        bodyFormat.setForeground(own ? OwnColour : text);
        cursor.insertText(Entry.Text() + QLatin1Char('\n'), bodyFormat);
    }
    reConversationLog->moveCursor(QTextCursor::End);
    reConversationLog->ensureCursorVisible();
}

bool TConversationFrm::SendEntry()
{
    const QString text = reEntryField->toPlainText().trimmed();
    IMainPanelHost* host = MainPanelHost();
    TAgentUser* user = host ? host->AgentUser() : nullptr;
    TConversation* c = OpenConversation();
    if (text.isEmpty() || !user || !c || !host->Agent())
        return false;
    const QString address = c->RemotePartAddress();
    const QString source = c->RemotePartSource();
    const bool confirm = source == QLatin1String("agent");
    // Filed first: the list tells the window, which renders it here.
    user->AddConversationEntry(user->UserName(), address, c->RemotePartDisplayName(), source, text, confirm, false);
    QPointer<TConversationFrm> self(this);
    TQxAgent* agent = host->Agent();
    // A refusal unlocks the wait too: it counts as a failure.
    const bool sent =
        agent->SendLockAndWait(std::make_unique<MMessage>(source, address, text, QString(), QString(), confirm))
        && !agent->LastWaitRefused();
    if (!self)
        return sent;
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
    if (Event->type() != QEvent::KeyPress)
        return TBasePanel::eventFilter(Watched, Event);
    auto* key = static_cast<QKeyEvent*>(Event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (Watched == reEntryField && enter) {
        if (key->modifiers() & Qt::ControlModifier) {
            reEntryField->textCursor().insertText(QStringLiteral("\n"));
            reEntryField->ensureCursorVisible();
        } else {
            SendEntry();
        }
        return true;
    }
    if (Watched == cggConversations && (enter || key->key() == Qt::Key_Delete)) {
        const int row = cggConversations->currentRow();
        if (row < 0)
            return true;
        if (key->key() == Qt::Key_Delete || cggConversations->currentColumn() == colClose)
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
        if (Entry.Source() == esRemotePart && !Conversation.IsSysAgent())
            SetButtonSignal(true);
    } else {
        FillList();
    }
    if (kind != 0)
        ShowNotice(kind, Conversation, notice);
}

void TConversationFrm::ShowNotice(int Kind, const TConversation& Conversation, const QString& Text)
{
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
    if (name.isEmpty())
        name = Conversation.RemotePartAddress();
    if (Kind == 1) {
        FHint->SetHotSpot(CentreOf(PanelTab()));
        FHint->ShowHint(name + QStringLiteral(":\r\n") + Text);
    } else if (Kind == 3) {
        QPoint spot;
        const QString key = Conversation.IsSysAgent() ? TConversation::SysAgent : Conversation.RemotePartAddress();
        for (int r = 0; r < cggConversations->rowCount(); ++r)
            if (QTableWidgetItem* item = cggConversations->item(r, colName); item && item->data(Qt::UserRole) == key) {
                const QRect cell = cggConversations->visualItemRect(cggConversations->item(r, colUnread));
                spot = cggConversations->viewport()->mapToGlobal(cell.center());
            }
        FHint->SetHotSpot(spot);
        FHint->ShowHint(Text);
    } else if (Kind == 4) {
        FHint->SetHotSpot(CentreOf(btnConversationsList));
        FHint->ShowHint(name + QStringLiteral(":\r\n") + Text);
    }
}
