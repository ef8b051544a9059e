#pragma once
// The interactions an interaction search found: the list the interaction view shows, and the
// automatic-search result a contact keeps.

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"

#include <memory>

class TInteraction : public TQxObject {
public:
    TInteraction(const QString& DBName, const QString& GuiName);
    TInteraction(const TInteraction& Template, TQxObject* NewOwner = nullptr);

    QString ClassName() const override { return QStringLiteral("TInteraction"); }
    std::unique_ptr<TQxObject> Clone() const override;
};

// Owns its interactions and keeps them in the order they were added.
class TInteractionList : public TQxObjectList {
public:
    TInteractionList();
    QString ClassName() const override { return QStringLiteral("TInteractionList"); }
};
