// The dialer campaign panel as the program runs it: the entry's window (the real TMainFrm with the
// session's agent user, offscreen) logged in against the simulated contact-centre and application
// servers in this process. The server's states open the panel and drive it; its menu sends
// "connectDialer", its buttons "dialerConnectionVerified", answered by the contact-centre
// simulator's dialer with the next state.
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/campaigns/DialerCampaignFrame.h"
#include "agent/gui/main/MainForm.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "agent/model/ContactU.h"
#include "agent/session/QxUserU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcDialer.h"
#include "sim/ccserver/CcMessages.h"

#include "testsupport/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadDialerCampaignTestFile {

using namespace ixotest;

namespace
{

const QString Head = QStringLiteral("{[event~ok~\"F\"]~");

class VazadDialerCampaign : public TVazadWindowTest {
protected:
    void Start()
    {
        TVazadWindowTest::Start();
        // The animation moves only when a test ticks it.
        Frm->Timer(QStringLiteral("imgDialerCallingTimer"))->blockSignals(true);
    }
    // The dialer's state as it stands, applied by the window.
    void ApplyDialer()
    {
        ccsim::TCcState st = Sim.State(false);
        // ApplyState adds its own marker of the two.
        QStringList functions = *st.Functions;
        functions.removeAll(QStringLiteral("pauseAgent"));
        functions.removeAll(QStringLiteral("activateAgent"));
        ApplyState(st, functions);
    }
    // The server's service and domain status as the window asks for it (the dialer's campaigns).
    void AskDomainStatus() { Settle(); }
    // Logged in, the dialer's state applied and its campaigns asked for: the panel once its menu
    // holds Count items (null when it never did).
    TDialerCampaignFrm* OpenWithCampaigns(int Count = 3)
    {
        Start();
        ApplyDialer();
        TDialerCampaignFrm* d = Dialer();
        if (!d)
            return nullptr;
        AskDomainStatus();
        return waitFor([&] { return d->pmCampaigns->actions().size() == Count; }) ? d : nullptr;
    }
    // Connects to Name and confirms the line once the dialer asks: the panel shows the figures.
    bool ConnectAndConfirm(TDialerCampaignFrm* d, const QString& Name)
    {
        Item(Name)->trigger();
        if (!waitFor([&] { return d->btnDialerConnectionEst->isEnabled(); }))
            return false;
        d->btnDialerConnectionEst->click();
        return true;
    }
    TDialerCampaignFrm* Dialer() const
    {
        return dynamic_cast<TDialerCampaignFrm*>(
            Frm->PanelManager()->GetPanel(QStringLiteral("DialerCampaign"), false));
    }
    QStringList Menu() const
    {
        QStringList r;
        for (QAction* a : Dialer()->pmCampaigns->actions())
            r << a->objectName() + QLatin1Char('=') + a->text();
        return r;
    }
    QAction* Item(const QString& Name) const
    {
        for (QAction* a : Dialer()->pmCampaigns->actions())
            if (a->objectName() == Name)
                return a;
        return nullptr;
    }

    ccsim::TCcDialer Sim{Peers.Cc, Model};
};

// The whole path: the campaigns in the menu, connecting, confirming, the campaign's figures,
// disconnecting.
TEST_F(VazadDialerCampaign, ConnectsConfirmsShowsTheFiguresAndDisconnects)
{
    Sim.SetVerifyDelay(-1);
    Start();
    ApplyDialer();
    TDialerCampaignFrm* d = Dialer();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->bbtnSelectCamp->isEnabled());
    EXPECT_FALSE(d->pnlDialerConnecting->isVisibleTo(d));
    EXPECT_FALSE(d->pnlStatistics->isVisibleTo(d));
    AskDomainStatus();
    ASSERT_TRUE(waitFor([&] { return d->pmCampaigns->actions().size() == 3; }));
    // Sorted by name, the personal item last.
    EXPECT_EQ(Menu(),
              (QStringList{"Spring=Spring", "Winter=Winter", "xagent1=- Personal queue/waiting list -"}));

    Item(QStringLiteral("Spring"))->trigger();
    ASSERT_EQ(Received(QStringLiteral("connectDialer")).size(), 1u);
    EXPECT_EQ(Received(QStringLiteral("connectDialer"))[0].Field(QStringLiteral("domainName")), QStringLiteral("Spring"));
    ASSERT_TRUE(waitFor([&] { return d->pnlDialerConnecting->isVisibleTo(d); }));
    EXPECT_EQ(d->lblConnectCampName->text(), QStringLiteral("Spring"));
    EXPECT_TRUE(d->progressBarDialerConneting->isEnabled());
    EXPECT_FALSE(d->bbtnSelectCamp->isEnabled());
    EXPECT_FALSE(d->btnDialerConnectionEst->isEnabled());

    // The dialer has dialled the agent's line: the agent is asked to confirm.
    Sim.Verify();
    ASSERT_TRUE(waitFor([&] { return d->btnDialerConnectionEst->isEnabled(); }));
    EXPECT_TRUE(d->btnNoDialerConnection->isEnabled());
    EXPECT_FALSE(d->progressBarDialerConneting->isEnabled());
    EXPECT_TRUE(Sent(QStringLiteral("dialerConnectionVerified")).isEmpty());

    d->btnDialerConnectionEst->click();
    ASSERT_EQ(Sent(QStringLiteral("dialerConnectionVerified")).size(), 1);
    EXPECT_TRUE(
        Sent(QStringLiteral("dialerConnectionVerified")).value(0).contains(QStringLiteral("connected=true")));
    ASSERT_TRUE(waitFor([&] { return d->pnlStatistics->isVisibleTo(d); }));
    EXPECT_EQ(Sim.Phase(), ccsim::TCcDialer::TPhase::Connected);
    EXPECT_FALSE(d->pnlDialerConnecting->isVisibleTo(d));
    EXPECT_TRUE(waitFor([&] { return d->Caption() == QStringLiteral("Dialer campaign - Spring"); }))
        << d->Caption().toStdString();
    // The agent's figures of the campaign from the application server.
    EXPECT_EQ(d->lblCampCallsMadeValue->text(), QStringLiteral("5"));
    EXPECT_EQ(d->lblHitrateValue->text(), QStringLiteral("25.0% of 4"));
    EXPECT_EQ(d->lblErrandTimeCampCallsMadeValue->text(), QStringLiteral("00:30:00"));

    Sim.Disconnect();
    ASSERT_TRUE(waitFor([&] { return d->pnlDisconnectingDialer->isVisibleTo(d); }));
    EXPECT_FALSE(d->pnlStatistics->isVisibleTo(d));
    EXPECT_EQ(d->lblDisconnectCampName->text(), QStringLiteral("Spring"));
    d->btnDisconnected->click();
    ASSERT_EQ(Sent(QStringLiteral("dialerConnectionVerified")).size(), 2);
    EXPECT_TRUE(Sent(QStringLiteral("dialerConnectionVerified"))
                    .value(1)
                    .contains(QStringLiteral("connected=false")));
    ASSERT_TRUE(waitFor([&] { return d->bbtnSelectCamp->isEnabled(); }));
    EXPECT_FALSE(d->pnlDisconnectingDialer->isVisibleTo(d));
    EXPECT_TRUE(waitFor([&] { return d->Caption() == QStringLiteral("Dialer campaign - Not connected"); }))
        << d->Caption().toStdString();
}

// The personal item sends no domain name; the personal queue shows no statistics.
TEST_F(VazadDialerCampaign, ThePersonalQueueSendsNoDomainAndShowsNoFigures)
{
    // A status without the dialer service: only the personal item.
    Model.SetServiceDomains({{QStringLiteral("callIncPush"), {{QStringLiteral("d_support"), true}}}});
    TDialerCampaignFrm* d = OpenWithCampaigns(1);
    ASSERT_TRUE(d);
    EXPECT_EQ(Menu(), QStringList{"xagent1=- Personal queue/waiting list -"});
    Item(QStringLiteral("xagent1"))->trigger();
    ASSERT_EQ(Sent(QStringLiteral("connectDialer")).size(), 1);
    EXPECT_FALSE(Sent(QStringLiteral("connectDialer")).value(0).contains(QStringLiteral("domainName")))
        << Sent(QStringLiteral("connectDialer")).value(0).toStdString();
    ASSERT_TRUE(waitFor([&] { return d->btnDialerConnectionEst->isEnabled(); }));
    d->btnDialerConnectionEst->click();
    ASSERT_TRUE(waitFor([&] { return d->Caption() == QStringLiteral("Dialer campaign - Personal queue"); }));
    EXPECT_EQ(Sim.Phase(), ccsim::TCcDialer::TPhase::Connected);
    EXPECT_FALSE(d->pnlStatistics->isVisibleTo(d));
}

// With "auto_ok_dialer" on the verification is confirmed once the state is applied, no buttons.
TEST_F(VazadDialerCampaign, AutomaticConfirmationAfterTheStateIsApplied)
{
    Setting(QStringLiteral("auto_ok_dialer"), QStringLiteral("on"));
    TDialerCampaignFrm* d = OpenWithCampaigns();
    ASSERT_TRUE(d);
    // The dialer asks for the verification at once; the answer to the confirmation replaces that
    // state right away.
    Item(QStringLiteral("Winter"))->trigger();
    ASSERT_TRUE(waitFor([&] { return Sent(QStringLiteral("dialerConnectionVerified")).size() == 1; }));
    EXPECT_TRUE(
        Sent(QStringLiteral("dialerConnectionVerified")).value(0).contains(QStringLiteral("connected=true")));
    ASSERT_TRUE(waitFor([&] { return d->Caption() == QStringLiteral("Dialer campaign - Winter"); }));
    EXPECT_EQ(Sim.Phase(), ccsim::TCcDialer::TPhase::Connected);
    EXPECT_FALSE(d->btnDialerConnectionEst->isEnabled());
    EXPECT_EQ(Sent(QStringLiteral("dialerConnectionVerified")).size(), 1);
}

// A request the server refuses, or does not answer, is only logged (an unanswered one ends at the
// lock's time-out); the panel stays where it was.
TEST_F(VazadDialerCampaign, ARefusedOrUnansweredRequestIsOnlyLogged)
{
    TDialerCampaignFrm* d = OpenWithCampaigns();
    ASSERT_TRUE(d);
    for (const ccsim::TCcAnswerKind kind : {ccsim::TCcAnswerKind::Refuse, ccsim::TCcAnswerKind::Silence}) {
        SCOPED_TRACE(kind == ccsim::TCcAnswerKind::Refuse ? "refused" : "silence");
        Model.Script(QStringLiteral("connectDialer"), kind, QStringLiteral("notAllowed"), 1);
        const int before = int(Received(QStringLiteral("connectDialer")).size());
        Item(QStringLiteral("Winter"))->trigger();
        ASSERT_EQ(int(Received(QStringLiteral("connectDialer")).size()), before + 1);
        ASSERT_TRUE(Dialer());
        EXPECT_TRUE(d->bbtnSelectCamp->isEnabled());
        EXPECT_FALSE(d->pnlDialerConnecting->isVisibleTo(d));
        EXPECT_EQ(Sim.Phase(), ccsim::TCcDialer::TPhase::NotConnected);
        EXPECT_TRUE(Boxes.Texts().isEmpty()) << Boxes.Texts().join(QLatin1Char('\n')).toStdString();
    }
}

// The dialer's live figures ("campInfo") reach the panel through the main window; a message of no
// calls in progress stops the dialer-calling animation at its first frame, calls start it again.
TEST_F(VazadDialerCampaign, TheDialersLiveFiguresReachThePanelAndDriveTheCallingIcon)
{
    TDialerCampaignFrm* d = OpenWithCampaigns();
    ASSERT_TRUE(d);
    ASSERT_TRUE(ConnectAndConfirm(d, QStringLiteral("Spring")));
    ASSERT_TRUE(waitFor([&] { return d->pnlStatistics->isVisibleTo(d); }));
    TCurrentContactList* list = Frm->Agent()->CurrentContactList();
    ASSERT_TRUE(waitFor([&] { return list->DialerCallingContact() != nullptr; }));
    QTimer* timer = Frm->Timer(QStringLiteral("imgDialerCallingTimer"));
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(d->lblReadyAgentsValue->text(), QStringLiteral("0"));
    EXPECT_EQ(d->lblNumDialerCallsValue->text(), QStringLiteral("0"));
    Frm->RunTimer(QStringLiteral("imgDialerCallingTimer"));
    Frm->RunTimer(QStringLiteral("imgDialerCallingTimer"));
    ASSERT_EQ(Frm->DialerCallingFrame(), 2);

    Sim.CampInfo(0, 4);
    ASSERT_TRUE(waitFor([&] { return d->lblReadyAgentsValue->text() == QLatin1String("4"); }));
    EXPECT_EQ(d->lblNumDialerCallsValue->text(), QStringLiteral("0"));
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(Frm->DialerCallingFrame(), 0);

    Sim.CampInfo(12, 7);
    ASSERT_TRUE(waitFor([&] { return d->lblReadyAgentsValue->text() == QLatin1String("7"); }));
    EXPECT_EQ(d->lblNumDialerCallsValue->text(), QStringLiteral("12"));
    EXPECT_TRUE(timer->isActive());
    // Calls still in progress: the running animation goes on where it is.
    Frm->RunTimer(QStringLiteral("imgDialerCallingTimer"));
    Sim.CampInfo(9, 6);
    ASSERT_TRUE(waitFor([&] { return d->lblNumDialerCallsValue->text() == QLatin1String("9"); }));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(Frm->DialerCallingFrame(), 1);
}

// "Yes" to the dialer's returned notice connects the panel to the campaign it names: the
// selection button disabled, the campaign's name shown, "connectDialer" with its domain.
TEST_F(VazadDialerCampaign, YesToTheReturnedNoticeConnectsThePanelToThatCampaign)
{
    Sim.SetVerifyDelay(-1);
    TDialerCampaignFrm* d = OpenWithCampaigns();
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->bbtnSelectCamp->isEnabled());
    Peers.Cc.Send(Head + QStringLiteral("dialerAgentReturned=[(unLock=false~domainName=Winter)]}"));
    ASSERT_TRUE(waitFor([this] { return Frm->DialerAgentReturnedForm() != nullptr; }));
    TInformationFrm* form = Frm->DialerAgentReturnedForm();
    EXPECT_TRUE(form->Lines().contains(QStringLiteral("You have been returned to Dialer campaign.")))
        << form->Lines().toStdString();
    form->btnOk->click();
    ASSERT_TRUE(waitFor([&] { return Received(QStringLiteral("connectDialer")).size() == 1; }));
    EXPECT_EQ(Received(QStringLiteral("connectDialer"))[0].Field(QStringLiteral("domainName")), QStringLiteral("Winter"));
    EXPECT_EQ(Sim.Campaign(), QStringLiteral("Winter"));
    ASSERT_TRUE(waitFor([&] { return d->pnlDialerConnecting->isVisibleTo(d); }));
    EXPECT_FALSE(d->bbtnSelectCamp->isEnabled());
    EXPECT_EQ(d->lblConnectCampName->text(), QStringLiteral("Winter"));
    EXPECT_EQ(Frm->DialerAgentReturnedForm(), nullptr);
}

} // namespace

} // namespace VazadDialerCampaignTestFile
