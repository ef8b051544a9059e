#pragma once
// Generated load for the campaign windows (the program's --agents and --records, the benchmarks):
// many agents in the status overview of agent1's area and many personal campaign records.

#include <QDateTime>
#include <QString>

namespace simappserver
{
class TSimAppServerDb;

// Adds Count rows to the status overview of Agent's area: "load00001" ... with first and last
// names, statuses ready/paused/busy in turn, every fifth private, every seventh unregistered,
// every eleventh with a presence stop time, in the sub-areas "Support" and "Sales", the group
// "g_front" and the domain "d_support".
void GenerateOverviewAgents(TSimAppServerDb& Db, int Count, const QString& Agent = QStringLiteral("agent1"));

// Adds Count personal campaign records of Agent ("g00001" ...), in the campaigns "Spring" and
// "Winter" in turn, starting at From and every Spacing minutes after it, with comments; every
// seventh is active.
void GeneratePCRRecords(TSimAppServerDb& Db, int Count, const QDateTime& From, int SpacingMinutes = 120,
                        const QString& Agent = QStringLiteral("agent1"));

} // namespace simappserver
