// The main window's services to the whole program: the exception handler's terminate test, the
// key preview, the sound events of the user's scheme, the restore asked for by a second start,
// and the log-out dialog.
#include "agent/gui/main/MainForm.h"

#include "agent/model/AppSrvConnU.h"
#include "agent/session/CurrentUserU.h"
#include "agent/core/QxAgentU.h"
#include "agent/model/WorkLevelU.h"
#include "agent/gui/logout/AttendantMsgFrame.h"
#include "agent/gui/logout/LogoutForm.h"
#include "agent/model/AttendantMessageU.h"
#include "agent/gui/maincores/SoundEventsU.h"
#include "gui/dialogs/InformationForm.h"

#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/SysUtilsU.h"
#include "QxCommon/gui/ApplicationEventsU.h"
#include "QxCommon/gui/ForegroundWindowU.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// The activity views' session: the agent user's activities and rules, and the window's work level
// and settings (which tests script).
class TMainAttendantMsgHost : public TAgentAttendantMsgHostBase {
public:
    std::function<TAgentUser*()> User;
    std::function<TWorkLevel()> WorkLevel;
    std::function<QString(const QString&)> Config;
    std::function<bool(const QString&)> SettingOn;
    std::function<QString()> DbNow;

    ~TMainAttendantMsgHost() override
    {
        if (AttendantMsgHost() == this)
            SetAttendantMsgHost(nullptr);
    }
    const TAttendantMessageList* AvailableAttendantMessages() const override
    {
        TAgentUser* u = User();
        return u ? u->FAvailableAttendantMessages.get() : nullptr;
    }
    const TPresenceData* CurrentPresenceData() const override
    {
        TAgentUser* u = User();
        return u ? u->CurrentPresenceData() : nullptr;
    }
    bool RequireLogoutPresence() const override
    {
        TAgentUser* u = User();
        return u && u->FAttendantMsgConfig && u->FAttendantMsgConfig->RequireLogoutPresence;
    }
    int LogoutPresenceTypeId() const override
    {
        TAgentUser* u = User();
        return u && u->FAttendantMsgConfig ? u->FAttendantMsgConfig->LogoutPresenceTypeId : 0;
    }
    QString DateTimeGetNow() override { return DbNow(); }
    TWorkLevel CurrentWorkLevel() const override { return WorkLevel(); }
    QString GetConfig(const QString& Name) const override { return Config(Name); }
    bool IsSettingOn(const QString& Name) const override { return SettingOn(Name); }
};

} // namespace

void TMainFrm::CreateEventHandlers()
{
    auto host = std::make_unique<TMainAttendantMsgHost>();
    host->User = [this] { return FAgent ? dynamic_cast<TAgentUser*>(FAgent->AgentUser()) : nullptr; };
    host->WorkLevel = [this] { return FCurrentWorkLevel ? FCurrentWorkLevel->WorkLevel() : wlUnknown; };
    host->Config = [this](const QString& Name) { return UserConfig(Name); };
    host->SettingOn = [this](const QString& Name) { return IsSettingOn(Name); };
    host->DbNow = [this] { return DatabaseTime(); };
    SetAttendantMsgHost(host.get());
    FAttendantHost = std::move(host);
    FSessionPanelsHost = CreateSessionPanelsHost();
    SetSessionPanelsHost(FSessionPanelsHost.get());
    InstallMainPanelHost();
    InstallWaitingListsHost();
    InstallInteractionViewHost();
    Action(QStringLiteral("actOpenAttendantMsg"))->OnExecute = [this] { actOpenAttendantMsgExecute(); };
    // Once the program is ending, failures of the handlers still running are of no interest.
    TApplicationEvents::Instance().SetTerminating([this] {
        return FFacades.Application && FFacades.Application->Terminated();
    });
    // Installed before the window's short-cut filter (Qt asks the last installed first): a
    // short-cut goes to its action before the form looks at the key.
    FKeyPreview = new TKeyPreviewFilter(this, [this](QKeyEvent* Key) { return FormKeyDown(Key); }, this);
    qApp->installEventFilter(FKeyPreview);
}

void TMainFrm::RestoreFromSecondStart()
{
    Guard(QStringLiteral("RestoreFromSecondStart"), [this] {
        if (isMinimized())
            setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        ForceForegroundWindow(this);
    });
}

QString TMainFrm::ProgramDir() const
{
    return QCoreApplication::applicationDirPath();
}

void TMainFrm::SetUpSoundEvents()
{
    // The notice is kept for the window's first show: it follows the server's log-in message.
    FStartNotice = RegisterSoundEvents(AppTitle, ProgramDir());
}

void TMainFrm::ShowStartNotice(const QString& Notice)
{
    if (FFacades.Information)
        FFacades.Information->ShowInformation(QStringLiteral("System update notification"), Notice, 0);
    else
        ::ShowInformation(QStringLiteral("System update notification"), Notice, ifShowWithoutMainWindow);
}

bool TMainFrm::ShowLogoutDialog(const QString& Text)
{
    TLogoutFrm dialog(this);
    dialog.SetConfirmationMessage(Text);
    return dialog.exec() == TLogoutFrm::mrOk;
}

QString TMainFrm::DatabaseTime()
{
    TAppSrvConn* conn = AppSrvConn();
    if (!conn)
        throw EQxException(QStringLiteral("TMainFrm"), QStringLiteral("DatabaseTime"),
                           QStringLiteral("No application server connection"));
    QString now;
    conn->DateTimeGetNow(now);
    return now;
}

QDateTime TMainFrm::ServerDateTime()
{
    // The server answers in its database form, "yyyyMMdd HH:mm:ss" (local wall-clock time).
    TDateTime now = 0;
    try {
        if (!TryDBDateTimeStrToDateTime(DatabaseTime(), now))
            return QDateTime();
    } catch (const std::exception&) {
        return QDateTime();
    }
    return DateTimeToQDateTime(now);
}

void TMainFrm::actOpenAttendantMsgExecute()
{
    const QString name = QStringLiteral("AttendantMsg");
    TBasePanel* panel = pmFuncArea->GetPanel(name, true);
    if (!panel) {
        panel = pmFuncArea->RegisterPanel(PanelClass<TAttendantMsgFrm>(), name, nullptr, ppRRBal, true);
        if (panel)
            panel->SetCaption(QStringLiteral("Activity"));
    } else {
        pmFuncArea->ShowPanel(panel);
    }
    if (!panel)
        return;
    if (isVisible())
        panel->setFocus();
    if (auto* activity = dynamic_cast<TAttendantMsgFrm*>(panel))
        activity->UpdateFrame();
}

// ---- activity panel refresh ----------------------------------------------------------------------

TAttendantMsgFrm* TMainFrm::OpenAttendantMsgPanel() const
{
    return pmFuncArea ? dynamic_cast<TAttendantMsgFrm*>(pmFuncArea->GetPanel(QStringLiteral("AttendantMsg"), false))
                      : nullptr;
}

bool TMainFrm::AttendantMessagesAvailable() const
{
    TAgentUser* u = SessionAgentUser();
    return u && u->HasAvailableAttendantMessagesBasedOnWL();
}

void TMainFrm::SetAttendantMsgEnabled(bool Value)
{
    if (TAttendantMsgFrm* panel = OpenAttendantMsgPanel())
        panel->EnableBtnOk(Value);
}

void TMainFrm::RefreshAttendantMsgPanel()
{
    // The list follows the work level and the shown activity the agent's status.
    if (TAttendantMsgFrm* panel = OpenAttendantMsgPanel())
        panel->UpdateFrame();
}
