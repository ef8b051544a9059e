// ixo-sim-contactcentre: the simulated contact-centre server and the simulated application server
// in one process, wired to each other: the connect reply names the application server's port, and
// the agents the application server knows (the demo data: agent1, expired1, locked1, password
// "secret") are accepted by the contact-centre server too. Prints both ports; ends on SIGINT or
// SIGTERM. With --hive it also writes the agent's side of the wiring into a registry hive: the
// default connection "Demo" with this server as its end point. With --record it prints what the
// servers were asked (credentials masked): the contact-centre server's messages as they come and
// each connection's close, the application server's calls when the program ends.
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcDeleteEmails.h"
#include "sim/ccserver/CcMailScenario.h"
#include "sim/appserver/SimCompetenceData.h"
#include "sim/appserver/SimDemoAgent.h"
#include "sim/ccserver/CcDirectory.h"
#include "sim/ccserver/CcQueueQueries.h"
#include "sim/ccserver/CcClientBased.h"
#include "sim/ccserver/CcServer.h"
#include "sim/ccserver/CcTelephony.h"
#include "sim/ccserver/Scenario.h"
#include "sim/pbx/SimPbxCommands.h"
#include "platform/tapi/TapiServiceAddress.h"

#include "QxCommon/LogMaskU.h"
#include "QxCommon/QxRegistryU.h"


#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>

namespace {

// Set by the signal handler and polled by a timer in main; atomic because the handler can
// interrupt the program at any point.
std::atomic<bool> StopRequested{false};
// Keeps output lines whole: the record callbacks can run on a server's thread while main prints.
std::mutex OutLock;

// "enc  " is padded to the length of "plain" so that the message texts line up. The "ccs" in front
// tells these lines from the application server's "appsrv" lines.
void Print(const char* Direction, bool Encrypted, const QString& Text)
{
    std::lock_guard lock(OutLock);
    // The output may end up in a file: the agent's credentials stay out of it.
    std::printf("ccs %s %s %s\n", Direction, Encrypted ? "enc  " : "plain", MaskCredentials(Text).toUtf8().constData());
    std::fflush(stdout);
}

void OnSignal(int)
{
    // Only the flag is set, since a signal handler may not call into Qt or stdio; the timer in
    // main does the quitting.
    StopRequested = true;
}

bool WriteFile(const QString& Path, const QByteArray& Bytes)
{
    // Replaces an existing file. A failed open, a write error (-1) and a short write all give
    // false.
    QFile f(Path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Bytes) == Bytes.size();
}

// One constant for every call below, because provider, end point and default must all refer to the
// same connection name.
const QString DemoConnection = QStringLiteral("Demo");

// Connection "Demo" in the agent's user hive: its one end point this server, no telephony provider
// (the server's own telephony), made the default; with a certificate file, the application
// server's trust too. Written before the ports file, so whoever waits for that finds the hive whole.
// With a switch (PbxType, PbxAddress): client-based CTI through that telephony service.
bool WriteDemoConnection(const QString& Hive, quint16 CcPort, const QString& CertFile, const QString& PbxType,
                         const QString& PbxAddress, QString& Error)
{
    // The registry finds the user's hive through this variable, as the agent started on it does.
    qputenv("IXO_REGISTRY_HKCU", QFile::encodeName(Hive));
    try {
        // Created only after the variable is set, so that the writes go to the given hive and not
        // to the user's own.
        TQxRegistry reg;
        reg.AddConnection(DemoConnection);
        // An empty type is written too, so a provider left in the hive by an earlier run with a
        // switch is replaced. Only a real type also needs its driver and the address of the
        // telephony service.
        reg.SetTAPIProvider(DemoConnection, PbxType);
        if (!PbxType.isEmpty()) {
            reg.SetTAPIDriver(DemoConnection, simpbx::ProviderInfoOf(PbxType));
            TRegistry raw;
            if (!tapi::WriteTapiServiceAddress(raw, HKEY_CURRENT_USER, DemoConnection, PbxAddress)) {
                Error = TRegistry::HiveError(HKEY_CURRENT_USER);
                return false;
            }
        }
        // Cleared first, so that a hive used before does not keep the end point of an earlier run,
        // whose port may have been another one.
        reg.ClearConnectionEndPoints(DemoConnection);
        reg.AddConnectionEndPoint(DemoConnection, QStringLiteral("127.0.0.1"), CcPort);
        reg.SetDefaultConnection(DemoConnection);
        if (!CertFile.isEmpty()) {
            TRegistry raw;
            raw.SetRootKey(HKEY_CURRENT_USER);
            // The key is created when it is missing. The trust is optional: with an empty CertFile
            // this part is skipped and whatever the hive already says is left alone.
            if (!raw.OpenKey(QStringLiteral("Software\\Ixo\\AppServer"), true)) {
                Error = TRegistry::HiveError(HKEY_CURRENT_USER);
                return false;
            }
            // Stored as an absolute path, because the agent that reads it may run in another
            // working directory.
            raw.WriteString(QStringLiteral("CACertificates"), QFileInfo(CertFile).absoluteFilePath());
        }
    } catch (const Exception& E) {
        // Registry failures come as exceptions and are turned into the same false with Error as
        // the checks above. Values written before the failure stay in the hive.
        Error = E.Message();
        return false;
    }
    return true;
}

} // namespace

// Data flows one way during the set-up: the application server starts and its database is filled,
// the contact-centre server is configured from it, and only then does that one listen and the
// files for the clients get written. Exit code 2 means a bad option, seed file or scenario, 1 a
// failure while starting or running, 0 a normal stop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ixo-sim-contactcentre"));
    QCommandLineParser cl;
    cl.setApplicationDescription(QStringLiteral("Simulated contact-centre and application servers, wired together"));
    cl.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Contact-centre server port (0: any free)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption appPort(QStringLiteral("appsrv-port"),
                                     QStringLiteral("Application server port (0: any free)."), QStringLiteral("port"),
                                     QStringLiteral("0"));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("SQLite database file (default: in memory)."),
                                QStringLiteral("file"));
    const QCommandLineOption tls(QStringLiteral("tls"), QStringLiteral("Application server TLS: off or optional."),
                                 QStringLiteral("mode"), QStringLiteral("optional"));
    const QCommandLineOption certOut(QStringLiteral("cert-out"),
                                     QStringLiteral("Write the certificate clients must trust here."),
                                     QStringLiteral("file"));
    const QCommandLineOption portsFile(QStringLiteral("ports-file"),
                                       QStringLiteral("Write \"<port> <appsrv-port>\" here once listening."),
                                       QStringLiteral("file"));
    const QCommandLineOption scenario(QStringLiteral("scenario"),
                                      QStringLiteral("Contact-centre scenario file (its port line is ignored)."),
                                      QStringLiteral("file"));
    const QCommandLineOption demoAgent(QStringLiteral("demo-agent"),
                                       QStringLiteral("agent1 as the demo shows it: company name, settings, "
                                                      "attendance-system mappings, work levels Private, Queue "
                                                      "and Inquiry."));
    const QCommandLineOption hive(QStringLiteral("hive"),
                                  QStringLiteral("Write connection \"Demo\" (this server, server-based telephony, the "
                                                 "default; with --cert-out the server's trust) into this user hive."),
                                  QStringLiteral("file"));
    const QCommandLineOption record(QStringLiteral("record"),
                                    QStringLiteral("Print the contact-centre messages received and sent, and at the "
                                                   "end the application server's calls (credentials masked)."));
    cl.addOptions({port, appPort, db, tls, certOut, portsFile, scenario, demoAgent, hive, record});
    const QCommandLineOption ssoAuthority(
        QStringLiteral("sso-authority"),
        QStringLiteral("Offer single sign-on through this OpenID Connect provider (its issuer, e.g. sim/oidc's)."),
        QStringLiteral("url"));
    const QCommandLineOption ssoClient(QStringLiteral("sso-client-id"),
                                       QStringLiteral("The provider's client id of the agent."), QStringLiteral("id"),
                                       QStringLiteral("ixo-agent"));
    const QCommandLineOption ssoEnforced(QStringLiteral("sso-enforced"),
                                         QStringLiteral("Single sign-on is enforced (the agent's -nosso refuses it)."));
    cl.addOptions({ssoAuthority, ssoClient, ssoEnforced});
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Run this SQL file on the application server's database once it "
                                                 "started (after --demo-agent's data)."),
                                  QStringLiteral("file"));
    cl.addOption(seed);
    const QCommandLineOption directory(QStringLiteral("directory"),
                                       QStringLiteral("N generated directory persons besides the fixed ones (the "
                                                      "same N gives the same persons)."),
                                       QStringLiteral("n"), QStringLiteral("0"));
    cl.addOption(directory);
    const QCommandLineOption outbox(QStringLiteral("outbox"),
                                    QStringLiteral("Write the mail the agent sends here as N.eml (a scenario's mail)."),
                                    QStringLiteral("dir"));
    cl.addOption(outbox);
    const QCommandLineOption queues(
        QStringLiteral("queues"),
        QStringLiteral("The finder's Competence queues and skills, and N generated "
                       "queues and skills more, in sub-area Sales."),
        QStringLiteral("n"));
    cl.addOption(queues);
    const QCommandLineOption pbxType(
        QStringLiteral("pbx-type"),
        QStringLiteral("Client-based CTI: the agent's line is a switch of this provider type, an ixo-sim-pbx on "
                       "--pbx-socket; its calls are offered through it and the agent's requests on them go to the "
                       "agent's telephony module (with --hive: the connection says so)."),
        QStringLiteral("provider name"));
    const QCommandLineOption pbxSocket(QStringLiteral("pbx-socket"),
                                       QStringLiteral("The switch's socket: a name in $XDG_RUNTIME_DIR/ixo-tapi or a path."),
                                       QStringLiteral("address"), QStringLiteral("ixo-sim-pbx"));
    cl.addOptions({pbxType, pbxSocket});
    // Handles --help and unknown options by ending the program itself, so option values are read
    // only below this line.
    cl.process(app);
    // Worked out once, before any server starts, and used both for the client-based telephony and
    // for the hive. It stays empty without --pbx-type, even if --pbx-socket is given.
    QString pbxPath;
    if (cl.isSet(pbxType)) {
        QString error;
        if (simpbx::ProfileOf(cl.value(pbxType)).isEmpty() ||
            !tapi::TapiServiceSocketPath(cl.value(pbxSocket), pbxPath, error)) {
            // Serves both failures: for an unknown type the socket is not looked at and error is
            // empty, for a bad socket address it holds the reason.
            std::fprintf(stderr, "ixo-sim-contactcentre: --pbx-type is one of %s; --pbx-socket a name or a path %s\n",
                         qPrintable(simpbx::ProviderNames().join(QStringLiteral(", "))), qPrintable(error));
            return 2;
        }
    }

    simappserver::TSimAppServerOptions o;
    // Text that is not a number becomes 0, which means any free port.
    o.Port = quint16(cl.value(appPort).toUInt());
    o.DatabasePath = cl.value(db);
    // Only "off" changes the options; "optional" leaves the mode they start with, and anything
    // else is refused.
    if (cl.value(tls) == QLatin1String("off"))
        o.Tls = simappserver::TTlsMode::Off;
    else if (cl.value(tls) != QLatin1String("optional")) {
        std::fprintf(stderr, "--tls: off or optional\n");
        return 2;
    }
    try {
        // Declared first, so it is destroyed last: the lookups, the directory and the callbacks
        // below all use its database by reference.
        simappserver::TSimAppServer appServer(o);
        appServer.Start();
        if (cl.isSet(demoAgent))
            appServer.Db().Exec(QString::fromUtf8(simappserver::SimDemoAgentSeed));
        if (cl.isSet(seed)) {
            QFile f(cl.value(seed));
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(cl.value(seed)));
                return 2;
            }
            // Runs after the demo data, so the file can change or add to those rows. Both run
            // before the agents are read below, so an agent added by the file can log in to the
            // contact-centre server too.
            appServer.Db().Exec(QString::fromUtf8(f.readAll()));
        }
        // N of 0, or text that is not a number, still adds the fixed queues and skills; without
        // the option nothing is seeded.
        if (cl.isSet(queues))
            simappserver::SeedCompetence(appServer.Db(), cl.value(queues).toInt());
        // The finder's queue figures: those of the application server's domain status rows (made
        // before the server, whose threads answer from them until it stops).
        ccsim::TCcQueueQueries queueQueries;
        // The database is asked at each lookup, so a status row changed while the program runs
        // shows up in the next figure.
        queueQueries.SetFigureLookup([&appServer](const QString& Domain, const QString& Figure) {
            return simappserver::DomainStatusFigure(appServer.Db(), Domain, Figure);
        });
        ccsim::TCcServer ccServer;
        queueQueries.Install(ccServer);
        // The live directory lives in the application server's database, beside its phone books.
        ccsim::TCcDirectory people(appServer.Db().Handle(), &appServer.Db().Lock());
        // Filled only when empty. With a database file the persons of an earlier run stay: a first
        // run with --directory 100 and a second with --directory 500 on the same file still give
        // the persons of the first.
        if (people.PersonCount() == 0) {
            people.SeedFixture();
            people.Generate(cl.value(directory).toInt());
        }
        people.Install(ccServer);
        // A search of every source is answered by each source the agent asks by default, hits or not.
        ccsim::TCcDirectorySettings searchSettings;
        searchSettings.EverySource = {QStringLiteral("agent"), QStringLiteral("ad"), QStringLiteral("ocs")};
        people.SetSettings(searchSettings);
        // Read once, at start: an agent added to the table later is not known to the
        // contact-centre server. The columns are used by position, name first and then password.
        const auto agents = appServer.Db().Query(QStringLiteral("SELECT name, password FROM agents"));
        for (const auto& row : agents.Rows)
            ccServer.AddUser({row[0].toString(), row[1].toString()});
        if (cl.isSet(outbox))
            ccsim::SetScenarioOutbox(ccServer, cl.value(outbox));
        if (cl.isSet(scenario)) {
            // Takes the port of the scenario's port line and is not used again; --port alone
            // decides where the server listens.
            quint16 ignored = 0;
            QString error;
            if (!ccsim::LoadScenarioFile(ccServer, cl.value(scenario), ignored, error)) {
                std::fprintf(stderr, "ixo-sim-contactcentre: %s\n", qPrintable(error));
                return 2;
            }
        }
        // Client-based CTI: the contacts model is needed to offer the switch's calls.
        if (cl.isSet(pbxType) && !ccsim::ScenarioContactModel(ccServer)) {
            // Has the effect of a scenario line "contacts on", and only when the scenario made no
            // model of its own. The outcome is not tested here; the telephony below is created
            // only if there is a model by then.
            QString error;
            ccsim::ParseContactLine(ccServer, QStringLiteral("contacts"), QStringLiteral("on"), error);
        }
        // "deleteEmails" closes the application server's waiting mails (the next search shows them).
        const std::shared_ptr<ccsim::TCcContactModel> model = ccsim::ScenarioContactModel(ccServer);
        // Both stay null without --pbx-type. The client-based part works on the telephony object,
        // so that one is created first and taken down last.
        std::unique_ptr<ccsim::TCcTelephony> telephony;
        std::unique_ptr<ccsim::TCcClientBased> clientBased;
        if (cl.isSet(pbxType) && model) {
            telephony = std::make_unique<ccsim::TCcTelephony>(ccServer);
            clientBased = std::make_unique<ccsim::TCcClientBased>(ccServer, *telephony, *model, pbxPath,
                                                                  QStringLiteral("agent1"));
        }
        // The model may be null here, when neither the scenario nor a switch asked for one. The
        // shared pointer above keeps it alive for as long as closer exists.
        ccsim::TCcDeleteEmails closer(ccServer, model.get());
        // A contact can have several interactions, so the newest one that is still open decides.
        // With the rows closed, agent, queue from newest to oldest, the closed one is passed over
        // and "agent" is returned together with its agent name. AgentName is set only in that
        // case; an empty result means that nothing is open.
        closer.SetLookup([&appServer](int ContactId, QString& AgentName) {
            const auto rows = appServer.Db().Query(
                QStringLiteral("SELECT ivInteractionStatus, ivAgentName FROM interactions WHERE contact_id = @id "
                               "ORDER BY ivInteractionTimeStart DESC"),
                {{QStringLiteral("@id"), ContactId}});
            for (const auto& row : rows.Rows) {
                const QString status = row[0].toString();
                if (status == QLatin1String("queue") || status == QLatin1String("created"))
                    return status;
                if (status == QLatin1String("agent")) {
                    AgentName = row[1].toString();
                    return status;
                }
            }
            return QString();
        });
        // The status condition leaves a row that an agent holds untouched: of a "queue" and an
        // "agent" row of the same contact only the first becomes "closed". A second call for the
        // same contact changes nothing more.
        closer.SetOnClosed([&appServer](int ContactId) {
            appServer.Db().Query(QStringLiteral("UPDATE interactions SET ivInteractionStatus = 'closed' WHERE "
                                                "contact_id = @id AND ivInteractionStatus IN ('queue', 'created')"),
                                 {{QStringLiteral("@id"), ContactId}});
        });
        // Starts from the current settings, so what the scenario set is kept except for the two
        // values replaced here. This has to follow the scenario, which could otherwise overwrite
        // them.
        ccsim::TCcSettings st = ccServer.Settings();
        // The port actually in use, known only because the server has already started; the option
        // may have been 0.
        st.AppSrvPortNumber = appServer.Port();
        st.AppSrvPingTime = 30;
        ccServer.SetSettings(st);
        if (cl.isSet(ssoAuthority)) {
            // Both servers redeem the agent's codes with the contact-centre server's verifier.
            ccsim::TCcSso sso;
            sso.Enabled = true;
            // --sso-enforced and --sso-client-id count only together with --sso-authority; without
            // it this whole block is skipped.
            sso.Enforced = cl.isSet(ssoEnforced);
            sso.Authority = cl.value(ssoAuthority);
            sso.ClientId = cl.value(ssoClient);
            ccServer.SetSso(sso);
            // The application server reads its sign-on data from its settings table. It gets the
            // same provider and client as the other server, and the same verifier, since a
            // provider accepts a code only with the verifier that matches the challenge it was
            // asked for with.
            appServer.Db().SetSetting(QStringLiteral("sso_authority"), sso.Authority);
            appServer.Db().SetSetting(QStringLiteral("sso_client_id"), sso.ClientId);
            appServer.Db().SetSetting(QStringLiteral("sso_code_verifier"), ccServer.SsoCodeVerifier());
        }
        if (cl.isSet(record)) {
            // The callbacks are set before Listen, so that the first connection is recorded too.
            // Input without an identifier was not understood as a message and is printed as raw
            // text with a note in front.
            ccServer.SetOnReceived([](const ccsim::TCcRecord& R) {
                Print("recv", R.Encrypted, R.Identifier.isEmpty() ? QStringLiteral("(not a message) ") + R.Text : R.Text);
            });
            ccServer.SetOnSent([](const QString& Text, bool Encrypted) { Print("sent", Encrypted, Text); });
            // Prints by itself, as a close has neither direction nor encryption to show. The name
            // is empty for a connection that ended without a user.
            ccServer.SetOnClosed([](const QString& UserName) {
                std::lock_guard lock(OutLock);
                std::printf("ccs closed %s\n", UserName.isEmpty() ? "(no user)" : UserName.toUtf8().constData());
                std::fflush(stdout);
            });
        }
        // Comes after all users, handlers and settings are in place, because agents can connect
        // from this moment on. The files below need it done, as they carry the real port.
        if (!ccServer.Listen(quint16(cl.value(port).toUInt()))) {
            std::fprintf(stderr, "ixo-sim-contactcentre: cannot listen\n");
            return 1;
        }
        // Written before the hive, which refers to this file by its path.
        if (cl.isSet(certOut) && !WriteFile(cl.value(certOut), appServer.CertificatePem())) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(cl.value(certOut)));
            return 1;
        }
        if (cl.isSet(hive)) {
            QString error;
            // Without --cert-out the path is empty and no trust is written; without --pbx-type the
            // empty type gives the server's own telephony.
            if (!WriteDemoConnection(cl.value(hive), ccServer.Port(), cl.value(certOut),
                                     cl.isSet(pbxType) ? cl.value(pbxType) : QString(), pbxPath, error)) {
                std::fprintf(stderr, "ixo-sim-contactcentre: cannot write connection Demo into %s: %s\n",
                             qPrintable(cl.value(hive)), qPrintable(error));
                return 1;
            }
        }
        std::printf("ixo-sim-contactcentre: contact-centre server on 127.0.0.1:%u, application server on 127.0.0.1:%u\n",
                    unsigned(ccServer.Port()), unsigned(appServer.Port()));
        // The program now stays in its event loop, so without the flush a reader on a pipe would
        // not see the ports until the end.
        std::fflush(stdout);
        // The last file to be written, so its appearance tells a waiting script that the servers
        // listen and the certificate and hive are there. With ports 5000 and 5001 it holds "5000
        // 5001" and a line end.
        if (cl.isSet(portsFile) &&
            !WriteFile(cl.value(portsFile),
                       QByteArray::number(ccServer.Port()) + ' ' + QByteArray::number(appServer.Port()) + '\n')) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(cl.value(portsFile)));
            return 1;
        }
        // Until here both signals have their default action and end the process at once; from now
        // on they lead to the orderly stop below.
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        QTimer poll;
        // Runs in the event loop, where quitting is allowed, unlike in the handler. A signal is
        // acted on at the next tick, so after about a tenth of a second at the latest when the
        // loop is idle.
        QObject::connect(&poll, &QTimer::timeout, &app, [] {
            if (StopRequested)
                QCoreApplication::quit();
        });
        poll.start(100);
        app.exec();
        // Taken down in the reverse order of creation and while both servers still exist, since
        // these objects refer to the contact-centre server and to each other.
        clientBased.reset();
        telephony.reset();
        // Stopped before its calls are listed, so that the list is complete and no longer grows
        // while it is printed.
        appServer.Stop();
        if (cl.isSet(record)) {
            // The contact-centre server lives until the end of the try block, and its callbacks
            // may still print; the lock keeps their lines out of this list.
            std::lock_guard lock(OutLock);
            for (const QString& line : appServer.Received())
                std::printf("appsrv %s\n", MaskCredentials(line).toUtf8().constData());
            std::fflush(stdout);
        }
    } catch (const std::exception& E) {
        // By the time this runs, the servers and helpers declared in the try block have been
        // destroyed, so an error at any stage also closes what had been started.
        std::fprintf(stderr, "ixo-sim-contactcentre: %s\n", E.what());
        return 1;
    }
    return 0;
}
