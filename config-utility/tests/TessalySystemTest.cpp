#include "config-utility/TessalySystem.h"

#include "platform/registry/tests/TempHives.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(TessalySystemTest, NamesAndTheAdministratorByTheMachineHivesRights)
{
    TTessalySystem sys;
    EXPECT_FALSE(sys.GetComputerNameText().isEmpty());
    EXPECT_FALSE(sys.GetUserNameText().isEmpty());
    if (::geteuid() == 0) {
        EXPECT_TRUE(sys.IsUserAdmin());
        GTEST_SKIP() << "root writes every folder";
    }
    ixotest::TempFolder dir;
    QDir(dir.path()).mkdir(QStringLiteral("w"));
    QDir(dir.path()).mkdir(QStringLiteral("ro"));
    {
        ixotest::ScopedEnv hklm("IXO_REGISTRY_HKLM", QFile::encodeName(dir.path(QStringLiteral("w/HKLM.reg"))));
        EXPECT_TRUE(sys.IsUserAdmin());
        QFile f(dir.path(QStringLiteral("w/HKLM.reg")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ::chmod(QFile::encodeName(f.fileName()).constData(), 0444);
        EXPECT_FALSE(sys.IsUserAdmin()) << "the file itself is not writable";
    }
    ::chmod(QFile::encodeName(dir.path(QStringLiteral("ro"))).constData(), 0555);
    ixotest::ScopedEnv hklm("IXO_REGISTRY_HKLM", QFile::encodeName(dir.path(QStringLiteral("ro/HKLM.reg"))));
    EXPECT_FALSE(sys.IsUserAdmin());
    ::chmod(QFile::encodeName(dir.path(QStringLiteral("ro"))).constData(), 0755);
}

} // namespace
