#pragma once
// The program's icon in the notification area: a picture chosen from a list by index, an
// animation over a second list, a hint, click and double click, and balloons.
//
// Balloons go to the desktop's notification server (org.freedesktop.Notifications on the session
// bus) when one runs, else to the tray's own message bubble. Their text is outside input (chat
// aliases and entries): it is escaped when the server reads markup in bodies, and the hint is
// shown as plain text.

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QSystemTrayIcon;

enum class TBalloonFlags { bfNone, bfInfo, bfWarning, bfError };

// Where balloons go. Show replaces the balloon this sink shows; Close removes it.
class IBalloonSink {
public:
    virtual ~IBalloonSink() = default;
    virtual void Show(const QString& Title, const QString& Text, TBalloonFlags Kind, int TimeoutMs) = 0;
    virtual void Close() = 0;
};

// The notification server's Notify and CloseNotification. The bodies are escaped when the
// server lists "body-markup" among its capabilities (asked once).
class TDesktopNotifications : public QObject, public IBalloonSink {
    Q_OBJECT
public:
    explicit TDesktopNotifications(const QString& AppName, QObject* Owner = nullptr);
    // A notification server is registered on the session bus (or can be started by it).
    static bool Available();

    void Show(const QString& Title, const QString& Text, TBalloonFlags Kind, int TimeoutMs) override;
    void Close() override;
    // The id of the notification shown; 0 when none (or its Notify is still unanswered).
    quint32 CurrentId() const { return FId; }

private:
    bool BodyMarkup();

    QString FAppName;
    quint32 FId = 0;
    // Every Notify carries a number; a Close after it means its id is closed when it arrives.
    quint64 FSent = 0;
    quint64 FClosedUpTo = 0;
    int FMarkup = -1; // unknown
};

class TTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TTrayIcon(QObject* Owner = nullptr);
    ~TTrayIcon() override;

    // The pictures and the one shown; an index outside the list shows nothing new.
    void SetIcons(const QList<QIcon>& Icons);
    const QList<QIcon>& Icons() const { return FIcons; }
    void SetIconIndex(int Index);
    int IconIndex() const { return FIconIndex; }
    // Animation: every AnimateInterval ms the next picture of AnimateIcons is shown. Switching it
    // off shows the list's picture at IconIndex again.
    void SetAnimateIcons(const QList<QIcon>& Icons) { FAnimateIcons = Icons; }
    void SetAnimate(bool On);
    bool Animate() const { return FAnimateTimer.isActive(); }
    void SetAnimateInterval(int Ms);
    int AnimateInterval() const { return FAnimateTimer.interval(); }
    // Steps the animation once (the timer's tick).
    void AnimateStep();
    // The picture shown now (null when none).
    QIcon CurrentIcon() const { return FCurrent; }

    // Plain text; a CR (with or without LF) breaks the line.
    void SetHint(const QString& Text);
    QString Hint() const { return FHint; }
    // What the tray shows as its tool tip.
    QString ToolTip() const;

    void SetVisible(bool On);
    bool Visible() const;

    // The application name the notification server shows (empty: the application's name).
    QString AppName;
    QString BalloonTitle;
    QString BalloonHint;
    TBalloonFlags BalloonFlags = TBalloonFlags::bfNone;
    int BalloonTimeout = 5000;
    // Shows BalloonHint under BalloonTitle; an empty text removes the balloon.
    void ShowBalloonHint();
    void CloseBalloon();
    // Where balloons go; by default the notification server when it is there at the first
    // balloon, else the tray's own bubble. The icon takes ownership.
    void SetBalloonSink(std::unique_ptr<IBalloonSink> Sink);

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;

    QSystemTrayIcon* Tray() const { return FTray; }

private:
    void ShowIcon(const QIcon& Icon);
    IBalloonSink* Sink();

    QSystemTrayIcon* FTray = nullptr;
    QList<QIcon> FIcons;
    QList<QIcon> FAnimateIcons;
    int FIconIndex = -1;
    int FAnimateIndex = -1;
    QTimer FAnimateTimer;
    QIcon FCurrent;
    QString FHint;
    std::unique_ptr<IBalloonSink> FSink;
};
