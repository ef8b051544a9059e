// The automation members end to end: a client on a private session bus calls the agent object;
// the request crosses to the GUI thread (this test's thread), runs against a scripted main window
// and the real agent object, whose requests go over a socket to the simulated contact-centre
// server. Each row checks what the server recorded, what the window ran and what the client read.

#include "agent/automation/QxAgentCOMBusU.h"
#include "agent/automation/QxAgentCOMHostU.h"
#include "agent/automation/QxAgentTypeLibU.h"

#include "agent/link/EngineMessagesU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/automation/tests/PrivateBus.h"
#include "sim/ccserver/CcMembers.h"
#include "sim/ccserver/CcMessages.h"
#include "sim/ccserver/CcServer.h"

#include "platform/registry/tests/TempHives.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDate>
#include <QThread>

#include <functional>
#include <set>

// This file's own names, apart from those of the test files compiled with it.
namespace AgentMembersBusTestFile {

using ixotest::waitFor;
namespace tl = qxagenttypelib;

namespace {

// The main window's side of the requests, scripted; its pause goes to the server as the window's
// own does.
class TScriptedWindow : public ICOMMainWindow {
public:
    // Asked counts the lookups made through ExecuteAction too.
    // MethodEnabledFromTheReadingTakenAtEachStateAndRequest compares it before and after its calls
    // to prove that the window was left alone.
    bool ActionEnabled(const QString& Action) const override
    {
        ++Asked;
        return Enabled.count(Action) > 0;
    }
    // A disabled action returns before Ran is touched, so Ran lists only what was really carried
    // out.
    bool ExecuteAction(const QString& Action) override
    {
        if (!ActionEnabled(Action))
            return false;
        Ran << Action;
        // A toggle, not a setter: a request to hide a window that is already hidden would show it
        // if the action ran.
        if (Action == "actShowHideMainForm")
            IsVisible = !IsVisible;
        return true;
    }
    bool Visible() const override { return IsVisible; }
    bool PauseAgent() override
    {
        Ran << "PauseAgent";
        // Goes through the global agent, so SetQxAgent must have been called. True needs both an
        // answer within the wait and no refusal. Ran is filled before the send, so a refused pause
        // is still listed there.
        return QxAgent()->SendLockAndWait(std::make_unique<MPauseAgent>()) && !QxAgent()->LastWaitRefused();
    }
    void SaveOnClose() override { Ran << "SaveOnClose"; }
    bool ShowURL(const QString& URL, const QString&, const QString&) override
    {
        Ran << "ShowURL " + URL;
        return true;
    }

    // An action missing from this set is disabled, so a fresh window refuses every action.
    std::set<QString> Enabled;
    mutable int Asked = 0;
    bool IsVisible = true;
    QStringList Ran;
};

// A request as the server recorded it: its identifier and the fields of its first list.
QString Fields(const ccsim::TCcRecord& R)
{
    const std::unique_ptr<TVevodavevMsg> m = TParser().ParseMessage(R.Text);
    QStringList items;
    // A message without data, or whose first item is no key-value list, leaves items empty. The
    // result is then the identifier and one space, which is why the pause rows expect "pauseAgent
    // " with a trailing space.
    if (m && m->Data() && m->Data()->Count() > 0)
        if (const TKeyValueList* l = m->Data()->GetAsKeyValueList(0))
            for (int i = 0; i < l->Count(); ++i)
                items << l->GetName(i) + "=" + l->GetAsString(i);
    return R.Identifier + " " + items.join(';');
}

// An automation date: whole days since 30 December 1899, plus the time as a fraction of a day.
// Midnight on 31 December 1899 is 1.0, the start time the refused callback passes. 08:05:09 adds
// 29109 / 86400, about 0.337.
double Date(int Y, int M, int D, int H, int N, int S)
{
    return QDate(1899, 12, 30).daysTo(QDate(Y, M, D)) + (H * 3600 + N * 60 + S) / 86400.0;
}

// The members are public because the rows' set-up functions reach them from outside, through a
// reference to the fixture.
class AgentMembersBusTest : public ::testing::Test {
public:
    AgentMembersBusTest() : bus(folder.path()) {}
    void SetUp() override
    {
        ASSERT_TRUE(Server.Listen());
        // The port and the agent need each other: the agent takes the port among its facades, so
        // the port starts with no agent and gets it from SetAgent below. The 60000 ms wait only
        // guards against a hang.
        port = std::make_unique<TCOMPort>(nullptr, nullptr, 60000);
        TQxAgentFacades f = W.Facades();
        f.Automation = port.get();
        Agent = std::make_unique<TQxAgent>(f);
        // The scripted window finds the agent through QxAgent(), so the global must be set before
        // a pause can run.
        SetQxAgent(Agent.get());
        ASSERT_TRUE(ixotest::ConnectAgentToServer(*Agent, Server));
        port->SetAgent(Agent.get(), &executor);

        ASSERT_TRUE(bus.Up());
        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.Address(), "members-server"));
        agentBus = new TAgentBus(*port, false);
        ASSERT_TRUE(agentBus->Register(*connection));
        // Registered here, then moved: from now on the bus object works on the automation thread.
        // A member can wait there for the GUI thread while this thread keeps running its loop to
        // answer it.
        agentBus->moveToThread(&automation);
        automation.start();
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.Address(), "members-client"));
        // A failed call has no path to read, so obj stays empty or wrong and the check below stops
        // the test before any member is called.
        obj = Call("/TQxAgentCOM", tl::ClassFactory, "CreateInstance").arguments().value(0).value<QDBusObjectPath>().path();
        ASSERT_EQ(obj, "/TQxAgentCOM/1");
    }
    void TearDown() override
    {
        // The automation thread ends first, since members running on it use the port and the
        // agent. The port lets go of the agent before the agent is destroyed.
        EndThreadAndObject(automation, agentBus);
        // The handle goes before the name: Qt closes a connection only when no QDBusConnection
        // object refers to it any more.
        client.reset();
        QDBusConnection::disconnectFromBus("members-client");
        connection.reset();
        QDBusConnection::disconnectFromBus("members-server");
        port->SetAgent(nullptr, nullptr);
        Agent.reset();
    }

    QDBusMessage Call(const QString& Path, const QString& Interface, const QString& Member, const QVariantList& Args = {})
    {
        // The wait must keep this thread's event loop running. The member's request is carried out
        // on this very thread, so a plain blocking call would hold up its own answer.
        return CallAndWait(*client, connection->baseService(), Path, Interface, Member, Args);
    }
    // The result, or the error's name and text.
    QVariantList Member(const QString& Name, const QVariantList& Args = {})
    {
        const QDBusMessage r = Call(obj, tl::IQxAgentCOM, Name, Args);
        // Both outcomes become one list, so a table row can state either: {true} for a result, {}
        // for a member that returns nothing, or the error's name and text.
        return r.type() == QDBusMessage::ErrorMessage ? QVariantList{r.errorName(), r.errorMessage()} : r.arguments();
    }
    // The requests the server got since the session start, with their fields.
    QStringList Requests()
    {
        QStringList r;
        // The list grows for the whole test and is never cleared, so callers note its size first
        // and compare only what came after. Other traffic, such as the session start, is filtered
        // out.
        for (const ccsim::TCcRecord& rec : Server.Received())
            if (ccsim::TCcMemberRequests::Identifiers().contains(rec.Identifier) || rec.Identifier == "changeContactDataKey")
                r << Fields(rec);
        return r;
    }
    // The agent's state: its functions and the active contact 4711.
    void GiveState(const QStringList& Functions)
    {
        ccsim::TCcState s;
        s.StateName = "talking";
        s.Functions = Functions;
        s.WithContactList = true;
        s.Contacts.push_back(ccsim::TCcContact{4711});
        Server.Send(s.Text());
        // Of the functions, only the changeContactData right is waited for, together with the
        // active contact. A state that switches this right is therefore known to have arrived when
        // the wait ends.
        ASSERT_TRUE(waitFor([&] { return Agent->ActiveContact() && Agent->GetFuncIsActive(afChangeContactData) == Functions.contains("changeContactData"); }));
    }

    TTempHives Hives;
    ixotest::TempFolder folder;
    TPrivateBus bus;
    ccsim::TCcServer Server;
    ccsim::TCcMemberRequests Answers{Server};
    ixotest::FakeAgentWorld W;
    std::unique_ptr<TCOMPort> port;
    std::unique_ptr<TQxAgent> Agent;
    // host keeps this object's address and executor refers to host, so the three are declared in
    // this order, and a row resets the window by assignment, not by making another.
    TScriptedWindow window;
    TAgentCOMHost host{&window};
    TCOMExecutor executor{host};
    std::unique_ptr<QDBusConnection> connection;
    std::unique_ptr<QDBusConnection> client;
    QThread automation;
    TAgentBus* agentBus = nullptr;
    QString obj;
};

// One call and all it may cause. Result, Requests and Ran are compared whole and in order, so an
// empty list demands that nothing happened. A null SetUp leaves the window with no action enabled.
struct TMemberRow {
    const char* Name;
    std::function<void(AgentMembersBusTest&)> SetUp;
    const char* Member;
    QVariantList Args;
    QVariantList Result;
    QStringList Requests; // what the server got, with the fields
    QStringList Ran;      // what the window ran
};

} // namespace

TEST_F(AgentMembersBusTest, EachMemberReachesTheServerOrTheWindowAsTheTableSays)
{
    // The names are copied: an initializer list's array ends with the row's expression.
    const auto enable = [](std::initializer_list<const char*> A) {
        return [Names = std::vector<const char*>(A)](AgentMembersBusTest& T) {
            for (const char* a : Names)
                T.window.Enabled.insert(a);
        };
    };
    // The row sends "12a#" and expects the digits of "12#": the letter is dropped before encoding.
    // "abc" leaves nothing, so that row expects false and no request.
    const QString dtmf = MSendDtmf("12#").FXoredDigits;
    // The window and the server's answers start afresh for each row, but the agent keeps the last
    // state it was given, so rows that depend on a contact or a right send their own. The refused
    // callback enables no action and still reaches the server: AddCallback does not depend on
    // actScheduleNewContact.
    const TMemberRow rows[] = {
        {"answer enabled", enable({"actAnswer"}), "AcceptIncCall", {}, {true}, {}, {"actAnswer"}},
        {"answer disabled", nullptr, "AcceptIncCall", {}, {false}, {}, {}},
        {"dtmf", enable({"actDTMF"}), "SendDTMF", {"12a#"}, {true}, {"sendDtmf digits=" + dtmf + ";cryptMethod=internal"}, {}},
        {"dtmf nothing left", enable({"actDTMF"}), "SendDTMF", {"abc"}, {false}, {}, {}},
        {"dtmf refused", [&](AgentMembersBusTest& T) { T.window.Enabled.insert("actDTMF"); T.Answers.Refuse("sendDtmf"); },
         "SendDTMF", {"1"}, {false}, {"sendDtmf digits=" + MSendDtmf("1").FXoredDigits + ";cryptMethod=internal"}, {}},
        {"inquiry", [](AgentMembersBusTest& T) { T.window.Enabled.insert("actInquiryPlaceInQ"); T.GiveState({"initiateInquiry"}); },
         "InitiateInquiry", {"200"}, {true}, {"initiateInquiry contactId=4711;contactSourceType=consultOutbound;destinationAddress=200"}, {}},
        {"inquiry disabled", nullptr, "InitiateInquiry", {"200"}, {false}, {}, {}},
        {"create call", enable({"actMakeCall"}), "CreateCall", {"0701234567"}, {true},
         {"createCall contactSourceType=outbound;destinationAddress=0701234567"}, {}},
        {"create call refused", [](AgentMembersBusTest& T) { T.window.Enabled.insert("actMakeCall"); T.Answers.Refuse("createCall"); },
         "CreateCall", {"1"}, {false}, {"createCall contactSourceType=outbound;destinationAddress=1"}, {}},
        {"activate contact", enable({"actActivateContact"}), "ActivateContact", {4711}, {true}, {"activateContact contactId=4711"}, {}},
        {"activate contact disabled", nullptr, "ActivateContact", {4711}, {false}, {}, {}},
        {"pause", nullptr, "PauseAgent", {}, {true}, {"pauseAgent "}, {"PauseAgent"}},
        {"pause refused", [](AgentMembersBusTest& T) { T.Answers.Refuse("pauseAgent"); }, "PauseAgent", {}, {false},
         {"pauseAgent "}, {"PauseAgent"}},
        {"change", [](AgentMembersBusTest& T) { T.GiveState({"changeContactData"}); }, "ChangeContactData",
         {"customer", "Ann"}, {true}, {"changeContactDataKey contactId=4711;keyName=customer;newValue=Ann"}, {}},
        {"change refused", [](AgentMembersBusTest& T) {
             T.GiveState({"changeContactData"});
             // A contact data change is refused through a setting of its own, apart from
             // Answers.Refuse, so the loop below resets it separately.
             ccsim::TCcContactDataChange refuse;
             refuse.Refuse = true;
             T.Server.SetContactDataChange(refuse);
         }, "ChangeContactData", {"customer", "Ann"}, {false}, {"changeContactDataKey contactId=4711;keyName=customer;newValue=Ann"}, {}},
        {"change without the right", [](AgentMembersBusTest& T) { T.GiveState({"dropCall"}); }, "ChangeContactData",
         {"customer", "Ann"}, {false}, {}, {}},
        {"change bad key", [](AgentMembersBusTest& T) { T.GiveState({"changeContactData"}); }, "ChangeContactData",
         {"a]~b", "Ann"}, {false}, {}, {}},
        {"visible already", enable({"actShowHideMainForm"}), "SetMainWinVisible", {true}, {true}, {}, {}},
        {"hide", enable({"actShowHideMainForm"}), "SetMainWinVisible", {false}, {false}, {}, {"actShowHideMainForm"}},
        {"url hidden, enabled", [](AgentMembersBusTest& T) { T.window.IsVisible = false; }, "MethodEnabled", {20}, {true}, {}, {}},
        {"url hidden", [](AgentMembersBusTest& T) { T.window.IsVisible = false; }, "ShowURL", {"https://x", "1", "p"}, {}, {}, {}},
        {"url visible", nullptr, "ShowURL", {"https://x", "1", "p"}, {}, {}, {"ShowURL https://x"}},
        {"callback", [](AgentMembersBusTest& T) { T.window.Enabled.insert("actScheduleNewContact"); },
         "AddCallback",
         {Date(2026, 3, 1, 8, 5, 9), Date(2026, 3, 1, 9, 0, 0), "- Personal queue -", "", "0701234567", 123, "call back", "T1",
          5, "e", "m", "c"},
         {},
         {"addCallback predefTargetAgentName=agent1;outgoingAddress=0701234567;dateTimeStart=2026-03-01 08:05:09;"
          "dateTimeStop=2026-03-01 09:00:00;Errand=123;comment=call back;taskNumber=T1;prio=5;Entrance=e;Menuchoice=m;Cid=c"},
         {}},
        {"callback refused", [](AgentMembersBusTest& T) { T.Answers.Refuse("addCallback"); }, "AddCallback",
         {1.0, 2.0, "", "agent9", "1", 0, "", "", 1, "", "", ""},
         {"Ixo.Automation.Error.E_UNEXPECTED", "Failed to schedule new contact"},
         {"addCallback predefTargetAgentName=agent9;outgoingAddress=1;dateTimeStart=1899-12-31 00:00:00;"
          "dateTimeStop=1900-01-01 00:00:00;comment=;taskNumber=;prio=1;Entrance=;Menuchoice=;Cid="},
         {}},
    };
    for (const TMemberRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Assigned in place, because host holds the address of this window.
        window = TScriptedWindow();
        for (const QString& id : ccsim::TCcMemberRequests::Identifiers())
            Answers.Accept(id);
        Server.SetContactDataChange(ccsim::TCcContactDataChange());
        // Taken before the row's set-up; GiveState sends from the server to the agent and adds no
        // member request of its own.
        const int before = static_cast<int>(Requests().size());
        if (row.SetUp)
            row.SetUp(*this);
        const QString member = row.Member;
        QVariantList result;
        // Visibility is a property, not a method, so it is written through the standard Properties
        // interface, whose Set takes its value wrapped in a variant.
        if (member == "SetMainWinVisible") {
            Call(obj, "org.freedesktop.DBus.Properties", "Set",
                 {QString(tl::IQxAgentCOM), "MainWinVisible", QVariant::fromValue(QDBusVariant(row.Args.value(0)))});
            // Set returns no value, so the outcome is read from the window. In the "hide" row it
            // starts visible, the action toggles it and this gives false; in "visible already" no
            // action runs and it stays true.
            result = {window.IsVisible};
        } else
            result = Member(member, row.Args);
        EXPECT_EQ(result, row.Result);
        // With 5 requests before and 6 after, mid(5) leaves just the new one; with none added it
        // is empty.
        EXPECT_EQ(Requests().mid(before), row.Requests);
        EXPECT_EQ(window.Ran, row.Ran);
    }
}

TEST_F(AgentMembersBusTest, MethodEnabledIdsAndAnUnregisteredAgent)
{
    for (const char* a : {"actScheduleNewContact", "actAnswer", "actActivate", "actAlternate", "actConference", "actMakeCall",
                          "actDrop", "actInquiryPlaceInQ", "actMute", "actPause", "actRetrieveContact", "actTransferContact",
                          "actUnmute", "actShowHideMainForm", "actStopRecord", "actStartRecord", "actDTMF", "actPark",
                          "actActivateContact", "actDropContact"})
        window.Enabled.insert(a);
    // Two of the 22 ids do not rest on a window action: changing contact data follows the right in
    // the agent's state, and showing a URL needs only a window.
    GiveState({"changeContactData"});
    for (int id = 0; id <= 21; ++id)
        EXPECT_EQ(Member("MethodEnabled", {id}), QVariantList{true}) << id;
    // Ids outside 0 to 21 answer false, not an error.
    EXPECT_EQ(Member("MethodEnabled", {22}), QVariantList{false});
    EXPECT_EQ(Member("MethodEnabled", {-1}), QVariantList{false});
    // Without a main window even ShowURL, which needs no enabled action, is reported as disabled.
    host.SetMainWindow(nullptr);
    EXPECT_EQ(Member("MethodEnabled", {int(mIdShowURL)}), QVariantList{false});
    EXPECT_EQ(Member("AcceptIncCall"), QVariantList{false});
    // The window is put back so that the false answers below can come only from unregistering.
    host.SetMainWindow(&window);

    // Unregistered: members answer false and reach neither the window nor the server.
    port->DoUnregister("normal");
    const int before = static_cast<int>(Requests().size());
    EXPECT_EQ(Member("AcceptIncCall"), QVariantList{false});
    EXPECT_EQ(Member("PauseAgent"), QVariantList{false});
    // AddCallback has no true or false to return, so it reports the shutdown as an error.
    EXPECT_EQ(Member("AddCallback", {1.0, 2.0, "", "agent9", "1", 0, "", "", 1, "", "", ""}),
              (QVariantList{"Ixo.Automation.Error.E_UNEXPECTED", "Ixo Vazad is shutting down"}));
    EXPECT_TRUE(window.Ran.isEmpty());
    EXPECT_EQ(static_cast<int>(Requests().size()), before);
}

TEST_F(AgentMembersBusTest, MethodEnabledFromTheReadingTakenAtEachStateAndRequest)
{
    // Switched on before the first state, so that handling this state already takes a reading.
    port->UseMethodSnapshot(true);
    window.Enabled = {"actAnswer"};
    GiveState({"dropCall"});
    // Answered on the automation thread: the window is not asked.
    const int asked = window.Asked;
    EXPECT_EQ(Member("MethodEnabled", {int(mIdAcceptIncCall)}), QVariantList{true});
    // The server allows dropCall, but the window has not enabled actDrop, and the window's action
    // decides.
    EXPECT_EQ(Member("MethodEnabled", {int(mIdDropCall)}), QVariantList{false});
    EXPECT_EQ(Member("MethodEnabled", {22}), QVariantList{false});
    EXPECT_EQ(window.Asked, asked);

    // A change the window did not announce shows after the next state, before its event.
    window.Enabled = {"actDrop"};
    // Still the old answer: the reading was taken while actAnswer was enabled, and nothing has
    // caused a new one.
    EXPECT_EQ(Member("MethodEnabled", {int(mIdAcceptIncCall)}), QVariantList{true});
    // The added changeContactData right also gives GiveState a change to wait for, so the new
    // state has been handled when it returns.
    GiveState({"dropCall", "changeContactData"});
    EXPECT_EQ(Member("MethodEnabled", {int(mIdAcceptIncCall)}), QVariantList{false});
    EXPECT_EQ(Member("MethodEnabled", {int(mIdDropCall)}), QVariantList{true});
    EXPECT_EQ(Member("MethodEnabled", {int(mIdChangeContactData)}), QVariantList{true});

    // ... and after a request of the client's own.
    window.Enabled = {"actDrop", "actMute"};
    // Carrying out this request brings a new reading, which picks up actMute as well.
    EXPECT_EQ(Member("DropCall"), QVariantList{true});
    EXPECT_EQ(Member("MethodEnabled", {int(mIdMute)}), QVariantList{true});

    // Unregistered: false, as every member.
    port->DoUnregister("normal");
    // The last reading had this method enabled, so false here comes from unregistering and not
    // from the reading.
    EXPECT_EQ(Member("MethodEnabled", {int(mIdDropCall)}), QVariantList{false});
}

} // namespace AgentMembersBusTestFile
