/*
 * Opens links, files and folders through the desktop and hands programs to RunCommandLine. Both
 * classes end in OpenUrl, which logs, moves to the host's thread and raises FileNotFound when
 * nothing opened. The browser object keeps the last address in FPending until it is visible, so
 * Navigate and SetVisible work in either order. An address never shown is logged by Quit or the
 * destructor.
 */
#include "platform/script/objects/ShellApplication.h"

#include "platform/registry/WinPath.h"
#include "platform/script/HostError.h"
#include "platform/script/ScriptControl.h"
#include "platform/script/objects/CommandLine.h"
#include "platform/shell/ShellU.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace script {

namespace {

constexpr int FileNotFound = -2147024894;

void InvalidArgument() { RaiseHostError(5, QStringLiteral("Invalid procedure call or argument")); }

// An omitted argument, Null and "" all count as not given.
bool Given(const QVariant& V) { return V.isValid() && !V.isNull() && !V.toString().isEmpty(); }

// At least two characters must stand before the colon, so "C:\a" is a path while "mailto:x" has a
// scheme.
bool HasScheme(const QString& Text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(Text).hasMatch() && !(Text.size() >= 2 && Text.at(1) == QLatin1Char(':'));
}

bool OpenUrl(const QUrl& Url, bool Choose, TScriptControl& Control)
{
    Control.Log(QStringLiteral("open ") + LoggableUrl(Url));
    // The desktop's services belong to the GUI thread, not to a script thread.
    bool opened = false;
    // The lambda writes to a local that is read on the next line, so OnHostThread must not return
    // before it has run.
    Control.OnHostThread([&] { opened = Choose ? ShellOpener().OpenWith(Url) : ShellOpener().Open(Url); });
    if (!opened) {
        RaiseHostError(FileNotFound, QStringLiteral("The system cannot find the file specified."));
        return false;
    }
    return true;
}

QString LocalPath(const QString& Name)
{
    // Backslashes or a drive letter mark a Windows path; "/home/a" and "notes.txt" pass unchanged.
    const bool windowsPath = Name.contains(QLatin1Char('\\')) || (Name.size() >= 2 && Name.at(1) == QLatin1Char(':'));
    return windowsPath ? WinPathToLocal(Name) : Name;
}

} // namespace

void TShellApplication::ShellExecute(const QString& File, const QVariant& Arguments, const QVariant& Directory,
                                     const QVariant& Operation, const QVariant& Show)
{
    Q_UNUSED(Show);
    const QString verb = Operation.toString().trimmed().toLower();
    const bool choose = verb == QStringLiteral("openas");
    const bool explore = verb == QStringLiteral("explore");
    if (!verb.isEmpty() && verb != QStringLiteral("open") && !choose && !explore)
        return InvalidArgument();
    const QString file = ExpandWinEnvironmentStrings(File).trimmed();
    if (file.isEmpty())
        return InvalidArgument();
    const bool args = Given(Arguments);

    if (HasScheme(file)) {
        QUrl url;
        // A file: address is let through whatever the classification says.
        if (ClassifyShellTarget(file, url) != TShellTarget::Link && !file.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive))
            return InvalidArgument();
        if (args || explore)
            return InvalidArgument();
        OpenUrl(QUrl(file), choose, FControl);
        return;
    }
    QString path = LocalPath(file);
    const QString dir = Given(Directory) ? LocalPath(Directory.toString()) : QString();
    // Directory counts only when the file exists there: "a.txt" with "/tmp" becomes "/tmp/a.txt"
    // if that is present, and otherwise stays relative to the process's current folder.
    if (QFileInfo(path).isRelative() && !dir.isEmpty() && QFileInfo::exists(dir + QLatin1Char('/') + path))
        path = dir + QLatin1Char('/') + path;
    const QFileInfo info(path);
    // Folders are tested first because they usually carry the executable bit too. A name that is
    // no existing path falls through, so a bare program name still reaches RunCommandLine.
    if (info.exists() && (info.isDir() || !info.isExecutable())) {
        if (args || (explore && !info.isDir()))
            return InvalidArgument();
        OpenUrl(QUrl::fromLocalFile(info.absoluteFilePath()), choose, FControl);
        return;
    }
    if (choose || explore)
        return InvalidArgument();
    // A program: started as Run starts it, in the folder given.
    QString command = QLatin1Char('"') + file + QLatin1Char('"');
    // Appended unquoted, so one string can carry several arguments.
    if (args)
        command += QLatin1Char(' ') + Arguments.toString();
    RunCommandLine(command, false, FControl, dir);
}

void TShellApplication::Open(const QVariant& Folder)
{
    const QString path = LocalPath(ExpandWinEnvironmentStrings(Folder.toString()).trimmed());
    const QFileInfo info(path);
    // A file is refused just like a missing path.
    if (path.isEmpty() || !info.isDir()) {
        RaiseHostError(FileNotFound, QStringLiteral("The system cannot find the file specified."));
        return;
    }
    OpenUrl(QUrl::fromLocalFile(info.absoluteFilePath()), false, FControl);
}

TInternetExplorer::~TInternetExplorer() { LogUnopened(); }

void TInternetExplorer::SetVisible(bool Value)
{
    FVisible = Value;
    if (FVisible)
        OpenPending();
}

void TInternetExplorer::Navigate(const QString& Url, const QVariant& Flags, const QVariant& TargetFrameName,
                                 const QVariant& PostData, const QVariant& Headers)
{
    Q_UNUSED(Flags);
    Q_UNUSED(TargetFrameName);
    if (Given(PostData) || Given(Headers))
        return InvalidArgument();
    QString text = Url.trimmed();
    QUrl url;
    if (!HasScheme(text))
        url = QUrl::fromLocalFile(QFileInfo(LocalPath(text)).absoluteFilePath());
    else if (ClassifyShellTarget(text, url) == TShellTarget::Link || text.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive))
        url = QUrl(text);
    else
        return InvalidArgument();
    // Tested on the text as well, since an empty address has already been turned into a URL as if
    // it were a path.
    if (text.isEmpty() || !url.isValid())
        return InvalidArgument();
    FUrl = url.toString();
    // A second address given before the window is shown replaces the first.
    FPending = FUrl;
    if (FVisible)
        OpenPending();
}

void TInternetExplorer::Navigate2(const QString& Url, const QVariant& Flags, const QVariant& TargetFrameName,
                                  const QVariant& PostData, const QVariant& Headers)
{
    Navigate(Url, Flags, TargetFrameName, PostData, Headers);
}

void TInternetExplorer::Quit()
{
    // A page already passed to the desktop's browser stays open.
    LogUnopened();
    FPending.clear();
}

void TInternetExplorer::OpenPending()
{
    if (FPending.isEmpty())
        return;
    const QUrl url(FPending);
    // Cleared before opening, so a failed open is neither retried nor logged later as unopened.
    FPending.clear();
    OpenUrl(url, false, FControl);
}

void TInternetExplorer::LogUnopened()
{
    if (FPending.isEmpty())
        return;
    FControl.Log(QStringLiteral("InternetExplorer.Application never made visible: ") + LoggableUrl(QUrl(FPending))
                 + QStringLiteral(" not opened"));
    // Keeps Quit followed by the destructor from logging the address twice.
    FPending.clear();
}

} // namespace script
