#include "platform/registry/WinPath.h"

#include <QDir>
#include <QFile>

QString WinGetEnvironmentVariable(const QString& Name)
{
    if (Name.isEmpty())
        return {};
    const QByteArray value = qgetenv(Name.toLocal8Bit().constData());
    if (!value.isEmpty())
        return QFile::decodeName(value);
    if (Name.compare(QLatin1String("APPDATA"), Qt::CaseInsensitive) == 0) {
        const QString data = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
        if (data.startsWith(QLatin1Char('/')))
            return data;
        return QDir::homePath() + QStringLiteral("/.local/share");
    }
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
    const QByteArray bytes = QFile::encodeName(Path);
    if (bytes.size() > 4095)
        return false;
    for (const QByteArray& part : bytes.split('/'))
        if (part.size() > 255)
            return false;
    return true;
}
