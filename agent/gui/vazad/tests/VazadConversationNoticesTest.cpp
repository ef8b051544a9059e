// How Vazad's main window tells the agent of another agent's message, by where the conversations
// panel and the window are: the real window (offscreen) logged in against the simulated servers in
// this process, the messages sent by the contact-centre simulator.
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/gui/main/MainForm.h"
#include "agent/gui/mainpanels/ConversationFrame.h"
#include "agent/model/ConversationU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/ExHintU.h"
#include "gui/panels/PanelManagerU.h"
#include "platform/tray/TrayIcon.h"
#include "sim/ccserver/CcInstantMessages.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QTextEdit>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadConversationNoticesTestFile {

using namespace ixotest;

namespace {

class VazadConversationNotices : public TVazadWindowTest {
protected:
    TConversationFrm* Panel() const
    {
        return dynamic_cast<TConversationFrm*>(Frm->PanelManager()->GetPanel(QStringLiteral("Conversations"), false));
    }
    // Sends From's message Text and waits until the panel has told it (the entry is filed).
    void Message(const char* From, const char* First, const QString& Text)
    {
        const int before = Entries(From);
        Peers.Cc.Send(ccsim::InstantMessageText(QLatin1String(From), QLatin1String(First), QStringLiteral("Berg"),
                                                Text, false));
        ASSERT_TRUE(waitFor([&] { return Panel() && Entries(From) > before; })) << From;
    }
    int Entries(const char* From) const
    {
        auto* user = dynamic_cast<TAgentUser*>(Frm->Agent()->AgentUser());
        if (!user || !user->FIMConversations)
            return 0;
        TConversation* c = user->FIMConversations->Find(QLatin1String(From));
        return c ? c->Count() : 0;
    }
    int Unread(const char* From) const
    {
        auto* user = dynamic_cast<TAgentUser*>(Frm->Agent()->AgentUser());
        TConversation* c = user ? user->FIMConversations->Find(QLatin1String(From)) : nullptr;
        return c ? c->NumberOfUnreadEntries() : -1;
    }
};

// The notice follows the panel while the application is active: hidden behind its tab, the tab's
// signal; the list shown, the row's hint; the sender's conversation open, the entry rendered and
// read; another's open, the back button's signal. Minimised, the main window's balloon names the
// sender; the agent's own entry tells nothing.
TEST_F(VazadConversationNotices, TheNoticeFollowsThePanelAndTheWindow)
{
    Start();
    Frm->show();
    Frm->activateWindow();
    ASSERT_TRUE(waitFor([] { return QApplication::applicationState() == Qt::ApplicationActive; }));

    // No panel yet: registered behind its tab, which signals.
    Message("bob", "Bob", QStringLiteral("First"));
    TConversationFrm* p = Panel();
    EXPECT_TRUE(p->Hidden());
    EXPECT_EQ(p->LastNoticeKind(), 1);
    EXPECT_TRUE(p->Signals() & SignalBit(tsExclamation));
    EXPECT_EQ(Unread("bob"), 1);

    // Shown, in the list view: the row's hint.
    Frm->Action(QStringLiteral("actConversations"))->trigger();
    ASSERT_TRUE(waitFor([&] { return !p->Hidden(); }));
    Message("carl", "Carl", QStringLiteral("Coffee?"));
    EXPECT_EQ(p->LastNoticeKind(), 3);
    EXPECT_EQ(p->ListCount(), 2);
    EXPECT_TRUE(p->Hint()->Text().contains(QStringLiteral("Coffee?"))) << p->Hint()->Text().toStdString();

    // Bob's conversation open: his next entry is rendered and read at once.
    int bob = -1;
    for (int r = p->FirstDataRow(); r < p->FirstDataRow() + p->ListCount(); ++r)
        if (p->RowKey(r) == QLatin1String("bob"))
            bob = r;
    ASSERT_GE(bob, 0);
    p->OpenRow(bob);
    ASSERT_TRUE(p->OpenConversation());
    Message("bob", "Bob", QStringLiteral("Second"));
    EXPECT_EQ(p->LastNoticeKind(), 0);
    EXPECT_TRUE(p->reConversationLog->toPlainText().contains(QStringLiteral("Second")));
    EXPECT_EQ(Unread("bob"), 0);

    // Carl writes while Bob's is open: the back button signals, Bob's history is untouched.
    Message("carl", "Carl", QStringLiteral("Still there?"));
    EXPECT_EQ(p->LastNoticeKind(), 4);
    EXPECT_FALSE(p->reConversationLog->toPlainText().contains(QStringLiteral("Still there?")));
    EXPECT_EQ(Unread("carl"), 2);

    // Minimised: the main window's balloon under the sender's name.
    Frm->showMinimized();
    ASSERT_TRUE(waitFor([this] { return Frm->isMinimized(); }));
    Message("carl", "Carl", QStringLiteral("Hello?"));
    EXPECT_EQ(p->LastNoticeKind(), 2);
    ASSERT_TRUE(Frm->TrayIcon());
    EXPECT_EQ(Frm->TrayIcon()->BalloonTitle, QStringLiteral("Carl Berg"));
}

} // namespace

} // namespace VazadConversationNoticesTestFile
