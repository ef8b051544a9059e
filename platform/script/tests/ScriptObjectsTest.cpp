// The objects a rule script creates: command lines as Windows splits them and run without a
// shell, links and documents handed to the desktop, the dictionary, and JScript's
// ActiveXObject.

#include "platform/script/ScriptControl.h"

#include "platform/script/objects/CommandLine.h"
#include "platform/script/objects/ScriptObjects.h"
#include "platform/shell/ShellU.h"
#include "testsupport/TestSupport.h"
#include "testsupport/BuildTree.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

using script::EScriptError;
using script::TScriptControl;
using script::TScriptError;

namespace {

// Helper program that the Run tests start. They steer it through environment variables:
// ARGV_JSON_OUT names the file where WrittenArguments looks for a JSON array, ARGV_JSON_EXIT sets
// the exit code expected back, ARGV_JSON_SLEEP_MS delays it.
const QString ArgvProgram = ixotest::inBuild(QStringLiteral(ARGV_JSON_PROGRAM));

// One row of the split table. Arguments is the text after the program, and Name becomes part of
// the test's name, so it must be unique and hold letters, digits or underscores.
struct TSplitCase {
    const char* Name;
    const char* Arguments;
    QStringList Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TSplitCase. A failing case then shows its name instead of raw bytes.
void PrintTo(const TSplitCase& C, std::ostream* Os) { *Os << C.Name; }

class CommandLineSplitTest : public ::testing::TestWithParam<TSplitCase> {};

// Backslashes count only in front of a quote. In a\\\"b three precede it: two become one backslash
// and the third makes the quote literal, giving a\"b. In "a\\" the two become one backslash and
// the quote closes the argument.
const TSplitCase SplitCases[] = {
    {"QuotedBlank", R"(a "b c" d)", {"a", "b c", "d"}},
    {"EscapedQuoteInQuotes", R"("a\"b")", {"a\"b"}},
    {"OddBackslashesBeforeAQuote", R"(a\\\"b)", {"a\\\"b"}},
    {"EvenBackslashesEndTheQuote", R"("a\\")", {"a\\"}},
    {"EmptyQuotedArgument", R"("")", {""}},
    {"ShellWordsStayArguments", R"(a;rm -rf x)", {"a;rm", "-rf", "x"}},
    {"PipeIsAnArgument", R"(| cat)", {"|", "cat"}},
    {"DoubledQuoteInQuotes", R"("say ""hi""")", {"say \"hi\""}},
    {"OtherBackslashesAreLiteral", R"(C:\dir\file.txt)", {"C:\\dir\\file.txt"}},
};

// Stands in for the desktop and reports success, so no real browser or viewer starts. Both methods
// write to the same list, so these tests see which address arrived, not by which method.
class TRecordingOpener : public IShellOpener {
public:
    bool Open(const QUrl& Url) override
    {
        Opened << Url;
        return true;
    }
    bool OpenWith(const QUrl& Url) override
    {
        Opened << Url;
        return true;
    }
    QList<QUrl> Opened;
};

class ScriptObjectsTest : public ::testing::Test {
protected:
    ScriptObjectsTest()
    {
        // The opener is set for the whole process and points into this fixture, so the destructor
        // has to take it out again.
        SetShellOpener(&opener);
        out = dir.filePath("argv.json");
        sc.SetObjectFactory([](const QString& ProgId, TScriptControl& C) { return script::CreateScriptObject(ProgId, C); });
        sc.SetLog([this](const QString& Text) { log << Text; });
        sc.SetLanguage("VBScript");
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while
    // opener still exists.
    ~ScriptObjectsTest() override { SetShellOpener(nullptr); }

    // Runs Body and hands back the script error it throws. When nothing is thrown the test is
    // marked failed but goes on with a default error; other exceptions pass through to GoogleTest.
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

    // A missing file gives the marker text, and a file that is empty or half written parses to no
    // array and gives an empty list. Neither equals an expected list, which lets a test poll this
    // until the program has finished writing.
    QStringList WrittenArguments() const
    {
        QFile f(out);
        if (!f.open(QIODevice::ReadOnly))
            return {"<not written>"};
        QStringList l;
        for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).array())
            l << v.toString();
        return l;
    }
    // The program in quotes, as a Windows rule names it, and its arguments.
    QString Command(const QString& Arguments) const { return "\"\"" + ArgvProgram + "\"\" " + Arguments; }

    QTemporaryDir dir;
    QString out;
    TRecordingOpener opener;
    QStringList log;
    // Declared last and so destroyed first, before the log list that its callback writes to.
    TScriptControl sc;
};

} // namespace

TEST_P(CommandLineSplitTest, Splits)
{
    // Each case gets the same quoted program in front. Its path holds a blank, so the check on
    // Program also shows that the quotes keep it in one piece.
    const script::TCommandLine cl = script::SplitWinCommandLine(QStringLiteral("\"C:\\Program Files\\p.exe\" ")
                                                                + QString::fromUtf8(GetParam().Arguments));
    EXPECT_EQ(cl.Program, "C:\\Program Files\\p.exe");
    EXPECT_EQ(cl.Arguments, GetParam().Expected);
}

// The suffix comes from the case's Name, so a failure reads
// Table/CommandLineSplitTest.Splits/QuotedBlank instead of ending in an index.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineSplitTest, ::testing::ValuesIn(SplitCases),
                         [](const ::testing::TestParamInfo<TSplitCase>& I) { return std::string(I.param.Name); });

TEST_F(ScriptObjectsTest, RunStartsTheProgramWithItsArgumentsAndNoShell)
{
    // Both variables must be set before Run, because a child process gets its environment when it
    // starts.
    ixotest::ScopedEnv target("ARGV_JSON_OUT", QFile::encodeName(out));
    ixotest::ScopedEnv exit("ARGV_JSON_EXIT", "3");
    // Command doubles the quotes around the program because it lands inside a VBScript literal,
    // where two quotes stand for one. The True asks Run to wait, which is what makes its result
    // the program's exit code, here 3.
    sc.AddCode("Set sh = CreateObject(\"WSCRIPT.SHELL\")\ncode = sh.Run(\"" + Command("a;rm -rf x secret-token")
               + "\", 1, True)\n");
    EXPECT_EQ(sc.Eval("code").toInt(), 3);
    // A shell would have ended the command at the semicolon. Here a;rm arrives as one plain
    // argument, followed by the other three.
    EXPECT_EQ(WrittenArguments(), (QStringList{"a;rm", "-rf", "x", "secret-token"}));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.at(0).startsWith("Run " + ArgvProgram + ", 4 arguments, wait, pid ")) << log.at(0).toStdString();
    EXPECT_TRUE(log.at(0).endsWith(", exit code 3"));
    // The log gives the number of arguments and not their text, so a token on a command line does
    // not end up in it.
    EXPECT_FALSE(log.join(' ').contains("secret"));
}

TEST_F(ScriptObjectsTest, LinksAndDocumentsOpenWithTheDesktop)
{
    QFile doc(dir.filePath("offer.pdf"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();
    // The script's literal """path""" is the path inside one pair of quotes, the way a rule names
    // a document whose path may hold blanks.
    sc.AddCode("Set sh = CreateObject(\"WScript.Shell\")\n"
               "sh.Run \"https://crm.example/contact?id=secret\"\n"
               "sh.Run \"\"\"" + doc.fileName() + "\"\"\"\n");
    ASSERT_EQ(opener.Opened.size(), 2);
    EXPECT_EQ(opener.Opened.at(0), QUrl("https://crm.example/contact?id=secret"));
    EXPECT_EQ(opener.Opened.at(1), QUrl::fromLocalFile(doc.fileName()));
    // The opener received the address with its query, while the log line stops before the question
    // mark.
    EXPECT_EQ(log.value(0), "open https://crm.example/contact");
    // Another scheme is refused.
    const TScriptError e = ErrorOf([&] { sc.AddCode("sh.Run \"javascript:alert(1)\"\n"); });
    EXPECT_EQ(e.Number, 5);
}

TEST_F(ScriptObjectsTest, AMissingProgramAndAWaitPastTheDeadline)
{
    TScriptError e = ErrorOf([&] { sc.AddCode("CreateObject(\"WScript.Shell\").Run \"no-such-program-ixo x\"\n"); });
    // This is 0x80070002, the HRESULT form of Windows error 2, which matches the description
    // checked next.
    EXPECT_EQ(e.Number, -2147024894);
    EXPECT_EQ(e.Description, "The system cannot find the file specified.");

    // The run fails at its time-out; the program runs on and finishes its work.
    ixotest::ScopedEnv target("ARGV_JSON_OUT", QFile::encodeName(out));
    // The program sleeps 1500 ms against a limit of 300 ms, so the deadline falls while Run is
    // still waiting for it.
    ixotest::ScopedEnv slow("ARGV_JSON_SLEEP_MS", "1500");
    sc.SetTimeOut(300);
    e = ErrorOf([&] { sc.AddCode("x = 1\nCreateObject(\"WScript.Shell\").Run \"" + Command("late") + "\", 0, True\ny = 2\n"); });
    EXPECT_EQ(e.Description, "The script did not end within 300 ms and was stopped");
    // Polling also keeps the temporary folder in place until the program has written there; ending
    // the test earlier would remove the folder under it.
    EXPECT_TRUE(ixotest::waitFor([&] { return WrittenArguments() == QStringList{"late"}; }, std::chrono::seconds(20)));
}

TEST_F(ScriptObjectsTest, TextFilesInBothEncodingsAndTheirErrors)
{
    QFile in(dir.filePath("in.txt"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // Three kinds of line end for ReadLine: CR LF, a lone LF, and a last line with none.
    in.write("first\r\nsecond\nthird");
    in.close();
    // The second open of out.txt uses mode 8, which appends, and its WriteLine without text adds
    // just a line end. The u.txt file is opened for writing (2), created if missing (True) and in
    // Unicode (-1). All the %1 markers are filled by the one arg call.
    sc.AddCode(QString::fromUtf8(R"(
Set fso = CreateObject("Scripting.FileSystemObject")
Set t = fso.CreateTextFile("%1/out.txt")
t.WriteLine "one" : t.Write "caf" & ChrW(233) : t.Close
Set t = fso.OpenTextFile("%1/out.txt", 8)
t.WriteLine : t.Close
Set u = fso.OpenTextFile("%1/u.txt", 2, True, -1)
u.Write "a" : u.Close
Set r = fso.OpenTextFile("%1/in.txt")
a = r.ReadLine & "|" & r.ReadLine & "|" & r.AtEndOfStream & "|" & r.ReadLine & "|" & r.AtEndOfStream
n = fso.GetBaseName("C:\x\report.final.pdf") & "|" & fso.GetExtensionName("a\b.PDF") & "|" & _
    fso.GetParentFolderName("C:\x\y\") & "|" & fso.BuildPath("C:\x", "f") & "|" & fso.FileExists("%1/in.txt")
)").arg(dir.path()));
    // This local hides the fixture's member out, the path used by the Run tests.
    QFile out(dir.filePath("out.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The default encoding writes ChrW(233) as the single byte E9. The last CR LF comes from the
    // appended WriteLine.
    EXPECT_EQ(out.readAll(), QByteArray("one\r\ncaf\xE9\r\n"));
    QFile u(dir.filePath("u.txt"));
    ASSERT_TRUE(u.open(QIODevice::ReadOnly));
    // A UTF-16 little-endian mark, then the letter a in two bytes. The length is given because the
    // text holds a zero byte, and the literal is split because a would otherwise be read as
    // another hex digit of \xFE.
    EXPECT_EQ(u.readAll(), QByteArray("\xFF\xFE" "a\0", 4));
    // The first AtEndOfStream is False because the third line is still unread; once that is read,
    // the second is True.
    EXPECT_EQ(sc.Eval("a").toString(), "first|second|False|third|True");
    EXPECT_EQ(sc.Eval("n").toString(), "report.final|PDF|C:\\x|C:\\x\\f|True");

    // In order: a missing file, a missing folder, an existing file that may not be overwritten, an
    // open mode that does not exist, and a read past the end. The fso variable is the one set by
    // the script above, since globals stay in the control.
    struct {
        const char* Code;
        int Number;
    } errors[] = {{"fso.OpenTextFile \"%1/missing.txt\"", 53},
                  {"fso.OpenTextFile \"%1/nofolder/x.txt\", 2, True", 76},
                  {"fso.CreateTextFile \"%1/in.txt\", False", 58},
                  {"fso.OpenTextFile \"%1/in.txt\", 3", 5},
                  {"Set r = fso.OpenTextFile(\"%1/in.txt\") : r.ReadAll : r.ReadLine", 62}};
    for (const auto& e : errors)
        EXPECT_EQ(ErrorOf([&] { sc.AddCode(QString::fromUtf8(e.Code).arg(dir.path())); }).Number, e.Number) << e.Code;
}

TEST_F(ScriptObjectsTest, HttpRequestsWaitForTheirAnswer)
{
    httplib::Server server;
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    // The answer adds the byte E5, which is å in the declared ISO-8859-1, so the client must
    // decode by the charset in the header. X-Seen tells whether the token arrived without
    // repeating it.
    server.Post("/echo", [](const httplib::Request& Req, httplib::Response& Res) {
        Res.set_header("X-Seen", Req.get_header_value("X-Token").empty() ? "no" : "yes");
        Res.set_content(Req.body + "\xE5", "text/plain; charset=ISO-8859-1");
    });
    // Holds its answer until the test sets release, so the client's time-out is certain to come
    // first whatever the machine's speed.
    server.Get("/slow", [&](const httplib::Request&, httplib::Response& Res) {
        std::unique_lock<std::mutex> l(lock);
        released.wait(l, [&] { return release; });
        Res.set_content("late", "text/plain");
    });
    // Binding before the thread starts makes the port known for the addresses below, and letting
    // the system choose it avoids clashes between runs.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    sc.AddCode(QString::fromUtf8(R"(
Set x = CreateObject("MSXML2.XMLHTTP.6.0")
x.open "POST", "%1/echo?secret=1", False
x.setRequestHeader "X-Token", "secret-token"
x.send "abc"
a = x.status & "|" & x.responseText & "|" & x.getResponseHeader("x-seen") & "|" & x.readyState
x.open "GET", "%1/missing", False
x.send
b = x.status & "|" & x.statusText
)").arg(base));
    // The parts are the status, the decoded text, a header asked for in other letter case, and
    // readyState 4, which means complete.
    EXPECT_EQ(sc.Eval("a").toString(), QStringLiteral("200|abc\u00E5|yes|4"));
    EXPECT_EQ(sc.Eval("b").toString(), "404|Not Found");
    // The logged address has lost both the port and the query.
    EXPECT_TRUE(log.contains("HTTP POST http://127.0.0.1/echo 200")) << log.join('\n').toStdString();
    EXPECT_FALSE(log.join(' ').contains("secret"));

    // No answer within the request's time-out: an error the script can handle.
    sc.AddCode(QString::fromUtf8(R"(
Set w = CreateObject("WinHttp.WinHttpRequest.5.1")
w.SetTimeouts 200, 200, 200, 200
w.open "GET", "%1/slow", False
On Error Resume Next
w.send
c = Err.Number
)").arg(base));
    // This is 0x80072EE2, the HRESULT of WinHTTP's time-out error 12002. On Error Resume Next let
    // the script go on and store it in c.
    EXPECT_EQ(sc.Eval("c").toInt(), -2147012894);
    {
        // The flag changes under the lock that the handler's wait uses, so the wake-up cannot slip
        // between its test and its sleep.
        std::lock_guard<std::mutex> l(lock);
        release = true;
    }
    released.notify_all();
    // The handler has to be released before this, or the worker would stay in its wait and the
    // join below would not return.
    server.stop();
    serving.join();
}

TEST_F(ScriptObjectsTest, JScriptCreatesTheSameObjects)
{
    sc.SetLanguage("JScript");
    // The script writes add and Add, and COUNT for Count: member names are found whatever their
    // case, though JScript's own names are case-sensitive.
    sc.AddCode("var d = new ActiveXObject('Scripting.Dictionary'); d.add('a', 1); var n = d.COUNT;\n"
               "var failed = ''; try { new ActiveXObject('Outlook.Application'); } catch (e) { failed = e.number; }\n"
               "var dup = ''; try { d.Add('a', 2); } catch (e) { dup = e.number + ' ' + e.description; }\n");
    EXPECT_EQ(sc.Eval("n").toInt(), 1);
    // JScript reports the whole HRESULT: the base is 0x800A0000 and the low part is the number
    // VBScript would show, 429 for an object that cannot be created and 457 for a duplicate key.
    EXPECT_EQ(sc.Eval("failed").toInt(), -2146828288 + 429);
    EXPECT_EQ(sc.Eval("dup").toString(),
              QString::number(-2146828288 + 457) + " This key is already associated with an element of this collection");
}
