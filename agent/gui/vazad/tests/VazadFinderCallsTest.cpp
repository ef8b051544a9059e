// The finder's call button in Vazad's main window as the program makes it, against the simulated
// contact-centre server with its directory: a marked paused agent is not called without the
// break-through function; Yes to the borrowed notice activates the agent.
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/gui/finder/UniFinderFrame.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PanelManagerU.h"
#include "sim/ccserver/CcDirectory.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadFinderCallsTestFile {

using namespace ixotest;

namespace
{

class VazadFinderCalls : public TVazadWindowTest {
protected:
    void SetUp() override
    {
        TVazadWindowTest::SetUp();
        Directory.SeedFixture();
        ccsim::TCcDirectorySettings s;
        s.EverySource = {QStringLiteral("agent")};
        Directory.SetSettings(s);
        Directory.Install(Peers.Cc);
    }
    TUniFinderFrm2* OpenFinder()
    {
        TFrmAction* action = Frm->Action(QStringLiteral("actUnifinder"));
        if (!action)
            return nullptr;
        action->Execute();
        return qobject_cast<TUniFinderFrm2*>(Frm->FindMainPanel(QStringLiteral("UniFinder")));
    }
    // Searches Text and marks the row of RecordId.
    bool Mark(TUniFinderFrm2* F, const QString& Text, const QString& RecordId)
    {
        F->sbfFind->setText(Text);
        F->pbnQuickFindClick();
        int row = -1;
        const bool found = waitFor([&] {
            for (int r = 1; r < F->qxgPersons->RowCount(); ++r)
                if (TPerson* p = F->RowPerson(r); p && p->RecordID() == RecordId) {
                    row = r;
                    return true;
                }
            return false;
        });
        if (!found)
            return false;
        F->SetResultSelectionHidden(false);
        F->qxgPersons->SelectRow(row);
        F->ResultSelectionChanged();
        F->UpdateButtons();
        return F->MarkedPerson() && F->MarkedPerson()->RecordID() == RecordId;
    }
    ccsim::TCcDirectory Directory;
};

TEST_F(VazadFinderCalls, APausedAgentIsNotCalledWithoutTheBreakThroughFunction)
{
    Start();
    ASSERT_TRUE(waitFor([this] { return Frm->Agent()->GetFuncIsActive(afCreateCall); }));
    TUniFinderFrm2* finder = OpenFinder();
    ASSERT_NE(finder, nullptr);
    // The agent filter showing every agent (a plain search finds paused agents too).
    finder->dgbQxFilter->setChecked(true);
    finder->rbAll->click();

    // The seeded agent user lacks "callBreakThrough": a paused agent (who cannot take a plain
    // call) cannot be called, and the button does nothing.
    ASSERT_TRUE(Mark(finder, QStringLiteral("Carlsson"), QStringLiteral("agent3")));
    ASSERT_FALSE(Frm->Agent()->GetFuncIsActive(afInitiateInquiry));
    EXPECT_FALSE(finder->btnCall2->isEnabled());
    EXPECT_EQ(finder->btnCall2->text(), QStringLiteral("Make call"));
    EXPECT_FALSE(TUniFinderFrm2::ClickIfUsable(finder->btnCall2));
    // A registered agent is never transferred to directly.
    EXPECT_FALSE(finder->btnDirectTransfer->isEnabled());
    Settle();
    EXPECT_TRUE(Received(QStringLiteral("createCallBreakThrough")).empty());
    EXPECT_TRUE(Received(QStringLiteral("createCall")).empty());
}

TEST_F(VazadFinderCalls, YesToTheBorrowedNoticeActivatesTheAgent)
{
    Start();
    Model.SetPaused(true);
    Model.SendState();
    ASSERT_TRUE(waitFor([this] { return Frm->Action(QStringLiteral("actActivate"))->isEnabled(); }));
    const QString borrowed = QStringLiteral(R"({[event~ok~"F"]~dialerAgentBorrowed=[(unLock=false~serviceName="Outbound")]})");
    Peers.Cc.Send(borrowed);
    ASSERT_TRUE(waitFor([this] { return Frm->DialerAgentBorrowedForm() != nullptr; }));
    TInformationFrm* form = Frm->DialerAgentBorrowedForm();
    EXPECT_EQ(form->btnOk->text(), QStringLiteral("Yes"));
    EXPECT_EQ(form->btnCancel->text(), QStringLiteral("No"));
    EXPECT_TRUE(form->Lines().contains(QStringLiteral("Would you like to activate?")));
    // A second notice while one is open opens nothing more.
    Peers.Cc.Send(borrowed);
    Settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(Frm->DialerAgentBorrowedForm(), form);
    const std::size_t before = Received(QStringLiteral("activateAgent")).size();
    form->btnOk->click();
    ASSERT_TRUE(waitFor([&] { return Received(QStringLiteral("activateAgent")).size() > before; }));
    EXPECT_EQ(Frm->DialerAgentBorrowedForm(), nullptr);
    EXPECT_EQ(Frm->DialerAgentReturnedForm(), nullptr);
}

} // namespace

} // namespace VazadFinderCallsTestFile
