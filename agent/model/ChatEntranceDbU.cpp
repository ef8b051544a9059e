// The chat entrances' loader: it needs the session's data module.
#include "agent/model/ChatU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"

#include "QxCommon/LogU.h"

std::unique_ptr<TChatEntranceList> TChatEntranceList::CreateFromDB(const QString& UserName)
{
    auto list = std::make_unique<TChatEntranceList>();
    list->AddEntrance(std::make_unique<TChatEntrance>(QStringLiteral("Ordinarie"), QStringLiteral("Cid"),
                                                      QStringLiteral("Entrance")));
    const QString fn = QStringLiteral("FillFromDB");
    try {
        TAgentDM& dm = ModelDM();
        // A link that is not open is not asked: whoever closed it has reported its loss.
        if (!dm.scktConnQxAppSrv.Connected())
            throw EQxException(list->ClassName(), fn, QStringLiteral("No application-server connection"));
        appserver::TClientDataSet& cds = dm.cdsChatEntranceGetByCurrent;
        OpenCDS(cds, list.get(), fn, QString(), {QStringLiteral("@active_user"), UserName});
        for (; !cds.Eof(); cds.Next())
            list->AddEntrance(std::make_unique<TChatEntrance>(
                cds.FieldByName(QStringLiteral("entrance_desc")).AsString(),
                cds.FieldByName(QStringLiteral("chat_panel_title_udata_key")).AsString(),
                cds.FieldByName(QStringLiteral("chat_panel_subject_udata_key")).AsString()));
    } catch (const EQxDatabaseException& e) {
        LogDatabaseError(list->ClassName(), fn, QStringLiteral("Failed to get chat entrances"), e);
    } catch (const EQxException& e) {
        // No open application-server link: the built-in entrance only.
        Log(TLogType::Error, list->ClassName(), fn, QStringLiteral("Failed to get chat entrances"),
            {e.Message()});
    }
    return list;
}
