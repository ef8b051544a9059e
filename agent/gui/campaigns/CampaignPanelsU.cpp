/*
 * Registers how the main window creates the statistics, agent status, dialer campaign, campaign
 * data and PCR overview windows. The first four are panels made from their class, while the PCR
 * overview goes into a separate table of window factories and so has its own check.
 */
#include "agent/gui/campaigns/CampaignPanelsU.h"

#include "agent/gui/campaigns/CampaignDataFrame.h"
#include "agent/gui/campaigns/DialerCampaignFrame.h"
#include "agent/gui/campaigns/PCROverviewForm.h"
#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/gui/sessionpanels/AgentStatusFrame.h"
#include "agent/gui/sessionpanels/StatisticsFrame.h"

void RegisterCampaignPanels()
{
    // Because of the check, a second call finds the kinds taken and changes nothing.
    const auto set = [](TMainPanelKind Kind, TBasePanelClass Factory) {
        if (!HasMainPanelFactory(Kind))
            SetMainPanelFactory(Kind, std::move(Factory));
    };
    set(TMainPanelKind::mpkStatistics, PanelClass<TStatisticsFrm>());
    set(TMainPanelKind::mpkAgentStatusOverview, PanelClass<TAgentStatusFrm>());
    set(TMainPanelKind::mpkDialerCampaign, PanelClass<TDialerCampaignFrm>());
    set(TMainPanelKind::mpkCampaignData, PanelClass<TCampaignDataFrm>());
    if (!MainWindowFactory(TMainPanelKind::mpkPCROverview))
        SetMainWindowFactory(TMainPanelKind::mpkPCROverview, CreatePCROverviewForm);
}
