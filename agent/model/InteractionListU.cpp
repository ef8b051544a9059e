#include "agent/model/InteractionListU.h"

TInteraction::TInteraction(const QString& DBName, const QString& GuiName)
    : TQxObject(QString(), DBName, nullptr, GuiName, false)
{
}

TInteraction::TInteraction(const TInteraction& Template, TQxObject* NewOwner)
    : TQxObject(Template, NewOwner)
{
}

std::unique_ptr<TQxObject> TInteraction::Clone() const
{
    return std::make_unique<TInteraction>(*this);
}

TInteractionList::TInteractionList()
{
    SetSorted(false);
    SetOwnsObjects(true);
}
