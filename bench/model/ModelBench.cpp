// What the agent model costs: building the contacts of a state message (20 contacts with data)
// from its parsed message and asking the list's six queries, against parsing that message text;
// and loading an area of 40 sub-areas and 3,000 groups, skills and domains from the simulated
// application server over loopback, against the same five dataset opens with their rows walked.
#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/model/AreaU.h"
#include "agent/model/ContactU.h"
#include "agent/model/DBToolsU.h"
#include "agent/link/protocol/ParserU.h"
#include "sim/appserver/SimAppServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

// The five statuses are dealt out by i % 5, so 20 contacts give four of each.
constexpr int Contacts = 20;
// Sub-areas are named sub101 to sub140. Objects go to 'sub' || (101 + i % 40), but those with i %
// 10 = 0 get NULL instead, so sub101, sub111, sub121 and sub131 stay empty.
constexpr int SubAreas = 40;
// Object names count down from 9999 to 9000. They keep four digits, so they sort the same as text
// and as numbers. In each class 900 objects have a sub-area and 100 have none.
constexpr int ObjectsPerClass = 1000;
const QString BenchArea = QStringLiteral("Bench");

// Joins the contacts with '~' and wraps them in the event's brackets. The first arg() replaces
// every %1 at once, the two-argument call then fills %2 and %3. Contact i = 7 comes out with
// contactId 1007, status parked (7 % 5 = 2), score 1007.5 and, as the only one, assocType sub.
QString StateMessageText()
{
    const char* statuses[] = {"active", "onHold", "parked", "wrapup", "dropped"};
    QString items;
    for (int i = 0; i < Contacts; ++i) {
        if (i > 0)
            items += QLatin1Char('~');
        items += QStringLiteral("[(contactId=%1~udataChanged=true~contactStatus=%2~currentContactsType=inbound~"
                                "assocType=%3~pairedContactId=0)~(media=\"call\"~direction=\"incoming\"~"
                                "distribution=\"push\"~contactSourceType=\"inbound\"~Ani=\"+46 8 555 %1\"~"
                                "Errand=\"errand %1\"~Cid=\"%1\"~createTime=\"20240301 10:00:%1\"~piqCount=3~"
                                "agentName=\"agent1\"~emailHdrFrom=\"customer%1@example.com\"~latestFeedback=\"busy\"~"
                                "campaignName=\"Spring\"~score=%1.5)]")
                     .arg(1000 + i)
                     .arg(QLatin1String(statuses[i % 5]), i == 7 ? QStringLiteral("sub") : QStringLiteral("main"));
    }
    return QStringLiteral(R"({[event~ok~"F"]~agentState=[contactList=[)") + items + QStringLiteral("]]}");
}

void BM_StateMessage_Parse(benchmark::State& State)
{
    // Text and parser are made once outside the loop, so an iteration holds just the parse and the
    // destruction of its temporary result.
    const QString text = StateMessageText();
    TParser parser;
    for (auto _ : State)
        benchmark::DoNotOptimize(parser.ParseMessage(text));
}
BENCHMARK(BM_StateMessage_Parse)->Unit(benchmark::kMicrosecond);

void BM_StateMessage_BuildContactsAndQuery(benchmark::State& State)
{
    // Parsed once, untimed. The temporary parser is gone after this statement, so the message has
    // to stand without it.
    auto msg = TParser().ParseMessage(StateMessageText());
    if (!msg) {
        State.SkipWithError("parse failed");
        return;
    }
    // This refers into msg, which must stay alive until the loop has ended.
    const TMetaList& items = *msg->Data()->GetAsMetaList(0);
    for (auto _ : State) {
        // A new list per iteration puts both the building of the contacts and the tear-down of the
        // list into the measured time.
        TCurrentContactList list;
        for (int i = 0; i < items.Count(); ++i)
            list.Add(new TQxContact(*items.GetAsMetaList(i)));
        benchmark::DoNotOptimize(list.ActiveContact());
        benchmark::DoNotOptimize(list.ContactOnhold());
        benchmark::DoNotOptimize(list.WrapupContact());
        benchmark::DoNotOptimize(list.InquiryContact());
        benchmark::DoNotOptimize(list.MainContact());
        benchmark::DoNotOptimize(list.DialerCallingContact());
    }
}
BENCHMARK(BM_StateMessage_BuildContactsAndQuery)->Unit(benchmark::kMicrosecond);

// Fixed answers about the logged-in agent. Name and area must agree with the agents row that
// TBenchWorld moves to Bench and with the name it registers.
class TBenchSession final : public IAgentSessionFacts {
public:
    QString UserName() const override { return QStringLiteral("agent1"); }
    QString OrgAreaName() const override { return BenchArea; }
    std::optional<QString> ClientConfiguration(const QString&) const override { return std::nullopt; }
};

// Server, connection and registered agent shared by the area benchmarks. The member order matters:
// destruction runs backwards, so the connection goes before the server, and the directory with the
// database file goes last.
struct TBenchWorld {
    TBenchWorld()
    {
        // Set before the server and the connection exist, so that the registry files they may use
        // lie in the temporary directory.
        qputenv("IXO_REGISTRY_HKCU", QFile::encodeName(Dir.filePath(QStringLiteral("HKCU.reg"))));
        qputenv("IXO_REGISTRY_HKLM", QFile::encodeName(Dir.filePath(QStringLiteral("HKLM.reg"))));
        simappserver::TSimAppServerOptions o;
        o.DatabasePath = Dir.filePath(QStringLiteral("bench.db"));
        o.Tls = simappserver::TTlsMode::Off;
        Server = std::make_unique<simappserver::TSimAppServer>(o);
        // Objects are spread over the sub-areas and one in ten has none; every class in reverse
        // name order, so the client's sort has work to do.
        Server->Db().Exec(QStringLiteral(
            "UPDATE agents SET orgarea_name = 'Bench' WHERE name = 'agent1';"
            "INSERT INTO orgareas VALUES ('Bench', 'Bench area');"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO subareas SELECT 'Bench', 'sub' || (100 + i), 'Sub-area ' || i FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2), "
            "  c(k) AS (VALUES ('group'), ('skill'), ('domain')) "
            "INSERT INTO area_objects SELECT 'Bench', k, k || (10000 - i), 'Object ' || i, "
            "  CASE WHEN i % 10 = 0 THEN NULL ELSE 'sub' || (100 + 1 + i % %1) END FROM c, n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
            "INSERT INTO domains(domain_name, orgarea_name, gui_description, media, direction, distribution, "
            "  inquiry_info_text, inquiry_show, dynamic_domain, threshold1, threshold2) "
            "SELECT 'domain' || (10000 - i), 'Bench', 'Domain ' || i, 'call', 'incoming', 'push', 'Press ' || i, "
            "  1, 'static', 10, 20 FROM n;")
                              .arg(SubAreas)
                              .arg(ObjectsPerClass));
        // The rows are written before the server starts, so no client can meet a half-filled area.
        Server->Start();
        Conn = std::make_unique<TAppSrvConn>();
        appserver::TTransportSettings s;
        // The server runs with TLS off, so the client has to accept a plain connection, and must
        // be told so before it connects.
        s.AllowPlain = true;
        Conn->DM().scktConnQxAppSrv.SetTransportSettings(s);
        QString stamp;
        Connected = Conn->ConnectToAppSrv(QStringLiteral("localhost"), Server->Port(), stamp);
        QString digest;
        QString word;
        Conn->GetAppSrv().Call(QStringLiteral("Register4"),
                               {QStringLiteral("agent1"), appserver::TArg::Ref(digest), QStringLiteral("Ixo"),
                                QStringLiteral("sso-agent1"), QString(), QString(), appserver::TArg::Out(word)});
        // True only if the connection was made and the registration answered "ok". The benchmarks
        // test this flag and skip with an error instead of timing failed calls.
        Connected = Connected && word == QLatin1String("ok");
        // Hands out a pointer to a member, valid only while this object lives; main takes it back
        // before the end.
        SetAgentSessionFacts(&Session);
    }
    QTemporaryDir Dir;
    std::unique_ptr<simappserver::TSimAppServer> Server;
    std::unique_ptr<TAppSrvConn> Conn;
    TBenchSession Session;
    bool Connected = false;
};

// Built on the first call, so the state message benchmarks never wait for the server and its
// seeding, and both area benchmarks work on the same data.
TBenchWorld& World()
{
    static TBenchWorld w;
    return w;
}

void BM_Area_Load(benchmark::State& State)
{
    TBenchWorld& w = World();
    if (!w.Connected) {
        State.SkipWithError("cannot connect");
        return;
    }
    int objects = 0;
    for (auto _ : State) {
        auto area = TOrgArea::CreateFromDB(BenchArea);
        objects = area->AllSubArea()->Groups().Count() + area->AllSubArea()->Skills().Count()
                  + area->AllSubArea()->Domains().Count();
        benchmark::DoNotOptimize(area);
    }
    // Checked after the loop, so it costs no measured time. The last load must have brought 3 *
    // 1000 = 3000 objects, those without a sub-area included; otherwise a load that lost rows
    // would pass as a fast one.
    if (objects != 3 * ObjectsPerClass)
        State.SkipWithError("wrong object count");
}
BENCHMARK(BM_Area_Load)->Unit(benchmark::kMillisecond);

// Reads each field of each row as text and adds up the lengths. The sum is a character count, not
// a row count; it gives the caller a result to pass to DoNotOptimize, so the reads can't be
// optimized away.
qint64 WalkRows(appserver::TClientDataSet& Ds)
{
    qint64 n = 0;
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        for (int i = 0; i < Ds.FieldCount(); ++i)
            n += Ds.Fields(i).AsString().size();
    return n;
}

void BM_Area_DatasetOpensOnly(benchmark::State& State)
{
    TBenchWorld& w = World();
    if (!w.Connected) {
        State.SkipWithError("cannot connect");
        return;
    }
    TAgentDM& dm = w.Conn->DM();
    const QString user = QStringLiteral("agent1");
    // The three classes share one dataset, so the rows of one class must be walked before the next
    // call opens it again.
    auto objects = [&](const char* Class) {
        OpenCDS(dm.cdsSubAreaObjectGet, w.Conn.get(), QStringLiteral("Bench"), QStringLiteral("object_name"),
                {QStringLiteral("@active_user"), user, QStringLiteral("@orgarea_name"), BenchArea,
                 QStringLiteral("@subarea_name"), QString(), QStringLiteral("@area_filter"),
                 QStringLiteral("filterByOrg"), QStringLiteral("@object_class_name"), QString::fromLatin1(Class)});
        return WalkRows(dm.cdsSubAreaObjectGet);
    };
    // Five opens per iteration: the sub-areas, the light domain list and one object list for each
    // of the three classes. Nothing is built from the rows, so the gap to BM_Area_Load is the
    // model's own share.
    for (auto _ : State) {
        qint64 n = 0;
        OpenCDS(dm.cdsSubAreaGet, w.Conn.get(), QStringLiteral("Bench"), QString(),
                {QStringLiteral("@active_user"), user, QStringLiteral("@orgarea_name"), BenchArea});
        n += WalkRows(dm.cdsSubAreaGet);
        n += objects("group");
        n += objects("skill");
        OpenCDS(dm.cdsDomainGetLightByCurrent, w.Conn.get(), QStringLiteral("Bench"), QString(),
                {QStringLiteral("@active_user"), user});
        n += WalkRows(dm.cdsDomainGetLightByCurrent);
        n += objects("domain");
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_Area_DatasetOpensOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The world is a static object and outlives main, while app does not. So the session pointer
    // is cleared, the connection closed and the server stopped here, in that order, while the
    // application object still exists.
    SetAgentSessionFacts(nullptr);
    World().Conn.reset();
    World().Server->Stop();
    benchmark::Shutdown();
    return 0;
}
