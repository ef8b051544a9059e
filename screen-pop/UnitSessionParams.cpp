#include "screen-pop/UnitSessionParams.h"

#include "screen-pop/UnitScriptParams.h"

void TSessionVariables::SetParamByName(const QString& Name, const QVariant& Value)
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

QVariant TSessionVariables::GetParamByName(const QString& Name) const
{
    for (int i = 0; i < Names.size(); ++i)
        if (Names.at(i).compare(Name, Qt::CaseInsensitive) == 0)
            return Values.at(i);
    return QString();
}

QVariant TSessionVariables::ParamByIndex(int Index) const
{
    return Index >= 0 && Index < FCount ? Values.at(Index) : QVariant(QString());
}

QString TSessionVariables::ParamNameByIndex(int Index) const
{
    return Index >= 0 && Index < FCount ? Names.at(Index) : QString();
}

void TSessionVariables::ClearParams()
{
    Names.clear();
    Values.clear();
    FCount = 0;
}

TSessionParams::TSessionParams(TSessionVariables& Variables, QObject* Parent) : QObject(Parent), FVariables(Variables) {}

void TSessionParams::SetParamByName(const QString& Name, const QVariant& Value) { FVariables.SetParamByName(Name, Value); }

QVariant TSessionParams::GetParamByName(const QString& Name) const { return FVariables.GetParamByName(Name); }
