#include "sim/appserver/SimSessionData.h"

namespace simappserver {

// A login message belongs to the agent's organisation area (its display text given) or to a
// sub-area, or to neither.
const char* const SimSessionSchema = R"SQL(
CREATE TABLE IF NOT EXISTS login_messages(
  agent_name TEXT NOT NULL, login_message TEXT, orgarea_gui_description TEXT, subarea_gui_description TEXT);
)SQL";

const char* const SimSessionSeed = R"SQL(
INSERT INTO login_messages(agent_name, login_message, orgarea_gui_description, subarea_gui_description)
  SELECT * FROM (VALUES ('agent1', 'Welcome back', 'Root', NULL),
                        ('agent1', 'Fire drill at 3', NULL, 'Floor 2'),
                        ('agent1', 'Keep your desk tidy', NULL, NULL))
  WHERE NOT EXISTS (SELECT 1 FROM login_messages);
INSERT OR IGNORE INTO providers(name, sql, user_param) VALUES
  ('LoginMessageGetByCurrentProvider',
   'SELECT login_message, orgarea_gui_description, subarea_gui_description FROM login_messages
    WHERE agent_name = @active_user ORDER BY rowid', '@active_user');
INSERT OR IGNORE INTO provider_params(provider, position, name, type) VALUES
  ('LoginMessageGetByCurrentProvider', 1, '@active_user', 'text');
)SQL";

} // namespace simappserver
