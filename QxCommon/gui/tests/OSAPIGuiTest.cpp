/*
 * Checks the look-up of windows by caption pattern, the moving of off-screen positions to the
 * corner, and the flashing of a form's task-bar button. The flash is followed through three
 * layers: a recording fake, the alert state of Qt's platform window, and the state the window
 * manager publishes, read by running xprop. The installed flash implementation is shared by the
 * whole process, so the test that swaps it puts the default back before its fake goes out of
 * scope.
 */
#include "QxCommon/gui/OSAPIGuiU.h"

#include "testsupport/TestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformwindow.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

// A star at one end ties the text to the other end of the caption and case is ignored, so
// "*Viewer" takes "viewer" but not "Viewer++". Without a star the text may stand further inside
// and case counts: "ixo" finds "ixo agent" but not "Ixo Vazad".
TEST(OSAPIGuiTest, FindWindowLikeMatchesCaptionsByTheirForm)
{
    std::vector<std::unique_ptr<QWidget>> windows;
    for (const char* caption : {"Untitled - Viewer", "viewer", "Viewer++", "Ixo Vazad", "ixo agent", ""}) {
        windows.push_back(std::make_unique<QWidget>());
        windows.back()->setWindowTitle(QLatin1String(caption));
    }
    struct Row {
        const char* pattern;
        std::set<QString> found;
    };
    for (const Row& r : {Row{"*Viewer", {QStringLiteral("Untitled - Viewer"), QStringLiteral("viewer")}},
                         Row{"viewer*", {QStringLiteral("viewer"), QStringLiteral("Viewer++")}},
                         Row{"Vazad", {QStringLiteral("Ixo Vazad")}},
                         Row{"ixo", {QStringLiteral("ixo agent")}}}) {
        SCOPED_TRACE(r.pattern);
        TWinHandles handles;
        const int n = FindWindowLike(handles, nullptr, false, QLatin1String(r.pattern));
        std::set<QString> got;
        for (const TWinHandle& h : handles.WinHandles)
            got.insert(h.Caption);
        // The count is compared as well because the set would swallow a window reported twice.
        EXPECT_EQ(n, int(r.found.size()));
        EXPECT_EQ(got, r.found);
    }
    // The top-level "Ixo Vazad" is still alive here, so a count of 1 shows that a given parent
    // limits the search to its own children.
    QWidget parent;
    auto* child = new QWidget(&parent);
    child->setWindowTitle(QStringLiteral("Ixo Vazad child"));
    TWinHandles handles;
    EXPECT_EQ(FindWindowLike(handles, &parent, false, QStringLiteral("Vazad")), 1);
    EXPECT_EQ(handles.WinHandles.at(0).Handle, child);
}

// Valid positions run from 0 to 1919 across and 0 to 1079 down. Leaving the range in one direction
// resets both coordinates: (-5, 100) becomes (0, 0), not (0, 100).
TEST(OSAPIGuiTest, FormsOutsideTheScreenMoveToTheCorner)
{
    const QSize screen(1920, 1080);
    EXPECT_EQ(PositionWithinVisibleArea(QPoint(100, 100), screen), QPoint(100, 100));
    EXPECT_EQ(PositionWithinVisibleArea(QPoint(-5, 100), screen), QPoint(0, 0));
    EXPECT_EQ(PositionWithinVisibleArea(QPoint(1920, 100), screen), QPoint(0, 0));
    EXPECT_EQ(PositionWithinVisibleArea(QPoint(100, 1080), screen), QPoint(0, 0));
    EXPECT_EQ(PositionWithinVisibleArea(QPoint(1919, 1079), screen), QPoint(1919, 1079));
}

} // namespace

namespace {

TEST(OSAPIGuiTest, TaskbarFlashGoesToTheInstalledImplementation)
{
    QWidget form;
    auto* child = new QWidget(&form);
    TRecordingTaskbarFlash fake;
    SetTaskbarFlash(&fake);
    FlashTaskbarButton(&form, true);
    FlashTaskbarButton(child, false);
    // Null brings back the window system's implementation, which the rest of the test uses; the
    // fake is a local and must not stay installed.
    SetTaskbarFlash(nullptr);
    ASSERT_EQ(fake.Calls.size(), 2u);
    EXPECT_EQ(fake.Calls[0].Form, &form);
    EXPECT_TRUE(fake.Calls[0].On);
    EXPECT_EQ(fake.Calls[1].Form, child);
    EXPECT_FALSE(fake.Calls[1].On);
    EXPECT_NE(TaskbarFlash(), &fake);

    // The window system's flash: a form never shown has no window to alert; a shown one is
    // alerted and cleared again through its child too.
    FlashTaskbarButton(&form, true);
    FlashTaskbarButton(&form, false);
    form.show();
    FlashTaskbarButton(child, true);
    FlashTaskbarButton(child, false);
    ASSERT_NE(form.windowHandle(), nullptr);
    ASSERT_NE(form.windowHandle()->handle(), nullptr);
    EXPECT_FALSE(form.windowHandle()->handle()->isAlertState());
}

} // namespace

namespace {

// Reads the state from the X server rather than from Qt. An xprop that cannot start or times out
// counts as no attention demanded.
bool DemandsAttention(QWidget* w)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("_NET_WM_STATE")});
    if (!xprop.waitForFinished(30000))
        return false;
    return QString::fromLatin1(xprop.readAllStandardOutput()).contains(QLatin1String("_NET_WM_STATE_DEMANDS_ATTENTION"));
}

// The window the manager holds active (_NET_ACTIVE_WINDOW on the root window), 0 if none.
WId ActiveWindowOfTheManager()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    if (!xprop.waitForFinished(30000))
        return 0;
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    // The id is the last hexadecimal number printed: "# 0x1e00007" leaves "1e00007", read in base
    // 16.
    const qsizetype at = out.lastIndexOf(QLatin1String("0x"));
    return at < 0 ? 0 : out.mid(at + 2).trimmed().toULongLong(nullptr, 16);
}

// What the window manager shows: the flash of an inactive window's task-bar button starts and
// stops. Runs under run-under-window-manager.sh; skipped elsewhere.
TEST(OSAPIGuiTest, TaskbarFlashStartsAndStopsTheWindowManagersAttentionState)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        // Where a window manager is promised, the wrong platform is a failure, so the test cannot
        // drop out unnoticed as a skip.
        if (qEnvironmentVariableIsSet("IXO_REQUIRE_WINDOW_MANAGER"))
            FAIL() << "needs the xcb platform";
        GTEST_SKIP() << "needs X and a window manager (run-under-window-manager.sh)";
    }
    QWidget form;
    form.setWindowTitle(QStringLiteral("flashing form"));
    form.resize(200, 100);
    form.show();
    ASSERT_TRUE(ixotest::waitFor([&] { return form.isActiveWindow(); }));
    // Qt alerts only a window that is not active: another window takes the focus.
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(ixotest::waitFor([&] { return other.isActiveWindow() && !form.isActiveWindow(); }));
    // The manager too has the other window active, so no focus change of its own is pending.
    ASSERT_TRUE(ixotest::waitFor([&] { return ActiveWindowOfTheManager() == other.winId(); }));
    EXPECT_FALSE(DemandsAttention(&form));
    FlashTaskbarButton(&form, true);
    // The manager updates the property in its own time, so the state is polled, not read once.
    EXPECT_TRUE(ixotest::waitFor([&] { return DemandsAttention(&form); }));
    FlashTaskbarButton(&form, false);
    EXPECT_TRUE(ixotest::waitFor([&] { return !DemandsAttention(&form); }));
}

} // namespace
