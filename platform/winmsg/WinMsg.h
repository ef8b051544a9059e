#pragma once
// Posted window messages: (message, wParam, lParam) delivered later, on the receiver's own thread,
// through Qt's event queue.
//
// A receiver is any QObject that holds a TWindowHandle (or a TMessageWindow, which is one). It is
// reached through its HWND, a number that is never reused, so a message posted after the receiver
// has gone finds no window and is dropped: PostMessage returns false and nothing is delivered.
// A receiver sees each message as a TWindowMessageEvent in customEvent(); it recognises it with
// TWindowMessageEvent::From.

#include <QEvent>
#include <QObject>

#include <cstdint>
#include <functional>

namespace winmsg {

using HWND = quintptr;  // 0: no window
using UINT = quint32;
using WPARAM = quintptr;
using LPARAM = qintptr;

inline constexpr UINT WM_USER = 0x0400;

// Numbers the programs post to their own windows. The meaning belongs to the receiving window, so
// one number serves several purposes.

// The main window.
inline constexpr UINT WM_QXINCOMINGMAIL = WM_USER + 113;   // 0x471: the agent's GUI queue holds messages
inline constexpr UINT WM_QXSHUTDOWN = WM_USER + 2;         // 1026: end the program (wParam: reason)
inline constexpr UINT WM_QXSHUTDOWNNOFLASH = WM_USER + 4;  // 1028 (0x404): close through the close request
// A panel manager.
inline constexpr UINT WM_QXREMOVEPANEL = WM_USER + 1;  // 0x401: lParam is the closing panel
inline constexpr UINT WM_QXSETCOLUMNS = WM_USER + 2;   // 0x402: lParam is the new column count
// A control to itself, to act once the current event is over.
inline constexpr UINT WM_QXDEFERRED1 = WM_USER + 1;  // 0x401
inline constexpr UINT WM_QXDEFERRED2 = WM_USER + 2;  // 0x402
inline constexpr UINT WM_QXDEFERRED3 = WM_USER + 3;  // 0x403
// A grid frame's grid: refresh the button bar.
inline constexpr UINT WM_QXREFRESHBUTTONS = 0xB401;
// Panels of the people finder: free the control in wParam; repaint the control in wParam.
inline constexpr UINT WM_QXDELCONTROL = WM_USER + 1;  // 1025
inline constexpr UINT WM_QXINVALIDATE = WM_USER + 2;  // 1026
// Auto-complete selector: check the trigger again. Tray icon callback of the screen-pop program.
inline constexpr UINT WM_QXCHECKTRIGGER = WM_USER + 1;  // 1025
inline constexpr UINT WM_QXTRAYICON = WM_USER + 1;      // 1025
// Ctrl+Enter in a message memo.
inline constexpr UINT WM_QXMEMOCTRLENTER = WM_USER + 49;  // 1073

class TWindowMessageEvent final : public QEvent {
public:
    TWindowMessageEvent(UINT Msg, WPARAM WParam, LPARAM LParam);
    // The event type of every window message.
    static QEvent::Type EventType();
    // The window message an event carries, or nullptr for any other event. Receivers read window
    // messages through this: it also tells the thread sanitizer that the event was handed over
    // through Qt's queue, whose locks it cannot see.
    static const TWindowMessageEvent* From(QEvent* Event);

    UINT Msg() const { return FMsg; }
    WPARAM WParam() const { return FWParam; }
    LPARAM LParam() const { return FLParam; }

private:
    UINT FMsg;
    WPARAM FWParam;
    LPARAM FLParam;
};

// The registration of a receiver. Destroy it (or Release it) before the receiver goes: a post that
// races with the destruction is either delivered before the receiver is freed or not at all.
class TWindowHandle {
public:
    explicit TWindowHandle(QObject* Receiver);
    ~TWindowHandle();
    TWindowHandle(const TWindowHandle&) = delete;
    TWindowHandle& operator=(const TWindowHandle&) = delete;

    HWND Handle() const { return FHandle; }
    // Unregisters now; later posts to the handle are dropped.
    void Release();

private:
    HWND FHandle = 0;
};

// A receiver of its own: hands each message to WndProc, which calls the handler given.
class TMessageWindow : public QObject {
    Q_OBJECT
public:
    using THandler = std::function<void(UINT Msg, WPARAM WParam, LPARAM LParam)>;

    explicit TMessageWindow(THandler Handler = {}, QObject* Parent = nullptr);
    ~TMessageWindow() override;

    HWND Handle() const { return FHandle.Handle(); }
    void SetHandler(THandler Handler) { FHandler = std::move(Handler); }

protected:
    void customEvent(QEvent* Event) override;
    virtual void WndProc(UINT Msg, WPARAM WParam, LPARAM LParam);

private:
    THandler FHandler;
    TWindowHandle FHandle;
};

// Queues the message for the window and returns at once; false when no such window exists any
// more (the message is dropped). Safe from any thread.
bool PostMessage(HWND Window, UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
// True while the handle belongs to a live receiver.
bool IsWindow(HWND Window);

} // namespace winmsg
