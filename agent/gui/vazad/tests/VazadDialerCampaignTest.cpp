// The dialer campaign panel as the program runs it: the entry's window (the real TMainFrm with the
// session's agent user, offscreen) logged in against the simulated contact-centre and application
// servers in this process. The server's states open the panel and drive it; its menu sends
// "connectDialer", its buttons "dialerConnectionVerified", answered by the contact-centre
// simulator's handlers with the next state.
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/campaigns/DialerCampaignFrame.h"
#include "agent/gui/main/MainForm.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "agent/session/QxUserU.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcContactModel.h"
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

using namespace ixotest;

namespace
{

const QString Head = QStringLiteral("{[event~ok~\"F\"]~");

// A state of the agent logged in on the dialer service (the window keeps its panel only then).
ccsim::TCcState DialerState(const QStringList& Functions, std::optional<QString> DialerDomain, bool Unlock)
{
    ccsim::TCcState st;
    st.StateName = QStringLiteral("dialer");
    st.Unlock = Unlock;
    st.Functions = Functions;
    st.DialerDomain = DialerDomain;
    st.WorkLevel = QStringLiteral("queue");
    st.CustomWorkLevel = QStringLiteral("cwlQueue");
    st.ServiceLevels = {{QStringLiteral("callCampDialer"), QStringLiteral("true")}};
    return st;
}

class VazadDialerCampaign : public TVazadWindowTest {
protected:
    void Start()
    {
        TVazadWindowTest::Start();
        // The animation moves only when a test ticks it.
        Frm->Timer(QStringLiteral("imgDialerCallingTimer"))->blockSignals(true);
    }
    // A state with these functions, applied by the window.
    void Apply(const QStringList& Functions, std::optional<QString> DialerDomain = std::nullopt)
    {
        ApplyState(DialerState({}, DialerDomain, false), Functions);
    }
    // The server's service and domain status: the dialer service's campaigns, or none.
    void SendDomainStatus(bool WithDialer)
    {
        auto status = std::make_unique<TMetaList>(QStringLiteral("serviceDomainStatus"));
        auto head = std::make_unique<TKeyValueList>();
        head->SetAsBool(QStringLiteral("unLock"), false);
        status->SetAsKeyValueList(0, std::move(head));
        const auto service = [&](int Index, const QString& Name,
                                 std::initializer_list<std::pair<const char*, bool>> D) {
            auto domains = std::make_unique<TKeyValueList>();
            for (const auto& [n, on] : D)
                domains->SetAsBool(QLatin1String(n), on);
            auto list = std::make_unique<TMetaList>(Name);
            list->SetAsKeyValueList(0, std::move(domains));
            status->SetAsMetaList(Index, std::move(list));
        };
        service(1, QStringLiteral("callIncPush"), {{"d_support", true}});
        if (WithDialer)
            service(2, QStringLiteral("callCampDialer"), {{"Winter", false}, {"Spring", true}});
        Peers.Cc.Send(Head + status->APIText() + QLatin1Char('}'));
    }
    // Answers Identifier with an unlocking state granting Functions.
    void Answer(const QString& Identifier, QStringList Functions,
                std::optional<QString> DialerDomain = std::nullopt)
    {
        Peers.Cc.SetHandler(Identifier,
                            [Functions, DialerDomain](ccsim::TCcSession& S, const TVevodavevMsg&) {
                                S.Send(DialerState(Functions, DialerDomain, true).Text());
                            });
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
};

// The whole path: the campaigns in the menu, connecting, confirming, the campaign's figures,
// disconnecting.
TEST_F(VazadDialerCampaign, ConnectsConfirmsShowsTheFiguresAndDisconnects)
{
    Start();
    Apply({QStringLiteral("connectDialer")});
    TDialerCampaignFrm* d = Dialer();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->bbtnSelectCamp->isEnabled());
    EXPECT_FALSE(d->pnlDialerConnecting->isVisibleTo(d));
    EXPECT_FALSE(d->pnlStatistics->isVisibleTo(d));
    SendDomainStatus(true);
    ASSERT_TRUE(waitFor([&] { return d->pmCampaigns->actions().size() == 3; }));
    // Sorted by name, the personal item last.
    EXPECT_EQ(Menu(),
              (QStringList{"Spring=Spring", "Winter=Winter", "xagent1=- Personal queue/waiting list -"}));

    Answer(QStringLiteral("connectDialer"), {QStringLiteral("dialerConnecting")});
    Item(QStringLiteral("Spring"))->trigger();
    ASSERT_EQ(Sent(QStringLiteral("connectDialer")).size(), 1);
    EXPECT_TRUE(Sent(QStringLiteral("connectDialer")).value(0).contains(QStringLiteral("domainName=Spring")))
        << Sent(QStringLiteral("connectDialer")).value(0).toStdString();
    ASSERT_TRUE(waitFor([&] { return d->pnlDialerConnecting->isVisibleTo(d); }));
    EXPECT_EQ(d->lblConnectCampName->text(), QStringLiteral("Spring"));
    EXPECT_TRUE(d->progressBarDialerConneting->isEnabled());
    EXPECT_FALSE(d->bbtnSelectCamp->isEnabled());
    EXPECT_FALSE(d->btnDialerConnectionEst->isEnabled());

    Apply({QStringLiteral("verifyDialerConnection")});
    EXPECT_TRUE(d->btnDialerConnectionEst->isEnabled());
    EXPECT_TRUE(d->btnNoDialerConnection->isEnabled());
    EXPECT_FALSE(d->progressBarDialerConneting->isEnabled());
    EXPECT_TRUE(Sent(QStringLiteral("dialerConnectionVerified")).isEmpty());

    Answer(QStringLiteral("dialerConnectionVerified"),
           {QStringLiteral("showCampStat"), QStringLiteral("dialerCalling")}, QStringLiteral("Spring"));
    d->btnDialerConnectionEst->click();
    ASSERT_EQ(Sent(QStringLiteral("dialerConnectionVerified")).size(), 1);
    EXPECT_TRUE(
        Sent(QStringLiteral("dialerConnectionVerified")).value(0).contains(QStringLiteral("connected=true")));
    ASSERT_TRUE(waitFor([&] { return d->pnlStatistics->isVisibleTo(d); }));
    EXPECT_FALSE(d->pnlDialerConnecting->isVisibleTo(d));
    EXPECT_TRUE(waitFor([&] { return d->Caption() == QStringLiteral("Dialer campaign - Spring"); }))
        << d->Caption().toStdString();
    // The agent's figures of the campaign from the application server.
    EXPECT_EQ(d->lblCampCallsMadeValue->text(), QStringLiteral("5"));
    EXPECT_EQ(d->lblHitrateValue->text(), QStringLiteral("25.0% of 4"));
    EXPECT_EQ(d->lblErrandTimeCampCallsMadeValue->text(), QStringLiteral("00:30:00"));

    Apply({QStringLiteral("verifyDialerDisconnected")}, QStringLiteral("Spring"));
    EXPECT_TRUE(d->pnlDisconnectingDialer->isVisibleTo(d));
    EXPECT_FALSE(d->pnlStatistics->isVisibleTo(d));
    EXPECT_EQ(d->lblDisconnectCampName->text(), QStringLiteral("Spring"));
    Answer(QStringLiteral("dialerConnectionVerified"), {QStringLiteral("connectDialer")},
           QStringLiteral("notConnected"));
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
    Start();
    Apply({QStringLiteral("connectDialer")});
    TDialerCampaignFrm* d = Dialer();
    ASSERT_TRUE(d);
    // A status without the dialer service: only the personal item.
    SendDomainStatus(false);
    ASSERT_TRUE(waitFor([&] { return d->pmCampaigns->actions().size() == 1; }));
    EXPECT_EQ(Menu(), QStringList{"xagent1=- Personal queue/waiting list -"});
    Answer(QStringLiteral("connectDialer"), {QStringLiteral("showCampStat")}, QStringLiteral("undefined"));
    Item(QStringLiteral("xagent1"))->trigger();
    ASSERT_EQ(Sent(QStringLiteral("connectDialer")).size(), 1);
    EXPECT_FALSE(Sent(QStringLiteral("connectDialer")).value(0).contains(QStringLiteral("domainName")))
        << Sent(QStringLiteral("connectDialer")).value(0).toStdString();
    ASSERT_TRUE(waitFor([&] { return d->Caption() == QStringLiteral("Dialer campaign - Personal queue"); }));
    EXPECT_FALSE(d->pnlStatistics->isVisibleTo(d));
}

// With "auto_ok_dialer" on the verification is confirmed once the state is applied, no buttons.
TEST_F(VazadDialerCampaign, AutomaticConfirmationAfterTheStateIsApplied)
{
    Setting(QStringLiteral("auto_ok_dialer"), QStringLiteral("on"));
    Start();
    Apply({QStringLiteral("connectDialer")});
    ASSERT_TRUE(Dialer());
    Answer(QStringLiteral("dialerConnectionVerified"), {QStringLiteral("dialerCalling")});
    // The answer replaces the state at once: sent as is, not through Apply's marker.
    Peers.Cc.Send(DialerState({QStringLiteral("verifyDialerConnection")}, std::nullopt, false).Text());
    ASSERT_TRUE(waitFor([&] { return Sent(QStringLiteral("dialerConnectionVerified")).size() == 1; }));
    EXPECT_TRUE(
        Sent(QStringLiteral("dialerConnectionVerified")).value(0).contains(QStringLiteral("connected=true")));
    EXPECT_FALSE(Dialer()->btnDialerConnectionEst->isEnabled());
}

// A request the server does not answer is only logged (the wait ends at the lock's time-out).
TEST_F(VazadDialerCampaign, AnUnansweredRequestIsOnlyLogged)
{
    Start();
    Apply({QStringLiteral("connectDialer")});
    TDialerCampaignFrm* d = Dialer();
    ASSERT_TRUE(d);
    SendDomainStatus(true);
    ASSERT_TRUE(waitFor([&] { return d->pmCampaigns->actions().size() == 3; }));
    Peers.Cc.SetHandler(QStringLiteral("connectDialer"), [](ccsim::TCcSession&, const TVevodavevMsg&) {});
    Item(QStringLiteral("Winter"))->trigger();
    ASSERT_EQ(Sent(QStringLiteral("connectDialer")).size(), 1);
    EXPECT_TRUE(Dialer());
    EXPECT_TRUE(Boxes.Texts().isEmpty()) << Boxes.Texts().join(QLatin1Char('\n')).toStdString();
}

} // namespace
