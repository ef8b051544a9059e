#include "agent/model/ChatU.h"

#include "agent/link/protocol/VevodavevAPIU.h"

TChatEntry::TChatEntry(const TKeyValueList& APIList)
    : TQxObject(QString(), QString(), nullptr, QString(), true),
      FMsg(APIList.GetAsLiteral(QStringLiteral("message"))),
      FTimeStamp(APIList.GetAsLiteral(QStringLiteral("timeStamp"))),
      FAlias(APIList.GetAsLiteral(QStringLiteral("alias"))),
      FSource(APIList.GetAsIdentifier(QStringLiteral("source")))
{
}

QString TChatEntry::GetDisplayText() const
{
    return FTimeStamp + QLatin1Char(' ') + FAlias + QLatin1Char(' ') + FMsg;
}
