#include "QxCommon/ProgramOptionsU.h"

#include "IxoVersion.h"

#include <cstdio>

std::optional<int> AnswerStandardOptions(const QStringList& Args, const TProgramUsage& Usage)
{
    for (int i = 1; i < Args.size(); ++i) {
        if (Args[i] == QLatin1String("--help")) {
            std::printf("Usage: %s%s%s\n%s, %s\n\nOptions:\n%s  --help      print this help and exit\n"
                        "  --version   print the version and exit\n",
                        Usage.Program, *Usage.Synopsis ? " " : "", Usage.Synopsis, Usage.Title,
                        Usage.Description, Usage.Options);
            std::fflush(stdout);
            return 0;
        }
        if (Args[i] == QLatin1String("--version")) {
            std::printf("%s (%s) %s\n", Usage.Program, Usage.Title, IXO_VERSION_STRING);
            std::fflush(stdout);
            return 0;
        }
    }
    return std::nullopt;
}

std::optional<int> AnswerStandardOptions(int Argc, char** Argv, const TProgramUsage& Usage)
{
    QStringList args;
    for (int i = 0; i < Argc; ++i)
        args << QString::fromLocal8Bit(Argv[i]);
    return AnswerStandardOptions(args, Usage);
}

void ReportUnknownOptions(const char* Program, const QStringList& Unknown)
{
    for (const QString& w : Unknown)
        std::fprintf(stderr, "%s: unknown option '%s' (see %s --help)\n", Program, qPrintable(w), Program);
}
