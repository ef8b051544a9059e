#pragma once
// One of the agent's calls: its contact id (and the one it had before its last change), its TAPI
// call handle and TAPI call state, and its generic per-call machine.
//
// A record is shared (std::shared_ptr) by the call list, which drops it when the call is removed,
// and by the call's machines, which still read its contact id while they handle the messages
// queued before they were told to end; it lives until both are done.
//
// The machines are made by the factory installed with SetCallMachineFactory (the generic per-call
// machine with its PBX-specific TAPI machine). The record does not own its machine: machines end
// by themselves after MDeleteCall (or Discard) and are then freed by the call machine reaper
// (ReapCallMachines).

#include "QxCommon/QxMessagingU.h"

#include "platform/tapi/Tapi.h"

#include <QString>

#include <functional>
#include <memory>
#include <atomic>
#include <mutex>

namespace telephony {

class TQxCall;

// The call's generic machine as the call list sees it.
class ICallMachine : public IQxMsgHandler {
public:
    virtual ~ICallMachine() = default;
    // Lets the machine run once placed (the call list's machines start their threads with the
    // first message they are handed).
    virtual void Start() = 0;
    // Ends the call's machines without dropping or deallocating its TAPI call (the call now
    // belongs to another record: the conference swap).
    virtual void Discard() = 0;
    // The machine's thread has ended; the reaper may free it.
    virtual bool Finished() const = 0;
};

// What kind of call a machine starts as.
enum class TCallKind {
    Normal,     // a first call (InquiryCall false)
    Inquiry,    // an inquiry call without destination, starting as a normal call would
    InquiryDial, // an inquiry call that dials DestAddress
    Conference,
};

using TCallMachineFactory = std::function<std::unique_ptr<ICallMachine>(
    const std::shared_ptr<TQxCall>& Call, TCallKind Kind, int ContactId, const QString& DestAddress)>;

// The factory of the call machines (installed at telephony start-up); an empty one makes records
// without a machine, whose messages are dropped with an Error entry.
void SetCallMachineFactory(TCallMachineFactory Factory);
TCallMachineFactory CallMachineFactory();

// The machines of removed calls: frees those that have finished. All: frees every machine,
// stopping those still running (telephony stop, tests; never from a call machine's thread).
void ReapCallMachines(bool All = false);
// Machines not freed yet (tests).
int CallMachineCount();
// The call list is done with the machine (its record left the list): it is freed once finished.
void RetireCallMachine(ICallMachine* Machine);

class TQxCall : public TObject {
public:
    // The record with its machine (made by Factory, or the installed factory when it is empty);
    // TAPI call state -1.
    static std::shared_ptr<TQxCall> CreateCall(int ContactId, tapi::HCALL TapiCallHandle,
                                               bool InquiryCall, const TCallMachineFactory& Factory = {});
    static std::shared_ptr<TQxCall> CreateConferenceCall(int ContactId,
                                                         const TCallMachineFactory& Factory = {});
    static std::shared_ptr<TQxCall> CreateInquiryCall(int ContactId, const QString& DestAddress,
                                                      const TCallMachineFactory& Factory = {});
    ~TQxCall() override;

    QString ClassName() const override { return QStringLiteral("TQxCall"); }

    // Any thread (the record's own lock).
    int ContactId() const;
    // A different value becomes the contact id and the current one ContactIdOld.
    void SetContactId(int Value);
    int ContactIdOld() const;

    // The call's generic machine (nullptr without a factory, and once the list let the call go).
    ICallMachine* FSMCall() const { return FFSMCall; }

    // Under the call list's lock only.
    tapi::HCALL TapiCallId() const { return FTapiCallId; }
    void SetTapiCallId(tapi::HCALL Value) { FTapiCallId = Value; }
    int TAPICallState() const { return FTAPICallState; }
    void SetTAPICallState(int Value) { FTAPICallState = Value; }

    // Hands Msg to the machine; without one the message is dropped with an Error entry. A drop
    // of the call, or the switch's report that it went idle or was disconnected, marks it ending.
    void PostToMachine(std::unique_ptr<TQxMessage> Msg);
    // The call's end is on its way to its machines (any thread): a wait of a row on its behalf
    // (digits being played) need not go on.
    bool Ending() const { return FEnding.load(); }

private:
    friend class TQxCallList;
    TQxCall() = default;
    static std::shared_ptr<TQxCall> Make(int ContactId, tapi::HCALL Handle, TCallKind Kind,
                                         const QString& DestAddress, const TCallMachineFactory& Factory);

    mutable std::mutex FCS;
    int FContactId = 0;
    int FContactIdOld = 0;
    ICallMachine* FFSMCall = nullptr;
    tapi::HCALL FTapiCallId = 0;
    int FTAPICallState = -1;
    std::atomic<bool> FEnding{false};
};

} // namespace telephony
