#pragma once
// One delivered chat message, as the chat panel and the contact's chat history show it.

#include "QxCommon/QxObjectU.h"

#include <QString>

class TKeyValueList;

class TChatEntry : public TQxObject {
public:
    // From one data item of a delivered chat entry: the literals "message", "timeStamp" and
    // "alias" and the identifier "source". A missing or mistyped item raises the message model's
    // type error, which refuses the whole message.
    explicit TChatEntry(const TKeyValueList& APIList);

    QString ClassName() const override { return QStringLiteral("TChatEntry"); }

    const QString& Msg() const { return FMsg; }
    const QString& TimeStamp() const { return FTimeStamp; }
    const QString& Alias() const { return FAlias; }
    // "customer", "agent" or "system".
    const QString& Source() const { return FSource; }

    // Time stamp, alias and message, one blank apart.
    QString GetDisplayText() const override;

private:
    QString FMsg;
    QString FTimeStamp;
    QString FAlias;
    QString FSource;
};
