/*
 * Checks the names and the administrator test of TTessalySystem against the real operating system.
 * The administrator part points the machine hive at paths in a temporary folder and varies the
 * permissions of file and folder. Those checks run as an unprivileged user, because root is not
 * held back by permission bits.
 */
#include "config-utility/TessalySystem.h"

#include "platform/registry/tests/TempHives.h"
#include "testsupport/AsUnprivilegedUser.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// This file's own names, apart from those of the test files compiled with it.
namespace TessalySystemTestFile {

namespace {

TEST(TessalySystemTest, NamesAndTheAdministratorByTheMachineHivesRights)
{
    TTessalySystem sys;
    EXPECT_FALSE(sys.GetComputerNameText().isEmpty());
    EXPECT_FALSE(sys.GetUserNameText().isEmpty());
    if (::geteuid() == 0) {
        EXPECT_TRUE(sys.IsUserAdmin()) << "root edits the machine's settings whatever the hive's rights";
    }
    // Who is not root is an administrator exactly where the machine hive may be replaced.
    ixotest::AsUnprivilegedUser([] {
        TTessalySystem sys;
        ASSERT_NE(::geteuid(), 0u);
        // A user id without a password entry is allowed for: the user name is then expected to be
        // empty.
        const passwd* pw = ::getpwuid(::geteuid());
        EXPECT_EQ(sys.GetUserNameText(), pw ? QString::fromLocal8Bit(pw->pw_name) : QString());
        ixotest::TempFolder dir;
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkdir(QStringLiteral("w"));
        QDir(dir.path()).mkdir(QStringLiteral("ro"));
        {
            // The variable redirects the machine hive for this block, and the same sys object is
            // asked again after each change, so its answer must follow the current state.
            ixotest::ScopedEnv hklm("IXO_REGISTRY_HKLM", QFile::encodeName(dir.path(QStringLiteral("w/HKLM.reg"))));
            EXPECT_TRUE(sys.IsUserAdmin()) << "a writable folder without the hive";
            QFile f(dir.path(QStringLiteral("w/HKLM.reg")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            EXPECT_TRUE(sys.IsUserAdmin()) << "a writable folder and hive";
            ::chmod(QFile::encodeName(f.fileName()).constData(), 0444);
            // Mode 0444 takes away the write permission of the file while its folder stays
            // writable; the file's own rights decide.
            EXPECT_FALSE(sys.IsUserAdmin()) << "the file itself is not writable";
        }
        {
            // A hive in a folder still to be made counts by the nearest folder that exists.
            ixotest::ScopedEnv hklm("IXO_REGISTRY_HKLM", QFile::encodeName(dir.path(QStringLiteral("w/new/HKLM.reg"))));
            // "new" does not exist, so the writable "w" above it decides.
            EXPECT_TRUE(sys.IsUserAdmin());
        }
        ::chmod(QFile::encodeName(dir.path(QStringLiteral("ro"))).constData(), 0555);
        {
            ixotest::ScopedEnv hklm("IXO_REGISTRY_HKLM", QFile::encodeName(dir.path(QStringLiteral("ro/HKLM.reg"))));
            // Mode 0555 lets the folder be entered and listed, but no file can be created in it.
            EXPECT_FALSE(sys.IsUserAdmin()) << "the hive's folder is not writable";
        }
        {
            ixotest::ScopedEnv hklm("IXO_REGISTRY_HKLM",
                                    QFile::encodeName(dir.path(QStringLiteral("ro/sub/HKLM.reg"))));
            // "sub" is missing, so the search goes up to "ro", which refuses writing.
            EXPECT_FALSE(sys.IsUserAdmin()) << "nor the nearest folder that exists";
        }
        ::chmod(QFile::encodeName(dir.path(QStringLiteral("ro"))).constData(), 0755);
    });
}

} // namespace

} // namespace TessalySystemTestFile
