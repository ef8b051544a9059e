// One instance per user, checked with real processes: the second start exits 0 and the first gets
// one restore; after kill -9 of the holder the next start is first again; the folder is private.
#include "platform/singleinstance/SingleInstance.h"

#include "testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

using namespace ixotest;

namespace {

// The probe is looked for beside the test program, whatever the working directory is.
QString Probe()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ixo-singleinstance-probe");
}

class SingleInstanceTest : public ::testing::Test {
protected:
    // A failed ASSERT ends just this helper, so the calling test runs on after it.
    void Start(QProcess& P)
    {
        P.setProgram(Probe());
        P.setProcessEnvironment(Env());
        P.start();
        ASSERT_TRUE(P.waitForStarted(30000));
    }
    QProcessEnvironment Env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // Both the lock and the socket land in the test's own folder, so an instance the user
        // really runs is not disturbed.
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime.path());
        return e;
    }
    // Reading drains the process, and a read may stop in the middle of a line, so the output is
    // gathered in FOut. Text seen earlier stays there and still matches.
    bool WaitLine(QProcess& P, const QByteArray& Line)
    {
        return waitFor([&] {
            P.waitForReadyRead(10);
            FOut[&P] += P.readAllStandardOutput();
            return FOut[&P].contains(Line);
        });
    }
    TempFolder Runtime;
    std::map<QProcess*, QByteArray> FOut;
};

TEST_F(SingleInstanceTest, SecondStartRestoresTheFirstAndExits)
{
    QProcess first;
    Start(first);
    ASSERT_TRUE(WaitLine(first, "first"));
    QProcess second;
    Start(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(second.readAllStandardError().isEmpty());
    ASSERT_TRUE(WaitLine(first, "restore 1"));

    // Anything but the restore word is ignored.
    QLocalSocket other;
    // Spells out the path that SocketPath builds: folder, name and effective user id.
    other.connectToServer(Runtime.path(QStringLiteral("ixo/QxAgentMutex-%1.sock").arg(::geteuid())));
    ASSERT_TRUE(other.waitForConnected(30000));
    // These 17 characters exceed the 12 of the word, so the holder aborts the connection without
    // counting.
    other.write("restore me please");
    other.waitForBytesWritten(30000);
    other.disconnectFromServer();

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Runtime.path(QStringLiteral("ixo"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    QProcess third;
    Start(third);
    ASSERT_TRUE(third.waitForFinished(30000));
    ASSERT_TRUE(WaitLine(first, "restore 2"));
    // Had the foreign text been counted as well, the third start would have brought the count to
    // 3.
    EXPECT_FALSE(FOut[&first].contains("restore 3"));
    first.kill();
    first.waitForFinished(30000);
}

TEST_F(SingleInstanceTest, AfterKillNineTheNextStartIsFirst)
{
    QProcess first;
    Start(first);
    ASSERT_TRUE(WaitLine(first, "first"));
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    // SIGKILL gives the holder no chance to clean up, so its lock file and socket stay behind. The
    // wait makes sure it is gone before the next start tries the lock.
    first.waitForFinished(30000);
    QProcess next;
    Start(next);
    ASSERT_TRUE(WaitLine(next, "first")) << "the stale lock and socket are replaced";
    QProcess second;
    Start(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(WaitLine(next, "restore 1"));
    next.kill();
    next.waitForFinished(30000);
}

} // namespace
