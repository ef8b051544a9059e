#pragma once
// The operating-system helpers that deal with windows: finding this program's windows by
// caption, and keeping a form on the screen.

#include <QPoint>
#include <QSize>
#include <QString>

#include <vector>

class QWidget;

struct TWinHandle {
    QString Caption;
    QWidget* Handle = nullptr;
};

struct TWinHandles {
    std::vector<TWinHandle> WinHandles;
    bool Add(const QString& Caption, QWidget* Handle);
};

// Counts and collects the windows whose caption matches WindowText (WindowCaptionMatches,
// OSAPIU.h): the direct child widgets of HWndStart, or this program's top-level windows when it
// is null. Restore brings each found window back to its normal size. Pending events are
// processed after each window.
int FindWindowLike(TWinHandles& WndHandles, QWidget* HWndStart, bool Restore, const QString& WindowText);

// Pos when 0 <= x < screen width and 0 <= y < screen height, else (0, 0).
QPoint PositionWithinVisibleArea(const QPoint& Pos, const QSize& Screen);
// Moves the form to (0, 0) when its top-left corner lies outside the primary screen.
void SetFormWithinVisibleArea(QWidget* Form);

// ---- the task-bar button's flash ------------------------------------------------------------

// Draws attention to a form's task-bar button, and stops it. Programs use the window system's
// implementation; tests install TRecordingTaskbarFlash.
class ITaskbarFlash {
public:
    virtual ~ITaskbarFlash() = default;
    virtual void Flash(QWidget* Form, bool On) = 0;
};

// On: the window's alert until it is activated (asked again once the window has lost the focus);
// off: the platform window's alert state cleared,
// since Qt has no public call that ends an alert. Nothing for a form without a native window.
class TQtTaskbarFlash : public ITaskbarFlash {
public:
    void Flash(QWidget* Form, bool On) override;
};

class TRecordingTaskbarFlash : public ITaskbarFlash {
public:
    struct TCall {
        QWidget* Form;
        bool On;
    };
    void Flash(QWidget* Form, bool On) override { Calls.push_back({Form, On}); }
    std::vector<TCall> Calls;
};

// The flash in use (the Qt one unless another is installed); null installs the Qt one again.
// The caller keeps ownership of what it installs.
void SetTaskbarFlash(ITaskbarFlash* Flash);
ITaskbarFlash* TaskbarFlash();
// FlashWindowEx's use here: On starts flashing the form's task-bar button until the form is
// active, Off stops it.
void FlashTaskbarButton(QWidget* Form, bool On);
