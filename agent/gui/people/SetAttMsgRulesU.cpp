/*
 * Decides what the set-presence dialog offers and sends, without touching any widget. A session
 * gathers what the running agent program provides: type lists, settings, clocks and the send call.
 * The list of presence types is filtered from that session, while the time helpers work on plain
 * day-count values. When the user applies, one set of choices is turned into unsent request
 * messages plus flags, and passing them on is left to the caller. One person and several persons
 * take separate paths there, since single requests can also plan, change or delete a future
 * activity.
 */
#include "agent/gui/people/SetAttMsgRulesU.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/session/CurrentUserU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/SysUtilsU.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

const QString MainDirectory = QStringLiteral("main");

bool IsAgent(const TPerson* P) { return dynamic_cast<const TQxPerson*>(P) != nullptr; }

// A null P or a person who is no agent gives false, because the cast then yields null and
// CasPerson is not called.
bool IsAgentWithMergedPerson(const TPerson* P)
{
    const auto* q = dynamic_cast<const TQxPerson*>(P);
    return q && q->CasPerson();
}

} // namespace

// Without an agent object or a matching user the data fields keep their defaults, but the three
// functions are still set. The list pointers borrow from the user object, so the session must not
// be read after those lists are gone.
TSetAttMsgSession AgentSetAttMsgSession()
{
    TSetAttMsgSession s;
    TQxAgent* agent = QxAgent();
    if (auto* u = agent ? dynamic_cast<TAgentUser*>(agent->AgentUser()) : nullptr) {
        s.AttendanceSystem = u->FCustomerAttendanceSystem;
        s.UcPresenceTypesEnabled = u->FUcPresenceTypesEnabled;
        s.AvailableTypes = u->FAvailableAttendantMessages.get();
        s.UcDirectories = &u->UcDirectories();
        s.AttendantMsgEndTime = u->GetConfig(QStringLiteral("attendantMsgEndTime"));
    }
    // The connection is looked up at each call rather than captured, so a session made earlier
    // uses whichever connection exists when the time is asked for.
    s.DateTimeGetNow = [] {
        TAppSrvConn* conn = AppSrvConn();
        if (!conn)
            throw EQxException(QStringLiteral("TSetAttMsgFrm"), QStringLiteral("DateTimeGetNow"),
                               QStringLiteral("No application server connection"));
        QString now;
        conn->DateTimeGetNow(now);
        return now;
    };
    s.LocalNow = [] { return Now(); };
    // With no agent object the message is destroyed unsent and the caller is not told.
    s.Send = [](std::unique_ptr<TQxMessage> M) {
        if (TQxAgent* a = QxAgent())
            a->Send(std::move(M));
    };
    return s;
}

std::vector<const TAttendantMessage*> OfferedPresenceTypes(const TSetAttMsgSession& Session,
                                                           const std::vector<TPerson*>& Persons,
                                                           TPersonDataSource CasSource, const QString& UcDirName,
                                                           bool FutureMode)
{
    const bool multi = Persons.size() > 1;
    const bool vazad = Persons.size() == 1 && IsAgent(Persons.front());
    bool useUc = false;
    if (Session.UcPresenceTypesEnabled) {
        // Persons.front() is reached only when vazad is true, which implies exactly one person. An
        // empty selection therefore falls to !vazad and gets the UC types when they are enabled.
        if (multi)
            useUc = std::any_of(Persons.begin(), Persons.end(), [&](TPerson* p) { return p->Source() == CasSource; });
        else
            useUc = !vazad || (FutureMode && IsAgentWithMergedPerson(Persons.front()));
    }
    std::vector<const TAttendantMessage*> out;
    if (useUc) {
        const QString name = UcDirName.isEmpty() ? MainDirectory : UcDirName;
        if (Session.UcDirectories)
            for (int i = 0; i < Session.UcDirectories->Count(); ++i) {
                const auto* d = dynamic_cast<const TUcDirectory*>(Session.UcDirectories->Objects(i));
                // The directory name must match exactly, including case; directories without a
                // type list are passed over.
                if (!d || d->DBName() != name || !d->UcAttendantMessageList())
                    continue;
                for (int j = 0; j < d->UcAttendantMessageList()->Count(); ++j)
                    if (const auto* t = dynamic_cast<const TAttendantMessage*>(d->UcAttendantMessageList()->Objects(j)))
                        out.push_back(t);
            }
    } else if (Session.AvailableTypes) {
        for (int i = 0; i < Session.AvailableTypes->Count(); ++i) {
            const TAttendantMessage* t = Session.AvailableTypes->Message(i);
            if (!vazad || t->AllowedWhenLogout)
                out.push_back(t);
        }
    }
    // The stable sort keeps list order among texts that differ only in case.
    std::stable_sort(out.begin(), out.end(), [](const TAttendantMessage* a, const TAttendantMessage* b) {
        return QString::compare(a->GuiName(), b->GuiName(), Qt::CaseInsensitive) < 0;
    });
    return out;
}

QString DurationUnitTextToDurationUnit(const QString& Text) { return TimeUnitIdentifier(TimeUnitOfText(Text)); }

TDateTime PresenceDurationStop(const QString& Unit, int Value, TDateTime Base, const QString& EndTime)
{
    // EndTime shifts the base before the date is cut off, so a late start gains a day. With one
    // day and 07:00, a base of 4 March 10:00 reaches 5 March 17:00 and gives 5 March 00:00; a base
    // of 4 March 18:00 reaches 6 March 01:00 and gives 6 March 00:00.
    if (Unit == QLatin1StringView("day")) {
        TDateTime end = 0;
        if (EndTime.isEmpty() || !TryStrToTime(EndTime, end))
            end = 7 / 24.0;
        // Drops any whole days, leaving only the time of day to add.
        end -= std::trunc(end);
        return std::trunc(Base + Value + end);
    }
    if (Unit == QLatin1StringView("hour"))
        return Base + Value / 24.0;
    if (Unit == QLatin1StringView("minute"))
        return Base + Value / 1440.0;
    return Base + 1 / 24.0;
}

TDateTime NextWholeHourStart(TDateTime Now)
{
    // Whole seconds are used so that the inexact day fractions of a double cannot push an exact
    // hour up to the next one.
    const long long s = std::llround(Now * 86400.0);
    long long next = (s + 3599) / 3600 * 3600;
    // 10:57 rounds to 11:00, only 180 seconds ahead, and becomes 12:00; 10:55 is exactly 300
    // seconds ahead and stays at 11:00. An exact 10:00 rounds to itself and so becomes 11:00.
    if (next - s < 300)
        next += 3600;
    return double(next) / 86400.0;
}

TDateTime StopAfterStart(TDateTime Start, TDateTime Stop)
{
    // Compared by whole seconds: picker values carry no finer part.
    if (std::llround(Stop * 86400.0) <= std::llround(Start * 86400.0))
        return Start + 5 / 1440.0;
    return Stop;
}

TSetAttMsgRequests SetAttMsgRequests(const TSetAttMsgApply& A)
{
    TSetAttMsgRequests r;
    // Remove blanks the type, comment and both times here, so the branches below recognise a
    // removal by the missing type and an empty start.
    const TAttendantMessage* type = A.Remove ? nullptr : A.Type;
    const QString comment = A.Remove ? QString() : A.Comment;
    const QString start = A.Remove ? QString() : A.StartTime;
    const QString stop = A.Remove ? QString() : A.StopTime;
    // A UC type is identified by its text and any other type by its number; the one not used stays
    // empty or zero.
    int msgType = 0;
    QString strId;
    if (const auto* uc = dynamic_cast<const TUcAttendantMessage*>(type))
        strId = uc->CasPresenceGuiDesc();
    else if (type)
        msgType = type->PresenceTypeId();

    if (A.Persons.size() == 1) {
        TPerson* p = A.Persons.front();
        auto* agent = dynamic_cast<TQxPerson*>(p);
        // An agent with a merged directory person is addressed by that person's id and source in
        // future-activity requests. For an agent without one, both stay empty.
        const bool cas = dynamic_cast<TCasBasePerson*>(p) != nullptr;
        QString casId;
        QString casType;
        if (cas) {
            casId = p->RecordID();
            casType = PersonSourceName(p->Source());
        } else if (agent && agent->CasPerson()) {
            casId = agent->CasId();
            casType = PersonSourceName(agent->CasPerson()->Source());
        }
        std::unique_ptr<TQxMessage> m;
        // An existing activity is handled before all other cases. A change carries the new comment
        // and times but not the type, so the type of a planned activity is not altered here.
        if (A.FutureMode && A.Activity && !A.Activity->ActivityId().isEmpty()) {
            Log(TLogType::Debug, QStringLiteral("TSetAttMsgFrm"), QStringLiteral("btnApplyClick"),
                QStringLiteral("FUcFutureActivity.ActivityId is "), {A.Activity->ActivityId()});
            if (!A.Remove)
                m = std::make_unique<MChangeFutureActivity>(casId, casType, A.Activity->ActivityId(), comment, start,
                                                            stop, A.UcDirName);
            else
                m = std::make_unique<MDeleteFutureActivity>(casId, casType, A.Activity->ActivityId(), A.UcDirName);
        } else if (!start.isEmpty()) {
            // A start time without a type creates no message, and both sent flags stay false.
            if (type)
                m = std::make_unique<MAddFutureActivity>(casId, casType, strId, msgType, comment, start, stop,
                                                         A.UcDirName);
        } else if (type && agent) {
            m = std::make_unique<MSetPresenceMessage>(p->RecordID(), type->PresenceTypeId(), comment, stop);
        } else if (type && cas) {
            m = std::make_unique<MSetAttendantMessageCas>(p->RecordID(), casType, A.UcDirName, A.UcDirAccessId,
                                                          QString(), msgType, comment, stop, strId);
        } else if (!type && agent) {
            m = std::make_unique<MClearPresenceMessage>(p->RecordID());
        } else if (!type && cas) {
            m = MSetAttendantMessageCas::CreateClear(p->RecordID(), casType, A.UcDirName, A.UcDirAccessId, QString());
        }
        if (m) {
            r.Messages.push_back(std::move(m));
            r.SentForPerson = true;
        }
        return r;
    }
    if (A.Persons.empty())
        return r;

    // Ids are grouped by source because each multi-person request covers a single source. Persons
    // whose presence cannot be changed are left out, and selection order is kept within a group.
    std::map<TPersonDataSource, QStringList> ids;
    for (TPerson* p : A.Persons)
        if (p->CanChangePresence())
            ids[p->Source()] << p->RecordID();
    // This reference stays valid although the loop below may insert further keys, since a std::map
    // does not move its elements.
    const QStringList& agents = ids[dsAgent];
    const bool skipAgents = A.Persons.back()->Source() == A.CasSource && A.UcPresenceTypesEnabled;
    if (!agents.isEmpty() && !skipAgents) {
        if (type)
            r.Messages.push_back(std::make_unique<MSetPresenceMessageMulti>(type->PresenceTypeId(), comment, stop, agents));
        else
            r.Messages.push_back(std::make_unique<MClearPresenceMessageMulti>(agents));
    }
    // Requests follow this fixed order after the one for agents, whatever the order of selection.
    // An agent, a dsCmg person and a dsMarvin person give three messages: agents, dsMarvin, dsCmg.
    // Persons from other sources get none.
    for (TPersonDataSource s : {dsMarvin, dsCmg, dsTelepo}) {
        const QStringList& list = ids[s];
        if (list.isEmpty())
            continue;
        if (type)
            r.Messages.push_back(std::make_unique<MSetAttendantMessageCasMulti>(
                PersonSourceName(s), A.UcDirName, A.UcDirAccessId, msgType, comment, stop, strId, list));
        else
            r.Messages.push_back(
                MSetAttendantMessageCasMulti::CreateClear(PersonSourceName(s), A.UcDirName, A.UcDirAccessId, list));
    }
    // Stays false when everyone was filtered out, so the caller can tell that nothing is to be
    // sent.
    r.SentForMultiSelect = !r.Messages.empty();
    return r;
}
