/*
 * Holds the call-back seed as one SQL script of three inserts, which add domains, value sets and
 * key descriptions. Each insert skips what is there already, so the script can be applied to a
 * database that has been seeded before.
 */
#include "sim/appserver/SimCallbackData.h"

namespace simappserver {

// Domains are skipped one by one on a key conflict. The other two inserts are guarded as a group:
// a single "Errand" or "Entrance" row of whatever agent holds back all five value set rows, and
// one "callback" description holds back all six descriptions.
const char* const SimCallbackSeed = R"SQL(
INSERT OR IGNORE INTO domains(domain_name, orgarea_name, gui_description, media, direction,
  distribution, inquiry_info_text, inquiry_show, dynamic_domain, threshold1, threshold2,
  place_in_q_escalation, is_deleted) VALUES
  ('d_callback', 'Root', 'Call-back queue', 'call', 'outgoing', 'push', '', 0, 'static', 0, 0, 0, 0),
  ('d_outagents', 'Root', 'Outgoing by agents', 'call', 'outgoing', 'push', '', 0, 'agents', 0, 0, 0, 0),
  ('d_callbacklist', 'Root', 'Call-back list', 'call', 'outgoing', 'pull', '', 0, 'static', 0, 0, 0, 0);
INSERT INTO value_sets(agent_name, udata_key, set_value, set_value_gui_desc)
  SELECT * FROM (VALUES ('agent1', 'Errand', '101', 'Invoice'), ('agent1', 'Errand', '102', 'Delivery'),
                        ('agent1', 'Errand', '999', 'Call back'),
                        ('agent1', 'Entrance', 'web', 'Web form'), ('agent1', 'Entrance', 'phone', 'Telephone'))
  WHERE NOT EXISTS (SELECT 1 FROM value_sets WHERE udata_key IN ('Errand', 'Entrance'));
INSERT INTO udata_gui_desc(agent_name, contact_source_type, udata_key, gui_description)
  SELECT * FROM (VALUES ('agent1', 'callback', 'prio', 'Priority'), ('agent1', 'callback', 'Cid', 'Customer id'),
                        ('agent1', 'callback', 'taskNumber', 'Task number'),
                        ('agent1', 'callback', 'Entrance', 'Entrance'), ('agent1', 'callback', 'comment', 'Comment'),
                        ('agent1', 'callback', 'outcome', 'Outcome'))
  WHERE NOT EXISTS (SELECT 1 FROM udata_gui_desc WHERE contact_source_type = 'callback');
)SQL";

} // namespace simappserver
