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
