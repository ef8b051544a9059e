// A look at the campaign agent's windows, run by scripts/demo (under Xvfb with a window manager,
// or offscreen): Vazad's real main window logged in against the simulated contact-centre and
// application servers in this process. The statistics panel and the personal campaign records
// window open beside Vazad with the seeded records; a record's comment is changed in place; the
// dialer panel's menu connects to a seeded dialer campaign of the simulated dialer and its button
// confirms it. Prints what the simulators recorded ("connectDialer", "dialerConnectionVerified",
// the changed record) and saves three pictures. Usage: vazad-campaigns-look [picture folder]
#include "sim/appserver/demo/VazadLook.h"
#include "agent/gui/vazad/VazadWindowU.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcDialer.h"
#include "sim/ccserver/CcServer.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/campaigns/DialerCampaignFrame.h"
#include "agent/gui/campaigns/PCROverviewForm.h"
#include "agent/gui/main/MainForm.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/AgentPCRU.h"
#include "agent/session/QxUserU.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxRegistryU.h"
#include "QxCommon/SysUtilsU.h"
#include "platform/registry/Registry.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace
{
using namespace vazadlook;

QString Stamp(double Time)
{
    return DateTimeToQDateTime(Time).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir scratch;
    UseScratch(scratch);
    QApplication app(argc, argv);
    // --stay (the X check): afterwards the records window closed, "ready", and the range of the
    // time line printed at every change until the window has moved it twice (80 s at most).
    const bool stay = argc > 1 && QByteArray(argv[1]) == "--stay";
    const QString folder = stay ? PictureFolder(argc - 1, argv + 1) : PictureFolder(argc, argv);

    TQxMasterLogger master{QStringLiteral("Vazad")};
    simappserver::TSimAppServer appServer;
    ccsim::TCcServer cc;
    if (!StartPeers(appServer, cc, scratch)) {
        Print(QStringLiteral("the simulators did not start"));
        return 1;
    }
    appServer.Db().Exec(QStringLiteral("DELETE FROM login_messages"));
    // The contact centre's contacts and its dialer with the seeded campaigns ("Spring", "Winter").
    ccsim::TCcContactModel contacts{cc};
    ccsim::TCcDialer dialerSim{cc, contacts};
    // Records of today and the next days, one of them due.
    const QDateTime now = QDateTime::currentDateTime();
    auto at = [&now](int Days, int Hour) {
        return QDateTime(now.date().addDays(Days), QTime(Hour, 0)).toString(QStringLiteral("yyyyMMdd HH:mm:ss"));
    };
    appServer.Db().Exec(QStringLiteral(
        "DELETE FROM outbound_records; DELETE FROM outbound_record_states;"
        "INSERT INTO outbound_records(record_id, campaign_name, agent_name, start_time, comment) VALUES"
        " ('r1', 'Spring', 'agent1', '%1', 'Asked for a call back'),"
        " ('r2', 'Winter', 'agent1', '%2', 'Interested in the winter offer'),"
        " ('r3', 'Spring', 'agent1', '%3', 'Second try'),"
        " ('r4', 'Winter', 'agent1', '%4', 'Being called');"
        "INSERT INTO outbound_record_states(record_id, campaign_name, status) VALUES ('r4', 'Winter', 'active');")
                            .arg(at(-1, 9), at(0, 15), at(2, 10), at(1, 11)));
    TQxScriptedDialogs boxes;
    TVazadWindow window;
    TMainFrm* frm = StartVazad(window, boxes);
    if (!frm)
        return 1;
    frm->move(40, 40);
    frm->resize(420, 700);
    frm->show();
    WaitLoggedIn(frm);
    Print(QStringLiteral("Vazad logged in as agent1 against the simulated servers"));

    // The figures of the day and the records window beside Vazad.
    frm->Action(QStringLiteral("actStatistics"))->trigger();
    frm->Action(QStringLiteral("actOpenPCROverview"))->trigger();
    TPCROverviewFrm* pcr = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TPCROverviewFrm*>(w))
            pcr = f;
    if (!pcr || !WaitFor([pcr] { return pcr->sgToDo->rowCount() == 4; })) {
        Print(QStringLiteral("no records window"));
        return 1;
    }
    for (int r = 0; r < pcr->sgToDo->rowCount(); ++r)
        Print(QStringLiteral("record row %1: %2 | %3 | %4")
                  .arg(r)
                  .arg(pcr->sgToDo->item(r, 0)->text(), pcr->sgToDo->item(r, 1)->text(),
                       pcr->sgToDo->item(r, 2)->text()));
    pcr->ZoomFixed(0);
    Picture(frm, folder, QStringLiteral("vazad-campaigns-records.png"), true, 400);
    // The records window on its own, at one day.
    if (!folder.isEmpty() && pcr->grab().save(QDir(folder).filePath(QStringLiteral("vazad-campaigns-records-window.png"))))
        Print(QStringLiteral("picture: ") + QDir(folder).filePath(QStringLiteral("vazad-campaigns-records-window.png")));

    // The second record's comment changed in place (F2, text, Enter).
    pcr->sgToDo->setFocus();
    pcr->sgToDo->setCurrentCell(1, 2);
    QTest::keyClick(pcr->sgToDo, Qt::Key_F2);
    pcr->edtComment->setText(QStringLiteral("Call at three, ask for Anna"));
    QTest::keyClick(pcr->edtComment, Qt::Key_Return);
    Settle(200);

    // The dialer panel: the campaigns in its menu, a campaign chosen, the connection confirmed.
    cc.Send(dialerSim.State(false).Text());
    WaitFor([frm] { return frm->PanelManager()->GetPanel(QStringLiteral("DialerCampaign"), false) != nullptr; });
    auto* dialer =
        dynamic_cast<TDialerCampaignFrm*>(frm->PanelManager()->GetPanel(QStringLiteral("DialerCampaign"), false));
    if (!dialer) {
        Print(QStringLiteral("no dialer panel"));
        return 1;
    }
    // The server's service and domain status: the dialer's campaigns fill the menu.
    frm->Agent()->Send(std::make_unique<MGetServiceDomainStatus>());
    WaitFor([dialer] { return dialer->pmCampaigns->actions().size() >= 2; });
    QStringList menu;
    for (QAction* a : dialer->pmCampaigns->actions())
        menu << a->text();
    Print(QStringLiteral("dialer menu: ") + menu.join(QStringLiteral(" / ")));
    for (QAction* a : dialer->pmCampaigns->actions())
        if (a->objectName() == QLatin1String("Spring"))
            a->trigger();
    WaitFor([dialer] { return dialer->btnDialerConnectionEst->isEnabled(); });
    Picture(frm, folder, QStringLiteral("vazad-campaigns-dialer-connecting.png"), true, 400);
    dialer->btnDialerConnectionEst->click();
    WaitFor([dialer] { return dialer->pnlStatistics->isVisibleTo(dialer); });
    Print(QStringLiteral("dialer panel: ") + dialer->Caption());
    Picture(frm, folder, QStringLiteral("vazad-campaigns-dialer.png"), true, 400);

    Print(QStringLiteral("-- the simulated contact centre's record --"));
    for (const ccsim::TCcRecord& r : cc.Received())
        if (r.Identifier == QLatin1String("connectDialer") || r.Identifier == QLatin1String("dialerConnectionVerified"))
            Print(r.Identifier + QStringLiteral(": ") + r.Text.left(160));
    Print(QStringLiteral("-- the simulated application server's record --"));
    for (const QString& l : appServer.Received())
        if (l.startsWith(QStringLiteral("pcr ")))
            Print(l);
    if (!stay)
        return 0;

    // The dialer's live figures, read by their labels.
    dialerSim.CampInfo(3, 7);
    WaitFor([dialer] { return dialer->lblReadyAgentsValue->text() == QLatin1String("7"); });
    Print(QStringLiteral("dialer figures: %1 ready, %2 calls")
              .arg(dialer->lblReadyAgentsValue->text(), dialer->lblNumDialerCallsValue->text()));
    // The records' first and last start, against which the check reads the time line's range.
    {
        QList<double> starts;
        for (int r = 0; r < pcr->sgToDo->rowCount(); ++r)
            if (const TPCRItem* item = pcr->RowRecord(r))
                starts << item->StartTime();
        std::sort(starts.begin(), starts.end());
        if (!starts.isEmpty())
            Print(QStringLiteral("records from %1 to %2").arg(Stamp(starts.first()), Stamp(starts.last())));
    }
    pcr->close();
    frm->activateWindow();
    Settle(300);
    Print(QStringLiteral("ready"));
    // Until the records window, once shown, is closed again (or 150 s): its range at every change,
    // its comment editor shown and hidden, and every record change the server receives.
    QElapsedTimer t;
    t.start();
    bool shown = false;
    bool wasShown = false;
    bool editing = false;
    bool overview = false;
    double min = -1;
    double max = -1;
    qsizetype changes = appServer.Received().size();
    while (t.elapsed() < 150000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (pcr->isVisible() != shown) {
            shown = pcr->isVisible();
            Print(shown ? QStringLiteral("records window shown") : QStringLiteral("records window hidden"));
            min = pcr->Range().Min;
            max = pcr->Range().Max;
            if (shown)
                Print(QStringLiteral("range %1 to %2").arg(Stamp(min), Stamp(max)));
            if (!shown && wasShown)
                break;
            wasShown = wasShown || shown;
        }
        if (shown && (pcr->Range().Min != min || pcr->Range().Max != max)) {
            if (pcr->Range().Max - pcr->Range().Min == max - min)
                Print(QStringLiteral("range moved %1 hours").arg(std::lround((pcr->Range().Min - min) * 24)));
            min = pcr->Range().Min;
            max = pcr->Range().Max;
            Print(QStringLiteral("range %1 to %2").arg(Stamp(min), Stamp(max)));
        }
        if (!overview) {
            if (auto* panel = frm->PanelManager()->GetPanel(QStringLiteral("AgentStatusOverview"), false);
                panel && panel->isVisible()) {
                overview = true;
                Print(QStringLiteral("status overview shown"));
            }
        }
        if (pcr->edtComment->isVisible() != editing) {
            editing = pcr->edtComment->isVisible();
            Print(editing ? QStringLiteral("comment editor shown: ") + pcr->edtComment->text()
                          : QStringLiteral("comment editor hidden"));
        }
        const QStringList received = appServer.Received();
        for (; changes < received.size(); ++changes)
            if (received.at(changes).startsWith(QStringLiteral("pcr ")))
                Print(QStringLiteral("record changed: ") + received.at(changes));
    }
    return wasShown && !shown ? 0 : 1;
}
