/*
 * Keeps calls in a first, an inquiry and a conference slot and routes messages to the machines
 * behind them. A message comes with a contact id or a TAPI handle; FindCall or
 * FindCallByTAPICallId picks the record and the message is posted to that call's machine. The
 * slots are guarded by FCS, which has to be recursive because methods call one another while
 * holding it. Removing a call only retires its machine, and the removing operation frees it at its
 * end through TReapAfter. The current list is reached through a global shared pointer that has a
 * lock of its own.
 */
#include "agent/telephony/QxCallListU.h"

#include "agent/telephony/QxFsmU.h"
#include "agent/telephony/TelephonyMsgU.h"

#include "QxCommon/LogU.h"

namespace telephony {

namespace {

const QString kModule = QStringLiteral("TQxCallList");

void Debug(const QString& Function, const QString& Description, const QStringList& Params = {})
{
    Log(TLogType::Debug, kModule, Function, Description, Params);
}

// Hands Msg to Call, the one found for the TAPI handle Recipient (none: Msg stays with the
// caller), with the call's contact id written into a telephony message; logs the outcome.
bool PostToTAPICall(TQxCall* Call, std::unique_ptr<TQxMessage>& Msg, tapi::HCALL Recipient)
{
    const QString fn = QStringLiteral("SendToTAPICallId");
    // The class name is read now because the message is given away before the outcome is logged.
    const QString name = QStringLiteral("Message: ") + (Msg ? Msg->ClassName() : QStringLiteral("nil"));
    const QString handle = QStringLiteral("Recipient CallId: ") + QString::number(Recipient);
    if (!Call) {
        Debug(fn, QStringLiteral("Message could not be sent"),
              {QStringLiteral("Recipient ContactId: -"), handle, name});
        return false;
    }
    const int contactId = Call->ContactId();
    // The sender knew the call by its TAPI handle; from here on the message carries the contact id
    // as well. Other message classes pass through unchanged.
    if (auto* t = dynamic_cast<TTelephonyBaseMsg*>(Msg.get()))
        t->SetContactId(contactId);
    Call->PostToMachine(std::move(Msg));
    Debug(fn, QStringLiteral("Message sent"),
          {QStringLiteral("Recipient ContactId: ") + QString::number(contactId), handle, name});
    return true;
}

// Frees the machines of removed calls once the operation has let go of the list's lock.
struct TReapAfter {
    ~TReapAfter() { ReapCallMachines(); }
};

// A call held while a conference or a transfer is being set up counts as parked too, not just one
// on plain hold.
bool IsParked(int S)
{
    return S == tapi::LINECALLSTATE_ONHOLD || S == tapi::LINECALLSTATE_ONHOLDPENDCONF
           || S == tapi::LINECALLSTATE_ONHOLDPENDTRANSFER;
}
bool IsConnected(int S) { return S == tapi::LINECALLSTATE_CONNECTED; }
bool IsOffering(int S) { return S == tapi::LINECALLSTATE_OFFERING; }
bool IsIdle(int S) { return S == tapi::LINECALLSTATE_IDLE; }
// -1 stands for no TAPI state at all, which is different from idle (1). CallStateText shows it as
// "none" through its default branch.
bool IsNone(int S) { return S == -1; }

std::mutex& GlobalLock()
{
    static std::mutex lock;
    return lock;
}

// The reference is to the shared pointer itself, so callers hold GlobalLock for as long as they
// read or write through it.
std::shared_ptr<TQxCallList>& Global()
{
    static std::shared_ptr<TQxCallList> list;
    return list;
}

} // namespace

// The states are single bits but are compared as whole values: 256 gives "connected", while 0, -1
// or a combination such as 3 gives "none".
QString CallStateText(int State)
{
    switch (State) {
    case 1: return QStringLiteral("idle");
    case 2: return QStringLiteral("offering");
    case 4: return QStringLiteral("accepted");
    case 8: return QStringLiteral("dialtone");
    case 16: return QStringLiteral("dialing");
    case 32: return QStringLiteral("ringback");
    case 64: return QStringLiteral("busy");
    case 128: return QStringLiteral("specialinfo");
    case 256: return QStringLiteral("connected");
    case 512: return QStringLiteral("proceeding");
    case 1024: return QStringLiteral("onhold");
    case 2048: return QStringLiteral("conferenced");
    case 4096: return QStringLiteral("onholdpendconf");
    case 8192: return QStringLiteral("onholdpendtransfer");
    case 16384: return QStringLiteral("disconnected");
    case 32768: return QStringLiteral("unknown");
    default: return QStringLiteral("none");
    }
}

// The copy keeps the list alive for the caller even if FreeGlobalCallList runs meanwhile. It is
// null before a list is created and after it is freed, so callers must test it.
std::shared_ptr<TQxCallList> GlobalCallList()
{
    std::lock_guard<std::mutex> guard(GlobalLock());
    return Global();
}

// Takes the place of a list that is already there; whoever still holds the former one goes on
// using that one.
std::shared_ptr<TQxCallList> CreateGlobalCallList(TCallMachineFactory Factory)
{
    auto list = std::make_shared<TQxCallList>(std::move(Factory));
    std::lock_guard<std::mutex> guard(GlobalLock());
    Global() = list;
    return list;
}

void FreeGlobalCallList()
{
    // Declared outside the locked block so that the last reference, if this is it, is dropped
    // after GlobalLock is released. The list's destructor then does not run under that lock.
    std::shared_ptr<TQxCallList> old;
    {
        std::lock_guard<std::mutex> guard(GlobalLock());
        old.swap(Global());
    }
}

// ---------------------------------------------------------------------------------------------

TQxCallList::TQxCallList(TCallMachineFactory Factory) : FFactory(std::move(Factory)) {}

// Retires the machines without posting MDeleteCall, unlike RemoveCall. The records' machine
// pointers are cleared because a record can outlive the list in the hands of someone who got it
// from FirstCall or its siblings.
TQxCallList::~TQxCallList()
{
    for (auto& slot : FSlots) {
        if (slot) {
            RetireCallMachine(slot->FSMCall());
            slot->FFSMCall = nullptr;
        }
    }
}

// 0 has two meanings here: the slot is empty, or its call has no contact id yet.
int TQxCallList::SlotContactId(TSlot Slot) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    return FSlots[Slot] ? FSlots[Slot]->ContactId() : 0;
}

tapi::HCALL TQxCallList::SlotTAPICallId(TSlot Slot) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    return FSlots[Slot] ? FSlots[Slot]->TapiCallId() : 0;
}

int TQxCallList::FirstCallContactId() const { return SlotContactId(First); }
int TQxCallList::InquiryCallContactId() const { return SlotContactId(Inquiry); }
int TQxCallList::ConferenceCallContactId() const { return SlotContactId(Conference); }
tapi::HCALL TQxCallList::FirstCallTAPICallId() const { return SlotTAPICallId(First); }
tapi::HCALL TQxCallList::InquiryCallTAPICallId() const { return SlotTAPICallId(Inquiry); }
tapi::HCALL TQxCallList::ConferenceCallTAPICallId() const { return SlotTAPICallId(Conference); }

// The caller shares ownership of the record, so it stays valid after the call is removed from its
// slot; its machine pointer is null from then on.
std::shared_ptr<TQxCall> TQxCallList::FirstCall() const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    return FSlots[First];
}

std::shared_ptr<TQxCall> TQxCallList::InquiryCall() const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    return FSlots[Inquiry];
}

std::shared_ptr<TQxCall> TQxCallList::ConferenceCall() const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    return FSlots[Conference];
}

// ---------------------------------------------------------------------------------------------
// Creation and removal

std::shared_ptr<TQxCall> TQxCallList::CallOf(int ContactId) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    for (const auto& call : FSlots)
        if (call && call->ContactId() == ContactId)
            return call;
    return nullptr;
}

// Callers hold FCS and have a TReapAfter waiting. MDeleteCall has to be posted before the machine
// is retired, since a retired machine may be freed at any time. An empty slot is left as it is, so
// the creating methods can call this without a test.
void TQxCallList::RemoveCall(TSlot Slot)
{
    std::shared_ptr<TQxCall> call = std::move(FSlots[Slot]);
    FSlots[Slot].reset();
    if (!call)
        return;
    call->PostToMachine(std::make_unique<MDeleteCall>(nullptr, call->ContactId(), call->TapiCallId()));
    // The machine may be freed from now on: the record no longer leads to it.
    RetireCallMachine(call->FSMCall());
    call->FFSMCall = nullptr;
}

// The machine is started only once the call is in its slot, so a look-up made as soon as it runs
// already finds the call. A call without a machine is stored all the same.
void TQxCallList::Place(TSlot Slot, std::shared_ptr<TQxCall> Call)
{
    FSlots[Slot] = std::move(Call);
    if (ICallMachine* machine = FSlots[Slot]->FSMCall())
        machine->Start();
}

void TQxCallList::RemoveAllCalls()
{
    // Must stay above the guard: locals are destroyed in reverse order, so FCS is released first
    // and the machines are freed after it. With the two lines swapped, freeing a machine would
    // happen under the list's lock.
    TReapAfter reap;
    std::lock_guard<std::recursive_mutex> guard(FCS);
    RemoveCall(First);
    RemoveCall(Inquiry);
    RemoveCall(Conference);
}

void TQxCallList::RemoveInquiryCall()
{
    TReapAfter reap;
    std::lock_guard<std::recursive_mutex> guard(FCS);
    RemoveCall(Inquiry);
}

void TQxCallList::RemoveConferenceCall()
{
    TReapAfter reap;
    std::lock_guard<std::recursive_mutex> guard(FCS);
    RemoveCall(Conference);
}

bool TQxCallList::CreateFirstCall(int ContactId)
{
    const QString fn = QStringLiteral("CreateFirstCall");
    TReapAfter reap;
    std::lock_guard<std::recursive_mutex> guard(FCS);
    try {
        if (const auto& first = FSlots[First]) {
            const int state = first->TAPICallState();
            // Only an idle call (1) or one without a TAPI state (-1) may be replaced. With a
            // connected first call (256) the request is refused and that call stays untouched.
            if (state != 1 && state != -1) {
                Debug(fn, QStringLiteral("Could not create FirstCall for MakeCall"),
                      {QStringLiteral("ContactId: ") + QString::number(ContactId),
                       QStringLiteral("Current call TAPICallState: ") + CallStateText(state)});
                return false;
            }
        }
        // The old call is gone before the new one is made. If making it throws, the slot stays
        // empty and the caller gets false.
        RemoveCall(First);
        // The TAPI handle is not known yet and starts as 0. It is filled in later by
        // SetTAPICallId, or by FindCallByTAPICallId when the first event with an unknown handle
        // arrives.
        Place(First, TQxCall::CreateCall(ContactId, 0, false, FFactory));
        Debug(fn, QStringLiteral("Created call for MakeCall"),
              {QStringLiteral("ContactId: ") + QString::number(ContactId)});
        return true;
    } catch (const std::exception& e) {
        Log(TLogType::Error, kModule, fn, QStringLiteral("Exception - FirstCall for MakeCall"),
            {QString::fromUtf8(e.what())});
        return false;
    }
}

// The counterpart for a call that TAPI reports first: here the handle is known and the contact id
// starts as 0, to be given later through SetContactId.
bool TQxCallList::CreateFirstCall(tapi::HCALL TAPICallId, int TAPICallState)
{
    const QString fn = QStringLiteral("CreateFirstCall");
    const QString stateText = CallStateText(TAPICallState);
    const QString handle = QStringLiteral("TAPICallId: ") + QString::number(TAPICallId);
    TReapAfter reap;
    std::lock_guard<std::recursive_mutex> guard(FCS);
    try {
        if (const auto& first = FSlots[First]) {
            const int state = first->TAPICallState();
            if (state != 1 && state != -1) {
                Debug(fn, QStringLiteral("Could not create call with CallState: ") + stateText,
                      {handle, QStringLiteral("Current call TAPICallState: ") + CallStateText(state)});
                return false;
            }
        }
        RemoveCall(First);
        auto call = TQxCall::CreateCall(0, TAPICallId, false, FFactory);
        // Set before Place starts the machine, so the record already shows the reported state when
        // the machine begins to run.
        call->SetTAPICallState(TAPICallState);
        Place(First, std::move(call));
        Debug(fn, QStringLiteral("Created call with CallState: ") + stateText, {handle});
        return true;
    } catch (const std::exception& e) {
        Log(TLogType::Error, kModule, fn,
            QStringLiteral("Exception - Could not create call with CallState: ") + stateText,
            {handle, QString::fromUtf8(e.what())});
        return false;
    }
}

// Unlike CreateFirstCall, this does not look at the state of the call in the slot: an earlier
// inquiry call is removed even when it is active. Nor is an exception caught here; it goes on to
// the caller.
bool TQxCallList::CreateInquiryCall(int ContactId, const QString& DestAddress)
{
    TReapAfter reap;
    std::lock_guard<std::recursive_mutex> guard(FCS);
    RemoveCall(Inquiry);
    Place(Inquiry, TQxCall::CreateInquiryCall(ContactId, DestAddress, FFactory));
    Debug(QStringLiteral("CreateInquiryCall"), QStringLiteral("InquiryCall created"),
          {QStringLiteral("ContactId: ") + QString::number(ContactId),
           QStringLiteral("DestAddress: ") + DestAddress,
           QStringLiteral("Current call TAPICallState: ") + CallStateText(FSlots[Inquiry]->TAPICallState()),
           QStringLiteral("none")});
    return true;
}

// Fills the inquiry slot with a call made by CreateCall, the way a first call is made, so there is
// no address to dial. An earlier inquiry call is removed whatever its state.
bool TQxCallList::CreateInquiryCallInitialNormal(int ContactId)
{
    TReapAfter reap;
    std::lock_guard<std::recursive_mutex> guard(FCS);
    RemoveCall(Inquiry);
    Place(Inquiry, TQxCall::CreateCall(ContactId, 0, true, FFactory));
    Debug(QStringLiteral("CreateInquiryCallInitialNormal"), QStringLiteral("InquiryCall created"),
          {QStringLiteral("ContactId: ") + QString::number(ContactId)});
    return true;
}

// Replaces an earlier conference call whatever its state. SetConferenceContactId can later give
// the new one the contact id of the inquiry call.
bool TQxCallList::CreateConferenceCall()
{
    TReapAfter reap;
    std::lock_guard<std::recursive_mutex> guard(FCS);
    RemoveCall(Conference);
    Place(Conference, TQxCall::CreateConferenceCall(56, FFactory));
    return true;
}

// Moves the inquiry call's contact id to the conference call and returns it. With the inquiry at
// 7, the conference becomes 7, the inquiry 0, and the result is 7. If either call is missing
// nothing changes and the result is 0.
int TQxCallList::SetConferenceContactId()
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    if (!FSlots[Inquiry] || !FSlots[Conference]) {
        Log(TLogType::Error, kModule, QStringLiteral("SetConferenceContactId"),
            QStringLiteral("Inquiry or conference call missing"));
        return 0;
    }
    FSlots[Conference]->SetContactId(FSlots[Inquiry]->ContactId());
    // Cleared only after the conference has taken the id. Left in place, two calls would carry the
    // same id and FindCall would return whichever slot comes first.
    FSlots[Inquiry]->SetContactId(0);
    return FSlots[Conference]->ContactId();
}

// Puts the conference call in the first slot under the first call's contact id. With the first
// call at 5 and the conference at 7, the first slot ends up holding the conference call as 5 and
// the conference slot is empty. If either call is missing nothing happens.
void TQxCallList::SwapFirstCallForConferenceCall()
{
    const QString fn = QStringLiteral("SwapFirstCallForConferenceCall");
    TReapAfter reap;
    std::lock_guard<std::recursive_mutex> guard(FCS);
    if (!FSlots[First] || !FSlots[Conference])
        return;
    auto describe = [](const TQxCall& C) {
        return QStringList{QStringLiteral("FirstCall ContactId: ") + QString::number(C.ContactId()),
                           QStringLiteral("FirstCall CallId: ") + QString::number(C.TapiCallId()),
                           QStringLiteral("FirstCall CallState: ") + CallStateText(C.TAPICallState())};
    };
    Debug(fn, QStringLiteral("FirstCall prior to swap"), describe(*FSlots[First]));
    std::shared_ptr<TQxCall> old = std::move(FSlots[First]);
    const int contactId = old->ContactId();
    // The TAPI call now belongs to the conference: its old machines end without MDeleteCall,
    // which would drop or deallocate it.
    if (ICallMachine* machine = old->FSMCall()) {
        machine->Discard();
        RetireCallMachine(machine);
        old->FFSMCall = nullptr;
    }
    FSlots[First] = std::move(FSlots[Conference]);
    FSlots[Conference].reset();
    FSlots[First]->SetContactId(contactId);
    Debug(fn, QStringLiteral("FirstCall is set to FSM for conference call"), describe(*FSlots[First]));
}

// ---------------------------------------------------------------------------------------------
// Look-ups

TQxCall* TQxCallList::FindCall(int ContactId) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    // Current ids are searched through all slots before any old id, so a call that has the id now
    // wins over one that used to have it. An id of 0 can match here: it finds the first call that
    // has no contact id yet. The result is a bare pointer, so callers keep FCS locked while they
    // use it.
    for (const auto& c : FSlots)
        if (c && c->ContactId() == ContactId)
            return c.get();
    // An old id of 0 only says the call had none before: it names no call.
    if (ContactId == 0)
        return nullptr;
    // A call with current id 9 and old id 5 still answers to 5, so a request sent with the earlier
    // id reaches it.
    for (const auto& c : FSlots)
        if (c && c->ContactIdOld() == ContactId)
            return c.get();
    return nullptr;
}

TQxCall* TQxCallList::FindCallByTAPICallId(tapi::HCALL TAPICallId, bool ExplicitCallId, int NewTAPICallState) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    // A handle of 0 means not known yet and must not match, or a look-up for 0 would return a call
    // still waiting for its handle.
    for (const auto& c : FSlots)
        if (c && c->TapiCallId() != 0 && c->TapiCallId() == TAPICallId)
            return c.get();
    if (!ExplicitCallId) {
        for (const auto& c : FSlots) {
            // No call has this handle, so the first one with a contact id but no handle is taken
            // to be its owner. A call made as contact 5 with handle 0 is bound to 900 by the first
            // event for 900, and the loop above finds it from then on. The look-up is const but
            // does change the record.
            if (c && c->TapiCallId() == 0 && c->ContactId() != 0) {
                c->SetTapiCallId(TAPICallId);
                return c.get();
            }
        }
        return nullptr;
    }
    // Only a dial tone: a second caller's OFFERING between the inquiry's hold and the
    // consultation's dial tone would take the inquiry call (never presented, and the
    // consultation then found no call).
    const auto& inquiry = FSlots[Inquiry];
    // The one case in which an explicit look-up still binds a handle, and only to the inquiry
    // call. With another provider, or an inquiry call that already has a handle, the result is
    // null.
    if (TapiProvider() == QLatin1String("MD110 Mobile Extension") && NewTAPICallState == int(tapi::LINECALLSTATE_DIALTONE)
        && inquiry
        && inquiry->TapiCallId() == 0 && inquiry->ContactId() != 0) {
        inquiry->SetTapiCallId(TAPICallId);
        return inquiry.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Routing

bool TQxCallList::SendToContactId(std::unique_ptr<TQxMessage>& Msg, int Recipient)
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    // Read before the message is moved away. If no call is found, Msg is left untouched and still
    // belongs to the caller, who can tell by the false result.
    const QString name = Msg ? Msg->ClassName() : QStringLiteral("nil");
    const QStringList params{QStringLiteral("Recipient ContactId: ") + QString::number(Recipient),
                             QStringLiteral("Message: ") + name};
    TQxCall* call = FindCall(Recipient);
    if (!call) {
        Debug(QStringLiteral("SendToContactId"), QStringLiteral("Message could not be sent"), params);
        return false;
    }
    call->PostToMachine(std::move(Msg));
    Debug(QStringLiteral("SendToContactId"), QStringLiteral("Message sent"), params);
    return true;
}

bool TQxCallList::SendToTAPICallId(std::unique_ptr<TQxMessage>& Msg, tapi::HCALL Recipient,
                                   int NewTAPICallState, bool ExplicitCallId)
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    TQxCall* call = FindCallByTAPICallId(Recipient, ExplicitCallId, NewTAPICallState);
    // Idle is final: a late event does not bring an ended call back to life, so CreateFirstCall
    // can still replace it. The state is written before the message is posted, so a machine that
    // asks while handling it sees the new one.
    if (call && call->TAPICallState() != 1)
        call->SetTAPICallState(NewTAPICallState);
    return PostToTAPICall(call, Msg, Recipient);
}

bool TQxCallList::SendToTAPICallId(std::unique_ptr<TQxMessage>& Msg, tapi::HCALL Recipient)
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    // Looks the handle up explicitly and leaves the recorded state alone, for messages that report
    // no new call state.
    return PostToTAPICall(FindCallByTAPICallId(Recipient, true), Msg, Recipient);
}

// ---------------------------------------------------------------------------------------------
// Setters and queries

void TQxCallList::SetTAPICallId(int ContactId, tapi::HCALL TAPICallId)
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    // An id that names no call is ignored without a log entry.
    if (TQxCall* call = FindCall(ContactId))
        call->SetTapiCallId(TAPICallId);
}

void TQxCallList::SetCallStateByTAPICallId(tapi::HCALL TAPICallId, int State)
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    // The look-up is not explicit, so an unknown handle can be bound to a waiting call here as
    // well. In contrast to SendToTAPICallId, the state is written even over idle.
    if (TQxCall* call = FindCallByTAPICallId(TAPICallId, false))
        call->SetTAPICallState(State);
}

bool TQxCallList::SetContactId(int ContactIdOld, int ContactIdNew)
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    // With an old id of 0 this gives an id to the first call that has none, such as one created
    // from a TAPI handle.
    TQxCall* call = FindCall(ContactIdOld);
    if (!call)
        return false;
    call->SetContactId(ContactIdNew);
    return true;
}

tapi::HCALL TQxCallList::GetTAPICallId(int ContactId) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    TQxCall* call = FindCall(ContactId);
    // 0 is returned both for an unknown call and for one whose handle has not arrived yet.
    return call ? call->TapiCallId() : 0;
}

QString TQxCallList::GetCurrentCallState(int ContactId) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    TQxCall* call = FindCall(ContactId);
    return call ? CallStateText(call->TAPICallState()) : QStringLiteral("none");
}

int TQxCallList::GetCurrentContactId(int ContactId) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    // Searches old ids only, so an id that is still current and was never replaced is not found by
    // it.
    for (const auto& c : FSlots)
        if (c && c->ContactIdOld() == ContactId)
            return c->ContactId();
    return 0;
}

// Compares the current id only. An old id that FindCall would still resolve does not count here,
// nor therefore in IsValidContactId.
bool TQxCallList::SlotHolds(TSlot Slot, int ContactId) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    return FSlots[Slot] && FSlots[Slot]->ContactId() == ContactId;
}

bool TQxCallList::IsFirstCall(int ContactId) const { return SlotHolds(First, ContactId); }
bool TQxCallList::IsInquiryCall(int ContactId) const { return SlotHolds(Inquiry, ContactId); }
bool TQxCallList::IsConferenceCall(int ContactId) const { return SlotHolds(Conference, ContactId); }

bool TQxCallList::IsValidContactId(int ContactId) const
{
    return IsFirstCall(ContactId) || IsInquiryCall(ContactId) || IsConferenceCall(ContactId);
}

bool TQxCallList::InState(int ContactId, bool (*Test)(int State)) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    TQxCall* call = FindCall(ContactId);
    // An id without a call fails whatever test is given, so the queries built on this answer false
    // for it.
    return call && Test(call->TAPICallState());
}

bool TQxCallList::IsInConnectedCallState(int ContactId) const { return InState(ContactId, IsConnected); }
bool TQxCallList::IsInOfferingCallState(int ContactId) const { return InState(ContactId, IsOffering); }
bool TQxCallList::IsInNoneCallState(int ContactId) const { return InState(ContactId, IsNone); }
bool TQxCallList::IsInParkedCallState(int ContactId) const { return InState(ContactId, IsParked); }

bool TQxCallList::IsInIdleCallState(int ContactId) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    TQxCall* call = FindCall(ContactId);
    // An unknown call counts as idle, the opposite of the answer InState would give. A call that
    // has been removed therefore reads as ended.
    return !call || IsIdle(call->TAPICallState());
}

bool TQxCallList::IsActiveCall(int ContactId) const
{
    // An unknown id drops out through the idle test, not the none test. An offering call (2) is
    // already active, before it is answered.
    return ContactId != 0 && !IsInNoneCallState(ContactId) && !IsInIdleCallState(ContactId);
}

bool TQxCallList::AnyCallActive() const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    for (const auto& c : FSlots)
        if (c && IsActiveCall(c->ContactId()))
            return true;
    return false;
}

bool TQxCallList::FindInState(int& ContactId, bool (*Test)(int State)) const
{
    std::lock_guard<std::recursive_mutex> guard(FCS);
    for (const auto& c : FSlots) {
        if (c && Test(c->TAPICallState())) {
            // The id handed out can be 0 when the matching call has none yet, so callers go by the
            // result and not by the id.
            ContactId = c->ContactId();
            return true;
        }
    }
    ContactId = 0;
    return false;
}

bool TQxCallList::FindConnectedCall(int& ContactId) const { return FindInState(ContactId, IsConnected); }
bool TQxCallList::FindParkedCall(int& ContactId) const { return FindInState(ContactId, IsParked); }

} // namespace telephony
