#pragma once
// The common base of the mail reader and the mail writer: the header rows (From, To, Cc, Bcc,
// Subject), the body editor in one of the mail formats, the attachment list and the download bar.
// It is the mail core's view (IMailPanelView) over its TMailPanelCore, which reads a message into
// it; the descendants add their buttons and the From field.

#include "agent/mail/MailLoaderU.h"

#include "gui/dialogs/SaveDialogU.h"
#include "gui/panels/BasePanelU.h"

#include "QxCommon/MailClassesU.h"

#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QAction;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class TAutoCompleteEdit;
class TExRichEdit;
class TProgressBarEx;
class QLineEdit;
class QMimeData;
class QPrinter;
class TPageSetupForm;

// The file choices of saving attachments (tests answer them): a file name for one attachment,
// a folder for several; empty when cancelled. Unset: the platform's dialogs.
struct TMailFileChoices {
    std::function<QString(const QString& Title, const QString& Suggested)> SaveFile;
    std::function<QString(const QString& Start)> Folder;
    // The save dialog of "Save As".
    std::function<std::unique_ptr<ISaveDialog>()> SaveDialog;
    // The files to attach (the writer's "Add..." and its paper clip); empty when cancelled.
    std::function<QStringList()> OpenFiles;
};
void SetMailFileChoices(TMailFileChoices Choices);
// The save dialog of "Save As": the one installed, else the platform's.
std::unique_ptr<ISaveDialog> MailSaveDialog();
// The files to attach: the one installed, else the platform's open dialog.
QStringList MailOpenFiles(QWidget* Parent);
// A name taken from mail as a file name: no folder part, no control character, never "." or "..".
QString MailSafeFileName(const QString& Caption);

class TMailBasePanel : public TBasePanel, public IMailPanelView
{
    Q_OBJECT
public:
    explicit TMailBasePanel(TPanelManager* Owner, const QString& ClassName);
    ~TMailBasePanel() override;

    TMailPanelCore& Core() { return *FCore; }
    const TMailPanelCore& Core() const { return *FCore; }

    // ---- the mail's fields
    int MailContactID() const { return FContactID; }
    // A different id empties the panel first.
    virtual void SetMailContactID(int Value);
    QString MailSubject() const;
    QString RecipientText() const;
    void SetRecipientText(const QString& Value);
    // The text of the Cc / Bcc field while its row is shown, else empty.
    QString CCText() const;
    QString BCCText() const;
    TMailFormat Format() const { return FCore->FFormat; }
    void SetFormatStr(const QString& Name) { SetMailFormat(StrToMailFormat(Name)); }
    bool IsLoading() const { return FLoading; }
    virtual void SetLoadingState(bool Value);
    bool IsReadOnly() const { return FReadOnly; }
    virtual void SetReadOnlyState(bool Value);
    TAttMode AttachmentMode() const { return FAttMode; }
    virtual void SetAttachmentMode(TAttMode Value);
    // The reply address: Reply-To, else From.
    QString ReplyAddress() const;
    // The To / Cc texts parsed into single addresses, in order.
    QStringList RecipientsTo() const;
    QStringList RecipientsCc() const;
    QStringList RecipientsBcc() const;
    void SetAddressHistory(TMailAddrHistory* History);
    // The editor's RTF (plain text as RTF as well).
    QByteArray BodyRTF() const;
    QString BodyText() const;
    bool TryActOnChange() const { return FTryActOnChange; }
    virtual void SetTryActOnChangeFlag(bool Value) { FTryActOnChange = Value; }
    // Asks the main window to activate the panel's contact (0: nothing).
    void ActivateContact();
    // Fits the header area to its shown rows.
    void UpdateLayout();
    // The extra addresses the address fields complete from (besides the people finder).
    void SetExtraLookup(const QStringList& Addresses) { FXAddressList = Addresses; }
    const QStringList& ExtraLookup() const { return FXAddressList; }
    // The scalable font families a mail may use ("@" names left out), sorted.
    const QStringList& Fonts() const { return FFonts; }

    // The widgets (tests and the descendants).
    TExRichEdit* Editor() const { return FEditor; }
    TAutoCompleteEdit* ToEdit() const { return edtTo; }
    TAutoCompleteEdit* CCEdit() const { return edtCC; }
    TAutoCompleteEdit* BCCEdit() const { return edtBCC; }
    QLineEdit* SubjectEdit() const { return edtSubject; }
    QListWidget* Attachments() const { return lvAttachments; }
    TProgressBarEx* LoadProgressBar() const { return LoadProgress; }
    QWidget* ButtonRow() const { return pnlButtons; }
    QWidget* CCRow() const { return pnlCC; }
    QWidget* BCCRow() const { return pnlBCC; }
    // An attachment's file (the item's path).
    QString AttachmentPath(int Item) const;
    QString AttachmentCaption(int Item) const;
    QString AttachmentFlag(int Item) const;
    // Adds a file to the list: the item's index, or -1 when the size check refuses it. With
    // CheckSize the file must exist and the total (from the last item back) stay within the
    // limit; a file already listed (same path, ignoring case) gives its item; a file outside the
    // panel's folder is copied into it (a free name, read-only).
    int AddAttachmentFile(const QString& FileName, bool CheckSize);
    // The limit of all attachments in bytes ("emailMaxAttachMBytes", else 5 MB).
    qint64 MaxSumAttachmentSize() const;
    // One message for the files the size check refused.
    void ReportRefused(const QStringList& Files);
    // "1.500 kbyte (1,536 byte)", "%.0n byte"; empty below 0.
    static QString SizeText(qint64 Bytes);
    QMenu* AttachmentMenu() const { return pumAttachment; }
    QAction* SaveAttachmentItem() const { return miSaveAtt; }
    QAction* OpenAttachmentItem() const { return miOpenAtt; }
    // Prepares the attachment menu as it opens (Ctrl down: "Open with...").
    void PrepareAttachmentMenu(Qt::KeyboardModifiers Modifiers);
    // Opens the selected attachments (with the program choice when ChooseProgram).
    void OpenSelectedAttachments(bool ChooseProgram);
    // Saves the selected attachments: one by the save dialog, several into a chosen folder.
    void SaveSelectedAttachments();
    // Saves the items into Folder under their captions (one under Name when given); the
    // question for an existing file offers "to all" answers when Several.
    void SaveAttachmentsTo(const QList<int>& Items, const QString& Folder, const QString& Name, bool Several);
    // The drag of the selected attachments' files (copy only); nullptr when none is selected.
    QMimeData* AttachmentDragData() const;
    QString SavePath() const { return FSavePath; }

    // ---- the list's look and size (MailBasePanelList.cpp)
    enum TAttachmentView { avIcons, avList, avReport };
    TAttachmentView AttachmentView() const { return FAttView; }
    void SetAttachmentView(TAttachmentView Value);
    QWidget* AttachmentSplitter() const;
    // The list is kept collapsed (1 pixel) when it loses the focus.
    bool AttachmentsHidden() const { return FHideAtt; }
    // Widens the list to half the header area less the splitter, at most 110 pixels, unless it
    // is wider already.
    void WidenAttachments();
    // The list's width (its splitter's drag and the sizing set it).
    void SetAttachmentWidth(int Width);
    int AttachmentWidth() const;
    // The splitter's mouse (the writer's paper clip): true when the event is taken.
    virtual bool SplitterPress(const QPoint& At);
    virtual bool SplitterRelease(const QPoint& At);
    virtual void SplitterHover(const QPoint& At);
    // The paper clip's place on the splitter (2 pixels from the top, centred across).
    QRect ClipRect() const;
    // The splitter was moved by hand.
    void SplitterMoved();
    // The info tip of an item: type name, size text and path, one per line.
    QString AttachmentTip(int Item) const;

    // ---- the editor's menu: find, print, save as (MailBasePanelEdit.cpp)
    QMenu* EditMenu() const { return pumEdit; }
    // An action of the panel by its name ("actFind", "actPrint", "actSaveAs", ...).
    QAction* PanelAction(const QString& Name) const;
    // Finds Text from the selection's end (from the start with FromStart) and selects it;
    // false (and a message) when it is not there.
    bool FindText(const QString& Text, bool FromStart);
    // The hidden copy of the body with the header block, for printing.
    std::unique_ptr<TExRichEdit> BuildPrintCopy();
    void PrintTo(QPrinter& Printer);
    // Page set-up: the dialog gets the margins (twips) and the print copy's preview; accepted,
    // the margins go to the editor and to the user cache ("PrintMargin").
    void PreparePageSetup(TPageSetupForm& Form);
    void AcceptPageSetup(const TPageSetupForm& Form);
    // Writes the mail to FileName as Ext says: "rtf", "html", "eml", else plain text.
    bool SaveMailToFile(const QString& FileName, const QString& Ext);
    // The sender and the MIME text as the descendant holds them.
    virtual QString SenderText() const { return QString(); }
    virtual QString MimeForSave() const { return QString(); }

    // ---- IMailPanelView
    void SetSubject(const QString& Text) override;
    void SetTo(const QString& Text) override { SetRecipientText(Text); }
    void SetCc(const QString& Text) override;
    void SetBcc(const QString& Text) override;
    void SetFromHint(const QString& Text) override;
    bool HasAddressHistory() const override { return FHistory != nullptr; }
    QStringList AddressHistory() const override;
    void AddToAddressHistory(const QString& Text) override;
    void ClearAttachments() override;
    int AddAttachment(const QString& Path) override;
    void SetAttachmentFlag(int Item, const QString& Flag) override;
    void SetAttachmentCaption(int Item, const QString& Caption) override;
    void SetAttachmentMailPicture(int Item) override;
    void SetAttachmentPath(int Item, const QString& Path) override;
    void SetAttachmentSize(int Item, qint64 Size) override;
    void RemoveAttachment(int Item) override;
    void UpdateAttachmentView() override;
    void SetWaitCursor(bool On) override;
    // Plain text resets every format of the whole text (the selection kept).
    void SetMailFormat(TMailFormat Format) override;
    void ClearEditor() override;
    void SuspendUpdates() override;
    void ResumeUpdates() override;
    // Plain text into the editor; in a panel that only shows its mail (FShownOnly) a paragraph
    // longer than the editor lays out well is broken for the display (the mail's files keep it
    // whole).
    void InsertPlainText(const QString& Text) override;
    // The same at the end of the editor's text, continuing its last paragraph.
    void AppendPlainText(const QString& Text);
    void InsertRtf(const QByteArray& Rtf) override;
    bool IsRichText() const override;
    void MarkReferences(const TReferenceFinder& Finder) override;
    void CaretToStart() override;

    void SetCaption(const QString& Value) override;
    // The desired height kept for the panel's name.
    void OnCreate() override;
    // The desired height kept again unless "auto_min_supfunc" is on.
    void OnDestroy() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

protected:
    // The descendant's From field goes into this row.
    QHBoxLayout* FromRowLayout() const { return FFromLayout; }
    QHBoxLayout* ButtonLayout() const { return FButtonLayout; }
    // Shows the button row exactly when neither read-only nor loading.
    virtual void UpdateButtonRow();
    // The field completes, 200 ms after typing, from the extra addresses and the people finder's
    // mail addresses; its searches are cancelled when it goes or its list closes.
    void UseAddressLookup(TAutoCompleteEdit* Edit);
    void AddressLookup(TAutoCompleteEdit* Edit, const QString& Text);
    // Names the Cc and Bcc arrows by what a press does now.
    void NameRowButtons();
    void SetRowShown(QWidget* Row, bool Shown);

    std::unique_ptr<TMailPanelCore> FCore;
    int FContactID = 0;
    bool FLoading = false;
    bool FReadOnly = false;
    bool FTryActOnChange = false;
    TAttMode FAttMode = amHide;
    QMenu* pumAttachment = nullptr;
    QMenu* pumEdit = nullptr;
    QString FFindText;
    std::shared_ptr<TExRichEdit> FToPrint;
    QAction* miOpenAtt = nullptr;
    QAction* miSaveAtt = nullptr;
    QAction* miView = nullptr;
    QAction* miViewIcons = nullptr;
    QAction* miViewList = nullptr;
    QAction* miViewReport = nullptr;
    TAttachmentView FAttView = avList;
    bool FHideAtt = false;
    bool FWidenPending = false;
    QString FSavePath;
    QPoint FMouse;
    bool FMouseDown = false;
    TMailAddrHistory* FHistory = nullptr;
    // The editor only shows the mail (the reader): its long paragraphs may be broken.
    bool FShownOnly = false;
    QStringList FXAddressList;
    QStringList FFonts;
    // The host's handler for an attached mail ("M" item).
    TOpenMailFileEvent FOnOpenMail;

    QWidget* pnlTop = nullptr;
    QWidget* pnlFrom = nullptr;
    QWidget* pnlTo = nullptr;
    QWidget* pnlCC = nullptr;
    QWidget* pnlBCC = nullptr;
    QWidget* pnlSubject = nullptr;
    QLabel* lblFrom = nullptr;
    QLabel* lblTo = nullptr;
    QLabel* lblCC = nullptr;
    QLabel* lblBCC = nullptr;
    QLabel* lblSubject = nullptr;
    QToolButton* btnCC = nullptr;
    QToolButton* btnBCC = nullptr;
    TAutoCompleteEdit* edtTo = nullptr;
    TAutoCompleteEdit* edtCC = nullptr;
    TAutoCompleteEdit* edtBCC = nullptr;
    QLineEdit* edtSubject = nullptr;
    QListWidget* lvAttachments = nullptr;
    QWidget* sptAttachment = nullptr;
    QWidget* pnlBody = nullptr;
    QVBoxLayout* FBodyLayout = nullptr;
    TProgressBarEx* LoadProgress = nullptr;
    TExRichEdit* FEditor = nullptr;
    QWidget* pnlButtons = nullptr;

private:
    void CreateAttachmentList();
    void CreateViewMenu();
    void AttachmentsFocusIn();
    void AttachmentsFocusOut();
    void HeaderResized();
    void CreateEditMenu();
    void FindClick();
    void PrintClick();
    void PageSetupClick();
    void SaveAsClick();

    QHBoxLayout* FFromLayout = nullptr;
    QHBoxLayout* FButtonLayout = nullptr;
    int FSuspended = 0;
    // RTF went into the editor while updates were suspended: its long paragraphs are broken
    // before it is laid out.
    bool FRtfInserted = false;
};
