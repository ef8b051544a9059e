#pragma once
// The single sign-on peers of a test: the identity provider of sim/oidc as a child process on a
// free loopback port, and the desktop's opener replaced by a scripted browser that runs on a
// thread of its own (the log-in blocks the thread that opens the page).

#include "platform/shell/ShellU.h"
#include "testsupport/browser/ScriptedBrowser.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

namespace ixotest {

// sim/oidc's folder, and whether its packages are installed (scripts/setup).
QString SimOidcDir();
bool SimOidcInstalled();

// node provider.mjs with Extra arguments; Issuer() is empty when it did not start. Started with
// posix_spawn, not QProcess: a forked child would hide the test thread's locking from the thread
// sanitizer from then on.
class TSimOidcProvider {
public:
    explicit TSimOidcProvider(const QStringList& Extra = {});
    ~TSimOidcProvider();
    TSimOidcProvider(const TSimOidcProvider&) = delete;
    TSimOidcProvider& operator=(const TSimOidcProvider&) = delete;
    const QString& Issuer() const { return FIssuer; }
    int Port() const { return FPort; }

private:
    int FPid = -1;
    int FOut = -1; // kept open: the provider may write again
    QString FIssuer;
    int FPort = 0;
};

class TBrowserOpener : public IShellOpener {
public:
    // Runs on the browser's thread before the visit (to set hooks or another login).
    std::function<void(ScriptedBrowser&)> Script;
    // False: the browser never acts on the page.
    bool Act = true;
    QString Login = QStringLiteral("agent");

    ~TBrowserOpener() override { Join(); }
    bool Open(const QUrl& Url) override;
    bool OpenWith(const QUrl&) override { return false; }
    void Join();
    int Opened() const { return FOpened; }
    // Every URL the browser requested, once it is done.
    QList<QUrl> Requested();
    int LastStatus();

private:
    std::unique_ptr<QThread> FThread;
    std::mutex FMutex;
    QList<QUrl> FRequested;
    int FLastStatus = 0;
    int FOpened = 0;
};

} // namespace ixotest
