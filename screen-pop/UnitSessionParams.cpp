/*
 * Separates the lasting store from the objects that scripts see. TSessionParams holds only a
 * reference and forwards its calls, so a value set through one object can be read through another
 * on the same store. Names ignore case, as StoreParam and ParamIndexOf do the matching.
 */
#include "screen-pop/UnitSessionParams.h"

#include "screen-pop/UnitScriptParams.h"

void TSessionVariables::SetParamByName(const QString& Name, const QVariant& Value)
{
    if (StoreParam(Names, Values, Name, Value))
        ++FCount;
}

QVariant TSessionVariables::GetParamByName(const QString& Name) const
{
    const int i = ParamIndexOf(Names, Name);
    return i >= 0 ? Values.at(i) : QVariant(QString());
}

QVariant TSessionVariables::ParamByIndex(int Index) const
{
    // FCount is the bound: with two entries, index 1 gives the second value and index 2 an empty
    // text.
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
