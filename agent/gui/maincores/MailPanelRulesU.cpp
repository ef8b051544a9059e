/*
 * Decides from one snapshot of facts what becomes of a read panel and its write panel, and returns
 * the decision as flags without touching either panel. PlanMailPanels picks the route;
 * PlanUpdateOpenMailPanels and PlanOpenMailPanels work out the rights of panels that stay open or
 * are being opened. No state is kept between calls, so the facts have to be current at each call.
 */
#include "agent/gui/maincores/MailPanelRulesU.h"

// A null contact gives the defaults with each flag false, so a planner may read Active.Email or
// Active.FacebookEmail without testing Exists.
TMailContactFacts TMailContactFacts::Of(const TQxContact* Contact)
{
    TMailContactFacts f;
    if (!Contact)
        return f;
    f.Exists = true;
    f.ContactId = Contact->ContactId();
    f.Type = Contact->CurrentContactsType();
    f.Email = Contact->IsEmail();
    f.FacebookEmail = Contact->IsFacebookEmail();
    f.WorkItem = Contact->IsWorkItem();
    f.OrigSourceType = Contact->OrigContactSourceType();
    f.PairedContactId = Contact->PairedContactId();
    f.Entrance = Contact->GetUdataValue(QStringLiteral("Entrance"));
    return f;
}

namespace {

bool ReadShowsActive(const TMailPanelsFacts& F)
{
    // Both ids default to 0, so without the two existence tests a missing contact and a missing R
    // would count as a match.
    return F.Active.Exists && F.ReadExists && F.ReadContactId == F.Active.ContactId;
}

// The panels stay while the agent may write during a call and R's contact is still current.
TMailPanelsPlan KeepWhileWriting(const TMailPanelsFacts& F, TMailPanelsPlan Plan)
{
    if (F.WriteDuringCall && F.ReadExists && F.Shown.Exists) {
        Plan.Route = TMailPanelsRoute::Update;
        Plan.TryActOnChange = true;
    } else {
        Plan.Route = TMailPanelsRoute::Close;
    }
    return Plan;
}

} // namespace

TMailPanelsPlan PlanMailPanels(const TMailPanelsFacts& F)
{
    TMailPanelsPlan plan;
    plan.WriteMailEnabled = F.Functions.SendMail && F.AnySender;
    if (!F.Active.Exists)
        return KeepWhileWriting(F, plan);
    const TMailContactFacts& c = F.Active;
    const bool consultOut = c.Type == ctConsultAgentOut || c.Type == ctConsultOutbound;
    const bool consultInOnMail =
        c.Type == ctConsultAgentIn && c.OrigSourceType == QLatin1String("emailserver") && !c.WorkItem;
    if (c.Email || consultInOnMail) {
        if (ReadShowsActive(F)) {
            plan.Route = TMailPanelsRoute::Update;
            plan.Show = c.Email && F.Functions.PauseAgent;
            plan.TryActOnChange = false;
        } else {
            plan.Route = TMailPanelsRoute::Reopen;
        }
        return plan;
    }
    // Has to come before KeepWhileWriting, which would answer Update or Close: a consultation
    // paired with contact 12 while R shows 12 gives Protect.
    if (consultOut && F.ReadExists && c.PairedContactId == F.ReadContactId) {
        plan.Route = TMailPanelsRoute::Protect;
        return plan;
    }
    return KeepWhileWriting(F, plan);
}

TOpenPanelsUpdate PlanUpdateOpenMailPanels(const TMailPanelsFacts& F)
{
    TOpenPanelsUpdate u;
    const bool facebookC = F.Active.Exists && F.Active.FacebookEmail;
    const bool hasSender = F.AnySender && !facebookC;
    const bool duringCall = hasSender && F.WriteDuringCall;
    const bool same = ReadShowsActive(F);
    const bool mayReply = (hasSender || (same && F.SenderForEntrance)) && F.Functions.SendReplyMail;
    const TMailContactFacts& p = F.Shown;
    bool busy = false;
    bool feedbackDue = false;
    if (F.Active.Exists && F.ReadExists) {
        busy = !same && F.AcceptContactEnabled;
        feedbackDue = !same && F.Functions.Feedback;
        // With writeDuringCall and a sender but no sendReplyMail, the mail of contact 5 stays
        // writable while contact 7 is active, until AcceptContactEnabled or Functions.Feedback
        // turns true.
        u.Allowed = p.Exists && p.Email && !p.FacebookEmail
                    && (mayReply || (duringCall && !same && !busy && !feedbackDue));
    } else {
        u.Allowed = (F.Functions.SendReplyMail && hasSender) || (duringCall && (!p.Exists || !p.FacebookEmail));
    }
    if (F.ReadExists) {
        // Allowed is false for a Facebook mail while a contact is active, so read-only is worked
        // out separately: it is off when R shows the active contact or none is active.
        if (p.Exists && p.FacebookEmail)
            u.ReadReadOnly = F.Active.Exists && !same && (!duringCall || busy || feedbackDue);
        else
            u.ReadReadOnly = !u.Allowed;
        u.ReadCanReply = u.Allowed && !F.WriteExists;
        if (F.ReadMimeLoaded && u.Allowed && F.OpenReplySetting && F.AcceptEmailInitiated) {
            u.ConsumeAcceptEmailInitiated = true;
            u.OpenReply = !F.WriteExists;
        }
    }
    u.WriteReadOnly = !u.Allowed;
    u.WriteCanSend = u.Allowed;
    return u;
}

TOpenMailPanelsPlan PlanOpenMailPanels(const TMailPanelsFacts& F)
{
    TOpenMailPanelsPlan o;
    bool canReply = F.AnySender && F.Functions.SendReplyMail;
    const bool showReply = F.Functions.ShowMailReply;
    if (F.Functions.ShowMail) {
        bool shownIsEmail = F.Shown.Exists && F.Shown.Email;
        if (!F.ReadExists) {
            // Replaces the AnySender result: a new R needs the sender that fits the contact it
            // opens for.
            canReply = F.Functions.SendReplyMail && F.SenderForOpenEntrance;
            o.CreateRead = true;
            o.Facebook = F.Active.FacebookEmail;
            if (o.Facebook)
                canReply = false;
            // The new panel shows C.
            shownIsEmail = F.Active.Email;
        }
        canReply = canReply && shownIsEmail;
        o.SetReadFlags = true;
        // Facebook is set only when R is created here; that panel is not read-only although
        // canReply is false.
        o.ReadReadOnly = o.Facebook ? false : !canReply;
        o.ReadCanReply = canReply && !showReply;
    }
    const bool readAfter = F.ReadExists || o.CreateRead;
    o.CreateWrite = showReply && readAfter && !F.WriteExists;
    o.ConfigureWrite = F.WriteExists || o.CreateWrite;
    o.WriteReadOnly = !canReply;
    o.WriteCanSend = canReply;
    return o;
}

TAttMode MailAttachmentMode(const QString& AttachmentWarning)
{
    // Only the exact text "1" gives amCanOpen; an empty or other value gives amCanOpenWarned.
    return AttachmentWarning == QLatin1String("1") ? amCanOpen : amCanOpenWarned;
}
