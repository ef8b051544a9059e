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

// N generated records of guide 4 (ids from 100000) for the benchmark: record i has the first
// key's value "e" + i % 10 and the third's "m" + i % 2, its title "Headline i", with " lamp" when
// i % 200 < 30; so "e0", "m0" and the free text "lamp" find 300 of 20,000.
void GenerateGuideRecords(TSimAppServerDb& Db, int N);

// The guide search's check: false for other providers. Otherwise Code is the search's result code
// and, for a code other than 0, Sql a query with no rows.
bool CheckGuideProvider(const QString& Provider, TSimCall& Call, const QVariantMap& Bind, QString& Sql, int& Code);

} // namespace simappserver
