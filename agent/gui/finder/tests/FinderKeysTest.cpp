// The finder's key table: exact modifier sets, AltGr never Ctrl+Alt, keypad plus with and without
// Alt, the focus moves, and keys whose condition does not hold.
#include "agent/gui/finder/FinderKeysU.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace FinderKeysTestFile {

namespace
{

// Feeds a table of key presses to FinderKeyFor and compares each returned action with the expected
// one. A row combines a key, its exact Qt modifiers and a level 3 flag with one of the panel
// states prepared above the table. Those states start from a default TFinderKeyState and change
// only the fields that matter to their rows. An expected value of {} is the default action,
// meaning the finder does not act on the key, so these rows protect ordinary typing as well as
// disabled commands.
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Pad = Qt::KeypadModifier;

TEST(FinderKeys, Table)
{
    // The rows fill this struct by position, so a reordered or inserted member shifts the values
    // of every row. Expected holds the action and, for the digit keys, the digit as a second
    // value: Alt+2 gives {fkFindSame, 2}.
    struct Case {
        const char* Name;
        int Key;
        Qt::KeyboardModifiers Mods;
        bool Level3;
        TFinderKeyState State;
        TFinderKeyAction Expected;
    };
    // Left at its defaults, so the rows using it also fix what a fresh state means: on it Key_Plus
    // is the key typing plus, and phonetic search, marvin and sms are off.
    TFinderKeyState person;
    TFinderKeyState phonetic;
    phonetic.PhoneticEnabled = true;
    TFinderKeyState competence;
    competence.PersonTab = false;
    TFinderKeyState inGrid;
    inGrid.Focus = kfResultGrid;
    inGrid.DialNumbers = 2;
    TFinderKeyState inBox;
    inBox.Focus = kfSearchBox;
    inBox.GridHasDataRow = true;
    // Copied from inBox so that the missing data row is the only difference between the two
    // Alt+Down rows: one marks the first row, the other does nothing.
    TFinderKeyState emptyBox = inBox;
    emptyBox.GridHasDataRow = false;
    TFinderKeyState marvin;
    marvin.CasMarvin = true;
    TFinderKeyState sms;
    sms.WriteSmsAssigned = true;
    sms.MarkedHasMobile = true;
    TFinderKeyState usPlus;
    // On a US layout plus is Shift and the = key, so Alt alone reports Key_Equal and Alt+Shift
    // reports Key_Plus. Both have to transfer, while the default state must ignore Key_Equal.
    usPlus.PlusKey = Qt::Key_Equal;
    TFinderKeyState usCompetence = usPlus;
    usCompetence.PersonTab = false;
    TFinderKeyState activity;
    activity.Focus = kfActivityRow;
    activity.ActivityModifiable = true;
    // Several rows differ in one input only, to show what decides the result. Key_Plus without
    // modifiers types, with Pad it queues, and with Alt and Pad it transfers, except on
    // Competence, where it queues. Ctrl+Alt+3 needs phonetic search, yet the same modifiers
    // together with the group switch modifier or the level 3 flag are AltGr and must type.
    const Case cases[] = {
        {"Alt+2 finds the same", Qt::Key_2, Alt, false, person, {fkFindSame, 2}},
        {"Alt+keypad 9", Qt::Key_9, Alt | Pad, false, person, {fkFindSame, 9}},
        {"Ctrl+Alt+3 phonetic", Qt::Key_3, Ctrl | Alt, false, phonetic, {fkPhoneticFindSame, 3}},
        {"Ctrl+Alt+3 without phonetic", Qt::Key_3, Ctrl | Alt, false, person, {}},
        {"AltGr+2 by group switch types",
         Qt::Key_2,
         Ctrl | Alt | Qt::GroupSwitchModifier,
         false,
         phonetic,
         {}},
        {"AltGr+2 by level 3 types", Qt::Key_2, Ctrl | Alt, true, phonetic, {}},
        {"Ctrl+Alt+Shift+2 is no set", Qt::Key_2, Ctrl | Alt | Shift, false, phonetic, {}},
        {"Alt+keypad plus transfers", Qt::Key_Plus, Alt | Pad, false, person, {fkDirectTransfer}},
        {"keypad plus queues", Qt::Key_Plus, Pad, false, person, {fkPlaceInQueue}},
        {"Alt+keypad plus on Competence queues",
         Qt::Key_Plus,
         Alt | Pad,
         false,
         competence,
         {fkPlaceInQueue}},
        {"Alt with the key typing plus", Qt::Key_Plus, Alt, false, person, {fkDirectTransfer}},
        {"the key typing plus alone types", Qt::Key_Plus, Qt::NoModifier, false, person, {}},
        {"Alt with the US key typing plus (its own character: =)", Qt::Key_Equal, Alt, false, usPlus,
         {fkDirectTransfer}},
        {"Alt and Shift with the US key typing plus", Qt::Key_Plus, Alt | Shift, false, usPlus, {fkDirectTransfer}},
        {"Alt and = where = is not the key typing plus", Qt::Key_Equal, Alt, false, person, {}},
        {"AltGr with the key typing plus types", Qt::Key_Plus, Alt | Qt::GroupSwitchModifier, false, person, {}},
        {"Alt with the key typing plus on Competence", Qt::Key_Equal, Alt, false, usCompetence, {}},
        {"Ctrl+minus in the box removes a field", Qt::Key_Minus, Ctrl, false, inBox, {fkRemoveField}},
        {"Ctrl+minus elsewhere", Qt::Key_Minus, Ctrl, false, person, {}},
        {"Ctrl+Alt+I toggles", Qt::Key_I, Ctrl | Alt, false, competence, {fkToggleOpMessages}},
        {"Ctrl+Alt+V with marvin", Qt::Key_V, Ctrl | Alt, false, marvin, {fkToggleCallForward}},
        {"Ctrl+Alt+V without", Qt::Key_V, Ctrl | Alt, false, person, {}},
        {"Alt+Up from the grid", Qt::Key_Up, Alt, false, inGrid, {fkFocusSearchBox}},
        {"Alt+Down from the grid", Qt::Key_Down, Alt, false, inGrid, {fkFocusDialEdit}},
        {"Alt+Down from the box", Qt::Key_Down, Alt, false, inBox, {fkMarkFirstRow}},
        {"Alt+Down from the box without rows", Qt::Key_Down, Alt, false, emptyBox, {}},
        {"Ctrl+Shift+T writes an sms", Qt::Key_T, Ctrl | Shift, false, sms, {fkWriteSms}},
        {"Ctrl+Shift+T without a mobile", Qt::Key_T, Ctrl | Shift, false, person, {}},
        {"Ctrl+E", Qt::Key_E, Ctrl, false, competence, {fkMessage}},
        {"Ctrl+F5", Qt::Key_F5, Ctrl, false, person, {fkRefresh}},
        {"Ctrl+Delete", Qt::Key_Delete, Ctrl, false, person, {fkClear}},
        {"Enter on an activity", Qt::Key_Return, Qt::NoModifier, false, activity, {fkEditActivity}},
        {"Enter elsewhere", Qt::Key_Return, Qt::NoModifier, false, person, {}},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row by name.
    // All input is passed as arguments, so the rows do not depend on their order.
    for (const Case& c : cases)
        EXPECT_EQ(FinderKeyFor(c.Key, c.Mods, c.Level3, c.State), c.Expected) << c.Name;
}

} // namespace

} // namespace FinderKeysTestFile
