// What the session costs. The log-in (scripted dialog, one register through the real GUI port to
// the simulated contact-centre server) against a bare register round trip through the same port;
// and loading the settings after log-in with 500 session-cache rows, 200 client settings and 20
// UC directories against opening the same datasets and walking their rows.
#include "agent/model/AppSrvConnU.h"
#include "agent/model/AreaU.h"
#include "agent/model/WorkLevelU.h"
#include "agent/model/AttendantMessageU.h"
#include "QxCommon/md5.h"
#include "agent/session/CurrentUserU.h"
#include "agent/model/DBToolsU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/GuiPortU.h"
#include "agent/link/PortU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentUserSupport.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// A dialog that answers OK with the same log-in every time.
class TRepeatingDialogs final : public ixotest::FakeSessionDialogs {
public:
    // User and password must match the user the world adds to the contact-centre server, or the
    // log-in benchmark has nothing to succeed with.
    bool GetLoginInfo(TLoginInfo& Info, bool, bool, const QString&) override
    {
        Info.UserId = QStringLiteral("agent1");
        Info.Password = QStringLiteral("secret");
        Info.Dn = QStringLiteral("1001");
        return true;
    }
};

// Members are destroyed in reverse order, so Dir stands first: the database and registry files in
// it outlive the servers and the agent. W and Dialogs stand before Agent because the agent is
// built on facades that refer to them.
struct TBenchWorld {
    TBenchWorld()
    {
        // Set before the agent and the user exist, so that both hive paths already lie in the
        // temporary folder when they start.
        qputenv("IXO_REGISTRY_HKCU", QFile::encodeName(Dir.filePath(QStringLiteral("HKCU.reg"))));
        qputenv("IXO_REGISTRY_HKLM", QFile::encodeName(Dir.filePath(QStringLiteral("HKLM.reg"))));
        TQxUser::SetProgramParameters(QStringList());
        simappserver::TSimAppServerOptions o;
        o.DatabasePath = Dir.filePath(QStringLiteral("bench.db"));
        // Goes together with AllowPlain on the client side below; the two ends have to agree
        // before ConnectToAppSrv.
        o.Tls = simappserver::TTlsMode::Off;
        AppServer = std::make_unique<simappserver::TSimAppServer>(o);
        // The modulo spreads the 500 cache rows over 25 cache names of 20 rows each: cache3 gets i
        // = 3, 28, 53 and so on up to 478. BM_GetDbSettings checks for those 25, so change both
        // together.
        AppServer->Db().Exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
            "INSERT INTO session_cache_rows SELECT 'agent1', 'cache' || (i % 25), i, 'name' || i, 'value~' || i FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
            "INSERT INTO client_settings SELECT 'agent1', 'setting' || i, 'on' FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
            "INSERT INTO uc_directories SELECT 'agent1', 'dir' || i, 'Directory ' || i, 'x' || i, i % 2 FROM n;"));
        AppServer->Start();

        CcServer.Listen();
        ccsim::TCcSettings st = CcServer.Settings();
        // Every iteration registers again on one link; the stream stays plain.
        st.Encryption = false;
        CcServer.SetSettings(st);
        CcServer.AddUser({QStringLiteral("agent1"), QStringLiteral("secret")});

        auto f = W.Facades(false);
        // The factory has to be replaced before TQxAgent is constructed from f; it is also how
        // User gets its value, which the calls further down dereference.
        f.AgentUserFactory = ixotest::AgentUserInto(&Dialogs, User);
        Agent = std::make_unique<TQxAgent>(f);
        SetQxAgent(Agent.get());
        appserver::TTransportSettings s;
        s.AllowPlain = true;
        AppSrvConn()->DM().scktConnQxAppSrv.SetTransportSettings(s);
        QString stamp;
        // Ready starts here and is only ever narrowed. Each later step tests it first, so after
        // one failure the socket open and InitRequest are not even tried, and the benchmarks skip
        // with an error.
        Ready = AppSrvConn()->ConnectToAppSrv(QStringLiteral("localhost"), AppServer->Port(), stamp);
        QString digest;
        QString word;
        AppSrvConn()->GetAppSrv().Call(QStringLiteral("Register4"),
                                       {QStringLiteral("agent1"), appserver::TArg::Ref(digest), QStringLiteral("Ixo"),
                                        QStringLiteral("sso-agent1"), QString(), QString(), appserver::TArg::Out(word)});
        Ready = Ready && word == QLatin1String("ok");

        Agent->StartGUIPort();
        auto open = std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), CcServer.Port());
        open->ReplyBox().SetTimeOut(60000);
        // The cast gives null for a missing reply or one of another type, so only a real
        // open-socket reply keeps Ready true.
        Ready = Ready && dynamic_cast<TOpenSocketReply*>(Agent->SendSync(std::move(open)).get());
        QStringList endPoints;
        Ready = Ready && Agent->InitRequest(QStringLiteral("wp1"), endPoints, QStringLiteral("agentGUI")) == "ok";
        QString address;
        int port = 0;
        bool light = false;
        int appPort = 0;
        User->ConnectAgentGUI(address, port, light, appPort);
        // Filled in by hand because the constructor does not run Login; the name is the one all
        // the seeded rows carry.
        User->FUserName = QStringLiteral("agent1");
        User->FOrgAreaName = QStringLiteral("Root");
        Ready = Ready && User->Connected();
    }
    // The global pointer does not own the agent, so it is cleared before the agent goes. The
    // application server stops last, when no agent is left to use it.
    ~TBenchWorld()
    {
        SetQxAgent(nullptr);
        Agent.reset();
        AppServer->Stop();
    }
    QTemporaryDir Dir;
    std::unique_ptr<simappserver::TSimAppServer> AppServer;
    ccsim::TCcServer CcServer;
    ixotest::FakeAgentWorld W;
    TRepeatingDialogs Dialogs;
    std::unique_ptr<TQxAgent> Agent;
    TAgentUser* User = nullptr;
    bool Ready = false;
};

std::unique_ptr<TBenchWorld> GWorld;

TBenchWorld& World()
{
    // Built once and shared by all benchmarks, each of which calls this before its timed loop, so
    // the set-up is not measured. A world that failed to connect is kept and not tried again.
    if (!GWorld)
        GWorld = std::make_unique<TBenchWorld>();
    return *GWorld;
}

void BM_Login_ScriptedDialog(benchmark::State& State)
{
    TBenchWorld& w = World();
    if (!w.Ready) {
        State.SkipWithError("cannot connect");
        return;
    }
    for (auto _ : State) {
        bool light = false;
        if (!w.User->Login(light))
            State.SkipWithError("log-in refused");
    }
}
// Real time, because the thread spends much of a log-in waiting for the server, which its own CPU
// time would not show.
BENCHMARK(BM_Login_ScriptedDialog)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Register_BareRoundTrip(benchmark::State& State)
{
    TBenchWorld& w = World();
    if (!w.Ready) {
        State.SkipWithError("cannot connect");
        return;
    }
    // Computed once outside the loop, so hashing is not part of the round trip; the time stamp is
    // the one the user holds at this moment.
    const QString digest = TMD5::CreateKey(QByteArray("secret") + w.User->FTimeStamp.toLatin1());
    for (auto _ : State) {
        // SendSync takes ownership of the request, so each iteration has to build a new one, and
        // that small cost is timed too.
        auto req = std::make_unique<MRegisterAgentGUIReq>(QStringLiteral("agent1"), digest, QStringLiteral("1001"), QString(),
                                                          QString(), QString(), QString(), QString(),
                                                          QStringLiteral("tapi"), QString(), QString(), QString(), false);
        req->ReplyBox().SetTimeOut(120000);
        benchmark::DoNotOptimize(w.Agent->SendSync(std::move(req)));
    }
}
BENCHMARK(BM_Register_BareRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GetDbSettings(benchmark::State& State)
{
    TBenchWorld& w = World();
    if (!w.Ready) {
        State.SkipWithError("cannot connect");
        return;
    }
    for (auto _ : State) {
        // Emptied so that each iteration fills the cache from nothing instead of finding the
        // entries of the one before.
        w.User->FCacheData.clear();
        w.User->GetDbSettings();
    }
    // Checked once, after the timing, on what the last iteration loaded: 25 cache names, and 21
    // directories, one more than the 20 seeded rows.
    if (w.User->FCacheData.size() != 25 || w.User->UcDirectories().Count() != 21)
        State.SkipWithError("wrong counts");
}
BENCHMARK(BM_GetDbSettings)->Unit(benchmark::kMillisecond)->UseRealTime();

// Adds up the text lengths so that every field of every row is really read and converted; an empty
// dataset gives 0.
qint64 WalkRows(appserver::TClientDataSet& Ds)
{
    qint64 n = 0;
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        for (int i = 0; i < Ds.FieldCount(); ++i)
            n += Ds.Fields(i).AsString().size();
    return n;
}

// The same datasets and calls as GetDbSettings, opened and walked only.
void BM_GetDbSettings_DatasetOpensOnly(benchmark::State& State)
{
    TBenchWorld& w = World();
    if (!w.Ready) {
        State.SkipWithError("cannot connect");
        return;
    }
    TAgentDM& dm = AppSrvConn()->DM();
    const QString user = QStringLiteral("agent1");
    // Params is a flat list of alternating names and values, as in the calls below.
    auto open = [&](appserver::TClientDataSet& Ds, const QList<TNameValueArg>& Params) {
        OpenCDS(Ds, w.User, QStringLiteral("Bench"), QString(), Params);
        return WalkRows(Ds);
    };
    for (auto _ : State) {
        qint64 n = 0;
        TOrgAreaList known;
        TOrgAreaList owned(false);
        GetAreaAccess(user, known, owned);
        n += open(dm.cdsAccessFunctionGetByCurrent, {QStringLiteral("@active_user"), user});
        QString survey;
        AppSrvConn()->AgentEvalSurveyPasswordGet(survey);
        n += open(dm.cdsParamGetByAppCurrent,
                  {QStringLiteral("@application"), QStringLiteral("agent"), QStringLiteral("@active_user"), user});
        n += open(dm.cdsClientSettingsGetAllByAgent, {QStringLiteral("@agent_name"), user});
        // These four calls do their own reading, so there is no dataset to walk here; their
        // results are only kept from being optimized away.
        benchmark::DoNotOptimize(TOrgArea::CreateFromDB(QStringLiteral("Root")));
        benchmark::DoNotOptimize(TCustomWorkLevelList::CreateFromDb());
        benchmark::DoNotOptimize(TAttendantMessageList::CreateFromDb(user, QString()));
        benchmark::DoNotOptimize(TAttendantMessageConfig::CreateFromDB(user));
        n += open(dm.cdsAgentSessionCacheGetByCurrent, {QStringLiteral("@agent_name"), user});
        n += open(dm.cdsUcDirectoryGetByCurrent, {QStringLiteral("@active_user"), user});
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_GetDbSettings_DatasetOpensOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Torn down by hand while the application object still exists; left to static destruction, the
    // servers and the agent would outlive it.
    GWorld.reset();
    benchmark::Shutdown();
    return 0;
}
