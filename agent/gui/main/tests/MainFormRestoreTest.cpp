// A second start of the program restores the minimised main window of the first and brings it to
// the front, then ends with 0: two real processes on an X server with a window manager (the
// ctest entry MainFormRestoreUnderWindowManager runs this under run-under-window-manager.sh).
#include "testsupport/TestSupport.h"
#include "testsupport/BuildTree.h"

#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

using namespace ixotest;

namespace {

TEST(MainFormRestore, ASecondStartRestoresAndActivatesTheMinimisedFirst)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        if (qEnvironmentVariableIsSet("IXO_REQUIRE_WINDOW_MANAGER"))
            FAIL() << "needs the xcb platform";
        GTEST_SKIP() << "needs X and a window manager (run-under-window-manager.sh)";
    }
    TempFolder runtime;
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().toUtf8());

    QProcess first;
    first.setProcessChannelMode(QProcess::MergedChannels);
    QString out;
    QObject::connect(&first, &QProcess::readyRead, [&] { out += QString::fromUtf8(first.readAll()); });
    first.start(ixotest::inBuild(QStringLiteral(RESTORE_PROBE)));
    ASSERT_TRUE(waitFor([&] { return out.contains(QStringLiteral("ready")) || first.state() == QProcess::NotRunning; }))
        << out.toStdString();
    ASSERT_EQ(first.state(), QProcess::Running) << out.toStdString();

    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(ixotest::inBuild(QStringLiteral(RESTORE_PROBE)));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();

    ASSERT_TRUE(waitFor([&] { return first.state() == QProcess::NotRunning; })) << out.toStdString();
    EXPECT_EQ(first.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("restored active"))) << out.toStdString();
}

} // namespace
