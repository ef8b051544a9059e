#include "agent/telephony/TelephonyStartU.h"

#include "agent/telephony/FSMTAPIU.h"

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"
#include "agent/telephony/FSMCallU.h"
#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TapiDriverU.h"
#include "agent/telephony/TelePortU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/OSAPIU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxRegistryU.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

using namespace telephony;

namespace {

const QString kModule = QStringLiteral("TelephonyStartU");

// What the module owns while telephony runs, and what a stop leaves to be freed.
struct TModule {
    std::recursive_mutex Lock;
    std::unique_ptr<TFSMCallController> Controller;
    std::vector<std::unique_ptr<TFSMCallController>> Retired;
    // Stops under way: their controller reaches Retired, and their driver has closed the line,
    // only when the stop ends (after the driver's pause), so a reap waits for them.
    int Stopping = 0;
    std::condition_variable_any StopEnded;
    std::unique_ptr<TTAPIDriver> Driver;
    QString Connection;
    ITelephonyAgent* Agent = nullptr;
    TTelephonyRandom Random;
    const IQxClock* Clock = &TQxSystemClock::Instance();
    int DriverShutdownDelay = 3000;
};

TModule& Module()
{
    static TModule module;
    return module;
}

int RandomIndex(int Count)
{
    if (Count <= 1)
        return 0;
    TTelephonyRandom random;
    {
        std::lock_guard lock(Module().Lock);
        random = Module().Random;
    }
    if (random)
        return random(Count) % Count;
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, Count - 1)(engine);
}

const QStringList& DnDroppedProviders()
{
    static const QStringList providers = {
        QStringLiteral("Meridian 1:st party MCA"), QStringLiteral("Meridian 1:st party CTIA"),
        QStringLiteral("Meridian 1:st party"),     QStringLiteral("Meridian 3:rd party"),
        QStringLiteral("Communication Server 1000"), QStringLiteral("MD110 3:rd party"),
        QStringLiteral("MD110 Mobile Extension"),  QStringLiteral("Alcatel 3:rd party"),
        QStringLiteral("Cisco IP"),                QStringLiteral("dApc")};
    return providers;
}

const QStringList& OpenWithDnProviders()
{
    static const QStringList providers = {
        QStringLiteral("Meridian 3:rd party"), QStringLiteral("MD110 3:rd party"), QStringLiteral("MD110 Mobile Extension"),
        QStringLiteral("Alcatel 3:rd party"),  QStringLiteral("Cisco IP"),         QStringLiteral("Communication Server 1000")};
    return providers;
}

QString RefusalWord(int Code)
{
    static const char* words[] = {"maxConcurrentConn", "connectionRefused", "protocolVersionNotSupported",
                                  "unknownClient", "error", "none"};
    return QString::fromLatin1(words[(Code >= 0 && Code <= 5) ? Code : 5]);
}

// A controller that will not run: freed with the telephony port kept for the next one (which
// takes it over), and the port posting to nobody meanwhile.
void DropUnstartedController(std::unique_ptr<TFSMCallController> Controller)
{
    if (!Controller)
        return;
    Controller->SetTerminatePortOnDestroy(false);
    if (FSMCallController() == Controller.get())
        SetFSMCallController(nullptr);
    Controller.reset();
}

} // namespace

void SetTelephonyAgent(ITelephonyAgent* Agent)
{
    std::lock_guard lock(Module().Lock);
    Module().Agent = Agent;
}

void SetTelephonyRandom(TTelephonyRandom Random)
{
    std::lock_guard lock(Module().Lock);
    Module().Random = std::move(Random);
}

void SetTelephonyClock(const IQxClock* Clock)
{
    std::lock_guard lock(Module().Lock);
    Module().Clock = Clock ? Clock : &TQxSystemClock::Instance();
}

void SetTelephonyDriverShutdownDelay(int Ms)
{
    std::lock_guard lock(Module().Lock);
    Module().DriverShutdownDelay = Ms;
}

QString TelephonyConnectionName()
{
    std::lock_guard lock(Module().Lock);
    return Module().Connection;
}

QString CleanProviderName(const QString& Provider)
{
    const int open = Provider.indexOf(QLatin1Char('('));
    if (open >= 0) {
        const int close = Provider.indexOf(QLatin1Char(')'), open);
        if (close > open)
            return (Provider.left(open) + Provider.mid(close + 1)).trimmed();
    }
    return Provider.trimmed();
}

void SetConnectionEndpointsInRegistry(TQxRegistry& Registry, const QString& Connection, const QStringList& List)
{
    // The clear and the adds are one write of the hive: a program killed in between leaves the
    // old end points, never a connection without any. A hive that cannot be written keeps them
    // too; the failure is reported and the start goes on with the end point it connected to.
    TRegWriteBatch batch(Registry.RootKeyWrite());
    try {
        if (!batch.Active())
            throw EOpenKeyFailure(batch.Error());
        Registry.ClearConnectionEndPoints(Connection);
        for (int i = 0; i < List.size(); i += 2) {
            bool ok = false;
            const int port = i + 1 < List.size() ? List[i + 1].trimmed().toInt(&ok) : 0;
            if (!ok)
                Log(TLogType::Error, kModule, QStringLiteral("SetConnectionEndpointsInRegistry"),
                    QStringLiteral("Could not get Port for ConnectionEndPoint: ") + List[i]);
            Registry.AddConnectionEndPoint(Connection, List[i], ok ? port : 0);
        }
        if (!batch.Commit())
            throw EOpenKeyFailure(batch.Error());
    } catch (const Exception& E) {
        batch.Abort();
        Registry.ReportWriteFailure(QStringLiteral("%1:%2").arg(E.ClassName(), E.Message()));
    }
}

void ReapTelephony()
{
    std::vector<std::unique_ptr<TFSMCallController>> retired;
    {
        std::unique_lock lock(Module().Lock);
        Module().StopEnded.wait(lock, [] { return Module().Stopping == 0; });
        retired.swap(Module().Retired);
    }
    retired.clear();
}

bool TelephonyStopping()
{
    std::lock_guard lock(Module().Lock);
    return Module().Stopping > 0;
}

void StartTelephony(const QString& WorkPlaceId, const QString& Connection, QString& EndPoint, QString& Result,
                    bool& LightMode, int& Port)
{
    const QString fn = QStringLiteral("StartTelephony");
    EndPoint.clear();
    Log(TLogType::Debug, kModule, fn, QStringLiteral("Starting"),
        {QStringLiteral("WorkPlaceId: ") + WorkPlaceId + QStringLiteral(" Connection: ") + Connection});
    // A controller that stopped itself (its thread ran the stop) is freed here at the latest.
    ReapTelephony();

    TQxRegistry registry;
    QString connection = Connection;
    bool usingDefault = false;
    if (connection.isEmpty()) {
        connection = registry.GetDefaultConnection();
        usingDefault = true;
    }
    {
        std::lock_guard lock(Module().Lock);
        Module().Connection = connection;
    }
    if (connection.isEmpty()) {
        Result = QStringLiteral("missingConnection");
        Log(TLogType::Error, kModule, fn, QStringLiteral("missingConnection"));
        return;
    }
    // Names and ports are read together, before the server's list may rewrite them.
    const QStringList names = registry.GetConnectionEndPoints(connection);
    if (names.isEmpty()) {
        Result = usingDefault ? QStringLiteral("incorrectDefault") : QStringLiteral("incorrectConnection");
        return;
    }
    std::vector<int> ports;
    for (const QString& name : names)
        ports.push_back(registry.GetConnectionEndPointPort(connection, name));

    const QString provider = CleanProviderName(registry.GetTAPIProvider(connection));
    SetTapiProvider(provider);
    const IQxClock* clock;
    ITelephonyAgent* agent;
    int shutdownDelay;
    {
        std::lock_guard lock(Module().Lock);
        clock = Module().Clock;
        agent = Module().Agent;
        shutdownDelay = Module().DriverShutdownDelay;
    }
    const bool serverBased = provider.isEmpty() || provider == QLatin1StringView("Light Mode");
    std::unique_ptr<TFSMCallController> controller;
    if (provider == QLatin1StringView("Light Mode"))
        LightMode = true;
    if (!serverBased) {
        controller = CreateCallController(provider, *clock);
        if (!controller) {
            Result = QStringLiteral("notSupportedTapiServiceProvider");
            Log(TLogType::Error, kModule, fn, QStringLiteral("notSupportedTapiServiceProvider"), {provider});
            return;
        }
    }

    const bool autoUpdate = registry.GetUpdateConnectionEndpoints(connection);
    bool rewritten = false;
    int best = 5;
    bool accepted = false;
    const int count = int(names.size());
    const int start = RandomIndex(count);
    for (int i = 0; i < count && !accepted; ++i) {
        const int index = (start + i) % count;
        const QString& address = names[index];
        const int port = ports[std::size_t(index)];
        int errCode = 0;
        QString open;
        if (serverBased)
            open = agent ? agent->OpenSocketConnection(address, port, errCode) : QStringLiteral("none");
        else
            open = controller->OpenSocketConnection(address, port, errCode);
        if (open != QLatin1StringView("ok")) {
            Log(TLogType::Error, kModule, fn, QStringLiteral("OpenSocketConnection failed"),
                {address, QString::number(port), QString::number(errCode)});
        } else {
            QStringList newEndPoints;
            const QString init = serverBased ? (agent ? agent->InitRequest(WorkPlaceId, newEndPoints, QStringLiteral("agent"))
                                                      : QStringLiteral("none"))
                                             : controller->InitRequest(WorkPlaceId, newEndPoints);
            // A refusal without a list leaves the registry's end points whole.
            if (autoUpdate && init != QLatin1StringView("none") && !rewritten && !newEndPoints.isEmpty()) {
                SetConnectionEndpointsInRegistry(registry, connection, newEndPoints);
                rewritten = true;
            }
            if (init == QLatin1StringView("ok")) {
                accepted = true;
                EndPoint = address;
                Port = port;
                break;
            }
            Log(TLogType::Error, kModule, fn, QStringLiteral("InitRequest failed"), {init, address, QString::number(port)});
            best = std::min(best, StringToRefusalReason(init));
        }
        int closeErr = 0;
        const QString close = serverBased ? (agent ? agent->CloseSocketConnection(closeErr) : QStringLiteral("none"))
                                          : controller->CloseSocketConnection();
        if (close != QLatin1StringView("ok"))
            Log(TLogType::Debug, kModule, fn, QStringLiteral("CloseSocketConnection failed"));
    }
    if (!accepted) {
        Result = RefusalWord(best);
        DropUnstartedController(std::move(controller));
        return;
    }
    if (serverBased) {
        Result = QStringLiteral("server_based");
        return;
    }

    Result = QStringLiteral("ok");
    const QString driverName = registry.GetTAPIDriver(connection);
    SetTapiDriverName(driverName);
    QString dn;
    QString providerInfo;
    QString tapiResult;
    int errId = 0;
    std::unique_ptr<TTAPIDriver> driver;
    if (driverName.isEmpty()) {
        tapiResult = QStringLiteral("noProviderConfigured");
    } else {
        driver = std::make_unique<TTAPIDriver>(*clock);
        driver->SetShutdownDelayMs(shutdownDelay);
        errId = driver->Initialize(driverName, provider == QLatin1StringView("Centrex 1:st party") ? 2000 : 0, dn,
                                   providerInfo, tapiResult);
    }
    if (DnDroppedProviders().contains(provider))
        dn.clear();
    dn = dn.trimmed();
    const QString connect = controller->ConnectTelephony(dn, providerInfo, tapiResult, errId);
    if (connect == QLatin1StringView("none") || errId != 0) {
        if (connect == QLatin1StringView("none"))
            Log(TLogType::Error, kModule, fn, QStringLiteral("ConnectTelephony failed"));
        // Telephony does not run: the server has been told, the port stays for the next start.
        DropUnstartedController(std::move(controller));
        driver.reset();
        return;
    }
    SetStopTelephonyRoutine([] { StopTelephony(); });
    TFSMCallController* started = controller.get();
    {
        std::lock_guard lock(Module().Lock);
        Module().Controller = std::move(controller);
        Module().Driver = std::move(driver);
    }
    started->Start();
}

int OpenLine()
{
    std::lock_guard lock(Module().Lock);
    if (!Module().Driver)
        return TapiStartLineFailed;
    const tapi::DWORD mode = TapiProvider() == QLatin1StringView("dApc") ? 6 : 4;
    return Module().Driver->OpenTapiLine(mode, mode);
}

int OpenLineWithDN(const QString& SoughtProvider, const QString& DN)
{
    std::lock_guard lock(Module().Lock);
    if (!Module().Driver)
        return TapiStartLineFailed;
    const tapi::DWORD mode = TapiProvider() == QLatin1StringView("dApc") ? 6 : 4;
    return Module().Driver->OpenTapiLineWithDN(SoughtProvider, DN, mode, mode);
}

void HandleAgentGUIRegistered(const QString& Username, const QString& DN, const QString& LocationName,
                              const QString& LogLevelOverride)
{
    TQxRegistry registry;
    const QString logLevel = LogLevelOverride == QLatin1StringView("debug") ? LogLevelOverride : registry.GetLogLevel();
    const QString path = registry.GetLogFilePath();
    const int size = registry.GetLogSize();
    const int files = registry.GetNoOfLogFiles();

    const QString provider = TapiProvider();
    int result = 0;
    if (provider == QLatin1StringView("Light Mode"))
        result = 0;
    else if (OpenWithDnProviders().contains(provider))
        result = OpenLineWithDN(TapiDriverName(), DN);
    else
        result = OpenLine();
    if (TFSMCallController* controller = FSMCallController())
        controller->RegisterTelephony(result);

    if (provider != QLatin1StringView("Light Mode") && result == 0) {
        const IQxClock* clock;
        {
            std::lock_guard lock(Module().Lock);
            clock = Module().Clock;
        }
        // The list exists before the driver's thread can hand it an event.
        CreateGlobalCallList(MakeCallMachineFactory(*clock));
        std::lock_guard lock(Module().Lock);
        if (Module().Driver)
            Module().Driver->Start();
    }

    if (auto* master = MasterLogger()) {
        master->SetVazad(Username);
        master->CreateLog(QStringLiteral("Telephony"));
    }
    if (TQxLogger* log = MyLog()) {
        log->SetHeader(QStringLiteral("Vazad"), Username);
        log->SetHeader(QStringLiteral("Extension"), DN);
        log->SetHeader(QStringLiteral("ExtensionLocation"), LocationName);
        log->SetHeader(QStringLiteral("Product"), QStringLiteral("Ixo Vazad"));
        log->SetHeader(QStringLiteral("Version"), GetExeFileVersion());
        log->SetHeader(QStringLiteral("LogLevel"), logLevel);
        log->InitLogToFile(logLevel, files, size, path);
    }
}

void StopTelephony()
{
    std::unique_ptr<TTAPIDriver> driver;
    std::unique_ptr<TFSMCallController> controller;
    {
        std::lock_guard lock(Module().Lock);
        driver = std::move(Module().Driver);
        controller = std::move(Module().Controller);
        ++Module().Stopping;
    }
    const std::shared_ptr<TQxCallList> list = GlobalCallList();
    if (list)
        list->RemoveAllCalls();
    // A TAPI machine waiting out a row's pause (digits being played) ends the wait now, so its
    // call's machines can end.
    EndTapiMachineWaits();
    // The driver's loop ends first: it may be handing an event to the list.
    if (driver)
        driver->Shutdown();
    if (controller) {
        controller->Terminate();
        SetFSMCallController(nullptr);
    } else if (TFSMCallController* current = FSMCallController()) {
        current->Terminate();
        SetFSMCallController(nullptr);
    }
    FreeGlobalCallList();
    ReapCallMachines(true);
    // Closes the line and shuts TAPI down after its pause.
    driver.reset();
    {
        std::lock_guard lock(Module().Lock);
        // The stop usually runs on the controller's own thread, which cannot free itself: it is
        // freed by the next start-up or the module's end (ReapTelephony).
        if (controller)
            Module().Retired.push_back(std::move(controller));
        --Module().Stopping;
    }
    Module().StopEnded.notify_all();
}
