// A second program writing into the user's hive.
//   registry_test_writer PREFIX COUNT  writes the values PREFIX0 .. PREFIX<COUNT-1> (each its
//                                      own number) under HKCU\Software\Test, one write at a
//                                      time, as a program using the registry does;
//   registry_test_writer hold          takes the hive's write lock, says "locked" on standard
//                                      output and keeps the lock until it is killed.
#include "platform/registry/Registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == QLatin1String("hold")) {
        // As a writer holds it: an exclusive kernel lock on the hive's lock file.
        const QByteArray lockPath = QFile::encodeName(TRegistry::HivePath(HKEY_CURRENT_USER) + QStringLiteral(".lock"));
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
            std::perror("lock");
            return 1;
        }
        std::fputs("locked\n", stdout);
        std::fflush(stdout);
        for (;;)
            ::pause();
        return 1;
    }
    if (args.size() != 3)
        return 2;
    const QString prefix = args[1];
    const int count = args[2].toInt();
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey(QStringLiteral("Software\\Test"), true)) {
        std::fprintf(stderr, "cannot open the key\n");
        return 1;
    }
    try {
        for (int i = 0; i < count; ++i)
            reg.WriteInteger(prefix + QString::number(i), i);
    } catch (const ERegistryException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
