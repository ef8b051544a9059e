#pragma once
// The allowed values of one contact-data key (the value set): each value an object whose DB name
// is the stored text and whose GUI name is the text shown. A key may have errand-specific sets:
// the key's values less the ones an errand's limitations name, read once per errand on first use.

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"

#include <memory>

class TErrandSpecificValueSet;
class TValueSetList;

class TValueSet : public TQxObject {
public:
    // DBName is the contact-data key; Owner the list that reads errand limitations (may be null).
    explicit TValueSet(const QString& DBName, TValueSetList* Owner = nullptr);
    ~TValueSet() override;

    QString ClassName() const override { return QStringLiteral("TValueSet"); }

    // Kept in the order they were added; the key's own set owns them.
    TQxObjectList& Values() { return *FValues; }
    const TQxObjectList& Values() const { return *FValues; }
    // Appends a value (stored text, shown text) and returns it.
    TQxObject* AddValue(const QString& DBName, const QString& GuiName);

    // The first value with that stored or shown text (exact), or nullptr.
    TQxObject* ByDBName(const QString& DBName) const;
    TQxObject* ByGuiName(const QString& GuiName) const;

    // The set to offer for the errand: its errand-specific set (filled on first use) or this one.
    // A failed limitation read reaches the caller and leaves the errand's sets to be read again.
    TValueSet* Limited(const QString& ErrandId);
    TErrandSpecificValueSet* AddErrandSpecificValueSet(const QString& ErrandId);
    // Takes SetValue out of the errand's set (filled first when it is not yet).
    void SetExceptionForErrand(const QString& ErrandId, const QString& SetValue);
    TErrandSpecificValueSet* ErrandSet(const QString& ErrandId) const;

protected:
    // An errand's set lists the parent's value objects without owning them.
    TValueSet(const QString& DBName, TValueSetList* Owner, bool OwnsValues);

    TValueSetList* FOwnerList;
    std::unique_ptr<TQxObjectList> FValues;
    std::unique_ptr<TQxObjectList> FErrandSpecificValueSets; // owned

    friend class TValueSetList;
};

class TErrandSpecificValueSet : public TValueSet {
public:
    TErrandSpecificValueSet(const QString& ErrandId, TValueSet& Parent);
    QString ClassName() const override { return QStringLiteral("TErrandSpecificValueSet"); }

    bool FetchedFromDB() const { return FFetchedFromDB; }
    // The parent's values in the parent's order, marked filled.
    void Fill();
    // Back to unfilled and empty, so the next use reads again.
    void Reset();

private:
    TValueSet& FParent;
    bool FFetchedFromDB = false;
};

class TValueSetList : public TQxObjectList {
public:
    TValueSetList();
    QString ClassName() const override { return QStringLiteral("TValueSetList"); }

    // Every value set of the logged-in agent, with the shared keys and the errands that limit
    // them; a database error reaches the caller.
    static std::unique_ptr<TValueSetList> CreateFromDB();

    TValueSet* Set(const QString& UdataKey) const;
    // Reads one errand's limitations for every key and applies them.
    void GetErrandExceptionsFromDB(const QString& ErrandId);
};
