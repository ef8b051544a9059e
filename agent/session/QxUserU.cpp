/*
 * Keeps the state a client program needs about its user around log-in, and fills it from start
 * parameters, server replies and data-set rows. The command line is parsed afresh for each
 * question and steers the connection choice and the single sign-on decision. A derived class
 * supplies the settings store, the synchronous send and the dialogs. The init reply must be
 * handled before single sign-on is decided, and the sign-on client made before codes are fetched.
 * Rights and parameters are loaded for FUserName over the application-server connection and
 * afterwards answered from memory.
 */
#include "agent/session/QxUserU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/OSAPIU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"
#include "agent/model/AccessFuncU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/link/ConnectRegisterMessagesU.h"
#include "agent/model/DBToolsU.h"
#include "agent/link/Des3EncryptU.h"
#include "agent/link/PortU.h"
#include "agent/session/SessionDialogsU.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "platform/oidc/OpenIdConnectClient.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>

#include "agent/automation/QxAgentCOMStartU.h"

#include <openssl/rand.h>

#include <mutex>

namespace {

const QString Module = QStringLiteral("TQxUser");

// Guards TestParameters, which is read and replaced only while this lock is held.
std::mutex ParamsMutex;
// No value means the real program arguments; a set but empty list means a start without
// parameters.
std::optional<QStringList> TestParameters;
TQxUser::TOpenIdFactory OpenIdFactory;

struct TOption {
    const char* Word;
    const char* Key;
    bool TakesValue;
};
// The words must be lower case, because FindOption lowers the typed parameter before comparing.
// The keys are the names the getters below look up, so a key renamed here has to be renamed there
// too.
const TOption Options[] = {
    {"-autologin", "autoLogin", false}, {"-autoregister", "autoRegister", false}, {"-l", "userId", true},
    {"-p", "pwd", true},                {"-e", "extension", true},                {"-c", "connection", true},
    {"-t", "ticket", true},             {"-m", "monitorOnly", false},             {"-sso", "EnableSingleSignOn", false},
    {"-nosso", "DisableSingleSignOn", false},
};

// The result points into the static table, so it stays valid for the whole run; nullptr means the
// word is not an option. "-SSO" and "-sso" find the same entry.
const TOption* FindOption(const QString& Parameter)
{
    const QString lowered = Parameter.toLower();
    for (const TOption& o : Options)
        if (lowered == QLatin1StringView(o.Word))
            return &o;
    return nullptr;
}

// A key of the list as text; a key whose item is not a literal reads as empty.
QString LiteralOf(const TKeyValueList& List, const char* Key)
{
    const QString name = QLatin1StringView(Key);
    if (List.GetItemType(name) != itLiteral)
        return QString();
    return List.GetAsLiteral(name);
}

// Parses the whole command line again on each call, so parameters set through SetProgramParameters
// count from the next question on.
QString CommandLineValue(const char* Key)
{
    TKeyValueList list;
    TQxUser::GetCommandLineParameters(list);
    return LiteralOf(list, Key);
}

} // namespace

TQxUser::TQxUser()
{
    // The list owns the TAccessFunction objects that GetAccessFunctions creates with new; nothing
    // else here deletes them.
    FAccessFunctions.SetOwnsObjects(true);
    FAccessFunctions.SetShowMode(smDB);
    FVersionNumber = GetExeFileVersion();
    FProductName = GetExeProductName();
    FOSVersion = GetOSDescription();
    // The password is kept scrambled with a key of this instance only.
    FPasswordKey.resize(32);
    // RAND_bytes reports success with 1. Any other result ends construction, so no instance exists
    // whose key was not filled; Password and SetPassword rely on that and on the key not being
    // empty.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(FPasswordKey.data()), int(FPasswordKey.size())) != 1)
        throw EQxException(Module, QStringLiteral("Create"), QStringLiteral("No random numbers for the password key"));
}

// Defined here and not in the header because the header only forward-declares the sign-on client,
// and unique_ptr needs the complete type to delete it.
TQxUser::~TQxUser() = default;

// Call this once the derived object is constructed and before CheckConnection: Registry()
// dereferences the pointer without a test. GetCompany is the exception and copes with a missing
// store.
void TQxUser::InitRegistry()
{
    FQxRegistry = CreateRegistry();
}

// ---------------------------------------------------------------------------------------------
// Command line

void TQxUser::SetProgramParameters(std::optional<QStringList> Parameters)
{
    std::lock_guard lock(ParamsMutex);
    TestParameters = std::move(Parameters);
}

QStringList TQxUser::ProgramParameters()
{
    {
        // The list is copied out under the lock, so the caller can work on it while another thread
        // sets new parameters.
        std::lock_guard lock(ParamsMutex);
        if (TestParameters)
            return *TestParameters;
    }
    // The first argument is the program name and is dropped, which makes the real list look like
    // the one tests set.
    return QCoreApplication::arguments().mid(1);
}

// Walks the words from left to right and stores each recognised option under its key; words that
// are neither an option nor a value are passed over. "-l 4711 -autologin" gives userId = 4711 and
// autoLogin = true.
bool TQxUser::GetCommandLineParameters(TKeyValueList& List)
{
    // The bus-start switches belong to the automation start, not to the log-in: skipped, so that
    // they are not taken for an option's value either.
    QStringList params = ProgramParameters();
    params.removeIf([](const QString& P) { return IsAutomationSwitch(P); });
    for (int i = 0; i < params.size(); ++i) {
        const TOption* option = FindOption(params[i]);
        if (!option)
            continue;
        // Options without a value are stored as the text "true", which is exactly what the getters
        // compare with.
        QString value = QStringLiteral("true");
        if (option->TakesValue) {
            // An option that expects a value but ends the command line is still stored, with empty
            // text.
            value.clear();
            const bool hasNext = i + 1 < params.size();
            // Only the ticket refuses an option word as its value.
            const bool nextIsOption = hasNext && FindOption(params[i + 1]);
            // The value is consumed by moving i past it, so it is not examined as an option again.
            // "-c -sso" makes "-sso" the connection name and does not switch single sign-on on,
            // while "-t -sso" leaves the ticket empty and reads "-sso" as the next option.
            if (hasNext && !(nextIsOption && QLatin1StringView(option->Key) == QLatin1StringView("ticket")))
                value = params[++i];
        }
        List.SetAsLiteral(QLatin1StringView(option->Key), value);
    }
    return List.Count() > 0;
}

QStringList TQxUser::UnknownCommandLineOptions(const QStringList& Params)
{
    // The same walk as GetCommandLineParameters: a value is taken wherever it takes one.
    QStringList params = Params;
    // Automation switches must go before the walk, as in GetCommandLineParameters; otherwise the
    // two would pair options and values differently.
    params.removeIf([](const QString& P) { return IsAutomationSwitch(P); });
    QStringList unknown;
    // True only while the word just before was an unknown one with a dash. With "-x /y /z" the
    // result is "-x" and "/z": "/y" may be the value of "-x" and is held back, and after it the
    // flag is false again.
    bool afterUnknown = false;
    for (int i = 0; i < params.size(); ++i) {
        const TOption* option = FindOption(params[i]);
        if (!option) {
            const bool dashed = params[i].startsWith(QLatin1Char('-'));
            // "/?" and the like: the Windows form of an option, never one of ours.
            const bool slashed = params[i].startsWith(QLatin1Char('/')) && !afterUnknown;
            if (dashed || slashed)
                unknown << params[i];
            // Only a dashed word sets the flag; a plain or slashed word clears it, so the
            // protection reaches just one word further.
            afterUnknown = dashed;
            continue;
        }
        afterUnknown = false;
        // Skips the value so that it is never reported, even if it begins with a dash: "-p -abc"
        // yields nothing. The condition has to change together with the one in
        // GetCommandLineParameters.
        if (option->TakesValue && i + 1 < params.size()
            && !(FindOption(params[i + 1]) && QLatin1StringView(option->Key) == QLatin1StringView("ticket")))
            ++i;
    }
    return unknown;
}

// Returns one word at most, since only the last word of the line can be followed by nothing. "-l
// -c" gives an empty list because "-c" is the value of "-l"; "-t -c" gives "-c", because the
// ticket does not take it.
QStringList TQxUser::CommandLineOptionsWithoutValue(const QStringList& Params)
{
    QStringList params = Params;
    params.removeIf([](const QString& P) { return IsAutomationSwitch(P); });
    for (int i = 0; i < params.size(); ++i) {
        const TOption* option = FindOption(params[i]);
        if (!option || !option->TakesValue)
            continue;
        // Tested before params[i + 1] is read below, which would otherwise run past the end of the
        // list.
        if (i + 1 == params.size())
            return {params[i]};
        // The ticket leaves an option word where it stands; every other option takes it.
        if (!(FindOption(params[i + 1]) && QLatin1StringView(option->Key) == QLatin1StringView("ticket")))
            ++i;
    }
    return {};
}

// A "-c" with no text after it counts as not given, so CheckConnection then goes on to the default
// connection.
bool TQxUser::GetCommandLineConnectionInfo(QString& Connection)
{
    Connection = CommandLineValue("connection");
    return !Connection.isEmpty();
}

bool TQxUser::GetCommandLineDnInfo(QString& Dn)
{
    Dn = CommandLineValue("extension");
    return !Dn.isEmpty();
}

// Yields data only when "-autoregister" is present and a user id was given. Without that switch
// UserId is cleared but Password and Dn keep what the caller passed in, so look at them only when
// the result is true.
bool TQxUser::GetCommandLineRegisterInfo(QString& UserId, QString& Password, QString& Dn)
{
    TKeyValueList list;
    GetCommandLineParameters(list);
    if (LiteralOf(list, "autoRegister") == QLatin1StringView("true")) {
        UserId = LiteralOf(list, "userId");
        Password = LiteralOf(list, "pwd");
        Dn = LiteralOf(list, "extension");
    } else {
        UserId.clear();
    }
    return !UserId.isEmpty();
}

bool TQxUser::GetCommandLineSSOInfo()
{
    return CommandLineValue("EnableSingleSignOn") == QLatin1StringView("true");
}

bool TQxUser::GetCommandLineNoSSOInfo()
{
    return CommandLineValue("DisableSingleSignOn") == QLatin1StringView("true");
}

// ---------------------------------------------------------------------------------------------
// Connection, workplace, init reply

bool TQxUser::CheckConnection()
{
    QString name;
    TQxRegistry& reg = Registry();
    // A name on the command line takes precedence over the default. If it is unknown the check
    // ends with false and does not fall back to the default or the dialog.
    if (GetCommandLineConnectionInfo(name)) {
        // Names match without regard to case; the typed case is kept.
        bool found = false;
        for (const QString& known : reg.ConnectionNames())
            found = found || known.compare(name, Qt::CaseInsensitive) == 0;
        if (!found) {
            Log(TLogType::Debug, Module, QStringLiteral("CheckConnection"),
                QStringLiteral("Incorrect connection on command line"), {name});
            ShowInfo(QStringLiteral("The entered connection is incorrect. Change the connection name and try again. "
                                    "[14001]"));
            return false;
        }
        // Records that the name came from the command line; in this case the stored default
        // connection is left as it was.
        FUseDefConn = false;
    } else {
        name = reg.GetDefaultConnection();
        if (name.isEmpty()) {
            const QStringList names = reg.ConnectionNames();
            if (names.isEmpty()) {
                ShowInfo(QStringLiteral("No connections are configured. Configure a connection and try again.\r\nIf "
                                        "the problem remains please contact your system administrator and report "
                                        "error code [14000]"));
                Log(TLogType::Debug, Module, QStringLiteral("CheckConnection"),
                    QStringLiteral("No connections configured"));
                return false;
            }
            ISessionDialogs* dialogs = SessionDialogs();
            // A missing dialog provider is treated like a cancelled choice and raises, whereas an
            // empty connection list returns false after a message. Callers therefore have to
            // handle both endings.
            if (!dialogs || !dialogs->ChooseConnection(names, name))
                throw EQxException(Module, QStringLiteral("CheckConnection"),
                                   QStringLiteral("Choose Connection canceled by user"));
            // The chosen name becomes the default, so the next check finds it and does not ask
            // again.
            reg.SetDefaultConnection(name);
        }
    }
    // Reached only with an accepted name; on every failure above FConnectionName keeps its earlier
    // value.
    FConnectionName = name;
    return true;
}

void TQxUser::SetWorkplaceId()
{
    const QString function = QStringLiteral("SetWorkPlaceId");
    // In a Windows remote session CLIENTNAME holds the name of the user's own computer, so the
    // workplace is that machine and not the server. An empty value or "console" means a local
    // session, and the local host name is used.
    QString host = qEnvironmentVariable("clientname");
    if (host.isEmpty() || host.compare(QLatin1StringView("console"), Qt::CaseInsensitive) == 0) {
        host = QHostInfo::localHostName();
        if (host.isEmpty())
            throw EQxException(Module, function, QStringLiteral("The local host name could not be read"));
        Log(TLogType::Debug, Module, function, QStringLiteral("Hostname from call to GetHostName: ") + host);
    } else {
        Log(TLogType::Debug, Module, function, QStringLiteral("Hostname from environment variable CLIENTNAME: ") + host);
    }
    QString address;
    // Takes the first IPv4 address and ignores IPv6 ones. The lookup blocks the calling thread
    // until the resolver answers.
    for (const QHostAddress& a : QHostInfo::fromName(host).addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            address = a.toString();
            break;
        }
    }
    if (address.isEmpty()) {
        Log(TLogType::Debug, Module, function, QStringLiteral("IP-Address could not be resolved for: ") + host);
        // Without an address the host name alone is the id; no machine id is appended in this
        // case.
        FWorkPlaceId = host;
        return;
    }
    // Set first as a fallback: if neither source below gives a machine id, the bare address
    // remains. Otherwise the id has the form address|guid.
    FWorkPlaceId = address;
    QString guid;
    // Opened with read access only, since the value lies under the machine-wide root key and is
    // only read here.
    TRegistry machine(KEY_READ);
    machine.SetRootKey(HKEY_LOCAL_MACHINE);
    if (machine.OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\Microsoft\\Cryptography")))
        guid = machine.ReadString(QStringLiteral("MachineGuid"));
    // Without the Windows value the machine id tells workstations apart (several resolve their
    // own name to the same loopback address).
    if (guid.isEmpty())
        guid = GetMachineGuid();
    if (!guid.isEmpty())
        FWorkPlaceId = address + QLatin1Char('|') + guid;
}

// Copies the reply's values into the fields, overwriting those of an earlier reply. UseSSOLogin
// and GetOpenIdData work from these fields, so their answers are only meaningful afterwards.
QString TQxUser::HandleInitRequestReply(const MInitRequestReply& Reply, TStringList& NewEndPoints)
{
    FUseCrypto = Reply.EncryptedTCP();
    FSSOEnabled = Reply.SSOEnabled();
    FSSOEnforced = Reply.SSOEnforced();
    FOIDAuthority = Reply.SSOAdfsEndpoint();
    FOIDChallenge = Reply.SSOCodeChallenge();
    FOIDLoopbackPort = Reply.SSOLoobackPort();
    FOIDLoopbackPortSpan = Reply.SSOLoobackPortSpan();
    FOIDLoginTimeout = Reply.SSOLoginTimeout();
    FOnlineHelpBaseURL = Reply.HelpBaseURL();
    // A company already known, for example read by GetCompany from the settings store, wins over
    // the one in the reply.
    if (FCompany.isEmpty())
        FCompany = Reply.Company();
    NewEndPoints.AddStrings(Reply.ConnectionEndPointList());
    return Reply.Result();
}

QString TQxUser::GetCompany()
{
    // The store is asked only while the company is unknown and a connection has been chosen. If
    // the read throws, FCompany stays empty, the caller gets an empty text, and the next call
    // tries again.
    if (FCompany.isEmpty() && !FConnectionName.isEmpty() && FQxRegistry) {
        try {
            FCompany = FQxRegistry->GetCompanyName(FConnectionName);
        } catch (const std::exception&) {
        }
    }
    return FCompany;
}

// ---------------------------------------------------------------------------------------------
// Port-thread requests

QString TQxUser::OpenSocketConnection(const QString& Address, int PortNumber, int& ErrorCode)
{
    std::unique_ptr<TQxMessage> reply = SendSyncMsg(std::make_unique<TOpenSocketMsg>(Address, PortNumber));
    // dynamic_cast turns both a null reply and a reply of another type into nullptr, so both end
    // in the log entry and the fixed values "none" and 100.
    if (auto* r = dynamic_cast<TOpenSocketReply*>(reply.get())) {
        ErrorCode = r->ErrorCode;
        return r->Result;
    }
    Log(TLogType::Error, Module, QStringLiteral("OpenSocketConnection"), QStringLiteral("Open socket connection failed"));
    ErrorCode = 100;
    return QStringLiteral("none");
}

QString TQxUser::CloseSocketConnection(int& ErrorCode)
{
    std::unique_ptr<TQxMessage> reply = SendSyncMsg(std::make_unique<TCloseSocketMsg>());
    // As in OpenSocketConnection, a null reply and one of the wrong type take the same failure
    // path.
    if (auto* r = dynamic_cast<TCloseSocketReply*>(reply.get())) {
        ErrorCode = r->ErrorCode;
        return r->Result;
    }
    Log(TLogType::Error, Module, QStringLiteral("CloseSocketConnection"), QStringLiteral("Close socket connection failed"));
    ErrorCode = 100;
    return QStringLiteral("none");
}

// ---------------------------------------------------------------------------------------------
// Password

QString TQxUser::Password() const
{
    if (FPassword.isEmpty())
        return QString();
    QString plain = FPassword;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // Each character is combined with two neighbouring key bytes, the first as low and the
        // second as high half. Character 0 uses bytes 0 and 1, character 31 uses bytes 31 and 0,
        // and character 32 starts over. XOR undoes itself, so this must stay identical to the
        // expression in SetPassword.
        const auto k = static_cast<char16_t>(static_cast<unsigned char>(FPasswordKey[i % FPasswordKey.size()]) |
                                             static_cast<unsigned char>(FPasswordKey[(i + 1) % FPasswordKey.size()]) << 8);
        plain[i] = QChar(static_cast<char16_t>(plain[i].unicode() ^ k));
    }
    // Drops the "_" that SetPassword appended.
    plain.chop(1);
    return plain;
}

void TQxUser::SetPassword(const QString& Value)
{
    // An empty password is stored as empty text without the "_"; Password() tests for this first
    // and so never chops an empty string.
    if (Value.isEmpty()) {
        FPassword.clear();
        return;
    }
    // The appended "_" keeps a scrambled text from ever being empty or equal to a short input.
    QString scrambled = Value + QLatin1Char('_');
    for (qsizetype i = 0; i < scrambled.size(); ++i) {
        const auto k = static_cast<char16_t>(static_cast<unsigned char>(FPasswordKey[i % FPasswordKey.size()]) |
                                             static_cast<unsigned char>(FPasswordKey[(i + 1) % FPasswordKey.size()]) << 8);
        // The result can be any 16-bit value, including zero or half of a surrogate pair. Keep it
        // in a QString and do not convert it to another encoding, or the password cannot be
        // restored.
        scrambled[i] = QChar(static_cast<char16_t>(scrambled[i].unicode() ^ k));
    }
    FPassword = scrambled;
}

QString TQxUser::Encrypt(const QString& Text) const
{
    // The crypto object is built from FPublicKey on each call, so the key must be set beforehand
    // and a changed key applies from the next call.
    return TRSACrypto(FPublicKey).Encrypt(Text);
}

QByteArray TQxUser::Encrypt(const QByteArray& Data) const
{
    return TRSACrypto(FPublicKey).Encrypt(Data);
}

int TQxUser::AgentPasswordChange(const QString& OldPassword, const QString& NewPassword)
{
    // Compared with the password in memory, so a wrong old password is answered without needing a
    // connection. The old password is not passed to the server call below.
    if (OldPassword != Password())
        return 6;
    TAppSrvConn* conn = AppSrvConn();
    if (!conn)
        throw EQxException(Module, QStringLiteral("AgentPasswordChange"), QStringLiteral("No application-server connection"));
    const int result = conn->AgentPasswordChange(FUserName, FUserName, Encrypt(NewPassword));
    // 3: changed, only the statistics reports' password was not; the server holds the new one.
    if (result == 0 || result == 3)
        SetPassword(NewPassword);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Access functions and client parameters

void TQxUser::GetAccessFunctions()
{
    // This comes before the connection check, so a call that throws below has already released the
    // earlier rights.
    FAccessFunctions.FreeObjects();
    appserver::TClientDataSet& cds = AppSrvConn() ? AppSrvConn()->DM().cdsAccessFunctionGetByCurrent
                                                  : throw EQxException(Module, QStringLiteral("GetAccessFunctions"),
                                                                       QStringLiteral("No application-server connection"));
    OpenCDS(cds, this, QStringLiteral("GetAccessFunctions"), QStringLiteral("object_class_name"),
            {QStringLiteral("@active_user"), FUserName});
    // Points to the entry added last; the list owns it.
    TAccessFunction* current = nullptr;
    for (; !cds.Eof(); cds.Next()) {
        const QString cls = cds.FieldByName(QStringLiteral("object_class_name")).AsString();
        const QString right = cds.FieldByName(QStringLiteral("right_name")).AsString();
        const QString rightGui = cds.FieldByName(QStringLiteral("right_gui_description")).AsString();
        // Only the entry added last is compared, so the rows of one class must arrive next to each
        // other; a class that came back later would get a second entry. Three rows with classes A,
        // A, B make two entries, the second row at most raising the right of the first.
        if (!current || current->FunctionName() != cls) {
            current = new TAccessFunction(right, cls, rightGui,
                                          cds.FieldByName(QStringLiteral("object_class_gui_description")).AsString(), false);
            FAccessFunctions.AddObject(cls, current);
        } else if (!current->HigherRight(right)) {
            // Each class keeps its highest right.
            current->SetRightName(right);
            // The display text is replaced together with the right, so that both describe the same
            // row.
            current->SetRightGui(rightGui);
        }
    }
}

bool TQxUser::HasFunction(const QString& Right, const QString& FunctionName) const
{
    // A class the user has no entry for gives a null pointer, and the answer is then false.
    const auto* f = dynamic_cast<const TAccessFunction*>(FAccessFunctions.GetByDBName(FunctionName));
    return f && f->HigherRight(Right);
}

bool TQxUser::HasFunction(TAccessLevel Level, const QString& FunctionName) const
{
    const auto* f = dynamic_cast<const TAccessFunction*>(FAccessFunctions.GetByDBName(FunctionName));
    return f && f->HigherRight(Level);
}

QString TQxUser::GetConfig(const QString& Name) const
{
    // Answers from the name=value lines that RefreshConfigSettings loaded; it does not ask the
    // server.
    return FConfigs.Values(Name);
}

void TQxUser::RefreshConfigSettings(const QString& AppName)
{
    Log(TLogType::Debug, Module, QStringLiteral("RefreshConfigSettings"), QStringLiteral("Calling ParamGetByAppCurrent"));
    // Cleared before the connection is checked, so a refresh that fails leaves no parameters
    // rather than those of an earlier application.
    FConfigs.Clear();
    TAppSrvConn* conn = AppSrvConn();
    if (!conn)
        throw EQxException(Module, QStringLiteral("RefreshConfigSettings"), QStringLiteral("No application-server connection"));
    appserver::TClientDataSet& cds = conn->DM().cdsParamGetByAppCurrent;
    OpenCDS(cds, this, QStringLiteral("RefreshConfigSettings"), QString(),
            {QStringLiteral("@application"), AppName, QStringLiteral("@active_user"), FUserName});
    // Each row becomes one line, for example name "a" and value "1" become "a=1", the form
    // GetConfig looks up.
    for (; !cds.Eof(); cds.Next())
        FConfigs.Add(cds.FieldByName(QStringLiteral("param_name")).AsString() + QLatin1Char('=') +
                     cds.FieldByName(QStringLiteral("param_value")).AsString());
}

// ---------------------------------------------------------------------------------------------
// Single sign-on

void TQxUser::SetOpenIdFactory(TOpenIdFactory Factory)
{
    // Takes effect at the next LoadOpenIdDll; a client that already exists is kept until then.
    OpenIdFactory = std::move(Factory);
}

bool TQxUser::UseSSOLogin() const
{
    if (!FSSOEnabled)
        return false;
    // When enforced, single sign-on is used unless "-nosso" is given; when merely enabled, it is
    // used only with "-sso". If the server has it disabled, neither switch matters.
    return FSSOEnforced ? !GetCommandLineNoSSOInfo() : GetCommandLineSSOInfo();
}

bool TQxUser::LoadOpenIdDll()
{
    try {
        FOpenId = OpenIdFactory ? OpenIdFactory() : CreateOpenIdConnectClient();
    } catch (const std::exception& E) {
        // Also discards a client from an earlier successful load, so the result is false after a
        // failed one.
        FOpenId.reset();
        // The library's own exceptions carry their text as a QString; for others what() is read as
        // UTF-8.
        const auto* qx = dynamic_cast<const Exception*>(&E);
        Log(TLogType::Error, Module, QStringLiteral("LoadOpenIdDll"), QStringLiteral("Exception: "),
            {qx ? qx->Message() : QString::fromUtf8(E.what())});
    }
    return FOpenId != nullptr;
}

bool TQxUser::GetOpenIdData()
{
    try {
        // Thrown inside the try so that a missing client takes the same path as a failed log-in:
        // logged, pending data cleared, false returned.
        if (!FOpenId)
            throw EQxException(Module, QStringLiteral("GetOpenIdData"), QStringLiteral("No single sign-on client"));
        // The timeout from the init reply is multiplied by 1000 for the client, so 60 is passed as
        // 60000. The last argument is the number of codes requested.
        const TOpenIdLoginResult result = FOpenId->Login(FOIDAuthority, GetCompany(), FOIDChallenge,
                                                         FOIDLoginTimeout * 1000, FOIDLoopbackPort,
                                                         FOIDLoopbackPortSpan, 3);
        FOIDRedirectURL = result.LandingPage;
        // An existing list is kept, so new codes queue up behind those not yet extracted.
        if (!FOIDAuthentication)
            FOIDAuthentication = std::make_unique<QStringList>();
        for (const QString& code : result.Codes) {
            // Cuts a code at its first NUL character; a code without one is taken whole.
            const qsizetype nul = code.indexOf(QChar(0));
            FOIDAuthentication->append(nul < 0 ? code : code.left(nul));
        }
    } catch (const std::exception& E) {
        // Failure drops all pending codes, including those from an earlier log-in, together with
        // the landing page.
        FOIDAuthentication.reset();
        FOIDRedirectURL.clear();
        const auto* qx = dynamic_cast<const Exception*>(&E);
        Log(TLogType::Error, Module, QStringLiteral("GetOpenIdData"), QStringLiteral("Exception: "),
            {qx ? qx->Message() : QString::fromUtf8(E.what())});
    }
    // The browser had the foreground; the main window comes back by restore, raise and activate.
    RestoreMainWindow();
    // Counts what is waiting, so a log-in that succeeds without delivering codes gives false when
    // nothing was pending before.
    return PendingOIDCount() > 0;
}

// Codes come out in the order they were received and each one only once: after three were fetched,
// PendingOIDCount goes from 3 to 2, 1 and 0, and further calls return empty text.
QString TQxUser::ExtractOIDAuthentication()
{
    if (!FOIDAuthentication || FOIDAuthentication->isEmpty())
        return QString();
    return FOIDAuthentication->takeFirst();
}
