/*
 * Turns the server's texts for an operator message into a typed object and back into display texts
 * for the grid and the tool tip. Both times pass through ReadTime once, at construction, and the
 * display methods then work on the stored numbers. A time of 0 stands for "none" throughout, so
 * those methods test for 0 before they format.
 */
#include "agent/model/OperatorMessagesU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/SysUtilsU.h"

#include <cmath>

namespace {

TDateTime ReadTime(const QString& Text, const char* Description)
{
    if (Text.isEmpty())
        return 0;
    TDateTime value = 0;
    // Text that fails to parse is logged and then treated like an empty one, so one bad time does
    // not lose the message.
    if (TryDBDateTimeStrToDateTime(Text, value))
        return value;
    Log(TLogType::Error, QStringLiteral("TOperatorMessage"), QStringLiteral("Create"),
        QLatin1StringView(Description), {Text});
    return 0;
}

} // namespace

TOperatorMessage::TOperatorMessage(const QString& UserId, const QString& UserSource, const QString& MessageId,
                                   const QString& SourceType, const QString& MessageText, const QString& StopTime,
                                   const QString& LastChangedTime, const QString& LastChangingAgentName,
                                   const QString& UcDirName)
    : TQxObject(MessageText, MessageId, nullptr, QString(), false),
      FLastChangedTime(ReadTime(LastChangedTime, "Failed to convert lastChangedTime to DateTime")),
      FLastChangingAgentName(LastChangingAgentName),
      FStopTime(ReadTime(StopTime, "Failed to convert stopTime to DateTime")),
      FSourceType(SourceType),
      FUserId(UserId),
      FUserSource(UserSource),
      FUcDirName(UcDirName)
{
    SetSaved();
}

std::unique_ptr<TOperatorMessage> TOperatorMessage::CreateEmpty(const QString& UserId, const QString& UserSource)
{
    // Uses plain new because the default constructor is private and std::make_unique could not
    // reach it.
    std::unique_ptr<TOperatorMessage> m(new TOperatorMessage());
    m->FUserId = UserId;
    m->FUserSource = UserSource == QLatin1StringView("ad") ? QStringLiteral("ocs") : UserSource;
    m->FSourceType = UserSource.isEmpty() ? QStringLiteral("agent") : QStringLiteral("userExtension");
    return m;
}

void TOperatorMessage::CopyFromTemplate(const TQxObject& Template)
{
    TQxObject::CopyFromTemplate(Template);
    if (const auto* o = dynamic_cast<const TOperatorMessage*>(&Template)) {
        FUserId = o->FUserId;
        FUserSource = o->FUserSource;
        FStopTime = o->FStopTime;
        FLastChangedTime = o->FLastChangedTime;
        FLastChangingAgentName = o->FLastChangingAgentName;
        FSourceType = o->FSourceType;
    }
}

QString TOperatorMessage::StopTimeAsLocalTimeString() const
{
    return StopTimeAsLocalTimeString(Now());
}

QString TOperatorMessage::StopTimeAsLocalTimeString(TDateTime NowTime) const
{
    if (FStopTime == 0)
        return QString();
    // The whole part of a TDateTime is the day and the fraction the time: 45000.25 and 45000.75
    // both floor to 45000, so only the time is shown, while 45001.10 seen on day 45000 gets its
    // date too.
    if (std::floor(FStopTime) == std::floor(NowTime))
        return TimeToLocalStr(FStopTime);
    return DateTimeToLocalStr(FStopTime);
}

QString TOperatorMessage::StopTimeHint() const
{
    QString hint = FStopTime != 0 ? QStringLiteral("Stop time: ") + DateTimeToLocalStr(FStopTime)
                                  : QStringLiteral("Double click to set stop time");
    if (!FLastChangingAgentName.isEmpty())
        hint += QStringLiteral("\n\rCreated by: ") + FLastChangingAgentName;
    if (FLastChangedTime != 0)
        hint += QStringLiteral("\n\rCreate time: ") + DateTimeToLocalStr(FLastChangedTime);
    return hint;
}

bool OperatorMessageCompare(const TOperatorMessage& A, const TOperatorMessage& B)
{
    // The strict comparison makes equal times rank as equal, which sorting needs. A message
    // without a change time has 0 and goes after dated ones.
    return A.LastChangedTime() > B.LastChangedTime();
}
