#pragma once
// The automation side of the agent: the contacts as the automation clients see them.

#include "agent/automation/QxAgentCOMClassesU.h"
#include "agent/core/QxAgentFacadesU.h"
#include "QxCommon/QxMessagingU.h"

#include <QVariantList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TCurrentContactList;

// Every contact seen in this run, in order of first appearance; contacts are never removed.
// Every operation holds the list's lock, a leaf lock shared with the contact, data and item
// objects it made.
class TContactCOMList {
public:
    TContactCOMList();

    // From the contact list of a state message (GUI thread). None changes nothing. Otherwise
    // every contact first reads obsolete and not running; those in ContactList are brought up
    // to date (new ones appended).
    void Update(const TCurrentContactList* ContactList);

    std::shared_ptr<TContactCOM> GetContact(int Index) const;
    // By the exact decimal text of the id, letter case ignored; "0042" finds nothing.
    std::shared_ptr<TContactCOM> GetContactById(const QString& ContactId) const;
    int Count() const;
    // The last running contact in list order.
    std::shared_ptr<TContactCOM> RunningContact() const;

    static EContactStatus StatusOf(int ContactStatus);
    // -1 for a type without an image (none at present).
    static int TypeOf(int CurrentContactsType);

private:
    std::shared_ptr<TContactCOM> ContactAt(int Index) const;

    TContactListLock FContactListCS;
    std::vector<std::shared_ptr<TContactCOM>> FContactList;
};

// One automation request, carried to the GUI thread. Request is the request class's name
// ("TAcceptIncCall", "TSendDTMF", ...; the member's name with "T" in front, "TGetMainWinVisible" /
// "TSetMainWinVisible" for the property, "TSaveOnClose" for the last release); Args are the
// member's arguments in order.
class TCOMRequest : public TCOMMsg {
public:
    TCOMRequest(const QString& Request, const QVariantList& Args = {});
    QString ClassName() const override { return FRequest; }
    const QVariantList& Args() const { return FArgs; }

private:
    QString FRequest;
    QVariantList FArgs;
};

class TAgentCOMReply : public TAsyncMsg {
public:
    TAgentCOMReply(bool RetVal, const QString& ErrMsg = QString()) : FRetVal(RetVal), FErrMsg(ErrMsg) {}
    QString ClassName() const override { return QStringLiteral("TAgentCOMReply"); }
    bool FRetVal;
    QString FErrMsg;
};

struct TCOMResult {
    bool RetVal = false;
    QString ErrMsg;
};

// What the agent does with a request on the GUI thread. The agent object implements it; it may
// raise, which answers the request false with the error's text.
class ICOMExecutor {
public:
    virtual ~ICOMExecutor() = default;
    virtual TCOMResult ExecuteCOMMsg(const TCOMRequest& Msg) = 0;
    // Every MethodEnabled answer at once (bit n: method n), when the executor can tell them.
    virtual bool MethodStates(quint32& Bits) const
    {
        (void)Bits;
        return false;
    }
};

enum class TEventType { etStateChanged, etOperationFailed, etUnregister, etVistrel, etAcceptIncCallInitiated };

struct TAgentCOMEvent {
    explicit TAgentCOMEvent(TEventType E = TEventType::etStateChanged) : Event(E) {}
    TEventType Event;
    int FMOpFailedErrorId = 0;
    QString FMOpFailedFunct;
    QString FMOpFailedReason;
    QString FPopContactPath; // the contact's object path
    QString FPopReason;
    QString FUnRegReason;
};

// The events of one automation object, fired in order from a thread of their own, so that a slow
// or hung client never holds up the GUI thread or another client.
class TCOMEventThread {
public:
    using TFire = std::function<void(const TAgentCOMEvent&)>;
    explicit TCOMEventThread(TFire Fire);
    ~TCOMEventThread();

    // Any thread. Dropped once the thread stops or has fired the unregister event.
    void Queue(const TAgentCOMEvent& Event);
    // Waits up to Ms for the unregister event to have been fired.
    bool WaitUnregisterDone(int Ms);
    void SignalStop();
    // Events queued or being fired (a test's way to know the thread is idle).
    int Pending();

private:
    void Execute();

    TFire FFire;
    std::mutex FEventListCS;
    std::condition_variable FOnEvent;
    std::condition_variable FUnregisterDoneEvent;
    std::deque<TAgentCOMEvent> FEventList;
    bool FStop = false;
    bool FUnregisterDone = false;
    bool FFiring = false;
    std::atomic<bool> AllowEvents{true};
    std::thread FThread;
};

// One live automation object as the port sees it.
struct TCOMObjectLink {
    explicit TCOMObjectLink(TCOMEventThread::TFire Fire) : Events(std::make_shared<TCOMEventThread>(std::move(Fire))) {}
    std::atomic<bool> Terminating{false};
    std::shared_ptr<TCOMEventThread> Events;
};

// The automation port: carries each request to the GUI thread and fans the agent's events out to
// every live automation object. Created on the GUI thread.
class TCOMPort : public TQxMsgHandler, public IAutomationPort {
public:
    // Agent: the handler whose GUI thread runs HandleCOMMsg (none: requests get no reply).
    // WaitMs: how long a member waits for the GUI thread.
    TCOMPort(IQxMsgHandler* Agent, ICOMExecutor* Executor, int WaitMs = 12000);
    ~TCOMPort() override;
    QString ClassName() const override { return QStringLiteral("TCOMPort"); }

    // The global automation lock: members and life-cycle operations hold it; nothing that runs
    // an event loop runs while it is held.
    std::mutex& GlobalLock() { return FGlobalLock; }
    // The agent object comes after the port (it is created with the port among its facades).
    void SetAgent(IQxMsgHandler* Agent, ICOMExecutor* Executor)
    {
        FAgent = Agent;
        FExecutor = Executor;
        FMethodStates = 0; // read again from the new executor at the next refresh
    }
    int WaitMs() const { return FWaitMs; }

    // The reply, or none when the GUI thread did not answer in time (or there is no agent).
    std::unique_ptr<TAgentCOMReply> COMCall(std::unique_ptr<TCOMRequest> Msg);
    // GUI thread: carries out one queued request and answers it.
    void HandleCOMMsg(std::unique_ptr<TQxMessage> Msg) override;

    void Add(const std::shared_ptr<TCOMObjectLink>& Obj);
    void Remove(const std::shared_ptr<TCOMObjectLink>& Obj);
    void Terminate(bool Value) override { FTerminating = Value; }
    int ObjectCount() const;
    int EventsPending() const;
    bool Terminating() const { return FTerminating; }

    // Fan-out, on the GUI thread. ContactList / AgentStatus: none when the message had none.
    void DoStateChanged(MState& State) override;
    void DoStateChanged(const TCurrentContactList* ContactList, const QString* AgentStatus);
    void DoAcceptIncCallInitiated();
    void DoOperationFailed(const QString& Funct, const QString& Reason) override { DoOperationFailed(Funct, Reason, 0); }
    void DoOperationFailed(const QString& Funct, const QString& Reason, int ErrorId);
    // False when there is no such contact ("Could not find contact: " + ContactId goes to the
    // message callback).
    bool DoVistrelById(const QString& ContactId, const QString& Reason);
    // The agent's form: the contact's data lines; its "contactId" names the contact (none: the
    // running contact).
    void DoVistrel(const QStringList& ContactData, const QString& Reason) override;
    void DoUnregister(const QString& Reason) override;

    // MethodEnabled answered on the automation thread from the GUI thread's last reading of the
    // actions, without waiting for the GUI thread. The reading is taken on the GUI thread before
    // every state event goes out and after every request, so a client that reacts to an event or
    // to its own request reads the actions as they are then; a main window that changes an
    // action's Enabled for any other reason calls RefreshMethodStates and only then turns this on.
    void UseMethodSnapshot(bool Value);
    void RefreshMethodStates();
    // False when no reading is in use (the request goes to the GUI thread).
    bool MethodEnabledNow(int MethodID, bool& Enabled) const;

    TContactCOMList& ContactList() { return *FContactList; }
    std::shared_ptr<TContactCOMList> SharedContactList() const { return FContactList; }
    QString AgentStatus() const;
    void SetMessageCallback(std::function<void(const QString&)> Show) { FShow = std::move(Show); }

private:
    TCOMResult Execute(const TCOMRequest& Msg);
    std::vector<std::shared_ptr<TCOMObjectLink>> Objects() const;
    void FanOut(const TAgentCOMEvent& Event);

    std::atomic<IQxMsgHandler*> FAgent;
    std::atomic<ICOMExecutor*> FExecutor;
    int FWaitMs;
    std::thread::id FAppMainThread;
    std::mutex FGlobalLock;
    mutable std::mutex FObjListCS;
    std::vector<std::shared_ptr<TCOMObjectLink>> FServerObjs;
    std::shared_ptr<TContactCOMList> FContactList;
    mutable std::mutex FStatusLock;
    QString FAgentStatus;
    std::atomic<bool> SaveOnCloseSent{false};
    std::atomic<bool> FUseMethodSnapshot{false};
    // Bit 63: a reading is in use; bits 0..21: the answers.
    std::atomic<quint64> FMethodStates{0};
    std::atomic<bool> FTerminating{false};
    std::function<void(const QString&)> FShow;
};
