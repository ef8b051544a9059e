#include "agent/gui/main/MainTrayU.h"

#include "agent/gui/main/MainImagesU.h"
#include "platform/tray/TrayIcon.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace MainTrayTestFile {

namespace {

// The queue colour on the tray icon, from a fresh icon each row.
TEST(MainTrayTest, QueueColourOnTheIcon)
{
    struct Row {
        const char* name;
        bool qinfo, flash;
        const char* col;
        int index;   // expected IconIndex
        bool animate;
        int start = 0; // the index before
    };
    for (const Row& r : {Row{"info off: no change", false, true, "red", 1, false, 1},
                         Row{"none", true, false, "none", 0, false, 2},
                         Row{"yellow", true, false, "yellow", 1, false},
                         Row{"yellow with flash", true, true, "yellow", 1, false},
                         Row{"red", true, false, "red", 2, false},
                         Row{"red with flash animates", true, true, "red", 0, true},
                         Row{"any other colour is red", true, false, "orange", 2, false}}) {
        SCOPED_TRACE(r.name);
        TTrayIcon tray;
        tray.SetIcons(MainIconList(TMainImageList::ilTrayIcons));
        tray.SetAnimateIcons(MainIconList(TMainImageList::ilTrayIconsAnimate));
        ResetTrayIcon(tray);
        tray.SetIconIndex(r.start);
        UpdateTrayIconDomainStatus(tray, QLatin1String(r.col), r.qinfo, r.flash);
        EXPECT_EQ(tray.IconIndex(), r.index);
        EXPECT_EQ(tray.Animate(), r.animate);
        if (r.animate) {
            EXPECT_EQ(tray.AnimateInterval(), 1000);
        }
    }
    // A colour after the animation stops it and shows the normal list again.
    TTrayIcon tray;
    const QList<QIcon> icons = MainIconList(TMainImageList::ilTrayIcons);
    tray.SetIcons(icons);
    tray.SetAnimateIcons(MainIconList(TMainImageList::ilTrayIconsAnimate));
    UpdateTrayIconDomainStatus(tray, QStringLiteral("red"), true, true);
    UpdateTrayIconDomainStatus(tray, QStringLiteral("red"), true, true); // already animating
    EXPECT_TRUE(tray.Animate());
    UpdateTrayIconDomainStatus(tray, QStringLiteral("yellow"), true, true);
    EXPECT_FALSE(tray.Animate());
    EXPECT_EQ(tray.CurrentIcon().cacheKey(), icons[1].cacheKey());
}

TEST(MainTrayTest, HintText)
{
    EXPECT_EQ(TrayHintText(QStringLiteral("Ready   00:00:05"), QStringLiteral("Queue")),
              QStringLiteral("Ixo Vazad\rStatus: Ready   00:00:05\rWork level: Queue"));
    EXPECT_EQ(TrayHintText(QStringLiteral("Ready"), QString()), QString());
}

} // namespace

} // namespace MainTrayTestFile
