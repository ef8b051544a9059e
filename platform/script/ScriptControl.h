#pragma once
// A script host for rule files, in the manner of the classic script control: one language per
// host, objects added by name (optionally with their members made global), code added, a named
// procedure run, a time-out, and an error event that tells source, line and description.
//
// JScript runs on QJSEngine, VBScript on the interpreter of vbscript/. Both sit behind one engine
// interface; the control holds what they share: the watchdog (paused while a script waits on the
// user), the run's deadline for host waits, the factory of the objects a script may create, a log
// callback and the user interface of MsgBox, InputBox and Popup.
//
// A host belongs to the thread that created it. The time-out watchdog runs on a thread of its own:
// it interrupts a run that takes longer than TimeOut milliseconds. The JScript engine runs on the
// host's script thread while the host's thread waits for it (and yields meanwhile, see SetYield);
// the VBScript interpreter runs on the host's thread.

#include "QxCommon/SystemU.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace script {

// What a script may show the user. Each call runs a nested event loop in the host's program.
class IScriptUi {
public:
    virtual ~IScriptUi() = default;
    // The button pressed (vbOK 1 … vbNo 7).
    virtual int MsgBox(const QString& Prompt, int Buttons, const QString& Title) = 0;
    // The text entered; nothing when cancelled.
    virtual std::optional<QString> InputBox(const QString& Prompt, const QString& Title, const QString& Default) = 0;
    // The button pressed, or -1 when Seconds passed first (0: no limit).
    virtual int Popup(const QString& Text, int Seconds, const QString& Title, int Buttons) = 0;
};

struct TScriptError;

// One language's engine. Failures leave as TEngineFailure.
class IScriptEngine {
public:
    virtual ~IScriptEngine() = default;
    virtual void AddObject(const QString& Name, QObject* Object, bool AddMembers) = 0;
    virtual void AddCode(const QString& Code) = 0;
    virtual QVariant Run(const QString& Name, const QVariantList& Args) = 0;
    virtual QVariant Eval(const QString& Expression) = 0;
    // Any thread: stop the run in progress at its next statement.
    virtual void Interrupt() = 0;
    virtual void ClearInterrupt() = 0;
    // Called now and then during a run on the host's thread: between statements (VBScript), or
    // while the host's thread waits for the engine's own thread (JScript).
    virtual void SetYield(std::function<void()> Yield, int IntervalMs) = 0;
    // Frees what the script no longer reaches (a stopped run's values); a collector's work.
    virtual void CollectGarbage() = 0;
};

// What the error event and Error() tell about the last failure.
struct TScriptError {
    QString Source;      // "JScript compilation error", "JScript runtime error", "Script host"
    int Number = 0;      // 0 when the engine gives none
    int Line = 0;        // 1-based line in the added code; 0 when not known
    int Column = 0;
    QString Description;
    QString Text;        // the source line, when known

    void Clear() { *this = TScriptError(); }
};

// Raised by AddCode, Run and Eval; carries the same error as Error().
class EScriptError : public Exception {
public:
    explicit EScriptError(const TScriptError& Error);
    QString ClassName() const override { return QStringLiteral("EScriptError"); }
    const TScriptError& Error() const { return FError; }

private:
    TScriptError FError;
};

class TScriptControl : public QObject {
    Q_OBJECT
public:
    // The classic control's default time-out.
    static constexpr int DefaultTimeOut = 10000;
    // TimeOut value for "never interrupt".
    static constexpr int NoTimeOut = -1;
    // A run that makes the process grow by more than this is stopped with "Out of memory" (7).
    static constexpr std::int64_t DefaultMaxRunMemory = std::int64_t(512) << 20;
    // How often the growth is looked at during a run.
    static constexpr int MemoryCheckMs = 20;
    // How often a run calls the host's yield.
    static constexpr int YieldIntervalMs = 50;

    explicit TScriptControl(QObject* Parent = nullptr);
    ~TScriptControl() override;

    // "JScript" or "VBScript" (any case; "JavaScript" counts as JScript). Another name raises
    // EScriptError. Changing the language resets the host.
    QString Language() const { return FLanguage; }
    void SetLanguage(const QString& Value);
    // Whether code of the current language can be run.
    bool LanguageAvailable() const;
    // The language of a rule file by its extension: ".js" (any case) is JScript, anything else
    // VBScript.
    static QString LanguageForFile(const QString& FileName);

    // Milliseconds a single AddCode, Run or Eval may take; NoTimeOut for no limit.
    int TimeOut() const { return FTimeOut; }
    // The growth of the process a single AddCode, Run or Eval may cause.
    std::int64_t MaxRunMemory() const { return FMaxRunMemory; }
    void SetMaxRunMemory(std::int64_t Bytes) { FMaxRunMemory = Bytes; }
    void SetTimeOut(int Value) { FTimeOut = Value; }

    // Whether a script may show user interface; without it MsgBox and the like fail with 70.
    bool AllowUI() const { return FAllowUI; }
    void SetAllowUI(bool Value) { FAllowUI = Value; }
    // The user interface of MsgBox, InputBox and Popup (not owned); none: 70 as without AllowUI.
    void SetUi(IScriptUi* Ui) { FUi = Ui; }
    // On the script thread (the JScript engine's), the answer is a user interface whose calls are
    // carried out on the host's thread.
    IScriptUi* Ui() const;
    // Calls Body while the user answers: the watchdog is paused meanwhile.
    template <class F>
    auto WhileUserAnswers(F&& Body) -> decltype(Body());

    // Creates the object of a ProgID for a script; null for an unknown one. The caller owns it.
    using TObjectFactory = std::function<QObject*(const QString& ProgId, TScriptControl& Control)>;
    void SetObjectFactory(TObjectFactory Factory) { FFactory = std::move(Factory); }
    QObject* CreateObject(const QString& ProgId);
    // A line for the host's log ("Script: " is prepended by the host's callback).
    void SetLog(std::function<void(const QString&)> Log) { FLog = std::move(Log); }
    // Called on the host's thread about every YieldIntervalMs while a run goes on (VBScript between
    // statements, JScript while the host waits for the script thread): a host on its GUI thread
    // handles its events there, so its windows paint and its timers run while a rule loops. None
    // by default.
    void SetYield(std::function<void()> Yield);
    void Log(const QString& Text) const
    {
        if (FLog)
            FLog(Text);
    }
    // Runs Body on the host's thread and returns when it has run: at once on that thread; from the
    // script thread while the host waits for the engine, handed to the host's thread.
    void OnHostThread(const std::function<void()>& Body) const;
    // For the engine that runs on the script thread: how it hands a call to the host's thread.
    void SetHostCall(std::function<void(const std::function<void()>&)> Call) { FHostCall = std::move(Call); }
    // Runs Job on the host's script thread (started at the first use; it ends with the host),
    // after what this thread wrote before the call.
    void PostToScriptThread(std::function<void()> Job);
    // Stops the run in progress (any thread); it fails as at its time-out.
    void Interrupt();
    // When the run in progress must end; host waits (a program, a request) end there too.
    std::chrono::steady_clock::time_point RunDeadline() const { return FRunDeadline; }

    // Drops all code and objects; language and time-out stay. A run stopped (its time-out, the
    // memory it took, Interrupt) leaves the host usable with its code and objects: what the run
    // alone held is freed at once and the memory handed back to the system, what the script keeps
    // (its global variables) here.
    void Reset();

    // Makes Object known to the code as Name. With AddMembers its invokable methods, slots and
    // properties can also be used without the name (the first object added with a member name
    // keeps it). The object is not owned and must outlive the next Reset or the host.
    void AddObject(const QString& Name, QObject* Object, bool AddMembers = false);

    // Runs Code at global level, so its functions and variables stay for later Run calls.
    void AddCode(const QString& Code);
    // Calls the global procedure Name with Args; its return value.
    QVariant Run(const QString& Name, const QVariantList& Args = {});
    // The value of an expression.
    QVariant Eval(const QString& Expression);

    // The last failure; cleared by every AddCode, Run, Eval and Reset.
    const TScriptError& Error() const { return FError; }

    // The error event: called (on the host's thread) for every failure, before the raise.
    using TErrorEvent = std::function<void(TScriptControl& Sender)>;
    void SetOnError(TErrorEvent Handler) { FOnError = std::move(Handler); }

    // The control whose run is in progress on this thread, for the objects it created.
    static TScriptControl* Current();

private:
    class TWatchdog;
    class TUiOnHost;
    class TScriptThread;

    void CreateEngine();
    void RequireEngine(const QString& What);
    // Raises the error after calling the event.
    [[noreturn]] void Fail(const TScriptError& Error);
    template <class F>
    auto Guarded(F&& Body) -> decltype(Body());
    bool OnScriptThread() const;
    void PauseWatchdog();
    void ResumeWatchdog();
    // After a stopped run: the engine's garbage and the allocator's free memory.
    void FreeAfterStop();

    QString FLanguage = QStringLiteral("VBScript");
    std::function<void()> FYield;
    int FTimeOut = DefaultTimeOut;
    std::int64_t FMaxRunMemory = DefaultMaxRunMemory;
    bool FAllowUI = true;
    TScriptError FError;
    TErrorEvent FOnError;
    IScriptUi* FUi = nullptr;
    TObjectFactory FFactory;
    std::function<void(const QString&)> FLog;
    std::chrono::steady_clock::time_point FRunDeadline = std::chrono::steady_clock::time_point::max();
    std::unique_ptr<IScriptEngine> FEngine;
    // The engine has had a run stopped: what it held is handed back when it goes.
    bool FStopped = false;
    // Guards FEngine's replacement against Interrupt, which another thread may call.
    std::mutex FEngineLock;
    std::unique_ptr<TWatchdog> FWatchdog;
    std::function<void(const std::function<void()>&)> FHostCall;
    std::unique_ptr<TUiOnHost> FUiOnHost;
    std::unique_ptr<TScriptThread> FScriptThread;
};

// How an engine fails: the error, and whether the run was stopped for its time-out.
struct TEngineFailure {
    TScriptError Error;
    bool TimedOut = false;
};

template <class F>
auto TScriptControl::WhileUserAnswers(F&& Body) -> decltype(Body())
{
    PauseWatchdog();
    struct TResume {
        TScriptControl* C;
        ~TResume() { C->ResumeWatchdog(); }
    } resume{this};
    return Body();
}

} // namespace script
