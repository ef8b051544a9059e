#pragma once
// Reading the simulated server's answers from a bare client socket in tests.
#include "agent/link/QxSocketU.h"

#include <QByteArray>

#include <chrono>
#include <functional>

namespace ccsim::test {

// Everything read until Pred holds for it, the peer closes (Closed set) or 10 s pass (a hang guard).
inline QByteArray ReadUntil(TQxSocket& S, const std::function<bool(const QByteArray&)>& Pred, bool* Closed = nullptr)
{
    QByteArray all;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Pred(all) && std::chrono::steady_clock::now() < end) {
        if (!S.DoDataToRead(50))
            continue;
        int n = 0;
        QByteArray part;
        if (S.DoReceiveData(n, part, -1) != 0 || n == 0) {
            if (Closed)
                *Closed = true;
            break;
        }
        all += part;
    }
    return all;
}

// Everything read until it ends with Tail.
inline QByteArray ReadUntil(TQxSocket& S, const QByteArray& Tail)
{
    return ReadUntil(S, [&Tail](const QByteArray& All) { return All.endsWith(Tail); });
}

} // namespace ccsim::test
