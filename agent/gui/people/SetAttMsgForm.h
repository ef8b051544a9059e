#pragma once
// The small dialog in which the agent sets, changes or clears the activity of other people (one
// agent, one attendance-system user or several) and plans, changes or removes a future activity
// of an attendance-system user. It sends its requests through the session's send and tells its
// opener through the close notification and the two sent flags.

#include "agent/gui/people/SetAttMsgRulesU.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TDateTimePicker;

class TSetAttMsgFrm : public QDialog {
    Q_OBJECT
public:
    using TOnClose = std::function<void(TSetAttMsgFrm* Sender)>;

    explicit TSetAttMsgFrm(TSetAttMsgSession Session, QWidget* Parent = nullptr);
    ~TSetAttMsgFrm() override;

    // Prepares the dialog for one use. UcFutAct (copied) is the future activity being edited.
    void Initialize(const std::vector<TPerson*>& PersonsToSetPresenceFor, const std::vector<TPerson*>& Unavailable,
                    const std::vector<TPerson*>& AgentsInMix, const QString& CurrentUcDir,
                    const QString& CurrentUcDirId, bool StartTimeVis, bool StartTimeCheck, bool StartTimeMand,
                    bool CreateNew, TOnClose OnClose, TPersonDataSource CasSource,
                    const TUcFutureActivity* UcFutAct);

    // The pickers as "YYYY-MM-DD HH:MM:00"; written in the database form.
    QString AttMsgStartTime() const;
    void SetAttMsgStartTime(const QString& Value);
    QString AttMsgStopTime() const;
    void SetAttMsgStopTime(const QString& Value);
    bool StopTimeChecked() const;
    void SetStopTimeChecked(bool Value);
    bool StartTimeChecked() const;
    void SetStartTimeChecked(bool Value);
    bool StartTimeVisible() const { return FStartTimeVisible; }
    void SetStartTimeVisible(bool Value);
    bool StartTimeMandatory() const { return FStartTimeMandatory; }
    void SetStartTimeMandatory(bool Value);
    bool MessageSentForMultiSelect() const { return FMessageSentForMultiSelect; }
    bool MessageSentForPerson() const { return FMessageSentForPerson; }

    void SetAvailableAttendantMessages();
    void UpdateAttMsgForm(bool CreateNew);
    void SetCurrentStartDateTime();
    void SetCurrentStopDateTime();

    // Closing with the result OK hides the form, calls the close notification and frees the
    // form; any other result frees it.
    void done(int Result) override;

    QWidget* pnlCenter;
    QRadioButton* rbRemoveActivity;
    QRadioButton* rbChangeActivity;
    QGroupBox* gbSetActivity;
    QLabel* lblAttMsg;
    QComboBox* cbAttendantMsgType;
    QLabel* lblStartTime;
    TDateTimePicker* dtpStartDate;
    TDateTimePicker* dtpStartTime;
    QLabel* lblStopTime;
    TDateTimePicker* dtpStopDate;
    TDateTimePicker* dtpStopTime;
    QLabel* lblComment;
    QLineEdit* edtComment;
    QWidget* pnlInfo;
    QLabel* lblRecipients;
    QPlainTextEdit* memRecipients;
    QLabel* lblNoActivity;
    QPlainTextEdit* memNoActivity;
    QWidget* pnlButtons;
    QPushButton* btnApply;
    QPushButton* btnCancel;

protected:
    void changeEvent(QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    TDateTime ServerTime(const QString& Function);
    const TAttendantMessage* SelectedType() const;
    bool FutureMode() const { return FStartTimeMandatory; }
    bool Telepo() const;
    TDateTime StartValue() const;
    TDateTime StopValue() const;
    void SetStartValue(TDateTime Value);
    void SetStopValue(TDateTime Value);
    void ApplyDuration(const TAttendantMessage& Type);
    void FollowStart();
    void UpdateTimePickers();
    void ShowRecipients();
    void ShareMemoHeights();
    bool OwnsWindow(QWidget* Window) const;

    void cbAttendantMsgTypeChange();
    void rbClick();
    void dtpStartDateClick();
    void dtpStopDateClick();
    void StartChange();
    void StopChange();
    void btnApplyClick();

    TSetAttMsgSession FSession;
    TOnClose FOnClose;
    std::vector<TPerson*> FPersonsToSetPresenceFor;
    TPersonDataSource FCasSource = dsUnknown;
    std::vector<TPerson*> FUnavailable;
    std::vector<TPerson*> FAgentsInMix;
    TDateTime FCurrentDateTime = 0;
    QString FCurrentUcDir;
    QString FCurrentUcDirId;
    bool FMessageSentForPerson = false;
    bool FMessageSentForMultiSelect = false;
    bool FStartTimeVisible = true;
    bool FStartTimeMandatory = false;
    bool FStartTimeChecked = false;
    bool FStartTimeIsChecked = false;
    bool FStopTimeIsChecked = false;
    std::unique_ptr<TUcFutureActivity> FUcFutureActivity;
    std::vector<const TAttendantMessage*> FTypes;
    TDateTime FStartEarliest = 0;
    TDateTime FStopEarliest = 0;
    bool FSetting = false;
    bool FClosing = false;
    int FRecipientLines = 1;
    int FNoActivityLines = 1;
    QPointer<QWidget> FNotice;
};

// Opens the dialog as the finder does: made for this one use over the running program's session,
// initialised, centred on MainWindow and shown without waiting.
TSetAttMsgFrm* OpenSetPresenceDialog(QWidget* MainWindow, const std::vector<TPerson*>& PersonsToSetPresenceFor,
                                     const std::vector<TPerson*>& Unavailable,
                                     const std::vector<TPerson*>& AgentsInMix, const QString& CurrentUcDir,
                                     const QString& CurrentUcDirId, bool StartTimeVis, bool StartTimeCheck,
                                     bool StartTimeMand, bool CreateNew, TSetAttMsgFrm::TOnClose OnClose,
                                     TPersonDataSource CasSource, const TUcFutureActivity* UcFutAct,
                                     TSetAttMsgSession Session = AgentSetAttMsgSession());
