#include "agent/telephony/TelephonyStartU.h"

#include "agent/telephony/FSMTAPIU.h"

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"
#include "agent/telephony/FSMCallU.h"
#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TapiDriverU.h"
#include "agent/telephony/TelePortU.h"
#include "agent/telephony/TelephonyEndpointsU.h"
#include "agent/telephony/TelephonyServerMsgU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/OSAPIU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxRegistryU.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

using namespace telephony;

namespace {

const QString kModule = QStringLiteral("TelephonyStartU");

} // namespace

// What the module owns while telephony runs, and what a stop leaves to be freed.
struct TTelephonyModule::TState {
    std::recursive_mutex Lock;
    std::unique_ptr<TFSMCallController> Controller;
    std::vector<std::unique_ptr<TFSMCallController>> Retired;
    // Stops under way: their controller reaches Retired, and their driver has closed the line,
    // only when the stop ends (after the driver's pause), so a reap waits for them. Also told
    // when a restart is asked for and when the module ends.
    int Stopping = 0;
    std::condition_variable_any StopEnded;
    std::unique_ptr<TTAPIDriver> Driver;
    // The driver's thread runs: the line is open and the call list made.
    bool LineOpen = false;
    QString Connection;
    ITelephonyAgent* Agent = nullptr;
    TTelephonyRandom Random;
    const IQxClock* Clock = &TQxSystemClock::Instance();
    int DriverShutdownDelay = 3000;
    bool Ending = false;
    // The last client-based start that got through, and the agent's last registration: what a
    // restart makes again.
    bool Started = false;
    QString WorkPlaceId;
    QString StartConnection;
    bool Registered = false;
    QString Username, DN, LocationName, LogLevelOverride;
    // The restart: asked for, its thread, and its registration on its way to the new controller.
    bool RestartWanted = false;
    std::thread Restarter;
    bool RestartRegistration = false;
    // The thread that made the module: the restart thread writes into its log.
    quint32 CreatorThread = 0;
};

namespace {

using TModule = TTelephonyModule::TState;

std::atomic<TModule*> GModule{nullptr};

// The module in force (nullptr when there is none). Its owner ends every thread that could call
// in here before it lets it go.
TModule* Module()
{
    return GModule.load();
}

int RandomIndex(TModule& M, int Count)
{
    if (Count <= 1)
        return 0;
    TTelephonyRandom random;
    {
        std::lock_guard lock(M.Lock);
        random = M.Random;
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
    if (TModule* m = Module()) {
        std::lock_guard lock(m->Lock);
        m->Agent = Agent;
    }
}

void SetTelephonyRandom(TTelephonyRandom Random)
{
    if (TModule* m = Module()) {
        std::lock_guard lock(m->Lock);
        m->Random = std::move(Random);
    }
}

void SetTelephonyClock(const IQxClock* Clock)
{
    if (TModule* m = Module()) {
        std::lock_guard lock(m->Lock);
        m->Clock = Clock ? Clock : &TQxSystemClock::Instance();
    }
}

void SetTelephonyDriverShutdownDelay(int Ms)
{
    if (TModule* m = Module()) {
        std::lock_guard lock(m->Lock);
        m->DriverShutdownDelay = Ms;
    }
}

QString TelephonyConnectionName()
{
    TModule* m = Module();
    if (!m)
        return {};
    std::lock_guard lock(m->Lock);
    return m->Connection;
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

namespace {

void Reap(TModule& M)
{
    std::vector<std::unique_ptr<TFSMCallController>> retired;
    {
        std::unique_lock lock(M.Lock);
        M.StopEnded.wait(lock, [&] { return M.Stopping == 0; });
        retired.swap(M.Retired);
    }
    retired.clear();
}

} // namespace

void ReapTelephony()
{
    if (TModule* m = Module())
        Reap(*m);
}

bool TelephonyStopping()
{
    TModule* m = Module();
    if (!m)
        return false;
    std::lock_guard lock(m->Lock);
    return m->Stopping > 0;
}

void StartTelephony(const QString& WorkPlaceId, const QString& Connection, QString& EndPoint, QString& Result,
                    bool& LightMode, int& Port)
{
    const QString fn = QStringLiteral("StartTelephony");
    EndPoint.clear();
    Log(TLogType::Debug, kModule, fn, QStringLiteral("Starting"),
        {QStringLiteral("WorkPlaceId: ") + WorkPlaceId + QStringLiteral(" Connection: ") + Connection});
    TModule* m = Module();
    bool ending = !m;
    if (m) {
        std::lock_guard lock(m->Lock);
        ending = m->Ending;
    }
    if (ending) {
        Result = QStringLiteral("none");
        Log(TLogType::Error, kModule, fn, QStringLiteral("Telephony has ended"));
        return;
    }
    // A controller that stopped itself (its thread ran the stop) is freed here at the latest.
    Reap(*m);

    TQxRegistry registry;
    QString connection = Connection;
    bool usingDefault = false;
    if (connection.isEmpty()) {
        connection = registry.GetDefaultConnection();
        usingDefault = true;
    }
    {
        std::lock_guard lock(m->Lock);
        m->Connection = connection;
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
        std::lock_guard lock(m->Lock);
        clock = m->Clock;
        agent = m->Agent;
        shutdownDelay = m->DriverShutdownDelay;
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
    const int start = RandomIndex(*m, count);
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
        std::lock_guard lock(m->Lock);
        m->Controller = std::move(controller);
        m->Driver = std::move(driver);
        m->LineOpen = false;
        m->Started = true;
        m->WorkPlaceId = WorkPlaceId;
        m->StartConnection = Connection;
    }
    started->Start();
}

int OpenLine()
{
    TModule* m = Module();
    if (!m)
        return TapiStartLineFailed;
    std::lock_guard lock(m->Lock);
    if (!m->Driver)
        return TapiStartLineFailed;
    const tapi::DWORD mode = TapiProvider() == QLatin1StringView("dApc") ? 6 : 4;
    return m->Driver->OpenTapiLine(mode, mode);
}

int OpenLineWithDN(const QString& SoughtProvider, const QString& DN)
{
    TModule* m = Module();
    if (!m)
        return TapiStartLineFailed;
    std::lock_guard lock(m->Lock);
    if (!m->Driver)
        return TapiStartLineFailed;
    const tapi::DWORD mode = TapiProvider() == QLatin1StringView("dApc") ? 6 : 4;
    return m->Driver->OpenTapiLineWithDN(SoughtProvider, DN, mode, mode);
}

void HandleAgentGUIRegistered(const QString& Username, const QString& DN, const QString& LocationName,
                              const QString& LogLevelOverride)
{
    const QString fn = QStringLiteral("HandleAgentGUIRegistered");
    TModule* m = Module();
    bool restart = false;
    if (m) {
        std::lock_guard lock(m->Lock);
        if (m->LineOpen) {
            Log(TLogType::Debug, kModule, fn, QStringLiteral("The line is open already"), {DN});
            return;
        }
        m->Registered = true;
        m->Username = Username;
        m->DN = DN;
        m->LocationName = LocationName;
        m->LogLevelOverride = LogLevelOverride;
        restart = std::exchange(m->RestartRegistration, false);
    }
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

    ITelephonyAgent* agent = nullptr;
    if (m && provider != QLatin1StringView("Light Mode") && result == 0) {
        const IQxClock* clock;
        {
            std::lock_guard lock(m->Lock);
            clock = m->Clock;
        }
        // The list exists before the driver's thread can hand it an event.
        CreateGlobalCallList(MakeCallMachineFactory(*clock));
        std::lock_guard lock(m->Lock);
        if (m->Driver) {
            m->Driver->Start();
            m->LineOpen = true;
        }
        agent = m->Agent;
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

    if (restart) {
        if (result == 0) {
            Log(TLogType::Error, kModule, fn, QStringLiteral("The line is open again"), {DN});
            if (agent)
                agent->TelephonyLineBack();
        } else {
            Log(TLogType::Error, kModule, fn, QStringLiteral("The line did not open again"),
                {DN, QString::number(result)});
        }
    }
}

namespace {

void Stop(TModule& M)
{
    std::unique_ptr<TTAPIDriver> driver;
    std::unique_ptr<TFSMCallController> controller;
    {
        std::lock_guard lock(M.Lock);
        driver = std::move(M.Driver);
        controller = std::move(M.Controller);
        M.LineOpen = false;
        ++M.Stopping;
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
        std::lock_guard lock(M.Lock);
        // The stop usually runs on the controller's own thread, which cannot free itself: it is
        // freed by the next start-up or the module's end (ReapTelephony).
        if (controller)
            M.Retired.push_back(std::move(controller));
        --M.Stopping;
    }
    M.StopEnded.notify_all();
}

// The restart thread: waits for a restart asked for once no telephony runs, then starts
// telephony again as the last start did and hands the new controller the agent's registration.
void RunRestarts(TModule& M)
{
    const QString fn = QStringLiteral("RestartTelephony");
    if (auto* master = MasterLogger())
        master->AddThreadToLog(M.CreatorThread);
    for (;;) {
        QString workPlace, connection;
        bool registered = false;
        QString username, dn, location, logLevel;
        {
            std::unique_lock lock(M.Lock);
            M.StopEnded.wait(lock, [&] { return M.Ending || (M.RestartWanted && !M.Controller && M.Stopping == 0); });
            if (M.Ending)
                break;
            M.RestartWanted = false;
            workPlace = M.WorkPlaceId;
            connection = M.StartConnection;
            registered = M.Registered;
            username = M.Username;
            dn = M.DN;
            location = M.LocationName;
            logLevel = M.LogLevelOverride;
        }
        Log(TLogType::Error, kModule, fn, QStringLiteral("Starting telephony again"),
            {QStringLiteral("WorkPlaceId: ") + workPlace + QStringLiteral(" Connection: ") + connection});
        {
            // The next opening of the line is the restart's (with the registration handed on
            // below, or with the server's own).
            std::lock_guard lock(M.Lock);
            M.RestartRegistration = true;
        }
        QString endPoint, result;
        bool light = false;
        int port = 0;
        StartTelephony(workPlace, connection, endPoint, result, light, port);
        bool running;
        {
            std::lock_guard lock(M.Lock);
            running = M.Controller != nullptr;
            if (!running)
                M.RestartRegistration = false;
        }
        if (!running) {
            Log(TLogType::Error, kModule, fn, QStringLiteral("Telephony did not start again"), {result});
            continue;
        }
        if (registered)
            PostToCallController(std::make_unique<MAgentGUIRegistered>(TelePort(), dn, location, logLevel, username));
    }
    if (auto* master = MasterLogger())
        master->RemoveThreadFromLog();
}

} // namespace

void StopTelephony()
{
    if (TModule* m = Module()) {
        Stop(*m);
    } else if (TFSMCallController* current = FSMCallController()) {
        current->Terminate();
        SetFSMCallController(nullptr);
    }
}

void RestartTelephony()
{
    TModule* m = Module();
    if (!m)
        return;
    {
        std::lock_guard lock(m->Lock);
        if (m->Ending || !m->Started)
            return;
        m->RestartWanted = true;
        if (!m->Restarter.joinable())
            m->Restarter = std::thread([m] { RunRestarts(*m); });
    }
    m->StopEnded.notify_all();
}

// ---------------------------------------------------------------------------------------------
// The module

TTelephonyModule::TTelephonyModule() : F(std::make_unique<TState>())
{
    F->CreatorThread = TQxMasterLogger::CurrentThreadId();
    TModule* none = nullptr;
    FInForce = GModule.compare_exchange_strong(none, F.get());
    if (!FInForce)
        Log(TLogType::Error, kModule, QStringLiteral("TTelephonyModule"), QStringLiteral("A telephony module is in force already"));
}

TTelephonyModule::~TTelephonyModule()
{
    End();
    if (FInForce) {
        TModule* self = F.get();
        GModule.compare_exchange_strong(self, nullptr);
    }
}

void TTelephonyModule::End()
{
    if (!FInForce)
        return;
    TModule& m = *F;
    std::thread restarter;
    {
        std::lock_guard lock(m.Lock);
        m.Ending = true;
        restarter = std::move(m.Restarter);
    }
    m.StopEnded.notify_all();
    // A restart under way ends with its start-up; what it started is stopped below.
    if (restarter.joinable())
        restarter.join();
    bool running;
    {
        std::lock_guard lock(m.Lock);
        running = m.Controller || m.Driver;
    }
    if (running) {
        Log(TLogType::Debug, kModule, QStringLiteral("End"), QStringLiteral("Stopping telephony"));
        Stop(m);
    }
    Reap(m);
    // A port that outlived its controllers (a start that did not get through).
    TakeTelePort().reset();
}
