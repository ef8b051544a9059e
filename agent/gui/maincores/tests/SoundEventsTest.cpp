// The sound events in temporary hives: (no scheme; a fresh scheme; the former key with a user's
// sound; all four present; both keys) -> keys, ".Current", the notice, and what "RingIn" plays.
#include "agent/gui/maincores/SoundEventsU.h"

#include "QxCommon/OSAPIU.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/TempHives.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/sound/SoundScheme.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace SoundEventsTestFile {

namespace {

// Windows keeps a key for each program below this one, with a key for each event in it; the sound
// file is the default value of the event's ".Current" key.
const QString Apps = QStringLiteral("AppEvents\\Schemes\\Apps\\");

// Creates the key when it is missing, so writing an empty value is enough to make an event exist.
// A failed ASSERT leaves only this helper, not the calling test.
void Write(const QString& Key, const QString& Value)
{
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteString(QString(), Value);
}

// Opens read-only so that looking never creates the key. The marker tells a missing key from one
// whose value is empty.
QString Read(const QString& Key)
{
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_CURRENT_USER);
    return reg.OpenKeyReadOnly(Key) ? reg.ReadString(QString()) : QStringLiteral("<none>");
}

struct Row {
    const char* name;
    // Run inside the test and not when the table is built, so that its writes land in the
    // temporary hives of the fixture.
    std::function<void()> setUp;
    QString notice;           // the list part after the fixed text; empty: no notice
    QString ringCurrent;      // "<dir>" stands for the program folder
    QString ringPlays;        // what RingIn plays; "<dir>" as above, empty: nothing
    bool qxAgentStays;
};
void PrintTo(const Row& R, std::ostream* Os) { *Os << R.name; }

const QString Head = QStringLiteral(
    "The following application events have been installed for Ixo Vazad, and can be administered via the sound settings "
    "of the desktop\r\n");
// The order and punctuation count, as the notice is compared whole: each name follows a line
// break, with a comma between names and a full stop at the end.
const QString AllFour = QStringLiteral(
    "\r\nVIP contact,\r\nNew contact in waiting list,\r\nIncoming contact,\r\nDialogue notification.");

class SoundEvents : public testing::TestWithParam<Row> {
protected:
    // The tones hold four bytes and could not be played. They only need to exist, since a default
    // sound is entered only for a file that is there and the player merely records what it is
    // given.
    SoundEvents()
    {
        QDir().mkpath(FHives.Path(QStringLiteral("bin")));
        for (const char* tone : {"BRISKO_Ringing.wav", "BRISKO_VIPContact.wav"}) {
            QFile f(FHives.Path(QStringLiteral("bin/")) + QLatin1String(tone));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("RIFF");
        }
        SetSoundPlayer(&FPlayer);
    }
    // The player is set for the whole program and points into this fixture, so it is taken back
    // before the members are destroyed.
    ~SoundEvents() override { SetSoundPlayer(nullptr); }
    QString Dir() const { return FHives.Path(QStringLiteral("bin")); }
    QString Fill(QString S) const { return S.replace(QStringLiteral("<dir>"), Dir()); }

    // Built before the constructor body runs, which already needs its folder.
    TTempHives FHives;
    TRecordingSoundPlayer FPlayer;
};

// The order matters: the row's state first, then the registration, then the ring, which plays what
// the registration left in ".Current". The repeated registration at the end must find nothing more
// to install.
TEST_P(SoundEvents, KeysNoticeAndRing)
{
    const Row& r = GetParam();
    r.setUp();
    const QString notice = RegisterSoundEvents(QStringLiteral("Ixo Vazad"), Dir());
    EXPECT_EQ(notice, r.notice.isEmpty() ? QString() : Head + r.notice);
    EXPECT_EQ(Read(Apps + QStringLiteral("Vazad\\RingIn\\.Current")), Fill(r.ringCurrent));
    // False covers both a former key that was moved away and one that never existed.
    EXPECT_EQ(Read(Apps + QStringLiteral("QxAgent")) != QStringLiteral("<none>"), r.qxAgentStays);
    PlayAppEventSound(QStringLiteral("RingIn"), false);
    EXPECT_EQ(FPlayer.Played(), r.ringPlays.isEmpty() ? QStringList() : QStringList{Fill(r.ringPlays)});
    // A second start adds nothing and shows nothing.
    EXPECT_TRUE(RegisterSoundEvents(QStringLiteral("Ixo Vazad"), Dir()).isEmpty());
}

const Row Rows[] = {
    {"no sound scheme", [] {}, {}, QStringLiteral("<none>"), {}, false},
    {"fresh scheme", [] { EnsureUserSoundScheme(); }, AllFour, QStringLiteral("<dir>/BRISKO_Ringing.wav"),
     QStringLiteral("<dir>/BRISKO_Ringing.wav"), false},
    {"former key with the user's sound",
     [] {
         // The former key holds two of the four events, so the notice names only the other two.
         // The user's bell moves along and is not replaced by the default tone.
         EnsureUserSoundScheme();
         Write(Apps + QStringLiteral("QxAgent\\RingIn\\.Current"), QStringLiteral("/home/u/bell.wav"));
         Write(Apps + QStringLiteral("QxAgent\\BriskoVIP"), QString());
     },
     QStringLiteral("\r\nNew contact in waiting list,\r\nDialogue notification."), QStringLiteral("/home/u/bell.wav"),
     QStringLiteral("/home/u/bell.wav"), false},
    {"all four present",
     [] {
         // The events exist but have no ".Current" yet: nothing is announced, and the default tone
         // is still filled in.
         EnsureUserSoundScheme();
         for (const char* alias : {"BriskoVIP", "BriskoAnnounceVLContact", "RingIn", "IxoDialogueNotification"})
             Write(Apps + QStringLiteral("Vazad\\") + QLatin1String(alias), QString());
     },
     {}, QStringLiteral("<dir>/BRISKO_Ringing.wav"), QStringLiteral("<dir>/BRISKO_Ringing.wav"), false},
    {"both keys: nothing moves",
     [] {
         // With a key under the new name already there, the former one stays as it is. Only RingIn
         // exists under the new name, so the other three are announced, and its own bell plays.
         EnsureUserSoundScheme();
         Write(Apps + QStringLiteral("QxAgent\\RingIn\\.Current"), QStringLiteral("/old/bell.wav"));
         Write(Apps + QStringLiteral("Vazad\\RingIn\\.Current"), QStringLiteral("/new/bell.wav"));
     },
     QStringLiteral("\r\nVIP contact,\r\nNew contact in waiting list,\r\nDialogue notification."),
     QStringLiteral("/new/bell.wav"), QStringLiteral("/new/bell.wav"), true},
};

INSTANTIATE_TEST_SUITE_P(Hives, SoundEvents, testing::ValuesIn(Rows), [](const testing::TestParamInfo<Row>& I) {
    std::string n = I.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

// Uses the hive folder itself as the program folder. It holds no tones, so the labels and the
// program's display name are written while the sound stays unset.
TEST(SoundEventLabels, DisplayNamesUnderTheirAliases)
{
    TTempHives hives;
    EnsureUserSoundScheme();
    RegisterSoundEvents(QStringLiteral("Ixo Vazad"), hives.Folder());
    EXPECT_EQ(Read(QStringLiteral("AppEvents\\EventLabels\\RingIn")), QStringLiteral("Incoming contact"));
    EXPECT_EQ(Read(QStringLiteral("AppEvents\\EventLabels\\BriskoVIP")), QStringLiteral("VIP contact"));
    EXPECT_EQ(Read(Apps + QStringLiteral("Vazad")), QStringLiteral("Ixo Vazad"));
    // No default file in the folder: no ".Current".
    EXPECT_EQ(Read(Apps + QStringLiteral("Vazad\\RingIn\\.Current")), QStringLiteral("<none>"));
}

} // namespace

} // namespace SoundEventsTestFile
