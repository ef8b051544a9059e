// The finder's saved configuration across two log-ins of agent1 through the simulated application
// server's session cache: the panel closed writes its section, the next log-in's panel reads it
// back (size, columns and widths, the agent filter, phonetic search), a section without a size
// restores only the filter, and a first start keeps the panel's own columns.
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/model/AreaU.h"
#include "agent/model/tests/ModelFixture.h"
#include "agent/session/CurrentUserU.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace
{

class UniFinderConfig : public ModelFixture
{
protected:
    // A log-in: agent1's settings read from the server's cache.
    std::unique_ptr<TAgentUser> LogIn()
    {
        auto u = std::make_unique<TAgentUser>(&Dialogs);
        u->FUserName = QStringLiteral("agent1");
        u->FOrgAreaName = QStringLiteral("Root");
        u->GetAccessInfo();
        u->GetAgentSessionCacheFromDB();
        return u;
    }
    std::unique_ptr<TUniFinderFrm2> Open(TAgentUser& User, bool Marvin = true)
    {
        TFinderSession s;
        s.UserName = QStringLiteral("agent1");
        s.AttendanceSystem = QStringLiteral("marvin");
        s.MarvinEnabled = Marvin;
        s.CanUse = [](const QString&) { return true; };
        s.Send = [](std::unique_ptr<TQxMessage>) {};
        s.GetCacheValue = [&User](const QString& S, const QString& N) { return User.GetCacheValue(S, N); };
        s.PutCache = [&User](const QString& S, const QString& N, const QString& V) {
            User.PutCache(S, N, V, false);
        };
        s.DelCache = [&User](const QString& S) { User.DelCache(S); };
        if (Area)
            s.OrgArea = [this] { return Area.get(); };
        auto p = std::make_unique<TUniFinderFrm2>(nullptr, s);
        p->OnCreate();
        p->Initialize();
        return p;
    }
    static void Close(TUniFinderFrm2& Panel)
    {
        bool canClose = false;
        Panel.OnCloseQuery(&Panel, canClose);
        EXPECT_TRUE(canClose);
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
    ixotest::FakeSessionDialogs Dialogs;
    // The agent's organisation area as the server describes it (the Competence tab's sub-areas).
    std::unique_ptr<TOrgArea> Area;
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
    EXPECT_EQ(panel->qxgPersons->Grid->ColWidths(1), 70);
    EXPECT_EQ(panel->qxgPersons->Grid->ColWidths(2), 111);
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

} // namespace
