#pragma once
// The finder's keyboard shortcuts as a table: a key with its exact modifier set, where the focus
// is and what the panel shows, gives the command the panel runs (FinderKeyFor). AltGr (X's level-3
// shift, Qt's GroupSwitchModifier) never counts as Ctrl+Alt.

#include <Qt>

enum TFinderKeyCommand {
    fkNone,
    fkEditActivity,        // Enter on a modifiable future-activity row
    fkFocusSearchBox,      // Alt+Up from the result or details grid
    fkFocusResultGrid,     // Alt+Up from the dial combo
    fkMarkFirstRow,        // Alt+Down from the search box or fields panel with a data row
    fkFocusDialEdit,       // Alt+Down from the result grid with more than one number
    fkClear,               // Ctrl+Delete
    fkFindSame,            // Alt+1..9 (Column)
    fkPhoneticFindSame,    // Ctrl+Alt+1..9 (Column)
    fkToggleActivities,    // Ctrl+Alt+A
    fkToggleSearchFields,  // Ctrl+Alt+D
    fkMessage,             // Ctrl+E
    fkSetPresence,         // Ctrl+Alt+H
    fkToggleOpMessages,    // Ctrl+Alt+I
    fkMail,                // Ctrl+Shift+M
    fkQuickText,           // Ctrl+Alt+Q
    fkWriteSms,            // Ctrl+Shift+T
    fkTransferToVoiceMail, // Alt+V
    fkToggleCallForward,   // Ctrl+Alt+V
    fkToggleDetails,       // Ctrl+Alt+X
    fkDirectTransfer,      // Alt+keypad plus, Alt with the key that types "+"
    fkPlaceInQueue,        // keypad plus otherwise
    fkRemoveField,         // Ctrl+keypad minus, Ctrl with the key that types "-"
    fkRefresh,             // Ctrl+F5
};

enum TFinderKeyFocus {
    kfOther,
    kfSearchBox,
    kfFieldsPanel,
    kfResultGrid,
    kfDetailsGrid,
    kfDialCombo,
    kfActivityRow
};

struct TFinderKeyState {
    bool PersonTab = true;
    TFinderKeyFocus Focus = kfOther;
    // The focused activity row can be modified.
    bool ActivityModifiable = false;
    bool GridHasDataRow = false;
    int DialNumbers = 0;
    bool MultiTextSearch = false;
    bool ObjectMarked = false;
    bool WriteSmsAssigned = false;
    bool MarkedHasMobile = false;
    bool CasMarvin = false;
    bool PhoneticEnabled = false;
    bool VoiceMailItemEnabled = false;
    // The key code Qt gives the key that types "+" on the layout in use when pressed without
    // Shift (Qt::Key_Equal for that key of a US layout, where "+" needs Shift); Qt::Key_Plus where
    // no layout is known.
    int PlusKey = Qt::Key_Plus;
};

struct TFinderKeyAction {
    TFinderKeyCommand Command = fkNone;
    int Column = 0;
    bool operator==(const TFinderKeyAction&) const = default;
};

// Key: Qt's key code; Modifiers as Qt reports them (the keypad flag and AltGr's group switch
// included); Level3Down: X's ISO_Level3_Shift is held (AltGr reported without the group switch).
TFinderKeyAction FinderKeyFor(int Key, Qt::KeyboardModifiers Modifiers, bool Level3Down,
                              const TFinderKeyState& State);
