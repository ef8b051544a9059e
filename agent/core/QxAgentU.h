#pragma once
// The one central agent object of Vazad: the GUI thread's end of the server link. It owns the GUI
// port, the screen popper, the current contacts, the services, the large-data transfers, the state
// messages kept until the main window is ready and the stored-procedure handler, and it creates
// the application-server connection and the agent user. Everything other threads want of the GUI
// thread arrives as a message in its queue (a GUI queue: each post also posts 0x471 to the main
// window, whose handler calls WMIncomingMail).
//
// All operations run on the GUI thread.

#include "agent/core/QxAgentFacadesU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/QxClockU.h"
#include "QxCommon/QxMessagingU.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <climits>
#include <deque>
#include <functional>
#include <memory>

class TAppSrvConn;
class TCurrentContactList;
class TFunctionList;
class TGUIPort;
class TLargeDataReceiverList;
class TLargeDataSenderList;
class TQxContact;
class TServicesList;
class TStoredProcedureHandler;
class TMsgToQxAgent;
class MOpFailed;
class MDeliverDataSrv;
class MGetDataSrv;
class TQxAgentOpFailedEnv;

class TQxAgent : public TQxMsgHandlerGUI {
public:
    // The queue time-out until the init reply says otherwise.
    static constexpr int InitialTimeOut = 10000;

    // Installs the facades (main window, session facts, agent user) and creates the application-
    // server connection and the agent user. Clock: the queue's time-outs.
    explicit TQxAgent(const TQxAgentFacades& Facades, const IQxClock& Clock = TQxSystemClock::Instance());
    ~TQxAgent() override;

    QString ClassName() const override { return QStringLiteral("TQxAgent"); }

    // ---- start-up
    // From nothing to a logged-in agent: true when ready; false or EStartupAbort ends the program.
    bool Initialize();
    // Telephony start with retries; true when server-based. Refusals end in the start-up abort.
    bool InitializeTelephony();
    // The GUI connection's init request with retries; true when accepted.
    bool SendInitRequest();
    // One synchronous init request; the result word ("none" without a reply).
    QString InitRequest(const QString& WorkPlaceId, QStringList& NewEndPoints, const QString& ClientType);
    void InitializeWorkLevel();
    // Connects the agent GUI, the application server, logs in, registers, sets up the log; true,
    // or the start-up abort.
    bool ConnectAndRegister();
    bool InitializeDbConnection();
    bool RegisterDbConnection();
    // Reports "initializeFailed" to the automation clients, asks the application to terminate and
    // raises EStartupAbort.
    [[noreturn]] void StartupAbort();
    static constexpr int AttemptLimit = 10;
    static QString TelephonyRefusalText(const QString& Result, const QString& Connection);
    static QString InitRefusalText(const QString& Result);
    static QString InstallFailureText(int Code, const QString& Folder);

    // ---- requests and waits
    // To the GUI port, which writes and frees it.
    void Send(std::unique_ptr<TQxMessage> Msg);
    // The reply (the caller's), or nullptr after the reply box's time-out.
    std::unique_ptr<TQxMessage> SendSync(std::unique_ptr<TSyncMsg> Msg);
    // Sends, then handles every incoming message until one carries the unlocking mark or the
    // queue stays idle for its time-out. True when unlocked in time and not refused for
    // auto-answer.
    bool SendLockAndWait(std::unique_ptr<TQxMessage> Msg);
    // The same request without blocking the window: sends and returns; Unlocked runs once, right
    // after the drain has handled the message carrying the unlocking mark, with what
    // SendLockAndWait would have answered. The caller keeps its own time-out and forgets the
    // watch (CancelUnlockWatch) when it runs out; a newer watch replaces an older one.
    void SendWatchingUnlock(std::unique_ptr<TQxMessage> Msg, std::function<void(bool Unlocked)> Unlocked);
    void CancelUnlockWatch() { FUnlockWatch = nullptr; }
    // The unregister-and-terminate exchange; once it succeeded later calls only log.
    void UnregisterAgent();
    bool UnregisterDone() const { return FUnregisterDone; }
    // A locked request is waiting (nesting depth > 0).
    bool Blocked() const { return FBlocked > 0; }
    // The last finished wait was unlocked by the server's refusal ("operationFailed"): the wait
    // itself counts as unlocked in time, the request was not carried out.
    bool LastWaitRefused() const { return FLastWaitRefused; }

    // ---- dispatch
    // The 0x471 handler: drains the queue unless a locked request waits, MaxMessages at most
    // (the window takes one per wake-up: see TMainFrm::WndProc).
    void WMIncomingMail(int MaxMessages = INT_MAX);
    // Handles and frees one message (except the kept ones).
    void HandleOneMsg(std::unique_ptr<TQxMessage> Msg);
    // The main window is initialised: replays the kept state messages, oldest first.
    void HandleInitialStateMessages();

    // ---- state
    bool GetFuncIsActive(TAgentFunction Func) const;
    TQxContact* ActiveContact() const { return FActiveContact; }
    TCurrentContactList* CurrentContactList() const { return FCurrentContactList.get(); }
    // Takes the list over; the previous one is freed with its contacts.
    void SetCurrentContactList(std::unique_ptr<TCurrentContactList> List);
    TServicesList* ServiceList() const { return FServices.get(); }
    void SetServiceList(std::unique_ptr<TServicesList> List);
    TStoredProcedureHandler* StoredProcedureHandler() const { return FStoredProcedureHandler.get(); }
    TLargeDataSenderList* LargeDataSenderList() const { return FLargeDataSenderList.get(); }
    TLargeDataReceiverList* LargeDataReceiverList() const { return FLargeDataReceiverList.get(); }
    int InitialStateMsgCount() const { return static_cast<int>(FInitialStateMsgList.size()); }

    // ---- connection facts
    QString AppSrvAddress() const { return FAppSrvAddress; }
    void SetAppSrvAddress(const QString& Value) { FAppSrvAddress = Value; }
    int AppSrvPort() const { return FAppSrvPort; }
    void SetAppSrvPort(int Value) { FAppSrvPort = Value; }
    QString GUIEngineAddress() const { return FGUIEngineAddress; }
    void SetGUIEngineAddress(const QString& Value) { FGUIEngineAddress = Value; }
    int GUIEnginePort() const { return FGUIEnginePort; }
    void SetGUIEnginePort(int Value) { FGUIEnginePort = Value; }
    bool LightMode() const { return FLightMode; }
    void SetLightMode(bool Value) { FLightMode = Value; }
    bool ServerBased() const { return FServerBased; }
    void SetServerBased(bool Value) { FServerBased = Value; }
    QString DbTimeStamp() const { return FDbTimeStamp; }
    void SetDbTimeStamp(const QString& Value) { FDbTimeStamp = Value; }
    bool PopAsThread() const { return FPopAsThread; }
    // The GUI port's session key (the agent keeps no copy); the port must exist.
    QByteArray EncryptionKey() const;
    void SetEncryptionKey(const QByteArray& Value);

    // ---- parts created by the start-up (tests and the start-up sequence)
    // Creates and starts the GUI port (owner: this agent). Port: nullptr makes a TGUIPort.
    void StartGUIPort(std::unique_ptr<TGUIPort> Port = nullptr);
    TGUIPort* GUIPort() const { return FGUIPort.get(); }
    // Where requests go instead of a GUI port (a stand-in thread in tests); not owned.
    void SetRequestHandler(IQxMsgHandler* Handler) { FRequestHandler = Handler; }
    void CreateScreenPopper();
    IScreenPopper* ScreenPopper() const { return FVistrelper.get(); }
    void SendVistrelper(std::unique_ptr<TQxMessage> Msg);
    int DoPop(const QStringList& ContactData, const QString& Reason);

    void DisconnectFromAppSrv();

    const TQxAgentFacades& Facades() const { return FFacades; }
    IQxAgentUser* AgentUser() const { return FAgentUser.get(); }

    // Operation failure: the message routine over the main window and the agent user.
    void HandleOpFailedMsg(const MOpFailed& Msg);

    // The screen-pop failure texts by code; empty for an unknown code.
    static QString VistrelErrorText(int ErrorCode);
    // The box text of a server unregister; empty for an unknown reason.
    static QString UnregisterReasonText(const QString& Reason);

    // ---- large data (the dispatch's two large-data rows)
    void HandleDeliverData(MDeliverDataSrv& Msg);
    void HandleGetData(MGetDataSrv& Msg);

protected:
    void LogError(const QString& Function, const QString& Description, const QStringList& Params = {}) const;
    void LogDebug(const QString& Function, const QString& Description, const QStringList& Params = {}) const;

private:
    friend class TQxAgentDispatch;
    bool WaitForUnlockingMsg();
    // The common try loop of the telephony start and the init request.
    QString TryLoop(const QString& Function, const std::function<QString()>& Try);
    void SetUpScreenPops();
    void ShowLoginMessages();
    void FreeInitialStateMsgs();

    // Members in the order the destruction needs none of them (the destructor frees explicitly).
    TQxAgentFacades FFacades;
    QString FAppSrvAddress;
    int FAppSrvPort = 0;
    int FBlocked = 0; // nesting depth of the unlock waits
    std::function<void(bool)> FUnlockWatch; // SendWatchingUnlock's, until its unlocking message
    bool FLastWaitRefused = false;
    std::unique_ptr<TFunctionList> FFunctionList;
    QString FGUIEngineAddress;
    int FGUIEnginePort = 0;
    std::unique_ptr<TGUIPort> FGUIPort;
    bool FLightMode = false;
    bool FServerBased = false;
    std::unique_ptr<IScreenPopper> FVistrelper;
    std::unique_ptr<TServicesList> FServices;
    TQxContact* FActiveContact = nullptr;
    bool FPopAsThread = false;
    QString FDbTimeStamp;
    std::unique_ptr<TCurrentContactList> FCurrentContactList;
    bool FUnregisterDone = false;
    std::unique_ptr<TLargeDataSenderList> FLargeDataSenderList;
    std::unique_ptr<TLargeDataReceiverList> FLargeDataReceiverList;
    std::deque<std::unique_ptr<TQxMessage>> FInitialStateMsgList;
    std::unique_ptr<TStoredProcedureHandler> FStoredProcedureHandler;
    std::unique_ptr<IQxAgentUser> FAgentUser;
    std::unique_ptr<TQxAgentOpFailedEnv> FOpFailedEnv;
    bool FReplaying = false;    // the next HandleOneMsg gets a replayed message
    bool FReplayActive = false; // HandleInitialStateMessages runs
    IQxMsgHandler* FRequestHandler = nullptr;
    TAppSrvConn* FAppSrvConn = nullptr; // made here, freed in the destructor's step 2
    bool FAppSrvFailureShown = false; // the raising connect has shown [14017]
};

// The program's agent object, or nullptr.
TQxAgent* QxAgent();
void SetQxAgent(TQxAgent* Agent);
