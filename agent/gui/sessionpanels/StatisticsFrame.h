#pragma once
// The statistics panel ("Statistics", caption "Statistics today"): the agent's figures of the day
// in six collapsible groups, the campaign part for a campaign chosen in `cbSelectCamp` (or "All",
// the sums). It listens to the agent user's `TStatistics`, which it reloads when it is made and by
// "Update". The campaign last chosen in any statistics panel is chosen again in the next one.

#include "agent/model/StatisticsU.h"

#include "gui/panels/BasePanelU.h"

#include <QLabel>

#include <array>

class QComboBox;
class QPushButton;
class QScrollArea;
class TDynGroupBox;

// A label that cuts a long text with an ellipsis at its end.
class TEllipsisLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TEllipsisLabel(const QString& Text, QWidget* Parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
};

class TStatisticsFrm : public TBasePanel, public IStatisticsListener
{
    Q_OBJECT
public:
    explicit TStatisticsFrm(TPanelManager* Owner);
    // Unregisters as a listener when OnDestroy did not run.
    ~TStatisticsFrm() override;

    void OnCreate() override;
    void OnDestroy() override;
    // Every value from the agent user's statistics; the campaign box filled again.
    void UpdateData() override;

    void btnUpdateClick();
    void btnOkClick();
    void dgbCampOnChange();

    // The DB name of the campaign last chosen in any statistics panel (empty at start).
    static QString RememberedCampaign();
    static void SetRememberedCampaign(const QString& Value);

    QPushButton* btnUpdate;
    QPushButton* btnOk;
    QScrollArea* sbStatistics;
    TDynGroupBox* dgbGeneral;
    TDynGroupBox* dgbCalls;
    TDynGroupBox* dgbMail;
    TDynGroupBox* dgbCallBack;
    TDynGroupBox* dgbCamp;
    TDynGroupBox* dgbChat;
    QComboBox* cbSelectCamp;

    // The value label beside a row's text ("Hitrate:"), nullptr for none.
    QLabel* Value(const QString& Text) const;
    // The six groups in order, with their registry area names.
    std::array<TDynGroupBox*, 6> Groups() const;
    static const std::array<const char*, 6> AreaNames;

private:
    QLabel* AddRow(TDynGroupBox* Box, const QString& Text, const QString& Initial);
    void SetTime(QLabel* Label, int Seconds);
    void SetCount(QLabel* Label, int Value);

    QLabel* FTimeInWorkLevel;
    QLabel* FTimeQueue;
    QLabel* FTimeInquiry;
    QLabel* FTimePrivate;
    QLabel* FCallsMadeErrand;
    QLabel* FCallsMadeNoErrand;
    QLabel* FCallsAnsErrand;
    QLabel* FCallsAnsNoErrand;
    QLabel* FIvrRequeued;
    QLabel* FNoErrandRequeued;
    QLabel* FIvrClosed;
    QLabel* FErrandTimeIvr;
    QLabel* FAvgErrandTimeIvr;
    QLabel* FMailsAns;
    QLabel* FMailsRequeued;
    QLabel* FMailsRequeuedAns;
    QLabel* FMailsClosed;
    QLabel* FErrandTimeMails;
    QLabel* FErrandTimeCallb;
    QLabel* FCallbMade;
    QLabel* FCallbRequeued;
    QLabel* FErrandTimeCamp;
    QLabel* FCampCallsMade;
    QLabel* FCampRequeued;
    QLabel* FCampClose;
    QLabel* FCampDeclined;
    QLabel* FCampInapplicable;
    QLabel* FCampHitrate;
    QLabel* FChatsAns;
    QLabel* FChatsRequeued;
    QLabel* FChatsRequeuedAns;
    QLabel* FChatsClosed;
    QLabel* FErrandTimeChats;
    bool FRegistered = false;
};
