// The headless shell as the entry drives it: the creation handler's start with the agent object,
// the window messages it receives (0x471 drains the agent, 1026 ends the program once), and a
// start that fails.
#include "agent/gui/vazad/HeadlessShellU.h"

#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/FakeQxAgent.h"

#include "platform/registry/tests/TempHives.h"

#include "testsupport/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace HeadlessShellTestFile {

using namespace ixotest;

namespace {

// Each test runs a real shell over a fake world: the shell's printed lines land in Lines and the
// fakes' calls in W.J, and the tests check both.
class HeadlessShellTest : public ::testing::Test {
protected:
    std::unique_ptr<THeadlessShell> MakeShell()
    {
        THeadlessShell::TOptions o;
        o.Out = [this](const QString& Line) { Lines << Line; };
        // Only the facades assigned here are replaced by fakes; the others stay as the shell set
        // them. ConnectAndRegister answers true at once, so the start passes that step without a
        // server.
        o.AdjustFacades = [this](TQxAgentFacades& F) {
            const TQxAgentFacades fake = W.Facades(false);
            F.AgentUserFactory = fake.AgentUserFactory;
            F.Telephony = fake.Telephony;
            F.PopperFactory = fake.PopperFactory;
            F.PopRegistration = fake.PopRegistration;
            F.LoadServices = fake.LoadServices;
            F.Sleep = fake.Sleep;
            F.ConnectAndRegister = [](TQxAgent&) { return true; };
        };
        // The port needs the agent, which does not exist until the shell's creation handler runs,
        // so it is made in this hook and not in MakeShell.
        o.BeforeStart = [this](TQxAgent& A) {
            Port = std::make_unique<FakeGuiPort>(W.J, &A);
            Port->Start();
            A.SetRequestHandler(Port.get());
        };
        // Read when Create runs, not here: a test may still put another result in its place
        // between MakeShell and Create.
        W.Telephony.Results = {QStringLiteral("server_based")};
        return std::make_unique<THeadlessShell>(std::move(o));
    }
    void TearDown() override
    {
        // The shell goes before the port, because its agent holds a plain pointer to the port as
        // request handler. The port in turn goes before W, whose journal it writes to.
        Shell.reset();
        Port.reset();
    }

    TTempHives Hives;
    FakeAgentWorld W;
    QStringList Lines;
    std::unique_ptr<FakeGuiPort> Port;
    std::unique_ptr<THeadlessShell> Shell;
};

TEST_F(HeadlessShellTest, CreationStartsTheAgentAndTheQueueDrainsThroughTheWindow)
{
    Shell = MakeShell();
    Shell->Create();
    ASSERT_FALSE(Shell->Terminated()) << Lines.join('\n').toStdString();
    EXPECT_TRUE(Shell->Initialized());
    EXPECT_EQ(QxAgent(), Shell->Agent());
    EXPECT_EQ(Lines.first(), "splash: shown");
    EXPECT_TRUE(Lines.contains("start: logged in as agent1"));
    // The port runs on its own thread.
    EXPECT_TRUE(waitFor([this] { return W.J.With("port: MSetWorkLevel").size() == 1; }));

    // A state message posted to the agent reaches the shell through its window message.
    Shell->Agent()->Post(ServerMessage(QStringLiteral(
        R"(agentGUIState=[(stateName="talk"~unLock=false)~funList=[<acceptIncCall>]~)"
        R"(contactList=[[(contactId=5~udataChanged=true~contactStatus=active~currentContactsType=ivr~assocType=main)~(media=call)]]])")));
    // Contact id 5 in the message gives "contacts: [5]", and the single entry of funList gives "1
    // functions". The state line is checked without a wait, so it has to be out by the time the
    // contacts line is.
    ASSERT_TRUE(waitFor([this] { return Lines.contains("contacts: [5]"); })) << Lines.join('\n').toStdString();
    EXPECT_TRUE(Lines.contains("state: 1 functions"));
    // Ended here and not in TearDown, to see that the global agent pointer is cleared; the later
    // reset then finds an empty pointer.
    Shell.reset();
    EXPECT_EQ(QxAgent(), nullptr);
}

TEST_F(HeadlessShellTest, AFailedStartEndsWithoutALoopAndSwallowsTheAbort)
{
    Shell = MakeShell();
    W.Telephony.Results = {QStringLiteral("notSupportedTapiServiceProvider")};
    Shell->Create();
    EXPECT_TRUE(Shell->Terminated());
    EXPECT_FALSE(Shell->Initialized());
    EXPECT_EQ(Lines.filter("application: terminate").size(), 1);
    EXPECT_TRUE(Lines.contains("start: failed"));
    ASSERT_EQ(Lines.filter("box: ").size(), 1);
    EXPECT_TRUE(Lines.filter("box: ")[0].contains("[14014]"));
}

// Reason travels as the window message's parameter; Text is the expected box line without its
// "box: " prefix.
struct ShutDownRow {
    const char* Name;
    int Reason;
    const char* Text;
};
// GoogleTest finds this by argument type and prints the row's name in place of its raw bytes.
void PrintTo(const ShutDownRow& R, std::ostream* Os) { *Os << R.Name; }

class HeadlessShellShutDown : public HeadlessShellTest, public ::testing::WithParamInterface<ShutDownRow> {};

TEST_P(HeadlessShellShutDown, OnlyTheFirstShutDownMessageCounts)
{
    Shell = MakeShell();
    Shell->Create();
    ASSERT_FALSE(Shell->Terminated());
    winmsg::PostMessage(Shell->Handle(), winmsg::WM_QXSHUTDOWN, GetParam().Reason);
    winmsg::PostMessage(Shell->Handle(), winmsg::WM_QXSHUTDOWN, 0);
    ASSERT_TRUE(waitFor([this] { return Shell->Terminated(); }));
    // Gives the second message its turn as well. With Reason 2, a second message that counted
    // would add the lost-connection box, and the list compared below would have two entries.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Shell->LostConnectionIndication());
    EXPECT_EQ(Lines.filter("box: "), QStringList{QStringLiteral("box: ") + GetParam().Text});
    EXPECT_EQ(W.J.With("port: MUnregisterAndTerminate").size(), 1);
    EXPECT_TRUE(Shell->Agent()->UnregisterDone());
}

// The last argument makes the row's name the test's suffix, as in "/Inactivity", so names must be
// unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Reasons, HeadlessShellShutDown,
    ::testing::Values(ShutDownRow{"BrokenLink", 0, "Connection to Ixo Server has been lost. Ixo Vazad is terminated."},
                      ShutDownRow{"ProtocolError", 1, "Ixo Vazad is terminated due to protocol error.[14021]"},
                      ShutDownRow{"Inactivity", 2,
                                  "You have been logged out due to inactivity. Ixo Vazad will be terminated. [14038]"}),
    [](const ::testing::TestParamInfo<ShutDownRow>& I) { return std::string(I.param.Name); });

} // namespace

} // namespace HeadlessShellTestFile
