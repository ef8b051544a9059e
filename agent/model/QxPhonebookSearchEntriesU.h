#pragma once
// The entries of one book that match a filter, in the server's order (at most 201: the caller
// handles the one past the limit). The list owns its entries; they have no folder.

#include "QxCommon/QxObjectListU.h"

class TQxPhonebookEntry;

class TQxPhonebookSearchEntries : public TQxObjectList {
public:
    TQxPhonebookSearchEntries(int PhonebookId, const QString& SearchString);
    QString ClassName() const override { return QStringLiteral("TQxPhonebookSearchEntries"); }
    TQxPhonebookEntry* Entry(int Index) const;
};
