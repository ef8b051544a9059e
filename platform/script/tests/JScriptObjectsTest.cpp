// JScript's view of the host: Enumerator and VBArray over host collections and arrays, and host
// objects answering to their members in any case.

#include "platform/script/ScriptControl.h"
#include "platform/script/objects/ScriptObjects.h"

#include <gtest/gtest.h>

#include <QVariantList>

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

#include "JScriptObjectsTest.moc"
