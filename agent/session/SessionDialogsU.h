#pragma once
// The dialogs of start-up and log-in as the session asks for them: the connection choice, the
// login dialog (one for the whole log-in loop), the organisation area, the extension and location,
// and the password change. Headless: the widget program installs the Qt dialogs
// (agent/gui/LoginDialogsU.h), tests a scripted fake (agent/core/testsupport/FakeSessionDialogs.h).

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

// What the login dialog shows beside the user's input; fixed for one log-in loop.
struct TLoginDialogSetup {
    bool PasswordEnabled = true;
    // Attendance-system credentials are asked for (and the system is not "none").
    bool CasCredentialsRequired = false;
    QString AttendanceSystem;
    // The extension the connect reply read from the telephone.
    QString TelephonyDn;
    bool LightMode = false;
    bool ServerBased = false;
    QString ConnectionName;
    QString GuiEngineAddress;
    // The splash window's frame when it is shown: the dialog goes just below it.
    std::optional<QRect> SplashGeometry;
    // Any ending but OK: the automation port is marked terminating with the reason "normal".
    std::function<void()> OnCancelled;
};

// The login dialog's fields, in and out.
struct TLoginInfo {
    QString UserId;
    QString Password;
    QString Dn;
    QString Location;
    QString CasUserName;
    QString CasPassword;
    QString CasUserDomain;
};

// An area as the area dialog lists it: database name and display text.
using TAreaChoice = std::pair<QString, QString>;

// The agent user as the password change needs it.
class IPasswordChangeUser {
public:
    virtual ~IPasswordChangeUser() = default;
    // The password must be changed now (the dialog cannot be cancelled).
    virtual bool MustChangePassword() const = 0;
    // The password the user logged in with.
    virtual QString StoredPassword() const = 0;
    // 0 on success, else the server's result (3, 4, 5, 6, 2000 or another).
    virtual int AgentPasswordChange(const QString& OldPassword, const QString& NewPassword) = 0;
};

class ISessionDialogs {
public:
    virtual ~ISessionDialogs() = default;

    // True on OK with the chosen name; the dialog has no cancel button, any other ending is false.
    virtual bool ChooseConnection(const QStringList& Names, QString& Name) = 0;

    // Creates the login dialog for a log-in loop; EndLogin frees it.
    virtual void BeginLogin(const TLoginDialogSetup& Setup) = 0;
    // Shows the login dialog (after BeginLogin). LastDn is the extension remembered from the last
    // log-in. True on OK with Info filled; the password is never kept in the dialog.
    virtual bool GetLoginInfo(TLoginInfo& Info, bool DisplaySuppliedDn, bool UseSSOLogin, const QString& LastDn) = 0;
    virtual void EndLogin() = 0;

    // True with the chosen area's database name in Area.
    virtual bool GetOrgArea(QString& Area, const QList<TAreaChoice>& Areas) = 0;
    // True on OK with the extension and location.
    virtual bool GetDnLocation(bool DnFixed, const QString& Description, const QStringList& Locations,
                               QString& Location, QString& Dn) = 0;
    // True when the dialog ends with OK (the password was changed).
    virtual bool ChangePassword(IPasswordChangeUser& User) = 0;
    // The forced change: Message in place of the current-password label, which is filled but hidden.
    virtual bool SetPassword(const QString& Message, IPasswordChangeUser& User) = 0;
};
