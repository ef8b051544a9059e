/*
 * Turns texts, times and click states into plain results and keeps nothing between calls, so the
 * panels can use it from painting, timers and mouse handling alike. Times are compared as
 * wall-clock values without a zone. Functions that decide about a click only say what shall
 * happen; carrying it out is the caller's part.
 */
#include "agent/gui/waitinglists/WaitingListCoreU.h"

#include <QStringList>
#include <QTimeZone>

namespace {

// The number the Count digits at Pos make; -1 when one of them is no digit.
int Digits(const QString& Text, qsizetype Pos, int Count)
{
    int n = 0;
    for (qsizetype i = Pos; i < Pos + Count; ++i) {
        // There is no range check here: the caller makes sure that the text reaches to Pos +
        // Count, as ParseScheduledTime does by its length test.
        const char16_t c = Text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

} // namespace

QDateTime ParseScheduledTime(const QString& Text)
{
    // "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss", read by hand (every contact each tick), as a
    // wall-clock time read as UTC: no time-zone look-up per contact.
    const QString t = Text.trimmed();
    if ((t.size() != 10 && t.size() != 19) || t.at(4) != QLatin1Char('-') || t.at(7) != QLatin1Char('-'))
        return {};
    // A character that is no digit makes its number -1. QDate refuses that as a month or day but
    // accepts it as a year, so the year is tested on its own.
    const QDate d(Digits(t, 0, 4), Digits(t, 5, 2), Digits(t, 8, 2));
    if (!d.isValid() || Digits(t, 0, 4) < 0)
        return {};
    if (t.size() == 10)
        return QDateTime(d, QTime(0, 0), Qt::UTC);
    if (t.at(10) != QLatin1Char(' ') || t.at(13) != QLatin1Char(':') || t.at(16) != QLatin1Char(':'))
        return {};
    // Out-of-range parts are left to QTime, so "24:00:00" makes the whole text invalid.
    const int h = Digits(t, 11, 2), m = Digits(t, 14, 2), s = Digits(t, 17, 2);
    const QTime tm = h < 0 || m < 0 || s < 0 ? QTime() : QTime(h, m, s);
    return tm.isValid() ? QDateTime(d, tm, Qt::UTC) : QDateTime();
}

quint32 ComputeWaitingColour(const QString& Scheduled, const QDateTime& Now, int Threshold1, int Threshold2,
                             bool* Invalid)
{
    if (Invalid)
        *Invalid = false;
    if (Scheduled.isEmpty())
        return WLColourNone;
    const QDateTime at = ParseScheduledTime(Scheduled);
    if (!at.isValid()) {
        if (Invalid)
            *Invalid = true;
        return WLColourNone;
    }
    // Both as wall-clock times.
    const QDateTime now = Now.timeSpec() == Qt::UTC ? Now : QDateTime(Now.date(), Now.time(), Qt::UTC);
    if (at > now)
        return WLColourNone;
    // With thresholds 60 and 120 an age of 59 seconds is green, 60 is yellow and 120 is red. With
    // both at 0 a contact is red as soon as it is due.
    const qint64 s = at.secsTo(now);
    if (s < Threshold1)
        return WLColourGreen;
    if (s < Threshold2)
        return WLColourYellow;
    return WLColourRed;
}

QString WaitingListCaption(const QString& Title, int NewCount)
{
    return NewCount > 0 ? QStringLiteral("%1 (%2)").arg(Title).arg(NewCount) : Title;
}

// "name:1;0" gives the key "name", ascending, no automatic sorting. A text without a colon is
// taken as a key with Forward false, whatever the struct's default says. An empty text gives an
// empty key, which callers take as "not sorted".
TWLSortState ParseSortState(const QString& Text)
{
    TWLSortState s;
    const qsizetype colon = Text.indexOf(QLatin1Char(':'));
    s.Key = colon < 0 ? Text : Text.left(colon);
    const QString rest = colon < 0 ? QString() : Text.mid(colon + 1);
    const qsizetype semi = rest.indexOf(QLatin1Char(';'));
    s.Forward = (semi < 0 ? rest : rest.left(semi)) == QLatin1String("1");
    s.AutoSort = semi >= 0 && rest.mid(semi + 1) == QLatin1String("1");
    return s;
}

// When the grid is not sorted, the automatic flag is dropped along with the key.
QString FormatSortState(bool Sorted, const QString& Key, bool Forward, bool AutoSort)
{
    if (!Sorted || Key.isEmpty())
        return QString();
    return QStringLiteral("%1:%2;%3").arg(Key, Forward ? QStringLiteral("1") : QStringLiteral("0"),
                                          AutoSort ? QStringLiteral("1") : QStringLiteral("0"));
}

THeaderClickOutcome HeaderClickOutcome(bool Down, bool PreviewColumn, bool SortedDescendingOnCol, bool SortColumn,
                                       bool CtrlOnly, bool AutoSort)
{
    THeaderClickOutcome o;
    if (Down) {
        o.Allow = !PreviewColumn;
        return o;
    }
    // Refusing the click keeps the grid from sorting the column ascending again, so the cycle is
    // ascending, descending, arrival order.
    if (SortedDescendingOnCol && !CtrlOnly) {
        o.Allow = false;
        o.RestoreArrival = true;
    }
    if (o.Allow && CtrlOnly) {
        o.SetAutoSort = true;
        // Ctrl+click on the sorted column flips automatic sorting and leaves the order alone; on
        // another column it turns it on and lets the sort go ahead.
        o.NewAutoSort = !(SortColumn && AutoSort);
        if (SortColumn)
            o.Allow = false;
    }
    return o;
}

// Width must be at least 1, since a cut of 0 would never shorten the rest. At width 5 "ab cdef"
// becomes "ab" and "cdef".
QString WrapHintText(const QString& Text, int Width)
{
    QStringList out;
    const QStringList lines = Text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        QString rest = line;
        while (rest.size() > Width) {
            qsizetype cut = -1;
            // Starts at Width itself, so a line may fill the width exactly when a space follows
            // it. A hyphen stays at the end of its line, while the blanks at a break are removed.
            for (qsizetype i = Width; i > 0; --i) {
                const QChar c = rest.at(i);
                const QChar p = rest.at(i - 1);
                if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
                    cut = i;
                    break;
                }
                if (p == QLatin1Char('-')) {
                    cut = i;
                    break;
                }
            }
            if (cut <= 0)
                cut = Width;
            out << rest.left(cut);
            rest = rest.mid(cut);
            while (rest.startsWith(QLatin1Char(' ')) || rest.startsWith(QLatin1Char('\t')))
                rest.remove(0, 1);
        }
        out << rest;
    }
    return out.join(QLatin1Char('\n'));
}
