// What a function list decides for the read panel R and the reply panel W: the rows the main
// window runs through its real panels too (VazadMailPanelsTest), as plain facts.
#include "agent/gui/maincores/MailPanelRulesU.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace MailPanelRulesTestFile {

namespace {

TMailContactFacts Mail(int Id, const char* Entrance = "A")
{
    TMailContactFacts c;
    c.Exists = true;
    c.ContactId = Id;
    c.Type = ctMailServer;
    c.Email = true;
    c.OrigSourceType = QStringLiteral("emailserver");
    c.Entrance = QLatin1String(Entrance);
    return c;
}

TMailContactFacts Call(int Id, TCurrentContactsType Type = ctInbound, int Paired = 0)
{
    TMailContactFacts c;
    c.Exists = true;
    c.ContactId = Id;
    c.Type = Type;
    c.PairedContactId = Paired;
    c.OrigSourceType = QStringLiteral("inbound");
    return c;
}

TMailPanelsFacts ReaderShowing(const TMailContactFacts& Shown, bool Writer)
{
    TMailPanelsFacts f;
    f.ReadExists = true;
    f.ReadContactId = Shown.ContactId;
    f.Shown = Shown;
    f.WriteExists = Writer;
    f.AnySender = true;
    return f;
}

// The rows, each with what the window does with R and W.
TEST(MailPanelRulesTest, TheRowsOfTheStateDrivenMailPanels)
{
    // An e-mail on account A when the agent sends only from B, first state: R read-only without
    // reply, W made read-only and unable to send.
    {
        TMailPanelsFacts f;
        f.Functions.ShowMail = f.Functions.ShowMailReply = f.Functions.SendReplyMail = true;
        f.Active = Mail(5, "A");
        f.AnySender = true;
        f.SenderForEntrance = f.SenderForOpenEntrance = false;
        EXPECT_EQ(PlanMailPanels(f).Route, TMailPanelsRoute::Reopen);
        const TOpenMailPanelsPlan o = PlanOpenMailPanels(f);
        EXPECT_TRUE(o.CreateRead);
        EXPECT_FALSE(o.Facebook);
        EXPECT_TRUE(o.ReadReadOnly);
        EXPECT_FALSE(o.ReadCanReply);
        EXPECT_TRUE(o.CreateWrite && o.ConfigureWrite);
        EXPECT_TRUE(o.WriteReadOnly);
        EXPECT_FALSE(o.WriteCanSend);
    }
    // A call while R shows e-mail 5 and another contact waits: with "writeDuringCall" but no
    // sendReplyMail both stay read-only (busy).
    {
        TMailPanelsFacts f = ReaderShowing(Mail(5), true);
        f.Active = Call(7);
        f.WriteDuringCall = true;
        f.AcceptContactEnabled = true;
        const TMailPanelsPlan plan = PlanMailPanels(f);
        EXPECT_EQ(plan.Route, TMailPanelsRoute::Update);
        EXPECT_EQ(plan.TryActOnChange, true);
        const TOpenPanelsUpdate u = PlanUpdateOpenMailPanels(f);
        EXPECT_FALSE(u.Allowed);
        EXPECT_TRUE(u.ReadReadOnly);
        EXPECT_FALSE(u.ReadCanReply);
        EXPECT_TRUE(u.WriteReadOnly);
        EXPECT_FALSE(u.WriteCanSend);
        // Nobody waiting: writing during the call is allowed (R editable, W sends).
        f.AcceptContactEnabled = false;
        EXPECT_TRUE(PlanUpdateOpenMailPanels(f).WriteCanSend);
        // A feedback still due for the call keeps it read-only as well.
        f.Functions.Feedback = true;
        EXPECT_FALSE(PlanUpdateOpenMailPanels(f).Allowed);
    }
    // A consultation out about R's mail: W is protected, nothing else happens.
    {
        TMailPanelsFacts f = ReaderShowing(Mail(5), true);
        f.Active = Call(8, ctConsultAgentOut, 5);
        EXPECT_EQ(PlanMailPanels(f).Route, TMailPanelsRoute::Protect);
        f.Active = Call(8, ctConsultOutbound, 5);
        EXPECT_EQ(PlanMailPanels(f).Route, TMailPanelsRoute::Protect);
        // ... about another contact it is any other call.
        f.Active = Call(8, ctConsultAgentOut, 6);
        EXPECT_EQ(PlanMailPanels(f).Route, TMailPanelsRoute::Close);
    }
    // No active contact, R's contact still current, "writeDuringCall": W may act on a change,
    // nothing closes.
    {
        TMailPanelsFacts f = ReaderShowing(Mail(5), true);
        f.WriteDuringCall = true;
        const TMailPanelsPlan plan = PlanMailPanels(f);
        EXPECT_EQ(plan.Route, TMailPanelsRoute::Update);
        EXPECT_EQ(plan.TryActOnChange, true);
        EXPECT_FALSE(plan.Show);
    }
    // No active contact and R's contact gone: both close (W saving first).
    {
        TMailPanelsFacts f = ReaderShowing(Mail(5), true);
        f.Shown = {};
        f.WriteDuringCall = true;
        EXPECT_EQ(PlanMailPanels(f).Route, TMailPanelsRoute::Close);
    }
    // A new Facebook e-mail: its HTML pops up, R is editable and cannot reply.
    {
        TMailPanelsFacts f;
        f.Functions.ShowMail = f.Functions.SendReplyMail = true;
        f.Active = Mail(9, "support");
        f.Active.FacebookEmail = true;
        f.AnySender = f.SenderForEntrance = f.SenderForOpenEntrance = true;
        const TOpenMailPanelsPlan o = PlanOpenMailPanels(f);
        EXPECT_TRUE(o.CreateRead && o.Facebook);
        EXPECT_FALSE(o.ReadReadOnly);
        EXPECT_FALSE(o.ReadCanReply);
        EXPECT_FALSE(o.CreateWrite);
    }
}

// The e-mail worked on keeps its panels; showMailReply hands the reply to W; pauseAgent shows
// them; a consultation in about a mail is handled like the mail.
TEST(MailPanelRulesTest, TheMailWorkedOnKeepsItsPanels)
{
    TMailPanelsFacts f = ReaderShowing(Mail(5, "support"), false);
    f.Active = Mail(5, "support");
    f.Functions.SendReplyMail = f.Functions.PauseAgent = true;
    f.SenderForEntrance = f.SenderForOpenEntrance = true;
    TMailPanelsPlan plan = PlanMailPanels(f);
    EXPECT_EQ(plan.Route, TMailPanelsRoute::Update);
    EXPECT_TRUE(plan.Show);
    EXPECT_EQ(plan.TryActOnChange, false);
    TOpenPanelsUpdate u = PlanUpdateOpenMailPanels(f);
    EXPECT_FALSE(u.ReadReadOnly);
    EXPECT_TRUE(u.ReadCanReply);
    // With W the reply is W's: R may no longer reply.
    f.WriteExists = true;
    u = PlanUpdateOpenMailPanels(f);
    EXPECT_FALSE(u.ReadCanReply);
    EXPECT_TRUE(u.WriteCanSend);

    // Another e-mail: the panels close and open for it.
    f.Active = Mail(6, "support");
    EXPECT_EQ(PlanMailPanels(f).Route, TMailPanelsRoute::Reopen);

    // A consultation in about a mail: like the mail, but never shown.
    TMailContactFacts consult = Call(5, ctConsultAgentIn);
    consult.OrigSourceType = QStringLiteral("emailserver");
    f.Active = consult;
    plan = PlanMailPanels(f);
    EXPECT_EQ(plan.Route, TMailPanelsRoute::Update);
    EXPECT_FALSE(plan.Show);
    // ... unless it is a work item: then it is any other contact.
    f.Active.WorkItem = true;
    EXPECT_EQ(PlanMailPanels(f).Route, TMailPanelsRoute::Close);

    // Compose mail needs sendMail and a sender account.
    f.Functions.SendMail = true;
    EXPECT_TRUE(PlanMailPanels(f).WriteMailEnabled);
    f.AnySender = false;
    EXPECT_FALSE(PlanMailPanels(f).WriteMailEnabled);
}

// An automatic answer opens the reply once the message is loaded: the flag is consumed once,
// and the reply opens only without W.
TEST(MailPanelRulesTest, AnAutomaticAnswerOpensTheReplyOnceLoaded)
{
    TMailPanelsFacts f = ReaderShowing(Mail(5, "support"), false);
    f.Active = Mail(5, "support");
    f.Functions.SendReplyMail = true;
    f.OpenReplySetting = f.AcceptEmailInitiated = true;
    EXPECT_FALSE(PlanUpdateOpenMailPanels(f).ConsumeAcceptEmailInitiated); // not loaded yet
    f.ReadMimeLoaded = true;
    TOpenPanelsUpdate u = PlanUpdateOpenMailPanels(f);
    EXPECT_TRUE(u.ConsumeAcceptEmailInitiated && u.OpenReply);
    f.WriteExists = true;
    u = PlanUpdateOpenMailPanels(f);
    EXPECT_TRUE(u.ConsumeAcceptEmailInitiated);
    EXPECT_FALSE(u.OpenReply);
    f.OpenReplySetting = false;
    EXPECT_FALSE(PlanUpdateOpenMailPanels(f).ConsumeAcceptEmailInitiated);
}

TEST(MailPanelRulesTest, AttachmentModeByTheWarningConfiguration)
{
    EXPECT_EQ(MailAttachmentMode(QStringLiteral("1")), amCanOpen);
    EXPECT_EQ(MailAttachmentMode(QStringLiteral("0")), amCanOpenWarned);
    EXPECT_EQ(MailAttachmentMode(QString()), amCanOpenWarned);
}

} // namespace

} // namespace MailPanelRulesTestFile
