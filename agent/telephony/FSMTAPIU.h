#pragma once
// The per-call TAPI machine: one per call, behind the call's generic machine, which hands it each
// operation and TAPI event of the call in a TTelephonySyncMsg and waits for the one reply. The
// machine turns an operation into at most one TAPI request (posted to the line driver) and an
// event into the telephony event that reports it, and moves to its next state.
//
// Every PBX type has its own machine, written as a table definition (FsmTableU) with the hooks
// below; the reference is the Meridian first-party definition, the others are patches of it. The
// engine (Execute) is the same for all: a failed request (MLineReplyError) is answered with a
// failure and the definition's fallback state, a disconnect by its mode, MIdle outside the idle
// states deallocates the call first, and every other payload goes through the current state's
// rows. Every sync message gets exactly one reply.

#include "agent/telephony/FsmTableU.h"
#include "agent/telephony/QxCallU.h"
#include "agent/telephony/TAPIMsgU.h"
#include "agent/telephony/TelephonyMsgU.h"

#include <QString>

#include <functional>
#include <memory>

namespace telephony {

class TFSMTAPI;

// What a row of a TAPI machine sees: the machine, its state, the payload P of the sync message,
// and the reply the row gives.
struct TTapiCtx {
    TFSMTAPI& M;
    TTableState<TTapiCtx>& S;
    TTelephonyBaseMsg* P;
    std::unique_ptr<TQxMessage> Reply;
    QString RowKey;

    template <class T>
    T* As() const
    {
        return dynamic_cast<T*>(P);
    }
    // The translation of P (TAPIEventToTelephonyEvent of the definition).
    std::unique_ptr<TQxMessage> Translate() const;
    void ReplyWith(std::unique_ptr<TQxMessage> Msg) { Reply = std::move(Msg); }
    void ReplyAck();
    void ReplyFailure(int ErrorNum, TReason Reason);
    // A request to the driver, reply-to this machine.
    void Post(std::unique_ptr<TTAPIOpMsg> Request) const;
    // An Error entry of the state (module the state's name, function "HandleSyncMsg").
    void LogError(const QString& Description, const QString& Param) const;

    static TState* HandleAsync(TTableState<TTapiCtx>& S, std::unique_ptr<TAsyncMsg>) { return &S; }
    static TState* HandleSync(TTableState<TTapiCtx>& S, TSyncMsg& Msg);
};

using TTapiRow = TRow<TTapiCtx>;
using TTapiState = TTableState<TTapiCtx>;

// One row of the translation of TAPI events into telephony events.
struct TTapiTranslation {
    std::function<bool(const TQxMessage&)> Is;
    std::function<std::unique_ptr<TTelephonyEventMsg>(IQxMsgHandler* ReplyTo, const TTelephonyBaseMsg& Event)> Make;
    QString To; // the telephony event's class, for Describe
};

// A PBX variant of the TAPI machine: its rows and its hooks.
struct TTapiMachineDef {
    TMachineDef<TTapiCtx> Machine;
    // The states unit named in "No translation for event".
    QString Module;
    // The initial state per constructor, with the arguments its state object gets.
    std::function<std::pair<QString, TStateArgs>(TCallKind Kind, const QString& DestAddress)> Initial;
    // TAPI event class name -> telephony event.
    TKeyedList<TTapiTranslation> Translations;
    // After a failed request: current state name -> the state that follows (absent: stays).
    TKeyedList<QString> ReplyErrorFallback;
    // A fallback that also writes a Debug entry: state name -> the entry's text (module the
    // machine's class name, function "Execute", an empty parameter).
    TKeyedList<QString> ReplyErrorFallbackLog;
    // The MIdle rule: the states in which MIdle posts no MLineDeallocateCall first.
    QStringList IdleStates{QStringLiteral("SIdle")};
    // IsInquiryCall as the constructor sets it, per kind (empty: false for every kind).
    std::function<bool(TCallKind Kind)> InquiryFlag;
    // The MIdle rule's pause (ms, on the machine's clock) between building MLineDeallocateCall
    // and posting it (0: none).
    int IdlePauseMs = 0;

    // Machine rows, then the hooks, one line each.
    QStringList Describe() const;
    // Faults of the rows and hooks: a state they name that the definition lacks.
    QStringList Check() const;
};

class TFSMTAPI : public TQxFsm {
public:
    // Created suspended, IsInquiryCall as the definition's InquiryFlag gives it, in the definition's initial state for the kind.
    TFSMTAPI(std::shared_ptr<const TTapiMachineDef> Def, TCallKind Kind, const QString& DestAddress,
             const IQxClock& Clock = TQxSystemClock::Instance());
    ~TFSMTAPI() override;

    QString ClassName() const override { return FClassName; }
    void SetClassName(const QString& Value) { FClassName = Value; }

    bool IsInquiryCall() const { return FInquiryCall; }
    void SetIsInquiryCall(bool Value) { FInquiryCall = Value; }

    const TTapiMachineDef& Definition() const { return *FDef; }

    // A failure with this machine as reply-to: ContactId2 0, no TAPI function, no states.
    std::unique_ptr<TOperationFailedMsg> CreateOpFailedMsg(int ContactId, int ErrorCode, TReason Reason);
    // busy, congestion -> MBusyDetected; badAddress -> MSpecialInfoDetected; otherwise MAck.
    std::unique_ptr<TQxMessage> HandleDisconnectedMessage(const MDisconnected& Msg);
    // The telephony event of a TAPI event; MUnknownEvent (logged "No translation for event"
    // under the definition's module) for one the table does not know.
    std::unique_ptr<TQxMessage> TAPIEventToTelephonyEvent(const TTelephonyBaseMsg* Event);

    // A state of the definition by name.
    TState* MakeState(const QString& Name, const TStateArgs& Args = {});

    // Handles one message as the thread does (tests drive the engine without the thread).
    void HandleOne(std::unique_ptr<TQxMessage> Msg);

    // A wait of a row on the machine's clock; it ends early when the machine is told to end,
    // telephony stops (EndTapiMachineWaits) or EndEarly (looked at every few milliseconds) holds.
    // True when it ran its whole time.
    bool Pause(int Ms, const std::function<bool()>& EndEarly = {});

protected:
    void Execute() override;

private:
    std::shared_ptr<const TTapiMachineDef> FDef;
    bool FInquiryCall = false;
    QString FClassName = QStringLiteral("TFSMTAPI");
};

// The machine of the configured TAPI provider (TapiProvider()): nullptr for a provider with no
// registered variant.
std::unique_ptr<TFSMTAPI> CreateTapiMachine(TCallKind Kind, const QString& DestAddress,
                                            const IQxClock& Clock = TQxSystemClock::Instance());
// A provider's variant is registered by its unit: the factory makes its machine.
using TTapiMachineFactory = std::function<std::unique_ptr<TFSMTAPI>(TCallKind, const QString&, const IQxClock&)>;
void RegisterTapiMachine(const QString& Provider, TTapiMachineFactory Factory);
bool HasTapiMachine(const QString& Provider);
// The variants this program carries (registered on first use of the two above).
void RegisterBuiltInTapiMachines();

// A copy of Base for a variant to patch (its states are its own).
TTapiMachineDef DeriveTapiDefinition(const TTapiMachineDef& Base, const QString& VariantName, const QString& Module);

// Ends the row waits of every TAPI machine (telephony stop, before it waits for the calls'
// machines); waits begun later run normally.
void EndTapiMachineWaits();
// A variant's factory made from its definition, checked first (a fault throws std::logic_error).
TTapiMachineFactory TapiMachineFactory(std::shared_ptr<const TTapiMachineDef> Def);

// Row shorthands of the TAPI tables.
template <class T>
TNamedTest<TTapiCtx> IsP()
{
    return Test<TTapiCtx>(T::StaticClassName(), [](TTapiCtx& C) { return C.As<T>() != nullptr; });
}
// The shared rows every TAPI state ends with: operation refused 11003 wrongState, event
// translated and logged "Unexpected event", anything else MAck with "Invalid message".
void AddTapiDefaultRows(TStateDef<TTapiCtx>& State);

} // namespace telephony
