#pragma once
// Per campaign: the titles and keys of its two contact-data panels and its feedback reasons,
// loaded on first use and kept for the session.

#include "QxCommon/ClassesU.h"
#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"

#include <memory>

class TFeedbackReason : public TQxObject {
public:
    TFeedbackReason(const QString& FeedbackType, const QString& DBName, const QString& GuiName);
    QString ClassName() const override { return QStringLiteral("TFeedbackReason"); }

    QString Reason() const { return DBName(); }
    const QString& FeedbackType() const { return FFeedbackType; }

private:
    QString FFeedbackType;
};

class TCampaignData : public TQxObject {
public:
    // Loads the feedback reasons, the panel titles and the panel keys. Each step logs its own
    // database error and keeps what it read; any other error propagates.
    explicit TCampaignData(const QString& CampaignName);
    ~TCampaignData() override;

    QString ClassName() const override { return QStringLiteral("TCampaignData"); }

    const QString& TitleContactDataPanel1() const { return FTitleContactDataPanel1; }
    const QString& TitleContactDataPanel2() const { return FTitleContactDataPanel2; }
    // Key -> owned TContactDataPanelKey, in row order.
    TStringList& KeysConfigContactDataPanel1() { return *FKeysConfigContactDataPanel1; }
    TStringList& KeysConfigContactDataPanel2() { return *FKeysConfigContactDataPanel2; }
    // By DB name, duplicates accepted; owned.
    TQxObjectList& FeedbackReasonList() { return *FFeedbackReasonList; }

private:
    void GetFeedbackReasonListFromDB();
    void GetContactDataPanelNamesFromDB();
    void GetContactDataPanelConfigFromDB();

    QString FTitleContactDataPanel1;
    QString FTitleContactDataPanel2;
    std::unique_ptr<TStringList> FKeysConfigContactDataPanel1;
    std::unique_ptr<TStringList> FKeysConfigContactDataPanel2;
    std::unique_ptr<TQxObjectList> FFeedbackReasonList;
};

// The campaigns met so far, keyed and sorted by campaign name; owned.
class TCampaignDataList : public TQxObjectList {
public:
    TCampaignDataList();
    QString ClassName() const override { return QStringLiteral("TCampaignDataList"); }

    // The campaign's data, loaded on the first request for that name.
    TCampaignData* GetCampaign(const QString& CampaignName);
    TQxObjectList& GetCampaignFeedback(const QString& CampaignName);
    // Panel 1 or 2: its title and key list, true when it has a key. Any other index: empty
    // title, no list, false.
    bool HasCampaignDataWindow(const QString& CampaignName, int Index, TStringList*& PanelDataInfo,
                               QString& PanelName);
};
