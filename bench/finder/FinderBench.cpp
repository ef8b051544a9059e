// The universal finder's people search over the simulated server's directory of 50,000 persons
// (agents, an address book and the "ad" directory; 200 hits per source in parts of 50), against a
// reference measured in the same run, in turns of ten searches each:
//  - the finder: the search box holds a surname, the search button is pressed; measured from the
//    press to the result grid painted after the last part of every source arrived (the paints
//    still pending then run before the clock stops).
//  - reference: the same "searchUserInfo" sent through the agent core (the real agent object, GUI
//    port and people finder), its replies parsed into persons held by the enquirer; measured from
//    the call to the last part held.
// p50/p95 of each; target: the finder's p95 at most 1.5 times the reference's.
//
// Usage: bench_finder [blocks] (ten blocks of ten searches each unless given).

#include "agent/core/PeopleFinderU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/gui/finder/UniFinderFrame.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/model/ContactU.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/appserver/SimAppServerDb.h"
#include "sim/ccserver/CcDirectory.h"
#include "sim/ccserver/CcServer.h"

#include "bench/support/StateLatency.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace ixotest;
using namespace benchsupport;

namespace {

const char* const Surnames[] = {"Bergman", "Lindqvist", "Holm", "Nordin", "Dahl"};
const char* const Given[] = {"Anna", "Bo", "Carin", "Dan", "Eva", "Filip", "Greta", "Hans", "Ida", "Jon"};
const char* const Sources[] = {"agent", "phonebook", "ad"};

// 50,000 persons in three sources; every fifth person of each source is a "Bergman".
void Fill(ccsim::TCcDirectory& D)
{
    for (int i = 0; i < 50000; ++i) {
        const QString source = QString::fromLatin1(Sources[i % 3]);
        ccsim::TCcPerson p{source, QStringLiteral("p%1").arg(i), QString(), QString(), {}, {}, {}, {}};
        // The first 500 "ad" persons are the presence part's result.
        const bool pella = i % 3 == 2 && i / 3 < 500;
        p.Attributes = {{QStringLiteral("givenName"), pella ? QStringLiteral("Pella") : QString::fromLatin1(Given[i % 10])},
                        {QStringLiteral("sn"), QString::fromLatin1(Surnames[(i / 3) % 5])},
                        {QStringLiteral("telephoneNumber"), QStringLiteral("+46 8 %1").arg(100000 + i)},
                        {QStringLiteral("mobile"), QStringLiteral("+46 70 %1").arg(200000 + i)},
                        {QStringLiteral("mail"), QStringLiteral("p%1@example.com").arg(i)}};
        if (source == QLatin1StringView("agent")) {
            p.Attributes[QStringLiteral("isRegistered")] = (i % 2) ? QStringLiteral("1") : QStringLiteral("0");
            p.Attributes[QStringLiteral("agentStatus")] = QStringLiteral("ready");
        }
        D.AddPerson(p);
    }
    ccsim::TCcDirectorySettings s;
    s.PartSize = 50;
    s.Cap = 200;
    s.EverySource = {QStringLiteral("agent"), QStringLiteral("phonebook"), QStringLiteral("ad")};
    D.SetSettings(s);
}

// Counts the paints of a widget.
class TPaintCount : public QObject {
public:
    int Count = 0;

protected:
    bool eventFilter(QObject* O, QEvent* E) override
    {
        if (E->type() == QEvent::Paint)
            ++Count;
        return QObject::eventFilter(O, E);
    }
};

bool PumpUntil(const std::function<bool()>& Done)
{
    const std::int64_t until = NowUs() + 60'000'000;
    while (!Done()) {
        if (NowUs() > until)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double P95(std::vector<std::int64_t> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : double(V[std::min(V.size() - 1, std::size_t(0.95 * double(V.size())))]);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int blocks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    TTempHives hives;

    auto view = std::make_shared<TAgentUserView>();
    view->UserName = QStringLiteral("agent9");
    view->AttendanceSystem = QStringLiteral("ad");
    PublishAgentUserView(view);
    simappserver::TSimAppServerDb db;
    ccsim::TCcDirectory directory{db.Handle(), &db.Lock()};
    Fill(directory);
    ccsim::TCcServer server;
    directory.Install(server);
    if (!server.Listen())
        return 1;
    FakeAgentWorld w;
    auto agent = std::make_unique<TQxAgent>(w.Facades());
    SetQxAgent(agent.get());
    if (!ConnectAgentToServer(*agent, server)) {
        std::printf("the agent did not connect\n");
        return 1;
    }
    w.Main.OnSearchResult = [](const MSearchResult& M) {
        PeopleFinder().DispatchReply(M.SearchId(), M.PersonList(), M.Source(), M.UcDirectoryName(),
                                     M.ResultComplete(), M.LastPart(), M.ResultCode());
    };

    std::int64_t clockMs = 100000;
    TFinderSession s;
    s.UserName = QStringLiteral("agent9");
    s.AttendanceSystem = QStringLiteral("ad");
    s.CanUse = [](const QString&) { return true; };
    s.Send = [&](std::unique_ptr<TQxMessage> M) { agent->Send(std::move(M)); };
    s.SendLockAndWait = [&](std::unique_ptr<TQxMessage> M) { return agent->SendLockAndWait(std::move(M)); };
    s.NowMs = [&] { return clockMs; };
    s.ActiveContact = [&] { return agent->ActiveContact(); };
    s.Contacts = [&] { return agent->CurrentContactList(); };
    auto* panel = new TUniFinderFrm2(nullptr, s);
    panel->OnCreate();
    panel->Initialize();
    panel->resize(1000, 700);
    panel->show();
    TPaintCount paints;
    panel->qxgPersons->Grid->viewport()->installEventFilter(&paints);
    const auto searching = [&] { return !panel->pbxSearch->isHidden() || !panel->Sources().Busy().IsEmpty(); };

    // One finder search: the press to the grid painted after the last part.
    int rows = 0;
    int painted = 0;
    std::vector<std::int64_t> finderLat, refLat;
    const auto finderSearch = [&](const QString& Text) {
        clockMs += 2000; // past the one-second gate
        panel->sbfFind->setText(Text);
        QApplication::processEvents();
        const std::int64_t t0 = NowUs();
        panel->pbnQuickFindClick();
        if (!PumpUntil([&] { return !searching(); })) {
            std::printf("the finder's search did not end\n");
            return false;
        }
        // The paints the last part asked for (an update of the rows in view; rows added below
        // the view ask for none) are done once the posted events have run.
        const int before = paints.Count;
        QApplication::processEvents();
        painted += paints.Count > before ? 1 : 0;
        finderLat.push_back(NowUs() - t0);
        rows = panel->qxgPersons->RowCount() - 1;
        return true;
    };
    // The same request through the agent core, source "" (every source): done when the last part
    // of each of the three sources is held.
    int held = 0;
    std::vector<std::unique_ptr<TQxObject>> persons;
    int finals = 0;
    const auto referenceSearch = [&](const QString& Text) {
        // The finder's query for one word: five fields begin with it, joined by "or"; only ready
        // agents (the agent filter's login state).
        auto fields = std::make_unique<TMetaList>();
        for (const char* f : {"sn", "givenName", "extension", "telephoneNumber", "mail"})
            TPeopleFinder::AddToQuery(*fields, QString::fromLatin1(f), Text, mtBegins, false);
        persons.clear();
        finals = 0;
        const std::int64_t t0 = NowUs();
        PeopleFinder().Find(QStringLiteral("bench.reference"),
                            [&](const QString&, TQxObjectList& P, TPersonDataSource, const QString&, bool, bool Final,
                                int) {
                                while (P.Count() > 0)
                                    persons.emplace_back(P.ExtractByIndex(0));
                                if (Final)
                                    ++finals;
                            },
                            std::move(fields), opOr, {}, QString(), QString(), QString(), QString(), {}, {}, {}, {},
                            {}, pqsNone, true, true, false);
        if (!PumpUntil([&] { return finals >= 3; })) {
            std::printf("the reference search did not end (%d last parts)\n", finals);
            return false;
        }
        refLat.push_back(NowUs() - t0);
        held = int(persons.size());
        PeopleFinder().CancelSearch(QStringLiteral("bench.reference"));
        return true;
    };

    // Warm-up, then the turns.
    const QString text = QStringLiteral("Bergman");
    if (!finderSearch(text) || !referenceSearch(text)) {
        std::printf("the warm-up search did not finish\n");
        return 1;
    }
    // Both requests as the server read them (the search ids aside, they are to be the same).
    QStringList asked;
    for (const auto& m : server.Received())
        if (m.Identifier == QLatin1StringView("searchUserInfo"))
            asked << m.Text;
    for (const QString& a : asked.mid(std::max<qsizetype>(0, asked.size() - 2)))
        std::printf("sent: %s\n", qPrintable(QString(a).replace(QLatin1Char('\n'), QLatin1Char(' ')).left(600)));
    finderLat.clear();
    refLat.clear();
    painted = 0;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < 10; ++i)
            if (!finderSearch(text))
                return 1;
        for (int i = 0; i < 10; ++i)
            if (!referenceSearch(text))
                return 1;
    }
    const TStats f = Stats(finderLat), r = Stats(refLat);
    const double f95 = P95(finderLat), r95 = P95(refLat);
    const std::size_t searches = finderLat.size();
    const int searchRows = rows;

    // The presence part: a 500-row result ("Pella", the directory's cap raised), a reply of 500
    // fresher copies of its persons merged until painted, against RefreshAllRows and a paint.
    // Both end with a paint of the grid (a reply that changes nothing asks for none).
    ccsim::TCcDirectorySettings wide = directory.Settings();
    wide.Cap = 500;
    directory.SetSettings(wide);
    if (!finderSearch(QStringLiteral("Pella")))
        return 1;
    const int presenceRows = panel->qxgPersons->RowCount() - 1;
    TQxObjectList reply;
    reply.SetOwnsObjects(true);
    for (int r = presenceRows; r >= 1; --r)
        if (TPerson* p = panel->RowPerson(r))
            reply.AddObject(p->RecordID(), p->ClonePerson().release());
    std::vector<std::int64_t> mergeLat, refreshLat;
    int mergePaints = 0, refreshPaints = 0;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < 10; ++i) {
            const std::int64_t t0 = NowUs();
            const int before = paints.Count;
            panel->SetUserPresence(&reply, dsAD, true, 0, QString());
            QApplication::processEvents();
            panel->qxgPersons->Grid->viewport()->repaint();
            mergeLat.push_back(NowUs() - t0);
            mergePaints += paints.Count > before ? 1 : 0;
        }
        for (int i = 0; i < 10; ++i) {
            const std::int64_t t0 = NowUs();
            const int before = paints.Count;
            panel->RefreshAllRows();
            QApplication::processEvents();
            panel->qxgPersons->Grid->viewport()->repaint();
            refreshLat.push_back(NowUs() - t0);
            refreshPaints += paints.Count > before ? 1 : 0;
        }
    }

    std::printf("finder search, 50,000 persons in three sources, 200 hits each in parts of 50, %zu + %zu searches "
                "in turns of ten:\n",
                searches, refLat.size());
    std::printf("  grid painted after the search ended in %d of %zu searches\n", painted, searches);
    std::printf("  reference (agent core, persons held, %d):  p50 %8.0f us  p95 %8.0f us\n", held, r.P50, r95);
    std::printf("  finder (button to grid painted, %d rows): p50 %8.0f us  p95 %8.0f us  (p95 ratio %.2f, target <= "
                "1.5)\n",
                searchRows, f.P50, f95, r95 > 0 ? f95 / r95 : 0.0);
    const TStats m = Stats(mergeLat), rr = Stats(refreshLat);
    std::printf("presence reply of %d persons into a %d-row result, %zu + %zu in turns of ten:\n", reply.Count(),
                presenceRows, mergeLat.size(), refreshLat.size());
    std::printf("  RefreshAllRows and paint:  p50 %8.0f us  (painted %d times)\n", rr.P50, refreshPaints);
    std::printf("  merged until painted:      p50 %8.0f us  (painted %d times; median ratio %.2f, target <= 1.5)\n", m.P50,
                mergePaints, rr.P50 > 0 ? m.P50 / rr.P50 : 0.0);
    delete panel;
    agent.reset();
    SetQxAgent(nullptr);
    PublishAgentUserView(nullptr);
    return 0;
}
