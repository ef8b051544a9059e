// Fuzz target of the date readers: date texts come from the server, from settings files and from
// users. The input is "pattern\ntext"; without a line break a pattern is picked from the
// formats the programs use and the whole input is the text. Nothing may crash, hang or overflow:
// a text is either read or refused with EConvertError.
#include "QxCommon/ScanDateTimeU.h"
#include "QxCommon/SysUtilsU.h"
#include "QxCommon/SystemU.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>

namespace {

const char* const Patterns[] = {
    "yyyy/mm/dd hh:nn:ss.zzz", "dd/mm/yyyy", "h:nn am/pm", "hh:nn:ss a/p", "dd mmmm yyyy",
    "ddd dd mmm yy", "dddd dd/mm/yyyy", "dddddd", "ddddd t", "c", "yyyyyyyyyy", "h:n:s.z ampm",
    "\"quoted\" yyyy 'single' mm",
};

void Use(TDateTime Value, const QString& Pattern, const TFormatSettings& Settings)
{
    // A value read is one that the writer can write again.
    if (std::isfinite(Value) && std::fabs(Value) < 3e6)
        FormatDateTime(Pattern, Value, Settings);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    QString pattern;
    QString text;
    const qsizetype nl = input.indexOf(QLatin1Char('\n'));
    if (nl >= 0) {
        pattern = input.left(nl);
        text = input.mid(nl + 1);
    } else {
        pattern = QString::fromLatin1(Patterns[(Size ? Data[0] : 0) % std::size(Patterns)]);
        text = input;
    }
    // Patterns are ours, not outside input; a long one only slows the fuzzer down.
    if (pattern.size() > 64)
        return 0;

    TFormatSettings settings = TFormatSettings::Fixed();
    try {
        Use(ScanDateTimeEx(pattern, text, settings, 1), pattern, settings);
    } catch (const EConvertError&) {
    }
    TDateTime value = 0;
    if (TryStrToDateTime(text, value, settings))
        Use(value, pattern, settings);
    if (TryStrToDate(text, value, settings))
        Use(value, pattern, settings);
    if (TryStrToTime(text, value, settings))
        Use(value, pattern, settings);
    // The same text read with the pattern as the short date format.
    settings.ShortDateFormat = pattern;
    if (TryStrToDateTime(text, value, settings))
        Use(value, pattern, settings);
    return 0;
}
