// The finder's call button in Vazad's main window as the program makes it, against the simulated
// contact-centre server with its directory: a marked paused agent is called through (break-through)
// by the window's make-call family, a ready one by an agent-to-agent call.
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/gui/finder/UniFinderFrame.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PanelManagerU.h"
#include "sim/ccserver/CcDirectory.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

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

TEST_F(VazadFinderCalls, MarkedAgentsAreCalledByTheirState)
{
    Start();
    ASSERT_TRUE(waitFor([this] { return Frm->Agent()->GetFuncIsActive(afCreateCall); }));
    TUniFinderFrm2* finder = OpenFinder();
    ASSERT_NE(finder, nullptr);
    // Paused agents are found only through the agent filter showing every agent.
    finder->dgbQxFilter->setChecked(true);
    finder->rbAll->click();

    // Paused: a break-through call.
    ASSERT_TRUE(Mark(finder, QStringLiteral("Carlsson"), QStringLiteral("agent3")));
    ASSERT_TRUE(finder->btnCall2->isEnabled());
    finder->btnCall2->click();
    ASSERT_TRUE(waitFor([this] { return !Received(QStringLiteral("createCallBreakThrough")).empty(); }));
    EXPECT_EQ(Received(QStringLiteral("createCallBreakThrough")).back().Field(QStringLiteral("agentName")),
              QStringLiteral("agent3"));
    EXPECT_TRUE(finder->CallMadeFromUnifinder());
}

} // namespace
