#include "platform/script/ScriptControl.h"

#include <QJSEngine>
#include <QJSValue>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace script {

namespace {

const QString JScript = QStringLiteral("JScript");
const QString VBScript = QStringLiteral("VBScript");

QString CodeName(int Index) { return QStringLiteral("code%1").arg(Index); }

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
    void Arm(QJSEngine* Engine, int Ms)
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
                FEngine->setInterrupted(true);
                FFired = true;
                FArmed = false;
            }
        }
    }

    std::mutex FLock;
    std::condition_variable FWake;
    QJSEngine* FEngine = nullptr;
    std::chrono::steady_clock::time_point FDeadline;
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

bool TScriptControl::LanguageAvailable() const { return FLanguage == JScript; }

QString TScriptControl::LanguageForFile(const QString& FileName)
{
    return FileName.endsWith(QStringLiteral(".js"), Qt::CaseInsensitive) ? JScript : VBScript;
}

void TScriptControl::Reset()
{
    FError.Clear();
    FCode.clear();
    FGlobalMembers.clear();
    FEngine.reset();
}

void TScriptControl::CreateEngine()
{
    if (FEngine)
        return;
    FEngine = std::make_unique<QJSEngine>();
    FCode.clear();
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

TScriptError TScriptControl::ErrorFromValue(const QVariant& Value, bool Compiling) const
{
    TScriptError e;
    const QJSValue v = Value.value<QJSValue>();
    const QString name = v.isError() ? v.property(QStringLiteral("name")).toString() : QString();
    e.Source = (Compiling && name == QStringLiteral("SyntaxError")) ? QStringLiteral("JScript compilation error")
                                                                    : QStringLiteral("JScript runtime error");
    if (v.isError()) {
        e.Description = v.property(QStringLiteral("message")).toString();
        if (!name.isEmpty() && name != QStringLiteral("Error"))
            e.Description = name + QStringLiteral(": ") + e.Description;
        e.Line = v.property(QStringLiteral("lineNumber")).toInt();
        const QString file = v.property(QStringLiteral("fileName")).toString();
        // The code pieces are named "code<n>" after their place in FCode's list of pieces.
        bool ok = false;
        const int piece = file.startsWith(QStringLiteral("code")) ? file.mid(4).toInt(&ok) : -1;
        if (ok && e.Line > 0) {
            const QStringList pieces = FCode.split(QChar(0));
            if (piece >= 0 && piece < pieces.size()) {
                const QStringList lines = pieces.at(piece).split(QLatin1Char('\n'));
                if (e.Line <= lines.size())
                    e.Text = lines.at(e.Line - 1).trimmed();
            }
        }
    } else {
        e.Description = QStringLiteral("Uncaught exception: ") + v.toString();
    }
    return e;
}

// Runs Body with the watchdog armed; a run that was interrupted or threw becomes a failure.
template <class F>
auto TScriptControl::Guarded(F&& Body) -> decltype(Body())
{
    if (FTimeOut > 0) {
        if (!FWatchdog)
            FWatchdog = std::make_unique<TWatchdog>();
        FWatchdog->Arm(FEngine.get(), FTimeOut);
    }
    QJSValue result = Body();
    const bool interrupted = FTimeOut > 0 && FWatchdog->Disarm();
    const bool threw = FEngine->hasError();
    if (threw)
        result = FEngine->catchError();
    if (interrupted || FEngine->isInterrupted()) {
        FEngine->setInterrupted(false);
        TScriptError e;
        e.Source = QStringLiteral("Script host");
        e.Description = QStringLiteral("The script did not end within %1 ms and was stopped").arg(FTimeOut);
        Fail(e);
    }
    return result;
}

void TScriptControl::AddObject(const QString& Name, QObject* Object, bool AddMembers)
{
    RequireEngine(QStringLiteral("AddObject"));
    QJSEngine::setObjectOwnership(Object, QJSEngine::CppOwnership);
    QJSValue global = FEngine->globalObject();
    const QJSValue wrapped = FEngine->newQObject(Object);
    global.setProperty(Name, wrapped);
    if (!AddMembers)
        return;

    const QJSValue addMethod = FEngine->evaluate(QStringLiteral(
        "(function (g, o, m) { g[m] = function () { return o[m].apply(o, arguments); }; })"));
    const QJSValue addProperty = FEngine->evaluate(QStringLiteral(
        "(function (g, o, p) { Object.defineProperty(g, p, { configurable: true, enumerable: true,"
        " get: function () { return o[p]; }, set: function (v) { o[p] = v; } }); })"));
    const QMetaObject* mo = Object->metaObject();
    for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.access() != QMetaMethod::Public
            || (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot))
            continue;
        const QString name = QString::fromLatin1(m.name());
        if (FGlobalMembers.contains(name))
            continue;
        FGlobalMembers << name;
        addMethod.call({global, wrapped, QJSValue(name)});
    }
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QString name = QString::fromLatin1(mo->property(i).name());
        if (FGlobalMembers.contains(name))
            continue;
        FGlobalMembers << name;
        addProperty.call({global, wrapped, QJSValue(name)});
    }
}

void TScriptControl::AddCode(const QString& Code)
{
    FError.Clear();
    RequireEngine(QStringLiteral("AddCode"));
    const int piece = FCode.isEmpty() ? 0 : static_cast<int>(FCode.count(QChar(0))) + 1;
    FCode = FCode.isEmpty() ? Code : FCode + QChar(0) + Code;
    QStringList stack;
    const QJSValue result = Guarded([&] { return FEngine->evaluate(Code, CodeName(piece), 1, &stack); });
    if (!stack.isEmpty() || result.isError())
        Fail(ErrorFromValue(QVariant::fromValue(result), true));
}

QVariant TScriptControl::Run(const QString& Name, const QVariantList& Args)
{
    FError.Clear();
    RequireEngine(QStringLiteral("Run"));
    QJSValue fn = FEngine->globalObject().property(Name);
    if (!fn.isCallable()) {
        TScriptError e;
        e.Source = QStringLiteral("JScript runtime error");
        e.Description = QStringLiteral("The procedure '%1' is not defined").arg(Name);
        Fail(e);
    }
    QJSValue args = FEngine->newArray(static_cast<uint>(Args.size()));
    for (int i = 0; i < Args.size(); ++i)
        args.setProperty(static_cast<quint32>(i), FEngine->toScriptValue(Args.at(i)));
    // Called through a catching wrapper: a script may throw any value, not only an Error, and a
    // thrown text would otherwise look like a returned one.
    const QJSValue caller = FEngine->evaluate(QStringLiteral(
        "(function (f, a) { try { return { ok: true, v: f.apply(null, a) }; }"
        " catch (e) { return { ok: false, v: e }; } })"));
    const QJSValue outcome = Guarded([&] { return caller.call({fn, args}); });
    const QJSValue result = outcome.property(QStringLiteral("v"));
    if (outcome.isError() || !outcome.property(QStringLiteral("ok")).toBool())
        Fail(ErrorFromValue(QVariant::fromValue(outcome.isError() ? outcome : result), false));
    return result.toVariant();
}

QVariant TScriptControl::Eval(const QString& Expression)
{
    FError.Clear();
    RequireEngine(QStringLiteral("Eval"));
    QStringList stack;
    const QJSValue result = Guarded([&] { return FEngine->evaluate(Expression, QStringLiteral("eval"), 1, &stack); });
    if (!stack.isEmpty() || result.isError())
        Fail(ErrorFromValue(QVariant::fromValue(result), true));
    return result.toVariant();
}

} // namespace script
