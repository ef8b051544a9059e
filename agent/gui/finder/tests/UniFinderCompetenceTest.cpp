// The Competence tab through the real panel against the simulated server: the rows of a
// sub-area for a call, the marked queue's figures asked once after the marking tick and shown
// (unknown figures empty), and the agent figures shown only for the matching requirement.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "agent/gui/finder/FinderShapeU.h"
#include "agent/gui/maincores/WaitingListsHostU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/AreaU.h"
#include "agent/model/DomainU.h"
#include "sim/appserver/SimCompetenceData.h"
#include "sim/ccserver/CcQueueQueries.h"

#include "QxCommon/gui/QxColorsU.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderCompetenceTestFile {

namespace
{

// The main window's domain icons: a plain red picture, the kinds asked for recorded.
class IconHost : public IWaitingListsHost
{
public:
    IconHost() { SetWaitingListsHost(this); }
    ~IconHost() override { SetWaitingListsHost(nullptr); }
    TQxAgent* Agent() const override { return nullptr; }
    QPixmap DomainIcon(const QString& Media, const QString& Direction, const QString& Distribution,
                       const QString& Status) override
    {
        Asked << QStringList{Media, Direction, Distribution, Status}.join(QLatin1Char(','));
        QPixmap p(16, 16);
        p.fill(Qt::red);
        return p;
    }
    bool WLCloseEmail(std::unique_ptr<MDeleteEmails>) override { return false; }
    bool HasUseRight(const QString&) const override { return false; }
    QString ClientConfig(const QString&) const override { return {}; }
    bool DateTimeGetNow(QDateTime&) const override { return false; }
    QStringList Asked;
};

class FinderCompetence : public FinderPanelOnServer
{
protected:
    void SetUp() override
    {
        Queries.Install(Server);
        FinderPanelOnServer::SetUp();
        // Queue placement granted by the switch; the other functions as the contacts give them.
        Model.SetExtraFunctions({QStringLiteral("placeInQueue")});
        Area = std::make_unique<TOrgArea>(QStringLiteral("area1"), QStringLiteral("Area"));
        Sales = new TSubArea(QStringLiteral("sub1"), QStringLiteral("Sales"), Area.get());
        Area->InsertSubArea(Sales);
        Sales->Skills().Add(new TQxObject(QString(), QStringLiteral("sk1"), nullptr, QStringLiteral("English"), true));
        auto domain = [&](const char* Name, const char* Gui, const char* Media, const char* Info, const char* Dynamic) {
            return new TDomain(QString::fromLatin1(Name), Area.get(), QString::fromLatin1(Gui),
                               QString::fromLatin1(Media), QStringLiteral("incoming"), QStringLiteral("push"),
                               QString::fromLatin1(Info), QString::fromLatin1(Dynamic), true, 0, 0, false);
        };
        Sales->Domains().Add(domain("q1", "Order Desk", "call", "Orders by phone", "static"));
        Sales->Domains().Add(domain("q2", "Mail Orders", "email", "", "static"));
        Sales->Domains().Add(domain("q3", "Agents", "call", "", "agents"));
        delete Panel;
        TFinderSession s;
        s.UserName = QStringLiteral("agent9");
        s.CanUse = [](const QString&) { return true; };
        s.Config = [](const QString&) { return QString(); };
        s.Setting = [](const QString&) { return QString(); };
        s.Send = [this](std::unique_ptr<TQxMessage> M) {
            if (dynamic_cast<MGetQueueInfo*>(M.get()))
                ++QueueInfoSent;
            if (dynamic_cast<MGetInquiryAgentInfo*>(M.get()))
                ++InquiryInfoSent;
            Agent->Send(std::move(M));
        };
        s.SendLockAndWait = [this](std::unique_ptr<TQxMessage> M) {
            return Agent->SendLockAndWait(std::move(M));
        };
        s.FuncActive = [this](TAgentFunction F) { return Agent->GetFuncIsActive(F); };
        s.NowMs = [this] { return ClockMs; };
        s.ActiveContact = [this] { return Agent->ActiveContact(); };
        s.Contacts = [this] { return Agent->CurrentContactList(); };
        s.OrgArea = [this] { return Area.get(); };
        Panel = new TUniFinderFrm2(nullptr, s);
        Panel->OnCreate();
        Panel->Initialize();
        // The main window's pass-through of the figures.
        W.Main.OnQueueInfo = [this](const MQueueInfo& M) {
            if (Panel)
                Panel->SetQueueInfo(const_cast<MQueueInfo&>(M).ExtractQueueInfo());
        };
        W.Main.OnInquiryAgentInfo = [this](const MInquiryAgentInfo& M) {
            if (Panel)
                Panel->SetInquiryAgentInfo(M.SubAreaName(), M.DomainName(), M.Skill(), M.AgentsNonPaused(),
                                           M.ReadyAgents());
        };
    }
    void TearDown() override
    {
        delete Panel;
        Panel = nullptr;
        Sales->FreeObjects();
        FinderPanelOnServer::TearDown();
    }
    QStringList Names() const
    {
        QStringList out;
        for (int r = 1; r < Panel->qxgQueue1->RowCount(); ++r)
            if (Panel->qxgQueue1->QxObjects(r))
                out << Panel->qxgQueue1->Cells(2, r);
        return out;
    }
    int Sent(const QString& Identifier, std::size_t Mark) const
    {
        return int(ReceivedSince(Mark, Identifier).size());
    }
    // The main window's make-call family stood in for: a call by requirement is recorded and goes
    // to the server as the window sends it while enquiries wait for a ready agent ("repeat").
    void InstallCallActions()
    {
        TFinderCallActions a;
        a.MakeCallByRequirement = [this](const QString& Sub, const QString& Domain, const QString& Group,
                                         const QString& Skill) {
            ByRequirement << QStringList{Sub, Domain, Group, Skill};
            const TQxContact* c = Agent->ActiveContact();
            Agent->Send(std::make_unique<MInitiateInquiryByRequirement>(
                c ? c->ContactId() : 0, Sub, Domain, Group, Skill, QStringLiteral("repeat")));
            return true;
        };
        a.SaveMailReply = [this](std::function<void()> Then) {
            if (DeferMailReply)
                Pending = std::move(Then);
            else
                Then();
        };
        a.AbortMailDownload = [this] { ++Aborted; };
        a.CommitUdataChanges = [this] { ++Committed; };
        Panel->SetCallActions(std::move(a));
    }
    // Shows Sales on the Competence tab and marks the grid's row in the grid's focus role.
    void MarkRow(int Row)
    {
        Panel->SetActiveTab(Panel->pcTabs->indexOf(Panel->tsComp));
        Panel->cbSub1->setCurrentIndex(Panel->cbSub1->findText(QStringLiteral("Sales")));
        Q_EMIT Panel->cbSub1->activated(Panel->cbSub1->currentIndex());
        Panel->SetCompFocusRole(2);
        Panel->qxgQueue1->SelectRow(Row);
        Panel->qxgQueue1SelectionChanged();
        Panel->UpdateButtons();
    }
    std::vector<ccsim::TCcRequest> Requests(const QString& Identifier) const
    {
        std::vector<ccsim::TCcRequest> out;
        for (const ccsim::TCcRequest& r : Model.Received())
            if (r.Identifier == Identifier)
                out.push_back(r);
        return out;
    }

    QList<QStringList> ByRequirement;
    bool DeferMailReply = false;
    std::function<void()> Pending;
    int Aborted = 0;
    int Committed = 0;

    int QueueInfoSent = 0;
    int InquiryInfoSent = 0;
    std::unique_ptr<TOrgArea> Area;
    TSubArea* Sales = nullptr;
};

TEST_F(FinderCompetence, AMarkedQueueGetsItsFiguresOnceAfterTheTick)
{
    Queries.SetQueueFigure(QStringLiteral("q1"), QStringLiteral("numberOfAvailableAgents"), 2);
    Queries.SetQueueFigure(QStringLiteral("q1"), QStringLiteral("estQueueTime"), 75);
    Queries.SetInquiryAgents(4, 1);
    ActivateCall(31, QStringLiteral("inbound"), {{QStringLiteral("media"), QStringLiteral("call")}});
    Panel->UpdateButtons();
    Panel->SetActiveTab(Panel->pcTabs->indexOf(Panel->tsComp));
    Panel->cbSub1->setCurrentIndex(Panel->cbSub1->findText(QStringLiteral("Sales")));
    Q_EMIT Panel->cbSub1->activated(Panel->cbSub1->currentIndex());
    // A call contact: no personal queue, the dynamic queue left out, queues before skills.
    EXPECT_EQ(Names(), (QStringList{"Order Desk", "Mail Orders", "English"}));
    // "Queueable" keeps what the call can be placed in.
    Panel->rbShowOnlyQueueable->click();
    EXPECT_EQ(Names(), QStringList{"Order Desk"});
    Panel->rbShowAll->click();
    // The second word's beginning finds the queue; a part inside a word does not.
    Panel->edSearch->setText(QStringLiteral("desk"));
    Panel->FillQueueGrid(true);
    EXPECT_EQ(Names(), QStringList{"Order Desk"});
    Panel->edSearch->setText(QStringLiteral("esk"));
    Panel->FillQueueGrid(false);
    EXPECT_TRUE(Names().isEmpty());
    Panel->edSearch->clear();
    Panel->FillQueueGrid(false);

    const auto mark = Server.Received().size();
    Panel->SetCompFocusRole(2);
    Panel->qxgQueue1->SelectRow(1);
    Panel->qxgQueue1SelectionChanged();
    Panel->qxgQueue1SelectionChanged();
    EXPECT_TRUE(Panel->tmrMarkedQueue->isActive());
    EXPECT_EQ(Panel->tmrMarkedQueue->interval(), 300);
    EXPECT_TRUE(Panel->btnToQ1->isEnabled());
    EXPECT_EQ(Panel->btnToQ1->toolTip(), QStringLiteral("Place the contact in queue Orders by phone"));
    EXPECT_EQ(Panel->btnCall1->toolTip(),
              QStringLiteral("Enquire ready agent in sub area Sales serving queue Orders by phone."));
    // The focus role's own request went before the marking; count from the tick on.
    const int before = QueueInfoSent;
    Panel->tmrMarkedQueue->stop();
    Panel->tmrMarkedQueueTimer();
    ASSERT_TRUE(waitFor([&] { return Panel->lblToQueueQueueTimeValue->text() == QStringLiteral("01:15"); }));
    EXPECT_EQ(QueueInfoSent, before + 1);
    const QString asked = LastText(QStringLiteral("getQueueInfo"));
    for (const char* f : {"numberOfAvailableAgents", "estQueueTime", "estQueuePosition"})
        EXPECT_TRUE(asked.contains(QLatin1String(f))) << asked.toStdString();
    EXPECT_EQ(Panel->lblToQueueAvailableValue->text(), QStringLiteral("2"));
    EXPECT_EQ(Panel->lblToQueueQueuePosValue->text(), QString()); // not known
    ASSERT_TRUE(waitFor([&] { return Panel->lblAgentAvailableValue->text() == QStringLiteral("4"); }));
    EXPECT_EQ(Panel->lblAgentReadyValue->text(), QStringLiteral("1"));
    // The figures shown can be the answer to a request of the focus role; the marking's own request
    // may still be on its way to the server.
    EXPECT_TRUE(waitFor([&] { return Sent(QStringLiteral("getInquiryAgentInfo"), mark) >= 1; }));
    // Figures of another requirement are not shown.
    Panel->SetInquiryAgentInfo(QStringLiteral("sub9"), QStringLiteral("q9"), QString(), 7, 7);
    EXPECT_EQ(Panel->lblAgentAvailableValue->text(), QStringLiteral("4"));

    // The search edit in the focus role shows "-" and asks no agent figures (counted as the panel
    // sends them: a request of the marking may still be on its way to the server).
    const int typed = InquiryInfoSent;
    Panel->SetCompFocusRole(1);
    EXPECT_EQ(Panel->lblToQueueAvailableValue->text(), QStringLiteral("-"));
    EXPECT_EQ(Panel->lblAgentAvailableValue->text(), QStringLiteral("-"));
    QCoreApplication::processEvents();
    EXPECT_EQ(InquiryInfoSent, typed);
}

// The frame of the focus role (the sub-area box's, the grid's) stands out, drawn in the line colour
// on the highlight blended over the tab; the other is cold and clear. The grid shows its selection
// without the focus only in its role. A plain left press on a frame or its label focuses its control.
TEST_F(FinderCompetence, TheFocusRolesFrameStandsOutAndAPressOnAFrameFocusesItsControl)
{
    Panel->resize(900, 700);
    Panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel));
    Panel->activateWindow();
    Panel->SetActiveTab(Panel->pcTabs->indexOf(Panel->tsComp));
    Panel->cbSub1->setCurrentIndex(Panel->cbSub1->findText(QStringLiteral("Sales")));
    Q_EMIT Panel->cbSub1->activated(Panel->cbSub1->currentIndex());
    ASSERT_GT(Panel->qxgQueue1->RowCount(), 2);
    TFinderShape* sub = Panel->shpS1_r;
    TFinderShape* grid = Panel->shpQ1_r;
    ASSERT_NE(Panel->LineColor(), Panel->ColdLineColor());
    const auto fill = [this] {
        return ColorToQColor(BlendColors(QColorToColor(Panel->palette().color(QPalette::Highlight)),
                                         QColorToColor(Panel->TabBackground()), 64));
    };
    // The frame's look as drawn: its left edge and, inside it, the fill (as "#rrggbb").
    const auto edge = [](TFinderShape* S) { return S->grab().toImage().pixelColor(0, S->height() / 2).name(); };
    const auto inside = [](TFinderShape* S) { return S->grab().toImage().pixelColor(3, S->height() / 2).name(); };
    const auto expectLook = [&](int Role) {
        SCOPED_TRACE(Role);
        EXPECT_EQ(Panel->CompTarget(), Role);
        for (const auto& [shape, area] : {std::pair{sub, 0}, std::pair{grid, 2}}) {
            const bool on = Role == area;
            EXPECT_EQ(shape->PenColor(), on ? Panel->LineColor() : Panel->ColdLineColor()) << area;
            EXPECT_EQ(shape->BrushColor(), on ? fill() : QColor()) << area;
            EXPECT_EQ(edge(shape), shape->PenColor().name()) << area;
            if (on)
                EXPECT_EQ(inside(shape), fill().name());
            else
                EXPECT_NE(inside(shape), fill().name());
        }
        EXPECT_EQ(Panel->qxgQueue1->DimSelection(), Role == 2 ? 0 : 255);
    };
    const auto focus = [](QWidget* W) {
        W->setFocus();
        return waitFor([W] { return W->hasFocus(); });
    };
    const auto press = [](QWidget* W, Qt::MouseButton Button, Qt::KeyboardModifiers Mods, QPoint At) {
        QTest::mouseClick(W, Button, Mods, At);
    };

    ASSERT_TRUE(focus(Panel->cbSub1));
    expectLook(0);
    ASSERT_TRUE(focus(Panel->qxgQueue1->Grid));
    expectLook(2);
    // Leaving the grid for a control of no role keeps its role: the selection stays in sight.
    ASSERT_TRUE(focus(Panel->rbShowAll));
    expectLook(2);
    ASSERT_GT(Panel->qxgQueue1->GetCellHighlightLevel(2, Panel->qxgQueue1->Grid->Row()), 0);
    ASSERT_TRUE(focus(Panel->edSearch));
    expectLook(1);
    EXPECT_EQ(Panel->qxgQueue1->GetCellHighlightLevel(2, Panel->qxgQueue1->Grid->Row()), 0);

    // Presses on a frame's own area (left of the control) or on its label.
    const QPoint subArea(2, sub->height() / 2), gridArea(2, grid->height() / 2);
    press(sub, Qt::LeftButton, Qt::ControlModifier, subArea);
    press(grid, Qt::RightButton, Qt::NoModifier, gridArea);
    press(Panel->lblSub1, Qt::LeftButton, Qt::ShiftModifier, QPoint(2, 2));
    EXPECT_TRUE(Panel->edSearch->hasFocus());
    press(sub, Qt::LeftButton, Qt::NoModifier, subArea);
    EXPECT_TRUE(waitFor([this] { return Panel->cbSub1->hasFocus(); }));
    expectLook(0);
    press(grid, Qt::LeftButton, Qt::NoModifier, gridArea);
    EXPECT_TRUE(waitFor([this] { return Panel->qxgQueue1->Grid->hasFocus(); }));
    expectLook(2);
    press(Panel->lblSub1, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(waitFor([this] { return Panel->cbSub1->hasFocus(); }));
    press(Panel->lblQueue, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(waitFor([this] { return Panel->qxgQueue1->Grid->hasFocus(); }));

    // Other system colours: the frames follow at once, the role kept.
    QPalette pal = Panel->palette();
    pal.setColor(QPalette::Highlight, QColor(0x20, 0x90, 0x30));
    Panel->setPalette(pal);
    ASSERT_EQ(Panel->palette().color(QPalette::Highlight), QColor(0x20, 0x90, 0x30));
    expectLook(2);
}

TEST_F(FinderCompetence, FavouritesToggleOnTheStarColumn)
{
    Panel->SetActiveTab(Panel->pcTabs->indexOf(Panel->tsComp));
    Panel->cbSub1->setCurrentIndex(Panel->cbSub1->findText(QStringLiteral("Sales")));
    Q_EMIT Panel->cbSub1->activated(Panel->cbSub1->currentIndex());
    ASSERT_EQ(Panel->qxgQueue1->Cells(0, 2), QStringLiteral("1"));
    Panel->qxgQueue1->OnCellClick(Panel->qxgQueue1, 0, 2);
    EXPECT_EQ(Panel->qxgQueue1->Cells(0, 2), QStringLiteral("0"));
    EXPECT_EQ(Panel->FavouriteQueues(), QStringList{"q2"});
    Panel->FillQueueGrid(false);
    EXPECT_EQ(Panel->qxgQueue1->Cells(0, 2), QStringLiteral("0"));
    Panel->qxgQueue1->OnCellClick(Panel->qxgQueue1, 0, 2);
    EXPECT_TRUE(Panel->FavouriteQueues().isEmpty());
}

TEST_F(FinderCompetence, TheCallButtonEnquiresByRequirementThenCancelsTheRepeatThenQueues)
{
    InstallCallActions();
    ActivateCall(31, QStringLiteral("inbound"), {{QStringLiteral("media"), QStringLiteral("call")}});
    MarkRow(1);
    ASSERT_TRUE(Panel->btnCall1->isEnabled());
    EXPECT_EQ(Panel->btnCall1->text(), QStringLiteral("Enquiry"));
    EXPECT_TRUE(Panel->btnCancel1->isHidden());

    // The enquiry waits for the pending mail reply, after the mail download was aborted.
    DeferMailReply = true;
    Panel->btnCall1->click();
    EXPECT_EQ(Aborted, 1);
    EXPECT_TRUE(ByRequirement.isEmpty());
    ASSERT_TRUE(Pending);
    std::exchange(Pending, nullptr)();
    ASSERT_EQ(ByRequirement.size(), 1);
    EXPECT_EQ(ByRequirement[0],
              (QStringList{QStringLiteral("sub1"), QStringLiteral("q1"), QString(), QString()}));
    DeferMailReply = false;

    // While the enquiry repeats, the cancel button with its busy bar stands in for the call button
    // (the Person tab keeps its own call button).
    ASSERT_TRUE(waitFor([&] { return Agent->GetFuncIsActive(afCancelRepeat); }));
    for (int pass = 0; pass < 2; ++pass) {
        Panel->UpdateButtons();
        EXPECT_TRUE(Panel->btnCall1->isHidden());
        EXPECT_FALSE(Panel->btnCancel1->isHidden());
        EXPECT_TRUE(Panel->btnCancel1->isDefault());
        EXPECT_EQ(Panel->btnCancel1->toolTip(), QStringLiteral("Cancel enquiry"));
        EXPECT_FALSE(Panel->pbCancelRepeat1->isHidden());
        EXPECT_TRUE(Panel->pbCancelRepeat1->isEnabled());
        EXPECT_EQ(Panel->pbCancelRepeat1->maximum(), 0);
        EXPECT_EQ(Panel->pbCancelRepeat1->toolTip(), QStringLiteral("Awaiting ready agent"));
        EXPECT_TRUE(Panel->btnCancel2->isHidden());
    }
    Panel->btnCancel1->click();
    ASSERT_TRUE(waitFor([&] { return !Requests(QStringLiteral("cancelRepeat")).empty(); }));
    EXPECT_EQ(Requests(QStringLiteral("cancelRepeat")).size(), 1u);
    ASSERT_TRUE(waitFor([&] {
        return !Agent->GetFuncIsActive(afCancelRepeat) && Agent->ActiveContact() &&
               Agent->ActiveContact()->ContactId() == 31;
    }));
    Panel->UpdateButtons();
    EXPECT_FALSE(Panel->btnCall1->isHidden());
    EXPECT_TRUE(Panel->btnCancel1->isHidden());
    EXPECT_TRUE(Panel->pbCancelRepeat1->isHidden());

    // To queue: the contact-data edits committed first, then the marked queue as the domain.
    MarkRow(1);
    ASSERT_TRUE(Panel->btnToQ1->isEnabled());
    Panel->btnToQ1->click();
    EXPECT_EQ(Aborted, 2);
    EXPECT_EQ(Committed, 1);
    // The figures' reply asked for by the marking may be the unlocking message the wait takes.
    ASSERT_TRUE(waitFor([&] { return !Requests(QStringLiteral("placeInQueue")).empty(); }));
    const auto queued = Requests(QStringLiteral("placeInQueue"));
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].Field(QStringLiteral("contactId")), QStringLiteral("31"));
    EXPECT_EQ(queued[0].Field(QStringLiteral("predefTargetDomain")), QStringLiteral("q1"));
    EXPECT_TRUE(queued[0].Field(QStringLiteral("predefTargetAgentName")).isEmpty());
    ASSERT_TRUE(waitFor([&] { return !Agent->ActiveContact(); }));
}

TEST_F(FinderCompetence, ThePersonalQueueRowQueuesAMailToTheAgentItself)
{
    InstallCallActions();
    ActivateCall(41, QStringLiteral("emailserver"), {{QStringLiteral("media"), QStringLiteral("email")}});
    MarkRow(1);
    ASSERT_EQ(Panel->qxgQueue1->Cells(2, 1), QStringLiteral("- Personal queue/waiting list -"));
    EXPECT_FALSE(Panel->btnCall1->isEnabled());
    ASSERT_TRUE(Panel->btnToQ1->isEnabled());
    Panel->btnToQ1->click();
    ASSERT_TRUE(waitFor([&] { return !Requests(QStringLiteral("placeInQueue")).empty(); }));
    const auto queued = Requests(QStringLiteral("placeInQueue"));
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].Field(QStringLiteral("contactId")), QStringLiteral("41"));
    EXPECT_EQ(queued[0].Field(QStringLiteral("predefTargetAgentName")), QStringLiteral("agent9"));
    EXPECT_TRUE(queued[0].Field(QStringLiteral("predefTargetDomain")).isEmpty());
    EXPECT_EQ(queued[0].Field(QStringLiteral("withRecall")), QStringLiteral("false"));
}

TEST_F(FinderCompetence, TheKindColumnShowsTheQueuesIconAndNotItsText)
{
    IconHost icons;
    Panel->resize(900, 600);
    Panel->show();
    Panel->SetActiveTab(Panel->pcTabs->indexOf(Panel->tsComp));
    Panel->cbSub1->setCurrentIndex(Panel->cbSub1->findText(QStringLiteral("Sales")));
    Q_EMIT Panel->cbSub1->activated(Panel->cbSub1->currentIndex());
    ASSERT_EQ(Names(), (QStringList{"Order Desk", "Mail Orders", "English"}));
    const QImage shot = Panel->qxgQueue1->Grid->grab().toImage();
    const auto redIn = [&](int Row) {
        const QRect cell = Panel->qxgQueue1->Grid->CellRect(1, Row);
        int red = 0;
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                red += shot.pixelColor(x, y) == QColor(Qt::red);
        return red;
    };
    // The icon of each queue's kind, with an empty status, centred in the cell; none for the skill.
    const QRect cell = Panel->qxgQueue1->Grid->CellRect(1, 1);
    EXPECT_EQ(shot.pixelColor(cell.center()), QColor(Qt::red));
    EXPECT_GE(redIn(1), 14 * 14);
    EXPECT_GE(redIn(2), 14 * 14);
    EXPECT_EQ(redIn(3), 0);
    EXPECT_TRUE(icons.Asked.contains(QStringLiteral("call,incoming,push,")));
    EXPECT_TRUE(icons.Asked.contains(QStringLiteral("email,incoming,push,")));
    // The kind's words stay the cell's text (its tip and what a screen reader reads).
    EXPECT_EQ(Panel->qxgQueue1->Cells(1, 1), QStringLiteral("call incoming push"));
}

TEST_F(FinderCompetence, FiguresNotScriptedComeFromTheApplicationServersDomainStatusRows)
{
    // The figures as the simulated contact centre answers them, from the seeded status rows.
    simappserver::SeedCompetence(Db, 0);
    Queries.SetFigureLookup([this](const QString& Domain, const QString& Figure) {
        return simappserver::DomainStatusFigure(Db, Domain, Figure);
    });
    Sales->Domains().Add(new TDomain(QStringLiteral("d_sales_call"), Area.get(), QStringLiteral("Desk"),
                                     QStringLiteral("call"), QStringLiteral("incoming"),
                                     QStringLiteral("push"), QString(), QStringLiteral("static"), true, 0, 0,
                                     false));
    ActivateCall(31, QStringLiteral("inbound"), {{QStringLiteral("media"), QStringLiteral("call")}});
    MarkRow(1);
    int row = 1;
    while (row < Panel->qxgQueue1->RowCount() && Panel->qxgQueue1->Cells(2, row) != QStringLiteral("Desk"))
        ++row;
    MarkRow(row);
    ASSERT_NE(Panel->MarkedCompObject(), nullptr);
    ASSERT_EQ(Panel->MarkedCompObject()->DBName(), QStringLiteral("d_sales_call"));
    Panel->tmrMarkedQueue->stop();
    Panel->tmrMarkedQueueTimer();
    ASSERT_TRUE(waitFor([&] { return Panel->lblToQueueQueueTimeValue->text() == QStringLiteral("01:15"); }));
    EXPECT_EQ(Panel->lblToQueueAvailableValue->text(), QStringLiteral("4"));
    EXPECT_EQ(Panel->lblToQueueQueuePosValue->text(), QStringLiteral("4"));
}

} // namespace

} // namespace UniFinderCompetenceTestFile
