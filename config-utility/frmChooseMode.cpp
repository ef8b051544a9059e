/*
 * Asks which side's settings to edit and previews that side's connection names in a one-column
 * grid. The constructor builds the widgets and wires the signals but leaves the grid empty.
 * SelectMode stores both name lists, calls RadioClick once for the first fill and then runs the
 * dialog modally. Each click on a radio button runs RadioClick again, which reads the stored
 * lists, so they must be set before the dialog shows. The choice travels back as the dialog's
 * result code.
 */
#include "config-utility/frmChooseMode.h"

#include "config-utility/ConfigConstantsU.h"

#include "QxCommon/SysUtilsU.h"
#include "gui/grid/QxGridFrameU.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace tessaly;

TFormChooseMode::TFormChooseMode(const QString& ComputerName, const QString& UserName, QWidget* Parent)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("FormChooseMode"));
    setWindowTitle(AppTitle);
    lblMode = new QLabel(QStringLiteral("Choose configuration mode"), this);
    rbLocalMachine = new QRadioButton(Format(sGlobalSettings, {ComputerName}), this);
    rbLocalMachine->setObjectName(QStringLiteral("rbLocalMachine"));
    rbCurrentUser = new QRadioButton(Format(sPersonalSettings, {UserName}), this);
    rbCurrentUser->setObjectName(QStringLiteral("rbCurrentUser"));
    // The user's side is preset, so pressing Enter at once gives mrNo. setChecked does not emit
    // clicked, so this fills no grid.
    rbCurrentUser->setChecked(true);
    cggConfConn = new TQxGridFrame(this);
    cggConfConn->setObjectName(QStringLiteral("cggConfConn"));
    cggConfConn->SetColCount(1);
    cggConfConn->SetElastic(0, 1);
    cggConfConn->SetFastFind(false);
    cggConfConn->SetReadOnly(true);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = box->button(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = box->button(QDialogButtonBox::Cancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The button box's accepted and rejected signals are not connected; the buttons end the dialog
    // themselves, because the result must tell three outcomes apart. With the machine's side
    // checked OK gives 6, otherwise 7.
    connect(btnOK, &QPushButton::clicked, this, [this] { done(rbLocalMachine->isChecked() ? mrYes : mrNo); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(rbLocalMachine, &QRadioButton::clicked, this, &TFormChooseMode::RadioClick);
    connect(rbCurrentUser, &QRadioButton::clicked, this, &TFormChooseMode::RadioClick);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMode);
    layout->addWidget(rbLocalMachine);
    layout->addWidget(rbCurrentUser);
    layout->addWidget(cggConfConn, 1);
    layout->addWidget(box);
    resize(360, 320);
}

TFormChooseMode::~TFormChooseMode() = default;

int TFormChooseMode::SelectMode(int NoOfLocalConnections, int NoOfGlobalConnections, const QString& /*DefaultConn*/,
                                const QStringList& GlobalConnections, const QStringList& LocalConnections)
{
    FNoOfLocalConnections = NoOfLocalConnections;
    FNoOfGlobalConnections = NoOfGlobalConnections;
    FGlobalConnections = GlobalConnections;
    FLocalConnections = LocalConnections;
    // No radio button has been clicked yet, so the grid is filled here for whichever side is
    // checked.
    RadioClick();
    // Escape makes QDialog return Rejected, which is 0; that is neither 6 nor 7, so the caller
    // gets 2.
    const int result = exec();
    // Closing the window or Escape is Cancel.
    return result == mrYes || result == mrNo ? result : mrCancel;
}

// Rebuilds the grid from the list of the checked side, one row per name in list order. An empty
// list leaves the grid cleared.
void TFormChooseMode::RadioClick()
{
    const QStringList& names = rbLocalMachine->isChecked() ? FGlobalConnections : FLocalConnections;
    cggConfConn->BeginUpdate(false);
    cggConfConn->Clear();
    for (const QString& name : names) {
        const int row = cggConfConn->AddRow(nullptr);
        cggConfConn->SetCell(0, row, name);
    }
    cggConfConn->EndUpdate(true, false);
}
