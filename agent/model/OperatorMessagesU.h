#pragma once
// One operator message attached to a person: a note that operators leave on an agent or a
// directory user, with an optional stop time. The finder adds the requests that change them.

#include "QxCommon/QxObjectU.h"
#include "QxCommon/SystemU.h"

#include <QString>

class TOperatorMessage : public TQxObject {
public:
    // An existing message as the server reports it. StopTime and LastChangedTime are database
    // date-time texts; an empty one is 0, one that does not parse is 0 and logged. Marked saved.
    TOperatorMessage(const QString& UserId, const QString& UserSource, const QString& MessageId,
                     const QString& SourceType, const QString& MessageText, const QString& StopTime,
                     const QString& LastChangedTime, const QString& LastChangingAgentName, const QString& UcDirName);

    QString ClassName() const override { return QStringLiteral("TOperatorMessage"); }

    QString MessageId() const { return DBName(); }
    QString MessageText() const { return Value(); }
    TDateTime LastChangedTime() const { return FLastChangedTime; }
    const QString& LastChangingAgentName() const { return FLastChangingAgentName; }
    TDateTime StopTime() const { return FStopTime; }
    const QString& SourceType() const { return FSourceType; }
    const QString& UserId() const { return FUserId; }
    const QString& UserSource() const { return FUserSource; }
    const QString& UcDirName() const { return FUcDirName; }

private:
    TDateTime FLastChangedTime = 0;
    QString FLastChangingAgentName;
    TDateTime FStopTime = 0;
    QString FSourceType;
    QString FUserId;
    QString FUserSource;
    QString FUcDirName;
};
