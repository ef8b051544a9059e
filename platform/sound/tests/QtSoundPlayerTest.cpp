/*
 * Checks that empty and missing files are turned down before the player is claimed, so IsPlaying
 * stays false, also after a beep without its file.
 */
#include "platform/sound/QtSoundPlayer.h"

#include <gtest/gtest.h>

namespace {

TEST(QtSoundPlayerTest, RefusesFilesItCannotPlayAndStaysIdle)
{
    TQtSoundPlayer player;
    EXPECT_FALSE(player.PlayAsync(QString()));
    EXPECT_FALSE(player.PlayAsync(QStringLiteral("/nonexistent/ring.wav")));
    EXPECT_FALSE(player.PlaySync(QStringLiteral("/nonexistent/ring.wav")));
    EXPECT_FALSE(player.IsPlaying());
    player.SetWarningSound(QStringLiteral("/nonexistent/beep.wav"));
    player.WarningBeep();
    EXPECT_FALSE(player.IsPlaying());
}

} // namespace
