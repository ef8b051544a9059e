/*
 * Keeps persons, operator messages and future activities in an SQLite database and answers the
 * agents' search, presence, message and forwarding requests from it. Install registers one handler
 * per request name; each passes the message to an Answer method and sends the texts it returns.
 * Work on the database happens under F->Lock, a recursive lock that the owner of a shared database
 * can supply. Asking for a person's presence marks the person as watched, and later presence
 * changes produce pushes for watched persons only. Where the database also has a table of access
 * rights, the changes agents ask for are checked against it.
 */
#include "sim/ccserver/CcDirectory.h"

#include "sim/ccserver/CcServer.h"
#include "sim/ccserver/MessageCatalogue.h"

#include "agent/link/protocol/VevodavevAPIU.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace ccsim {

// These three are compared with object_class_name in access_functions, so they must match the
// names the application server stores there. SeedFixture grants all three to agent1.
const char* const TCcDirectory::PresenceRight = "presenceOthers";
const char* const TCcDirectory::OperatorMessageRight = "operatorMessage";
const char* const TCcDirectory::CallForwardRight = "callForward";

namespace {

// The attributes a person can have; each is a column of directory_persons. SELECT lists are built
// in this order and results are read back by the same index, so the order must be the same for
// both. The schema uses CREATE TABLE IF NOT EXISTS, which adds no columns: a table made before a
// key was added here lacks its column, and the queries naming it fail.
const QStringList& StoredKeys()
{
    static const QStringList keys = {
        QStringLiteral("givenName"), QStringLiteral("sn"), QStringLiteral("uid"), QStringLiteral("mail"),
        QStringLiteral("cn"), QStringLiteral("telephoneNumber"), QStringLiteral("mobile"),
        QStringLiteral("homePhone"), QStringLiteral("exchange"), QStringLiteral("extension"),
        QStringLiteral("facsimilePhoneNumber"), QStringLiteral("altAnswPoint1"), QStringLiteral("altAnswPoint2"),
        QStringLiteral("preferredNumber"), QStringLiteral("keyword"), QStringLiteral("pager"), QStringLiteral("ou"),
        QStringLiteral("o"), QStringLiteral("street"), QStringLiteral("postalCode"), QStringLiteral("title"),
        QStringLiteral("notes"), QStringLiteral("messageAddress"), QStringLiteral("room"),
        QStringLiteral("directory"), QStringLiteral("role"), QStringLiteral("personalVoiceMail"),
        QStringLiteral("secretFields"), QStringLiteral("lineStatus"), QStringLiteral("manager"),
        QStringLiteral("office"), QStringLiteral("region"), QStringLiteral("secretaryPhone"),
        QStringLiteral("sipUri"), QStringLiteral("inactiveTimePeriod"), QStringLiteral("calendarStateCurrent"),
        QStringLiteral("presenceToken"), QStringLiteral("presenceId"), QStringLiteral("presenceGuiDesc"),
        QStringLiteral("presenceComment"), QStringLiteral("presenceStopTime"), QStringLiteral("forwarded"),
        QStringLiteral("workLevel"), QStringLiteral("agentStatus"), QStringLiteral("isRegistered"),
        QStringLiteral("guiType"), QStringLiteral("loggedInCallIncPush"), QStringLiteral("loggedInCallIncPull"),
        QStringLiteral("loggedInChatIncPush"), QStringLiteral("loggedInEmailIncPush"),
        QStringLiteral("loggedInCallIncInquiry")};
    return keys;
}

// The words a free-text search looks in.
const char* const WordKeys[] = {"givenName", "sn", "cn", "uid", "mail", "telephoneNumber", "mobile", "title", "ou"};

QString Lit(const QString& S)
{
    return LiteralAPIText(S);
}

// A simple sound key: lower case, letters only, vowels after the first letter and repeated
// letters dropped ("Karlsson" and "Carlson" differ, "Anna" and "Ana" do not).
QString SoundKey(const QString& Word)
{
    // "Karlsson" gives "krlsn" and "Carlson" "crlsn"; "Anna" and "Ana" both give "an". The same
    // function makes the stored keys and the search's key, so a change here leaves stored persons
    // with old keys until they are added again.
    QString out;
    const QString w = Word.toLower();
    for (qsizetype i = 0; i < w.size(); ++i) {
        const QChar c = w[i];
        if (!c.isLetter())
            continue;
        // The test is on the place in the word, not in the key: a vowel that follows a leading
        // digit or sign is dropped too.
        if (i > 0 && QStringLiteral("aeiouyåäö").contains(c))
            continue;
        // Compares with the last letter kept, so equal letters with a dropped vowel between them
        // merge as well: "Nina" becomes "n".
        if (!out.isEmpty() && out.back() == c)
            continue;
        out += c;
    }
    return out;
}

// Splits at spaces and control characters outside double quotes, and drops the quotes themselves.
// The text "Anna Maria" Berg, with the first two words quoted, gives the two entries Anna Maria
// and Berg. An unclosed quote runs to the end of the text. Stored attributes and search texts are
// both split here.
QStringList WordsOf(const QString& Text)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (const QChar c : Text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c.unicode() <= 32) {
            if (!cur.isEmpty())
                out << cur;
            cur.clear();
        } else
            cur += c;
    }
    if (!cur.isEmpty())
        out << cur;
    return out;
}

// LIKE pattern text with its wildcards escaped by "\".
QString LikeEscaped(const QString& S)
{
    // The text "50%" becomes "50\%". The escape works only where the query says ESCAPE '\', so
    // each LIKE that takes such a pattern has to name it. The backslash is escaped too, or it
    // would swallow the character after it.
    QString out;
    for (const QChar c : S) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// The prefix keeps attribute columns apart from fixed ones such as source and words. The name goes
// into the SQL as text and cannot be bound, so callers check Key against StoredKeys first.
QString Column(const QString& Key)
{
    return QStringLiteral("a_") + Key;
}

} // namespace

// The database and the state behind the public class. Its methods take no lock themselves: the
// caller holds *Lock for as long as it uses them, which lets one public method combine several of
// them in one step.
class TCcDirectory::TImpl {
public:
    sqlite3* Db = nullptr;
    // True when the constructor opened the database itself; only then does the destructor close
    // it.
    bool OwnDb = false;
    std::recursive_mutex OwnLock;
    // Points to OwnLock or to the mutex the constructor was given. It has to be recursive: SetNow
    // holds it while calling SetPresence, which takes it again and calls PresencePushes, which
    // takes it a third time.
    std::recursive_mutex* Lock = nullptr;
    // Guards Settings and FixedNow and is not recursive. The code here takes it before or after
    // *Lock, not while holding it, so that no order between the two arises; keep Settings() and
    // Now() outside the locked parts.
    mutable std::mutex SettingsLock;
    TCcDirectorySettings Settings;
    // The time Now() answers instead of the clock; empty means the clock.
    QString FixedNow;
    // (source, record id) of every person a presence request asked about.
    std::set<std::pair<QString, QString>> Watched;

    // Whether Agent holds the access function Function (at "execute", "modify" or "own") in the
    // application server's rights beside the directory (the caller holds the lock). A directory on
    // a database of its own has no rights table and checks none; nor is a connection no agent
    // registered on checked (a bare link some tests open: a server takes no request before one).
    bool Allowed(const QString& Agent, const QString& Function)
    {
        if (Agent.isEmpty())
            return true;
        bool rights = false, held = false;
        // Looked up on each call rather than once, so a rights table created after this directory
        // counts from then on.
        Query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'access_functions'"), {},
              [&](sqlite3_stmt*) { rights = true; });
        if (!rights)
            return true;
        // One row with one of the three rights is enough. A row with another right name does not
        // count.
        Query(QStringLiteral("SELECT 1 FROM access_functions WHERE agent_name = ? AND object_class_name = ? AND "
                             "right_name IN ('execute', 'modify', 'own')"),
              {Agent, Function}, [&](sqlite3_stmt*) { held = true; });
        return held;
    }

    // Whether the directory holds the person (the caller holds the lock).
    bool Known(const QString& Source, const QString& RecordId)
    {
        bool known = false;
        Query(QStringLiteral("SELECT 1 FROM directory_persons WHERE source = ? AND record_id = ?"), {Source, RecordId},
              [&](sqlite3_stmt*) { known = true; });
        return known;
    }

    // One person's attribute item, or empty when there is none.
    QString PersonItem(const QString& Source, const QString& RecordId)
    {
        // Built in the order of StoredKeys, so result column k below belongs to key k.
        QString cols;
        for (const QString& k : StoredKeys())
            cols += (cols.isEmpty() ? QString() : QStringLiteral(", ")) + Column(k);
        QString item;
        Query(QStringLiteral("SELECT %1 FROM directory_persons WHERE source = ? AND record_id = ?").arg(cols),
              {Source, RecordId}, [&](sqlite3_stmt* St) {
                  item = QStringLiteral("(recordId=") + Lit(RecordId);
                  // A NULL column is left out of the item, while an empty text is written with its
                  // key. Storing NULL is thus the way to make an attribute disappear from the
                  // answers.
                  for (int k = 0; k < StoredKeys().size(); ++k)
                      if (const unsigned char* t = sqlite3_column_text(St, k)) {
                          const QString key = StoredKeys()[k];
                          const QString v = QString::fromUtf8(reinterpret_cast<const char*>(t));
                          item += QLatin1Char('~') + key + QLatin1Char('=') + (TCcDirectory::IsNumberKey(key) ? v : Lit(v));
                      }
                  item += QLatin1Char(')');
              });
        return item;
    }

    // "futureActivities" of one person, by start.
    QString FutureActivitiesText(const QString& RecordId, const QString& Source, const QString& Uc)
    {
        // The three values go in with one arg call, which replaces the placeholders in one pass: a
        // "%1" inside a record id stays text. A person without activities gets this head alone.
        QString text = QStringLiteral("{[event~ok~\"F\"]~futureActivities=[(unLock=false~recordId=%1~source=%2~"
                                      "resultCode=0~calendarSyncStatus=ok%3)")
                           .arg(Lit(RecordId), Lit(Source),
                                Uc.isEmpty() ? QString() : QStringLiteral("~ucDirectoryName=") + Lit(Uc));
        Query(QStringLiteral("SELECT activity_id, presence_gui_desc, presence_comment, start_time, stop_time, "
                             "forwarded, modifiable, recurring FROM future_activities WHERE source = ? AND "
                             "record_id = ? ORDER BY start_time, activity_id"),
              {Source, RecordId}, [&](sqlite3_stmt* St) {
                  auto col = [&](int I) {
                      const unsigned char* t = sqlite3_column_text(St, I);
                      return t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QString();
                  };
                  // The indexes follow the SELECT list: 5 is forwarded, 6 modifiable, 7 recurring.
                  auto flag = [&](int I) {
                      return sqlite3_column_int(St, I) ? QStringLiteral("true") : QStringLiteral("false");
                  };
                  // All eight values go in with one call, so a percent sign in a comment is not
                  // taken for a placeholder.
                  text += QStringLiteral("~(activityId=%1~presenceGuiDesc=%2~presenceComment=%3~presenceStartTime=%4~"
                                         "presenceStopTime=%5~forwarded=%6~modifiable=%7~recurring=%8)")
                              .arg(Lit(col(0)), Lit(col(1)), Lit(col(2)), Lit(col(3)), Lit(col(4)), flag(5), flag(6),
                                   flag(7));
              });
        return text + QStringLiteral("]}");
    }

    // For SQL without values; it runs several statements in one text, as the schema needs. A
    // failure throws, and the statements before the failing one have then taken effect unless a
    // transaction is rolled back.
    void Exec(const QString& Sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(Db, Sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            // Copied before sqlite3_free releases the message, as the exception needs the text
            // afterwards.
            const std::string e = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error("directory: " + e);
        }
    }

    // Runs Sql with Params bound in order; Row gets each result row.
    void Query(const QString& Sql, const QStringList& Params, const std::function<void(sqlite3_stmt*)>& Row)
    {
        // Compiles one statement, unlike Exec. Values belong in Params and not in Sql; their
        // number and order must match the question marks.
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(Db, Sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("directory: ") + sqlite3_errmsg(Db));
        for (int i = 0; i < Params.size(); ++i) {
            const QByteArray v = Params[i].toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because v ends with
            // this loop turn. Each value is bound as text; SQLite converts it when it is compared
            // with an INTEGER column such as message_id. A null QString is bound as an empty text
            // and not as NULL, so a cleared comment is still written by PersonItem.
            sqlite3_bind_text(st, i + 1, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (Row)
                Row(st);
        // Finalized before the result is checked, so a failed statement is released too. rc still
        // holds what the last step returned.
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string("directory: ") + sqlite3_errmsg(Db));
    }

    void CreateSchema()
    {
        // Can run on a database that already has the tables, as each is created only if absent.
        // The key of source and record_id lets the same id exist in two sources, and it is what
        // makes Add replace a person.
        QString cols;
        for (const QString& k : StoredKeys())
            cols += QStringLiteral(", ") + Column(k) + QStringLiteral(" TEXT");
        Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS directory_persons(source TEXT NOT NULL, record_id TEXT NOT NULL, "
                            "uc_directory TEXT NOT NULL DEFAULT '', sub_area TEXT NOT NULL DEFAULT '', "
                            "domains TEXT NOT NULL DEFAULT '', groups_ TEXT NOT NULL DEFAULT '', "
                            "skills TEXT NOT NULL DEFAULT '', words TEXT NOT NULL DEFAULT '', "
                            "sounds TEXT NOT NULL DEFAULT ''%1, PRIMARY KEY(source, record_id));")
                 .arg(cols));
        // message_id and activity_id are INTEGER PRIMARY KEY, so SQLite assigns them and
        // sqlite3_last_insert_rowid returns them. The defaults matter for a new activity: the
        // insert names none of the three flags, so it starts as not forwarded, modifiable and not
        // recurring.
        Exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS operator_messages(message_id INTEGER PRIMARY KEY, source_type TEXT NOT NULL, "
            "user_id TEXT NOT NULL, user_source TEXT NOT NULL DEFAULT '', uc_directory TEXT NOT NULL DEFAULT '', "
            "message_text TEXT NOT NULL, stop_time TEXT NOT NULL DEFAULT '', last_changed_time TEXT NOT NULL DEFAULT '', "
            "last_changing_agent TEXT NOT NULL DEFAULT '');"
            "CREATE TABLE IF NOT EXISTS future_activities(activity_id INTEGER PRIMARY KEY, source TEXT NOT NULL, "
            "record_id TEXT NOT NULL, presence_gui_desc TEXT, presence_comment TEXT, start_time TEXT, stop_time TEXT, "
            "forwarded INTEGER NOT NULL DEFAULT 0, modifiable INTEGER NOT NULL DEFAULT 1, recurring INTEGER NOT NULL "
            "DEFAULT 0);"));
        // The books' tables when the directory has a database of its own.
        Exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS phonebook_folders(folder_id INTEGER PRIMARY KEY, phonebook_id INTEGER NOT NULL, "
            "parent_id INTEGER, gui_description TEXT);"
            "CREATE TABLE IF NOT EXISTS phonebook_entries(entry_id INTEGER PRIMARY KEY, folder_id INTEGER NOT NULL, "
            "cn TEXT, sn TEXT, givenName TEXT, telephoneNumber TEXT, mobile TEXT, homePhone TEXT, exchange TEXT, "
            "facsimilePhoneNumber TEXT, mail TEXT, notes TEXT, pager TEXT, title TEXT, street TEXT, postOfficeBox TEXT, "
            "postalCode TEXT, postalAddress TEXT, jpegPhoto BLOB, uid TEXT, o TEXT, ou TEXT, c TEXT);"));
    }

    void Add(const TCcPerson& P)
    {
        // Collects the searchable words once at storing time, in lower case, with a sound key for
        // each. SetAttribute does not come this way, so a name changed there is still found by its
        // old words.
        QStringList words, sounds;
        for (const char* k : WordKeys)
            for (const QString& w : WordsOf(P.Attributes.count(QString::fromLatin1(k))
                                                ? P.Attributes.at(QString::fromLatin1(k))
                                                : QString())) {
                words << w.toLower();
                sounds << SoundKey(w);
            }
        QString names = QStringLiteral("source, record_id, uc_directory, sub_area, domains, groups_, skills, words, sounds");
        QString marks = QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, ?");
        // The last five lists start with a space, so a pattern of "% " and a text finds it at the
        // start of a word. Domains, groups and skills end with one too: " sales support " matches
        // "% sales %" but not "% sale %". Words need no closing space because a search may give
        // just the beginning.
        QStringList values = {P.Source,
                              P.RecordId,
                              P.UcDirectory,
                              P.SubArea,
                              QLatin1Char(' ') + P.Domains.join(QLatin1Char(' ')) + QLatin1Char(' '),
                              QLatin1Char(' ') + P.Groups.join(QLatin1Char(' ')) + QLatin1Char(' '),
                              QLatin1Char(' ') + P.Skills.join(QLatin1Char(' ')) + QLatin1Char(' '),
                              QLatin1Char(' ') + words.join(QLatin1Char(' ')),
                              QLatin1Char(' ') + sounds.join(QLatin1Char(' '))};
        for (const auto& [k, v] : P.Attributes) {
            // An attribute outside StoredKeys is dropped without an error. It has no column, and
            // its name would otherwise go into the SQL.
            if (!StoredKeys().contains(k))
                continue;
            names += QStringLiteral(", ") + Column(k);
            marks += QStringLiteral(", ?");
            values << v;
        }
        // Replacing removes the old row first: attributes not given this time become NULL, and the
        // person moves to the end of the search order, which follows rowid.
        Query(QStringLiteral("INSERT OR REPLACE INTO directory_persons(%1) VALUES(%2)").arg(names, marks), values,
              nullptr);
    }
};

// With a null Db the directory opens a database of its own and closes it in the destructor; a
// given one stays its owner's to close and must outlive the directory. Where other code uses the
// same connection, Lock must be the mutex that code takes, as a private one would not keep the two
// apart.
TCcDirectory::TCcDirectory(sqlite3* Db, std::recursive_mutex* Lock) : F(std::make_unique<TImpl>())
{
    F->Db = Db;
    F->Lock = Lock ? Lock : &F->OwnLock;
    if (!F->Db) {
        if (sqlite3_open(":memory:", &F->Db) != SQLITE_OK)
            throw std::runtime_error("directory: cannot open an in-memory database");
        F->OwnDb = true;
    }
    std::lock_guard lock(*F->Lock);
    F->CreateSchema();
}

namespace {

// The directory installed on each server, for the server's scenario lines; the serial tells a
// server made later at the same address from the one before.
std::mutex InstalledLock;
std::map<const TCcServer*, std::pair<std::uint64_t, TCcDirectory*>> Installed;

// A stored time ("yyyyMMdd hh:mm:ss", or "yyyy-MM-dd hh:mm:ss" as the agents' requests carry it).
QDateTime StoredTime(const QString& Text)
{
    // A text in neither form gives an invalid time. The callers test for that: an unreadable stop
    // time ends no presence.
    QDateTime t = QDateTime::fromString(Text, QStringLiteral("yyyyMMdd HH:mm:ss"));
    if (!t.isValid())
        t = QDateTime::fromString(Text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t;
}

} // namespace

// Gives null also when the entry belongs to an earlier server that had this address, which the
// serial shows.
TCcDirectory* TCcDirectory::Of(const TCcServer& Server)
{
    std::lock_guard lock(InstalledLock);
    const auto it = Installed.find(&Server);
    return it != Installed.end() && it->second.first == Server.Serial() ? it->second.second : nullptr;
}

TCcDirectory::~TCcDirectory()
{
    {
        std::lock_guard lock(InstalledLock);
        // Goes through the whole map because one directory may be installed on several servers.
        // Once the entries are gone, Of() no longer hands out this pointer.
        for (auto it = Installed.begin(); it != Installed.end();)
            it = it->second.second == this ? Installed.erase(it) : std::next(it);
    }
    if (F->OwnDb)
        sqlite3_close(F->Db);
}

void TCcDirectory::SetSettings(const TCcDirectorySettings& Settings)
{
    std::lock_guard lock(F->SettingsLock);
    F->Settings = Settings;
}

TCcDirectorySettings TCcDirectory::Settings() const
{
    std::lock_guard lock(F->SettingsLock);
    // Returned by value, so a search works with one set of settings even when SetSettings is
    // called meanwhile.
    return F->Settings;
}

// The values of these keys go into the answers bare, without LiteralAPIText. They must therefore
// be stored as plain numbers, as the fixture does with "0" and "1". The prefix "loggedIn" covers
// the push, pull and inquiry keys together.
bool TCcDirectory::IsNumberKey(const QString& Key)
{
    return Key == QLatin1StringView("presenceId") || Key == QLatin1StringView("isRegistered")
           || Key == QLatin1StringView("forwarded") || Key.startsWith(QLatin1StringView("loggedIn"));
}

const QStringList& TCcDirectory::Keys()
{
    return StoredKeys();
}

void TCcDirectory::AddPerson(const TCcPerson& Person)
{
    std::lock_guard lock(*F->Lock);
    F->Add(Person);
}

int TCcDirectory::PersonCount() const
{
    std::lock_guard lock(*F->Lock);
    int n = 0;
    F->Query(QStringLiteral("SELECT COUNT(*) FROM directory_persons"), {},
             [&](sqlite3_stmt* St) { n = sqlite3_column_int(St, 0); });
    return n;
}

// Does nothing when the directory already holds a person, the rights at the end included. A shared
// database that was filled before is thus left as it is.
void TCcDirectory::SeedFixture()
{
    if (PersonCount() > 0)
        return;
    auto agent = [](const QString& Id, const QString& Given, const QString& Sn, bool Registered, const QString& Status,
                    const QString& Ext) {
        // Filled by position: source, record id, UC directory, sub area, domains, groups, skills,
        // and the attributes set below. An agent's record id is its user name.
        TCcPerson p{QStringLiteral("agent"), Id, QString(), QStringLiteral("North"),
                    {QStringLiteral("sales"), QStringLiteral("support")}, {QStringLiteral("team1")},
                    {QStringLiteral("english")}, {}};
        p.Attributes = {{QStringLiteral("givenName"), Given},
                        {QStringLiteral("sn"), Sn},
                        {QStringLiteral("uid"), Id},
                        {QStringLiteral("extension"), Ext},
                        {QStringLiteral("mail"), Id + QStringLiteral("@example.com")},
                        {QStringLiteral("agentStatus"), Status},
                        {QStringLiteral("workLevel"), QStringLiteral("queue")},
                        {QStringLiteral("isRegistered"), Registered ? QStringLiteral("1") : QStringLiteral("0")},
                        {QStringLiteral("presenceId"), QStringLiteral("0")},
                        {QStringLiteral("loggedInCallIncPush"), Registered ? QStringLiteral("1") : QStringLiteral("0")},
                        {QStringLiteral("loggedInCallIncInquiry"), Registered ? QStringLiteral("1") : QStringLiteral("0")}};
        return p;
    };
    AddPerson(agent(QStringLiteral("agent1"), QStringLiteral("Alice"), QStringLiteral("Andersson"), true,
                    QStringLiteral("ready"), QStringLiteral("2001")));
    AddPerson(agent(QStringLiteral("agent2"), QStringLiteral("Bertil"), QStringLiteral("Berg"), false,
                    QStringLiteral("loggedOut"), QStringLiteral("2002")));
    AddPerson(agent(QStringLiteral("agent3"), QStringLiteral("Cecilia"), QStringLiteral("Carlsson"), true,
                    QStringLiteral("paused"), QStringLiteral("2003")));
    // Makes a person of an outside directory; the phone number ends with the last four characters
    // of the id, so "m1001" gets "+46 8 555 1001". Alice Andersson exists as m1001 in marvin and
    // c1001 in cmg with the same mail and number, so a search with "mail" as noDuplicateField
    // keeps just the first of the two.
    auto cas = [](const QString& Source, const QString& Id, const QString& Given, const QString& Sn,
                  const QString& Presence) {
        TCcPerson p{Source, Id, QString(), QString(), {}, {}, {}, {}};
        p.Attributes = {{QStringLiteral("givenName"), Given},
                        {QStringLiteral("sn"), Sn},
                        {QStringLiteral("telephoneNumber"), QStringLiteral("+46 8 555 ") + Id.right(4)},
                        {QStringLiteral("mail"), Given.toLower() + QStringLiteral("@example.com")}};
        // Without a presence both attributes stay NULL, and the answers leave them out.
        if (!Presence.isEmpty()) {
            p.Attributes[QStringLiteral("presenceId")] = Presence;
            p.Attributes[QStringLiteral("presenceGuiDesc")] = QStringLiteral("Lunch");
        }
        return p;
    };
    AddPerson(cas(QStringLiteral("marvin"), QStringLiteral("m1001"), QStringLiteral("Alice"),
                  QStringLiteral("Andersson"), QString()));
    AddPerson(cas(QStringLiteral("marvin"), QStringLiteral("m1002"), QStringLiteral("Bertil"), QStringLiteral("Berg"),
                  QStringLiteral("3")));
    AddPerson(cas(QStringLiteral("cmg"), QStringLiteral("c1001"), QStringLiteral("Alice"), QStringLiteral("Andersson"),
                  QString()));
    AddPerson(cas(QStringLiteral("cmg"), QStringLiteral("c2001"), QStringLiteral("David"), QStringLiteral("Dahl"),
                  QStringLiteral("5")));
    AddPerson(cas(QStringLiteral("telepo"), QStringLiteral("t3001"), QStringLiteral("Erik"), QStringLiteral("Ek"),
                  QStringLiteral("2")));
    TCcPerson ad = cas(QStringLiteral("ad"), QStringLiteral("u4001"), QStringLiteral("Frida"), QStringLiteral("Falk"),
                       QString());
    ad.UcDirectory = QStringLiteral("Corp");
    ad.Attributes[QStringLiteral("mobile")] = QStringLiteral("070 11;\"08 22\"");
    ad.Attributes[QStringLiteral("title")] = QStringLiteral("Buyer");
    AddPerson(ad);
    TCcPerson ocs = cas(QStringLiteral("ocs"), QStringLiteral("o5001"), QStringLiteral("Gustav"), QStringLiteral("Gran"),
                        QStringLiteral("15000"));
    ocs.UcDirectory = QStringLiteral("Corp");
    ocs.Attributes[QStringLiteral("sipUri")] = QStringLiteral("sip:gustav@example.com");
    ocs.Attributes[QStringLiteral("presenceToken")] = QStringLiteral("in-a-meeting");
    ocs.Attributes[QStringLiteral("inactiveTimePeriod")] = QStringLiteral("42");
    AddPerson(ocs);
    // agent1 may change others' presences, operator messages and forwarding where the directory
    // shares the application server's rights.
    std::lock_guard lock(*F->Lock);
    bool rights = false;
    F->Query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'access_functions'"), {},
             [&](sqlite3_stmt*) { rights = true; });
    // The NOT EXISTS part looks at agent and function but not at right_name, so an existing row is
    // left alone whatever right it grants, and none is added beside it.
    if (rights)
        for (const char* function : {PresenceRight, OperatorMessageRight, CallForwardRight})
            F->Query(QStringLiteral("INSERT INTO access_functions(agent_name, object_class_name, right_name) SELECT "
                                    "'agent1', ?, 'execute' WHERE NOT EXISTS (SELECT 1 FROM access_functions WHERE "
                                    "agent_name = 'agent1' AND object_class_name = ?)"),
                     {QString::fromLatin1(function), QString::fromLatin1(function)}, nullptr);
}

// Makes the same persons on each call for the same N, so a second call replaces g0, g1 and so on
// instead of doubling them. Persons with an odd number go to ocs, the others to ad.
void TCcDirectory::Generate(int N)
{
    static const char* const given[] = {"Anna", "Bo", "Carin", "Dan", "Eva", "Filip", "Greta", "Hans", "Ida", "Jon"};
    static const char* const sur[] = {"Lind", "Ek", "Holm", "Nord", "Sjo", "Berg", "Dahl", "Strom", "Wall", "Lund"};
    std::lock_guard lock(*F->Lock);
    // One transaction for the whole run, as SQLite would otherwise commit each insert separately.
    // BEGIN fails when a transaction is already open on the connection, so the caller must not
    // have one.
    F->Exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < N; ++i) {
        const bool ocs = i % 2 == 1;
        TCcPerson p{ocs ? QStringLiteral("ocs") : QStringLiteral("ad"), QStringLiteral("g%1").arg(i), QString(),
                    QString(), {}, {}, {}, {}};
        const QString g = QString::fromLatin1(given[i % 10]);
        const QString s = QString::fromLatin1(sur[(i / 10) % 10]) + QString::number(i / 100);
        p.Attributes = {{QStringLiteral("givenName"), g},
                        {QStringLiteral("sn"), s},
                        {QStringLiteral("telephoneNumber"), QStringLiteral("+46 8 %1").arg(100000 + i)},
                        {QStringLiteral("mobile"), QStringLiteral("+46 70 %1").arg(200000 + i)},
                        {QStringLiteral("pager"), QStringLiteral("%1").arg(300000 + i)},
                        {QStringLiteral("keyword"), QStringLiteral("k%1;k%2").arg(i % 7).arg(i % 11)},
                        {QStringLiteral("mail"), QStringLiteral("%1.%2@example.com").arg(g.toLower(), s.toLower())}};
        if (ocs) {
            // Only odd numbers get here, so i % 6 is 1, 3 or 5 and the presence is 6000, 12000 or
            // 18000.
            p.Attributes[QStringLiteral("presenceId")] = QString::number(3000 + (i % 6) * 3000);
            p.Attributes[QStringLiteral("sipUri")] = QStringLiteral("sip:g%1@example.com").arg(i);
        }
        F->Add(p);
    }
    F->Exec(QStringLiteral("COMMIT"));
}

// Builds the WHERE text and its parameters side by side, collects matching persons by source, adds
// phone-book entries, and cuts each source's list into messages. A condition and its parameters
// must be appended together, because values are bound by position. Item 0 of the message is the
// head, 1 the phone books, 2 the fields to return; a structured search has its conditions from
// item 3 on.
std::vector<QString> TCcDirectory::AnswerSearch(const TVevodavevMsg& Msg)
{
    const TMetaList& d = *Msg.Data();
    const TKeyValueList& head = *d.GetAsKeyValueList(0);
    const bool multi = Msg.Data()->Identifier() == QLatin1StringView("searchUserInfoMultiText");
    const QString searchId = head.GetAsString(QStringLiteral("searchId"));
    const QString source = head.GetAsString(QStringLiteral("source"));
    const QString uc = head.GetAsString(QStringLiteral("ucDirectoryName"));
    const QString logic = head.GetAsString(QStringLiteral("logicalOperator"));
    // Defaults to true, so a request that does not mention it finds logged-out agents as well.
    const bool includeUnreg = head.AsBoolDef(QStringLiteral("includeUnregistered"), true);
    const bool onlyReady = head.AsBoolDef(QStringLiteral("onlyReady"), false);
    const QString noDup = head.GetAsString(QStringLiteral("noDuplicateField"));
    QStringList phoneBooks, returnFields;
    if (d.Count() > 1 && d.GetItemType(1) == itValueList)
        for (int i = 0; i < d.GetAsValueList(1)->Count(); ++i)
            phoneBooks << d.GetAsValueList(1)->GetAsString(i);
    // Read only for a structured search. An empty list means that each stored field is returned,
    // which is what a free-text search gets.
    if (!multi && d.Count() > 2 && d.GetItemType(2) == itValueList)
        for (int i = 0; i < d.GetAsValueList(2)->Count(); ++i)
            returnFields << d.GetAsValueList(2)->GetAsString(i);

    // A condition that is true for each row, so the parts below can be appended with AND without
    // asking whether they are the first.
    QString where = QStringLiteral("1=1");
    QStringList params;
    // A structured search's conditions as the phone-book entries read them: the entry's column
    // (empty: the entries have no such field) and the LIKE pattern.
    struct TPbCondition {
        QString Column, Pattern;
    };
    // Kept apart from the directory's conditions because the two tables have different fields; the
    // phone-book query further down reads them.
    std::vector<TPbCondition> pbConditions;
    if (multi) {
        const bool phonetic = head.AsBoolDef(QStringLiteral("phoneticSearch"), false);
        const QStringList words = WordsOf(head.GetAsString(QStringLiteral("searchText")));
        // A text without words finds no directory person instead of matching each of them.
        if (words.isEmpty())
            where = QStringLiteral("0=1");
        for (const QString& w : words) {
            if (phonetic) {
                where += QStringLiteral(" AND (words LIKE ? ESCAPE '\\' OR sounds LIKE ? ESCAPE '\\')");
                // Two values for the two question marks: the word itself and its sound key. A
                // person matches when either begins one of its words, so "anna" spelled "ana" is
                // found by sound through "an".
                params << QStringLiteral("% ") + LikeEscaped(w.toLower()) + QLatin1Char('%')
                       << QStringLiteral("% ") + LikeEscaped(SoundKey(w)) + QLatin1Char('%');
            } else {
                where += QStringLiteral(" AND words LIKE ? ESCAPE '\\'");
                // The space before the word ties it to a beginning: "be" finds " bertil berg" but
                // "erg" does not. Each search word adds its own AND, so a person has to match all
                // of them, in no particular order.
                params << QStringLiteral("% ") + LikeEscaped(w.toLower()) + QLatin1Char('%');
            }
        }
    } else {
        QStringList conds;
        // The text columns of phonebook_entries a condition may name. A field is put into the SQL
        // only when it stands here, so each name must be a real column of that table.
        static const QStringList entryColumns = {
            QStringLiteral("cn"),     QStringLiteral("sn"),        QStringLiteral("givenName"),
            QStringLiteral("telephoneNumber"), QStringLiteral("mobile"), QStringLiteral("homePhone"),
            QStringLiteral("exchange"), QStringLiteral("facsimilePhoneNumber"), QStringLiteral("mail"),
            QStringLiteral("notes"),  QStringLiteral("pager"),     QStringLiteral("title"),
            QStringLiteral("street"), QStringLiteral("postOfficeBox"), QStringLiteral("postalCode"),
            QStringLiteral("postalAddress"), QStringLiteral("uid"), QStringLiteral("o"),
            QStringLiteral("ou"),     QStringLiteral("c")};
        for (int i = 3; i < d.Count(); ++i) {
            if (d.GetItemType(i) != itKeyValueList)
                continue;
            const TKeyValueList& c = *d.GetAsKeyValueList(i);
            const QString field = c.GetAsString(QStringLiteral("field"));
            const QString option = c.GetAsString(QStringLiteral("searchOption"));
            const QString text = LikeEscaped(c.GetAsString(QStringLiteral("text")).toLower());
            // "recordId" names the person's record id (an agent's is its user name).
            const bool recordId = field == QLatin1StringView("recordId");
            // The entry's column for the condition (a phone-book entry's record id is its entry id).
            const QString entryColumn = recordId ? QStringLiteral("e.entry_id")
                                        : entryColumns.contains(field) ? QStringLiteral("e.") + field
                                                                       : QString();
            // For the text "be" the patterns are "%be%", "be%", "%be" and plain "be". LIKE without
            // a wildcard compares the whole value, which makes the last one an equality.
            QString pattern;
            bool matching = true;
            if (option == QLatin1StringView("contains"))
                pattern = QLatin1Char('%') + text + QLatin1Char('%');
            else if (option == QLatin1StringView("beginsWith"))
                pattern = text + QLatin1Char('%');
            else if (option == QLatin1StringView("endsWith"))
                pattern = QLatin1Char('%') + text;
            else if (option == QLatin1StringView("equals"))
                pattern = text;
            else
                matching = false;
            const bool known = recordId || StoredKeys().contains(field);
            // Added before the directory's own check, because a field may exist in just one of the
            // tables. "postOfficeBox" is no directory attribute: the directory gets 0=1 for it,
            // while phone-book entries are searched. An option that is not one of the four clears
            // the column, which matches no entry either.
            pbConditions.push_back({matching ? entryColumn : QString(), pattern});
            if (!known || !matching) {
                // A false condition rather than a skipped one: joined with AND it makes the search
                // find nobody, joined with OR the other conditions still decide.
                conds << QStringLiteral("0=1");
                continue;
            }
            // A missing attribute counts as an empty text here. So "equals" with an empty text
            // finds persons without the field, and "contains" with an empty text matches all,
            // where a bare NULL would match neither.
            const QString col =
                QStringLiteral("lower(coalesce(%1, ''))").arg(recordId ? QStringLiteral("record_id") : Column(field));
            conds << col + QStringLiteral(" LIKE ? ESCAPE '\\'");
            params << pattern;
        }
        // Without conditions nobody is found. Otherwise the parentheses are needed, as the filters
        // appended below with AND would bind to the last part of an OR list alone. Anything but
        // "or" as the operator means AND.
        if (conds.isEmpty())
            where = QStringLiteral("0=1");
        else
            where = QLatin1Char('(') + conds.join(logic == QLatin1StringView("or") ? QStringLiteral(" OR ")
                                                                                  : QStringLiteral(" AND "))
                    + QLatin1Char(')');
    }
    // Adds a filter that binds agents only: persons of other sources pass it, as they have no
    // domains, groups or skills to compare. An empty value in the head adds nothing. The spaces
    // around the name require a whole name from the stored list.
    auto within = [&](const char* Column, const QString& Key) {
        const QString v = head.GetAsString(Key);
        if (v.isEmpty())
            return;
        where += QStringLiteral(" AND (source <> 'agent' OR %1 LIKE ? ESCAPE '\\')").arg(QLatin1StringView(Column));
        params << QStringLiteral("% ") + LikeEscaped(v) + QStringLiteral(" %");
    };
    within("domains", QStringLiteral("domainName"));
    within("groups_", QStringLiteral("groupName"));
    within("skills", QStringLiteral("skillName"));
    if (const QString sub = head.GetAsString(QStringLiteral("subAreaName")); !sub.isEmpty()) {
        where += QStringLiteral(" AND (source <> 'agent' OR sub_area = ?)");
        params << sub;
    }
    // The agents' login state as the agent filter chooses it: every agent (unregistered ones
    // included, whatever "onlyReady" says: a plain search sends both), the logged-in ones, or of
    // those only the ready ones.
    if (!includeUnreg) {
        where += QStringLiteral(" AND (source <> 'agent' OR a_isRegistered = '1')");
        if (onlyReady)
            where += QStringLiteral(" AND (source <> 'agent' OR a_agentStatus = 'ready')");
    }
    // "IXO", "Ixo" and "brisko" are this system's own: agents and the listed phone books.
    const bool own = source == QLatin1StringView("IXO") || source == QLatin1StringView("Ixo") ||
                     source == QLatin1StringView("brisko");
    // Three cases: an outside source is matched exactly; "IXO" and "brisko" narrow the persons to
    // agents; an empty source and "Ixo" leave the persons of each source in.
    if (!source.isEmpty() && !own) {
        where += QStringLiteral(" AND source = ?");
        params << source;
    } else if (own && source != QLatin1StringView("Ixo")) {
        where += QStringLiteral(" AND source = 'agent'");
    }
    // Agents belong to no UC directory and pass. The name "mail" is taken as no filter, though the
    // answers still carry it in their head.
    if (!uc.isEmpty() && uc != QLatin1StringView("mail")) {
        where += QStringLiteral(" AND (source = 'agent' OR uc_directory = ?)");
        params << uc;
    }

    // Taken before the directory's lock, so the settings lock is not needed while that one is
    // held.
    const TCcDirectorySettings settings = Settings();
    // Source → persons as attribute texts, in the order found.
    std::vector<std::pair<QString, QStringList>> bySource;
    // The sources that had more matches than the cap; their answers say resultComplete=false.
    std::map<QString, bool> capped;
    // Finds the source's list or appends a new one, so the answers come in the order the sources
    // were first met. The returned reference holds only until the next call, as a new entry may
    // move the others in memory.
    auto bucket = [&](const QString& S) -> QStringList& {
        for (auto& b : bySource)
            if (b.first == S)
                return b.second;
        bySource.emplace_back(S, QStringList());
        return bySource.back().second;
    };
    // One set for the whole search, so a person in one source hides its duplicate in another.
    QSet<QString> seen;
    std::lock_guard lock(*F->Lock);
    // Source and record id come first, so attribute k is read from column k + 2 below.
    QString cols = QStringLiteral("source, record_id");
    for (const QString& k : StoredKeys())
        cols += QStringLiteral(", ") + Column(k);
    F->Query(QStringLiteral("SELECT %1 FROM directory_persons WHERE %2 ORDER BY rowid").arg(cols, where), params,
             [&](sqlite3_stmt* St) {
                 const QString src = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(St, 0)));
                 QStringList& list = bucket(src);
                 // With a cap of 2 the third match of a source is dropped and marks it as capped;
                 // exactly two matches stay complete. The test comes before the one for
                 // duplicates, so a duplicate beyond the cap marks the source too.
                 if (list.size() >= settings.Cap) {
                     capped[src] = true;
                     return;
                 }
                 QString item = QStringLiteral("(recordId=") +
                                Lit(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(St, 1))));
                 QString dupValue;
                 for (int k = 0; k < StoredKeys().size(); ++k) {
                     const unsigned char* t = sqlite3_column_text(St, k + 2);
                     if (!t)
                         continue;
                     const QString key = StoredKeys()[k];
                     const QString v = QString::fromUtf8(reinterpret_cast<const char*>(t));
                     // Noted before the field is filtered out, so duplicates are recognised by a
                     // field the request did not ask to have returned.
                     if (key == noDup)
                         dupValue = v;
                     if (!returnFields.isEmpty() && !returnFields.contains(key))
                         continue;
                     item += QLatin1Char('~') + key + QLatin1Char('=') + (IsNumberKey(key) ? v : Lit(v));
                 }
                 // A person without a value in that field is kept, as a missing value says nothing
                 // about being the same person. The first one stored wins, because the query
                 // follows rowid.
                 if (!noDup.isEmpty() && !dupValue.isEmpty()) {
                     if (seen.contains(dupValue))
                         return;
                     seen.insert(dupValue);
                 }
                 list << item + QLatin1Char(')');
             });
    // Phone-book persons of the asked books, for free-text and structured searches alike.
    if (!phoneBooks.isEmpty() && (source.isEmpty() || own || source == QLatin1StringView("phonebook"))) {
        // Result column 0 is the entry id, so key k is read from column k + 1. The keys are both
        // column names of phonebook_entries and the names written into the answer.
        static const QStringList pbKeys = {
            QStringLiteral("cn"),       QStringLiteral("sn"),        QStringLiteral("givenName"),
            QStringLiteral("telephoneNumber"), QStringLiteral("mobile"), QStringLiteral("mail"),
            QStringLiteral("uid"),      QStringLiteral("o"),         QStringLiteral("homePhone"),
            QStringLiteral("exchange"), QStringLiteral("pager"),     QStringLiteral("facsimilePhoneNumber"),
            QStringLiteral("title"),    QStringLiteral("ou")};
        // One question mark for each book: three books give "?, ?, ?".
        QString marks;
        for (int i = 0; i < phoneBooks.size(); ++i)
            marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
        // Starts with the book ids because their IN list stands before the other conditions in the
        // SQL; the rest is appended in the order of its marks.
        QStringList pbParams = phoneBooks;
        QString pbWhere;
        if (multi) {
            for (const QString& w : WordsOf(head.GetAsString(QStringLiteral("searchText")))) {
                // The names are joined with a space in front, which lets the same "% word%"
                // pattern find the start of a word as in the directory's stored words. Given name,
                // surname and common name are searched here, without sound keys.
                pbWhere += QStringLiteral(" AND (' ' || lower(coalesce(e.givenName,'') || ' ' || coalesce(e.sn,'') || ' ' "
                                          "|| coalesce(e.cn,''))) LIKE ? ESCAPE '\\'");
                pbParams << QStringLiteral("% ") + LikeEscaped(w.toLower()) + QLatin1Char('%');
            }
        } else {
            // The same conditions on the entry's columns ("recordId" its entry id); a field the
            // entries lack matches none of them.
            QStringList conds;
            for (const TPbCondition& c : pbConditions) {
                if (c.Column.isEmpty()) {
                    conds << QStringLiteral("0=1");
                    continue;
                }
                conds << QStringLiteral("lower(coalesce(%1, '')) LIKE ? ESCAPE '\\'").arg(c.Column);
                pbParams << c.Pattern;
            }
            // No conditions means no entries, as in the directory. The parentheses keep an OR list
            // from escaping the restriction to the asked books.
            pbWhere = conds.isEmpty() ? QStringLiteral(" AND 0=1")
                                      : QStringLiteral(" AND (") +
                                            conds.join(logic == QLatin1StringView("or") ? QStringLiteral(" OR ")
                                                                                        : QStringLiteral(" AND ")) +
                                            QLatin1Char(')');
        }
        QString cols;
        for (const QString& k : pbKeys)
            cols += QStringLiteral(", e.") + k;
        F->Query(QStringLiteral("SELECT e.entry_id%1 FROM phonebook_entries e JOIN phonebook_folders f ON f.folder_id = "
                                "e.folder_id WHERE f.phonebook_id IN (%2)%3 ORDER BY e.entry_id")
                     .arg(cols, marks, pbWhere),
                 pbParams, [&](sqlite3_stmt* St) {
                     QString item = QStringLiteral("(recordId=") + Lit(QString::number(sqlite3_column_int(St, 0)));
                     for (int k = 0; k < pbKeys.size(); ++k)
                         if (const unsigned char* t = sqlite3_column_text(St, k + 1);
                             t && (returnFields.isEmpty() || returnFields.contains(pbKeys[k])))
                             item += QLatin1Char('~') + pbKeys[k] + QLatin1Char('=') +
                                     Lit(QString::fromUtf8(reinterpret_cast<const char*>(t)));
                     // Entries go into one list of their own; the cap and the duplicate test above
                     // concern directory persons.
                     bucket(QStringLiteral("phonebook")) << item + QLatin1Char(')');
                 });
    }
    std::vector<QString> out;
    // A search in all sources has to be answered by each configured source, so those without hits
    // get an empty list here and a message of their own below.
    if (source.isEmpty())
        for (const QString& s : settings.EverySource)
            bucket(s);
    // This system's own sources each answer, with or without hits.
    if (own) {
        bucket(QStringLiteral("agent"));
        bucket(QStringLiteral("phonebook"));
    }
    // A search for one outside source without hits still needs an answer, or the agent would wait
    // for a last part that does not come.
    if (bySource.empty())
        bySource.emplace_back(source.isEmpty() ? QStringLiteral("ad") : source, QStringList());
    for (std::size_t b = 0; b < bySource.size(); ++b) {
        const auto& [src, persons] = bySource[b];
        // Keeps a part size of zero or less from causing a division by zero.
        const int part = std::max(1, settings.PartSize);
        // Rounds up: 5 persons in parts of 2 give (5 + 1) / 2 = 3 messages, with 2, 2 and 1
        // persons. An empty list would give 0, and max makes it one message that carries
        // lastPart=true.
        const qsizetype parts = std::max<qsizetype>(1, (persons.size() + part - 1) / part);
        for (qsizetype i = 0; i < parts; ++i) {
            const bool last = i + 1 == parts;
            QString text = QStringLiteral(
                               "{[event~ok~\"F\"]~searchResult=[(unLock=false~searchId=%1~resultComplete=%2~lastPart=%3~"
                               "source=%4~resultCode=%5%6)")
                               .arg(searchId, capped.count(src) ? QStringLiteral("false") : QStringLiteral("true"),
                                    last ? QStringLiteral("true") : QStringLiteral("false"), src)
                               .arg(settings.ResultCode)
                               .arg(uc.isEmpty() ? QString() : QStringLiteral("~ucDirectoryName=") + Lit(uc));
            // The upper end is cut to the list's size: in the example above the third part runs
            // from 4 to 5 instead of 6.
            for (qsizetype j = i * part; j < std::min<qsizetype>(persons.size(), (i + 1) * part); ++j)
                text += QLatin1Char('~') + persons[j];
            out.push_back(text + QStringLiteral("]}"));
        }
    }
    return out;
}

// Fixes the time that Now() reports and ends the presences that have run out by then. An empty
// text goes back to the clock, and then no presence is ended. A text that is no readable time is
// kept for Now() as it stands, but ends nothing either.
void TCcDirectory::SetNow(const QString& DbTime)
{
    {
        std::lock_guard lock(F->SettingsLock);
        F->FixedNow = DbTime;
    }
    const QDateTime now = StoredTime(DbTime);
    if (!now.isValid())
        return;
    // Presences whose stop time has passed end: cleared as a clear request clears them.
    std::vector<QString> pushes;
    {
        std::lock_guard lock(*F->Lock);
        // The persons are gathered first and changed after the SELECT is done, so the table is not
        // updated while it is being read.
        std::vector<std::pair<QString, QString>> ended;
        F->Query(QStringLiteral("SELECT source, record_id, a_presenceStopTime FROM directory_persons WHERE "
                                "a_presenceStopTime IS NOT NULL AND a_presenceStopTime <> ''"),
                 {}, [&](sqlite3_stmt* St) {
                     auto col = [&](int I) {
                         return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(St, I)));
                     };
                     const QDateTime stop = StoredTime(col(2));
                     // A stop time equal to the new time counts as passed.
                     if (stop.isValid() && stop <= now)
                         ended.emplace_back(col(0), col(1));
                 });
        for (const auto& [source, id] : ended) {
            QString error;
            // The type "-" clears. The lock is held across both steps, so the persons found are
            // still there; pushes gains a text only for the watched ones.
            SetPresence(source, id, QStringLiteral("-"), QString(), QString(), pushes, error);
        }
    }
    // Looked up after the directory's lock is released, so the sends below happen with neither
    // lock held by this method. Without an installed server the presences are cleared and the
    // pushes dropped.
    const TCcServer* server = nullptr;
    {
        std::lock_guard lock(InstalledLock);
        for (const auto& [s, entry] : Installed)
            if (entry.second == this)
                server = s;
    }
    for (const QString& p : pushes)
        if (server)
            const_cast<TCcServer*>(server)->Send(p);
}

bool TCcDirectory::SetAttribute(const QString& Source, const QString& RecordId, const QString& Key,
                                const QString& Value, QString& Error)
{
    // Besides the error for the caller, this keeps a name without a column out of the SQL, where
    // Key is inserted as text.
    if (!StoredKeys().contains(Key)) {
        Error = QStringLiteral("no attribute \"%1\"").arg(Key);
        return false;
    }
    std::lock_guard lock(*F->Lock);
    const bool known = F->Known(Source, RecordId);
    if (!known) {
        Error = QStringLiteral("no person %1 %2").arg(Source, RecordId);
        return false;
    }
    // Changes just the one column: no push is made, and the words a free-text search looks in stay
    // as Add stored them. A caller who wants watchers told asks PresencePushes afterwards.
    F->Query(QStringLiteral("UPDATE directory_persons SET %1 = ? WHERE source = ? AND record_id = ?").arg(Column(Key)),
             {Value.isEmpty() ? QString() : Value, Source, RecordId}, nullptr);
    return true;
}

bool TCcDirectory::AddAgentOperatorMessage(const QString& RecordId, const QString& Changer, const QString& Text,
                                           QString& Error)
{
    if (Text.trimmed().isEmpty()) {
        Error = QStringLiteral("an operator message needs a text");
        return false;
    }
    // Read before the directory's lock, as Now() takes the settings lock.
    const QString now = Now();
    std::lock_guard lock(*F->Lock);
    const bool known = F->Known(QStringLiteral("agent"), RecordId);
    if (!known) {
        Error = QStringLiteral("no person agent %1").arg(RecordId);
        return false;
    }
    // The stop time is left empty. No rights are checked on this path, as Changer is just the name
    // to record; AnswerStoredProc checks them for requests from agents.
    F->Query(QStringLiteral("INSERT INTO operator_messages(source_type, user_id, message_text, stop_time, "
                            "last_changed_time, last_changing_agent) VALUES('agent', ?, ?, '', ?, ?)"),
             {RecordId, Text, now, Changer}, nullptr);
    return true;
}

bool TCcDirectory::SetPresence(const QString& Source, const QString& RecordId, const QString& Type,
                               const QString& StopTime, const QString& Comment, std::vector<QString>& Pushes,
                               QString& Error)
{
    // "-" clears the presence; anything else must be a whole number. So "3" sets type 3, "lunch"
    // is refused, and an empty type is refused as well rather than taken for a clear.
    const bool clear = Type == QLatin1StringView("-");
    bool numberOk = true;
    if (!clear)
        Type.toInt(&numberOk);
    if (!numberOk) {
        Error = QStringLiteral("presence type \"%1\" is no number").arg(Type);
        return false;
    }
    std::lock_guard lock(*F->Lock);
    const bool known = F->Known(Source, RecordId);
    if (!known) {
        Error = QStringLiteral("no person %1 %2").arg(Source, RecordId);
        return false;
    }
    // The idle value differs: agents go back to 0, persons of the other sources to -1.
    // AnswerPresenceChange and AnswerAttendantChange use the same two values and must stay in step
    // with this.
    const QString cleared = Source == QLatin1StringView("agent") ? QStringLiteral("0") : QStringLiteral("-1");
    // The description becomes NULL in both cases, so the answers leave it out instead of showing
    // the former type's name beside the new number.
    F->Query(QStringLiteral("UPDATE directory_persons SET a_presenceId = ?, a_presenceGuiDesc = NULL, "
                            "a_presenceComment = ?, a_presenceStopTime = ? WHERE source = ? AND record_id = ?"),
             {clear ? cleared : Type, clear ? QString() : Comment, clear ? QString() : StopTime, Source, RecordId},
             nullptr);
    // Asked after the update, as the push carries the row as it now stands. Texts are appended, so
    // a caller can gather several persons' pushes in one list.
    for (const QString& p : PresencePushes(Source, RecordId))
        Pushes.push_back(p);
    return true;
}

QString TCcDirectory::Now() const
{
    std::lock_guard lock(F->SettingsLock);
    return F->FixedNow.isEmpty() ? QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HH:mm:ss"))
                                 : F->FixedNow;
}

// Plays a fixed set of stored procedures by name, with their input values taken by position from
// item 1. Each path ends in one "spResult": code 0 on success, 1000 without the right, -2 for a
// message that does not exist, and -1 for the rest.
QString TCcDirectory::AnswerStoredProc(const TVevodavevMsg& Msg, const QString& Agent)
{
    const TMetaList& d = *Msg.Data();
    const TKeyValueList& head = *d.GetAsKeyValueList(0);
    const QString name = head.GetAsString(QStringLiteral("name"));
    const QString requestId = head.GetAsString(QStringLiteral("requestId"));
    QStringList in;
    if (d.Count() > 1 && d.GetItemType(1) == itMetaList)
        for (int i = 0; i < d.GetAsMetaList(1)->Count(); ++i)
            in << d.GetAsMetaList(1)->GetAsString(i);
    // The request names no function: the procedure stands for it.
    const QString function = head.GetAsString(QStringLiteral("functionName")).isEmpty()
                                 ? name
                                 : head.GetAsString(QStringLiteral("functionName"));
    auto reply = [&](int Code, const QString& Error, const QString& Out) {
        return QStringLiteral("{[event~ok~\"F\"]~spResult=[(name=%1~functionName=%2~requestId=%3~transactionId=\"\"~"
                              "lastPart=true~resultComplete=true~resultCode=%4~errorText=%5)~(%6)~rows=[]]}")
            .arg(Lit(name), Lit(function), Lit(requestId))
            .arg(Code)
            .arg(Lit(Error), Out);
    };
    const QString now = Now();
    std::lock_guard lock(*F->Lock);
    // Tells whether the last statement on this connection changed a row, so it must be asked right
    // after it, with no other statement between.
    auto changed = [&] { return sqlite3_changes(F->Db) > 0; };
    static const QStringList procedures = {
        QStringLiteral("AgentOperatorMessageAdd"),    QStringLiteral("UEOperatorMessageAdd2"),
        QStringLiteral("AgentOperatorMessageChange"), QStringLiteral("UEOperatorMessageChange"),
        QStringLiteral("AgentOperatorMessageDel"),    QStringLiteral("UEOperatorMessageDel")};
    // Refused as the server refuses a procedure the user may not run: error 1000, nothing changed.
    if (procedures.contains(name) && !F->Allowed(Agent, QString::fromLatin1(OperatorMessageRight)))
        return reply(1000, QStringLiteral("User is not authorized for this operation."), QString());
    // The values are user id, text and stop time. With fewer than three the test fails, the later
    // ones do not match the name, and the request ends as an unknown procedure.
    if (name == QLatin1StringView("AgentOperatorMessageAdd") && in.size() >= 3) {
        F->Query(QStringLiteral("INSERT INTO operator_messages(source_type, user_id, message_text, stop_time, "
                                "last_changed_time, last_changing_agent) VALUES('agent', ?, ?, ?, ?, ?)"),
                 {in[0], in[1], in[2], now, Agent}, nullptr);
        // The new row's id is its message_id. It is read under the same lock as the insert, so
        // another insert through this lock cannot come between.
        return reply(0, QString(), QStringLiteral("message_id=%1").arg(sqlite3_last_insert_rowid(F->Db)));
    }
    // The values are user id, user source, UC directory, text and stop time, in this order.
    if (name == QLatin1StringView("UEOperatorMessageAdd2") && in.size() >= 5) {
        F->Query(QStringLiteral("INSERT INTO operator_messages(source_type, user_id, user_source, uc_directory, "
                                "message_text, stop_time, last_changed_time, last_changing_agent) "
                                "VALUES('userExtension', ?, ?, ?, ?, ?, ?, ?)"),
                 {in[0], in[1], in[2], in[3], in[4], now, Agent}, nullptr);
        return reply(0, QString(), QStringLiteral("message_id=%1").arg(sqlite3_last_insert_rowid(F->Db)));
    }
    const bool agentProc = name.startsWith(QLatin1StringView("Agent"));
    // The type is part of each WHERE below: message 7 of an agent cannot be changed or deleted
    // through the UE procedures, which then answer that it does not exist.
    const QString type = agentProc ? QStringLiteral("agent") : QStringLiteral("userExtension");
    if ((name == QLatin1StringView("AgentOperatorMessageChange") || name == QLatin1StringView("UEOperatorMessageChange"))
        && in.size() >= 3) {
        F->Query(QStringLiteral("UPDATE operator_messages SET message_text = ?, stop_time = ?, last_changed_time = ?, "
                                "last_changing_agent = ? WHERE message_id = ? AND source_type = ?"),
                 {in[1], in[2], now, Agent, in[0], type}, nullptr);
        // An update that met no row is how a missing message is noticed; no separate lookup is
        // made.
        return changed() ? reply(0, QString(), QString())
                         : reply(-2, QStringLiteral("Operator message %1 does not exist").arg(in[0]), QString());
    }
    if ((name == QLatin1StringView("AgentOperatorMessageDel") || name == QLatin1StringView("UEOperatorMessageDel"))
        && in.size() >= 1) {
        F->Query(QStringLiteral("DELETE FROM operator_messages WHERE message_id = ? AND source_type = ?"), {in[0], type},
                 nullptr);
        return changed() ? reply(0, QString(), QString())
                         : reply(-2, QStringLiteral("Operator message %1 does not exist").arg(in[0]), QString());
    }
    return reply(-1, QStringLiteral("Unknown procedure ") + name, QString());
}

QString TCcDirectory::AnswerOperatorMessages(const TVevodavevMsg& Msg)
{
    const TKeyValueList& head = *Msg.Data()->GetAsKeyValueList(0);
    const QString userId = head.GetAsString(QStringLiteral("userId"));
    const QString type = head.GetAsString(QStringLiteral("sourceType"));
    const QString userSource = head.GetAsString(QStringLiteral("userSource"));
    const QString uc = head.GetAsString(QStringLiteral("ucDirectoryName"));
    QString text = QStringLiteral("{[event~ok~\"F\"]~operatorMessages=[(unLock=false~userId=%1~sourceType=%2~resultCode=0~"
                                  "userSource=%3%4)")
                       .arg(Lit(userId), Lit(type.isEmpty() ? QStringLiteral("agent") : type),
                            Lit(userSource.isEmpty() ? QStringLiteral("agent") : userSource),
                            uc.isEmpty() ? QString() : QStringLiteral("~ucDirectoryName=") + Lit(uc));
    std::lock_guard lock(*F->Lock);
    // The user source is compared for user extensions only, as agents' messages are stored without
    // one.
    F->Query(QStringLiteral("SELECT message_id, message_text, stop_time, last_changed_time, last_changing_agent FROM "
                            "operator_messages WHERE user_id = ? AND source_type = ? AND (source_type = 'agent' OR "
                            "user_source = ?) ORDER BY message_id"),
             {userId, type, userSource}, [&](sqlite3_stmt* St) {
                 auto col = [&](int I) {
                     return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(St, I)));
                 };
                 text += QStringLiteral("~(messageId=%1~messageText=%2~stopTime=%3~lastChangedTime=%4~"
                                        "lastChangingAgentName=%5)")
                             .arg(Lit(col(0)), Lit(col(1)), Lit(col(2)), Lit(col(3)), Lit(col(4)));
             });
    return text + QStringLiteral("]}");
}

namespace {

// Makes one complete message, marked as the last part, whether the items answer a request or are a
// single push. The items must come ready made, with their own parentheses.
QString UserPresenceText(const QString& Source, const QString& Uc, const QStringList& Items)
{
    QString text = QStringLiteral("{[event~ok~\"F\"]~userPresence=[(unLock=false~lastPart=true~source=%1~resultCode=0%2)")
                       .arg(Source, Uc.isEmpty() ? QString() : QStringLiteral("~ucDirectoryName=") + Lit(Uc));
    for (const QString& i : Items)
        text += QLatin1Char('~') + i;
    return text + QStringLiteral("]}");
}

} // namespace

QString TCcDirectory::AnswerUserPresence(const TVevodavevMsg& Msg)
{
    // The content is nested one level deeper than in the other requests: item 0 is a list that
    // holds the head and then the ids.
    const TMetaList& inner = *Msg.Data()->GetAsMetaList(0);
    const TKeyValueList& head = *inner.GetAsKeyValueList(0);
    const QString source = head.GetAsString(QStringLiteral("source"));
    const QString uc = head.GetAsString(QStringLiteral("ucDirectoryName"));
    QStringList items;
    std::lock_guard lock(*F->Lock);
    if (inner.Count() > 1 && inner.GetItemType(1) == itValueList)
        for (int i = 0; i < inner.GetAsValueList(1)->Count(); ++i) {
            const QString id = inner.GetAsValueList(1)->GetAsString(i);
            // Marked before the person is looked up, so one who is added to the directory later is
            // pushed from the first change on. Marks are not taken back; they last as long as the
            // directory.
            F->Watched.insert({source, id});
            const QString item = F->PersonItem(source, id);
            if (!item.isEmpty())
                items << item;
        }
    return UserPresenceText(source, uc, items);
}

// Gives one text for a watched person and none for others. It reads the row anew, so it has to be
// called after the change it reports. It sends nothing itself; the callers do that.
std::vector<QString> TCcDirectory::PresencePushes(const QString& Source, const QString& RecordId)
{
    std::lock_guard lock(*F->Lock);
    if (!F->Watched.count({Source, RecordId}))
        return {};
    const QString item = F->PersonItem(Source, RecordId);
    return {UserPresenceText(Source, QString(), {item})};
}

// Serves four requests and tells them apart by name: "clear" at the start, "Multi" at the end. A
// successful change is answered by its push alone, so for an agent nobody watches the result holds
// nothing.
std::vector<QString> TCcDirectory::AnswerPresenceChange(const TVevodavevMsg& Msg, const QString& Agent)
{
    const TMetaList& d = *Msg.Data();
    const QString request = d.Identifier();
    {
        // Taken in a block of its own for the rights, before the message's contents are read. A
        // refusal here is one answer for the whole request.
        std::lock_guard lock(*F->Lock);
        if (!F->Allowed(Agent, QString::fromLatin1(PresenceRight)))
            return {OperationFailedText(request, QStringLiteral("notAllowed"))};
    }
    const bool clear = request.startsWith(QLatin1StringView("clear"));
    const bool multi = request.endsWith(QLatin1StringView("Multi"));
    QStringList agents;
    QString type, comment, stop;
    // Clearing several agents needs no head, so their names are item 0. The set request for
    // several has its head there and the names in item 1.
    if (clear && multi) {
        for (int i = 0; i < d.GetAsValueList(0)->Count(); ++i)
            agents << d.GetAsValueList(0)->GetAsString(i);
    } else {
        const TKeyValueList& head = *d.GetAsKeyValueList(0);
        if (multi)
            for (int i = 0; i < d.GetAsValueList(1)->Count(); ++i)
                agents << d.GetAsValueList(1)->GetAsString(i);
        else
            agents << head.GetAsString(QStringLiteral("agentName"));
        type = head.GetAsString(QStringLiteral("type"));
        comment = head.GetAsString(QStringLiteral("comment"));
        stop = head.GetAsString(QStringLiteral("stopTime"));
    }
    bool numberOk = true;
    if (!clear)
        type.toInt(&numberOk);
    std::vector<QString> out;
    std::lock_guard lock(*F->Lock);
    // Each agent stands alone: with "agent1" and an unknown name, the first is changed and the
    // second gets a failure that names it. A bad type fails for each agent and changes none.
    for (const QString& a : agents) {
        const bool known = F->Known(QStringLiteral("agent"), a);
        if (!known || !numberOk) {
            out.push_back(OperationFailedText(request, known ? QStringLiteral("unknown presence type")
                                                             : QStringLiteral("unknown agent"),
                                              0, QString(), {{QStringLiteral("agentName"), a}}));
            continue;
        }
        F->Query(QStringLiteral("UPDATE directory_persons SET a_presenceId = ?, a_presenceGuiDesc = NULL, "
                                "a_presenceComment = ?, a_presenceStopTime = ? WHERE source = 'agent' AND record_id = ?"),
                 {clear ? QStringLiteral("0") : type, clear ? QString() : comment, clear ? QString() : stop, a},
                 nullptr);
        for (const QString& p : PresencePushes(QStringLiteral("agent"), a))
            out.push_back(p);
    }
    return out;
}

namespace {

// The request's "yyyy-mm-dd hh:nn:ss" as the database keeps times; other texts as they came.
QString DbTime(const QString& Text)
{
    // The compact form sorts in time order when compared as text, which ORDER BY start_time relies
    // on, and StoredTime can read it back. An empty text stays empty.
    const QDateTime t = QDateTime::fromString(Text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t.isValid() ? t.toString(QStringLiteral("yyyyMMdd HH:mm:ss")) : Text;
}

} // namespace

// Sets or clears the presence of persons in the directory the head names as casType. Which keys
// the head has decides what happens: casPresenceStrId sets a presence by its text, else type sets
// it by number, and with neither the presence is cleared.
std::vector<QString> TCcDirectory::AnswerAttendantChange(const TVevodavevMsg& Msg, const QString& Agent)
{
    const TMetaList& d = *Msg.Data();
    const QString request = d.Identifier();
    {
        std::lock_guard lock(*F->Lock);
        if (!F->Allowed(Agent, QString::fromLatin1(PresenceRight)))
            return {OperationFailedText(request, QStringLiteral("notAllowed"))};
    }
    const TKeyValueList& head = *d.GetAsKeyValueList(0);
    const QString source = head.GetAsString(QStringLiteral("casType"));
    QStringList ids;
    if (request.endsWith(QLatin1StringView("Multi"))) {
        if (d.Count() > 1 && d.GetItemType(1) == itValueList)
            for (int i = 0; i < d.GetAsValueList(1)->Count(); ++i)
                ids << d.GetAsValueList(1)->GetAsString(i);
    } else {
        ids << head.GetAsString(QStringLiteral("casId"));
    }
    // Asks whether the key is there at all, as its value cannot tell: an empty type that was sent
    // is a bad number and fails, while a missing one means a clear.
    auto has = [&](const QString& Key) {
        for (int i = 0; i < head.Count(); ++i)
            if (head.GetName(i) == Key)
                return true;
        return false;
    };
    const bool byText = has(QStringLiteral("casPresenceStrId"));
    const bool byType = has(QStringLiteral("type"));
    const QString strId = head.GetAsString(QStringLiteral("casPresenceStrId"));
    const QString type = head.GetAsString(QStringLiteral("type"));
    bool typeOk = true;
    // The number is checked only when it will be used; with a text id beside it the text wins, and
    // that one must not be empty.
    if (byType && !byText)
        type.toInt(&typeOk);
    if (byText)
        typeOk = !strId.isEmpty();
    const bool clear = !byText && !byType;
    const QString comment = head.GetAsString(QStringLiteral("comment"));
    const QString stop = DbTime(head.GetAsString(QStringLiteral("stopTime")));
    std::vector<QString> out;
    std::lock_guard lock(*F->Lock);
    // Persons are handled one by one, so a failure for one leaves the changes to the others in
    // place. The result holds failures and pushes in the order of the ids.
    for (const QString& id : ids) {
        const bool known = F->Known(source, id);
        if (!known || !typeOk) {
            out.push_back(OperationFailedText(request, known ? QStringLiteral("unknown presence type")
                                                             : QStringLiteral("unknown person"),
                                              0, QString(), {{QStringLiteral("casId"), id}}));
            continue;
        }
        // Cleared: available (-1) without texts; by text: the UC type's description is what the
        // directory shows.
        F->Query(QStringLiteral("UPDATE directory_persons SET a_presenceId = ?, a_presenceGuiDesc = ?, "
                                "a_presenceComment = ?, a_presenceStopTime = ? WHERE source = ? AND record_id = ?"),
                 {clear ? QStringLiteral("-1") : byText ? QStringLiteral("0") : type, clear ? QString() : strId,
                  clear ? QString() : comment, clear ? QString() : stop, source, id},
                 nullptr);
        for (const QString& p : PresencePushes(source, id))
            out.push_back(p);
    }
    return out;
}

QString TCcDirectory::AnswerFutureActivities(const TVevodavevMsg& Msg)
{
    const TKeyValueList& head = *Msg.Data()->GetAsKeyValueList(0);
    std::lock_guard lock(*F->Lock);
    return F->FutureActivitiesText(head.GetAsString(QStringLiteral("recordId")), head.GetAsString(QStringLiteral("source")),
                                   head.GetAsString(QStringLiteral("ucDirectoryName")));
}

// Adds, changes or deletes one planned activity and answers with the person's whole list as it
// stands afterwards. Right, person and activity are checked in this order, and the first that
// fails gives the only answer; nothing has been written by then.
std::vector<QString> TCcDirectory::AnswerFutureActivityChange(const TVevodavevMsg& Msg, const QString& Agent)
{
    const TMetaList& d = *Msg.Data();
    const QString request = d.Identifier();
    const TKeyValueList& head = *d.GetAsKeyValueList(0);
    const QString userId = head.GetAsString(QStringLiteral("casUserId"));
    const QString source = head.GetAsString(QStringLiteral("casType"));
    const QString activity = head.GetAsString(QStringLiteral("activityId"));
    auto failed = [&](const QString& Reason) {
        return std::vector<QString>{
            OperationFailedText(request, Reason, 0, QString(), {{QStringLiteral("casUserId"), userId}})};
    };
    std::lock_guard lock(*F->Lock);
    bool allowed = false;
    // Stricter than Allowed: without the rights table the query throws, which is taken as no right
    // here, while Allowed lets such a database pass. The right's name is not looked at; a row for
    // the function is enough.
    try {
        F->Query(QStringLiteral("SELECT 1 FROM access_functions WHERE agent_name = ? AND "
                                "object_class_name = 'futureActivity'"),
                 {Agent}, [&](sqlite3_stmt*) { allowed = true; });
    } catch (const std::runtime_error&) {
        allowed = false; // a database without rights grants none
    }
    if (!allowed)
        return failed(QStringLiteral("no access to futureActivity"));
    const bool known = F->Known(source, userId);
    if (!known)
        return failed(QStringLiteral("unknown person"));
    if (request == QLatin1StringView("addFutureActivity")) {
        QString desc = head.GetAsString(QStringLiteral("casPresenceStrId"));
        // A text id in the request is used as the description as it is. Only without one does the
        // numeric presenceId count, and it must then be a number.
        if (desc.isEmpty()) {
            const QString id = head.GetAsString(QStringLiteral("presenceId"));
            bool number = false;
            id.toInt(&number);
            if (!number)
                return failed(QStringLiteral("unknown presence type"));
            // The type's name as the agent's presence types give it, else its number.
            desc = id;
            // The table of presence types may be absent, and then the exception is swallowed on
            // purpose: desc already holds the number. So type 3 is stored under its name where one
            // is known, and as "3" otherwise.
            try {
                F->Query(QStringLiteral("SELECT gui_description FROM presence_types WHERE presence_type_id = ? "
                                        "AND gui_description IS NOT NULL LIMIT 1"),
                         {id}, [&](sqlite3_stmt* St) {
                             desc = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(St, 0)));
                         });
            } catch (const std::runtime_error&) {
            }
        }
        F->Query(QStringLiteral("INSERT INTO future_activities(source, record_id, presence_gui_desc, presence_comment, "
                                "start_time, stop_time) VALUES(?, ?, ?, ?, ?, ?)"),
                 {source, userId, desc, head.GetAsString(QStringLiteral("presenceComment")),
                  DbTime(head.GetAsString(QStringLiteral("startTime"))),
                  DbTime(head.GetAsString(QStringLiteral("stopTime")))},
                 nullptr);
    } else {
        bool modifiable = false, found = false;
        // Source and person are part of the condition, so an activity id that belongs to somebody
        // else is answered as unknown.
        F->Query(QStringLiteral("SELECT modifiable FROM future_activities WHERE activity_id = ? AND source = ? AND "
                                "record_id = ?"),
                 {activity, source, userId}, [&](sqlite3_stmt* St) {
                     found = true;
                     modifiable = sqlite3_column_int(St, 0) != 0;
                 });
        if (!found)
            return failed(QStringLiteral("unknown activity"));
        if (!modifiable)
            return failed(QStringLiteral("activity not modifiable"));
        // A change writes comment and times and leaves the description alone. Any other name means
        // a delete; Install registers just the add, change and delete requests for this method,
        // and a further one would need its own branch here.
        if (request == QLatin1StringView("changeFutureActivity"))
            F->Query(QStringLiteral("UPDATE future_activities SET presence_comment = ?, start_time = ?, stop_time = ? "
                                    "WHERE activity_id = ?"),
                     {head.GetAsString(QStringLiteral("presenceComment")),
                      DbTime(head.GetAsString(QStringLiteral("startTime"))),
                      DbTime(head.GetAsString(QStringLiteral("stopTime"))), activity},
                     nullptr);
        else
            F->Query(QStringLiteral("DELETE FROM future_activities WHERE activity_id = ?"), {activity}, nullptr);
    }
    return {F->FutureActivitiesText(userId, source, head.GetAsString(QStringLiteral("ucDirectoryName")))};
}

// Switches the forwarding flag of one person. Success is answered by the person's presence push,
// so it is seen only when the person is watched; a failure is an answer of its own.
std::vector<QString> TCcDirectory::AnswerCallForward(const TVevodavevMsg& Msg, const QString& Agent)
{
    const TKeyValueList& head = *Msg.Data()->GetAsKeyValueList(0);
    const QString source = head.GetAsString(QStringLiteral("casType"));
    const QString userId = head.GetAsString(QStringLiteral("casUserId"));
    const QString extension = head.GetAsString(QStringLiteral("casExtension"));
    // Just "1" activates; a missing or different value switches forwarding off, for which no
    // destination is needed.
    const bool activate = head.GetAsString(QStringLiteral("callForwardingActivate")) == QLatin1StringView("1");
    const QString destination = head.GetAsString(QStringLiteral("destination"));
    // A failure names the person the way the request did, by extension when one was given, so the
    // agent can match the two.
    const QList<QPair<QString, QString>> who = {
        extension.isEmpty() ? qMakePair(QStringLiteral("casUserId"), userId)
                            : qMakePair(QStringLiteral("casExtension"), extension)};
    std::lock_guard lock(*F->Lock);
    if (!F->Allowed(Agent, QString::fromLatin1(CallForwardRight)))
        return {OperationFailedText(QStringLiteral("callForward"), QStringLiteral("notAllowed"), 0, QString(), who)};
    // The person: by its extension when the request names one, else by its id.
    QString recordId;
    // Both statements take two values in the same order, so one parameter list serves them. An
    // unknown person leaves recordId empty, which the test below turns into a failure.
    F->Query(extension.isEmpty()
                 ? QStringLiteral("SELECT record_id FROM directory_persons WHERE source = ? AND record_id = ?")
                 : QStringLiteral("SELECT record_id FROM directory_persons WHERE source = ? AND a_extension = ?"),
             {source, extension.isEmpty() ? userId : extension}, [&](sqlite3_stmt* St) {
                 recordId = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(St, 0)));
             });
    // Forwarding to no number is no forwarding: refused as a failed forwarding, as an unknown person.
    if (recordId.isEmpty() || (activate && destination.isEmpty()))
        return {OperationFailedText(QStringLiteral("callForward"), QStringLiteral("callForwardingFailed"), 0, QString(),
                                    who)};
    // Keeps the flag alone. The destination is required for activating but is not stored.
    F->Query(QStringLiteral("UPDATE directory_persons SET a_forwarded = ? WHERE source = ? AND record_id = ?"),
             {activate ? QStringLiteral("1") : QStringLiteral("0"), source, recordId}, nullptr);
    return PresencePushes(source, recordId);
}

// Registers a handler for each request the directory answers. The handlers capture this and the
// destructor does not take them off the server, so the directory must live as long as the server
// can call them. S.UserName() is the agent whose rights are checked, and an empty name passes
// Allowed.
void TCcDirectory::Install(TCcServer& Server)
{
    {
        std::lock_guard lock(InstalledLock);
        // Overwrites an entry left by an earlier server at this address or by a directory
        // installed before; Of() gives the newest.
        Installed[&Server] = {Server.Serial(), this};
    }
    for (const char* name : {"setAttendantMsgCas", "setAttendantMsgCasMulti"})
        Server.SetHandler(QString::fromLatin1(name), [this](TCcSession& S, const TVevodavevMsg& Msg) {
            // The texts are complete before the first is sent, so the directory's lock is no
            // longer held by the Answer method during the sends.
            for (const QString& t : AnswerAttendantChange(Msg, S.UserName()))
                S.Send(t);
        });
    for (const char* name : {"addFutureActivity", "changeFutureActivity", "deleteFutureActivity"})
        Server.SetHandler(QString::fromLatin1(name), [this](TCcSession& S, const TVevodavevMsg& Msg) {
            for (const QString& t : AnswerFutureActivityChange(Msg, S.UserName()))
                S.Send(t);
        });
    Server.SetHandler(QStringLiteral("getFutureActivities"), [this](TCcSession& S, const TVevodavevMsg& Msg) {
        S.Send(AnswerFutureActivities(Msg));
    });
    Server.SetHandler(QStringLiteral("getUserPresence"), [this](TCcSession& S, const TVevodavevMsg& Msg) {
        S.Send(AnswerUserPresence(Msg));
    });
    for (const char* name : {"setPresenceMsg", "setPresenceMsgMulti", "clearPresenceMsg", "clearPresenceMsgMulti"})
        Server.SetHandler(QString::fromLatin1(name), [this](TCcSession& S, const TVevodavevMsg& Msg) {
            for (const QString& t : AnswerPresenceChange(Msg, S.UserName()))
                S.Send(t);
        });
    Server.SetHandler(QStringLiteral("callForward"), [this](TCcSession& S, const TVevodavevMsg& Msg) {
        for (const QString& t : AnswerCallForward(Msg, S.UserName()))
            S.Send(t);
    });
    Server.SetHandler(QStringLiteral("callStoredProc"), [this](TCcSession& S, const TVevodavevMsg& Msg) {
        S.Send(AnswerStoredProc(Msg, S.UserName()));
    });
    Server.SetHandler(QStringLiteral("getOperatorMessages"), [this](TCcSession& S, const TVevodavevMsg& Msg) {
        S.Send(AnswerOperatorMessages(Msg));
    });
    // One handler serves both search requests, as AnswerSearch tells them apart by the message's
    // identifier.
    auto answer = [this](TCcSession& S, const TVevodavevMsg& Msg) {
        for (const QString& t : AnswerSearch(Msg))
            S.Send(t);
    };
    Server.SetHandler(QStringLiteral("searchUserInfo"), answer);
    Server.SetHandler(QStringLiteral("searchUserInfoMultiText"), answer);
}

} // namespace ccsim
