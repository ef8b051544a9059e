#pragma once
// A session bus of a test's own: a bus daemon whose configuration has a scratch folder as its only
// service folder, so that a test decides which programs the bus can start.

#include <gtest/gtest.h>

#include "testsupport/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Ends a thread that serves a bus object, then deletes the object. Qt's wait for a thread goes
// through its own locks, which the thread sanitizer does not see: without an edge it can see, the
// delete looks like a race with what the thread last wrote in the object. So the thread marks its
// end on an atomic as it finishes, and the wait's return reads the mark.
inline void EndThreadAndObject(QThread& Thread, QObject* Object)
{
    static std::atomic<int> ended{0};
    QObject::connect(&Thread, &QThread::finished, [] { ended.fetch_add(1, std::memory_order_release); });
    Thread.quit();
    Thread.wait();
    ended.load(std::memory_order_acquire);
    delete Object;
}

// A call from Client to Service, answered while this thread's loop runs. Done once the reply has
// been handled on this thread, not once it reached the bus's thread: the signals that arrived
// before it are then delivered too (both come here as posted events, in order of arrival).
inline QDBusMessage CallAndWait(QDBusConnection Client, const QString& Service, const QString& Path,
                                const QString& Interface, const QString& Member, const QVariantList& Args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(Service, Path, Interface, Member);
    m.setArguments(Args);
    QDBusPendingCall pending = Client.asyncCall(m, 60000);
    QDBusPendingCallWatcher watcher(pending);
    bool handled = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&] { handled = true; });
    EXPECT_TRUE(ixotest::waitFor([&] { return handled; }));
    return pending.reply();
}

inline void WriteText(const QString& Path, const QByteArray& Text)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Text);
}

// Child processes of the tests start with posix_spawn, not QProcess. QProcess's child shares the
// parent's memory until it executes the program and calls library functions in that time; under
// the thread sanitizer those calls change the parent thread's own state, so from then on that
// thread's locking goes unseen and every hand-over through a mutex reads as a race (or a later
// thread start is refused as "after a multi-threaded fork"). posix_spawn's child touches nothing
// the sanitizer watches.
class TChild {
public:
    TChild() = default;
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;
    ~TChild() { Stop(); }

    // Standard output and error come back through pipes when asked for; otherwise they are the
    // test's own. Standard input is a pipe held open until Finish or Stop, so a child that reads
    // it to its end (a client waiting to be let go) runs until then, whatever the test's own
    // standard input is.
    bool Start(const QString& Program, const QStringList& Args, bool CaptureOut, bool CaptureErr)
    {
        std::vector<std::string> text{Program.toStdString()};
        for (const QString& a : Args)
            text.push_back(a.toStdString());
        std::vector<char*> argv;
        for (std::string& t : text)
            argv.push_back(t.data());
        argv.push_back(nullptr);
        int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
        if (pipe2(in, O_CLOEXEC) != 0 || (CaptureOut && pipe2(out, O_CLOEXEC) != 0)
            || (CaptureErr && pipe2(err, O_CLOEXEC) != 0))
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        if (CaptureOut)
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (CaptureErr)
            posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        const int rc = posix_spawnp(&FPid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        for (int fd : {in[0], out[1], err[1]})
            if (fd >= 0)
                close(fd);
        FIn = in[1];
        FOut = out[0];
        FErr = err[0];
        if (rc != 0)
            FPid = -1;
        return rc == 0;
    }
    // One line of standard output (without its end), or empty once Ms pass or the output ends.
    QByteArray ReadLine(int Ms)
    {
        QDeadlineTimer deadline(Ms);
        for (;;) {
            const qsizetype end = FOutText.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = FOutText.left(end);
                FOutText.remove(0, end + 1);
                return line;
            }
            if (!Fill(FOut, FOutText, deadline))
                return QByteArray();
        }
    }
    // Waits for the end of both outputs and the program: its exit code, or -1 (killed on time-out).
    int Finish(int Ms, QByteArray* Out = nullptr, QByteArray* Err = nullptr)
    {
        CloseInput();
        QDeadlineTimer deadline(Ms);
        while ((FOut >= 0 && Fill(FOut, FOutText, deadline)) || (FErr >= 0 && Fill(FErr, FErrText, deadline))) {
        }
        const bool late = deadline.hasExpired();
        if (late)
            kill(FPid, SIGKILL);
        int status = 0;
        const pid_t pid = FPid;
        FPid = -1;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid || late)
            return -1;
        if (Out)
            *Out = FOutText;
        if (Err)
            *Err = FErrText;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Ends a program still running (SIGTERM, then SIGKILL after Ms).
    void Stop(int Ms = 10000)
    {
        CloseInput();
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            QDeadlineTimer deadline(Ms);
            int status = 0;
            while (waitpid(FPid, &status, WNOHANG) == 0) {
                if (deadline.hasExpired()) {
                    kill(FPid, SIGKILL);
                    waitpid(FPid, &status, 0);
                    break;
                }
                poll(nullptr, 0, 5);
            }
            FPid = -1;
        }
        for (int* fd : {&FOut, &FErr})
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
    }
    pid_t Pid() const { return FPid; }

private:
    void CloseInput()
    {
        if (FIn >= 0) {
            close(FIn);
            FIn = -1;
        }
    }

    // Reads what is there on Fd into Text; false once it ended (closed) or the deadline passed.
    static bool Fill(int& Fd, QByteArray& Text, const QDeadlineTimer& Deadline)
    {
        if (Fd < 0)
            return false;
        pollfd p{Fd, POLLIN, 0};
        const qint64 left = Deadline.remainingTime();
        if (left == 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = read(Fd, buf, sizeof buf);
        if (n <= 0) {
            close(Fd);
            Fd = -1;
            return false;
        }
        Text.append(buf, n);
        return true;
    }

    pid_t FPid = -1;
    int FIn = -1;
    int FOut = -1;
    int FErr = -1;
    QByteArray FOutText;
    QByteArray FErrText;
};

// A program run to its end: its exit code (-1: it did not end within Ms) and its outputs.
inline int RunProgram(const QString& Program, const QStringList& Args, QByteArray* Out, QByteArray* Err, int Ms = 60000)
{
    TChild c;
    if (!c.Start(Program, Args, true, true))
        return -1;
    return c.Finish(Ms, Out, Err);
}

// A session bus of its own: a configuration whose only service folder is in the scratch folder.
class TPrivateBus {
public:
    explicit TPrivateBus(const QString& Folder)
        : FServices(Folder + QStringLiteral("/services"))
        , FName(QStringLiteral("vistrelper-test-%1").arg(++FSerial))
    {
        QDir().mkpath(FServices);
        const QString config = Folder + QStringLiteral("/session.conf");
        WriteText(config, QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n  <type>session</type>\n  <keep_umask/>\n"
            "  <listen>unix:dir=%1</listen>\n  <servicedir>%2</servicedir>\n"
            "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n")
            .arg(Folder, FServices).toUtf8());
        if (!FDaemon.Start(QStringLiteral("dbus-daemon"),
                           {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")},
                           true, false))
            return;
        FAddress = QString::fromUtf8(FDaemon.ReadLine(60000)).trimmed();
        if (FAddress.isEmpty())
            return;
        FConnection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(FAddress, FName));
    }
    ~TPrivateBus()
    {
        FConnection.reset();
        QDBusConnection::disconnectFromBus(FName);
        FDaemon.Stop();
    }

    QString Address() const { return FAddress; }
    bool Up() const { return FConnection && FConnection->isConnected(); }
    QString Services() const { return FServices; }
    QDBusConnection& Connection() { return *FConnection; }
    // The name of the test's connection; the popper's objects are made on it.
    QString Name() const { return FName; }
    bool Owned(const QString& Service) { return FConnection->interface()->isServiceRegistered(Service).value(); }
    void Activated(const QString& Service, const QString& Exec)
    {
        WriteText(FServices + QStringLiteral("/") + Service + QStringLiteral(".service"),
                  QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(Service, Exec).toUtf8());
    }

private:
    static inline int FSerial = 0;
    QString FServices;
    QString FName;
    QString FAddress;
    TChild FDaemon;
    std::unique_ptr<QDBusConnection> FConnection;
};

