#pragma once
// How the finder merges what the sources send into its result rows: search replies (a directory
// person mapped to an agent joins that agent's row, OCS persons replace their directory twins),
// completion replies for rows that exist, and presence and extended-information replies (the first
// matching row only). Works on row keys and row objects through TFinderRows, so the grid stays the
// owner and nothing here keeps a row pointer across a call.

#include "agent/gui/finder/FinderSourcesU.h"
#include "agent/model/PersonU.h"

#include "QxCommon/QxObjectListU.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

// The result rows as the merge sees them (the panel's grid; a plain list in tests).
class TFinderRows
{
public:
    virtual ~TFinderRows() = default;
    virtual int RowCount() const = 0;
    // The row's person; nullptr for a row without one.
    virtual TPerson* RowPerson(int Row) const = 0;
    // The row takes P; its old person is freed.
    virtual void ReplaceRow(int Row, std::unique_ptr<TPerson> P) = 0;
    virtual void AddRow(std::unique_ptr<TPerson> P) = 0;
};

// While OCS is in use, a reply of a source that is no longer busy is dropped unless it is the
// directory's (AD).
bool DropSearchReply(const TFinderSources& Sources, TPersonDataSource Source);

// Merges one reply part of a search into the rows; the rows changed or added. "marvin" and
// "telepo" persons join only for the current directory.
void MergeSearchReply(TFinderRows& Rows, const TQxObjectList& Persons, TPersonDataSource Source,
                      const QString& UcDirName, const QString& CurrentUcDir, bool CanSearchUCSystem);

// Merges completion data into rows that exist; the rows updated.
QList<int> MergeCompletionReply(TFinderRows& Rows, const TQxObjectList& Persons, TPersonDataSource Source);

// The first row that a presence (or extended information) person matches: through an agent's
// merged person (an OCS agent by its merged person's SIP URI, any agent by its attendance id), or
// directly (same class and record id, or an OCS row by its SIP URI). -1 when none does.
int FindPresenceRow(const TFinderRows& Rows, const TPerson& R, bool& ThroughMerged);

// Takes R's presence into its first matching row; that row, or -1.
int MergePresence(TFinderRows& Rows, const TPerson& R);

// The rows by the ids a presence reply names them with (record id, SIP URI, attendance id), so
// that a reply of many persons finds each one's first matching row without a scan of every row.
// It is kept from one reply to the next while the rows stay as they were. Whoever changes the
// rows' persons otherwise than through MergePresence (a search, a merge of a search reply or of
// extended information) drops it; a sort, a removal or a replaced row it notices itself (Fits).
class TPresenceRowIndex
{
public:
    explicit TPresenceRowIndex(const TFinderRows& Rows);
    // As FindPresenceRow.
    int Find(const TFinderRows& Rows, const TPerson& R, bool& ThroughMerged) const;
    // The row's person changed (a merge may give it an attendance person): its ids join.
    void Reindex(const TFinderRows& Rows, int Row);
    // Whether the rows hold the persons the index was built over, each in its row.
    bool Fits(const TFinderRows& Rows) const;

private:
    void Add(const TPerson* P, int Row);
    QHash<QString, QList<int>> FRows;
    QList<const TPerson*> FPersons;
};
// MergePresence with the index (the row it merged into is indexed again).
int MergePresence(TFinderRows& Rows, TPresenceRowIndex& Index, const TPerson& R);
// Takes R's extended information into its first matching row; that row, or -1.
int MergeExtendedInfo(TFinderRows& Rows, const TPerson& R);
