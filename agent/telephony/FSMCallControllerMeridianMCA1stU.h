#pragma once
// The line-level call controller of the Meridian first-party PBX: the reference controller the
// other PBX types are patched from. The controller is table driven: its thread dispatches each
// message through the definition's ordered dispatch branches, the last of which hands telephony
// messages to the current state's rows (after recording an operation as the active one).
//
// Hooks of a variant: the dispatch branches (keyed, so a variant inserts one), the "Started"
// text, HandleDevSpecificMsg, state creation hooks (STransferOnePartDropped arms the transfer
// time-out), the states and their rows.

#include "agent/telephony/FSMCallControllerU.h"
#include "agent/telephony/FsmTableU.h"
#include "agent/telephony/QxCallListU.h"

#include <QString>

#include <functional>
#include <memory>

namespace telephony {

class TFSMCallControllerMeridianMCA1st;

// What a controller row sees: the controller, the state, the message (owned until a row passes it
// on or lets it go).
struct TCtlCtx {
    TFSMCallControllerMeridianMCA1st& C;
    TTableState<TCtlCtx>& S;
    std::unique_ptr<TTelephonyBaseMsg> Msg;
    QString RowKey;

    template <class T>
    T* As() const
    {
        return dynamic_cast<T*>(Msg.get());
    }
    int Cid() const { return Msg ? Msg->ContactId() : 0; }
    // The call list (nullptr when there is none: no call exists then).
    std::shared_ptr<TQxCallList> List() const { return GlobalCallList(); }
    int FirstCid() const;
    int InquiryCid() const;
    bool IsFirst(int ContactId) const;
    bool IsInquiry(int ContactId) const;
    bool IsConference(int ContactId) const;
    bool IsIdle(int ContactId) const;
    bool IsNone(int ContactId) const;
    bool IsParked(int ContactId) const;

    // The message to the server (SendMsgToTelePort).
    void ToPort();
    void Discard() { Msg.reset(); }
    // The message to the call with ContactId; none: failure 11001 noCall, message let go.
    void Forward(int ContactId);
    void Forward() { Forward(Cid()); }
    // A message the row built, to a call the same way.
    void ForwardNew(std::unique_ptr<TQxMessage> Built, int ContactId);
    // A failure of the active operation to the server.
    void Failure(int ErrorNum, TReason Reason);
    // A call's failure completed from the active operation, then sent.
    void CompleteAndSend();
    // An entry of the state (module the state's name, function "HandleMessage"), with the
    // message's text unless Params are given.
    void LogState(TLogType Level, const QString& Description, const QStringList& Params = {}) const;

    static TState* HandleAsync(TTableState<TCtlCtx>& S, std::unique_ptr<TAsyncMsg> Msg);
    static TState* HandleSync(TTableState<TCtlCtx>& S, TSyncMsg&) { return &S; }
};

using TCtlRow = TRow<TCtlCtx>;
using TCtlState = TTableState<TCtlCtx>;

// A dispatch branch of the controller's thread: whether it takes the message, and what it does
// with it (the branch owns it).
struct TCtlDispatch {
    std::function<bool(const TQxMessage&)> Takes;
    std::function<void(TFSMCallControllerMeridianMCA1st&, std::unique_ptr<TQxMessage>)> Handle;
};

struct TControllerDef {
    TMachineDef<TCtlCtx> Machine;
    QString Initial = QStringLiteral("SNoCall");
    // Closes the "Started" entry.
    QString StartedText = QStringLiteral(" Switch: Meridian 1:st party");
    TKeyedList<TCtlDispatch> Dispatch;
    std::function<void(TFSMCallControllerMeridianMCA1st&, const MDevSpecific&)> DevSpecific;
    // Run when a state object of that name is made.
    TKeyedList<std::function<void(TFSMCallControllerMeridianMCA1st&)>> OnCreate;

    QStringList Describe() const;
    // Faults of the rows and hooks: a state they name that the definition lacks.
    QStringList Check() const;
};

// The states of a transfer under way: the switch's acceptance (MTransferConfirmed) reaches them,
// and the transfer time-out is a failure there.
bool IsTransferState(const QString& StateName);

// Adds the shared default rows to a controller state: an unlisted operation is refused (11003
// wrongState), an unlisted event goes to the port, anything else is discarded.
void AddControllerDefaultRows(TStateDef<TCtlCtx>& State);

class TFSMCallControllerMeridianMCA1st : public TFSMCallController {
public:
    // Created suspended in the definition's initial state (the reference unless given).
    explicit TFSMCallControllerMeridianMCA1st(const IQxClock& Clock = TQxSystemClock::Instance(),
                                              std::shared_ptr<const TControllerDef> Def = nullptr);
    ~TFSMCallControllerMeridianMCA1st() override;

    QString ClassName() const override { return FClassName; }
    void SetClassName(const QString& Value) { FClassName = Value; }
    const TControllerDef& Definition() const { return *FDef; }

    TState* MakeState(const QString& Name, const TStateArgs& Args = {});
    // One message through the dispatch branches, as the thread does it.
    void Dispatch(std::unique_ptr<TQxMessage> Msg);
    // The transfer time-out rule, run after a queue wait without a message.
    void CheckTransferTimeout();
    // The state's handling of a telephony message (the last dispatch branch).
    void HandleTelephonyMessage(std::unique_ptr<TTelephonyBaseMsg> Msg);

    void HandleDevSpecificMsg(const MDevSpecific& Msg) override;
    using TFSMCallController::StopTelephony;
    // A row's wait on the controller's clock (the thread handles nothing meanwhile).
    using TFSMCallController::Pause;

protected:
    void Execute() override;

private:
    std::shared_ptr<const TControllerDef> FDef;
    QString FClassName = QStringLiteral("TFSMCallControllerMeridianMCA1st");
};

// The controller of a provider by name: a factory registered per variant.
using TCallControllerFactory = std::function<std::unique_ptr<TFSMCallController>(const IQxClock&)>;
void RegisterCallController(const QString& Provider, TCallControllerFactory Factory);
// nullptr when the provider has no controller in this program.
std::unique_ptr<TFSMCallController> CreateCallController(const QString& Provider,
                                                         const IQxClock& Clock = TQxSystemClock::Instance());
bool HasCallController(const QString& Provider);
// A variant's factory made from its definition and class name, checked first (a fault throws
// std::logic_error).
TCallControllerFactory CallControllerFactory(std::shared_ptr<const TControllerDef> Def, const QString& ClassName);
// The controllers this program carries (registered on first use of the registry).
void RegisterBuiltInCallControllers();

} // namespace telephony
