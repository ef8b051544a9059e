/*
 * Gives scripts files, folders and text streams, turning each path into a local one before the
 * disk is touched. A stream works one way only: for reading, the file is decoded whole into a
 * string and a position moves over it; for writing, text is encoded straight into the open file.
 * Failed checks raise a numbered error through Fail and return at once with null or an empty
 * value. The functions that take names apart or join them work on the text alone and never look at
 * the disk.
 */
#include "platform/script/objects/FileSystem.h"

#include "QxCommon/CodePagesU.h"
#include "platform/registry/WinPath.h"
#include "platform/script/HostError.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

namespace script {

namespace {

QString Local(const QString& Path) { return WinPathToLocal(Path); }

// A number that is not in the table is raised with an empty text.
void Fail(int Number)
{
    static const QHash<int, QString> texts = {{5, QStringLiteral("Invalid procedure call or argument")},
                                              {53, QStringLiteral("File not found")},
                                              {58, QStringLiteral("File already exists")},
                                              {62, QStringLiteral("Input past end of file")},
                                              {70, QStringLiteral("Permission denied")},
                                              {76, QStringLiteral("Path not found")}};
    RaiseHostError(Number, texts.value(Number));
}

// The last part of a path in either form.
QString LastPart(const QString& Path)
{
    QString p = Path;
    while (p.endsWith(QLatin1Char('\\')) || p.endsWith(QLatin1Char('/')))
        p.chop(1);
    // With no separator both searches give -1, and the whole text is returned.
    const qsizetype i = std::max(p.lastIndexOf(QLatin1Char('\\')), p.lastIndexOf(QLatin1Char('/')));
    return p.mid(i + 1);
}

// Sets the same mark that TRegExp::Execute puts on its match list; the streams marked here have no
// parent.
QObject* Owned(QObject* O)
{
    O->setProperty("vbScriptOwned", true);
    return O;
}

} // namespace

// A reading stream has no FFile, which is how Write knows to refuse it with 5.
TTextStream::TTextStream(QString Text, bool Unicode) : FText(std::move(Text)), FUnicode(Unicode), FReading(true) {}

// FReading stays false, so ReadLine and ReadAll raise 5 on this kind of stream.
TTextStream::TTextStream(std::unique_ptr<QFile> File, bool Unicode, bool WriteBom)
    : FFile(std::move(File)), FUnicode(Unicode)
{
    if (WriteBom)
        FFile->write("\xFF\xFE");
}

TTextStream::~TTextStream() { Close(); }

// The position can stand one past the size after a last line without a line end, hence >= and not
// ==. A writing stream is at its end from the start.
bool TTextStream::AtEndOfStream() const { return !FReading || FPos >= FText.size(); }

QString TTextStream::ReadLine()
{
    if (!FReading) {
        Fail(5);
        return QString();
    }
    if (FPos >= FText.size()) {
        Fail(62);
        return QString();
    }
    // For "a", CR, LF, "b" the first call finds the LF at 2, drops the CR and moves to 3; the
    // second finds none, returns "b" and leaves the position at 5, past the size of 4. A line end
    // that closes the text adds no empty last line.
    qsizetype end = FText.indexOf(QLatin1Char('\n'), FPos);
    if (end < 0)
        end = FText.size();
    QString line = FText.mid(FPos, end - FPos);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    FPos = end + 1;
    return line;
}

QString TTextStream::ReadAll()
{
    if (!FReading) {
        Fail(5);
        return QString();
    }
    // At the end this gives an empty string, where ReadLine raises 62.
    const QString rest = FText.mid(FPos);
    FPos = FText.size();
    return rest;
}

void TTextStream::Write(const QString& Text)
{
    // Close clears FFile, so writing to a closed stream raises 5 as well.
    if (!FFile) {
        Fail(5);
        return;
    }
    // size() counts UTF-16 units of two bytes each, so the string's own buffer is written
    // unchanged.
    if (FUnicode)
        FFile->write(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
    else
        FFile->write(StringToCodePage(Text, AnsiCodePage()));
}

void TTextStream::WriteLine(const QString& Text) { Write(Text + QStringLiteral("\r\n")); }

// May be called more than once; the destructor calls it again after a script has done so.
void TTextStream::Close()
{
    if (FFile) {
        FFile->close();
        FFile.reset();
    }
}

bool TFileSystemObject::FileExists(const QString& Path) const { return QFileInfo(Local(Path)).isFile(); }

bool TFileSystemObject::FolderExists(const QString& Path) const { return QFileInfo(Local(Path)).isDir(); }

QObject* TFileSystemObject::OpenTextFile(const QString& Path, int Mode, bool Create, int Format)
{
    const QString path = Local(Path);
    const QFileInfo info(path);
    if (Mode != 1 && Mode != 2 && Mode != 8) {
        Fail(5);
        return nullptr;
    }
    // Asked before the file itself, so a missing folder gives 76 and not 53.
    if (!info.dir().exists()) {
        Fail(76);
        return nullptr;
    }
    if (Mode == 1) {
        QFile f(path);
        if (!info.exists()) {
            Fail(53);
            return nullptr;
        }
        if (!f.open(QIODevice::ReadOnly)) {
            Fail(70);
            return nullptr;
        }
        // The stream gets the text and not the file, which closes when this method returns.
        const QByteArray bytes = f.readAll();
        // A byte-order mark outweighs the format asked for: a file that begins with FF FE is read
        // as UTF-16 even with format 0.
        const bool unicode = Format == -1 || bytes.startsWith("\xFF\xFE");
        QString text;
        if (unicode) {
            QStringDecoder d(QStringDecoder::Utf16LE);
            text = d.decode(bytes.startsWith("\xFF\xFE") ? bytes.mid(2) : bytes);
        } else {
            text = CodePageToString(bytes, AnsiCodePage());
        }
        return Owned(new TTextStream(text, unicode));
    }
    if (!info.exists() && !Create && Mode == 8) {
        Fail(53);
        return nullptr;
    }
    if (!info.exists() && !Create && Mode == 2) {
        Fail(53);
        return nullptr;
    }
    // The byte-order mark belongs at the very start of a file. Appending UTF-16 to an existing
    // file therefore writes none, as it would land in the middle of the text.
    const bool fresh = !info.exists() || Mode == 2;
    auto f = std::make_unique<QFile>(path);
    if (!f->open(Mode == 8 ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate))) {
        Fail(70);
        return nullptr;
    }
    return Owned(new TTextStream(std::move(f), Format == -1, Format == -1 && fresh));
}

QObject* TFileSystemObject::CreateTextFile(const QString& Path, bool Overwrite, bool Unicode)
{
    const QString path = Local(Path);
    if (!Overwrite && QFileInfo::exists(path)) {
        Fail(58);
        return nullptr;
    }
    // Path goes on as it came, since OpenTextFile does its own conversion to a local path.
    return OpenTextFile(Path, 2, true, Unicode ? -1 : 0);
}

void TFileSystemObject::CreateFolder(const QString& Path)
{
    const QString path = Local(Path);
    // A file of that name blocks the folder just as an existing folder does.
    if (QFileInfo::exists(path)) {
        Fail(58);
        return;
    }
    // mkdir makes one level only, so the parent has to exist already.
    if (!QFileInfo(path).dir().exists()) {
        Fail(76);
        return;
    }
    if (!QDir().mkdir(path))
        Fail(70);
}

void TFileSystemObject::DeleteFile(const QString& Path, bool Force)
{
    Q_UNUSED(Force);
    const QString path = Local(Path);
    // A folder fails this test too and gives 53.
    if (!QFileInfo(path).isFile()) {
        Fail(53);
        return;
    }
    if (!QFile::remove(path))
        Fail(70);
}

void TFileSystemObject::CopyFile(const QString& Source, const QString& Destination, bool Overwrite)
{
    const QString from = Local(Source);
    QString to = Local(Destination);
    if (!QFileInfo(from).isFile()) {
        Fail(53);
        return;
    }
    // Copying a.txt to an existing folder out means out/a.txt, and the checks below then look at
    // that file.
    if (QFileInfo(to).isDir())
        to = QDir(to).filePath(QFileInfo(from).fileName());
    if (QFileInfo::exists(to)) {
        if (!Overwrite) {
            Fail(58);
            return;
        }
        QFile::remove(to);
    }
    if (!QFile::copy(from, to))
        Fail(70);
}

void TFileSystemObject::MoveFile(const QString& Source, const QString& Destination)
{
    const QString from = Local(Source);
    QString to = Local(Destination);
    // Asks only that the source exists, so a folder passes as well.
    if (!QFileInfo::exists(from)) {
        Fail(53);
        return;
    }
    if (QFileInfo(to).isDir())
        to = QDir(to).filePath(QFileInfo(from).fileName());
    // There is no overwriting here, unlike in CopyFile: an existing target always gives 58.
    if (QFileInfo::exists(to)) {
        Fail(58);
        return;
    }
    if (!QFile::rename(from, to))
        Fail(70);
}

QString TFileSystemObject::GetTempName() const
{
    // The number lies between 0 and FFFFF, so five digits always suffice: 1A2B is padded to
    // rad01A2B.tmp. Only a name is made; no file is created or looked for.
    const QString hex = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(0x100000), 5, 16, QLatin1Char('0'));
    return QStringLiteral("rad") + hex.toUpper() + QStringLiteral(".tmp");
}

QString TFileSystemObject::BuildPath(const QString& Path, const QString& Name) const
{
    if (Path.isEmpty())
        return Name;
    // A slash is used only if the path has slashes and no backslash: /home/u and b give /home/u/b,
    // while C: and b give C:\b.
    const QChar sep = Path.contains(QLatin1Char('/')) && !Path.contains(QLatin1Char('\\')) ? QLatin1Char('/') : QLatin1Char('\\');
    if (Path.endsWith(QLatin1Char('\\')) || Path.endsWith(QLatin1Char('/')))
        return Path + Name;
    return Path + sep + Name;
}

QString TFileSystemObject::GetFileName(const QString& Path) const { return LastPart(Path); }

QString TFileSystemObject::GetBaseName(const QString& Path) const
{
    const QString n = LastPart(Path);
    // Only the last dot counts: a.tar.gz gives a.tar here and gz in GetExtensionName. A name such
    // as .profile has an empty base name.
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? n : n.left(dot);
}

QString TFileSystemObject::GetExtensionName(const QString& Path) const
{
    const QString n = LastPart(Path);
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : n.mid(dot + 1);
}

QString TFileSystemObject::GetParentFolderName(const QString& Path) const
{
    QString p = Path;
    while (p.endsWith(QLatin1Char('\\')) || p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype i = std::max(p.lastIndexOf(QLatin1Char('\\')), p.lastIndexOf(QLatin1Char('/')));
    return i < 0 ? QString() : p.left(i);
}

} // namespace script
