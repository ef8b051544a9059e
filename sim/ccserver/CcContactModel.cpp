/*
 * Keeps a list of the agent's contacts and answers requests by changing that list and sending the
 * resulting state. Handle reads a request, asks the script whether to refuse or stay silent, and
 * otherwise lets Apply change the contacts and StateLocked describe them, including the functions
 * now allowed. Offers and status changes from the simulator's side go through the same state text,
 * sent by Push. All of this shares FLock: methods ending in Locked, like Apply, Find, Remove and
 * the other list helpers, expect it to be held, while Push takes it itself and must be called
 * without it.
 */
#include "sim/ccserver/CcContactModel.h"

#include "sim/ccserver/CcFeedbackOffers.h"
#include "sim/ccserver/CcInstantMessages.h"
#include "sim/ccserver/CcMessages.h"
#include "sim/ccserver/CcServer.h"

#include "agent/link/protocol/VevodavevAPIU.h"

#include <algorithm>

namespace ccsim {

namespace {

const QString Head = QStringLiteral("{[event~ok~\"F\"]~");

// The constructor sets Handle for each of these. One that neither Handle nor Apply treats
// specially, such as "addCallback", changes no contact; it is recorded and answered with the
// current state.
const char* const Handled[] = {
    "acceptIncCall", "acceptIncCallUnknown", "activateAgent", "pauseAgent", "dropCall", "dropContact",
    "parkContact", "transferContact", "makeConference", "retrieveContact", "alternateCalls", "muteCall",
    "unmuteCall", "cancelInquiry", "cancelOutCall", "acceptContact", "neverArrived", "assocCalls",
    "startRecordCall", "stopRecordCall", "createCallToAAP", "createCall", "initiateInquiry",
    "createCallByRequirement", "initiateInquiryByRequirement", "createCallBreakThrough", "directTransferCall",
    "activateContact", "feedback",
    // A contact placed in a queue leaves the agent; a repeating enquiry cancelled.
    "placeInQueue", "cancelRepeat",
    // Instant messages: recorded; a message answered with the state, a read receipt with nothing.
    "message", "messageRead",
    // A scheduled call-back is recorded field by field, with each field's kind.
    "addCallback",
    // Another agent logged out: its open session is unregistered.
    "forceUnregisterUser",

    "setWorkLevel", "terminateWrapup", "getServiceDomainStatus", "logoutStatusRequest",
};

// The level a service list amounts to: any queue service on makes "queue", the inquiry service
// alone "inquiry", none "private" (the agent reads a queue level's services only).
QString LevelOf(const QList<QPair<QString, QString>>& Services)
{
    // With "callIncInquiry" on and "callIncPush" at "false" the result is "inquiry"; as soon as
    // another service is on, the loop ends with "queue".
    bool inquiry = false;
    for (const auto& [name, value] : Services) {
        // An empty value and "false" count as off, and any other text counts as on.
        if (value.isEmpty() || value == QLatin1String("false"))
            continue;
        if (name != QLatin1String("callIncInquiry"))
            return QStringLiteral("queue");
        inquiry = true;
    }
    return inquiry ? QStringLiteral("inquiry") : QStringLiteral("private");
}

// These types make "createCall" start an inquiry on the active call instead of a separate call.
bool IsConsult(const QString& SourceType)
{
    return SourceType == QLatin1String("consultOutbound") || SourceType == QLatin1String("consultAgent");
}

// Turns the source type a request asks for into the type the new contact is listed with. An empty
// or unknown type becomes "outbound".
QString OutType(const QString& SourceType)
{
    if (SourceType == QLatin1String("agentToAgent"))
        return QStringLiteral("agentToAgentOut");
    if (SourceType == QLatin1String("consultAgent"))
        return QStringLiteral("consultAgentOut");
    if (SourceType == QLatin1String("consultOutbound"))
        return QStringLiteral("consultOutbound");
    return QStringLiteral("outbound");
}

} // namespace

TCcContactModel::TCcContactModel(TCcServer& Server) : FServer(Server)
{
    // What the simulated application server keeps for agent1.
    FServiceDomains = {{QStringLiteral("callIncPush"), {{QStringLiteral("d_support"), true}}},
                       {QStringLiteral("emailIncPull"), {{QStringLiteral("d_mail"), false}}},
                       {QStringLiteral("callCampDialer"), {{QStringLiteral("ag_callcampdial"), true}}}};
    // The handlers keep this object's address, so the model must outlive the server's use of them.
    for (const char* id : Handled)
        Server.SetHandler(QLatin1String(id), [this](TCcSession& S, const TVevodavevMsg& M) { Handle(S, M); });
}

// Built from the table the constructor registers, so the two cannot differ.
QStringList TCcContactModel::Requests()
{
    QStringList r;
    for (const char* id : Handled)
        r << QLatin1String(id);
    return r;
}

void TCcContactModel::Handle(TCcSession& S, const TVevodavevMsg& Msg)
{
    TCcRequest r;
    r.Identifier = Msg.Data()->Identifier();
    // Only the first item is read; a request without a key-value list there is handled with no
    // fields.
    if (Msg.Data()->Count() > 0 && Msg.Data()->GetItemType(0) == itKeyValueList) {
        const TKeyValueList& head = *Msg.Data()->GetAsKeyValueList(0);
        for (int i = 0; i < head.Count(); ++i) {
            r.Fields[head.GetName(i)] = head.GetAsString(head.GetName(i));
            const TMetaItemType kind = head.GetItemType(i);
            // Fields holds everything as text, so the kind is kept beside it: without it a name
            // sent as an identifier could not be told from the same name sent as a literal.
            r.Kinds[head.GetName(i)] = kind == itIdentifier ? QStringLiteral("identifier")
                                       : kind == itLiteral  ? QStringLiteral("literal")
                                       : kind == itNum      ? QStringLiteral("number")
                                                            : QStringLiteral("other");
        }
    }
    QString answer;
    // A session told after the answer (the agent a "forceUnregisterUser" unregisters: its
    // unregistering can end the asker's own connection, so the asker's answer goes first).
    TCcSession* unregistered = nullptr;
    {
        // Script, change and state text happen under one lock, so the answer shows the contacts as
        // this request left them. The sending comes after the block.
        std::lock_guard lock(FLock);
        QString reason;
        const TCcAnswerKind kind = TakeAnswerLocked(r, reason);
        // A silenced request is recorded but changes nothing; the same holds for a refused one,
        // since Apply is reached only in the last branch.
        if (kind == TCcAnswerKind::Silence)
            return;
        if (kind == TCcAnswerKind::Refuse)
            answer = RefusalText(r.Identifier, reason, r.Field(QStringLiteral("destinationAddress")));
        else if (r.Identifier == QLatin1String("setWorkLevel"))
            answer = WorkLevelAnswerLocked(Msg);
        else if (r.Identifier == QLatin1String("getServiceDomainStatus"))
            answer = ServiceDomainStatusTextLocked();
        else if (r.Identifier == QLatin1String("messageRead"))
            return;
        else if (r.Identifier == QLatin1String("logoutStatusRequest"))
            answer = FLogoutResult.isEmpty() ? QString() : LogoutStatusText(FLogoutResult);
        else if (r.Identifier == QLatin1String("forceUnregisterUser")) {
            // The named agent's open session is unregistered; a name without one is refused.
            TCcSession* target = FServer.SessionOf(r.Field(QStringLiteral("agentName")));
            if (!target)
                answer = OperationFailedText(r.Identifier, QStringLiteral("unknownAgent"));
            else {
                unregistered = target;
                answer = StateLocked(true).Text();
            }
        }
        else {
            // The change comes first, so that the state built next already reflects it.
            Apply(r);
            TCcState state = StateLocked(true);
            // The event is not cleared here, so while it is set each accepted contact comes with
            // it.
            if (r.Identifier == QLatin1String("acceptContact") && !FAcceptPopEvent.isEmpty()) {
                state.PopEvent = FAcceptPopEvent;
                state.PopContactId = r.Field(QStringLiteral("contactId")).toInt();
            }
            answer = state.Text();
        }
    }
    // The text is empty when a "logoutStatusRequest" finds no result set, and then nothing is
    // sent.
    if (!answer.isEmpty())
        S.Send(answer);
    if (unregistered)
        unregistered->Send(UnregisterText(QStringLiteral("forceUnregister")));
}

TCcAnswerKind TCcContactModel::TakeAnswerLocked(const TCcRequest& R, QString& Reason)
{
    // Recorded before the script is looked at, so Received also lists requests that are refused or
    // left unanswered.
    FReceived.push_back(R);
    auto it = FScript.find(R.Identifier);
    // Without a script the request takes its normal course.
    if (it == FScript.end() || it->second.empty())
        return TCcAnswerKind::Switch;
    TScripted& s = it->second.front();
    // Kind and reason are copied out first, because the erase below destroys the entry that s
    // refers to.
    const TCcAnswerKind kind = s.Kind;
    Reason = s.Reason;
    // A count of 2 serves two requests: it drops to 1, then to 0, and the entry goes. A count of 0
    // or less is not reduced, so that entry stays in front and those queued behind it are not
    // reached.
    if (s.Count > 0 && --s.Count == 0)
        it->second.erase(it->second.begin());
    return kind;
}

// The entry for services that handle their own requests, such as the chat: it records the request
// and uses up the script just as Handle does.
TCcAnswerKind TCcContactModel::TakeAnswer(const TCcRequest& Request, QString& Reason)
{
    std::lock_guard lock(FLock);
    return TakeAnswerLocked(Request, Reason);
}

void TCcContactModel::SetStatus(int ContactId, const QString& Status)
{
    QString text;
    {
        std::lock_guard lock(FLock);
        // For an unknown contact nothing changes, but the state is still pushed.
        if (TModelContact* c = Find(ContactId))
            c->C.Status = Status;
        text = StateTextLocked(false);
    }
    // Push takes FLock, so it can run only after the block above has released it.
    Push(text);
}

// The first pair with the key wins. An empty result may mean no such contact, no such key or an
// empty value.
QString TCcContactModel::ContactData(int ContactId, const QString& Key) const
{
    std::lock_guard lock(FLock);
    for (const TModelContact& c : FContacts)
        if (c.C.ContactId == ContactId)
            for (const auto& d : c.C.Data)
                if (d.first == Key)
                    return d.second;
    return QString();
}

// The pointer leads into FContacts and holds only until a contact is added or removed; after that
// it has to be looked up again. Offered contacts are found as well.
TCcContactModel::TModelContact* TCcContactModel::Find(int ContactId)
{
    for (TModelContact& c : FContacts)
        if (c.C.ContactId == ContactId)
            return &c;
    return nullptr;
}

void TCcContactModel::Remove(int ContactId)
{
    // The partner of a call that leaves is a call of its own again.
    for (TModelContact& c : FContacts)
        if (c.C.PairedContactId == ContactId) {
            // With main call 7 on hold for inquiry 101, removing 101 leaves 7 unpaired and active.
            // A partner in another status, such as parked, keeps it.
            c.C.PairedContactId = 0;
            c.C.Assoc = QStringLiteral("notAllowed");
            if (c.C.Status == QLatin1String("onHold"))
                c.C.Status = QStringLiteral("active");
        }
    FContacts.erase(std::remove_if(FContacts.begin(), FContacts.end(),
                                   [ContactId](const TModelContact& c) { return c.C.ContactId == ContactId; }),
                    FContacts.end());
}

// Offers can bring their own ids, so taken ones are passed over: with FNextId at 100 and a contact
// 101 in the list, the new id is 102.
int TCcContactModel::NewId()
{
    int id = ++FNextId;
    while (Find(id))
        id = ++FNextId;
    return id;
}

// Adds the contact at the end of the list, which StartInquiry relies on. Status and media stay as
// a new TModelContact has them.
void TCcContactModel::AddCall(const QString& Type, const QString& Assoc, const QString& Destination)
{
    TModelContact c;
    c.C.ContactId = NewId();
    c.C.Type = Type;
    c.C.Assoc = Assoc;
    c.C.Data = {{QStringLiteral("media"), QStringLiteral("call")}, {QStringLiteral("destinationAddress"), Destination}};
    FContacts.push_back(c);
}

void TCcContactModel::StartInquiry(int MainId, const QString& Type, const QString& Destination)
{
    TModelContact* main = Find(MainId);
    // Without the main call no inquiry is created, and the request is answered with the unchanged
    // contacts.
    if (!main)
        return;
    main->C.Status = QStringLiteral("onHold");
    main->C.Assoc = QStringLiteral("main");
    AddCall(Type, QStringLiteral("sub"), Destination);
    TModelContact& sub = FContacts.back();
    sub.C.PairedContactId = MainId;
    // Looked up anew because AddCall may have moved the list's elements, which leaves the pointer
    // main invalid.
    Find(MainId)->C.PairedContactId = sub.C.ContactId;
}

// The order of the branches matters for the drop requests: the special cases that keep a contact
// in wrap-up come first, and whatever they do not catch falls to the general branch that removes
// it. An offered call, for instance, fails the wrap-up conditions and is removed. Requests without
// a branch leave the contacts as they are.
void TCcContactModel::Apply(const TCcRequest& R)
{
    const QString& id = R.Identifier;
    const int contact = R.Field(QStringLiteral("contactId")).toInt();
    const int c1 = R.Field(QStringLiteral("contactId1")).toInt();
    const int c2 = R.Field(QStringLiteral("contactId2")).toInt();
    if (id == QLatin1String("acceptIncCall") || id == QLatin1String("acceptContact")) {
        // Clears the offer mark and leaves the status alone; from here on the contact counts by
        // its status when functions and agent state are worked out.
        if (TModelContact* c = Find(contact))
            c->Offered = false;
    } else if (id == QLatin1String("acceptIncCallUnknown")) {
        // The request names no contact, so the first offered call in the list is taken, and just
        // that one.
        for (TModelContact& c : FContacts)
            if (c.Offered && c.Media == QLatin1String("call")) {
                c.Offered = false;
                break;
            }
    } else if (id == QLatin1String("activateAgent")) {
        FPaused = false;
    } else if (id == QLatin1String("pauseAgent")) {
        FPaused = true;
    } else if ((id == QLatin1String("dropCall") || id == QLatin1String("dropContact")) && Find(contact)
               && !Find(contact)->Offered && StaysForFeedback(Find(contact)->C.Type)) {
        // A call-back or campaign call waits in wrap-up for its outcome.
        Find(contact)->C.Status = QStringLiteral("wrapup");
    } else if (id == QLatin1String("dropCall") && FServer.Settings().WrapupTime > 0 && Find(contact)
               && !Find(contact)->Offered) {
        // A dropped call goes to wrap-up; the state that says so carries its time.
        TModelContact* c = Find(contact);
        for (TModelContact& other : FContacts)
            if (other.C.PairedContactId == contact)
                Remove(other.C.ContactId);
        c = Find(contact);
        c->C.Status = QStringLiteral("wrapup");
        c->C.PairedContactId = 0;
        // Makes the next state carry the wrap-up times, once.
        FWrapupStarted = true;
    } else if (id == QLatin1String("dropContact") && Find(contact) && Find(contact)->Media == QLatin1String("chat")) {
        // A chat the agent drops stays in wrap-up until the agent terminates it.
        Find(contact)->C.Status = QStringLiteral("wrapup");
    } else if (id == QLatin1String("feedback")) {
        // The outcome ends the contact's work: it leaves the agent, and what the server offered
        // for it with it.
        Remove(contact);
        FFeedbackTypes.reset();
        FReestablishLaterMinutes.reset();
    } else if (id == QLatin1String("dropCall") || id == QLatin1String("dropContact") || id == QLatin1String("cancelOutCall")
               || id == QLatin1String("neverArrived") || id == QLatin1String("directTransferCall")
               || id == QLatin1String("placeInQueue")
        || id == QLatin1String("terminateWrapup")) {
        // If the contact was one half of an inquiry, Remove also frees the other half, so dropping
        // the inquiry call brings the held main call back.
        Remove(contact);
    } else if (id == QLatin1String("cancelInquiry")) {
        // The inquiry call goes; the main call comes back.
        if (TModelContact* c = Find(contact)) {
            // The request may name either half. For main call 7 paired with 101, both 7 and 101
            // lead to 101 being removed. A contact with no partner gives 0 here and is removed
            // itself.
            const int sub = c->C.Assoc == QLatin1String("sub") ? contact : c->C.PairedContactId;
            Remove(sub ? sub : contact);
        }
    } else if (id == QLatin1String("activateContact")) {
        // The parked contact comes back; an active one goes to the park in its place.
        if (TModelContact* c = Find(contact); c && c->C.Status == QLatin1String("parked")) {
            for (TModelContact& other : FContacts)
                if (other.C.Status == QLatin1String("active") && !other.Offered)
                    other.C.Status = QStringLiteral("parked");
            // Set after the loop: done before it, this contact would be active already and would
            // be parked with the others.
            c->C.Status = QStringLiteral("active");
        }
    } else if (id == QLatin1String("parkContact")) {
        if (TModelContact* c = Find(contact))
            c->C.Status = QStringLiteral("parked");
    } else if (id == QLatin1String("transferContact")) {
        // Both calls leave the agent, since the two far ends go on without them.
        Remove(c1);
        Remove(c2);
    } else if (id == QLatin1String("makeConference")) {
        // The second call goes first, which frees its partner; the remaining call then becomes the
        // conference. It is looked up only after the removal, because erasing shifts the elements.
        Remove(c2);
        if (TModelContact* c = Find(c1)) {
            c->C.Type = QStringLiteral("conference");
            c->C.Status = QStringLiteral("active");
        }
    } else if (id == QLatin1String("retrieveContact")) {
        // No more is needed for the main call: Remove sets a held partner to active and unpairs
        // it.
        Remove(c2);
    } else if (id == QLatin1String("alternateCalls")) {
        TModelContact* a = Find(c1);
        TModelContact* b = Find(c2);
        // The first call goes on hold and the second becomes active, so the ids' order decides who
        // is talking. If one is unknown, neither changes.
        if (a && b) {
            a->C.Status = QStringLiteral("onHold");
            b->C.Status = QStringLiteral("active");
        }
    } else if (id == QLatin1String("muteCall") || id == QLatin1String("unmuteCall")) {
        if (TModelContact* c = Find(contact))
            c->Muted = id == QLatin1String("muteCall");
    } else if (id == QLatin1String("startRecordCall") || id == QLatin1String("stopRecordCall")) {
        if (TModelContact* c = Find(contact))
            c->Recording = id == QLatin1String("startRecordCall");
    } else if (id == QLatin1String("assocCalls")) {
        TModelContact* m = Find(R.Field(QStringLiteral("contactIdMain")).toInt());
        TModelContact* s = Find(R.Field(QStringLiteral("contactIdSub")).toInt());
        // Both calls must exist, so a pairing is not left one-sided. The statuses stay as they
        // are.
        if (m && s) {
            m->C.Assoc = QStringLiteral("main");
            s->C.Assoc = QStringLiteral("sub");
            m->C.PairedContactId = s->C.ContactId;
            s->C.PairedContactId = m->C.ContactId;
        }
    } else if (id == QLatin1String("createCallToAAP")) {
        AddCall(QStringLiteral("outbound"), QStringLiteral("notAllowed"), R.Field(QStringLiteral("destinationAddress")));
    } else if (id == QLatin1String("createCall") || id == QLatin1String("createCallBreakThrough")) {
        const QString type = R.Field(QStringLiteral("contactSourceType"));
        // The target is an address or an agent name; with one of them filled, the joined text is
        // that one.
        const QString to = R.Field(QStringLiteral("destinationAddress")) + R.Field(QStringLiteral("agentName"));
        TModelContact* active = nullptr;
        for (TModelContact& c : FContacts)
            if (c.C.Status == QLatin1String("active") && !c.Offered)
                active = &c;
        // A consult call with no active call to consult about becomes an ordinary call of its own.
        if (IsConsult(type) && active)
            StartInquiry(active->C.ContactId, OutType(type), to);
        else
            AddCall(OutType(type), QStringLiteral("notAllowed"), to);
    } else if (id == QLatin1String("createCallByRequirement")) {
        // The called domain's name takes the place of the destination address.
        AddCall(QStringLiteral("outbound"), QStringLiteral("notAllowed"), R.Field(QStringLiteral("domainName")));
    } else if (id == QLatin1String("initiateInquiry")) {
        StartInquiry(contact, OutType(R.Field(QStringLiteral("contactSourceType"))),
                     R.Field(QStringLiteral("destinationAddress")) + R.Field(QStringLiteral("agentName")));
    } else if (id == QLatin1String("initiateInquiryByRequirement")) {
        StartInquiry(contact, QStringLiteral("consultAgentOut"), R.Field(QStringLiteral("domainName")));
    } else if (id == QLatin1String("cancelRepeat")) {
        // The repeating enquiry ends; the main call comes back.
        if (FRepeatContact)
            Remove(FRepeatContact);
        FRepeatContact = 0;
    }
    // An enquiry that repeats until an agent is ready may be cancelled while it lasts.
    if ((id == QLatin1String("initiateInquiry") || id == QLatin1String("initiateInquiryByRequirement")) &&
        R.Field(QStringLiteral("option")) == QLatin1String("repeat") && Find(contact) &&
        Find(contact)->C.PairedContactId)
        FRepeatContact = Find(contact)->C.PairedContactId;
    // The inquiry can also end by a drop, a transfer or a retrieve. Forgetting it here stops
    // "cancelRepeat" from being offered for a call that is gone.
    if (FRepeatContact && !Find(FRepeatContact))
        FRepeatContact = 0;
}

// Works out the allowed functions from the contacts alone, then adds the configured extras, so the
// agent's choices follow each change without being kept anywhere.
QStringList TCcContactModel::FunctionsLocked() const
{
    QStringList f;
    f << (FPaused ? QStringLiteral("activateAgent") : QStringLiteral("pauseAgent"));
    const TModelContact* active = nullptr;
    const TModelContact* onHold = nullptr;
    bool offeredCall = false, offeredOther = false, wrapup = false;
    for (const TModelContact& c : FContacts) {
        wrapup = wrapup || (!c.Offered && c.C.Status == QLatin1String("wrapup"));
        // An offered contact counts as an offer only, whatever its status says. Of several active
        // or held contacts the last in the list is used.
        if (c.Offered)
            (c.Media == QLatin1String("call") ? offeredCall : offeredOther) = true;
        else if (c.C.Status == QLatin1String("active"))
            active = &c;
        else if (c.C.Status == QLatin1String("onHold"))
            onHold = &c;
    }
    if (offeredCall)
        f << QStringLiteral("acceptIncCall");
    if (offeredOther)
        f << QStringLiteral("acceptContact");
    // Parked contacts and those in wrap-up do not stand in the way of a new call.
    if (!active && !onHold && !offeredCall && !offeredOther)
        f << QStringLiteral("createCall") << QStringLiteral("setWorkLevel");
    if (active && active->Media == QLatin1String("call")) {
        // A single active inbound call, neither muted nor recorded, gives "dropCall", "muteCall",
        // "startRecordCall", "initiateInquiry" and "parkContact". With a second call on hold, the
        // last two give way to the functions that work on both calls.
        f << QStringLiteral("dropCall") << (active->Muted ? QStringLiteral("unmuteCall") : QStringLiteral("muteCall"))
          << (active->Recording ? QStringLiteral("stopRecordCall") : QStringLiteral("startRecordCall"));
        if (active->C.Type == QLatin1String("outbound"))
            f << QStringLiteral("cancelOutCall");
        if (onHold)
            f << QStringLiteral("cancelInquiry") << QStringLiteral("transferContact") << QStringLiteral("makeConference")
              << QStringLiteral("retrieveContact") << QStringLiteral("alternateCalls");
        else
            f << QStringLiteral("initiateInquiry") << QStringLiteral("parkContact");
    } else if (active && active->Media == QLatin1String("chat")) {
        // This class offers "sendChatEntry" but sets no handler for it; the chat service does
        // that.
        f << QStringLiteral("sendChatEntry") << QStringLiteral("dropContact") << QStringLiteral("parkContact");
    } else if (active) {
        f << QStringLiteral("dropContact") << QStringLiteral("parkContact") << QStringLiteral("neverArrived")
          << WorkItemFunctions(*active);
    }
    for (const TModelContact& c : FContacts)
        if (c.C.Status == QLatin1String("parked")) {
            f << QStringLiteral("activateContact");
            // One mention is enough, however many contacts are parked.
            break;
        }

    if (wrapup)
        f << QStringLiteral("terminateWrapup");
    for (const TModelContact& c : FContacts)
        if (!c.Offered && c.C.Status == QLatin1String("wrapup") && StaysForFeedback(c.C.Type))
            f << FeedbackWrapupFunctions();
    // Needs exactly two contacts, one of them active. The model's own steps do not set "allowed",
    // so such a contact comes from SetContacts.
    if (FContacts.size() == 2 && active)
        for (const TModelContact& c : FContacts)
            if (c.C.Assoc == QLatin1String("allowed"))
                f << QStringLiteral("assocCalls");
    if (FRepeatContact)
        f << QStringLiteral("cancelRepeat");
    // Extras come after the derived functions, and one that is already listed is not repeated.
    for (const QString& e : FExtraFunctions)
        if (!f.contains(e))
            f << e;
    // These depend on the medium of the active contact; without an active contact the search is
    // replaced by the end iterator and nothing is added.
    if (const auto m = active ? FMediaFunctions.find(active->Media) : FMediaFunctions.end(); m != FMediaFunctions.end())
        for (const QString& e : m->second)
            if (!f.contains(e))
                f << e;
    return f;
}

// Building a state is not free of effects, although the method is const: it stores the last status
// and uses up the wrap-up mark. A state built and then thrown away would take the timer start or
// the wrap-up times from the next one sent.
TCcState TCcContactModel::StateLocked(bool Unlock) const
{
    TCcState s;
    s.Unlock = Unlock;
    s.Functions = FunctionsLocked();
    bool busy = false, wrapup = false;
    for (const TModelContact& c : FContacts) {
        busy = busy || (!c.Offered && c.C.Status == QLatin1String("active"));
        wrapup = wrapup || (!c.Offered && c.C.Status == QLatin1String("wrapup"));
    }
    // The first match wins: a paused agent with an active call is "paused", and an active call
    // hides a contact in wrap-up. A call that is only on hold or offered leaves the agent "ready".
    s.StateName = FPaused ? QStringLiteral("paused")
                  : busy  ? QStringLiteral("onCall")
                  : wrapup ? QStringLiteral("wrapup")
                           : QStringLiteral("ready");
    s.AgentStatus = s.StateName;
    // The status clock starts again with every new status, as a server's does.
    s.StartStatusTimer = *s.AgentStatus != FLastStatus;
    // Going from "ready" to "onCall" starts the clock; the next state, still "onCall", finds the
    // same name here and does not.
    FLastStatus = *s.AgentStatus;
    if (FWrapupStarted) {
        const TCcSettings st = FServer.Settings();
        s.WrapupTime = st.WrapupTime;
        s.WrapupExtensions = st.WrapupExtensions;
        s.ExtensionTime = st.ExtensionTime;
        // Cleared at once, so later states during the same wrap-up do not carry the times again.
        FWrapupStarted = false;
    }
    // Set only while Offer builds its text, so other states leave the field at its default.
    if (FStartAutoAnswer)
        s.StartAutoAnswer = true;
    s.FeedbackTypes = FFeedbackTypes;
    s.ReestablishLaterMinutes = FReestablishLaterMinutes;
    s.WithContactList = true;
    for (const TModelContact& c : FContacts)
        s.Contacts.push_back(c.C);
    return s;
}

QString TCcContactModel::StateTextLocked(bool Unlock) const
{
    return StateLocked(Unlock).Text();
}

QString TCcContactModel::WorkLevelAnswerLocked(const TVevodavevMsg& Msg) const
{
    // The services as asked for, in the request's order, and its custom level's name.
    TCcState s = StateLocked(true);
    // A request without a key-value list names no services, which makes the level "private".
    if (Msg.Data()->Count() > 0 && Msg.Data()->GetItemType(0) == itKeyValueList) {
        const TKeyValueList& head = *Msg.Data()->GetAsKeyValueList(0);
        for (int i = 0; i < head.Count(); ++i) {
            const QString name = head.GetName(i);
            if (name == QLatin1String("customWorkLevel"))
                s.CustomWorkLevel = head.GetAsString(i);
            else
                s.ServiceLevels.append({name, head.GetAsString(i)});
        }
    }
    // Worked out after the loop, from the collected services. The custom level's name is kept
    // apart from them and so does not count as a service. The level is put in this answer and not
    // stored.
    s.WorkLevel = LevelOf(s.ServiceLevels);
    return s.Text();
}

QString TCcContactModel::ServiceDomainStatusTextLocked() const
{
    auto status = std::make_unique<TMetaList>(QStringLiteral("serviceDomainStatus"));
    auto head = std::make_unique<TKeyValueList>();
    head->SetAsBool(QStringLiteral("unLock"), true);
    status->SetAsKeyValueList(0, std::move(head));
    // Item 0 is the head, so the services start at 1. With the constructor's services
    // "callIncPush" is item 1 and holds "d_support" as true.
    int index = 1;
    for (const TCcServiceDomains& service : FServiceDomains) {
        auto domains = std::make_unique<TKeyValueList>();
        for (const auto& [name, on] : service.Domains)
            domains->SetAsBool(name, on);
        auto list = std::make_unique<TMetaList>(service.Service);
        list->SetAsKeyValueList(0, std::move(domains));
        status->SetAsMetaList(index++, std::move(list));
    }
    return Head + status->APIText() + QLatin1Char('}');
}

// Goes through StateLocked, so asking for the text counts as building a state, with the effects
// that has on the status clock and wrap-up times.
QString TCcContactModel::StateText(bool Unlock) const
{
    std::lock_guard lock(FLock);
    return StateTextLocked(Unlock);
}

void TCcContactModel::Offer(const TCcOffer& O)
{
    QString text;
    {
        std::lock_guard lock(FLock);
        TModelContact c;
        // An id of 0 asks for a fresh one.
        c.C.ContactId = O.ContactId ? O.ContactId : NewId();
        c.C.Type = O.Type;
        c.C.Assoc = QStringLiteral("notAllowed");
        // Placed ahead of the offer's own data. ContactData returns the first match, so a second
        // "media" pair in the offer would not be the one it finds.
        c.C.Data = {{QStringLiteral("media"), O.Media}, {QStringLiteral("distribution"), O.Distribution}};
        c.C.Data += O.Data;
        c.Offered = true;
        c.Media = O.Media;
        // Offering an id again replaces the old contact and puts the new one at the end of the
        // list, instead of listing the id twice.
        Remove(c.C.ContactId);
        FContacts.push_back(c);
        FStartAutoAnswer = O.StartAutoAnswer;
        text = StateTextLocked(false);
        // Taken back before the lock is released, so the auto-answer request goes out with this
        // offer alone.
        FStartAutoAnswer = false;
    }
    Push(text);
}

void TCcContactModel::OfferCall(const TCcOffer& O) { Offer(O); }

void TCcContactModel::OfferMail(int ContactId, bool StartAutoAnswer)
{
    TCcOffer o;
    o.ContactId = ContactId;
    o.Type = QStringLiteral("emailserver");
    o.Media = QStringLiteral("email");
    o.StartAutoAnswer = StartAutoAnswer;
    Offer(o);
}

void TCcContactModel::OfferChat(const TCcOffer& O)
{
    // Works on a copy, because type and media are set to chat whatever the caller put there.
    TCcOffer o = O;
    o.Type = QStringLiteral("chat");
    o.Media = QStringLiteral("chat");
    Offer(o);
}

void TCcContactModel::OfferChat(int ContactId, bool StartAutoAnswer)
{
    TCcOffer o;
    o.ContactId = ContactId;
    o.Type = QStringLiteral("chat");
    o.Media = QStringLiteral("chat");
    o.StartAutoAnswer = StartAutoAnswer;
    Offer(o);
}

void TCcContactModel::SetContacts(const std::vector<TCcContact>& Contacts)
{
    // Replaces the whole list and sends nothing; SendState tells the agent.
    std::lock_guard lock(FLock);
    FContacts.clear();
    for (const TCcContact& c : Contacts) {
        TModelContact m;
        m.C = c;
        // The medium decides which functions are offered, so it is taken from the contact's data.
        // If "media" occurs twice, the last one counts.
        for (const auto& d : c.Data)
            if (d.first == QLatin1String("media"))
                m.Media = d.second;
        FContacts.push_back(m);
    }
}

void TCcContactModel::SetPushUser(const QString& UserName)
{
    std::lock_guard lock(FLock);
    // An empty name makes Push hand its texts to the server without naming a user.
    FPushUser = UserName;
}

void TCcContactModel::Push(const QString& Text)
{
    QString user;
    {
        std::lock_guard lock(FLock);
        // The name is copied so that the server is called without FLock held.
        user = FPushUser;
    }
    if (user.isEmpty())
        FServer.Send(Text);
    else
        FServer.SendToUser(user, Text);
}

void TCcContactModel::SendState()
{
    // Does not unlock, because it answers no request.
    Push(StateText(false));
}

void TCcContactModel::PushContactDataKeyChanged(int ContactId, const QString& Key, const QString& Value)
{
    {
        std::lock_guard lock(FLock);
        if (TModelContact* c = Find(ContactId)) {
            bool found = false;
            for (auto& d : c->C.Data)
                if (d.first == Key) {
                    // Updates the model as well as telling the agent, so the next state lists the
                    // new value and does not bring back the old one.
                    d.second = Value;
                    found = true;
                }
            if (!found)
                c->C.Data.append({Key, Value});
        }
    }
    auto echo = std::make_unique<TMetaList>(QStringLiteral("contactDataKeyChanged"));
    auto e = std::make_unique<TKeyValueList>();
    e->SetAsBool(QStringLiteral("unLock"), false);
    e->SetAsInteger(QStringLiteral("contactId"), ContactId);
    e->SetAsIdentifier(QStringLiteral("keyName"), Key);
    e->SetAsLiteral(QStringLiteral("newValue"), Value);
    echo->SetAsKeyValueList(0, std::move(e));
    Push(Head + echo->APIText() + QLatin1Char('}'));
}

void TCcContactModel::Script(const QString& Identifier, TCcAnswerKind Kind, const QString& Reason, int Count)
{
    std::lock_guard lock(FLock);
    // Entries queue up per identifier. One refusal with count 1 followed by a silence with count 2
    // means the first request is refused, the next two get no answer, and the fourth takes its
    // normal course.
    FScript[Identifier].push_back({Kind, Reason, Count});
}

void TCcContactModel::SetExtraFunctions(const QStringList& Functions)
{
    std::lock_guard lock(FLock);
    // Replaces the earlier extras; the agent learns of it with the next state.
    FExtraFunctions = Functions;
}

void TCcContactModel::SetMediaFunctions(const QString& Media, const QStringList& Functions)
{
    std::lock_guard lock(FLock);
    FMediaFunctions[Media] = Functions;
}

void TCcContactModel::SetFeedbackTypes(const std::optional<QStringList>& Types, std::optional<int> ReestablishLaterMinutes)
{
    std::lock_guard lock(FLock);
    // Each state carries these from now on, until a "feedback" request clears them or new ones are
    // set.
    FFeedbackTypes = Types;
    FReestablishLaterMinutes = ReestablishLaterMinutes;
}

void TCcContactModel::SetPaused(bool Paused)
{
    std::lock_guard lock(FLock);
    // Sends nothing by itself; the agent sees the change in the next state.
    FPaused = Paused;
}

void TCcContactModel::SetServiceDomains(const std::vector<TCcServiceDomains>& Services)
{
    std::lock_guard lock(FLock);
    FServiceDomains = Services;
}

std::vector<TCcServiceDomains> TCcContactModel::ServiceDomains() const
{
    std::lock_guard lock(FLock);
    return FServiceDomains;
}

void TCcContactModel::SetLogoutResult(const QString& Result)
{
    std::lock_guard lock(FLock);
    // While the result is empty a "logoutStatusRequest" is recorded but gets no answer.
    FLogoutResult = Result;
}

std::vector<TCcRequest> TCcContactModel::Received() const
{
    std::lock_guard lock(FLock);
    // A copy, in order of arrival, which also holds requests that came in through TakeAnswer, such
    // as chat entries.
    return FReceived;
}

std::vector<TCcContact> TCcContactModel::Contacts() const
{
    std::lock_guard lock(FLock);
    std::vector<TCcContact> r;
    // Hands out only the listed part of each contact; whether it is offered, muted or recorded
    // stays inside the model.
    for (const TModelContact& c : FContacts)
        r.push_back(c.C);
    return r;
}

QStringList TCcContactModel::Functions() const
{
    std::lock_guard lock(FLock);
    return FunctionsLocked();
}

} // namespace ccsim
