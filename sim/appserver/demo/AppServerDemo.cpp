// ixo-appserver-demo: connects the agent's application-server connection to a running
// ixo-sim-appserver, registers, pings and opens a dataset, printing each step.
#include "QxCommon/QxUtilsU.h"
#include "QxCommon/md5.h"
#include "agent/core/AppSrvConnU.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

void Say(const QString& Text)
{
    std::printf("%s\n", qPrintable(Text));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cl;
    cl.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Server host."), QStringLiteral("host"),
                                  QStringLiteral("localhost"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Server port."), QStringLiteral("port"));
    const QCommandLineOption ca(QStringLiteral("ca"), QStringLiteral("Certificate to trust (PEM)."),
                                QStringLiteral("file"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Agent name."), QStringLiteral("name"),
                                  QStringLiteral("agent1"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Agent password."),
                                      QStringLiteral("text"), QStringLiteral("secret"));
    cl.addOptions({host, port, ca, user, password});
    cl.process(app);

    int lost = 0;
    winmsg::TMessageWindow mainWindow([&lost](winmsg::UINT Msg, winmsg::WPARAM, winmsg::LPARAM) {
        if (Msg == winmsg::WM_QXSHUTDOWN)
            ++lost;
    });
    TAppSrvConn conn(mainWindow.Handle());
    appserver::TTransportSettings transport = conn.DM().scktConnQxAppSrv.TransportSettings();
    if (cl.isSet(ca))
        transport.CaCertificates = QSslCertificate::fromPath(cl.value(ca), QSsl::Pem);
    conn.DM().scktConnQxAppSrv.SetTransportSettings(transport);

    const QString address = cl.value(host);
    const int p = cl.value(port).toInt();
    Say(QStringLiteral("demo: connecting to %1:%2 (%3)")
            .arg(address)
            .arg(p)
            .arg(conn.DM().scktConnQxAppSrv.UsesTls() ? QStringLiteral("TLS, server certificate verified")
                                                      : QStringLiteral("plain TCP")));
    QString stamp;
    try {
        if (!conn.ConnectToAppSrv(address, p, stamp)) {
            Say(QStringLiteral("demo: connect refused"));
            return 1;
        }
    } catch (const Exception& e) {
        Say(QStringLiteral("demo: ") + e.Message());
        return 1;
    }
    Say(QStringLiteral("demo: connected, server time stamp %1").arg(stamp));

    // The registration digest: MD5 over the Latin-1 bytes of password and time stamp.
    const QString digest = TMD5::CreateKey(UnicodeToCodePage(cl.value(password) + stamp, 28591));
    QString word;
    QString digestArg = digest;
    const int status = conn.GetAppSrv().Call(
        QStringLiteral("Register4"),
        {cl.value(user), appserver::TArg::Ref(digestArg), QString(), QString(), QString(), QString(),
         appserver::TArg::Out(word)});
    Say(QStringLiteral("demo: Register4 %1 -> status %2, \"%3\"").arg(cl.value(user)).arg(status).arg(word));

    conn.Ping();
    QCoreApplication::processEvents();
    Say(lost == 0 ? QStringLiteral("demo: ping ok") : QStringLiteral("demo: ping failed, connection lost"));

    try {
        appserver::TClientDataSet& ds = conn.PhonebookGetByCurrent(cl.value(user));
        Say(QStringLiteral("demo: %1 opened, %2 rows").arg(ds.Name()).arg(ds.RecordCount()));
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList cells;
            for (int i = 0; i < ds.FieldCount(); ++i)
                cells << ds.Fields(i).FieldName() + QLatin1Char('=') + ds.Fields(i).AsString();
            Say(QStringLiteral("  ") + cells.join(QStringLiteral(", ")));
        }
    } catch (const Exception& e) {
        Say(QStringLiteral("demo: opening the dataset failed: ") + e.Message());
        return 1;
    }
    conn.DisconnectFromAppSrv();
    Say(QStringLiteral("demo: disconnected"));
    return 0;
}
