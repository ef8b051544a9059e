/*
 * Loads an agent's campaign records and sends changes to them through the application-server
 * connection. The server call takes start time and comment together, so each setter passes its new
 * value along with the stored other one. The start time is therefore held twice: as the text
 * exchanged with the server and as a TDateTime for callers.
 */
#include "agent/model/AgentPCRU.h"

#include "agent/model/AgentDataModule.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"

#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/QxExceptionU.h"

#include "platform/appserver/ClientDataSet.h"

namespace
{

QString Text(appserver::TClientDataSet& Cds, const char* Column)
{
    return Cds.FieldByName(QString::fromLatin1(Column)).AsString();
}

} // namespace

// A start time that cannot be parsed leaves FStartTime at 0 but keeps the text, so a later
// SetComment sends back exactly what was received.
TPCRItem::TPCRItem(const QString& Campaign, const QString& CampaignGuiName, bool Active, const QString& RecordId,
                   const QString& StartTime, const QString& Comment)
    : TQxObject(QString(), Campaign, nullptr, CampaignGuiName, false), FActive(Active), FRecordId(RecordId),
      FStartTimeAsString(StartTime), FComment(Comment)
{
    TDateTime t = 0;
    if (TryDBDateTimeStrToDateTime(StartTime, t))
        FStartTime = t;
}

// The caller takes ownership of the new item. Only the exact status "active" makes it active.
TPCRItem* TPCRItem::CreateFromCDS(appserver::TClientDataSet& Cds)
{
    return new TPCRItem(Text(Cds, "campaign_name"), Text(Cds, "campaign_gui_description"),
                        Text(Cds, "outboundRecordStatus") == QLatin1String("active"), Text(Cds, "outboundRecordId"),
                        Text(Cds, "dateTimeStart"), Text(Cds, "comment"));
}

void TPCRItem::SetStartTime(const QString& UserName, TDateTime Value)
{
    // Converted once, so the text stored below is the same one the server accepted.
    const QString text = DateTimeToDBDateTimeStr(Value);
    AppSrvConn()->OutboundCampaignChangePCR(UserName, Campaign(), FRecordId, text, FComment);
    FStartTimeAsString = text;
    FStartTime = Value;
}

void TPCRItem::SetComment(const QString& UserName, const QString& Value)
{
    AppSrvConn()->OutboundCampaignChangePCR(UserName, Campaign(), FRecordId, FStartTimeAsString, Value);
    FComment = Value;
}

TPCRList::TPCRList()
{
    SetOwnsObjects(true);
    SetSorted(false);
    SetShowMode(smGui);
}

std::unique_ptr<TPCRList> TPCRList::CreateFromDb(const QString& UserName)
{
    auto list = std::make_unique<TPCRList>();
    list->FillFromDB(UserName);
    return list;
}

void TPCRList::FillFromDB(const QString& UserName)
{
    // Runs before the query, so a failed open leaves the list empty rather than showing old
    // records.
    Clear();
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsOutboundCampaignGetPCRByAgent;
        OpenCDS(cds, this, QStringLiteral("FillFromDB"), QString(), {QStringLiteral("@agent_name"), UserName});
        for (; !cds.Eof(); cds.Next()) {
            TPCRItem* item = TPCRItem::CreateFromCDS(cds);
            // The key is the campaign's display name: two records of one campaign share it, so it
            // does not identify a single record.
            AddObject(item->GuiName(), item);
        }
    } catch (const EQxDatabaseException& e) {
        LogDatabaseError(ClassName(), QStringLiteral("FillFromDB"), QStringLiteral("Failed to get PCRs"), e);
    }
}
