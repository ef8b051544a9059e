// JScript's view of the host: Enumerator and VBArray over host collections and arrays, and host
// objects answering to their members in any case.

#include "platform/script/ObjectKeep.h"
#include "platform/script/ScriptControl.h"
#include "platform/script/objects/ScriptObjects.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaClassInfo>
#include <QPointer>
#include <QVariantList>

// This file's own names, apart from those of the test files compiled with it.
namespace JScriptObjectsTestFile {

using script::EScriptError;
using script::TScriptControl;

namespace {

// A host object as the program adds one (the contact data).
class THostParams : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
public:
    int Count() const { return 2; }
    Q_INVOKABLE QString ParamByName(const QString& Name) const { return Name == QStringLiteral("queue") ? "5" : ""; }
    Q_INVOKABLE QVariantList Numbers() const { return {1, 2, 3}; }
    Q_INVOKABLE QVariantList Grid() const { return {QVariantList{1, 2}, QVariantList{3, 4}, QVariantList{5, 6}}; }
    Q_INVOKABLE QString Item(int Index) const { return QStringLiteral("item%1").arg(Index); }
    Q_INVOKABLE void Keep(const QVariant& Value) { Kept = Value; }
    QVariant Kept;
};

class JScriptObjectsTest : public ::testing::Test {
protected:
    JScriptObjectsTest()
    {
        sc.SetObjectFactory([](const QString& ProgId, TScriptControl& C) { return script::CreateScriptObject(ProgId, C); });
        sc.SetLanguage("JScript");
        sc.AddObject("Params", &params, true);
    }
    QString Text(const QString& Code) { return sc.Eval(Code).toString(); }
    int ErrorNumber(const QString& Code)
    {
        return Text("(function () { try { " + Code + "; return 'none'; } catch (e) { return String(e.number); } })()").toInt();
    }

    THostParams params;
    TScriptControl sc;
};

} // namespace

TEST_F(JScriptObjectsTest, HostObjectsAnswerInAnyCase)
{
    EXPECT_EQ(Text("Params.parambyname('queue') + Params.PARAMBYNAME('x') + Params.count"), "52");
    EXPECT_EQ(Text("ParamByName('queue')"), "5");
    // A created object handed to a host method arrives as the object, not as its wrapper.
    sc.AddCode("var d = new ActiveXObject('Scripting.Dictionary'); d.ADD('k', 1); Params.keep(d);");
    EXPECT_NE(params.Kept.value<QObject*>(), nullptr);
    EXPECT_EQ(ErrorNumber("Params.NoSuchMember()"), 0); // a missing member is undefined, called: a TypeError
}

TEST_F(JScriptObjectsTest, EnumeratorWalksCollectionsAndArrays)
{
    sc.AddCode("function walk(c) { var out = []; for (var e = new Enumerator(c); !e.atEnd(); e.moveNext()) out.push(e.item()); return out.join(','); }\n"
               "var d = new ActiveXObject('Scripting.Dictionary'); d.Add('a', 1); d.Add('b', 2);\n");
    EXPECT_EQ(Text("walk(d)"), "a,b");
    EXPECT_EQ(Text("walk(Params.Numbers())"), "1,2,3");
    EXPECT_EQ(Text("walk(Params)"), "item0,item1");
    EXPECT_EQ(Text("var e = new Enumerator(d); e.moveNext(); e.moveNext(); e.moveNext(); String(e.atEnd()) + e.item()"),
              "trueundefined");
    EXPECT_EQ(Text("var e = new Enumerator(d); e.moveNext(); e.moveFirst(); e.item()"), "a");
    EXPECT_EQ(ErrorNumber("new Enumerator(new ActiveXObject('WScript.Network'))"), -2146828288 + 451);
}

TEST_F(JScriptObjectsTest, VBArrayOverHostArrays)
{
    EXPECT_EQ(Text("var a = new VBArray(Params.Numbers()); [a.dimensions(), a.lbound(), a.ubound(1), a.getItem(2), a.toArray().length].join(',')"),
              "1,0,2,3,3");
    EXPECT_EQ(Text("var g = new VBArray(Params.Grid()); [g.dimensions(), g.ubound(1), g.ubound(2), g.getItem(2, 1)].join(',')"),
              "2,2,1,6");
    EXPECT_EQ(ErrorNumber("new VBArray(Params.Numbers()).getItem(3)"), -2146828288 + 9);
    EXPECT_EQ(ErrorNumber("new VBArray(Params.Numbers()).ubound(2)"), -2146828288 + 9);
    EXPECT_EQ(ErrorNumber("new VBArray('text')"), -2146828288 + 13);
}

namespace {

// Sees the objects the script creates, in the order created, so a test can tell when the engine
// has let one go; keeps one value the way a host does.
class TProbe : public QObject {
    Q_OBJECT
public:
    // The engine deletes what it collected later, as the event loop goes round.
    Q_INVOKABLE bool Alive(int Index) const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Index >= 0 && Index < Created.size() && Created.at(Index);
    }
    Q_INVOKABLE void Keep(const QVariant& Value) { Kept = Value; }
    Q_INVOKABLE QVariant Kept2() const { return Kept; }
    QList<QPointer<QObject>> Created;
    QVariant Kept;
};

class JScriptKeepTest : public ::testing::Test {
protected:
    JScriptKeepTest()
    {
        sc.SetObjectFactory([this](const QString& ProgId, TScriptControl& C) {
            QObject* o = script::CreateScriptObject(ProgId, C);
            probe.Created << o;
            return o;
        });
        sc.SetLanguage("JScript");
        sc.AddObject("Probe", &probe, false);
        // Collecting garbage is the engine's own choice: allocate until the object made only to
        // be dropped is gone, so what survives it was kept, not merely not yet collected.
        sc.AddCode("function churn() { var a = []; for (var i = 0; i < 20000; ++i) a.push({ i: i }); return a.length; }\n"
                   "function collect(canary) { for (var n = 0; n < 60 && Probe.Alive(canary); ++n) churn(); return !Probe.Alive(canary); }\n");
    }
    QString Text(const QString& Code) { return sc.Eval(Code).toString(); }

    TProbe probe;
    TScriptControl sc;
};

} // namespace

TEST_F(JScriptKeepTest, AnObjectAHostKeepsComesBackAsItselfAfterTheScriptLetsGo)
{
    sc.AddCode("var d = new ActiveXObject('Scripting.Dictionary');\n" // created 0
               "function fill() {\n"
               "  var plain = { n: 5 };\n"
               "  var made = new ActiveXObject('Scripting.Dictionary');\n" // created 1
               "  made.Add('x', 7);\n"
               "  d.Add('plain', plain); d.Add('made', made); d.Add(plain, 'by key'); d.Add('list', [plain, made]);\n"
               "  new ActiveXObject('Scripting.Dictionary');\n" // created 2, nobody keeps it
               "  return [d.Item('plain') === plain, d.Item('made') === made, d.Item(plain), d.Exists(plain),\n"
               "          d.Item('list')[0] === plain, d.Item('list')[1] === made, d.Keys()[2] === plain].join();\n"
               "}\n");
    EXPECT_EQ(Text("fill()"), "true,true,by key,true,true,true,true");
    ASSERT_EQ(Text("collect(2)"), "true");
    EXPECT_TRUE(probe.Alive(1));
    EXPECT_EQ(Text("[d.Item('plain').n, d.Item('made').Item('x'), d.Item('made') === d.Item('list')[1],"
                   " d.Item(d.Item('plain'))].join()"),
              "5,7,true,by key");

    // Once no host and no script value holds it, the shared object goes with the next collection.
    sc.AddCode("new ActiveXObject('Scripting.Dictionary'); d.Remove('made'); d.Remove('list');"); // created 3
    EXPECT_EQ(Text("collect(3)"), "true");
    EXPECT_EQ(Text("collect(1)"), "true");
}

TEST_F(JScriptKeepTest, AHostSeesTheScriptsObjectsAsKeptReferences)
{
    // The host's own objects cross as themselves; what the script owns as one shared reference.
    sc.AddCode("var made = new ActiveXObject('Scripting.Dictionary'), plain = {};\n"
               "Probe.Keep(made); var first = Probe.Kept2(); Probe.Keep(made);\n");
    std::shared_ptr<script::TObjectRef> ref = script::KeptRef(probe.Kept);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->Object, probe.Created.at(0));
    EXPECT_EQ(Text("String(first === Probe.Kept2() && first === made)"), "true");
    sc.AddCode("Probe.Keep(plain);");
    ASSERT_NE(script::VariantObject(probe.Kept), nullptr);
    const QMetaObject* handle = script::VariantObject(probe.Kept)->metaObject();
    EXPECT_STREQ(handle->classInfo(handle->indexOfClassInfo("TypeName")).value(), "JScriptTypeInfo");
    EXPECT_EQ(Text("String(Probe.Kept2() === plain)"), "true");
    sc.AddCode("Probe.Keep(Probe);");
    EXPECT_EQ(probe.Kept.value<QObject*>(), &probe);
    EXPECT_EQ(script::KeptRef(probe.Kept), nullptr);
    // A match belongs to its collection: shared, it would die with the reference, under it.
    sc.AddCode("var re = new ActiveXObject('VBScript.RegExp'); re.Pattern = 'b'; var m = re.Execute('abc');"
               "Probe.Keep(m.Item(0));");
    ASSERT_NE(probe.Kept.value<QObject*>(), nullptr);
    EXPECT_NE(probe.Kept.value<QObject*>()->parent(), nullptr);
    EXPECT_EQ(script::KeptRef(probe.Kept), nullptr);
    // A match's groups: a collection, as the match's other members are reached.
    sc.AddCode("re.Pattern = '(b)(x)?'; var sm = re.Execute('abc').Item(0).SubMatches;");
    EXPECT_EQ(Text("sm.Count + ':' + sm.Item(0) + ':' + (sm.Item(1) === undefined) + ':' + new Enumerator(sm).item()"), "2:b:true:b");
    // A result of the script's own is a shared reference too, and outlives the engine.
    QVariant result = sc.Eval("made");
    EXPECT_EQ(script::KeptRef(result), ref);
    ref.reset();
    QPointer<QObject> kept = probe.Created.at(0);
    sc.Reset();
    EXPECT_TRUE(kept);
    result = QVariant();
    EXPECT_FALSE(kept);
}

} // namespace JScriptObjectsTestFile

#include "JScriptObjectsTest.moc"
