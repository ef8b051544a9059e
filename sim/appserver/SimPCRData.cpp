/*
 * Holds SQL text for the outbound records kept for an agent: two tables, a stored query that joins
 * them to outbound_records, and sample rows. Both scripts can run again on a filled database.
 */
#include "sim/appserver/SimPCRData.h"

namespace simappserver
{

// The key pairs record and campaign, so one record id can have a separate state in each campaign.
const char* const SimPCRSchema = R"SQL(
CREATE TABLE IF NOT EXISTS outbound_record_states(record_id TEXT NOT NULL, campaign_name TEXT NOT NULL,
  status TEXT, PRIMARY KEY(record_id, campaign_name));
CREATE TABLE IF NOT EXISTS outbound_campaigns(campaign_name TEXT PRIMARY KEY, gui_description TEXT);
)SQL";

// Quotes are doubled because the query is itself an SQL string. The left joins keep records
// without a campaign or state row: r3 has no state, so it reads 'inactive' for agent2.
const char* const SimPCRSeed = R"SQL(
INSERT OR IGNORE INTO providers(name, sql, user_param) VALUES
  ('OutboundCampaignGetPCRByAgentProvider',
   'SELECT r.campaign_name, COALESCE(c.gui_description, r.campaign_name) AS campaign_gui_description,
      COALESCE(s.status, ''inactive'') AS outboundRecordStatus, r.record_id AS outboundRecordId,
      r.start_time AS dateTimeStart, COALESCE(r.comment, '''') AS comment
    FROM outbound_records r
      LEFT JOIN outbound_campaigns c ON c.campaign_name = r.campaign_name
      LEFT JOIN outbound_record_states s ON s.record_id = r.record_id AND s.campaign_name = r.campaign_name
    WHERE r.agent_name = @agent_name ORDER BY r.rowid', '@agent_name');
INSERT OR IGNORE INTO provider_params(provider, position, name, type) VALUES
  ('OutboundCampaignGetPCRByAgentProvider', 1, '@agent_name', 'text');
INSERT OR IGNORE INTO outbound_campaigns(campaign_name, gui_description) VALUES
  ('Spring', 'Spring campaign'), ('Winter', 'Winter offer');
INSERT OR IGNORE INTO outbound_records(record_id, campaign_name, agent_name, start_time, comment) VALUES
  ('r2', 'Winter', 'agent1', '20240305 09:30:00', 'Call after lunch'),
  ('r3', 'Spring', 'agent2', '20240302 08:00:00', 'Not ours');
INSERT OR IGNORE INTO outbound_record_states(record_id, campaign_name, status) VALUES ('r2', 'Winter', 'active');
)SQL";

} // namespace simappserver
