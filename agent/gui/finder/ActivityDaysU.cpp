/*
 * Sorts a planned activity into one of three days and builds the texts shown for it. ActivityDay
 * tries the days in order and takes the first match, so an activity spanning several days appears
 * once, under the earliest. The caption and the day test share ActivityDayMoment and therefore
 * agree on what each day is.
 */
#include "agent/gui/finder/ActivityDaysU.h"

#include "QxCommon/SysUtilsU.h"

namespace
{

bool OnDateOf(TDateTime A, TDateTime Day)
{
    return DateOf(A) == DateOf(Day);
}

bool ListedOn(TDateTime Start, std::optional<TDateTime> Stop, TDateTime Day)
{
    // Comparing dates as well as moments keeps the whole day in: at 10:00, an activity starting at
    // 15:00 today is listed today, and so is one that stopped at 08:00.
    const bool started = OnDateOf(Start, Day) || Start <= Day;
    const bool notEnded = !Stop || OnDateOf(*Stop, Day) || *Stop >= Day;
    return started && notEnded;
}

} // namespace

TActivityDay ActivityDay(TDateTime Start, std::optional<TDateTime> Stop, TDateTime Now)
{
    for (TActivityDay d : {adToday, adTomorrow, adDayAfter})
        if (ListedOn(Start, Stop, ActivityDayMoment(d, Now)))
            return d;
    return adNone;
}

TDateTime ActivityDayMoment(TActivityDay Day, TDateTime Now)
{
    switch (Day) {
    case adTomorrow:
        // A TDateTime counts in days, so adding 1.0 keeps the time of day.
        return Now + 1.0;
    case adDayAfter:
        return Now + 2.0;
    default:
        return Now;
    }
}

QString ActivityDayCaption(TActivityDay Day, TDateTime Now)
{
    switch (Day) {
    case adToday:
        return QStringLiteral("Today");
    case adTomorrow:
        return QStringLiteral("Tomorrow");
    case adDayAfter: {
        QString name = FormatDateTime(QStringLiteral("dddd"), ActivityDayMoment(adDayAfter, Now));
        // An empty name has no first letter to change.
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        return name;
    }
    default:
        return QString();
    }
}

QString UntilFurtherNoticeText()
{
    return QStringLiteral("Until further notice");
}

QString FutureActivityText(const QString& Name, const QString& StartText, const QString& StopText)
{
    QString when;
    if (StartText.isEmpty() && StopText.isEmpty())
        when = UntilFurtherNoticeText();
    else if (StopText.isEmpty())
        when = StartText + QStringLiteral(" - ") + UntilFurtherNoticeText();
    else if (StartText.isEmpty())
        when = QStringLiteral(" - ") + StopText;
    else
        when = StartText + QStringLiteral(" - ") + StopText;
    return Name + QLatin1Char(' ') + when;
}
