/*
 * Simulates a TAPI line provider with a telephone switch behind it. A line request is checked
 * against the handles, the profile and the scripted policies, logged, and, if accepted, given a
 * request id; the profile's sequence then becomes messages in one queue, which lineGetMessage
 * hands out as the provider's clock reaches them. Call states change when a step is queued, not
 * when its message is read. Scripted events of the far end and the telephone set feed the same
 * queue. Lines, calls, queue and log share FLock, which the internal helpers expect to be held
 * already. A program initialises, opens a line and then makes requests.
 */
#include "platform/tapi/SimPbx.h"

#include "QxCommon/CodePagesU.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace tapi {

namespace {

// The oldest version accepted, with the major number in the high word and the minor in the low
// one: 1.4. Negotiation and the calls that take a version compare against it.
constexpr DWORD MinApiVersion = 0x00010004;

// The cast to unsigned makes a negative code print as its 32-bit pattern, so -1 becomes FFFFFFFF.
// Short values are padded to eight digits.
QString Hex(LONG Code)
{
    return QStringLiteral("%1").arg(static_cast<quint32>(Code), 8, 16, QLatin1Char('0')).toUpper();
}

QString Num(DWORD V) { return QString::number(V); }

// The variable part of a structure: the strings after the fixed part, all of them when they fit
// into dwTotalSize, none otherwise (dwNeededSize then tells what would).
template <class T>
struct TVarString {
    // Size and Offset are member pointers that name the two fields of T describing this string, so
    // one FillStrings serves every structure type.
    DWORD T::*Size;
    DWORD T::*Offset;
    // Empty bytes take no room at all, not even for the terminator, and their size and offset
    // fields stay untouched.
    QByteArray Bytes;
    bool Terminate = true; // a zero is appended
};

// Checks a caller's structure and clears its fixed part before it is filled. The caller must have
// set dwTotalSize; a null pointer or a size below the fixed part gives an error and nothing is
// written.
template <class T>
LONG PrepareStruct(T* S)
{
    if (!S)
        return LINEERR_INVALPOINTER;
    if (S->dwTotalSize < sizeof(T))
        return LINEERR_STRUCTURETOOSMALL;
    // The memset wipes dwTotalSize too, so it is saved first and put back. FillStrings needs it to
    // decide whether the strings fit.
    const DWORD total = S->dwTotalSize;
    std::memset(static_cast<void*>(S), 0, sizeof(T));
    S->dwTotalSize = total;
    return 0;
}

// Works in two passes: the first sums the sizes, the second copies. PrepareStruct must have run
// before, since strings left out rely on its zeroed size and offset fields. With a fixed part of F
// bytes, "AB" and an empty string need F + 3: "AB" gets offset F and size 3, the empty one keeps 0
// and 0.
template <class T>
void FillStrings(T* S, const std::vector<TVarString<T>>& Strings)
{
    DWORD needed = sizeof(T);
    for (const auto& s : Strings)
        if (!s.Bytes.isEmpty())
            needed += DWORD(s.Bytes.size()) + (s.Terminate ? 1 : 0);
    S->dwNeededSize = needed;
    // Set before the size check, so a structure that is too small for its strings still reports
    // its fixed part as used.
    S->dwUsedSize = sizeof(T);
    // Not an error: the request still succeeds, and the caller sees dwNeededSize above dwTotalSize
    // and can ask again with a larger buffer.
    if (needed > S->dwTotalSize)
        return;
    char* base = reinterpret_cast<char*>(S);
    DWORD at = sizeof(T);
    for (const auto& s : Strings) {
        if (s.Bytes.isEmpty())
            continue;
        const DWORD len = DWORD(s.Bytes.size()) + (s.Terminate ? 1 : 0);
        std::memcpy(base + at, s.Bytes.constData(), size_t(s.Bytes.size()));
        if (s.Terminate)
            base[at + s.Bytes.size()] = '\0';
        // The size includes the terminator when one is appended, as the sum in the first pass
        // does; the two must agree or the copy would run past the checked total.
        S->*(s.Size) = len;
        S->*(s.Offset) = at;
        at += len;
    }
    S->dwUsedSize = at;
}

} // namespace

// The event of one TAPI usage: signalled while a due message waits. Waits look at the clock every
// 2 ms, so a test that moves its clock wakes them.
class TSimPbxProvider::TEvent final : public TTapiEvent {
public:
    explicit TEvent(TSimPbxProvider* Owner) : FOwner(Owner) {}
    // Returns true when a message is due, false when woken or timed out. The queue is looked at
    // before the clock, so Wait(0) still polls once. The timeout runs on real time, while due
    // times follow the provider's clock. Messages of any line count here, not just those of the
    // event's own usage.
    bool Wait(DWORD Ms) override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
        std::unique_lock<std::mutex> lock(FOwner->FLock);
        for (;;) {
            if (FActive && FOwner->HasDueMessage())
                return true;
            // The flag stays set until a wait consumes it, so a Wake that comes before the Wait is
            // not lost. If a message is due as well, that wins and the flag is left for the next
            // wait.
            if (FWoken) {
                FWoken = false;
                return false;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return false;
            // wait_for releases the lock while it sleeps, which lets other threads queue messages.
            // The last slice is cut to the time left before the deadline.
            FOwner->FChanged.wait_for(
                lock, std::min<std::chrono::steady_clock::duration>(deadline - now,
                                                                    std::chrono::milliseconds(2)));
        }
    }
    // The flag is set under the lock, so a waiter cannot check it, miss the change and then go to
    // sleep on the notification. The lock is released before notifying so the woken thread can
    // take it at once.
    void Wake() override
    {
        {
            std::lock_guard<std::mutex> lock(FOwner->FLock);
            FWoken = true;
        }
        FOwner->FChanged.notify_all();
    }
    // Cleared by lineShutdown. From then on the event no longer reports messages, and a wait on it
    // ends by Wake or by its timeout.
    bool FActive = true; // guarded by the owner's lock
    bool FWoken = false; // guarded by the owner's lock

private:
    TSimPbxProvider* FOwner;
};

// Starts with one default device, so device 0 exists without any configuration, and with the
// generic profile.
TSimPbxProvider::TSimPbxProvider(const IQxClock& Clock)
    : FClock(Clock), FDevices{TSimDevice()}, FProfile(GenericPbxProfile())
{
}

// Defined here, after TEvent, because deleting the owned events needs their complete type.
TSimPbxProvider::~TSimPbxProvider() = default;

// ---------------------------------------------------------------------------------------------
// Configuration

void TSimPbxProvider::SetDevices(const std::vector<TSimDevice>& Devices)
{
    std::lock_guard<std::mutex> guard(FLock);
    // An index in this list is the device id that the line functions take.
    FDevices = Devices;
}

// Returns the new device's id, which is its index: the first device added to the default list gets
// 1. A usage initialised earlier was told the smaller count, but requests on the new id are
// accepted.
DWORD TSimPbxProvider::AddDevice(const TSimDevice& Device)
{
    std::lock_guard<std::mutex> guard(FLock);
    FDevices.push_back(Device);
    return DWORD(FDevices.size() - 1);
}

// Returns a copy, so changes to it have no effect until SetDevice writes them back. An unknown
// index gives a default device.
TSimDevice TSimPbxProvider::Device(DWORD Index) const
{
    std::lock_guard<std::mutex> guard(FLock);
    return Index < FDevices.size() ? FDevices[Index] : TSimDevice();
}

// Does not grow the list: an index beyond its end is ignored. AddDevice makes new entries.
void TSimPbxProvider::SetDevice(DWORD Index, const TSimDevice& Device)
{
    std::lock_guard<std::mutex> guard(FLock);
    if (Index < FDevices.size())
        FDevices[Index] = Device;
}

// Makes lineInitializeExA fail with this error until it is set back to 0. An ImmediateError policy
// for that function is looked at first.
void TSimPbxProvider::SetInitializeError(LONG Error)
{
    std::lock_guard<std::mutex> guard(FLock);
    FInitializeError = Error;
}

// The hook is called from Logged with FLock held, so it must not call the provider's public
// methods: the mutex is not recursive and the thread would block on itself.
void TSimPbxProvider::SetOnRequest(std::function<void(const TSimRequest&)> OnRequest)
{
    std::lock_guard<std::mutex> guard(FLock);
    FOnRequest = std::move(OnRequest);
}

// Changes just the version that lineInitializeExA reports. Negotiation and the version checks of
// the other calls do not look at it.
void TSimPbxProvider::SetReportedApiVersion(DWORD Version)
{
    std::lock_guard<std::mutex> guard(FLock);
    FReportedVersion = Version;
}

// Sets the standing policy of a function, replacing the one before. It applies when no rule from
// AddPolicy matches.
void TSimPbxProvider::SetPolicy(const QString& Function, TSimPolicy Policy)
{
    std::lock_guard<std::mutex> guard(FLock);
    FPolicies[Function] = Policy;
}

// Adds a rule that goes before the standing policy. Call 0 matches every call. Rules are tried in
// the order they were added.
void TSimPbxProvider::AddPolicy(const QString& Function, TSimPolicy Policy, HCALL Call, int Times)
{
    std::lock_guard<std::mutex> guard(FLock);
    // Times of 0 or less is stored as 0, which TakePolicy never counts down, so such a rule stays
    // until ClearPolicies.
    FPolicyRules.push_back(TPolicyRule{Function, Call, std::max(Times, 0), Policy});
}

void TSimPbxProvider::ClearPolicies()
{
    std::lock_guard<std::mutex> guard(FLock);
    FPolicies.clear();
    FPolicyRules.clear();
}

// Messages already queued keep the form the old profile gave them; requests and events from now on
// follow the new one.
void TSimPbxProvider::SetProfile(const TPbxProfile& Profile)
{
    std::lock_guard<std::mutex> guard(FLock);
    FProfile = Profile;
}

// An unknown name returns false and leaves the current profile in place. The lock is not taken
// here because the overload called below takes it itself.
bool TSimPbxProvider::SetProfile(const QString& Name)
{
    auto profile = FindPbxProfile(Name);
    if (!profile)
        return false;
    SetProfile(*profile);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Internals (FLock held)

LONG TSimPbxProvider::Logged(const QString& Function, const QStringList& Args, LONG Result)
{
    // Two times are kept: the provider's clock, which a test may move, and real steady time in
    // microseconds, which allows real durations to be measured.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    FRequests.push_back(TSimRequest{Function, Args, Result, FClock.NowMs(),
                                    std::chrono::duration_cast<std::chrono::microseconds>(now).count()});
    // Runs with FLock held and before the request's messages are queued, so the hook sees an
    // accepted request ahead of its effects.
    if (FOnRequest)
        FOnRequest(FRequests.back());
    // Wakes WaitForRequests, which counts the entries of this log.
    FChanged.notify_all();
    // The result is passed through so that a caller can log and return in one statement.
    return Result;
}

// A function without a standing policy gets a default-constructed one.
TSimPolicy TSimPbxProvider::PolicyOf(const QString& Function) const
{
    auto it = FPolicies.find(Function);
    return it == FPolicies.end() ? TSimPolicy() : it->second;
}

// Picks the first matching rule and uses up one of its turns; without a match the standing policy
// applies. A rule with Times 2 goes from 2 to 1 at its first use and is erased at its second.
TSimPolicy TSimPbxProvider::TakePolicy(const QString& Function, const TRoles& Roles)
{
    for (auto it = FPolicyRules.begin(); it != FPolicyRules.end(); ++it) {
        if (it->Function != Function)
            continue;
        // A rule for one call matches whichever role the call plays in the request. Calls the
        // request is about to make still have handle 0 here, so a rule cannot name them.
        if (it->Call != 0 && it->Call != Roles.Call && it->Call != Roles.Consult && it->Call != Roles.Conference)
            continue;
        // Copied first, because erasing the rule would leave the iterator and its policy dangling.
        const TSimPolicy policy = it->Policy;
        if (it->Left > 0 && --it->Left == 0)
            FPolicyRules.erase(it);
        return policy;
    }
    return PolicyOf(Function);
}

// Tests each role's call against a mask of allowed states. With CONNECTED | ONHOLD a held call
// passes and one still OFFERING fails. A call that has reported no state yet has state 0 and fails
// any mask.
LONG TSimPbxProvider::CallStateError(const QString& Function, const TRoles& Roles) const
{
    auto rule = FProfile.RequiredStates.find(Function);
    if (rule == FProfile.RequiredStates.end())
        return 0;
    for (const auto& [role, states] : rule->second) {
        const HCALL h = role == TSimRole::Call ? Roles.Call : role == TSimRole::Consult ? Roles.Consult : Roles.Conference;
        auto c = FCalls.find(h);
        // A role whose call is not known, such as one the request has yet to make, is skipped
        // instead of failing the request.
        if (c != FCalls.end() && (c->second.State & states) == 0)
            return LINEERR_INVALCALLSTATE;
    }
    return 0;
}

// Returns the first open line on the device, or 0 when none is open. Callers pass that 0 on to
// Queue, which then drops the message.
HLINE TSimPbxProvider::LineOfDevice(DWORD Device) const
{
    for (const auto& [line, l] : FLines)
        if (l.Device == Device)
            return line;
    return 0;
}

// Chooses the line that hears about a call. Without Ownership that is the first line open on its
// device. With it, the owner goes first, then a line opened as monitor, then 0 for nobody.
HLINE TSimPbxProvider::LineOfCall(const TCall& Call) const
{
    if (!FProfile.Ownership)
        return LineOfDevice(Call.Device);
    // The owner's handle stays in the call after its line is closed, so it is checked against the
    // open lines before it is used.
    if (Call.Owner != 0 && FLines.count(Call.Owner))
        return Call.Owner;
    for (const auto& [line, l] : FLines)
        if (l.Device == Call.Device && (l.Privileges & LINECALLPRIVILEGE_MONITOR) != 0)
            return line;
    return 0;
}

// Finds the line that should own a call, or 0. The line must have every media bit of the call:
// modes 0x14 cover a call of 0x04, but modes 0x10 do not.
HLINE TSimPbxProvider::OwnerFor(DWORD Device, DWORD MediaMode) const
{
    for (const auto& [line, l] : FLines)
        if (l.Device == Device && (l.Privileges & LINECALLPRIVILEGE_OWNER) != 0 && (l.MediaModes & MediaMode) == MediaMode)
            return line;
    return 0;
}

// Turns consultation calls left at dial tone into BUSY. Called by lineGetMessage before it
// searches the queue, so a timeout that has just run out is delivered by that same call.
void TSimPbxProvider::EndDialToneTimeouts()
{
    const std::int64_t now = FClock.NowMs();
    std::vector<HCALL> due;
    for (auto it = FDialToneTimeouts.begin(); it != FDialToneTimeouts.end();) {
        if (it->second <= now) {
            // The entry is removed whether or not the call is still at dial tone, so each timeout
            // is handled once.
            due.push_back(it->first);
            it = FDialToneTimeouts.erase(it);
        } else {
            ++it;
        }
    }
    // A call that has been dialled, ended or freed in the meantime is left alone.
    for (HCALL h : due)
        if (auto c = FCalls.find(h); c != FCalls.end() && c->second.State == LINECALLSTATE_DIALTONE)
            QueueCallState(h, LINECALLSTATE_BUSY, LINEBUSYMODE_UNAVAIL, 0);
}

// Makes a call that has no state until a first one is queued for it. The handle and the TAPI call
// id come from separate counters. Device must be the index the call lives on, since its line is
// found by that.
HCALL TSimPbxProvider::NewCall(DWORD Device, DWORD Origin)
{
    const HCALL h = FNextCall++;
    TCall c;
    c.Device = Device;
    c.Origin = Origin;
    c.CallId = FNextCallId++;
    // A call the program asks for is its line's; one from outside goes by its media mode.
    c.Owner = LineOfDevice(Device);
    FCalls[h] = c;
    // LastCall reports this handle, including for calls the switch makes itself.
    FLastCall = h;
    return h;
}

// Handle 0 stands for "no call" throughout, and a call that was deallocated or freed by the switch
// is no longer valid.
bool TSimPbxProvider::ValidCall(HCALL Call) const
{
    return Call != 0 && FCalls.count(Call) != 0;
}

// Expects FLock to be held. It follows the provider's clock, so the answer can change without a
// new message being queued.
bool TSimPbxProvider::HasDueMessage() const
{
    const std::int64_t now = FClock.NowMs();
    return std::any_of(FQueue.begin(), FQueue.end(),
                       [now](const TQueued& q) { return q.DueMs <= now; });
}

// Adds one message in due order. Out1 and Out2 are caller locations that lineGetMessage fills when
// it hands the message out, so they must stay valid until then or until the line is closed.
void TSimPbxProvider::Queue(HLINE Line, DWORD MessageId, DWORD HDevice, DWORD P1, DWORD P2,
                            DWORD P3, int DelayMs, HCALL* Out1, HCALL Value1, HCALL* Out2,
                            HCALL Value2)
{
    // A message for a line that is not open is dropped without a trace, and any handle locations
    // that came with it are not written.
    auto line = FLines.find(Line);
    if (line == FLines.end())
        return;
    TQueued q;
    // The callback instance is taken from the line now, so the message carries what the program
    // gave to lineOpen.
    q.Msg = LINEMESSAGE{HDevice, MessageId, line->second.CallbackInstance, P1, P2, P3};
    q.Line = Line;
    // With the clock at 1000, a delay of 50 is due at 1050 and ends up behind a message queued
    // afterwards with delay 0.
    q.DueMs = FClock.NowMs() + DelayMs;
    q.Seq = FNextSeq++;
    q.Out1 = Out1;
    q.Value1 = Value1;
    q.Out2 = Out2;
    q.Value2 = Value2;
    // Due order; messages due at the same time keep the order they were made in.
    auto at = std::upper_bound(FQueue.begin(), FQueue.end(), q, [](const TQueued& a, const TQueued& b) {
        return a.DueMs < b.DueMs || (a.DueMs == b.DueMs && a.Seq < b.Seq);
    });
    FQueue.insert(at, q);
    // Wakes threads blocked in an event's Wait or in lineGetMessage, so they look at the queue
    // again.
    FChanged.notify_all();
}

// For a call from outside the far end is its caller, for other calls the number called. Used to
// record who ends up joined with whom.
QString TSimPbxProvider::FarEnd(const TCall& Call) const
{
    return Call.Origin == LINECALLORIGIN_EXTERNAL ? Call.CallerId : Call.CalledId;
}

// Central place for state changes: it stores the state, queues LINE_CALLSTATE and, for IDLE, ends
// the calls that depend on this one. DelayMs delays just the message. With a delay of 50 the call
// is already in the new state for the next request, while the program hears of it 50 ms later.
void TSimPbxProvider::QueueCallState(HCALL Call, DWORD State, DWORD Mode, int DelayMs)
{
    auto it = FCalls.find(Call);
    if (it == FCalls.end())
        return;
    it->second.State = State;
    // Stays true for the rest of the call's life, so a later IDLE can tell a call that was once
    // connected from one that was not.
    if (State == LINECALLSTATE_CONNECTED)
        it->second.Connected = true;
    // Copied out because the call may be erased below, before these links are followed.
    const HCALL conference = it->second.Conference;
    const HCALL consults = it->second.Consults;
    const HCALL joins = it->second.Joins;
    // Applies to outgoing calls that go IDLE without ever connecting, and just in profiles with
    // FreesUnconnectedOutgoing.
    const bool freed = State == LINECALLSTATE_IDLE && FProfile.FreesUnconnectedOutgoing && !it->second.Connected
                       && it->second.Origin == LINECALLORIGIN_OUTBOUND;
    // Cleared before the conference's parties are counted, so an ended call no longer counts as a
    // member.
    if (State == LINECALLSTATE_IDLE)
        it->second.Conference = 0;
    // Looked up while the call still exists; after the erase there would be nothing to find the
    // line from.
    const HLINE line = LineOfCall(it->second);
    // This is dwParam3 of LINE_CALLSTATE: an offered call tells the program that it owns it. Other
    // states pass 0.
    DWORD privilege = State == LINECALLSTATE_OFFERING ? LINECALLPRIVILEGE_OWNER : 0;
    // A line that receives the message without owning the call is told that it is a monitor, also
    // for OFFERING.
    if (FProfile.Ownership && line != 0 && line != it->second.Owner)
        privilege = LINECALLPRIVILEGE_MONITOR;
    Queue(line, LINE_CALLSTATE, Call, State, Mode, privilege, DelayMs);
    // The iterator is invalid from here on. The IDLE message is already queued, but the handle is
    // unknown by the time the program reads it.
    if (freed)
        FCalls.erase(it);
    if (State != LINECALLSTATE_IDLE)
        return;
    // A blind transfer's leg that ends takes the transferred call with it (the switch joined them).
    if (joins != 0) {
        auto held = FCalls.find(joins);
        // A call that is already IDLE is not ended again, which also stops calls that point at
        // each other from recursing without end.
        if (held != FCalls.end() && held->second.State != LINECALLSTATE_IDLE)
            QueueCallState(joins, LINECALLSTATE_IDLE, 0, DelayMs);
    }
    // The last party to go takes its conference with it.
    if (conference != 0 && conference != Call) {
        // With parties 5 and 6 in conference 7, the end of 5 still finds 6 and leaves 7 alone. The
        // end of 6 finds nobody, and 7 goes IDLE with the same delay.
        const bool partyLeft = std::any_of(FCalls.begin(), FCalls.end(), [&](const auto& e) {
            return e.first != Call && e.second.Conference == conference && e.second.State != LINECALLSTATE_IDLE;
        });
        auto conf = FCalls.find(conference);
        if (!partyLeft && conf != FCalls.end() && conf->second.State != LINECALLSTATE_IDLE)
            QueueCallState(conference, LINECALLSTATE_IDLE, 0, DelayMs);
    }
    // A consultation that ends before it was added ends its pending conference; the held party
    // stays CONFERENCED (lineUnhold connects it).
    if (consults != 0) {
        auto conf = FCalls.find(consults);
        // ONHOLDPENDCONF means that the consultation was never added. In any other state the
        // conference goes on without this call.
        if (conf != FCalls.end() && conf->second.State == LINECALLSTATE_ONHOLDPENDCONF) {
            // The remaining members are detached before the conference ends, so they no longer
            // point at a conference that is gone.
            for (auto& [h, c] : FCalls)
                if (c.Conference == consults && h != Call)
                    c.Conference = 0;
            QueueCallState(consults, LINECALLSTATE_IDLE, 0, DelayMs);
        }
    }
}

// Plays one profile sequence for a request or an event. Each step is queued with its own delay
// counted from now, not from the step before. After the steps come the effects that depend on the
// key: ended parties, joined far ends, recall, reconnection, dial tone timeout and the link to the
// consulted call. Events pass RequestId 0. An unknown key has no steps, but a request still gets
// its reply.
void TSimPbxProvider::RunSequence(const QString& Key, const TRoles& Roles, int RequestId,
                                  HCALL ReplyHandle, HCALL* Out1, HCALL Value1, HCALL* Out2,
                                  HCALL Value2)
{
    // A copy, since a reply step may be inserted and the profile itself must not change.
    std::vector<TSimStep> steps;
    if (const auto* seq = FProfile.Sequence(Key))
        steps = *seq;
    const bool hasReply = std::any_of(steps.begin(), steps.end(),
                                      [](const TSimStep& s) { return s.Kind == TSimStep::Reply; });
    // A request whose sequence names no reply is answered first with delay 0, ahead of its state
    // changes.
    if (RequestId > 0 && !hasReply)
        steps.insert(steps.begin(), TSimStep::ReplyStep());
    // The first call the request has, used to find the line for the reply and the device for a
    // call the switch makes.
    const HCALL anyCall = Roles.Call ? Roles.Call : (Roles.Consult ? Roles.Consult : Roles.Conference);
    // The call the switch makes itself, made at its first step.
    HCALL newCall = 0;
    // The longest delay of any step. Follow-up effects are timed from it, so they do not overtake
    // the sequence.
    int lastDelayMs = 0;
    for (const TSimStep& s : steps) {
        lastDelayMs = std::max(lastDelayMs, s.DelayMs);
        // Later steps with this role reuse the handle, so one run makes at most one such call.
        if (s.Role == TSimRole::New && newCall == 0) {
            auto c = FCalls.find(anyCall);
            // The new call is placed on the device of the request's call, so its messages go to
            // the same line.
            newCall = NewCall(c != FCalls.end() ? c->second.Device : 0, LINECALLORIGIN_OUTBOUND);
            if (Key == QLatin1String("lineBlindTransfer"))
                FCalls[newCall].Joins = Roles.Call;
        }
        HCALL call = s.Role == TSimRole::Call      ? Roles.Call
                     : s.Role == TSimRole::Consult ? Roles.Consult
                     : s.Role == TSimRole::New     ? newCall
                                                   : Roles.Conference;
        switch (s.Kind) {
        case TSimStep::Reply: {
            // A far-end event has no request to answer, so a reply step in its sequence does
            // nothing.
            if (RequestId <= 0)
                break;
            auto c = FCalls.find(anyCall);
            HLINE line = c != FCalls.end() ? LineOfCall(c->second) : 0;
            // LINE_REPLY has no call as its device. Its parameters are the request id, 0 for
            // success, and the new call's handle or 0.
            Queue(line, LINE_REPLY, 0, DWORD(RequestId), 0, ReplyHandle, s.DelayMs, Out1, Value1,
                  Out2, Value2);
            break;
        }
        case TSimStep::CallState:
            // Because states are stored at once, after a sequence of DIALING, PROCEEDING and
            // RINGBACK the call is already in RINGBACK, even if the messages are spread over time.
            QueueCallState(call, s.Value, s.Mode, s.DelayMs);
            // A party conferenced by a request with a conference call belongs to that call.
            if (s.Value == LINECALLSTATE_CONFERENCED && Roles.Conference != 0 && call != Roles.Conference)
                if (auto c = FCalls.find(call); c != FCalls.end())
                    c->second.Conference = Roles.Conference;
            break;
        case TSimStep::CallInfo: {
            auto c = FCalls.find(call);
            // Only a call still known can send the notice; a step after the switch has freed the
            // call is skipped.
            if (c != FCalls.end())
                Queue(LineOfCall(c->second), LINE_CALLINFO, call, s.Value, 0, 0, s.DelayMs);
            break;
        }
        case TSimStep::DevSpecific: {
            auto c = FCalls.find(call);
            if (c != FCalls.end()) {
                const HLINE line = LineOfCall(c->second);
                // The device of this message is the line itself, not the call: the call serves to
                // find the line.
                Queue(line, LINE_DEVSPECIFIC, line, s.Value, s.Mode, s.Param3, s.DelayMs);
            }
            break;
        }
        case TSimStep::Generate: {
            auto c = FCalls.find(call);
            if (c != FCalls.end()) {
                // The digits' own time is added to a DONE end. Three digits at 100 ms each and a
                // step delay of 0 give a DONE after 300 ms. A CANCEL end does not wait for digits.
                const bool done = s.Value == LINEGENERATETERM_DONE;
                const int delayMs = s.DelayMs + (done ? FGenerateDelayMs : 0);
                // The last parameter carries the provider's time at which the generation ends, the
                // same moment the message becomes due.
                Queue(LineOfCall(c->second), LINE_GENERATE, call, s.Value, 0,
                      DWORD(FClock.NowMs() + delayMs), delayMs);
                // The queued message took the sequence number before FNextSeq. The call remembers
                // it so that CancelGeneration can find the pending DONE.
                if (done)
                    c->second.Generating = FNextSeq - 1;
            }
            break;
        }
        }
    }
    // The parties of a conference the agent leaves end at the agent's side; their far ends stay
    // joined when two or more were still there.
    if (Key == QLatin1String("lineDrop") && Roles.Call != 0) {
        // Collected first and ended afterwards, because QueueCallState can change or erase calls
        // while this loop is still going through them.
        std::vector<HCALL> parties;
        QStringList farEnds;
        for (auto& [h, c] : FCalls)
            if (c.Conference == Roles.Call && h != Roles.Call && c.State != LINECALLSTATE_IDLE) {
                parties.push_back(h);
                farEnds << FarEnd(c);
            }
        // Far ends 4001 and 4002 are recorded as "4001+4002". A single party left has nobody to
        // stay connected to.
        if (farEnds.size() >= 2)
            FJoined << farEnds.join(QLatin1Char('+'));
        // The parties end once the last step of the drop is due, so their IDLE follows the
        // conference's own messages.
        for (HCALL h : parties)
            QueueCallState(h, LINECALLSTATE_IDLE, 0, lastDelayMs);
    }
    // A transfer joins the held call's far end with the consultation's.
    if (Key == QLatin1String("lineCompleteTransfer") && Roles.Call != 0 && Roles.Consult != 0) {
        auto a = FCalls.find(Roles.Call);
        auto b = FCalls.find(Roles.Consult);
        if (a != FCalls.end() && b != FCalls.end())
            FJoined << FarEnd(a->second) + QLatin1Char('+') + FarEnd(b->second);
    }
    // The switch's recall: the held call a consultation served rings back once the consultation
    // ends.
    if (FProfile.RecallMs > 0 && Roles.Call != 0 && (Key == QLatin1String("lineDrop") || Key == QLatin1String("farEndHangsUp")))
        if (auto c = FCalls.find(Roles.Call); c != FCalls.end() && c->second.Consults != 0)
            if (auto held = FCalls.find(c->second.Consults);
                held != FCalls.end() && (held->second.State & (LINECALLSTATE_ONHOLD | LINECALLSTATE_ONHOLDPENDTRANSFER)) != 0)
                QueueCallState(held->first, LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE, lastDelayMs + FProfile.RecallMs);
    // The dApc switch reconnects the held call itself.
    if (FProfile.ReconnectsHeld && Roles.Call != 0 && (Key == QLatin1String("lineDrop") || Key == QLatin1String("farEndHangsUp")))
        if (auto c = FCalls.find(Roles.Call); c != FCalls.end() && c->second.Consults != 0)
            if (auto held = FCalls.find(c->second.Consults);
                held != FCalls.end() && (held->second.State & (LINECALLSTATE_ONHOLD | LINECALLSTATE_ONHOLDPENDTRANSFER)) != 0)
                QueueCallState(held->first, LINECALLSTATE_CONNECTED, 0, lastDelayMs);
    // The timeout counts from the last step, which is when the program hears of the dial tone.
    // With the clock at 1000, a last delay of 50 and a timeout of 10000, it runs out at 11050.
    if (FProfile.DialToneTimeoutMs > 0 && Roles.Consult != 0 && Key == QLatin1String("lineSetupTransfer"))
        FDialToneTimeouts.emplace_back(Roles.Consult, FClock.NowMs() + lastDelayMs + FProfile.DialToneTimeoutMs);
    // A consultation records the call it serves.
    if (Roles.Consult != 0 && (Key == QLatin1String("lineSetupTransfer") || Key == QLatin1String("lineSetupConference")))
        if (auto c = FCalls.find(Roles.Consult); c != FCalls.end())
            c->second.Consults = Key == QLatin1String("lineSetupConference") ? Roles.Conference : Roles.Call;
}

// Replaces the pending DONE of a call's running digit generation with an immediate CANCEL. Does
// nothing when no generation is running.
void TSimPbxProvider::CancelGeneration(HCALL Call)
{
    auto c = FCalls.find(Call);
    if (c == FCalls.end() || c->second.Generating == 0)
        return;
    const std::uint64_t seq = c->second.Generating;
    // Cleared before the search, so the call has no running generation whichever way this ends.
    c->second.Generating = 0;
    auto running = std::find_if(FQueue.begin(), FQueue.end(), [seq](const TQueued& q) { return q.Seq == seq; });
    if (running == FQueue.end())
        return; // already taken: it has ended
    // The CANCEL goes to the line the DONE was meant for; it is read before the erase destroys the
    // entry.
    const HLINE line = running->Line;
    FQueue.erase(running);
    ++FCancelledGenerations;
    Queue(line, LINE_GENERATE, Call, LINEGENERATETERM_CANCEL, 0, DWORD(FClock.NowMs()), 0);
}

// Common path of the asynchronous requests. Refusals come first and return an error without using
// up an id; an accepted request returns a positive id and is answered later by LINE_REPLY. Expects
// FLock to be held and the handles in Roles to have been checked. NewCall, NewConsult and
// NewConference say which calls the request makes, and their Out pointers are written when the
// reply is read.
LONG TSimPbxProvider::Async(const QString& Function, const QStringList& Args,
                            const QString& SequenceKey, TRoles Roles, DWORD NewCallDevice,
                            bool NewCall, bool NewConsult, bool NewConference, HCALL* OutCall,
                            HCALL* OutConsult, HCALL* OutConference)
{
    if (FProfile.Unavailable.contains(Function))
        return Logged(Function, Args, LINEERR_OPERATIONUNAVAIL);
    // Just calls on the same device count, so a connected call on another line does not get in the
    // way.
    if (FProfile.RefusedWhileOtherConnected.contains(Function) && Roles.Call != 0) {
        auto self = FCalls.find(Roles.Call);
        const bool otherConnected = self != FCalls.end() && std::any_of(FCalls.begin(), FCalls.end(), [&](const auto& e) {
            return e.first != Roles.Call && e.second.Device == self->second.Device && e.second.State == LINECALLSTATE_CONNECTED;
        });
        if (otherConnected)
            return Logged(Function, Args, LINEERR_INVALCALLSTATE);
    }
    // Roles without a call are passed over. An owner of 0 means that another program or nobody has
    // the call, so this program can watch it but not act on it.
    if (FProfile.Ownership)
        for (HCALL h : {Roles.Call, Roles.Consult, Roles.Conference})
            if (auto c = FCalls.find(h); c != FCalls.end() && c->second.Owner == 0)
                return Logged(Function, Args, LINEERR_NOTOWNER);
    if (const LONG stateError = CallStateError(Function, Roles))
        return Logged(Function, Args, stateError);
    // A call counts as a consultation when it records the call it serves. Once it is past
    // dialling, it can be dropped like any other.
    if (FProfile.RefusesConsultDropWhileDialling && Function == QLatin1String("lineDrop"))
        if (auto c = FCalls.find(Roles.Call); c != FCalls.end() && c->second.Consults != 0
                                              && (c->second.State & (LINECALLSTATE_DIALTONE | LINECALLSTATE_DIALING
                                                                     | LINECALLSTATE_PROCEEDING)) != 0)
            return Logged(Function, Args, LINEERR_INVALCALLSTATE);
    // Taken after the refusals above, so a request the switch refuses does not use up a limited
    // rule.
    const TSimPolicy policy = TakePolicy(Function, Roles);
    if (policy.Kind == TSimPolicyKind::ImmediateError)
        return Logged(Function, Args, policy.Error);
    const LONG id = FNextRequest++;
    // Logged with its id before any message is queued. The log therefore shows a positive result
    // for accepted requests, also for those that fail later in their reply.
    Logged(Function, Args, id);
    // A new generation on the call ends the running one.
    if (Function == QLatin1String("lineGenerateDigits") && policy.Kind != TSimPolicyKind::AsyncError)
        CancelGeneration(Roles.Call);
    // The request is accepted and then nothing follows: no reply, no new call and no handle for
    // the caller.
    if (policy.Kind == TSimPolicyKind::NoReply)
        return id;
    const HCALL anyCall = Roles.Call ? Roles.Call : (Roles.Consult ? Roles.Consult : Roles.Conference);
    // Before the new call exists there is no call to ask, so the line comes from the device it
    // would be made on.
    auto replyLine = [&](HCALL Call) {
        auto c = FCalls.find(Call);
        return c != FCalls.end() ? LineOfCall(c->second) : LineOfDevice(NewCallDevice);
    };
    // The error travels in the reply's second parameter. No call is made and the sequence does not
    // run, so states stay as they were.
    if (policy.Kind == TSimPolicyKind::AsyncError) {
        Queue(replyLine(anyCall), LINE_REPLY, 0, DWORD(id), DWORD(policy.Error), 0, policy.DelayMs);
        return id;
    }
    // The new calls exist from now on; their handles reach the caller with the reply.
    HCALL* out1 = nullptr;
    HCALL value1 = 0;
    HCALL* out2 = nullptr;
    HCALL value2 = 0;
    HCALL replyHandle = 0;
    // A message has room for two handle locations, which is enough: lineSetupConference, with its
    // conference and consultation calls, makes the most.
    auto handOut = [&](HCALL* Out, HCALL Value) {
        if (!out1) {
            out1 = Out;
            value1 = Value;
        } else {
            out2 = Out;
            value2 = Value;
        }
    };
    if (NewCall) {
        Roles.Call = this->NewCall(NewCallDevice, LINECALLORIGIN_OUTBOUND);
        handOut(OutCall, Roles.Call);
        // The reply's third parameter has room for one handle, so with several new calls one has
        // to be chosen.
        replyHandle = Roles.Call;
    }
    if (NewConference) {
        Roles.Conference = this->NewCall(NewCallDevice, LINECALLORIGIN_CONFERENCE);
        handOut(OutConference, Roles.Conference);
        replyHandle = Roles.Conference;
    }
    if (NewConsult) {
        Roles.Consult = this->NewCall(NewCallDevice, LINECALLORIGIN_OUTBOUND);
        handOut(OutConsult, Roles.Consult);
        // When a conference call is made too, its handle stays the one in the reply; the
        // consultation's goes out through its location alone.
        if (!NewConference)
            replyHandle = Roles.Consult;
    }
    // Clears just the reply's parameter. The caller's handle locations are still filled.
    if (!FProfile.ReplyCarriesHandle)
        replyHandle = 0;
    // Answers with success and hands out the new calls, but plays no sequence, so no call state
    // follows until a test reports one.
    if (policy.Kind == TSimPolicyKind::AsyncSuccess) {
        const HCALL any = Roles.Call ? Roles.Call : (Roles.Consult ? Roles.Consult : Roles.Conference);
        Queue(replyLine(any), LINE_REPLY, 0, DWORD(id), 0, replyHandle, policy.DelayMs, out1, value1, out2,
              value2);
        return id;
    }
    RunSequence(SequenceKey, Roles, id, replyHandle, out1, value1, out2, value2);
    return id;
}

// Serves the requests that act on one existing call and make no new one. The function name is also
// the sequence key. It takes FLock itself, so callers must not hold it.
LONG TSimPbxProvider::CallRequest(const QString& Function, HCALL Call, const QStringList& Extra)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QStringList args = QStringList{Num(Call)} + Extra;
    if (!ValidCall(Call))
        return Logged(Function, args, LINEERR_INVALCALLHANDLE);
    TRoles roles;
    roles.Call = Call;
    return Async(Function, args, Function, roles, FCalls[Call].Device, false, false, false,
                 nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Scripted events

HCALL TSimPbxProvider::OfferCall(const TSimOffer& Offer)
{
    std::lock_guard<std::mutex> guard(FLock);
    const HCALL h = NewCall(Offer.Device, LINECALLORIGIN_EXTERNAL);
    TCall& c = FCalls[h];
    c.CallerId = Offer.CallerId;
    c.CallerName = Offer.CallerName;
    // An empty number or a Later delivery leaves the caller unknown. The number is stored all the
    // same, but lineGetCallInfo does not show it.
    c.CallerIdKnown = !Offer.CallerId.isEmpty() && Offer.Delivery != TCallerIdDelivery::Later;
    // The number called is the device's first address, or empty when the device has none.
    c.CalledId = Offer.Device < FDevices.size() && !FDevices[Offer.Device].Addresses.isEmpty()
                     ? FDevices[Offer.Device].Addresses.first()
                     : QString();
    if (FProfile.OfferedMediaMode != 0)
        c.MediaMode = FProfile.OfferedMediaMode;
    // Replaces the owner NewCall chose, because an offered call goes to a line whose media modes
    // cover it. With no such line the owner is 0. This must come before the sequence, which uses
    // the owner to address its messages.
    if (FProfile.Ownership)
        c.Owner = OwnerFor(Offer.Device, c.MediaMode);
    TRoles roles;
    roles.Call = h;
    RunSequence(QStringLiteral("offering"), roles, 0, 0, nullptr, 0, nullptr, 0);
    // The number can be read from lineGetCallInfo right away; the notice merely tells the program
    // of it NoticeDelayMs later.
    if (c.CallerIdKnown && Offer.Delivery == TCallerIdDelivery::Notice)
        Queue(LineOfCall(c), LINE_CALLINFO, h, LINECALLINFOSTATE_CALLERID, 0, 0, Offer.NoticeDelayMs);
    return h;
}

// A call the user starts by lifting the handset, not through a request. A FirstState other than 0
// is reported alone, in place of the dial tone sequence and the dialling.
HCALL TSimPbxProvider::StartCallAtSet(const QString& Digits, DWORD Device, DWORD FirstState)
{
    std::lock_guard<std::mutex> guard(FLock);
    const HCALL h = NewCall(Device, LINECALLORIGIN_OUTBOUND);
    FCalls[h].CalledId = Digits;
    if (FProfile.Ownership)
        FCalls[h].Owner = OwnerFor(Device, FCalls[h].MediaMode);
    if (FirstState != 0) {
        QueueCallState(h, FirstState, 0, 0);
        return h;
    }
    RunSequence(QStringLiteral("startedAtSet"), TRoles{h, 0, 0}, 0, 0, nullptr, 0, nullptr, 0);
    // Without digits the call stays in the state the sequence left it in, as when the handset is
    // lifted and nothing is dialled.
    if (!Digits.isEmpty())
        QueueCallState(h, LINECALLSTATE_DIALING, 0, 0);
    return h;
}

// With Ownership the call has no owner: its messages go to a line opened as monitor, and requests
// on it fail LINEERR_NOTOWNER. Without Ownership it behaves like a call started at the set.
HCALL TSimPbxProvider::CallOfOtherApp(DWORD Device)
{
    std::lock_guard<std::mutex> guard(FLock);
    const HCALL h = NewCall(Device, LINECALLORIGIN_OUTBOUND);
    FCalls[h].CalledId = QStringLiteral("4004");
    if (FProfile.Ownership)
        FCalls[h].Owner = 0;
    RunSequence(QStringLiteral("startedAtSet"), TRoles{h, 0, 0}, 0, 0, nullptr, 0, nullptr, 0);
    QueueCallState(h, LINECALLSTATE_DIALING, 0, 0);
    return h;
}

// Fills in a number that was not known when the call was offered. The call information changes at
// once; DelayMs applies to the notice alone.
void TSimPbxProvider::DeliverCallerId(HCALL Call, const QString& CallerId, bool Notice, int DelayMs)
{
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FCalls.find(Call);
    if (it == FCalls.end())
        return;
    it->second.CallerId = CallerId;
    it->second.CallerIdKnown = true;
    if (Notice)
        Queue(LineOfCall(it->second), LINE_CALLINFO, Call, LINECALLINFOSTATE_CALLERID, 0,
              0, DelayMs);
}

void TSimPbxProvider::FarEndAnswers(HCALL Call)
{
    std::lock_guard<std::mutex> guard(FLock);
    RunSequence(QStringLiteral("farEndAnswers"), TRoles{Call, 0, 0}, 0, 0, nullptr, 0, nullptr, 0);
}

void TSimPbxProvider::FarEndBusy(HCALL Call)
{
    std::lock_guard<std::mutex> guard(FLock);
    RunSequence(QStringLiteral("farEndBusy"), TRoles{Call, 0, 0}, 0, 0, nullptr, 0, nullptr, 0);
}

// Also sets off the profile's recall or reconnection when the call that ends was a consultation.
void TSimPbxProvider::FarEndHangsUp(HCALL Call)
{
    std::lock_guard<std::mutex> guard(FLock);
    RunSequence(QStringLiteral("farEndHangsUp"), TRoles{Call, 0, 0}, 0, 0, nullptr, 0, nullptr, 0);
}

// Reports a state outside any sequence. What QueueCallState ties to IDLE still happens, but recall
// and reconnection do not, since they belong to RunSequence.
void TSimPbxProvider::SetCallState(HCALL Call, DWORD State, DWORD Mode, int DelayMs)
{
    std::lock_guard<std::mutex> guard(FLock);
    QueueCallState(Call, State, Mode, DelayMs);
}

// The states are due at the same moment and are delivered in the order given. The call itself is
// in the last one as soon as this returns.
void TSimPbxProvider::SetCallStates(HCALL Call, std::initializer_list<DWORD> States)
{
    std::lock_guard<std::mutex> guard(FLock);
    for (DWORD state : States)
        QueueCallState(Call, state, 0, 0);
}

// Reaches just the lines that asked for this state through lineSetStatusMessages. A freshly opened
// line has asked for none.
void TSimPbxProvider::LineDevState(DWORD State, DWORD Device)
{
    std::lock_guard<std::mutex> guard(FLock);
    for (const auto& [line, l] : FLines)
        if (l.Device == Device && (l.LineStates & State))
            Queue(line, LINE_LINEDEVSTATE, line, State, 0, 0, 0);
}

void TSimPbxProvider::LineOutOfService(DWORD Device)
{
    {
        std::lock_guard<std::mutex> guard(FLock);
        if (Device < FDevices.size())
            FDevices[Device].InService = false;
    }
    // The flag is set before the message goes out, so a program that reacts by asking
    // lineGetLineDevStatus sees the new status. LineDevState takes FLock itself, hence the closed
    // block above.
    LineDevState(LINEDEVSTATE_OUTOFSERVICE, Device);
}

// The reverse of LineOutOfService, in the same order. The status still shows the line as out of
// service until InServiceAfterOpenMs has passed since it was opened.
void TSimPbxProvider::LineBackInService(DWORD Device)
{
    {
        std::lock_guard<std::mutex> guard(FLock);
        if (Device < FDevices.size())
            FDevices[Device].InService = true;
    }
    LineDevState(LINEDEVSTATE_INSERVICE, Device);
}

// Goes to the first line open on the device and is dropped when there is none.
void TSimPbxProvider::DevSpecific(DWORD Param1, DWORD Param2, DWORD Param3, DWORD Device)
{
    std::lock_guard<std::mutex> guard(FLock);
    const HLINE line = LineOfDevice(Device);
    Queue(line, LINE_DEVSPECIFIC, line, Param1, Param2, Param3, 0);
}

// Delivers a message as given, whatever its content. Calls and their states are not touched, so a
// call state sent this way is known to the program alone.
void TSimPbxProvider::Inject(const LINEMESSAGE& Msg, DWORD Device, int DelayMs)
{
    std::lock_guard<std::mutex> guard(FLock);
    const HLINE line = LineOfDevice(Device);
    if (!line)
        return;
    Queue(line, Msg.dwMessageID, Msg.hDevice, Msg.dwParam1, Msg.dwParam2, Msg.dwParam3, DelayMs);
    if (Msg.dwCallbackInstance) {
        // Queue puts in the line's own instance, so the message just queued is found by its
        // sequence number and changed. An instance of 0 keeps the line's.
        for (auto& q : FQueue)
            if (q.Seq == FNextSeq - 1)
                q.Msg.dwCallbackInstance = Msg.dwCallbackInstance;
    }
}

// ---------------------------------------------------------------------------------------------
// Observation

std::vector<TSimRequest> TSimPbxProvider::Requests() const
{
    std::lock_guard<std::mutex> guard(FLock);
    // A copy, so the caller can go through it while requests go on being logged.
    return FRequests;
}

QStringList TSimPbxProvider::RequestNames() const
{
    std::lock_guard<std::mutex> guard(FLock);
    QStringList names;
    for (const auto& r : FRequests)
        names << r.Function;
    return names;
}

int TSimPbxProvider::CountRequests(const QString& Function) const
{
    std::lock_guard<std::mutex> guard(FLock);
    return int(std::count_if(FRequests.begin(), FRequests.end(),
                             [&](const TSimRequest& r) { return r.Function == Function; }));
}

// Far ends left connected without the agent, one entry for each transfer or dropped conference, in
// the order they happened.
QStringList TSimPbxProvider::JoinedFarEnds() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FJoined;
}

int TSimPbxProvider::CancelledGenerations() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FCancelledGenerations;
}

// Empties the log but does not restart the request ids.
void TSimPbxProvider::ClearRequests()
{
    std::lock_guard<std::mutex> guard(FLock);
    FRequests.clear();
}

// Requests logged before the call count too, so clear the log first to wait for new ones. The
// timeout is real time, not the provider's clock. Returns false when Count was not reached in
// time.
bool TSimPbxProvider::WaitForRequests(const QString& Function, int Count, int TimeoutMs) const
{
    std::unique_lock<std::mutex> lock(FLock);
    return FChanged.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [&] {
        return std::count_if(FRequests.begin(), FRequests.end(),
                             [&](const TSimRequest& r) { return r.Function == Function; })
               >= Count;
    });
}

// Gives the switch's view, which may be ahead of the messages the program has read. 0 means an
// unknown call or one that has reported no state yet.
DWORD TSimPbxProvider::CallState(HCALL Call) const
{
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FCalls.find(Call);
    return it == FCalls.end() ? 0 : it->second.State;
}

// 0 when the call is unknown, in no conference, or already IDLE, since ending clears the link.
HCALL TSimPbxProvider::ConferenceOf(HCALL Call) const
{
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FCalls.find(Call);
    return it == FCalls.end() ? 0 : it->second.Conference;
}

// Idle calls are listed too until the program deallocates them or the switch frees them.
QList<HCALL> TSimPbxProvider::Calls() const
{
    std::lock_guard<std::mutex> guard(FLock);
    QList<HCALL> calls;
    for (const auto& [h, c] : FCalls)
        calls << h;
    return calls;
}

// The handle stays here after the call is gone, so it may no longer be valid.
HCALL TSimPbxProvider::LastCall() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FLastCall;
}

bool TSimPbxProvider::IsLineOpen(DWORD Device) const
{
    std::lock_guard<std::mutex> guard(FLock);
    return LineOfDevice(Device) != 0;
}

bool TSimPbxProvider::IsInitialized() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return !FApps.empty();
}

// Counts messages that are not due yet as well, unlike WaitUntilDrained.
int TSimPbxProvider::QueuedMessages() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return int(FQueue.size());
}

// Waits until no due message is left; messages for a later time do not hold it up. With one
// message due now and one in 500 ms, it returns once the first is taken. Something else must be
// reading messages meanwhile, or it returns false at the timeout.
bool TSimPbxProvider::WaitUntilDrained(int TimeoutMs) const
{
    std::unique_lock<std::mutex> lock(FLock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (HasDueMessage()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        FChanged.wait_for(lock, std::chrono::milliseconds(2));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Initialisation, devices, lines

LONG TSimPbxProvider::lineInitializeExA(HLINEAPP* lphLineApp, LPCSTR lpszFriendlyAppName,
                                        DWORD* lpdwNumDevs, DWORD* lpdwAPIVersion,
                                        LINEINITIALIZEEXPARAMS* lpParams)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QStringList args{QString::fromLatin1(lpszFriendlyAppName ? lpszFriendlyAppName : "")};
    // Reads just the standing policy; rules from AddPolicy are not consulted here. Of the policy
    // kinds ImmediateError alone has an effect, since there is no reply to shape.
    const TSimPolicy policy = PolicyOf(QStringLiteral("lineInitializeExA"));
    if (policy.Kind == TSimPolicyKind::ImmediateError)
        return Logged(QStringLiteral("lineInitializeExA"), args, policy.Error);
    if (FInitializeError)
        return Logged(QStringLiteral("lineInitializeExA"), args, FInitializeError);
    if (!lphLineApp || !lpdwNumDevs || !lpdwAPIVersion || !lpParams)
        return Logged(QStringLiteral("lineInitializeExA"), args, LINEERR_INVALPOINTER);
    // Messages can be fetched in event mode only; window and completion port modes are refused.
    if (lpParams->dwOptions != LINEINITIALIZEEXOPTION_USEEVENT)
        return Logged(QStringLiteral("lineInitializeExA"), args, LINEERR_INVALPARAM);
    const HLINEAPP app = FNextApp++;
    auto event = std::make_unique<TEvent>(this);
    // The event stays owned by the provider, and the program merely borrows the pointer.
    lpParams->hEvent = event.get();
    lpParams->dwNeededSize = sizeof(LINEINITIALIZEEXPARAMS);
    lpParams->dwUsedSize = sizeof(LINEINITIALIZEEXPARAMS);
    FApps[app] = std::move(event);
    *lphLineApp = app;
    *lpdwNumDevs = DWORD(FDevices.size());
    *lpdwAPIVersion = FReportedVersion;
    return Logged(QStringLiteral("lineInitializeExA"), args, 0);
}

// Ends a usage: its lines close, their messages vanish and its event goes quiet. Calls are left as
// they are.
LONG TSimPbxProvider::lineShutdown(HLINEAPP hLineApp)
{
    std::lock_guard<std::mutex> guard(FLock);
    auto app = FApps.find(hLineApp);
    if (app == FApps.end())
        return Logged(QStringLiteral("lineShutdown"), {Num(hLineApp)}, LINEERR_INVALAPPHANDLE);
    for (auto it = FLines.begin(); it != FLines.end();) {
        if (it->second.App == hLineApp) {
            const HLINE line = it->first;
            // Undelivered replies go as well, so their handle locations are not written after the
            // shutdown.
            FQueue.erase(std::remove_if(FQueue.begin(), FQueue.end(),
                                        [line](const TQueued& q) { return q.Line == line; }),
                         FQueue.end());
            it = FLines.erase(it);
        } else {
            ++it;
        }
    }
    app->second->FActive = false;
    // The event is kept instead of deleted because the program may still hold its pointer or be
    // waiting on it.
    FRetiredEvents.push_back(std::move(app->second));
    FApps.erase(app);
    FChanged.notify_all();
    return Logged(QStringLiteral("lineShutdown"), {Num(hLineApp)}, 0);
}

// Checks shared by the requests that name a device: the scripted error first, then the usage, then
// the device id. nullopt means go on, and FDevices may then be indexed with Device.
std::optional<LONG> TSimPbxProvider::DeviceRequestError(const QString& Function, HLINEAPP App,
                                                       DWORD Device) const
{
    const TSimPolicy policy = PolicyOf(Function);
    if (policy.Kind == TSimPolicyKind::ImmediateError)
        return policy.Error;
    if (!FApps.count(App))
        return LINEERR_INVALAPPHANDLE;
    if (Device >= FDevices.size())
        return LINEERR_BADDEVICEID;
    return std::nullopt;
}

LONG TSimPbxProvider::lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwLow,
                                              DWORD dwHigh, DWORD* lpdwAPIVersion,
                                              LINEEXTENSIONID* lpExtensionID)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QString fn = QStringLiteral("lineNegotiateAPIVersion");
    const QStringList args{Num(dwDeviceID), Hex(LONG(dwLow)), Hex(LONG(dwHigh))};
    if (const auto error = DeviceRequestError(fn, hLineApp, dwDeviceID))
        return Logged(fn, args, *error);
    if (FDevices[dwDeviceID].NegotiateError)
        return Logged(fn, args, FDevices[dwDeviceID].NegotiateError);
    if (!lpdwAPIVersion || !lpExtensionID)
        return Logged(fn, args, LINEERR_INVALPOINTER);
    // Refused when the program's range does not overlap the supported one. Otherwise the result is
    // the lower of the two upper ends, so a program that goes up to 1.4 gets 1.4.
    if (dwHigh < MinApiVersion || dwLow > TAPI_CURRENT_VERSION)
        return Logged(fn, args, LINEERR_INCOMPATIBLEAPIVERSION);
    *lpdwAPIVersion = std::min(dwHigh, TAPI_CURRENT_VERSION);
    *lpExtensionID = LINEEXTENSIONID{0, 0, 0, 0};
    return Logged(fn, args, 0);
}

// Fills the fixed fields with one set of values for all devices; names, terminals, address count
// and the permanent id come from the device.
LONG TSimPbxProvider::lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion,
                                     DWORD, LINEDEVCAPS* lpLineDevCaps)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QString fn = QStringLiteral("lineGetDevCaps");
    const QStringList args{Num(dwDeviceID), Hex(LONG(dwAPIVersion))};
    if (const auto error = DeviceRequestError(fn, hLineApp, dwDeviceID))
        return Logged(fn, args, *error);
    const TSimDevice& d = FDevices[dwDeviceID];
    if (d.DevCapsError)
        return Logged(fn, args, d.DevCapsError);
    if (dwAPIVersion < MinApiVersion || dwAPIVersion > TAPI_CURRENT_VERSION)
        return Logged(fn, args, LINEERR_INCOMPATIBLEAPIVERSION);
    if (LONG r = PrepareStruct(lpLineDevCaps))
        return Logged(fn, args, r);
    LINEDEVCAPS& c = *lpLineDevCaps;
    // Tells devices apart across usages: device 2 gets 0x1002.
    c.dwPermanentLineID = 0x1000 + dwDeviceID;
    c.dwStringFormat = STRINGFORMAT_ASCII;
    c.dwAddressModes = LINEADDRESSMODE_ADDRESSID;
    c.dwNumAddresses = DWORD(d.Addresses.size());
    c.dwBearerModes = LINEBEARERMODE_VOICE;
    c.dwMediaModes = LINEMEDIAMODE_INTERACTIVEVOICE;
    c.dwGenerateDigitModes = LINEDIGITMODE_DTMF;
    c.dwDevCapFlags = LINEDEVCAPFLAGS_CLOSEDROP;
    c.dwMaxNumActiveCalls = 1;
    c.dwAnswerMode = LINEANSWERMODE_HOLD;
    c.dwLineStates = LINEDEVSTATE_CONNECTED | LINEDEVSTATE_DISCONNECTED | LINEDEVSTATE_INSERVICE
                     | LINEDEVSTATE_OUTOFSERVICE | LINEDEVSTATE_OPEN | LINEDEVSTATE_CLOSE
                     | LINEDEVSTATE_REMOVED;
    c.DefaultDialParams = LINEDIALPARAMS{500, 95, 100, 3000};
    c.MinDialParams = LINEDIALPARAMS{100, 50, 50, 1000};
    c.MaxDialParams = LINEDIALPARAMS{2000, 150, 200, 10000};
    c.dwNumTerminals = DWORD(d.Terminals.size());
    c.dwLineFeatures = LINEFEATURE_MAKECALL;
    QByteArray terminalText;
    DWORD entry = 0;
    // Terminal names are stored as a table of equal entries, as long as the longest name plus a
    // zero. "Set" and "Headset" give entries of 8 bytes, so the text takes 16.
    for (const QString& t : d.Terminals)
        entry = std::max(entry, DWORD(StringToAnsi(t).size() + 1));
    for (const QString& t : d.Terminals) {
        QByteArray e = StringToAnsi(t);
        // Padding with zeros also terminates each name, the longest included, since an entry is
        // one byte longer than it.
        e.append(QByteArray(int(entry) - e.size(), '\0'));
        terminalText += e;
    }
    c.dwTerminalTextEntrySize = entry;
    // The terminal text brings its own zeros and must keep a size of entries times entry size, so
    // no terminator is added to it.
    FillStrings<LINEDEVCAPS>(
        lpLineDevCaps,
        {{&LINEDEVCAPS::dwProviderInfoSize, &LINEDEVCAPS::dwProviderInfoOffset, StringToAnsi(d.ProviderInfo)},
         {&LINEDEVCAPS::dwSwitchInfoSize, &LINEDEVCAPS::dwSwitchInfoOffset, StringToAnsi(d.SwitchInfo)},
         {&LINEDEVCAPS::dwLineNameSize, &LINEDEVCAPS::dwLineNameOffset, StringToAnsi(d.LineName)},
         {&LINEDEVCAPS::dwTerminalTextSize, &LINEDEVCAPS::dwTerminalTextOffset, terminalText, false}});
    return Logged(fn, args, 0);
}

LONG TSimPbxProvider::lineGetAddressCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAddressID,
                                         DWORD dwAPIVersion, DWORD, LINEADDRESSCAPS* lpAddressCaps)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QString fn = QStringLiteral("lineGetAddressCaps");
    const QStringList args{Num(dwDeviceID), Num(dwAddressID), Hex(LONG(dwAPIVersion))};
    if (const auto error = DeviceRequestError(fn, hLineApp, dwDeviceID))
        return Logged(fn, args, *error);
    const TSimDevice& d = FDevices[dwDeviceID];
    if (d.AddressCapsError)
        return Logged(fn, args, d.AddressCapsError);
    if (dwAPIVersion < MinApiVersion || dwAPIVersion > TAPI_CURRENT_VERSION)
        return Logged(fn, args, LINEERR_INCOMPATIBLEAPIVERSION);
    // An address id is an index into the device's addresses, so this check must come before the
    // string is read below.
    if (dwAddressID >= DWORD(d.Addresses.size()))
        return Logged(fn, args, LINEERR_INVALADDRESSID);
    if (LONG r = PrepareStruct(lpAddressCaps))
        return Logged(fn, args, r);
    LINEADDRESSCAPS& a = *lpAddressCaps;
    a.dwLineDeviceID = dwDeviceID;
    a.dwAddressSharing = LINEADDRESSSHARING_PRIVATE;
    a.dwCallInfoStates = LINECALLINFOSTATE_CALLERID | LINECALLINFOSTATE_CALLEDID;
    a.dwCallerIDFlags = LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME | LINECALLPARTYID_UNKNOWN;
    a.dwCalledIDFlags = LINECALLPARTYID_ADDRESS;
    a.dwCallStates = 0xFFFF;
    a.dwDialToneModes = LINEDIALTONEMODE_NORMAL;
    a.dwBusyModes = LINEBUSYMODE_STATION;
    a.dwDisconnectModes = LINEDISCONNECTMODE_NORMAL | LINEDISCONNECTMODE_BUSY;
    a.dwMaxNumActiveCalls = 1;
    a.dwMaxNumOnHoldCalls = 1;
    a.dwMaxNumConference = 3;
    a.dwCallFeatures = LINECALLFEATURE_ANSWER | LINECALLFEATURE_DROP | LINECALLFEATURE_HOLD
                       | LINECALLFEATURE_UNHOLD | LINECALLFEATURE_DIAL
                       | LINECALLFEATURE_GENERATEDIGITS | LINECALLFEATURE_BLINDTRANSFER
                       | LINECALLFEATURE_SETUPTRANSFER | LINECALLFEATURE_COMPLETETRANSF
                       | LINECALLFEATURE_SETUPCONF | LINECALLFEATURE_ADDTOCONF
                       | LINECALLFEATURE_SWAPHOLD;
    a.dwTransferModes = LINETRANSFERMODE_TRANSFER | LINETRANSFERMODE_CONFERENCE;
    a.dwAddressFeatures = LINEADDRFEATURE_MAKECALL;
    FillStrings<LINEADDRESSCAPS>(
        lpAddressCaps, {{&LINEADDRESSCAPS::dwAddressSize, &LINEADDRESSCAPS::dwAddressOffset,
                         StringToAnsi(d.Addresses[int(dwAddressID)])}});
    return Logged(fn, args, 0);
}

// The same device may be opened more than once, and each open gets its own handle. Privileges and
// media modes are stored for the ownership rules and do not restrict the open itself.
LONG TSimPbxProvider::lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine,
                               DWORD dwAPIVersion, DWORD, DWORD dwCallbackInstance,
                               DWORD dwPrivileges, DWORD dwMediaModes)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QString fn = QStringLiteral("lineOpen");
    const QStringList args{Num(dwDeviceID), Hex(LONG(dwAPIVersion)), Num(dwPrivileges),
                           Num(dwMediaModes)};
    if (const auto error = DeviceRequestError(fn, hLineApp, dwDeviceID))
        return Logged(fn, args, *error);
    if (FDevices[dwDeviceID].OpenError)
        return Logged(fn, args, FDevices[dwDeviceID].OpenError);
    if (dwAPIVersion < MinApiVersion || dwAPIVersion > TAPI_CURRENT_VERSION)
        return Logged(fn, args, LINEERR_INCOMPATIBLEAPIVERSION);
    if (!lphLine)
        return Logged(fn, args, LINEERR_INVALPOINTER);
    const HLINE line = FNextLine++;
    // Starts with no device states asked for. The opening time is kept because a device may come
    // into service a while after it is opened.
    FLines[line] = TLine{hLineApp, dwDeviceID, dwCallbackInstance, 0, dwMediaModes, dwPrivileges, FClock.NowMs()};
    *lphLine = line;
    return Logged(fn, args, 0);
}

// Messages still queued for the line are dropped with it, so later replies to its requests do not
// arrive. Its calls remain in the switch.
LONG TSimPbxProvider::lineClose(HLINE hLine)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QString fn = QStringLiteral("lineClose");
    const TSimPolicy policy = PolicyOf(fn);
    if (policy.Kind == TSimPolicyKind::ImmediateError)
        return Logged(fn, {Num(hLine)}, policy.Error);
    if (!FLines.erase(hLine))
        return Logged(fn, {Num(hLine)}, LINEERR_INVALLINEHANDLE);
    FQueue.erase(std::remove_if(FQueue.begin(), FQueue.end(),
                                [hLine](const TQueued& q) { return q.Line == hLine; }),
                 FQueue.end());
    return Logged(fn, {Num(hLine)}, 0);
}

LONG TSimPbxProvider::lineSetStatusMessages(HLINE hLine, DWORD dwLineStates, DWORD dwAddressStates)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QString fn = QStringLiteral("lineSetStatusMessages");
    const QStringList args{Num(hLine), Hex(LONG(dwLineStates)), Hex(LONG(dwAddressStates))};
    const TSimPolicy policy = PolicyOf(fn);
    if (policy.Kind == TSimPolicyKind::ImmediateError)
        return Logged(fn, args, policy.Error);
    auto it = FLines.find(hLine);
    if (it == FLines.end())
        return Logged(fn, args, LINEERR_INVALLINEHANDLE);
    // Replaces the earlier mask instead of adding to it. The address states are logged and not
    // otherwise used.
    it->second.LineStates = dwLineStates;
    return Logged(fn, args, 0);
}

LONG TSimPbxProvider::lineGetLineDevStatus(HLINE hLine, LINEDEVSTATUS* lpLineDevStatus)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QString fn = QStringLiteral("lineGetLineDevStatus");
    const TSimPolicy policy = PolicyOf(fn);
    if (policy.Kind == TSimPolicyKind::ImmediateError)
        return Logged(fn, {Num(hLine)}, policy.Error);
    auto it = FLines.find(hLine);
    if (it == FLines.end())
        return Logged(fn, {Num(hLine)}, LINEERR_INVALLINEHANDLE);
    const TSimDevice& d = FDevices[it->second.Device];
    if (d.DevStatusError)
        return Logged(fn, {Num(hLine)}, d.DevStatusError);
    if (LONG r = PrepareStruct(lpLineDevStatus))
        return Logged(fn, {Num(hLine)}, r);
    LINEDEVSTATUS& s = *lpLineDevStatus;
    // Counts the opens of every usage, this line's own included.
    s.dwNumOpens = DWORD(std::count_if(FLines.begin(), FLines.end(), [&](const auto& l) {
        return l.second.Device == it->second.Device;
    }));
    s.dwOpenMediaModes = it->second.MediaModes;
    // Sorts the device's calls into held, held pending and active. One ONHOLD call and one
    // CONNECTED call count as 1 and 1. Idle calls and those without a state yet are left out.
    for (const auto& [h, c] : FCalls) {
        if (c.Device != it->second.Device)
            continue;
        if (c.State == LINECALLSTATE_ONHOLD)
            ++s.dwNumOnHoldCalls;
        else if (c.State == LINECALLSTATE_ONHOLDPENDCONF || c.State == LINECALLSTATE_ONHOLDPENDTRANSFER)
            ++s.dwNumOnHoldPendCalls;
        else if (c.State != LINECALLSTATE_IDLE && c.State != 0)
            ++s.dwNumActiveCalls;
    }
    s.dwLineFeatures = LINEFEATURE_MAKECALL;
    s.dwRoamMode = LINEROAMMODE_UNAVAIL;
    // Opened at 1000 with a delay of 200, the line shows as out of service until the clock reaches
    // 1200. The device's own flag must be set as well.
    const bool inService = d.InService && FClock.NowMs() >= it->second.OpenedAtMs + d.InServiceAfterOpenMs;
    s.dwDevStatusFlags = inService ? (LINEDEVSTATUSFLAGS_CONNECTED | LINEDEVSTATUSFLAGS_INSERVICE) : 0;
    s.dwAvailableMediaModes = LINEMEDIAMODE_INTERACTIVEVOICE;
    // There are no strings; the call is made for the needed and used sizes.
    FillStrings<LINEDEVSTATUS>(lpLineDevStatus, {});
    return Logged(fn, {Num(hLine)}, 0);
}

// Hands out the next due message for this usage and fills the handle locations that came with it.
// Not logged as a request. The timeout runs on real time and due times on the provider's clock; a
// timeout of 0 looks once.
LONG TSimPbxProvider::lineGetMessage(HLINEAPP hLineApp, LINEMESSAGE* lpMessage, DWORD dwTimeout)
{
    std::unique_lock<std::mutex> lock(FLock);
    if (!FApps.count(hLineApp))
        return LINEERR_INVALAPPHANDLE;
    if (!lpMessage)
        return LINEERR_INVALPOINTER;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwTimeout);
    for (;;) {
        EndDialToneTimeouts();
        const std::int64_t now = FClock.NowMs();
        for (auto it = FQueue.begin(); it != FQueue.end(); ++it) {
            if (it->DueMs > now)
                continue;
            // Only this usage's lines.
            auto line = FLines.find(it->Line);
            // Messages of other usages stay in the queue for their own readers.
            if (line == FLines.end() || line->second.App != hLineApp)
                continue;
            *lpMessage = it->Msg;
            // New call handles are written here, before the reply reaches the program, so it can
            // use them as soon as it sees LINE_REPLY.
            if (it->Out1)
                *it->Out1 = it->Value1;
            if (it->Out2)
                *it->Out2 = it->Value2;
            FQueue.erase(it);
            FChanged.notify_all();
            return 0;
        }
        // Reached after a look at the queue, so a message that is due wins over a timeout that has
        // run out. This error is the sign that there was no message.
        if (std::chrono::steady_clock::now() >= deadline)
            return LINEERR_OPERATIONFAILED;
        // Sleeps in short slices because a moved test clock does not notify anyone.
        FChanged.wait_for(lock, std::chrono::milliseconds(2));
    }
}

// ---------------------------------------------------------------------------------------------
// Call requests

LONG TSimPbxProvider::lineAnswer(HCALL hCall) { return CallRequest(QStringLiteral("lineAnswer"), hCall); }
// Dropping a conference call also ends its parties, and dropping a consultation may bring back the
// held call; RunSequence does both by this name.
LONG TSimPbxProvider::lineDrop(HCALL hCall) { return CallRequest(QStringLiteral("lineDrop"), hCall); }
LONG TSimPbxProvider::lineHold(HCALL hCall) { return CallRequest(QStringLiteral("lineHold"), hCall); }
LONG TSimPbxProvider::lineUnhold(HCALL hCall) { return CallRequest(QStringLiteral("lineUnhold"), hCall); }

LONG TSimPbxProvider::lineDial(HCALL hCall, LPCSTR lpszDestAddress, DWORD dwCountryCode)
{
    const QString digits = AnsiToString(QByteArray(lpszDestAddress ? lpszDestAddress : ""));
    const LONG result = CallRequest(QStringLiteral("lineDial"), hCall, {digits, Num(dwCountryCode)});
    // The number dialled is the call's far end.
    std::lock_guard<std::mutex> guard(FLock);
    // A request refused at once must not change the number. Digits are added to what was dialled
    // before, so "40" followed by "05" makes 4005.
    if (result > 0)
        if (auto c = FCalls.find(hCall); c != FCalls.end())
            c->second.CalledId += digits;
    return result;
}

// The destination goes into the log alone. What happens to the call is up to the profile's
// sequence, and a leg the switch makes there takes this call with it when it ends.
LONG TSimPbxProvider::lineBlindTransfer(HCALL hCall, LPCSTR lpszDestAddress, DWORD dwCountryCode)
{
    return CallRequest(QStringLiteral("lineBlindTransfer"), hCall,
                       {AnsiToString(QByteArray(lpszDestAddress ? lpszDestAddress : "")),
                        Num(dwCountryCode)});
}

// The digit mode is checked before the call handle. A new generation accepted on a call cancels
// the one still running there.
LONG TSimPbxProvider::lineGenerateDigits(HCALL hCall, DWORD dwDigitMode, LPCSTR lpszDigits,
                                         DWORD dwDuration)
{
    if (dwDigitMode != LINEDIGITMODE_DTMF && dwDigitMode != LINEDIGITMODE_PULSE) {
        std::lock_guard<std::mutex> guard(FLock);
        return Logged(QStringLiteral("lineGenerateDigits"), {Num(hCall)}, LINEERR_INVALDIGITMODE);
    }
    const QByteArray digits(lpszDigits ? lpszDigits : "");
    std::lock_guard<std::mutex> guard(FLock);
    const QString fn = QStringLiteral("lineGenerateDigits");
    const QStringList args{Num(hCall), Num(dwDigitMode), AnsiToString(digits), Num(dwDuration)};
    if (!ValidCall(hCall))
        return Logged(fn, args, LINEERR_INVALCALLHANDLE);
    // Hands the total digit time to RunSequence, which adds it to the DONE step: four digits at
    // 100 ms make 400. FLock is held until it is reset, so no other request picks it up.
    FGenerateDelayMs = FProfile.DigitMs * int(digits.size());
    const LONG result = Async(fn, args, fn, TRoles{hCall, 0, 0}, FCalls[hCall].Device, false, false, false,
                              nullptr, nullptr, nullptr);
    FGenerateDelayMs = 0;
    return result;
}

LONG TSimPbxProvider::lineMakeCall(HLINE hLine, HCALL* lphCall, LPCSTR lpszDestAddress,
                                   DWORD dwCountryCode)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QString fn = QStringLiteral("lineMakeCall");
    const QStringList args{Num(hLine), AnsiToString(QByteArray(lpszDestAddress ? lpszDestAddress : "")),
                           Num(dwCountryCode)};
    auto line = FLines.find(hLine);
    if (line == FLines.end())
        return Logged(fn, args, LINEERR_INVALLINEHANDLE);
    if (!lphCall)
        return Logged(fn, args, LINEERR_INVALPOINTER);
    const DWORD device = line->second.Device;
    // Worked out before the connected call is put on hold below, so a call held by this very
    // request does not select the sequence for a line that already holds one.
    const bool holds = std::any_of(FCalls.begin(), FCalls.end(), [device](const auto& e) {
        return e.second.Device == device && e.second.State == LINECALLSTATE_ONHOLD;
    });
    // The Centrex and Cisco switches hold the connected call first; the new call consults it.
    HCALL connected = 0;
    if (FProfile.HoldsConnectedOnMakeCall)
        for (const auto& [h, c] : FCalls)
            if (c.Device == device && c.State == LINECALLSTATE_CONNECTED)
                connected = h;
    if (connected != 0)
        QueueCallState(connected, LINECALLSTATE_ONHOLD, 0, 0);
    const QString held = QStringLiteral("lineMakeCall.lineHoldsCall");
    // The special sequence is used when a call was on hold and the profile has one; otherwise the
    // plain one. Log and policies see lineMakeCall in both cases.
    const LONG id = Async(fn, args, holds && FProfile.Sequence(held) ? held : fn, TRoles{}, device, true, false, false,
                          lphCall, nullptr, nullptr);
    if (id > 0 && FCalls.count(FLastCall)) {
        FCalls[FLastCall].CalledId = args[1];
        FCalls[FLastCall].Consults = connected;
    }
    return id;
}

// The consultation call exists as soon as the request is accepted, but its handle reaches
// lphConsultCall when the reply is read, so that location must live until then.
LONG TSimPbxProvider::lineSetupTransfer(HCALL hCall, HCALL* lphConsultCall)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QString fn = QStringLiteral("lineSetupTransfer");
    if (!ValidCall(hCall))
        return Logged(fn, {Num(hCall)}, LINEERR_INVALCALLHANDLE);
    if (!lphConsultCall)
        return Logged(fn, {Num(hCall)}, LINEERR_INVALPOINTER);
    return Async(fn, {Num(hCall)}, fn, TRoles{hCall, 0, 0}, FCalls[hCall].Device, false, true,
                 false, nullptr, lphConsultCall, nullptr);
}

// Joins the held call with its consultation, or makes a conference of the two. The conference form
// plays its own sequence and makes a new conference call, while log, policies and state rules use
// the plain function name for both.
LONG TSimPbxProvider::lineCompleteTransfer(HCALL hCall, HCALL hConsultCall, HCALL* lphConfCall,
                                           DWORD dwTransferMode)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QString fn = QStringLiteral("lineCompleteTransfer");
    const QStringList args{Num(hCall), Num(hConsultCall), Num(dwTransferMode)};
    if (!ValidCall(hCall))
        return Logged(fn, args, LINEERR_INVALCALLHANDLE);
    if (!ValidCall(hConsultCall))
        return Logged(fn, args, LINEERR_INVALCONSULTCALLHANDLE);
    if (dwTransferMode != LINETRANSFERMODE_TRANSFER && dwTransferMode != LINETRANSFERMODE_CONFERENCE)
        return Logged(fn, args, LINEERR_INVALTRANSFERMODE);
    const bool conference = dwTransferMode == LINETRANSFERMODE_CONFERENCE;
    // The location is needed in conference mode alone, since a plain transfer makes no call.
    if (conference && !lphConfCall)
        return Logged(fn, args, LINEERR_INVALPOINTER);
    return Async(fn, args, conference ? fn + QStringLiteral(".conference") : fn,
                 TRoles{hCall, hConsultCall, 0}, FCalls[hCall].Device, false, false, conference,
                 nullptr, nullptr, lphConfCall);
}

// Makes two calls, the conference and the consultation to its next party. Both handles are written
// with the one reply, and a reply that carries a handle carries the conference's.
LONG TSimPbxProvider::lineSetupConference(HCALL hCall, HLINE, HCALL* lphConfCall,
                                          HCALL* lphConsultCall, DWORD dwNumParties)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QString fn = QStringLiteral("lineSetupConference");
    const QStringList args{Num(hCall), Num(dwNumParties)};
    if (!ValidCall(hCall))
        return Logged(fn, args, LINEERR_INVALCALLHANDLE);
    if (!lphConfCall || !lphConsultCall)
        return Logged(fn, args, LINEERR_INVALPOINTER);
    return Async(fn, args, fn, TRoles{hCall, 0, 0}, FCalls[hCall].Device, false, true, true,
                 nullptr, lphConsultCall, lphConfCall);
}

LONG TSimPbxProvider::lineAddToConference(HCALL hConfCall, HCALL hConsultCall)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QString fn = QStringLiteral("lineAddToConference");
    const QStringList args{Num(hConfCall), Num(hConsultCall)};
    if (!ValidCall(hConfCall))
        return Logged(fn, args, LINEERR_INVALCONFCALLHANDLE);
    if (!ValidCall(hConsultCall))
        return Logged(fn, args, LINEERR_INVALCALLHANDLE);
    // The conference takes both the call and the conference role. With the latter, RunSequence
    // records the consultation as a member when a step makes it CONFERENCED.
    return Async(fn, args, fn, TRoles{hConfCall, hConsultCall, hConfCall}, FCalls[hConfCall].Device,
                 false, false, false, nullptr, nullptr, nullptr);
}

LONG TSimPbxProvider::lineSwapHold(HCALL hActiveCall, HCALL hHeldCall)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QString fn = QStringLiteral("lineSwapHold");
    const QStringList args{Num(hActiveCall), Num(hHeldCall)};
    if (!ValidCall(hActiveCall) || !ValidCall(hHeldCall))
        return Logged(fn, args, LINEERR_INVALCALLHANDLE);
    // The held call takes the consultation role, so a profile addresses it with "consult" steps
    // and state rules.
    return Async(fn, args, fn, TRoles{hActiveCall, hHeldCall, 0}, FCalls[hActiveCall].Device, false,
                 false, false, nullptr, nullptr, nullptr);
}

// Completes at once: it returns 0 or an error, and no LINE_REPLY follows.
LONG TSimPbxProvider::lineDeallocateCall(HCALL hCall)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QString fn = QStringLiteral("lineDeallocateCall");
    // Unlike the other synchronous functions it takes rules from AddPolicy, so a failure can be
    // scripted for one call or a number of times.
    const TSimPolicy policy = TakePolicy(fn, TRoles{hCall, 0, 0});
    if (policy.Kind == TSimPolicyKind::ImmediateError)
        return Logged(fn, {Num(hCall)}, policy.Error);
    auto it = FCalls.find(hCall);
    if (it == FCalls.end())
        return Logged(fn, {Num(hCall)}, LINEERR_INVALCALLHANDLE);
    // The program is the call's only owner: the handle goes back only once the call is idle.
    if (it->second.State != LINECALLSTATE_IDLE)
        return Logged(fn, {Num(hCall)}, LINEERR_INVALCALLSTATE);
    FCalls.erase(it);
    return Logged(fn, {Num(hCall)}, 0);
}

// Reports what the switch knows of the call now, which may be more than the messages read so far
// have told.
LONG TSimPbxProvider::lineGetCallInfo(HCALL hCall, LINECALLINFO* lpCallInfo)
{
    std::lock_guard<std::mutex> guard(FLock);
    const QString fn = QStringLiteral("lineGetCallInfo");
    const TSimPolicy policy = PolicyOf(fn);
    if (policy.Kind == TSimPolicyKind::ImmediateError)
        return Logged(fn, {Num(hCall)}, policy.Error);
    auto it = FCalls.find(hCall);
    if (it == FCalls.end())
        return Logged(fn, {Num(hCall)}, LINEERR_INVALCALLHANDLE);
    if (LONG r = PrepareStruct(lpCallInfo))
        return Logged(fn, {Num(hCall)}, r);
    const TCall& c = it->second;
    LINECALLINFO& i = *lpCallInfo;
    i.hLine = LineOfCall(c);
    i.dwLineDeviceID = c.Device;
    i.dwBearerMode = LINEBEARERMODE_VOICE;
    i.dwMediaMode = c.MediaMode;
    i.dwCallID = c.CallId;
    i.dwCallStates = 0xFFFF;
    i.dwOrigin = c.Origin;
    i.dwReason = LINECALLREASON_DIRECT;
    i.dwNumOwners = 1;
    // The name flag is added just for a known caller that has a name. Until the caller is known,
    // the flags say so, whatever is stored in the call.
    i.dwCallerIDFlags = c.CallerIdKnown ? (LINECALLPARTYID_ADDRESS
                                           | (c.CallerName.isEmpty() ? 0 : LINECALLPARTYID_NAME))
                                        : LINECALLPARTYID_UNKNOWN;
    i.dwCalledIDFlags = c.CalledId.isEmpty() ? LINECALLPARTYID_UNKNOWN : LINECALLPARTYID_ADDRESS;
    // For an unknown caller, number and name are passed as empty, so their sizes stay 0 and a
    // number held back for later delivery does not show.
    FillStrings<LINECALLINFO>(
        lpCallInfo,
        {{&LINECALLINFO::dwCallerIDSize, &LINECALLINFO::dwCallerIDOffset,
          c.CallerIdKnown ? StringToAnsi(c.CallerId) : QByteArray()},
         {&LINECALLINFO::dwCallerIDNameSize, &LINECALLINFO::dwCallerIDNameOffset,
          c.CallerIdKnown ? StringToAnsi(c.CallerName) : QByteArray()},
         {&LINECALLINFO::dwCalledIDSize, &LINECALLINFO::dwCalledIDOffset, StringToAnsi(c.CalledId)}});
    return Logged(fn, {Num(hCall)}, 0);
}

} // namespace tapi
