// The queue-status window's decisions as tables: texts, palette, tray, looks, storing, scrolling.
#include "agent/gui/sessionpanels/QueueStatusCoreU.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace QueueStatusCoreTestFile {

using namespace queuestatus;

TEST(QueueStatusCore, DurationAndQueueTimeTexts)
{
    const std::pair<const char*, const char*> durations[] = {
        {"", "-"}, {"abc", "-"}, {"0", "-"}, {"75", "01:15"}, {"3725", "01:02:05"}, {"59", "00:59"}};
    for (const auto& [in, out] : durations)
        EXPECT_EQ(DurationText(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
    EXPECT_EQ(QueueTimeText(0, 75, 3), QStringLiteral("-/01:15"));
    EXPECT_EQ(QueueTimeText(0, 75, 0), QString());
    EXPECT_EQ(QueueTimeText(0, 0, 3), QString());
}

TEST(QueueStatusCore, BlinkPaletteRunsFromPureRedToDarkRed)
{
    const int reds[16] = {255, 247, 240, 232, 225, 217, 210, 202, 195, 187, 180, 172, 165, 157, 150, 143};
    const auto p = BlinkPalette();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(GetRValue(p[std::size_t(i)]), reds[i]) << i;
        EXPECT_EQ(p[std::size_t(i)] & 0xFFFF00, 0) << i;
    }
}

TEST(QueueStatusCore, TrayStatusIsTheWorstOfAllDomains)
{
    struct Case {
        std::vector<std::pair<bool, bool>> Levels; // (level 1 met, level 2 met) per domain
        const char* Expected;
    };
    const Case cases[] = {{{}, "none"},
                          {{{true, true}, {true, false}}, "none"},
                          {{{false, true}}, "yellow"},
                          {{{false, false}}, "red"},
                          {{{false, false}, {false, true}}, "red"},
                          {{{false, true}, {false, false}, {true, true}}, "red"}};
    for (const Case& c : cases) {
        TTrayStatus s = tsNone;
        for (const auto& [l1, l2] : c.Levels)
            s = NextTrayStatus(s, l1, l2);
        EXPECT_EQ(TrayStatusText(s), QString::fromLatin1(c.Expected));
    }
}

TEST(QueueStatusCore, CellLooks)
{
    const TColor blink = 0x0000F7;
    struct Case {
        TDomainLook D;
        int Col;
        TColor Text, Back;
        bool Underlined;
    };
    const Case cases[] = {
        // Level 1 met: plain; a pull domain's name is a link.
        {{true, false, true, true, false, false}, 2, 0x000000, 0xFFFFFF, false},
        {{true, true, true, true, false, false}, 2, 0x000000, 0xFFFFFF, true},
        {{true, true, true, true, false, false}, 3, 0x000000, 0xFFFFFF, false},
        // Only level 2 met: light yellow.
        {{true, false, false, true, false, false}, 4, 0x000000, LightYellow, false},
        // Neither: white on dark red, grey-white when logged out; blinking when it wants attention.
        {{true, false, false, false, false, false}, 4, 0xFFFFFF, DarkRed, false},
        {{false, false, false, false, false, false}, 4, LoggedOutText, DarkRed, false},
        {{true, false, true, true, true, true}, 2, 0xFFFFFF, blink, false},
        // Logged out, level 1 met: grey text, no link.
        {{false, true, true, true, false, false}, 2, 0x808080, 0xFFFFFF, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TCellLook l = CellLook(cases[i].D, cases[i].Col, blink);
        EXPECT_EQ(l.Text, cases[i].Text) << i;
        EXPECT_EQ(l.Background, cases[i].Back) << i;
        EXPECT_EQ(l.Underlined, cases[i].Underlined) << i;
    }
}

TEST(QueueStatusCore, StoredPlacesColumnsAndScrolling)
{
    EXPECT_EQ(PlaceToStore(gpLeft, 5, 7, 100, 200).X, std::nullopt);
    EXPECT_EQ(PlaceToStore(gpRight, 5, 7, 100, 200).Y, 7);
    EXPECT_EQ(PlaceToStore(gpAbove, 5, 7, 100, 200).X, 5);
    EXPECT_EQ(PlaceToStore(gpBelow, 5, 7, 100, 200).Y, std::nullopt);
    const TStoredPlace none = PlaceToStore(gpNone, 5, 7, 100, 200);
    EXPECT_EQ(none.X, 100);
    EXPECT_EQ(none.Y, 200);

    EXPECT_EQ(StoredColumnIndex(0), 0);
    EXPECT_EQ(StoredColumnIndex(1), std::nullopt);
    EXPECT_EQ(StoredColumnIndex(4), 3);
    EXPECT_EQ(StoredColumnIndex(6), 5);

    // (row, top, visible, rows) -> top; data rows start at 1.
    const int scroll[][5] = {
        {5, 3, 4, 30, 3}, {20, 1, 4, 30, 18}, {2, 10, 4, 30, 1}, {29, 1, 4, 30, 26}, {3, 1, 10, 5, 1}};
    for (const auto& s : scroll)
        EXPECT_EQ(ScrollTopFor(s[0], s[1], s[2], s[3], 1), s[4]) << s[0];
}

} // namespace QueueStatusCoreTestFile
