// What a dataset costs over the application-server link: OpenCDS of a 1,000-row dataset from the
// simulated server over loopback (plain and TLS), against reading the same rows straight from
// SQLite into values the same way.
#include "agent/model/AppSrvConnU.h"
#include "agent/model/DBToolsU.h"
#include "sim/appserver/SimAppServer.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

namespace {

// Times fetching and reading one generated table along two paths: through a TAppSrvConn and its
// client dataset from a server in this process, and through SQLite on that server's own database
// file. A single TBenchWorld, built on first use, holds the folder, the data and the server for
// all benchmarks. Both paths run the same SQL, turn each value into a string and add up the
// lengths, so both figures include the reading of the values as well as the fetch.
constexpr int Rows = 1000;

// Serves both as the provider's statement and as the one prepared directly, so the two sides
// cannot drift apart. Its only parameter is @folder_id, which therefore has index 1 when bound by
// number.
const char* const RowsSql =
    "SELECT entry_id, folder_id, cn, sn, givenName, telephoneNumber, mail, uid FROM phonebook_entries "
    "WHERE folder_id = @folder_id ORDER BY entry_id";

// Dir is declared before Server, so the server is destroyed first and the folder with its database
// is removed afterwards.
struct TBenchWorld {
    TBenchWorld()
    {
        // Set before the server or a connection exists, so code that reads these variables later
        // gets paths inside the temporary folder.
        qputenv("IXO_REGISTRY_HKCU", QFile::encodeName(Dir.filePath(QStringLiteral("HKCU.reg"))));
        qputenv("IXO_REGISTRY_HKLM", QFile::encodeName(Dir.filePath(QStringLiteral("HKLM.reg"))));
        simappserver::TSimAppServerOptions o;
        o.DatabasePath = Dir.filePath(QStringLiteral("bench.db"));
        Server = std::make_unique<simappserver::TSimAppServer>(o);
        // The folder row comes first because the entries refer to its id, 100. The recursive part
        // starts at 1 and adds rows while i < Rows, so it stops at exactly 1000; row 7 becomes
        // 'Person number 7' with the uid 'uid7'.
        Server->Db().Exec(QStringLiteral(
            "INSERT INTO phonebook_folders(folder_id, phonebook_id, parent_id, gui_description) VALUES (100, 1, 1, 'Bench');"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO phonebook_entries(folder_id, cn, sn, givenName, telephoneNumber, mail, uid) "
            "SELECT 100, 'Person number ' || i, 'Surname' || i, 'Given' || i, '+46 8 555 ' || i, "
            "'person' || i || '@example.com', 'uid' || i FROM n")
                              .arg(Rows));
        simappserver::TSimProvider p;
        p.Name = QStringLiteral("BenchRowsProvider");
        p.Sql = QString::fromLatin1(RowsSql);
        p.Params = {{QStringLiteral("@folder_id"), QStringLiteral("integer"), QStringLiteral("input"), {}}};
        // The rows and the provider are in place before Start, so a client cannot connect to a
        // half-prepared server.
        Server->Db().AddProvider(p);
        Server->Start();
    }
    QTemporaryDir Dir;
    std::unique_ptr<simappserver::TSimAppServer> Server;
};

TBenchWorld& World()
{
    static TBenchWorld w;
    return w;
}

// Every value of the open dataset, as a loader reads them.
qint64 WalkRows(appserver::TClientDataSet& Ds)
{
    // The sum depends on each value read, and the callers pass it to DoNotOptimize, so the reading
    // cannot be optimized away.
    qint64 n = 0;
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        for (int i = 0; i < Ds.FieldCount(); ++i)
            n += Ds.Fields(i).AsString().size();
    return n;
}

// The connection, including the TLS handshake when there is one, is made once before the loop. An
// iteration covers only opening the dataset and walking its rows.
void OpenOverLoopback(benchmark::State& State, bool Tls)
{
    TBenchWorld& w = World();
    TAppSrvConn conn;
    appserver::TTransportSettings s;
    s.AllowPlain = !Tls;
    s.CaCertificates = QSslCertificate::fromData(w.Server->CertificatePem());
    // The settings have to be applied before ConnectToAppSrv, which is where the transport is
    // chosen.
    conn.DM().scktConnQxAppSrv.SetTransportSettings(s);
    QString stamp;
    if (!conn.ConnectToAppSrv(QStringLiteral("localhost"), w.Server->Port(), stamp)) {
        State.SkipWithError("cannot connect");
        return;
    }
    appserver::TClientDataSet& ds = conn.DM().cdsServiceGetAll;
    ds.SetProviderName(QStringLiteral("BenchRowsProvider"));
    for (auto _ : State) {
        OpenCDS(ds, &conn, QStringLiteral("Bench"), QString(), {QStringLiteral("folder_id"), 100});
        benchmark::DoNotOptimize(WalkRows(ds));
    }
    // Checked once, on the dataset of the last iteration: a time for fewer rows would not be
    // comparable.
    if (ds.RecordCount() != Rows)
        State.SkipWithError("wrong row count");
    State.SetItemsProcessed(State.iterations() * Rows);
}

void BM_OpenCDS_1000Rows_Plain(benchmark::State& State)
{
    OpenOverLoopback(State, false);
}
BENCHMARK(BM_OpenCDS_1000Rows_Plain)->Unit(benchmark::kMicrosecond);

void BM_OpenCDS_1000Rows_Tls(benchmark::State& State)
{
    OpenOverLoopback(State, true);
}
BENCHMARK(BM_OpenCDS_1000Rows_Tls)->Unit(benchmark::kMicrosecond);

// The same query and values, straight from the database file.
void BM_Sqlite_1000Rows_Direct(benchmark::State& State)
{
    // Asking for the world first makes sure the database file exists and is filled before it is
    // opened read-only.
    TBenchWorld& w = World();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(w.Dir.filePath(QStringLiteral("bench.db"))).constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        State.SkipWithError("cannot open");
        return;
    }
    int count = 0;
    for (auto _ : State) {
        // Preparing, binding and finalizing are inside the timed loop, because opening a dataset
        // also runs its query anew each time.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, RowsSql, -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, 100);
        std::vector<QVector<QVariant>> rows;
        const int cols = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            // The values start out invalid and the default case leaves them so; a NULL column then
            // counts as an empty string in the sum.
            QVector<QVariant> row(cols);
            for (int c = 0; c < cols; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    row[c] = QVariant(qlonglong(sqlite3_column_int64(st, c)));
                    break;
                case SQLITE_TEXT:
                    // SQLite's text pointer is good only until the next step on the statement, so
                    // the text is copied into a QString here.
                    row[c] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                               sqlite3_column_bytes(st, c));
                    break;
                default:
                    break;
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        qint64 n = 0;
        for (const auto& r : rows)
            for (const QVariant& v : r)
                n += v.toString().size();
        benchmark::DoNotOptimize(n);
        count = int(rows.size());
    }
    sqlite3_close(db);
    if (count != Rows)
        State.SkipWithError("wrong row count");
    State.SetItemsProcessed(State.iterations() * Rows);
}
BENCHMARK(BM_Sqlite_1000Rows_Direct)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Stops the server while the application object still exists; the static world itself is
    // destroyed only after main has returned.
    World().Server->Stop();
    benchmark::Shutdown();
    return 0;
}
