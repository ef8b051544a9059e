#pragma once
// The work-level panel ("WorkLevel"): the agent logs in to and out of single services. A box per
// service, checked when the agent is logged in to it and bold when the current custom work level
// has it. A new set that deviates from that level goes into the agent's personal level, which is
// then requested, so the configured level stays as it is.

#include "gui/panels/BasePanelU.h"

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

class TWorkLevelFrm : public TBasePanel {
    Q_OBJECT
public:
    explicit TWorkLevelFrm(TPanelManager* Owner);

    void OnCreate() override;
    void OnDestroy() override;

    // Sets the boxes from the agent's service flags and draws the current level's services bold;
    // runs no click handler.
    void SetCurrentCustomWorkLevel();
    // What the main window's states hand an open panel: OK follows its work-level box, the
    // domain-state button its domain-state action.
    void SetOkEnabled(bool Value);
    void SetDomainStateEnabled(bool Value);

    void btnOkClick();
    void btnCancelClick();
    void btnDomainStateClick();
    void cbServiceClick(QCheckBox* Sender);
    void CreateAndSendSetWorkLevelMsg();

    QWidget* pnlButtons;
    QPushButton* btnDomainState;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QWidget* pnlCenter;
    QLabel* lblWorkLevelServicesExplanation;
    QLabel* lblWorkLevelLogInOutServicesExplanation;
    // In the order of WorkLevelServiceBoxes.
    std::array<QCheckBox*, 12> Boxes{};

    QCheckBox* Box(const QString& Service) const;

private:
    bool FServiceClickExecute = true;
};
