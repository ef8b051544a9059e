#pragma once
// The address books of the simulated server: the phone-book methods and the providers that read
// the books, with the rights, identity checks and result codes a real server applies.
//
// Scopes: "system" (every agent reads them), "orgArea" (agents with access to the area read
// them), "user" (only the owner). Entries, folders and the number-analysis flag change with
// "phoneBookGlobal" >= "modify" (system), "phoneBookOrgArea" >= "modify" and an owned area
// (area), or ownership (personal); books are created, copied and deleted with "own" on the
// scope's function (personal: the owner). A refusal is code 1, changes nothing and is recorded.

#include "sim/appserver/SimMethods.h"

#include <QString>
#include <QVariantMap>

#include <map>
#include <vector>

namespace simappserver {

using TMethod = int (*)(TSimCall&);

// The phone-book methods of the main module, by name.
const std::map<QString, TMethod>& PhonebookMethods();

// A phone-book provider's check before its query runs. False for other providers. Otherwise Code
// is the result (0: run Sql, which may have been rewritten with bound parameters only; else no
// rows) and Note what the server records (empty: nothing).
bool CheckPhonebookProvider(const QString& Provider, TSimCall& Call, QVariantMap& Bind, QString& Sql, int& Code,
                            QString& Note);

// A search filter as the search frames write it, read by its grammar:
//   filter = term {" AND " term}
//   term   = attr " LIKE " str | "(" attr " LIKE " str {" OR " attr " LIKE " str} ")"
//   str    = "'" {char | "''"} "'"       ("%" and "_" are the pattern's wildcards)
// into an SQL condition over the entry table aliased "e", every value a bound parameter added to
// Bind. False (and nothing added) when the text does not follow the grammar.
bool PhonebookFilterToSql(const QString& Filter, QString& Condition, QVariantMap& Bind);

class TSimAppServerDb;

// Generated address-book data (for benchmarks and demos): a folder named Name under the folder
// Parent (in Parent's book), holding Folders sub-folders "Sub 01", "Sub 02", ... each with
// EntriesPerFolder entries "Given001 Sur001", ... (uid "u<folder>_<entry>", work number
// "+46 8 555 0001", ...). Values are bound, the whole in one transaction, the book's stamp raised.
// Run it before the server starts or while no client calls. Raises ESimDbError when Parent is
// gone or a name is taken under it.
struct TGeneratedFolders {
    qint64 Folder = 0;
    std::vector<qint64> SubFolders; // in order of their names
};
TGeneratedFolders GeneratePhonebookFolders(TSimAppServerDb& Db, qint64 Parent, const QString& Name, int Folders,
                                           int EntriesPerFolder);

} // namespace simappserver
