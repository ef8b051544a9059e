#pragma once
// The allowed values of one contact-data key (the value set): each value an object whose DB name
// is the stored text and whose GUI name is the text shown.

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"

#include <memory>

class TValueSet : public TQxObject {
public:
    // DBName is the contact-data key.
    explicit TValueSet(const QString& DBName);
    ~TValueSet() override;

    QString ClassName() const override { return QStringLiteral("TValueSet"); }

    // Owns its values; kept in the order they were added.
    TQxObjectList& Values() { return *FValues; }
    const TQxObjectList& Values() const { return *FValues; }
    // Appends a value (stored text, shown text) and returns it.
    TQxObject* AddValue(const QString& DBName, const QString& GuiName);

    // The first value with that stored or shown text (exact), or nullptr.
    TQxObject* ByDBName(const QString& DBName) const;
    TQxObject* ByGuiName(const QString& GuiName) const;

private:
    std::unique_ptr<TQxObjectList> FValues;
};
