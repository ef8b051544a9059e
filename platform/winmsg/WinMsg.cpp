#include "platform/winmsg/WinMsg.h"

#include <QCoreApplication>

#include <mutex>
#include <unordered_map>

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
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

TWindowHandle::TWindowHandle(QObject* Receiver)
{
    auto& t = Table();
    std::lock_guard lock(t.Lock);
    FHandle = t.Next++;
    t.Windows.emplace(FHandle, Receiver);
}

TWindowHandle::~TWindowHandle()
{
    Release();
}

void TWindowHandle::Release()
{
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
    FHandle.Release();
}

void TMessageWindow::customEvent(QEvent* Event)
{
    if (Event->type() != TWindowMessageEvent::EventType()) {
        QObject::customEvent(Event);
        return;
    }
    auto* m = static_cast<TWindowMessageEvent*>(Event);
    WndProc(m->Msg(), m->WParam(), m->LParam());
}

void TMessageWindow::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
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
    QCoreApplication::postEvent(it->second, new TWindowMessageEvent(Msg, WParam, LParam));
    return true;
}

bool IsWindow(HWND Window)
{
    auto& t = Table();
    std::lock_guard lock(t.Lock);
    return t.Windows.count(Window) != 0;
}

} // namespace winmsg
