#pragma once
// The agent's figures of the day, read from the application server: time in the work levels,
// calls, mails and chats answered, made and placed back in queue, task times, call-back and
// campaign counters. One object per agent user; it is reloaded only when asked (`Update`) and
// then tells its listeners (the statistics panel, the dialer-campaign panel) in registration
// order.

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"

#include <memory>
#include <vector>

// What the statistics tell after a reload.
class IStatisticsListener
{
public:
    virtual ~IStatisticsListener() = default;
    virtual void UpdateData() = 0;
};

// One campaign's counters: DB name the campaign's name, GUI name its display name.
class TCampaignStatistics : public TQxObject
{
public:
    TCampaignStatistics(const QString& DBName, const QString& GuiName, int CallsMade, int Requeued, int Close,
                        int Declined, int Inapplicable);
    QString ClassName() const override { return QStringLiteral("TCampaignStatistics"); }

    // "75.0% of 4": close / (close + declined) in per cent with one decimal in the user's number
    // format, then the number of answered records.
    QString GetHitrate() const;

    int FCampCallsMadeAgent = 0;
    int FCampCallsRequeued = 0;
    int FCampRecordsFeedbackClose = 0;
    int FCampRecordsFeedbackDeclined = 0;
    int FCampRecordsFeedbackInapplicable = 0;
};

// The campaigns sorted by display name, behind the item "All" (empty DB name) at index 0 that
// holds the sums. Owns its items.
class TCampaignStatisticList : public TQxObjectList
{
public:
    TCampaignStatisticList();
    QString ClassName() const override { return QStringLiteral("TCampaignStatisticList"); }
    // Reads the agent's campaign figures; a database failure is logged and ends the reading.
    static std::unique_ptr<TCampaignStatisticList> CreateFromDb(const QString& UserName);
    TCampaignStatistics* Item(int Index) const { return static_cast<TCampaignStatistics*>(Objects(Index)); }
};

class TStatistics : public TObject
{
public:
    TStatistics() = default;
    QString ClassName() const override { return QStringLiteral("TStatistics"); }

    // Reloads the figures for UserName, then tells every listener.
    void Update(const QString& UserName);
    // Appends; Unregister removes the first occurrence.
    void RegisterListener(IStatisticsListener* Listener);
    void UnregisterListener(IStatisticsListener* Listener);
    // Null before the first update.
    TCampaignStatisticList* CampaignStatistics() const { return FCampaignStatistics.get(); }

    // Part of Update: the general figures (the last row wins); a failure is logged and keeps what
    // was read.
    void FillGeneralFromDB(const QString& UserName);

    // ("errand_time_ivr_calls" + "errand_time_consult_agent") / "calls_ans_errand", rounded to
    // the nearest second, halves to even; 0 without answered calls.
    static int AverageSeconds(int TaskTime, int ConsultTime, int Calls);

    int FTimeSinceWorklevelChange = 0;
    int FSumTimeWorklevelQ = 0;
    int FSumTimeWorklevelI = 0;
    int FSumTimeWorklevelP = 0;
    int FCallsMadeErrand = 0;
    int FCallsMadeNoErrand = 0;
    int FCallsAnsErrand = 0;
    int FCallsAnsNoErrand = 0;
    int FIvrCallsRequeued = 0;
    int FIvrCallsClosed = 0;
    int FCallsNoErrandRequeued = 0;
    int FErrandTimeIvrCalls = 0;
    int FAvgErrandTimeIvrCalls = 0;
    int FIncEmailsAns = 0;
    int FIncEmailsRequeued = 0;
    int FIncEmailsRequeuedAns = 0;
    int FIncEmailsClosed = 0;
    int FErrandTimeIncEmails = 0;
    int FIncChatsAns = 0;
    int FIncChatsRequeued = 0;
    int FIncChatsRequeuedAns = 0;
    int FIncChatsClosed = 0;
    int FErrandTimeIncChats = 0;
    int FErrandTimeCallbCallsMade = 0;
    int FCallbCallsMade = 0;
    int FCallbCallsRequeued = 0;
    int FErrandTimeCampCallsMade = 0;

private:
    std::unique_ptr<TCampaignStatisticList> FCampaignStatistics;
    std::vector<IStatisticsListener*> FListeners;
};
