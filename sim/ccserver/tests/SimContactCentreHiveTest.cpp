// ixo-sim-contactcentre --hive as the agent meets it: the program writes connection "Demo" into a
// user hive, and the agent's settings store (this process, on the same file) reads it back as the
// default connection, its one end point the port the program reports.
#include "QxCommon/QxRegistryU.h"

#include "testsupport/TestSupport.h"
#include "testsupport/BuildTree.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

// Without the application-server simulator there is no such program.
#ifndef SIM_CONTACTCENTRE_PROGRAM
#define SIM_CONTACTCENTRE_PROGRAM ""
#endif

namespace {

const QString Demo = QStringLiteral("Demo");

class SimContactCentreHive : public ::testing::Test {
protected:
    ixotest::TempFolder Dir;
    QString HivePath = Dir.path(QStringLiteral("HKCU.reg"));
    // The machine's hive absent: nothing to copy into the user's.
    ixotest::ScopedEnv Machine{"IXO_REGISTRY_HKLM", QFile::encodeName(Dir.path(QStringLiteral("HKLM.reg")))};
    ixotest::ScopedEnv User{"IXO_REGISTRY_HKCU", QFile::encodeName(HivePath)};
    QProcess Sim;

    void SetUp() override
    {
        if (QStringLiteral(SIM_CONTACTCENTRE_PROGRAM).isEmpty())
            GTEST_SKIP() << "built without ixo-sim-contactcentre";
    }

    ~SimContactCentreHive() override
    {
        if (Sim.state() != QProcess::NotRunning) {
            Sim.terminate();
            if (!Sim.waitForFinished(30000))
                Sim.kill();
            Sim.waitForFinished(30000);
        }
    }

    // Starts the program; the contact-centre port once the ports file is written, or 0 when the
    // program ended first.
    quint16 Start(const QStringList& Extra)
    {
        const QString ports = Dir.path(QStringLiteral("ports"));
        // Another hive in its environment: the file named on the command line is the one written.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("IXO_REGISTRY_HKCU"), Dir.path(QStringLiteral("elsewhere.reg")));
        Sim.setProcessEnvironment(env);
        Sim.start(ixotest::inBuild(QStringLiteral(SIM_CONTACTCENTRE_PROGRAM)),
                  QStringList{QStringLiteral("--ports-file"), ports, QStringLiteral("--hive"), HivePath} + Extra);
        if (!Sim.waitForStarted(30000))
            return 0;
        ixotest::waitFor([&] { return QFile(ports).size() > 0 || Sim.state() == QProcess::NotRunning; });
        QFile f(ports);
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return quint16(f.readAll().split(' ').value(0).toUInt());
    }

    static void WriteHive(const QString& Path, const QByteArray& Text)
    {
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Text);
    }

    static QString ReadCa()
    {
        TRegistry raw(KEY_READ);
        raw.SetRootKey(HKEY_CURRENT_USER);
        if (!raw.OpenKeyReadOnly(QStringLiteral("Software\\Ixo\\AppServer")))
            return QStringLiteral("<no key>");
        return raw.ReadString(QStringLiteral("CACertificates"));
    }
};

TEST_F(SimContactCentreHive, NewHiveHoldsTheDefaultConnectionWithTheServerAndItsTrust)
{
    const QString cert = Dir.path(QStringLiteral("server.pem"));
    const quint16 port = Start({QStringLiteral("--cert-out"), cert});
    ASSERT_NE(port, 0) << Sim.readAllStandardError().toStdString();

    TQxRegistry reg;
    EXPECT_EQ(reg.ConnectionNames(), QStringList{Demo});
    EXPECT_EQ(reg.GetDefaultConnection(), Demo);
    EXPECT_EQ(reg.GetTAPIProvider(Demo), QString());
    EXPECT_EQ(reg.GetConnectionEndPoints(Demo), QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(reg.GetConnectionEndPointPort(Demo, QStringLiteral("127.0.0.1")), int(port));
    EXPECT_EQ(ReadCa(), cert);
    EXPECT_FALSE(QFile::exists(Dir.path(QStringLiteral("elsewhere.reg"))));
}

TEST_F(SimContactCentreHive, ExistingHiveKeepsOtherConnectionsAndLosesDemosOldEndPoints)
{
    WriteHive(HivePath, "Windows Registry Editor Version 5.00\n\n"
                        "[HKEY_CURRENT_USER\\Software\\Ixo\\Connections]\n\"DefaultConnection\"=\"Main\"\n\n"
                        "[HKEY_CURRENT_USER\\Software\\Ixo\\Connections\\Main\\ccs.example]\n\"Port\"=dword:00001f90\n\n"
                        "[HKEY_CURRENT_USER\\Software\\Ixo\\Connections\\Demo]\n\"TAPIProvider\"=\"Meridian\"\n\n"
                        "[HKEY_CURRENT_USER\\Software\\Ixo\\Connections\\Demo\\10.0.0.9]\n\"Port\"=dword:00000001\n");
    const quint16 port = Start({});
    ASSERT_NE(port, 0) << Sim.readAllStandardError().toStdString();

    TQxRegistry reg;
    QStringList names = reg.ConnectionNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{Demo, QStringLiteral("Main")}));
    EXPECT_EQ(reg.GetDefaultConnection(), Demo);
    EXPECT_EQ(reg.GetTAPIProvider(Demo), QString());
    EXPECT_EQ(reg.GetConnectionEndPoints(Demo), QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(reg.GetConnectionEndPointPort(Demo, QStringLiteral("127.0.0.1")), int(port));
    EXPECT_EQ(reg.GetConnectionEndPointPort(QStringLiteral("Main"), QStringLiteral("ccs.example")), 8080);
    // No certificate asked for: no trust written.
    EXPECT_EQ(ReadCa(), QStringLiteral("<no key>"));
}

TEST_F(SimContactCentreHive, MalformedHiveEndsTheProgramAndStaysAsItWas)
{
    const QByteArray broken = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\n\"x\"=dword:zz\n";
    WriteHive(HivePath, broken);
    EXPECT_EQ(Start({}), 0);
    ASSERT_TRUE(Sim.state() == QProcess::NotRunning || Sim.waitForFinished(60000));
    EXPECT_EQ(Sim.exitCode(), 1);
    EXPECT_TRUE(Sim.readAllStandardError().contains("cannot write connection Demo"));
    QFile f(HivePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), broken);
}

} // namespace
