// The work-level panel in the window: opened by its action, handed the window's states, and set
// again by the work-level data that answers its own request while OK waits.
#include "agent/gui/main/tests/MainFormHarness.h"

#include "agent/gui/sessionpanels/WorkLevelFrame.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormWorkLevelPanelTestFile {

using namespace mainformtest;

namespace {

QString FlagsState(const QString& Functions, const QString& Flags, bool Unlock)
{
    return H + QStringLiteral(R"(agentGUIState=[(stateName="ready"~unLock=%1)~funList=[<%2>]~)"
                              R"(workLevelData=[(%3)~(workLevel=queue~customWorkLevel="q")]]})")
                   .arg(Unlock ? "true" : "false", Functions, Flags);
}

QStringList Checked(const TWorkLevelFrm* Panel)
{
    QStringList r;
    for (QCheckBox* b : Panel->Boxes)
        if (b->isChecked())
            r << b->objectName();
    return r;
}

TEST_F(MainFormHarness, TheWorkLevelPanelFollowsTheWindowsStatesAndItsOwnAnswer)
{
    Frm->Levels = DemoLevels();
    // The queue level also has mail.
    Frm->Levels->WorkLevel(Frm->Levels->IndexOf(QStringLiteral("Queue")))->AddService(QStringLiteral("emailIncPush"), 1);
    Frm->Rights = {"use:callIncPush", "use:emailIncPush", "use:callIncPull"};
    Start();
    W.User->Functions = {QStringLiteral("logOnOffService"), QStringLiteral("callIncPush"), QStringLiteral("emailIncPush"),
                         QStringLiteral("callIncPull")};
    Server.Send(FlagsState(QStringLiteral("pauseAgent"), QStringLiteral("callIncPush=true"), false));
    ASSERT_TRUE(waitFor([this] { return Frm->CurrentWorkLevel() && Frm->CurrentWorkLevel()->DBName() == "q"; }));

    Frm->Action(QStringLiteral("actWorkLevel"))->OnExecute();
    QPointer<TWorkLevelFrm> panel = Frm->WorkLevelPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(Checked(panel), QStringList{QStringLiteral("cbCallIncPush")});
    EXPECT_TRUE(panel->Box(QStringLiteral("emailIncPush"))->font().bold());
    EXPECT_FALSE(panel->Box(QStringLiteral("callIncPull"))->font().bold());
    // Without the functions OK and the domain-state button are off; a state grants them.
    EXPECT_FALSE(panel->btnOk->isEnabled());
    EXPECT_FALSE(panel->btnDomainState->isEnabled());
    Server.Send(FlagsState(QStringLiteral("setWorkLevel~showDomainStatus"), QStringLiteral("callIncPush=true"), false));
    ASSERT_TRUE(waitFor([&] { return panel->btnOk->isEnabled(); }));
    EXPECT_TRUE(panel->btnDomainState->isEnabled());

    // Mail logged in: the level itself is requested. The answer logs in to the waiting list
    // instead, and reaches the open panel while OK waits.
    Server.On(QStringLiteral("setWorkLevel"), [](ccsim::TCcSession& S) {
        S.Send(FlagsState(QStringLiteral("setWorkLevel"), QStringLiteral("callIncPush=true~callIncPull=true"), true));
    });
    const int before = Server.Count(QStringLiteral("setWorkLevel"));
    QCheckBox* mail = panel->Box(QStringLiteral("emailIncPush"));
    QTest::mouseClick(mail, Qt::LeftButton, {}, QPoint(6, mail->height() / 2));
    QTest::mouseClick(panel->btnOk, Qt::LeftButton);
    EXPECT_EQ(Server.Count(QStringLiteral("setWorkLevel")), before + 1);
    ASSERT_TRUE(panel);
    EXPECT_EQ(Checked(panel), (QStringList{"cbCallIncPush", "cbCallIncPull"}));
    EXPECT_TRUE(Frm->ServiceOn(QStringLiteral("callIncPull")));
    EXPECT_TRUE(waitFor([this] { return !Frm->WorkLevelPanel(); }));
}

} // namespace

} // namespace MainFormWorkLevelPanelTestFile
