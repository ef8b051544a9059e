#pragma once
// The main window's use of its tray icon: the queue colour on the icon and the hint text.

#include <QString>

class TTrayIcon;

// The program's title in boxes, the tray and the sound scheme.
inline constexpr const char* ProgramTitle = "Ixo Vazad";

// The icon's lists and state for the queue status window's colour ("none", "yellow", any other
// is red). Nothing changes unless TrayQInfo ("tray_q_info") is on; a red queue animates with
// Flash ("tray_q_info_flsh") on. The icon must hold the normal pictures as Icons and the
// alternating ones as AnimateIcons.
void UpdateTrayIconDomainStatus(TTrayIcon& Tray, const QString& Col, bool TrayQInfo, bool Flash);
// The normal picture, no animation.
void ResetTrayIcon(TTrayIcon& Tray);
// "Ixo Vazad" CR "Status: " status CR "Work level: " level; empty without a work level (the
// hint then stays as it is).
QString TrayHintText(const QString& StatusText, const QString& WorkLevelName);
