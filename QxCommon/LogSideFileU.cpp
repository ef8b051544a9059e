// The side file of the logs (LogPartsU.h): a small INI file in which the logs keep the name of
// each module's current file for the next start.
#include "QxCommon/LogPartsU.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

// A section line is "[name]" once the blanks around it are trimmed, and the name is trimmed too: "
// [ DEBUG ] " gives "DEBUG". Name stays untouched when the line is no section.
bool IsSection(const QString& Line, QString* Name = nullptr)
{
    const QString t = Line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    if (Name)
        *Name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// A file that cannot be opened gives no lines, so IniRead falls back to its default and IniWrite
// starts from an empty list.
QStringList ReadIniLines(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = f.readAll();
    // With a byte order mark left in front, a "[" on the first line would not be seen as a
    // section.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // The split leaves an empty element after the final line break; kept, it would add a blank
    // line at each rewrite.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// QSaveFile puts the new content in place only at commit(), which also fails after an earlier
// write error, so the old file survives a failed write.
bool WriteIniLines(const QString& FileName, const QStringList& Lines)
{
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray out;
    for (const QString& l : Lines) {
        out += l.toUtf8();
        out += "\r\n";
    }
    f.write(out);
    return f.commit();
}

} // namespace

namespace qxlog {

QString IniRead(const QString& FileName, const QString& Section, const QString& Key,
                const QString& Default)
{
    bool inSection = false;
    for (const QString& l : ReadIniLines(FileName)) {
        QString name;
        if (IsSection(l, &name)) {
            inSection = name.compare(Section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        // The first "=" ends the key, so "a=b=c" gives "b=c"; a line that starts with "=" has no
        // key and is passed over.
        if (eq > 0 && l.left(eq).trimmed().compare(Key, Qt::CaseInsensitive) == 0)
            return l.mid(eq + 1).trimmed();
    }
    return Default;
}

void IniWrite(const QString& FileName, const QString& Section, const QString& Key,
              const QString& Value)
{
    QStringList lines = ReadIniLines(FileName);
    qsizetype sectionAt = -1;
    qsizetype insertAt = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name;
        if (IsSection(lines.at(i), &name)) {
            // The wanted section has ended without the key.
            if (inSection)
                break;
            inSection = name.compare(Section, Qt::CaseInsensitive) == 0;
            if (inSection)
                sectionAt = insertAt = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        // A new key goes behind the last non-blank line of its section: with "[DEBUG]", "a=1", "",
        // "[X]" it is inserted at index 2, above the blank line.
        if (!lines.at(i).trimmed().isEmpty())
            insertAt = i + 1;
        const qsizetype eq = lines.at(i).indexOf(QLatin1Char('='));
        if (eq > 0 && lines.at(i).left(eq).trimmed().compare(Key, Qt::CaseInsensitive) == 0) {
            lines[i] = Key + QLatin1Char('=') + Value;
            WriteIniLines(FileName, lines);
            return;
        }
    }
    if (sectionAt < 0) {
        lines << QLatin1Char('[') + Section + QLatin1Char(']');
        insertAt = lines.size();
    }
    lines.insert(insertAt, Key + QLatin1Char('=') + Value);
    WriteIniLines(FileName, lines);
}

void IniEraseSection(const QString& FileName, const QString& Section)
{
    QStringList lines = ReadIniLines(FileName);
    QStringList kept;
    bool inSection = false;
    for (const QString& l : lines) {
        QString name;
        if (IsSection(l, &name))
            inSection = name.compare(Section, Qt::CaseInsensitive) == 0;
        if (!inSection)
            kept << l;
    }
    // Nothing is written when the section was not there.
    if (kept.size() != lines.size())
        WriteIniLines(FileName, kept);
}

} // namespace qxlog
