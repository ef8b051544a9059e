/*
 * Gives tests fakes for the agent's surroundings and one shared journal in which their calls
 * appear in order. FakeAgentWorld owns the journal and the fakes, and Facades hands them to the
 * agent as pointers and factories, so the world must outlive the agent it serves. Tests script
 * behaviour through public fields and std::function hooks, then read the journal or the recorded
 * fields. FakeMainFrm also passes window messages and new contact lists back to the global agent.
 * FakeGuiPort plays the port on a separate thread, and ServerMessage turns fixture text into
 * messages that can be posted to the agent.
 */
#pragma once
// Recording stand-ins for everything the agent object reaches outside the core. All of them write
// one journal, so a test can check the order of calls across facades ("main: SetContactData 2",
// "box: ...", "app: Terminate").

#include "agent/link/AgentMessagesU.h"
#include "agent/link/ConnectRegisterMessagesU.h"
#include "agent/model/ContactU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/PortU.h"
#include "agent/core/QxAgentFacadesU.h"
#include "agent/core/QxAgentU.h"
#include "agent/model/ServicesU.h"
#include "agent/link/protocol/ParserU.h"

#include "QxCommon/QxDialogsU.h"
#include "platform/winmsg/WinMsg.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ixotest {

// One ordered record shared by the fakes; thread-safe (the popper fake writes from its caller's
// thread, the telephony fake from the GUI thread).
class TAgentJournal {
public:
    // Lines land in the order in which callers get the lock. Calls made on one thread therefore
    // keep their order, while lines from two threads may interleave differently from run to run.
    void Add(const QString& Line)
    {
        std::lock_guard<std::mutex> lock(FLock);
        FLines << Line;
    }
    // A list of its own, not a shared copy of ours: Add's growing of our list must not move
    // strings out of a buffer a reader still walks.
    QStringList Lines() const
    {
        // Held for the whole copy, so the result is one consistent moment of the journal. Lines
        // added later do not show up in it.
        std::lock_guard<std::mutex> lock(FLock);
        QStringList r;
        r.reserve(FLines.size());
        for (const QString& l : FLines)
            r << l;
        return r;
    }
    // The lines that start with Prefix, in order.
    QStringList With(const QString& Prefix) const
    {
        // Takes no lock itself, because Lines does. FLock is not recursive, so locking here as
        // well would hang the caller.
        QStringList r;
        for (const QString& l : Lines())
            if (l.startsWith(Prefix))
                r << l;
        return r;
    }
    // Compares the whole line, not a prefix, and gives the first match or -1 when there is none.
    // Check both results for -1 before comparing two positions, since a missing line would
    // otherwise count as earlier than any line that is present.
    int IndexOf(const QString& Line) const { return static_cast<int>(Lines().indexOf(Line)); }
    // Empties the journal only. Counters and recorded objects in the fakes, such as Processed,
    // ShutdownMessages or Announced, keep their values.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(FLock);
        FLines.clear();
    }

private:
    mutable std::mutex FLock;
    QStringList FLines;
};

// The application: Terminate sets the flag (the quit is the entry's business).
class FakeVazadApplication final : public IVazadApplication {
public:
    explicit FakeVazadApplication(TAgentJournal& J) : J(J) {}
    void ProcessMessages() override
    {
        // Counted before the hook runs, so on the first call the hook already sees 1. A hook can
        // use that to act on a chosen round, for example setting the splash's Cancelled when
        // Processed reaches 3.
        ++Processed;
        if (OnProcessMessages)
            OnProcessMessages();
    }
    void Minimize() override { J.Add(QStringLiteral("app: Minimize")); }
    void RestoreAndRaise() override { J.Add(QStringLiteral("app: RestoreAndRaise")); }
    void Terminate() override
    {
        J.Add(QStringLiteral("app: Terminate"));
        // Nothing in this class sets the flag back, so a test that needs a running application
        // again needs a new object.
        FTerminated = true;
    }
    bool Terminated() const override { return FTerminated; }

    std::function<void()> OnProcessMessages;
    int Processed = 0;

private:
    TAgentJournal& J;
    bool FTerminated = false;
};

// The main window: a real receiver of 0x471 (drains the agent) and 1026 (the first one counts:
// flag, UnregisterAgent, terminate). SetContactData makes the list the agent's current list.
class FakeMainFrm final : public IMainFrm {
public:
    // The window's callback captures this and forwards to WndProc, which ties the window to this
    // object's address. In the initialisers the J and App in brackets are the parameters, which
    // hide the members of the same name.
    FakeMainFrm(TAgentJournal& J, FakeVazadApplication& App)
        : J(J), App(App), FWindow([this](winmsg::UINT Msg, winmsg::WPARAM W, winmsg::LPARAM L) { WndProc(Msg, W, L); })
    {
    }

    // The agents' attendance-system mappings, by agent name.
    std::map<QString, QStringList> AgentMappings;
    // Unknown agents give nullopt, while an agent entered with no mappings gives an empty list, so
    // a test can tell the two cases apart.
    std::optional<QStringList> GetAgentMapping(const QString& AgentName) override
    {
        const auto m = AgentMappings.find(AgentName);
        return m == AgentMappings.end() ? std::nullopt : std::optional<QStringList>(m->second);
    }

    // IMainWindowFacade
    TPicture GetIcon(const TQxContact*) override { return nullptr; }
    bool GetHasValueSet(const QString&) override { return false; }
    TValueSet* GetValueSet(const QString&) override { return nullptr; }
    TPicture GetDomainIcon(const QString&, const QString&, const QString&, const QString&) override { return nullptr; }
    void OpenDomain(const QString& DomainName, const QString& GuiName) override
    {
        J.Add(QStringLiteral("main: OpenDomain %1,%2").arg(DomainName, GuiName));
    }

    winmsg::HWND Handle() const override { return FWindow.Handle(); }
    bool Initialized() const override { return IsInitialized; }
    bool Visible() const override { return IsVisible; }
    bool Maximized() const override { return IsMaximized; }
    void ShowNormal() override { J.Add(QStringLiteral("main: ShowNormal")); }
    bool LostConnectionIndication() const override { return FLost; }
    QString LogoutStatus() const override { return FLogoutStatus; }
    void SetLogoutStatus(const QString& Value) override
    {
        FLogoutStatus = Value;
        J.Add(QStringLiteral("main: LogoutStatus ") + Value);
    }
    void Close() override { J.Add(QStringLiteral("main: Close")); }
    void InitiateStopOfExecution() override { J.Add(QStringLiteral("main: InitiateStopOfExecution")); }
    void StartPing() override { J.Add(QStringLiteral("main: StartPing")); }
    void SetInitialWorkLevelToPrivate() override { J.Add(QStringLiteral("main: SetInitialWorkLevelToPrivate")); }

    void SetAgentStatusData(const TAgentStatusData*) override { J.Add(QStringLiteral("main: SetAgentStatusData")); }
    // Takes over the list. The order is: journal line, OnSetContactData while the agent still
    // holds its previous list, hand-over, then AfterSetContactData. Without an agent both hooks
    // still run and the list is destroyed when the call ends.
    void SetContactData(std::unique_ptr<TContactList> List) override
    {
        // The count has to be read before the list is moved away below. A null list is written as
        // -1, which keeps it apart from an empty one, written as 0.
        J.Add(QStringLiteral("main: SetContactData %1").arg(List ? List->Count() : -1));
        if (OnSetContactData)
            OnSetContactData();
        if (QxAgent())
            QxAgent()->SetCurrentContactList(std::move(List));
        if (AfterSetContactData)
            AfterSetContactData();
    }
    void CheckFunctionData(const TFunctionData*) override { J.Add(QStringLiteral("main: CheckFunctionData")); }
    void SetState(const TFunctionList*, const QString& PopEvent) override
    {
        J.Add(QStringLiteral("main: SetState ") + PopEvent);
        if (OnSetState)
            OnSetState();
    }
    void SetWorkLevelData(const TWorkLevelData*) override { J.Add(QStringLiteral("main: SetWorkLevelData")); }
    // Keeps the contact alive for the test to inspect. Each call adds one line and one element, so
    // the second AnnounceContact line belongs to Announced[1] as long as neither record has been
    // cleared.
    void AnnounceContact(const QString& Domain, std::unique_ptr<TWaitingListContact> Contact) override
    {
        J.Add(QStringLiteral("main: AnnounceContact ") + Domain);
        Announced.push_back(std::move(Contact));
    }
    void AnnounceVIPContact(const QString& DomainName, const QString& Distribution, const QString& AnnounceType,
                            bool Announce, int Count) override
    {
        // The three strings are filled in by one call, then the flag and the count take the
        // remaining places in turn. The flag prints as 1 or 0, so a line may end in
        // "sales,all,ring,1,3" for an announcement with a count of 3.
        J.Add(QStringLiteral("main: AnnounceVIPContact %1,%2,%3,%4,%5")
                  .arg(DomainName, Distribution, AnnounceType)
                  .arg(Announce)
                  .arg(Count));
    }
    void RemoveContactFromDomain(const QString& Domain, int ContactId) override
    {
        J.Add(QStringLiteral("main: RemoveContactFromDomain %1,%2").arg(Domain).arg(ContactId));
    }
    void ContactDeliveryFailed(int ContactId) override
    {
        J.Add(QStringLiteral("main: ContactDeliveryFailed %1").arg(ContactId));
    }
    void ServiceDomainStatus(const MServiceDomainStatus&) override { J.Add(QStringLiteral("main: ServiceDomainStatus")); }
    void IVCloseEmailStatus(const MDeleteEmailsStatus&) override { J.Add(QStringLiteral("main: IVCloseEmailStatus")); }
    void UpdateUnifinderWithPlaceInQueueStatus(const QString& AgentName, int AgentsNonPaused, int EstimatedQPos,
                                               int TrendValueQTime) override
    {
        J.Add(QStringLiteral("main: PlaceInQueue %1,%2,%3,%4").arg(AgentName).arg(AgentsNonPaused).arg(EstimatedQPos).arg(TrendValueQTime));

        // The hook gets the values in the order in which they were received, the same order as in
        // the journal line. Four values, three of them int, would still compile if swapped, so
        // keep the order the same in both places.
        if (OnPlaceInQueueStatus)
            OnPlaceInQueueStatus(AgentName, AgentsNonPaused, EstimatedQPos, TrendValueQTime);
    }
    // Stands in for the main window's pass-through to the finder (the core's argument order).
    std::function<void(const QString&, int, int, int)> OnPlaceInQueueStatus;
    void ContactDataKeyChanged(const MContactDataKeyChanged& Msg) override
    {
        J.Add(QStringLiteral("main: ContactDataKeyChanged ") + Msg.KeyName());
        // The line is written before the throw, so the journal shows that the call arrived even
        // when it fails. The throw also skips the hook below.
        if (ContactDataKeyChangedRaises)
            throw std::runtime_error("view refused");
        if (OnContactDataKeyChanged)
            OnContactDataKeyChanged(Msg);
    }
    void UpdateCampInfo(const MCampInfo&) override { J.Add(QStringLiteral("main: UpdateCampInfo")); }
    void UpdateMailDeliveryProgress(const MDeliverMail&) override { J.Add(QStringLiteral("main: UpdateMailDeliveryProgress")); }
    void UpdateChatWithNewEntry(int ContactId, const TChatEntry&) override
    {
        J.Add(QStringLiteral("main: UpdateChatWithNewEntry %1").arg(ContactId));
    }
    void UpdateChatPenStatus(int ContactId, bool IsTyping) override
    {
        J.Add(QStringLiteral("main: UpdateChatPenStatus %1,%2").arg(ContactId).arg(IsTyping));
    }
    void UpdateExtendedUserInfo(const MExtendedUserInfo&) override { J.Add(QStringLiteral("main: UpdateExtendedUserInfo")); }
    void UpdateLineStatus(const MLineStatus&) override { J.Add(QStringLiteral("main: UpdateLineStatus")); }
    void UpdateSearchResult(const MSearchResult& Msg) override
    {
        J.Add(QStringLiteral("main: UpdateSearchResult"));
        if (OnSearchResult)
            OnSearchResult(Msg);
    }
    // Stands in for the finder's pass-through of search results to the people finder.
    std::function<void(const MSearchResult&)> OnSearchResult;
    void UpdateQueueInfo(const MQueueInfo& Msg) override
    {
        J.Add(QStringLiteral("main: UpdateQueueInfo"));
        if (OnQueueInfo)
            OnQueueInfo(Msg);
    }
    void UpdateInquiryAgentInfo(const MInquiryAgentInfo& Msg) override
    {
        J.Add(QStringLiteral("main: UpdateInquiryAgentInfo"));
        if (OnInquiryAgentInfo)
            OnInquiryAgentInfo(Msg);
    }
    // Stand in for the main window's pass-through of queue and inquiry-agent figures.
    std::function<void(const MQueueInfo&)> OnQueueInfo;
    std::function<void(const MInquiryAgentInfo&)> OnInquiryAgentInfo;
    void UpdateUserPresence(const MUserPresence& Msg) override
    {
        J.Add(QStringLiteral("main: UpdateUserPresence"));
        if (OnUserPresence)
            OnUserPresence(Msg);
    }
    std::function<void(const MUserPresence&)> OnUserPresence;
    void UpdateUserFutureActivities(const MFutureActivities& Msg) override
    {
        J.Add(QStringLiteral("main: UpdateUserFutureActivities"));
        if (OnFutureActivities)
            OnFutureActivities(Msg);
    }
    std::function<void(const MFutureActivities&)> OnFutureActivities;
    void UpdateUserOperatorMessages(const MOperatorMessages& Msg) override
    {
        J.Add(QStringLiteral("main: UpdateUserOperatorMessages"));
        if (OnOperatorMessages)
            OnOperatorMessages(Msg);
    }
    std::function<void(const MOperatorMessages&)> OnOperatorMessages;
    void AddSpellCheckResult(const QString& Word, const QStringList& Suggestions) override
    {
        // The suggestions are joined with commas after the word: "teh" with "the" and "ten" gives
        // "main: AddSpellCheckResult teh:the,ten". With no suggestions the line ends at the colon.
        J.Add(QStringLiteral("main: AddSpellCheckResult %1:%2").arg(Word, Suggestions.join(QLatin1Char(','))));
    }
    void DialerAgentBorrowed(const QString& ServiceName, const QString& ServiceGuiName) override
    {
        J.Add(QStringLiteral("main: DialerAgentBorrowed %1,%2").arg(ServiceName, ServiceGuiName));
    }
    void DialerAgentReturned(const QString& DomainName, const QString& DomainGuiName) override
    {
        J.Add(QStringLiteral("main: DialerAgentReturned %1,%2").arg(DomainName, DomainGuiName));
    }
    void CloseDomains(const QStringList& DomainNames) override
    {
        J.Add(QStringLiteral("main: CloseDomains ") + DomainNames.join(QLatin1Char(',')));
    }
    void SetAdInvalidCredentials(bool Value) override { J.Add(QStringLiteral("main: SetAdInvalidCredentials %1").arg(Value)); }
    void SetMarvinInvalidUserId() override { J.Add(QStringLiteral("main: SetMarvinInvalidUserId")); }
    void SetCMGInvalidUserId() override { J.Add(QStringLiteral("main: SetCMGInvalidUserId")); }
    void AskForContactFailed(int ContactId) override { J.Add(QStringLiteral("main: AskForContactFailed %1").arg(ContactId)); }
    void ActivateContactFailed(int ContactId) override
    {
        J.Add(QStringLiteral("main: ActivateContactFailed %1").arg(ContactId));
    }
    // Actions missing from the map count as enabled, so a test enters only those it wants to
    // switch off. The key is the enumerator's integer value.
    bool ActionEnabled(TMainFrmAction Action) const override { return Enabled.value(static_cast<int>(Action), true); }
    int ActionTag(TMainFrmAction Action) const override { return Tags.value(static_cast<int>(Action), 0); }
    // Writes no journal line. The tag becomes visible in the journal when the action is executed.
    void SetActionTag(TMainFrmAction Action, int Tag) override { Tags[static_cast<int>(Action)] = Tag; }
    // Reads the tag at the moment of the call, so SetActionTag has to come first to have an
    // effect. With tag 7 on the second action the line is "main: Execute InfoGuide tag 7"; with no
    // tag set it ends in "tag 0". Enabled is not consulted here.
    void ExecuteAction(TMainFrmAction Action) override
    {
        // Indexed by the enumerator's integer value, so the names must stay in the order of
        // TMainFrmAction. An action passed here must have a value from 0 to 2; a further one needs
        // its name added first.
        static const char* names[] = {"InteractionView", "InfoGuide", "AnswerPortal"};
        J.Add(QStringLiteral("main: Execute %1 tag %2")
                  .arg(QLatin1String(names[static_cast<int>(Action)]))
                  .arg(ActionTag(Action)));
    }
    void ShowPortal(int PortalId) override { J.Add(QStringLiteral("main: ShowPortal %1").arg(PortalId)); }
    bool ShowURL(const QString& URL, const QString&, const QString&, bool, const QString&, const QString&) override
    {
        J.Add(QStringLiteral("main: ShowURL ") + URL);
        return true;
    }

    bool IsInitialized = true;
    bool IsVisible = true;
    bool IsMaximized = false;
    bool ContactDataKeyChangedRaises = false;
    // Both maps are keyed by the integer value of TMainFrmAction, so tests that fill them directly
    // must cast the enumerator in the same way.
    QMap<int, bool> Enabled;
    QMap<int, int> Tags;
    std::vector<std::unique_ptr<TWaitingListContact>> Announced;
    std::function<void()> OnSetContactData;
    // Once the agent holds the new list (a window's panels rebind here).
    std::function<void()> AfterSetContactData;
    std::function<void(const MContactDataKeyChanged&)> OnContactDataKeyChanged;
    std::function<void()> OnSetState;
    int ShutdownMessages = 0;

private:
    // Messages may arrive while there is no agent, hence the null checks. Messages other than the
    // two handled here are ignored.
    void WndProc(winmsg::UINT Msg, winmsg::WPARAM W, winmsg::LPARAM)
    {
        if (Msg == winmsg::WM_QXINCOMINGMAIL) {
            if (QxAgent())
                QxAgent()->WMIncomingMail();
        } else if (Msg == winmsg::WM_QXSHUTDOWN) {
            // Repeats are counted and journalled before the early return. Two shutdown messages
            // thus leave ShutdownMessages at 2 and two "main: 1026" lines, but one "app:
            // Terminate" line from here.
            ++ShutdownMessages;
            J.Add(QStringLiteral("main: 1026(%1)").arg(W));
            if (FLost)
                return;
            // Set before the agent is told to unregister. Should that lead to another shutdown
            // message, the nested call returns early instead of unregistering twice, and
            // LostConnectionIndication already answers true while the agent unregisters.
            FLost = true;
            if (QxAgent())
                QxAgent()->UnregisterAgent();
            // Comes after the agent has been asked to unregister, so whatever that call journals
            // stands before "app: Terminate". It runs even when there is no agent.
            App.Terminate();
        }
    }

    TAgentJournal& J;
    FakeVazadApplication& App;
    winmsg::TMessageWindow FWindow;
    bool FLost = false;
    QString FLogoutStatus = QStringLiteral("none");
};

// The splash window; the scripted cancel comes at a set count of processed seconds.
class FakeSplashScreen final : public ISplashScreen {
public:
    explicit FakeSplashScreen(TAgentJournal& J) : J(J) {}
    void SetCancelAvailable(bool Value) override { J.Add(QStringLiteral("splash: CancelAvailable %1").arg(Value)); }
    bool CancelLogin() const override { return Cancelled; }
    void SetInfoText(const QString& Line1, const QString& Line2) override
    {
        J.Add(QStringLiteral("splash: %1|%2").arg(Line1, Line2));
    }
    // Nothing in this class changes the flag. The test sets it, either up front or from a hook
    // such as OnProcessMessages or OnSleep.
    bool Cancelled = false;

private:
    TAgentJournal& J;
};

class FakeInformation final : public IInformation {
public:
    explicit FakeInformation(TAgentJournal& J) : J(J) {}
    void ShowInformation(const QString& Caption, const QString& Text, int Flags) override
    {
        // The flags are printed between the caption and the text, as in "info(Login,16): No
        // answer". The text is filled in last, so a percent sign followed by a digit in it is left
        // as it is.
        J.Add(QStringLiteral("info(%1,%2): %3").arg(Caption).arg(Flags).arg(Text));
    }

private:
    TAgentJournal& J;
};

// The modal boxes, installed for the object's lifetime.
class FakeBoxes final : public IQxDialogs {
public:
    // Registers this object as the process-wide dialogs, so boxes opened by any code that uses
    // them end up here without a facade being passed.
    explicit FakeBoxes(TAgentJournal& J) : J(J) { SetQxDialogs(this); }
    // Leaves no dialogs installed instead of bringing back earlier ones. Lifetimes of two such
    // objects must therefore not overlap, or the first to go takes the dialogs from the other.
    ~FakeBoxes() override { SetQxDialogs(nullptr); }
    void ShowInfo(const QString& Text) override
    {
        J.Add(QStringLiteral("box: ") + Text);
        if (OnBox)
            OnBox();
    }
    bool AskYesNo(const QString& Text) override
    {
        J.Add(QStringLiteral("ask: ") + Text);
        return Answer;
    }
    bool AskOkCancel(const QString& Text) override
    {
        J.Add(QStringLiteral("ask: ") + Text);
        return Answer;
    }
    // Shared by both questions, and false means no or cancel. A test that needs consent must set
    // it before the question is asked.
    bool Answer = false;
    std::function<void()> OnBox;

private:
    TAgentJournal& J;
};

// Telephony start-up: scripted results, one per call (the last repeats).
class FakeTelephonyStart final : public ITelephonyStart {
public:
    explicit FakeTelephonyStart(TAgentJournal& J) : J(J) {}
    // Fills all the output values whatever the result is, so an unsuccessful start also reports
    // Host, ServerPort and Light.
    void StartTelephony(const QString& WorkPlaceId, const QString& Connection, QString& EndPoint, QString& Result,
                        bool& LightMode, int& Port) override
    {
        ++Calls;
        J.Add(QStringLiteral("telephony: Start %1,%2").arg(WorkPlaceId, Connection));
        // An empty list means "ok". With {"busy", "ok"} the first call takes "busy" out of the
        // list, and the second and later calls find a single entry, which stays and is repeated.
        // Results is thus used up as the test runs.
        Result = Results.isEmpty() ? QStringLiteral("ok") : (Results.size() > 1 ? Results.takeFirst() : Results.first());
        EndPoint = Host;
        Port = ServerPort;
        LightMode = Light;
        // Runs last, after the other output values are in place, and may overwrite Result before
        // the caller sees it. Without a hook the caller gets "server_based" unchanged.
        if (Result == QLatin1String("server_based") && OnServerBased)
            OnServerBased(Result);
    }
    QStringList Results;
    QString Host = QStringLiteral("127.0.0.1");
    int ServerPort = 0;
    bool Light = false;
    int Calls = 0;
    // "server_based": opens the socket through the agent user and calls InitRequest with "agent";
    // may change the result.
    std::function<void(QString& Result)> OnServerBased;

private:
    TAgentJournal& J;
};

class FakeAutomationPort final : public IAutomationPort {
public:
    explicit FakeAutomationPort(TAgentJournal& J) : J(J) {}
    void DoStateChanged(MState& State) override
    {
        // A state without a contact list is written as -1, one with an empty list as 0.
        J.Add(QStringLiteral("automation: StateChanged %1 contacts %2")
                  .arg(State.StateName())
                  .arg(State.ContactList() ? State.ContactList()->Count() : -1));
        if (OnStateChanged)
            OnStateChanged(State);
    }
    void DoOperationFailed(const QString& Funct, const QString& Reason) override
    {
        J.Add(QStringLiteral("automation: OperationFailed %1,%2").arg(Funct, Reason));
    }
    void DoUnregister(const QString& Reason) override { J.Add(QStringLiteral("automation: Unregister ") + Reason); }
    // Kept apart from the journal: the decisions, in order.
    void Terminate(bool Value) override { Terminates.push_back(Value); }
    std::vector<bool> Terminates;
    void DoVistrel(const QStringList&, const QString& Reason) override { J.Add(QStringLiteral("automation: Vistrel ") + Reason); }
    void HandleCOMMsg(std::unique_ptr<TQxMessage> Msg) override
    {
        // The class name is read while the message is still owned here. The sender then gets a
        // null reply, so the request is answered without a result, and the message is destroyed
        // before the method returns.
        J.Add(QStringLiteral("automation: COM ") + Msg->ClassName());
        Msg->SendReply(nullptr);
        Msg.reset();
    }
    std::function<void(MState&)> OnStateChanged;

private:
    TAgentJournal& J;
};

// The popper: records posts and pops; DoPop answers PopResult.
class FakeScreenPopper final : public IScreenPopper {
public:
    explicit FakeScreenPopper(TAgentJournal& J) : J(J) {}
    void Post(std::unique_ptr<TQxMessage> Msg) override
    {
        if (auto* init = dynamic_cast<MInitVistrel*>(Msg.get()))
            J.Add(QStringLiteral("popper: Init ") + init->RuleFile);
        else if (auto* pop = dynamic_cast<MDoVistrel*>(Msg.get())) {
            // Only the entries containing "popEvent=" go into the line, which keeps it short
            // enough to compare as a whole. Contact data of "popEvent=answer" and "id=5" adds just
            // "popEvent=answer"; the full list is kept in LastPop.
            J.Add(QStringLiteral("popper: Pop %1 %2").arg(pop->Reason, pop->ContactData.filter(QStringLiteral("popEvent=")).join(QLatin1Char(','))));
            LastPop = pop->ContactData;
        } else
            J.Add(QStringLiteral("popper: ") + Msg->ClassName());
        // Ends the message's life, so whatever a test needs later must have been copied out above
        // this line.
        TQxMessage::Free(Msg);
    }
    // Ignores the contact data and leaves LastPop alone, since LastPop is filled by a posted
    // MDoVistrel.
    int DoPop(const QStringList&, const QString& Reason) override
    {
        J.Add(QStringLiteral("popper: DoPop ") + Reason);
        return PopResult;
    }
    int PopResult = 0;
    QStringList LastPop;

private:
    TAgentJournal& J;
};

class FakePopRegistration final : public IPopRegistration {
public:
    explicit FakePopRegistration(TAgentJournal& J) : J(J) {}
    bool IsRegistered() override
    {
        J.Add(QStringLiteral("registration: check"));
        return Registered;
    }
    // Does not change Registered, so a later check gives the same answer as before. A test that
    // plays a successful registration has to set Registered as well.
    int RunRegistration() override
    {
        J.Add(QStringLiteral("registration: run"));
        return RunResult;
    }
    bool Registered = true;
    int RunResult = 42;

private:
    TAgentJournal& J;
};

// The agent user: settings by name, conversations recorded.
class FakeQxAgentUser final : public IQxAgentUser {
public:
    explicit FakeQxAgentUser(TAgentJournal& J) : J(J) {}
    QString UserName() const override { return User; }
    QString OrgAreaName() const override { return QStringLiteral("Root"); }
    // A setting that is missing gives nullopt, and one stored as an empty string gives that empty
    // string, so a test can cover both cases.
    std::optional<QString> ClientConfiguration(const QString& DBName) const override
    {
        auto it = Settings.find(DBName);
        if (it == Settings.end())
            return std::nullopt;
        return it.value();
    }
    void SetConnected(bool Value) override
    {
        J.Add(QStringLiteral("user: Connected %1").arg(Value));
        FConnected = Value;
    }
    bool Connected() const override { return FConnected; }
    void AddConversationEntry(const QString& MessageSender, const QString& RemotePartAddress,
                              const QString& RemotePartDisplayName, const QString& RemotePartSource, const QString& Text,
                              bool ConfirmWhenRead, bool IsMessageReceipt) override
    {
        J.Add(QStringLiteral("user: Conversation %1|%2|%3|%4|%5|%6|%7")
                  .arg(MessageSender, RemotePartAddress, RemotePartDisplayName, RemotePartSource, Text)
                  .arg(ConfirmWhenRead)
                  .arg(IsMessageReceipt));
    }
    void HandleUcPresenceTypes(MucPresenceTypes&) override { J.Add(QStringLiteral("user: UcPresenceTypes")); }
    QString CustomerAttendanceSystem() const override { return QString(); }
    void SetOcsEnabled(bool) override {}
    QString AAPPollNumber() const override { return QString(); }
    QString AAPLoginDTMF() const override { return QString(); }
    bool HasExternalDirectories() const override { return false; }
    QString VistrelConfigFile() const override { return QStringLiteral("/etc/ixo/pop.js"); }
    bool HasAnswerPortal(const QString& PortalId) const override { return Portals.contains(PortalId); }
    QString WorkPlaceId() const override { return QStringLiteral("wp1"); }
    bool CheckConnection() override { return ConnectionOk; }
    // Derived from Connection, so the two answers cannot contradict each other: an empty name
    // means the default connection.
    bool UseDefaultConnection() const override { return Connection.isEmpty(); }
    QString ConnectionName() const override { return Connection; }
    QString OpenSocketConnection(const QString& Address, int Port, int& ErrorCode) override
    {
        J.Add(QStringLiteral("user: OpenSocket %1:%2").arg(Address).arg(Port));
        // Stays 0 even when a test sets OpenSocketResult to a failure text, so here a failure
        // shows in the returned text alone.
        ErrorCode = 0;
        return OpenSocketResult;
    }
    QString Company() const override { return QStringLiteral("Ixo"); }
    QString VersionNumber() const override { return QStringLiteral("1.0"); }
    QString ProductName() const override { return QStringLiteral("Vazad"); }
    QString HandleInitRequestReply(const MInitRequestReply& Reply, QStringList&) override;
    bool HasCustomWorkLevels() const override { return CustomWorkLevels; }
    void SetCurrentCustomWorkLevelFromLastSession() override {}
    QString CurrentWorkLevelDBName() const override { return QStringLiteral("queue"); }
    QString ServiceLoginLevel(const QString&) const override { return QStringLiteral("true"); }
    bool HasFunction(const QString& Name, const QString&) const override { return Functions.contains(Name); }
    QStringList ExcludedDomainsOnServiceLogin() const override { return {}; }
    QString EncryptedDTMFXorValue() const override { return QStringLiteral("ENC"); }

    // Sets the output values even when the connection is refused. The connected state follows
    // ConnectOk directly and not through SetConnected, so the journal gets no "user: Connected"
    // line from here.
    QString ConnectAgentGUI(QString&, int&, bool& LightMode, int& AppSrvPort) override
    {
        J.Add(QStringLiteral("user: ConnectAgentGUI"));
        LightMode = ConnectLight;
        AppSrvPort = AppSrvPortValue;
        FConnected = ConnectOk;
        return ConnectOk ? QStringLiteral("ok") : QStringLiteral("refused");
    }
    bool Login(bool&) override
    {
        J.Add(QStringLiteral("user: Login"));
        return LoginOk;
    }
    bool UseSSOLogin() const override { return SSO; }
    QString Password() const override { return PasswordValue; }
    // Hands out the entry and empties it in one step. With OIDAuth set to "abc" the first call
    // returns "abc" and the next an empty string.
    QString ExtractOIDAuthentication() override { return std::exchange(OIDAuth, QString()); }
    QString OIDRedirectURL() const override { return QString(); }
    void GetDbSettings() override { J.Add(QStringLiteral("user: GetDbSettings")); }
    QString LoginStr() const override { return QStringLiteral("agent1@wp1"); }
    void SaveLatestDnToRegistry() override { J.Add(QStringLiteral("user: SaveLatestDnToRegistry")); }
    QString CasUserName() const override { return QString(); }
    QString CasUserDomain() const override { return QString(); }
    QString Dn() const override { return QStringLiteral("1001"); }
    QString LocationName() const override { return QStringLiteral("Desk"); }
    QString LogLevelOverride() const override { return LogOverride; }
    bool PasswordMustBeChanged() const override { return MustChange; }
    void SetPasswordMustBeChanged(bool Value) override
    {
        J.Add(QStringLiteral("user: PasswordMustBeChanged %1").arg(Value));
        MustChange = Value;
    }
    // Leaves MustChange as it is; the flag changes when SetPasswordMustBeChanged is called.
    bool SetNewPassword() override
    {
        J.Add(QStringLiteral("user: SetNewPassword"));
        return true;
    }
    int PasswordValidDays() const override { return ValidDays; }
    void ChangePassword() override { J.Add(QStringLiteral("user: ChangePassword")); }

    bool ConnectLight = false;
    int AppSrvPortValue = 0;
    bool ConnectOk = true;
    bool LoginOk = true;
    bool SSO = false;
    QString OIDAuth; // the pending single-sign-on entry, handed out once
    int ValidDays = 0;
    QString PasswordValue = QStringLiteral("secret");
    QString LogOverride;
    bool MustChange = false;
    bool ConnectionOk = true;
    QString Connection;
    QString OpenSocketResult = QStringLiteral("ok");
    bool CustomWorkLevels = true;
    QStringList Functions = {QStringLiteral("callIncPush")};

    QString User = QStringLiteral("agent1");
    QMap<QString, QString> Settings;
    QStringList Portals;

private:
    TAgentJournal& J;
    // Starts as true, so an agent user counts as connected until SetConnected(false) or a refused
    // ConnectAgentGUI says otherwise.
    bool FConnected = true;
};

// Needs inline because the definition stands outside the class in a header; without it, two source
// files including the header would define the function twice. It passes the reply's own result on
// and leaves the list untouched.
inline QString FakeQxAgentUser::HandleInitRequestReply(const MInitRequestReply& Reply, QStringList&)
{
    return Reply.Result();
}

// Everything at once, wired into a TQxAgentFacades. The agent user is made by the factory; User()
// reaches it once the agent exists.
class FakeAgentWorld {
public:
    FakeAgentWorld()
        : App(J), Main(J, App), Splash(J), Information(J), Boxes(J), Telephony(J), Automation(J), Registration(J)
    {
    }
    // Gives out raw pointers to members and lambdas that capture this, so the result is valid only
    // while this object exists at the same address. With WithAutomation false the automation
    // pointer is null, which plays an agent without that port.
    TQxAgentFacades Facades(bool WithAutomation = true)
    {
        TQxAgentFacades f;
        f.MainFrm = &Main;
        f.Splash = &Splash;
        f.Information = &Information;
        f.Application = &App;
        f.Telephony = &Telephony;
        f.Automation = WithAutomation ? &Automation : nullptr;
        f.PopRegistration = &Registration;
        f.PopperFactory = [this](IQxMsgHandler*, bool) {
            auto p = std::make_unique<FakeScreenPopper>(J);
            // Noted before ownership passes to the caller. The pointer follows the latest popper
            // made and is not reset when that popper is destroyed, so use it only while its owner
            // is alive.
            Popper = p.get();
            return std::unique_ptr<IScreenPopper>(std::move(p));
        };
        f.AgentUserFactory = [this]() {
            auto u = std::make_unique<FakeQxAgentUser>(J);
            // Copied when the user is made. Fill the world's Settings before the agent creates its
            // user; afterwards a change must go to User->Settings to be seen.
            u->Settings = Settings;
            User = u.get();
            return std::unique_ptr<IQxAgentUser>(std::move(u));
        };
        // Does not wait: the requested time goes into the journal and to OnSleep, which can move a
        // scripted scenario forward. Retry loops therefore run at full speed in tests.
        f.Sleep = [this](int Ms) {
            J.Add(QStringLiteral("sleep %1").arg(Ms));
            if (OnSleep)
                OnSleep(Ms);
        };
        // Makes the choice repeatable and fits it to the range: RandomValue 7 with Range 5 gives
        // 2. A range of 0 or less is raised to 1, which avoids a division by zero and gives 0.
        f.Random = [this](int Range) { return RandomValue % std::max(1, Range); };
        f.LoadServices = [] { return std::make_unique<TServicesList>(); };
        return f;
    }

    // Declared first because the fakes below keep references to it. Members are built in this
    // order and destroyed in reverse, so the journal outlives every fake in the world; App stands
    // before Main for the same reason.
    TAgentJournal J;
    FakeVazadApplication App;
    FakeMainFrm Main;
    FakeSplashScreen Splash;
    FakeInformation Information;
    FakeBoxes Boxes;
    FakeTelephonyStart Telephony;
    FakeAutomationPort Automation;
    FakePopRegistration Registration;
    // Both pointers are null until the matching factory has run, and they do not own what they
    // point to.
    FakeScreenPopper* Popper = nullptr;
    FakeQxAgentUser* User = nullptr;
    QMap<QString, QString> Settings;
    std::function<void(int)> OnSleep;
    int RandomValue = 0;
};

} // namespace ixotest

namespace ixotest {

// A stand-in for the GUI port on a thread of its own: records every request ("port: MPauseAgent"),
// answers the unregister request (or refuses it), and runs OnRequest on its thread, which may
// post server messages to the agent (Owner).
class FakeGuiPort final : public TQxThread {
public:
    FakeGuiPort(TAgentJournal& J, IQxMsgHandler* Owner) : Owner(Owner), J(J) {}
    // Called here while OnRequest and the HandleMessage override still exist. By the time the base
    // destructor runs both are gone, so leaving the call to it would be too late.
    ~FakeGuiPort() override { Shutdown(); }
    QString ClassName() const override { return QStringLiteral("FakeGuiPort"); }

    // Atomic because the test's thread sets it while the port's thread reads it. It must be set
    // before the unregister request is handled to affect the answer.
    std::atomic<bool> AnswerUnregister{true};
    // Set from the test's thread while the port's thread may still be running the one before.
    class TRequestHandler {
    public:
        // Takes anything a std::function can hold, and nullptr to remove the handler. On return,
        // new requests use the new handler, but a call that began earlier may still be running the
        // old one, so what the old one captured must stay alive.
        template <class F>
        TRequestHandler& operator=(F&& Fn)
        {
            std::lock_guard<std::mutex> lock(FLock);
            FFn = std::forward<F>(Fn);
            return *this;
        }
        void operator()(TQxMessage& Request)
        {
            // Copied under the lock and run outside it. A handler may thus assign OnRequest itself
            // without locking the mutex twice, and an assignment from the test cannot destroy a
            // function that is still running.
            std::function<void(TQxMessage&)> fn;
            {
                std::lock_guard<std::mutex> lock(FLock);
                fn = FFn;
            }
            if (fn)
                fn(Request);
        }

    private:
        std::mutex FLock;
        std::function<void(TQxMessage&)> FFn;
    };
    TRequestHandler OnRequest;
    IQxMsgHandler* Owner;

protected:
    // Runs on the port's thread. Unregister requests get their answer here; other requests are
    // answered only if OnRequest does so.
    void HandleMessage(std::unique_ptr<TQxMessage> Msg) override
    {
        J.Add(QStringLiteral("port: ") + Msg->ClassName());
        // Runs before the unregister answer, so server messages the handler posts to the agent are
        // sent ahead of that reply. The handler gets a reference that is good for the call only,
        // as the message is freed below.
        OnRequest(*Msg);
        if (dynamic_cast<MUnregisterAndTerminate*>(Msg.get())) {
            // A refusal is a different message type, TAsyncResultMsg with "error" and 1, and not
            // an MUnregisterAndTerminateReply with another text. The agent's handling of both
            // types can be tested this way.
            if (AnswerUnregister)
                Msg->SendReply(std::make_unique<MUnregisterAndTerminateReply>(QStringLiteral("ok"), 0));
            else
                Msg->SendReply(std::make_unique<TAsyncResultMsg>(QStringLiteral("error"), 1));
        }
        TQxMessage::Free(Msg);
    }

private:
    TAgentJournal& J;
};

} // namespace ixotest

namespace ixotest {

// A message as the server sends it, made into the agent's own message: Body is what follows the
// frame's header, e.g. agentGUIState=[(stateName="ready"~unLock=true)].
inline std::unique_ptr<TQxMessage> ServerMessage(const QString& Body, IQxMsgHandler* From = nullptr)
{
    // Done on each call, so a test can use this function without any set-up of its own.
    RegisterAgentMessages();
    // Puts the fixed header in front and the closing brace behind, so Body must bring neither. A
    // body of a=1 is parsed as {[event~ok~"F"]~a=1}.
    auto parsed = TParser().ParseMessage(QStringLiteral(R"({[event~ok~"F"]~)") + Body + QStringLiteral("}"));
    // Throws with the body in the text, so a mistyped fixture fails where it is made and not later
    // as a null message inside the agent.
    if (!parsed)
        throw std::runtime_error("fixture does not parse: " + Body.toStdString());
    // The caller owns the message returned. The parsed form lives only until this function ends.
    return TGUIProtocol::APIToOwnerMsg(*parsed, From);
}

} // namespace ixotest
