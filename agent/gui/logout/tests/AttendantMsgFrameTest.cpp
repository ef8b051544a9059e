// The activity panel in a panel manager: the list by work level, the inactivity note, Return and
// Escape only while the focus is inside, the request sent, and a state message that closes the
// panel while its request waits.
#include "agent/gui/logout/AttendantMsgFrame.h"

#include "agent/gui/logout/AttendantMsgDurationFrame.h"
#include "agent/gui/logout/tests/FakeAttendantHost.h"

#include "gui/panels/PanelManagerU.h"
#include "testsupport/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace AttendantMsgFrameTestFile {

using namespace ixotest;

namespace {

// A window with a panel manager and, beside it, a line edit outside the panel, so that tests can
// move the focus into and out of the panel. Each test starts with a panel filled at queue level.
class ActivityPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Lunch has the one inactivity delay, 15 minutes, and so brings up the note. Gone home
        // isn't allowed at queue level and must be missing from the list.
        Host.Add(1, QStringLiteral("Lunch"), true, false, QStringLiteral("fixed"), QStringLiteral("minute"), 30, 15);
        Host.Add(2, QStringLiteral("Meeting"), true, true, QStringLiteral("fixed"), QStringLiteral("hour"), 2);
        Host.Add(3, QStringLiteral("Gone home"), false, true, QStringLiteral("unlimited"), QStringLiteral("day"), 1);
        // Stored before the panel is registered, since the panel is expected to come up with this
        // height.
        Host.Heights[QStringLiteral("AttendantMsg")] = 140;
        Window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(Window.get());
        Outside = new QLineEdit;
        layout->addWidget(Outside);
        Mgr = new TPanelManager;
        layout->addWidget(Mgr);
        Window->resize(600, 600);
        Mgr->Initialize(1);
        Window->show();
        Panel = static_cast<TAttendantMsgFrm*>(
            Mgr->RegisterPanel(PanelClass<TAttendantMsgFrm>(), QStringLiteral("AttendantMsg"), nullptr, ppRRBal, true));
        ASSERT_TRUE(Panel);
        Panel->UpdateFrame();
    }
    // The window owns the manager, so the widgets go while the host is still registered.
    void TearDown() override { Window.reset(); }
    QStringList Items() const
    {
        QStringList l;
        for (int i = 0; i < Panel->cbAttendantMsgType->count(); ++i)
            l << Panel->cbAttendantMsgType->itemText(i);
        return l;
    }
    // Waits until the manager no longer finds the panel, because closing may finish a little later
    // in the event loop.
    bool Gone() { return waitFor([this] { return !Mgr->GetPanel(QStringLiteral("AttendantMsg"), false); }); }
    // Focus and key events need an active window, so tests that type call this first.
    void Activate()
    {
        QApplication::setActiveWindow(Window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }

    FakeAttendantHost Host;
    std::unique_ptr<QWidget> Window;
    QLineEdit* Outside = nullptr;
    TPanelManager* Mgr = nullptr;
    TAttendantMsgFrm* Panel = nullptr;
};

TEST_F(ActivityPanel, ListFollowsTheWorkLevelAndShowsTheNote)
{
    EXPECT_TRUE(waitFor([this] { return Panel->Caption() == QStringLiteral("Activity"); }));
    EXPECT_EQ(Panel->DesiredHeight(), 140);
    EXPECT_EQ(Panel->edtComment->maxLength(), 512);
    // Meeting and Lunch are allowed at queue level. The first one is selected without any running
    // activity, and its unit, minutes, shows in the duration frame.
    EXPECT_EQ(Items(), (QStringList{QStringLiteral("Lunch"), QStringLiteral("Meeting")}));
    EXPECT_EQ(Panel->cbAttendantMsgType->currentText(), QStringLiteral("Lunch"));
    EXPECT_FALSE(Panel->lblInactivityLogoutNote->isHidden());
    EXPECT_EQ(Panel->lblInactivityLogoutNote->text(), QStringLiteral("Note: the inactivity logout time for Lunch is 15 minutes"));
    EXPECT_EQ(Panel->attMsgDurationFrm->TimeUnit(), tuMinute);
    EXPECT_TRUE(Panel->btnOk->isEnabled());

    Panel->cbAttendantMsgType->setCurrentIndex(1);
    // Selecting by code doesn't count as a choice by the agent, so the handler is called directly.
    // Meeting has no delay, and the note must go.
    Panel->cbAttendantMsgTypeChange();
    EXPECT_TRUE(Panel->lblInactivityLogoutNote->isHidden());

    // Add grants no permission for inquiry calls, so this level empties the list; the frame then
    // falls back to unlimited and OK is disabled.
    Host.WorkLevel = wlInquiry;
    Panel->UpdateFrame();
    EXPECT_TRUE(Items().isEmpty());
    EXPECT_TRUE(Panel->attMsgDurationFrm->UnlimitedChecked());
    EXPECT_FALSE(Panel->btnOk->isEnabled());
}

TEST_F(ActivityPanel, CurrentActivityIsShown)
{
    // The running activity is set before the update that reads it. Its stop time must win over
    // Meeting's own 2 hours, and its comment fills the field.
    Host.SetCurrent(QStringLiteral("Meeting"), QStringLiteral("2026-03-10 16:00:00"), QStringLiteral("room 4"));
    Panel->UpdateFrame();
    EXPECT_EQ(Panel->cbAttendantMsgType->currentText(), QStringLiteral("Meeting"));
    EXPECT_TRUE(Panel->attMsgDurationFrm->StopTimeChecked());
    EXPECT_EQ(Panel->attMsgDurationFrm->StopTime(), QStringLiteral("2026-03-10 16:00:00"));
    EXPECT_EQ(Panel->edtComment->text(), QStringLiteral("room 4"));
}

TEST_F(ActivityPanel, ReturnSendsAndClosesOnlyWithTheFocusInside)
{
    Activate();
    Outside->setFocus();
    // Both keys go to a field of the same window but outside the panel. They must neither send a
    // request nor close it.
    QTest::keyClick(Outside, Qt::Key_Return);
    QTest::keyClick(Outside, Qt::Key_Escape);
    EXPECT_TRUE(Host.Sent.isEmpty());
    EXPECT_TRUE(Mgr->GetPanel(QStringLiteral("AttendantMsg"), false));

    Panel->edtComment->setFocus();
    QTest::keyClicks(Panel->edtComment, QStringLiteral("back at two"));
    QTest::keyClick(Panel->edtComment, Qt::Key_Return);
    ASSERT_EQ(Host.Sent.size(), 1);
    // Lunch's own 30 minutes are sent unchanged, as a duration with its unit and not as a stop
    // time.
    EXPECT_TRUE(Host.Sent[0].contains(QStringLiteral("setAttendantMsg=[(type=1~comment=\"back at two\"~duration=30~durationUnit=minute)]")))
        << Host.Sent[0].toStdString();
    EXPECT_TRUE(Gone());
}

TEST_F(ActivityPanel, EscapeCancelsAndReturnIsIgnoredWhileOkIsDisabled)
{
    Activate();
    // Return must obey the state of the button: with OK disabled it sends nothing, while Escape
    // still closes the panel, also without a request.
    Panel->EnableBtnOk(false);
    Panel->edtComment->setFocus();
    QTest::keyClick(Panel->edtComment, Qt::Key_Return);
    EXPECT_TRUE(Host.Sent.isEmpty());
    QTest::keyClick(Panel->edtComment, Qt::Key_Escape);
    EXPECT_TRUE(Gone());
    EXPECT_TRUE(Host.Sent.isEmpty());
}

// The panel is destroyed inside its own btnOkClick, while the request waits. After the send that
// method must not touch the panel's members unless it has checked that the panel still exists.
TEST_F(ActivityPanel, AStateThatClosesThePanelDuringTheWait)
{
    QPointer<TAttendantMsgFrm> panel(Panel);
    Host.Send = [this](std::unique_ptr<TQxMessage>) {
        // The main window drops the panel while handling a state message inside the wait.
        Mgr->UnregisterPanel(QStringLiteral("AttendantMsg"));
        // Deferred deletion would normally wait for the event loop; forcing it here destroys the
        // panel before the send returns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    };
    Panel->btnOkClick();
    // The guarded pointer is null once the panel is deleted, which proves that the deletion took
    // place within the call.
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(Host.Sent.size(), 1);
}

TEST_F(ActivityPanel, DesiredHeightIsKeptWhenTheSettingIsOn)
{
    // With this setting on, closing the panel must write its height back to the host: 180 replaces
    // the 140 from SetUp.
    Host.Settings[QStringLiteral("auto_min_supfunc")] = QStringLiteral("on");
    Panel->SetDesiredHeight(180);
    Mgr->UnregisterPanel(QStringLiteral("AttendantMsg"));
    EXPECT_TRUE(Gone());
    EXPECT_EQ(Host.Heights.value(QStringLiteral("AttendantMsg")), 180);
}

} // namespace

} // namespace AttendantMsgFrameTestFile
