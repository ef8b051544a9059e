// A look at the panels beside the contacts, run by hand and by scripts/demo (under Xvfb with a
// window manager, or offscreen): Vazad's real main window logged in against the simulated
// contact-centre and application servers in this process. Another agent's message arrives, is read
// and answered in the Conversations panel; a call-back in wrap-up gets its outcome in its feedback
// panel (a comment typed into its editor, OK); a work item opens its reader. Prints what the
// simulators recorded ("messageRead", "message", "changeContactDataKey", "feedback" field by field
// with its kinds) and saves three pictures. Usage: vazad-main-panels-look [picture folder]
#include "sim/appserver/demo/VazadLook.h"
#include "agent/gui/vazad/VazadWindowU.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/registry/Registry.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/contactdata/ContactDataEditors.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/mainpanels/ConversationFrame.h"
#include "agent/gui/mainpanels/FeedbackFrame.h"
#include "agent/gui/mainpanels/WorkItemFrame.h"
#include "agent/session/QxUserU.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcInstantMessages.h"
#include "sim/ccserver/CcMessages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

using namespace vazadlook;

// Goes through the model's requests in the order they were recorded, not in the order of
// Identifiers, so the printout also shows the sequence. Identifiers must match exactly, case
// included.
void PrintRecords(const ccsim::TCcContactModel& Model, const QStringList& Identifiers)
{
    for (const ccsim::TCcRequest& r : Model.Received()) {
        if (!Identifiers.contains(r.Identifier))
            continue;
        Print(r.Identifier);
        for (const auto& [name, value] : r.Fields) {
            // A field may have no kind. It is looked up with find so that such a field still
            // prints, as name = "value" ().
            const auto kind = r.Kinds.find(name);
            Print(QStringLiteral("  %1 = \"%2\" (%3)").arg(name, value, kind == r.Kinds.end() ? QString() : kind->second));
        }
    }
}

// True once at least one such request has been recorded, however long ago. It can therefore serve
// as a WaitFor condition for the first request of a kind, but not for a second one.
bool Received(const ccsim::TCcContactModel& Model, const char* Identifier)
{
    for (const ccsim::TCcRequest& r : Model.Received())
        if (r.Identifier == QLatin1String(Identifier))
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir scratch;
    // Must run before QApplication is constructed, which is when Qt reads the platform name. The
    // scratch folder is declared first of all, so it is removed only after everything that has
    // files in it is gone.
    UseScratch(scratch);
    QApplication app(argc, argv);
    const QString folder = PictureFolder(argc, argv);

    TQxMasterLogger master{QStringLiteral("Vazad")};
    simappserver::TSimAppServer appServer;
    ccsim::TCcServer cc;
    ccsim::TCcContactModel model{cc};
    if (!StartPeers(appServer, cc, scratch)) {
        Print(QStringLiteral("the simulators did not start"));
        return 1;
    }
    appServer.Db().Exec(QStringLiteral("DELETE FROM login_messages"));
    // StartVazad hands the address of boxes to SetQxDialogs, so boxes is declared before the
    // window and outlives it.
    TQxScriptedDialogs boxes;
    TVazadWindow window;
    TMainFrm* frm = StartVazad(window, boxes);
    // StartVazad has already printed the reason, with the texts of the dialogs.
    if (!frm)
        return 1;
    frm->resize(900, 760);
    frm->show();
    WaitLoggedIn(frm);
    Print(QStringLiteral("Vazad logged in as agent1 against the simulated servers"));

    // 1. Bob's message: the panel registers behind its tab; the agent opens it, reads and answers.
    cc.Send(ccsim::InstantMessageText(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("Berg"),
                                      QStringLiteral("Lunch at noon?"), true));
    // Looks the panel up anew at each call, because it appears only while events are processed.
    // The cast gives nullptr as long as there is no panel of this type.
    auto conversations = [frm] {
        return dynamic_cast<TConversationFrm*>(frm->PanelManager()->GetPanel(QStringLiteral("Conversations"), false));
    };
    // The null test comes first and guards ListCount. WaitFor keeps the event loop running and
    // gives up after 60 seconds.
    if (!WaitFor([&] { return conversations() && conversations()->ListCount() == 1; })) {
        Print(QStringLiteral("no conversation listed"));
        return 1;
    }
    Print(QStringLiteral("a message from Bob Berg is listed: ") + conversations()->cggConversations->Cells(1, 1));
    if (TFrmAction* show = frm->Action(QStringLiteral("actConversations")))
        show->trigger();
    TConversationFrm* conv = conversations();
    // Bob's row is opened before anything is typed, so that the answer belongs to his
    // conversation.
    conv->OpenRow(conv->FirstDataRow());
    QTest::keyClicks(conv->reEntryField, QStringLiteral("Sure, at the usual place"));
    QTest::keyClick(conv->reEntryField, Qt::Key_Return);
    WaitFor([&model] { return Received(model, "message"); });
    // The read receipt is sent only after the wait for "message", so that it follows the answer it
    // refers to. The status line is then expected to fill.
    cc.Send(ccsim::MessageReadText(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("Berg")));
    WaitFor([conv] { return !conv->lblMessageStatus->text().isEmpty(); });
    Print(QStringLiteral("the conversation reads:"));
    for (const QString& line : conv->reConversationLog->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        Print(QStringLiteral("  ") + line);
    Print(QStringLiteral("status line: ") + conv->lblMessageStatus->text());
    Picture(frm, folder, QStringLiteral("vazad-conversations.png"));

    // 2. A call-back in wrap-up with its outcomes: its feedback panel, a comment, OK.
    model.SetFeedbackTypes(QStringList{"busy", "noAnswer", "reestablishLater", "endContact"}, 30);
    // Outcomes, functions and the contact are all set on the model before SendState, so that one
    // state carries them together.
    model.SetExtraFunctions({QStringLiteral("feedback"), QStringLiteral("rescheduleContact"),
                             QStringLiteral("changeContactData")});
    ccsim::TCcContact callBack;
    // The number 31 comes back in the panel name "Feedback31" and in GetCurrentContact(31) below;
    // change all three together.
    callBack.ContactId = 31;
    callBack.Status = QStringLiteral("wrapup");
    callBack.Type = QStringLiteral("callback");
    callBack.Data = {{QStringLiteral("contactSourceType"), QStringLiteral("callback")},
                     {QStringLiteral("outgoingAddress"), QStringLiteral("+4685550199")},
                     {QStringLiteral("Errand"), QStringLiteral("E1")},
                     {QStringLiteral("outcome"), QStringLiteral("lost")}};
    model.SetContacts({callBack});
    model.SendState();
    auto feedback = [frm] {
        return dynamic_cast<TFeedbackFrm*>(frm->PanelManager()->GetPanel(QStringLiteral("Feedback31"), false));
    };
    if (!WaitFor([&] { return feedback() != nullptr; })) {
        Print(QStringLiteral("no feedback panel"));
        return 1;
    }
    TFeedbackFrm* fb = feedback();
    // The outcome is picked by its displayed text, not by the key "endContact". If the text were
    // not in the list, findText would give -1, the box would be left without a selection and the
    // next line would print an empty status.
    fb->cbStatus->setCurrentIndex(fb->cbStatus->findText(QStringLiteral("End contact")));
    Print(QStringLiteral("feedback panel \"%1\", status \"%2\", OK %3 while the mandatory comment is empty")
              .arg(fb->Caption(), fb->cbStatus->currentText(), fb->btnOk->isEnabled() ? "on" : "off"));
    fb->memoFrmComment->Memo1->setFocus();
    QTest::keyClicks(fb->memoFrmComment->Memo1, QStringLiteral("Customer will call us"));
    // The edit is ended by a direct call, without moving the focus away. The request waited for
    // next is the saved comment on its way to the simulator.
    fb->EditDone();
    WaitFor([&model] { return Received(model, "changeContactDataKey"); });
    // The first wait shows that the simulator got the comment, this one that the client's own
    // contact holds it. The state of OK is read only after both. The contact is fetched on each
    // pass and may be null.
    WaitFor([frm] {
        TQxContact* c = frm->GetCurrentContact(31);
        return c && !c->GetUdataValue(QStringLiteral("comment")).isEmpty();
    });
    Print(QStringLiteral("comment typed and saved; OK %1").arg(fb->btnOk->isEnabled() ? "on" : "off"));
    fb->ScrollBox1->ensureWidgetVisible(fb->memoFrmComment);
    Picture(frm, folder, QStringLiteral("vazad-feedback-panel.png"));
    // The panel pointer is not used again after this click, since OK finishes the panel's work.
    QTest::mouseClick(fb->btnOk, Qt::LeftButton);
    WaitFor([&model] { return Received(model, "feedback"); });

    // 3. A work item: its reader with header and text.
    ccsim::TCcContact item;
    item.ContactId = 41;
    item.Type = QStringLiteral("emailserver");
    item.Data = {{QStringLiteral("media"), QStringLiteral("email")},
                 {QStringLiteral("contactSourceType"), QStringLiteral("emailserver")},
                 {QStringLiteral("subContactType"), QStringLiteral("workItem")},
                 {QStringLiteral("contentUrl"), QStringLiteral("https://example.org/tasks/41")},
                 {QStringLiteral("workItem"), QStringLiteral("Call the customer back about the delivery date.")},
                 {QStringLiteral("emailHdrSubject"), QStringLiteral("Delivery question")}};
    // Replaces what the call-back left in the model: no outcomes, two other functions, and below a
    // contact list holding only contact 41.
    model.SetFeedbackTypes(std::nullopt);
    model.SetExtraFunctions({QStringLiteral("showMail"), QStringLiteral("acceptContact")});
    model.SetContacts({item});
    model.SendState();
    // Unlike "Feedback31", this panel's name carries no contact number.
    auto reader = [frm] {
        return dynamic_cast<TWorkItemFrm*>(frm->PanelManager()->GetPanel(QStringLiteral("WorkItemReader"), false));
    };
    if (!WaitFor([&] { return reader() != nullptr; })) {
        Print(QStringLiteral("no work-item reader"));
        return 1;
    }
    Print(QStringLiteral("work item \"%1\": %2").arg(reader()->lblHeader->text(), reader()->reWorkItemText->toPlainText()));
    Picture(frm, folder, QStringLiteral("vazad-work-item.png"));

    Print(QStringLiteral("-- the simulated contact centre's record --"));
    PrintRecords(model, {QStringLiteral("messageRead"), QStringLiteral("message"), QStringLiteral("feedback")});
    // These requests are printed from the server's raw records, cut to start at the key. Without
    // the "=" form in the text, indexOf would give -1 and mid would return the whole text.
    for (const ccsim::TCcRecord& r : cc.Received())
        if (r.Identifier == QLatin1String("changeContactDataKey"))
            Print(r.Text.mid(r.Text.indexOf(QLatin1String("changeContactDataKey="))));
    // On return the locals are destroyed in reverse order: the window first, then boxes, the model
    // and both servers, and the scratch folder last.
    window.Window()->hide();
    return 0;
}
