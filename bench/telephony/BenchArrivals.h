#pragma once
// What the telephony benchmarks share: hives of their own, a steady clock in microseconds, the clock a bench moves,
// percentiles, the process's thread count, and the arrival times at the
// simulated server by identifier, recorded as the server takes each message in (a copy of the
// server's whole record per look-up grows with the run and skews nothing measured, but makes
// 10,000 rounds slow).
#include "QxCommon/QxClockU.h"
#include "sim/ccserver/CcServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace telephonybench {

// Registry hives in a scratch folder for the bench's lifetime: a bench never touches the real settings.
class TBenchHives {
public:
    TBenchHives()
    {
        qputenv("IXO_REGISTRY_HKCU", QFile::encodeName(FDir.filePath(QStringLiteral("HKCU.reg"))));
        qputenv("IXO_REGISTRY_HKLM", QFile::encodeName(FDir.filePath(QStringLiteral("HKLM.reg"))));
    }
    QString Folder() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
};

// The clock the bench moves.
class TBenchClock final : public IQxClock {
public:
    std::int64_t NowMs() const override { return FNow.load(); }
    void advance(std::int64_t Ms) { FNow += Ms; }

private:
    std::atomic<std::int64_t> FNow{0};
};

// The Q-quantile of times in microseconds, in milliseconds.
inline double P(std::vector<std::int64_t> Us, double Q)
{
    std::sort(Us.begin(), Us.end());
    return Us.empty() ? 0 : double(Us[std::min(Us.size() - 1, std::size_t(Q * double(Us.size())))]) / 1000.0;
}

inline int Threads()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

inline std::int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class TArrivals {
public:
    void Add(const ccsim::TCcRecord& R)
    {
        std::lock_guard<std::mutex> guard(FLock);
        FAt[R.Identifier].push_back(R.AtUs);
        FChanged.notify_all();
    }
    // The arrival time of the Count-th message of the identifier (waiting for it); -1 after 10 s.
    std::int64_t Of(const QString& Identifier, int Count)
    {
        std::unique_lock<std::mutex> lock(FLock);
        if (!FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return int(FAt[Identifier].size()) >= Count; }))
            return -1;
        return FAt[Identifier][std::size_t(Count - 1)];
    }
    int Count(const QString& Identifier)
    {
        std::lock_guard<std::mutex> guard(FLock);
        return int(FAt[Identifier].size());
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(FLock);
        FAt.clear();
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::map<QString, std::vector<std::int64_t>> FAt;
};

} // namespace telephonybench
