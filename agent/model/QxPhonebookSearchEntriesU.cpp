/*
 * Runs one search in one book and turns each row into an entry that the list owns. All of it
 * happens in the constructor, so a failed server call leaves the caller without a list.
 */
#include "agent/model/QxPhonebookSearchEntriesU.h"

#include "agent/model/AppSrvConnU.h"
#include "agent/model/QxPhonebookEntryU.h"

TQxPhonebookSearchEntries::TQxPhonebookSearchEntries(int PhonebookId, const QString& SearchString)
{
    SetSorted(false);
    SetDuplicates(dupAccept);
    SetOwnsObjects(true);
    appserver::TClientDataSet& ds = PhonebookConn().PhonebookSearchEntries(PhonebookUser(), SearchString, PhonebookId);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        auto* entry = new TQxPhonebookEntry(nullptr, int(ds.FieldByName(QStringLiteral("entry_id")).AsInteger()),
                                            ds.FieldByName(QStringLiteral("sn")).AsString(),
                                            ds.FieldByName(QStringLiteral("givenName")).AsString(),
                                            ds.FieldByName(QStringLiteral("uid")).AsString());
        // The entry is made without a folder, so the id of the searched book is set on it here.
        entry->SetPhonebookId(PhonebookId);
        Add(entry);
    }
    ds.Close();
}

TQxPhonebookEntry* TQxPhonebookSearchEntries::Entry(int Index) const
{
    // Gives nullptr when the object at that index is not an entry.
    return dynamic_cast<TQxPhonebookEntry*>(Objects(Index));
}
