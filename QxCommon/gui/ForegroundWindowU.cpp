#include "QxCommon/gui/ForegroundWindowU.h"

#include <QWidget>

#include <atomic>

namespace {

TQtForegroundWindow gQt;
std::atomic<IForegroundWindow*> gImpl{nullptr};

} // namespace

bool TQtForegroundWindow::ForceForegroundWindow(QWidget* Form)
{
    if (!Form)
        return false;
    QWidget* window = Form->window();
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // A form hidden to the tray stays hidden: only a shown one comes to the front.
    if (!window->isVisible())
        return false;
    window->raise();
    window->activateWindow();
    return window->isActiveWindow();
}

void SetForegroundWindowImpl(IForegroundWindow* Impl) { gImpl.store(Impl); }

IForegroundWindow* ForegroundWindowImpl()
{
    IForegroundWindow* impl = gImpl.load();
    return impl ? impl : &gQt;
}

bool ForceForegroundWindow(QWidget* Form) { return ForegroundWindowImpl()->ForceForegroundWindow(Form); }
