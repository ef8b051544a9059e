#include "platform/script/ScriptControl.h"

#include "platform/script/Engines.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace script {

namespace {

const QString JScript = QStringLiteral("JScript");
const QString VBScript = QStringLiteral("VBScript");

thread_local TScriptControl* GCurrent = nullptr;

} // namespace

EScriptError::EScriptError(const TScriptError& Error)
    : Exception(Error.Line > 0 ? QStringLiteral("%1: %2 (line %3)").arg(Error.Source, Error.Description).arg(Error.Line)
                               : QStringLiteral("%1: %2").arg(Error.Source, Error.Description))
    , FError(Error)
{
}

// Interrupts the engine when a run outlasts its time-out. One thread per host, idle between runs.
class TScriptControl::TWatchdog {
public:
    TWatchdog() : FThread([this] { Loop(); }) {}
    ~TWatchdog()
    {
        {
            std::lock_guard<std::mutex> l(FLock);
            FQuit = true;
        }
        FWake.notify_all();
        FThread.join();
    }

    // Watches Engine for Ms milliseconds from now.
    void Arm(IScriptEngine* Engine, int Ms)
    {
        std::lock_guard<std::mutex> l(FLock);
        FEngine = Engine;
        FDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
        FArmed = true;
        FFired = false;
        FWake.notify_all();
    }
    // Stops watching; true when the run was interrupted.
    bool Disarm()
    {
        std::lock_guard<std::mutex> l(FLock);
        FArmed = false;
        FEngine = nullptr;
        return FFired;
    }
    // Stops the clock while the script waits on the user, and starts it again after.
    void Pause()
    {
        std::lock_guard<std::mutex> l(FLock);
        if (!FArmed)
            return;
        FLeft = FDeadline - std::chrono::steady_clock::now();
        FArmed = false;
        FPaused = true;
    }
    void Resume()
    {
        std::lock_guard<std::mutex> l(FLock);
        if (!FPaused)
            return;
        FPaused = false;
        FDeadline = std::chrono::steady_clock::now() + FLeft;
        FArmed = FEngine != nullptr;
        FWake.notify_all();
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> l(FLock);
        while (!FQuit) {
            if (!FArmed) {
                FWake.wait(l);
                continue;
            }
            if (FWake.wait_until(l, FDeadline) == std::cv_status::timeout && FArmed
                && std::chrono::steady_clock::now() >= FDeadline) {
                // Called with the lock held, so the host cannot disarm and free the engine meanwhile.
                FEngine->Interrupt();
                FFired = true;
                FArmed = false;
            }
        }
    }

    std::mutex FLock;
    std::condition_variable FWake;
    IScriptEngine* FEngine = nullptr;
    std::chrono::steady_clock::time_point FDeadline;
    std::chrono::steady_clock::duration FLeft{};
    bool FPaused = false;
    bool FArmed = false;
    bool FFired = false;
    bool FQuit = false;
    std::thread FThread;
};

TScriptControl::TScriptControl(QObject* Parent) : QObject(Parent) {}

TScriptControl::~TScriptControl()
{
    FWatchdog.reset();
    FEngine.reset();
}

void TScriptControl::SetLanguage(const QString& Value)
{
    QString language;
    if (Value.compare(JScript, Qt::CaseInsensitive) == 0
        || Value.compare(QStringLiteral("JavaScript"), Qt::CaseInsensitive) == 0)
        language = JScript;
    else if (Value.compare(VBScript, Qt::CaseInsensitive) == 0)
        language = VBScript;
    else {
        TScriptError e;
        e.Source = QStringLiteral("Script host");
        e.Description = QStringLiteral("Unknown script language '%1'").arg(Value);
        Fail(e);
    }
    if (language != FLanguage) {
        FLanguage = language;
        Reset();
    }
}

bool TScriptControl::LanguageAvailable() const { return true; }

QString TScriptControl::LanguageForFile(const QString& FileName)
{
    return FileName.endsWith(QStringLiteral(".js"), Qt::CaseInsensitive) ? JScript : VBScript;
}

void TScriptControl::Reset()
{
    FError.Clear();
    FEngine.reset();
}

void TScriptControl::CreateEngine()
{
    if (FEngine)
        return;
    FEngine = FLanguage == JScript ? NewJScriptEngine(*this) : NewVbScriptEngine(*this);
}

void TScriptControl::RequireEngine(const QString& What)
{
    if (!LanguageAvailable()) {
        TScriptError e;
        e.Source = QStringLiteral("Script host");
        e.Description = QStringLiteral("The script language %1 is not available: %2 cannot be carried out")
                            .arg(FLanguage, What);
        Fail(e);
    }
    CreateEngine();
}

void TScriptControl::Fail(const TScriptError& Error)
{
    FError = Error;
    if (FOnError)
        FOnError(*this);
    throw EScriptError(FError);
}

// Runs Body with the watchdog armed; an engine failure or a run that was stopped becomes a failure.
template <class F>
auto TScriptControl::Guarded(F&& Body) -> decltype(Body())
{
    const auto now = std::chrono::steady_clock::now();
    FRunDeadline = FTimeOut > 0 ? now + std::chrono::milliseconds(FTimeOut) : std::chrono::steady_clock::time_point::max();
    if (FTimeOut > 0) {
        if (!FWatchdog)
            FWatchdog = std::make_unique<TWatchdog>();
        FWatchdog->Arm(FEngine.get(), FTimeOut);
    }
    TScriptControl* outer = GCurrent;
    GCurrent = this;
    struct TRestore {
        TScriptControl*& Slot;
        TScriptControl* Old;
        ~TRestore() { Slot = Old; }
    } restore{GCurrent, outer};
    TEngineFailure failure;
    bool failed = false;
    decltype(Body()) result{};
    try {
        result = Body();
    } catch (const TEngineFailure& f) {
        failure = f;
        failed = true;
    }
    const bool fired = FTimeOut > 0 && FWatchdog->Disarm();
    FRunDeadline = std::chrono::steady_clock::time_point::max();
    if (fired || (failed && failure.TimedOut)) {
        FEngine->ClearInterrupt();
        TScriptError e;
        e.Source = QStringLiteral("Script host");
        e.Description = QStringLiteral("The script did not end within %1 ms and was stopped").arg(FTimeOut);
        e.Line = failure.Error.Line;
        e.Text = failure.Error.Text;
        Fail(e);
    }
    if (failed)
        Fail(failure.Error);
    return result;
}

void TScriptControl::PauseWatchdog()
{
    if (FWatchdog)
        FWatchdog->Pause();
}

void TScriptControl::ResumeWatchdog()
{
    if (FWatchdog)
        FWatchdog->Resume();
}

TScriptControl* TScriptControl::Current() { return GCurrent; }

void TScriptControl::Interrupt()
{
    if (FEngine)
        FEngine->Interrupt();
}

QObject* TScriptControl::CreateObject(const QString& ProgId) { return FFactory ? FFactory(ProgId, *this) : nullptr; }

void TScriptControl::AddObject(const QString& Name, QObject* Object, bool AddMembers)
{
    RequireEngine(QStringLiteral("AddObject"));
    FEngine->AddObject(Name, Object, AddMembers);
}

void TScriptControl::AddCode(const QString& Code)
{
    FError.Clear();
    RequireEngine(QStringLiteral("AddCode"));
    Guarded([&] {
        FEngine->AddCode(Code);
        return QVariant();
    });
}

QVariant TScriptControl::Run(const QString& Name, const QVariantList& Args)
{
    FError.Clear();
    RequireEngine(QStringLiteral("Run"));
    return Guarded([&] { return FEngine->Run(Name, Args); });
}

QVariant TScriptControl::Eval(const QString& Expression)
{
    FError.Clear();
    RequireEngine(QStringLiteral("Eval"));
    return Guarded([&] { return FEngine->Eval(Expression); });
}

} // namespace script
