#pragma once
// The registration of the agent program's sound events in the user's sound scheme, run once at
// start: labels under "AppEvents\EventLabels", the program's events under
// "AppEvents\Schemes\Apps\Vazad" (an old "QxAgent" key moved there first), and a default sound
// file for the events that have one, never over a sound the user chose.

#include <QString>

#include <vector>

struct TSoundEvent {
    QString Alias;
    QString DisplayName;
    QString DefaultFile;  // file name in the program folder; empty: none
};

// "BriskoVIP", "BriskoAnnounceVLContact", "RingIn", "IxoDialogueNotification".
const std::vector<TSoundEvent>& ProgramSoundEvents();

// Registers the events; ProgramDir is the folder the default sound files are looked for in.
// Returns the notice to show when events were new (empty when none was, or when the user's
// profile has no sound scheme).
QString RegisterSoundEvents(const QString& AppTitle, const QString& ProgramDir);

// The main window's step: registers the events and shows the notice in the information dialog,
// also while the main window is hidden.
void SetUpSoundEvents(const QString& AppTitle, const QString& ProgramDir);
