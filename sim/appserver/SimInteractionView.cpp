/*
 * Adds the interaction history to the simulated database and answers its search.
 * CreateInteractionViewSchema has to run first, since the seed, the generator and the search all
 * use the columns and tables it adds. The search provider is stored with a query that yields
 * nothing; CheckInteractionProvider replaces that text for each call with SQL built from the bound
 * criteria, and sets the result code. The caller must run the new SQL with the changed bind map,
 * because the conditions name parameters added there.
 */
#include "sim/appserver/SimInteractionView.h"

#include "sim/appserver/SimAppServerDb.h"
#include "sim/appserver/SimArgs.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace simappserver
{

namespace
{

// The history's columns beyond the base table's, in their order.
const char* const HistoryColumns[] = {"ivInteractionTimeStart",
                                      "ivInteractionTimeStop",
                                      "chat_history_exists INTEGER NOT NULL DEFAULT 0",
                                      "details_allowed INTEGER NOT NULL DEFAULT 1",
                                      "ivInteractionStatus",
                                      "ivTaskNumber",
                                      "ivCid",
                                      "ivAgentName",
                                      "ivClosingAgentName",
                                      "ivInquiredAgentName",
                                      "ivDomainName",
                                      "contactSourceType",
                                      "subContactType",
                                      "workItemSource",
                                      "contentUrl",
                                      "contact_id INTEGER",
                                      "emailHdrSubject",
                                      "ivCustomerAddressSrv",
                                      "ivAni",
                                      "ivEmailHdrFrom",
                                      "ivDnis",
                                      "direction",
                                      "mediaDeleted INTEGER NOT NULL DEFAULT 0",
                                      "mediaDeletedTime",
                                      "orgarea_name"};

// What a search answers with (besides the base table's interaction_id and email_id).
const char* const ResultColumns =
    "i.ivInteractionTimeStart, i.chat_history_exists, i.details_allowed, i.ivInteractionStatus, "
    "i.ivTaskNumber, "
    "i.email_id, i.ivCid, i.ivAgentName, i.ivClosingAgentName, i.interaction_id, i.contactSourceType, "
    "i.subContactType, i.workItemSource, i.contentUrl, i.contact_id, i.emailHdrSubject, "
    "i.ivCustomerAddressSrv, "
    "i.ivAni, i.ivEmailHdrFrom, i.ivDnis, i.direction, i.mediaDeleted, i.mediaDeletedTime";

// Contact data is stored as one row per interaction and key, with one index for finding
// interactions by key and value and one for reading a single interaction's data. An agent needs a
// row in iv_agents to search at all; a NULL max_rows means no limit of its own. The position in
// iv_searchable_keys is the order in which the keys are offered.
const char* const Tables = R"SQL(
CREATE TABLE IF NOT EXISTS interaction_udata(
  interaction_id INTEGER NOT NULL, udata_key TEXT NOT NULL, udata_value TEXT, gui_description TEXT);
CREATE INDEX IF NOT EXISTS interaction_udata_kv ON interaction_udata(udata_key, udata_value);
CREATE INDEX IF NOT EXISTS interaction_udata_id ON interaction_udata(interaction_id);
CREATE TABLE IF NOT EXISTS iv_agents(
  agent_name TEXT PRIMARY KEY, permission TEXT NOT NULL DEFAULT 'all', max_rows INTEGER);
CREATE TABLE IF NOT EXISTS iv_searchable_keys(position INTEGER PRIMARY KEY, udata_key TEXT NOT NULL);
)SQL";

// These name columns that are added to the base table afterwards, so they can't be created until
// the ALTER TABLE statements have run. The start time index fits the search's sort order.
const char* const Indexes = R"SQL(
CREATE INDEX IF NOT EXISTS interactions_start ON interactions(ivInteractionTimeStart);
CREATE INDEX IF NOT EXISTS interactions_contact ON interactions(contact_id);
)SQL";

// id, start, type, subContactType, workItemSource, chat history, details, status, task, email id, cid,
// agent, closing agent, contact, subject, address, ani, from, dnis, direction, deleted, deleted time, url
const char* const Seed = R"SQL(
UPDATE interactions SET ivInteractionTimeStart = '20240116 09:00:00', contactSourceType = 'emailserver',
  direction = 'inbound', ivInteractionStatus = 'closed', ivTaskNumber = 'T-1', ivCid = 'C-1',
  ivAgentName = 'agent1', contact_id = 501, emailHdrSubject = 'Welcome', ivEmailHdrFrom = 'anna@example.com',
  orgarea_name = 'default', details_allowed = 1
  WHERE interaction_id = 1 AND ivInteractionTimeStart IS NULL;
INSERT OR IGNORE INTO interactions(interaction_id, agent_name, ivInteractionTimeStart, contactSourceType,
  subContactType, workItemSource, chat_history_exists, details_allowed, ivInteractionStatus, ivTaskNumber,
  email_id, ivCid, ivAgentName, ivClosingAgentName, contact_id, emailHdrSubject, ivCustomerAddressSrv, ivAni,
  ivEmailHdrFrom, ivDnis, direction, mediaDeleted, mediaDeletedTime, contentUrl, orgarea_name) VALUES
  (2, 'agent1', '20240115 10:00:00', 'inbound', NULL, NULL, 0, 1, 'closed', 'T-2', NULL, 'C-2', 'agent1', NULL,
   502, NULL, NULL, '+4685550101', NULL, NULL, NULL, 0, NULL, NULL, 'default'),
  (3, 'agent1', '20240114 10:00:00', 'outbound', NULL, NULL, 0, 1, 'abandoned', 'T-3', NULL, 'C-3', '',
   'agent2', 503, NULL, NULL, NULL, NULL, '+4685550102', NULL, 0, NULL, NULL, 'default'),
  (4, 'agent1', '20240113 10:00:00', 'emailserver', NULL, NULL, 0, 1, 'queue', 'T-4', 'mail-4', 'C-4', 'agent1',
   NULL, 504, 'Order 17', NULL, NULL, 'carl@example.com', NULL, 'OUTBOUND', 0, NULL, NULL, 'default'),
  (5, 'agent1', '20240112 10:00:00', 'consultAgent', NULL, NULL, 0, 1, 'lost', 'T-5', NULL, 'C-5', 'agent1',
   NULL, 505, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL, 'default'),
  (6, 'agent1', '20240111 10:00:00', 'emailserver', NULL, NULL, 0, 1, 'created', 'T-6', 'mail-6', 'C-6',
   'agent1', NULL, 504, 'Order 17 again', NULL, NULL, 'carl@example.com', NULL, 'x', 0, NULL, NULL, 'default'),
  (7, 'agent1', '20240110 10:00:00', 'campaign', NULL, NULL, 0, 1, 'interrupted', 'T-7', NULL, 'C-7', 'agent1',
   NULL, 507, NULL, NULL, NULL, NULL, '+4685550107', NULL, 0, NULL, NULL, 'default'),
  (8, 'agent1', '20240109 10:00:00', 'chat', NULL, NULL, 1, 1, 'closed', 'T-8', NULL, 'C-8', 'agent1', NULL,
   508, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL, 'default'),
  (9, 'agent1', '20240108 10:00:00', 'chat', NULL, NULL, 0, 1, 'closed', 'T-9', NULL, 'C-9', 'agent1', NULL,
   509, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL, 'default'),
  (10, 'agent1', '20240107 10:00:00', 'emailserver', 'workItem', 'forum', 0, 1, 'closed', 'T-10', 'wi-10',
   'C-10', 'agent1', NULL, 510, 'Forum post', NULL, NULL, NULL, NULL, 'inbound', 0, NULL, NULL, 'default'),
  (11, 'agent1', '20240106 10:00:00', 'emailserver', 'workItem', 'facebook', 0, 1, 'closed', 'T-11', 'wi-11',
   'C-11', 'agent1', NULL, 511, 'Wall post', NULL, NULL, NULL, NULL, 'inbound', 0, NULL,
   'https://social.example.com/post?id=11', 'default'),
  (12, 'agent1', '20240105 10:00:00', 'emailserver', 'workItem', 'twitter', 0, 1, 'closed', 'T-12', 'wi-12',
   'C-12', 'agent1', NULL, 512, 'Tweet', NULL, NULL, NULL, NULL, 'inbound', 0, NULL, NULL, 'default'),
  (13, 'agent1', '20240104 10:00:00', 'callback', NULL, NULL, 0, 1, 'closed', 'T-13', NULL, 'C-13', 'agent1',
   NULL, 513, NULL, 'Callback street 1', NULL, NULL, '+4685550113', NULL, 0, NULL, NULL, 'default'),
  (14, 'agent1', '20240103 10:00:00', 'outboundSms', NULL, NULL, 0, 1, 'closed', 'T-14', NULL, 'C-14',
   'agent1', NULL, 514, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL, 'default'),
  (15, 'agent1', '20240102 10:00:00', 'inbound', NULL, NULL, 0, 0, 'closed', 'T-15', NULL, 'C-15', 'agent1',
   NULL, 515, NULL, NULL, '+4685550115', NULL, NULL, NULL, 0, NULL, NULL, 'default'),
  (16, 'agent1', '20240101 10:00:00', 'emailserver', NULL, NULL, 0, 1, 'closed', 'T-16', 'mail-16', 'C-16',
   'agent1', NULL, 516, 'Old mail', NULL, NULL, 'old@example.com', NULL, 'inbound', 1, '20240201 12:00:00', NULL,
   'default'),
  (17, 'agent1', '20231231 10:00:00', 'inbound', NULL, NULL, 0, 1, 'closed', 'T-17', NULL, 'C-17', 'agent1',
   NULL, 517, NULL, NULL, '+4640555017', NULL, NULL, NULL, 0, NULL, NULL, 'South');
UPDATE interactions SET chat_object = CAST(X'4167656E743A2048E5' AS BLOB) WHERE interaction_id = 8;
UPDATE interactions SET sms_text = 'Hello =C3=A5' WHERE interaction_id = 14;
INSERT INTO interaction_udata(interaction_id, udata_key, udata_value, gui_description)
  SELECT * FROM (VALUES (1, 'CustomerNo', '1001', 'Customer number'), (2, 'CustomerNo', '1002', 'Customer number'),
                        (2, 'Notes', replace(hex(zeroblob(250)), '00', 'n'), 'Notes'), (3, 'CustomerNo', '1003', 'Customer number'),
                        (4, 'CustomerNo', '1004', 'Customer number'), (6, 'CustomerNo', '1004', 'Customer number'),
                        (8, 'CustomerNo', '100%_1', 'Customer number'), (17, 'CustomerNo', '1002', 'Customer number'))
  WHERE NOT EXISTS (SELECT 1 FROM interaction_udata);
INSERT OR IGNORE INTO iv_agents(agent_name, permission, max_rows) VALUES ('agent1', 'all', NULL);
INSERT OR IGNORE INTO iv_searchable_keys(position, udata_key) VALUES
  (1, 'ivInteractionTimeStart'), (2, 'ivInteractionTimeStop'), (3, 'ivAgentName'), (4, 'ivClosingAgentName'),
  (5, 'ivInquiredAgentName'), (6, 'ivDomainName'), (7, 'ivInteractionStatus'), (8, 'contactSourceType'),
  (9, 'ivCid'), (10, 'ivTaskNumber'), (11, 'ivAni'), (12, 'CustomerNo');
INSERT INTO udata_gui_desc(agent_name, contact_source_type, udata_key, gui_description)
  SELECT * FROM (VALUES ('agent1', '', 'ivCid', 'Case'), ('agent1', '', 'ivTaskNumber', 'Task number'),
                        ('agent1', '', 'ivCustomerAddressSrv', 'Customer address'),
                        ('agent1', '', 'emailHdrSubject', 'Subject'), ('agent1', '', 'ivAgentName', 'Agent'),
                        ('agent1', '', 'ivClosingAgentName', 'Closing agent'),
                        ('agent1', '', 'ivInteractionTimeStart', 'Start date'),
                        ('agent1', '', 'ivInteractionTimeStop', 'End date'),
                        ('agent1', '', 'ivInteractionStatus', 'Status'),
                        ('agent1', '', 'contactSourceType', 'Contact type'), ('agent1', '', 'ivAni', 'Caller number'),
                        ('agent1', '', 'CustomerNo', 'Customer number'),
                        ('agent1', '', 'ivInquiredAgentName', 'Inquired agent'),
                        ('agent1', '', 'ivDomainName', 'Domain'))
  WHERE NOT EXISTS (SELECT 1 FROM udata_gui_desc WHERE udata_key = 'ivCid');
INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description,
  object_class_gui_description)
  SELECT * FROM (VALUES ('agent1', 'interactionView', 'modify', 'Modify', 'Interaction View'),
                        ('agent1', 'closeEmailIV', 'execute', 'Execute', 'Close e-mails in Interaction View'),
                        ('agent1', 'ivAll', 'view', 'View', 'Interaction View of all areas'))
  WHERE NOT EXISTS (SELECT 1 FROM access_functions WHERE object_class_name = 'interactionView');
INSERT OR IGNORE INTO providers(name, sql, user_param) VALUES
  ('IVSearchableContactDataGetProvider', 'SELECT udata_key FROM iv_searchable_keys ORDER BY position', ''),
  ('IVInteractionUdataGet1Provider',
   'SELECT u.udata_key, u.udata_value, u.gui_description FROM interaction_udata u
    JOIN interactions i ON i.interaction_id = u.interaction_id
    WHERE u.interaction_id = @interaction_id AND i.details_allowed = 1
      AND EXISTS (SELECT 1 FROM iv_agents WHERE agent_name = @agent_name) ORDER BY u.rowid', '@agent_name'),
  ('IvInteractionGet4Provider', 'SELECT 1 WHERE 0', '@agent_name');
INSERT OR IGNORE INTO provider_params(provider, position, name, type) VALUES
  ('IVInteractionUdataGet1Provider', 1, '@agent_name', 'text'),
  ('IVInteractionUdataGet1Provider', 2, '@interaction_id', 'integer'),
  ('IvInteractionGet4Provider', 1, '@agent_name', 'text'),
  ('IvInteractionGet4Provider', 2, '@orgarea_name', 'text'),
  ('IvInteractionGet4Provider', 3, '@debug', 'integer'),
  ('IvInteractionGet4Provider', 4, '@search_key_1', 'text'),
  ('IvInteractionGet4Provider', 5, '@search_value_1', 'text'),
  ('IvInteractionGet4Provider', 6, '@search_option_1', 'integer'),
  ('IvInteractionGet4Provider', 7, '@search_key_2', 'text'),
  ('IvInteractionGet4Provider', 8, '@search_value_2', 'text'),
  ('IvInteractionGet4Provider', 9, '@search_option_2', 'integer'),
  ('IvInteractionGet4Provider', 10, '@search_key_3', 'text'),
  ('IvInteractionGet4Provider', 11, '@search_value_3', 'text'),
  ('IvInteractionGet4Provider', 12, '@search_option_3', 'integer');
)SQL";

// The two keys that are searched by day. They are column keys as well, so the search has to ask
// this first, or a day would be compared with the full date and time and match nothing.
bool IsDateKey(const QString& Key)
{
    return Key == QLatin1String("ivInteractionTimeStart") || Key == QLatin1String("ivInteractionTimeStop");
}

// The keys answered from a column of the interaction (the others from its contact data).
bool IsColumnKey(const QString& Key)
{
    // A key in this set is written into the SQL as a column name, so each entry must be a column
    // of interactions. A key left out is looked up in the contact data even if such a column
    // exists, as with emailHdrSubject. The comparison is case-sensitive.
    static const QSet<QString> keys{QStringLiteral("ivInteractionTimeStart"),
                                    QStringLiteral("ivInteractionTimeStop"),
                                    QStringLiteral("ivInteractionStatus"),
                                    QStringLiteral("ivTaskNumber"),
                                    QStringLiteral("ivCid"),
                                    QStringLiteral("ivAgentName"),
                                    QStringLiteral("ivClosingAgentName"),
                                    QStringLiteral("ivInquiredAgentName"),
                                    QStringLiteral("ivDomainName"),
                                    QStringLiteral("contactSourceType"),
                                    QStringLiteral("ivCustomerAddressSrv"),
                                    QStringLiteral("ivAni"),
                                    QStringLiteral("ivEmailHdrFrom"),
                                    QStringLiteral("ivDnis")};
    return keys.contains(Key);
}

// Turns a value into a LIKE pattern that finds it anywhere in the text, with its own wildcards
// taken literally: 100%_1 becomes %100\%\_1%. It works only together with the ESCAPE clause the
// search adds.
QString EscapeLike(QString Value)
{
    // The backslash goes first; done later, it would double the backslashes put before the
    // wildcards.
    Value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    Value.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    Value.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + Value + QLatin1Char('%');
}

} // namespace

// Can be called on a database that already has part of this schema: columns are added where
// missing, and the tables and indexes are created if they don't exist.
void CreateInteractionViewSchema(TSimAppServerDb& Db)
{
    QSet<QString> have;
    // Field 1 of a table_info row is the column's name.
    for (const auto& row : Db.Query(QStringLiteral("PRAGMA table_info(interactions)")).Rows)
        have.insert(row[1].toString());
    // SQLite has no "if not exists" for adding a column and fails on a duplicate, hence the test.
    // The name is the definition's first word, so "contact_id INTEGER" is looked up as
    // "contact_id". A NOT NULL column in the list needs a default, or SQLite refuses to add it.
    for (const char* c : HistoryColumns) {
        const QString def = QString::fromLatin1(c);
        if (!have.contains(def.section(QLatin1Char(' '), 0, 0)))
            Db.Exec(QStringLiteral("ALTER TABLE interactions ADD COLUMN ") + def);
    }
    Db.Exec(QString::fromUtf8(Tables));
    Db.Exec(QString::fromUtf8(Indexes));
}

// Needs the schema above, and base table columns such as chat_object and sms_text that aren't
// added here. Interaction 1 is filled in while it has no start time, and 2 to 17 are skipped if
// present, but the chat and SMS contents are written again each time. Some rows are there for one
// case: 8 has the customer number 100%_1 for the wildcards, 17 shares number 1002 with 2 but lies
// in area "South", and the notes of 2 are 250 letters, from 500 zeros replaced in pairs.
void SeedInteractionView(TSimAppServerDb& Db)
{
    Db.Exec(QString::fromUtf8(Seed));
}

// Returns false for another provider and leaves Bind, Sql and Code as they were. Otherwise it
// returns true even when the search is refused, and Code tells why. The checks go from general to
// particular: the whole view blocked, the agent unknown, the area not allowed, then a date that
// can't be read.
bool CheckInteractionProvider(const QString& Provider, TSimCall& Call, QVariantMap& Bind, QString& Sql,
                              int& Code)
{
    if (Provider != QLatin1String("IvInteractionGet4Provider"))
        return false;
    TSimAppServerDb& db = Call.Db;
    const QString none =
        QStringLiteral("SELECT %1 FROM interactions i WHERE 0").arg(QLatin1String(ResultColumns));
    // Set before the checks, so each early return leaves a query with the right columns and no
    // rows.
    Sql = none;
    if (db.Setting(QStringLiteral("iv_blocked")) == QLatin1String("1")) {
        Code = 200;
        return true;
    }
    const QString user = Bind.value(QStringLiteral("@agent_name")).toString();
    // The left join keeps an agent that has a permission row but no agent row; its own area is
    // then NULL and reads as empty text below.
    const TSimResult agent =
        db.Query(QStringLiteral("SELECT i.permission, i.max_rows, a.orgarea_name FROM iv_agents i "
                                "LEFT JOIN agents a ON a.name = i.agent_name WHERE i.agent_name = @u"),
                 P({{"@u", user}}));
    if (agent.Rows.empty()) {
        Code = 6;
        return true;
    }
    const QString permission = agent.Rows.front()[0].toString();
    // 0 stands for no limit of the agent's own, which is why the limit is tested with > 0 further
    // down.
    const int maxRows = agent.Rows.front()[1].isNull() ? 0 : agent.Rows.front()[1].toInt();
    const QVariant area = Bind.value(QStringLiteral("@orgarea_name"));
    // With permission "taskType", naming an area other than the agent's own gives 7. The test
    // applies just to a named area.
    if (permission == QLatin1String("taskType") && !area.isNull() &&
        area.toString() != agent.Rows.front()[2].toString()) {
        Code = 7;
        return true;
    }
    // A null area makes this condition true for each row. It also means the list is never empty,
    // so the WHERE below always has something after it.
    QStringList where{QStringLiteral("(@orgarea_name IS NULL OR i.orgarea_name = @orgarea_name)")};
    // Up to three criteria, all of which must hold. Those left blank may stand anywhere, since the
    // number only picks the parameter names.
    for (int n = 1; n <= 3; ++n) {
        const QVariant key = Bind.value(QStringLiteral("@search_key_%1").arg(n));
        const QVariant value = Bind.value(QStringLiteral("@search_value_%1").arg(n));
        // A criterion without a key or with a null value is left out. An empty value still counts:
        // an exact search on ivAgentName with one finds interaction 3, whose agent is empty text.
        if (key.isNull() || key.toString().isEmpty() || value.isNull())
            continue;
        const QString k = key.toString();
        // Option 1 searches within the text; another or a missing option compares the whole value.
        const bool contains = Bind.value(QStringLiteral("@search_option_%1").arg(n)).toInt() == 1;
        // The value goes under a new name because it may be escaped first; the caller's own
        // @search_value stays as it was.
        const QString v = QStringLiteral("@iv_value_%1").arg(n);
        if (IsDateKey(k)) {
            const QString day = value.toString();
            // The pattern demands exactly eight digits, and the date check then drops days that
            // don't exist: 20240230 passes the first and fails the second. A bad date ends the
            // whole search with 5, even if the other criteria are fine.
            if (!QRegularExpression(QStringLiteral("^\\d{8}$")).match(day).hasMatch() ||
                !QDate::fromString(day, QStringLiteral("yyyyMMdd")).isValid()) {
                Code = 5;
                return true;
            }
            // The first eight characters of "20240115 10:00:00" are its day, so the stored time
            // plays no part. The option is ignored for dates, and a start and a stop key each ask
            // for one exact day, not for the ends of a period.
            Bind.insert(v, day);
            where << QStringLiteral("substr(i.%1, 1, 8) = %2").arg(k, v);
            continue;
        }
        Bind.insert(v, contains ? EscapeLike(value.toString()) : value.toString());
        // The text begins with a blank because it is joined directly to the column's name in both
        // branches below.
        const QString cmp =
            contains ? QStringLiteral(" LIKE %1 ESCAPE '\\'").arg(v) : QStringLiteral(" = %1").arg(v);
        if (IsColumnKey(k)) {
            where << QStringLiteral("i.") + k + cmp;
        } else {
            // The key itself is bound here, as it can be any text. Searching with IN rather than a
            // join keeps an interaction to one row when several of its contact data rows match.
            const QString kp = QStringLiteral("@iv_key_%1").arg(n);
            Bind.insert(kp, k);
            where << QStringLiteral("i.interaction_id IN (SELECT interaction_id FROM interaction_udata "
                                    "WHERE udata_key = %1 AND udata_value%2)")
                         .arg(kp, cmp);
        }
    }
    // Counting and selecting share this text, so the code always speaks of the same rows that the
    // query picks from.
    const QString from = QStringLiteral(" FROM interactions i WHERE ") + where.join(QStringLiteral(" AND "));
    // The full count is needed before the query is limited, because the code reports it.
    const int matches = db.Scalar(QStringLiteral("SELECT COUNT(*)") + from, Bind).toInt();
    int limit = matches;
    Code = 0;
    // The agent's own limit comes first and reports the true count: 25 matches with a limit of 10
    // give code 1025 and 10 rows. An own limit above 2000 replaces the general one once it is
    // exceeded: 3500 matches with a limit of 3000 give 4500 and 3000 rows. With 2500 matches that
    // limit isn't reached, so the general rule answers 4 and 2000 rows.
    if (maxRows > 0 && matches > maxRows) {
        Code = 1000 + matches;
        limit = maxRows;
    } else if (matches > 2000) {
        Code = 4;
        limit = 2000;
    }
    // Newest first, so a limit cuts off the oldest. The id settles equal start times, which keeps
    // the chosen rows the same from run to run.
    Sql = QStringLiteral("SELECT %1%2 ORDER BY i.ivInteractionTimeStart DESC, i.interaction_id DESC LIMIT %3")
              .arg(QLatin1String(ResultColumns), from)
              .arg(limit);
    return true;
}

// Adds N interactions with ids from 100000, apart from the seeded ones, and a customer number for
// each. Running it again replaces the interactions with the same ids.
void GenerateInteractions(TSimAppServerDb& Db, int N)
{
    // The count k starts at 0, so N = 3 gives 100000 to 100002. Row k = 5 is an e-mail (5 % 4 = 1)
    // with the id "gen-5", abandoned (5 % 3 = 2), starting 35 minutes into 2023. Only the e-mail
    // rows get an email_id; the CASE without ELSE leaves the others NULL. The text isn't passed
    // through arg, so its printf formats need no care.
    Db.Query(
        QStringLiteral(
            "INSERT OR REPLACE INTO interactions(interaction_id, agent_name, email_id, "
            "ivInteractionTimeStart, "
            "contactSourceType, direction, details_allowed, ivInteractionStatus, ivTaskNumber, ivCid, "
            "ivAgentName, "
            "contact_id, ivAni, ivEmailHdrFrom, emailHdrSubject, orgarea_name) "
            "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k + 1 < @n) "
            "SELECT 100000 + k, 'agent1', CASE WHEN k % 4 = 1 THEN printf('gen-%d', k) END, "
            "strftime('%Y%m%d %H:%M:%S', '2023-01-01', printf('+%d minutes', k * 7)), "
            "CASE k % 4 WHEN 1 THEN 'emailserver' WHEN 2 THEN 'outbound' ELSE 'inbound' END, 'inbound', 1, "
            "CASE k % 3 WHEN 0 THEN 'closed' WHEN 1 THEN 'queue' ELSE 'abandoned' END, printf('G-%d', k), "
            "printf('GC-%d', k), 'agent1', 200000 + k, printf('+46855%06d', k % 30000), "
            "printf('c%d@example.com', k % 5000), printf('Generated %d', k), 'default' FROM n"),
        P({{"@n", N}}));
    // Has to come second, since it reads the rows just written. The number is k % 30000, so with
    // more than 30,000 rows a customer has several interactions: k = 5 and k = 30005 both get "5".
    Db.Query(QStringLiteral(
                 "INSERT INTO interaction_udata(interaction_id, udata_key, udata_value, gui_description) "
                 "SELECT interaction_id, 'CustomerNo', printf('%d', (interaction_id - 100000) % 30000), "
                 "'Customer number' FROM interactions WHERE interaction_id >= 100000 "
                 "AND interaction_id < 100000 + @n"),
             P({{"@n", N}}));
}

} // namespace simappserver
