// A look at the schedule-new-contact and my-contacts panels, run by hand and by scripts/demo (under
// Xvfb with a window manager, or offscreen): Vazad's real main window logged in against the
// simulated contact-centre and application servers in this process. An inbound call is rescheduled
// through the schedule panel (route, comment, OK), which sends the call-back and drops the call;
// the finished call is then looked at in My contacts with its details. Prints what the simulators
// recorded (the call-back field by field with its kinds, the drop) and the My contacts row, and
// saves two pictures. Usage: vazad-contact-views-look [picture folder]
#include "sim/appserver/demo/VazadLook.h"
#include "agent/gui/vazad/VazadWindowU.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/registry/Registry.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/contactdata/ContactDataEditors.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/main/MyContactsFrame.h"
#include "agent/gui/main/ScheduleNewContactFrame.h"
#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/model/ContactU.h"
#include "agent/session/QxUserU.h"
#include "gui/dialogs/DateTimePickerU.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcMessages.h"


#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

using namespace vazadlook;


} // namespace

// Plays one agent's handling of an inbound call from end to end, with the servers and the real
// main window in the same process. The simulated contact centre delivers the call, the schedule
// panel is filled in and confirmed, and the requests the model received are printed; then the
// finished call is opened in the contacts list. The steps depend on each other: the servers and
// their rows come before the login, the login before the call, and the call must be gone from the
// agent before the list is read. Waiting on conditions between the steps lets the messages of both
// sides be handled. The exit code is 0 only if the details are open at the end.
int main(int argc, char** argv)
{
    // Declared first and so destroyed last, after the servers and the window that run while the
    // folder is in use.
    QTemporaryDir scratch;
    UseScratch(scratch);
    QApplication app(argc, argv);
    const QString folder = PictureFolder(argc, argv);

    TQxMasterLogger master{QStringLiteral("Vazad")};
    simappserver::TSimAppServer appServer;
    ccsim::TCcServer cc;
    // Built on cc, so it must come after it and is destroyed before it.
    ccsim::TCcContactModel model{cc};
    if (!StartPeers(appServer, cc, scratch)) {
        Print(QStringLiteral("the simulators did not start"));
        return 1;
    }
    // The table is emptied before the login, so no stored login message is there when Vazad
    // starts.
    appServer.Db().Exec(QStringLiteral("DELETE FROM login_messages"));
    // Four display keys for inbound contacts of this agent. Ani and Cid also occur in the call's
    // data below, while Errand and comment have no value there. The doubled quote in the last text
    // is SQL's way of writing one apostrophe.
    appServer.Db().Exec(QStringLiteral(
        "INSERT INTO panel_keys(agent_name, contact_source_type, udata_key, gui_description, data_entry_principle, lines) "
        "VALUES ('agent1', 'inbound', 'Ani', 'Caller number', 'optional', 1),"
        "('agent1', 'inbound', 'Cid', 'Customer id', 'optional', 1),"
        "('agent1', 'inbound', 'Errand', 'Errand', 'optional', 1),"
        "('agent1', 'inbound', 'comment', 'What the customer asked about, in the agent''s words', 'optional', 2)"));
    TQxScriptedDialogs boxes;
    TVazadWindow window;
    TMainFrm* frm = StartVazad(window, boxes);
    if (!frm)
        return 1;
    frm->resize(760, 640);
    frm->show();
    WaitLoggedIn(frm);
    Print(QStringLiteral("Vazad logged in as agent1 against the simulated servers"));

    ccsim::TCcContact call;
    call.ContactId = 12;
    call.Type = QStringLiteral("inbound");
    call.Data << qMakePair(QStringLiteral("contactSourceType"), QStringLiteral("inbound"))
              << qMakePair(QStringLiteral("customerAddressSrv"), QStringLiteral("+46 8-555 0102"))
              << qMakePair(QStringLiteral("Ani"), QStringLiteral("+4685550102"))
              << qMakePair(QStringLiteral("Cid"), QStringLiteral("CUST-4711"))
              << qMakePair(QStringLiteral("customerName"), QStringLiteral("Carl Dahl"));
    model.SetContacts({call});
    // SetContacts only fills the model; sending the state is the separate step after which the
    // wait below can succeed.
    model.SendState();
    // The pointer is tested first, because there is no active contact until the message has been
    // handled.
    WaitFor([frm] { return frm->GetActiveContact() && frm->GetActiveContact()->ContactId() == 12; });
    Print(QStringLiteral("inbound call 12 from +46 8-555 0102 is active; the agent reschedules it"));

    frm->actRescheduleContactExecute();
    auto* schedule = qobject_cast<TScheduleNewContactFrm*>(frm->FindMainPanel(QStringLiteral("ScheduleNewContact")));
    if (!schedule) {
        Print(QStringLiteral("no schedule panel"));
        return 1;
    }
    // The entry is chosen by its shown text, so its position in the list does not matter.
    schedule->cbDomain->setCurrentIndex(schedule->cbDomain->findText(QStringLiteral("Call-back queue")));
    // The end is set relative to the start by 2 * 3600 = 7200 seconds: a start at 10:15 gives
    // 12:15.
    schedule->dtpStopTime->setTime(schedule->dtpStartTime->time().addSecs(2 * 3600));
    // Only editors that are memo fields take the text; the cast gives null for the other kinds and
    // they are left as they are.
    for (TBaseControlFrm* e : schedule->Editors())
        if (auto* memo = qobject_cast<TMemoFrm*>(e))
            memo->Memo1->setPlainText(QStringLiteral("Wants the invoice explained"));
    // Taken before OK is clicked, while the panel still shows what was filled in.
    Picture(frm, folder, QStringLiteral("vazad-schedule-new-contact.png"));
    QTest::mouseClick(schedule->btnOk, Qt::LeftButton);
    // The received requests are searched again at each check, since new ones arrive while waiting.
    WaitFor([&model] {
        for (const ccsim::TCcRequest& r : model.Received())
            if (r.Identifier == QLatin1String("dropCall"))
                return true;
        return false;
    });
    Print(QStringLiteral("-- the simulated contact centre's record --"));
    for (const ccsim::TCcRequest& r : model.Received()) {
        if (r.Identifier != QLatin1String("addCallback") && r.Identifier != QLatin1String("dropCall")
            && r.Identifier != QLatin1String("pauseAgent"))
            continue;
        Print(r.Identifier);
        for (const auto& [name, value] : r.Fields) {
            // Kinds are kept apart from the values and found by field name. A field without a kind
            // prints empty brackets at its end.
            const auto kind = r.Kinds.find(name);
            // The three texts are put in by one arg call, so a value that itself contains "%3" is
            // printed as it is and not filled in.
            Print(QStringLiteral("  %1 = \"%2\" (%3)").arg(name, value, kind == r.Kinds.end() ? QString() : kind->second));
        }
    }

    // The dropped call has left the agent: My contacts lists it, and its details are looked at.
    WaitFor([frm] { return frm->GetActiveContact() == nullptr && frm->MyContactsList()->Count() == 1; });
    // The name given here has to match the one looked up next, which is how the panel is found
    // again.
    frm->PanelManager()->RegisterPanel(MainPanelFactory(TMainPanelKind::mpkMyContacts), QStringLiteral("MyContacts"),
                                       nullptr, ppRRBal, true);
    auto* my = qobject_cast<TMyContactsFrm*>(frm->FindMainPanel(QStringLiteral("MyContacts")));
    if (!my) {
        Print(QStringLiteral("no my-contacts panel"));
        return 1;
    }
    Settle(200);
    TQxGridFrame* grid = my->cggMyContacts;
    Print(QStringLiteral("-- My contacts --"));
    // Row 0 is left out, and a row whose object is not a contact of this type is skipped because
    // the cast gives null.
    for (int r = 1; r < grid->RowCount(); ++r)
        if (auto* c = dynamic_cast<TMyContactsContact*>(grid->QxObjects(r)))
            Print(QStringLiteral("  contact %1: start time %2, identification %3").arg(c->ContactId()).arg(grid->Cells(1, r),
                                                                                                             grid->Cells(2, r)));
    Picture(frm, folder, QStringLiteral("vazad-my-contacts.png"));
    // The double-click goes to the viewport, the widget that receives a scrolling view's mouse
    // events, and cell rectangles are in its coordinates. Column 1 of row 1 is the first row
    // printed above, and the click should open its details, which the return value checks.
    QTest::mouseDClick(grid->Grid->viewport(), Qt::LeftButton, {}, grid->Grid->CellRect(1, 1).center());
    for (TBaseControlFrm* e : my->DetailEditors())
        Print(QStringLiteral("  %1: %2").arg(e->Label()->text(), e->EditorValue()));
    Picture(frm, folder, QStringLiteral("vazad-my-contacts-details.png"));
    window.Window()->hide();
    return my->DetailsOpen() ? 0 : 1;
}
