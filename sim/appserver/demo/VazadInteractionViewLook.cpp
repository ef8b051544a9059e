// A look at the interaction view, run by hand and by scripts/demo (under Xvfb with a window
// manager, or offscreen): Vazad's real main window logged in against the simulated contact-centre
// and application servers in this process, 5,000 interactions generated. Shift+Ctrl+V opens the
// view, a customer number typed into the value and Enter search; an answered call with a search
// key runs the automatic search; a queued mail of its result is closed from the grid's menu. Prints
// the results and what the contact-centre simulator received and sent ("deleteEmails" and its
// status answer); then more than 2,000 matches with the criteria folded and unfolded; saves
// pictures. Usage: vazad-interaction-view-look [--stay] [picture folder].
// With --stay (the X check, under an X server) the keys come from the X server instead: it waits for
// Shift+Ctrl+V, puts the first criteria row on the customer number with its value focused ("view
// open"), waits for the typed value's search, shows the first row's data, focuses the result grid
// ("details shown") and stays (80 s at most) while the check reads the window over the accessibility bus.
#include "sim/appserver/demo/VazadLook.h"
#include "agent/gui/vazad/VazadWindowU.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/appserver/SimInteractionView.h"
#include "sim/ccserver/CcServer.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/registry/Registry.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/contactdata/ContactDataEditors.h"
#include "agent/gui/interaction/InteractionViewData.h"
#include "agent/gui/interaction/InteractionViewFrame.h"
#include "agent/gui/interaction/OkCancelIVCloseEmailForm.h"
#include "agent/gui/main/MainForm.h"
#include "agent/session/QxUserU.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcDeleteEmails.h"
#include "sim/ccserver/CcMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

using namespace vazadlook;

void PrintResult(TInteractionViewFrm* View)
{
    Print(QStringLiteral("  %1").arg(View->lblResult->text()));
    TQxGridFrame* g = View->cggResult;
    for (int r = 1; r < g->RowCount() && r <= 6; ++r)
        if (View->RowInteraction(r))
            Print(QStringLiteral("  %1 | %2 | %3 | %4 | %5 | %6")
                      .arg(g->Cells(1, r), g->Cells(2, r), g->Cells(3, r), g->Cells(5, r), g->Cells(6, r), g->Cells(9, r)));
}

// The X check's part: every key comes through the X server.
int StayForTheXCheck(TMainFrm* Frm)
{
    Frm->activateWindow();
    Settle(300);
    Print(QStringLiteral("ready"));
    TInteractionViewFrm* view = nullptr;
    if (!WaitFor([&] {
            view = qobject_cast<TInteractionViewFrm*>(Frm->FindMainPanel(QStringLiteral("InteractionView")));
            return view != nullptr;
        })) {
        Print(QStringLiteral("Shift+Ctrl+V opened no interaction view"));
        return 1;
    }
    Print(QStringLiteral("Shift+Ctrl+V opened \"%1\"").arg(view->Caption()));
    view->cbKey[0]->setCurrentIndex(view->cbKey[0]->findData(QStringLiteral("CustomerNo")));
    view->cbKeyChange(0);
    view->edtSearchValue[0]->setFocus();
    Settle(200);
    QWidget* f = QApplication::focusWidget();
    Print(QStringLiteral("view open; focus: ") + (f ? f->objectName() : QStringLiteral("none")));
    if (!WaitFor([view] { return !view->SearchRunning() && view->RowInteraction(1); })) {
        Print(QStringLiteral("no search ran (typed: %1)").arg(view->edtSearchValue[0]->text()));
        return 1;
    }
    Print(QStringLiteral("typed: ") + view->edtSearchValue[0]->text());
    Print(QStringLiteral("-- the typed search --"));
    PrintResult(view);
    view->cggResult->SelectRow(1);
    view->actViewInfo->trigger();
    auto* data = qobject_cast<TInteractionViewDataFrm*>(
        Frm->PanelManager()->GetPanel(QStringLiteral("InteractionViewData"), false));
    if (!data || data->Editors().isEmpty()) {
        Print(QStringLiteral("the first row's data did not show"));
        return 1;
    }
    for (TBaseControlFrm* e : data->Editors())
        Print(QStringLiteral("  %1: %2").arg(e->objectName(), e->EditorValue().left(40)));
    // The grid focused for the menu key.
    QObject::connect(view->cggResult->pumGrid, &QMenu::aboutToShow, view,
                     [] { Print(QStringLiteral("grid menu shown")); });
    view->cggResult->Grid->setFocus();
    Settle(100);
    f = QApplication::focusWidget();
    Print(QStringLiteral("focus: ") +
          (f ? QString::fromLatin1(f->metaObject()->className()) : QStringLiteral("none")));
    Settle(300);
    Print(QStringLiteral("details shown"));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 80000 && Frm->isVisible())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir scratch;
    UseScratch(scratch);
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool stay = args.removeAll(QStringLiteral("--stay")) > 0;
    const QString folder = args.value(0);
    if (!folder.isEmpty())
        QDir().mkpath(folder);

    TQxMasterLogger master{QStringLiteral("Vazad")};
    simappserver::TSimAppServer appServer;
    ccsim::TCcServer cc;
    ccsim::TCcContactModel model{cc};
    ccsim::TCcDeleteEmails closer{cc, &model};
    closer.SetQueued(504);
    if (!StartPeers(appServer, cc, scratch)) {
        Print(QStringLiteral("the simulators did not start"));
        return 1;
    }
    appServer.Db().Exec(QStringLiteral("DELETE FROM login_messages"));
    simappserver::GenerateInteractions(appServer.Db(), 5000);
    // The automatic search runs after an answered call.
    appServer.Db().Exec(QStringLiteral(
        "INSERT OR REPLACE INTO client_settings(agent_name, name, value) VALUES ('agent1', 'iv_act_aft_ans', 'on')"));
    Print(QStringLiteral("the application server holds %1 interactions")
              .arg(appServer.Db().Scalar(QStringLiteral("SELECT count(*) FROM interactions")).toInt()));
    QStringList sent;
    cc.SetOnSent([&sent](const QString& Text, bool) {
        if (Text.contains(QLatin1String("deleteEmailsStatus")))
            sent << Text;
    });
    TQxScriptedDialogs boxes;
    TVazadWindow window;
    TMainFrm* frm = StartVazad(window, boxes);
    if (!frm)
        return 1;
    frm->resize(1100, 700);
    frm->show();
    frm->activateWindow();
    WaitLoggedIn(frm);
    Print(QStringLiteral("Vazad logged in as agent1 against the simulated servers"));
    if (stay)
        return StayForTheXCheck(frm);

    // Shift+Ctrl+V opens the view.
    QTest::keyClick(frm, Qt::Key_V, Qt::ShiftModifier | Qt::ControlModifier);
    WaitFor([frm] { return frm->FindMainPanel(QStringLiteral("InteractionView")) != nullptr; });
    auto* view = qobject_cast<TInteractionViewFrm*>(frm->FindMainPanel(QStringLiteral("InteractionView")));
    if (!view) {
        Print(QStringLiteral("Shift+Ctrl+V opened no interaction view"));
        return 1;
    }
    Print(QStringLiteral("Shift+Ctrl+V opened \"%1\"").arg(view->Caption()));
    Picture(frm, folder, QStringLiteral("vazad-interaction-view-empty.png"));

    // A customer number typed into the first row's value, Enter searches.
    view->cbKey[0]->setCurrentIndex(view->cbKey[0]->findData(QStringLiteral("CustomerNo")));
    view->cbKeyChange(0);
    view->edtSearchValue[0]->setFocus();
    QTest::keyClicks(view->edtSearchValue[0], QStringLiteral("1002"));
    QTest::keyClick(view->edtSearchValue[0], Qt::Key_Return);
    WaitFor([view] { return !view->SearchRunning(); });
    Print(QStringLiteral("-- search for customer number 1002 --"));
    PrintResult(view);
    Picture(frm, folder, QStringLiteral("vazad-interaction-view-search.png"));

    // An answered call with a search key: the automatic search.
    ccsim::TCcState st;
    st.StateName = QStringLiteral("talk");
    st.Unlock = false;
    st.Functions = QStringList{QStringLiteral("dropCall")};
    st.WithContactList = true;
    ccsim::TCcContact call;
    call.ContactId = 12;
    call.Type = QStringLiteral("inbound");
    call.Data = {{QStringLiteral("media"), QStringLiteral("call")},
                 {QStringLiteral("contactSourceType"), QStringLiteral("inbound")},
                 {QStringLiteral("ivSearchKey"), QStringLiteral("CustomerNo")},
                 {QStringLiteral("ivSearchValue"), QStringLiteral("1004")}};
    st.Contacts.push_back(call);
    st.PopEvent = QStringLiteral("afterNormalAccept");
    st.PopContactId = 12;
    model.SetContacts({call});
    cc.Send(st.Text());
    WaitFor([view] { return view->ResultIsFromAutoSearch() && !view->SearchRunning(); });
    Print(QStringLiteral("-- the automatic search of the answered call 12 (CustomerNo 1004) --"));
    PrintResult(view);
    Picture(frm, folder, QStringLiteral("vazad-interaction-view-auto.png"));

    // The queued mail closed from the grid's menu.
    TQxGridFrame* g = view->cggResult;
    int row = -1;
    for (int r = 1; r < g->RowCount() && row < 0; ++r)
        if (view->RowInteraction(r) && g->Cells(6, r) == QLatin1String("C-4"))
            row = r;
    if (row < 0) {
        Print(QStringLiteral("the queued mail is not in the result"));
        return 1;
    }
    g->SelectRow(row);
    view->pumResultPopup();
    Print(QStringLiteral("menu item: %1").arg(view->miCloseContact->text()));
    view->miCloseContact->trigger();
    TOkCancelIVCloseEmailFrm* dlg = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TOkCancelIVCloseEmailFrm*>(w); d && d->isVisible())
            dlg = d;
    if (!dlg) {
        Print(QStringLiteral("no close dialog"));
        return 1;
    }
    Picture(dlg, folder, QStringLiteral("vazad-interaction-view-close-dialog.png"));
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    WaitFor([view] { return !view->ProgressBarCloseEmails->isVisible(); });
    Settle(200);
    Print(QStringLiteral("-- the simulated contact centre's record --"));
    for (const ccsim::TCcRecord& r : cc.Received())
        if (r.Identifier == QLatin1String("deleteEmails"))
            Print(QStringLiteral("recv ") + r.Text);
    for (const QString& s : sent)
        Print(QStringLiteral("sent ") + s);
    Print(QStringLiteral("-- after the status answer --"));
    PrintResult(view);
    Picture(frm, folder, QStringLiteral("vazad-interaction-view-closed.png"));

    // Every case number with "C-" (the seeded history first, then the generated ones: more than
    // 2,000, the warning), the criteria still folded since the automatic search: a picture per kind,
    // the lock, the warning beside the folded box's caption; then the generated cases, unfolded.
    view->chAdvanced->setChecked(true);
    view->chAdvancedClick();
    view->cbKey[0]->setCurrentIndex(view->cbKey[0]->findData(QStringLiteral("ivCid")));
    view->cbKeyChange(0);
    view->cbSearchOption[0]->setCurrentIndex(1);
    view->edtSearchValue[0]->setText(QStringLiteral("C-"));
    view->actSearch->trigger();
    WaitFor([view] { return !view->SearchRunning(); });
    Print(QStringLiteral("-- case numbers containing \"C-\", the criteria folded; the warning %1 --")
              .arg(view->imgWarning->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden")));
    PrintResult(view);
    Picture(frm, folder, QStringLiteral("vazad-interaction-view-history.png"));
    view->edtSearchValue[0]->setText(QStringLiteral("GC-"));
    view->actSearch->trigger();
    WaitFor([view] { return !view->SearchRunning(); });
    view->ToggleSearchBox();
    Print(QStringLiteral("-- every generated case, the criteria unfolded; the warning %1 --")
              .arg(view->imgWarning->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden")));
    PrintResult(view);
    Picture(frm, folder, QStringLiteral("vazad-interaction-view-many.png"));
    window.Window()->hide();
    return sent.isEmpty() ? 1 : 0;
}
