#include "agent/gui/waitinglists/WaitingListCoreU.h"

#include <QStringList>
#include <QTimeZone>

QDateTime ParseScheduledTime(const QString& Text)
{
    // Wall-clock time read as UTC: no time-zone look-up per contact.
    const QString t = Text.trimmed();
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return {};
    if (t.size() == 10)
        return QDateTime(d, QTime(0, 0), Qt::UTC);
    const QTime tm = t.size() == 19 && t.at(10) == QLatin1Char(' ') ? QTime::fromString(t.mid(11), QStringLiteral("HH:mm:ss"))
                                                                     : QTime();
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
    if (SortedDescendingOnCol && !CtrlOnly) {
        o.Allow = false;
        o.RestoreArrival = true;
    }
    if (o.Allow && CtrlOnly) {
        o.SetAutoSort = true;
        o.NewAutoSort = !(SortColumn && AutoSort);
        if (SortColumn)
            o.Allow = false;
    }
    return o;
}

QString WrapHintText(const QString& Text, int Width)
{
    QStringList out;
    const QStringList lines = Text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        QString rest = line;
        while (rest.size() > Width) {
            qsizetype cut = -1;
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
