#pragma once
// "Scripting.FileSystemObject" and its TextStream for rule scripts. Paths in the Windows form go
// through WinPathToLocal. Text files: format 0 / -2 in the runtime's ANSI code page, -1 UTF-16 LE
// with a byte-order mark; WriteLine ends lines with CR LF, ReadLine splits at CR LF or LF.
// Failures: 53 File not found, 58 File already exists, 62 Input past end of file, 70 Permission
// denied, 76 Path not found, 5 for a bad mode.

#include <QFile>
#include <QObject>
#include <QString>

#include <memory>

namespace script {

class TTextStream : public QObject {
    Q_OBJECT
    Q_CLASSINFO("TypeName", "TextStream")
    Q_PROPERTY(bool AtEndOfStream READ AtEndOfStream)
public:
    // Reading: the whole text, decoded. Writing: File is kept open for appending text.
    TTextStream(QString Text, bool Unicode);
    TTextStream(std::unique_ptr<QFile> File, bool Unicode, bool WriteBom);
    ~TTextStream() override;

    bool AtEndOfStream() const;
    Q_INVOKABLE QString ReadLine();
    Q_INVOKABLE QString ReadAll();
    Q_INVOKABLE void Write(const QString& Text);
    Q_INVOKABLE void WriteLine(const QString& Text = QString());
    Q_INVOKABLE void Close();

private:
    QString FText;
    qsizetype FPos = 0;
    std::unique_ptr<QFile> FFile;
    bool FUnicode = false;
    bool FReading = false;
};

class TFileSystemObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("TypeName", "FileSystemObject")
public:
    Q_INVOKABLE bool FileExists(const QString& Path) const;
    Q_INVOKABLE bool FolderExists(const QString& Path) const;
    // Mode 1 reading, 2 writing, 8 appending; Format 0/-2 ANSI, -1 Unicode.
    Q_INVOKABLE QObject* OpenTextFile(const QString& Path, int Mode = 1, bool Create = false, int Format = 0);
    Q_INVOKABLE QObject* CreateTextFile(const QString& Path, bool Overwrite = true, bool Unicode = false);
    Q_INVOKABLE void CreateFolder(const QString& Path);
    Q_INVOKABLE void DeleteFile(const QString& Path, bool Force = false);
    Q_INVOKABLE void CopyFile(const QString& Source, const QString& Destination, bool Overwrite = true);
    Q_INVOKABLE void MoveFile(const QString& Source, const QString& Destination);
    Q_INVOKABLE QString GetTempName() const;
    Q_INVOKABLE QString BuildPath(const QString& Path, const QString& Name) const;
    Q_INVOKABLE QString GetFileName(const QString& Path) const;
    Q_INVOKABLE QString GetBaseName(const QString& Path) const;
    Q_INVOKABLE QString GetExtensionName(const QString& Path) const;
    Q_INVOKABLE QString GetParentFolderName(const QString& Path) const;
};

} // namespace script
