/*
 * Opens the SQLite database, creates and seeds its tables, and turns query results into Qt values
 * or JSON text. Scripts without parameters go through Exec. Everything with values goes through
 * Prepare, which compiles and binds one statement that Query or QueryJson then steps to its end.
 * Settings, providers and faults are ordinary rows read and written through Query. The methods
 * that run SQL or ask the connection for its state share one handle, so they take FLock either
 * directly or through Query, and nested calls rely on that lock being recursive.
 */
#include "sim/appserver/SimAppServerDb.h"
#include "sim/appserver/SimCallbackData.h"
#include "sim/appserver/SimFeedbackKeysData.h"

#include "sim/appserver/SimModelData.h"
#include "sim/appserver/SimWaitingListData.h"
#include "sim/appserver/SimPopAgentData.h"
#include "sim/appserver/SimSessionData.h"
#include "sim/appserver/SimDemoAgent.h"
#include "sim/appserver/SimStatisticsData.h"
#include "sim/appserver/SimPCRData.h"
#include "sim/appserver/SimInteractionView.h"

#include <sqlite3.h>

#include <QDateTime>

namespace simappserver {

namespace {

// IF NOT EXISTS leaves an existing table as it is, so a column added here doesn't reach a database
// file created earlier. Flags are declared INTEGER and times TEXT, so TypeFromDecl reports them as
// integer and text, not as boolean or date. default_value has no declared type, which lets SQLite
// keep each default in the form it was bound.
const char* const Schema = R"SQL(
CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS providers(
  name TEXT PRIMARY KEY, sql TEXT NOT NULL, return_value INTEGER NOT NULL DEFAULT 0,
  fault_message TEXT NOT NULL DEFAULT '', has_fault_message INTEGER NOT NULL DEFAULT 1,
  user_param TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS provider_params(
  provider TEXT NOT NULL, position INTEGER NOT NULL, name TEXT NOT NULL,
  type TEXT NOT NULL DEFAULT 'text', direction TEXT NOT NULL DEFAULT 'input', default_value,
  PRIMARY KEY(provider, position));
CREATE TABLE IF NOT EXISTS faults(
  id INTEGER PRIMARY KEY, target TEXT NOT NULL, code INTEGER NOT NULL DEFAULT 0,
  kind TEXT NOT NULL DEFAULT 'none', message TEXT NOT NULL DEFAULT '',
  delay_ms INTEGER NOT NULL DEFAULT 0, skip INTEGER NOT NULL DEFAULT 0,
  remaining INTEGER NOT NULL DEFAULT -1);
CREATE TABLE IF NOT EXISTS agents(
  name TEXT PRIMARY KEY, password TEXT NOT NULL DEFAULT '', locked INTEGER NOT NULL DEFAULT 0,
  password_expired INTEGER NOT NULL DEFAULT 0, sso_auth TEXT, orgarea_name TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS client_settings(
  agent_name TEXT NOT NULL, name TEXT NOT NULL, value TEXT, PRIMARY KEY(agent_name, name));
CREATE TABLE IF NOT EXISTS session_cache(
  agent_name TEXT NOT NULL, category TEXT NOT NULL, value TEXT, PRIMARY KEY(agent_name, category));
CREATE TABLE IF NOT EXISTS session_cache_rows(
  agent_name TEXT NOT NULL, category TEXT NOT NULL, position INTEGER NOT NULL, name TEXT, value TEXT,
  PRIMARY KEY(agent_name, category, position));
CREATE TABLE IF NOT EXISTS uc_directories(
  agent_name TEXT NOT NULL, uc_directory_name TEXT NOT NULL, gui_description TEXT,
  uc_directory_access_id TEXT, local_number_plan INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(agent_name, uc_directory_name));
CREATE TABLE IF NOT EXISTS phonebooks(
  phonebook_id INTEGER PRIMARY KEY, orgarea_name TEXT, gui_description TEXT, phonebook_scope TEXT,
  analyze_phone_number INTEGER NOT NULL DEFAULT 0, folder_id INTEGER, owner TEXT,
  last_changed INTEGER NOT NULL DEFAULT 1);
CREATE TABLE IF NOT EXISTS phonebook_folders(
  folder_id INTEGER PRIMARY KEY, phonebook_id INTEGER NOT NULL, parent_id INTEGER,
  gui_description TEXT);
CREATE TABLE IF NOT EXISTS phonebook_entries(
  entry_id INTEGER PRIMARY KEY, folder_id INTEGER NOT NULL, cn TEXT, sn TEXT, givenName TEXT,
  telephoneNumber TEXT, mobile TEXT, homePhone TEXT, exchange TEXT, facsimilePhoneNumber TEXT,
  mail TEXT, notes TEXT, pager TEXT, title TEXT, street TEXT, postOfficeBox TEXT,
  postalCode TEXT, postalAddress TEXT, jpegPhoto BLOB, uid TEXT, o TEXT, ou TEXT, c TEXT);
CREATE TABLE IF NOT EXISTS guide_records(record_id INTEGER PRIMARY KEY, title TEXT, text TEXT);
CREATE TABLE IF NOT EXISTS interactions(
  interaction_id INTEGER PRIMARY KEY, agent_name TEXT, email_id TEXT, chat_object BLOB,
  email_object BLOB, sms_text TEXT);
CREATE TABLE IF NOT EXISTS outbound_records(
  record_id TEXT NOT NULL, campaign_name TEXT NOT NULL, agent_name TEXT, start_time TEXT,
  comment TEXT, PRIMARY KEY(record_id, campaign_name));
CREATE TABLE IF NOT EXISTS log_files(
  file_id TEXT PRIMARY KEY, user_name TEXT, file_name TEXT, last_write TEXT, path TEXT,
  size INTEGER NOT NULL DEFAULT 0, finished INTEGER NOT NULL DEFAULT 0);
)SQL";

// OR IGNORE skips a row whose primary key exists, so edits to seeded rows survive another run,
// while a deleted seed row comes back. The closing UPDATE has no such guard: it sets user_param
// again for every provider matching the pattern. Each phonebook's folder_id must name its root
// folder, the one with a NULL parent_id. For example, phonebook 1 starts at folder 1, and the
// chain 1, 2, 4, 10 leads down from there.
const char* const SeedSql = R"SQL(
INSERT OR IGNORE INTO settings(name, value) VALUES
  ('connect_result', 'ok'), ('iv_chunk_size', '1024'), ('chunk_empty_pieces', '0'),
  ('upload_chunk_size', '4096'), ('upload_max_file_size', '1000000'),
  ('upload_max_age_hours', '48'), ('eval_survey_password', 'survey');
INSERT OR IGNORE INTO agents(name, password, locked, password_expired, sso_auth, orgarea_name) VALUES
  ('agent1', 'secret', 0, 0, 'sso-agent1', 'Root'),
  ('expired1', 'secret', 0, 1, NULL, 'Root'),
  ('locked1', 'secret', 1, 0, NULL, 'Root');
INSERT OR IGNORE INTO client_settings(agent_name, name, value) VALUES
  ('agent1', 'pref_terminal', 'desk'), ('agent1', 'ask_close', '1');
INSERT OR IGNORE INTO agents(name, password, locked, password_expired, sso_auth, orgarea_name) VALUES
  ('agent2', 'secret', 0, 0, 'sso-agent2', 'Root'), ('pbnone', 'secret', 0, 0, 'sso-pbnone', 'Root'),
  ('pbarea', 'secret', 0, 0, 'sso-pbarea', 'South'), ('pbglobal', 'secret', 0, 0, 'sso-pbglobal', 'Root');
INSERT OR IGNORE INTO phonebooks(phonebook_id, orgarea_name, gui_description, phonebook_scope,
  analyze_phone_number, folder_id, owner, last_changed) VALUES
  (1, NULL, 'Company', 'system', 1, 1, NULL, 1),
  (2, NULL, 'My contacts', 'user', 0, 3, 'agent1', 1),
  (3, 'Root', 'Head office', 'orgArea', 1, 6, NULL, 1),
  (4, 'South', 'South office', 'orgArea', 1, 7, NULL, 1),
  (5, 'North', 'North office', 'orgArea', 1, 8, NULL, 1),
  (6, NULL, 'agent2', 'user', 1, 9, 'agent2', 1);
INSERT OR IGNORE INTO phonebook_folders(folder_id, phonebook_id, parent_id, gui_description) VALUES
  (1, 1, NULL, 'Company'), (2, 1, 1, 'Sales'), (3, 2, NULL, 'My contacts'), (4, 1, 2, 'Nordic'),
  (5, 1, 1, 'Suppliers'), (6, 3, NULL, 'Head office'), (7, 4, NULL, 'South office'),
  (8, 5, NULL, 'North office'), (9, 6, NULL, 'agent2'), (10, 1, 4, 'Oslo');
INSERT OR IGNORE INTO phonebook_entries(entry_id, folder_id, cn, sn, givenName, telephoneNumber,
  mobile, mail, uid, o, jpegPhoto) VALUES
  (1, 1, 'Anna Berg', 'Berg', 'Anna', '+46 8 555 0101', '+46 70 555 0101', 'anna@example.com', 'aberg', 'Ixo',
   X'ffd8ffe000104a46494600010100000100010000ffdb004300100b0c0e0c0a100e0d0e1211101318281a181616183123251d283a333d3c3933383740485c4e404457453738506d51575f626768673e4d71797064785c656763ffdb0043011112121815182f1a1a2f634238426363636363636363636363636363636363636363636363636363636363636363636363636363636363636363636363636363ffc00011080002000203012200021101031101ffc4001500010100000000000000000000000000000004ffc40014100100000000000000000000000000000000ffc40014010100000000000000000000000000000005ffc40014110100000000000000000000000000000000ffda000c03010002110311003f00800383dfffd9'),
  (2, 2, 'Carl Dahl', 'Dahl', 'Carl', '+46 8 555 0102', NULL, 'carl@example.com', 'cdahl', 'Ixo', X'47494638396102000200f00000cc333300000021f90400000000002c00000000020002000002028451003b'),
  (3, 3, 'Eva Falk', 'Falk', 'Eva', '+46 8 555 0103', NULL, '', 'efalk', NULL, NULL),
  (4, 4, 'Sean O''Brien', 'O''Brien', 'Sean', '+353 1 555 0104', NULL, 'sean@example.com', 'sobrien', 'Nord AB',
   NULL),
  (5, 4, '100% Service', '100% Service', '', '+46 8 555 0105', NULL, NULL, NULL, 'Nord AB', NULL),
  (6, 6, 'Gus Hall', 'Hall', 'Gus', '+46 8 555 0106', NULL, NULL, 'ghall', 'Ixo', NULL),
  (7, 7, 'Ida Ek', 'Ek', 'Ida', '+46 40 555 0107', NULL, NULL, 'iek', 'Ixo', NULL),
  (8, 8, 'Jon Lund', 'Lund', 'Jon', '+46 90 555 0108', NULL, NULL, 'jlund', 'Ixo', NULL),
  (9, 9, 'Karin Mo', 'Mo', 'Karin', '+46 8 555 0109', NULL, NULL, 'kmo', NULL, NULL);
-- A folder of 201 entries (one more than a folder shows).
INSERT OR IGNORE INTO phonebook_entries(entry_id, folder_id, cn, sn, givenName, telephoneNumber)
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 201)
  SELECT 1000 + i, 5, printf('Supplier %03d', i), printf('Supplier %03d', i), '', printf('+46 8 556 %04d', i) FROM n;
INSERT OR IGNORE INTO guide_records(record_id, title, text) VALUES
  (1, 'Opening hours', 'Weekdays 8-17.');
INSERT OR IGNORE INTO interactions(interaction_id, agent_name, email_id, chat_object, email_object,
  sms_text) VALUES
  (1, 'agent1', 'mail-1', CAST('Agent: Hello' || char(10) || 'Customer: Hi' AS BLOB),
   CAST('Subject: Welcome' || char(13) || char(10) || char(13) || char(10) || 'Hello' AS BLOB),
   'Hello =C3=A5');
INSERT OR IGNORE INTO outbound_records(record_id, campaign_name, agent_name, start_time, comment)
  VALUES ('r1', 'Spring', 'agent1', '20240301 10:00:00', '');

INSERT OR IGNORE INTO providers(name, sql) VALUES
  ('PhonebookGetByScopeProvider',
   'SELECT phonebook_id, folder_id, analyze_phone_number, gui_description FROM phonebooks
    WHERE phonebook_scope = @phonebook_scope ORDER BY phonebook_id'),
  ('PhonebookGetByCurrentProvider',
   'SELECT phonebook_id, folder_id, last_changed, analyze_phone_number, gui_description
    FROM phonebooks ORDER BY phonebook_id'),
  ('PhonebookGetFolderContentProvider',
   'SELECT * FROM (SELECT folder_id, gui_description, CAST(NULL AS INTEGER) AS entry_id,
      CAST(NULL AS TEXT) AS sn, CAST(NULL AS TEXT) AS givenName, CAST(NULL AS TEXT) AS uid
    FROM phonebook_folders WHERE parent_id = @folder_id
    UNION ALL SELECT 0, NULL, entry_id, sn, givenName, uid FROM phonebook_entries
    WHERE folder_id = @folder_id) LIMIT @max_rows'),
  ('PhonebookGetEntryProvider',
   'SELECT cn, sn, givenName, telephoneNumber, mobile, homePhone, exchange, facsimilePhoneNumber,
      mail, notes, pager, title, street, postOfficeBox, postalCode, postalAddress, uid, o, ou, c,
      jpegPhoto FROM phonebook_entries WHERE entry_id = @entry_id'),
  ('PhonebookSearchEntriesProvider',
   'SELECT e.entry_id, e.sn, e.givenName, e.uid FROM phonebook_entries e WHERE 0'),
  ('ClientSettingsGetAllByAgentProvider',
   'SELECT name AS key_name, value FROM client_settings WHERE agent_name = @agent_name ORDER BY name'),
  ('AgentSessionCacheGetByCurrentProvider',
   'SELECT category AS cache_category, name AS cache_setting_name, value AS cache_setting_value
    FROM session_cache_rows WHERE agent_name = @agent_name ORDER BY category, position'),
  ('UcDirectoryGetByCurrentProvider',
   'SELECT uc_directory_name, gui_description, uc_directory_access_id, local_number_plan
    FROM uc_directories WHERE agent_name = @active_user ORDER BY uc_directory_name');
INSERT OR IGNORE INTO provider_params(provider, position, name, type) VALUES
  ('PhonebookGetByScopeProvider', 1, '@active_user', 'text'),
  ('PhonebookGetByScopeProvider', 2, '@orgarea_name', 'text'),
  ('PhonebookGetByScopeProvider', 3, '@phonebook_scope', 'text'),
  ('PhonebookGetByCurrentProvider', 1, '@active_user', 'text'),
  ('PhonebookGetFolderContentProvider', 1, '@active_user', 'text'),
  ('PhonebookGetFolderContentProvider', 2, '@folder_id', 'integer'),
  ('PhonebookGetFolderContentProvider', 3, '@max_rows', 'integer'),
  ('PhonebookGetEntryProvider', 1, '@active_user', 'text'),
  ('PhonebookGetEntryProvider', 2, '@entry_id', 'integer'),
  ('PhonebookSearchEntriesProvider', 1, '@active_user', 'text'),
  ('PhonebookSearchEntriesProvider', 2, '@phonebook_id', 'integer'),
  ('PhonebookSearchEntriesProvider', 3, '@search_string', 'text'),
  ('PhonebookSearchEntriesProvider', 4, '@max_rows', 'integer'),
  ('ClientSettingsGetAllByAgentProvider', 1, '@agent_name', 'text'),
  ('AgentSessionCacheGetByCurrentProvider', 1, '@agent_name', 'text'),
  ('UcDirectoryGetByCurrentProvider', 1, '@active_user', 'text');
-- The address books are read for the agent registered on the connection only.
UPDATE providers SET user_param = '@active_user' WHERE name LIKE 'Phonebook%Provider';
)SQL";

// SQLite keeps only the state of the latest call on the connection, so read the text before making
// another call on it. The result is a copy and outlives the connection.
QString ErrorText(sqlite3* Db)
{
    return QString::fromUtf8(sqlite3_errmsg(Db));
}

// Finds the wire type by looking for parts of the declared type, the first match winning: INTEGER
// contains INT and gives integer, DATETIME contains DATE and gives date.
QString TypeFromDecl(const char* Decl)
{
    // SQLite has no declared type for an expression such as count(*). The empty result tells Query
    // and QueryJson to take the type from the values instead.
    if (!Decl)
        return QString();
    const QString d = QString::fromLatin1(Decl).toUpper();
    if (d.contains(QLatin1String("BOOL")))
        return QStringLiteral("boolean");
    if (d.contains(QLatin1String("INT")))
        return QStringLiteral("integer");
    if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME")))
        return QStringLiteral("date");
    if (d.contains(QLatin1String("BLOB")))
        return QStringLiteral("bytes");
    return QStringLiteral("text");
}

// Binds by the type held in the QVariant, not by the column's type. Types without a case of their
// own, doubles among them, are bound as text. Throws when SQLite refuses the value, so the caller
// must already own the statement through something that finalises it.
void Bind(sqlite3* Db, sqlite3_stmt* St, int Index, const QVariant& V)
{
    int rc = SQLITE_OK;
    // Only an empty variant or a null pointer counts as null in Qt 6. A QVariant holding a null
    // QString therefore goes on to the text case and is stored as empty text, not as NULL.
    if (!V.isValid() || V.isNull()) {
        rc = sqlite3_bind_null(St, Index);
    } else {
        switch (V.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(St, Index, V.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
            rc = sqlite3_bind_int64(St, Index, V.toLongLong());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = V.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The local array is
            // gone before the statement is stepped, so a static binding would leave a dangling
            // pointer.
            rc = sqlite3_bind_blob64(St, Index, b.constData(), sqlite3_uint64(b.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            // This is the first format ColumnValue tries, so a bound time reads back unchanged to
            // the millisecond. Written year first and with fixed widths, such texts also sort in
            // time order.
            const QByteArray t = V.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
            rc = sqlite3_bind_text64(St, Index, t.constData(), sqlite3_uint64(t.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        default: {
            const QByteArray t = V.toString().toUtf8();
            rc = sqlite3_bind_text64(St, Index, t.constData(), sqlite3_uint64(t.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throw ESimDbError(ErrorText(Db));
}

// The branch follows how the value itself is stored, since SQLite lets a column hold values of
// other kinds than its declaration. Type only refines the result: it turns integers into booleans
// and text into dates, and an empty Type does neither.
QVariant ColumnValue(sqlite3_stmt* St, int Col, const QString& Type)
{
    switch (sqlite3_column_type(St, Col)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(St, Col);
        if (Type == QLatin1String("boolean"))
            return v != 0;
        return QVariant(qlonglong(v));
    }
    case SQLITE_FLOAT:
        // The number becomes text with QString's default of six significant digits: 0.5 gives 0.5
        // and 1234567.0 gives 1.23457e+06.
        return QString::number(sqlite3_column_double(St, Col));
    case SQLITE_BLOB: {
        // SQLite returns a null pointer for a blob of length zero. With a size of 0 QByteArray
        // accepts that and becomes empty.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(St, Col));
        return QByteArray(p, sqlite3_column_bytes(St, Col));
    }
    default: {
        // Fetch the text before its size: sqlite3_column_text may convert the value to UTF-8, and
        // the byte count must describe that form. Passing the count also keeps text with an
        // embedded zero byte whole.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(St, Col));
        const QString s = QString::fromUtf8(p, sqlite3_column_bytes(St, Col));
        if (Type == QLatin1String("date")) {
            QDateTime d = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            // A time without milliseconds, such as 2024-03-01 10:00:00, fails the first format and
            // is read by this one. Text that fits neither is returned as a plain string, so a date
            // column can still yield a QString.
            if (!d.isValid())
                d = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (d.isValid())
                return d;
        }
        return s;
    }
    }
}

// Names the wire type of a value produced by ColumnValue, which is why LongLong is the one integer
// type listed. A floating-point number is already a string by then and counts as text.
QString TypeOfValue(const QVariant& V)
{
    switch (V.typeId()) {
    case QMetaType::LongLong:
        return QStringLiteral("integer");
    case QMetaType::Bool:
        return QStringLiteral("boolean");
    case QMetaType::QByteArray:
        return QStringLiteral("bytes");
    case QMetaType::QDateTime:
        return QStringLiteral("date");
    default:
        return QStringLiteral("text");
    }
}

// Text as a JSON string literal; the bytes are UTF-8 already.
void AppendJsonString(QByteArray& Out, const QByteArray& Utf8)
{
    static const char hex[] = "0123456789abcdef";
    Out += '"';
    for (const char ch : Utf8) {
        // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and pass
        // the test for control characters below. The unsigned copy keeps such bytes on the branch
        // that writes them unchanged.
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            Out += '\\';
            Out += ch;
        } else if (u < 0x20) {
            Out += "\\u00";
            Out += hex[u >> 4];
            Out += hex[u & 15];
        } else {
            Out += ch;
        }
    }
    Out += '"';
}

// Finalises the statement on every way out of a scope, exceptions included. A null St is harmless,
// as sqlite3_finalize ignores it. Don't copy an instance: both copies would finalise the same
// statement.
struct TStmt {
    sqlite3_stmt* St = nullptr;
    ~TStmt() { sqlite3_finalize(St); }
};

} // namespace

TSimAppServerDb::TSimAppServerDb(const QString& Path, bool Seed)
{
    const QByteArray p = Path.isEmpty() ? QByteArray(":memory:") : Path.toUtf8();
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection. Two threads may thus
    // never be inside it at once, and FLock is what keeps them apart.
    if (sqlite3_open_v2(p.constData(), &FDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        // SQLite normally hands back a handle even when opening fails, and it must still be
        // closed. The message lives in that handle, so it is copied first. A null handle means
        // that not even this could be allocated.
        const QString why = FDb ? ErrorText(FDb) : QStringLiteral("out of memory");
        sqlite3_close(FDb);
        FDb = nullptr;
        throw ESimDbError(QStringLiteral("Cannot open %1: %2").arg(Path, why));
    }
    // Both steps run at every open, for an existing file too: Seed alone decides about the rows,
    // not whether the database is new. The tables must come first because the seed inserts into
    // them.
    CreateSchema();
    if (Seed)
        SeedData();
}

TSimAppServerDb::~TSimAppServerDb()
{
    // sqlite3_close refuses to close while a statement is still open. Query and QueryJson hold
    // theirs in a TStmt, so none of their statements outlives the call.
    sqlite3_close(FDb);
}

void TSimAppServerDb::CreateSchema()
{
    Exec(QString::fromUtf8(Schema));
    Exec(QString::fromUtf8(SimModelSchema));
    Exec(QString::fromUtf8(SimSessionSchema));
    Exec(QString::fromUtf8(SimAgentMappingSchema));
    Exec(QString::fromUtf8(SimWaitingListSchema));
    Exec(QString::fromUtf8(SimStatisticsSchema));
    Exec(QString::fromUtf8(SimPCRSchema));
    // Receives this object while its constructor is still running. That works because the
    // connection is open and the lock is built by now.
    CreateInteractionViewSchema(*this);
}

void TSimAppServerDb::SeedData()
{
    Exec(QString::fromUtf8(SeedSql));
    Exec(QString::fromUtf8(SimModelSeed));
    Exec(QString::fromUtf8(SimCallbackSeed));
    Exec(QString::fromUtf8(SimFeedbackKeysSeed));
    Exec(QString::fromUtf8(SimSessionSeed));
    SeedPopAgent(*this);
    Exec(QString::fromUtf8(SimAgentMappingSeed));
    Exec(QString::fromUtf8(SimWaitingListSeed));
    Exec(QString::fromUtf8(SimStatisticsSeed));
    Exec(QString::fromUtf8(SimPCRSeed));
    SeedInteractionView(*this);
}

// Runs a whole script of statements separated by semicolons and stops at the first that fails. No
// transaction is opened here, so unless the script has its own, the statements before the failure
// stay in effect. There are no parameters: use Query for anything that carries values.
void TSimAppServerDb::Exec(const QString& Sql)
{
    std::lock_guard<std::recursive_mutex> g(FLock);
    char* err = nullptr;
    if (sqlite3_exec(FDb, Sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // SQLite allocated this message, so it is copied into a QString and then released with
        // sqlite3_free before the throw leaves the function.
        const QString why = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        throw ESimDbError(why);
    }
}

// Takes no lock itself: the caller holds FLock from before this call until the statement is
// finalised. The result is a void pointer because the header doesn't declare sqlite3_stmt, and
// callers cast it back. Only the first statement in Sql is compiled; text after it is ignored.
void* TSimAppServerDb::Prepare(const QString& Sql, const QVariantMap& Params)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = Sql.toUtf8();
    if (sqlite3_prepare_v2(FDb, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        throw ESimDbError(ErrorText(FDb));
    // Empty SQL, or SQL with nothing but comments, compiles without error to no statement. Callers
    // must check for null and treat it as an empty result.
    if (!st)
        return nullptr;
    // Bind can throw partway through the loop. Until all values are bound the guard owns the
    // statement and finalises it in that case.
    TStmt guard;
    guard.St = st;
    const int nparams = sqlite3_bind_parameter_count(st);
    // SQLite numbers parameters from 1, and a name used twice has a single number. The query of
    // PhonebookGetFolderContentProvider mentions @folder_id twice but has two parameters:
    // @folder_id is 1 and @max_rows is 2.
    for (int i = 1; i <= nparams; ++i) {
        const char* raw = sqlite3_bind_parameter_name(st, i);
        QVariant v;
        // A parameter without a name, or with no matching key in Params, is bound as NULL and
        // raises no error. Keys must include the @ sign. Extra keys are ignored, so a provider may
        // declare @active_user although its query never mentions it.
        if (raw) {
            const QString name = QString::fromUtf8(raw);
            for (auto it = Params.constBegin(); it != Params.constEnd(); ++it)
                if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                    v = it.value();
                    break;
                }
        }
        Bind(FDb, st, i, v);
    }
    // Everything is bound, so ownership passes to the caller. Without this line the guard would
    // finalise the statement being returned.
    guard.St = nullptr;
    return st;
}

// Serves reads and writes alike. An INSERT or UPDATE does its work in the stepping loop and
// returns a result with neither columns nor rows. All rows are copied into memory before the lock
// is released.
TSimResult TSimAppServerDb::Query(const QString& Sql, const QVariantMap& Params)
{
    std::lock_guard<std::recursive_mutex> g(FLock);
    TStmt s;
    s.St = static_cast<sqlite3_stmt*>(Prepare(Sql, Params));
    if (!s.St)
        return {};
    TSimResult r;
    const int ncols = sqlite3_column_count(s.St);
    for (int c = 0; c < ncols; ++c)
        r.Columns.push_back({QString::fromUtf8(sqlite3_column_name(s.St, c)),
                             TypeFromDecl(sqlite3_column_decltype(s.St, c))});
    int rc;
    while ((rc = sqlite3_step(s.St)) == SQLITE_ROW) {
        QVector<QVariant> row(ncols);
        for (int c = 0; c < ncols; ++c)
            row[c] = ColumnValue(s.St, c, r.Columns[size_t(c)].Type);
        r.Rows.push_back(std::move(row));
    }
    // Stepping ends with SQLITE_DONE when the statement is complete. Any other code is an error,
    // such as a broken constraint, and the rows read so far are dropped.
    if (rc != SQLITE_DONE)
        throw ESimDbError(ErrorText(FDb));
    // Columns of expressions carry no declared type: take the first value's.
    for (int c = 0; c < ncols; ++c) {
        if (!r.Columns[size_t(c)].Type.isEmpty())
            continue;
        // Text remains the answer when the column has no rows or only NULLs. For count(*) the
        // first value is a 64-bit integer, so the type becomes integer.
        QString type = QStringLiteral("text");
        for (const auto& row : r.Rows)
            if (!row[c].isNull()) {
                type = TypeOfValue(row[c]);
                break;
            }
        r.Columns[size_t(c)].Type = type;
    }
    return r;
}

// Follows the same path as Query but writes each value straight into Rows, which avoids a QVariant
// for nearly every cell. Two rows of an id and a name could give [[1,"a"],[2,null]]. Both buffers
// are appended to, so the caller can put its own text in front.
int TSimAppServerDb::QueryJson(const QString& Sql, const QVariantMap& Params, QByteArray& Rows,
                               QByteArray& Fields)
{
    std::lock_guard<std::recursive_mutex> g(FLock);
    TStmt s;
    s.St = static_cast<sqlite3_stmt*>(Prepare(Sql, Params));
    if (!s.St) {
        Rows += "[]";
        Fields += "[]";
        return 0;
    }
    int count = 0;
    const int ncols = sqlite3_column_count(s.St);
    std::vector<QString> types(static_cast<size_t>(ncols));
    for (int c = 0; c < ncols; ++c)
        types[size_t(c)] = TypeFromDecl(sqlite3_column_decltype(s.St, c));
    QByteArray& out = Rows;
    out += '[';
    int rc;
    while ((rc = sqlite3_step(s.St)) == SQLITE_ROW) {
        if (count++ > 0)
            out += ',';
        out += '[';
        for (int c = 0; c < ncols; ++c) {
            if (c > 0)
                out += ',';
            // A reference, so that the first value that isn't NULL settles the type of a column
            // without a declared one. The fields array written after the rows then uses it.
            QString& type = types[size_t(c)];
            switch (sqlite3_column_type(s.St, c)) {
            case SQLITE_NULL:
                // Leaves the type alone, so a later row can still decide it.
                out += "null";
                break;
            case SQLITE_INTEGER: {
                const qint64 v = sqlite3_column_int64(s.St, c);
                if (type.isEmpty())
                    type = QStringLiteral("integer");
                if (type == QLatin1String("boolean"))
                    out += v != 0 ? "true" : "false";
                else
                    out += QByteArray::number(v);
                break;
            }
            case SQLITE_FLOAT:
                if (type.isEmpty())
                    type = QStringLiteral("text");
                // Written as a quoted string, matching the text type given to the column and
                // Query's own treatment of such numbers.
                AppendJsonString(out, QByteArray::number(sqlite3_column_double(s.St, c)));
                break;
            case SQLITE_BLOB: {
                if (type.isEmpty())
                    type = QStringLiteral("bytes");
                const QByteArray b(static_cast<const char*>(sqlite3_column_blob(s.St, c)), sqlite3_column_bytes(s.St, c));
                // JSON can't carry raw bytes, so a blob becomes an object holding base64 text. The
                // object form tells it apart from an ordinary string.
                out += "{\"bytes\":\"";
                out += b.toBase64();
                out += "\"}";
                break;
            }
            default: {
                if (type.isEmpty())
                    type = QStringLiteral("text");
                const QByteArray t(reinterpret_cast<const char*>(sqlite3_column_text(s.St, c)),
                                   sqlite3_column_bytes(s.St, c));
                if (type == QLatin1String("date")) {
                    // ColumnValue does the parsing, so both result forms accept the same two date
                    // formats. The text 2024-03-01 10:00:00 comes out as
                    // {"date":"2024-03-01T10:00:00.000"}.
                    const QVariant d = ColumnValue(s.St, c, type);
                    if (d.typeId() == QMetaType::QDateTime) {
                        out += "{\"date\":\"";
                        out += d.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toLatin1();
                        out += "\"}";
                        // Leaves the switch, so the value isn't written a second time as a string.
                        // Text that couldn't be parsed as a date skips this and is written as it
                        // stands.
                        break;
                    }
                }
                AppendJsonString(out, t);
                break;
            }
            }
        }
        out += ']';
    }
    out += ']';
    if (rc != SQLITE_DONE)
        throw ESimDbError(ErrorText(FDb));
    // The fields can only be written now, because a column without a declared type gets one while
    // the rows are read.
    QByteArray& fields = Fields;
    fields += '[';
    for (int c = 0; c < ncols; ++c) {
        if (c > 0)
            fields += ',';
        fields += "{\"name\":";
        AppendJsonString(fields, QByteArray(sqlite3_column_name(s.St, c)));
        fields += ",\"type\":\"";
        // A type still empty here means the column had no value except NULL, or there were no
        // rows. It becomes text, as in Query.
        fields += types[size_t(c)].isEmpty() ? QByteArray("text") : types[size_t(c)].toLatin1();
        fields += "\"}";
    }
    fields += ']';
    return count;
}

// Goes through Query, which reads every row before the first value is picked, so keep the SQL to
// one row where the result could be large.
QVariant TSimAppServerDb::Scalar(const QString& Sql, const QVariantMap& Params)
{
    const TSimResult r = Query(Sql, Params);
    // No row gives the same null value as a row whose first column is NULL. Callers that must tell
    // them apart should use Query.
    if (r.Rows.empty() || r.Rows.front().isEmpty())
        return QVariant();
    return r.Rows.front().front();
}

// The id belongs to the connection, not to the calling thread. If other threads may insert, hold
// Lock() from before the insert until this returns, or the id may be theirs.
qint64 TSimAppServerDb::LastInsertId()
{
    std::lock_guard<std::recursive_mutex> g(FLock);
    return sqlite3_last_insert_rowid(FDb);
}

// Counts the rows touched by the latest INSERT, UPDATE or DELETE on the shared connection; a
// SELECT in between doesn't reset it. As with LastInsertId, hold Lock() across the write and this
// call when other threads write too.
int TSimAppServerDb::Changes()
{
    std::lock_guard<std::recursive_mutex> g(FLock);
    return sqlite3_changes(FDb);
}

QString TSimAppServerDb::Setting(const QString& Name, const QString& Default)
{
    const QVariant v = Scalar(QStringLiteral("SELECT value FROM settings WHERE name = @n"),
                              {{QStringLiteral("@n"), Name}});
    // Default replaces both a missing row and a stored NULL. An empty text is a real value and is
    // returned as such.
    return v.isNull() ? Default : v.toString();
}

int TSimAppServerDb::SettingInt(const QString& Name, int Default)
{
    bool ok = false;
    // A missing setting arrives as an empty string, which fails to convert just like a word or a
    // number too large for int, so all of them give Default. The seeded iv_chunk_size gives 1024,
    // while connect_result holds ok and gives Default.
    const int v = Setting(Name).toInt(&ok);
    return ok ? v : Default;
}

void TSimAppServerDb::SetSetting(const QString& Name, const QString& Value)
{
    Query(QStringLiteral("INSERT OR REPLACE INTO settings(name, value) VALUES (@n, @v)"),
          {{QStringLiteral("@n"), Name}, {QStringLiteral("@v"), Value}});
}

std::optional<TSimProvider> TSimAppServerDb::Provider(const QString& Name)
{
    // Held over both queries so that AddProvider on another thread can't change the parameters
    // between reading the provider and reading its list. Query locks again inside, which the
    // recursive mutex allows.
    std::lock_guard<std::recursive_mutex> g(FLock);
    const TSimResult r = Query(
        QStringLiteral("SELECT name, sql, return_value, fault_message, has_fault_message, user_param "
                       "FROM providers WHERE name = @n"),
        {{QStringLiteral("@n"), Name}});
    if (r.Rows.empty())
        return std::nullopt;
    TSimProvider p;
    const auto& row = r.Rows.front();
    p.Name = row[0].toString();
    p.Sql = row[1].toString();
    p.ReturnValue = row[2].toInt();
    p.FaultMessage = row[3].toString();
    p.HasFaultMessage = row[4].toLongLong() != 0;
    p.UserParam = row[5].toString();
    // The list is built in a fixed order: RETURN_VALUE, the declared parameters by position, then
    // @FaultMessage if the provider has one. PhonebookGetEntryProvider thus gets RETURN_VALUE,
    // @active_user, @entry_id and @FaultMessage.
    p.Params.push_back({QStringLiteral("RETURN_VALUE"), QStringLiteral("integer"),
                        QStringLiteral("result"), QVariant()});
    const TSimResult params = Query(
        QStringLiteral("SELECT name, type, direction, default_value FROM provider_params "
                       "WHERE provider = @n ORDER BY position"),
        {{QStringLiteral("@n"), Name}});
    // The default keeps its stored kind, as its column has no declared type: an integer comes back
    // as a 64-bit integer, text as a string, and NULL as an invalid QVariant.
    for (const auto& pr : params.Rows)
        p.Params.push_back({pr[0].toString(), pr[1].toString(), pr[2].toString(), pr[3]});
    if (p.HasFaultMessage)
        p.Params.push_back({QStringLiteral("@FaultMessage"), QStringLiteral("text"),
                            QStringLiteral("output"), QVariant()});
    return p;
}

void TSimAppServerDb::AddProvider(const TSimProvider& P)
{
    // Replacing the provider takes several statements. Provider takes the same lock, so another
    // thread never reads the new query with the old parameters.
    std::lock_guard<std::recursive_mutex> g(FLock);
    Query(QStringLiteral("INSERT OR REPLACE INTO providers(name, sql, return_value, fault_message, "
                         "has_fault_message, user_param) VALUES (@n, @s, @r, @f, @h, @u)"),
          {{QStringLiteral("@n"), P.Name},
           {QStringLiteral("@s"), P.Sql},
           {QStringLiteral("@r"), P.ReturnValue},
           {QStringLiteral("@f"), P.FaultMessage},
           {QStringLiteral("@h"), P.HasFaultMessage},
           {QStringLiteral("@u"), P.UserParam}});
    // Clears the parameters of an earlier definition. Otherwise the inserts below would collide on
    // provider and position, and parameters no longer declared would linger.
    Query(QStringLiteral("DELETE FROM provider_params WHERE provider = @n"),
          {{QStringLiteral("@n"), P.Name}});
    int pos = 0;
    for (const TSimProviderParam& p : P.Params) {
        // Provider adds these two itself, so storing them would make them appear twice when the
        // provider is read back. HasFaultMessage alone decides whether @FaultMessage exists.
        if (p.Name == QLatin1String("RETURN_VALUE") || p.Name == QLatin1String("@FaultMessage"))
            continue;
        Query(QStringLiteral("INSERT INTO provider_params(provider, position, name, type, "
                             "direction, default_value) VALUES (@p, @i, @n, @t, @d, @v)"),
              {{QStringLiteral("@p"), P.Name},
               {QStringLiteral("@i"), ++pos},
               {QStringLiteral("@n"), p.Name},
               {QStringLiteral("@t"), p.Type.isEmpty() ? QStringLiteral("text") : p.Type},
               {QStringLiteral("@d"), p.Direction.isEmpty() ? QStringLiteral("input") : p.Direction},
               {QStringLiteral("@v"), p.Default}});
    }
}

// Call once for each matching call of Target, since every call may use up a skip or a strike. With
// skip 2 and remaining 1, the first two calls return nothing, the third returns the fault, and
// later ones move on to the next fault for that target. The lock keeps the read and the update
// together, so two threads can't take the same last strike.
std::optional<TSimFault> TSimAppServerDb::TakeFault(const QString& Target)
{
    std::lock_guard<std::recursive_mutex> g(FLock);
    const TSimResult r = Query(
        QStringLiteral("SELECT id, code, kind, message, delay_ms, skip, remaining FROM faults "
                       "WHERE target = @t AND remaining <> 0 ORDER BY id LIMIT 1"),
        {{QStringLiteral("@t"), Target}});
    if (r.Rows.empty())
        return std::nullopt;
    const auto& row = r.Rows.front();
    const qint64 id = row[0].toLongLong();
    // While the first live fault is still skipping, the call ends here and later faults for the
    // same target aren't considered. Faults for one target therefore run one after another, not
    // side by side.
    if (row[5].toInt() > 0) {
        Query(QStringLiteral("UPDATE faults SET skip = skip - 1 WHERE id = @i"),
              {{QStringLiteral("@i"), id}});
        return std::nullopt;
    }
    // A negative count is never lowered, so such a fault strikes without end and hides those added
    // after it. At 0 the row stays in the table, but the query above passes over it.
    if (row[6].toInt() > 0)
        Query(QStringLiteral("UPDATE faults SET remaining = remaining - 1 WHERE id = @i"),
              {{QStringLiteral("@i"), id}});
    // Skip and Remaining keep their default values in the returned copy. The live counters are in
    // the table only.
    TSimFault f;
    f.Target = Target;
    f.Code = row[1].toInt();
    f.Kind = row[2].toString();
    f.Message = row[3].toString();
    f.DelayMs = row[4].toInt();
    return f;
}

// The id is left to SQLite, which normally gives one above the highest in use, so faults for a
// target are taken in the order they were added. One added with Remaining 0 never strikes.
void TSimAppServerDb::AddFault(const TSimFault& F)
{
    Query(QStringLiteral("INSERT INTO faults(target, code, kind, message, delay_ms, skip, remaining) "
                         "VALUES (@t, @c, @k, @m, @d, @s, @r)"),
          {{QStringLiteral("@t"), F.Target},
           {QStringLiteral("@c"), F.Code},
           {QStringLiteral("@k"), F.Kind},
           {QStringLiteral("@m"), F.Message},
           {QStringLiteral("@d"), F.DelayMs},
           {QStringLiteral("@s"), F.Skip},
           {QStringLiteral("@r"), F.Remaining}});
}

} // namespace simappserver
