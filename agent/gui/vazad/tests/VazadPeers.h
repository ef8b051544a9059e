#pragma once
// The two simulated servers a vazad process logs in against (in this process, on their own
// threads) and the settings that lead the program to them: connection "Demo", the default, with
// server-based CTI, logs under Folder/logs, and the application server's certificate trusted.

#include "QxCommon/QxRegistryU.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"
#include "testsupport/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

struct TVazadPeers {
    simappserver::TSimAppServer AppServer;
    ccsim::TCcServer Cc;

    // Starts both servers for user agent1 with password "secret" and writes the settings (the
    // hives must already point into a scratch folder).
    ::testing::AssertionResult Start(const ixotest::TempFolder& Folder)
    {
        AppServer.Start();
        Cc.AddUser({QStringLiteral("agent1"), QStringLiteral("secret")});
        ccsim::TCcSettings st = Cc.Settings();
        st.AppSrvPortNumber = AppServer.Port();
        Cc.SetSettings(st);
        if (!Cc.Listen())
            return ::testing::AssertionFailure() << "the contact-centre simulator does not listen";
        TQxRegistry reg;
        reg.AddConnection(QStringLiteral("Demo"));
        reg.SetTAPIProvider(QStringLiteral("Demo"), QString());
        reg.AddConnectionEndPoint(QStringLiteral("Demo"), QStringLiteral("127.0.0.1"), Cc.Port());
        reg.SetDefaultConnection(QStringLiteral("Demo"));
        reg.SetLogFilePath(Folder.path(QStringLiteral("logs")));
        QFile ca(Folder.path(QStringLiteral("ca.pem")));
        if (!ca.open(QIODevice::WriteOnly))
            return ::testing::AssertionFailure() << "cannot write " << ca.fileName().toStdString();
        ca.write(AppServer.CertificatePem());
        ca.close();
        TRegistry raw;
        if (!raw.OpenKey(QStringLiteral("\\Software\\Ixo\\AppServer"), true))
            return ::testing::AssertionFailure() << "cannot open the application server's key";
        raw.WriteString(QStringLiteral("CACertificates"), ca.fileName());
        raw.CloseKey();
        return ::testing::AssertionSuccess();
    }
};

// A vazad process's own world: scratch hives, a private runtime folder, the offscreen platform
// (passed on to the programs a test starts, and by a bus daemon to those it starts) and the peers,
// started by the test: ASSERT_TRUE(s.Peers.Start(s.Runtime)).
struct TVazadScratch {
    TTempHives Hives;
    ixotest::TempFolder Runtime;
    ixotest::ScopedEnv RuntimeEnv{"XDG_RUNTIME_DIR", Runtime.path().toUtf8()};
    ixotest::ScopedEnv Platform{"QT_QPA_PLATFORM", "offscreen"};
    TVazadPeers Peers;
};
