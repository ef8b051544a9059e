/*
 * Holds the SQL that creates and fills the agents' statistics tables and registers three providers
 * that read them, plus a function that logs the calls of chosen providers. The schema has to run
 * before the seed, and the tables providers and provider_params must exist by then, as the seed
 * writes to them too. The seed puts one provider name into recorded_providers; RecordProviderCall
 * looks names up there and adds a provider_calls row on a hit, so which providers are logged is
 * decided by data, not code.
 */
#include "sim/appserver/SimStatisticsData.h"

#include "sim/appserver/SimAppServerDb.h"

#include <QStringList>

namespace simappserver
{

// agent_statistics has no unique key, so an agent may have several rows; its provider returns them
// by rowid, which puts the latest insert last. In agent_overview a null subarea_name means the
// agent is in no sub-area. The columns groups, skills and domains hold names joined by commas
// without spaces, '' for none; they are NOT NULL because a null would turn the provider's list
// search into null and drop the row whenever that filter is set. The "passed" and "other day"
// flags are stored as given, not worked out from presence_stop_time. IF NOT EXISTS leaves an
// existing table as it is, so a new column does not reach an old database.
const char* const SimStatisticsSchema = R"SQL(
CREATE TABLE IF NOT EXISTS agent_statistics(agent_name TEXT NOT NULL,
  time_since_worklevel_change INTEGER DEFAULT 0, sum_time_worklevel_q INTEGER DEFAULT 0,
  sum_time_worklevel_i INTEGER DEFAULT 0, sum_time_worklevel_p INTEGER DEFAULT 0,
  calls_made_errand INTEGER DEFAULT 0, calls_made_no_errand INTEGER DEFAULT 0,
  calls_ans_errand INTEGER DEFAULT 0, calls_ans_no_errand INTEGER DEFAULT 0,
  ivr_calls_requeued_all INTEGER DEFAULT 0, ivr_calls_closed INTEGER DEFAULT 0,
  calls_no_errand_requeued INTEGER DEFAULT 0, errand_time_ivr_calls INTEGER DEFAULT 0,
  errand_time_consult_agent INTEGER DEFAULT 0,
  inc_emails_ans INTEGER DEFAULT 0, inc_emails_requeued_all INTEGER DEFAULT 0,
  inc_emails_requeued_ans INTEGER DEFAULT 0, inc_emails_closed INTEGER DEFAULT 0,
  errand_time_inc_emails INTEGER DEFAULT 0, inc_chats_ans INTEGER DEFAULT 0,
  inc_chats_requeued_all INTEGER DEFAULT 0, inc_chats_requeued_ans INTEGER DEFAULT 0,
  inc_chats_closed INTEGER DEFAULT 0, errand_time_inc_chats INTEGER DEFAULT 0,
  errand_time_callb_calls INTEGER DEFAULT 0, callb_calls_made INTEGER DEFAULT 0,
  callb_calls_requeued INTEGER DEFAULT 0, errand_time_camp_calls INTEGER DEFAULT 0);
CREATE TABLE IF NOT EXISTS agent_campaign_statistics(agent_name TEXT NOT NULL, campaign_name TEXT NOT NULL,
  campaign_gui_description TEXT, camp_calls_made_agent INTEGER DEFAULT 0, camp_calls_requeued INTEGER DEFAULT 0,
  camp_records_feedback_close INTEGER DEFAULT 0, camp_records_feedback_declined INTEGER DEFAULT 0,
  camp_records_feedback_inapplic INTEGER DEFAULT 0);
CREATE TABLE IF NOT EXISTS agent_overview(orgarea_name TEXT NOT NULL, agent_name TEXT NOT NULL,
  first_name TEXT, last_name TEXT, agent_status TEXT, worklevel TEXT,
  logged_in_call_inc_push INTEGER DEFAULT 0, logged_in_call_inc_pull INTEGER DEFAULT 0,
  logged_in_call_out_push INTEGER DEFAULT 0, logged_in_call_out_pull INTEGER DEFAULT 0,
  logged_in_email_inc_push INTEGER DEFAULT 0, logged_in_email_inc_pull INTEGER DEFAULT 0,
  logged_in_call_inc_inquiry INTEGER DEFAULT 0, logged_in_call_camp_push INTEGER DEFAULT 0,
  logged_in_call_camp_pull INTEGER DEFAULT 0, logged_in_call_camp_dialer INTEGER DEFAULT 0,
  logged_in_chat_inc_push INTEGER DEFAULT 0, logged_in_chat_inc_pull INTEGER DEFAULT 0,
  presence_type_id INTEGER DEFAULT 0, presence_comment TEXT, presence_stop_time TEXT,
  presence_stop_time_passed INTEGER DEFAULT 0, presence_stop_time_other_day INTEGER DEFAULT 0,
  is_registered INTEGER DEFAULT 1, custom_worklevel_name TEXT, custom_worklevel_gui_desc TEXT,
  subarea_name TEXT, groups TEXT NOT NULL DEFAULT '', skills TEXT NOT NULL DEFAULT '',
  domains TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS recorded_providers(name TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS provider_calls(id INTEGER PRIMARY KEY, provider TEXT NOT NULL, params TEXT NOT NULL);
)SQL";

// Quotes inside the provider texts are doubled because each query is itself an SQL string literal.
// In the status overview a null name filter lets every row through. Lists are searched with commas
// round both sides: skills 'sk_en,sk_sv' become ',sk_en,sk_sv,', where ',sk_sv,' is found at 7 but
// ',sk_s,' is not. COALESCE keeps rows with a null worklevel, which a bare <> would drop. The two
// agent_statistics inserts depend on their order: on an empty table the first makes the count 1,
// which lets the second in; on the next run the count is 2 and neither adds a row.
const char* const SimStatisticsSeed = R"SQL(
INSERT OR IGNORE INTO providers(name, sql, user_param) VALUES
  ('RealGetAgentStatusByAgentProvider',
   'SELECT time_since_worklevel_change, sum_time_worklevel_q, sum_time_worklevel_i, sum_time_worklevel_p,
      calls_made_errand, calls_made_no_errand, calls_ans_errand, calls_ans_no_errand, ivr_calls_requeued_all,
      ivr_calls_closed, calls_no_errand_requeued, errand_time_ivr_calls, errand_time_consult_agent,
      inc_emails_ans, inc_emails_requeued_all, inc_emails_requeued_ans, inc_emails_closed,
      errand_time_inc_emails, inc_chats_ans, inc_chats_requeued_all, inc_chats_requeued_ans, inc_chats_closed,
      errand_time_inc_chats, errand_time_callb_calls, callb_calls_made, callb_calls_requeued,
      errand_time_camp_calls
    FROM agent_statistics WHERE agent_name = @active_user ORDER BY rowid', '@active_user'),
  ('RealGetAgentCampaignStatusByAgentProvider',
   'SELECT campaign_name, campaign_gui_description, camp_calls_made_agent, camp_calls_requeued,
      camp_records_feedback_close, camp_records_feedback_declined, camp_records_feedback_inapplic
    FROM agent_campaign_statistics WHERE agent_name = @active_user ORDER BY rowid', '@active_user'),
  ('RealGetAllAgentStatusByAgentProvider',
   'SELECT o.agent_name, o.first_name, o.last_name, o.agent_status, o.worklevel, o.logged_in_call_inc_push,
      o.logged_in_call_inc_pull, o.logged_in_call_out_push, o.logged_in_call_out_pull, o.logged_in_email_inc_push,
      o.logged_in_email_inc_pull, o.logged_in_call_inc_inquiry, o.logged_in_call_camp_push,
      o.logged_in_call_camp_pull, o.logged_in_call_camp_dialer, o.logged_in_chat_inc_push,
      o.logged_in_chat_inc_pull, o.presence_type_id, o.presence_comment, o.presence_stop_time,
      o.presence_stop_time_passed, o.presence_stop_time_other_day, o.is_registered, o.custom_worklevel_name,
      o.custom_worklevel_gui_desc
    FROM agent_overview o
    WHERE o.orgarea_name = (SELECT orgarea_name FROM agents WHERE name = @agent_name)
      AND (@subarea_name IS NULL OR o.subarea_name = @subarea_name
        OR (@subarea_name = ''*NoSubs*'' AND o.subarea_name IS NULL))
      AND (@domain_name IS NULL OR instr('','' || o.domains || '','', '','' || @domain_name || '','') > 0)
      AND (@group_name IS NULL OR instr('','' || o.groups || '','', '','' || @group_name || '','') > 0)
      AND (@skill_name IS NULL OR instr('','' || o.skills || '','', '','' || @skill_name || '','') > 0)
      AND (@include_unregistered = 1 OR o.is_registered = 1)
      AND (@include_worklevel_private = 1 OR COALESCE(o.worklevel, '''') <> ''private'')
    ORDER BY o.rowid', '@agent_name');
INSERT OR IGNORE INTO provider_params(provider, position, name, type) VALUES
  ('RealGetAgentStatusByAgentProvider', 1, '@active_user', 'text'),
  ('RealGetAgentCampaignStatusByAgentProvider', 1, '@active_user', 'text'),
  ('RealGetAllAgentStatusByAgentProvider', 1, '@agent_name', 'text'),
  ('RealGetAllAgentStatusByAgentProvider', 2, '@subarea_name', 'text'),
  ('RealGetAllAgentStatusByAgentProvider', 3, '@domain_name', 'text'),
  ('RealGetAllAgentStatusByAgentProvider', 4, '@group_name', 'text'),
  ('RealGetAllAgentStatusByAgentProvider', 5, '@skill_name', 'text'),
  ('RealGetAllAgentStatusByAgentProvider', 6, '@include_worklevel_private', 'integer'),
  ('RealGetAllAgentStatusByAgentProvider', 7, '@include_unregistered', 'integer');
INSERT OR IGNORE INTO recorded_providers(name) VALUES ('RealGetAllAgentStatusByAgentProvider');
-- Two rows for agent1: the last one counts.
INSERT INTO agent_statistics(agent_name, time_since_worklevel_change, sum_time_worklevel_q)
  SELECT 'agent1', 1, 1 WHERE NOT EXISTS (SELECT 1 FROM agent_statistics);
INSERT INTO agent_statistics(agent_name, time_since_worklevel_change, sum_time_worklevel_q, sum_time_worklevel_i,
  sum_time_worklevel_p, calls_made_errand, calls_made_no_errand, calls_ans_errand, calls_ans_no_errand,
  ivr_calls_requeued_all, ivr_calls_closed, calls_no_errand_requeued, errand_time_ivr_calls,
  errand_time_consult_agent, inc_emails_ans, inc_emails_requeued_all, inc_emails_requeued_ans, inc_emails_closed,
  errand_time_inc_emails, inc_chats_ans, inc_chats_requeued_all, inc_chats_requeued_ans, inc_chats_closed,
  errand_time_inc_chats, errand_time_callb_calls, callb_calls_made, callb_calls_requeued, errand_time_camp_calls)
  SELECT 'agent1', 754, 90000, 3600, 125, 3, 4, 2, 6, 1, 5, 2, 5, 0, 7, 1, 2, 6, 3725, 8, 2, 1, 7, 900, 400, 4, 1,
    1800
  WHERE (SELECT COUNT(*) FROM agent_statistics) = 1;
-- Out of display-name order.
INSERT INTO agent_campaign_statistics(agent_name, campaign_name, campaign_gui_description, camp_calls_made_agent,
  camp_calls_requeued, camp_records_feedback_close, camp_records_feedback_declined, camp_records_feedback_inapplic)
  SELECT * FROM (VALUES ('agent1', 'Winter', 'Winter offer', 10, 1, 3, 1, 2),
                        ('agent1', 'Spring', 'Spring campaign', 5, 2, 1, 3, 0))
  WHERE NOT EXISTS (SELECT 1 FROM agent_campaign_statistics);
INSERT INTO agent_overview(orgarea_name, agent_name, first_name, last_name, agent_status, worklevel,
  logged_in_call_inc_push, presence_type_id, presence_comment, presence_stop_time, presence_stop_time_passed,
  presence_stop_time_other_day, is_registered, custom_worklevel_name, custom_worklevel_gui_desc, subarea_name,
  groups, skills, domains)
  SELECT * FROM (VALUES
    ('Root', 'aberg', 'Anna', 'Berg', 'ready', 'queue', 1, 0, NULL, NULL, 0, 0, 1, 'cwlQueue', 'Queue',
     'Support', 'g_front', 'sk_en', 'd_support'),
    ('Root', 'bnord', 'Bo', 'Nord', 'paused', 'queue', 1, 0, NULL, NULL, 0, 0, 1, 'cwlQueue', 'Queue',
     'Sales', 'g_front', 'sk_en,sk_sv', 'd_support'),
    ('Root', 'clund', 'Cecilia', 'Lund', 'paused', 'private', 0, 1, 'Back after lunch', '20200101 13:30:00', 1, 0,
     1, 'cwlPrivate', 'Private', 'Support', 'g_back', '', ''),
    ('Root', 'dek', 'David', 'Ek', '', 'private', 0, 0, NULL, NULL, 0, 0, 0, NULL, NULL, NULL, 'g_back', '', ''))
  WHERE NOT EXISTS (SELECT 1 FROM agent_overview);
)SQL";

// Params is the map of the call's parameters, and its keys are written as they stand, so they
// carry the "@" only if the caller's map does. A parameter that is not in the map leaves no trace
// in the record, while one that is there with a null value is written as NULL. Nothing is
// returned, so a caller cannot tell whether the call was recorded.
void RecordProviderCall(TSimAppServerDb& Db, const QString& Provider, const QVariantMap& Params)
{
    // The query yields 1 for a listed provider and no row otherwise, which reads as null. The
    // table is asked on each call, so adding or deleting a name takes effect at once, without a
    // restart.
    if (Db.Scalar(QStringLiteral("SELECT 1 FROM recorded_providers WHERE name = @n"),
                  {{QStringLiteral("@n"), Provider}})
            .isNull())
        return;
    QStringList pairs;
    // QVariantMap iterates in key order, which makes the text the same whatever order the
    // parameters were set in. For example @domain_name = null and @agent_name = "agent1" give
    // "@agent_name=agent1; @domain_name=NULL". A string value "NULL" would look the same as a null
    // one.
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        pairs << it.key() + QLatin1Char('=') +
                     (it.value().isNull() ? QStringLiteral("NULL") : it.value().toString());
    // The id is left out, so SQLite assigns it as the table's integer primary key; with no rows
    // deleted, the ids rise in the order of the calls. The values are bound, so quotes in a
    // parameter need no escaping.
    Db.Query(QStringLiteral("INSERT INTO provider_calls(provider, params) VALUES (@p, @v)"),
             {{QStringLiteral("@p"), Provider}, {QStringLiteral("@v"), pairs.join(QStringLiteral("; "))}});
}

} // namespace simappserver
