#pragma once
// The geometry of the panel manager's tab row, kept apart from its widgets: tab widths, the
// squares of the close and maximise buttons, what the mouse hits, when a tab shows its caption as
// a hint, and the segments of the maximise pane's top line.

#include "QxCommon/gui/QxColorsU.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <utility>
#include <vector>

enum TTabButton { tbNone, tbClose, tbSize };

namespace tabrow {

inline constexpr int ButtonSize = 13;
inline constexpr int MinTabWidth = 25;
inline constexpr int TopLineHeight = 2;

// max(25, (client width - 4) div max(2, tabs))
int TabWidth(int ClientWidth, int TabCount);

struct TButtonRects {
    QRect Close;  // empty when the panel shows no close button
    QRect Size;   // empty when the panel shows no maximise button
};
// The close button takes the rightmost square; the maximise button takes it when there is no
// close button, else the square 12 pixels further left; inactive tabs have them 2 pixels lower.
TButtonRects ButtonRects(const QRect& Tab, bool CloseBtn, bool SizeBtn, bool Active);

// The button under Point; a disabled close button is never hit.
TTabButton HitTest(const QRect& Tab, const QPoint& Point, bool CloseBtn, bool CloseEnabled,
                   bool SizeBtn, bool Active);

struct THintInput {
    TTabButton Button = tbNone;  // the button under the mouse
    bool Maximized = false;
    bool OverTab = false;
    bool HasSignals = false;
    int ImageIndex = -1;
    bool TabVisible = true;
    int Buttons = 0;     // buttons the panel shows
    int IconWidth = 0;
    int CaptionWidth = 0;
    int TabWidth = 0;
    QString Caption;
};
struct THintTexts {
    QString Close, Maximise, Restore;
    QString Icons[3];
};
QString HintText(const THintInput& In, const THintTexts& Texts);

// One line drawn with the plain (0) or the blended (1) line colour through the given points.
struct TLine {
    int Colour = 0;
    std::vector<QPoint> Points;
};
// The top edge of the maximise pane, drawn everywhere but under the tab it belongs to; the tab
// spans TabLeft .. TabRight in pane coordinates, the pane is PaneWidth wide.
std::vector<TLine> TopLineSegments(int TabLeft, int TabRight, int PaneWidth);

// The line colour and its blend with the pane's colour at 128 of 255.
std::pair<TColor, TColor> LineColours(TColor Line, TColor Pane);

} // namespace tabrow
