// The main window coming into view: the remembered place pulled onto the screen, the remembered
// maximised state, and which shows run the window's show handling.
#include "agent/gui/main/tests/MainFormHarness.h"

#include <QScreen>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormShowTestFile {

using namespace mainformtest;

namespace {

class ShowMainFrm : public TestMainFrm {
public:
    using TestMainFrm::TestMainFrm;
    QPoint Stored;
    bool Maximized = false;

protected:
    QPoint StoredPosition() const override { return Stored; }
    bool StoredMaximized() const override { return Maximized; }
};

class MainFormShow : public MainFormHarness {
protected:
    void SetUp() override
    {
        Frm = std::make_unique<ShowMainFrm>(Clock);
        MainFormHarness::SetUp();
    }
    ShowMainFrm* Win() const { return static_cast<ShowMainFrm*>(Frm.get()); }
};

struct PlaceRow {
    const char* Name;
    int X, Y; // the remembered place, as offsets from the screen's right / bottom edge when negative
};
void PrintTo(const PlaceRow& R, std::ostream* Os) { *Os << R.Name; }

class MainFormShowPlace : public MainFormShow, public ::testing::WithParamInterface<PlaceRow> {};

TEST_P(MainFormShowPlace, TheRememberedPlaceIsPulledOntoTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const PlaceRow& r = GetParam();
    Win()->Stored = QPoint(r.X < 0 ? screen.right() + r.X : r.X, r.Y < 0 ? screen.bottom() + r.Y : r.Y);
    Start();
    ASSERT_TRUE(Frm->Initialized());
    ASSERT_TRUE(waitFor([this, screen] { return screen.contains(Frm->frameGeometry()); }, std::chrono::seconds(5)))
        << Frm->frameGeometry().x() << "," << Frm->frameGeometry().y() << " " << Frm->frameGeometry().width() << "x"
        << Frm->frameGeometry().height() << " stored " << Win()->Stored.x() << "," << Win()->Stored.y();
    // Inside, it stays where it was remembered.
    if (r.X >= 0 && r.Y >= 0 && r.X + Frm->frameGeometry().width() <= screen.width()) {
        EXPECT_EQ(Frm->frameGeometry().topLeft(), Win()->Stored);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MainFormShowPlace,
                         ::testing::Values(PlaceRow{"Inside", 40, 30}, PlaceRow{"BeyondTheRight", -100, 30},
                                           PlaceRow{"LeftOfTheScreen", -5000, 30}, PlaceRow{"Below", 40, -10},
                                           PlaceRow{"AboveTheScreen", 40, -5000}),
                         [](const ::testing::TestParamInfo<PlaceRow>& I) { return std::string(I.param.Name); });

TEST_F(MainFormShow, RemembersMaximised)
{
    Win()->Maximized = true;
    Start();
    ASSERT_TRUE(Frm->Initialized());
    EXPECT_TRUE(waitFor([this] { return Frm->isMaximized(); }));
}

TEST_F(MainFormShow, HideThenShowRunsTheShowAndARestoreDoesNot)
{
    Start();
    ASSERT_TRUE(Frm->Initialized());
    const int shows = Frm->FormShowCount();
    EXPECT_EQ(shows, 1);
    Frm->showMinimized();
    QCoreApplication::processEvents();
    Frm->showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(Frm->FormShowCount(), shows) << "restored from minimised";
    Frm->Action("actShowHideMainForm")->Execute();
    ASSERT_FALSE(Frm->isVisible());
    Frm->Action("actShowHideMainForm")->Execute();
    EXPECT_TRUE(Frm->isVisible());
    EXPECT_EQ(Frm->FormShowCount(), shows + 1) << "shown again after hiding";
}

} // namespace

} // namespace MainFormShowTestFile
