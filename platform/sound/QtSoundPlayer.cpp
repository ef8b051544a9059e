/*
 * Plays one main sound at a time and a warning beep beside it, through two separate media players.
 * PlayAsync claims FPlaying and Start passes the work to this object's thread; the flag falls when
 * the main player stops, reports an error or reaches the time limit. PlaySync is PlayAsync
 * followed by a wait for that flag, which the beep never touches.
 */
#include "platform/sound/QtSoundPlayer.h"

#include <QAudioOutput>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <chrono>

namespace {

// A resource path such as ":/ring.wav" becomes "qrc:/ring.wav", the form a URL needs.
QUrl UrlOf(const QString& File)
{
    if (File.startsWith(QLatin1Char(':')))
        return QUrl(QStringLiteral("qrc") + File);
    return QUrl::fromLocalFile(File);
}

// A sound that never reports its end must not keep the player busy for ever.
constexpr int kLongestSoundMs = 60000;

} // namespace

TQtSoundPlayer::TQtSoundPlayer(QObject* Parent)
    : QObject(Parent)
    , FPlayer(new QMediaPlayer(this))
    , FOutput(new QAudioOutput(this))
    , FBeepPlayer(new QMediaPlayer(this))
    , FBeepOutput(new QAudioOutput(this))
{
    FPlayer->setAudioOutput(FOutput);
    FBeepPlayer->setAudioOutput(FBeepOutput);
    const QString desktopWarning = QStringLiteral("/usr/share/sounds/freedesktop/stereo/dialog-warning.oga");
    // When the file is missing FWarningSound stays empty, and WarningBeep is silent.
    if (QFileInfo::exists(desktopWarning))
        FWarningSound = desktopWarning;
    connect(FPlayer, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState State) {
        if (State == QMediaPlayer::StoppedState)
            FPlaying = false;
    });
    connect(FPlayer, &QMediaPlayer::errorOccurred, this, [this] { FPlaying = false; });
}

TQtSoundPlayer::~TQtSoundPlayer() = default;

bool TQtSoundPlayer::Playable(const QString& File)
{
    const QFileInfo fi(File);
    return !File.isEmpty() && fi.isFile() && fi.isReadable();
}

// Runs directly on this object's thread and is queued from any other, so such a caller may return
// before playback begins.
void TQtSoundPlayer::Start(QMediaPlayer* Player, const QString& File)
{
    // The media player lives on this object's thread.
    QMetaObject::invokeMethod(this, [this, Player, File] {
        Player->setSource(UrlOf(File));
        Player->play();
        if (Player == FPlayer)
            QTimer::singleShot(kLongestSoundMs, this, [this] { FPlaying = false; });
    });
}

bool TQtSoundPlayer::PlayAsync(const QString& File)
{
    if (!Playable(File))
        return false;
    bool idle = false;
    // Test and claim are one step, so of two threads asking together just one gets the player.
    if (!FPlaying.compare_exchange_strong(idle, true))
        return false;
    Start(FPlayer, File);
    return true;
}

bool TQtSoundPlayer::PlaySync(const QString& File)
{
    if (!PlayAsync(File))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongestSoundMs);
    if (QThread::currentThread() == thread()) {
        // Sleeping here would hold up the very events that clear FPlaying, so they are processed
        // while waiting, with user input held back.
        QEventLoop loop;
        while (FPlaying && std::chrono::steady_clock::now() < deadline)
            loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    } else {
        while (FPlaying && std::chrono::steady_clock::now() < deadline)
            QThread::msleep(10);
    }
    return true;
}

void TQtSoundPlayer::WarningBeep()
{
    if (Playable(FWarningSound))
        Start(FBeepPlayer, FWarningSound);
}
