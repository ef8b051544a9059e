/*
 * Lets an agent write new mails, replies and forwards in a panel and keeps the draft on the server
 * through background transfers. A send goes by way of the draft: SendMail uploads unsaved text,
 * the finished upload reports to SaveDone, a zero timer then calls SetSaved, and that starts
 * DoSend. FSaving and FGetReply mark a running upload or download and hold the panel read-only
 * until they are cleared. FUpdateLevel keeps the program's own changes from counting as edits,
 * which would clear FSaved and cost another upload.
 */
#include "agent/gui/mailpanels/MailWritePanelU.h"

#include "agent/core/LargeDataU.h"
#include "agent/core/QxAgentU.h"
#include "agent/gui/mailpanels/MailReadPanelU.h"
#include "agent/gui/mailpanels/ProgressBarExU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/mail/MailAccountAddressListU.h"
#include "agent/mail/MailMimeU.h"
#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/ContactU.h"
#include "gui/dialogs/AppInfoU.h"
#include "gui/typing/AutoCompleteEditU.h"
#include "gui/typing/ExRichEdit.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/QxUtilsU.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

namespace
{

// Names the draft in the upload, the clearing upload, the download and the cache file; all four
// must use the same name to meet the same data.
const QString DraftName = QStringLiteral("emailSend");
const QColor LightRed(0xFF, 0xD6, 0xD7); // 14145023

// The ';' parts of a field, cut only outside double quotes: a display name may hold ";"
// ("Team; Sales" <team@example.net>), and a quote after a backslash inside one does not end it.
QStringList FieldParts(const QString& Text)
{
    QStringList parts;
    QString part;
    bool quoted = false;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        // The backslash and the character after it are copied as a pair, so an escaped quote never
        // reaches the toggle below. A backslash at the very end has no partner and is copied like
        // other text.
        if (quoted && c == QLatin1Char('\\') && i + 1 < Text.size()) {
            part += c;
            part += Text[++i];
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char(';') && !quoted) {
            parts << part;
            part.clear();
            continue;
        }
        part += c;
    }
    // The last part is added even when empty: "a;b" gives two parts, "a;" gives "a" and an empty
    // one, and an empty text gives one empty part.
    parts << part;
    return parts;
}

// One valid ';' part makes a field valid.
bool AnyValidPart(const QString& Text)
{
    for (const QString& part : FieldParts(Text))
        if (IsValidMailAddress(part.trimmed()))
            return true;
    return false;
}

// A valid field takes the base colour of the application's palette, not a remembered one, so it
// returns to the current theme's colour.
void Colour(QLineEdit* Edit, bool Valid)
{
    QPalette p = Edit->palette();
    p.setColor(QPalette::Base, Valid ? QApplication::palette().color(QPalette::Base) : LightRed);
    Edit->setPalette(p);
}

// Message ids: tokens separated by blanks or tabs; a quote opens a run that ends at the same
// quote, a blank inside it does not end the token.
QStringList MessageIds(const QString& Text)
{
    QStringList ids;
    QString token;
    QChar quote;
    for (const QChar c : Text) {
        if (!quote.isNull()) {
            token += c;
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (!token.isEmpty())
                ids << token;
            token.clear();
        } else {
            if (c == QLatin1Char('"') || c == QLatin1Char('\''))
                quote = c;
            token += c;
        }
    }
    // The last token usually has no blank after it to end it, so it is added here.
    if (!token.isEmpty())
        ids << token;
    return ids;
}

// Headers holds "Name=Value" entries. The first entry with the exact name wins, case included:
// "From=Joe" asked for "From" gives "Joe". A missing name gives an empty text, the same as an
// empty value.
QString HeaderValue(const QStringList& Headers, const QString& Name)
{
    for (const QString& h : Headers)
        if (h.startsWith(Name + QLatin1Char('=')))
            return h.mid(Name.size() + 1);
    return {};
}

} // namespace

// ---- transfers ----------------------------------------------------------------------------------

// The draft's upload: keyed by the contact id, else (a new mail) by the panel's caption.
class TLDSSave : public TLargeDataSender
{
public:
    TLDSSave(TMailWritePanel* Panel, int ContactId, const QString& Mime)
        : TLargeDataSender(*QxAgent(), ContactId, DraftName, Mime, true, Panel), FPanelPtr(Panel)
    {
    }
    TLDSSave(TMailWritePanel* Panel, const QString& Caption, const QString& Mime)
        : TLargeDataSender(*QxAgent(), Caption, DraftName, Mime, true, Panel), FPanelPtr(Panel)
    {
    }
    // Tells the panel when an upload ends without completing. After WhenDone or Release the
    // pointer is null, so a finished or handed-over upload does not report again from here.
    ~TLDSSave() override
    {
        if (FPanelPtr)
            FPanelPtr->SaveDone(this, false);
    }
    bool FReadOnly = false;
    QPointer<TMailWritePanel> FPanelPtr;
    void Release()
    {
        // No longer the panel's: a panel freed now leaves it to the agent.
        FPanel = nullptr;
        FPanelPtr = nullptr;
    }
    // The reverse of Release: a running upload gets a panel again, so that its end is reported to
    // the writer that took it over in AttachSave.
    void Attach(TMailWritePanel* Panel)
    {
        FPanel = Panel;
        FPanelPtr = Panel;
    }

protected:
    void WhenDone() override
    {
        TLargeDataSender::WhenDone();
        // The pointer is copied first because Release clears it. Release comes before SaveDone so
        // that the destructor cannot report this upload a second time as incomplete.
        if (TMailWritePanel* p = FPanelPtr) {
            Release();
            p->SaveDone(this, true);
        }
    }
};

// An empty upload: the given-up draft goes from the server. Frees itself when done.
class TLDSClear : public TLargeDataSender
{
public:
    // No panel is passed: this upload starts while its writer is being destroyed and has to
    // outlive it.
    TLDSClear(int ContactId) : TLargeDataSender(*QxAgent(), ContactId, DraftName, QString(), true, nullptr)
    {
        SetSelfDest(true);
    }
};

// The download of the contact's reply draft.
class TLDRGetReply : public TLargeDataReceiver
{
public:
    // The id is kept from the start of the download, so ReplyLoaded can tell whether the panel
    // still belongs to the same contact when the answer comes.
    TLDRGetReply(TMailWritePanel* Panel, int ContactId)
        : TLargeDataReceiver(*QxAgent(), ContactId, DraftName, true, Panel), FPanelPtr(Panel), FId(ContactId)
    {
    }
    QPointer<TMailWritePanel> FPanelPtr;
    int FId;

protected:
    // If the local sender is a draft upload still under way, the panel takes it over as its own
    // running save and shows its progress.
    void LocalDataFound(TLargeDataSender* Sender) override
    {
        if (auto* save = dynamic_cast<TLDSSave*>(Sender); save && FPanelPtr)
            FPanelPtr->AttachSave(save);
    }
    void WhenDone() override
    {
        // The panel is detached before it is called, and the value is handed over before the base
        // class finishes its own part.
        if (TMailWritePanel* p = FPanelPtr) {
            FPanel = nullptr;
            FPanelPtr = nullptr;
            p->ReplyLoaded(FId, FValue);
        }
        TLargeDataReceiver::WhenDone();
    }
};

// ---- the panel ----------------------------------------------------------------------------------

TMailWritePanel::TMailWritePanel(TPanelManager* Owner)
    : TMailBasePanel(Owner, QStringLiteral("TMailWritePanel"))
{
    cbFrom = new QComboBox(pnlFrom);
    cbFrom->setObjectName(QStringLiteral("cbFrom"));
    FromRowLayout()->addWidget(cbFrom, 1);
    lblFrom->setBuddy(cbFrom);
    SaveProgress = new TProgressBarEx(pnlBody);
    SaveProgress->setObjectName(QStringLiteral("SaveProgress"));
    SaveProgress->SetCaption(QStringLiteral("Saving mail..."));
    SaveProgress->hide();
    FBodyLayout->insertWidget(1, SaveProgress);

    btnSend = new QPushButton(QStringLiteral("Send"), pnlButtons);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), pnlButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    ButtonLayout()->addStretch();
    ButtonLayout()->addWidget(btnSend);
    ButtonLayout()->addWidget(btnCancel);
    connect(btnSend, &QPushButton::clicked, this, [this] {
        if (FTryActOnChange)
            ActivateContact();
        // Only fields the user can see and change go to the history: a To field locked by
        // SetReplyTarget, or a hidden Cc, leaves no entry.
        for (TAutoCompleteEdit* e : {edtTo, edtCC, edtBCC})
            if (e->isEnabled() && e->isVisible())
                AddToAddressHistory(e->text());
        // With automatic spelling the check comes first; its end sends.
        if (AutoSpell())
            CheckSpelling();
        else
            SendMail();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        // Further text changes no longer ask for the contact's activation. FAborted must be set
        // before the close, since OnDestroy reads it to decide whether the draft is given up.
        FTryActOnChange = false;
        FAborted = true;
        SelfClose();
    });

    // The casts give the list a single element type. The fields are checked on each change, also
    // inside an update, so colours follow text set by the program; only marking the draft as
    // changed waits for FUpdateLevel to be 0.
    for (QLineEdit* e : {static_cast<QLineEdit*>(edtTo), static_cast<QLineEdit*>(edtCC),
                         static_cast<QLineEdit*>(edtBCC), edtSubject})
        connect(e, &QLineEdit::textChanged, this, [this] {
            CheckFields();
            if (FUpdateLevel == 0) {
                Changed();
                // To, Cc and Subject ask for the contact's activation.
                if (FTryActOnChange)
                    ActivateContact();
            }
        });
    // Three conditions separate typing from filling: no update is open, the document is flagged as
    // modified, and the editor has the focus. PresetText resets the modified flag for the same
    // reason.
    connect(FEditor->document(), &QTextDocument::contentsChanged, this, [this] {
        if (FUpdateLevel == 0 && FEditor->document()->isModified() && FEditor->hasFocus())
            Changed();
    });
    connect(cbFrom, &QComboBox::currentIndexChanged, this, [this] {
        if (FUpdateLevel == 0)
            Changed();
    });
    QAction* miAddAtt = pumAttachment->addAction(QStringLiteral("Add..."), this,
                                                 [this] { AddFiles(MailOpenFiles(this)); });
    QAction* miDelAtt =
        pumAttachment->addAction(QStringLiteral("Delete"), this, [this] { DeleteSelectedAttachments(); });
    // The menu's entries are set each time it opens, so changes of the read-only state or the
    // attachment mode need not update them. Delete also needs at least one attachment.
    connect(pumAttachment, &QMenu::aboutToShow, this, [this, miAddAtt, miDelAtt] {
        miAddAtt->setEnabled(!FReadOnly && FAttMode != amHide);
        miDelAtt->setEnabled(miAddAtt->isEnabled() && lvAttachments->count() > 0);
    });
    CreateTools();
    SetMailFormat(mfRTF);
    SetAttachmentMode(amCanOpen);
    // No textChanged signal has come yet, so the first check is made by hand: the empty subject is
    // coloured and Send starts disabled.
    CheckFields();
}

// A negative index from AddAttachmentFile means the file was refused. Refused files are collected
// and reported once at the end, so one bad file does not stop the others, and only files really
// added mark the draft as changed.
void TMailWritePanel::AddFiles(const QStringList& Files)
{
    if (FReadOnly)
        return;
    QStringList refused;
    for (const QString& f : Files) {
        if (AddAttachmentFile(f, true) < 0)
            refused << f;
        else
            Changed();
    }
    UpdateAttachmentView();
    ReportRefused(refused);
}

// With no attachments the list shrinks to a width of 1 but is not hidden, and the splitter stays
// visible, so its clip can still be clicked to add files.
void TMailWritePanel::UpdateAttachmentView()
{
    FHideAtt = false;
    sptAttachment->show();
    lvAttachments->show();
    if (lvAttachments->count() > 0)
        WidenAttachments();
    else
        SetAttachmentWidth(1);
}

// Only the height counts, not the column. QRect::bottom() is top + height - 1, so + 1 gives the
// true lower edge and 3 more pixels are allowed: a rectangle with top 4 and height 16 has bottom()
// 19, and y up to 22 hits.
bool TMailWritePanel::OnClip(const QPoint& At) const
{
    return !FReadOnly && At.y() < ClipRect().bottom() + 1 + 3;
}

// Remembers in FClipClick that the press began on the clip. The true result marks the press as
// used, and SplitterRelease then opens the file dialog.
bool TMailWritePanel::SplitterPress(const QPoint& At)
{
    FClipClick = false;
    if (!OnClip(At))
        return false;
    FClipClick = true;
    return true;
}

// The release position is not tested: once the press was on the clip, the release counts as the
// click. The flag is cleared before the file dialog opens, so one press cannot open it twice.
bool TMailWritePanel::SplitterRelease(const QPoint&)
{
    if (!FClipClick)
        return false;
    FClipClick = false;
    AddFiles(MailOpenFiles(this));
    return true;
}

// Uses the same test as SplitterPress, so cursor and hint match what a click would do. In a
// read-only panel the whole splitter shows the drag hint.
void TMailWritePanel::SplitterHover(const QPoint& At)
{
    const bool clip = OnClip(At);
    sptAttachment->setCursor(clip ? Qt::PointingHandCursor : Qt::SplitHCursor);
    sptAttachment->setToolTip(clip ? QStringLiteral("Click here to attach files...")
                                   : QStringLiteral("Drag to show/hide attachments"));
}

void TMailWritePanel::DeleteSelectedAttachments()
{
    const QString folder = FCore->TempFolder();
    // selectedItems returns its own list, so deleting items while walking it is allowed. The row
    // is looked up just before each delete, because every removal shifts the rows below it.
    for (QListWidgetItem* i : lvAttachments->selectedItems()) {
        const QString path = AttachmentPath(lvAttachments->row(i));
        // Only the panel's own copies are deleted.
        if (!folder.isEmpty() && QFileInfo(path).absolutePath() == folder) {
            // A read-only file cannot be removed on some platforms, so the copy is made writable
            // first.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            QFile::remove(path);
        }
        // Deleting a QListWidgetItem also takes it out of its list widget.
        delete i;
        Changed();
    }
    UpdateAttachmentView();
}

void TMailWritePanel::dragEnterEvent(QDragEnterEvent* Event)
{
    if (!FReadOnly && Event->mimeData()->hasUrls())
        Event->acceptProposedAction();
}

void TMailWritePanel::dropEvent(QDropEvent* Event)
{
    // Local files only: folders and other addresses are refused like missing files.
    QStringList files;
    // An address that is not a local file is passed on as its full text, so the user sees it among
    // the refused entries instead of finding it silently missing.
    for (const QUrl& u : Event->mimeData()->urls())
        files << (u.isLocalFile() ? u.toLocalFile() : u.toString());
    AddFiles(files);
    Event->acceptProposedAction();
}

TMailWritePanel::~TMailWritePanel() = default;

// The order matters. A running upload is first released from the panel, otherwise FreeAllByPanel
// below would end it and the draft would be lost. What still belongs to the panel after that, such
// as a reply download, is freed, and the base class comes last.
void TMailWritePanel::OnDestroy()
{
    if (FSaving) {
        FSaving->Release();
        FSaving = nullptr;
    }
    // Cancel gives the draft up: a saved one is replaced on the server by an empty upload, and the
    // local cache file goes in any case. A close without FAborted leaves the draft alone. A new
    // mail has no contact id and skips this.
    if (FAborted && FContactID > 0) {
        if (FSaved && QxAgent())
            new TLDSClear(FContactID);
        DeleteLargeDataCacheFile(FContactID, DraftName);
    }
    if (TQxAgent* a = QxAgent()) {
        a->LargeDataReceiverList()->FreeAllByPanel(this);
        a->LargeDataSenderList()->FreeAllByPanel(this);
    }
    TMailBasePanel::OnDestroy();
}

// Makes the same choice as SaveToServer: contact 42 gives "42", a new mail without a contact gives
// the caption.
QString TMailWritePanel::TransferKey() const
{
    return FContactID > 0 ? QString::number(FContactID) : Caption();
}

// From here on the server's draft counts as outdated, so the next SendMail uploads before it
// sends.
void TMailWritePanel::Changed()
{
    if (FUpdateLevel > 0)
        return;
    FSaved = false;
}

// Calls may be nested; edits count again only after the last matching EndUpdate.
void TMailWritePanel::BeginUpdate()
{
    ++FUpdateLevel;
}

// The test keeps a surplus call from driving the level below zero, where the checks for 0 would
// fail and no edit would be noticed.
void TMailWritePanel::EndUpdate()
{
    if (FUpdateLevel > 0)
        --FUpdateLevel;
}

void TMailWritePanel::SetSubject(const QString& Value)
{
    TMailBasePanel::SetSubject(Value);
}

void TMailWritePanel::SetMailFormat(TMailFormat Value)
{
    TMailBasePanel::SetMailFormat(Value);
    // The action may not exist yet, so the tools are updated only when it does.
    if (actFormat) {
        actFormat->setChecked(Value != mfPlainText);
        UpdateFormatTools();
    }
}

void TMailWritePanel::SetReadOnly(bool Value)
{
    // While the draft downloads (or uploads) the writer stays read-only; the state asked for
    // meanwhile is the one it returns to.
    if (FGetReply || FSaving) {
        // Example: a caller asks for writable during an upload. False is stored in FWantReadOnly,
        // the panel stays read-only, and SaveDone later applies the stored false.
        FWantReadOnly = Value;
        Value = true;
    }
    SetReadOnlyState(Value);
    FEditor->SetReadOnly(Value);
    for (QLineEdit* e : {static_cast<QLineEdit*>(edtTo), static_cast<QLineEdit*>(edtCC),
                         static_cast<QLineEdit*>(edtBCC), edtSubject})
        e->setReadOnly(Value);
    btnCC->setEnabled(!Value);
    btnBCC->setEnabled(!Value);
    cbFrom->setEnabled(!Value);
    btnSend->setVisible(!Value);
    setAcceptDrops(!Value);
    UpdateFormatTools();
    if (!Value) {
        // Made writable: the subject is checked trimmed.
        CheckFields();
        // Overrules the untrimmed result CheckFields has just set: a subject of two blanks passes
        // there, but trims to empty here and turns the field red.
        FValidSubject = !edtSubject->text().trimmed().isEmpty();
        Colour(edtSubject, FValidSubject);
    }
    UpdateSendState();
}

void TMailWritePanel::SetCanSend(bool Value)
{
    FCanSend = Value;
    UpdateSendState();
}

// Cancel needs both the permission and no running save. SaveDone reads the close button's state
// back to restore Cancel after an upload.
void TMailWritePanel::AllowClose(bool Allow)
{
    SetCloseBtnEnabled(Allow);
    btnCancel->setEnabled(Allow && !FSaving);
}

// To needs a valid address, whereas Cc and Bcc may also be blank. One good part is enough, so a
// wrong address beside a right one does not block sending.
void TMailWritePanel::CheckFields()
{
    FValidTo = AnyValidPart(edtTo->text());
    FValidCC = edtCC->text().trimmed().isEmpty() || AnyValidPart(edtCC->text());
    FValidBCC = edtBCC->text().trimmed().isEmpty() || AnyValidPart(edtBCC->text());
    // While typing the subject counts untrimmed.
    FValidSubject = !edtSubject->text().isEmpty();
    Colour(edtTo, FValidTo);
    Colour(edtCC, FValidCC);
    Colour(edtBCC, FValidBCC);
    Colour(edtSubject, FValidSubject);
    UpdateSendState();
}

// Collects all conditions for Send in one place. The button does not follow the flags by itself,
// so code that changes one of them has to call this afterwards.
void TMailWritePanel::UpdateSendState()
{
    btnSend->setEnabled(FCanSend && !FReadOnly && !FSaving && !FLoading && FValidTo && FValidCC &&
                        FValidBCC && FValidSubject);
}

void TMailWritePanel::SetFrom(const QString& Value)
{
    // Set while another message is loaded into this panel, whose sender must not become the sender
    // of the new mail.
    if (FFreezeFrom)
        return;
    int i = cbFrom->findText(Value);
    // A sender missing from the list is added instead of dropped, so a loaded draft keeps the
    // address it was written with.
    if (i < 0) {
        cbFrom->addItem(Value);
        i = cbFrom->count() - 1;
    }
    cbFrom->setCurrentIndex(i);
}

QString TMailWritePanel::FromText() const
{
    return cbFrom->currentText();
}

// Fills the sender box and selects the best address. With Match and Account given, the account's
// own addresses that occur in Match come first, then other known addresses from Match, then the
// rest of the account's. Without them all known addresses are offered and the first is selected.
void TMailWritePanel::SetFromAddress(TMailAccountAddressList* Accounts, const QString& Account,
                                     const QStringList& Match)
{
    if (!Accounts)
        return;
    TMailAddressList all, choices;
    FAccountAddresses.clear();
    try {
        if (const TStringList* list = Accounts->GetForAccount(QString()))
            for (int i = 0; i < list->Count(); ++i) {
                FAccountAddresses << list->Strings(i);
                all += ParseMailAddressList(list->Strings(i));
            }
        if (!Match.isEmpty() && !Account.isEmpty()) {
            TMailAddressList own;
            if (const TStringList* list = Accounts->GetForAccount(Account))
                for (int i = 0; i < list->Count(); ++i)
                    own += ParseMailAddressList(list->Strings(i));
            choices = own;
            // Finds an address by SameMailAddress, not by its display text, so entries with
            // different names still match; -1 means not found.
            const auto indexIn = [](const TMailAddressList& L, const QString& Address) {
                for (int i = 0; i < L.size(); ++i)
                    if (SameMailAddress(L[i].Address, Address))
                        return i;
                return -1;
            };
            TMailAddressList front, ownFront;
            for (const QString& m : Match)
                for (const TMailAddressItem& a : ParseMailAddressList(m)) {
                    // An address that is in none of the accounts belongs to somebody else and
                    // cannot be a sender.
                    const int inAll = indexIn(all, a.Address);
                    if (inAll < 0)
                        continue;
                    const int inChoices = indexIn(choices, a.Address);
                    // Taking the item out of choices keeps it from appearing again in the rest. If
                    // Match names it twice, the second pass copies it from all, and the duplicate
                    // check on the texts below drops it.
                    const TMailAddressItem item = inChoices >= 0 ? choices.takeAt(inChoices) : all[inAll];
                    (indexIn(own, a.Address) >= 0 ? ownFront : front) << item;
                }
            // Example: all is a, b, c, the account owns a and b, and Match is c, b. Then c goes to
            // front, b to ownFront, a stays, and the order is b, c, a: b gets selected.
            choices = ownFront + front + choices;
        } else {
            choices = all;
        }
    } catch (const Exception& e) {
        // A failed read is only logged. If no choices were built by then, the box below keeps its
        // old contents.
        Log(TLogType::Error, QStringLiteral("TMailWritePanel"), QStringLiteral("SetFromAddress"),
            QStringLiteral("Failed to read the sender addresses"), {e.Message()});
    }
    if (choices.isEmpty())
        return;
    // Taken before the sort, which replaces the order of preference by the alphabet.
    const QString chosen = choices.front().Text;
    QStringList texts;
    for (const TMailAddressItem& a : choices)
        if (!texts.contains(a.Text))
            texts << a.Text;
    texts.sort(Qt::CaseInsensitive);
    // Filling the box changes its index, which would otherwise mark the draft as changed.
    ++FUpdateLevel;
    cbFrom->clear();
    cbFrom->addItems(texts);
    cbFrom->setCurrentIndex(cbFrom->findText(chosen));
    --FUpdateLevel;
}

void TMailWritePanel::ReplyingTo(IMailReadPanel* Reader)
{
    auto* r = dynamic_cast<TMailReadPanel*>(Reader);
    if (!r)
        return;
    const TMailPanelCore& c = r->Core();
    QString refs = c.FReferences;
    // Without a usable References text the chain starts from In-Reply-To, but only when it holds
    // exactly one id; with several it is unclear which one is the parent, so none is taken.
    if (!refs.contains(QLatin1Char('<'))) {
        const QStringList ids = MessageIds(c.FInReplyTo);
        refs = ids.size() == 1 ? ids.front() : QString();
    }
    // The reader holds the id as the MIME library gives it, without its angle brackets.
    const QString id = c.FMessageID.isEmpty() || c.FMessageID.startsWith(QLatin1Char('<'))
                           ? c.FMessageID
                           : QLatin1Char('<') + c.FMessageID + QLatin1Char('>');
    FCore->FInReplyTo = id;
    if (!id.isEmpty())
        refs = refs.isEmpty() ? id : refs + QLatin1Char(' ') + id;
    FCore->FReferences = refs;
    // These two values are carried in the core until MimeText writes them into the outgoing mail.
    FCore->FXMailUID = c.FXMailUID;
    FCore->FXReplyTo = c.FXReplyTo;
}

// Chooses the recipients of a reply. rtAgent addresses the agent named in the mail and locks To,
// rtOriginal takes the stored reply address, and the other targets use the reader's reply address.
// rtNormalAll also adds the remaining recipients.
void TMailWritePanel::SetReplyTarget(IMailReadPanel* Reader, const QString& Account, TReplyTargetType Target)
{
    auto* r = dynamic_cast<TMailReadPanel*>(Reader);
    if (!r)
        return;
    const TMailPanelCore& c = r->Core();
    QString to;
    if (Target == rtAgent) {
        FCore->FPredefTarget = c.FXQxAgent;
        TMailAddressList list = ParseMailAddressList(r->ReplyAddress());
        if (!list.isEmpty() && !c.FXQxAgent.isEmpty()) {
            list[0].Name = c.FXQxAgent;
            list[0].Text = QStringLiteral("\"%1\" <%2>").arg(c.FXQxAgent, list[0].Address);
        }
        to = MailAddressListToStr(list);
        // To is locked only when an agent is really named, since the text must then match the
        // predefined target; without a name it stays editable.
        edtTo->setEnabled(FCore->FPredefTarget.isEmpty());
    } else {
        FCore->FPredefTarget.clear();
        edtTo->setEnabled(true);
        if (Target == rtOriginal) {
            to = c.FXReplyTo;
        } else {
            TMailAddressList list = ParseMailAddressList(r->ReplyAddress());
            // This reply is not meant for the agent, so an address carrying the agent's name is
            // reduced to the bare address.
            for (TMailAddressItem& a : list)
                if (!c.FXQxAgent.isEmpty() && a.Name == c.FXQxAgent) {
                    a.Name.clear();
                    a.Text = a.Address;
                }
            to = MailAddressListToStr(list);
        }
    }
    QString cc;
    if (Target == rtNormalAll) {
        // The account's addresses, read fresh.
        QStringList own;
        try {
            TMailAccountAddressList fresh;
            if (const TStringList* l = fresh.GetForAccount(Account))
                for (int i = 0; i < l->Count(); ++i)
                    own << l->Strings(i).trimmed();
        } catch (const Exception& e) {
            Log(TLogType::Error, QStringLiteral("TMailWritePanel"), QStringLiteral("SetReplyTarget"),
                QStringLiteral("Failed to read the sender addresses"), {e.Message()});
        }
        // Drops the account's own entries, so a reply to all does not come back to the sender. An
        // entry is compared as whole trimmed text, with its name and case. The r inside is the
        // result list, not the reader.
        const auto keep = [&](const QStringList& Entries) {
            QStringList r;
            for (const QString& e : Entries)
                if (!own.contains(e.trimmed()))
                    r << e.trimmed();
            return r;
        };
        QStringList parts{to};
        parts += keep(r->RecipientsTo());
        // Removes an empty reply address, which would otherwise put a leading "; " before the
        // other recipients.
        parts.removeAll(QString());
        to = parts.join(QStringLiteral("; "));
        cc = keep(r->RecipientsCc()).join(QStringLiteral("; "));
    }
    ++FUpdateLevel;
    SetRecipientText(to);
    SetCc(cc);
    --FUpdateLevel;
    // textChanged is not emitted when a field keeps its text, so the check is made once more for
    // certain.
    CheckFields();
}

// Builds the starting text. With QuoteFirst the quote comes first and the signature after it;
// otherwise the order is an empty line, signature, rule and quote. Without Rtf only the signature
// is inserted. Headers serves just for the "On ..., ... wrote:" line, which needs both From and
// Date.
void TMailWritePanel::PresetText(const QString& Signature, const QByteArray& Rtf, bool QuoteFirst,
                                 const QStringList& Headers)
{
    BeginUpdate();
    SuspendUpdates();
    FEditor->clear();
    QTextCursor c(FEditor->document());
    int quoteLength = 0;
    const bool quoted = !Rtf.isEmpty();
    if (quoted) {
        const QString from = HeaderValue(Headers, QStringLiteral("From"));
        const QString date = HeaderValue(Headers, QStringLiteral("Date"));
        const QString intro = !from.isEmpty() && !date.isEmpty()
                                  ? QStringLiteral("On %1, %2 wrote:\n").arg(date, from)
                                  : QString();
        FEditor->SetRTF(Rtf);
        if (!IsRichText()) {
            // In plain text each line gets its own mark: "a" and "b" become "> a" and "> b". The
            // intro is put before them without one.
            QStringList lines = FEditor->toPlainText().split(QLatin1Char('\n'));
            for (QString& l : lines)
                l.prepend(QStringLiteral("> "));
            FEditor->setPlainText(intro + lines.join(QLatin1Char('\n')));
        } else {
            QTextCursor all(FEditor->document());
            all.select(QTextCursor::Document);
            QTextBlockFormat quote;
            // 120 twips are 120/1440 inch, which is 8 pixels at 96 dpi. The format is merged, so
            // alignment and the paragraphs' other settings stay.
            quote.setLeftMargin(8); // 120 twips
            all.mergeBlockFormat(quote);
            QTextCursor end(FEditor->document());
            end.movePosition(QTextCursor::End);
            // Adds an unindented paragraph after the quote; text written there would otherwise
            // inherit the quote's margin.
            end.insertBlock(QTextBlockFormat(), QTextCharFormat());
            QTextCursor start(FEditor->document());
            start.insertText(intro, QTextCharFormat());
        }
        // characterCount() includes the final paragraph separator: "abc" counts 4, and 3 is the
        // last valid position. It is measured before the signature goes in, so the selection below
        // covers the intro and quote alone.
        quoteLength = FEditor->document()->characterCount() - 1;
        c = QTextCursor(FEditor->document());
        if (!QuoteFirst) {
            // The answer's line before the quote: the quote keeps its own paragraph format (the
            // part after the break), the answer's line has none (no indent, left, no list).
            c.insertBlock(FEditor->document()->begin().blockFormat(), QTextCharFormat());
            c.movePosition(QTextCursor::Start);
            c.setBlockFormat(QTextBlockFormat());
        } else {
            c.movePosition(QTextCursor::End);
        }
    }
    // Keeps the signature from taking on the font or colour of the quoted text beside it.
    if (IsRichText())
        c.setCharFormat(QTextCharFormat());
    if (!Signature.isEmpty())
        c.insertText(QStringLiteral("\n\n") +
                     QString(Signature).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) +
                     QLatin1Char('\n'));
    if (quoted && !QuoteFirst)
        c.insertText(QLatin1Char('\n') + QString(40, QLatin1Char('_')) + QLatin1Char('\n'));
    QTextCursor caret(FEditor->document());
    // Anchor 0 and position quoteLength leave the quote selected; in all other cases the caret
    // stands at the start of the text.
    if (quoted && QuoteFirst)
        caret.setPosition(quoteLength, QTextCursor::KeepAnchor);
    FEditor->setTextCursor(caret);
    // The prepared text is not the user's work, so it must not count as a modification.
    FEditor->document()->setModified(false);
    ResumeUpdates();
    FEditor->ensureCursorVisible();
    EndUpdate();
}

void TMailWritePanel::PrependInlineHeaders(const QStringList& Headers)
{
    BeginUpdate();
    SuspendUpdates();
    QTextCursor c(FEditor->document());
    const bool rich = IsRichText();
    QTextCharFormat label, value;
    label.setFontWeight(QFont::Bold);
    label.setForeground(QColor(0xC0, 0xC0, 0xC0));
    value.setForeground(QColor(0x80, 0x80, 0x80));
    for (const QString& h : Headers) {
        // Cut at the first '=' only, so a value may hold more of them: "Subject=a=b" gives the
        // name "Subject" and the text "a=b".
        const qsizetype eq = h.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? h : h.left(eq);
        const QString text = eq < 0 ? QString() : h.mid(eq + 1);
        // In plain text a header without a value becomes an empty line; in rich text it is left
        // out.
        if (!rich) {
            c.insertText((text.isEmpty() ? QString() : name + QStringLiteral(": ") + text) + QLatin1Char('\n'));
        } else if (!text.isEmpty()) {
            c.insertText(name + QStringLiteral(": "), label);
            c.insertText(text, value);
            c.insertText(QStringLiteral("\n"), QTextCharFormat());
        }
    }
    // The rule goes first.
    QTextCursor top(FEditor->document());
    // The cursor used for the headers has moved past them, so a new one at position 0 puts the
    // rule above them.
    top.insertText(QString(40, QLatin1Char('_')) + QLatin1Char('\n'), QTextCharFormat());
    FEditor->setTextCursor(QTextCursor(FEditor->document()));
    ResumeUpdates();
    FEditor->ensureCursorVisible();
    EndUpdate();
}

void TMailWritePanel::FocusOnBody()
{
    if (FEditor->isEnabled())
        FEditor->setFocus();
}

// Gathers the panel's present state into one mail and returns its MIME text. Both the draft and
// the mail that is sent come from this text.
QString TMailWritePanel::MimeText() const
{
    TOutgoingMail m;
    m.From = FromText();
    m.To = RecipientText();
    m.Cc = CCText();
    m.Bcc = BCCText();
    m.Subject = MailSubject();
    m.InReplyTo = FCore->FInReplyTo;
    m.References = FCore->FReferences;
    m.CustomerAddress = FCore->FXReplyTo;
    m.OrigEmailUID = FCore->FXMailUID;
    m.PredefTargetAgent = FCore->FPredefTarget;
    m.SenderAgent = SessionUserName();
    const TAppVersionInfo& version = AppVersionInfo();
    m.XMailer = version.ProductName + QStringLiteral(", ") + FormatAppVersion(version, 4);
    // mfMime is only the state while a message loads, not a format to write in, so it is composed
    // as rich text.
    m.Format = Format() == mfMime ? mfRTF : Format();
    m.PlainText = FEditor->toPlainText();
    // The HTML and RTF alternatives go with every mail but a plain one without files, a plain
    // mail's too: made from the editor as it is, never empty.
    if (m.Format != mfPlainText || lvAttachments->count() > 0)
        m.Rtf = FEditor->RTF();
    for (int i = 0; i < lvAttachments->count(); ++i)
        m.Attachments << TOutgoingAttachment{AttachmentPath(i), AttachmentFlag(i), AttachmentCaption(i)};
    m.Date = QDateTime::currentDateTime();
    // Latin-1 maps each byte to one character, so the text holds the composed bytes unchanged;
    // ForwardMessage turns them back with toLatin1.
    return QString::fromLatin1(ComposeMimeText(m));
}

void TMailWritePanel::SetMimeText(const QString& Value)
{
    BeginUpdate();
    FCore->SetMimeText(Value);
    EndUpdate();
    // The loaded text is what the server holds, so it counts as saved. SetSaved also carries out a
    // waiting send or close, which is why LoadFromServer clears those wishes first.
    SetSaved(true);
}

// OnDone is called once the save is over. If an upload is already running, it waits for that one
// instead of starting a second.
void TMailWritePanel::SaveToServer(std::function<void()> OnDone)
{
    if (FSaving) {
        if (OnDone)
            FSavedThen.push_back(std::move(OnDone));
        return;
    }
    // With nothing to upload, or while loading or without an agent, OnDone runs at once. It
    // therefore means that there is nothing to wait for, not that a new draft was stored.
    if (FSaved || FLoading || !QxAgent()) {
        if (OnDone)
            OnDone();
        return;
    }
    if (OnDone)
        FSavedThen.push_back(std::move(OnDone));
    const bool readOnly = FReadOnly;
    FWantReadOnly = readOnly;
    const QString mime = MimeText();
    // FSaving has to be set before SetReadOnly is called, which then keeps the panel locked
    // whatever state is asked for.
    FSaving = FContactID > 0 ? new TLDSSave(this, FContactID, mime) : new TLDSSave(this, Caption(), mime);
    FSaving->FReadOnly = readOnly;
    SetReadOnly(true);
    // SetReadOnly(true) has just stored true as the wanted state because FSaving is set; the state
    // from before the upload is put back here, or the panel would stay read-only after it.
    FWantReadOnly = readOnly;
    SaveProgress->SetCaption(FSendOnSaved ? QStringLiteral("Sending mail...")
                                          : QStringLiteral("Saving mail..."));
    SaveProgress->SetPosition(0);
    FSaving->SetProgressBar(SaveProgress);
    SaveProgress->show();
    btnCancel->setEnabled(false);
    UpdateSendState();
}

void TMailWritePanel::AttachSave(TLDSSave* Save)
{
    FSaving = Save;
    Save->Attach(this);
    SaveProgress->SetCaption(FSendOnSaved ? QStringLiteral("Sending mail...")
                                          : QStringLiteral("Saving mail..."));
    Save->SetProgressBar(SaveProgress);
    SaveProgress->show();
}

void TMailWritePanel::SaveDone(TLDSSave* Save, bool Complete)
{
    // A sender that is no longer the panel's current upload must not change its state.
    if (FSaving != Save)
        return;
    // Cleared before SetReadOnly below, which would otherwise still see a running upload and keep
    // the panel locked.
    FSaving = nullptr;
    Save->SetProgressBar(nullptr);
    SaveProgress->hide();
    if (!Complete)
        return;
    SetReadOnly(FWantReadOnly);
    btnCancel->setEnabled(CloseBtnEnabled());
    // The rest runs after the agent's dispatch of the last chunk has returned (the send waits for
    // the server in an event loop of its own).
    QTimer::singleShot(0, this, [this] { SetSaved(true); });
}

void TMailWritePanel::SetSaved(bool Value)
{
    FSaved = Value;
    if (!Value)
        return;
    std::vector<std::function<void()>> then;
    // The callbacks move to a local list, so each runs once, and one that saves again adds to a
    // fresh list. The loop below then does not need the panel, which DoSend or SelfClose may have
    // closed.
    then.swap(FSavedThen);
    QPointer<TMailWritePanel> self(this);
    // A waiting send goes before a waiting close, since a successful send closes the panel itself.
    if (FSendOnSaved) {
        FSendOnSaved = false;
        DoSend();
    } else if (FCloseOnSaved) {
        FCloseOnSaved = false;
        SelfClose();
    }
    for (auto& f : then)
        f();
    (void)self;
}

// With an upload under way, only the wish to send is noted and the caption changed. With unsaved
// text the upload is started first. Only a draft that is already saved is sent directly.
void TMailWritePanel::SendMail()
{
    if (FSaving) {
        FSendOnSaved = true;
        SaveProgress->SetCaption(QStringLiteral("Sending mail..."));
        return;
    }
    if (!FSaved) {
        FSendOnSaved = true;
        SaveToServer(nullptr);
        return;
    }
    DoSend();
}

void TMailWritePanel::DoSend()
{
    TQxAgent* agent = QxAgent();
    if (!agent || Closing())
        return;
    // The parsed addresses of To, Cc and Bcc, in order: the request reads a text only up to its
    // first empty ";" piece.
    QStringList recipients;
    for (const QStringList& l : {RecipientsTo(), RecipientsCc(), RecipientsBcc()})
        for (const QString& a : l) {
            const TMailAddressList parsed = ParseMailAddressList(a);
            recipients << (a.contains(QLatin1Char(';')) && !parsed.isEmpty() ? parsed.front().Address : a);
        }
    QPointer<TMailWritePanel> self(this);
    const bool ok =
        agent->SendLockAndWait(std::make_unique<MSendMail>(recipients, FromText(), FContactID, Caption()));
    // A state handled inside the wait may have closed this panel.
    if (!self || Closing())
        return;
    if (!ok || agent->LastWaitRefused()) {
        // Kept open and writable: the draft stays saved, so Send again sends at once.
        Log(TLogType::Debug, QStringLiteral("TMailWritePanel"), QStringLiteral("SendMail"),
            QStringLiteral("Failed to send mail"), {Caption()});
        QxDialogs().ShowInfo(QStringLiteral("Failed to send mail"));
        // Events may run while the message is shown, so the panel is checked once more before it
        // is touched.
        if (self && !Closing())
            UpdateSendState();
        return;
    }
    // Copied first, because the member may be gone with the panel after SelfClose.
    std::function<void()> sent = FOnReplySent;
    SelfClose();
    if (sent)
        sent();
}

void TMailWritePanel::SelfClose()
{
    // A running upload is not cut off: the wish is noted, and SetSaved calls this again when the
    // draft is stored.
    if (FSaving) {
        FCloseOnSaved = true;
        return;
    }
    if (Closing())
        return;
    // Marked closing (its removal posted) before the window hears of it, so the window's count of
    // the contact's other writers no longer finds this one.
    const std::function<void()> closed = FOnClose;
    TBasePanel::SelfClose();
    if (closed)
        closed();
}

void TMailWritePanel::LoadFromServer()
{
    if (!QxAgent() || FContactID <= 0)
        return;
    // Calls the base version directly, so the format button is left as it is while the message
    // loads.
    TMailBasePanel::SetMailFormat(mfMime);
    LoadProgress->SetPosition(0);
    LoadProgress->show();
    SetLoadingState(true);
    // Wishes left from before must go, or the SetSaved at the end of loading would send or close
    // the freshly loaded draft.
    FSendOnSaved = false;
    FCloseOnSaved = false;
    const bool wanted = FReadOnly;
    SetReadOnly(true);
    SetCloseBtnEnabled(false);
    FGetReply = new TLDRGetReply(this, FContactID);
    // The state from before the load, which ReplyLoaded returns to if the contact's mail may be
    // answered.
    FWantReadOnly = wanted;
    FGetReply->SetProgressBar(LoadProgress);
}

void TMailWritePanel::ReplyLoaded(int ContactId, const QString& MimeText)
{
    // Must be cleared before SetReadOnly below, which otherwise takes the download as still
    // running.
    FGetReply = nullptr;
    SetCloseBtnEnabled(true);
    LoadProgress->hide();
    SetLoadingState(false);
    bool writable = false;
    // The writer opens only if all of this holds: an agent exists, its function for reply mails is
    // active, the contact is still in the current list, and its medium is "email".
    if (TQxAgent* a = QxAgent(); a && a->GetFuncIsActive(afSendReplyMail))
        if (TCurrentContactList* list = a->CurrentContactList())
            if (TQxContact* c = list->GetByContactId(ContactId))
                writable = c->GetUdataValue(QStringLiteral("media")) == QLatin1String("email");
    SetReadOnly(FWantReadOnly || !writable);
    // The panel may have moved to another contact meanwhile, so the ids must agree. An empty
    // answer means there is no draft, and the text already in the editor stays.
    if (ContactId == FContactID && !MimeText.isEmpty())
        SetMimeText(MimeText);
    UpdateSendState();
}

bool TMailWritePanel::PreviewKey(int& Key, Qt::KeyboardModifiers Shift)
{
    // Ctrl+Alt+S goes through the button's click, so the history, the spelling check and all
    // conditions for Send apply as with the mouse. Other keys go to the base class.
    if ((Shift & Qt::ControlModifier) && (Shift & Qt::AltModifier) && Key == Qt::Key_S &&
        btnSend->isVisible() && btnSend->isEnabled()) {
        btnSend->click();
        return true;
    }
    return TBasePanel::PreviewKey(Key, Shift);
}

// Prepares a forward, either with the original as an attached file or with its contents in the
// editor below a block of header lines. Recipients are emptied in both cases, and the sender
// chosen before stays selected.
void TMailWritePanel::ForwardMessage(IMailReadPanel* Reader, const QString& MailUID, bool Attached)
{
    auto* r = dynamic_cast<TMailReadPanel*>(Reader);
    if (!r)
        return;
    const int fromIndex = cbFrom->currentIndex();
    const TMailPanelCore& rc = r->Core();
    BeginUpdate();
    if (Attached) {
        // A copy in this panel's own folder, named from the subject (one path component).
        const QString subject = r->Subject().trimmed();
        const QString name =
            SanitizeFileName(subject.isEmpty() ? QStringLiteral("Email") : subject, QStringLiteral("eml"));
        const QString path = FCore->WriteFreeFile(name, r->MimeText().toLatin1());
        // An empty path means the copy could not be written; the forward then opens without the
        // attachment.
        if (!path.isEmpty()) {
            const int item = AddAttachment(path);
            SetAttachmentFlag(item, QStringLiteral("M"));
            SetAttachmentCaption(item, name);
            SetAttachmentMailPicture(item);
        }
        SetAttachmentMode(amCanOpen);
        UpdateAttachmentView();
    } else {
        TMailBasePanel::SetMailFormat(r->MailFormat());
        FFreezeFrom = true;
        // The core's method is used, not the panel's SetMimeText, which would mark the draft as
        // saved although the server has never seen it.
        FCore->SetMimeText(r->MimeText());
        FFreezeFrom = false;
        QTextCursor c(FEditor->document());
        c.insertBlock();
        c.movePosition(QTextCursor::Start);
        QStringList lines;
        lines << QStringLiteral("Forwarded by: %1, %2")
                     .arg(UserDisplayName(),
                          QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
        if (!IsRichText())
            lines << QString(40, QLatin1Char('_'));
        // A missing or invalid date gives an empty text, and the loop below leaves out rows
        // without a value.
        const QString date =
            rc.FDate.isValid() ? QLocale().toString(rc.FDate.toLocalTime(), QLocale::ShortFormat) : QString();
        const QList<QPair<QString, QString>> rows = {{QStringLiteral("From"), r->From()},
                                                     {QStringLiteral("Date"), date},
                                                     {QStringLiteral("To"), r->Recipient()},
                                                     {QStringLiteral("CC"), r->CC()},
                                                     {QStringLiteral("Subject"), r->Subject()}};
        for (const auto& [label, value] : rows)
            if (!value.isEmpty())
                lines << label + QStringLiteral(": ") + value;
        // Started from the top, this leaves one empty paragraph above the header lines, where
        // CaretToStart puts the caret for the agent's own words.
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
        c.insertText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), QTextCharFormat());
        CaretToStart();
    }
    // A forward's address fields also complete from the addresses of the agent's accounts.
    SetExtraLookup(FAccountAddresses);
    // A mark the original already carries wins over the given MailUID, so a mail keeps its first
    // reference through several forwards.
    FCore->FXMailUID = rc.FXMailUID.isEmpty() ? MailUID : rc.FXMailUID;
    // Filled in order of preference: what the loaded message has set, then the reader's stored
    // address, then its reply address.
    if (FCore->FXReplyTo.isEmpty())
        FCore->FXReplyTo = !rc.FXReplyTo.isEmpty() ? rc.FXReplyTo : r->ReplyAddress();
    SetRecipientText(QString());
    SetCc(QString());
    SetBcc(QString());
    SetSubject(EnsurePrefix(r->Subject(), QStringLiteral("Fwd: ")));
    if (fromIndex >= 0)
        cbFrom->setCurrentIndex(fromIndex);
    EndUpdate();
    // The changes above were made inside an update and did not count as edits, so the draft is
    // marked unsaved by hand.
    FSaved = false;
    CheckFields();
    edtTo->setFocus();
}

// Takes over the message's text and subject for a new mail, but empties To and Cc. As in
// ForwardMessage, the sender box is frozen while loading and its earlier selection restored
// afterwards.
void TMailWritePanel::EditAsNew(IMailReadPanel* Reader)
{
    auto* r = dynamic_cast<TMailReadPanel*>(Reader);
    if (!r)
        return;
    const int fromIndex = cbFrom->currentIndex();
    BeginUpdate();
    FFreezeFrom = true;
    FCore->SetMimeText(r->MimeText());
    FFreezeFrom = false;
    if (fromIndex >= 0)
        cbFrom->setCurrentIndex(fromIndex);
    SetRecipientText(QString());
    SetCc(QString());
    EndUpdate();
    FSaved = false;
    CheckFields();
}

QString TMailWritePanel::UserDisplayName() const
{
    IAgentSessionFacts* f = AgentSessionFacts();
    return f ? f->UserName() : QString();
}
