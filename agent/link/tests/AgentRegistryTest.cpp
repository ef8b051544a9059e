/*
 * Checks how the agent's window and session settings are stored in and read from the registry,
 * against hives the test fixture sets up. Values are written through a TAgentRegistry, then looked
 * at twice: as raw stored text under a root, key and name, and through the matching getter. The
 * cases cover unset values, removal of values, the choice between the user's and the machine's
 * root, and writes that are refused. Dialogs go to a scripted object, so a test can count and read
 * what would have been shown.
 */
#include "agent/link/AgentRegistryU.h"
#include "QxCommon/QxDialogsU.h"
#include "platform/registry/RegHive.h"
#include "platform/registry/tests/HiveProbe.h"
#include "platform/registry/tests/TempHives.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace AgentRegistryTestFile {

namespace {

const QString kBase = QStringLiteral("Software\\Ixo\\Vazad\\GUI\\");

// Gives a value as text: a number reads as "dword:120", a string as itself, and an absent value as
// "<missing>".
constexpr auto Stored = &StoredValueText;

class AgentRegistryTest : public ::testing::Test {
protected:
    // The constructor body runs after FDialogs is built and the destructor body before it is
    // destroyed, so the installed pointer refers to a live object throughout each test.
    AgentRegistryTest() { SetQxDialogs(&FDialogs); }
    ~AgentRegistryTest() override { SetQxDialogs(nullptr); }

    TTempHives FHives;
    TQxScriptedDialogs FDialogs;
};

// The defaults differ by setting: the agent window's position falls back to 0, but the queue
// status, chat form and overview values give -1. Changing one to match the other breaks this test.
TEST_F(AgentRegistryTest, AFreshUserReadsTheNotStoredDefaults)
{
    TAgentRegistry reg;
    EXPECT_FALSE(reg.GetAgentMaximized());
    EXPECT_EQ(reg.GetAgentXPos(), 0);
    EXPECT_EQ(reg.GetAgentYPos(), 0);
    EXPECT_FALSE(reg.GetQueueStatusOpen());
    EXPECT_EQ(reg.GetQueueStatusGlue(), QString());
    EXPECT_EQ(reg.GetQueueStatusXPos(), -1);
    EXPECT_EQ(reg.GetQueueStatusColumnWidth(2), -1);
    EXPECT_EQ(reg.GetChatFormWidth(), -1);
    EXPECT_EQ(reg.GetPCROverviewHeight(), -1);
    EXPECT_FALSE(reg.GetStatisticsAreaChecked(QStringLiteral("Sales")));
    EXPECT_EQ(reg.GetLatestPhoneNumbers(QStringLiteral("TCallFrame")), QString());
    EXPECT_EQ(reg.GetLatestRequirement(QStringLiteral("TFinderFrame"), QStringLiteral("cbSkill")), QString());
    EXPECT_EQ(reg.GetSupportFunctionDesiredHeight(QStringLiteral("WorkLevel")), 0);
    EXPECT_EQ(reg.GetLatestDn(TDNStorage::current_user), QString());
    EXPECT_TRUE(reg.ClearDesiredHeights());
}

TEST_F(AgentRegistryTest, SettingsLandInTheirKeysAndReadBack)
{
    {
        // The inner scope destroys the writing object before anything is checked, so the getters
        // below run on a second object and can only see what reached the hive.
        TAgentRegistry reg;
        reg.SetAgentXPos(120);
        reg.SetQueueStatusColumnWidth(3, 120);
        reg.SetQueueStatusGlue(QStringLiteral("Right"));
        reg.SetChatFormHeight(400);
        reg.SetPCROverviewXPos(-20);
        reg.SetStatisticsAreaChecked(QStringLiteral("Sales"), true);
        reg.SetLatestPhoneNumbers(QStringLiteral("TCallFrame"), QStringLiteral("4711;0812"));
        reg.SetLatestRequirement(QStringLiteral("TFinderFrame"), QStringLiteral("cbSkill"), QStringLiteral("French"));
        reg.SetSupportFunctionDesiredHeight(QStringLiteral("WorkLevel"), 180);
        reg.SetLatestCasUserName(QStringLiteral("agent7"));
    }
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, kBase, QStringLiteral("AgentXPosition")), QStringLiteral("dword:120"));
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, QStringLiteral("Software\\Ixo\\Vazad\\GUI\\TQueueFrm"), QStringLiteral("Column3")),
              QStringLiteral("dword:120"));
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, kBase + QStringLiteral("TStatisticsFrm"), QStringLiteral("Sales")), QStringLiteral("dword:1"));
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, kBase + QStringLiteral("LastSession\\SupportFunctions\\DesiredHeights"),
                     QStringLiteral("WorkLevel")), QStringLiteral("dword:180"));

    TAgentRegistry reg;
    EXPECT_EQ(reg.GetAgentXPos(), 120);
    EXPECT_EQ(reg.GetQueueStatusColumnWidth(3), 120);
    EXPECT_EQ(reg.GetQueueStatusGlue(), QStringLiteral("Right"));
    EXPECT_EQ(reg.GetChatFormHeight(), 400);
    // A negative coordinate must survive the round trip with its sign.
    EXPECT_EQ(reg.GetPCROverviewXPos(), -20);
    // Stored as "Sales" and asked for as "sales": the lookup ignores letter case.
    EXPECT_TRUE(reg.GetStatisticsAreaChecked(QStringLiteral("sales")));
    EXPECT_EQ(reg.GetLatestPhoneNumbers(QStringLiteral("TCallFrame")), QStringLiteral("4711;0812"));
    EXPECT_EQ(reg.GetLatestRequirement(QStringLiteral("TFinderFrame"), QStringLiteral("cbSkill")), QStringLiteral("French"));
    EXPECT_EQ(reg.GetLatestCasUserName(), QStringLiteral("agent7"));

    // The heights lie below LastSession, so clearing them must leave the values of LastSession
    // itself, such as CasUserName, in place.
    EXPECT_TRUE(reg.ClearDesiredHeights());
    EXPECT_EQ(reg.GetSupportFunctionDesiredHeight(QStringLiteral("WorkLevel")), 0);
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, kBase + QStringLiteral("LastSession"), QStringLiteral("CasUserName")), QStringLiteral("agent7"));
}

TEST_F(AgentRegistryTest, UnmaximisingRemovesTheValue)
{
    TAgentRegistry reg;
    reg.SetAgentMaximized(true);
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, kBase, QStringLiteral("AgentMaximized")), QStringLiteral("dword:1"));
    EXPECT_TRUE(reg.GetAgentMaximized());
    // Setting false deletes the value instead of storing dword:0, and the getter then falls back
    // to its default of false.
    reg.SetAgentMaximized(false);
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, kBase, QStringLiteral("AgentMaximized")), QStringLiteral("<missing>"));
    EXPECT_FALSE(reg.GetAgentMaximized());
}

TEST_F(AgentRegistryTest, ExtensionIsRememberedWhereTheConnectionSays)
{
    TAgentRegistry reg;
    // With storage none the extension is neither written nor read, so the getter gives an empty
    // string.
    reg.SetLatestDn(TDNStorage::none, QStringLiteral("4711"));
    EXPECT_EQ(reg.GetLatestDn(TDNStorage::none), QString());
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, kBase + QStringLiteral("LastSession"), QStringLiteral("Dn")), QStringLiteral("<missing>"));

    reg.SetLatestDn(TDNStorage::local_machine, QStringLiteral("4711"));
    EXPECT_EQ(Stored(HKEY_LOCAL_MACHINE, kBase + QStringLiteral("LastSession"), QStringLiteral("Dn")), QStringLiteral("4711"));
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, kBase + QStringLiteral("LastSession"), QStringLiteral("Dn")), QStringLiteral("<missing>"));
    EXPECT_EQ(reg.GetLatestDn(TDNStorage::local_machine), QStringLiteral("4711"));
    EXPECT_EQ(reg.GetLatestDn(TDNStorage::current_user), QString());
    reg.SetLatestDn(TDNStorage::current_user, QStringLiteral("0812"));
    EXPECT_EQ(reg.GetLatestDn(TDNStorage::current_user), QStringLiteral("0812"));
    EXPECT_EQ(reg.RootKeyRead(), HKEY_CURRENT_USER);
    EXPECT_EQ(reg.RootKeyWrite(), HKEY_CURRENT_USER);

    // Without rights on the machine's settings nothing is written and nothing is said.
    QFile blocker(FHives.Path(QStringLiteral("blocker")));
    // An ordinary file named blocker makes the path blocker/HKLM.reg impossible to create, since
    // its parent is not a directory. This makes the machine hive unwritable without depending on
    // the rights of the account running the test.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ixotest::ScopedEnv hklm("IXO_REGISTRY_HKLM", QFile::encodeName(FHives.Path(QStringLiteral("blocker/HKLM.reg"))));
    reg.SetLatestDn(TDNStorage::local_machine, QStringLiteral("9999"));
    EXPECT_EQ(reg.GetLatestDn(TDNStorage::local_machine), QString());
    EXPECT_TRUE(FDialogs.Texts().isEmpty());
}

TEST_F(AgentRegistryTest, RefusedWritesRaiseExceptTheLastSessionsWhichAreReported)
{
    TAgentRegistry reg;
    // Both values are written once before the lock is taken, so the later failures come from the
    // lock alone.
    reg.SetAgentXPos(1);
    reg.SetLatestCasUserName(QStringLiteral("a"));
    THeldHiveLock lock(FHives.HkcuPath());
    ASSERT_TRUE(lock.Held());
    // The timeout is shared by the whole process, so it is saved, cut to 30 ms to make refusals
    // quick, and put back. Keep fatal assertions out of this stretch: they return from the test at
    // once and would leave 30 in force for later tests.
    const int keep = THive::LockTimeoutMs;
    THive::LockTimeoutMs = 30;
    EXPECT_THROW(reg.SetAgentXPos(2), ERegistryException);
    // Under the same lock the position setter throws, while this one returns normally and leaves
    // exactly one dialog text.
    reg.SetLatestCasUserName(QStringLiteral("b"));
    THive::LockTimeoutMs = keep;
    ASSERT_EQ(FDialogs.Texts().size(), 1);
    EXPECT_EQ(FDialogs.Texts()[0],
              QStringLiteral("ERegistryException:Failed to set data for 'CasUserName': %1: the hive stays "
                             "locked by another program. (CasUserName=\"b\")").arg(FHives.HkcuPath()));
}

} // namespace

} // namespace AgentRegistryTestFile
