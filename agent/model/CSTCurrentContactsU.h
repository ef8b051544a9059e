#pragma once
// The configurable columns of the current-contacts grid: per contact source type the contact-data
// key each column shows, and the width of each column.

#include "QxCommon/ClassesU.h"

#include <memory>
#include <vector>

class TCSTCurrentKeysList : public TObject {
public:
    TCSTCurrentKeysList();
    ~TCSTCurrentKeysList() override;

    QString ClassName() const override { return QStringLiteral("TCSTCurrentKeysList"); }

    // Widths, then keys, of the current user; database errors reach the caller. Org is not used.
    static std::unique_ptr<TCSTCurrentKeysList> CreateFromDB(const QString& Org);

    // Width of the column at position p + 1 at index p; 0 where none was configured.
    std::vector<int>& CurrentContactsPosWidth() { return FCurrentContactsPosWidth; }
    const std::vector<int>& CurrentContactsPosWidth() const { return FCurrentContactsPosWidth; }

    // The key of the column at index Pos (from 0) for the type; empty when none.
    QString GetCurrentKey(const QString& ContactSourceType, int Pos) const;
    QString GetCurrentKeyGuiDesc(const QString& ContactSourceType, int Pos) const;
    // The distinct descriptions of the column at index Pos over every type, in the types' order.
    QStringList GetCurrentKeyGuiDescs(int Pos) const;
    // Sets the key and description of the column at index Pos (from 0) for the type, as a row
    // of the database would.
    void SetCurrentKey(const QString& ContactSourceType, int Pos, const QString& Key, const QString& GuiDescription);

private:
    void FillCurrentContactsPosWidthFromDB();
    void FillKeysFromDB();
    TStringList* TypeList(const QString& ContactSourceType) const;

    // Type -> owned list whose line p is key=description of the column at position p + 1.
    std::unique_ptr<TStringList> FCSTCurrentKeys;
    std::vector<int> FCurrentContactsPosWidth;
};
