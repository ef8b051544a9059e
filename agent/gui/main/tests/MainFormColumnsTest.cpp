// The function area's columns on a screen wide enough for three of them: every open panel lies
// inside the window, each column at least its minimum wide, on the real agent against the
// simulated contact-centre server.
#include "agent/gui/main/tests/MainFormHarness.h"

#include "gui/panels/BasePanelU.h"
#include "gui/panels/PageControlExU.h"
#include "agent/gui/logout/AttendantMsgFrame.h"

#include <QDir>
#include <QFile>
#include <QScreen>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormColumnsTestFile {

using namespace mainformtest;

namespace {

// The offscreen platform's one screen is 800 pixels wide, room for two columns only; this file's
// tests need the 1280 of the demo's screen. The platform reads its screens from a file named in
// its argument, and the application is made after this runs.
const bool WideScreen = [] {
    const QString path = QDir::tempPath() + QStringLiteral("/ixo-columns-screen-%1.json").arg(QCoreApplication::applicationPid());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1280, "height": 1024,
                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(path).toLocal8Bit());
    return true;
}();

class TPlainPanel : public TBasePanel {
public:
    using TBasePanel::TBasePanel;
};

// Where a widget lies in the window's client area.
QRect InWindow(const QWidget* W, const QWidget* Window)
{
    return QRect(W->mapTo(Window, QPoint(0, 0)), W->size());
}

class MainFormColumns : public MainFormHarness {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WideScreen);
        MainFormHarness::SetUp();
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().width(), 1280);
        Frm->ClientConfigs = {{"max_vis_sup_func", "5"}};
        Start();
        ASSERT_TRUE(Frm->Initialized());
        Pm = Frm->PanelManager();
        ASSERT_EQ(Pm->ColumnCount(), 3);
        TopWidth = Frm->width();
        ASSERT_LT(TopWidth, 3 * 325) << "the fault shows only in a window narrower than the columns";
    }

    TBasePanel* Open(const QString& Name)
    {
        return Pm->RegisterPanel(PanelClass<TPlainPanel>(), Name, nullptr, ppRRBal, true);
    }

    // Every column with a panel lies in the window and is at least its minimum wide; every open
    // panel lies inside its column, so inside the window.
    bool AllInside(std::string* Why) const
    {
        const QRect client = Frm->rect();
        for (int c = 0; c < Pm->ColumnCount(); ++c) {
            const TPageControlEx* column = Pm->GetPageControl(c);
            const QRect r = InWindow(column, Frm.get());
            // A column that never repaints shows the window's background where it lies.
            if (!client.contains(r) || r.width() < 325 || !column->updatesEnabled()) {
                *Why = "column " + std::to_string(c + 1) + " at x " + std::to_string(r.x()) + " width " +
                       std::to_string(r.width()) + " in a window " + std::to_string(client.width()) + " wide" +
                       (column->updatesEnabled() ? "" : ", not painting");
                return false;
            }
        }
        for (int i = 0; i < Pm->Count(); ++i) {
            const TBasePanel* p = Pm->GetPanel(i);
            const QRect r = InWindow(p, Frm.get());
            if (!p->isVisible() || !p->updatesEnabled() || r.isEmpty() || !client.contains(r)) {
                *Why = p->Name().toStdString() + (p->isVisible() ? "" : " hidden") +
                       (p->updatesEnabled() ? "" : " not painting") + " at x " + std::to_string(r.x()) +
                       " width " + std::to_string(r.width()) + " in a window " + std::to_string(client.width()) +
                       " wide";
                return false;
            }
        }
        return true;
    }

    void ExpectAllInside()
    {
        std::string why;
        waitFor([&] { return AllInside(&why); }, std::chrono::seconds(10));
        EXPECT_TRUE(AllInside(&why)) << why;
    }

    TPanelManager* Pm = nullptr;
    int TopWidth = 0;
};

TEST_F(MainFormColumns, APanelInTheLastColumnLiesInsideTheWindow)
{
    TBasePanel* activity = Open(QStringLiteral("Activity"));
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(activity->PanelPosition(), 3) << "the first panel goes to the rightmost column";
    EXPECT_EQ(Pm->GuiMode(), gmMax);
    ExpectAllInside();
    EXPECT_EQ(Frm->minimumWidth(), Pm->minimumWidth()) << "the window may not cut the columns off";
    const QScreen* screen = Frm->screen();
    EXPECT_TRUE(screen->availableGeometry().contains(Frm->frameGeometry()));

    // Two more fill the other columns; all three stay in view.
    ASSERT_NE(Open(QStringLiteral("Phonebook")), nullptr);
    ASSERT_NE(Open(QStringLiteral("Statistics")), nullptr);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Pm->GetPageControl(c)->PageCount(), 1) << "column " << c + 1;
    ExpectAllInside();

    // Only the tab row: still as wide as the columns.
    Pm->SetGuiMode(gmMin);
    EXPECT_GE(Frm->width(), Pm->minimumWidth());

    // The area hidden, the window goes back to its top panel's width; shown again it is wide
    // enough for the columns again.
    Pm->SetGuiMode(gmHide);
    EXPECT_EQ(Frm->minimumWidth(), TopWidth);
    EXPECT_EQ(Frm->width(), TopWidth);
    Pm->SetGuiMode(gmMax);
    ExpectAllInside();
}

TEST_F(MainFormColumns, TheActivityPanelOpensInView)
{
    Frm->actOpenAttendantMsgExecute();
    TBasePanel* activity = Pm->GetPanel(QStringLiteral("AttendantMsg"), false);
    ASSERT_NE(activity, nullptr);
    ExpectAllInside();
    EXPECT_GT(activity->height(), 50);
}

TEST_F(MainFormColumns, AWindowNearTheRightEdgeGrowsBackOntoTheScreen)
{
    const QRect avail = Frm->screen()->availableGeometry();
    const int x = avail.x() + avail.width() - Frm->frameGeometry().width() - 10;
    Frm->move(x, 100);
    ASSERT_TRUE(waitFor([&] { return Frm->frameGeometry().x() == x; }));
    ASSERT_NE(Open(QStringLiteral("Activity")), nullptr);
    ExpectAllInside();
    EXPECT_TRUE(waitFor([&] { return avail.contains(Frm->frameGeometry()); }, std::chrono::seconds(10)))
        << Frm->frameGeometry().x() << "+" << Frm->frameGeometry().width();
}

} // namespace

} // namespace MainFormColumnsTestFile
