/*
 * Holds the presence states an agent can choose or be shown, and turns their times and durations
 * into display text. TAttendantMessage objects are built from database rows, gathered in a
 * TAttendantMessageList that owns them, and queried there by work level or by mapped presence id.
 * TPresenceData carries one concrete presence with its stop time as text, parsed only when it is
 * displayed; TUcFutureActivity adds a start time and derives its numeric id from it. Some display
 * values are cached on first use, so a message or list should be completely filled before it is
 * displayed.
 */
#include "agent/model/AttendantMessageU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/SysUtilsU.h"
#include "platform/appserver/ClientDataSet.h"

#include <cmath>
#include <limits>

namespace {

// The short date, a blank and the short time of the user's settings.
QString ShortDateTime(TDateTime Value)
{
    return FormatDateTime(QStringLiteral("ddddd t"), Value);
}

// Compares the formatted dates so that the time of day drops out: 23:59 and 00:01 two minutes
// later count as different days.
bool SameDay(TDateTime A, TDateTime B)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd"), A) == FormatDateTime(QStringLiteral("yyyy-mm-dd"), B);
}

void LogUnconvertible(const QString& Module, const QString& Function, const QString& Text)
{
    Log(TLogType::Error, Module, Function, QStringLiteral("Could not convert string to DateTime"),
        {QStringLiteral("String to convert: ") + Text});
}

TDateTime FromDBTime(const QString& Text)
{
    return DBDateTimeStrToDateTime(Text);
}

TDateTime FromFixedTime(const QString& Text)
{
    return ISODateTimeStrToDateTime(Text);
}

} // namespace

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
    // Reached only by a value outside the enumeration, which gets an empty text.
    return QString();
}

TPresenceData::TPresenceData() : TPresenceData(0, QString(), QString(), QString(), 0) {}

TPresenceData::TPresenceData(int PresenceType, const QString& GuiName, const QString& Comment,
                             const QString& StopTime, int AutomaticLogoutTimeMinutes)
    : TPresenceData(PresenceType, GuiName, Comment, StopTime, AutomaticLogoutTimeMinutes, false)
{
}

// The presence type also serves, as decimal text, as the object's DBName, so type 12 is named
// "12".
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

// Creates exactly a TPresenceData, so a derived class has to override this to keep its own fields
// in the clone.
std::unique_ptr<TQxObject> TPresenceData::Clone() const
{
    return std::make_unique<TPresenceData>(*this);
}

void TPresenceData::CopyFromTemplate(const TQxObject& Template)
{
    TQxObject::CopyFromTemplate(Template);
    // A template of another class is accepted, but then only the base part is copied and the
    // presence fields keep their values.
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

// Shared by all the stop time displays; Function only names the caller in the log. An empty time
// gives an empty text without a log entry, whereas one that cannot be converted is logged and also
// gives an empty text.
QString TPresenceData::StopTimeText(const QString& TheTime, const TStringToDateFunc& ConvFunc,
                                    const QString& Function) const
{
    if (TheTime.isEmpty())
        return QString();
    TDateTime value = 0;
    // A converter may report failure in two ways, by throwing or by returning an invalid value,
    // and both have to end in the same log entry and empty text.
    try {
        value = ConvFunc(TheTime);
    } catch (const std::exception&) {
        LogUnconvertible(ClassName(), Function, TheTime);
        return QString();
    }
    if (!IsValidDateTime(value)) {
        LogUnconvertible(ClassName(), Function, TheTime);
        return QString();
    }
    // A stop at 14:30 today reads "14:30"; on any other day the short date goes in front. In these
    // format strings "nn" means minutes, as "mm" is the month.
    if (SameDay(value, Now()))
        return FormatDateTime(QStringLiteral("hh:nn"), value);
    return ShortDateTime(value);
}

// Without a converter the stored text is read as an ISO date and time. A presence whose stop time
// came in the database's format needs DisplayStopTimefromDBTime instead.
QString TPresenceData::DisplayStopTime() const
{
    return DisplayStopTime(FromFixedTime);
}

QString TPresenceData::DisplayStopTime(const TStringToDateFunc& ConvFunc) const
{
    return StopTimeText(FPresenceStopTime, ConvFunc, QStringLiteral("DisplayStopTime"));
}

QString TPresenceData::DisplayStopTimefromDBTime() const
{
    return DisplayStopTime(FromDBTime);
}

QString TPresenceData::DisplayTimeAsStopTime(const QString& TheTime, const TStringToDateFunc& ConvFunc) const
{
    return StopTimeText(TheTime, ConvFunc, QStringLiteral("DisplayTimeAsStopTime"));
}

QString TPresenceData::DisplayTimeAsStopTimefromDBTime(const QString& TheTime) const
{
    return DisplayTimeAsStopTime(TheTime, FromDBTime);
}

QString TUcFutureActivity::DisplayPresenceStartTime() const
{
    if (FPresenceStartTime.isEmpty())
        return QString();
    TDateTime start = 0;
    // This conversion reports failure by its result rather than by an exception, so no try block
    // is needed as in StopTimeText.
    if (!TryDBDateTimeStrToDateTime(FPresenceStartTime, start)) {
        LogUnconvertible(ClassName(), QStringLiteral("DisplayPresenceStartTime"), FPresenceStartTime);
        return QString();
    }
    const TDateTime now = Now();
    if (start >= now || SameDay(start, now))
        return FormatDateTime(QStringLiteral("t"), start);
    return ShortDateTime(start);
}

// Picks the shortest text that is still clear beside CorrelationDate: the time alone on the same
// day, otherwise weekday and time, otherwise the full short date and time.
QString TUcFutureActivity::ToStringWithDateCorrelation(TDateTime ATime, TDateTime CorrelationDate)
{
    if (SameDay(ATime, CorrelationDate))
        return FormatDateTime(QStringLiteral("t"), ATime);
    // A TDateTime counts days, so this means less than a week from now in either direction. The
    // distance is measured from the current time, not from CorrelationDate.
    if (std::fabs(ATime - Now()) < 7.0)
        return FormatDateTime(QStringLiteral("ddd t"), ATime);
    return ShortDateTime(ATime);
}

// Derives a number from the start time: a start of 45000.5 days gives 45000500. One step is a
// thousandth of a day, or 86.4 seconds, so two starts closer together than that can share an id.
// An unreadable start gives 0.
int TUcFutureActivity::TypeIdOfStart(const QString& PresenceStartTime)
{
    TDateTime start = 0;
    if (!TryDBDateTimeStrToDateTime(PresenceStartTime, start))
        return 0;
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
    // Forwarded influences the state for "telepo" only; with any other system the activity counts
    // as away.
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

// Takes the DBName separately, for messages whose name need not be the decimal text of the type
// id.
TAttendantMessage::TAttendantMessage(const QString& DBName, const QString& GuiName, int PresenceTypeId,
                                     const QString& PresenceMappedId, bool PresenceDurationHard)
    : TQxObject(QString(), DBName, nullptr, GuiName, false),
      FPresenceTypeId(PresenceTypeId),
      FPresenceMappedId(PresenceMappedId),
      FPresenceDurationHard(PresenceDurationHard)
{
}

// Hands the new message to the caller. ParentList is only remembered; adding the message to that
// list is left to the caller.
std::unique_ptr<TAttendantMessage> TAttendantMessage::CreateFromCDS(appserver::TClientDataSet& CDS,
                                                                    TAttendantMessageList* ParentList)
{
    const auto text = [&CDS](const char* Name) { return CDS.FieldByName(QLatin1StringView(Name)).AsString(); };
    const auto number = [&CDS](const char* Name) { return int(CDS.FieldByName(QLatin1StringView(Name)).AsInteger()); };
    auto m = std::unique_ptr<TAttendantMessage>(new TAttendantMessage(
        text("presence_type_id"), text("gui_description"), number("presence_type_id"), text("uc_presence_type_id"),
        number("presence_duration_hard") == 1));
    m->FParentList = ParentList;
    m->AllowedWhenQueue = number("allowed_when_queue") == 1;
    m->AllowedWhenInquiry = number("allowed_when_inquiry") == 1;
    m->AllowedWhenPrivate = number("allowed_when_private") == 1;
    m->AllowedWhenLogout = number("allowed_when_logout") == 1;
    // DurationDisplayText compares this value exactly, so surrounding blanks would make
    // "unlimited" look like a limited duration.
    m->PresenceDurationType = text("presence_duration_type").trimmed();
    m->PresenceDurationUnit = text("presence_duration_unit");
    m->PresenceDuration = number("presence_duration");
    // -1 stands for no limit. A limited pause lasts at least 1, so a stored maximum of 0 becomes 1
    // while 15 stays 15.
    if (text("limited_pause_type") != QLatin1StringView("limited"))
        m->AutoLogoutDelay = -1;
    else
        m->AutoLogoutDelay = qMax(1, number("limited_pause_max"));
    return m;
}

// Joins name and duration with a dollar sign, for example "Lunch$30 minutes".
QString TAttendantMessage::GetDisplayText() const
{
    return GuiName() + QLatin1Char('$') + DurationDisplayText();
}

bool TAttendantMessage::AllowedOnlyOnLogout() const
{
    return AllowedWhenLogout && !AllowedWhenQueue && !AllowedWhenInquiry && !AllowedWhenPrivate;
}

// Permission at logout plays no part here, since logout is not a work level. An unknown level
// allows nothing.
bool TAttendantMessage::IsActiveBasedOnWorkLevel(TWorkLevel Wl) const
{
    switch (Wl) {
    case wlPrivate: return AllowedWhenPrivate;
    case wlInquiry: return AllowedWhenInquiry;
    case wlQueue: return AllowedWhenQueue;
    case wlUnknown: return false;
    }
    return false;
}

QString TAttendantMessage::PresenceDurationUnitAsText() const
{
    if (PresenceDurationUnit == QLatin1StringView("day"))
        return QStringLiteral("days (today included)");
    if (PresenceDurationUnit == QLatin1StringView("hour"))
        return QStringLiteral("hours");
    if (PresenceDurationUnit == QLatin1StringView("minute"))
        return QStringLiteral("minutes");
    // An unknown unit gives an empty text, so DurationDisplayText then shows the number followed
    // by a blank.
    return QString();
}

// Builds the text on the first call and keeps it, so later changes to the duration fields no
// longer show. Set them before anything asks for the display text.
QString TAttendantMessage::DurationDisplayText() const
{
    if (!FDurationDisplayTextKnown) {
        FDurationDisplayText = PresenceDurationType != QLatin1StringView("unlimited")
                                   ? QString::number(PresenceDuration) + QLatin1Char(' ') + PresenceDurationUnitAsText()
                                   : QStringLiteral("Indefinite");
        FDurationDisplayTextKnown = true;
    }
    return FDurationDisplayText;
}

// These messages all share type id 99 and mapped id "0", so only the DBName, taken from
// CasPresenceType, tells them apart.
TUcAttendantMessage::TUcAttendantMessage(const QString& CasPresenceType, const QString& CasPresenceGuiDesc,
                                         bool Available)
    : TAttendantMessage(CasPresenceType, CasPresenceGuiDesc, 99, QStringLiteral("0"), true),
      FCasPresenceGuiDesc(CasPresenceGuiDesc),
      FAvailable(Available),
      FCasPresenceType(CasPresenceType)
{
    AllowedWhenQueue = true;
    AllowedWhenInquiry = true;
    AllowedWhenPrivate = true;
    AllowedWhenLogout = true;
    // With "unlimited" the display text is "Indefinite", and the unit and number set below do not
    // appear in it.
    PresenceDurationType = QStringLiteral("unlimited");
    PresenceDurationUnit = QStringLiteral("hour");
    PresenceDuration = 1;
    AutoLogoutDelay = -1;
}

TAttendantMessageList::TAttendantMessageList()
{
    // Messages stay in the order they were added, which MappedGuiName depends on because it takes
    // the first match.
    SetSorted(false);
    SetOwnsObjects(true);
}

// Ownership passes from the pointer to the list, which frees its messages because the constructor
// made it the owner.
void TAttendantMessageList::AddMessage(std::unique_ptr<TAttendantMessage> Msg)
{
    TAttendantMessage* m = Msg.release();
    AddObject(m->DBName(), m);
}

// Creates independent plain TAttendantMessage objects named after their type id. The parent list
// and the cached duration text are not carried over. Fields are copied one by one, so a newly
// added field has to be added here too.
std::unique_ptr<TAttendantMessageList> CopyAttendantMessages(const TAttendantMessageList& List)
{
    auto out = std::make_unique<TAttendantMessageList>();
    for (int i = 0; i < List.Count(); ++i) {
        const TAttendantMessage* m = List.Message(i);
        auto c = std::make_unique<TAttendantMessage>(m->PresenceTypeId(), m->GuiName(), m->PresenceMappedId(),
                                                     m->PresenceDurationHard());
        c->AllowedWhenQueue = m->AllowedWhenQueue;
        c->AllowedWhenInquiry = m->AllowedWhenInquiry;
        c->AllowedWhenPrivate = m->AllowedWhenPrivate;
        c->AllowedWhenLogout = m->AllowedWhenLogout;
        c->PresenceDurationType = m->PresenceDurationType;
        c->PresenceDurationUnit = m->PresenceDurationUnit;
        c->PresenceDuration = m->PresenceDuration;
        c->AutoLogoutDelay = m->AutoLogoutDelay;
        out->AddMessage(std::move(c));
    }
    return out;
}

// Finds the first hard and the first soft message with the given mapped id, and falls back to the
// other kind if the wanted one is absent. If id 7 has only a soft entry "Break", both a hard and a
// soft request return "Break". An empty or unmatched id gives an empty name.
QString TAttendantMessageList::MappedGuiName(const QString& PresenceCasId, bool PresenceHard) const
{
    QString hard;
    QString soft;
    // The flags are separate from the names because a message that was found may have an empty
    // name, and it still takes precedence over the fallback.
    bool hardFound = false;
    bool softFound = false;
    if (!PresenceCasId.isEmpty()) {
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
    if (PresenceHard)
        return hardFound ? hard : soft;
    return softFound ? soft : hard;
}

bool TAttendantMessageList::HasActiveBasedOnWorkLevel(TWorkLevel Wl) const
{
    for (int i = 0; i < Count(); ++i)
        if (Message(i)->IsActiveBasedOnWorkLevel(Wl))
            return true;
    return false;
}

// Gives the longest name plus duration text, without the dollar sign between them: "Lunch" with
// "30 minutes" counts 5 + 10 = 15. It also fixes each message's cached duration text.
int TAttendantMessageList::MaxGuiNameLength() const
{
    // 0 doubles as "not yet computed". Once a length is known it is not updated by AddMessage, so
    // call this after the list is filled.
    if (FMaxGuiNameLength == 0)
        for (int i = 0; i < Count(); ++i)
            FMaxGuiNameLength = qMax(FMaxGuiNameLength, int(Message(i)->GuiName().size() +
                                                            Message(i)->DurationDisplayText().size()));
    return FMaxGuiNameLength;
}

void TAttendantMessageConfig::ReadRow(appserver::TClientDataSet& CDS)
{
    const auto text = [&CDS](const char* Name) { return CDS.FieldByName(QLatin1StringView(Name)).AsString(); };
    const auto number = [&CDS](const char* Name) { return int(CDS.FieldByName(QLatin1StringView(Name)).AsInteger()); };
    // Applies the same rule as AutoLogoutDelay of a single message: -1 unless the type is
    // "limited", otherwise the maximum but at least 1.
    const auto limit = [&](const char* Type, const char* Max) {
        return text(Type) != QLatin1StringView("limited") ? -1 : qMax(1, number(Max));
    };
    RequirePausePresence = number("require_pause_presence") == 1;
    RequireLogoutPresence = number("require_logout_presence") == 1;
    LogoutPresenceTypeId = number("logout_presence_type_id");
    AutomaticLogoutTimeManualMinutes = limit("limited_manual_pause_type", "limited_manual_pause_max");
    AutomaticLogoutTimeNoAnswerMinutes = limit("limited_noanswer_pause_type", "limited_noanswer_pause_max");
    AutomaticLogoutTimeDelFailedMinutes = limit("limited_delfailed_pause_type", "limited_delfailed_pause_max");
}

TUcDirectory::TUcDirectory(const QString& DirectoryName, const QString& GuiDescription,
                           const QString& UcDirectoryAccessId, bool LocalNumberPlan)
    : TQxObject(QString(), DirectoryName, nullptr, GuiDescription, false),
      FUcDirectoryAccessId(UcDirectoryAccessId),
      FLocalNumberPlan(LocalNumberPlan),
      FUcAttendantMessageList(std::make_unique<TQxObjectList>())
{
    // The directory starts with an empty list instead of a null pointer, and the list keeps its
    // messages in the order added.
    FUcAttendantMessageList->SetSorted(false);
    FUcAttendantMessageList->SetOwnsObjects(true);
}

TUcDirectory::~TUcDirectory() = default;

// The previous list is destroyed together with the messages it owns, so pointers to them become
// invalid. The new list keeps its own sorting and ownership settings; those made in the
// constructor are not applied to it.
void TUcDirectory::SetUcAttendantMessageList(std::unique_ptr<TQxObjectList> Value)
{
    FUcAttendantMessageList = std::move(Value);
}
