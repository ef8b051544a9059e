#pragma once
// A master logger whose log for the test thread ("AgentGUI" unless named) writes at level Debug
// into a scratch folder, with scratch settings, so a test can read what was logged.

#include "QxCommon/LogU.h"

#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>

#include <memory>

class TLogCapture {
public:
    explicit TLogCapture(const QString& Module = QStringLiteral("AgentGUI"))
    {
        QDir().mkpath(FTemp.path(QStringLiteral("appdata/Ixo")));
        FMaster = std::make_unique<TQxMasterLogger>(QStringLiteral("Vazad"));
        FMaster->SetVazad(QStringLiteral("agent1"));
        FMaster->SetShutdownPassDelayMs(5);
        FLog = FMaster->CreateLog(Module);
        FStarted = FLog->InitLogToFile(QStringLiteral("Debug"), 2, 100000, FTemp.path(QStringLiteral("logs")));
    }
    ~TLogCapture() { FMaster.reset(); }

    bool Started() const { return FStarted; }
    QString Text() const
    {
        QFile f(FLog->FileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    ixotest::TempFolder FTemp;
    ixotest::ScopedEnv FAppData{"APPDATA", FTemp.path(QStringLiteral("appdata")).toUtf8()};
    ixotest::ScopedEnv FHkcu{"IXO_REGISTRY_HKCU", FTemp.path(QStringLiteral("HKCU.reg")).toUtf8()};
    ixotest::ScopedEnv FHklm{"IXO_REGISTRY_HKLM", FTemp.path(QStringLiteral("HKLM.reg")).toUtf8()};
    std::unique_ptr<TQxMasterLogger> FMaster;
    TQxLogger* FLog = nullptr;
    bool FStarted = false;
};
