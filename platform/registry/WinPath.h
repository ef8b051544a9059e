#pragma once
// Windows paths in settings, on Linux. Settings written for Windows hold paths such as
// "%APPDATA%\Ixo\Logs" or "C:\Logs"; this is the one place that says what they mean here:
//   - "%VAR%" is the environment variable VAR; APPDATA, when not set, is $XDG_DATA_HOME
//     (default ~/.local/share);
//   - a leading drive ("C:") is dropped, so the path is taken from the root;
//   - "\" becomes "/" when the path is used to reach a file (the stored text keeps its form).

#include <QList>
#include <QPair>
#include <QString>

// The environment as the settings see it: the process environment in its own order, and
// "APPDATA", when missing or empty, supplied last (see above).
QList<QPair<QString, QString>> WinEnvironment();
// The value of an environment variable as the settings see it; empty when unset. The name
// matches exactly first, then ignoring case (Windows names ignore it).
QString WinGetEnvironmentVariable(const QString& Name);
// Replaces each "%VAR%" whose variable is set; others stay as they are.
QString ExpandWinEnvironmentStrings(const QString& Text);
// The local file path of a path in the Windows form (variables expanded, drive dropped,
// backslashes turned into slashes). A path already in the local form comes back unchanged.
QString WinPathToLocal(const QString& Path);
// An absolute Linux path a file can have: begins with "/", no NUL character, no name longer
// than 255 bytes, 4095 bytes at most.
bool ValidLocalFileName(const QString& Path);
