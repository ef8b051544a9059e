/*
 * Tests that a write batch on one root's hive keeps its writes in memory, shows them to reads in
 * the same process and changes the file only through Commit. The helpers open a TRegistry of their
 * own for each read or write, so a value passes from one to the other through the shared hive and
 * not through one object's state. File contents are read separately from registry values, because
 * during a batch the two are meant to differ. The remaining tests cover the writability checks,
 * which must leave no trace, and the environment list behind path expansion.
 */
#include "platform/registry/RegHive.h"
#include "platform/registry/Registry.h"
#include "platform/registry/WinPath.h"
#include "platform/registry/tests/TempHives.h"
#include "testsupport/AsUnprivilegedUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// This file's own names, apart from those of the test files compiled with it.
namespace RegistryBatchTestFile {

namespace {

QByteArray ReadFile(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The "<no key>" text keeps a missing key apart from a missing value, which ReadString gives as
// empty text.
QString ReadValue(HKEY Root, const QString& Key, const QString& Name)
{
    TRegistry reg(KEY_READ);
    reg.SetRootKey(Root);
    if (!reg.OpenKeyReadOnly(Key))
        return QStringLiteral("<no key>");
    return reg.ReadString(Name);
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper; the
// calling test runs on.
void WriteValue(HKEY Root, const QString& Key, const QString& Name, const QString& Value)
{
    TRegistry reg;
    reg.SetRootKey(Root);
    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteString(Name, Value);
}

// GoogleTest builds a new fixture for each test, so each one gets its own FHives.
class RegistryBatchTest : public ::testing::Test {
protected:
    TTempHives FHives;
};

TEST_F(RegistryBatchTest, WritesAreHeldAndSeenUntilOneCommitReplacesTheHive)
{
    // Written outside a batch, so the file exists beforehand, with a value to delete and an inode
    // to compare.
    WriteValue(HKEY_LOCAL_MACHINE, QStringLiteral("\\Software\\Ixo"), QStringLiteral("Old"), QStringLiteral("1"));
    const QByteArray before = ReadFile(FHives.HklmPath());
    struct stat st0 {};
    ASSERT_EQ(::stat(QFile::encodeName(FHives.HklmPath()).constData(), &st0), 0);
    {
        TRegWriteBatch batch(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(batch.Active()) << batch.Error().toStdString();
        WriteValue(HKEY_LOCAL_MACHINE, QStringLiteral("\\Software\\Ixo\\Connections\\Main"), QStringLiteral("A"), QStringLiteral("x"));
        TRegistry del;
        del.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(del.OpenKey(QStringLiteral("\\Software\\Ixo"), false));
        // A deletion is held like a write: the reads below must miss "Old" while the file still
        // has it.
        EXPECT_TRUE(del.DeleteValue(QStringLiteral("Old")));
        // Reads in this process see the batch; the file is untouched.
        EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, QStringLiteral("\\Software\\Ixo\\Connections\\Main"), QStringLiteral("A")), QStringLiteral("x"));
        // Empty text, not "<no key>", shows that the value is gone while its key stayed.
        EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, QStringLiteral("\\Software\\Ixo"), QStringLiteral("Old")), QString());
        EXPECT_EQ(ReadFile(FHives.HklmPath()), before);
        // The other root is not part of it.
        WriteValue(HKEY_CURRENT_USER, QStringLiteral("\\Software\\Ixo"), QStringLiteral("U"), QStringLiteral("u"));
        // This write reaches its file at once, although the HKEY_LOCAL_MACHINE batch is still
        // open.
        EXPECT_TRUE(ReadFile(FHives.HkcuPath()).contains("\"U\"=\"u\""));
        ASSERT_TRUE(batch.Commit()) << batch.Error().toStdString();
    }
    const QByteArray after = ReadFile(FHives.HklmPath());
    EXPECT_TRUE(after.contains("\"A\"=\"x\""));
    EXPECT_FALSE(after.contains("\"Old\""));
    struct stat st1 {};
    ASSERT_EQ(::stat(QFile::encodeName(FHives.HklmPath()).constData(), &st1), 0);
    // Renaming a new file over the path brings another inode, whereas writing into the old file
    // would keep st_ino.
    EXPECT_NE(st0.st_ino, st1.st_ino) << "replaced, not rewritten in place";
}

TEST_F(RegistryBatchTest, WithoutCommitOrWithARefusedCommitNothingIsWritten)
{
    WriteValue(HKEY_CURRENT_USER, QStringLiteral("\\Software\\Ixo"), QStringLiteral("Keep"), QStringLiteral("1"));
    const QByteArray before = ReadFile(FHives.HkcuPath());
    {
        // This batch leaves its scope without Commit, so its destructor has to drop the held "2".
        TRegWriteBatch batch(HKEY_CURRENT_USER);
        ASSERT_TRUE(batch.Active());
        WriteValue(HKEY_CURRENT_USER, QStringLiteral("\\Software\\Ixo"), QStringLiteral("Keep"), QStringLiteral("2"));
    }
    EXPECT_EQ(ReadFile(FHives.HkcuPath()), before);
    // The file alone would not prove it: the tree in memory must be back at "1" as well, or reads
    // would still give the dropped "2".
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, QStringLiteral("\\Software\\Ixo"), QStringLiteral("Keep")), QStringLiteral("1"));

    // The text the hook returns makes Commit fail, and it must turn up in Error together with the
    // hive's path.
    THive::BeforeBatchCommitHook = [] { return QStringLiteral("No space left on device"); };
    {
        TRegWriteBatch batch(HKEY_CURRENT_USER);
        WriteValue(HKEY_CURRENT_USER, QStringLiteral("\\Software\\Ixo"), QStringLiteral("Keep"), QStringLiteral("3"));
        EXPECT_FALSE(batch.Commit());
        EXPECT_TRUE(batch.Error().contains(FHives.HkcuPath()));
        EXPECT_TRUE(batch.Error().contains(QStringLiteral("No space left")));
    }
    // The hook is static and outlives the batch; left set, it would act on the commits of later
    // tests too.
    THive::BeforeBatchCommitHook = nullptr;
    EXPECT_EQ(ReadFile(FHives.HkcuPath()), before);
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, QStringLiteral("\\Software\\Ixo"), QStringLiteral("Keep")), QStringLiteral("1"));
    // The lock is free again: an ordinary write goes through.
    WriteValue(HKEY_CURRENT_USER, QStringLiteral("\\Software\\Ixo"), QStringLiteral("Keep"), QStringLiteral("4"));
    EXPECT_TRUE(ReadFile(FHives.HkcuPath()).contains("\"Keep\"=\"4\""));
}

TEST_F(RegistryBatchTest, TheBatchStartsFromTheFileAsAnotherProgramLeftIt)
{
    // This leaves the hive loaded in this process with A as "1", the state that the replacement
    // below makes stale.
    WriteValue(HKEY_CURRENT_USER, QStringLiteral("\\Software\\Ixo"), QStringLiteral("A"), QStringLiteral("1"));
    // Another program replaces the hive between our last read and the batch.
    QFile f(FHives.HkcuPath() + QStringLiteral(".new"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Ixo]\n\"A\"=\"other\"\n");
    f.close();
    // The rename swaps in the whole file at once, so the hive path never holds half a text.
    ASSERT_EQ(::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(FHives.HkcuPath()).constData()), 0);
    // The batch must read the file again when it starts. Built on the tree loaded before, its
    // Commit would put A back to "1" and lose the other program's value.
    TRegWriteBatch batch(HKEY_CURRENT_USER);
    WriteValue(HKEY_CURRENT_USER, QStringLiteral("\\Software\\Ixo"), QStringLiteral("B"), QStringLiteral("2"));
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, QStringLiteral("\\Software\\Ixo"), QStringLiteral("A")), QStringLiteral("other"));
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, QStringLiteral("\\Software\\Ixo"), QStringLiteral("B")), QStringLiteral("2"));
}

TEST_F(RegistryBatchTest, KeyWritableLooksWithoutCreating)
{
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // No hive file exists yet and the path ends in a backslash; the key still counts as writable
    // because it could be created.
    EXPECT_TRUE(reg.KeyWritable(QStringLiteral("\\Software\\Ixo\\Vazad\\GUI\\LastSession\\")));
    EXPECT_FALSE(QFileInfo::exists(FHives.HkcuPath()));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\Software\\Ixo\\Vazad")));
    EXPECT_TRUE(TRegistry::HiveWritable(HKEY_LOCAL_MACHINE));
    // Root writes every folder: the refusal is seen by a plain user.
    ixotest::AsUnprivilegedUser([] {
        // Made inside the callback, so that the folder belongs to the user whose access is being
        // tested.
        ixotest::TempFolder dir;
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkdir(QStringLiteral("ro"));
        // Points the root at a file in the folder that loses its write permission next; with mode
        // 0555 no file can be created there.
        ixotest::ScopedEnv hklm("IXO_REGISTRY_HKLM", QFile::encodeName(dir.path(QStringLiteral("ro/HKLM.reg"))));
        ::chmod(QFile::encodeName(dir.path(QStringLiteral("ro"))).constData(), 0555);
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        EXPECT_FALSE(reg.KeyWritable(QStringLiteral("\\Software\\Ixo")));
        EXPECT_FALSE(TRegistry::HiveWritable(HKEY_LOCAL_MACHINE));
        EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("ro/HKLM.reg"))));
        ::chmod(QFile::encodeName(dir.path(QStringLiteral("ro"))).constData(), 0755);
    });
}

TEST(WinEnvironmentTest, ProcessOrderWithAppDataSuppliedLastAndNamesIgnoringCase)
{
    // Whether APPDATA is unset or empty, the list must supply it at the end.
    ixotest::ScopedEnv appData("APPDATA", QByteArray());
    ixotest::ScopedEnv data("XDG_DATA_HOME", "/home/a/.data");
    ixotest::ScopedEnv mixed("IxoMixedCase", "/srv/m");
    const auto env = WinEnvironment();
    ASSERT_FALSE(env.isEmpty());
    EXPECT_EQ(env.last().first, QStringLiteral("APPDATA"));
    EXPECT_EQ(env.last().second, QStringLiteral("/home/a/.data"));
    // The order is environ's.
    QStringList names;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        // Builds the expected names by the list's own rules: entries without a name are skipped,
        // and so is APPDATA, which is checked separately.
        if (entry.indexOf('=') > 0 && !entry.startsWith("APPDATA="))
            names << QString::fromLocal8Bit(entry.left(entry.indexOf('=')));
    }
    QStringList got;
    for (const auto& p : env)
        got << p.first;
    // Takes off the supplied APPDATA, which has no counterpart in names.
    got.removeLast();
    EXPECT_EQ(got, names);
    // No variable has this exact spelling, so the value comes from the pass that ignores case.
    EXPECT_EQ(WinGetEnvironmentVariable(QStringLiteral("IXOMIXEDCASE")), QStringLiteral("/srv/m"));
    EXPECT_EQ(WinGetEnvironmentVariable(QStringLiteral("appdata")), QStringLiteral("/home/a/.data"));
    {
        // Without a data folder in the environment, the default under the home folder takes over.
        ixotest::ScopedEnv noData("XDG_DATA_HOME", QByteArray());
        EXPECT_EQ(WinEnvironment().last().second, QDir::homePath() + QStringLiteral("/.local/share"));
    }
    ixotest::ScopedEnv set("APPDATA", "/srv/appdata");
    // With a value set, APPDATA comes from the environment itself and the default must not be
    // added, so exactly one entry is counted.
    int count = 0;
    for (const auto& p : WinEnvironment())
        count += p.first == QLatin1String("APPDATA");
    EXPECT_EQ(count, 1);
}

} // namespace

} // namespace RegistryBatchTestFile
