/*
 * Starts and runs an agent with no screen: what the agent asks its surroundings to show becomes a
 * line of text, and what it asks a user gets a fixed refusal. Create fills the agent's facades
 * from the options or from defaults, starts the agent, and only then connects the automation port
 * to it. Window messages come in through WndProc and lead to the agent, to Close or to
 * HandleShutDownMsg. The latter two both unregister the agent before they call Terminate.
 * FTerminated and FLost are latches: once set they stay set, so an end that is asked for again
 * does nothing more.
 */
#include "agent/gui/vazad/HeadlessShellU.h"

#include "agent/automation/QxAgentCOMStartU.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/model/ContactU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/session/CurrentUserU.h"
#include "agent/core/PopRegistrationU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/VistrelU.h"
#include "agent/gui/vazad/VazadTelephonyU.h"

#include "QxCommon/LogU.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>

namespace {

const QString ProductName = QStringLiteral("Ixo Vazad");

// Keeps each report on a single line. The pair "\r\n" goes first, so "a\r\nb\nc" becomes "a / b /
// c"; with the order reversed, the carriage return would stay in the text.
QString OneLine(QString Text)
{
    Text.replace(QLatin1String("\r\n"), QLatin1String(" / "));
    Text.replace(QLatin1Char('\n'), QLatin1String(" / "));
    return Text;
}

void ToStdout(const QString& Line)
{
    std::fputs(Line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Flushed line by line, because stdout to a pipe or file is buffered: a reader sees each line
    // at once, and it is out even if the process ends without the normal clean-up.
    std::fflush(stdout);
}

} // namespace

// ---- session dialogs

bool THeadlessSessionDialogs::ChooseConnection(const QStringList& Names, QString&)
{
    FOut(QStringLiteral("dialog: choose a connection of %1 -> closed").arg(Names.join(QLatin1String(", "))));
    return false;
}

// Keeps only the cancel callback, which GetLoginInfo needs later; a new call replaces the one
// before it.
void THeadlessSessionDialogs::BeginLogin(const TLoginDialogSetup& Setup)
{
    FOnCancelled = Setup.OnCancelled;
}

bool THeadlessSessionDialogs::GetLoginInfo(TLoginInfo&, bool, bool, const QString&)
{
    FOut(QStringLiteral("dialog: log-in -> cancelled (give -autoregister -l USER -p PASSWORD -e EXTENSION)"));
    // The caller learns of the cancel twice, first through the callback, if one was set, and then
    // through the false result. The log-in data is left untouched.
    if (FOnCancelled)
        FOnCancelled();
    return false;
}

bool THeadlessSessionDialogs::GetOrgArea(QString&, const QList<TAreaChoice>& Areas)
{
    FOut(QStringLiteral("dialog: choose an area of %1 -> cancelled").arg(Areas.size()));
    return false;
}

bool THeadlessSessionDialogs::GetDnLocation(bool, const QString&, const QStringList& Locations, QString&, QString&)
{
    FOut(QStringLiteral("dialog: extension and location of %1 -> cancelled").arg(Locations.join(QLatin1String(", "))));
    return false;
}

bool THeadlessSessionDialogs::ChangePassword(IPasswordChangeUser&)
{
    FOut(QStringLiteral("dialog: change password -> cancelled"));
    return false;
}

bool THeadlessSessionDialogs::SetPassword(const QString& Message, IPasswordChangeUser&)
{
    FOut(QStringLiteral("dialog: set password (%1) -> cancelled").arg(OneLine(Message)));
    return false;
}

// ---- the shell

THeadlessShell::THeadlessShell() : THeadlessShell(TOptions{}) {}

THeadlessShell::THeadlessShell(TOptions Options)
    : FOptions(std::move(Options)),
      FWindow([this](winmsg::UINT Msg, winmsg::WPARAM W, winmsg::LPARAM L) { WndProc(Msg, W, L); })
{
    // Filled in once here, so Say and the session dialogs can call Out without testing it.
    if (!FOptions.Out)
        FOptions.Out = ToStdout;
    SetQxDialogs(this);
}

// The shell as the automation members see the main window: no actions, never visible to a
// client's URL, its pause and save-on-close those of the window.
class THeadlessShell::TCOMWindow final : public ICOMMainWindow {
public:
    explicit TCOMWindow(THeadlessShell& Shell) : FShell(Shell) {}
    bool ActionEnabled(const QString&) const override { return false; }
    bool ExecuteAction(const QString&) override { return false; }
    bool Visible() const override { return FShell.Visible(); }
    // True only if the pause request was sent and waited for successfully and the agent's last
    // wait was not refused. Without an agent the answer is false.
    bool PauseAgent() override
    {
        TQxAgent* agent = FShell.FAgent.get();
        return agent && agent->SendLockAndWait(std::make_unique<MPauseAgent>()) && !agent->LastWaitRefused();
    }
    void SaveOnClose() override
    {
        if (FShell.FAgent && !FShell.FAgent->UnregisterDone())
            FShell.FAgent->UnregisterAgent();
    }
    bool ShowURL(const QString&, const QString&, const QString&) override { return false; }

private:
    THeadlessShell& FShell;
};

THeadlessShell::~THeadlessShell()
{
    // The port is not owned by the shell, so it must let go of the agent and the executor before
    // both are destroyed.
    if (FCOMPort)
        FCOMPort->SetAgent(nullptr, nullptr);
    // The agent ends its threads and clears its global before the telephony link it may call.
    FAgent.reset();
    FTelephony.reset();
    // Comes last, so a message box or question raised while the agent ends still finds this shell.
    SetQxDialogs(nullptr);
}

void THeadlessShell::Say(const QString& Line) const
{
    FOptions.Out(Line);
}

void THeadlessShell::Create()
{
    Say(QStringLiteral("splash: shown"));
    if (MasterLogger())
        MasterLogger()->CreateLog(QStringLiteral("AgentGUI"));

    TQxAgentFacades f;
    f.MainFrm = this;
    f.Splash = this;
    f.Information = this;
    f.Application = this;
    f.Automation = FOptions.Automation ? FOptions.Automation : COMPort();
    if (FOptions.Telephony) {
        f.Telephony = FOptions.Telephony;
    } else {
        FTelephony = std::make_unique<TVazadTelephony>();
        f.Telephony = FTelephony.get();
    }
    if (FOptions.PopRegistration) {
        f.PopRegistration = FOptions.PopRegistration;
    } else {
        FPopRegistration = std::make_unique<TPopRegistration>(QCoreApplication::applicationDirPath());
        f.PopRegistration = FPopRegistration.get();
    }
    // The default looks the agent up when the factory asks for the file, not now: the agent does
    // not exist yet, and its user may still be missing later.
    f.PopperFactory = FOptions.PopperFactory ? FOptions.PopperFactory : TVistrelper::Factory([] {
        TQxAgent* a = QxAgent();
        return a && a->AgentUser() ? a->AgentUser()->VistrelConfigFile() : QString();
    });
    FSessionDialogs = std::make_unique<THeadlessSessionDialogs>(FOptions.Out);
    // The agent user gets a bare pointer to the session dialogs. FSessionDialogs is declared
    // before FAgent and is therefore destroyed after it.
    f.AgentUserFactory = FOptions.AgentUserFactory ? FOptions.AgentUserFactory : TAgentUserFactory([this] {
        return std::unique_ptr<IQxAgentUser>(std::make_unique<TAgentUser>(FSessionDialogs.get()));
    });
    // Runs after the defaults are in place, so it can replace any of them. The automation port is
    // later taken from f, so a replacement made here is the one that gets connected.
    if (FOptions.AdjustFacades)
        FOptions.AdjustFacades(f);

    bool started = false;
    try {
        FAgent = std::make_unique<TQxAgent>(f);
        // Set before Initialize, so code that runs during the start can already find the agent
        // through QxAgent().
        SetQxAgent(FAgent.get());
        if (FOptions.BeforeStart)
            FOptions.BeforeStart(*FAgent);
        started = FAgent->Initialize();
    } catch (const EStartupAbort&) {
        // The user has seen why; the agent has asked the application to end.
    }
    if (!started) {
        // If something has already called Terminate during the start, the port is not told of a
        // failed start; the Terminate below then does nothing.
        if (!FTerminated && f.Automation)
            f.Automation->DoUnregister(QStringLiteral("initializeFailed"));
        Say(QStringLiteral("start: failed"));
        Terminate();
        return;
    }
    // A start can succeed and still have been ended on the way, for instance by a Close handled
    // inside it. The shell then never counts as initialized and automation stays unconnected.
    if (FTerminated)
        return;
    if (TQxLogger* log = MyLog())
        log->Log(TLogType::Debug, QStringLiteral("TMainFrm"), QStringLiteral("FormCreate"),
                 QStringLiteral("Client settings at startup"), {});
    Say(QStringLiteral("start: logged in as %1").arg(FAgent->AgentUser() ? FAgent->AgentUser()->UserName() : QString()));
    FInitialized = true;
    // From here the members reach the agent (before, they are answered at once with an error).
    FCOMPort = dynamic_cast<TCOMPort*>(f.Automation);
    // Null when the port is of another class, such as one supplied through the options; the shell
    // then attaches nothing to it.
    if (FCOMPort) {
        FCOMWindow = std::make_unique<TCOMWindow>(*this);
        FCOMHost = std::make_unique<TAgentCOMHost>(FCOMWindow.get());
        FCOMExecutor = std::make_unique<TCOMExecutor>(*FCOMHost);
        FCOMPort->SetAgent(FAgent.get(), FCOMExecutor.get());
        // Without actions only the agent's functions change what MethodEnabled answers, and they
        // change with the state messages, before each of which the port reads the answers again.
        FCOMPort->UseMethodSnapshot(true);
    }
    // Last on purpose: these messages should meet an initialized shell and a connected port.
    FAgent->HandleInitialStateMessages();
}

void THeadlessShell::RestoreFromSecondStart()
{
    Say(QStringLiteral("window: restored by a second start"));
}

void THeadlessShell::OpenDomain(const QString& DomainName, const QString&)
{
    Say(QStringLiteral("domain: open %1").arg(DomainName));
}

void THeadlessShell::Close()
{
    Say(QStringLiteral("window: close"));
    if (FAgent && !FAgent->UnregisterDone())
        FAgent->UnregisterAgent();
    Terminate();
}

// The ids are read before the list is moved to the agent, since List is empty afterwards. Contacts
// 12 and 15 give "contacts: [12,15]", and a null list gives "contacts: []" and is passed on as
// null. Without an agent the list is freed here.
void THeadlessShell::SetContactData(std::unique_ptr<TContactList> List)
{
    QStringList ids;
    if (List)
        for (int i = 0; i < List->Count(); ++i)
            ids << QString::number(List->Contact(i)->ContactId());
    Say(QStringLiteral("contacts: [%1]").arg(ids.join(QLatin1Char(','))));
    if (FAgent)
        FAgent->SetCurrentContactList(std::move(List));
}

void THeadlessShell::SetState(const TFunctionList* Functions, const QString& PopEvent)
{
    int active = 0;
    // Tests function numbers 0 to 63. A null list ends the loop at once and counts as 0, so with
    // no pop event the line reads "state: 0 functions".
    for (int n = 0; Functions && n < 64; ++n)
        active += Functions->IsActive(n) ? 1 : 0;
    Say(QStringLiteral("state: %1 functions%2").arg(active).arg(PopEvent.isEmpty() ? QString()
                                                                                  : QStringLiteral(", pop event ") + PopEvent));
}

void THeadlessShell::AnnounceContact(const QString& Domain, std::unique_ptr<TWaitingListContact>)
{
    Say(QStringLiteral("announce: a contact in %1").arg(Domain));
}

void THeadlessShell::ContactDeliveryFailed(int ContactId)
{
    Say(QStringLiteral("contact: delivery of %1 failed").arg(ContactId));
}

// Answers true although nothing is opened, so the agent takes the page as shown. The automation
// side's ShowURL in TCOMWindow answers false instead.
bool THeadlessShell::ShowURL(const QString& URL, const QString&, const QString&, bool, const QString&, const QString&)
{
    Say(QStringLiteral("url: %1").arg(URL));
    return true;
}

// Handlers run inside this call, so the shell may be closed or terminated by the time it returns.
void THeadlessShell::ProcessMessages()
{
    QCoreApplication::processEvents();
}

void THeadlessShell::RestoreAndRaise()
{
    Say(QStringLiteral("window: restore and raise"));
}

void THeadlessShell::Terminate()
{
    if (FTerminated)
        return;
    // Set before anything else happens, so a nested call returns at once and Terminated() is
    // already true for the entry.
    FTerminated = true;
    Say(QStringLiteral("application: terminate"));
    // Queued: a quit asked for before the loop runs, or inside a retry's event processing, is
    // lost; the entry reads Terminated() for that case.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void THeadlessShell::SetInfoText(const QString& Line1, const QString& Line2)
{
    const QString text = OneLine((Line1 + QLatin1Char(' ') + Line2).trimmed());
    // Drops blank texts and direct repeats only: A, A, B, A is written as A, B, A.
    if (text.isEmpty() || text == FLastSplash)
        return;
    FLastSplash = text;
    Say(QStringLiteral("splash: ") + text);
}

void THeadlessShell::ShowInformation(const QString&, const QString& Text, int)
{
    Say(QStringLiteral("information: ") + OneLine(Text));
}

void THeadlessShell::ShowInfo(const QString& Text)
{
    Say(QStringLiteral("box: ") + OneLine(Text));
}

bool THeadlessShell::AskYesNo(const QString& Text)
{
    Say(QStringLiteral("question: %1 -> No").arg(OneLine(Text)));
    return false;
}

bool THeadlessShell::AskOkCancel(const QString& Text)
{
    Say(QStringLiteral("question: %1 -> Cancel").arg(OneLine(Text)));
    return false;
}

// The shut-down message carries its reason in W. The no-flash variant goes through Close, which
// gives no reason and shows no box.
void THeadlessShell::WndProc(winmsg::UINT Msg, winmsg::WPARAM W, winmsg::LPARAM)
{
    if (Msg == winmsg::WM_QXINCOMINGMAIL) {
        if (QxAgent())
            QxAgent()->WMIncomingMail();
    } else if (Msg == winmsg::WM_QXSHUTDOWN) {
        HandleShutDownMsg(static_cast<int>(W));
    } else if (Msg == winmsg::WM_QXSHUTDOWNNOFLASH) {
        Close();
    }
}

void THeadlessShell::HandleShutDownMsg(int Reason)
{
    if (FLost)
        return;
    // Set before the agent is unregistered, so a second shut-down message arriving meanwhile is
    // ignored and LostConnectionIndication() already answers true.
    FLost = true;
    if (FAgent)
        FAgent->UnregisterAgent();
    QString reason;
    QString text;
    switch (Reason) {
    case 1:
        reason = QStringLiteral("protocolError");
        text = QStringLiteral("%1 is terminated due to protocol error.[14021]").arg(ProductName);
        break;
    case 2:
        reason = QStringLiteral("maxPauseTimeReached");
        text = QStringLiteral("You have been logged out due to inactivity. %1 will be terminated. [14038]").arg(ProductName);
        break;
    // Any reason other than 1 or 2, for example 0 or 7, is reported as a lost server connection.
    default:
        reason = QStringLiteral("serverShutdown");
        text = QStringLiteral("Connection to Ixo Server has been lost. %1 is terminated.").arg(ProductName);
    }
    if (FOptions.Automation)
        FOptions.Automation->DoUnregister(reason);
    ShowInfo(text);
    Terminate();
}
