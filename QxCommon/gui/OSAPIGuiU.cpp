#include "QxCommon/gui/OSAPIGuiU.h"

#include "QxCommon/OSAPIU.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformwindow.h>

bool TWinHandles::Add(const QString& Caption, QWidget* Handle)
{
    try {
        WinHandles.push_back({Caption, Handle});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int FindWindowLike(TWinHandles& WndHandles, QWidget* HWndStart, bool Restore, const QString& WindowText)
{
    QList<QPointer<QWidget>> windows;
    const QList<QWidget*> candidates = HWndStart
        ? HWndStart->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)
        : QApplication::topLevelWidgets();
    for (QWidget* w : candidates)
        windows << w;
    int found = 0;
    for (const QPointer<QWidget>& w : windows) {
        if (!w)
            continue;
        const QString caption = w->windowTitle().left(255);
        if (!caption.isEmpty() && WindowCaptionMatches(caption, WindowText)) {
            ++found;
            WndHandles.Add(caption, w);
            if (Restore)
                QMetaObject::invokeMethod(w, [w] { if (w) w->showNormal(); }, Qt::QueuedConnection);
        }
        QCoreApplication::processEvents();
    }
    return found;
}

QPoint PositionWithinVisibleArea(const QPoint& Pos, const QSize& Screen)
{
    const bool inside = Pos.x() >= 0 && Pos.x() < Screen.width() && Pos.y() >= 0 && Pos.y() < Screen.height();
    return inside ? Pos : QPoint(0, 0);
}

void SetFormWithinVisibleArea(QWidget* Form)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!Form || !screen)
        return;
    const QPoint pos = PositionWithinVisibleArea(Form->pos(), screen->size());
    if (pos != Form->pos())
        Form->move(pos);
}

// ---------------------------------------------------------------------------------------------

namespace {
TQtTaskbarFlash QtFlash;
ITaskbarFlash* CurrentFlash = &QtFlash;
} // namespace

namespace {
// "Until the window is activated", as the flash promises: a window manager drops a call for
// attention made while the window has the focus, and Qt makes none while a dialog of the window
// has it (the box that tells why, say). The watch asks on the platform window once the window
// itself has lost the focus, checking each second, and ends when the window is activated after
// that or the flash is stopped.
class TAttentionWatch : public QObject {
public:
    explicit TAttentionWatch(QWindow* Window) : QObject(Window), FWindow(Window)
    {
        FTimer.setInterval(1000);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
        FTimer.start();
        Tick();
    }

private:
    void Tick()
    {
        QPlatformWindow* platform = FWindow->handle();
        if (!platform)
            return;
        if (QGuiApplication::focusWindow() == FWindow) {
            if (FAsked)
                deleteLater();  // seen: the activation cleared the alert
            return;
        }
        if (!FAsked) {
            platform->setAlertState(false);
            platform->setAlertState(true);
            FAsked = true;
        }
    }

    QWindow* FWindow;
    QTimer FTimer;
    bool FAsked = false;
};

TAttentionWatch* AttentionWatchOf(QWindow* Window)
{
    return Window->findChild<TAttentionWatch*>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

void TQtTaskbarFlash::Flash(QWidget* Form, bool On)
{
    if (!Form)
        return;
    QWindow* window = Form->window()->windowHandle();
    if (!window || !window->handle())
        return;
    if (On) {
        if (!AttentionWatchOf(window))
            new TAttentionWatch(window);
        return;
    }
    delete AttentionWatchOf(window);
    window->handle()->setAlertState(false);
}

void SetTaskbarFlash(ITaskbarFlash* Flash) { CurrentFlash = Flash ? Flash : &QtFlash; }

ITaskbarFlash* TaskbarFlash() { return CurrentFlash; }

void FlashTaskbarButton(QWidget* Form, bool On) { CurrentFlash->Flash(Form, On); }
