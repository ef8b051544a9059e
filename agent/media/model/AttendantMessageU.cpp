/*
 * Builds presence values and finds display names for them. A presence is copied through
 * CopyFromTemplate, which the copy constructor calls and Clone reaches through that constructor. A
 * planned activity is a presence whose type id is worked out from its start time and whose online
 * state is chosen from the attendance system name. The list takes over the presence types handed
 * to it and searches them in index order when asked for the GUI name of a mapped id.
 */
#include "agent/media/model/AttendantMessageU.h"

#include "QxCommon/QxDateTimeU.h"

#include <cmath>
#include <limits>

QString OnlineStateText(TOnlineState State)
{
    switch (State) {
    case osOffline: return QStringLiteral("Offline");
    case osAvailable: return QStringLiteral("Available");
    case osInactive: return QStringLiteral("Inactive");
    case osBeRightBack: return QStringLiteral("Be right back");
    case osAway: return QStringLiteral("Away");
    case osBusy: return QStringLiteral("Busy");
    case osBusyInactive: return QStringLiteral("Busy (Inactive)");
    case osNoDisturb: return QStringLiteral("Do not disturb");
    }
    return QString();
}

TPresenceData::TPresenceData() : TPresenceData(0, QString(), QString(), QString(), 0) {}

TPresenceData::TPresenceData(int PresenceType, const QString& GuiName, const QString& Comment,
                             const QString& StopTime, int AutomaticLogoutTimeMinutes)
    : TPresenceData(PresenceType, GuiName, Comment, StopTime, AutomaticLogoutTimeMinutes, false)
{
}

// No parameter sets the online state: it stays at the member default osOffline until
// SetOnlineState is called, as the TUcFutureActivity constructor does. The type number also goes
// to the base as text, so type 7 is passed as "7".
TPresenceData::TPresenceData(int PresenceType, const QString& GuiName, const QString& Comment,
                             const QString& StopTime, int AutomaticLogoutTimeMinutes, bool Forwarded)
    : TQxObject(QString(), QString::number(PresenceType), nullptr, QString(), true),
      FPresenceType(PresenceType),
      FPresenceComment(Comment),
      FGuiName(GuiName),
      FAutoLogoutDelay(AutomaticLogoutTimeMinutes),
      FForwarded(Forwarded),
      FPresenceStopTime(StopTime)
{
}

TPresenceData::TPresenceData(const TPresenceData& Template, TQxObject* NewOwner) : TQxObject(Template, NewOwner)
{
    CopyFromTemplate(Template);
}

std::unique_ptr<TQxObject> TPresenceData::Clone() const
{
    return std::make_unique<TPresenceData>(*this);
}

void TPresenceData::CopyFromTemplate(const TQxObject& Template)
{
    TQxObject::CopyFromTemplate(Template);
    // The cast gives null for a template that is not a presence; then only the base part is copied
    // and the fields below keep their values. A field added to TPresenceData has to be added here
    // as well, or copies and clones lose it.
    if (auto* p = dynamic_cast<const TPresenceData*>(&Template)) {
        FOnlineState = p->FOnlineState;
        FPresenceType = p->FPresenceType;
        FPresenceComment = p->FPresenceComment;
        FGuiName = p->FGuiName;
        FAutoLogoutDelay = p->FAutoLogoutDelay;
        FForwarded = p->FForwarded;
        FPresenceStopTime = p->FPresenceStopTime;
    }
}

int TUcFutureActivity::TypeIdOfStart(const QString& PresenceStartTime)
{
    TDateTime start = 0;
    if (!TryDBDateTimeStrToDateTime(PresenceStartTime, start))
        return 0;
    // Digits past the third decimal are dropped: 45000.5 gives 45000500 and 45000.1239 gives
    // 45000123. Two starts less than 0.001 apart can therefore get the same id.
    const double id = std::trunc(start * 1000.0);
    // A date far outside the server's range must not overflow the conversion.
    if (id > std::numeric_limits<int>::max() || id < std::numeric_limits<int>::min())
        return 0;
    return static_cast<int>(id);
}

TUcFutureActivity::TUcFutureActivity(const QString& ActivityId, const QString& PresenceGuiDesc,
                                     const QString& PresenceComment, const QString& PresenceStartTime,
                                     const QString& PresenceStopTime, bool Forwarded, bool Modifiable,
                                     bool Recurring, const QString& AttendanceSystem)
    : TPresenceData(TypeIdOfStart(PresenceStartTime), PresenceGuiDesc, PresenceComment, PresenceStopTime, 0,
                    Forwarded),
      FActivityId(ActivityId),
      FPresenceStartTime(PresenceStartTime),
      FModifiable(Modifiable),
      FRecurring(Recurring)
{
    // The comparison is exact and case-sensitive. Forwarded affects the state only for this one
    // system; with any other name the activity is osAway.
    if (AttendanceSystem == QLatin1StringView("telepo"))
        SetOnlineState(Forwarded ? osNoDisturb : osAvailable);
    else
        SetOnlineState(osAway);
}

TAttendantMessage::TAttendantMessage(int PresenceTypeId, const QString& GuiName, const QString& PresenceMappedId,
                                     bool PresenceDurationHard)
    : TQxObject(QString(), QString::number(PresenceTypeId), nullptr, GuiName, false),
      FPresenceTypeId(PresenceTypeId),
      FPresenceMappedId(PresenceMappedId),
      FPresenceDurationHard(PresenceDurationHard)
{
}

TAttendantMessageList::TAttendantMessageList()
{
    SetSorted(false);
    SetOwnsObjects(true);
}

void TAttendantMessageList::AddMessage(std::unique_ptr<TAttendantMessage> Msg)
{
    // Ownership passes to the list, so the pointer is released first and the key is read through
    // m, as Msg is empty by then. Msg must not be null, because DBName is called on it.
    TAttendantMessage* m = Msg.release();
    AddObject(m->DBName(), m);
}

QString TAttendantMessageList::MappedGuiName(const QString& PresenceCasId, bool PresenceHard) const
{
    QString hard;
    QString soft;
    bool hardFound = false;
    bool softFound = false;
    if (!PresenceCasId.isEmpty()) {
        // The walk stops as soon as one hard and one soft type are known. An empty id skips it, so
        // types without a mapped id are never matched by accident.
        for (int i = 0; i < Count() && !(hardFound && softFound); ++i) {
            const TAttendantMessage* m = Message(i);
            if (m->PresenceMappedId() != PresenceCasId)
                continue;
            if (m->PresenceDurationHard() && !hardFound) {
                hard = m->GuiName();
                hardFound = true;
            } else if (!m->PresenceDurationHard() && !softFound) {
                soft = m->GuiName();
                softFound = true;
            }
        }
    }
    // The flags decide, not the texts, so a type that was found with an empty GUI name still wins
    // over the other kind. If only a soft type maps the id, a request for hard returns the soft
    // name; if neither was found, the result is an empty string.
    if (PresenceHard)
        return hardFound ? hard : soft;
    return softFound ? soft : hard;
}
