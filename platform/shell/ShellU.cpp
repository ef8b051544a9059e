/*
 * Opens links and local files through the desktop once a name has been sorted into link, local
 * file, program or refused. ShellExecuteVerb and ShellOpenFile both start with
 * ClassifyShellTarget, which also fills the URL, and both stop on a refusal. A plain open of a
 * program must then pass ConfirmProgram. The URL finally goes to the opener that ShellOpener
 * returns: the one set through SetShellOpener, or else a built-in one using QDesktopServices and
 * the D-Bus desktop portal.
 */
#include "platform/shell/ShellU.h"

#include "QxCommon/LogU.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QVariantMap>

#include <fcntl.h>
#include <unistd.h>

namespace {

class TDesktopOpener : public IShellOpener {
public:
    bool Open(const QUrl& Url) override
    {
        // The desktop services need the GUI application's platform integration.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return false;
        return QDesktopServices::openUrl(Url);
    }

    // The desktop portal shows its program chooser when asked to ("ask"). Local files go by an
    // open file descriptor, links by their URL.
    bool OpenWith(const QUrl& Url) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return false;
        const QVariantMap options{{QStringLiteral("ask"), true}};
        QDBusMessage call;
        if (Url.isLocalFile()) {
            // The file must be readable by this process, or the call ends here. O_CLOEXEC keeps
            // the descriptor from being inherited by programs started meanwhile.
            const int fd = ::open(QFile::encodeName(Url.toLocalFile()).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                  QStringLiteral("/org/freedesktop/portal/desktop"),
                                                  QStringLiteral("org.freedesktop.portal.OpenURI"),
                                                  QStringLiteral("OpenFile"));
            // The descriptor has to travel as QDBusUnixFileDescriptor: a bare int would arrive as
            // a plain number that means nothing in the portal's process.
            call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(fd)) << options;
            ::close(fd); // the descriptor object holds its own duplicate
        } else {
            call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                  QStringLiteral("/org/freedesktop/portal/desktop"),
                                                  QStringLiteral("org.freedesktop.portal.OpenURI"),
                                                  QStringLiteral("OpenURI"));
            call << QString() << Url.toString(QUrl::FullyEncoded) << options;
        }
        // Blocks the calling thread for up to 10 seconds. A timeout or D-Bus error comes back as
        // an error message, hence false; true means the portal took the request, not that the user
        // picked a program.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
        return reply.type() == QDBusMessage::ReplyMessage;
    }
};

// Lock guards both fields. Opener is not owned, so whoever sets it keeps it alive while it can
// still be used; null selects the built-in opener.
struct TShellState {
    QMutex Lock;
    IShellOpener* Opener = nullptr;
    TConfirmRunProgram Confirm;
};

TShellState& State()
{
    static TShellState s;
    return s;
}

TDesktopOpener& DesktopOpener()
{
    static TDesktopOpener o;
    return o;
}

// Types whose "open" starts code: programs, libraries, scripts, launchers and installers.
bool RunsAsProgram(const QFileInfo& Info)
{
    // Directories usually carry the execute bit, which there means search permission, so they must
    // be ruled out before the next test.
    if (Info.isDir())
        return false;
    if (Info.isExecutable())
        return true;
    static const char* const ProgramTypes[] = {
        "application/x-executable",   "application/x-pie-executable",
        "application/x-sharedlib",    "application/x-shellscript",
        "application/x-desktop",      "application/x-ms-dos-executable",
        "application/x-msdownload",   "application/x-msi",
        "application/vnd.microsoft.portable-executable",
        "application/x-java-archive", "application/x-perl",
        "text/x-python",              "application/x-ruby",
        "application/vnd.appimage",   "application/vnd.flatpak.ref",
        "application/vnd.flatpak",    "application/vnd.debian.binary-package",
        "application/x-rpm",          "application/x-ms-shortcut",
    };
    // Reached only by files without execute permission, which an associated program could still
    // run or install.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(Info);
    // inherits() also matches aliases and derived types, so the table needs only the base type of
    // each family.
    for (const char* t : ProgramTypes)
        if (mime.inherits(QLatin1String(t)))
            return true;
    return false;
}

void LogRefused(const QString& Function, const QString& FileName, const QString& Why)
{
    Log(TLogType::Debug, QStringLiteral("ShellU"), Function, Why, {FileName});
}

// Asks before a program runs; false when nobody can be asked or the user declines.
bool ConfirmProgram(const QString& Function, const QUrl& Url)
{
    // The callback is copied under the lock and called after it is released. It may wait long for
    // an answer, and calling SetConfirmRunProgram from inside it would deadlock on the
    // non-recursive mutex.
    TConfirmRunProgram confirm;
    {
        QMutexLocker lock(&State().Lock);
        confirm = State().Confirm;
    }
    const QString path = Url.toLocalFile();
    if (confirm && confirm(path))
        return true;
    LogRefused(Function, path, QStringLiteral("Not opened: the file would run as a program"));
    return false;
}

} // namespace

void SetShellOpener(IShellOpener* Opener)
{
    QMutexLocker lock(&State().Lock);
    State().Opener = Opener;
}

// The lock covers only the choice of opener; the returned reference is used after it is released,
// so a replaced opener must outlive calls still under way.
IShellOpener& ShellOpener()
{
    QMutexLocker lock(&State().Lock);
    return State().Opener ? *State().Opener : static_cast<IShellOpener&>(DesktopOpener());
}

void SetConfirmRunProgram(TConfirmRunProgram Confirm)
{
    QMutexLocker lock(&State().Lock);
    State().Confirm = std::move(Confirm);
}

// Url is cleared first and set only on success, so a refusal leaves it empty. Existence is not
// tested: a missing path still counts as a local target.
TShellTarget ClassifyShellTarget(const QString& FileName, QUrl& Url)
{
    Url = QUrl();
    if (FileName.trimmed().isEmpty())
        return TShellTarget::Refused;

    // A scheme of one letter is a drive name, not a scheme; anything else with a colon before
    // the first slash is taken as a link.
    // "www." names, as mail and chat texts write links, are web links.
    if (FileName.startsWith(QLatin1String("www."), Qt::CaseInsensitive) && FileName.size() > 4) {
        const QUrl url(QStringLiteral("http://") + FileName, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return TShellTarget::Refused;
        Url = url;
        return TShellTarget::Link;
    }
    const qsizetype colon = FileName.indexOf(u':');
    const qsizetype slash = FileName.indexOf(u'/');
    QString localPath;
    // indexOf gives -1 when absent. "C:/a.txt" has its colon at 1 and stays a path; "notes:1.txt"
    // has it at 5 with no slash and is parsed as a link, while "./notes:1.txt" stays a path.
    if (colon > 1 && (slash < 0 || colon < slash)) {
        const QUrl url(FileName, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid())
            return TShellTarget::Refused;
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("mailto")) {
            // A mailto link has no host, so only the web schemes are required to have one.
            if (scheme != QLatin1String("mailto") && url.host().isEmpty())
                return TShellTarget::Refused;
            Url = url;
            return TShellTarget::Link;
        }
        if (scheme != QLatin1String("file") || !url.isLocalFile())
            return TShellTarget::Refused;
        // A file link is reduced to its path, so it meets the same program check as a plain name.
        localPath = url.toLocalFile();
    } else {
        localPath = FileName;
    }

    const QFileInfo info(localPath);
    // A relative name is resolved against the current working directory.
    Url = QUrl::fromLocalFile(info.absoluteFilePath());
    return RunsAsProgram(info) ? TShellTarget::LocalProgram : TShellTarget::LocalFile;
}

bool ShellExecuteVerb(const QString& FileName, int Verb)
{
    // 0 opens, 1 shows the program chooser; other verbs fail without a log entry.
    if (Verb != 0 && Verb != 1)
        return false;
    QUrl url;
    const TShellTarget target = ClassifyShellTarget(FileName, url);
    if (target == TShellTarget::Refused) {
        LogRefused(QStringLiteral("ShellExecuteVerb"), FileName, QStringLiteral("Not opened: not a link or local file"));
        return false;
    }
    // Open With hands the file to a program the user picks; only a plain open would run it.
    if (Verb == 0 && target == TShellTarget::LocalProgram && !ConfirmProgram(QStringLiteral("ShellExecuteVerb"), url))
        return false;
    return Verb == 0 ? ShellOpener().Open(url) : ShellOpener().OpenWith(url);
}

bool ShellOpenFile(const QString& FileName, bool ChooseProgram)
{
    QUrl url;
    const TShellTarget target = ClassifyShellTarget(FileName, url);
    if (target == TShellTarget::Refused) {
        LogRefused(QStringLiteral("ShellOpenFile"), FileName, QStringLiteral("Not opened: not a link or local file"));
        return false;
    }
    IShellOpener& opener = ShellOpener();
    if (ChooseProgram)
        return opener.OpenWith(url);
    if (target == TShellTarget::LocalProgram && !ConfirmProgram(QStringLiteral("ShellOpenFile"), url))
        return false;
    // The chooser is the fallback when the plain open fails. A declined program has already
    // returned above and never gets this far.
    return opener.Open(url) || opener.OpenWith(url);
}
