// What the panel manager costs against Qt's own tab widgets, with 4 columns of 10 panels shown
// offscreen: switching the active tab by a click until the new panel is painted (against
// QTabWidget::setCurrentIndex and the same repaint), and resizing the host through 100 widths
// (against the same columns in a QSplitter of QTabWidgets).
#include "bench/support/GuiBenchMain.h"
#include "gui/panels/BasePanelU.h"
#include "gui/panels/PageControlExU.h"
#include "gui/panels/PanelManagerU.h"

#include <QApplication>
#include <QPainter>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Columns = 4;
constexpr int PanelsPerColumn = 10;

// Shared by both page classes, so painting costs the same on either side. Lines sit at Y = 10, 28,
// 46 and so on: a page 100 high gets five, numbered 0 (10 / 18) to 4 (82 / 18).
void DrawPage(QWidget* W, QPainter& P)
{
    P.fillRect(W->rect(), Qt::white);
    for (int Y = 10; Y < W->height(); Y += 18)
        P.drawText(8, Y, QStringLiteral("line %1 of %2").arg(Y / 18).arg(W->objectName()));
}

// Painted tells the benchmark that the panel has really been drawn. It is only ever set here;
// whoever waits for it must clear it first.
class TBenchPanel : public TBasePanel {
public:
    using TBasePanel::TBasePanel;
    bool Painted = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter P(this);
        DrawPage(this, P);
        Painted = true;
    }
};

class TBenchPage : public QWidget {
public:
    bool Painted = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter P(this);
        DrawPage(this, P);
        Painted = true;
    }
};

// A template because the two page classes share no base that has Painted. The limit of 10000 turns
// keeps a page that is never painted from hanging the run.
template <class T>
void WaitPainted(T* W)
{
    for (int I = 0; I < 10000 && !W->Painted; ++I)
        QCoreApplication::processEvents();
}

// Host is declared before Mgr because members are initialized in that order and the manager is
// constructed on the host.
struct ManagerSetup {
    std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
    TPanelManager* Mgr = new TPanelManager(Host.get());
    ManagerSetup()
    {
        Host->resize(1400, 700);
        Mgr->Initialize(Columns);
        Mgr->SetPanelMinWidth(200);
        // No column is passed: ppBalanced leaves the placing to the manager, whereas
        // TabWidgetSetup deals out its pages itself.
        for (int I = 0; I < Columns * PanelsPerColumn; ++I)
            Mgr->RegisterPanel(PanelClass<TBenchPanel>(), QStringLiteral("Panel%1").arg(I), nullptr, ppBalanced, true);
        // Showing, exposing and the first paint are done here, so the timed loops start with a
        // settled window.
        Host->show();
        (void)QTest::qWaitForWindowExposed(Host.get());
        QCoreApplication::processEvents();
    }
};

// Deleting Host frees everything: the splitter owns the tab widgets and these own their pages.
// Tabs only points to them.
struct TabWidgetSetup {
    std::unique_ptr<QSplitter> Host = std::make_unique<QSplitter>();
    std::vector<QTabWidget*> Tabs;
    TabWidgetSetup()
    {
        Host->resize(1400, 700);
        for (int C = 0; C < Columns; ++C) {
            auto* T = new QTabWidget;
            for (int I = 0; I < PanelsPerColumn; ++I) {
                auto* Page = new TBenchPage;
                // Numbered through all columns like the manager's panels: column 2, page 3 is
                // Panel23.
                Page->setObjectName(QStringLiteral("Panel%1").arg(C * PanelsPerColumn + I));
                T->addTab(Page, Page->objectName());
            }
            Host->addWidget(T);
            Tabs.push_back(T);
        }
        Host->show();
        (void)QTest::qWaitForWindowExposed(Host.get());
        QCoreApplication::processEvents();
    }
};

void BM_TabClick_PanelManager(benchmark::State& State)
{
    ManagerSetup S;
    TPageControlEx* C = S.Mgr->GetPageControl(0);
    int Next = 0;
    for (auto _ : State) {
        // Starts with page 1 and wraps after the last, so with more than one page every turn asks
        // for a different page than the turn before.
        Next = (Next + 1) % C->PageCount();
        auto* P = static_cast<TBenchPanel*>(S.Mgr->PanelOf(C->Pages(Next)));
        // Must be cleared before the click; a flag left over from an earlier round would end the
        // wait at once.
        P->Painted = false;
        // The click goes through the control's own mouse handling, so hit testing is part of the
        // time. It lands 6 pixels inside the tab's left edge, at half its height.
        const QRect R = C->TabRect(Next);
        QTest::mouseClick(C, Qt::LeftButton, {}, QPoint(R.x() + 6, R.center().y()));
        WaitPainted(P);
    }
}
BENCHMARK(BM_TabClick_PanelManager)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TabClick_QTabWidget(benchmark::State& State)
{
    TabWidgetSetup S;
    QTabWidget* T = S.Tabs[0];
    int Next = 0;
    for (auto _ : State) {
        Next = (Next + 1) % T->count();
        auto* P = static_cast<TBenchPage*>(T->widget(Next));
        P->Painted = false;
        // Switches by call, so unlike the panel manager's figure this one holds no mouse event.
        T->setCurrentIndex(Next);
        WaitPainted(P);
    }
}
BENCHMARK(BM_TabClick_QTabWidget)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// An iteration is one resize, not a hundred. The widths run 1200, 1202 up to 1398 and start over,
// so each differs from the one before; Qt would skip a resize to the same size. The setup's 1400
// makes the first one a change too.
template <class Setup>
void ResizeThrough100Widths(benchmark::State& State)
{
    Setup S;
    int W = 0;
    for (auto _ : State) {
        S.Host->resize(1200 + (W++ % 100) * 2, 700);
        // Lets the layout and paint events that the resize has posted run inside the measured
        // time.
        QCoreApplication::processEvents();
    }
}

void BM_Resize_PanelManager(benchmark::State& State)
{
    ResizeThrough100Widths<ManagerSetup>(State);
}
BENCHMARK(BM_Resize_PanelManager)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Resize_QSplitterOfQTabWidgets(benchmark::State& State)
{
    ResizeThrough100Widths<TabWidgetSetup>(State);
}
BENCHMARK(BM_Resize_QSplitterOfQTabWidgets)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
