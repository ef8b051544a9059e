// Vazad's start with the headless shell and the session's agent user against the simulated servers'
// seeded agents: the pop agent's client settings as the start and the state handling read them,
// states with a pop that the server sends while the window is still being made, and every
// outcome of the application server's registration.
#include "agent/gui/vazad/HeadlessShellU.h"
#include "agent/gui/vazad/tests/VazadPeers.h"

#include "agent/core/QxAgentU.h"
#include "agent/session/QxUserU.h"
#include "agent/core/testsupport/FakeQxAgent.h"

#include "QxCommon/LogU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcMessages.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadSeededAgentTestFile {

using namespace ixotest;

namespace {

// A state for contact 5, an incoming call from the interactive voice response, with what the
// interaction view, the guide and the portal look at.
QString StateText(const QString& Name, const QString& PopEvent)
{
    ccsim::TCcState s;
    s.StateName = Name;
    s.Functions = QStringList{QStringLiteral("acceptIncCall")};
    s.WithContactList = true;
    ccsim::TCcContact c;
    c.ContactId = 5;
    c.Data = {{QStringLiteral("media"), QStringLiteral("call")},
              {QStringLiteral("direction"), QStringLiteral("incoming")},
              {QStringLiteral("ivSearchKey"), QStringLiteral("customerNo")},
              {QStringLiteral("ivSearchValue"), QStringLiteral("4711")},
              {QStringLiteral("informationPop"), QStringLiteral("1")}};
    s.Contacts.push_back(c);
    if (!PopEvent.isEmpty()) {
        s.PopEvent = PopEvent;
        s.PopContactId = 5;
    }
    return s.Text();
}

class VazadSeededAgent : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Peers.Start(Folder));
        for (const char* user : {"pop1", "expired1", "locked1"})
            Peers.Cc.AddUser({QLatin1String(user), QStringLiteral("secret")});
        Telephony.Results = {QStringLiteral("ok")};
        Telephony.ServerPort = Peers.Cc.Port();
    }
    void TearDown() override
    {
        Shell.reset();
        TQxUser::SetProgramParameters(std::nullopt);
    }

    // Starts the shell for User; the screen popper and its registration are the recording ones
    // (no Vistrel runs), Adjust changes more.
    void Start(const QString& User, const std::function<void(TQxAgentFacades&)>& Adjust = {})
    {
        TQxUser::SetProgramParameters(QStringList{"-autoregister", "-l", User, "-p", "secret", "-e", "1001"});
        THeadlessShell::TOptions o;
        o.Out = [this](const QString& Line) { Lines << Line; };
        o.Telephony = &Telephony;
        o.AdjustFacades = [this, Adjust](TQxAgentFacades& F) {
            F.PopperFactory = Fakes.Facades().PopperFactory;
            F.PopRegistration = &Fakes.Registration;
            if (Adjust)
                Adjust(F);
        };
        Shell = std::make_unique<THeadlessShell>(std::move(o));
        Shell->Create();
    }
    QString Out() const { return Lines.join(QLatin1Char('\n')); }

    TTempHives Hives;
    TempFolder Runtime;
    ScopedEnv RuntimeEnv{"XDG_RUNTIME_DIR", Runtime.path().toUtf8()};
    TempFolder Folder;
    TQxMasterLogger Master{QStringLiteral("Vazad")};
    TVazadPeers Peers;
    FakeAgentWorld Fakes;
    FakeTelephonyStart Telephony{Fakes.J};
    QStringList Lines;
    std::unique_ptr<THeadlessShell> Shell;
};

// The pop agent's settings come from the application server through the agent user: a pop
// setting on makes the start check the pop class and initialise the popper, and each pop moment
// does what its settings say (the window here is the recording one, whose actions are enabled).
TEST_F(VazadSeededAgent, ThePopAgentsSettingsDriveTheStartAndEachPopMoment)
{
    Fakes.Registration.Registered = false;
    Start(QStringLiteral("pop1"), [this](TQxAgentFacades& F) {
        F.MainFrm = &Fakes.Main;
        F.Application = &Fakes.App;
    });
    ASSERT_TRUE(Fakes.J.With("app: Terminate").isEmpty()) << Out().toStdString();
    ASSERT_TRUE(Lines.contains("start: logged in as pop1")) << Out().toStdString();
    EXPECT_EQ(Fakes.J.With("registration: "), (QStringList{"registration: check", "registration: run"}));
    EXPECT_EQ(Fakes.J.With("popper: Init").size(), 1);
    EXPECT_TRUE(Peers.Cc.WaitForCount(QStringLiteral("setPreferredTerminal"), 1));

    struct TStep {
        const char* Event;
        QStringList Effects;
    };
    const TStep steps[] = {
        {"afterNormalAccept",
         {"popper: Pop Treat popEvent=afterNormalAccept", "main: Execute InteractionView tag 1",
          "main: Execute InfoGuide tag 0", "main: ShowPortal 7"}},
        {"beforeNormalAccept", {}},
        {"contactActivated", {"popper: Pop Treat popEvent=contactActivated"}},
        {"endOfContact", {}},
        {"afterContact", {"app: Minimize"}},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Event);
        const QString event = QLatin1String(step.Event);
        const int from = Fakes.J.Lines().size();
        Peers.Cc.Send(StateText(event, event));
        ASSERT_TRUE(waitFor([&] { return Fakes.J.Lines().mid(from).contains(QStringLiteral("main: SetState ") + event); }));
        QStringList effects;
        for (const QString& l : Fakes.J.Lines().mid(from))
            if (l.startsWith(QLatin1String("popper: Pop")) || l.startsWith(QLatin1String("main: Execute")) ||
                l.startsWith(QLatin1String("main: ShowPortal")) || l.startsWith(QLatin1String("app: Minimize")))
                effects << l;
        EXPECT_EQ(effects, step.Effects);
    }
}

// The server's states arrive while the window is still being made (the window processes messages
// during its creation): they wait, and once the window is ready they are handled oldest first,
// the pop included.
TEST_F(VazadSeededAgent, StatesWithAPopBeforeTheWindowIsReadyAreHandledOnceItIs)
{
    Peers.Cc.On(QStringLiteral("setWorkLevel"), [](ccsim::TCcSession& S) {
        S.Send(StateText(QStringLiteral("talk"), QStringLiteral("afterNormalAccept")));
        S.Send(StateText(QStringLiteral("wrapup"), QString()));
    });
    bool kept = false;
    Start(QStringLiteral("pop1"), [&kept](TQxAgentFacades& F) {
        // The popper is made after the work level was sent: the messages processed here reach a
        // window that is not initialised yet.
        F.PopperFactory = [&kept, make = F.PopperFactory](IQxMsgHandler* Handler, bool AsThread) {
            kept = waitFor([] { return QxAgent() && QxAgent()->InitialStateMsgCount() == 2; });
            return make(Handler, AsThread);
        };
    });
    ASSERT_TRUE(kept) << Out().toStdString();
    ASSERT_FALSE(Shell->Terminated()) << Out().toStdString();
    EXPECT_EQ(Shell->Agent()->InitialStateMsgCount(), 0);

    const int started = Lines.indexOf("start: logged in as pop1");
    ASSERT_GE(started, 0);
    EXPECT_EQ(Lines.mid(started + 1).filter("state: "),
              (QStringList{"state: 1 functions, pop event afterNormalAccept", "state: 1 functions"}));
    EXPECT_TRUE(Lines.mid(0, started).filter("state: ").isEmpty());
    const QStringList popper = Fakes.J.With("popper: ");
    ASSERT_EQ(popper.size(), 2);
    EXPECT_TRUE(popper[0].startsWith(QLatin1String("popper: Init")));
    EXPECT_EQ(popper[1], "popper: Pop Treat popEvent=afterNormalAccept");
    ASSERT_NE(Fakes.Popper, nullptr);
    EXPECT_TRUE(Fakes.Popper->LastPop.contains(QStringLiteral("ivSearchValue=4711")));
}

struct RegisterRow {
    const char* Name;
    QString User;
    QString Sql;       // changes the application server's agents first
    int FaultCode = 0; // "Register4" answers this status
    QString FaultKind; // or raises
    bool Starts = false;
    QString Shows; // a line of the shell's account
};
void PrintTo(const RegisterRow& R, std::ostream* Os) { *Os << R.Name; }

class VazadRegisterOutcome : public VazadSeededAgent, public ::testing::WithParamInterface<RegisterRow> {};

TEST_P(VazadRegisterOutcome, TheStartFollowsTheRegistrationsAnswer)
{
    const RegisterRow& row = GetParam();
    if (!row.Sql.isEmpty())
        Peers.AppServer.Db().Exec(row.Sql);
    if (row.FaultCode != 0 || !row.FaultKind.isEmpty()) {
        simappserver::TSimFault f;
        f.Target = QStringLiteral("Register4");
        f.Code = row.FaultCode;
        if (!row.FaultKind.isEmpty()) {
            f.Kind = row.FaultKind;
            f.Message = QStringLiteral("register exploded");
        }
        Peers.AppServer.AddFault(f);
    }
    Start(row.User);
    EXPECT_EQ(Peers.AppServer.Received().filter(QStringLiteral("call Register4")).size(), 1);
    EXPECT_EQ(!Shell->Terminated(), row.Starts) << Out().toStdString();
    if (row.Starts) {
        EXPECT_TRUE(Peers.Cc.WaitForCount(QStringLiteral("setWorkLevel"), 1));
    } else {
        EXPECT_EQ(Peers.Cc.Count(QStringLiteral("setWorkLevel")), 0);
    }
    if (!row.Shows.isEmpty()) {
        EXPECT_EQ(Lines.filter(row.Shows).size(), 1) << Out().toStdString();
    }
    if (row.Starts) {
        EXPECT_TRUE(Lines.filter("box: ").isEmpty()) << Out().toStdString();
    }
}

const RegisterRow RegisterRows[] = {
    {"Ok", QStringLiteral("agent1"), {}, 0, {}, true, QStringLiteral("start: logged in as agent1")},
    {"PasswordExpiredAsksForANewOne", QStringLiteral("expired1"), {}, 0, {}, false,
     QStringLiteral("dialog: set password")},
    {"AccountLocked", QStringLiteral("locked1"), {}, 0, {}, false, QStringLiteral("[14026]")},
    {"AnotherWord", QStringLiteral("agent1"), QStringLiteral("UPDATE agents SET password = 'other' WHERE name = 'agent1'"), 0,
     {}, false, QStringLiteral("[14017]")},
    {"StatusNotZero", QStringLiteral("agent1"), {}, 3, {}, false, QStringLiteral("[14017]")},
    {"Raises", QStringLiteral("agent1"), {}, 0, QStringLiteral("other"), false, QStringLiteral("[14017]")},
};
INSTANTIATE_TEST_SUITE_P(Rows, VazadRegisterOutcome, ::testing::ValuesIn(RegisterRows),
                         [](const ::testing::TestParamInfo<RegisterRow>& I) { return std::string(I.param.Name); });

} // namespace

} // namespace VazadSeededAgentTestFile
