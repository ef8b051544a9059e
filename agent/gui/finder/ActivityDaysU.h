#pragma once
// Which day of the activities page lists a planned activity (today, tomorrow, the day after, or
// not at all), the day labels' captions and the text of an activity row.

#include "QxCommon/SystemU.h"

#include <QString>

#include <optional>

enum TActivityDay { adNone, adToday, adTomorrow, adDayAfter };

// Start and stop of the activity (no stop: open-ended) against Now. The activity is listed on the
// first day D of Now, Now + 24 h and Now + 48 h for which (the start is on D's date or not after D)
// and (the stop is on D's date or not before D, or there is none).
TActivityDay ActivityDay(TDateTime Start, std::optional<TDateTime> Stop, TDateTime Now);

// The moment the day's texts are made relative to: Now, Now + 24 h, Now + 48 h.
TDateTime ActivityDayMoment(TActivityDay Day, TDateTime Now);

// "Today", "Tomorrow", or the day after's weekday name with its first letter upper-cased.
QString ActivityDayCaption(TActivityDay Day, TDateTime Now);

// The row's text: Name, " ", then the start and stop texts, "Until further notice" standing in
// for a missing stop ("Until further notice" alone when neither is there).
QString FutureActivityText(const QString& Name, const QString& StartText, const QString& StopText);

// The text for an activity without a stop.
QString UntilFurtherNoticeText();
