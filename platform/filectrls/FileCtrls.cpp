/*
 * Gives the folder, file and drive lists used to pick a path. Plain functions work out the rows,
 * the pixel layout and the mount point of a path without needing a widget, and the list widgets
 * show the results. Incoming paths are normalised first, so that folders can be compared as
 * strings. The lists read a new folder before touching their own state, so an EFileCtrlError
 * leaves the old rows standing. The directory and drive lists call OnChange when code moves them
 * elsewhere, whereas the file list stays silent for changes made through its own methods.
 */
#include "platform/filectrls/FileCtrls.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>

#include <cerrno>
#include <cstring>

#include <dirent.h>

namespace {

// Drops trailing and doubled slashes and resolves "." and ".."; an empty path becomes the root. A
// relative path stays relative.
QString Clean(const QString& Path)
{
    QString p = QDir::cleanPath(Path);
    return p.isEmpty() ? QStringLiteral("/") : p;
}

// Names as stored, compared as the volume does (case-sensitive), numbers as numbers.
void SortNames(QStringList& Names)
{
    std::stable_sort(Names.begin(), Names.end(), [](const QString& A, const QString& B) { return A < B; });
}

// The sub-folders (or regular files) of Folder; raises with the system's text.
QStringList ListFolder(const QString& Folder, bool Folders)
{
    DIR* dir = ::opendir(QFile::encodeName(Folder).constData());
    if (!dir)
        throw EFileCtrlError(QStringLiteral("%1: %2").arg(Folder, QString::fromLocal8Bit(strerror(errno))));
    QStringList out;
    // Inside the loop the flag dir hides the handle of the same name; closedir after the loop sees
    // the handle again.
    while (dirent* e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        // The entry's type from the folder itself; a stat only where the file system does not
        // say, or for a link, which counts as what it points at.
        bool dir = e->d_type == DT_DIR, file = e->d_type == DT_REG;
        // A broken link is neither folder nor file here, so it appears in neither list.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            const QFileInfo fi(QDir(Folder).filePath(name));
            dir = fi.isDir();
            file = fi.isFile();
        }
        // Names with a leading dot are left out of the files but kept among the folders.
        if (Folders ? dir : (file && !name.startsWith(QLatin1Char('.'))))
            out << name;
    }
    ::closedir(dir);
    SortNames(out);
    return out;
}

} // namespace

// Rows from the root down to Folder, then its sub-folders. For /home/ann the indents are 2 for
// "/", 6 for home, 10 for ann and 2 * 4 + 6 = 14 for the sub-folders. SubFolders comes by value
// because it is sorted here, so callers may pass any order.
std::vector<TFolderEntry> FolderEntries(const QString& Folder, QStringList SubFolders)
{
    const QString folder = Clean(Folder);
    std::vector<TFolderEntry> out;
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    out.push_back({QStringLiteral("/"), parts.isEmpty() ? TFolderEntry::fkCurrent : TFolderEntry::fkOpen, 2,
                   QStringLiteral("/")});
    QString path;
    for (int i = 0; i < parts.size(); ++i) {
        path += QLatin1Char('/') + parts[i];
        out.push_back({parts[i], i + 1 == parts.size() ? TFolderEntry::fkCurrent : TFolderEntry::fkOpen,
                       (i + 1) * 4 + 2, path});
    }
    SortNames(SubFolders);
    const int slashes = parts.isEmpty() ? 1 : int(parts.size());
    // At the root the prefix is empty, since "/" plus "/name" would give "//name".
    for (const QString& name : SubFolders)
        out.push_back({name, TFolderEntry::fkClosed, slashes * 4 + 6,
                       (parts.isEmpty() ? QString() : folder) + QLatin1Char('/') + name});
    return out;
}

// A row 100 wide and 20 high at 0,0 with indent 6 and a 16x16 picture puts the picture at 6,2 and
// the text at 26, with 74 pixels left. QRect::right() is the last pixel inside, hence each + 1. A
// row too narrow gets a text width of 0, not a negative one.
TFolderEntryGeometry FolderEntryGeometry(const QRect& Row, int Indent, const QSize& Picture)
{
    TFolderEntryGeometry g;
    g.Picture = QRect(QPoint(Row.left() + Indent, Row.top() + (Row.height() - Picture.height()) / 2), Picture);
    const int textLeft = g.Picture.right() + 1 + 4;
    g.Text = QRect(textLeft, Row.top(), std::max(0, Row.right() + 1 - textLeft), Row.height());
    return g;
}

// The bottom left pixel names the background colour, and every pixel equal to it becomes fully
// transparent, also inside the drawing. The 32-bit format is what lets a scan line be read as
// QRgb.
QImage TransparentPicture(const QImage& Picture)
{
    if (Picture.isNull())
        return Picture;
    QImage out = Picture.convertToFormat(QImage::Format_ARGB32);
    // Taken before the loop, which clears this pixel too.
    const QRgb key = out.pixel(0, out.height() - 1);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    return out;
}

// The root comes first whatever its file system, so a root on overlay is still offered although
// that type is filtered out below.
QStringList AvailableDrives()
{
    QStringList out{QStringLiteral("/")};
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady() || s.rootPath() == QLatin1String("/"))
            continue;
        const QByteArray type = s.fileSystemType();
        static const QList<QByteArray> pseudo = {"proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "cgroup",
                                                 "cgroup2", "overlay", "securityfs", "debugfs", "tracefs",
                                                 "mqueue", "hugetlbfs", "pstore", "bpf", "autofs",
                                                 "configfs", "fusectl", "binfmt_misc", "nsfs", "rpc_pipefs"};
        if (pseudo.contains(type) || s.bytesTotal() <= 0)
            continue;
        // Several volumes can be mounted at one point; the point is listed once.
        if (!out.contains(s.rootPath()))
            out << s.rootPath();
    }
    return out;
}

QString DriveOfPath(const QString& Path)
{
    return DriveOfPath(Path, AvailableDrives());
}

// The longest mount point that contains Path wins. With /mnt and /mnt/usb, the path /mnt/usb/a
// gives /mnt/usb, while /mnt/usb2 gives /mnt because the match must end at a slash. Without a
// match the answer is "/".
QString DriveOfPath(const QString& Path, const QStringList& Drives)
{
    const QString path = Clean(Path);
    QString best = QStringLiteral("/");
    for (const QString& d : Drives)
        if (d != QLatin1String("/") && (path == d || path.startsWith(d + QLatin1Char('/'))) && d.size() > best.size())
            best = d;
    return best;
}

TDriveComboBox::TDriveComboBox(QWidget* Parent) : QComboBox(Parent)
{
    addItems(AvailableDrives());
    // activated comes from the user's choice and not from setCurrentIndex, so SetDrive has to call
    // OnChange itself and no change is reported twice.
    connect(this, &QComboBox::activated, this, [this](int) {
        if (OnChange)
            OnChange();
    });
}

void TDriveComboBox::SetDrive(const QString& Path)
{
    // The volumes listed are the ones offered; asking the system again for each folder costs
    // a read of the mount table.
    QStringList drives;
    for (int i = 0; i < count(); ++i)
        drives << itemText(i);
    const QString drive = DriveOfPath(Path, drives);
    int i = findText(drive);
    // Reached when "/" is the answer but is missing from the items; other answers come from the
    // items themselves.
    if (i < 0) {
        addItem(drive);
        i = count() - 1;
    }
    if (i == currentIndex())
        return;
    setCurrentIndex(i);
    if (OnChange)
        OnChange();
}

namespace {
// Qt::UserRole itself holds the entry's path, so these start one above it.
constexpr int kIndentRole = Qt::UserRole + 1;
constexpr int kKindRole = Qt::UserRole + 2;
} // namespace

// Hands the drawing of each entry to its list, whose DrawEntry a program may replace.
class TFolderEntryDelegate : public QStyledItemDelegate {
public:
    explicit TFolderEntryDelegate(TDirectoryListBox* List) : QStyledItemDelegate(List), FList(List) {}
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // The option passed in is const; the copy is filled with the index's text, icon and state
        // before the list draws from it.
        QStyleOptionViewItem opt(Option);
        initStyleOption(&opt, Index);
        Painter->save();
        FList->DrawEntry(*Painter, opt, TDirectoryListBox::EntryOf(Index));
        Painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(Option, Index);
        const TFolderEntry e = TDirectoryListBox::EntryOf(Index);
        const QSize picture = FList->iconSize().isValid() ? FList->iconSize() : QSize(16, 16);
        // Same parts as in FolderEntryGeometry: indent, picture, a gap of 4, the text, then 4
        // spare pixels. Changing the gap in one place alone would cut texts off or leave room
        // unused.
        s.setWidth(e.Indent + picture.width() + 4 + Option.fontMetrics.horizontalAdvance(e.Text) + 4);
        s.setHeight(std::max(s.height(), picture.height()));
        return s;
    }

private:
    TDirectoryListBox* FList;
};

TDirectoryListBox::TDirectoryListBox(QWidget* Parent) : QListWidget(Parent)
{
    setItemDelegate(new TFolderEntryDelegate(this));
    connect(this, &QListWidget::itemActivated, this, &TDirectoryListBox::Activated);
    connect(this, &QListWidget::itemDoubleClicked, this, &TDirectoryListBox::Activated);
}

void TDirectoryListBox::Activated(QListWidgetItem* Item)
{
    if (!Item)
        return;
    try {
        // toString gives a string of its own, which matters because rebuilding the list deletes
        // Item while this call is still running.
        SetDirectory(Item->data(Qt::UserRole).toString());
    } catch (const EFileCtrlError&) {
        // The user sees the list unchanged; nothing else to do for an unreadable folder.
    }
}

void TDirectoryListBox::SetDirectory(const QString& Path)
{
    const QString folder = Clean(Path);
    // The folder shown already: nothing to build (a refresh of the rule-file browser per
    // selected connection would list it again each time).
    if (folder == FDirectory && count() > 0)
        return;
    // May throw, so it stands before FDirectory and the rows are changed.
    const QStringList subs = ListFolder(folder, true);
    // An empty list is rebuilt even for the same folder, but that does not count as a change for
    // OnChange.
    const bool changed = folder != FDirectory;
    FDirectory = folder;
    BuildList(subs);
    if (changed && OnChange)
        OnChange();
}

// clear() deletes the old items, so pointers to them must not be kept across a change of folder.
void TDirectoryListBox::BuildList(const QStringList& SubFolders)
{
    clear();
    for (const TFolderEntry& e : FolderEntries(FDirectory, SubFolders)) {
        QListWidgetItem* item = AddEntry(e);
        if (e.Kind == TFolderEntry::fkCurrent)
            setCurrentItem(item);
    }
}

// Passing the list as parent appends the item and hands over its ownership, so rows keep the order
// of FolderEntries. The roles set here are what EntryOf reads back; a new field needs both sides.
QListWidgetItem* TDirectoryListBox::AddEntry(const TFolderEntry& Entry)
{
    // The item's text is the name alone (what a screen reader says); the indent is drawn.
    auto* item = new QListWidgetItem(EntryPicture(Entry.Kind), Entry.Text, this);
    item->setData(Qt::UserRole, Entry.Path);
    item->setData(kIndentRole, Entry.Indent);
    item->setData(kKindRole, int(Entry.Kind));
    return item;
}

TFolderEntry TDirectoryListBox::EntryOf(const QModelIndex& Index)
{
    return {Index.data(Qt::DisplayRole).toString(), TFolderEntry::TKind(Index.data(kKindRole).toInt()),
            Index.data(kIndentRole).toInt(), Index.data(Qt::UserRole).toString()};
}

TFolderEntry TDirectoryListBox::EntryOf(const QListWidgetItem* Item)
{
    if (!Item)
        return {};
    return {Item->text(), TFolderEntry::TKind(Item->data(kKindRole).toInt()), Item->data(kIndentRole).toInt(),
            Item->data(Qt::UserRole).toString()};
}

// The current folder and those above it share the open picture.
QIcon TDirectoryListBox::EntryPicture(TFolderEntry::TKind Kind) const
{
    return style()->standardIcon(Kind == TFolderEntry::fkClosed ? QStyle::SP_DirClosedIcon : QStyle::SP_DirOpenIcon);
}

// Draws background, picture and text itself without the delegate's standard painting, so a
// replacement has to draw all three.
void TDirectoryListBox::DrawEntry(QPainter& Painter, const QStyleOptionViewItem& Option,
                                  const TFolderEntry& Entry) const
{
    const QWidget* view = Option.widget;
    QStyle* s = view ? view->style() : style();
    s->drawPrimitive(QStyle::PE_PanelItemViewItem, &Option, &Painter, view);
    const QSize picture = iconSize().isValid() ? iconSize() : QSize(16, 16);
    const TFolderEntryGeometry g = FolderEntryGeometry(Option.rect, Entry.Indent, picture);
    EntryPicture(Entry.Kind).paint(&Painter, g.Picture);
    const bool selected = Option.state & QStyle::State_Selected;
    Painter.setPen(Option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    Painter.drawText(g.Text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Entry.Text);
}

TFileListBox::TFileListBox(QWidget* Parent) : QListWidget(Parent)
{
    // FSetting is true while this class changes the list itself, which keeps those selection
    // changes from reaching OnChange.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!FSetting && OnChange)
            OnChange();
    });
}

// Reads the folder anew even if it is the one shown, so calling it again refreshes the list. FRows
// maps name to row and must be refilled together with the items.
void TFileListBox::SetDirectory(const QString& Path)
{
    const QString folder = Clean(Path);
    const QStringList files = ListFolder(folder, false);
    FSetting = true;
    FDirectory = folder;
    clear();
    addItems(files);
    FRows.clear();
    FRows.reserve(files.size());
    for (int i = 0; i < files.size(); ++i)
        FRows.insert(files[i], i);
    FSetting = false;
}

QString TFileListBox::FileName() const
{
    const QListWidgetItem* item = currentItem();
    // The current item can remain after its selection is cleared, so being current is not enough.
    if (!item || !item->isSelected())
        return {};
    return QDir(FDirectory).filePath(item->text());
}

// Moves to the file's folder if needed, which can throw, then selects the file. A name not in the
// list leaves nothing selected.
void TFileListBox::SetFileName(const QString& Path)
{
    const QFileInfo fi(Path);
    if (Clean(fi.absolutePath()) != FDirectory)
        SetDirectory(fi.absolutePath());
    // The row by name: searching the items compares every one of a large folder's names again
    // at each connection shown.
    const int row = FRows.value(fi.fileName(), -1);
    QListWidgetItem* found = row >= 0 ? item(row) : nullptr;
    // A differing count, or another text at the remembered row, shows that FRows no longer fits
    // the items.
    if (count() != FRows.size() || (found && found->text() != fi.fileName())) {
        // The list was changed from outside: look the slow way.
        const auto matches = findItems(fi.fileName(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        found = matches.isEmpty() ? nullptr : matches.first();
    }
    if (found && found == currentItem() && found->isSelected())
        return;
    FSetting = true;
    if (!found)
        QListWidget::clearSelection();
    else
        setCurrentItem(found);
    FSetting = false;
}

// Drops the current item as well, unlike SetFileName for a name it does not find.
void TFileListBox::ClearSelection()
{
    FSetting = true;
    QListWidget::clearSelection();
    setCurrentItem(nullptr);
    FSetting = false;
}
