#include "agent/model/OperatorMessagesU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDateTimeU.h"

namespace {

TDateTime ReadTime(const QString& Text, const char* Description)
{
    if (Text.isEmpty())
        return 0;
    TDateTime value = 0;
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
