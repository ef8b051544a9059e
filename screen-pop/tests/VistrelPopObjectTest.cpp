/*
 * Runs rule files through the pop objects, with a fake standing in for the main window, and checks
 * result codes, texts, session values and object lifetimes. A typical test writes a rule into a
 * scratch folder, hands it to InitializePop, then calls InitNewPop, AddKeyValue and Pop, and reads
 * the outcome from the returned code and text or from the fake's public members. Pop objects built
 * on one fake share its session and script control, so what one pop stores is there for the next.
 * The last test needs no pop object: it reads rule files in several encodings.
 */
#include "platform/script/ObjectKeep.h"
#include "platform/script/ScriptControl.h"
#include "platform/script/objects/ScriptObjects.h"
#include "screen-pop/UnitQxVistrel.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>

// This file's own names, apart from those of the test files compiled with it.
namespace VistrelPopObjectTestFile {

namespace {

// The main window as the pop objects see it, without the window.
class TFakeHost : public IVistrelHost {
public:
    void LogStr(const QString& Str) override { Log << Str; }
    void SetDefaultScriptFile(const QString& FileName) override { DefaultFile = FileName; }
    // Keys must hold one pop's pairs only: the first test expects two entries after its second
    // pop, not four.
    void ClearKeyValueListFromCOM() override { Keys.clear(); }
    void AddKeyValueFromCOM(const QString& Key, const QString& Value) override { Keys << Key + "=" + Value; }
    script::TScriptControl& ScriptControl() override
    {
        // Built on first use and then handed out again, so all pop objects of a host work on one
        // control, with its error handler and object factory set before anyone can run a script on
        // it.
        if (!Control) {
            Control = std::make_unique<script::TScriptControl>();
            Control->SetOnError([this](script::TScriptControl& S) { Errors << S.Error().Description; });
            Control->SetObjectFactory(&script::CreateScriptObject);
        }
        return *Control;
    }
    TSessionVariables& SessionVariables() override { return Session; }

    QStringList Log;
    QStringList Keys;
    QStringList Errors;
    QString DefaultFile;
    TSessionVariables Session;
    // Declared last and therefore destroyed first, while the Errors list that its handler writes
    // to and the Session still exist. Keep it below them.
    std::unique_ptr<script::TScriptControl> Control;
};

// Joins the code and the text of one call, so that a single EXPECT_EQ compares both.
struct TResult {
    int Res;
    QString ErrMsg;
    bool operator==(const TResult& O) const { return Res == O.Res && ErrMsg == O.ErrMsg; }
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TResult. Without it a failed comparison would print raw bytes instead of the code and the text.
void PrintTo(const TResult& R, std::ostream* Os) { *Os << R.Res << " \"" << R.ErrMsg.toStdString() << "\""; }

// GoogleTest builds a new fixture for each test, so every test starts with an empty session, empty
// logs and a folder of its own.
class VistrelPopObjectTest : public ::testing::Test {
protected:
    // The time-out is set by a static call and would outlast the test that set it. Clearing it in
    // the destructor also works when an ASSERT leaves the test early.
    ~VistrelPopObjectTest() override { TTQxVistrel::SetScriptTimeOutForTests(0); }

    // Returns the full path. The file is closed, and so flushed, when f goes out of scope, which
    // means the text is on disk before the caller passes the path on. ASSERT_TRUE cannot be used
    // here because the function returns a value.
    QString Rule(const QString& Name, const QString& Code)
    {
        const QString path = dir.path(Name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Code.toUtf8());
        return path;
    }

    // This and the three wrappers below pair the returned code with the text that the call writes
    // through its last argument. ErrMsg starts empty, so a call that leaves it alone compares
    // equal to an empty text.
    TResult Init(TTQxVistrel& V, const QString& File)
    {
        TResult r;
        r.Res = V.InitializePop(File, r.ErrMsg);
        return r;
    }
    TResult NewPop(TTQxVistrel& V)
    {
        TResult r;
        r.Res = V.InitNewPop(r.ErrMsg);
        return r;
    }
    TResult Add(TTQxVistrel& V, const QString& K, const QString& Val)
    {
        TResult r;
        r.Res = V.AddKeyValue(K, Val, r.ErrMsg);
        return r;
    }
    TResult Pop(TTQxVistrel& V, const QString& Reason)
    {
        TResult r;
        r.Res = V.Pop(Reason, r.ErrMsg);
        return r;
    }

    ixotest::TempFolder dir;
    TFakeHost host;
};

// Keeps a count in the session and copies what it reads into the session for the test to see.
const char* CountingRule = R"(
function Vistrel() {
  var n = SessionParams.GetParamByName("pops");
  SessionParams.SetParamByName("pops", (n === "" ? 0 : n) + 1);
  SetParamByName("last", ParamByName("CONTACTID") + "|" + Params.ParamByName("missing") + "|" + Count
                 + "|" + ParamByIndex(0) + "|" + ParamByIndex(9));
}
)";

} // namespace

TEST_F(VistrelPopObjectTest, APopRunsTheRuleWithParamsAndKeepsSessionParams)
{
    // For the first pop the rule writes "C1||2|C1|" to "last": CONTACTID finds contactId whatever
    // the case, the missing name reads as empty, Count is 2, index 0 is the first value added, and
    // index 9, past the end, reads as empty.
    const QString rule = Rule("rule.js", CountingRule);
    TTQxVistrel v(host);
    EXPECT_EQ(Init(v, rule), (TResult{0, "Initalization successful"}));
    EXPECT_EQ(host.DefaultFile, rule);
    // The second round tells the two kinds of values apart: "pops" goes on from 1 to 2 in the
    // session, while the parameters start afresh, so Count is 2 again and not 4.
    for (int pop = 1; pop <= 2; ++pop) {
        SCOPED_TRACE(pop);
        EXPECT_EQ(NewPop(v), (TResult{0, "OK"}));
        EXPECT_EQ(Add(v, "contactId", QString("C%1").arg(pop)), (TResult{0, QString("Key/Value set: contactId=C%1").arg(pop)}));
        EXPECT_EQ(Add(v, "popEvent", "answer"), (TResult{0, "Key/Value set: popEvent=answer"}));
        EXPECT_EQ(Pop(v, "answer"), (TResult{0, ""}));
        EXPECT_EQ(host.Session.GetParamByName("pops").toInt(), pop);
        EXPECT_EQ(host.Session.GetParamByName("last").toString(), QString("C%1||2|C%1|").arg(pop));
        EXPECT_EQ(host.Keys, (QStringList{QString("contactId=C%1").arg(pop), "popEvent=answer"}));
    }
    // Another object of the process sees the same session variables.
    TTQxVistrel other(host);
    Init(other, rule);
    NewPop(other);
    EXPECT_EQ(Pop(other, "x").Res, 0);
    // The third pop comes from the other object and still finds 2 to add to.
    EXPECT_EQ(host.Session.GetParamByName("pops").toInt(), 3);
    // Three pops wrote two names, as setting an existing name replaces its value. "pops" was set
    // first and has index 0; index 2 is one past the end and gives an empty string, not an error.
    EXPECT_EQ(host.Session.Get_Count(), 2);
    EXPECT_EQ(host.Session.ParamNameByIndex(0), "pops");
    EXPECT_EQ(host.Session.ParamByIndex(2), QVariant(QString()));
    EXPECT_TRUE(host.Log.contains("Pop: function Vistrel executed in script"));
    EXPECT_TRUE(host.Log.contains("InitializePop: ConfigFile = " + rule));
}

TEST_F(VistrelPopObjectTest, ResultCodesAndTexts)
{
    const QString good = Rule("good.js", "function Vistrel() {}");
    const QString noFunction = Rule("none.js", "function Other() {}");
    const QString throwing = Rule("throws.js", "function Vistrel() { throw new Error('no customer'); }");
    const QString broken = Rule("broken.js", "function Vistrel() {");
    const QString vbs = Rule("rule.vbs", "Sub Vistrel()\n  x = CInt(\"a\")\nEnd Sub\n");

    // One object goes through all the states. Before a successful start the three other calls
    // answer 18004, and neither they nor a start with a missing file (18001) spoil the object: the
    // next start works. Only after a success is another start refused, with 18000.
    TTQxVistrel fresh(host);
    EXPECT_EQ(Add(fresh, "k", "v"), (TResult{18004, "AddKeyValue (k=v) failed: Support system not initialized"}));
    EXPECT_EQ(NewPop(fresh), (TResult{18004, "InitNewPop failed: Support system not initialized"}));
    EXPECT_EQ(Pop(fresh, "treat"), (TResult{18004, "Pop (treat) failed: Support system not initialized"}));
    EXPECT_EQ(Init(fresh, dir.path("missing.js")),
              (TResult{18001, "InitializePop failed: script file does not exist. File = " + dir.path("missing.js")}));
    EXPECT_EQ(Init(fresh, good), (TResult{0, "Initalization successful"}));
    EXPECT_EQ(Init(fresh, good), (TResult{18000, "Initilization already done!"}));

    struct Row {
        const char* name;
        QString file;
        QString errPart;
    };
    const Row rows[] = {
        {"no function Vistrel", noFunction, "The procedure 'Vistrel' is not defined"},
        {"script raises", throwing, "no customer"},
        {"syntax error", broken, "SyntaxError"},
        {"VBScript runtime error", vbs, "Type mismatch: 'CInt' (line 2)"},
    };
    // Each row needs a new object, since a started one refuses a second file.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TTQxVistrel v(host);
        // All four files are accepted here, even the one with the syntax error. Faults in the
        // script itself come out only when Pop runs it.
        ASSERT_EQ(Init(v, r.file).Res, 0);
        NewPop(v);
        const TResult res = Pop(v, "treat");
        EXPECT_EQ(res.Res, 18005);
        // The opening words are the same for every script failure; the row's errPart then tells
        // which failure it was.
        EXPECT_TRUE(res.ErrMsg.startsWith("Pop (treat) failed: Error '")) << res.ErrMsg.toStdString();
        EXPECT_TRUE(res.ErrMsg.contains(r.errPart)) << res.ErrMsg.toStdString();
    }
    // The script host's error event reached the window's log through the host.
    EXPECT_FALSE(host.Errors.isEmpty());

    // A rule file deleted after the start of the object.
    TTQxVistrel v(host);
    const QString doomed = Rule("doomed.js", "function Vistrel() {}");
    ASSERT_EQ(Init(v, doomed).Res, 0);
    QFile::remove(doomed);
    // Pop looks for the file itself and does not rely on the check made at the start. It gives the
    // same code, 18001, with its own name and reason in the text.
    EXPECT_EQ(Pop(v, "treat"), (TResult{18001, "Pop (treat) failed: script file does not exist. File = " + doomed}));
}

TEST_F(VistrelPopObjectTest, ObjectsWithRuleFilesOfBothLanguagesShareTheHost)
{
    // The script host is one per program: a VBScript object must not make the JScript object's
    // next pop run its rule as VBScript.
    const QString js = Rule("r.js", CountingRule);
    const QString vbs = Rule("r.vbs", "Function Vistrel()\nEnd Function\n");
    // Both objects get the same host and so the same script control, which has to change language
    // between their pops.
    TTQxVistrel a(host), b(host);
    ASSERT_EQ(Init(a, js).Res, 0);
    ASSERT_EQ(Init(b, vbs).Res, 0);
    NewPop(a);
    EXPECT_EQ(Pop(a, "x").Res, 0);
    NewPop(b);
    EXPECT_EQ(Pop(b, "x").Res, 0);
    NewPop(a);
    EXPECT_EQ(Pop(a, "x").Res, 0);
    // The VBScript rule writes nothing, so a count of 2 shows that the JScript rule ran both
    // before and after it.
    EXPECT_EQ(host.Session.GetParamByName("pops").toInt(), 2);
}

TEST_F(VistrelPopObjectTest, ObjectsPassBetweenTheLanguagesInSessionValues)
{
    // Every pop has an engine of its own: only the session values keep the objects in between,
    // as the same objects.
    const QString vb1 = Rule("a.vbs", "Function Vistrel()\n"
                                      "  Set d = CreateObject(\"Scripting.Dictionary\")\n"
                                      "  d.Add \"from\", \"vb\"\n"
                                      "  SessionParams.SetParamByName \"vbDict\", d\n"
                                      "End Function\n");
    // Changes the first rule's dictionary in place, adding "vb seen" under "js", and puts that
    // same dictionary into a new one. The comparison with === holds only if the session gives back
    // the identical object, not a copy.
    const QString js1 = Rule("b.js", "function Vistrel() {\n"
                                     "  var d = SessionParams.GetParamByName('vbDict');\n"
                                     "  d.Add('js', d.Item('from') + ' seen');\n"
                                     "  SessionParams.SetParamByName('jsSame', d === SessionParams.GetParamByName('vbDict'));\n"
                                     "  var j = new ActiveXObject('Scripting.Dictionary');\n"
                                     "  j.Add('from', 'js'); j.Add('vbDict', d); j.Add('plain', { n: 3 });\n"
                                     "  SessionParams.SetParamByName('jsDict', j);\n"
                                     "  SessionParams.SetParamByName('plainSame', j.Item('plain') === j.Item('plain'));\n"
                                     "}\n");
    const QString vb2 = Rule("c.vbs", "Function Vistrel()\n"
                                      "  Set j = SessionParams.GetParamByName(\"jsDict\")\n"
                                      "  Set inner = j(\"vbDict\")\n"
                                      "  SessionParams.SetParamByName \"vbSaw\", j(\"from\") & \"/\" & inner(\"js\") & \"/\" & TypeName(j(\"plain\"))\n"
                                      "  SessionParams.SetParamByName \"vbSame\", inner Is SessionParams.GetParamByName(\"vbDict\")\n"
                                      "End Function\n");
    // Reading n from the plain object raises an error here. The rule catches it and stores its
    // number; uncaught, it would fail the pop.
    const QString js2 = Rule("d.js", "function Vistrel() {\n"
                                     "  var j = SessionParams.GetParamByName('jsDict');\n"
                                     "  SessionParams.SetParamByName('jsSaw', j.Item('vbDict').Item('js') + '/' + (j === SessionParams.GetParamByName('jsDict')));\n"
                                     "  try { j.Item('plain').n; } catch (e) { SessionParams.SetParamByName('freed', e.number); }\n"
                                     "}\n");
    // The order matters, because each rule after the first reads what earlier ones left in the
    // session.
    for (const QString& rule : {vb1, js1, vb2, js2}) {
        TTQxVistrel v(host);
        ASSERT_EQ(Init(v, rule).Res, 0);
        NewPop(v);
        ASSERT_EQ(Pop(v, "treat"), (TResult{0, ""})) << rule.toStdString() << " " << host.Errors.join("; ").toStdString();
    }
    const TSessionVariables& s = host.Session;
    EXPECT_EQ(s.GetParamByName("jsSame").toBool(), true);
    EXPECT_EQ(s.GetParamByName("plainSame").toBool(), true);
    // "js" is the outer dictionary's "from", "vb seen" was added to the inner one by the second
    // rule, and JScriptTypeInfo is what VBScript's TypeName gives for a plain JScript object.
    EXPECT_EQ(s.GetParamByName("vbSaw").toString(), "js/vb seen/JScriptTypeInfo");
    EXPECT_EQ(s.GetParamByName("vbSame").toBool(), true);
    EXPECT_EQ(s.GetParamByName("jsSaw").toString(), "vb seen/true");
    // A plain script object's code went with its pop's engine.
    EXPECT_EQ(s.GetParamByName("freed").toInt(), -2146828288 + 5011);

    // The objects live exactly as long as something holds them.
    QPointer<QObject> vbDict = script::VariantObject(s.GetParamByName("vbDict"));
    // A QPointer does not own its object and turns null when the object is destroyed, so these two
    // watch the dictionaries without keeping them alive.
    QPointer<QObject> jsDict = script::VariantObject(s.GetParamByName("jsDict"));
    ASSERT_TRUE(vbDict && jsDict);
    // The engine and the session can both hold the dictionaries, so both have to let go. vbDict is
    // also held inside jsDict and can go only once that one has gone.
    host.Control.reset();
    host.Session.ClearParams();
    // No event loop runs in the test, so objects released through deleteLater would stay until
    // their deferred deletes are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(jsDict);
    EXPECT_FALSE(vbDict);
}

TEST_F(VistrelPopObjectTest, ARuleThatNeverEndsFailsThePopAtTheTimeOut)
{
    // Short enough to keep the test quick; the same figure has to appear in the error text checked
    // below.
    TTQxVistrel::SetScriptTimeOutForTests(300);
    const QString rule = Rule("loop.js", "function Vistrel() { while (true) {} }");
    TTQxVistrel v(host);
    ASSERT_EQ(Init(v, rule).Res, 0);
    NewPop(v);
    QElapsedTimer t;
    t.start();
    const TResult r = Pop(v, "treat");
    EXPECT_LT(t.elapsed(), 60000); // a hang guard only
    EXPECT_EQ(r.Res, 18005);
    EXPECT_TRUE(r.ErrMsg.contains("did not end within 300 ms")) << r.ErrMsg.toStdString();
    // The next pop of the same object runs normally.
    QFile f(rule);
    // The new rule goes to the same path with no second InitializePop, so the pop below succeeds
    // only if the file is read again for each pop.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("function Vistrel() { SessionParams.SetParamByName('after', 1); }");
    // Here f stays in scope, so without the explicit close the text might not be on disk when the
    // pop reads it.
    f.close();
    NewPop(v);
    EXPECT_EQ(Pop(v, "treat").Res, 0);
    EXPECT_EQ(host.Session.GetParamByName("after").toInt(), 1);
}

TEST_F(VistrelPopObjectTest, AfterScriptingIsSwitchedOffAPopFails)
{
    const QString rule = Rule("r.js", "function Vistrel() {}");
    // A script host that cannot be had at all: InitializePop answers 18003.
    class TBrokenHost : public TFakeHost {
    public:
        script::TScriptControl& ScriptControl() override { throw Exception("script host broken"); }
    } broken;
    TTQxVistrel w(broken);
    EXPECT_EQ(Init(w, rule), (TResult{18003, "InitializePop failed: Error 'script host broken'"}));

    // One that fails after the start: InitNewPop switches scripting off, and the pop that
    // follows reports a failure instead of success.
    class TFlakyHost : public TFakeHost {
    public:
        int Calls = 0;
        script::TScriptControl& ScriptControl() override
        {
            // The first call, made by InitializePop, succeeds, and the second, made by InitNewPop,
            // throws. This counts on InitializePop asking for the control exactly once.
            if (++Calls > 1)
                throw Exception("reset failed");
            return TFakeHost::ScriptControl();
        }
    } flaky;
    TTQxVistrel x(flaky);
    ASSERT_EQ(Init(x, rule).Res, 0);
    EXPECT_EQ(NewPop(x), (TResult{18003, "InitNewPop failed: Error 'reset failed'"}));
    // Collecting keys does not need the script control, so this still succeeds with scripting off.
    EXPECT_EQ(Add(x, "k", "v"), (TResult{0, "Key/Value set: k=v"}));
    EXPECT_EQ(Pop(x, "treat"), (TResult{18005, "Pop (treat) failed: scripting not available"}));
}

TEST(VistrelRuleFileTest, TextEncodings)
{
    ixotest::TempFolder dir;
    // Closes the file before reading it back, and truncates it so that no bytes of an earlier,
    // longer case remain.
    auto write = [&](const QByteArray& Bytes) {
        QFile f(dir.path("r.js"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(Bytes);
        f.close();
        return ReadRuleFile(dir.path("r.js"));
    };
    // The same text in three forms: C3 A5 is å in UTF-8, a leading byte order mark is dropped, and
    // a lone E5 is not valid UTF-8 and is therefore read as ANSI.
    EXPECT_EQ(write("var s = '\xC3\xA5';"), "var s = 'å';");
    EXPECT_EQ(write("\xEF\xBB\xBFvar s = '\xC3\xA5';"), "var s = 'å';");
    EXPECT_EQ(write("var s = '\xE5';"), "var s = 'å';"); // ANSI
    // UTF-16, low byte first, after its byte order mark. The length 8 is given because the literal
    // contains zero bytes, and QByteArray would otherwise stop at the first of them.
    EXPECT_EQ(write(QByteArray("\xFF\xFEv\0a\0r\0", 8)), "var");
    EXPECT_THROW(ReadRuleFile(dir.path("none.js")), Exception);
}

} // namespace VistrelPopObjectTestFile
