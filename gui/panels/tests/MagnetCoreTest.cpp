// The snapping of magnetic windows on rectangles: edges within range, the carried offsets,
// sizing, and which forms move along.
#include "gui/panels/MagnetCore.h"

#include <gtest/gtest.h>

#include <ostream>

namespace magnet {
void PrintTo(const TWinRect& R, std::ostream* Os)
{
    *Os << "(" << R.Left << "," << R.Top << "," << R.Right << "," << R.Bottom << ")";
}
} // namespace magnet

// This file's own names, apart from those of the test files compiled with it.
namespace MagnetCoreTestFile {

using namespace magnet;

namespace {
const TWinRect Area{0, 0, 1000, 800};

// One move step as the platform proposes it: the current rectangle shifted by the mouse.
TWinRect Move(TWinRect R, int Dx, int Dy, int& Ox, int& Oy, const std::vector<TTarget>& T = {})
{
    R.Left += Dx;
    R.Right += Dx;
    R.Top += Dy;
    R.Bottom += Dy;
    Snap(R, true, 0, Area, 10, T, Ox, Oy);
    return R;
}
} // namespace

TEST(MagnetCore, EdgesSnapWithinRange)
{
    struct Row {
        const char* Name;
        TWinRect Proposed;
        TWinRect Expected;
    };
    const Row Rows[] = {
        {"9 pixels from the left edge snaps", {9, 100, 209, 200}, {0, 100, 200, 200}},
        {"10 pixels does not", {10, 100, 210, 200}, {10, 100, 210, 200}},
        {"right edge", {791, 100, 991, 200}, {800, 100, 1000, 200}},
        {"bottom edge", {100, 595, 300, 795}, {100, 600, 300, 800}},
        {"a corner snaps both ways", {-5, 3, 195, 203}, {0, 0, 200, 200}},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Name);
        TWinRect X = R.Proposed;
        int Ox = 0, Oy = 0;
        Snap(X, true, 0, Area, 10, {}, Ox, Oy);
        EXPECT_EQ(X, R.Expected);
    }
}

TEST(MagnetCore, SnappedFormStaysUntilTheMouseIsRangeAway)
{
    int Ox = 0, Oy = 0;
    TWinRect R{100, 100, 300, 300};
    R = Move(R, -95, 0, Ox, Oy);  // unsnapped left would be 5
    EXPECT_EQ(R.Left, 0);
    EXPECT_EQ(Ox, -5);
    R = Move(R, 4, 0, Ox, Oy);  // unsnapped 9: still within range
    EXPECT_EQ(R.Left, 0);
    EXPECT_EQ(Ox, -9);
    R = Move(R, 1, 0, Ox, Oy);  // unsnapped 10: free again, exactly where the mouse says
    EXPECT_EQ(R.Left, 10);
    EXPECT_EQ(Ox, 0);
}

TEST(MagnetCore, BesideAnotherFormLeftToRightAndTopInOneStep)
{
    const std::vector<TTarget> T{{{300, 100, 500, 300}, false}};
    TWinRect R{505, 104, 605, 204};
    int Ox = 0, Oy = 0;
    const TSnapFlags F = Snap(R, true, 0, Area, 10, T, Ox, Oy);
    EXPECT_EQ(R, (TWinRect{500, 100, 600, 200}));
    EXPECT_TRUE(F.Left);
    EXPECT_TRUE(F.Top);
    EXPECT_EQ(Ox, -5);
    EXPECT_EQ(Oy, -4);

    // Followers are no targets while moving; a form out of vertical reach is none either.
    TWinRect R2{505, 104, 605, 204};
    Ox = Oy = 0;
    Snap(R2, true, 0, Area, 10, {{{300, 100, 500, 300}, true}}, Ox, Oy);
    EXPECT_EQ(R2, (TWinRect{505, 104, 605, 204}));
    TWinRect R3{505, 400, 605, 500};
    Snap(R3, true, 0, Area, 10, T, Ox, Oy);
    EXPECT_EQ(R3.Left, 505);
}

TEST(MagnetCore, SizingMovesOnlyTheDraggedEdge)
{
    const std::vector<TTarget> T{{{100, 0, 300, 100}, false}};
    TWinRect R{100, 104, 300, 795};
    int Ox = 0, Oy = 0;
    const TSnapFlags F = Snap(R, false, 6, Area, 10, T, Ox, Oy);
    EXPECT_EQ(R, (TWinRect{100, 104, 300, 800})) << "the bottom snaps, the top near a target stays";
    EXPECT_TRUE(F.Top) << "the top still counts as snapped";
    TWinRect L{104, 104, 300, 300};
    Snap(L, false, 4, Area, 10, T, Ox, Oy);
    EXPECT_EQ(L, (TWinRect{100, 100, 300, 300})) << "dragging the top-left corner";
}

TEST(MagnetCore, FollowersTouchingRecursively)
{
    EXPECT_TRUE(Touch({0, 0, 100, 100}, {100, 100, 200, 200})) << "a corner";
    EXPECT_TRUE(Touch({0, 0, 100, 100}, {100, 50, 200, 150})) << "a side";
    EXPECT_TRUE(Touch({0, 0, 100, 100}, {20, 100, 80, 150})) << "below";
    EXPECT_FALSE(Touch({0, 0, 100, 100}, {101, 0, 200, 100})) << "a gap";
    EXPECT_FALSE(Touch({0, 0, 100, 100}, {50, 50, 150, 150})) << "overlapping";

    const TWinRect Own{0, 0, 100, 100};
    const std::vector<TPeer> Peers{
        {{100, 0, 200, 100}, true},   // touches the own form, sticky
        {{200, 0, 300, 100}, false},  // touches the first, not sticky
        {{300, 0, 400, 100}, true},   // touches only the second
        {{-50, 100, 0, 150}, false},  // the own form's corner
        {{500, 500, 600, 600}, true}, // far away
    };
    EXPECT_EQ(MarkFollowers(Own, true, Peers), (std::vector<bool>{true, true, false, true, false}));
    EXPECT_EQ(MarkFollowers(Own, false, Peers), (std::vector<bool>(5, false)))
        << "a form that is not sticky pulls nothing";
    EXPECT_EQ(FollowerPlace({100, 0}, {0, 0}, {30, 40, 130, 140}), QPoint(130, 40));
}

TEST(MagnetCore, SizingEdgeFromTheEdgesThatMoved)
{
    const TWinRect B{100, 100, 300, 300};
    struct Row {
        const char* Name;
        TWinRect After;
        int Edge;
    };
    const Row Rows[] = {
        {"left", {90, 100, 300, 300}, 1},     {"right", {100, 100, 320, 300}, 2},
        {"top", {100, 90, 300, 300}, 3},      {"top-left", {90, 90, 300, 300}, 4},
        {"top-right", {100, 90, 320, 300}, 5}, {"bottom", {100, 100, 300, 320}, 6},
        {"bottom-left", {90, 100, 300, 320}, 7}, {"bottom-right", {100, 100, 320, 320}, 8},
        {"nothing", B, 0},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Name);
        EXPECT_EQ(SizingEdge(B, R.After), R.Edge);
    }
}

} // namespace MagnetCoreTestFile
