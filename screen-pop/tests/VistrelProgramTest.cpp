// The vistrel program itself: single instance with forwarding, automation over the session bus,
// "terminate", the registration switches and bus activation.

#include "platform/registry/tests/TempHives.h"

#include "platform/automation/Automation.h"
#include "platform/singleinstance/SingleInstance.h"
#include "screen-pop/UnitQxVistrel.h"
#include "screen-pop/tests/VistrelPopHelpers.h"
#include "screen-pop/tests/VistrelProgramHelpers.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <httplib.h>

using namespace poptest;

namespace {

const QString Program = QStringLiteral(VISTREL_PROGRAM);

QVariantList Call(automation::IAutomationObject& O, const QString& Method, const QVariantList& In = {})
{
    return O.Invoke(Method, In);
}

class VistrelProgramTest : public ::testing::Test {
protected:
    VistrelProgramTest()
        : runtime("XDG_RUNTIME_DIR", QFile::encodeName(hives.Folder()))
        , dataHome("XDG_DATA_HOME", QFile::encodeName(hives.Path("data")))
        , platform("QT_QPA_PLATFORM", "offscreen")
    {
        port = FreePort();
        rule = hives.Path("rule.js");
        WriteFile(rule, CountingRule);
        SetMachineSettings(port, rule);
    }
    ~VistrelProgramTest() override
    {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(5000);
        }
    }

    void StartFirst()
    {
        ASSERT_TRUE(StartServingProgram(first, Program, port));
    }

    // Runs the program to its end; its exit code, or -1 when it did not end within 60 s.
    int RunToEnd(const QStringList& Args, qint64* Ms = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer t;
        t.start();
        p.start(Program, Args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        if (Ms)
            *Ms = t.elapsed();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    int SessionPops()
    {
        auto session = automation::CreateOleObject(QString::fromLatin1(SessionParamsProgId), QString::fromLatin1(VistrelProgId));
        return Call(*session, "GetParamByName", {"pops"}).value(0).toInt();
    }

    TTempHives hives;
    ixotest::ScopedEnv runtime;
    ixotest::ScopedEnv dataHome;
    ixotest::ScopedEnv platform;
    int port = 0;
    QString rule;
    QProcess first;
};

} // namespace

TEST_F(VistrelProgramTest, ASecondInstanceHandsItsPopToTheFirstAndEnds)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    StartFirst();
    // A Base64 text with "+" in it, which the forwarder must not let turn into a blank.
    QString data;
    for (QString pad; !data.contains('+'); pad += "~")
        data = Base64(ContactData("FWD", "answer", {"pad=~~~" + pad}));
    const QString payload = Chunk("0", "true", data);
    qint64 ms = 0;
    EXPECT_EQ(RunToEnd({"norvanefarlanepop:" + payload}, &ms), 0);
    EXPECT_TRUE(ixotest::waitFor([&] { return SessionPops() == 1; }));
    auto session = automation::CreateOleObject(QString::fromLatin1(SessionParamsProgId), QString::fromLatin1(VistrelProgId));
    EXPECT_EQ(Call(*session, "GetParamByName", {"lastContact"}).value(0).toString(), "FWD");

    // Switches of a second instance do nothing either.
    EXPECT_EQ(RunToEnd({"/regserverperuser"}), 0);
    EXPECT_FALSE(QFile::exists(automation::ActivationFilePath(QString::fromLatin1(VistrelProgId), true)));

    // "terminate" over the listener ends the first instance.
    httplib::Client c("127.0.0.1", port);
    const QByteArray body = "popString=" + QUrl::toPercentEncoding("terminate=1");
    EXPECT_EQ(c.Post("/", body.constData(), static_cast<size_t>(body.size()), "application/x-www-form-urlencoded")->status, 200);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(VistrelProgramTest, AForwardingInstanceWithoutAListenerEndsSilently)
{
    singleinstance::TSingleInstance held("QxVistrelMutex"); // as if a first instance ran, without listener
    ASSERT_TRUE(held.Acquire(false));
    qint64 ms = 0;
    EXPECT_EQ(RunToEnd({"norvanefarlanepop:" + Chunk("0", "true", "x")}, &ms), 0);
    EXPECT_LT(ms, 9000);
}

TEST_F(VistrelProgramTest, PopObjectsOverTheSessionBus)
{
    StartFirst();
    const QString progId = QString::fromLatin1(VistrelProgId);
    auto fresh = automation::CreateOleObject(progId);
    EXPECT_EQ(Call(*fresh, "AddKeyValue", {"k", "v"}),
              (QVariantList{18004, "AddKeyValue (k=v) failed: Support system not initialized"}));

    auto pop = automation::CreateOleObject(progId);
    EXPECT_EQ(Call(*pop, "InitializePop", {rule}), (QVariantList{0, "Initalization successful"}));
    EXPECT_EQ(Call(*pop, "InitializePop", {rule}), (QVariantList{18000, "Initilization already done!"}));
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(Call(*pop, "InitNewPop"), (QVariantList{0, "OK"}));
        EXPECT_EQ(Call(*pop, "AddKeyValue", {"contactId", QString("B%1").arg(i)}),
                  (QVariantList{0, QString("Key/Value set: contactId=B%1").arg(i)}));
        EXPECT_EQ(Call(*pop, "Pop", {"answer"}), (QVariantList{0, ""}));
    }
    EXPECT_EQ(Call(*pop, "AddKeyValue", {"fail", "1"}).value(0).toInt(), 0);
    const QVariantList failed = Call(*pop, "Pop", {"answer"});
    EXPECT_EQ(failed.value(0).toInt(), 18005);
    EXPECT_TRUE(failed.value(1).toString().startsWith("Pop (answer) failed: Error '")) << failed.value(1).toString().toStdString();

    // The rule's session variables, through the session object; the contact data object.
    auto session = automation::CreateOleObject(QString::fromLatin1(SessionParamsProgId), progId);
    EXPECT_EQ(Call(*session, "GetParamByName", {"pops"}).value(0).toInt(), 3);
    EXPECT_EQ(Call(*session, "GetParamByName", {"LASTCONTACT"}).value(0).toString(), "B2");
    Call(*session, "SetParamByName", {"fromClient", 5});
    EXPECT_EQ(Call(*session, "GetParamByName", {"fromClient"}).value(0), QVariant(5));
    auto params = automation::CreateOleObject(QString::fromLatin1(ScriptParamsProgId), progId);
    Call(*params, "SetParamValue", {"a", "1"});
    Call(*params, "SetParamValue", {"A", "2"});
    EXPECT_EQ(Call(*params, "ParamByIndex", {0}).value(0), QVariant("2"));
    EXPECT_EQ(Call(*params, "ParamByName", {"none"}).value(0), QVariant(""));
}

TEST_F(VistrelProgramTest, RegistrationSwitchesWriteAndRemoveTheActivationFile)
{
    const QString file = automation::ActivationFilePath(QString::fromLatin1(VistrelProgId), true);
    EXPECT_EQ(RunToEnd({"-RegServerPerUser"}), 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("Name=QxVistrelLib.TQxVistrel\n"));
    EXPECT_TRUE(text.contains("Exec=" + QFileInfo(Program).absoluteFilePath() + " -automation\n")) << text.toStdString();
    f.close();
    EXPECT_EQ(RunToEnd({"/UNREGSERVERPERUSER"}), 0);
    EXPECT_FALSE(QFile::exists(file));
}

// "--help" and "--version" answer without starting; an unknown option is named on standard error
// and the program starts as before.
TEST_F(VistrelProgramTest, HelpVersionAndAnUnknownOption)
{
    for (const auto& [arg, out] : {std::pair{"--help", "Usage: vistrel "}, std::pair{"--version", "vistrel (Ixo Vistrel"}}) {
        SCOPED_TRACE(arg);
        QProcess p;
        p.start(Program, {QString::fromLatin1(arg)});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(p.readAllStandardOutput().contains(out));
    }

    first.setProcessChannelMode(QProcess::SeparateChannels);
    first.start(Program, {"--no-such-option"});
    ASSERT_TRUE(ixotest::waitFor([&] { return PortOpen(port); }));
    QByteArray err;
    ASSERT_TRUE(ixotest::waitFor([&] {
        err += first.readAllStandardError();
        return err.contains("vistrel: unknown option '--no-such-option'");
    })) << err.constData();
    httplib::Client c("127.0.0.1", port);
    const QByteArray body = "popString=" + QUrl::toPercentEncoding("terminate=1");
    EXPECT_EQ(c.Post("/", body.constData(), static_cast<size_t>(body.size()), "application/x-www-form-urlencoded")->status, 200);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(VistrelProgramTest, StartedByTheBusItEndsWithItsLastObject)
{
    // A bus of its own that finds Vistrel through the per-user activation file.
    ASSERT_EQ(RunToEnd({"/regserverperuser"}), 0);
    QProcess daemon;
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(daemon.waitForStarted());
    ASSERT_TRUE(daemon.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, "activation-test");
        ASSERT_TRUE(bus.isConnected());
        const QString service = QString::fromLatin1(VistrelProgId);
        auto call = [&](const QString& Path, const QString& Interface, const QString& Member, const QVariantList& Args) {
            QDBusMessage m = QDBusMessage::createMethodCall(service, Path, Interface, Member);
            m.setArguments(Args);
            return bus.call(m, QDBus::Block, 20000);
        };
        QDBusMessage r = call("/TQxVistrel", automation::FactoryInterface, "CreateInstance", {});
        ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        const QString path = r.arguments().value(0).value<QDBusObjectPath>().path();
        r = call(path, QString(), "InitializePop", {rule});
        EXPECT_EQ(r.arguments(), (QVariantList{0, "Initalization successful"}));
        EXPECT_EQ(r.signature(), "is");
        r = call(path, automation::ObjectInterface, "Release", {});
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage);
        const bool ended = ixotest::waitFor([&] { return !bus.interface()->isServiceRegistered(service).value(); });
        if (!ended) {
            const QDBusReply<uint> pid = bus.interface()->servicePid(service);
            if (pid.isValid())
                QProcess::execute("kill", {QString::number(pid.value())});
        }
        EXPECT_TRUE(ended);
    }
    QDBusConnection::disconnectFromBus("activation-test");
    daemon.terminate();
    daemon.waitForFinished(5000);
}

namespace {

// Whether a process has ended (gone, or a zombie waiting for its new parent).
bool Ended(qint64 Pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

} // namespace

TEST_F(VistrelProgramTest, StartedByTheBusItEndsWhenTheBusIsGone)
{
    ASSERT_EQ(RunToEnd({"/regserverperuser"}), 0);
    QProcess daemon;
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(daemon.waitForStarted());
    ASSERT_TRUE(daemon.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    qint64 pid = 0;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, "bus-gone-test");
        ASSERT_TRUE(bus.isConnected());
        const QString service = QString::fromLatin1(VistrelProgId);
        QDBusMessage m = QDBusMessage::createMethodCall(service, "/TQxVistrel", automation::FactoryInterface, "CreateInstance");
        QDBusMessage r = bus.call(m, QDBus::Block, 20000);
        ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        const QDBusReply<uint> p = bus.interface()->servicePid(service);
        ASSERT_TRUE(p.isValid());
        pid = p.value();
    }
    QDBusConnection::disconnectFromBus("bus-gone-test");
    // The object is still held: only the bus going away ends the program.
    daemon.terminate();
    daemon.waitForFinished(5000);
    const bool ended = ixotest::waitFor([&] { return Ended(pid); });
    if (!ended)
        QProcess::execute("kill", {QString::number(pid)});
    EXPECT_TRUE(ended);
}
