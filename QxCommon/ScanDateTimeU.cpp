/*
 * Walks a pattern and an input text side by side and turns what matches into a date-time.
 * ScanDateTimeEx builds one scanner per call; its Run starts Scan on the pattern, and Scan
 * re-enters itself through Nested for letters that stand for a whole format of the settings.
 * Nested scans share the input position and the collected parts, so they carry on where the outer
 * scan stood, while the last letter and the open quote belong to one scan alone. Date parts are
 * stored, a later one replacing an earlier one, whereas time parts are summed. A mismatch leaves
 * by exception, so no partial result is returned.
 */
#include "QxCommon/ScanDateTimeU.h"

#include <QDate>

#include <algorithm>

namespace {

// Good for a single Run: the position and the collected parts are set up at construction and not
// reset afterwards.
class TDateTimeScanner {
public:
    TDateTimeScanner(const QString& S, const TFormatSettings& F, int StartPos) : FS(S), FF(F), FPos(StartPos) {}

    TDateTime Run(const QString& Pattern)
    {
        Scan(Pattern, 0, 0);
        TDateTime result = FTime;
        // The date counts only when year, month and day were all read as non-zero. A pattern such
        // as "hh:nn" therefore gives a bare time, and "yyyy-mm" drops the year and month it has
        // read.
        if (FYear > 0 && FMonth > 0 && FDay > 0)
            result += EncodeDate(FYear, FMonth, FDay);
        return result;
    }

private:
    // References, not copies: the text and the settings must outlive the scanner, which holds here
    // because it is a local of ScanDateTimeEx.
    const QString& FS;
    const TFormatSettings& FF;
    int FPos; // 1-based into FS
    int FYear = 0;
    int FMonth = 0;
    int FDay = 0;
    TDateTime FTime = 0;

    bool AtEnd() const { return FPos > FS.size(); }
    // Gives a null character outside the text, so callers may compare without testing for the end
    // first.
    QChar Cur() const { return AtEnd() || FPos < 1 ? QChar() : FS[FPos - 1]; }
    // Empty outside the text, so that a mismatch message shows "" there instead of a NUL
    // character.
    QString CurText() const { return AtEnd() || FPos < 1 ? QString() : QString(FS[FPos - 1]); }

    [[noreturn]] void Mismatch(QChar Expected, int PatternPos) const
    {
        throw EConvertError(QStringLiteral("Mismatch char \"%1\" <> \"%2\" at pattern position %3, string position %4.")
                                .arg(CurText(), QString(Expected))
                                .arg(PatternPos)
                                .arg(FPos));
    }

    [[noreturn]] void NoValue(int PatternPos) const
    {
        throw EConvertError(QStringLiteral("Can't match any allowed value at pattern position %1, string position %2.")
                                .arg(PatternPos)
                                .arg(FPos));
    }

    void Expect(QChar Expected, int PatternPos)
    {
        // The null test is needed because Cur is null at the end of the text: a null separator in
        // the settings would otherwise match there and push the position further out.
        if (Expected.isNull() || Cur() != Expected)
            Mismatch(Expected, PatternPos);
        ++FPos;
    }

    // Takes digits greedily up to MaxDigits and accepts fewer, but not none. The limit is what
    // splits unseparated fields: "yyyymmdd" on "20240315" reads 2024, 03 and 15.
    int ReadDigits(QChar Letter, int MaxDigits)
    {
        int value = 0;
        int count = 0;
        // Nine digits at most: more overflow an int, and no date part has that many.
        while (count < std::min(MaxDigits, 9) && !AtEnd() && Cur() >= QLatin1Char('0') && Cur() <= QLatin1Char('9')) {
            value = value * 10 + (Cur().unicode() - '0');
            ++FPos;
            ++count;
        }
        if (count == 0)
            throw EConvertError(QStringLiteral("Pattern mismatch char \"%1\" at position %2.").arg(QString(Letter)).arg(FPos));
        return value;
    }

    // The 1-based index of the first name that S holds at the position, ignoring case.
    template <std::size_t N>
    int MatchName(const std::array<QString, N>& Names, int& Length) const
    {
        for (std::size_t i = 0; i < N; ++i) {
            const QString& name = Names[i];
            // An empty name would equal the empty piece cut from the text and so match at any
            // position.
            if (name.isEmpty())
                continue;
            // Compares just as many characters as the name has. The first hit wins, so a name that
            // begins a later, longer one hides it.
            if (QStringView(FS).mid(FPos - 1).left(name.size()).compare(name, Qt::CaseInsensitive) == 0) {
                Length = static_cast<int>(name.size());
                return static_cast<int>(i) + 1;
            }
        }
        return 0;
    }

    bool StartsWith(const QString& Text, Qt::CaseSensitivity Cs) const
    {
        // An empty text counts as absent; startsWith alone would report it as found everywhere.
        return !Text.isEmpty() && QStringView(FS).mid(FPos - 1).startsWith(Text, Cs);
    }

    // A run of letters that names no field (too many D, M or T) is text to be matched as it
    // stands, all of it, so the scan moves on.
    void LiteralRun(const QString& Pattern, int& p, int Run, int Offset)
    {
        // Letters are compared as written, case included. The end of the text needs no test here,
        // since Expect raises there.
        for (int i = 0; i < Run; ++i, ++p)
            Expect(Pattern[p], p + 1 + Offset);
    }

    void Scan(const QString& Pattern, int Offset, int Depth)
    {
        const int n = Pattern.size();
        int p = 0;
        QChar last = QLatin1Char(' ');
        QChar quote;
        // Stops when either side runs out. Text left over after the pattern is accepted unread;
        // pattern left over is judged after the loop.
        while (!AtEnd() && p < n) {
            const QChar written = Pattern[p];
            // Only a to z are folded, so field letters work in either case; the literal branches
            // use the character as written.
            const QChar c = (written >= QLatin1Char('a') && written <= QLatin1Char('z')) ? QChar(written.unicode() - 32)
                                                                                         : written;
            // Taken before p moves on. Nested gets where - 1 as its offset, so an error inside a
            // settings format is reported from the position of the letter that named it: for
            // "ddddd" at position 4, the format's first character is reported as 4.
            const int where = p + 1 + Offset;
            int run = 1;
            while (p + run < n && Pattern[p + run].toUpper() == c && c.isLetter())
                ++run;

            // Inside quotes field letters and separators are plain text, and so is the other kind
            // of quote. This must come before the switch, which would read them as fields.
            if (!quote.isNull()) {
                if (written == quote)
                    quote = QChar();
                else
                    Expect(written, where);
                ++p;
                continue;
            }

            switch (c.unicode()) {
            case '"':
            case '\'':
                // The opening quote also becomes the last character seen, so an M after hh and a
                // quoted text is a month, not minutes.
                quote = written;
                ++p;
                break;
            case '\t':
                // A tab in the pattern stands for any number of blanks and line ends in the text,
                // including none.
                while (!AtEnd() && (Cur() == QLatin1Char('\n') || Cur() == QLatin1Char('\r') || Cur() == QLatin1Char(' ')))
                    ++FPos;
                ++p;
                break;
            case '/':
                Expect(FF.DateSeparator, where);
                ++p;
                break;
            case ':':
                Expect(FF.TimeSeparator, where);
                ++p;
                continue; // the last letter stays, so "hh:mm" reads minutes
            case '?':
                ++FPos;
                ++p;
                break;
            case 'M':
                // M means minutes only directly after H or with colons between. In "hh:mm" it
                // reads minutes, but in "hh.mm" the dot has replaced the H and the month is read;
                // N reads minutes anywhere.
                if (last == QLatin1Char('H')) {
                    if (run > 2)
                        throw EConvertError(
                            QStringLiteral("mm in a sequence hh:mm is interpreted as minutes. No longer versions allowed! (Position : %1).")
                                .arg(where));
                    p += run;
                    FTime += ReadDigits(c, 2) / MinsPerDay;
                } else if (run <= 2) {
                    p += run;
                    FMonth = ReadDigits(c, 2);
                } else if (run <= 4) {
                    int len = 0;
                    const int m = run == 3 ? MatchName(FF.ShortMonthNames, len) : MatchName(FF.LongMonthNames, len);
                    if (m == 0)
                        NoValue(where);
                    FMonth = m;
                    FPos += len + 1;
                    p += len + 1;
                } else {
                    LiteralRun(Pattern, p, run, Offset);
                }
                break;
            case 'D':
                if (run <= 2) {
                    p += run;
                    FDay = ReadDigits(c, 2);
                } else if (run <= 4) {
                    int len = 0;
                    const int d = run == 3 ? MatchName(FF.ShortDayNames, len) : MatchName(FF.LongDayNames, len);
                    if (d == 0)
                        NoValue(where);
                    FDay = d;
                    FPos += len + 1;
                    p += len + 1;
                } else if (run <= 6) {
                    p += run;
                    Nested(run == 5 ? FF.ShortDateFormat : FF.LongDateFormat, where - 1, Depth);
                } else {
                    LiteralRun(Pattern, p, run, Offset);
                }
                break;
            case 'Y': {
                p += run;
                // The pattern sets the limit: "yy" on "2024" takes 20 and leaves 24 for what
                // follows.
                FYear = ReadDigits(c, run);
                // The run in the pattern decides, not the digits found: "yyyy" on "24" stays year
                // 24. For short runs the window places the year in the hundred years starting at
                // t. With current year 2030 and window 50, t is 1980 and the base 1900, so 85
                // gives 1985, while 75 gives 1975, which is below t and becomes 2075. A window of
                // 0 keeps the current century.
                if (run <= 2) {
                    const int t = QDate::currentDate().year() - FF.TwoDigitYearCenturyWindow;
                    FYear += t / 100 * 100;
                    if (FF.TwoDigitYearCenturyWindow != 0 && FYear < t)
                        FYear += 100;
                }
                break;
            }
            case 'H':
                p += run;
                FTime += ReadDigits(c, 2) / HoursPerDay;
                break;
            case 'N':
                p += run;
                FTime += ReadDigits(c, 2) / MinsPerDay;
                break;
            case 'S':
                p += run;
                FTime += ReadDigits(c, 2) / SecsPerDay;
                break;
            case 'Z':
                p += run;
                // The digits are a count of milliseconds, not a decimal fraction: "5" is 5 ms, not
                // half a second.
                FTime += ReadDigits(c, 3) / MSecsPerDay;
                break;
            case 'T':
                if (run <= 2) {
                    p += run;
                    Nested(run == 1 ? FF.ShortTimeFormat : FF.LongTimeFormat, where - 1, Depth);
                } else {
                    LiteralRun(Pattern, p, run, Offset);
                }
                break;
            case 'C':
                ++p;
                Nested(FF.ShortDateFormat, where - 1, Depth);
                // The time follows the date after a blank, and is absent at midnight.
                if (!AtEnd()) {
                    while (!AtEnd() && Cur() == QLatin1Char(' '))
                        ++FPos;
                    Nested(FF.LongTimeFormat, where - 1, Depth);
                }
                break;
            case 'A': {
                const QStringView rest = QStringView(Pattern).mid(p);
                if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
                    if (StartsWith(QStringLiteral("PM"), Qt::CaseInsensitive))
                        FTime += 0.5;
                    else if (!StartsWith(QStringLiteral("AM"), Qt::CaseInsensitive))
                        NoValue(where);
                    p += 5;
                    FPos += 2;
                } else if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
                    const QChar u = Cur().toUpper();
                    if (u == QLatin1Char('P'))
                        FTime += 0.5;
                    else if (u != QLatin1Char('A'))
                        NoValue(where);
                    p += 3;
                    FPos += 1;
                } else if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive)) {
                    if (StartsWith(FF.TimeAMString, Qt::CaseSensitive))
                        FPos += FF.TimeAMString.size();
                    else if (StartsWith(FF.TimePMString, Qt::CaseSensitive)) {
                        FTime += 0.5;
                        FPos += FF.TimePMString.size();
                    } else
                        NoValue(where);
                    p += 6;
                    FPos += 2;
                } else {
                    // An A that begins none of the three forms above is literal text.
                    Expect(written, where);
                    ++p;
                }
                break;
            }
            default:
                Expect(written, where);
                ++p;
                break;
            }
            last = c;
        }
        // Pattern left over means the text was too short, also in a nested scan. A tab as the
        // pattern's last character waives this, so optional trailing blanks may be missing. An
        // empty text thus fails for any other non-empty pattern.
        if (p < n && n > 0 && Pattern[n - 1] != QLatin1Char('\t'))
            throw EConvertError(
                QStringLiteral("Couldn't match entire pattern string. Input too short at pattern position %1.").arg(p + 1 + Offset));
    }

    // The formats of the settings hold no further nested forms that need reading; a second level
    // is not followed, so a format that names itself cannot loop.
    void Nested(const QString& Pattern, int Offset, int Depth)
    {
        // Run scans at depth 0, so forms are followed from depths 0 and 1. At depth 2 the call
        // returns without reading; the caller has already stepped over the letters.
        if (Depth >= 2)
            return;
        Scan(Pattern, Offset, Depth + 1);
    }
};

} // namespace

TDateTime ScanDateTime(const QString& Pattern, const QString& S)
{
    return ScanDateTimeEx(Pattern, S, FormatSettings(), 1);
}

// A StartPos beyond the end acts like an empty text. The caller does not learn where the scan
// stopped, so unread text after the match goes unnoticed.
TDateTime ScanDateTimeEx(const QString& Pattern, const QString& S, const TFormatSettings& Settings, int StartPos)
{
    TDateTimeScanner scanner(S, Settings, StartPos);
    return scanner.Run(Pattern);
}
