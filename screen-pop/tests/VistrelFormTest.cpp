// The main window with its listener, pop worker and pop objects, driven by a real HTTP client on
// the loopback address.

#include "platform/registry/tests/TempHives.h"

#include "QxCommon/QxDialogsU.h"
#include "platform/automation/Automation.h"
#include "platform/script/ScriptControl.h"
#include "screen-pop/QxVistrel_Main.h"
#include "screen-pop/tests/VistrelFormFixture.h"
#include "screen-pop/VistrelperU.h"
#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUrl>
#include <QSignalSpy>
#include <QTcpServer>

#include <httplib.h>

#include <thread>

// This file's own names, apart from those of the test files compiled with it.
namespace VistrelFormTestFile {

using namespace poptest;

namespace {

class VistrelFormTest : public TVistrelFormFixture {
protected:
    QStringList NoticeTexts() const
    {
        QStringList t;
        for (const QList<QVariant>& n : *notices)
            t << n.value(1).toString();
        return t;
    }
};

} // namespace

TEST_F(VistrelFormTest, OneChunkBecomesOnePopWithTheContactItemsInOrder)
{
    TForm1& f = Start();
    ASSERT_TRUE(f.Listening());
    EXPECT_TRUE(Logged("Http server started. listening on port: " + QString::number(port)));

    const QString data = ContactData("C1", "answer", {"phone=+46 8", "*note=a;b*", "Phone=second"});
    httplib::Result r = Post(Chunk("0", "true", Base64(data)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "");
    ASSERT_TRUE(ixotest::waitFor([&] { return Pops() == 1; }));
    EXPECT_EQ(f.SessionVariables().GetParamByName("lastContact").toString(), "C1");
    const auto rows = f.KeyValueRows();
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows.at(0).first, "vistrelHash");
    EXPECT_EQ(rows.at(3), (QPair<QString, QString>{"popEvent", "answer"}));
    EXPECT_EQ(rows.at(4), (QPair<QString, QString>{"phone", "+46 8"}));
    EXPECT_EQ(rows.at(5), (QPair<QString, QString>{"note", "a;b"}));
    // An item repeated by name hands over the first item's value.
    EXPECT_EQ(rows.at(6), (QPair<QString, QString>{"Phone", "+46 8"}));
    EXPECT_FALSE(Logged("Recived"));

    // The pop's reason is the "popEvent" value (it shows in the failure text).
    Post(Chunk("0", "true", Base64(ContactData("C2", "hangup", {"fail=1"}))));
    ASSERT_TRUE(ixotest::waitFor([&] { return Logged("Failed to run DoPop (18005)"); }));
    EXPECT_TRUE(Logged("Pop: Pop (hangup) failed: Error '"));
    EXPECT_EQ(NoticeTexts(), QStringList{"Vistrel failed. (18005)"});
    EXPECT_EQ(Pops(), 2);
}

TEST_F(VistrelFormTest, ChunksAreJoinedInTheirOrder)
{
    TForm1& f = Start();
    const QString text = Base64(ContactData("CH", "answer"));
    const QString x = text.left(10), y = text.mid(10, 10), z = text.mid(20);

    struct Step {
        QString request;
        int popsAfter;
    };
    const Step steps[] = {
        {Chunk("0", "false", x), 0},
        {Chunk("1", "TRUE", y), 0},           // only "true" ends a message
        {"seqNo=2;complete=true", 0},         // no data: refused, buffer kept
        {Chunk("2", "true", z), 1},
        {Chunk("7", "false", "junk"), 1},     // left over until the next first chunk
        {Chunk("0", "true", text), 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.request.toStdString());
        ASSERT_EQ(Post(s.request)->status, 200);
        if (s.popsAfter > Pops()) {
            ASSERT_TRUE(ixotest::waitFor([&] { return Pops() == s.popsAfter; }));
        }
        EXPECT_EQ(Pops(), s.popsAfter);
    }
    EXPECT_TRUE(Logged("Recived part of message. Chunk number: 0"));
    EXPECT_TRUE(Logged("Recived part of message. Chunk number: 1"));
    EXPECT_TRUE(Logged("Recived last part of message. Chunk number: 2"));
    EXPECT_TRUE(Logged("Vistrel message lack parameters! Message:seqNo=2;complete=true (18010)"));
    EXPECT_EQ(NoticeTexts(), QStringList{"Vistrel failed. (18010)"});
    (void)f;
}

TEST_F(VistrelFormTest, ContactDataThatFailsItsChecksIsRefused)
{
    struct Row {
        const char* name;
        QString data;
        QString salt; // machine setting; empty removes it
        int code;
        QString line;
    };
    const Row rows[] = {
        {"missing key", "createTime=1;contactId=2;popEvent=3", Salt, 18015, "Vistrel contact data lack parameters! (18015)"},
        {"wrong digest", ContactData("C1", "answer", {}, "another-salt-16c"), Salt, 18016, "Vistrel contact data is incorrect! (18016)"},
        {"digest in capitals", ContactData("C1", "answer").replace(QRegularExpression("vistrelHash=([0-9a-f]+)"), "vistrelHash=X"),
         Salt, 18016, "Vistrel contact data is incorrect! (18016)"},
        {"no salt configured", ContactData("C1", "answer"), "", 18016,
         "Vistrel contact data cannot be checked: no VistrelPopSalt in the machine's settings! (18016)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetValue(HKEY_LOCAL_MACHINE, "VistrelPopSalt", r.salt);
        Start();
        ASSERT_EQ(Post(Chunk("0", "true", Base64(r.data)))->status, 200);
        ASSERT_TRUE(ixotest::waitFor([&] { return notices->size() == 1; }));
        EXPECT_EQ(NoticeTexts(), QStringList{QString("Vistrel failed. (%1)").arg(r.code)});
        EXPECT_TRUE(Logged(r.line));
        EXPECT_TRUE(Logged("Parameters received: " + r.data));
        EXPECT_EQ(Pops(), 0);
        form.reset();
    }
    // Keys in another case are found.
    SetValue(HKEY_LOCAL_MACHINE, "VistrelPopSalt", Salt);
    Start();
    const QString upper = ContactData("C9", "answer").replace("contactId=", "CONTACTID=").replace("popEvent", "POPEVENT");
    Post(Chunk("0", "true", Base64(upper)));
    ASSERT_TRUE(ixotest::waitFor([&] { return Pops() == 1; }));
}

TEST_F(VistrelFormTest, RequestsOfTheListener)
{
    TForm1& f = Start();
    httplib::Client c("127.0.0.1", port);

    httplib::Result r = c.Get("/any/path");
    EXPECT_EQ(r->status, 200);
    ASSERT_TRUE(ixotest::waitFor([&] { return Logged("Received HttpRequest without parameters"); }));

    // A name that points elsewhere at the loopback address: refused like a foreign address.
    r = Post(Chunk("0", "true", Base64(ContactData("H", "answer"))), {{"Host", "evil.example:" + std::to_string(port)}});
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(r->body, "18011");
    ASSERT_TRUE(ixotest::waitFor([&] { return Logged("Pop was initiaded from other than localhost: 127.0.0.1 (Host: evil.example"); }));
    EXPECT_TRUE(notices->isEmpty());

    // The query string works as well as the form body; so does the IPv6 loopback.
    const QByteArray query = "/?popString=" + QUrl::toPercentEncoding(Chunk("0", "true", Base64(ContactData("Q", "answer"))));
    r = c.Get(query.constData());
    EXPECT_EQ(r->status, 200);
    ASSERT_TRUE(ixotest::waitFor([&] { return Pops() == 1; }));
    httplib::Client v6("::1", port);
    if (auto head = v6.Head(query.constData())) {
        EXPECT_EQ(head->status, 200);
    }
    ASSERT_TRUE(ixotest::waitFor([&] { return Pops() == 2 || !f.Listening(); }));
    EXPECT_EQ(f.SessionVariables().GetParamByName("lastContact").toString(), "Q");
}

TEST_F(VistrelFormTest, TerminateEndsTheProgramWithoutAPop)
{
    TForm1& f = Start();
    Post(Chunk("0", "true", Base64(ContactData("T0", "answer"))));
    ASSERT_TRUE(ixotest::waitFor([&] { return Pops() == 1; }));
    EXPECT_TRUE(f.WebPopMsgHandler().WorkerRunning());
    // "terminate" wins over a complete data chunk in the same request.
    Post("terminate=now;" + Chunk("0", "true", Base64(ContactData("T1", "answer"))));
    ASSERT_TRUE(ixotest::waitFor([&] { return ends->size() == 1; }));
    EXPECT_FALSE(f.WebPopMsgHandler().WorkerRunning());
    EXPECT_TRUE(Logged("Vistrel recieved terminate message:terminate=now;"));
    // The worker has gone, so nothing can pop later: what is queued for this thread is served.
    QCoreApplication::processEvents();
    EXPECT_EQ(Pops(), 1);
}

TEST_F(VistrelFormTest, RuleFileProblemsAreNotified)
{
    // None configured: every pop message is refused with 18009.
    SetValue(HKEY_LOCAL_MACHINE, "VistrelConfigFile", "");
    Start();
    Post(Chunk("0", "true", Base64(ContactData("R", "answer"))));
    ASSERT_TRUE(ixotest::waitFor([&] { return notices->size() == 2; }));
    EXPECT_EQ(NoticeTexts(), (QStringList{"Vistrel failed. No rulefile has been configured. (18009)",
                                          "Vistrel failed. No rulefile has been configured. (18009)"}));
    EXPECT_TRUE(Logged("Failed to pop, no rulefile configured (18009)"));
    form.reset();

    // A file that does not exist: 18001 at the start, and again for the pop (which initialises
    // the object once more first).
    SetValue(HKEY_LOCAL_MACHINE, "LatestUpdate", "20300101 00:00:00");
    SetValue(HKEY_LOCAL_MACHINE, "VistrelConfigFile", hives.Path("gone.js"));
    Start();
    Post(Chunk("0", "true", Base64(ContactData("R", "answer"))));
    ASSERT_TRUE(ixotest::waitFor([&] { return notices->size() == 2; }));
    EXPECT_EQ(NoticeTexts().value(0), "Vistrel failed. The configured rulefile could not be found. (18001)");
    EXPECT_EQ(NoticeTexts().value(1), "Vistrel failed. The configured rulefile could not be found. (18001)");
    EXPECT_TRUE(Logged("Failed to InitializePop: InitializePop failed: script file does not exist. File = "
                       + hives.Path("gone.js") + " (18001)"));
}

TEST_F(VistrelFormTest, TheChunkBufferIsBounded)
{
    TForm1& f = Start();
    const QString half(TForm1::MaxPopParams / 2 + 1, QLatin1Char('A'));
    f.ParsePopString(Chunk("0", "false", half));
    f.ParsePopString(Chunk("1", "false", half)); // past the bound: dropped
    ASSERT_TRUE(ixotest::waitFor([&] { return notices->size() == 1; }));
    EXPECT_EQ(NoticeTexts(), QStringList{"Vistrel failed. (18010)"});
    EXPECT_TRUE(Logged("Vistrel message too long, gathered chunks dropped! Chunk number: 1 (18010)"));
    // The buffer starts empty again: a last chunk alone makes a whole message.
    f.ParsePopString(Chunk("2", "true", Base64(ContactData("B", "answer"))));
    ASSERT_TRUE(ixotest::waitFor([&] { return Pops() == 1; }));
}

TEST_F(VistrelFormTest, StoppingTheWorkerNeverWaitsForTheGuiThread)
{
    TForm1& f = Start();
    // The worker starts and asks this (GUI) thread to create and initialise its pop object; the
    // thread does not serve events meanwhile, as when it stops the worker from a menu.
    f.ParsePopString(Chunk("0", "true", Base64(ContactData("S", "answer"))));
    // Polled without serving events, which would carry the call out.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (f.AutomationServer().CallsWaiting() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(f.AutomationServer().CallsWaiting(), 0) << "the worker never called the GUI thread";
    QElapsedTimer t;
    t.start();
    f.WebPopMsgHandler().Reinitialize();
    // Well below the 10 s a stop waits for a worker that does not end.
    EXPECT_LT(t.elapsed(), 9000);
    EXPECT_FALSE(f.WebPopMsgHandler().WorkerRunning());
    // The next request starts a new worker, which pops.
    f.ParsePopString(Chunk("0", "true", Base64(ContactData("S2", "answer"))));
    ASSERT_TRUE(ixotest::waitFor([&] { return Pops() == 1; }));
    EXPECT_EQ(f.SessionVariables().GetParamByName("lastContact").toString(), "S2");
}

TEST_F(VistrelFormTest, TheCommandLinePopOfTheFirstInstance)
{
    Start({"norvanefarlanepop:" + Chunk("0", "true", Base64(ContactData("CL", "answer")))});
    ASSERT_TRUE(ixotest::waitFor([&] { return Pops() == 1; }));
    form.reset();
    Start({"NorvaneFarlanePop:x"});
    EXPECT_TRUE(Logged("Ixo Vistrel was called with invalid parameters: NorvaneFarlanePop:x (18012)"));
}

TEST_F(VistrelFormTest, LogView)
{
    SetValue(HKEY_LOCAL_MACHINE, "VistrelPort", 0);
    // The program keeps the working folder it was started in.
    const QString started = QDir::currentPath();
    QDir::setCurrent(hives.Folder());
    TForm1& f = Start();
    const QString kept = QDir::currentPath();
    QDir::setCurrent(started);
    EXPECT_EQ(kept, QDir(hives.Folder()).canonicalPath());
    EXPECT_TRUE(Logged("Current folder: " + kept));
    EXPECT_FALSE(f.Listening());
    EXPECT_TRUE(Logged("Http server could not be started - No VistrelPort configured in the settings (18014)"));
    EXPECT_TRUE(Logged("Form created!!"));
    // A long request is logged cut, with its length.
    f.ParsePopString("x" + QString(5000, QLatin1Char('y')));
    EXPECT_EQ(f.LogLines().at(0).section(' ', 2),
              "Vistrel message lack parameters! Message:x" + QString(PopLogTextMax - 1, QLatin1Char('y'))
                  + "... (5001 characters) (18010)");
    // Newest first, with the time in front.
    f.LogStr("first");
    f.LogStr("second");
    EXPECT_TRUE(f.LogLines().at(0).endsWith(" second"));
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} second$").match(f.LogLines().at(0)).hasMatch());
    // Off: nothing is written, except an exception that reached the application.
    f.SetLogToScreen(false);
    const int before = f.LogLines().size();
    f.LogStr("hidden");
    f.LogException("it broke");
    EXPECT_EQ(f.LogLines().size(), before + 1);
    EXPECT_TRUE(f.LogLines().at(0).endsWith(" it broke"));
    EXPECT_FALSE(f.LogToScreen());
    f.SetLogToScreen(true);
    // Past 800 lines the view is cut to 400 before the new line goes on top.
    while (f.LogLines().size() < 801)
        f.LogStr("filler");
    f.LogStr("newest");
    EXPECT_EQ(f.LogLines().size(), 401);
    EXPECT_TRUE(f.LogLines().at(0).endsWith(" newest"));
    // A script error is one entry of four lines.
    script::TScriptControl& sc = f.ScriptControl();
    sc.SetLanguage("JScript");
    EXPECT_THROW(sc.AddCode("x = ;"), script::EScriptError);
    EXPECT_EQ(f.LogLines().at(0).section(' ', 2), "Script error :");
    EXPECT_EQ(f.LogLines().at(1), "Source : JScript compilation error");
    EXPECT_EQ(f.LogLines().at(2), "At line : 1");
    EXPECT_TRUE(f.LogLines().at(3).startsWith("Description : SyntaxError"));
}

TEST_F(VistrelFormTest, APortInUseLeavesVistrelRunningWithoutListener)
{
    QTcpServer blocker;
    ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, static_cast<quint16>(port)));
    TForm1& f = Start();
    EXPECT_FALSE(f.Listening());
    EXPECT_TRUE(Logged("Http server could not be started ["));
}

namespace {

// A message box that, while open, has another client call a pop object and serves events as a
// modal box does.
class TBusyBox : public IQxDialogs {
public:
    std::function<void()> WhileOpen;
    void ShowInfo(const QString&) override
    {
        if (WhileOpen)
            WhileOpen();
    }
    bool AskYesNo(const QString&) override { return false; }
    bool AskOkCancel(const QString&) override { return false; }
};

} // namespace

TEST_F(VistrelFormTest, APopCallDuringAMessageBoxRunsAfterTheBox)
{
    const QString vbs = hives.Path("box.vbs");
    WriteFile(vbs, "Sub Vistrel()\r\n"
                   "  SessionParams.SetParamByName \"started\", Params.ParamByName(\"contactId\")\r\n"
                   "  If Params.ParamByName(\"contactId\") = \"M1\" Then MsgBox \"Wait\"\r\n"
                   "  SessionParams.SetParamByName \"done\", Params.ParamByName(\"contactId\")\r\n"
                   "End Sub\r\n");
    TForm1& f = Start();
    TBusyBox box;
    SetQxDialogs(&box);
    std::thread other;
    QString startedDuringBox;
    box.WhileOpen = [&] {
        other = std::thread([vbs] {
            auto pop = automation::CreateOleObject(QString::fromLatin1(VistrelProgId));
            pop->Invoke("InitializePop", {vbs});
            pop->Invoke("InitNewPop", {});
            pop->Invoke("AddKeyValue", {"contactId", "M2"});
            pop->Invoke("Pop", {"answer"});
        });
        ixotest::waitFor([] { return false; }, std::chrono::milliseconds(300));
        startedDuringBox = f.SessionVariables().GetParamByName("started").toString();
    };
    TTQxVistrel first(f);
    QString err;
    ASSERT_EQ(first.InitializePop(vbs, err), 0);
    first.AddKeyValue("contactId", "M1", err);
    EXPECT_EQ(first.Pop("answer", err), 0) << err.toStdString();
    EXPECT_EQ(startedDuringBox, "M1");
    EXPECT_EQ(f.SessionVariables().GetParamByName("done").toString(), "M1");
    ASSERT_TRUE(ixotest::waitFor([&] { return f.SessionVariables().GetParamByName("done").toString() == "M2"; }));
    other.join();
    SetQxDialogs(&dialogs);
}

namespace {

// Where a request nobody in screen-pop answers is sent.
struct TUnansweredCase {
    const char* Name;
    bool ToWorker; // the pop worker's loop; else the main window's queue
};
void PrintTo(const TUnansweredCase& C, std::ostream* Os) { *Os << C.Name; }

class VistrelUnansweredRequestTest : public VistrelFormTest, public ::testing::WithParamInterface<TUnansweredCase> {};

} // namespace

// The loops free what they take out as the messaging unit does: a request they do not answer is
// answered with nothing at once, instead of leaving its sender waiting out the reply box's
// time-out (on a clock that only this test moves).
TEST_P(VistrelUnansweredRequestTest, IsAnsweredWithNothingAtOnce)
{
    TForm1& f = Start();
    std::unique_ptr<TVistrelper> worker;
    IQxMsgHandler* recipient = &f.WebPopMsgHandler();
    if (GetParam().ToWorker) {
        worker = std::make_unique<TVistrelper>(true, TVistrelper::TContext{});
        recipient = worker.get();
    }
    ixotest::FakeClock clock;
    auto request = std::make_unique<TSyncMsg>(clock);
    request->ReplyBox().SetTimeOut(1000);
    TQxMsgHandler sender;
    std::atomic<bool> returned{false};
    std::thread asker([&] {
        sender.SendSync(std::move(request), recipient);
        returned = true;
    });
    const bool answered = ixotest::waitFor([&] { return returned.load(); }, std::chrono::seconds(20));
    if (!answered)
        clock.advance(2000); // lets the asker go, so the failure below is reported, not hung
    asker.join();
    EXPECT_TRUE(answered);
}

INSTANTIATE_TEST_SUITE_P(Loops, VistrelUnansweredRequestTest,
                         ::testing::Values(TUnansweredCase{"MainWindowQueue", false}, TUnansweredCase{"PopWorker", true}),
                         [](const ::testing::TestParamInfo<TUnansweredCase>& I) { return std::string(I.param.Name); });

} // namespace VistrelFormTestFile
