#pragma once
// Fills the main window's factories with this room's panels: a domain's waiting list, the merged
// waiting list and the login-specific queues.

void RegisterWaitingListPanels();
