/*
 * Holds three SQL scripts: the table of user id mappings, the mappings with the provider that
 * reads them, and the demo agent's own data. The schema has to run before the mapping seed, which
 * inserts into its table. The demo script stands apart from these two and writes to other tables.
 */
#include "sim/appserver/SimDemoAgent.h"

namespace simappserver {

// No key makes a row unique, so an agent can have several ids, even of one type. Repeats are
// therefore kept out by the seed's guard, not by the table.
const char* const SimAgentMappingSchema = R"SQL(
CREATE TABLE IF NOT EXISTS agent_cas_user_ids(orgarea_name TEXT NOT NULL, agent_name TEXT NOT NULL,
  cas_type TEXT NOT NULL, cas_user_id TEXT NOT NULL);
)SQL";

// The provider joins the active user's agent row to the mappings by area, so a user in "Root" gets
// the four "Root" rows, including agent2's with an empty id, and not agent9's of "Sales". Ordering
// by rowid returns them as they were inserted. The mapping rows are added just to an empty table:
// one existing row of whatever area holds back all five.
const char* const SimAgentMappingSeed = R"SQL(
INSERT OR IGNORE INTO providers(name, sql, user_param) VALUES
  ('AgentCasUserIdGetAllByCurrentProvider',
   'SELECT m.agent_name, m.cas_type, m.cas_user_id FROM agent_cas_user_ids m
    JOIN agents a ON a.name = @active_user AND a.orgarea_name = m.orgarea_name ORDER BY m.rowid',
   '@active_user');
INSERT OR IGNORE INTO provider_params(provider, position, name, type) VALUES
  ('AgentCasUserIdGetAllByCurrentProvider', 1, '@active_user', 'text');
INSERT INTO agent_cas_user_ids(orgarea_name, agent_name, cas_type, cas_user_id)
  SELECT * FROM (VALUES ('Root', 'agent1', 'marvin', 'm1001'), ('Root', 'agent1', 'cmg', 'c1001'),
                        ('Root', 'agent2', 'marvin', 'm1002'), ('Sales', 'agent9', 'cmg', 'c9009'),
                        ('Root', 'agent2', 'marvin', ''))
  WHERE NOT EXISTS (SELECT 1 FROM agent_cas_user_ids);
)SQL";

// Applying this again resets the five client settings, which are replaced, while the guarded
// inserts leave existing rows alone. The order of the work level statements matters: the delete
// clears agent1's other levels as long as "cwlQueue" is missing, and the insert then adds it, so
// later runs delete nothing. "cwlChat" has to come after the delete, or the first run would lose
// it. "cwlQueue" has two rows because a level has one row per service, with all domains for calls
// but not for e-mail.
const char* const SimDemoAgentSeed = R"SQL(
INSERT INTO client_params(application, agent_name, param_name, param_value)
  SELECT 'agent', 'agent1', 'companyName', 'Demo Company'
  WHERE NOT EXISTS (SELECT 1 FROM client_params WHERE agent_name = 'agent1' AND param_name = 'companyName');
INSERT OR REPLACE INTO client_settings(agent_name, name, value) VALUES
  ('agent1', 'max_vis_sup_func', '3'), ('agent1', 'tray_q_info', 'on'), ('agent1', 'queueStatusFrequency', '10'),
  ('agent1', 'guide', '4'), ('agent1', 'paus_time_noansw', '45');
-- The demo agent changes its own settings, sees the guides and the interaction view, and may hide
-- queues in the queue status.
INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description,
  object_class_gui_description)
  SELECT * FROM (VALUES ('agent1', 'clientSetOwn', 'modify', 'Modify', 'Own client settings'),
                        ('agent1', 'guide', 'view', 'View', 'Information guide'),
                        ('agent1', 'ivAll', 'view', 'View', 'Interaction view'),
                        ('agent1', 'hideInQStatus', 'execute', 'Execute', 'Hide in queue status'))
  WHERE NOT EXISTS (SELECT 1 FROM access_functions WHERE agent_name = 'agent1' AND object_class_name = 'clientSetOwn');
INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description,
  object_class_gui_description)
  SELECT * FROM (VALUES ('agent1', 'callIncPush', 'execute', 'Execute', 'Calls queue'),
                        ('agent1', 'callIncInquiry', 'execute', 'Execute', 'Calls enquiry'),
                        ('agent1', 'callOutPush', 'execute', 'Execute', 'Callback queue'))
  WHERE NOT EXISTS (SELECT 1 FROM access_functions WHERE agent_name = 'agent1' AND object_class_name = 'callIncPush');
DELETE FROM custom_worklevels WHERE agent_name = 'agent1' AND NOT EXISTS
  (SELECT 1 FROM custom_worklevels WHERE agent_name = 'agent1' AND custom_worklevel_name = 'cwlQueue');
INSERT INTO custom_worklevels(agent_name, custom_worklevel_name, gui_description, worklevel, service_name,
  all_domains_used)
  SELECT * FROM (VALUES ('agent1', 'cwlPrivate', 'Private', 'private', NULL, 0),
                        ('agent1', 'cwlQueue', 'Queue', 'queue', 'callIncPush', 1),
                        ('agent1', 'cwlQueue', 'Queue', 'queue', 'emailIncPush', 0),
                        ('agent1', 'cwlInquiry', 'Inquiry', 'inquiry', 'callIncInquiry', 1))
  WHERE NOT EXISTS (SELECT 1 FROM custom_worklevels WHERE agent_name = 'agent1' AND custom_worklevel_name = 'cwlQueue');
-- A level that takes chats, with its entrance "Web" from the seed.
INSERT INTO custom_worklevels(agent_name, custom_worklevel_name, gui_description, worklevel, service_name,
  all_domains_used)
  SELECT 'agent1', 'cwlChat', 'Chat', 'queue', 'chatIncPush', 1
  WHERE NOT EXISTS (SELECT 1 FROM custom_worklevels WHERE agent_name = 'agent1' AND custom_worklevel_name = 'cwlChat');
INSERT OR IGNORE INTO session_cache_rows(agent_name, category, position, name, value) VALUES
  ('agent1', 'latestWorkLevel', 0, 'Queue', '0');
)SQL";

} // namespace simappserver
