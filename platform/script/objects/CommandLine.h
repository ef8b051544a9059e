#pragma once
// Command lines of the rule scripts (WScript.Shell's Run and Exec, Shell.Application's
// ShellExecute), split the way Windows splits them, and started without any shell.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace script {

class TScriptControl;

struct TCommandLine {
    QString Program;
    QStringList Arguments;
};

// The program is the first token (a quoted run, else up to the first blank); the rest splits by
// the C runtime's rules: 2n backslashes before a quote give n and toggle quoting, 2n+1 give n
// and a literal quote, "" inside quotes is a quote, other backslashes are literal.
TCommandLine SplitWinCommandLine(const QString& Text);
// Splits arguments only (the part after the program).
QStringList SplitWinArguments(const QString& Text);

// A URL as it may be logged: scheme, host and path, nothing of the query, fragment or user.
QString LoggableUrl(const QUrl& Url);

// Runs a command line for a script: variables expanded; a whole-command http, https, mailto or
// file URL, or a program naming an existing file that is no program (or a folder), opens with
// the desktop's opener; another program starts without a shell. Wait: its exit code (128 +
// signal after a crash); at the run's deadline the run is stopped and the program left running.
// No wait: 0. Failures raise through the control (5, -2147024894).
int RunCommandLine(const QString& Command, bool Wait, TScriptControl& Control, const QString& WorkingDir = QString());

} // namespace script
