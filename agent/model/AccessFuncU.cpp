/*
 * Keeps a right on a function as a word, a level and a display name, and compares it with a right
 * that is asked for. The word lives in the base object's value and the level is worked out from
 * it, so SetRightName updates both together. The GUI name is rebuilt when either of its two
 * display texts changes.
 */
#include "agent/model/AccessFuncU.h"

TAccessLevel StrToAccessLevel(const QString& Word)
{
    if (Word == QLatin1String("execute"))
        return alUse;
    if (Word == QLatin1String("view"))
        return alView;
    if (Word == QLatin1String("modify"))
        return alMod;
    if (Word == QLatin1String("own"))
        return alOwn;
    return alNone;
}

TAccessFunction::TAccessFunction(const QString& Right, const QString& Func, const QString& RightGui,
                                 const QString& FuncGui, bool AsNew)
    : TQxObject(Right, Func, nullptr, QString(), true)
    , FFunctionGui(FuncGui)
    , FRightGui(RightGui)
    , FLevel(StrToAccessLevel(Right))
{
    BuildGuiName();
    if (!AsNew)
        SetSaved();
}

void TAccessFunction::BuildGuiName()
{
    SetGuiName(QStringLiteral("%1 %2").arg(FRightGui, FFunctionGui));
}

void TAccessFunction::SetRightName(const QString& Value)
{
    SetValue(Value);
    FLevel = StrToAccessLevel(Value);
}

void TAccessFunction::SetRightGui(const QString& Value)
{
    FRightGui = Value;
    BuildGuiName();
}

void TAccessFunction::SetFunctionGui(const QString& Value)
{
    FFunctionGui = Value;
    BuildGuiName();
}

bool TAccessFunction::HigherRight(const QString& CompareRight) const
{
    const QString held = RightName();
    if (CompareRight == QLatin1String("own"))
        return held == QLatin1String("own");
    if (CompareRight == QLatin1String("modify"))
        return held == QLatin1String("own") || held == QLatin1String("modify");
    if (CompareRight == QLatin1String("view"))
        return held != QLatin1String("execute");
    return true;
}

bool TAccessFunction::HigherRight(TAccessLevel CompareRight) const
{
    // alNone is the last enum value, 4 against 3 for alOwn, so the plain comparison below would
    // rank an unrecognised right above all others. It has to be handled first.
    if (FLevel == alNone)
        return CompareRight == alUse;
    // Asking for alNone is never fulfilled, not even by alOwn.
    if (CompareRight == alNone)
        return false;
    return FLevel >= CompareRight;
}
