#pragma once
// The options every program answers alike before it starts: "--help" prints the usage and
// "--version" the program's name and version, both on standard output, and the program ends with
// exit code 0. Words that are none of the program's own options are named on standard error; the
// program then starts as it would have.

#include <QStringList>

#include <optional>

struct TProgramUsage {
    const char* Program;     // the command's name, "vazad"
    const char* Title;       // "Ixo Vazad"
    const char* Description; // one line: what the program is
    const char* Synopsis;    // the usage line's arguments
    const char* Options;     // the program's own options, one per line, already indented
};

// The exit code when Args (the program name first) ask for the help or the version, which are
// printed; nullopt when the program is to start.
std::optional<int> AnswerStandardOptions(const QStringList& Args, const TProgramUsage& Usage);
// The same from main's arguments, before any application object exists.
std::optional<int> AnswerStandardOptions(int Argc, char** Argv, const TProgramUsage& Usage);

// "<program>: unknown option '<word>' (see <program> --help)" on standard error for each word.
void ReportUnknownOptions(const char* Program, const QStringList& Unknown);
