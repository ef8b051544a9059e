// The automation members through the main window: a client on a private session bus calls the
// agent object; the request crosses to the GUI thread (this test's thread) and runs against the
// real window on the real agent object, whose requests go over a socket to the simulated
// contact-centre server.
#include "agent/gui/main/MainForm.h"

#include "agent/link/GuiPortU.h"
#include "agent/link/PortU.h"
#include "agent/automation/QxAgentCOMBusU.h"
#include "agent/automation/QxAgentCOMU.h"
#include "agent/automation/QxAgentTypeLibU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/automation/tests/PrivateBus.h"

#include "sim/ccserver/CcServer.h"

#include "platform/registry/tests/TempHives.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QThread>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormAutomationTestFile {

using namespace ixotest;
namespace tl = qxagenttypelib;

namespace {

const QString H = QStringLiteral(R"({[event~ok~"F"]~)");

QString State(const QString& Name, const QString& Functions, const QString& Status, bool Unlock)
{
    return H + QStringLiteral(R"(agentGUIState=[(stateName="%1"~unLock=%2)~funList=[<%3>])"
                              R"(~agentStatusData=[(agentStatus=%4~startStatusTimer=true~reason="")]]})")
                   .arg(Name, Unlock ? "true" : "false", Functions, Status);
}

// The window without the user's stored settings and the application server.
class TestMainFrm : public TMainFrm {
public:
    explicit TestMainFrm(const IQxClock& Clock) : TMainFrm(nullptr, Clock) {}

protected:
    bool LanguageWasReset() const override { return false; }
    void PostShowLoginMessage() override {}
    QPoint StoredPosition() const override { return QPoint(0, 0); }
    bool StoredMaximized() const override { return false; }
    void StorePosition(const QPoint&, bool) override {}
    void StoreQueueStatusOpen(bool) override {}
};

class MainFormAutomation : public ::testing::Test {
protected:
    MainFormAutomation() : Bus(Folder.path()) {}
    void SetUp() override
    {
        ASSERT_TRUE(Server.Listen());
        W.Telephony.Results = {QStringLiteral("server_based")};
        W.Telephony.OnServerBased = ServerBasedStartOn(Server);
        ASSERT_TRUE(Bus.Up());
        Connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(Bus.Address(), "frm-server"));
        AgentBus = new TAgentBus(Port, false);
        ASSERT_TRUE(AgentBus->Register(*Connection));
        AgentBus->moveToThread(&Automation);
        Automation.start();
        Client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(Bus.Address(), "frm-client"));

        TQxAgentFacades f = W.Facades();
        f.ConnectAndRegister = [](TQxAgent&) { return true; };
        f.Automation = &Port;
        Frm->FormCreate(f, Agent);
        ASSERT_TRUE(Frm->Initialized());
        Frm->show();
        Obj = Call("/TQxAgentCOM", tl::ClassFactory, "CreateInstance").arguments().value(0).value<QDBusObjectPath>().path();
        ASSERT_EQ(Obj, "/TQxAgentCOM/1");
    }
    void TearDown() override
    {
        EndThreadAndObject(Automation, AgentBus);
        Client.reset();
        QDBusConnection::disconnectFromBus("frm-client");
        Connection.reset();
        QDBusConnection::disconnectFromBus("frm-server");
        Frm.reset();
        SetQxAgent(nullptr);
        Agent.reset();
    }

    QDBusMessage Call(const QString& Path, const QString& Interface, const QString& Member, const QVariantList& Args = {})
    {
        return CallAndWait(*Client, Connection->baseService(), Path, Interface, Member, Args);
    }
    QVariant Member(const QString& Name, const QVariantList& Args = {})
    {
        const QDBusMessage r = Call(Obj, tl::IQxAgentCOM, Name, Args);
        return r.type() == QDBusMessage::ErrorMessage ? QVariant(r.errorName()) : r.arguments().value(0);
    }
    QVariant Property(const QString& Name)
    {
        const QDBusMessage r =
            Call(Obj, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {QString(tl::IQxAgentCOM), Name});
        return r.arguments().value(0).value<QDBusVariant>().variant();
    }

    TTempHives Hives;
    TempFolder Folder;
    TPrivateBus Bus;
    ccsim::TCcServer Server;
    FakeAgentWorld W;
    FakeClock Clock{1000000};
    TCOMPort Port{nullptr, nullptr, 60000};
    std::unique_ptr<QDBusConnection> Connection;
    std::unique_ptr<QDBusConnection> Client;
    QThread Automation;
    TAgentBus* AgentBus = nullptr;
    QString Obj;
    std::unique_ptr<TQxAgent> Agent;
    std::unique_ptr<TestMainFrm> Frm = std::make_unique<TestMainFrm>(Clock);
};

// mIdAddCallback, mIdActivate, mIdPause, mIdShowURL
constexpr int AddCallback = 0, Activate = 2, Pause = 10, ShowURL = 20;

TEST_F(MainFormAutomation, MembersReadAndRunTheWindowsActionsAndPauseAtTheServer)
{
    Server.On(QStringLiteral("pauseAgent"), [](ccsim::TCcSession& S) {
        S.Send(State("paused", "activateAgent~createCall", "paused", true));
    });
    Server.Send(State("ready", "pauseAgent~createCall", "ready", false));
    ASSERT_TRUE(waitFor([this] { return Frm->Action("actPause")->isEnabled(); }));
    EXPECT_EQ(Member("MethodEnabled", {Pause}), QVariant(true));
    EXPECT_EQ(Member("MethodEnabled", {Activate}), QVariant(false));
    EXPECT_EQ(Member("MethodEnabled", {ShowURL}), QVariant(true));
    EXPECT_EQ(Property("MainWinVisible"), QVariant(true));

    // The window's own pause, at the server; the answers follow the window's actions.
    EXPECT_EQ(Member("PauseAgent"), QVariant(true));
    EXPECT_EQ(Server.Count(QStringLiteral("pauseAgent")), 1);
    ASSERT_TRUE(waitFor([this] { return Frm->Action("actActivate")->isEnabled(); }));
    EXPECT_EQ(Member("MethodEnabled", {Pause}), QVariant(false));
    EXPECT_EQ(Member("MethodEnabled", {Activate}), QVariant(true));

    // An action the window changes outside a state message is answered as it is now.
    const bool before = Frm->Action("actScheduleNewContact")->isEnabled();
    EXPECT_EQ(Member("MethodEnabled", {AddCallback}), QVariant(before));
    Frm->Action("actScheduleNewContact")->setEnabled(!before);
    EXPECT_EQ(Member("MethodEnabled", {AddCallback}), QVariant(!before));

    Frm->hide();
    EXPECT_EQ(Property("MainWinVisible"), QVariant(false));
}

TEST_F(MainFormAutomation, TheWindowTakesItsAgentBackFromThePortWhenItGoes)
{
    Frm.reset();
    // No agent behind the port: the member is refused at once, not left waiting.
    EXPECT_NE(Member("MethodEnabled", {ShowURL}), QVariant(true));
}

} // namespace

} // namespace MainFormAutomationTestFile
