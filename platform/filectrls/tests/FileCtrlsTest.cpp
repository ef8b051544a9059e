/*
 * Checks the building of folder entries, the row geometry and the picture keying as plain
 * functions, then drives the real controls over temporary folder trees. The function tests compare
 * with worked values. The widget tests measure the pixels the folder list draws, and count
 * OnChange calls to tell changes made by code from the user's picks. Each test that needs folders
 * builds its own tree.
 */
#include "platform/filectrls/FileCtrls.h"

#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// One word per entry as text/kind/indent, so a whole list compares as one string; kind 0 is an
// open folder, 1 the current one, 2 a closed sub-folder. The root's text is itself a slash, hence
// the leading "//" in the expected values.
QString Describe(const std::vector<TFolderEntry>& Entries)
{
    QStringList out;
    for (const TFolderEntry& e : Entries)
        out << QStringLiteral("%1/%2/%3").arg(e.Text).arg(int(e.Kind)).arg(e.Indent);
    return out.join(QLatin1Char(' '));
}

TEST(FolderEntriesTest, PathThenSortedSubFoldersWithTheirIndents)
{
    // Path entries sit at index × 4 + 2, so at 2, 6 and 10; the folder has two slashes, so its
    // sub-folders sit at 2 × 4 + 6 = 14. The names go in unsorted.
    EXPECT_EQ(Describe(FolderEntries(QStringLiteral("/var/log"), {QStringLiteral("plain"), QStringLiteral(".hidden")})),
              QStringLiteral("//0/2 var/0/6 log/1/10 .hidden/2/14 plain/2/14"));
    // At the root the first entry is also the current one, and the single slash puts the
    // sub-folders at 1 × 4 + 6 = 10.
    EXPECT_EQ(Describe(FolderEntries(QStringLiteral("/"), {QStringLiteral("var"), QStringLiteral(".h")})),
              QStringLiteral("//1/2 .h/2/10 var/2/10"));
    // A trailing slash must add neither an empty entry nor a double slash in the sub-folder's
    // path.
    const auto e = FolderEntries(QStringLiteral("/var/log/"), {QStringLiteral("Sub")});
    EXPECT_EQ(e.back().Path, QStringLiteral("/var/log/Sub"));
    EXPECT_EQ(e[1].Path, QStringLiteral("/var"));
}

struct GeometryRow {
    const char* name;
    QRect row;
    int indent;
    QSize picture;
    QRect wantPicture, wantText;
};
void PrintTo(const GeometryRow& R, std::ostream* Os) { *Os << R.name; }
class FolderEntryGeometryTest : public ::testing::TestWithParam<GeometryRow> {};

TEST_P(FolderEntryGeometryTest, PictureCentredAtTheIndentTextFourPixelsAfterIt)
{
    const GeometryRow& r = GetParam();
    const TFolderEntryGeometry g = FolderEntryGeometry(r.row, r.indent, r.picture);
    EXPECT_EQ(g.Picture, r.wantPicture);
    EXPECT_EQ(g.Text, r.wantText);
}

// The text starts at row left + indent + picture width + 4: 0 + 2 + 16 + 4 = 22 leaves 78 of 100
// pixels. A picture taller than its row gets a top of (12 - 16) / 2 = -2, and text that would
// start past the row's end gets width 0, not a negative one.
INSTANTIATE_TEST_SUITE_P(
    Table, FolderEntryGeometryTest,
    ::testing::Values(GeometryRow{"RootRow", QRect(0, 0, 100, 20), 2, QSize(16, 16), QRect(2, 2, 16, 16), QRect(22, 0, 78, 20)},
                      GeometryRow{"SubFolderLowerDown", QRect(0, 40, 100, 21), 14, QSize(16, 16), QRect(14, 42, 16, 16),
                                  QRect(34, 40, 66, 21)},
                      GeometryRow{"PictureTallerThanTheRow", QRect(3, 0, 50, 12), 6, QSize(16, 16), QRect(9, -2, 16, 16),
                                  QRect(29, 0, 24, 12)},
                      GeometryRow{"NoRoomForText", QRect(0, 0, 20, 20), 10, QSize(16, 16), QRect(10, 2, 16, 16),
                                  QRect(30, 0, 0, 20)}),
    [](const ::testing::TestParamInfo<GeometryRow>& I) { return std::string(I.param.name); });

TEST(FolderEntriesTest, PictureTransparentWhereItsBottomLeftColourIs)
{
    // The bottom-left pixel is (0, 1), which makes magenta the key; RGB32 has no alpha of its own,
    // so the result needs another format.
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(QColor(Qt::magenta));
    picture.setPixel(1, 0, qRgb(10, 20, 30));
    picture.setPixel(2, 1, qRgb(255, 0, 254)); // near the key colour, kept
    const QImage out = TransparentPicture(picture);
    EXPECT_EQ(qAlpha(out.pixel(0, 1)), 0);
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
    EXPECT_EQ(out.pixel(1, 0), qRgb(10, 20, 30));
    EXPECT_EQ(out.pixel(2, 1), qRgb(255, 0, 254));
    EXPECT_TRUE(TransparentPicture(QImage()).isNull());
}

// The list draws each entry at its indent: the pictures of the path's folders (all the same
// picture) start 4 pixels further right per level.
TEST(FileCtrlsTest, FolderListDrawsEachEntryAtItsIndent)
{
    ixotest::TempFolder dir;
    QDir(dir.path()).mkpath(QStringLiteral("a/b/c"));
    TDirectoryListBox folders;
    folders.resize(300, 400);
    folders.SetDirectory(dir.path(QStringLiteral("a/b/c")));
    folders.setCurrentItem(nullptr); // no highlight on the current entry
    folders.show();
    ASSERT_TRUE(ixotest::waitFor([&] { return folders.visualItemRect(folders.item(0)).height() > 0; }));
    const QImage shot = folders.viewport()->grab().toImage();
    const QRgb background = shot.pixel(shot.width() - 1, shot.height() - 1);
    // Offset from the row's left edge to the first column with a pixel unlike the background, or
    // -1 for a blank row.
    auto leftmost = [&](int Row) {
        const QRect r = folders.visualItemRect(folders.item(Row));
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (shot.pixel(x, y) != background)
                    return x - r.left();
        return -1;
    };
    // The cleaned path has depth slashes and so depth + 1 entries; a, b and c bring that to depth
    // + 4 rows. For depth 2 the last is row 5, at indent 5 × 4 + 2 = 22.
    const int depth = int(QDir::cleanPath(dir.path()).count(QLatin1Char('/')));
    ASSERT_GT(folders.count(), depth + 2);
    // The style's picture may have blank columns at its left, so later rows are compared with this
    // offset and not with the indent itself.
    const int first = leftmost(0);
    ASSERT_GE(first, 2);
    for (int i = 1; i < depth + 4; ++i)
        EXPECT_EQ(leftmost(i), first + 4 * i) << i;
    EXPECT_EQ(folders.item(folders.count() - 1)->text(), QStringLiteral("c")); // the name alone
    EXPECT_EQ(TDirectoryListBox::EntryOf(folders.item(folders.count() - 1)).Indent, (depth + 3) * 4 + 2);
}

TEST(FileCtrlsTest, ListsFollowCodeAndRefuseUnreadableFolders)
{
    ixotest::TempFolder dir;
    QDir(dir.path()).mkpath(QStringLiteral("b/.hid"));
    QDir(dir.path()).mkpath(QStringLiteral("a"));
    for (const char* f : {"rules.js", ".dot", "b.txt"}) {
        QFile file(dir.path(QString::fromLatin1(f)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TDirectoryListBox folders;
    int changes = 0;
    folders.OnChange = [&] { ++changes; };
    folders.SetDirectory(dir.path());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(folders.Directory(), QDir::cleanPath(dir.path()));
    EXPECT_EQ(folders.item(folders.count() - 1)->text(), QStringLiteral("b"));
    EXPECT_THROW(folders.SetDirectory(dir.path(QStringLiteral("missing"))), EFileCtrlError);
    EXPECT_EQ(folders.Directory(), QDir::cleanPath(dir.path()));
    EXPECT_EQ(changes, 1);

    TFileListBox files;
    int picked = 0;
    files.OnChange = [&] { ++picked; };
    files.SetFileName(dir.path(QStringLiteral("rules.js")));
    EXPECT_EQ(files.FileName(), dir.path(QStringLiteral("rules.js")));
    EXPECT_EQ(files.count(), 2); // no dot-file
    EXPECT_EQ(picked, 0);
    // Sorted by name, b.txt is row 0 and rules.js row 1, so this moves off the selected file and
    // counts as a pick.
    files.setCurrentRow(0); // as a click does
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(files.FileName(), dir.path(QStringLiteral("b.txt")));
    files.SetFileName(dir.path(QStringLiteral("rules.js")));
    EXPECT_EQ(files.FileName(), dir.path(QStringLiteral("rules.js")));
    // A selection made by code is no pick, whether the file exists or not, so the count stays at
    // 1.
    files.SetFileName(dir.path(QStringLiteral("missing.js")));
    EXPECT_EQ(files.FileName(), QString());
    EXPECT_EQ(picked, 1);

    TDriveComboBox drives;
    EXPECT_EQ(drives.itemText(0), QStringLiteral("/"));
    EXPECT_EQ(DriveOfPath(QStringLiteral("/")), QStringLiteral("/"));
}

} // namespace
