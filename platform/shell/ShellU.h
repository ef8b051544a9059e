#pragma once
// Opening files and links with the desktop. Nothing here builds a command line: links go to the
// desktop's URL handling, local files by their path. Only http, https and mailto links ("www."
// names as http) and local files are opened; a local file that would run as a program is opened only when the user
// agrees (through the confirmation set with SetConfirmRunProgram).

#include <QString>
#include <QUrl>

#include <functional>

// The desktop side of opening. The default opens through QDesktopServices and offers the
// desktop portal's program chooser for Open With; tests install a recording one.
class IShellOpener {
public:
    virtual ~IShellOpener() = default;
    // Opens Url with its associated program; false when the desktop reports failure.
    virtual bool Open(const QUrl& Url) = 0;
    // Lets the user choose the program that opens Url; false when that cannot be offered.
    virtual bool OpenWith(const QUrl& Url) = 0;
};

// Installs Opener (not owned); nullptr restores the desktop's.
void SetShellOpener(IShellOpener* Opener);
IShellOpener& ShellOpener();

// Asked before a local file that would run as a program is opened; true lets it open. Without
// a confirmation such files are refused.
using TConfirmRunProgram = std::function<bool(const QString& FileName)>;
void SetConfirmRunProgram(TConfirmRunProgram Confirm);

// What a name given to the shell routines stands for.
enum class TShellTarget {
    Refused,      // empty, malformed, or a scheme other than http, https, mailto and file
    Link,         // an http, https or mailto link
    LocalFile,    // a local file or folder
    LocalProgram, // a local file that would run as a program when opened
};

// Classifies FileName (a link, a file: URL or a local path) and gives the URL to open.
TShellTarget ClassifyShellTarget(const QString& FileName, QUrl& Url);

// Verb 0 "open" (with the associated program) or 1 "openas" (the Open With choice). Returns
// whether the desktop accepted it; false for a refused name or a declined program.
bool ShellExecuteVerb(const QString& FileName, int Verb);

// Opens FileName with its associated program, or with the Open With choice when ChooseProgram
// or when opening fails. Returns whether one of them was accepted.
bool ShellOpenFile(const QString& FileName, bool ChooseProgram);
