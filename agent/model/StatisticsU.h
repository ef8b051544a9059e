#pragma once
// The agent's statistics object, created with the agent user. What it gathers comes with the
// statistics window; the session only creates and frees it.

#include "QxCommon/SystemU.h"

class TStatistics : public TObject {
public:
    TStatistics() = default;
    QString ClassName() const override { return QStringLiteral("TStatistics"); }
};
