#pragma once
// The campaign data panel ("CampaignData1", "CampaignData2"): one of a campaign's own contact-data
// windows, bound to one campaign contact and the window's key list (owned by the main window's
// campaign data, which outlives the panels). Its editors show and save the bound contact's
// values; they are enabled while that contact is the active one and the agent may change contact
// data.

#include "agent/gui/contactdata/UdataFrame.h"
#include "agent/gui/maincores/MainPanelsU.h"

#include <memory>

class TQxObjectList;
class TStringList;

class TCampaignDataFrm : public TUdataFrm, public ICampaignDataPanel
{
    Q_OBJECT
public:
    explicit TCampaignDataFrm(TPanelManager* Owner);
    ~TCampaignDataFrm() override;

    void OnCreate() override;
    void OnDestroy() override;

    // ICampaignDataPanel
    void Bind(int ContactId, const QString& PanelName, const QStringList& PanelDataInfo) override;
    void BindKeys(int ContactId, const QString& PanelName, const TStringList* Keys) override;
    void UpdateButtons() override;
    void UpdateData() override;
    void UpdateContactKey(int ContactId, const QString& Name, const QString& Value) override
    {
        TUdataFrm::UpdateContactKey(ContactId, Name, Value);
    }

    const TStringList* Keys() const { return FCampaignPanelList; }

protected:
    void AfterSave() override;

private:
    std::unique_ptr<TQxObjectList> FCampaignDataList;
    const TStringList* FCampaignPanelList = nullptr;
    bool FRebuildPending = false;
};
