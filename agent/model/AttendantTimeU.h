#pragma once
// The duration units of presence types as the user reads them, and the pickers' date and time as
// a request carries a start or stop time. Shared by the log-out's duration frame and the
// set-presence dialog.

#include "QxCommon/SystemU.h"

#include <QString>

enum TTimeUnit { tuUnknown = 0, tuDay = 1, tuHour = 2, tuMinute = 3 };

// "day", "hour", "minute"; empty for tuUnknown.
QString TimeUnitIdentifier(TTimeUnit Unit);
// "days (today included)", "hours", "minutes"; empty for tuUnknown.
QString TimeUnitText(TTimeUnit Unit);
// The unit whose text equals Text; tuUnknown for any other.
TTimeUnit TimeUnitOfText(const QString& Text);

// The day of Date and the time of day of Time as "yyyy-mm-dd hh:nn:00".
QString StopTimeText(TDateTime Date, TDateTime Time);
