/*
 * Works out docking and snapping on plain rectangles, without touching a window. Touch decides
 * which forms are in contact, and MarkFollowers spreads that contact into the group that moves
 * along. Snap then adjusts a proposed rectangle, first against the area and then against the other
 * forms, and FollowerPlace carries the result over to each follower. Nothing is remembered between
 * calls: the caller keeps the offsets that Snap reads and updates.
 */
#include "gui/panels/MagnetCore.h"

#include <cstdlib>

namespace magnet {

TWinRect FromQRect(const QRect& R)
{
    // QRect::right() is x + width - 1, one less than the exclusive edge used here, so the edges
    // are computed from the width and height.
    return {R.x(), R.y(), R.x() + R.width(), R.y() + R.height()};
}

QRect ToQRect(const TWinRect& R)
{
    return QRect(R.Left, R.Top, R.Width(), R.Height());
}

// Only edges that coincide exactly count. Squares from 0 to 100 and from 50 to 150 on both axes
// overlap but do not touch, while squares from 0 to 100 and from 100 to 200 touch at the corner.
bool Touch(const TWinRect& A, const TWinRect& B)
{
    const bool OverlapX = A.Left <= B.Right && A.Right >= B.Left;
    const bool OverlapY = A.Top <= B.Bottom && A.Bottom >= B.Top;
    if ((A.Top == B.Bottom || A.Bottom == B.Top) && OverlapX)
        return true;
    if ((A.Left == B.Right || A.Right == B.Left) && OverlapY)
        return true;
    return false;
}

namespace {
void Mark(const TWinRect& Rect, bool Sticky, const std::vector<TPeer>& Peers,
          std::vector<bool>& Follow)
{
    if (!Sticky)
        return;
    for (size_t I = 0; I < Peers.size(); ++I)
        if (!Follow[I] && Touch(Peers[I].Rect, Rect)) {
            // Set before the recursion, because two sticky peers that touch each other would
            // otherwise call each other without end.
            Follow[I] = true;
            Mark(Peers[I].Rect, Peers[I].Sticky, Peers, Follow);
        }
}
} // namespace

std::vector<bool> MarkFollowers(const TWinRect& Own, bool OwnSticky, const std::vector<TPeer>& Peers)
{
    std::vector<bool> Follow(Peers.size(), false);
    Mark(Own, OwnSticky, Peers, Follow);
    return Follow;
}

int SizingEdge(const TWinRect& Before, const TWinRect& After)
{
    const bool L = Before.Left != After.Left, R = Before.Right != After.Right;
    const bool T = Before.Top != After.Top, B = Before.Bottom != After.Bottom;
    // Top is asked before bottom and left before right, so if both edges of an axis moved, the
    // first one names the result. Going from 0, 0, 100, 100 to 0, 0, 120, 100 changes only the
    // right edge and gives 2.
    if (T)
        return L ? 4 : R ? 5 : 3;
    if (B)
        return L ? 7 : R ? 8 : 6;
    return L ? 1 : R ? 2 : 0;
}

namespace {

// The state of one snap step. X, Y, W and H describe the form before snapping and decide how near
// an edge is, while the overlap tests read R, which an earlier hit may already have shifted. Each
// flag is set at most once, so the first matching edge wins.
struct TSnapper {
    TWinRect& R;
    bool Moving;
    int Edge;
    int MagRange;
    int X, Y, W, H;
    int& OffsetX;
    int& OffsetY;
    TSnapFlags F;

    // The range is exclusive: with a MagRange of 10 a gap of 9 snaps and a gap of 10 does not.
    bool Near(int A, int B) const { return std::abs(A - B) < MagRange; }
    bool EdgeIs(int A, int B, int C) const { return Edge == A || Edge == B || Edge == C; }

    // Horizontal tests: the target edge E with the target's vertical extent Lo .. Hi.
    void LeftTo(int E, int Lo, int Hi)
    {
        if (F.Left || !Near(X, E) || !(Lo <= R.Bottom && Hi >= R.Top))
            return;
        // While sizing, the flag is set for any left edge in range, but the edge itself moves only
        // if it is being dragged.
        F.Left = true;
        if (Moving) {
            R.Left = E;
            R.Right = E + W;
            OffsetX = R.Left - X;
        } else if (EdgeIs(1, 4, 7)) {
            R.Left = E;
        }
    }
    void RightTo(int E, int Lo, int Hi)
    {
        // A moving form takes one horizontal snap; a right hit after a left one would pull it off
        // again. While sizing, the two edges are independent and both may match.
        if (F.Right || (Moving && F.Left) || !Near(X + W, E) || !(Lo <= R.Bottom && Hi >= R.Top))
            return;
        F.Right = true;
        if (Moving) {
            // The width is kept. With X = 695, W = 100 and E = 800 the form goes to 700 and
            // OffsetX becomes 5.
            R.Left = E - W;
            R.Right = E;
            OffsetX = R.Left - X;
        } else if (EdgeIs(2, 5, 8)) {
            R.Right = E;
        }
    }
    // Vertical tests: the target edge E with the target's horizontal extent Lo .. Hi.
    void TopTo(int E, int Lo, int Hi)
    {
        if (F.Top || !Near(Y, E) || !(Lo <= R.Right && Hi >= R.Left))
            return;
        F.Top = true;
        if (Moving) {
            R.Top = E;
            R.Bottom = E + H;
            OffsetY = R.Top - Y;
        } else if (EdgeIs(3, 4, 5)) {
            R.Top = E;
        }
    }
    void BottomTo(int E, int Lo, int Hi)
    {
        // As for the right edge: once the top has snapped, a moving form ignores the bottom.
        if (F.Bottom || (Moving && F.Top) || !Near(Y + H, E) || !(Lo <= R.Right && Hi >= R.Left))
            return;
        F.Bottom = true;
        if (Moving) {
            R.Top = E - H;
            R.Bottom = E;
            OffsetY = R.Top - Y;
        } else if (EdgeIs(6, 7, 8)) {
            R.Bottom = E;
        }
    }
    int Horizontal() const { return int(F.Left) + int(F.Right); }
    int Vertical() const { return int(F.Top) + int(F.Bottom); }
    bool All() const { return F.Left && F.Right && F.Top && F.Bottom; }
};

} // namespace

TSnapFlags Snap(TWinRect& R, bool Moving, int SizingEdge, const TWinRect& Area, int MagRange,
                const std::vector<TTarget>& Targets, int& OffsetX, int& OffsetY)
{
    TSnapper S{R, Moving, SizingEdge, MagRange, 0, 0, R.Width(), R.Height(), OffsetX, OffsetY, {}};
    if (Moving) {
        // Takes the last displacement back out to find where the mouse alone would have put the
        // form. With MagRange 10, a form held at 0 with offset -4 and proposed at 3 is really at 7
        // and stays at 0 with offset -7. Proposed at 3 again, it is really at 10 and comes free.
        S.X = R.Left - OffsetX;
        S.Y = R.Top - OffsetY;
    } else {
        S.X = R.Left;
        S.Y = R.Top;
    }
    // The area is tested first, so its edges win over those of other forms. Among the targets the
    // earlier one wins.
    S.LeftTo(Area.Left, Area.Top, Area.Bottom);
    S.RightTo(Area.Right, Area.Top, Area.Bottom);
    S.TopTo(Area.Top, Area.Left, Area.Right);
    S.BottomTo(Area.Bottom, Area.Left, Area.Right);
    for (const TTarget& T : Targets) {
        if (S.All())
            break;
        // A follower moves along with the form, so snapping to it would tie the form to its own
        // group.
        if (Moving && T.Follower)
            continue;
        const TWinRect& TR = T.Rect;
        if (!(S.F.Left && S.F.Right)) {
            const int Before = S.Horizontal();
            S.LeftTo(TR.Right, TR.Top, TR.Bottom);
            S.RightTo(TR.Left, TR.Top, TR.Bottom);
            // Only when this target has just been met side by side are the tops and bottoms lined
            // up with it as well. The vertical case below does the same with left and right.
            if (S.Horizontal() != Before) {
                S.TopTo(TR.Top, TR.Left, TR.Right);
                S.BottomTo(TR.Bottom, TR.Left, TR.Right);
            }
        }
        if (!(S.F.Top && S.F.Bottom)) {
            const int Before = S.Vertical();
            S.TopTo(TR.Bottom, TR.Left, TR.Right);
            S.BottomTo(TR.Top, TR.Left, TR.Right);
            if (S.Vertical() != Before) {
                S.LeftTo(TR.Left, TR.Top, TR.Bottom);
                S.RightTo(TR.Right, TR.Top, TR.Bottom);
            }
        }
    }
    if (Moving) {
        // A snapped left edge counts as a snapped right edge while moving, and top as bottom.
        if (!S.F.Right && !S.F.Left) {
            R.Left = S.X;
            R.Right = S.X + S.W;
            OffsetX = 0;
        }
        if (!S.F.Bottom && !S.F.Top) {
            R.Top = S.Y;
            R.Bottom = S.Y + S.H;
            OffsetY = 0;
        }
    }
    return S.F;
}

QPoint FollowerPlace(const QPoint& FollowerStart, const QPoint& OwnStart, const TWinRect& R)
{
    // Measured from the start of the drag and not from the last step, so errors cannot add up. A
    // follower from (300, 50) goes to (330, 50) when the form has gone from x = 100 to 130.
    return FollowerStart + QPoint(R.Left - OwnStart.x(), R.Top - OwnStart.y());
}

} // namespace magnet
