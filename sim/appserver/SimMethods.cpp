#include "sim/appserver/SimMethods.h"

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

using appserver::DISP_E_BADPARAMCOUNT;
using appserver::DISP_E_TYPEMISMATCH;

constexpr int Latin1CodePage = 28591;

// Argument access with the checks a late-bound call makes.
class TArgs {
public:
    TArgs(TSimCall& C, int Count) : FC(C)
    {
        if (FC.Args.size() != Count)
            throw TSimError{true, DISP_E_BADPARAMCOUNT, QStringLiteral("Invalid number of parameters")};
    }
    QString Str(int I) const
    {
        const QVariant& v = FC.Args[I];
        if (v.isNull())
            return QString();
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromLatin1(v.toByteArray());
        if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::LongLong)
            return v.toString();
        Mismatch();
    }
    qint64 Int(int I) const
    {
        const QVariant& v = FC.Args[I];
        if (v.isNull())
            return 0;
        bool ok = false;
        const qint64 r = v.typeId() == QMetaType::Bool ? qint64(v.toBool()) : v.toLongLong(&ok);
        if (v.typeId() != QMetaType::Bool && !ok)
            Mismatch();
        return r;
    }
    QByteArray Bytes(int I) const
    {
        const QVariant& v = FC.Args[I];
        if (v.typeId() == QMetaType::QString)
            return v.toString().toUtf8();
        return v.toByteArray();
    }
    void Set(int I, const QVariant& V) { FC.Args[I] = V; }

    TSimAppServerDb& Db() const { return FC.Db; }
    TSimSession& Session() const { return FC.Session; }
    const QString& UploadFolder() const { return FC.UploadFolder; }

private:
    [[noreturn]] static void Mismatch()
    {
        throw TSimError{true, DISP_E_TYPEMISMATCH, QStringLiteral("Type mismatch")};
    }
    TSimCall& FC;
};

QVariantMap P(std::initializer_list<std::pair<const char*, QVariant>> L)
{
    QVariantMap m;
    for (const auto& [k, v] : L)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

QString NowDbText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// -- Main module

int Connect(TSimCall& C)
{
    TArgs a(C, 2);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    a.Session().TimeStamp = stamp;
    a.Set(0, stamp);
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
    QString word;
    if (r.Rows.empty()) {
        word = QStringLiteral("unknownUser");
    } else {
        const auto& row = r.Rows.front();
        bool authenticated;
        if (digest.isEmpty()) {
            authenticated = !auth.isEmpty() && SsoAuthenticates(a, user, auth, a.Str(4), row[3].toString());
        } else {
            const QString salt = a.Session().TimeStamp;
            const QByteArray plain = UnicodeToCodePage(row[0].toString() + salt, Latin1CodePage);
            authenticated = !salt.isEmpty() && TMD5::CreateAndCompareKey(plain, digest);
        }
        if (!authenticated)
            word = digest.isEmpty() ? QStringLiteral("invalidAuthentication")
                                    : QStringLiteral("invalidPassword");
        else if (row[1].toLongLong() != 0)
            word = QStringLiteral("accountLocked");
        else if (row[2].toLongLong() != 0)
            word = QStringLiteral("passwordExpired");
        else
            word = QStringLiteral("ok");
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
    a.Set(0, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HH:mm:ss")));
    return 0;
}

int OutboundCampaignChangePCRByAgent(TSimCall& C)
{
    TArgs a(C, 5);
    a.Db().Query(QStringLiteral("UPDATE outbound_records SET start_time = @s, comment = @c "
                                "WHERE record_id = @r AND campaign_name = @k"),
                 P({{"@s", a.Str(3)}, {"@c", a.Str(4)}, {"@r", a.Str(2)}, {"@k", a.Str(1)}}));
    return a.Db().Changes() > 0 ? 0 : 1;
}

// The values text "name~value~name~value...", cut at "~" not preceded by "\" and unescaped.
QList<QPair<QString, QString>> SessionCacheRows(const QString& Values)
{
    QStringList parts;
    QString cur;
    for (qsizetype i = 0; i < Values.size(); ++i) {
        if (Values[i] == QLatin1Char('\\') && i + 1 < Values.size()) {
            cur += Values[++i];
        } else if (Values[i] == QLatin1Char('~')) {
            parts << cur;
            cur.clear();
        } else {
            cur += Values[i];
        }
    }
    if (!Values.isEmpty())
        parts << cur;
    QList<QPair<QString, QString>> rows;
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
    if (v.isNull())
        return 1;
    a.Set(2, v.toString().toLatin1());
    return 0;
}

// -- Phone books

bool BookExists(TSimAppServerDb& Db, qint64 Id)
{
    return !Db.Scalar(QStringLiteral("SELECT 1 FROM phonebooks WHERE phonebook_id = @i"),
                      P({{"@i", Id}}))
                .isNull();
}

QVariant FolderBook(TSimAppServerDb& Db, qint64 FolderId)
{
    return Db.Scalar(QStringLiteral("SELECT phonebook_id FROM phonebook_folders WHERE folder_id = @f"),
                     P({{"@f", FolderId}}));
}

qint64 AddFolder(TSimAppServerDb& Db, qint64 Book, const QVariant& Parent, const QString& Desc)
{
    Db.Query(QStringLiteral("INSERT INTO phonebook_folders(phonebook_id, parent_id, gui_description) "
                            "VALUES (@b, @p, @d)"),
             P({{"@b", Book}, {"@p", Parent}, {"@d", Desc}}));
    return Db.LastInsertId();
}

const char* const EntryColumns =
    "cn, sn, givenName, telephoneNumber, mobile, homePhone, exchange, facsimilePhoneNumber, mail, "
    "notes, pager, title, street, postOfficeBox, postalCode, postalAddress, jpegPhoto, uid, o, ou, c";

qint64 CopyEntry(TSimAppServerDb& Db, qint64 Entry, qint64 Folder)
{
    const QString cols = QString::fromLatin1(EntryColumns);
    Db.Query(QStringLiteral("INSERT INTO phonebook_entries(folder_id, %1) SELECT @f, %1 "
                            "FROM phonebook_entries WHERE entry_id = @e")
                 .arg(cols),
             P({{"@f", Folder}, {"@e", Entry}}));
    return Db.LastInsertId();
}

qint64 CopyFolderTree(TSimAppServerDb& Db, qint64 Source, qint64 Book, const QVariant& Parent,
                      const QString& Desc)
{
    const qint64 target = AddFolder(Db, Book, Parent, Desc);
    const TSimResult entries = Db.Query(
        QStringLiteral("SELECT entry_id FROM phonebook_entries WHERE folder_id = @f ORDER BY entry_id"),
        P({{"@f", Source}}));
    for (const auto& e : entries.Rows)
        CopyEntry(Db, e[0].toLongLong(), target);
    const TSimResult subs = Db.Query(
        QStringLiteral("SELECT folder_id, gui_description FROM phonebook_folders WHERE parent_id = @f "
                       "ORDER BY folder_id"),
        P({{"@f", Source}}));
    for (const auto& s : subs.Rows)
        CopyFolderTree(Db, s[0].toLongLong(), Book, target, s[1].toString());
    return target;
}

void DeleteFolderTree(TSimAppServerDb& Db, qint64 Folder)
{
    const TSimResult subs = Db.Query(
        QStringLiteral("SELECT folder_id FROM phonebook_folders WHERE parent_id = @f"), P({{"@f", Folder}}));
    for (const auto& s : subs.Rows)
        DeleteFolderTree(Db, s[0].toLongLong());
    Db.Query(QStringLiteral("DELETE FROM phonebook_entries WHERE folder_id = @f"), P({{"@f", Folder}}));
    Db.Query(QStringLiteral("DELETE FROM phonebook_folders WHERE folder_id = @f"), P({{"@f", Folder}}));
}

int PhonebookAdd2(TSimCall& C)
{
    TArgs a(C, 6);
    std::lock_guard<std::recursive_mutex> g(a.Db().Lock());
    a.Db().Query(QStringLiteral("INSERT INTO phonebooks(orgarea_name, gui_description, phonebook_scope, "
                                "owner, last_changed) VALUES (@o, @d, @s, @u, @t)"),
                 P({{"@o", a.Str(1)}, {"@d", a.Str(2)}, {"@s", a.Str(3)}, {"@u", a.Str(0)},
                    {"@t", NowDbText()}}));
    const qint64 book = a.Db().LastInsertId();
    const qint64 folder = AddFolder(a.Db(), book, QVariant(), a.Str(2));
    a.Db().Query(QStringLiteral("UPDATE phonebooks SET folder_id = @f WHERE phonebook_id = @b"),
                 P({{"@f", folder}, {"@b", book}}));
    a.Set(4, book);
    a.Set(5, folder);
    return 0;
}

int PhonebookCopy(TSimCall& C)
{
    TArgs a(C, 6);
    std::lock_guard<std::recursive_mutex> g(a.Db().Lock());
    const TSimResult src = a.Db().Query(
        QStringLiteral("SELECT orgarea_name, analyze_phone_number, folder_id FROM phonebooks "
                       "WHERE phonebook_id = @b"),
        P({{"@b", a.Int(1)}}));
    if (src.Rows.empty())
        return 1;
    const auto& s = src.Rows.front();
    a.Db().Query(QStringLiteral("INSERT INTO phonebooks(orgarea_name, gui_description, phonebook_scope, "
                                "analyze_phone_number, owner, last_changed) VALUES (@o, @d, @s, @a, @u, @t)"),
                 P({{"@o", s[0]}, {"@d", a.Str(2)}, {"@s", a.Str(3)}, {"@a", s[1]}, {"@u", a.Str(0)},
                    {"@t", NowDbText()}}));
    const qint64 book = a.Db().LastInsertId();
    const qint64 folder = CopyFolderTree(a.Db(), s[2].toLongLong(), book, QVariant(), a.Str(2));
    a.Db().Query(QStringLiteral("UPDATE phonebooks SET folder_id = @f WHERE phonebook_id = @b"),
                 P({{"@f", folder}, {"@b", book}}));
    a.Set(4, book);
    a.Set(5, folder);
    return 0;
}

int PhonebookDel(TSimCall& C)
{
    TArgs a(C, 2);
    std::lock_guard<std::recursive_mutex> g(a.Db().Lock());
    const qint64 book = a.Int(1);
    const QVariant root = a.Db().Scalar(
        QStringLiteral("SELECT folder_id FROM phonebooks WHERE phonebook_id = @b"), P({{"@b", book}}));
    if (!BookExists(a.Db(), book))
        return 1;
    if (!root.isNull())
        DeleteFolderTree(a.Db(), root.toLongLong());
    a.Db().Query(QStringLiteral("DELETE FROM phonebooks WHERE phonebook_id = @b"), P({{"@b", book}}));
    return 0;
}

int PhonebookChange(TSimCall& C)
{
    TArgs a(C, 3);
    a.Db().Query(QStringLiteral("UPDATE phonebooks SET analyze_phone_number = @a, last_changed = @t "
                                "WHERE phonebook_id = @b"),
                 P({{"@a", a.Int(2) != 0}, {"@t", NowDbText()}, {"@b", a.Int(1)}}));
    return a.Db().Changes() > 0 ? 0 : 1;
}

int PhonebookAddFolder(TSimCall& C)
{
    TArgs a(C, 4);
    std::lock_guard<std::recursive_mutex> g(a.Db().Lock());
    const QVariant book = FolderBook(a.Db(), a.Int(1));
    if (book.isNull())
        return 1;
    a.Set(3, AddFolder(a.Db(), book.toLongLong(), a.Int(1), a.Str(2)));
    return 0;
}

int PhonebookDelFolder(TSimCall& C)
{
    TArgs a(C, 2);
    std::lock_guard<std::recursive_mutex> g(a.Db().Lock());
    const qint64 folder = a.Int(1);
    const TSimResult r = a.Db().Query(
        QStringLiteral("SELECT parent_id FROM phonebook_folders WHERE folder_id = @f"), P({{"@f", folder}}));
    if (r.Rows.empty())
        return 1;
    if (r.Rows.front()[0].isNull())
        return 2; // a book's root folder goes with the book
    DeleteFolderTree(a.Db(), folder);
    return 0;
}

int PhonebookChangeFolder(TSimCall& C)
{
    TArgs a(C, 3);
    a.Db().Query(QStringLiteral("UPDATE phonebook_folders SET gui_description = @d WHERE folder_id = @f"),
                 P({{"@d", a.Str(2)}, {"@f", a.Int(1)}}));
    return a.Db().Changes() > 0 ? 0 : 1;
}

int PhonebookCopyFolder(TSimCall& C)
{
    TArgs a(C, 5);
    std::lock_guard<std::recursive_mutex> g(a.Db().Lock());
    const QVariant book = FolderBook(a.Db(), a.Int(2));
    if (book.isNull() || FolderBook(a.Db(), a.Int(1)).isNull())
        return 1;
    a.Set(4, CopyFolderTree(a.Db(), a.Int(1), book.toLongLong(), a.Int(2), a.Str(3)));
    return 0;
}

int PhonebookMoveFolder(TSimCall& C)
{
    TArgs a(C, 3);
    std::lock_guard<std::recursive_mutex> g(a.Db().Lock());
    const qint64 folder = a.Int(1);
    const qint64 dest = a.Int(2);
    const QVariant book = FolderBook(a.Db(), dest);
    if (book.isNull() || FolderBook(a.Db(), folder).isNull())
        return 1;
    // A folder cannot move into itself or below itself.
    for (QVariant at = dest; !at.isNull();
         at = a.Db().Scalar(QStringLiteral("SELECT parent_id FROM phonebook_folders WHERE folder_id = @f"),
                            P({{"@f", at}})))
        if (at.toLongLong() == folder)
            return 2;
    a.Db().Query(QStringLiteral("UPDATE phonebook_folders SET parent_id = @p, phonebook_id = @b "
                                "WHERE folder_id = @f"),
                 P({{"@p", dest}, {"@b", book}, {"@f", folder}}));
    return 0;
}

QVariantMap EntryValues(const TArgs& A, int First)
{
    // Arguments from First: 16 texts, the picture, then uid, o, ou, c.
    static const char* const names[] = {"@cn", "@sn", "@givenName", "@telephoneNumber", "@mobile",
                                        "@homePhone", "@exchange", "@facsimilePhoneNumber", "@mail",
                                        "@notes", "@pager", "@title", "@street", "@postOfficeBox",
                                        "@postalCode", "@postalAddress"};
    QVariantMap m;
    for (int i = 0; i < 16; ++i)
        m.insert(QString::fromLatin1(names[i]), A.Str(First + i));
    m.insert(QStringLiteral("@jpegPhoto"), A.Bytes(First + 16));
    m.insert(QStringLiteral("@uid"), A.Str(First + 17));
    m.insert(QStringLiteral("@o"), A.Str(First + 18));
    m.insert(QStringLiteral("@ou"), A.Str(First + 19));
    m.insert(QStringLiteral("@c"), A.Str(First + 20));
    return m;
}

QString EntryPlaceholders()
{
    QStringList l;
    for (const QString& c : QString::fromLatin1(EntryColumns).split(QStringLiteral(", ")))
        l << QLatin1Char('@') + c;
    return l.join(QStringLiteral(", "));
}

int PhonebookAddEntry(TSimCall& C)
{
    TArgs a(C, 24);
    std::lock_guard<std::recursive_mutex> g(a.Db().Lock());
    if (FolderBook(a.Db(), a.Int(1)).isNull())
        return 1;
    QVariantMap m = EntryValues(a, 2);
    m.insert(QStringLiteral("@folder"), a.Int(1));
    a.Db().Query(QStringLiteral("INSERT INTO phonebook_entries(folder_id, %1) VALUES (@folder, %2)")
                     .arg(QString::fromLatin1(EntryColumns), EntryPlaceholders()),
                 m);
    a.Set(23, a.Db().LastInsertId());
    return 0;
}

int PhonebookChangeEntry(TSimCall& C)
{
    TArgs a(C, 23);
    QVariantMap m = EntryValues(a, 2);
    m.insert(QStringLiteral("@entry"), a.Int(1));
    QStringList sets;
    for (const QString& c : QString::fromLatin1(EntryColumns).split(QStringLiteral(", ")))
        sets << c + QStringLiteral(" = @") + c;
    a.Db().Query(QStringLiteral("UPDATE phonebook_entries SET %1 WHERE entry_id = @entry")
                     .arg(sets.join(QStringLiteral(", "))),
                 m);
    return a.Db().Changes() > 0 ? 0 : 1;
}

int PhonebookDelEntry(TSimCall& C)
{
    TArgs a(C, 2);
    a.Db().Query(QStringLiteral("DELETE FROM phonebook_entries WHERE entry_id = @e"), P({{"@e", a.Int(1)}}));
    return a.Db().Changes() > 0 ? 0 : 1;
}

int PhonebookCopyEntry(TSimCall& C)
{
    TArgs a(C, 4);
    std::lock_guard<std::recursive_mutex> g(a.Db().Lock());
    if (FolderBook(a.Db(), a.Int(2)).isNull())
        return 1;
    const qint64 id = CopyEntry(a.Db(), a.Int(1), a.Int(2));
    if (a.Db().Changes() == 0)
        return 1;
    a.Set(3, id);
    return 0;
}

int PhonebookMoveEntry(TSimCall& C)
{
    TArgs a(C, 3);
    std::lock_guard<std::recursive_mutex> g(a.Db().Lock());
    if (FolderBook(a.Db(), a.Int(2)).isNull())
        return 1;
    a.Db().Query(QStringLiteral("UPDATE phonebook_entries SET folder_id = @f WHERE entry_id = @e"),
                 P({{"@f", a.Int(2)}, {"@e", a.Int(1)}}));
    return a.Db().Changes() > 0 ? 0 : 1;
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
    int& empties = A.Session().EmptyPiecesSent[Key];
    if (empties < A.Db().SettingInt(QStringLiteral("chunk_empty_pieces"), 0)) {
        ++empties;
        A.Set(3, QByteArray());
        A.Set(4, 0);
        A.Set(5, false);
        return 0;
    }
    const qint64 offset = A.Int(2);
    const int size = qMax(1, A.Db().SettingInt(QStringLiteral("iv_chunk_size"), 1024));
    const QByteArray piece = offset < data.size() ? data.mid(qsizetype(offset), size) : QByteArray();
    const bool last = offset + piece.size() >= data.size();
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
    for (QChar& ch : safe)
        if (!ch.isLetterOrNumber() && ch != QLatin1Char('-') && ch != QLatin1Char('_'))
            ch = QLatin1Char('_');
    if (safe.isEmpty())
        safe = QStringLiteral("_");
    return QDir(A.UploadFolder()).filePath(safe);
}

int StartNewFileStream(TSimCall& C)
{
    TArgs a(C, 4);
    const QString folder = UserFolder(a, a.Str(0));
    if (a.UploadFolder().isEmpty() || !QDir().mkpath(folder))
        return 1;
    a.Session().UploadUser = a.Str(0);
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
    const QString name = QFileInfo(a.Str(0)).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return 4;
    const QString path = QDir(UserFolder(a, a.Session().UploadUser)).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 4;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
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
    if (r.Rows.empty() || r.Rows.front()[2].toLongLong() != 0)
        return 5;
    const QString chunk = a.Str(1);
    if (chunk.size() > a.Db().SettingInt(QStringLiteral("upload_chunk_size"), 4096))
        return 2;
    const QByteArray bytes = chunk.toUtf8();
    const qint64 size = r.Rows.front()[1].toLongLong() + bytes.size();
    if (size > a.Db().SettingInt(QStringLiteral("upload_max_file_size"), 1000000))
        return 3;
    QFile f(r.Rows.front()[0].toString());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(bytes) != bytes.size())
        return 4;
    a.Db().Query(QStringLiteral("UPDATE log_files SET size = @s WHERE file_id = @i"),
                 P({{"@s", size}, {"@i", a.Str(0)}}));
    return 0;
}

int FinishLogFile(TSimCall& C)
{
    TArgs a(C, 1);
    a.Db().Query(QStringLiteral("UPDATE log_files SET finished = 1 WHERE file_id = @i AND finished = 0"),
                 P({{"@i", a.Str(0)}}));
    return a.Db().Changes() > 0 ? 0 : 5;
}

using TMethod = int (*)(TSimCall&);

const std::map<QString, TMethod>& MainMethods()
{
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
        {QStringLiteral("PhonebookAdd2"), PhonebookAdd2},
        {QStringLiteral("PhonebookCopy"), PhonebookCopy},
        {QStringLiteral("PhonebookDel"), PhonebookDel},
        {QStringLiteral("PhonebookChange"), PhonebookChange},
        {QStringLiteral("PhonebookAddFolder"), PhonebookAddFolder},
        {QStringLiteral("PhonebookDelFolder"), PhonebookDelFolder},
        {QStringLiteral("PhonebookChangeFolder"), PhonebookChangeFolder},
        {QStringLiteral("PhonebookCopyFolder"), PhonebookCopyFolder},
        {QStringLiteral("PhonebookMoveFolder"), PhonebookMoveFolder},
        {QStringLiteral("PhonebookAddEntry"), PhonebookAddEntry},
        {QStringLiteral("PhonebookChangeEntry"), PhonebookChangeEntry},
        {QStringLiteral("PhonebookDelEntry"), PhonebookDelEntry},
        {QStringLiteral("PhonebookCopyEntry"), PhonebookCopyEntry},
        {QStringLiteral("PhonebookMoveEntry"), PhonebookMoveEntry},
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
    const auto& table = Call.Session.Module == FileModuleName() ? FileMethods() : MainMethods();
    const auto it = table.find(Method);
    if (it == table.end())
        return false;
    Result = it->second(Call);
    return true;
}

} // namespace simappserver
