#pragma once
// What the look programs (scripts/demo) share: printing, waiting on the event loop, both
// simulators started with the settings that lead Vazad to them, and pictures of a window.
#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxRegistryU.h"
#include "agent/core/QxAgentU.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/session/QxUserU.h"
#include "platform/registry/Registry.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace vazadlook {

inline void Print(const QString& Line)
{
    std::printf("%s\n", qPrintable(Line));
    std::fflush(stdout);
}

inline void Settle(int Ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

inline bool WaitFor(const std::function<bool()>& Done)
{
    QElapsedTimer t;
    t.start();
    while (!Done()) {
        if (t.elapsed() > 60000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Both simulators for agent1 ("secret") and the settings that lead Vazad to them: connection
// "Demo" with server-based telephony, logs in the scratch folder, the server's certificate trusted.
inline bool StartPeers(simappserver::TSimAppServer& AppServer, ccsim::TCcServer& Cc, const QTemporaryDir& Scratch)
{
    AppServer.Start();
    Cc.AddUser({QStringLiteral("agent1"), QStringLiteral("secret")});
    ccsim::TCcSettings st = Cc.Settings();
    st.AppSrvPortNumber = AppServer.Port();
    st.PasswordEnabled = false;
    Cc.SetSettings(st);
    if (!Cc.Listen())
        return false;
    TQxRegistry reg;
    reg.AddConnection(QStringLiteral("Demo"));
    reg.SetTAPIProvider(QStringLiteral("Demo"), QString());
    reg.AddConnectionEndPoint(QStringLiteral("Demo"), QStringLiteral("127.0.0.1"), Cc.Port());
    reg.SetDefaultConnection(QStringLiteral("Demo"));
    reg.SetLogFilePath(Scratch.filePath(QStringLiteral("logs")));
    QFile ca(Scratch.filePath(QStringLiteral("ca.pem")));
    if (!ca.open(QIODevice::WriteOnly))
        return false;
    ca.write(AppServer.CertificatePem());
    ca.close();
    TRegistry raw;
    if (!raw.OpenKey(QStringLiteral("\\Software\\Ixo\\AppServer"), true))
        return false;
    raw.WriteString(QStringLiteral("CACertificates"), ca.fileName());
    raw.CloseKey();
    return true;
}

// A picture of the window (WholeScreen: of the whole screen, the windows side by side), after
// SettleMs of events; offscreen, the window itself.
inline void Picture(QWidget* Window, const QString& Folder, const QString& Name, bool WholeScreen = false,
                    int SettleMs = 300)
{
    if (Folder.isEmpty())
        return;
    Settle(SettleMs);
    QPixmap shot;
    if (QScreen* screen = Window->screen(); screen && QGuiApplication::platformName() == QLatin1String("xcb"))
        shot = screen->grabWindow(WholeScreen ? 0 : Window->winId());
    if (shot.isNull())
        shot = Window->grab();
    const QString path = QDir(Folder).filePath(Name);
    Print(shot.save(path) ? QStringLiteral("picture: ") + path : QStringLiteral("could not save ") + path);
}

// Offscreen unless a platform is named, and the run's own registry hives and runtime folder in
// Scratch: set before the application is made.
inline void UseScratch(const QTemporaryDir& Scratch)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("IXO_REGISTRY_HKLM", QFile::encodeName(Scratch.filePath(QStringLiteral("HKLM.reg"))));
    qputenv("IXO_REGISTRY_HKCU", QFile::encodeName(Scratch.filePath(QStringLiteral("HKCU.reg"))));
    QDir().mkpath(Scratch.filePath(QStringLiteral("runtime")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Scratch.filePath(QStringLiteral("runtime"))));
}

// The picture folder the first argument names (made), or none.
// Vazad's own window, logged in as agent1 (the contact-centre simulator's demo agent) against the
// started peers, the dialogs it opens answered by Boxes; nullptr, with the dialogs' texts printed,
// when it did not start.
inline TMainFrm* StartVazad(TVazadWindow& Window, TQxScriptedDialogs& Boxes)
{
    TQxUser::SetProgramParameters(QStringList{"-autoregister", "-c", "Demo", "-l", "agent1", "-p", "secret", "-e", "1001"});
    SetQxDialogs(&Boxes);
    Window.Create();
    TMainFrm* frm = Window.Window();
    if (Window.Terminated() || !frm || !frm->Initialized()) {
        Print(QStringLiteral("Vazad did not start: ") + Boxes.Texts().join(QLatin1Char(' ')));
        return nullptr;
    }
    return frm;
}

// Waits until the agent is logged in (the work level can be set).
inline bool WaitLoggedIn(TMainFrm* Frm)
{
    return WaitFor([Frm] { return Frm->Agent()->GetFuncIsActive(afSetWorkLevel); });
}

inline QString PictureFolder(int argc, char** argv)
{
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

} // namespace vazadlook
