// The screen popper against the simulated Vistrel (and once the real one), each started by bus
// activation on a private bus of the test's own whose only service folder is a scratch folder.
// The simulated Vistrel's record of starts and calls is the oracle of what reached Vistrel.

#include "agent/core/VistrelU.h"

#include "platform/registry/Registry.h"
#include "agent/automation/tests/PrivateBus.h"
#include "testsupport/TestSupport.h"
#include "testsupport/BuildTree.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include <ostream>

using ixotest::waitFor;

namespace {

// The activation file, the popper's object and the checks of who owns the name all use this one
// name.
const QString ServiceName = QString::fromLatin1(VistrelProgId);

// What the agent object got back from the popper, as short texts ("InitFail(18008)").
QStringList Replies(TQxMsgHandler& Agent)
{
    QStringList out;
    // With no time to wait, WaitForMsg gives null as soon as the queue is empty, which ends the
    // loop. Call this once the popper is idle, or a reply still to come is missed.
    Agent.SetTimeOut(0);
    while (std::unique_ptr<TQxMessage> m = Agent.WaitForMsg()) {
        if (auto* f = dynamic_cast<MVistrelInitFail*>(m.get()))
            out << QStringLiteral("InitFail(%1)").arg(f->ErrorCode);
        else if (auto* f = dynamic_cast<MVistrelFail*>(m.get()))
            out << QStringLiteral("Fail(%1)").arg(f->ErrorCode);
        else
            out << m->ClassName();
    }
    return out;
}

// One run of the popper: how Vistrel is set up, what is posted, and the exact calls and replies
// expected in order.
struct TPopperRow {
    const char* Name;
    const char* Scenario; // rules of the simulated Vistrel
    bool Installed;       // an activation file for it
    bool Init;            // MInitVistrel before the pops
    // One inner list for each pop, its lines in the form key=value. An empty inner list is a pop
    // without data.
    std::vector<QStringList> Pops;
    bool WaitForExit;     // the first start ends after its first pop: wait for it before the next
    QStringList Calls;    // "start:member(arguments)", "start:create"
    // Empty when all goes well, since a pop that succeeds sends the agent nothing.
    QStringList Agent;
};

// GoogleTest finds this by its name and prints the row's name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const TPopperRow& Row, std::ostream* Os) { *Os << Row.Name; }

// "Name" and "name" differ in case alone. The first row expects both keys to be sent as written
// but with the value "first": the value is looked up by key regardless of case, and the first
// match wins.
const QStringList FiveLines{"contactId=4711", "Name=first", "popEvent=answer", "name=second", "queue=sales"};

// An init makes the calls create and InitializePop; a pop starts with InitNewPop. After a failed
// InitializePop, the pop's InitNewPop leads to one more InitializePop: in LostInit that works and
// the pop is done, in LostInitFileGone it fails and the agent gets a second InitFail. Missing
// gives three InitFail, one for the init and one for each of two pops. In Refused the third key is
// turned down, so d, e and Pop are not sent and Fail(18003) is the reply, yet the next pop uses
// the same object.
const TPopperRow PopperRows[] = {
    {"FiveLinesANameTwice", "", true, true, {FiveLines}, false,
     {"1:create", "1:InitializePop(FILE)", "1:InitNewPop()", "1:AddKeyValue(contactId,4711)", "1:AddKeyValue(Name,first)",
      "1:AddKeyValue(popEvent,answer)", "1:AddKeyValue(name,first)", "1:AddKeyValue(queue,sales)", "1:Pop(Treat)"},
     {}},
    {"EmptyData", "", true, true, {{}}, false,
     {"1:create", "1:InitializePop(FILE)", "1:InitNewPop()", "1:Pop(Treat)"}, {}},
    {"FirstPopWithoutInit", "", true, false, {{"a=1"}}, false,
     {"1:create", "1:InitializePop(FILE)", "1:InitNewPop()", "1:AddKeyValue(a,1)", "1:Pop(Treat)"}, {}},
    // The file was missing when Vistrel was initialised and is there again at the pop.
    {"LostInit", R"({"rules":[{"member":"InitializePop","call":1,"code":18001,"text":"gone"}]})", true, true, {{"a=1"}}, false,
     {"1:create", "1:InitializePop(FILE)", "1:InitNewPop()", "1:InitializePop(FILE)", "1:InitNewPop()",
      "1:AddKeyValue(a,1)", "1:Pop(Treat)"},
     {"InitFail(18001)"}},
    {"LostInitFileGone", R"({"rules":[{"member":"InitializePop","code":18001,"text":"gone"}]})", true, true, {{"a=1"}}, false,
     {"1:create", "1:InitializePop(FILE)", "1:InitNewPop()", "1:InitializePop(FILE)"},
     {"InitFail(18001)", "InitFail(18001)"}},
    {"VistrelEnded", R"({"rules":[{"start":1,"member":"Pop","call":1,"exit":true}]})", true, true, {{"a=1"}, {"b=2"}}, true,
     {"1:create", "1:InitializePop(FILE)", "1:InitNewPop()", "1:AddKeyValue(a,1)", "1:Pop(Treat)",
      "2:create", "2:InitializePop(FILE)", "2:InitNewPop()", "2:AddKeyValue(b,2)", "2:Pop(Treat)"},
     {}},
    {"Missing", "", false, true, {{"a=1"}, {"b=2"}}, false, {}, {"InitFail(18008)", "InitFail(18008)", "InitFail(18008)"}},
    {"Refused",
     R"({"rules":[{"member":"AddKeyValue","call":3,"code":18003,"text":"no"},{"member":"Pop","code":18005,"text":"script"}]})",
     true, true, {{"a=1", "b=2", "c=3", "d=4", "e=5"}, {"f=6"}}, false,
     {"1:create", "1:InitializePop(FILE)", "1:InitNewPop()", "1:AddKeyValue(a,1)", "1:AddKeyValue(b,2)",
      "1:AddKeyValue(c,3)", "1:InitNewPop()", "1:AddKeyValue(f,6)", "1:Pop(Treat)"},
     {"Fail(18003)", "Fail(18005)"}},
    // A raising call costs the object: a new one, initialised, and the pop once more.
    {"Raises", R"({"rules":[{"member":"AddKeyValue","call":2,"error":"broken"}]})", true, true, {{"a=1", "b=2", "c=3"}}, false,
     {"1:create", "1:InitializePop(FILE)", "1:InitNewPop()", "1:AddKeyValue(a,1)", "1:AddKeyValue(b,2)", "1:create",
      "1:InitializePop(FILE)", "1:InitNewPop()", "1:AddKeyValue(a,1)", "1:AddKeyValue(b,2)", "1:AddKeyValue(c,3)",
      "1:Pop(Treat)"},
     {}},
};

// Gives each test its own bus, scratch folder and agent queue. A test installs the fake, makes a
// popper, posts pops and then compares Calls and Replies.
class VistrelperTest : public ::testing::Test {
protected:
    VistrelperTest() : bus(folder.path())
    {
        rule = folder.path(QStringLiteral("rule.js"));
        record = folder.path(QStringLiteral("record.jsonl"));
        scenario = folder.path(QStringLiteral("scenario.json"));
        WriteText(rule, "function Vistrel() {}\n");
    }

    void InstallFake(const QByteArray& Scenario)
    {
        // An empty scenario is written as an empty JSON object, so the file the fake is told to
        // read is valid and holds no rules.
        WriteText(scenario, Scenario.isEmpty() ? QByteArray("{}") : Scenario);
        // Nothing is started here. The command goes to the bus, which runs it when the name is
        // first needed.
        bus.Activated(ServiceName, QStringLiteral("%1 --scenario %2 --record %3 -automation")
                                       .arg(ixotest::inBuild(QStringLiteral(VISTREL_FAKE_PROGRAM)), scenario, record));
    }

    std::unique_ptr<TVistrelper> NewPopper(int TimeOutMs = VistrelCallTimeOut)
    {
        const QString name = bus.Name();
        // The rule path is read through the fixture at the time it is asked for, so the popper
        // must not outlive the fixture. The other function holds copies of the bus name and the
        // time-out.
        return std::make_unique<TVistrelper>(true, [this] { return rule; },
                                             [name, TimeOutMs] { return CreateBusVistrelObject(name, ServiceName, TimeOutMs); });
    }

    // Both halves are needed: the queue is already empty while the last message is still being
    // handled, and Waiting tells that the handler has come back for more.
    static bool Idle(TVistrelper& Popper) { return !Popper.MsgInQ() && Popper.MsgHandler()->Waiting(); }

    void Pop(TVistrelper& Popper, const QStringList& Lines)
    {
        auto m = std::make_unique<MDoVistrel>(&agent, QStringLiteral("Treat"));
        m->ContactData = Lines;
        Popper.Post(std::move(m));
        // The pop is done on the popper's own thread, so its calls and replies are complete only
        // after this wait. Three minutes leaves ample room for the script that takes 26 seconds.
        ASSERT_TRUE(waitFor([&] { return Idle(Popper); }, std::chrono::minutes(3)));
    }

    // The record without releases (sent without waiting, so their place is not fixed).
    QStringList Calls()
    {
        QStringList out;
        QFile f(record);
        // No record means that the fake did not run. The empty list is then the right answer, and
        // the Missing row expects it.
        if (!f.open(QIODevice::ReadOnly))
            return out;
        while (!f.atEnd()) {
            const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
            const QString event = o.value("event").toString();
            const QString start = QString::number(o.value("start").toInt());
            // Events other than creates and calls fall through both branches and are left out.
            if (event == "create")
                out << start + ":create";
            else if (event == "call") {
                QStringList args;
                // The rule file lies in a scratch folder whose path is not known to the table, so
                // the path is replaced by a fixed word.
                for (const QJsonValue& a : o.value("args").toArray())
                    args << (a.toString() == rule ? QStringLiteral("FILE") : a.toString());
                out << QStringLiteral("%1:%2(%3)").arg(start, o.value("member").toString(), args.join(','));
            }
        }
        return out;
    }

    // Has to stay ahead of bus, which is built from this folder's path in the constructor.
    ixotest::TempFolder folder;
    TPrivateBus bus;
    TQxMsgHandler agent;
    QString rule, record, scenario;
};

// Adds the row parameter to the fixture, so the table test and the single tests share the same
// set-up.
class VistrelperTable : public VistrelperTest, public ::testing::WithParamInterface<TPopperRow> {};

} // namespace

TEST_P(VistrelperTable, CallsSeenAndReplies)
{
    const TPopperRow& row = GetParam();
    ASSERT_TRUE(bus.Up());
    // Without an activation file the bus has nothing to start for the name, which is the case the
    // Missing row is about.
    if (row.Installed)
        InstallFake(row.Scenario);
    auto popper = NewPopper();
    if (row.Init) {
        // The text is a decoy: InitializePop is still expected with the rule file, whose path
        // comes from the function handed to the popper in NewPopper.
        popper->Post(std::make_unique<MInitVistrel>(&agent, QStringLiteral("not read")));
        ASSERT_TRUE(waitFor([&] { return Idle(*popper); }, std::chrono::minutes(3)));
    }
    bool first = true;
    for (const QStringList& lines : row.Pops) {
        if (!first && row.WaitForExit) {
            // While the ending Vistrel still owns the name, the next pop could go to it instead of
            // causing start 2.
            ASSERT_TRUE(waitFor([&] { return !bus.Owned(ServiceName); }));
        }
        first = false;
        Pop(*popper, lines);
    }
    EXPECT_EQ(Calls(), row.Calls);
    EXPECT_EQ(Replies(agent), row.Agent);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Scenarios, VistrelperTable, ::testing::ValuesIn(PopperRows),
                         [](const ::testing::TestParamInfo<TPopperRow>& I) { return std::string(I.param.Name); });

// A script that runs longer than the bus's default wait of 25 s is still one pop, not a Vistrel
// taken for gone and a second pop.
TEST_F(VistrelperTest, ASlowScriptPopsOnce)
{
    ASSERT_TRUE(bus.Up());
    // Just over the 25 seconds, so a call made with the bus's default wait would give up one
    // second too early.
    InstallFake(R"({"rules":[{"member":"Pop","delayMs":26000}]})");
    auto popper = NewPopper();
    Pop(*popper, {"a=1"});
    // A second pop would show here as more calls, a second Vistrel as lines that begin with "2:".
    EXPECT_EQ(Calls(), (QStringList{"1:create", "1:InitializePop(FILE)", "1:InitNewPop()", "1:AddKeyValue(a,1)",
                                    "1:Pop(Treat)"}));
    EXPECT_EQ(Replies(agent), QStringList());
}

// The synchronous pop on the calling thread uses the popper's object, and a release at the end
// lets a Vistrel started by the bus end.
TEST_F(VistrelperTest, SynchronousPopAndTheEnd)
{
    ASSERT_TRUE(bus.Up());
    InstallFake("");
    auto popper = NewPopper();
    const QStringList data{"k=v"};
    // Unlike a posted pop, DoPop does not create the object by itself: before CreatePopObject it
    // reports that Vistrel is missing.
    EXPECT_EQ(popper->DoPop(data, "Treat"), VistrelMissing);
    QString err;
    EXPECT_EQ(popper->CreatePopObject(err), 0);
    // The text is filled in on success too, so success has to be read from the returned 0 and not
    // from an empty text.
    EXPECT_EQ(err, "Initalization successful");
    EXPECT_EQ(popper->DoPop(data, "manual"), 0);
    EXPECT_TRUE(bus.Owned(ServiceName));
    // Destroying the popper releases its object. The fake then ends and gives up the name, which
    // the wait below observes.
    popper.reset();
    EXPECT_TRUE(waitFor([&] { return !bus.Owned(ServiceName); }));
    EXPECT_EQ(Calls().last(), "1:Pop(manual)");
}

#ifdef VISTREL_PROGRAM
// One pop through the real Vistrel, started by the bus, whose JScript rule writes what it got.
TEST_F(VistrelperTest, OnePopThroughTheRealVistrel)
{
    ASSERT_TRUE(bus.Up());
    // Point the registry at files in the scratch folder for this process; the values written below
    // land there and not in the user's own settings.
    ixotest::ScopedEnv hklm("IXO_REGISTRY_HKLM", QFile::encodeName(folder.path("HKLM.reg")));
    ixotest::ScopedEnv hkcu("IXO_REGISTRY_HKCU", QFile::encodeName(folder.path("HKCU.reg")));
    ixotest::ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
    // Listening on port 0 lets the system choose a free port. It is closed again so that Vistrel
    // can listen on it.
    QTcpServer free;
    free.listen(QHostAddress::LocalHost, 0);
    const int port = free.serverPort();
    free.close();
    {
        TRegistry r;
        r.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(r.OpenKey(QStringLiteral("Software\\Ixo\\Farlane"), true));
        r.WriteInteger(QStringLiteral("VistrelPort"), port);
        r.WriteString(QStringLiteral("VistrelConfigFile"), rule);
        r.WriteString(QStringLiteral("VistrelPopSalt"), QStringLiteral("0123456789abcdef"));
    }
    const QString out = folder.path("params.txt");
    // Writes the values by index until an empty one comes back, one to a line. The keys are not
    // written, so the file should hold "4711" and "answer".
    WriteText(rule, QStringLiteral("function Vistrel() {\n"
                                   "  var fso = new ActiveXObject(\"Scripting.FileSystemObject\");\n"
                                   "  var t = fso.CreateTextFile(\"%1\");\n"
                                   "  for (var i = 0; Params.ParamByIndex(i) !== \"\"; i++) t.WriteLine(Params.ParamByIndex(i));\n"
                                   "  t.Close();\n}\n")
                        .arg(out)
                        .toUtf8());
    // The activated program inherits the bus daemon's environment; hand it the test's settings.
    QDBusMessage env = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                      "UpdateActivationEnvironment");
    // Qt has to know the map type before it can put it into a bus message.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    env << QVariant::fromValue(QMap<QString, QString>{{"IXO_REGISTRY_HKLM", folder.path("HKLM.reg")},
                                                      {"IXO_REGISTRY_HKCU", folder.path("HKCU.reg")},
                                                      {"XDG_RUNTIME_DIR", folder.path()},
                                                      {"QT_QPA_PLATFORM", "offscreen"}});
    // Must succeed before the first pop, because a new environment reaches only programs that the
    // bus starts afterwards.
    ASSERT_EQ(bus.Connection().call(env).type(), QDBusMessage::ReplyMessage);
    bus.Activated(ServiceName, ixotest::inBuild(QStringLiteral(VISTREL_PROGRAM)) + QStringLiteral(" -automation"));

    auto popper = NewPopper();
    Pop(*popper, {"contactId=4711", "popEvent=answer"});
    EXPECT_EQ(Replies(agent), QStringList());
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Accepts either kind of line end and drops the empty piece after the last one.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts),
              (QStringList{"4711", "answer"}));
    popper.reset();
    EXPECT_TRUE(waitFor([&] { return !bus.Owned(ServiceName); }));
}
#endif
