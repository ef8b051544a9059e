// What the address-book window costs against the simulated application server over loopback:
// expanding a folder node whose 20 sub-folders hold 200 entries each (every child is loaded) until
// the tree is painted, against the same 20 PhonebookGetFolderContent calls made directly (opened and
// walked); and selecting one of those folders (loaded) until its 200 entries are painted, against a
// plain QTreeWidget filled with the same rows, texts and icon and painted.
#include "agent/core/testsupport/FakeAgentFacades.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/gui/phonebook/PhonebookAdminForm.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/session/CurrentUserU.h"
#include "bench/support/GuiBenchMain.h"
#include "gui/dialogs/QxMainFrmIntf.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/appserver/SimPhonebook.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

namespace {

// These two sizes both generate the folders and check what came back, so data and checks stay in
// step: 20 sub-folders of 200 entries make 4000 rows. The plain tree is filled with the same
// number of entries.
constexpr int SubFolders = 20;
constexpr int Entries = 200;

// The least main form the address book can run against: the lookups for panel keys, value sets and
// contacts answer null, 0 or false, and the one real part is a bare widget that serves as window.
class TBenchMainFrm : public IQxMainFrm {
public:
    TContactDataPanelKey* GetPanelKey(const QString&, int) override { return nullptr; }
    TContactDataPanelKey* GetPanelKey(const QString&, const QString&) override { return nullptr; }
    int GetPanelKeyCount(const QString&) override { return 0; }
    bool GetHasValueSet(const QString&) override { return false; }
    TValueSet* GetValueSet(const QString&) override { return nullptr; }
    TQxContact* GetCurrentContact(int) override { return nullptr; }
    TQxContact* GetActiveContact() override { return nullptr; }
    QWidget* Widget() override { return &Window; }
    bool IsVisible() override { return Window.isVisible(); }
    void PostCloseRequest() override {}
    // Deferred deletion lets the object finish the event handler it may be in; it goes once
    // control is back in the event loop.
    void DestroyObject(QObject* Object) override { Object->deleteLater(); }
    QWidget Window;
};

// Server, connection and logged-in user shared by the window and direct-call benchmarks. Members
// are destroyed in reverse order, so the user goes before the connection, the connection before
// the server, and the temporary folder with the database last.
struct TBenchWorld {
    TBenchWorld()
    {
        // Set before the server, connection and user are made further down, so settings they read
        // come from the temporary folder and not from the user's own files.
        qputenv("IXO_REGISTRY_HKCU", QFile::encodeName(Dir.filePath(QStringLiteral("HKCU.reg"))));
        qputenv("IXO_REGISTRY_HKLM", QFile::encodeName(Dir.filePath(QStringLiteral("HKLM.reg"))));
        simappserver::TSimAppServerOptions o;
        o.DatabasePath = Dir.filePath(QStringLiteral("bench.db"));
        o.Tls = simappserver::TTlsMode::Off;
        Server = std::make_unique<simappserver::TSimAppServer>(o);
        // agent1's personal book (main folder 3) gains "Bench" with 20 sub-folders of 200 entries.
        Generated = simappserver::GeneratePhonebookFolders(Server->Db(), 3, QStringLiteral("Bench"), SubFolders, Entries);
        // Started after the folders are in the database, so generating them does not overlap with
        // serving calls.
        Server->Start();
        Conn = std::make_unique<TAppSrvConn>();
        appserver::TTransportSettings s;
        // The server above runs with TLS off, so the client has to accept a plain connection.
        s.AllowPlain = true;
        Conn->DM().scktConnQxAppSrv.SetTransportSettings(s);
        QString stamp;
        Connected = Conn->ConnectToAppSrv(QStringLiteral("localhost"), Server->Port(), stamp);
        QString digest;
        QString word;
        // The connection alone does not register agent1; this call does. The server's verdict
        // comes back in the out argument word, and a value other than "ok" leaves Connected false.
        Conn->GetAppSrv().Call(QStringLiteral("Register4"),
                               {QStringLiteral("agent1"), appserver::TArg::Ref(digest), QStringLiteral("Ixo"),
                                QStringLiteral("sso-agent1"), QString(), QString(), appserver::TArg::Out(word)});
        Connected = Connected && word == QLatin1String("ok");
        Main.Window.show();
        // Hands out a pointer to a member, so it stays good for as long as this world exists. It
        // is set before the user and the address-book windows are made.
        SetMainFrm(&Main);
        User = std::make_unique<TAgentUser>(&Dialogs);
        User->FUserName = QStringLiteral("agent1");
        User->FOrgAreaName = QStringLiteral("Root");
        // Needs the user name and organisation area set just above, and the registered connection,
        // so it comes last.
        User->GetAccessInfo();
    }
    QTemporaryDir Dir;
    ixotest::FakeMainWindow MainWindow;
    ixotest::FakeSessionFacts Session;
    ixotest::FakeSessionDialogs Dialogs;
    TBenchMainFrm Main;
    std::unique_ptr<simappserver::TSimAppServer> Server;
    simappserver::TGeneratedFolders Generated;
    std::unique_ptr<TAppSrvConn> Conn;
    std::unique_ptr<TAgentUser> User;
    bool Connected = false;
};

// Made on first use and ended while the application object still stands (the server's thread is
// stopped through its event queue; a static ended after the application's end waited for ever).
TBenchWorld& World()
{
    static std::unique_ptr<TBenchWorld> w;
    if (!w) {
        w = std::make_unique<TBenchWorld>();
        // The lambda captures nothing because w is static. Qt runs it while the application object
        // is being destroyed; a call of World() after that would build a second world.
        qAddPostRoutine([] { w.reset(); });
    }
    return *w;
}

// Looks at direct children only and compares the text of column 0; the first match wins. Parent
// must not be null, while a missing text gives null, which the callers turn into a skipped
// benchmark.
QTreeWidgetItem* Child(QTreeWidgetItem* Parent, const QString& Text)
{
    for (int i = 0; i < Parent->childCount(); ++i)
        if (Parent->child(i)->text(0) == Text)
            return Parent->child(i);
    return nullptr;
}

// A window on agent1's personal book with "Bench" known and collapsed.
std::unique_ptr<TPhonebookAdminFrm> OpenWindow()
{
    auto w = std::make_unique<TPhonebookAdminFrm>(*World().User);
    w->show();
    return w;
}

// Null means either that the window shows no book at all or that the first book has no "Bench";
// the callers treat both alike. The returned item belongs to the tree and dies with the window.
QTreeWidgetItem* BenchNode(TPhonebookAdminFrm& W)
{
    QTreeWidgetItem* book = W.tvBooks->topLevelItem(0);
    if (!book)
        return nullptr;
    book->setExpanded(true); // "Bench" gets its 20 sub-folder nodes, their contents not yet loaded
    return Child(book, QStringLiteral("Bench"));
}

// Each round opens a new window, since a node expanded before would already have its contents
// loaded. Opening, finding the node and closing are kept out of the measured time.
void BM_ExpandFolderOf20x200_Window(benchmark::State& State)
{
    if (!World().Connected) {
        State.SkipWithError("cannot connect");
        return;
    }
    for (auto _ : State) {
        State.PauseTiming();
        auto w = OpenWindow();
        QTreeWidgetItem* bench = BenchNode(*w);
        if (!bench) {
            State.SkipWithError("no Bench node");
            // SkipWithError does not leave a range-based loop by itself, hence the break.
            break;
        }
        State.ResumeTiming();
        bench->setExpanded(true);
        // repaint() paints at once, inside the measured stretch; update() would only queue the
        // painting for the event loop, which does not run here.
        w->tvBooks->viewport()->repaint();
        State.PauseTiming();
        // Counted before the window is reset, because bench points into its tree.
        const int children = bench->childCount();
        w.reset();
        if (children != SubFolders) {
            State.SkipWithError(qPrintable(QStringLiteral("%1 sub-folders").arg(children)));
            break;
        }
        // The library expects a running timer when the loop comes round or ends normally, so the
        // pause must be undone here.
        State.ResumeTiming();
    }
}
BENCHMARK(BM_ExpandFolderOf20x200_Window)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// The baseline for the expansion: the same folders fetched one by one on the same connection, with
// no widgets. Reading six fields of each row stands for the walk a window has to make.
void BM_ExpandFolderOf20x200_DirectCalls(benchmark::State& State)
{
    TBenchWorld& w = World();
    if (!w.Connected) {
        State.SkipWithError("cannot connect");
        return;
    }
    int rows = 0;
    for (auto _ : State) {
        rows = 0;
        for (const qint64 sub : w.Generated.SubFolders) {
            appserver::TClientDataSet& ds = w.Conn->PhonebookGetFolderContent(QStringLiteral("agent1"), int(sub));
            for (ds.First(); !ds.Eof(); ds.Next()) {
                // DoNotOptimize keeps the compiler from dropping reads whose results are not used.
                benchmark::DoNotOptimize(ds.FieldByName(QStringLiteral("folder_id")).AsInteger());
                benchmark::DoNotOptimize(ds.FieldByName(QStringLiteral("gui_description")).AsString());
                benchmark::DoNotOptimize(ds.FieldByName(QStringLiteral("entry_id")).AsInteger());
                benchmark::DoNotOptimize(ds.FieldByName(QStringLiteral("sn")).AsString());
                benchmark::DoNotOptimize(ds.FieldByName(QStringLiteral("givenName")).AsString());
                benchmark::DoNotOptimize(ds.FieldByName(QStringLiteral("uid")).AsString());
                ++rows;
            }
            ds.Close();
        }
    }
    // rows restarts at 0 in each round, so this checks the last one: 20 * 200 = 4000.
    if (rows != SubFolders * Entries)
        State.SkipWithError("rows missing");
}
BENCHMARK(BM_ExpandFolderOf20x200_DirectCalls)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_Select200Entries_Window(benchmark::State& State)
{
    if (!World().Connected) {
        State.SkipWithError("cannot connect");
        return;
    }
    auto w = OpenWindow();
    QTreeWidgetItem* bench = BenchNode(*w);
    if (!bench) {
        State.SkipWithError("no Bench node");
        return;
    }
    bench->setExpanded(true); // loads every sub-folder
    QTreeWidgetItem* a = Child(bench, QStringLiteral("Sub 01"));
    QTreeWidgetItem* b = Child(bench, QStringLiteral("Sub 02"));
    // Switching between two folders makes every round a real change of selection; setting the item
    // that is already current would change nothing. With odd false at first, "Sub 02" is selected
    // first, then "Sub 01". Both were loaded before the loop, so loading is not measured.
    bool odd = false;
    for (auto _ : State) {
        w->tvBooks->setCurrentItem(odd ? a : b);
        w->lvItems->viewport()->repaint();
        odd = !odd;
    }
    if (w->lvItems->topLevelItemCount() != Entries)
        State.SkipWithError("entries missing");
}
BENCHMARK(BM_Select200Entries_Window)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// The baseline for selecting a folder: only Qt's own cost of emptying, filling, sorting and
// painting, with no server and no shared world.
void BM_Select200Entries_PlainTree(benchmark::State& State)
{
    QTreeWidget list;
    list.setColumnCount(4);
    list.setColumnHidden(0, true);
    list.setRootIsDecorated(false);
    list.resize(500, 400);
    list.show();
    QPixmap pix(16, 16);
    pix.fill(Qt::darkBlue);
    const QIcon icon(pix);
    for (auto _ : State) {
        list.clear();
        for (int j = 1; j <= Entries; ++j) {
            // Building the item with the list as parent adds it and gives the list ownership;
            // clear() at the start of the next round deletes it, and that is measured too.
            auto* item = new QTreeWidgetItem(&list);
            // One arg() replaces both %1, so entry 7 reads "Given007 Sur007". The padding to three
            // digits makes the text sort below agree with the number order.
            item->setText(0, QStringLiteral("Given%1 Sur%1").arg(j, 3, 10, QLatin1Char('0')));
            item->setText(1, QStringLiteral("Given%1").arg(j, 3, 10, QLatin1Char('0')));
            item->setText(2, QStringLiteral("Sur%1").arg(j, 3, 10, QLatin1Char('0')));
            item->setText(3, QStringLiteral("u1_%1").arg(j));
            item->setIcon(0, icon);
            item->setIcon(1, icon);
        }
        list.sortItems(1, Qt::AscendingOrder);
        list.viewport()->repaint();
    }
}
BENCHMARK(BM_Select200Entries_PlainTree)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
