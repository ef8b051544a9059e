// The agent user's look-up data: the UC directories and their presence types, the current
// presence, phone books, installed browsers and the interaction view's lists.
#include "agent/session/CurrentUserU.h"


#include "agent/link/AgentMessagesU.h"
#include "agent/model/AnswerPortalU.h"
#include "agent/model/WorkLevelU.h"
#include "platform/registry/DesktopBrowsers.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/model/DBToolsU.h"
#include "agent/core/QxAgentU.h"
#include "agent/model/AttendantMessageU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/SystemU.h"

namespace {

// Loads the look-up lists of the agent user and keeps them in members, so that later calls return
// the same objects. Phone books, browsers and interaction lists are read on first request, while
// the UC directories are loaded explicitly. That load has to come before presence types are
// requested, and each reply is then matched to its directory by name. Database lists need the
// application-server connection and throw without one. The returned references point into lists
// that the user owns.
const QString Module = QStringLiteral("TAgentUser");
// The name of the main directory inside this class. In messages the main directory is sent as an
// empty name, and the request and reply methods translate between the two.
const QString MainDirectory = QStringLiteral("main");

} // namespace

// Rebuilds the directory list from the server and makes sure it ends up with a main entry, whether
// or not the server has one.
void TAgentUser::LoadUcDirectories()
{
    const QString fn = QStringLiteral("UcDirectoryGetByCurrent");
    // Replacing the list frees the old directories along with the presence types attached to them.
    // Pointers to them end here, and the types have to be requested again.
    FUcDirectories = std::make_unique<TQxObjectList>();
    FUcDirectories->SetOwnsObjects(true);
    bool mainSeen = false;
    // A database error is logged and the method goes on, keeping the rows already read. A missing
    // connection is a different exception and leaves the method.
    try {
        TAppSrvConn* conn = AppSrvConn();
        if (!conn)
            throw EQxException(Module, fn, QStringLiteral("No application-server connection"));
        appserver::TClientDataSet& cds = conn->DM().cdsUcDirectoryGetByCurrent;
        OpenCDS(cds, this, fn, QString(), {QStringLiteral("@active_user"), FUserName});
        for (cds.First(); !cds.Eof(); cds.Next()) {
            const QString name = cds.FieldByName(QStringLiteral("uc_directory_name")).AsString();
            mainSeen = mainSeen || name == MainDirectory;
            FUcDirectories->AddObject(name, new TUcDirectory(name,
                                                             cds.FieldByName(QStringLiteral("gui_description")).AsString(),
                                                             cds.FieldByName(QStringLiteral("uc_directory_access_id")).AsString(),
                                                             cds.FieldByName(QStringLiteral("local_number_plan")).AsInteger() == 1));
        }
    } catch (const EQxDatabaseException& E) {
        Log(TLogType::Error, Module, fn, QStringLiteral("Failed to get uc directories"),
            {QString::number(E.ErrorCode()), E.ErrorMsg()});
    }
    // The count is taken before a main entry is added below, because that entry must not count as
    // external. Rows main and a give 2 > 1, so there are external directories. Row main alone
    // gives 1 > 1, so there are none. Row a alone gives 1 > 0, so there are.
    const int count = FUcDirectories->Count();
    FHasExternalDirectories = mainSeen ? count > 1 : count > 0;
    FHasMainDirectory = mainSeen;
    if (!mainSeen) {
        // The added entry gives the agent's own system a place for its presence types, which
        // HandleUcPresenceTypes looks up under this name.
        FUcDirectories->AddObject(MainDirectory, new TUcDirectory(MainDirectory, QStringLiteral(" "), QString(), true));
        // The added entry counts as a main directory only when it stands alone. With external
        // directories it is in the list, but the flag stays false.
        FHasMainDirectory = !FHasExternalDirectories;
    }
}

// Sends one request per directory and does not wait. The answers arrive through
// HandleUcPresenceTypes. Without an agent, or before the directories are loaded, nothing is sent.
void TAgentUser::RequestUcPresenceTypes()
{
    TQxAgent* a = Agent();
    if (!a || !FUcDirectories)
        return;
    for (int i = 0; i < FUcDirectories->Count(); ++i) {
        const QString name = static_cast<TQxObject*>(FUcDirectories->Objects(i))->DBName();
        a->Send(std::make_unique<MGetUcPresenceTypes>(FCustomerAttendanceSystem, name == MainDirectory ? QString() : name));
    }
}

void TAgentUser::HandleUcPresenceTypes(MucPresenceTypes& Msg)
{
    const QString name = Msg.UcDirectoryName().isEmpty() ? MainDirectory : Msg.UcDirectoryName();
    // The list is taken out of the message and ends with this method, which is why the entries are
    // copied below.
    std::unique_ptr<TQxObjectList> types = Msg.ExtractPresenceTypes();
    // This is null when the name is unknown and also when a reply arrives before the directories
    // are loaded.
    auto* dir = FUcDirectories ? dynamic_cast<TUcDirectory*>(FUcDirectories->GetByDBName(name)) : nullptr;
    if (!dir) {
        // The types of a directory we do not know are dropped.
        Log(TLogType::Debug, Module, QStringLiteral("HandleUcPresenceTypes"), QStringLiteral("Unknown directory"), {name});
        return;
    }
    auto list = std::make_unique<TQxObjectList>();
    list->SetOwnsObjects(true);
    for (int k = 0; k < types->Count(); ++k) {
        auto* t = static_cast<TQxObject*>(types->Objects(k));
        // Only the exact text "true" sets the flag. Any other value, including "True", counts as
        // false.
        list->AddObject(t->DBName(), new TUcAttendantMessage(t->DBName(), t->GuiName(), t->Value() == QLatin1StringView("true")));
    }
    dir->SetUcAttendantMessageList(std::move(list));
}

bool TAgentUser::HasExternalDirectories() const
{
    return FHasExternalDirectories;
}

// ---------------------------------------------------------------------------------------------
// Current presence

void TAgentUser::SetCurrentPresenceData(const TAgentStatusData* Data)
{
    // Cleared before the checks, so null data, an id of 0 or less, or the bad-integer mark leaves
    // the user without a current presence instead of with the previous one.
    FCurrentPresenceData.reset();
    if (!Data || Data->PresenceType <= 0 || Data->PresenceType == VevodavevBadInteger)
        return;
    // An id that is not among the available types still gives a presence, under this name and with
    // a delay of 0.
    QString name = QStringLiteral("Unknown");
    int delay = 0;
    // The types are keyed by their id as decimal text, so type 3 is looked up as "3".
    const auto* known = FAvailableAttendantMessages
                            ? dynamic_cast<const TAttendantMessage*>(
                                  FAvailableAttendantMessages->GetByDBName(QString::number(Data->PresenceType)))
                            : nullptr;
    if (known) {
        name = known->GuiName();
        delay = known->AutoLogoutDelay;
    }
    FCurrentPresenceData = std::make_unique<TPresenceData>(Data->PresenceType, name, Data->PresenceComment,
                                                           Data->PresenceStopTime, delay);
}

bool TAgentUser::HasAvailableAttendantMessagesBasedOnWL() const
{
    // The null checks come first because both the types and the work level can be unset. In either
    // case the answer is false.
    return FAvailableAttendantMessages && FCurrentCustomWorkLevel &&
           FAvailableAttendantMessages->HasActiveBasedOnWorkLevel(FCurrentCustomWorkLevel->WorkLevel());
}

// ---------------------------------------------------------------------------------------------
// Phone books

TQxObjectList& TAgentUser::AllPhonebooks()
{
    if (FAllPhoneBooks)
        return *FAllPhoneBooks;
    // Filled as a local list and stored only when complete. If a query throws, the member stays
    // empty and the next call tries again.
    auto books = std::make_unique<TQxObjectList>();
    books->SetOwnsObjects(true);
    FUnifinderPhoneBooks.clear();
    // The personal entry has id 0 and is added first, so it sits at index 0. The removal of the
    // agent's own book relies on that position.
    books->AddObject(QStringLiteral("-Personal phonebook-"),
                     new TQxObject(QStringLiteral("false"), QStringLiteral("0"), nullptr,
                                   QStringLiteral("-Personal phonebook-"), false));
    TAppSrvConn* conn = AppSrvConn();
    if (!conn)
        throw EQxException(Module, QStringLiteral("AllPhonebooks"), QStringLiteral("No application-server connection"));
    appserver::TClientDataSet& all = conn->PhonebookGetByCurrent(FUserName);
    for (all.First(); !all.Eof(); all.Next()) {
        const QString gui = all.FieldByName(QStringLiteral("gui_description")).AsString();
        books->AddObject(gui, new TQxObject(QStringLiteral("false"), all.FieldByName(QStringLiteral("phonebook_id")).AsString(),
                                            nullptr, gui, false));
    }
    // The agent's own book is reached through the personal entry.
    appserver::TClientDataSet& own = conn->PhonebookGetByScope(FUserName, FOrgAreaName, QStringLiteral("user"));
    own.First();
    if (!own.Eof()) {
        int index = -1;
        // Index 0 is spared, so the personal entry survives even if the look-up should hit it.
        // Deleting also frees the entry, as the list owns its objects.
        if (books->GetByDBName(own.FieldByName(QStringLiteral("phonebook_id")).AsString(), index) && index > 0)
            books->Delete(index);
    }
    // Stored before the choice is applied, because ApplyUnifinderChoice marks the books through
    // this member and would find none otherwise.
    FAllPhoneBooks = std::move(books);
    ApplyUnifinderChoice();
    return *FAllPhoneBooks;
}

// Reads the chosen ids from the setting and mirrors them in the value of each loaded book. A
// setting of "0,17" marks the personal entry and book 17 as "true" and the others as "false".
void TAgentUser::ApplyUnifinderChoice()
{
    TStringList chosen;
    chosen.SetStrictDelimiter(true);
    chosen.SetCommaText(GetSetting(QStringLiteral("uf_phonebooks")));
    FUnifinderPhoneBooks.clear();
    for (int i = 0; i < chosen.Count(); ++i)
        FUnifinderPhoneBooks << chosen[i];
    // Without loaded books only the ids are kept. The marks follow when AllPhonebooks loads the
    // list and calls this method again.
    if (!FAllPhoneBooks)
        return;
    for (int i = 0; i < FAllPhoneBooks->Count(); ++i) {
        auto* book = static_cast<TQxObject*>(FAllPhoneBooks->Objects(i));
        book->SetValue(FUnifinderPhoneBooks.contains(book->DBName()) ? QStringLiteral("true") : QStringLiteral("false"));
    }
}

QStringList TAgentUser::UnifinderPhonebooks()
{
    // Called for its side effect: the first load also reads the chosen ids from the setting.
    AllPhonebooks();
    return FUnifinderPhoneBooks;
}

void TAgentUser::SetUnifinderPhonebooks(const QStringList& Value)
{
    FUnifinderPhoneBooks = Value;
    ApplyUnifinderChoice();
}

// ---------------------------------------------------------------------------------------------
// Installed browsers

TQxObjectList& TAgentUser::InstalledWebBrowsers()
{
    if (FInstalledWebBrowsers)
        return *FInstalledWebBrowsers;
    const QString fn = QStringLiteral("GetInstalledWebBrowsers");
    // Stored before the registry is read, so a failed or partial read is kept as well and later
    // calls do not repeat it.
    FInstalledWebBrowsers = std::make_unique<TQxObjectList>();
    FInstalledWebBrowsers->SetOwnsObjects(true);
    const QString root = QStringLiteral("SOFTWARE\\Clients\\StartMenuInternet");
    // Only the three browsers named here are taken, and only with a start command. The short name
    // becomes the key that GetBrowserPath searches, and the command becomes the value.
    auto add = [this](const QString& Name, const QString& Command) {
        QString shortName;
        if (Name == QLatin1StringView("Mozilla Firefox"))
            shortName = QStringLiteral("firefox");
        else if (Name == QLatin1StringView("Internet Explorer"))
            shortName = QStringLiteral("explorer");
        else if (Name == QLatin1StringView("Google Chrome"))
            shortName = QStringLiteral("chrome");
        if (shortName.isEmpty() || Command.isEmpty())
            return;
        FInstalledWebBrowsers->AddObject(Name, new TQxObject(Command, shortName, nullptr, Name, false));
    };
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.KeyExists(QLatin1Char('\\') + root)) {
        // No Windows browser registration: the browsers installed here, from their desktop entries.
        for (const TDesktopBrowser& b : InstalledDesktopBrowsers())
            add(b.Name, b.Command);
        return *FInstalledWebBrowsers;
    }
    if (!reg.OpenKeyReadOnly(QLatin1Char('\\') + root)) {
        Log(TLogType::Error, Module, fn, QStringLiteral("Could not open registry key."), {root});
        return *FInstalledWebBrowsers;
    }
    QStringList names;
    reg.GetKeyNames(names);
    // The same registry object opens each browser's key below, so the parent key is closed once
    // its subkey names are copied.
    reg.CloseKey();
    if (names.isEmpty())
        Log(TLogType::Debug, Module, fn, QStringLiteral("No webbrowsers installed/registered under registry key."), {root});
    for (const QString& sub : names) {
        const QString key = QLatin1Char('\\') + root + QLatin1Char('\\') + sub;
        if (!reg.OpenKeyReadOnly(key)) {
            Log(TLogType::Error, Module, fn,
                QStringLiteral("Could not get browser information from registry key. Opening registry key failed"), {key});
            // A browser whose key cannot be opened is skipped and the others are still read.
            continue;
        }
        // An empty value name reads the default value of the key, here the display name that add
        // compares. Under the command key below, the default value is the start command.
        const QString name = reg.ReadString(QString());
        reg.CloseKey();
        if (!reg.OpenKeyReadOnly(key + QStringLiteral("\\shell\\open\\command"))) {
            Log(TLogType::Error, Module, fn,
                QStringLiteral("Could not get browser startup info from registry key. Opening registry key failed"), {key});
            continue;
        }
        const QString command = reg.ReadString(QString());
        reg.CloseKey();
        add(name, command);
    }
    return *FInstalledWebBrowsers;
}

QString TAgentUser::GetBrowserPath(const QString& Browser)
{
    // An empty argument means the browser chosen in the settings. A short name that is not
    // installed gives an empty path.
    const QString shortName = Browser.isEmpty() ? GetSetting(QStringLiteral("pref_ext_browser")) : Browser;
    const TQxObject* b = InstalledWebBrowsers().GetByDBName(shortName);
    return b ? b->Value() : QString();
}

// ---------------------------------------------------------------------------------------------
// Interaction-view look-ups

TStringList& TAgentUser::GetIVObjectListFromDB(std::map<QString, std::unique_ptr<TStringList>>& Cache,
                                               const QString& OrgArea, const QString& ObjectClass)
{
    const QString fn = QStringLiteral("GetIVObjectListFromDB");
    // The class is checked before the cache, so a wrong one throws even when the area is already
    // loaded.
    if (ObjectClass != QLatin1StringView("agent") && ObjectClass != QLatin1StringView("domain"))
        throw EQxException(Module, fn, QStringLiteral("GetIVObjectListFromDB: wrong object type ") + ObjectClass);
    // The cache is keyed by area alone, so every object class needs a map of its own. Passing one
    // map for both classes would return agents where domains were asked for.
    auto it = Cache.find(OrgArea);
    if (it != Cache.end())
        return *it->second;
    auto list = std::make_unique<TStringList>();
    list->SetOwnsObjects(true);
    TAppSrvConn* conn = AppSrvConn();
    if (!conn)
        throw EQxException(Module, fn, QStringLiteral("No application-server connection"));
    appserver::TClientDataSet& cds = conn->DM().cdsSubAreaObjectGet;
    OpenCDS(cds, this, fn, QString(),
            {QStringLiteral("@active_user"), FUserName, QStringLiteral("@orgarea_name"), OrgArea,
             QStringLiteral("@subarea_name"), QString(), QStringLiteral("@area_filter"), QStringLiteral("filterByOrg"),
             QStringLiteral("@object_class_name"), ObjectClass});
    for (cds.First(); !cds.Eof(); cds.Next()) {
        const QString name = cds.FieldByName(QStringLiteral("object_name")).AsString();
        const QString gui = cds.FieldByName(QStringLiteral("object_gui_description")).AsString();
        auto* obj = new TQxObject(QString(), name, nullptr, gui, false);
        // Combines display text and name, so two objects with the same description stay apart:
        // description Sales with name sales gives "Sales (sales)".
        const QString key = QStringLiteral("%1 (%2)").arg(obj->DisplayText(), name);
        if (list->IndexOf(key) >= 0) {
            // The list has not taken this duplicate over, so it must be freed here.
            delete obj;
            continue;
        }
        list->AddObject(key, obj);
    }
    // Stored only after all rows are read, so an exception leaves no partial list behind. The
    // reference stays valid when other areas are added, because the map holds a pointer to the
    // list.
    return *Cache.emplace(OrgArea, std::move(list)).first->second;
}

TStringList& TAgentUser::GetIVAgentListByOrgArea(const QString& OrgArea)
{
    return GetIVObjectListFromDB(FIVAgentList, OrgArea, QStringLiteral("agent"));
}

TStringList& TAgentUser::GetIVDomainListByOrgArea(const QString& OrgArea)
{
    return GetIVObjectListFromDB(FIVDomainList, OrgArea, QStringLiteral("domain"));
}

TStringList& TAgentUser::EmailReplyAddresses()
{
    if (!FEmailReplyAddresses)
        FEmailReplyAddresses = std::make_unique<TStringList>();
    return *FEmailReplyAddresses;
}

TObjectRef* TAgentUser::GetSessionData(const QString& Name)
{
    // An unknown name inserts an empty slot, which is filled at once. The result is therefore not
    // null, and the same name keeps giving the same object, owned by the map.
    std::unique_ptr<TObjectRef>& ref = FSessionData[Name];
    if (!ref)
        ref = std::make_unique<TObjectRef>();
    return ref.get();
}

TAnswerPortalList& TAgentUser::AnswerPortalList()
{
    // Loaded on the first call only. If the load throws, the member stays unset and the next call
    // tries again.
    if (!FAnswerPortalList)
        FAnswerPortalList = TAnswerPortalList::CreateFromDB();
    return *FAnswerPortalList;
}
