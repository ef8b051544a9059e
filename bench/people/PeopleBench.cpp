// People searches on the encrypted server link, against a reference measured in the same run:
//  - the agent: N free-text searches ("anna", "bo", ... in turn) of the simulated server's
//    directory of 50,000 persons (source "ad"), each answered in two parts of 100 persons
//    (presences, three numbers, keywords; the cap of 200 reached), through the real agent object,
//    GUI port and people finder; measured from the server's write of the last part to the
//    enquirer holding its persons.
//  - reference: the same two replies from a GUI port to a plain worker thread's handler, from the
//    write of the last part to the handler.
// p50/p99 of each; target: the agent's p99 at most 1.5 times the reference's.
//
// Usage: bench_people [N] (1000 unless given).

#include "agent/core/PeopleFinderU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/link/ConnectRegisterMessagesU.h"
#include "agent/link/Des3EncryptU.h"
#include "agent/link/GuiPortU.h"
#include "agent/link/PortU.h"
#include "agent/link/protocol/ParserU.h"
#include "sim/ccserver/CcDirectory.h"
#include "sim/ccserver/CcServer.h"

#include "bench/support/StateLatency.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

using namespace ixotest;
using namespace benchsupport;

namespace {

const char* const Words[] = {"anna", "carin", "eva", "greta", "ida"};

bool LastPart(const QString& Text)
{
    return Text.contains(QLatin1String("searchResult=")) && Text.contains(QLatin1String("lastPart=true"));
}

void Configure(ccsim::TCcDirectory& D)
{
    D.Generate(50000);
    ccsim::TCcDirectorySettings s;
    s.PartSize = 100;
    s.Cap = 200;
    D.SetSettings(s);
}

class TWorker : public TQxThread {
public:
    QString ClassName() const override { return QStringLiteral("TWorker"); }
    std::vector<std::int64_t> Arrived;
    std::mutex Lock;
    std::condition_variable Changed;

protected:
    void HandleMessage(std::unique_ptr<TQxMessage> Msg) override
    {
        if (auto* r = dynamic_cast<MSearchResult*>(Msg.get()); r && r->LastPart()) {
            std::lock_guard<std::mutex> g(Lock);
            Arrived.push_back(NowUs());
            Changed.notify_all();
        }
        TQxMessage::Free(Msg);
    }
};

std::vector<std::int64_t> WorkerLatencies(int N, const QByteArray& Key, ccsim::TCcDirectory& Directory)
{
    // The replies the directory gives each word's search.
    std::vector<std::vector<QString>> replies;
    for (const char* w : Words) {
        const auto ask = TParser().ParseMessage(
            QStringLiteral(R"({[request~ok~"F"]~searchUserInfoMultiText=[(searchId=1~searchText="%1"~source=ad)]})")
                .arg(QString::fromLatin1(w)));
        replies.push_back(Directory.AnswerSearch(*ask));
    }
    ccsim::TCcServer server;
    TSendTimes sent;
    EncryptOnConnect(server, Key, &sent, LastPart);
    server.Listen();
    auto worker = TQxThread::CreateStarted<TWorker>();
    auto port = TQxThread::CreateStarted<TGUIPort>(worker.get());
    port->SetEncryptionKey(Key);
    TQxMsgHandler opener;
    opener.SendSync(std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), server.Port()), port.get());
    WaitConnected(server);
    std::vector<std::int64_t> lat;
    for (int i = 0; i < N; ++i) {
        for (const QString& t : replies[std::size_t(i) % replies.size()])
            server.Send(t);
        std::unique_lock<std::mutex> l(worker->Lock);
        if (!worker->Changed.wait_for(l, std::chrono::seconds(10), [&] { return int(worker->Arrived.size()) > i; }))
            break;
        const std::int64_t t1 = worker->Arrived[std::size_t(i)];
        l.unlock();
        lat.push_back(t1 - sent.At(std::size_t(i)));
    }
    opener.SendSync(std::make_unique<TCloseSocketMsg>(), port.get());
    port.reset();
    worker.reset();
    return lat;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    QTemporaryDir scratch;
    qputenv("IXO_REGISTRY_HKCU", (scratch.path() + QStringLiteral("/HKCU.reg")).toUtf8());
    qputenv("IXO_REGISTRY_HKLM", (scratch.path() + QStringLiteral("/HKLM.reg")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", scratch.path().toUtf8());
    QByteArray key;
    GenerateSessionKey(key);
    RegisterConnectRegisterReplies();
    RegisterAgentMessages();

    ccsim::TCcDirectory refDirectory;
    Configure(refDirectory);
    const TStats ref = Stats(WorkerLatencies(n, key, refDirectory));

    std::vector<std::int64_t> lat;
    int persons = 0;
    {
        FakeAgentWorld w;
        ccsim::TCcServer server;
        ccsim::TCcDirectory directory;
        Configure(directory);
        directory.Install(server);
        TSendTimes sent;
        EncryptOnConnect(server, key, &sent, LastPart);
        server.Listen();
        auto agent = std::make_unique<TQxAgent>(w.Facades());
        SetQxAgent(agent.get());
        agent->StartGUIPort();
        agent->SetEncryptionKey(key);
        agent->SendSync(std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), server.Port()));
        WaitConnected(server);
        TPeopleFinder finder([&](std::unique_ptr<TQxMessage> M) { agent->Send(std::move(M)); },
                             [] { return QStringLiteral("agent1"); }, [] { return QStringLiteral("marvin"); });
        w.Main.OnSearchResult = [&](const MSearchResult& M) {
            finder.DispatchReply(M.SearchId(), M.PersonList(), M.Source(), M.UcDirectoryName(), M.ResultComplete(),
                                 M.LastPart(), M.ResultCode());
        };
        std::vector<std::unique_ptr<TQxObject>> held;
        std::vector<std::int64_t> got;
        for (int i = 0; i < n; ++i) {
            held.clear();
            finder.FindMultiText(
                "bench",
                [&](const QString&, TQxObjectList& Persons, TPersonDataSource, const QString&, bool, bool Final, int) {
                    // The enquirer takes the persons out of the message.
                    while (Persons.Count() > 0)
                        held.emplace_back(Persons.ExtractByIndex(0));
                    if (Final)
                        got.push_back(NowUs());
                },
                QString::fromLatin1(Words[std::size_t(i) % std::size(Words)]), QStringLiteral("ad"), {}, false, {}, {},
                {}, {}, pqsNone, true, false, false);
            if (!Pump([&] { return int(got.size()) > i; }))
                break;
            persons += int(held.size());
            lat.push_back(got[std::size_t(i)] - sent.At(std::size_t(i)));
        }
        agent.reset();
        SetQxAgent(nullptr);
    }
    const TStats s = Stats(lat);
    std::printf("people search, 50,000 persons, two parts of 100, encrypted, %zu searches (%d persons held):\n",
                lat.size(), persons);
    std::printf("  port to a worker handler:     p50 %8.0f us  p99 %8.0f us\n", ref.P50, ref.P99);
    std::printf("  server to the enquirer's hold: p50 %8.0f us  p99 %8.0f us  (p99 ratio %.2f, target <= 1.5)\n",
                s.P50, s.P99, ref.P99 > 0 ? s.P99 / ref.P99 : 0.0);
    return 0;
}
