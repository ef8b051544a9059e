// The finder's saved configuration across two log-ins of agent1 through the simulated application
// server's session cache: the panel closed writes its section, the next log-in's panel reads it
// back (size, columns and widths, the agent filter, phonetic search, the Competence choices, the
// tab, the filter's login state and choices, the focus targets, the panes, the options and the
// bottom panel's height), a section without a size restores only the filter, favourites and show
// mode, odd saved values fall back to the rules' defaults, and a first start keeps the panel's own
// columns.
#include "agent/gui/finder/tests/FinderCacheFixture.h"
#include "shared-client-components/PullTab.h"

#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/model/AreaU.h"
#include "agent/model/tests/ModelFixture.h"
#include "agent/session/CurrentUserU.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include "gui/typing/SmartBoxFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <optional>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderConfigTestFile {

namespace
{

class UniFinderConfig : public TFinderCacheFixture
{
protected:
    std::unique_ptr<TUniFinderFrm2> Open(TAgentUser& User, bool Marvin = true)
    {
        return OpenFor(User, QStringLiteral("marvin"), Marvin);
    }
    static QList<int> ColumnIds(const TUniFinderFrm2& Panel)
    {
        QList<int> ids;
        for (const TQxObject* o : Panel.VisibleCols()) {
            const auto* f = dynamic_cast<const TPersonItemField*>(o);
            ids << (f ? int(f->ID()) : -1);
        }
        return ids;
    }
    // The row of the queue or skill with that name on the Competence tab; 0 when none.
    static int CompRow(const TUniFinderFrm2& Panel, const QString& DBName)
    {
        for (int r = 1; r < Panel.qxgQueue1->RowCount(); ++r)
            if (const TQxObject* o = Panel.qxgQueue1->QxObjects(r); o && o->DBName() == DBName)
                return r;
        return 0;
    }
    // The panel in a host, shown, so that its panes have their real widths (a top-level window
    // keeps its layout's least width).
    void Show(TUniFinderFrm2& Panel, int Width)
    {
        Panel.setParent(&Host);
        Host.resize(1200, 900);
        Host.show();
        Panel.show();
        Panel.resize(Width, 720);
    }
    static void Drag(QSplitter* S, int Delta)
    {
        QWidget* h = S->handle(1);
        const QPoint from = h->rect().center();
        const QPoint to = from + QPoint(0, Delta);
        QTest::mousePress(h, Qt::LeftButton, {}, from);
        QTest::mouseMove(h, to);
        QTest::mouseRelease(h, Qt::LeftButton, {}, to);
    }
    // Chooses the entry as the agent does (the box's activation).
    static void Choose(QComboBox* Box, int Index)
    {
        ASSERT_GE(Index, 0);
        Box->setCurrentIndex(Index);
        Q_EMIT Box->activated(Index);
    }
    static int SubAreaIndex(const QComboBox* Box, const QString& DBName)
    {
        for (int i = 0; i < Box->count(); ++i)
            if (const auto* o = static_cast<const TQxObject*>(Box->itemData(i).value<void*>());
                o && o->DBName() == DBName)
                return i;
        return -1;
    }
    static QString ChosenSubArea(const QComboBox* Box)
    {
        const auto* o = static_cast<const TQxObject*>(Box->currentData().value<void*>());
        return o ? o->DBName() : QString();
    }
    static QStringList Entries(const QComboBox* Box)
    {
        QStringList out;
        for (int i = 0; i < Box->count(); ++i)
            out << Box->itemData(i).toString();
        return out;
    }
    void Put(TAgentUser& User, const QString& Key, const QString& Value)
    {
        User.PutCache(QStringLiteral("unifinder"), Key, Value, false);
    }
    QWidget Host;
    ixotest::FakeSessionDialogs Dialogs;
    // The agent's organisation area as the server describes it (the Competence tab's sub-areas).
};

TEST_F(UniFinderConfig, TheNextLogInFindsTheFinderAsItWasLeft)
{
    QList<int> firstColumns;
    {
        auto user = LogIn();
        auto panel = Open(*user);
        firstColumns = ColumnIds(*panel);
        ASSERT_GE(firstColumns.size(), 3);
        panel->resize(640, 720);
        panel->dgbQxFilter->setChecked(true);
        panel->SetPhoneticSearch(true);
        // Columns chosen through the grid's column menu: the third shown one off, the screen-reader
        // column on (it goes before the current column, the first); widths dragged.
        QAction off(panel->VisibleCols()[2]->GuiName());
        off.setCheckable(true);
        off.setChecked(false);
        panel->SelColClick(&off);
        QAction on(panel->AllCols().first()->GuiName());
        on.setCheckable(true);
        on.setChecked(true);
        panel->SelColClick(&on);
        panel->qxgPersons->Grid->SetColWidths(1, 70);
        panel->qxgPersons->Grid->SetColWidths(2, 111);
        Close(*panel);
        EXPECT_EQ(user->GetCacheValue(QStringLiteral("unifinder"), QStringLiteral("Filter")),
                  QStringLiteral("1"));
        user->SaveSessionSettingsToDBCache();
    }
    auto user = LogIn();
    EXPECT_EQ(user->GetCacheValue(QStringLiteral("unifinder"), QStringLiteral("SizX")),
              QStringLiteral("640"));
    auto panel = Open(*user);
    EXPECT_EQ(panel->width(), 640);
    EXPECT_EQ(panel->height(), 720);
    EXPECT_TRUE(panel->dgbQxFilter->isChecked());
    EXPECT_TRUE(panel->PhoneticSearch());
    QList<int> expected = firstColumns;
    expected.removeAt(2);
    expected.prepend(-1);
    EXPECT_EQ(ColumnIds(*panel), expected);
    // The stored widths, never narrower than their headers.
    EXPECT_EQ(panel->qxgPersons->Grid->ColWidths(1), panel->qxgPersons->Grid->HeaderFloor(1, 70));
    EXPECT_EQ(panel->qxgPersons->Grid->ColWidths(2), panel->qxgPersons->Grid->HeaderFloor(2, 111));
}

TEST_F(UniFinderConfig, ASectionWithoutASizeRestoresOnlyTheFilterAndPhoneticNeedsMarvin)
{
    {
        auto user = LogIn();
        user->PutCache(QStringLiteral("unifinder"), QStringLiteral("SizX"), QStringLiteral("0"), false);
        user->PutCache(QStringLiteral("unifinder"), QStringLiteral("Filter"), QStringLiteral("1"), false);
        user->PutCache(QStringLiteral("unifinder"), QStringLiteral("Cols"), QStringLiteral("SR"), false);
        user->PutCache(QStringLiteral("unifinder"), QStringLiteral("Phon"), QStringLiteral("1"), false);
        user->SaveSessionSettingsToDBCache();
    }
    auto user = LogIn();
    auto first = LogIn();
    auto plain = Open(*first);
    auto panel = Open(*user);
    EXPECT_TRUE(panel->dgbQxFilter->isChecked());
    EXPECT_EQ(ColumnIds(*panel), ColumnIds(*plain));
    EXPECT_FALSE(panel->PhoneticSearch());

    // With a size, phonetic search comes back only with the attendance system enabled.
    user->PutCache(QStringLiteral("unifinder"), QStringLiteral("SizX"), QStringLiteral("500"), false);
    EXPECT_FALSE(Open(*user, false)->PhoneticSearch());
    EXPECT_TRUE(Open(*user, true)->PhoneticSearch());
}

TEST_F(UniFinderConfig, TheCompetenceChoicesComeBackAtTheNextLogIn)
{
    Area = TOrgArea::CreateFromDB(QStringLiteral("Root"));
    ASSERT_TRUE(Area);
    {
        auto user = LogIn();
        auto panel = Open(*user);
        const int support = panel->cbSub1->findText(QStringLiteral("Support desk"));
        ASSERT_GT(support, 0);
        panel->cbSub1->setCurrentIndex(support);
        Q_EMIT panel->cbSub1->activated(support);
        panel->rbShowQueues->click();
        const int row = CompRow(*panel, QStringLiteral("d_support"));
        ASSERT_GT(row, 0);
        panel->qxgQueue1->OnCellClick(panel->qxgQueue1, 0, row);
        panel->qxgQueue1->SelectRow(row);
        panel->qxgQueue1SelectionChanged();
        Close(*panel);
        user->SaveSessionSettingsToDBCache();
    }
    auto user = LogIn();
    auto panel = Open(*user);
    EXPECT_EQ(panel->FavouriteQueues(), QStringList{"d_support"});
    EXPECT_TRUE(panel->rbShowQueues->isChecked());
    EXPECT_EQ(panel->DefaultShowMode(), 3);
    EXPECT_EQ(panel->lblQueue->text(), QStringLiteral("Queues"));
    EXPECT_EQ(panel->cbSub1->currentText(), QStringLiteral("Support desk"));
    ASSERT_NE(panel->MarkedCompObject(), nullptr);
    EXPECT_EQ(panel->MarkedCompObject()->DBName(), QStringLiteral("d_support"));
    const int row = CompRow(*panel, QStringLiteral("d_support"));
    ASSERT_GT(row, 0);
    EXPECT_EQ(panel->qxgQueue1->Cells(0, row), QStringLiteral("0"));

    // Without a size the favourites and the show mode still come back; the sub-area does not.
    user->PutCache(QStringLiteral("unifinder"), QStringLiteral("SizX"), QStringLiteral("0"), false);
    auto unsized = Open(*user);
    EXPECT_EQ(unsized->FavouriteQueues(), QStringList{"d_support"});
    EXPECT_TRUE(unsized->rbShowQueues->isChecked());
    EXPECT_EQ(unsized->cbSub1->currentIndex(), 0);
}

// What the agent leaves in the panel: the tab, the agent filter, the focus targets, the panes, the
// details' and the search box's options and the bottom panel's height.
struct TLeftAs {
    const char* Name;
    int Tab;
    QRadioButton* TUniFinderFrm2::*Login;
    bool Enquiry, EnQ;
    const char *Sub2, *Skl2, *Q2;
    int CompTarget, FilterLevel;
    int OpTab, OperatorWidth; // 0: closed by its page's toggle
    int DetTab, DetailsWidth; // closed: the width it is closed at (kept for its next opening)
    bool DetailsOpen;
    bool HideEmpty, AutoDrop, OrSearch;
    int BottomDrag; // 0: not dragged
};

const TLeftAs LeftAs[] = {
    {"CompetenceTabLoggedInSupportQueueOperatorClosedDetailsOpenOptionsOff", 0, &TUniFinderFrm2::rbLoggedIn, true,
     true, "Support", "", "d_support", 2, 2, 0, 0, 1, 300, true, false, false, false, -40},
    {"PersonTabOnlyReadySalesSkillOperatorWideDetailsClosedOptionsOn", 1, &TUniFinderFrm2::rbOnlyReady, false, false,
     "Sales", "sk_en", "", 0, 1, 1, 320, 0, 260, false, true, true, true, 0},
};

TEST_F(UniFinderConfig, TheLayoutAndTheAgentFilterComeBackAtTheNextLogIn)
{
    Area = TOrgArea::CreateFromDB(QStringLiteral("Root"));
    ASSERT_TRUE(Area);
    for (const TLeftAs& c : LeftAs) {
        SCOPED_TRACE(c.Name);
        int bottom = -1;
        QStringList skills, queues;
        {
            auto user = LogIn();
            user->DelCache(QStringLiteral("unifinder"));
            auto panel = Open(*user);
            Show(*panel, 900);
            ASSERT_TRUE(panel->Maximized());
            panel->SetActiveTab(c.Tab);
            panel->dgbQxFilter->setChecked(true);
            (panel.get()->*c.Login)->click();
            panel->chAndInq->setChecked(c.Enquiry);
            panel->chAndQable->setChecked(c.EnQ);
            Choose(panel->cbSub2, SubAreaIndex(panel->cbSub2, QString::fromLatin1(c.Sub2)));
            Choose(panel->cbSkill2, panel->cbSkill2->findData(QString::fromLatin1(c.Skl2)));
            Choose(panel->cbQueue2, panel->cbQueue2->findData(QString::fromLatin1(c.Q2)));
            skills = Entries(panel->cbSkill2);
            queues = Entries(panel->cbQueue2);
            panel->SetCompFocusRole(c.CompTarget);
            panel->SetFilterLevel(c.FilterLevel);
            panel->SetOperatorWidth(320);
            panel->pcOperator->setCurrentIndex(c.OpTab);
            if (c.OperatorWidth == 0)
                panel->ToggleOperatorPage(panel->pcOperator->currentWidget());
            else
                panel->SetOperatorWidth(c.OperatorWidth);
            panel->pcDetails->setCurrentIndex(c.DetTab);
            panel->SetDetailsWidth(c.DetailsWidth);
            if (!c.DetailsOpen)
                panel->ToggleDetailsPage(panel->pcDetails->currentWidget());
            // The options as the agent switches them in their menus.
            if (!c.HideEmpty)
                panel->miHideEmptyFields->trigger();
            const QList<QAction*> box = panel->sbfFindBox->Menu()->actions();
            if (!c.AutoDrop)
                box[0]->trigger();
            if (!c.OrSearch)
                box[1]->trigger();
            if (c.BottomDrag != 0) {
                Drag(panel->sptFunctions, c.BottomDrag);
                bottom = panel->pnlBottom2->height();
                ASSERT_EQ(panel->PnlBottomDesiredHeight(), bottom);
            }
            Close(*panel);
            user->SaveSessionSettingsToDBCache();
        }
        auto user = LogIn();
        auto panel = Open(*user);
        EXPECT_EQ(panel->pcTabs->currentIndex(), c.Tab);
        EXPECT_TRUE((panel.get()->*c.Login)->isChecked());
        EXPECT_EQ(panel->chAndInq->isChecked(), c.Enquiry);
        EXPECT_EQ(panel->chAndQable->isChecked(), c.EnQ);
        EXPECT_EQ(ChosenSubArea(panel->cbSub2), QString::fromLatin1(c.Sub2));
        // The skill and queue boxes list the chosen sub-area's, as when they were chosen.
        EXPECT_EQ(Entries(panel->cbSkill2), skills);
        EXPECT_EQ(Entries(panel->cbQueue2), queues);
        EXPECT_EQ(panel->cbSkill2->currentData().toString(), QString::fromLatin1(c.Skl2));
        EXPECT_EQ(panel->cbQueue2->currentData().toString(), QString::fromLatin1(c.Q2));
        EXPECT_EQ(panel->PrefQueue(), QString::fromLatin1(c.Q2));
        EXPECT_EQ(panel->CompTarget(), c.CompTarget);
        EXPECT_EQ(panel->FilterLevel(), c.FilterLevel);
        QWidget* const compControls[] = {panel->cbSub1, panel->edSearch, panel->qxgQueue1->Grid};
        EXPECT_EQ(panel->LastControl(c.Tab), c.Tab == 0 ? compControls[c.CompTarget] : panel->sbfFind);
        EXPECT_EQ(panel->miHideEmptyFields->isChecked(), c.HideEmpty);
        EXPECT_EQ(panel->sbfFindBox->AutoDropOnMatch(), c.AutoDrop);
        EXPECT_EQ(panel->sbfFindBox->UseOrSearch(), c.OrSearch);
        EXPECT_EQ(panel->PnlBottomDesiredHeight(), bottom);
        // Shown in the width it had, the panes are as they were left.
        Show(*panel, 900);
        EXPECT_EQ(panel->OperatorOpen(), c.OperatorWidth > 0);
        EXPECT_EQ(panel->OperatorWidth(), c.OperatorWidth);
        EXPECT_EQ(panel->OperatorFunctionsLastWidth(), 320);
        EXPECT_EQ(panel->pcOperator->currentIndex(), c.OpTab);
        // The details open with the Person tab (on the Competence tab, when it is first shown).
        panel->SetActiveTab(1);
        EXPECT_EQ(panel->DetailsOpen(), c.DetailsOpen);
        EXPECT_EQ(panel->DetailsWidth(), c.DetailsOpen ? c.DetailsWidth : 0);
        EXPECT_EQ(panel->DetailsLastWidth(), c.DetailsWidth);
        EXPECT_EQ(panel->pcDetails->currentIndex(), c.DetTab);
        if (bottom > 0) {
            EXPECT_EQ(panel->pnlBottom2->height(), bottom);
        }
        delete panel.release();
    }
}

// A section without a size above 0 (first start, "0" or text) restores the display size, the
// favourites, the show mode and the agent filter; nothing of the panel's layout.
TEST_F(UniFinderConfig, WithoutASizeOnlyTheFilterFavouritesAndShowModeComeBack)
{
    const std::optional<QString> sizes[] = {std::nullopt, QStringLiteral("0"), QStringLiteral("wide")};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.value_or(QStringLiteral("(first start)")).toStdString());
        auto user = LogIn();
        user->DelCache(QStringLiteral("unifinder"));
        if (size) {
            const QList<QPair<QString, QString>> keys = {
                {"SizX", *size},       {"SizY", "700"},         {"Tab", "0"},
                {"LoginStatus", "1"},  {"Enquiry", "1"},        {"Target", "2;2"},
                {"opAreaWidth", "300"}, {"DetVis", "1"},        {"Detail", "250"},
                {"HideEmptyFields", "0"}, {"AutoDropSearch", "0"}, {"UseOrSearch", "0"},
                {"FuncsHeight", "300"}, {"Filter", "1"},        {"FQ0", "d_support"},
                {"ShowAll", "0"},      {"ShowSkills", "0"},     {"ShowQueues", "1"}};
            for (const auto& [k, v] : keys)
                Put(*user, k, v);
        }
        auto panel = Open(*user);
        EXPECT_EQ(panel->dgbQxFilter->isChecked(), size.has_value());
        EXPECT_EQ(panel->FavouriteQueues(), size ? QStringList{"d_support"} : QStringList());
        EXPECT_EQ(panel->rbShowQueues->isChecked(), size.has_value());
        EXPECT_EQ(panel->rbShowAll->isChecked(), !size.has_value());
        EXPECT_EQ(panel->pcTabs->currentWidget(), panel->tsPerson);
        EXPECT_TRUE(panel->rbAll->isChecked());
        EXPECT_FALSE(panel->chAndInq->isChecked());
        EXPECT_EQ(panel->FilterLevel(), 0);
        EXPECT_TRUE(panel->OperatorOpen());
        EXPECT_EQ(panel->DetailsWidth(), 0);
        EXPECT_EQ(panel->DetailsLastWidth(), 0);
        EXPECT_TRUE(panel->miHideEmptyFields->isChecked());
        EXPECT_TRUE(panel->sbfFindBox->AutoDropOnMatch());
        EXPECT_TRUE(panel->sbfFindBox->UseOrSearch());
        EXPECT_EQ(panel->PnlBottomDesiredHeight(), -1);
        // Closed, it writes what it shows: the Person tab, all agents.
        Close(*panel);
        EXPECT_EQ(user->GetCacheValue(QStringLiteral("unifinder"), QStringLiteral("Tab")), QStringLiteral("1"));
        EXPECT_EQ(user->GetCacheValue(QStringLiteral("unifinder"), QStringLiteral("LoginStatus")), QStringLiteral("0"));
        EXPECT_EQ(user->GetCacheValue(QStringLiteral("unifinder"), QStringLiteral("Enquiry")), QString());
    }
}

// Saved values that are no longer what the panel offers, or no numbers.
struct TOddValue {
    const char* Name;
    QList<QPair<QString, QString>> Keys;
    std::function<void(TUniFinderFrm2&)> Check;
};

TEST_F(UniFinderConfig, OddSavedValuesFallBackToTheRulesDefaults)
{
    Area = TOrgArea::CreateFromDB(QStringLiteral("Root"));
    ASSERT_TRUE(Area);
    const TOddValue cases[] = {
        {"FuncsHeightTextGivesTheLeastHeight", {{"FuncsHeight", "high"}},
         [](TUniFinderFrm2& P) { EXPECT_EQ(P.PnlBottomDesiredHeight(), 120); }},
        {"FuncsHeightBelowTheLeastGivesTheLeast", {{"FuncsHeight", "50"}},
         [](TUniFinderFrm2& P) { EXPECT_EQ(P.PnlBottomDesiredHeight(), 120); }},
        {"AbsentLoginStatusIsOnlyReadyWithoutItsBoxes", {{"Enquiry", "1"}},
         [](TUniFinderFrm2& P) {
             EXPECT_TRUE(P.rbOnlyReady->isChecked());
             EXPECT_FALSE(P.chAndInq->isChecked());
         }},
        {"UnknownLoginStatusIsOnlyReadyWithItsBoxes", {{"LoginStatus", "7"}, {"Enquiry", "1"}, {"EnQ", "1"}},
         [](TUniFinderFrm2& P) {
             EXPECT_TRUE(P.rbOnlyReady->isChecked());
             EXPECT_TRUE(P.chAndInq->isChecked());
             EXPECT_TRUE(P.chAndQable->isChecked());
         }},
        {"AllAgentsReadsNoBoxes", {{"LoginStatus", "0"}, {"Enquiry", "1"}, {"EnQ", "1"}},
         [](TUniFinderFrm2& P) {
             EXPECT_TRUE(P.rbAll->isChecked());
             EXPECT_FALSE(P.chAndInq->isChecked());
             EXPECT_FALSE(P.chAndQable->isChecked());
         }},
        {"ATabThatDoesNotExistKeepsThePersonTab", {{"Tab", "5"}},
         [](TUniFinderFrm2& P) { EXPECT_EQ(P.pcTabs->currentWidget(), P.tsPerson); }},
        {"ATargetThatIsNoNumberKeepsItsTab", {{"Target", "x;2"}},
         [](TUniFinderFrm2& P) {
             EXPECT_EQ(P.CompTarget(), 1);
             EXPECT_EQ(P.FilterLevel(), 2);
         }},
        {"UnknownChoicesTakeTheFirstEntries", {{"Sub2", "Gone"}, {"Skl2", "sk_gone"}, {"Q2", "d_gone"}},
         [](TUniFinderFrm2& P) {
             EXPECT_EQ(P.cbSub2->currentIndex(), 0);
             EXPECT_EQ(P.cbSkill2->currentIndex(), 0);
             EXPECT_EQ(P.cbQueue2->currentIndex(), 0);
             EXPECT_EQ(P.PrefQueue(), QString());
         }},
        {"AnOpenOperatorPaneIsAtLeastItsSplittersLeast", {{"pullTabOp", "1"}, {"opAreaWidth", "50"}},
         [](TUniFinderFrm2& P) { EXPECT_EQ(P.OperatorWidth(), 200); }},
        {"AnOperatorPageThatDoesNotExistKeepsTheMessages", {{"pullTabOp", "1"}, {"OpTab", "4"}},
         [](TUniFinderFrm2& P) { EXPECT_EQ(P.pcOperator->currentWidget(), P.tsOpMessages); }},
        {"AClosedOperatorPaneHasNoWidth", {{"opAreaWidth", "300"}},
         [](TUniFinderFrm2& P) {
             EXPECT_EQ(P.OperatorWidth(), 0);
             EXPECT_FALSE(P.OperatorOpen());
             EXPECT_EQ(P.OperatorFunctionsLastWidth(), 300);
         }},
    };
    for (const TOddValue& c : cases) {
        SCOPED_TRACE(c.Name);
        auto user = LogIn();
        user->DelCache(QStringLiteral("unifinder"));
        Put(*user, QStringLiteral("SizX"), QStringLiteral("900"));
        for (const auto& [k, v] : c.Keys)
            Put(*user, k, v);
        auto panel = Open(*user);
        c.Check(*panel);
    }
}

// The sort-order item chosen in the result grid's menu comes back at the next log-in; only "Save"
// keeps the result's sort with it (descending written as "SAsc" "0"), "Clear on new search" is
// written as "always", "Clear on closing of Unifinder" writes nothing.
TEST_F(UniFinderConfig, TheSortOrderItemComesBackAndSaveKeepsTheSort)
{
    struct TCase {
        QAction* TUniFinderFrm2::*Item;
        const char* SOrder;
        bool SortKept;
    };
    const TCase cases[] = {
        {&TUniFinderFrm2::pmiSortSave, "save", true},
        {&TUniFinderFrm2::pmiSortClearOnNewSearch, "always", false},
        {&TUniFinderFrm2::pmiSortClearOnClose, "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.SOrder);
        {
            auto user = LogIn();
            auto panel = Open(*user);
            (panel.get()->*c.Item)->trigger();
            panel->qxgPersons->GoToCell(2, 0);
            panel->qxgPersons->pmiSortDesc->trigger();
            ASSERT_TRUE(panel->qxgPersons->Sorted());
            Close(*panel);
            EXPECT_EQ(user->GetCacheValue(QStringLiteral("unifinder"), QStringLiteral("SOrder")),
                      QLatin1String(c.SOrder));
            EXPECT_EQ(user->GetCacheValue(QStringLiteral("unifinder"), QStringLiteral("SCol")),
                      c.SortKept ? QStringLiteral("2") : QString());
            EXPECT_EQ(user->GetCacheValue(QStringLiteral("unifinder"), QStringLiteral("SAsc")),
                      c.SortKept ? QStringLiteral("0") : QString());
            user->SaveSessionSettingsToDBCache();
        }
        auto user = LogIn();
        auto panel = Open(*user);
        EXPECT_TRUE((panel.get()->*c.Item)->isChecked());
        EXPECT_EQ(panel->qxgPersons->Sorted(), c.SortKept);
        if (c.SortKept) {
            EXPECT_EQ(panel->qxgPersons->SortColumn(), 2);
            EXPECT_FALSE(panel->qxgPersons->SortForward());
        }
    }
}

// With a size, a checked agent filter on the Person tab lists its agents when the panel opens, as a
// click on its box does; on the Competence tab, or unchecked, nothing is searched.
TEST_F(UniFinderConfig, ACheckedAgentFilterListsItsAgentsWhenThePersonTabOpens)
{
    struct TCase {
        const char* Tab;
        const char* Filter;
        bool Searching;
    };
    const TCase cases[] = {{"1", "1", true}, {"0", "1", false}, {"1", "0", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string("Tab ") + c.Tab + ", Filter " + c.Filter);
        auto user = LogIn();
        user->DelCache(QStringLiteral("unifinder"));
        Put(*user, "SizX", "800");
        Put(*user, "SizY", "700");
        Put(*user, "Tab", c.Tab);
        Put(*user, "Filter", c.Filter);
        auto panel = Open(*user);
        EXPECT_EQ(panel->dgbQxFilter->isChecked(), QLatin1String(c.Filter) == QLatin1String("1"));
        EXPECT_EQ(!panel->pbxSearch->isHidden(), c.Searching);
        Close(*panel);
    }
}

// The fields' pull tab comes back open only when it was left open; closed, nothing is written.
TEST_F(UniFinderConfig, TheFieldsPullTabComesBackAsItWasLeft)
{
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        auto user = LogIn();
        user->DelCache(QStringLiteral("unifinder"));
        Put(*user, "SizX", "800");
        if (open)
            Put(*user, "pullTab", "1");
        auto panel = Open(*user);
        EXPECT_EQ(panel->ptbFields->Open(), open);
        Close(*panel);
        EXPECT_EQ(user->GetCacheValue(QStringLiteral("unifinder"), QStringLiteral("pullTab")),
                  open ? QStringLiteral("1") : QString());
    }
}

} // namespace

} // namespace UniFinderConfigTestFile
