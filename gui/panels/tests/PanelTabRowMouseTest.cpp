// The tab row under the mouse (QtTest): tab buttons, the tab menu, gmMin, and dragging tabs
// between columns and managers.
#include "PanelFixture.h"

#include "gui/panels/TabRowCore.h"

#include <QAction>
#include <QImage>
#include <QTest>

#include <functional>

// This file's own names, apart from those of the test files compiled with it.
namespace PanelTabRowMouseTestFile {

namespace {

// Gives the button squares the tab would have if it were active, which is why the rectangle starts
// at y 0 and uses the full row height even for an inactive tab. Both buttons are assumed present.
// On a tab without a close button the maximise square would sit further right.
QRect ActiveSquares(TPageControlEx* C, int Tab, TTabButton B)
{
    const tabrow::TButtonRects R =
        tabrow::ButtonRects(QRect(C->TabRect(Tab).x(), 0, C->TabWidth(), C->TabRowHeight()), true, true, true);
    return B == tbClose ? R.Close : R.Size;
}

// A point 8 pixels inside the left edge, clear of the buttons at the right end of the tab.
QPoint Caption(TPageControlEx* C, int Tab)
{
    const QRect R = C->TabRect(Tab);
    return QPoint(R.x() + 8, R.center().y());
}

// Drags from one widget point to another in steps, as a hand would.
void Drag(QWidget* From, QPoint Start, QWidget* To, QPoint End)
{
    QTest::mousePress(From, Qt::LeftButton, {}, Start);
    const QPoint G0 = From->mapToGlobal(Start), G1 = To->mapToGlobal(End);
    // The moves go to the widget that was pressed, as Qt does while a button is held, so each
    // global point is mapped back into its coordinates. Over 200 pixels the steps fall at 50, 100,
    // 150 and 200, the last exactly on the target.
    for (int I = 1; I <= 4; ++I) {
        const QPoint G = G0 + (G1 - G0) * I / 4;
        QTest::mouseMove(From, From->mapFromGlobal(G));
    }
    QTest::mouseRelease(From, Qt::LeftButton, {}, From->mapFromGlobal(G1));
}

} // namespace

TEST_F(PanelHost, AClickOnAnInactiveTabOnlyActivatesIt)
{
    Init(1);
    TRecordingPanel* A = Add("A");
    Add("B");
    TPageControlEx* C = Mgr->GetPageControl(0);
    // The inactive tab has no button here yet. The point is where the close button appears once
    // the tab is active, so a click that both activated and closed would be caught.
    const QPoint Where = ActiveSquares(C, 0, tbClose).center();
    ASSERT_TRUE(C->TabRect(0).contains(Where)) << "the inactive tab lies under its close square";
    QTest::mouseClick(C, Qt::LeftButton, {}, Where);
    EXPECT_EQ(Tabs(0), (QStringList{"*A", "B"}));
    EXPECT_FALSE(A->Closing());
    EXPECT_EQ(Mgr->PendingRemovalCount(), 0);

    // The next click on the same spot is a click on the close button.
    QTest::mouseClick(C, Qt::LeftButton, {}, Where);
    EXPECT_TRUE(A->Closing());
}

TEST_F(PanelHost, PressingAButtonAndReleasingOutsideDoesNothing)
{
    Init(1);
    TRecordingPanel::SizeBtn = true;
    Add("A");
    TRecordingPanel* B = Add("B");
    TPageControlEx* C = Mgr->GetPageControl(0);
    for (TTabButton Btn : {tbClose, tbSize}) {
        SCOPED_TRACE(Btn == tbClose ? "close" : "maximise");
        // A press only records the button in DownBtn. The action waits for the release, which has
        // to come on the same button, and a release elsewhere must still clear the record.
        QTest::mousePress(C, Qt::LeftButton, {}, ActiveSquares(C, 1, Btn).center());
        EXPECT_EQ(Mgr->DownBtn().Button, Btn);
        QTest::mouseRelease(C, Qt::LeftButton, {}, Caption(C, 1));
        EXPECT_EQ(Mgr->DownBtn().Button, tbNone);
        EXPECT_FALSE(B->Closing());
        EXPECT_EQ(B->GuiMode(), gmNormal);
    }
    // The complete click shows that the point is right, so the idle results in the loop come from
    // the release outside.
    QTest::mouseClick(C, Qt::LeftButton, {}, ActiveSquares(C, 1, tbSize).center());
    EXPECT_EQ(Mgr->MaximizedPanel(), B) << "a click on the maximise button";
}

TEST_F(PanelHost, ADisabledCloseButtonIsGreyYetTheMenuCloses)
{
    Init(1);
    TRecordingPanel* A = Add("A");
    A->SetCloseBtnEnabled(false);
    int Asked = 0;
    bool Allow = false;
    // The handler reads Allow by reference, so changing the variable later changes the answer
    // without installing a new handler.
    A->OnCloseQuery = [&](TBasePanel*, bool& CanClose) {
        ++Asked;
        CanClose = Allow;
    };
    TPageControlEx* C = Mgr->GetPageControl(0);
    const QRect Square = ActiveSquares(C, 0, tbClose);
    QTest::mouseMove(C, Square.center());
    EXPECT_EQ(Mgr->HotBtn().Button, tbNone) << "never hot";
    QTest::mouseClick(C, Qt::LeftButton, {}, Square.center());
    EXPECT_FALSE(A->Closing()) << "never pressed";

    const QImage Shot = C->grab().toImage();
    // The grabbed image is in device pixels while the square is in widget coordinates, hence the
    // scaling. At a ratio of 2 the point (50, 10) becomes (100, 20).
    const QColor Centre = Shot.pixelColor(Square.center() * Shot.devicePixelRatio());
    // 0xB8 is 184, so red may lie between 160 and 208, which leaves room for smoothing at the
    // edges of the drawn cross.
    EXPECT_NEAR(Centre.red(), 0xB8, 24) << "drawn grey";
    EXPECT_NEAR(Centre.green(), 0xB8, 24);

    Mgr->TabsPopup(C, Caption(C, 0));
    EXPECT_TRUE(Mgr->CloseItem()->isVisible());
    EXPECT_FALSE(Mgr->MaximiseItem()->isVisible()) << "no maximise button";
    Mgr->CloseItem()->trigger();
    // The count is 1 and not 2, so the earlier click on the disabled button never got as far as
    // the close query.
    EXPECT_EQ(Asked, 1);
    EXPECT_FALSE(A->Closing()) << "the close query refused";
    Allow = true;
    Mgr->CloseItem()->trigger();
    EXPECT_TRUE(A->Closing());
    // Closing only marks the panel, and the removal follows from the event loop, so the count
    // drops a little later.
    EXPECT_TRUE(ixotest::waitFor([&] { return Mgr->Count() == 0; }));
}

TEST_F(PanelHost, ACutCaptionShowsItselfAsHint)
{
    Init(2);
    Add("MergedWaitingListOfAllDomains");  // column 2
    Add("DTMF");                            // column 1
    Mgr->CloseBtnHint = QStringLiteral("Close");
    struct Row {
        const char* Name;
        int Column;
        // The point is computed by a function because it depends on the tab's geometry, which
        // changes when the column is resized in the loop.
        std::function<QPoint(TPageControlEx*)> At;
        const char* Hint;
    };
    const Row Rows[] = {
        {"a cut caption", 1, [](TPageControlEx* C) { return Caption(C, 0); }, "MergedWaitingListOfAllDomains"},
        {"a caption that fits", 0, [](TPageControlEx* C) { return Caption(C, 0); }, ""},
        {"the close button", 0, [](TPageControlEx* C) { return ActiveSquares(C, 0, tbClose).center(); }, "Close"},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Name);
        TPageControlEx* C = Mgr->GetPageControl(R.Column);
        // A fixed narrow width makes the long caption too wide for its tab while the short one
        // still fits. The hint is set while the mouse move is handled, so the resize must come
        // first.
        C->resize(220, C->height());
        QTest::mouseMove(C, R.At(C));
        EXPECT_EQ(C->Hint, QString::fromLatin1(R.Hint));
    }
}

TEST_F(PanelHost, TheFirstClickInTheTabRowOnlyRestoresTheManager)
{
    Init(2);
    TRecordingPanel* A = Add("A");
    Add("B");
    Mgr->SetGuiMode(gmMin);
    ASSERT_EQ(Mgr->height(), Mgr->TabHeight());
    TPageControlEx* From = Mgr->GetPageControl(1);
    // The press restores the manager and must use up the whole gesture. If it also began a drag,
    // the release would move A to column 1.
    Drag(From, Caption(From, 0), Mgr->GetPageControl(0), QPoint(150, 10));
    EXPECT_EQ(Mgr->GuiMode(), gmMax);
    EXPECT_EQ(A->PanelPosition(), 2) << "nothing was dragged";
    EXPECT_EQ(Mgr->height(), 500);
}

TEST_F(PanelHost, ATabDraggedToAnotherColumnMovesThere)
{
    Init(2);
    TRecordingPanel* A = Add("A");  // column 2
    TRecordingPanel* B = Add("B");  // column 1
    Add("C");                       // column 2
    ASSERT_EQ(Tabs(1), (QStringList{"A", "*C"}));
    PanelLog().clear();
    // Dragging starts from the active tab, so A is brought forward first. The log is cleared again
    // afterwards because covering C leaves entries of its own.
    Mgr->ShowPanel(A);
    PanelLog().clear();
    TPageControlEx* From = Mgr->GetPageControl(1);
    TPageControlEx* To = Mgr->GetPageControl(0);
    Drag(From, Caption(From, 0), To, QPoint(To->width() - 20, 10));
    EXPECT_EQ(Tabs(0), (QStringList{"B", "*A"})) << "last and active in the target";
    EXPECT_EQ(A->PanelPosition(), 1);
    // A drop also updates the stored positions, so the panel will return to its new column.
    EXPECT_TRUE(Mgr->SupFuncPositions()->contains("A=1"));
    EXPECT_EQ(Log("OnMove"), QStringList{"A OnMove"});
    EXPECT_TRUE(Log("B AfterHidePanel").size() == 1) << "the target's previous panel is covered";
    EXPECT_EQ(B->PanelPosition(), 1);

    // Dropped on its own column it becomes last and active; it stays in view and hears nothing.
    Mgr->ShowPanel(B);
    PanelLog().clear();
    // B is first and active, and is dropped on the second tab of the same column. Only the tab
    // order changes, so B must get neither a hide nor a move notice, which the empty log confirms.
    Drag(To, Caption(To, 0), To, Caption(To, 1));
    EXPECT_EQ(Tabs(0), (QStringList{"A", "*B"}));
    EXPECT_TRUE(Log("B ").isEmpty());
}

TEST_F(PanelHost, NoDragWhileAPanelIsMaximised)
{
    Init(2);
    TRecordingPanel::SizeBtn = true;
    TRecordingPanel* A = Add("A");
    TRecordingPanel* B = Add("B");
    // The pane covers all columns, so B's tab is the one dragged here, and neither panel may
    // change its column.
    B->SetGuiMode(gmMaximized);
    ASSERT_EQ(Mgr->MaximizedPanel(), B);
    TPageControlEx* From = Mgr->GetPageControl(0);
    Drag(From, Caption(From, 0), Mgr->GetPageControl(1), QPoint(40, 10));
    EXPECT_FALSE(Mgr->Dragging());
    EXPECT_EQ(B->PanelPosition(), 1);
    EXPECT_EQ(A->PanelPosition(), 2);
}

TEST_F(PanelHost, ADropFromAnotherManagerIsRefused)
{
    Init(2);
    TRecordingPanel* A = Add("A");
    QWidget OtherHost;
    // The second window is placed below the first, so the drop point does not also lie over the
    // first manager.
    OtherHost.setGeometry(Host->geometry().translated(0, Host->frameGeometry().height() + 20));
    auto* Other = new TPanelManager(&OtherHost);
    Other->Initialize(2);
    // Round robin puts this panel into column 2, which leaves column 1 of the second manager empty
    // for the count check below.
    Other->RegisterPanel(PanelClass<TRecordingPanel>(), "Chat", nullptr, ppRRBal, true);
    OtherHost.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&OtherHost));
    TPageControlEx* From = Mgr->GetPageControl(1);
    TPageControlEx* Foreign = Other->GetPageControl(0);
    // The refusal is checked on the two calls directly and then with real mouse events, so it does
    // not depend on how the drag is delivered.
    EXPECT_FALSE(Other->AcceptsDrag(Foreign, From, QPoint(10, 10)));
    EXPECT_FALSE(Other->DropTab(Foreign, From, QPoint(10, 10)));
    Drag(From, Caption(From, 0), Foreign, QPoint(10, 10));
    EXPECT_EQ(A->PanelManager(), Mgr);
    EXPECT_EQ(A->PanelPosition(), 2);
    EXPECT_EQ(Foreign->PageCount(), 0);

    // Dropped on the manager's own surface: the column under the point, and every column hears.
    QStringList DropHeard;
    Mgr->OnPageControlDragDrop = [&](TPageControlEx* C) { DropHeard << C->objectName(); };
    // At x 5 the point lies in the first column, so A moves there from column 2. Every column is
    // told about the drop, from left to right.
    EXPECT_TRUE(Mgr->DropTab(Mgr, From, QPoint(5, 200)));
    EXPECT_EQ(A->PanelPosition(), 1);
    EXPECT_EQ(DropHeard, (QStringList{"PageControl0", "PageControl1"}));
}

TEST_F(PanelHost, WithTheFocusOnTheTabRowTheArrowsBringTheOtherPanelsAndItReadsAsTheOneShown)
{
    Init(1);
    TRecordingPanel* A = Add("A");
    Add("B");
    Add("C");
    // The caption now differs from the name, so the accessible name shows which of the two it was
    // taken from.
    A->SetCaption(QStringLiteral("Work level"));
    TPageControlEx* Col = Mgr->GetPageControl(0);
    ASSERT_EQ(Tabs(0), (QStringList{"Work level", "B", "*C"}));
    EXPECT_EQ(Col->accessibleName(), QStringLiteral("C"));
    // C is the last tab, so Right wraps to the first one. Left then wraps back to C, and a second
    // Left moves to B without wrapping.
    QTest::keyClick(Col, Qt::Key_Right);
    EXPECT_EQ(Tabs(0), (QStringList{"*Work level", "B", "C"})) << "Right goes round";
    EXPECT_EQ(A->Name(), QStringLiteral("A"));
    EXPECT_EQ(Col->accessibleName(), QStringLiteral("Work level")) << "the caption, not the panel's name";
    QTest::keyClick(Col, Qt::Key_Left);
    EXPECT_EQ(Tabs(0), (QStringList{"Work level", "B", "*C"}));
    QTest::keyClick(Col, Qt::Key_Left);
    EXPECT_EQ(Tabs(0), (QStringList{"Work level", "*B", "C"}));
    EXPECT_EQ(Col->accessibleName(), QStringLiteral("B"));
}

} // namespace PanelTabRowMouseTestFile
