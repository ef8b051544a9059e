/*
 * Seeds queues and skills in two layers, a fixed set and a generated set of a chosen size, and
 * reads queue figures back. A queue is spread over three tables: its domain, its area object and
 * the status row of agent1, joined by the queue's name. SeedCompetence writes both layers, and
 * DomainStatusFigure later answers from the status rows alone.
 */
#include "sim/appserver/SimCompetenceData.h"

#include "sim/appserver/SimAppServerDb.h"

namespace simappserver
{

namespace
{

// The domains are skipped singly on a key conflict. The area objects and status rows hang on
// "d_sales_call" alone: if it is present in a table, none of that table's rows are added, so a new
// row in these lists doesn't reach a database seeded earlier.
const char* const CompetenceSeed = R"SQL(
INSERT OR IGNORE INTO domains(domain_name, orgarea_name, gui_description, media, direction,
  distribution, inquiry_info_text, inquiry_show, dynamic_domain, threshold1, threshold2,
  place_in_q_escalation, is_deleted) VALUES
  ('d_sales_call', 'Root', 'Order desk', 'call', 'incoming', 'push', 'Orders by phone', 1, 'static', 30, 60, 1, 0),
  ('d_sales_mail', 'Root', 'Order mail', 'email', 'incoming', 'push', 'Orders by mail', 1, 'static', 0, 0, 0, 0),
  ('d_sales_chat', 'Root', 'Order chat', 'chat', 'incoming', 'push', 'Orders on the web', 1, 'static', 0, 0, 0, 0),
  ('d_sales_list', 'Root', 'Call-back list', 'call', 'incoming', 'pull', 'Customers to call back', 1, 'static',
   0, 0, 0, 0);
INSERT INTO area_objects(orgarea_name, object_class_name, object_name, gui_description, subarea_name)
  SELECT * FROM (VALUES
    ('Root', 'domain', 'd_sales_call', 'Order desk', 'Sales'),
    ('Root', 'domain', 'd_sales_mail', 'Order mail', 'Sales'),
    ('Root', 'domain', 'd_sales_chat', 'Order chat', 'Sales'),
    ('Root', 'domain', 'd_sales_list', 'Call-back list', 'Sales'),
    ('Root', 'skill', 'sk_de', 'German', 'Sales'),
    ('Root', 'skill', 'sk_billing', 'Billing questions', 'Sales'))
  WHERE NOT EXISTS (SELECT 1 FROM area_objects WHERE object_name = 'd_sales_call');
INSERT INTO domain_status(agent_name, domain_name, domain_desc, agent_logged_in, agents_nonpaused,
  agents_ready, contacts_in_domain, camp_records_pcr_dialer_total, direction, distribution, media,
  s_lev1_fulfilled, s_lev2_fulfilled, eqt, longest_q_time, campaign_status)
  SELECT * FROM (VALUES
    ('agent1', 'd_sales_call', 'Order desk', 1, 4, 2, 3, 0, 'incoming', 'push', 'call', 1, 1, 75, 140, NULL),
    ('agent1', 'd_sales_mail', 'Order mail', 1, 2, 2, 12, 0, 'incoming', 'push', 'email', 1, 0, 3900, 7200, NULL),
    ('agent1', 'd_sales_chat', 'Order chat', 1, 1, 0, 0, 0, 'incoming', 'push', 'chat', 1, 1, 0, 0, NULL),
    ('agent1', 'd_sales_list', 'Call-back list', 1, 3, 1, 5, 0, 'incoming', 'pull', 'call', 1, 1, 600, 900, NULL))
  WHERE NOT EXISTS (SELECT 1 FROM domain_status WHERE domain_name = 'd_sales_call');
)SQL";

// N generated queues and skills (names "q0001" and "sk0001" upward).
QString GeneratedSeed(int Queues)
{
    // Here each area object and status row has its own guard, so a call with 10 and later one with
    // 15 adds numbers 11 to 15. The media and distribution cases stand twice, for the domain and
    // for its status row, and must stay alike. Queue 30 is a call queue (30 % 3 = 0) and a pull
    // queue (30 % 5 = 0), with 30 % 7 = 2 contacts and an estimated time of 1110 % 900 = 210. One
    // arg call fills "%1" in all three statements.
    return QStringLiteral(R"SQL(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT OR IGNORE INTO domains(domain_name, orgarea_name, gui_description, media, direction, distribution,
  inquiry_info_text, inquiry_show, dynamic_domain, threshold1, threshold2, place_in_q_escalation, is_deleted)
  SELECT printf('q%04d', i), 'Root', printf('Queue %04d', i),
    CASE i % 3 WHEN 0 THEN 'call' WHEN 1 THEN 'email' ELSE 'chat' END, 'incoming',
    CASE WHEN i % 5 = 0 THEN 'pull' ELSE 'push' END, printf('Generated queue number %d', i), 1, 'static', 0, 0, 0, 0
  FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT INTO area_objects(orgarea_name, object_class_name, object_name, gui_description, subarea_name)
  SELECT 'Root', 'domain', printf('q%04d', i), printf('Queue %04d', i), 'Sales' FROM n
  WHERE NOT EXISTS (SELECT 1 FROM area_objects WHERE object_name = printf('q%04d', i))
  UNION ALL
  SELECT 'Root', 'skill', printf('sk%04d', i), printf('Skill %04d', i), 'Sales' FROM n
  WHERE NOT EXISTS (SELECT 1 FROM area_objects WHERE object_name = printf('sk%04d', i));
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT INTO domain_status(agent_name, domain_name, domain_desc, agent_logged_in, agents_nonpaused,
  agents_ready, contacts_in_domain, camp_records_pcr_dialer_total, direction, distribution, media,
  s_lev1_fulfilled, s_lev2_fulfilled, eqt, longest_q_time, campaign_status)
  SELECT 'agent1', printf('q%04d', i), printf('Queue %04d', i), 0, i % 5, i % 3, i % 7, 0, 'incoming',
    CASE WHEN i % 5 = 0 THEN 'pull' ELSE 'push' END, CASE i % 3 WHEN 0 THEN 'call' WHEN 1 THEN 'email' ELSE 'chat' END,
    1, 1, (i * 37) % 900, 0, NULL
  FROM n WHERE NOT EXISTS (SELECT 1 FROM domain_status WHERE domain_name = printf('q%04d', i));
)SQL")
        .arg(Queues);
}

} // namespace

// The fixed rows are written whatever Queues is. The test below is needed because the recursion
// starts with row 1 unconditionally, so a count of 0 would still make one queue and one skill.
void SeedCompetence(TSimAppServerDb& Db, int Queues)
{
    Db.Exec(QString::fromUtf8(CompetenceSeed));
    if (Queues > 0)
        Db.Exec(GeneratedSeed(Queues));
}

std::optional<int> DomainStatusFigure(TSimAppServerDb& Db, const QString& Domain, const QString& Figure)
{
    // A column or expression can't be bound as a parameter, so it is chosen from fixed texts here,
    // and just the domain's name is bound. An unknown figure leaves before the database is asked.
    QString column;
    if (Figure == QLatin1StringView("numberOfAvailableAgents"))
        column = QStringLiteral("agents_nonpaused");
    else if (Figure == QLatin1StringView("estQueueTime"))
        column = QStringLiteral("eqt");
    else if (Figure == QLatin1StringView("estQueuePosition"))
        column = QStringLiteral("contacts_in_domain + 1");
    else
        return std::nullopt;
    // Several agents may have a row for the same queue; the order makes the answer come from the
    // first agent by name each time. With 3 contacts waiting, the position is 4.
    const TSimResult r = Db.Query(QStringLiteral("SELECT %1 FROM domain_status WHERE domain_name = @domain "
                                                 "ORDER BY agent_name LIMIT 1")
                                      .arg(column),
                                  {{QStringLiteral("@domain"), Domain}});
    // A NULL figure counts as no figure, and NULL + 1 is NULL too, so the position follows the
    // same rule.
    if (r.Rows.empty() || r.Rows[0].isEmpty() || r.Rows[0][0].isNull())
        return std::nullopt;
    return r.Rows[0][0].toInt();
}

} // namespace simappserver
