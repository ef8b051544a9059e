#pragma once
// The panels and windows the main window drives but that later rooms build: one small interface
// per kind, with the members the main window calls, and a table of factories by kind that those
// rooms fill at start. The main window finds a panel by its fixed name and casts it to the
// interface; a panel or window that is not there makes the step do nothing, and a kind without a
// factory is only noted in the log (CreateMainPanel gives null).

#include "agent/model/PersonU.h"
#include "gui/panels/BasePanelU.h"

#include <QString>
#include <QStringList>

#include <functional>

class TPanelManager;
class TChatEntry;
class TConversation;
class TConversationEntry;
class TObjectRef;
class QWidget;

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
    // The panels the commands open.
    mpkDTMF,              // "DTMF"
    mpkStatistics,        // "Statistics"
    mpkAgentStatusOverview, // "AgentStatusOverview"
    mpkConversations,     // "Conversations"
    mpkSms,               // "NewSMS" + n
    mpkInfoGuide,         // "InfoGuide"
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

class ICampaignDataPanel {
public:
    virtual ~ICampaignDataPanel() = default;
    virtual void Bind(int ContactId, const QString& PanelName, const QStringList& PanelDataInfo) = 0;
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
    virtual void ClearResult() = 0;
    // Runs the automatic search by the contact's search key and value.
    virtual void AutoSearch(const QString& Key, const QString& Value) = 0;
};

class IUniFinderPanel {
public:
    virtual ~IUniFinderPanel() = default;
    virtual void RefreshData(bool ChangedActiveContact) = 0;
    virtual void UpdateContactKey(int ChangedContactId, const QString& Name, const QString& Value) = 0;
    virtual bool PreviewKey(int& Key, Qt::KeyboardModifiers Shift) = 0;
    virtual void ShowPanel() = 0;
    virtual void UpdateButtons() = 0;
    // Once, when the panel is made: its sources, phone books and columns read.
    virtual void Initialize() = 0;
    // The directory sources it searches.
    virtual TPersonDataSources GetSources() const = 0;
    virtual void SetSources(const TPersonDataSources& Sources) = 0;
    // Compose mail to an address; write an SMS to a number (empty: none given).
    virtual void SetOnComposeMail(std::function<void(const QString& Address)> Handler) = 0;
    virtual void SetOnWriteSms(std::function<void(const QString& PhoneNumber)> Handler) = 0;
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
};

class IPCROverview {
public:
    virtual ~IPCROverview() = default;
    virtual bool IsVisible() const = 0;
    virtual void RefreshEndOfContact() = 0;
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

// A panel kind's factory: the class the panel manager instantiates. Windows that are not panels
// (chat window, overview, reminder) are made by their room and found through the main window.
void SetMainPanelFactory(TMainPanelKind Kind, TBasePanelClass Factory);
// The kind's factory; empty (and a debug entry "No panel factory for <kind>") when none is set.
TBasePanelClass MainPanelFactory(TMainPanelKind Kind);
bool HasMainPanelFactory(TMainPanelKind Kind);

// The mail reply is saved before a contact operation goes on: with a reply panel that saves,
// Then runs on its completion; without one, at once.
void SaveMailReplyThen(IMailReplyPanel* Panel, std::function<void()> Then);
