#include "platform/script/Engines.h"

#include "platform/script/HostError.h"

#include <QJSEngine>
#include <QJSValue>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>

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
    "var __ixoTargets = new WeakMap();\n"
    "function __ixoUnwrap(v) { return (v !== null && typeof v === 'object' && __ixoTargets.has(v)) ? __ixoTargets.get(v) : v; }\n"
    "function __ixoWrap(o) {\n"
    "  if (o === null || typeof o !== 'object' || Array.isArray(o) || __ixoTargets.has(o)) return o;\n"
    "  var p = new Proxy(o, {\n"
    "    get: function (t, name) {\n"
    "      var v = t[__ixoKey(t, name)];\n"
    "      if (typeof v === 'function')\n"
    "        return function () {\n"
    "          __ixoFactory.takeError();\n"
    "          var r = v.apply(t, Array.prototype.map.call(arguments, __ixoUnwrap));\n"
    "          __ixoCheck();\n"
    "          return __ixoWrap(r);\n"
    "        };\n"
    "      __ixoCheck();\n"
    "      return __ixoWrap(v);\n"
    "    },\n"
    "    set: function (t, name, value) { __ixoFactory.takeError(); t[__ixoKey(t, name)] = __ixoUnwrap(value); __ixoCheck(); return true; }\n"
    "  });\n"
    "  __ixoTargets.set(p, o);\n"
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

// Behind the scripts' ActiveXObject: the control's object factory.
class TActiveXFactory : public QObject {
    Q_OBJECT
public:
    explicit TActiveXFactory(TScriptControl& Control) : FControl(Control) {}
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

private:
    TScriptControl& FControl;
};

class TJScriptEngine : public IScriptEngine {
public:
    explicit TJScriptEngine(TScriptControl& Control) : FControl(Control), FFactory(Control)
    {
        QJSEngine::setObjectOwnership(&FFactory, QJSEngine::CppOwnership);
        FEngine.globalObject().setProperty(QStringLiteral("__ixoFactory"), FEngine.newQObject(&FFactory));
        // The classic error number of "can't create object" (429) as JScript reports it.
        // Created objects answer to member names in any case, and raise their errors as thrown
        // Errors with number and description.
        FEngine.evaluate(QString::fromUtf8(HelperCode));
    }

    void AddObject(const QString& Name, QObject* Object, bool AddMembers) override;
    void AddCode(const QString& Code) override;
    QVariant Run(const QString& Name, const QVariantList& Args) override;
    QVariant Eval(const QString& Expression) override;
    void Interrupt() override { FEngine.setInterrupted(true); }
    void ClearInterrupt() override { FEngine.setInterrupted(false); }

private:
    TScriptError ErrorFromValue(const QJSValue& Value, bool Compiling) const;
    // Raises the engine's failure when the value is an error or the run was interrupted.
    void Check(const QJSValue& Value, bool Threw, bool Compiling);

    TScriptControl& FControl;
    TActiveXFactory FFactory;
    QJSEngine FEngine;
    QString FCode; // all code added, for error lines
    QStringList FGlobalMembers;
};

TScriptError TJScriptEngine::ErrorFromValue(const QJSValue& Value, bool Compiling) const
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

void TJScriptEngine::Check(const QJSValue& Value, bool Threw, bool Compiling)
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

void TJScriptEngine::AddObject(const QString& Name, QObject* Object, bool AddMembers)
{
    QJSEngine::setObjectOwnership(Object, QJSEngine::CppOwnership);
    QJSValue global = FEngine.globalObject();
    const QJSValue wrapped = FEngine.newQObject(Object);
    // By its name the object answers to its members in any case, as the classic host's objects did.
    global.setProperty(Name, global.property(QStringLiteral("__ixoWrap")).call({wrapped}));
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

void TJScriptEngine::AddCode(const QString& Code)
{
    const int piece = FCode.isEmpty() ? 0 : static_cast<int>(FCode.count(QChar(0))) + 1;
    FCode = FCode.isEmpty() ? Code : FCode + QChar(0) + Code;
    QStringList stack;
    const QJSValue result = FEngine.evaluate(Code, CodeName(piece), 1, &stack);
    if (FEngine.hasError())
        Check(FEngine.catchError(), true, true);
    Check(result, !stack.isEmpty(), true);
}

QVariant TJScriptEngine::Run(const QString& Name, const QVariantList& Args)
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
        args.setProperty(static_cast<quint32>(i), FEngine.toScriptValue(Args.at(i)));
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
    return result.toVariant();
}

QVariant TJScriptEngine::Eval(const QString& Expression)
{
    QStringList stack;
    const QJSValue result = FEngine.evaluate(Expression, QStringLiteral("eval"), 1, &stack);
    if (FEngine.hasError())
        Check(FEngine.catchError(), true, true);
    Check(result, !stack.isEmpty(), true);
    return result.toVariant();
}

} // namespace

std::unique_ptr<IScriptEngine> NewJScriptEngine(TScriptControl& Control)
{
    return std::make_unique<TJScriptEngine>(Control);
}

} // namespace script

#include "JScriptEngine.moc"
