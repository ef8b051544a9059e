/*
 * Shows a received mail read-only and offers replying, forwarding, editing it as new and sending a
 * copy. A message comes in pieces through AddChunk, as text through SetMimeText or from disk
 * through SetMimeFile; all three end in ShowMime, which has the core read the bytes and then
 * refreshes the date row, the HTML note and the reply menu. A body can also be downloaded:
 * StartBodyDownload creates a TLDRGetBody, which reports back to the panel while FGetBody marks it
 * as running. The user's choices leave through handlers set by the host, and ArrangeButtons and
 * FitButtonRows place the buttons according to those handlers and the panel's width.
 */
#include "agent/gui/mailpanels/MailReadPanelU.h"

#include "agent/core/LargeDataU.h"
#include "agent/core/QxAgentU.h"
#include "agent/gui/mailpanels/ProgressBarExU.h"
#include "agent/gui/maincores/CurrentContactsCoreU.h"
#include "agent/link/AgentMessagesU.h"
#include "gui/typing/AutoCompleteEditU.h"
#include "gui/typing/ExRichEdit.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"
#include "platform/shell/ShellU.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace
{

const QString CopyHint = QStringLiteral("Redirect to another address.");
// The line break must stay "\r\n": the constructor replaces exactly that pair with a space for the
// accessible description.
const QString NoteHint = QStringLiteral("Click here to open the original HTML message\r\nin your web browser.");

// Whether the readers show the date row: off at the start, the last choice for the program run.
bool ShowDateRow = false;

// Looks for the word anywhere after the first "@", in any case, so this is looser than
// AtFacebookMailDomain. It decides whether "Reply to original sender" is offered, while opening a
// page unasked goes by the stricter test.
bool IsFacebookAddress(const QString& Address)
{
    const qsizetype at = Address.indexOf(QLatin1Char('@'));
    return at >= 0 && Address.mid(at + 1).contains(QLatin1String("facebookmail"), Qt::CaseInsensitive);
}

// Whether a sender's address is at Facebook's mail domain itself or one below it
// ("x@facebookmail.com", "x@mail.facebookmail.com"; not "x@facebookmail.example").
bool AtFacebookMailDomain(const QString& Address)
{
    // Without an "@" lastIndexOf gives -1 and mid(0) yields the whole text, so the return line
    // also asks for an "@": a bare "facebookmail.com" is no match. The leading dot in the suffix
    // test keeps out a domain such as "notfacebookmail.com".
    const QString domain = Address.mid(Address.lastIndexOf(QLatin1Char('@')) + 1).trimmed().toLower();
    return Address.contains(QLatin1Char('@')) &&
           (domain == QLatin1String("facebookmail.com") || domain.endsWith(QLatin1String(".facebookmail.com")));
}

} // namespace

// The download of a contact's mail body ("emailRecv") into its reader: the text as it comes (no
// code-page mode off), plain pieces shown at once; complete, the reader's loading ends and its
// completion runs. Freed by the agent when complete, else with the reader.
class TLDRGetBody : public TLargeDataReceiver
{
public:
    // Dereferences QxAgent(), so an agent must exist; StartBodyDownload checks that before
    // creating the object.
    explicit TLDRGetBody(TMailReadPanel* Panel)
        : TLargeDataReceiver(*QxAgent(), Panel->ContactID(), QStringLiteral("emailRecv"), false, Panel), FPanelPtr(Panel)
    {
    }
    ~TLDRGetBody() override
    {
        // Freed unfinished (the agent's end): the reader no longer waits for it.
        if (TMailReadPanel* p = FPanelPtr)
            p->BodyGone(this);
    }
    TldhState DataDelivered(int Size, int SoFar, const QString& Text) override
    {
        // The reader gets the piece first. The state returned is the base receiver's, so showing a
        // piece has no say in how the download goes on.
        if (TMailReadPanel* p = FPanelPtr)
            p->BodyPiece(Text);
        return TLargeDataReceiver::DataDelivered(Size, SoFar, Text);
    }

protected:
    void WhenDone() override
    {
        // The receiver's own completion (the text kept in the local cache) after the reader's.
        if (TMailReadPanel* p = FPanelPtr) {
            // Cleared before BodyDone runs, so the destructor of a completed download does not
            // call BodyGone. The reader's completion may also close the panel, and nothing here
            // touches it afterwards.
            FPanelPtr = nullptr;
            FPanel = nullptr;
            p->BodyDone();
        }
        TLargeDataReceiver::WhenDone();
    }

private:
    // Turns null by itself when the reader is deleted, which is why each call back to the panel
    // tests it first.
    QPointer<TMailReadPanel> FPanelPtr;
};

// Adds the reader's own widgets to the rows, menu and layouts the base has already built. Most of
// them start hidden and appear once a mail or a host's handler calls for them.
TMailReadPanel::TMailReadPanel(TPanelManager* Owner) : TMailBasePanel(Owner, QStringLiteral("TMailReadPanel"))
{
    edtFrom = new QLineEdit(pnlFrom);
    edtFrom->setObjectName(QStringLiteral("edtFrom"));
    FromRowLayout()->addWidget(edtFrom, 1);
    lblFrom->setBuddy(edtFrom);
    btnDate = new QToolButton(pnlFrom);
    btnDate->setObjectName(QStringLiteral("btnDate"));
    btnDate->setArrowType(Qt::DownArrow);
    btnDate->setToolTip(QStringLiteral("Show / hide date field"));
    btnDate->setAccessibleName(btnDate->toolTip());
    btnDate->hide();
    FromRowLayout()->addWidget(btnDate);
    connect(btnDate, &QToolButton::clicked, this, [this] { ToggleDateDisplay(); });
    pnlDate = new QWidget(pnlFrom->parentWidget());
    pnlDate->setObjectName(QStringLiteral("pnlDate"));
    auto* dateLayout = new QHBoxLayout(pnlDate);
    dateLayout->setContentsMargins(2, 1, 2, 1);
    auto* lblDate = new QLabel(QStringLiteral("Date"), pnlDate);
    lblDate->setTextFormat(Qt::PlainText);
    lblDate->setFixedWidth(60);
    edtDate = new QLineEdit(pnlDate);
    lblDate->setBuddy(edtDate);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    dateLayout->addWidget(lblDate);
    dateLayout->addWidget(edtDate, 1);
    // Puts the date row directly below the From row, wherever that stands in the header's layout.
    if (auto* rows = qobject_cast<QVBoxLayout*>(pnlFrom->parentWidget()->layout()))
        rows->insertWidget(rows->indexOf(pnlFrom) + 1, pnlDate);
    pnlDate->hide();
    // The casts give the list one element type, which a braced list in a range-for needs.
    for (QLineEdit* e : {static_cast<QLineEdit*>(edtTo), static_cast<QLineEdit*>(edtCC),
                         static_cast<QLineEdit*>(edtBCC), edtSubject, edtFrom, edtDate}) {
        e->setReadOnly(true);
        e->setFrame(false);
    }
    btnCC->hide();
    btnBCC->hide();
    FEditor->SetReadOnly(true);
    FShownOnly = true;
    // Nothing is undone in a mail that is only shown: its changes keep no undo steps.
    FEditor->document()->setUndoRedoEnabled(false);

    auto* note = new QPushButton(QStringLiteral("The email has been converted from HTML."), pnlBody);
    note->setFlat(true);
    pnlNote = note;
    pnlNote->setObjectName(QStringLiteral("pnlNote"));
    connect(note, &QPushButton::clicked, this, [this] { ViewHTML(); });
    pnlNote->setToolTip(PlainToolTip(NoteHint));
    // Read out whole, without the tool tip's markup.
    pnlNote->setAccessibleDescription(QString(NoteHint).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    pumEdit->addSeparator();
    actViewHTML = pumEdit->addAction(QStringLiteral("View as HTML"), this, [this] { ViewHTML(); });
    actViewHTML->setObjectName(QStringLiteral("actViewHTML"));
    actViewHTML->setToolTip(PlainToolTip(NoteHint));
    actViewHTML->setEnabled(false);
    actViewHTML->setVisible(false);
    // A flat button paints no background of its own: the style sheet draws the whole bar.
    pnlNote->setStyleSheet(QStringLiteral("QPushButton { background: grey; color: white; border: none; }"));
    pnlNote->setFixedHeight(16);
    pnlNote->hide();
    FBodyLayout->insertWidget(1, pnlNote);

    btnCopyTo = new QToolButton(pnlButtons);
    btnCopyTo->setObjectName(QStringLiteral("btnCopyTo"));
    btnCopyTo->setText(QStringLiteral("Copy to"));
    btnCopyTo->setCheckable(true);
    btnCopyTo->setToolTip(CopyHint);
    btnCopyTo->hide();
    // Connected to toggled rather than clicked, so that setChecked(false) in SendCopy and
    // SetOnCopyTo closes the row by the same path as a press by the user.
    connect(btnCopyTo, &QToolButton::toggled, this, [this](bool Down) {
        ToggleCopyRow(Down);
        ActivateContact();
    });
    btnFwdInl = new QPushButton(QStringLiteral("Forward"), pnlButtons);
    btnFwdInl->setObjectName(QStringLiteral("btnFwdInl"));
    btnFwdInl->setToolTip(QStringLiteral("Forward this email (inline)."));
    btnFwdInl->hide();
    // The handler's argument selects the kind of forward: false puts the mail inline, true
    // attaches it.
    connect(btnFwdInl, &QPushButton::clicked, this, [this] {
        if (FOnFwd)
            FOnFwd(false);
        ActivateContact();
    });
    btnFwdAtt = new QPushButton(QStringLiteral("Forward as attachment"), pnlButtons);
    btnFwdAtt->setObjectName(QStringLiteral("btnFwdAtt"));
    btnFwdAtt->setToolTip(QStringLiteral("Forward this email as an attachment in a new email."));
    btnFwdAtt->hide();
    connect(btnFwdAtt, &QPushButton::clicked, this, [this] {
        if (FOnFwd)
            FOnFwd(true);
        ActivateContact();
    });
    btnEditAsNew = new QPushButton(QStringLiteral("Edit as new"), pnlButtons);
    btnEditAsNew->setObjectName(QStringLiteral("btnEditAsNew"));
    btnEditAsNew->setToolTip(QStringLiteral("Compose a new email with this as template."));
    btnEditAsNew->hide();
    connect(btnEditAsNew, &QPushButton::clicked, this, [this] {
        if (FOnEdit)
            FOnEdit();
    });

    pnlSendCopy = new QWidget(pnlButtons);
    pnlSendCopy->setObjectName(QStringLiteral("pnlSendCopy"));
    auto* copy = new QHBoxLayout(pnlSendCopy);
    copy->setContentsMargins(0, 0, 0, 0);
    auto* lblCopyTo = new QLabel(QStringLiteral("To"), pnlSendCopy);
    lblCopyTo->setTextFormat(Qt::PlainText);
    edtCopyTo = new TAutoCompleteEdit(pnlSendCopy);
    edtCopyTo->setObjectName(QStringLiteral("edtCopyTo"));
    UseAddressLookup(edtCopyTo);
    btnSendCopy = new QPushButton(QStringLiteral("Send"), pnlSendCopy);
    btnSendCopy->setObjectName(QStringLiteral("btnSendCopy"));
    copy->addWidget(lblCopyTo);
    copy->addWidget(edtCopyTo, 1);
    copy->addWidget(btnSendCopy);
    pnlSendCopy->hide();
    connect(edtCopyTo, &QLineEdit::textChanged, this, [this] { CopyToChanged(); });
    connect(btnSendCopy, &QPushButton::clicked, this, [this] { SendCopy(); });

    btnReply = new QPushButton(QStringLiteral("Reply"), pnlButtons);
    btnReply->setObjectName(QStringLiteral("btnReply"));
    btnReply->setEnabled(false);
    pumReply = new QMenu(btnReply);
    // The caption of btnReply doubles as the memory of the last choice between "Reply" and "Reply
    // all": the button's own click compares it to decide the target. The texts here and there must
    // therefore stay equal. The two choices below leave the caption alone.
    miReplyNormal = pumReply->addAction(QStringLiteral("Reply"), this, [this] {
        btnReply->setText(QStringLiteral("Reply"));
        Reply(rtNormal);
    });
    miReplyNormalAll = pumReply->addAction(QStringLiteral("Reply all"), this, [this] {
        btnReply->setText(QStringLiteral("Reply all"));
        Reply(rtNormalAll);
    });
    miReplyAgent = pumReply->addAction(QStringLiteral("Reply to agent"), this, [this] { Reply(rtAgent); });
    miReplyOrigSender =
        pumReply->addAction(QStringLiteral("Reply to original sender"), this, [this] { Reply(rtOriginal); });
    // ShowHeaderExtras shows these two entries when the mail carries the matching address.
    miReplyAgent->setVisible(false);
    miReplyOrigSender->setVisible(false);
    connect(btnReply, &QPushButton::clicked, this,
            [this] { Reply(btnReply->text() == QLatin1String("Reply all") ? rtNormalAll : rtNormal); });
    auto* menuButton = new QToolButton(pnlButtons);
    // FitButtonRows finds this button by its object name; under another name its width would be
    // missing from the sum.
    menuButton->setObjectName(QStringLiteral("btnReplyMenu"));
    menuButton->setAccessibleName(QStringLiteral("Reply options"));
    menuButton->setArrowType(Qt::DownArrow);
    menuButton->setMenu(pumReply);
    menuButton->setPopupMode(QToolButton::InstantPopup);

    // The forward buttons' own row above the others, shown while the panel is too narrow for one.
    pnlFwdRow = new QWidget(this);
    pnlFwdRow->setObjectName(QStringLiteral("pnlFwdRow"));
    auto* fwdRow = new QHBoxLayout(pnlFwdRow);
    fwdRow->setContentsMargins(2, 2, 2, 0);
    // The stretch stays last: FitButtonRows inserts the buttons at indexes 0, 1 and 2, in front of
    // it, which keeps them at the left.
    fwdRow->addStretch();
    pnlFwdRow->hide();
    if (auto* outer = qobject_cast<QBoxLayout*>(ButtonRow()->parentWidget()->layout()))
        outer->insertWidget(outer->indexOf(ButtonRow()), pnlFwdRow);

    // FitButtonRows puts the forward and edit buttons back right after btnCopyTo, so a change of
    // order here has to be made there too.
    QHBoxLayout* b = ButtonLayout();
    b->addWidget(btnCopyTo);
    b->addWidget(btnFwdInl);
    b->addWidget(btnFwdAtt);
    b->addWidget(btnEditAsNew);
    b->addWidget(pnlSendCopy, 1);
    b->addStretch();
    b->addWidget(btnReply);
    b->addWidget(menuButton);

    FKeyPreview = true;
    // The panel starts as loading, which keeps the button row hidden until the state is ended.
    SetLoadingState(true);
    SetAttachmentMode(amCanOpen);
    // Brings the Send button, the field's colour and its tool tip in line with the still empty
    // address.
    CopyToChanged();
}

void TMailReadPanel::SetMailContactID(int Value)
{
    // Another contact's mail: the pieces of the former one go with it.
    if (Value != FContactID) {
        FMailBuf = QByteArray();
        // Left set, it would make AddChunk pass over the new contact's pieces and report that mail
        // as too large.
        FMailRefused = false;
    }
    TMailBasePanel::SetMailContactID(Value);
}

// Takes a date in the RFC 2822 form and keeps it as local time: 10:00 +0200 becomes 09:00 on a
// machine at UTC+1. A text that does not parse clears the date, and UpdateDateRow then hides both
// the row and its arrow.
void TMailReadPanel::SetDateStr(const QString& Value)
{
    const QDateTime d = QDateTime::fromString(Value.trimmed(), Qt::RFC2822Date);
    FCore->FDate = d.isValid() ? d.toLocalTime() : QDateTime();
    UpdateDateRow();
}

QString TMailReadPanel::From() const
{
    return edtFrom->text();
}

void TMailReadPanel::SetFrom(const QString& Value)
{
    edtFrom->setText(Value);
    edtFrom->setCursorPosition(0); // a long address shows its start: the name
    pnlFrom->setVisible(!Value.isEmpty());
}

void TMailReadPanel::SetAttMode(TAttMode Value)
{
    SetAttachmentMode(Value);
}

void TMailReadPanel::SetReadOnly(bool Value)
{
    // Must come first, since UpdateReplyButton reads the read-only state.
    SetReadOnlyState(Value);
    UpdateReplyButton();
}

void TMailReadPanel::SetCanReply(bool Value)
{
    FCanReply = Value;
    UpdateReplyButton();
}

// Replying needs both the host's permission and a panel that is not read-only. Whenever the result
// is enabled the caption returns to "Reply", so a remembered "Reply all" lasts until the next call
// that enables the button.
void TMailReadPanel::UpdateReplyButton()
{
    const bool enabled = FCanReply && !FReadOnly;
    btnReply->setEnabled(enabled);
    if (enabled)
        btnReply->setText(QStringLiteral("Reply"));
}

void TMailReadPanel::Reply(TReplyTargetType Target)
{
    // The menu has its own button, which is not disabled along with btnReply, so its entries can
    // get here while replying is not allowed.
    if (!btnReply->isEnabled())
        return;
    // The handler may delete this panel; the pointer is then null and the member call below is
    // skipped.
    QPointer<TMailReadPanel> self(this);
    if (FOnReply)
        FOnReply(Target);
    if (self)
        ActivateContact();
}

// Starts at most one download at a time. Without an agent, or while one is running, it returns
// without keeping or calling OnDone, and the running download keeps its own handler.
void TMailReadPanel::StartBodyDownload(std::function<void(IMailReadPanel* Panel)> OnDone)
{
    if (!QxAgent() || FGetBody)
        return;
    FOnBodyDone = std::move(OnDone);
    // BodyPiece appends to whatever the editor holds, so the former text has to go before the
    // download begins.
    FEditor->clear();
    SetLoadingState(true);
    FGetBody = new TLDRGetBody(this);
}

// Shows a piece as it comes when the format is plain text. In other formats nothing is shown here,
// but the piece still goes to the base receiver in DataDelivered.
void TMailReadPanel::BodyPiece(const QString& Text)
{
    if (Format() != mfPlainText)
        return;
    AppendPlainText(Text);
}

void TMailReadPanel::BodyDone()
{
    if (!FGetBody)
        return;
    // Cleared before the handler runs, so that the handler may start another download:
    // StartBodyDownload refuses while FGetBody is set. The handler itself is moved into a local
    // variable, so storing a new one does not replace the one being run.
    FGetBody = nullptr;
    SetLoadingState(false);
    if (auto done = std::move(FOnBodyDone))
        done(this);
}

// Called from the destructor of an unfinished download. The comparison ignores a receiver that the
// panel has already let go, as OnDestroy does. The completion handler is dropped without being
// run.
void TMailReadPanel::BodyGone(TLDRGetBody* Download)
{
    if (FGetBody != Download)
        return;
    FGetBody = nullptr;
    FOnBodyDone = nullptr;
}

void TMailReadPanel::OnDestroy()
{
    // An unfinished download is cancelled at the server.
    if (TLDRGetBody* g = std::exchange(FGetBody, nullptr)) {
        FOnBodyDone = nullptr;
        delete g;
    }
    TMailBasePanel::OnDestroy();
}

// Collects the pieces of a mail in FMailBuf and shows the mail when the last one arrives. The
// pieces must come in order, as they are simply appended. FMailBuf and FMailRefused carry the
// state from call to call, and both are reset at the last piece, ready for the next mail.
void TMailReadPanel::AddChunk(const MDeliverMail& Msg)
{
    const bool last = Msg.IsLast();
    // A mail that comes in a single piece does not bring up the bar.
    if (LoadProgress->isHidden() && !last)
        LoadProgress->show();
    // The size limit holds as the pieces come: a mail announced larger, or growing larger, is
    // not kept (its further pieces are passed over).
    if (!FMailRefused && (qint64(Msg.Size()) > kMaxMailSize || FMailBuf.size() + Msg.Text().size() > kMaxMailSize)) {
        // The flag outlives this call, so later pieces are skipped even if they would fit into the
        // emptied buffer. The refusal is reported with the last piece.
        FMailRefused = true;
        FMailBuf = QByteArray();
    }
    if (!FMailRefused) {
        // Reserves the announced size once, so that appending need not keep reallocating. The size
        // has passed the limit check by now, which bounds the reservation.
        if (FMailBuf.isEmpty())
            FMailBuf.reserve(qsizetype(Msg.Size()));
        // One byte per character, as the server's text holds the message.
        FMailBuf += Msg.Text().toLatin1();
    }
    // The bar repaints in place: no event loop runs here (a posted removal of this panel would
    // free it under its own call).
    LoadProgress->SetPosition(Msg.Progress());
    if (!last)
        return;
    if (std::exchange(FMailRefused, false)) {
        // Loading is ended before the throw, because the exception skips the rest of the method.
        // The shift by 20 turns bytes into MiB: a limit of 52428800 bytes would read as 50.
        SetLoadingState(false);
        throw Exception(QStringLiteral("The mail is larger than %1 MiB and is not read").arg(kMaxMailSize >> 20));
    }
    // The buffer is emptied before the mail is shown, so an exception while showing it leaves no
    // bytes to be mixed into the next mail.
    const QByteArray bytes = std::exchange(FMailBuf, QByteArray());
    ShowMime(bytes);
    // Stored in the cache as text with one character per byte, and only for a real contact id.
    if (FContactID > 0)
        SaveLargeDataCacheFile(FContactID, QStringLiteral("mime"), QString::fromLatin1(bytes));
    SetLoadingState(false);
}

// The text must hold one message byte per character; characters above U+00FF have no Latin-1 byte
// and would be lost.
void TMailReadPanel::SetMimeText(const QString& Value)
{
    ShowMime(Value.toLatin1());
}

// The common end of the three ways a mail gets in. The core must read the bytes first, since the
// header extras and the HTML page are taken from its fields.
void TMailReadPanel::ShowMime(const QByteArray& Bytes)
{
    pnlNote->hide();
    FCore->SetMimeBytes(Bytes);
    const QString folder = FCore->TempFolder();
    if (!folder.isEmpty()) {
        // "mime.eml", else "mime.eml~0", "mime.eml~1", ...: made only where the name is free.
        QString path = folder + QStringLiteral("/mime.eml");
        // The condition tries to write, and the body picks the next name after a failure. With
        // "mime.eml" and "mime.eml~0" taken, the third attempt writes "mime.eml~1" and the loop
        // ends with path naming that file. The last name tried is "mime.eml~9999".
        for (int n = 0; !TMailPanelCore::WriteExclusiveFile(path, Bytes) && n < 10000; ++n)
            path = folder + QStringLiteral("/mime.eml~") + QString::number(n);
        FOrigMime = QFileInfo::exists(path) ? path : QString();
    }
    ShowHeaderExtras();
    // Opened unasked only for mail from Facebook's own domain.
    if (FAutoPopHTML && AtFacebookMailDomain(FCore->FFromAddress))
        ViewHTML();
}

void TMailReadPanel::ViewHTML()
{
    // Only the panel's own "original.html" (its page loads nothing from outside).
    if (!FCore->FOrigHTML.isEmpty() && QFileInfo::exists(FCore->FOrigHTML))
        ShellOpenFile(FCore->FOrigHTML, false);
}

// ShowDateRow is shared by all readers, but only this panel is updated now; another open reader
// follows at its next UpdateDateRow.
void TMailReadPanel::ToggleDateDisplay()
{
    ShowDateRow = pnlDate->isHidden();
    UpdateDateRow();
}

// Fills the date field and shows the row when the user wants it and there is a date; the arrow is
// offered whenever there is a date. The arrow's direction goes by isHidden, which tells whether
// the row itself was hidden, since isVisible is also false while the whole panel is not on screen.
void TMailReadPanel::UpdateDateRow()
{
    edtDate->setText(FCore->FDate.isValid()
                         ? FCore->FDate.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                         : QString());
    btnDate->setVisible(FCore->FDate.isValid());
    pnlDate->setVisible(ShowDateRow && !edtDate->text().isEmpty());
    btnDate->setArrowType(pnlDate->isHidden() ? Qt::DownArrow : Qt::UpArrow);
    UpdateLayout();
}

// Matches the optional parts of the reader to the mail just read. It ends with UpdateDateRow,
// which also refits the header to the rows now shown.
void TMailReadPanel::ShowHeaderExtras()
{
    miReplyAgent->setVisible(!FCore->FXQxAgent.isEmpty());
    miReplyOrigSender->setVisible(!FCore->FXReplyTo.isEmpty() && !IsFacebookAddress(FCore->FXReplyTo));
    if (miReplyAgent->isVisible())
        miReplyAgent->setToolTip(QStringLiteral("Reply to %1").arg(FCore->FXQxAgent));
    if (miReplyOrigSender->isVisible())
        miReplyOrigSender->setToolTip(QStringLiteral("Reply to %1").arg(FCore->FXReplyTo));
    pnlFrom->setVisible(!edtFrom->text().isEmpty());
    // The path alone is not enough, because the file may be gone. ViewHTML makes the same test, so
    // the note and the menu entry appear when a press can open something.
    const bool html = !FCore->FOrigHTML.isEmpty() && QFileInfo::exists(FCore->FOrigHTML);
    pnlNote->setVisible(html);
    actViewHTML->setVisible(html);
    actViewHTML->setEnabled(html);
    UpdateDateRow();
}

// Reads the message back from the file ShowMime saved, one character per byte, so that SetMimeText
// would get the same bytes from it. Empty when there is no such file or it cannot be opened.
QString TMailReadPanel::MimeText() const
{
    QFile f(FOrigMime);
    if (FOrigMime.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll());
}

// Shows a mail from a file. The panel's own saved file is skipped, as it is already on show. A
// file that cannot be opened is logged and leaves the panel as it was, while one over the limit
// throws before any of it is read.
void TMailReadPanel::SetMimeFile(const QString& FileName)
{
    if (FileName.isEmpty() || FileName == FOrigMime)
        return;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        Log(TLogType::Debug, QStringLiteral("TMailReadPanel"), QStringLiteral("SetMimeFile"),
            QStringLiteral("Cannot read the mail file"), {FileName});
        return;
    }
    if (f.size() > kMaxMailSize)
        throw Exception(QStringLiteral("The mail is larger than %1 MiB and is not read").arg(kMaxMailSize >> 20));
    ShowMime(f.readAll());
}

void TMailReadPanel::SetAddrHistory(TMailAddrHistory* History)
{
    SetAddressHistory(History);
    // The copy field belongs to this class, so it needs the history given to it separately.
    static_cast<TAutoCompleteEdit*>(edtCopyTo)->SetHistory(History);
}

void TMailReadPanel::SetOnForward(std::function<void(bool)> Handler)
{
    FOnFwd = std::move(Handler);
    ArrangeButtons();
}

void TMailReadPanel::SetOnCopyTo(std::function<bool(const QString&)> Handler)
{
    FOnCopyTo = std::move(Handler);
    // Unchecking closes an open copy row, which otherwise would stay open with its button hidden.
    if (!FOnCopyTo)
        btnCopyTo->setChecked(false);
    ArrangeButtons();
}

void TMailReadPanel::SetOnEdit(std::function<void()> Handler)
{
    FOnEdit = std::move(Handler);
    ArrangeButtons();
}

// Derives the buttons' visibility from the handlers that are set and from the copy row: an open
// copy row takes the place of the forward and edit buttons. Run it after changing any of these.
void TMailReadPanel::ArrangeButtons()
{
    const bool open = btnCopyTo->isChecked();
    btnCopyTo->setVisible(bool(FOnCopyTo));
    btnFwdInl->setVisible(FOnFwd && !open);
    btnFwdAtt->setVisible(FOnFwd && !open);
    btnEditAsNew->setVisible(FOnEdit && !open);
    pnlFwdRow->setVisible(FButtonsSplit && FOnFwd && !open);
    FitButtonRows();
}

void TMailReadPanel::resizeEvent(QResizeEvent* Event)
{
    TMailBasePanel::resizeEvent(Event);
    FitButtonRows();
}

void TMailReadPanel::FitButtonRows()
{
    // One row while the panel holds every button at its text's width; narrower (a panel in a
    // narrow column, a large scale), the forward buttons take a row of their own above the others
    // rather than be squeezed below their texts.
    const bool open = btnCopyTo->isChecked();
    // Lists the buttons by the same conditions as ArrangeButtons, not by their present place or
    // visibility. The width is thus always that of a single row, and the choice does not depend on
    // how the buttons are split now.
    QList<QWidget*> row;
    if (FOnCopyTo)
        row << btnCopyTo;
    if (FOnFwd && !open)
        row << btnFwdInl << btnFwdAtt;
    if (FOnEdit && !open)
        row << btnEditAsNew;
    if (open)
        row << pnlSendCopy;
    row << btnReply << findChild<QToolButton*>(QStringLiteral("btnReplyMenu"));
    QHBoxLayout* b = ButtonLayout();
    const QMargins m = b->contentsMargins();
    // Adds the margins, the gaps and the larger of the two size hints of each widget. Four widgets
    // of 80 with a spacing of 6 and margins of 2 and 2 need 4 + 18 + 320 = 342: an inner width of
    // 342 keeps one row, 341 splits it.
    int need = m.left() + m.right() + b->spacing() * int(row.size() - 1);
    for (QWidget* w : row)
        if (w)
            need += std::max(w->minimumSizeHint().width(), w->sizeHint().width());
    const QMargins outer = ButtonRow()->parentWidget()->layout()->contentsMargins();
    const bool split = width() - outer.left() - outer.right() < need;
    if (split == FButtonsSplit)
        return;
    // Set before ArrangeButtons below, which calls this method again: the second pass finds the
    // same result and returns, and that ends the recursion.
    FButtonsSplit = split;
    const QList<QPushButton*> forward{btnFwdInl, btnFwdAtt, btnEditAsNew};
    if (split) {
        auto* fwdRow = static_cast<QHBoxLayout*>(pnlFwdRow->layout());
        // Inserting a button into the other layout takes it out of its former one and gives it a
        // new parent.
        for (int i = 0; i < int(forward.size()); ++i)
            fwdRow->insertWidget(i, forward[i]);
    } else {
        // Restores the constructor's order: with btnCopyTo at index 0 the three buttons go to 1, 2
        // and 3.
        for (int i = 0; i < int(forward.size()); ++i)
            b->insertWidget(b->indexOf(btnCopyTo) + 1 + i, forward[i]);
    }
    // Moved, the buttons show as the mail allows again.
    ArrangeButtons();
}

// Runs from the button's toggled signal, when isChecked already has the new value that
// ArrangeButtons reads.
void TMailReadPanel::ToggleCopyRow(bool Open)
{
    pnlSendCopy->setVisible(Open);
    ArrangeButtons();
    btnCopyTo->setToolTip(Open ? CopyHint + QStringLiteral("\n(Click again to cancel.)") : CopyHint);
    if (Open)
        edtCopyTo->setFocus();
}

// Keeps FCopyValid, on which SendCopy relies, in step with the typed text; blanks around the
// address do not count.
void TMailReadPanel::CopyToChanged()
{
    const QString text = edtCopyTo->text().trimmed();
    FCopyValid = !text.isEmpty() && IsValidAddrSpec(text);
    btnSendCopy->setEnabled(FCopyValid);
    QPalette p = edtCopyTo->palette();
    // The normal colour is taken from the panel's palette, because the field's own palette may
    // still hold the warning tint from an earlier call.
    p.setColor(QPalette::Base, FCopyValid ? palette().color(QPalette::Base) : QColor(0xFF, 0xD6, 0xD7));
    edtCopyTo->setPalette(p);
    edtCopyTo->setToolTip(FCopyValid ? QStringLiteral("Address to send a copy to")
                                     : QStringLiteral("Please enter a valid email address!"));
}

void TMailReadPanel::SendCopy()
{
    if (!FCopyValid || !FOnCopyTo)
        return;
    const QString address = edtCopyTo->text().trimmed();
    QPointer<TMailReadPanel> self(this);
    // The request waits for the server, whose states may close this panel meanwhile.
    const bool ok = FOnCopyTo(address);
    // The pointer covers a panel that was deleted during the call, Closing() one that still exists
    // but is on its way out.
    if (!self || Closing())
        return;
    // On success the copy row closes and the address joins the history. On failure the row stays
    // open with its text, ready for another try.
    if (ok) {
        btnCopyTo->setChecked(false);
        AddToAddressHistory(address);
    }
    ActivateContact();
}

// Ctrl+Alt+R replies and Ctrl+Alt+S sends the copy, by clicking the buttons so that the same
// checks and handlers apply. The button must be visible and enabled, so the second shortcut works
// only while the copy row is open with a valid address. Other keys go on to the base.
bool TMailReadPanel::PreviewKey(int& Key, Qt::KeyboardModifiers Shift)
{
    const bool ctrlAlt = (Shift & Qt::ControlModifier) && (Shift & Qt::AltModifier);
    if (ctrlAlt && Key == Qt::Key_R && btnReply->isVisible() && btnReply->isEnabled()) {
        btnReply->click();
        return true;
    }
    if (ctrlAlt && Key == Qt::Key_S && btnSendCopy->isVisible() && btnSendCopy->isEnabled()) {
        btnSendCopy->click();
        return true;
    }
    return TBasePanel::PreviewKey(Key, Shift);
}
