#include "agent/gui/login/LoginDialogsU.h"

#include "QxCommon/QxDialogsU.h"
#include "QxCommon/SysUtilsU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString NotFilledIn = QStringLiteral("The following fields were not filled in correctly: ");

// A read-only field in its parent's colour.
void MakeReadOnlyLook(QLineEdit* Edit, bool ReadOnly)
{
    Edit->setEnabled(!ReadOnly);
    QPalette p = Edit->palette();
    p.setColor(QPalette::Base, ReadOnly ? Edit->parentWidget()->palette().color(QPalette::Window)
                                        : QGuiApplication::palette().color(QPalette::Base));
    Edit->setPalette(p);
}

QWidget* Panel(QWidget* Parent, const char* Name)
{
    auto* w = new QWidget(Parent);
    w->setObjectName(QLatin1StringView(Name));
    return w;
}

QLabel* Label(QWidget* Parent, const char* Name)
{
    auto* l = new QLabel(Parent);
    l->setObjectName(QLatin1StringView(Name));
    return l;
}

QLineEdit* Edit(QWidget* Parent, const char* Name, bool Password = false)
{
    auto* e = new QLineEdit(Parent);
    e->setObjectName(QLatin1StringView(Name));
    if (Password)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

// A label beside its field on one row of a grid.
void AddRow(QGridLayout* Grid, int Row, QLabel* Label, QWidget* Field)
{
    Grid->addWidget(Label, Row, 0);
    Grid->addWidget(Field, Row, 1);
    Label->setBuddy(Field);
}

} // namespace

void SortLikeProgramLists(QStringList& Items)
{
    std::stable_sort(Items.begin(), Items.end(),
                     [](const QString& A, const QString& B) { return AnsiCompareText(A, B) < 0; });
}

// ---------------------------------------------------------------------------------------------
// Connection choice

TChooseConnectionFrm::TChooseConnectionFrm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("ChooseConnectionFrm"));
    // No system buttons: the only way out is OK.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Choose connection"));
    sgConnections = new QTableWidget(this);
    sgConnections->setObjectName(QStringLiteral("sgConnections"));
    sgConnections->setColumnCount(1);
    sgConnections->verticalHeader()->hide();
    sgConnections->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgConnections->setSelectionMode(QAbstractItemView::SingleSelection);
    sgConnections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgConnections->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sgConnections);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

void TChooseConnectionFrm::FillGrid(const QStringList& Names)
{
    sgConnections->setHorizontalHeaderLabels({QStringLiteral("Connection")});
    sgConnections->setRowCount(int(Names.size()));
    for (int i = 0; i < Names.size(); ++i)
        sgConnections->setItem(i, 0, new QTableWidgetItem(Names[i]));
    if (!Names.isEmpty())
        sgConnections->setCurrentCell(0, 0);
}

void TChooseConnectionFrm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    sgConnections->setColumnWidth(0, sgConnections->viewport()->width() - 1);
    // Centred on the desktop.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TChooseConnectionFrm::btnOkClick()
{
    const QTableWidgetItem* item = sgConnections->currentItem();
    FConnectionName = item ? item->text() : QString();
    accept();
}

// ---------------------------------------------------------------------------------------------
// Login

TLoginFrm::TLoginFrm(const TLoginDialogSetup& Setup, QWidget* Parent) : QDialog(Parent), FSetup(Setup)
{
    setObjectName(QStringLiteral("LoginFrm"));
    pnlLoginTitle = Panel(this, "pnlLoginTitle");
    lblLoginTitle = Label(pnlLoginTitle, "lblLoginTitle");
    (new QHBoxLayout(pnlLoginTitle))->addWidget(lblLoginTitle);

    pnlUserDn = Panel(this, "pnlUserDn");
    lblUserName = Label(pnlUserDn, "lblUserName");
    lblDn = Label(pnlUserDn, "lblDn");
    lblSSOInfoText = Label(pnlUserDn, "lblSSOInfoText");
    edtUserName = Edit(pnlUserDn, "edtUserName");
    edtDn = Edit(pnlUserDn, "edtDn");
    cbDn = new QComboBox(pnlUserDn);
    cbDn->setObjectName(QStringLiteral("cbDn"));
    cbDn->setEditable(true);
    auto* userGrid = new QGridLayout(pnlUserDn);
    AddRow(userGrid, 0, lblUserName, edtUserName);
    userGrid->addWidget(lblSSOInfoText, 1, 0, 1, 2);
    AddRow(userGrid, 2, lblDn, edtDn);
    userGrid->addWidget(cbDn, 3, 1);

    pnlPwd = Panel(this, "pnlPwd");
    lblPassword = Label(pnlPwd, "lblPassword");
    edtPwd = Edit(pnlPwd, "edtPwd", true);
    AddRow(new QGridLayout(pnlPwd), 0, lblPassword, edtPwd);

    pnlWorkLvlLocation = Panel(this, "pnlWorkLvlLocation");
    lblLocation = Label(pnlWorkLvlLocation, "lblLocation");
    edtLocation = Edit(pnlWorkLvlLocation, "edtLocation");
    AddRow(new QGridLayout(pnlWorkLvlLocation), 0, lblLocation, edtLocation);

    pnlCas = Panel(this, "pnlCas");
    lblCasTitle = Label(pnlCas, "lblCasTitle");
    lblCasUserName = Label(pnlCas, "lblCasUserName");
    lblCasPassword = Label(pnlCas, "lblCasPassword");
    lblCasUserDomain = Label(pnlCas, "lblCasUserDomain");
    edtCasUserName = Edit(pnlCas, "edtCasUserName");
    edtCasPassword = Edit(pnlCas, "edtCasPassword", true);
    edtCasUserDomain = Edit(pnlCas, "edtCasUserDomain");
    auto* casGrid = new QGridLayout(pnlCas);
    casGrid->addWidget(lblCasTitle, 0, 0, 1, 2);
    AddRow(casGrid, 1, lblCasUserName, edtCasUserName);
    AddRow(casGrid, 2, lblCasPassword, edtCasPassword);
    AddRow(casGrid, 3, lblCasUserDomain, edtCasUserDomain);

    pnlButtons = Panel(this, "pnlButtons");
    btnLogin = new QPushButton(pnlButtons);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setDefault(true);
    btnCancel = new QPushButton(pnlButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnCancel);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1, 1);

    FLayout = new QVBoxLayout(this);
    FLayout->setSpacing(0);
    for (QWidget* w : {pnlLoginTitle, pnlUserDn, pnlPwd, pnlWorkLvlLocation, pnlButtons, pnlCas})
        FLayout->addWidget(w);
    FLayout->addWidget(StatusBar1);

    // Without passwords the location takes the password's place.
    if (!Setup.PasswordEnabled)
        pnlPwd->hide();
    const bool cas = Setup.CasCredentialsRequired && Setup.AttendanceSystem != QLatin1StringView("none");
    if (cas) {
        FLayout->removeWidget(pnlButtons);
        FLayout->insertWidget(FLayout->indexOf(pnlCas) + 1, pnlButtons);
        const bool ocs = Setup.AttendanceSystem == QLatin1StringView("ocs");
        lblCasUserName->setText(ocs ? QStringLiteral("Lync username") : QStringLiteral("Attendance system username"));
        lblCasPassword->setText(ocs ? QStringLiteral("Lync password") : QStringLiteral("Attendance system password"));
        lblCasUserDomain->setText(ocs ? QStringLiteral("Lync domain") : QStringLiteral("Attendance system domain"));
        lblCasTitle->setText(ocs ? QStringLiteral("Lync login information:")
                                 : QStringLiteral("Attendance system login information:"));
    } else {
        pnlCas->hide();
        pnlLoginTitle->hide();
    }

    setWindowTitle(QStringLiteral("Login"));
    btnLogin->setText(QStringLiteral("&OK"));
    btnCancel->setText(QStringLiteral("&Cancel"));
    lblUserName->setText(QStringLiteral("Username"));
    lblPassword->setText(QStringLiteral("Password"));
    lblLocation->setText(QStringLiteral("Location name"));
    lblDn->setText(QStringLiteral("Extension"));
    cbDn->setToolTip(QStringLiteral("The first number in the list is a previously entered extension\r\n"
                                    "the second is the extension read from the telephone"));
    lblLoginTitle->setText(QStringLiteral("Ixo login information:"));
    lblSSOInfoText->setText(QStringLiteral("Using desktop login"));

    FTelephonyDN = Setup.TelephonyDn;
    StatusPanel0->setText(Setup.LightMode     ? QStringLiteral("No TAPI connection")
                          : Setup.ServerBased ? QString()
                                              : QStringLiteral("TAPI connection exists"));
    StatusPanel1->setText(QStringLiteral("Connection") + QStringLiteral(": ") + Setup.ConnectionName +
                          QStringLiteral(" (") + Setup.GuiEngineAddress + QStringLiteral(")"));

    connect(btnLogin, &QPushButton::clicked, this, [this] { btnLoginClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtUserName->setFocus();
    // The height ends at the buttons and the status bar.
    adjustSize();
    PlaceOnScreen(Setup.SplashGeometry);
}

QList<QWidget*> TLoginFrm::PanelOrder() const
{
    QList<QWidget*> out;
    for (int i = 0; i < FLayout->count(); ++i)
        if (QWidget* w = FLayout->itemAt(i)->widget(); w && w != StatusBar1)
            out.append(w);
    return out;
}

void TLoginFrm::PlaceOnScreen(const std::optional<QRect>& Splash)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const int top = Splash ? Splash->bottom() + 1 : area.height() / 2;
    move(area.left() + (area.width() - frameGeometry().width()) / 2, top);
}

bool TLoginFrm::GetLoginInfo(TLoginInfo& Info, bool DisplaySuppliedDn, bool UseSSOLogin, const QString& LastDn)
{
    FUseSSOLogin = UseSSOLogin;
    edtUserName->setText(Info.UserId);
    const bool cas = !pnlCas->isHidden();
    edtCasUserName->setText(cas ? Info.CasUserName : QString());
    edtCasPassword->setText(cas ? Info.CasPassword : QString());
    edtCasUserDomain->setText(cas ? Info.CasUserDomain : QString());

    const QString supplied = Info.Dn;
    const QString remembered = !supplied.isEmpty() && supplied != FTelephonyDN ? supplied : LastDn;
    cbDn->clear();
    if (FTelephonyDN.isEmpty()) {
        edtDn->setText(remembered);
        edtDn->show();
        cbDn->hide();
    } else if (!remembered.isEmpty() && remembered != FTelephonyDN) {
        cbDn->addItems({remembered, FTelephonyDN});
        cbDn->setCurrentIndex(DisplaySuppliedDn ? cbDn->findText(supplied) : 0);
        if (cbDn->currentIndex() < 0)
            cbDn->setEditText(QString());
        cbDn->show();
        edtDn->hide();
    } else {
        edtDn->setText(supplied);
        edtDn->show();
        cbDn->hide();
    }

    edtLocation->setText(Info.Location);
    MakeReadOnlyLook(edtLocation, true);

    edtUserName->setHidden(UseSSOLogin);
    lblUserName->setHidden(UseSSOLogin);
    pnlPwd->setHidden(UseSSOLogin || !FSetup.PasswordEnabled);
    lblSSOInfoText->setVisible(UseSSOLogin);

    QWidget* focus = edtPwd;
    if (edtUserName->text().isEmpty() && !UseSSOLogin)
        focus = edtUserName;
    else if (UseSSOLogin || !FSetup.PasswordEnabled) {
        if (!edtDn->isHidden() && edtDn->text().isEmpty())
            focus = edtDn;
        else if (cas)
            focus = edtCasUserName->text().isEmpty() ? edtCasUserName : edtCasPassword;
        else
            focus = btnLogin;
    }
    focus->setFocus();
    setProperty("initialFocus", focus->objectName());

    const bool ok = exec() == QDialog::Accepted;
    if (ok) {
        Info.UserId = edtUserName->text();
        Info.Password = edtPwd->text();
        Info.Location = edtLocation->text();
        Info.CasUserName = edtCasUserName->text();
        Info.CasPassword = edtCasPassword->text();
        Info.CasUserDomain = edtCasUserDomain->text();
        Info.Dn = !edtDn->isHidden() ? edtDn->text() : cbDn->currentText();
    } else if (FSetup.OnCancelled) {
        FSetup.OnCancelled();
    }
    // The password stays nowhere once the dialog has handed it over.
    edtPwd->clear();
    edtCasPassword->clear();
    return ok;
}

void TLoginFrm::btnLoginClick()
{
    if (!FUseSSOLogin && edtUserName->text().isEmpty()) {
        ShowInfo(NotFilledIn + QStringLiteral("\r\n") + lblUserName->text());
        edtUserName->setFocus();
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------------
// Organisation area

void TAreaComboBox::showPopup()
{
    SetComboDropDownWidth(this, 0);
    QComboBox::showPopup();
}

TChooseAreaForm::TChooseAreaForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("ChooseAreaForm"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    lblArea = Label(this, "lblArea");
    cbArea = new TAreaComboBox(this);
    cbArea->setObjectName(QStringLiteral("cbArea"));
    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnOk->setEnabled(false);
    btnAbort = new QPushButton(this);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    setWindowTitle(QStringLiteral("Choose organisation area"));
    lblArea->setText(QStringLiteral("Organisation area"));
    btnOk->setText(QStringLiteral("&OK"));
    btnAbort->setText(QStringLiteral("&Abort"));
    auto* row = new QHBoxLayout;
    row->addWidget(lblArea);
    row->addWidget(cbArea, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnAbort);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    connect(cbArea, &QComboBox::currentIndexChanged, this, [this] { cbAreaChange(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbort, &QPushButton::clicked, this, [this] { done(AbortResult); });
}

void TChooseAreaForm::cbAreaChange()
{
    btnOk->setEnabled(cbArea->currentIndex() >= 0);
}

bool TChooseAreaForm::GetOrgArea(QString& Area, const QList<TAreaChoice>& Areas)
{
    QList<TAreaChoice> sorted = Areas;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TAreaChoice& A, const TAreaChoice& B) {
        return AnsiCompareText(A.second, B.second) < 0;
    });
    cbArea->clear();
    int selected = sorted.isEmpty() ? -1 : 0;
    for (int i = 0; i < sorted.size(); ++i) {
        cbArea->addItem(sorted[i].second, sorted[i].first);
        if (sorted[i].first == Area && selected == 0)
            selected = i;
    }
    cbArea->setCurrentIndex(selected);
    cbAreaChange();
    if (exec() != QDialog::Accepted || cbArea->currentIndex() < 0)
        return false;
    Area = cbArea->currentData().toString();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Extension and location

TChooseDnLocationFrm::TChooseDnLocationFrm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("ChooseDnLocationFrm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    lblDescription = Label(this, "lblDescription");
    lblDescription->setWordWrap(true);
    lblDn = Label(this, "lblDn");
    lblLocation = Label(this, "lblLocation");
    edtDn = Edit(this, "edtDn");
    cbLocation = new QComboBox(this);
    cbLocation->setObjectName(QStringLiteral("cbLocation"));
    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnTerminate = new QPushButton(this);
    btnTerminate->setObjectName(QStringLiteral("btnTerminate"));
    setWindowTitle(QStringLiteral("Choose extension/location"));
    lblDn->setText(QStringLiteral("Extension"));
    lblLocation->setText(QStringLiteral("Location"));
    btnOk->setText(QStringLiteral("&OK"));
    btnTerminate->setText(QStringLiteral("&Abort"));
    auto* grid = new QGridLayout;
    AddRow(grid, 0, lblDn, edtDn);
    AddRow(grid, 1, lblLocation, cbLocation);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnTerminate);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDescription);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnTerminate, &QPushButton::clicked, this, &QDialog::reject);
}

bool TChooseDnLocationFrm::GetDnLocation(bool DnFixed, const QString& Description, const QStringList& Locations,
                                         QString& Location, QString& Dn)
{
    lblDescription->setText(Description);
    edtDn->setText(Dn);
    MakeReadOnlyLook(edtDn, DnFixed);
    QStringList sorted = Locations;
    SortLikeProgramLists(sorted);
    cbLocation->clear();
    cbLocation->addItems(sorted);
    const int index = cbLocation->findText(Location);
    cbLocation->setCurrentIndex(index >= 0 ? index : (sorted.isEmpty() ? -1 : 0));
    if (exec() != QDialog::Accepted)
        return false;
    Dn = edtDn->text();
    Location = cbLocation->currentText();
    return true;
}

void TChooseDnLocationFrm::btnOkClick()
{
    QString missing;
    if (edtDn->text().isEmpty())
        missing += QStringLiteral("\r\n") + lblDn->text();
    if (cbLocation->currentText().isEmpty())
        missing += QStringLiteral("\r\n") + lblLocation->text();
    if (!missing.isEmpty()) {
        ShowInfo(NotFilledIn + missing);
        if (!edtDn->text().isEmpty())
            cbLocation->setFocus();
        else
            edtDn->setFocus();
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------------
// Password change

namespace {
const QString HintOld = QStringLiteral("Enter your current password here.");
const QString HintNew1 = QStringLiteral("Enter the desired new password here.");
const QString HintNew2 = QStringLiteral("Repeat the desired new password here.");
const QString HintSame = QStringLiteral("The new password is no different from the old one.");
const QString HintMismatch = QStringLiteral("The new passwords you entered do not match.");
const QString HintLatin1 = QStringLiteral("The password cannot contain other characters than ISO-8859-1 (\"Latin-1\").");

bool BeyondLatin1(const QString& Text)
{
    return std::any_of(Text.begin(), Text.end(), [](QChar c) { return c.unicode() > 0xFF; });
}
} // namespace

QColor TChangePasswordFrm::ErrorColour()
{
    return QColor(0xFF, 0xD5, 0xD7);
}

TChangePasswordFrm::TChangePasswordFrm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("ChangePasswordFrm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    lblOldPassword = Label(this, "lblOldPassword");
    lblOldPassword->setWordWrap(true);
    lblNewPassword1 = Label(this, "lblNewPassword1");
    lblNewPassword2 = Label(this, "lblNewPassword2");
    edtOldPassword = Edit(this, "edtOldPassword", true);
    edtNewPassword1 = Edit(this, "edtNewPassword1", true);
    edtNewPassword2 = Edit(this, "edtNewPassword2", true);
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    setWindowTitle(QStringLiteral("Change password"));
    lblOldPassword->setText(QStringLiteral("Current password"));
    lblNewPassword1->setText(QStringLiteral("New password"));
    lblNewPassword2->setText(QStringLiteral("Repeat new password"));
    btnOK->setText(QStringLiteral("&OK"));
    btnCancel->setText(QStringLiteral("&Cancel"));
    edtOldPassword->setToolTip(HintOld);
    edtNewPassword1->setToolTip(HintNew1);
    edtNewPassword2->setToolTip(HintNew2);
    auto* grid = new QGridLayout;
    AddRow(grid, 0, lblOldPassword, edtOldPassword);
    AddRow(grid, 1, lblNewPassword1, edtNewPassword1);
    AddRow(grid, 2, lblNewPassword2, edtNewPassword2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(edtOldPassword, &QLineEdit::textChanged, this, [this] { EditChange(); });
    connect(edtNewPassword1, &QLineEdit::textChanged, this, [this] { NewPasswordChange(edtNewPassword1); });
    connect(edtNewPassword2, &QLineEdit::textChanged, this, [this] { NewPasswordChange(edtNewPassword2); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    EditChange();
}

void TChangePasswordFrm::SetFieldColour(QLineEdit* Edit, bool Error)
{
    QPalette p = Edit->palette();
    p.setColor(QPalette::Base, Error ? ErrorColour() : QGuiApplication::palette().color(QPalette::Base));
    Edit->setPalette(p);
}

void TChangePasswordFrm::EditChange()
{
    const bool different = edtOldPassword->text().trimmed() != edtNewPassword1->text().trimmed();
    const bool mismatch = edtNewPassword1->text() != edtNewPassword2->text();
    SetFieldColour(edtOldPassword, !different);
    SetFieldColour(edtNewPassword1, !different);
    SetFieldColour(edtNewPassword2, mismatch);
    btnOK->setEnabled(different && !mismatch);
    const auto entryHint = [](const QLineEdit* E, const QString& Hint) { return E->text().isEmpty() ? Hint : QString(); };
    if (different) {
        edtOldPassword->setToolTip(entryHint(edtOldPassword, HintOld));
        edtNewPassword1->setToolTip(entryHint(edtNewPassword1, HintNew1));
    } else {
        edtOldPassword->setToolTip(HintSame);
        edtNewPassword1->setToolTip(HintSame);
    }
    edtNewPassword2->setToolTip(mismatch ? HintMismatch : entryHint(edtNewPassword2, HintNew2));
    // A character the server cannot take blocks OK whichever field changed last.
    for (QLineEdit* edit : {edtNewPassword1, edtNewPassword2}) {
        if (BeyondLatin1(edit->text())) {
            SetFieldColour(edit, true);
            btnOK->setEnabled(false);
            edit->setToolTip(HintLatin1);
        }
    }
}

void TChangePasswordFrm::NewPasswordChange(QLineEdit*)
{
    EditChange();
}

bool TChangePasswordFrm::ChangePassword(IPasswordChangeUser& User)
{
    FCurrentUser = &User;
    btnCancel->setEnabled(!User.MustChangePassword());
    return exec() == QDialog::Accepted;
}

bool TChangePasswordFrm::SetPassword(const QString& Message, IPasswordChangeUser& User)
{
    FCurrentUser = &User;
    btnCancel->setEnabled(!User.MustChangePassword());
    lblOldPassword->setText(Message);
    edtOldPassword->hide();
    edtOldPassword->setText(User.StoredPassword());
    return exec() == QDialog::Accepted;
}

void TChangePasswordFrm::btnOKClick()
{
    if (edtNewPassword1->text() != edtNewPassword2->text()) {
        ShowInfo(QStringLiteral("The passwords you entered do not match. Type the new password in both text boxes."));
        edtNewPassword1->setFocus();
        edtNewPassword2->clear();
        return;
    }
    const int result = FCurrentUser->AgentPasswordChange(edtOldPassword->text(), edtNewPassword1->text());
    if (result == 0) {
        accept();
        return;
    }
    edtNewPassword1->clear();
    edtNewPassword2->clear();
    switch (result) {
    case 3:
        ShowInfo(QStringLiteral("The password has been changed, but the password for statistics reports could not be "
                                "changed"));
        accept();
        return;
    case 4: ShowInfo(QStringLiteral("You have entered a password that has already been used.")); return;
    case 5:
        ShowInfo(QStringLiteral("The new password does not meet the safety requirements. Please ask your system "
                                "administrator."));
        return;
    case 6:
        ShowInfo(QStringLiteral("The password has not been changed") + QStringLiteral("\r\n") +
                 QStringLiteral("You have entered an invalid existing password"));
        edtOldPassword->clear();
        edtOldPassword->setFocus();
        return;
    case 2000:
        ShowInfo(QStringLiteral("The password has not been changed, since the Ixo Statistics Database is blocked due "
                                "to maintenance"));
        return;
    default:
        ShowInfo(QStringLiteral("The password has not been changed") + QStringLiteral("\r\n") +
                 QStringLiteral("Internal error: %1").arg(result));
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// The session's dialogs

TQtSessionDialogs::TQtSessionDialogs(QWidget* Parent) : FParent(Parent) {}

TQtSessionDialogs::~TQtSessionDialogs() = default;

bool TQtSessionDialogs::ChooseConnection(const QStringList& Names, QString& Name)
{
    TChooseConnectionFrm frm(FParent);
    frm.FillGrid(Names);
    if (frm.exec() != QDialog::Accepted)
        return false;
    Name = frm.GetConnectionName();
    return true;
}

void TQtSessionDialogs::BeginLogin(const TLoginDialogSetup& Setup)
{
    FLogin = std::make_unique<TLoginFrm>(Setup, FParent);
}

bool TQtSessionDialogs::GetLoginInfo(TLoginInfo& Info, bool DisplaySuppliedDn, bool UseSSOLogin, const QString& LastDn)
{
    if (!FLogin)
        return false;
    return FLogin->GetLoginInfo(Info, DisplaySuppliedDn, UseSSOLogin, LastDn);
}

void TQtSessionDialogs::EndLogin()
{
    FLogin.reset();
}

bool TQtSessionDialogs::GetOrgArea(QString& Area, const QList<TAreaChoice>& Areas)
{
    TChooseAreaForm frm(FParent);
    return frm.GetOrgArea(Area, Areas);
}

bool TQtSessionDialogs::GetDnLocation(bool DnFixed, const QString& Description, const QStringList& Locations,
                                      QString& Location, QString& Dn)
{
    TChooseDnLocationFrm frm(FParent);
    return frm.GetDnLocation(DnFixed, Description, Locations, Location, Dn);
}

bool TQtSessionDialogs::ChangePassword(IPasswordChangeUser& User)
{
    TChangePasswordFrm frm(FParent);
    return frm.ChangePassword(User);
}

bool TQtSessionDialogs::SetPassword(const QString& Message, IPasswordChangeUser& User)
{
    TChangePasswordFrm frm(FParent);
    return frm.SetPassword(Message, User);
}
