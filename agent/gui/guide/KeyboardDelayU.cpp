// The X server's keyboard repeat delay (XKB) as the guide's select-delay level.
#include "agent/gui/guide/InfoGuideFrame.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <X11/XKBlib.h>
#endif

int KeyboardDelayLevel()
{
    int level = 3;
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return level;
    XkbDescPtr desc = XkbAllocKeyboard();
    if (!desc)
        return level;
    if (XkbGetControls(display, XkbRepeatKeysMask, desc) == Success && desc->ctrls) {
        // 250 ms is level 0, each further 250 ms one more.
        const int delay = int(desc->ctrls->repeat_delay);
        level = qBound(0, (delay + 125) / 250 - 1, 3);
    }
    XkbFreeKeyboard(desc, 0, True);
#endif
    return level;
}
