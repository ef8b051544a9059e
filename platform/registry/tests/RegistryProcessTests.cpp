// Several programs on one hive: the writer helper, the ixo-reg tool and this test process.
// Every write is synced to disk before it replaces the hive, so two thousand of them take a
// while: this file has a longer time-out than the folder's other tests.
#include "platform/registry/RegHive.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/HiveProbe.h"
#include "platform/registry/tests/TempHives.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct TRun {
    int Exit = -1;
    QByteArray Out;
    QByteArray Err;
};

TRun RunTool(const QStringList& Args, const QByteArray& Input = {})
{
    QProcess p;
    p.start(QStringLiteral(IXO_REG_TOOL), Args);
    if (!Input.isEmpty())
        p.write(Input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

class RegistryProcessTest : public ::testing::Test {
protected:
    TTempHives FHives;
};

TEST_F(RegistryProcessTest, TwoProgramsWritingAThousandValuesEachLoseNothing)
{
    const int count = 1000;
    QProcess a;
    QProcess b;
    a.start(QStringLiteral(IXO_REGISTRY_TEST_WRITER), {QStringLiteral("a"), QString::number(count)});
    b.start(QStringLiteral(IXO_REGISTRY_TEST_WRITER), {QStringLiteral("b"), QString::number(count)});
    ASSERT_TRUE(a.waitForStarted());
    ASSERT_TRUE(b.waitForStarted());

    // Reading meanwhile never sees a torn file.
    TRegistry reader(KEY_READ);
    while (a.state() != QProcess::NotRunning || b.state() != QProcess::NotRunning) {
        if (reader.OpenKey(QStringLiteral("\\Software\\Test"), false)) {
            QStringList names;
            reader.GetValueNames(names);
            reader.CloseKey();
        }
        ASSERT_EQ(TRegistry::HiveError(HKEY_CURRENT_USER), QString());
        a.waitForFinished(20);
        b.waitForFinished(20);
    }
    ASSERT_EQ(a.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(b.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().constData();
    ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().constData();

    QFile f(FHives.HkcuPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TRegKeyNode root;
    ASSERT_NO_FATAL_FAILURE(ParseUserHive(f.readAll(), root));
    const TRegKeyNode* key = root.Find({QStringLiteral("Software"), QStringLiteral("Test")});
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->Values.size(), size_t(2 * count));
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < count; ++i) {
            const TRegValue* v = key->Value(QLatin1String(prefix) + QString::number(i));
            ASSERT_NE(v, nullptr) << prefix << i;
            EXPECT_EQ(v->Dword, std::uint32_t(i));
        }
}

TEST_F(RegistryProcessTest, AHiveWrittenByTheToolReadsBack)
{
    EXPECT_EQ(RunTool({QStringLiteral("set"), QStringLiteral("HKCU\\Software\\Ixo\\Logging"),
                       QStringLiteral("LogLevel"), QStringLiteral("REG_SZ"), QStringLiteral("Debug")}).Exit, 0);
    EXPECT_EQ(RunTool({QStringLiteral("set"), QStringLiteral("HKEY_CURRENT_USER\\Software\\Ixo\\Logging"),
                       QStringLiteral("LogSize"), QStringLiteral("REG_DWORD"), QStringLiteral("0x1f4")}).Exit, 0);
    EXPECT_EQ(RunTool({QStringLiteral("set"), QStringLiteral("HKLM\\Software\\Ixo"), QString(),
                       QStringLiteral("REG_BINARY"), QStringLiteral("01,ff")}).Exit, 0);

    TRegistry reg(KEY_READ);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Ixo\\Logging"), false));
    EXPECT_EQ(reg.ReadString(QStringLiteral("LogLevel")), QStringLiteral("Debug"));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("LogSize")), 500);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Ixo"), false));
    EXPECT_EQ(reg.ReadBinaryData(QString()), QByteArray("\x01\xff"));

    const TRun size = RunTool({QStringLiteral("query"), QStringLiteral("hkcu\\software\\ixo\\logging"), QStringLiteral("logsize")});
    EXPECT_EQ(size.Exit, 0);
    EXPECT_EQ(size.Out, "500\n");
    EXPECT_EQ(RunTool({QStringLiteral("query"), QStringLiteral("HKCU\\Software\\Ixo\\Logging"), QStringLiteral("Nope")}).Exit, 1);

    // Export, change, import back.
    const QString exported = FHives.Path(QStringLiteral("logging.reg"));
    EXPECT_EQ(RunTool({QStringLiteral("export"), QStringLiteral("HKCU\\Software\\Ixo"), exported}).Exit, 0);
    EXPECT_EQ(RunTool({QStringLiteral("delete"), QStringLiteral("HKCU\\Software\\Ixo")}).Exit, 0);
    TRegistry user(KEY_READ);
    EXPECT_FALSE(user.KeyExists(QStringLiteral("Software\\Ixo")));
    EXPECT_EQ(RunTool({QStringLiteral("import"), exported}).Exit, 0);
    ASSERT_TRUE(user.OpenKey(QStringLiteral("Software\\Ixo\\Logging"), false));
    EXPECT_EQ(user.ReadInteger(QStringLiteral("LogSize")), 500);

    // An import file may delete; a malformed one changes nothing and names its line.
    const QString changes = FHives.Path(QStringLiteral("changes.reg"));
    QFile f(changes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Ixo\\Logging]\n\"LogSize\"=-\n");
    f.close();
    EXPECT_EQ(RunTool({QStringLiteral("import"), changes}).Exit, 0);
    EXPECT_FALSE(user.ValueExists(QStringLiteral("LogSize")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\Ixo]\n\"x\"=\"1\"\nnonsense\n");
    f.close();
    const TRun bad = RunTool({QStringLiteral("import"), changes});
    EXPECT_EQ(bad.Exit, 2);
    EXPECT_TRUE(bad.Err.contains(QFile::encodeName(changes) + ":4:")) << bad.Err.constData();
    ASSERT_TRUE(user.OpenKey(QStringLiteral("\\Software\\Ixo"), false));
    EXPECT_FALSE(user.ValueExists(QStringLiteral("x")));

    const TRun help = RunTool({QStringLiteral("--help")});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_TRUE(help.Out.contains("query KEY [NAME]"));
    EXPECT_EQ(RunTool({QStringLiteral("frobnicate")}).Exit, 2);
}

} // namespace
