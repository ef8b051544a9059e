/*
 * Builds the feedback menu for a contact and decides what follows when an outcome is chosen.
 * FeedbackMenuEntries lists the outcomes and takes each caption from FeedbackMenuCaption, while
 * FeedbackSendStepFor maps the chosen outcome to a panel, a direct send or nothing. Captions and
 * send steps share CampaignAsksMore, so the menu text agrees with what happens.
 */
#include "agent/gui/maincores/FeedbackMenuU.h"

namespace {

// Outcomes a campaign contact completes in the feedback panel.
bool CampaignAsksMore(TFeedbackStatus Status)
{
    return Status == fsNumberChanged || Status == fsFaxOrModemTone || Status == fsReestablishLater
        || Status == fsCallRefusal;
}

TFeedbackShortCut ShortCutOf(TFeedbackStatus Status)
{
    switch (Status) {
    case fsNoAnswer: return TFeedbackShortCut::NoAnswer;
    case fsBusy: return TFeedbackShortCut::Busy;
    case fsAnsweringMachine: return TFeedbackShortCut::AnsweringMachine;
    case fsReestablishLater: return TFeedbackShortCut::ReestablishLater;
    default: return TFeedbackShortCut::None;
    }
}

} // namespace

QString FeedbackMenuCaption(TFeedbackStatus Status, const QString& ReasonDBName, const QString& ReasonGuiName,
                            const TFeedbackMenuContact& Contact)
{
    QString caption = FeedbackStatusDisplayText(Status);
    // The test is on the reason's database name, but the GUI name is what gets shown.
    if (!ReasonDBName.isEmpty())
        caption += QStringLiteral(" - ") + ReasonGuiName;
    // The dots announce a panel. This condition must match the cases where FeedbackSendStepFor
    // returns CallBackPanel or CampaignPanel.
    if (Contact.Present && (Contact.CallBack || (Contact.Campaign && CampaignAsksMore(Status))))
        caption += QStringLiteral("...");
    return caption;
}

std::vector<TFeedbackMenuEntry> FeedbackMenuEntries(const QStringList& Allowed, const TFeedbackMenuContact& Contact,
                                                    const std::vector<TFeedbackMenuReason>& CampaignReasons)
{
    std::vector<TFeedbackMenuEntry> out;
    const auto add = [&](TFeedbackStatus Status, const QString& DBName = QString(), const QString& GuiName = QString()) {
        TFeedbackMenuEntry e;
        e.Status = Status;
        e.ReasonDBName = DBName;
        e.ReasonGuiName = GuiName;
        e.Caption = FeedbackMenuCaption(Status, DBName, GuiName, Contact);
        // An outcome that is not allowed stays in the menu, disabled, so the menu's layout does
        // not depend on Allowed.
        e.Enabled = Allowed.contains(FeedbackStatusToString(Status));
        // Entries with a reason get no shortcut, since several of them can share one status.
        e.ShortCut = DBName.isEmpty() ? ShortCutOf(Status) : TFeedbackShortCut::None;
        out.push_back(e);
    };
    for (TFeedbackStatus s : {fsNoAnswer, fsAnsweringMachine, fsBusy, fsFaxOrModemTone, fsNumberChanged,
                              fsReestablishLater})
        add(s);
    if (Contact.CallBack)
        for (TFeedbackStatus s : {fsWrongNumber, fsCustomerNotReached, fsEndContact})
            add(s);
    add(fsCallRefusal);
    add(fsTelephonyError);
    // The outer loop fixes the groups: all reasons for fsClose, then fsDeclined, then
    // fsInapplicable, each in the order of CampaignReasons. Reasons of another type are left out,
    // and a status without reasons adds no entry.
    if (Contact.Campaign)
        for (TFeedbackStatus s : {fsClose, fsDeclined, fsInapplicable})
            for (const TFeedbackMenuReason& r : CampaignReasons)
                if (StringToFeedbackStatus(r.Type) == s)
                    add(s, r.DBName, r.GuiName);
    return out;
}

// The reverse of ShortCutOf; a shortcut added there needs its case here, or it comes back as
// fsUnknown.
TFeedbackStatus ShortCutFeedbackStatus(TFeedbackShortCut ShortCut)
{
    switch (ShortCut) {
    case TFeedbackShortCut::NoAnswer: return fsNoAnswer;
    case TFeedbackShortCut::Busy: return fsBusy;
    case TFeedbackShortCut::AnsweringMachine: return fsAnsweringMachine;
    case TFeedbackShortCut::ReestablishLater: return fsReestablishLater;
    case TFeedbackShortCut::None: break;
    }
    return fsUnknown;
}

TFeedbackSendStep FeedbackSendStepFor(const TFeedbackMenuContact& Contact, TFeedbackStatus Status)
{
    if (!Contact.Present)
        return TFeedbackSendStep::Nothing;
    // Call-back is tested before campaign, so a contact that is both gets the call-back panel for
    // every status, fsUnknown included.
    if (Contact.CallBack)
        return TFeedbackSendStep::CallBackPanel;
    if (!Contact.Campaign)
        return TFeedbackSendStep::Nothing;
    if (CampaignAsksMore(Status))
        return TFeedbackSendStep::CampaignPanel;
    if (Status == fsUnknown)
        return TFeedbackSendStep::UnknownOnCampaign;
    // Reached by a campaign contact whose outcome is known and needs no further input, for example
    // fsBusy.
    return TFeedbackSendStep::SendNow;
}
