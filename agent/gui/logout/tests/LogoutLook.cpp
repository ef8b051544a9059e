// A look at the activity views, run by hand: the log-out dialog with a required activity and the
// activity panel with its inactivity note, saved as PNG files into the folder given (default ".").
#include "agent/gui/logout/AttendantMsgFrame.h"
#include "agent/gui/logout/LogoutForm.h"
#include "agent/gui/logout/tests/FakeAttendantHost.h"

#include "gui/panels/PanelManagerU.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    FakeAttendantHost host;
    host.Add(1, QStringLiteral("Lunch"), true, false, QStringLiteral("fixed"), QStringLiteral("minute"), 30, 15);
    host.Add(2, QStringLiteral("Meeting"), true, true, QStringLiteral("fixed"), QStringLiteral("hour"), 2);
    host.Add(3, QStringLiteral("Gone home"), false, true, QStringLiteral("unlimited"), QStringLiteral("day"), 1);
    host.Require = true;
    host.LogoutTypeId = 2;

    TLogoutFrm dlg;
    dlg.SetConfirmationMessage(QStringLiteral("Do you want to log out from Vazad?"));
    dlg.show();
    app.processEvents();
    dlg.grab().save(out.filePath(QStringLiteral("logout-dialog.png")));

    QWidget window;
    auto* mgr = new TPanelManager(&window);
    window.resize(360, 420);
    mgr->resize(360, 420);
    mgr->Initialize(1);
    window.show();
    auto* panel = static_cast<TAttendantMsgFrm*>(
        mgr->RegisterPanel(PanelClass<TAttendantMsgFrm>(), QStringLiteral("AttendantMsg"), nullptr, ppRRBal, true));
    panel->UpdateFrame();
    app.processEvents();
    window.grab().save(out.filePath(QStringLiteral("activity-panel.png")));
    return 0;
}
