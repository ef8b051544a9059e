#pragma once
// The feedback menu's items and what choosing one does: which outcomes the menu lists for the
// active contact (the call-back ones only for a call-back, the campaign's own reasons only for a
// campaign contact), their captions and enabled states from the server's feedback types, the
// four items the short-cut actions carry, and whether a choice opens the feedback panel or is sent
// at once.

#include "QxCommon/AgentConstantsU.h"

#include <QString>
#include <QStringList>

#include <vector>

// The active current contact as the menu sees it.
struct TFeedbackMenuContact {
    bool Present = false;
    bool CallBack = false; // contact data "contactSourceType" "callback"
    bool Campaign = false; // contact data "contactSourceType" "campaign"
};

// One of the campaign's own outcomes: its status as wire code, DB and GUI name.
struct TFeedbackMenuReason {
    QString Type;
    QString DBName;
    QString GuiName;
};

enum class TFeedbackShortCut { None, NoAnswer, Busy, AnsweringMachine, ReestablishLater };

struct TFeedbackMenuEntry {
    TFeedbackStatus Status = fsUnknown;
    QString ReasonDBName; // empty for the standard outcomes
    QString ReasonGuiName;
    QString Caption;
    bool Enabled = false;
    TFeedbackShortCut ShortCut = TFeedbackShortCut::None;
};

// The caption of an outcome: its status's display text, " - " and the reason's GUI name when it has
// a DB name, and "..." when choosing it asks for more in the feedback panel.
QString FeedbackMenuCaption(TFeedbackStatus Status, const QString& ReasonDBName, const QString& ReasonGuiName,
                            const TFeedbackMenuContact& Contact);

// The menu in its order; Allowed are the wire codes the server allows now.
std::vector<TFeedbackMenuEntry> FeedbackMenuEntries(const QStringList& Allowed, const TFeedbackMenuContact& Contact,
                                                    const std::vector<TFeedbackMenuReason>& CampaignReasons);

// The status a short-cut action reports.
TFeedbackStatus ShortCutFeedbackStatus(TFeedbackShortCut ShortCut);

// What choosing an outcome does for the active contact.
enum class TFeedbackSendStep {
    Nothing,           // no active contact, or one that is neither call-back nor campaign
    CallBackPanel,     // the contact's feedback panel, configured for a call-back with the status
    CampaignPanel,     // the same for a campaign, with the cached re-establish minutes
    UnknownOnCampaign, // the current feedback panel goes and an error is written
    SendNow,           // the panel closes, the feedback goes to the server, the cache entry goes
};
TFeedbackSendStep FeedbackSendStepFor(const TFeedbackMenuContact& Contact, TFeedbackStatus Status);
