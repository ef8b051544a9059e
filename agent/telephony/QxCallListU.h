#pragma once
// The agent's calls: at most a first call, an inquiry call and a conference call, under one lock.
// The only way other threads reach a call: the controller creates, removes and swaps calls and
// sends operations by contact id; the TAPI driver creates the first call of a call TAPI reports
// first, sends events by TAPI call handle (recording the call's TAPI state) and sets handles.
//
// One list exists while telephony runs (GlobalCallList). It is held by shared_ptr: whoever uses
// it takes it once (GlobalCallList()) and keeps it for the operation, so a list freed by
// telephony stop is never reached; nullptr means there is none (before start-up, after stop).
//
// Every public operation holds the list's re-entrant lock for its whole duration (posting to a
// call's machine never waits). A record's own lock is taken inside the list's, never the other
// way round.

#include "agent/telephony/QxCallU.h"

#include <QString>

#include <memory>
#include <mutex>

namespace telephony {

// The call state texts: 1 "idle" ... 32768 "unknown"; any other value (-1 included) "none".
QString CallStateText(int State);

class TQxCallList : public TObject {
public:
    // Factory: makes the calls' machines (empty: the installed factory).
    explicit TQxCallList(TCallMachineFactory Factory = {});
    // Calls still held are left to their machines (they are removed beforehand with
    // RemoveAllCalls).
    ~TQxCallList() override;
    TQxCallList(const TQxCallList&) = delete;
    TQxCallList& operator=(const TQxCallList&) = delete;

    QString ClassName() const override { return QStringLiteral("TQxCallList"); }

    // The slots' contact ids and TAPI call handles; 0 for an empty slot.
    int FirstCallContactId() const;
    int InquiryCallContactId() const;
    int ConferenceCallContactId() const;
    tapi::HCALL FirstCallTAPICallId() const;
    tapi::HCALL InquiryCallTAPICallId() const;
    tapi::HCALL ConferenceCallTAPICallId() const;

    // Removing a call posts MDeleteCall (handle and contact id of the call) to its machine and
    // drops the record from the slot.
    void RemoveAllCalls();
    void RemoveInquiryCall();
    void RemoveConferenceCall();

    // The first call of an outgoing call the server asked for; false while a first call is in
    // progress (TAPI state other than idle or none).
    bool CreateFirstCall(int ContactId);
    // The first call of a call TAPI reports first (offering, dial tone), without contact id.
    bool CreateFirstCall(tapi::HCALL TAPICallId, int TAPICallState);
    bool CreateInquiryCall(int ContactId, const QString& DestAddress);
    bool CreateInquiryCallInitialNormal(int ContactId);
    // A conference call with contact id 56.
    bool CreateConferenceCall();
    // The conference call takes the inquiry call's contact id, the inquiry call gets 0; the
    // conference call's new id (0 when either call is missing).
    int SetConferenceContactId();
    // The conference call becomes the first call under the first call's contact id; the old
    // first call's machines are discarded without touching its TAPI call.
    void SwapFirstCallForConferenceCall();

    // Posts Msg to the call with that contact id (or previous contact id); false, Msg left with
    // the caller, when there is none.
    bool SendToContactId(std::unique_ptr<TQxMessage>& Msg, int Recipient);
    // Posts Msg to the call with that TAPI handle (ExplicitCallId false: or to a call with a
    // contact id and no handle yet, which takes it); records the TAPI state unless the call is
    // idle, writes the call's contact id into a telephony message. False, Msg left with the
    // caller, when no call takes it.
    bool SendToTAPICallId(std::unique_ptr<TQxMessage>& Msg, tapi::HCALL Recipient,
                          int NewTAPICallState, bool ExplicitCallId);
    // Only the call that has exactly this handle; the TAPI state is left alone.
    bool SendToTAPICallId(std::unique_ptr<TQxMessage>& Msg, tapi::HCALL Recipient);

    void SetTAPICallId(int ContactId, tapi::HCALL TAPICallId);
    void SetCallStateByTAPICallId(tapi::HCALL TAPICallId, int State);
    bool SetContactId(int ContactIdOld, int ContactIdNew);
    tapi::HCALL GetTAPICallId(int ContactId) const;
    QString GetCurrentCallState(int ContactId) const;
    int GetCurrentContactId(int ContactId) const;

    bool IsFirstCall(int ContactId) const;
    bool IsInquiryCall(int ContactId) const;
    bool IsConferenceCall(int ContactId) const;
    bool IsValidContactId(int ContactId) const;
    bool IsInConnectedCallState(int ContactId) const;
    bool IsInOfferingCallState(int ContactId) const;
    bool IsInNoneCallState(int ContactId) const;
    bool IsInParkedCallState(int ContactId) const;
    // True also when no call has the contact id.
    bool IsInIdleCallState(int ContactId) const;
    bool IsActiveCall(int ContactId) const;
    bool AnyCallActive() const;
    bool FindConnectedCall(int& ContactId) const;
    bool FindParkedCall(int& ContactId) const;

    // The records in the slots (nullptr when empty).
    std::shared_ptr<TQxCall> FirstCall() const;
    std::shared_ptr<TQxCall> InquiryCall() const;
    std::shared_ptr<TQxCall> ConferenceCall() const;
    // The record of the call with the contact id (nullptr: none).
    std::shared_ptr<TQxCall> CallOf(int ContactId) const;

private:
    enum TSlot { First, Inquiry, Conference, SlotCount };

    TQxCall* FindCall(int ContactId) const;
    // With ExplicitCallId only the handle's own call, except that the mobile extension's waiting
    // inquiry call adopts the switch's consultation call, which it knows by its dial tone
    // (NewTAPICallState tapi::LINECALLSTATE_DIALTONE).
    TQxCall* FindCallByTAPICallId(tapi::HCALL TAPICallId, bool ExplicitCallId, int NewTAPICallState = 0) const;
    void RemoveCall(TSlot Slot);
    void Place(TSlot Slot, std::shared_ptr<TQxCall> Call);
    int SlotContactId(TSlot Slot) const;
    tapi::HCALL SlotTAPICallId(TSlot Slot) const;
    bool SlotHolds(TSlot Slot, int ContactId) const;
    bool InState(int ContactId, bool (*Test)(int State)) const;
    bool FindInState(int& ContactId, bool (*Test)(int State)) const;

    mutable std::recursive_mutex FCS;
    std::shared_ptr<TQxCall> FSlots[SlotCount];
    TCallMachineFactory FFactory;
};

// The list telephony runs with; nullptr when there is none.
std::shared_ptr<TQxCallList> GlobalCallList();
// Makes a new list the global one (telephony start-up) and gives it.
std::shared_ptr<TQxCallList> CreateGlobalCallList(TCallMachineFactory Factory = {});
// Telephony stop: the global list is gone from now on (freed once its last user lets it go).
void FreeGlobalCallList();

} // namespace telephony
