#pragma once
// The snapping of magnetic windows as a computation on rectangles: which forms move along when a
// drag begins, and where one move or size step puts the dragged form and its followers.
//
// Rectangles are window rectangles with exclusive right and bottom edges (Right = Left + width),
// in screen coordinates.

#include <QPoint>
#include <QRect>

#include <vector>

namespace magnet {

struct TWinRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TWinRect&) const = default;
};
TWinRect FromQRect(const QRect& R);
QRect ToQRect(const TWinRect& R);

// Two rectangles touch when an edge of one lies on the opposite edge of the other and they
// overlap along it; corners count (overlaps include equal edges).
bool Touch(const TWinRect& A, const TWinRect& B);

struct TPeer {
    TWinRect Rect;
    bool Sticky = false;
};
// The follow flags of the listed peers when the own form (Own, OwnSticky) begins to move: the own
// magnet follows first, a sticky follower pulls every touching peer not yet following, in list
// order and recursively; a follower that is not sticky pulls nothing.
std::vector<bool> MarkFollowers(const TWinRect& Own, bool OwnSticky, const std::vector<TPeer>& Peers);

// The sizing edge of a resize: 1 left, 2 right, 3 top, 4 top-left, 5 top-right, 6 bottom,
// 7 bottom-left, 8 bottom-right; 0 when nothing moved. Inferred from the edges that moved.
int SizingEdge(const TWinRect& Before, const TWinRect& After);

struct TSnapFlags {
    bool Left = false, Right = false, Top = false, Bottom = false;
};

struct TTarget {
    TWinRect Rect;
    bool Follower = false;
};

// One snap step. R is the proposed rectangle, changed in place. While moving, OffsetX/OffsetY
// carry the displacement the previous snap applied, so that a snapped form stays until the mouse
// is MagRange pixels away; followers are no targets then. While sizing, only the dragged edges
// move.
TSnapFlags Snap(TWinRect& R, bool Moving, int SizingEdge, const TWinRect& Area, int MagRange,
                const std::vector<TTarget>& Targets, int& OffsetX, int& OffsetY);

// Where a follower goes: its start point plus the dragged form's travel from its own start.
QPoint FollowerPlace(const QPoint& FollowerStart, const QPoint& OwnStart, const TWinRect& R);

} // namespace magnet
