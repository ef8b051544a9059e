// The main window's work-level box and what follows the services, its sizes around the panel
// manager's modes, the end of a user's resize, glued windows, the tray icon's pictures and the
// ping: on the real agent against the simulated contact-centre server where the server matters.
#include "agent/gui/main/tests/MainFormHarness.h"

#include "gui/dialogs/AboutForm.h"
#include "gui/panels/BasePanelU.h"
#include "agent/gui/main/MainImagesU.h"
#include "agent/model/AttendantMessageU.h"

#include "platform/tray/TrayIcon.h"

#include <QAbstractItemView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QGuiApplication>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <limits>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormLayoutTestFile {

using namespace mainformtest;

namespace {

// The window with the seams these tests look through.
class LayoutMainFrm : public TestMainFrm {
public:
    using TestMainFrm::TestMainFrm;
    QList<QRect> Monitors;
    int TaskBar = 0;
    int Caption = 0;
    int PingSeconds = 0;
    std::unique_ptr<TAttendantMessageList> Messages;
    QList<int> ChatPanels; // each chat window made, with its visible panels
    void MakeTray() { CreateTrayIcon(); }
    void Mode(TGuiMode M) { ApplyGuiMode(M); }
    void SetLevel(TCustomWorkLevel* L) { SetCurrentWorkLevel(L); }
    void BuildMenu() { BuildAttendantMsgMenu(); }

protected:
    QList<QRect> MonitorRects() const override { return Monitors.isEmpty() ? TMainFrm::MonitorRects() : Monitors; }
    int TaskBarHeight() const override { return TaskBar; }
    int CaptionHeight() const override { return Caption; }
    int AppSrvPingTime() const override { return PingSeconds; }
    TAttendantMessageList* AttendantMessages() const override { return Messages.get(); }
public:
    // The activities chosen (the request is the panel commands' test's).
    QList<int> Selected;
    void SelectAttendantMsg(TAttendantMessage* M) override { Selected << M->PresenceTypeId(); }
protected:
    QWidget* CreateChatMainForm(int VisiblePanels) override
    {
        ChatPanels << VisiblePanels;
        auto* w = new QWidget;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    }
};

class LayoutHarness : public MainFormHarness {
protected:
    LayoutMainFrm* Lay() { return static_cast<LayoutMainFrm*>(Frm.get()); }
    void SetUp() override
    {
        Frm = std::make_unique<LayoutMainFrm>(Clock);
        MainFormHarness::SetUp();
    }
};

// A plain panel for the manager.
class TPlainPanel : public TBasePanel {
public:
    using TBasePanel::TBasePanel;
};

// ---- work level ------------------------------------------------------------------------------------

TEST(MainFormWorkLevelBox, ItemsDrawThePictureInsetAndTheTextAfterIt)
{
    const TMainFrm::TWorkLevelItemLayout l = TMainFrm::WorkLevelItemLayout(QRect(10, 40, 150, 22), QSize(16, 16));
    EXPECT_EQ(l.Image, QPoint(13, 43));
    EXPECT_EQ(l.TextLeft, 10 + 16 + 3 + 4);

    // The list's drawing puts the level's own picture there.
    FakeClock clock;
    TestMainFrm frm(clock);
    frm.Levels = DemoLevels();
    frm.Rights = {"use:callIncPush"};
    frm.FillWorkLevelCombo();
    QComboBox* box = frm.WorkLevelBox();
    QImage img(150, 20, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        QStyleOptionViewItem o;
        o.rect = img.rect();
        o.palette = box->palette();
        o.state = QStyle::State_Enabled;
        box->view()->itemDelegate()->paint(&p, o, box->model()->index(box->findText("Queue"), 0));
    }
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::white);
    {
        QPainter p(&icon);
        p.drawPixmap(0, 0, MainIcon(TMainImageList::pilWorkLevel, 2).pixmap(16, 16));
    }
    EXPECT_EQ(img.copy(2, 2, 16, 16), icon) << "queue picture at (left + m, top + m)";
    // Nothing left of the picture, and the text only from its own start on.
    int firstText = -1;
    for (int x = 18; x < img.width() && firstText < 0; ++x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                firstText = x;
                break;
            }
    EXPECT_GE(firstText, 22);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < img.height(); ++y)
            ASSERT_EQ(img.pixel(x, y), qRgb(255, 255, 255));

    // The box's face shows the chosen level the same way: its picture's opaque pixels are there.
    {
        const QSignalBlocker quiet(box); // as the server's level is shown
        box->setCurrentIndex(box->findText("Queue"));
    }
    box->resize(150, 24);
    const QImage face = box->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage pic = MainIcon(TMainImageList::pilWorkLevel, 2).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    auto at = [&](int X, int Y) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (qAlpha(pic.pixel(x, y)) == 255 && face.pixel(X + x, Y + y) != pic.pixel(x, y))
                    return false;
        return true;
    };
    bool found = false;
    for (int y = 0; y + 16 <= face.height() && !found; ++y)
        for (int x = 0; x + 16 <= face.width() / 3 && !found; ++x)
            found = at(x, y);
    EXPECT_TRUE(found);
}

TEST_F(LayoutHarness, AltWDropsTheBoxDownAtLeast186WideOnlyWhileItIsEnabled)
{
    Frm->Levels = DemoLevels();
    Start();
    ASSERT_TRUE(Frm->Initialized());
    Frm->FillWorkLevelCombo();
    QComboBox* box = Frm->WorkLevelBox();
    box->setEnabled(false);
    QKeyEvent altW(QEvent::KeyPress, Qt::Key_W, Qt::AltModifier);
    QApplication::sendEvent(Frm->MainButton(3), &altW);
    EXPECT_FALSE(box->view()->isVisible());
    box->setEnabled(true);
    QApplication::sendEvent(Frm->MainButton(3), &altW);
    ASSERT_TRUE(waitFor([box] { return box->view()->isVisible(); }));
    EXPECT_GE(Frm->WorkLevelDropDownWidth(), 186);
    EXPECT_GE(box->view()->width(), 186);
    box->hidePopup();
}

TEST_F(LayoutHarness, ChatServicesMakeAndReleaseTheChatWindow)
{
    Frm->ClientConfigs = {{"max_vis_chat_pan", "1"}};
    Start();
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("setWorkLevel"), 1));
    auto services = [this](const QString& Chat) {
        Server.Send(H + QStringLiteral(R"(agentGUIState=[(stateName="ready"~unLock=false)~funList=[<pauseAgent>]~)"
                                       R"(workLevelData=[(callIncPush=true~chatIncPull=%1)~(workLevel=queue~customWorkLevel="")]]})")
                            .arg(Chat));
    };
    services("true");
    ASSERT_TRUE(waitFor([this] { return Lay()->ChatMainForm() != nullptr; }));
    EXPECT_EQ(Lay()->ChatPanels, QList<int>{1});
    EXPECT_TRUE(Lay()->ChatMainForm()->isVisible());
    // Still on: the same window.
    QPointer<QWidget> chat = Lay()->ChatMainForm();
    services("personal");
    ASSERT_TRUE(waitFor([this] { return Lay()->ServiceOn("chatIncPull"); }));
    EXPECT_EQ(Lay()->ChatMainForm(), chat.data());
    services("false");
    ASSERT_TRUE(waitFor([&chat] { return chat.isNull(); }));
    EXPECT_EQ(Lay()->ChatMainForm(), nullptr);
    EXPECT_EQ(Lay()->ChatPanels.size(), 1);
}

TEST_F(LayoutHarness, TheDialerServiceDecidesWhichQueuePanelStays)
{
    Server.On(QStringLiteral("getServiceDomainStatus"),
              [](ccsim::TCcSession& S) { S.Send(State("ready", "pauseAgent~showDomainStatus", "", true)); });
    Start();
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("setWorkLevel"), 1));
    TPanelManager* pm = Frm->PanelManager();
    ASSERT_NE(pm->RegisterPanel(PanelClass<TPlainPanel>(), QStringLiteral("DomainState"), nullptr, ppRRBal, false), nullptr);
    ASSERT_NE(pm->RegisterPanel(PanelClass<TPlainPanel>(), QStringLiteral("DialerCampaign"), nullptr, ppRRBal, false), nullptr);
    ASSERT_NE(pm->GetPanel(QStringLiteral("DomainState"), false), nullptr);
    auto dialer = [this](const char* On) {
        // The queue panel stays open only while the server grants showing the domain status.
        Server.Send(H + QStringLiteral(R"(agentGUIState=[(stateName="ready"~unLock=false)~funList=[<pauseAgent~showDomainStatus>]~)"
                                       R"(workLevelData=[(callCampDialer=%1)~(workLevel=queue~customWorkLevel="")]]})")
                            .arg(QLatin1String(On)));
    };
    // Dialer off: the campaign panel goes, the queue panel asks for its status.
    dialer("false");
    ASSERT_TRUE(waitFor([this] { return Server.Count(QStringLiteral("getServiceDomainStatus")) == 1; }));
    ASSERT_TRUE(waitFor([pm] { return !pm->GetPanel(QStringLiteral("DialerCampaign"), false); }));
    EXPECT_NE(pm->GetPanel(QStringLiteral("DomainState"), false), nullptr);
    // Dialer on: the queue panel goes, and nothing more is asked.
    dialer("true");
    ASSERT_TRUE(waitFor([this] { return Frm->ServiceOn("callCampDialer"); }));
    EXPECT_EQ(pm->GetPanel(QStringLiteral("DomainState"), false), nullptr);
    EXPECT_EQ(Server.Count(QStringLiteral("getServiceDomainStatus")), 1);
}

struct MenuRow {
    const char* Name;
    const char* Level; // work level of the current custom level
    QStringList Items; // caption, "-" prefix when disabled
};
void PrintTo(const MenuRow& R, std::ostream* Os) { *Os << R.Name; }
class MainFormActivityMenu : public ::testing::TestWithParam<MenuRow> {};

TEST_P(MainFormActivityMenu, ListsTheActivitiesOfTheWorkLevel)
{
    FakeClock clock;
    LayoutMainFrm frm(clock);
    frm.Messages = std::make_unique<TAttendantMessageList>();
    auto add = [&frm](const char* Name, bool Queue, bool Private, bool Logout) {
        auto m = std::make_unique<TAttendantMessage>(frm.Messages->Count() + 1, QLatin1String(Name), QString(), false);
        m->AllowedWhenQueue = Queue;
        m->AllowedWhenPrivate = Private;
        m->AllowedWhenLogout = Logout;
        frm.Messages->AddMessage(std::move(m));
    };
    add("Meeting", true, false, false);
    add("Lunch", false, true, true);
    add("Gone home", false, false, true); // only at log-out: never in the menu
    TCustomWorkLevel level(QStringLiteral("l"), QStringLiteral("L"), QLatin1String(GetParam().Level));
    frm.SetLevel(&level);
    frm.BuildMenu();
    QStringList items;
    for (QAction* a : frm.AttendantMsgMenu()->actions())
        items << (a->isEnabled() ? QString() : QStringLiteral("-")) + a->text().section(QLatin1Char('\t'), 0, 0);
    EXPECT_EQ(items, GetParam().Items);
    const QList<QAction*> actions = frm.AttendantMsgMenu()->actions();
    if (!actions.isEmpty() && actions.last()->text().startsWith("Other...")) {
        const QString key = frm.Action("actOpenAttendantMsg")->shortcut().toString(QKeySequence::NativeText);
        EXPECT_EQ(actions.last()->text(), "Other...\t" + key);
        EXPECT_EQ(actions.last()->data().toString(), "Other...$" + key);
    }
    // An item chosen selects the activity of its caption.
    if (!actions.isEmpty() && actions.first()->isEnabled()) {
        actions.first()->trigger();
        EXPECT_EQ(frm.Selected, QList<int>{frm.Messages->Message(0)->PresenceTypeId()});
    }
    frm.SetLevel(nullptr);
}

const MenuRow MenuRows[] = {
    {"Queue", "queue", {"Meeting", "-Lunch", "Other..."}},
    {"Private", "private", {"-Meeting", "Lunch", "Other..."}},
    {"InquiryNoneActive", "inquiry", {"-Meeting", "-Lunch"}},
};
INSTANTIATE_TEST_SUITE_P(Rows, MainFormActivityMenu, ::testing::ValuesIn(MenuRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---- layout ----------------------------------------------------------------------------------------

TEST_F(LayoutHarness, ModesSizeTheWindowAndHideThenMaxRestoresTheWidth)
{
    Start();
    ASSERT_TRUE(Frm->Initialized());
    TPanelManager* pm = Frm->PanelManager();
    TFrmAction* change = Frm->Action("actChangePMGuiMode");
    const int top = Frm->TopPanel()->height();
    // The start hides the function area: only the top panel, the height fixed.
    EXPECT_EQ(pm->GuiMode(), gmHide);
    EXPECT_EQ(Frm->height(), top);
    EXPECT_EQ(Frm->minimumHeight(), Frm->maximumHeight());
    EXPECT_FALSE(change->isEnabled());
    const int narrow = Frm->width();

    pm->SetGuiMode(gmMax);
    EXPECT_TRUE(change->isEnabled());
    EXPECT_EQ(change->text(), "Hide functions area");
    EXPECT_EQ(Frm->height(), top + std::max(pm->ClientHeightDiff() + 376, 0) + 0 /* no border */ + 0)
        << "no remembered height: the minimum";
    Frm->resize(narrow + 150, Frm->height());
    const int wide = Frm->width();

    // Ctrl+Y: the tab row only, height fixed, the picture for showing the area.
    change->Execute();
    EXPECT_EQ(pm->GuiMode(), gmMin);
    EXPECT_EQ(change->text(), "Show functions area");
    EXPECT_EQ(Frm->height(), pm->TabHeight() + top);
    EXPECT_EQ(Frm->minimumHeight(), Frm->maximumHeight());
    EXPECT_EQ(change->icon().pixmap(16).toImage(), MainIcon(TMainImageList::ilMainFrm, 2).pixmap(16).toImage());

    // Hidden: the width is remembered, the window as narrow as it may be; back at full size it
    // gets the remembered width.
    pm->SetGuiMode(gmHide);
    EXPECT_EQ(Frm->Cache("main", "width"), QString::number(wide));
    EXPECT_EQ(Frm->width(), Frm->minimumWidth());
    pm->SetGuiMode(gmMax);
    EXPECT_EQ(Frm->width(), wide);
}

TEST_F(LayoutHarness, NearTheTaskBarOpeningTheFunctionAreaMovesTheWholeWindowUp)
{
    Start();
    ASSERT_TRUE(Frm->Initialized());
    const QRect screen = Frm->screen()->geometry();
    Lay()->TaskBar = 40;
    Lay()->Caption = 20;
    Frm->move(Frm->x(), screen.height() - 60);
    ASSERT_TRUE(waitFor([this, screen] { return Frm->frameGeometry().top() == screen.height() - 60; }));
    Frm->PanelManager()->SetGuiMode(gmMax);
    // The whole grown window above the task bar (caption 20), never above the screen's top; the
    // top panel above the task bar alone left the function area below the screen's edge.
    const int top = Frm->frameGeometry().top();
    EXPECT_EQ(top, std::max(0, screen.height() - 40 - (20 + Frm->height())));
    EXPECT_LE(top + 20 + Frm->TopPanel()->height(), screen.height() - 40);
    if (20 + Frm->height() <= screen.height() - 40) {
        EXPECT_LE(top + 20 + Frm->height(), screen.height() - 40);
    }
}

TEST_F(LayoutHarness, OnlyAUsersResizeStoresHeights)
{
    Start();
    ASSERT_TRUE(Frm->Initialized());
    TPanelManager* pm = Frm->PanelManager();
    TBasePanel* panel = pm->RegisterPanel(PanelClass<TPlainPanel>(), QStringLiteral("One"), nullptr, ppRRBal, true);
    ASSERT_NE(panel, nullptr);
    panel->SetDesiredHeight(123);
    // A mode change resizes the window; its resize events, late ones included, are the program's.
    pm->SetGuiMode(gmMax);
    const QSize asked = Frm->size();
    QCoreApplication::processEvents();
    QResizeEvent late(asked, QSize(asked.width(), 10));
    QApplication::sendEvent(Frm.get(), &late);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->DesiredHeight(), 123);
    EXPECT_EQ(Frm->Cache("panelManager", "height"), "");

    // The user's: the only panel's desired height follows, and once the resizing is over the
    // manager's height is remembered.
    Frm->windowHandle()->resize(asked.width(), asked.height() + 50);
    ASSERT_TRUE(waitFor([this] { return !Frm->Cache("panelManager", "height").isEmpty(); }));
    EXPECT_EQ(Frm->Cache("panelManager", "height"), QString::number(pm->height()));
    EXPECT_EQ(panel->DesiredHeight(), panel->height());
    EXPECT_NE(panel->DesiredHeight(), 123);
}

TEST_F(LayoutHarness, GluedWindowsFollowTheirSideOrTheBestSpot)
{
    Start();
    ASSERT_TRUE(Frm->Initialized());
    Lay()->Monitors = {QRect(0, 0, 1600, 900)};
    Frm->move(0, 100);
    ASSERT_TRUE(waitFor([this] { return Frm->frameGeometry().topLeft() == QPoint(0, 100); }));
    const QRect main = Frm->frameGeometry();
    QWidget chat;
    chat.resize(300, 200);
    // Glued on the left of a window at the screen's left edge: it goes to the right instead.
    Frm->MoveGluedFormToPos(&chat, gpLeft, 0, 0, true);
    EXPECT_EQ(chat.pos(), QPoint(main.x() + main.width(), 100));
    int x = 0, y = 0;
    EXPECT_EQ(Frm->GetGluePos(&chat, x, y), gpRight);
    EXPECT_EQ(QPoint(x, y), QPoint(-main.width(), 0));
    // Not forced: it stays.
    chat.move(700, 500);
    Frm->MoveGluedFormToPos(&chat, gpLeft, 0, 0, false);
    EXPECT_EQ(chat.pos(), QPoint(700, 500));
    // Below, offset to the left by its glue offset.
    Frm->MoveGluedFormToPos(&chat, gpBelow, -20, 0, false);
    EXPECT_EQ(chat.pos(), QPoint(20, 100 + main.height()));
    EXPECT_EQ(Frm->GetGluePos(&chat, x, y), gpBelow);
    EXPECT_EQ(x, -20);
    Frm->MoveFormToBestSpot(&chat);
    EXPECT_EQ(chat.pos(), QPoint(main.x() + main.width(), 100));
}

TEST_F(LayoutHarness, PingStartsWithTheServersTimeClampedToATimersRange)
{
    Start();
    QTimer* ping = Frm->Timer("PingTimer");
    const std::pair<int, int> rows[] = {{0, -1}, {30, 30000}, {3000000, std::numeric_limits<int>::max()}};
    for (auto [seconds, interval] : rows) {
        ping->stop();
        ping->setInterval(1000);
        Lay()->PingSeconds = seconds;
        Frm->StartPing();
        EXPECT_EQ(ping->isActive(), interval > 0) << seconds;
        if (interval > 0) {
            EXPECT_EQ(ping->interval(), interval) << seconds;
        }
    }
}

TEST_F(LayoutHarness, CtrlMOpensTheMainMenuBesideItsButtonAndAboutIsMadeOnce)
{
    Start();
    ASSERT_TRUE(Frm->Initialized());
    Frm->Action("actMainMenu")->Execute();
    QMenu* shown = nullptr;
    ASSERT_TRUE(waitFor([this, &shown] {
        for (QMenu* m : Frm->findChildren<QMenu*>())
            if (m->isVisible())
                shown = m;
        return shown != nullptr;
    }));
    auto* button = Frm->findChild<QWidget*>(QStringLiteral("btnMainMenu"));
    const QPoint b = button->mapTo(Frm.get(), QPoint(0, 0));
    // Right of the button (the screen's edge may push it back), 25 pixels below its top.
    const QRect screen = Frm->screen()->geometry();
    EXPECT_EQ(shown->pos().x(), std::min(Frm->frameGeometry().left() + b.x() + button->width(),
                                         screen.right() + 1 - shown->width()));
    EXPECT_EQ(shown->pos().y(), Frm->frameGeometry().top() + b.y() + 25);
    shown->hide();
    Frm->Action("actAbout")->Execute();
    Frm->Action("actAbout")->Execute();
    const QList<TAboutFrm*> about = Frm->findChildren<TAboutFrm*>();
    ASSERT_EQ(about.size(), 1);
    EXPECT_TRUE(about.first()->isVisible());
    about.first()->close();
}

TEST_F(LayoutHarness, AboutTakesTheFocusSoEscapeClosesItAndNotTheMainWindow)
{
    Start();
    ASSERT_TRUE(Frm->Initialized());
    Frm->activateWindow();
    ASSERT_TRUE(waitFor([this] { return QGuiApplication::focusWindow() == Frm->windowHandle(); }));
    Frm->Action("actAbout")->Execute();
    TAboutFrm* about = Frm->findChild<TAboutFrm*>();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(waitFor([about] { return about->windowHandle() && QGuiApplication::focusWindow() == about->windowHandle(); }))
        << "the About window has the focus once shown";
    // Escape as the user types it: to the window with the focus, which hands it on.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
    EXPECT_TRUE(waitFor([about] { return !about->isVisible(); }));
    EXPECT_TRUE(Frm->isVisible());
    EXPECT_FALSE(Frm->isMinimized());
}

TEST_F(LayoutHarness, MenuItemsWithATextOfTheirOwnFollowTheirCommand)
{
    Start();
    ASSERT_TRUE(Frm->Initialized());
    // Every item of the main menu reads as a text for the agent, never as a command's name.
    QStringList texts;
    for (QMenu* m : Frm->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (!a->isSeparator() && !a->menu())
                texts << a->text();
    for (const QString& t : texts) {
        EXPECT_FALSE(t.startsWith(QLatin1String("act"))) << t.toStdString();
        EXPECT_FALSE(t.isEmpty());
    }
    auto* item = Frm->findChild<QAction*>(QStringLiteral("actShowQStatusItem"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("View/Update queue status\t") + QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText));
    // The item runs its command, and only while the command may run.
    int ran = 0;
    Frm->Action("actDTMF")->OnExecute = [&ran] { ++ran; };
    auto* dtmf = Frm->findChild<QAction*>(QStringLiteral("actDTMFItem"));
    ASSERT_NE(dtmf, nullptr);
    EXPECT_TRUE(dtmf->text().startsWith(QLatin1String("DTMF")));
    Frm->Action("actDTMF")->setEnabled(true);
    EXPECT_TRUE(dtmf->isEnabled());
    dtmf->trigger();
    Frm->Action("actDTMF")->setEnabled(false);
    EXPECT_FALSE(dtmf->isEnabled());
    dtmf->trigger();
    EXPECT_EQ(ran, 1);
}

// ---- tray ------------------------------------------------------------------------------------------

struct TrayRow {
    const char* Name;
    const char* QInfo;
    const char* Flash;
    QStringList Colours;
    int Index;    // picture index after the colours
    bool Animate;
};
void PrintTo(const TrayRow& R, std::ostream* Os) { *Os << R.Name; }
class MainFormTrayColour : public ::testing::TestWithParam<TrayRow> {};

TEST_P(MainFormTrayColour, TheIconFollowsTheQueue)
{
    FakeClock clock;
    LayoutMainFrm frm(clock);
    frm.ClientConfigs = {{"tray_q_info", GetParam().QInfo}, {"tray_q_info_flsh", GetParam().Flash}};
    frm.MakeTray();
    TTrayIcon* tray = frm.TrayIcon();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->IconIndex(), 0);
    for (const QString& c : GetParam().Colours)
        frm.UpdateTrayIconDomainStatus(c);
    EXPECT_EQ(tray->IconIndex(), GetParam().Index);
    EXPECT_EQ(tray->Animate(), GetParam().Animate);
    if (tray->Animate()) {
        EXPECT_EQ(tray->AnimateInterval(), 1000);
    }
    frm.ResetTrayIcon();
    EXPECT_EQ(tray->IconIndex(), 0);
    EXPECT_FALSE(tray->Animate());
}

TEST_F(LayoutHarness, ATrayClickBringsAHiddenWindowBack)
{
    Start();
    ASSERT_TRUE(Frm->Initialized());
    const int shows = Frm->FormShowCount();
    Frm->Action("actShowHideMainForm")->Execute();
    EXPECT_FALSE(Frm->isVisible());
    ASSERT_TRUE(Frm->TrayIcon()->OnClick);
    Frm->TrayIcon()->OnClick();
    EXPECT_TRUE(Frm->isVisible());
    EXPECT_EQ(Frm->FormShowCount(), shows + 1);
    // Visible: a click only brings it to the front.
    Frm->TrayIcon()->OnClick();
    EXPECT_TRUE(Frm->isVisible());
    EXPECT_EQ(Frm->FormShowCount(), shows + 1);
}

const TrayRow TrayRows[] = {
    {"OffNoChange", "off", "on", {"red"}, 0, false},
    {"None", "on", "off", {"yellow", "none"}, 0, false},
    {"Yellow", "on", "off", {"yellow"}, 1, false},
    {"Red", "on", "off", {"red"}, 2, false},
    {"RedFlashing", "on", "on", {"red"}, 0, true},
    {"RedFlashingThenYellowStops", "on", "on", {"red", "yellow"}, 1, false},
};
INSTANTIATE_TEST_SUITE_P(Rows, MainFormTrayColour, ::testing::ValuesIn(TrayRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace

} // namespace MainFormLayoutTestFile
