// A short self-check of the foundation, run by scripts/demo: each line shows one unit at work
// and the program fails when a result is not what the unit must give.
#include "IxoVersion.h"
#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/QxUtilsU.h"
#include "QxCommon/SysUtilsU.h"
#include "QxCommon/md5.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "Ixo foundation " << IXO_VERSION_STRING << " self-check\n";

    int failures = 0;
    // Compares as text and counts a mismatch without stopping, so the later units still run; the
    // count decides the closing line and the exit code.
    auto check = [&](const char* what, const QString& got, const QString& want) {
        const bool ok = got == want;
        failures += ok ? 0 : 1;
        out << (ok ? "  ok    " : "  FAIL  ") << what << ": \"" << got << "\"";
        if (!ok)
            out << " (expected \"" << want << "\")";
        out << "\n";
    };

    // One second before midnight on a leap day, so an error in the leap rule or in rounding the
    // time would show in the text.
    const TDateTime when = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 0);
    check("Format", Format(QStringLiteral("%s has %d contacts (%.1f%%)"), {QStringLiteral("agent1"), 12, 37.5}),
          QStringLiteral("agent1 has 12 contacts (37.5%)"));
    check("FormatDateTime", FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), when),
          QStringLiteral("2024-02-29 23:59:59"));
    // Reads the text into a TDateTime and writes it back, so both directions have to agree.
    check("DB date-time form", TQxDateTime::DateTimeToDBDateTime(TQxDateTime::DBDateTimeToDateTime(
                                   QStringLiteral("20240229 23:59:59"))),
          QStringLiteral("20240229 23:59:59"));
    // 90000 seconds are 25 hours; the hours run on past 24.
    check("FormatDuration", FormatDuration(0, true, 90000), QStringLiteral("25:00:00"));
    check("MD5 of \"abc\"", TMD5::CreateKey(QByteArrayLiteral("abc")),
          QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // Latin-1 gives one byte for each of these letters; UTF-8 would give two and thus another
    // digest.
    check("MD5 of Latin-1 \"\u00e5\u00e4\u00f6\"", TMD5::CreateKey(QStringLiteral("\u00e5\u00e4\u00f6").toLatin1()),
          QStringLiteral("bc2d3829bdb7824cfec251d190189d65"));

    out << (failures == 0 ? "ok\n" : "self-check FAILED\n");
    return failures == 0 ? 0 : 1;
}
