/*
 * Keeps the contacts waiting in each domain and answers the agent's requests about them. The
 * constructor routes the identifiers in Handled to Handle, which records or answers a message; an
 * ask goes on to HandleAsk, at once or after a delay, and ends as an offer made through the
 * contact model. Arrive, Leave and Load change the lists from outside. FLock guards the lists,
 * subscriptions, taken ids and recorded input, and is released before a text is sent. In a
 * scenario the contact model comes first, then "waitinglists on", then the actions, which find the
 * lists through Of.
 */
#include "sim/ccserver/CcWaitingListModel.h"

#include "agent/link/Des3EncryptU.h"
#include "agent/link/protocol/VevodavevAPIU.h"

#include <QDateTime>

#include <algorithm>

namespace ccsim {

namespace {

// Opens an event but does not close it: whoever appends the body must also add the final "}".
const QString Head = QStringLiteral(R"({[event~ok~"F"]~)");

// The constructor and Requests both read this table. A new identifier also needs a branch in
// Handle, because Handle ignores an identifier it does not know and the agent would get no answer.
const char* const Handled[] = {"subscribeWL", "unsubscribeWLs", "askForContact", "setServiceDomainStatus",
                               "setDtmfKey",  "sendDtmf",       "sendSms"};

// A refused ask: unlocking, with the contact in the parameter list (the agent hands it back to
// the list that asked).
QString AskFailedText(int ContactId, const QString& Reason)
{
    // Item 0 carries the outcome and item 1 the parameters, so the contact id must stay in the
    // second list and not move up beside the reason.
    auto failed = std::make_unique<TMetaList>(QStringLiteral("operationFailed"));
    auto h = std::make_unique<TKeyValueList>();
    h->SetAsBool(QStringLiteral("unLock"), true);
    h->SetAsLiteral(QStringLiteral("function"), QStringLiteral("askForContact"));
    h->SetAsLiteral(QStringLiteral("reason"), Reason);
    failed->SetAsKeyValueList(0, std::move(h));
    auto p = std::make_unique<TKeyValueList>();
    p->SetAsInteger(QStringLiteral("contactId"), ContactId);
    failed->SetAsKeyValueList(1, std::move(p));
    return Head + failed->APIText() + QLatin1Char('}');
}

// Quoted-printable text (soft breaks "=" CR LF, "=XX" bytes) read back as UTF-8.
QString DecodeQuotedPrintable(const QString& Text)
{
    // Works on bytes, since one UTF-8 character can span several "=XX" groups; decoding waits
    // until the whole text is collected. "a=C3=A9" becomes the bytes 61 C3 A9 and then "aé".
    const QByteArray in = Text.toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '=') {
            out += in[i];
        } else if (in.mid(i + 1, 2) == "\r\n") {
            // Skips CR and LF, while the loop's own increment passes the "=", so a soft break
            // leaves nothing behind.
            i += 2;
        } else if (i + 2 < in.size()) {
            // A group that is not hexadecimal is dropped whole, all three characters. A "=" with
            // fewer than two characters after it does not get here: it is dropped alone and what
            // follows is copied.
            bool ok = false;
            const int b = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok)
                out += char(b);
            i += 2;
        }
    }
    return QString::fromUtf8(out);
}

// Null when the message has no items or its first item is of another kind, so callers must test
// the result.
const TKeyValueList* HeadList(const TVevodavevMsg& Msg)
{
    const TMetaList* d = Msg.Data();
    return d->Count() > 0 && d->GetItemType(0) == itKeyValueList ? d->GetAsKeyValueList(0) : nullptr;
}

// A missing field and an empty one both come back as an empty string; a numeric field read through
// toInt then becomes 0.
QString Field(const TVevodavevMsg& Msg, const QString& Name)
{
    const TKeyValueList* l = HeadList(Msg);
    return l && l->HasItem(Name) ? l->GetAsString(Name) : QString();
}

// Filters a copy, so the waiting contact keeps its full data for a later offer. The fields follow
// the contact's order, not that of Keys, and a key the contact lacks is left out. With no keys,
// just the id and domain remain.
QString Announcement(const TCcWaitingContact& C, const QStringList& Keys)
{
    TCcWaitingContact shown = C;
    shown.Data.clear();
    for (const auto& d : C.Data)
        if (Keys.contains(d.first))
            shown.Data.append(d);
    return AnnounceContactText(shown);
}

// Words apart by blanks; a double-quoted stretch is part of one word and loses its quotes.
QStringList Words(const QString& Text)
{
    // The flag any records that a word has begun even if it holds no characters, so "" yields an
    // empty word. For example, Lob 5 name="A B" gives the three words Lob, 5 and name=A B. An
    // unclosed quote runs to the end of the text.
    QStringList words;
    QString word;
    bool quoted = false, any = false;
    for (const QChar ch : Text) {
        if (ch == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (ch.isSpace() && !quoted) {
            if (any)
                words << word;
            word.clear();
            any = false;
        } else {
            word += ch;
            any = true;
        }
    }
    if (any)
        words << word;
    return words;
}

// One arrival or leaving of "waiting-load", scheduling the next (ids go on from Next; odd ones
// make the oldest contact leave).
struct TLoadStep {
    // Weak, so a step still waiting in the server does not keep the lists alive; once they are
    // gone the chain ends without scheduling another step.
    std::weak_ptr<TCcWaitingLists> Lists;
    TCcServer* Server;
    QString Domain;
    int Next;
    int Ms;
    void operator()(TCcSession&)
    {
        auto lists = Lists.lock();
        if (!lists)
            return;
        // The id is used up by a leaving too. From 100050 on, contact 100050 arrives, step 100051
        // removes the oldest, then 100052 arrives, so the list keeps about the same length.
        const int id = Next++;
        if (id % 2 == 0) {
            lists->Load(Domain, 1, id);
        } else {
            // This is a copy taken under the lock. If another thread removes the oldest contact in
            // the meantime, Leave finds nothing and returns false; the chain goes on either way.
            const auto waiting = lists->Waiting(Domain);
            if (!waiting.empty())
                lists->Leave(Domain, waiting.front().ContactId);
        }
        // Passes on a copy of this step, so Next has to be raised before this point or the same id
        // would be used again.
        Server->Later(Ms, *this);
    }
};

// Guards the table below. Its entries are keyed by the server's address and also hold the server's
// serial, because a later server can be created at the address of a destroyed one.
std::mutex InstalledLock;
std::map<const TCcServer*, std::pair<std::uint64_t, std::weak_ptr<TCcWaitingLists>>> Installed;

} // namespace

TCcWaitingLists::TCcWaitingLists(TCcServer& Server, TCcContactModel& Model) : FServer(Server), FModel(Model)
{
    // The handlers hold a plain this and are not removed here, so the object has to live as long
    // as the server may still call them. ParseWaitingModelLine sees to that by letting the server
    // hold the lists.
    for (const char* id : Handled)
        Server.SetHandler(QLatin1String(id), [this](TCcSession& S, const TVevodavevMsg& M) { Handle(S, M); });
}

QStringList TCcWaitingLists::Requests()
{
    QStringList r;
    for (const char* id : Handled)
        r << QLatin1String(id);
    return r;
}

void TCcWaitingLists::Arrive(const TCcWaitingContact& Contact)
{
    // Filled under the lock and sent after it is released. It stays empty when the domain has no
    // subscriber, which is what the test before Send relies on.
    QString text;
    {
        std::lock_guard lock(FLock);
        auto& list = FWaiting[Contact.Domain];
        // A contact that arrives again under the same id loses its place and goes to the back of
        // the list.
        std::erase_if(list, [&](const TCcWaitingContact& C) { return C.ContactId == Contact.ContactId; });
        list.push_back(Contact);
        // Forgets an earlier booking, so that a later ask for an id that has left again is told
        // "contactNotInDomain" and not "alreadyBooked".
        FTaken.erase(Contact.ContactId);
        // FSubscriptions keeps its records after an unsubscribe, so FSubscribed decides whether
        // anybody is told. The search runs backwards so that the keys of the domain's latest
        // subscription apply, and a single text is sent even if the domain was subscribed several
        // times.
        if (FSubscribed.count(Contact.Domain)) {
            for (auto it = FSubscriptions.rbegin(); it != FSubscriptions.rend(); ++it)
                if (it->Domain == Contact.Domain) {
                    text = Announcement(Contact, it->Keys);
                    break;
                }
        }
    }
    if (!text.isEmpty())
        FServer.Send(text);
}

bool TCcWaitingLists::Leave(const QString& Domain, int ContactId)
{
    bool tell = false;
    {
        std::lock_guard lock(FLock);
        auto& list = FWaiting[Domain];
        // Leaving does not mark the id as taken: a later ask for it is refused as not in the
        // domain, not as booked.
        if (std::erase_if(list, [&](const TCcWaitingContact& C) { return C.ContactId == ContactId; }) == 0)
            return false;
        tell = FSubscribed.count(Domain) > 0;
    }
    if (tell)
        FServer.Send(RemoveContactFromDomainText(Domain, ContactId));
    return true;
}

void TCcWaitingLists::Load(const QString& Domain, int Count, int FirstId)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < Count; ++i) {
        TCcWaitingContact c;
        c.ContactId = FirstId + i;
        c.Domain = Domain;
        // 7919 shares no factor with 10000, so the first 10000 numbers of one call all differ:
        // 0000, 7919, 5838 and so on. A call with a Count of 1, as TLoadStep makes, always gives
        // E-0000.
        c.Data.append({QStringLiteral("Errand"), QStringLiteral("E-%1").arg((i * 7919) % 10000, 4, 10, QLatin1Char('0'))});
        c.Data.append({QStringLiteral("customerName"), QStringLiteral("Customer %1").arg(c.ContactId)});
        // The minus applies before the remainder, so the offset lies between -239 and 0 seconds.
        // For i = 5 it is -37; for i = 35 it is -259 % 240 = -19.
        if (i % 5 == 0)
            c.Data.append({QStringLiteral("colourTime"),
                           now.addSecs(-((i / 5) * 37) % 240).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
        // Arrive takes the lock itself for each contact, so FLock must not be held here, and other
        // changes may come in between two arrivals.
        Arrive(c);
    }
}

std::vector<TCcWaitingContact> TCcWaitingLists::Waiting(const QString& Domain) const
{
    std::lock_guard lock(FLock);
    // Uses find and not the index operator, which would insert an empty list for an unknown domain
    // and cannot be used in a const method.
    const auto it = FWaiting.find(Domain);
    return it == FWaiting.end() ? std::vector<TCcWaitingContact>{} : it->second;
}

void TCcWaitingLists::SetAskDelay(int Ms)
{
    std::lock_guard lock(FLock);
    // Read when an ask arrives, so an ask already waiting keeps the delay it started with.
    FAskDelay = Ms;
}

std::vector<TCcSubscription> TCcWaitingLists::Subscriptions() const
{
    std::lock_guard lock(FLock);
    return FSubscriptions;
}

QStringList TCcWaitingLists::Subscribed() const
{
    std::lock_guard lock(FLock);
    // Comes from a set: sorted by name and without duplicates, not in the order of subscribing.
    return QStringList(FSubscribed.begin(), FSubscribed.end());
}

QString TCcWaitingLists::DtmfDigits() const
{
    std::lock_guard lock(FLock);
    return FDtmfDigits;
}

std::vector<TCcSms> TCcWaitingLists::Sms() const
{
    std::lock_guard lock(FLock);
    return FSms;
}

QStringList TCcWaitingLists::RemoveEverywhereLocked(int ContactId)
{
    QStringList texts;
    // The erase has to stay first in the condition. With the subscription test in front, a contact
    // would remain waiting in domains nobody has subscribed to and could be asked for a second
    // time.
    for (auto& [domain, list] : FWaiting)
        if (std::erase_if(list, [&](const TCcWaitingContact& C) { return C.ContactId == ContactId; }) > 0
            && FSubscribed.count(domain))
            texts << RemoveContactFromDomainText(domain, ContactId);
    return texts;
}

void TCcWaitingLists::Handle(TCcSession& S, const TVevodavevMsg& Msg)
{
    const QString id = Msg.Data()->Identifier();
    const TMetaList& d = *Msg.Data();
    if (id == QLatin1String("subscribeWL")) {
        TCcSubscription sub;
        sub.Domain = Field(Msg, QStringLiteral("domainName"));
        // The key list is optional; without it the contacts are announced with their id and domain
        // alone.
        if (d.Count() > 1 && d.GetItemType(1) == itValueList) {
            const TValueList& keys = *d.GetAsValueList(1);
            for (int i = 0; i < keys.Count(); ++i)
                sub.Keys << keys.GetAsString(i);
        }
        QStringList texts;
        {
            // Subscribing and collecting the waiting contacts happen under one lock. On a first
            // subscription, a contact arriving at the same moment is therefore either in this
            // collection or announced by Arrive, not lost and not sent twice.
            std::lock_guard lock(FLock);
            FSubscriptions.push_back(sub);
            FSubscribed.insert(sub.Domain);
            for (const TCcWaitingContact& c : FWaiting[sub.Domain])
                texts << Announcement(c, sub.Keys);
        }
        for (const QString& t : texts)
            S.Send(t);
    } else if (id == QLatin1String("unsubscribeWLs")) {
        // Sends no answer. The record in FSubscriptions stays, and a message without a name list
        // changes nothing.
        std::lock_guard lock(FLock);
        if (d.Count() > 0 && d.GetItemType(0) == itValueList) {
            const TValueList& names = *d.GetAsValueList(0);
            for (int i = 0; i < names.Count(); ++i)
                FSubscribed.erase(names.GetAsString(i));
        }
    } else if (id == QLatin1String("askForContact")) {
        TCcRequest r;
        r.Identifier = id;
        r.Fields[QStringLiteral("contactId")] = Field(Msg, QStringLiteral("contactId"));
        r.Fields[QStringLiteral("domainName")] = Field(Msg, QStringLiteral("domainName"));
        QString reason;
        // The script is consulted before the lists are looked at, so a refused or unanswered ask
        // leaves the contact waiting.
        const TCcAnswerKind kind = FModel.TakeAnswer(r, reason);
        if (kind == TCcAnswerKind::Silence)
            return;
        const int contactId = r.Field(QStringLiteral("contactId")).toInt();
        if (kind == TCcAnswerKind::Refuse) {
            S.Send(AskFailedText(contactId, reason));
            return;
        }
        const QString domain = r.Field(QStringLiteral("domainName"));
        int delay = 0;
        {
            // The lock covers just this read. HandleAsk locks FLock itself, and as the mutex is
            // not recursive, calling it with the lock held would hang.
            std::lock_guard lock(FLock);
            delay = FAskDelay;
        }
        // The id and domain are copied into the action, and the session is the one passed in when
        // the delay ends. The contact stays in its lists until then, so it may leave or be taken
        // by another ask first.
        if (delay > 0)
            FServer.Later(delay, [this, contactId, domain](TCcSession& Now) { HandleAsk(Now, contactId, domain); });
        else
            HandleAsk(S, contactId, domain);
    } else if (id == QLatin1String("setServiceDomainStatus")) {
        TCcRequest r;
        r.Identifier = id;
        QString reason;
        const TCcAnswerKind kind = FModel.TakeAnswer(r, reason);
        if (kind == TCcAnswerKind::Silence)
            return;
        if (kind == TCcAnswerKind::Refuse) {
            S.Send(OperationFailedText(id, reason));
            return;
        }
        // Edits a copy of the complete list and hands it back at the end, so services the message
        // does not name keep their state.
        std::vector<TCcServiceDomains> services = FModel.ServiceDomains();
        for (int i = 0; i < d.Count(); ++i) {
            if (d.GetItemType(i) != itMetaList)
                continue;
            const TMetaList& l = *d.GetAsMetaList(i);
            QStringList on;
            for (int k = 0; k < l.Count(); ++k)
                on << l.GetAsString(k);
            // Searched anew for each item, since inserting a service can invalidate earlier
            // iterators.
            auto it = std::find_if(services.begin(), services.end(),
                                   [&](const TCcServiceDomains& s) { return s.Service == l.Identifier(); });
            if (it == services.end())
                it = services.insert(services.end(), TCcServiceDomains{l.Identifier(), {}});
            // With A on and B off, a message listing B and C turns A off and B on here, and the
            // next loop adds C as on. An empty list turns all known domains of the service off.
            for (auto& [name, value] : it->Domains)
                value = on.contains(name);
            for (const QString& name : on)
                if (std::none_of(it->Domains.begin(), it->Domains.end(), [&](const auto& p) { return p.first == name; }))
                    it->Domains.append({name, true});
        }
        FModel.SetServiceDomains(services);
        S.Send(ServiceDomainStatusText(services));
        S.Send(FModel.StateText(true));
    } else if (id == QLatin1String("setDtmfKey")) {
        int value = 0;
        // A key that cannot be unwrapped, or that is not a number, leaves the value 0, and XOR
        // with 0 changes no code. No answer is sent in either case.
        try {
            value = TRSACrypto(FServer.PublicKey(), FServer.SecretKey())
                        .Decrypt(Field(Msg, QStringLiteral("encryptionKey")))
                        .toInt();
        } catch (const std::exception&) {
            value = 0;
        }
        std::lock_guard lock(FLock);
        FXorValue = value;
    } else if (id == QLatin1String("sendDtmf")) {
        TCcRequest r;
        r.Identifier = id;
        QString reason;
        const TCcAnswerKind kind = FModel.TakeAnswer(r, reason);
        if (kind == TCcAnswerKind::Silence)
            return;
        if (kind == TCcAnswerKind::Refuse) {
            S.Send(OperationFailedText(id, reason));
            return;
        }
        {
            std::lock_guard lock(FLock);
            // A missing "cryptMethod" counts as masked, because just the exact word "none" means
            // plain.
            const bool masked = Field(Msg, QStringLiteral("cryptMethod")) != QLatin1String("none");
            // The digits are decimal character codes separated by commas. With a masking value of
            // 5, the code 52 gives 52 ^ 5 = 49, the character "1". Digits from later messages are
            // appended.
            for (const QString& code : Field(Msg, QStringLiteral("digits")).split(QLatin1Char(','), Qt::SkipEmptyParts))
                FDtmfDigits += QChar(masked ? code.toInt() ^ FXorValue : code.toInt());
        }
        S.Send(FModel.StateText(true));
    } else if (id == QLatin1String("sendSms")) {
        // Recorded without an answer and without consulting the contact model's script.
        std::lock_guard lock(FLock);
        FSms.push_back({Field(Msg, QStringLiteral("destAddress")),
                        DecodeQuotedPrintable(Field(Msg, QStringLiteral("smsText"))),
                        Field(Msg, QStringLiteral("origAddress"))});
    }
}

void TCcWaitingLists::HandleAsk(TCcSession& S, int ContactId, const QString& Domain)
{
    // Must be entered without FLock held. Lookup, removal and the taken mark share one locked
    // section, so two asks for the same contact cannot both find it.
    QStringList removals;
    TCcWaitingContact asked;
    bool found = false, taken = false;
    {
        std::lock_guard lock(FLock);
        for (const TCcWaitingContact& c : FWaiting[Domain])
            if (c.ContactId == ContactId) {
                // Copied because the removal below erases the element, while its data is still
                // needed for the offer.
                asked = c;
                found = true;
            }
        // Taken ids are kept without their domain, so asking for a booked contact through another
        // domain also gives "alreadyBooked".
        taken = FTaken.count(ContactId) > 0;
        if (found) {
            removals = RemoveEverywhereLocked(ContactId);
            FTaken.insert(ContactId);
        }
    }
    if (!found) {
        S.Send(AskFailedText(ContactId, taken ? QStringLiteral("alreadyBooked") : QStringLiteral("contactNotInDomain")));
        return;
    }
    for (const QString& t : removals)
        S.Send(t);
    TCcOffer o;
    o.ContactId = ContactId;
    o.Distribution = QStringLiteral("pull");
    // The "media" entry steers the offer and is not passed on as contact data; other entries keep
    // their order.
    for (const auto& [name, value] : asked.Data) {
        if (name == QLatin1String("media"))
            o.Media = value;
        else
            o.Data.append({name, value});
    }
    // Other media leave the type at its default.
    if (o.Media == QLatin1String("email"))
        o.Type = QStringLiteral("emailserver");
    else if (o.Media == QLatin1String("chat"))
        o.Type = QStringLiteral("chat");
    // The offer comes first so that the state text is built from a model that already has it.
    FModel.OfferCall(o);
    FServer.Send(FModel.StateText(true));
}

std::shared_ptr<TCcWaitingLists> TCcWaitingLists::Of(TCcServer& Server)
{
    std::lock_guard lock(InstalledLock);
    // A differing serial means the entry belongs to an earlier server at this address; it counts
    // as not installed.
    const auto it = Installed.find(&Server);
    return it == Installed.end() || it->second.first != Server.Serial() ? nullptr : it->second.second.lock();
}

bool IsWaitingModelAction(const QString& Verb)
{
    // ParseWaitingModelAction treats a verb other than "waiting" and "leave" as "waiting-load", so
    // check the verb here before calling it.
    return Verb == QLatin1String("waiting") || Verb == QLatin1String("leave") || Verb == QLatin1String("waiting-load");
}

bool ParseWaitingModelAction(TCcServer& Server, const QString& Verb, const QString& Rest, TCcAction& Action,
                             QString& Error)
{
    const std::shared_ptr<TCcWaitingLists> lists = TCcWaitingLists::Of(Server);
    if (!lists) {
        Error = QStringLiteral("\"%1\" needs \"waitinglists on\" first").arg(Verb);
        return false;
    }
    // The actions capture this weak pointer and do nothing if the lists are gone by the time they
    // run.
    const std::weak_ptr<TCcWaitingLists> weak = lists;
    const QStringList w = Words(Rest);
    // False for fewer than two words, and overwritten by toInt when the second word is not a
    // number, so one flag covers both errors.
    bool ok = w.size() >= 2;
    const int number = ok ? w.at(1).toInt(&ok) : 0;
    if (Verb == QLatin1String("waiting")) {
        if (!ok) {
            Error = QStringLiteral("waiting takes DOMAIN ID [KEY=VALUE ...]");
            return false;
        }
        TCcWaitingContact c;
        c.ContactId = number;
        c.Domain = w.at(0);
        for (qsizetype i = 2; i < w.size(); ++i) {
            const qsizetype eq = w.at(i).indexOf(QLatin1Char('='));
            // Catches both a missing "=" (-1) and an empty key (0). Further "=" signs belong to
            // the value.
            if (eq <= 0) {
                Error = QStringLiteral("waiting's data is KEY=VALUE: \"%1\"").arg(w.at(i));
                return false;
            }
            const QString key = w.at(i).left(eq);
            // A repeated key takes its last value and moves to the end of the data.
            c.Data.removeIf([&](const auto& p) { return p.first == key; });
            c.Data.append({key, w.at(i).mid(eq + 1)});
        }
        Action = [weak, c](TCcSession&) {
            if (auto l = weak.lock())
                l->Arrive(c);
        };
    } else if (Verb == QLatin1String("leave")) {
        if (!ok || w.size() != 2) {
            Error = QStringLiteral("leave takes DOMAIN ID");
            return false;
        }
        const QString domain = w.at(0);
        Action = [weak, domain, number](TCcSession&) {
            if (auto l = weak.lock())
                l->Leave(domain, number);
        };
    } else {
        const double rate = ok && w.size() == 3 ? w.at(2).toDouble(&ok) : 0;
        // N may be 0, which starts with an empty load, and a rate of 0 loads the contacts once
        // without further movement.
        if (!ok || w.size() != 3 || number < 0 || rate < 0) {
            Error = QStringLiteral("waiting-load takes DOMAIN N RATE");
            return false;
        }
        const QString domain = w.at(0);
        TCcServer* server = &Server;
        Action = [weak, server, domain, number, rate](TCcSession&) {
            auto l = weak.lock();
            if (!l)
                return;
            // Ids from 100000 on; arrivals and leavings alternate, each leaving takes the oldest.
            l->Load(domain, number, 100000);
            if (rate <= 0)
                return;
            // The rate counts steps per second, arrivals and leavings together: 4 gives 250 ms,
            // and 2000 would round down to 0 but is held at 1 ms. Ids continue after the loaded
            // ones, so an odd N makes the first step a leaving.
            server->Later(std::max(1, int(1000 / rate)),
                          TLoadStep{weak, server, domain, 100000 + number, std::max(1, int(1000 / rate))});
        };
    }
    return true;
}

bool ParseWaitingModelLine(TCcServer& Server, const QString& Key, const QString& Rest, QString& Error)
{
    if (Key == QLatin1String("servicedomains")) {
        // servicedomains SERVICE:DOMAIN=on,DOMAIN=off ...: what the contact model reports and keeps.
        const std::shared_ptr<TCcContactModel> model = ScenarioContactModel(Server);
        if (!model) {
            Error = QStringLiteral("\"servicedomains\" needs \"contacts on\" first");
            return false;
        }
        // Collected completely before the model is touched, so an error in a later word leaves the
        // model's services as they were.
        std::vector<TCcServiceDomains> services;
        for (const QString& w : Words(Rest)) {
            const qsizetype colon = w.indexOf(QLatin1Char(':'));
            if (colon <= 0) {
                Error = QStringLiteral("servicedomains takes SERVICE:DOMAIN=on,DOMAIN=off ...");
                return false;
            }
            TCcServiceDomains s{w.left(colon), {}};
            for (const QString& d : w.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QStringList nv = d.split(QLatin1Char('='));
                if (nv.size() != 2 || (nv.at(1) != QLatin1String("on") && nv.at(1) != QLatin1String("off"))) {
                    Error = QStringLiteral("a domain is DOMAIN=on or DOMAIN=off: \"%1\"").arg(d);
                    return false;
                }
                s.Domains.append({nv.at(0), nv.at(1) == QLatin1String("on")});
            }
            services.push_back(std::move(s));
        }
        model->SetServiceDomains(services);
        return true;
    }
    if (Key != QLatin1String("waitinglists") || Words(Rest) != QStringList{QStringLiteral("on")}) {
        Error = QStringLiteral("waitinglists takes on");
        return false;
    }
    // A repeated line succeeds without effect; a second object would take over the requests with
    // empty lists.
    if (TCcWaitingLists::Of(Server))
        return true;
    const std::shared_ptr<TCcContactModel> model = ScenarioContactModel(Server);
    if (!model) {
        Error = QStringLiteral("\"waitinglists on\" needs \"contacts on\" first");
        return false;
    }
    // The lists refer to the model by plain reference, so the deleter holds a share of it: the
    // model cannot go before the lists are deleted.
    auto lists = std::shared_ptr<TCcWaitingLists>(new TCcWaitingLists(Server, *model),
                                                  [model](TCcWaitingLists* L) { delete L; });
    {
        std::lock_guard lock(InstalledLock);
        // Replaces an entry left by an earlier server at this address. It is weak, so the table
        // does not prolong the life of the lists.
        Installed[&Server] = {Server.Serial(), lists};
    }
    // Held by the server from now on.
    Server.On(QStringLiteral("connect"), [lists](TCcSession&) {});
    return true;
}

} // namespace ccsim
