/*
 * Holds pure functions that turn a domain's numbers and flags into texts, colours, widths' storage
 * indexes and scroll positions. They keep no state and touch no widget, so the result depends on
 * the arguments alone. BlinkPalette builds on Blend, and QueueTimeText on DurationText.
 */
#include "agent/gui/sessionpanels/QueueStatusCoreU.h"

#include <algorithm>
#include <cmath>

namespace queuestatus
{

QString DurationText(const QString& Seconds)
{
    bool ok = false;
    const long long s = Seconds.trimmed().toLongLong(&ok);
    if (!ok || s == 0)
        return QStringLiteral("-");
    const long long h = s / 3600, m = (s % 3600) / 60, sec = s % 60;
    auto two = [](long long v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // 125 seconds give "02:05" and 3725 give "01:02:05"; hours beyond 99 simply take more digits.
    return h > 0 ? two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(sec)
                 : two(m) + QLatin1Char(':') + two(sec);
}

QString QueueTimeText(int Estimated, int Longest, int Contacts)
{
    if ((Estimated == 0 && Longest == 0) || Contacts == 0)
        return QString();
    return DurationText(QString::number(Estimated)) + QLatin1Char('/') +
           DurationText(QString::number(Longest));
}

TColor Blend(TColor A, TColor B, double W)
{
    // W = 0 returns A and W = 1 returns B exactly; 0.7 gives d = 179.
    const int d = std::min(255, int(std::trunc(W * 255.99)));
    auto ch = [d](int a, int b) { return (a * (255 - d) + b * d) / 255; };
    return RGB(ch(GetRValue(A), GetRValue(B)), ch(GetGValue(A), GetGValue(B)),
               ch(GetBValue(A), GetBValue(B)));
}

std::array<TColor, 16> BlinkPalette()
{
    const TColor dark = Blend(0x000000, DarkRed, 0.7);
    std::array<TColor, 16> p{};
    for (int i = 0; i < 16; ++i)
        p[std::size_t(i)] = Blend(0x0000FF, dark, i / 15.0);
    return p;
}

TTrayStatus NextTrayStatus(TTrayStatus Current, bool SLev1, bool SLev2)
{
    // A domain that meets level 1 never worsens the status.
    if (SLev1)
        return Current;
    return SLev2 ? std::max(Current, tsYellow) : tsRed;
}

QString TrayStatusText(TTrayStatus Status)
{
    switch (Status) {
    case tsYellow:
        return QStringLiteral("yellow");
    case tsRed:
        return QStringLiteral("red");
    default:
        return QStringLiteral("none");
    }
}

TCellLook CellLook(const TDomainLook& D, int Col, TColor BlinkColour)
{
    TCellLook l;
    if (!D.LoggedIn)
        l.Text = 0x808080; // grey
    else if (Col == 2 && D.Pull)
        l.Underlined = true;
    // Tested first, so yellow wins over the red of an announced domain; a domain meeting level 1
    // without an announcement stays white.
    if (D.SLev2 && !D.SLev1) {
        l.Background = LightYellow;
    } else if (D.Announced || (!D.SLev1 && !D.SLev2)) {
        l.Text = D.LoggedIn ? 0xFFFFFF : LoggedOutText;
        l.Background = D.WantsAttention ? BlinkColour : DarkRed;
    }
    return l;
}

std::optional<int> StoredColumnIndex(int Col)
{
    if (Col == 0)
        return 0;
    // Skipping column 1 closes the gap: column 2 is stored under 1, column 6 under 5.
    if (Col >= 2 && Col < ColCount)
        return Col - 1;
    return std::nullopt;
}

TStoredPlace PlaceToStore(TGluePos Glue, int XOffset, int YOffset, int Left, int Top)
{
    switch (Glue) {
    case gpLeft:
    case gpRight:
        return {std::nullopt, YOffset};
    case gpAbove:
    case gpBelow:
        return {XOffset, std::nullopt};
    default:
        return {Left, Top};
    }
}

int ScrollTopFor(int Row, int Top, int Visible, int RowCount, int FirstRow)
{
    if (Row >= Top && Row < Top + Visible)
        return Top;
    // The inner max keeps the upper bound from falling below FirstRow when all rows fit, which
    // std::clamp requires.
    return std::clamp(Row - Visible / 2, FirstRow, std::max(FirstRow, RowCount - Visible));
}

} // namespace queuestatus
