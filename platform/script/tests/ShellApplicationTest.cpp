// Shell.Application and InternetExplorer.Application as rule scripts use them to pop a screen:
// what reaches the desktop's opener, what is refused, what is logged.

#include "platform/script/ScriptControl.h"
#include "platform/script/objects/ScriptObjects.h"
#include "platform/shell/ShellU.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

// This file's own names, apart from those of the test files compiled with it.
namespace ShellApplicationTestFile {

using script::EScriptError;
using script::TScriptControl;

namespace {

// Writes the verb in front of each address, so a test can tell a plain open from a request to
// choose the program, and can check the order of both in one list.
class TRecordingOpener : public IShellOpener {
public:
    bool Open(const QUrl& Url) override
    {
        Opened << "open " + Url.toString();
        return true;
    }
    bool OpenWith(const QUrl& Url) override
    {
        Opened << "openas " + Url.toString();
        return true;
    }
    QStringList Opened;
};

// Each test gets a control with the real script objects and a recording opener in place of the
// desktop. The folder holds an empty offer.pdf, so that documents and folders can be named by
// paths that exist.
class ShellApplicationTest : public ::testing::Test {
protected:
    ShellApplicationTest()
    {
        SetShellOpener(&opener);
        sc.SetObjectFactory([](const QString& ProgId, TScriptControl& C) { return script::CreateScriptObject(ProgId, C); });
        sc.SetLog([this](const QString& Text) { log << Text; });
        sc.SetLanguage("VBScript");
        QFile doc(dir.filePath("offer.pdf"));
        doc.open(QIODevice::WriteOnly);
    }
    // Takes the opener out of the process-wide setting before the member it points to is
    // destroyed.
    ~ShellApplicationTest() override { SetShellOpener(nullptr); }

    // The error number of Code, 0 when it ran.
    int Run(const QString& Code)
    {
        try {
            // Globals stay in the control between calls, so an object set by one Run, such as app
            // or ie, can be used by the next.
            sc.AddCode(Code + "\n");
            return 0;
        } catch (const EScriptError& e) {
            return e.Error().Number;
        }
    }

    QTemporaryDir dir;
    TRecordingOpener opener;
    QStringList log;
    TScriptControl sc;
};

} // namespace

TEST_F(ShellApplicationTest, ShellExecuteOpensLinksDocumentsAndFolders)
{
    const QString doc = dir.filePath("offer.pdf");
    // ShellExecute takes the file, its arguments, the working folder and the verb in that order,
    // so the empty texts hold the places in front of the verb.
    ASSERT_EQ(Run("Set app = CreateObject(\"shell.APPLICATION\")\n"
                  "app.ShellExecute \"https://crm.example/contact?id=42\"\n"
                  "app.ShellExecute \"" + doc + "\", \"\", \"\", \"open\"\n"
                  "app.ShellExecute \"" + doc + "\", \"\", \"\", \"openas\"\n"
                  "app.ShellExecute \"" + dir.path() + "\", \"\", \"\", \"explore\"\n"
                  "app.Open \"" + dir.path() + "\""),
              0);
    // The explore verb and the Open method both reach the opener as a plain open of the folder;
    // openas alone goes to OpenWith.
    EXPECT_EQ(opener.Opened, (QStringList{"open https://crm.example/contact?id=42", "open " + QUrl::fromLocalFile(doc).toString(),
                                          "openas " + QUrl::fromLocalFile(doc).toString(),
                                          "open " + QUrl::fromLocalFile(dir.path()).toString(),
                                          "open " + QUrl::fromLocalFile(dir.path()).toString()}));
    EXPECT_EQ(log.value(0), "open https://crm.example/contact");

    struct Refusal {
        const char* Call;
        int Number;
    };
    // DOC is replaced by the document's path before each call. The javascript row needs the
    // delimiter x because its text contains a parenthesis followed by a quote, which would end a
    // plain raw string.
    const Refusal refusals[] = {
        {R"(app.ShellExecute "https://crm.example/", "x=1")", 5},        // arguments with a link
        {R"(app.ShellExecute "DOC", "/p")", 5},                          // arguments with a document
        {R"(app.ShellExecute "DOC", "", "", "print")", 5},               // another verb
        {R"x(app.ShellExecute "javascript:alert(1)")x", 5},              // another scheme
        {R"(app.ShellExecute "DOC", "", "", "explore")", 5},             // explore needs a folder
        {R"(app.ShellExecute "no-such-program-ixo")", -2147024894},
        {R"(app.Open "C:\no\such\folder")", -2147024894},
    };
    // Emptied so that the check after the loop sees what the refused calls opened, which must be
    // nothing.
    opener.Opened.clear();
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.Call);
        EXPECT_EQ(Run(QString::fromUtf8(r.Call).replace("DOC", doc)), r.Number);
    }
    EXPECT_TRUE(opener.Opened.isEmpty());
}

TEST_F(ShellApplicationTest, ShellExecuteStartsAProgramInTheFolderGiven)
{
    // A program named by the folder it is in: the working folder is where it runs.
    const QString out = dir.filePath("pwd.txt");
    ixotest::ScopedEnv target("IXO_PWD_OUT", QFile::encodeName(out));
    // After VBScript halves the doubled quotes, sh receives -c and one quoted argument. The
    // redirection works because the script names sh itself as the program.
    ASSERT_EQ(Run("CreateObject(\"Shell.Application\").ShellExecute \"sh\", \"-c \"\"pwd > $IXO_PWD_OUT\"\"\", \"" + dir.path()
                  + "\""),
              0);
    // ShellExecute does not wait for the program. The test waits for content and not just for the
    // file, because sh creates it empty before pwd writes.
    ASSERT_TRUE(ixotest::waitFor([&] { return QFile(out).size() > 0; }));
    QFile f(out);
    f.open(QIODevice::ReadOnly);
    // Both sides are made canonical, since pwd and the temporary folder may name the same place
    // differently when a symbolic link is involved. Trimming removes the line end.
    EXPECT_EQ(QDir(QString::fromLocal8Bit(f.readAll().trimmed())).canonicalPath(), QDir(dir.path()).canonicalPath());
    EXPECT_TRUE(log.value(0).startsWith("Run ")) << log.value(0).toStdString();
    EXPECT_FALSE(log.join(' ').contains("IXO_PWD_OUT"));
}

TEST_F(ShellApplicationTest, TheBrowserOpensTheLastAddressOnceVisible)
{
    // While the window is hidden, Navigate just remembers the address. Busy and ReadyState already
    // answer as for a finished page, so a script that loops until loading is done ends at once.
    ASSERT_EQ(Run("Set ie = CreateObject(\"InternetExplorer.Application\")\n"
                  "ie.Navigate \"https://crm.example/a?secret=1\"\n"
                  "ie.Navigate2 \"https://crm.example/b\"\n"
                  "b = ie.Busy : rs = ie.ReadyState : loc = ie.LocationURL"),
              0);
    EXPECT_TRUE(opener.Opened.isEmpty());
    EXPECT_EQ(sc.Eval("rs").toInt(), 4);
    EXPECT_FALSE(sc.Eval("b").toBool());
    EXPECT_EQ(sc.Eval("loc").toString(), "https://crm.example/b");
    ASSERT_EQ(Run("ie.Visible = True"), 0);
    // One entry: showing the window opens the last address, and the first one never reaches the
    // desktop.
    EXPECT_EQ(opener.Opened, QStringList{"open https://crm.example/b"});
    // Visible first, then each Navigate opens again.
    ASSERT_EQ(Run("ie.Navigate \"https://crm.example/c\"\nie.Visible = True"), 0);
    // Setting Visible to True again on a visible window adds no second entry for c.
    EXPECT_EQ(opener.Opened, (QStringList{"open https://crm.example/b", "open https://crm.example/c"}));

    // The fourth argument is data to post, which an address handed to the desktop cannot carry, so
    // the call is refused.
    EXPECT_EQ(Run("ie.Navigate \"https://crm.example/\", 0, \"\", \"a=1\""), 5);
    EXPECT_EQ(Run("ie.Navigate \"javascript:alert(1)\""), 5);
    // There is no page behind the object, so Document fails with 438, the number for an
    // unsupported member.
    EXPECT_EQ(Run("Set d = ie.Document"), 438);

    // Never made visible: nothing opens, the log says so without the query.
    log.clear();
    ASSERT_EQ(Run("Set hidden = CreateObject(\"InternetExplorer.Application\")\n"
                  "hidden.Navigate \"https://crm.example/d?secret=2\"\nhidden.Quit"),
              0);
    EXPECT_EQ(opener.Opened.size(), 2);
    // The comparison covers the whole log, so Quit must leave exactly this one line, with the
    // query cut from the address.
    EXPECT_EQ(log, QStringList{"InternetExplorer.Application never made visible: https://crm.example/d not opened"});
}

} // namespace ShellApplicationTestFile
