#pragma once
// The one agent user of Vazad: brings the agent onto the contact-centre server (connect, the
// log-in loop with its dialogs or single sign-on, register with every refusal explained), then
// loads what the GUI needs of this agent from the application server (settings, named caches,
// the session cache and the personal work level) and writes the session values back at the end.
//
// Made by the agent object's user factory; it reaches the agent object through QxAgent() (or the
// one given with SetAgent), so it can be made before the agent is installed. The session's dialogs
// are given at construction (the Qt ones in the program, a scripted fake in tests).
//
//     facades.AgentUserFactory = [&] { return std::make_unique<TAgentUser>(&dialogs); };
//
// The agent object's ConnectAndRegister then calls ConnectAgentGUI, Login and GetDbSettings.
// GUI thread only.

#include "agent/core/ObjectRefU.h"
#include "agent/core/QxAgentFacadesU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/session/QxUserU.h"
#include "agent/session/SessionDialogsU.h"

#include "agent/model/QuickTextU.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

class TAgentRegistry;
class TAgentStatusData;
class TPresenceData;
class TAnswerPortalList;
class TAttendantMessageConfig;
class TAttendantMessageList;
class TStatistics;
class TOrgArea;
class TOrgAreaList;
class TConversationsList;
class TCustomWorkLevel;
class TCustomWorkLevelList;
class TOrgLocationList;
class TQxAgent;

// A named cache: entries name~value, and whether it is written to the session cache at the end.
struct TCacheList {
    TStringList Entries;
    bool InDB = false;
};

// Domain names, sorted and without duplicates; Changed is set by every change but AddNoChange.
class TExcludedDomainsList {
public:
    void Add(const QString& Domain);
    void AddNoChange(const QString& Domain);
    void DeleteDomain(const QString& Domain);
    void Clear();
    bool Contains(const QString& Domain) const { return FNames.contains(Domain); }
    const QStringList& Names() const { return FNames; }
    bool Changed() const { return FChanged; }
    void SetChanged(bool Value) { FChanged = Value; }

private:
    bool Insert(const QString& Domain);
    QStringList FNames;
    bool FChanged = false;
};

class TAgentUser : public TQxUser, public IQxAgentUser, public IPasswordChangeUser, public IRequestAgentUser {
public:
    // The register mode texts, by index.
    enum TModeIndex { miLight = 0, miSrvCTI = 1, miTapi = 2 };

    explicit TAgentUser(ISessionDialogs* Dialogs = nullptr);
    ~TAgentUser() override;

    QString ClassName() const override { return QStringLiteral("TAgentUser"); }

    // The agent object used; nullptr (default) means QxAgent().
    void SetAgent(TQxAgent* Agent) { FAgent = Agent; }
    TQxAgent* Agent() const;
    void SetDialogs(ISessionDialogs* Dialogs) { FDialogs = Dialogs; }

    // ---- connect, register, log in
    QString ConnectAgentGUI(QString& RedirectAddress, int& RedirectPort, bool& LightMode, int& AppSrvPort) override;
    // Areas: the reply's area list with locations (the caller's).
    QString RegisterAgentGUI(QString& UserName, const QString& Password, const QString& Dn, const QString& LocationName,
                             const QString& CasUserName, const QString& CasPassword, const QString& CasUserDomain,
                             const QString& SSOCode, const QString& SSOLandingPage, QString& Mode, QString& OrgArea,
                             std::unique_ptr<TOrgLocationList>& Areas);
    bool Login(bool& LightMode) override;
    void HandleRegisterFailed(const QString& Result, QString& UserName, TOrgLocationList* Areas, QString& OrgArea,
                              bool& LightMode, bool& AskAgain, bool& Stop, QString& Location, QString& Dn);
    void SaveLatestDnToRegistry() override;
    QString GetLatestDnFromRegistry();
    void EnableAgentCasMapping();

    // ---- directories and presence
    void LoadUcDirectories();
    // Asks the server for the presence types of every directory.
    void RequestUcPresenceTypes();
    TQxObjectList& UcDirectories() { return *FUcDirectories; }
    bool HasMainDirectory() const { return FHasMainDirectory; }
    // The presence of a state message's status data (type 0 or none clears it).
    void SetCurrentPresenceData(const TAgentStatusData* Data);
    bool HasPresenceData() const { return FCurrentPresenceData != nullptr; }
    TPresenceData* CurrentPresenceData() const { return FCurrentPresenceData.get(); }
    bool HasAvailableAttendantMessagesBasedOnWL() const;
    // Every phone book the finder may search (loaded on first read): DB name the id, value
    // "true" when chosen for the finder.
    TQxObjectList& AllPhonebooks();
    QStringList UnifinderPhonebooks();
    void SetUnifinderPhonebooks(const QStringList& Value);
    // The start command of a browser by short name ("firefox", "chrome", "explorer"); empty
    // Browser: the client setting "pref_ext_browser". Callers start it as program and
    // arguments, never through a shell.
    QString GetBrowserPath(const QString& Browser);
    TQxObjectList& InstalledWebBrowsers();
    // Interaction-view look-ups per organisation area: keys "display (name)", objects TQxObject.
    TStringList& GetIVAgentListByOrgArea(const QString& OrgArea);
    TStringList& GetIVDomainListByOrgArea(const QString& OrgArea);
    TStringList& EmailReplyAddresses();
    TAnswerPortalList& AnswerPortalList();
    // A holder per name that panels keep their data of the whole log-in in ("InfoGuide"): made
    // on first use, freed with the agent user.
    TObjectRef* GetSessionData(const QString& Name);
    // The figures of the day (made with the agent user, reloaded only when asked).
    TStatistics& Statistics();
    // The attendant messages the agent may set (read at log-in; nullptr before).
    const TAttendantMessageList* AvailableAttendantMessages() const { return FAvailableAttendantMessages.get(); }

    // ---- settings after log-in
    void GetDbSettings() override;
    void GetAccessInfo();
    void UpdateClientConfigurations();
    QString GetSetting(const QString& Name) const override;
    bool IsSettingOn(const QString& Name) const;
    // Named caches.
    TCacheList& GetCache(const QString& CacheName);
    QString GetCacheValue(const QString& CacheName, const QString& Name) const;
    void PutCache(const QString& CacheName, const QString& Name, const QString& Value, bool Temporary);
    void DelCache(const QString& CacheName);
    void GetAgentSessionCacheFromDB();
    void SaveSessionSettingsToDBCache();
    QString GetWaitingListSortKeyAndDirection(const QString& WaitingList) const;
    void SetWaitingListSortKeyAndDirection(const QString& WaitingList, const QString& Value);
    void SetCurrentCustomWorkLevel(const QString& GuiName);
    int XorWithDTMFXorValue(int Value) const override { return Value ^ FDTMFXorValue; }
    // Sends the settings-changed message to the server and waits for it.
    void NotifySettingsChanged();

    // ---- areas
    // The known areas the agent has access to as a whole, refreshed at each read (not owned).
    TOrgAreaList& OwnedOrgAreas();
    // The agent's preferred area: its own, when it is among the known ones.
    TOrgArea* PreferredOrgArea() const;
    // The agent's own area, read in full at log-in (nullptr before).
    TOrgArea* MyOrgArea() const { return FMyOrgArea.get(); }

    // ---- password
    void ChangePassword() override;
    bool SetNewPassword() override;

    // ---- what the agent object and the model read (IQxAgentUser, IAgentSessionFacts)
    QString UserName() const override { return FUserName; }
    QString OrgAreaName() const override { return FOrgAreaName; }
    std::optional<QString> ClientConfiguration(const QString& DBName) const override;
    void SetConnected(bool Value) override { FConnected = Value; }
    bool Connected() const override { return FConnected; }
    void AddConversationEntry(const QString& MessageSender, const QString& RemotePartAddress,
                              const QString& RemotePartDisplayName, const QString& RemotePartSource, const QString& Text,
                              bool ConfirmWhenRead, bool IsMessageReceipt) override;
    void HandleUcPresenceTypes(MucPresenceTypes& Msg) override;
    QString CustomerAttendanceSystem() const override { return FCustomerAttendanceSystem; }
    void SetOcsEnabled(bool Value) override { FOcsEnabled = Value; }
    QString AAPPollNumber() const override { return FAAPPollNumber; }
    QString AAPLoginDTMF() const override { return FAAPLoginDTMF; }
    bool HasExternalDirectories() const override;
    QString VistrelConfigFile() const override;
    bool HasAnswerPortal(const QString& PortalId) const override;
    QString WorkPlaceId() const override { return FWorkPlaceId; }
    bool CheckConnection() override { return TQxUser::CheckConnection(); }
    bool UseDefaultConnection() const override { return FUseDefConn; }
    QString ConnectionName() const override { return FConnectionName; }
    QString OpenSocketConnection(const QString& Address, int Port, int& ErrorCode) override
    {
        return TQxUser::OpenSocketConnection(Address, Port, ErrorCode);
    }
    QString Company() const override;
    QString VersionNumber() const override { return FVersionNumber; }
    QString ProductName() const override { return FProductName; }
    QString HandleInitRequestReply(const MInitRequestReply& Reply, QStringList& NewEndPoints) override;
    bool HasCustomWorkLevels() const override;
    void SetCurrentCustomWorkLevelFromLastSession() override;
    QString CurrentWorkLevelDBName() const override;
    QString ServiceLoginLevel(const QString& Service) const override;
    // Name first, then the right (the agent object's order).
    bool HasFunction(const QString& Name, const QString& Right) const override { return TQxUser::HasFunction(Right, Name); }
    QStringList ExcludedDomainsOnServiceLogin() const override { return FExcludedDomainsOnServiceLogin.Names(); }
    QString EncryptedDTMFXorValue() const override;
    bool UseSSOLogin() const override { return TQxUser::UseSSOLogin(); }
    QString Password() const override { return TQxUser::Password(); }
    QString ExtractOIDAuthentication() override { return TQxUser::ExtractOIDAuthentication(); }
    QString OIDRedirectURL() const override { return TQxUser::OIDRedirectURL(); }
    QString LoginStr() const override { return FLoginStr; }
    QString CasUserName() const override { return FCasUserName; }
    QString CasUserDomain() const override { return FCasUserDomain; }
    QString Dn() const override { return FDn; }
    QString LocationName() const override { return FLocationName; }
    QString LogLevelOverride() const override { return FLogLevelOverride; }
    bool PasswordMustBeChanged() const override { return FPasswordEnabled && FPwdMustBeChanged; }
    void SetPasswordMustBeChanged(bool Value) override { FPwdMustBeChanged = Value; }
    int PasswordValidDays() const override { return FPasswordEnabled ? FPwdValidDays : 0; }

    // IPasswordChangeUser
    bool MustChangePassword() const override { return FPwdMustBeChanged; }
    QString StoredPassword() const override { return TQxUser::Password(); }
    int AgentPasswordChange(const QString& OldPassword, const QString& NewPassword) override
    {
        return TQxUser::AgentPasswordChange(OldPassword, NewPassword);
    }

    // ---- session fields (read by the GUI and tests)
    QString FAAPPollNumber;
    QString FAAPLoginDTMF;
    int FAAPLoginDTMFDelay = 0;
    bool FConnected = false;
    QString FDn;
    QString FLocationName;
    bool FPasswordEnabled = false;
    QString FTapiDriver;
    QString FLogLevelOverride;
    int FChatEntryMaxLength = 0;
    QString FCustomerAttendanceSystem;
    QString FCasPassword;
    QString FCasUserName;
    QString FCasUserDomain;
    bool FCasLoginRequired = false;
    bool FOcsEnabled = false;
    bool FMarvinEnabled = false;
    bool FCMGEnabled = false;
    QStringList FLanguages;
    bool FUcPresenceTypesEnabled = false;
    // The agent's quick texts, read from the application server on first use.
    TQuickTextList* QuickTextList();
    std::unique_ptr<TQuickTextList> FQuickTextList;

    // Settings and session values.
    QString FAgentStatus;
    TExcludedDomainsList FExcludedDomainsOnServiceLogin;
    TExcludedDomainsList FHiddenDomainsInQStatus;
    QString FLastSessionWorkLevel;
    TStringList FSortKeysByWaitingList;
    TStringList FSupFuncPositions;
    TStringList FSupFuncsOpen;
    QString FOwnPhoneNumbers;
    QString FAgentEvalSurveyPassword;
    std::unique_ptr<TCustomWorkLevelList> FCustomWorkLevels;
    TCustomWorkLevel* FCurrentCustomWorkLevel = nullptr;
    std::unique_ptr<TConversationsList> FIMConversations;
    std::unique_ptr<TOrgAreaList> FKnownAreas;
    std::unique_ptr<TOrgAreaList> FOwnedAreas;
    std::unique_ptr<TOrgArea> FMyOrgArea;
    bool FQueueSourceInstalled = false;
    std::unique_ptr<TAttendantMessageList> FAvailableAttendantMessages;
    std::unique_ptr<TStatistics> FStatistics;
    std::unique_ptr<TAttendantMessageConfig> FAttendantMsgConfig;
    std::unique_ptr<TAnswerPortalList> FAnswerPortalList;
    std::unique_ptr<TQxObjectList> FUcDirectories;
    std::unique_ptr<TPresenceData> FCurrentPresenceData;
    std::unique_ptr<TQxObjectList> FAllPhoneBooks;
    QStringList FUnifinderPhoneBooks;
    std::unique_ptr<TQxObjectList> FInstalledWebBrowsers;
    std::map<QString, std::unique_ptr<TStringList>> FIVAgentList;
    std::map<QString, std::unique_ptr<TStringList>> FIVDomainList;
    std::unique_ptr<TStringList> FEmailReplyAddresses;
    std::map<QString, std::unique_ptr<TObjectRef>> FSessionData;
    bool FHasExternalDirectories = false;
    bool FHasMainDirectory = true;
    // Client settings by database name.
    std::map<QString, QString> FClientConfigurations;
    // Named caches by name (case-sensitive, sorted).
    std::map<QString, TCacheList> FCacheData;

    // The register mode texts sent, by index; a successful reply's mode replaces its entry.
    QString FModes[3] = {QStringLiteral("light"), QStringLiteral("srvCTI"), QStringLiteral("tapi")};

protected:
    std::unique_ptr<TQxRegistry> CreateRegistry() override;
    std::unique_ptr<TQxMessage> SendSyncMsg(std::unique_ptr<TSyncMsg> Msg) override;
    ISessionDialogs* SessionDialogs() override { return FDialogs; }
    void RestoreMainWindow() override;

private:
    TAgentRegistry& AgentRegistry();
    // Tells the automation clients, asks the application to end and aborts the start.
    [[noreturn]] void StopProgram();
    TQxAgent& RequireAgent() const;
    void BuildPersonalWorkLevel(const std::map<QString, QString>& UserWLServices);
    void ApplyUnifinderChoice();
    TStringList& GetIVObjectListFromDB(std::map<QString, std::unique_ptr<TStringList>>& Cache, const QString& OrgArea,
                                       const QString& ObjectClass);

    ISessionDialogs* FDialogs = nullptr;
    TQxAgent* FAgent = nullptr;
    int FDTMFXorValue = 0;
};
