// Around the person search, through the real panel against the simulated directory: the status
// bar's source panel and its hints, the search indicator's frames, the presence refresh, phonetic
// search, the directory chooser, find-same and clearing.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderStatusTestFile {

namespace
{

class FinderStatus : public FinderPanelOnServer
{
protected:
    // The panel again with directories and a fixed random source.
    void Remake(bool Directories)
    {
        delete Panel;
        TFinderSession s;
        s.UserName = QStringLiteral("agent9");
        s.AttendanceSystem = QStringLiteral("marvin");
        s.MarvinEnabled = true;
        s.CanUse = [](const QString&) { return true; };
        s.Config = [this](const QString& K) {
            return K == QLatin1StringView("lineStatusEnabled") ? LineStatus : QString();
        };
        s.Setting = [this](const QString& K) { return Settings.value(K); };
        s.Send = [this](std::unique_ptr<TQxMessage> M) { Agent->Send(std::move(M)); };
        s.NowMs = [this] { return ClockMs; };
        s.ActiveContact = [this] { return Agent->ActiveContact(); };
        s.Contacts = [this] { return Agent->CurrentContactList(); };
        s.Random = [this](int N) {
            RandomAsked = N;
            return 123;
        };
        if (Directories) {
            s.HasExternalDirectories = true;
            s.UcDirectories = {{QStringLiteral("main"), QStringLiteral("Main"), QStringLiteral("acc1")},
                               {QStringLiteral("dir2"), QStringLiteral("Second"), QStringLiteral("acc2")}};
        }
        Panel = new TUniFinderFrm2(nullptr, s);
        Panel->OnCreate();
        Panel->Initialize();
    }
    int RandomAsked = 0;
};

constexpr int Step = 17; // a source image and its gap

} // namespace

TEST_F(FinderStatus, SourcePanelShowsTheSourcesWithTheirHints)
{
    Panel->resize(900, 700);
    Panel->show();
    // The agents and the attendance system's directory; the address book joins.
    EXPECT_EQ(Panel->sbStatus[0]->width(), 2 * Step + 2);
    Panel->SetSources(TPersonDataSources{dsAgent, dsPhoneBook, dsMarvin});
    EXPECT_EQ(Panel->sbStatus[0]->width(), 3 * Step + 2);
    // (The simulated server answers no address book here.)
    Panel->SetSources(TPersonDataSources{dsAgent, dsMarvin});
    EXPECT_EQ(Panel->sbStatus[0]->width(), 2 * Step + 2);
    Search(QStringLiteral("Andersson Alice"));
    struct Case {
        int X;
        std::optional<TPersonDataSource> Source;
        const char* Hint;
    };
    const Case cases[] = {
        {1 + 5, dsAgent, "Ixo: One match."},
        {1 + Step + 5, dsMarvin, "Directory: One match."},
        {2 * Step + 1, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Panel->SourceAt(c.X), c.Source) << c.X;
        QTest::mouseMove(Panel->sbStatus[0], QPoint(c.X, 5));
        EXPECT_EQ(Panel->sbStatus[0]->toolTip(), QString::fromUtf8(c.Hint)) << c.X;
    }
}

TEST_F(FinderStatus, SearchIndicatorCyclesAndRestsAtFrameSix)
{
    Remake(false);
    Panel->pbxSearch->show();
    Panel->tmrSearch->start();
    QList<int> frames, intervals;
    for (int i = 0; i < 12; ++i) {
        Panel->tmrSearchTimer();
        frames << Panel->SearchFrame();
        intervals << Panel->tmrSearch->interval();
    }
    EXPECT_EQ(frames, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 3}));
    EXPECT_EQ(intervals, (QList<int>{20, 20, 20, 20, 20, 223, 20, 20, 20, 20, 20, 20}));
    EXPECT_EQ(RandomAsked, 500);
    // Hidden: the timer stops at frame 0.
    Panel->pbxSearch->hide();
    Panel->tmrSearchTimer();
    EXPECT_FALSE(Panel->tmrSearch->isActive());
    EXPECT_EQ(Panel->SearchFrame(), 0);
}

TEST_F(FinderStatus, RefreshAsksEachPresenceSourceOnceAndNotWhileBusy)
{
    Search(QStringLiteral("Andersson Alice"));
    ASSERT_TRUE(waitFor([this] { return RowKeys().contains(QStringLiteral("6|c1001")); }));
    ASSERT_TRUE(waitFor([this] { return !Panel->Sources().PresenceBusy(); }));
    ASSERT_TRUE(Panel->pbnRefresh->isEnabled());
    const auto mark = Server.Received().size();
    Panel->pbnRefresh->click();
    // Nothing more while the presence sources answer.
    Panel->RefreshPresence();
    ASSERT_TRUE(waitFor([&] { return ReceivedSince(mark, QStringLiteral("getUserPresence")).size() == 3; }));
    const auto all = Server.Received();
    QStringList texts;
    for (std::size_t i = mark; i < all.size(); ++i)
        if (all[i].Identifier == QLatin1StringView("getUserPresence"))
            texts << all[i].Text;
    // The agent by its record id, its merged marvin person by its attendance id, the cmg person.
    EXPECT_EQ(texts.filter(QStringLiteral("agent1")).size(), 1) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(texts.filter(QStringLiteral("m1001")).size(), 1) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(texts.filter(QStringLiteral("c1001")).size(), 1) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(waitFor([this] { return !Panel->Sources().PresenceBusy(); }));
    EXPECT_EQ(ReceivedSince(mark, QStringLiteral("getUserPresence")).size(), 3u);
    // The main window's refresh without a contact change asks the same again; with one it does not.
    Panel->RefreshData(true);
    EXPECT_FALSE(Panel->Sources().PresenceBusy());
    Panel->RefreshData(false);
    EXPECT_TRUE(waitFor([&] { return ReceivedSince(mark, QStringLiteral("getUserPresence")).size() == 6; }));
}

TEST_F(FinderStatus, PhoneticSearchFromTheSearchButtonsMenu)
{
    EXPECT_EQ(Panel->pbnQuickFind->menu(), Panel->pumQuickFind);
    EXPECT_TRUE(Panel->btnPhoneticSearch->isHidden()) << "the multi-text mode's button";
    Panel->sbfFind->setText(QStringLiteral("Andersson Alice"));
    Panel->miPhonetic->trigger();
    EXPECT_TRUE(Panel->PhoneticSearch());
    EXPECT_EQ(Panel->pbnQuickFind->toolTip(), QStringLiteral("Name matching is done phonetically in Marvin."));
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    EXPECT_TRUE(LastText(QStringLiteral("searchUserInfo")).contains(QStringLiteral("phoneticSearch")));
    // With the agent filter no phonetic hint, and the menu item is disabled.
    Panel->dgbQxFilter->setChecked(true);
    EXPECT_TRUE(Panel->pbnQuickFind->toolTip().isEmpty());
    Q_EMIT Panel->pumQuickFind->aboutToShow();
    EXPECT_FALSE(Panel->miPhonetic->isEnabled());
    EXPECT_TRUE(Panel->miPhonetic->isChecked());
}

TEST_F(FinderStatus, DirectoryChooserChoosesTheDirectoryAndItsAccessId)
{
    Remake(true);
    ASSERT_NE(Panel->cbUcDirectory, nullptr);
    EXPECT_EQ(Panel->cbUcDirectory->count(), 2);
    EXPECT_EQ(Panel->cbUcDirectory->currentData().toString(), QStringLiteral("main"));
    EXPECT_TRUE(Panel->CurrentUcDir().isEmpty());
    Panel->cbUcDirectory->setCurrentIndex(1);
    Q_EMIT Panel->cbUcDirectory->activated(1);
    EXPECT_EQ(Panel->CurrentUcDir(), QStringLiteral("dir2"));
    EXPECT_EQ(Panel->CurrentUcDirId(), QStringLiteral("acc2"));
    // A chosen directory leaves the agents out.
    EXPECT_EQ(Panel->Sources()[dsAgent].Search, ssHide);
    Panel->cbUcDirectory->setCurrentIndex(0);
    Q_EMIT Panel->cbUcDirectory->activated(0);
    EXPECT_TRUE(Panel->CurrentUcDir().isEmpty());
    EXPECT_TRUE(Panel->CurrentUcDirId().isEmpty());
    EXPECT_EQ(Panel->Sources()[dsAgent].Search, ssOkay);
    // Only while the agent filter is off.
    Panel->dgbQxFilter->setChecked(true);
    EXPECT_FALSE(Panel->cbUcDirectory->isEnabled());
    Panel->dgbQxFilter->setChecked(false);
    EXPECT_TRUE(Panel->cbUcDirectory->isEnabled());
}

TEST_F(FinderStatus, FindSameSearchesTheMarkedCellAndClearEmptiesAll)
{
    Search(QStringLiteral("Andersson Alice"));
    const int row = int(RowKeys().indexOf(QStringLiteral("1|agent1"))) + 1;
    ASSERT_GT(row, 0);
    Panel->SetResultSelectionHidden(false);
    Panel->qxgPersons->SelectRow(row);
    // Surname (column 1) is searchable; Status (column 3) is not.
    Panel->qxgPersons->Grid->SetCol(3);
    Panel->PrepareFindSameMenu();
    EXPECT_TRUE(Panel->miFindSame->isVisible());
    EXPECT_FALSE(Panel->miFindSame->isEnabled());
    Panel->qxgPersons->Grid->SetCol(1);
    Panel->PrepareFindSameMenu();
    EXPECT_EQ(Panel->miFindSame->text(), QStringLiteral("Find same Surname"));
    ASSERT_TRUE(Panel->miFindSame->isEnabled());
    EXPECT_FALSE(Panel->miFindSamePhonetic->isVisible()) << "only with the phonetic button";
    ClockMs += 2000;
    const auto mark = Server.Received().size();
    Panel->miFindSame->trigger();
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    EXPECT_EQ(Panel->sbfFind->text(), QStringLiteral("Surname:=Andersson"));
    ASSERT_EQ(ReceivedSince(mark, QStringLiteral("searchUserInfo")).size(), 1u);
    const QString sent = LastText(QStringLiteral("searchUserInfo"));
    EXPECT_TRUE(sent.contains(QStringLiteral("equals"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("field=\"sn\""))) << sent.toStdString();
    // The single hit of a find-same search is marked.
    ASSERT_TRUE(waitFor([this] { return Panel->MarkedPerson() != nullptr; }));

    Panel->btnClear->click();
    EXPECT_TRUE(Panel->sbfFind->text().isEmpty());
    EXPECT_TRUE(RowKeys().isEmpty());
}

} // namespace UniFinderStatusTestFile
