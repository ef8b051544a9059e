// The window's own requests answered by the simulated server's contact model, end to end over a
// real socket: the start's work level and a chosen one echoed back, the end of a wrap-up, the
// service/domain status and the log-out question, each ending the wait it was sent with.
#include "agent/gui/main/tests/MainFormHarness.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/link/EngineMessagesU.h"
#include "gui/panels/PanelManagerU.h"
#include "sim/ccserver/CcContactModel.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormModelAnswersTestFile {

using namespace ixotest;
using namespace mainformtest;

namespace {

// The login-specific queues panel (its issue builds it): counts the states it is handed.
class StatePanel : public TBasePanel, public IDomainStatePanel {
public:
    explicit StatePanel(TPanelManager* Owner) : TBasePanel(Owner) {}
    void Init() override {}
    void NewState(const MServiceDomainStatus&) override { ++States; }
    int States = 0;
};

class MainFormModelAnswers : public MainFormHarness {
protected:
    int Answered(const QString& Identifier) const
    {
        int n = 0;
        for (const ccsim::TCcRequest& r : Model.Received())
            n += r.Identifier == Identifier;
        return n;
    }
    bool Level(const char* Db) const { return Frm->CurrentWorkLevel() && Frm->CurrentWorkLevel()->DBName() == Db; }

    ccsim::TCcContactModel Model{Server};
};

TEST_F(MainFormModelAnswers, WorkLevelWrapupDomainsAndLogoutEndTheirWaits)
{
    Frm->Levels = DemoLevels();
    Frm->Rights = {"use:callIncPush", "use:callCampDialer"};
    Model.SetLogoutResult(QStringLiteral("lastAgent"));
    Start();
    ASSERT_TRUE(Frm->Initialized());
    // The start's request is answered too (its level is none of these): the answer must land
    // before the box's own wait, or that wait would end on it.
    ASSERT_TRUE(waitFor([this] { return Agent->GetFuncIsActive(afSetWorkLevel); }));
    EXPECT_EQ(Answered(QStringLiteral("setWorkLevel")), 1);

    // A chosen level comes back as the level in force with its services, inside the box's wait.
    Frm->FillWorkLevelCombo();
    QComboBox* box = Frm->WorkLevelBox();
    box->setCurrentIndex(box->findText("Lunch"));
    EXPECT_TRUE(Level("lunch"));
    EXPECT_FALSE(Frm->ServiceOn("callIncPush"));
    box->setCurrentIndex(box->findText("Queue"));
    EXPECT_TRUE(Level("q"));
    EXPECT_EQ(box->currentText(), "Queue");
    EXPECT_TRUE(Frm->ServiceOn("callIncPush"));
    EXPECT_TRUE(Frm->ServiceOn("callCampDialer")); // asked for as "personal"
    EXPECT_TRUE(box->isEnabled());

    // Wrap-up shows as such; its end takes the contact away and the agent is ready.
    ccsim::TCcContact wrapup;
    wrapup.ContactId = 7;
    wrapup.Status = QStringLiteral("wrapup");
    wrapup.Type = QStringLiteral("inbound");
    Model.SetContacts({wrapup});
    Model.SendState();
    ASSERT_TRUE(waitFor([this] { return Frm->StatusText().startsWith("Wrap-up"); })) << Frm->StatusText().toStdString();
    EXPECT_TRUE(Agent->GetFuncIsActive(afTerminateWrapup));
    EXPECT_TRUE(Agent->SendLockAndWait(std::make_unique<MTerminateWrapup>(7)));
    EXPECT_TRUE(Frm->StatusText().startsWith("Ready")) << Frm->StatusText().toStdString();
    EXPECT_EQ(Agent->CurrentContactList()->Count(), 0);
    EXPECT_FALSE(Agent->GetFuncIsActive(afTerminateWrapup));

    // The service/domain status reaches the window before the wait ends.
    auto* state = static_cast<StatePanel*>(Frm->PanelManager()->RegisterPanel(
        PanelClass<StatePanel>(), QStringLiteral("DomainState"), nullptr, ppRRBal, false));
    EXPECT_TRUE(Agent->SendLockAndWait(std::make_unique<MGetServiceDomainStatus>()));
    EXPECT_EQ(state->States, 1);

    // Closing asks, and the answer's word is the warning.
    Frm->close();
    ASSERT_TRUE(waitFor([this] { return W.App.Terminated(); }, std::chrono::milliseconds(15000)));
    EXPECT_EQ(Frm->Dialogs,
              QStringList{"There are contacts in queue or waiting list and you are the only agent left serving them."
                          "\r\n\r\nExit Ixo Vazad?"});
    // The agent is paused once: the close the answer brings goes on from the question already out.
    EXPECT_EQ(Answered(QStringLiteral("pauseAgent")), 1);
    EXPECT_EQ(Answered(QStringLiteral("logoutStatusRequest")), 1);
}

} // namespace

} // namespace MainFormModelAnswersTestFile
