#pragma once
// The queue-status window's decisions without a window: cell texts, the blink palette, the tray
// status, how a cell looks, what is stored of the window's place and columns, and scrolling.

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/gui/QxColorsU.h"

#include <QString>

#include <array>
#include <optional>

namespace queuestatus
{

inline constexpr int ColCount = 7;
inline constexpr int DefaultWidths[ColCount] = {35, 0, 90, 50, 50, 50, 35};
inline constexpr int ShowColumnWidth = 20;
inline constexpr int DefaultFormWidth = 340;
inline constexpr int DefaultFormHeight = 170;
inline constexpr int BlinkMs = 75;
inline constexpr TColor LightYellow = 0x8FE7FC;
inline constexpr TColor DarkRed = 0x0000CC;
inline constexpr TColor LoggedOutText = 0xC7C7C7;

// "-" for an empty, non-numeric or zero count of seconds; else "mm:ss", or "hh:mm:ss" from an hour.
QString DurationText(const QString& Seconds);
// Column 3: estimated + "/" + longest, empty unless a time is not 0 and the domain has contacts.
QString QueueTimeText(int Estimated, int Longest, int Contacts);
// (A x (255 - d) + B x d) div 255 per channel, d = Trunc(W x 255.99) capped at 255.
TColor Blend(TColor A, TColor B, double W);
// Entry i: pure red blended towards the dark red by i/15.
std::array<TColor, 16> BlinkPalette();

enum TTrayStatus { tsNone, tsYellow, tsRed };
// The tray status after one more domain: the worst so far wins (red over yellow).
TTrayStatus NextTrayStatus(TTrayStatus Current, bool SLev1, bool SLev2);
QString TrayStatusText(TTrayStatus Status);

struct TDomainLook {
    bool LoggedIn = false;
    bool Pull = false;
    bool SLev1 = false;
    bool SLev2 = false;
    bool Announced = false;
    bool WantsAttention = false;
};
struct TCellLook {
    TColor Text = 0;
    TColor Background = 0xFFFFFF;
    bool Underlined = false;
};
TCellLook CellLook(const TDomainLook& D, int Col, TColor BlinkColour);
// Column 2 of a pull domain the agent is logged in to: a link (hand cursor, click, Enter).
inline bool IsLinkCell(const TDomainLook& D, int Col)
{
    return Col == 2 && D.Pull && D.LoggedIn;
}

// The registry index a column's width is stored under; none for column 1.
std::optional<int> StoredColumnIndex(int Col);

struct TStoredPlace {
    std::optional<int> X, Y;
};
// What is stored of the place: glued left or right only y, above or below only x, none both
// (then the window's own left and top).
TStoredPlace PlaceToStore(TGluePos Glue, int XOffset, int YOffset, int Left, int Top);

// The top row that brings Row into view: unchanged when visible, else Row - Visible div 2,
// clamped between FirstRow and RowCount - Visible.
int ScrollTopFor(int Row, int Top, int Visible, int RowCount, int FirstRow);

} // namespace queuestatus
