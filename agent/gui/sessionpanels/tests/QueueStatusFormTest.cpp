// The queue-status window over the real agent object and agent user, logged in against the
// simulated contact-centre and application servers (the main window is a recording host): rows
// from the domain status sorted, refreshes that keep the scrolled domain on top and close waiting
// lists no longer served, hiding and configure mode, VIP blinking, opening by click and Enter,
// the stored place and columns, and closing.
#include "agent/gui/sessionpanels/QueueStatusForm.h"

#include "agent/gui/sessionpanels/OkCancelResetHideQForm.h"
#include "agent/gui/sessionpanels/tests/RecordingPanelsHost.h"

#include "QxCommon/tests/LogCapture.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/AgentUserSupport.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/AgentDomainsU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/grid/QxGridFrameU.h"
#include "agent/core/testsupport/AgentOnSimServers.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"

#include "testsupport/TestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QHelpEvent>
#include <QToolTip>
#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace QueueStatusFormTestFile {

using namespace ixotest;

namespace
{

class QueueStatusWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LogFile.Started());
        TQxUser::SetProgramParameters(QStringList());
        TAgentRegistry().AddConnection(QStringLiteral("Conn"));
        AppServer.Start();
        AppServer.Db().Exec(QStringLiteral(
            "INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description, "
            "object_class_gui_description) VALUES ('agent1', 'hideInQStatus', 'execute', 'Execute', "
            "'hideInQStatus')"));
        SetClientSetting(QStringLiteral("queueStatusFrequency"), Frequency());
        // Two more waiting lists: one the agent serves, one it does not; listed out of order.
        AppServer.Db().Exec(
            QStringLiteral("INSERT INTO domain_status(agent_name, domain_name, domain_desc, agent_logged_in, "
                           "agents_nonpaused, "
                           "agents_ready, contacts_in_domain, camp_records_pcr_dialer_total, direction, "
                           "distribution, media, "
                           "s_lev1_fulfilled, s_lev2_fulfilled, eqt, longest_q_time, campaign_status) VALUES "
                           "('agent1', 'd_pullin', 'Calls waiting', 1, 2, 1, 3, 0, 'incoming', 'pull', "
                           "'call', 0, 1, 0, 75, NULL), "
                           "('agent1', 'd_back', 'Callbacks', 1, 1, 1, 0, 0, 'outgoing', 'push', 'call', 1, "
                           "1, 0, 0, NULL)"));
        ASSERT_TRUE(CcServer.Listen());
        ASSERT_TRUE(LogInToSimServers(W.Facades(), Dialogs, Agent, User, AppServer, CcServer));
        SetSessionPanelsHost(&Host);
    }
    void TearDown() override
    {
        delete Frm.data();
        SetSessionPanelsHost(nullptr);
        SetQxAgent(nullptr);
        Agent.reset();
        TQxUser::SetProgramParameters(std::nullopt);
    }
    virtual QString Frequency() const { return QStringLiteral("10"); }
    void SetClientSetting(const QString& Name, const QString& Value)
    {
        AppServer.Db().Exec(QStringLiteral("INSERT OR REPLACE INTO client_settings(agent_name, name, value) "
                                           "VALUES ('agent1', '%1', '%2')")
                                .arg(Name, Value));
    }
    void SetStatus(const QString& Domain, const QString& Assignments)
    {
        AppServer.Db().Exec(
            QStringLiteral("UPDATE domain_status SET %1 WHERE domain_name = '%2'").arg(Assignments, Domain));
    }
    void Open()
    {
        Frm = new TQueueFrm;
        Frm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Frm));
    }
    TQxGridFrame* Grid() const { return Frm->sgQueueStatus; }
    QStringList Rows(int Col = 2) const
    {
        QStringList r;
        for (int row = 1; !Grid()->IsEmpty() && row < Grid()->RowCount(); ++row)
            r << Grid()->Cells(Col, row);
        return r;
    }
    int RowOf(const QString& Gui) const { return int(Rows().indexOf(Gui)) + 1; }
    void ClickCell(int Col, int Row)
    {
        const QRect r = Grid()->Grid->CellRect(Col, Row);
        QTest::mouseClick(Grid()->Grid->viewport(), Qt::LeftButton, {}, r.center());
    }
    TAgentDomain* Domain(const QString& Name) const { return Frm->GetAgentDomain(Name); }
    QStringList MainCalls() const { return W.J.Lines().filter(QStringLiteral("main: OpenDomain")); }

    TLogCapture LogFile;
    simappserver::TSimAppServer AppServer;
    ccsim::TCcServer CcServer;
    FakeAgentWorld W;
    FakeSessionDialogs Dialogs;
    std::unique_ptr<TQxAgent> Agent;
    TAgentUser* User = nullptr;
    RecordingHost Host;
    QPointer<TQueueFrm> Frm;
};

TEST_F(QueueStatusWindow, ShowsTheDomainsSortedWithTheirTextsAndReportsTheTray)
{
    Open();
    EXPECT_EQ(Frm->windowTitle(), QStringLiteral("Queue status"));
    EXPECT_EQ(Frm->RefreshDomainStatusTimer->interval(), 10000);
    EXPECT_TRUE(Frm->RefreshDomainStatusTimer->isActive());
    // Sorted by column 0: direction, media, distribution.
    EXPECT_EQ(Rows(0), (QStringList{"campaign call dialer", "incoming call pull", "incoming call push",
                                    "incoming email pull", "outgoing call push"}));
    const int pull = RowOf(QStringLiteral("Calls waiting"));
    EXPECT_EQ(Grid()->Cells(3, pull), QStringLiteral("-/01:15"));
    EXPECT_EQ(Grid()->Cells(4, pull), QStringLiteral("3"));
    EXPECT_EQ(Grid()->Cells(5, pull), QStringLiteral("2"));
    EXPECT_EQ(Grid()->Cells(1, pull), QStringLiteral("X"));
    const int support = RowOf(QStringLiteral("Support queue"));
    EXPECT_EQ(Grid()->Cells(3, support), QStringLiteral("00:45/02:00"));
    EXPECT_EQ(Grid()->Cells(4, RowOf(QStringLiteral("Mail"))), QString());
    // The Show column is hidden outside configure mode.
    EXPECT_EQ(Grid()->Grid->ColWidths(1), 0);

    Frm->RefreshDomainStatus();
    EXPECT_EQ(Host.Tray.last(), QStringLiteral("yellow"));
    SetStatus(QStringLiteral("d_back"), QStringLiteral("s_lev1_fulfilled = 0, s_lev2_fulfilled = 0"));
    Frm->RefreshDomainStatus();
    EXPECT_EQ(Host.Tray.last(), QStringLiteral("red")); // red before yellow in list order: still red
}

TEST_F(QueueStatusWindow, PaintsTheServiceLevelsAndTheMarker)
{
    SetStatus(QStringLiteral("d_back"), QStringLiteral("s_lev1_fulfilled = 0, s_lev2_fulfilled = 0"));
    SetStatus(QStringLiteral("d_mail"), QStringLiteral("s_lev1_fulfilled = 0, s_lev2_fulfilled = 0"));
    User->FHiddenDomainsInQStatus.Add(QStringLiteral("ag_callcampdial"));
    Open();
    Frm->resize(400, 300);
    auto pixel = [this](const QString& Gui, int Col) {
        const QImage img = Grid()->Grid->viewport()->grab().toImage();
        const QRect r = Grid()->Grid->CellRect(Col, RowOf(Gui));
        return QColor(img.pixel(r.right() - 3, r.top() + 3));
    };
    EXPECT_EQ(pixel(QStringLiteral("Support queue"), 4), QColor(Qt::white));
    EXPECT_EQ(pixel(QStringLiteral("Calls waiting"), 4), QColor(0xFC, 0xE7, 0x8F)); // level 2 only
    EXPECT_EQ(pixel(QStringLiteral("Callbacks"), 4), QColor(0xCC, 0, 0));           // neither
    EXPECT_EQ(pixel(QStringLiteral("Mail"), 4), QColor(0xCC, 0, 0));
    // A VIP blinks in the palette's current colour.
    Frm->AnnounceVIP(QStringLiteral("d_support"), 1, true);
    EXPECT_EQ(pixel(QStringLiteral("Support queue"), 4), QColor(0xFF, 0, 0));
    Frm->tmrBlinkTimer();
    EXPECT_EQ(pixel(QStringLiteral("Support queue"), 4), QColor(0xF7, 0, 0));
    // The hidden marker in the name column's header.
    const QImage img = Grid()->Grid->viewport()->grab().toImage();
    const QRect h = Grid()->Grid->CellRect(2, 0);
    EXPECT_EQ(QColor(img.pixel(h.left() + 3, h.center().y())), QColor(0xCC, 0, 0));
}

TEST_F(QueueStatusWindow, RefreshClosesWaitingListsNoLongerServedAndKeepsTheScrolledDomainOnTop)
{
    Open();
    // The mail waiting list is not served: closed at every refresh.
    Frm->RefreshDomainStatus();
    ASSERT_EQ(Host.Closed.size(), 1);
    EXPECT_EQ(Host.Closed[0], QStringList{"d_mail"});
    // The served waiting list vanishes: closed too.
    AppServer.Db().Exec(QStringLiteral("DELETE FROM domain_status WHERE domain_name = 'd_pullin'"));
    Frm->RefreshDomainStatus();
    EXPECT_EQ(Host.Closed.last(), (QStringList{"d_mail", "d_pullin"}));
    EXPECT_EQ(RowOf(QStringLiteral("Calls waiting")), 0);

    // Many rows; scrolled so that a domain is on top, it stays there when rows come before it.
    for (int i = 0; i < 30; ++i)
        AppServer.Db().Exec(
            QStringLiteral(
                "INSERT INTO domain_status(agent_name, domain_name, domain_desc, agent_logged_in, "
                "agents_nonpaused, "
                "agents_ready, contacts_in_domain, camp_records_pcr_dialer_total, direction, distribution, "
                "media, "
                "s_lev1_fulfilled, s_lev2_fulfilled, eqt, longest_q_time, campaign_status) VALUES "
                "('agent1', 'd_x%1', 'X %1', 1, 1, 1, 0, 0, 'incoming', 'push', 'chat', 1, 1, 0, 0, NULL)")
                .arg(i, 2, 10, QLatin1Char('0')));
    Frm->RefreshDomainStatus();
    TStringGrid* g = Grid()->Grid;
    EXPECT_EQ(g->TopRow(), 1);
    g->SetTopRow(10);
    const QString top = Grid()->Cells(2, 10);
    AppServer.Db().Exec(QStringLiteral(
        "UPDATE domain_status SET direction = 'aaa' WHERE domain_name IN ('d_x20', 'd_x21', 'd_x22')"));
    Frm->RefreshDomainStatus();
    EXPECT_EQ(Grid()->Cells(2, g->TopRow()), top);
    EXPECT_EQ(g->TopRow(), 13);
}

// A refresh whose read fails leaves the rows as they were and closes no waiting list (an empty
// read would clear the grid and close every served one); the next refresh reads again.
TEST_F(QueueStatusWindow, AProviderFaultKeepsTheRows)
{
    Open();
    Frm->RefreshDomainStatus();
    const QStringList rows = Rows();
    const int closes = int(Host.Closed.size());
    const int trays = int(Host.Tray.size());
    ASSERT_GE(rows.size(), 4);
    simappserver::TSimFault fault;
    fault.Target = QStringLiteral("RealGetDomainStatusByAgentProvider");
    fault.Code = 5;
    fault.Remaining = 1;
    AppServer.AddFault(fault);
    AppServer.Db().Exec(QStringLiteral("DELETE FROM domain_status WHERE domain_name = 'd_back'"));
    Frm->RefreshDomainStatus();
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(int(Host.Closed.size()), closes);
    EXPECT_EQ(int(Host.Tray.size()), trays);
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Failed to get domains")));
    // A tip over a kept row still reads its domain.
    EXPECT_NE(Domain(QStringLiteral("d_pullin")), nullptr);
    Frm->RefreshDomainStatus();
    EXPECT_EQ(RowOf(QStringLiteral("Callbacks")), 0);
    EXPECT_EQ(Rows().size(), rows.size() - 1);
}

// The rebuild frees the domains the rows pointed to: a tip and a screen reader's reading of the
// cells before and after it read only the new rows (the sanitizer builds catch a stale one).
TEST_F(QueueStatusWindow, ARebuildBetweenATipAndAnAccessibilityQueryReadsOnlyTheNewRows)
{
    Open();
    const int row = RowOf(QStringLiteral("Calls waiting"));
    ASSERT_GT(row, 0);
    QWidget* view = Grid()->Grid->viewport();
    auto tip = [&] {
        const QPoint at = Grid()->Grid->CellRect(3, RowOf(QStringLiteral("Calls waiting"))).center();
        QHelpEvent e(QEvent::ToolTip, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &e);
        return QToolTip::text();
    };
    auto cells = [&] {
        QStringList r;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Grid()->Grid);
        for (int i = 0; a && i < a->childCount(); ++i)
            if (QAccessibleInterface* c = a->child(i))
                r << c->text(QAccessible::Name);
        return r;
    };
    EXPECT_TRUE(tip().contains(QStringLiteral("-/01:15"))) << tip().toStdString();
    EXPECT_TRUE(cells().contains(QStringLiteral("Calls waiting")));
    SetStatus(QStringLiteral("d_pullin"), QStringLiteral("longest_q_time = 125, domain_desc = 'Calls held'"));
    Frm->RefreshDomainStatus();
    const QStringList after = cells();
    EXPECT_TRUE(after.contains(QStringLiteral("Calls held")));
    EXPECT_FALSE(after.contains(QStringLiteral("Calls waiting")));
    const QPoint at = Grid()->Grid->CellRect(3, RowOf(QStringLiteral("Calls held"))).center();
    QHelpEvent e(QEvent::ToolTip, at, view->mapToGlobal(at));
    QApplication::sendEvent(view, &e);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("-/02:05"))) << QToolTip::text().toStdString();
    QToolTip::hideText();
}

TEST_F(QueueStatusWindow, HidingByMenuConfigureModeAndTheResetDialog)
{
    Open();
    const int rows = Rows().size();
    Grid()->SelectRow(RowOf(QStringLiteral("Callbacks")));
    Frm->pmGridPopup();
    EXPECT_EQ(Frm->FmmiHideMarkedDomain->text(), QStringLiteral("Hide Callbacks"));
    Frm->FmmiHideMarkedDomain->trigger();
    EXPECT_TRUE(User->FHiddenDomainsInQStatus.Contains(QStringLiteral("d_back")));
    EXPECT_EQ(Rows().size(), rows - 1);
    EXPECT_EQ(RowOf(QStringLiteral("Callbacks")), 0);
    // The header tells of hidden domains.
    QString tip;
    Grid()->OnInfoTip(Grid(), 2, 0, tip);
    EXPECT_TRUE(tip.startsWith(QStringLiteral("There are hidden queues and waiting lists.\nTo view all")));

    // Configure mode shows all with their Show boxes and widens the window.
    const int width = Frm->width();
    Frm->FmmiConfigureDomains->trigger();
    EXPECT_TRUE(Frm->ShowAllHidden());
    // The Show column: its box, or its header's text where that is wider.
    EXPECT_GE(Grid()->Grid->ColWidths(1), 20);
    EXPECT_EQ(Frm->width(), width + Grid()->Grid->ColWidths(1));
    EXPECT_EQ(Rows().size(), rows);
    EXPECT_EQ(Grid()->Cells(1, RowOf(QStringLiteral("Callbacks"))), QStringLiteral(" "));
    // Ticking Show brings it back.
    Grid()->SetIsChecked(1, RowOf(QStringLiteral("Callbacks")), true);
    EXPECT_FALSE(User->FHiddenDomainsInQStatus.Contains(QStringLiteral("d_back")));
    Grid()->SetIsChecked(1, RowOf(QStringLiteral("Mail")), false);
    EXPECT_TRUE(User->FHiddenDomainsInQStatus.Contains(QStringLiteral("d_mail")));
    Frm->FmmiConfigureDomains->trigger();
    EXPECT_FALSE(Frm->ShowAllHidden());
    EXPECT_EQ(Frm->width(), width);
    EXPECT_EQ(RowOf(QStringLiteral("Mail")), 0);

    // The reset dialog: Cancel leaves the list, OK asks the main window.
    Frm->FmmiClearSelectedDomains->trigger();
    auto* dlg = Frm->findChild<TOkCancelResetHideQFrm*>();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->Lines().startsWith(QStringLiteral("This will clear the configuration")));
    dlg->btnCancel->click();
    EXPECT_EQ(Host.Resets, 0);
    Frm->FmmiClearSelectedDomains->trigger();
    QPointer<TOkCancelResetHideQFrm> ok;
    for (auto* d : Frm->findChildren<TOkCancelResetHideQFrm*>())
        if (d->isVisible())
            ok = d;
    ASSERT_TRUE(ok);
    ok->btnOk->click();
    EXPECT_EQ(Host.Resets, 1);
    // What the main window then does.
    Frm->ResetHiddenDomains();
    EXPECT_TRUE(User->FHiddenDomainsInQStatus.Names().isEmpty());
}

TEST_F(QueueStatusWindow, AVipOnAHiddenDomainBlinksUntilClickedAndOpensOnlyServedWaitingLists)
{
    User->FHiddenDomainsInQStatus.Add(QStringLiteral("d_pullin"));
    Open();
    ASSERT_EQ(RowOf(QStringLiteral("Calls waiting")), 0);
    Frm->AnnounceVIP(QStringLiteral("d_pullin"), 4, true);
    const int row = RowOf(QStringLiteral("Calls waiting"));
    ASSERT_GT(row, 0);
    EXPECT_EQ(Grid()->Cells(4, row), QStringLiteral("4"));
    EXPECT_TRUE(Frm->tmrBlink->isActive());
    const int index = Frm->BlinkIndex();
    Frm->tmrBlinkTimer();
    EXPECT_EQ(Frm->BlinkIndex(), (index + 1) % 16);
    EXPECT_TRUE(Frm->tmrBlink->isActive());
    // Refreshes keep it while it wants attention.
    Frm->RefreshDomainStatus();
    ASSERT_GT(RowOf(QStringLiteral("Calls waiting")), 0);
    EXPECT_TRUE(Domain(QStringLiteral("d_pullin"))->WantsAttention());

    // A push domain's name opens nothing; the pull domain's opens it and clears attention.
    ClickCell(2, RowOf(QStringLiteral("Support queue")));
    EXPECT_TRUE(MainCalls().isEmpty());
    ClickCell(3, RowOf(QStringLiteral("Calls waiting")));
    EXPECT_TRUE(MainCalls().isEmpty());
    EXPECT_FALSE(Domain(QStringLiteral("d_pullin"))->WantsAttention());
    ClickCell(2, RowOf(QStringLiteral("Calls waiting")));
    EXPECT_EQ(MainCalls(), QStringList{"main: OpenDomain d_pullin,Calls waiting"});
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("DomainOpened")));
    Frm->tmrBlinkTimer();
    EXPECT_FALSE(Frm->tmrBlink->isActive());
    Frm->RefreshDomainStatus();
    EXPECT_EQ(RowOf(QStringLiteral("Calls waiting")), 0);

    // Enter in column 2 of the served, unserved mail list opens nothing.
    Grid()->GoToCell(2, RowOf(QStringLiteral("Mail")));
    QTest::keyClick(Grid()->Grid, Qt::Key_Return);
    EXPECT_EQ(MainCalls().size(), 1);
}

TEST_F(QueueStatusWindow, PlaceColumnsAndGridLinesGoRoundTheRegistryAndCache)
{
    TAgentRegistry reg;
    reg.SetQueueStatusWidth(0);
    reg.SetQueueStatusHeight(-1);
    reg.SetQueueStatusColumnWidth(0, 0);
    reg.SetQueueStatusColumnWidth(3, 77);
    reg.SetQueueStatusGlue(QStringLiteral("None"));
    reg.SetQueueStatusXPos(40);
    reg.SetQueueStatusYPos(60);
    Open();
    // No width stored: at least the default width, and wide enough for every column.
    EXPECT_EQ(Frm->height(), 170);
    EXPECT_GE(Frm->width(), 340);
    EXPECT_EQ(Grid()->Grid->ColWidths(0), 35);
    EXPECT_EQ(Grid()->Grid->ColWidths(4), 77);
    int columns = 0;
    for (int c = 0; c < Grid()->Grid->ColCount(); ++c)
        columns += std::max(0, Grid()->Grid->ColWidths(c));
    EXPECT_GT(Frm->width(), columns);
    EXPECT_EQ(Host.MovedGlue, gpNone);
    EXPECT_EQ(Host.MovedOffsets, QPoint(40, 60));
    Frm->resize(400, 200);
    Grid()->Grid->SetColWidths(2, 120);
    Grid()->SetGridlines(true);
    delete Frm.data();
    EXPECT_EQ(reg.GetQueueStatusWidth(), 400);
    EXPECT_EQ(reg.GetQueueStatusHeight(), 200);
    EXPECT_EQ(reg.GetQueueStatusColumnWidth(1), 120);
    EXPECT_EQ(reg.GetQueueStatusGlue(), QStringLiteral("None"));
    EXPECT_EQ(User->GetCacheValue(QStringLiteral("queueStatus"), QStringLiteral("GridLines")),
              QStringLiteral("1"));
}

TEST_F(QueueStatusWindow, ClosingFreesThroughTheMainWindowOrHidesWithTrayInfo)
{
    Open();
    QCloseEvent plain;
    QApplication::sendEvent(Frm, &plain);
    EXPECT_TRUE(plain.isAccepted());
    EXPECT_EQ(Host.QueueCloses, 1);
    SetClientSetting(QStringLiteral("tray_q_info"), QStringLiteral("on"));
    User->UpdateClientConfigurations();
    QCloseEvent tray;
    QApplication::sendEvent(Frm, &tray);
    EXPECT_FALSE(tray.isAccepted());
    EXPECT_EQ(Host.Actions, QStringList{"actHideQStatus"});
}

class QueueStatusBadFrequency : public QueueStatusWindow
{
protected:
    QString Frequency() const override { return QStringLiteral("abc"); }
};

TEST_F(QueueStatusBadFrequency, ShowsTheConversionErrorOnceAndOpensWithoutTimer)
{
    Open();
    EXPECT_FALSE(Frm->RefreshDomainStatusTimer->isActive());
    EXPECT_EQ(W.J.Lines().filter(QStringLiteral("box: ")).size(), 1);
    EXPECT_FALSE(Rows().isEmpty());
}

} // namespace

} // namespace QueueStatusFormTestFile
