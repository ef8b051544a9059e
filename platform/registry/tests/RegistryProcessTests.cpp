// Several programs on one hive: the writer helper, the ixo-reg tool and this test process.
// Every write is synced to disk before it replaces the hive, so thousands of them take a while:
// this file has a longer time-out than the folder's other tests. Run it under scripts/stress
// (2 x nproc busy loops) to see that it holds on a loaded machine.
#include "platform/registry/RegHive.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/HiveProbe.h"
#include "platform/registry/tests/TempHives.h"
#include "testsupport/BuildTree.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

struct TRun {
    int Exit = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs ixo-reg; a FileSizeLimit above 0 runs it as on a full disk: writes past that many bytes
// fail (EFBIG, SIGXFSZ ignored).
TRun RunTool(const QStringList& Args, rlim_t FileSizeLimit = 0)
{
    QProcess p;
    if (FileSizeLimit > 0)
        p.setChildProcessModifier([FileSizeLimit] {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit {FileSizeLimit, FileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    p.start(ixotest::inBuild(QStringLiteral(IXO_REG_TOOL)), Args);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

QByteArray ReadFile(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
}

class RegistryProcessTest : public ::testing::Test {
protected:
    void TearDown() override { THive::LockTimeoutMs = 20000; }

    // The user's hive as another program finds it: read from the file, not from this
    // process's cache.
    void ReadUserHive(TRegKeyNode& Root)
    {
        ASSERT_NO_FATAL_FAILURE(ParseUserHive(ReadFile(FHives.HkcuPath()), Root));
    }

    TTempHives FHives;
};

// Each tool run loads the hive before it takes the lock, while the two programs keep replacing
// it: the run that loses the race between its open and its fstat once wrote from a stale tree
// (seen: a718, a719, b721, b722 lost of 2,150). Run it under scripts/stress as well.
TEST_F(RegistryProcessTest, ThreeWritersOnALoadedMachineLoseNothing)
{
    const int count = 1000;
    const int toolWrites = 150;
    QProcess a;
    QProcess b;
    a.start(ixotest::inBuild(QStringLiteral(IXO_REGISTRY_TEST_WRITER)), {QStringLiteral("a"), QString::number(count)});
    b.start(ixotest::inBuild(QStringLiteral(IXO_REGISTRY_TEST_WRITER)), {QStringLiteral("b"), QString::number(count)});
    ASSERT_TRUE(a.waitForStarted());
    ASSERT_TRUE(b.waitForStarted());

    // The third writer is the tool, one process per value, while the two programs run; reading
    // meanwhile never sees a torn file.
    TRegistry reader(KEY_READ);
    for (int i = 0; i < toolWrites; ++i) {
        const TRun set = RunTool({QStringLiteral("set"), QStringLiteral("HKCU\\Software\\Test"),
                                  QStringLiteral("t%1").arg(i), QStringLiteral("REG_DWORD"),
                                  QString::number(i)});
        ASSERT_EQ(set.Exit, 0) << set.Err.constData();
        ASSERT_EQ(TRegistry::HiveError(HKEY_CURRENT_USER), QString());
    }
    ASSERT_TRUE(a.waitForFinished(300000));
    ASSERT_TRUE(b.waitForFinished(300000));
    ASSERT_EQ(a.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(b.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().constData();
    ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().constData();

    TRegKeyNode root;
    ASSERT_NO_FATAL_FAILURE(ReadUserHive(root));
    const TRegKeyNode* key = root.Find({QStringLiteral("Software"), QStringLiteral("Test")});
    ASSERT_NE(key, nullptr);
    QStringList missing;
    for (const auto& [prefix, n] : {std::pair{"a", count}, {"b", count}, {"t", toolWrites}})
        for (int i = 0; i < n; ++i) {
            const TRegValue* v = key->Value(QLatin1String(prefix) + QString::number(i));
            if (!v || v->Dword != std::uint32_t(i))
                missing << QLatin1String(prefix) + QString::number(i);
        }
    EXPECT_EQ(missing, QStringList());
    EXPECT_EQ(key->Values.size(), size_t(2 * count + toolWrites));
}

TEST_F(RegistryProcessTest, ALockHolderThatDiesReleasesTheHiveAtOnce)
{
    // A live holder keeps every other writer out...
    QProcess holder;
    holder.start(ixotest::inBuild(QStringLiteral(IXO_REGISTRY_TEST_WRITER)), {QStringLiteral("hold")});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(ixotest::waitFor([&] { return holder.readAllStandardOutput().contains("locked"); },
                                 std::chrono::seconds(60)));
    THive::LockTimeoutMs = 200;
    QString error;
    auto hive = THive::ForPath(FHives.HkcuPath(), QStringLiteral("HKEY_CURRENT_USER"), true);
    EXPECT_FALSE(hive->Write([](TRegKeyNode& Root) {
        Root.Ensure({QStringLiteral("Software"), QStringLiteral("Ixo")});
        return true;
    }, &error));
    EXPECT_TRUE(error.endsWith(QStringLiteral("the hive stays locked by another program"))) << error.toStdString();

    // ...and its death, wherever it came, lets the next one in without waiting for a guess
    // about a stale lock.
    THive::LockTimeoutMs = 20000;
    ::kill(pid_t(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(60000));
    const TRun set = RunTool({QStringLiteral("set"), QStringLiteral("HKCU\\Software\\Ixo"),
                              QStringLiteral("After"), QStringLiteral("REG_SZ"), QStringLiteral("kill")});
    EXPECT_EQ(set.Exit, 0) << set.Err.constData();
    EXPECT_EQ(StoredValueText(HKEY_CURRENT_USER, QStringLiteral("Software\\Ixo"), QStringLiteral("After")),
              QStringLiteral("kill"));
    EXPECT_FALSE(ReadFile(FHives.HkcuPath()).contains("Held"));

    // A lock file as a writer killed right after creating it leaves it: empty and fresh.
    WriteFile(FHives.HkcuPath() + QStringLiteral(".lock"), QByteArray());
    const TRun again = RunTool({QStringLiteral("set"), QStringLiteral("HKCU\\Software\\Ixo"),
                                QStringLiteral("After"), QStringLiteral("REG_SZ"), QStringLiteral("empty lock")});
    EXPECT_EQ(again.Exit, 0) << again.Err.constData();
}

TEST_F(RegistryProcessTest, AWriterKilledAtAnyMomentLeavesAWholeHiveAndNoTemporaryFiles)
{
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        const QByteArray before = ReadFile(FHives.HkcuPath());
        QProcess writer;
        writer.start(ixotest::inBuild(QStringLiteral(IXO_REGISTRY_TEST_WRITER)),
                     {QStringLiteral("k%1_").arg(round), QStringLiteral("100000")});
        ASSERT_TRUE(writer.waitForStarted());
        // Killed once it has written something, which lands the kill anywhere in a write.
        ASSERT_TRUE(ixotest::waitFor([&] { return ReadFile(FHives.HkcuPath()) != before; },
                                     std::chrono::seconds(60)));
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(60000));
        TRegKeyNode root;
        ASSERT_NO_FATAL_FAILURE(ReadUserHive(root));
    }
    const TRun set = RunTool({QStringLiteral("set"), QStringLiteral("HKCU\\Software\\Test"),
                              QStringLiteral("last"), QStringLiteral("REG_SZ"), QStringLiteral("written")});
    EXPECT_EQ(set.Exit, 0) << set.Err.constData();
    EXPECT_EQ(QDir(FHives.Folder()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("HKCU.reg"), QStringLiteral("HKCU.reg.lock")}));
}

TEST_F(RegistryProcessTest, EveryCharacterOfNamesAndDataRoundTripsThroughAnotherProgram)
{
    QString controls;
    for (char16_t c = 1; c < 0x20; ++c)
        controls += QChar(c);
    const QString nonBmp = QString::fromUtf8("\xF0\x9F\x93\x9E"); // a telephone receiver
    const QString key = QStringLiteral("Keys ") + QString(controls).remove(QLatin1Char('\n'))
                            .remove(QLatin1Char('\r')) + QStringLiteral(" \"q\" ") + nonBmp;
    const QString name = QStringLiteral("line1\nline2 ") + controls + QStringLiteral(" \\ \" ") + nonBmp;
    const QString data = QStringLiteral("v\nw ") + controls + QStringLiteral(" \\\" ") + nonBmp;
    const QString expand = QStringLiteral("%A%\r\n\ttail");
    const QString full = QStringLiteral("HKCU\\Software\\T\\") + key;
    for (const auto& [valueName, type, text] :
         {std::tuple{name, "REG_SZ", data}, {QStringLiteral("exp"), "REG_EXPAND_SZ", expand},
          {data, "REG_SZ", name}}) {
        const TRun set = RunTool({QStringLiteral("set"), full, valueName, QLatin1String(type), text});
        ASSERT_EQ(set.Exit, 0) << set.Err.constData();
    }
    // Later runs of the tool still read the hive...
    const TRun query = RunTool({QStringLiteral("query"), full, QStringLiteral("exp")});
    EXPECT_EQ(query.Exit, 0) << query.Err.constData();
    EXPECT_EQ(RunTool({QStringLiteral("set"), QStringLiteral("HKCU\\Software\\T"), QStringLiteral("x"),
                       QStringLiteral("REG_SZ"), QStringLiteral("y")}).Exit, 0);
    // ...and this process finds every character as it was written.
    TRegistry reg(KEY_READ);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\T\\") + key, false));
    EXPECT_EQ(reg.ReadString(name), data);
    EXPECT_EQ(reg.ReadString(data), name);
    EXPECT_EQ(reg.ReadString(QStringLiteral("exp")), expand);
    EXPECT_EQ(TRegistry::HiveError(HKEY_CURRENT_USER), QString());

    // A NUL (which no command line carries) goes the other way: written here, read by the tool.
    TRegistry writer;
    ASSERT_TRUE(writer.OpenKey(QStringLiteral("Software\\T"), true));
    writer.WriteString(QStringLiteral("nul") + QChar(0) + QStringLiteral("name"),
                       QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    const TRun nul = RunTool({QStringLiteral("query"), QStringLiteral("HKCU\\Software\\T")});
    EXPECT_EQ(nul.Exit, 0) << nul.Err.constData();
    EXPECT_TRUE(nul.Out.contains("\"nul\\0name\"=hex(1):61,00,00,00,62,00,00,00")) << nul.Out.constData();

    // A key name that no registry file can hold is refused, and the hive stays readable.
    const QByteArray before = ReadFile(FHives.HkcuPath());
    const TRun bad = RunTool({QStringLiteral("set"), QStringLiteral("HKCU\\Software\\Two\nLines"),
                              QStringLiteral("v"), QStringLiteral("REG_SZ"), QStringLiteral("x")});
    EXPECT_EQ(bad.Exit, 3);
    EXPECT_TRUE(bad.Err.contains("line break")) << bad.Err.constData();
    EXPECT_EQ(ReadFile(FHives.HkcuPath()), before);

    // An import file may name values with escapes too.
    const QString file = FHives.Path(QStringLiteral("lines.reg"));
    WriteFile(file, "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\T]\n"
                    "\"n\\nm\"=\"v\\nw\"\n");
    ASSERT_EQ(RunTool({QStringLiteral("import"), file}).Exit, 0);
    EXPECT_EQ(RunTool({QStringLiteral("query"), QStringLiteral("HKCU\\Software\\T"), QStringLiteral("x")}).Exit, 0);
    EXPECT_EQ(StoredValueText(HKEY_CURRENT_USER, QStringLiteral("Software\\T"), QStringLiteral("n\nm")),
              QStringLiteral("v\nw"));
}

TEST_F(RegistryProcessTest, AnImportThatCannotWriteEveryHiveChangesNone)
{
    // The machine's hive lies below a file, so its folder can never be made.
    const QString blocker = FHives.Path(QStringLiteral("not-a-folder"));
    WriteFile(blocker, "x");
    ixotest::ScopedEnv hklm("IXO_REGISTRY_HKLM", QFile::encodeName(blocker + QStringLiteral("/HKLM.reg")));
    const QString file = FHives.Path(QStringLiteral("both.reg"));
    WriteFile(file, "Windows Registry Editor Version 5.00\n\n"
                    "[HKEY_CURRENT_USER\\Software\\Ixo]\n\"User\"=\"1\"\n\n"
                    "[HKEY_LOCAL_MACHINE\\Software\\Ixo]\n\"Machine\"=\"1\"\n");
    const TRun run = RunTool({QStringLiteral("import"), file});
    EXPECT_EQ(run.Exit, 3);
    EXPECT_TRUE(run.Err.contains("cannot create the folder")) << run.Err.constData();
    EXPECT_TRUE(run.Err.contains("nothing was imported")) << run.Err.constData();
    EXPECT_EQ(StoredValueText(HKEY_CURRENT_USER, QStringLiteral("Software\\Ixo"), QStringLiteral("User")),
              QStringLiteral("<missing>"));
}

TEST_F(RegistryProcessTest, OnAFullDiskWritesFailWithTheSystemsReasonAndKeepTheOldFiles)
{
    ASSERT_EQ(RunTool({QStringLiteral("set"), QStringLiteral("HKCU\\Software\\Ixo"), QStringLiteral("Old"),
                       QStringLiteral("REG_SZ"), QStringLiteral("kept")}).Exit, 0);
    const QByteArray hive = ReadFile(FHives.HkcuPath());
    const QString big(4000, QLatin1Char('x'));

    // A hive write that does not fit.
    const TRun set = RunTool({QStringLiteral("set"), QStringLiteral("HKCU\\Software\\Ixo"), QStringLiteral("Big"),
                              QStringLiteral("REG_SZ"), big}, 1024);
    EXPECT_EQ(set.Exit, 3);
    EXPECT_TRUE(set.Err.contains(qPrintable(QString::fromLocal8Bit(strerror(EFBIG))))) << set.Err.constData();
    EXPECT_FALSE(set.Err.contains("Unknown error")) << set.Err.constData();
    EXPECT_EQ(ReadFile(FHives.HkcuPath()), hive);

    // An export that does not fit leaves the file it would have replaced.
    ASSERT_EQ(RunTool({QStringLiteral("set"), QStringLiteral("HKCU\\Software\\Ixo"), QStringLiteral("Big"),
                       QStringLiteral("REG_SZ"), big}).Exit, 0);
    const QString exported = FHives.Path(QStringLiteral("export.reg"));
    WriteFile(exported, "the previous export");
    for (rlim_t limit : {rlim_t(1), rlim_t(1024)}) {
        SCOPED_TRACE(limit);
        const TRun run = RunTool({QStringLiteral("export"), QStringLiteral("HKCU\\Software\\Ixo"), exported}, limit);
        EXPECT_EQ(run.Exit, 3);
        EXPECT_TRUE(run.Err.contains(qPrintable(QString::fromLocal8Bit(strerror(EFBIG))))) << run.Err.constData();
        EXPECT_EQ(ReadFile(exported), "the previous export");
    }
    EXPECT_EQ(QDir(FHives.Folder()).entryList({QStringLiteral("export.reg*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("export.reg")});
}

// Another program's change is seen by this one's very next read, however it was made, through a
// key kept open on a hive already read (so the read does not start from nothing). The other
// program is a child forked from this one: it starts with a copy of this one's hive cache,
// change watch included, and what it does must not hide its change from this one. Without the
// watch (file systems it cannot see fully) the stat alone decides.
class ReadAfterChangeTest : public RegistryProcessTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override { THive::UseWatch = true; }
};

TEST_P(ReadAfterChangeTest, TheNextReadSeesAnotherProgramsChangeHoweverItWasMade)
{
    const bool watched = GetParam();
    THive::UseWatch = watched;
    const QString top = FHives.Path(QStringLiteral("top"));
    const QString folder = top + QStringLiteral("/sub");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/HKCU.reg");
    const QByteArray native = QFile::encodeName(path);
    ixotest::ScopedEnv env("IXO_REGISTRY_HKCU", native);
    auto hive = THive::ForPath(path, QStringLiteral("HKEY_CURRENT_USER"), true);
    auto text = [](int V) {
        return "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\T]\n\"v\"=dword:"
            + QByteArray::number(V, 16).rightJustified(8, '0') + "\n";
    };
    auto store = [&](int V) {
        return hive->Write([&](TRegKeyNode& Root) {
            TRegValue v;
            v.Name = QStringLiteral("v");
            v.Type = REG_DWORD;
            v.Dword = std::uint32_t(V);
            Root.Ensure({QStringLiteral("Software"), QStringLiteral("T")}).SetValue(v);
            return true;
        });
    };
    auto put = [&](const QByteArray& File, int V, int Flags) {
        const int fd = ::open(File.constData(), O_WRONLY | O_CLOEXEC | Flags, 0600);
        const QByteArray bytes = text(V);
        const bool ok = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        return ::close(fd) == 0 && ok;
    };
    struct Row {
        const char* Name;
        std::function<bool(int)> Change;
        bool Gone = false;
        bool NeedsWatch = false;
    };
    const std::vector<Row> rows{
        {"written through the store", store},
        // Same size; the mtime set back to the last file's, as when both land in one tick of
        // the file system's clock: only the inode tells them apart.
        {"written through the store again within one clock tick", [&](int V) {
             struct stat before {};
             if (::stat(native.constData(), &before) != 0 || !store(V))
                 return false;
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             return ::utimensat(AT_FDCWD, native.constData(), times, 0) == 0;
         }},
        // Same inode and size, and likely the same tick: a stat may not tell.
        {"the same size written in place", [&](int V) { return put(native, V, O_TRUNC); }, false, true},
        {"replaced by another program", [&](int V) {
             return put(native + ".new", V, O_CREAT | O_TRUNC)
                 && ::rename((native + ".new").constData(), native.constData()) == 0;
         }},
        {"removed", [&](int) { return ::unlink(native.constData()) == 0; }, true},
        {"created again", [&](int V) { return put(native, V, O_CREAT | O_EXCL); }},
        {"its folder moved away and another put in its place", [&](int V) {
             const QByteArray dir = QFile::encodeName(folder);
             return ::rename(dir.constData(), (dir + ".old").constData()) == 0
                 && ::mkdir(dir.constData(), 0700) == 0 && put(native, V, O_CREAT | O_EXCL);
         }},
        {"a folder above moved away and another put in its place", [&](int V) {
             const QByteArray dir = QFile::encodeName(top);
             return ::rename(dir.constData(), (dir + ".old").constData()) == 0
                 && ::mkdir(dir.constData(), 0700) == 0
                 && ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0
                 && put(native, V, O_CREAT | O_EXCL);
         }},
        {"the lock taken and dropped many times, then written through the store", [&](int V) {
             for (int i = 0; i < 200; ++i) {
                 THeldHiveLock held(path);
                 if (!held.Held())
                     return false;
             }
             return store(V);
         }},
    };

    ASSERT_TRUE(store(0));
    TRegistry reg(KEY_READ);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\T"), false));
    ASSERT_EQ(reg.ReadInteger(QStringLiteral("v")), 0);

    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        unsigned char k = 0;
        while (::read(toChild[0], &k, 1) == 1) {
            const unsigned char ok = k < rows.size() && rows[k].Change(k + 1) ? 1 : 0;
            if (::write(fromChild[1], &ok, 1) != 1)
                break;
        }
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(rows[k].Name);
        const unsigned char command = static_cast<unsigned char>(k);
        unsigned char ok = 0;
        ASSERT_EQ(::write(toChild[1], &command, 1), 1);
        ASSERT_EQ(::read(fromChild[0], &ok, 1), 1);
        ASSERT_EQ(ok, 1);
        if (rows[k].NeedsWatch && !watched)
            continue;
        if (rows[k].Gone)
            EXPECT_FALSE(reg.ValueExists(QStringLiteral("v")));
        else
            EXPECT_EQ(reg.ValueExists(QStringLiteral("v")) ? reg.ReadInteger(QStringLiteral("v")) : -1, int(k + 1));
    }
    ::close(toChild[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fromChild[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

INSTANTIATE_TEST_SUITE_P(Checks, ReadAfterChangeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                             return std::string(Info.param ? "WithTheChangeWatch" : "StatOnly");
                         });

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

    // Export (in the form the registry editor writes), change, import back.
    const QString exported = FHives.Path(QStringLiteral("logging.reg"));
    EXPECT_EQ(RunTool({QStringLiteral("export"), QStringLiteral("HKCU\\Software\\Ixo"), exported}).Exit, 0);
    EXPECT_TRUE(ReadFile(exported).startsWith("\xFF\xFEW\0i\0n\0"));
    EXPECT_EQ(RunTool({QStringLiteral("delete"), QStringLiteral("HKCU\\Software\\Ixo")}).Exit, 0);
    TRegistry user(KEY_READ);
    EXPECT_FALSE(user.KeyExists(QStringLiteral("Software\\Ixo")));
    EXPECT_EQ(RunTool({QStringLiteral("import"), exported}).Exit, 0);
    ASSERT_TRUE(user.OpenKey(QStringLiteral("Software\\Ixo\\Logging"), false));
    EXPECT_EQ(user.ReadInteger(QStringLiteral("LogSize")), 500);

    // An import file may delete; a malformed one changes nothing and names its line.
    const QString changes = FHives.Path(QStringLiteral("changes.reg"));
    WriteFile(changes, "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Ixo\\Logging]\n\"LogSize\"=-\n");
    EXPECT_EQ(RunTool({QStringLiteral("import"), changes}).Exit, 0);
    EXPECT_FALSE(user.ValueExists(QStringLiteral("LogSize")));
    WriteFile(changes, "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\Ixo]\n\"x\"=\"1\"\nnonsense\n");
    const TRun bad = RunTool({QStringLiteral("import"), changes});
    EXPECT_EQ(bad.Exit, 2);
    EXPECT_TRUE(bad.Err.contains(QFile::encodeName(changes) + ":4:")) << bad.Err.constData();
    ASSERT_TRUE(user.OpenKey(QStringLiteral("\\Software\\Ixo"), false));
    EXPECT_FALSE(user.ValueExists(QStringLiteral("x")));

    for (const char* ask : {"--help", "-h"}) {
        const TRun help = RunTool({QString::fromLatin1(ask)});
        EXPECT_EQ(help.Exit, 0);
        EXPECT_TRUE(help.Out.contains("query KEY [NAME]"));
    }
    const TRun version = RunTool({QStringLiteral("--version")});
    EXPECT_EQ(version.Exit, 0);
    EXPECT_TRUE(version.Out.startsWith("ixo-reg (")) << version.Out.constData();
    EXPECT_EQ(RunTool({QStringLiteral("frobnicate")}).Exit, 2);
    const TRun unknown = RunTool({QStringLiteral("--frobnicate")});
    EXPECT_EQ(unknown.Exit, 2);
    EXPECT_TRUE(unknown.Err.contains("unknown option '--frobnicate'")) << unknown.Err.constData();
}

} // namespace
