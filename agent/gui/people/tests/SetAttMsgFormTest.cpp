// The set-presence dialog over the real agent object against both simulated servers: persons come
// from the contact-centre server's directory search, the time from the application server's
// "DateTimeGetNow" (its setting "now"), the presence types from its database; Apply's requests are
// read back from what the contact-centre server received.
#include "agent/gui/people/SetAttMsgForm.h"

#include "agent/core/PeopleFinderU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/model/tests/AppSrvFixture.h"
#include "gui/dialogs/DateTimePickerU.h"

#include "sim/ccserver/CcDirectory.h"
#include "sim/ccserver/CcServer.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace SetAttMsgFormTestFile {

using namespace ixotest;

namespace {

class SetAttMsgDialog : public AppSrvFixture {
protected:
    void SetUp() override
    {
        AppSrvFixture::SetUp();
        ASSERT_TRUE(ConnectAsAgent1());
        Server.Db().SetSetting(QStringLiteral("now"), QStringLiteral("20260304 10:00:00"));
        Types = TAttendantMessageList::CreateFromDb(QStringLiteral("agent1"), QStringLiteral("marvin"));
        Directory.SeedFixture();
        Directory.Install(Cc);
        // The connection is agent1's, as its registration would make it (no registration runs).
        Cc.On(QStringLiteral("connect"), [](ccsim::TCcSession& S) { S.SetUserName(QStringLiteral("agent1")); });
        ASSERT_TRUE(Cc.Listen());
        Agent = std::make_unique<TQxAgent>(W.Facades());
        SetQxAgent(Agent.get());
        ASSERT_TRUE(ConnectAgentToServer(*Agent, Cc));
        W.Main.OnSearchResult = [this](const MSearchResult& M) {
            Finder.DispatchReply(M.SearchId(), M.PersonList(), M.Source(), M.UcDirectoryName(), M.ResultComplete(),
                                 M.LastPart(), M.ResultCode());
        };
    }
    void TearDown() override
    {
        Agent.reset();
        AppSrvFixture::TearDown();
    }

    // The person of Source whose given name is Given, as the directory search builds it.
    TPerson* Person(const QString& Source, const QString& Given)
    {
        bool done = false;
        TPerson* found = nullptr;
        Finder.Find(
            "test",
            [&](const QString&, TQxObjectList& Persons, TPersonDataSource, const QString&, bool, bool Final, int) {
                while (Persons.Count() > 0) {
                    Owned.emplace_back(static_cast<TPerson*>(Persons.ExtractByIndex(0)));
                    found = Owned.back().get();
                }
                done = done || Final;
            },
            TPeopleFinder::CreateQuery(fiGivenName, Given, mtEquals), opAnd, {}, Source, {}, {}, {}, {}, {}, {}, {}, {},
            pqsNone, true, false, false);
        EXPECT_TRUE(waitFor([&] { return done; }));
        return found;
    }

    // The session of the running program; the agent user's presence types and attendance system
    // are set here, as no log-in runs.
    TSetAttMsgSession Session(const QString& AttSystem = QStringLiteral("marvin"))
    {
        TSetAttMsgSession s = AgentSetAttMsgSession();
        s.AttendanceSystem = AttSystem;
        s.AvailableTypes = Types.get();
        s.AttendantMsgEndTime = QStringLiteral("07:00");
        return s;
    }

    TSetAttMsgFrm* Open(const std::vector<TPerson*>& Persons, bool Future = false,
                        const std::vector<TPerson*>& Unavailable = {})
    {
        return OpenSetPresenceDialog(nullptr, Persons, Unavailable, {}, QString(), QString(), Future, false, Future,
                                     false, [this](TSetAttMsgFrm* F) {
                                         Closed = true;
                                         SentForPerson = F->MessageSentForPerson();
                                         SentForMulti = F->MessageSentForMultiSelect();
                                     },
                                     dsMarvin, nullptr, Session());
    }

    // A click on the radio button's mark.
    static void ClickChoice(QRadioButton* B) { QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(7, B->height() / 2)); }

    // Picks Text in the list by keys, as the user does.
    static void Choose(QComboBox& Box, const QString& Text)
    {
        Box.setFocus();
        QTest::keyClick(&Box, Qt::Key_Home);
        for (int i = 0; i < Box.count() && Box.currentText() != Text; ++i)
            QTest::keyClick(&Box, Qt::Key_Down);
        ASSERT_EQ(Box.currentText(), Text);
    }

    static QStringList Items(const QComboBox& Box)
    {
        QStringList out;
        for (int i = 0; i < Box.count(); ++i)
            out << Box.itemText(i);
        return out;
    }

    // The texts of the requests received with these identifiers, in arrival order.
    QStringList Requests(const QStringList& Ids, int Count)
    {
        QStringList out;
        waitFor([&] {
            out.clear();
            for (const ccsim::TCcRecord& r : Cc.Received())
                if (Ids.contains(r.Identifier))
                    out << r.Text;
            return out.size() >= Count;
        });
        return out;
    }

    // The directory outlives the contact-centre server, whose thread answers from it until it stops.
    ccsim::TCcDirectory Directory{Server.Db().Handle(), &Server.Db().Lock()};
    ccsim::TCcServer Cc;
    FakeAgentWorld W;
    std::unique_ptr<TQxAgent> Agent;
    TPeopleFinder Finder{[this](std::unique_ptr<TQxMessage> M) { Agent->Send(std::move(M)); },
                         [] { return QStringLiteral("agent1"); }, [] { return QStringLiteral("marvin"); }};
    std::unique_ptr<TAttendantMessageList> Types;
    std::vector<std::unique_ptr<TPerson>> Owned;
    bool Closed = false, SentForPerson = false, SentForMulti = false;
};

const QStringList PresenceRequests{"setPresenceMsg", "setPresenceMsgMulti", "clearPresenceMsg",
                                   "clearPresenceMsgMulti", "setAttendantMsgCas", "setAttendantMsgCasMulti",
                                   "addFutureActivity", "changeFutureActivity", "deleteFutureActivity"};

} // namespace

// One attendance user: the types of the user (all of them, sorted), its own presence chosen, the
// duration's stop from the server's time; Apply sends, notifies and frees the dialog.
TEST_F(SetAttMsgDialog, OneAttendanceUserGetsItsPresenceSet)
{
    TPerson* bertil = Person("marvin", "bertil");
    ASSERT_TRUE(bertil);
    QPointer<TSetAttMsgFrm> f = Open({bertil});
    EXPECT_EQ(Items(*f->cbAttendantMsgType), (QStringList{"Gone home", "Lunch", "Meeting"}));
    EXPECT_EQ(f->cbAttendantMsgType->currentText(), QStringLiteral("Lunch")); // its presence
    EXPECT_FALSE(f->pnlInfo->isVisible());
    EXPECT_TRUE(f->rbRemoveActivity->isVisible());
    EXPECT_EQ(f->rbChangeActivity->accessibleName(), QStringLiteral("Set activity"));
    EXPECT_TRUE(f->StopTimeChecked());
    EXPECT_EQ(f->AttMsgStopTime(), QStringLiteral("2026-03-04 10:30:00")); // 30 minutes
    QTest::keyClicks(f->edtComment, QStringLiteral("back <b>soon</b>"));
    QTest::mouseClick(f->btnApply, Qt::LeftButton);
    const QStringList sent = Requests(PresenceRequests, 1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(
        R"(setAttendantMsgCas=[(casId="m1002"~casType="marvin"~extension=""~type=1~comment="back <b>soon</b>"~stopTime="2026-03-04 10:30:00")])"))
        << sent[0].toStdString();
    EXPECT_TRUE(Closed);
    EXPECT_TRUE(SentForPerson);
    EXPECT_FALSE(SentForMulti);
    EXPECT_TRUE(waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return f.isNull();
    }));
}

// Apply's cases: selection × choice × type → the requests the server received.
TEST_F(SetAttMsgDialog, ApplyRows)
{
    TPerson* agent2 = Person("agent", "bertil");
    TPerson* m1002 = Person("marvin", "bertil");
    TPerson* c2001 = Person("cmg", "david");
    TPerson* agent1 = Person("agent", "alice");
    ASSERT_TRUE(agent2 && m1002 && c2001 && agent1);
    struct Row {
        const char* Name;
        std::vector<TPerson*> Persons;
        bool Remove;
        const char* Type;
        QStringList Expected;
    };
    const Row rows[] = {
        {"one agent, a type (only those allowed at log-out)", {agent2}, false, "Gone home",
         {R"(setPresenceMsg=[(agentName="agent2"~type=3~comment=""~stopTime="2026-03-04 11:00:00")])"}},
        {"one agent, no activity", {agent2}, true, "", {R"(clearPresenceMsg=[(agentName="agent2")])"}},
        {"one attendance user, no activity", {m1002}, true, "",
         {R"(setAttendantMsgCas=[(casId="m1002"~casType="marvin"~extension="")])"}},
        // An unlimited type leaves the stop unchecked.
        {"three persons, a type: agents, then marvin, then cmg", {agent2, m1002, c2001}, false, "Meeting",
         {R"(setPresenceMsgMulti=[(type=2~comment=""~stopTime="")~<"agent2">])",
          R"(setAttendantMsgCasMulti=[(casType="marvin"~type=2~comment=""~stopTime="")~<"m1002">])",
          R"(setAttendantMsgCasMulti=[(casType="cmg"~type=2~comment=""~stopTime="")~<"c2001">])"}},
        {"a registered agent cannot change presence", {agent1, m1002}, true, "",
         {R"(setAttendantMsgCasMulti=[(casType="marvin")~<"m1002">])"}},
    };
    int before = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        Closed = false;
        TSetAttMsgFrm* f = Open(r.Persons);
        if (r.Remove) {
            ClickChoice(f->rbRemoveActivity);
            EXPECT_FALSE(f->cbAttendantMsgType->isEnabled());
        } else {
            Choose(*f->cbAttendantMsgType, QString::fromLatin1(r.Type));
        }
        QTest::mouseClick(f->btnApply, Qt::LeftButton);
        const QStringList all = Requests(PresenceRequests, before + int(r.Expected.size()));
        const QStringList sent = all.mid(before);
        before = int(all.size());
        ASSERT_EQ(sent.size(), r.Expected.size());
        for (int i = 0; i < sent.size(); ++i)
            EXPECT_TRUE(sent[i].contains(r.Expected[i])) << sent[i].toStdString();
        EXPECT_TRUE(Closed);
    }
    // The unregistered agent's presence changed in the directory.
    EXPECT_EQ(Cc.Count(QStringLiteral("operationFailed")), 0);
}

// Several persons: the recipients' panel with its counts and names; one person shows none.
TEST_F(SetAttMsgDialog, RecipientsOfSeveral)
{
    TPerson* agent2 = Person("agent", "bertil");
    TPerson* m1002 = Person("marvin", "bertil");
    TPerson* c2001 = Person("cmg", "david");
    TPerson* erik = Person("telepo", "erik");
    ASSERT_TRUE(agent2 && m1002 && c2001 && erik);
    TSetAttMsgFrm* f = Open({agent2, m1002, c2001}, false, {erik});
    EXPECT_TRUE(f->pnlInfo->isVisible());
    EXPECT_EQ(f->lblRecipients->text(), QStringLiteral("Activity will be set for: 3 person(s)"));
    EXPECT_EQ(f->memRecipients->toPlainText(), QStringLiteral("Bertil Berg, Bertil Berg, David Dahl"));
    // The panel made the dialog taller: the fields above keep their height.
    QApplication::processEvents();
    EXPECT_GE(f->gbSetActivity->height(), f->gbSetActivity->minimumSizeHint().height());
    EXPECT_GE(f->memRecipients->height(), f->memRecipients->minimumHeight());
    EXPECT_EQ(f->lblNoActivity->text(), QStringLiteral("Activity will not be set for: 1 person(s)"));
    EXPECT_EQ(f->memNoActivity->toPlainText(), QStringLiteral("Erik Ek"));
    EXPECT_EQ(f->width(), 366);
    // Several persons: every type of the user.
    EXPECT_EQ(Items(*f->cbAttendantMsgType), (QStringList{"Gone home", "Lunch", "Meeting"}));
    QTest::mouseClick(f->btnCancel, Qt::LeftButton);
    EXPECT_FALSE(Closed);
}

// Future-activity mode: the start box is gone, the start the next whole hour at least five
// minutes ahead, the stop after it; Apply adds the activity.
TEST_F(SetAttMsgDialog, FutureActivityIsAdded)
{
    Server.Db().SetSetting(QStringLiteral("now"), QStringLiteral("20260304 10:57:00"));
    TPerson* alice = Person("marvin", "alice");
    ASSERT_TRUE(alice);
    TSetAttMsgFrm* f = Open({alice}, true);
    EXPECT_FALSE(f->dtpStartDate->ShowCheckbox());
    EXPECT_EQ(f->rbRemoveActivity->text(), QStringLiteral("Remove activity"));
    EXPECT_EQ(f->AttMsgStartTime(), QStringLiteral("2026-03-04 12:00:00"));
    Choose(*f->cbAttendantMsgType, QStringLiteral("Lunch"));
    EXPECT_EQ(f->AttMsgStopTime(), QStringLiteral("2026-03-04 12:30:00"));
    // A start moved past the stop takes the stop along.
    f->dtpStartTime->SetDateTime(f->dtpStartTime->DateTime() + 1.0 / 24);
    EXPECT_EQ(f->AttMsgStopTime(), QStringLiteral("2026-03-04 13:05:00"));
    QTest::mouseClick(f->btnApply, Qt::LeftButton);
    const QStringList sent = Requests(PresenceRequests, 1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(
        R"(addFutureActivity=[(casUserId="m1001"~casType="marvin"~presenceId=1~presenceComment=""~startTime="2026-03-04 13:00:00"~stopTime="2026-03-04 13:05:00")])"))
        << sent[0].toStdString();
    EXPECT_TRUE(SentForPerson);
}

// The space bar on the stop date's box takes the click's path: the time picker follows it.
TEST_F(SetAttMsgDialog, SpaceTogglesTheStopDate)
{
    TPerson* bertil = Person("agent", "bertil");
    ASSERT_TRUE(bertil);
    TSetAttMsgFrm* f = Open({bertil});
    Choose(*f->cbAttendantMsgType, QStringLiteral("Meeting"));
    const bool before = f->StopTimeChecked();
    f->dtpStopDate->setFocus();
    QTest::keyClick(f->dtpStopDate, Qt::Key_Space);
    EXPECT_NE(f->StopTimeChecked(), before);
    EXPECT_EQ(f->dtpStopTime->isEnabled(), f->StopTimeChecked());
    QTest::keyClick(f->dtpStopDate, Qt::Key_Space);
    EXPECT_EQ(f->StopTimeChecked(), before);
    EXPECT_EQ(f->dtpStopTime->isEnabled(), before);
    f->reject();
}

// Without the server's time the local clock is used, and the failure is logged.
TEST_F(SetAttMsgDialog, NoServerTime)
{
    simappserver::TSimFault fault;
    fault.Target = QStringLiteral("DateTimeGetNow");
    fault.Code = 3;
    Server.AddFault(fault);
    TPerson* bertil = Person("agent", "bertil");
    ASSERT_TRUE(bertil);
    TSetAttMsgSession s = Session();
    s.LocalNow = [] { return EncodeDate(2030, 1, 2) + 9.0 / 24; };
    TSetAttMsgFrm* f = OpenSetPresenceDialog(nullptr, {bertil}, {}, {}, QString(), QString(), true, false, false,
                                             false, nullptr, dsMarvin, nullptr, s);
    f->SetStartTimeChecked(true);
    EXPECT_EQ(f->AttMsgStartTime(), QStringLiteral("2030-01-02 10:00:00"));
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Failed to get database time")));
    f->reject();
}

// A planned activity added through the dialog is in the person's future activities; edited with
// the remove choice it is deleted again.
TEST_F(SetAttMsgDialog, FutureActivityAddedThenRemoved)
{
    TPerson* alice = Person("marvin", "alice");
    ASSERT_TRUE(alice);
    auto activities = [&] {
        const auto ask = TParser().ParseMessage(
            QStringLiteral(R"({[request~ok~"F"]~getFutureActivities=[(recordId="m1001"~source=marvin)]})"));
        return Directory.AnswerFutureActivities(*ask);
    };
    TSetAttMsgFrm* f = Open({alice}, true);
    Choose(*f->cbAttendantMsgType, QStringLiteral("Lunch"));
    QTest::keyClicks(f->edtComment, QStringLiteral("Dentist"));
    QTest::mouseClick(f->btnApply, Qt::LeftButton);
    ASSERT_TRUE(Cc.WaitForCount(QStringLiteral("addFutureActivity"), 1));
    ASSERT_TRUE(waitFor([&] { return activities().contains(QStringLiteral("activityId")); }));
    const QString text = activities();
    EXPECT_TRUE(text.contains(QStringLiteral(R"(presenceGuiDesc="Lunch"~presenceComment="Dentist"~presenceStartTime="20260304 11:00:00"~presenceStopTime="20260304 11:30:00")")))
        << text.toStdString();

    // The activity as the agent reads it, edited with the remove choice.
    RegisterAgentMessages();
    auto msg = TGUIProtocol::APIToOwnerMsg(*TParser().ParseMessage(text), nullptr);
    auto list = static_cast<MFutureActivities*>(msg.get())->ExtractFutureActivities();
    ASSERT_EQ(list->Count(), 1);
    const auto* activity = static_cast<TUcFutureActivity*>(list->Objects(0));
    TSetAttMsgFrm* e = OpenSetPresenceDialog(nullptr, {alice}, {}, {}, QString(), QString(), true, true, true, false,
                                             nullptr, dsMarvin, activity, Session());
    EXPECT_EQ(Items(*e->cbAttendantMsgType), QStringList{"Lunch"});
    EXPECT_FALSE(e->cbAttendantMsgType->isEnabled());
    EXPECT_EQ(e->edtComment->text(), QStringLiteral("Dentist"));
    ClickChoice(e->rbRemoveActivity);
    QTest::mouseClick(e->btnApply, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !activities().contains(QStringLiteral("activityId")); }));
    EXPECT_EQ(Cc.Count(QStringLiteral("deleteFutureActivity")), 1);
}

} // namespace SetAttMsgFormTestFile
