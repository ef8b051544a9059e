/*
 * Builds a list of known browsers and their start commands from the desktop files on disk. The
 * folders are walked in order of precedence, each file name is mapped to a browser name, and only
 * files that map to one are opened for their command. The first usable entry of a name wins, so
 * the order of folders and files decides the result. Nothing is cached: each call reads the disk
 * and the environment again.
 */
#include "platform/registry/DesktopBrowsers.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

// The browser a desktop file stands for, by its file name.
QString BrowserName(const QString& FileName)
{
    const QString base = FileName.toLower();
    if (base == QLatin1StringView("firefox.desktop") || base == QLatin1StringView("firefox-esr.desktop") ||
        base == QLatin1StringView("org.mozilla.firefox.desktop"))
        return QStringLiteral("Mozilla Firefox");
    if (base == QLatin1StringView("chromium.desktop") || base == QLatin1StringView("chromium-browser.desktop") ||
        base == QLatin1StringView("google-chrome.desktop") || base == QLatin1StringView("org.chromium.chromium.desktop"))
        return QStringLiteral("Google Chrome");
    return QString();
}

// The "Exec" of the [Desktop Entry] group with its field codes ("%u", "%U", "%f", ...) left out.
QString ExecOf(const QString& Path)
{
    QFile f(Path);
    // A missing file has size 0 and is turned away by the failing open.
    if (f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as the actions of a desktop file, can have an Exec of their own,
            // which must not be taken.
            inEntry = line == QLatin1StringView("[Desktop Entry]");
            continue;
        }
        if (!inEntry || !line.startsWith(QLatin1StringView("Exec=")))
            continue;
        QStringList kept;
        // Drops only whole words of two characters: "firefox %u" becomes "firefox", while
        // "--url=%u" would stay. Runs of spaces shrink to one.
        for (const QString& word : line.mid(5).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (!(word.size() == 2 && word[0] == QLatin1Char('%')))
                kept << word;
        return kept.join(QLatin1Char(' '));
    }
    return QString();
}

QStringList ApplicationFolders()
{
    // The user's own folder comes first, so its entries override the system's.
    QStringList folders;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    folders << home + QStringLiteral("/applications");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& d : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << d + QStringLiteral("/applications");
    return folders;
}

} // namespace

QList<TDesktopBrowser> InstalledDesktopBrowsers()
{
    QList<TDesktopBrowser> found;
    for (const QString& folder : ApplicationFolders()) {
        // Sorting by name settles ties within a folder: chromium.desktop comes before
        // google-chrome.desktop, and both share one name.
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString& file : files) {
            const QString name = BrowserName(file);
            if (name.isEmpty())
                continue;
            bool known = false;
            for (const TDesktopBrowser& b : found)
                known = known || b.Name == name;
            if (known)
                continue;
            const QString command = ExecOf(folder + QLatin1Char('/') + file);
            // An entry without a command is not recorded, so a later one of the same name can
            // still supply it.
            if (!command.isEmpty())
                found.append({name, command});
        }
    }
    return found;
}
