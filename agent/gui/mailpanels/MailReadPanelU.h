#pragma once
// The mail reader: one received mail (an e-mail contact's mail delivered by the server, or a mail
// file), read-only, with the actions on it (reply, forward, edit as new, copy to); the host
// carries the actions out through the panel's events.

#include "agent/gui/mailpanels/MailBasePanelU.h"
#include "agent/gui/maincores/MainPanelsU.h"

class QMenu;
class QPushButton;
class QToolButton;
class TLDRGetBody;

class TMailReadPanel : public TMailBasePanel, public IMailReadPanel
{
    Q_OBJECT
public:
    explicit TMailReadPanel(TPanelManager* Owner);

    // ---- IMailReadPanel
    int ContactID() const override { return FContactID; }
    void SetContactID(int Value) override { SetMailContactID(Value); }
    QString Subject() const override { return MailSubject(); }
    void SetSubject(const QString& Value) override { TMailBasePanel::SetSubject(Value); }
    void SetDateStr(const QString& Value) override;
    void SetAutoPopHTML(bool Value) override { FAutoPopHTML = Value; }
    QString From() const override;
    void SetFrom(const QString& Value) override;
    QString Recipient() const override { return RecipientText(); }
    void SetRecipient(const QString& Value) override { SetRecipientText(Value); }
    void SetMailFormat(TMailFormat Value) override { TMailBasePanel::SetMailFormat(Value); }
    void SetAttMode(TAttMode Value) override;
    bool ReadOnly() const override { return FReadOnly; }
    void SetReadOnly(bool Value) override;
    bool CanReply() const override { return FCanReply; }
    void SetCanReply(bool Value) override;
    bool MimeLoaded() const override { return FCore->FMimeLoaded; }
    bool WorkItem() const override { return false; }
    void SetLoading(bool Value) override { SetLoadingState(Value); }
    void StartBodyDownload(std::function<void(IMailReadPanel* Panel)> OnDone) override;
    void AddChunk(const MDeliverMail& Msg) override;
    void SetMimeText(const QString& Value) override;
    void SetMimeFile(const QString& FileName) override;
    void SetAddrHistory(TMailAddrHistory* History) override;
    void SetOnReply(std::function<void(TReplyTargetType Target)> Handler) override
    {
        FOnReply = std::move(Handler);
    }
    void SetOnForward(std::function<void(bool Attached)> Handler) override;
    void SetOnCopyTo(std::function<bool(const QString& Recipient)> Handler) override;
    void SetOnOpenMail(TOpenMailFileEvent Handler) override { FOnOpenMail = std::move(Handler); }
    void SetOnEdit(std::function<void()> Handler) override;
    QByteArray BodyRtf() const override { return BodyRTF(); }
    TMailFormat MailFormat() const override { return Format(); }
    QDateTime Date() const override { return FCore->FDate; }
    QString CC() const override { return CCText(); }
    QString BCC() const override { return BCCText(); }

    // The received message as shown, one character per byte ("" when its file is gone).
    QString MimeText() const;
    // The panel's copy of the received message.
    QString MimeFile() const { return FOrigMime; }
    // The bytes of the delivered pieces kept until the mail is whole.
    qsizetype MailBytesKept() const { return FMailBuf.size(); }
    QString FromAgent() const { return FCore->FXQxAgent; }
    QString MessageID() const { return FCore->FMessageID; }

    bool PreviewKey(int& Key, Qt::KeyboardModifiers Shift) override;
    void OnDestroy() override;
    void SetMailContactID(int Value) override;
    // The body's download is running.
    bool BodyLoading() const { return FGetBody != nullptr; }
    // A piece of the body's download (shown at once in plain text), and its end.
    void BodyPiece(const QString& Text);
    void BodyDone();
    void BodyGone(TLDRGetBody* Download);
    QString SenderText() const override { return From(); }
    QString MimeForSave() const override { return MimeText(); }
    // Shows or hides the date row; the choice holds for the readers of this program run.
    void ToggleDateDisplay();
    // Opens the received HTML (the panel's own "original.html").
    void ViewHTML();

    // The widgets (tests).
    QPushButton* ReplyButton() const { return btnReply; }
    QMenu* ReplyMenu() const { return pumReply; }
    QAction* ReplyAllItem() const { return miReplyNormalAll; }
    QAction* ReplyAgentItem() const { return miReplyAgent; }
    QAction* ReplyOrigSenderItem() const { return miReplyOrigSender; }
    QToolButton* CopyToButton() const { return btnCopyTo; }
    TAutoCompleteEdit* CopyToEdit() const { return edtCopyTo; }
    QPushButton* SendCopyButton() const { return btnSendCopy; }
    QWidget* CopyRow() const { return pnlSendCopy; }
    QPushButton* ForwardButton() const { return btnFwdInl; }
    QPushButton* ForwardAttachedButton() const { return btnFwdAtt; }
    QPushButton* EditAsNewButton() const { return btnEditAsNew; }
    // The row of the forward buttons of their own above the others (a narrow panel: see
    // FitButtonRows).
    QWidget* ForwardRow() const { return pnlFwdRow; }
    QWidget* NoteBar() const { return pnlNote; }
    QLineEdit* FromEdit() const { return edtFrom; }
    QToolButton* DateButton() const { return btnDate; }
    QWidget* DateRow() const { return pnlDate; }
    QLineEdit* DateEdit() const { return edtDate; }
    QAction* ViewHTMLItem() const { return actViewHTML; }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    TLDRGetBody* FGetBody = nullptr;
    std::function<void(IMailReadPanel*)> FOnBodyDone;
    void UpdateReplyButton();
    void Reply(TReplyTargetType Target);
    void ArrangeButtons();
    void FitButtonRows();
    void ToggleCopyRow(bool Open);
    void CopyToChanged();
    void SendCopy();
    void ShowHeaderExtras();
    // Shows a message and keeps its bytes as "mime.eml".
    void ShowMime(const QByteArray& Bytes);
    void UpdateDateRow();

    QLineEdit* edtFrom = nullptr;
    QToolButton* btnDate = nullptr;
    QWidget* pnlDate = nullptr;
    QLineEdit* edtDate = nullptr;
    QAction* actViewHTML = nullptr;
    QWidget* pnlNote = nullptr;
    QPushButton* btnReply = nullptr;
    QMenu* pumReply = nullptr;
    QAction* miReplyNormal = nullptr;
    QAction* miReplyNormalAll = nullptr;
    QAction* miReplyAgent = nullptr;
    QAction* miReplyOrigSender = nullptr;
    QToolButton* btnCopyTo = nullptr;
    QPushButton* btnFwdInl = nullptr;
    QPushButton* btnFwdAtt = nullptr;
    QPushButton* btnEditAsNew = nullptr;
    QWidget* pnlSendCopy = nullptr;
    QWidget* pnlFwdRow = nullptr;
    bool FButtonsSplit = false;
    TAutoCompleteEdit* edtCopyTo = nullptr;
    QPushButton* btnSendCopy = nullptr;

    bool FAutoPopHTML = false;
    bool FCanReply = false;
    bool FCopyValid = false;
    // The pieces of the mail delivered so far, one byte per character; FMailRefused once they
    // pass the size limit.
    QByteArray FMailBuf;
    bool FMailRefused = false;
    QString FOrigMime;
    std::function<void(TReplyTargetType)> FOnReply;
    std::function<void(bool)> FOnFwd;
    std::function<bool(const QString&)> FOnCopyTo;
    std::function<void()> FOnEdit;
};
