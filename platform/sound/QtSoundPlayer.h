#pragma once
// Plays sound files through QtMultimedia. Create it on a thread with an event loop (the GUI
// thread); it may be asked to play from any thread. One sound plays at a time and is never cut
// short by the next: a play while one is playing is refused.

#include "platform/sound/SoundPlayer.h"

#include <QObject>
#include <QString>

#include <atomic>

class QAudioOutput;
class QMediaPlayer;

class TQtSoundPlayer : public QObject, public ISoundPlayer {
    Q_OBJECT
public:
    explicit TQtSoundPlayer(QObject* Parent = nullptr);
    ~TQtSoundPlayer() override;

    bool PlayAsync(const QString& File) override;
    bool PlaySync(const QString& File) override;
    bool IsPlaying() const override { return FPlaying.load(); }
    // Plays the warning sound (see SetWarningSound) without touching a sound that plays.
    void WarningBeep() override;

    // The file of the warning beep; by default the desktop's "dialog-warning" sound when
    // installed.
    void SetWarningSound(const QString& File) { FWarningSound = File; }

private:
    static bool Playable(const QString& File);
    void Start(QMediaPlayer* Player, const QString& File);

    QMediaPlayer* FPlayer;
    QAudioOutput* FOutput;
    QMediaPlayer* FBeepPlayer;
    QAudioOutput* FBeepOutput;
    std::atomic<bool> FPlaying{false};
    QString FWarningSound;
};
