/*
 * Runs the reminder dialog with two timers: one limits how long the shown dialog waits for an
 * answer, the other brings it back after a "Yes". Both are made stopped; ShowReminder starts the
 * first, and the handlers pass control between them until the dialog closes itself.
 */
#include "agent/gui/main/LightReminderForm.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/main/MainForm.h"
#include "agent/model/ContactU.h"

#include <QPushButton>
#include <QTimer>

TLightReminderFrm::TLightReminderFrm(TMainFrm& Main, int TimeoutSeconds)
    : TInformationFrm(&Main), FMain(Main)
{
    setObjectName(QStringLiteral("LightReminderFrm"));
    btnCancel->setVisible(true);
    btnCancel->setText(QStringLiteral("No"));
    btnOk->setText(QStringLiteral("Yes"));
    SetConfirmStyle(true);
    ReminderTimeoutTimer = new QTimer(this);
    ReminderTimeoutTimer->setObjectName(QStringLiteral("ReminderTimeoutTimer"));
    ReminderRepeatTimer = new QTimer(this);
    ReminderRepeatTimer->setObjectName(QStringLiteral("ReminderRepeatTimer"));
    // One interval serves both timers, in milliseconds: 20 gives 20000, while 0 or a negative
    // value gives 15000.
    const int interval = TimeoutInterval(TimeoutSeconds);
    ReminderTimeoutTimer->setInterval(interval);
    ReminderRepeatTimer->setInterval(interval);
    connect(ReminderTimeoutTimer, &QTimer::timeout, this, [this] { ReminderTimeoutTimerTimer(); });
    connect(ReminderRepeatTimer, &QTimer::timeout, this, [this] { ReminderRepeatTimerTimer(); });
}

void TLightReminderFrm::ShowReminder(int ContactId, const QString& Line)
{
    FContactId = ContactId;
    SetLines(Line);
    show();
    // The time-out runs only for a dialog the agent sees.
    ReminderTimeoutTimer->start();
}

// The base class handler is not called here: the dialog must only hide, since the repeat timer
// needs it again.
void TLightReminderFrm::OkClicked()
{
    ReminderTimeoutTimer->stop();
    hide();
    ReminderRepeatTimer->start();
}

void TLightReminderFrm::CancelClicked()
{
    // Both timers stop before the action runs, so no later tick can act on a reminder already
    // answered.
    ReminderTimeoutTimer->stop();
    ReminderRepeatTimer->stop();
    FMain.RunActionHandler(QStringLiteral("actDrop"));
    TInformationFrm::CancelClicked();
}

void TLightReminderFrm::ReminderRepeatTimerTimer()
{
    // QTimer repeats by default, so each handler stops its timer to get a single tick.
    ReminderRepeatTimer->stop();
    TQxAgent* agent = FMain.Agent();
    TQxContact* active = agent ? agent->ActiveContact() : nullptr;
    // The contact must be the same one and still in active status; otherwise, or without an agent,
    // the question is moot and the dialog closes.
    if (active && active->ContactId() == FContactId && active->ContactStatus() == csActive) {
        show();
        ReminderTimeoutTimer->start();
        return;
    }
    ReminderTimeoutTimer->stop();
    SelfClose();
}

void TLightReminderFrm::ReminderTimeoutTimerTimer()
{
    ReminderTimeoutTimer->stop();
    FMain.RunActionHandler(QStringLiteral("actPause"));
    FMain.RunActionHandler(QStringLiteral("actDrop"));
    SelfClose();
}
