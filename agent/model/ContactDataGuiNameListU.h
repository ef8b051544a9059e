#pragma once
// The display names of contact-data keys per contact source type.

#include "QxCommon/ClassesU.h"

#include <memory>

class TContactDataGuiNameList : public TObject {
public:
    TContactDataGuiNameList();
    ~TContactDataGuiNameList() override;

    QString ClassName() const override { return QStringLiteral("TContactDataGuiNameList"); }

    // The current user's names; database errors reach the caller.
    static std::unique_ptr<TContactDataGuiNameList> CreateFromDB();
    // Sets (or, with an empty description, removes) the name of a key; an empty type is stored
    // as "cstGeneral".
    void SetGuiDesc(const QString& ContactSourceType, const QString& Key, const QString& GuiDescription);

    // The key's name for the type, else (for a non-empty type) its "cstGeneral" name, else empty.
    // Types and keys ignore case.
    QString GetGuiDescByDBName(const QString& ContactSourceType, const QString& KeyDBName) const;

private:
    TStringList* TypeList(const QString& ContactSourceType) const;

    // Type -> owned list of key=description lines.
    std::unique_ptr<TStringList> FContactSourceTypeList;
};
