/*
 * Joins persons arriving from the sources into the result rows, matching them by record id,
 * attendance id or SIP URI. Search replies may update, replace or add rows, whereas completion,
 * presence and extended-information replies only change rows that exist. Incoming persons stay
 * with the caller: rows receive clones, newly created agents or updates in place. Presence uses
 * one matching rule whether it scans the rows or goes through the index, which merely narrows the
 * candidates. The index must therefore hold every id that rule compares.
 */
#include "agent/gui/finder/FinderMergeU.h"

#include <algorithm>

namespace
{

// Gives null both for a row without a person and for a person that is no agent, so callers need
// one check only.
TQxPerson* AgentAt(const TFinderRows& Rows, int Row)
{
    return dynamic_cast<TQxPerson*>(Rows.RowPerson(Row));
}

const TPerson* PersonOf(const TQxObjectList& L, int I)
{
    return dynamic_cast<const TPerson*>(L.Objects(I));
}

// Step 4 of the merge: an OCS person updates the agent whose merged person is its directory twin,
// or replaces the directory twin's row; else it is new. Returns the row touched or -1 (added).
int MergeOcs(TFinderRows& Rows, const TPerson& P, bool AddWhenNew)
{
    // This pass covers all rows before the next one starts, so an agent already merged with the
    // directory twin wins even when a plain twin stands in an earlier row.
    for (int r = 0; r < Rows.RowCount(); ++r) {
        TQxPerson* a = AgentAt(Rows, r);
        if (a && a->CasPerson() && dynamic_cast<TADPerson*>(a->CasPerson()) &&
            a->CasPerson()->Source() == dsAD && a->CasPerson()->RecordID() == P.RecordID()) {
            // The agent branch of MergeCompletionReply passes over rows whose CasFullInfo is
            // false.
            a->SetCasFullInfo(false);
            a->UpdateFromPerson(P, false);
            return r;
        }
    }
    for (int r = 0; r < Rows.RowCount(); ++r) {
        const TPerson* q = Rows.RowPerson(r);
        // Agents are excluded because replacing the row would discard the agent along with its
        // merged person.
        if (q && q->Source() == dsAD && !dynamic_cast<const TQxPerson*>(q) && q->RecordID() == P.RecordID()) {
            // The old person is freed by this call, so q must not be used after it.
            Rows.ReplaceRow(r, P.ClonePerson());
            return r;
        }
    }
    if (AddWhenNew)
        Rows.AddRow(P.ClonePerson());
    // Also reached when AddWhenNew is false and no row matched; the rows are then unchanged.
    return -1;
}

// A mapped agent name is enough by itself. An agent object with an attendance id counts only while
// the UC system can be searched.
bool CarriesAgent(const TPerson& P, bool CanSearchUCSystem)
{
    if (!P.MappedAgentName().isEmpty())
        return true;
    const auto* a = dynamic_cast<const TQxPerson*>(&P);
    return CanSearchUCSystem && a && !a->CasId().isEmpty();
}

} // namespace

bool DropSearchReply(const TFinderSources& Sources, TPersonDataSource Source)
{
    // OCS replies fall under this rule as well: once the OCS search is neither busy nor ssNone,
    // further OCS parts are dropped.
    return Sources[Source].Search != ssBusy && Source != dsAD && Sources[dsOCS].Search != ssNone;
}

void MergeSearchReply(TFinderRows& Rows, const TQxObjectList& Persons, TPersonDataSource Source,
                      const QString& UcDirName, const QString& CurrentUcDir, bool CanSearchUCSystem)
{
    if ((Source == dsMarvin || Source == dsTelepo) && UcDirName != CurrentUcDir)
        return;
    for (int i = 0; i < Persons.Count(); ++i) {
        const TPerson* p = PersonOf(Persons, i);
        if (!p)
            continue;
        switch (Source) {
        case dsOCS:
            MergeOcs(Rows, *p, true);
            // Continues the person loop, not the switch; only the cases that break reach the agent
            // matching below.
            continue;
        case dsAgent:
        case dsAD:
        case dsMarvin:
        case dsCmg:
        case dsTelepo:
            break;
        default:
            Rows.AddRow(p->ClonePerson());
            continue;
        }
        // For dsMarvin and dsTelepo a named directory rules out joining: with both directory names
        // "A" the reply passes the check at the top, but its persons are added as plain rows.
        const bool merges = CarriesAgent(*p, CanSearchUCSystem) &&
                            ((Source != dsMarvin && Source != dsTelepo) || UcDirName.isEmpty());
        if (!merges) {
            Rows.AddRow(p->ClonePerson());
            continue;
        }
        bool updated = false;
        // RowCount is read afresh for each person, so rows added earlier in the same reply are
        // candidates for later persons.
        for (int r = 0; r < Rows.RowCount() && !updated; ++r) {
            TQxPerson* a = AgentAt(Rows, r);
            if (a && !a->CasId().isEmpty() &&
                (a->RecordID() == p->RecordID() || a->CasId() == p->RecordID())) {
                a->UpdateFromPerson(*p, false);
                updated = true;
            }
        }
        if (!updated)
            Rows.AddRow(TQxPerson::CreateFromPerson(*p));
    }
}

QList<int> MergeCompletionReply(TFinderRows& Rows, const TQxObjectList& Persons, TPersonDataSource Source)
{
    // A row hit by two persons of the reply is listed twice.
    QList<int> touched;
    if (Source == dsUnknown || Source == dsPhoneBook || Source == dsDomain)
        return touched;
    for (int i = 0; i < Persons.Count(); ++i) {
        const TPerson* p = PersonOf(Persons, i);
        if (!p)
            continue;
        if (Source == dsOCS) {
            // False keeps a completion reply from adding rows.
            const int r = MergeOcs(Rows, *p, false);
            if (r >= 0)
                touched << r;
            continue;
        }
        const auto* agent = dynamic_cast<const TQxPerson*>(p);
        for (int r = 0; r < Rows.RowCount(); ++r) {
            TPerson* row = Rows.RowPerson(r);
            TQxPerson* a = dynamic_cast<TQxPerson*>(row);
            bool hit = false;
            // The incoming person alone selects the branch, and a failed match does not try the
            // next one. A person with a mapped agent name is thus compared by attendance id only,
            // even if it is also a TCmgPerson.
            if (!p->MappedAgentName().isEmpty()) {
                hit = a && a->CasId() == p->RecordID();
                if (hit)
                    a->UpdateFromPerson(*p, false);
            } else if (agent && !agent->CasId().isEmpty()) {
                hit = a && a->RecordID() == p->RecordID() && !a->CasId().isEmpty() && a->CasFullInfo();
                if (hit)
                    a->UpdateFromPerson(*p, false);
            } else if (const auto* cmg = dynamic_cast<const TCmgPerson*>(p)) {
                auto* rowCmg = dynamic_cast<TCmgPerson*>(row);
                hit = rowCmg && rowCmg->RecordID() == cmg->RecordID();
                if (hit)
                    rowCmg->UpdateFromPerson(*cmg);
            }
            if (hit) {
                touched << r;
                // One person updates at most one row, the first that matches.
                break;
            }
        }
    }
    return touched;
}

namespace
{

// Whether the row's person P takes R's presence, and whether through its merged person.
bool PresenceRowMatches(const TPerson* P, const TPerson& R, bool& ThroughMerged)
{
    if (!P)
        return false;
    if (const auto* a = dynamic_cast<const TQxPerson*>(P)) {
        const bool viaOcs =
            a->MappedSource() == dsOCS && a->CasPerson() && a->CasPerson()->SipUri() == R.RecordID();
        // The empty check keeps an agent without an attendance id from matching a person whose
        // record id is empty.
        if (viaOcs || (!a->CasId().isEmpty() && a->CasId() == R.RecordID())) {
            ThroughMerged = true;
            return true;
        }
    }
    // Compares the exact dynamic classes, so a derived class with the same record id is no match;
    // record ids of different kinds of person may coincide.
    const bool direct = (typeid(*P) == typeid(R) && P->RecordID() == R.RecordID()) ||
                        (dynamic_cast<const TOCSPerson*>(P) && P->SipUri() == R.RecordID());
    if (direct) {
        ThroughMerged = false;
        return true;
    }
    return false;
}

void TakePresence(TPerson* P, const TPerson& R, bool Through)
{
    auto* a = dynamic_cast<TQxPerson*>(P);
    // The order matters. An agent whose presence is incomplete takes the whole person first,
    // whatever the source. After that, agent presence goes to the row's own person even if the
    // match came through the merged one, and other presence goes to the merged person when the
    // match did.
    if (!P->PresenceComplete() && a)
        a->UpdateFromPerson(R, true);
    else if (R.Source() == dsAgent)
        P->AssignState(R);
    else if (Through && a && a->CasPerson()) {
        a->CasPerson()->AssignState(R);
        // The agent's own presence mirrors the merged person's forwarding, which would otherwise
        // go stale here.
        if (a->OwnPresence())
            a->OwnPresence()->SetForwarded(a->CasPerson()->IsForwarded());
    } else
        P->AssignState(R);
}

} // namespace

int FindPresenceRow(const TFinderRows& Rows, const TPerson& R, bool& ThroughMerged)
{
    for (int r = 0; r < Rows.RowCount(); ++r)
        if (PresenceRowMatches(Rows.RowPerson(r), R, ThroughMerged))
            return r;
    return -1;
}

int MergePresence(TFinderRows& Rows, const TPerson& R)
{
    bool through = false;
    const int r = FindPresenceRow(Rows, R, through);
    if (r < 0)
        return -1;
    TakePresence(Rows.RowPerson(r), R, through);
    return r;
}

TPresenceRowIndex::TPresenceRowIndex(const TFinderRows& Rows)
{
    FPersons.reserve(Rows.RowCount());
    for (int r = 0; r < Rows.RowCount(); ++r) {
        const TPerson* p = Rows.RowPerson(r);
        // These pointers are kept for comparison in Fits and are not dereferenced, so they may
        // outlive their persons.
        FPersons << p;
        Add(p, r);
    }
}

bool TPresenceRowIndex::Fits(const TFinderRows& Rows) const
{
    if (Rows.RowCount() != FPersons.size())
        return false;
    for (int r = 0; r < FPersons.size(); ++r)
        if (Rows.RowPerson(r) != FPersons[r])
            return false;
    return true;
}

void TPresenceRowIndex::Add(const TPerson* P, int Row)
{
    if (!P)
        return;
    // These ids must cover all that PresenceRowMatches compares with R's record id. A new rule
    // there without its id here would make Find miss rows that the plain scan finds.
    QStringList ids{P->RecordID()};
    if (dynamic_cast<const TOCSPerson*>(P))
        ids << P->SipUri();
    if (const auto* a = dynamic_cast<const TQxPerson*>(P)) {
        if (!a->CasId().isEmpty())
            ids << a->CasId();
        if (a->CasPerson())
            ids << a->CasPerson()->SipUri();
    }
    for (const QString& id : ids) {
        QList<int>& rows = FRows[id];
        // Ascending, once each: the first matching row is the first that still matches.
        const auto at = std::lower_bound(rows.begin(), rows.end(), Row);
        // A row can come up twice under one id, for instance when its record id equals its
        // attendance id or when it is indexed again.
        if (at == rows.end() || *at != Row)
            rows.insert(at, Row);
    }
}

// Only adds ids: entries for ids the person has lost stay in FRows, and Find filters them out.
void TPresenceRowIndex::Reindex(const TFinderRows& Rows, int Row)
{
    if (Row < FPersons.size())
        FPersons[Row] = Rows.RowPerson(Row);
    Add(Rows.RowPerson(Row), Row);
}

int TPresenceRowIndex::Find(const TFinderRows& Rows, const TPerson& R, bool& ThroughMerged) const
{
    // Every row that matches holds R's record id among its ids; ids a row no longer has are
    // checked away by the row's own rule.
    const auto it = FRows.constFind(R.RecordID());
    if (it == FRows.cend())
        return -1;
    // The range check covers entries for rows that no longer exist. Since the list ascends, the
    // first match is the row FindPresenceRow would return.
    for (int r : *it)
        if (r < Rows.RowCount() && PresenceRowMatches(Rows.RowPerson(r), R, ThroughMerged))
            return r;
    return -1;
}

namespace
{

// The ids besides the record id by which the index finds a row (TPresenceRowIndex::Add).
struct TRowIds {
    // Held as values, so a copy made before a merge can be compared with the ids after it.
    QString Sip, CasId, CasSip;
    explicit TRowIds(const TPerson* P)
    {
        if (dynamic_cast<const TOCSPerson*>(P))
            Sip = P->SipUri();
        if (const auto* a = dynamic_cast<const TQxPerson*>(P)) {
            CasId = a->CasId();
            if (a->CasPerson())
                CasSip = a->CasPerson()->SipUri();
        }
    }
    bool operator==(const TRowIds&) const = default;
};

} // namespace

// Does not check that the index still belongs to these rows; the caller has to ask Fits
// beforehand.
int MergePresence(TFinderRows& Rows, TPresenceRowIndex& Index, const TPerson& R)
{
    bool through = false;
    const int r = Index.Find(Rows, R, through);
    if (r < 0)
        return -1;
    TPerson* p = Rows.RowPerson(r);
    // Has to be taken before TakePresence, which changes the person in place.
    const TRowIds before(p);
    TakePresence(p, R, through);
    // Indexed again only when the merge gave the row other ids (an attendance person).
    if (!(TRowIds(p) == before))
        Index.Reindex(Rows, r);
    return r;
}

// Finds its row by the presence rule with a full scan, then hands the information to the merged
// person if the match came through it, otherwise to the row's own person.
int MergeExtendedInfo(TFinderRows& Rows, const TPerson& R)
{
    bool through = false;
    const int r = FindPresenceRow(Rows, R, through);
    if (r < 0)
        return -1;
    TPerson* p = Rows.RowPerson(r);
    auto* a = dynamic_cast<TQxPerson*>(p);
    if (through && a && a->CasPerson())
        a->CasPerson()->AssignExtendedUserInfo(R);
    else
        p->AssignExtendedUserInfo(R);
    return r;
}
