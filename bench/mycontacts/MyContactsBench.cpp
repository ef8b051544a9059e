// The "My contacts" panel filled again from 2,000 finished contacts (what the main window does at
// every finished contact while the panel is open) until its grid has painted (offscreen), against
// filling a QTableWidget with the same icon and two text columns and painting it. Medians over N
// rounds (50 unless given), both in the same run. Usage: bench_mycontacts [N]
#include "agent/gui/main/MainForm.h"
#include "agent/gui/main/MyContactsFrame.h"
#include "agent/gui/PictureHandleU.h"
#include "agent/model/ContactU.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Finished = 2000;

// Makes LoadContactIcons callable from main, outside the form's class.
class BenchFrm : public TMainFrm {
public:
    void LoadIcons() { LoadContactIcons(); }
};

// Takes a copy, so sorting leaves the caller's rounds in order. With an even count it returns the
// upper of the two middle values: index 25 of 50. No rounds give 0.
double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V[V.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 50;
    QTemporaryDir scratch;
    // Set before the form is created, so that its registry files are looked for in the scratch
    // directory.
    qputenv("IXO_REGISTRY_HKCU", (scratch.path() + QStringLiteral("/HKCU.reg")).toUtf8());
    qputenv("IXO_REGISTRY_HKLM", (scratch.path() + QStringLiteral("/HKLM.reg")).toUtf8());

    BenchFrm frm;
    frm.LoadIcons();
    SetMainFrm(&frm);
    SetMainWindowFacade(&frm);
    // One contact per second from 08:00:00, so all times differ: i = 1999 gives 08:33:19. The
    // contact lives for one turn only, hence AddCopy.
    for (int i = 0; i < Finished; ++i) {
        TQxContact c(1000 + i);
        c.SetCurrentContactsType(ctInbound);
        c.SetUdataValue(QStringLiteral("Cid"), QStringLiteral("Customer %1").arg(i));
        c.SetDetectedInAgentTime(QStringLiteral("2030-01-05 %1:%2:%3")
                                     .arg(8 + i / 3600, 2, 10, QLatin1Char('0'))
                                     .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                     .arg(i % 60, 2, 10, QLatin1Char('0')));
        frm.MyContactsList()->AddCopy(c);
    }
    // Has no parent, so main deletes it, and does so while the form and its contact list still
    // exist.
    auto* panel = new TMyContactsFrm(nullptr);
    panel->Initialize(QStringLiteral("MyContacts"));
    panel->OnCreate();
    panel->resize(400, 600);
    panel->show();

    const TMyContactsList& list = *frm.MyContactsList();
    // Looked up once, outside the timing. All contacts are inbound, so one icon serves every row.
    const QPixmap icon = PicturePixmap(list.Contact(0)->Icon());
    QTableWidget table(0, 3);
    table.resize(400, 600);
    table.show();
    // Gets the first showing and painting of both windows out of the way before the clock starts.
    app.processEvents();

    std::vector<double> ours, plain;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        panel->RefreshGrid();
        // repaint() paints before it returns; update() would only queue the painting and leave it
        // out of the time.
        panel->cggMyContacts->Grid->repaint();
        ours.push_back(double(t.nsecsElapsed()) / 1000.0);

        t.restart();
        // Deletes the last round's items but keeps the rows, so from the second round on
        // setRowCount has nothing to add.
        table.clearContents();
        table.setRowCount(list.Count());
        for (int r = 0; r < list.Count(); ++r) {
            // Reads the list from its end: row 0 shows contact 1999.
            const TMyContactsContact* c = list.Contact(list.Count() - 1 - r);
            // The table takes ownership of its items and frees them at the next clearContents.
            auto* iconItem = new QTableWidgetItem;
            iconItem->setData(Qt::DecorationRole, icon);
            table.setItem(r, 0, iconItem);
            table.setItem(r, 1, new QTableWidgetItem(c->DetectedInAgentTime()));
            table.setItem(r, 2, new QTableWidgetItem(c->Identification));
        }
        table.setCurrentCell(0, 0);
        // The cells are drawn on the viewport, so that is the widget to repaint.
        table.viewport()->repaint();
        plain.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    const double a = Median(ours), b = Median(plain);
    std::printf("my contacts, %d finished contacts (%d grid rows, first %s), %d rounds:\n", Finished,
                panel->cggMyContacts->RowCount() - 1, qPrintable(panel->cggMyContacts->Cells(2, 1)), n);
    std::printf("  QTableWidget fill and paint:     median %8.0f us\n", b);
    // With no rounds both medians are 0, and the ratio is printed as 0 instead of dividing by
    // zero.
    std::printf("  FillGridMyContacts until painted: median %8.0f us  (ratio %.2f, target <= 1.5)\n", a,
                b > 0 ? a / b : 0.0);
    delete panel;
    SetMainWindowFacade(nullptr);
    SetMainFrm(nullptr);
    return 0;
}
