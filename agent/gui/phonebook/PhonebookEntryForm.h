#pragma once
// The entry dialog: a new, duplicated or changed entry in the entry frame; OK saves through the
// address-book objects and tells the administration window.

#include "gui/dialogs/StandardFrm.h"

class TPhonebookEntryAttributeFrm;
class TQxPhonebookEntry;
class TQxPhonebookFolder;

enum TEntryOperationType { NewEntryOp, ChangeEntryOp };

class TPhonebookEntryFrm : public TStandardForm {
    Q_OBJECT
public:
    explicit TPhonebookEntryFrm(QWidget* Parent = nullptr);

    void CreateNewEntry(TQxPhonebookFolder* ParentFolder);
    // The entry's attributes must have been read.
    void CreateEntryCopy(TQxPhonebookEntry* Entry);
    void ChangeEntry(TQxPhonebookEntry* Entry);
    void btnOKClick();

    TPhonebookEntryAttributeFrm* EntryAttributes;

private:
    TEntryOperationType FEntryOperationType = NewEntryOp;
    TQxPhonebookEntry* FEntryToChange = nullptr;
    TQxPhonebookFolder* FParentFolder = nullptr;
};
