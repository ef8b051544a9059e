#pragma once
// The X keyboard layout's translation of keys, read through xkbcommon from the X server's keymap:
// which key types a character (and whether it needs Shift), and what a key types with no modifier
// held. Renewed when the server announces a new layout or keymap. Without an X display (offscreen,
// Wayland) nothing is known and callers fall back on the key event's own text.

#include <QChar>
#include <QString>

#include <memory>

class TKeyLayout {
public:
    // Over an xcb connection (xcb_connection_t*; not owned); invalid when it has no XKB.
    explicit TKeyLayout(void* XcbConnection);
    ~TKeyLayout();
    TKeyLayout(const TKeyLayout&) = delete;
    TKeyLayout& operator=(const TKeyLayout&) = delete;

    // The layout of the display the application runs on, watching its layout changes; null
    // without an X display.
    static TKeyLayout* Application();

    bool Valid() const;
    // Reads the server's current keymap again.
    void Renew();
    // Marks the keymap stale: the next look-up renews it.
    void Invalidate() { FStale = true; }
    // The X key code of the first key typing Ch in the active group, and whether it needs Shift;
    // false when no key types it.
    bool KeyScan(QChar Ch, unsigned& KeyCode, bool& Shift);
    // What the key types with no modifier held (NumLock as given: the keypad's digits); empty
    // when nothing.
    QString PlainText(unsigned KeyCode, bool NumLock);
    // The XKB extension's first event code (for watching its notifications); -1 when none.
    int EventBase() const { return FEventBase; }

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    bool FStale = false;
    int FEventBase = -1;
};
