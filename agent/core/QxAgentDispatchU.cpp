// The agent object's dispatch of incoming messages, the agent state and the pop moments, and the
// end of the session (server unregister, connection loss, logout status).

#include "agent/core/QxAgentU.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ContactU.h"
#include "agent/link/PortU.h"
#include "agent/model/ServicesU.h"
#include "agent/core/StoredProcedureHandlerU.h"

#include "agent/model/ChatU.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/SysUtilsU.h"

#include <functional>
#include <vector>

namespace {

// Takes the place of %s in the texts of UnregisterReasonText.
const QString ProductName = QStringLiteral("Ixo Vazad");

QString SettingOf(const TQxAgent& Agent, const QString& Name)
{
    // A setting the server did not deliver reads as empty.
    if (!Agent.AgentUser())
        return QString();
    return Agent.AgentUser()->ClientConfiguration(Name).value_or(QString());
}

// The comparison is exact, so a missing setting, an empty one and "On" all count as off.
bool SettingOn(const TQxAgent& Agent, const QString& Name)
{
    return SettingOf(Agent, Name) == QLatin1String("on");
}

// The position in this list is the number UnknownByOrdinal prints, so inserting or reordering
// names changes the texts users report. The empty first entry keeps 0 for an unnamed source.
const QStringList& PersonSourceNames()
{
    static const QStringList names = {QString(),          QStringLiteral("agent"),  QStringLiteral("phonebook"),
                                      QStringLiteral("ad"), QStringLiteral("ocs"),  QStringLiteral("marvin"),
                                      QStringLiteral("cmg"), QStringLiteral("telepo"), QStringLiteral("domain")};
    return names;
}

QString UnknownBySource(int Code, const QString& Source)
{
    return QStringLiteral("Unknow error (%1) from source %2.").arg(Code).arg(Source);
}

// Gives the source as its position instead of its name: code 4 from "telepo" ends in "source (7)."
QString UnknownByOrdinal(int Code, const QString& Source)
{
    // indexOf gives -1 for a name not in the list; the clamp turns that into 0, the same number as
    // for an empty source.
    const int ordinal = std::max(0, static_cast<int>(PersonSourceNames().indexOf(Source)));
    return QStringLiteral("Unknow error (%1) from source (%2).").arg(Code).arg(ordinal);
}

const QString CmgIdText = QStringLiteral(
    "Your CMG id is not correctly configured. You will not be able to see presence for other users, and your "
    "presence in CMG will not be automatically updated from Ixo Vazad. [14057]");
const QString InvalidConfigText = QStringLiteral("The search failed due to invalid configuration. [14063]");

// The number in brackets tells apart causes that share one wording: NotResponding(14048) ends in
// "[14048]".
QString NotResponding(int Code)
{
    return QStringLiteral("The presence system is not responding. [%1]").arg(Code);
}

} // namespace

// The pieces of the dispatch that need the agent's private parts.
class TQxAgentDispatch {
public:
    // Holds nothing but a reference to the agent, so HandleOneMsg can build one on the stack for
    // each message. All lasting state stays in the agent.
    explicit TQxAgentDispatch(TQxAgent& Agent) : A(Agent) {}

    void HandleStateMsg(MState& Msg);
    void PopMoment(MState& Msg);
    void HandleUnregisterMsg(const MUnregister& Msg);
    void HandleUserMessage(const MUserMessage& Msg);
    void HandleForcedDomainStatus(const MForcedDomainStatus& Msg);
    void HandleContactDataKeyChanged(const MContactDataKeyChanged& Msg);
    void HandlePresenceResult(const QString& Heading, const QString& Text);
    void OperatorMessages(const MOperatorMessages& Msg);
    void ExtendedUserInfo(const MExtendedUserInfo& Msg);
    void FutureActivities(const MFutureActivities& Msg);

    // The dispatch of HandleOneMsg: its rows and what a row works with.
    struct TCall;
    static const std::vector<std::function<bool(TCall&)>>& Table();

    // The main window is dereferenced without a test, so it has to be set before the first message
    // is dispatched. The automation port may be null, and its users test for that.
    IMainFrm& Main() const { return *A.FFacades.MainFrm; }
    IAutomationPort* Automation() const { return A.FFacades.Automation; }
    // Without an information facade the text is dropped silently; callers need no test of their
    // own.
    void Inform(const QString& Caption, const QString& Text, int Flags)
    {
        if (A.FFacades.Information)
            A.FFacades.Information->ShowInformation(Caption, Text, Flags);
    }
    // A maximised window is left alone, since showing it as normal would shrink it to its restored
    // size.
    void RestoreMain()
    {
        if (!Main().Maximized())
            Main().ShowNormal();
    }

    TQxAgent& A;
};

// A code without a text, such as 18006, gives an empty string, which the MVistrelFail and
// MVistrelInitFail rows take to mean that nothing is shown.
QString TQxAgent::VistrelErrorText(int ErrorCode)
{
    switch (ErrorCode) {
    case 18000: return QStringLiteral("Initialization already done [18000]");
    case 18001: return QStringLiteral("Could not open the Screen Pop configuration file [18001]");
    case 18002: return QStringLiteral("Syntax error in configuration file [18002]");
    case 18003: return QStringLiteral("Unknown initialization error [18003]");
    case 18004: return QStringLiteral("Initialization not performed [18004]");
    case 18005: return QStringLiteral("Unknown pop reason [18005]");
    case 18007: return QStringLiteral("Could not connect to the support system [18007]");
    case 18008: return QStringLiteral("Screen Pop module is not installed [18008]");
    default: return QString();
    }
}

void TQxAgent::HandleInitialStateMessages()
{
    // A state message arriving during the replay is kept at the end of the list (the main window
    // may not report itself initialised yet), so the loop takes it last.
    struct TActive {
        bool& Flag;
        bool Old;
        // Puts back the earlier value instead of clearing it, so a replay started inside another
        // does not end the outer one's protection. As a destructor it also runs when a handler
        // throws.
        ~TActive() { Flag = Old; }
    } active{FReplayActive, FReplayActive};
    FReplayActive = true;
    while (!FInitialStateMsgList.empty()) {
        // The message leaves the list before it is handled, because its handling may append
        // further states to the same list.
        std::unique_ptr<TQxMessage> msg = std::move(FInitialStateMsgList.front());
        FInitialStateMsgList.pop_front();
        auto* state = dynamic_cast<MState*>(msg.get());
        LogDebug(QStringLiteral("HandleInitialStateMessages"), QStringLiteral("State Msg handled"),
                 {state ? state->StateName() : QString()});
        // Set again for each message, since HandleOneMsg clears it on entry. It lets this message
        // past the queueing test in the MState row, which FReplayActive would otherwise make it
        // fail.
        FReplaying = true;
        HandleOneMsg(std::move(msg));
    }
}

// ---------------------------------------------------------------------------------------------
// The dispatch table: a row a message class, in the order the rows are tried. A row takes a
// message of its class or of a class derived from it; the first row that takes it handles it, and
// a message no row takes is only logged as received. A row that keeps the message (a state held
// for the replay, an automation request) takes it out of the call.

struct TQxAgentDispatch::TCall {
    TQxAgent& A;
    TQxAgentDispatch& D;
    IMainFrm& Main;
    // A reference to the pointer in HandleOneMsg, not a copy: when a row moves the message out,
    // HandleOneMsg sees null and knows that it must neither answer nor free it.
    std::unique_ptr<TQxMessage>& Msg;
    bool Replayed; // the replay of early states handed it over
};

namespace {

const QString HandleOneMsgName = QStringLiteral("HandleOneMsg");

// A row: false when the message is not of the row's class.
using TDispatchRow = std::function<bool(TQxAgentDispatch::TCall&)>;

// Wraps a typed handler as a row. The return value says whether the class matched, not whether the
// handler did anything, so a handler that returns early still stops the search.
template <class M>
TDispatchRow On(std::function<void(TQxAgentDispatch::TCall&, M&)> Handle)
{
    return [Handle = std::move(Handle)](TQxAgentDispatch::TCall& C) {
        M* m = dynamic_cast<M*>(C.Msg.get());
        // Handle may move the message away, so after it m is compared with null and no longer
        // dereferenced.
        if (m)
            Handle(C, *m);
        return m != nullptr;
    };
}

} // namespace

const std::vector<TDispatchRow>& TQxAgentDispatch::Table()
{
    using C = TQxAgentDispatch::TCall;
    const QString& fn = HandleOneMsgName;
    // Built once, on the first call, and shared by every later one. The rows therefore may not
    // capture anything belonging to a single call; that reaches them through TCall, and fn is
    // captured by value. A row for a derived class has to stand before the row of its base, or it
    // would never be reached.
    static const std::vector<TDispatchRow> rows = {
        On<MState>([](C& c, MState& state) {
            // Kept until the main window is ready; one arriving while kept ones await replay (or
            // during the replay itself) queues behind them, so the order holds.
            TQxAgent& a = c.A;
            // Say S1 and S2 are kept and S3 arrives before the replay: the list is not empty, so
            // S3 goes behind S2. If S3 arrives while the last kept state is being handled, the
            // list is empty but FReplayActive is set, and S3 is still queued. The state being
            // replayed passes because Replayed is true for it.
            if (!c.Main.Initialized() || (!c.Replayed && (a.FReplayActive || !a.FInitialStateMsgList.empty()))) {
                a.FInitialStateMsgList.push_back(std::move(c.Msg));
                return;
            }
            c.D.HandleStateMsg(state);
        }),
        On<MEvent>([fn](C& c, MEvent& ev) { c.A.LogDebug(fn, QStringLiteral("MEvent received"), {ev.Funct()}); }),
        On<MOpFailed>([fn](C& c, MOpFailed& failed) {
            // The agent's own handling comes first; the automation clients are told afterwards and
            // only when there is a port.
            c.A.HandleOpFailedMsg(failed);
            if (IAutomationPort* automation = c.A.FFacades.Automation) {
                const QStringList params = {QStringLiteral("Function: ") + failed.Funct(),
                                            QStringLiteral("Reason: ") + failed.Reason()};
                c.A.LogDebug(fn, QStringLiteral("Active X: Sending Operation failed message"), params);
                automation->DoOperationFailed(failed.Funct(), failed.Reason());
                c.A.LogDebug(QStringLiteral("HandleStateMsg"), QStringLiteral("Active X: Reply on Operation failed message"),
                             params);
            }
        }),
        On<MUnregister>([](C& c, MUnregister& unreg) {
            // The automation clients hear of it first, because HandleUnregisterMsg closes the
            // server connection and ends by terminating the application.
            if (c.A.FFacades.Automation)
                c.A.FFacades.Automation->DoUnregister(unreg.Reason());
            c.D.HandleUnregisterMsg(unreg);
        }),
        On<MDestroyObject>([](C&, MDestroyObject& destroy) { destroy.FreeObj(); }),
        On<MUserMessage>([](C& c, MUserMessage& user) { c.D.HandleUserMessage(user); }),
        On<MUserMessageRead>([](C& c, MUserMessageRead& read) {
            // The receipt becomes an ordinary conversation entry under "system", with the reader
            // as the other party. Without an agent user there is no conversation to add to, and it
            // is dropped.
            if (c.A.FAgentUser)
                c.A.FAgentUser->AddConversationEntry(
                    QStringLiteral("system"), read.ReadByAgentName(), read.DisplayName(), QStringLiteral("agent"),
                    QStringLiteral("Message was read by %1").arg(read.FirstName() + QLatin1Char(' ') + read.LastName()),
                    false, true);
        }),
        On<MForcedDomainStatus>([](C& c, MForcedDomainStatus& forced) { c.D.HandleForcedDomainStatus(forced); }),
        On<MDialerAgentBorrowed>([](C& c, MDialerAgentBorrowed& borrowed) {
            // A service the agent does not know passes its own name.
            QString guiName = borrowed.ServiceName();
            // Both a missing service list and an unknown name leave guiName as the database name.
            if (c.A.FServices)
                if (auto* s = c.A.FServices->GetByDBName(borrowed.ServiceName()))
                    guiName = s->GuiName();
            c.Main.DialerAgentBorrowed(borrowed.ServiceName(), guiName);
        }),
        On<MDialerAgentReturned>([](C& c, MDialerAgentReturned& returned) {
            c.Main.DialerAgentReturned(returned.DomainName(), returned.DomainGuiName());
        }),
        On<MShowLoginMsg>([](C& c, MShowLoginMsg&) { c.A.ShowLoginMessages(); }),
        On<MLogoutStatus>([](C& c, MLogoutStatus& logout) {
            // The result is stored before Close, so the window already has it while it is closing.
            c.Main.SetLogoutStatus(logout.Result());
            c.A.LogDebug(QStringLiteral("HandleLogoutStatusMsg"), QStringLiteral("Logout status is: "), {logout.Result()});
            c.Main.Close();
        }),
        On<TProtocolErrorMsg>([fn](C& c, TProtocolErrorMsg&) {
            // Once the loss has been indicated, a further protocol error is merely logged; the
            // shutdown is not requested a second time. The broken-connection row below follows the
            // same rule.
            if (c.Main.LostConnectionIndication()) {
                c.A.LogError(fn, QStringLiteral("Protocol error when connection already broken"));
            } else {
                if (c.A.FAgentUser)
                    c.A.FAgentUser->SetConnected(false);
                // The shutdown is requested by a window message and not carried out in this row.
                // The first parameter is 1 here and 0 for a broken connection, which is how the
                // receiver can tell the two apart.
                winmsg::PostMessage(c.Main.Handle(), winmsg::WM_QXSHUTDOWN, 1, 0);
                c.A.LogError(fn, QStringLiteral("Protocol error"));
            }
        }),
        On<TConnectionBrokenMsg>([fn](C& c, TConnectionBrokenMsg& broken) {
            const QStringList params = {broken.Result, QString::number(broken.ErrorCode)};
            if (c.Main.LostConnectionIndication()) {
                c.A.LogDebug(fn, QStringLiteral("TConnectionBrokenMsg when connection already broken"), params);
            } else {
                // The user is marked as disconnected before the shutdown is requested, so whatever
                // handles that request already finds the connection down.
                if (c.A.FAgentUser)
                    c.A.FAgentUser->SetConnected(false);
                winmsg::PostMessage(c.Main.Handle(), winmsg::WM_QXSHUTDOWN, 0, 0);
                c.A.LogError(fn, QStringLiteral("Connection broken"), params);
            }
        }),
        On<MVistrelFail>([](C& c, MVistrelFail& vf) {
            if (const QString t = TQxAgent::VistrelErrorText(vf.ErrorCode); !t.isEmpty())
                c.D.Inform(QString(), t, 0);
        }),
        On<MVistrelInitFail>([](C& c, MVistrelInitFail& vif) {
            if (const QString t = TQxAgent::VistrelErrorText(vif.ErrorCode); !t.isEmpty())
                c.D.Inform(QString(), t, 0);
        }),
        On<MAnnounceContact>([](C& c, MAnnounceContact& announce) {
            c.Main.AnnounceContact(announce.Domain(), announce.ExtractContact());
        }),
        On<MRemoveContactFromDomain>([](C& c, MRemoveContactFromDomain& remove) {
            c.Main.RemoveContactFromDomain(remove.Domain(), remove.ContactId());
        }),
        On<MContactDeliveryFailed>(
            [](C& c, MContactDeliveryFailed& delivery) { c.Main.ContactDeliveryFailed(delivery.ContactId()); }),
        On<MServiceDomainStatus>([](C& c, MServiceDomainStatus& sds) { c.Main.ServiceDomainStatus(sds); }),
        On<MDeleteEmailsStatus>([](C& c, MDeleteEmailsStatus& des) { c.Main.IVCloseEmailStatus(des); }),
        On<MAnnounceVIPContact>([](C& c, MAnnounceVIPContact& vip) {
            c.Main.AnnounceVIPContact(vip.DomainName(), vip.DomainDistribution(), vip.AnnounceType(), vip.Announce(),
                                      vip.Count());
        }),
        On<MPlaceInQueueStatus>([](C& c, MPlaceInQueueStatus& piq) {
            // A status without an agent name has no one to be shown for and is ignored.
            if (!piq.AgentName().isEmpty())
                c.Main.UpdateUnifinderWithPlaceInQueueStatus(piq.AgentName(), piq.AgentsNonPaused(),
                                                             piq.EstimatedQPos(), piq.TrendValueQTime());
        }),
        On<MContactDataKeyChanged>(
            [](C& c, MContactDataKeyChanged& keyChanged) { c.D.HandleContactDataKeyChanged(keyChanged); }),
        On<MCampInfo>([](C& c, MCampInfo& camp) { c.Main.UpdateCampInfo(camp); }),
        On<MDeliverMail>([](C& c, MDeliverMail& mail) { c.Main.UpdateMailDeliveryProgress(mail); }),
        On<MDeliverChatEntry>([](C& c, MDeliverChatEntry& chat) {
            // Entries of another class than TChatEntry are skipped; the rest are passed on one by
            // one in list order.
            for (int i = 0; i < chat.EntryCount(); ++i)
                if (auto* entry = dynamic_cast<TChatEntry*>(chat.EntryList().Objects(i)))
                    c.Main.UpdateChatWithNewEntry(static_cast<int>(chat.ContactID()), *entry);
        }),
        On<MDeliverChatPenStatus>([](C& c, MDeliverChatPenStatus& pen) {
            c.Main.UpdateChatPenStatus(static_cast<int>(pen.ContactID()), pen.IsTyping());
        }),
        On<MExtendedUserInfo>([](C& c, MExtendedUserInfo& ext) { c.D.ExtendedUserInfo(ext); }),
        On<MLineStatus>([](C& c, MLineStatus& line) { c.Main.UpdateLineStatus(line); }),
        On<MSearchResult>([](C& c, MSearchResult& search) { c.Main.UpdateSearchResult(search); }),
        On<MQueueInfo>([](C& c, MQueueInfo& queue) { c.Main.UpdateQueueInfo(queue); }),
        On<MInquiryAgentInfo>([](C& c, MInquiryAgentInfo& inquiry) { c.Main.UpdateInquiryAgentInfo(inquiry); }),
        On<MUserPresence>([](C& c, MUserPresence& presence) { c.Main.UpdateUserPresence(presence); }),
        On<MDeliverDataSrv>([](C& c, MDeliverDataSrv& deliver) { c.A.HandleDeliverData(deliver); }),
        On<MGetDataSrv>([](C& c, MGetDataSrv& get) { c.A.HandleGetData(get); }),
        On<MFutureActivities>([](C& c, MFutureActivities& future) { c.D.FutureActivities(future); }),
        On<MOperatorMessages>([](C& c, MOperatorMessages& opm) { c.D.OperatorMessages(opm); }),
        On<MSpellCheckResult>([](C& c, MSpellCheckResult& spell) {
            QStringList suggestions;
            // A word without a suggestion list is still reported, with an empty list, so the main
            // window gets an answer for each word checked.
            if (spell.Suggestions())
                for (int i = 0; i < spell.Suggestions()->Count(); ++i)
                    suggestions << spell.Suggestions()->Strings(i);
            c.Main.AddSpellCheckResult(spell.Word(), suggestions);
        }),
        On<MucPresenceTypes>([](C& c, MucPresenceTypes& uc) {
            if (c.A.FAgentUser)
                c.A.FAgentUser->HandleUcPresenceTypes(uc);
        }),
        // The handler only reads the result; it is freed after.
        On<MSpResult>([](C& c, MSpResult& sp) { c.A.FStoredProcedureHandler->HandleReply(sp); }),
        On<TCOMMsg>([fn](C& c, TCOMMsg& com) {
            if (c.A.FFacades.Automation) {
                // The port owns the message from here and com refers to that same object, so the
                // row returns without touching com again. With no port the message stays in the
                // call, and HandleOneMsg can still answer a waiting sender.
                c.A.FFacades.Automation->HandleCOMMsg(std::move(c.Msg));
                return;
            }
            c.A.LogError(fn, QStringLiteral("unknown message"), {com.ClassName()});
        }),
    };
    return rows;
}

// Takes ownership of the message and runs it through the table. Afterwards the message has either
// been taken over by its row or is answered if need be and freed here. A handler may cause another
// call to this method, which is why the replay mark is read into a local and cleared before any
// row runs.
void TQxAgent::HandleOneMsg(std::unique_ptr<TQxMessage> Msg)
{
    if (!Msg)
        return;
    TQxAgentDispatch d(*this);
    LogDebug(HandleOneMsgName, QStringLiteral("Msg Received"), {Msg->ClassName()});
    // Only the message the replay hands over counts as replayed, not one its handling brings.
    const bool replayed = FReplaying;
    FReplaying = false;
    TQxAgentDispatch::TCall call{*this, d, *FFacades.MainFrm, Msg, replayed};
    for (const TDispatchRow& row : TQxAgentDispatch::Table())
        if (row(call))
            break;
    // Null means a row moved the message out, so its new owner now has the duty to answer and free
    // it.
    if (!Msg)
        return; // kept by its row
    // A request nobody answered gets nothing, so its sender stops waiting at once.
    if (auto* sync = dynamic_cast<TSyncMsg*>(Msg.get()); sync && !sync->ReplySent())
        sync->SendReply(nullptr);
    Msg.reset();
}

// ---------------------------------------------------------------------------------------------
// State and pop moments

void TQxAgentDispatch::HandleStateMsg(MState& Msg)
{
    const QString fn = QStringLiteral("HandleStateMsg");
    A.LogDebug(fn, QStringLiteral("New state received"), {Msg.StateName()});
    if (Msg.AgentStatus())
        Main().SetAgentStatusData(Msg.AgentStatus());
    // The function list is the agent's from here; the message keeps a view of it until step 6.
    TFunctionList* functions = nullptr;
    // Without a list in the message the agent keeps its present one, and functions stays null so
    // that SetState is skipped below.
    if (Msg.FunctionList()) {
        A.FFunctionList = Msg.ExtractFunctionList();
        functions = A.FFunctionList.get();
    }
    // The contact list goes to the main window (which makes it the agent's current list); the
    // message keeps reading it for the automation port until step 8.
    TContactList* contacts = Msg.ContactList();
    std::unique_ptr<TContactList> handed;
    if (contacts) {
        // A plain pointer into the list that is about to change owner; it stays valid for as long
        // as that list lives. PopMoment relies on it. A state without contacts leaves the earlier
        // pointer in place.
        A.FActiveContact = contacts->ActiveContact();
        handed = Msg.ExtractContactList();
    }
    // Taken before the move, since handed is null afterwards.
    TContactList* viewOfContacts = handed.get();
    if (handed)
        Main().SetContactData(std::move(handed));
    if (Msg.FunctionData())
        Main().CheckFunctionData(Msg.FunctionData());
    // The pop event goes along with the functions; a state without screen-pop data passes an empty
    // one.
    if (functions)
        Main().SetState(functions, Msg.VistrelData() ? Msg.VistrelData()->PopEvent : QString());
    if (Automation()) {
        // The port reads the contacts the window now owns, through the message, without owning.
        std::unique_ptr<TContactList> borrowed;
        // A unique_ptr that does not really own: the main window already holds this list. It has
        // to be released again before the message is destroyed, or the list would be deleted
        // twice.
        if (viewOfContacts)
            borrowed.reset(viewOfContacts);
        Msg.SetContactList(std::move(borrowed));
        A.LogDebug(fn, QStringLiteral("Active X: Sending state message, ") + Msg.StateName());
        // The borrowed list is released on both ways out. When the port throws, the message is
        // still destroyed further up, so the release comes before the rethrow.
        try {
            Automation()->DoStateChanged(Msg);
        } catch (...) {
            (void)Msg.ExtractContactList().release();
            throw;
        }
        A.LogDebug(fn, QStringLiteral("Active X: Reply on state message, ") + Msg.StateName());
        (void)Msg.ExtractContactList().release();
    }
    // Comes after the port has had the state, so automation clients know the contact before they
    // are told to pop it.
    if (Msg.VistrelData())
        PopMoment(Msg);
    if (Msg.WorkLevelData())
        Main().SetWorkLevelData(Msg.WorkLevelData());
}

// Acts on one pop event in two independent parts. First the screen pop goes to the automation port
// and the pop helper, if the event's setting allows it. Then the interaction view, the information
// guide and the answer portal are each tested against their own settings, whether or not a pop was
// sent.
void TQxAgentDispatch::PopMoment(MState& Msg)
{
    const QString fn = QStringLiteral("HandleStateMsg");
    const QString event = Msg.VistrelData()->PopEvent;
    const int popId = Msg.VistrelData()->ContactId;
    // Pairs an event with the setting that enables it. "contactDropped" pops when pop_contact_drop
    // is "on"; with any other value, or with an event not listed, pop stays false.
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("beforeNormalAccept"), QStringLiteral("pop_before_answ")},
        {QStringLiteral("afterNormalAccept"), QStringLiteral("pop_after_answ")},
        {QStringLiteral("contactActivated"), QStringLiteral("pop_contact_act")},
        {QStringLiteral("contactDropped"), QStringLiteral("pop_contact_drop")},
        {QStringLiteral("endOfContact"), QStringLiteral("pop_end_contact")}};
    bool pop = false;
    for (const auto& row : table)
        if (event == row.first && SettingOn(A, row.second)) {
            pop = true;
            break;
        }
    TQxContact* active = A.FActiveContact;
    if (!pop) {
        // "afterContact" has no row in the table, so it always arrives in this branch. Its effect
        // is to minimise the application when deact_on_end is on.
        if (event == QLatin1String("afterContact") && SettingOn(A, QStringLiteral("deact_on_end")) &&
            A.FFacades.Application)
            A.FFacades.Application->Minimize();
    } else if (!active) {
        A.LogDebug(fn, QStringLiteral("Send Vistrel failed, active contact is nil"), {event});
    } else if (active->ContactId() != popId) {
        A.LogDebug(fn, QStringLiteral("Send Vistrel failed, contactId not same as for active contact"),
                   {event, QString::number(popId)});
    } else {
        try {
            auto vm = std::make_unique<MDoVistrel>(&A, QStringLiteral("Treat"));
            TStringList data;
            active->GetContactData(data);
            if (Automation()) {
                A.LogDebug(fn, QStringLiteral("Active X: Sending vistrel message, ") + event);
                // The port gets the bare contact data, with the event as a separate argument. The
                // popEvent value is added afterwards, for the helper message.
                QStringList lines;
                for (int i = 0; i < data.Count(); ++i)
                    lines << data.Strings(i);
                Automation()->DoVistrel(lines, event);
                A.LogDebug(fn, QStringLiteral("Active X: Reply on vistrel message, ") + event);
            }
            // The helper receives just a list of strings, so the event has to travel inside it.
            data.SetValues(QStringLiteral("popEvent"), event);
            for (int i = 0; i < data.Count(); ++i)
                vm->ContactData << data.Strings(i);
            A.SendVistrelper(std::move(vm));
        } catch (...) {
            A.LogDebug(fn, QStringLiteral("Send Vistrel failed"), {event});
        }
    }

    // True implies that active is not null; the conditions below test it before they use active,
    // and that order matters.
    const bool sameContact = active && active->ContactId() == popId;
    const bool visible = Main().Visible();
    // Interaction view.
    Main().SetActionTag(TMainFrmAction::InteractionView, 0);
    if (Main().ActionEnabled(TMainFrmAction::InteractionView) && sameContact) {
        const QString key = active->GetUdataValue(QStringLiteral("ivSearchKey"));
        const QString value = active->GetUdataValue(QStringLiteral("ivSearchValue"));
        const bool before = SettingOn(A, QStringLiteral("iv_act_bef_ans"));
        const bool after = SettingOn(A, QStringLiteral("iv_act_aft_ans"));
        // Both key and value are needed, and the setting must belong to the event: with
        // iv_act_bef_ans on and iv_act_aft_ans off, the view opens at "beforeNormalAccept" and not
        // again at "afterNormalAccept".
        if (!key.isEmpty() && !value.isEmpty() &&
            ((event == QLatin1String("beforeNormalAccept") && before) ||
             (event == QLatin1String("afterNormalAccept") && after))) {
            if (visible) {
                Main().SetActionTag(TMainFrmAction::InteractionView, 1);
                // The search is stored in the contact before the action is executed, so it is
                // there when the view opens.
                active->AutoSearchKeys().SetValues(QStringLiteral("SearchKey1"), key);
                active->AutoSearchKeys().SetValues(QStringLiteral("SearchValue1"), value);
                Main().ExecuteAction(TMainFrmAction::InteractionView);
            }
        } else if (event == QLatin1String("contactActivated") && active->AutoSearchIV() && (before || after)) {
            if (visible) {
                Main().SetActionTag(TMainFrmAction::InteractionView, 1);
                Main().ExecuteAction(TMainFrmAction::InteractionView);
            }
        }
    }
    // Information guide.
    if (Main().ActionEnabled(TMainFrmAction::InfoGuide) && sameContact &&
        active->GetUdataValue(QStringLiteral("informationPop")) == QLatin1String("1") &&
        !SettingOf(A, QStringLiteral("guide")).isEmpty()) {
        // One setting chooses between two moments: on means before the answer, and anything else,
        // a missing setting included, means after it. The guide therefore opens at one of the two
        // events, not at both.
        const bool guideBefore = SettingOn(A, QStringLiteral("guide_before_ans"));
        if (((event == QLatin1String("beforeNormalAccept") && guideBefore) ||
             (event == QLatin1String("afterNormalAccept") && !guideBefore)) &&
            visible)
            Main().ExecuteAction(TMainFrmAction::InfoGuide);
    }
    // Answer portal.
    const QString portal = SettingOf(A, QStringLiteral("qxans_portal"));
    // The portal setting holds the portal's number as text, and the agent user must also know that
    // portal; otherwise the whole step is skipped.
    if (Main().ActionEnabled(TMainFrmAction::AnswerPortal) && sameContact && !portal.isEmpty() && A.AgentUser() &&
        A.AgentUser()->HasAnswerPortal(portal)) {
        const QString media = active->Media();
        const QString direction = active->Direction();
        const TCurrentContactsType type = active->CurrentContactsType();
        // Stays empty for a combination not listed, such as an outgoing call of type ctOutbound,
        // and then no portal is shown.
        QString setting;
        if (media == QLatin1String("call") && direction == QLatin1String("incoming") && type == ctIvr)
            setting = QStringLiteral("qxans_call_inc");
        else if (media == QLatin1String("call") && direction == QLatin1String("outgoing") && type == ctCallback)
            setting = QStringLiteral("qxans_call_out");
        else if (media == QLatin1String("email") && type == ctMailServer)
            setting = QStringLiteral("qxans_email_inc");
        else if (media == QLatin1String("chat") && type == ctChat)
            setting = QStringLiteral("qxans_chat_inc");
        if (!setting.isEmpty()) {
            // These settings hold "before" or "after" instead of "on". For a chat with
            // qxans_chat_inc set to "after", the portal opens at "afterNormalAccept"; any other
            // value keeps it closed.
            const QString when = SettingOf(A, setting);
            if (visible && ((event == QLatin1String("beforeNormalAccept") && when == QLatin1String("before")) ||
                            (event == QLatin1String("afterNormalAccept") && when == QLatin1String("after"))))
                Main().ShowPortal(portal.toInt());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Messages from people

void TQxAgentDispatch::HandleUserMessage(const MUserMessage& Msg)
{
    const QString text = QStringLiteral("From: ") + Msg.FirstName() + QLatin1Char(' ') + Msg.LastName() +
                         QStringLiteral("\r\n\r\n") + Msg.Text();
    // The entry gets the bare text, since the sender is passed separately; the "From:" heading is
    // for the box. A read confirmation is requested only by the exact text "true".
    if (A.AgentUser())
        A.AgentUser()->AddConversationEntry(Msg.ReplyAddress(), Msg.ReplyAddress(), Msg.DisplayName(), Msg.SourceType(),
                                            Msg.Text(), Msg.ConfirmWhenRead() == QLatin1String("true"), false);
    if (Msg.SourceType() == QLatin1String("sysAgent")) {
        // The window is brought back first, and ifShowHidden goes with the box, so that an
        // administrator's message is noticed even if the window was minimised.
        RestoreMain();
        Inform(QStringLiteral("Administrator message"), text, IInformation::ifShowHidden);
    }
}

void TQxAgentDispatch::HandleForcedDomainStatus(const MForcedDomainStatus& Msg)
{
    // Just "pull" domains are opened or closed in the main window here. Any action other than
    // "loginOnDomain" closes the domain. The message below does not depend on this and can be
    // shown for other distributions too.
    if (Msg.DomainDistribution() == QLatin1String("pull")) {
        if (Msg.Action() == QLatin1String("loginOnDomain"))
            Main().OpenDomain(Msg.DomainName(), Msg.DomainGuiName());
        else
            Main().CloseDomains({Msg.DomainName()});
    }
    if (Msg.ShowMessage()) {
        // Recorded as coming from "sysAgent", the source type HandleUserMessage also uses for
        // administrators, and without a read confirmation.
        if (A.AgentUser())
            A.AgentUser()->AddConversationEntry(Msg.SourceAgentName(), Msg.SourceAgentName(), Msg.DisplayName(),
                                                QStringLiteral("sysAgent"), Msg.Text(), false, false);
        RestoreMain();
        Inform(QStringLiteral("Administrator message"),
               QStringLiteral("From: ") + Msg.DisplayName() + QStringLiteral("\r\n \r\n") + Msg.Text(),
               IInformation::ifShowHidden);
    }
}

// Tells the main window and then the automation clients, each in its own try block, so that a
// standard exception from the window is logged and the clients are still told.
void TQxAgentDispatch::HandleContactDataKeyChanged(const MContactDataKeyChanged& Msg)
{
    const QString fn = QStringLiteral("HandleContactDataKeyChangedMsg");
    // Put together before the first try block because both error logs use it.
    const QString what = Msg.KeyName() + QStringLiteral(" with value: ") + Msg.NewValue() +
                         QStringLiteral(" for contact: ") + QString::number(Msg.ContactId());
    try {
        Main().ContactDataKeyChanged(Msg);
    } catch (const std::exception& e) {
        A.LogError(fn, QStringLiteral("Failure when mainFrm should update contactDataKey: ") + what,
                   {QString::fromUtf8(e.what())});
    }
    if (!Automation())
        return;
    try {
        // The clients have no separate notice for a changed key, so they get a state message with
        // the current contacts. These are clones: the local state owns its list and frees it on
        // return, whereas HandleStateMsg lends out the real one. meta is declared first and so is
        // destroyed after the list built on it.
        TMetaList meta;
        auto copy = std::make_unique<TContactList>(meta);
        // With no current list the clients get a state with an empty contact list.
        if (TCurrentContactList* current = A.FCurrentContactList.get())
            for (int i = 0; i < current->Count(); ++i)
                copy->Add(current->Contact(i)->Clone().release());
        MState state(&A, nullptr);
        state.SetContactList(std::move(copy));
        A.LogDebug(fn, QStringLiteral("Active X: Sending state message, ContactDataKeyChanged"));
        Automation()->DoStateChanged(state);
        A.LogDebug(fn, QStringLiteral("Active X: Reply on state message, ContactDataKeyChanged"));
    } catch (...) {
        A.LogError(fn, QStringLiteral("Failure when trying to send ContactDataKeyChanged to ActiveX for contactDataKey: ") + what);
    }
}

// ---------------------------------------------------------------------------------------------
// Presence-system results

void TQxAgentDispatch::HandlePresenceResult(const QString& Heading, const QString& Text)
{
    if (!Text.isEmpty())
        Inform(QString(), Heading + QStringLiteral("\r\n") + Text, 0);
}

// Turns a positive result code into a text that depends on the source system, then passes the
// message on. A code of 0 or less shows nothing. The main window is updated in either case, so it
// also learns of a failed request.
void TQxAgentDispatch::OperatorMessages(const MOperatorMessages& Msg)
{
    const int code = Msg.ResultCode();
    QString text;
    if (code > 0) {
        const QString src = Msg.SourceType();
        const bool agentSrc = src == QLatin1String("agent") || src == QLatin1String("userExtension");
        const bool marvin = src == QLatin1String("marvin");
        const bool cmg = src == QLatin1String("cmg");
        if (agentSrc) {
            // Codes 1 to 3 share the plain text, while code 4 from "agent" gives "Unknow error (4)
            // from source agent."
            text = code <= 3 ? QStringLiteral("Unknown error") : UnknownBySource(code, src);
        } else if (marvin || cmg) {
            // Marvin and CMG share most codes and differ at 5 and 7. Codes 2 to 4 have one wording
            // and are told apart by the number in brackets.
            switch (code) {
            case 1: text = QStringLiteral("Unknown error"); break;
            case 2: text = NotResponding(14048); break;
            case 3: text = NotResponding(14049); break;
            case 4: text = NotResponding(14050); break;
            case 5:
                text = marvin ? QStringLiteral("Erroneous configuration of presence system. [14051]") : NotResponding(14056);
                break;
            case 7:
                if (marvin) {
                    // A directory name means that the id for that one directory is wrong. Without
                    // a name it is the agent's own id, and only then is the main window told that
                    // the Marvin user id is invalid.
                    if (!Msg.UcDirectoryName().isEmpty()) {
                        text = QStringLiteral(
                            "The Marvin id for this directory is not correctly configured. \r\nPlease start application "
                            "again. If the problem remains please contact \r\nyour system administrator and report error "
                            "code [14065]");
                    } else {
                        text = QStringLiteral(
                            "Your Marvin id is not correctly configured. You will not be able to see presence for other "
                            "users or to send messages, and your presence in Marvin will not be automatically updated "
                            "from Ixo Vazad. [14053]");
                        Main().SetMarvinInvalidUserId();
                    }
                } else {
                    text = CmgIdText;
                    Main().SetCMGInvalidUserId();
                }
                break;
            case 8: text = InvalidConfigText; break;
            // Code 6 also lands here and gives an empty text, so no box appears for it; from 9
            // upwards the code and the source are shown.
            default: text = code >= 9 ? UnknownBySource(code, src) : QString(); break;
            }
        } else {
            // The remaining sources have no texts of their own and are named by number, so
            // "phonebook" appears as (2).
            text = UnknownByOrdinal(code, src);
        }
        HandlePresenceResult(QStringLiteral("Could not get operator information messages."), text);
    }
    Main().UpdateUserOperatorMessages(Msg);
}

// Works like OperatorMessages but does not look at the source to choose a text: the source is used
// just to name an unknown code. Code 6 has no case here and is therefore shown as unknown instead
// of being suppressed.
void TQxAgentDispatch::ExtendedUserInfo(const MExtendedUserInfo& Msg)
{
    const int code = Msg.ResultCode();
    if (code > 0) {
        QString text;
        switch (code) {
        case 1: text = QStringLiteral("Unknown error"); break;
        case 2: text = NotResponding(14058); break;
        case 3: text = NotResponding(14059); break;
        case 4: text = NotResponding(14060); break;
        case 5: text = QStringLiteral("Erroneous configuration of presence system. [14061]"); break;
        case 7:
            text = CmgIdText;
            // Besides the text, the main window is told that the CMG user id is invalid, as the
            // other presence handlers do for this code.
            Main().SetCMGInvalidUserId();
            break;
        case 8: text = InvalidConfigText; break;
        default: text = UnknownBySource(code, Msg.SourceType()); break;
        }
        HandlePresenceResult(QStringLiteral("Could not get extended information."), text);
    }
    // Outside the test on the code, so the window gets failed results as well as good ones.
    Main().UpdateExtendedUserInfo(Msg);
}

// Knows two sources with texts of their own, "cmg" and "telepo"; any other is reported by number.
// As in the two handlers above, the message reaches the main window whatever the code.
void TQxAgentDispatch::FutureActivities(const MFutureActivities& Msg)
{
    const int code = Msg.ResultCode();
    if (code > 0) {
        const QString src = Msg.Source();
        QString text;
        if (src == QLatin1String("cmg") || src == QLatin1String("telepo")) {
            const bool cmg = src == QLatin1String("cmg");
            if (code == 1)
                text = QStringLiteral("Unknown error");
            else if (code >= 2 && code <= 5)
                text = QStringLiteral("The presence system is not responding. [%1]").arg(14069 + code);
            else if (code == 7 && cmg) {
                text = CmgIdText;
                Main().SetCMGInvalidUserId();
            } else if (code == 8)
                text = cmg ? InvalidConfigText : QStringLiteral("The presence system is not responding. [14074]");
            else
                text = UnknownBySource(code, src);
        } else {
            text = UnknownByOrdinal(code, src);
        }
        HandlePresenceResult(QStringLiteral("Could not get future activities."), text);
    }
    Main().UpdateUserFutureActivities(Msg);
}

// ---------------------------------------------------------------------------------------------
// End of the session

void TQxAgentDispatch::HandleUnregisterMsg(const MUnregister& Msg)
{
    const QString fn = QStringLiteral("HandleUnregisterMsg");
    Main().InitiateStopOfExecution();
    A.UnregisterAgent();
    A.DisconnectFromAppSrv();
    const QString text = TQxAgent::UnregisterReasonText(Msg.Reason());
    // A reason not in the table gives no box, just a log line; the application is terminated all
    // the same.
    if (text.isEmpty()) {
        A.LogDebug(fn, QStringLiteral("Unregister with undefined reason"));
    } else {
        ShowAgentInfoBox(text);
        A.LogDebug(fn, text);
    }
    if (A.FFacades.Application)
        A.FFacades.Application->Terminate();
}

// Looks the reason up by its exact spelling and returns an empty string for an unknown one, which
// HandleUnregisterMsg takes as an undefined reason. The bracketed number is the code users are
// asked to report: "telephonyLost" and "srvCtiLost" open with the same words but carry 14013 and
// 14040.
QString TQxAgent::UnregisterReasonText(const QString& Reason)
{
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("forceUnregister"),
         QStringLiteral("You have been logged out by your system administrator.\r\nThis event should have been preceded by "
                        "instructions and may be due to planned work on the system.\r\nIf this is an unexpected recurrent "
                        "problem please contact your system administrator and report error code [14009]")},
        {QStringLiteral("maxRouteFailed"),
         QStringLiteral("You have been automatically logged out because of too many route failures to your "
                        "extension/email address.\r\nVerify that your telephone is able to receive incoming calls and/or "
                        "that you have a valid email address before logging in again.\r\nIf the problem remains please "
                        "contact your system administrator and report error code [14010]")},
        {QStringLiteral("serverShutdown"),
         QStringLiteral("The connection with Ixo is closed by the server. \r\n%s is terminated.\r\nPlease, wait a while and "
                        "try to log in again.\r\nIf this is a recurrent problem please contact your system administrator "
                        "and report error code [14011]")},
        {QStringLiteral("keepAliveTimeout"),
         QStringLiteral("The connection with Ixo is closed by the server due to lack of ping signals. \r\n%s is "
                        "terminated.\r\nPlease, wait a while and try to log in again.\r\nIf this is a recurrent problem "
                        "please contact your system administrator and report error code [14012]")},
        {QStringLiteral("telephonyLost"),
         QStringLiteral("Ixo Server has lost its telephony connection.  \r\n%s is terminated.\r\nPlease, wait a while and "
                        "try to log in again.\r\nIf login fails, restart computer and try again. \r\nIf the problem "
                        "remains please contact your system administrator and report error code [14013]")},
        {QStringLiteral("srvCtiLost"),
         QStringLiteral("Ixo Server has lost its telephony connection.  \r\n%s is terminated.\r\nPlease, wait a while and "
                        "try to log in again.\r\nIf the problem remains please contact your system administrator and "
                        "report error code [14040]")},
        {QStringLiteral("dialerIvrLost"),
         QStringLiteral("Ixo Server has lost its connection to the dialer IVR.  \r\n%s is terminated.\r\nPlease, wait a "
                        "while and try to log in again.\r\nIf login fails, restart computer and try again. \r\nIf the "
                        "problem remains please contact your system administrator and report error code [12045]")}};
    for (const auto& row : table)
        if (row.first == Reason)
            return QString(row.second).replace(QStringLiteral("%s"), ProductName);
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Login messages

void TQxAgent::ShowLoginMessages()
{
    TAppSrvConn* conn = AppSrvConn();
    if (!conn)
        return;
    QString text;
    try {
        // A reference to the connection's own data set, not a copy, so it is closed again after
        // reading.
        appserver::TClientDataSet& cds = conn->DM().cdsLoginMessageGetByCurrent;
        OpenCDS(cds, this, QStringLiteral("GetLoginMsgFromDb"), QString(),
                {QStringLiteral("@active_user"), SessionUserName()});
        for (cds.First(); !cds.Eof(); cds.Next()) {
            const QString message = cds.FieldByName(QStringLiteral("login_message")).AsString();
            const QString org = cds.FieldByName(QStringLiteral("orgarea_gui_description")).AsString();
            const QString sub = cds.FieldByName(QStringLiteral("subarea_gui_description")).AsString();
            // The organisation area comes before the sub-area when both are filled in. A message
            // "Closed today" for the area "Support" becomes "Support: Closed today"; with neither
            // area the message stands alone.
            if (!org.isEmpty())
                text += org + QStringLiteral(": ") + message + QStringLiteral("\r\n\r\n");
            else if (!sub.isEmpty())
                text += sub + QStringLiteral(": ") + message + QStringLiteral("\r\n\r\n");
            else
                text += message + QStringLiteral("\r\n\r\n");
        }
        cds.Close();
    } catch (const std::exception&) {
        // The database exception has logged itself; the login messages are only informative.
        return;
    }
    // Removes the blank line that follows the last message. If there were no messages, or just
    // blank ones, the text is empty and no box is shown.
    text = text.trimmed();
    if (!text.isEmpty() && FFacades.Information)
        FFacades.Information->ShowInformation(QStringLiteral("Login message"), text, 0);
}
