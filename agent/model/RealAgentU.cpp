/*
 * Turns the rows of a status query into agent objects and formats them for display.
 * TAgentList::FillFromDB sets the filter on a dataset held by the data module, opens it, checks
 * the procedure's return value and has TRealAgent::CreateFromCDS copy each row into an object.
 * Presence stop times are kept as the text received; StopTime parses them when DisplayTime or
 * DisplayFullTime is called.
 */
#include "agent/model/RealAgentU.h"

#include "agent/model/AgentDataModule.h"
#include "agent/model/DBConstsU.h"
#include "agent/model/ModelDBU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"

#include "platform/appserver/ClientDataSet.h"

#include <QDateTime>

#include <exception>

namespace
{

QString Text(appserver::TClientDataSet& CDS, const char* Column)
{
    return CDS.FieldByName(QString::fromLatin1(Column)).AsString();
}

bool Flag(appserver::TClientDataSet& CDS, const char* Column)
{
    // Exactly 1 counts as true; any other number reads as false.
    return CDS.FieldByName(QString::fromLatin1(Column)).AsInteger() == 1;
}

QDateTime StopTime(const QString& Text)
{
    // "yyyyMMdd HH:mm:ss" read as date and time apart: the date-time parser converts to local time
    // at every step (a time-zone look-up each), which costs a grid of 2,000 agents most of its fill.
    const QString t = Text.trimmed();
    // Eight date digits, a space at index 8 and eight time characters from index 9 make 17. The
    // length is tested first, so at(8) cannot read past the end of a short or empty text.
    if (t.size() != 17 || t.at(8) != QLatin1Char(' '))
        return QDateTime();
    const QDate d = QDate::fromString(t.left(8), QStringLiteral("yyyyMMdd"));
    const QTime h = QTime::fromString(t.mid(9), QStringLiteral("HH:mm:ss"));
    // Both parts must parse: a valid date with an hour of 25 gives an invalid QDateTime, which the
    // display methods turn into an empty text.
    return d.isValid() && h.isValid() ? QDateTime(d, h) : QDateTime();
}

void SetName(appserver::TParam& P, TQxObject* Object)
{
    if (Object)
        P.SetAsString(Object->DBName());
    else {
        // No object means the filter item is not given. The parameter is emptied and then marked
        // as bound, so it counts as deliberately set to null and not as forgotten.
        P.Clear();
        P.SetBound(true);
    }
}

} // namespace

TRealAgent::TRealAgent(const QString& UserName, const QString& GivenName, const QString& SurName,
                       const QString& AgentStatus, const QString& Worklevel)
    : TQxObject(QString(), UserName, nullptr, GivenName + QLatin1Char(' ') + SurName, false),
      FGivenName(GivenName), FSurName(SurName), FAgentStatus(AgentStatus), FWorklevel(Worklevel)
{
}

// The caller owns the returned agent; FillFromDB passes it straight to the list. The row is read
// but the cursor is not moved.
TRealAgent* TRealAgent::CreateFromCDS(appserver::TClientDataSet& CDS)
{
    auto* a = new TRealAgent(Text(CDS, "agent_name"), Text(CDS, "first_name"), Text(CDS, "last_name"),
                             Text(CDS, "agent_status"), Text(CDS, "worklevel"));
    a->LoggedInCallIncPush = Flag(CDS, "logged_in_call_inc_push");
    a->LoggedInCallIncPull = Flag(CDS, "logged_in_call_inc_pull");
    a->LoggedInCallOutPush = Flag(CDS, "logged_in_call_out_push");
    a->LoggedInCallOutPull = Flag(CDS, "logged_in_call_out_pull");
    a->LoggedInEmailIncPush = Flag(CDS, "logged_in_email_inc_push");
    a->LoggedInEmailIncPull = Flag(CDS, "logged_in_email_inc_pull");
    a->LoggedInCallIncInquiry = Flag(CDS, "logged_in_call_inc_inquiry");
    a->LoggedInCallCampPush = Flag(CDS, "logged_in_call_camp_push");
    a->LoggedInCallCampPull = Flag(CDS, "logged_in_call_camp_pull");
    a->LoggedInCallCampDialer = Flag(CDS, "logged_in_call_camp_dialer");
    a->LoggedInChatIncPush = Flag(CDS, "logged_in_chat_inc_push");
    a->LoggedInChatIncPull = Flag(CDS, "logged_in_chat_inc_pull");
    a->FPresenceTypeId = int(CDS.FieldByName(QStringLiteral("presence_type_id")).AsInteger());
    // Type 0 means no presence message. The comment, stop time and their flags then keep their
    // empty defaults, so DisplayTime returns an empty text.
    if (a->FPresenceTypeId != 0) {
        a->FPresenceComment = Text(CDS, "presence_comment");
        a->FPresenceStopTime = Text(CDS, "presence_stop_time");
        a->FPresenceStopTimePassed = Flag(CDS, "presence_stop_time_passed");
        a->FPresenceStopTimeOtherDay = Flag(CDS, "presence_stop_time_other_day");
    }
    a->FIsRegistered = Flag(CDS, "is_registered");
    a->FCustomWLDBName = Text(CDS, "custom_worklevel_name");
    a->FCustomWLGuiDesc = Text(CDS, "custom_worklevel_gui_desc");
    return a;
}

QString TRealAgent::GetDisplayText() const
{
    return GuiName() + QLatin1Char('(') + DBName() + QLatin1Char(')');
}

void TRealAgent::UpdateGuiName()
{
    // Must build the name as the constructor does, given name first with one space between, or a
    // renamed agent would show differently from a loaded one.
    SetGuiName(FGivenName + QLatin1Char(' ') + FSurName);
}

void TRealAgent::SetGivenName(const QString& Value)
{
    // An equal value returns early, so the agent is not marked as changed for nothing.
    if (Value == FGivenName)
        return;
    // Stored before UpdateGuiName, which rebuilds the GUI name from both name fields.
    FGivenName = Value;
    SetChanged();
    UpdateGuiName();
}

void TRealAgent::SetSurName(const QString& Value)
{
    if (Value == FSurName)
        return;
    FSurName = Value;
    SetChanged();
    UpdateGuiName();
}

QString TRealAgent::DisplayTime() const
{
    const QDateTime t = StopTime(FPresenceStopTime);
    if (!t.isValid())
        return {};
    // A stop time of 14:30 shows as "14:30", but with the other-day flag set the date alone is
    // shown. The flag comes from the server's row; the local clock is not consulted.
    return t.toString(FPresenceStopTimeOtherDay ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("HH:mm"));
}

QString TRealAgent::DisplayFullTime() const
{
    const QDateTime t = StopTime(FPresenceStopTime);
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

TAgentList::TAgentList()
{
    // The list frees its agents, which CreateFromCDS allocates with new. Unsorted, they stay in
    // the order of the rows.
    SetOwnsObjects(true);
    SetSorted(false);
}

// Agents are added to what the list already holds; nothing is cleared here, so a caller that loads
// again must empty the list first or agents will appear twice.
void TAgentList::FillFromDB(const QString& AgentName, TQxObject* SubArea, TQxObject* Domain, TQxObject* Group,
                            TQxObject* Skill, bool IncludeWorkLevelPrivate, bool IncludeUnregistered)
{
    appserver::TClientDataSet& cds = ModelDM().cdsRealGetAllAgentStatusByAgent;
    Log(TLogType::Debug, ClassName(), QStringLiteral("FillFromDB"),
        QStringLiteral("Calling database: ") + cds.Name() + QStringLiteral(" from procedure: ") +
            QStringLiteral("FillFromDB"));
    int code = 0;
    QString fault;
    // Reads the return value and the fault text after the call, whether it succeeded or failed.
    // Its own exceptions are swallowed so that, in the catch block below, a parameter that cannot
    // be read does not replace the error that made the open fail.
    const auto readOutcome = [&] {
        try {
            code = int(cds.Params().ParamByName(ReturnValueParamName()).AsInteger());
            if (const appserver::TParam* f = cds.Params().FindParam(FaultMessageParamDef().Name))
                fault = f->AsString().trimmed();
        } catch (const std::exception&) {
        }
    };
    try {
        // The dataset outlives this call and may still be open from an earlier fill, so it is
        // closed before its parameters are fetched and set. FetchParams has to come before the
        // ParamByName calls, which look the parameters up by name.
        cds.Close();
        cds.FetchParams();
        appserver::TParams& p = cds.Params();
        p.ParamByName(QStringLiteral("@agent_name")).SetAsString(AgentName);
        SetName(p.ParamByName(QStringLiteral("@subarea_name")), SubArea);
        SetName(p.ParamByName(QStringLiteral("@domain_name")), Domain);
        SetName(p.ParamByName(QStringLiteral("@group_name")), Group);
        SetName(p.ParamByName(QStringLiteral("@skill_name")), Skill);
        p.ParamByName(QStringLiteral("@include_worklevel_private"))
            .SetAsInteger(IncludeWorkLevelPrivate ? 1 : 0);
        p.ParamByName(QStringLiteral("@include_unregistered")).SetAsInteger(IncludeUnregistered ? 1 : 0);
        cds.Open();
    } catch (const std::exception& e) {
        readOutcome();
        // A return value other than 0 and -1 is specific enough to become the exception's code.
        // With 0 or -1 the new exception is built from the caught one, which keeps its details.
        if (code != 0 && code != -1)
            throw EQxDatabaseException(code, ClassName(), QStringLiteral("FillFromDB"),
                                       QStringLiteral("cdsRealGetAgentsByStatusAndFilter"), QString(),
                                       nullptr);
        throw EQxDatabaseException::CreateFromException(e, ClassName(), QStringLiteral("FillFromDB"),
                                                        QStringLiteral("cdsRealGetAgentsByStatusAndFilter"),
                                                        QString(), nullptr);
    }
    readOutcome();
    // The open worked, but the procedure can still report a refusal. Here -1 counts as one too,
    // unlike in the catch block above.
    if (code != 0) {
        // The procedure refused: no agents (the grid stays empty), but the refusal is not silent.
        Log(TLogType::Error, ClassName(), QStringLiteral("FillFromDB"),
            QStringLiteral("cdsRealGetAgentsByStatusAndFilter returned %1: %2").arg(code).arg(fault));
        return;
    }
    // There is no call to First: the loop relies on Open leaving the cursor on the first row. An
    // empty result adds nothing.
    for (; !cds.Eof(); cds.Next())
        Add(TRealAgent::CreateFromCDS(cds));
}
