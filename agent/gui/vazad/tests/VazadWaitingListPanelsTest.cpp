// The waiting lists, the merged waiting list, the login-specific queues, the DTMF pad and the SMS
// panel as Vazad's window opens them, logged in against the simulated contact-centre and
// application servers: subscriptions with their keys, announcements shown bold and counted in the
// caption, plain after 30 ticks, an ask recorded by the server and a refusal, the merged list's
// subscriptions as the queues change, digits sent after the pause and on Close, SMS to several
// numbers, and queues logged in and out; the server's clock ahead of the workstation's as the
// waiting list, the feedback panel and the schedule panel read it.
//
// Timers run by their handlers (RedrawTimerTimer, EditDoneTimerTimer).
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/main/ScheduleNewContactFrame.h"
#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/gui/mainpanels/FeedbackFrame.h"
#include "agent/gui/phone/DTMFFrame.h"
#include "agent/gui/phone/SmsFrame.h"
#include "agent/gui/waitinglists/DomainStateFrame.h"
#include "agent/gui/waitinglists/MergedWaitingListFrame.h"
#include "agent/gui/waitinglists/WaitingListCoreU.h"
#include "agent/gui/waitinglists/WaitingListFrame.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "agent/model/ContactDataGridInfoU.h"
#include "agent/model/ContactU.h"
#include "agent/session/CurrentUserU.h"
#include "agent/session/QxUserU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PanelManagerU.h"
#include "gui/typing/RichEditU.h"
#include "QxCommon/LogMaskU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcMessages.h"
#include "sim/ccserver/CcWaitingListModel.h"
#include "sim/ccserver/CcWaitingLists.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDirIterator>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QTimer>
#include <QToolButton>

#include <optional>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadWaitingListPanelsTestFile {

using namespace ixotest;

namespace {

QString Stamp(int SecondsAgo)
{
    return QDateTime::currentDateTime().addSecs(-SecondsAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

class VazadWaitingListPanels : public TVazadWindowTest {
protected:
    void SetUp() override
    {
        TVazadWindowTest::SetUp();
        // The mail panels' request, not the waiting lists' model: answered with an unlocking state.
        Peers.Cc.SetHandler(QStringLiteral("deleteEmails"),
                            [this](ccsim::TCcSession& S, const TVevodavevMsg&) { S.Send(Model.StateText(true)); });
    }

    void State(const QStringList& Functions)
    {
        Model.SetExtraFunctions(Functions);
        Model.SendState();
        ASSERT_TRUE(waitFor([&] { return Frm->Agent()->GetFuncIsActive(StringToAgentFunction(Functions.last())); }));
    }
    TBasePanel* Panel(const QString& Id) const { return Frm->PanelManager()->GetPanel(Id, false); }
    // A contact arrives in the server's waiting list of Domain (announced to a subscriber).
    void Announce(int Id, const QString& Domain, const QList<QPair<QString, QString>>& Data)
    {
        ccsim::TCcWaitingContact c;
        c.ContactId = Id;
        c.Domain = Domain;
        c.Data = Data;
        Lists.Arrive(c);
    }
    static void Render(QWidget* W)
    {
        W->resize(600, 400);
        (void)W->grab();
    }

    ccsim::TCcWaitingLists Lists{Peers.Cc, Model};
};

TEST_F(VazadWaitingListPanels, AQueueListSubscribesShowsNewContactsBoldAndAsksForTheChosenOne)
{
    Start();
    State({QStringLiteral("askForContact")});
    Frm->OpenDomain(QStringLiteral("d_support"), QStringLiteral("Support queue"));
    auto* list = qobject_cast<TWaitingListFrm*>(Panel(QStringLiteral("d_support")));
    ASSERT_TRUE(list);
    // The server records a request before its handler runs: wait for the subscription itself.
    ASSERT_TRUE(waitFor([&] { return !Lists.Subscriptions().empty(); }));
    const std::vector<ccsim::TCcSubscription> subs = Lists.Subscriptions();
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].Domain, QStringLiteral("d_support"));
    for (const char* key : {"Errand", "customerName", "colourTime", "Target", "media", "subContactType", "workItemSource"})
        EXPECT_TRUE(subs[0].Keys.contains(QLatin1String(key))) << key;
    // The column captions: the colour box has none, Target is the list's own.
    TQxGridFrame* grid = list->sgContacts;
    ASSERT_EQ(grid->ColCount(), 4);
    EXPECT_EQ(grid->Captions(0), QStringLiteral("Errand"));
    EXPECT_EQ(grid->Captions(2), QString());
    EXPECT_EQ(grid->Captions(3), QStringLiteral("Waiting list"));

    // The domain's thresholds (30/60): one just in, one 100 s over.
    Announce(11, QStringLiteral("d_support"), {{QStringLiteral("Errand"), QStringLiteral("B-2")},
                                                {QStringLiteral("colourTime"), Stamp(10)},
                                                {QStringLiteral("media"), QStringLiteral("call")}});
    Announce(12, QStringLiteral("d_support"), {{QStringLiteral("Errand"), QStringLiteral("A-1")},
                                                {QStringLiteral("colourTime"), Stamp(100)},
                                                {QStringLiteral("media"), QStringLiteral("call")}});
    ASSERT_TRUE(waitFor([&] { return list->ContactCount() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->Caption(), QStringLiteral("Support queue (2)"));
    EXPECT_EQ(grid->Cells(3, 1), QStringLiteral("Support queue"));
    EXPECT_EQ(list->FindContact(11)->CurrentColour(), 0x0053C40Bu);
    EXPECT_EQ(list->FindContact(12)->CurrentColour(), 0x000000CCu);
    // Bold for 30 s from the first paint.
    Render(list);
    EXPECT_EQ(list->FindContact(11)->Timestamp(), 30);
    for (int i = 0; i < 30; ++i)
        list->RedrawTimerTimer();
    EXPECT_EQ(list->Caption(), QStringLiteral("Support queue"));
    EXPECT_FALSE(list->FindContact(11)->New());

    // The ask refused: grey, the bold gone, and the failure report (the refusal names the contact)
    // caps the grey look at 30 s.
    Model.Script(QStringLiteral("askForContact"), ccsim::TCcAnswerKind::Refuse, QStringLiteral("alreadyBooked"), 1);
    QWidget* editor = nullptr;
    list->GridCellEdit(0, grid->RowOf(list->FindContact(12)), editor);
    EXPECT_FALSE(editor);
    ASSERT_TRUE(list->FindContact(12));
    EXPECT_TRUE(list->FindContact(12)->AskedFor());
    EXPECT_FALSE(list->FindContact(12)->New());
    EXPECT_EQ(list->FindContact(12)->Timestamp(), 30);
    EXPECT_FALSE(list->ContactHasBeenRetrieved());
    // Asked again: the server offers it and takes it off the list inside the wait.
    list->GridCellEdit(0, grid->RowOf(list->FindContact(12)), editor);
    EXPECT_FALSE(list->FindContact(12));
    EXPECT_TRUE(list->ContactHasBeenRetrieved());
    EXPECT_EQ(Model.ContactData(12, QStringLiteral("distribution")), QStringLiteral("pull"));
    const QString ask = Sent(QStringLiteral("askForContact")).first();
    EXPECT_TRUE(ask.contains(QStringLiteral("12")));
    EXPECT_TRUE(ask.contains(QStringLiteral("d_support")));
    // The server offered it and took it off the list; the subscriber hears of the removal.
    EXPECT_TRUE(Lists.Waiting(QStringLiteral("d_support")).size() == 1u);
    ASSERT_TRUE(waitFor([&] { return list->ContactCount() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->RowOf(list->FindContact(11)), 1);

    // Closed by the window: unsubscribed.
    Frm->CloseDomains({QStringLiteral("d_support")});
    ASSERT_TRUE(Peers.Cc.WaitForCount(QStringLiteral("unsubscribeWLs"), 1));
    EXPECT_TRUE(Sent(QStringLiteral("unsubscribeWLs")).first().contains(QStringLiteral("d_support")));
}

// The application server's clock three days and an hour ahead of the workstation's (it answers
// "yyyyMMdd HH:mm:ss"): the waiting list's colours, the feedback panel's re-establish times and
// the schedule panel's default times reckon with it, and no panel logs that it failed to read it.
TEST_F(VazadWaitingListPanels, ThePanelsReckonWithTheServersClock)
{
    const int offset = 3 * 86400 + 3600;
    Peers.AppServer.Db().Exec(QStringLiteral("DELETE FROM settings WHERE name = 'now'"));
    Peers.AppServer.Db().Exec(QStringLiteral("INSERT OR REPLACE INTO settings(name, value) VALUES "
                                             "('clock_offset_seconds', '%1')")
                                  .arg(offset));
    Start();
    const auto serverNow = [] { return QDateTime::currentDateTime().addSecs(offset); };
    // At read between From and To (the server's answer has whole seconds).
    const auto between = [](const QDateTime& At, QDateTime From, const QDateTime& To) {
        From = From.addMSecs(-From.time().msec());
        return From <= At && At <= To;
    };

    // d_support turns yellow after 30 s, red after 60 s: 45 s by the server's clock is yellow (by
    // the workstation's the contact would not have arrived yet).
    State({QStringLiteral("askForContact")});
    Frm->OpenDomain(QStringLiteral("d_support"), QStringLiteral("Support queue"));
    auto* list = qobject_cast<TWaitingListFrm*>(Panel(QStringLiteral("d_support")));
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return !Lists.Subscriptions().empty(); }));
    const QString stamp = serverNow().addSecs(-45).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Announce(41, QStringLiteral("d_support"), {{QStringLiteral("Errand"), QStringLiteral("W-1")},
                                                {QStringLiteral("colourTime"), stamp},
                                                {QStringLiteral("media"), QStringLiteral("call")}});
    ASSERT_TRUE(waitFor([&] { return list->FindContact(41) != nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->FindContact(41)->CurrentColour(), WLColourYellow);

    // A call-back with feedback: the panel's re-establish times start at the server's now.
    ccsim::TCcContact callBack;
    callBack.ContactId = 42;
    callBack.Status = QStringLiteral("active");
    callBack.Type = QStringLiteral("callback");
    callBack.Data = {{QStringLiteral("contactSourceType"), QStringLiteral("callback")}};
    Model.SetFeedbackTypes(QStringList{QStringLiteral("reestablishLater"), QStringLiteral("close")});
    Model.SetExtraFunctions({QStringLiteral("feedback")});
    Model.SetContacts({callBack});
    QDateTime from = serverNow();
    Model.SendState();
    ASSERT_TRUE(waitFor([&] { return Panel(QStringLiteral("Feedback42")) != nullptr; }));
    QDateTime to = serverNow();
    auto* feedback = qobject_cast<TFeedbackFrm*>(Panel(QStringLiteral("Feedback42")));
    ASSERT_TRUE(feedback);
    const QDateTime start(feedback->dtpStartDate->date(), feedback->dtpStartTime->time());
    EXPECT_TRUE(between(start, from, to)) << start.toString(Qt::ISODate).toStdString() << " not within "
                                          << from.toString(Qt::ISODate).toStdString() << " .. "
                                          << to.toString(Qt::ISODate).toStdString();

    // The schedule panel's default times.
    from = serverNow();
    Frm->PanelManager()->RegisterPanel(MainPanelFactory(TMainPanelKind::mpkScheduleNewContact),
                                       QStringLiteral("ScheduleNewContact"), nullptr, ppRRBal, false);
    to = serverNow();
    auto* schedule = qobject_cast<TScheduleNewContactFrm*>(Panel(QStringLiteral("ScheduleNewContact")));
    ASSERT_TRUE(schedule);
    EXPECT_TRUE(between(schedule->DefaultNow(), from, to)) << schedule->DefaultNow().toString(Qt::ISODate).toStdString();

    EXPECT_FALSE(LogText().contains(QStringLiteral("Failed to get database time")));
}

// A hint from a contact's data shows its text as typed: markup in it (a heading, a picture of a
// local file) is not drawn.
TEST_F(VazadWaitingListPanels, HintsFromDataShowTheirTextAsTyped)
{
    Start();
    State({QStringLiteral("askForContact")});
    Frm->OpenDomain(QStringLiteral("d_support"), QStringLiteral("Support queue"));
    auto* list = qobject_cast<TWaitingListFrm*>(Panel(QStringLiteral("d_support")));
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return !Lists.Subscriptions().empty(); }));
    const QString errand = QStringLiteral("<h1>Big</h1><img src=\"file:///tmp/x.png\"> & co");
    Announce(51, QStringLiteral("d_support"), {{QStringLiteral("Errand"), errand},
                                                {QStringLiteral("media"), QStringLiteral("call")}});
    ASSERT_TRUE(waitFor([&] { return list->FindContact(51) != nullptr; }));
    Render(list);
    TQxGridFrame* grid = list->sgContacts;
    ASSERT_EQ(grid->Captions(0), QStringLiteral("Errand"));
    QWidget* viewport = grid->Grid->viewport();
    const QPoint at = grid->Grid->CellRect(0, grid->RowOf(list->FindContact(51))).center();
    QHelpEvent hint(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &hint);
    ASSERT_TRUE(QToolTip::isVisible());
    // What the tool tip draws.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    EXPECT_EQ(shown.toPlainText(), errand);
    QToolTip::hideText();
}

TEST_F(VazadWaitingListPanels, ANewRowShowsTheColumnsOfTheLastSubscription)
{
    Start();
    Frm->OpenDomain(QStringLiteral("d_support"), QStringLiteral("Support queue"));
    auto* list = qobject_cast<TWaitingListFrm*>(Panel(QStringLiteral("d_support")));
    ASSERT_TRUE(list);
    TQxGridFrame* grid = list->sgContacts;
    // A contact's data under its own letter case; each column finds its key.
    const auto contact = [](int Id, const QList<QPair<QString, QString>>& Data) {
        auto kv = std::make_unique<TKeyValueList>();
        for (const auto& [k, v] : Data)
            kv->SetAsLiteral(k, v);
        return std::make_unique<TWaitingListContact>(Id, std::move(kv));
    };
    list->AnnounceContact(contact(31, {{QStringLiteral("errand"), QStringLiteral("E-1")},
                                       {QStringLiteral("CUSTOMERNAME"), QStringLiteral("Ann")}}));
    QCoreApplication::processEvents();
    int row = grid->RowOf(list->FindContact(31));
    ASSERT_GE(row, 1);
    EXPECT_EQ(grid->Grid->Rows(row), QStringList({QStringLiteral("E-1"), QStringLiteral("Ann"), QString(),
                                                QStringLiteral("Support queue")}));
    // New columns for the same queue, then the mail queue's by subscription: a new row reads the
    // columns of the moment, not those the earlier rows were filled by.
    auto columns = std::make_unique<TContactDataColumnList>();
    for (const QString& key : {QStringLiteral("customerName"), QStringLiteral("Errand")})
        columns->Add(std::make_unique<TContactDataColumn>(key, key));
    list->UseColumns(std::move(columns));
    ASSERT_EQ(grid->ColCount(), 2);
    list->AnnounceContact(contact(32, {{QStringLiteral("Errand"), QStringLiteral("E-2")},
                                       {QStringLiteral("customerName"), QStringLiteral("Bo")}}));
    QCoreApplication::processEvents();
    row = grid->RowOf(list->FindContact(32));
    ASSERT_GE(row, 1);
    EXPECT_EQ(grid->Grid->Rows(row), QStringList({QStringLiteral("Bo"), QStringLiteral("E-2")}));
    list->Subscribe(QStringLiteral("d_mail"), QStringLiteral("Mail"));
    ASSERT_EQ(grid->ColCount(), 3);
    list->AnnounceContact(contact(33, {{QStringLiteral("workItem"), QStringLiteral("W-1")},
                                       {QStringLiteral("Errand"), QStringLiteral("E-3")},
                                       {QStringLiteral("emailRecvPreview"), QStringLiteral("Hello")}}));
    QCoreApplication::processEvents();
    row = grid->RowOf(list->FindContact(33));
    ASSERT_GE(row, 1);
    EXPECT_EQ(grid->Grid->Rows(row), QStringList({QStringLiteral("Hello"), QStringLiteral("W-1"), QStringLiteral("E-3")}));
}

TEST_F(VazadWaitingListPanels, ARefusedAskAndTheListClosedInsideTheWait)
{
    Start();
    State({QStringLiteral("askForContact")});
    // Two already waiting: the subscription's answer announces them.
    Announce(21, QStringLiteral("d_support"), {{QStringLiteral("Errand"), QStringLiteral("x")}});
    Announce(22, QStringLiteral("d_support"), {{QStringLiteral("Errand"), QStringLiteral("y")}});
    Announce(23, QStringLiteral("d_support"), {{QStringLiteral("Errand"), QStringLiteral("z")}});
    Frm->OpenDomain(QStringLiteral("d_support"), QStringLiteral("Support queue"));
    QPointer<TWaitingListFrm> list = qobject_cast<TWaitingListFrm*>(Panel(QStringLiteral("d_support")));
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return list->ContactCount() == 3; }));
    QCoreApplication::processEvents();
    // Refused by the server: the error entry names the domain and the contact.
    Model.Script(QStringLiteral("askForContact"), ccsim::TCcAnswerKind::Refuse, QStringLiteral("alreadyBooked"), 1);
    QWidget* editor = nullptr;
    list->GridCellEdit(0, list->sgContacts->RowOf(list->FindContact(21)), editor);
    EXPECT_TRUE(list->FindContact(21)->AskedFor());
    EXPECT_TRUE(waitFor([this] {
        const QString log = LogText();
        return log.contains(QStringLiteral("AskForContact failed")) && log.contains(QStringLiteral("Domain: "))
               && log.contains(QStringLiteral("ContactId: 21"));
    })) << LogText().right(2000).toStdString();
    // One the server no longer has (announced by hand): refused as not in the domain with the
    // contact named, which caps the grey look at 30 s.
    ccsim::TCcWaitingContact gone;
    gone.ContactId = 24;
    gone.Domain = QStringLiteral("d_support");
    gone.Data = {{QStringLiteral("Errand"), QStringLiteral("w")}};
    Peers.Cc.Send(ccsim::AnnounceContactText(gone));
    ASSERT_TRUE(waitFor([&] { return list->ContactCount() == 4; }));
    QCoreApplication::processEvents();
    list->GridCellEdit(0, list->sgContacts->RowOf(list->FindContact(24)), editor);
    ASSERT_TRUE(list->FindContact(24));
    EXPECT_TRUE(waitFor([&] { return list->FindContact(24)->Timestamp() <= 30; }));
    // Inside the wait the server takes the contact away and the window closes the panel.
    QTimer::singleShot(0, Frm, [this] { Frm->CloseDomains({QStringLiteral("d_support")}); });
    list->GridCellEdit(0, list->sgContacts->RowOf(list->FindContact(22)), editor);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!list || list->Closing() || !list->FindContact(22));
    for (const ccsim::TCcWaitingContact& c : Lists.Waiting(QStringLiteral("d_support")))
        EXPECT_NE(c.ContactId, 22);
}

TEST_F(VazadWaitingListPanels, TheMergedListFollowsTheAgentsPullQueues)
{
    Start();
    State({QStringLiteral("askForContact")});
    ASSERT_TRUE(Frm->Action(QStringLiteral("actMergedWaitingList"))->Execute());
    auto* merged = qobject_cast<TMergedWaitingListFrm*>(Panel(QStringLiteral("MergedWaitingList")));
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->Caption(), QStringLiteral("Merged waiting list"));
    // The icon column first, then the configured two.
    ASSERT_EQ(merged->sgContacts->ColCount(), 3);
    EXPECT_EQ(merged->sgContacts->ColWidth(0), 16);
    // The server's answer to each status request is the agent's pull queues now.
    const auto status = [this](bool Mail) {
        Model.SetServiceDomains(
            {{QStringLiteral("callIncPull"), {{QStringLiteral("d_support"), true}, {QStringLiteral("d_mail"), Mail}}}});
        Settle();
    };
    Settle();
    const int before = Peers.Cc.Count(QStringLiteral("subscribeWL"));
    status(true);
    ASSERT_TRUE(waitFor([&] { return merged->Domains().Count() == 2; }));
    Settle();
    // Subscribed from the last to the first; the pseudo-domains are no domains of the area.
    QStringList subs = Sent(QStringLiteral("subscribeWL")).mid(before);
    ASSERT_EQ(subs.size(), 2);
    EXPECT_TRUE(subs[0].contains(QStringLiteral("d_mail")));
    EXPECT_TRUE(subs[1].contains(QStringLiteral("d_support")));
    // The mail domain's kind has no key in the second column but the preview.
    EXPECT_TRUE(subs[0].contains(QStringLiteral("emailRecvPreview")));
    EXPECT_FALSE(subs[1].contains(QStringLiteral("media")));
    Announce(31, QStringLiteral("d_support"), {{QStringLiteral("Errand"), QStringLiteral("s")}});
    Announce(32, QStringLiteral("d_mail"), {{QStringLiteral("Errand"), QStringLiteral("m")},
                                            {QStringLiteral("media"), QStringLiteral("email")}});
    Announce(33, QStringLiteral("d_old"), {{QStringLiteral("Errand"), QStringLiteral("o")}});
    ASSERT_TRUE(waitFor([&] { return merged->ContactCount() == 2; }));
    // The same names again: nothing sent.
    status(true);
    Settle();
    EXPECT_EQ(Peers.Cc.Count(QStringLiteral("subscribeWL")), before + 2);
    const int unsub = Peers.Cc.Count(QStringLiteral("unsubscribeWLs"));
    // The mail domain dropped: one unsubscription, its rows gone.
    status(false);
    ASSERT_TRUE(waitFor([&] { return merged->Domains().Count() == 1; }));
    Settle();
    EXPECT_EQ(Peers.Cc.Count(QStringLiteral("unsubscribeWLs")), unsub + 1);
    EXPECT_TRUE(Sent(QStringLiteral("unsubscribeWLs")).last().contains(QStringLiteral("d_mail")));
    EXPECT_EQ(merged->ContactCount(), 1);
    EXPECT_TRUE(merged->FindContact(31));
}

TEST_F(VazadWaitingListPanels, ThePadSendsDigitsAfterThePauseAndOnClose)
{
    Start();
    State({QStringLiteral("sendDtmf")});
    ASSERT_TRUE(Frm->Action(QStringLiteral("actDTMF"))->Execute());
    QPointer<TDTMFFrm> pad = qobject_cast<TDTMFFrm*>(Panel(QStringLiteral("DTMF")));
    ASSERT_TRUE(pad);
    QTest::keyClicks(pad->edtDigitsSent, QStringLiteral("12a3"));
    QTest::keyClick(pad->edtDigitsSent, Qt::Key_Return);
    QTest::keyClick(pad->edtDigitsSent, Qt::Key_Backspace);
    EXPECT_EQ(pad->edtDigitsSent->text(), QStringLiteral("123#"));
    EXPECT_TRUE(pad->EditDoneTimer->isActive());
    pad->EditDoneTimerTimer();
    EXPECT_EQ(Peers.Cc.Count(QStringLiteral("sendDtmf")), 1);
    EXPECT_EQ(pad->SentDigits(), QStringLiteral("123#"));
    // A paste keeps digits and the comma.
    QApplication::clipboard()->setText(QStringLiteral("4-5,6a"));
    QTest::keyClick(pad->edtDigitsSent, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pad->edtDigitsSent->text(), QStringLiteral("123#45,6"));
    // Nothing new: no request.
    pad->EditDoneTimerTimer();
    EXPECT_EQ(Peers.Cc.Count(QStringLiteral("sendDtmf")), 2);
    pad->EditDoneTimerTimer();
    EXPECT_EQ(Peers.Cc.Count(QStringLiteral("sendDtmf")), 2);
    // The "#" button shows down while its key is held.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_NumberSign, Qt::ShiftModifier, QStringLiteral("#"));
    QApplication::sendEvent(pad->edtDigitsSent, &press);
    EXPECT_TRUE(pad->Button(QStringLiteral("#"))->isDown());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_NumberSign, Qt::ShiftModifier, QStringLiteral("#"));
    QApplication::sendEvent(pad->edtDigitsSent, &release);
    EXPECT_FALSE(pad->Button(QStringLiteral("#"))->isDown());
    // A click appends; Close sends what the pause had not.
    pad->Button(QStringLiteral("9"))->click();
    pad->btnOk->click();
    EXPECT_EQ(Peers.Cc.Count(QStringLiteral("sendDtmf")), 3);
    // The server read back, unmasked, exactly the digits typed.
    EXPECT_EQ(Lists.DtmfDigits(), QStringLiteral("123#45,6#9"));
    // Neither the agent's log nor the record as the simulator prints it carries the digits as
    // they travel (each code masked with the session's value).
    auto* user = dynamic_cast<TAgentUser*>(Frm->Agent()->AgentUser());
    ASSERT_TRUE(user);
    QStringList codes;
    for (const QChar c : QStringLiteral("123#"))
        codes << QString::number(user->XorWithDTMFXorValue(c.unicode()));
    const QString wire = codes.join(QLatin1Char(','));
    const QString sentText = Sent(QStringLiteral("sendDtmf")).first();
    ASSERT_TRUE(sentText.contains(wire));
    EXPECT_FALSE(MaskCredentials(sentText).contains(wire)) << MaskCredentials(sentText).toStdString();
    EXPECT_FALSE(LogText().contains(wire));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Panel(QStringLiteral("DTMF")));
}

TEST_F(VazadWaitingListPanels, AnSmsGoesToEachDistinctNumberAndThePanelCloses)
{
    Start();
    State({QStringLiteral("sendSms")});
    ASSERT_TRUE(Frm->Action(QStringLiteral("actWriteSms"))->Execute());
    auto* sms = qobject_cast<TSmsFrm*>(Panel(QStringLiteral("NewSMS0")));
    ASSERT_TRUE(sms);
    QTest::keyClicks(sms->edtPhoneNumber, QStringLiteral("070-1x;;070-1;0702"));
    EXPECT_EQ(sms->edtPhoneNumber->text(), QStringLiteral("070-1;;070-1;0702"));
    EXPECT_FALSE(sms->btnSend->isEnabled());
    sms->reSmsText->setPlainText(QString(161, QLatin1Char('a')));
    EXPECT_TRUE(sms->btnSend->isEnabled());
    EXPECT_FALSE(sms->lblInfo->isHidden());
    EXPECT_EQ(sms->lblInfo->text(), QStringLiteral("The message will be sent as 2 separate sms."));
    // Typing into a full text takes the character back with a beep.
    sms->reSmsText->setPlainText(QString(1000, QLatin1Char('b')));
    sms->reSmsText->moveCursor(QTextCursor::End);
    QTest::keyClick(sms->reSmsText, Qt::Key_C);
    EXPECT_EQ(sms->reSmsText->toPlainText().size(), 1000);
    EXPECT_EQ(sms->Beeps(), 1);
    sms->reSmsText->setPlainText(QStringLiteral("Hello"));
    sms->btnSend->click();
    ASSERT_TRUE(waitFor([this] { return Lists.Sms().size() == 2; }));
    const std::vector<ccsim::TCcSms> sent = Lists.Sms();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].DestAddress, QStringLiteral("070-1"));
    EXPECT_EQ(sent[1].DestAddress, QStringLiteral("0702"));
    EXPECT_EQ(sent[0].Text, QStringLiteral("Hello"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Panel(QStringLiteral("NewSMS0")));
}

// What the editor keeps is what is sent, to the last character: ten lines of 98 characters (998
// with their CR LF) go whole; four more characters pasted at the end are cut back to the two that
// fit, with the beep and the notice, and the server gets exactly what the editor kept.
TEST_F(VazadWaitingListPanels, AnSmsSendsAllItsEditorKeeps)
{
    // No log-in messages: the information dialog on the screen is the panel's.
    Peers.AppServer.Db().Exec(QStringLiteral("DELETE FROM login_messages"));
    Start();
    State({QStringLiteral("sendSms")});
    const auto open = [this](const QString& Id) {
        Frm->Action(QStringLiteral("actWriteSms"))->Execute();
        auto* sms = qobject_cast<TSmsFrm*>(Panel(Id));
        if (sms) {
            sms->edtPhoneNumber->setText(QStringLiteral("0701"));
            sms->reSmsText->setFocus();
        }
        return sms;
    };
    const auto paste = [](TSmsFrm* Sms, const QString& Text) {
        QApplication::clipboard()->setText(Text);
        QTest::keyClick(Sms->reSmsText, Qt::Key_V, Qt::ControlModifier);
    };
    const auto information = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TInformationFrm*>(w); d && d->isVisible()) {
                const QString text = d->Lines();
                d->hide();
                return text;
            }
        return QString();
    };
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << QString(98, QLatin1Char(char('a' + i)));

    TSmsFrm* sms = open(QStringLiteral("NewSMS0"));
    ASSERT_TRUE(sms);
    paste(sms, lines.join(QLatin1Char('\n')));
    EXPECT_EQ(sms->reSmsText->toPlainText(), lines.join(QLatin1Char('\n')));
    EXPECT_EQ(sms->Beeps(), 0);
    EXPECT_EQ(sms->lblInfo->text(), QStringLiteral("The message will be sent as 7 separate sms."));
    sms->btnSend->click();
    ASSERT_TRUE(waitFor([this] { return Lists.Sms().size() == 1; }));
    EXPECT_EQ(Lists.Sms()[0].Text, lines.join(QStringLiteral("\r\n")));
    // Gone from the manager (a closing panel keeps its name until its removal has run).
    ASSERT_TRUE(waitFor([this] {
        for (int i = 0; i < Frm->PanelManager()->Count(); ++i)
            if (Frm->PanelManager()->GetPanel(i)->Name() == QLatin1String("NewSMS0"))
                return false;
        return true;
    }));

    sms = open(QStringLiteral("NewSMS0"));
    ASSERT_TRUE(sms);
    paste(sms, lines.join(QLatin1Char('\n')));
    paste(sms, QStringLiteral("wxyz"));
    EXPECT_EQ(sms->Beeps(), 1);
    EXPECT_EQ(information(), QStringLiteral("The pasted text was truncated since sms can contain a max of 1000 characters."));
    EXPECT_EQ(sms->reSmsText->toPlainText(), lines.join(QLatin1Char('\n')) + QStringLiteral("wx"));
    sms->btnSend->click();
    ASSERT_TRUE(waitFor([this] { return Lists.Sms().size() == 2; }));
    EXPECT_EQ(Lists.Sms()[1].Text, lines.join(QStringLiteral("\r\n")) + QStringLiteral("wx"));
    EXPECT_EQ(Lists.Sms()[1].Text.size(), 1000);
}

TEST_F(VazadWaitingListPanels, LoginQueuesShowTheServicesAndOkSendsTheChangedOnes)
{
    Model.SetServiceDomains({{QStringLiteral("callIncPush"),
                              {{QStringLiteral("d_support"), true}, {QStringLiteral("d_mail"), true},
                               {QStringLiteral("d_nowhere"), false}}},
                             {QStringLiteral("emailIncPull"), {{QStringLiteral("d_mail"), false}}}});
    Start();
    State({QStringLiteral("showDomainStatus")});
    ASSERT_TRUE(Frm->Action(QStringLiteral("actDomainState"))->Execute());
    auto* state = qobject_cast<TDomainStateFrm*>(Panel(QStringLiteral("DomainState")));
    ASSERT_TRUE(state);
    std::vector<TDomainStateServiceFrm*> blocks = state->Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    TDomainStateServiceFrm* push = blocks[0];
    // Two of three on: grayed; a domain the catalogue lacks under its database name.
    EXPECT_EQ(push->chAllDomains->checkState(), Qt::PartiallyChecked);
    QStringList labels;
    for (int i = 0; i < push->chlDomains->count(); ++i)
        labels << push->chlDomains->item(i)->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("d_nowhere")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Support queue")));
    EXPECT_FALSE(push->IsChanged());
    push->chAllDomains->click();
    EXPECT_EQ(push->chAllDomains->checkState(), Qt::Checked);
    EXPECT_TRUE(push->IsChanged());
    // OK sends the changed service only, with every domain on; the exclusions follow.
    state->btnOK->click();
    EXPECT_EQ(Peers.Cc.Count(QStringLiteral("setServiceDomainStatus")), 1);
    const QString req = Sent(QStringLiteral("setServiceDomainStatus")).first();
    EXPECT_TRUE(req.contains(QStringLiteral("callIncPush")));
    EXPECT_TRUE(req.contains(QStringLiteral("d_nowhere")));
    EXPECT_FALSE(req.contains(QStringLiteral("emailIncPull")));
    auto* user = dynamic_cast<TAgentUser*>(Frm->Agent()->AgentUser());
    ASSERT_TRUE(user);
    EXPECT_FALSE(user->ExcludedDomainsOnServiceLogin().contains(QStringLiteral("d_nowhere")));
    // The server logged the agent in to all three.
    for (const ccsim::TCcServiceDomains& service : Model.ServiceDomains())
        if (service.Service == QLatin1String("callIncPush")) {
            ASSERT_EQ(service.Domains.size(), 3);
            for (const auto& d : service.Domains)
                EXPECT_TRUE(d.second) << d.first.toStdString();
        }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Panel(QStringLiteral("DomainState")));
}

TEST_F(VazadWaitingListPanels, ARefusedLoginToQueuesKeepsThePanelOpen)
{
    Model.SetServiceDomains({{QStringLiteral("callIncPush"),
                              {{QStringLiteral("d_support"), true}, {QStringLiteral("d_mail"), true}}}});
    Start();
    State({QStringLiteral("showDomainStatus")});
    ASSERT_TRUE(Frm->Action(QStringLiteral("actDomainState"))->Execute());
    QPointer<TDomainStateFrm> state = qobject_cast<TDomainStateFrm*>(Panel(QStringLiteral("DomainState")));
    ASSERT_TRUE(state);
    ASSERT_EQ(state->Blocks().size(), 1u);
    TDomainStateServiceFrm* push = state->Blocks()[0];
    EXPECT_EQ(push->chAllDomains->checkState(), Qt::Checked);
    // Log out of one queue; the server refuses.
    push->chlDomains->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(push->IsChanged());
    Model.Script(QStringLiteral("setServiceDomainStatus"), ccsim::TCcAnswerKind::Refuse, QStringLiteral("notAllowed"), 1);
    state->btnOK->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(state);
    EXPECT_TRUE(Panel(QStringLiteral("DomainState")));
    EXPECT_TRUE(waitFor([this] { return LogText().contains(QStringLiteral("Failed to log in or out from queue")); }));
    // Accepted the second time: the server's status arrives inside the wait (the blocks are
    // rebuilt from it) and the panel closes.
    state->Blocks()[0]->chlDomains->item(0)->setCheckState(Qt::Unchecked);
    state->btnOK->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Panel(QStringLiteral("DomainState")));
    int on = 0;
    for (const ccsim::TCcServiceDomains& service : Model.ServiceDomains())
        if (service.Service == QLatin1String("callIncPush"))
            for (const auto& d : service.Domains)
                on += d.second ? 1 : 0;
    EXPECT_EQ(on, 1);
}

} // namespace

namespace {

TEST_F(VazadWaitingListPanels, LoginQueuesWithoutAChangeAndAServerThatDoesNotAnswer)
{
    ccsim::TCcSettings s = Peers.Cc.Settings();
    s.TimeoutRequestToServer = 1;
    Peers.Cc.SetSettings(s);
    Model.SetServiceDomains({{QStringLiteral("callIncPush"), {{QStringLiteral("d_support"), true}}}});
    Start();
    State({QStringLiteral("showDomainStatus")});
    // OK without a change: a request naming no service; the panel closes.
    ASSERT_TRUE(Frm->Action(QStringLiteral("actDomainState"))->Execute());
    auto* state = qobject_cast<TDomainStateFrm*>(Panel(QStringLiteral("DomainState")));
    ASSERT_TRUE(state);
    state->btnOK->click();
    ASSERT_EQ(Peers.Cc.Count(QStringLiteral("setServiceDomainStatus")), 1);
    EXPECT_FALSE(Sent(QStringLiteral("setServiceDomainStatus")).first().contains(QStringLiteral("callIncPush")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Panel(QStringLiteral("DomainState")));
    // The status asked for when the panel opens never comes: the panel closes.
    Model.Script(QStringLiteral("getServiceDomainStatus"), ccsim::TCcAnswerKind::Silence, QString(), 1);
    Frm->Action(QStringLiteral("actDomainState"))->Execute();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Panel(QStringLiteral("DomainState")));
}

} // namespace

namespace {

// The ask by double-click: a double-click on a row's cell as the grid's viewport receives it from
// the window system (the offscreen main window is a strip, so its own input cannot reach the row;
// QTest's double-click leaves out the last release); it asks only while the state allows asking.
TEST_F(VazadWaitingListPanels, ADoubleClickOnARowAsksForItsContactOnlyWhileAskingIsAllowed)
{
    Start();
    State({QStringLiteral("askForContact")});
    Announce(41, QStringLiteral("d_support"), {{QStringLiteral("Errand"), QStringLiteral("first")}});
    Announce(42, QStringLiteral("d_support"), {{QStringLiteral("Errand"), QStringLiteral("second")}});
    Frm->OpenDomain(QStringLiteral("d_support"), QStringLiteral("Support queue"));
    QPointer<TWaitingListFrm> list = qobject_cast<TWaitingListFrm*>(Panel(QStringLiteral("d_support")));
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return list->ContactCount() == 2; }));
    QCoreApplication::processEvents();
    TQxGridFrame* grid = list->sgContacts;
    QWidget* viewport = grid->Grid->viewport();
    Render(list);
    const auto doubleClick = [&](int Id) {
        const int row = grid->RowOf(list->FindContact(Id));
        EXPECT_GE(row, grid->Grid->FixedRows());
        const QPoint at = grid->Grid->CellRect(0, row).center();
        EXPECT_TRUE(viewport->rect().contains(at)) << at.x() << "," << at.y();
        // As a double-click arrives: press, release, the second press as the double-click, release.
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        const QPointF global = viewport->mapToGlobal(QPointF(at));
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &twice);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    };
    ASSERT_TRUE(list->isVisible());

    // Asking withdrawn by the state: the double-click asks nothing.
    State({QStringLiteral("sendSms")});
    ASSERT_FALSE(Frm->Action(QStringLiteral("actAskForContact"))->isEnabled());
    doubleClick(42);
    Settle();
    EXPECT_EQ(Peers.Cc.Count(QStringLiteral("askForContact")), 0);
    ASSERT_TRUE(list->FindContact(42));
    EXPECT_FALSE(list->FindContact(42)->AskedFor());

    // Allowed again: the server records the ask for that row's contact and offers it.
    State({QStringLiteral("askForContact")});
    doubleClick(42);
    ASSERT_TRUE(Peers.Cc.WaitForCount(QStringLiteral("askForContact"), 1));
    EXPECT_EQ(Peers.Cc.Count(QStringLiteral("askForContact")), 1);
    const QString ask = Sent(QStringLiteral("askForContact")).first();
    EXPECT_TRUE(ask.contains(QStringLiteral("42"))) << ask.toStdString();
    EXPECT_FALSE(ask.contains(QStringLiteral("41"))) << ask.toStdString();
    ASSERT_TRUE(list);
    EXPECT_TRUE(waitFor([&] { return list->ContactHasBeenRetrieved() && !list->FindContact(42); }));
    EXPECT_EQ(Model.ContactData(42, QStringLiteral("distribution")), QStringLiteral("pull"));
    EXPECT_TRUE(list->FindContact(41));

    // An announcement handled in the same turn of the event loop as the double-click: the drain's
    // update bracket is still open when the clicks arrive, and the ask goes all the same.
    State({QStringLiteral("askForContact")});
    Settle();
    auto data = std::make_unique<TKeyValueList>();
    data->SetAsLiteral(QStringLiteral("Errand"), QStringLiteral("third"));
    list->AnnounceContact(std::make_unique<TWaitingListContact>(43, std::move(data)));
    doubleClick(41);
    ASSERT_TRUE(Peers.Cc.WaitForCount(QStringLiteral("askForContact"), 2));
    EXPECT_TRUE(Sent(QStringLiteral("askForContact")).last().contains(QStringLiteral("41")))
        << Sent(QStringLiteral("askForContact")).last().toStdString();
}

// A state taking the pad's function away while a send waits for the server: the pad goes inside
// the wait, the send ends without touching it, and digits typed after are never sent.
TEST_F(VazadWaitingListPanels, AStateWithdrawingThePadInsideTheSendsWait)
{
    Start();
    enum TBy { byHandler, byTimer, byClose };
    struct Row {
        const char* Name;
        TBy By; // what starts the send
    };
    for (const Row& r : {Row{"the pause's handler", byHandler}, Row{"the pause's own timer", byTimer},
                         Row{"Close", byClose}}) {
        SCOPED_TRACE(r.Name);
        State({QStringLiteral("sendDtmf")});
        ASSERT_TRUE(Frm->Action(QStringLiteral("actDTMF"))->Execute());
        QPointer<TDTMFFrm> pad = qobject_cast<TDTMFFrm*>(Panel(QStringLiteral("DTMF")));
        ASSERT_TRUE(pad);
        const int before = Peers.Cc.Count(QStringLiteral("sendDtmf"));
        const QString digitsBefore = Lists.DtmfDigits();
        QTest::keyClicks(pad->edtDigitsSent, QStringLiteral("47"));
        // The server's answer to the send is the state without the pad's function.
        Model.SetExtraFunctions({});
        if (r.By == byClose)
            pad->btnOk->click();
        else if (r.By == byHandler)
            pad->EditDoneTimerTimer();
        // The timer's own timeout: the pad may go while its timer's signal is being delivered.
        ASSERT_TRUE(waitFor([&] { return Peers.Cc.Count(QStringLiteral("sendDtmf")) == before + 1; }));
        ASSERT_TRUE(waitFor([&] { return !Frm->Action(QStringLiteral("actDTMF"))->isEnabled(); }));
        EXPECT_EQ(Lists.DtmfDigits(), digitsBefore + QStringLiteral("47"));
        EXPECT_TRUE(waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !pad;
        }));
        EXPECT_FALSE(Panel(QStringLiteral("DTMF")));
        Settle();
        EXPECT_EQ(Peers.Cc.Count(QStringLiteral("sendDtmf")), before + 1);
    }

    // Digits typed, then the function withdrawn before the pause ends: dropped with the timer.
    State({QStringLiteral("sendDtmf")});
    ASSERT_TRUE(Frm->Action(QStringLiteral("actDTMF"))->Execute());
    QPointer<TDTMFFrm> pad = qobject_cast<TDTMFFrm*>(Panel(QStringLiteral("DTMF")));
    ASSERT_TRUE(pad);
    const int before = Peers.Cc.Count(QStringLiteral("sendDtmf"));
    QTest::keyClicks(pad->edtDigitsSent, QStringLiteral("5"));
    Model.SetExtraFunctions({});
    Model.SendState();
    ASSERT_TRUE(waitFor([&] { return !Frm->Action(QStringLiteral("actDTMF"))->isEnabled(); }));
    // The pad's removal is posted after the state is applied: wait for it, as above.
    EXPECT_TRUE(waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !pad;
    }));
    Settle();
    EXPECT_EQ(Peers.Cc.Count(QStringLiteral("sendDtmf")), before);
}

// With sensitive logging on, the digits still reach no log entry, no error entry and no record
// as the simulator prints it; the request itself is logged with its digits masked.
TEST_F(VazadWaitingListPanels, WithSensitiveLoggingOnNoTypedDigitIsLogged)
{
    {
        TQxRegistry reg;
        reg.SetLogSensitiveEndTime(
            QDateTime::currentDateTime().addSecs(3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    Start();
    State({QStringLiteral("sendDtmf")});
    ASSERT_TRUE(Frm->Action(QStringLiteral("actDTMF"))->Execute());
    QPointer<TDTMFFrm> pad = qobject_cast<TDTMFFrm*>(Panel(QStringLiteral("DTMF")));
    ASSERT_TRUE(pad);
    const QString typed = QStringLiteral("0#9*8#7");
    QTest::keyClicks(pad->edtDigitsSent, typed.left(4));
    pad->EditDoneTimerTimer();
    // A refused send: the error entry.
    Model.Script(QStringLiteral("sendDtmf"), ccsim::TCcAnswerKind::Refuse, QStringLiteral("notAllowed"), 1);
    QTest::keyClicks(pad->edtDigitsSent, typed.mid(4));
    pad->EditDoneTimerTimer();
    ASSERT_EQ(Peers.Cc.Count(QStringLiteral("sendDtmf")), 2);
    EXPECT_EQ(Lists.DtmfDigits(), typed.left(4));
    auto* user = dynamic_cast<TAgentUser*>(Frm->Agent()->AgentUser());
    ASSERT_TRUE(user);
    const auto wire = [user](const QString& Digits) {
        QStringList codes;
        for (const QChar c : Digits)
            codes << QString::number(user->XorWithDTMFXorValue(c.unicode()));
        return codes.join(QLatin1Char(','));
    };
    const QStringList sent = Sent(QStringLiteral("sendDtmf"));
    ASSERT_TRUE(sent[0].contains(wire(typed.left(4))));
    ASSERT_TRUE(sent[1].contains(wire(typed.mid(4))));
    EXPECT_TRUE(waitFor([this] { return LogText().contains(QStringLiteral("Failed to send DTMF")); }));
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("digits=***"))) << log.right(3000).toStdString();
    for (const QString& secret : {wire(typed.left(4)), wire(typed.mid(4)), typed, typed.left(4), typed.mid(4)}) {
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
        for (const QString& s : sent)
            EXPECT_FALSE(MaskCredentials(s).contains(secret)) << secret.toStdString();
    }
    for (const QString& s : sent)
        EXPECT_TRUE(MaskCredentials(s).contains(QStringLiteral("digits=***"))) << MaskCredentials(s).toStdString();
}

// "never" leaves the agent's excluded queues as they are; otherwise OK's changed services set them
// (a queue logged out of is excluded, one logged in to no longer is).
class VazadLoginQueueMemory : public VazadWaitingListPanels {
protected:
    QStringList ExclusionsAfterOk(const std::optional<QString>& Memory)
    {
        if (Memory)
            Setting(QStringLiteral("q_logout_memory"), *Memory);
        Model.SetServiceDomains({{QStringLiteral("callIncPush"),
                                  {{QStringLiteral("d_support"), true}, {QStringLiteral("d_mail"), true}}}});
        Start();
        auto* user = dynamic_cast<TAgentUser*>(Frm->Agent()->AgentUser());
        if (!user)
            return {QStringLiteral("no user")};
        user->FExcludedDomainsOnServiceLogin.Add(QStringLiteral("d_mail"));
        State({QStringLiteral("showDomainStatus")});
        Frm->Action(QStringLiteral("actDomainState"))->Execute();
        auto* state = qobject_cast<TDomainStateFrm*>(Panel(QStringLiteral("DomainState")));
        if (!state || state->Blocks().size() != 1)
            return {QStringLiteral("no panel")};
        TDomainStateServiceFrm* push = state->Blocks()[0];
        for (int i = 0; i < push->chlDomains->count(); ++i)
            if (push->chlDomains->item(i)->text() == QLatin1String("Support queue"))
                push->chlDomains->item(i)->setCheckState(Qt::Unchecked);
        state->btnOK->click();
        EXPECT_EQ(Peers.Cc.Count(QStringLiteral("setServiceDomainStatus")), 1);
        QStringList out = user->ExcludedDomainsOnServiceLogin();
        out.sort();
        return out;
    }
};

TEST_F(VazadLoginQueueMemory, NeverLeavesTheExclusionsAsTheyAre)
{
    EXPECT_EQ(ExclusionsAfterOk(QStringLiteral("never")), QStringList{QStringLiteral("d_mail")});
    // The server still logged the agent out of the queue.
    for (const ccsim::TCcServiceDomains& service : Model.ServiceDomains())
        for (const auto& d : service.Domains)
            EXPECT_EQ(d.second, d.first != QLatin1String("d_support")) << d.first.toStdString();
}

TEST_F(VazadLoginQueueMemory, OtherwiseTheChangedServicesSetTheExclusions)
{
    EXPECT_EQ(ExclusionsAfterOk(std::nullopt), QStringList{QStringLiteral("d_support")});
}

} // namespace

} // namespace VazadWaitingListPanelsTestFile
