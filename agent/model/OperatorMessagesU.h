#pragma once
// One operator message attached to a person: a note that operators leave on an agent or a
// directory user, with an optional stop time. The finder adds the requests that change them.

#include "QxCommon/QxObjectU.h"
#include "QxCommon/SystemU.h"

#include <QString>

#include <memory>

class TOperatorMessage : public TQxObject {
public:
    // An existing message as the server reports it. StopTime and LastChangedTime are database
    // date-time texts; an empty one is 0, one that does not parse is 0 and logged. Marked saved.
    TOperatorMessage(const QString& UserId, const QString& UserSource, const QString& MessageId,
                     const QString& SourceType, const QString& MessageText, const QString& StopTime,
                     const QString& LastChangedTime, const QString& LastChangingAgentName, const QString& UcDirName);

    // A new, unsaved message for a person; a directory user of source "ad" is stored as "ocs". The
    // source type is "userExtension" for a directory user, "agent" without a source.
    static std::unique_ptr<TOperatorMessage> CreateEmpty(const QString& UserId, const QString& UserSource);

    QString ClassName() const override { return QStringLiteral("TOperatorMessage"); }
    // A copy of the same class (the base's copy would lose the message's own fields).
    std::unique_ptr<TQxObject> Clone() const override
    {
        return std::unique_ptr<TQxObject>(new TOperatorMessage(*this));
    }
    // The object part and, from another operator message, user, source, times, changer and type.
    void CopyFromTemplate(const TQxObject& Template) override;

    // Empty without stop time; the local time only when it is today, else local date and time.
    QString StopTimeAsLocalTimeString() const;
    QString StopTimeAsLocalTimeString(TDateTime Now) const;
    // The tool tip: the stop time (or how to set one), then who made the message and when.
    QString StopTimeHint() const;
    void SetMessageText(const QString& Text) { SetValue(Text); }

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
    TOperatorMessage() : TQxObject(QString(), QString(), nullptr, QString(), true) {}
    TDateTime FLastChangedTime = 0;
    QString FLastChangingAgentName;
    TDateTime FStopTime = 0;
    QString FSourceType;
    QString FUserId;
    QString FUserSource;
    QString FUcDirName;
};

// Grids of operator messages: the newest change first (true when A goes before B).
bool OperatorMessageCompare(const TOperatorMessage& A, const TOperatorMessage& B);
