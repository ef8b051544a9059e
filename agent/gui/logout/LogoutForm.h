#pragma once
// The log-out confirmation: a question, and an activity to set for the time after log-out. The
// result is 1 (log out) or 2 (stay; also Escape and the close box). A failed request still logs
// out: the server's next status tells whether the activity was set.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TAttendantMessage;
class TAttendantMsgDurationFrm;
class TDynGroupBox;

class TLogoutFrm : public QDialog {
    Q_OBJECT
public:
    enum : int { mrOk = 1, mrCancel = 2 };

    explicit TLogoutFrm(QWidget* Parent = nullptr);

    void SetConfirmationMessage(const QString& Text);
    // Fills the activity part from the agent user (run when the dialog shows).
    void InitAttendantMessage();

    // The handlers as the buttons, list and box run them (guarded).
    void btnOkClick();
    void btnCancelClick();
    void cbAttendantMsgTypeChange();
    void gbAttendantMessageClick();

    QLabel* lblConfirmationMessage;
    TDynGroupBox* gbAttendantMessage;
    QComboBox* cbAttendantMsgType;
    QLineEdit* edtComment;
    TAttendantMsgDurationFrm* attMsgDurationFrm;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    // "Waiting for the server..." while a request of the OK button waits for its answer.
    QLabel* lblWaiting;

    void reject() override;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TAttendantMessage* SelectedActivity() const;
    void UpdateOk();
    void Resize();

    QWidget* pnlTop;
    QWidget* pnlBottom;
    // Sends a request with lock-and-wait, the dialog showing that it waits meanwhile.
    template <typename Send> bool SendWaiting(Send&& S);

    bool FShown = false;
    bool FWaiting = false;
};
