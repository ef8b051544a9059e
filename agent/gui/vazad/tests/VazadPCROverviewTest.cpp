// The personal campaign records window as the program runs it: the entry's window (the real
// TMainFrm, offscreen) logged in against the simulated contact-centre and application servers in
// this process; its command opens the window, which reads the agent's records and the server's
// clock from the application server and writes the agent's changes back. The local clock and
// the tick count are fixed by the test; timers are run by their handlers.
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/campaigns/CampaignDataFrame.h"
#include "agent/gui/campaigns/PCROverviewCoreU.h"
#include "agent/gui/contactdata/ContactDataEditors.h"
#include "gui/panels/PanelManagerU.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcMessages.h"
#include "agent/gui/campaigns/PCROverviewForm.h"
#include "agent/gui/main/MainForm.h"
#include "agent/model/AgentPCRU.h"
#include "agent/session/QxUserU.h"
#include "gui/dialogs/DateTimeFrameU.h"
#include "gui/dialogs/DateTimePickerU.h"
#include "gui/dialogs/HintU.h"
#include "gui/dialogs/InformationForm.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/SysUtilsU.h"
#include "platform/registry/tests/TempHives.h"

#include "testsupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadPCROverviewTestFile {

using namespace ixotest;

namespace
{

TDateTime At(int Y, int M, int D, int H, int N, int S = 0) { return EncodeDateTime(Y, M, D, H, N, S, 0); }

// ---- the arithmetic, by table

struct StartCase {
    const char* Name;
    TDateTime Start;
    const char* Expect;
};
// ctest lists a row by its name.
[[maybe_unused]] void PrintTo(const StartCase& Row, std::ostream* Out) { *Out << Row.Name; }

class PCRStartTime : public ::testing::TestWithParam<StartCase>
{
};

// "Now" is Wednesday 10 March 2027, 09:00.
TEST_P(PCRStartTime, ByDistanceFromNow)
{
    EXPECT_EQ(pcr::StartTimeText(GetParam().Start, At(2027, 3, 10, 9, 0)), QString::fromUtf8(GetParam().Expect));
}

INSTANTIATE_TEST_SUITE_P(Cases, PCRStartTime,
                         ::testing::Values(StartCase{"Today", At(2027, 3, 10, 14, 30), "14:30"},
                                           StartCase{"SameWeek", At(2027, 3, 12, 8, 5), "Fri 08:05"},
                                           StartCase{"OtherWeekSameMonth", At(2027, 3, 16, 8, 5), "16 Mar 08:05"},
                                           StartCase{"OtherMonth", At(2027, 5, 2, 17, 0), "2 May 17:00"},
                                           StartCase{"OtherYear", At(2026, 12, 30, 7, 45), "2026-12-30 07:45"}),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(PCRTimeLineRange, ZoomPanDragAndShowAll)
{
    // 1.5 days zoom in to 0.75, then no more.
    pcr::TRange r{10, 11.5};
    EXPECT_TRUE(pcr::ZoomIn(r, 600, false, 0));
    EXPECT_DOUBLE_EQ(r.Length(), 0.75);
    EXPECT_DOUBLE_EQ(r.Min, 10.375);
    EXPECT_FALSE(pcr::ZoomIn(r, 600, false, 0));
    EXPECT_DOUBLE_EQ(r.Length(), 0.75);
    // A selected record keeps its pixel.
    pcr::TRange s{0, 8};
    EXPECT_TRUE(pcr::ZoomIn(s, 800, true, 2));
    EXPECT_NEAR(800 * (2 - s.Min) / s.Length(), 200, 1e-9);
    // Three years do not zoom out; one does.
    pcr::TRange y{0, 3 * 365.25 + 1};
    EXPECT_FALSE(pcr::ZoomOut(y));
    pcr::TRange d{0, 4};
    EXPECT_TRUE(pcr::ZoomOut(d));
    EXPECT_DOUBLE_EQ(d.Min, -1);
    EXPECT_DOUBLE_EQ(d.Max, 5);
    // Pan: an hour under four days, whole days of a quarter above.
    EXPECT_DOUBLE_EQ(pcr::PanStep({0, 2}), 1.0 / 24);
    EXPECT_DOUBLE_EQ(pcr::PanStep({0, 8}), 2);
    EXPECT_DOUBLE_EQ(pcr::PanStep({0, 11}), 2);
    // 100 pixels to the left on 600 showing 6 days: one day later.
    pcr::TRange g{100, 106};
    pcr::Drag(g, 600, 400, 300);
    EXPECT_DOUBLE_EQ(g.Min, 101);
    EXPECT_DOUBLE_EQ(g.Max, 107);
    // Show all: from the hour of now, a day, stretched to the records' hours, 2% each side.
    const pcr::TRange a = pcr::ShowAll(At(2027, 3, 10, 9, 40), {At(2027, 3, 9, 7, 30), At(2027, 3, 12, 18, 10)});
    const TDateTime lo = At(2027, 3, 9, 7, 0), hi = At(2027, 3, 12, 19, 0);
    EXPECT_NEAR(a.Min, lo - (hi - lo) * 0.02, 1e-6);
    EXPECT_NEAR(a.Max, hi + (hi - lo) * 0.02, 1e-6);
}

TEST(PCRTimeLineRange, GlidesAQuarterPlusAnHourPerTick)
{
    pcr::TRange r{0, 4};
    const TDateTime target = 2 + 21;
    int ticks = 0;
    double a = 2;
    while (true) {
        const double before = r.Min;
        a = r.Min + r.Length() / 2;
        if (!pcr::GlideStep(r, target))
            break;
        EXPECT_NEAR(r.Min, before + (target - a) / 4 + 1.0 / 24, 1e-9) << ticks;
        EXPECT_DOUBLE_EQ(r.Length(), 4);
        ASSERT_LT(++ticks, 200);
    }
    EXPECT_LE(std::abs(r.Min + 2 - target), 1.0 / 24 + 1e-9);
    EXPECT_GT(ticks, 3);
}

struct MarksCase {
    const char* Name;
    double Scale;
    bool Months, Weeks, Days, Hours, DayNumbers, SunMoon;
    int Quarter;
};
// ctest lists a row by its name.
[[maybe_unused]] void PrintTo(const MarksCase& Row, std::ostream* Out) { *Out << Row.Name; }

class PCRTimeLineMarks : public ::testing::TestWithParam<MarksCase>
{
};

TEST_P(PCRTimeLineMarks, FollowTheScale)
{
    const MarksCase& c = GetParam();
    const pcr::TMarks m = pcr::MarksAt(c.Scale);
    EXPECT_TRUE(m.Years);
    EXPECT_EQ(m.Months, c.Months);
    EXPECT_EQ(m.Weeks, c.Weeks);
    EXPECT_EQ(m.Days, c.Days);
    EXPECT_EQ(m.Hours, c.Hours);
    EXPECT_EQ(m.DayNumbers, c.DayNumbers);
    EXPECT_EQ(m.SunMoon, c.SunMoon);
    EXPECT_EQ(m.QuarterLevel, c.Quarter);
}

INSTANTIATE_TEST_SUITE_P(Cases, PCRTimeLineMarks,
                         ::testing::Values(MarksCase{"OnePixelADay", 1, true, true, false, false, false, false, 0},
                                           MarksCase{"ThirtyADay", 30, true, true, true, true, true, false, 0},
                                           MarksCase{"HundredThirtyADay", 130, true, true, true, true, true, true,
                                                     20}),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(PCRPlacement, GlueAndFallback)
{
    const QSize screen(1920, 1080);
    // Glued left of a main window at the screen's left edge: unusable, the default puts it right.
    QPoint p;
    const QRect main(0, 100, 300, 500);
    EXPECT_FALSE(pcr::GluedPlace(gpLeft, 0, 0, QSize(540, 310), main, screen, p));
    EXPECT_EQ(pcr::DefaultPlacement(QSize(540, 310), main, screen), QPoint(300, 100));
    // Glued right with an offset of 20 above.
    EXPECT_TRUE(pcr::GluedPlace(gpRight, 0, -20, QSize(540, 310), QRect(500, 100, 300, 500), screen, p));
    EXPECT_EQ(p, QPoint(800, 120));
    int x = 0, y = 0;
    EXPECT_EQ(pcr::DetectGlue(QRect(800, 120, 540, 310), QRect(500, 100, 300, 500), x, y), gpRight);
    EXPECT_EQ(y, -20);
    EXPECT_EQ(pcr::DetectGlue(QRect(10, 20, 540, 310), QRect(900, 100, 300, 500), x, y), gpNone);
    EXPECT_EQ(QPoint(x, y), QPoint(10, 20));
}

TEST(PCRExplain, ByTheServicesTheAgentIsOn)
{
    pcr::TServiceNames none;
    EXPECT_EQ(pcr::ExplainRecord(none, true), QStringLiteral("You are not logged in on any service for campaign"));
    pcr::TServiceNames push{true, false, false, QStringLiteral("Campaign, queue"), QStringLiteral("Campaign, pick"),
                            QStringLiteral("Dialer")};
    const QString p = pcr::ExplainRecord(push, false);
    EXPECT_TRUE(p.startsWith(QStringLiteral("You are logged in on service for Campaign, queue or Campaign, pick.\n")));
    EXPECT_FALSE(p.contains(QStringLiteral("not yet activated")));
    EXPECT_TRUE(pcr::ExplainRecord(push, true).endsWith(QStringLiteral(" or\n- the record is not yet activated.")));
    pcr::TServiceNames dialer{false, false, true, QString(), QString(), QStringLiteral("Dialer")};
    EXPECT_TRUE(pcr::ExplainRecord(dialer, false).contains(QStringLiteral("- the record belong to a non dialer")));
}

TEST(PCRPulse, LevelsOfTheCurve)
{
    EXPECT_EQ(pcr::HeartBeat()[0], 230);
    EXPECT_EQ(pcr::HeartBeat()[15], 245);
    EXPECT_EQ(pcr::HeartBeat()[16], 155);
    EXPECT_EQ(pcr::HeartBeat()[100], 255);
    EXPECT_EQ(pcr::PulseLevel(2048 + 0), 230);
    EXPECT_EQ(pcr::PulseLevel(2047), 255);
}

TEST(HintEx, BubbleRegularAndScreenEdge)
{
    const QSize screen(1000, 800);
    const THintExLayout b = LayoutHintEx(QSize(100, 20), THintExShape::hsBubble, QPoint(300, 300), screen);
    EXPECT_EQ(b.Window.size(), QSize(108 + 41, 24 + 8));
    EXPECT_EQ(b.Window.bottomLeft() + QPoint(0, 1), QPoint(300, 300));
    const THintExLayout e = LayoutHintEx(QSize(100, 20), THintExShape::hsRegular, QPoint(950, 300), screen);
    EXPECT_EQ(e.Window.right() + 1, 1000);
    EXPECT_EQ(e.TextRect.topLeft(), QPoint(4, 2));
}

// ---- the window against the simulated servers

class VazadPCROverview : public TVazadWindowTest {
protected:
    void SetUp() override
    {
        TVazadWindowTest::SetUp();
        Peers.AppServer.Db().Exec(QStringLiteral(
            "DELETE FROM login_messages; DELETE FROM outbound_records; DELETE FROM outbound_record_states;"
            "INSERT INTO outbound_records(record_id, campaign_name, agent_name, start_time, comment) VALUES"
            " ('r1', 'Spring', 'agent1', '20270310 14:30:00', 'first'),"
            " ('r2', 'Winter', 'agent1', '20270309 08:00:00', 'due'),"
            " ('r3', 'Spring', 'agent1', '20270312 11:00:00', 'later'),"
            " ('r4', 'Winter', 'agent1', '20270311 10:00:00', 'locked'),"
            " ('r9', 'Spring', 'agent2', '20270310 10:00:00', 'not mine');"
            "INSERT INTO outbound_record_states(record_id, campaign_name, status) VALUES ('r4', 'Winter', 'active');"));
        TPCROverviewFrm::SetClock([] { return At(2027, 3, 10, 9, 0); }, [] { return std::int64_t(1000); });
    }
    void TearDown() override
    {
        TVazadWindowTest::TearDown();
        TPCROverviewFrm::SetClock(nullptr, nullptr);
    }
    void Start()
    {
        TVazadWindowTest::Start();
        // The server's clock 90 seconds ahead of the local one (the window reads it when made).
        Peers.AppServer.Db().Exec(
            QStringLiteral("INSERT OR REPLACE INTO settings(name, value) VALUES ('now', '20270310 09:01:30')"));
        Frm->Action(QStringLiteral("actOpenPCROverview"))->trigger();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TPCROverviewFrm*>(w))
                Pcr = f;
        ASSERT_TRUE(Pcr);
        ASSERT_TRUE(Pcr->isVisible());
    }
    QStringList Rows() const
    {
        QStringList r;
        for (int i = 0; i < Pcr->sgToDo->rowCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < 3; ++c)
                cells << (Pcr->sgToDo->item(i, c) ? Pcr->sgToDo->item(i, c)->text() : QString());
            r << cells.join(QLatin1Char('|'));
        }
        return r;
    }
    QStringList Changes() const
    {
        QStringList r;
        for (const QString& l : Peers.AppServer.Received())
            if (l.startsWith(QStringLiteral("pcr ")))
                r << l;
        return r;
    }
    void Key(QWidget* W, int K, Qt::KeyboardModifiers M = Qt::NoModifier) { QTest::keyClick(W, Qt::Key(K), M); }
    // Opens the editor of Row, Column by F2.
    void Edit(int Row, int Column)
    {
        Pcr->sgToDo->setFocus();
        Pcr->sgToDo->setCurrentCell(Row, Column);
        Key(Pcr->sgToDo, Qt::Key_F2);
    }
    TInformationFrm* ShownInformation() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TInformationFrm*>(w); f && f->isVisible())
                return f;
        return nullptr;
    }

    TPCROverviewFrm* Pcr = nullptr;
};

// The command makes the window once; it reads the agent's records in start-time order and follows
// the server's clock.
TEST_F(VazadPCROverview, OpensWithTheAgentsRecordsAndTheServersClock)
{
    Start();
    EXPECT_EQ(Pcr->windowTitle(), QStringLiteral("Overview personal campaign records"));
    EXPECT_EQ(Pcr->DBTimeDelta(), 90);
    EXPECT_NEAR(Pcr->CurrentTime(), At(2027, 3, 10, 9, 1, 30), 1e-6);
    Pcr->tmrClockTimer();
    EXPECT_NEAR(Pcr->CurrentTime(), At(2027, 3, 10, 9, 1, 30), 1e-6);
    EXPECT_EQ(Rows(), (QStringList{"Tue 08:00|Winter offer|due", "14:30|Spring campaign|first",
                                   "Thu 10:00|Winter offer|locked", "Fri 11:00|Spring campaign|later"}));
    // Every show reloads: from the server, after 180 s.
    EXPECT_TRUE(Pcr->tmrDBUpdate->isActive());
    EXPECT_EQ(Pcr->tmrDBUpdate->interval(), 180000);
    // Showing all: the records' hours and 2% more.
    EXPECT_LT(Pcr->Range().Min, At(2027, 3, 9, 8, 0));
    EXPECT_GT(Pcr->Range().Max, At(2027, 3, 12, 12, 0));
    // The same window the next time; a contact's end reloads after 10 s, then every 3 minutes.
    Frm->Action(QStringLiteral("actOpenPCROverview"))->trigger();
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += qobject_cast<TPCROverviewFrm*>(w) ? 1 : 0;
    EXPECT_EQ(windows, 1);
    Pcr->RefreshEndOfContact();
    EXPECT_EQ(Pcr->tmrDBUpdate->interval(), 10000);
    Peers.AppServer.Db().Exec(QStringLiteral("UPDATE outbound_records SET comment = 'changed' WHERE record_id = 'r3'"));
    Pcr->tmrDBUpdateTimer();
    EXPECT_EQ(Pcr->tmrDBUpdate->interval(), 180000);
    EXPECT_EQ(Rows().value(3), QStringLiteral("Fri 11:00|Spring campaign|changed"));
    Pcr->RefreshWLChange();
    EXPECT_EQ(Pcr->tmrDBUpdate->interval(), 32000);
    // Closing hides and drops the records.
    Pcr->close();
    EXPECT_FALSE(Pcr->isVisible());
    EXPECT_EQ(Pcr->Records()->Count(), 0);
}

// The to-do list's hint waits the application's hint pause (the tool tips' wake-up delay) before
// it shows.
TEST_F(VazadPCROverview, TheHintWaitsTheApplicationsHintPause)
{
    class TSlowTips : public QProxyStyle {
    public:
        int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                      QStyleHintReturn* Return) const override
        {
            return Hint == SH_ToolTip_WakeUpDelay ? 1234 : QProxyStyle::styleHint(Hint, Option, Widget, Return);
        }
    };
    const QString before = QApplication::style()->name();
    QApplication::setStyle(new TSlowTips);
    Start();
    EXPECT_EQ(Pcr->FHint->Delay(), 1234);
    QApplication::setStyle(QStyleFactory::create(before));
}

// Enter writes a changed comment with the record and its start; Esc restores it and sends nothing.
TEST_F(VazadPCROverview, CommentsReachTheServerOnlyWhenChanged)
{
    Start();
    Edit(1, 2);
    ASSERT_TRUE(Pcr->edtComment->isVisible());
    EXPECT_EQ(Pcr->edtComment->text(), QStringLiteral("first"));
    Pcr->edtComment->setText(QStringLiteral("ring at three"));
    Key(Pcr->edtComment, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !Pcr->edtComment->isVisible(); }));
    EXPECT_EQ(Changes(), QStringList{"pcr Spring r1 start 20270310 14:30:00 comment ring at three"});
    EXPECT_EQ(Rows().value(1), QStringLiteral("14:30|Spring campaign|ring at three"));

    Edit(1, 2);
    ASSERT_TRUE(Pcr->edtComment->isVisible());
    Pcr->edtComment->setText(QStringLiteral("never sent"));
    Key(Pcr->edtComment, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !Pcr->edtComment->isVisible(); }));
    EXPECT_EQ(Changes().size(), 1);
    EXPECT_EQ(Rows().value(1), QStringLiteral("14:30|Spring campaign|ring at three"));
    // An unchanged comment is not sent either.
    Edit(1, 2);
    Key(Pcr->edtComment, Qt::Key_Return);
    EXPECT_EQ(Changes().size(), 1);
}

// No editor in the campaign column, nor for an active record.
TEST_F(VazadPCROverview, ActiveRecordsAndTheCampaignColumnOpenNoEditor)
{
    Start();
    Edit(2, 2);
    EXPECT_FALSE(Pcr->edtComment->isVisible());
    Edit(2, 0);
    EXPECT_FALSE(Pcr->dtfDateTime->isVisible());
    Edit(1, 1);
    EXPECT_FALSE(Pcr->edtComment->isVisible());
    EXPECT_FALSE(Pcr->dtfDateTime->isVisible());
}

// A later start moves the row down and keeps it selected.
TEST_F(VazadPCROverview, ALaterStartMovesTheRowAndKeepsItSelected)
{
    Start();
    Edit(1, 0);
    ASSERT_TRUE(Pcr->dtfDateTime->isVisible());
    Pcr->dtfDateTime->SetDateTime(At(2027, 3, 13, 9, 15));
    Key(Pcr->dtfDateTime->dtpDate, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !Pcr->dtfDateTime->isVisible(); }));
    EXPECT_EQ(Changes(), QStringList{"pcr Spring r1 start 20270313 09:15:00 comment first"});
    EXPECT_EQ(Rows().value(3), QStringLiteral("Sat 09:15|Spring campaign|first"));
    EXPECT_EQ(Pcr->sgToDo->currentRow(), 3);
    EXPECT_EQ(Pcr->RowRecord(3)->RecordId(), QStringLiteral("r1"));
}

// A refusal shows the dialog and reloads the server's state.
TEST_F(VazadPCROverview, ARefusalIsShownAndTheServersStateReloaded)
{
    Start();
    // The dialog opens over the main window while it is shown.
    Frm->show();
    ASSERT_TRUE(waitFor([&] { return Frm->isVisible(); }));
    Edit(3, 2);
    ASSERT_TRUE(Pcr->edtComment->isVisible());
    // Meanwhile the record went to another agent: the server refuses the change.
    Peers.AppServer.Db().Exec(QStringLiteral("UPDATE outbound_records SET agent_name = 'agent2' WHERE record_id = 'r3'"));
    Pcr->edtComment->setText(QStringLiteral("mine"));
    Key(Pcr->edtComment, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return ShownInformation() != nullptr; }))
        << Changes().join(QLatin1Char(';')).toStdString() << " / " << Rows().join(QLatin1Char(';')).toStdString()
        << " / " << Pcr->edtComment->isVisible();
    EXPECT_TRUE(ShownInformation()->memInformation->toPlainText().startsWith(
        QStringLiteral("The record could not be updated.\n")))
        << ShownInformation()->memInformation->toPlainText().toStdString();
    ShownInformation()->close();
    EXPECT_TRUE(Changes().isEmpty());
    EXPECT_EQ(Rows().size(), 3);
    EXPECT_FALSE(Rows().join(QLatin1Char(' ')).contains(QStringLiteral("later")));
}

// A reload while an editor is open waits for it: the edit reaches the record it began on.
TEST_F(VazadPCROverview, AReloadDuringAnEditKeepsTheEditOnItsRecord)
{
    Start();
    Edit(3, 2);
    ASSERT_TRUE(Pcr->edtComment->isVisible());
    // A new earlier record would move r3 out of row 3.
    Peers.AppServer.Db().Exec(QStringLiteral(
        "INSERT INTO outbound_records(record_id, campaign_name, agent_name, start_time, comment) VALUES"
        " ('r0', 'Spring', 'agent1', '20270308 08:00:00', 'earliest')"));
    Pcr->tmrDBUpdateTimer();
    Pcr->edtComment->setText(QStringLiteral("edited"));
    Key(Pcr->edtComment, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !Pcr->edtComment->isVisible(); }));
    EXPECT_EQ(Changes(), QStringList{"pcr Spring r3 start 20270312 11:00:00 comment edited"});
    // The waiting reload ran afterwards.
    EXPECT_EQ(Rows().size(), 5);
    EXPECT_EQ(Rows().value(4), QStringLiteral("Fri 11:00|Spring campaign|edited"));
}

// The list's keys drive the time line; the hint explains a due record's icon.
TEST_F(VazadPCROverview, ListKeysDriveTheTimeLineAndTheIconExplains)
{
    Start();
    Pcr->sgToDo->setFocus();
    Pcr->SetRange(At(2027, 3, 10, 0, 0), At(2027, 3, 12, 0, 0));
    Key(Pcr->sgToDo, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_NEAR(Pcr->Range().Min, At(2027, 3, 10, 1, 0), 1e-6);
    Pcr->SetRange(At(2027, 3, 1, 0, 0), At(2027, 3, 9, 0, 0));
    Key(Pcr->sgToDo, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_NEAR(Pcr->Range().Min, At(2027, 2, 27, 0, 0), 1e-6);
    Key(Pcr->sgToDo, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_NEAR(Pcr->Range().Length(), 4, 1e-6);
    Key(Pcr->sgToDo, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(Pcr->Range().Length(), 6, 1e-6);
    Key(Pcr->sgToDo, Qt::Key_0, Qt::ControlModifier);
    EXPECT_LT(Pcr->Range().Min, At(2027, 3, 9, 8, 0));
    // The due record's explanation (the agent is on no campaign service).
    EXPECT_EQ(Pcr->ExplainRecord(Pcr->RowRecord(0)),
              QStringLiteral("You are not logged in on any service for campaign"));
    Pcr->ShowCellHint(1, 0, Pcr->ExplainRecord(Pcr->RowRecord(0)), QPoint(3, 3));
    Pcr->FHint->ShowNow();
    EXPECT_TRUE(Pcr->FHint->isVisible());
    EXPECT_EQ(Pcr->FHint->Text(), QStringLiteral("You are not logged in on any service for campaign"));
    Pcr->ShowCellHint(1, 0, QString(), QPoint(3, 3));
    EXPECT_FALSE(Pcr->FHint->isVisible());
    // The paint at 130 pixels a day draws the current time's orange line.
    Pcr->resize(780, 300);
    Pcr->SetRange(At(2027, 3, 8, 0, 0), At(2027, 3, 14, 0, 0));
    QImage img(780, 37, QImage::Format_RGB32);
    Pcr->PaintTimeLine(img);
    const int x = int(std::nearbyint((Pcr->CurrentTime() - At(2027, 3, 8, 0, 0)) * 130));
    EXPECT_EQ(QColor(img.pixel(x, 1)), pcr::FromTColor(0x0000A0F0));
}

// ---- the campaign data panel against the simulated servers

class VazadCampaignData : public VazadPCROverview
{
protected:
    // A state whose contact list holds the campaign contact 7 of Spring (and, with Sub, its active
    // sub-contact 8).
    void SendCampaignContact(const QStringList& Functions, bool Sub = false)
    {
        ccsim::TCcState st;
        st.StateName = QStringLiteral("campaign");
        st.Functions = Functions;
        st.WithContactList = true;
        ccsim::TCcContact c;
        c.ContactId = 7;
        c.Type = QStringLiteral("campaign");
        c.Status = Sub ? QStringLiteral("parked") : QStringLiteral("active");
        if (Sub) {
            c.Assoc = QStringLiteral("main");
            c.PairedContactId = 8;
        }
        c.Data = {{QStringLiteral("media"), QStringLiteral("call")},
                  {QStringLiteral("campaignName"), QStringLiteral("Spring")},
                  {QStringLiteral("Name"), QStringLiteral("Eva Falk")}};
        st.Contacts.push_back(c);
        if (Sub) {
            ccsim::TCcContact s;
            s.ContactId = 8;
            s.Type = QStringLiteral("consultAgentOut");
            s.Assoc = QStringLiteral("sub");
            s.PairedContactId = 7;
            s.Data = {{QStringLiteral("media"), QStringLiteral("call")}};
            st.Contacts.push_back(s);
        }
        Peers.Cc.Send(st.Text());
    }
    TCampaignDataFrm* Panel(int N) const
    {
        return dynamic_cast<TCampaignDataFrm*>(
            Frm->PanelManager()->GetPanel(QStringLiteral("CampaignData%1").arg(N), false));
    }
    void StartWindow()
    {
        Window = std::make_unique<TVazadWindow>();
        SetQxDialogs(&Boxes);
        Window->Create();
        ASSERT_FALSE(Window->Terminated()) << Boxes.Texts().join(QLatin1Char('\n')).toStdString();
        Frm = Window->Window();
        ASSERT_TRUE(Frm && Frm->Initialized());
        ASSERT_TRUE(waitFor([this] { return Frm->Agent()->GetFuncIsActive(afSetWorkLevel); }));
    }
    QStringList Editors(TCampaignDataFrm* P) const
    {
        QStringList r;
        for (TBaseControlFrm* e : P->Editors())
            r << e->Label()->text() + QLatin1Char('=') + e->EditorValue() +
                     (e->Enabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
        return r;
    }
};

// The campaign's window 1 with its keys' descriptions and the contact's values; window 2 without
// keys opens no panel. The editors need the active bound contact and the right to change data.
TEST_F(VazadCampaignData, TheCampaignsWindowBindsTheActiveContact)
{
    Peers.AppServer.Db().Exec(QStringLiteral("DELETE FROM campaign_udata WHERE campaign_name = 'Spring' AND window_no = 2"));
    StartWindow();
    SendCampaignContact({QStringLiteral("changeContactData")});
    ASSERT_TRUE(waitFor([&] { return Panel(1) != nullptr; }));
    TCampaignDataFrm* p = Panel(1);
    EXPECT_EQ(Panel(2), nullptr);
    EXPECT_EQ(p->Caption(), QStringLiteral("Customer"));
    ASSERT_TRUE(waitFor([&] { return p->Editors().size() == 2; }));
    EXPECT_EQ(Editors(p), (QStringList{"Name=Eva Falk on", "Notes= on"}));
    EXPECT_TRUE(p->btnVistrel->isEnabled());

    // Without the right to change contact data: the editors off, Screen Pop on.
    SendCampaignContact({QStringLiteral("pauseAgent")});
    ASSERT_TRUE(waitFor([&] { return Panel(1) && Editors(Panel(1)).value(0).endsWith(QStringLiteral(" off")); }));
    EXPECT_TRUE(Panel(1)->btnVistrel->isEnabled());
}

// Each of the campaign's windows that has keys opens its panel, captioned by its title: window 1
// without a title row opens too (no caption), window 2 with an empty title is named after its
// campaign.
TEST_F(VazadCampaignData, AWindowWithKeysButNoTitleOpensToo)
{
    Peers.AppServer.Db().Exec(
        QStringLiteral("DELETE FROM campaign_windows WHERE campaign_name = 'Spring' AND window_no = 1"));
    StartWindow();
    SendCampaignContact({QStringLiteral("changeContactData")});
    ASSERT_TRUE(waitFor([&] { return Panel(1) && Panel(2); }));
    ASSERT_TRUE(waitFor([&] { return Panel(1)->Editors().size() == 2 && Panel(2)->Editors().size() == 1; }));
    EXPECT_EQ(Panel(1)->Caption(), QString());
    EXPECT_EQ(Editors(Panel(1)), (QStringList{"Name=Eva Falk on", "Notes= on"}));
    EXPECT_EQ(Panel(2)->Caption(), QStringLiteral("Spring (2)"));
    EXPECT_EQ(Editors(Panel(2)), QStringList{"Offer= on"});
}

// While a sub-contact of the campaign contact is active, the editors and Screen Pop are off.
TEST_F(VazadCampaignData, ASubContactActiveTurnsTheEditorsOff)
{
    StartWindow();
    SendCampaignContact({QStringLiteral("changeContactData")});
    ASSERT_TRUE(waitFor([&] { return Panel(1) && Panel(1)->Editors().size() == 2; }));
    SendCampaignContact({QStringLiteral("changeContactData"), QStringLiteral("activateAgent")}, true);
    ASSERT_TRUE(waitFor([&] { return Panel(1) && !Panel(1)->btnVistrel->isEnabled(); }));
    EXPECT_EQ(Editors(Panel(1)), (QStringList{"Name=Eva Falk off", "Notes= off"}));
}

// ---- records of current contacts, the glide as the timer runs it, a rebind during a held save

// Of two current contacts one carries a record's id, whichever of the two it is: that record
// leaves the to-do list while the contact lasts; the others stay.
TEST_F(VazadPCROverview, ARecordOfEitherOfTwoCurrentContactsIsHidden)
{
    Start();
    const QStringList all = Rows();
    ASSERT_EQ(all.size(), 4);
    for (const int carrier : {0, 1}) {
        SCOPED_TRACE(carrier == 0 ? "the first contact carries it" : "the second contact carries it");
        ccsim::TCcState st;
        st.StateName = QStringLiteral("onCall");
        st.WithContactList = true;
        for (int i = 0; i < 2; ++i) {
            ccsim::TCcContact c;
            c.ContactId = 11 + i;
            c.Type = i == 0 ? QStringLiteral("campaign") : QStringLiteral("inbound");
            c.Status = i == 0 ? QStringLiteral("active") : QStringLiteral("onHold");
            if (i == carrier)
                c.Data.append({QStringLiteral("outboundRecordId"), QStringLiteral("r3")});
            st.Contacts.push_back(c);
        }
        ApplyState(st, {});
        // What the main window calls when a contact is accepted while the window shows.
        Pcr->RefreshNewContact();
        EXPECT_EQ(Rows(), all.mid(0, 3));
        // Gone again: the record is back.
        ccsim::TCcState none;
        none.StateName = QStringLiteral("ready");
        none.WithContactList = true;
        ApplyState(none, {});
        Pcr->RefreshNewContact();
        EXPECT_EQ(Rows(), all);
    }
}

// Choosing a record outside the shown range glides to it at the fast tick, the range keeping its
// length, until the record lies within an hour of the middle; then the tick is the clock's again.
TEST_F(VazadPCROverview, ChoosingARecordOutOfRangeGlidesToIt)
{
    Start();
    const int clockInterval = Pcr->tmrTick->interval();
    ASSERT_GE(clockInterval, 1000);
    for (const bool fromBefore : {true, false}) {
        SCOPED_TRACE(fromBefore ? "from weeks before" : "from weeks after");
        Pcr->sgToDo->setCurrentCell(0, 1);
        const TDateTime min = fromBefore ? At(2027, 2, 15, 0, 0) : At(2027, 4, 5, 0, 0);
        Pcr->SetRange(min, min + 2);
        // r3, Friday 11:00, in row 3.
        Pcr->sgToDo->setCurrentCell(3, 1);
        const TDateTime target = At(2027, 3, 12, 11, 0);
        ASSERT_TRUE(Pcr->tmrTick->isActive());
        ASSERT_EQ(Pcr->tmrTick->interval(), 20);
        int ticks = 0;
        double distance = std::abs(Pcr->Range().Min + 1 - target);
        while (Pcr->tmrTick->interval() < 1000 && ticks < 1000) {
            Pcr->tmrTickTimer();
            ++ticks;
            const double now = std::abs(Pcr->Range().Min + 1 - target);
            // Every step comes closer, by at least an hour, until the last one.
            if (Pcr->tmrTick->interval() < 1000) {
                EXPECT_LT(now, distance - 1.0 / 24 + 1e-9) << "tick " << ticks;
            }
            distance = now;
            EXPECT_NEAR(Pcr->Range().Length(), 2, 1e-9);
        }
        EXPECT_GT(ticks, 3);
        EXPECT_LT(ticks, 100);
        EXPECT_LE(std::abs(Pcr->Range().Min + 1 - target), 1.0 / 24 + 1e-9);
        EXPECT_GE(Pcr->tmrTick->interval(), 1000);
        EXPECT_TRUE(Pcr->tmrTick->isActive());
        EXPECT_EQ(Pcr->sgToDo->currentRow(), 3);
    }
}

// A state rebinding the panel while the server holds its save (the server sends it before its
// answer): the saving editor is kept until the answer, then the editors are rebuilt with the
// contact's new values.
TEST_F(VazadCampaignData, ARebindDuringAHeldSaveRebuildsAfterIt)
{
    StartWindow();
    SendCampaignContact({QStringLiteral("changeContactData")});
    ASSERT_TRUE(waitFor([&] { return Panel(1) && Panel(1)->Editors().size() == 2; }));
    TCampaignDataFrm* p = Panel(1);
    QPointer<TBaseControlFrm> name = p->Editors().value(0);
    ASSERT_TRUE(name);
    QLineEdit* edit = name->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);

    // Before its answer the server sends the contact with the new name and a note of its own.
    ccsim::TCcState st;
    st.StateName = QStringLiteral("campaign");
    st.Functions = QStringList{QStringLiteral("changeContactData")};
    st.WithContactList = true;
    ccsim::TCcContact c;
    c.ContactId = 7;
    c.Type = QStringLiteral("campaign");
    c.Data = {{QStringLiteral("media"), QStringLiteral("call")},
              {QStringLiteral("campaignName"), QStringLiteral("Spring")},
              {QStringLiteral("Name"), QStringLiteral("Eva Falkner")},
              {QStringLiteral("Notes"), QStringLiteral("call back")}};
    st.Contacts.push_back(c);
    ccsim::TCcContactDataChange held;
    held.Before = QStringList{st.Text()};
    Peers.Cc.SetContactDataChange(held);

    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("ner"));
    ASSERT_EQ(p->LastEditor(), name.data());
    p->EditDone(); // what the timer's tick does
    ASSERT_TRUE(Peers.Cc.WaitForCount(QStringLiteral("changeContactDataKey"), 1));
    ASSERT_TRUE(waitFor([&] { return Panel(1) && Editors(Panel(1)).value(1) == QStringLiteral("Notes=call back on"); }));
    EXPECT_EQ(Panel(1), p);
    EXPECT_EQ(Editors(p), (QStringList{"Name=Eva Falkner on", "Notes=call back on"}));
    // The editors were made again once the save had ended; the saving one goes with the event loop.
    EXPECT_FALSE(p->Editors().contains(name.data()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(name);
    EXPECT_EQ(p->LastEditor(), nullptr);
    const QStringList sent = Sent(QStringLiteral("changeContactDataKey"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(QStringLiteral("newValue=\"Eva Falkner\""))) << sent[0].toStdString();
}

} // namespace

} // namespace VazadPCROverviewTestFile
