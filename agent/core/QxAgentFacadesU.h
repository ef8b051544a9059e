#pragma once
// What the central agent object (QxAgentU) reaches outside the core: the main window, the login
// splash window, the information dialog, the application object, telephony start-up, the
// automation port, the screen popper and its registration, and the agent user. The core links no
// widgets: the GUI implements these, tests use the recording fakes in agent/core/testsupport.
//
// The agent installs the facades it is created with (TQxAgentFacades) for its lifetime, and
// clears each global before the object behind it goes.

#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/MainWindowFacadeU.h"

#include "QxCommon/QxMessagingU.h"
#include "platform/winmsg/WinMsg.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class MState;
class MUnregister;
class MucPresenceTypes;
class MInitRequestReply;
class MServiceDomainStatus;
class MDeleteEmailsStatus;
class MContactDataKeyChanged;
class MCampInfo;
class MDeliverMail;
class MExtendedUserInfo;
class MLineStatus;
class MSearchResult;
class MQueueInfo;
class MInquiryAgentInfo;
class MUserPresence;
class MFutureActivities;
class MOperatorMessages;
class TAgentStatusData;
class TChatEntry;
class TContactList;
class TFunctionData;
class TFunctionList;
class TQxContact;
class TWaitingListContact;
class TWorkLevelData;
class TStoredProcedureHandler;
class TQxAgent;
class TServicesList;

// The modal information box (the installed dialogs). Kept apart from the dialogs header, whose
// field-label table clashes with the constants the model units include.
void ShowAgentInfoBox(const QString& Text);
bool AskYesNoBox(const QString& Text);

// The start-up abort: the start stops here without a further message (the user has seen the
// reason). Deliberately not an EQxException, which would log itself; the shell's creation handler
// catches it and ends the program.
class EStartupAbort final : public std::exception {
public:
    const char* what() const noexcept override { return "start-up aborted"; }
};

// The actions of the main window that the state handling reads and runs.
enum class TMainFrmAction { InteractionView, InfoGuide, AnswerPortal };

// The main window as the agent object uses it. It extends the model's main-window facade; the
// real window installs one object for both. Handle() receives window message 0x471 (drain the
// agent's queue: call QxAgent()->WMIncomingMail()) and 1026 (connection-loss shut-down, wParam the
// reason; only the first counts).
class IMainFrm : public IMainWindowFacade {
public:
    virtual winmsg::HWND Handle() const = 0;
    virtual bool Initialized() const = 0;
    virtual bool Visible() const = 0;
    virtual bool Maximized() const = 0;
    // Normal window state and the application restored (before an administrator message).
    virtual void ShowNormal() = 0;
    virtual bool LostConnectionIndication() const = 0;
    virtual QString LogoutStatus() const = 0;
    virtual void SetLogoutStatus(const QString& Value) = 0;
    // Closes the window through its normal close path.
    virtual void Close() = 0;
    virtual void InitiateStopOfExecution() = 0;
    virtual void StartPing() = 0;
    // Selects the first private custom work level without its change event.
    virtual void SetInitialWorkLevelToPrivate() = 0;

    // State and contact updates. The pointers are read during the call only, except where a
    // unique_ptr hands the object over.
    virtual void SetAgentStatusData(const TAgentStatusData* Data) = 0;
    // Takes the list over as the agent's current contact list (the old one is freed).
    virtual void SetContactData(std::unique_ptr<TContactList> List) = 0;
    virtual void CheckFunctionData(const TFunctionData* Data) = 0;
    virtual void SetState(const TFunctionList* Functions, const QString& PopEvent) = 0;
    virtual void SetWorkLevelData(const TWorkLevelData* Data) = 0;
    virtual void AnnounceContact(const QString& Domain, std::unique_ptr<TWaitingListContact> Contact) = 0;
    virtual void AnnounceVIPContact(const QString& DomainName, const QString& Distribution,
                                    const QString& AnnounceType, bool Announce, int Count) = 0;
    virtual void RemoveContactFromDomain(const QString& Domain, int ContactId) = 0;
    virtual void ContactDeliveryFailed(int ContactId) = 0;
    virtual void ServiceDomainStatus(const MServiceDomainStatus& Msg) = 0;
    virtual void IVCloseEmailStatus(const MDeleteEmailsStatus& Msg) = 0;
    virtual void UpdateUnifinderWithPlaceInQueueStatus(const QString& AgentName, int AgentsNonPaused,
                                                       int EstimatedQPos, int TrendValueQTime) = 0;
    // May raise.
    virtual void ContactDataKeyChanged(const MContactDataKeyChanged& Msg) = 0;
    virtual void UpdateCampInfo(const MCampInfo& Msg) = 0;
    virtual void UpdateMailDeliveryProgress(const MDeliverMail& Msg) = 0;
    virtual void UpdateChatWithNewEntry(int ContactId, const TChatEntry& Entry) = 0;
    virtual void UpdateChatPenStatus(int ContactId, bool IsTyping) = 0;
    virtual void UpdateExtendedUserInfo(const MExtendedUserInfo& Msg) = 0;
    virtual void UpdateLineStatus(const MLineStatus& Msg) = 0;
    virtual void UpdateSearchResult(const MSearchResult& Msg) = 0;
    virtual void UpdateQueueInfo(const MQueueInfo& Msg) = 0;
    virtual void UpdateInquiryAgentInfo(const MInquiryAgentInfo& Msg) = 0;
    virtual void UpdateUserPresence(const MUserPresence& Msg) = 0;
    virtual void UpdateUserFutureActivities(const MFutureActivities& Msg) = 0;
    virtual void UpdateUserOperatorMessages(const MOperatorMessages& Msg) = 0;
    virtual void AddSpellCheckResult(const QString& Word, const QStringList& Suggestions) = 0;
    virtual void DialerAgentBorrowed(const QString& ServiceName, const QString& ServiceGuiName) = 0;
    virtual void DialerAgentReturned(const QString& DomainName, const QString& DomainGuiName) = 0;
    virtual void CloseDomains(const QStringList& DomainNames) = 0;

    // Operation failures (HandleOpFailedMsg's environment).
    virtual void SetAdInvalidCredentials(bool Value) = 0;
    virtual void SetMarvinInvalidUserId() = 0;
    virtual void SetCMGInvalidUserId() = 0;
    virtual void AskForContactFailed(int ContactId) = 0;
    virtual void ActivateContactFailed(int ContactId) = 0;

    // Pop moments.
    virtual bool ActionEnabled(TMainFrmAction Action) const = 0;
    virtual int ActionTag(TMainFrmAction Action) const = 0;
    virtual void SetActionTag(TMainFrmAction Action, int Tag) = 0;
    virtual void ExecuteAction(TMainFrmAction Action) = 0;
    virtual void ShowPortal(int PortalId) = 0;
    virtual bool ShowURL(const QString& URL, const QString& PanelId, const QString& PanelName,
                         bool PanelFocus, const QString& PostData, const QString& Headers) = 0;

    // What the agent user needs of the window after log-in (defaults: a window without them).
    // Refills the work-level box from the agent user's custom work levels.
    virtual void FillWorkLevelCombo() {}
    // The agent's attendance-system mapping as name=value lines ("marvin", "cmg"), or none.
    virtual std::optional<QStringList> GetAgentMapping(const QString& AgentName)
    {
        (void)AgentName;
        return std::nullopt;
    }
};

// The login splash window.
class ISplashScreen {
public:
    virtual ~ISplashScreen() = default;
    virtual void SetCancelAvailable(bool Value) = 0;
    // True once the user clicked the cancel-login link; never reset.
    virtual bool CancelLogin() const = 0;
    virtual void SetInfoText(const QString& Line1, const QString& Line2) = 0;
};

// The non-modal information dialog. Flag 1: its OK also posts 1028 to the main window; flag 2: it
// shows while the main window is hidden.
class IInformation {
public:
    virtual ~IInformation() = default;
    enum : int { ifPostClose = 1, ifShowHidden = 2 };
    virtual void ShowInformation(const QString& Caption, const QString& Text, int Flags) = 0;
};

// The application object. Terminate sets a flag and queues a quit; the entry checks the flag, as
// a quit asked for before the loop runs (or inside a retry loop's event processing) is lost.
class IVazadApplication {
public:
    virtual ~IVazadApplication() = default;
    virtual void ProcessMessages() = 0;
    virtual void Minimize() = 0;
    virtual void RestoreAndRaise() = 0;
    virtual void Terminate() = 0;
    virtual bool Terminated() const = 0;
};

// Telephony start-up as the start-up sequence calls it. "server_based": the GUI connection is
// open and its init request made (through the agent); LightMode is false unless the provider is
// "Light Mode".
class ITelephonyStart {
public:
    virtual ~ITelephonyStart() = default;
    virtual void StartTelephony(const QString& WorkPlaceId, const QString& Connection, QString& EndPoint,
                                QString& Result, bool& LightMode, int& Port) = 0;
};

// The automation port (absent until the automation room fills it).
class IAutomationPort {
public:
    virtual ~IAutomationPort() = default;
    virtual void DoStateChanged(MState& State) = 0;
    virtual void DoOperationFailed(const QString& Funct, const QString& Reason) = 0;
    virtual void DoUnregister(const QString& Reason) = 0;
    // The program is ending (true) or stays (false): clients' requests are refused meanwhile.
    virtual void Terminate(bool) {}
    virtual void DoVistrel(const QStringList& ContactData, const QString& Reason) = 0;
    // An automation request; the port answers it.
    virtual void HandleCOMMsg(std::unique_ptr<TQxMessage> Msg) = 0;
};

// The screen popper (its thread). Post: MInitVistrel / MDoVistrel. DoPop: one pop on the calling
// thread (18000..18008, 0 success).
class IScreenPopper {
public:
    virtual ~IScreenPopper() = default;
    virtual void Post(std::unique_ptr<TQxMessage> Msg) = 0;
    virtual int DoPop(const QStringList& ContactData, const QString& Reason) = 0;
};
// Makes the popper; Owner receives its failure replies. RunAsThread: started at once.
using TScreenPopperFactory = std::function<std::unique_ptr<IScreenPopper>(IQxMsgHandler* Owner, bool RunAsThread)>;

// The screen-pop class registration.
class IPopRegistration {
public:
    virtual ~IPopRegistration() = default;
    // Whether the pop class can be created.
    virtual bool IsRegistered() = 0;
    // Runs the registration; 0 or more than 32 is success, else the failure code (2 not found,
    // 5 permission, ...).
    virtual int RunRegistration() = 0;
};

// The screen-pop client's messages.
class MInitVistrel : public TAsyncMsg {
public:
    MInitVistrel(IQxMsgHandler* From, const QString& ARuleFile) : TAsyncMsg(From), RuleFile(ARuleFile) {}
    QString ClassName() const override { return QStringLiteral("MInitVistrel"); }
    QString RuleFile;
};

class MDoVistrel : public TAsyncMsg {
public:
    MDoVistrel(IQxMsgHandler* From, const QString& AReason) : TAsyncMsg(From), Reason(AReason) {}
    QString ClassName() const override { return QStringLiteral("MDoVistrel"); }
    QStringList ContactData;
    QString Reason;
};

class MVistrelInitFail : public TAsyncMsg {
public:
    explicit MVistrelInitFail(int AErrorCode) : ErrorCode(AErrorCode) {}
    QString ClassName() const override { return QStringLiteral("MVistrelInitFail"); }
    int ErrorCode;
};

class MVistrelFail : public TAsyncMsg {
public:
    explicit MVistrelFail(int AErrorCode) : ErrorCode(AErrorCode) {}
    QString ClassName() const override { return QStringLiteral("MVistrelFail"); }
    int ErrorCode;
};

// An automation request executed on the GUI thread (the automation room derives its requests).
class TCOMMsg : public TSyncMsg {
public:
    QString ClassName() const override { return QStringLiteral("TCOMMsg"); }
};

// The agent user as the agent object uses it. The session facts come with it (the agent installs
// it as the model's IAgentSessionFacts).
class IQxAgentUser : public IAgentSessionFacts {
public:
    virtual void SetConnected(bool Value) = 0;
    virtual bool Connected() const = 0;
    virtual void AddConversationEntry(const QString& MessageSender, const QString& RemotePartAddress,
                                      const QString& RemotePartDisplayName, const QString& RemotePartSource,
                                      const QString& Text, bool ConfirmWhenRead, bool IsMessageReceipt) = 0;
    virtual void HandleUcPresenceTypes(MucPresenceTypes& Msg) = 0;
    // Operation-failure environment.
    virtual QString CustomerAttendanceSystem() const = 0;
    virtual void SetOcsEnabled(bool Value) = 0;
    virtual QString AAPPollNumber() const = 0;
    virtual QString AAPLoginDTMF() const = 0;
    virtual bool HasExternalDirectories() const = 0;
    // The screen-pop configuration file of the agent's connection.
    virtual QString VistrelConfigFile() const = 0;
    // The agent's answer-portal list holds a portal with this id.
    virtual bool HasAnswerPortal(const QString& PortalId) const = 0;

    // ---- start-up
    virtual QString WorkPlaceId() const = 0;
    // The connection check of the user and command line; false ends the start.
    virtual bool CheckConnection() = 0;
    virtual bool UseDefaultConnection() const = 0;
    virtual QString ConnectionName() const = 0;
    // "ok", else the refusal word; ErrorCode the socket's.
    virtual QString OpenSocketConnection(const QString& Address, int Port, int& ErrorCode) = 0;
    virtual QString Company() const = 0;
    virtual QString VersionNumber() const = 0;
    virtual QString ProductName() const = 0;
    // Takes the init reply: the result word, and the reply's end points appended to NewEndPoints.
    virtual QString HandleInitRequestReply(const MInitRequestReply& Reply, QStringList& NewEndPoints) = 0;
    // The work level the start sends.
    virtual bool HasCustomWorkLevels() const = 0;
    // Makes the last session's custom work level current (with its fall-backs).
    virtual void SetCurrentCustomWorkLevelFromLastSession() = 0;
    virtual QString CurrentWorkLevelDBName() const = 0;
    // The current work level's log-in level of the service ("true", "false", ...).
    virtual QString ServiceLoginLevel(const QString& Service) const = 0;
    virtual bool HasFunction(const QString& Name, const QString& Right) const = 0;
    virtual QStringList ExcludedDomainsOnServiceLogin() const = 0;
    // The session's DTMF masking value, encrypted with the server's public key, as the request
    // carries it.
    virtual QString EncryptedDTMFXorValue() const = 0;

    // ---- connect, log-in and registration
    // "connectAgentGUI": the result word; LightMode and AppSrvPort from the reply.
    virtual QString ConnectAgentGUI(QString& RedirectAddress, int& RedirectPort, bool& LightMode,
                                    int& AppSrvPort) = 0;
    // "registerAgentGUI" and what goes with it; may change LightMode. False: the user was told.
    virtual bool Login(bool& LightMode) = 0;
    virtual bool UseSSOLogin() const = 0;
    virtual QString Password() const = 0;
    // The next pending single-sign-on authentication entry, empty when none.
    virtual QString ExtractOIDAuthentication() = 0;
    virtual QString OIDRedirectURL() const = 0;
    virtual void GetDbSettings() = 0;
    virtual QString LoginStr() const = 0;
    virtual void SaveLatestDnToRegistry() = 0;
    virtual QString CasUserName() const = 0;
    virtual QString CasUserDomain() const = 0;
    virtual QString Dn() const = 0;
    virtual QString LocationName() const = 0;
    virtual QString LogLevelOverride() const = 0;
    virtual bool PasswordMustBeChanged() const = 0;
    virtual void SetPasswordMustBeChanged(bool Value) = 0;
    // The forced change; false ends the start.
    virtual bool SetNewPassword() = 0;
    virtual int PasswordValidDays() const = 0;
    virtual void ChangePassword() = 0;
};
using TAgentUserFactory = std::function<std::unique_ptr<IQxAgentUser>()>;

// Pauses of the start-up's retry loops and their random length; injected so tests run at once.
using TSleepFunc = std::function<void(int Ms)>;
using TRandomFunc = std::function<int(int Range)>; // 0 <= result < Range

// What the agent object is created with. MainFrm, Application and Information are required; a
// null Automation is "no automation port".
struct TQxAgentFacades {
    IMainFrm* MainFrm = nullptr;
    ISplashScreen* Splash = nullptr;
    IInformation* Information = nullptr;
    IVazadApplication* Application = nullptr;
    ITelephonyStart* Telephony = nullptr;
    IAutomationPort* Automation = nullptr;
    IPopRegistration* PopRegistration = nullptr;
    TScreenPopperFactory PopperFactory;
    TAgentUserFactory AgentUserFactory;
    TSleepFunc Sleep;
    TRandomFunc Random;
    // Replaces the connect, log-in and registration steps (tests of the rest of the start);
    // absent: the agent's own ConnectAndRegister.
    std::function<bool(TQxAgent& Agent)> ConnectAndRegister;
    // The agent's services; absent: loaded from the database.
    std::function<std::unique_ptr<TServicesList>()> LoadServices;
};
