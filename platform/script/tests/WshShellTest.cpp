// WScript.Shell beyond Run, as rule scripts use it: programs with their streams, the environment
// collections, and the registry functions over temporary hives.

#include "platform/registry/tests/TempHives.h"

#include "platform/registry/Registry.h"
#include "platform/script/ScriptControl.h"
#include "platform/script/objects/ScriptObjects.h"
#include "platform/script/objects/WshExec.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace WshShellTestFile {

using script::EScriptError;
using script::TScriptControl;
using script::TScriptError;

namespace {

// Runs short VBScript snippets against WScript.Shell and compares what they leave behind with the
// expected values. The fixture gives a script control the real object factory, creates one shell
// object named sh in it and collects the control's log lines. A test adds code with AddCode, then
// reads the script's variables back through Eval or Text, or catches a raised error with ErrorOf.
// Script state lasts from one AddCode to the next within a test, so later snippets can use sh and
// earlier variables. The registry cases come from a table that the parameterised fixture runs one
// entry at a time.
class WshShellTest : public ::testing::Test {
protected:
    WshShellTest()
    {
        // The factory and the language must be set before the first AddCode, because that code is
        // VBScript and already calls CreateObject.
        sc.SetObjectFactory([](const QString& ProgId, TScriptControl& C) { return script::CreateScriptObject(ProgId, C); });
        sc.SetLog([this](const QString& Text) { log << Text; });
        sc.SetLanguage("VBScript");
        sc.AddCode("Set sh = CreateObject(\"WScript.Shell\")\n");
    }
    // Runs Body and hands back the script error it throws. If nothing is thrown the test is marked
    // as failed, but a default error is returned so that the remaining checks still run.
    template <class F>
    TScriptError ErrorOf(F&& Body)
    {
        try {
            Body();
        } catch (const EScriptError& e) {
            return e.Error();
        }
        ADD_FAILURE() << "no error raised";
        return {};
    }
    QString Text(const QString& Expression) { return sc.Eval(Expression).toString(); }

    // Members are destroyed in reverse order, so sc goes first, while the log its callback writes
    // to and the temporary hives still exist. Keep sc last.
    TTempHives hives;
    QStringList log;
    TScriptControl sc;
};

} // namespace

TEST_F(WshShellTest, ExecReadsWritesAndEndsAProgram)
{
    // Output line by line, then its end and exit code; the arguments are never logged.
    sc.AddCode("Set p = sh.Exec(\"printf \"\"one\\r\\ntwo\\nsecret\"\"\")\n"
               "a = p.StdOut.ReadLine : b = p.StdOut.ReadLine : c = p.StdOut.ReadAll\n"
               "Do While p.Status = 0 : Loop\n"
               "e = p.StdOut.AtEndOfStream : code = p.ExitCode\n");
    // The printf program turns the escapes into real line ends. ReadLine drops both CR LF and a
    // bare LF, and ReadAll returns the unended rest.
    EXPECT_EQ(Text("a & \"|\" & b & \"|\" & c"), "one|two|secret");
    EXPECT_EQ(Text("e"), "true");
    EXPECT_EQ(sc.Eval("code").toInt(), 0);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.at(0).startsWith("Exec ")) << log.at(0).toStdString();
    // The log gives the number of arguments in place of their text; "secret" is part of that one
    // argument.
    EXPECT_TRUE(log.at(0).contains(", 1 arguments, pid "));
    EXPECT_FALSE(log.at(0).contains("secret"));

    // Standard input reaches the program; its error output and exit code come back.
    sc.AddCode("Set c = sh.Exec(\"cat\")\nc.StdIn.WriteLine \"typed\"\nc.StdIn.Close\nt = c.StdOut.ReadAll\n"
               "Set l = sh.Exec(\"ls /no-such-folder-ixo\")\nerrText = l.StdErr.ReadAll\n"
               "Do While l.Status = 0 : Loop\n");
    // WriteLine adds CR LF, which cat echoes unchanged. The script closes StdIn before ReadAll,
    // since cat ends only when its input does.
    EXPECT_EQ(Text("t"), "typed\r\n");
    // The wording of the message and the exact exit code belong to the installed ls, so only "not
    // empty" and "not zero" are checked.
    EXPECT_FALSE(Text("errText").isEmpty());
    EXPECT_NE(sc.Eval("l.ExitCode").toInt(), 0);

    // Terminate ends a program that would run on; a missing program fails.
    QElapsedTimer t;
    t.start();
    sc.AddCode("Set s = sh.Exec(\"sleep 30\")\nst = s.Status\ns.Terminate\nDo While s.Status = 0 : Loop\n");
    EXPECT_EQ(sc.Eval("st").toInt(), 0);
    EXPECT_EQ(sc.Eval("s.Status").toInt(), 1);
    // The limit lies well below the 30 seconds of the sleep, so passing shows that Terminate ended
    // the program and not its own exit.
    EXPECT_LT(t.elapsed(), 20000);
    TScriptError e = ErrorOf([&] { sc.AddCode("Set m = sh.Exec(\"no-such-program-ixo\")\n"); });
    EXPECT_EQ(e.Number, -2147024894);
    // Reading the input stream is the wrong way round.
    e = ErrorOf([&] { sc.AddCode("x = s.StdIn.ReadLine\n"); });
    EXPECT_EQ(e.Number, 54);
}

TEST_F(WshShellTest, AReadPastTheDeadlineStopsTheRun)
{
    sc.SetTimeOut(300);
    // ReadAll would block for about 2 seconds, so the 300 ms deadline falls inside the read.
    const TScriptError e = ErrorOf([&] { sc.AddCode("Set p = sh.Exec(\"sleep 2\")\nx = p.StdOut.ReadAll\ny = 1\n"); });
    EXPECT_EQ(e.Description, "The script did not end within 300 ms and was stopped");
    // The program runs on once the script has let go of it, and is freed when it ends.
    sc.Reset();
    // Right after the reset the sleep still has most of its 2 seconds to run, so exactly one
    // program is being kept.
    EXPECT_EQ(script::KeptPrograms(), 1);
    // No event loop runs here, so objects waiting for deferred deletion are freed only if their
    // events are sent by hand on each poll.
    EXPECT_TRUE(ixotest::waitFor([] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return script::KeptPrograms() == 0;
    }));
}

TEST_F(WshShellTest, EnvironmentCollections)
{
    ixotest::ScopedEnv home("IXO_WSH_TEST", "from-process");
    sc.AddCode("Set pe = sh.Environment(\"process\")\n"
               "a = pe(\"IXO_WSH_TEST\")\n"
               "pe(\"IXO_WSH_SET\") = \"set here\"\n"
               "b = sh.ExpandEnvironmentStrings(\"%IXO_WSH_SET%\")\n"
               "n = 0\nFor Each v In pe\nIf Left(v, 12) = \"IXO_WSH_SET=\" Then n = n + 1\nNext\n"
               "Set ue = sh.Environment(\"User\")\n"
               "c = ue(\"IXO_WSH_TEST\")\n"
               "ue(\"IXO_WSH_TEST\") = \"from-registry\"\n"
               "d = ue(\"IXO_WSH_TEST\")\n"
               "e = pe.Item(\"NO_SUCH_VARIABLE_IXO\")\n");
    EXPECT_EQ(Text("a"), "from-process");
    EXPECT_EQ(Text("b"), "set here");
    // The prefix "IXO_WSH_SET=" is 12 characters long, matching Left(v, 12). The enumeration
    // yields NAME=value strings and must list the new variable once.
    EXPECT_EQ(sc.Eval("n").toInt(), 1);
    // The user collection has no such value yet and answers with the process variable; after the
    // write below, the registry value wins.
    EXPECT_EQ(Text("c"), "from-process");
    EXPECT_EQ(Text("d"), "from-registry");
    EXPECT_EQ(Text("e"), "");
    TRegistry r;
    r.SetRootKey(HKEY_CURRENT_USER);
    // Reading the key directly shows that the assignment reached the user's hive and not just the
    // collection object.
    ASSERT_TRUE(r.OpenKeyReadOnly("\\Environment"));
    EXPECT_EQ(r.ReadString("IXO_WSH_TEST"), "from-registry");
    // The script set this variable in the real process environment, and ScopedEnv covers only the
    // other one, so it would leak into later tests.
    qunsetenv("IXO_WSH_SET");
    EXPECT_EQ(ErrorOf([&] { sc.AddCode("Set x = sh.Environment(\"Galaxy\")\n"); }).Number, 5);
}

struct TRegCase {
    const char* Name;
    const char* Script; // VBScript statements setting r
    // For error cases this is the expected description instead, compared only for -2147024894 and
    // only when it isn't empty.
    const char* Value;  // r as text (arrays joined by ",")
    int Error;          // 0: none
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TRegCase; failures then show the case name.
void PrintTo(const TRegCase& C, std::ostream* Os) { *Os << C.Name; }

class WshRegistryTest : public WshShellTest, public ::testing::WithParamInterface<TRegCase> {};

TEST_P(WshRegistryTest, ReadsWritesAndDeletes)
{
    {
        // The inner scope destroys this registry object before the script opens the same keys.
        TRegistry m;
        m.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(m.OpenKey("\\Software\\Ixo\\Test", true));
        // An empty name addresses the key's default value, which scripts reach by ending the path
        // with a backslash.
        m.WriteString("", "machine default");
        m.WriteInteger("Port", 8080);
        m.WriteExpandString("Path", "%IXO_REG_HOME%\\x");
        // The explicit length keeps exactly two bytes, 1 and 255, which the script sees as an
        // array and joins to "1,255".
        m.WriteBinaryData("Bytes", QByteArray("\x01\xFF", 2));
        ASSERT_TRUE(m.OpenKey("\\Software\\Classes\\ixo.file", true));
        m.WriteString("", "Ixo file");
    }
    ixotest::ScopedEnv home("IXO_REG_HOME", "/home/agent");
    const TRegCase& c = GetParam();
    try {
        sc.AddCode(QString::fromUtf8(c.Script) + "\nIf IsArray(r) Then r = Join(r, \",\")\n");
        // Reached only when the script raised nothing, so a case that expects an error fails here.
        EXPECT_EQ(c.Error, 0);
        EXPECT_EQ(Text("CStr(r)"), QString::fromUtf8(c.Value));
    } catch (const EScriptError& e) {
        EXPECT_EQ(e.Error().Number, c.Error) << e.Error().Description.toStdString();
        if (c.Error == -2147024894 && QByteArray(c.Value).size()) {
            EXPECT_EQ(e.Error().Description, QString::fromUtf8(c.Value));
        }
    }
}

// Line breaks inside the raw strings separate VBScript statements. DeleteValueThenKey uses On
// Error Resume Next so that both failed reads can be collected from Err.Number within one script.
const TRegCase RegCases[] = {
    {"StringValue", R"(r = sh.RegRead("HKLM\Software\Ixo\Test\Path"))", "/home/agent\\x", 0},
    {"DwordAsLong", R"(r = TypeName(sh.RegRead("HKEY_LOCAL_MACHINE\Software\Ixo\Test\Port")) & sh.RegRead("hklm\software\ixo\test\port"))",
     "Long8080", 0},
    {"TrailingSlashIsTheDefault", R"(r = sh.RegRead("HKLM\Software\Ixo\Test\"))", "machine default", 0},
    {"BinaryAsArray", R"(r = sh.RegRead("HKLM\Software\Ixo\Test\Bytes"))", "1,255", 0},
    {"ClassesRoot", R"(r = sh.RegRead("HKCR\ixo.file\"))", "Ixo file", 0},
    {"MissingValue", R"(r = sh.RegRead("HKCU\Software\Ixo\Nothing"))",
     "Unable to open registry key \"HKCU\\Software\\Ixo\\Nothing\" for reading.", -2147024894},
    {"UnknownRoot", R"(r = sh.RegRead("HKEY_USERS\x\y"))", "", -2147024894},
    {"WriteAndReadBack",
     R"(sh.RegWrite "HKCU\Software\Ixo\New\Name", "v1"
sh.RegWrite "HKCU\Software\Ixo\New\Count", 7, "REG_DWORD"
sh.RegWrite "HKCU\Software\Ixo\New\", "dflt"
r = sh.RegRead("HKCU\Software\Ixo\New\Name") & sh.RegRead("HKCU\Software\Ixo\New\Count") & sh.RegRead("HKCU\Software\Ixo\New\"))",
     "v17dflt", 0},
    {"WriteOfAnUnknownType", R"(sh.RegWrite "HKCU\Software\Ixo\New\X", "v", "REG_MULTI_SZ")", "", 5},
    {"DeleteValueThenKey",
     R"(sh.RegWrite "HKCU\Software\Ixo\Del\Name", "v"
sh.RegDelete "HKCU\Software\Ixo\Del\Name"
On Error Resume Next
x = sh.RegRead("HKCU\Software\Ixo\Del\Name")
r = Err.Number
Err.Clear
sh.RegDelete "HKCU\Software\Ixo\Del\"
x = sh.RegRead("HKCU\Software\Ixo\Del\")
r = r & " " & Err.Number)",
     "-2147024894 -2147024894", 0},
    {"DeleteMissing", R"(sh.RegDelete "HKCU\Software\Ixo\NotThere\")", "", -2147024894},
};
// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which binds the Name column of the table.
INSTANTIATE_TEST_SUITE_P(Table, WshRegistryTest, ::testing::ValuesIn(RegCases),
                         [](const ::testing::TestParamInfo<TRegCase>& I) { return std::string(I.param.Name); });

} // namespace WshShellTestFile
