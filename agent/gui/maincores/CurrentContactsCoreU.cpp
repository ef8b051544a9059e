/*
 * Makes the decisions behind the contact grid and the contact-data panel from plain values and
 * hands back orders, texts or steps for the caller to carry out. The functions keep no state and
 * do not call one another, apart from the two association functions sharing one test. Rows and
 * contacts are referred to by index or id, so a result holds only for the list it was computed
 * from.
 */
#include "agent/gui/maincores/CurrentContactsCoreU.h"

#include "QxCommon/gui/PlainToolTipU.h"

#include <algorithm>

// Works in two passes: the first places each contact by its association and status, the second
// gathers the sub rows under the main row.
std::vector<int> CurrentContactRowOrder(const std::vector<TContactRowKey>& Contacts)
{
    std::vector<int> rows;
    bool mainPlaced = false;
    for (int i = 0; i < int(Contacts.size()); ++i) {
        const TContactRowKey& c = Contacts[size_t(i)];
        if (c.Assoc == catMain) {
            rows.insert(rows.begin(), i);
            mainPlaced = true;
        } else if (c.Assoc == catSub) {
            // The offset of 1 is valid only because a placed main guarantees at least one row.
            rows.insert(mainPlaced ? rows.begin() + 1 : rows.begin(), i);
        } else if (c.Status == csActive) {
            rows.insert(rows.begin(), i);
        } else {
            rows.push_back(i);
        }
    }
    // An active contact placed first after the main one, or a main placed after its sub behind
    // another contact, would part the pair: every sub row moves to just below the main row.
    const auto mainAt = std::find_if(rows.begin(), rows.end(),
                                     [&](int i) { return Contacts[size_t(i)].Assoc == catMain; });
    // Without a main contact the sub rows stay where the first pass put them.
    if (mainAt == rows.end())
        return rows;
    // With several main contacts this is the topmost, which is the last one in the list, and it
    // receives all the sub rows.
    const int main = *mainAt;
    std::vector<int> subs, others;
    for (int i : rows) {
        if (Contacts[size_t(i)].Assoc == catSub)
            subs.push_back(i);
        else
            others.push_back(i);
    }
    // Example: main, active, sub as contacts 0, 1, 2 leave the first pass as 1, 2, 0. The others
    // are 1, 0 and the subs 2, so the result is 1, 0, 2.
    std::vector<int> result;
    for (int i : others) {
        result.push_back(i);
        if (i == main)
            result.insert(result.end(), subs.begin(), subs.end());
    }
    return result;
}

QString CurrentContactCellHint(int Col, const QString& TypeText, int PiqCount, const QString& PiqDescription,
                               const QString& KeyDescription, const QString& KeyValue)
{
    if (Col == 1)
        return PiqCount > 0 ? PiqDescription + QStringLiteral(" = ") + QString::number(PiqCount) : QString();
    if (Col == 0 || Col == 2)
        return TypeText;
    // Columns from 3 on show contact data; a negative column or an empty value gives no hint.
    if (Col < 3 || KeyValue.isEmpty())
        return {};
    return KeyDescription.isEmpty() ? KeyValue : KeyDescription + QStringLiteral(" = ") + KeyValue;
}

QString PlainToolTip(const QString& Hint)
{
    return PlainToolTipText(Hint);
}

bool FinderNeedsRefresh(const TActiveContactKey& Old, const TActiveContactKey& New)
{
    // Losing the active contact always refreshes, whatever was there before.
    if (New.Id == 0)
        return true;
    if (New.Id != Old.Id && New.Type != ctUnknown)
        return true;
    // Catches a contact that was already active with an unknown type and now has a known one,
    // which the id comparison above does not see.
    if (Old.Type == ctUnknown && New.Type != ctUnknown)
        return true;
    // The same contact has lost its partner, for example PairedId 9 becoming 0. Gaining a partner
    // does not refresh.
    return New.Id == Old.Id && Old.PairedId != 0 && New.PairedId == 0;
}

TContactDataPanelStep ContactDataPanelForNewActive(bool PanelPresent, bool AutoContactData, bool Mandatory,
                                                   bool WriteDuringCall, bool MainVisible)
{
    TContactDataPanelStep s;
    if (PanelPresent) {
        s.Bind = true;
        // AutoContactData is tested before Mandatory and takes focus only if the main window is
        // visible; the mandatory case below takes it regardless.
        if (AutoContactData) {
            s.Show = true;
            s.Focus = MainVisible;
        } else if (Mandatory && !WriteDuringCall) {
            s.Show = true;
            s.Focus = true;
        }
    } else if (AutoContactData || Mandatory) {
        // Show stays false on this path; a panel being made is reported through Register.
        s.Register = true;
        s.Bind = true;
        s.Focus = MainVisible && !WriteDuringCall;
    }
    return s;
}

namespace {

// Shared by both functions below, so that the enabled state and the chosen row rest on the same
// rule.
bool Associable(const TAssocCandidateKey& R) { return R.Status != csActive && R.Assoc == catAllowed; }

} // namespace

int AssociationCandidate(const std::vector<TAssocCandidateKey>& Rows, int FocusedRow)
{
    // With two rows the focus does not matter if one qualifies: focus on active row 0 still gives
    // row 1 when that may be associated.
    if (Rows.size() == 2) {
        for (int i = 0; i < 2; ++i)
            if (Associable(Rows[size_t(i)]))
                return i;
    }
    // The focused row is only checked for range here, not for being associable.
    return FocusedRow >= 0 && FocusedRow < int(Rows.size()) ? FocusedRow : -1;
}

bool AssociateActionEnabled(bool AllowAssociation, const std::vector<TAssocCandidateKey>& Rows, int FocusedRow)
{
    if (!AllowAssociation)
        return false;
    if (Rows.size() == 2)
        return Associable(Rows[0]) || Associable(Rows[1]);
    // The range checks must come before the indexing. Fewer than two rows never enable the action.
    return Rows.size() >= 3 && FocusedRow >= 0 && FocusedRow < int(Rows.size()) && Associable(Rows[size_t(FocusedRow)]);
}

TGridSelection GridSelection(const TGridSelectionInput& In)
{
    TGridSelection s;
    if (!In.HasContact)
        return s;
    switch (In.Status) {
    case csActive:
        s.DebugText = QStringLiteral("Active contact selected - do nothing");
        break;
    case csOnHold:
        // A held contact without a partner gives neither a request nor a debug entry.
        if (In.PairedContactId == 0)
            break;
        s.DebugText = QStringLiteral("Contact OnHold, when inquiry or association is  established, is selected");
        // The ids sent are those of the active and the held contact, not the clicked row's; if a
        // condition fails, only the debug text remains.
        if (In.ActiveContactId != 0 && In.OnHoldContactId != 0 && In.AlternateEnabled) {
            s.Request = TGridSelectionRequest::gsrAlternate;
            s.ContactId1 = In.ActiveContactId;
            s.ContactId2 = In.OnHoldContactId;
        }
        break;
    case csParked:
    case csParkedDropped:
        s.DebugText = QStringLiteral("Parked contact is selected");
        // Either a request with the row greyed or an explanation for the user, never both.
        if (In.ActivateEnabled) {
            s.Request = TGridSelectionRequest::gsrActivate;
            s.ContactId1 = In.ContactId;
            s.GreyOut = true;
        } else {
            s.Information = QStringLiteral(
                "Activation of contact can not be performed because :\r\n1. You have an active contact that can not "
                "be parked\r\n2. You have an active contact and you do not have authorization to park this type of "
                "contact");
        }
        break;
    default:
        break;
    }
    return s;
}
