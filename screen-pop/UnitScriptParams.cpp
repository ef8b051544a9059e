#include "screen-pop/UnitScriptParams.h"

#include <QJSValue>

QVariant PlainScriptValue(const QVariant& Value)
{
    if (Value.metaType() == QMetaType::fromType<QJSValue>())
        return Value.value<QJSValue>().toVariant();
    return Value;
}

TScriptParams::TScriptParams(QObject* Parent) : QObject(Parent) {}

void TScriptParams::SetParamValue(const QString& Name, const QVariant& Value)
{
    for (int i = 0; i < Names.size(); ++i)
        if (Names.at(i).compare(Name, Qt::CaseInsensitive) == 0) {
            Values[i] = PlainScriptValue(Value);
            return;
        }
    Names << Name;
    Values << PlainScriptValue(Value);
    ++FCount;
}

QVariant TScriptParams::ParamByName(const QString& Name) const
{
    for (int i = 0; i < Names.size(); ++i)
        if (Names.at(i).compare(Name, Qt::CaseInsensitive) == 0)
            return Values.at(i);
    return QString();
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
