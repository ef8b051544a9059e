/*
 * Fills the agent overview and the campaign records with generated rows, each made by one SQL
 * script that counts from 1 to Count in a recursive query. The columns are worked out from the row
 * number by remainders, so the same arguments give the same data. Text arguments are put into the
 * script as quoted literals, through Literal.
 */
#include "sim/appserver/SimCampaignLoad.h"

#include "sim/appserver/SimAppServerDb.h"

namespace simappserver
{

namespace
{

// Doubling the quotes keeps the text one SQL literal: O'Brien becomes 'O''Brien'.
QString Literal(QString Text)
{
    return QLatin1Char('\'') + Text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

void GenerateOverviewAgents(TSimAppServerDb& Db, int Count, const QString& Agent)
{
    // The recursion yields row 1 before it tests the count, so 0 would still add a row.
    if (Count <= 0)
        return;
    // Row 21 is ready (21 % 3 = 0), on the queue level (21 % 5 = 1), unregistered (21 % 7 = 0) and
    // in "Sales" (odd). The remainders need the blank after the percent sign, as "%3" would be a
    // placeholder for arg. An agent without an area row lands in "Root".
    Db.Exec(QStringLiteral(
                "INSERT INTO agent_overview(orgarea_name, agent_name, first_name, last_name, agent_status, worklevel,"
                "  logged_in_call_inc_push, logged_in_call_camp_dialer, presence_type_id, presence_comment,"
                "  presence_stop_time, presence_stop_time_passed, presence_stop_time_other_day, is_registered,"
                "  custom_worklevel_name, custom_worklevel_gui_desc, subarea_name, groups, skills, domains)"
                " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                " SELECT COALESCE((SELECT orgarea_name FROM agents WHERE name = %2), 'Root'),"
                "  printf('load%05d', i), 'First' || i, 'Last' || i,"
                "  CASE i % 3 WHEN 0 THEN 'ready' WHEN 1 THEN 'paused' ELSE 'busy' END,"
                "  CASE WHEN i % 5 = 0 THEN 'private' ELSE 'queue' END,"
                "  CASE WHEN i % 5 = 0 THEN 0 ELSE 1 END, i % 2,"
                "  CASE WHEN i % 11 = 0 THEN 1 WHEN i % 3 = 1 THEN 2 ELSE 0 END,"
                "  CASE WHEN i % 11 = 0 THEN 'Back soon' END,"
                "  CASE WHEN i % 11 = 0 THEN '20200101 13:30:00' END, CASE WHEN i % 11 = 0 THEN 1 ELSE 0 END, 0,"
                "  CASE WHEN i % 7 = 0 THEN 0 ELSE 1 END,"
                "  CASE WHEN i % 5 = 0 THEN 'cwlPrivate' ELSE 'cwlQueue' END,"
                "  CASE WHEN i % 5 = 0 THEN 'Private' ELSE 'Queue' END,"
                "  CASE WHEN i % 2 = 0 THEN 'Support' ELSE 'Sales' END, 'g_front', 'sk_en', 'd_support'"
                " FROM n")
                .arg(Count)
                .arg(Literal(Agent)));
}

void GeneratePCRRecords(TSimAppServerDb& Db, int Count, const QDateTime& From, int SpacingMinutes,
                        const QString& Agent)
{
    if (Count <= 0)
        return;
    // SQLite's strftime reads a date with dashes, not the compact form the table stores; the query
    // converts it.
    const QString from = Literal(From.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // With a spacing of 120, row 3 starts 240 minutes after From. The second statement takes the
    // number back out of the id, so "g00014" gives 14 and is active. Agent and start go into one
    // arg call, which keeps a "%3" inside the agent's name from being replaced.
    Db.Exec(QStringLiteral(
                "INSERT INTO outbound_records(record_id, campaign_name, agent_name, start_time, comment)"
                " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                " SELECT printf('g%05d', i), CASE i % 2 WHEN 0 THEN 'Spring' ELSE 'Winter' END, %2,"
                "  strftime('%Y%m%d %H:%M:%S', %3, '+' || ((i - 1) * %4) || ' minutes'),"
                "  'Generated record ' || i FROM n;"
                "INSERT OR REPLACE INTO outbound_record_states(record_id, campaign_name, status)"
                " SELECT record_id, campaign_name, 'active' FROM outbound_records"
                " WHERE record_id LIKE 'g%' AND CAST(substr(record_id, 2) AS INTEGER) % 7 = 0")
                .arg(Count)
                .arg(Literal(Agent), from)
                .arg(SpacingMinutes));
}

} // namespace simappserver
