/*
 * Makes the call records and keeps the machines behind them alive until they can be freed. Make
 * asks a factory for a machine, stores a plain pointer to it in the record and hands its ownership
 * to a process-wide list; messages for the call then go through that pointer. A machine leaves the
 * list in ReapCallMachines, once it is both retired and finished, or straight away when all are
 * reaped. The factory and the list have a lock each, separate from the one in a record that covers
 * its contact ids.
 */
#include "agent/telephony/QxCallU.h"

#include "agent/telephony/TAPIMsgU.h"
#include "agent/telephony/TelephonyMsgU.h"

#include "QxCommon/LogU.h"

#include <algorithm>
#include <vector>

namespace telephony {

namespace {

std::mutex& FactoryLock()
{
    static std::mutex lock;
    return lock;
}

// Built on first use. Until a factory is installed the std::function is empty and tests false,
// which is how Make knows to leave a record without a machine.
TCallMachineFactory& InstalledFactory()
{
    static TCallMachineFactory factory;
    return factory;
}

// Every machine made for a record, until it is freed.
struct TMachineEntry {
    std::unique_ptr<ICallMachine> Machine;
    bool Retired = false;
};

std::mutex& ReaperLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<TMachineEntry>& Machines()
{
    static std::vector<TMachineEntry> machines;
    return machines;
}

void Adopt(std::unique_ptr<ICallMachine> Machine)
{
    std::lock_guard<std::mutex> guard(ReaperLock());
    Machines().push_back(TMachineEntry{std::move(Machine), false});
}

} // namespace

void SetCallMachineFactory(TCallMachineFactory Factory)
{
    std::lock_guard<std::mutex> guard(FactoryLock());
    InstalledFactory() = std::move(Factory);
}

// Gives a copy, so the caller runs the factory after FactoryLock has been released.
TCallMachineFactory CallMachineFactory()
{
    std::lock_guard<std::mutex> guard(FactoryLock());
    return InstalledFactory();
}

// Only marks the entry; the freeing is left to a later ReapCallMachines. The pointer is compared
// and not dereferenced, so one that is not in the list changes nothing.
void RetireCallMachine(ICallMachine* Machine)
{
    if (!Machine)
        return;
    std::lock_guard<std::mutex> guard(ReaperLock());
    for (auto& e : Machines())
        if (e.Machine.get() == Machine)
            e.Retired = true;
}

void ReapCallMachines(bool All)
{
    // Freed outside the lock: freeing a machine waits for its thread, which may be posting to
    // another call meanwhile.
    std::vector<std::unique_ptr<ICallMachine>> gone;
    {
        std::lock_guard<std::mutex> guard(ReaperLock());
        auto& machines = Machines();
        for (auto it = machines.begin(); it != machines.end();) {
            // Finished alone is not enough: until the machine is retired, a record in the call
            // list may still post through its plain pointer to it.
            if (All || (it->Retired && it->Machine->Finished())) {
                gone.push_back(std::move(it->Machine));
                it = machines.erase(it);
            } else {
                ++it;
            }
        }
    }
    gone.clear();
}

int CallMachineCount()
{
    std::lock_guard<std::mutex> guard(ReaperLock());
    return int(Machines().size());
}

// ---------------------------------------------------------------------------------------------

std::shared_ptr<TQxCall> TQxCall::Make(int ContactId, tapi::HCALL Handle, TCallKind Kind,
                                       const QString& DestAddress, const TCallMachineFactory& Factory)
{
    std::shared_ptr<TQxCall> call(new TQxCall());
    const TCallMachineFactory factory = Factory ? Factory : CallMachineFactory();
    if (factory) {
        // The factory runs before the fields below are filled in, so it gets the contact id as an
        // argument; call->ContactId() would still give 0 at this point.
        std::unique_ptr<ICallMachine> machine = factory(call, Kind, ContactId, DestAddress);
        call->FFSMCall = machine.get();
        if (machine)
            Adopt(std::move(machine));
    }
    call->FContactId = ContactId;
    call->FTapiCallId = Handle;
    call->FTAPICallState = -1;
    return call;
}

std::shared_ptr<TQxCall> TQxCall::CreateCall(int ContactId, tapi::HCALL TapiCallHandle,
                                             bool InquiryCall, const TCallMachineFactory& Factory)
{
    return Make(ContactId, TapiCallHandle, InquiryCall ? TCallKind::Inquiry : TCallKind::Normal,
                QString(), Factory);
}

std::shared_ptr<TQxCall> TQxCall::CreateConferenceCall(int ContactId, const TCallMachineFactory& Factory)
{
    return Make(ContactId, 0, TCallKind::Conference, QString(), Factory);
}

std::shared_ptr<TQxCall> TQxCall::CreateInquiryCall(int ContactId, const QString& DestAddress,
                                                    const TCallMachineFactory& Factory)
{
    return Make(ContactId, 0, TCallKind::InquiryDial, DestAddress, Factory);
}

TQxCall::~TQxCall() = default;

int TQxCall::ContactId() const
{
    std::lock_guard<std::mutex> guard(FCS);
    return FContactId;
}

void TQxCall::SetContactId(int Value)
{
    std::lock_guard<std::mutex> guard(FCS);
    // Setting the same id again must not overwrite the previous one: 7 followed by 56 gives
    // current 56 and old 7, and a second 56 leaves the old id at 7.
    if (Value == FContactId)
        return;
    FContactIdOld = FContactId;
    FContactId = Value;
}

int TQxCall::ContactIdOld() const
{
    std::lock_guard<std::mutex> guard(FCS);
    return FContactIdOld;
}

void TQxCall::PostToMachine(std::unique_ptr<TQxMessage> Msg)
{
    // The mark is set before the message is queued, so that a machine busy with a long step can
    // see Ending() before it reaches the message. A null Msg matches none of the casts.
    if (dynamic_cast<const MDropCall*>(Msg.get()) || dynamic_cast<const MIdle*>(Msg.get()) ||
        dynamic_cast<const MDisconnected*>(Msg.get()))
        FEnding = true;
    if (FFSMCall) {
        FFSMCall->Post(std::move(Msg));
        return;
    }
    Log(TLogType::Error, QStringLiteral("TQxCall"), QStringLiteral("PostToMachine"),
        QStringLiteral("Call has no machine - message dropped"),
        {Msg ? Msg->ClassName() : QStringLiteral("nil")});
}

} // namespace telephony
