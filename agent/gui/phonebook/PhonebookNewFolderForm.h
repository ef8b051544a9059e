#pragma once
// The new-folder and new-address-book dialogs: a name (at most 30 characters); OK closes first
// and then asks the administration window to create.

#include "agent/model/QxPhonebookRootFolderU.h"
#include "gui/dialogs/StandardFrm.h"

class QLabel;
class QLineEdit;
class TQxPhonebookFolder;

class TPhonebookNameForm : public TStandardForm {
    Q_OBJECT
public:
    explicit TPhonebookNameForm(QWidget* Parent = nullptr);
    QLabel* lblName;
    QLineEdit* edtName;

protected:
    void done(int Result) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    // After the dialog closed with OK and a name.
    virtual void Create(const QString& Name) = 0;

private:
    void UpdateDefault();
};

class TPhonebookNewFolderFrm : public TPhonebookNameForm {
    Q_OBJECT
public:
    explicit TPhonebookNewFolderFrm(QWidget* Parent = nullptr);
    void CreateNewFolder(TQxPhonebookFolder* ParentFolder);

protected:
    void Create(const QString& Name) override;

private:
    TQxPhonebookFolder* FParentFolder = nullptr;
};

class TPhonebookNewPhonebookFrm : public TPhonebookNameForm {
    Q_OBJECT
public:
    explicit TPhonebookNewPhonebookFrm(QWidget* Parent = nullptr);
    void CreateNewPhonebook(const QString& PhonebookName, const QString& OrgAreaName, TPhonebookType PhonebookType);

protected:
    void Create(const QString& Name) override;

private:
    QString FOrgAreaName;
    TPhonebookType FPhonebookType = ptUser;
};

// The single instances, made on first use.
TPhonebookNewFolderFrm& PhonebookNewFolderFrm();
TPhonebookNewPhonebookFrm& PhonebookNewPhonebookFrm();
// Closes whichever exist.
void ClosePhonebookNameForms();
void FreePhonebookNameForms();
