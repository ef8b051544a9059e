#include "platform/script/Engines.h"

#include "platform/script/HostError.h"
#include "platform/script/ObjectKeep.h"

#include <QJSEngine>
#include <QJSValue>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace script {

namespace {

QString CodeName(int Index) { return QStringLiteral("code%1").arg(Index); }

// ActiveXObject and the wrapper of the objects it creates.
const char HelperCode[] =
    "function __ixoCheck() {\n"
    "  var e = __ixoFactory.takeError();\n"
    "  if (e) { var x = new Error(e.description); x.number = e.number; x.description = e.description; throw x; }\n"
    "}\n"
    "function __ixoKey(t, name) {\n"
    "  if (typeof name !== 'string' || name in t) return name;\n"
    "  var lower = name.toLowerCase();\n"
    "  for (var k in t) if (k.toLowerCase() === lower) return k;\n"
    "  return name;\n"
    "}\n"
    // The engine's WeakMap keeps a value after its key is collected, until the engine goes, so
    // the ties below are properties under symbols: a proxy answers its target, a host object's wrapper
    // keeps its proxy and a script value its holder, and each goes with what it is tied to.
    "var __ixoTarget = Symbol('target'), __ixoProxy = Symbol('proxy'), __ixoHeld = Symbol('held');\n"
    "function __ixoIsProxy(v) { return v !== null && typeof v === 'object' && v[__ixoTarget] !== undefined; }\n"
    "function __ixoUnwrap(v) { return __ixoIsProxy(v) ? v[__ixoTarget] : v; }\n"
    "function __ixoOut(v) {\n"
    "  if (v === null || (typeof v !== 'object' && typeof v !== 'function')) return v;\n"
    "  v = __ixoUnwrap(v);\n"
    "  if (Array.isArray(v)) return v.map(__ixoOut);\n"
    "  return __ixoFactory.keep(v, v[__ixoHeld]);\n"
    "}\n"
    "function __ixoIn(v) {\n"
    "  if (v === null || typeof v !== 'object') return v;\n"
    "  if (Array.isArray(v)) return v.map(__ixoIn);\n"
    "  return __ixoFactory.adopt(v);\n"
    "}\n"
    "function __ixoHold(v, h) { v[__ixoHeld] = h; }\n"
    "function __ixoFreed(h) {\n"
    "  if (h[__ixoProxy] !== undefined) return h[__ixoProxy];\n"
    "  var gone = function () { __ixoThrow(5011, \"Can't execute code from a freed script\"); };\n"
    "  var p = new Proxy(h, {\n"
    "    get: function (t, name) { if (name === __ixoTarget) return t; if (typeof name !== 'string') return undefined; gone(); },\n"
    "    set: gone\n"
    "  });\n"
    "  h[__ixoProxy] = p;\n"
    "  return p;\n"
    "}\n"
    "function __ixoWrap(o) {\n"
    "  if (o === null || typeof o !== 'object' || Array.isArray(o) || __ixoIsProxy(o)) return o;\n"
    "  if (o[__ixoProxy] !== undefined) return o[__ixoProxy];\n"
    "  var p = new Proxy(o, {\n"
    "    get: function (t, name) {\n"
    "      if (name === __ixoTarget) return t;\n"
    "      var v = t[__ixoKey(t, name)];\n"
    "      if (typeof v === 'function')\n"
    "        return function () {\n"
    "          __ixoFactory.takeError();\n"
    "          var r = v.apply(t, Array.prototype.map.call(arguments, __ixoOut));\n"
    "          __ixoCheck();\n"
    "          return __ixoIn(r);\n"
    "        };\n"
    "      __ixoCheck();\n"
    "      return __ixoIn(v);\n"
    "    },\n"
    "    set: function (t, name, value) { __ixoFactory.takeError(); t[__ixoKey(t, name)] = __ixoOut(value); __ixoCheck(); return true; }\n"
    "  });\n"
    "  o[__ixoProxy] = p;\n"
    "  return p;\n"
    "}\n"
    "function __ixoThrow(n, d) { var e = new Error(d); e.number = -2146828288 + n; e.description = d; throw e; }\n"
    "function __ixoItems(c) {\n"
    "  if (c === undefined || c === null) return [];\n"
    "  if (Array.isArray(c)) return c.slice();\n"
    "  if (c instanceof VBArray) return c.toArray();\n"
    "  if (typeof c === 'object') {\n"
    "    if (typeof c._NewEnum === 'function') { var l = c._NewEnum(); return Array.isArray(l) ? l : []; }\n"
    "    if (typeof c.Item === 'function' && c.Count !== undefined) {\n"
    "      var out = [], n = Number(c.Count);\n"
    "      for (var i = 0; i < n; ++i) out.push(c.Item(i));\n"
    "      return out;\n"
    "    }\n"
    "  }\n"
    "  __ixoThrow(451, 'Object not a collection');\n"
    "}\n"
    "function Enumerator(c) {\n"
    "  if (!(this instanceof Enumerator)) return new Enumerator(c);\n"
    "  this._items = __ixoItems(c); this._i = 0;\n"
    "}\n"
    "Enumerator.prototype.atEnd = function () { return this._i >= this._items.length; };\n"
    "Enumerator.prototype.moveFirst = function () { this._i = 0; };\n"
    "Enumerator.prototype.moveNext = function () { if (this._i < this._items.length) ++this._i; };\n"
    "Enumerator.prototype.item = function () { return this._i < this._items.length ? this._items[this._i] : undefined; };\n"
    "function VBArray(a) {\n"
    "  if (!(this instanceof VBArray)) return new VBArray(a);\n"
    "  if (a instanceof VBArray) a = a._a;\n"
    "  if (!Array.isArray(a)) __ixoThrow(13, 'VBArray expected');\n"
    "  this._a = a;\n"
    "  this._dims = (a.length > 0 && a.every(Array.isArray)) ? 2 : 1;\n"
    "}\n"
    "VBArray.prototype.dimensions = function () { return this._dims; };\n"
    "VBArray.prototype._dim = function (d) {\n"
    "  d = d === undefined ? 1 : Number(d);\n"
    "  if (!(d >= 1 && d <= this._dims)) __ixoThrow(9, 'Subscript out of range');\n"
    "  return d;\n"
    "};\n"
    "VBArray.prototype.lbound = function (d) { this._dim(d); return 0; };\n"
    "VBArray.prototype.ubound = function (d) {\n"
    "  return (this._dim(d) === 1 ? this._a.length : (this._a.length ? this._a[0].length : 0)) - 1;\n"
    "};\n"
    "VBArray.prototype.getItem = function () {\n"
    "  var v = this._a;\n"
    "  if (arguments.length !== this._dims) __ixoThrow(9, 'Subscript out of range');\n"
    "  for (var i = 0; i < arguments.length; ++i) {\n"
    "    var k = Number(arguments[i]);\n"
    "    if (!Array.isArray(v) || !(k >= 0 && k < v.length)) __ixoThrow(9, 'Subscript out of range');\n"
    "    v = v[k];\n"
    "  }\n"
    "  return v;\n"
    "};\n"
    "VBArray.prototype.toArray = function () {\n"
    "  return this._dims === 1 ? this._a.slice() : [].concat.apply([], this._a);\n"
    "};\n"
    "function ActiveXObject(id) {\n"
    "  var o = __ixoFactory.create(String(id));\n"
    "  if (!o) { var e = new Error(\"Automation server can't create object\"); e.number = -2146827859; e.description = e.message; throw e; }\n"
    "  return __ixoWrap(o);\n"
    "}\n";

// Remembers, under the __ixoHeld symbol of a plain script object, the reference hosts share
// for it. Weakly: the reference's handle holds the script value, so a strong tie back would keep
// both alive for the engine's life.
class TKeepHolder : public QObject {
    Q_OBJECT
public:
    std::weak_ptr<TObjectRef> Ref;
};

// A plain script object (not a host's) as hosts see it: an object without members that gives the
// engine that made it back its own value. VBScript sees an object without members; a later
// JScript engine (the one that made it is gone, and its code with it) a freed script's object.
class TScriptValueHandle : public QObject {
    Q_OBJECT
    Q_CLASSINFO("TypeName", "JScriptTypeInfo")
public:
    QJSValue Value;
    QPointer<QJSEngine> Engine;
};

// Behind the scripts' ActiveXObject and their values' way to and from hosts: the control's object
// factory and the shared references.
class TActiveXFactory : public QObject {
    Q_OBJECT
public:
    explicit TActiveXFactory(TScriptControl& Control) : FControl(Control) {}
    void SetEngine(QJSEngine* Engine)
    {
        FEngine = Engine;
        FWrap = Engine->globalObject().property(QStringLiteral("__ixoWrap"));
        FHold = Engine->globalObject().property(QStringLiteral("__ixoHold"));
        FFreed = Engine->globalObject().property(QStringLiteral("__ixoFreed"));
    }
    // Before the engine goes: its values, and its collector as the last owner of objects.
    void Release()
    {
        FAliveToken.reset();
        FWrap = QJSValue();
        FHold = QJSValue();
        FFreed = QJSValue();
    }

    Q_INVOKABLE QObject* create(const QString& ProgId)
    {
        QObject* o = FControl.CreateObject(ProgId);
        if (o)
            QJSEngine::setObjectOwnership(o, QJSEngine::JavaScriptOwnership);
        return o;
    }
    // The error a host object raised in the call just made, as JScript numbers it; null if none.
    Q_INVOKABLE QVariant takeError()
    {
        const std::optional<THostError> e = TakeHostError();
        if (!e)
            return QVariant();
        const int n = e->Number;
        QVariantMap m;
        m.insert(QStringLiteral("number"), n > 0 && n < 65536 ? -2146828288 + n : n);
        m.insert(QStringLiteral("description"), e->Description);
        return m;
    }

    // A script value on its way to a host. An object the script owns goes as the shared
    // reference (the same one each time, while anyone holds it); the host's own objects go as
    // themselves; other values as QJSEngine converts them.
    Q_INVOKABLE QVariant keep(const QJSValue& Value, const QJSValue& Held)
    {
        if (Value.isQObject()) {
            QObject* o = Value.toQObject();
            if (std::shared_ptr<TObjectRef> ref = Shared(o))
                return MakeKeep(ref);
            // A child (a match of a Matches collection) goes with its parent, whoever holds it.
            if (!o || o->parent() || QJSEngine::objectOwnership(o) != QJSEngine::JavaScriptOwnership)
                return QVariant::fromValue(o);
            // From now on the reference owns it, and hands it back when it goes (TObjectRef).
            QJSEngine::setObjectOwnership(o, QJSEngine::CppOwnership);
            auto ref = std::make_shared<TObjectRef>();
            ref->Object = o;
            ref->Owned = true;
            ref->ScriptEngine = FAlive;
            Remember(o, ref);
            return MakeKeep(ref);
        }
        if (!Value.isObject() || Value.isVariant() || Value.isDate() || Value.isRegExp() || Value.isArray())
            return Value.toVariant();
        if (const auto* holder = qobject_cast<TKeepHolder*>(Held.toQObject()))
            if (std::shared_ptr<TObjectRef> ref = holder->Ref.lock())
                return MakeKeep(ref);
        auto* handle = new TScriptValueHandle;
        handle->Value = Value;
        handle->Engine = FEngine;
        auto ref = std::make_shared<TObjectRef>();
        ref->Object = handle;
        ref->Owned = true;
        auto* holder = new TKeepHolder;
        holder->Ref = ref;
        QJSEngine::setObjectOwnership(holder, QJSEngine::JavaScriptOwnership);
        FHold.call({Value, FEngine->newQObject(holder)});
        return MakeKeep(ref);
    }

    // A host's value in the script: a shared reference becomes its script value again (the same
    // one while it lives), a host object answers in any case.
    Q_INVOKABLE QJSValue adopt(const QJSValue& Value)
    {
        if (Value.isQObject())
            return FWrap.call({Value});
        if (!Value.isVariant())
            return Value;
        const std::shared_ptr<TObjectRef> ref = KeptRef(Value.toVariant());
        return ref ? FromRef(ref) : Value;
    }

    QJSValue FromHost(const QVariant& Value)
    {
        if (const std::shared_ptr<TObjectRef> ref = KeptRef(Value))
            return FromRef(ref);
        if (Value.typeId() == QMetaType::QVariantList) {
            const QVariantList list = Value.toList();
            QJSValue a = FEngine->newArray(static_cast<uint>(list.size()));
            for (int i = 0; i < list.size(); ++i)
                a.setProperty(static_cast<quint32>(i), FromHost(list.at(i)));
            return a;
        }
        return FEngine->toScriptValue(Value);
    }

private:
    QJSValue FromRef(const std::shared_ptr<TObjectRef>& Ref)
    {
        QObject* o = Ref->Object;
        if (!o)
            return QJSValue(QJSValue::NullValue);
        if (auto* h = qobject_cast<TScriptValueHandle*>(o); h && h->Engine == FEngine)
            return h->Value;
        if (Ref->Owned) {
            QJSEngine::setObjectOwnership(o, QJSEngine::CppOwnership);
            Ref->ScriptEngine = FAlive;
            Remember(o, Ref);
        }
        // Another engine's script object: its engine has gone (one engine at a time), and with
        // it the object's code, so using it fails as the classic host's freed script did.
        return (qobject_cast<TScriptValueHandle*>(o) ? FFreed : FWrap).call({FEngine->newQObject(o)});
    }

    std::shared_ptr<TObjectRef> Shared(QObject* O) const
    {
        const auto it = FRefs.find(O);
        if (it == FRefs.end())
            return nullptr;
        std::shared_ptr<TObjectRef> ref = it->second.lock();
        return ref && ref->Object == O ? ref : nullptr;
    }
    void Remember(QObject* O, const std::shared_ptr<TObjectRef>& Ref)
    {
        if (FRefs.size() >= FPruneAt) {
            std::erase_if(FRefs, [](const auto& e) { return e.second.expired(); });
            FPruneAt = std::max<size_t>(64, FRefs.size() * 2);
        }
        FRefs[O] = Ref;
    }

    TScriptControl& FControl;
    QJSEngine* FEngine = nullptr;
    QJSValue FWrap, FHold, FFreed;
    // Ends with the engine, so a reference outliving it deletes its object itself.
    std::shared_ptr<int> FAliveToken = std::make_shared<int>(0);
    std::weak_ptr<void> FAlive = FAliveToken;
    // The references shared for the engine's host objects, so each crossing shares the same one.
    std::unordered_map<QObject*, std::weak_ptr<TObjectRef>> FRefs;
    size_t FPruneAt = 64;
};

// The engine proper. It lives on the control's script thread and is used only there.
class TJScriptCore {
public:
    explicit TJScriptCore(TScriptControl& Control) : FControl(Control), FFactory(Control)
    {
        QJSEngine::setObjectOwnership(&FFactory, QJSEngine::CppOwnership);
        FEngine.globalObject().setProperty(QStringLiteral("__ixoFactory"), FEngine.newQObject(&FFactory));
        // The classic error number of "can't create object" (429) as JScript reports it.
        // Created objects answer to member names in any case, and raise their errors as thrown
        // Errors with number and description.
        FEngine.evaluate(QString::fromUtf8(HelperCode));
        FFactory.SetEngine(&FEngine);
    }
    ~TJScriptCore() { FFactory.Release(); }

    void AddObject(const QString& Name, QObject* Object, bool AddMembers);
    void AddCode(const QString& Code);
    QVariant Run(const QString& Name, const QVariantList& Args);
    QVariant Eval(const QString& Expression);
    // Any thread.
    void Interrupt() { FEngine.setInterrupted(true); }
    void ClearInterrupt() { FEngine.setInterrupted(false); }
    void CollectGarbage() { FEngine.collectGarbage(); }

private:
    TScriptError ErrorFromValue(const QJSValue& Value, bool Compiling) const;
    // Raises the engine's failure when the value is an error or the run was interrupted.
    void Check(const QJSValue& Value, bool Threw, bool Compiling);
    // A result for the host: an object the script owns as a shared reference, so it outlives
    // the engine if the host keeps it; a plain script object as QJSEngine converts it (a map).
    QVariant ToHost(const QJSValue& Value)
    {
        const QJSValue v = FEngine.globalObject().property(QStringLiteral("__ixoUnwrap")).call({Value});
        return v.isQObject() ? FFactory.keep(v, QJSValue()) : v.toVariant();
    }

    TScriptControl& FControl;
    TActiveXFactory FFactory;
    QJSEngine FEngine;
    QString FCode; // all code added, for error lines
    QStringList FGlobalMembers;
};

TScriptError TJScriptCore::ErrorFromValue(const QJSValue& Value, bool Compiling) const
{
    TScriptError e;
    const QJSValue& v = Value;
    const QString name = v.isError() ? v.property(QStringLiteral("name")).toString() : QString();
    e.Source = (Compiling && name == QStringLiteral("SyntaxError")) ? QStringLiteral("JScript compilation error")
                                                                    : QStringLiteral("JScript runtime error");
    if (v.isError()) {
        e.Description = v.property(QStringLiteral("message")).toString();
        if (!name.isEmpty() && name != QStringLiteral("Error"))
            e.Description = name + QStringLiteral(": ") + e.Description;
        // The engine's depth limits, of code nested too deep to compile and of a run too deep,
        // are the language's "Out of stack space".
        const QString message = v.property(QStringLiteral("message")).toString();
        if (message.startsWith(QLatin1String("Maximum statement or expression depth exceeded"))
            || message.startsWith(QLatin1String("Maximum call stack size exceeded"))) {
            e.Number = 28;
            e.Description = QStringLiteral("Out of stack space");
        }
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

void TJScriptCore::Check(const QJSValue& Value, bool Threw, bool Compiling)
{
    if (FEngine.isInterrupted()) {
        TEngineFailure f;
        f.TimedOut = true;
        throw f;
    }
    if (Threw || Value.isError()) {
        TEngineFailure f;
        f.Error = ErrorFromValue(Value, Compiling);
        throw f;
    }
}

void TJScriptCore::AddObject(const QString& Name, QObject* Object, bool AddMembers)
{
    QJSEngine::setObjectOwnership(Object, QJSEngine::CppOwnership);
    QJSValue global = FEngine.globalObject();
    // By its name the object answers to its members in any case, as the classic host's objects
    // did, and its members, global ones too, take and give script values the way created
    // objects' do.
    const QJSValue wrapped = global.property(QStringLiteral("__ixoWrap")).call({FEngine.newQObject(Object)});
    global.setProperty(Name, wrapped);
    if (!AddMembers)
        return;

    const QJSValue addMethod = FEngine.evaluate(QStringLiteral(
        "(function (g, o, m) { g[m] = function () { return o[m].apply(o, arguments); }; })"));
    const QJSValue addProperty = FEngine.evaluate(QStringLiteral(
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

void TJScriptCore::AddCode(const QString& Code)
{
    const int piece = FCode.isEmpty() ? 0 : static_cast<int>(FCode.count(QChar(0))) + 1;
    FCode = FCode.isEmpty() ? Code : FCode + QChar(0) + Code;
    QStringList stack;
    const QJSValue result = FEngine.evaluate(Code, CodeName(piece), 1, &stack);
    if (FEngine.hasError())
        Check(FEngine.catchError(), true, true);
    Check(result, !stack.isEmpty(), true);
}

QVariant TJScriptCore::Run(const QString& Name, const QVariantList& Args)
{
    QJSValue fn = FEngine.globalObject().property(Name);
    if (!fn.isCallable()) {
        TEngineFailure f;
        f.Error.Source = QStringLiteral("JScript runtime error");
        f.Error.Description = QStringLiteral("The procedure '%1' is not defined").arg(Name);
        throw f;
    }
    QJSValue args = FEngine.newArray(static_cast<uint>(Args.size()));
    for (int i = 0; i < Args.size(); ++i)
        args.setProperty(static_cast<quint32>(i), FFactory.FromHost(Args.at(i)));
    // Called through a catching wrapper: a script may throw any value, not only an Error, and a
    // thrown text would otherwise look like a returned one.
    const QJSValue caller = FEngine.evaluate(QStringLiteral(
        "(function (f, a) { try { return { ok: true, v: f.apply(null, a) }; }"
        " catch (e) { return { ok: false, v: e }; } })"));
    QJSValue outcome = caller.call({fn, args});
    if (FEngine.hasError())
        outcome = FEngine.catchError();
    const QJSValue result = outcome.property(QStringLiteral("v"));
    if (outcome.isError() || !outcome.property(QStringLiteral("ok")).toBool())
        Check(outcome.isError() ? outcome : result, true, false);
    Check(QJSValue(), false, false);
    return ToHost(result);
}

QVariant TJScriptCore::Eval(const QString& Expression)
{
    QStringList stack;
    const QJSValue result = FEngine.evaluate(Expression, QStringLiteral("eval"), 1, &stack);
    if (FEngine.hasError())
        Check(FEngine.catchError(), true, true);
    Check(result, !stack.isEmpty(), true);
    return ToHost(result);
}

// JScript as the control sees it. QJSEngine has no point between statements where the host
// could handle its events, so the engine runs on the control's script thread, and the host's
// thread waits for each call meanwhile: it calls the host's yield every interval (a window keeps
// painting and taking input while a rule loops), and carries out what the script thread hands it
// (the user interface of MsgBox and Popup). The watchdog stops a run through the engine's
// interruption, which any thread may set.
//
// The objects a host adds are called from the script thread while the host's thread waits (or
// yields with its other callers held, as Vistrel does), so the host hands over plain objects;
// whatever touches its windows goes through TScriptControl::OnHostThread.
class TJScriptEngine : public IScriptEngine {
public:
    explicit TJScriptEngine(TScriptControl& Control) : FControl(Control)
    {
        Call(false, [&] {
            FCore = std::make_unique<TJScriptCore>(Control);
            return 0;
        });
        FControl.SetHostCall([this](const std::function<void()>& Body) { HostCall(Body); });
    }
    ~TJScriptEngine() override
    {
        FControl.SetHostCall(nullptr);
        Call(false, [&] {
            FCore.reset();
            return 0;
        });
    }

    void AddObject(const QString& Name, QObject* Object, bool AddMembers) override
    {
        Call(false, [&] {
            FCore->AddObject(Name, Object, AddMembers);
            return 0;
        });
    }
    void AddCode(const QString& Code) override
    {
        Call(true, [&] {
            FCore->AddCode(Code);
            return 0;
        });
    }
    QVariant Run(const QString& Name, const QVariantList& Args) override
    {
        return Call(true, [&] { return FCore->Run(Name, Args); });
    }
    QVariant Eval(const QString& Expression) override
    {
        return Call(true, [&] { return FCore->Eval(Expression); });
    }
    void Interrupt() override { FCore->Interrupt(); }
    void ClearInterrupt() override { FCore->ClearInterrupt(); }
    void CollectGarbage() override
    {
        Call(false, [&] {
            FCore->CollectGarbage();
            return 0;
        });
    }
    void SetYield(std::function<void()> Yield, int IntervalMs) override
    {
        FYield = std::move(Yield);
        FYieldIntervalMs = std::max(IntervalMs, 1);
    }

private:
    // Runs Job on the script thread and waits for it on this one; its failure is raised here.
    // While it waits: the calls handed over are carried out, and with Yielding the host's yield
    // is called every interval.
    template <class F>
    auto Call(bool Yielding, F&& Job) -> decltype(Job())
    {
        using R = decltype(Job());
        std::optional<R> result;
        std::exception_ptr failure;
        bool done = false;
        FControl.PostToScriptThread([&] {
            try {
                result.emplace(Job());
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> l(FLock);
            done = true;
            FWake.notify_all();
        });
        Wait(Yielding, done);
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }

    void Wait(bool Yielding, const bool& Done)
    {
        using Clock = std::chrono::steady_clock;
        std::unique_lock<std::mutex> l(FLock);
        ++FWaiting;
        auto nextYield = Clock::now() + std::chrono::milliseconds(FYieldIntervalMs);
        while (!Done) {
            if (FHostCall) {
                const std::function<void()>* call = std::exchange(FHostCall, nullptr);
                l.unlock();
                std::exception_ptr failure;
                try {
                    (*call)();
                } catch (...) {
                    failure = std::current_exception();
                }
                l.lock();
                FHostCallFailure = failure;
                FHostCallDone = true;
                FWake.notify_all();
                continue;
            }
            if (Yielding && FYield) {
                if (Clock::now() >= nextYield) {
                    l.unlock();
                    FYield();
                    l.lock();
                    nextYield = Clock::now() + std::chrono::milliseconds(FYieldIntervalMs);
                    continue;
                }
                FWake.wait_until(l, nextYield);
            } else {
                FWake.wait(l);
            }
        }
        --FWaiting;
    }

    // From the script thread: Body runs on the host's thread, which is waiting for the engine.
    void HostCall(const std::function<void()>& Body)
    {
        std::unique_lock<std::mutex> l(FLock);
        if (FWaiting == 0) {
            l.unlock();
            Body();
            return;
        }
        FHostCall = &Body;
        FHostCallDone = false;
        FWake.notify_all();
        FWake.wait(l, [&] { return FHostCallDone; });
        if (std::exception_ptr failure = std::exchange(FHostCallFailure, nullptr))
            std::rethrow_exception(failure);
    }

    TScriptControl& FControl;
    std::unique_ptr<TJScriptCore> FCore;
    std::function<void()> FYield;
    int FYieldIntervalMs = TScriptControl::YieldIntervalMs;
    std::mutex FLock;
    std::condition_variable FWake;
    int FWaiting = 0;                                 // calls of the host's waiting for the engine
    const std::function<void()>* FHostCall = nullptr; // handed over, not yet taken
    bool FHostCallDone = false;
    std::exception_ptr FHostCallFailure;
};

} // namespace

std::unique_ptr<IScriptEngine> NewJScriptEngine(TScriptControl& Control)
{
    return std::make_unique<TJScriptEngine>(Control);
}

} // namespace script

#include "JScriptEngine.moc"
