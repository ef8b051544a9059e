// ixo-sim-appserver: the simulated application server as a program.
#include "sim/appserver/SimAppServer.h"
#include "sim/appserver/SimCampaignLoad.h"
#include "sim/appserver/SimCompetenceData.h"
#include "sim/appserver/SimPhonebook.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

// Runs the simulated application server from the command line until it is told to stop. main turns
// the options into TSimAppServerOptions, constructs the server, fills its database with the
// requested data and only then starts listening, so clients never see half-loaded data. After the
// start it writes the certificate and ports files and enters the Qt event loop. The signal handler
// and the loop share just this flag: the handler sets it, and a timer reads it and quits, after
// which the server is stopped. main's own checks return 2 for unusable arguments or unreadable
// input and 1 for later failures.
std::atomic<bool> StopRequested{false};

// Does no more than set the flag, because a signal can interrupt any code and Qt functions such as
// quit() must not be called from a handler.
void OnSignal(int)
{
    StopRequested = true;
}

// Replaces any earlier content and reports success only if the write took the full number of
// bytes. The file is closed when f goes out of scope, so it is no longer held open when main goes
// on.
bool WriteFile(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Bytes) == Bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    // Needed before the parser and the timer: process() takes the arguments from it, and the event
    // loop runs on it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ixo-sim-appserver"));

    QCommandLineParser cl;
    cl.setApplicationDescription(QStringLiteral("Simulated application server"));
    cl.addHelpOption();
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("Address to listen on."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port of the main module (0: any free port)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption filePort(QStringLiteral("file-port"),
                                      QStringLiteral("Port of the file-transfer module."),
                                      QStringLiteral("port"), QStringLiteral("211"));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("SQLite database file (default: in memory)."),
                                QStringLiteral("file"));
    const QCommandLineOption noSeed(QStringLiteral("no-seed"), QStringLiteral("Start without the demo data."));
    const QCommandLineOption seedSql(QStringLiteral("seed-sql"),
                                     QStringLiteral("SQL to run at start (providers, rows, faults)."),
                                     QStringLiteral("file"));
    const QCommandLineOption tls(QStringLiteral("tls"), QStringLiteral("off, optional or required."),
                                 QStringLiteral("mode"), QStringLiteral("optional"));
    const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("Server certificate (PEM)."),
                                  QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("Server private key (PEM)."),
                                 QStringLiteral("file"));
    const QCommandLineOption certOut(QStringLiteral("cert-out"),
                                     QStringLiteral("Write the certificate clients must trust here."),
                                     QStringLiteral("file"));
    const QCommandLineOption uploads(QStringLiteral("upload-folder"),
                                     QStringLiteral("Where uploaded log files go (default: temporary)."),
                                     QStringLiteral("folder"));
    // With --port 0 the system picks the port, so a script that starts the program can learn it
    // from this file.
    const QCommandLineOption portsFile(QStringLiteral("ports-file"),
                                       QStringLiteral("Write \"<port> <file-port>\" here once listening."),
                                       QStringLiteral("file"));
    const QCommandLineOption generate(
        QStringLiteral("generate-folders"),
        QStringLiteral("Adds generated address-book data: under folder PARENT a folder NAME with FOLDERS "
                       "sub-folders of ENTRIES entries each (may be repeated)."),
        QStringLiteral("PARENT,NAME,FOLDERS,ENTRIES"));
    cl.addOptions(
        {address, port, filePort, db, noSeed, seedSql, tls, cert, key, certOut, uploads, portsFile, generate});
    const QCommandLineOption agents(QStringLiteral("agents"),
                                    QStringLiteral("Adds N generated agents to agent1's status overview."),
                                    QStringLiteral("N"));
    const QCommandLineOption records(QStringLiteral("records"),
                                     QStringLiteral("Adds N generated personal campaign records of agent1, every "
                                                    "two hours from now on."),
                                     QStringLiteral("N"));
    cl.addOptions({agents, records});
    const QCommandLineOption queues(
        QStringLiteral("queues"),
        QStringLiteral("The finder's Competence queues and skills, and N generated "
                       "queues and skills more, in sub-area Sales."),
        QStringLiteral("n"));
    cl.addOption(queues);
    // Answers --help and unknown options itself by ending the process, so the code below deals
    // only with known options. Their values are not checked here.
    cl.process(app);

    simappserver::TSimAppServerOptions o;
    o.Address = QHostAddress(cl.value(address));
    o.Port = quint16(cl.value(port).toUInt());
    o.FileTransferPort = quint16(cl.value(filePort).toUInt());
    o.DatabasePath = cl.value(db);
    o.Seed = !cl.isSet(noSeed);
    o.UploadFolder = cl.value(uploads);
    // Kept as text because the start message prints it. "optional" passes the checks below without
    // an assignment, so that mode relies on the default in TSimAppServerOptions.
    const QString mode = cl.value(tls);
    if (mode == QLatin1String("off"))
        o.Tls = simappserver::TTlsMode::Off;
    else if (mode == QLatin1String("required"))
        o.Tls = simappserver::TTlsMode::Required;
    else if (mode != QLatin1String("optional")) {
        std::fprintf(stderr, "--tls: off, optional or required\n");
        return 2;
    }
    // True when exactly one of the two is given. With neither, Identity keeps its default.
    if (cl.isSet(cert) != cl.isSet(key)) {
        std::fprintf(stderr, "--cert and --key go together\n");
        return 2;
    }
    if (cl.isSet(cert)) {
        QFile c(cl.value(cert));
        QFile k(cl.value(key));
        if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read the certificate or key\n");
            return 2;
        }
        o.Identity.CertificatePem = c.readAll();
        o.Identity.PrivateKeyPem = k.readAll();
    }

    try {
        // Constructed but not yet listening, which gives the steps below a database to fill before
        // the first client can connect. Errors thrown from here on end in the catch at the bottom.
        simappserver::TSimAppServer server(o);
        // Runs ahead of the generators, so rows added by this SQL are already there when they do
        // their work.
        if (cl.isSet(seedSql)) {
            QFile f(cl.value(seedSql));
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(cl.value(seedSql)));
                return 2;
            }
            server.Db().Exec(QString::fromUtf8(f.readAll()));
        }
        if (cl.isSet(queues))
            simappserver::SeedCompetence(server.Db(), cl.value(queues).toInt());
        // The option may be repeated, and each value is handled in turn. For example
        // "5,Load,10,100" puts a folder Load under parent 5, with 10 sub-folders of 100 entries,
        // 1000 entries in all.
        for (const QString& g : cl.values(generate)) {
            const QStringList v = g.split(QLatin1Char(','));
            bool okParent = false, okFolders = false, okEntries = false;
            // value() yields an empty string for a part that is absent, so a short list fails the
            // number conversion instead of reading past the end.
            const qint64 parent = v.value(0).toLongLong(&okParent);
            const int folders = v.value(2).toInt(&okFolders), entries = v.value(3).toInt(&okEntries);
            // Exactly four parts are required, which also makes v[1] below valid and means that
            // NAME cannot contain a comma.
            if (v.size() != 4 || !okParent || !okFolders || !okEntries || folders < 0 || entries < 0) {
                std::fprintf(stderr, "--generate-folders: PARENT,NAME,FOLDERS,ENTRIES\n");
                return 2;
            }
            simappserver::GeneratePhonebookFolders(server.Db(), parent, v[1], folders, entries);
        }
        // The two arrays run in parallel: index 0 belongs to --agents, index 1 to --records.
        int count[2] = {0, 0};
        const QCommandLineOption* counted[2] = {&agents, &records};
        for (int i = 0; i < 2; ++i) {
            // Starts as true when the option is absent, so the conversion is skipped and the count
            // stays 0. When it is given, toInt decides: "20x" is refused here, while "-5" converts
            // and is caught by the range check.
            bool ok = !cl.isSet(*counted[i]);
            if (!ok)
                count[i] = cl.value(*counted[i]).toInt(&ok);
            if (!ok || count[i] < 0) {
                std::fprintf(stderr, "--%s takes a number\n", qPrintable(counted[i]->names().constFirst()));
                return 2;
            }
        }
        simappserver::GenerateOverviewAgents(server.Db(), count[0]);
        // The records start at the current time; the interval is left to the function's default,
        // which the help text gives as two hours.
        simappserver::GeneratePCRRecords(server.Db(), count[1], QDateTime::currentDateTime());
        // Comes after all the data and before anything that reports a port, since a port requested
        // as 0 is known only once the server listens.
        server.Start();
        if (cl.isSet(certOut) && !WriteFile(cl.value(certOut), server.CertificatePem())) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(cl.value(certOut)));
            return 1;
        }
        // The ports are asked from the server and not taken from o, where they may still be 0.
        std::printf("ixo-sim-appserver: main module on %s:%u, file transfer on %s:%u, TLS %s\n",
                    qPrintable(o.Address.toString()), server.Port(), qPrintable(o.Address.toString()),
                    server.FileTransferPort(), qPrintable(mode));
        // Output to a pipe is buffered in blocks, so without this a parent process reading the
        // line might not see it until the program ends.
        std::fflush(stdout);
        // Last: whoever waits for this file may rely on everything above.
        if (cl.isSet(portsFile)
            && !WriteFile(cl.value(portsFile),
                          QByteArray::number(server.Port()) + ' '
                              + QByteArray::number(server.FileTransferPort()) + '\n')) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(cl.value(portsFile)));
            return 1;
        }

        // From here on both signals lead to an orderly stop; until now they have had their default
        // action.
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        QTimer poll;
        // Runs in the event loop on the main thread, where quit() is allowed. The flag stays set,
        // so a signal that arrives before exec() is not lost but is seen at the first tick.
        QObject::connect(&poll, &QTimer::timeout, &app, [] {
            if (StopRequested)
                QCoreApplication::quit();
        });
        // A stop request is noticed after about 100 ms at most.
        poll.start(100);
        app.exec();
        // Called before the final line is printed, so "stopped" is reported only after Stop has
        // returned.
        server.Stop();
        std::printf("ixo-sim-appserver: stopped\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ixo-sim-appserver: %s\n", e.what());
        return 1;
    }
    return 0;
}
