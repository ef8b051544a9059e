#pragma once
// State machines of the telephony module. Each machine is a thread with its own queue and one
// current state object; a state handles one message and returns the state that follows it
// (itself, or a new object that the machine takes over). Machines talk only by posting message
// objects to each other, synchronously when an answer is needed.
//
// A concrete machine sets its initial state in its constructor and writes Execute from the frame
// below (JoinTelephonyLog, then WaitForMsg / HandleOwnMessage / DispatchToState), or simply calls
// RunMachine, which is that frame with the two hooks HandleOwnMessage and HandleTimeOut.
//
// The unit also keeps the module-wide values that every telephony thread reads: the telephony
// port thread's id (whose log all telephony threads write into) and the TAPI provider and driver
// names of the connection.

#include "QxCommon/QxClockU.h"
#include "QxCommon/QxMessagingU.h"

#include <QString>

#include <cstdint>
#include <memory>

class TState;

class TQxFsm : public TQxThread {
public:
    // Created suspended, like every TQxThread; the creator starts it once it is fully built.
    explicit TQxFsm(const IQxClock& Clock = TQxSystemClock::Instance());
    // Stops the thread first, then frees the current state (and the handler with its queue).
    ~TQxFsm() override;

    QString ClassName() const override { return QStringLiteral("TQxFsm"); }

    // Posts Msg to the recipient and returns at once (TQxThread::Send); the message is the
    // recipient's from then on.
    using TQxThread::Send;
    // Posts the request and waits on its reply box (10000 ms unless the sender set another
    // time-out on the box): the reply, owned by the caller, or nullptr after the time-out. The
    // machine handles nothing else while it waits.
    std::unique_ptr<TQxMessage> SendSync(std::unique_ptr<TSyncMsg> Msg, IQxMsgHandler* Recipient);

    // Makes NewState current. A different object replaces (and frees) the current one; the
    // current object itself changes nothing. The machine takes NewState over.
    void ChangeState(TState* NewState);
    TState* State() const { return FState.get(); }

    // Machine thread only: the state class names of the last change ("[old, msg] -> new").
    const QString& LastTransition() const { return FLastTransition; }

protected:
    void Execute() override = 0;

    // The frame's first step: the calling thread joins the log of the telephony port thread and
    // writes "Started" with its thread id.
    void JoinTelephonyLog();
    // Hands Msg to the current state (asynchronous to HandleMessage, synchronous to
    // HandleSyncMsg, the request being freed after the state has answered it), makes the
    // returned state current and writes the change of state. A message that is neither is
    // written as "Invalid message received" and freed.
    void DispatchToState(std::unique_ptr<TQxMessage> Msg);
    // The whole frame: join the log, then until terminated wait for a message; nothing within
    // the queue's time-out calls HandleTimeOut, a message the machine treats itself is left to
    // HandleOwnMessage, every other one goes to the current state.
    void RunMachine();
    // Whether the machine handled Msg itself (it then owns it). Default: no.
    virtual bool HandleOwnMessage(std::unique_ptr<TQxMessage>& Msg);
    // The machine's work when the queue's time-out passed without a message. Default: none.
    virtual void HandleTimeOut() {}

public:
    // The clock the machine's waits run on.
    const IQxClock& Clock() const { return FClock; }

private:
    std::unique_ptr<TState> FState;
    QString FLastTransition;
    const IQxClock& FClock;
};

// One state of a machine. Concrete states override both handlers and ClassName; a state that
// returns a successor must not touch its own fields afterwards (the machine frees it), and no
// other object keeps a reference to a state.
class TState : public TObject {
public:
    explicit TState(TQxFsm* Owner) : FOwner(Owner) {}
    ~TState() override = default;
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;

    QString ClassName() const override { return QStringLiteral("TState"); }

    // An asynchronous message, owned by the state from now on: it passes it on or lets it go.
    // Result: this, or a new state object for the same owner.
    virtual TState* HandleMessage(std::unique_ptr<TAsyncMsg> Msg) = 0;
    // A synchronous message: every path answers it exactly once (Msg.SendReply); the machine
    // frees the request afterwards. Result as above.
    virtual TState* HandleSyncMsg(TSyncMsg& Msg) = 0;

    void Send(std::unique_ptr<TQxMessage> Msg, IQxMsgHandler* Recipient);
    std::unique_ptr<TQxMessage> SendSync(std::unique_ptr<TSyncMsg> Msg, IQxMsgHandler* Recipient);

    TQxFsm* Owner() const { return FOwner; }

private:
    TQxFsm* FOwner;
};

// ---------------------------------------------------------------------------------------------
// Module-wide values (written before the threads that read them start; safe from any thread).

// The telephony port thread's id, set when that thread starts; 0 before.
quint32 TelePortThreadId();
void SetTelePortThreadId(quint32 Value);
// The connection's TAPI provider after clean-up; selects the controller and TAPI machine variants.
QString TapiProvider();
void SetTapiProvider(const QString& Value);
// The connection's TAPI driver name from the settings.
QString TapiDriverName();
void SetTapiDriverName(const QString& Value);

// Text with every character removed that is not "0".."9", "*" or "#" (or that the system code
// page cannot represent).
QString FilterDialDigits(const QString& Text);

// Whether the 64-bit value is negative.
bool IsNegative64(std::int64_t Value);
