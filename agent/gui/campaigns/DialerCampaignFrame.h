#pragma once
// The dialer campaign panel ("DialerCampaign"): the agent connects to one dialer campaign or to
// his personal queue, confirms the connection the server asks about, and sees the dialer's live
// figures and his own figures of the campaign. Its states follow the server's function list; the
// panel only sends the agent's choices and confirmations.

#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/model/StatisticsU.h"

#include "gui/panels/BasePanelU.h"

#include <memory>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QWidget;
class TQxObjectList;

class TDialerCampaignFrm : public TBasePanel, public IDialerCampaignPanel, public IStatisticsListener
{
    Q_OBJECT
public:
    explicit TDialerCampaignFrm(TPanelManager* Owner);
    ~TDialerCampaignFrm() override;

    void OnCreate() override;
    void OnDestroy() override;
    void UpdateData() override;

    // IDialerCampaignPanel
    void SetState(bool ConnectDialer, bool DialerConnecting, bool VerifyDialerConnection, bool ShowCampStat,
                  bool DialerCalling, bool VerifyDialerDisconnected) override;
    void SetAvailableCampaigns(const MServiceDomainStatus& Msg) override;
    void SetLoggedInCampaign(const QString& Name) override;
    void SetSelectButtonEnabled(bool Value) override;
    void CampaignConnect(const QString& DBName, const QString& GuiName) override;
    void UpdateWithCurrentCampInfo(const MCampInfo& Msg) override;

    // A menu item chosen: its name is the campaign's DB name ("x" + user name: the personal queue).
    void CampaignSelected(const QString& ItemName, const QString& Caption);
    void ConfirmDialerConnection(bool Connected);
    void bbtnSelectCampClick();

    QString SelectedCampaignDBName() const { return FSelectedCampaignDBName; }
    TQxObjectList& AvailableCampaigns() const { return *FAvailableCampaigns; }

    QScrollArea* sbDialer;
    QWidget* pnlStatistics;
    QLabel* lblReadyAgents;
    QLabel* lblReadyAgentsValue;
    QLabel* lblNumDialerCalls;
    QLabel* lblNumDialerCallsValue;
    QLabel* lblStatistics;
    QLabel* lblErrandTimeCampCallsMadeValue;
    QLabel* lblCampCallsMadeValue;
    QLabel* lblCloseValue;
    QLabel* lblDeclinedValue;
    QLabel* lblInapplicableValue;
    QLabel* lblHitrateValue;
    QWidget* pnlDialerConnecting;
    QLabel* lblDialerConnecting;
    QLabel* lblConnectCampName;
    QProgressBar* progressBarDialerConneting;
    QPushButton* btnDialerConnectionEst;
    QPushButton* btnNoDialerConnection;
    QWidget* pnlDisconnectingDialer;
    QLabel* lblDialerDisconnect;
    QLabel* lblDisconnectCampName;
    QPushButton* btnDisconnected;
    QWidget* pnlSelectCampaign;
    QPushButton* bbtnSelectCamp;
    QMenu* pmCampaigns;

private:
    QString FSelectedCampaignDBName;
    std::unique_ptr<TQxObjectList> FAvailableCampaigns;
    bool FRegistered = false;
};
