// What the finder's call, transfer and queue buttons send for what is marked, and when they are
// usable: tables of the cases, each named.
#include "agent/gui/finder/FinderCallPlanU.h"

#include "QxCommon/ConstantsU.h"

#include <gtest/gtest.h>

#include <set>

// This file's own names, apart from those of the test files compiled with it.
namespace FinderCallPlanTestFile {

namespace
{

// An agent who can take calls and enquiries. His id differs from the own user agent9 set in Input;
// with the same id the buttons would treat him as the own agent. Through says whether he can be
// called through while his status would otherwise stand in the way.
TMarkedFacts Agent(const QString& Status, bool Through = true)
{
    TMarkedFacts m;
    m.Kind = TMarkedKind::mkAgent;
    m.RecordID = QStringLiteral("agent1");
    m.Uid = QStringLiteral("agent1");
    m.SourceWire = QStringLiteral("agent");
    m.AgentStatus = Status;
    m.Registered = true;
    m.CanReceiveCall = true;
    m.CanReceiveInquiry = true;
    m.CanReceiveCallThrough = Through;
    m.HasCallServices = true;
    return m;
}

// The extension and the complete number differ, so a result shows which of them was taken. The
// preferred number equals the complete one, so a test on this person cannot tell those two apart.
TMarkedFacts Marvin()
{
    TMarkedFacts m;
    m.Kind = TMarkedKind::mkPerson;
    m.RecordID = QStringLiteral("m1001");
    m.SourceWire = QStringLiteral("marvin");
    m.Extension = QStringLiteral("1001");
    m.ExnComplNum = QStringLiteral("+46851001001");
    m.PreferredNumber = QStringLiteral("+46851001001");
    m.CanReceiveCall = true;
    m.CanReceiveInquiry = true;
    return m;
}

// Wraps the marked facts in a call contact handled by agent9. Tests then change single fields of
// the returned copy, so a condition not mentioned in a test has the value given here or the type's
// default.
TCallPlanInput Input(const TMarkedFacts& M, int Field, const QString& Dial, std::set<TAgentFunction> Active = {})
{
    TCallPlanInput in;
    in.Marked = M;
    in.SelectedField = Field;
    in.DialText = Dial;
    // Keeps the item count in step with the marking: with nothing marked there is nothing to
    // choose from in the dial list.
    in.DialItems = M.Marked() ? 2 : 0;
    in.OwnUserName = QStringLiteral("agent9");
    in.ContactId = 7;
    in.ContactMedia = QStringLiteral("call");
    // The set is copied into the function because the returned input outlives the parameter.
    // Without a set, Active keeps its default, which is enough for the planning tests; the button
    // tests pass one.
    if (!Active.empty())
        in.Active = [Active](TAgentFunction F) { return Active.count(F) > 0; };
    return in;
}

// One input with the step expected from it. Empty strings are checked too, so a row also states
// which values the step must not carry.
struct TCallRow {
    const char* Name;
    TCallPlanInput In;
    TCallOp Op;
    QString Number, Option, Agent;
    bool Record;
    int HistoryField;
    QString HistoryNumber;
};

// What is called and what goes into the history are separate results. The phone book row calls
// "=0812" but records "0812", and a call to an agent is recorded as fiUserID with his name
// although fiPhone was selected.
TEST(FinderCallPlan, CallSteps)
{
    TCallPlanInput complete = Input(Marvin(), fiExtension, QStringLiteral("1001"));
    // Replaces the extension shown, 1001, with the complete number +46851001001, both in the call
    // and in the history, while the history field stays fiExtension.
    complete.CompleteExtensionApplies = true;
    TMarkedFacts book;
    book.Kind = TMarkedKind::mkPerson;
    book.Phonebook = true;
    // This is what puts the "=" before the number in the call.
    book.AnalyseNumbers = false;
    book.CanReceiveCall = true;
    // With nothing marked there is no field either, hence -1; the history then files the typed
    // number under fiPhone.
    TCallPlanInput quick = Input(TMarkedFacts{}, -1, QStringLiteral("+4670123"));
    quick.QuickAction = qaDialNr;
    TCallPlanInput agentForwarded = Input(Agent(QStringLiteral("ready")), fiPhone, QStringLiteral("agent1"));
    // Forwarding outranks the status: the same ready agent without it gets a plain agent call. The
    // step then names no agent, though the history still records agent1.
    agentForwarded.Marked.Forwarded = true;
    // Paused as in the break-through row, but he cannot be called through, so the plan goes back
    // to the ordinary agent call.
    TCallPlanInput noThrough = Input(Agent(QStringLiteral("paused"), false), fiPhone, QStringLiteral("agent1"));
    TMarkedFacts vmPerson = Marvin();
    // A queue has neither number nor agent name; its record id comes out as the step's domain
    // name, which is checked after the table.
    TMarkedFacts queue;
    queue.Kind = TMarkedKind::mkQueue;
    queue.RecordID = QStringLiteral("d_support");
    const std::vector<TCallRow> rows = {
        {"ready agent: agent call", Input(Agent(QStringLiteral("ready")), fiPhone, QStringLiteral("agent1")),
         TCallOp::coToAgent, {}, {}, QStringLiteral("agent1"), true, fiUserID, QStringLiteral("agent1")},
        {"paused agent: break-through", Input(Agent(QStringLiteral("paused")), fiPhone, QStringLiteral("agent1")),
         TCallOp::coThroughToAgent, {}, {}, QStringLiteral("agent1"), true, fiUserID, QStringLiteral("agent1")},
        {"agent that cannot be called through", noThrough, TCallOp::coToAgent, {}, {}, QStringLiteral("agent1"),
         true, fiUserID, QStringLiteral("agent1")},
        {"forwarded agent: through its attendance person", agentForwarded, TCallOp::coThroughForwardedInCas, {}, {},
         {}, true, fiUserID, QStringLiteral("agent1")},
        {"voice mail: preferred number, not recorded", Input(vmPerson, fiPersonalVoiceMail, QStringLiteral("Voice mail")),
         TCallOp::coToNumber, QStringLiteral("+46851001001"), QStringLiteral("voicemail"), {}, false, -1, {}},
        {"phone book without analysis", Input(book, fiPhone, QStringLiteral("0812")), TCallOp::coToNumber,
         QStringLiteral("=0812"), {}, {}, true, fiPhone, QStringLiteral("0812")},
        {"complete extension", complete, TCallOp::coToNumber, QStringLiteral("+46851001001"), {}, {}, true,
         fiExtension, QStringLiteral("+46851001001")},
        {"plain number of a person", Input(Marvin(), fiMobile, QStringLiteral("0701")), TCallOp::coToNumber,
         QStringLiteral("0701"), {}, {}, true, fiMobile, QStringLiteral("0701")},
        {"nothing marked, typed number", quick, TCallOp::coToNumber, QStringLiteral("+4670123"), {}, {}, true, fiPhone,
         QStringLiteral("+4670123")},
        {"queue person: by requirement", Input(queue, -1, QString()), TCallOp::coByRequirement, {}, {}, {}, false, -1,
         {}},
    };
    for (const TCallRow& r : rows) {
        // Adds the row's name to the message of a check that fails below, since the checks
        // themselves are the same for all rows.
        SCOPED_TRACE(r.Name);
        const TCallStep s = PlanCall(r.In);
        EXPECT_EQ(s.Op, r.Op);
        EXPECT_EQ(s.Number, r.Number);
        EXPECT_EQ(s.Option, r.Option);
        EXPECT_EQ(s.AgentName, r.Agent);
        EXPECT_EQ(s.Record, r.Record);
        EXPECT_EQ(s.HistoryField, r.HistoryField);
        EXPECT_EQ(s.HistoryNumber, r.HistoryNumber);
    }
    // The rows have no column for these two results, so the two inputs are planned once more.
    EXPECT_TRUE(PlanCall(agentForwarded).ThroughCasPerson);
    EXPECT_EQ(PlanCall(Input(queue, -1, QString())).DomainName, QStringLiteral("d_support"));
}

TEST(FinderCallPlan, WithoutAnalysisAndDirectTransfer)
{
    // Voice mail without analysis: the "=" goes before the preferred number too.
    const TCallStep vm = PlanCallWithoutAnalysis(Input(Marvin(), fiPersonalVoiceMail, QStringLiteral("Voice mail")));
    EXPECT_EQ(vm.Number, QStringLiteral("=+46851001001"));
    EXPECT_EQ(vm.Option, QStringLiteral("voicemail"));
    // Here the dial text itself gets the "=", since the field is an ordinary number and no
    // preferred number is needed.
    EXPECT_EQ(PlanCallWithoutAnalysis(Input(Marvin(), fiMobile, QStringLiteral("0701"))).Number, QStringLiteral("=0701"));

    // The extension shown, a directory without local number plan: the complete number goes.
    TCallPlanInput ext = Input(Marvin(), fiExtension, QStringLiteral("1001"));
    // Needed because a bare extension such as 1001 only means something within a local number
    // plan.
    ext.DirectoryWithoutLocalPlan = true;
    EXPECT_EQ(PlanDirectTransfer(ext).Number, QStringLiteral("+46851001001"));
    // An agent's attendance person's complete number comes first.
    TMarkedFacts agent = Agent(QStringLiteral("ready"));
    // Three values could be taken here: the extension 1001, the agent's own complete number and
    // that of his attendance person. The word "own" is no number, so it would stand out if the
    // wrong one were used.
    agent.Extension = QStringLiteral("1001");
    agent.HasCas = true;
    agent.ExnComplNum = QStringLiteral("own");
    agent.CasExnComplNum = QStringLiteral("+4685100");
    TCallPlanInput agentExt = Input(agent, fiExtension, QStringLiteral("1001"));
    agentExt.DirectoryWithoutLocalPlan = true;
    EXPECT_EQ(PlanDirectTransfer(agentExt).Number, QStringLiteral("+4685100"));
    // A local number plan keeps the text shown.
    ext.DirectoryWithoutLocalPlan = false;
    EXPECT_EQ(PlanDirectTransfer(ext).Number, QStringLiteral("1001"));
    const TCallStep dvm = PlanDirectTransfer(Input(Marvin(), fiPersonalVoiceMail, QStringLiteral("Voice mail")));
    EXPECT_EQ(dvm.Number, QStringLiteral("+46851001001"));
    EXPECT_EQ(dvm.Option, QStringLiteral("voicemail"));
    // The flag is still off from the check above, so the "=" goes before the extension shown and
    // not before the complete number.
    EXPECT_EQ(PlanDirectTransferWithoutAnalysis(ext).Number, QStringLiteral("=1001"));
}

// A request aims either at an agent, by name and with ForUE false, or at a person, by number,
// record id and source with ForUE true. The two kinds follow different rules for recall.
TEST(FinderCallPlan, QueueRequests)
{
    // A paused agent: direct recall suppressed; with recall for a call unless asked without.
    TCallPlanInput paused = Input(Agent(QStringLiteral("paused")), fiPhone, QStringLiteral("agent1"));
    TQueuePlan q = PlanQueueMarked(paused, QStringLiteral("dir1"));
    EXPECT_FALSE(q.ForUE);
    EXPECT_EQ(q.AgentName, QStringLiteral("agent1"));
    EXPECT_TRUE(q.Domain.isEmpty());
    EXPECT_TRUE(q.SuppressDirectRecall);
    EXPECT_TRUE(q.WithRecall);
    // For an agent, recall depends on two things, tested one at a time: this request switches it
    // off, and so does a contact that is an email instead of a call.
    paused.NoRecallRequested = true;
    EXPECT_FALSE(PlanQueueMarked(paused, QString()).WithRecall);
    EXPECT_FALSE(PlanQueueMarked(Input(Agent(QStringLiteral("ready")), fiPhone, QString()), QString()).SuppressDirectRecall);
    TCallPlanInput mail = Input(Agent(QStringLiteral("ready")), fiPhone, QString());
    mail.ContactMedia = QStringLiteral("email");
    EXPECT_FALSE(PlanQueueMarked(mail, QString()).WithRecall);

    // A "marvin" user's extension: the complete number, the directory, always with recall.
    TCallPlanInput marvin = Input(Marvin(), fiExtension, QStringLiteral("1001"));
    // The same request that switched recall off for the agent above has no effect for a person,
    // which is why WithRecall is still expected below.
    marvin.NoRecallRequested = true;
    // A busy line does for a person what the paused status does for an agent: direct recall is
    // suppressed. The "ad" case below leaves it unset and expects no suppression.
    marvin.Marked.LineBusy = true;
    q = PlanQueueMarked(marvin, QStringLiteral("dir1"));
    EXPECT_TRUE(q.ForUE);
    EXPECT_EQ(q.UserExtension, QStringLiteral("+46851001001"));
    EXPECT_EQ(q.RecordId, QStringLiteral("m1001"));
    EXPECT_EQ(q.Source, QStringLiteral("marvin"));
    EXPECT_EQ(q.UcDirName, QStringLiteral("dir1"));
    EXPECT_TRUE(q.WithRecall);
    EXPECT_TRUE(q.SuppressDirectRecall);
    // Another source: no directory; another field: the dial text.
    TCallPlanInput ad = Input(Marvin(), fiMobile, QStringLiteral("0701"));
    ad.Marked.SourceWire = QStringLiteral("ad");
    q = PlanQueueMarked(ad, QStringLiteral("dir1"));
    EXPECT_EQ(q.UserExtension, QStringLiteral("0701"));
    EXPECT_TRUE(q.UcDirName.isEmpty());
    EXPECT_FALSE(q.SuppressDirectRecall);

    // The personal queue names the agent user, any other queue its domain.
    q = PlanQueueChosen(true, QStringLiteral("agent9"), QStringLiteral("d_support"));
    // Both a user and a domain are passed in, but just one of them may come back filled; the other
    // must be empty, or the request would name two targets.
    EXPECT_EQ(q.AgentName, QStringLiteral("agent9"));
    EXPECT_TRUE(q.Domain.isEmpty());
    EXPECT_FALSE(q.WithRecall);
    EXPECT_TRUE(q.SuppressDirectRecall);
    q = PlanQueueChosen(false, QStringLiteral("agent9"), QStringLiteral("d_support"));
    EXPECT_EQ(q.Domain, QStringLiteral("d_support"));
    EXPECT_TRUE(q.AgentName.isEmpty());
}

// A button depends on the active functions, on what is marked and on the dial text together. A
// block that expects a button to be off therefore sets the other conditions in its favour, so that
// the one tested is what decides.
TEST(FinderCallPlan, Buttons)
{
    const std::set<TAgentFunction> calls = {afCreateCall, afDirectTransferCall, afSendMail, afPlaceInQueue};

    // Own agent: neither called nor mailed.
    TMarkedFacts own = Agent(QStringLiteral("ready"));
    // Equals the own user name set in Input, which is how the own agent is recognised. Mail is
    // allowed and its function is active, so only this match keeps the mail button off.
    own.RecordID = QStringLiteral("agent9");
    own.CanReceiveMail = true;
    TFinderButtonStates b = EvaluateFinderButtons(Input(own, fiPhone, QStringLiteral("0701"), calls));
    EXPECT_FALSE(b.Call);
    EXPECT_FALSE(b.Mail);

    // A registered agent is called but never directly transferred to.
    TCallPlanInput reg = Input(Agent(QStringLiteral("ready")), fiPhone, QStringLiteral("0701"), calls);
    // The right is granted, so the missing direct transfer comes from the agent being registered
    // and not from a lack of permission.
    reg.DirectTransferRight = true;
    reg.CanEnQCallP = true;
    b = EvaluateFinderButtons(reg);
    EXPECT_TRUE(b.Call);
    EXPECT_FALSE(b.DirectTransfer);
    EXPECT_TRUE(b.ToQ);
    EXPECT_TRUE(b.ToQExtras);
    // A person is; without the right not.
    TCallPlanInput person = Input(Marvin(), fiMobile, QStringLiteral("0701"), calls);
    person.DirectTransferRight = true;
    EXPECT_TRUE(EvaluateFinderButtons(person).DirectTransfer);
    person.DirectTransferRight = false;
    EXPECT_FALSE(EvaluateFinderButtons(person).DirectTransfer);

    // The user id of an agent on a call is not dialable.
    TCallPlanInput onCall = Input(Agent(QStringLiteral("onCall")), fiUserID, QStringLiteral("agent1"), calls);
    EXPECT_FALSE(EvaluateFinderButtons(onCall).Call);

    // A queue person: callable with either call function; queueable by the queue test.
    TMarkedFacts queue;
    queue.Kind = TMarkedKind::mkQueue;
    queue.RecordID = QStringLiteral("d_support");
    // afCreateCall is left out of the set, so this shows that the enquiry function alone is enough
    // to call a queue.
    TCallPlanInput q = Input(queue, -1, QString(), {afInitiateInquiry, afPlaceInQueue});
    EXPECT_TRUE(EvaluateFinderButtons(q).Call);
    EXPECT_FALSE(EvaluateFinderButtons(q).ToQ);
    // afPlaceInQueue was active in the check above as well, so this flag is what turns the button
    // on.
    q.QueueCanPlace = true;
    EXPECT_TRUE(EvaluateFinderButtons(q).ToQ);
    // Being able to place in the queue does not make it callable; one of the call functions is
    // needed for that.
    EXPECT_FALSE(EvaluateFinderButtons(Input(queue, -1, QString(), {afPlaceInQueue})).Call);

    // Nothing marked: only a focused quick dial calls.
    TCallPlanInput quick = Input(TMarkedFacts{}, -1, QStringLiteral("+4670123"), calls);
    // The action is an input here, worked out beforehand, so it must be set along with the text it
    // belongs to.
    quick.QuickAction = qaDialNr;
    EXPECT_FALSE(EvaluateFinderButtons(quick).Call);
    quick.SmartBoxFocused = true;
    EXPECT_TRUE(EvaluateFinderButtons(quick).Call);
    EXPECT_TRUE(EvaluateFinderButtons(quick).CallWithoutAnalysis);

    // IVR contact: why queueing is limited.
    TCallPlanInput modified = Input(Marvin(), fiMobile, QStringLiteral("07019"), calls);
    // The dial text 07019 no longer matches the selected number 0701. For an IVR contact that
    // stops queueing, and the info text tells the agent why.
    modified.SelectedNumber = QStringLiteral("0701");
    modified.SelectedIsPhoneField = true;
    modified.ContactIsIvr = true;
    b = EvaluateFinderButtons(modified);
    EXPECT_FALSE(b.ToQ);
    EXPECT_EQ(b.ToQInfo, ToQInfoModifiedText());
    // Back to the selected number, which must both allow queueing again and remove the
    // explanation.
    modified.DialText = QStringLiteral("0701");
    b = EvaluateFinderButtons(modified);
    EXPECT_TRUE(b.ToQ);
    EXPECT_TRUE(b.ToQInfo.isEmpty());
    TCallPlanInput agentIvr = Input(Agent(QStringLiteral("ready")), fiPhone, QStringLiteral("0701"), calls);
    // For an agent the dial text does not decide where the call waits: it goes to his personal
    // queue, and the text says so. Whether the button is on is not checked here.
    agentIvr.SelectedIsPhoneField = true;
    agentIvr.CanEnQCallP = true;
    agentIvr.ContactIsIvr = true;
    EXPECT_EQ(EvaluateFinderButtons(agentIvr).ToQInfo,
              QStringLiteral("The call will not be placed in queue on the selected number,\r\nbut in the agents "
                             "personal queue"));
    // The explanation belongs to IVR contacts, so clearing this flag alone must empty it.
    agentIvr.ContactIsIvr = false;
    EXPECT_TRUE(EvaluateFinderButtons(agentIvr).ToQInfo.isEmpty());

    // Captions: an enquiry through for an agent that can be called through.
    b = EvaluateFinderButtons(Input(Agent(QStringLiteral("paused")), fiPhone, QStringLiteral("1"),
                                    {afInitiateInquiry}));
    // The two captions differ on purpose of use: this one names the way through to the paused
    // agent, while the button's own caption stays the short "Enquiry".
    EXPECT_EQ(b.CallCaption, QStringLiteral("Enquire through"));
    EXPECT_EQ(b.CallButtonCaption, QStringLiteral("Enquiry"));
    b = EvaluateFinderButtons(Input(Marvin(), fiPhone, QStringLiteral("1"), {afCreateCall}));
    EXPECT_EQ(b.CallCaption, QStringLiteral("Make call"));
    // Mail possible: default only off the mail columns.
    TCallPlanInput mailable = Input(Marvin(), fiPhone, QStringLiteral("1"), calls);
    // With mail possible the call button gives up being the default, until the current column is
    // known not to be a mail column.
    mailable.Marked.CanReceiveMail = true;
    EXPECT_TRUE(EvaluateFinderButtons(mailable).Mail);
    EXPECT_FALSE(EvaluateFinderButtons(mailable).CallDefault);
    mailable.CurrentColumnNotMail = true;
    EXPECT_TRUE(EvaluateFinderButtons(mailable).CallDefault);
}

} // namespace

} // namespace FinderCallPlanTestFile
