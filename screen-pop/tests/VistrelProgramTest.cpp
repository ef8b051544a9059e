// The vistrel program itself: single instance with forwarding, automation over the session bus,
// "terminate", the registration switches and bus activation.

#include "platform/registry/tests/TempHives.h"

#include "platform/automation/Automation.h"
#include "platform/singleinstance/SingleInstance.h"
#include "screen-pop/UnitQxVistrel.h"
#include "screen-pop/tests/VistrelPopHelpers.h"
#include "screen-pop/tests/VistrelProgramHelpers.h"
#include "testsupport/BuildTree.h"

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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace poptest;

namespace {

// Under a sanitizer the resident size measures its runtime (AddressSanitizer's quarantine keeps
// freed memory, ThreadSanitizer's shadow grows with every byte touched and slows the large
// requests many times over): the memory cases say nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kSanitizedMemory = "AddressSanitizer holds freed memory in quarantine";
#elif defined(__SANITIZE_THREAD__)
constexpr const char* kSanitizedMemory = "ThreadSanitizer's shadow memory counts in the resident size";
#else
constexpr const char* kSanitizedMemory = nullptr;
#endif

const QString Program = ixotest::inBuild(QStringLiteral(VISTREL_PROGRAM));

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

    void LargeFormsAtOnce(bool Chunked);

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

namespace {

// A process's memory as the kernel counts it, in KiB: "VmRSS" resident now, "VmHWM" at its peak.
long MemoryKb(qint64 Pid, const std::string& Field)
{
    std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(Field + ":", 0) == 0)
            return std::stol(line.substr(Field.size() + 1));
    return 0;
}

// A form with one field, "popString".
std::string PopForm(const QString& PopString) { return ("popString=" + QUrl::toPercentEncoding(PopString)).toStdString(); }

// POSTs a form the way the browser does, on a connection of its own, with its length or
// (Chunked) in chunks of 1 MiB; the answer's status, or 0 when the connection ended first.
int PostForm(int Port, const std::string& Body, bool Chunked = false)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(Port));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    int status = 0;
    const auto sendAll = [s](const char* Data, size_t Size) {
        for (size_t done = 0; done < Size;) {
            const ssize_t n = ::send(s, Data + done, Size - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    };
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string request = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                    "Content-Type: application/x-www-form-urlencoded\r\n"
                                    + (Chunked ? std::string("Transfer-Encoding: chunked\r\n")
                                               : "Content-Length: " + std::to_string(Body.size()) + "\r\n")
                                    + "\r\n";
        bool sent = sendAll(request.data(), request.size());
        if (!Chunked) {
            sent = sent && sendAll(Body.data(), Body.size());
        } else {
            for (size_t done = 0; sent && done < Body.size();) {
                const size_t piece = std::min<size_t>(1u << 20, Body.size() - done);
                char head[32];
                std::snprintf(head, sizeof head, "%zx\r\n", piece);
                sent = sendAll(head, std::strlen(head)) && sendAll(Body.data() + done, piece) && sendAll("\r\n", 2);
                done += piece;
            }
            sent = sent && sendAll("0\r\n\r\n", 5);
        }
        std::string answer;
        char buf[256];
        for (ssize_t n; answer.find("\r\n") == std::string::npos && (n = ::recv(s, buf, sizeof buf, 0)) > 0;)
            answer.append(buf, size_t(n));
        if (answer.rfind("HTTP/1.1 ", 0) == 0)
            status = std::atoi(answer.c_str() + 9);
    }
    ::close(s);
    return status;
}

} // namespace

// Vistrel runs all day in the tray: a large request leaves nothing behind. Sixty requests of 2 MiB
// each, of the kinds a browser or a broken agent sends (one without chunk items, a first chunk
// that is gathered, a last chunk whose message lacks the contact keys, a whole pop carrying a
// large item that the rule runs on), then the next ordinary pop (the latest pop's items stay with
// the pop object and the key list until the next one): the program's resident memory comes back
// to within 10% of its resting size.
TEST_F(VistrelProgramTest, MemoryReturnsToItsRestingSizeAfterLargeRequests)
{
    if (kSanitizedMemory)
        GTEST_SKIP() << kSanitizedMemory;
    StartFirst();
    const qint64 pid = first.processId();
    // At rest: one small pop handled, so the pop worker runs.
    ASSERT_EQ(PostForm(port, PopForm(Chunk("0", "true", Base64(ContactData("R", "answer"))))), 200);
    ASSERT_TRUE(ixotest::waitFor([&] { return SessionPops() == 1; }));
    const long rest = MemoryKb(pid, "VmRSS");

    const int size = 2 << 20;
    const QString bulk(size, 'A');
    const std::string forms[] = {
        PopForm(bulk),
        PopForm("seqNo=0;complete=false;data=" + bulk),
        PopForm("seqNo=1;complete=true;data=" + bulk),
        PopForm(Chunk("0", "true", Base64(ContactData("L", "answer", {"note=" + QString(size * 3 / 4, 'n')})))),
    };
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(PostForm(port, forms[i % 4]), 200) << i;
    ASSERT_EQ(PostForm(port, PopForm(Chunk("0", "true", Base64(ContactData("N", "answer"))))), 200);
    ASSERT_TRUE(ixotest::waitFor([&] { return SessionPops() == 1 + 15 + 1; }));
    long now = 0;
    EXPECT_TRUE(ixotest::waitFor([&] { return (now = MemoryKb(pid, "VmRSS")) <= rest + rest / 10; }))
        << "resting " << rest << " KiB, after the large requests " << now << " KiB";
    std::printf("Vistrel's memory: resting %ld KiB, after 60 requests of 2 MiB %ld KiB (peak %ld KiB)\n", rest, now,
                MemoryKb(pid, "VmHWM"));
}

// Thirty-two forms of 15 MiB at once: the listener holds at most MaxBodiesInFlight of them (the
// others are read, dropped and answered 503), so the program's peak stays within 256 MiB of its
// resting size (unbounded, it took gigabytes); some of them are served, it goes on serving, and
// its memory comes back. On a loaded machine a client that stalls longer than the listener's read
// time-out (2 s) is cut off (no answer, or 400).
void VistrelProgramTest::LargeFormsAtOnce(bool Chunked)
{
    StartFirst();
    const qint64 pid = first.processId();
    ASSERT_EQ(PostForm(port, PopForm(Chunk("0", "true", Base64(ContactData("R", "answer"))))), 200);
    ASSERT_TRUE(ixotest::waitFor([&] { return SessionPops() == 1; }));
    const long rest = MemoryKb(pid, "VmRSS");

    const std::string form = PopForm("seqNo=0;complete=false;data=" + QString(15 << 20, 'A'));
    std::vector<int> status(32);
    std::vector<std::thread> clients;
    for (int i = 0; i < 32; ++i)
        clients.emplace_back([&, i] { status[size_t(i)] = PostForm(port, form, Chunked); });
    for (std::thread& t : clients)
        t.join();
    const long peak = MemoryKb(pid, "VmHWM");
    int served = 0;
    int busy = 0;
    for (int s : status) {
        EXPECT_TRUE(s == 200 || s == 503 || s == 400 || s == 0) << s;
        served += s == 200 ? 1 : 0;
        busy += s == 503 ? 1 : 0;
    }
    const int cutOff = 32 - served - busy;
    EXPECT_TRUE(served >= 1 || cutOff > 0) << busy << " answered 503";
    EXPECT_LT(peak - rest, 256 * 1024) << "resting " << rest << " KiB, peak " << peak << " KiB";

    // Still serving, and back to rest once the gathered chunk is gone.
    ASSERT_EQ(PostForm(port, PopForm(Chunk("0", "true", Base64(ContactData("A", "answer"))))), 200);
    ASSERT_TRUE(ixotest::waitFor([&] { return SessionPops() == 2; }));
    long now = 0;
    EXPECT_TRUE(ixotest::waitFor([&] { return (now = MemoryKb(pid, "VmRSS")) <= rest + rest / 10; }))
        << "resting " << rest << " KiB, after " << now << " KiB";
    std::printf("Vistrel's memory: resting %ld KiB, peak under 32 forms of 15 MiB at once%s %ld KiB (%d served, %d answered "
                "503, %d cut off), after %ld KiB\n",
                rest, Chunked ? " (chunked)" : "", peak, served, busy, cutOff, now);
}

TEST_F(VistrelProgramTest, LargeFormsAtOnceStayUnderTheMemoryLimit)
{
    if (kSanitizedMemory)
        GTEST_SKIP() << kSanitizedMemory;
    LargeFormsAtOnce(false);
}

// Chunked, their sizes unknown until their ends: the earliest are served (all were refused once,
// as they grew together).
TEST_F(VistrelProgramTest, LargeChunkedFormsAtOnceStayUnderTheMemoryLimit)
{
    if (kSanitizedMemory)
        GTEST_SKIP() << kSanitizedMemory;
    LargeFormsAtOnce(true);
}

// A rule stopped for the memory it took, an array grown without end, leaves none of it behind once
// its pop has failed (it stayed until the next pop): held in the rule's function or at its global
// level. The answer from the session comes after the pop, the bus's calls being held meanwhile.
TEST_F(VistrelProgramTest, AStoppedRuleLeavesNoMemoryBehind)
{
    if (kSanitizedMemory)
        GTEST_SKIP() << kSanitizedMemory;
    WriteFile(rule, R"(
var kept = [];
function Vistrel() {
  var n = SessionParams.GetParamByName("pops");
  SessionParams.SetParamByName("pops", (n === "" ? 0 : n) + 1);
  var grow = ParamByName("grow"), mine = [];
  if (grow === "") return;
  for (var i = 0; ; ++i) (grow === "global" ? kept : mine).push("x".repeat(64) + i);
}
)");
    StartFirst();
    const qint64 pid = first.processId();
    ASSERT_EQ(PostForm(port, PopForm(Chunk("0", "true", Base64(ContactData("R", "answer"))))), 200);
    ASSERT_TRUE(ixotest::waitFor([&] { return SessionPops() == 1; }));
    const long rest = MemoryKb(pid, "VmRSS");
    int pops = 1;
    for (const char* where : {"local", "global"}) {
        SCOPED_TRACE(where);
        // The peak from here on.
        std::ofstream(std::string("/proc/") + std::to_string(pid) + "/clear_refs") << "5";
        const QString grow = QStringLiteral("grow=") + QLatin1String(where);
        ASSERT_EQ(PostForm(port, PopForm(Chunk("0", "true", Base64(ContactData("G", "answer", {grow}))))), 200);
        ++pops;
        ASSERT_TRUE(ixotest::waitFor([&] { return SessionPops() == pops; }));
        const long peak = MemoryKb(pid, "VmHWM");
        long now = 0;
        EXPECT_TRUE(ixotest::waitFor([&] { return (now = MemoryKb(pid, "VmRSS")) <= rest + 64 * 1024; }))
            << "resting " << rest << " KiB, after the stopped rule " << now << " KiB";
        EXPECT_GT(peak - rest, 128 * 1024) << "the rule did not grow: peak " << peak << " KiB";
        std::printf("Vistrel's memory: resting %ld KiB, a rule stopped while growing a %s array: peak %ld KiB, after %ld KiB\n",
                    rest, where, peak, now);
    }
}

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

// Every registration is the user's own, in the user's data folder, whoever runs it (root
// included): the system's data folders are the package's.
TEST_F(VistrelProgramTest, RegistrationSwitchesWriteAndRemoveTheActivationFile)
{
    ixotest::ScopedEnv dataDirs("XDG_DATA_DIRS", QFile::encodeName(hives.Path("system")));
    const QString file = automation::ActivationFilePath(QString::fromLatin1(VistrelProgId), true);
    for (const auto& [reg, unreg] : {std::pair{"-RegServerPerUser", "/UNREGSERVERPERUSER"}, std::pair{"/regserver", "/unregserver"}}) {
        SCOPED_TRACE(reg);
        EXPECT_EQ(RunToEnd({reg}), 0);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.contains("Name=QxVistrelLib.TQxVistrel\n"));
        EXPECT_TRUE(text.contains("Exec=" + QFileInfo(Program).absoluteFilePath() + " -automation\n")) << text.toStdString();
        f.close();
        EXPECT_FALSE(QFileInfo::exists(hives.Path("system")));
        EXPECT_EQ(RunToEnd({unreg}), 0);
        EXPECT_FALSE(QFile::exists(file));
    }
}

// "-h", "--help" and "--version" answer without starting and without a display; an unknown option
// ("-x", or "/?" as Windows writes it) is named on standard error and ends the program with 2 before anything starts (no forwarding,
// no registration); Qt's own options go to Qt.
TEST_F(VistrelProgramTest, HelpVersionAndAnUnknownOption)
{
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        noDisplay.remove(QString::fromLatin1(name));
    const struct {
        QStringList Args;
        int Code;
        const char* Out;
        const char* Err;
    } rows[] = {
        {{"--help"}, 0, "Usage: vistrel ", ""},
        {{"-h"}, 0, "Usage: vistrel ", ""},
        {{"--version"}, 0, "vistrel (Ixo Vistrel", ""},
        {{"--no-such-option"}, 2, "", "vistrel: unknown option '--no-such-option'"},
        {{"/regserver", "-x"}, 2, "", "vistrel: unknown option '-x'"},
        {{"/?"}, 2, "", "vistrel: unknown option '/?'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Args.join(' ').toStdString());
        QProcess p;
        p.setProcessEnvironment(noDisplay);
        p.start(Program, row.Args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), row.Code);
        EXPECT_TRUE(p.readAllStandardOutput().contains(row.Out));
        EXPECT_TRUE(p.readAllStandardError().contains(row.Err));
    }
    EXPECT_FALSE(QFile::exists(automation::ActivationFilePath(QString::fromLatin1(VistrelProgId), true)));

    // A Qt option with its value is no pop request.
    first.setProcessChannelMode(QProcess::SeparateChannels);
    first.start(Program, {"-platform", "offscreen"});
    ASSERT_TRUE(ixotest::waitFor([&] { return PortOpen(port); }));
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
