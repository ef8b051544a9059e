#include "QxCommon/gui/ForegroundWindowU.h"

#include <QApplication>
#include <QWidget>

#include <atomic>

namespace {

TQtForegroundWindow gQt;

// The modal window that blocks Window, if any: an application-modal one blocks every other window,
// a window-modal one the windows it was opened over.
QWidget* BlockingModal(QWidget* Window)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == Window || !modal->isVisible())
        return nullptr;
    if (modal->windowModality() == Qt::ApplicationModal)
        return modal;
    for (QWidget* p = modal->parentWidget(); p; p = p->parentWidget())
        if (p->window() == Window)
            return modal;
    return nullptr;
}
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
    // Over a modal window of its own the form comes up, but the keyboard stays with the modal
    // window: activated, the blocked form would take every later key and drop it.
    if (QWidget* modal = BlockingModal(window)) {
        modal->raise();
        modal->activateWindow();
        return modal->isActiveWindow();
    }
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
