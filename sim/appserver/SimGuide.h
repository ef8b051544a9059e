#pragma once
// The guide search's result codes on the simulated server: a deleted guide answers 2, a disabled
// one 4, a value at a key position the guide does not have 3 (no rows with any of them).

#include "sim/appserver/SimMethods.h"

#include <QString>
#include <QVariantMap>

namespace simappserver
{

class TSimAppServerDb;

// Marks guide GuideId (of every agent) enabled or not, deleted or not.
void SetGuideMarks(TSimAppServerDb& Db, int GuideId, bool Enabled, bool Deleted);

// The guide search's check: false for other providers. Otherwise Code is the search's result code
// and, for a code other than 0, Sql a query with no rows.
bool CheckGuideProvider(const QString& Provider, TSimCall& Call, const QVariantMap& Bind, QString& Sql, int& Code);

} // namespace simappserver
