#pragma once
// The command line every program reads alike before anything starts (no display, no settings
// needed): "-h" and "--help" print the usage and "--version" the program's name and version, both
// on standard output, and the program ends with exit code 0; a word that is none of the program's
// options nor of Qt's own (those the application object takes out: -platform, -display, -style,
// -session, ...) is named on standard error and the program ends with exit code 2, and so is an
// option that takes a value and has none.

#include <QStringList>

#include <functional>
#include <optional>

struct TProgramUsage {
    const char* Program;     // the command's name, "vazad"
    const char* Title;       // "Ixo Vazad"
    const char* Description; // one line: what the program is
    const char* Synopsis;    // the usage line's arguments
    const char* Options;     // the program's own options, one per line, already indented
};

// The program's unknown words among Words (the arguments without the program's name and without
// Qt's options).
using TUnknownOptions = std::function<QStringList(const QStringList& Words)>;
// The program's options among Words that take a value and have none.
using TOptionsWithoutValue = std::function<QStringList(const QStringList& Words)>;

// The exit code when Args (the program name first) ask for the help or the version, which are
// printed, or hold an unknown option or an option without its value, which are named; nullopt
// when the program is to start.
std::optional<int> AnswerCommandLine(const QStringList& Args, const TProgramUsage& Usage, const TUnknownOptions& Unknown,
                                     const TOptionsWithoutValue& WithoutValue = {});
// The same from main's arguments, before any application object exists.
std::optional<int> AnswerCommandLine(int Argc, char** Argv, const TProgramUsage& Usage, const TUnknownOptions& Unknown,
                                     const TOptionsWithoutValue& WithoutValue = {});

// Args (without the program's name) without Qt's own options and their values.
QStringList WithoutQtOptions(const QStringList& Args);

// "<program>: unknown option '<word>' (see <program> --help)" on standard error for each word.
void ReportUnknownOptions(const char* Program, const QStringList& Unknown);
// "<program>: option '<word>' needs a value (see <program> --help)" on standard error for each.
void ReportOptionsWithoutValue(const char* Program, const QStringList& Options);
