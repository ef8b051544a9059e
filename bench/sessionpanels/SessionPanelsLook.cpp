// A look at the session panels, run by hand (under xvfb-run with a window manager, or on a desktop):
// the queue-status window over 200 queues (service levels met, missed and unknown, a hidden queue's
// marker, a VIP blinking), the settings panel and the work-level panel, logged in as agent1 to the
// simulated servers. With --grab the three are saved as PNG files into the folder given (default
// ".") and the program ends; without it they stay open, the settings panel in front, until both
// windows are closed.
#include "agent/gui/sessionpanels/ClientSettingsFrame.h"
#include "agent/gui/sessionpanels/QueueStatusForm.h"
#include "agent/gui/sessionpanels/WorkLevelFrame.h"
#include "bench/sessionpanels/PanelsOnSimServers.h"

#include "agent/model/ServicesU.h"
#include "gui/panels/PanelManagerU.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

namespace {

void Settle(int Ms)
{
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool grab = args.removeAll(QStringLiteral("--grab")) > 0;
    const QDir out(args.isEmpty() ? QStringLiteral(".") : args.first());
    panelsworld::TPanelsWorld world;
    if (!world.Connected) {
        qWarning("agent1 could not log in to the simulated servers");
        return 1;
    }
    world.Agent->SetServiceList(TServicesList::CreateFromDB(false));
    world.User->FHiddenDomainsInQStatus.Add(QStringLiteral("d_003"));

    auto queue = std::make_unique<TQueueFrm>();
    queue->show();
    queue->resize(360, 320);
    queue->AnnounceVIP(QStringLiteral("d_005"), 2, true);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Session panels"));
    auto* layout = new QVBoxLayout(&window);
    auto* mgr = new TPanelManager;
    layout->addWidget(mgr);
    window.resize(420, 760);
    mgr->Initialize(1);
    window.move(400, 0);
    window.show();
    TBasePanel* settings =
        mgr->RegisterPanel(PanelClass<TClientSettingsFrm>(), QStringLiteral("Settings"), nullptr, ppRRBal, true);
    Settle(400);
    if (grab) {
        queue->grab().save(out.filePath(QStringLiteral("queue-status.png")));
        window.grab().save(out.filePath(QStringLiteral("settings-panel.png")));
    }
    mgr->RegisterPanel(PanelClass<TWorkLevelFrm>(), QStringLiteral("WorkLevel"), nullptr, ppRRBal, true);
    Settle(400);
    if (grab) {
        window.grab().save(out.filePath(QStringLiteral("work-level-panel.png")));
        return 0;
    }
    // By hand (and for the screen-reader check) the settings panel is the one in front.
    mgr->ShowPanel(settings);
    return app.exec();
}
