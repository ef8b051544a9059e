// ixo-sim-web: the simulated intranet as a program for the demo and checks by hand.
// Usage: ixo-sim-web [--port N]   (127.0.0.1 only; N 0 or absent: a free port)
// Prints "http://127.0.0.1:<port>" on its first line, serves until stopped, and writes each
// request (method, path, query, body length) to standard output as it is answered.
#include "sim/web/SimWebServer.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {
volatile std::sig_atomic_t Stop = 0;
void OnSignal(int) { Stop = 1; }
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int port = 0;
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--port"));
    if (at >= 0 && at + 1 < args.size())
        port = args.at(at + 1).toInt();
    simweb::TSimWebServer server;
    if (!server.Start(port)) {
        std::fprintf(stderr, "ixo-sim-web: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("%s\n", qPrintable(server.Url(QString())));
    std::fflush(stdout);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    qsizetype shown = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QList<simweb::TRequest> all = server.Requests();
        for (; shown < all.size(); ++shown) {
            const simweb::TRequest& r = all.at(shown);
            std::printf("%s %s?%s body=%lld\n", qPrintable(r.Method), qPrintable(r.Path), qPrintable(r.Query),
                        static_cast<long long>(r.Body.size()));
        }
        std::fflush(stdout);
        if (Stop)
            QCoreApplication::quit();
    });
    poll.start(100);
    return QCoreApplication::exec();
}
