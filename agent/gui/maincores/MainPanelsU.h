#pragma once
// The panels and windows the main window drives but that later rooms build: one small interface
// per kind, with the members the main window calls, and a table of factories by kind that those
// rooms fill at start. The main window finds a panel by its fixed name and casts it to the
// interface; a panel or window that is not there makes the step do nothing, and a kind without a
// factory is only noted in the log (CreateMainPanel gives null).

#include "agent/model/PersonU.h"

#include "gui/panels/BasePanelU.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/MailClassesU.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TPanelManager;
class TChatEntry;
class TMailAccountAddressList;
class MDeliverMail;
class TSpellCheckForm;
class MServiceDomainStatus;
class MCampInfo;
class TWaitingListContact;
class TConversation;
class TConversationEntry;
class TObjectRef;
class QWidget;
class TAsyncMsg;
class TQxObjectList;

enum class TMainPanelKind {
    mpkFeedback,          // "Feedback" + contact id
    mpkCampaignData,      // "CampaignData1", "CampaignData2"
    mpkInteractionView,   // "InteractionView"
    mpkUniFinder,         // "UniFinder"
    mpkMyContacts,        // "MyContacts"
    mpkScheduleNewContact,  // "ScheduleNewContact"
    mpkWeb,               // "URL_" + id (ShowURL)
    mpkPCROverview,       // the campaign-record overview window
    mpkChatWindow,        // the chat window
    mpkLightReminder,     // the light-mode call reminder dialog
    mpkMailWriter,        // "MailWriter" + contact id (SaveMailReply)
    mpkMailReader,        // "MailReader" (+ a number)
    mpkDialerCampaign,    // "DialerCampaign"
    // Waiting lists and the login-specific queues.
    mpkWaitingList,       // one per domain, named by the domain's database name
    mpkMergedWaitingList, // "MergedWaitingList"
    mpkDomainState,       // "DomainState"
    // The panels the commands open.
    mpkDTMF,              // "DTMF"
    mpkStatistics,        // "Statistics"
    mpkAgentStatusOverview, // "AgentStatusOverview"
    mpkConversations,     // "Conversations"
    mpkSms,               // "NewSMS" + n
    mpkInfoGuide,         // "InfoGuide"
    mpkWorkItem,          // "WorkItemReader"
    mpkAnswerPortal,      // "URL_AnswerPortalFrame" (ShowPortal)
};

// The kind's name in log entries ("Feedback").
QString MainPanelKindName(TMainPanelKind Kind);

class IFeedbackPanel {
public:
    virtual ~IFeedbackPanel() = default;
    virtual void EnableSendFeedback() = 0;
    virtual void UpdateContactKeys(int ContactId) = 0;
    virtual void SetReestablishLaterMinutes(int Minutes) = 0;
    // Status: the feedback status code (fsReestablishLater for a reschedule).
    virtual void ConfigForCampaign(int Status) = 0;
    virtual void ConfigForCallBack(int Status) = 0;
    virtual void SetValuesForReschedule() = 0;
    // The server's feedback types (wire codes) for the status box.
    virtual void SetAvailableFeedbackTypes(const QStringList& Types) = 0;
    // Rebuilds the panel from the contact's record in the main window's feedback cache, and
    // writes it there.
    virtual void RestoreFromCache() = 0;
    virtual void SaveFeedbackData() = 0;
};

// The work-item reader ("WorkItemReader"): the active work item's header, text and link.
class IWorkItemPanel {
public:
    virtual ~IWorkItemPanel() = default;
    virtual int ContactID() const = 0;
    virtual void SetContactID(int Value) = 0;
    virtual void SetHeader(const QString& Value) = 0;
    virtual void SetText(const QString& Value) = 0;
    virtual QString Url() const = 0;
    // The link (trimmed); its buttons show only with one.
    virtual void SetUrl(const QString& Value) = 0;
    // True: entering the panel activates its contact.
    virtual void SetTryActivateOnChange(bool Value) = 0;
};

class ICampaignDataPanel {
public:
    virtual ~ICampaignDataPanel() = default;
    virtual void Bind(int ContactId, const QString& PanelName, const QStringList& PanelDataInfo) = 0;
    // The window's keys with their objects (TContactDataPanelKey; owned by the main window's
    // campaign data, which outlives the panels). A panel that needs only the names keeps Bind.
    virtual void BindKeys(int ContactId, const QString& PanelName, const TStringList* Keys)
    {
        QStringList names;
        for (int i = 0; Keys && i < Keys->Count(); ++i)
            names << Keys->Strings(i);
        Bind(ContactId, PanelName, names);
    }
    virtual void UpdateButtons() = 0;
    virtual void UpdateData() = 0;
    virtual void UpdateContactKey(int ContactId, const QString& Name, const QString& Value) = 0;
};

class IInteractionViewPanel {
public:
    virtual ~IInteractionViewPanel() = default;
    // Whether the shown result came from the automatic search, and for which contact.
    virtual bool ResultIsFromAutoSearch() const = 0;
    virtual int AutoSearchContactId() const = 0;
    // Resets the criteria and empties the result.
    virtual void ClearSearchResult() = 0;
    // Runs the automatic search by the contact's search key and value.
    virtual void AutoSearch(const QString& Key, const QString& Value) = 0;
    // The close dialog's request: sent (OK) or freed (Cancel); each dialog hands over its own.
    virtual void PerformCloseEmail(std::unique_ptr<TAsyncMsg> Msg) = 0;
    virtual void ClearCloseEmailMsg(std::unique_ptr<TAsyncMsg> Msg) = 0;
    // The server's answer to a close request: per contact id (database name) the new status
    // (GUI name) and, for "agent", the agent's name (value).
    virtual void UpdateClosedEmailStatus(const TQxObjectList& ClosedEmails) = 0;
    // Deletes the interaction from the history (the delete dialog's OK).
    virtual void EraseInteraction(int InteractionId) = 0;
};

// The main window's make-call family as the finder calls it (each true when the call went).
struct TFinderCallActions {
    // The main window's call and enquiry buttons follow the finder's focus.
    std::function<void()> UpdateCallAndInquiryButtons;
    std::function<bool(const QString& Number, const QString& Option)> MakeCallToNumber;
    std::function<bool(const QString& AgentName)> MakeCallToAgent;
    std::function<void(const QString& Number, const QString& Option)> DirectTransferCall;
    std::function<bool(const QString& AgentName)> MakeCallThroughToAgent;
    std::function<bool(const class TPerson* Person, const QString& UcDirName, const QString& UcDirAccessId,
                       bool UseCompleteExn, const QString& DestAddr)>
        MakeCallThroughToForwardedInCas;
    std::function<bool(const QString& SubAreaName, const QString& DomainName, const QString& Group,
                       const QString& Skill)>
        MakeCallByRequirement;
    // A running mail download aborted; a pending mail reply saved, then Then (at once when none).
    std::function<void()> AbortMailDownload;
    std::function<void(std::function<void()> Then)> SaveMailReply;
    // Pending contact-data edits committed (waits for the server).
    std::function<void()> CommitUdataChanges;    // The main window's action that opens the phone-book call dialog (the finder's phone-book
    // button shows it).
    class QAction* OpenPhonebook = nullptr;
};

class IUniFinderPanel {
public:
    virtual ~IUniFinderPanel() = default;
    virtual void RefreshData(bool ChangedActiveContact) = 0;
    virtual void UpdateContactKey(int ChangedContactId, const QString& Name, const QString& Value) = 0;
    virtual bool PreviewKey(int& Key, Qt::KeyboardModifiers Shift) = 0;
    virtual void ShowPanel() = 0;
    virtual void UpdateButtons() = 0;

    // The finder's creation, its sources and events, and the replies the main window passes on
    // (the lists stay the caller's). Defaults do nothing, for panels standing in for the finder.
    virtual void Initialize() {}
    virtual TPersonDataSources GetSources() const { return {}; }
    virtual void SetSources(const TPersonDataSources&) {}
    virtual void SetOnComposeMail(std::function<void(const QString& Address)>) {}
    virtual void SetOnWriteSms(std::function<void(const QString& Numbers)>) {}
    virtual void SetUserPresence(const TQxObjectList*, TPersonDataSource, bool /*LastPart*/, int /*ResultCode*/,
                                 const QString& /*UcDirName*/)
    {
    }
    virtual void SetExtendedUserInfo(const TQxObjectList*, const QString& /*SourceType*/, bool /*Final*/,
                                     int /*ResultCode*/)
    {
    }
    virtual void SetUserFutureActivities(const QString& /*UserId*/, const QString& /*SourceType*/,
                                         const QString& /*UcDirName*/, const TQxObjectList*)
    {
    }
    virtual void SetUserOperatorMessages(const QString& /*UserId*/, const QString& /*UserSource*/,
                                         const QString& /*SourceType*/, const QString& /*UcDirName*/,
                                         const TQxObjectList*)
    {
    }
    virtual void SetCallActions(TFinderCallActions) {}
    // Line status of listed persons; queue figures (the list handed over); the inquiry agents of
    // a requirement; the marked agent's place-in-queue status.
    virtual void SetDnLineStatus(const TQxObjectList*) {}
    virtual void SetQueueInfo(std::unique_ptr<TQxObjectList>) {}
    virtual void SetInquiryAgentInfo(const QString& /*SubArea*/, const QString& /*Domain*/, const QString& /*Skill*/,
                                      int /*NonPaused*/, int /*Ready*/)
    {
    }
    virtual void SetAgentQueueInfo(const QString& /*AgentName*/, int /*NonPaused*/, int /*Trend*/, int /*Position*/) {}
};

class IMyContactsPanel {
public:
    virtual ~IMyContactsPanel() = default;
    // Fills its grid again from the main window's "My contacts" list.
    virtual void RefreshGrid() = 0;
};

// ---- the panels and windows the commands open ----

class IInfoGuidePanel {
public:
    virtual ~IInfoGuidePanel() = default;
    // The agent user's session data of "InfoGuide": what the panel keeps over the log-in.
    virtual void SetSessionData(TObjectRef* Data) = 0;
    // Searches guide GuideId with the contact's data (name=value lines).
    virtual void SearchGuide(int GuideId, const QStringList& ContactData) = 0;
};

class IConversationsPanel {
public:
    virtual ~IConversationsPanel() = default;
    virtual void NewIMReceived(TConversation& Conversation, TConversationEntry& Entry) = 0;
};

class ISmsPanel {
public:
    virtual ~ISmsPanel() = default;
    virtual void AddPhoneNumber(const QString& PhoneNumber) = 0;
};

// The phone-book call dialog: a window of its own, made once and kept.
class IPhonebookCallWindow {
public:
    virtual ~IPhonebookCallWindow() = default;
    // Opened for Recipient (the finder panel, else the main window), which places the calls.
    virtual void Open(QObject* Recipient) = 0;
    virtual void SetEnableMakeCall(bool Value) = 0;
    virtual void SetEnableDirectTransferCall(bool Value) = 0;
    virtual bool IsVisible() const = 0;
    virtual void Hide() = 0;
    // The window itself (brought to the foreground).
    virtual QWidget* Window() = 0;
};

class IScheduleNewContactPanel {
public:
    virtual ~IScheduleNewContactPanel() = default;
    virtual void SetValuesForReschedule() = 0;
};

class IWebPanel {
public:
    virtual ~IWebPanel() = default;
    virtual void SetAllowNewWindows(bool Value) = 0;
    // Loads URL (trimmed) with post data and header text, each character one byte. Throws
    // Exception for a URL the panel does not load (only http, https and about:blank).
    virtual void Navigate(const QString& URL, const QString& PostData, const QString& Headers) = 0;
};

// The answer-portal panel: a web panel with the agent's portals in a combo box.
class IAnswerPortalPanel {
public:
    virtual ~IAnswerPortalPanel() = default;
    // Opens portal Portal (its id as text; empty: the selected one) with the search Phrase; false
    // when it failed (logged).
    virtual bool ShowPortal(const QString& Portal, const QString& Phrase, bool FocusWanted) = 0;
    // Told the id of each portal the panel opens (the main window remembers it).
    virtual void SetOnPortalOpened(std::function<void(int PortalId)> Handler) = 0;
};

class IPCROverview {
public:
    virtual ~IPCROverview() = default;
    virtual bool IsVisible() const = 0;
    virtual void RefreshEndOfContact() = 0;
    // A new contact accepted: the records of the current contacts marked again (no reload).
    virtual void RefreshNewContact() {}
    // The work level changed: a reload soon.
    virtual void RefreshWLChange() {}
    // The window itself (shown and brought to the front by its command).
    virtual QWidget* Window() { return nullptr; }
};

class IChatWindow {
public:
    virtual ~IChatWindow() = default;
    virtual void Initialize(int PanelCount) = 0;
    virtual void ActivatePanel(int ContactId) = 0;
    virtual void DeactivatePanel(int ContactId) = 0;
    virtual void ClosePanel(int ContactId) = 0;
    virtual void DisplayNewEntry(int ContactId, const TChatEntry& Entry) = 0;
    virtual void IndicateActivity(int ContactId, bool IsTyping) = 0;
    virtual void UpdateAllChatPanelButtons() {}
    virtual void RefreshChatPanelManagerPanels() {}
    virtual void FocusActiveEntryField() {}
};

class ILightReminder {
public:
    virtual ~ILightReminder() = default;
    virtual void ShowReminder(int ContactId, const QString& Line) = 0;
};

class IMailReplyPanel {
public:
    virtual ~IMailReplyPanel() = default;
    // Saves the reply on the server; OnDone runs once it is saved (or could not be).
    virtual void SaveToServer(std::function<void()> OnDone) = 0;
};

// ---- mail panels: the read panel of a contact's received mail and the panels that write mail

class IMailReadPanel {
public:
    virtual ~IMailReadPanel() = default;
    virtual int ContactID() const = 0;
    virtual void SetContactID(int Value) = 0;
    virtual QString Subject() const = 0;
    virtual void SetSubject(const QString& Value) = 0;
    virtual void SetDateStr(const QString& Value) = 0;
    // Shows an HTML body at once (a Facebook mail).
    virtual void SetAutoPopHTML(bool Value) = 0;
    virtual QString From() const = 0;
    virtual void SetFrom(const QString& Value) = 0;
    virtual QString Recipient() const = 0;
    virtual void SetRecipient(const QString& Value) = 0;
    virtual void SetMailFormat(TMailFormat Value) = 0;
    virtual void SetAttMode(TAttMode Value) = 0;
    virtual bool ReadOnly() const = 0;
    virtual void SetReadOnly(bool Value) = 0;
    virtual bool CanReply() const = 0;
    virtual void SetCanReply(bool Value) = 0;
    // The message is loaded and shown.
    virtual bool MimeLoaded() const = 0;
    // The panel shows a work item.
    virtual bool WorkItem() const = 0;
    // False hides the load progress.
    virtual void SetLoading(bool Value) = 0;
    // Downloads the body's text ("emailRecv") into the panel, loading meanwhile (plain pieces
    // shown as they come); OnDone runs with the panel when it is complete.
    virtual void StartBodyDownload(std::function<void(IMailReadPanel* Panel)> OnDone) = 0;
    // One delivered chunk of the message.
    virtual void AddChunk(const MDeliverMail& Msg) = 0;
    virtual void SetMimeText(const QString& Value) = 0;
    virtual void SetMimeFile(const QString& FileName) = 0;
    virtual void SetAddrHistory(TMailAddrHistory* History) = 0;
    // Events: reply (to whom), forward (as attachment or inline), copy to a recipient, open a
    // mail file, edit as a new mail.
    virtual void SetOnReply(std::function<void(TReplyTargetType Target)> Handler) = 0;
    virtual void SetOnForward(std::function<void(bool Attached)> Handler) = 0;
    virtual void SetOnCopyTo(std::function<bool(const QString& Recipient)> Handler) = 0;
    virtual void SetOnOpenMail(TOpenMailFileEvent Handler) = 0;
    virtual void SetOnEdit(std::function<void()> Handler) = 0;
    // What a reply quotes: the body's RTF, the format, the date, the Cc and Bcc texts.
    virtual QByteArray BodyRtf() const = 0;
    virtual TMailFormat MailFormat() const = 0;
    virtual QDateTime Date() const = 0;
    virtual QString CC() const = 0;
    virtual QString BCC() const = 0;
};

class IMailWritePanel : public IMailReplyPanel {
public:
    virtual int ContactID() const = 0;
    virtual void SetContactID(int Value) = 0;
    virtual bool ReadOnly() const = 0;
    virtual void SetReadOnly(bool Value) = 0;
    virtual bool CanSend() const = 0;
    virtual void SetCanSend(bool Value) = 0;
    // Whether the agent may close the panel.
    virtual void AllowClose(bool Allow) = 0;
    // Activates its contact when the agent turns to it (writing during a call).
    virtual void SetTryActOnChange(bool Value) = 0;
    // The reply saved on the server, if any.
    virtual void LoadFromServer() = 0;
    virtual bool Saved() const = 0;
    // The mail a reply or forward belongs to (empty for a new mail).
    virtual QString XMailUID() const = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // The sender address: of Account from the agent's accounts, the one matching Match first.
    virtual void SetFromAddress(TMailAccountAddressList* Accounts, const QString& Account, const QStringList& Match) = 0;
    virtual void ReplyingTo(IMailReadPanel* Reader) = 0;
    virtual void SetOnReplySent(std::function<void()> Handler) = 0;
    virtual void SetOnClose(std::function<void()> Handler) = 0;
    virtual void SetOnOpenMail(TOpenMailFileEvent Handler) = 0;
    virtual void SetAddrHistory(TMailAddrHistory* History) = 0;
    // What a reply is opened with.
    virtual void SetSubject(const QString& Value) = 0;
    virtual void SetRecipient(const QString& Value) = 0;
    virtual void SetMailFormat(TMailFormat Value) = 0;
    // Whom the reply to Reader goes to (Account: the mail's account, for reply-all).
    virtual void SetReplyTarget(IMailReadPanel* Reader, const QString& Account, TReplyTargetType Target) = 0;
    // The body: the signature and, with Rtf, the quoted mail with an intro from Headers
    // ("From", "Date", ... as name=value); QuoteFirst puts the quote above the answer.
    virtual void PresetText(const QString& Signature, const QByteArray& Rtf, bool QuoteFirst,
                            const QStringList& Headers) = 0;
    virtual void FocusOnBody() = 0;
    // The reader's mail forwarded: attached as a mail, or inline below a "Forwarded by" block.
    virtual void ForwardMessage(IMailReadPanel* Reader, const QString& MailUID, bool Attached) = 0;
    // A new mail made from the reader's mail (its sender kept; To and Cc emptied).
    virtual void EditAsNew(IMailReadPanel* Reader) = 0;
};

// ---- the dialer campaign panel ("DialerCampaign")

class IDialerCampaignPanel {
public:
    virtual ~IDialerCampaignPanel() = default;
    // The six dialer functions of a function list.
    virtual void SetState(bool ConnectDialer, bool DialerConnecting, bool VerifyDialerConnection, bool ShowCampStat,
                          bool DialerCalling, bool VerifyDialerDisconnected) = 0;
    virtual void SetAvailableCampaigns(const MServiceDomainStatus& Msg) = 0;
    virtual void SetLoggedInCampaign(const QString& Name) = 0;
    virtual void SetSelectButtonEnabled(bool Value) = 0;
    virtual void CampaignConnect(const QString& DBName, const QString& GuiName) = 0;
    virtual void UpdateWithCurrentCampInfo(const MCampInfo& Msg) = 0;
};

// ---- waiting lists and the login-specific queues

// The waiting list of one domain.
class IWaitingListPanel {
public:
    virtual ~IWaitingListPanel() = default;
    // Takes the announced contact over.
    virtual void AnnounceContact(std::unique_ptr<TWaitingListContact> Contact) = 0;
    // Whether the panel shows that domain (its database name, exactly).
    virtual bool HasDomain(const QString& Domain) const = 0;
    virtual void RemoveContact(int ContactId) = 0;
    // Subscribes the panel to its domain with the server.
    virtual void Subscribe(const QString& Domain, const QString& GuiName) = 0;
    virtual void SetAskForContactEnabled(bool Value) = 0;
    // The server refused to hand out a contact asked for: false when the panel does not show it.
    virtual bool AskForContactFailed(int ContactId) = 0;
};

// The merged waiting list: the contacts of several domains in one panel.
class IMergedWaitingListPanel {
public:
    virtual ~IMergedWaitingListPanel() = default;
    // Takes the contact over (and frees it when it shows no such domain).
    virtual void AnnounceContact(std::unique_ptr<TWaitingListContact> Contact, const QString& Domain) = 0;
    virtual bool HasDomain(const QString& Domain) const = 0;
    virtual void RemoveContact(int ContactId) = 0;
    // Shows exactly these domains (database names), subscribing and unsubscribing as they change.
    virtual void Subscribe(const QStringList& Domains) = 0;
    virtual void SetAskForContactEnabled(bool Value) = 0;
};

// The login-specific queues panel ("DomainState").
class IDomainStatePanel {
public:
    virtual ~IDomainStatePanel() = default;
    // Asks the server for the service and domain status (once, after the panel is made).
    virtual void Init() = 0;
    virtual void NewState(const MServiceDomainStatus& Msg) = 0;
};

// A panel kind's factory: the class the panel manager instantiates. Windows that are not panels
// (chat window, overview, reminder) are made by their room and found through the main window.
void SetMainPanelFactory(TMainPanelKind Kind, TBasePanelClass Factory);
// The kind's factory; empty (and a debug entry "No panel factory for <kind>") when none is set.
TBasePanelClass MainPanelFactory(TMainPanelKind Kind);
bool HasMainPanelFactory(TMainPanelKind Kind);
// Windows that are not panels (the campaign-record overview): made by their room's factory, owned
// by the main window (MainWindow is the window they place themselves against).
using TMainWindowClass = std::function<QWidget*(QWidget* MainWindow)>;
void SetMainWindowFactory(TMainPanelKind Kind, TMainWindowClass Factory);
TMainWindowClass MainWindowFactory(TMainPanelKind Kind);

// The mail reply is saved before a contact operation goes on: with a reply panel that saves,
// Then runs on its completion; without one, at once.
void SaveMailReplyThen(IMailReplyPanel* Panel, std::function<void()> Then);

// The main window's activation of a parked e-mail contact, which the mail panels ask for when the
// agent works on their mail; nothing while none is set.
void SetMailContactActivator(std::function<void(int ContactId)> Activator);
void ActivateMailContact(int ContactId);

// The main window's new mail read panel under a name (its GetReadPanel with force-new), which the
// interaction view shows a mail of the history in; null while none is set.
void SetReadPanelProvider(std::function<IMailReadPanel*(const QString& PanelId)> Provider);
IMailReadPanel* NewReadPanel(const QString& PanelId);

// The main window's spelling window and the agent's spelling languages ("name=display", in the
// server's order), which the mail writer uses; none while nothing is set.
struct TMailSpelling {
    std::function<TSpellCheckForm*()> Checker;
    std::function<QStringList()> Languages;
};
void SetMailSpelling(TMailSpelling Spelling);
TSpellCheckForm* MailSpellChecker();
QStringList MailSpellLanguages();
