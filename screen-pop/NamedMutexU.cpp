/*
 * Claims a name by holding an exclusive lock on a file for as long as the object lives; a creator
 * that cannot get the lock reports the name as taken.
 */
#include "screen-pop/NamedMutexU.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString RuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime;
    const QString folder = QDir::tempPath() + QStringLiteral("/ixo-") + QString::number(getuid());
    mkdir(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

} // namespace

TNamedMutex::TNamedMutex(const QString& Name) : FPath(RuntimeFolder() + QLatin1Char('/') + Name + QStringLiteral(".lock"))
{
    // Without O_CLOEXEC a program started from this one would inherit the descriptor and could
    // keep the lock after this process ends.
    FFd = open(QFile::encodeName(FPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FFd < 0)
        return; // no way to tell: behave as the first instance
    // LOCK_NB makes a held lock fail at once instead of waiting for its holder.
    if (flock(FFd, LOCK_EX | LOCK_NB) != 0) {
        FExisted = true;
        close(FFd);
        FFd = -1;
    }
}

TNamedMutex::~TNamedMutex()
{
    // Closing the descriptor gives up the lock; the file itself stays for the next creator.
    if (FFd >= 0)
        close(FFd);
}
