#pragma once
// Two empty registry hives in a scratch folder, in force (IXO_REGISTRY_HKLM / IXO_REGISTRY_HKCU)
// for the fixture's lifetime, so a test never touches the real settings.

#include "testsupport/TestSupport.h"

#include <QFile>

class TTempHives {
public:
    TTempHives()
        : FHklm("IXO_REGISTRY_HKLM", QFile::encodeName(FDir.path(QStringLiteral("HKLM.reg"))))
        , FHkcu("IXO_REGISTRY_HKCU", QFile::encodeName(FDir.path(QStringLiteral("HKCU.reg"))))
    {
    }
    QString HklmPath() const { return FDir.path(QStringLiteral("HKLM.reg")); }
    QString HkcuPath() const { return FDir.path(QStringLiteral("HKCU.reg")); }
    QString Folder() const { return FDir.path(); }
    QString Path(const QString& Name) const { return FDir.path(Name); }

private:
    ixotest::TempFolder FDir;
    ixotest::ScopedEnv FHklm;
    ixotest::ScopedEnv FHkcu;
};
