// The agent user's settings after log-in: access, client settings, named caches, the session
// cache in the database with the personal work level built from it, and the password change.
#include "agent/session/CurrentUserU.h"

#include "agent/core/PeopleFinderU.h"
#include "agent/model/DomainU.h"

#include "agent/model/AnswerPortalU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/model/AreaU.h"
#include "agent/model/DBToolsU.h"
#include "agent/core/QxAgentU.h"
#include "agent/model/WorkLevelU.h"
#include "agent/model/AttendantMessageU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"

namespace {

const QString Module = QStringLiteral("TAgentUser");

// Raises when there is no connection, so the loading methods need no null check of their own.
TAppSrvConn& Conn(const QString& Function)
{
    TAppSrvConn* c = AppSrvConn();
    if (!c)
        throw EQxException(Module, Function, QStringLiteral("No application-server connection"));
    return *c;
}

// "\" before every "~" and "\".
QString EscapeChars(const QString& S)
{
    // The database text puts "~" between names and values, so a "~" inside one has to be marked:
    // a~b\c becomes a\~b\\c.
    QString r;
    r.reserve(S.size());
    for (const QChar c : S) {
        if (c == QLatin1Char('~') || c == QLatin1Char('\\'))
            r += QLatin1Char('\\');
        r += c;
    }
    return r;
}

// Cuts at commas not preceded by "\" (the "\" stays with its character).
QStringList SplitUnescapedCommas(const QString& S)
{
    // The text 1\,2,3 gives the two pieces 1\,2 and 3. An empty text gives one empty piece, not an
    // empty list, because the last piece is added after the loop.
    QStringList parts;
    QString cur;
    for (qsizetype i = 0; i < S.size(); ++i) {
        // The "\" and the character after it are taken as a pair, so a comma there cannot cut. A
        // "\" at the very end is kept as a plain character.
        if (S[i] == QLatin1Char('\\') && i + 1 < S.size()) {
            cur += S[i];
            cur += S[++i];
        } else if (S[i] == QLatin1Char(',')) {
            parts << cur;
            cur.clear();
        } else {
            cur += S[i];
        }
    }
    parts << cur;
    return parts;
}

// One of these services is enough to make the personal work level a "queue" level.
// BuildPersonalWorkLevel compares whole names, so a spelling here has to match the service name
// stored in the database.
const char* const QueueServices[] = {"callIncPush", "callIncPull",    "callOutPush",  "callOutPull",
                                     "callCampPush", "callCampPull",  "callCampDialer", "chatIncPush",
                                     "chatIncPull",  "emailIncPush",  "emailIncPull"};

void LogDbError(const QString& Function, const QString& Text, const EQxDatabaseException& E)
{
    Log(TLogType::Error, Module, Function, Text, {QString::number(E.ErrorCode()), E.ErrorMsg()});
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Loading after log-in

void TAgentUser::GetAccessInfo()
{
    FKnownAreas = std::make_unique<TOrgAreaList>();
    FOwnedAreas = std::make_unique<TOrgAreaList>(false);
    GetAreaAccess(FUserName, *FKnownAreas, *FOwnedAreas);
    GetAccessFunctions();
}

void TAgentUser::GetDbSettings()
{
    // The order of the steps matters. Access rights and client settings come first because reading
    // the session cache asks HasFunction and q_logout_memory; the work levels from the database
    // must be there before that reading, which adds the personal level to their list.
    GetAccessInfo();
    Conn(QStringLiteral("GetDbSettings")).AgentEvalSurveyPasswordGet(FAgentEvalSurveyPassword);
    RefreshConfigSettings(QStringLiteral("agent"));
    UpdateClientConfigurations();
    FMyOrgArea = TOrgArea::CreateFromDB(FOrgAreaName);
    // The queue finder searches the inquiry queues of the own area's all-sub-areas group.
    QueueFinder().SetQueueSource([this] {
        // Runs at the time of a search, not now, and so sees whatever area FMyOrgArea holds then.
        // Without an area or an all-sub-areas group the answer is an empty list, and objects that
        // are not a TDomain are skipped.
        std::vector<const TDomain*> queues;
        if (TSubArea* all = FMyOrgArea ? FMyOrgArea->AllSubArea() : nullptr)
            for (int i = 0; i < all->Domains().Count(); ++i)
                if (const auto* d = dynamic_cast<const TDomain*>(all->Domains().Objects(i)))
                    queues.push_back(d);
        return queues;
    });
    // The installed function holds this object's address; the destructor reads the flag to know
    // that it has to take the function out again.
    FQueueSourceInstalled = true;
    FCustomWorkLevels = TCustomWorkLevelList::CreateFromDb();
    // It pointed into the list just replaced, so it must not outlive it. A level is chosen again
    // through SetCurrentCustomWorkLevel.
    FCurrentCustomWorkLevel = nullptr;
    FAvailableAttendantMessages = TAttendantMessageList::CreateFromDb(FUserName, FCustomerAttendanceSystem);
    FAttendantMsgConfig = TAttendantMessageConfig::CreateFromDB(FUserName);
    GetAgentSessionCacheFromDB();
    if (TQxAgent* a = Agent(); a && a->Facades().MainFrm)
        a->Facades().MainFrm->FillWorkLevelCombo();
    LoadUcDirectories();
    if (FCustomerAttendanceSystem == QLatin1StringView("telepo"))
        RequestUcPresenceTypes();
}

void TAgentUser::UpdateClientConfigurations()
{
    appserver::TClientDataSet& cds = Conn(QStringLiteral("UpdateClientConfigurations")).DM().cdsClientSettingsGetAllByAgent;
    OpenCDS(cds, this, QStringLiteral("UpdateClientConfigurations"), QString(),
            {QStringLiteral("@agent_name"), FUserName});
    // A later row with the same key replaces the earlier one. The map is not emptied first, so a
    // repeated call leaves keys without a row as they were.
    for (cds.First(); !cds.Eof(); cds.Next())
        FClientConfigurations[cds.FieldByName(QStringLiteral("key_name")).AsString()] =
            cds.FieldByName(QStringLiteral("value")).AsString();
}

std::optional<QString> TAgentUser::ClientConfiguration(const QString& DBName) const
{
    const auto it = FClientConfigurations.find(DBName);
    if (it == FClientConfigurations.end())
        return std::nullopt;
    return it->second;
}

QString TAgentUser::GetSetting(const QString& Name) const
{
    return ClientConfiguration(Name).value_or(QString());
}

bool TAgentUser::IsSettingOn(const QString& Name) const
{
    return GetSetting(Name) == QLatin1StringView("on");
}

// ---------------------------------------------------------------------------------------------
// Named caches

TCacheList& TAgentUser::GetCache(const QString& CacheName)
{
    // Makes the cache on first use. The separators are set at that moment and stay with the list,
    // since DelCache empties the entries but leaves the cache in the map.
    auto it = FCacheData.find(CacheName);
    if (it == FCacheData.end()) {
        it = FCacheData.try_emplace(CacheName).first;
        TStringList& l = it->second.Entries;
        l.SetNameValueSeparator(QLatin1Char('~'));
        l.SetDelimiter(QLatin1Char('~'));
        l.SetStrictDelimiter(true);
        l.SetCaseSensitive(true);
    }
    return it->second;
}

QString TAgentUser::GetCacheValue(const QString& CacheName, const QString& Name) const
{
    const auto it = FCacheData.find(CacheName);
    return it == FCacheData.end() ? QString() : it->second.Entries.Values(Name);
}

void TAgentUser::PutCache(const QString& CacheName, const QString& Name, const QString& Value, bool Temporary)
{
    TCacheList& c = GetCache(CacheName);
    c.Entries.SetValues(Name, Value);
    // The flag belongs to the whole cache, so the latest call decides: one temporary value put
    // into a stored cache keeps all its entries out of the next save.
    c.InDB = !Temporary;
}

void TAgentUser::DelCache(const QString& CacheName)
{
    const auto it = FCacheData.find(CacheName);
    if (it == FCacheData.end())
        return;
    // The empty cache stays in the map with InDB set, so the next save writes an empty text under
    // its name. Erasing it here would mean that the save sends nothing for it.
    it->second.Entries.Clear();
    it->second.InDB = true;
}

// ---------------------------------------------------------------------------------------------
// The session cache in the database

void TAgentUser::GetAgentSessionCacheFromDB()
{
    const QString fn = QStringLiteral("GetAgentSessionCacheFromDB");
    FLastSessionWorkLevel.clear();
    FOwnPhoneNumbers.clear();
    std::map<QString, QString> userWLServices;
    // A database failure ends the reading with the rows taken so far in place, and the personal
    // work level is then not built.
    try {
        appserver::TClientDataSet& cds = Conn(fn).DM().cdsAgentSessionCacheGetByCurrent;
        OpenCDS(cds, this, fn, QString(), {QStringLiteral("@agent_name"), FUserName});
        const bool logoutMemory = GetSetting(QStringLiteral("q_logout_memory")) == QLatin1StringView("always");
        for (cds.First(); !cds.Eof(); cds.Next()) {
            const QString category = cds.FieldByName(QStringLiteral("cache_category")).AsString();
            const QString name = cds.FieldByName(QStringLiteral("cache_setting_name")).AsString();
            const QString value = cds.FieldByName(QStringLiteral("cache_setting_value")).AsString();
            if (category == QLatin1StringView("excludedDomains")) {
                // Without the logoutDomain right the rows are dropped and the list is emptied.
                // With it, they count only while q_logout_memory is "always", the same condition
                // under which the save writes them.
                if (TQxUser::HasFunction(QStringLiteral("execute"), QStringLiteral("logoutDomain"))) {
                    if (logoutMemory)
                        FExcludedDomainsOnServiceLogin.AddNoChange(name);
                } else {
                    FExcludedDomainsOnServiceLogin.Clear();
                }
            } else if (category == QLatin1StringView("hiddenDomains") &&
                       TQxUser::HasFunction(QStringLiteral("execute"), QStringLiteral("hideInQStatus"))) {
                // AddNoChange leaves the changed mark alone, so a list that merely came from the
                // database is not written back at the next save.
                FHiddenDomainsInQStatus.AddNoChange(name);
            } else if (category == QLatin1StringView("userWLServices")) {
                userWLServices[name] = value;
            } else if (category == QLatin1StringView("latestWorkLevel")) {
                // The save writes this category as one pair, such as [agent1]~0: the level's name
                // is the setting name, and the 0 is not read.
                FLastSessionWorkLevel = name;
            } else if (category == QLatin1StringView("userPhoneNumber")) {
                // Rows PhoneNumber0 = 11 and PhoneNumber1 = 22 give 11,22. The list is built in
                // the order in which the rows arrive.
                if (FOwnPhoneNumbers.isEmpty() && name == QLatin1StringView("PhoneNumber0"))
                    FOwnPhoneNumbers = value;
                else
                    FOwnPhoneNumbers += QLatin1Char(',') + value;
            } else if (category == QLatin1StringView("sortKeysForWL")) {
                FSortKeysByWaitingList.SetValues(name, value);
            } else if (category == QLatin1StringView("supFuncPosition")) {
                FSupFuncPositions.SetValues(name, value);
            } else if (category == QLatin1StringView("supFuncsOpen")) {
                FSupFuncsOpen.SetValues(name, value);
            } else {
                // Any other category becomes a named cache marked for the database. Rows of
                // hiddenDomains come here too when the user lacks the hideInQStatus right, and so
                // are written back under the same category.
                PutCache(category, name, value, false);
            }
        }
        BuildPersonalWorkLevel(userWLServices);
    } catch (const EQxDatabaseException& E) {
        LogDbError(fn, QStringLiteral("Failed to get attendant message configuration"), E);
    }
}

void TAgentUser::BuildPersonalWorkLevel(const std::map<QString, QString>& UserWLServices)
{
    if (!TQxUser::HasFunction(QStringLiteral("execute"), QStringLiteral("logOnOffService")))
        return;
    if (!FCustomWorkLevels)
        FCustomWorkLevels = std::make_unique<TCustomWorkLevelList>();
    // A stored service counts only if the user still holds the right of that name, so a right
    // withdrawn since the last session drops the service here.
    QStringList services;
    for (const auto& [service, level] : UserWLServices)
        if (TQxUser::HasFunction(QStringLiteral("execute"), service))
            services << service;
    // The kind is settled by rank: a queue service wins over callIncInquiry, which wins over
    // "private". Holding callIncInquiry and chatIncPush gives "queue", callIncInquiry alone
    // "inquiry", no service at all "private".
    QString workLevel = QStringLiteral("private");
    for (const char* q : QueueServices)
        if (services.contains(QLatin1StringView(q)))
            workLevel = QStringLiteral("queue");
    if (workLevel == QLatin1StringView("private") && services.contains(QStringLiteral("callIncInquiry")))
        workLevel = QStringLiteral("inquiry");
    auto level = std::make_unique<TCustomWorkLevel>(QStringLiteral("builtinUnique"),
                                                    QLatin1Char('[') + FUserName + QLatin1Char(']'), workLevel);
    for (const QString& s : services)
        level->AddService(s, UserWLServices.at(s) == QLatin1StringView("personal") ? 0 : 1);
    // Read into a variable before release(): as two arguments of one call, their order would be
    // open and the level pointer could already be null.
    const QString gui = level->GuiName();
    FCustomWorkLevels->AddObject(gui, level.release());
}

void TAgentUser::SaveSessionSettingsToDBCache()
{
    TAppSrvConn* conn = AppSrvConn();
    if (!conn)
        return;
    // Each write is caught by itself, so a database error in one category is logged and the rest
    // are still saved.
    auto write = [&](const QString& Category, const QString& Values, const QString& Function, const QString& Error) {
        try {
            conn->AgentSessionCacheSet(FUserName, Category, Values);
        } catch (const EQxDatabaseException& E) {
            LogDbError(Function, Error, E);
        }
    };
    // Domains are stored as names with a filler value: a~b and c become a\~b~0~c~0. An empty list
    // gives an empty text.
    auto domains = [](const TExcludedDomainsList& L) {
        QStringList parts;
        for (const QString& d : L.Names())
            parts << EscapeChars(d) << QStringLiteral("0");
        return parts.join(QLatin1Char('~'));
    };
    const bool logoutMemory = GetSetting(QStringLiteral("q_logout_memory")) == QLatin1StringView("always");
    if (FExcludedDomainsOnServiceLogin.Changed() && logoutMemory)
        write(QStringLiteral("excludedDomains"), domains(FExcludedDomainsOnServiceLogin),
              QStringLiteral("SaveExcludedDomainsToDBCache"),
              QStringLiteral("Failed to save excluded doamins to database cache"));
    if (FHiddenDomainsInQStatus.Changed())
        write(QStringLiteral("hiddenDomains"), domains(FHiddenDomainsInQStatus),
              QStringLiteral("SavehiddenDomainsToDBCache"), QStringLiteral("Failed to save hidden doamins to database cache"));
    write(QStringLiteral("latestWorkLevel"),
          FCurrentCustomWorkLevel ? FCurrentCustomWorkLevel->GuiName() + QStringLiteral("~0") : QString(),
          QStringLiteral("SaveOwnWLServicesToDBCache"), QStringLiteral("Failed to save latest worklevel to database cache"));
    QStringList own;
    if (TQxUser::HasFunction(QStringLiteral("execute"), QStringLiteral("logOnOffService")) && FCustomWorkLevels) {
        // The bracketed user name is how BuildPersonalWorkLevel names the level it makes. Change
        // both together, or the services are no longer found and an empty text is saved.
        const int i = FCustomWorkLevels->IndexOf(QLatin1Char('[') + FUserName + QLatin1Char(']'));
        if (i >= 0) {
            const TCustomWorkLevel* level = FCustomWorkLevels->WorkLevel(i);
            const TQxObjectList& services = level->AssociatedServices();
            for (int k = 0; k < services.Count(); ++k)
            {
                const QString service = static_cast<TQxObject*>(services.Objects(k))->DBName();
                own << service << level->GetServiceLoginLevel(service);
            }
        }
    }
    write(QStringLiteral("userWLServices"), own.join(QLatin1Char('~')), QStringLiteral("SaveOwnWLServicesToDBCache"),
          QStringLiteral("Failed to save own worklevel services to database cache"));
    QStringList phones;
    // Reverses the joining done at load: 11,22 becomes PhoneNumber0~11~PhoneNumber1~22. An empty
    // text still gives one piece and so the pair PhoneNumber0 with an empty value.
    const QStringList pieces = SplitUnescapedCommas(FOwnPhoneNumbers);
    for (int i = 0; i < pieces.size(); ++i)
        phones << QStringLiteral("PhoneNumber%1").arg(i) << EscapeChars(pieces[i]);
    write(QStringLiteral("userPhoneNumber"), phones.join(QLatin1Char('~')), QStringLiteral("SaveOwnPhoneNumbersToDBCache"),
          QStringLiteral("Failed to save phonenumbers to database cache"));
    // Name-value lists that differ just in their names and texts. A further one needs a row here
    // and a branch in GetAgentSessionCacheFromDB, otherwise its rows land in a named cache on the
    // next load.
    const struct {
        const char* Category;
        const TStringList* List;
        const char* Function;
        const char* Error;
    } lists[] = {
        {"sortKeysForWL", &FSortKeysByWaitingList, "SaveSortKeysByWaitingListToDBCache",
         "Failed to save FSortKeysByWaitingList to database cache"},
        {"supFuncPosition", &FSupFuncPositions, "SaveSupFuncPositionsToDBCache",
         "Failed to save FSupFuncPositions to database cache"},
        {"supFuncsOpen", &FSupFuncsOpen, "SaveSupFuncsOpenToDBCache", "Failed to save FSupFuncsOpen to database cache"},
    };
    // Name and value each escaped: replacing "=" in the delimited text would also cut a value
    // that holds "=" or "~".
    for (const auto& l : lists) {
        QStringList parts;
        for (int i = 0; i < l.List->Count(); ++i)
            parts << EscapeChars(l.List->Names(i)) << EscapeChars(l.List->ValueFromIndex(i));
        write(QLatin1StringView(l.Category), parts.join(QLatin1Char('~')), QLatin1StringView(l.Function),
              QLatin1StringView(l.Error));
    }
    // The named caches collect their errors here and log them in one entry after the loop, so a
    // failing cache does not keep the next from being written.
    QStringList failures;
    for (const auto& [name, cache] : FCacheData) {
        if (!cache.InDB)
            continue;
        QStringList parts;
        for (int i = 0; i < cache.Entries.Count(); ++i)
            parts << cache.Entries.Names(i) << EscapeChars(cache.Entries.ValueFromIndex(i));
        try {
            conn->AgentSessionCacheSet(FUserName, name, parts.join(QLatin1Char('~')));
        } catch (const EQxDatabaseException& E) {
            failures << name + QStringLiteral(": (") + QString::number(E.ErrorCode()) + QStringLiteral(") \"") +
                            E.ErrorMsg() + QLatin1Char('"');
        }
    }
    if (!failures.isEmpty())
        Log(TLogType::Error, Module, QStringLiteral("SaveDBCacheData"), QStringLiteral("Failed to save cache data."),
            failures);
}

// ---------------------------------------------------------------------------------------------
// Remembered values, work levels

QString TAgentUser::GetWaitingListSortKeyAndDirection(const QString& WaitingList) const
{
    return FSortKeysByWaitingList.Values(WaitingList);
}

void TAgentUser::SetWaitingListSortKeyAndDirection(const QString& WaitingList, const QString& Value)
{
    FSortKeysByWaitingList.SetValues(WaitingList, Value);
}

void TAgentUser::SetCurrentCustomWorkLevel(const QString& GuiName)
{
    FCurrentCustomWorkLevel = nullptr;
    if (!FCustomWorkLevels || FCustomWorkLevels->Count() == 0)
        return;
    const int i = FCustomWorkLevels->IndexOf(GuiName);
    // An unknown name falls back to the first level, so a level removed since the last session
    // still leaves a valid choice: with levels A and B, asking for C gives A.
    FCurrentCustomWorkLevel = FCustomWorkLevels->WorkLevel(i >= 0 ? i : 0);
}

bool TAgentUser::HasCustomWorkLevels() const
{
    return FCustomWorkLevels && FCustomWorkLevels->Count() > 0;
}

void TAgentUser::SetCurrentCustomWorkLevelFromLastSession()
{
    SetCurrentCustomWorkLevel(FLastSessionWorkLevel);
}

QString TAgentUser::CurrentWorkLevelDBName() const
{
    return FCurrentCustomWorkLevel ? FCurrentCustomWorkLevel->DBName() : QString();
}

QString TAgentUser::ServiceLoginLevel(const QString& Service) const
{
    return FCurrentCustomWorkLevel ? FCurrentCustomWorkLevel->GetServiceLoginLevel(Service) : QString();
}

bool TAgentUser::HasAnswerPortal(const QString& PortalId) const
{
    // The list is fetched at the first question and then kept, hence the cast in a const method.
    // Later questions do not go to the database again.
    auto* self = const_cast<TAgentUser*>(this);
    if (!self->FAnswerPortalList)
        self->FAnswerPortalList = TAnswerPortalList::CreateFromDB();
    return FAnswerPortalList && FAnswerPortalList->IndexOfID(PortalId) >= 0;
}

void TAgentUser::NotifySettingsChanged()
{
    TQxAgent* a = Agent();
    if (!a || !a->SendLockAndWait(std::make_unique<MBriskoSettingsChanged>(QStringLiteral("normalRefresh"))))
        Log(TLogType::Debug, Module, QStringLiteral("BriskoSettingsChanged"), QStringLiteral("Failed to change Ixo Settings"));
}

// ---------------------------------------------------------------------------------------------
// Password

void TAgentUser::ChangePassword()
{
    if (FDialogs && FDialogs->ChangePassword(*this))
        ShowInfo(QStringLiteral("The password has been changed"));
}

bool TAgentUser::SetNewPassword()
{
    // For a change the user is obliged to make: false tells the caller that it was not made, or
    // that there is no dialog to make it in.
    if (!FDialogs || !FDialogs->SetPassword(QStringLiteral("Your password must be changed."), *this))
        return false;
    ShowInfo(QStringLiteral("The password has been changed"));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Attendance-system mapping

void TAgentUser::EnableAgentCasMapping()
{
    const bool marvin = FCustomerAttendanceSystem == QLatin1StringView("marvin");
    if (!marvin && FCustomerAttendanceSystem != QLatin1StringView("cmg"))
        return;
    TQxAgent* a = Agent();
    if (!a || !a->Facades().MainFrm)
        return;
    const std::optional<QStringList> mapping = a->Facades().MainFrm->GetAgentMapping(FUserName);
    // No mapping leaves the flag as it was, while a mapping without a value for the system sets it
    // to false.
    if (!mapping)
        return;
    TStringList list;
    for (const QString& l : *mapping)
        list.Add(l);
    const bool on = !list.Values(marvin ? QStringLiteral("marvin") : QStringLiteral("cmg")).isEmpty();
    (marvin ? FMarvinEnabled : FCMGEnabled) = on;
}

// ---------------------------------------------------------------------------------------------
// Areas

TOrgAreaList& TAgentUser::OwnedOrgAreas()
{
    if (!FKnownAreas)
        FKnownAreas = std::make_unique<TOrgAreaList>();
    if (!FOwnedAreas)
        FOwnedAreas = std::make_unique<TOrgAreaList>(false);
    // Refreshed on each call, so the returned list is current at that moment. The reference stays
    // good until GetAccessInfo replaces the list.
    UpdateOwnedOrgAreas(*FKnownAreas, *FOwnedAreas);
    return *FOwnedAreas;
}

TOrgArea* TAgentUser::PreferredOrgArea() const
{
    if (!FKnownAreas)
        return nullptr;
    return static_cast<TOrgArea*>(FKnownAreas->GetByDBName(FOrgAreaName));
}
