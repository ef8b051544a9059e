#pragma once
// The status overview ("AgentStatusOverview", caption "Vazad status overview"): the agent picks a
// filter of his area (sub-area, then group and/or skill, or a queue), then sees the matching
// agents in a grid: work-level icon, user name, names, status or presence message with its stop
// time and comment, custom work level. The list is read again on Search, on each radio button and
// on Update; nothing refreshes it by itself.

#include "gui/panels/BasePanelU.h"

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;
class TAgentList;
class TQxGridFrame;
class TQxObject;
class TRealAgent;
class TSubArea;

class TAgentStatusFrm : public TBasePanel
{
    Q_OBJECT
public:
    explicit TAgentStatusFrm(TPanelManager* Owner);
    ~TAgentStatusFrm() override;

    void OnCreate() override;
    void OnDestroy() override;
    void SyncGuiMode(TPanelGuiMode Mode) override;

    void cbSubAreaChange();
    void cbGroupSkillChange();
    void cbDomainChange();
    void btnSearchAgentClick();
    void btnNewSearchClick();
    void btnUpdateClick();
    void btnCancelClick();
    void SelectionChange();
    void UpdateAgentList();
    void FillAgentGrid(bool ShowFind);
    void FitAgentColumns();

    // The status column's text for an agent.
    QString StatusText(const TRealAgent& Agent) const;

    QWidget* pnlCenter;
    QGroupBox* gbFilter;
    QLabel* lblSubArea;
    QComboBox* cbSubArea;
    QLabel* lblGroup;
    QComboBox* cbGroup;
    QLabel* lblSkill;
    QComboBox* cbSkill;
    QLabel* lblDomain;
    QComboBox* cbDomain;
    QPushButton* btnSearchAgent;
    QWidget* pnlAgents;
    QRadioButton* rbAll;
    QRadioButton* rbOnlyLoggedIn;
    QRadioButton* rbOnlyReady;
    TQxGridFrame* cggAgents;
    QPushButton* btnNewSearch;
    QPushButton* btnUpdate;
    QWidget* pnlButtons;
    QPushButton* btnCancel;

    TSubArea* SelectedSubArea() const { return FSelectedSubArea; }
    TQxObject* SelectedGroup() const { return FSelectedGroup; }
    TQxObject* SelectedSkill() const { return FSelectedSkill; }
    TQxObject* SelectedDomain() const { return FSelectedDomain; }
    TRealAgent* SelectedAgent() const { return FSelectedAgent; }
    TAgentList& Agents() const { return *FAgents; }
    // The agent of a grid row, nullptr for none.
    TRealAgent* RowAgent(int Row) const;

private:
    void DrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect, unsigned State);
    void GridMouseMove(int X, int Y);
    TQxObject* ObjectOf(const QString& Text, TQxObject* (*Pick)(TSubArea*, const QString&)) const;

    TSubArea* FSelectedSubArea = nullptr;
    TQxObject* FSelectedGroup = nullptr;
    TQxObject* FSelectedSkill = nullptr;
    TQxObject* FSelectedDomain = nullptr;
    std::unique_ptr<TAgentList> FAgents;
    TRealAgent* FSelectedAgent = nullptr;
    int FLastRow = -1;
    int FLastCol = -1;
};
