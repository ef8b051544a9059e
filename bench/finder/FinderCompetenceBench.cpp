// One keystroke's Competence refill (1,000 queues and 1,000 skills: words, stars, icons) until
// painted, against a QTableWidget given the same four columns and painted.
#include "bench/support/GuiBenchMain.h"
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/gui/maincores/ContactIconsU.h"
#include "agent/gui/maincores/WaitingListsHostU.h"
#include "agent/model/AreaU.h"
#include "agent/model/DomainU.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QTabWidget>
#include <QTableWidget>

#include <benchmark/benchmark.h>

namespace
{

// Measures a refill and paint of 2,000 rows in the finder's Competence grid and in a plain table,
// both fed from the same generated sub-area. Each benchmark builds its own TSeed and TIconHost
// before its loop, so the timing covers only the refill and the painting. TIconHost puts itself in
// place as the waiting lists host for as long as it lives, and the plain table asks it for icons
// directly. The finder reaches the seed through a callback in its session, so the seed has to
// outlive the panel.
constexpr int Half = 1000;

// The main window's domain icons stood in for: the icon of the kind looked up in the same table,
// its picture made once (the window keeps its icon lists loaded).
class TIconHost : public IWaitingListsHost
{
public:
    // There is one registered host at a time, and the destructor sets it back to null. An instance
    // must therefore outlive the widgets that may ask the host for icons; the finder benchmark
    // deletes its panel before this object leaves scope.
    TIconHost() { SetWaitingListsHost(this); }
    ~TIconHost() override { SetWaitingListsHost(nullptr); }
    TQxAgent* Agent() const override { return nullptr; }
    QPixmap DomainIcon(const QString& Media, const QString& Direction, const QString& Distribution,
                       const QString& Status) override
    {
        // The leading :: is needed: without it the name finds this member, which returns a pixmap,
        // and not the free function that chooses the TContactIcon.
        return Picture(::DomainIcon(Media, Direction, Distribution, Status));
    }
    bool WLCloseEmail(std::unique_ptr<MDeleteEmails>) override { return false; }
    bool HasUseRight(const QString&) const override { return true; }
    QString ClientConfig(const QString&) const override { return QString(); }
    bool DateTimeGetNow(QDateTime&) const override { return false; }

    QPixmap Picture(TContactIcon Icon)
    {
        // operator[] adds a null pixmap for an icon not seen before, and the reference lets the
        // block below fill that entry in place. The hue follows from the icon's value: 10 gives
        // 370 % 360 = 10. The painter ends with the block, before the pixmap is copied out.
        QPixmap& p = FPictures[int(Icon)];
        if (p.isNull()) {
            p = QPixmap(16, 16);
            p.fill(Qt::transparent);
            QPainter painter(&p);
            painter.setBrush(QColor::fromHsv((int(Icon) * 37) % 360, 160, 220));
            painter.drawRoundedRect(1, 1, 14, 14, 3, 3);
        }
        return p;
    }

private:
    QMap<int, QPixmap> FPictures;
};

// The destructor's body runs before the Area member is destroyed, so the area still exists while
// Sub frees its domains and skills.
struct TSeed {
    std::unique_ptr<TOrgArea> Area = std::make_unique<TOrgArea>(QStringLiteral("area1"), QStringLiteral("Area"));
    TSubArea* Sub = nullptr;
    TSeed()
    {
        Sub = new TSubArea(QStringLiteral("sub1"), QStringLiteral("Sales"), Area.get());
        Area->InsertSubArea(Sub);
        // With case ignored, every name here begins with both texts the finder benchmark searches
        // for, "alph" and "alpha".
        for (int i = 0; i < Half; ++i) {
            Sub->Domains().Add(new TDomain(QStringLiteral("q%1").arg(i), Area.get(),
                                           QStringLiteral("Alpha queue %1").arg(i), QStringLiteral("call"),
                                           QStringLiteral("incoming"), QStringLiteral("push"),
                                           QStringLiteral("Orders line %1").arg(i), QStringLiteral("static"), true,
                                           0, 0, false));
            Sub->Skills().Add(new TQxObject(QString(), QStringLiteral("s%1").arg(i), nullptr,
                                            QStringLiteral("Alpha skill %1").arg(i), true));
        }
    }
    ~TSeed() { Sub->FreeObjects(); }
};

void BM_CompetenceKeystroke(benchmark::State& State)
{
    TSeed seed;
    TIconHost icons;
    TFinderSession s;
    s.UserName = QStringLiteral("agent9");
    s.CanUse = [](const QString&) { return true; };
    // Hands out a pointer into the local seed, caught by reference; the panel is deleted at the
    // end of the function, before the seed goes.
    s.OrgArea = [&seed] { return seed.Area.get(); };
    auto* panel = new TUniFinderFrm2(nullptr, s);
    panel->OnCreate();
    panel->Initialize();
    panel->resize(900, 700);
    panel->show();
    panel->SetActiveTab(panel->pcTabs->indexOf(panel->tsComp));
    // The text must be the name given to the sub-area in TSeed. If it were not found, findText
    // would return -1 and the box would be left with no selection.
    panel->cbSub1->setCurrentIndex(panel->cbSub1->findText(QStringLiteral("Sales")));
    // Lets the events from showing the panel and choosing the tab run now, so that the first timed
    // pass does not pay for them.
    QApplication::processEvents();
    bool flip = false;
    for (auto _ : State) {
        // The text differs from the pass before, since QLineEdit does not report a change when it
        // is set to the text it already holds.
        panel->edSearch->setText(flip ? QStringLiteral("alph") : QStringLiteral("alpha"));
        flip = !flip;
        panel->FillQueueGrid(false);
        panel->qxgQueue1->Grid->repaint();
    }
    State.counters["rows"] = panel->qxgQueue1->RowCount() - 1;
    delete panel;
}
BENCHMARK(BM_CompetenceKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_TableWidgetRefill(benchmark::State& State)
{
    TSeed seed;
    TIconHost icons;
    QTableWidget table(0, 4);
    table.setHorizontalHeaderLabels({QString(), QString(), QStringLiteral("Name"), QStringLiteral("Description")});
    table.resize(900, 500);
    table.show();
    QApplication::processEvents();
    for (auto _ : State) {
        // Setting the count to zero deletes the items of the pass before, which the table owns, so
        // each pass pays for removing and creating all cells.
        table.setRowCount(0);
        table.setRowCount(2 * Half);
        int row = 0;
        // The row number runs on into the second loop: domains take rows 0 to 999 and skills 1000
        // to 1999, which fills the 2 * Half rows exactly.
        for (int i = 0; i < seed.Sub->Domains().Count(); ++i, ++row) {
            const auto* d = static_cast<const TDomain*>(seed.Sub->Domains().Objects(i));
            table.setItem(row, 0, new QTableWidgetItem(QStringLiteral("1")));
            auto* kind = new QTableWidgetItem(d->Media() + QLatin1Char(' ') + d->Direction() +
                                              QLatin1Char(' ') + d->Distribution());
            // The pictures are drawn in the first pass only; later passes take them from the
            // host's map.
            kind->setIcon(QIcon(icons.DomainIcon(d->Media(), d->Direction(), d->Distribution(), QString())));
            table.setItem(row, 1, kind);
            table.setItem(row, 2, new QTableWidgetItem(d->GuiName()));
            table.setItem(row, 3, new QTableWidgetItem(d->InquiryInfoText()));
        }
        for (int i = 0; i < seed.Sub->Skills().Count(); ++i, ++row) {
            table.setItem(row, 0, new QTableWidgetItem(QStringLiteral("1")));
            table.setItem(row, 1, new QTableWidgetItem(QString()));
            table.setItem(row, 2, new QTableWidgetItem(seed.Sub->Skills().Objects(i)->GuiName()));
            table.setItem(row, 3, new QTableWidgetItem(QString()));
        }
        // The cells are drawn on the viewport, and repaint() paints at once instead of queuing an
        // event, which keeps the painting inside the timed pass.
        table.viewport()->repaint();
    }
}
BENCHMARK(BM_TableWidgetRefill)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
