#pragma once
// Timing the simulated server's messages to the agent: when each timed message was written, an
// encrypted session set up before the connection, and the median and 99th percentile of a run.
#include "sim/ccserver/CcServer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace benchsupport {

inline std::int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Send times of the timed messages, by order.
class TSendTimes {
public:
    void Add()
    {
        std::lock_guard<std::mutex> g(FLock);
        FAt.push_back(NowUs());
        FChanged.notify_all();
    }
    // The I-th time, waiting for it up to 10 s; -1 when it never came.
    std::int64_t At(std::size_t I)
    {
        std::unique_lock<std::mutex> l(FLock);
        FChanged.wait_for(l, std::chrono::seconds(10), [&] { return FAt.size() > I; });
        return I < FAt.size() ? FAt[I] : -1;
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<std::int64_t> FAt;
};

struct TStats {
    double P50, P99;
};
inline TStats Stats(std::vector<std::int64_t> V)
{
    std::sort(V.begin(), V.end());
    if (V.empty())
        return {0, 0};
    auto at = [&](double Q) { return double(V[std::min(V.size() - 1, std::size_t(Q * double(V.size())))]); };
    return {at(0.5), at(0.99)};
}

// An encrypted session on the simulator (the key goes to both ends before the connection); the
// messages Timed picks are recorded in Times when it is given.
inline void EncryptOnConnect(ccsim::TCcServer& Server, const QByteArray& Key, TSendTimes* Times,
                             std::function<bool(const QString&)> Timed)
{
    Server.On(QStringLiteral("connect"), [Key](ccsim::TCcSession& S) {
        S.SetSessionKey(Key);
        S.SwitchToEncryption();
    });
    if (Times)
        Server.SetOnWriting([Times, Timed = std::move(Timed)](const QString& Text) {
            if (Timed(Text))
                Times->Add();
        });
}

// A message sent before the server has taken the connection would go nowhere.
inline void WaitConnected(const ccsim::TCcServer& Server)
{
    for (int i = 0; i < 10000 && !Server.Connected(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Runs the GUI thread's events until Done or 10 s pass; blocks until an event comes (the agent's
// window message), as the program's loop does.
inline bool Pump(const std::function<bool()>& Done)
{
    const std::int64_t until = NowUs() + 10'000'000;
    while (!Done()) {
        if (NowUs() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A state's contact list of Count incoming calls, the first active, the others on hold; Serial
// makes each message differ.
inline QString ContactListText(int Count, int Serial)
{
    QString contacts;
    for (int c = 1; c <= Count; ++c) {
        if (c > 1)
            contacts += QLatin1Char('~');
        contacts += QStringLiteral("[(contactId=%1~udataChanged=true~contactStatus=%2~currentContactsType=ivr~assocType=main)"
                                   "~(media=call~direction=incoming~customerName=\"Customer %1\"~serial=\"%3\")]")
                        .arg(c)
                        .arg(c == 1 ? "active" : "onHold")
                        .arg(Serial);
    }
    return contacts;
}

} // namespace benchsupport
