/*
 * Holds two SQLite scripts as string constants: one creates the simulator's model tables, the
 * other fills them with sample rows and with the queries that read them. The schema has to run
 * before the seed, and the seed also needs the agents, guide_records, providers and
 * provider_params tables, which this schema does not create. Each providers row stores a SELECT as
 * text, and provider_params lists by position the @ names a caller may pass, including some the
 * SELECT does not use. A renamed column or parameter must therefore change in the table, the
 * stored SELECT and the parameter list together, because the C++ compiler checks none of them.
 */
#include "sim/appserver/SimModelData.h"

namespace simappserver {

// Rows go out in insertion order (rowid) unless a provider says otherwise, so a test or the seed
// decides the order the client receives.
const char* const SimModelSchema = R"SQL(
CREATE TABLE IF NOT EXISTS orgareas(orgarea_name TEXT PRIMARY KEY, gui_description TEXT);
CREATE TABLE IF NOT EXISTS subareas(
  orgarea_name TEXT NOT NULL, subarea_name TEXT NOT NULL, gui_description TEXT,
  PRIMARY KEY(orgarea_name, subarea_name));
CREATE TABLE IF NOT EXISTS area_access(agent_name TEXT NOT NULL, orgarea_name TEXT NOT NULL, subarea_name TEXT);
CREATE TABLE IF NOT EXISTS area_objects(
  orgarea_name TEXT NOT NULL, object_class_name TEXT NOT NULL, object_name TEXT NOT NULL,
  gui_description TEXT, subarea_name TEXT);
CREATE TABLE IF NOT EXISTS domains(
  domain_name TEXT PRIMARY KEY, orgarea_name TEXT NOT NULL, gui_description TEXT, media TEXT,
  direction TEXT, distribution TEXT, inquiry_info_text TEXT, inquiry_show INTEGER NOT NULL DEFAULT 0,
  dynamic_domain TEXT, threshold1 INTEGER NOT NULL DEFAULT 0, threshold2 INTEGER NOT NULL DEFAULT 0,
  place_in_q_escalation INTEGER NOT NULL DEFAULT 0, is_deleted INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS domain_status(
  agent_name TEXT NOT NULL, domain_name TEXT NOT NULL, domain_desc TEXT,
  agent_logged_in INTEGER NOT NULL DEFAULT 0, agents_nonpaused INTEGER NOT NULL DEFAULT 0,
  agents_ready INTEGER NOT NULL DEFAULT 0, contacts_in_domain INTEGER NOT NULL DEFAULT 0,
  camp_records_pcr_dialer_total INTEGER NOT NULL DEFAULT 0, direction TEXT, distribution TEXT,
  media TEXT, s_lev1_fulfilled INTEGER NOT NULL DEFAULT 1, s_lev2_fulfilled INTEGER NOT NULL DEFAULT 1,
  eqt INTEGER NOT NULL DEFAULT 0, longest_q_time INTEGER NOT NULL DEFAULT 0, campaign_status TEXT);
CREATE TABLE IF NOT EXISTS services(
  service_name TEXT PRIMARY KEY, GUI_description TEXT, media TEXT, direction TEXT,
  distribution TEXT, activated INTEGER NOT NULL DEFAULT 1);
CREATE TABLE IF NOT EXISTS custom_worklevels(
  agent_name TEXT NOT NULL, custom_worklevel_name TEXT NOT NULL, gui_description TEXT,
  worklevel TEXT, service_name TEXT, all_domains_used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS udata_gui_desc(
  agent_name TEXT NOT NULL, contact_source_type TEXT, udata_key TEXT NOT NULL, gui_description TEXT);
CREATE TABLE IF NOT EXISTS current_fields(agent_name TEXT NOT NULL, pos INTEGER NOT NULL, width INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS current_keys(
  agent_name TEXT NOT NULL, contact_source_type TEXT, pos INTEGER NOT NULL, udata_key TEXT,
  gui_description TEXT);
CREATE TABLE IF NOT EXISTS campaign_feedback_reasons(
  campaign_name TEXT NOT NULL, feedback TEXT, reason TEXT, gui_description TEXT);
CREATE TABLE IF NOT EXISTS campaign_windows(
  campaign_name TEXT NOT NULL, window_no INTEGER NOT NULL, gui_description TEXT);
CREATE TABLE IF NOT EXISTS campaign_udata(
  campaign_name TEXT NOT NULL, window_no INTEGER NOT NULL, udata_key TEXT, gui_description TEXT,
  edit INTEGER NOT NULL DEFAULT 0, lines INTEGER NOT NULL DEFAULT 1);
CREATE TABLE IF NOT EXISTS panel_keys(
  agent_name TEXT NOT NULL, contact_source_type TEXT, udata_key TEXT, gui_description TEXT,
  data_entry_principle TEXT, lines INTEGER NOT NULL DEFAULT 1);
CREATE TABLE IF NOT EXISTS panel_key_exceptions(
  agent_name TEXT NOT NULL, contact_source_type TEXT, udata_key TEXT, errand_id TEXT,
  data_entry_principle TEXT);
CREATE TABLE IF NOT EXISTS value_sets(
  agent_name TEXT NOT NULL, udata_key TEXT NOT NULL, set_value TEXT, set_value_gui_desc TEXT);
CREATE TABLE IF NOT EXISTS shared_value_sets(agent_name TEXT NOT NULL, udata_key TEXT, shared_udata_key TEXT);
CREATE TABLE IF NOT EXISTS limited_errands(agent_name TEXT NOT NULL, udata_key TEXT, errand_id TEXT);
CREATE TABLE IF NOT EXISTS presence_types(
  agent_name TEXT NOT NULL, client_langname TEXT, presence_type_id INTEGER NOT NULL, gui_description TEXT,
  uc_presence_type_id TEXT, allowed_when_queue INTEGER NOT NULL DEFAULT 0,
  allowed_when_inquiry INTEGER NOT NULL DEFAULT 0, allowed_when_private INTEGER NOT NULL DEFAULT 0,
  allowed_when_logout INTEGER NOT NULL DEFAULT 0, presence_duration_type TEXT, presence_duration_unit TEXT,
  presence_duration INTEGER NOT NULL DEFAULT 0, presence_duration_hard INTEGER NOT NULL DEFAULT 0,
  limited_pause_type TEXT, limited_pause_max INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS presence_config(
  agent_name TEXT NOT NULL, require_pause_presence INTEGER NOT NULL DEFAULT 0,
  require_logout_presence INTEGER NOT NULL DEFAULT 0, logout_presence_type_id INTEGER NOT NULL DEFAULT 0,
  limited_manual_pause_type TEXT, limited_manual_pause_max INTEGER NOT NULL DEFAULT 0,
  limited_noanswer_pause_type TEXT, limited_noanswer_pause_max INTEGER NOT NULL DEFAULT 0,
  limited_delfailed_pause_type TEXT, limited_delfailed_pause_max INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS quicktexts(agent_name TEXT NOT NULL, quicktext_name TEXT NOT NULL, acronym TEXT, quicktext TEXT);
CREATE TABLE IF NOT EXISTS quicktext_macros(
  agent_name TEXT NOT NULL, quicktext_name TEXT NOT NULL, macro_name TEXT, macro_type TEXT, position INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS chat_entrances(
  agent_name TEXT NOT NULL, entrance_desc TEXT NOT NULL, chat_panel_title_udata_key TEXT,
  chat_panel_subject_udata_key TEXT);
CREATE TABLE IF NOT EXISTS answer_portals(agent_name TEXT NOT NULL, portal_id INTEGER NOT NULL, gui_description TEXT, url TEXT);
CREATE TABLE IF NOT EXISTS mail_account_agents(agent_name TEXT NOT NULL, account TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS mail_return_addresses(account TEXT NOT NULL, return_address TEXT);
CREATE TABLE IF NOT EXISTS mail_public_addresses(account TEXT NOT NULL, public_address TEXT);
CREATE TABLE IF NOT EXISTS access_functions(
  agent_name TEXT NOT NULL, object_class_name TEXT NOT NULL, right_name TEXT, right_gui_description TEXT,
  object_class_gui_description TEXT);
CREATE TABLE IF NOT EXISTS client_params(application TEXT NOT NULL, agent_name TEXT NOT NULL, param_name TEXT, param_value TEXT);
CREATE TABLE IF NOT EXISTS guides(
  agent_name TEXT NOT NULL, guide_id INTEGER NOT NULL, gui_description_guide TEXT,
  udata_key_1 TEXT, gui_description_1 TEXT, udata_key_2 TEXT, gui_description_2 TEXT,
  udata_key_3 TEXT, gui_description_3 TEXT, udata_key_4 TEXT, gui_description_4 TEXT,
  udata_key_5 TEXT, gui_description_5 TEXT, udata_key_6 TEXT, gui_description_6 TEXT,
  udata_key_7 TEXT, gui_description_7 TEXT);
CREATE TABLE IF NOT EXISTS guide_record_keys(record_id INTEGER NOT NULL, guide_id INTEGER NOT NULL,
  value_1 TEXT, value_2 TEXT, value_3 TEXT, value_4 TEXT, value_5 TEXT);
CREATE TABLE IF NOT EXISTS errand_limitations(
  agent_name TEXT NOT NULL, errand_id TEXT, udata_key TEXT, set_value TEXT);
)SQL";

// Can be run again without doubling rows. Keyed tables use INSERT OR IGNORE, so an existing row
// keeps its old values. Tables without a key are filled only while empty, so a single row added
// beforehand suppresses the whole block. Later additions test for their own rows instead; GLOB is
// case-sensitive, so 'phonebook' rows do not block the 'phoneBook*' ones, which must follow the
// general access_functions block or it would find the table filled. Inside stored SQL, quotes are
// doubled. A NULL filter usually widens the result: with @account NULL, agent1 gets return
// addresses for support and sales, not partner.
const char* const SimModelSeed = R"SQL(
INSERT OR IGNORE INTO orgareas(orgarea_name, gui_description) VALUES
  ('Root', 'Head office'), ('North', 'North region'), ('South', 'South region');
INSERT OR IGNORE INTO subareas(orgarea_name, subarea_name, gui_description) VALUES
  ('Root', 'Support', 'Support desk'), ('Root', 'Sales', 'Sales desk'),
  ('North', 'N1', 'North one'), ('South', 'S1', 'South one');
INSERT INTO area_access(agent_name, orgarea_name, subarea_name)
  SELECT * FROM (VALUES ('agent1', 'South', 'S1'), ('agent1', 'North', 'N1'), ('agent1', 'Root', NULL),
                        ('agent1', 'South', NULL), ('pbarea', 'South', NULL))
  WHERE NOT EXISTS (SELECT 1 FROM area_access);
INSERT INTO area_objects(orgarea_name, object_class_name, object_name, gui_description, subarea_name)
  SELECT * FROM (VALUES
    ('Root', 'group', 'g_front', 'Front line', 'Sales'),
    ('Root', 'group', 'g_back', 'Back office', NULL),
    ('Root', 'skill', 'sk_en', 'English', 'Sales'),
    ('Root', 'group', 'g_front', 'Front line', 'Support'),
    ('Root', 'domain', 'd_support', 'Support queue', 'Support'),
    ('Root', 'domain', 'd_old', 'Old queue', 'Support'),
    ('Root', 'skill', 'sk_sv', 'Swedish', NULL),
    ('Root', 'domain', 'd_mail', 'Mail', NULL))
  WHERE NOT EXISTS (SELECT 1 FROM area_objects);
INSERT OR IGNORE INTO domains(domain_name, orgarea_name, gui_description, media, direction,
  distribution, inquiry_info_text, inquiry_show, dynamic_domain, threshold1, threshold2,
  place_in_q_escalation, is_deleted) VALUES
  ('d_support', 'Root', 'Support queue', 'call', 'incoming', 'push', 'Press 2', 1, 'static', 30, 60, 1, 0),
  ('d_mail', 'Root', 'Mail', 'email', 'incoming', 'pull', '', 0, 'default', 0, 0, 0, 0),
  ('d_old', 'Root', 'Old queue', 'call', 'incoming', 'push', '', 0, 'static', 0, 0, 0, 1),
  ('ag_callcampdial', 'Root', 'Campaign dialer', 'call', 'campaign', 'dialer', '', 0, 'agents', 0, 0, 0, 0);
INSERT INTO domain_status(agent_name, domain_name, domain_desc, agent_logged_in, agents_nonpaused,
  agents_ready, contacts_in_domain, camp_records_pcr_dialer_total, direction, distribution, media,
  s_lev1_fulfilled, s_lev2_fulfilled, eqt, longest_q_time, campaign_status)
  SELECT * FROM (VALUES
    ('agent1', 'd_support', 'Support queue', 1, 3, 2, 4, 0, 'incoming', 'push', 'call', 1, 0, 45, 120, NULL),
    ('agent1', 'd_mail', 'Mail', 0, 1, 1, 0, 0, 'incoming', 'pull', 'email', 1, 1, 0, 0, NULL),
    ('agent1', 'ag_callcampdial', 'Campaign dialer', 1, 2, 0, 0, 12, 'campaign', 'dialer', 'call', 1, 1, 0, 0, 'started'))
  WHERE NOT EXISTS (SELECT 1 FROM domain_status);
INSERT OR IGNORE INTO services(service_name, GUI_description, media, direction, distribution, activated) VALUES
  ('callIncPush', 'Calls queue', 'call', 'incoming', 'push', 1),
  ('callIncPull', 'Calls waiting list', 'call', 'incoming', 'pull', 1),
  ('callIncInquiry', 'Calls enquiry', 'call', 'incoming', 'inquiry', 1),
  ('callOutPush', 'Callback queue', 'call', 'outgoing', 'push', 1),
  ('callOutPull', 'Callback waiting list', 'call', 'outgoing', 'pull', 1),
  ('callCampPush', 'Campaign queue', 'call', 'campaign', 'push', 1),
  ('callCampPull', 'Campaign waiting list', 'call', 'campaign', 'pull', 1),
  ('callCampDialer', 'Campaign dialer', 'call', 'campaign', 'dialer', 1),
  ('emailIncPush', 'Mail queue', 'email', 'incoming', 'push', 1),
  ('emailIncPull', 'Mail waiting list', 'email', 'incoming', 'pull', 1),
  ('chatIncPush', 'Chat queue', 'chat', 'incoming', 'push', 1),
  ('chatIncPull', 'Chat waiting list', 'chat', 'incoming', 'pull', 0);
INSERT INTO custom_worklevels(agent_name, custom_worklevel_name, gui_description, worklevel,
  service_name, all_domains_used)
  SELECT * FROM (VALUES
    ('agent1', 'cwlCalls', 'Calls', 'queue', 'callIncPush', 1),
    ('agent1', 'cwlPrivate', 'Private', 'private', NULL, 0),
    ('agent1', 'cwlCalls', 'Calls', 'queue', 'emailIncPush', 0),
    ('agent1', 'cwlEnquiry', 'Enquiry', 'inquiry', 'callIncInquiry', 1),
    ('agent1', 'cwlDialer', 'Campaign', 'queue', 'callCampDialer', 1))
  WHERE NOT EXISTS (SELECT 1 FROM custom_worklevels);
INSERT INTO udata_gui_desc(agent_name, contact_source_type, udata_key, gui_description)
  SELECT * FROM (VALUES ('agent1', '', 'Errand', 'Errand'), ('agent1', 'inbound', 'Ani', 'Caller number'),
                        ('agent1', NULL, 'Ani', 'Number'))
  WHERE NOT EXISTS (SELECT 1 FROM udata_gui_desc);
INSERT INTO current_fields(agent_name, pos, width)
  SELECT * FROM (VALUES ('agent1', 2, 80), ('agent1', 1, 120))
  WHERE NOT EXISTS (SELECT 1 FROM current_fields);
INSERT INTO current_keys(agent_name, contact_source_type, pos, udata_key, gui_description)
  SELECT * FROM (VALUES ('agent1', 'inbound', 2, 'Errand', 'Errand'), ('agent1', 'inbound', 1, 'Ani', 'Caller'),
                        ('agent1', 'emailserver', 1, 'emailHdrFrom', 'From'))
  WHERE NOT EXISTS (SELECT 1 FROM current_keys);
INSERT INTO campaign_feedback_reasons(campaign_name, feedback, reason, gui_description)
  SELECT * FROM (VALUES ('Spring', 'noAnswer', 'noone', 'Nobody answered'),
                        ('Spring', 'endContact', 'sale', 'Sale made'),
                        ('Spring', 'busy', 'busy1', 'Line busy'))
  WHERE NOT EXISTS (SELECT 1 FROM campaign_feedback_reasons);
INSERT INTO campaign_windows(campaign_name, window_no, gui_description)
  SELECT * FROM (VALUES ('Spring', 1, 'Customer'), ('Spring', 2, ''))
  WHERE NOT EXISTS (SELECT 1 FROM campaign_windows);
INSERT INTO campaign_udata(campaign_name, window_no, udata_key, gui_description, edit, lines)
  SELECT * FROM (VALUES ('Spring', 1, 'Name', 'Name', 1, 1), ('Spring', 1, 'Notes', 'Notes', 1, 4),
                        ('Spring', 2, 'Offer', 'Offer', 0, 1))
  WHERE NOT EXISTS (SELECT 1 FROM campaign_udata);
INSERT INTO presence_types(agent_name, client_langname, presence_type_id, gui_description, uc_presence_type_id,
  allowed_when_queue, allowed_when_inquiry, allowed_when_private, allowed_when_logout, presence_duration_type,
  presence_duration_unit, presence_duration, presence_duration_hard, limited_pause_type, limited_pause_max)
  SELECT * FROM (VALUES
    ('agent1', NULL, 1, 'Lunch', 'cas_lunch', 1, 0, 1, 0, 'fixed', 'minute', 30, 1, 'limited', 0),
    ('agent1', NULL, 2, 'Meeting', 'cas_lunch', 1, 1, 1, 1, 'unlimited ', 'hour', 1, 0, 'none', 10),
    ('agent1', NULL, 3, 'Gone home', '', 0, 0, 0, 1, 'fixed', 'week', 2, 0, 'limited', 5),
    ('agent1', 'english', 1, 'Lunch (English)', 'cas_lunch', 1, 0, 1, 0, 'fixed', 'day', 1, 1, 'limited', 20))
  WHERE NOT EXISTS (SELECT 1 FROM presence_types);
INSERT INTO presence_config(agent_name, require_pause_presence, require_logout_presence, logout_presence_type_id,
  limited_manual_pause_type, limited_manual_pause_max, limited_noanswer_pause_type, limited_noanswer_pause_max,
  limited_delfailed_pause_type, limited_delfailed_pause_max)
  SELECT * FROM (VALUES ('agent1', 0, 1, 2, 'none', 0, 'none', 0, 'none', 0),
                        ('agent1', 1, 0, 3, 'limited', 0, 'none', 9, 'limited', 15))
  WHERE NOT EXISTS (SELECT 1 FROM presence_config);
INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description,
  object_class_gui_description)
  SELECT * FROM (VALUES ('agent1', 'logOnOffService', 'view', 'View', 'Log on and off services'),
                        ('agent1', 'logOnOffService', 'execute', 'Execute', 'Log on and off services'),
                        ('agent1', 'message', 'execute', 'Execute', 'Messages'),
                        ('agent1', 'phonebook', 'modify', 'Modify', 'Phone book'),
                        ('agent1', 'phonebook', 'own', 'Own', 'Phone book'),
                        ('agent1', 'phonebook', 'view', 'View', 'Phone book'))
  WHERE NOT EXISTS (SELECT 1 FROM access_functions);
-- The address-book rights: agent1 changes system and area books; pbarea owns the books of its area,
-- pbglobal the system books; pbnone has none.
INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description,
  object_class_gui_description)
  SELECT * FROM (VALUES ('agent1', 'phoneBookGlobal', 'modify', 'Modify', 'System address books'),
                        ('agent1', 'phoneBookOrgArea', 'modify', 'Modify', 'Area address books'),
                        ('pbarea', 'phoneBookOrgArea', 'own', 'Own', 'Area address books'),
                        ('pbglobal', 'phoneBookGlobal', 'own', 'Own', 'System address books'))
  WHERE NOT EXISTS (SELECT 1 FROM access_functions WHERE object_class_name GLOB 'phoneBook*');
INSERT INTO client_params(application, agent_name, param_name, param_value)
  SELECT * FROM (VALUES ('agent', 'agent1', 'twitterEnabled', '1'), ('agent', 'agent1', 'systemId', 'sys7'),
                        ('admin', 'agent1', 'twitterEnabled', '0'))
  WHERE NOT EXISTS (SELECT 1 FROM client_params);
INSERT INTO client_params(application, agent_name, param_name, param_value)
  SELECT 'agent', 'agent1', 'attendantMsgEndTime', '17:00'
  WHERE NOT EXISTS (SELECT 1 FROM client_params WHERE param_name = 'attendantMsgEndTime');
INSERT INTO client_params(application, agent_name, param_name, param_value)
  SELECT 'agent', 'agent1', 'callToVoiceMail', 'true'
  WHERE NOT EXISTS (SELECT 1 FROM client_params WHERE param_name = 'callToVoiceMail');
INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description,
  object_class_gui_description)
  SELECT 'agent1', 'futureActivity', 'execute', 'Execute', 'Future activities'
  WHERE NOT EXISTS (SELECT 1 FROM access_functions WHERE object_class_name = 'futureActivity');
INSERT INTO quicktexts(agent_name, quicktext_name, acronym, quicktext)
  SELECT * FROM (VALUES ('agent1', 'qt_thanks', 'ty', 'Thank you, ^. Regards ^'),
                        ('agent1', 'qt_hello', 'hi', 'Hello ^!'), ('agent1', 'qt_bye', 'bye', 'Goodbye'))
  WHERE NOT EXISTS (SELECT 1 FROM quicktexts);
INSERT INTO quicktext_macros(agent_name, quicktext_name, macro_name, macro_type, position)
  SELECT * FROM (VALUES ('agent1', 'qt_thanks', 'Name', 'udata', 1), ('agent1', 'qt_thanks', 'agentName', 'agent', 2),
                        ('agent1', 'qt_hello', 'Name', 'udata', 1), ('agent1', 'qt_gone', 'date', 'date', 1))
  WHERE NOT EXISTS (SELECT 1 FROM quicktext_macros);
INSERT INTO chat_entrances(agent_name, entrance_desc, chat_panel_title_udata_key, chat_panel_subject_udata_key)
  SELECT 'agent1', 'Web', 'Cid', 'topic' WHERE NOT EXISTS (SELECT 1 FROM chat_entrances);
INSERT INTO answer_portals(agent_name, portal_id, gui_description, url)
  SELECT * FROM (VALUES ('agent1', 7, 'Products', 'https://kb.example.com/products'),
                        ('agent1', 3, 'Billing', 'https://kb.example.com/billing'))
  WHERE NOT EXISTS (SELECT 1 FROM answer_portals);
INSERT INTO mail_account_agents(agent_name, account)
  SELECT * FROM (VALUES ('agent1', 'support'), ('agent1', 'sales'), ('agent1', 'press'))
  WHERE NOT EXISTS (SELECT 1 FROM mail_account_agents);
INSERT INTO mail_return_addresses(account, return_address)
  SELECT * FROM (VALUES ('support', 'support@example.com'), ('sales', 'sales@example.com'),
                        ('partner', 'partner@example.org'))
  WHERE NOT EXISTS (SELECT 1 FROM mail_return_addresses);
INSERT INTO mail_public_addresses(account, public_address)
  SELECT * FROM (VALUES ('support', 'info@example.com'), ('support', 'support@example.com'),
                        ('sales', 'info@example.com'), ('press', 'press@example.com'))
  WHERE NOT EXISTS (SELECT 1 FROM mail_public_addresses);
-- Two guides: one searched by seven keys, one whose third key is empty (the keys after it are not
-- the guide's).
INSERT INTO guides(agent_name, guide_id, gui_description_guide, udata_key_1, gui_description_1,
  udata_key_2, gui_description_2, udata_key_3, gui_description_3, udata_key_4, gui_description_4,
  udata_key_5, gui_description_5, udata_key_6, gui_description_6, udata_key_7, gui_description_7)
  SELECT * FROM (VALUES
    ('agent1', 4, 'Products', 'Errand', 'Errand', 'Ani', 'Caller number', 'Product', 'Product',
     'Model', 'Model', 'Region', 'Region', 'Language', 'Language', 'Channel', 'Channel'),
    ('agent1', 9, 'Opening hours', 'Region', 'Region', 'Office', 'Office', '', '', 'Weekday', 'Weekday',
     NULL, NULL, NULL, NULL, NULL, NULL))
  WHERE NOT EXISTS (SELECT 1 FROM guides);
-- Guide 4's records by their first and third key values (" " in a search matches any value).
INSERT OR IGNORE INTO guide_records(record_id, title, text) VALUES
  (41, 'Router resets', 'Hold the reset button for ten seconds.'),
  (42, 'Router lights', 'See http://127.0.0.1/lights.html'),
  (43, 'Router manual', 'http://127.0.0.1/manual.html');
INSERT INTO guide_record_keys(record_id, guide_id, value_1, value_3)
  SELECT * FROM (VALUES (41, 4, 'support', 'router'), (42, 4, 'support', 'router'), (43, 4, 'sales', 'router'))
  WHERE NOT EXISTS (SELECT 1 FROM guide_record_keys);
INSERT OR IGNORE INTO providers(name, sql, user_param) VALUES
  ('GuideRecordGetAgentProvider',
   'SELECT r.title, r.record_id AS gui_record_id FROM guide_records r
      JOIN guide_record_keys k ON k.record_id = r.record_id
    WHERE k.guide_id = CAST(@guide_id AS INTEGER)
      AND (@udata_value_1 = '' '' OR k.value_1 = @udata_value_1)
      AND (@udata_value_2 = '' '' OR k.value_2 = @udata_value_2)
      AND (@udata_value_3 = '' '' OR k.value_3 = @udata_value_3)
      AND (@udata_value_4 = '' '' OR k.value_4 = @udata_value_4)
      AND (@udata_value_5 = '' '' OR k.value_5 = @udata_value_5)
      AND (COALESCE(@free_text, '''') = '''' OR r.title LIKE ''%'' || @free_text || ''%''
           OR r.text LIKE ''%'' || @free_text || ''%'')
    ORDER BY r.record_id', '@active_user'),
  ('EmailGetAccountReturnAddressByCurrentProvider',
   'SELECT account, return_address FROM mail_return_addresses
    WHERE (@account IS NULL AND account IN (SELECT account FROM mail_account_agents WHERE agent_name = @active_user))
      OR account = @account
    ORDER BY rowid', '@active_user'),
  ('EmailGetAccountPublicAddressByCurrentProvider',
   'SELECT account, public_address FROM mail_public_addresses
    WHERE (@account IS NULL AND account IN (SELECT account FROM mail_account_agents WHERE agent_name = @active_user))
      OR account = @account
    ORDER BY rowid', '@active_user'),
  ('GuideGetByCurrentProvider',
   'SELECT guide_id, gui_description_guide, udata_key_1, gui_description_1, udata_key_2, gui_description_2,
      udata_key_3, gui_description_3, udata_key_4, gui_description_4, udata_key_5, gui_description_5,
      udata_key_6, gui_description_6, udata_key_7, gui_description_7
    FROM guides WHERE agent_name = @active_user ORDER BY rowid', '@active_user'),
  ('AccessFunctionGetByCurrentProvider',
   'SELECT object_class_name, right_name, right_gui_description, object_class_gui_description
    FROM access_functions WHERE agent_name = @active_user ORDER BY object_class_name, rowid', '@active_user'),
  ('ParamGetByAppCurrentProvider',
   'SELECT param_name, param_value FROM client_params WHERE application = @application
      AND agent_name = @active_user ORDER BY rowid', '@active_user'),
  ('QuicktextGetByAgentProvider',
   'SELECT quicktext_name, acronym, quicktext FROM quicktexts WHERE agent_name = @agent_name ORDER BY rowid',
   '@agent_name'),
  ('QuicktextGetMacroByAgentProvider',
   'SELECT quicktext_name, macro_name, macro_type, position FROM quicktext_macros WHERE agent_name = @agent_name
    ORDER BY rowid', '@agent_name'),
  ('ChatEntranceGetByCurrentProvider',
   'SELECT entrance_desc, chat_panel_title_udata_key, chat_panel_subject_udata_key FROM chat_entrances
    WHERE agent_name = @active_user ORDER BY rowid', '@active_user'),
  ('AnswerPortalGetByCurrentProvider',
   'SELECT portal_id, gui_description, url FROM answer_portals WHERE agent_name = @active_user ORDER BY rowid',
   '@active_user'),
  ('PresenceTypeGetByCurrent2Provider',
   'SELECT presence_type_id, gui_description, uc_presence_type_id, allowed_when_queue, allowed_when_inquiry,
      allowed_when_private, allowed_when_logout, presence_duration_type, presence_duration_unit,
      presence_duration, presence_duration_hard, limited_pause_type, limited_pause_max
    FROM presence_types WHERE agent_name = @active_user
      AND COALESCE(client_langname, '''') = COALESCE(@client_langname, '''')
    ORDER BY rowid', '@active_user'),
  ('PresenceConfigGetByCurrentProvider',
   'SELECT require_pause_presence, require_logout_presence, logout_presence_type_id, limited_manual_pause_type,
      limited_manual_pause_max, limited_noanswer_pause_type, limited_noanswer_pause_max,
      limited_delfailed_pause_type, limited_delfailed_pause_max
    FROM presence_config WHERE agent_name = @active_user ORDER BY rowid', '@active_user'),
  ('AreaAccessGetByCurrentProvider',
   'SELECT a.orgarea_name, o.gui_description AS org_gui_description, a.subarea_name,
      s.gui_description AS subarea_gui_description
    FROM area_access a JOIN orgareas o ON o.orgarea_name = a.orgarea_name
    LEFT JOIN subareas s ON s.orgarea_name = a.orgarea_name AND s.subarea_name = a.subarea_name
    WHERE a.agent_name = @active_user ORDER BY a.rowid', '@active_user'),
  ('SubAreaGetProvider',
   'SELECT subarea_name, gui_description FROM subareas
    WHERE (@orgarea_name IS NULL OR orgarea_name = @orgarea_name) ORDER BY rowid', '@active_user'),
  ('SubAreaObjectGetProvider',
   'SELECT object_name, gui_description AS object_gui_description, subarea_name FROM area_objects
    WHERE (@orgarea_name IS NULL OR orgarea_name = @orgarea_name)
      AND (@subarea_name IS NULL OR subarea_name = @subarea_name)
      AND (@object_class_name IS NULL OR object_class_name = @object_class_name)
    ORDER BY rowid', '@active_user'),
  ('DomainGetLightByCurrentProvider',
   'SELECT domain_name, gui_description, media, direction, distribution, inquiry_info_text,
      inquiry_show, dynamic_domain, threshold1, threshold2, place_in_q_escalation, is_deleted
    FROM domains WHERE orgarea_name = (SELECT orgarea_name FROM agents WHERE name = @active_user)
    ORDER BY rowid', '@active_user'),
  ('RealGetDomainStatusByAgentProvider',
   'SELECT domain_name, domain_desc, agent_logged_in, agents_nonpaused, agents_ready,
      contacts_in_domain, camp_records_pcr_dialer_total, direction, distribution, media,
      s_lev1_fulfilled, s_lev2_fulfilled, eqt, longest_q_time, campaign_status
    FROM domain_status WHERE agent_name = @agent_name AND (@media IS NULL OR media = @media)
      AND (@distribution IS NULL OR distribution = @distribution)
      AND (@direction IS NULL OR direction = @direction)
    ORDER BY rowid', '@agent_name'),
  ('ServiceGetAllProvider',
   'SELECT service_name, GUI_description, media, direction, distribution, activated FROM services
    ORDER BY rowid', ''),
  ('CustomWorklevelGetByCurrentProvider',
   'SELECT gui_description, custom_worklevel_name, worklevel, service_name, all_domains_used
    FROM custom_worklevels WHERE agent_name = @active_user ORDER BY rowid', '@active_user'),
  ('UdataGetQxAGuiDescByCurrentProvider',
   'SELECT contact_source_type, udata_key, gui_description FROM udata_gui_desc
    WHERE agent_name = @current_user ORDER BY rowid', '@current_user'),
  ('UdataGetQxACurrentFieldByCurrentProvider',
   'SELECT pos, width FROM current_fields WHERE agent_name = @current_user ORDER BY rowid', '@current_user'),
  ('UdataGetQxACurrentKeyByCurrentProvider',
   'SELECT contact_source_type, pos, udata_key, gui_description FROM current_keys
    WHERE agent_name = @current_user ORDER BY rowid', '@current_user'),
  ('CampaignFeedbackReasonGetProvider',
   'SELECT feedback, reason, gui_description FROM campaign_feedback_reasons
    WHERE campaign_name = @campaign_name ORDER BY rowid', ''),
  ('CampaignGetWindowGuiDesctProvider',
   'SELECT window_no, gui_description FROM campaign_windows WHERE campaign_name = @campaign_name
    ORDER BY rowid', ''),
  ('CampaignQxAUdataGetProvider',
   'SELECT window_no, udata_key, gui_description, edit, lines FROM campaign_udata
    WHERE campaign_name = @campaign_name ORDER BY rowid', ''),
  ('UdataGetQxAUdataByCurrent2Provider',
   'SELECT contact_source_type, udata_key, gui_description, data_entry_principle, lines FROM panel_keys
    WHERE agent_name = @current_user ORDER BY rowid', '@current_user'),
  ('UdataGetQxAUdataEntryExceptionByCurrentProvider',
   'SELECT contact_source_type, udata_key, errand_id, data_entry_principle FROM panel_key_exceptions
    WHERE agent_name = @current_user ORDER BY rowid', '@current_user'),
  ('ValueSetGetForUdataByCurrentProvider',
   'SELECT udata_key, set_value, set_value_gui_desc FROM value_sets WHERE agent_name = @current_user
    ORDER BY rowid', '@current_user'),
  ('ValueSetGetSharedValueSetKeysProvider',
   'SELECT udata_key, shared_udata_key FROM shared_value_sets WHERE agent_name = @current_user
    ORDER BY rowid', '@current_user'),
  ('ValueSetGetLimitedErrandsForUdataByCurrentProvider',
   'SELECT udata_key, errand_id FROM limited_errands WHERE agent_name = @current_user ORDER BY rowid',
   '@current_user'),
  ('ValueSetGetLimitationForUdataOneErrandByCurrentProvider',
   'SELECT udata_key, set_value FROM errand_limitations
    WHERE agent_name = @current_user AND errand_id = @errand_id COLLATE NOCASE ORDER BY rowid', '@current_user');
INSERT OR IGNORE INTO provider_params(provider, position, name, type) VALUES
  ('EmailGetAccountReturnAddressByCurrentProvider', 1, '@active_user', 'text'),
  ('EmailGetAccountReturnAddressByCurrentProvider', 2, '@account', 'text'),
  ('EmailGetAccountPublicAddressByCurrentProvider', 1, '@active_user', 'text'),
  ('EmailGetAccountPublicAddressByCurrentProvider', 2, '@account', 'text'),
  ('GuideGetByCurrentProvider', 1, '@active_user', 'text'),
  ('AccessFunctionGetByCurrentProvider', 1, '@active_user', 'text'),
  ('GuideRecordGetAgentProvider', 1, '@active_user', 'text'), ('GuideRecordGetAgentProvider', 2, '@guide_id', 'text'),
  ('GuideRecordGetAgentProvider', 3, '@search_mode', 'text'),
  ('GuideRecordGetAgentProvider', 4, '@udata_value_1', 'text'), ('GuideRecordGetAgentProvider', 5, '@udata_value_2', 'text'),
  ('GuideRecordGetAgentProvider', 6, '@udata_value_3', 'text'), ('GuideRecordGetAgentProvider', 7, '@udata_value_4', 'text'),
  ('GuideRecordGetAgentProvider', 8, '@udata_value_5', 'text'), ('GuideRecordGetAgentProvider', 9, '@free_text', 'text'),
  ('ParamGetByAppCurrentProvider', 1, '@application', 'text'),
  ('ParamGetByAppCurrentProvider', 2, '@active_user', 'text'),
  ('QuicktextGetByAgentProvider', 1, '@agent_name', 'text'),
  ('QuicktextGetMacroByAgentProvider', 1, '@agent_name', 'text'),
  ('ChatEntranceGetByCurrentProvider', 1, '@active_user', 'text'),
  ('AnswerPortalGetByCurrentProvider', 1, '@active_user', 'text'),
  ('PresenceTypeGetByCurrent2Provider', 1, '@active_user', 'text'),
  ('PresenceTypeGetByCurrent2Provider', 2, '@client_langname', 'text'),
  ('PresenceConfigGetByCurrentProvider', 1, '@active_user', 'text'),
  ('AreaAccessGetByCurrentProvider', 1, '@active_user', 'text'),
  ('SubAreaGetProvider', 1, '@active_user', 'text'),
  ('SubAreaGetProvider', 2, '@orgarea_name', 'text'),
  ('SubAreaObjectGetProvider', 1, '@active_user', 'text'),
  ('SubAreaObjectGetProvider', 2, '@orgarea_name', 'text'),
  ('SubAreaObjectGetProvider', 3, '@subarea_name', 'text'),
  ('SubAreaObjectGetProvider', 4, '@area_filter', 'text'),
  ('SubAreaObjectGetProvider', 5, '@object_class_name', 'text'),
  ('DomainGetLightByCurrentProvider', 1, '@active_user', 'text'),
  ('RealGetDomainStatusByAgentProvider', 1, '@agent_name', 'text'),
  ('RealGetDomainStatusByAgentProvider', 2, '@media', 'text'),
  ('RealGetDomainStatusByAgentProvider', 3, '@distribution', 'text'),
  ('RealGetDomainStatusByAgentProvider', 4, '@direction', 'text'),
  ('CustomWorklevelGetByCurrentProvider', 1, '@active_user', 'text'),
  ('UdataGetQxAGuiDescByCurrentProvider', 1, '@current_user', 'text'),
  ('UdataGetQxACurrentFieldByCurrentProvider', 1, '@current_user', 'text'),
  ('UdataGetQxACurrentKeyByCurrentProvider', 1, '@current_user', 'text'),
  ('CampaignFeedbackReasonGetProvider', 1, '@campaign_name', 'text'),
  ('CampaignGetWindowGuiDesctProvider', 1, '@campaign_name', 'text'),
  ('CampaignQxAUdataGetProvider', 1, '@campaign_name', 'text'),
  ('UdataGetQxAUdataByCurrent2Provider', 1, '@current_user', 'text'),
  ('UdataGetQxAUdataEntryExceptionByCurrentProvider', 1, '@current_user', 'text'),
  ('ValueSetGetForUdataByCurrentProvider', 1, '@current_user', 'text'),
  ('ValueSetGetSharedValueSetKeysProvider', 1, '@current_user', 'text'),
  ('ValueSetGetLimitedErrandsForUdataByCurrentProvider', 1, '@current_user', 'text'),
  ('ValueSetGetLimitationForUdataOneErrandByCurrentProvider', 1, '@current_user', 'text'),
  ('ValueSetGetLimitationForUdataOneErrandByCurrentProvider', 2, '@errand_id', 'text');
)SQL";

} // namespace simappserver
