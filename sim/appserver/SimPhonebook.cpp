/*
 * Runs the phone book calls on SQL tables of books, folders and entries, and checks and builds the
 * phone book read queries. A call takes the database lock, compares its first argument with the
 * agent registered on the session, checks its arguments and that agent's rights, and only then
 * writes. Code 0 means done, 1 a refusal, and other codes have a meaning of their own in each
 * method. Changes inside an existing book end with a raised last_changed. Reads go through
 * CheckPhonebookProvider, which uses the same rights functions and hands back a code, a note and,
 * for some providers, the SQL to run.
 */
#include "sim/appserver/SimPhonebook.h"

#include "sim/appserver/SimArgs.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace simappserver {

namespace {

// A refusal: code 1, nothing changed.
constexpr int Refused = 1;

// Insert, update and copy of entries are all built from this list. Each name needs a matching
// "@name" in EntryValues, and the separator must stay ", " because EntryColumnList splits on it.
// The entry id and folder id are left out, since a copy gets its own.
const char* const EntryColumns =
    "cn, sn, givenName, telephoneNumber, mobile, homePhone, exchange, facsimilePhoneNumber, mail, "
    "notes, pager, title, street, postOfficeBox, postalCode, postalAddress, jpegPhoto, uid, o, ou, c";

// A copy of one phonebooks row, taken when Book() ran; later updates don't show in it. Area is
// filled for area books and Owner for personal ones, and a null column reads as an empty string.
struct TBook {
    qint64 Id = 0;
    QString Scope, Area, Owner, Name;
    // Where copying or deleting a whole book starts; it reads as 0 while the row has no folder
    // yet.
    qint64 RootFolder = 0;
};

// A copy of one phonebook_folders row. Book leads to the rights check, since rights are held on
// books and not on folders.
struct TFolder {
    qint64 Id = 0, Book = 0;
    QVariant Parent; // null for a book's main folder
    QString Name;
};

std::optional<TBook> Book(TSimAppServerDb& Db, qint64 Id)
{
    // The indexes below follow the column order of this SELECT, so change both together.
    const TSimResult r = Db.Query(QStringLiteral("SELECT phonebook_scope, orgarea_name, owner, gui_description, "
                                                 "folder_id FROM phonebooks WHERE phonebook_id = @b"),
                                  P({{"@b", Id}}));
    if (r.Rows.empty())
        return std::nullopt;
    const auto& row = r.Rows.front();
    return TBook{Id, row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString(), row[4].toLongLong()};
}

// The parent column is passed on as a variant, because turning it into a number would make a null
// parent look like folder 0.
std::optional<TFolder> Folder(TSimAppServerDb& Db, qint64 Id)
{
    const TSimResult r = Db.Query(
        QStringLiteral("SELECT phonebook_id, parent_id, gui_description FROM phonebook_folders WHERE folder_id = @f"),
        P({{"@f", Id}}));
    if (r.Rows.empty())
        return std::nullopt;
    const auto& row = r.Rows.front();
    return TFolder{Id, row[0].toLongLong(), row[1], row[2].toString()};
}

// The folder of an entry, when the entry exists.
std::optional<qint64> EntryFolder(TSimAppServerDb& Db, qint64 Entry)
{
    // Entries store only their folder, so finding the book of an entry takes this step and then
    // Folder().
    const QVariant f =
        Db.Scalar(QStringLiteral("SELECT folder_id FROM phonebook_entries WHERE entry_id = @e"), P({{"@e", Entry}}));
    if (f.isNull())
        return std::nullopt;
    return f.toLongLong();
}

// -- Rights

bool AgentExists(TSimAppServerDb& Db, const QString& User)
{
    // Selecting the constant 1 gives a non-null scalar for a found row whatever its columns hold;
    // null then means there is no such row. The other yes/no checks work the same way.
    return !Db.Scalar(QStringLiteral("SELECT 1 FROM agents WHERE name = @u"), P({{"@u", User}})).isNull();
}

bool AreaExists(TSimAppServerDb& Db, const QString& Area)
{
    return !Db.Scalar(QStringLiteral("SELECT 1 FROM orgareas WHERE orgarea_name = @a"), P({{"@a", Area}})).isNull();
}

// Level "modify" is held by "modify" and "own"; "own" only by "own".
bool HasRight(TSimAppServerDb& Db, const QString& User, const QString& Function, const QString& Level)
{
    // The levels are fixed SQL literals picked here, so Level itself never enters the statement. A
    // Level other than "own" is handled as "modify".
    const QString levels = Level == QLatin1String("own") ? QStringLiteral("'own'") : QStringLiteral("'modify', 'own'");
    return !Db.Scalar(QStringLiteral("SELECT 1 FROM access_functions WHERE agent_name = @u AND object_class_name = @f "
                                     "AND right_name IN (%1)")
                          .arg(levels),
                      P({{"@u", User}, {"@f", Function}}))
                .isNull();
}

// Access to the whole area (no sub-area) owns it; access to any part of it knows it.
bool OwnsArea(TSimAppServerDb& Db, const QString& User, const QString& Area)
{
    // A row for a sub-area doesn't count here: an agent who has only such a row passes KnowsArea
    // but not OwnsArea.
    return !Db.Scalar(QStringLiteral("SELECT 1 FROM area_access WHERE agent_name = @u AND orgarea_name = @a "
                                     "AND subarea_name IS NULL"),
                      P({{"@u", User}, {"@a", Area}}))
                .isNull();
}

bool KnowsArea(TSimAppServerDb& Db, const QString& User, const QString& Area)
{
    return !Db.Scalar(QStringLiteral("SELECT 1 FROM area_access WHERE agent_name = @u AND orgarea_name = @a"),
                      P({{"@u", User}, {"@a", Area}}))
                .isNull();
}

// Reading needs no row in access_functions. A scope that is neither system nor orgArea falls
// through to the owner comparison, as for a personal book.
bool CanRead(TSimAppServerDb& Db, const QString& User, const TBook& B)
{
    if (B.Scope == QLatin1String("system"))
        return true;
    if (B.Scope == QLatin1String("orgArea"))
        return KnowsArea(Db, User, B.Area);
    return B.Owner == User;
}

// An area book needs both the function right and access to the whole area. An agent with "modify"
// but only a sub-area row can read the book and not change it.
bool CanChange(TSimAppServerDb& Db, const QString& User, const TBook& B)
{
    if (B.Scope == QLatin1String("system"))
        return HasRight(Db, User, QStringLiteral("phoneBookGlobal"), QStringLiteral("modify"));
    if (B.Scope == QLatin1String("orgArea"))
        return HasRight(Db, User, QStringLiteral("phoneBookOrgArea"), QStringLiteral("modify"))
               && OwnsArea(Db, User, B.Area);
    return B.Owner == User;
}

// Creating, copying and deleting books of a scope.
bool CanOwn(TSimAppServerDb& Db, const QString& User, const QString& Scope, const QString& Area, const QString& Owner)
{
    // Takes scope, area and owner apart instead of a TBook, because PhonebookAdd2 asks before the
    // book exists. For a new or copied personal book the caller passes the agent as owner, which
    // passes; PhonebookDel passes the stored owner.
    if (Scope == QLatin1String("system"))
        return HasRight(Db, User, QStringLiteral("phoneBookGlobal"), QStringLiteral("own"));
    if (Scope == QLatin1String("orgArea"))
        return HasRight(Db, User, QStringLiteral("phoneBookOrgArea"), QStringLiteral("own")) && OwnsArea(Db, User, Area);
    return Owner == User;
}

// The comparison is case-sensitive, so "orgarea" is an unknown scope.
bool KnownScope(const QString& Scope)
{
    return Scope == QLatin1String("system") || Scope == QLatin1String("orgArea") || Scope == QLatin1String("user");
}

// -- Changes

// Any change in a book raises its stamp.
void Touch(TSimAppServerDb& Db, qint64 Book)
{
    // COALESCE lets a null stamp start counting: null becomes 1, 7 becomes 8. Without it null + 1
    // would stay null.
    Db.Query(QStringLiteral("UPDATE phonebooks SET last_changed = COALESCE(last_changed, 0) + 1 WHERE phonebook_id = @b"),
             P({{"@b", Book}}));
}

// A null Parent makes a main folder. Names and rights aren't checked here, so callers do that
// first.
qint64 AddFolder(TSimAppServerDb& Db, qint64 Book, const QVariant& Parent, const QString& Desc)
{
    Db.Query(QStringLiteral("INSERT INTO phonebook_folders(phonebook_id, parent_id, gui_description) "
                            "VALUES (@b, @p, @d)"),
             P({{"@b", Book}, {"@p", Parent}, {"@d", Desc}}));
    return Db.LastInsertId();
}

// The same column list fills both places of %1, which keeps target and source columns in step. The
// common name is copied unchanged, so a caller writing into an existing book must check for a
// clash first.
qint64 CopyEntry(TSimAppServerDb& Db, qint64 Entry, qint64 Folder)
{
    const QString cols = QString::fromLatin1(EntryColumns);
    Db.Query(QStringLiteral("INSERT INTO phonebook_entries(folder_id, %1) SELECT @f, %1 "
                            "FROM phonebook_entries WHERE entry_id = @e")
                 .arg(cols),
             P({{"@f", Folder}, {"@e", Entry}}));
    return Db.LastInsertId();
}

// The folders of a tree, the root first, read before anything is written (a copy into its own
// tree copies what was there).
void CollectTree(TSimAppServerDb& Db, qint64 Folder, std::vector<qint64>& Out)
{
    // Walks the tree with an explicit stack, and a folder is put out before its children, which
    // CopyFolderTree relies on. With 2 and 5 under 1, and 3 under 2, the result is 1, 2, 3, 5. The
    // walk ends because parent links form no cycle, a rule PhonebookMoveFolder keeps with its code
    // 7.
    std::vector<qint64> todo{Folder};
    while (!todo.empty()) {
        const qint64 f = todo.back();
        todo.pop_back();
        Out.push_back(f);
        const TSimResult subs = Db.Query(
            QStringLiteral("SELECT folder_id FROM phonebook_folders WHERE parent_id = @f ORDER BY folder_id DESC"),
            P({{"@f", f}}));
        // The rows come in descending id order, so the lowest id is pushed last and taken first.
        for (const auto& s : subs.Rows)
            todo.push_back(s[0].toLongLong());
    }
}

// Copies Source and what lies below it into Book under Parent and returns the id of the new top
// folder. Only the top folder takes Desc; the folders below keep their names.
qint64 CopyFolderTree(TSimAppServerDb& Db, qint64 Source, qint64 Book, const QVariant& Parent, const QString& Desc)
{
    std::vector<qint64> tree;
    CollectTree(Db, Source, tree);
    // Translates old parent ids into new ones. If 10 is copied under 4 as 20, its child 11 looks
    // up 10, finds 20 and is created there.
    QMap<qint64, qint64> copies; // source folder -> its copy
    for (const qint64 f : tree) {
        const std::optional<TFolder> src = Folder(Db, f);
        const bool root = f == Source;
        // The lookup finds a value because CollectTree lists the parent before the child; in
        // another order, value() would give 0 as the parent.
        const qint64 target =
            AddFolder(Db, Book, root ? Parent : QVariant(copies.value(src->Parent.toLongLong())),
                      root ? Desc : src->Name);
        copies.insert(f, target);
        const TSimResult entries = Db.Query(
            QStringLiteral("SELECT entry_id FROM phonebook_entries WHERE folder_id = @f ORDER BY entry_id"),
            P({{"@f", f}}));
        for (const auto& e : entries.Rows)
            CopyEntry(Db, e[0].toLongLong(), target);
    }
    return copies.value(Source);
}

void DeleteFolderTree(TSimAppServerDb& Db, qint64 Folder)
{
    // The ids are collected before the first delete, because the subfolders are found through
    // parent_id. Entries go together with their folder, so none is left pointing to a folder that
    // is gone.
    std::vector<qint64> tree;
    CollectTree(Db, Folder, tree);
    for (const qint64 f : tree) {
        Db.Query(QStringLiteral("DELETE FROM phonebook_entries WHERE folder_id = @f"), P({{"@f", f}}));
        Db.Query(QStringLiteral("DELETE FROM phonebook_folders WHERE folder_id = @f"), P({{"@f", f}}));
    }
}

// Names are unique among the folders of one parent, not in the whole book. Except leaves out the
// folder being renamed or moved, so its own name is no clash; the default 0 leaves out nothing, as
// generated ids start at 1.
bool FolderNameTaken(TSimAppServerDb& Db, qint64 Parent, const QString& Name, qint64 Except = 0)
{
    return !Db.Scalar(QStringLiteral("SELECT 1 FROM phonebook_folders WHERE parent_id = @p AND gui_description = @n "
                                     "AND folder_id <> @x"),
                      P({{"@p", Parent}, {"@n", Name}, {"@x", Except}}))
                .isNull();
}

// Common names are checked across the whole book, whichever folder holds them. The join is needed
// because an entry knows its folder but not its book. ExceptEntry lets an entry keep its own name
// when it is changed.
bool CommonNameTaken(TSimAppServerDb& Db, qint64 Book, const QString& Cn, qint64 ExceptEntry = 0)
{
    return !Db.Scalar(QStringLiteral("SELECT 1 FROM phonebook_entries e JOIN phonebook_folders f "
                                     "ON f.folder_id = e.folder_id WHERE f.phonebook_id = @b AND e.cn = @cn "
                                     "AND e.entry_id <> @x"),
                      P({{"@b", Book}, {"@cn", Cn}, {"@x", ExceptEntry}}))
                .isNull();
}

// A common name of the tree below Folder that the book Book holds already.
bool TreeClashesWithBook(TSimAppServerDb& Db, qint64 Folder, qint64 Book)
{
    // Stops at the first clash. When the tree lies in Book itself, its entries are found as their
    // own clash, so within one book only a tree without named entries passes.
    std::vector<qint64> tree;
    CollectTree(Db, Folder, tree);
    for (const qint64 f : tree) {
        const TSimResult names =
            Db.Query(QStringLiteral("SELECT cn FROM phonebook_entries WHERE folder_id = @f"), P({{"@f", f}}));
        for (const auto& n : names.Rows)
            if (CommonNameTaken(Db, Book, n[0].toString()))
                return true;
    }
    return false;
}

// Climbs the parent links from Folder and compares each id with Ancestor, Folder itself included.
// It ends at the main folder, whose parent is null, or when a folder isn't found.
bool BelowOrSelf(TSimAppServerDb& Db, qint64 Folder, qint64 Ancestor)
{
    for (QVariant at = Folder; !at.isNull();
         at = Db.Scalar(QStringLiteral("SELECT parent_id FROM phonebook_folders WHERE folder_id = @f"), P({{"@f", at}})))
        if (at.toLongLong() == Ancestor)
            return true;
    return false;
}

// The method's common checks: the first argument is the agent registered on the connection.
class TBookCall : public TArgs {
public:
    // FC is a reference to the running call, so this object must not outlive it.
    TBookCall(TSimCall& C, int Count, const char* Name) : TArgs(C, Count), FC(C), FName(QLatin1String(Name)) {}
    QString User() const { return Str(0); }
    // The test for an empty registered user matters: without it, a session with no registered
    // agent would match an empty first argument.
    bool Identified() const { return !Session().RegisteredUser.isEmpty() && User() == Session().RegisteredUser; }
    int Refuse(const QString& Why) const
    {
        // Record is optional. The code is returned whether or not the refusal can be written down.
        if (FC.Record)
            FC.Record(QStringLiteral("refused %1 %2: %3").arg(FName, User(), Why));
        return Refused;
    }

private:
    TSimCall& FC;
    QString FName;
};

// Opens a method body and expects its parameter to be called C. It declares a and the lock guard
// in the method's own scope, so the lock spans the checks and the writes that depend on them;
// wrapped in a block, it would be released too early. The count includes the agent and the out
// arguments: PhonebookAdd2 has 6, using 0 to 5.
#define BOOK_CALL(name, count)                                                                                         \
    TBookCall a(C, count, name);                                                                                       \
    std::lock_guard<std::recursive_mutex> guard(a.Db().Lock());                                                        \
    if (!a.Identified())                                                                                               \
        return a.Refuse(QStringLiteral("not the agent of this connection"));

// Book names: unique in the area (8) and not used in another area (9) for area books; unique in
// the scope (the owner's for personal books) otherwise (2).
int BookNameCode(TSimAppServerDb& Db, const QString& Scope, const QString& Area, const QString& Owner,
                 const QString& Name)
{
    // Fetches the books with this name in the scope, over all areas and owners; the loop then
    // decides which of them matter.
    const TSimResult same = Db.Query(QStringLiteral("SELECT orgarea_name, owner FROM phonebooks WHERE "
                                                    "phonebook_scope = @s AND gui_description = @n"),
                                     P({{"@s", Scope}, {"@n", Name}}));
    // For area books the first row decides. For personal books the rows of other owners are passed
    // over: agent1 and agent2 can both have a book "Friends", but a second one for agent1 gives 2.
    for (const auto& row : same.Rows) {
        if (Scope == QLatin1String("orgArea"))
            return row[0].toString() == Area ? 8 : 9;
        if (Scope == QLatin1String("system") || row[1].toString() == Owner)
            return 2;
    }
    return 0;
}

// A new book gets its main folder; both ids go back in the out arguments 4 and 5.
int SetMainFolder(TBookCall& A, qint64 Book, qint64 Folder)
{
    // Book and folder point at each other, so the book is inserted without a folder, the folder is
    // created with the book's id, and this update closes the circle.
    A.Db().Query(QStringLiteral("UPDATE phonebooks SET folder_id = @f WHERE phonebook_id = @b"),
                 P({{"@f", Folder}, {"@b", Book}}));
    A.Set(4, Book);
    A.Set(5, Folder);
    return 0;
}

// The agent, the scope and the area are checked before the right, so an unknown scope gives 5 and
// an unknown area gives 4 instead of a refusal.
int PhonebookAdd2(TSimCall& C)
{
    BOOK_CALL("PhonebookAdd2", 6)
    const QString area = a.Str(1), name = a.Str(2), scope = a.Str(3);
    if (!AgentExists(a.Db(), a.User()))
        return 3;
    if (!KnownScope(scope))
        return 5;
    // The area argument counts only for area books; for other scopes it is neither checked nor
    // stored.
    const bool areaBook = scope == QLatin1String("orgArea");
    if (areaBook && !AreaExists(a.Db(), area))
        return 4;
    if (!CanOwn(a.Db(), a.User(), scope, area, a.User()))
        return a.Refuse(QStringLiteral("no right to create books of scope ") + scope);
    if (const int code = BookNameCode(a.Db(), scope, area, a.User(), name))
        return code;
    // Area is stored only for area books and owner only for personal ones, null otherwise. The
    // stamp starts at 1.
    a.Db().Query(QStringLiteral("INSERT INTO phonebooks(orgarea_name, gui_description, phonebook_scope, owner, "
                                "last_changed) VALUES (@o, @d, @s, @u, 1)"),
                 P({{"@o", areaBook ? QVariant(area) : QVariant()},
                    {"@d", name},
                    {"@s", scope},
                    {"@u", scope == QLatin1String("user") ? QVariant(a.User()) : QVariant()}}));
    const qint64 book = a.Db().LastInsertId();
    // The null parent marks the main folder, which starts with the book's name.
    const qint64 folder = AddFolder(a.Db(), book, QVariant(), name);
    return SetMainFolder(a, book, folder);
}

// A copy stays in the scope and area of its source. Argument 3 must repeat the source's scope, or
// the call is refused.
int PhonebookCopy(TSimCall& C)
{
    BOOK_CALL("PhonebookCopy", 6)
    const std::optional<TBook> src = Book(a.Db(), a.Int(1));
    if (!src)
        return 2;
    const QString name = a.Str(2);
    if (!CanRead(a.Db(), a.User(), *src) || a.Str(3) != src->Scope
        || !CanOwn(a.Db(), a.User(), src->Scope, src->Area, a.User()))
        return a.Refuse(QStringLiteral("no right to copy book %1").arg(src->Id));
    // The source counts as well, so a copy that keeps the source's name fails.
    if (const int code = BookNameCode(a.Db(), src->Scope, src->Area, a.User(), name))
        return code;
    // Area, scope and analyze_phone_number come from the source row. The owner is set to the
    // calling agent for personal books, and the stamp starts again at 1 instead of being carried
    // over.
    a.Db().Query(QStringLiteral("INSERT INTO phonebooks(orgarea_name, gui_description, phonebook_scope, "
                                "analyze_phone_number, owner, last_changed) SELECT orgarea_name, @d, phonebook_scope, "
                                "analyze_phone_number, @u, 1 FROM phonebooks WHERE phonebook_id = @b"),
                 P({{"@d", name},
                    {"@u", src->Scope == QLatin1String("user") ? QVariant(a.User()) : QVariant()},
                    {"@b", src->Id}}));
    const qint64 book = a.Db().LastInsertId();
    // No clash check is needed for the entries, because the new book is still empty. The main
    // folder takes the new name.
    const qint64 folder = CopyFolderTree(a.Db(), src->RootFolder, book, QVariant(), name);
    return SetMainFolder(a, book, folder);
}

// Deleting takes the "own" level, which is more than changing does. A personal book can be deleted
// only by its stored owner.
int PhonebookDel(TSimCall& C)
{
    BOOK_CALL("PhonebookDel", 2)
    const std::optional<TBook> b = Book(a.Db(), a.Int(1));
    if (!b)
        return 2;
    if (!CanOwn(a.Db(), a.User(), b->Scope, b->Area, b->Owner))
        return a.Refuse(QStringLiteral("no right to delete book %1").arg(b->Id));
    // The book may still be full: its folders and entries go with it. No stamp is raised, as the
    // row that carries it is deleted next.
    DeleteFolderTree(a.Db(), b->RootFolder);
    a.Db().Query(QStringLiteral("DELETE FROM phonebooks WHERE phonebook_id = @b"), P({{"@b", b->Id}}));
    return 0;
}

int PhonebookChange(TSimCall& C)
{
    BOOK_CALL("PhonebookChange", 3)
    const std::optional<TBook> b = Book(a.Db(), a.Int(1));
    if (!b)
        return 2;
    if (!CanChange(a.Db(), a.User(), *b))
        return a.Refuse(QStringLiteral("no right to change book %1").arg(b->Id));
    // Any number other than 0 is stored as 1. This flag is all the method changes; the book's name
    // stays.
    a.Db().Query(QStringLiteral("UPDATE phonebooks SET analyze_phone_number = @a WHERE phonebook_id = @b"),
                 P({{"@a", a.Int(2) != 0 ? 1 : 0}, {"@b", b->Id}}));
    Touch(a.Db(), b->Id);
    return 0;
}

// The folder's book when the agent may change it (nullopt, with the refusal recorded, when not).
std::optional<TBook> ChangeableBook(const TBookCall& A, qint64 BookId, int& Code)
{
    // A book that isn't found counts as a refusal, not as a code of its own. Code is written only
    // on failure, so callers start it at 0 and return it when they get nullopt.
    std::optional<TBook> b = Book(A.Db(), BookId);
    if (!b || !CanChange(A.Db(), A.User(), *b)) {
        Code = A.Refuse(QStringLiteral("no right to change book %1").arg(BookId));
        return std::nullopt;
    }
    return b;
}

// The folder of an entry the agent may change; nullopt with Code 2 when the entry is gone, or the
// refusal's code.
std::optional<TFolder> ChangeableEntryFolder(const TBookCall& A, qint64 Entry, int& Code)
{
    const std::optional<qint64> folder = EntryFolder(A.Db(), Entry);
    if (!folder) {
        Code = 2;
        return std::nullopt;
    }
    // Taken as found without a test: an entry's folder must exist, which DeleteFolderTree upholds
    // by removing entries with their folder.
    std::optional<TFolder> f = Folder(A.Db(), *folder);
    if (!ChangeableBook(A, f->Book, Code))
        return std::nullopt;
    return f;
}

// The right on the parent's book is checked before the name, so an agent without it gets the
// refusal and not code 5 or 2.
int PhonebookAddFolder(TSimCall& C)
{
    BOOK_CALL("PhonebookAddFolder", 4)
    const std::optional<TFolder> parent = Folder(a.Db(), a.Int(1));
    const QString name = a.Str(2);
    if (!parent)
        return 4;
    int code = 0;
    if (!ChangeableBook(a, parent->Book, code))
        return code;
    // Trimming is only for this test. The name is stored and compared with its spaces, so " A" and
    // "A" are two names.
    if (name.trimmed().isEmpty())
        return 5;
    if (FolderNameTaken(a.Db(), parent->Id, name))
        return 2;
    // The new id goes back in argument 3.
    a.Set(3, AddFolder(a.Db(), parent->Book, parent->Id, name));
    Touch(a.Db(), parent->Book);
    return 0;
}

// Renames a folder in place; its entries and subfolders hang on the id and aren't touched.
int PhonebookChangeFolder(TSimCall& C)
{
    BOOK_CALL("PhonebookChangeFolder", 3)
    const std::optional<TFolder> f = Folder(a.Db(), a.Int(1));
    const QString name = a.Str(2);
    if (!f)
        return 4;
    int code = 0;
    if (!ChangeableBook(a, f->Book, code))
        return code;
    if (name.trimmed().isEmpty())
        return 2;
    // A main folder has no siblings, so there is nothing to compare. Renaming it leaves the book's
    // own name in phonebooks as it was. For other folders, saving the present name again passes
    // because the folder itself is left out.
    if (!f->Parent.isNull() && FolderNameTaken(a.Db(), f->Parent.toLongLong(), name, f->Id))
        return 3;
    a.Db().Query(QStringLiteral("UPDATE phonebook_folders SET gui_description = @d WHERE folder_id = @f"),
                 P({{"@d", name}, {"@f", f->Id}}));
    Touch(a.Db(), f->Book);
    return 0;
}

int PhonebookDelFolder(TSimCall& C)
{
    BOOK_CALL("PhonebookDelFolder", 2)
    const std::optional<TFolder> f = Folder(a.Db(), a.Int(1));
    if (!f)
        return 3;
    int code = 0;
    if (!ChangeableBook(a, f->Book, code))
        return code;
    // A main folder goes only with its book, through PhonebookDel; otherwise the book's folder_id
    // would point to nothing.
    if (f->Parent.isNull())
        return 4;
    // One row from either table is enough to show that the folder isn't empty, hence LIMIT 1.
    const QVariant content = a.Db().Scalar(
        QStringLiteral("SELECT 1 FROM phonebook_entries WHERE folder_id = @f UNION ALL "
                       "SELECT 1 FROM phonebook_folders WHERE parent_id = @f LIMIT 1"),
        P({{"@f", f->Id}}));
    if (!content.isNull())
        return 2;
    // The folder is empty at this point, so the tree consists of this one folder.
    DeleteFolderTree(a.Db(), f->Id);
    Touch(a.Db(), f->Book);
    return 0;
}

// Moves a folder by changing its parent_id alone; what lies below it follows, since those links
// stay the same.
int PhonebookMoveFolder(TSimCall& C)
{
    BOOK_CALL("PhonebookMoveFolder", 3)
    const std::optional<TFolder> f = Folder(a.Db(), a.Int(1));
    const std::optional<TFolder> dest = Folder(a.Db(), a.Int(2));
    if (!f)
        return 2;
    if (!dest)
        return 3;
    int code = 0;
    // Both books must be changeable. The || stops at the first failure, so one refusal is recorded
    // and code belongs to it.
    if (!ChangeableBook(a, f->Book, code) || !ChangeableBook(a, dest->Book, code))
        return code;
    if (f->Parent.isNull())
        return 6;
    if (f->Book != dest->Book)
        return 4;
    // Must come before the next check, which includes the folder itself and would give 7 instead
    // of 5.
    if (f->Id == dest->Id)
        return 5;
    // Keeps the tree free of cycles. Moving 5 below 8, where 8 lies in 5, climbs from 8 to 5 and
    // gives 7; without this, both would lose their link to the main folder and CollectTree would
    // not end on them.
    if (BelowOrSelf(a.Db(), dest->Id, f->Id))
        return 7;
    // Leaving out the folder itself lets a move to its present parent pass; such a move only
    // raises the stamp.
    if (FolderNameTaken(a.Db(), dest->Id, f->Name, f->Id))
        return 8;
    a.Db().Query(QStringLiteral("UPDATE phonebook_folders SET parent_id = @p WHERE folder_id = @f"),
                 P({{"@p", dest->Id}, {"@f", f->Id}}));
    Touch(a.Db(), f->Book);
    return 0;
}

// The source only has to be readable, while the destination's book must be changeable. The source
// may be a book's main folder, whose copy becomes an ordinary folder under the destination.
int PhonebookCopyFolder(TSimCall& C)
{
    BOOK_CALL("PhonebookCopyFolder", 5)
    const std::optional<TFolder> src = Folder(a.Db(), a.Int(1));
    const std::optional<TFolder> dest = Folder(a.Db(), a.Int(2));
    const QString name = a.Str(3);
    if (!src)
        return 4;
    if (!dest)
        return 3;
    const std::optional<TBook> srcBook = Book(a.Db(), src->Book);
    int code = 0;
    if (!srcBook || !CanRead(a.Db(), a.User(), *srcBook))
        return a.Refuse(QStringLiteral("no right to read book %1").arg(src->Book));
    if (!ChangeableBook(a, dest->Book, code))
        return code;
    if (name.trimmed().isEmpty())
        return 5;
    if (FolderNameTaken(a.Db(), dest->Id, name))
        return 2;
    // The whole tree is checked before the first write, so a clash deep inside leaves no half-made
    // copy.
    if (TreeClashesWithBook(a.Db(), src->Id, dest->Book))
        return 7;
    // Only the destination's stamp is raised, because the source book isn't changed.
    a.Set(4, CopyFolderTree(a.Db(), src->Id, dest->Book, dest->Id, name));
    Touch(a.Db(), dest->Book);
    return 0;
}

// Turns the positional arguments of an entry call into binds named after the columns. With First =
// 2, the common name is argument 2, the postal address 17, the picture 18, uid 19 and c 22.
QVariantMap EntryValues(const TArgs& A, int First)
{
    // Arguments from First: 16 texts, the picture, then uid, o, ou, c.
    static const char* const names[] = {"@cn",        "@sn",     "@givenName", "@telephoneNumber",
                                        "@mobile",    "@homePhone", "@exchange", "@facsimilePhoneNumber",
                                        "@mail",      "@notes",  "@pager",     "@title",
                                        "@street",    "@postOfficeBox", "@postalCode", "@postalAddress"};
    QVariantMap m;
    // The order of names is the order of the call's arguments, so moving a name would put values
    // into the wrong columns.
    for (int i = 0; i < 16; ++i)
        m.insert(QString::fromLatin1(names[i]), A.Str(First + i));
    m.insert(QStringLiteral("@jpegPhoto"), A.Bytes(First + 16));
    m.insert(QStringLiteral("@uid"), A.Str(First + 17));
    m.insert(QStringLiteral("@o"), A.Str(First + 18));
    m.insert(QStringLiteral("@ou"), A.Str(First + 19));
    m.insert(QStringLiteral("@c"), A.Str(First + 20));
    return m;
}

QStringList EntryColumnList()
{
    return QString::fromLatin1(EntryColumns).split(QStringLiteral(", "));
}

// Arguments 2 to 22 hold the entry's values, and the new id goes back in 23.
int PhonebookAddEntry(TSimCall& C)
{
    BOOK_CALL("PhonebookAddEntry", 24)
    const std::optional<TFolder> f = Folder(a.Db(), a.Int(1));
    if (!f)
        return 3;
    int code = 0;
    if (!ChangeableBook(a, f->Book, code))
        return code;
    QVariantMap m = EntryValues(a, 2);
    if (CommonNameTaken(a.Db(), f->Book, m.value(QStringLiteral("@cn")).toString()))
        return 4;
    m.insert(QStringLiteral("@folder"), f->Id);
    // Values are bound by name, not by position: the columns "cn, sn" get "@cn, @sn".
    QStringList placeholders;
    for (const QString& c : EntryColumnList())
        placeholders << QLatin1Char('@') + c;
    a.Db().Query(QStringLiteral("INSERT INTO phonebook_entries(folder_id, %1) VALUES (@folder, %2)")
                     .arg(QString::fromLatin1(EntryColumns), placeholders.join(QStringLiteral(", "))),
                 m);
    // The id is taken right after the insert, before another statement runs.
    a.Set(23, a.Db().LastInsertId());
    Touch(a.Db(), f->Book);
    return 0;
}

// Replaces all the listed columns, so a caller must send the values it wants to keep as well;
// there is no partial update.
int PhonebookChangeEntry(TSimCall& C)
{
    BOOK_CALL("PhonebookChangeEntry", 23)
    int code = 0;
    const std::optional<TFolder> f = ChangeableEntryFolder(a, a.Int(1), code);
    if (!f)
        return code;
    QVariantMap m = EntryValues(a, 2);
    // The entry's own id is left out, so saving it under the same common name is no clash.
    if (CommonNameTaken(a.Db(), f->Book, m.value(QStringLiteral("@cn")).toString(), a.Int(1)))
        return 3;
    m.insert(QStringLiteral("@entry"), a.Int(1));
    QStringList sets;
    // Builds pairs such as "sn = @sn", which find their values in the map from EntryValues.
    for (const QString& c : EntryColumnList())
        sets << c + QStringLiteral(" = @") + c;
    a.Db().Query(
        QStringLiteral("UPDATE phonebook_entries SET %1 WHERE entry_id = @entry").arg(sets.join(QStringLiteral(", "))),
        m);
    Touch(a.Db(), f->Book);
    return 0;
}

int PhonebookDelEntry(TSimCall& C)
{
    BOOK_CALL("PhonebookDelEntry", 2)
    int code = 0;
    // Looked up before the delete: once the entry is gone, there is no way from it to the book
    // whose stamp must be raised.
    const std::optional<TFolder> f = ChangeableEntryFolder(a, a.Int(1), code);
    if (!f)
        return code;
    a.Db().Query(QStringLiteral("DELETE FROM phonebook_entries WHERE entry_id = @e"), P({{"@e", a.Int(1)}}));
    Touch(a.Db(), f->Book);
    return 0;
}

// Needs read access to the source book and the right to change the destination's book. The new id
// goes back in argument 3.
int PhonebookCopyEntry(TSimCall& C)
{
    BOOK_CALL("PhonebookCopyEntry", 4)
    const std::optional<qint64> folder = EntryFolder(a.Db(), a.Int(1));
    if (!folder)
        return 2;
    const std::optional<TFolder> dest = Folder(a.Db(), a.Int(2));
    if (!dest)
        return 3;
    const std::optional<TBook> srcBook = Book(a.Db(), Folder(a.Db(), *folder)->Book);
    int code = 0;
    if (!srcBook || !CanRead(a.Db(), a.User(), *srcBook))
        return a.Refuse(QStringLiteral("no right to read book %1").arg(srcBook ? srcBook->Id : 0));
    if (!ChangeableBook(a, dest->Book, code))
        return code;
    const QString cn = a.Db()
                           .Scalar(QStringLiteral("SELECT cn FROM phonebook_entries WHERE entry_id = @e"),
                                   P({{"@e", a.Int(1)}}))
                           .toString();
    // The whole destination book is searched, so copying a named entry inside its own book gives
    // 4, because the source itself holds the name.
    if (CommonNameTaken(a.Db(), dest->Book, cn))
        return 4;
    a.Set(3, CopyEntry(a.Db(), a.Int(1), dest->Id));
    Touch(a.Db(), dest->Book);
    return 0;
}

int PhonebookMoveEntry(TSimCall& C)
{
    BOOK_CALL("PhonebookMoveEntry", 3)
    const std::optional<qint64> folder = EntryFolder(a.Db(), a.Int(1));
    if (!folder)
        return 2;
    const std::optional<TFolder> dest = Folder(a.Db(), a.Int(2));
    if (!dest)
        return 3;
    const std::optional<TFolder> from = Folder(a.Db(), *folder);
    int code = 0;
    // Checked for both books before they are compared, so a missing right is reported ahead of
    // code 4.
    if (!ChangeableBook(a, from->Book, code) || !ChangeableBook(a, dest->Book, code))
        return code;
    // Entries stay in their book. That is why no common name check follows: the set of names in
    // the book doesn't change.
    if (from->Book != dest->Book)
        return 4;
    a.Db().Query(QStringLiteral("UPDATE phonebook_entries SET folder_id = @f WHERE entry_id = @e"),
                 P({{"@f", dest->Id}, {"@e", a.Int(1)}}));
    Touch(a.Db(), dest->Book);
    return 0;
}

#undef BOOK_CALL

// -- Providers

// The books the agent reads, as a list of ids for an IN clause (integers only).
QString IdList(const std::vector<qint64>& Ids)
{
    QStringList l;
    for (const qint64 id : Ids)
        l << QString::number(id);
    // An empty list becomes IN (NULL), which matches no row, so the query still runs and returns
    // nothing.
    return l.isEmpty() ? QStringLiteral("NULL") : l.join(QStringLiteral(", "));
}

std::vector<qint64> ReadableBooks(TSimAppServerDb& Db, const QString& User, const QString& Scope, const QString& Area)
{
    std::vector<qint64> ids;
    // Each book goes through CanRead, so lists follow the same rule as reading a single book.
    const TSimResult all = Db.Query(QStringLiteral("SELECT phonebook_id FROM phonebooks ORDER BY phonebook_id"));
    for (const auto& row : all.Rows) {
        const std::optional<TBook> b = Book(Db, row[0].toLongLong());
        if (!b || !CanRead(Db, User, *b))
            continue;
        // An empty Scope means no filter, which is how the current-books provider gets books of
        // all scopes. Area is compared only when orgArea is asked for.
        if (!Scope.isEmpty() && b->Scope != Scope)
            continue;
        if (Scope == QLatin1String("orgArea") && b->Area != Area)
            continue;
        ids.push_back(b->Id);
    }
    return ids;
}

// The fourteen attributes a filter may name.
bool FilterAttribute(const QString& Name)
{
    // An accepted name is placed in the SQL as a column name, which can't be bound, so only names
    // from this fixed list may pass. The comparison is case-sensitive.
    static const QStringList names{QStringLiteral("o"),         QStringLiteral("ou"),
                                   QStringLiteral("sn"),        QStringLiteral("givenName"),
                                   QStringLiteral("title"),     QStringLiteral("postalAddress"),
                                   QStringLiteral("c"),         QStringLiteral("telephoneNumber"),
                                   QStringLiteral("mobile"),    QStringLiteral("homePhone"),
                                   QStringLiteral("exchange"),  QStringLiteral("facsimilePhoneNumber"),
                                   QStringLiteral("pager"),     QStringLiteral("notes")};
    return names.contains(Name);
}

// Reads a filter from left to right and rebuilds it as SQL, never copying its values into the
// text. sn LIKE 'Sur%' becomes COALESCE(e.sn, '') LIKE @filter0, with Sur% bound to @filter0. Read
// joins terms with AND, Term handles a bracketed OR group, and Like handles one comparison; all of
// them advance the shared FPos.
class TFilterReader {
public:
    TFilterReader(const QString& Text, QVariantMap& Bind) : FText(Text), FBind(Bind) {}

    bool Read(QString& Condition)
    {
        // At least one term is required, so an empty filter fails.
        QStringList terms;
        do {
            QString term;
            if (!Term(term))
                return false;
            terms << term;
        } while (Take(QStringLiteral(" AND ")));
        // Text left over after the last term makes the whole filter invalid, for example an OR
        // outside brackets.
        if (FPos != FText.size())
            return false;
        Condition = terms.join(QStringLiteral(" AND "));
        return true;
    }

private:
    bool Take(const QString& Word)
    {
        // The match is exact, in case and in spaces, and the position moves only when it succeeds,
        // so a caller can go on to try something else.
        if (FText.mid(FPos, Word.size()) != Word)
            return false;
        FPos += int(Word.size());
        return true;
    }
    bool Term(QString& Out)
    {
        // Brackets hold comparisons joined by OR; AND and further brackets inside them aren't
        // accepted.
        if (Take(QStringLiteral("("))) {
            QStringList alternatives;
            do {
                QString like;
                if (!Like(like))
                    return false;
                alternatives << like;
            } while (Take(QStringLiteral(" OR ")));
            if (!Take(QStringLiteral(")")))
                return false;
            Out = QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
            return true;
        }
        return Like(Out);
    }
    bool Like(QString& Out)
    {
        int end = FPos;
        // Only ASCII letters belong to an attribute name, so the scan stops at the space before
        // LIKE.
        while (end < FText.size() && (FText[end].isLetter() && FText[end].unicode() < 128))
            ++end;
        const QString attribute = FText.mid(FPos, end - FPos);
        if (!FilterAttribute(attribute))
            return false;
        FPos = end;
        if (!Take(QStringLiteral(" LIKE ")) || !Take(QStringLiteral("'")))
            return false;
        QString value;
        for (;;) {
            if (FPos >= FText.size())
                return false; // an open quote
            if (FText[FPos] == QLatin1Char('\'')) {
                // Two quotes in a row stand for one quote in the value: 'O''Brien' gives O'Brien.
                // A single quote ends the value.
                if (FPos + 1 < FText.size() && FText[FPos + 1] == QLatin1Char('\'')) {
                    value += QLatin1Char('\'');
                    FPos += 2;
                    continue;
                }
                ++FPos;
                break;
            }
            value += FText[FPos++];
        }
        // A running number gives each comparison its own bind, even when an attribute occurs
        // twice.
        const QString name = QStringLiteral("@filter%1").arg(FCount++);
        FBind.insert(name, value);
        // COALESCE makes a null column count as empty text, so '%' matches it too. % and _ in the
        // value keep their wildcard meaning.
        Out = QStringLiteral("COALESCE(e.%1, '') LIKE %2").arg(attribute, name);
        return true;
    }

    // Only a reference is kept, so the text must outlive the reader.
    const QString& FText;
    QVariantMap& FBind;
    int FPos = 0;
    int FCount = 0;
};

} // namespace

bool PhonebookFilterToSql(const QString& Filter, QString& Condition, QVariantMap& Bind)
{
    // The reader works on a copy, so a filter that fails halfway leaves no stray binds behind.
    // Condition too is set only on success.
    QVariantMap added = Bind;
    TFilterReader reader(Filter, added);
    if (!reader.Read(Condition))
        return false;
    Bind = added;
    return true;
}

TGeneratedFolders GeneratePhonebookFolders(TSimAppServerDb& Db, qint64 Parent, const QString& Name, int Folders,
                                           int EntriesPerFolder)
{
    // Both checks run before the transaction opens, so these throws need no rollback.
    const std::optional<TFolder> parent = Folder(Db, Parent);
    if (!parent)
        throw ESimDbError(QStringLiteral("generate: no folder %1").arg(Parent));
    if (FolderNameTaken(Db, Parent, Name))
        throw ESimDbError(QStringLiteral("generate: \"%1\" is taken in folder %2").arg(Name).arg(Parent));
    // Pads with zeros: 3 at width 2 gives "03". Longer numbers aren't cut, so 120 gives "120".
    const auto number = [](int N, int Width) { return QStringLiteral("%1").arg(N, Width, 10, QLatin1Char('0')); };
    TGeneratedFolders out;
    // One transaction holds all the inserts and the stamp, so a failure leaves none of the
    // generated rows.
    Db.Exec(QStringLiteral("BEGIN"));
    try {
        out.Folder = AddFolder(Db, parent->Book, Parent, Name);
        for (int i = 1; i <= Folders; ++i) {
            const qint64 sub = AddFolder(Db, parent->Book, out.Folder, QStringLiteral("Sub ") + number(i, 2));
            out.SubFolders.push_back(sub);
            for (int j = 1; j <= EntriesPerFolder; ++j) {
                // The names start again in each subfolder, so "Given001 Sur001" occurs once in
                // each. The uid tells them apart: u1_1 in the first, u2_1 in the second.
                const QString given = QStringLiteral("Given") + number(j, 3);
                const QString sur = QStringLiteral("Sur") + number(j, 3);
                Db.Query(QStringLiteral("INSERT INTO phonebook_entries(folder_id, cn, sn, givenName, uid, "
                                        "telephoneNumber) VALUES (@f, @cn, @sn, @g, @u, @t)"),
                         P({{"@f", sub},
                            {"@cn", given + QLatin1Char(' ') + sur},
                            {"@sn", sur},
                            {"@g", given},
                            {"@u", QStringLiteral("u%1_%2").arg(i).arg(j)},
                            {"@t", QStringLiteral("+46 8 555 ") + number(j, 4)}}));
            }
        }
        Touch(Db, parent->Book);
        Db.Exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // Undoes the inserts, then passes the same exception on to the caller.
        Db.Exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    return out;
}

const std::map<QString, TMethod>& PhonebookMethods()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::map<QString, TMethod> m = {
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
    };
    return m;
}

bool CheckPhonebookProvider(const QString& Provider, TSimCall& Call, QVariantMap& Bind, QString& Sql, int& Code,
                            QString& Note)
{
    // False means the provider isn't one of these, and the out arguments are left alone. True
    // means only that the name starts with "Phonebook"; the outcome is in Code.
    if (!Provider.startsWith(QLatin1String("Phonebook")))
        return false;
    TSimAppServerDb& db = Call.Db;
    std::lock_guard<std::recursive_mutex> guard(db.Lock());
    const QString user = Bind.value(QStringLiteral("@active_user")).toString();
    Code = 0;
    // Cuts the eight letters of "Provider" from the name, so the note reads "refused
    // PhonebookGetEntry agent1: ...". The caller gets the note back instead of having it recorded
    // here.
    const auto refuse = [&](const QString& Why) {
        Code = Refused;
        Note = QStringLiteral("refused %1 %2: %3").arg(Provider.chopped(8), user, Why);
    };
    // A missing, null, zero or negative row limit sets the code the caller names, as the number
    // differs between providers.
    const auto maxRows = [&](int Missing) {
        const QVariant rows = Bind.value(QStringLiteral("@max_rows"));
        if (rows.isNull() || rows.toLongLong() <= 0)
            Code = Missing;
    };
    // The result says whether the book exists, not whether it may be read. A refusal shows only in
    // Code, so callers that go on must test both.
    const auto readableBook = [&](qint64 BookId) {
        const std::optional<TBook> b = Book(db, BookId);
        if (b && !CanRead(db, user, *b))
            refuse(QStringLiteral("no right to read book %1").arg(BookId));
        return b.has_value();
    };

    // An unknown area gives 4, while an existing area the agent has no access to is a refusal. Sql
    // is set only when all the checks pass.
    if (Provider == QLatin1String("PhonebookGetByScopeProvider")) {
        const QString scope = Bind.value(QStringLiteral("@phonebook_scope")).toString();
        const QString area = Bind.value(QStringLiteral("@orgarea_name")).toString();
        if (!AgentExists(db, user))
            Code = 2;
        else if (!KnownScope(scope))
            Code = 3;
        else if (scope == QLatin1String("orgArea") && !AreaExists(db, area))
            Code = 4;
        else if (scope == QLatin1String("orgArea") && !KnowsArea(db, user, area))
            refuse(QStringLiteral("no access to area ") + area);
        else
            Sql = QStringLiteral("SELECT phonebook_id, folder_id, analyze_phone_number, gui_description FROM phonebooks "
                                 "WHERE phonebook_id IN (%1) ORDER BY phonebook_id")
                      .arg(IdList(ReadableBooks(db, user, scope, area)));
    } else if (Provider == QLatin1String("PhonebookGetByCurrentProvider")) {
        if (!AgentExists(db, user))
            Code = 2;
        else
            Sql = QStringLiteral("SELECT phonebook_id, folder_id, last_changed, analyze_phone_number, gui_description "
                                 "FROM phonebooks WHERE phonebook_id IN (%1) ORDER BY phonebook_id")
                      .arg(IdList(ReadableBooks(db, user, QString(), QString())));
    } else if (Provider == QLatin1String("PhonebookGetFolderContentProvider")) {
        // The test of Code keeps a refusal from being overwritten by code 3. Sql isn't touched in
        // this branch or the next.
        const std::optional<TFolder> f = Folder(db, Bind.value(QStringLiteral("@folder_id")).toLongLong());
        if (!f)
            Code = 2;
        else if (readableBook(f->Book) && Code == 0)
            maxRows(3);
    } else if (Provider == QLatin1String("PhonebookGetEntryProvider")) {
        const std::optional<qint64> folder = EntryFolder(db, Bind.value(QStringLiteral("@entry_id")).toLongLong());
        if (!folder)
            Code = 2;
        else
            readableBook(Folder(db, *folder)->Book);
    } else if (Provider == QLatin1String("PhonebookSearchEntriesProvider")) {
        const qint64 book = Bind.value(QStringLiteral("@phonebook_id")).toLongLong();
        QString condition;
        // The empty branch after this one ends the chain on a refusal, so the filter isn't read
        // and Code keeps its value.
        if (!readableBook(book))
            Code = 2;
        else if (Code != 0)
            ;
        else if (!PhonebookFilterToSql(Bind.value(QStringLiteral("@search_string")).toString(), condition, Bind))
            Code = 3;
        else {
            // Sql is filled even when the row limit gives 4, so Code and not Sql tells whether the
            // request passed. The condition can follow AND without brackets, because the reader
            // puts each OR group in its own.
            maxRows(4);
            Sql = QStringLiteral("SELECT e.entry_id, e.sn, e.givenName, e.uid FROM phonebook_entries e "
                                 "JOIN phonebook_folders f ON f.folder_id = e.folder_id "
                                 "WHERE f.phonebook_id = @phonebook_id AND %1 ORDER BY e.entry_id LIMIT @max_rows")
                      .arg(condition);
        }
    }
    return true;
}

} // namespace simappserver
