/*
 * Checks the main window's picture tables: a parameterised test runs once for each row of Lists,
 * and a plain test pins some indices to picture names and the application icon to its sizes. The
 * parameterised body draws each index, compares it with the pictures already seen and then probes
 * just outside both ends. A picture added to a list needs the count in its row raised.
 */
#include "agent/gui/main/MainImagesU.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

// This file's own names, apart from those of the test files compiled with it.
namespace MainImagesTestFile {

namespace {

struct ListRow {
    const char* name;
    TMainImageList list;
    int count;
};
// googletest finds this overload through the argument's namespace and prints the row's name in a
// failure instead of the struct's raw bytes.
void PrintTo(const ListRow& r, std::ostream* os) { *os << r.name; }

class MainImagesTable : public testing::TestWithParam<ListRow> {};

bool HasInk(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0)
                return true;
    return false;
}

// Each index the window uses holds a picture of its own: a table row copied without its change
// would make two kinds of contact look alike.
TEST_P(MainImagesTable, EveryIndexHoldsADistinctPicture)
{
    const ListRow& r = GetParam();
    // Stops on a wrong count, since the loop and the end checks below take r.count as the list's
    // length.
    ASSERT_EQ(MainImageCount(r.list), r.count);
    QList<QImage> seen;
    for (int i = 0; i < r.count; ++i) {
        SCOPED_TRACE(MainImageName(r.list, i).toStdString());
        EXPECT_FALSE(MainImageName(r.list, i).isEmpty());
        const QPixmap pm = MainPixmap(r.list, i);
        ASSERT_FALSE(pm.isNull());
        EXPECT_EQ(pm.size(), QSize(16, 16));
        // Comparing two QImages also compares their formats, so without one common format equal
        // pictures could pass as different.
        const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_TRUE(HasInk(img));
        for (int j = 0; j < seen.size(); ++j)
            EXPECT_NE(img, seen[j]) << "same as index " << j;
        seen << img;
        EXPECT_EQ(MainPixmap(r.list, i, 32).size(), QSize(32, 32));
    }
    // Valid indices run from 0 to count - 1: for pilVoiceMail with 2 pictures, both 2 and -1 must
    // give null.
    EXPECT_TRUE(MainPixmap(r.list, r.count).isNull());
    EXPECT_TRUE(MainPixmap(r.list, -1).isNull());
    EXPECT_TRUE(MainIcon(r.list, r.count).isNull());
    EXPECT_EQ(MainIconList(r.list).size(), r.count);
}

const ListRow Lists[] = {
    {"pilCurrentContacts", TMainImageList::pilCurrentContacts, 30},
    {"pilDialerCalling", TMainImageList::pilDialerCalling, 6},
    {"pilWorkLevel", TMainImageList::pilWorkLevel, 4},
    {"pilVoiceMail", TMainImageList::pilVoiceMail, 2},
    {"ilSpeedButtonImages", TMainImageList::ilSpeedButtonImages, 13},
    {"ilSelectBtnFunction", TMainImageList::ilSelectBtnFunction, 11},
    {"ilMainFrm", TMainImageList::ilMainFrm, 4},
    {"ilTrayIcons", TMainImageList::ilTrayIcons, 3},
    {"ilTrayIconsAnimate", TMainImageList::ilTrayIconsAnimate, 2},
    {"imgMenuArrow", TMainImageList::imgMenuArrow, 1},
};

INSTANTIATE_TEST_SUITE_P(Lists, MainImagesTable, testing::ValuesIn(Lists),
                         [](const testing::TestParamInfo<ListRow>& info) { return std::string(info.param.name); });

// Positions are also held as plain numbers elsewhere, such as 14 for IncCall in ContactIconsU.cpp,
// so a reordered list would still compile but show the wrong picture.
TEST(MainImagesTest, NamedIndicesOfTheWindow)
{
    EXPECT_EQ(MainImageName(TMainImageList::pilCurrentContacts, 14), QStringLiteral("IncCall"));
    EXPECT_EQ(MainImageName(TMainImageList::pilCurrentContacts, 18), QStringLiteral("OverlayDone"));
    EXPECT_EQ(MainImageName(TMainImageList::pilCurrentContacts, 29), QStringLiteral("OutSMS"));
    EXPECT_EQ(MainImageName(TMainImageList::pilWorkLevel, 2), QStringLiteral("Queue"));
    EXPECT_EQ(MainImageName(TMainImageList::ilSpeedButtonImages, 6), QStringLiteral("MuteOff"));
    EXPECT_EQ(MainImageName(TMainImageList::ilMainFrm, 3), QStringLiteral("HideFunctionsArea"));
    EXPECT_EQ(MainImageName(TMainImageList::ilTrayIcons, 2), QStringLiteral("TrayRedQueue"));
    const QIcon app = ApplicationIcon();
    EXPECT_FALSE(app.isNull());
    for (int size : {16, 32, 48, 256})
        EXPECT_TRUE(app.availableSizes().contains(QSize(size, size))) << size;
}

} // namespace

} // namespace MainImagesTestFile
