// Messages to persons: the message area (memo, media boxes, info images, send button), which
// media a marking or a selection offers and who cannot be reached, and sending an instant
// message, an SMS or a mail (its MIME text as large data, then "sendMail").
#include "agent/gui/finder/FinderMessagesU.h"
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/core/LargeDataU.h"
#include "agent/core/QxAgentU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/mail/MailMimeU.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/OSAPIU.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

// Counted as QString::size() does, in UTF-16 units, so a character outside the basic plane takes
// two. QPlainTextEdit has no length limit of its own; the textChanged handler in CreateMessageArea
// enforces this one.
constexpr int MemoMaxLength = 4000;
// Put into the memo as real text. FMsgPlaceholder, not a comparison with this string, tells it
// from a typed message, so code that reads the memo must test the flag first.
const QString PlaceholderText = QStringLiteral("Type message text here") + QStringLiteral("...");

// The memo with its enter and exit handlers.
class TMessageMemo : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;
    std::function<void()> OnEnter, OnExit;
    // The paste key, taken by the panel's paste action while that is active.
    std::function<bool()> OnPaste;

protected:
    // OnPaste returning true uses up the key; false leaves it to the memo's ordinary paste. The
    // test covers each of the platform's paste keys, not just the Ctrl+V of actPaste.
    void keyPressEvent(QKeyEvent* E) override
    {
        if (E->matches(QKeySequence::Paste) && OnPaste && OnPaste()) {
            E->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(E);
    }
    // The base class finishes its own focus work before OnEnter changes text, font and selection.
    void focusInEvent(QFocusEvent* E) override
    {
        QPlainTextEdit::focusInEvent(E);
        if (OnEnter)
            OnEnter();
    }
    void focusOutEvent(QFocusEvent* E) override
    {
        QPlainTextEdit::focusOutEvent(E);
        if (OnExit)
            OnExit();
    }
};

// Sends the mail's MIME text, then the "sendMail" request: it needs nothing of the panel, so
// the request goes after the panel closed too. Freed as every large-data handler is.
class TLDSSaveAndSend : public TLargeDataSender
{
public:
    // Id together with "emailSend" is the key under which MailTransferRunning looks for a running
    // transfer, so both places must keep using the same pair.
    TLDSSaveAndSend(TQxAgent& Agent, const QString& Id, const QString& MimeText, TUniFinderFrm2* Panel,
                    std::unique_ptr<MSendMail> Msg)
        : TLargeDataSender(Agent, Id, QStringLiteral("emailSend"), MimeText, true, Panel),
          FSendMsg(std::move(Msg)), FPanel(Panel)
    {
    }

protected:
    // Runs when the transfer is done and only then lets the request go. The panel's update is
    // posted to the event loop instead of called directly, because MailTransferRunning could still
    // find this sender here.
    void WhenDone() override
    {
        TLargeDataSender::WhenDone();
        // Moving the request out leaves FSendMsg null, so it cannot be sent twice.
        if (FSendMsg)
            FAgent.Send(std::move(FSendMsg));
        // Once this sender is gone the panel offers mail again.
        if (FPanel)
            QTimer::singleShot(0, FPanel.data(), [P = FPanel] {
                // The lambda has its own QPointer copy, since by the time it runs this sender may
                // be gone and the panel too.
                if (P)
                    P->UpdateMessageMedia();
            });
    }

private:
    std::unique_ptr<MSendMail> FSendMsg;
    QPointer<TUniFinderFrm2> FPanel;
};

// Both parts must hold: the same record id in a source other than dsAgent is not the user.
bool IsSelf(const TPerson& P, const QString& UserName)
{
    return P.Source() == dsAgent && P.RecordID() == UserName;
}

} // namespace

// Builds the memo, the three medium boxes with their info labels, the send button and the paste
// action. Typing and box clicks both end in UpdateSendState, which alone decides whether the send
// button is enabled.
void TUniFinderFrm2::CreateMessageArea()
{
    pnlMessage = new QWidget(this);
    pnlMessage->setObjectName(QStringLiteral("pnlMessage"));
    auto* l = new QVBoxLayout(pnlMessage);
    l->setContentsMargins(2, 2, 2, 2);
    auto* memo = new TMessageMemo(pnlMessage);
    memo->OnEnter = [this] { memMsgEnter(); };
    memo->OnExit = [this] { memMsgExit(); };
    // While editing is suspended this declines, and the memo pastes by itself; otherwise the key
    // takes the same path as the action.
    memo->OnPaste = [this] {
        if (FEditSuspended)
            return false;
        actPaste->trigger();
        return true;
    };
    memMsg = memo;
    memMsg->setObjectName(QStringLiteral("memMsg"));
    memMsg->setMaximumHeight(80);
    l->addWidget(memMsg);
    auto* row = new QHBoxLayout;
    lblSendMsgAs = new QLabel(QStringLiteral("Send as:"), pnlMessage);
    lblSendMsgAs->setObjectName(QStringLiteral("lblSendMsgAs"));
    lblSendMsgAs->setMinimumWidth(lblSendMsgAs->sizeHint().width());
    row->addWidget(lblSendMsgAs);
    // Box and Info are references to the panel's members and are filled in here. The click handler
    // captures only this, because the lambda's parameters are gone when it runs.
    auto box = [&](QCheckBox*& Box, QLabel*& Info, const QString& Name, const QString& Caption,
                   const QString& InfoName) {
        Box = new QCheckBox(Caption, pnlMessage);
        Box->setObjectName(Name);
        QFont f = Box->font();
        f.setPointSize(7);
        Box->setFont(f);
        const QFontMetrics m(f);
        // A caption 40 pixels wide with a hint height of 16 gives 40 + 16 + 5 + 16 = 77. The fixed
        // width keeps the info label close behind the caption.
        Box->setFixedWidth(m.horizontalAdvance(Caption) + Box->sizeHint().height() + 5 + 16);
        Info = new QLabel(QStringLiteral("i"), pnlMessage);
        Info->setObjectName(InfoName);
        Info->setFixedSize(9, 9);
        Info->hide();
        row->addWidget(Box);
        row->addWidget(Info);
        // QCheckBox::clicked is not emitted by setChecked, so code that sets a box itself must
        // call UpdateSendState afterwards.
        connect(Box, &QCheckBox::clicked, this, [this] { UpdateSendState(); });
    };
    box(chAsIM, imgIMInfo, QStringLiteral("chAsIM"), QStringLiteral("Message"), QStringLiteral("imgIMInfo"));
    box(chAsSms, imgSmsInfo, QStringLiteral("chAsSms"), QStringLiteral("Sms"), QStringLiteral("imgSmsInfo"));
    box(chAsMail, imgMailInfo, QStringLiteral("chAsMail"), QStringLiteral("Email"), QStringLiteral("imgMailInfo"));
    row->addStretch(1);
    btnSend = new QPushButton(QStringLiteral("Send"), pnlMessage);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    row->addWidget(btnSend);
    l->addLayout(row);
    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });

    // alEdit: the paste action, suspended until the memo takes the focus.
    actPaste = new QAction(QStringLiteral("&Paste"), this);
    actPaste->setObjectName(QStringLiteral("actPaste"));
    actPaste->setToolTip(QStringLiteral("Paste"));
    actPaste->setStatusTip(QStringLiteral("Inserts Clipboard contents"));
    actPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    actPaste->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut works only once the action belongs to a widget; its context then covers the
    // panel and its children.
    addAction(actPaste);
    connect(actPaste, &QAction::triggered, this, [this] { actPasteExecute(); });
    SetEditActionsSuspended(true);
    connect(memMsg, &QPlainTextEdit::textChanged, this, [this] {
        // A text of 4005 units is cut to its first 4000 with the cursor at the end. The blocker
        // keeps setPlainText from entering this handler again; setPlainText also discards the undo
        // history.
        if (memMsg->toPlainText().size() > MemoMaxLength) {
            const QSignalBlocker block(memMsg);
            memMsg->setPlainText(memMsg->toPlainText().left(MemoMaxLength));
            memMsg->moveCursor(QTextCursor::End);
        }
        UpdateSendState();
    });
}

void TUniFinderFrm2::memMsgEnter()
{
    SetEditActionsSuspended(false);
    PlaceholderFor(true);
}

void TUniFinderFrm2::memMsgExit()
{
    PlaceholderFor(false);
    SetEditActionsSuspended(true);
}

// The flag is kept beside the action's enabled state because the memo's paste hook and
// actPasteExecute both read it.
void TUniFinderFrm2::SetEditActionsSuspended(bool Suspended)
{
    FEditSuspended = Suspended;
    if (actPaste)
        actPaste->setEnabled(!Suspended);
}

void TUniFinderFrm2::actPasteExecute()
{
    // Into the edit that has the focus, as the edit's own paste.
    if (FEditSuspended)
        return;
    QWidget* target = QApplication::focusWidget();
    // Focus outside this panel is ignored, so the action never pastes into another window's edit.
    if (!target || !isAncestorOf(target))
        return;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(target))
        memo->paste();
    else if (auto* edit = qobject_cast<QLineEdit*>(target))
        edit->paste();
}

void TUniFinderFrm2::ShowMessagePlaceholder()
{
    PlaceholderFor(memMsg->hasFocus());
}

// Switches the memo between its editing look and the grey italic placeholder. Signals are blocked
// throughout, so UpdateSendState does not run from here; callers that change the outcome must call
// it themselves.
void TUniFinderFrm2::PlaceholderFor(bool Focused)
{
    const QSignalBlocker block(memMsg);
    if (Focused) {
        memMsg->setFont(font());
        memMsg->setPalette(palette());
        memMsg->setStyleSheet(QString());
        // Only the placeholder is removed; typed text stays and is selected as a whole.
        if (FMsgPlaceholder) {
            memMsg->clear();
            FMsgPlaceholder = false;
        }
        memMsg->selectAll();
        return;
    }
    // A text of blanks counts as empty and gives way to the placeholder. The flag is tested too,
    // so that a placeholder already shown is set anew for the memo's present enabled state.
    if (memMsg->toPlainText().trimmed().isEmpty() || FMsgPlaceholder) {
        QFont f = font();
        f.setItalic(true);
        memMsg->setFont(f);
        QPalette pal = memMsg->palette();
        pal.setColor(QPalette::Text, pal.color(QPalette::Disabled, QPalette::Text));
        memMsg->setPalette(pal);
        // A disabled memo shows nothing, yet the flag is set all the same, so its content still
        // counts as no message.
        memMsg->setPlainText(memMsg->isEnabled() ? PlaceholderText : QString());
        FMsgPlaceholder = true;
    }
    // Typed text left without the focus gets the panel's normal font and colours, so no
    // placeholder look remains on it.
    if (!FMsgPlaceholder) {
        memMsg->setFont(font());
        memMsg->setPalette(palette());
    }
}

// Returns the selected persons in row order; the list can be empty. The pointers are the rows' own
// objects, so they must not be deleted by the caller.
QList<TPerson*> TUniFinderFrm2::SelectedPersons() const
{
    QList<TPerson*> out;
    if (FSelectionHidden || qxgPersons->IsEmpty())
        return out;
    const TGridRect s = qxgPersons->Grid->Selection();
    // The range is clipped to the data rows: a selection of 0 to 3 with one fixed row and a row
    // count of 3 gives rows 1 and 2. Rows without a person are skipped.
    for (int r = std::max(s.Top, qxgPersons->Grid->FixedRows()); r <= s.Bottom && r < qxgPersons->RowCount(); ++r)
        if (TPerson* p = RowPerson(r))
            out << p;
    return out;
}

// Looks for a sender under the panel's caption, the id SendMailMessage passes. Without an agent or
// a sender list the answer is false.
bool TUniFinderFrm2::MailTransferRunning() const
{
    TQxAgent* a = QxAgent();
    return a && a->LargeDataSenderList() &&
           a->LargeDataSenderList()->Get(Caption(), QStringLiteral("emailSend")) != nullptr;
}

// Works out which media the selection can be reached by, enables the boxes and the memo to match,
// and keeps the hints about unreachable persons. It must run after each change of marking,
// selection or mail transfer.
void TUniFinderFrm2::UpdateMessageMedia()
{
    // Without a FuncActive callback each function counts as active.
    const auto active = [this](TAgentFunction F) { return !FSession.FuncActive || FSession.FuncActive(F); };
    const bool smsActive = active(afSendSms);
    // While the finder's last mail is being transferred another one would mix with it.
    const bool mailActive = FCanSendMail && active(afSendMail) && !MailTransferRunning();
    QString imHint, mailHint;
    FSmsNoPersonsHintText.clear();
    bool im = false, sms = false, mail = false;
    const QList<TPerson*> selected = SelectedPersons();
    const bool several = selected.size() > 1;
    // When several are selected but no medium is available at all, neither branch runs and all
    // three media stay off.
    if (several && (FCanSendIM || smsActive || FCanSendMail)) {
        // 1.
        QStringList noSms, noIm, noMail;
        for (const TPerson* p : selected) {
            const QString label = ReachLabel(*p);
            if (p->Mobile().trimmed().isEmpty())
                noSms << label;
            if (!CanMessageInSelection(*p, FSession.OcsEnabled))
                noIm << label;
            if (!p->CanReceiveMail())
                noMail << label;
        }
        // One reachable person is enough: with three selected and one lacking a mobile number, 1 <
        // 3 keeps SMS on and the hint covers that one; with all three lacking it, 3 < 3 fails and
        // SMS goes off.
        im = FCanSendIM && noIm.size() < selected.size();
        sms = smsActive && noSms.size() < selected.size();
        mail = mailActive && noMail.size() < selected.size();
        FSmsNoPersonsHintText = UnreachableHint(QStringLiteral("sms"), noSms, noSms.size() == selected.size());
        imHint = UnreachableHint(QStringLiteral("messages"), noIm, noIm.size() == selected.size());
        mailHint = UnreachableHint(QStringLiteral("email"), noMail, noMail.size() == selected.size());
    } else if (!several) {
        // 2.
        const TPerson* p = MarkedPerson();
        im = FCanSendIM && p && CanMessageOne(*p, FSession.UserName, FSession.OcsEnabled);
        // SMS is also offered without a suitable person while the quick action is dialling a
        // number; with nobody marked, btnSendClick then sends to the number typed.
        sms = smsActive && ((p && !p->Mobile().trimmed().isEmpty()) || FQuickAction == qaDialNr);
        mail = mailActive && p && p->CanReceiveMail() && !IsSelf(*p, FSession.UserName);
    }
    // 3.
    chAsSms->setEnabled(sms);
    chAsMail->setEnabled(mail);
    chAsIM->setEnabled(im);
    const bool any = sms || mail || im;
    lblSendMsgAs->setEnabled(any);
    const bool wasEnabled = memMsg->isEnabled();
    memMsg->setEnabled(any);
    imgIMInfo->setToolTip(imHint);
    imgMailInfo->setToolTip(mailHint);
    // Must follow the tooltips, because UpdateSendState shows an info label only when its tooltip
    // has text.
    UpdateSendState();
    // The placeholder's text depends on whether the memo is enabled, so it is rebuilt when that
    // state flips.
    if (wasEnabled != memMsg->isEnabled() && FMsgPlaceholder)
        ShowMessagePlaceholder();
}

// Derives the send button, the info labels and the SMS hint from the memo and the boxes. It
// enables no box itself; that is left to UpdateMessageMedia.
void TUniFinderFrm2::UpdateSendState()
{
    const QString text = memMsg->toPlainText();
    const bool empty = FMsgPlaceholder || text.isEmpty();
    QString smsHint;
    const bool smsOn = chAsSms->isEnabled() && chAsSms->isChecked();
    if (smsOn) {
        smsHint = SmsHint(int(text.size()));
        if (MarkedPerson())
            btnSend->setToolTip(QStringLiteral("Sms will be sent to selected persons mobile."));
    } else {
        btnSend->setToolTip(QString());
    }
    // Trimming removes the line break when one part is empty, so two empty parts give an empty
    // tooltip and the label stays hidden.
    imgSmsInfo->setToolTip((smsHint + QStringLiteral("\n\r") + FSmsNoPersonsHintText).trimmed());
    // The labels ask only for a tick, not for an enabled box, so the hint can still explain why a
    // ticked medium is unavailable.
    imgIMInfo->setVisible(chAsIM->isChecked() && !imgIMInfo->toolTip().isEmpty());
    imgSmsInfo->setVisible(chAsSms->isChecked() && !imgSmsInfo->toolTip().isEmpty());
    imgMailInfo->setVisible(chAsMail->isChecked() && !imgMailInfo->toolTip().isEmpty());
    // A box keeps its tick while disabled, so the tick alone does not mean that the medium can be
    // used.
    const auto on = [](const QCheckBox* B) { return B->isEnabled() && B->isChecked(); };
    btnSend->setEnabled(!empty && (on(chAsIM) || on(chAsSms) || on(chAsMail)));
}

// Sends the memo by each ticked and enabled medium, then empties it. With a marked person the
// selected rows are the receivers; with none, only an SMS to the number in the dial edit is
// possible.
void TUniFinderFrm2::btnSendClick()
{
    const auto on = [](const QCheckBox* B) { return B->isEnabled() && B->isChecked(); };
    if (MarkedPerson()) {
        // 1. Every selected person, in row order; the mail goes once to all addresses.
        QStringList addresses;
        for (TPerson* p : SelectedPersons()) {
            if (on(chAsIM))
                SendInstantMessage(p);
            if (on(chAsSms))
                SendSmsToPerson(p);
            // Only persons that can receive mail join (the others are listed as unreachable).
            if (on(chAsMail) && p->CanReceiveMail() && !p->Mail().isEmpty())
                addresses << p->Mail();
        }
        if (!addresses.isEmpty())
            SendMailMessage(addresses);
    } else if (on(chAsSms) && FSession.Send) {
        // 2. An SMS to the typed number: its text cut as every SMS's (the hint says so).
        const QString number = DialEditText();
        const QString text = SmsTextToSend(memMsg->toPlainText());
        if (!number.isEmpty() && !FMsgPlaceholder && !text.isEmpty())
            FSession.Send(std::make_unique<MSendSms>(number, text, QString()));
    }
    // 3.
    {
        // The memo is emptied only after the sending methods have run, as each of them reads its
        // text.
        const QSignalBlocker block(memMsg);
        memMsg->clear();
    }
    FMsgPlaceholder = false;
    ShowMessagePlaceholder();
    // Comes last so that a mail transfer still running switches the email box off, and so that the
    // send button is worked out for the emptied memo.
    UpdateMessageMedia();
}

void TUniFinderFrm2::SendInstantMessage(const TPerson* P)
{
    const QString text = memMsg->toPlainText();
    if (FMsgPlaceholder || text.isEmpty() || !P || !FSession.Send)
        return;
    const TImTarget t = InstantMessageTarget(*P, FCurrentUcDir, FCurrentUcDirId);
    // InstantMessageTarget decides whether this person can be addressed at all; if not, neither a
    // conversation entry nor a message is made.
    if (!t.Send)
        return;
    // The entry in the user's own conversation is an extra: without an agent or its user the
    // message is still sent.
    if (TQxAgent* a = QxAgent(); a && a->AgentUser())
        a->AgentUser()->AddConversationEntry(FSession.UserName, t.Address, P->GetDisplayText(), t.DestinationType,
                                             text, t.ConfirmWhenRead, false);
    FSession.Send(std::make_unique<MMessage>(t.DestinationType, t.Address, text, t.UcDirName, t.UcDirAccessId,
                                             t.ConfirmWhenRead));
}

void TUniFinderFrm2::SendSmsToPerson(const TPerson* P)
{
    if (!P || FMsgPlaceholder || !FSession.Send)
        return;
    // Trimmed first, so a text of blanks sends nothing.
    const QString text = memMsg->toPlainText().trimmed();
    if (text.isEmpty() || !MobileReachable(P->Mobile()))
        return;
    // The whole field goes, as the directory holds it.
    FSession.Send(std::make_unique<MSendSms>(P->Mobile(), SmsTextToSend(text), QString()));
}

// Composes one mail for all receivers and hands its MIME text over as large data. All checks come
// before anything is built, so a refused call leaves no transfer behind.
void TUniFinderFrm2::SendMailMessage(const QStringList& Addresses)
{
    const QString text = memMsg->toPlainText();
    TQxAgent* agent = QxAgent();
    if (Addresses.isEmpty() || FMsgPlaceholder || text.isEmpty() || !agent)
        return;
    const QString from = FSession.Setting(QStringLiteral("uf_email_adr"));
    TOutgoingMail mail;
    mail.XMailer = GetExeProductName() + QStringLiteral(", ") + GetExeFileVersion();
    mail.PlainText = text;
    mail.Subject = FSession.Setting(QStringLiteral("uf_email_subj"));
    mail.From = from;
    // Two receivers become one string with a semicolon between them, and the request below gets
    // that string as a list with a single entry.
    mail.To = Addresses.join(QLatin1Char(';'));
    mail.Format = mfPlainText;
    mail.Date = QDateTime::currentDateTime();
    const QString mime = QString::fromUtf8(ComposeMimeText(mail));
    auto msg = std::make_unique<MSendMail>(QStringList{mail.To}, from, 0, Caption());
    // The request travels inside the sender and leaves in WhenDone, after the text it refers to
    // has been transferred. The panel keeps no pointer and must not delete the sender.
    new TLDSSaveAndSend(*agent, Caption(), mime, this, std::move(msg));
}
