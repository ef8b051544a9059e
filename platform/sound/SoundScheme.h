#pragma once
// The user's sound scheme in the registry stand-in. On Windows every profile starts with
// "AppEvents\EventLabels" and "AppEvents\Schemes\Apps"; a fresh hive here has neither, and a
// program that registers its sound events only where those keys exist would never ring. The entry
// routine calls EnsureUserSoundScheme once at start.

// Makes "AppEvents\EventLabels", "AppEvents\Schemes\Apps" and "AppEvents\Schemes\Apps\.Default"
// under HKEY_CURRENT_USER when "AppEvents" is missing; an existing "AppEvents" is left as the user
// has it. True when the keys were made; false when nothing was to be done or the hive cannot be
// written.
bool EnsureUserSoundScheme();
