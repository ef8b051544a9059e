#pragma once
// The mail writer: a reply, a forward or a new mail. What the agent writes is saved on the server
// as the contact's draft ("emailSend") before it is sent, parked, transferred or closed; the send
// request then tells the server to send that draft. The unit's transfers: TLDSSave (the upload),
// TLDSClear (an empty upload clearing a given-up draft), TLDRGetReply (the draft's download).

#include "agent/gui/mailpanels/MailBasePanelU.h"
#include "agent/gui/maincores/MainPanelsU.h"

class QComboBox;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolBar;
class TProgressBarEx;
class TLDSSave;
class TLDRGetReply;

class TMailWritePanel : public TMailBasePanel, public IMailWritePanel
{
    Q_OBJECT
public:
    explicit TMailWritePanel(TPanelManager* Owner);
    ~TMailWritePanel() override;

    // ---- IMailWritePanel
    void SaveToServer(std::function<void()> OnDone) override;
    int ContactID() const override { return FContactID; }
    void SetContactID(int Value) override { SetMailContactID(Value); }
    bool ReadOnly() const override { return FReadOnly; }
    void SetReadOnly(bool Value) override;
    bool CanSend() const override { return FCanSend; }
    void SetCanSend(bool Value) override;
    void AllowClose(bool Allow) override;
    void SetTryActOnChange(bool Value) override { SetTryActOnChangeFlag(Value); }
    void LoadFromServer() override;
    bool Saved() const override { return FSaved; }
    QString XMailUID() const override { return FCore->FXMailUID; }
    void BeginUpdate() override;
    void EndUpdate() override;
    void SetFromAddress(TMailAccountAddressList* Accounts, const QString& Account,
                        const QStringList& Match) override;
    void ReplyingTo(IMailReadPanel* Reader) override;
    void SetOnReplySent(std::function<void()> Handler) override { FOnReplySent = std::move(Handler); }
    void SetOnClose(std::function<void()> Handler) override { FOnClose = std::move(Handler); }
    void SetOnOpenMail(TOpenMailFileEvent Handler) override { FOnOpenMail = std::move(Handler); }
    void SetAddrHistory(TMailAddrHistory* History) override { SetAddressHistory(History); }
    void SetSubject(const QString& Value) override;
    void SetRecipient(const QString& Value) override { SetRecipientText(Value); }
    void SetMailFormat(TMailFormat Value) override;
    void SetReplyTarget(IMailReadPanel* Reader, const QString& Account, TReplyTargetType Target) override;
    void PresetText(const QString& Signature, const QByteArray& Rtf, bool QuoteFirst,
                    const QStringList& Headers) override;
    void FocusOnBody() override;
    // Header lines ("name=value") above the body, under a line of underscores.
    void PrependInlineHeaders(const QStringList& Headers);
    void ForwardMessage(IMailReadPanel* Reader, const QString& MailUID, bool Attached) override;
    void EditAsNew(IMailReadPanel* Reader) override;

    void SetFrom(const QString& Value) override;
    QString FromText() const;
    QString SenderText() const override { return FromText(); }
    QString MimeForSave() const override { return MimeText(); }
    // The message as it is sent, one character per byte.
    QString MimeText() const;
    // Loads a draft or a mail (one character per byte); the content counts as saved.
    void SetMimeText(const QString& Value);

    // Adds files with the size check (the file dialog and drops); the refused ones are reported
    // together. Each one added makes the content unsaved.
    void AddFiles(const QStringList& Files);
    void DeleteSelectedAttachments();
    // The list widened when it has items, else collapsed to 1 pixel; the splitter with the
    // paper clip always shown.
    void UpdateAttachmentView() override;
    // The paper clip: while writable, a click on it (its height and 3 pixels) opens the file
    // dialog; the hand and "Click here to attach files..." over it.
    bool SplitterPress(const QPoint& At) override;
    bool SplitterRelease(const QPoint& At) override;
    void SplitterHover(const QPoint& At) override;

    // Sends: saves first when the content is not saved.
    void SendMail();
    void SelfClose() override;
    void OnDestroy() override;
    bool PreviewKey(int& Key, Qt::KeyboardModifiers Shift) override;

    bool Saving() const { return FSaving != nullptr; }
    // The upload ended (Complete) or went unfinished (TLDSSave): the bar hidden; when complete,
    // read-only back and saved.
    void SaveDone(TLDSSave* Save, bool Complete);
    // The reply draft's download ended (TLDRGetReply).
    void ReplyLoaded(int ContactId, const QString& MimeText);
    // A running upload of this same draft taken over by this writer (reopened during the upload).
    void AttachSave(TLDSSave* Save);

    // The widgets (tests).
    QComboBox* FromBox() const { return cbFrom; }
    QPushButton* SendButton() const { return btnSend; }
    QPushButton* CancelButton() const { return btnCancel; }
    TProgressBarEx* SaveProgressBar() const { return SaveProgress; }
    bool SendOnSaved() const { return FSendOnSaved; }

    // ---- the tool bar and spelling (MailWritePanelTools.cpp)
    QToolBar* ToolBar() const { return tbTools; }
    // An action of the tool bar or the editor's menu by its name ("actBold", "actFormat", ...).
    QAction* ToolAction(const QString& Name) const;
    QComboBox* FaceBox() const { return cbFace; }
    QSpinBox* SizeEdit() const { return sedSize; }
    QComboBox* ColourBox() const { return clbColour; }
    QMenu* LanguageMenu() const { return miLang; }
    // The spelling language's index in the agent's list (-1 without languages).
    int SpellLanguage() const { return FSpellLang; }
    void ChooseSpellLanguage(int Index);
    bool AutoSpell() const;
    // The format switch: from plain text to rich text; rich text to plain text after asking
    // when the text has formatting.
    void FormatClick();
    // Pastes the clipboard: its plain text when the body is plain text.
    void Paste();
    // Starts the spelling check of the body (nothing without a spelling window).
    void CheckSpelling();
    // The font controls follow the selection.
    void UpdateFontControls();

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    bool OnClip(const QPoint& At) const;
    bool FClipClick = false;
    void Changed();
    void SetSaved(bool Value);
    void CheckFields();
    void UpdateSendState();
    void DoSend();
    QString TransferKey() const;
    QString UserDisplayName() const;
    void CreateTools();
    void UpdateFormatTools();
    void ApplyFace();
    void ApplyColour();
    void UpdateSaveDefFont();
    void SaveDefaultFont();
    void SpellDone(int Result);
    QString SpellSetting(const QString& Key) const;
    void SetSpellSetting(const QString& Key, const QString& Value);

    QComboBox* cbFrom = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnCancel = nullptr;
    TProgressBarEx* SaveProgress = nullptr;
    QToolBar* tbTools = nullptr;
    QComboBox* cbFace = nullptr;
    QSpinBox* sedSize = nullptr;
    QComboBox* clbColour = nullptr;
    QMenu* miLang = nullptr;
    QMenu* pumLang = nullptr;
    QMenu* miFormat = nullptr;
    QAction* actFormat = nullptr;
    QAction* actSpell = nullptr;
    QAction* actPaste = nullptr;
    QAction* actSaveDefFont = nullptr;
    QAction* miAutoSpell = nullptr;
    // Hidden and off in plain text and while read-only (their short-cuts then do nothing).
    QList<QAction*> FFormatActions;
    QList<QWidget*> FFormatWidgets;
    QMetaObject::Connection FSelectionWatch, FSelectionWatch2;
    QStringList FLanguages;
    // Every address of the agent's accounts, as the sender list was filled from them.
    QStringList FAccountAddresses;
    int FSpellLang = -1;
    bool FSpelling = false;

    bool FCanSend = false;
    bool FSaved = false;
    bool FSendOnSaved = false;
    bool FCloseOnSaved = false;
    bool FAborted = false;
    bool FValidTo = false, FValidCC = true, FValidBCC = true, FValidSubject = false;
    int FUpdateLevel = 0;
    bool FFreezeFrom = false;
    bool FWantReadOnly = false;
    TLDSSave* FSaving = nullptr;
    TLDRGetReply* FGetReply = nullptr;
    std::vector<std::function<void()>> FSavedThen;
    std::function<void()> FOnReplySent;
    std::function<void()> FOnClose;
};
