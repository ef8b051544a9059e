/*
 * Checks operating system descriptions built from hand-filled version records and os-release text,
 * the GUID derived from a machine id, and the choice of sound for a program event. The description
 * and GUID tests mostly pass plain values in and compare the text that comes back. The sound tests
 * share a fixture that installs a recording player: they write a scheme entry to the registry,
 * call PlayAppEventSound, and then compare its result with the files and beeps the player
 * recorded.
 */
#include "QxCommon/OSAPIU.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/TempHives.h"
#include "platform/sound/SoundPlayer.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>

#include <QRegularExpression>

#include <QSaveFile>

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace OSAPITestFile {

namespace {

// One case of the version table. The name also becomes the end of the gtest test name, so it must
// be unique and made of letters and digits.
struct TVersionRow {
    const char* name;
    TOSVersionRecord rec;
    const char* description;
};

// Rows print as their names, so test names stay the same from run to run.
void PrintTo(const TVersionRow& Row, std::ostream* Os) { *Os << Row.name; }

// Builds a record whose extended information counts as read, so that the product type and suite
// bits take part in the description. Rows that need other fields set pass the result through With.
TOSVersionRecord Rec(int Major, int Minor, std::uint8_t Type, std::uint16_t Suite = 0)
{
    TOSVersionRecord r;
    r.MajorVersion = Major;
    r.MinorVersion = Minor;
    r.ProductType = Type;
    r.SuiteMask = Suite;
    r.ExtendedRead = true;
    return r;
}

// Changes its own copy and returns it, which lets a table row adjust a few fields within a single
// initializer expression.
template <typename F>
TOSVersionRecord With(TOSVersionRecord R, F&& Change)
{
    Change(R);
    return R;
}

class WindowsVersionTest : public ::testing::TestWithParam<TVersionRow> {};

TEST_P(WindowsVersionTest, Description)
{
    EXPECT_EQ(WindowsOSDescription(GetParam().rec), QString::fromUtf8(GetParam().description));
}

// The expected text is product, " - ", edition, ", " and service pack; the separators stay when a
// part is empty. Several rows fix precedence: suite 0x80 | 0x2 reads as Datacenter although 0x2
// alone gives Enterprise, and Media Center wins over both Tablet PC and the 0x200 bit that means
// Home on Vista. A service pack shows its CSDVersion text if there is one, otherwise its numbers,
// so major 1 gives "1.0". Unknown versions spell out the raw numbers and product type, such as
// "6.1 DC".
const TVersionRow kVersionRows[] = {
    {"Win8AndLaterUseTheRegistryName",
     With(Rec(6, 2, VER_NT_WORKSTATION), [](auto& r) { r.RegistryProductName = QStringLiteral("Windows 10 Pro"); }),
     "Windows 10 Pro - , "},
    {"Server2012Standard", Rec(6, 2, VER_NT_SERVER), "Microsoft Windows Server 2012 - Standard Edition, "},
    {"Server2012Datacenter", Rec(6, 2, VER_NT_SERVER, 0x80 | 0x2), "Microsoft Windows Server 2012 - Datacenter Edition, "},
    {"Server2008R2Enterprise", Rec(6, 1, VER_NT_SERVER, 0x2), "Microsoft Windows Server 2008 R2 - Enterprise Edition, "},
    {"Server2003WebOnADomainController", Rec(5, 2, VER_NT_DOMAIN_CONTROLLER, 0x400), "Microsoft Windows Server 2003 - Web Edition, "},
    {"Server2019HasNoEdition", Rec(10, 0, VER_NT_SERVER, 0x80), "Microsoft Windows Server 2019 - , "},
    {"UnknownVersion", Rec(11, 0, VER_NT_WORKSTATION), "Unknown OS (11.0 WS) - , "},
    {"DomainControllerOf61IsUnknown", Rec(6, 1, VER_NT_DOMAIN_CONTROLLER), "Unknown OS (6.1 DC) - , "},
    {"UnreadableExtendedInformation",
     With(Rec(6, 1, 0), [](auto& r) { r.ExtendedRead = false; }), "Unknown OS (6.1 P0) - , "},
    {"UnknownWithServicePack",
     With(Rec(5, 1, VER_NT_WORKSTATION), [](auto& r) { r.ServicePackMajor = 3; r.CSDVersion = QStringLiteral("Service Pack 3"); }),
     "Unknown OS (5.1 WS sp3.0) - , Service Pack 3"},
    {"NineFamily", With(Rec(6, 1, VER_NT_WORKSTATION), [](auto& r) { r.NTFamily = false; }), "Unknown OS (6.1 WS) - , "},
    {"VistaHome", Rec(6, 0, VER_NT_WORKSTATION, 0x200), "Microsoft Windows Vista - Home Edition, "},
    {"Win7Professional",
     With(Rec(6, 1, VER_NT_WORKSTATION), [](auto& r) { r.ServicePackMajor = 1; }), "Microsoft Windows 7 - Professional, 1.0"},
    {"Win7MediaCenterBeforeTablet",
     With(Rec(6, 1, VER_NT_WORKSTATION, 0x200), [](auto& r) { r.MediaCenter = r.TabletPC = true; }),
     "Microsoft Windows 7 - Media Center Edition, "},
    {"Win7Tablet", With(Rec(6, 1, VER_NT_WORKSTATION), [](auto& r) { r.TabletPC = true; }), "Microsoft Windows 7 - Tablet PC Edition, "},
    {"Win81Reported", Rec(6, 3, VER_NT_WORKSTATION), "Microsoft Windows 8.1 - , "},
    {"Win10", Rec(10, 0, VER_NT_WORKSTATION), "Microsoft Windows 10 - , "},
};

INSTANTIATE_TEST_SUITE_P(Rules, WindowsVersionTest, ::testing::ValuesIn(kVersionRows),
                         [](const auto& Info) { return std::string(Info.param.name); });

TEST(OSAPITest, LinuxDescriptionComesFromOsReleaseAndUname)
{
    // PRETTY_NAME wins over NAME and VERSION when all are present, and its quotes are dropped.
    const QString osRelease = QStringLiteral("NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\n"
                                             "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
    EXPECT_EQ(LinuxOSDescription(osRelease, QStringLiteral("Linux"), QStringLiteral("6.1.0-18-amd64"), QStringLiteral("x86_64")),
              QStringLiteral("Debian GNU/Linux 12 (bookworm) - Linux 6.1.0-18-amd64, x86_64"));
    // Without PRETTY_NAME the unquoted NAME and VERSION are joined, giving "Alpine 3.19".
    EXPECT_EQ(LinuxOSDescription(QStringLiteral("NAME=Alpine\nVERSION=3.19\n"), QStringLiteral("Linux"), QStringLiteral("6.6"), QStringLiteral("aarch64")),
              QStringLiteral("Alpine 3.19 - Linux 6.6, aarch64"));
    // With no os-release text the kernel name stands in for the distribution, hence "Linux" twice.
    EXPECT_EQ(LinuxOSDescription(QString(), QStringLiteral("Linux"), QStringLiteral("6.6"), QStringLiteral("x86_64")),
              QStringLiteral("Linux - Linux 6.6, x86_64"));
    // This one reads the real system, whose text differs between machines, so only its presence is
    // checked.
    EXPECT_FALSE(GetOSDescription().isEmpty());
}

TEST(OSAPITest, MachineGuidIsAStableKeyedHashNeverTheIdItself)
{
    // The trailing newline is how a machine-id file ends; the same id without it must give the
    // same GUID.
    const QByteArray id = "4c4c4544004a3510804cb5c04f4d4d31\n";
    const QString guid = MachineGuidFromMachineId(id);
    // The pattern demands the layout of a version 4 UUID: a third group starting with 4 and a
    // fourth starting with 8, 9, a or b.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(guid).hasMatch()) << guid.toStdString();
    EXPECT_EQ(MachineGuidFromMachineId("4c4c4544004a3510804cb5c04f4d4d31"), guid);
    EXPECT_NE(MachineGuidFromMachineId("4c4c4544004a3510804cb5c04f4d4d32"), guid);
    // Catches an id that was merely reformatted as a GUID. Only the first 12 digits are compared,
    // because the 13th is the forced version digit: here it would turn the id's 4c4c4544004a3 into
    // 4c4c4544004a4 and hide the copy.
    QString bare = guid;
    bare.remove(QLatin1Char('-'));
    EXPECT_FALSE(QString::fromLatin1(id).contains(bare.left(12)));
    // An id of nothing but white space yields no GUID, instead of one shared by all such machines.
    EXPECT_EQ(MachineGuidFromMachineId(" \n"), QString());
}

// Installs the recording player for the length of one test. The destructor body runs before the
// members are destroyed, so the global player pointer is cleared while FPlayer still exists.
class AppEventSoundTest : public ::testing::Test {
protected:
    AppEventSoundTest() { SetSoundPlayer(&FPlayer); }
    ~AppEventSoundTest() override { SetSoundPlayer(nullptr); }

    // Stores File as the unnamed value of the event's .Current key, creating the key if needed; an
    // empty File takes the sound away. It returns void because ASSERT_TRUE requires that, and a
    // failed assert leaves only this helper, not the calling test.
    static void Scheme(const QString& Key, const QString& File)
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("AppEvents\\Schemes\\Apps\\") + Key + QStringLiteral("\\.Current"), true));
        reg.WriteString(QString(), File);
    }

    TTempHives FHives;
    TRecordingSoundPlayer FPlayer;
};

TEST_F(AppEventSoundTest, PlaysTheAliasFileFromTheUsersScheme)
{
    // A stored Windows path reaches the player without its drive letter and with forward slashes.
    Scheme(QStringLiteral("Vazad\\RingIn"), QStringLiteral("C:\\Sounds\\ring.wav"));
    EXPECT_TRUE(PlayAppEventSound(QStringLiteral("RingIn"), false));
    EXPECT_EQ(FPlayer.Played(), QStringList{QStringLiteral("/Sounds/ring.wav")});
}

// The user may choose another sound, or take it away, while the program runs (in the settings,
// in this program or in another one): the next ring plays what the scheme holds then.
TEST_F(AppEventSoundTest, TheNextRingPlaysTheSoundTheUserChoseMeanwhile)
{
    Scheme(QStringLiteral("Vazad\\RingIn"), QStringLiteral("/s/one.wav"));
    EXPECT_TRUE(PlayAppEventSound(QStringLiteral("RingIn"), false));
    EXPECT_TRUE(PlayAppEventSound(QStringLiteral("RingIn"), false));
    Scheme(QStringLiteral("Vazad\\RingIn"), QStringLiteral("/s/two.wav"));
    EXPECT_TRUE(PlayAppEventSound(QStringLiteral("RingIn"), false));

    // Another program replaces the hive.
    {
        // QSaveFile writes a temporary file and renames it over the hive on commit, so the change
        // arrives as a whole new file and not through TRegistry.
        QSaveFile f(FHives.HkcuPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Windows Registry Editor Version 5.00\n\n"
                "[HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\Vazad\\RingIn\\.Current]\n@=\"/s/three.wav\"\n");
        ASSERT_TRUE(f.commit());
    }
    EXPECT_TRUE(PlayAppEventSound(QStringLiteral("RingIn"), false));
    Scheme(QStringLiteral("Vazad\\RingIn"), QString());
    EXPECT_FALSE(PlayAppEventSound(QStringLiteral("RingIn"), false));
    // Five calls but four entries: the last call found an empty value and played nothing.
    EXPECT_EQ(FPlayer.Played(), (QStringList{QStringLiteral("/s/one.wav"), QStringLiteral("/s/one.wav"),
                                             QStringLiteral("/s/two.wav"), QStringLiteral("/s/three.wav")}));
}

// A path stored by an earlier installation that is gone plays the installed tone of that name;
// a missing file with no installed tone of its name is still handed to the player as stored.
TEST_F(AppEventSoundTest, AStoredToneThatMovedPlaysTheInstalledOne)
{
    // Both XDG variables point into the temporary folder, so tones installed on the test machine
    // cannot be found. They are declared after the folder and so are restored before it goes away.
    ixotest::TempFolder data;
    ixotest::ScopedEnv home("XDG_DATA_HOME", QFile::encodeName(data.path("home")));
    ixotest::ScopedEnv dirs("XDG_DATA_DIRS", QFile::encodeName(data.path("system")));
    ASSERT_TRUE(QDir().mkpath(data.path("system/ixo")));
    const QString installed = data.path("system/ixo/BRISKO_Ringing.wav");
    QFile tone(installed);
    // An empty file is enough, since the lookup goes by name and the recording player is only
    // handed the path.
    ASSERT_TRUE(tone.open(QIODevice::WriteOnly));
    tone.close();
    EXPECT_EQ(LocateProgramTone(QStringLiteral("BRISKO_Ringing.wav")), installed);

    // The stored path is gone, but its file name matches the installed tone, so that one is
    // played.
    Scheme(QStringLiteral("Vazad\\RingIn"), QStringLiteral("/opt/old-place/bin/BRISKO_Ringing.wav"));
    EXPECT_TRUE(PlayAppEventSound(QStringLiteral("RingIn"), false));
    Scheme(QStringLiteral("Vazad\\RingIn"), QStringLiteral("/gone/own-ring.wav"));
    EXPECT_TRUE(PlayAppEventSound(QStringLiteral("RingIn"), false));
    EXPECT_EQ(FPlayer.Played(), (QStringList{installed, QStringLiteral("/gone/own-ring.wav")}));
}

TEST_F(AppEventSoundTest, TheFormerSchemeKeyPlaysNothing)
{
    // Entries under QxAgent are not used as a fallback for Vazad.
    Scheme(QStringLiteral("QxAgent\\RingIn"), QStringLiteral("/s/ring.wav"));
    EXPECT_FALSE(PlayAppEventSound(QStringLiteral("RingIn"), false));
    EXPECT_TRUE(FPlayer.Played().isEmpty());
}

TEST_F(AppEventSoundTest, AliasWithoutSoundPlaysTheDefaultOnlyWhenAskedToBeep)
{
    EXPECT_FALSE(PlayAppEventSound(QStringLiteral("BriskoVIP"), false));
    EXPECT_TRUE(FPlayer.Played().isEmpty());
    EXPECT_EQ(FPlayer.Beeps, 0);

    // With neither an alias sound nor a default sound, the player beeps, yet the result stays
    // false because no file was played.
    EXPECT_FALSE(PlayAppEventSound(QStringLiteral("BriskoVIP"), true));
    EXPECT_EQ(FPlayer.Beeps, 1);

    // Once a default sound exists it is played in place of the beep, and the call returns true.
    Scheme(QStringLiteral(".Default\\.Default"), QStringLiteral("/usr/share/sounds/ding.wav"));
    EXPECT_TRUE(PlayAppEventSound(QStringLiteral("BriskoVIP"), true));
    EXPECT_EQ(FPlayer.Played(), QStringList{QStringLiteral("/usr/share/sounds/ding.wav")});
}

TEST_F(AppEventSoundTest, APlayingSoundIsNotCutAndAFailureBeepsOnlyWhenAsked)
{
    Scheme(QStringLiteral("Vazad\\RingIn"), QStringLiteral("/s/ring.wav"));
    // A busy player refuses the new sound: the call returns false, nothing is recorded as played,
    // and a beep comes only if asked for.
    FPlayer.Busy = true;
    EXPECT_FALSE(PlayAppEventSound(QStringLiteral("RingIn"), false));
    EXPECT_EQ(FPlayer.Beeps, 0);
    EXPECT_FALSE(PlayAppEventSound(QStringLiteral("RingIn"), true));
    EXPECT_EQ(FPlayer.Beeps, 1);
    EXPECT_TRUE(FPlayer.Played().isEmpty());

    // With no player installed the call must simply return false, even when a beep is asked for.
    // The fixture's destructor clears the pointer again, which changes nothing.
    SetSoundPlayer(nullptr);
    FPlayer.Busy = false;
    EXPECT_FALSE(PlayAppEventSound(QStringLiteral("RingIn"), true));
}

} // namespace

} // namespace OSAPITestFile
