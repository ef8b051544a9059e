// The schedule-new-contact and my-contacts panels in Vazad's main window as the program makes it
// (the real TMainFrm, offscreen), logged in against the simulated contact-centre and application
// servers in this process. Routes, value sets and key names come from the application server's
// data; the contacts from the contact-centre server's states; what the panels send is read from
// its record, field by field with each field's kind. The panels are opened through the factories
// the window registers for them; the universal finder through the program's factory and the
// window's Unifinder action, its automatic search over the server's directory.
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"
#include "gui/dialogs/tests/ConfirmingSaveDialog.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/contactdata/ContactDataAgentIntf.h"
#include "agent/gui/contactdata/ContactDataEditors.h"
#include "agent/gui/finder/UniFinderFrame.h"
#include "agent/gui/mailpanels/MailWritePanelU.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/main/MyContactsFrame.h"
#include "agent/gui/main/ScheduleNewContactFrame.h"
#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/gui/sessionpanels/QueueStatusForm.h"
#include "agent/model/AgentDomainsU.h"
#include "agent/model/AreaU.h"
#include "agent/model/ContactU.h"
#include "agent/model/DomainU.h"
#include "agent/session/CurrentUserU.h"
#include "agent/session/QxUserU.h"
#include "gui/dialogs/DateTimePickerU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/dialogs/SaveDialogU.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcDirectory.h"
#include "sim/ccserver/CcMessages.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadContactViewsTestFile {

using namespace ixotest;

namespace {

using TFields = std::map<QString, QString>;

class VazadContactViews : public TVazadWindowTest {
protected:
    void SetUp() override
    {
        TVazadWindowTest::SetUp();
        // The application server's clock: a day and hour the tests know.
        Peers.AppServer.Db().Exec(QStringLiteral("INSERT OR REPLACE INTO settings(name, value) VALUES "
                                                 "('now', '20300105 10:00:00')"));
        // No log-in messages: the information dialogs on the screen are the panels'.
        Peers.AppServer.Db().Exec(QStringLiteral("DELETE FROM login_messages"));
    }
    void TearDown() override
    {
        CloseInformation();
        TVazadWindowTest::TearDown();
    }

    // The contacts as the server reports them; waits until the window shows Active (0: none) as
    // the active contact.
    void Put(const std::vector<ccsim::TCcContact>& Contacts, int Active)
    {
        Model.SetContacts(Contacts);
        Model.SendState();
        ASSERT_TRUE(waitFor([&] {
            const TQxContact* a = Frm->GetActiveContact();
            return Active == 0 ? a == nullptr : a && a->ContactId() == Active;
        }));
    }

    TScheduleNewContactFrm* OpenSchedule()
    {
        TPanelManager* area = Frm->PanelManager();
        area->RegisterPanel(MainPanelFactory(TMainPanelKind::mpkScheduleNewContact), QStringLiteral("ScheduleNewContact"),
                            nullptr, ppRRBal, false);
        return SchedulePanel();
    }
    TScheduleNewContactFrm* SchedulePanel() const
    {
        return qobject_cast<TScheduleNewContactFrm*>(Frm->FindMainPanel(QStringLiteral("ScheduleNewContact")));
    }
    TMyContactsFrm* OpenMyContacts()
    {
        Frm->PanelManager()->RegisterPanel(MainPanelFactory(TMainPanelKind::mpkMyContacts), QStringLiteral("MyContacts"),
                                           nullptr, ppRRBal, true);
        return qobject_cast<TMyContactsFrm*>(Frm->FindMainPanel(QStringLiteral("MyContacts")));
    }

    QStringList RequestNames(const QStringList& Of) const
    {
        QStringList out;
        for (const ccsim::TCcRequest& r : Model.Received())
            if (Of.contains(r.Identifier))
                out << r.Identifier;
        return out;
    }

    // The texts of the information dialogs on the screen; they are closed once read.
    QStringList Information()
    {
        QStringList texts;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TInformationFrm*>(w); d && d->isVisible())
                texts << d->Lines();
        CloseInformation();
        return texts;
    }
    void CloseInformation()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TInformationFrm*>(w); d && d->isVisible())
                d->hide();
    }

    // The routes of the agent's area as the panel must offer them: static outgoing call domains in
    // the area's order.
    QStringList AreaRoutes() const
    {
        QStringList names;
        auto* user = dynamic_cast<TAgentUser*>(Frm->Agent()->AgentUser());
        TSubArea* all = user && user->MyOrgArea() ? user->MyOrgArea()->AllSubArea() : nullptr;
        for (int i = 0; all && i < all->Domains().Count(); ++i)
            if (const auto* d = dynamic_cast<const TDomain*>(all->Domains().Objects(i));
                d && d->DynamicType() == ddtStatic && d->DMedia() == dmCall && d->DDir() == dirOutbound)
                names << d->GuiName();
        return names;
    }

    // The directory the finder searches (installed by the tests that need it): its fixture, every
    // searched source answering, with or without hits, as a server does.
    void InstallDirectory()
    {
        Directory = std::make_unique<ccsim::TCcDirectory>(Peers.AppServer.Db().Handle(), &Peers.AppServer.Db().Lock());
        Directory->SeedFixture();
        ccsim::TCcDirectorySettings settings;
        settings.EverySource = {QStringLiteral("agent"), QStringLiteral("phonebook"), QStringLiteral("ad"),
                                QStringLiteral("ocs"),   QStringLiteral("marvin"),    QStringLiteral("cmg"),
                                QStringLiteral("telepo")};
        Directory->SetSettings(settings);
        Directory->Install(Peers.Cc);
    }
    // The finder opened by its action, then a new call from extension 2002 searched (agent2, the
    // one match, marked); null when either failed.
    TUniFinderFrm2* FinderWithTheCallersMatch(int CallId)
    {
        Frm->Action(QStringLiteral("actUnifinder"))->Execute();
        auto* finder = qobject_cast<TUniFinderFrm2*>(Frm->FindMainPanel(QStringLiteral("UniFinder")));
        if (!finder)
            return nullptr;
        ccsim::TCcContact call;
        call.ContactId = CallId;
        call.Type = QStringLiteral("inbound");
        call.Data << qMakePair(QStringLiteral("ufSearchKeyCalledPart"), QStringLiteral("Ani"))
                  << qMakePair(QStringLiteral("Ani"), QStringLiteral("2002"));
        Put({call}, CallId);
        if (!waitFor([&] { return finder->pbxSearch->isHidden() && finder->AutoSearchMadeForContactId() == CallId; },
                     std::chrono::milliseconds(10000)))
            return nullptr;
        return finder->sbStatus[2]->text() == QLatin1String("One match") ? finder : nullptr;
    }

    std::unique_ptr<ccsim::TCcDirectory> Directory;
};

ccsim::TCcContact Contact(int Id, const char* Type, QList<QPair<QString, QString>> Data, const char* Status = "active")
{
    ccsim::TCcContact c;
    c.ContactId = Id;
    c.Status = QLatin1String(Status);
    c.Type = QLatin1String(Type);
    c.Data << Data;
    return c;
}

QStringList ComboItems(const QComboBox* Box)
{
    QStringList items;
    for (int i = 0; i < Box->count(); ++i)
        items << Box->itemText(i);
    return items;
}

QStringList EditorNames(const std::vector<TBaseControlFrm*>& Editors)
{
    QStringList names;
    for (const TBaseControlFrm* e : Editors)
        names << e->objectName() + QLatin1Char(':') + e->Label()->text();
    return names;
}

// ---- schedule new contact ---------------------------------------------------------------------------

// The panel opened over an inbound call: routes, prefilled number, errand, priority and editors;
// refusals in their order with nothing sent; then "addCallback" field by field with its kinds, the
// items that exist sent even when empty, and the panel closed.
TEST_F(VazadContactViews, ScheduleRefusesInOrderThenSendsTheCallBackFieldByField)
{
    Start();
    Put({Contact(12, "inbound",
                 {{"contactSourceType", "inbound"}, {"customerAddressSrv", "+46 70-123"}, {"Errand", "101"},
                  {"Cid", "C1"}, {"prio", "3"}, {"customerName", ""}, {"Ani", "555"}, {"customerSpecific2", "Gold"}})},
        12);
    TScheduleNewContactFrm* p = OpenSchedule();
    ASSERT_TRUE(p);

    // Static outgoing call domains of the area, in its order, then the personal queue.
    const QStringList routes = AreaRoutes();
    ASSERT_EQ(routes.size(), 2) << routes.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(routes.contains(QStringLiteral("Call-back queue")) && routes.contains(QStringLiteral("Call-back list")));
    EXPECT_EQ(ComboItems(p->cbDomain), routes + QStringList{TScheduleNewContactFrm::PersonalEntry()});
    EXPECT_EQ(p->cbDomain->currentIndex(), -1);
    EXPECT_EQ(p->edtOutgoingAddress->text(), "+4670123");
    EXPECT_EQ(p->cbfrmErrand->ComboBox1->currentText(), "Invoice");
    EXPECT_EQ(p->cbfrmErrand->Label()->text(), "Errand");
    EXPECT_EQ(p->lblPrio->text(), "Priority");
    EXPECT_EQ(p->edtPrio->value(), 3);
    // Entrance has a value set (a pick list with an empty entry), Menuchoice none (no editor).
    EXPECT_EQ(EditorNames(p->Editors()), (QStringList{"editFrm0:Customer id", "editFrm1:Task number",
                                                      "comboFrm2:Entrance", "memoFrm3:Comment"}));
    EXPECT_EQ(p->Editors()[0]->EditorValue(), "C1");
    EXPECT_EQ(p->Editors()[3]->height(), 3 * 15 + 22);
    EXPECT_EQ(p->Editors()[3]->Label()->buddy(), static_cast<TMemoFrm*>(p->Editors()[3])->Memo1) << "named by its label";
    EXPECT_EQ(ComboItems(static_cast<TComboFrm*>(p->Editors()[2])->ComboBox1),
              (QStringList{"", "Web form", "Telephone"}));
    // The server's now: start now, stop an hour later, today the earliest day.
    EXPECT_EQ(p->DefaultNow(), QDateTime(QDate(2030, 1, 5), QTime(10, 0)));
    EXPECT_EQ(p->dtpStartDate->date(), QDate(2030, 1, 5));
    EXPECT_EQ(p->dtpStartTime->time(), QTime(10, 0));
    EXPECT_EQ(p->dtpStopTime->time(), QTime(11, 0));
    EXPECT_EQ(p->dtpStartDate->minimumDate(), QDate(2030, 1, 5));
    EXPECT_FALSE(p->btnOk->isEnabled()) << "no route yet";

    // The refusals, each alone, in the order the checks run; nothing is sent.
    struct Refusal {
        const char* Name;
        std::function<void()> SetUp;
        QString Text;
    };
    const QString order = QStringLiteral("Start time must be before stop time.");
    const Refusal refusals[] = {
        {"start equals stop", [p] { p->dtpStopTime->setTime(QTime(10, 0)); }, order},
        {"stop before start, no route either",
         [p] {
             p->dtpStartTime->setTime(QTime(10, 30));
             p->dtpStopTime->setTime(QTime(10, 15));
         },
         order},
        {"no route", [p] { p->dtpStopTime->setTime(QTime(12, 0)); },
         "A queue or waiting list to which the contact should be routed must be selected."},
        {"a number without digits",
         [p] {
             p->cbDomain->setCurrentIndex(0);
             p->edtOutgoingAddress->setText(QStringLiteral("+"));
         },
         "No phone number is entered for the contact to be scheduled"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.Name);
        r.SetUp();
        p->btnOkClick();
        EXPECT_EQ(Information(), QStringList{r.Text});
        EXPECT_EQ(Received(QStringLiteral("addCallback")).size(), 0u);
        EXPECT_EQ(SchedulePanel(), p);
    }

    // Typed with blanks and dashes, the number keeps "+" and digits; the route is the list's.
    p->edtOutgoingAddress->clear();
    QTest::keyClicks(p->edtOutgoingAddress, QStringLiteral("+46 8-555 01"));
    EXPECT_EQ(p->edtOutgoingAddress->text(), "+46855501");
    p->cbDomain->setCurrentIndex(p->cbDomain->findText(QStringLiteral("Call-back list")));
    ASSERT_TRUE(p->btnOk->isEnabled());
    QTest::mouseClick(p->btnOk, Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return Received(QStringLiteral("addCallback")).size() == 1; }));
    const ccsim::TCcRequest sent = Received(QStringLiteral("addCallback")).front();
    EXPECT_EQ(sent.Fields, (TFields{{"predefTargetDomain", "d_callbacklist"},
                                    {"outgoingAddress", "+46855501"},
                                    {"dateTimeStart", "2030-01-05 10:30:00"},
                                    {"dateTimeStop", "2030-01-05 12:00:00"},
                                    {"Errand", "101"},
                                    {"prio", "3"},
                                    {"Cid", "C1"},
                                    {"customerName", ""},
                                    {"Ani", "555"},
                                    {"customerSpecific2", "Gold"}}));
    TFields kinds = sent.Kinds;
    EXPECT_EQ(kinds["predefTargetDomain"], "identifier");
    EXPECT_EQ(kinds["prio"], "number");
    kinds.erase("predefTargetDomain");
    kinds.erase("prio");
    for (const auto& [name, kind] : kinds)
        EXPECT_EQ(kind, "literal") << name.toStdString();
    EXPECT_TRUE(waitFor([this] { return SchedulePanel() == nullptr; }));
}

// The personal queue sends the agent's own name and no domain; no contact, no template: the
// editors are there, empty; the priority takes 1 to 9 only and is 5 again once emptied.
TEST_F(VazadContactViews, SchedulePersonalRouteSendsTheAgentsNameAndThePriorityStaysADigit)
{
    Start();
    TScheduleNewContactFrm* p = OpenSchedule();
    ASSERT_TRUE(p);
    EXPECT_EQ(EditorNames(p->Editors()), (QStringList{"editFrm0:Customer id", "editFrm1:Task number",
                                                      "comboFrm2:Entrance", "memoFrm3:Comment"}));
    EXPECT_EQ(p->edtPrio->value(), 5);
    QLineEdit* prio = p->edtPrio->findChild<QLineEdit*>();
    prio->selectAll();
    QTest::keyClicks(p->edtPrio, QStringLiteral("0x"));
    EXPECT_EQ(prio->text(), "5") << "0 and letters are not typed";
    QTest::keyClicks(p->edtPrio, QStringLiteral("7"));
    EXPECT_EQ(p->edtPrio->value(), 7);
    prio->selectAll();
    QTest::keyClick(p->edtPrio, Qt::Key_Backspace);
    EXPECT_EQ(prio->text(), "");
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(p->edtPrio, &out);
    EXPECT_EQ(p->edtPrio->value(), 5);
    EXPECT_EQ(prio->text(), "5");

    p->cbDomain->setCurrentIndex(p->cbDomain->findText(TScheduleNewContactFrm::PersonalEntry()));
    p->edtOutgoingAddress->setText(QStringLiteral("0701234"));
    p->cbfrmErrand->ComboBox1->setCurrentIndex(p->cbfrmErrand->ComboBox1->findText(QStringLiteral("Delivery")));
    static_cast<TMemoFrm*>(p->Editors()[3])->Memo1->setPlainText(QStringLiteral("Ring after lunch"));
    ASSERT_TRUE(p->btnOk->isEnabled());
    p->btnOkClick();
    ASSERT_EQ(Received(QStringLiteral("addCallback")).size(), 1u);
    const ccsim::TCcRequest sent = Received(QStringLiteral("addCallback")).front();
    EXPECT_EQ(sent.Field(QStringLiteral("predefTargetAgentName")), "agent1");
    EXPECT_EQ(sent.Kinds.at(QStringLiteral("predefTargetAgentName")), "literal");
    EXPECT_EQ(sent.Fields.count(QStringLiteral("predefTargetDomain")), 0u);
    EXPECT_EQ(sent.Field(QStringLiteral("Errand")), "102");
    EXPECT_EQ(sent.Field(QStringLiteral("comment")), "Ring after lunch");
    EXPECT_EQ(sent.Fields.count(QStringLiteral("Cid")), 0u) << "empty: not sent";
    EXPECT_EQ(sent.Fields.count(QStringLiteral("customerName")), 0u) << "no such item";
}

// The time pickers keep times after now only while today is the chosen day: tomorrow at 08:00 can
// be picked after 08:00 today. Without the server's time the panel takes the local time.
TEST_F(VazadContactViews, ScheduleTimesAfterNowOnlyToday)
{
    Start();
    TScheduleNewContactFrm* p = OpenSchedule();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->dtpStartTime->minimumTime(), QTime(10, 0));
    p->dtpStartTime->setTime(QTime(8, 0));
    EXPECT_EQ(p->dtpStartTime->time(), QTime(10, 0)) << "before now today";
    p->dtpStartDate->setDate(QDate(2030, 1, 6));
    EXPECT_EQ(p->dtpStopDate->date(), QDate(2030, 1, 6)) << "the stop date follows a later start date";
    p->dtpStartTime->setTime(QTime(8, 0));
    p->dtpStopTime->setTime(QTime(8, 30));
    EXPECT_EQ(p->dtpStartTime->time(), QTime(8, 0));
    EXPECT_EQ(p->dtpStopTime->time(), QTime(8, 30));
    // A start after the stop moves the stop an hour after it.
    p->dtpStartTime->setTime(QTime(9, 0));
    EXPECT_EQ(p->dtpStopTime->time(), QTime(10, 0));
    p->SelfClose();
    // Gone from the manager (a closing panel would be taken up again as it is).
    ASSERT_TRUE(waitFor([this] {
        TPanelManager* area = Frm->PanelManager();
        for (int i = 0; i < area->Count(); ++i)
            if (area->GetPanel(i)->Name() == QLatin1String("ScheduleNewContact"))
                return false;
        return true;
    }));

    // The server's clock fails: the local time.
    simappserver::TSimFault fault;
    fault.Target = QStringLiteral("DateTimeGetNow");
    fault.Code = 1;
    Peers.AppServer.AddFault(fault);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    p = OpenSchedule();
    ASSERT_TRUE(p);
    EXPECT_GE(p->DefaultNow(), before);
    EXPECT_LE(p->DefaultNow(), QDateTime::currentDateTime().addSecs(1));
    EXPECT_TRUE(waitFor([this] { return LogText().contains(QStringLiteral("Failed to get database time")); }));
}

// The reschedule of the active call: the personal queue and errand "999" preset; OK sends the
// call-back, then drops the contact active after that wait. Opened again on a loaded panel, the
// editors are built anew (no second set).
TEST_F(VazadContactViews, RescheduleSendsTheCallBackThenDropsTheActiveCall)
{
    Start();
    Put({Contact(12, "inbound", {{"contactSourceType", "inbound"}, {"customerAddressSrv", "555 123"}, {"Cid", "C9"}})},
        12);
    Frm->actRescheduleContactExecute();
    TScheduleNewContactFrm* p = SchedulePanel();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->RescheduleInitiated());
    EXPECT_EQ(p->cbDomain->currentText(), TScheduleNewContactFrm::PersonalEntry());
    EXPECT_EQ(p->cbfrmErrand->ComboBox1->currentText(), "Call back");
    EXPECT_EQ(p->edtOutgoingAddress->text(), "555123");
    EXPECT_TRUE(p->btnOk->isEnabled());

    // Again: one set of editors, on the new items.
    Frm->actRescheduleContactExecute();
    ASSERT_EQ(SchedulePanel(), p);
    EXPECT_EQ(p->Editors().size(), 4u);
    EXPECT_EQ(p->Editors()[0]->ContactData(), p->Item(QStringLiteral("Cid")));
    EXPECT_EQ(p->Editors()[0]->EditorValue(), "C9");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(p->findChildren<TBaseControlFrm*>().size(), 5) << "four editors and the errand box";

    // The queue-status window shows a waiting list with an announced VIP contact.
    Peers.AppServer.Db().Exec(QStringLiteral("UPDATE domain_status SET agent_logged_in = 1 WHERE domain_name = 'd_mail'"));
    TQueueFrm* queue = Frm->EnsureQueueStatusForm();
    queue->show();
    queue->RefreshDomainStatus();
    queue->AnnounceVIP(QStringLiteral("d_mail"), 1, true);
    ASSERT_TRUE(queue->GetAgentDomain(QStringLiteral("d_mail")));
    ASSERT_TRUE(queue->GetAgentDomain(QStringLiteral("d_mail"))->WantsAttention());

    const size_t before = Model.Received().size();
    p->btnOkClick();
    ASSERT_TRUE(waitFor([this] { return !Received(QStringLiteral("dropCall")).empty(); }));
    const std::vector<ccsim::TCcRequest> all = Model.Received();
    const std::vector<ccsim::TCcRequest> after(all.begin() + qsizetype(before), all.end());
    QStringList order;
    for (const ccsim::TCcRequest& r : after)
        order << r.Identifier;
    EXPECT_EQ(order, (QStringList{"addCallback", "dropCall"}));
    EXPECT_EQ(after[0].Field(QStringLiteral("Errand")), "999");
    EXPECT_EQ(after[0].Field(QStringLiteral("predefTargetAgentName")), "agent1");
    EXPECT_EQ(after[1].Field(QStringLiteral("contactId")), "12");
    // Then the announced waiting list is opened.
    EXPECT_FALSE(queue->GetAgentDomain(QStringLiteral("d_mail"))->WantsAttention());
    EXPECT_TRUE(waitFor([this] { return SchedulePanel() == nullptr; }));
}

// ---- my contacts ------------------------------------------------------------------------------------

// Contacts that leave the agent are listed newest first (the list read from its end), the icon cell
// white even in the selected row; a contact finished while the panel is open joins at the top. A
// double-click on the header opens nothing; on a row, the details of a consultation: its own keys,
// then those of its original type not yet listed, the chat history (20 rows), a long description
// one row more; OK closes the details, then the panel.
TEST_F(VazadContactViews, MyContactsNewestFirstAndTheDetailsOfAConsultation)
{
    Peers.AppServer.Db().Exec(QStringLiteral(
        "INSERT INTO panel_keys(agent_name, contact_source_type, udata_key, gui_description, data_entry_principle, lines) "
        "VALUES ('agent1', 'consultAgent', 'Cid', 'Customer id', 'optional', 1),"
        "('agent1', 'consultAgent', 'Errand', 'Errand', 'optional', 1),"
        "('agent1', 'chat', 'Errand', 'Errand', 'optional', 1),"
        "('agent1', 'chat', 'Cid', 'Customer number', 'optional', 1),"
        "('agent1', 'chat', 'Note', 'A note that is written at length about the customer and their wishes', "
        "'optional', 1)"));
    Start();
    Frm->show();
    Put({Contact(21, "inbound", {{"Cid", "first"}}), Contact(22, "inbound", {{"Cid", "second"}}, "onHold")}, 21);
    // When the agent first saw them (the local clock is no peer's): 22 after 21.
    Frm->GetCurrentContact(21)->SetDetectedInAgentTime(QStringLiteral("2030-01-05 09:00:00"));
    Frm->GetCurrentContact(22)->SetDetectedInAgentTime(QStringLiteral("2030-01-05 09:05:00"));
    Put({}, 0);
    TMyContactsFrm* p = OpenMyContacts();
    ASSERT_TRUE(p);
    EXPECT_TRUE(waitFor([p] { return p->Caption() == QLatin1String("My contacts"); }));
    TQxGridFrame* grid = p->cggMyContacts;
    EXPECT_EQ(grid->Captions(1), "Start time");
    EXPECT_EQ(grid->Captions(2), "Identification");
    ASSERT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->Cells(2, 1), "second");
    EXPECT_EQ(grid->Cells(1, 1), "2030-01-05 09:05:00");
    EXPECT_EQ(grid->Cells(2, 2), "first");
    EXPECT_EQ(grid->Grid->Row(), 1);
    EXPECT_EQ(p->SelectedContact()->ContactId(), 22);
    // The selected row's icon cell is white, its icon drawn.
    p->resize(400, 300);
    QApplication::processEvents();
    const QImage shot = grid->Grid->viewport()->grab().toImage();
    const QRect cell = grid->Grid->CellRect(0, 1);
    ASSERT_TRUE(shot.rect().contains(cell.center()));
    EXPECT_EQ(shot.pixelColor(cell.left() + 1, cell.top() + 1), QColor(Qt::white));
    bool drawn = false;
    for (int x = cell.left(); x <= cell.right(); ++x)
        drawn = drawn || shot.pixelColor(x, cell.top() + 6) != QColor(Qt::white);
    EXPECT_TRUE(drawn);

    // A consultation (original type chat) finishes while the panel is open: first row.
    ccsim::TCcContact consult = Contact(
        23, "consultAgentOut",
        {{"contactSourceType", "consultAgent"}, {"origContactSourceType", "chat"}, {"Cid", "C23"}, {"Errand", "101"},
         {"Note", "wants a call"}});
    Put({consult}, 23);
    Frm->GetCurrentContact(23)->SetDetectedInAgentTime(QStringLiteral("2030-01-05 09:10:00"));
    Put({}, 0);
    ASSERT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->Cells(2, 1), "C23");

    // The header opens nothing; the first row opens its details.
    const QPoint header = grid->Grid->CellRect(1, 0).center();
    QTest::mouseDClick(grid->Grid->viewport(), Qt::LeftButton, {}, header);
    EXPECT_FALSE(p->DetailsOpen());
    QTest::mouseDClick(grid->Grid->viewport(), Qt::LeftButton, {}, grid->Grid->CellRect(1, 1).center());
    ASSERT_TRUE(p->DetailsOpen());
    EXPECT_TRUE(p->btnOk->isDefault());
    EXPECT_EQ(EditorNames(p->DetailEditors()),
              (QStringList{"editFrm0:Customer id", "editFrm1:Errand", "editFrm2:Customer number",
                           "memoFrm3:A note that is written at length about the customer and their wishes",
                           "memoFrm4:Chat History"}));
    EXPECT_EQ(p->DetailEditors()[1]->EditorValue(), "Invoice") << "the value as shown";
    EXPECT_EQ(p->DetailEditors()[3]->EditorValue(), "wants a call");
    EXPECT_EQ(p->DetailEditors()[3]->height(), 2 * 15 + 22);
    EXPECT_EQ(p->DetailEditors()[4]->height(), 20 * 15 + 22);
    for (TBaseControlFrm* e : p->DetailEditors()) {
        EXPECT_EQ(e->EntryPrinciple(), epLocked);
        EXPECT_EQ(e->ContactData(), nullptr);
    }
    EXPECT_TRUE(static_cast<TEditFrm*>(p->DetailEditors()[0])->Edit1->isReadOnly());

    p->btnOkClick();
    EXPECT_FALSE(p->DetailsOpen());
    EXPECT_TRUE(p->DetailEditors().empty());
    EXPECT_FALSE(p->btnOk->isDefault());
    EXPECT_EQ(Frm->FindMainPanel(QStringLiteral("MyContacts")), p);
    p->btnOkClick();
    EXPECT_TRUE(waitFor([this] { return Frm->FindMainPanel(QStringLiteral("MyContacts")) == nullptr; }));
}

// The export proposes "MyContacts.xls" as a workbook, which is written as .xlsx.
TEST_F(VazadContactViews, MyContactsExportWritesAWorkbook)
{
    Start();
    Put({Contact(41, "inbound", {{"Cid", "Z"}})}, 41);
    Put({}, 0);
    TMyContactsFrm* p = OpenMyContacts();
    ASSERT_TRUE(p);
    TempFolder out;
    QString proposed;
    p->cggMyContacts->SaveDialogFactory = [&] {
        return std::make_unique<TConfirmingSaveDialog>(out.path(), proposed, true);
    };
    p->cggMyContacts->pmiStdExportClick();
    EXPECT_TRUE(proposed.startsWith(QStringLiteral("MyContacts"))) << proposed.toStdString();
    EXPECT_TRUE(proposed.contains(QStringLiteral("xlsx"))) << proposed.toStdString();
    EXPECT_TRUE(QFileInfo(out.path(QStringLiteral("MyContacts.xlsx"))).size() > 0)
        << QDir(out.path()).entryList(QDir::Files).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(Information(), QStringList{});
}

// The screen-pop program's result as the agent reports it: the manual pop of the selected contact,
// each result code shown by its text (none for success and unknown codes); a failure is only
// logged; open details close either way. Which way the pop goes (the popper thread or here) is the
// agent's (tested with it); the results are the screen-pop program's, which no simulator here
// gives: the pop is recorded by a stand-in.
struct TRecordingPop : IContactDataAgent {
    bool SendLockAndWait(MChangeContactDataKey&) override { return false; }
    bool CanChangeContactData() override { return false; }
    QString Setting(const QString&) override { return QString(); }
    int GetSupportFunctionDesiredHeight(const QString&) override { return 0; }
    void SetSupportFunctionDesiredHeight(const QString&, int) override {}
    int ManualPop(TQxContact& Contact) override
    {
        Popped << Contact.ContactId();
        if (Result < 0)
            throw std::runtime_error("pop failed");
        return Result;
    }
    int Result = 0;
    QList<int> Popped;
};

TEST_F(VazadContactViews, MyContactsScreenPopShowsTheResultText)
{
    Start();
    Put({Contact(31, "inbound", {{"Cid", "X"}})}, 31);
    Put({}, 0);
    TMyContactsFrm* p = OpenMyContacts();
    ASSERT_TRUE(p);
    TRecordingPop pop;
    SetContactDataAgent(&pop);
    struct TRestore {
        ~TRestore() { SetContactDataAgent(nullptr); }
    } restore;
    struct Row {
        int Code;
        QString Text;
    };
    const Row rows[] = {{0, ""},
                        {18000, "Initialization already done [18000]"},
                        {18001, "Could not open the Screen Pop configuration file [18001]"},
                        {18002, "Syntax error in configuration file [18002]"},
                        {18003, "Unknown initialization error [18003]"},
                        {18004, "Initialization not performed [18004]"},
                        {18005, "Unknown pop reason [18005]"},
                        {18006, ""},
                        {18007, "Could not connect to the support system [18007]"},
                        {18008, "Screen Pop module is not installed [18008]"},
                        {-1, ""}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Code);
        p->ShowDetails();
        ASSERT_TRUE(p->DetailsOpen());
        pop.Result = r.Code;
        QTest::mouseClick(p->btnVistrel, Qt::LeftButton);
        EXPECT_EQ(Information(), r.Text.isEmpty() ? QStringList{} : QStringList{r.Text});
        EXPECT_FALSE(p->DetailsOpen());
        EXPECT_EQ(Frm->FindMainPanel(QStringLiteral("MyContacts")), p);
    }
    EXPECT_EQ(pop.Popped, QList<int>(std::size(rows), 31));
}

// Through the agent itself: its pop goes to the screen-pop thread and nothing is shown.
TEST_F(VazadContactViews, MyContactsScreenPopGoesToThePopper)
{
    Start();
    Put({Contact(32, "inbound", {{"Cid", "Y"}})}, 32);
    Put({}, 0);
    TMyContactsFrm* p = OpenMyContacts();
    ASSERT_TRUE(p);
    ASSERT_TRUE(Frm->Agent()->PopAsThread());
    QTest::mouseClick(p->btnVistrel, Qt::LeftButton);
    EXPECT_EQ(Information(), QStringList{});
}

// The Unifinder action opens the finder the program's factory makes; a new call then searches its
// caller by number in the server's directory (the agent at that extension), once.
TEST_F(VazadContactViews, TheUnifinderActionOpensTheFinderAndANewCallSearchesItsCaller)
{
    InstallDirectory();
    Start();
    TFrmAction* action = Frm->Action(QStringLiteral("actUnifinder"));
    ASSERT_NE(action, nullptr);
    action->Execute();
    auto* finder = qobject_cast<TUniFinderFrm2*>(Frm->FindMainPanel(QStringLiteral("UniFinder")));
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(finder->Caption(), QStringLiteral("Unifinder"));
    // A second time shows the same panel.
    action->Execute();
    EXPECT_EQ(Frm->FindMainPanel(QStringLiteral("UniFinder")), finder);

    auto searches = [this] {
        int n = 0;
        for (const auto& r : Peers.Cc.Received())
            if (r.Identifier == QLatin1StringView("searchUserInfo"))
                ++n;
        return n;
    };
    const int before = searches();
    ccsim::TCcContact call;
    call.ContactId = 301;
    call.Type = QStringLiteral("inbound");
    call.Data << qMakePair(QStringLiteral("ufSearchKeyCalledPart"), QStringLiteral("Ani"))
              << qMakePair(QStringLiteral("Ani"), QStringLiteral("2002"));
    Put({call}, 301);
    ASSERT_TRUE(waitFor([&] { return searches() == before + 1; }));
    ASSERT_TRUE(waitFor([&] { return finder->pbxSearch->isHidden(); }, std::chrono::milliseconds(10000)))
        << finder->sbStatus[2]->text().toStdString();
    EXPECT_EQ(finder->sbStatus[2]->text(), QStringLiteral("One match"));
    EXPECT_EQ(finder->AutoSearchMadeForContactId(), 301);
    // The same call reported again searches nothing new.
    Put({call}, 301);
    QCoreApplication::processEvents();
    EXPECT_EQ(searches(), before + 1);
}

// Shift+Ctrl+M goes to a focused finder first: the finder's mail to the marked person (its
// address in the new mail); with the focus elsewhere it opens an empty new mail.
TEST_F(VazadContactViews, ComposeMailGoesToAFocusedFinderFirst)
{
    InstallDirectory();
    Start();
    QApplication::setActiveWindow(Frm);
    Model.SetExtraFunctions({QStringLiteral("sendMail")});
    TUniFinderFrm2* finder = FinderWithTheCallersMatch(302);
    ASSERT_NE(finder, nullptr);
    ASSERT_TRUE(Frm->Action(QStringLiteral("actWriteMail"))->isEnabled());
    const auto composeMail = [] {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_M, Qt::ShiftModifier | Qt::ControlModifier);
    };
    finder->qxgPersons->Grid->setFocus();
    composeMail();
    auto* toMarked = qobject_cast<TMailWritePanel*>(Frm->FindMainPanel(QStringLiteral("NewMail0")));
    ASSERT_NE(toMarked, nullptr);
    EXPECT_EQ(toMarked->RecipientText(), QStringLiteral("agent2@example.com"));
    EXPECT_FALSE(Frm->FindMainPanel(QStringLiteral("NewMail1")));

    Frm->findChild<QWidget*>(QStringLiteral("btnMainMenu"))->setFocus();
    composeMail();
    auto* empty = qobject_cast<TMailWritePanel*>(Frm->FindMainPanel(QStringLiteral("NewMail1")));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->RecipientText(), QString());
}

} // namespace

} // namespace VazadContactViewsTestFile
