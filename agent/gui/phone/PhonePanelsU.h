#pragma once
// Fills the main window's factories with this room's panels: the DTMF pad and the SMS panel.

void RegisterPhonePanels();
