#pragma once
// What a waiting list shows as columns: the contact-data keys configured per agent, how special
// keys are drawn, one key per column for a single domain's list and one key per contact source
// type for the merged list (whose first column is the 16-pixel type-icon column "0").
//
// The loaders read the application server through OpenCDS and let its errors through (the panels
// catch them).

#include "QxCommon/ConstantsU.h"
#include "QxCommon/QxObjectU.h"

#include <array>
#include <memory>
#include <vector>

namespace appserver {
class TClientDataSet;
}

// How a key's cells are drawn; chosen by the key's exact text.
enum TSpecialKeyType { skNone, skColourTime, skMailPreview, skWorkItemPreview, skTarget };

TSpecialKeyType SpecialKeyTypeOf(const QString& Key);

// One contact-data key shown in a column: DB name = the key, GUI name = its label.
class TContactDataColumnKey : public TQxObject {
public:
    TContactDataColumnKey(const QString& ADBName, const QString& AGuiName);
    QString ClassName() const override { return QStringLiteral("TContactDataColumnKey"); }
    TSpecialKeyType KeyType() const { return FKeyType; }

private:
    TSpecialKeyType FKeyType;
};

class TContactDataColumnBase : public TQxObject {
public:
    TContactDataColumnBase(const QString& ADBName, const QString& AGuiName);
    QString ClassName() const override { return QStringLiteral("TContactDataColumnBase"); }
    int Index() const { return FIndex; }
    void SetIndex(int Value) { FIndex = Value; }
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }
    // The row's "pos" and "width".
    virtual void ReadFromDataSet(appserver::TClientDataSet& DataSet);

protected:
    int FIndex = 0;
    int FWidth = 0;
};

// A column of a single domain's list.
class TContactDataColumn : public TContactDataColumnBase {
public:
    TContactDataColumn(const QString& ADBName, const QString& AGuiName);
    QString ClassName() const override { return QStringLiteral("TContactDataColumn"); }
    TContactDataColumnKey* Key() const { return FKey.get(); }

private:
    std::unique_ptr<TContactDataColumnKey> FKey;
};

// A column of the merged list: one key (or none) per contact source type.
class TTypedContactDataColumn : public TContactDataColumnBase {
public:
    TTypedContactDataColumn(const QString& ADBName, const QString& AGuiName);
    QString ClassName() const override { return QStringLiteral("TTypedContactDataColumn"); }
    TContactDataColumnKey* GetKey(TCSourceType AType) const { return FKeys[AType].get(); }
    void SetKey(TCSourceType AType, std::unique_ptr<TContactDataColumnKey> Key) { FKeys[AType] = std::move(Key); }
    // Also names the column by its position.
    void ReadFromDataSet(appserver::TClientDataSet& DataSet) override;

private:
    std::array<std::unique_ptr<TContactDataColumnKey>, CSourceTypeCount> FKeys;
};

// Columns in configured order, owned.
template <class T>
class TColumnListOf {
public:
    int Count() const { return int(FItems.size()); }
    T* Item(int Index) const { return FItems.at(size_t(Index)).get(); }
    void Add(std::unique_ptr<T> Column) { FItems.push_back(std::move(Column)); }
    void Insert(int Index, std::unique_ptr<T> Column) { FItems.insert(FItems.begin() + Index, std::move(Column)); }

protected:
    std::vector<std::unique_ptr<T>> FItems;
};

class TContactDataColumnList : public TColumnListOf<TContactDataColumn> {
public:
    // The columns of one domain's waiting list for the logged-in agent.
    static std::unique_ptr<TContactDataColumnList> CreateFromDB(const QString& DomainName);
};

class TTypedContactDataColumnList : public TColumnListOf<TTypedContactDataColumn> {
public:
    // The merged waiting list's columns for the logged-in agent, the icon column first.
    static std::unique_ptr<TTypedContactDataColumnList> CreateFromDB();
    // The column whose DB name is Name; null when none.
    TTypedContactDataColumn* ByDBName(const QString& Name) const;
};

// The contact source type of a wire word; false when it is none.
bool CSourceTypeOfWord(const QString& Word, TCSourceType& Type);
