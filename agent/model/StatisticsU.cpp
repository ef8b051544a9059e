/*
 * Loads an agent's figures through two server queries and tells the registered listeners. Update
 * fills the general figures first, then replaces the campaign list, then notifies, so a listener
 * finds both parts reloaded. Each loader catches and logs database exceptions itself, so the
 * listeners are called even when a query failed. Listeners are kept as plain pointers that are not
 * owned: one must unregister before it is destroyed.
 */
#include "agent/model/StatisticsU.h"

#include "agent/model/AgentDataModule.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"

#include "QxCommon/QxExceptionU.h"
#include "QxCommon/SysUtilsU.h"

#include "platform/appserver/ClientDataSet.h"

#include <algorithm>
#include <cmath>

namespace
{

int Int(appserver::TClientDataSet& Cds, const char* Column)
{
    return int(Cds.FieldByName(QString::fromLatin1(Column)).AsInteger());
}

} // namespace

TCampaignStatistics::TCampaignStatistics(const QString& DBName, const QString& GuiName, int CallsMade,
                                         int Requeued, int Close, int Declined, int Inapplicable)
    : TQxObject(QString(), DBName, nullptr, GuiName, false), FCampCallsMadeAgent(CallsMade),
      FCampCallsRequeued(Requeued), FCampRecordsFeedbackClose(Close), FCampRecordsFeedbackDeclined(Declined),
      FCampRecordsFeedbackInapplicable(Inapplicable)
{
}

QString TCampaignStatistics::GetHitrate() const
{
    // Inapplicable records stay out of the base: 3 closed, 1 declined and 5 inapplicable give n =
    // 4 and "75.0% of 4".
    const int n = FCampRecordsFeedbackClose + FCampRecordsFeedbackDeclined;
    // Without the test for 0 a campaign with no answers would divide 0.0 by 0. The factor 100.0
    // makes this a floating-point division: 1 closed of 3 gives 33.3, not 33.
    const double rate = n == 0 ? 0.0 : FCampRecordsFeedbackClose * 100.0 / n;
    // The percent sign travels inside an argument, because within the pattern it would start a
    // format specifier.
    return Format(QStringLiteral("%3.1f%s%d"), {rate, QStringLiteral("% of "), n}, FormatSettings());
}

TCampaignStatisticList::TCampaignStatisticList()
{
    // Automatic sorting stays off so that the total can keep index 0; CreateFromDb sorts the
    // campaigns explicitly instead.
    SetOwnsObjects(true);
    SetSorted(false);
    SetShowMode(smGui);
}

std::unique_ptr<TCampaignStatisticList> TCampaignStatisticList::CreateFromDb(const QString& UserName)
{
    auto list = std::make_unique<TCampaignStatisticList>();
    // Declared outside the try block, so after a failure midway the total still sums the rows
    // already added.
    int made = 0, requeued = 0, close = 0, declined = 0, inapplicable = 0;
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsRealGetAgentCampaignStatusByAgent;
        OpenCDS(cds, list.get(), QStringLiteral("CreateFromDb"), QString(),
                {QStringLiteral("@active_user"), UserName});
        for (; !cds.Eof(); cds.Next()) {
            auto* c = new TCampaignStatistics(
                cds.FieldByName(QStringLiteral("campaign_name")).AsString(),
                cds.FieldByName(QStringLiteral("campaign_gui_description")).AsString(),
                Int(cds, "camp_calls_made_agent"), Int(cds, "camp_calls_requeued"),
                Int(cds, "camp_records_feedback_close"), Int(cds, "camp_records_feedback_declined"),
                Int(cds, "camp_records_feedback_inapplic"));
            made += c->FCampCallsMadeAgent;
            requeued += c->FCampCallsRequeued;
            close += c->FCampRecordsFeedbackClose;
            declined += c->FCampRecordsFeedbackDeclined;
            inapplicable += c->FCampRecordsFeedbackInapplicable;
            list->Add(c);
        }
    } catch (const EQxDatabaseException& e) {
        LogDatabaseError(list->ClassName(), QStringLiteral("RealGetAgentCampaignStatusByAgent"),
                         QStringLiteral("Failed to get campaign statistics"), e);
    }
    // Must run before the total is inserted: sorted along with the others, "All" would land behind
    // a campaign named "Alarm".
    list->Sort();
    // Inserted after a failure or an empty result too, so a returned list has at least this item,
    // with zeros when nothing was read.
    list->InsertObject(0, QStringLiteral("All"),
                       new TCampaignStatistics(QString(), QStringLiteral("All"), made, requeued, close,
                                               declined, inapplicable));
    return list;
}

int TStatistics::AverageSeconds(int TaskTime, int ConsultTime, int Calls)
{
    if (Calls == 0)
        return 0;
    // Rounded to the nearest second with halves to the even number.
    return int(std::nearbyint(double(TaskTime + ConsultTime) / Calls));
}

void TStatistics::FillGeneralFromDB(const QString& UserName)
{
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsRealGetAgentStatusByAgent;
        OpenCDS(cds, this, QStringLiteral("FillGeneralFromDB"), QString(),
                {QStringLiteral("@active_user"), UserName});
        // The fields are assigned, not added up, and nothing is cleared beforehand: a result
        // without rows leaves the figures of the previous load standing.
        for (; !cds.Eof(); cds.Next()) {
            FTimeSinceWorklevelChange = Int(cds, "time_since_worklevel_change");
            FSumTimeWorklevelQ = Int(cds, "sum_time_worklevel_q");
            FSumTimeWorklevelI = Int(cds, "sum_time_worklevel_i");
            FSumTimeWorklevelP = Int(cds, "sum_time_worklevel_p");
            FCallsMadeErrand = Int(cds, "calls_made_errand");
            FCallsMadeNoErrand = Int(cds, "calls_made_no_errand");
            FCallsAnsErrand = Int(cds, "calls_ans_errand");
            FCallsAnsNoErrand = Int(cds, "calls_ans_no_errand");
            FIvrCallsRequeued = Int(cds, "ivr_calls_requeued_all");
            FIvrCallsClosed = Int(cds, "ivr_calls_closed");
            FCallsNoErrandRequeued = Int(cds, "calls_no_errand_requeued");
            FErrandTimeIvrCalls = Int(cds, "errand_time_ivr_calls");
            // Needs the task time and the answered calls assigned above from the same row. The
            // consultation time goes into the average only and is not stored.
            FAvgErrandTimeIvrCalls =
                AverageSeconds(FErrandTimeIvrCalls, Int(cds, "errand_time_consult_agent"), FCallsAnsErrand);
            FIncEmailsAns = Int(cds, "inc_emails_ans");
            FIncEmailsRequeued = Int(cds, "inc_emails_requeued_all");
            FIncEmailsRequeuedAns = Int(cds, "inc_emails_requeued_ans");
            FIncEmailsClosed = Int(cds, "inc_emails_closed");
            FErrandTimeIncEmails = Int(cds, "errand_time_inc_emails");
            FIncChatsAns = Int(cds, "inc_chats_ans");
            FIncChatsRequeued = Int(cds, "inc_chats_requeued_all");
            FIncChatsRequeuedAns = Int(cds, "inc_chats_requeued_ans");
            FIncChatsClosed = Int(cds, "inc_chats_closed");
            FErrandTimeIncChats = Int(cds, "errand_time_inc_chats");
            FErrandTimeCallbCallsMade = Int(cds, "errand_time_callb_calls");
            FCallbCallsMade = Int(cds, "callb_calls_made");
            FCallbCallsRequeued = Int(cds, "callb_calls_requeued");
            FErrandTimeCampCallsMade = Int(cds, "errand_time_camp_calls");
        }
    } catch (const EQxDatabaseException& e) {
        LogDatabaseError(ClassName(), QStringLiteral("FillGeneralFromDB"),
                         QStringLiteral("Failed to get Vazad statistics"), e);
    }
}

void TStatistics::Update(const QString& UserName)
{
    FillGeneralFromDB(UserName);
    // Frees the old list before the new one is read. Pointers obtained from CampaignStatistics()
    // are invalid from here on, and whoever shows them has to fetch the list again in UpdateData.
    FCampaignStatistics.reset();
    FCampaignStatistics = TCampaignStatisticList::CreateFromDb(UserName);
    // Over a copy: a listener may unregister meanwhile (one unregistered before its turn is left
    // out).
    const std::vector<IStatisticsListener*> listeners = FListeners;
    // The search runs over the live list, the loop over the copy. A listener registered during the
    // round is therefore first called at the next update.
    for (IStatisticsListener* l : listeners)
        if (std::find(FListeners.begin(), FListeners.end(), l) != FListeners.end())
            l->UpdateData();
}

void TStatistics::RegisterListener(IStatisticsListener* Listener)
{
    // Duplicates are not filtered: a listener registered twice is called twice per update and has
    // to unregister twice.
    FListeners.push_back(Listener);
}

void TStatistics::UnregisterListener(IStatisticsListener* Listener)
{
    // An unknown listener is ignored, so unregistering twice does no harm.
    const auto it = std::find(FListeners.begin(), FListeners.end(), Listener);
    if (it != FListeners.end())
        FListeners.erase(it);
}
