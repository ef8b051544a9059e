#pragma once
// The web browsers installed here, read from their desktop entries: what Windows lists under
// "SOFTWARE\Clients\StartMenuInternet" and a Linux desktop does not have. Firefox reads as
// "Mozilla Firefox", Chromium and Chrome as "Google Chrome" (the names the programs know).

#include <QList>
#include <QString>

struct TDesktopBrowser {
    QString Name;    // "Mozilla Firefox" or "Google Chrome"
    QString Command; // the entry's command line without its field codes
};

// The browsers of the entries in $XDG_DATA_HOME/applications and each $XDG_DATA_DIRS
// "applications" folder, the first entry of each browser winning; one per name.
QList<TDesktopBrowser> InstalledDesktopBrowsers();
