/*
 * Lets the user enter recipients and a text, and sends one message request per recipient. Changes
 * in either field end in UpdateSendButton, which enables sending once both hold something. The
 * number field is filtered as it changes, and the text is cut back when it exceeds the SMS limit,
 * with FIgnoreSmsTextChange keeping that cut from starting the handler again. Pastes and numbers
 * taken from the active contact go through the same change handlers as typing.
 */
#include "agent/gui/phone/SmsFrame.h"

#include "agent/gui/maincores/WaitingListsHostU.h"
#include "agent/gui/phone/SmsTextU.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/ContactU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/typing/RichEditU.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Prefers the host's agent and turns to the global one only without a host; callers check the
// result for null.
TQxAgent* Agent()
{
    if (IWaitingListsHost* host = WaitingListsHost())
        return host->Agent();
    return QxAgent();
}

QIcon PhoneIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock: this
    // one starts at 200 degrees and spans 140, along the bottom of the circle.
    p.drawArc(QRectF(3, 3, 10, 10), 200 * 16, 140 * 16);
    return QIcon(pm);
}

} // namespace

TSmsFrm::TSmsFrm(TPanelManager* Owner)
    : TBasePanel(Owner)
    , pnlTop(new QWidget(this))
    , lblRecipient(new QLabel(pnlTop))
    , edtPhoneNumber(new QLineEdit(pnlTop))
    , pbnGetNumber(new QToolButton(pnlTop))
    , reSmsText(new TRichEdit(this))
    , pnlBottom(new QWidget(this))
    , lblInfo(new QLabel(pnlBottom))
    , btnSend(new QPushButton(pnlBottom))
    , actPaste(new QAction(QStringLiteral("&Paste"), this))
{
    setObjectName(QStringLiteral("SmsFrm"));
    edtPhoneNumber->setObjectName(QStringLiteral("edtPhoneNumber"));
    pbnGetNumber->setObjectName(QStringLiteral("pbnGetNumber"));
    reSmsText->setObjectName(QStringLiteral("reSmsText"));
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    btnSend->setObjectName(QStringLiteral("btnSend"));
    pbnGetNumber->setFixedSize(22, 22);
    pbnGetNumber->setIcon(PhoneIcon());
    reSmsText->SetPlainText(true);
    reSmsText->setAcceptRichText(false);
    reSmsText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lblInfo->setWordWrap(true);
    lblInfo->hide();
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(lblRecipient);
    top->addSpacing(3);
    top->addWidget(edtPhoneNumber, 1);
    top->addWidget(pbnGetNumber);
    lblRecipient->setBuddy(edtPhoneNumber);
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(lblInfo, 1);
    bottom->addWidget(btnSend);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlTop);
    layout->addWidget(reSmsText, 1);
    layout->addWidget(pnlBottom);
    actPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(actPaste, &QAction::triggered, this, [this] { actPasteExecute(); });
    // Ctrl+V in the text is the plain paste.
    reSmsText->installEventFilter(this);
    connect(edtPhoneNumber, &QLineEdit::textChanged, this, [this] { edtPhoneNumberChange(); });
    connect(reSmsText, &QTextEdit::textChanged, this, [this] { reSmsTextChange(); });
    connect(pbnGetNumber, &QToolButton::clicked, this, [this] { pbnGetNumberClick(); });
    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
}

TSmsFrm::~TSmsFrm() = default;

void TSmsFrm::OnCreate()
{
    TBasePanel::OnCreate();
    SetGuiModeControlVisible(true);
    SetCloseBtnVisible(true);
    FIgnoreSmsTextChange = false;
    SetCaption(QStringLiteral("New sms"));
    lblRecipient->setText(QStringLiteral("To"));
    edtPhoneNumber->setPlaceholderText(QStringLiteral("Enter phone number"));
    pbnGetNumber->setToolTip(QStringLiteral("Get phone number from ongoing call"));
    pbnGetNumber->setAccessibleName(QStringLiteral("Get phone number from ongoing call"));
    reSmsText->setPlaceholderText(QStringLiteral("Type message text here..."));
    btnSend->setText(QStringLiteral("Send"));
    // Both fields start empty; the change handlers enable the button later.
    btnSend->setEnabled(false);
}

void TSmsFrm::AfterHidePanel()
{
    TBasePanel::AfterHidePanel();
    // The selector comes from the host and is not one of this panel's own widgets, so it is hidden
    // explicitly. Either the host or the selector may be absent.
    if (IWaitingListsHost* host = WaitingListsHost())
        if (QWidget* selector = host->QuickTextSelector())
            selector->hide();
}

bool TSmsFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == reSmsText && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if (key->matches(QKeySequence::Paste)) {
            actPasteExecute();
            // Returning true keeps the key from the editor, which would otherwise paste a second
            // time.
            return true;
        }
    }
    return TBasePanel::eventFilter(Watched, Event);
}

// Blank numbers are ignored. Others are joined with a semicolon, so "123" followed by "456" gives
// "123;456"; setting the text also runs edtPhoneNumberChange, which filters the result.
void TSmsFrm::AddPhoneNumber(const QString& Phone)
{
    if (Phone.trimmed().isEmpty())
        return;
    const QString now = edtPhoneNumber->text();
    edtPhoneNumber->setText(now.trimmed().isEmpty() ? Phone : now + QLatin1Char(';') + Phone);
}

void TSmsFrm::edtPhoneNumberChange()
{
    const QString text = edtPhoneNumber->text();
    const QString kept = FilterPhoneNumber(text);
    if (kept != text) {
        // The caret stays where it was, less the characters removed before it.
        const int pos = edtPhoneNumber->cursorPosition();
        // Filtering only the part left of the caret gives its new position: if the filter drops
        // the "x" of "12x3" and the caret stood after it, the caret goes to 2.
        const int before = int(FilterPhoneNumber(text.left(pos)).size());
        // Without the blocker, setText would call this handler again from within itself. The caret
        // is set afterwards because setText moves it to the end.
        const QSignalBlocker block(edtPhoneNumber);
        edtPhoneNumber->setText(kept);
        edtPhoneNumber->setCursorPosition(before);
    }
    // Called whether or not the text was filtered, as the blocked signal cannot do it.
    UpdateSendButton();
}

void TSmsFrm::UpdateSendButton()
{
    // Looks at the raw text; btnSendClick checks again with the text that SmsSendText returns.
    btnSend->setEnabled(!edtPhoneNumber->text().isEmpty() && !reSmsText->toPlainText().isEmpty());
}

void TSmsFrm::reSmsTextChange()
{
    // The removals below change the text and so call this handler again; the flag makes those
    // calls return at once.
    if (FIgnoreSmsTextChange)
        return;
    const QString text = reSmsText->toPlainText();
    // The limit is compared with SmsLength, which can be larger than the length of the string, so
    // the amount to remove is worked out by SmsExcessBefore and not by subtraction.
    const int n = SmsLength(text);
    const int parts = SmsPartCount(n);
    lblInfo->setVisible(parts > 0);
    if (parts > 0)
        lblInfo->setText(QStringLiteral("The message will be sent as %1 separate sms.").arg(parts));
    if (n > SmsMaxLength) {
        FIgnoreSmsTextChange = true;
        // What was just typed or pasted, just before the caret, goes: as much as the text sent is
        // too long (a line break is two characters there), never half a surrogate pair. The text
        // that stays is what is sent, whole.
        QTextCursor c = reSmsText->textCursor();
        const int caret = c.position();
        int removed = SmsExcessBefore(text, caret);
        // Selects the characters just before the caret, from caret - removed up to the caret, so
        // text after the caret is kept.
        c.setPosition(caret - removed);
        c.setPosition(caret, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        reSmsText->setTextCursor(c);
        // A caret at the very start: the end goes instead.
        const QString left = reSmsText->toPlainText();
        // Measured on what is left, so it is 0 when the first cut was enough. If 1000 characters
        // remain and 3 are too many, the selection runs from 997 to the end.
        if (const int end = SmsExcessBefore(left, int(left.size())); end > 0) {
            QTextCursor tail(reSmsText->document());
            tail.setPosition(int(left.size()) - end);
            tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            tail.removeSelectedText();
            removed += end;
        }
        ++FBeeps;
        QApplication::beep();
        // removed adds up both cuts. One typed character too many only beeps; a larger cut also
        // tells the user that text was lost.
        if (removed > 1)
            ShowInformation(QString(),
                            QStringLiteral("The pasted text was truncated since sms can contain a max of %1 characters.")
                                .arg(SmsMaxLength));
        FIgnoreSmsTextChange = false;
    }
    UpdateSendButton();
}

// Inserts at the caret and replaces a selection. The insertion triggers reSmsTextChange, which
// applies the length limit to pasted text as well.
void TSmsFrm::actPasteExecute()
{
    // The clipboard's text only.
    reSmsText->textCursor().insertText(QApplication::clipboard()->text());
}

void TSmsFrm::pbnGetNumberClick()
{
    TQxAgent* agent = Agent();
    TQxContact* active = agent ? agent->ActiveContact() : nullptr;
    // With no agent or no active contact the recipients stay as they are.
    if (!active)
        return;
    // The contact's type and source decide which of its data values holds the number; an empty key
    // means there is none to take, and a blank value is dropped by AddPhoneNumber.
    const QString key = SmsNumberKey(active->CurrentContactsType(), active->OrigContactSourceType());
    if (!key.isEmpty())
        AddPhoneNumber(active->GetUdataValue(key));
}

void TSmsFrm::btnSendClick()
{
    // Converted once, before the check, so every recipient gets the same text and one that
    // converts to nothing is not sent.
    const QString text = SmsSendText(reSmsText->toPlainText());
    if (edtPhoneNumber->text().isEmpty() || text.isEmpty())
        return;
    if (TQxAgent* agent = Agent())
        for (const QString& to : SmsRecipients(edtPhoneNumber->text()))
            agent->Send(std::make_unique<MSendSms>(to, text, QString()));
    SelfClose();
}
