// The interaction view's search over the real agent object and agent user, logged in to the
// simulated contact-centre and application servers over loopback, with 100,000 generated
// interactions, measured in turns against the plain read of the dataset with the same parameters
// (the dataset opened as the view opens it, every field of every row read):
// - a search returning the newest 2,000 rows (code 4): from Search to the grid painted;
// - searches by a contact-data key with varied values (a few rows each): p99 of each side.
// The simulator's query plan of the key search is printed (it should use the indexes).
// Usage: bench_interactionview [rounds of the large search (20)] [key searches (300)]
#include "agent/gui/interaction/InteractionViewFrame.h"

#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServers.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/AgentDataModule.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/QxMainFrmIntf.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PanelManagerU.h"
#include "platform/appserver/ClientDataSet.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/appserver/SimInteractionView.h"
#include "sim/ccserver/CcServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Fills in the real search form, times it from the trigger to the painted grid, and then times a
// bare read of the dataset with the parameters the form just used. This small main frame lets the
// panel run without the program's real window: its lookups find nothing and it offers a plain
// widget. The order of set-up matters: environment and program parameters first, then servers and
// data, the log-in, the main frame pointer and last the panel. In each round the form must search
// before the reference read, which takes its parameters from the form. Quantile turns the
// collected times into the printed figures.
class QuietMain : public IQxMainFrm {
public:
    TContactDataPanelKey* GetPanelKey(const QString&, int) override { return nullptr; }
    TContactDataPanelKey* GetPanelKey(const QString&, const QString&) override { return nullptr; }
    int GetPanelKeyCount(const QString&) override { return 0; }
    bool GetHasValueSet(const QString&) override { return false; }
    TValueSet* GetValueSet(const QString&) override { return nullptr; }
    TQxContact* GetCurrentContact(int) override { return nullptr; }
    TQxContact* GetActiveContact() override { return nullptr; }
    QWidget* Widget() override { return &Window; }
    bool IsVisible() override { return true; }
    void PostCloseRequest() override {}
    // Deletion waits for the event loop, so an object can ask for its own removal from inside one
    // of its handlers.
    void DestroyObject(QObject* Object) override { Object->deleteLater(); }
    QWidget Window;
};

double Quantile(std::vector<double> V, double Q)
{
    // Without this, size() - 1 would wrap round to a huge unsigned number, for instance when the
    // program is run with 0 rounds.
    if (V.empty())
        return 0;
    std::sort(V.begin(), V.end());
    return V[std::min(V.size() - 1, size_t(Q * double(V.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin while it is constructed. No
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    const int searches = argc > 2 ? std::atoi(argv[2]) : 300;
    QTemporaryDir dir;
    // Set before the first registry use below, so the run works on hive files in a temporary
    // folder that is removed when main ends.
    qputenv("IXO_REGISTRY_HKCU", QFile::encodeName(dir.filePath(QStringLiteral("HKCU.reg"))));
    qputenv("IXO_REGISTRY_HKLM", QFile::encodeName(dir.filePath(QStringLiteral("HKLM.reg"))));
    TQxUser::SetProgramParameters(QStringList());
    TAgentRegistry().AddConnection(QStringLiteral("Conn"));
    simappserver::TSimAppServer appServer;
    ccsim::TCcServer cc;
    appServer.Start();
    simappserver::GenerateInteractions(appServer.Db(), 100000);
    if (!cc.Listen())
        return 1;
    ixotest::FakeAgentWorld w;
    ixotest::FakeSessionDialogs dialogs;
    // Declared after the servers and the fake world, so it is destroyed before them.
    std::unique_ptr<TQxAgent> agent;
    TAgentUser* user = nullptr;
    if (!ixotest::LogInToSimServers(w.Facades(), dialogs, agent, user, appServer, cc)) {
        std::fprintf(stderr, "could not log in\n");
        return 1;
    }
    QuietMain main;
    SetMainFrm(&main);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* mgr = new TPanelManager;
    // The layout hands the manager to the window as its child, so the window deletes it.
    layout->addWidget(mgr);
    window.resize(1000, 700);
    mgr->Initialize(2);
    // The window has to be visible: repaint does nothing on a hidden widget, and the paint would
    // be missing from the view's times.
    window.show();
    auto* view = qobject_cast<TInteractionViewFrm*>(
        mgr->RegisterPanel(PanelClass<TInteractionViewFrm>(), QStringLiteral("InteractionView"), nullptr, ppRRBal, true));

    // Runs one search through the form's widgets and returns milliseconds. The key is chosen
    // before the option and the value, because cbKeyChange runs in between and may act on that
    // row.
    auto search = [&](const QString& Key, const QString& Value, bool Contains) {
        view->chAdvanced->setChecked(Contains);
        // setChecked does not emit clicked, so the handler is called by hand.
        view->chAdvancedClick();
        view->cbKey[0]->setCurrentIndex(view->cbKey[0]->findData(Key));
        view->cbKeyChange(0);
        if (Contains)
            view->cbSearchOption[0]->setCurrentIndex(1);
        view->edtSearchValue[0]->setText(Value);
        // Started after the form is filled in, so the widget work above is not counted.
        QElapsedTimer t;
        t.start();
        view->actSearch->trigger();
        // The search finishes through the event loop, so events must be processed here. The 5 ms
        // is an upper bound on one pass and not a sleep: the call returns as soon as nothing is
        // pending.
        while (view->SearchRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        view->cggResult->Grid->viewport()->repaint();
        return double(t.nsecsElapsed()) / 1e6;
    };
    // The reference side: binds the given parameters, opens the dataset and reads it to the end.
    // Closing, fetching the parameters and binding them all count towards the time. Rows returns
    // the number of records read.
    auto reference = [&](const QList<QPair<QString, QVariant>>& Params, int& Rows) {
        QElapsedTimer t;
        t.start();
        appserver::TClientDataSet& cds = AppSrvConn()->DM().cdsIVInteractionGet;
        cds.Close();
        cds.FetchParams();
        // A name the dataset does not know is passed over.
        for (const auto& p : Params)
            if (appserver::TParam* param = cds.Params().FindParam(p.first)) {
                // Clear removes the value; SetBound then marks the parameter as supplied, so null
                // goes as a deliberate value.
                if (p.second.isNull()) {
                    param->Clear();
                    param->SetBound(true);
                } else {
                    param->SetValue(p.second);
                }
            }
        cds.Open();
        // The caller passes the same variable in every round, so the count starts again here.
        Rows = 0;
        // Adding up the text lengths makes use of every field that is read; the sum itself is not
        // reported.
        qsizetype chars = 0;
        for (cds.First(); !cds.Eof(); cds.Next(), ++Rows)
            for (int f = 0; f < cds.FieldCount(); ++f)
                chars += cds.Fields(f).AsString().size();
        cds.Close();
        (void)chars;
        return double(t.nsecsElapsed()) / 1e6;
    };

    // The large search: every generated case number contains "GC-".
    std::vector<double> view2000, ref2000;
    int rows = 0;
    for (int i = 0; i < rounds; ++i) {
        view2000.push_back(search(QStringLiteral("ivCid"), QStringLiteral("GC-"), true));
        ref2000.push_back(reference(view->CurrentParameters(), rows));
    }
    // The floor of 0.001 ms avoids a division by zero when no round was run. The row count is the
    // last round's.
    std::printf("2,000-row search (%s; reference %d rows): median %.1f ms, reference median %.1f ms, ratio %.2f "
                "(limit 1.5)\n",
                qPrintable(view->lblResult->text()), rows, Quantile(view2000, 0.5), Quantile(ref2000, 0.5),
                Quantile(view2000, 0.5) / std::max(0.001, Quantile(ref2000, 0.5)));

    // Key searches with varied values.
    std::vector<double> viewKey, refKey;
    for (int i = 0; i < searches; ++i) {
        // Steps of 97 spread the keys out: 0, 97, 194 and so on. The default 300 searches end at
        // 29003, below 30000, so no value comes twice.
        const QString value = QString::number((i * 97) % 30000);
        viewKey.push_back(search(QStringLiteral("CustomerNo"), value, false));
        refKey.push_back(reference(view->CurrentParameters(), rows));
    }
    std::printf("key searches (%d, %d rows the last): median %.1f ms, reference median %.1f ms; p99 %.1f ms, "
                "reference p99 %.1f ms, ratio %.2f (limit 1.5)\n",
                searches, rows, Quantile(viewKey, 0.5), Quantile(refKey, 0.5), Quantile(viewKey, 0.99),
                Quantile(refKey, 0.99),
                Quantile(viewKey, 0.99) / std::max(0.001, Quantile(refKey, 0.99)));
    // The key search as the simulator runs it (SimInteractionView.cpp's form).
    const auto plan = appServer.Db().Query(QStringLiteral(
        "EXPLAIN QUERY PLAN SELECT i.interaction_id FROM interactions i WHERE (NULL IS NULL OR i.orgarea_name = "
        "NULL) AND i.interaction_id IN (SELECT interaction_id FROM interaction_udata WHERE udata_key = 'CustomerNo' "
        "AND udata_value = '42') ORDER BY i.ivInteractionTimeStart DESC, i.interaction_id DESC LIMIT 2000"));
    // In SQLite's plan rows the last column is the readable step and those before it are numbers,
    // so the last one is printed.
    std::printf("the simulator's plan of a key search:\n");
    for (const auto& r : plan.Rows)
        std::printf("  %s\n", qPrintable(r.back().toString()));
    // The global pointer must not outlive the local object it points to.
    SetMainFrm(nullptr);
    return 0;
}
