#pragma once
// The data module of the application-server link: the connection to the remote data module
// "QxAppSrv.QxTeleListVevodavevRDM" and the program's client datasets, each bound to its
// provider by name. Loaders open the datasets through OpenCDS (DBToolsU.h).

#include "platform/appserver/ClientDataSet.h"
#include "platform/appserver/SocketConnection.h"

#include <QString>

#include <functional>
#include <mutex>
#include <vector>

// The wait cursor while the link is being opened or closed. The GUI installs a function that
// shows (true) and restores (false) it; without one nothing is shown.
void SetBusyCursorHook(std::function<void(bool)> Hook);

class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

class TAgentDM : public TObject {
public:
    static constexpr const char* ServerName = "QxAppSrv.QxTeleListVevodavevRDM";
    static constexpr const char* ServerGUID = "{14DA82B4-76F4-11D1-A52B-00805F02543C}";

    // DataModuleCreate: binds every dataset to the connection and its provider.
    TAgentDM();
    // DataModuleDestroy: writes "Destroying data module" to the master log.
    ~TAgentDM() override;
    TAgentDM(const TAgentDM&) = delete;
    TAgentDM& operator=(const TAgentDM&) = delete;

    QString ClassName() const override { return QStringLiteral("TAgentDM"); }

    // Opens the link and calls "Connect"; true when the server answered 0 and "ok", with the
    // server's time stamp in TimeStamp. Never raises; failures are error entries.
    bool ConnectToAppSrv(const QString& Address, int Port, QString& TimeStamp);
    // Closes the link; true when it is still open afterwards.
    bool DisconnectFromAppSrv();

    // Every dataset, in the module's order.
    const std::vector<appserver::TClientDataSet*>& DataSets() const { return FDataSets; }
    // The dataset with that component name ("cdsServiceGetAll"), or nullptr.
    appserver::TClientDataSet* FindDataSet(const QString& Name) const;

    appserver::TSocketConnection scktConnQxAppSrv;

    appserver::TClientDataSet cdsAreaAccessGetByCurrent;
    appserver::TClientDataSet cdsAccessFunctionGetByCurrent;
    appserver::TClientDataSet cdsUdataGetQxACurrentFieldByCurrent;
    appserver::TClientDataSet cdsUdataGetQxACurrentKeyByCurrent;
    appserver::TClientDataSet cdsClientSettingsGetAllByAgent;
    appserver::TClientDataSet cdsParamGetByAppCurrent;
    appserver::TClientDataSet cdsLoginMessageGetByCurrent;
    appserver::TClientDataSet cdsPhonebookGetByCurrent;
    appserver::TClientDataSet cdsPhonebookGetByScope;
    appserver::TClientDataSet cdsPhonebookGetEntry;
    appserver::TClientDataSet cdsPhonebookGetFolderContent;
    appserver::TClientDataSet cdsPhonebookSearchEntries;
    appserver::TClientDataSet cdsRealGetAgentStatusByAgent;
    appserver::TClientDataSet cdsRealGetDomainStatusByAgent;
    appserver::TClientDataSet cdsSubAreaGet;
    appserver::TClientDataSet cdsSubAreaObjectGet;
    appserver::TClientDataSet cdsRealGetAllAgentStatusByAgent;
    appserver::TClientDataSet cdsValueSetGetForUdataByCurrent;
    appserver::TClientDataSet cdsUdataGetQxAGuiDescByCurrent;
    appserver::TClientDataSet cdsUdataGetQxAWLByWL;
    appserver::TClientDataSet cdsGuideGetByCurrent;
    appserver::TClientDataSet cdsGuideRecordGetAgent;
    appserver::TClientDataSet cdsServiceGetAll;
    appserver::TClientDataSet cdsCustomWorklevelGetByCurrent;
    appserver::TClientDataSet cdsRealGetAgentCampaignStatusByAgent;
    appserver::TClientDataSet cdsCampaignFeedbackReasonGet;
    appserver::TClientDataSet cdsCampaignGetWindowGuiDesc;
    appserver::TClientDataSet cdsCampaignQxAUdataGet;
    appserver::TClientDataSet cdsIVInteractionGet;
    appserver::TClientDataSet cdsIVInteractionUdataGet;
    appserver::TClientDataSet cdsIVSearchableContactDataGet;
    appserver::TClientDataSet cdsPresenceTypeGetByCurrent2;
    appserver::TClientDataSet cdsPresenceConfigGetByCurrent;
    appserver::TClientDataSet cdsValueSetGetLimitationForUdataOneErrandByCurrent;
    appserver::TClientDataSet cdsUdataGetQxAUdataByCurrent2;
    appserver::TClientDataSet cdsUdataGetQxAUdataEntryExceptionByCurrent;
    appserver::TClientDataSet cdsAgentSessionCacheGetByCurrent;
    appserver::TClientDataSet cdsValueSetGetLimitedErrandsForUdataByCurrent;
    appserver::TClientDataSet cdsChatEntranceGetByCurrent;
    appserver::TClientDataSet cdsEmailGetAccountReturnAddressByCurrent;
    appserver::TClientDataSet cdsDomainGetLightByCurrent;
    appserver::TClientDataSet cdsOutboundCampaignGetPCRByAgent;
    appserver::TClientDataSet cdsAgentCasUserIdGetAllByCurrent;
    appserver::TClientDataSet cdsUcDirectoryGetByCurrent;
    appserver::TClientDataSet cdsEmailGetAccountPublicAddressByCurrent;
    appserver::TClientDataSet cdsQuicktextGetByAgent;
    appserver::TClientDataSet cdsQuickTextGetMacroByAgent;
    appserver::TClientDataSet cdsUdataGetQxAMergedWLByCurrent;
    appserver::TClientDataSet cdsUdataGetQxAMergedWLColsByCurrent;
    appserver::TClientDataSet cdsValueSetGetSharedValueSetKeys;
    appserver::TClientDataSet cdsAnswerPortalGetByCurrent;

private:
    std::mutex waitCS; // held while connecting and disconnecting
    std::vector<appserver::TClientDataSet*> FDataSets;
};
