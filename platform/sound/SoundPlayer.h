#pragma once
// Playing sound files. Programs install the Qt implementation (QtSoundPlayer.h) at start; code
// that plays sounds only sees this interface, and tests hand in TRecordingSoundPlayer.

#include <QString>
#include <QStringList>

#include <mutex>

class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    // Starts playing File and returns at once. Never cuts a sound that is playing: False when
    // one plays, and False when the file cannot be played.
    virtual bool PlayAsync(const QString& File) = 0;
    // Plays File to its end; returns at once with False when a sound is playing.
    virtual bool PlaySync(const QString& File) = 0;
    virtual bool IsPlaying() const = 0;
    // The warning beep (the exclamation sound).
    virtual void WarningBeep() = 0;
};

// Records what was asked of it. Busy makes every play report a sound already playing; files
// listed in Unplayable fail.
class TRecordingSoundPlayer : public ISoundPlayer {
public:
    bool PlayAsync(const QString& File) override { return Play(File, false); }
    bool PlaySync(const QString& File) override { return Play(File, true); }
    bool IsPlaying() const override
    {
        std::lock_guard<std::mutex> lock(FLock);
        return Busy;
    }
    void WarningBeep() override
    {
        std::lock_guard<std::mutex> lock(FLock);
        ++Beeps;
    }

    QStringList Played() const
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FPlayed;
    }
    QStringList PlayedSync() const
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FPlayedSync;
    }

    bool Busy = false;
    QStringList Unplayable;
    int Beeps = 0;

private:
    bool Play(const QString& File, bool Sync)
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (Busy || File.isEmpty() || Unplayable.contains(File))
            return false;
        (Sync ? FPlayedSync : FPlayed).append(File);
        return true;
    }

    mutable std::mutex FLock;
    QStringList FPlayed;
    QStringList FPlayedSync;
};
