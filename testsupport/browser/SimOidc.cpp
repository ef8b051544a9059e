#include "testsupport/browser/SimOidc.h"

#include "testsupport/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace ixotest {

QString SimOidcDir()
{
    return QStringLiteral(IXO_SIM_OIDC_DIR);
}

bool SimOidcInstalled()
{
    return QFile::exists(SimOidcDir() + QStringLiteral("/node_modules/oidc-provider/package.json"));
}

TSimOidcProvider::TSimOidcProvider(const QStringList& Extra)
{
    FProcess.setWorkingDirectory(SimOidcDir());
    FProcess.start(QStringLiteral("node"), QStringList{QStringLiteral("provider.mjs")} + Extra);
    if (!FProcess.waitForStarted(30000))
        return;
    waitFor([this] { return FProcess.canReadLine() || FProcess.state() == QProcess::NotRunning; });
    const QJsonObject info = QJsonDocument::fromJson(FProcess.readLine()).object();
    FIssuer = info.value(QStringLiteral("issuer")).toString();
    FPort = info.value(QStringLiteral("port")).toInt();
}

TSimOidcProvider::~TSimOidcProvider()
{
    FProcess.terminate();
    if (!FProcess.waitForFinished(10000))
        FProcess.kill();
    FProcess.waitForFinished(10000);
}

bool TBrowserOpener::Open(const QUrl& Url)
{
    ++FOpened;
    if (!Act)
        return true;
    Join();
    FThread.reset(QThread::create([this, Url] {
        ScriptedBrowser browser(Login);
        if (Script)
            Script(browser);
        const int status = browser.Visit(Url);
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
