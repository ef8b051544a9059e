/*
 * Runs rule code through one language engine at a time and turns an engine failure into a stored
 * error, a call of the error event and an EScriptError. AddCode, Run and Eval clear the last
 * error, make the engine if there is none and then pass through Guarded, which arms the watchdog,
 * runs the body and decides from the watchdog's flags and the engine's failure what to report. The
 * watchdog's thread and callers of Interrupt reach the engine from outside the host's thread, so
 * its pointer is handed over and dropped under locks.
 */
#include "platform/script/ScriptControl.h"

#include "platform/script/Engines.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include <malloc.h>
#include <unistd.h>

namespace script {

namespace {

const QString JScript = QStringLiteral("JScript");
const QString VBScript = QStringLiteral("VBScript");

// Each thread has its own slot, so hosts running on different threads do not see each other here.
// Guarded fills it on the thread that called it.
thread_local TScriptControl* GCurrent = nullptr;

} // namespace

EScriptError::EScriptError(const TScriptError& Error)
    : Exception(Error.Line > 0 ? QStringLiteral("%1: %2 (line %3)").arg(Error.Source, Error.Description).arg(Error.Line)
                               : QStringLiteral("%1: %2").arg(Error.Source, Error.Description))
    , FError(Error)
{
}

namespace {

// The process's resident memory in bytes.
std::int64_t ResidentBytes()
{
    // The second number in statm is the resident size in pages: 25600 pages of 4096 bytes make
    // 104857600 bytes. A file that cannot be opened or parsed gives 0.
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    long long size = 0;
    long long resident = 0;
    const int read = std::fscanf(f, "%lld %lld", &size, &resident);
    std::fclose(f);
    static const long page = ::sysconf(_SC_PAGESIZE);
    return read == 2 ? resident * page : 0;
}

} // namespace

// Interrupts the engine when a run outlasts its time-out, or when the process has grown by more
// than MaxRunMemory since the run began (looked at every MemoryCheckMs). One thread per host,
// idle between runs.
class TScriptControl::TWatchdog {
public:
    TWatchdog() : FThread([this] { Loop(); }) {}
    ~TWatchdog()
    {
        {
            // The flag is set under the lock so that Loop cannot test it, miss the change and then
            // go to sleep past the notification.
            std::lock_guard<std::mutex> l(FLock);
            FQuit = true;
        }
        FWake.notify_all();
        FThread.join();
    }

    // Watches Engine for Ms milliseconds from now (no time limit for Ms <= 0).
    void Arm(IScriptEngine* Engine, int Ms, std::int64_t MaxGrowth)
    {
        std::lock_guard<std::mutex> l(FLock);
        FEngine = Engine;
        FDeadline = Ms > 0 ? std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms)
                           : std::chrono::steady_clock::time_point::max();
        // The limit is absolute, taken from the size at the start: a process at 200 MiB with the
        // default growth of 512 MiB is stopped above 712 MiB.
        FMemoryLimit = ResidentBytes() + MaxGrowth;
        FArmed = true;
        FFired = false;
        FOutOfMemory = false;
        FWake.notify_all();
    }
    // Stops watching; true when the run was interrupted.
    bool Disarm()
    {
        // Waiting for the lock lets an interruption under way finish, so the engine is not touched
        // after this returns. The flags of the run stay until the next Arm, which is why
        // OutOfMemory can still be asked afterwards.
        std::lock_guard<std::mutex> l(FLock);
        FArmed = false;
        FEngine = nullptr;
        return FFired;
    }
    // The interruption was for the memory the run took.
    bool OutOfMemory()
    {
        std::lock_guard<std::mutex> l(FLock);
        return FOutOfMemory;
    }
    // Stops the clock while the script waits on the user, and starts it again after.
    void Pause()
    {
        std::lock_guard<std::mutex> l(FLock);
        // A run that was already interrupted is no longer armed. Returning before FPaused is set
        // keeps Resume from arming it again.
        if (!FArmed)
            return;
        // Only the time left is kept. With a limit of 10 s and a pause after 3 s, 7 s remain, and
        // they count from Resume however long the user took to answer.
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
        // Disarm clears the engine, so a run that ended during the pause is not watched again.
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
            // Sleeps until the next memory check or the deadline, whichever is nearer: with 5 ms
            // left it waits 5 ms, not 20.
            const auto look = std::min(FDeadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(MemoryCheckMs));
            // Woken early, or disarmed or paused meanwhile: the state may belong to another run,
            // so everything is read afresh.
            if (FWake.wait_until(l, look) != std::cv_status::timeout || !FArmed)
                continue;
            // The deadline is tested first, so a run that is both late and too big is reported as
            // a time-out.
            const bool late = std::chrono::steady_clock::now() >= FDeadline;
            const bool big = !late && ResidentBytes() > FMemoryLimit;
            if (late || big) {
                // Called with the lock held, so the host cannot disarm and free the engine meanwhile.
                FEngine->Interrupt();
                FFired = true;
                FOutOfMemory = big;
                FArmed = false;
            }
        }
    }

    std::mutex FLock;
    std::condition_variable FWake;
    IScriptEngine* FEngine = nullptr;
    std::chrono::steady_clock::time_point FDeadline;
    std::int64_t FMemoryLimit = 0;
    bool FOutOfMemory = false;
    std::chrono::steady_clock::duration FLeft{};
    bool FPaused = false;
    bool FArmed = false;
    bool FFired = false;
    bool FQuit = false;
    // Declared last, so the thread starts only after the lock, the condition and the flags that
    // Loop reads have been initialised.
    std::thread FThread;
};

// The user interface as the script thread reaches it: each call carried out on the host's thread.
class TScriptControl::TUiOnHost : public IScriptUi {
public:
    explicit TUiOnHost(const TScriptControl& Control) : FControl(Control) {}
    int MsgBox(const QString& Prompt, int Buttons, const QString& Title) override
    {
        int r = 0;
        // The arguments and the result are captured by reference, which relies on OnHostThread
        // returning only after the body has run.
        FControl.OnHostThread([&] { r = FControl.FUi->MsgBox(Prompt, Buttons, Title); });
        return r;
    }
    std::optional<QString> InputBox(const QString& Prompt, const QString& Title, const QString& Default) override
    {
        std::optional<QString> r;
        FControl.OnHostThread([&] { r = FControl.FUi->InputBox(Prompt, Title, Default); });
        return r;
    }
    int Popup(const QString& Text, int Seconds, const QString& Title, int Buttons) override
    {
        int r = -1;
        FControl.OnHostThread([&] { r = FControl.FUi->Popup(Text, Seconds, Title, Buttons); });
        return r;
    }

private:
    const TScriptControl& FControl;
};

// A thread with an event loop, and an object on it that runs the work posted to it.
class TScriptControl::TScriptThread {
public:
    TScriptThread()
    {
        FThread.setObjectName(QStringLiteral("script"));
        FContext.moveToThread(&FThread);
        FThread.start();
    }
    ~TScriptThread()
    {
        FThread.quit();
        // Waits until the job in progress has ended, since FContext, which runs the jobs, is
        // destroyed right after this body.
        FThread.wait();
    }
    void Post(std::function<void()> Job)
    {
        // The job is made before the hand-over lock is passed and run after the script thread has
        // passed it, so what this thread wrote is seen there, also by a race checker that does
        // not see into the event queue's own locking.
        auto* e = new TJobEvent(std::move(Job));
        { std::lock_guard<std::mutex> l(FContext.HandOff); }
        // The event queue takes ownership of the event and deletes it after delivery. Jobs are
        // posted with equal priority, so they run in the order of the calls.
        QCoreApplication::postEvent(&FContext, e);
    }
    bool IsCurrent() const { return QThread::currentThread() == &FThread; }

private:
    struct TJobEvent : QEvent {
        explicit TJobEvent(std::function<void()> J) : QEvent(Type()), Job(std::move(J)) {}
        static QEvent::Type Type()
        {
            // Registered once for the process, so the type cannot clash with other registered
            // events and TContext can tell a job from the events it leaves to QObject.
            static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
            return type;
        }
        std::function<void()> Job;
    };
    struct TContext : QObject {
        std::mutex HandOff;
        bool event(QEvent* E) override
        {
            if (E->type() != TJobEvent::Type())
                return QObject::event(E);
            { std::lock_guard<std::mutex> l(HandOff); }
            static_cast<TJobEvent*>(E)->Job();
            return true;
        }
    };
    QThread FThread;
    TContext FContext;
};

TScriptControl::TScriptControl(QObject* Parent) : QObject(Parent), FUiOnHost(std::make_unique<TUiOnHost>(*this)) {}

TScriptControl::~TScriptControl()
{
    // The order matters. The watchdog goes first, because its thread may call the engine. The
    // engine goes next, while the script thread it may run on still exists, and under the lock so
    // that Interrupt finds either a live engine or none. The script thread goes last.
    FWatchdog.reset();
    {
        std::lock_guard<std::mutex> l(FEngineLock);
        FEngine.reset();
    }
    FScriptThread.reset();
}

IScriptUi* TScriptControl::Ui() const
{
    if (!FAllowUI || !FUi)
        return nullptr;
    // An engine on the script thread gets the wrapper that crosses over to the host's thread;
    // other callers use the host's interface directly.
    return OnScriptThread() ? FUiOnHost.get() : FUi;
}

bool TScriptControl::OnScriptThread() const
{
    return FScriptThread && FScriptThread->IsCurrent();
}

void TScriptControl::OnHostThread(const std::function<void()>& Body) const
{
    if (OnScriptThread() && FHostCall)
        FHostCall(Body);
    else
        Body();
}

void TScriptControl::PostToScriptThread(std::function<void()> Job)
{
    if (!FScriptThread)
        FScriptThread = std::make_unique<TScriptThread>();
    FScriptThread->Post(std::move(Job));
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
    // Naming the current language again keeps its code and objects: "javascript" on a JScript host
    // changes nothing.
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

void TScriptControl::SetYield(std::function<void()> Yield)
{
    // Kept here as well as given to the engine, because CreateEngine passes it on to each engine
    // made later.
    FYield = std::move(Yield);
    std::lock_guard<std::mutex> l(FEngineLock);
    if (FEngine)
        FEngine->SetYield(FYield, YieldIntervalMs);
}

void TScriptControl::Reset()
{
    FError.Clear();
    // The engine is moved out under the lock but destroyed after it is released, so a thread
    // calling Interrupt does not wait for the teardown.
    std::unique_ptr<IScriptEngine> gone;
    {
        std::lock_guard<std::mutex> l(FEngineLock);
        gone = std::move(FEngine);
    }
    gone.reset();
    // Trimming comes after the engine is gone, when its memory is free to be handed back, and is
    // done only if a run was stopped since the last Reset.
    if (std::exchange(FStopped, false))
        ::malloc_trim(0);
}

void TScriptControl::FreeAfterStop()
{
    FStopped = true;
    FEngine->CollectGarbage();
    // The run's values were freed in many small pieces, which the allocator keeps unless told.
    ::malloc_trim(0);
}

void TScriptControl::CreateEngine()
{
    if (FEngine)
        return;
    std::unique_ptr<IScriptEngine> engine = FLanguage == JScript ? NewJScriptEngine(*this) : NewVbScriptEngine(*this);
    if (FYield)
        engine->SetYield(FYield, YieldIntervalMs);
    // The engine is set up completely before it is stored, so Interrupt on another thread cannot
    // meet a half-prepared one.
    std::lock_guard<std::mutex> l(FEngineLock);
    FEngine = std::move(engine);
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
    // Stored before the event is called, so the handler can read it through Error(). The exception
    // follows even when the handler returns normally.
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
    // Armed for every run: a run without a time limit still has the memory bound.
    if (!FWatchdog)
        FWatchdog = std::make_unique<TWatchdog>();
    // The engine must exist by now, which is why the callers go through RequireEngine first.
    FWatchdog->Arm(FEngine.get(), FTimeOut, FMaxRunMemory);
    TScriptControl* outer = GCurrent;
    GCurrent = this;
    // Puts the previous host back on every way out, also when Fail throws. If a run of one host
    // starts a run of another, the first is current again afterwards.
    struct TRestore {
        TScriptControl*& Slot;
        TScriptControl* Old;
        ~TRestore() { Slot = Old; }
    } restore{GCurrent, outer};
    TEngineFailure failure;
    bool failed = false;
    // The result is made before the body runs, so its type needs a default constructor and cannot
    // be void. This is why AddCode's body returns an empty QVariant.
    decltype(Body()) result{};
    try {
        result = Body();
    } catch (const TEngineFailure& f) {
        failure = f;
        failed = true;
    }
    // Disarmed before the outcome is judged: the watchdog may fire just as the body returns, and
    // from here on the flag can no longer change.
    const bool fired = FWatchdog->Disarm();
    FRunDeadline = std::chrono::steady_clock::time_point::max();
    if (fired && FWatchdog->OutOfMemory()) {
        FEngine->ClearInterrupt();
        FreeAfterStop();
        TScriptError e;
        e.Source = QStringLiteral("Script host");
        e.Number = 7;
        e.Description = QStringLiteral("Out of memory");
        e.Line = failure.Error.Line;
        e.Text = failure.Error.Text;
        Fail(e);
    }
    // The second condition covers a run stopped through Interrupt, where the watchdog did not
    // fire. A run that finished just as the watchdog fired also counts as stopped: its result is
    // dropped and the line stays 0. The interrupt is cleared first, so that it does not stop the
    // next run, and the memory is freed before Fail, which does not return.
    if (fired || (failed && failure.TimedOut)) {
        FEngine->ClearInterrupt();
        FreeAfterStop();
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
    // Held during the call, so Reset or the destructor cannot free the engine while it is being
    // interrupted.
    std::lock_guard<std::mutex> l(FEngineLock);
    if (FEngine)
        FEngine->Interrupt();
}

QObject* TScriptControl::CreateObject(const QString& ProgId) { return FFactory ? FFactory(ProgId, *this) : nullptr; }

void TScriptControl::AddObject(const QString& Name, QObject* Object, bool AddMembers)
{
    // Unlike AddCode, Run and Eval, this neither clears the last error nor arms the watchdog.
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
