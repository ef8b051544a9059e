#pragma once
// The generic machine of one call. The call list hands it the call's operations (from the
// controller) and TAPI events (from the driver); it asks its PBX-specific TAPI machine with each
// of them (synchronously, one at a time) and, from the reply and its own state, decides what the
// controller hears: the telephony events and failures its rows post, never MAck, MNotifyOfDrop or
// a drop the telephony side asked for.
//
// Two messages it handles itself: MDeleteCall (the call is gone: a call that never got going is
// reported as 11004 incomingCall unless it is the inquiry placeholder 42; then the machine
// lingers 10 s on its clock and ends) and MUpdateContactId (a new contact id from the server).
//
// The machine keeps its call record (the record holds the contact id); it does not free itself:
// the call list retires it and the call machine reaper frees it once its thread has ended.

#include "agent/telephony/FSMTAPIU.h"
#include "agent/telephony/FsmTableU.h"
#include "agent/telephony/QxCallU.h"
#include "agent/telephony/TelephonyMsgU.h"
#include "agent/telephony/TelephonyServerMsgU.h"

#include <QString>

#include <atomic>
#include <memory>

namespace telephony {

class TFSMCall;

// What a row of the generic machine sees. M is the message the call received; it goes to the
// TAPI machine the first time a row needs the reply R (Reply()), so what is kept of it afterwards
// is what was recorded first (class, text, kind, contact id).
struct TCallCtx {
    TFSMCall& Machine;
    TTableState<TCallCtx>& S;
    std::unique_ptr<TTelephonyBaseMsg> M;
    QString MClass;
    QString MText;
    bool MIsOperation = false;
    bool MIsTapiEvent = false;
    int MContactId = 0;
    std::unique_ptr<TQxMessage> R;
    bool Asked = false;
    QString RowKey;

    // The TAPI machine's reply to M (nullptr when none came in time); asks on first use.
    TQxMessage* Reply();
    template <class T>
    T* As()
    {
        return dynamic_cast<T*>(Reply());
    }
    // HandledMessage := R's class, HandledMessageParam := R's text.
    void Record();
    // R to the call controller.
    void PostR();

    static TState* HandleAsync(TTableState<TCallCtx>& S, std::unique_ptr<TAsyncMsg>) { return &S; }
    static TState* HandleSync(TTableState<TCallCtx>& S, TSyncMsg& Msg);
};

using TCallRow = TRow<TCallCtx>;
using TCallState = TTableState<TCallCtx>;

struct TCallMachineDef {
    TMachineDef<TCallCtx> Machine;
    QStringList Describe() const { return Machine.Describe(); }
};

// The nine states of the generic machine.
std::shared_ptr<const TCallMachineDef> CallMachineDefinition();

class TFSMCall : public TQxFsm {
public:
    // How long a deleted call's machine stays before it ends.
    static constexpr int LingerMs = 10000;

    // Created suspended with its TAPI machine, whose thread starts at once with StartTapi, else
    // as this machine's thread begins; Tapi may be nullptr only in tests that drive the machine
    // by hand.
    TFSMCall(std::shared_ptr<TQxCall> Owner, TCallKind Kind, const QString& DestAddress,
             std::unique_ptr<TFSMTAPI> Tapi, const IQxClock& Clock = TQxSystemClock::Instance(),
             bool StartTapi = true);
    ~TFSMCall() override;

    QString ClassName() const override { return QStringLiteral("TFSMCall"); }

    int ContactId() const { return FOwner->ContactId(); }
    void SetContactId(int Value) { FOwner->SetContactId(Value); }
    TFSMTAPI* FSMTAPI() const { return FFSMTAPI.get(); }

    // Machine thread only.
    QString HandledMessage() const { return FHandledMessage; }
    QString HandledMessageParam() const { return FHandledMessageParam; }
    void SetHandled(const QString& Message, const QString& Param)
    {
        FHandledMessage = Message;
        FHandledMessageParam = Param;
    }

    std::unique_ptr<TOperationFailedMsg> CreateOpFailedMsg(int ContactId, int ErrorCode, TReason Reason);
    // M in a sync envelope to the TAPI machine; its reply, or nullptr after the reply box's
    // time-out (10 s on the machine's clock).
    std::unique_ptr<TQxMessage> AskTapi(std::unique_ptr<TTelephonyBaseMsg> M);
    // To the call controller (a logged no-op when there is none).
    void PostToController(std::unique_ptr<TQxMessage> Msg);

    TState* MakeState(const QString& Name, const TStateArgs& Args = {});
    // Handles one message as the thread does (tests; the deletion of a machine never started).
    void HandleOne(std::unique_ptr<TQxMessage> Msg);
    // A deleted call's linger has run out on the machine's clock.
    bool LingerOver() const { return Clock().NowMs() >= FLingerUntil; }
    // The body has ended.
    bool Finished() const { return FFinished.load(); }

protected:
    void Execute() override;

private:
    void Linger();

    std::shared_ptr<const TCallMachineDef> FDef;
    std::shared_ptr<TQxCall> FOwner;
    std::unique_ptr<TFSMTAPI> FFSMTAPI;
    QString FHandledMessage = QStringLiteral("-");
    QString FHandledMessageParam = QStringLiteral("-");
    bool FDeleted = false;
    std::int64_t FLingerUntil = 0;
    TCallKind FKind = TCallKind::Normal;
    std::atomic<bool> FFinished{false};
};

// The call list's factory of call machines: a generic machine with the TAPI machine of the
// configured provider, on Clock. A provider without a TAPI machine gives no machine.
TCallMachineFactory MakeCallMachineFactory(const IQxClock& Clock = TQxSystemClock::Instance());

} // namespace telephony
