#pragma once
// One delivered chat message, as the chat panel and the contact's chat history show it; the chat
// entrances that title the chat panels.

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"

#include <memory>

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

// A chat entrance, as a chat contact's contact-data value "Entrance" names it: database and GUI
// name are the entrance's name; its keys name the contact-data values that give a chat panel its
// title and its subject line.
class TChatEntrance : public TQxObject {
public:
    TChatEntrance(const QString& Name, const QString& TitleKey, const QString& SubjectKey);
    QString ClassName() const override { return QStringLiteral("TChatEntrance"); }
    const QString& ChatTitleKey() const { return FChatTitleKey; }
    const QString& ChatSubjectKey() const { return FChatSubjectKey; }

private:
    QString FChatSubjectKey;
    QString FChatTitleKey;
};

// The entrances of the agent: the built-in "Ordinarie" (title "Cid", subject "Entrance"), then
// the application server's. Owns them.
class TChatEntranceList : public TQxObjectList {
public:
    TChatEntranceList();
    QString ClassName() const override { return QStringLiteral("TChatEntranceList"); }

    // "Ordinarie", then the rows of UserName's entrances. A failed read (no connection, a refused
    // query) is logged and the list keeps what it has (agent core, ChatEntranceDbU.cpp).
    static std::unique_ptr<TChatEntranceList> CreateFromDB(const QString& UserName);

    // The entrance of that name (nullptr when none).
    TChatEntrance* FindEntrance(const QString& Name) const;
    TChatEntrance* Entrance(int Index) const { return static_cast<TChatEntrance*>(Objects(Index)); }
    void AddEntrance(std::unique_ptr<TChatEntrance> Entrance);
};
