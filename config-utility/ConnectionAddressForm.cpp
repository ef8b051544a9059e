/*
 * Builds and runs the modal dialog that asks for a server name and a port. The two entry methods
 * set the caption and starting values and return the result of exec; the caller then reads the
 * values with ReadServerName and ReadPort. OK and Cancel both end in done, which checks the input
 * and keeps the dialog open while a value is refused. The same object is shown repeatedly, so what
 * an entry method does not set keeps its last state.
 */
#include "config-utility/ConnectionAddressForm.h"

#include "config-utility/ConfigConstantsU.h"

#include "QxCommon/QxDialogsU.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>


TConnectionAddressFrm::TConnectionAddressFrm(QWidget* Parent) : QDialog(Parent, Qt::Tool)
{
    setObjectName(QStringLiteral("ConnectionAddressFrm"));
    setWindowTitle(QStringLiteral("Connection Address"));
    lblServerName = new QLabel(this);
    edtServerName = new QLineEdit(this);
    edtServerName->setObjectName(QStringLiteral("edtServerName"));
    lblPort = new QLabel(this);
    sedPort = new QSpinBox(this);
    sedPort->setObjectName(QStringLiteral("sedPort"));
    // A TCP port is 1 to 65535; the box takes five digits so that a port too large is typed
    // whole and refused with a message, not cut to four digits.
    sedPort->setRange(0, 99999);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Button1 = box->button(QDialogButtonBox::Ok);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = box->button(QDialogButtonBox::Cancel);
    Button2->setObjectName(QStringLiteral("Button2"));
    // accept and reject both call the virtual done, so the checks there also run for the Enter key
    // on the default button.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(lblServerName, edtServerName);
    form->addRow(lblPort, sedPort);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(box);
    SetLabels();
    // Named by their labels (a screen reader reads the label's text), and wide enough for the
    // longest title, which a tool window's narrow frame would cut.
    lblServerName->setBuddy(edtServerName);
    lblPort->setBuddy(sedPort);
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Modify connection endpoint")) + 120);
}

void TConnectionAddressFrm::SetLabels()
{
    lblServerName->setText(QStringLiteral("Server name"));
    lblPort->setText(QStringLiteral("Port"));
}

int TConnectionAddressFrm::CreateNewConnectionAddress()
{
    SetLabels();
    sedPort->setValue(14711);
    setWindowTitle(QStringLiteral("New connection endpoint"));
    edtServerName->setFocus();
    return exec();
}

int TConnectionAddressFrm::ModifyConnectionAddress(const QString& OldServerName, int OldPort)
{
    SetLabels();
    setWindowTitle(QStringLiteral("Modify connection endpoint"));
    edtServerName->setText(OldServerName);
    sedPort->setValue(OldPort);
    edtServerName->setFocus();
    return exec();
}

QString TConnectionAddressFrm::ReadServerName() const { return edtServerName->text(); }

int TConnectionAddressFrm::ReadPort() const { return sedPort->value(); }

// Refuses by returning without calling the base, which leaves exec running. Cancel passes Rejected
// and skips the checks, so bad input cannot hold the dialog open.
void TConnectionAddressFrm::done(int Result)
{
    if (Result == QDialog::Accepted && edtServerName->text().isEmpty()) {
        ShowInfo(tessaly::sServerNameBlank);
        edtServerName->setFocus();
        return;
    }
    // The box itself allows 0 to 99999, so 0 and 70000 get this far and are refused here.
    // hasAcceptableInput catches an emptied field, whose value() could still be the earlier
    // number.
    if (Result == QDialog::Accepted && (!sedPort->hasAcceptableInput() || sedPort->value() < 1 || sedPort->value() > 65535)) {
        ShowInfo(tessaly::sBadPort);
        sedPort->setFocus();
        sedPort->selectAll();
        return;
    }
    QDialog::done(Result);
}
