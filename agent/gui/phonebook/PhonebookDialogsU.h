#pragma once
// What the entry, folder and book dialogs report back to the administration window.

#include "agent/model/QxPhonebookRootFolderU.h"

class TQxPhonebookFolder;

class IPhonebookAdminWindow {
public:
    virtual ~IPhonebookAdminWindow() = default;
    virtual void ShowInformationMessage(const QString& Msg) = 0;
    virtual void CreateNewFolder(const QString& Name, TQxPhonebookFolder* ParentFolder) = 0;
    virtual void CreateNewPhonebook(const QString& Name, const QString& OrgAreaName, TPhonebookType PhonebookType) = 0;
    // 0 success, a database error's code, or -1 for another failure.
    virtual void NewEntryCreated(int CreationResultCode) = 0;
    virtual void EntryChanged(int CreationResultCode) = 0;
};

// The administration window while it exists (the dialogs do nothing without one).
IPhonebookAdminWindow* PhonebookAdminWindowInstance();
void SetPhonebookAdminWindowInstance(IPhonebookAdminWindow* Window);
