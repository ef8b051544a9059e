/*
 * Calculations for the personal campaign records window, on times counted in days, so that 1.0 is
 * a day and 1.0 / 24 an hour. DetectGlue turns a window position into a side and offsets,
 * GluedPlace turns them back into a position, and DefaultPlacement serves when that one does not
 * fit. The range functions change a TRange in place or return a new one, and MarksAt chooses the
 * marks from the pixels a day. The pulse table is the one thing kept between calls; it is built
 * once and then read.
 */
#include "agent/gui/campaigns/PCROverviewCoreU.h"

#include "QxCommon/SysUtilsU.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace pcr
{

namespace
{

constexpr double OneHour = 1.0 / 24;

TDateTime HourFloor(TDateTime T) { return std::floor(T * 24 + 1e-9) / 24; }

} // namespace

QColor BlendColors(const QColor& First, const QColor& Second, int Level)
{
    // Clamped so that both weights stay within 0 to 255: 255 gives First, 0 gives Second.
    const int l = std::clamp(Level, 0, 255);
    auto mix = [l](int A, int B) { return (A * l + B * (255 - l)) / 255; };
    return QColor(mix(First.red(), Second.red()), mix(First.green(), Second.green()),
                  mix(First.blue(), Second.blue()));
}

QColor FromTColor(std::uint32_t Value)
{
    return QColor(int(Value & 0xFF), int((Value >> 8) & 0xFF), int((Value >> 16) & 0xFF));
}

// Place is written even when the result is false. For a glued side just the outward edge is
// tested, and the offset along the other axis is not checked against the screen.
bool GluedPlace(TGluePos Glue, int X, int Y, const QSize& Size, const QRect& Main, const QSize& Screen,
                QPoint& Place)
{
    const int w = Size.width(), h = Size.height();
    switch (Glue) {
    case gpLeft:
        Place = {Main.left() - w, Main.top() - Y};
        return Place.x() >= 0;
    case gpRight:
        Place = {Main.left() + Main.width(), Main.top() - Y};
        return Place.x() + w <= Screen.width();
    case gpAbove:
        Place = {Main.left() - X, Main.top() - h};
        return Place.y() >= 0;
    case gpBelow:
        Place = {Main.left() - X, Main.top() + Main.height()};
        return Place.y() + h <= Screen.height();
    case gpNone:
        Place = {X, Y};
        return X >= 0 && Y >= 0 && X + w <= Screen.width() && Y + h <= Screen.height();
    }
    return false;
}

// Tries left, right, above and below the main window in that order. If none fits, the window lies
// over the main window, centred across it with the tops level.
QPoint DefaultPlacement(const QSize& Size, const QRect& Main, const QSize& Screen)
{
    const int w = Size.width(), h = Size.height();
    int top = Main.top(), left = Main.left() - w;
    if (left < 0)
        left = Main.left() + Main.width();
    if (left + w > Screen.width()) {
        top = Main.top() - h;
        left = Main.left();
        if (top < 0) {
            top = Main.top() + Main.height();
            left = Main.left();
            if (top + h > Screen.height()) {
                left = Main.left() + Main.width() / 2 - w / 2;
                top = Main.top();
            }
        }
    }
    return {left, top};
}

TGluePos DetectGlue(const QRect& Window, const QRect& Main, int& X, int& Y)
{
    TGluePos g = gpNone;
    // The edges must meet to the pixel; a gap of one pixel gives gpNone. Left plus width is used
    // because QRect::right() is one less.
    if (Window.left() + Window.width() == Main.left())
        g = gpLeft;
    else if (Main.left() + Main.width() == Window.left())
        g = gpRight;
    else if (Window.top() + Window.height() == Main.top())
        g = gpAbove;
    else if (Main.top() + Main.height() == Window.top())
        g = gpBelow;
    if (g == gpNone) {
        X = Window.left();
        Y = Window.top();
    } else {
        // The offset is main minus window, which GluedPlace subtracts again: main top 100 and
        // window top 130 give -30, and 100 - (-30) is 130.
        X = Main.left() - Window.left();
        Y = Main.top() - Window.top();
    }
    return g;
}

QString StartTimeText(TDateTime Start, TDateTime Now)
{
    const QDate s = DateTimeToQDate(Start), n = DateTimeToQDate(Now);
    int sy = 0, ny = 0;
    const int sw = s.weekNumber(&sy), nw = n.weekNumber(&ny);
    QString prefix;
    // The month is compared before the week counts, so 30 April seen from 2 May of the same week
    // still shows its date. The week's own year is compared too, as week numbers repeat.
    if (s.year() != n.year())
        prefix = FormatDateTime(QStringLiteral("yyyy-mm-dd "), Start);
    else if (s.month() != n.month() || sw != nw || sy != ny)
        prefix = FormatDateTime(QStringLiteral("d mmm "), Start);
    else if (s != n)
        prefix = FormatDateTime(QStringLiteral("ddd "), Start);
    return prefix + FormatDateTime(QStringLiteral("hh:nn"), Start);
}

const std::array<std::uint8_t, 101>& HeartBeat()
{
    static const std::array<std::uint8_t, 101> beat = [] {
        std::array<std::uint8_t, 101> b{};
        for (int i = 0; i <= 15; ++i)
            b[i] = std::uint8_t(230 + i);
        // Starts again at 155 for i = 16 and climbs steeply, then slowly, to 255 at i = 100, so
        // the result just fits a byte.
        for (int i = 16; i <= 100; ++i)
            b[i] = std::uint8_t(std::nearbyint(std::log10(double(i - 15)) * 51.83) + 155);
        return b;
    }();
    return beat;
}

std::uint8_t PulseLevel(std::int64_t TickMs)
{
    // One beat lasts 2048 ms: the remainder 0 to 2047 divided by 20.47 gives index 0 to 100, and
    // 1024 gives 50.
    const int i = int(std::nearbyint(double(TickMs % 2048) / 20.47));
    return HeartBeat()[std::clamp(i, 0, 100)];
}

QString ExplainRecord(const TServiceNames& S, bool DueRecently)
{
    QString text;
    // Push or pull takes precedence over dialer when both are set.
    if (S.Push || S.Pull) {
        text = QStringLiteral("You are logged in on service for %1 or %2.\n"
                              "- the record belong to a dialer campaign or\n"
                              "- the record belong to a temporarily stopped campaign")
                   .arg(S.PushName, S.PullName);
    } else if (S.Dialer) {
        text = QStringLiteral("You are logged in on service for %1.\n"
                              "- the record belong to a non dialer campaign or\n"
                              "- the record belong to another campaign and the campaign\n"
                              "  you are logged in on does not allow personal campaign\n"
                              "  records from other campaigns or\n"
                              "- the record belong to a temporarily stopped campaign")
                   .arg(S.DialerName);
    } else {
        return QStringLiteral("You are not logged in on any service for campaign");
    }
    if (DueRecently)
        text += QStringLiteral(" or\n- the record is not yet activated.");
    return text;
}

bool ZoomIn(TRange& R, int Width, bool HasSelected, TDateTime Selected)
{
    const double range = R.Length();
    const double q = range / 4;
    // A range of one day or less is not narrowed further.
    if (q <= 0.25 || Width <= 0)
        return false;
    if (HasSelected && Selected >= R.Min && Selected <= R.Max) {
        // Half the range goes, split so that the selected start keeps its pixel: in days 0 to 8 on
        // 800 pixels, a start at day 2 has x = 200, the range becomes 1 to 5, and x is 200 again.
        const double x = std::nearbyint(Width * (Selected - R.Min) / range);
        R.Min += 2 * q * x / Width;
        R.Max -= 2 * q * (Width - x) / Width;
    } else {
        R.Min += q;
        R.Max -= q;
    }
    return true;
}

bool ZoomOut(TRange& R)
{
    const double range = R.Length();
    // From three years on the range no longer grows. Below that it becomes half as long again, so
    // zooming out does not exactly undo zooming in.
    if (std::trunc(range / 365.25) > 2)
        return false;
    R.Min -= range / 4;
    R.Max += range / 4;
    return true;
}

double PanStep(const TRange& R)
{
    // Ten days give a step of 2; under four days the quarter truncates to 0 and the hour applies.
    return std::max(std::trunc(R.Length() / 4), OneHour);
}

TRange ShowAll(TDateTime Now, const QList<TDateTime>& Starts)
{
    // Begins with one day from the current hour, so an empty list still gives a usable range. A
    // start beyond the end moves it to the next full hour, 14:20 to 15:00.
    TRange r{HourFloor(Now), HourFloor(Now) + 1};
    for (TDateTime s : Starts) {
        if (s < r.Min)
            r.Min = HourFloor(s);
        if (s > r.Max)
            r.Max = HourFloor(s + OneHour);
    }
    const double margin = r.Length() * 0.02;
    r.Min -= margin;
    r.Max += margin;
    return r;
}

bool GlideStep(TRange& R, TDateTime Target)
{
    const double len = R.Length();
    const double a = R.Min + len / 2;
    // Moves a quarter of the distance plus one hour and keeps the length. A target 4 days off
    // moves the range 1 day and 1 hour; the added hour makes the glide finish instead of creeping.
    const double c = R.Min + (Target - a) / 4;
    if (Target < a - OneHour)
        R.Min = c - OneHour;
    else if (Target > a + OneHour)
        R.Min = c + OneHour;
    else
        return false;
    R.Max = R.Min + len;
    return true;
}

void Drag(TRange& R, int Width, int From, int To)
{
    if (Width <= 0)
        return;
    const double s = Width / R.Length();
    // The content follows the mouse: with 100 pixels a day, a drag from 300 to 500 moves the range
    // 2 days back.
    const double d = (From - To) / s;
    R.Min += d;
    R.Max += d;
}

// The range is as long as the month Date falls in but need not start on the first: noon on 15 June
// gives 1 June to 1 July, later days a later start.
TRange MonthAround(TDateTime Date)
{
    const QDate d = DateTimeToQDate(Date);
    const int len = d.daysInMonth();
    // The end of the day half the month's length before the date.
    const TDateTime start = std::floor(Date - len / 2.0) + 1;
    return {start, start + len};
}

TRange FixedRange(TDateTime Focus, int Kind)
{
    const QDate d = DateTimeToQDate(Focus);
    switch (Kind) {
    case 0: return {std::floor(Focus), std::floor(Focus) + 1};
    case 1: {
        // Weeks start on Monday, day 1 in Qt: a Wednesday goes back 2 days.
        const TDateTime s = QDateToDateTime(d.addDays(1 - d.dayOfWeek()));
        return {s, s + 7};
    }
    case 2: {
        const QDate f(d.year(), d.month(), 1);
        return {QDateToDateTime(f), QDateToDateTime(f.addMonths(1))};
    }
    default: {
        const QDate f(d.year(), 1, 1);
        return {QDateToDateTime(f), QDateToDateTime(f.addMonths(12))};
    }
    }
}

TMarks MarksAt(double S)
{
    TMarks m;
    m.Years = S > 4.0 / 365;
    m.Months = S > 4.0 / 30;
    m.Weeks = S > 4.0 / 7;
    m.Days = S > 2;
    m.Hours = S > 24;
    // Fades in with the scale: 0 at 120 pixels a day, 60 at 150, and 255 from about 248.
    m.QuarterLevel = S > 120 ? std::min(255, int(std::nearbyint((S - 120) * 2))) : 0;
    m.SunMoon = S > 120;
    m.DayNumbers = S > 12;
    // Week numbers need a week wider than 16 pixels and give way to the day numbers above 12
    // pixels a day.
    m.WeekNumbers = S > 16.0 / 7 && S <= 12;
    m.MonthNames = S > 0.83;
    return m;
}

} // namespace pcr
