// The agent object's dispatch: each message class to the right facade, the agent state and its
// pop moments, the replay of early states, the end of the session and connection loss. Checked
// through the one journal of the fakes and through the log file.
#include "agent/core/QxAgentU.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/PortU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/core/testsupport/FakeQxAgent.h"

#include "sim/ccserver/MessageCatalogue.h"

#include "QxCommon/LogU.h"

#include "testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace QxAgentDispatchTestFile {

using namespace ixotest;

namespace {

// Only the length of this text is used, to cut the head off a catalogue message: 16 characters,
// from the opening brace to the tilde after the bracket. The head itself is not compared, so a
// catalogue head of another length would shift the cut.
const QString H = QStringLiteral(R"({[event~ok~"F"]~)");  // the server frame's header

QString Catalogue(const char* Name)
{
    // Name must be in the catalogue, since the result is dereferenced at once. For a text of 40
    // characters the cut below starts at 16 and takes 40 - 16 - 1 = 23, which drops the last
    // character along with the head.
    QString t = QString::fromUtf8(ccsim::FindCatalogueMessage(QString::fromLatin1(Name))->Text);
    // Without the head and the closing brace: the fixtures edit the body.
    return t.mid(H.size(), t.size() - H.size() - 1);
}

// One active contact 5 with its data, a function list, and the pop event for Id.
QString PopState(const QString& Event, int Id, const QString& Udata = QString())
{
    // Each arg() call fills the lowest marker still left, so the calls must stay in the order
    // Udata, Id, Event. Udata lands directly behind "direction=incoming" and therefore has to
    // begin with its own tilde. The contact is fixed at 5: an Id of 5 aims the pop at it, while 6
    // aims at a contact that is not in the list.
    return QStringLiteral(
               R"(agentGUIState=[(stateName="talk"~unLock=false)~funList=[<acceptIncCall>]~)"
               R"(contactList=[[(contactId=5~udataChanged=true~contactStatus=active~currentContactsType=ivr~assocType=main)~(media=call~direction=incoming%1)]]~)"
               R"(vistrel=[(contactId=%2~vistrelEvent=%3)]])")
        .arg(Udata)
        .arg(Id)
        .arg(Event);
}

// Runs a real TQxAgent against fake facades and a fake port that write to one journal. A test
// feeds in a message, usually through Handle, and then compares the journal lines, so the order of
// calls across facades is checked too.
class AgentFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The virtual WithAutomation is asked here and not in a constructor, where a derived
        // fixture's override would not yet be in effect.
        Agent = std::make_unique<TQxAgent>(W.Facades(WithAutomation()));
        SetQxAgent(Agent.get());
        Port = std::make_unique<FakeGuiPort>(W.J, Agent.get());
        Port->Start();
        // Agent and port now hold plain pointers to each other, which fixes the order in TearDown.
        Agent->SetRequestHandler(Port.get());
        Agent->CreateScreenPopper();
    }
    // The agent drops its pointer to the port before the port is destroyed, and the port, which
    // was given the agent's pointer, goes before the agent.
    void TearDown() override
    {
        Agent->SetRequestHandler(nullptr);
        Port.reset();
        Agent.reset();
    }
    virtual bool WithAutomation() const { return true; }
    // The message goes straight into HandleOneMsg without being posted first, so a test can read
    // the journal as soon as this returns. Body is the text without the frame's head and closing
    // brace, as Catalogue and PopState deliver it.
    void Handle(const QString& Body) { Agent->HandleOneMsg(ServerMessage(Body, Agent.get())); }
    // The journal without the lines every state writes.
    QStringList Lines(const QStringList& Skip = {}) const
    {
        // A line is dropped when it starts with one of the Skip texts. "main: Set" removes "main:
        // SetState none" and "main: SetContactData 1" but keeps "main: ShowPortal 12". The journal
        // itself is not changed, and without Skip the whole of it is returned.
        QStringList r;
        for (const QString& l : W.J.Lines()) {
            bool skip = false;
            for (const QString& s : Skip)
                skip = skip || l.startsWith(s);
            if (!skip)
                r << l;
        }
        return r;
    }

    // Declared first and so destroyed last: the agent and the port are built on the facades and
    // the journal it holds.
    FakeAgentWorld W;
    std::unique_ptr<TQxAgent> Agent;
    std::unique_ptr<FakeGuiPort> Port;
};

// The log of the GUI thread, written to a scratch folder and read back as text.
class LogCapture {
public:
    // Make one before the messages whose log lines are to be checked. The level is set to debug
    // before the log is created, so that low-level lines are written as well.
    LogCapture() : Master(QStringLiteral("Vazad"))
    {
        Master.SetWriteLog(true);
        Master.SetLoglevel(LOG_LVL_DEBUG);
        Master.CreateLog(QStringLiteral("AgentGUI"))->InitLogToFile(QStringLiteral("Debug"), 2, 500, Dir.path());
    }
    // Joins the contents of the files found below the scratch folder. The directory walk promises
    // no order, so tests should look for a text or count it and not rely on its position. A file
    // that cannot be opened adds nothing.
    QString Text() const
    {
        QString all;
        QDirIterator it(Dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(f.readAll());
        }
        return all;
    }

private:
    // Declared before the logger so that it outlives it: the logger is destroyed while the folder
    // object still exists.
    TempFolder Dir;
    TQxMasterLogger Master;
};

// ---- dispatch rows -------------------------------------------------------------------------

struct DispatchRow {
    const char* Name;
    QString Body;
    // The whole journal after the message, in order and letter for letter. An empty list means
    // that the message must reach no facade.
    QStringList Expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const DispatchRow& R, std::ostream* Os) { *Os << R.Name; }

// AgentFixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class Dispatch : public AgentFixture, public ::testing::WithParamInterface<DispatchRow> {};

TEST_P(Dispatch, GoesToTheRightFacade)
{
    Handle(GetParam().Body);
    EXPECT_EQ(Lines(), GetParam().Expected);
}

// Replaces each occurrence of From in the body. A From that does not occur throws, because the row
// would otherwise run with the unedited message and test something other than its name says.
QString Edit(const char* Name, const QString& From, const QString& To)
{
    QString t = Catalogue(Name);
    if (!t.contains(From))
        throw std::runtime_error("fixture edit does not apply");
    return t.replace(From, To);
}

// Built when the tests are registered: the catalogue is another unit's static data.
std::vector<DispatchRow> DispatchRows()
{
    // Most edits change just the fields a row is about. With operatorMessages, for example, result
    // code 0 becomes 3 or 4 for the same source, which selects a different text. Where a failure
    // box is expected, it comes before the window's update line.
    return {
    {"AgentMessageOnlyConversation", Catalogue("message"),
     {"user: Conversation bob|bob|Bob Berg|agent|Lunch?|1|0"}},
    {"SysAgentMessageDialog", Edit("message", "sourceType=agent", "sourceType=sysAgent"),
     {"user: Conversation ignored|ignored|Bob Berg|sysAgent|Lunch?|1|0", "main: ShowNormal",
      "info(Administrator message,2): From: Bob Berg\r\n\r\nLunch?"}},
    {"ReadReceipt", Catalogue("messageRead"), {"user: Conversation system|bob|Bob|agent|Message was read by Bob |0|1"}},
    {"ForcedPushShowsOnly", Catalogue("forcedDomainStatus"),
     {"user: Conversation sue|sue|Sue Super|sysAgent|You have been logged in to sales.\r\n\r\nBye|0|0", "main: ShowNormal",
      "info(Administrator message,2): From: Sue Super\r\n \r\nYou have been logged in to sales.\r\n\r\nBye"}},
    {"ForcedPullLogin",
     Edit("forcedDomainStatus", "showMessage=true~action=loginOnDomain~domainName=sales~domainDistribution=push",
          "showMessage=false~action=loginOnDomain~domainName=sales~domainDistribution=pull~domainGuiName=\"Sales\""),
     // The GUI name is the model's (no published view: the DB name).
     {"main: OpenDomain sales,sales"}},
    {"ForcedPullLogout",
     Edit("forcedDomainStatus", "showMessage=true~action=loginOnDomain~domainName=sales~domainDistribution=push",
          "showMessage=false~action=logoutFromDomain~domainName=sales~domainDistribution=pull"),
     {"main: CloseDomains sales"}},
    {"BorrowedUnknownServiceOwnName", Catalogue("dialerAgentBorrowed"), {"main: DialerAgentBorrowed Outbound,Outbound"}},
    {"PlaceInQueueWithoutAgentIgnored", Edit("placeInQueueStatus", "agentName=\"bob\"", "agentName=\"\""), {}},
    {"LogoutStatusClosesAgain", Catalogue("logoutStatus"), {"main: LogoutStatus ok", "main: Close"}},
    {"EventOnlyLogged", Catalogue("eventMsg"), {}},
    {"RemoveFromDomain", Catalogue("removeContactFromDomain"), {"main: RemoveContactFromDomain sales,4711"}},
    {"OperationFailedToAutomation", Catalogue("operationFailed"), {"automation: OperationFailed createCall,busy"}},
    // Presence-system results above 0: the heading and the source's text, then the update.
    {"OperatorMessagesAgentLowCode", Edit("operatorMessages", "sourceType=agent~resultCode=0", "sourceType=agent~resultCode=3"),
     {"info(,0): Could not get operator information messages.\r\nUnknown error", "main: UpdateUserOperatorMessages"}},
    {"OperatorMessagesAgentHighCode", Edit("operatorMessages", "sourceType=agent~resultCode=0", "sourceType=agent~resultCode=4"),
     {"info(,0): Could not get operator information messages.\r\nUnknow error (4) from source agent.",
      "main: UpdateUserOperatorMessages"}},
    {"OperatorMessagesMarvinOwnId", Edit("operatorMessages", "sourceType=agent~resultCode=0", "sourceType=marvin~resultCode=7"),
     {"main: SetMarvinInvalidUserId",
      "info(,0): Could not get operator information messages.\r\nYour Marvin id is not correctly configured. You will not "
      "be able to see presence for other users or to send messages, and your presence in Marvin will not be automatically "
      "updated from Ixo Vazad. [14053]",
      "main: UpdateUserOperatorMessages"}},
    {"OperatorMessagesCmgNotResponding", Edit("operatorMessages", "sourceType=agent~resultCode=0", "sourceType=cmg~resultCode=5"),
     {"info(,0): Could not get operator information messages.\r\nThe presence system is not responding. [14056]",
      "main: UpdateUserOperatorMessages"}},
    {"ExtendedInfoNotResponding", Edit("extendedUserInfo", "source=ad~resultCode=0", "source=cmg~resultCode=3"),
     {"info(,0): Could not get extended information.\r\nThe presence system is not responding. [14059]",
      "main: UpdateExtendedUserInfo"}},
    {"ExtendedInfoCmgId", Edit("extendedUserInfo", "source=ad~resultCode=0", "source=cmg~resultCode=7"),
     {"main: SetCMGInvalidUserId",
      "info(,0): Could not get extended information.\r\nYour CMG id is not correctly configured. You will not be able to "
      "see presence for other users, and your presence in CMG will not be automatically updated from Ixo Vazad. [14057]",
      "main: UpdateExtendedUserInfo"}},
    {"FutureActivitiesNotResponding", Edit("futureActivities", "source=cmg~resultCode=0", "source=cmg~resultCode=4"),
     {"info(,0): Could not get future activities.\r\nThe presence system is not responding. [14073]",
      "main: UpdateUserFutureActivities"}},
    {"FutureActivitiesTelepoConfig", Edit("futureActivities", "source=cmg~resultCode=0", "source=telepo~resultCode=8"),
     {"info(,0): Could not get future activities.\r\nThe presence system is not responding. [14074]",
      "main: UpdateUserFutureActivities"}},
    {"ZeroIsNoFailure", Catalogue("futureActivities"), {"main: UpdateUserFutureActivities"}},
    };
}
// The row's name becomes the end of the test name, as in
// Rows/Dispatch.GoesToTheRightFacade/ReadReceipt. GoogleTest therefore needs names that are unique
// within the table and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, Dispatch, ::testing::ValuesIn(DispatchRows()),
                         [](const ::testing::TestParamInfo<DispatchRow>& I) { return std::string(I.param.Name); });

TEST_F(AgentFixture, UnknownClassAndAutomationRequestsWithPort)
{
    // An object of the plain message class matches none of the agent's handlers and must leave no
    // trace in the journal.
    Agent->HandleOneMsg(std::make_unique<TAsyncMsg>());
    EXPECT_TRUE(Lines().isEmpty());
    Agent->HandleOneMsg(std::make_unique<TCOMMsg>());
    // The journal was not cleared in between, so this also shows that the first message still has
    // no line.
    EXPECT_EQ(Lines(), QStringList{"automation: COM TCOMMsg"});
}

TEST_F(AgentFixture, AKeyChangeGoesToTheWindowAndACopyOfTheContactsToAutomation)
{
    Handle(PopState(QStringLiteral("none"), 0));
    ASSERT_EQ(Agent->CurrentContactList()->Count(), 1);
    // The state that brought in contact 5 wrote lines of its own, which must not count below.
    W.J.Clear();
    const QString change = QStringLiteral(R"(contactDataKeyChanged=[(unLock=false~contactId=5~keyName=orderNo~newValue="A-17")])");
    Handle(change);
    // The two spaces after StateChanged are meant: the state name stands between them, and a key
    // change has none. The 1 shows that the contact list went along although the message itself
    // carries no list.
    EXPECT_EQ(Lines(), (QStringList{"main: ContactDataKeyChanged orderNo", "automation: StateChanged  contacts 1"}));
    // A copy: the agent's own list is untouched.
    EXPECT_EQ(Agent->CurrentContactList()->Count(), 1);
    // A window that refuses the change does not keep the automation clients from hearing of it.
    W.J.Clear();
    // The fake window now throws from this call but still writes its line first, so the same two
    // lines are expected as without the exception.
    W.Main.ContactDataKeyChangedRaises = true;
    Handle(change);
    EXPECT_EQ(Lines(), (QStringList{"main: ContactDataKeyChanged orderNo", "automation: StateChanged  contacts 1"}));
}

// SetUp calls the override through the base class, so the agent is built without an automation
// facade from the start.
class AgentWithoutAutomation : public AgentFixture {
    bool WithAutomation() const override { return false; }
};

TEST_F(AgentWithoutAutomation, AutomationRequestIsAnsweredWithNothingAndLogged)
{
    // The log has to exist before the request is handled, since the log text is the only trace
    // this case leaves.
    LogCapture log;
    auto request = std::make_unique<TCOMMsg>();
    Agent->HandleOneMsg(std::move(request));
    EXPECT_TRUE(Lines().isEmpty());
    EXPECT_TRUE(log.Text().contains(QStringLiteral("unknown message")));
}

TEST_F(AgentFixture, ScreenPopFailureTexts)
{
    Agent->HandleOneMsg(std::make_unique<MVistrelFail>(18001));
    Agent->HandleOneMsg(std::make_unique<MVistrelInitFail>(18008));
    // Same class as the first message, but this code must bring up no box. The code decides, not
    // the message class alone.
    Agent->HandleOneMsg(std::make_unique<MVistrelFail>(18006));
    EXPECT_EQ(Lines(), (QStringList{"info(,0): Could not open the Screen Pop configuration file [18001]",
                                    "info(,0): Screen Pop module is not installed [18008]"}));
}

// ---- state and pop moments -----------------------------------------------------------------

struct PopRow {
    const char* Name;
    QString Event;
    // Compared with the active contact, which PopState always numbers 5. Another number means that
    // the event belongs to a different contact.
    int PopId;
    // Only the settings a row needs. One that is left out reads as empty, which counts as not
    // switched on.
    QMap<QString, QString> Settings;
    bool Visible;
    QString Udata;
    QStringList Expected; // the journal lines of popper, app and the actions
};
void PrintTo(const PopRow& R, std::ostream* Os) { *Os << R.Name; }

class PopMoment : public AgentFixture, public ::testing::WithParamInterface<PopRow> {};

TEST_P(PopMoment, PopsAndOpensAtTheConfiguredMoments)
{
    const PopRow& r = GetParam();
    // Settings, portals and visibility must be in place before the state is handled, because the
    // pop decision is made during that call.
    W.User->Settings = r.Settings;
    W.User->Portals = {QStringLiteral("12")};
    W.Main.IsVisible = r.Visible;
    Handle(PopState(r.Event, r.PopId, r.Udata));
    // Removes what a state writes whatever its pop event, so that the expected lists hold only
    // pops, opened views and the minimising of the program.
    const QStringList got = Lines({QStringLiteral("main: Set"), QStringLiteral("main: CheckFunctionData"),
                                   QStringLiteral("automation:")});
    EXPECT_EQ(got, r.Expected);
    // The contact list is the agent's; the active contact is read from it.
    ASSERT_NE(Agent->ActiveContact(), nullptr);
    EXPECT_EQ(Agent->CurrentContactList()->Count(), 1);
}

// Starts with a tilde because PopState appends it to the fields of the contact's media group. It
// must stay above PopRows, which copies it: objects at namespace scope are initialised in the
// order they are defined in the file.
const QString IvData = QStringLiteral(R"(~ivSearchKey="cust"~ivSearchValue="77"~informationPop="1")");

// Several rows differ from a popping one in a single condition. OtherContactNoPopNoViews has the
// settings switched on but names contact 6, and HiddenPopsButOpensNothing has them on with the
// window hidden, where the pop still happens but no view, guide or portal opens.
const PopRow PopRows[] = {
    {"BeforeOn", "beforeNormalAccept", 5, {{"pop_before_answ", "on"}}, true, {}, {"popper: Pop Treat popEvent=beforeNormalAccept"}},
    {"BeforeOffAfterOn", "beforeNormalAccept", 5, {{"pop_after_answ", "on"}}, true, {}, {}},
    {"AfterOn", "afterNormalAccept", 5, {{"pop_after_answ", "on"}}, true, {}, {"popper: Pop Treat popEvent=afterNormalAccept"}},
    {"DroppedOn", "contactDropped", 5, {{"pop_contact_drop", "on"}}, true, {}, {"popper: Pop Treat popEvent=contactDropped"}},
    {"OtherContactNoPopNoViews", "beforeNormalAccept", 6,
     {{"pop_before_answ", "on"}, {"iv_act_bef_ans", "on"}, {"guide", "g"}, {"guide_before_ans", "on"}}, true, IvData, {}},
    {"AfterContactMinimises", "afterContact", 5, {{"deact_on_end", "on"}}, true, {}, {"app: Minimize"}},
    {"MissingSettingReadsEmpty", "endOfContact", 5, {}, true, {}, {}},
    {"InteractionViewBeforeAnswer", "beforeNormalAccept", 5, {{"iv_act_bef_ans", "on"}}, true, IvData,
     {"main: Execute InteractionView tag 1"}},
    {"HiddenPopsButOpensNothing", "beforeNormalAccept", 5,
     {{"pop_before_answ", "on"}, {"iv_act_bef_ans", "on"}, {"guide", "g"}, {"guide_before_ans", "on"},
      {"qxans_portal", "12"}, {"qxans_call_inc", "before"}},
     false, IvData, {"popper: Pop Treat popEvent=beforeNormalAccept"}},
    {"GuideAfterAnswer", "afterNormalAccept", 5, {{"guide", "g"}}, true, IvData, {"main: Execute InfoGuide tag 0"}},
    {"PortalBeforeAnswer", "beforeNormalAccept", 5, {{"qxans_portal", "12"}, {"qxans_call_inc", "before"}}, true, {},
     {"main: ShowPortal 12"}},
    {"PortalNotInList", "beforeNormalAccept", 5, {{"qxans_portal", "13"}, {"qxans_call_inc", "before"}}, true, {}, {}},
};
INSTANTIATE_TEST_SUITE_P(Rows, PopMoment, ::testing::ValuesIn(PopRows),
                         [](const ::testing::TestParamInfo<PopRow>& I) { return std::string(I.param.Name); });

TEST_F(AgentFixture, StateOrderAndOwnership)
{
    Handle(PopState(QStringLiteral("none"), 5));
    EXPECT_EQ(Lines(), (QStringList{"main: SetContactData 1", "main: SetState none", "automation: StateChanged talk contacts 1"}));
    // The function comes from the funList of the state just handled.
    EXPECT_TRUE(Agent->GetFuncIsActive(afAcceptIncCall));
    // A state without a function list keeps the one before.
    W.J.Clear();
    Handle(QStringLiteral(R"(agentGUIState=[(stateName="idle"~unLock=false)])"));
    // The -1 marks a state without a contact list, as opposed to an empty one. The window gets no
    // call, and the agent keeps its earlier list, as the count of 1 below shows.
    EXPECT_EQ(Lines(), QStringList{"automation: StateChanged idle contacts -1"});
    EXPECT_EQ(Agent->CurrentContactList()->Count(), 1);
}

TEST_F(AgentFixture, EarlyStatesReplayOldestFirstAndOneArrivingMidReplayLast)
{
    LogCapture log;
    // While the window is not initialised, the agent keeps states back: no facade hears of them,
    // and only the count of waiting states grows.
    W.Main.IsInitialized = false;
    for (const char* n : {"a", "b", "c"})
        Handle(QStringLiteral(R"(agentGUIState=[(stateName="%1"~unLock=false)])").arg(QLatin1String(n)));
    EXPECT_TRUE(Lines().isEmpty());
    EXPECT_EQ(Agent->InitialStateMsgCount(), 3);
    W.Main.IsInitialized = true;
    bool once = false;
    // Runs during the replay of "a", while "b" and "c" are still waiting, and feeds in one more
    // state that has to queue up behind them. The flag is set before Handle because "late" itself
    // comes back through this callback and would otherwise send another.
    W.Automation.OnStateChanged = [&](MState&) {
        if (once)
            return;
        once = true;
        Handle(QStringLiteral(R"(agentGUIState=[(stateName="late"~unLock=false)])"));
    };
    Agent->HandleInitialStateMessages();
    EXPECT_EQ(Lines(), (QStringList{"automation: StateChanged a contacts -1", "automation: StateChanged b contacts -1",
                                    "automation: StateChanged c contacts -1", "automation: StateChanged late contacts -1"}));
    EXPECT_EQ(Agent->InitialStateMsgCount(), 0);
    // Three states held back plus the late one make four, so each is logged as handled exactly
    // once.
    EXPECT_EQ(log.Text().count(QStringLiteral("State Msg handled")), 4);
}

TEST_F(AgentFixture, AnnouncedContactPassesToTheWindow)
{
    Handle(Catalogue("announceContact"));
    // Ends the test if nothing was announced, since the next line reads element 0.
    ASSERT_EQ(W.Main.Announced.size(), 1u);
    EXPECT_NE(W.Main.Announced[0], nullptr);
}

// The expected course: request 5 is answered by "outer1", which does not unlock, so the outer wait
// goes on. The handler of that state sends request 6, whose answer "inner" unlocks the inner wait
// only. Then "outerDone" is posted and ends the outer wait.
TEST_F(AgentFixture, NestedLockedRequestInAHandler)
{
    int requests = 0;
    // Plays the server: the first request gets the answer that keeps the lock, a later one the
    // answer that releases it. An unregister request is neither counted nor answered, so the
    // numbering stays that of the two accept requests.
    Port->OnRequest = [&](TQxMessage& Request) {
        if (dynamic_cast<MUnregisterAndTerminate*>(&Request))
            return;
        ++requests;
        Agent->Post(ServerMessage(requests == 1 ? QStringLiteral(R"(agentGUIState=[(stateName="outer1"~unLock=false)])")
                                         : QStringLiteral(R"(agentGUIState=[(stateName="inner"~unLock=true)])"),
                           Agent.get()));
    };
    bool inner = false;
    W.Automation.OnStateChanged = [&](MState& S) {
        // Only "outer1" may start the inner request. "inner" and "outerDone" come through here too
        // and would otherwise send further requests.
        if (S.StateName() != QLatin1String("outer1"))
            return;
        inner = Agent->SendLockAndWait(std::make_unique<MAcceptIncCall>(6));
        // One unlocking state has already been handled at this point, yet it may release only the
        // innermost wait.
        EXPECT_TRUE(Agent->Blocked()) << "the outer wait is still waiting";
        // The outer request's answer comes after the inner one.
        Agent->Post(ServerMessage(QStringLiteral(R"(agentGUIState=[(stateName="outerDone"~unLock=true)])"), Agent.get()));
    };
    // Returns only after the whole nested exchange, so the flags below can be read directly. The
    // three state changes are "outer1", "inner" and "outerDone".
    EXPECT_TRUE(Agent->SendLockAndWait(std::make_unique<MAcceptIncCall>(5)));
    EXPECT_TRUE(inner);
    EXPECT_FALSE(Agent->Blocked());
    // A drain started while blocked does nothing.
    EXPECT_EQ(W.J.With("automation: StateChanged").size(), 3);
}

// ---- end of the session --------------------------------------------------------------------

struct ReasonRow {
    const char* Name;
    QString Reason;
    QString Code; // the bracketed code of the box; empty: no box
};
void PrintTo(const ReasonRow& R, std::ostream* Os) { *Os << R.Name; }

class Unregister : public AgentFixture, public ::testing::WithParamInterface<ReasonRow> {};

TEST_P(Unregister, ReasonBoxLogAndTerminate)
{
    LogCapture log;
    const ReasonRow& r = GetParam();
    Handle(Edit("unregister", "reason=loggedOutBySupervisor", "reason=" + r.Reason));
    const QStringList lines = Lines();
    // The lines are indexed next, so a shorter journal must end the test here. A box adds a line
    // of its own, which is why the count is a lower limit and Terminate is looked for at the end
    // instead of at a fixed index.
    ASSERT_GE(lines.size(), 4);
    // Automation clients hear of the end before the window begins to stop and before the port gets
    // its request.
    EXPECT_EQ(lines[0], "automation: Unregister " + r.Reason);
    EXPECT_EQ(lines[1], "main: InitiateStopOfExecution");
    EXPECT_EQ(lines[2], "port: MUnregisterAndTerminate");
    EXPECT_EQ(lines.last(), "app: Terminate");
    const QStringList boxes = W.J.With("box: ");
    if (r.Code.isEmpty()) {
        EXPECT_TRUE(boxes.isEmpty());
        EXPECT_TRUE(log.Text().contains(QStringLiteral("Unregister with undefined reason")));
    } else {
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].endsWith(r.Code)) << boxes[0].toStdString();
        // The text has a place for a value, which must have been filled in before the box is
        // shown.
        EXPECT_FALSE(boxes[0].contains(QStringLiteral("%s")));
        EXPECT_TRUE(log.Text().contains(r.Code));
    }
    EXPECT_TRUE(Agent->UnregisterDone());
}

// The last row puts in the reason the catalogue message already has, so Edit leaves the text as it
// was. That reason has no box and takes the branch that only writes to the log.
const ReasonRow ReasonRows[] = {
    {"ForceUnregister", "forceUnregister", "[14009]"}, {"MaxRouteFailed", "maxRouteFailed", "[14010]"},
    {"ServerShutdown", "serverShutdown", "[14011]"},   {"KeepAliveTimeout", "keepAliveTimeout", "[14012]"},
    {"TelephonyLost", "telephonyLost", "[14013]"},     {"SrvCtiLost", "srvCtiLost", "[14040]"},
    {"DialerIvrLost", "dialerIvrLost", "[12045]"},     {"Unknown", "loggedOutBySupervisor", ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, Unregister, ::testing::ValuesIn(ReasonRows),
                         [](const ::testing::TestParamInfo<ReasonRow>& I) { return std::string(I.param.Name); });

TEST_F(AgentFixture, ProtocolErrorThenBrokenLinkPostsOneShutdown)
{
    LogCapture log;
    Agent->HandleOneMsg(std::make_unique<TProtocolErrorMsg>());
    // The indication arrives through the event loop and not within HandleOneMsg, so the test has
    // to wait for it before it breaks the link a second time.
    ASSERT_TRUE(waitFor([this] { return W.Main.LostConnectionIndication(); }));
    Agent->HandleOneMsg(std::make_unique<TConnectionBrokenMsg>(QStringLiteral("Socket Closed"), 0));
    // Gives a second shutdown message, had one been posted, the chance to arrive. Without this
    // step the counts below could pass too early.
    QCoreApplication::processEvents();
    // The 1 comes from the protocol error. The broken link that follows would have brought 0, as
    // in BrokenLinkWithCodeZero, so this also shows which of the two was reported.
    EXPECT_EQ(W.J.With("main: 1026"), QStringList{"main: 1026(1)"});
    EXPECT_EQ(W.J.With("user: Connected"), QStringList{"user: Connected 0"});
    EXPECT_TRUE(W.App.Terminated());
    EXPECT_TRUE(log.Text().contains(QStringLiteral("TConnectionBrokenMsg when connection already broken")));
}

TEST_F(AgentFixture, BrokenLinkWithCodeZero)
{
    LogCapture log;
    Agent->HandleOneMsg(std::make_unique<TConnectionBrokenMsg>(QStringLiteral("Socket Closed"), 0));
    ASSERT_TRUE(waitFor([this] { return W.Main.LostConnectionIndication(); }));
    // A broken link with code 0 is still a loss of connection: the message is sent, with 0 as its
    // value.
    EXPECT_EQ(W.J.With("main: 1026"), QStringList{"main: 1026(0)"});
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Connection broken"))) << text.toStdString();
}

} // namespace

} // namespace QxAgentDispatchTestFile
