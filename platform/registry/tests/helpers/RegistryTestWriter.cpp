// A second program writing into the user's hive: registry_test_writer PREFIX COUNT writes the
// values PREFIX0 .. PREFIX<COUNT-1> (each its own number) under HKCU\Software\Test, one write
// at a time, as a program using the registry does.
#include "platform/registry/Registry.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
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
