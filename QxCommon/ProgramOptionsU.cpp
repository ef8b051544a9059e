/*
 * Decides from the command line whether a program starts or ends at once, and with which exit
 * code. The overload for main's arguments converts them and hands them to the one for a string
 * list. That one looks for help and version first, then takes out Qt's words and passes the rest
 * to the program's two callbacks. What the callbacks return is printed as errors; an empty result
 * means that the program may start.
 */
#include "QxCommon/ProgramOptionsU.h"

#include "IxoVersion.h"

#include <cstdio>

namespace {

// Qt's options as QGuiApplication, QApplication and the X11 platform read them, with one dash or
// two: those that take the next word, those that stand alone, and those written "-name=value".
const char* const QtOptionsWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                          "geometry", "qwindowtitle", "title", "qwindowicon", "icon", "session",
                                          "display", "name", "style", "stylesheet"};
const char* const QtSwitches[] = {"reverse", "widgetcount", "sync", "nograb", "dograb"};
// Matched as prefixes, so the equals sign belongs to the entry: "-style=x" takes one word, while
// "-style x" matches the first table and takes two.
const char* const QtOptionsWithEquals[] = {"style=", "stylesheet=", "qmljsdebugger=", "session="};

// How many words a Qt option at Word takes (1 or 2); 0 when it is none of Qt's.
int QtOptionWords(const QString& Word)
{
    if (!Word.startsWith(QLatin1Char('-')))
        return 0;
    const QString name = Word.mid(Word.startsWith(QLatin1String("--")) ? 2 : 1);
    for (const char* o : QtOptionsWithValue)
        if (name == QLatin1String(o))
            return 2;
    for (const char* o : QtSwitches)
        if (name == QLatin1String(o))
            return 1;
    for (const char* o : QtOptionsWithEquals)
        if (name.startsWith(QLatin1String(o)))
            return 1;
    return 0;
}

} // namespace

QStringList WithoutQtOptions(const QStringList& Args)
{
    QStringList words;
    for (int i = 0; i < Args.size(); ++i) {
        const int n = QtOptionWords(Args[i]);
        // For an option with a value n is 2, so i moves onto the value and the loop steps past it:
        // "-platform", "offscreen", "-x" leaves "-x". An option at the very end just ends the
        // loop.
        if (n == 0)
            words << Args[i];
        else
            i += n - 1;
    }
    return words;
}

std::optional<int> AnswerCommandLine(const QStringList& Args, const TProgramUsage& Usage, const TUnknownOptions& Unknown,
                                     const TOptionsWithoutValue& WithoutValue)
{
    // Runs over the unfiltered arguments, so help or version is answered even beside unknown
    // options; whichever stands first wins.
    for (int i = 1; i < Args.size(); ++i) {
        if (Args[i] == QLatin1String("--help") || Args[i] == QLatin1String("-h")) {
            // Synopsis must not be null, as its first character is read; an empty one also drops
            // the space. Options has to end with a line break, because the help line follows it
            // directly.
            std::printf("Usage: %s%s%s\n%s, %s\n\nOptions:\n%s  -h, --help      print this help and exit\n"
                        "  --version       print the version and exit\n",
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
    const QStringList words = WithoutQtOptions(Args.mid(1));
    // Calling an empty std::function would throw, so a missing callback counts as no complaints.
    const QStringList unknown = Unknown ? Unknown(words) : QStringList();
    const QStringList withoutValue = WithoutValue ? WithoutValue(words) : QStringList();
    // Both lists are gathered before anything is printed, so one run names the errors of both
    // kinds.
    if (!unknown.isEmpty() || !withoutValue.isEmpty()) {
        ReportUnknownOptions(Usage.Program, unknown);
        ReportOptionsWithoutValue(Usage.Program, withoutValue);
        return 2;
    }
    return std::nullopt;
}

std::optional<int> AnswerCommandLine(int Argc, char** Argv, const TProgramUsage& Usage, const TUnknownOptions& Unknown,
                                     const TOptionsWithoutValue& WithoutValue)
{
    QStringList args;
    // fromLocal8Bit works without an application object, which does not exist yet at this point.
    for (int i = 0; i < Argc; ++i)
        args << QString::fromLocal8Bit(Argv[i]);
    return AnswerCommandLine(args, Usage, Unknown, WithoutValue);
}

void ReportUnknownOptions(const char* Program, const QStringList& Unknown)
{
    for (const QString& w : Unknown)
        std::fprintf(stderr, "%s: unknown option '%s' (see %s --help)\n", Program, qPrintable(w), Program);
    std::fflush(stderr);
}

void ReportOptionsWithoutValue(const char* Program, const QStringList& Options)
{
    for (const QString& w : Options)
        std::fprintf(stderr, "%s: option '%s' needs a value (see %s --help)\n", Program, qPrintable(w), Program);
    std::fflush(stderr);
}
