#pragma once
// The logged-in user as every client program needs it before and after log-in: the command
// line, the workplace identity, the choice of the server connection, the init reply's values,
// socket requests to the port thread, the password in memory and its change, access functions,
// client parameters, and single sign-on. The agent user derives from it and supplies the
// synchronous send, the settings store and the session's dialogs.

#include "QxCommon/ClassesU.h"
#include "agent/model/AccessFuncU.h"
#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxRegistryU.h"
#include "QxCommon/SystemU.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ISessionDialogs;
class IIxoOpenIdConnectClient;
class MInitRequestReply;
class TKeyValueList;
class TQxMessage;
class TSyncMsg;


class TQxUser : public TObject {
public:
    TQxUser();
    ~TQxUser() override;
    TQxUser(const TQxUser&) = delete;
    TQxUser& operator=(const TQxUser&) = delete;

    QString ClassName() const override { return QStringLiteral("TQxUser"); }
    QString GivenName() const { return FGivenName; }
    QString SurName() const { return FSurName; }

    // Finishes construction: the settings store through CreateRegistry (a virtual cannot be
    // called from the base constructor).
    void InitRegistry();

    // --- Command line -------------------------------------------------------------------------
    // The program's parameters (without the program name); tests set their own, nullopt goes
    // back to the real ones.
    static void SetProgramParameters(std::optional<QStringList> Parameters);
    static QStringList ProgramParameters();
    // The ten option words into List (literal items); whether it holds any.
    static bool GetCommandLineParameters(TKeyValueList& List);
    // The words of Params that look like options ("-x", or "/x" as Windows writes them) but are
    // neither an option word, an option's value nor a bus-start switch, in their order: the
    // program names them on start. Other words are left out, and so is a "/x" right after an
    // unknown option (a mistyped option's value may be a password).
    static QStringList UnknownCommandLineOptions(const QStringList& Params);
    // The option words of Params that take a value and have none: the last word of the command
    // line ("-c" alone). The program names them on start.
    static QStringList CommandLineOptionsWithoutValue(const QStringList& Params);
    static bool GetCommandLineConnectionInfo(QString& Connection);
    static bool GetCommandLineDnInfo(QString& Dn);
    static bool GetCommandLineRegisterInfo(QString& UserId, QString& Password, QString& Dn);
    static bool GetCommandLineSSOInfo();
    static bool GetCommandLineNoSSOInfo();

    // --- Connection, workplace, init reply ----------------------------------------------------
    // Chooses the connection (command line, default, the dialog); false after telling the user
    // why there is none. A cancelled connection dialog raises EQxException.
    virtual bool CheckConnection();
    void SetWorkplaceId();
    // The reply's result; its end points are appended to NewEndPoints.
    QString HandleInitRequestReply(const MInitRequestReply& Reply, TStringList& NewEndPoints);
    QString GetCompany();

    // --- Port-thread requests ------------------------------------------------------------------
    // The result text and error code of the port's reply; "none" and 100 without a proper reply.
    QString OpenSocketConnection(const QString& Address, int PortNumber, int& ErrorCode);
    QString CloseSocketConnection(int& ErrorCode);

    // --- Password ------------------------------------------------------------------------------
    QString Password() const;
    void SetPassword(const QString& Value);
    // 6 without asking the server when OldPassword is not the stored one; else the server's result
    // (0 stores the new password).
    virtual int AgentPasswordChange(const QString& OldPassword, const QString& NewPassword);
    // RSA with the server's public key: decimal text / bytes.
    QString Encrypt(const QString& Text) const;
    QByteArray Encrypt(const QByteArray& Data) const;

    // --- Access functions and client parameters -----------------------------------------------
    virtual void GetAccessFunctions();
    bool HasFunction(const QString& Right, const QString& FunctionName) const;
    bool HasFunction(TAccessLevel Level, const QString& FunctionName) const;
    TQxObjectList& AccessFunctions() { return FAccessFunctions; }
    QString GetConfig(const QString& Name) const;
    void RefreshConfigSettings(const QString& AppName);

    // --- Single sign-on ------------------------------------------------------------------------
    bool UseSSOLogin() const;
    bool LoadOpenIdDll();
    // Fetches three codes and the landing page; false (nothing pending) on failure.
    bool GetOpenIdData();
    // Removes and returns the first pending code; empty when none.
    QString ExtractOIDAuthentication();
    int PendingOIDCount() const { return FOIDAuthentication ? int(FOIDAuthentication->size()) : 0; }
    const QString& OIDRedirectURL() const { return FOIDRedirectURL; }
    // How the client object is made; tests install their own, nullptr puts the real one back.
    using TOpenIdFactory = std::function<std::unique_ptr<IIxoOpenIdConnectClient>()>;
    static void SetOpenIdFactory(TOpenIdFactory Factory);

    // --- Fields the session reads and writes ---------------------------------------------------
    QString FConnectionName;
    QString FUserName;
    QString FGivenName;
    QString FSurName;
    QString FEmailAddress;
    QString FLoginStr;
    QString FOrgAreaName;
    QString FOnlineHelpBaseURL;
    QString FPublicKey;
    QString FTimeStamp;
    QString FWorkPlaceId;
    QString FCompany;
    QString FVersionNumber;
    QString FProductName;
    QString FOSVersion;
    QString FInitReqClientConstant = QStringLiteral("unknown");
    QString FStatus;
    bool FUseCrypto = false;
    bool FUseDefConn = true;
    bool FReconnectFlag = false;
    bool FPwdMustBeChanged = false;
    int FPwdValidDays = 0;
    int FAppSrvPingTime = 0;
    bool FSSOEnabled = false;
    bool FSSOEnforced = false;
    QString FOIDAuthority;
    QString FOIDChallenge;
    int FOIDLoopbackPort = 0;
    int FOIDLoopbackPortSpan = 0;
    int FOIDLoginTimeout = 0;

    TQxRegistry& Registry() { return *FQxRegistry; }

protected:
    virtual std::unique_ptr<TQxRegistry> CreateRegistry() = 0;
    virtual std::unique_ptr<TQxMessage> SendSyncMsg(std::unique_ptr<TSyncMsg> Msg) = 0;
    // The dialogs the connection choice shows; nullptr when there are none.
    virtual ISessionDialogs* SessionDialogs() = 0;
    // Brings the main window back after the browser had the foreground.
    virtual void RestoreMainWindow() {}

private:
    QString FPassword; // scrambled
    QByteArray FPasswordKey;
    TQxObjectList FAccessFunctions;
    TStringList FConfigs;
    std::unique_ptr<TQxRegistry> FQxRegistry;
    std::unique_ptr<IIxoOpenIdConnectClient> FOpenId;
    std::unique_ptr<QStringList> FOIDAuthentication;
    QString FOIDRedirectURL;
};
