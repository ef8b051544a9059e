// The agent object's start-up: telephony start and the GUI init request with their retry loops,
// the init request itself, the work level, the screen popper and the DTMF masking value.

#include "agent/core/QxAgentU.h"

#include "agent/core/AgentDataModuleForLogFiles.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/link/ConnectRegisterMessagesU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/GuiPortU.h"
#include "agent/model/ServicesU.h"
#include "agent/link/protocol/VevodavevAPIU.h"

#include "QxCommon/LogU.h"

#include <QStringList>

namespace {

const QString ProductName = QStringLiteral("Ixo Vazad");
const QString InterceptGUID = QStringLiteral("{DCED4111-4268-4726-87C0-C4FC45592286}");

// Decides whether TryLoop may repeat an attempt: on an empty result, on a busy system, and on the
// "none" that InitRequest gives when no usable reply came. Other results end the loop at once,
// even "connectionRefused", whose text asks the user to wait and try again.
bool Retryable(const QString& Result)
{
    return Result.isEmpty() || Result == QLatin1String("maxConcurrentConn") || Result == QLatin1String("none");
}

const QString Text14003 = QStringLiteral(
    "No Connection Endpoint in the Connection is responding. Reason:\r\n1. The Connection is incorrectly configured\r\n"
    "2. The system is not running\r\n3. The network is not working\r\nIf the problem remains please contact your system "
    "administrator and report error code [14003]");

// Holds the texts that the telephony start and the init request share. An empty return means the
// result is not among them, so the caller must test for that and supply its own text.
QString CommonRefusal(const QString& Result)
{
    if (Result == QLatin1String("none") || Result == QLatin1String("error"))
        return Text14003;
    if (Result == QLatin1String("unknownClient"))
        return QStringLiteral("Ixo Server does not recognize this application as a supported client\r\nPlease contact your "
                              "system administrator. [14029]");
    if (Result == QLatin1String("protocolVersionNotSupported"))
        return QStringLiteral("The client failed to connect to Ixo Server due to an unsupported protocol version.\r\n"
                              "Please contact your system administrator. [14028]");
    if (Result == QLatin1String("connectionRefused"))
        return QStringLiteral("All connection endpoints are busy at the moment, login is not possible. Please, wait a "
                              "while and try again.\r\nIf the problem remains please contact your system administrator "
                              "and report error code [14002]");
    if (Result == QLatin1String("maxConcurrentConn"))
        return QStringLiteral("The system is busy - login is not possible.\r\nPlease wait a while and try again.\r\nIf the "
                              "problem remains please contact your system administrator and report error code [14027]");
    return QString();
}

} // namespace

// Tries the shared texts first, then those that concern telephony alone. The last return takes
// whatever is left, so an empty result also ends in the [14000] text. Connection is used only in
// the [14020] text.
QString TQxAgent::TelephonyRefusalText(const QString& Result, const QString& Connection)
{
    if (const QString t = CommonRefusal(Result); !t.isEmpty())
        return t;
    if (Result == QLatin1String("noTapiServiceProviderConfigured"))
        return QStringLiteral("No telephony connection is configured for the chosen connection.\r\nOpen Tessaly, set "
                              "telephony connection and try again.\r\nIf the problem remains please contact your system "
                              "administrator and report error code [14007]");
    if (Result == QLatin1String("notSupportedTapiServiceProvider"))
        return QStringLiteral("The configured telephony connection is not supported.\r\nVerify the telephony connection in "
                              "Tessaly and try again.\r\nIf the problem remains please contact your system administrator "
                              "and report error code [14014]");
    if (Result == QLatin1String("incorrectConnection"))
        return QStringLiteral("No connection endpoints are configured for the connection %1. Configure the connection and "
                              "try again. [14020]")
            .arg(Connection);
    if (Result == QLatin1String("incorrectDefault"))
        return QStringLiteral("No connection endpoints are configured for the default connection. Configure the "
                              "connection and try again. [14019]");
    return QStringLiteral("No connections are configured. Configure a connection and try again.\r\nIf the problem remains "
                          "please contact your system administrator and report error code [14000]");
}

QString TQxAgent::InitRefusalText(const QString& Result)
{
    const QString t = CommonRefusal(Result);
    return t.isEmpty() ? QStringLiteral("Undefined error, please try again") : t;
}

// Folder is used only for code 3. SetUpScreenPops treats codes up to 32 as failures, the Windows
// convention for starting programs, and a code without a case here is shown as a number, so 31
// gives "Unknown error: 31".
QString TQxAgent::InstallFailureText(int Code, const QString& Folder)
{
    switch (Code) {
    case 2: return QStringLiteral("The specified file \"Vistrel.exe\" was not found.");
    case 3: return QStringLiteral("The specified path \"%1\" was not found.").arg(Folder);
    case 5: return QStringLiteral("The operating system denied access to the specified file  \"Vistrel.exe\".");
    case 8: return QStringLiteral("There was not enough memory to complete the operation.");
    case 26: return QStringLiteral("A sharing violation occurred.");
    default: return QStringLiteral("Unknown error: ") + QString::number(Code);
    }
}

// Ends the start-up from any depth by throwing EStartupAbort, so it does not return to its caller.
// InitializeTelephony relies on this: its last path has no return statement. Whoever calls
// Initialize must be ready for the exception.
void TQxAgent::StartupAbort()
{
    if (FFacades.Automation)
        FFacades.Automation->DoUnregister(QStringLiteral("initializeFailed"));
    if (FFacades.Application)
        FFacades.Application->Terminate();
    throw EStartupAbort();
}

// Repeats Try until the result is not worth repeating, the tries reach AttemptLimit or the user
// cancels on the splash screen. The return value is the last result Try gave, or an empty string
// if the user cancelled before the first try. Function serves only the log.
QString TQxAgent::TryLoop(const QString& Function, const std::function<QString()>& Try)
{
    ISplashScreen* splash = FFacades.Splash;
    auto cancelled = [splash] { return splash && splash->CancelLogin(); };
    auto sleep = [this](int Ms) {
        if (FFacades.Sleep)
            FFacades.Sleep(Ms);
    };
    QString result;
    int i = 0;
    for (;;) {
        if (splash)
            splash->SetCancelAvailable(true);
        if (i > 0) {
            // The random part spreads the retries, so clients refused at the same moment need not
            // all return together. If Random(15) gives 5, p is 15 and the countdown runs from 15
            // to 1.
            const int p = 10 + (FFacades.Random ? FFacades.Random(15) : 0);
            LogDebug(Function, QStringLiteral("InitRequest failed due to connectionResult:%1. Number of tries made: %2. "
                                              "Will sleep for %3 seconds until next try")
                                   .arg(result)
                                   .arg(i)
                                   .arg(p));
            // The wait is cut into steps of one second, so that window messages are still
            // processed and a cancel is noticed within about a second.
            for (int k = 0; k < p; ++k) {
                LogDebug(Function, QStringLiteral("Calling Application.ProcessMessages"));
                if (FFacades.Application)
                    FFacades.Application->ProcessMessages();
                if (cancelled())
                    break;
                if (splash)
                    splash->SetInfoText(QStringLiteral("The system is busy."),
                                        QStringLiteral("Connection attempt %1 (of %2) failed - retrying in %3 seconds")
                                            .arg(i)
                                            .arg(AttemptLimit)
                                            .arg(p - k));
                sleep(1000);
            }
        }
        if (cancelled())
            break;
        if (splash) {
            splash->SetInfoText(QString(), QStringLiteral("Connecting..."));
            splash->SetCancelAvailable(false);
        }
        // A retry waits one more second with "Connecting..." on show, so a p of 15 makes about 16
        // seconds between tries.
        if (i > 0)
            sleep(1000);
        result = Try();
        // Counted before the test below, so with an AttemptLimit of 3 the third failed try is the
        // last one.
        ++i;
        // An empty result counts against the limit too; as a bare "repeat while empty" it would
        // try for ever.
        if (!(Retryable(result) && i < AttemptLimit && !cancelled()))
            break;
    }
    // This asks the application to end but does not leave by exception; the caller still gets the
    // last result and has to handle it.
    if (cancelled() && FFacades.Application)
        FFacades.Application->Terminate();
    if (splash) {
        splash->SetCancelAvailable(false);
        splash->SetInfoText(QString(), QString());
    }
    return result;
}

// Returns true when telephony is server-based and false when Initialize must still open a socket
// and send the init request; a refusal does not return at all. It also stores the address and port
// that the socket needs, so it has to run before the socket is opened.
bool TQxAgent::InitializeTelephony()
{
    const QString fn = QStringLiteral("InitializeTelephony");
    if (!FAgentUser || !FAgentUser->CheckConnection())
        StartupAbort();
    const QString connection = FAgentUser->UseDefaultConnection() ? QString() : FAgentUser->ConnectionName();
    QString host;
    bool light = false;
    int port = 0;
    // The lambda writes to host, light and port in this frame, so after the loop they hold what
    // the last try left.
    const QString result = TryLoop(fn, [&] {
        QString r;
        // Without a telephony facade r stays empty, which is retryable, so the loop uses up its
        // tries before the refusal is shown.
        if (FFacades.Telephony)
            FFacades.Telephony->StartTelephony(FAgentUser->WorkPlaceId(), connection, host, r, light, port);
        return r;
    });
    if (result == QLatin1String("ok")) {
        LogDebug(fn, QStringLiteral("Telephony started ok"), {result});
        FGUIEngineAddress = host;
        FAppSrvAddress = host;
        FGUIEnginePort = port;
        return false;
    }
    if (result == QLatin1String("server_based")) {
        LogDebug(fn, QStringLiteral("Telephony started ok"), {result});
        FGUIEngineAddress = host;
        FAppSrvAddress = host;
        FLightMode = light;
        return true;
    }
    const QString text = TelephonyRefusalText(result, connection);
    LogDebug(fn, text, {result, connection});
    ShowAgentInfoBox(text);
    StartupAbort();
}

bool TQxAgent::SendInitRequest()
{
    const QString result = TryLoop(QStringLiteral("SendInitRequest"), [this] {
        QStringList endPoints;
        return InitRequest(FAgentUser->WorkPlaceId(), endPoints, QStringLiteral("agentGUI"));
    });
    if (result == QLatin1String("ok"))
        return true;
    ShowAgentInfoBox(InitRefusalText(result));
    return false;
}

// Makes a single attempt; repeating is left to TryLoop. The agent user may be missing: product,
// version and company then go out empty, the result comes straight from the reply and NewEndPoints
// stays as it was.
QString TQxAgent::InitRequest(const QString& WorkPlaceId, QStringList& NewEndPoints, const QString& ClientType)
{
    const QString fn = QStringLiteral("InitRequest");
    // Stays "none" when SendSync returns null or a reply of another type, and "none" makes TryLoop
    // try again.
    QString result = QStringLiteral("none");
    IQxAgentUser* user = FAgentUser.get();
    auto reply = SendSync(std::make_unique<MInitRequest>(WorkPlaceId, ClientType, user ? user->ProductName() : QString(),
                                                         user ? user->VersionNumber() : QString(),
                                                         user ? user->Company() : QString()));
    if (auto* r = dynamic_cast<MInitRequestReply*>(reply.get())) {
        result = user ? user->HandleInitRequestReply(*r, NewEndPoints) : r->Result();
        if (result != QLatin1String("ok")) {
            LogDebug(fn, QStringLiteral("InitRequest failed"), {result});
        } else {
            // Replaces the InitialTimeOut set in the constructor, so later waits follow the
            // server's value. It is multiplied by 1000: a 30 in the reply becomes 30000.
            SetTimeOut(r->TimeoutRequestToServer() * 1000);
            if (r->EncryptedTCP()) {
                if (AppSrvConn())
                    AppSrvConn()->SetInterceptGUID(InterceptGUID);
                SetLogFilesInterceptGUID(InterceptGUID);
            }
        }
    } else {
        LogError(fn, QStringLiteral("No/unknown result"));
    }
    return result;
}

// Restores the user's work level and sends it with a login level for each service. A user without
// custom work levels cannot go on, and that case leaves by the exception from StartupAbort, not by
// a return value.
void TQxAgent::InitializeWorkLevel()
{
    if (!FAgentUser->HasCustomWorkLevels()) {
        LogError(QStringLiteral("InitializeWorkLevel"), QStringLiteral("No custom work levels exist for user"));
        ShowAgentInfoBox(QStringLiteral("No custom work levels are defined.\r\n%1 is terminated.\r\nPlease contact your system "
                                        "administrator  and report error code [14030].")
                             .arg(ProductName));
        StartupAbort();
    }
    FAgentUser->SetCurrentCustomWorkLevelFromLastSession();
    static const char* const services[] = {"callIncInquiry", "callIncPush",  "callIncPull",  "emailIncPush",
                                           "emailIncPull",   "chatIncPush",  "chatIncPull",  "callOutPush",
                                           "callOutPull",    "callCampPush", "callCampPull", "callCampDialer"};
    TKeyValueList list;
    for (const char* s : services) {
        const QString name = QLatin1String(s);
        // A service the user may not execute is still listed, with the word "false" in place of a
        // login level.
        list.SetAsIdentifier(name, FAgentUser->HasFunction(name, QStringLiteral("execute"))
                                       ? FAgentUser->ServiceLoginLevel(name)
                                       : QStringLiteral("false"));
    }
    Send(std::make_unique<MSetWorkLevel>(list, FAgentUser->ExcludedDomainsOnServiceLogin(),
                                         FAgentUser->CurrentWorkLevelDBName()));
}

// Does nothing unless at least one of the pop settings is exactly "on"; a missing setting counts
// as off. CreateScreenPopper must have run before, because SendVistrelper drops the message when
// there is no popper.
void TQxAgent::SetUpScreenPops()
{
    static const char* const settings[] = {"pop_before_answ", "pop_after_answ", "pop_contact_act", "pop_contact_drop",
                                           "pop_end_contact"};
    bool any = false;
    for (const char* s : settings)
        any = any || FAgentUser->ClientConfiguration(QLatin1String(s)).value_or(QString()) == QLatin1String("on");
    if (!any)
        return;
    // A failed registration is only logged; the init message below is sent all the same.
    if (FFacades.PopRegistration && !FFacades.PopRegistration->IsRegistered()) {
        const int code = FFacades.PopRegistration->RunRegistration();
        if (code <= 32)
            LogError(QStringLiteral("InstallQxVistrel"),
                     QStringLiteral("QxVistrel could not be installed because: ") + InstallFailureText(code, QString()));
    }
    SendVistrelper(std::make_unique<MInitVistrel>(this, FAgentUser->VistrelConfigFile()));
}

// Runs the start-up steps in the order they depend on each other. Failure has two forms, and a
// caller must handle both: a return of false, and EStartupAbort thrown out of InitializeTelephony
// or InitializeWorkLevel.
bool TQxAgent::Initialize()
{
    if (!FGUIPort && !FRequestHandler)
        StartGUIPort();
    FServerBased = InitializeTelephony();
    FPopAsThread = true;
    // Starts as "ok" because server-based operation opens no socket, and the check below must then
    // let it through.
    QString socketResult = QStringLiteral("ok");
    if (!FServerBased) {
        int error = 0;
        socketResult = FAgentUser->OpenSocketConnection(FGUIEngineAddress, FGUIEnginePort, error);
    }
    if (socketResult != QLatin1String("ok")) {
        LogError(QStringLiteral("Initialize"), QStringLiteral("Error opening socket, wrong reply from Port:"), {socketResult});
        ShowAgentInfoBox(QStringLiteral("Could not connect to Ixo Server. \r\n%1 is terminated.\r\nPlease, wait a while and "
                                        "try to log in again.\r\nIf login fails please restart computer and try again. "
                                        "\r\nIf the problem remains please contact your system administrator and report "
                                        "error code [14031]")
                             .arg(ProductName));
        return false;
    }
    if (!FServerBased && !SendInitRequest())
        return false;
    if (FFacades.ConnectAndRegister ? !FFacades.ConnectAndRegister(*this) : !ConnectAndRegister())
        return false;
    FFacades.MainFrm->SetInitialWorkLevelToPrivate();
    InitializeWorkLevel();
    SetServiceList(FFacades.LoadServices ? FFacades.LoadServices() : TServicesList::CreateFromDB(false));
    CreateScreenPopper();
    SetUpScreenPops();
    // The DTMF key is sent neither in light mode nor when the agent works over its own socket.
    if (FServerBased && !FLightMode)
        Send(std::make_unique<MSetDtmfKey>(FAgentUser->EncryptedDTMFXorValue()));
    return true;
}
