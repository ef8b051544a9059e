/*
 * Looks the automation class name up on the session bus and, when asked, starts the registering
 * program and waits for its result.
 */
#include "agent/core/PopRegistrationU.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <QProcess>

TPopRegistration::TPopRegistration(QString Folder, QString Program)
    : FFolder(std::move(Folder)), FProgram(std::move(Program))
{
}

bool TPopRegistration::IsRegistered()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QLatin1String(ClassName);
    if (bus.interface()->isServiceRegistered(name))
        return true;
    // Reached when nobody owns the name yet; a name the bus could start on demand counts too.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
}

int TPopRegistration::RunRegistration()
{
    const QString path = FFolder + QLatin1Char('/') + FProgram;
    const QFileInfo info(path);
    if (!info.exists())
        return 2;
    if (!info.isExecutable())
        return 5;
    QProcess p;
    p.setWorkingDirectory(FFolder);
    p.start(path, {QStringLiteral("/regserver")});
    if (!p.waitForStarted(30000))
        return p.error() == QProcess::FailedToStart ? 5 : 1;
    // With the start wait this can block the caller for up to 90 seconds. A run that outlasts its
    // wait is killed when p is destroyed.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return 1;
    return 33;
}
