// Fuzz target of the VBScript engine: a rule file is text anyone with the settings can point the
// program at. Parsing and running it may fail with the language's errors, never crash, overflow
// the stack or leak. Runs are stopped after a short while, as the host's time-out stops them;
// no objects can be created (nothing of the machine is touched).
#include "platform/script/vbscript/VbInterpreter.h"

#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace {

// Interrupts the run of the moment once it has taken RunMs.
class TStopper {
public:
    static constexpr int RunMs = 50;

    TStopper() : FThread([this] { Loop(); }) { FThread.detach(); }

    void Watch(vbscript::TInterpreter* Run)
    {
        std::lock_guard l(FLock);
        FRun = Run;
        FDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(RunMs);
    }
    void Stop()
    {
        std::lock_guard l(FLock);
        FRun = nullptr;
    }

private:
    void Loop()
    {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::lock_guard l(FLock);
            if (FRun && std::chrono::steady_clock::now() >= FDeadline)
                FRun->Interrupt();
        }
    }

    std::mutex FLock;
    vbscript::TInterpreter* FRun = nullptr;
    std::chrono::steady_clock::time_point FDeadline;
    std::thread FThread;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static TStopper* stopper = new TStopper;
    const QString code = QString::fromUtf8(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    vbscript::TInterpreter run;
    stopper->Watch(&run);
    try {
        run.AddCode(code);
        run.Run(QStringLiteral("Main"), {});
    } catch (const vbscript::EVbError&) {
    } catch (const vbscript::ETimeOut&) {
    }
    stopper->Stop();
    return 0;
}
