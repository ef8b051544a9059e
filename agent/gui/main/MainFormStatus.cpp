// The agent's status with its clock, the pause and its automatic end, wrap-up with its countdown,
// the automatic log-out after a long pause.
#include "agent/gui/main/MainForm.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/model/ClockU.h"
#include "agent/model/ContactU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/core/QxAgentU.h"
#include "agent/model/WorkLevelU.h"
#include "agent/gui/main/MainTrayU.h"
#include "agent/link/protocol/VevodavevAPIU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/DisplayTextsU.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QPushButton>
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

void TMainFrm::UpdateStatusField()
{
    edtAgentStatus->setText(AgentStateToText(FStatusText) + QStringLiteral("   ") + (FClock ? FClock->TimeToStr() : QString()));
    QPalette p = edtAgentStatus->palette();
    p.setColor(QPalette::Base, FPausedLook ? QColor(252, 231, 143) : palette().color(QPalette::Window));
    edtAgentStatus->setPalette(p);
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
    // Wrap-up starts only while its timer is idle; an absent number is the protocol's bad integer.
    if (Data->WrapupTime != VevodavevBadInteger && Data->WrapupTime > 0 &&
        !Timer(QStringLiteral("WrapupTimer"))->isActive()) {
        Timer(QStringLiteral("AgentStatusTimer"))->stop();
        FClock->SetTime(Data->WrapupTime);
        Timer(QStringLiteral("WrapupTimer"))->start();
        FWrapupExtensions = Data->WrapupExtensions == VevodavevBadInteger ? 0
                            : Data->WrapupExtensions < 0                  ? -1
                                                                          : Data->WrapupExtensions;
        FExtensionTime = Data->ExtensionTime == VevodavevBadInteger ? 0 : Data->ExtensionTime;
        const bool extend = FWrapupExtensions != 0 && HasAccess(alUse, QStringLiteral("extendWrapup"));
        btnWrapupExtend->setVisible(extend);
        btnWrapupExtend->setEnabled(extend);
        UpdateStatusField();
    }
    QTimer* answer = Timer(QStringLiteral("AutoAnswerTimer"));
    bool ok = false;
    const int delay = GetClientConfig(QStringLiteral("auto_accept_delay")).toInt(&ok);
    answer->setInterval(ok && delay > 0 ? ClampedInterval(delay, 1000) : 1);
    const int never = GetClientConfig(QStringLiteral("emailNotReceivedDelay")).toInt(&ok);
    Timer(QStringLiteral("NeverArrivedTimer"))->setInterval(ok && never > 0 ? ClampedInterval(never, 1000) : 1000);
    StartAutoAnswer(Data);
}
