#pragma once
// Fills the main window's panel factories with the panels of the agent's figures and campaigns:
// statistics, status overview, dialer campaign. A kind that already has a factory (a test's) is
// left as it is.

void RegisterCampaignPanels();
