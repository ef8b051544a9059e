// The display sizes through the real panel against the simulated server: the size items of the
// queue grid's and of the result grid's menus change the fonts and rows of every grid, the call
// information's panel, the search box and the message memo, both items of the size checked; the
// Competence tab's hint row keeps its wrapped height; the size chosen comes back at the next
// log-in. And the panel's desired height: read at creation, kept at destruction only with the
// agent setting "auto_min_supfunc" on.
#include "agent/gui/finder/tests/FinderCacheFixture.h"
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/tests/ModelFixture.h"
#include "agent/session/CurrentUserU.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderDisplaySizeTestFile {

namespace
{

class FinderDisplaySize : public FinderPanelOnServer
{
protected:
    void SetUp() override
    {
        FinderPanelOnServer::SetUp();
        // A host, so that the panel takes any width; wide, so the call information shows.
        Panel->setParent(&Host);
        Host.resize(1200, 900);
        Host.show();
        Panel->resize(900, 700);
        Panel->show();
    }
    void TearDown() override
    {
        delete Panel;
        Panel = nullptr;
        FinderPanelOnServer::TearDown();
    }
    // The items of a grid menu's "Display size" submenu, in order.
    static QList<QAction*> SizeItems(QMenu* GridMenu)
    {
        for (QAction* a : GridMenu->actions())
            if (a->menu() && a->text() == QStringLiteral("Display size"))
                return a->menu()->actions();
        return {};
    }
    static int TotalRowHeight(const TStringGrid* G)
    {
        int h = 0;
        for (int r = 0; r < G->RowCount(); ++r)
            h += G->RowHeights(r);
        return h;
    }

    QWidget Host;
};

TEST_F(FinderDisplaySize, TheMenuItemsOfEitherGridChangeTheSizeEverywhere)
{
    const QList<QAction*> queue = SizeItems(Panel->qxgQueue1->pumGrid);
    const QList<QAction*> result = SizeItems(Panel->qxgPersons->pumGrid);
    EXPECT_EQ(queue, (QList<QAction*>{Panel->miDisplaySmall, Panel->miDisplayMedium, Panel->miDisplayLarge}));
    EXPECT_EQ(result, (QList<QAction*>{Panel->pmiDisplaySmall, Panel->pmiDisplayMedium, Panel->pmiDisplayLarge}));
    for (const QList<QAction*>& items : {queue, result}) {
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0]->text(), QStringLiteral("Small"));
        EXPECT_EQ(items[1]->text(), QStringLiteral("Medium"));
        EXPECT_EQ(items[2]->text(), QStringLiteral("Large"));
    }
    // A fresh user's panel starts medium.
    EXPECT_EQ(Panel->DisplaySize(), 12);
    EXPECT_TRUE(Panel->miDisplayMedium->isChecked());
    EXPECT_TRUE(Panel->pmiDisplayMedium->isChecked());

    struct Case {
        const char* Name;
        QAction* Item;
        int Size;
        int OpMsgCol;
    };
    const Case cases[] = {{"large from the queue grid", Panel->miDisplayLarge, 16, 210},
                          {"small from the result grid", Panel->pmiDisplaySmall, 8, 70},
                          {"medium from the queue grid", Panel->miDisplayMedium, 12, 140},
                          {"small from the queue grid", Panel->miDisplaySmall, 8, 70},
                          {"large from the result grid", Panel->pmiDisplayLarge, 16, 210}};
    // Closed, the operator grid keeps the stop-time column's width of the size (an open pane fits
    // it to its text).
    Panel->SetOperatorWidth(0);
    ASSERT_FALSE(Panel->OperatorOpen());
    for (const Case& c : cases) {
        c.Item->trigger();
        EXPECT_EQ(Panel->DisplaySize(), c.Size) << c.Name;
        // Both items of the size checked, the others not.
        for (int i = 0; i < 3; ++i) {
            const bool chosen = queue[i]->data().toInt() == c.Size;
            EXPECT_EQ(queue[i]->isChecked(), chosen) << c.Name << " " << i;
            EXPECT_EQ(result[i]->isChecked(), chosen) << c.Name << " " << i;
        }
        const QFont f = Panel->DisplayFont();
        EXPECT_EQ(f.pointSize(), c.Size) << c.Name;
        EXPECT_EQ(f.family() == QStringLiteral("Small Fonts"), c.Size == 8) << c.Name;
        const int text = QFontMetrics(f).height();
        for (TCustomGrid* g : {static_cast<TCustomGrid*>(Panel->sgAttCallInfo1),
                               static_cast<TCustomGrid*>(Panel->sgAttCallInfo2),
                               static_cast<TCustomGrid*>(Panel->qxgOpMsg->Grid),
                               static_cast<TCustomGrid*>(Panel->qxgPersons->Grid),
                               static_cast<TCustomGrid*>(Panel->qxgQueue1->Grid),
                               static_cast<TCustomGrid*>(Panel->sgDetails)}) {
            EXPECT_EQ(g->font().pointSize(), c.Size) << c.Name << " " << g->objectName().toStdString();
            EXPECT_EQ(g->DefaultRowHeight(), text + g->GridLineWidth() + 3)
                << c.Name << " " << g->objectName().toStdString();
        }
        // The call information: the first row at least 17 pixels, the grids as high as their rows,
        // the panel 10 pixels below the first grid.
        for (TStringGrid* g : {Panel->sgAttCallInfo1, Panel->sgAttCallInfo2}) {
            ASSERT_EQ(g->RowCount(), 5) << c.Name;
            EXPECT_EQ(g->RowHeights(0), std::max(17, g->DefaultRowHeight())) << c.Name;
            EXPECT_EQ(g->RowHeights(4), g->DefaultRowHeight()) << c.Name;
            EXPECT_EQ(g->height(), TotalRowHeight(g)) << c.Name;
        }
        EXPECT_EQ(Panel->pnlAttendantCallInfo->height(), Panel->sgAttCallInfo1->geometry().bottom() + 1 + 10)
            << c.Name;
        EXPECT_EQ(Panel->qxgOpMsg->Grid->RowHeights(0), 0) << c.Name;
        EXPECT_EQ(Panel->qxgOpMsg->Grid->ColWidths(1), c.OpMsgCol) << c.Name;
        EXPECT_EQ(Panel->sbfFind->font().pointSize(), c.Size) << c.Name;
        const auto* search = Panel->findChild<QWidget*>(QStringLiteral("pnlMainSearch"));
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->height(), Panel->sbfFind->sizeHint().height() + 8) << c.Name;
        EXPECT_EQ(Panel->memMsg->font().pointSize(), c.Size) << c.Name;
        // The refresh button covers the result grid's top-left cell.
        const auto* g = Panel->qxgPersons->Grid;
        EXPECT_EQ(Panel->pbnRefresh->geometry(), QRect(g->x(), g->y(), g->ColWidths(0), g->DefaultRowHeight()))
            << c.Name;
    }
}

TEST_F(FinderDisplaySize, TheCompetenceHintRowKeepsItsWrappedHeightAndThePersonTabItsFiveRows)
{
    ActivateCall(31, QStringLiteral("inbound"),
                 {{QStringLiteral("media"), QStringLiteral("call")},
                  {QStringLiteral("contactSourceType"), QStringLiteral("inbound")},
                  {QStringLiteral("CallSource"), QStringLiteral("external")},
                  {QStringLiteral("Ani"), QStringLiteral("0701234")}});
    Panel->RefreshData(true);
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    Panel->SetActiveTab(Panel->pcTabs->indexOf(Panel->tsComp));
    TStringGrid* right = Panel->sgAttCallInfo2;
    ASSERT_EQ(right->RowCount(), 1);
    ASSERT_FALSE(right->Cells(0, 0).trimmed().isEmpty());
    for (QAction* item : {Panel->miDisplayLarge, Panel->miDisplaySmall}) {
        item->trigger();
        // The hint wrapped within the column at the new font, 9 pixels added.
        const QFontMetrics fm(right->font());
        const QRect wrapped =
            fm.boundingRect(QRect(0, 0, right->ColWidths(0) - 4, 0x7fff), Qt::TextWordWrap, right->Cells(0, 0));
        EXPECT_EQ(right->RowHeights(0), std::max(17, wrapped.height() + 9)) << item->text().toStdString();
        EXPECT_EQ(right->height(), right->RowHeights(0)) << item->text().toStdString();
    }
    // Back on the Person tab the right grid has its five rows at the chosen size.
    Panel->SetActiveTab(Panel->pcTabs->indexOf(Panel->tsPerson));
    ASSERT_EQ(right->RowCount(), 5);
    EXPECT_EQ(right->RowHeights(0), std::max(17, right->DefaultRowHeight()));
    EXPECT_EQ(right->height(), TotalRowHeight(right));
    EXPECT_EQ(Panel->pnlAttendantCallInfo->height(), Panel->sgAttCallInfo1->geometry().bottom() + 1 + 10);
}

TEST_F(FinderDisplaySize, TheDesiredHeightIsKeptOnlyWithAutoMinSupfuncOn)
{
    struct Case {
        const char* Name;
        QString Setting;
        int Height;
        int Stored;
    };
    const Case cases[] = {{"on", QStringLiteral("on"), 250, 250},
                          {"off", QStringLiteral("off"), 260, 230},
                          {"unset", QString(), 270, 230},
                          {"on, no height", QStringLiteral("on"), 0, 230}};
    for (const Case& c : cases) {
        TAgentRegistry().SetSupportFunctionDesiredHeight(QStringLiteral("UniFinder"), 230);
        Settings[QStringLiteral("auto_min_supfunc")] = c.Setting;
        delete Panel;
        Panel = MakePanel();
        EXPECT_EQ(Panel->DesiredHeight(), 230) << c.Name;
        Panel->SetDesiredHeight(c.Height);
        delete Panel;
        Panel = nullptr;
        EXPECT_EQ(TAgentRegistry().GetSupportFunctionDesiredHeight(QStringLiteral("UniFinder")), c.Stored) << c.Name;
    }
}

// The saved size across log-ins of agent1 through the simulated application server's cache.
class FinderSavedDisplaySize : public TFinderCacheFixture
{
protected:
    std::unique_ptr<TUniFinderFrm2> Open(TAgentUser& User) { return OpenFor(User, QStringLiteral("marvin"), false); }
};

TEST_F(FinderSavedDisplaySize, TheChosenSizeComesBackAtTheNextLogIn)
{
    {
        auto user = LogIn();
        auto panel = Open(*user);
        panel->pmiDisplayLarge->trigger();
        bool canClose = false;
        panel->OnCloseQuery(panel.get(), canClose);
        EXPECT_EQ(user->GetCacheValue(QStringLiteral("unifinder"), QStringLiteral("DisplaySize")), QStringLiteral("l"));
        user->SaveSessionSettingsToDBCache();
    }
    auto user = LogIn();
    auto panel = Open(*user);
    EXPECT_EQ(panel->DisplaySize(), 16);
    EXPECT_TRUE(panel->miDisplayLarge->isChecked());
    EXPECT_TRUE(panel->pmiDisplayLarge->isChecked());
    EXPECT_EQ(panel->qxgPersons->Grid->font().pointSize(), 16);
    EXPECT_EQ(panel->sgAttCallInfo1->font().pointSize(), 16);

    // What the section holds, with or without a size: "s" small, "l" large, anything else medium.
    struct Case {
        QString SizX, Saved;
        int Size;
    };
    const Case cases[] = {{"700", "s", 8},  {"700", "m", 12}, {"700", "l", 16}, {"700", "x", 12},
                          {"700", "", 12},  {"", "s", 8},     {"0", "l", 16}};
    for (const Case& c : cases) {
        user->PutCache(QStringLiteral("unifinder"), QStringLiteral("SizX"), c.SizX, false);
        user->PutCache(QStringLiteral("unifinder"), QStringLiteral("DisplaySize"), c.Saved, false);
        auto p = Open(*user);
        const std::string name = (c.SizX + QLatin1Char('/') + c.Saved).toStdString();
        EXPECT_EQ(p->DisplaySize(), c.Size) << name;
        EXPECT_EQ(p->qxgQueue1->Grid->font().pointSize(), c.Size) << name;
        EXPECT_EQ(p->sgDetails->font().pointSize(), c.Size) << name;
        for (QAction* a : {p->miDisplaySmall, p->miDisplayMedium, p->miDisplayLarge, p->pmiDisplaySmall,
                           p->pmiDisplayMedium, p->pmiDisplayLarge})
            EXPECT_EQ(a->isChecked(), a->data().toInt() == c.Size) << name;
    }
}

} // namespace

} // namespace UniFinderDisplaySizeTestFile
