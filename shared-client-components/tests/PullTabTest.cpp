// The pull tab: where it and its bar go, what opening and closing do with the buddy and the
// focus, and the slide animation driven tick by tick.
#include "shared-client-components/PullTab.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Gives each test a host of 300 by 200 with a 29-pixel-high buddy docked at the bottom and a tab
// attached to it. The host owns both as child widgets, so the raw pointers are not deleted here.
class PullTabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Host = std::make_unique<QWidget>();
        new TAlignLayout(Host.get());
        Host->resize(300, 200);
        Buddy = new QWidget(Host.get());
        Buddy->resize(300, 29);
        SetAlign(Buddy, TAlign::alBottom);
        // On a visible host, geometry changes send their events at once, which the placing relies
        // on. A child added after this point needs its own show.
        Host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Host.get()));
        Tab = new TPullTab(Host.get());
        Tab->show();
        // Comes last because SetBuddy reads the buddy's alignment and geometry at the time of the
        // call.
        Tab->SetBuddy(Buddy);
    }
    void Enter()
    {
        // Sent straight to the tab, so the test does not have to move the real mouse pointer.
        QEnterEvent E(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(Tab, &E);
    }
    void Leave()
    {
        QEvent E(QEvent::Leave);
        QCoreApplication::sendEvent(Tab, &E);
    }
    std::unique_ptr<QWidget> Host;
    QWidget* Buddy = nullptr;
    TPullTab* Tab = nullptr;
};

TEST_F(PullTabTest, ABottomAlignedBuddyPutsTheBarAboveItAndTheTabOnTheBar)
{
    EXPECT_EQ(Tab->Direction(), tdUp);
    EXPECT_EQ(GetAlign(Tab->Bar()), TAlign::alBottom);
    // The buddy starts at 200 - 29 = 171 and the bar takes the row above it.
    EXPECT_EQ(Buddy->geometry(), QRect(0, 171, 300, 29));
    EXPECT_EQ(Tab->Bar()->geometry(), QRect(0, 170, 300, 1));
    EXPECT_EQ(Tab->size(), QSize(46, 6));
    EXPECT_EQ(Tab->geometry().bottom(), Tab->Bar()->geometry().bottom()) << "resting on the bar";
    EXPECT_EQ(Tab->x(), (300 - 46) / 2);
    EXPECT_TRUE(Tab->Open());

    // The layout skips the hidden buddy, which leaves the last row, 199, to the bar.
    Tab->Click();
    EXPECT_FALSE(Tab->Open());
    EXPECT_EQ(Tab->Bar()->geometry(), QRect(0, 199, 300, 1)) << "the bar drops to the edge";
    Tab->Click();
    EXPECT_TRUE(Tab->Open());
    EXPECT_EQ(Buddy->geometry(), QRect(0, 171, 300, 29)) << "the buddy opens below the bar";
    EXPECT_EQ(Tab->Bar()->y(), 170);
}

TEST_F(PullTabTest, TheTabKeepsItsComputedSize)
{
    Tab->resize(100, 100);
    EXPECT_EQ(Tab->size(), QSize(46, 6));
    // The position is not taken either: an aligned bar centres the tab at (300 - 46) / 2 = 127.
    Tab->SetBounds(0, 0, 100, 100);
    EXPECT_EQ(Tab->size(), QSize(46, 6));
    EXPECT_EQ(Tab->x(), 127);
    Tab->SetTabWidth(400);
    EXPECT_EQ(Tab->width(), 300) << "never longer than an aligned bar";
}

TEST_F(PullTabTest, AFreeBarFollowsTheTab)
{
    auto* Free = new QWidget(Host.get());
    Free->setGeometry(10, 10, 80, 40);
    Tab->SetBuddy(Free);
    EXPECT_EQ(Tab->Direction(), tdDown);
    EXPECT_EQ(GetAlign(Tab->Bar()), TAlign::alNone);
    Tab->SetBounds(50, 60, 0, 0);
    EXPECT_EQ(Tab->geometry(), QRect(50, 60, 46, 6));
    EXPECT_EQ(Tab->Bar()->y(), 60) << "on the tab's base side";
    // The bar keeps the length of 300 it had while docked, so it ends up at 50 + (46 - 300) / 2 =
    // -77.
    EXPECT_EQ(Tab->Bar()->x(), 50 + (46 - Tab->Bar()->width()) / 2);
}

TEST_F(PullTabTest, HoveringSlidesOutOnePixelPerTick)
{
    ASSERT_TRUE(Tab->Animated());
    EXPECT_EQ(Tab->Animator()->interval(), 10);
    Enter();
    EXPECT_TRUE(Tab->Animator()->isActive());
    EXPECT_EQ(Tab->AnimatorStep(), 1);
    for (int I = 1; I <= 12; ++I) {
        // Ticks are called by hand and no event loop runs between them, so the real timer adds
        // none of its own.
        Tab->AnimatorTimer();
        ASSERT_EQ(Tab->SlideSize(), I);
        ASSERT_EQ(Tab->height(), 6 + I);
        ASSERT_EQ(Tab->geometry().bottom(), Tab->Bar()->geometry().bottom());
    }
    // The thirteenth tick finds no room for another step and stops the timer.
    Tab->AnimatorTimer();
    EXPECT_FALSE(Tab->Animator()->isActive()) << "a full slide takes twelve ticks";
    EXPECT_EQ(Tab->SlideSize(), 12);

    Leave();
    EXPECT_EQ(Tab->AnimatorStep(), -1);
    // Twelve ticks bring the tab back to 0 and one more ends the slide.
    for (int I = 0; I < 13; ++I)
        Tab->AnimatorTimer();
    EXPECT_EQ(Tab->SlideSize(), 0);
    EXPECT_EQ(Tab->height(), 6);

    Tab->SetAnimated(false);
    Enter();
    EXPECT_EQ(Tab->SlideSize(), 12) << "without animation it jumps";
    Leave();
    EXPECT_EQ(Tab->SlideSize(), 0);
}

TEST_F(PullTabTest, MouseAndFocusBothKeepTheTabOut)
{
    Tab->SetAnimated(false);
    Enter();
    // By default the tab does not accept focus, so the focus events are sent to it directly.
    QFocusEvent In(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(Tab, &In);
    EXPECT_EQ(Tab->ShowLevel(), 2);
    // The focus still counts as one reason, so the tab stays out until the focus event below.
    Leave();
    EXPECT_EQ(Tab->SlideSize(), 12);
    QFocusEvent Out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(Tab, &Out);
    EXPECT_EQ(Tab->SlideSize(), 0);
    Leave();
    EXPECT_EQ(Tab->ShowLevel(), 0) << "never below zero";
}

TEST_F(PullTabTest, ClosingMovesTheFocusOutOfTheBuddy)
{
    auto* Inside = new QLineEdit(Buddy);
    // Created after the tab, so it comes later in the focus chain. Inside lies on the way too but
    // is passed over as part of the buddy.
    auto* After = new QLineEdit(Host.get());
    After->resize(100, 20);
    SetAlign(After, TAlign::alTop);
    Inside->show();
    After->show();
    // hasFocus is true just in the active window, so the host has to be active before the focus is
    // set.
    QApplication::setActiveWindow(Host.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Host.get()));
    Inside->setFocus();
    ASSERT_TRUE(Inside->hasFocus());
    Tab->SetOpen(false);
    EXPECT_TRUE(After->hasFocus());
    EXPECT_TRUE(Buddy->isHidden());
}

TEST_F(PullTabTest, KeysAndClicksToggleAndReport)
{
    int Clicks = 0;
    Tab->OnClick = [&](QObject*) { ++Clicks; };
    // The buddy starts open, so the three toggles leave it closed, open and closed again.
    QTest::keyClick(Tab, Qt::Key_Space);
    EXPECT_FALSE(Tab->Open());
    QTest::keyClick(Tab, Qt::Key_Return);
    EXPECT_TRUE(Tab->Open());
    QTest::mouseClick(Tab, Qt::LeftButton, Qt::NoModifier, QPoint(20, 3));
    EXPECT_FALSE(Tab->Open());
    EXPECT_EQ(Clicks, 3);
}

TEST_F(PullTabTest, ColoursComeFromTheBuddyUntilSetByHand)
{
    Host->setAutoFillBackground(true);
    QPalette P = Host->palette();
    P.setColor(QPalette::Window, QColor(200, 100, 50));
    Host->setPalette(P);
    // Switched off and on because the colours are taken when the flag turns on; setting true again
    // would do nothing.
    Tab->SetAutoColor(false);
    Tab->SetAutoColor(true);
    // The buddy does not fill its own background, so the walk goes on to the host and finds its
    // window colour.
    EXPECT_EQ(Tab->Color(), QColor(200, 100, 50));
    EXPECT_EQ(Tab->EdgeColor(), QColor(160, 80, 40));
    EXPECT_EQ(Tab->Bar()->Color(), Tab->EdgeColor());
    // Shows the rounding: 1 gives 0.8 and becomes 1, 3 gives 2.4 and becomes 2.
    EXPECT_EQ(TCustomPullTab::DarkenedEdge(QColor(255, 1, 3)), QColor(204, 1, 2));

    Tab->SetColor(Tab->Color());
    EXPECT_FALSE(Tab->AutoColor()) << "setting a colour ends the automatic colour, even the same one";
    Tab->SetEdgeColor(Qt::red);
    EXPECT_EQ(Tab->Bar()->Color(), QColor(Qt::red));
}

TEST(PullTabShape, TheOuterEndIsChamfered)
{
    // The size of a fully extended tab, 6 + 12 = 18 deep. The last six rows narrow towards the
    // end, so row 17 has its middle but not its corners.
    const QRegion Down = TCustomPullTab::TabRegion(tdDown, 46, 18);
    EXPECT_TRUE(Down.contains(QPoint(0, 0)));
    EXPECT_TRUE(Down.contains(QPoint(23, 17)));
    EXPECT_FALSE(Down.contains(QPoint(0, 17)));
    EXPECT_FALSE(Down.contains(QPoint(45, 17)));
    // Mirrored: row 0 is now the outer end and row 17 lies at the bar with its full length.
    const QRegion Up = TCustomPullTab::TabRegion(tdUp, 46, 18);
    EXPECT_FALSE(Up.contains(QPoint(0, 0)));
    EXPECT_TRUE(Up.contains(QPoint(23, 0)));
    EXPECT_TRUE(Up.contains(QPoint(0, 17)));
    // For a sideways tab the width is the depth, so column 17 is the chamfered end.
    const QRegion Right = TCustomPullTab::TabRegion(tdRight, 18, 46);
    EXPECT_FALSE(Right.contains(QPoint(17, 0)));
    EXPECT_TRUE(Right.contains(QPoint(0, 0)));

    // (46 - 3) / 2 is 21 in whole numbers, less 2 gives 19. At a depth of 6 the far side's 6 - 5
    // is also 1, so opposite directions share an anchor at rest.
    EXPECT_EQ(TCustomPullTab::ArrowAnchor(tdUp, 46, 6), QPoint(19, 1));
    EXPECT_EQ(TCustomPullTab::ArrowAnchor(tdDown, 46, 6), QPoint(19, 1));
    EXPECT_EQ(TCustomPullTab::ArrowAnchor(tdRight, 6, 46), QPoint(1, 19));
    EXPECT_EQ(TCustomPullTab::ArrowAnchor(tdLeft, 6, 46), QPoint(1, 19));
}

} // namespace
