// The registration run of the screen-pop program, with stand-in programs in a scratch folder.
#include "agent/core/PopRegistrationU.h"

#include "agent/core/QxAgentU.h"
#include "agent/automation/tests/PrivateBus.h"

#include "testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace PopRegistrationTestFile {

using namespace ixotest;

namespace {

void Script(const QString& Path, const QByteArray& Body, bool Executable)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + Body + "\n");
    f.close();
    f.setPermissions(Executable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(PopRegistration, OutcomesAndTheirTexts)
{
    TempFolder dir;
    // The switch arrives as one argument.
    Script(dir.path("vistrel"), "[ \"$1\" = /regserver ] && [ $# -eq 1 ] && exit 0; exit 3", true);
    Script(dir.path("failing"), "exit 4", true);
    Script(dir.path("plain"), "exit 0", false);
    EXPECT_EQ(TPopRegistration(dir.path()).RunRegistration(), 33);
    EXPECT_EQ(TPopRegistration(dir.path(), QStringLiteral("missing")).RunRegistration(), 2);
    EXPECT_EQ(TPopRegistration(dir.path(), QStringLiteral("plain")).RunRegistration(), 5);
    const int failed = TPopRegistration(dir.path(), QStringLiteral("failing")).RunRegistration();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(TQxAgent::InstallFailureText(2, dir.path()), "The specified file \"Vistrel.exe\" was not found.");
    EXPECT_EQ(TQxAgent::InstallFailureText(5, dir.path()),
              "The operating system denied access to the specified file  \"Vistrel.exe\".");
    EXPECT_EQ(TQxAgent::InstallFailureText(failed, dir.path()), "Unknown error: 1");
}

// Whether the pop class counts as registered: owned on the session bus, or startable by it.
struct BusRow {
    const char* Name;
    bool Owned;
    bool Activatable;
    bool Registered;
};
void PrintTo(const BusRow& R, std::ostream* Os) { *Os << R.Name; }

class PopRegistrationOnTheBus : public ::testing::TestWithParam<BusRow> {};

TEST_P(PopRegistrationOnTheBus, IsRegistered)
{
    // A program makes its session-bus connection once, on first use: a row run after another in
    // the same program would ask the earlier row's bus. Each row runs in a program of its own.
    if (qEnvironmentVariableIsEmpty("IXO_POP_BUS_ROW")) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("IXO_POP_BUS_ROW"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2")
                         .arg(QLatin1String(info->test_suite_name()), QLatin1String(info->name()))});
        ASSERT_TRUE(child.waitForFinished(240000)) << "the row's program did not end";
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.constData();
        EXPECT_EQ(child.exitCode(), 0) << out.constData();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
        return;
    }
    const BusRow& r = GetParam();
    TempFolder dir;
    TPrivateBus bus(dir.path());
    ASSERT_TRUE(bus.Up());
    const QString name = QLatin1String(TPopRegistration::ClassName);
    if (r.Activatable) {
        bus.Activated(name, QStringLiteral("/bin/true"));
        bus.Connection().interface()->call(QStringLiteral("ReloadConfig"));
    }
    if (r.Owned) {
        ASSERT_TRUE(bus.Connection().registerService(name));
    }
    // The program's own session-bus connection (made on first use, so the address counts).
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
    EXPECT_EQ(TPopRegistration(dir.path()).IsRegistered(), r.Registered);
}

const BusRow BusRows[] = {
    {"Neither", false, false, false},
    {"Owned", true, false, true},
    {"Activatable", false, true, true},
};
INSTANTIATE_TEST_SUITE_P(Rows, PopRegistrationOnTheBus, ::testing::ValuesIn(BusRows),
                         [](const ::testing::TestParamInfo<BusRow>& I) { return std::string(I.param.Name); });

} // namespace

} // namespace PopRegistrationTestFile
