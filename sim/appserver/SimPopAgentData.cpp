#include "sim/appserver/SimPopAgentData.h"

#include "sim/appserver/SimAppServerDb.h"

namespace simappserver {

namespace {

// Every table that holds rows per agent in a column agent_name.
const char* const PerAgentTables[] = {
    "area_access", "domain_status", "custom_worklevels", "udata_gui_desc", "current_fields", "current_keys",
    "panel_keys", "panel_key_exceptions", "value_sets", "shared_value_sets", "limited_errands", "presence_types",
    "presence_config", "quicktexts", "quicktext_macros", "chat_entrances", "answer_portals", "access_functions", "client_params",
    "errand_limitations", "login_messages", "client_settings", "session_cache", "session_cache_rows", "uc_directories",
    "mail_account_agents"};

// The names and values the agent's start and its state handling read. Pops after the answer and
// on activation only; the interaction view, the guide and the portal after the answer; the
// window goes to the task bar at the end of a contact.
const char* const PopAgentSeed = R"SQL(
INSERT OR REPLACE INTO client_settings(agent_name, name, value) VALUES
  ('pop1', 'pref_terminal', 'desk'),
  ('pop1', 'pop_before_answ', 'off'), ('pop1', 'pop_after_answ', 'on'), ('pop1', 'pop_contact_act', 'on'),
  ('pop1', 'pop_contact_drop', 'off'), ('pop1', 'pop_end_contact', 'off'),
  ('pop1', 'iv_act_bef_ans', 'off'), ('pop1', 'iv_act_aft_ans', 'on'),
  ('pop1', 'guide', 'Opening hours'), ('pop1', 'guide_before_ans', 'off'),
  ('pop1', 'qxans_portal', '7'), ('pop1', 'qxans_call_inc', 'after'), ('pop1', 'qxans_call_out', 'before'),
  ('pop1', 'qxans_email_inc', 'after'), ('pop1', 'qxans_chat_inc', 'before'),
  ('pop1', 'deact_on_end', 'on');
INSERT INTO agents(name, password, locked, password_expired, sso_auth, orgarea_name) VALUES
  ('pop1', 'secret', 0, 0, NULL, 'Root');
)SQL";

} // namespace

void SeedPopAgent(TSimAppServerDb& Db)
{
    if (Db.Scalar(QStringLiteral("SELECT 1 FROM agents WHERE name = 'pop1'")).isValid())
        return;
    for (const char* table : PerAgentTables)
        Db.Exec(QStringLiteral("CREATE TEMP TABLE pop_seed AS SELECT * FROM %1 WHERE agent_name = 'agent1';"
                               "UPDATE pop_seed SET agent_name = 'pop1';"
                               "INSERT INTO %1 SELECT * FROM pop_seed;"
                               "DROP TABLE pop_seed;")
                    .arg(QLatin1String(table)));
    Db.Exec(QString::fromUtf8(PopAgentSeed));
}

} // namespace simappserver
