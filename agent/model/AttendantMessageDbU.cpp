// The presence vocabulary's loaders: they need the session's data module, which the media model
// below the agent core does not reach.
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"
#include "agent/model/AttendantMessageU.h"

// Never returns null: after a database error the list holds the rows read so far, which may be
// none.
std::unique_ptr<TAttendantMessageList> TAttendantMessageList::CreateFromDb(const QString& UserName,
                                                                           const QString& AttSystem)
{
    auto list = std::make_unique<TAttendantMessageList>();
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsPresenceTypeGetByCurrent2;
        // Only "cmg" asks for a fixed language; for any other system the language name is passed
        // empty.
        const QString language = AttSystem == QLatin1StringView("cmg") ? QStringLiteral("english") : QString();
        OpenCDS(cds, list.get(), QStringLiteral("CreateFromDb"), QString(),
                {QStringLiteral("@active_user"), UserName, QStringLiteral("@client_langname"), language});
        for (; !cds.Eof(); cds.Next())
            list->AddMessage(TAttendantMessage::CreateFromCDS(cds, list.get()));
    } catch (const EQxDatabaseException& e) {
        LogDatabaseError(list->ClassName(), QStringLiteral("CreateFromDb"),
                         QStringLiteral("Failed to get attendant message configuration"), e);
    }
    return list;
}

// After a database error, or when the query yields no rows, the caller still gets a config object,
// with the values it was constructed with.
std::unique_ptr<TAttendantMessageConfig> TAttendantMessageConfig::CreateFromDB(const QString& CurrentUser)
{
    auto config = std::make_unique<TAttendantMessageConfig>();
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsPresenceConfigGetByCurrent;
        OpenCDS(cds, config.get(), QStringLiteral("CreateFromDB"), QString(), {QStringLiteral("@active_user"), CurrentUser});
        // ReadRow overwrites the same fields each time, so with several rows the last one counts.
        for (; !cds.Eof(); cds.Next())
            config->ReadRow(cds);
    } catch (const EQxDatabaseException& e) {
        LogDatabaseError(config->ClassName(), QStringLiteral("CreateFromDB"),
                         QStringLiteral("Failed to get attendant message configuration"), e);
    }
    return config;
}
