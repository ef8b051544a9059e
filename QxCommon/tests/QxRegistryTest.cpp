/*
 * Checks the settings store against temporary hive files in place of a real registry. Helpers
 * write and read values directly, so a test can prepare a state or inspect a result without going
 * through the store. Making a TQxRegistry already brings machine settings over to the user's hive,
 * so whether a value is put before or after the store is made decides what the test sees. The
 * later tests cover that refresh, the copy from the earlier product key, and hives that are locked
 * or cannot be written, whose failures are read back from scripted dialogs.
 */
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/registry/RegHive.h"
#include "platform/registry/tests/HiveProbe.h"
#include "platform/registry/tests/TempHives.h"

#include <QDateTime>
#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

// This file's own names, apart from those of the test files compiled with it.
namespace QxRegistryTestFile {

namespace {

// Both paths end in a backslash so that a connection or value path can be made by simple
// appending.
const QString kConn = QStringLiteral("Software\\Ixo\\Connections\\");
const QString kLogging = QStringLiteral("Software\\Ixo\\Logging\\");

// Writes past the store and creates missing keys. A failed assertion leaves only this helper, not
// the calling test, which goes on without the value.
void Put(HKEY Root, const QString& Key, const QString& Name, const QString& Text)
{
    TRegistry reg;
    reg.SetRootKey(Root);
    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteString(Name, Text);
}

// Stores a number, not text. Some tests use this on purpose to give a property a value of the
// wrong type.
void PutInt(HKEY Root, const QString& Key, const QString& Name, int Value)
{
    TRegistry reg;
    reg.SetRootKey(Root);
    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteInteger(Name, Value);
}

// Reads a value as text together with its kind: a number comes back as "dword:1" and an absent
// value as "<missing>", so absent and empty can be told apart.
constexpr auto Get = &StoredValueText;

// Opens with read access only, as a look at a key must not need the right to write.
bool Exists(HKEY Root, const QString& Key)
{
    TRegistry reg(KEY_READ);
    reg.SetRootKey(Root);
    return reg.KeyExists(Key);
}

// Local time moved by whole days, in the form the store expects for the end of sensitive logging.
// A negative number gives a time that has passed.
QString Stamp(int DaysFromNow)
{
    return QDateTime::currentDateTime().addDays(DaysFromNow).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Holds what the tests share: fresh hives, a known APPDATA for paths with a variable, and dialogs
// that collect their texts instead of showing them.
class QxRegistryTest : public ::testing::Test {
protected:
    QxRegistryTest() : FAppData("APPDATA", "/home/agent/appdata") { SetQxDialogs(&FDialogs); }
    // The destructor's body runs before the members go, so the global pointer is withdrawn while
    // FDialogs still exists.
    ~QxRegistryTest() override { SetQxDialogs(nullptr); }

    TTempHives FHives;
    ixotest::ScopedEnv FAppData;
    TQxScriptedDialogs FDialogs;
};

// --- Store ----------------------------------------------------------------------------------

TEST_F(QxRegistryTest, MissingConnectionRaisesForRequiredValuesAndGivesDefaultsForOthers)
{
    TQxRegistry reg;
    try {
        // The getters up to the end points need the connection's key and raise if it is missing,
        // with the full path in the message.
        reg.GetTAPIDriver(QStringLiteral("Nowhere"));
        FAIL() << "no exception";
    } catch (const EOpenKeyFailure& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error opening key: Software\\Ixo\\Connections\\Nowhere"));
    }
    EXPECT_THROW(reg.GetTAPIProvider(QStringLiteral("Nowhere")), EOpenKeyFailure);
    EXPECT_THROW(reg.GetVistrelConfigFile(QStringLiteral("Nowhere")), EOpenKeyFailure);
    EXPECT_THROW(reg.GetCompanyName(QStringLiteral("Nowhere")), EOpenKeyFailure);
    EXPECT_THROW(reg.GetUpdateConnectionEndpoints(QStringLiteral("Nowhere")), EOpenKeyFailure);
    EXPECT_THROW(reg.GetConnectionEndPoints(QStringLiteral("Nowhere")), EOpenKeyFailure);
    // From here on a missing connection is no error. These getters answer with an empty text,
    // false, "current_user" and port 0.
    EXPECT_EQ(reg.GetLocationName(QStringLiteral("Nowhere")), QString());
    EXPECT_FALSE(reg.GetBypassProxy(QStringLiteral("Nowhere")));
    EXPECT_EQ(reg.GetDnStorage(QStringLiteral("Nowhere")), QStringLiteral("current_user"));
    EXPECT_EQ(reg.GetConnectionEndPointPort(QStringLiteral("Nowhere"), QStringLiteral("host")), 0);
}

TEST_F(QxRegistryTest, ConnectionValuesRoundTripAndMissingValuesGiveDefaults)
{
    TQxRegistry reg;
    const QString c = QStringLiteral("Main");
    reg.AddConnection(c);
    // Names are compared without regard to case. An empty name must be refused explicitly, since
    // the path with nothing appended is the Connections key itself, which does exist.
    EXPECT_TRUE(reg.ConnectionExists(QStringLiteral("main")));
    EXPECT_FALSE(reg.ConnectionExists(QString()));
    // The key exists now and only its values are missing, so even the getters that raised for an
    // unknown connection give defaults.
    EXPECT_EQ(reg.GetTAPIDriver(c), QString());
    EXPECT_TRUE(reg.GetUpdateConnectionEndpoints(c));
    EXPECT_EQ(reg.GetDnStorage(c), QStringLiteral("current_user"));

    reg.SetTAPIDriver(c, QStringLiteral("Driver*"));
    reg.SetTAPIProvider(c, QStringLiteral("Light Mode"));
    reg.SetLocationName(c, QStringLiteral("Floor 3"));
    reg.SetVistrelConfigFile(c, QStringLiteral("C:\\pop\\rules.vbs"));
    reg.SetCompanyName(c, QStringLiteral("Acme"));
    reg.SetBypassProxy(c, true);
    reg.SetUpdateConnectionEndpoints(c, false);
    reg.SetDnStorage(c, QStringLiteral("none"));

    // A second store has to read the values back from the hive, which shows that they were not
    // merely held in the first object.
    TQxRegistry again;
    EXPECT_EQ(again.GetTAPIDriver(c), QStringLiteral("Driver*"));
    EXPECT_EQ(again.GetTAPIProvider(c), QStringLiteral("Light Mode"));
    EXPECT_EQ(again.GetLocationName(c), QStringLiteral("Floor 3"));
    EXPECT_EQ(again.GetVistrelConfigFile(c), QStringLiteral("C:\\pop\\rules.vbs"));
    EXPECT_EQ(again.GetCompanyName(c), QStringLiteral("Acme"));
    EXPECT_TRUE(again.GetBypassProxy(c));
    EXPECT_FALSE(again.GetUpdateConnectionEndpoints(c));
    EXPECT_EQ(again.GetDnStorage(c), QStringLiteral("none"));
    // The stored names and types matter to other readers of the hive: the company name is kept
    // under a different name from its property, and a truth value as a number.
    EXPECT_EQ(Get(HKEY_CURRENT_USER, kConn + c, QStringLiteral("farlaneUrlCompanyName")), QStringLiteral("Acme"));
    EXPECT_EQ(Get(HKEY_CURRENT_USER, kConn + c, QStringLiteral("BypassProxy")), QStringLiteral("dword:1"));
}

TEST_F(QxRegistryTest, ValuesOfAnotherTypeRaiseOrFallBackAsEachPropertySays)
{
    TQxRegistry reg;
    const QString c = QStringLiteral("Main");
    reg.AddConnection(c);
    // The wrong types are written after the store was made, so its refresh has no chance to
    // replace them.
    PutInt(HKEY_CURRENT_USER, kConn + c, QStringLiteral("LocationName"), 5);
    PutInt(HKEY_CURRENT_USER, kConn + c, QStringLiteral("DnStorage"), 5);
    Put(HKEY_CURRENT_USER, kConn + c, QStringLiteral("AutoUpdateEndpoints"), QStringLiteral("no"));
    Put(HKEY_CURRENT_USER, kConn + c, QStringLiteral("BypassProxy"), QStringLiteral("yes"));
    Put(HKEY_CURRENT_USER, kLogging, QStringLiteral("LogSize"), QStringLiteral("big"));

    // A number for the location and a text for the proxy switch raise. The three properties below
    // fall back to "current_user", true and 0 instead.
    EXPECT_THROW(reg.GetLocationName(c), ERegistryException);
    EXPECT_THROW(reg.GetBypassProxy(c), ERegistryException);
    EXPECT_EQ(reg.GetDnStorage(c), QStringLiteral("current_user"));
    EXPECT_TRUE(reg.GetUpdateConnectionEndpoints(c));
    EXPECT_EQ(reg.GetLogSize(), 0);
}

TEST_F(QxRegistryTest, DnStorageTextsAreExact)
{
    struct Row {
        const char* text;
        TDNStorage value;
        HKEY root;
    };
    // Each row is tried from text to value, back to text, and on to the root key. For none there
    // is no root, hence 0.
    for (const Row& r : {Row{"local_machine", TDNStorage::local_machine, HKEY_LOCAL_MACHINE},
                         Row{"current_user", TDNStorage::current_user, HKEY_CURRENT_USER},
                         Row{"none", TDNStorage::none, 0}}) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(TQxRegistry::StringToDNStorage(QLatin1String(r.text)), r.value);
        EXPECT_EQ(TQxRegistry::DNStorageToString(r.value), QLatin1String(r.text));
        EXPECT_EQ(TQxRegistry::DnStorageToRootKey(r.value), r.root);
    }
    // Unlike connection names, these texts are matched with their case. Unknown spellings fall
    // back to current_user, so "NONE" does not switch the storage off.
    EXPECT_EQ(TQxRegistry::StringToDNStorage(QStringLiteral("Local_Machine")), TDNStorage::current_user);
    EXPECT_EQ(TQxRegistry::StringToDNStorage(QStringLiteral("NONE")), TDNStorage::current_user);
}

TEST_F(QxRegistryTest, DefaultConnectionMustNameAnExistingConnection)
{
    TQxRegistry reg;
    reg.AddConnection(QStringLiteral("Main"));
    reg.AddConnection(QStringLiteral("Backup"));
    // The name may differ in case from the key, and the getter returns it as it was set, not as
    // the key is spelled.
    reg.SetDefaultConnection(QStringLiteral("main"));
    EXPECT_EQ(reg.GetDefaultConnection(), QStringLiteral("main"));
    reg.RemoveConnection(QStringLiteral("Main"));
    // The getter checks that the named connection still exists. Removing it leaves the stored
    // value alone, as the next check shows, so the value by itself proves nothing.
    EXPECT_EQ(reg.GetDefaultConnection(), QString());
    EXPECT_EQ(Get(HKEY_CURRENT_USER, kConn, QStringLiteral("DefaultConnection")), QStringLiteral("main"));
    EXPECT_EQ(reg.ConnectionNames(), QStringList{QStringLiteral("Backup")});
}

TEST_F(QxRegistryTest, EndPointsAreSubkeysWithTheirPorts)
{
    TQxRegistry reg;
    const QString c = QStringLiteral("Main");
    try {
        // An end point does not create its connection: the parent key must be there first, and the
        // message names the parent.
        reg.AddConnectionEndPoint(c, QStringLiteral("host1"), 5000);
        FAIL() << "no exception";
    } catch (const EOpenKeyFailure& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error opening key: Software\\Ixo\\Connections\\Main"));
    }
    reg.AddConnection(c);
    reg.AddConnectionEndPoint(c, QStringLiteral("host2"), 5001);
    reg.AddConnectionEndPoint(c, QStringLiteral("Host1"), 5000);
    // The list comes back in order of name, not in the order of adding.
    EXPECT_EQ(reg.GetConnectionEndPoints(c), (QStringList{QStringLiteral("Host1"), QStringLiteral("host2")}));
    // Found although the key was added as "Host1", since key names ignore case.
    EXPECT_EQ(reg.GetConnectionEndPointPort(c, QStringLiteral("host1")), 5000);
    reg.SetConnectionEndPointPort(c, QStringLiteral("host2"), 6000);
    EXPECT_EQ(reg.GetConnectionEndPointPort(c, QStringLiteral("host2")), 6000);
    // Setting a port does not create an end point either.
    EXPECT_THROW(reg.SetConnectionEndPointPort(c, QStringLiteral("host3"), 1), EOpenKeyFailure);

    reg.RemoveConnectionEndPoint(c, QStringLiteral("host2"));
    EXPECT_EQ(reg.GetConnectionEndPoints(c), QStringList{QStringLiteral("Host1")});
    try {
        reg.RemoveConnectionEndPoint(c, QStringLiteral("host2"));
        FAIL() << "no exception";
    } catch (const EOpenKeyFailure& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error deleting key: Software\\Ixo\\Connections\\Main\\host2"));
    }
    // Only the end points go. The connection stays, or the next call would raise instead of giving
    // an empty list.
    reg.ClearConnectionEndPoints(c);
    EXPECT_TRUE(reg.GetConnectionEndPoints(c).isEmpty());
    reg.ClearConnections();
    EXPECT_TRUE(reg.ConnectionNames().isEmpty());
}

// Another program's save replaces the hive while this one reads a connection's end points
// (between opening the file and reading it): the answer comes from one file, the one in which
// the connection was found, never an empty list for a connection that has end points.
TEST_F(QxRegistryTest, EndPointsOfAConnectionComeFromOneLookAtTheHive)
{
    TQxRegistry reg;
    reg.AddConnection(QStringLiteral("a0"));
    reg.AddConnectionEndPoint(QStringLiteral("a0"), QStringLiteral("ep1"), 5000);
    reg.AddConnectionEndPoint(QStringLiteral("a0"), QStringLiteral("ep2"), 5001);
    // A second hive object on the same file plays the other program.
    THive other(FHives.HkcuPath(), QStringLiteral("HKEY_CURRENT_USER"), true);
    // A first save by the other program, so that this one loads the file again at its read.
    ASSERT_TRUE(other.Write([](TRegKeyNode& Root) {
        Root.Ensure({QStringLiteral("Software"), QStringLiteral("Ixo"), QStringLiteral("Other")});
        return true;
    }));
    // The flag is cleared before the write begins, so the replacement happens once even if that
    // write opens the file and runs the hook again.
    bool armed = true, replaced = false;
    THive::AfterOpenHook = [&] {
        if (std::exchange(armed, false))
            replaced = other.Write([](TRegKeyNode& Root) {
                // The new file differs in two ways: a0 is gone, and a new b0 has an ep1. An answer
                // pieced together from both files would be empty or lack ep2.
                Root.Remove({QStringLiteral("Software"), QStringLiteral("Ixo"), QStringLiteral("Connections"),
                             QStringLiteral("a0")});
                Root.Ensure({QStringLiteral("Software"), QStringLiteral("Ixo"), QStringLiteral("Connections"),
                             QStringLiteral("b0"), QStringLiteral("ep1")});
                return true;
            });
    };
    QStringList eps;
    try {
        eps = reg.GetConnectionEndPoints(QStringLiteral("a0"));
    } catch (const EOpenKeyFailure&) {
        // Turns the exception into a visible list, so that the test goes on to clear the hook
        // below.
        eps = {QStringLiteral("(gone)")};
    }
    // The hook is static and refers to locals of this test, so it must be cleared before an
    // assertion can leave the function.
    THive::AfterOpenHook = nullptr;
    // If the hook had not run, the file would never have been swapped and the result below would
    // prove nothing.
    ASSERT_TRUE(replaced);
    EXPECT_EQ(eps, (QStringList{QStringLiteral("ep1"), QStringLiteral("ep2")}));
    // The next call reads the new file, so the earlier answer was one consistent look and not a
    // lasting copy.
    EXPECT_THROW(reg.GetConnectionEndPoints(QStringLiteral("a0")), EOpenKeyFailure);
    EXPECT_EQ(reg.ConnectionNames(), QStringList{QStringLiteral("b0")});
}

TEST_F(QxRegistryTest, LastLoginStringEqualToTheUserIdIsNotKept)
{
    TQxRegistry reg;
    const QString app = QStringLiteral("Vazad");
    const QString key = QStringLiteral("Software\\Ixo\\Vazad\\GUI\\LastSession\\");
    reg.SetLatestUserId(app, QStringLiteral("agent7"));
    reg.SetLastLoginStr(app, QStringLiteral("agent7@site"));
    EXPECT_EQ(reg.GetLastLoginStr(app), QStringLiteral("agent7@site"));
    // A login string equal to the user id is removed instead of stored, and the getter then falls
    // back to the user id.
    reg.SetLastLoginStr(app, QStringLiteral("agent7"));
    EXPECT_EQ(Get(HKEY_CURRENT_USER, key, QStringLiteral("LoginStr")), QStringLiteral("<missing>"));
    EXPECT_EQ(reg.GetLastLoginStr(app), QStringLiteral("agent7"));
    // The comparison minds the case, so this spelling counts as different and is stored.
    reg.SetLastLoginStr(app, QStringLiteral("AGENT7"));
    EXPECT_EQ(reg.GetLastLoginStr(app), QStringLiteral("AGENT7"));
    // An empty string removes the value too, so it cannot be told apart from one that was never
    // set.
    reg.SetLastLoginStr(app, QString());
    EXPECT_EQ(Get(HKEY_CURRENT_USER, key, QStringLiteral("LoginStr")), QStringLiteral("<missing>"));
}

TEST_F(QxRegistryTest, SensitiveLoggingRunsUntilItsEndTime)
{
    TQxRegistry reg;
    EXPECT_FALSE(reg.GetLogSensitive());
    // Logging is on as long as the stored end lies ahead; no separate switch has to be cleared
    // when it passes.
    reg.SetLogSensitiveEndTime(Stamp(1));
    EXPECT_TRUE(reg.GetLogSensitive());
    reg.SetLogSensitiveEndTime(Stamp(-1));
    EXPECT_FALSE(reg.GetLogSensitive());
    reg.SetLogSensitiveEndTime(QStringLiteral("2030-01-01 00:00:00"));
    // The expectation is worked out from the clock, so the test holds before and after the fixed
    // end time.
    EXPECT_EQ(reg.GetLogSensitive(), QDateTime::currentDateTime() < QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
}

TEST_F(QxRegistryTest, MistypedSensitiveEndTimeCountsAsOffAndStoresStillStart)
{
    // Stored before the store is made, so the constructor itself meets the bad text and must
    // neither raise nor keep it.
    Put(HKEY_CURRENT_USER, kLogging, QStringLiteral("LogSensitive"), QStringLiteral("tomorrow"));
    TQxRegistry reg;
    EXPECT_FALSE(reg.GetLogSensitive());
    EXPECT_EQ(reg.GetLogSensitiveEndTime(), QString()); // the refresh copied the machine's (none)
    // Has the right shape but an impossible month, day and hour. It is written after the refresh,
    // so the getter has to judge it alone.
    Put(HKEY_CURRENT_USER, kLogging, QStringLiteral("LogSensitive"), QStringLiteral("2030-13-45 99:00:00"));
    EXPECT_FALSE(reg.GetLogSensitive());
}

TEST_F(QxRegistryTest, LogFolderComesFromItsVariableAndTail)
{
    TQxRegistry reg;
    // Nothing stored (the default folder counts as set, so the refresh copied none in).
    ASSERT_EQ(Get(HKEY_CURRENT_USER, kLogging, QStringLiteral("LogFilePath")), QStringLiteral("<missing>"));
    // With nothing stored the default "%APPDATA%\Ixo" is used: the name between the percent signs
    // is the variable and the rest is the tail.
    EXPECT_EQ(reg.GetLogFilePathVariable(), QStringLiteral("APPDATA"));
    EXPECT_EQ(reg.GetLogFilePathTail(), QStringLiteral("\\Ixo"));
    // The variable's value and the tail are simply joined, so the backslash stays even after a
    // Linux folder.
    EXPECT_EQ(reg.GetLogFilePath(), QStringLiteral("/home/agent/appdata\\Ixo"));

    struct Row {
        const char* stored;
        const char* variable;
        const char* tail;
        const char* path;
    };
    // A path without a variable gives an empty variable and an empty tail, and the path is used as
    // it is. An unset variable expands to nothing, so "%UNSET_IXO_VAR%\x" gives "\x", though its
    // name is still reported.
    for (const Row& r : {Row{"%APPDATA%\\Ixo\\Logs", "APPDATA", "\\Ixo\\Logs", "/home/agent/appdata\\Ixo\\Logs"},
                         Row{"C:\\Logs", "", "", "C:\\Logs"},
                         Row{"%UNSET_IXO_VAR%\\x", "UNSET_IXO_VAR", "\\x", "\\x"}}) {
        SCOPED_TRACE(r.stored);
        reg.SetLogFilePath(QLatin1String(r.stored));
        EXPECT_EQ(reg.GetLogFilePathVariable(), QLatin1String(r.variable));
        EXPECT_EQ(reg.GetLogFilePathTail(), QLatin1String(r.tail));
        EXPECT_EQ(reg.GetLogFilePath(), QLatin1String(r.path));
        // The flag follows from the stored text: it is true whenever a variable is named, even one
        // that is not set.
        EXPECT_EQ(reg.GetUseEnvVariable(), *r.variable != 0);
    }
}

TEST_F(QxRegistryTest, ValidFileNameTakesWindowsAndLinuxForms)
{
    struct Row {
        const char* path;
        bool valid;
    };
    // A path needs a drive with something after it, or a leading slash. Server paths, relative
    // paths, tabs, and a '?' or a second colon are refused. Variables are expanded before the
    // check: "%APPDATA%\Ixo" passes because the fixture sets it to a Linux path, while the unknown
    // variable fails.
    for (const Row& r : {Row{"C:\\Logs", true}, Row{"C:\\Lo?gs", false}, Row{"C:\\a:b", false},
                         Row{"\\\\server\\logs", false}, Row{"C:", false}, Row{"C:/Logs", true},
                         Row{"C:\\a\tb", false}, Row{"%IXO_NO_SUCH_VARIABLE%\\x", false},
                         Row{"d:\\x\\y z", true}, Row{"/var/log/ixo", true}, Row{"relative/x", false},
                         Row{"%APPDATA%\\Ixo", true}}) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(TQxRegistry::ValidFileName(QLatin1String(r.path)), r.valid);
    }
    // Has an accepted form but 301 characters, so only its length can be the reason for the
    // refusal.
    EXPECT_FALSE(TQxRegistry::ValidFileName(QStringLiteral("/") + QString(300, QLatin1Char('a'))));
}

TEST_F(QxRegistryTest, GlobalModeWithoutRightsFailsWithTheStoresTexts)
{
    // The machine's hive lies below a file: nobody, not even root, can write it.
    QFile blocker(FHives.Path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ixotest::ScopedEnv hklm("IXO_REGISTRY_HKLM", QFile::encodeName(FHives.Path(QStringLiteral("blocker/HKLM.reg"))));

    TQxRegistry reg;
    // Both roots are moved to the machine's hive, so that reading and writing meet the same
    // unusable file.
    reg.SetRootKeyRead(HKEY_LOCAL_MACHINE);
    reg.SetRootKeyWrite(HKEY_LOCAL_MACHINE);
    try {
        // The three setters word the same failure differently: one speaks of opening a key, one of
        // creating it, and one asks whether the connection exists. The texts are checked exactly
        // because callers see them.
        reg.SetDefaultConnection(QStringLiteral("Main"));
        FAIL() << "no exception";
    } catch (const EOpenKeyFailure& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error opening key: Software\\Ixo\\Connections\\"));
    }
    try {
        reg.AddConnection(QStringLiteral("Main"));
        FAIL() << "no exception";
    } catch (const EOpenKeyFailure& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error creating key: Software\\Ixo\\Connections\\Main"));
    }
    try {
        reg.SetDnStorage(QStringLiteral("Main"), QStringLiteral("none"));
        FAIL() << "no exception";
    } catch (const EOpenKeyFailure& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error opening key. Does connection Main exist?"));
    }
    EXPECT_THROW(reg.SetHkeyLocalMachineUpdated(QStringLiteral("20240301 10:00:00")), EOpenKeyFailure);
    reg.SetLogLevel(QStringLiteral("Debug")); // silently nothing
    EXPECT_EQ(reg.GetLogLevel(), QString());
    // In this mode failures are raised or dropped, but never shown in a box.
    EXPECT_TRUE(FDialogs.Texts().isEmpty());
}

TEST_F(QxRegistryTest, FailedWriteIsReportedThroughTheDialogsAndTheCallerGoesOn)
{
    TQxRegistry reg;
    reg.AddConnection(QStringLiteral("Main"));
    // Forgets whatever making the store may have shown, so that the count below belongs to the one
    // failed write.
    FDialogs.Clear();
    // Another program holds the hive's lock for longer than a writer waits.
    auto lock = std::make_unique<THeldHiveLock>(FHives.HkcuPath());
    ASSERT_TRUE(lock->Held());
    // The timeout is shared by all hives in the process, so it is shortened only around the call
    // and put back before any assertion can end the test.
    const int keep = THive::LockTimeoutMs;
    THive::LockTimeoutMs = 50;
    // Must return normally: this failure is shown in a box and does not reach the caller as an
    // exception.
    reg.SetLocationName(QStringLiteral("Main"), QStringLiteral("Floor 3"));
    THive::LockTimeoutMs = keep;
    lock.reset();
    ASSERT_EQ(FDialogs.Texts().size(), 1);
    // The box gives the class of the failure, the value's name, the hive file with the reason, and
    // the data that was lost.
    EXPECT_EQ(FDialogs.Texts()[0],
              QStringLiteral("ERegistryException:Failed to set data for 'LocationName': %1: the hive stays "
                             "locked by another program. (LocationName=\"Floor 3\")").arg(FHives.HkcuPath()));
}

TEST_F(QxRegistryTest, AStoreWhoseSettingsAreUpToDateWritesNothingAndTakesNoLock)
{
    // A stamp and a connection on the machine give the first store something to copy. Once it has
    // run the user's hive is up to date, and later stores have nothing left to write.
    Put(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Ixo"), QStringLiteral("LatestUpdate"), QStringLiteral("20240301 10:00:00"));
    Put(HKEY_LOCAL_MACHINE, kConn + QStringLiteral("Main"), QStringLiteral("TAPIDriver"), QStringLiteral("d"));
    { TQxRegistry first; }
    QFile f(FHives.HkcuPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // The contents alone would not show a rewrite with the same bytes. A save that replaces the
    // file gives it a new inode, so that number is compared as well.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(FHives.HkcuPath()).constData(), &st), 0);

    // Both hives locked by other programs: a store that has nothing to change never waits.
    THeldHiveLock userLock(FHives.HkcuPath());
    THeldHiveLock machineLock(FHives.HklmPath());
    ASSERT_TRUE(userLock.Held() && machineLock.Held());
    const int keep = THive::LockTimeoutMs;
    // Short, so that a store which does wait for a lock fails soon instead of holding up the run.
    THive::LockTimeoutMs = 50;
    FDialogs.Clear();
    for (int i = 0; i < 3; ++i)
        EXPECT_NO_THROW(TQxRegistry());
    THive::LockTimeoutMs = keep;
    // A store that had tried to write would have run into the lock and shown a box.
    EXPECT_EQ(FDialogs.Texts(), QStringList());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    struct stat now {};
    ASSERT_EQ(::stat(QFile::encodeName(FHives.HkcuPath()).constData(), &now), 0);
    EXPECT_EQ(now.st_ino, st.st_ino);
}

// --- Machine-to-user refresh ----------------------------------------------------------------

class QxRegistrySyncTest : public QxRegistryTest {
protected:
    // Puts a connection with one end point, srv1, into the machine's hive. The proxy bypass is set
    // on purpose, to show that the refresh leaves it behind.
    void MachineConnection(const QString& Name, const QString& Driver, int Port)
    {
        Put(HKEY_LOCAL_MACHINE, kConn + Name, QStringLiteral("TAPIDriver"), Driver);
        PutInt(HKEY_LOCAL_MACHINE, kConn + Name, QStringLiteral("BypassProxy"), 1);
        PutInt(HKEY_LOCAL_MACHINE, kConn + Name + QStringLiteral("\\srv1"), QStringLiteral("Port"), Port);
    }
};

TEST_F(QxRegistrySyncTest, NewerMachineSettingsReplaceTheUsersConnections)
{
    MachineConnection(QStringLiteral("Main"), QStringLiteral("Avaya*"), 5000);
    Put(HKEY_LOCAL_MACHINE, kConn, QStringLiteral("DefaultConnection"), QStringLiteral("Main"));
    Put(HKEY_LOCAL_MACHINE, kLogging, QStringLiteral("LogLevel"), QStringLiteral("Error"));
    // The machine's stamp is a month later than the user's below, which makes the refresh replace
    // the user's connections instead of only filling gaps.
    Put(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Ixo"), QStringLiteral("LatestUpdate"), QStringLiteral("20240301 10:00:00"));
    Put(HKEY_CURRENT_USER, kConn + QStringLiteral("Mine"), QStringLiteral("TAPIDriver"), QStringLiteral("x"));
    Put(HKEY_CURRENT_USER, kLogging, QStringLiteral("LogLevel"), QStringLiteral("Debug"));
    Put(HKEY_CURRENT_USER, QStringLiteral("Software\\Ixo"), QStringLiteral("LatestSyncToLocalMachine"), QStringLiteral("20240201 10:00:00"));

    TQxRegistry reg;
    // "Mine" existed only for the user and is gone: the whole set is replaced, not merged.
    EXPECT_EQ(reg.ConnectionNames(), QStringList{QStringLiteral("Main")});
    EXPECT_EQ(reg.GetTAPIDriver(QStringLiteral("Main")), QStringLiteral("Avaya*"));
    EXPECT_EQ(reg.GetConnectionEndPointPort(QStringLiteral("Main"), QStringLiteral("srv1")), 5000);
    EXPECT_EQ(reg.GetDefaultConnection(), QStringLiteral("Main"));
    EXPECT_EQ(reg.GetLogLevel(), QStringLiteral("Error"));
    // The machine has neither a log size nor a number of files, so the defaults 500 and 2 are
    // written. The level it does have replaces the user's.
    EXPECT_EQ(reg.GetLogSize(), 500);
    EXPECT_EQ(reg.GetNoOfLogFiles(), 2);
    // The user's stamp takes the machine's value, not the current time. From then on the two are
    // equal and the next store copies nothing.
    EXPECT_EQ(reg.GetCurrentUserLatestSyncToLocalMachine(), QStringLiteral("20240301 10:00:00"));
    // Copied with the defaults where the machine has nothing; never the proxy bypass.
    const QString user = kConn + QStringLiteral("Main");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, user, QStringLiteral("DnStorage")), QStringLiteral("current_user"));
    EXPECT_EQ(Get(HKEY_CURRENT_USER, user, QStringLiteral("AutoUpdateEndpoints")), QStringLiteral("dword:1"));
    EXPECT_EQ(Get(HKEY_CURRENT_USER, user, QStringLiteral("BypassProxy")), QStringLiteral("<missing>"));
    EXPECT_EQ(Get(HKEY_CURRENT_USER, kLogging, QStringLiteral("LogFilePath")), QStringLiteral("%APPDATA%\\Ixo"));

    // Once the stamps agree, a user-only connection stays.
    Put(HKEY_CURRENT_USER, kConn + QStringLiteral("Mine"), QStringLiteral("TAPIDriver"), QStringLiteral("x"));
    TQxRegistry again;
    EXPECT_EQ(again.ConnectionNames(), (QStringList{QStringLiteral("Main"), QStringLiteral("Mine")}));
}

TEST_F(QxRegistrySyncTest, WithoutMachineStampOnlyMissingPiecesAreCopied)
{
    MachineConnection(QStringLiteral("Main"), QStringLiteral("Avaya*"), 5000);
    {
        TQxRegistry reg;
        // The user had no connections at all, so the machine's were copied even without a stamp.
        // No stamp is written for the user either.
        EXPECT_EQ(reg.ConnectionNames(), QStringList{QStringLiteral("Main")});
        EXPECT_EQ(reg.GetCurrentUserLatestSyncToLocalMachine(), QString());
    }
    // The user now has a connection of his own choosing. Since connections count as one piece,
    // neither is Main overwritten nor the machine's new "Other" added.
    Put(HKEY_CURRENT_USER, kConn + QStringLiteral("Main"), QStringLiteral("TAPIDriver"), QStringLiteral("Mine*"));
    MachineConnection(QStringLiteral("Other"), QStringLiteral("x"), 1);
    TQxRegistry reg;
    EXPECT_EQ(reg.ConnectionNames(), QStringList{QStringLiteral("Main")});
    EXPECT_EQ(reg.GetTAPIDriver(QStringLiteral("Main")), QStringLiteral("Mine*"));
}

TEST_F(QxRegistrySyncTest, LoggingValuesAreFilledInOneByOne)
{
    // A log size of 0 counts as not set. As the machine has none either, the default 500 is used.
    PutInt(HKEY_CURRENT_USER, kLogging, QStringLiteral("LogSize"), 0);
    PutInt(HKEY_CURRENT_USER, kLogging, QStringLiteral("NoOfLogFiles"), 7);
    PutInt(HKEY_LOCAL_MACHINE, kLogging, QStringLiteral("NoOfLogFiles"), 3);
    Put(HKEY_LOCAL_MACHINE, kLogging, QStringLiteral("LogFilePath"), QStringLiteral("C:\\Logs"));
    TQxRegistry reg;
    EXPECT_EQ(reg.GetLogSize(), 500);
    // The user's 7 wins over the machine's 3, since without a newer stamp only missing values are
    // filled in.
    EXPECT_EQ(reg.GetNoOfLogFiles(), 7);
    EXPECT_EQ(reg.GetLogLevel(), QStringLiteral("Debug"));
    // The default folder already counts as set.
    EXPECT_EQ(Get(HKEY_CURRENT_USER, kLogging, QStringLiteral("LogFilePath")), QStringLiteral("<missing>"));
}

TEST_F(QxRegistrySyncTest, RunningSensitiveLoggingIsKeptAndAnEndedOneReplaced)
{
    Put(HKEY_LOCAL_MACHINE, kLogging, QStringLiteral("LogSensitive"), QStringLiteral("2020-01-01 00:00:00"));
    // Kept in a variable, because a second call of Stamp could fall in the next second and give
    // another text.
    const QString tomorrow = Stamp(1);
    Put(HKEY_CURRENT_USER, kLogging, QStringLiteral("LogSensitive"), tomorrow);
    {
        TQxRegistry reg;
        EXPECT_EQ(reg.GetLogSensitiveEndTime(), tomorrow);
    }
    Put(HKEY_CURRENT_USER, kLogging, QStringLiteral("LogSensitive"), Stamp(-1));
    TQxRegistry reg;
    // The user's own end time has passed, so the machine's is taken over even though that one has
    // passed as well.
    EXPECT_EQ(reg.GetLogSensitiveEndTime(), QStringLiteral("2020-01-01 00:00:00"));
}

TEST_F(QxRegistrySyncTest, StampComparison)
{
    struct Row {
        const char* name;
        const char* machine;
        const char* user;
        bool newer;
    };
    // Only a readable machine stamp can be newer. A user stamp that is missing or has an
    // impossible date counts as older than it, so the refresh runs; a missing or malformed machine
    // stamp never starts one. Equal stamps are not newer.
    for (const Row& r : {Row{"missing machine stamp", "", "20240201 10:00:00", false},
                         Row{"malformed machine stamp", "2024-03-01", "", false},
                         Row{"missing user stamp", "20240301 10:00:00", "", true},
                         Row{"malformed user stamp", "20240301 10:00:00", "20241341 10:00:00", true},
                         Row{"newer", "20240301 10:00:00", "20240201 10:00:00", true},
                         Row{"same", "20240301 10:00:00", "20240301 10:00:00", false},
                         Row{"older", "20240101 10:00:00", "20240201 10:00:00", false}}) {
        SCOPED_TRACE(r.name);
        Put(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Ixo"), QStringLiteral("LatestUpdate"), QLatin1String(r.machine));
        Put(HKEY_CURRENT_USER, QStringLiteral("Software\\Ixo"), QStringLiteral("LatestSyncToLocalMachine"), QLatin1String(r.user));
        TQxRegistry reg;
        // The constructor's refresh may have stamped already; read the stamps back afresh.
        Put(HKEY_CURRENT_USER, QStringLiteral("Software\\Ixo"), QStringLiteral("LatestSyncToLocalMachine"), QLatin1String(r.user));
        EXPECT_EQ(reg.LocalMachineNewerThanCurrentUserSettings(), r.newer);
    }
}

TEST_F(QxRegistrySyncTest, CopiesSwitchRootsOnlyUnderTheLock)
{
    MachineConnection(QStringLiteral("Main"), QStringLiteral("Avaya*"), 5000);
    // The two hives hold different levels, so a read that went to the wrong root shows at once.
    Put(HKEY_LOCAL_MACHINE, kLogging, QStringLiteral("LogLevel"), QStringLiteral("Machine"));
    Put(HKEY_CURRENT_USER, kLogging, QStringLiteral("LogLevel"), QStringLiteral("User"));
    TQxRegistry reg;
    std::atomic<bool> stop{false};
    // Copies over and over while the main thread reads through the same store. Copying needs other
    // roots for a moment, and the reader must never see them.
    std::thread copier([&] {
        while (!stop)
            reg.CopyConnectionsFromLocalMachine();
    });
    // Wrong answers are counted and judged after the join. An assertion that left the test while
    // the thread was running would destroy a joinable std::thread, which ends the program.
    int wrong = 0;
    for (int i = 0; i < 300; ++i)
        if (reg.GetLogLevel() != QLatin1String("User"))
            ++wrong;
    stop = true;
    copier.join();
    EXPECT_EQ(wrong, 0);
    // After the last copy the roots must be back at the user's hive, or later reads and writes
    // would go to the machine's.
    EXPECT_EQ(reg.RootKeyRead(), HKEY_CURRENT_USER);
    EXPECT_EQ(reg.RootKeyWrite(), HKEY_CURRENT_USER);
}

// --- Earlier product key --------------------------------------------------------------------

TEST_F(QxRegistrySyncTest, LegacySettingsAreCopiedOnceWhereMissing)
{
    const QString brisko = QStringLiteral("Software\\Brisko");
    // The user already has a new Logging key but no Connections key; the machine has no new
    // settings at all. The two hives thus cover a partial and a full copy.
    PutInt(HKEY_CURRENT_USER, brisko + QStringLiteral("\\Connections\\Old\\srv"), QStringLiteral("Port"), 4711);
    Put(HKEY_CURRENT_USER, brisko + QStringLiteral("\\Logging"), QStringLiteral("LogLevel"), QStringLiteral("Error"));
    Put(HKEY_CURRENT_USER, brisko, QStringLiteral("Top"), QStringLiteral("t"));
    Put(HKEY_CURRENT_USER, QStringLiteral("Software\\Ixo\\Logging"), QStringLiteral("LogLevel"), QStringLiteral("Debug"));
    Put(HKEY_LOCAL_MACHINE, brisko + QStringLiteral("\\Connections\\M"), QStringLiteral("TAPIDriver"), QStringLiteral("d"));

    CopyLegacySettings();
    EXPECT_EQ(Get(HKEY_CURRENT_USER, QStringLiteral("Software\\Ixo\\Connections\\Old\\srv"), QStringLiteral("Port")),
              QStringLiteral("dword:4711"));
    // A key that is already there keeps its own values, so the old "Error" does not replace
    // "Debug".
    EXPECT_EQ(Get(HKEY_CURRENT_USER, QStringLiteral("Software\\Ixo\\Logging"), QStringLiteral("LogLevel")), QStringLiteral("Debug"));
    // The new top key exists, so a value lying directly in the old one is not brought over.
    EXPECT_EQ(Get(HKEY_CURRENT_USER, QStringLiteral("Software\\Ixo"), QStringLiteral("Top")), QStringLiteral("<missing>"));
    // The machine had no "Software\Ixo" at all: everything, values included.
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Ixo\\Connections\\M"), QStringLiteral("TAPIDriver")), QStringLiteral("d"));
    // The old settings are copied and not moved.
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, brisko + QStringLiteral("\\Connections\\Old")));

    // Changes the old settings after the first copy. The second call finds the new Connections key
    // in place, so the port stays 4711 and the connection "New" is not taken over.
    PutInt(HKEY_CURRENT_USER, brisko + QStringLiteral("\\Connections\\Old\\srv"), QStringLiteral("Port"), 1);
    PutInt(HKEY_CURRENT_USER, brisko + QStringLiteral("\\Connections\\New"), QStringLiteral("Port"), 1);
    CopyLegacySettings();
    EXPECT_EQ(Get(HKEY_CURRENT_USER, QStringLiteral("Software\\Ixo\\Connections\\Old\\srv"), QStringLiteral("Port")),
              QStringLiteral("dword:4711"));
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, QStringLiteral("Software\\Ixo\\Connections\\New")));
}

TEST_F(QxRegistrySyncTest, LegacyCopyIgnoresAMachineHiveItCannotWrite)
{
    QFile blocker(FHives.Path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The machine's hive now lies below a plain file, so its part of the copy must fail. The
    // user's part has to succeed all the same, without an exception.
    ixotest::ScopedEnv hklm("IXO_REGISTRY_HKLM", QFile::encodeName(FHives.Path(QStringLiteral("blocker/HKLM.reg"))));
    Put(HKEY_CURRENT_USER, QStringLiteral("Software\\Brisko\\Logging"), QStringLiteral("LogLevel"), QStringLiteral("Error"));
    CopyLegacySettings();
    EXPECT_EQ(Get(HKEY_CURRENT_USER, QStringLiteral("Software\\Ixo\\Logging"), QStringLiteral("LogLevel")), QStringLiteral("Error"));
}

} // namespace

// A user's hive that cannot be written, as a read-only folder (here a file where its folder
// should be, which even root cannot write below) and as a full disk (here a file size limit):
// the store is made all the same, with one box naming the file and the reason however many
// writes the refresh from the machine's settings tried, and no exception.
TEST_F(QxRegistrySyncTest, AUserHiveThatCannotBeWrittenGivesOneBoxAndTheStoreGoesOn)
{
    // A stamp and three connections give the refresh many writes to try, each of which could bring
    // up a box of its own.
    Put(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Ixo"), QStringLiteral("LatestUpdate"), QStringLiteral("20240301 10:00:00"));
    for (const char* name : {"Main", "Backup", "Third"})
        MachineConnection(QLatin1String(name), QStringLiteral("d"), 4000);
    Put(HKEY_LOCAL_MACHINE, kLogging, QStringLiteral("LogLevel"), QStringLiteral("Debug"));

    {
        SCOPED_TRACE("read-only");
        QFile blocker(FHives.Path(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = FHives.Path(QStringLiteral("blocker/HKCU.reg"));
        ixotest::ScopedEnv hkcu("IXO_REGISTRY_HKCU", QFile::encodeName(path));
        FDialogs.Clear();
        for (int i = 0; i < 3; ++i) {
            std::unique_ptr<TQxRegistry> reg;
            ASSERT_NO_THROW(reg = std::make_unique<TQxRegistry>());
            // Nothing could be copied into the user's hive, so the machine's "Debug" is not seen.
            // The write after it fails as well and must add no box.
            EXPECT_EQ(reg->GetLogLevel(), QString());
            reg->SetLogLevel(QStringLiteral("Warning"));
        }
        EXPECT_EQ(FDialogs.Texts(),
                  QStringList{QStringLiteral("The settings cannot be saved: %1: Not a directory. The program goes "
                                             "on with the settings it has read.").arg(path)});
    }
    {
        SCOPED_TRACE("full");
        // A different file from the one above. A file is reported once in the life of the process,
        // so reusing the first path would show nothing.
        const QString path = FHives.Path(QStringLiteral("full/HKCU.reg"));
        ixotest::ScopedEnv hkcu("IXO_REGISTRY_HKCU", QFile::encodeName(path));
        FDialogs.Clear();
        struct rlimit keep {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &keep), 0);
        // Going over the size limit raises this signal, which by default ends the process.
        // Ignored, it lets the write fail with "File too large" instead.
        const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        // Starts from the current limits and lowers only the soft one, so the old value can be set
        // again without special rights.
        struct rlimit small = keep;
        // In bytes, and too small for the settings that the refresh wants to save.
        small.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NO_THROW(TQxRegistry());
        ::setrlimit(RLIMIT_FSIZE, &keep);
        ::signal(SIGXFSZ, oldSignal);
        // Checked only after the limit and the signal are back, since the limit holds for every
        // file this process writes, the test's own output files included.
        ASSERT_EQ(FDialogs.Texts().size(), 1) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(FDialogs.Texts()[0].contains(path + QStringLiteral(": File too large")))
            << FDialogs.Texts()[0].toStdString();
        // Room again: the next store brings the settings over.
        TQxRegistry reg;
        // The failed stores left no stamp behind, so this one still sees newer machine settings
        // and copies them. No further box appears.
        EXPECT_EQ(reg.GetLogLevel(), QStringLiteral("Debug"));
        EXPECT_EQ(FDialogs.Texts().size(), 1);
    }
}

// The box of a failed write, as the store's writers and the telephony start give the failure
// (the log's text with the class name, and the failure's own words): a full disk or a used-up
// quota is said in plain words, the file and the system's reason; any other failure as it is.
TEST_F(QxRegistrySyncTest, AFailureOfTheSettingsFileIsBoxedInPlainWords)
{
    // Text is the log's line with the class name, Message the failure's own words, and Box what
    // must be shown. In all three "%1" stands for the hive's path, which is known only when the
    // row runs.
    struct Row {
        const char* Name;
        const char* Text;
        const char* Message;
        const char* Box;
    };
    const char* const goesOn = " The program goes on with the settings it has read.";
    // A full disk or quota is recognised by the system's reason, and the box keeps only the file
    // and that reason. In the second row the class name, "Failed to set data for 'LogLevel'" and
    // the data are all dropped. The first row does it from Text alone, as its Message is empty. In
    // the last two rows Text is shown unchanged.
    const Row rows[] = {
        {"no room, the telephony start's", "EOpenKeyFailure:%1: No space left on device", "",
         "The settings cannot be saved because the disk is full: %1: No space left on device."},
        {"no quota, a checked write's",
         "ERegistryException:Failed to set data for 'LogLevel': %1: Disk quota exceeded. (LogLevel=\"Debug\")",
         "Failed to set data for 'LogLevel': %1: Disk quota exceeded",
         "The settings cannot be saved because the disk is full: %1: Disk quota exceeded."},
        {"no right", "ERegistryException:Failed to set data for 'LogLevel': %1: Permission denied. (LogLevel=\"x\")",
         "Failed to set data for 'LogLevel': %1: Permission denied",
         "ERegistryException:Failed to set data for 'LogLevel': %1: Permission denied. (LogLevel=\"x\")"},
        {"not the file's", "EOpenKeyFailure:Error opening key: Software\\Ixo", "Error opening key: Software\\Ixo",
         "EOpenKeyFailure:Error opening key: Software\\Ixo"},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        // (One box per file in the life of the process: a file of its own for each row.)
        const QString path = FHives.Path(QStringLiteral("row%1.reg").arg(n++));
        ixotest::ScopedEnv hkcu("IXO_REGISTRY_HKCU", QFile::encodeName(path));
        TQxRegistry reg;
        // Cleared after the store is made, so that only the box of the reported failure is left to
        // compare.
        FDialogs.Clear();
        const auto filled = [&path](const char* Text) {
            const QString t = QString::fromLatin1(Text);
            // QString::arg warns when there is no place marker, so texts without a path are passed
            // through as they are.
            return t.contains(QLatin1String("%1")) ? t.arg(path) : t;
        };
        reg.ReportWriteFailure(filled(r.Text), filled(r.Message));
        const QString box = filled(r.Box);
        // Only the plain wording, which begins with "The", is followed by the sentence that the
        // program goes on. Failures shown as they are end without it.
        EXPECT_EQ(FDialogs.Texts(), QStringList{box.startsWith(QLatin1String("The")) ? box + QLatin1String(goesOn) : box});
    }
}

} // namespace QxRegistryTestFile
