// The main window's balloons reach the desktop's notification server: a chat entry as a
// notification titled with its alias (the body as text), replaced by the next, removed when the
// balloon timer runs out.
#include "agent/gui/main/tests/MainFormHarness.h"

#include "platform/tray/TrayIcon.h"
#include "platform/tray/tests/NotificationMock.h"

#include <QTimer>

using namespace mainformtest;
using namespace traytest;

namespace {

class BalloonMainFrm : public TestMainFrm {
public:
    using TestMainFrm::TestMainFrm;
    void MakeTray() { CreateTrayIcon(); }
};

TEST_F(NotificationServer, ChatEntriesAreNotificationsTheTimerRemoves)
{
    Start();
    FakeClock clock;
    BalloonMainFrm frm(clock);
    frm.MakeTray();
    QTimer* timer = frm.Timer("BalloonHintTimer");
    timer->setInterval(5000); // as the start sets it

    frm.ShowBalloonNewEntry(QStringLiteral("Anna <b>"), QStringLiteral("see <img src=\"http://x/y.png\">"));
    ASSERT_TRUE(WaitForCalls(1));
    Call notify = Calls().at(0);
    ASSERT_EQ(notify.method, QStringLiteral("Notify"));
    ASSERT_EQ(notify.args.size(), 8);
    EXPECT_EQ(notify.args[0].toString(), QStringLiteral("Ixo Vazad"));
    EXPECT_EQ(notify.args[2].toString(), QStringLiteral("dialog-information"));
    EXPECT_EQ(notify.args[3].toString(), QStringLiteral("Anna <b>"));
    EXPECT_EQ(notify.args[4].toString(), QStringLiteral("see &lt;img src=&quot;http://x/y.png&quot;&gt;"));
    EXPECT_EQ(notify.args[7].toInt(), 5000);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 5000);

    // The next entry first removes the balloon shown.
    auto* sink = new TDesktopNotifications(QStringLiteral("Ixo Vazad"));
    frm.TrayIcon()->SetBalloonSink(std::unique_ptr<IBalloonSink>(sink));
    frm.ShowBalloonNewEntry(QStringLiteral("Bo"), QStringLiteral("one"));
    ASSERT_TRUE(ixotest::waitFor([sink] { return sink->CurrentId() != 0; }));
    const quint32 id = sink->CurrentId();
    frm.ShowBalloonNewEntry(QStringLiteral("Bo"), QStringLiteral("two"));
    ASSERT_TRUE(WaitForCalls(4));
    EXPECT_EQ(Calls().at(2).method, QStringLiteral("CloseNotification"));
    EXPECT_EQ(Calls().at(2).args[0].toUInt(), id);
    EXPECT_EQ(Calls().at(3).args[4].toString(), QStringLiteral("two"));

    // The timer's tick removes it and stops.
    ASSERT_TRUE(ixotest::waitFor([sink] { return sink->CurrentId() != 0; }));
    const quint32 second = sink->CurrentId();
    frm.RunTimer("BalloonHintTimer");
    EXPECT_FALSE(timer->isActive());
    ASSERT_TRUE(WaitForCalls(5));
    EXPECT_EQ(Calls().at(4).method, QStringLiteral("CloseNotification"));
    EXPECT_EQ(Calls().at(4).args[0].toUInt(), second);
}

} // namespace
