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

#include <limits>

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
    sedPort->setRange(0, std::numeric_limits<int>::max());
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Button1 = box->button(QDialogButtonBox::Ok);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = box->button(QDialogButtonBox::Cancel);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(lblServerName, edtServerName);
    form->addRow(lblPort, sedPort);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(box);
    SetLabels();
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

void TConnectionAddressFrm::done(int Result)
{
    if (Result == QDialog::Accepted && edtServerName->text().isEmpty()) {
        ShowInfo(tessaly::sServerNameBlank);
        edtServerName->setFocus();
        return;
    }
    QDialog::done(Result);
}
