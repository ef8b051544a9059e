// Magnetic forms offscreen: a drag the program drives snaps live; a move the program did not
// make snaps once it settles, carrying a sticky follower live.
#include "gui/panels/MagnetU.h"

#include "QxCommon/SystemU.h"
#include "testsupport/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// This file's own names, apart from those of the test files compiled with it.
namespace MagnetTestFile {

namespace {

struct Forms : ::testing::Test {
    void SetUp() override
    {
        Screen = QGuiApplication::primaryScreen()->geometry();
        A = std::make_unique<QWidget>();
        B = std::make_unique<QWidget>();
        A->setGeometry(Screen.left() + 100, Screen.top() + 100, 200, 150);
        B->setGeometry(Screen.left() + 400, Screen.top() + 100, 150, 150);
        MA = new TSxMagnet(A.get());
        MB = new TSxMagnet(B.get());
        MA->MagRange = MB->MagRange = 30;
        A->show();
        B->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(A.get()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(B.get()));
        // Showing may report a frame the magnets did not place; let that settle first.
        ASSERT_TRUE(ixotest::waitFor([&] { return !MA->InSession() && !MB->InSession(); }));
        A0 = A->frameGeometry().topLeft();
        B0 = B->frameGeometry().topLeft();
    }
    QPoint A0, B0;
    QRect Screen;
    std::unique_ptr<QWidget> A, B;
    TSxMagnet* MA = nullptr;
    TSxMagnet* MB = nullptr;
};

} // namespace

TEST_F(Forms, AProgramDrivenDragSnapsLive)
{
    MA->ClientDrag = true;
    // Dragged by its client area towards B: its right edge (300) comes within range of B's left
    // edge (400) at 385.
    QTest::mousePress(A.get(), Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(A.get(), QPoint(100, 50));
    EXPECT_EQ(A->frameGeometry().left(), A0.x() + 50) << "out of range: follows the mouse";
    QTest::mouseMove(A.get(), QPoint(85, 50));  // the form is now at 150: 35 more is 185, right edge 385
    EXPECT_EQ(A->frameGeometry().right() + 1, B->frameGeometry().left()) << "snapped to B at once";
    QTest::mouseRelease(A.get(), Qt::LeftButton, {}, QPoint(85, 50));
    EXPECT_FALSE(MA->InSession());
    EXPECT_EQ(B->frameGeometry().topLeft(), B0) << "B follows nothing and stays";

    // Through the magnet, snapping to the screen edge.
    MB->MoveBy(QPoint(Screen.right() + 1 - B->frameGeometry().right() - 1 - 20, 0));
    EXPECT_EQ(B->frameGeometry().right(), Screen.right());
    MB->EndMove();
}

TEST_F(Forms, AWindowManagerMoveSnapsWhenItSettlesWithAStickyFollower)
{
    TSxMagnet::SettleMs = 20;
    MA->Sticky = true;
    // B touches A's right edge, so it follows A.
    B->move(A->frameGeometry().right() + 1, A->frameGeometry().top() + 10);
    ASSERT_TRUE(ixotest::waitFor([&] { return !MB->InSession() && !MA->InSession(); }));
    const QPoint Offset = B->frameGeometry().topLeft() - A->frameGeometry().topLeft();

    // The window manager drags A near the top-left corner of the screen, in two moves.
    A->move(Screen.left() + 60, Screen.top() + 40);
    EXPECT_TRUE(MA->InSession());
    EXPECT_EQ(B->frameGeometry().topLeft() - A->frameGeometry().topLeft(), Offset) << "followed live";
    A->move(Screen.left() + 12, Screen.top() + 9);
    ASSERT_TRUE(ixotest::waitFor([&] { return !MA->InSession(); }));
    EXPECT_EQ(A->frameGeometry().topLeft(), Screen.topLeft()) << "snapped once settled";
    EXPECT_EQ(B->frameGeometry().topLeft() - A->frameGeometry().topLeft(), Offset)
        << "the follower keeps its place beside it";
    TSxMagnet::SettleMs = 150;
}

TEST_F(Forms, AWindowManagerResizeSnapsTheDraggedEdge)
{
    TSxMagnet::SettleMs = 20;
    // The window manager drags A's bottom edge to 12 pixels above the screen's bottom.
    const QRect F = A->frameGeometry();
    const int Grow = Screen.bottom() + 1 - 12 - (F.bottom() + 1);
    A->resize(A->width(), A->height() + Grow);
    ASSERT_TRUE(ixotest::waitFor([&] { return !MA->InSession(); }));
    EXPECT_EQ(A->frameGeometry().bottom(), Screen.bottom()) << "the bottom edge snapped";
    EXPECT_EQ(A->frameGeometry().top(), F.top()) << "the top edge stayed";
    TSxMagnet::SettleMs = 150;
}

TEST(Magnet, NeedsAWindowAndReadsItsVersion)
{
    QWidget Form;
    QWidget Child(&Form);
    EXPECT_THROW(TSxMagnet M(&Child), Exception);
    TSxMagnet M(&Form);
    EXPECT_EQ(M.Version(), QStringLiteral("V 1.14"));
}

} // namespace MagnetTestFile
