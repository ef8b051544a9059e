// The current-contacts grid rebuilt from a received contact list: SetContactData of 10 contacts
// with 12 data columns until the grid has painted (offscreen), against filling a QTableWidget
// with the same texts and painting it. Medians over N rounds (300 unless given), both in the
// same run. Usage: bench_maingrid [N]
#include "agent/link/AgentMessagesU.h"
#include "agent/core/QxAgentU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "gui/grid/Grids.h"
#include "agent/gui/main/MainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Contacts = 10;
constexpr int Columns = 12;

// State and the column definitions in main both take their names from here, so the two agree on
// each key.
QString Key(int C) { return QStringLiteral("key%1").arg(C); }
// The round's serial is part of the text, so a round never repeats the texts of the one before:
// contact 2, column 3 in round 7 gives "Value 2.3 #7".
QString Value(int Contact, int C, int Serial) { return QStringLiteral("Value %1.%2 #%3").arg(Contact).arg(C).arg(Serial); }

QString State(int Serial)
{
    QStringList items;
    for (int c = 1; c <= Contacts; ++c) {
        QStringList data = {QStringLiteral("contactSourceType=\"inbound\"")};
        for (int k = 0; k < Columns; ++k)
            data << Key(k) + QStringLiteral("=\"") + Value(c, k, Serial) + QLatin1Char('"');
        // The two-argument arg() fills %2 and %3 in one pass, so the joined data is not searched
        // for place markers again.
        items << QStringLiteral("[(contactId=%1~udataChanged=true~contactStatus=%2~currentContactsType=inbound~assocType=notAllowed)~(%3)]")
                     .arg(c)
                     .arg(c == 1 ? "active" : "parked", data.join(QLatin1Char('~')));
    }
    return QStringLiteral(R"({[event~ok~"F"]~agentGUIState=[(stateName="talk"~unLock=false)~contactList=[%1]]})")
        .arg(items.join(QLatin1Char('~')));
}

class BenchFrm : public TMainFrm {
public:
    void Attach(TQxAgent* Agent) { FAgent = Agent; }
};

// Sorts a copy, so the caller's values keep their order. An even count gives the upper of the two
// middle values: of 300 rounds, the one at index 150. No rounds give 0.
double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V[V.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 300;
    QTemporaryDir scratch;
    qputenv("IXO_REGISTRY_HKCU", (scratch.path() + QStringLiteral("/HKCU.reg")).toUtf8());
    qputenv("IXO_REGISTRY_HKLM", (scratch.path() + QStringLiteral("/HKLM.reg")).toUtf8());

    ixotest::FakeAgentWorld world;
    TQxAgent agent(world.Facades(false));
    BenchFrm frm;
    frm.Attach(&agent);
    auto keys = std::make_unique<TCSTCurrentKeysList>();
    keys->CurrentContactsPosWidth().assign(Columns, 70);
    for (int k = 0; k < Columns; ++k)
        keys->SetCurrentKey(QStringLiteral("inbound"), k, Key(k), QStringLiteral("Key %1").arg(k));
    frm.SetContactDataDefinitions(std::move(keys), std::make_unique<TCSTContactDataPanelKeysList>(),
                                  std::make_unique<TValueSetList>(), std::make_unique<TContactDataGuiNameList>());
    frm.resize(1100, 400);
    frm.show();

    QTableWidget table(Contacts, 3 + Columns);
    table.resize(1100, 200);
    table.show();
    // Handles the events of the first showing now, so that they do not fall into the first timed
    // round.
    app.processEvents();

    std::vector<double> ours, plain;
    for (int i = 0; i < n; ++i) {
        // Parsing is the link's cost, not the grid's: done before the clock runs.
        auto parsed = TParser().ParseMessage(State(i));
        // msg is given a raw pointer while parsed keeps the ownership, so parsed stays in scope
        // for the whole round.
        MState msg(nullptr, parsed.get());
        std::unique_ptr<TContactList> list = msg.ExtractContactList();
        QElapsedTimer t;
        t.start();
        frm.SetContactData(std::move(list));
        // repaint() paints before it returns; update() would only queue the painting and leave it
        // outside the measured time.
        frm.CurrentContactsGrid()->repaint();
        ours.push_back(double(t.nsecsElapsed()) / 1000.0);

        t.restart();
        for (int r = 0; r < Contacts; ++r) {
            // setItem takes ownership of the new item and deletes the one it replaces, so from the
            // second round on that removal is timed too.
            table.setItem(r, 2, new QTableWidgetItem(QStringLiteral("External")));
            for (int k = 0; k < Columns; ++k)
                table.setItem(r, 3 + k, new QTableWidgetItem(Value(r + 1, k, i)));
        }
        table.viewport()->repaint();
        plain.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    const double a = Median(ours), b = Median(plain);
    std::printf("grid rebuild, %d contacts x %d columns, %d rounds:\n", Contacts, Columns, n);
    std::printf("  QTableWidget fill and paint: median %8.0f us\n", b);
    std::printf("  SetContactData until painted: median %8.0f us  (ratio %.2f, target <= 2)\n", a, b > 0 ? a / b : 0.0);
    // The window is declared after the agent and so destroyed before it; with the pointer cleared
    // here, it goes down with no agent attached.
    frm.Attach(nullptr);
    return 0;
}
