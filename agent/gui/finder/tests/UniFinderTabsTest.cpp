// The tabs through the real panel against the simulated server: the Person tab's controls, the
// marked person kept across a change of tab, the presence refresh only on the Person tab, a single
// hit showing the Person tab; the focus entering and leaving the panel; hiding it hides the
// quick-text selector; the repaint after a sort; rows as high as their wrapped text; the shapes.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "agent/gui/finder/FinderShapeU.h"
#include "agent/gui/maincores/WaitingListsHostU.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderTabsTestFile {

namespace
{

class FakeHost : public IWaitingListsHost
{
public:
    TQxAgent* Agent() const override { return nullptr; }
    QPixmap DomainIcon(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    bool WLCloseEmail(std::unique_ptr<MDeleteEmails>) override { return false; }
    bool HasUseRight(const QString&) const override { return false; }
    QString ClientConfig(const QString&) const override { return {}; }
    bool DateTimeGetNow(QDateTime&) const override { return false; }
    QWidget* QuickTextSelector() const override { return Selector; }
    QWidget* Selector = nullptr;
};

} // namespace

TEST_F(FinderPanelOnServer, TheTabsKeepTheMarkedPersonAndRefreshOnlyThePersonTab)
{
    ASSERT_TRUE(Panel->pcTabs);
    EXPECT_EQ(Panel->pcTabs->count(), 2);
    EXPECT_EQ(Panel->pcTabs->currentWidget(), Panel->tsPerson);
    for (QWidget* w : {static_cast<QWidget*>(Panel->sbfFind), Panel->pnlFields,
                       static_cast<QWidget*>(Panel->dgbQxFilter), static_cast<QWidget*>(Panel->qxgPersons)})
        EXPECT_TRUE(Panel->tsPerson->isAncestorOf(w)) << w->objectName().toStdString();
    EXPECT_FALSE(Panel->tsPerson->isAncestorOf(Panel->pnlBottom2));

    Search(QStringLiteral("Berg"));
    ASSERT_GE(Panel->qxgPersons->RowCount(), 3) << "two rows at least";
    Panel->SetResultSelectionHidden(false);
    Panel->qxgPersons->SelectRow(2);
    Panel->ResultSelectionChanged();
    const QString marked = Panel->MarkedPerson()->DBName();

    // Leaving the Person tab keeps the marked person's key; nothing is refreshed meanwhile.
    Panel->SetActiveTab(0);
    EXPECT_EQ(Panel->pcTabs->currentWidget(), Panel->tsComp);
    EXPECT_EQ(Panel->LastMarkedPerson(), marked);
    auto mark = Server.Received().size();
    Panel->pbnRefreshClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ReceivedSince(mark, QStringLiteral("getUserPresence")).isEmpty());
    EXPECT_TRUE(ReceivedSince(mark, QStringLiteral("getLineStatus")).isEmpty());

    // Back on the Person tab (a click on the tab runs the same handlers): the row is marked
    // again and the presence refreshed.
    Panel->SetResultSelectionHidden(true);
    Panel->qxgPersons->SelectRow(1);
    mark = Server.Received().size();
    Panel->pcTabs->setCurrentIndex(1);
    EXPECT_EQ(Panel->pcTabs->currentWidget(), Panel->tsPerson);
    ASSERT_TRUE(Panel->MarkedPerson());
    EXPECT_EQ(Panel->MarkedPerson()->DBName(), marked);
    EXPECT_TRUE(waitFor([&] { return !ReceivedSince(mark, QStringLiteral("getUserPresence")).isEmpty(); }));
}

TEST_F(FinderPanelOnServer, ASingleHitShowsThePersonTab)
{
    Panel->SetActiveTab(0);
    Search(QStringLiteral("Andersson Alice"));
    EXPECT_EQ(Panel->pcTabs->currentWidget(), Panel->tsPerson);
    ASSERT_TRUE(Panel->MarkedPerson());
}

TEST_F(FinderPanelOnServer, TheFocusEnteringAndLeavingThePanelSetsTheDefaultButtonState)
{
    int updates = 0;
    TFinderCallActions a;
    a.UpdateCallAndInquiryButtons = [&] { ++updates; };
    Panel->SetCallActions(std::move(a));
    QWidget other;
    auto* edit = new QLineEdit(&other);
    other.show();
    Panel->resize(900, 700);
    Panel->show();
    Panel->activateWindow();
    QApplication::setActiveWindow(Panel);
    Panel->sbfFind->setFocus();
    ASSERT_TRUE(waitFor([&] { return Panel->sbfFind->hasFocus(); }));
    EXPECT_TRUE(Panel->CanHaveDefaultBtn());
    EXPECT_EQ(updates, 1);
    // Within the panel nothing changes.
    Panel->qxgPersons->Grid->setFocus();
    ASSERT_TRUE(waitFor([&] { return Panel->qxgPersons->Grid->hasFocus(); }));
    EXPECT_EQ(updates, 1);
    // The refresh button taking the focus makes the grid the Person tab's control to focus.
    Panel->pbnRefresh->setFocus();
    ASSERT_TRUE(waitFor([&] { return Panel->pbnRefresh->hasFocus(); }));
    EXPECT_EQ(Panel->LastControl(1), Panel->qxgPersons->Grid);
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    edit->setFocus();
    ASSERT_TRUE(waitFor([&] { return edit->hasFocus(); }));
    EXPECT_FALSE(Panel->CanHaveDefaultBtn());
    EXPECT_EQ(updates, 2);
}

TEST_F(FinderPanelOnServer, HidingThePanelHidesTheQuickTextSelector)
{
    FakeHost host;
    QWidget selector;
    host.Selector = &selector;
    selector.show();
    SetWaitingListsHost(&host);
    Panel->AfterHidePanel();
    EXPECT_TRUE(selector.isHidden());
    SetWaitingListsHost(nullptr);
    Panel->AfterHidePanel(); // without a host nothing happens
}

TEST_F(FinderPanelOnServer, ASortedResultIsRepaintedAfterTheQueuedEvents)
{
    Search(QStringLiteral("Berg"));
    Panel->qxgPersons->Sort(2, true);
    EXPECT_GE(Panel->PendingRepaints(), 1);
    EXPECT_TRUE(waitFor([&] { return Panel->PendingRepaints() == 0; }));
}

TEST_F(FinderPanelOnServer, RowsAreAsHighAsTheirWrappedText)
{
    TStringGrid* g = Panel->qxgOpMsg->Grid;
    g->SetRowCount(4);
    g->SetColWidths(0, 120);
    const int base = g->DefaultRowHeight();
    const QFontMetrics fm(g->font());
    const QString longText = QStringLiteral("word ").repeated(40).trimmed();
    struct Case {
        const char* Name;
        QString Text;
        int Expected;
    };
    const Case cases[] = {
        {"empty keeps the default", QStringLiteral("  "), base},
        {"one line", QStringLiteral("R&D"), fm.height() + 9},
        {"wrapped", longText,
         fm.boundingRect(QRect(0, 0, 116, 0x7fff), Qt::TextWordWrap, longText).height() + 9},
    };
    int row = 1;
    for (const Case& c : cases) {
        g->SetCells(0, row, c.Text);
        TUniFinderFrm2::FitRowHeightToText(g, 0, row);
        EXPECT_EQ(g->RowHeights(row), c.Expected) << c.Name;
        ++row;
    }
    EXPECT_GT(g->RowHeights(3), 3 * fm.height()) << "forty words do not fit on three lines of 116 pixels";
}

TEST(FinderShape, GeometryFollowsPenAndRadius)
{
    struct Case {
        const char* Name;
        TShapeType Shape;
        int W, H, Pen, Radius;
        QRect Box;
        int Corner;
    };
    const Case cases[] = {
        {"radius 5: 5-pixel corners", stRoundRect, 100, 40, 1, 5, QRect(0, 0, 100, 40), 5},
        {"pen 0: no extra pixel", stRoundRect, 100, 40, 0, 5, QRect(0, 0, 100, 40), 5},
        {"pen 3 starts at 1", stRoundRect, 100, 40, 3, 2, QRect(1, 1, 98, 38), 2},
        {"-50: half the shorter side", stRoundRect, 100, 40, 1, -50, QRect(0, 0, 100, 40), 20},
        {"round square: the corner box centred", stRoundSquare, 100, 40, 1, 5, QRect(40, 10, 20, 20), 5},
        {"-100: the shorter side", stRoundRect, 50, 80, 1, -100, QRect(0, 0, 50, 80), 50},
    };
    for (const Case& c : cases) {
        const TShapeGeometry g = FinderShapeGeometry(c.Shape, c.W, c.H, c.Pen, c.Radius);
        EXPECT_EQ(g.Box, c.Box) << c.Name;
        EXPECT_EQ(g.Corner, c.Corner) << c.Name;
    }
    TFinderShape s;
    s.SetRadius(-150);
    EXPECT_EQ(s.Radius(), -100);
}

} // namespace UniFinderTabsTestFile
