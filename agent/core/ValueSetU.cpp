/*
 * Keeps a list of objects, each with a database name and a display name, and finds them by either
 * through an exact, linear search.
 */
#include "agent/core/ValueSetU.h"

TValueSet::TValueSet(const QString& DBName)
    : TQxObject(QString(), DBName, nullptr, QString(), false), FValues(std::make_unique<TQxObjectList>())
{
    FValues->SetSorted(false);
    // The list frees its objects, so pointers returned by AddValue and the lookups must not be
    // deleted by callers.
    FValues->SetOwnsObjects(true);
}

TValueSet::~TValueSet() = default;

TQxObject* TValueSet::AddValue(const QString& DBName, const QString& GuiName)
{
    auto* v = new TQxObject(QString(), DBName, nullptr, GuiName, false);
    FValues->Add(v);
    return v;
}

TQxObject* TValueSet::ByDBName(const QString& DBName) const
{
    for (TQxObject* o : *FValues)
        if (o->DBName() == DBName)
            return o;
    return nullptr;
}

TQxObject* TValueSet::ByGuiName(const QString& GuiName) const
{
    for (TQxObject* o : *FValues)
        if (o->GuiName() == GuiName)
            return o;
    return nullptr;
}
