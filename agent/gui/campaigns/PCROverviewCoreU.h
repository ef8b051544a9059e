#pragma once
// The arithmetic of the personal campaign records window: where it goes beside the main window,
// the to-do list's start-time text and pulse, the time line's range (zoom, pan, show all, glide,
// drag) and which marks a paint draws at a scale, and the explanation of an undelivered record.

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/SystemU.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>

namespace pcr
{

// First weighted Level / 255, second (255 - Level) / 255.
QColor BlendColors(const QColor& First, const QColor& Second, int Level);
// A colour written as $00BBGGRR.
QColor FromTColor(std::uint32_t Value);

// ---- placement (VCL edges: right = left + width)

// Candidate place for Glue with the offsets X, Y; false when unusable.
bool GluedPlace(TGluePos Glue, int X, int Y, const QSize& Size, const QRect& Main, const QSize& Screen,
                QPoint& Place);
QPoint DefaultPlacement(const QSize& Size, const QRect& Main, const QSize& Screen);
// Where the window sits against the main window, and its offsets (screen place for gpNone).
TGluePos DetectGlue(const QRect& Window, const QRect& Main, int& X, int& Y);

// ---- the to-do list

// The start time by its distance from Now: "hh:nn" today, "ddd hh:nn" the same week, "d mmm
// hh:nn" the same year, "yyyy-mm-dd hh:nn" otherwise.
QString StartTimeText(TDateTime Start, TDateTime Now);
// The pulse's 101 levels.
const std::array<std::uint8_t, 101>& HeartBeat();
// The level at a tick count in milliseconds.
std::uint8_t PulseLevel(std::int64_t TickMs);

struct TServiceNames {
    bool Push = false, Pull = false, Dialer = false;
    QString PushName, PullName, DialerName;
};
// Why a due record is not delivered; DueRecently: it became due less than a minute ago.
QString ExplainRecord(const TServiceNames& Services, bool DueRecently);

// ---- the time line's range (days)

struct TRange {
    TDateTime Min = 0, Max = 0;
    double Length() const { return Max - Min; }
};

// False when nothing changed. HasSelected: the selected record's start lies within the range.
bool ZoomIn(TRange& R, int Width, bool HasSelected, TDateTime Selected);
bool ZoomOut(TRange& R);
// The pan step: whole days of a quarter of the range, at least one hour.
double PanStep(const TRange& R);
TRange ShowAll(TDateTime Now, const QList<TDateTime>& Starts);
// One glide step toward Target; false when it lies within an hour of the middle (done).
bool GlideStep(TRange& R, TDateTime Target);
// A drag from x From to x To on a line Width pixels wide.
void Drag(TRange& R, int Width, int From, int To);
// A calendar month's range around Date (the go-to calendar).
TRange MonthAround(TDateTime Date);
// The fixed ranges from the focus time: day, week, month, year.
TRange FixedRange(TDateTime Focus, int Kind);

// What a paint at Scale pixels a day draws.
struct TMarks {
    bool Years = false, Months = false, Weeks = false, Days = false, Hours = false;
    int QuarterLevel = 0;     // the day quarters' colour level (0: white)
    bool SunMoon = false;
    bool DayNumbers = false, WeekNumbers = false, MonthNames = false;
};
TMarks MarksAt(double Scale);

} // namespace pcr
