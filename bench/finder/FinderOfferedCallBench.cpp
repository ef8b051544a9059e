// An offered call in the universal finder over the simulated server's directory of 50,000 persons
// (agents, an address book and the "ad" directory), whose called party ("ufSearchKeyCalledPart"
// "Ani") is one person; against a reference measured in the same run, in turns of ten calls each:
//  - the finder: from the simulator writing the state that offers the call, through the main
//    window's refresh of the finder (as it does on a new active contact), the automatic number
//    search and its replies, to the single hit marked with the call information (the call's
//    origin and number) painted: the paints still pending then run before the clock stops.
//  - reference: the same state reaching the agent core (the real agent object and GUI port) and the
//    same number search then sent through its people finder, the replies parsed into persons held;
//    measured from the same write to the last part held.
// Between calls the call ends and the finder settles (its marked-person timer runs out and the
// server has answered what it sent), untimed.
// p50/p95 of each; target: the finder's p95 at most 1.5 times the reference's.
//
// Usage: bench_finder_offered [blocks] (ten blocks of ten calls each unless given).

#include "agent/core/PeopleFinderU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/gui/finder/FinderAutoSearchU.h"
#include "agent/gui/finder/UniFinderFrame.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/model/ContactU.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/appserver/SimAppServerDb.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcDirectory.h"
#include "sim/ccserver/CcServer.h"

#include "bench/support/StateLatency.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace ixotest;
using namespace benchsupport;

namespace
{

const char* const Surnames[] = {"Bergman", "Lindqvist", "Holm", "Nordin", "Dahl"};
const char* const Given[] = {"Anna", "Bo", "Carin", "Dan", "Eva", "Filip", "Greta", "Hans", "Ida", "Jon"};
const char* const Sources[] = {"agent", "phonebook", "ad"};
// The called party's number as the call carries it, and as the directory holds it.
const char* const Ani = "+46855599999";
const char* const HitNumber = "0855599999";

// 50,000 persons in three sources, one of them ("ad" person "hit") with the called number.
void Fill(ccsim::TCcDirectory& D)
{
    for (int i = 0; i < 50000; ++i) {
        const QString source = QString::fromLatin1(Sources[i % 3]);
        const bool hit = i == 25001;
        ccsim::TCcPerson p{source,    hit ? QStringLiteral("hit") : QStringLiteral("p%1").arg(i),
                           QString(), QString(),
                           {},        {},
                           {},        {}};
        p.Attributes = {
            {QStringLiteral("givenName"), hit ? QStringLiteral("Hedda") : QString::fromLatin1(Given[i % 10])},
            {QStringLiteral("sn"), QString::fromLatin1(Surnames[(i / 3) % 5])},
            {QStringLiteral("telephoneNumber"),
             hit ? QString::fromLatin1(HitNumber) : QStringLiteral("+46 8 %1").arg(100000 + i)},
            {QStringLiteral("mobile"), QStringLiteral("+46 70 %1").arg(200000 + i)},
            {QStringLiteral("mail"), QStringLiteral("p%1@example.com").arg(i)}};
        if (source == QLatin1StringView("agent")) {
            p.Attributes[QStringLiteral("isRegistered")] =
                (i % 2) ? QStringLiteral("1") : QStringLiteral("0");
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
class TPaintCount : public QObject
{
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

double P95(std::vector<std::int64_t> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : double(V[std::min(V.size() - 1, std::size_t(0.95 * double(V.size())))]);
}

// Runs the GUI thread's events until Done, for at most a minute (a hang guard).
bool PumpUntil(const std::function<bool()>& Done)
{
    const std::int64_t until = NowUs() + 60'000'000;
    while (!Done()) {
        if (NowUs() > until)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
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
    ccsim::TCcContactModel model{server};
    // When the simulator wrote each offering state.
    TSendTimes offered;
    server.SetOnWriting([&offered](const QString& Text) {
        if (Text.contains(QLatin1StringView("ufSearchKeyCalledPart")))
            offered.Add();
    });
    if (!server.Listen())
        return 1;
    FakeAgentWorld w;
    auto agent = std::make_unique<TQxAgent>(w.Facades());
    SetQxAgent(agent.get());
    if (!ConnectAgentToServer(*agent, server)) {
        std::printf("the agent did not connect\n");
        return 1;
    }
    // When the last search reply reached the main window's hook and when its handling ended.
    std::int64_t replyIn = 0, replyOut = 0;
    w.Main.OnSearchResult = [&](const MSearchResult& M) {
        replyIn = NowUs();
        PeopleFinder().DispatchReply(M.SearchId(), M.PersonList(), M.Source(), M.UcDirectoryName(),
                                     M.ResultComplete(), M.LastPart(), M.ResultCode());
        replyOut = NowUs();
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
    panel->sgAttCallInfo1->viewport()->installEventFilter(&paints);

    // The main window's part: a new active contact refreshes the finder (for the finder's turns).
    bool finderTurn = false;
    int refreshedFor = 0;
    // Where the time goes: the state in the agent core (the finder refreshed), the finder's refresh,
    // the last search reply in and handled, the hit marked.
    std::int64_t stateAt = 0, markedAt = 0;
    std::vector<std::int64_t> finderState, finderMarked, refState, refreshUs, lastIn, lastOut, refIn;
    const auto activeId = [&] { return agent->ActiveContact() ? agent->ActiveContact()->ContactId() : 0; };
    w.Main.AfterSetContactData = [&] {
        if (finderTurn && activeId() != refreshedFor) {
            refreshedFor = activeId();
            stateAt = NowUs();
            panel->RefreshData(true);
            refreshUs.push_back(NowUs() - stateAt);
        }
    };

    int contactId = 1000;
    std::size_t offers = 0;
    const auto offer = [&] {
        ccsim::TCcContact c;
        c.ContactId = ++contactId;
        c.Type = QStringLiteral("inbound");
        c.Data << qMakePair(QStringLiteral("media"), QStringLiteral("call"))
               << qMakePair(QStringLiteral("contactSourceType"), QStringLiteral("inbound"))
               << qMakePair(QStringLiteral("CallSource"), QStringLiteral("external"))
               << qMakePair(QStringLiteral("ufSearchKeyCalledPart"), QStringLiteral("Ani"))
               << qMakePair(QStringLiteral("Ani"), QString::fromLatin1(Ani));
        model.SetContacts({c});
        model.SendState();
    };
    // The call ends; the finder forgets it and its marked-person timer runs out.
    const auto hangUp = [&] {
        model.SetContacts({});
        model.SendState();
        if (!PumpUntil([&] { return agent->ActiveContact() == nullptr; }))
            return false;
        panel->RefreshData(true);
        refreshedFor = 0;
        if (!PumpUntil([&] { return !panel->tmrMarkedPerson->isActive(); }))
            return false;
        // The server answers in order: once a small search is answered, so are the requests the
        // finder sent for the marked person, which would otherwise delay the next call's search.
        bool answered = false;
        PeopleFinder().Find(
            QStringLiteral("bench.barrier"),
            [&](const QString&, TQxObjectList&, TPersonDataSource, const QString&, bool, bool Final, int) {
                answered = answered || Final;
            },
            TPeopleFinder::CreateQuery(QStringLiteral("recordId"), QStringLiteral("hit"), mtEquals), opAnd,
            {}, QStringLiteral("ad"), {}, QString(), QString(), {}, {}, {}, {}, {}, pqsNone, true, true,
            false);
        const bool done = PumpUntil([&] { return answered; });
        PeopleFinder().CancelSearch(QStringLiteral("bench.barrier"));
        return done;
    };

    std::vector<std::int64_t> finderLat, refLat;
    // The hit marked and the call shown in the call information (its origin and number).
    const auto marked = [&] {
        const TPerson* p = panel->MarkedPerson();
        return p && p->RecordID() == QLatin1StringView("hit") && panel->pbxSearch->isHidden() &&
               panel->sgAttCallInfo1->Cells(1, 0) == QLatin1StringView(Ani);
    };
    const auto finderCall = [&] {
        finderTurn = true;
        clockMs += 2000;
        const int before = paints.Count;
        offer();
        // Marked, the call information painted at least once, then the paints still pending.
        markedAt = 0;
        const bool done = PumpUntil([&] {
            if (!markedAt && marked())
                markedAt = NowUs();
            return markedAt && paints.Count > before;
        });
        QApplication::processEvents();
        const std::int64_t end = NowUs();
        finderTurn = false;
        const std::int64_t start = offered.At(offers++);
        if (!done || start < 0) {
            std::printf("the finder did not mark the called party\n");
            return false;
        }
        finderLat.push_back(end - start);
        finderState.push_back(stateAt - start);
        finderMarked.push_back(markedAt - start);
        lastIn.push_back(replyIn - start);
        lastOut.push_back(replyOut - start);
        return hangUp();
    };

    // The reference: the same state reaching the agent core, then the automatic search's request.
    std::vector<std::unique_ptr<TQxObject>> persons;
    int finals = 0;
    std::size_t held = 0;
    const auto referenceCall = [&] {
        persons.clear();
        finals = 0;
        offer();
        const int id = contactId;
        if (!PumpUntil([&] { return activeId() == id; }))
            return false;
        const std::int64_t active = NowUs();
        auto fields = std::make_unique<TMetaList>();
        const QString number = NormaliseCalledNumber(QString::fromLatin1(Ani));
        for (const QString& f : AutoSearchPhoneFields())
            TPeopleFinder::AddToQuery(*fields, f, number, mtEnds, false);
        PeopleFinder().Find(
            QStringLiteral("bench.reference"),
            [&](const QString&, TQxObjectList& P, TPersonDataSource, const QString&, bool, bool Final, int) {
                while (P.Count() > 0)
                    persons.emplace_back(P.ExtractByIndex(0));
                if (Final)
                    ++finals;
            },
            std::move(fields), opOr, {}, QString(), {}, QString(), QString(), {}, {}, {}, {}, {}, pqsNone,
            true, true, false);
        const bool done = PumpUntil([&] { return finals >= 3; });
        const std::int64_t end = NowUs();
        const std::int64_t start = offered.At(offers++);
        PeopleFinder().CancelSearch(QStringLiteral("bench.reference"));
        if (!done || start < 0) {
            std::printf("the reference search did not end (%d last parts)\n", finals);
            return false;
        }
        refLat.push_back(end - start);
        refState.push_back(active - start);
        refIn.push_back(replyIn - start);
        held = persons.size();
        return hangUp();
    };

    // Warm-up, then the turns.
    if (!finderCall() || !referenceCall()) {
        std::printf("the warm-up call did not finish\n");
        return 1;
    }
    // Both requests as the server read them (the search ids aside, they are to be the same).
    QStringList asked;
    for (const auto& m : server.Received())
        if (m.Identifier == QLatin1StringView("searchUserInfo"))
            asked << m.Text;
    for (const QString& a : asked.mid(std::max<qsizetype>(0, asked.size() - 2)))
        std::printf("sent: %s\n",
                    qPrintable(QString(a).replace(QLatin1Char('\n'), QLatin1Char(' ')).left(600)));
    finderLat.clear();
    refLat.clear();
    finderState.clear();
    finderMarked.clear();
    refState.clear();
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < 10; ++i)
            if (!finderCall())
                return 1;
        for (int i = 0; i < 10; ++i)
            if (!referenceCall())
                return 1;
    }
    const TStats f = Stats(finderLat), r = Stats(refLat);
    const double f95 = P95(finderLat), r95 = P95(refLat);
    std::printf(
        "offered call, called party by \"Ani\", 50,000 persons in three sources, %zu + %zu calls in turns "
        "of ten:\n",
        finderLat.size(), refLat.size());
    std::printf(
        "  reference (state in the agent core, search parsed, %zu held): p50 %8.0f us  p95 %8.0f us\n", held,
        r.P50, r95);
    std::printf(
        "  finder (state written to the hit marked, call information painted): p50 %8.0f us  p95 %8.0f us  "
        "(p95 ratio %.2f, target <= 1.5)\n",
        f.P50, f95, r95 > 0 ? f95 / r95 : 0.0);
    std::printf("  medians from the write: state in the agent core %.0f us (reference) / %.0f us (finder), "
                "hit marked "
                "%.0f us\n",
                Stats(refState).P50, Stats(finderState).P50, Stats(finderMarked).P50);
    std::printf("  medians: the finder's refresh for the new call %.0f us; the last search reply from the "
                "write %.0f us "
                "(reference) / %.0f us (finder), handled by the finder at %.0f us\n",
                Stats(refreshUs).P50, Stats(refIn).P50, Stats(lastIn).P50, Stats(lastOut).P50);
    delete panel;
    agent.reset();
    SetQxAgent(nullptr);
    PublishAgentUserView(nullptr);
    return 0;
}
