#pragma once
// The classic file controls on Linux: a drive box (the root and the mount points of mounted,
// ready, real volumes), a folder list (the path from the root down to the current folder, then
// its sub-folders) and a file list (the regular files of one folder, dot-files left out).
//
// Setting a drive or a folder from code runs OnChange as a user's choice does; the file list
// reports only what the user picks. An unreadable folder raises EFileCtrlError with the
// system's text and leaves the control as it was.

#include "QxCommon/SystemU.h"

#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QListWidget>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStyleOptionViewItem>

#include <functional>
#include <vector>

class QPainter;

class EFileCtrlError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EFileCtrlError"); }
};

// One entry of the folder list.
struct TFolderEntry {
    enum TKind { fkOpen, fkCurrent, fkClosed };
    QString Text;
    TKind Kind;
    int Indent; // pixels
    QString Path;
    bool operator==(const TFolderEntry&) const = default;
};

// The entries of a folder list at Folder (an absolute path) with its sub-folder names: "/"
// first, one open entry per folder down the path, the current one, then the sub-folders sorted
// by name (hidden ones too). Indents: entry index × 4 + 2; sub-folders (number of "/" in the
// folder, the root counting one) × 4 + 6.
std::vector<TFolderEntry> FolderEntries(const QString& Folder, QStringList SubFolders);

// Where an entry of the folder list is drawn in its Row: the picture at Indent, vertically
// centred; the text 4 pixels right of the picture, to the row's end.
struct TFolderEntryGeometry {
    QRect Picture;
    QRect Text;
};
TFolderEntryGeometry FolderEntryGeometry(const QRect& Row, int Indent, const QSize& Picture);

// Picture with every pixel of its bottom-left pixel's colour made transparent (how the classic
// list draws its folder pictures).
QImage TransparentPicture(const QImage& Picture);

// The volume root a path lies on ("/" when none other holds it).
QString DriveOfPath(const QString& Path);
// The same among the drives given.
QString DriveOfPath(const QString& Path, const QStringList& Drives);
// "/" and the mount points of mounted, ready, non-pseudo volumes.
QStringList AvailableDrives();

class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDriveComboBox(QWidget* Parent = nullptr);
    QString Drive() const { return currentText(); }
    // Selects the volume root of Path; runs OnChange when it changed.
    void SetDrive(const QString& Path);
    std::function<void()> OnChange;
};

class TDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TDirectoryListBox(QWidget* Parent = nullptr);
    QString Directory() const { return FDirectory; }
    // Opens Path (raises EFileCtrlError when it cannot be read); runs OnChange when it changed.
    void SetDirectory(const QString& Path);
    QString Drive() const { return DriveOfPath(FDirectory); }
    std::function<void()> OnChange;

    // The entry an item shows (its text, kind, indent and path).
    static TFolderEntry EntryOf(const QListWidgetItem* Item);
    static TFolderEntry EntryOf(const QModelIndex& Index);

protected:
    // Builds the entries of the current folder; the folder list of a program may replace it
    // (AddEntry adds one).
    virtual void BuildList(const QStringList& SubFolders);
    QListWidgetItem* AddEntry(const TFolderEntry& Entry);
    // Draws one entry (the list's own drawing: the style's folder picture at the entry's
    // indent, the name after it); the folder list of a program may replace it.
    virtual void DrawEntry(QPainter& Painter, const QStyleOptionViewItem& Option, const TFolderEntry& Entry) const;
    // The style's picture of an entry's kind.
    QIcon EntryPicture(TFolderEntry::TKind Kind) const;

private:
    void Activated(QListWidgetItem* Item);
    QString FDirectory;
    friend class TFolderEntryDelegate;
};

class TFileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TFileListBox(QWidget* Parent = nullptr);
    QString Directory() const { return FDirectory; }
    void SetDirectory(const QString& Path);
    // The selected file's full path; empty when none.
    QString FileName() const;
    // Opens the file's folder and selects it (no selection when it is not there).
    void SetFileName(const QString& Path);
    void ClearSelection();
    // A file chosen by the user.
    std::function<void()> OnChange;

private:
    QString FDirectory;
    QHash<QString, int> FRows; // a file's row
    bool FSetting = false;
};
