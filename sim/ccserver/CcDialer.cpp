/*
 * Plays a dialer as a state machine over FPhase: a connect request leads to Connecting, a timer or
 * Verify() to Verifying, and the agent's confirmation to Connected or back to NotConnected.
 * StateLocked turns the phase, the campaign and the contact model's contacts into the state to
 * send. FLock guards phase, campaigns and delay; texts are made under it and sent after it is
 * released. The second half reads scenario lines and finds a server's dialer again through a map
 * of weak pointers.
 */
#include "sim/ccserver/CcDialer.h"

#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcInstantMessages.h"
#include "sim/ccserver/CcServer.h"

#include "agent/link/protocol/VevodavevAPIU.h"

#include <map>

namespace ccsim {

namespace {

const QString Head = QStringLiteral("{[event~ok~\"F\"]~");
const QString DialerService = QStringLiteral("callCampDialer");

} // namespace

TCcDialer::TCcDialer(TCcServer& Server, TCcContactModel& Model) : FServer(Server), FModel(Model)
{
    // Comes before the handlers are set, so the first "connectDialer" already finds campaigns to
    // check against.
    SetCampaigns({{QStringLiteral("Spring"), true}, {QStringLiteral("Winter"), false}});
    for (const QString& id : Requests())
        Server.SetHandler(id, [this](TCcSession& S, const TVevodavevMsg& M) { Handle(S, M); });
}

QStringList TCcDialer::Requests()
{
    return {QStringLiteral("connectDialer"), QStringLiteral("dialerConnectionVerified")};
}

void TCcDialer::SetCampaigns(const QList<QPair<QString, bool>>& Campaigns)
{
    {
        std::lock_guard lock(FLock);
        FCampaigns = Campaigns;
    }
    // The server reports them as the dialer service's domains.
    std::vector<TCcServiceDomains> services = FModel.ServiceDomains();
    // Replaces just the dialer service's entry; the domains other services have in the model stay.
    // FLock is released by now, so the model is not called under it here.
    std::erase_if(services, [](const TCcServiceDomains& S) { return S.Service == DialerService; });
    services.push_back({DialerService, Campaigns});
    FModel.SetServiceDomains(services);
}

void TCcDialer::SetVerifyDelay(int Ms)
{
    std::lock_guard lock(FLock);
    FVerifyDelay = Ms;
}

TCcDialer::TPhase TCcDialer::Phase() const
{
    std::lock_guard lock(FLock);
    return FPhase;
}

QString TCcDialer::Campaign() const
{
    std::lock_guard lock(FLock);
    return FCampaign;
}

TCcState TCcDialer::State(bool Unlock) const
{
    std::lock_guard lock(FLock);
    return StateLocked(Unlock);
}

QString TCcDialer::DomainLocked() const
{
    if (FPhase == TPhase::NotConnected)
        return QStringLiteral("notConnected");
    // An empty campaign is the personal queue. While disconnecting the campaign is still set, so
    // the states go on naming it until the agent answers.
    return FCampaign.isEmpty() ? QStringLiteral("undefined") : FCampaign;
}

// The caller holds FLock, and the model is asked for functions and contacts meanwhile. The model
// must therefore not call back into a dialer method that takes FLock.
TCcState TCcDialer::StateLocked(bool Unlock) const
{
    TCcState s;
    s.StateName = QStringLiteral("ready");
    s.Unlock = Unlock;
    // The contacts and the functions the switch grants for them, then the dialer's step.
    QStringList functions = FModel.Functions();
    switch (FPhase) {
    case TPhase::NotConnected:
        functions << QStringLiteral("connectDialer");
        break;
    case TPhase::Connecting:
        functions << QStringLiteral("dialerConnecting");
        break;
    case TPhase::Verifying:
        functions << QStringLiteral("verifyDialerConnection");
        break;
    case TPhase::Connected:
        functions << QStringLiteral("showCampStat") << QStringLiteral("dialerCalling");
        break;
    case TPhase::Disconnecting:
        functions << QStringLiteral("verifyDialerDisconnected");
        break;
    }
    s.Functions = functions;
    s.DialerDomain = DomainLocked();
    // Logged in on the dialer service at the demo agent's queue level.
    s.WorkLevel = QStringLiteral("queue");
    s.CustomWorkLevel = QStringLiteral("cwlQueue");
    s.ServiceLevels = {{DialerService, QStringLiteral("true")}};
    s.WithContactList = true;
    s.Contacts = FModel.Contacts();
    return s;
}

void TCcDialer::Handle(TCcSession& S, const TVevodavevMsg& Msg)
{
    TCcRequest r;
    r.Identifier = Msg.Data()->Identifier();
    // Without a leading key-value list the request has no fields: "connectDialer" then means the
    // personal queue, and "dialerConnectionVerified" counts as not connected.
    if (Msg.Data()->Count() > 0 && Msg.Data()->GetItemType(0) == itKeyValueList) {
        const TKeyValueList& head = *Msg.Data()->GetAsKeyValueList(0);
        for (int i = 0; i < head.Count(); ++i)
            r.Fields[head.GetName(i)] = head.GetAsString(head.GetName(i));
    }
    // Recorded and scripted by the contact model.
    QString reason;
    const TCcAnswerKind kind = FModel.TakeAnswer(r, reason);
    // Returns before the phase is touched, so an unanswered request leaves the dialer where it
    // was.
    if (kind == TCcAnswerKind::Silence)
        return;
    QString answer;
    // Stays -1 unless a connection starts, so a refusal or a confirmation schedules no verifying
    // state.
    int verifyDelay = -1;
    {
        std::lock_guard lock(FLock);
        if (r.Identifier == QLatin1String("connectDialer")) {
            const QString campaign = r.Field(QStringLiteral("domainName"));
            // The personal queue needs no entry in the list. The login flag plays no part: with
            // the default campaigns both "Spring" and "Winter" are known.
            bool known = campaign.isEmpty();
            for (const auto& [name, on] : FCampaigns)
                known = known || name == campaign;
            // A dialer connects only from the selecting step, and only to a campaign it runs.
            if (kind == TCcAnswerKind::Switch && known && FPhase == TPhase::NotConnected) {
                FCampaign = campaign;
                FPhase = TPhase::Connecting;
                verifyDelay = FVerifyDelay;  // negative: Verify() sends it
                answer = StateLocked(true).Text();
            } else {
                answer = RefusalText(r.Identifier, kind == TCcAnswerKind::Refuse ? reason : QStringLiteral("notAllowed"),
                                     QString());
            }
        } else if (kind == TCcAnswerKind::Refuse) {
            answer = RefusalText(r.Identifier, reason, QString());
        } else {
            const bool connected = r.Field(QStringLiteral("connected")) == QLatin1String("true");
            // Only a "true" while verifying connects. Any other answer, in whatever phase, goes
            // back to NotConnected and forgets the campaign; a timer still running then finds the
            // dialer no longer connecting and sends nothing.
            if (connected && FPhase == TPhase::Verifying) {
                FPhase = TPhase::Connected;
            } else {
                FPhase = TPhase::NotConnected;
                FCampaign.clear();
            }
            answer = StateLocked(true).Text();
        }
    }
    S.Send(answer);
    if (verifyDelay < 0)
        return;
    // Also used for a delay of 0, so the verifying state is a message of its own after the
    // connecting one. The phase is checked when the timer fires, not now.
    S.Server().Later(verifyDelay, [this](TCcSession& Now) {
        const QString text = VerifyText();
        if (!text.isEmpty())
            Now.Send(text);
    });
}

// Tests and changes the phase under one lock, so when the timer and Verify() both come, the second
// finds Verifying and gets an empty text to skip.
QString TCcDialer::VerifyText()
{
    std::lock_guard lock(FLock);
    if (FPhase != TPhase::Connecting)
        return QString();
    FPhase = TPhase::Verifying;
    return StateLocked(false).Text();
}

void TCcDialer::Verify()
{
    const QString text = VerifyText();
    if (!text.isEmpty())
        FServer.Send(text);
}

// Works from any phase and keeps FCampaign, so the state still carries the dialer domain; the
// agent's answer to it clears the campaign in Handle.
void TCcDialer::Disconnect()
{
    QString text;
    {
        std::lock_guard lock(FLock);
        FPhase = TPhase::Disconnecting;
        text = StateLocked(false).Text();
    }
    FServer.Send(text);
}

void TCcDialer::CampInfo(int CallsInProgress, int ReadyAgents)
{
    // The arg calls bind to the second literal before the +, so Head is not searched for
    // placeholders.
    FServer.Send(Head + QStringLiteral("campInfo=[(unLock=false~callsInProgress=%1~readyAgents=%2)]}")
                            .arg(CallsInProgress)
                            .arg(ReadyAgents));
}

// ---- scenario files

namespace {

std::mutex DialersLock;
// The weak pointer keeps the map from holding a dialer alive. The serial tells a server from an
// earlier one that had the same address.
struct TInstalledDialer {
    std::uint64_t Serial = 0;
    std::weak_ptr<TCcDialer> Object;
};
std::map<const TCcServer*, TInstalledDialer> Dialers;

} // namespace

std::shared_ptr<TCcDialer> ScenarioDialer(TCcServer& Server)
{
    std::lock_guard lock(DialersLock);
    const auto it = Dialers.find(&Server);
    // Null in three cases: nothing installed, an entry left by an earlier server at this address,
    // or a dialer that is gone.
    return it == Dialers.end() || it->second.Serial != Server.Serial() ? nullptr : it->second.Object.lock();
}

bool IsDialerAction(const QString& Verb)
{
    return Verb == QLatin1String("dialer") || Verb == QLatin1String("campinfo");
}

bool ParseDialerAction(TCcServer& Server, const QString& Verb, const QString& Rest, TCcAction& Action,
                       QString& Error)
{
    const std::shared_ptr<TCcDialer> dialer = ScenarioDialer(Server);
    if (!dialer) {
        Error = QStringLiteral("\"%1\" needs \"dialer on\" first").arg(Verb);
        return false;
    }
    // The action keeps a weak pointer, so one that runs after the dialer is gone does nothing.
    const std::weak_ptr<TCcDialer> weak = dialer;
    const QStringList w = Rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (Verb == QLatin1String("dialer")) {
        // The whole word list is compared, so "disconnect now" is refused like an empty rest.
        if (w != QStringList{QStringLiteral("disconnect")}) {
            Error = QStringLiteral("dialer takes disconnect");
            return false;
        }
        Action = [weak](TCcSession&) {
            if (auto d = weak.lock())
                d->Disconnect();
        };
        return true;
    }
    // ok guards each step: "3 x" passes the count, reads 3 and fails on the second number; "3"
    // fails at once and at() is not reached.
    bool ok = w.size() == 2;
    const int calls = ok ? w.at(0).toInt(&ok) : 0;
    const int ready = ok ? w.at(1).toInt(&ok) : 0;
    if (!ok) {
        Error = QStringLiteral("campinfo takes CALLS READY");
        return false;
    }
    Action = [weak, calls, ready](TCcSession&) {
        if (auto d = weak.lock())
            d->CampInfo(calls, ready);
    };
    return true;
}

bool ParseDialerLine(TCcServer& Server, const QString& Rest, QString& Error)
{
    const std::shared_ptr<TCcContactModel> model = ScenarioContactModel(Server);
    QStringList w = Rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // value(0) gives an empty text for an empty line, where at(0) would be out of range.
    if (w.value(0) != QLatin1String("on")) {
        Error = QStringLiteral("dialer takes on [delay=MS] [campaigns=NAME:on,NAME:off]");
        return false;
    }
    if (!model) {
        Error = QStringLiteral("\"dialer on\" needs \"contacts on\" first");
        return false;
    }
    int delay = 0;
    // Tells an absent "campaigns=", which keeps the dialer's list, from one with nothing after it,
    // which empties the list.
    std::optional<QList<QPair<QString, bool>>> campaigns;
    for (const QString& word : w.mid(1)) {
        bool ok = false;
        if (word.startsWith(QLatin1String("delay="))) {
            // Skips the six characters of "delay=": "delay=250" gives 250. Negative values are
            // refused, so a scenario's dialer does not wait for Verify().
            delay = word.mid(6).toInt(&ok);
            ok = ok && delay >= 0;
        } else if (word.startsWith(QLatin1String("campaigns="))) {
            campaigns.emplace();
            ok = true;
            for (const QString& c : word.mid(10).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QStringList nv = c.split(QLatin1Char(':'));
                // ok stays false once an item is bad: "Spring:on,Winter" fails at the second item,
                // which has no colon.
                ok = ok && nv.size() == 2 && !nv.at(0).isEmpty()
                     && (nv.at(1) == QLatin1String("on") || nv.at(1) == QLatin1String("off"));
                if (ok)
                    campaigns->append({nv.at(0), nv.at(1) == QLatin1String("on")});
            }
        }
        // Also catches an unknown word, as ok starts false for each one. The dialer is touched
        // only after the loop, so a refused line changes nothing.
        if (!ok) {
            Error = QStringLiteral("dialer on takes delay=MS and campaigns=NAME:on,NAME:off: \"%1\"").arg(word);
            return false;
        }
    }
    // A second "dialer on" reuses the installed dialer: its delay goes back to 0 unless given
    // again, its campaigns stay unless named.
    std::shared_ptr<TCcDialer> dialer = ScenarioDialer(Server);
    if (!dialer) {
        // The dialer works on the model's contacts: it holds the model as long as it lives.
        dialer = std::shared_ptr<TCcDialer>(new TCcDialer(Server, *model), [model](TCcDialer* D) { delete D; });
        {
            std::lock_guard lock(DialersLock);
            Dialers[&Server] = {Server.Serial(), dialer};
        }
        // Held by the server from now on.
        Server.On(QStringLiteral("connect"), [dialer](TCcSession&) {});
    }
    dialer->SetVerifyDelay(delay);
    if (campaigns)
        dialer->SetCampaigns(*campaigns);
    return true;
}

} // namespace ccsim
