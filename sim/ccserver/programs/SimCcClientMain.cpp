// ixo-sim-ccclient: walks the agent's server link through the session start against a server
// (normally ixo-sim-ccserver): open the socket, initRequest, connectAgentGUI, registerAgentGUI with
// the password digest and the RSA-wrapped session key, then unregister. Prints each step.
#include "agent/link/ConnectRegisterMessagesU.h"
#include "agent/link/GuiPortU.h"

#include "QxCommon/md5.h"

#include <cstdio>
#include <cstring>

namespace {

void Say(const QString& Text)
{
    std::printf("client: %s\n", Text.toUtf8().constData());
    std::fflush(stdout);
}

int Usage()
{
    std::fprintf(stderr, "usage: ixo-sim-ccclient --port N [--host H] [--user U] [--password P]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QString host = QStringLiteral("127.0.0.1");
    QString user = QStringLiteral("agent1");
    QString password = QStringLiteral("secret");
    int port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--host") == 0)
            host = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--port") == 0)
            port = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--user") == 0)
            user = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--password") == 0)
            password = QString::fromLocal8Bit(argv[i + 1]);
        else
            return Usage();
    }
    if (port <= 0 || argc % 2 == 0)
        return Usage();

    TQxMsgHandler owner;
    auto gui = TQxThread::CreateStarted<TGUIPort>(&owner);

    auto open = owner.SendSync(std::make_unique<TOpenSocketMsg>(host, port), gui.get());
    auto* opened = dynamic_cast<TAsyncResultMsg*>(open.get());
    Say(QStringLiteral("open socket %1:%2 -> %3").arg(host).arg(port).arg(opened ? opened->Result : QStringLiteral("no reply")));
    if (!opened || opened->Result != QLatin1StringView("ok"))
        return 1;

    auto initReply = owner.SendSync(std::make_unique<MInitRequest>(QStringLiteral("demo-workstation"),
                                                                   QStringLiteral("agentGUI"), QStringLiteral("Vazad"),
                                                                   QStringLiteral("1.0"), QString()),
                                    gui.get());
    auto* init = dynamic_cast<MInitRequestReply*>(initReply.get());
    if (!init) {
        Say(QStringLiteral("initRequest -> no reply"));
        return 1;
    }
    Say(QStringLiteral("initRequest -> result %1, keep-alive every %2 s, encrypted link %3, end points %4")
            .arg(init->Result())
            .arg(init->ServerPingTime())
            .arg(init->EncryptedTCP() ? QStringLiteral("yes") : QStringLiteral("no"),
                 init->ConnectionEndPointList().ToStringList().join(QLatin1Char(' '))));

    auto connectReply = owner.SendSync(std::make_unique<MConnectAgentGUIReq>(), gui.get());
    auto* connect = dynamic_cast<MConnectAgentGUIReply*>(connectReply.get());
    if (!connect) {
        Say(QStringLiteral("connectAgentGUI -> no reply"));
        return 1;
    }
    Say(QStringLiteral("connectAgentGUI -> result %1, extension %2, time stamp %3, server key of %4 digits")
            .arg(connect->Result(), connect->Dn(), connect->TimeStamp())
            .arg(connect->PublicKey().size()));

    // The session key goes to the port first; the server gets it wrapped with its public key.
    QByteArray key;
    GenerateSessionKey(key);
    gui->SetEncryptionKey(key);
    const QString wrapped = QString::fromLatin1(TRSACrypto(connect->PublicKey()).Encrypt(key));
    WipeKey(key);
    const QString digest = TMD5::CreateKey(password.toLatin1() + connect->TimeStamp().toLatin1());
    Say(QStringLiteral("registerAgentGUI as %1 (password sent as its digest, session key RSA-wrapped)").arg(user));
    auto registerReply = owner.SendSync(
        std::make_unique<MRegisterAgentGUIReq>(user, digest, connect->Dn(), QStringLiteral("Stockholm"), QString(),
                                               QString(), QString(), wrapped, QStringLiteral("tapi"), QString(),
                                               QString(), QString(), false),
        gui.get());
    auto* reg = dynamic_cast<MRegisterAgentGUIReply*>(registerReply.get());
    if (!reg) {
        Say(QStringLiteral("registerAgentGUI -> no reply"));
        return 1;
    }
    QStringList areas;
    if (TOrgLocationList* list = reg->OrgAreas()) {
        for (int i = 0; i < list->Count(); ++i)
            areas << list->GetItem(i)->DBName() + QLatin1Char(':')
                         + list->GetItem(i)->Locations().ToStringList().join(QLatin1Char(','));
    }
    Say(QStringLiteral("registerAgentGUI -> result %1, user %2 %3, mode %4, areas %5")
            .arg(reg->Result(), reg->FirstName(), reg->LastName(), reg->Mode(), areas.join(QLatin1Char(' '))));
    const bool registered = reg->Result() == QLatin1StringView("ok");

    auto bye = owner.SendSync(std::make_unique<MUnregisterAndTerminate>(), gui.get());
    auto* done = dynamic_cast<TAsyncResultMsg*>(bye.get());
    Say(QStringLiteral("unregister -> %1").arg(done ? done->Result : QStringLiteral("no reply")));
    return registered ? 0 : 1;
}
