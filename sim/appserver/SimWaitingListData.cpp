/*
 * Holds the SQL for the columns of the agents' waiting lists: one set per agent and queue, and one
 * merged set whose keys depend on the contact's source type. The schema also registers the three
 * providers that read these tables, so providers and provider_params must exist before it runs;
 * the seed comes after it and also needs client_params.
 */
#include "sim/appserver/SimWaitingListData.h"

namespace simappserver {

// The providers return rows in insertion order, not by pos, so a reader that needs column order
// has to use pos. The merged layout is split: merged_wl_cols gives each position's width once,
// merged_wl_keys says what a source type shows there, and pos links the two.
const char* const SimWaitingListSchema = R"SQL(
CREATE TABLE IF NOT EXISTS wl_columns(
  agent_name TEXT NOT NULL, domain_name TEXT NOT NULL, udata_key TEXT, gui_description TEXT,
  pos INTEGER NOT NULL, width INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS merged_wl_cols(agent_name TEXT NOT NULL, pos INTEGER NOT NULL, width INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS merged_wl_keys(
  agent_name TEXT NOT NULL, contact_source_type TEXT, pos INTEGER NOT NULL, udata_key TEXT, gui_description TEXT);
INSERT OR IGNORE INTO providers(name, sql, user_param) VALUES
  ('UdataGetQxAWLByWLProvider',
   'SELECT udata_key, gui_description, pos, width FROM wl_columns
    WHERE agent_name = @active_user AND domain_name = @domain_name ORDER BY rowid', '@active_user'),
  ('UdataGetQxAMergedWLColsByCurrentProvider',
   'SELECT pos, width FROM merged_wl_cols WHERE agent_name = @active_user ORDER BY rowid', '@active_user'),
  ('UdataGetQxAMergedWLByCurrentProvider',
   'SELECT contact_source_type, pos, udata_key, gui_description FROM merged_wl_keys
    WHERE agent_name = @active_user ORDER BY rowid', '@active_user');
INSERT OR IGNORE INTO provider_params(provider, position, name, type) VALUES
  ('UdataGetQxAWLByWLProvider', 1, '@active_user', 'text'),
  ('UdataGetQxAWLByWLProvider', 2, '@domain_name', 'text'),
  ('UdataGetQxAMergedWLColsByCurrentProvider', 1, '@active_user', 'text'),
  ('UdataGetQxAMergedWLByCurrentProvider', 1, '@active_user', 'text');
)SQL";

// Meant for a fresh database: the first three inserts have no guard and their tables no unique
// key, so a second run would double the rows. Source types need not fill each merged column:
// 'chat' has a key only for position 1 and 'campaign' only for position 2. The two threshold rows
// go in together or not at all, depending on whether thresholdCallback1 exists for any agent.
const char* const SimWaitingListSeed = R"SQL(
INSERT INTO wl_columns(agent_name, domain_name, udata_key, gui_description, pos, width) VALUES
  ('agent1', 'd_support', 'Errand', 'Errand', 1, 90),
  ('agent1', 'd_support', 'customerName', 'Customer', 2, 120),
  ('agent1', 'd_support', 'colourTime', 'Waited', 3, 30),
  ('agent1', 'd_support', 'Target', 'Queue', 4, 100),
  ('agent1', 'd_mail', 'emailRecvPreview', 'Preview', 1, 24),
  ('agent1', 'd_mail', 'workItem', 'Work item', 2, 24),
  ('agent1', 'd_mail', 'Errand', 'Errand', 3, 90);
INSERT INTO merged_wl_cols(agent_name, pos, width) VALUES ('agent1', 1, 90), ('agent1', 2, 120);
INSERT INTO merged_wl_keys(agent_name, contact_source_type, pos, udata_key, gui_description) VALUES
  ('agent1', 'ivr', 1, 'Errand', 'Errand'),
  ('agent1', 'ivr', 2, 'customerName', 'Customer'),
  ('agent1', 'emailserver', 1, 'Errand', 'Errand'),
  ('agent1', 'emailserver', 2, 'emailRecvPreview', 'Preview'),
  ('agent1', 'callback', 1, 'Errand', 'Errand'),
  ('agent1', 'campaign', 2, 'customerName', 'Customer'),
  ('agent1', 'chat', 1, 'Errand', 'Errand');
INSERT INTO client_params(application, agent_name, param_name, param_value)
  SELECT * FROM (VALUES ('agent', 'agent1', 'thresholdCallback1', '45'), ('agent', 'agent1', 'thresholdCallback2', '90'))
  WHERE NOT EXISTS (SELECT 1 FROM client_params WHERE param_name = 'thresholdCallback1');

)SQL";

} // namespace simappserver
