/*
 * Runs the identity provider as a child node process and puts a scripted browser in place of the
 * desktop's opener. The provider's constructor blocks until the child prints a JSON line with its
 * issuer and port, gives up or times out; its destructor ends the child. Opening a URL starts a
 * visit on another thread without waiting for it, and the result getters join that thread before
 * they read what it stored under the mutex.
 */
#include "testsupport/browser/SimOidc.h"

#include "testsupport/TestSupport.h"
#include "testsupport/BuildTree.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace ixotest {

QString SimOidcDir()
{
    return ixotest::inBuild(QStringLiteral(IXO_SIM_OIDC_DIR));
}

bool SimOidcInstalled()
{
    return QFile::exists(SimOidcDir() + QStringLiteral("/node_modules/oidc-provider/package.json"));
}

TSimOidcProvider::TSimOidcProvider(const QStringList& Extra)
{
    std::vector<std::string> text{"node", (SimOidcDir() + QStringLiteral("/provider.mjs")).toStdString()};
    for (const QString& a : Extra)
        text.push_back(a.toStdString());
    std::vector<char*> argv;
    // The pointers are taken once the vector is complete: a later push_back could move the strings
    // and leave them dangling.
    for (std::string& t : text)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    int out[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes as its
    // standard output lacks the flag and survives.
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, read() returns 0 once the child exits, instead of the
    // loop waiting out the deadline.
    close(out[1]);
    FOut = out[0];
    if (rc != 0)
        return;
    FPid = pid;

    // The first line of its output names the issuer, once it listens.
    QByteArray line;
    const QDeadlineTimer deadline(60000);
    while (!line.contains('\n') && !deadline.hasExpired()) {
        pollfd p{FOut, POLLIN, 0};
        // A timeout or an interrupted poll just tries again, until the 60 s are over.
        if (poll(&p, 1, int(qMin<qint64>(deadline.remainingTime(), 1000))) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = read(FOut, buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, n);
    }
    const QJsonObject info = QJsonDocument::fromJson(line.left(line.indexOf('\n'))).object();
    FIssuer = info.value(QStringLiteral("issuer")).toString();
    FPort = info.value(QStringLiteral("port")).toInt();
}

TSimOidcProvider::~TSimOidcProvider()
{
    // FPid stays -1 unless the spawn succeeded, and kill() with -1 would signal every process it
    // may reach.
    if (FPid > 0) {
        kill(FPid, SIGTERM);
        int status = 0;
        // waitpid() gives 0 while the child runs, its pid once reaped and -1 on an error, so the
        // last two both end the wait. After 10 s SIGKILL follows, and the blocking waitpid()
        // leaves no zombie.
        if (!waitFor([this, &status] { return waitpid(FPid, &status, WNOHANG) != 0; }, std::chrono::milliseconds(10000))) {
            kill(FPid, SIGKILL);
            waitpid(FPid, &status, 0);
        }
    }
    if (FOut >= 0)
        close(FOut);
}

bool TBrowserOpener::Open(const QUrl& Url)
{
    ++FOpened;
    if (!Act)
        return true;
    // An earlier visit must end first, since reset() destroys its QThread object.
    Join();
    FThread.reset(QThread::create([this, Url] {
        // Created inside the thread, because a network manager works only in the thread it belongs
        // to.
        ScriptedBrowser browser(Login);
        if (Script)
            Script(browser);
        const int status = browser.Visit(Url);
        // Locked only after the visit, so the mutex isn't held during network waits.
        std::lock_guard lock(FMutex);
        FRequested += browser.Requested();
        FLastStatus = status;
    }));
    FThread->start();
    return true;
}

void TBrowserOpener::Join()
{
    if (FThread)
        FThread->wait();
}

QList<QUrl> TBrowserOpener::Requested()
{
    Join();
    std::lock_guard lock(FMutex);
    return FRequested;
}

int TBrowserOpener::LastStatus()
{
    Join();
    std::lock_guard lock(FMutex);
    return FLastStatus;
}

} // namespace ixotest
