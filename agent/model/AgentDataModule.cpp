/*
 * Sets up the client's link to the application server and the data sets that fetch through it. The
 * constructor names the connection and ties each data set in a table to its provider and to that
 * connection; FindDataSet later looks them up by name. ConnectToAppSrv opens the link and then
 * calls the server's Connect method, and both steps must succeed. Connecting and disconnecting
 * share one lock and show a busy cursor through a hook that the user interface can install.
 */
#include "agent/model/AgentDataModule.h"

#include "QxCommon/LogU.h"

namespace {

// Function-local statics are created on first use, and thread-safely, so the hook can be installed
// or read even while other globals are still being initialised.
std::mutex& HookLock()
{
    static std::mutex m;
    return m;
}

// Returns a reference to the shared hook, so callers must hold HookLock for as long as they use
// it.
std::function<void(bool)>& BusyHook()
{
    static std::function<void(bool)> h;
    return h;
}

// Returns a copy taken under the lock, so the hook itself runs after the lock is released. If it
// ran under the lock, a hook that called SetBusyCursorHook would block on a mutex its own thread
// already holds.
std::function<void(bool)> CurrentBusyHook()
{
    std::lock_guard<std::mutex> g(HookLock());
    return BusyHook();
}

QString ExceptionText(const std::exception& E)
{
    // The pointer form of the cast gives null instead of throwing when the exception is of another
    // type; the text then comes from what(), read as UTF-8.
    if (auto* own = dynamic_cast<const Exception*>(&E))
        return own->Message();
    return QString::fromUtf8(E.what());
}

const QString Module = QStringLiteral("TAgentDM");
const QString ConnectLabel = QStringLiteral("ConnectToAppSrv");

} // namespace

void SetBusyCursorHook(std::function<void(bool)> Hook)
{
    std::lock_guard<std::mutex> g(HookLock());
    BusyHook() = std::move(Hook);
}

// Works by scope: the hook gets true here and false in the destructor, so the cursor is reset on
// early returns and exceptions too. Nested objects call the hook once each, so a hook that must
// cope with nesting has to count. Without a hook nothing happens.
TBusyCursor::TBusyCursor()
{
    if (auto h = CurrentBusyHook())
        h(true);
}

TBusyCursor::~TBusyCursor()
{
    // The hook is read afresh, so one installed during the object's lifetime gets the false call
    // without having had the true call. It must not throw, because an exception leaving a
    // destructor ends the program.
    if (auto h = CurrentBusyHook())
        h(false);
}

TAgentDM::TAgentDM()
{
    scktConnQxAppSrv.SetServerName(QLatin1String(ServerName));
    scktConnQxAppSrv.SetServerGUID(QLatin1String(ServerGUID));
    scktConnQxAppSrv.SetSupportCallbacks(false);

    // The table stores pointers to members rather than addresses of objects, so it can be static
    // and shared, and each instance applies it to its own data sets through this.
    struct TBinding {
        appserver::TClientDataSet TAgentDM::*DataSet;
        const char* Name;
        const char* Provider;
    };
    // The provider is written out in full because it cannot always be derived from the data set
    // name: cdsIVInteractionGet uses IvInteractionGet4Provider. A data set that is missing here
    // gets no provider and no connection, and FindDataSet does not see it.
    static const TBinding bindings[] = {
        {&TAgentDM::cdsAreaAccessGetByCurrent, "cdsAreaAccessGetByCurrent", "AreaAccessGetByCurrentProvider"},
        {&TAgentDM::cdsAccessFunctionGetByCurrent, "cdsAccessFunctionGetByCurrent", "AccessFunctionGetByCurrentProvider"},
        {&TAgentDM::cdsUdataGetQxACurrentFieldByCurrent, "cdsUdataGetQxACurrentFieldByCurrent", "UdataGetQxACurrentFieldByCurrentProvider"},
        {&TAgentDM::cdsUdataGetQxACurrentKeyByCurrent, "cdsUdataGetQxACurrentKeyByCurrent", "UdataGetQxACurrentKeyByCurrentProvider"},
        {&TAgentDM::cdsClientSettingsGetAllByAgent, "cdsClientSettingsGetAllByAgent", "ClientSettingsGetAllByAgentProvider"},
        {&TAgentDM::cdsParamGetByAppCurrent, "cdsParamGetByAppCurrent", "ParamGetByAppCurrentProvider"},
        {&TAgentDM::cdsLoginMessageGetByCurrent, "cdsLoginMessageGetByCurrent", "LoginMessageGetByCurrentProvider"},
        {&TAgentDM::cdsPhonebookGetByCurrent, "cdsPhonebookGetByCurrent", "PhonebookGetByCurrentProvider"},
        {&TAgentDM::cdsPhonebookGetByScope, "cdsPhonebookGetByScope", "PhonebookGetByScopeProvider"},
        {&TAgentDM::cdsPhonebookGetEntry, "cdsPhonebookGetEntry", "PhonebookGetEntryProvider"},
        {&TAgentDM::cdsPhonebookGetFolderContent, "cdsPhonebookGetFolderContent", "PhonebookGetFolderContentProvider"},
        {&TAgentDM::cdsPhonebookSearchEntries, "cdsPhonebookSearchEntries", "PhonebookSearchEntriesProvider"},
        {&TAgentDM::cdsRealGetAgentStatusByAgent, "cdsRealGetAgentStatusByAgent", "RealGetAgentStatusByAgentProvider"},
        {&TAgentDM::cdsRealGetDomainStatusByAgent, "cdsRealGetDomainStatusByAgent", "RealGetDomainStatusByAgentProvider"},
        {&TAgentDM::cdsSubAreaGet, "cdsSubAreaGet", "SubAreaGetProvider"},
        {&TAgentDM::cdsSubAreaObjectGet, "cdsSubAreaObjectGet", "SubAreaObjectGetProvider"},
        {&TAgentDM::cdsRealGetAllAgentStatusByAgent, "cdsRealGetAllAgentStatusByAgent", "RealGetAllAgentStatusByAgentProvider"},
        {&TAgentDM::cdsValueSetGetForUdataByCurrent, "cdsValueSetGetForUdataByCurrent", "ValueSetGetForUdataByCurrentProvider"},
        {&TAgentDM::cdsUdataGetQxAGuiDescByCurrent, "cdsUdataGetQxAGuiDescByCurrent", "UdataGetQxAGuiDescByCurrentProvider"},
        {&TAgentDM::cdsUdataGetQxAWLByWL, "cdsUdataGetQxAWLByWL", "UdataGetQxAWLByWLProvider"},
        {&TAgentDM::cdsGuideGetByCurrent, "cdsGuideGetByCurrent", "GuideGetByCurrentProvider"},
        {&TAgentDM::cdsGuideRecordGetAgent, "cdsGuideRecordGetAgent", "GuideRecordGetAgentProvider"},
        {&TAgentDM::cdsServiceGetAll, "cdsServiceGetAll", "ServiceGetAllProvider"},
        {&TAgentDM::cdsCustomWorklevelGetByCurrent, "cdsCustomWorklevelGetByCurrent", "CustomWorklevelGetByCurrentProvider"},
        {&TAgentDM::cdsRealGetAgentCampaignStatusByAgent, "cdsRealGetAgentCampaignStatusByAgent", "RealGetAgentCampaignStatusByAgentProvider"},
        {&TAgentDM::cdsCampaignFeedbackReasonGet, "cdsCampaignFeedbackReasonGet", "CampaignFeedbackReasonGetProvider"},
        {&TAgentDM::cdsCampaignGetWindowGuiDesc, "cdsCampaignGetWindowGuiDesc", "CampaignGetWindowGuiDesctProvider"},
        {&TAgentDM::cdsCampaignQxAUdataGet, "cdsCampaignQxAUdataGet", "CampaignQxAUdataGetProvider"},
        {&TAgentDM::cdsIVInteractionGet, "cdsIVInteractionGet", "IvInteractionGet4Provider"},
        {&TAgentDM::cdsIVInteractionUdataGet, "cdsIVInteractionUdataGet", "IVInteractionUdataGet1Provider"},
        {&TAgentDM::cdsIVSearchableContactDataGet, "cdsIVSearchableContactDataGet", "IVSearchableContactDataGetProvider"},
        {&TAgentDM::cdsPresenceTypeGetByCurrent2, "cdsPresenceTypeGetByCurrent2", "PresenceTypeGetByCurrent2Provider"},
        {&TAgentDM::cdsPresenceConfigGetByCurrent, "cdsPresenceConfigGetByCurrent", "PresenceConfigGetByCurrentProvider"},
        {&TAgentDM::cdsValueSetGetLimitationForUdataOneErrandByCurrent, "cdsValueSetGetLimitationForUdataOneErrandByCurrent", "ValueSetGetLimitationForUdataOneErrandByCurrentProvider"},
        {&TAgentDM::cdsUdataGetQxAUdataByCurrent2, "cdsUdataGetQxAUdataByCurrent2", "UdataGetQxAUdataByCurrent2Provider"},
        {&TAgentDM::cdsUdataGetQxAUdataEntryExceptionByCurrent, "cdsUdataGetQxAUdataEntryExceptionByCurrent", "UdataGetQxAUdataEntryExceptionByCurrentProvider"},
        {&TAgentDM::cdsAgentSessionCacheGetByCurrent, "cdsAgentSessionCacheGetByCurrent", "AgentSessionCacheGetByCurrentProvider"},
        {&TAgentDM::cdsValueSetGetLimitedErrandsForUdataByCurrent, "cdsValueSetGetLimitedErrandsForUdataByCurrent", "ValueSetGetLimitedErrandsForUdataByCurrentProvider"},
        {&TAgentDM::cdsChatEntranceGetByCurrent, "cdsChatEntranceGetByCurrent", "ChatEntranceGetByCurrentProvider"},
        {&TAgentDM::cdsEmailGetAccountReturnAddressByCurrent, "cdsEmailGetAccountReturnAddressByCurrent", "EmailGetAccountReturnAddressByCurrentProvider"},
        {&TAgentDM::cdsDomainGetLightByCurrent, "cdsDomainGetLightByCurrent", "DomainGetLightByCurrentProvider"},
        {&TAgentDM::cdsOutboundCampaignGetPCRByAgent, "cdsOutboundCampaignGetPCRByAgent", "OutboundCampaignGetPCRByAgentProvider"},
        {&TAgentDM::cdsAgentCasUserIdGetAllByCurrent, "cdsAgentCasUserIdGetAllByCurrent", "AgentCasUserIdGetAllByCurrentProvider"},
        {&TAgentDM::cdsUcDirectoryGetByCurrent, "cdsUcDirectoryGetByCurrent", "UcDirectoryGetByCurrentProvider"},
        {&TAgentDM::cdsEmailGetAccountPublicAddressByCurrent, "cdsEmailGetAccountPublicAddressByCurrent", "EmailGetAccountPublicAddressByCurrentProvider"},
        {&TAgentDM::cdsQuicktextGetByAgent, "cdsQuicktextGetByAgent", "QuicktextGetByAgentProvider"},
        {&TAgentDM::cdsQuickTextGetMacroByAgent, "cdsQuickTextGetMacroByAgent", "QuicktextGetMacroByAgentProvider"},
        {&TAgentDM::cdsUdataGetQxAMergedWLByCurrent, "cdsUdataGetQxAMergedWLByCurrent", "UdataGetQxAMergedWLByCurrentProvider"},
        {&TAgentDM::cdsUdataGetQxAMergedWLColsByCurrent, "cdsUdataGetQxAMergedWLColsByCurrent", "UdataGetQxAMergedWLColsByCurrentProvider"},
        {&TAgentDM::cdsValueSetGetSharedValueSetKeys, "cdsValueSetGetSharedValueSetKeys", "ValueSetGetSharedValueSetKeysProvider"},
        {&TAgentDM::cdsAnswerPortalGetByCurrent, "cdsAnswerPortalGetByCurrent", "AnswerPortalGetByCurrentProvider"},
    };
    for (const TBinding& b : bindings) {
        appserver::TClientDataSet& ds = this->*b.DataSet;
        ds.SetName(QLatin1String(b.Name));
        ds.SetProviderName(QLatin1String(b.Provider));
        ds.SetRemoteServer(&scktConnQxAppSrv);
        // The list holds addresses of this object's own members and does not own them. They are
        // valid only while the module exists, as is the connection address set just above.
        FDataSets.push_back(&ds);
    }
}

// The body runs before the members are destroyed, so the line is logged while the connection and
// data sets still exist. The logger may be null and is then skipped.
TAgentDM::~TAgentDM()
{
    if (TQxMasterLogger* master = MasterLogger())
        master->WriteToLog(QStringLiteral("DataModuleDestroy"), LOG_LVL_TRACE,
                           QStringLiteral("Destroying data module"));
}

// Case does not matter, so "CDSSUBAREAGET" finds cdsSubAreaGet. The search follows the binding
// table's order and gives null for an unknown name. The module keeps ownership of the result, so
// the caller must not delete it.
appserver::TClientDataSet* TAgentDM::FindDataSet(const QString& Name) const
{
    for (appserver::TClientDataSet* ds : FDataSets)
        if (ds->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return ds;
    return nullptr;
}

bool TAgentDM::ConnectToAppSrv(const QString& Address, int Port, QString& TimeStamp)
{
    // Held for the whole call, so connecting and disconnecting cannot overlap. The cursor object
    // is created after the lock and destroyed before it, which means the hook runs with waitCS
    // held. A hook that called ConnectToAppSrv or DisconnectFromAppSrv on the same thread would
    // block forever.
    std::lock_guard<std::mutex> g(waitCS);
    TBusyCursor busy;
    scktConnQxAppSrv.SetHost(Address);
    scktConnQxAppSrv.SetPort(Port);
    // An exception here is logged but does not end the method; the Connected check below decides
    // whether to go on, so a failed attempt leaves two log entries.
    try {
        scktConnQxAppSrv.SetConnected(true);
    } catch (const std::exception& e) {
        Log(TLogType::Error, Module, ConnectLabel, QStringLiteral("Exception when setting Connected to True"),
            {ExceptionText(e)});
    }
    if (!scktConnQxAppSrv.Connected()) {
        Log(TLogType::Error, Module, ConnectLabel, QStringLiteral("Not connected to AppSrv"));
        return false;
    }
    // An open connection is not enough: the server has to accept the client as well. TimeStamp and
    // result are passed by reference so that the call can fill them in. The return code is checked
    // before the result word, and only code 0 together with exactly "ok" counts as success. Code 0
    // with "denied" logs "connectionResult = denied" and returns false.
    try {
        QString result;
        const int code = scktConnQxAppSrv.AppServer().Call(
            QStringLiteral("Connect"), {appserver::TArg::Ref(TimeStamp), appserver::TArg::Ref(result)});
        if (code != 0) {
            Log(TLogType::Error, Module, ConnectLabel, QStringLiteral("Connect to AppSrv failed"),
                {QString::number(code)});
            return false;
        }
        if (result != QLatin1String("ok")) {
            Log(TLogType::Error, Module, ConnectLabel, QStringLiteral("Error from Connect to AppSrv"),
                {QStringLiteral("connectionResult = ") + result});
            return false;
        }
        return true;
    } catch (const std::exception&) {
        Log(TLogType::Error, Module, ConnectLabel, QStringLiteral("Exception on Connect to AppSrv"));
        return false;
    }
}

bool TAgentDM::DisconnectFromAppSrv()
{
    // The same lock as in ConnectToAppSrv, so a disconnect waits for a running connect to finish
    // instead of closing the link in the middle of the server call.
    std::lock_guard<std::mutex> g(waitCS);
    TBusyCursor busy;
    // An exception while closing ends the method here, before the connection state is read, and is
    // not passed on to the caller.
    try {
        scktConnQxAppSrv.SetConnected(false);
    } catch (const std::exception&) {
        return false;
    }
    try {
        return scktConnQxAppSrv.Connected();
    } catch (const std::exception&) {
        return false;
    }
}
