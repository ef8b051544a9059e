// The queue-status window and VIP announcements as Vazad's window shows them, logged in against the
// simulated contact-centre and application servers (the queue window reads its rows from the
// latter): a VIP announcement rings, brings the window up with the queue window beside it and its
// domain's row blinking, and its dialog's Yes asks the server for the contact; the dialog by
// distribution and type, closed by a removal without a word to the server; Ctrl+Q, Shift+Ctrl+Q and
// the queue button's pictures; the queue window as the first show restores it.
//
// Sounds and the foreground switch are recorded (the machine has neither a sound card nor a window
// manager that would tell).
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/main/VipContactAnnounceForm.h"
#include "agent/gui/sessionpanels/QueueStatusForm.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/AgentDomainsU.h"
#include "agent/session/QxUserU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/OSAPIU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/gui/ForegroundWindowU.h"
#include "platform/registry/tests/TempHives.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/sound/SoundScheme.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcMessages.h"
#include "sim/ccserver/CcWaitingLists.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadWaitingListsTestFile {

using namespace ixotest;

namespace {

class VazadWaitingLists : public TVazadWindowTest {
protected:
    void SetUp() override
    {
        TVazadWindowTest::SetUp();
        EnsureUserSoundScheme();
        QFile vip(Folder.path(QStringLiteral("vip.wav")));
        ASSERT_TRUE(vip.open(QIODevice::WriteOnly));
        vip.write("RIFF");
    }
    void TearDown() override
    {
        Close();
        SetForegroundWindowImpl(nullptr);
        SetSoundPlayer(nullptr);
        TVazadWindowTest::TearDown();
    }
    void Start()
    {
        TVazadWindowTest::Start();
        SetSoundPlayer(&Sounds);
        SetForegroundWindowImpl(&Foreground);
        // The VIP sound as the user chose it.
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\AppEvents\\Schemes\\Apps\\Vazad\\BriskoVIP\\.Current"), true));
        reg.WriteString(QString(), Folder.path(QStringLiteral("vip.wav")));
    }
    int VipSounds() const { return int(Sounds.Played().count(Folder.path(QStringLiteral("vip.wav")))); }
    void Key(int Key, Qt::KeyboardModifiers Mods)
    {
        QKeyEvent press(QEvent::KeyPress, Key, Mods);
        QApplication::sendEvent(Frm->MainButton(3), &press);
    }
    QToolButton* QueueButton() const { return Frm->findChild<QToolButton*>(QStringLiteral("btnQueueStat")); }

    TRecordingSoundPlayer Sounds;
    TRecordingForegroundWindow Foreground;
};

TEST_F(VazadWaitingLists, AVipInAQueueRingsShowsItBlinkingAndYesAsksTheServerForIt)
{
    Right(QStringLiteral("parkCall"));
    Start();
    // An active call the agent may park.
    ccsim::TCcState s;
    s.StateName = QStringLiteral("talking");
    s.Functions = QStringList{QStringLiteral("parkContact")};
    s.WithContactList = true;
    s.Contacts = {ccsim::TCcContact{11, QStringLiteral("active"), QStringLiteral("inbound")}};
    Peers.Cc.Send(s.Text());
    ASSERT_TRUE(waitFor([&] { return Frm->Action(QStringLiteral("actPark"))->isEnabled(); }));
    Frm->showMinimized();
    Foreground.Calls.clear();

    Peers.Cc.Send(ccsim::VipContactsText({QStringLiteral("d_support"), QStringLiteral("push"), 2, QString()}, true));
    ASSERT_TRUE(waitFor([&] { return Frm->VipAnnounceForm() != nullptr; }));
    EXPECT_EQ(VipSounds(), 1);
    EXPECT_FALSE(Frm->isMinimized());
    EXPECT_FALSE(Foreground.Calls.empty());
    TQueueFrm* queue = Frm->QueueStatusFrm();
    ASSERT_TRUE(queue);
    EXPECT_TRUE(queue->isVisible());
    EXPECT_EQ(QueueButton()->defaultAction(), Frm->Action(QStringLiteral("actHideQStatus")));
    // The domain's row wants attention: it blinks.
    TAgentDomain* support = queue->GetAgentDomain(QStringLiteral("d_support"));
    ASSERT_TRUE(support);
    EXPECT_TRUE(support->WantsAttention());
    EXPECT_EQ(support->ContactsInDomain(), 2);
    EXPECT_TRUE(queue->tmrBlink->isActive());

    QPointer<TVipContactAnnounceFrm> vip = Frm->VipAnnounceForm();
    EXPECT_TRUE(vip->isVisible());
    EXPECT_EQ(vip->Lines(), QStringLiteral("There are contacts in priority queues that need your help!\n"
                                           "Would you like to park the current contact to be able to help?"));
    EXPECT_FALSE(vip->btnOk->isHidden());
    EXPECT_EQ(vip->btnOk->text(), QStringLiteral("Yes"));
    EXPECT_EQ(vip->btnCancel->text(), QStringLiteral("No"));
    EXPECT_EQ(vip->btnTabStopStealer->focusPolicy(), Qt::TabFocus);
    vip->btnOk->click();
    EXPECT_FALSE(Frm->VipAnnounceForm());
    EXPECT_TRUE(Peers.Cc.WaitForCount(QStringLiteral("askForVIPContact"), 1));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vip.isNull());
}

TEST_F(VazadWaitingLists, TheVipDialogByDistributionAndTypeAndARemovalClosesItSendingNothing)
{
    Start();
    const struct {
        const char* Distribution;
        const char* Type;
        bool Dialog;
        const char* Text;
    } rows[] = {
        {"pull", "dialogue", true, "There are contacts in priority waiting lists that need your help!"},
        {"push", "", true, "There are contacts in priority queues that need your help!"},
        {"push", "blink", false, ""},
    };
    int vips = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Distribution + std::string(" ") + r.Type);
        Peers.Cc.Send(ccsim::VipContactsText(
            {QStringLiteral("d_support"), QLatin1String(r.Distribution), 1, QLatin1String(r.Type)}, true));
        ++vips;
        ASSERT_TRUE(waitFor([&] { return VipSounds() == vips; }));
        // Every announcement shows the queue window, with or without a dialog.
        ASSERT_TRUE(Frm->QueueStatusFrm());
        EXPECT_TRUE(Frm->QueueStatusFrm()->isVisible());
        EXPECT_TRUE(Frm->QueueStatusFrm()->GetAgentDomain(QStringLiteral("d_support"))->WantsAttention());
        TVipContactAnnounceFrm* vip = Frm->VipAnnounceForm();
        ASSERT_EQ(vip != nullptr, r.Dialog);
        if (vip) {
            // No parking now: the dialog only tells.
            EXPECT_EQ(vip->Lines(), QLatin1String(r.Text));
            EXPECT_TRUE(vip->btnOk->isHidden());
            EXPECT_EQ(vip->btnCancel->text(), QStringLiteral("OK"));
        }
        QPointer<TVipContactAnnounceFrm> gone = vip;
        Peers.Cc.Send(ccsim::VipContactsText(
            {QStringLiteral("d_support"), QLatin1String(r.Distribution), 0, QLatin1String(r.Type)}, false));
        ASSERT_TRUE(waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return gone.isNull() && !Frm->QueueStatusFrm()->GetAgentDomain(QStringLiteral("d_support"))->IsAnnounced();
        }));
        EXPECT_FALSE(Frm->VipAnnounceForm());
        // A removal rings nothing.
        EXPECT_EQ(VipSounds(), vips);
    }
    Settle();
    EXPECT_EQ(Peers.Cc.Count(QStringLiteral("askForVIPContact")), 0);
}

TEST_F(VazadWaitingLists, CtrlQShowsTheQueueWindowShiftCtrlQHidesItAndTheButtonFollows)
{
    Setting(QStringLiteral("always_on_top"), QStringLiteral("on"));
    Setting(QStringLiteral("queueStatusFrequency"), QStringLiteral("10"));
    Start();
    QToolButton* button = QueueButton();
    ASSERT_TRUE(button);
    TFrmAction* show = Frm->Action(QStringLiteral("actShowQStatus"));
    TFrmAction* hide = Frm->Action(QStringLiteral("actHideQStatus"));
    EXPECT_EQ(button->defaultAction(), show);
    EXPECT_FALSE(Frm->QStatusOn());
    Key(Qt::Key_Q, Qt::ControlModifier);
    QPointer<TQueueFrm> queue = Frm->QueueStatusFrm();
    ASSERT_TRUE(queue);
    EXPECT_TRUE(queue->isVisible());
    // Shown with its rows read at once, the refresh timer running again; above other windows.
    EXPECT_TRUE(queue->GetAgentDomain(QStringLiteral("d_support")));
    EXPECT_TRUE(queue->RefreshDomainStatusTimer->isActive());
    EXPECT_EQ(queue->RefreshDomainStatusTimer->interval(), 10000);
    EXPECT_TRUE(queue->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(button->defaultAction(), hide);
    EXPECT_TRUE(hide->isEnabled());
    EXPECT_EQ(button->icon().cacheKey(), hide->icon().cacheKey());
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Hide queue status"));
    Key(Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(queue->isVisible());
    EXPECT_TRUE(Frm->QStatusOn());
    EXPECT_EQ(button->defaultAction(), show);
    EXPECT_EQ(button->icon().cacheKey(), show->icon().cacheKey());
    EXPECT_EQ(button->accessibleName(), QStringLiteral("View queue status"));
    EXPECT_FALSE(hide->isEnabled());
    // The button runs "show" again; the window's close frees it and the button shows "show".
    button->click();
    EXPECT_TRUE(queue->isVisible());
    EXPECT_EQ(button->defaultAction(), hide);
    queue->close();
    EXPECT_FALSE(Frm->QStatusOn());
    EXPECT_EQ(button->defaultAction(), show);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(queue.isNull());
}

struct RestoreRow {
    const char* Name;
    bool StoredOpen;
    bool TrayInfo;
    bool Exists, Visible;
};
// ctest lists a row by its name.
[[maybe_unused]] void PrintTo(const RestoreRow& Row, std::ostream* Out) { *Out << Row.Name; }

class VazadQueueRestore : public VazadWaitingLists, public ::testing::WithParamInterface<RestoreRow> {};

TEST_P(VazadQueueRestore, TheFirstShowRestoresTheQueueWindow)
{
    const RestoreRow& r = GetParam();
    TAgentRegistry().SetQueueStatusOpen(r.StoredOpen);
    Setting(QStringLiteral("tray_q_info"), r.TrayInfo ? QStringLiteral("on") : QStringLiteral("off"));
    Start();
    EXPECT_EQ(Frm->QStatusOn(), r.Exists);
    if (r.Exists) {
        EXPECT_EQ(Frm->QueueStatusFrm()->isVisible(), r.Visible);
        EXPECT_EQ(QueueButton()->defaultAction(),
                  Frm->Action(r.Visible ? QStringLiteral("actHideQStatus") : QStringLiteral("actShowQStatus")));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, VazadQueueRestore,
                         ::testing::Values(RestoreRow{"StoredOpen", true, false, true, true},
                                           RestoreRow{"StoredOpenWithTray", true, true, true, true},
                                           RestoreRow{"TrayInfoOnly", false, true, true, false},
                                           RestoreRow{"Neither", false, false, false, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace

} // namespace VazadWaitingListsTestFile
