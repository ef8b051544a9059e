// The agent object's connection, log-in and application-server registration: the start-up's step
// between the init request and the work level.

#include "agent/core/QxAgentU.h"

#include "agent/link/AgentRegistryU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/link/EngineMessagesU.h"

#include "QxCommon/CodePagesU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/SystemU.h"
#include "QxCommon/md5.h"

namespace {

const QString ProductName = QStringLiteral("Ixo Vazad");

// Fills the one text that both connection steps and ConnectAndRegister show when the application
// server can't be reached or refuses registration. The address goes into the first two-part gap
// and the port into the second, so "app1" and 8080 read as "app1" at port "8080".
QString AppSrvText(const QString& Address, int Port)
{
    return QStringLiteral("Could not connect to Application Server \"%1\" at port \"%2\". %3 is terminated. [14017]")
        .arg(Address)
        .arg(Port)
        .arg(ProductName);
}

} // namespace

// Runs connect, log-in and registration in a fixed order, each step using what the one before
// stored. It never returns false: a failure goes through StartupAbort, and the code relies on that
// call not returning, since nothing after it checks again.
bool TQxAgent::ConnectAndRegister()
{
    const QString fn = QStringLiteral("ConnectAndRegister");
    IQxAgentUser& user = *FAgentUser;
    QString redirect;
    int redirectPort = 0;
    bool light = false;
    int appSrvPort = 0;
    // The returned result word is not looked at; Connected() alone decides whether the start goes
    // on.
    user.ConnectAgentGUI(redirect, redirectPort, light, appSrvPort);
    if (!user.Connected())
        StartupAbort();
    // Must be stored before InitializeDbConnection, which connects to this member and not to the
    // local value.
    FAppSrvPort = appSrvPort;
    // The reply can only switch light mode on. If FLightMode is already true and the reply says
    // false, it stays true until Login has its say.
    if (light)
        FLightMode = true;
    if (!InitializeDbConnection()) {
        LogError(fn, QStringLiteral("Could not connect to application server"), {FAppSrvAddress, QString::number(FAppSrvPort)});
        // A raising connect has told the user already (once is enough).
        if (!FAppSrvFailureShown)
            ShowAgentInfoBox(AppSrvText(FAppSrvAddress, FAppSrvPort));
        StartupAbort();
    }
    FFacades.MainFrm->StartPing();
    // Login gets a copy, so FLightMode keeps its value if the log-in fails. After success the copy
    // is written back and can also switch light mode off.
    bool lightNow = FLightMode;
    if (!user.Login(lightNow))
        StartupAbort();
    FLightMode = lightNow;
    // No box here, because RegisterDbConnection has already told the user on each path that
    // returns false.
    if (!RegisterDbConnection()) {
        LogError(fn, QStringLiteral("Could not connect to application server"), {FAppSrvAddress, QString::number(FAppSrvPort)});
        StartupAbort();
    }
    user.GetDbSettings();

    TAgentRegistry registry;
    registry.SetLatestUserId(QStringLiteral("Vazad"), user.UserName());
    registry.SetLastLoginStr(QStringLiteral("Vazad"), user.LoginStr());
    user.SaveLatestDnToRegistry();
    registry.SetLatestCasUserName(user.CasUserName());
    registry.SetLatestCasUserDomain(user.CasUserDomain());

    if (MasterLogger())
        MasterLogger()->SetVazad(user.UserName());
    // Only the exact word "debug" overrides; with another value the level from the registry is
    // used.
    const QString logLevel =
        user.LogLevelOverride() == QLatin1String("debug") ? QStringLiteral("debug") : registry.GetLogLevel();
    if (TQxLogger* log = MyLog()) {
        log->SetHeader(QStringLiteral("Vazad"), user.UserName());
        log->SetHeader(QStringLiteral("Extension"), user.Dn());
        log->SetHeader(QStringLiteral("ExtensionLocation"), user.LocationName());
        log->SetHeader(QStringLiteral("Product"), ProductName);
        log->SetHeader(QStringLiteral("Version"), user.VersionNumber());
        log->SetHeader(QStringLiteral("LogSensitive"), registry.GetLogSensitive()
                                                           ? QStringLiteral("on until ") + registry.GetLogSensitiveEndTime()
                                                           : QStringLiteral("off"));
        log->SetHeader(QStringLiteral("LogLevel"), logLevel);
        // A log folder that can't be created does not stop the start. The flag lets the notice
        // appear while the main window is still hidden.
        if (!log->InitLogToFile(logLevel, registry.GetNoOfLogFiles(), registry.GetLogSize(), registry.GetLogFilePath()) &&
            FFacades.Information)
            FFacades.Information->ShowInformation(
                QString(),
                QStringLiteral("Folder for logfiles could not be created.\r\nEither the configured log file path:\r\n \"%1\"\r\n"
                               "is not a valid path\r\nor the folder could not be created due to e.g. insufficient user "
                               "access rights.\r\nNo logfiles will be written.")
                    .arg(registry.GetLogFilePath()),
                IInformation::ifShowHidden);
    }
    LogDebug(fn, QStringLiteral("Logger created"));

    // RegisterDbConnection may have set this flag just before. A refused forced change ends the
    // start, and the flag is cleared only after success.
    if (user.PasswordMustBeChanged()) {
        if (!user.SetNewPassword())
            StartupAbort();
        user.SetPasswordMustBeChanged(false);
    } else if (user.PasswordValidDays() > 0) {
        // With 5 days left the user is asked; with 0 or fewer nothing is shown. Declining lets the
        // start continue.
        if (AskYesNoBox(QStringLiteral("Your password expires in %1 days. Do you want to change it now?")
                            .arg(user.PasswordValidDays())))
            user.ChangePassword();
    }
    // A missing preference is only logged; the start still succeeds.
    if (const auto terminal = user.ClientConfiguration(QStringLiteral("pref_terminal")))
        Send(std::make_unique<MSetPreferredTerminal>(*terminal));
    else
        LogError(fn, QStringLiteral("No preferred terminal set for Telepo"));
    return true;
}

// Connects to the application server and keeps the stamp that RegisterDbConnection needs. False
// without FAppSrvFailureShown means the caller still has to tell the user.
bool TQxAgent::InitializeDbConnection()
{
    // Reset on each attempt, or an earlier raised failure would suppress the caller's box.
    FAppSrvFailureShown = false;
    TAppSrvConn* conn = AppSrvConn();
    if (!conn)
        return false;
    QString stamp;
    bool ok = false;
    try {
        ok = conn->ConnectToAppSrv(FAppSrvAddress, FAppSrvPort, stamp);
    } catch (const Exception&) {
        // Shown here once; the caller's own box and abort are not repeated.
        ShowAgentInfoBox(AppSrvText(FAppSrvAddress, FAppSrvPort));
        FAppSrvFailureShown = true;
        return false;
    }
    if (ok) {
        LogDebug(QStringLiteral("InitializeDbConnection"), QStringLiteral("Connected to AppSrv on"), {FAppSrvAddress});
        FDbTimeStamp = stamp;
    }
    return ok;
}

// Registers the user over the connection opened by InitializeDbConnection, which must have
// succeeded first. True covers both "ok" and an expired password.
bool TQxAgent::RegisterDbConnection()
{
    const QString fn = QStringLiteral("RegisterDbConnection");
    IQxAgentUser& user = *FAgentUser;
    QString digest;
    // The password comes first, then the stamp, so the digest is tied to this connect. With single
    // sign-on it stays empty.
    if (!user.UseSSOLogin())
        digest = TMD5::CreateKey(StringToLatin1(user.Password() + FDbTimeStamp));
    const QString auth = user.ExtractOIDAuthentication();
    QString result;
    int status = -1;
    try {
        status = AppSrvConn()->GetAppSrv().Call(
            QStringLiteral("Register4"),
            {user.UserName(), appserver::TArg::Ref(digest), user.Company(), auth, user.OIDRedirectURL(), user.OrgAreaName(),
             appserver::TArg::Out(result)});
    } catch (const std::exception&) {
        LogError(fn, QStringLiteral("Exception on Register AppSrv"));
        ShowAgentInfoBox(AppSrvText(FAppSrvAddress, FAppSrvPort));
        return false;
    }
    // The status tells whether the call itself worked; the result word is read only when it is 0.
    if (status != 0) {
        LogError(fn, QStringLiteral("Register AppSrv failed"), {QStringLiteral("res = ") + QString::number(status)});
        ShowAgentInfoBox(AppSrvText(FAppSrvAddress, FAppSrvPort));
        return false;
    }
    if (result == QLatin1String("ok"))
        return true;
    // Counts as registered, so that ConnectAndRegister can go on to the forced password change.
    if (result == QLatin1String("passwordExpired")) {
        user.SetPasswordMustBeChanged(true);
        return true;
    }
    if (result == QLatin1String("accountLocked")) {
        LogDebug(fn, QStringLiteral("Account locked"), {QStringLiteral("registerResult = ") + result});
        ShowAgentInfoBox(QStringLiteral("Your account has been locked. Please contact your system administrator. [14026]"));
        return false;
    }
    // Reached by each remaining word, an empty one included.
    LogError(fn, QStringLiteral("Register AppSrv failed"), {QStringLiteral("registerResult = ") + result});
    ShowAgentInfoBox(AppSrvText(FAppSrvAddress, FAppSrvPort));
    return false;
}
