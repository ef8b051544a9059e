/*
 * Asks for the name of a new folder or a new address book. The shared base form checks the name in
 * done, closes, and then calls the virtual Create, which each derived form forwards to the
 * administration window with the context stored when it was shown. One instance of each form is
 * made on demand and reused, so the showing methods must set that context every time.
 */
#include "agent/gui/phonebook/PhonebookNewFolderForm.h"

#include "agent/gui/phonebook/PhonebookDialogsU.h"
#include "agent/model/QxPhonebookFolderU.h"

#include <QApplication>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

TPhonebookNameForm::TPhonebookNameForm(QWidget* Parent) : TStandardForm(Parent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    lblName = new QLabel(QStringLiteral("Name"), pnlMain);
    lblName->setObjectName(QStringLiteral("lblName"));
    edtName = new QLineEdit(pnlMain);
    edtName->setObjectName(QStringLiteral("edtName"));
    // QLineEdit also cuts text set by code: a proposed name of 35 characters would appear as its
    // first 30.
    edtName->setMaxLength(30);
    edtName->setAccessibleName(QStringLiteral("Name"));
    lblName->setBuddy(edtName);
    auto* layout = new QFormLayout(pnlMain);
    layout->addRow(lblName, edtName);
}

// Enter confirms only once something is typed; with an empty field it cancels.
void TPhonebookNameForm::UpdateDefault()
{
    const bool named = !edtName->text().isEmpty();
    btnOK->setDefault(named);
    btnCancel->setDefault(!named);
}

void TPhonebookNameForm::keyReleaseEvent(QKeyEvent* Event)
{
    TStandardForm::keyReleaseEvent(Event);
    UpdateDefault();
}

// An empty name blocks only mrOk, so cancelling still works. The form closes before Create runs,
// and Create is called only while the administration window exists, which is why the overrides use
// that pointer unchecked.
void TPhonebookNameForm::done(int Result)
{
    if (Result == mrOk && edtName->text().isEmpty()) {
        if (IPhonebookAdminWindow* w = PhonebookAdminWindowInstance())
            w->ShowInformationMessage(QStringLiteral("Enter name of address book."));
        return;
    }
    TStandardForm::done(Result);
    if (Result == mrOk && PhonebookAdminWindowInstance())
        Create(edtName->text());
}

TPhonebookNewFolderFrm::TPhonebookNewFolderFrm(QWidget* Parent) : TPhonebookNameForm(Parent)
{
    setObjectName(QStringLiteral("PhonebookNewFolderFrm"));
}

void TPhonebookNewFolderFrm::CreateNewFolder(TQxPhonebookFolder* ParentFolder)
{
    FParentFolder = ParentFolder;
    setWindowTitle(QStringLiteral("New folder in %1").arg(ParentFolder->GuiName()));
    edtName->clear();
    show();
    raise();
    activateWindow();
    edtName->setFocus();
}

void TPhonebookNewFolderFrm::Create(const QString& Name)
{
    PhonebookAdminWindowInstance()->CreateNewFolder(Name, FParentFolder);
}

TPhonebookNewPhonebookFrm::TPhonebookNewPhonebookFrm(QWidget* Parent) : TPhonebookNameForm(Parent)
{
    setObjectName(QStringLiteral("PhonebookNewPhonebookFrm"));
}

void TPhonebookNewPhonebookFrm::CreateNewPhonebook(const QString& PhonebookName, const QString& OrgAreaName,
                                                   TPhonebookType PhonebookType)
{
    FOrgAreaName = OrgAreaName;
    FPhonebookType = PhonebookType;
    edtName->setText(PhonebookName);
    setWindowTitle(QStringLiteral("New address book"));
    show();
    raise();
    activateWindow();
    edtName->setFocus();
}

void TPhonebookNewPhonebookFrm::Create(const QString& Name)
{
    PhonebookAdminWindowInstance()->CreateNewPhonebook(Name, FOrgAreaName, FPhonebookType);
}

namespace {
// Made on first use; freed with the administration window.
QPointer<TPhonebookNewFolderFrm> GNewFolder;
// QPointer turns null when its form is deleted, whoever deletes it, so the accessors below then
// make a new one.
QPointer<TPhonebookNewPhonebookFrm> GNewBook;
} // namespace

TPhonebookNewFolderFrm& PhonebookNewFolderFrm()
{
    if (!GNewFolder) {
        GNewFolder = new TPhonebookNewFolderFrm;
    }
    return *GNewFolder;
}

TPhonebookNewPhonebookFrm& PhonebookNewPhonebookFrm()
{
    if (!GNewBook) {
        GNewBook = new TPhonebookNewPhonebookFrm;
    }
    return *GNewBook;
}

// Hiding bypasses done, so nothing is created, and the forms remain for reuse.
void ClosePhonebookNameForms()
{
    if (GNewFolder)
        GNewFolder->hide();
    if (GNewBook)
        GNewBook->hide();
}

// Deleting a form that was never made is harmless, as is calling this twice, since the pointers
// are null then.
void FreePhonebookNameForms()
{
    delete GNewFolder.data();
    delete GNewBook.data();
}
