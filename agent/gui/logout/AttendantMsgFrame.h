#pragma once
// The activity panel ("AttendantMsg"): the agent sets an activity for now. Its list follows the
// work level; the main window refreshes it when status or work level change. Return and Escape
// work as OK and Cancel while the focus is inside the panel.

#include "gui/panels/BasePanelU.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TAttendantMessage;
class TAttendantMsgDurationFrm;

class TAttendantMsgFrm : public TBasePanel {
    Q_OBJECT
public:
    explicit TAttendantMsgFrm(TPanelManager* Owner);

    void OnCreate() override;
    void OnDestroy() override;

    void UpdateFrame();
    void EnableBtnOk(bool Value);

    void btnOkClick();
    void btnCancelClick();
    void cbAttendantMsgTypeChange();

    QComboBox* cbAttendantMsgType;
    QLineEdit* edtComment;
    QLabel* lblInactivityLogoutNote;
    TAttendantMsgDurationFrm* attMsgDurationFrm;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    TAttendantMessage* SelectedActivity() const;
    void FillList();
};
