/*
 * Holds the feedback panel's seed as one SQL script, filling value sets, panel keys and the
 * exceptions to those keys. Each of its three inserts is guarded, so applying it again adds
 * nothing.
 */
#include "sim/appserver/SimFeedbackKeysData.h"

namespace simappserver {

// The guards look at no agent: a call-back panel key of another agent also holds back agent1's
// four. The exception's errand id narrows it, so "comment" stays optional for errands other than
// "E1".
const char* const SimFeedbackKeysSeed = R"SQL(
INSERT INTO value_sets(agent_name, udata_key, set_value, set_value_gui_desc)
  SELECT * FROM (VALUES ('agent1', 'outcome', 'sold', 'Sold'), ('agent1', 'outcome', 'lost', 'Lost'))
  WHERE NOT EXISTS (SELECT 1 FROM value_sets WHERE udata_key = 'outcome');
INSERT INTO panel_keys(agent_name, contact_source_type, udata_key, gui_description, data_entry_principle, lines)
  SELECT * FROM (VALUES ('agent1', 'callback', 'outcome', 'Outcome', 'optional', 1),
                        ('agent1', 'callback', 'Cid', 'Customer id', 'optional', 1),
                        ('agent1', 'callback', 'taskNumber', 'Task number', 'optional', 1),
                        ('agent1', 'callback', 'comment', 'Comment', 'optional', 3))
  WHERE NOT EXISTS (SELECT 1 FROM panel_keys WHERE contact_source_type = 'callback');
INSERT INTO panel_key_exceptions(agent_name, contact_source_type, udata_key, errand_id, data_entry_principle)
  SELECT 'agent1', 'callback', 'comment', 'E1', 'mandatory'
  WHERE NOT EXISTS (SELECT 1 FROM panel_key_exceptions WHERE contact_source_type = 'callback');
)SQL";

} // namespace simappserver
