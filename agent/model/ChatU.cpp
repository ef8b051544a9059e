/*
 * Turns a delivered chat item into a displayable entry and keeps the chat entrances in a
 * searchable, owning list.
 */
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

// The one name serves as value, DB name and GUI name.
TChatEntrance::TChatEntrance(const QString& Name, const QString& TitleKey, const QString& SubjectKey)
    : TQxObject(Name, Name, nullptr, Name, false), FChatSubjectKey(SubjectKey), FChatTitleKey(TitleKey)
{
}

TChatEntranceList::TChatEntranceList()
{
    // In the order read: the built-in first, the first of a name found.
    SetSorted(false);
    SetOwnsObjects(true);
}

// A negative index means the name is unknown.
TChatEntrance* TChatEntranceList::FindEntrance(const QString& Name) const
{
    const int i = IndexOf(Name);
    return i < 0 ? nullptr : Entrance(i);
}

void TChatEntranceList::AddEntrance(std::unique_ptr<TChatEntrance> Entrance)
{
    // The name is copied before release(): argument evaluation order is unspecified, so reading it
    // inside the call could dereference an already emptied pointer.
    const QString name = Entrance->DBName();
    AddObject(name, Entrance.release());
}
