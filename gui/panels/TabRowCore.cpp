/*
 * Works out tab row layout, mouse hits, hint text and line drawing from plain numbers and
 * rectangles, holding no state between calls. ButtonRects is the one source of the button squares,
 * and HitTest asks it again for each point, so both must get the same flags. The button that
 * HitTest reports can then be passed to HintText through its input.
 */
#include "gui/panels/TabRowCore.h"

#include <algorithm>

namespace tabrow {

// Counting at least two tabs keeps a lone tab to half the row and avoids dividing by zero: width
// 304 with one tab gives 300 / 2 = 150.
int TabWidth(int ClientWidth, int TabCount)
{
    return std::max(MinTabWidth, (ClientWidth - 4) / std::max(2, TabCount));
}

TButtonRects ButtonRects(const QRect& Tab, bool CloseBtn, bool SizeBtn, bool Active)
{
    // The tab's right and bottom edges are exclusive, as the squares are computed from them.
    const int Right = Tab.x() + Tab.width();
    const int Bottom = Tab.y() + Tab.height();
    const int Top = (Tab.y() + Bottom - ButtonSize) / 2 + (Active ? 0 : 2);
    const QRect Square(Right - ButtonSize, Top, ButtonSize, ButtonSize);
    TButtonRects R;
    if (CloseBtn)
        R.Close = Square;
    // Squares are 13 wide but shifted by 12, so they share one pixel column; HitTest tries the
    // close button first, which therefore wins it.
    if (SizeBtn)
        R.Size = CloseBtn ? Square.translated(-12, 0) : Square;
    return R;
}

TTabButton HitTest(const QRect& Tab, const QPoint& Point, bool CloseBtn, bool CloseEnabled,
                   bool SizeBtn, bool Active)
{
    const TButtonRects R = ButtonRects(Tab, CloseBtn, SizeBtn, Active);
    if (CloseBtn && R.Close.contains(Point))
        return CloseEnabled ? tbClose : tbNone;
    if (SizeBtn && R.Size.contains(Point))
        return tbSize;
    return tbNone;
}

QString HintText(const THintInput& In, const THintTexts& Texts)
{
    QString Text;
    if (In.Button == tbClose)
        Text = Texts.Close;
    else if (In.Button == tbSize)
        Text = In.Maximized ? Texts.Restore : Texts.Maximise;
    else if (In.OverTab && In.HasSignals && In.ImageIndex >= 0 && In.ImageIndex < 3)
        Text = Texts.Icons[In.ImageIndex];
    // An empty button or icon text also falls through to the caption check.
    if (Text.isEmpty() && In.OverTab) {
        int Needed = In.CaptionWidth;
        if (In.TabVisible)
            Needed += In.Buttons >= 2 ? 25 : In.Buttons == 1 ? 13 : 0;
        else if (In.ImageIndex >= 0)
            Needed += In.IconWidth + 2;
        // With a caption of 80 and two buttons, 80 + 25 + 4 = 109, so a tab 108 wide shows the
        // hint and one 109 wide does not.
        if (In.TabWidth < Needed + 4)
            Text = In.Caption;
    }
    return Text;
}

// A side without room gets no lines, so a tab spanning the whole pane yields an empty list.
std::vector<TLine> TopLineSegments(int TabLeft, int TabRight, int PaneWidth)
{
    std::vector<TLine> Lines;
    const int W = PaneWidth;
    if (TabLeft >= 2)
        Lines.push_back({0, {{0, 1}, {0, 0}, {TabLeft - 1, 0}}});
    if (TabRight + 1 < W)
        Lines.push_back({0, {{TabRight + 1, 0}, {W, 0}, {W, 1}}});
    if (TabLeft >= 2)
        Lines.push_back({1, {{1, 1}, {TabLeft - 2, 1}}});
    if (TabRight + 1 < W)
        Lines.push_back({1, {{TabRight + 2, 1}, {W, 1}}});
    return Lines;
}

std::pair<TColor, TColor> LineColours(TColor Line, TColor Pane)
{
    return {Line, BlendColors(Line, Pane, 128)};
}

} // namespace tabrow
