#pragma once
// The agent's application-server connection against a running simulated server, with the main
// window's lost-connection messages counted and the GUI thread's log readable.

#include "QxCommon/tests/LogCapture.h"
#include "agent/model/AppSrvConnU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/appserver/SimAppServer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

class AppSrvFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Server.Start();
        Conn = std::make_unique<TAppSrvConn>(MainWindow.Handle());
        Trust(*Conn);
    }
    void TearDown() override { Conn.reset(); }

    // Trusts the simulated server's certificate on Conn's link (TLS stays on).
    void Trust(TAppSrvConn& C)
    {
        appserver::TTransportSettings s;
        s.CaCertificates = QSslCertificate::fromData(Server.CertificatePem());
        C.DM().scktConnQxAppSrv.SetTransportSettings(s);
    }

    bool Connect(QString* Stamp = nullptr)
    {
        QString stamp;
        const bool ok = Conn->ConnectToAppSrv(QStringLiteral("localhost"), Server.Port(), stamp);
        if (Stamp)
            *Stamp = stamp;
        return ok;
    }

    // Registers User on the link by its single-sign-on entry; the server's answer word.
    QString Register(const QString& User, const QString& Auth)
    {
        QString digest;
        QString word;
        Conn->GetAppSrv().Call(QStringLiteral("Register4"),
                               {User, appserver::TArg::Ref(digest), QStringLiteral("Ixo"), Auth, QString(), QString(),
                                appserver::TArg::Out(word)});
        return word;
    }
    // Connects and registers agent1.
    bool ConnectAsAgent1()
    {
        return Connect() && Register(QStringLiteral("agent1"), QStringLiteral("sso-agent1")) == QLatin1String("ok");
    }

    // The lost-connection messages the main window has received so far.
    int LostMessages()
    {
        QCoreApplication::processEvents();
        return Lost;
    }

    TTempHives Hives;
    TLogCapture LogFile;
    simappserver::TSimAppServer Server;
    int Lost = 0;
    QList<winmsg::WPARAM> LostWParams;
    winmsg::TMessageWindow MainWindow{[this](winmsg::UINT Msg, winmsg::WPARAM W, winmsg::LPARAM) {
        if (Msg == winmsg::WM_QXSHUTDOWN) {
            ++Lost;
            LostWParams << W;
        }
    }};
    std::unique_ptr<TAppSrvConn> Conn;
};
