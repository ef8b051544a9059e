/*
 * Tests the script control from the host's side: loading code, calling procedures, sharing host
 * objects, reporting errors, stopping endless runs and choosing a language. Each test gets a fresh
 * control set to JScript, whose error handler copies every reported error into events. ErrorOf
 * turns an expected exception into a value, so a test can compare what was thrown, what the
 * control holds and what the handler saw. Code added to a control stays until Reset, so the order
 * of steps within a test matters.
 */
#include "platform/script/ScriptControl.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>

// This file's own names, apart from those of the test files compiled with it.
namespace ScriptControlTestFile {

using script::EScriptError;
using script::TScriptControl;
using script::TScriptError;

namespace {

// A small object with the shapes a rule script meets: methods with text and variant arguments,
// a read-only property.
class TBag : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
public:
    Q_INVOKABLE void Put(const QString& Name, const QVariant& Value) { FValues[Name] = Value; }
    // A missing name gives an empty text, not an invalid variant, so a script sees the type
    // "string"; the global members test relies on it.
    Q_INVOKABLE QVariant Get(const QString& Name) const { return FValues.value(Name, QString()); }
    int Count() const { return static_cast<int>(FValues.size()); }
    QVariantMap FValues;
};

class ScriptControlTest : public ::testing::Test {
protected:
    ScriptControlTest()
    {
        sc.SetLanguage("JScript");
        // Copies the error at the moment of the call, so a later error or Reset cannot change what
        // a test compares.
        sc.SetOnError([this](TScriptControl& s) { events.push_back(s.Error()); });
    }

    // Runs Body and returns the error it raised; fails the test when nothing was raised.
    template <class F>
    TScriptError ErrorOf(F&& Body)
    {
        // Only EScriptError is caught; another exception type passes through and fails the test.
        // The control's own Error() must agree with the thrown one.
        try {
            Body();
        } catch (const EScriptError& e) {
            EXPECT_EQ(e.Error().Description, sc.Error().Description);
            return e.Error();
        }
        ADD_FAILURE() << "no error raised";
        return {};
    }

    TScriptControl sc;
    std::vector<TScriptError> events;
};

} // namespace

TEST_F(ScriptControlTest, AddedCodeStaysForLaterRunsUntilReset)
{
    sc.AddCode("var calls = 0;\nfunction Vistrel() { calls++; return calls; }");
    EXPECT_EQ(sc.Run("Vistrel").toInt(), 1);
    // The second call gives 2 because the global variable lives on between runs, and Eval below
    // sees the same variable: 2 * 10 is 20.
    EXPECT_EQ(sc.Run("Vistrel").toInt(), 2);
    EXPECT_EQ(sc.Eval("calls * 10").toInt(), 20);
    sc.Reset();
    const TScriptError e = ErrorOf([&] { sc.Run("Vistrel"); });
    EXPECT_EQ(e.Description, "The procedure 'Vistrel' is not defined");
    // Only the failed call was reported; the successful runs before it raised no event.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(ScriptControlTest, ObjectsWithGlobalMembersAndWithout)
{
    TBag params, session;
    sc.AddObject("Params", &params, true);
    sc.AddObject("Other", &session, false);
    // Put, Get and Count without an object mean Params. After the first two lines it holds a and
    // b, so Get('a') + Count is 'x' + 2, and Other receives "x2" under c.
    sc.AddCode("function Vistrel() {\n"
               "  Put('a', 'x');\n"          // global member of Params
               "  Params.Put('b', 42);\n"
               "  Other.Put('c', Get('a') + Count);\n"
               "  return typeof Get('missing');\n"
               "}");
    EXPECT_EQ(sc.Run("Vistrel").toString(), "string");
    EXPECT_EQ(params.FValues.value("a"), QVariant("x"));
    EXPECT_EQ(params.FValues.value("b").toInt(), 42);
    EXPECT_EQ(session.FValues.value("c"), QVariant("x2"));
    // Only the object added with its members has them global.
    sc.AddObject("Third", &session, true); // "Put" etc. already belong to Params
    // Both Params and Third now offer a global Put. The object added first keeps the name, so d
    // must land in params and not in session.
    sc.AddCode("function Again() { Put('d', 1); }");
    sc.Run("Again");
    EXPECT_TRUE(params.FValues.contains("d"));
    EXPECT_FALSE(session.FValues.contains("d"));
}

TEST_F(ScriptControlTest, ErrorsTellSourceLineAndDescription)
{
    struct Row {
        const char* name;
        const char* code;
        const char* run; // procedure to run after adding, or nullptr
        const char* source;
        int line;
        const char* descriptionPart;
    };
    const Row rows[] = {
        {"syntax", "function Vistrel() {\n  var x = ;\n}", nullptr, "JScript compilation error", 2, "SyntaxError"},
        {"reference", "function Vistrel() {\n\n  return nothere + 1;\n}", "Vistrel", "JScript runtime error", 3,
         "ReferenceError"},
        {"thrown error", "function Vistrel() { throw new Error('bad data'); }", "Vistrel", "JScript runtime error", 1,
         "bad data"},
        {"thrown text", "function Vistrel() { throw 'plain'; }", "Vistrel", "JScript runtime error", 0, "plain"},
        {"top-level throw", "x = 1;\nthrow new TypeError('at load');", nullptr, "JScript runtime error", 2,
         "TypeError: at load"},
        {"no procedure", "function Other() {}", "Vistrel", "JScript runtime error", 0, "'Vistrel' is not defined"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Without this the last row would find a Vistrel left over from an earlier row and raise
        // no error. Clearing events lets each row expect exactly one.
        sc.Reset();
        events.clear();
        const TScriptError e = ErrorOf([&] {
            // Rows without a procedure to run must fail right here, while loading; the others must
            // load cleanly and fail in Run.
            sc.AddCode(r.code);
            if (r.run)
                sc.Run(r.run);
        });
        EXPECT_EQ(e.Source, r.source);
        EXPECT_EQ(e.Line, r.line);
        EXPECT_TRUE(e.Description.contains(r.descriptionPart)) << e.Description.toStdString();
        // ASSERT, not EXPECT, because the next line reads the first element and the list might be
        // empty.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Line, r.line);
    }
}

TEST_F(ScriptControlTest, ARunThatNeverEndsIsStoppedAtTheTimeOutAndTheHostStaysUsable)
{
    // Short enough to keep the test quick; the same number appears in the message expected below.
    sc.SetTimeOut(200);
    sc.AddCode("function Vistrel() { for (;;) {} }\nfunction Fine() { return 'ok'; }");
    QElapsedTimer t;
    t.start();
    const TScriptError e = ErrorOf([&] { sc.Run("Vistrel"); });
    // Leaves 10 ms of slack below the limit, since the two clocks need not agree exactly.
    EXPECT_GE(t.elapsed(), 190);
    EXPECT_LT(t.elapsed(), 60000); // a hang guard only
    EXPECT_EQ(e.Source, "Script host");
    EXPECT_EQ(e.Description, "The script did not end within 200 ms and was stopped");
    // Stopping a run must not throw away loaded code: Fine came with the same AddCode as the
    // endless procedure.
    EXPECT_EQ(sc.Run("Fine").toString(), "ok");

    // Endless code at load time is stopped the same way.
    sc.Reset();
    // AddCode runs top-level statements itself, so the limit has to cover loading as well as Run.
    // It is not set again after Reset.
    EXPECT_EQ(ErrorOf([&] { sc.AddCode("while (true) { var a = 1; }"); }).Source, "Script host");
}

TEST_F(ScriptControlTest, LanguagesByNameAndByFile)
{
    // The suffix decides, in upper or lower case, and whatever is not js counts as VBScript. The
    // last path has no suffix at all, only a file named js.
    EXPECT_EQ(TScriptControl::LanguageForFile("/r/rule.JS"), "JScript");
    EXPECT_EQ(TScriptControl::LanguageForFile("/r/rule.js"), "JScript");
    EXPECT_EQ(TScriptControl::LanguageForFile("/r/rule.vbs"), "VBScript");
    EXPECT_EQ(TScriptControl::LanguageForFile("/r/rule.txt"), "VBScript");
    EXPECT_EQ(TScriptControl::LanguageForFile("/r/js"), "VBScript");

    sc.SetLanguage("vbscript");
    // The name is accepted in any case but reported in its one standard spelling.
    EXPECT_EQ(sc.Language(), "VBScript");
    EXPECT_TRUE(sc.LanguageAvailable());
    sc.AddCode("Function Vistrel()\nVistrel = 7\nEnd Function");
    // VBScript ignores case in names, so the lower-case call finds Vistrel; its result is the
    // value assigned to the function's own name.
    EXPECT_EQ(sc.Run("vistrel").toInt(), 7);
    // JScript code is a syntax error to VBScript.
    const TScriptError e = ErrorOf([&] { sc.AddCode("function Vistrel() { }"); });
    EXPECT_EQ(e.Source, "VBScript compilation error");
    // A refused language must leave the current one in force, as the next line checks.
    EXPECT_THROW(sc.SetLanguage("Perl"), EScriptError);
    EXPECT_EQ(sc.Language(), "VBScript");
}

TEST_F(ScriptControlTest, ArgumentsAndResultsKeepTheirTypes)
{
    sc.AddCode("function Echo(a) { return a; }\nfunction Obj() { return { n: 1, s: 't' }; }");
    // Each value goes into the engine and back, so a type lost in either direction would show.
    EXPECT_EQ(sc.Run("Echo", {QVariant(5)}).toInt(), 5);
    EXPECT_EQ(sc.Run("Echo", {QVariant("t")}).toString(), "t");
    EXPECT_EQ(sc.Run("Echo", {QVariant(true)}).toBool(), true);
    // A plain script object reaches the host as a map from its property names to their values.
    const QVariantMap m = sc.Run("Obj").toMap();
    EXPECT_EQ(m.value("n").toInt(), 1);
    EXPECT_EQ(m.value("s").toString(), "t");
}

} // namespace ScriptControlTestFile

#include "ScriptControlTest.moc"
