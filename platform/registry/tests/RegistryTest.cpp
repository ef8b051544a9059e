/*
 * Checks the registry store from inside one process: the text forms of a hive, the key and value
 * rules of TRegistry, and what THive does when its file is replaced, locked, malformed or
 * unreadable. Data goes in through one side (TRegistry, THive or the raw file) and is checked on
 * the other, so reading and writing test each other. Another program is played by ReplaceFile, by
 * a second THive on the same path or by a held flock. The error reporter, AfterOpenHook and
 * LockTimeoutMs are static, so a value set in one test reaches later ones until it is changed
 * again.
 */
#include "platform/registry/RegHive.h"
#include "platform/registry/RegText.h"
#include "platform/registry/Registry.h"
#include "platform/registry/WinPath.h"
#include "platform/registry/tests/HiveProbe.h"
#include "platform/registry/tests/TempHives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// This file's own names, apart from those of the test files compiled with it.
namespace RegistryTestFile {

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does. Comparisons with
// earlier contents therefore mean something only where the file is known to exist.
QByteArray ReadFile(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces a hive file the way another program would.
void ReplaceFile(const QString& Path, const QByteArray& Bytes)
{
    // QSaveFile writes a temporary file and renames it over Path on commit, so readers meet a new
    // inode and never half a file. The ASSERTs leave only this helper; a caller that must stop as
    // well wraps the call in ASSERT_NO_FATAL_FAILURE.
    QSaveFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
    ASSERT_TRUE(f.commit());
}

// googletest builds a new fixture object for each test, so FHives and the hive files it names are
// not carried from one test to the next.
class RegistryTest : public ::testing::Test {
protected:
    TTempHives FHives;
};

// Serializes a tree and parses it again, comparing type and raw bytes value by value. Names are
// given in another case on the way back, so the lookup is tested along with the format.
TEST_F(RegistryTest, ValuesKeepTheirTypesThroughTheFile)
{
    struct Row {
        const char* name;
        TRegValue value;
    };
    auto text = [](std::uint32_t type, const QString& s) {
        TRegValue v;
        v.Type = type;
        v.Text = s;
        return v;
    };
    auto dword = [](std::uint32_t n) {
        TRegValue v;
        v.Type = REG_DWORD;
        v.Dword = n;
        return v;
    };
    // The name stays empty here; the loop that fills the key sets it on a copy of each row's
    // value.
    auto raw = [](std::uint32_t type, const QByteArray& b) { return TRegValue::FromRaw(QString(), type, b); };
    // 200 bytes need about 600 characters of hex, which forces the writer to break the line. The
    // check for at most 80 characters per line would have nothing to catch without such a row.
    QByteArray longBytes;
    for (int i = 0; i < 200; ++i)
        longBytes.append(char(i));
    // Byte rows with NULs inside pass their length, because QByteArray would otherwise stop at the
    // first NUL. The multi row is 10 bytes of UTF-16LE: a, NUL, b, NUL and the closing NUL, two
    // bytes each.
    const std::vector<Row> rows = {
        {"plain", text(REG_SZ, QStringLiteral("Debug"))},
        {"empty", text(REG_SZ, QString())},
        {"quotes and backslashes", text(REG_SZ, QStringLiteral("C:\\a \"b\" \\\\c\\"))},
        {"line breaks", text(REG_SZ, QStringLiteral("one\ntwo\r\nthree"))},
        {"non-latin", text(REG_SZ, QStringLiteral("Åsa Ödegård ☎ 電話"))},
        {"expand", text(REG_EXPAND_SZ, QStringLiteral("%APPDATA%\\Ixo"))},
        {"dword zero", dword(0)},
        {"dword max", dword(0xffffffffu)},
        {"binary long", raw(REG_BINARY, longBytes)},
        {"binary empty", raw(REG_BINARY, QByteArray())},
        {"multi", raw(REG_MULTI_SZ, QByteArray("a\0\0\0b\0\0\0\0\0", 10))},
        {"qword", raw(REG_QWORD, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8))},
        {"none", raw(REG_NONE, QByteArray("\x01", 1))},
    };
    TRegKeyNode root;
    TRegKeyNode& key = root.Ensure({QStringLiteral("Software"), QStringLiteral("Types")});
    for (const Row& r : rows) {
        TRegValue v = r.value;
        v.Name = QLatin1String(r.name);
        key.SetValue(v);
    }
    // No name is set, which makes this the key's default value: it is written as @= and found
    // again under an empty name.
    TRegValue def = text(REG_SZ, QStringLiteral("default"));
    key.SetValue(def);

    const QByteArray file = SerializeHive(root, QStringLiteral("HKEY_CURRENT_USER"));
    for (const QByteArray& line : file.split('\n'))
        EXPECT_LE(line.size(), 80) << line.constData();
    TRegKeyNode back;
    ASSERT_NO_FATAL_FAILURE(ParseUserHive(file, back));
    const TRegKeyNode* k = back.Find({QStringLiteral("software"), QStringLiteral("TYPES")});
    ASSERT_NE(k, nullptr);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const TRegValue* v = k->Value(QLatin1String(r.name));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Type, r.value.Type);
        // Some rows were built from Text or Dword and others from bytes; RawData gives all of them
        // one form to compare, whichever field the parser filled.
        EXPECT_EQ(v->RawData(), r.value.RawData());
    }
    ASSERT_NE(k->Value(QString()), nullptr);
    EXPECT_EQ(k->Value(QString())->Text, QStringLiteral("default"));
    EXPECT_TRUE(file.contains("@=\"default\""));
    EXPECT_TRUE(file.contains("\"dword max\"=dword:ffffffff"));
}

TEST_F(RegistryTest, NamesIgnoreCaseKeepTheirCaseAndSubkeysAreOrderedWithoutCase)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Ixo\\Connections\\beta"), true));
    reg.WriteString(QStringLiteral("TAPIDriver"), QStringLiteral("x"));
    // The leading backslash starts from the root. Without it the path would be taken below the key
    // that is still open, Software\Ixo\Connections\beta.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\ixo\\connections\\Alpha"), true));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\software\\IXO\\Connections\\Gamma"), true));
    reg.CloseKey();

    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("software\\ixo\\CONNECTIONS")));
    QStringList names;
    reg.GetKeyNames(names);
    // Order by character code would give Alpha, Gamma, beta, since G (0x47) comes before b (0x62).
    // The expected list holds only if the comparison ignores case.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Gamma")}));
    // Relative to the open key.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("BETA"), false));
    EXPECT_EQ(reg.ReadString(QStringLiteral("tapidriver")), QStringLiteral("x"));
    QStringList values;
    reg.GetValueNames(values);
    EXPECT_EQ(values, QStringList{QStringLiteral("TAPIDriver")});

    // A key without values survives the file; a rewrite keeps the stored case of a value name.
    const QByteArray file = ReadFile(FHives.HkcuPath());
    EXPECT_TRUE(file.contains("[HKEY_CURRENT_USER\\Software\\Ixo\\Connections\\Gamma]"));
    TRegistry w;
    ASSERT_TRUE(w.OpenKey(QStringLiteral("Software\\Ixo\\Connections\\beta"), false));
    // The value exists as TAPIDriver, so writing TAPIDRIVER must change its data and neither
    // rename it nor add a second value.
    w.WriteString(QStringLiteral("TAPIDRIVER"), QStringLiteral("y"));
    EXPECT_TRUE(ReadFile(FHives.HkcuPath()).contains("\"TAPIDriver\"=\"y\""));
}

// The quick fold of plain names must fold exactly as Qt folds every name, and a name beyond
// ASCII must still find its key in any case.
TEST(RegFoldNameTest, FoldsAsQtFoldsEveryName)
{
    // The fourth name holds the neighbours of the letter ranges: @ and [ around A to Z, ` and {
    // around a to z. A range check that is off by one would turn @ (0x40) into ` (0x60) or [ into
    // {. The later names leave ASCII, where setting one bit no longer folds a letter.
    const QStringList names{QString(), QStringLiteral("w0_1"), QStringLiteral("TAPIDriver"),
                            QStringLiteral("AZ@[`az{~"), QStringLiteral("Software\\Ixo"),
                            QStringLiteral("Stra\u00dfe"), QStringLiteral("\u00c5NGSTR\u00d6M"),
                            QStringLiteral("\u03a3\u0399\u03a3"), QStringLiteral("\u0130stanbul"),
                            QStringLiteral("Kelvin\u212a"), QStringLiteral("a\U0001F600B"),
                            QStringLiteral("tab\there\x01")};
    for (const QString& name : names)
        EXPECT_EQ(FoldName(name), name.toCaseFolded()) << name.toStdString();

    TRegKeyNode root;
    root.Ensure({QStringLiteral("\u00c5ngstr\u00f6m"), QStringLiteral("Kelvin\u212a")});
    // U+212A, the Kelvin sign, folds to a plain k, so a name stored with it must be found by one
    // that ends in an ASCII k.
    EXPECT_NE(root.Find({QStringLiteral("\u00e5NGSTR\u00d6M"), QStringLiteral("KELVINk")}), nullptr);
    EXPECT_EQ(root.SubKeys.size(), 1U);
}

// Missing values and wrong types fail in different ways: a missing text reads as an empty string,
// while a missing number throws, as does reading either type as the other. Callers rely on which
// case throws and which returns quietly, so changing one changes their behaviour.
TEST_F(RegistryTest, ReadsFailAsTheRegistryDoes)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\T"), true));
    reg.WriteString(QStringLiteral("Text"), QStringLiteral("5"));
    reg.WriteInteger(QStringLiteral("Number"), -7);
    reg.WriteBool(QStringLiteral("Flag"), true);

    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Number")), -7);
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("Flag")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Missing")), QString());
    EXPECT_THROW(reg.ReadInteger(QStringLiteral("Missing")), ERegistryException);
    EXPECT_THROW(reg.ReadInteger(QStringLiteral("Text")), ERegistryException);
    EXPECT_THROW(reg.ReadString(QStringLiteral("Number")), ERegistryException);
    EXPECT_EQ(reg.GetDataType(QStringLiteral("Number")), TRegDataType::rdInteger);
    EXPECT_EQ(reg.GetDataType(QStringLiteral("Text")), TRegDataType::rdString);
    EXPECT_EQ(reg.GetDataType(QStringLiteral("Missing")), TRegDataType::rdUnknown);
    // The size counts bytes of UTF-16 with the terminator: "5" is one unit and the NUL another, so
    // 2 x 2 = 4.
    EXPECT_EQ(reg.GetDataSize(QStringLiteral("Text")), 4);
    try {
        reg.ReadInteger(QStringLiteral("Text"));
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid data type for 'Text'"));
    }
    // The value was written as Text, so the delete must ignore case; the second call finds nothing
    // left and answers false without throwing.
    EXPECT_TRUE(reg.DeleteValue(QStringLiteral("text")));
    EXPECT_FALSE(reg.DeleteValue(QStringLiteral("text")));

    // A read-only key takes no writes.
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\T")));
    // On a key opened for reading a write throws but a delete only returns false, so a caller of
    // DeleteValue has to look at the result.
    EXPECT_THROW(reg.WriteInteger(QStringLiteral("Number"), 1), ERegistryException);
    EXPECT_FALSE(reg.DeleteValue(QStringLiteral("Number")));
    reg.CloseKey();
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("Software\\Nope"), false));
    EXPECT_THROW(reg.WriteString(QStringLiteral("x"), QStringLiteral("y")), ERegistryException);
}

TEST_F(RegistryTest, DeleteAndCopyWholeKeys)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Old\\Sub\\Deeper"), true));
    reg.WriteInteger(QStringLiteral("Port"), 80);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Old"), false));
    reg.WriteExpandString(QStringLiteral("Path"), QStringLiteral("%TEMP%"));
    reg.CloseKey();

    // With false as the last argument MoveKey copies: the new key gets values and subkeys at every
    // level, and the old one stays, as the KeyExists check below shows.
    reg.MoveKey(QStringLiteral("Software\\Old"), QStringLiteral("Software\\New"), false);
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("Software\\New\\Sub\\Deeper")));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Port")), 80);
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\New")));
    EXPECT_EQ(reg.GetDataType(QStringLiteral("Path")), TRegDataType::rdExpandString);
    reg.CloseKey();
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("Software\\Old\\Sub")));

    // An existing target is left alone. (Opening read-only left the access at reading.)
    reg.SetAccess(KEY_ALL_ACCESS);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Old"), false));
    reg.WriteExpandString(QStringLiteral("Path"), QStringLiteral("changed"));
    reg.CloseKey();
    reg.MoveKey(QStringLiteral("Software\\Old"), QStringLiteral("Software\\New"), false);
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\New")));
    // The source now says "changed" but the target still has %TEMP%: the second MoveKey neither
    // overwrote nor merged into a key that was already there.
    EXPECT_EQ(reg.ReadString(QStringLiteral("Path")), QStringLiteral("%TEMP%"));
    reg.CloseKey();

    // Deleting takes the whole tree below the key along. A second delete of the same path returns
    // false, so callers can tell "deleted" from "was not there".
    EXPECT_TRUE(reg.DeleteKey(QStringLiteral("Software\\Old")));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("Software\\Old\\Sub\\Deeper")));
    EXPECT_FALSE(reg.DeleteKey(QStringLiteral("Software\\Old")));
}

TEST_F(RegistryTest, ReadsSeeChangesOfOtherProgramsAndTheirFileForms)
{
    TRegistry reg(KEY_READ);
    // This first look finds no such key. The store must not hold on to that answer, since the same
    // object has to find the key once the file has appeared.
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("Software\\Ixo"), false));

    // As Windows exports it: UTF-16LE with a byte-order mark and CRLF line ends.
    const QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_CURRENT_USER\\Software\\Ixo]\r\n"
                                        "\"Name\"=\"Ärlig\"\r\n"
                                        "\"Bin\"=hex:01,02,\\\r\n  03\r\n");
    QByteArray utf16("\xFF\xFE", 2);
    // The low byte of each unit goes first: Ä is U+00C4 and becomes C4 00. After the FF FE mark,
    // that is what tells the parser it is reading UTF-16LE.
    for (QChar c : text) {
        utf16.append(char(c.unicode() & 0xff));
        utf16.append(char(c.unicode() >> 8));
    }
    ReplaceFile(FHives.HkcuPath(), utf16);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Ixo"), false));
    EXPECT_EQ(reg.ReadString(QStringLiteral("name")), QStringLiteral("Ärlig"));
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("Bin")), QByteArray("\x01\x02\x03"));

    ReplaceFile(FHives.HkcuPath(), "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Ixo]\n\"Name\"=\"new\"\n");
    // The key is not opened again after the file was replaced: an open key must follow the new
    // file on its next read and not keep the tree it was opened on.
    EXPECT_EQ(reg.ReadString(QStringLiteral("Name")), QStringLiteral("new"));

    // Our own writes come out as UTF-8 (and stay private to the user).
    TRegistry w;
    ASSERT_TRUE(w.OpenKey(QStringLiteral("Software\\Ixo"), false));
    w.WriteString(QStringLiteral("Name"), QStringLiteral("Ärlig"));
    const QByteArray written = ReadFile(FHives.HkcuPath());
    EXPECT_TRUE(written.startsWith("Windows Registry Editor Version 5.00\n"));
    EXPECT_TRUE(written.contains(QStringLiteral("\"Name\"=\"Ärlig\"").toUtf8()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(FHives.HkcuPath()).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions: read
    // and write for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Another program replaces the hive between this one opening the file and taking its
// signature; the file this one holds is unlinked by then, so its signature never changes
// again. The next write must still start from the file that is there, not from the one read.
TEST_F(RegistryTest, AFileReplacedWhileItIsBeingLoadedIsNotTakenForCurrent)
{
    const QString root = QStringLiteral("HKEY_CURRENT_USER");
    // Sets one REG_DWORD named Name. The callback works on the tree that Write hands it, so the
    // stored result shows which version of the file the write started from.
    auto put = [](THive& Hive, const QString& Name) {
        return Hive.Write([&](TRegKeyNode& Root) {
            TRegValue v;
            v.Name = Name;
            v.Type = REG_DWORD;
            Root.Ensure({QStringLiteral("Software"), QStringLiteral("T")}).SetValue(v);
            return true;
        });
    };
    // The load is a read (as a program's first look at a key), or the write's own first look.
    for (const bool readFirst : {true, false}) {
        SCOPED_TRACE(readFirst ? "read, then write" : "write only");
        QFile::remove(FHives.HkcuPath());
        // Three THive objects on one path stand for three programs. They are built directly, so
        // what one has loaded is not what another works from.
        THive first(FHives.HkcuPath(), root, true);
        ASSERT_TRUE(put(first, QStringLiteral("first")));
        THive other(FHives.HkcuPath(), root, true);
        THive late(FHives.HkcuPath(), root, true);
        bool armed = true;
        bool landed = false;
        // The hook is static and so also runs when "other" opens the file for its own write.
        // Clearing armed before that write stops it from calling itself again and limits the
        // intrusion to one.
        THive::AfterOpenHook = [&] {
            if (std::exchange(armed, false))
                landed = put(other, QStringLiteral("other"));
        };
        if (readFirst)
            late.Read([](const TRegKeyNode&) {});
        ASSERT_TRUE(put(late, QStringLiteral("late")));
        THive::AfterOpenHook = nullptr;
        ASSERT_TRUE(landed);

        TRegKeyNode stored;
        ASSERT_NO_FATAL_FAILURE(ParseUserHive(ReadFile(FHives.HkcuPath()), stored));
        const TRegKeyNode* key = stored.Find({QStringLiteral("Software"), QStringLiteral("T")});
        ASSERT_NE(key, nullptr);
        QStringList names;
        for (const TRegValue& v : key->Values)
            names << v.Name;
        // The values stand in the order in which they were written. Had "late" started from the
        // file it opened first, its write would have put back a tree without "other", and that
        // name would be missing here.
        EXPECT_EQ(names, (QStringList{QStringLiteral("first"), QStringLiteral("other"),
                                      QStringLiteral("late")}));
    }
}

// A writer makes its new file before it takes the lock, so another program may replace the
// hive meanwhile: once (the write starts again from the new file) or at every chance it gets
// (the write ends up taking the lock first). Either way nothing the other program wrote is lost.
TEST_F(RegistryTest, AHiveReplacedWhileTheNewFileIsMadeIsReadAgain)
{
    const QString root = QStringLiteral("HKEY_CURRENT_USER");
    const QByteArray lockPath = QFile::encodeName(FHives.HkcuPath() + QStringLiteral(".lock"));
    // During runs inside the Write callback, after the tree was loaded and before it is stored,
    // which is the gap where another program may step in. Since Write may run the callback more
    // than once, the callback has to be repeatable: each run works on the Root it is given.
    auto put = [](THive& Hive, const QString& Name, const std::function<void()>& During = {}) {
        return Hive.Write([&](TRegKeyNode& Root) {
            if (During)
                During();
            TRegValue v;
            v.Name = Name;
            v.Type = REG_DWORD;
            Root.Ensure({QStringLiteral("Software"), QStringLiteral("T")}).SetValue(v);
            return true;
        });
    };
    for (const int otherWrites : {1, 1000}) {
        SCOPED_TRACE(otherWrites);
        QFile::remove(FHives.HkcuPath());
        THive mine(FHives.HkcuPath(), root, true);
        THive other(FHives.HkcuPath(), root, true);
        ASSERT_TRUE(put(mine, QStringLiteral("first")));
        QStringList expected{QStringLiteral("first")};
        int calls = 0;
        // The other program writes whenever the lock is free, as it would.
        auto otherWrites_ = [&] {
            ++calls;
            // expected starts with one name, "first". With otherWrites 1 the first call passes (1
            // > 1 is false) and adds other1; the next one stops here (2 > 1). With 1000 it goes on
            // until the lock is found taken.
            if (int(expected.size()) > otherWrites)
                return;
            const int fd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            // flock belongs to the open file, not to the process, so this second descriptor does
            // conflict with a lock held by "mine". The probe must not wait, and "other" must not
            // write while the lock is held: both run on this thread, so it would wait for a lock
            // that cannot be freed before it returns.
            const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
            if (!free)
                return;
            const QString name = QStringLiteral("other%1").arg(expected.size());
            ASSERT_TRUE(put(other, name));
            expected << name;
        };
        ASSERT_TRUE(put(mine, QStringLiteral("mine"), otherWrites_));
        expected << QStringLiteral("mine");
        // One call would mean that the first attempt was stored although "other" had replaced the
        // file during it. The second call shows that the write was started again.
        EXPECT_GE(calls, 2);

        TRegKeyNode stored;
        ASSERT_NO_FATAL_FAILURE(ParseUserHive(ReadFile(FHives.HkcuPath()), stored));
        const TRegKeyNode* key = stored.Find({QStringLiteral("Software"), QStringLiteral("T")});
        ASSERT_NE(key, nullptr);
        QStringList names;
        for (const TRegValue& v : key->Values)
            names << v.Name;
        EXPECT_EQ(names, expected);
        // Attempts that were given up must take their temporary files with them: only the hive and
        // its lock file may remain.
        EXPECT_EQ(QDir(FHives.Folder()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("HKCU.reg"), QStringLiteral("HKCU.reg.lock")}));
    }
}

// A write under the lock sets aside the descriptor on the file it replaced (its last close can
// wait for the disk) and closes it later: two writers taking turns keep a few such files open,
// never one per write, and none once the hives are gone.
TEST_F(RegistryTest, ReplacedFilesAreLetGoAfterTheWritesThatReplacedThem)
{
    // Counts this process's descriptors on files that were unlinked from the test folder. On Linux
    // the link in /proc/self/fd then ends in "(deleted)" and leads nowhere, and QDir lists such
    // broken links only with the System filter.
    auto replacedOpen = [&] {
        int n = 0;
        for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
            const QString target = fd.symLinkTarget();
            n += target.startsWith(FHives.Folder()) && target.endsWith(QLatin1String("(deleted)")) ? 1 : 0;
        }
        return n;
    };
    {
        const QString root = QStringLiteral("HKEY_CURRENT_USER");
        THive a(FHives.HkcuPath(), root, true);
        THive b(FHives.HkcuPath(), root, true);
        int most = 0;
        for (int i = 0; i < 200; ++i) {
            // Even rounds are written by b and odd ones by a, so each writer finds its last file
            // replaced by the other. A single writer would not bring that about.
            THive& writer = i % 2 ? a : b;
            ASSERT_TRUE(writer.Write([&](TRegKeyNode& Root) {
                TRegValue v;
                v.Name = QStringLiteral("v%1").arg(i);
                v.Type = REG_DWORD;
                Root.Ensure({QStringLiteral("Software"), QStringLiteral("T")}).SetValue(v);
                return true;
            }));
            most = std::max(most, replacedOpen());
        }
        // One descriptor kept per write would bring this near 200. The bound leaves room for a few
        // waiting to be closed, but not for a number that grows with the writes.
        EXPECT_LE(most, 40);
        bool all = true;
        // The 200 writes used 200 different names, v0 to v199, so a smaller count means that one
        // writer stored a tree without the other's last value.
        ASSERT_TRUE(a.Read([&](const TRegKeyNode& Root) {
            const TRegKeyNode* key = Root.Find({QStringLiteral("Software"), QStringLiteral("T")});
            all = key && key->Values.size() == 200;
        }));
        EXPECT_TRUE(all);
    }
    EXPECT_EQ(replacedOpen(), 0);
}

// The kernel allows a user few inotify queues, shared by all the user's programs: hives watch
// for changes through one queue per process, however many there are.
TEST_F(RegistryTest, HivesShareOneChangeQueuePerProcess)
{
    std::vector<std::unique_ptr<THive>> hives;
    for (int i = 0; i < 150; ++i) {
        const QString folder = FHives.Path(QStringLiteral("h%1").arg(i));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The hives stay in the vector until the count below, so a queue for each would show up as
        // 150 descriptors. Each has its own folder, which keeps them from sharing a watch merely
        // because they lie side by side.
        hives.push_back(std::make_unique<THive>(folder + QStringLiteral("/HKCU.reg"),
                                                QStringLiteral("HKEY_CURRENT_USER"), true));
        ASSERT_TRUE(hives.back()->Read([](const TRegKeyNode&) {}));
    }
    int queues = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        queues += fd.symLinkTarget().contains(QLatin1String("inotify")) ? 1 : 0;
    EXPECT_LE(queues, 1);
}

// For each malformed text, opening, looking up and creating must all fail and the file must keep
// its bytes. Otherwise a user's typing slip would cost the whole hive at the next write.
TEST_F(RegistryTest, MalformedHiveIsReportedWithFileAndLineAndNeverOverwritten)
{
    QStringList reports;
    TRegistry::SetErrorReporter([&](const QString& r) { reports << r; });
    struct Row {
        const char* name;
        const char* text;
        int line;
    };
    const Row rows[] = {
        {"no header", "[HKEY_CURRENT_USER\\Software]\n", 1},
        {"stray text", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n\"a\"=\"b\"\nbroken line\n", 5},
        {"unclosed text", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\n\"a\"=\"b\n", 3},
        {"bad dword", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\n\"a\"=dword:xyz\n", 3},
        {"other hive", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n", 2},
        {"value before section", "Windows Registry Editor Version 5.00\n\"a\"=\"b\"\n", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        reports.clear();
        ReplaceFile(FHives.HkcuPath(), r.text);
        TRegistry reg;
        EXPECT_FALSE(reg.OpenKey(QStringLiteral("Software"), true));
        EXPECT_FALSE(reg.KeyExists(QStringLiteral("S")));
        EXPECT_THROW(reg.CreateKey(QStringLiteral("Software\\X")), ERegistryException);
        EXPECT_EQ(ReadFile(FHives.HkcuPath()), QByteArray(r.text));
        const QString expected = QStringLiteral("%1:%2:").arg(FHives.HkcuPath()).arg(r.line);
        // Three operations met the same bad file, but only one report may come. Clearing the list
        // for each row shows that a new bad file is reported again.
        ASSERT_EQ(reports.size(), 1) << reports.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(reports[0].startsWith(expected)) << reports[0].toStdString();
        EXPECT_EQ(TRegistry::HiveError(HKEY_CURRENT_USER), reports[0]);
    }
    // Mended by hand: usable again.
    ReplaceFile(FHives.HkcuPath(), "Windows Registry Editor Version 5.00\n");
    TRegistry reg;
    EXPECT_TRUE(reg.OpenKey(QStringLiteral("Software"), true));
    EXPECT_EQ(TRegistry::HiveError(HKEY_CURRENT_USER), QString());
    TRegistry::SetErrorReporter(nullptr);
}

// A hive that opens but cannot be read (here a folder in its place) is an error, reported once,
// not an empty hive that the next write would put in place of what could not be read.
TEST_F(RegistryTest, AHiveThatCannotBeReadIsReportedAndNeverWritten)
{
    QStringList reports;
    TRegistry::SetErrorReporter([&](const QString& r) { reports << r; });
    // On Linux a folder can be opened for reading and fails only when it is read (EISDIR). This
    // gets past the "no such file" case, which counts as an empty hive.
    ASSERT_TRUE(QDir().mkpath(FHives.HkcuPath()));
    {
        TRegistry reg;
        EXPECT_FALSE(reg.OpenKey(QStringLiteral("Software"), true));
        EXPECT_THROW(reg.CreateKey(QStringLiteral("Software\\X")), ERegistryException);
        EXPECT_FALSE(reg.OpenKey(QStringLiteral("Software"), false));
    }
    ASSERT_EQ(reports.size(), 1) << reports.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(reports[0], QStringLiteral("%1: cannot be read: Is a directory").arg(FHives.HkcuPath()));
    EXPECT_TRUE(QFileInfo(FHives.HkcuPath()).isDir());
    TRegistry::SetErrorReporter(nullptr);
}

TEST_F(RegistryTest, WritingWithoutRightsFailsAndReadingStillWorks)
{
    // A regular file stands where a folder would be needed, so the path below it cannot be
    // created. Unlike permission bits, this also stops a test run as root.
    QFile blocker(FHives.Path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ixotest::ScopedEnv hklm("IXO_REGISTRY_HKLM", QFile::encodeName(FHives.Path(QStringLiteral("blocker/HKLM.reg"))));

    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("Software"), true));
    EXPECT_THROW(reg.CreateKey(QStringLiteral("Software")), ERegistryException);
    EXPECT_FALSE(reg.DeleteKey(QStringLiteral("Software")));
    // The reading calls report "no such key" without throwing, so a program whose machine hive
    // cannot be created still runs on its defaults.
    EXPECT_FALSE(reg.OpenKeyReadOnly(QStringLiteral("Software")));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("Software")));
}

TEST_F(RegistryTest, AWriteThatCannotTakeTheLockLeavesTheFileWhole)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software"), true));
    reg.WriteString(QStringLiteral("Keep"), QStringLiteral("me"));
    const QByteArray before = ReadFile(FHives.HkcuPath());

    // Another program holding the hive's lock.
    const int lock = ::open(QFile::encodeName(FHives.HkcuPath() + QStringLiteral(".lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const int keep = THive::LockTimeoutMs;
    // Shortened so that the failing write gives up after 30 ms and does not sit out the full
    // time-out. The old value goes back before the later write, which should have its normal
    // patience.
    THive::LockTimeoutMs = 30;
    EXPECT_THROW(reg.WriteString(QStringLiteral("Keep"), QStringLiteral("lost")), ERegistryException);
    THive::LockTimeoutMs = keep;
    EXPECT_EQ(ReadFile(FHives.HkcuPath()), before);
    // The refused write must not linger in memory either: the read has to give what the file holds
    // and not the value that was never stored.
    EXPECT_EQ(reg.ReadString(QStringLiteral("Keep")), QStringLiteral("me"));
    ::close(lock);
    reg.WriteString(QStringLiteral("Keep"), QStringLiteral("now"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Keep")), QStringLiteral("now"));
}

TEST_F(RegistryTest, HivesLiveWhereTheEnvironmentSays)
{
    EXPECT_EQ(TRegistry::HivePath(HKEY_CURRENT_USER), FHives.HkcuPath());
    EXPECT_EQ(TRegistry::HivePath(HKEY_LOCAL_MACHINE), FHives.HklmPath());
    ixotest::ScopedEnv noHklm("IXO_REGISTRY_HKLM", QByteArray());
    ixotest::ScopedEnv noHkcu("IXO_REGISTRY_HKCU", QByteArray());
    ixotest::ScopedEnv config("XDG_CONFIG_HOME", "/home/a/.cfg");
    // Without an override the machine's hive has a fixed place, while the user's follows
    // XDG_CONFIG_HOME: /home/a/.cfg plus ixo/HKCU.reg.
    EXPECT_EQ(TRegistry::HivePath(HKEY_LOCAL_MACHINE), QStringLiteral("/etc/ixo/HKLM.reg"));
    EXPECT_EQ(TRegistry::HivePath(HKEY_CURRENT_USER), QStringLiteral("/home/a/.cfg/ixo/HKCU.reg"));
}

// A reader that keeps what it read while the hive's version stays must see every change: its
// own writes, another program's, a batch's and another hive taking the root's place.
TEST_F(RegistryTest, TheHiveVersionStaysWhileReadsGiveTheSameAndMovesWithEveryChange)
{
    const QString key = QStringLiteral("\\AppEvents\\Schemes");
    std::uint64_t last = TRegistry::HiveGeneration(HKEY_CURRENT_USER);
    ASSERT_NE(last, 0u);
    // Tells whether the version changed since the last call and remembers the new one, so each
    // call uses up the change it reports. That is why two calls in a row, with only a read between
    // them, give true and then false.
    auto moved = [&last] {
        const std::uint64_t now = TRegistry::HiveGeneration(HKEY_CURRENT_USER);
        const bool differs = now != last;
        last = now;
        return differs;
    };
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    EXPECT_TRUE(moved()) << "own write";
    EXPECT_EQ(reg.ReadString(QString()), QString());
    EXPECT_FALSE(moved()) << "reads only";
    reg.WriteString(QString(), QStringLiteral("a"));
    EXPECT_TRUE(moved()) << "own value";
    // The same data again must leave the version alone. Otherwise a program that saves unchanged
    // settings would make every reader drop what it keeps.
    reg.WriteString(QString(), QStringLiteral("a"));
    EXPECT_FALSE(moved()) << "a write that changes nothing";

    ReplaceFile(FHives.HkcuPath(), "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\AppEvents\\Schemes]\n@=\"b\"\n");
    EXPECT_TRUE(moved()) << "another program";
    EXPECT_EQ(reg.ReadString(QString()), QStringLiteral("b"));
    EXPECT_FALSE(moved());

    {
        TRegWriteBatch batch(HKEY_CURRENT_USER);
        ASSERT_TRUE(batch.Active());
        // Called only to bring "last" up to date, so that a change caused by starting the batch is
        // not taken for the write that follows.
        moved();
        reg.WriteString(QString(), QStringLiteral("c"));
        EXPECT_TRUE(moved()) << "a write inside a batch";
        batch.Abort();
        // Dropping the batch takes "c" back, which is a change for a reader that saw it inside the
        // batch. The version must move again, or that reader would go on showing a value that was
        // never stored.
        EXPECT_TRUE(moved()) << "a batch dropped";
        EXPECT_EQ(reg.ReadString(QString()), QStringLiteral("b"));
    }

    TTempHives other;
    EXPECT_TRUE(moved()) << "another hive";
    // Zero is the answer for this root, which is why the version of the user's hive was checked to
    // be something else at the start.
    EXPECT_EQ(TRegistry::HiveGeneration(HKEY_CLASSES_ROOT), 0u);
}

TEST(WinPathTest, WindowsPathsInSettingsMapToLocalFiles)
{
    ixotest::ScopedEnv appData("APPDATA", QByteArray());
    ixotest::ScopedEnv data("XDG_DATA_HOME", "/home/a/.data");
    ixotest::ScopedEnv other("IXO_TEST_VAR", "/srv/x");
    struct Row {
        const char* in;
        const char* out;
    };
    // The drive letter is dropped and backslashes turn into slashes, also behind a variable that
    // is not set, whose %NAME% stays as it is. A single % is no variable, so 100% comes through
    // unchanged.
    for (const Row& r : {Row{"%APPDATA%\\Ixo\\Logs", "/home/a/.data/Ixo/Logs"}, Row{"C:\\Logs", "/Logs"},
                         Row{"c:\\", "/"}, Row{"%IXO_TEST_VAR%\\a", "/srv/x/a"},
                         Row{"%NOT_SET_ANYWHERE%\\a", "%NOT_SET_ANYWHERE%/a"},
                         Row{"/already/local", "/already/local"}, Row{"100%", "100%"}}) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(WinPathToLocal(QString::fromUtf8(r.in)), QString::fromUtf8(r.out));
    }
    EXPECT_TRUE(ValidLocalFileName(QStringLiteral("/var/log/ixo")));
    EXPECT_FALSE(ValidLocalFileName(QStringLiteral("var/log")));
    // Linux limits one name in a path to 255 bytes, so 256 letters are one too many although the
    // path is absolute.
    EXPECT_FALSE(ValidLocalFileName(QStringLiteral("/a/") + QString(256, QLatin1Char('x'))));
}

// A hive written by hand or by another tool: the given value lines under one key.
QByteArray HiveWith(const QByteArray& Lines)
{
    return "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Raw]\n" + Lines;
}

TEST_F(RegistryTest, ValuesReadFromAFileAreWrittenBackWithTheirTypeAndBytes)
{
    // Each line has a length or an ending that does not fit its type well. The store has to write
    // it back byte for byte, since tidying it up would change another program's data during an
    // unrelated write.
    struct Row {
        const char* name;
        QByteArray line;
        bool readsAsInteger;
    };
    const std::vector<Row> rows = {
        {"dword of no bytes", "\"dw_empty\"=hex(4):", false},
        {"dword of two bytes", "\"dw_short\"=hex(4):01,02", false},
        {"dword of four bytes", "\"dw_four\"=dword:01020304", true},
        {"expand without terminator", "\"exp_empty\"=hex(2):", false},
        {"expand of odd length", "\"exp_odd\"=hex(2):41,00,42", false},
        {"text without terminator", "\"sz_open\"=hex(1):41,00", false},
        {"text with a NUL inside", "\"sz_nul\"=hex(1):41,00,00,00,42,00,00,00", false},
        {"multi without its last NUL", "\"multi\"=hex(7):61,00,00,00", false},
    };
    QByteArray lines;
    for (const Row& r : rows)
        lines += r.line + "\n";
    ASSERT_NO_FATAL_FAILURE(ReplaceFile(FHives.HkcuPath(), HiveWith(lines)));

    // Another value written through the store rewrites the whole file.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Raw"), false));
    reg.WriteString(QStringLiteral("other"), QStringLiteral("x"));
    const QByteArray file = ReadFile(FHives.HkcuPath());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The line breaks on both sides make this match a whole line. Without them "hex(4):" with
        // no bytes would also match a line to which bytes had been added.
        EXPECT_TRUE(file.contains("\n" + r.line + "\n")) << file.constData();
        // Cuts the name out of the line: for "dw_short" the closing quote is at index 9, so mid(1,
        // 8) gives the eight letters between the quotes.
        const QString name = QString::fromLatin1(r.line.mid(1, r.line.indexOf('"', 1) - 1));
        if (r.readsAsInteger)
            EXPECT_EQ(reg.ReadInteger(name), 0x01020304);
        else
            EXPECT_THROW(reg.ReadInteger(name), ERegistryException);
    }
    // The bytes 41,00 are one UTF-16 unit with no terminator after it. Reading must still give
    // "A", neither dropping the last character nor looking beyond the data.
    EXPECT_EQ(reg.ReadString(QStringLiteral("sz_open")), QStringLiteral("A"));
}

TEST_F(RegistryTest, CommentsWhereTheRegistryEditorAllowsThemAreRead)
{
    const QByteArray text = HiveWith("\"n\"=dword:0000002a ; the answer\n"
                                     "\"b\"=hex:01,02,\\\n"
                                     "; a note between the lines\n"
                                     "  03,04 ; and one after the bytes\n"
                                     "\"s\"=\"x;y\" ; after a text\n"
                                     "\"q\"=\"ends in a backslash\\\\\"\n"
                                     "\"after\"=dword:00000001\n");
    TRegKeyNode root;
    ASSERT_NO_FATAL_FAILURE(ParseUserHive(text, root));
    const TRegKeyNode* key = root.Find({QStringLiteral("Software"), QStringLiteral("Raw")});
    ASSERT_NE(key, nullptr);
    ASSERT_NE(key->Value(QStringLiteral("n")), nullptr);
    EXPECT_EQ(key->Value(QStringLiteral("n"))->Dword, 42u);
    ASSERT_NE(key->Value(QStringLiteral("b")), nullptr);
    EXPECT_EQ(key->Value(QStringLiteral("b"))->Data, QByteArray("\x01\x02\x03\x04"));
    ASSERT_NE(key->Value(QStringLiteral("s")), nullptr);
    EXPECT_EQ(key->Value(QStringLiteral("s"))->Text, QStringLiteral("x;y"));
    ASSERT_NE(key->Value(QStringLiteral("q")), nullptr);
    // The file holds two backslashes before the closing quote: an escaped backslash and then the
    // end of the text. A parser that took the second one and the quote for an escaped quote would
    // run on, and the "after" value would be lost.
    EXPECT_EQ(key->Value(QStringLiteral("q"))->Text, QStringLiteral("ends in a backslash\\"));
    EXPECT_NE(key->Value(QStringLiteral("after")), nullptr);

    // What regedit would skip stays refused, with the line named.
    for (const QByteArray& bad : {QByteArray("\"n\"=dword:123456789\n"), QByteArray("\"t\"=\"open\n")}) {
        const TRegParseResult parsed = ParseRegText(HiveWith(bad));
        EXPECT_FALSE(parsed.Ok) << bad.constData();
        EXPECT_EQ(parsed.ErrorLine, 4);
    }
}

// The export form, built by hand from what the registry editor writes: UTF-16LE with a
// byte-order mark, CR LF, hex lines ending at the comma that reaches 77 characters and going on
// after two blanks.
QByteArray RegeditText(const QString& Text)
{
    // Text must come with plain \n line ends; a \r\n in it would turn into \r\r\n.
    QString crlf = Text;
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QByteArray out("\xFF\xFE");
    for (QChar c : crlf) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

QString ExpectedBlobLines()
{
    // 300 bytes: 22 on the first line ("Blob"=hex: is 11 characters), 25 on each following one.
    QString out = QStringLiteral("\"Blob\"=hex:");
    int onLine = 0;
    // A byte with its comma takes three characters, so the first line reaches 11 + 22 x 3 = 77.
    // The later ones start with two blanks and get there with 25 bytes: 2 + 25 x 3 = 77.
    int limit = 22;
    for (int i = 0; i < 300; ++i) {
        out += QStringLiteral("%1").arg(i & 0xff, 2, 16, QLatin1Char('0'));
        // The last byte has neither a comma nor a continuation after it. It ends a short line: 300
        // - 22 - 11 x 25 leaves 3 bytes.
        if (i == 299)
            break;
        out += QLatin1Char(',');
        if (++onLine == limit) {
            out += QStringLiteral("\\\n  ");
            onLine = 0;
            limit = 25;
        }
    }
    return out + QLatin1Char('\n');
}

// Compares a whole export byte for byte with a text built by hand, then parses that text back. A
// slip shared by writer and parser would pass a mere round trip, but not the comparison.
TEST_F(RegistryTest, ExportsAreWhatTheRegistryEditorWritesAndReads)
{
    TRegKeyNode root;
    TRegKeyNode& key = root.Ensure({QStringLiteral("Software"), QStringLiteral("Ixo"), QStringLiteral("Golden")});
    auto add = [&key](const QString& Name, std::uint32_t Type, const QByteArray& Raw) {
        key.SetValue(TRegValue::FromRaw(Name, Type, Raw));
    };
    auto text = [&key](const QString& Name, const QString& Text) {
        TRegValue v;
        v.Name = Name;
        v.Text = Text;
        key.SetValue(v);
    };
    text(QString(), QStringLiteral("Default"));
    text(QStringLiteral("Quote\"s"), QStringLiteral("C:\\Ixo \"x\""));
    text(QStringLiteral("Имя"), QStringLiteral("Значение"));
    text(QStringLiteral("Empty"), QString());
    TRegValue number;
    number.Name = QStringLiteral("Number");
    number.Type = REG_DWORD;
    number.Dword = 42;
    key.SetValue(number);
    // 28 bytes are 13 characters and the terminator, two bytes each. The start of the line takes
    // 16 characters, so the comma after byte 21 is the first to reach 77 (16 + 63 = 79); the other
    // 7 bytes go on the next line.
    add(QStringLiteral("Expand"), REG_EXPAND_SZ, QByteArray("%\0A\0P\0P\0D\0A\0T\0A\0%\0\\\0I\0x\0o\0\0\0", 28));
    add(QStringLiteral("Multi"), REG_MULTI_SZ, QByteArray("a\0\0\0b\0\0\0\0\0", 10));
    add(QStringLiteral("Quad"), REG_QWORD, QByteArray("\x01\0\0\0\0\0\0\0", 8));
    add(QStringLiteral("None"), REG_NONE, QByteArray());
    QByteArray blob;
    for (int i = 0; i < 300; ++i)
        blob.append(char(i));
    add(QStringLiteral("Blob"), REG_BINARY, blob);
    // This subkey has no values, yet the export must give it a section of its own, or the key
    // would be lost on import.
    key.Ensure({QStringLiteral("Sub")});

    const QString expected =
        QStringLiteral("Windows Registry Editor Version 5.00\n"
                       "\n"
                       "[HKEY_CURRENT_USER\\Software\\Ixo\\Golden]\n"
                       "@=\"Default\"\n"
                       "\"Quote\\\"s\"=\"C:\\\\Ixo \\\"x\\\"\"\n"
                       "\"Имя\"=\"Значение\"\n"
                       "\"Empty\"=\"\"\n"
                       "\"Number\"=dword:0000002a\n"
                       "\"Expand\"=hex(2):25,00,41,00,50,00,50,00,44,00,41,00,54,00,41,00,25,00,5c,00,49,\\\n"
                       "  00,78,00,6f,00,00,00\n"
                       "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
                       "\"Quad\"=hex(b):01,00,00,00,00,00,00,00\n"
                       "\"None\"=hex(0):\n")
        + ExpectedBlobLines()
        + QStringLiteral("\n"
                         "[HKEY_CURRENT_USER\\Software\\Ixo\\Golden\\Sub]\n"
                         "\n");
    const QStringList path{QStringLiteral("Software"), QStringLiteral("Ixo"), QStringLiteral("Golden")};
    const QByteArray exported = SerializeRegExport(key, QStringLiteral("HKEY_CURRENT_USER"), path);
    EXPECT_EQ(exported, RegeditText(expected));

    // The other way: a file in that form reads back exactly.
    TRegKeyNode back;
    ASSERT_NO_FATAL_FAILURE(ParseUserHive(RegeditText(expected), back));
    const TRegKeyNode* k = back.Find(path);
    ASSERT_NE(k, nullptr);
    // Comparing the counts first catches a value that was made up on the way back; the loop below
    // only finds those that are missing or changed.
    ASSERT_EQ(k->Values.size(), key.Values.size());
    for (const TRegValue& v : key.Values) {
        SCOPED_TRACE(v.Name.toStdString());
        const TRegValue* b = k->Value(v.Name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Name, v.Name);
        EXPECT_EQ(b->Type, v.Type);
        EXPECT_EQ(b->RawData(), v.RawData());
    }
    EXPECT_NE(k->Child(QStringLiteral("Sub")), nullptr);
}

} // namespace

// Keys nest at most 512 levels, as in the system registry: a file with a deeper key is refused
// like any malformed file (not built, so nothing deep is ever written or freed), and the writer
// takes linear room and no stack per level at the deepest key it keeps.
TEST_F(RegistryTest, KeysDeeperThanTheRegistryAllowsAreRefusedAndTheDeepestAllowedIsWrittenOnce)
{
    QStringList reports;
    TRegistry::SetErrorReporter([&](const QString& r) { reports << r; });
    auto deep = [](int Levels) {
        QByteArray text("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER");
        for (int i = 0; i < Levels; ++i)
            text += "\\a";
        return text + "]\n\"v\"=dword:00000001\n";
    };
    // 513 is the first depth beyond the limit. At 30000, code that built the tree first and
    // checked it afterwards would show its cost in memory or stack.
    for (const int levels : {513, 30000}) {
        SCOPED_TRACE(levels);
        reports.clear();
        ReplaceFile(FHives.HkcuPath(), deep(levels));
        TRegistry reg;
        EXPECT_FALSE(reg.OpenKey(QStringLiteral("a"), false));
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports[0], QStringLiteral("%1:3: key deeper than 512 levels").arg(FHives.HkcuPath()));
    }
    TRegistry::SetErrorReporter(nullptr);

    // 512 levels read, and a write keeps them in one section: the path is not repeated per level.
    ReplaceFile(FHives.HkcuPath(), deep(512));
    QString key = QStringLiteral("a");
    // Starts at 1 because key already holds the first "a"; 511 more make 512 levels, the deepest
    // that may be opened.
    for (int i = 1; i < 512; ++i)
        key += QStringLiteral("\\a");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, false));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("v")), 1);
    reg.WriteInteger(QStringLiteral("v"), 2);
    EXPECT_FALSE(reg.OpenKey(key + QStringLiteral("\\b"), true)) << "a 513th level is not created";
    // The leading backslash counts from the root although a key is open, so this asks for exactly
    // 513 levels, one too many.
    EXPECT_THROW(reg.CreateKey(QStringLiteral("\\") + key + QStringLiteral("\\b")), ERegistryException);
    const QByteArray written = ReadFile(FHives.HkcuPath());
    // Keys that only lead to a deeper one get no section here. Writing all 512 would repeat the
    // path at each level: 512 x 513 / 2 = 131,328 names in place of 512. The extra line break is
    // the blank line with which the store ends a section.
    EXPECT_EQ(written, deep(512).replace("dword:00000001", "dword:00000002") + "\n");

    // The export keeps every key, as the registry editor writes it.
    TRegKeyNode root;
    root.Ensure(QStringList(3, QStringLiteral("a")));
    // In this form only the deepest key is written, since its path implies the two above it. The
    // export below names all three.
    EXPECT_EQ(SerializeRegKey(root, QStringLiteral("HKEY_CURRENT_USER"), {}, false),
              QByteArray("[HKEY_CURRENT_USER\\a\\a\\a]\n\n"));
    const QByteArray exported = SerializeRegExport(root, QStringLiteral("HKEY_CURRENT_USER"), {});
    // Skips the two bytes of the byte-order mark and halves the rest, as fromUtf16 counts units
    // and not bytes.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(exported.constData() + 2), (exported.size() - 2) / 2),
              QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\a]\r\n\r\n"
                             "[HKEY_CURRENT_USER\\a\\a]\r\n\r\n[HKEY_CURRENT_USER\\a\\a\\a]\r\n\r\n"));
}

} // namespace RegistryTestFile
