#pragma once
// The light-mode reminder that a call may still be in progress: "Yes" hides it and asks again
// after the time-out while the contact is still the active one; "No" drops the call; no answer in
// time pauses the agent and drops the call. A new dialog per reminder, a window of the main
// window's (it goes with it at the end); it frees itself through the main window. The time-out
// starts when the dialog is shown (ShowReminder), never for a dialog the agent did not see.

#include "agent/gui/maincores/MainPanelsU.h"
#include "gui/dialogs/InformationForm.h"

class QTimer;
class TMainFrm;

class TLightReminderFrm : public TInformationFrm, public ILightReminder {
    Q_OBJECT
public:
    // TimeoutSeconds: the configuration "reminderDialogTimeout" as read (below 1: 15 s).
    TLightReminderFrm(TMainFrm& Main, int TimeoutSeconds);

    int ContactId() const { return FContactId; }
    void ShowReminder(int ContactId, const QString& Line) override;

    QTimer* ReminderTimeoutTimer;
    QTimer* ReminderRepeatTimer;
    void ReminderRepeatTimerTimer();
    void ReminderTimeoutTimerTimer();

    // The interval both timers run with.
    static int TimeoutInterval(int TimeoutSeconds) { return (TimeoutSeconds < 1 ? 15 : TimeoutSeconds) * 1000; }

protected:
    void OkClicked() override;
    void CancelClicked() override;

private:
    TMainFrm& FMain;
    int FContactId = 0;
};
