#pragma once
// Scratch settings and a "Telephony" log at level Debug for the test thread, which stands in for
// the telephony port thread: every machine started meanwhile joins it, so a test can read what
// the telephony threads wrote.

#include "agent/telephony/QxFsmU.h"

#include "QxCommon/LogU.h"
#include "platform/registry/tests/TempHives.h"

#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>

#include <memory>

class TTelephonyLogCapture {
public:
    TTelephonyLogCapture()
    {
        QDir().mkpath(FHives.Path(QStringLiteral("appdata/Ixo")));
        FMaster = std::make_unique<TQxMasterLogger>(QStringLiteral("Vazad"));
        FMaster->SetVazad(QStringLiteral("agent1"));
        FMaster->SetShutdownPassDelayMs(5);
        FLog = FMaster->CreateLog(QStringLiteral("Telephony"));
        FStarted = FLog->InitLogToFile(QStringLiteral("Debug"), 2, 100000, FHives.Path(QStringLiteral("logs")));
        SetTelePortThreadId(TQxMasterLogger::CurrentThreadId());
    }
    ~TTelephonyLogCapture()
    {
        SetTelePortThreadId(0);
        FMaster.reset();
    }

    bool Started() const { return FStarted; }
    QString Text() const
    {
        QFile f(FLog->FileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    TTempHives FHives;
    ixotest::ScopedEnv FAppData{"APPDATA", FHives.Path(QStringLiteral("appdata")).toUtf8()};
    std::unique_ptr<TQxMasterLogger> FMaster;
    TQxLogger* FLog = nullptr;
    bool FStarted = false;
};
