// The main window's services to the whole program: the exception handler's terminate test, the
// key preview, the sound events of the user's scheme, the restore asked for by a second start,
// and the log-out dialog.
#include "agent/gui/main/MainForm.h"

#include "agent/gui/logout/LogoutForm.h"
#include "agent/gui/maincores/SoundEventsU.h"

#include "QxCommon/gui/ApplicationEventsU.h"
#include "QxCommon/gui/ForegroundWindowU.h"

#include <QApplication>
#include <QKeyEvent>

void TMainFrm::CreateEventHandlers()
{
    // Once the program is ending, failures of the handlers still running are of no interest.
    TApplicationEvents::Instance().SetTerminating([this] {
        return FFacades.Application && FFacades.Application->Terminated();
    });
    // Installed after the window's short-cut filter, so it sees every key first.
    FKeyPreview = new TKeyPreviewFilter(this, [this](QKeyEvent* Key) { return FormKeyDown(Key); }, this);
    qApp->installEventFilter(FKeyPreview);
}

void TMainFrm::RestoreFromSecondStart()
{
    Guard(QStringLiteral("RestoreFromSecondStart"), [this] {
        if (isMinimized())
            setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        ForceForegroundWindow(this);
    });
}

QString TMainFrm::ProgramDir() const
{
    return QCoreApplication::applicationDirPath();
}

void TMainFrm::SetUpSoundEvents()
{
    ::SetUpSoundEvents(AppTitle, ProgramDir());
}

bool TMainFrm::ShowLogoutDialog(const QString& Text)
{
    TLogoutFrm dialog(this);
    dialog.SetConfirmationMessage(Text);
    return dialog.exec() == TLogoutFrm::mrOk;
}
