/*
 * Carries client requests to the GUI thread and the agent's events back to the clients. A request
 * enters through COMCall, which either runs it on the spot or sends it and waits; on the GUI
 * thread HandleCOMMsg passes it to the executor and sends the reply. In the other direction a
 * fan-out puts an event in the queue of each live object, whose own TCOMEventThread fires it; a
 * state change updates the contact list and status first. Contacts, object list, status and event
 * queues each have their own lock, and the agent and executor pointers are atomics.
 */
#include "agent/automation/QxAgentCOMU.h"

#include "agent/model/ContactU.h"
#include "agent/link/AgentMessagesU.h"

#include <algorithm>

TContactCOMList::TContactCOMList() : FContactListCS(std::make_shared<std::mutex>()) {}

EContactStatus TContactCOMList::StatusOf(int ContactStatus)
{
    switch (ContactStatus) {
    case csActive: return cstActive;
    case csParked: return cstParked;
    case csWrapup: return cstWrapup;
    case csOnHold: return cstOnHold;
    case csDropped: return cstDropped;
    case csParkedDropped: return cstParkedDropped;
    default: return cstUnknown;
    }
}

int TContactCOMList::TypeOf(int CurrentContactsType)
{
    switch (CurrentContactsType) {
    case ctIvr: return cctIvr;
    case ctInbound: return cctInbound;
    case ctOutbound: return cctOutbound;
    case ctAgentToAgentIn: return cctAgentToAgentIn;
    case ctAgentToAgentOut: return cctAgentToAgentOut;
    case ctConsultAgentIn: return cctConsultAgentIn;
    case ctConsultAgentOut: return cctConsultAgentOut;
    case ctConsultOutbound: return cctConsultOutbound;
    case ctCallback: return cctCallback;
    case ctCampaign: return cctCampaign;
    case ctMailServer: return cctMailServer;
    case ctConference: return cctConference;
    // The placeholder of a dialer call being placed shows as the dialer call it becomes.
    case ctDialerCalling: return cctDialer;
    case ctDialer: return cctDialer;
    case ctChat: return cctChat;
    default: return cctUnknown;
    }
}

void TContactCOMList::Update(const TCurrentContactList* ContactList)
{
    // Held for the whole update, so no reader catches the moment when every contact is marked
    // obsolete. The mutex is not recursive: code in here must not call the list's own locking
    // methods, such as Count().
    std::lock_guard<std::mutex> l(*FContactListCS);
    if (!ContactList)
        return;
    // Mark first, refresh after: if the list knows 7 and 9 and the message brings only 9, then 7
    // stays obsolete and not running while 9 gets its real status back below.
    for (const auto& c : FContactList) {
        c->SetContactStatus(cstObsolete);
        c->SetRunning(false);
    }
    for (int i = 0; i < ContactList->Count(); ++i) {
        const TQxContact* contact = ContactList->Contact(i);
        if (!contact)
            continue;
        const QString id = QString::number(contact->ContactId());
        std::shared_ptr<TContactCOM> com;
        // A known id keeps its object, so pointers already given out see the new data. A new id
        // goes to the end, which leaves the indexes of earlier contacts unchanged.
        for (const auto& c : FContactList)
            if (c->ContactIdLocked() == id) {
                com = c;
                break;
            }
        if (!com) {
            com = std::make_shared<TContactCOM>(FContactListCS);
            com->SetContactId(id);
            FContactList.push_back(com);
        }
        // Wrap-up counts as running too, so more than one contact can be running at a time;
        // RunningContact() settles which one is meant.
        com->SetRunning(contact->ContactStatus() == csActive || contact->ContactStatus() == csWrapup);
        com->SetContactStatus(StatusOf(contact->ContactStatus()));
        const int type = TypeOf(contact->CurrentContactsType());
        if (type >= 0)
            com->SetCurrentContactsType(static_cast<ECurrentContactsType>(type));
        TStringList data;
        contact->GetContactData(data);
        com->SetFromStringList(data);
    }
}

std::shared_ptr<TContactCOM> TContactCOMList::ContactAt(int Index) const
{
    // Takes no lock itself: GetContact and GetContactById call it with the lock held. A negative
    // or too large index gives null.
    if (Index < 0 || Index >= static_cast<int>(FContactList.size()))
        return nullptr;
    return FContactList[static_cast<size_t>(Index)];
}

std::shared_ptr<TContactCOM> TContactCOMList::GetContact(int Index) const
{
    std::lock_guard<std::mutex> l(*FContactListCS);
    return ContactAt(Index);
}

std::shared_ptr<TContactCOM> TContactCOMList::GetContactById(const QString& ContactId) const
{
    std::lock_guard<std::mutex> l(*FContactListCS);
    for (size_t i = 0; i < FContactList.size(); ++i)
        if (FContactList[i]->ContactIdLocked().compare(ContactId, Qt::CaseInsensitive) == 0)
            return ContactAt(static_cast<int>(i));
    return nullptr;
}

int TContactCOMList::Count() const
{
    std::lock_guard<std::mutex> l(*FContactListCS);
    return static_cast<int>(FContactList.size());
}

std::shared_ptr<TContactCOM> TContactCOMList::RunningContact() const
{
    std::lock_guard<std::mutex> l(*FContactListCS);
    // Searched from the back, so with contacts 7, 8 and 9 of which 7 and 8 are running, the answer
    // is 8.
    for (auto it = FContactList.rbegin(); it != FContactList.rend(); ++it)
        if ((*it)->RunningLocked())
            return *it;
    return nullptr;
}

// --- Requests and the port ----------------------------------------------------------------------

#include "agent/automation/QxAgentContactBusU.h"
#include "QxCommon/LogU.h"

TCOMRequest::TCOMRequest(const QString& Request, const QVariantList& Args) : FRequest(Request), FArgs(Args)
{
    // DTMF digits reach no log.
    if (Request == QStringLiteral("TSendDTMF"))
        SetNoLog(true);
}

// FThread is the last member declared, so the queue, lock and flags exist before Execute starts to
// use them. Keep it last.
TCOMEventThread::TCOMEventThread(TFire Fire) : FFire(std::move(Fire)), FThread([this] { Execute(); }) {}

// The join waits for an event that is being fired to return; events still in the queue are
// dropped.
TCOMEventThread::~TCOMEventThread()
{
    SignalStop();
    if (FThread.joinable())
        FThread.join();
}

void TCOMEventThread::Queue(const TAgentCOMEvent& Event)
{
    std::lock_guard<std::mutex> l(FEventListCS);
    if (!AllowEvents || FStop)
        return;
    FEventList.push_back(Event);
    FOnEvent.notify_one();
}

bool TCOMEventThread::WaitUnregisterDone(int Ms)
{
    std::unique_lock<std::mutex> l(FEventListCS);
    // Also true when the thread was stopped, so true does not prove that the client got the event.
    // A done flag set before the call ends the wait at once.
    return FUnregisterDoneEvent.wait_for(l, std::chrono::milliseconds(Ms), [this] { return FUnregisterDone || FStop; });
}

int TCOMEventThread::Pending()
{
    std::lock_guard<std::mutex> l(FEventListCS);
    // An event leaves the queue before it is fired, so FFiring counts it: two waiting and one
    // being fired give 3.
    return static_cast<int>(FEventList.size()) + (FFiring ? 1 : 0);
}

void TCOMEventThread::SignalStop()
{
    std::lock_guard<std::mutex> l(FEventListCS);
    FStop = true;
    AllowEvents = false;
    FOnEvent.notify_all();
    FUnregisterDoneEvent.notify_all();
}

void TCOMEventThread::Execute()
{
    std::unique_lock<std::mutex> l(FEventListCS);
    while (!FStop) {
        FOnEvent.wait_for(l, std::chrono::milliseconds(100), [this] { return FStop || !FEventList.empty(); });
        while (!FStop && !FEventList.empty()) {
            // Copied out so that the lock can be released while the client is called; otherwise a
            // slow client would block Queue(), and with it the thread that fans out.
            const TAgentCOMEvent event = FEventList.front();
            FEventList.pop_front();
            FFiring = true;
            l.unlock();
            try {
                FFire(event);
            } catch (const std::exception&) {
                // A client that cannot be reached costs only its own event.
            }
            l.lock();
            FFiring = false;
            // Reached even when firing threw, so DoUnregister need not wait out its time for a
            // client that failed. Later events are refused, but the thread idles on until
            // SignalStop().
            if (event.Event == TEventType::etUnregister) {
                AllowEvents = false;
                FEventList.clear();
                FUnregisterDone = true;
                FUnregisterDoneEvent.notify_all();
            }
        }
    }
}

// The constructing thread is remembered as the GUI thread, and COMCall chooses its route by it, so
// the port must be created there.
TCOMPort::TCOMPort(IQxMsgHandler* Agent, ICOMExecutor* Executor, int WaitMs)
    : FAgent(Agent)
    , FExecutor(Executor)
    , FWaitMs(WaitMs)
    , FAppMainThread(std::this_thread::get_id())
    , FContactList(std::make_shared<TContactCOMList>())
{
}

TCOMPort::~TCOMPort() = default;

TCOMResult TCOMPort::Execute(const TCOMRequest& Msg)
{
    try {
        // Without an executor the answer is a plain false with no error text.
        if (!FExecutor)
            return TCOMResult{};
        return FExecutor.load()->ExecuteCOMMsg(Msg);
    } catch (const std::exception& e) {
        // Answered at once instead of leaving the client to wait out its time.
        const QString text = dynamic_cast<const Exception*>(&e) ? static_cast<const Exception&>(e).Message()
                                                                : QString::fromLocal8Bit(e.what());
        Log(TLogType::Error, QStringLiteral("TCOMPort"), QStringLiteral("ExecuteCOMMsg"), text, {Msg.ClassName()});
        return TCOMResult{false, text};
    }
}

std::unique_ptr<TAgentCOMReply> TCOMPort::COMCall(std::unique_ptr<TCOMRequest> Msg)
{
    const bool saveOnClose = Msg->ClassName() == QStringLiteral("TSaveOnClose");
    // Once one save request has gone through, later ones are answered false without reaching the
    // agent. The flag is set below whatever the outcome, a time-out included.
    if (saveOnClose && SaveOnCloseSent) {
        TSyncMsg::FreeUnsent(std::move(Msg));
        return std::make_unique<TAgentCOMReply>(false);
    }
    std::unique_ptr<TAgentCOMReply> reply;
    if (std::this_thread::get_id() != FAppMainThread) {
        if (!FAgent) {
            TSyncMsg::FreeUnsent(std::move(Msg));
            return nullptr;
        }
        Msg->ReplyBox().SetTimeOut(FWaitMs);
        std::unique_ptr<TQxMessage> answer = SendSync(std::move(Msg), FAgent.load());
        // Ownership moves to the typed pointer only if the cast succeeds. A missing answer or one
        // of another type leaves reply null, which callers read as no answer.
        if (auto* r = dynamic_cast<TAgentCOMReply*>(answer.get())) {
            answer.release();
            reply.reset(r);
        }
    } else {
        // A call from the GUI thread runs directly: sending it would make the thread wait for an
        // answer that only it can give.
        const TCOMResult r = Execute(*Msg);
        RefreshMethodStates();
        reply = std::make_unique<TAgentCOMReply>(r.RetVal, r.ErrMsg);
        TSyncMsg::FreeUnsent(std::move(Msg));
    }
    if (saveOnClose)
        SaveOnCloseSent = true;
    return reply;
}

void TCOMPort::HandleCOMMsg(std::unique_ptr<TQxMessage> Message)
{
    auto* request = dynamic_cast<TCOMRequest*>(Message.get());
    if (!request) {
        // Not one of ours: answered with nothing, so its sender stops waiting at once.
        TQxMessage::Free(Message);
        return;
    }
    Message.release();
    std::unique_ptr<TCOMRequest> Msg(request);
    if (Msg->ClassName() == QStringLiteral("TSaveOnClose")) {
        // The client goes on at once; saving and unregistering take their time.
        Msg->SendReply(std::make_unique<TAgentCOMReply>(true));
        Execute(*Msg);
        RefreshMethodStates();
        return;
    }
    const TCOMResult r = Execute(*Msg);
    // Refreshed before the reply goes out, so that the client's next MethodEnabled question
    // already meets the state its request left behind.
    RefreshMethodStates();
    Msg->SendReply(std::make_unique<TAgentCOMReply>(r.RetVal, r.ErrMsg));
}

void TCOMPort::Add(const std::shared_ptr<TCOMObjectLink>& Obj)
{
    std::lock_guard<std::mutex> l(FObjListCS);
    FServerObjs.push_back(Obj);
}

void TCOMPort::Remove(const std::shared_ptr<TCOMObjectLink>& Obj)
{
    std::lock_guard<std::mutex> l(FObjListCS);
    FServerObjs.erase(std::remove(FServerObjs.begin(), FServerObjs.end(), Obj), FServerObjs.end());
}

std::vector<std::shared_ptr<TCOMObjectLink>> TCOMPort::Objects() const
{
    // A copy: clients come and go while the GUI thread fans out.
    std::lock_guard<std::mutex> l(FObjListCS);
    return FServerObjs;
}

void TCOMPort::FanOut(const TAgentCOMEvent& Event)
{
    // Only queues, so it does not wait for clients. The copied shared pointers keep each link
    // alive even if Remove() takes it off the list meanwhile.
    for (const auto& o : Objects())
        o->Events->Queue(Event);
}

int TCOMPort::ObjectCount() const
{
    std::lock_guard<std::mutex> l(FObjListCS);
    return static_cast<int>(FServerObjs.size());
}

int TCOMPort::EventsPending() const
{
    int n = 0;
    for (const auto& o : Objects())
        n += o->Events->Pending();
    return n;
}

QString TCOMPort::AgentStatus() const
{
    std::lock_guard<std::mutex> l(FStatusLock);
    return FAgentStatus;
}

void TCOMPort::DoStateChanged(const TCurrentContactList* ContactList, const QString* AgentStatus)
{
    if (FTerminating)
        return;
    // The list, the status and the method states are brought up to date before the event is
    // queued, because a client may read them back as soon as it gets the event.
    FContactList->Update(ContactList);
    if (AgentStatus) {
        std::lock_guard<std::mutex> l(FStatusLock);
        FAgentStatus = *AgentStatus;
    }
    RefreshMethodStates();
    FanOut(TAgentCOMEvent{TEventType::etStateChanged});
}

void TCOMPort::UseMethodSnapshot(bool Value)
{
    FUseMethodSnapshot = Value;
    RefreshMethodStates();
}

void TCOMPort::RefreshMethodStates()
{
    quint32 bits = 0;
    ICOMExecutor* executor = FExecutor;
    bool known = false;
    if (FUseMethodSnapshot && executor) {
        try {
            known = executor->MethodStates(bits);
        } catch (const std::exception&) {
            known = false; // asked one by one on the GUI thread, where the error is logged
        }
    }
    // Flag and answers share one atomic, so a reader cannot pair the flag of one reading with the
    // bits of another. With methods 0 and 3 enabled, bits is 9 and the stored value is 2^63 + 9; 0
    // means no reading.
    FMethodStates = known ? (quint64(1) << 63) | bits : 0;
}

bool TCOMPort::MethodEnabledNow(int MethodID, bool& Enabled) const
{
    // Loaded once, so the flag and the bit come from the same reading. With bits 9, method 3 is
    // enabled and method 1 is not; an id outside 0 to 31 answers disabled and is kept away from
    // the shift.
    const quint64 states = FMethodStates;
    if (!(states >> 63))
        return false;
    Enabled = MethodID >= 0 && MethodID < 32 && ((states >> MethodID) & 1);
    return true;
}

void TCOMPort::DoAcceptIncCallInitiated()
{
    if (!FTerminating)
        FanOut(TAgentCOMEvent{TEventType::etAcceptIncCallInitiated});
}

void TCOMPort::DoOperationFailed(const QString& Funct, const QString& Reason, int ErrorId)
{
    if (FTerminating)
        return;
    TAgentCOMEvent e{TEventType::etOperationFailed};
    e.FMOpFailedErrorId = ErrorId;
    e.FMOpFailedFunct = Funct;
    e.FMOpFailedReason = Reason;
    FanOut(e);
}

bool TCOMPort::DoVistrelById(const QString& ContactId, const QString& Reason)
{
    if (FTerminating)
        return false;
    // An empty id stands for the running contact, which is how DoVistrel passes on data lines
    // without a contactId.
    std::shared_ptr<TContactCOM> contact =
        ContactId.isEmpty() ? FContactList->RunningContact() : FContactList->GetContactById(ContactId);
    if (!contact) {
        const QString text = QStringLiteral("Could not find contact: ") + ContactId;
        if (FShow)
            FShow(text);
        else
            Log(TLogType::Error, QStringLiteral("TCOMPort"), QStringLiteral("DoVistrel"), text);
        return false;
    }
    TAgentCOMEvent e{TEventType::etVistrel};
    e.FPopContactPath = TContactBus::PathOf(contact.get());
    e.FPopReason = Reason;
    FanOut(e);
    return true;
}

void TCOMPort::DoStateChanged(MState& State)
{
    DoStateChanged(State.ContactList(), State.AgentStatus() ? &State.AgentStatus()->AgentStatus : nullptr);
}

void TCOMPort::DoVistrel(const QStringList& ContactData, const QString& Reason)
{
    QString id;
    // Only the first "=" separates name from value: "ContactID=12=3" gives "12=3". The first
    // matching line wins.
    for (const QString& line : ContactData)
        if (line.section(QLatin1Char('='), 0, 0).compare(QStringLiteral("contactId"), Qt::CaseInsensitive) == 0) {
            id = line.section(QLatin1Char('='), 1);
            break;
        }
    DoVistrelById(id, Reason);
}

void TCOMPort::DoUnregister(const QString& Reason)
{
    const auto objects = Objects();
    TAgentCOMEvent e{TEventType::etUnregister};
    e.FUnRegReason = Reason;
    // Newest object first, one at a time, each given up to 500 ms to tell its client: three hung
    // clients hold the GUI thread for about 1.5 s.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        (*it)->Events->Queue(e);
        (*it)->Events->WaitUnregisterDone(500);
    }
    for (const auto& o : objects)
        o->Terminating = true;
    // Set last; from here on state changes and the other events return early without queueing
    // anything.
    FTerminating = true;
}
