// A look at the universal finder's tabs, agent filter and search fields, run by hand and by
// scripts/demo (under Xvfb with a window manager, or offscreen): Vazad's real main window logged in
// against the simulated contact-centre and application servers (with the directory) in this
// process. The finder opens on its Person tab, "berg" is searched, the agent filter is checked in
// its wide form with the queue level chosen, a search field is locked and the configuration the
// panel saves is printed. Saves two pictures. Usage: vazad-finder-look [picture folder]
#include "sim/appserver/demo/VazadLook.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/finder/ExLabelEditU.h"
#include "agent/gui/finder/FinderShapeU.h"
#include "agent/gui/finder/UniFinderFrame.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/session/QxUserU.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcDirectory.h"
#include "sim/ccserver/CcServer.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vazadlook;

int main(int argc, char** argv)
{
    QTemporaryDir scratch;
    UseScratch(scratch);
    QApplication app(argc, argv);
    const QString folder = PictureFolder(argc, argv);

    TQxMasterLogger master{QStringLiteral("Vazad")};
    simappserver::TSimAppServer appServer;
    // The directory outlives the server, whose thread answers from it until it stops.
    std::unique_ptr<ccsim::TCcDirectory> people;
    ccsim::TCcServer cc;
    ccsim::TCcContactModel model{cc};
    if (!StartPeers(appServer, cc, scratch)) {
        Print(QStringLiteral("the simulators did not start"));
        return 1;
    }
    // The directory beside the application server's phone books.
    people = std::make_unique<ccsim::TCcDirectory>(appServer.Db().Handle(), &appServer.Db().Lock());
    if (people->PersonCount() == 0)
        people->SeedFixture();
    people->Install(cc);
    appServer.Db().Exec(QStringLiteral("DELETE FROM login_messages"));
    TQxScriptedDialogs boxes;
    TVazadWindow window;
    TMainFrm* frm = StartVazad(window, boxes);
    if (!frm)
        return 1;
    frm->resize(1100, 820);
    frm->show();
    WaitLoggedIn(frm);
    Print(QStringLiteral("Vazad logged in as agent1 against the simulated servers"));

    // 1. The finder on its Person tab; "berg" searched.
    if (TFrmAction* open = frm->Action(QStringLiteral("actUnifinder")))
        open->trigger();
    TUniFinderFrm2* finder = nullptr;
    if (!WaitFor([&] { return (finder = frm->findChild<TUniFinderFrm2*>()) != nullptr; })) {
        Print(QStringLiteral("the finder did not open"));
        return 1;
    }
    // The function area opened as the user opens it (Ctrl+Y, the arrow button), the finder in it.
    const auto shown = [&] {
        return finder->isVisible() && finder->height() >= 300 &&
               finder->mapTo(frm, QPoint(0, finder->height())).y() <= frm->height();
    };
    WaitFor([&] { return finder->isVisible(); });
    if (frm->PanelManager()->GuiMode() == gmMin)
        if (TFrmAction* expand = frm->Action(QStringLiteral("actChangePMGuiMode")))
            expand->trigger();
    // The window as the user drags it taller: the area opens at the height the main window
    // computes (about 400 pixels on this screen), below the finder's least height.
    Settle(500);
    if (!shown())
        frm->resize(std::max(frm->width(), 1000), 860);
    if (!WaitFor(shown)) {
        Print(QStringLiteral("the finder did not show at a usable size (%1 x %2)")
                  .arg(finder->width())
                  .arg(finder->height()));
        return 1;
    }
    Settle(300);
    Print(QStringLiteral("window %1 x %2, finder %3 x %4")
              .arg(frm->width())
              .arg(frm->height())
              .arg(finder->width())
              .arg(finder->height()));
    QStringList tabs;
    for (int i = 0; i < finder->pcTabs->count(); ++i)
        tabs << finder->pcTabs->tabText(i);
    Print(QStringLiteral("tabs: ") + tabs.join(QStringLiteral(", ")) + QStringLiteral("; shown: ") +
          finder->pcTabs->tabText(finder->pcTabs->currentIndex()));
    QStringList fields;
    for (const TExLabelEdit* e : finder->FieldEdits())
        fields << e->Caption();
    Print(QStringLiteral("search fields: ") + fields.join(QStringLiteral(", ")));
    const auto searching = [finder] {
        return !finder->pbxSearch->isHidden() || !finder->Sources().Busy().IsEmpty();
    };
    finder->sbfFind->setFocus();
    QTest::keyClicks(finder->sbfFind, QStringLiteral("berg"));
    QTest::keyClick(finder->sbfFind, Qt::Key_Return);
    WaitFor([&] { return finder->qxgPersons->RowCount() > 1 && !searching(); });
    Print(QStringLiteral("\"berg\" found %1 rows:").arg(finder->qxgPersons->RowCount() - 1));
    for (int r = 1; r < finder->qxgPersons->RowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < std::min(5, finder->qxgPersons->Grid->ColCount()); ++c)
            cells << finder->qxgPersons->Cells(c, r);
        Print(QStringLiteral("  ") + cells.join(QStringLiteral(" | ")));
    }
    Picture(frm, folder, QStringLiteral("vazad-finder-2-tabs.png"));

    // 2. The agent filter in its wide form, the queue level chosen by a press on its label.
    finder->sbfFind->clear();
    finder->dgbQxFilter->setChecked(true);
    WaitFor([&] { return !searching(); });
    QTest::mousePress(finder->lblQueue2, Qt::LeftButton, {}, QPoint(2, 2));
    WaitFor([&] { return finder->FilterLevel() == 2 && !searching(); });
    finder->rbOnlyReady->click();
    WaitFor([&] { return !searching(); });
    Print(QStringLiteral("filter (%1 form): %2, %3, %4; level %5")
              .arg(finder->Maximized() ? QStringLiteral("wide") : QStringLiteral("narrow"),
                   finder->rbAll->text(), finder->rbLoggedIn->text(), finder->rbOnlyReady->text())
              .arg(finder->FilterLevel()));
    Print(QStringLiteral("filter hint: ") + finder->lblFilterHint->text());
    Print(QStringLiteral("queue frame highlighted: ") + (finder->shpQ2_r->PenColor() == finder->LineColor()
                                                             ? QStringLiteral("yes")
                                                             : QStringLiteral("no")));
    Print(QStringLiteral("agents listed: %1").arg(finder->qxgPersons->RowCount() - 1));
    Picture(frm, folder, QStringLiteral("vazad-finder-3-agent-filter.png"));

    // 3. A locked search field and the configuration the panel saves.
    if (!finder->FieldEdits().isEmpty()) {
        finder->FieldEdits().first()->SetText(QStringLiteral("Sales"));
        finder->FieldEdits().first()->SetLocked(true);
    }
    finder->SaveConfig();
    Print(QStringLiteral("saved search fields: ") + finder->Config().Fields.value_or(QString()));
    // Vazad closes as at the end of a session: its window hidden, then freed with the peers.
    frm->hide();
    QApplication::processEvents();
    return 0;
}
