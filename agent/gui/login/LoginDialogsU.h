#pragma once
// The start-up and log-in dialogs in Qt: connection choice, login, organisation area, extension
// and location, password change; and TQtSessionDialogs, which the program installs as the
// session's dialogs. Every dialog is modal and created for one use (the login dialog for one
// log-in loop).

#include "agent/session/SessionDialogsU.h"

#include <QComboBox>
#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QVBoxLayout;

// Sorts Items as the program's sorted lists do (without regard to case, by the locale).
void SortLikeProgramLists(QStringList& Items);

class TChooseConnectionFrm : public QDialog {
public:
    explicit TChooseConnectionFrm(QWidget* Parent = nullptr);
    void FillGrid(const QStringList& Names);
    const QString& GetConnectionName() const { return FConnectionName; }

    QTableWidget* sgConnections;
    QPushButton* btnOk;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void btnOkClick();
    QString FConnectionName;
};

class TLoginFrm : public QDialog {
public:
    TLoginFrm(const TLoginDialogSetup& Setup, QWidget* Parent = nullptr);
    bool GetLoginInfo(TLoginInfo& Info, bool DisplaySuppliedDn, bool UseSSOLogin, const QString& LastDn);

    // Panels in their order on the dialog, top to bottom, visible or not.
    QList<QWidget*> PanelOrder() const;

    QWidget* pnlLoginTitle;
    QWidget* pnlUserDn;
    QWidget* pnlPwd;
    QWidget* pnlWorkLvlLocation;
    QWidget* pnlCas;
    QWidget* pnlButtons;
    QLabel* lblLoginTitle;
    QLabel* lblUserName;
    QLabel* lblDn;
    QLabel* lblSSOInfoText;
    QLabel* lblPassword;
    QLabel* lblLocation;
    QLabel* lblCasTitle;
    QLabel* lblCasUserName;
    QLabel* lblCasPassword;
    QLabel* lblCasUserDomain;
    QLineEdit* edtUserName;
    QLineEdit* edtDn;
    QComboBox* cbDn;
    QLineEdit* edtPwd;
    QLineEdit* edtLocation;
    QLineEdit* edtCasUserName;
    QLineEdit* edtCasPassword;
    QLineEdit* edtCasUserDomain;
    QPushButton* btnLogin;
    QPushButton* btnCancel;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;

private:
    void btnLoginClick();
    void PlaceOnScreen(const std::optional<QRect>& Splash);

    TLoginDialogSetup FSetup;
    QVBoxLayout* FLayout;
    QString FTelephonyDN;
    bool FUseSSOLogin = false;
};

// The area combo box widens its list to its items when dropped down.
class TAreaComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override;
};

class TChooseAreaForm : public QDialog {
public:
    explicit TChooseAreaForm(QWidget* Parent = nullptr);
    bool GetOrgArea(QString& Area, const QList<TAreaChoice>& Areas);

    // The ending of the Abort button.
    static constexpr int AbortResult = 3;

    QLabel* lblArea;
    TAreaComboBox* cbArea;
    QPushButton* btnOk;
    QPushButton* btnAbort;

private:
    void cbAreaChange();
};

class TChooseDnLocationFrm : public QDialog {
public:
    explicit TChooseDnLocationFrm(QWidget* Parent = nullptr);
    bool GetDnLocation(bool DnFixed, const QString& Description, const QStringList& Locations, QString& Location,
                       QString& Dn);

    QLabel* lblDescription;
    QLabel* lblDn;
    QLabel* lblLocation;
    QLineEdit* edtDn;
    QComboBox* cbLocation;
    QPushButton* btnOk;
    QPushButton* btnTerminate;

private:
    void btnOkClick();
};

class TChangePasswordFrm : public QDialog {
public:
    explicit TChangePasswordFrm(QWidget* Parent = nullptr);
    bool ChangePassword(IPasswordChangeUser& User);
    bool SetPassword(const QString& Message, IPasswordChangeUser& User);

    // The light red of a field that is not valid.
    static QColor ErrorColour();

    QLabel* lblOldPassword;
    QLabel* lblNewPassword1;
    QLabel* lblNewPassword2;
    QLineEdit* edtOldPassword;
    QLineEdit* edtNewPassword1;
    QLineEdit* edtNewPassword2;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void EditChange();
    void NewPasswordChange(QLineEdit* Edit);
    void btnOKClick();
    void SetFieldColour(QLineEdit* Edit, bool Error);

    IPasswordChangeUser* FCurrentUser = nullptr;
};

class TQtSessionDialogs : public ISessionDialogs {
public:
    explicit TQtSessionDialogs(QWidget* Parent = nullptr);
    ~TQtSessionDialogs() override;

    bool ChooseConnection(const QStringList& Names, QString& Name) override;
    void BeginLogin(const TLoginDialogSetup& Setup) override;
    bool GetLoginInfo(TLoginInfo& Info, bool DisplaySuppliedDn, bool UseSSOLogin, const QString& LastDn) override;
    void EndLogin() override;
    bool GetOrgArea(QString& Area, const QList<TAreaChoice>& Areas) override;
    bool GetDnLocation(bool DnFixed, const QString& Description, const QStringList& Locations, QString& Location,
                       QString& Dn) override;
    bool ChangePassword(IPasswordChangeUser& User) override;
    bool SetPassword(const QString& Message, IPasswordChangeUser& User) override;

    TLoginFrm* LoginForm() const { return FLogin.get(); }

private:
    QWidget* FParent;
    std::unique_ptr<TLoginFrm> FLogin;
};
