/*
 * Keeps name/value pairs in two parallel lists, where one index gives a name and its value.
 * Lookups and stores both go through ParamIndexOf, so spellings that differ only in case reach the
 * same entry.
 */
#include "screen-pop/UnitScriptParams.h"

#include <QJSValue>

QVariant PlainScriptValue(const QVariant& Value)
{
    if (Value.metaType() == QMetaType::fromType<QJSValue>())
        return Value.value<QJSValue>().toVariant();
    return Value;
}

int ParamIndexOf(const QStringList& Names, const QString& Name)
{
    for (int i = 0; i < Names.size(); ++i)
        if (Names.at(i).compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool StoreParam(QStringList& Names, QVariantList& Values, const QString& Name, const QVariant& Value)
{
    const int i = ParamIndexOf(Names, Name);
    if (i >= 0) {
        // A known name keeps its place and first spelling: after "Phone" and then "phone", Names
        // still holds "Phone", now with the second value.
        Values[i] = PlainScriptValue(Value);
        return false;
    }
    Names << Name;
    Values << PlainScriptValue(Value);
    return true;
}

TScriptParams::TScriptParams(QObject* Parent) : QObject(Parent) {}

void TScriptParams::SetParamValue(const QString& Name, const QVariant& Value)
{
    // Only an append raises FCount, so it stays equal to the length of both lists.
    if (StoreParam(Names, Values, Name, Value))
        ++FCount;
}

QVariant TScriptParams::ParamByName(const QString& Name) const
{
    const int i = ParamIndexOf(Names, Name);
    return i >= 0 ? Values.at(i) : QVariant(QString());
}

void TScriptParams::ClearParams()
{
    Names.clear();
    Values.clear();
    FCount = 0;
}

QVariant TScriptParams::ParamByIndex(int Index) const
{
    if (Index < 0 || Index >= FCount)
        return QString();
    return Values.at(Index);
}
