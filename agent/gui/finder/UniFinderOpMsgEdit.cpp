// Editing the operator messages of the marked person: the grid's columns and menu, adding and
// changing a message's text through the memo editor, deleting and undoing, the procedures'
// replies (failures shown, the messages fetched again), the hints, and the links, numbers and
// addresses a message offers.
#include "agent/gui/finder/FinderMessagesU.h"
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/core/OperatorMessageRequestsU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/StoredProcedureHandlerU.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/OperatorMessagesU.h"

#include "gui/dialogs/InformationForm.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include "platform/shell/ShellU.h"

#include "QxCommon/ErrorCodesU.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>

namespace
{

// The memo cuts its text back to this many characters after a key press that it passes on to the
// text edit.
constexpr int OpMsgMaxLength = 512;

// Turns a message's source type back into the enum by comparing it with the name of each source
// from 0 up to Count - 1. "userExtension" is checked after the loop and counts as dsAgent; a type
// that matches nothing gives dsUnknown.
TPersonDataSource SourceOfType(const QString& SourceType)
{
    for (int s = 0; s < TFinderSources::Count; ++s)
        if (PersonSourceName(TPersonDataSource(s)) == SourceType)
            return TPersonDataSource(s);
    return SourceType == QLatin1StringView("userExtension") ? dsAgent : dsUnknown;
}

// The memo editor: Enter ends the edit (Ctrl+Enter is consumed), Escape puts the cell's text back.
class TOpMsgMemo : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;
    std::function<void()> OnExit;
    std::function<QString()> CellText;

    void keyPressEvent(QKeyEvent* E) override
    {
        // Both Enter keys are swallowed here, so neither puts a line break into the text. With
        // Ctrl held nothing else happens and the edit stays open.
        if (E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter) {
            if (!(E->modifiers() & Qt::ControlModifier))
                hide();
            return;
        }
        if (E->key() == Qt::Key_Escape) {
            // The text has to be put back before hide(), because hiding runs OnExit, which reads
            // the memo and saves what it finds there.
            if (CellText)
                setPlainText(CellText());
            hide();
            return;
        }
        QPlainTextEdit::keyPressEvent(E);
        // The length is checked after the base class has handled the key: a 513th character is
        // taken in first, then the text is cut to its first 512. setPlainText moves the cursor to
        // the start, so it is sent back to the end.
        if (toPlainText().size() > OpMsgMaxLength) {
            setPlainText(toPlainText().left(OpMsgMaxLength));
            moveCursor(QTextCursor::End);
        }
    }
    // Hiding the shown editor ends the edit (and saves).
    void setVisible(bool Visible) override
    {
        // isHidden() tells whether the memo itself was hidden, not whether a parent is. OnExit
        // therefore runs once per edit, on the change from shown to hidden, and the hide() in
        // CreateOpMsgGrid, made before OnExit is set, saves nothing.
        const bool shown = !isHidden();
        QPlainTextEdit::setVisible(Visible);
        if (shown && !Visible && OnExit)
            OnExit();
    }

protected:
    void focusOutEvent(QFocusEvent* E) override
    {
        QPlainTextEdit::focusOutEvent(E);
        // Leaving the memo ends the edit like Enter does. Focus lost to a popup, such as the
        // memo's own context menu, leaves it open.
        if (!isHidden() && E->reason() != Qt::PopupFocusReason)
            hide();
    }
};

} // namespace

// Sets up the grid, the memo and the menu entries once. It must run before CreateStopTimeEditor,
// which wraps the OnEditCell handler set here and takes column 1 away from it.
void TUniFinderFrm2::CreateOpMsgGrid()
{
    qxgOpMsg->SetColCount(3);
    // Row 0 is kept but given no height, so the column headings don't show.
    qxgOpMsg->Grid->SetRowHeights(0, 0);
    qxgOpMsg->Grid->SetColWidths(1, 70);
    qxgOpMsg->Grid->SetColWidths(2, 1);
    qxgOpMsg->SetElastic(0, 1);
    // The grid ends in a blank row; editing its text cell is how OpMsgEditCell comes to add a new
    // message.
    qxgOpMsg->SetEmptyEnding(true);
    auto* memo = new TOpMsgMemo(qxgOpMsg);
    memo->setObjectName(QStringLiteral("memOpMsgText"));
    memo->setAccessibleName(QStringLiteral("Operator information text"));
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->hide();
    memo->OnExit = [this] { memOpMsgTextExit(); };
    memo->CellText = [this] {
        const TOperatorMessage* m = OpMsgBeingEdited();
        return m ? m->MessageText() : QString();
    };
    memOpMsgText = memo;
    QMenu* menu = qxgOpMsg->pumGrid;
    pmiUndo = new QAction(QStringLiteral("Undo delete"), this);
    pmiUndo->setObjectName(QStringLiteral("pmiUndo"));
    pmiUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    pmiUndo->setStatusTip(QStringLiteral("Reverts deletion of operator information message"));
    pmiUndo->setEnabled(false);
    connect(pmiUndo, &QAction::triggered, this, [this] { UndoOpMsgDelete(); });
    // Each submenu starts hidden and disabled; OpMsgMenuPopup shows it when the message at the
    // current row has entries for it.
    auto sub = [&](QMenu*& M, const QString& Caption, const QString& Name) {
        M = new QMenu(Caption, menu);
        M->setObjectName(Name);
        M->menuAction()->setVisible(false);
        M->menuAction()->setEnabled(false);
    };
    sub(pmiOpMsgUseNumber, QStringLiteral("Use phone number"), QStringLiteral("pmiOpMsgUseNumber"));
    sub(pmiOpMsgUseAddress, QStringLiteral("Email"), QStringLiteral("pmiOpMsgUseAddress"));
    sub(pmiOpMsgOpenUrl, QStringLiteral("Open link"), QStringLiteral("pmiOpMsgOpenUrl"));
    // Everything is inserted before the action that was first, so the order on screen is the order
    // of these calls: undo, phone number, email, link, separator, then the frame's own entries. In
    // an empty menu, value(0) is null and the entries are appended.
    QAction* first = menu->actions().value(0);
    menu->insertAction(first, pmiUndo);
    menu->insertMenu(first, pmiOpMsgUseNumber);
    menu->insertMenu(first, pmiOpMsgUseAddress);
    menu->insertMenu(first, pmiOpMsgOpenUrl);
    N4 = menu->insertSeparator(first);
    N4->setVisible(false);
    qxgOpMsg->OnMenuPopup = [this](QObject*) { OpMsgMenuPopup(); };
    qxgOpMsg->OnInfoTip = [this](QObject*, int C, int R, QString& Tip) {
        if (const auto hint = OpMsgCellHint(C, R))
            Tip = *hint;
    };
    qxgOpMsg->OnEditCell = [this](QObject*, int C, int R, QWidget*& Editor) { OpMsgEditCell(C, R, Editor); };
    qxgOpMsg->OnDel = [this](QObject*, int R, bool Query, TDelAction& Action) { OpMsgDelete(R, Query, Action); };
}

// The caller owns the copy. The cast relies on a TOperatorMessage cloning itself as the same type.
std::unique_ptr<TOperatorMessage> TUniFinderFrm2::CopyOperatorMessage(const TOperatorMessage& M)
{
    return std::unique_ptr<TOperatorMessage>(static_cast<TOperatorMessage*>(M.Clone().release()));
}

// Gives null for a fixed row, for a row without an object (the blank last one) and for an object
// of another type. Callers use null to recognise a row without a message.
TOperatorMessage* TUniFinderFrm2::OpMsgAt(int ARow) const
{
    return ARow >= qxgOpMsg->Grid->FixedRows() ? dynamic_cast<TOperatorMessage*>(qxgOpMsg->QxObjects(ARow)) : nullptr;
}

// Opens the memo over a text cell. Editor stays null on every path, including the successful one,
// since the memo is placed and shown here and not by the frame.
void TUniFinderFrm2::OpMsgEditCell(int ACol, int ARow, QWidget*& Editor)
{
    Editor = nullptr;
    TOperatorMessage* m = OpMsgAt(ARow);
    const TPerson* p = MarkedPerson();
    // 1. Stop times are not edited here.
    if (ARow < qxgOpMsg->Grid->FixedRows() || !p || ACol != 0 || (m && !OpMsgEditable(m)))
        return;
    // 2. The empty last row: a new message.
    if (!m) {
        // A message for a person of the agent's own source is created with an empty source name;
        // for another source the name is passed along.
        auto created = TOperatorMessage::CreateEmpty(
            p->RecordID(), p->Source() == dsAgent ? QString() : PersonSourceName(p->Source()));
        m = created.get();
        // The grid row takes over the message; m stays valid as a plain pointer for the rest of
        // the method.
        qxgOpMsg->AddRow(created.release(), true);
    }
    // 3. The frame places line editors only: the memo is placed at the cell here (two rows high
    // at least) and the frame is told of no editor. The edit belongs to this message: a reply that
    // refreshes the grid meanwhile keeps its row, and the edit saves to it.
    FOpMsgEdited = m;
    memOpMsgText->setPlainText(m->MessageText());
    memOpMsgText->moveCursor(QTextCursor::End);
    // The row is looked up from the message, since ARow was the blank row when a message has just
    // been added.
    const int row = qxgOpMsg->RowOf(m);
    QRect r = qxgOpMsg->Grid->CellRect(0, row);
    // CellRect counts from the viewport, but the memo is a child of the frame, so the corner is
    // mapped across.
    r.moveTopLeft(qxgOpMsg->Grid->viewport()->mapTo(qxgOpMsg, r.topLeft()));
    // With a line spacing of 15, the least height is 2 * 15 + 8 = 38, so a row 20 high still gets
    // a memo of 38, while a row 60 high gets 60.
    r.setHeight(std::max(r.height(), 2 * memOpMsgText->fontMetrics().lineSpacing() + 8));
    memOpMsgText->setGeometry(r);
    memOpMsgText->raise();
    memOpMsgText->show();
    memOpMsgText->setFocus();
}

// Gives the edited message only while it still has a row in the grid, so an edit whose row has
// gone ends without saving.
TOperatorMessage* TUniFinderFrm2::OpMsgBeingEdited() const
{
    return FOpMsgEdited && qxgOpMsg->RowOf(FOpMsgEdited) >= 0 ? FOpMsgEdited : nullptr;
}

// The order matters: the memo is hidden while the rows still exist, because its exit finds the
// message through its row. Then the messages are deleted, and only after that are the rows
// cleared, since the pointers are read from them. Deleting the blank row's null does nothing.
void TUniFinderFrm2::ClearOpMsgRows()
{
    if (memOpMsgText && !memOpMsgText->isHidden())
        memOpMsgText->hide(); // ends the edit: what was typed is saved for its person
    FOpMsgEdited = nullptr;
    for (int r = 1; r < qxgOpMsg->RowCount(); ++r)
        delete qxgOpMsg->QxObjects(r);
    qxgOpMsg->Clear();
}

void TUniFinderFrm2::memOpMsgTextExit()
{
    // The message edited, not the grid's current row: a reply may have refreshed the grid since
    // the edit began.
    TOperatorMessage* m = OpMsgBeingEdited();
    // Cleared before anything else, so the edit is over on each path below, including the early
    // returns.
    FOpMsgEdited = nullptr;
    if (FDestroyed || !m)
        return;
    const QString text = memOpMsgText->toPlainText();
    const int row = qxgOpMsg->RowOf(m);
    // Escape on a new message also ends here if its stored text is empty. DelRow hands back the
    // row's object, which is deleted at once.
    if (m->IsNew() && text.isEmpty()) {
        // A new message left empty goes without a request.
        delete qxgOpMsg->DelRow(row);
        return;
    }
    // UpdateMessageText can return no request, and then nothing is sent.
    if (auto request = UpdateMessageText(*m, text, FCurrentUcDir)) {
        FOpMsgChangedText = text;
        SendOpMsgRequest(std::move(request));
    }
}

// Takes over the request and sends it. Without an agent, a handler or a request it returns
// quietly, and OpMsgReply is not called.
void TUniFinderFrm2::SendOpMsgRequest(std::unique_ptr<MCallStoredProc> Request)
{
    TQxAgent* a = QxAgent();
    if (!a || !a->StoredProcedureHandler() || !Request)
        return;
    // The reply may arrive after the panel has been destroyed; the guarded pointer is null by then
    // and the reply is dropped.
    QPointer<TUniFinderFrm2> self(this);
    a->StoredProcedureHandler()->MakeQuery(QStringLiteral("Unifinder"),
                                           [self](const MSpResult& R) {
                                               if (self)
                                                   self->OpMsgReply(R);
                                           },
                                           std::move(Request));
}

// The grid calls this with Query set to ask whether the row may go, and without it to carry the
// deletion out. Messages that are not editable, and rows without a message, are refused in both
// cases.
void TUniFinderFrm2::OpMsgDelete(int ARow, bool Query, TDelAction& Action)
{
    TOperatorMessage* m = OpMsgAt(ARow);
    if (!OpMsgEditable(m)) {
        Action = daNone;
    } else if (!Query) {
        // A copy is kept, as the grid's own message does not outlast the next refresh. The
        // restoration list owns it until UndoOpMsgDelete takes it out.
        FOpMsgRestorationMemory->Add(CopyOperatorMessage(*m).release());
        SendOpMsgRequest(Delete(*m));
    }
    pmiUndo->setEnabled(FOpMsgRestorationMemory->Count() > 0);
}

void TUniFinderFrm2::UndoOpMsgDelete()
{
    if (FOpMsgRestorationMemory->Count() > 0) {
        // The last deleted first.
        auto* m = static_cast<TOperatorMessage*>(FOpMsgRestorationMemory->Objects(FOpMsgRestorationMemory->Count() - 1));
        std::unique_ptr<TOperatorMessage> kept(m);
        // Deleting an entry from an owning list would free the message that kept already holds, so
        // ownership is switched off for this one removal and then on again for the remaining
        // entries.
        FOpMsgRestorationMemory->SetOwnsObjects(false);
        FOpMsgRestorationMemory->Delete(FOpMsgRestorationMemory->Count() - 1);
        FOpMsgRestorationMemory->SetOwnsObjects(true);
        // The entry has left the list by now, whatever the reply turns out to be. The message
        // reappears through the refetch in OpMsgReply.
        SendOpMsgRequest(Restore(*kept));
    }
    pmiUndo->setEnabled(FOpMsgRestorationMemory->Count() > 0);
}

void TUniFinderFrm2::OpMsgReply(const MSpResult& Reply)
{
    if (FDestroyed)
        return;
    if (Reply.ResultCode() > 0)
        ShowInformation(QString(), OpMsgFailureCaption(Reply.SPName()) + QStringLiteral("\n\r") +
                                       GetSPErrorText(Reply.SPName(), Reply.ResultCode()));
    // Asked for after failures as well as successes, so the grid goes back to what the server
    // holds.
    RequestOperatorMessages(true);
}

// No value means that the tip the grid passed in is left as it is.
std::optional<QString> TUniFinderFrm2::OpMsgCellHint(int ACol, int ARow) const
{
    const TOperatorMessage* m = OpMsgAt(ARow);
    if (!m)
        return std::nullopt;
    // Checked before the column, so a message from another system explains itself in each column,
    // the stop time included.
    if (!OpMsgEditable(m))
        return QStringLiteral("This information message is created in %1 and cannot be edited in Ixo")
            .arg(PersonSourceText(SourceOfType(m->SourceType())));
    if (ACol == 1)
        return m->StopTimeHint();
    return std::nullopt;
}

void TUniFinderFrm2::OpMsgMenuPopup()
{
    // 1.
    const int row = qxgOpMsg->Grid->Row(), col = qxgOpMsg->Grid->Col();
    const TOperatorMessage* m = OpMsgAt(row);
    // Mirrors the conditions under which the two cell editors open: a person must be marked and an
    // existing message must be editable. On the blank row the text can be edited but the stop time
    // can't.
    qxgOpMsg->pmiStdEdit->setEnabled(row >= qxgOpMsg->Grid->FixedRows() && !(col == 1 && !m) && MarkedPerson() &&
                                     !(m && !OpMsgEditable(m)));
    // 2.
    for (QMenu* item : {pmiOpMsgOpenUrl, pmiOpMsgUseNumber, pmiOpMsgUseAddress}) {
        // Hidden first each time, so that entries found for a previously clicked message don't
        // linger when this one has none.
        item->menuAction()->setVisible(false);
        item->menuAction()->setEnabled(false);
    }
    if (col == 0) {
        const TOpMsgLinks links = OpMsgLinks(qxgOpMsg->Cells(0, row));
        auto fill = [this](QMenu* Item, const QStringList& Entries, void (TUniFinderFrm2::*Handler)(const QString&)) {
            if (Entries.isEmpty())
                return;
            // Removes the actions of the previous popup; otherwise they would pile up.
            Item->clear();
            for (const QString& e : Entries) {
                QAction* a = Item->addAction(e);
                // The entry is captured by value, because the list it comes from is gone by the
                // time the user clicks.
                connect(a, &QAction::triggered, this, [this, Handler, e] { (this->*Handler)(e); });
            }
            Item->menuAction()->setVisible(true);
            Item->menuAction()->setEnabled(true);
        };
        // 3.
        fill(pmiOpMsgOpenUrl, links.Urls, &TUniFinderFrm2::pmiOpenUrlClick);
        fill(pmiOpMsgUseNumber, links.Numbers, &TUniFinderFrm2::miUseNumberClick);
        fill(pmiOpMsgUseAddress, links.Addresses, &TUniFinderFrm2::miUseAddressClick);
    }
    N4->setVisible(pmiOpMsgOpenUrl->menuAction()->isVisible() || pmiOpMsgUseNumber->menuAction()->isVisible() ||
                   pmiOpMsgUseAddress->menuAction()->isVisible());
}

void TUniFinderFrm2::pmiOpenUrlClick(const QString& Url)
{
    // "www." names go as http links.
    ShellOpenFile(Url.startsWith(QLatin1StringView("www."), Qt::CaseInsensitive) ? QStringLiteral("http://") + Url : Url,
                  false);
}

// Only puts the number into the find box and moves the focus there; no call is started here.
void TUniFinderFrm2::miUseNumberClick(const QString& Number)
{
    sbfFind->setText(Number);
    sbfFind->setFocus();
}

void TUniFinderFrm2::miUseAddressClick(const QString& Address)
{
    // A mail handler, when set, gets the address as written. Otherwise a mailto link goes to the
    // shell, percent-encoded except for the @, so a space becomes %20.
    if (OnComposeMail)
        OnComposeMail(Address);
    else
        ShellOpenFile(QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(Address, "@")), false);
}
