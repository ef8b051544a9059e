#include "platform/filectrls/FileCtrls.h"

#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QString Describe(const std::vector<TFolderEntry>& Entries)
{
    QStringList out;
    for (const TFolderEntry& e : Entries)
        out << QStringLiteral("%1/%2/%3").arg(e.Text).arg(int(e.Kind)).arg(e.Indent);
    return out.join(QLatin1Char(' '));
}

TEST(FolderEntriesTest, PathThenSortedSubFoldersWithTheirIndents)
{
    EXPECT_EQ(Describe(FolderEntries(QStringLiteral("/var/log"), {QStringLiteral("plain"), QStringLiteral(".hidden")})),
              QStringLiteral("//0/2 var/0/6 log/1/10 .hidden/2/14 plain/2/14"));
    EXPECT_EQ(Describe(FolderEntries(QStringLiteral("/"), {QStringLiteral("var"), QStringLiteral(".h")})),
              QStringLiteral("//1/2 .h/2/10 var/2/10"));
    const auto e = FolderEntries(QStringLiteral("/var/log/"), {QStringLiteral("Sub")});
    EXPECT_EQ(e.back().Path, QStringLiteral("/var/log/Sub"));
    EXPECT_EQ(e[1].Path, QStringLiteral("/var"));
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
    EXPECT_TRUE(folders.item(folders.count() - 1)->text().trimmed() == QStringLiteral("b"));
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
    files.setCurrentRow(0); // as a click does
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(files.FileName(), dir.path(QStringLiteral("b.txt")));

    TDriveComboBox drives;
    EXPECT_EQ(drives.itemText(0), QStringLiteral("/"));
    EXPECT_EQ(DriveOfPath(QStringLiteral("/")), QStringLiteral("/"));
}

} // namespace
