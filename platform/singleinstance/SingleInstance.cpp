/*
 * Keeps one holder per user and name with a lock file and lets later starts reach that holder
 * through a local socket. Acquire takes the lock first and only then replaces the socket, since
 * owning the lock is what entitles a process to delete it. NotifyHolder, meant for a start whose
 * Acquire returned false, writes FName; OnConnection gathers the bytes of each connection and
 * emits RestoreRequested when they equal it.
 */
#include "platform/singleinstance/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace singleinstance {

TSingleInstance::TSingleInstance(const QString& Name, QObject* Parent) : QObject(Parent), FName(Name) {}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::Folder()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        return QString();
    const QString dir = base + QStringLiteral("/ixo");
    // The result of mkdir is not looked at, since the folder may exist already; the lstat check
    // decides. It does not follow a symbolic link, so a link under this name fails S_ISDIR.
    const QByteArray path = QFile::encodeName(dir);
    ::mkdir(path.constData(), 0700);
    struct stat st {};
    // Ours and private, or not used at all.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return QString();
    // A mode of 0750 leaves 0050 here and is tightened to 0700.
    if ((st.st_mode & 0077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return QString();
    return dir;
}

QString TSingleInstance::SocketPath() const
{
    const QString dir = Folder();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/%1-%2.sock").arg(FName).arg(::geteuid());
}

bool TSingleInstance::Acquire(bool Listen)
{
    const QString dir = Folder();
    if (dir.isEmpty())
        return true; // no private place: start as the only instance
    // The lock lasts as long as FLock does, since QLockFile releases it when destroyed.
    FLock = std::make_unique<QLockFile>(dir + QStringLiteral("/%1.lock").arg(FName));
    FLock->setStaleLockTime(0);
    if (!FLock->tryLock(0)) {
        FLock.reset();
        return false;
    }
    if (!Listen)
        return true;
    // The lock is ours: a socket left by a holder that died goes.
    const QString socket = SocketPath();
    QLocalServer::removeServer(socket);
    FServer = std::make_unique<QLocalServer>();
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer.get(), &QLocalServer::newConnection, this, &TSingleInstance::OnConnection);
    FServer->listen(socket);
    return true;
}

void TSingleInstance::OnConnection()
{
    while (QLocalSocket* c = FServer->nextPendingConnection()) {
        connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
        connect(c, &QLocalSocket::readyRead, this, [this, c] {
            const QByteArray word = FName.toUtf8();
            // A word may arrive in pieces, so the bytes so far are kept on the socket: "QxAg"
            // waits there until "entMutex" completes it.
            QByteArray got = c->property("ixoBuffer").toByteArray() + c->readAll();
            if (got.size() > word.size()) {
                c->abort(); // anything else is ignored
                return;
            }
            if (got == word) {
                c->setProperty("ixoBuffer", QByteArray());
                c->disconnectFromServer();
                Q_EMIT RestoreRequested();
                return;
            }
            c->setProperty("ixoBuffer", got);
        });
    }
}

bool TSingleInstance::NotifyHolder(int TimeoutMs)
{
    const QString socket = SocketPath();
    if (socket.isEmpty())
        return false;
    QLocalSocket c;
    c.connectToServer(socket);
    if (!c.waitForConnected(TimeoutMs))
        return false;
    c.write(FName.toUtf8());
    // True means the bytes left through the socket, not that the holder has acted on them.
    const bool ok = c.waitForBytesWritten(TimeoutMs);
    c.disconnectFromServer();
    return ok;
}

} // namespace singleinstance
