#include "QxCommon/QxDialogsU.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/TempHives.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace QxDialogsTestFile {

namespace {

TEST(QxDialogsTest, RefusalWordsAreOrderedByExactWord)
{
    struct Row {
        const char* word;
        int code;
    };
    // The code is the word's position in the list, and 5 serves both "none" and any word not
    // recognised. Case matters: "MaxConcurrentConn" falls through to 5.
    for (const Row& r : {Row{"maxConcurrentConn", 0}, Row{"connectionRefused", 1}, Row{"protocolVersionNotSupported", 2},
                         Row{"unknownClient", 3}, Row{"error", 4}, Row{"none", 5}, Row{"", 5},
                         Row{"MaxConcurrentConn", 5}, Row{"ok", 5}}) {
        SCOPED_TRACE(r.word);
        EXPECT_EQ(StringToRefusalReason(QLatin1String(r.word)), r.code);
    }
}

TEST(QxDialogsTest, BoxesGoThroughTheInstalledDialogs)
{
    TQxScriptedDialogs dialogs;
    SetQxDialogs(&dialogs);
    // One answer for two questions: the information box must not use it up, the Yes/No question
    // takes it, and the OK/Cancel question finds none left and gets false.
    dialogs.QueueAnswer(true);
    ShowInfoFmt(QStringLiteral("Your password expires in %d days [%s]"), {3, QStringLiteral("14030")});
    EXPECT_TRUE(AskYesNoFmt(QStringLiteral("Log out %s?"), {QStringLiteral("agent7")}));
    EXPECT_FALSE(AskOkCancel(QStringLiteral("Continue?")));
    // The scripted dialogs are a local object, so they are uninstalled before they go out of
    // scope.
    SetQxDialogs(nullptr);
    EXPECT_EQ(dialogs.Texts(), (QStringList{QStringLiteral("Your password expires in 3 days [14030]"),
                                            QStringLiteral("Log out agent7?"), QStringLiteral("Continue?")}));
    // Without a user interface questions are answered No.
    EXPECT_FALSE(AskYesNo(QStringLiteral("Continue?")));
}

TEST(QxDialogsTest, DirectoryFieldLabelsLineUpWithTheFieldNumbers)
{
    const auto& labels = DirectoryFieldLabels();
    EXPECT_EQ(labels[0], QStringLiteral("Activity"));
    EXPECT_EQ(labels[38], QStringLiteral("Alternative extension 2"));
    // The index is the field number, so these ten placeholders have to stay: dropping one would
    // shift "Directory" away from 49 and every label after it.
    for (int i = 39; i <= 48; ++i)
        EXPECT_EQ(labels[size_t(i)], QStringLiteral("xxx")) << i;
    EXPECT_EQ(labels[49], QStringLiteral("Directory"));
    EXPECT_EQ(labels[58], QStringLiteral("Voice mail"));
}

class LocaleOverrideTest : public ::testing::Test {
protected:
    // Creates the key if needed. An empty Name creates the key alone, without a value.
    static void Put(HKEY Root, const QString& Key, const QString& Name, const QString& Value)
    {
        TRegistry reg;
        reg.SetRootKey(Root);
        ASSERT_TRUE(reg.OpenKey(Key, true));
        if (!Name.isEmpty())
            reg.WriteString(Name, Value);
    }
    // Gives the same marker for an absent key and an absent value, which keeps both apart from a
    // value that is stored but empty.
    static QString UserValue(const QString& Key)
    {
        TRegistry reg(KEY_READ);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKey(Key, false) || !reg.ValueExists(kProgram))
            return QStringLiteral("<missing>");
        return reg.ReadString(kProgram);
    }

    static inline const QString kProgram = QStringLiteral("/opt/ixo/bin/vazad");
    static inline const QString kEmbarcadero = QStringLiteral("Software\\Embarcadero\\Locales");
    static inline const QString kBorland = QStringLiteral("Software\\Borland\\Locales");
    TTempHives FHives;
};

TEST_F(LocaleOverrideTest, MachineChoiceIsCopiedOnceAndAsksForARestart)
{
    Put(HKEY_LOCAL_MACHINE, kBorland, kProgram, QStringLiteral("SVE"));
    // False means that a choice has just been copied and takes a restart to apply; true means the
    // program can carry on. The second call finds the user's value in place and returns true.
    EXPECT_FALSE(EnsureUserLocaleOverrideFor(kProgram));
    EXPECT_EQ(UserValue(kBorland), QStringLiteral("SVE"));
    EXPECT_TRUE(EnsureUserLocaleOverrideFor(kProgram));
}

TEST_F(LocaleOverrideTest, UsersNewerKeyGetsTheMachinesOlderKeysChoice)
{
    // The user has the newer key but no value in it. The choice must land in that key, without an
    // older key being created beside it.
    Put(HKEY_CURRENT_USER, kEmbarcadero, QString(), QString());
    Put(HKEY_LOCAL_MACHINE, kBorland, kProgram, QStringLiteral("DEU"));
    EXPECT_FALSE(EnsureUserLocaleOverrideFor(kProgram));
    EXPECT_EQ(UserValue(kEmbarcadero), QStringLiteral("DEU"));
    EXPECT_EQ(UserValue(kBorland), QStringLiteral("<missing>"));
    EXPECT_TRUE(EnsureUserLocaleOverrideFor(kProgram));
}

TEST_F(LocaleOverrideTest, NothingToCopyOrNoRightsChangesNothing)
{
    EXPECT_TRUE(EnsureUserLocaleOverrideFor(kProgram));
    // Values are named after the program's path, so another program's choice does not count.
    Put(HKEY_LOCAL_MACHINE, kBorland, QStringLiteral("/other/program"), QStringLiteral("SVE"));
    EXPECT_TRUE(EnsureUserLocaleOverrideFor(kProgram));

    Put(HKEY_LOCAL_MACHINE, kBorland, kProgram, QStringLiteral("SVE"));
    QFile blocker(FHives.Path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // "blocker" is a plain file, so no file can be created beneath it and the user's hive cannot
    // be saved. The result is then true: with nothing copied, a restart would change nothing.
    ixotest::ScopedEnv hkcu("IXO_REGISTRY_HKCU", QFile::encodeName(FHives.Path(QStringLiteral("blocker/HKCU.reg"))));
    EXPECT_TRUE(EnsureUserLocaleOverrideFor(kProgram));
}

} // namespace

} // namespace QxDialogsTestFile
