// The user's sound scheme made in a fresh hive and left alone in a used one; the tones the build
// makes are playable WAV files.
#include "platform/sound/SoundScheme.h"

#include "platform/registry/Registry.h"
#include "platform/registry/tests/TempHives.h"
#include "testsupport/BuildTree.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Opens the registry for reading only, so looking for a key cannot create it.
bool Exists(const QString& Key)
{
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_CURRENT_USER);
    return reg.KeyExists(Key);
}

TEST(SoundScheme, AFreshHiveGetsTheKeysOnce)
{
    TTempHives hives;
    EXPECT_TRUE(EnsureUserSoundScheme());
    EXPECT_TRUE(Exists(QStringLiteral("AppEvents\\EventLabels")));
    // No CreateKey call names this key by itself; it comes into being as the parent of ".Default".
    EXPECT_TRUE(Exists(QStringLiteral("AppEvents\\Schemes\\Apps")));
    EXPECT_TRUE(Exists(QStringLiteral("AppEvents\\Schemes\\Apps\\.Default")));
    EXPECT_FALSE(EnsureUserSoundScheme());
}

TEST(SoundScheme, AnExistingAppEventsIsLeftAsTheUserHasIt)
{
    TTempHives hives;
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        // Creating Mine creates AppEvents above it, and that key alone is what the routine looks
        // for.
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("AppEvents\\Mine"), true));
        reg.WriteString(QStringLiteral("x"), QStringLiteral("1"));
    }
    EXPECT_FALSE(EnsureUserSoundScheme());
    EXPECT_FALSE(Exists(QStringLiteral("AppEvents\\EventLabels")));
    EXPECT_FALSE(Exists(QStringLiteral("AppEvents\\Schemes")));
}

TEST(ProgramTones, BothArePcmWaveFiles)
{
    for (const char* name : {"BRISKO_Ringing.wav", "BRISKO_VIPContact.wav"}) {
        QFile f(ixotest::inBuild(QStringLiteral(IXO_TONES_DIR "/") + QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        // 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header make 44.
        const QByteArray head = f.read(44);
        ASSERT_EQ(head.size(), 44) << name;
        EXPECT_EQ(head.left(4), "RIFF");
        EXPECT_EQ(head.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(head.mid(36, 4), "data");
        // The size is stored low byte first. The uchar casts matter where char is signed: a byte
        // of 0xFF would otherwise spread ones over the higher bytes.
        const quint32 riffSize = quint32(uchar(head[4])) | quint32(uchar(head[5])) << 8 | quint32(uchar(head[6])) << 16
                                 | quint32(uchar(head[7])) << 24;
        // The stored size leaves out the "RIFF" mark and the size field itself, 4 bytes each.
        EXPECT_EQ(qint64(riffSize) + 8, f.size()) << name;
        // The shorter tone lasts 0.7 s, about 22400 bytes of samples, so a nearly empty file fails
        // here.
        EXPECT_GT(f.size(), 10000) << name;
    }
}

} // namespace
