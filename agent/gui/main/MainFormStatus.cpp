// The agent's status with its clock, the pause and its automatic end, wrap-up with its countdown,
// the automatic log-out after a long pause.
#include "agent/gui/main/MainForm.h"
#include "agent/gui/sessionpanels/QueueStatusForm.h"
#include "agent/session/CurrentUserU.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/model/ClockU.h"
#include "agent/model/ContactU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/core/QxAgentU.h"
#include "agent/model/WorkLevelU.h"
#include "agent/gui/main/MainTrayU.h"
#include "agent/gui/main/StatusFieldU.h"
#include "agent/link/protocol/VevodavevAPIU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/DisplayTextsU.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QTimer>

#include <limits>

namespace {

// A timer interval from a count of units, in 64 bits and clamped to what a QTimer holds: a large
// count must not wrap into a short interval.
int ClampedInterval(qint64 Count, qint64 UnitMs)
{
    const qint64 ms = Count * UnitMs;
    return int(std::clamp<qint64>(ms, 1, std::numeric_limits<int>::max()));
}

} // namespace

QString TMainFrm::StatusText() const
{
    return edtAgentStatus->text();
}

// The paused look is a fixed pale yellow with black text; otherwise the field takes the window's
// colours from the desktop's palette, so a dark palette keeps its light text.
void TMainFrm::ApplyStatusFieldColours()
{
    const QPalette desktop = QApplication::palette(edtAgentStatus);
    QPalette p = edtAgentStatus->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Base, FPausedLook ? QColor(252, 231, 143) : desktop.color(g, QPalette::Window));
        p.setColor(g, QPalette::Text, FPausedLook ? QColor(Qt::black) : desktop.color(g, QPalette::WindowText));
    }
    edtAgentStatus->setPalette(p);
}

void TMainFrm::UpdateStatusField()
{
    edtAgentStatus->SetStatus(AgentStateToText(FStatusText), FClock ? FClock->TimeToStr() : QString());
    ApplyStatusFieldColours();
    // The tray shows no pointer moves here: its hint is rewritten whenever status or work level
    // change.
    tiMainFrmMouseMove();
}

void TMainFrm::SetAgentStatusData(const TAgentStatusData* Data)
{
    const QString fn = QStringLiteral("SetAgentStatusData");
    if (!Data)
        return;
    LogDebug(fn, QStringLiteral("AgentStatusData received"),
             {Data->AgentStatus, Data->StartStatusTimer ? QStringLiteral("true") : QStringLiteral("false"),
              QString::number(Data->PresenceType), Data->PresenceComment, Data->PresenceStopTime});
    FStatusText = Data->AgentStatus;
    // A new pause or wrap-up changes the queues' agents at once.
    if (const TAgentUser* u = SessionAgentUser();
        FQueueStatusFrm && u && u->FAgentStatus != Data->AgentStatus &&
        (Data->AgentStatus == QLatin1String("paused") || Data->AgentStatus == QLatin1String("wrapup")))
        QueueStatusRefresh();
    SessionTakesStatus(Data);
    const bool paused = Data->AgentStatus == QLatin1String("paused");
    // The automatic log-out after a long pause, armed on every pause with a delay.
    QTimer* logout = Timer(QStringLiteral("AutomaticLogoutTimer"));
    logout->stop();
    if (paused) {
        const int minutes = AutomaticLogoutMinutes(Data->Reason);
        if (minutes > 0) {
            LogDebug(fn, QStringLiteral("Starting AutomaticLogoutTimer with an interval of %1 minutes").arg(minutes));
            logout->setInterval(ClampedInterval(minutes, 60000));
            logout->start();
        }
    }
    if (Data->StartStatusTimer) {
        FClock->Clear();
        Timer(QStringLiteral("AgentStatusTimer"))->start();
        Timer(QStringLiteral("WrapupTimer"))->stop();
        btnWrapupExtend->hide();
        btnWrapupExtend->setEnabled(false);
    }
    FPausedLook = paused || Data->AgentStatus == QLatin1String("wrapup");
    // The automatic pause after an unanswered or undelivered contact.
    QString config;
    if (paused && Data->Reason == QLatin1String("noAnswer"))
        config = GetClientConfig(QStringLiteral("paus_time_noansw"));
    else if (paused && Data->Reason == QLatin1String("contactDeliveryFailed"))
        config = GetClientConfig(QStringLiteral("paus_time_delfai"));
    bool ok = false;
    const int seconds = config.trimmed().toInt(&ok);
    QTimer* pause = Timer(QStringLiteral("PauseTimer"));
    // Not a number: no automatic pause (the status update completes all the same).
    if (!config.isEmpty() && !config.startsWith(QLatin1Char('-')) && ok) {
        Timer(QStringLiteral("AgentStatusTimer"))->stop();
        FClock->SetTime(seconds == 0 ? 1 : seconds);
        pause->start();
    } else {
        if (pause->isActive()) {
            FClock->Clear();
            Timer(QStringLiteral("AgentStatusTimer"))->start();
        }
        pause->stop();
    }
    UpdateStatusField();
    // The agent user took the activity above: an open activity panel shows it.
    if (paused && Data->PresenceType > 0 && Data->PresenceType != VevodavevBadInteger)
        RefreshAttendantMsgPanel();
}

void TMainFrm::AgentStatusTimerTimer()
{
    FClock->IncreaseTime();
    UpdateStatusField();
}

void TMainFrm::PauseTimerTimer()
{
    FClock->DecreaseTime();
    if (FClock->Seconds() <= 0) {
        Timer(QStringLiteral("PauseTimer"))->stop();
        if (FStatusText == QLatin1String("paused") && FAgent &&
            !FAgent->SendLockAndWait(std::make_unique<MActivateAgent>()))
            LogDebug(QStringLiteral("PauseTimerTimer"), QStringLiteral("Failed to activate Vazad from PauseTimer"));
    }
    UpdateStatusField();
}

void TMainFrm::WrapupTimerTimer()
{
    FClock->DecreaseTime();
    if (FClock->Seconds() < 1) {
        Timer(QStringLiteral("WrapupTimer"))->stop();
        FWrapupExtensions = 0;
        FExtensionTime = 0;
        btnWrapupExtend->hide();
        btnWrapupExtend->setEnabled(false);
        TQxContact* c = WrapupContact();
        if (!c)
            LogError(QStringLiteral("WrapupTimerTimer"), QStringLiteral("Active contact is nil"));
        else if (FAgent && !FAgent->SendLockAndWait(std::make_unique<MTerminateWrapup>(c->ContactId())))
            LogDebug(QStringLiteral("WrapupTimerTimer"), QStringLiteral("Failed to terminate Wrapup"));
    }
    UpdateStatusField();
}

void TMainFrm::btnWrapupExtendClick()
{
    if (FWrapupExtensions != 0) {
        FClock->SetTime(FClock->Seconds() + FExtensionTime);
        if (FWrapupExtensions > 0)
            --FWrapupExtensions;
        UpdateStatusField();
    }
    if (FWrapupExtensions == 0) {
        btnWrapupExtend->hide();
        btnWrapupExtend->setEnabled(false);
    }
}

void TMainFrm::edtAgentStatusEnter()
{
    if (isVisible() && btnMainMenu)
        btnMainMenu->setFocus(Qt::TabFocusReason);
}

TQxContact* TMainFrm::WrapupContact() const
{
    TCurrentContactList* list = FAgent ? FAgent->CurrentContactList() : nullptr;
    if (!list)
        return nullptr;
    for (int i = 0; i < list->Count(); ++i)
        if (TQxContact* c = list->Contact(i); c && c->ContactStatus() == csWrapup)
            return c;
    return FAgent->ActiveContact();
}

void TMainFrm::AutomaticLogoutTimerTimer()
{
    QTimer* t = Timer(QStringLiteral("AutomaticLogoutTimer"));
    t->stop();
    LogDebug(QStringLiteral("AutomaticLogoutTimerTimer"),
             QStringLiteral("Shutting down due to limited pause of %1 minutes").arg(t->interval() / 60000));
    winmsg::PostMessage(Handle(), winmsg::WM_QXSHUTDOWN, 2, 0);
}

bool TMainFrm::PauseAgent()
{
    if (FAgent && FAgent->SendLockAndWait(std::make_unique<MPauseAgent>()))
        return true;
    LogDebug(QStringLiteral("PauseAgent"), QStringLiteral("Failed to pause Vazad"));
    return false;
}

void TMainFrm::actPauseExecute()
{
    PauseAgent();
}

void TMainFrm::actActivateExecute()
{
    if (FAgent && !FAgent->SendLockAndWait(std::make_unique<MActivateAgent>()))
        LogDebug(QStringLiteral("actActivateExecute"), QStringLiteral("Failed to activate Vazad"));
}

void TMainFrm::actTerminateWrapupExecute()
{
    TQxContact* c = WrapupContact();
    if (!c) {
        LogError(QStringLiteral("actTerminateWrapupExecute"), QStringLiteral("Active contact is nil"));
        return;
    }
    if (FAgent && !FAgent->SendLockAndWait(std::make_unique<MTerminateWrapup>(c->ContactId())))
        LogDebug(QStringLiteral("actTerminateWrapupExecute"), QStringLiteral("Failed to terminate Wrapup"));
}

void TMainFrm::CheckFunctionData(const TFunctionData* Data)
{
    if (!Data)
        return;
    // What to do is decided by the function data and what the window holds now; here it is done.
    TFunctionDataContext ctx;
    ctx.WrapupTimerActive = Timer(QStringLiteral("WrapupTimer"))->isActive();
    ctx.HasWrapupTimeRight = HasAccess(alUse, QStringLiteral("wrapupTime"));
    if (TQxContact* active = GetActiveContact()) {
        ctx.ActiveAutoAccept = active->AutoAccept();
        ctx.ActiveAutoAcceptDelay = active->AutoAcceptDelay();
    }
    ctx.EmailNotReceivedDelay = UserConfig(QStringLiteral("emailNotReceivedDelay"));
    const TFunctionDataResult r = ComputeFunctionData(TFunctionDataInput::From(*Data), ctx);
    // 1. wrap-up with its extensions
    if (r.StartWrapup) {
        Timer(QStringLiteral("AgentStatusTimer"))->stop();
        FClock->SetTime(r.WrapupSeconds);
        Timer(QStringLiteral("WrapupTimer"))->start();
        FExtensionTime = r.ExtensionTime;
        FWrapupExtensions = r.WrapupExtensions;
        if (r.ShowExtendButton) {
            btnWrapupExtend->show();
            btnWrapupExtend->setEnabled(true);
        }
        UpdateStatusField();
    }
    // 2. automatic answer of the active contact
    QTimer* answer = Timer(QStringLiteral("AutoAnswerTimer"));
    if (r.StopAutoAnswer)
        answer->stop();
    if (r.AutoAnswerInterval) {
        answer->setInterval(*r.AutoAnswerInterval);
        answer->start();
    }
    // 3. "never arrived" waits for the configured delay
    if (r.DelayNeverArrived) {
        FActionState.Enabled[size_t(TMainAction::actNeverArrived)] = false;
        Action(QStringLiteral("actNeverArrived"))->setEnabled(false);
        for (const QString& line : r.DebugLog)
            LogDebug(QStringLiteral("CheckFunctionData"), line);
        QTimer* never = Timer(QStringLiteral("NeverArrivedTimer"));
        never->setInterval(r.NeverArrivedInterval);
        never->start();
    }
    // 4. the feedback types
    ApplyFeedbackTypes(*Data);
    // 5. the dialer campaign the agent is logged in on
    if (auto* dialer = dynamic_cast<IDialerCampaignPanel*>(FindMainPanel(QStringLiteral("DialerCampaign"))))
        dialer->SetLoggedInCampaign(Data->DialerDomain);
}
