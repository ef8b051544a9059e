// The panel's arrangement through the real panel: the wide and narrow layouts and their
// hysteresis, the details and operator panes opened, closed and remembered (by the menu toggles
// and by dragging their splitters), and the colours of the focus lines (the display sizes:
// UniFinderDisplaySizeTest).
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "QxCommon/gui/QxColorsU.h"

#include <QImage>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderLayoutTestFile {

namespace
{

class FinderLayout : public FinderPanelOnServer
{
protected:
    void SetUp() override
    {
        FinderPanelOnServer::SetUp();
        // A host, so that the panel takes any width (a top-level window keeps its layout's least).
        Panel->setParent(&Host);
        Host.resize(1200, 900);
        Host.show();
        Panel->show();
    }
    void TearDown() override
    {
        delete Panel;
        Panel = nullptr;
        FinderPanelOnServer::TearDown();
    }
    void Width(int W) { Panel->resize(W, 700); }
    // Drags a splitter's handle by Delta pixels along its orientation.
    static void Drag(QSplitter* S, int Delta)
    {
        QWidget* h = S->handle(1);
        const QPoint from = h->rect().center();
        const QPoint to = S->orientation() == Qt::Horizontal ? from + QPoint(Delta, 0) : from + QPoint(0, Delta);
        QTest::mousePress(h, Qt::LeftButton, {}, from);
        QTest::mouseMove(h, to);
        QTest::mouseRelease(h, Qt::LeftButton, {}, to);
    }

    QWidget Host;
};

} // namespace

TEST_F(FinderLayout, WideFrom601NarrowBelow590)
{
    struct Step {
        int Width;
        bool Wide;
    };
    Width(600);
    EXPECT_FALSE(Panel->Maximized());
    for (const Step s : {Step{601, true}, Step{590, true}, Step{589, false}, Step{600, false}, Step{700, true}}) {
        Width(s.Width);
        EXPECT_EQ(Panel->Maximized(), s.Wide) << s.Width;
        // The operator pane and the attendant call information show in the wide layout only.
        EXPECT_EQ(Panel->pcOperator->isHidden(), !s.Wide) << s.Width;
        EXPECT_EQ(Panel->pnlAttendantCallInfo->isHidden(), !s.Wide) << s.Width;
        EXPECT_EQ(Panel->OperatorWidth() >= 200, s.Wide) << s.Width;
    }
    // The operator pages: the call forward page for the "marvin" attendance system, messages shown.
    EXPECT_TRUE(Panel->pcOperator->isTabVisible(Panel->pcOperator->indexOf(Panel->tsCallForward)));
    EXPECT_EQ(Panel->pcOperator->currentWidget(), Panel->tsOpMessages);
    EXPECT_EQ(Panel->qxgOpMsg->parentWidget(), Panel->tsOpMessages);
}

TEST_F(FinderLayout, DetailsPaneTogglesAndKeepsItsWidth)
{
    Width(900);
    ASSERT_TRUE(Panel->Maximized());
    EXPECT_EQ(Panel->DetailsWidth(), 0);
    // Closed: "Show details" opens it at the least width and refreshes the details.
    int refreshes = Panel->DetailsRefreshes();
    Panel->ToggleDetailsPage(Panel->tsDetails);
    EXPECT_EQ(Panel->DetailsWidth(), 135);
    EXPECT_TRUE(Panel->DetailsOpen());
    EXPECT_TRUE(Panel->pcDetails->isEnabled());
    EXPECT_EQ(Panel->pcDetails->currentWidget(), Panel->tsDetails);
    EXPECT_GT(Panel->DetailsRefreshes(), refreshes);
    Panel->SetDetailsWidth(250);
    EXPECT_TRUE(Panel->DetailsOpen());
    // "Show details" on its own page closes the pane and keeps the width for the next opening.
    Panel->ToggleDetailsPage(Panel->tsDetails);
    EXPECT_EQ(Panel->DetailsWidth(), 0);
    EXPECT_FALSE(Panel->DetailsOpen());
    EXPECT_EQ(Panel->DetailsLastWidth(), 250);
    refreshes = Panel->DetailsRefreshes();
    Panel->ToggleDetailsPage(Panel->tsActivities);
    EXPECT_EQ(Panel->DetailsWidth(), 250);
    EXPECT_EQ(Panel->pcDetails->currentWidget(), Panel->tsActivities);
    EXPECT_EQ(Panel->DetailsRefreshes(), refreshes);
    // Open on the other page: the page changes, the width stays.
    Panel->ToggleDetailsPage(Panel->tsDetails);
    EXPECT_EQ(Panel->DetailsWidth(), 250);
    EXPECT_EQ(Panel->pcDetails->currentWidget(), Panel->tsDetails);

    // Narrow: the pane takes at most half the result's width; wide again it gets its width back.
    Panel->SetDetailsWidth(400);
    Width(450);
    ASSERT_FALSE(Panel->Maximized());
    EXPECT_LE(Panel->DetailsWidth(), Panel->pnlResult->width() / 2);
    EXPECT_EQ(Panel->DetailsLastWidth(), 400);
    Width(1000);
    EXPECT_EQ(Panel->DetailsWidth(), 400);
}

TEST_F(FinderLayout, DraggingOpensAClosedPaneAtItsRememberedWidth)
{
    Width(900);
    Panel->ToggleDetailsPage(Panel->tsDetails);
    Panel->SetDetailsWidth(260);
    Panel->ToggleDetailsPage(Panel->tsDetails);
    ASSERT_EQ(Panel->DetailsWidth(), 0);
    // A drag of 150 pixels opens the pane at the 260 it had.
    Drag(Panel->sptDetails, -150);
    EXPECT_EQ(Panel->DetailsWidth(), 260);

    // The bottom panel's height chosen by dragging is kept as the desired height.
    EXPECT_EQ(Panel->PnlBottomDesiredHeight(), -1);
    const int before = Panel->pnlBottom2->height();
    Drag(Panel->sptFunctions, -40);
    EXPECT_EQ(Panel->pnlBottom2->height(), before + 40);
    EXPECT_EQ(Panel->PnlBottomDesiredHeight(), before + 40);
}

TEST_F(FinderLayout, OperatorPaneWidthIsBoundedAndToggled)
{
    Width(900);
    ASSERT_EQ(Panel->OperatorWidth(), 200);
    // At its least width the pane is open, its pages usable.
    EXPECT_TRUE(Panel->OperatorOpen());
    EXPECT_TRUE(Panel->pcOperator->isEnabled());
    // At most the bottom panel less the splitter and the 311 pixels of message area and buttons.
    Panel->SetOperatorWidth(5000);
    const int most = Panel->pnlBottom2->width() - Panel->sptOperator->handleWidth() - 311;
    EXPECT_EQ(Panel->OperatorWidth(), most);
    Panel->SetOperatorWidth(260);
    EXPECT_TRUE(Panel->OperatorOpen());
    EXPECT_EQ(Panel->OperatorFunctionsLastWidth(), 260);
    // The shown page's toggle closes the pane; the other page's toggle opens it at its width.
    Panel->ToggleOperatorPage(Panel->tsOpMessages);
    EXPECT_EQ(Panel->OperatorWidth(), 0);
    EXPECT_FALSE(Panel->OperatorOpen());
    Panel->ToggleOperatorPage(Panel->tsCallForward);
    EXPECT_EQ(Panel->OperatorWidth(), 260);
    EXPECT_EQ(Panel->pcOperator->currentWidget(), Panel->tsCallForward);
    // Narrow and wide again: the open pane comes back at its width.
    Width(500);
    Width(900);
    EXPECT_EQ(Panel->OperatorWidth(), 260);
}

TEST_F(FinderLayout, CtrlAltIAndVToggleTheOperatorPagesAndTheClosedPaneShowsAnArrow)
{
    // The keys as the main window hands them to the panel.
    const auto press = [this](int Key, Qt::KeyboardModifiers Mods) {
        int k = Key;
        return Panel->PreviewKey(k, Mods);
    };
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    // The arrow's middle on the handle, and whether it is painted there.
    QWidget* handle = Panel->sptOperator->handle(1);
    const auto arrow = [&] {
        const QImage shot = handle->grab().toImage();
        const QRect r = handle->contentsRect();
        return shot.pixelColor(r.left() + (r.width() - 3) / 2 + 1, r.top() + r.height() / 2) ==
               Panel->palette().color(QPalette::ButtonText);
    };
    Width(900);
    Panel->SetOperatorWidth(300);
    ASSERT_EQ(Panel->pcOperator->currentWidget(), Panel->tsOpMessages);
    EXPECT_FALSE(arrow());
    // Ctrl+Alt+I on the shown page collapses the pane, again opens it at the width it had.
    EXPECT_TRUE(press(Qt::Key_I, ctrlAlt));
    EXPECT_EQ(Panel->OperatorWidth(), 0);
    EXPECT_TRUE(Panel->qxgOpMsg->isVisibleTo(Panel->tsOpMessages));
    EXPECT_TRUE(arrow());
    EXPECT_TRUE(press(Qt::Key_I, ctrlAlt));
    EXPECT_EQ(Panel->OperatorWidth(), 300);
    EXPECT_EQ(Panel->pcOperator->currentWidget(), Panel->tsOpMessages);
    EXPECT_FALSE(arrow());
    // "marvin": Ctrl+Alt+V shows the call-forward page in the open pane, then collapses it; AltGr
    // with V does not count.
    EXPECT_FALSE(press(Qt::Key_V, ctrlAlt | Qt::GroupSwitchModifier));
    EXPECT_EQ(Panel->pcOperator->currentWidget(), Panel->tsOpMessages);
    EXPECT_TRUE(press(Qt::Key_V, ctrlAlt));
    EXPECT_EQ(Panel->pcOperator->currentWidget(), Panel->tsCallForward);
    EXPECT_EQ(Panel->OperatorWidth(), 300);
    EXPECT_TRUE(press(Qt::Key_V, ctrlAlt));
    EXPECT_EQ(Panel->OperatorWidth(), 0);
    // Ctrl+Alt+I on the collapsed pane opens it on the messages.
    EXPECT_TRUE(press(Qt::Key_I, ctrlAlt));
    EXPECT_EQ(Panel->OperatorWidth(), 300);
    EXPECT_EQ(Panel->pcOperator->currentWidget(), Panel->tsOpMessages);
}

TEST_F(FinderLayout, FocusLineColoursFollowThePalette)
{
    struct Case {
        const char* Name;
        QColor Highlight;
        QColor Line; // invalid: the highlight itself
    };
    const Case cases[] = {
        // Far from the tab background: the highlight.
        {"dark blue", QColor(0, 0, 160), QColor()},
        // Near the tab background: its hue (270 degrees) fully saturated at half luminance.
        {"pale violet", QColor(224, 216, 232), QColor(127, 0, 255)},
        // A grey has no hue: the platform's 160 of 240, blue.
        {"grey", QColor(200, 200, 200), QColor(0, 0, 255)},
    };
    for (const Case& c : cases) {
        QPalette p = Panel->palette();
        p.setColor(QPalette::Window, QColor(224, 224, 224));
        p.setColor(QPalette::Base, QColor(224, 224, 224));
        p.setColor(QPalette::Highlight, c.Highlight);
        Panel->setPalette(p);
        const QColor want = c.Line.isValid() ? c.Line : c.Highlight;
        const QColor got = Panel->LineColor();
        EXPECT_LE(std::abs(got.red() - want.red()), 1) << c.Name;
        EXPECT_EQ(got.green(), want.green()) << c.Name;
        EXPECT_EQ(got.blue(), want.blue()) << c.Name;
        // The other groups' line: the tab background 30 steps darker.
        EXPECT_EQ(QColorToColor(Panel->ColdLineColor()),
                  GetHighLightColor(QColorToColor(Panel->TabBackground()), -30))
            << c.Name;
        EXPECT_LT(Panel->ColdLineColor().lightness(), Panel->TabBackground().lightness()) << c.Name;
    }
}

} // namespace UniFinderLayoutTestFile
