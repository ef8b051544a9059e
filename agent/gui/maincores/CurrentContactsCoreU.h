#pragma once
// What the current-contacts grid and the contact-list handling decide, apart from the widgets:
// the order of the rows, the hint of a cell, whether the finder refreshes, what happens to the
// contact-data panel when the active contact changes, and which contact "associate" works on.

#include "agent/model/ContactU.h"

#include <QString>

#include <vector>

// One contact as the row order sees it.
struct TContactRowKey {
    TContactStatus Status = csUnknown;
    TContactAssocType Assoc = catNotAllowed;
};

// Row positions: the result's n-th entry is the index (in Contacts) of the contact on row n.
// Main contacts go first, any other active contact first when it comes, the rest after in list
// order; a sub contact always goes right below its main contact, so the bracket joins the two.
std::vector<int> CurrentContactRowOrder(const std::vector<TContactRowKey>& Contacts);

// The hint of one cell (grid column Col). TypeText is the contact-type text, PiqCount the contact
// data "piqCount" (0 when not a positive number) with PiqDescription its key's GUI description;
// KeyDescription and KeyValue are the column's key description and the GUI value of the key.
QString CurrentContactCellHint(int Col, const QString& TypeText, int PiqCount, const QString& PiqDescription,
                               const QString& KeyDescription, const QString& KeyValue);

// A hint carries contact data: shown as the text it is, never read as markup, wrapped within the
// screen (PlainToolTipText).
QString PlainToolTip(const QString& Hint);

// The active contact before and after a contact list: id 0 when there is none.
struct TActiveContactKey {
    int Id = 0;
    TCurrentContactsType Type = ctUnknown;
    int PairedId = 0;
};

// Whether the universal finder refreshes its data for a new contact list.
bool FinderNeedsRefresh(const TActiveContactKey& Old, const TActiveContactKey& New);

// What happens to the contact-data panel when another contact becomes active.
struct TContactDataPanelStep {
    bool Register = false;  // make the panel (it is absent)
    bool Bind = false;      // bind it to the active contact (present, or just made)
    bool Show = false;
    bool Focus = false;     // focus its first field
};

TContactDataPanelStep ContactDataPanelForNewActive(bool PanelPresent, bool AutoContactData, bool Mandatory,
                                                   bool WriteDuringCall, bool MainVisible);

// The contact "associate" joins to the active contact: with exactly two rows the first of them
// that is not active and may be associated; otherwise (also when neither of the two may) the
// focused row's. -1 when there is none. The caller still refuses an active or unassociable one.
struct TAssocCandidateKey {
    TContactStatus Status = csUnknown;
    TContactAssocType Assoc = catNotAllowed;
};
int AssociationCandidate(const std::vector<TAssocCandidateKey>& Rows, int FocusedRow);

// Whether the associate action is enabled after a click in the grid.
bool AssociateActionEnabled(bool AllowAssociation, const std::vector<TAssocCandidateKey>& Rows, int FocusedRow);

// What a double-click or Enter on a grid row asks the server for.
struct TGridSelectionInput {
    bool HasContact = false;
    TContactStatus Status = csUnknown;
    int ContactId = 0;
    int PairedContactId = 0;
    int ActiveContactId = 0;  // 0: none
    int OnHoldContactId = 0;  // 0: none
    bool AlternateEnabled = false;
    bool ActivateEnabled = false;
};

enum class TGridSelectionRequest { gsrNone, gsrAlternate, gsrActivate };

struct TGridSelection {
    TGridSelectionRequest Request = TGridSelectionRequest::gsrNone;
    int ContactId1 = 0;       // alternate: the active contact; activate: the row's contact
    int ContactId2 = 0;       // alternate: the on-hold contact
    QString DebugText;        // the entry written first; empty: none
    QString Information;      // shown in the information dialog; empty: none
    bool GreyOut = false;     // the row greys for 30 seconds (activation asked for)
};

TGridSelection GridSelection(const TGridSelectionInput& In);

// The seconds a row stays grey after its activation was asked for.
inline constexpr int ActivationGreyOutSeconds = 30;
