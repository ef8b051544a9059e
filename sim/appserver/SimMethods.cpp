/*
 * Answers the simulated server's method calls by name: RunSimMethod picks a handler table by the
 * session's module, and the handler reads and writes the call's arguments by index and returns a
 * result code. Data lives in the simulator's database, where settings also tune the behaviour,
 * while the session links one call to the next. Connect stores the time stamp that Register4 needs
 * for a password digest, and Register4 stores the agent that later calls compare with their own
 * agent argument. An upload runs in a fixed order: StartNewFileStream, ReqNewLogFileId, AddChunk
 * as often as needed, FinishLogFile.
 */
#include "sim/appserver/SimMethods.h"
#include "sim/appserver/SimArgs.h"
#include "sim/appserver/SimPhonebook.h"

#include "QxCommon/QxUtilsU.h"
#include "QxCommon/md5.h"
#include "platform/appserver/AppServerErrors.h"
#include "sim/oidc/SimSsoRedeem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <functional>
#include <map>

namespace simappserver {

namespace {

// Each character up to U+00FF becomes the one byte of the same value. UTF-8 would give two bytes
// for an umlaut and so a different digest.
constexpr int Latin1CodePage = 28591;

// -- Main module

int Connect(TSimCall& C)
{
    TArgs a(C, 2);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    // Register4 salts the digest with this stamp, so the session must keep exactly the text sent
    // to the client. A second Connect replaces it, and digests made with the earlier stamp stop
    // matching.
    a.Session().TimeStamp = stamp;
    a.Set(0, stamp);
    // The outcome is a word, not the return code: a configured refusal still returns 0 and still
    // leaves the stamp in the session.
    a.Set(1, a.Db().Setting(QStringLiteral("connect_result"), QStringLiteral("ok")));
    return 0;
}

int Ping(TSimCall& C)
{
    TArgs a(C, 0);
    return 0;
}

// With a provider configured ("sso_authority", "sso_client_id", "sso_code_verifier": the
// contact-centre server's verifier) the entry is an authorisation code, redeemed with the landing
// page as redirect URI; the subject it names must be the agent. Without one the entry is compared
// with the agent's stored "sso_auth".
bool SsoAuthenticates(const TArgs& A, const QString& User, const QString& Entry, const QString& LandingPage,
                      const QString& Stored)
{
    const QString authority = A.Db().Setting(QStringLiteral("sso_authority"));
    // The comparison is exact and case-sensitive. Register4 calls this only with a non-empty
    // entry, so an agent without a stored entry does not match here.
    if (authority.isEmpty())
        return Entry == Stored;
    const simoidc::TSsoRedemption r = simoidc::RedeemCode(
        {authority, A.Db().Setting(QStringLiteral("sso_client_id"), QStringLiteral("ixo-agent")),
         A.Db().Setting(QStringLiteral("sso_code_verifier"))},
        Entry, LandingPage);
    return r.Ok && r.Subject == User;
}

// The digest is MD5 over the Latin-1 bytes of the password followed by this connection's time
// stamp; single sign-on sends no digest and the agent's authentication entry instead.
int Register4(TSimCall& C)
{
    TArgs a(C, 7);
    const QString user = a.Str(0);
    const QString digest = a.Str(1);
    const QString auth = a.Str(3);
    const TSimResult r = a.Db().Query(
        QStringLiteral("SELECT password, locked, password_expired, sso_auth FROM agents WHERE name = @n"),
        P({{"@n", user}}));
    // Every outcome, including a refusal, travels as this word in argument 6, and the method
    // itself returns 0.
    QString word;
    if (r.Rows.empty()) {
        word = QStringLiteral("unknownUser");
    } else {
        const auto& row = r.Rows.front();
        bool authenticated;
        // An empty digest selects single sign-on. If the authentication entry is empty too, the
        // agent is refused without asking SsoAuthenticates.
        if (digest.isEmpty()) {
            authenticated = !auth.isEmpty() && SsoAuthenticates(a, user, auth, a.Str(4), row[3].toString());
        } else {
            const QString salt = a.Session().TimeStamp;
            // Password first, then stamp: a password of 3 characters with the 17-digit stamp gives
            // 20 bytes to hash. Swapping the two or changing the code page breaks the match with
            // the client.
            const QByteArray plain = UnicodeToCodePage(row[0].toString() + salt, Latin1CodePage);
            // An empty salt means that Connect has not run on this session, and no digest is
            // accepted then.
            authenticated = !salt.isEmpty() && TMD5::CreateAndCompareKey(plain, digest);
        }
        // Authentication comes before the account's state, so a locked agent with a wrong password
        // gets invalidPassword, not accountLocked. An account both locked and expired reports
        // accountLocked.
        if (!authenticated)
            word = digest.isEmpty() ? QStringLiteral("invalidAuthentication")
                                    : QStringLiteral("invalidPassword");
        else if (row[1].toLongLong() != 0)
            word = QStringLiteral("accountLocked");
        else if (row[2].toLongLong() != 0)
            word = QStringLiteral("passwordExpired");
        else
            word = QStringLiteral("ok");
        // An expired password still registers the agent on the session; among authenticated agents
        // only a locked one is left out.
        if (authenticated && word != QLatin1String("accountLocked"))
            a.Session().RegisteredUser = user;
    }
    a.Set(6, word);
    return 0;
}

int AgentPasswordChange(TSimCall& C)
{
    TArgs a(C, 3);
    a.Db().Query(QStringLiteral("UPDATE agents SET password = @p, password_expired = 0 WHERE name = @n"),
                 P({{"@p", a.Str(2)}, {"@n", a.Str(1)}}));
    // No changed row means that no agent has this name, which gives 1. A successful change also
    // clears the expiry mark, so the next Register4 no longer answers passwordExpired.
    return a.Db().Changes() > 0 ? 0 : 1;
}

int ClientSettingsChangeByAgent(TSimCall& C)
{
    TArgs a(C, 3);
    // A registered agent changes only its own settings (a connection not registered names none).
    if (!C.Session.RegisteredUser.isEmpty() && a.Str(0) != C.Session.RegisteredUser)
        return 1000;
    a.Db().Query(QStringLiteral("INSERT OR REPLACE INTO client_settings(agent_name, name, value) "
                                "VALUES (@a, @k, @v)"),
                 P({{"@a", a.Str(0)}, {"@k", a.Str(1)}, {"@v", a.Str(2)}}));
    // The record shows which setting was written, in the order written.
    if (C.Record)
        C.Record(QStringLiteral("setting %1 = %2").arg(a.Str(1), a.Str(2)));
    return 0;
}

int AgentEvalSurveyPasswordGet(TSimCall& C)
{
    TArgs a(C, 1);
    a.Set(0, a.Db().Setting(QStringLiteral("eval_survey_password")));
    return 0;
}

int DateTimeGetNow(TSimCall& C)
{
    TArgs a(C, 1);
    // The setting "now" (the database form) fixes the server's clock; the local time otherwise.
    const QString now = a.Db().Setting(QStringLiteral("now"), QString());
    // "clock_offset_seconds" puts the server's clock ahead (negative: behind) of the local one.
    const int offset = a.Db().SettingInt(QStringLiteral("clock_offset_seconds"), 0);
    // The offset applies to the local clock only; a fixed "now" is returned as stored. With an
    // offset of -90, a local 12:00:00 is reported as 11:58:30.
    a.Set(0, now.isEmpty()
                 ? QDateTime::currentDateTime().addSecs(offset).toString(QStringLiteral("yyyyMMdd HH:mm:ss"))
                 : now);
    return 0;
}

int OutboundCampaignChangePCRByAgent(TSimCall& C)
{
    TArgs a(C, 5);
    // Only the registered agent changes, and only his own records.
    if (!C.Session.RegisteredUser.isEmpty() && a.Str(0) != C.Session.RegisteredUser)
        return 1;
    // Record, campaign and agent must all match. A record of another agent or campaign stays
    // untouched and gives the same code 1 as an unknown one.
    a.Db().Query(QStringLiteral("UPDATE outbound_records SET start_time = @s, comment = @c "
                                "WHERE record_id = @r AND campaign_name = @k AND agent_name = @a"),
                 P({{"@s", a.Str(3)}, {"@c", a.Str(4)}, {"@r", a.Str(2)}, {"@k", a.Str(1)}, {"@a", a.Str(0)}}));
    // The count belongs to the statement run last, so it is taken before any other query.
    const bool changed = a.Db().Changes() > 0;
    if (changed && C.Record)
        C.Record(QStringLiteral("pcr %1 %2 start %3 comment %4").arg(a.Str(1), a.Str(2), a.Str(3), a.Str(4)));
    return changed ? 0 : 1;
}

// The values text "name~value~name~value...", cut at "~" not preceded by "\" and unescaped.
QList<QPair<QString, QString>> SessionCacheRows(const QString& Values)
{
    QStringList parts;
    QString cur;
    // Example: a\~b~1~c~2 is cut into the parts a~b, 1, c and 2, which makes the rows (a~b, 1) and
    // (c, 2).
    for (qsizetype i = 0; i < Values.size(); ++i) {
        // A backslash takes the next character literally, whichever it is, so a doubled one yields
        // a single backslash. At the very end of the text nothing follows it, and it is kept as an
        // ordinary character.
        if (Values[i] == QLatin1Char('\\') && i + 1 < Values.size()) {
            cur += Values[++i];
        } else if (Values[i] == QLatin1Char('~')) {
            parts << cur;
            cur.clear();
        } else {
            cur += Values[i];
        }
    }
    // The last part has no closing "~" and is added here. The text "a~" therefore gives the row
    // (a, empty), while an empty text gives no part at all.
    if (!Values.isEmpty())
        parts << cur;
    QList<QPair<QString, QString>> rows;
    // A name left without a value is dropped: "a~1~b" gives only (a, 1).
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        rows.append({parts[i], parts[i + 1]});
    return rows;
}

int AgentSessionCacheSetByCurrent(TSimCall& C)
{
    TArgs a(C, 3);
    a.Db().Query(QStringLiteral("INSERT OR REPLACE INTO session_cache(agent_name, category, value) "
                                "VALUES (@a, @c, @v)"),
                 P({{"@a", a.Str(0)}, {"@c", a.Str(1)}, {"@v", a.Str(2)}}));
    // The rows the session reads back: one per name and value.
    a.Db().Query(QStringLiteral("DELETE FROM session_cache_rows WHERE agent_name = @a AND category = @c"),
                 P({{"@a", a.Str(0)}, {"@c", a.Str(1)}}));
    // The category's old rows are gone by now, so a shorter list leaves none of them behind, and
    // an empty text just clears the category. The position keeps the order of the text, and a
    // repeated name gets a row of its own.
    const auto rows = SessionCacheRows(a.Str(2));
    for (qsizetype i = 0; i < rows.size(); ++i)
        a.Db().Query(QStringLiteral("INSERT INTO session_cache_rows(agent_name, category, position, name, value) "
                                    "VALUES (@a, @c, @p, @n, @v)"),
                     P({{"@a", a.Str(0)}, {"@c", a.Str(1)}, {"@p", qint64(i)}, {"@n", rows[i].first},
                        {"@v", rows[i].second}}));
    return 0;
}

// 2: nothing to erase.
int IVInteractionEraseRecord(TSimCall& C)
{
    TArgs a(C, 2);
    // 4: no "modify" on "interactionView" (or another user than the one registered on the
    // connection); 5: not finished.
    if ((!C.Session.RegisteredUser.isEmpty() && a.Str(0) != C.Session.RegisteredUser)
        || a.Db().Scalar(QStringLiteral("SELECT 1 FROM access_functions WHERE agent_name = @u AND "
                                        "object_class_name = 'interactionView' AND right_name IN ('modify', 'own')"),
                         P({{"@u", a.Str(0)}})).isNull())
        return 4;
    // COALESCE tells two cases apart: an interaction without a status yields an empty text and
    // ends in code 5, whereas a null result means there is no such interaction. The permission
    // check comes first, so a user without the right gets 4 whether or not the id exists.
    const QVariant status = a.Db().Scalar(
        QStringLiteral("SELECT COALESCE(ivInteractionStatus, '') FROM interactions WHERE interaction_id = @i"),
        P({{"@i", a.Int(1)}}));
    if (status.isNull())
        return 2;
    if (!QStringList{QStringLiteral("closed"), QStringLiteral("abandoned"), QStringLiteral("lost")}.contains(
            status.toString()))
        return 5;
    a.Db().Query(QStringLiteral("DELETE FROM interactions WHERE interaction_id = @i"),
                 P({{"@i", a.Int(1)}}));
    return a.Db().Changes() > 0 ? 0 : 2;
}

int IVSmsObjectGet(TSimCall& C)
{
    TArgs a(C, 3);
    const QVariant v = a.Db().Scalar(
        QStringLiteral("SELECT sms_text FROM interactions WHERE interaction_id = @i"),
        P({{"@i", a.Int(1)}}));
    // An unknown interaction and one without SMS text give the same code.
    if (v.isNull())
        return 1;
    // The text goes out as bytes, one per character; characters outside Latin-1 do not survive.
    a.Set(2, v.toString().toLatin1());
    return 0;
}

int GuideRecordGetRecordAgent(TSimCall& C)
{
    TArgs a(C, 4);
    const TSimResult r = a.Db().Query(
        QStringLiteral("SELECT text, title FROM guide_records WHERE record_id = @r"), P({{"@r", a.Int(1)}}));
    if (r.Rows.empty())
        return 1;
    a.Set(2, r.Rows.front()[0].toString());
    a.Set(3, r.Rows.front()[1].toString());
    return 0;
}

// One piece of a stored object from Offset; the configured number of empty pieces comes first.
// The client moves the offset on by the length returned.
int ObjectChunk(TArgs& A, const QString& Key, const QVariant& Object)
{
    if (Object.isNull())
        return 1;
    const QByteArray data = Object.toByteArray();
    // The counter is kept per object in the session and starts at 0 on the first request. The
    // "chat:" and "email:" prefixes of the callers keep a chat and an email with the same id
    // apart.
    int& empties = A.Session().EmptyPiecesSent[Key];
    if (empties < A.Db().SettingInt(QStringLiteral("chunk_empty_pieces"), 0)) {
        ++empties;
        A.Set(3, QByteArray());
        A.Set(4, 0);
        // With length 0 and the last flag false, the client must ask again at the same offset, so
        // an empty piece does not end the transfer.
        A.Set(5, false);
        return 0;
    }
    const qint64 offset = A.Int(2);
    // The lower bound of 1 keeps the transfer moving: a size of 0 would return empty pieces
    // without ever reaching the end.
    const int size = qMax(1, A.Db().SettingInt(QStringLiteral("iv_chunk_size"), 1024));
    const QByteArray piece = offset < data.size() ? data.mid(qsizetype(offset), size) : QByteArray();
    // Example: 2500 bytes at size 1024 go out as 1024, 1024 and 452, the last flag being set at
    // offset 2048. An object of exactly 2048 bytes ends with its second piece, and an offset at or
    // past the end gives an empty last piece.
    const bool last = offset + piece.size() >= data.size();
    // Resetting the counter makes the next retrieval of the same object start with the empty
    // pieces again.
    if (last)
        empties = 0;
    A.Set(3, piece);
    A.Set(4, qint64(piece.size()));
    A.Set(5, last);
    return 0;
}

int IVChatObjectChunkGet1(TSimCall& C)
{
    TArgs a(C, 6);
    const qint64 id = a.Int(1);
    return ObjectChunk(a, QStringLiteral("chat:%1").arg(id),
                       a.Db().Scalar(QStringLiteral("SELECT chat_object FROM interactions "
                                                    "WHERE interaction_id = @i"),
                                     P({{"@i", id}})));
}

int IVEmailObjectChunkGet3(TSimCall& C)
{
    TArgs a(C, 6);
    // Emails are looked up by their own text id, unlike chats, which go by the numeric interaction
    // id.
    const QString id = a.Str(1);
    return ObjectChunk(a, QStringLiteral("email:") + id,
                       a.Db().Scalar(QStringLiteral("SELECT email_object FROM interactions "
                                                    "WHERE email_id = @i"),
                                     P({{"@i", id}})));
}

// -- File-transfer module. Codes: 1 directory, 2 chunk size, 3 file size, 4 saving, 5 file id.

QString UserFolder(const TArgs& A, const QString& User)
{
    // The user name only names a folder inside the upload folder.
    QString safe = User;
    // Dots and separators become underscores, so "../x" turns into "___x" and cannot lead out of
    // the upload folder. Letters of any script stay.
    for (QChar& ch : safe)
        if (!ch.isLetterOrNumber() && ch != QLatin1Char('-') && ch != QLatin1Char('_'))
            ch = QLatin1Char('_');
    // An empty name would otherwise resolve to the upload folder itself.
    if (safe.isEmpty())
        safe = QStringLiteral("_");
    return QDir(A.UploadFolder()).filePath(safe);
}

int StartNewFileStream(TSimCall& C)
{
    TArgs a(C, 4);
    const QString folder = UserFolder(a, a.Str(0));
    // An empty path would mean the current directory to QDir, so a missing upload folder is
    // refused before anything is created.
    if (a.UploadFolder().isEmpty() || !QDir().mkpath(folder))
        return 1;
    // Set only once the folder exists; ReqNewLogFileId takes a non-empty value as proof that the
    // upload was started.
    a.Session().UploadUser = a.Str(0);
    // Chunk size and file size use the same settings and defaults that AddChunk enforces, so
    // change both places together. The age limit is only reported to the client here.
    a.Set(1, a.Db().SettingInt(QStringLiteral("upload_chunk_size"), 4096));
    a.Set(2, a.Db().SettingInt(QStringLiteral("upload_max_file_size"), 1000000));
    a.Set(3, a.Db().SettingInt(QStringLiteral("upload_max_age_hours"), 48));
    return 0;
}

int ReqNewLogFileId(TSimCall& C)
{
    TArgs a(C, 3);
    if (a.Session().UploadUser.isEmpty())
        return 4;
    // Only the last path component counts: "logs/a.txt" becomes "a.txt", while "logs/" leaves an
    // empty name and is refused.
    const QString name = QFileInfo(a.Str(0)).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return 4;
    const QString path = QDir(UserFolder(a, a.Session().UploadUser)).filePath(name);
    QFile f(path);
    // The file is created or emptied right away because AddChunk only appends. Requesting the same
    // name again starts that file over.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 4;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The raw argument is read to keep its type: a date and time is stored as such, anything else
    // as text.
    const QVariant when = C.Args[1];
    a.Db().Query(QStringLiteral("INSERT INTO log_files(file_id, user_name, file_name, last_write, path) "
                                "VALUES (@i, @u, @n, @w, @p)"),
                 P({{"@i", id}, {"@u", a.Session().UploadUser}, {"@n", name},
                    {"@w", when.typeId() == QMetaType::QDateTime ? when : QVariant(a.Str(1))},
                    {"@p", path}}));
    a.Set(2, id);
    return 0;
}

int AddChunk(TSimCall& C)
{
    TArgs a(C, 2);
    const TSimResult r = a.Db().Query(
        QStringLiteral("SELECT path, size, finished FROM log_files WHERE file_id = @i"),
        P({{"@i", a.Str(0)}}));
    // An unknown id and a finished file give the same code, so nothing can be appended after
    // FinishLogFile.
    if (r.Rows.empty() || r.Rows.front()[2].toLongLong() != 0)
        return 5;
    const QString chunk = a.Str(1);
    // This limit counts UTF-16 units, the file limit below counts UTF-8 bytes: 4096 times "ä"
    // passes as a chunk but adds 8192 bytes to the file.
    if (chunk.size() > a.Db().SettingInt(QStringLiteral("upload_chunk_size"), 4096))
        return 2;
    const QByteArray bytes = chunk.toUtf8();
    // The running total comes from the table, not from the disk. It is checked before writing, so
    // a chunk that would exceed the limit leaves the file unchanged.
    const qint64 size = r.Rows.front()[1].toLongLong() + bytes.size();
    if (size > a.Db().SettingInt(QStringLiteral("upload_max_file_size"), 1000000))
        return 3;
    QFile f(r.Rows.front()[0].toString());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(bytes) != bytes.size())
        return 4;
    // The total moves on only after the write has succeeded; a failed chunk is not counted.
    a.Db().Query(QStringLiteral("UPDATE log_files SET size = @s WHERE file_id = @i"),
                 P({{"@s", size}, {"@i", a.Str(0)}}));
    return 0;
}

int FinishLogFile(TSimCall& C)
{
    TArgs a(C, 1);
    // The condition on finished makes a second call change no row, so it returns 5 just as an
    // unknown id does.
    a.Db().Query(QStringLiteral("UPDATE log_files SET finished = 1 WHERE file_id = @i AND finished = 0"),
                 P({{"@i", a.Str(0)}}));
    return a.Db().Changes() > 0 ? 0 : 5;
}

const std::map<QString, TMethod>& MainMethods()
{
    // Built once, on the first call. A new handler can be reached only after it is entered here
    // under the exact, case-sensitive method name.
    static const std::map<QString, TMethod> m = {
        {QStringLiteral("Connect"), Connect},
        {QStringLiteral("Ping"), Ping},
        {QStringLiteral("Register4"), Register4},
        {QStringLiteral("AgentPasswordChange"), AgentPasswordChange},
        {QStringLiteral("ClientSettingsChangeByAgent"), ClientSettingsChangeByAgent},
        {QStringLiteral("AgentEvalSurveyPasswordGet"), AgentEvalSurveyPasswordGet},
        {QStringLiteral("DateTimeGetNow"), DateTimeGetNow},
        {QStringLiteral("OutboundCampaignChangePCRByAgent"), OutboundCampaignChangePCRByAgent},
        {QStringLiteral("AgentSessionCacheSetByCurrent"), AgentSessionCacheSetByCurrent},
        {QStringLiteral("IVInteractionEraseRecord"), IVInteractionEraseRecord},
        {QStringLiteral("IVSmsObjectGet"), IVSmsObjectGet},
        {QStringLiteral("GuideRecordGetRecordAgent"), GuideRecordGetRecordAgent},
        {QStringLiteral("IVChatObjectChunkGet1"), IVChatObjectChunkGet1},
        {QStringLiteral("IVEmailObjectChunkGet3"), IVEmailObjectChunkGet3},
    };
    return m;
}

const std::map<QString, TMethod>& FileMethods()
{
    static const std::map<QString, TMethod> m = {
        {QStringLiteral("StartNewFileStream"), StartNewFileStream},
        {QStringLiteral("ReqNewLogFileId"), ReqNewLogFileId},
        {QStringLiteral("AddChunk"), AddChunk},
        {QStringLiteral("FinishLogFile"), FinishLogFile},
    };
    return m;
}

} // namespace

bool RunSimMethod(const QString& Method, TSimCall& Call, int& Result)
{
    const bool file = Call.Session.Module == FileModuleName();
    const auto& table = file ? FileMethods() : MainMethods();
    auto it = table.find(Method);
    if (it == table.end()) {
        // The file module has no fallback: main and phonebook methods are unknown there, even if
        // their names exist.
        if (file)
            return false;
        // The phonebook is asked second, so a name present in both tables runs the main handler.
        // From here on the iterator belongs to the phonebook's map and must be compared with that
        // map's end.
        it = PhonebookMethods().find(Method);
        if (it == PhonebookMethods().end())
            return false;
    }
    // Result is written only when a handler ran. A return of false means an unknown method and
    // leaves Result untouched; a handler's own failure is true with a non-zero Result.
    Result = it->second(Call);
    return true;
}

} // namespace simappserver
