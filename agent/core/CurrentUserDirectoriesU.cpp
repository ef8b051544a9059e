// The agent user's look-up data: the UC directories and their presence types.
#include "agent/core/CurrentUserU.h"

#include "agent/core/AgentMessagesU.h"
#include "agent/core/AppSrvConnU.h"
#include "agent/core/DBToolsU.h"
#include "agent/core/QxAgentU.h"
#include "agent/media/model/AttendantMessageU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"

namespace {

const QString Module = QStringLiteral("TAgentUser");
const QString MainDirectory = QStringLiteral("main");

} // namespace

// Rebuilds the directory list from the query for this user, then makes sure a main entry exists
// even when the query gave none or failed with a database error.
void TAgentUser::LoadUcDirectories()
{
    const QString fn = QStringLiteral("UcDirectoryGetByCurrent");
    FUcDirectories = std::make_unique<TQxObjectList>();
    FUcDirectories->SetOwnsObjects(true);
    bool mainSeen = false;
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
    // Counted before the fallback main entry goes in, so that entry never passes for an external
    // directory. Rows main and sales give 2 > 1, so external is true; sales alone gives 1 > 0,
    // also true; main alone gives 1 > 1, false.
    const int count = FUcDirectories->Count();
    FHasExternalDirectories = mainSeen ? count > 1 : count > 0;
    FHasMainDirectory = mainSeen;
    if (!mainSeen) {
        FUcDirectories->AddObject(MainDirectory, new TUcDirectory(MainDirectory, QStringLiteral(" "), QString(), true));
        // The flag does not follow the added entry: with no rows it becomes true, but with sales
        // as the only row it stays false although the list now holds main.
        FHasMainDirectory = !FHasExternalDirectories;
    }
}

// Sends one request per directory in the list; nothing goes out before LoadUcDirectories has made
// that list.
void TAgentUser::RequestUcPresenceTypes()
{
    TQxAgent* a = Agent();
    if (!a || !FUcDirectories)
        return;
    for (int i = 0; i < FUcDirectories->Count(); ++i) {
        const QString name = static_cast<TQxObject*>(FUcDirectories->Objects(i))->DBName();
        // The main directory travels as an empty name; HandleUcPresenceTypes turns an empty name
        // back into main.
        a->Send(std::make_unique<MGetUcPresenceTypes>(FCustomerAttendanceSystem, name == MainDirectory ? QString() : name));
    }
}

void TAgentUser::HandleUcPresenceTypes(MucPresenceTypes& Msg)
{
    const QString name = Msg.UcDirectoryName().isEmpty() ? MainDirectory : Msg.UcDirectoryName();
    // Taken out of the message as an owned list, so it is freed on every return, also when the
    // directory is unknown.
    std::unique_ptr<TQxObjectList> types = Msg.ExtractPresenceTypes();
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
        // Only the exact text "true" sets the flag; "True" or "1" count as false.
        list->AddObject(t->DBName(), new TUcAttendantMessage(t->DBName(), t->GuiName(), t->Value() == QLatin1StringView("true")));
    }
    dir->SetUcAttendantMessageList(std::move(list));
}

bool TAgentUser::HasExternalDirectories() const
{
    return FHasExternalDirectories;
}
