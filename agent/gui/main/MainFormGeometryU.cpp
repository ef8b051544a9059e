/*
 * Works out where windows go and how large they are purely from the rectangles and numbers passed
 * in; no screen is read and nothing is kept between calls. The overlap and distance helpers feed
 * NearestMonitorIndex, on which the fitting and gluing functions rest, so all rectangles must
 * share one coordinate system. GetGluePos and GluedFormRect are a pair: the offset taken by the
 * first is what the second needs to rebuild the position. ComputeGuiMode stands apart and turns a
 * snapshot of the window into a set of requested changes, in which an unset optional asks for
 * nothing.
 */
#include "agent/gui/main/MainFormGeometryU.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// Edges are exclusive on the right and bottom (left + width), as window positions are compared.
namespace {
// QRect::right() is one less than this: for x 100 and width 50 it gives 149, while this gives 150.
// Mixing the two would break the exact edge comparisons in GetGluePos.
int Right(const QRect& r) { return r.x() + r.width(); }
int Bottom(const QRect& r) { return r.y() + r.height(); }

std::int64_t OverlapArea(const QRect& a, const QRect& b)
{
    const std::int64_t w = std::min(Right(a), Right(b)) - std::max(a.x(), b.x());
    const std::int64_t h = std::min(Bottom(a), Bottom(b)) - std::max(a.y(), b.y());
    // Both signs are tested because two negative extents, from rectangles apart on both axes,
    // would multiply to a positive area. Touching edges count as no overlap. The 64-bit operands
    // keep the product from overflowing.
    return w > 0 && h > 0 ? w * h : 0;
}

std::int64_t SquaredDistance(const QRect& a, const QRect& b)
{
    // The gap on each axis is 0 where the rectangles overlap or touch. Gaps of 30 and 40 give 900
    // + 1600 = 2500; the root is not needed, as the values are only compared.
    const std::int64_t dx = std::max({0, b.x() - Right(a), a.x() - Right(b)});
    const std::int64_t dy = std::max({0, b.y() - Bottom(a), a.y() - Bottom(b)});
    return dx * dx + dy * dy;
}

bool Inside(const QRect& r, const QRect& m)
{
    // Shared edges count as inside, so a window flush with the monitor's border passes.
    return r.x() >= m.x() && r.y() >= m.y() && Right(r) <= Right(m) && Bottom(r) <= Bottom(m);
}
} // namespace

int NearestMonitorIndex(const QRect& R, const QList<QRect>& Monitors)
{
    int best = -1;
    std::int64_t bestArea = 0;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (int i = 0; i < Monitors.size(); ++i) {
        const std::int64_t area = OverlapArea(R, Monitors[i]);
        const std::int64_t distance = SquaredDistance(R, Monitors[i]);
        // The first monitor is taken unconditionally, so a non-empty list gives a valid index.
        // Distance counts only while no overlap has been found: areas 0, 500 and 300 pick the
        // second. On a tie the earlier monitor stays.
        if (best < 0 || area > bestArea || (area == 0 && bestArea == 0 && distance < bestDistance)) {
            best = i;
            bestArea = area;
            bestDistance = distance;
        }
    }
    return best;
}

QRect FitRectToMonitor(const QRect& R, const QRect& Monitor)
{
    QRect r = R;
    // With a monitor from 0 to 1920, a window at 1800 of width 300 ends at 2100, so it moves left
    // by 180 to 1620. moveLeft and moveTop keep the size, where setLeft and setTop would change
    // it.
    if (Right(r) > Right(Monitor))
        r.moveLeft(r.x() - (Right(r) - Right(Monitor)));
    else if (r.x() < Monitor.x())
        r.moveLeft(Monitor.x());
    if (Bottom(r) > Bottom(Monitor))
        r.moveTop(r.y() - (Bottom(r) - Bottom(Monitor)));
    else if (r.y() < Monitor.y())
        r.moveTop(Monitor.y());
    return r;
}

QRect FitRectToMonitor(const QRect& R, const QList<QRect>& Monitors)
{
    const int i = NearestMonitorIndex(R, Monitors);
    return i < 0 ? R : FitRectToMonitor(R, Monitors[i]);
}

TGluePos GetGluePos(const QRect& Main, const QRect& Form, QPoint& Offset)
{
    TGluePos pos = gpNone;
    // The edges must match exactly; a gap of one pixel already gives gpNone. Only that one edge is
    // compared, not whether the windows meet along it. Left and right are tested first, so a form
    // touching at a corner counts as beside.
    if (Right(Form) == Main.x())
        pos = gpLeft;
    else if (Form.x() == Right(Main))
        pos = gpRight;
    else if (Bottom(Form) == Main.y())
        pos = gpAbove;
    else if (Form.y() == Bottom(Main))
        pos = gpBelow;
    // With Main at (500, 200) and a form 300 wide at (200, 250), the result is gpLeft and the
    // offset (300, -50). GluedFormRect turns this back into x 500 - 300 = 200 and y 200 + 50 =
    // 250.
    Offset = pos == gpNone ? Form.topLeft() : Main.topLeft() - Form.topLeft();
    return pos;
}

// On the glued axis the offset is ignored and the position comes from the current sizes, so the
// windows stay flush after either is resized. Without glue, X and Y are the position itself.
QRect GluedFormRect(const QRect& Main, const QSize& FormSize, TGluePos Glue, int X, int Y)
{
    QPoint p;
    switch (Glue) {
    case gpLeft:
        p = QPoint(Main.x() - FormSize.width(), Main.y() - Y);
        break;
    case gpRight:
        p = QPoint(Right(Main), Main.y() - Y);
        break;
    case gpAbove:
        p = QPoint(Main.x() - X, Main.y() - FormSize.height());
        break;
    case gpBelow:
        p = QPoint(Main.x() - X, Bottom(Main));
        break;
    default:
        p = QPoint(X, Y);
        break;
    }
    return QRect(p, FormSize);
}

QRect BestSpotRect(const QRect& Main, const QSize& FormSize, const QList<QRect>& Monitors, std::optional<QRect> Monitor)
{
    QRect r(QPoint(Main.x() - FormSize.width(), Main.y()), FormSize);
    if (!Monitor) {
        const int i = NearestMonitorIndex(r, Monitors);
        if (i < 0)
            return r;
        Monitor = Monitors[i];
    }
    // The tests form a chain, each judging the spot chosen so far, so their order matters. With
    // Main at 100 and 800 wide, a form of 300 would start at -200, so on a monitor from 0 to 1920
    // it goes right, to 900. A side spot that reaches too far down skips above and below and goes
    // straight to the centred one, which is not tested further.
    const QRect& m = *Monitor;
    if (r.x() < m.x())
        r.moveTopLeft(QPoint(Right(Main), Main.y()));
    if (Right(r) > Right(m))
        r.moveTopLeft(QPoint(Main.x(), Main.y() - FormSize.height()));
    if (r.y() < m.y())
        r.moveTopLeft(QPoint(Main.x(), Bottom(Main)));
    if (Bottom(r) > Bottom(m))
        r.moveTopLeft(QPoint(Main.x() + (Main.width() - FormSize.width()) / 2, Main.y()));
    return r;
}

std::optional<QRect> GluedFormTarget(const QRect& Main, const QRect& Form, TGluePos Glue, int X, int Y,
                                     bool ForceOnscreen, const QList<QRect>& Monitors)
{
    const QRect target = GluedFormRect(Main, Form.size(), Glue, X, Y);
    // The monitor is sought for the target and not for Main, so a glued window may sit on the
    // neighbouring screen.
    const int i = NearestMonitorIndex(target, Monitors);
    if (i < 0)
        return target;
    if (Inside(target, Monitors[i]))
        return target;
    // The monitor already found is passed on, as BestSpotRect would otherwise choose one by its
    // own left-hand spot.
    if (ForceOnscreen)
        return BestSpotRect(Main, Form.size(), Monitors, Monitors[i]);
    return std::nullopt;
}

// The order of the steps matters: the contact rows go into the mode's height, the height decides
// the new top, and the width minimum is applied last, to whatever width the mode asked for.
TGuiModeResult ComputeGuiMode(const TGuiModeInput& In)
{
    TGuiModeResult r;
    // A negative count is treated as none. Three contacts give a grid of 48 and a panel of 52;
    // without contacts both stay 0 and the panel stays hidden.
    const int n = std::max(In.ContactCount, 0);
    if (n > 0) {
        r.ContactPanelVisible = true;
        r.ContactPanelHeight = n * ContactRowHeight + 4;
        r.GridHeight = n * ContactRowHeight;
        r.GridWidth = In.ContactPanelWidth - 8;
    }
    const int contacts = r.ContactPanelHeight;
    const int panelHeight = In.DesiredPanelHeight != 0 ? In.DesiredPanelHeight : In.MinPanelHeight;

    switch (In.Mode) {
    case gmUndefined:
        // The mode itself stays; only the height is worked out again, and only when both
        // conditions hold.
        if (In.AutoMinSupFunc && In.ChangeModeEnabled)
            r.ClientHeight = In.TopPanelHeight + contacts + panelHeight + In.ManagerHeightDiff + In.ManagerBorderHeight;
        break;
    case gmMin:
        r.ChangeModeEnabled = true;
        r.Picture = PictureShowFunctions;
        r.ModeText = QStringLiteral("Show functions area");
        r.ClearMaxWidth = true;
        r.ClearHeightLimits = true;
        r.ClientHeight = In.TabRowHeight + In.TopPanelHeight + contacts;
        r.FixHeight = true;
        break;
    case gmHide:
        // The width is saved before the window shrinks to MinWidth. If the manager was already
        // hidden, Width would be the narrow one and would overwrite the useful value; a maximized
        // width is not saved either.
        if (In.Initialized && !In.ManagerHiddenBefore && !In.Maximized)
            r.StoreWidth = In.Width;
        r.Picture = PictureHideFunctions;
        r.ChangeModeEnabled = false;
        r.ModeText = QStringLiteral("Hide functions area");
        r.ClearHeightLimits = true;
        r.ClientHeight = In.TopPanelHeight + contacts;
        r.FixHeight = true;
        r.HideManager = true;
        if (!In.Maximized)
            r.NewWidth = In.MinWidth;
        break;
    case gmMax:
    case gmWidth: {
        // gmHide turns ChangeModeEnabled off, so the stored width is brought back when coming from
        // there. In the other case 0 leaves the width alone.
        const int w = In.ChangeModeEnabled ? 0 : In.StoredWidth;
        if (In.Mode == gmMax) {
            r.ChangeModeEnabled = true;
            r.Picture = PictureHideFunctions;
            r.ModeText = QStringLiteral("Hide functions area");
            r.ClearHeightLimits = true;
            r.ClearMaxWidth = true;
            // Without the automatic setting the stored height has a floor: a height difference of
            // 20 gives at least 396, so a stored 300 becomes 396 and a stored 500 stays.
            const int h = In.AutoMinSupFunc ? panelHeight + In.ManagerHeightDiff
                                            : std::max(In.ManagerHeightDiff + MinPanelManagerExtra, In.StoredManagerHeight);
            r.ClientHeight = In.Maximized ? In.ScreenHeight : In.TopPanelHeight + contacts + h + In.ManagerBorderHeight;
        }
        // The stored width can only widen the window, never narrow it.
        if (w > 0)
            r.NewWidth = std::max(w, In.Width);
        break;
    }
    }
    // A window that grows stays on the screen: its whole frame above the task bar, moved up as far
    // as the screen's top allows. This covers a window near the task bar opening its function area
    // too (moving up only far enough for the top panel left the rest below the screen's edge).
    if (r.ClientHeight && !In.Maximized && In.ScreenHeight > 0) {
        const int frameHeight = *r.ClientHeight + std::max(In.CaptionHeight, In.FrameExtraHeight);
        // With a screen from 0 to 1080 and a task bar of 40, bottom is 1040. A frame of 730 at top
        // 500 would end at 1230, so it moves up to 310; a frame of 1100 stops at the screen's top.
        const int bottom = In.ScreenTop + In.ScreenHeight - In.TaskBarHeight;
        const int top = r.NewTop.value_or(In.WindowTop);
        if (top + frameHeight > bottom)
            r.NewTop = std::max(In.ScreenTop, bottom - frameHeight);
    }
    // Hidden, the window is bounded by its own minimum alone, as the function area's larger one
    // would stop it from shrinking. gmUndefined leaves the constraint untouched.
    if (In.Mode == gmHide) {
        r.MinWidth = In.MinWidth;
    } else if (In.Mode != gmUndefined) {
        // The function area's columns never get less than their minimum, so a window narrower
        // than that minimum would cut the last column off: while the area shows, its minimum
        // bounds the window too, as far as the monitor allows.
        int minWidth = std::max(In.MinWidth, In.FuncAreaMinWidth);
        // The monitor caps the function area's wish but not the window's own minimum: for minimums
        // 400 and 1200, an available 1000 gives 1000, and an available 300 gives 400.
        if (In.AvailableClientWidth > 0)
            minWidth = std::max(In.MinWidth, std::min(minWidth, In.AvailableClientWidth));
        r.MinWidth = minWidth;
        // Compares with the width the mode has just asked for, if any, so a restored width that is
        // large enough is kept.
        const int before = r.NewWidth.value_or(In.Width);
        if (!In.Maximized && before < minWidth) {
            r.NewWidth = minWidth;
            // Grown to the right beyond the monitor: back onto it.
            const int frameWidth = minWidth + In.FrameExtraWidth;
            // A frame of 1216 at 1000 would end at 2216; with the right edge at 1920 it moves to
            // 704, but never left of MonitorLeft. Edges left at their default 0 fail the first
            // test, so no move is made.
            if (In.MonitorRight > In.MonitorLeft && In.WindowLeft + frameWidth > In.MonitorRight)
                r.NewLeft = std::max(In.MonitorLeft, In.MonitorRight - frameWidth);
        }
    }
    return r;
}
