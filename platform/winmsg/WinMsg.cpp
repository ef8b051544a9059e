/*
 * Delivers numbered messages to QObjects through Qt's event queue, addressed by a number instead
 * of a pointer. A TWindowHandle enters its receiver in one table shared by the process;
 * PostMessage looks the number up there and queues an event, which the receiver's thread later
 * unpacks in customEvent. One mutex guards the table, so registering, releasing and posting may
 * come from different threads.
 */
#include "platform/winmsg/WinMsg.h"

#include <QCoreApplication>

#include <mutex>
#include <unordered_map>

#if defined(__SANITIZE_THREAD__)
#define IXO_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define IXO_TSAN 1
#endif
#endif
#ifdef IXO_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace winmsg {

namespace {

// Live receivers by handle. Posting looks the receiver up and queues the event under the same lock
// that unregistering takes, so a receiver is never handed an event after it has unregistered.
struct TWindowTable {
    std::mutex Lock;
    std::unordered_map<HWND, QObject*> Windows;
    HWND Next = 1;
};

TWindowTable& Table()
{
    // Never destroyed: receivers that outlive static destruction still unregister safely.
    static auto* table = new TWindowTable;
    return *table;
}

} // namespace

TWindowMessageEvent::TWindowMessageEvent(UINT Msg, WPARAM WParam, LPARAM LParam)
    : QEvent(EventType()), FMsg(Msg), FWParam(WParam), FLParam(LParam)
{
}

QEvent::Type TWindowMessageEvent::EventType()
{
    // Registered once, on the first call; initialising a local static is thread-safe, so threads
    // agree on the number.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

const TWindowMessageEvent* TWindowMessageEvent::From(QEvent* Event)
{
    if (!Event)
        return nullptr;
#ifdef IXO_TSAN
    // Pairs with the release on the same address in PostMessage, and has to come before the first
    // read of the event.
    __tsan_acquire(Event);
#endif
    // The type is compared before the cast, so another custom event gives nullptr instead of being
    // misread.
    if (Event->type() != EventType())
        return nullptr;
    return static_cast<const TWindowMessageEvent*>(Event);
}

TWindowHandle::TWindowHandle(QObject* Receiver)
{
    auto& t = Table();
    std::lock_guard lock(t.Lock);
    // Counting starts at 1, which keeps 0 free to mean "no window".
    FHandle = t.Next++;
    t.Windows.emplace(FHandle, Receiver);
}

TWindowHandle::~TWindowHandle()
{
    Release();
}

void TWindowHandle::Release()
{
    // A second call, such as the destructor's after an explicit Release, does nothing.
    if (FHandle == 0)
        return;
    auto& t = Table();
    std::lock_guard lock(t.Lock);
    t.Windows.erase(FHandle);
    FHandle = 0;
}

TMessageWindow::TMessageWindow(THandler Handler, QObject* Parent)
    : QObject(Parent), FHandler(std::move(Handler)), FHandle(this)
{
}

TMessageWindow::~TMessageWindow()
{
    // Unregistered before any member is destroyed. Messages still queued are removed by QObject's
    // destructor.
    FHandle.Release();
}

void TMessageWindow::customEvent(QEvent* Event)
{
    const auto* m = TWindowMessageEvent::From(Event);
    if (!m) {
        QObject::customEvent(Event);
        return;
    }
    WndProc(m->Msg(), m->WParam(), m->LParam());
}

void TMessageWindow::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // A window made without a handler drops its messages; calling an empty std::function would
    // throw.
    if (FHandler)
        FHandler(Msg, WParam, LParam);
}

bool PostMessage(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    auto& t = Table();
    std::lock_guard lock(t.Lock);
    const auto it = t.Windows.find(Window);
    if (it == t.Windows.end())
        return false;
    auto* event = new TWindowMessageEvent(Msg, WParam, LParam);
#ifdef IXO_TSAN
    __tsan_release(event);
#endif
    // The queue owns the event from here and deletes it after delivery.
    QCoreApplication::postEvent(it->second, event);
    return true;
}

bool IsWindow(HWND Window)
{
    auto& t = Table();
    std::lock_guard lock(t.Lock);
    return t.Windows.count(Window) != 0;
}

} // namespace winmsg
