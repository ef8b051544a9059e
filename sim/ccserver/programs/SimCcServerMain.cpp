// ixo-sim-ccserver: the simulated contact-centre server on loopback, driven by a scenario file.
// Prints the port it listens on, then one line per message received or sent (credentials
// masked); ends on SIGINT or SIGTERM.
#include "sim/ccserver/Scenario.h"

#include "QxCommon/LogMaskU.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex OutLock;

void Print(const char* Direction, bool Encrypted, const QString& Text)
{
    std::lock_guard lock(OutLock);
    // What is printed may end up in a file: the agent's credentials stay out of it.
    std::printf("%s %s %s\n", Direction, Encrypted ? "enc  " : "plain", MaskCredentials(Text).toUtf8().constData());
    std::fflush(stdout);
}

int Usage()
{
    std::fprintf(stderr, "usage: ixo-sim-ccserver [--scenario FILE] [--port N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QString scenario;
    int port = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scenario") == 0 && i + 1 < argc)
            scenario = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else
            return Usage();
    }

    // Signals are taken by sigwait below; the server's thread must not get them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    ccsim::TCcServer server;
    quint16 scenarioPort = 0;
    if (!scenario.isEmpty()) {
        QString error;
        if (!ccsim::LoadScenarioFile(server, scenario, scenarioPort, error)) {
            std::fprintf(stderr, "ixo-sim-ccserver: %s\n", error.toUtf8().constData());
            return 1;
        }
    }
    server.SetOnReceived([](const ccsim::TCcRecord& R) {
        Print("recv", R.Encrypted, R.Identifier.isEmpty() ? QStringLiteral("(not a message) ") + R.Text : R.Text);
    });
    server.SetOnSent([](const QString& Text, bool Encrypted) { Print("sent", Encrypted, Text); });
    if (!server.Listen(port >= 0 ? static_cast<quint16>(port) : scenarioPort)) {
        std::fprintf(stderr, "ixo-sim-ccserver: cannot listen: %s\n", std::strerror(errno));
        return 1;
    }
    {
        std::lock_guard lock(OutLock);
        std::printf("listening on 127.0.0.1:%u\n", unsigned(server.Port()));
        std::fflush(stdout);
    }
    int sig = 0;
    sigwait(&stop, &sig);
    return 0;
}
