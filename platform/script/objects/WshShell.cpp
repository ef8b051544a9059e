/*
 * Answers a script's calls to start programs, expand environment names, ask the user and name the
 * user and computer, mostly by handing them to shared helpers or the control.
 */
#include "platform/script/objects/WshShell.h"

#include "platform/registry/WinPath.h"
#include "platform/script/HostError.h"
#include "platform/script/ScriptControl.h"
#include "platform/script/objects/CommandLine.h"

#include <QHostInfo>

#include <pwd.h>
#include <unistd.h>

namespace script {

int TWshShell::Run(const QString& Command, int Style, bool Wait)
{
    Q_UNUSED(Style);
    return RunCommandLine(Command, Wait, FControl);
}

QString TWshShell::ExpandEnvironmentStrings(const QString& Text) const { return ExpandWinEnvironmentStrings(Text); }

int TWshShell::Popup(const QString& Text, int Seconds, const QString& Title, int Type)
{
    IScriptUi* ui = FControl.Ui();
    // Without a user interface nobody can answer, so the script gets error 70.
    if (!ui) {
        RaiseHostError(70, QStringLiteral("Permission denied"));
        return 0;
    }
    return FControl.WhileUserAnswers([&] { return ui->Popup(Text, Seconds, Title, Type); });
}

QString TWshNetwork::UserName() const
{
    // The account of the effective user id comes first; USER, which may be unset, is only the
    // fallback.
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString TWshNetwork::ComputerName() const { return QHostInfo::localHostName(); }

} // namespace script
