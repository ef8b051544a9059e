/*
 * Reads one campaign's feedback reasons, panel titles and panel keys from the application server
 * and caches the result by campaign name. TCampaignDataList looks a name up first and builds a
 * TCampaignData on a miss; its constructor runs the three loaders in turn, each with its own query
 * and its own catch for database errors. A loader that fails therefore leaves its part short or
 * empty while the next one still runs. The returned pointers and references belong to the cached
 * objects, so callers must not delete them.
 */
#include "agent/model/CampaignDataU.h"

#include "QxCommon/LogU.h"
#include "agent/model/CSTContactDataPanelU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/MainWindowFacadeU.h"
#include "agent/model/ModelDBU.h"
#include "agent/model/ValueSetU.h"

namespace {

QString Text(appserver::TClientDataSet& CDS, const char* Column)
{
    return CDS.FieldByName(QLatin1String(Column)).AsString();
}

int Int(appserver::TClientDataSet& CDS, const char* Column)
{
    return int(CDS.FieldByName(QLatin1String(Column)).AsInteger());
}

} // namespace

// The reason becomes the object's DB name and the feedback type is kept beside it, so one reason
// may occur under several types as separate objects.
TFeedbackReason::TFeedbackReason(const QString& FeedbackType, const QString& DBName, const QString& GuiName)
    : TQxObject(QString(), DBName, nullptr, GuiName, true), FFeedbackType(FeedbackType)
{
}

TCampaignData::TCampaignData(const QString& CampaignName)
    : TQxObject(QString(), CampaignName, nullptr, QString(), true)
    , FKeysConfigContactDataPanel1(std::make_unique<TStringList>(true))
    , FKeysConfigContactDataPanel2(std::make_unique<TStringList>(true))
    , FFeedbackReasonList(std::make_unique<TQxObjectList>())
{
    // The list must be set up before the loader fills it: without dupAccept, a reason listed under
    // two feedback types could not be relied on to appear twice.
    FFeedbackReasonList->SetShowMode(smDB);
    FFeedbackReasonList->SetDuplicates(dupAccept);
    FFeedbackReasonList->SetOwnsObjects(true);
    GetFeedbackReasonListFromDB();
    GetContactDataPanelNamesFromDB();
    GetContactDataPanelConfigFromDB();
}

TCampaignData::~TCampaignData() = default;

void TCampaignData::GetFeedbackReasonListFromDB()
{
    const QString function = QStringLiteral("GetFeedbackReasonListFromDB");
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsCampaignFeedbackReasonGet;
        OpenCDS(cds, this, function, QStringLiteral("feedback"), {QStringLiteral("@campaign_name"), DBName()});
        for (; !cds.Eof(); cds.Next())
            FFeedbackReasonList->Add(new TFeedbackReason(Text(cds, "feedback"), Text(cds, "reason"),
                                                         Text(cds, "gui_description")));
    } catch (const EQxDatabaseException& e) {
        LogDatabaseError(ClassName(), function, QStringLiteral("Failed to get FeedbackReasons for campaign"), e);
    }
}

// A campaign without a row for a window keeps an empty title for it; when two rows name the same
// window, the later one wins.
void TCampaignData::GetContactDataPanelNamesFromDB()
{
    const QString function = QStringLiteral("GetContactDataPanelNamesFromDB");
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsCampaignGetWindowGuiDesc;
        OpenCDS(cds, this, function, QString(), {QStringLiteral("@campaign_name"), DBName()});
        for (; !cds.Eof(); cds.Next()) {
            const int window = Int(cds, "window_no");
            QString title = Text(cds, "gui_description");
            // A row without a description gets a made-up title: the campaign's GUI name from the
            // "campaignName" value set, or its DB name when there is no main window, set or entry.
            // Window 2 of a campaign shown as "Sales" becomes "Sales (2)".
            if (title.isEmpty()) {
                QString shown = DBName();
                if (IMainWindowFacade* mw = MainWindowFacade())
                    if (TValueSet* set = mw->GetValueSet(QStringLiteral("campaignName")))
                        if (TQxObject* v = set->ByDBName(DBName()))
                            shown = v->GuiName();
                title = shown + QStringLiteral(" (") + QString::number(window) + QLatin1Char(')');
            }
            if (window == 1)
                FTitleContactDataPanel1 = title;
            else if (window == 2)
                FTitleContactDataPanel2 = title;
            else
                Log(TLogType::Error, ClassName(), function, QStringLiteral("Gui name for unknown contactDataPanel"),
                    {QString::number(window)});
        }
    } catch (const EQxDatabaseException& e) {
        LogDatabaseError(ClassName(), function, QStringLiteral("Failed to get names for campaign panels"), e);
    }
}

void TCampaignData::GetContactDataPanelConfigFromDB()
{
    const QString function = QStringLiteral("GetContactDataPanelConfigFromDB");
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsCampaignQxAUdataGet;
        OpenCDS(cds, this, function, QString(), {QStringLiteral("@campaign_name"), DBName()});
        for (; !cds.Eof(); cds.Next()) {
            const int window = Int(cds, "window_no");
            // Window 1 or 2 selects the list to fill; any other number yields null, which is
            // logged and skipped below before a key object is allocated.
            TStringList* keys = window == 1   ? FKeysConfigContactDataPanel1.get()
                                : window == 2 ? FKeysConfigContactDataPanel2.get()
                                              : nullptr;
            if (!keys) {
                Log(TLogType::Error, ClassName(), function,
                    QStringLiteral("Contactdata config for unknown contactDataPanel"), {QString::number(window)});
                continue;
            }
            const QString key = Text(cds, "udata_key");
            // The list takes over the new key object. The key is editable when "edit" is exactly
            // 1.
            keys->AddObject(key, new TContactDataPanelKey(key, Text(cds, "gui_description"),
                                                          Int(cds, "edit") == 1, int(Int(cds, "lines"))));
        }
    } catch (const EQxDatabaseException& e) {
        LogDatabaseError(ClassName(), function, QStringLiteral("Failed to get config for campaign panels"), e);
    }
}

TCampaignDataList::TCampaignDataList()
{
    SetShowMode(smDB);
    SetOwnsObjects(true);
}

// Does not return null: the name is either found or a new entry is made. A name without rows also
// gets an entry, with empty lists, and later calls find that one.
TCampaignData* TCampaignDataList::GetCampaign(const QString& CampaignName)
{
    if (auto* c = static_cast<TCampaignData*>(GetByDBName(CampaignName)))
        return c;
    // A campaign that fails half-way keeps what it got and is not asked for again; one whose
    // loading raised is not added.
    auto c = std::make_unique<TCampaignData>(CampaignName);
    // Ownership passes from the unique_ptr to the list, which was set to own its objects; the raw
    // pointer is kept just to return it.
    TCampaignData* added = c.release();
    Add(added);
    return added;
}

TQxObjectList& TCampaignDataList::GetCampaignFeedback(const QString& CampaignName)
{
    return GetCampaign(CampaignName)->FeedbackReasonList();
}

// The campaign is fetched before Index is looked at, so even an index other than 1 or 2 can
// trigger the load. For a panel without keys the result is false, yet PanelDataInfo points to the
// empty list and PanelName holds the title; callers should go by the return value.
bool TCampaignDataList::HasCampaignDataWindow(const QString& CampaignName, int Index,
                                              TStringList*& PanelDataInfo, QString& PanelName)
{
    PanelDataInfo = nullptr;
    PanelName.clear();
    TCampaignData* c = GetCampaign(CampaignName);
    if (Index == 1) {
        PanelName = c->TitleContactDataPanel1();
        PanelDataInfo = &c->KeysConfigContactDataPanel1();
    } else if (Index == 2) {
        PanelName = c->TitleContactDataPanel2();
        PanelDataInfo = &c->KeysConfigContactDataPanel2();
    }
    return PanelDataInfo && PanelDataInfo->Count() > 0;
}
