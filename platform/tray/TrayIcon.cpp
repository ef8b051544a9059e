/*
 * Drives a system tray icon with its tooltip, frame animation and balloons. Balloons go through a
 * sink, chosen on first use: the desktop's notification server over the D-Bus session bus when one
 * is available, otherwise the tray icon's own bubble. Sending to the server does not wait for its
 * answer, so the id needed to replace or close a notification arrives later, and counters match
 * late replies with closes made in the meantime. While the animation runs, the icon chosen by
 * index is only remembered, and it is shown once the animation stops.
 */
#include "platform/tray/TrayIcon.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QVariantMap>

namespace {
const char* const Service = "org.freedesktop.Notifications";
const char* const Path = "/org/freedesktop/Notifications";
const char* const Interface = "org.freedesktop.Notifications";

// Any other kind gives an empty name, so the notification asks for no particular icon.
QString IconName(TBalloonFlags Kind)
{
    switch (Kind) {
    case TBalloonFlags::bfInfo:
        return QStringLiteral("dialog-information");
    case TBalloonFlags::bfWarning:
        return QStringLiteral("dialog-warning");
    case TBalloonFlags::bfError:
        return QStringLiteral("dialog-error");
    default:
        return QString();
    }
}

QDBusMessage Call(const char* Method)
{
    return QDBusMessage::createMethodCall(QLatin1String(Service), QLatin1String(Path), QLatin1String(Interface),
                                          QLatin1String(Method));
}

// The tray's own bubble, where no notification server runs.
class TTrayMessageSink : public IBalloonSink {
public:
    explicit TTrayMessageSink(QSystemTrayIcon* Tray)
        : FTray(Tray)
    {
    }
    void Show(const QString& Title, const QString& Text, TBalloonFlags Kind, int TimeoutMs) override
    {
        if (!FTray)
            return;
        QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::NoIcon;
        if (Kind == TBalloonFlags::bfInfo)
            icon = QSystemTrayIcon::Information;
        else if (Kind == TBalloonFlags::bfWarning)
            icon = QSystemTrayIcon::Warning;
        else if (Kind == TBalloonFlags::bfError)
            icon = QSystemTrayIcon::Critical;
        FTray->showMessage(Title, Text, icon, TimeoutMs);
    }
    // The bubble has no close of its own: an empty message replaces it for a moment.
    void Close() override
    {
        if (FTray)
            FTray->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon, 1);
    }

private:
    // Becomes null when the tray icon is destroyed, so a sink that outlives it does nothing
    // instead of using a dangling pointer.
    QPointer<QSystemTrayIcon> FTray;
};
} // namespace

// ---------------------------------------------------------------------------------------------

TDesktopNotifications::TDesktopNotifications(const QString& AppName, QObject* Owner)
    : QObject(Owner)
    , FAppName(AppName)
{
}

bool TDesktopNotifications::Available()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QLatin1String(Service);
    if (bus.interface()->isServiceRegistered(name))
        return true;
    // A server that is not running yet still counts if the bus can start it on the first call.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
}

bool TDesktopNotifications::BodyMarkup()
{
    // Negative means not yet known. Only a usable reply is stored, so after a failed query the
    // next Show with text asks again, blocking for up to 5 seconds.
    if (FMarkup < 0) {
        // Asked once; a server that does not answer is taken to show bodies as they are, and
        // the text is then escaped all the same, which is the safe side.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(Call("GetCapabilities"), QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            FMarkup = reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup")) ? 1 : 0;
        else
            return true;
    }
    return FMarkup == 1;
}

void TDesktopNotifications::Show(const QString& Title, const QString& Text, TBalloonFlags Kind, int TimeoutMs)
{
    if (Text.isEmpty()) {
        Close();
        return;
    }
    QDBusMessage m = Call("Notify");
    const QString body = BodyMarkup() ? Text.toHtmlEscaped() : Text;
    // FId is the notification to replace; 0 asks for a new one. A later Show thus updates the
    // bubble already on screen once its id is known.
    m << FAppName << FId << IconName(Kind) << Title << body << QStringList() << QVariantMap() << qint32(TimeoutMs);
    const quint64 number = ++FSent;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(m), this);
    // With this object as context and as the watcher's parent, a reply arriving after its
    // destruction never reaches the lambda.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, number](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<quint32> reply = *w;
        if (reply.isError())
            return;
        const quint32 id = reply.value();
        // For example, Show sends number 1 and Close sets FClosedUpTo to 1 before the reply. When
        // the id arrives, 1 <= 1 holds and the notification is closed at once. A Show made after
        // that Close has number 2 and keeps its id.
        if (number <= FClosedUpTo) {
            // Closed before its id was known.
            QDBusMessage close = Call("CloseNotification");
            close << id;
            QDBusConnection::sessionBus().asyncCall(close);
            return;
        }
        FId = id;
    });
}

void TDesktopNotifications::Close()
{
    // Must come before the test of FId: a notification still waiting for its reply has no id yet,
    // and this mark is what gets it closed later.
    FClosedUpTo = FSent;
    if (FId == 0)
        return;
    QDBusMessage close = Call("CloseNotification");
    close << FId;
    FId = 0;
    QDBusConnection::sessionBus().asyncCall(close);
}

// ---------------------------------------------------------------------------------------------

TTrayIcon::TTrayIcon(QObject* Owner)
    : QObject(Owner)
    , FTray(new QSystemTrayIcon(this))
{
    FAnimateTimer.setInterval(1000);
    connect(&FAnimateTimer, &QTimer::timeout, this, &TTrayIcon::AnimateStep);
    connect(FTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
        if (Reason == QSystemTrayIcon::Trigger && OnClick)
            OnClick();
        else if (Reason == QSystemTrayIcon::DoubleClick && OnDblClick)
            OnDblClick();
    });
}

// Uses FSink directly, because Sink() would create one just to close nothing.
TTrayIcon::~TTrayIcon()
{
    if (FSink)
        FSink->Close();
}

void TTrayIcon::ShowIcon(const QIcon& Icon)
{
    FCurrent = Icon;
    FTray->setIcon(Icon);
}

void TTrayIcon::SetIcons(const QList<QIcon>& Icons)
{
    FIcons = Icons;
    if (!Animate() && FIconIndex >= 0 && FIconIndex < FIcons.size())
        ShowIcon(FIcons[FIconIndex]);
}

void TTrayIcon::SetIconIndex(int Index)
{
    // Kept even when out of range or during animation. Index 2 set before SetIcons supplies three
    // icons takes effect when they arrive.
    FIconIndex = Index;
    if (!Animate() && Index >= 0 && Index < FIcons.size())
        ShowIcon(FIcons[Index]);
}

void TTrayIcon::SetAnimate(bool On)
{
    // Switching on again while running must not restart the sequence at the first frame.
    if (On == Animate())
        return;
    if (On) {
        // AnimateStep advances before showing, so -1 makes frame 0 appear immediately, without
        // waiting one interval.
        FAnimateIndex = -1;
        AnimateStep();
        FAnimateTimer.start();
    } else {
        FAnimateTimer.stop();
        if (FIconIndex >= 0 && FIconIndex < FIcons.size())
            ShowIcon(FIcons[FIconIndex]);
    }
}

void TTrayIcon::SetAnimateInterval(int Ms) { FAnimateTimer.setInterval(Ms); }

void TTrayIcon::AnimateStep()
{
    // Leaves the current icon in place and avoids a remainder by zero below.
    if (FAnimateIcons.isEmpty())
        return;
    FAnimateIndex = (FAnimateIndex + 1) % FAnimateIcons.size();
    ShowIcon(FAnimateIcons[FAnimateIndex]);
}

void TTrayIcon::SetHint(const QString& Text)
{
    FHint = Text;
    FTray->setToolTip(ToolTip());
}

QString TTrayIcon::ToolTip() const
{
    QString text = FHint;
    // The pair goes first; otherwise the next replacement would turn one "\r\n" into two line
    // breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // As rich text made from plain text, so "<img src=...>" from contact data is shown, never
    // loaded, by a tray that reads markup.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void TTrayIcon::SetVisible(bool On) { FTray->setVisible(On); }

bool TTrayIcon::Visible() const { return FTray->isVisible(); }

// The previous sink is destroyed without a Close call here. Passing null makes the next use choose
// a default sink again.
void TTrayIcon::SetBalloonSink(std::unique_ptr<IBalloonSink> Sink) { FSink = std::move(Sink); }

// The choice is kept once made: a notification server appearing later, or a changed AppName, has
// no effect until the sink is replaced.
IBalloonSink* TTrayIcon::Sink()
{
    if (!FSink) {
        const QString app = AppName.isEmpty() ? QCoreApplication::applicationName() : AppName;
        if (TDesktopNotifications::Available())
            FSink = std::make_unique<TDesktopNotifications>(app);
        else
            FSink = std::make_unique<TTrayMessageSink>(FTray);
    }
    return FSink.get();
}

void TTrayIcon::ShowBalloonHint()
{
    if (BalloonHint.isEmpty())
        Sink()->Close();
    else
        Sink()->Show(BalloonTitle, BalloonHint, BalloonFlags, BalloonTimeout);
}

void TTrayIcon::CloseBalloon() { Sink()->Close(); }
