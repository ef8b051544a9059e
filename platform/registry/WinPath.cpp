/*
 * Turns path text in the Windows form into paths that reach files on Linux: variables are expanded
 * first, then the drive and the backslashes are rewritten. Expansion looks up each name through
 * WinGetEnvironmentVariable, which asks the process environment directly and then falls back to
 * the list from WinEnvironment, where APPDATA has a default. Nothing is cached here, so a change
 * to the environment shows in the next call. Conversion does not check its result;
 * ValidLocalFileName is a separate test.
 */
#include "platform/registry/WinPath.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

QString AppDataDefault()
{
    const QString data = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    // A relative or empty value is passed over, so the result never depends on the working
    // directory.
    if (data.startsWith(QLatin1Char('/')))
        return data;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

} // namespace

QList<QPair<QString, QString>> WinEnvironment()
{
    QList<QPair<QString, QString>> out;
    bool appData = false;
    // environ keeps the order the process was given, which is the order users see listed.
    for (char** e = environ; e && *e; ++e) {
        const QByteArray entry(*e);
        const qsizetype eq = entry.indexOf('=');
        // Entries without a name (Windows' "=C:" style) or without "=" are no variables.
        if (eq <= 0)
            continue;
        const QString name = QFile::decodeName(entry.left(eq));
        const QString value = QFile::decodeName(entry.mid(eq + 1));
        if (name == QLatin1String("APPDATA")) {
            // An empty APPDATA is left out here, so that the default appended after the loop does
            // not become a second entry.
            if (value.isEmpty())
                continue;
            appData = true;
        }
        out.append({name, value});
    }
    if (!appData)
        out.append({QStringLiteral("APPDATA"), AppDataDefault()});
    return out;
}

QString WinGetEnvironmentVariable(const QString& Name)
{
    if (Name.isEmpty())
        return {};
    // An unset and an empty variable look the same here; both go on to the list, which is how a
    // missing APPDATA gets its default.
    const QByteArray value = qgetenv(Name.toLocal8Bit().constData());
    if (!value.isEmpty())
        return QFile::decodeName(value);
    const auto environment = WinEnvironment();
    for (const auto& [name, val] : environment)
        if (name == Name && !val.isEmpty())
            return val;
    for (const auto& [name, val] : environment)
        if (name.compare(Name, Qt::CaseInsensitive) == 0 && !val.isEmpty())
            return val;
    return {};
}

QString ExpandWinEnvironmentStrings(const QString& Text)
{
    QString out;
    qsizetype pos = 0;
    while (pos < Text.size()) {
        const qsizetype open = Text.indexOf(QLatin1Char('%'), pos);
        if (open < 0)
            break;
        const qsizetype close = Text.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0)
            break;
        out += Text.mid(pos, open - pos);
        const QString name = Text.mid(open + 1, close - open - 1);
        const QString value = WinGetEnvironmentVariable(name);
        // In "100%%APPDATA%" the first pair, at 3 and 4, has no name: one "%" is kept and pos
        // becomes 4, so the second "%" opens APPDATA. Since close lies after open, pos still
        // advances.
        if (name.isEmpty() || value.isEmpty()) {
            // Unknown: keep the text and let the closing "%" open the next name.
            out += Text.mid(open, close - open);
            pos = close;
            continue;
        }
        out += value;
        pos = close + 1;
    }
    out += Text.mid(pos);
    return out;
}

QString WinPathToLocal(const QString& Path)
{
    QString s = ExpandWinEnvironmentStrings(Path);
    // Tested after expansion, so a drive that came out of a variable is dropped too. "C:Logs"
    // becomes "/Logs", the same as "C:\Logs".
    if (s.size() >= 2 && s[1] == QLatin1Char(':') && s[0].isLetter() && s[0].unicode() < 128) {
        s.remove(0, 2);
        if (!s.startsWith(QLatin1Char('\\')) && !s.startsWith(QLatin1Char('/')))
            s.prepend(QLatin1Char('/'));
    }
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

bool ValidLocalFileName(const QString& Path)
{
    if (!Path.startsWith(QLatin1Char('/')) || Path.contains(QChar(0)))
        return false;
    // The limits count encoded bytes, not characters: in UTF-8 a name of 200 two-byte letters
    // takes 400 bytes and is refused.
    const QByteArray bytes = QFile::encodeName(Path);
    if (bytes.size() > 4095)
        return false;
    for (const QByteArray& part : bytes.split('/'))
        if (part.size() > 255)
            return false;
    return true;
}
