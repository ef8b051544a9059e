/*
 * Tests the tray icon in two parts. The first works on the object alone: which picture is current
 * as index and animation change, and how the hint becomes a tool tip. The second sends balloons to
 * a mock server and checks the recorded calls by position, so the order of the calls within a test
 * matters. Since the server's answer with a notification's id arrives later than the call, these
 * tests wait for calls or for the id before they go on.
 */
#include "platform/tray/TrayIcon.h"

#include "platform/tray/tests/NotificationMock.h"
#include "testsupport/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QPixmap>
#include <QProcess>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <memory>

using namespace traytest;

namespace {

// Each call makes a new icon with its own cache key, while copies of an icon share the key.
// Comparing keys therefore tells which list entry is shown, even for two icons of the same colour,
// such as the two red ones below.
QIcon Colour(Qt::GlobalColor c)
{
    QPixmap p(16, 16);
    p.fill(c);
    return QIcon(p);
}

TEST(TrayIconTest, PictureByIndexAndAnimationOverTheSecondList)
{
    TTrayIcon tray;
    const QList<QIcon> icons{Colour(Qt::white), Colour(Qt::yellow), Colour(Qt::red)};
    const QList<QIcon> animate{Colour(Qt::red), Colour(Qt::black)};
    tray.SetIcons(icons);
    tray.SetAnimateIcons(animate);
    tray.SetIconIndex(1);
    EXPECT_EQ(tray.CurrentIcon().cacheKey(), icons[1].cacheKey());
    tray.SetIconIndex(7); // outside the list: the picture stays
    EXPECT_EQ(tray.CurrentIcon().cacheKey(), icons[1].cacheKey());
    tray.SetIconIndex(2);

    // The steps are made by hand and no event loop runs in between, so the timer's own ticks
    // cannot disturb the sequence.
    tray.SetAnimateInterval(1000);
    tray.SetAnimate(true);
    EXPECT_TRUE(tray.Animate());
    EXPECT_EQ(tray.AnimateInterval(), 1000);
    // Switching the animation on shows its first picture at once, without waiting for a tick.
    EXPECT_EQ(tray.CurrentIcon().cacheKey(), animate[0].cacheKey());
    tray.AnimateStep();
    EXPECT_EQ(tray.CurrentIcon().cacheKey(), animate[1].cacheKey());
    // The list has two pictures, so the second step wraps from index 1 back to 0.
    tray.AnimateStep();
    EXPECT_EQ(tray.CurrentIcon().cacheKey(), animate[0].cacheKey());
    tray.SetIconIndex(0); // remembered, shown when the animation ends
    EXPECT_EQ(tray.CurrentIcon().cacheKey(), animate[0].cacheKey());
    tray.SetAnimate(false);
    EXPECT_FALSE(tray.Animate());
    EXPECT_EQ(tray.CurrentIcon().cacheKey(), icons[0].cacheKey());
}

TEST(TrayIconTest, TheHintIsPlainTextWithLineBreaksAtCR)
{
    TTrayIcon tray;
    // One lone CR and one CR LF: the pair must count as a single break, which gives the two breaks
    // expected below, not three.
    const QString hint = QStringLiteral("Ixo Vazad\rStatus: Ready <img src=\"http://x/y.png\">\r\nWork level: Queue");
    tray.SetHint(hint);
    EXPECT_EQ(tray.Hint(), hint);
    const QString tip = tray.ToolTip();
    EXPECT_FALSE(tip.contains(QLatin1String("<img"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QLatin1String("&lt;img"))) << tip.toStdString();
    EXPECT_EQ(tip.count(QLatin1String("<br")), 2) << tip.toStdString();
    EXPECT_EQ(tray.Tray()->toolTip(), tip);
}

// ---- balloons through a mock notification server --------------------------------------------

TEST_F(NotificationServer, ABalloonIsANotificationAndAnEmptyTextRemovesIt)
{
    Start();
    ASSERT_TRUE(TDesktopNotifications::Available());
    TTrayIcon tray;
    tray.AppName = QStringLiteral("Ixo Vazad");
    tray.BalloonTitle = QStringLiteral("alias <b>");
    tray.BalloonFlags = TBalloonFlags::bfInfo;
    tray.BalloonTimeout = 5000;
    tray.BalloonHint = QStringLiteral("see <img src=\"http://x/y.png\"> & more");
    tray.ShowBalloonHint();
    // The balloon went to the sink the tray chose by itself. Its call must be recorded before the
    // list is read, because Show does not wait for the server.
    ASSERT_TRUE(WaitForCalls(1));
    const Call notify = Calls().at(0);
    EXPECT_EQ(notify.method, QStringLiteral("Notify"));
    ASSERT_EQ(notify.args.size(), 8);
    EXPECT_EQ(notify.args[0].toString(), QStringLiteral("Ixo Vazad"));
    // An id of 0 asks the server for a new notification instead of replacing one.
    EXPECT_EQ(notify.args[1].toUInt(), 0u);
    EXPECT_EQ(notify.args[2].toString(), QStringLiteral("dialog-information"));
    EXPECT_EQ(notify.args[3].toString(), QStringLiteral("alias <b>")) << "the summary is never markup";
    // The server reads markup in bodies, so the body arrives escaped.
    EXPECT_EQ(notify.args[4].toString(), QStringLiteral("see &lt;img src=&quot;http://x/y.png&quot;&gt; &amp; more"));
    EXPECT_EQ(notify.args[7].toInt(), 5000);

    // The next balloon replaces the first once its id is known; an empty text closes it.
    auto sink = std::make_unique<TDesktopNotifications>(QStringLiteral("Ixo Vazad"));
    // The tray takes over the sink, so a plain pointer is kept to read its id. It stays valid as
    // long as the tray holds this sink.
    TDesktopNotifications* n = sink.get();
    tray.SetBalloonSink(std::move(sink));
    tray.ShowBalloonHint();
    // The new sink knows nothing of the first balloon and starts a notification of its own, the
    // second call. Without waiting for its id, the next Show would have none to replace.
    ASSERT_TRUE(ixotest::waitFor([n] { return n->CurrentId() != 0; }));
    const quint32 id = n->CurrentId();
    tray.BalloonFlags = TBalloonFlags::bfWarning;
    tray.ShowBalloonHint();
    // The third call, at index 2, is the replacement: it must carry the id learned from the
    // second.
    ASSERT_TRUE(WaitForCalls(3));
    EXPECT_EQ(Calls().at(2).args[1].toUInt(), id);
    EXPECT_EQ(Calls().at(2).args[2].toString(), QStringLiteral("dialog-warning"));
    tray.BalloonHint.clear();
    tray.ShowBalloonHint();
    ASSERT_TRUE(WaitForCalls(4));
    EXPECT_EQ(Calls().at(3).method, QStringLiteral("CloseNotification"));
    EXPECT_EQ(Calls().at(3).args[0].toUInt(), id);
    EXPECT_EQ(n->CurrentId(), 0u);
}

TEST_F(NotificationServer, WithoutBodyMarkupTheBodyIsSentAsItIs)
{
    // The capabilities listed leave out body-markup, so escaping would make the user see the
    // entities themselves.
    Start(QStringLiteral(R"({"capabilities": "body icon-static"})"));
    TDesktopNotifications n(QStringLiteral("Ixo Vazad"));
    n.Show(QStringLiteral("alias"), QStringLiteral("1 < 2 & <b>"), TBalloonFlags::bfError, 5000);
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_EQ(Calls().at(0).args[4].toString(), QStringLiteral("1 < 2 & <b>"));
    EXPECT_EQ(Calls().at(0).args[2].toString(), QStringLiteral("dialog-error"));
}

TEST_F(NotificationServer, AClosedBalloonWhoseIdCameLaterIsClosedWhenItComes)
{
    Start();
    TDesktopNotifications n(QStringLiteral("Ixo Vazad"));
    n.Show(QStringLiteral("alias"), QStringLiteral("hello"), TBalloonFlags::bfInfo, 5000);
    // No id is known at this point, so the close can only be sent once the answer to Notify has
    // come in.
    n.Close(); // before the Notify's answer
    ASSERT_TRUE(WaitForCalls(2));
    const QList<Call> calls = Calls();
    EXPECT_EQ(calls.at(0).method, QStringLiteral("Notify"));
    EXPECT_EQ(calls.at(1).method, QStringLiteral("CloseNotification"));
    // An id other than 0 shows that the close waited for the server's answer.
    EXPECT_NE(calls.at(1).args[0].toUInt(), 0u);
    EXPECT_EQ(n.CurrentId(), 0u);
}

} // namespace
