// The call controller's base: the operation in progress and the failures completed from it, the
// forwarding of events to the server, DTMF runs, and the start-up exchange with the simulated
// telephony server.

#include "agent/telephony/FSMCallControllerU.h"

#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TelePortU.h"
#include "agent/telephony/tests/TelephonyLogCapture.h"
#include "platform/registry/tests/TempHives.h"

#include "agent/link/protocol/ParserU.h"
#include "sim/ccserver/CcTelephony.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

// This file's own names, apart from those of the test files compiled with it.
namespace FSMCallControllerTestFile {

using namespace std::chrono_literals;
namespace tel = telephony;

namespace {

// The messages handed to the calls' machines, with the clock's time of arrival.
struct TMachineLog {
    // Guards Msgs and the time stamps: the DTMF test posts from a second thread while the test
    // thread counts entries.
    std::mutex Lock;
    // Each entry holds the clock's milliseconds at arrival and owns its message, so a test can
    // still inspect the message after the controller has let go of it.
    std::vector<std::pair<std::int64_t, std::unique_ptr<TQxMessage>>> Msgs;
    // Not owned. The fixture points it at its fake clock before any call exists, so arrival times
    // can be compared with the pauses the controller takes on that same clock.
    const IQxClock* Clock = &TQxSystemClock::Instance();

    int Count()
    {
        std::lock_guard lock(Lock);
        return int(Msgs.size());
    }
};

// Stands in for a call's state machine: whatever is posted goes into the shared log and nothing is
// acted on. It counts as finished from the start, so nothing has to wait for it at clean-up.
class TFakeMachine : public tel::ICallMachine {
public:
    explicit TFakeMachine(std::shared_ptr<TMachineLog> Log) : FLog(std::move(Log)) {}
    void Post(std::unique_ptr<TQxMessage> Msg) override
    {
        std::lock_guard lock(FLog->Lock);
        // The clock is read under the lock, so stamping and appending are one step and the entries
        // stand in order of arrival.
        FLog->Msgs.emplace_back(FLog->Clock->NowMs(), std::move(Msg));
    }
    void Start() override {}
    void Discard() override {}
    bool Finished() const override { return true; }

private:
    std::shared_ptr<TMachineLog> FLog;
};

// The only state of the test controller. Both handlers return this, so no message moves the
// machine on, and the tests drive the controller by calling its methods directly.
class SWaiting : public TState {
public:
    using TState::TState;
    QString ClassName() const override { return QStringLiteral("SWaiting"); }
    TState* HandleMessage(std::unique_ptr<TAsyncMsg>) override { return this; }
    TState* HandleSyncMsg(TSyncMsg& Msg) override
    {
        // Answered at once with an empty result, so that a sender waiting for the reply is not
        // held up.
        Msg.SendReply(nullptr);
        return this;
    }
};

// The smallest concrete controller: it puts itself into SWaiting on construction and takes its
// clock from the caller, by default the system's.
class TTestController : public TFSMCallController {
public:
    explicit TTestController(const IQxClock& Clock = TQxSystemClock::Instance()) : TFSMCallController(Clock)
    {
        ChangeState(new SWaiting(this));
    }
    QString ClassName() const override { return QStringLiteral("TTestController"); }
    using TFSMCallController::Pause;

protected:
    void Execute() override { RunMachine(); }
};

// A controller whose telephony port is never started: what the controller sends to the server
// stays in the port's queue for the test to read.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FLog.Started());
        // The port is installed before the controller and without an owner. The controller made on
        // the next line finds it and becomes its owner, which
        // APortThatOutlivesItsControllerIsTakenOverByTheNext checks.
        SetTelePort(std::make_unique<TTelePort>(nullptr));
        FController = std::make_unique<TTestController>(FClock);
        FMachines->Clock = &FClock;
    }
    // The order matters: calls go first, then the list, then their machines, all while the
    // controller still exists. The controller goes last and takes its port with it, so the next
    // test starts without either.
    void TearDown() override
    {
        // Only some tests make a call list, so there may be none to empty.
        if (auto list = tel::GlobalCallList())
            list->RemoveAllCalls();
        tel::FreeGlobalCallList();
        tel::ReapCallMachines(true);
        FController.reset();
        EXPECT_EQ(TelePort(), nullptr) << "the controller ends its port";
    }

    std::shared_ptr<tel::TQxCallList> MakeCallList()
    {
        // The factory captures its own shared pointer to the log rather than the fixture, so the
        // log lives as long as the factory or any machine made by it. Every call gets a fake
        // machine on the same log, whatever its kind.
        auto machines = FMachines;
        return tel::CreateGlobalCallList([machines](const std::shared_ptr<tel::TQxCall>&, tel::TCallKind, int,
                                                    const QString&) -> std::unique_ptr<tel::ICallMachine> {
            return std::make_unique<TFakeMachine>(machines);
        });
    }
    // A first call with the contact id in the given TAPI state (-1: none yet).
    void AddCall(tel::TQxCallList& List, int ContactId, int State, bool Inquiry = false)
    {
        // A failed ASSERT in this helper leaves only the helper; the test that called it goes on.
        if (Inquiry)
            ASSERT_TRUE(List.CreateInquiryCallInitialNormal(ContactId));
        else
            ASSERT_TRUE(List.CreateFirstCall(ContactId));
        if (State != -1) {
            // The handle is derived from the contact id, so different ids get different handles:
            // id 5 gives 0x105, id 6 gives 0x106.
            const tapi::HCALL handle = tapi::HCALL(0x100 + ContactId);
            // The handle must be tied to the contact id first, because the next line finds the
            // call by that handle alone.
            List.SetTAPICallId(ContactId, handle);
            List.SetCallStateByTAPICallId(handle, State);
        }
    }
    // What the controller has handed to the port, in order.
    std::vector<std::unique_ptr<TQxMessage>> Sent()
    {
        std::vector<std::unique_ptr<TQxMessage>> sent;
        // WaitForMsg is called only while a message is queued, so it does not block. The queue is
        // drained, so a second call to Sent returns just what has been added since the first.
        while (TelePort()->MsgInQ())
            sent.push_back(TelePort()->MsgHandler()->WaitForMsg());
        return sent;
    }
    QString Wire(TQxMessage& Msg)
    {
        // The same conversion the port applies, followed by the parser's text form. A message with
        // no counterpart in the server's protocol gives an empty string.
        auto api = TelePort()->OwnerToAPIMsg(&Msg);
        return api ? TParser().MakeSendMessage(*api) : QString();
    }
    // Callers pass temporaries and read ActiveOperation() afterwards, so the tests rely on the
    // controller not holding on to the argument itself.
    void SetActive(const tel::TTelephonyOpMsg& Msg) { FController->SetActiveOperation(Msg); }

    TTelephonyLogCapture FLog;
    // Declared before FController, which is given a reference to it: members are destroyed in
    // reverse order, so the clock outlives the controller.
    ixotest::FakeClock FClock;
    std::shared_ptr<TMachineLog> FMachines = std::make_shared<TMachineLog>();
    std::unique_ptr<TTestController> FController;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The operation in progress

TEST_F(ControllerTest, OriginDecidesWhichOperationIsRecorded)
{
    EXPECT_EQ(FSMCallController(), FController.get());
    // No origin is given here, and the default one files the operation as the agent's, not the
    // server's.
    SetActive(tel::MRetrievePark(nullptr, 1, 2));
    EXPECT_TRUE(FController->ActiveOperationIs<tel::MRetrievePark>());
    // The match is on the exact class. Code that wants the whole family of special retrieves has
    // to ask ActiveOperationIsRetrieveSpecial instead.
    EXPECT_FALSE(FController->ActiveOperationIs<tel::MRetrieveCall>()) << "descendants do not match";
    EXPECT_TRUE(FController->ActiveOperationIsRetrieveSpecial());
    EXPECT_FALSE(FController->ActiveOperationIsInitiateSpecial());
    EXPECT_EQ(FController->ActiveOperation()->ContactId2(), 2);

    // An operation with the server's origin goes into a second slot, so a drop ordered by the
    // server does not overwrite what the agent is doing.
    SetActive(tel::MDropCall(nullptr, 7, tel::TOrigin::server));
    EXPECT_TRUE(FController->ActiveServerOperationIs<tel::MDropCall>());
    EXPECT_TRUE(FController->ActiveOperationIs<tel::MRetrievePark>()) << "the server's operation is kept apart";

    SetActive(tel::MSendDtmf(nullptr, 7, "1", tel::TOrigin::telephony));
    EXPECT_TRUE(FController->ActiveOperationIs<tel::MRetrievePark>()) << "the module's own steps change nothing";

    // A new operation simply replaces the one in the agent's slot; MRetrievePark did not have to
    // be cleared first.
    SetActive(tel::MInitiateAssoc(nullptr, 1, 2, "555"));
    EXPECT_TRUE(FController->ActiveOperationIsInitiateSpecial());
    EXPECT_EQ(FController->ActiveOperation()->DestAddress(), QStringLiteral("555"));
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("ActiveServerOperation is set to: MDropCall")));
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("ActiveOperation is set to: MInitiateAssoc")));
}

TEST_F(ControllerTest, TheAnsweringEventClearsTheOperation)
{
    // One operation, the event that arrives while it is in progress, and whether that event ends
    // it. Descendants count in one direction only: MParkRetrieved ends MRetrieveCall, but the
    // generic MCallRetrieved does not end MRetrievePark.
    struct TRow {
        const char* Name;
        std::shared_ptr<tel::TTelephonyOpMsg> Operation;
        std::shared_ptr<tel::TTelephonyEventMsg> Event;
        bool Cleared;
    };
    const TRow rows[] = {
        {"answer by connected", std::make_shared<tel::MAcceptIncCall>(nullptr, 1),
         std::make_shared<tel::MCallConnected>(nullptr, 1), true},
        {"answer not by dropped", std::make_shared<tel::MAcceptIncCall>(nullptr, 1),
         std::make_shared<tel::MCallDropped>(nullptr, 1), false},
        {"inquiry by busy", std::make_shared<tel::MInitiateInquiry>(nullptr, 1, 2, "5"),
         std::make_shared<tel::MBusyDetected>(nullptr, 2), true},
        {"inquiry by special info", std::make_shared<tel::MInitiateInquiry>(nullptr, 1, 2, "5"),
         std::make_shared<tel::MSpecialInfoDetected>(nullptr, 2), true},
        {"retrieve by a descendant", std::make_shared<tel::MRetrieveCall>(nullptr, 1, 2),
         std::make_shared<tel::MParkRetrieved>(nullptr, 1, 2), true},
        {"park retrieve not by the generic event", std::make_shared<tel::MRetrievePark>(nullptr, 1, 2),
         std::make_shared<tel::MCallRetrieved>(nullptr, 1, 2), false},
        {"make call by off hook", std::make_shared<tel::MMakeCall>(nullptr, 1, "5"),
         std::make_shared<tel::MOffHook>(nullptr, 1), true},
        {"direct transfer by dropped", std::make_shared<tel::MDirectTransferCall>(nullptr, 1, "5"),
         std::make_shared<tel::MCallDropped>(nullptr, 1), true},
        {"unmute", std::make_shared<tel::MUnMuteCall>(nullptr, 1), std::make_shared<tel::MCallUnMuted>(nullptr, 1), true},
        {"transfer by assoc transfer", std::make_shared<tel::MTransferCall>(nullptr, 1, 2),
         std::make_shared<tel::MCallAssocTransferred>(nullptr, 1, 2), true},
        {"assoc transfer not by transfer", std::make_shared<tel::MTransferCallAssoc>(nullptr, 1, 2),
         std::make_shared<tel::MCallTransferred>(nullptr, 1, 2), false},
        {"dtmf", std::make_shared<tel::MSendDtmf>(nullptr, 1, "1", tel::TOrigin::gui),
         std::make_shared<tel::MDtmfSent>(nullptr, 1), true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Rows that expect no clearing leave their operation behind; recording the next one
        // overwrites it, so the rows do not affect each other.
        SetActive(*row.Operation);
        FController->ClearActiveOperation(*row.Event);
        EXPECT_EQ(FController->ActiveOperation() == nullptr, row.Cleared);
    }
    // The server's drop is ended by the drop only; the agent's operation is judged on its own.
    SetActive(tel::MDropCall(nullptr, 1, tel::TOrigin::server));
    // Now both slots are filled for the same call. MCallMuted must leave the server's drop alone,
    // and only the MCallDropped that follows may end it.
    SetActive(tel::MMuteCall(nullptr, 1));
    FController->ClearActiveOperation(tel::MCallMuted(nullptr, 1));
    EXPECT_TRUE(FController->ActiveServerOperationIs<tel::MDropCall>());
    FController->ClearActiveOperation(tel::MCallDropped(nullptr, 1));
    EXPECT_EQ(FController->ActiveServerOperation(), nullptr);
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("ActiveServerOperation MDropCall is cleared by MCallDropped")));
    // The log covers the whole test, and the row "answer not by dropped" has already handed
    // MCallDropped to an operation that it does not end.
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral(" is NOT cleared by MCallDropped")));
}

TEST_F(ControllerTest, GenericAnswersBecomeTheOnesTheOperationAsksFor)
{
    // The generic event that comes in, the operation it meets, and the class that must come out.
    // An event that does not fit the operation stays generic, as with MRetrievePark and a special
    // inquiry, and so does one that meets no operation.
    struct TRow {
        std::shared_ptr<tel::TTelephonyOpMsg> Operation; // nullptr: none
        bool Retrieved;                                   // else a special inquiry
        QString Expected;
    };
    const TRow rows[] = {
        {std::make_shared<tel::MRetrieveAssoc>(nullptr, 1, 2), true, "MAssocRetrieved"},
        {std::make_shared<tel::MRetrieveCallAssoc>(nullptr, 1, 2), true, "MCallAssocRetrieved"},
        {std::make_shared<tel::MRetrievePark>(nullptr, 1, 2), true, "MParkRetrieved"},
        {std::make_shared<tel::MRetrievePlaceInQueue>(nullptr, 1, 2), true, "MPlaceInQueueRetrieved"},
        {std::make_shared<tel::MRetrieveCall>(nullptr, 1, 2), true, "MCallRetrieved"},
        {std::make_shared<tel::MInitiatePark>(nullptr, 1, 2, "5"), false, "MParkInitiated"},
        {std::make_shared<tel::MInitiatePlaceInQueue>(nullptr, 1, 2, "5"), false, "MPlaceInQueueInitiated"},
        {std::make_shared<tel::MInitiateAssoc>(nullptr, 1, 2, "5"), false, "MAssocInitiated"},
        {std::make_shared<tel::MRetrievePark>(nullptr, 1, 2), false, "MSpecialInquiryInitiated"},
        {nullptr, true, "MCallRetrieved"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Expected.toStdString());
        if (row.Operation)
            SetActive(*row.Operation);
        std::unique_ptr<tel::TTelephonyEventMsg> event;
        // The ids 11 and 12 differ from the 1 and 2 of the operations, so the checks below prove
        // that a mapped event takes its ids from the incoming event and not from the operation.
        if (row.Retrieved)
            event = std::make_unique<tel::MCallRetrieved>(nullptr, 11, 12);
        else
            event = std::make_unique<tel::MSpecialInquiryInitiated>(nullptr, 11, 12);
        // Ownership passes in and out: the result may be the same object or a replacement of
        // another class, so the original pointer must not be used afterwards.
        auto mapped = FController->MapSpecialEventMsg(std::move(event));
        ASSERT_NE(mapped, nullptr);
        EXPECT_EQ(mapped->ClassName(), row.Expected);
        const auto* two = dynamic_cast<const tel::TTelephonyTwoCallsEventMsg*>(mapped.get());
        ASSERT_NE(two, nullptr);
        EXPECT_EQ(two->ContactId(), 11);
        EXPECT_EQ(two->ContactIdSecondCall(), 12);
        // Only a replacement is checked for its reply address. It is built by the controller and
        // names the controller, whereas an event passed through was made here with none.
        if (mapped->ClassName() != QLatin1StringView(row.Retrieved ? "MCallRetrieved" : "MSpecialInquiryInitiated")) {
            EXPECT_EQ(mapped->ReplyTo(), FController.get());
        }
        // Called for its side effect. The last row records no operation, and with the
        // MRetrievePark of the row before still in place its MCallRetrieved would come out as
        // MParkRetrieved.
        FController->CreateOpFailedMsg(0, tel::TReason::noCall); // ends the operation
    }
}

// ---------------------------------------------------------------------------------------------
// Failures

TEST_F(ControllerTest, FailureOfTheOperationInProgress)
{
    auto list = MakeCallList();
    // The states 256 and 1024 are TAPI's connected and on hold, and appear as connected and onhold
    // in the expected text.
    AddCall(*list, 5, 256);
    AddCall(*list, 6, 1024, true);
    // Recorded so that both slots are filled: one failure has to empty the server's as well as the
    // agent's.
    SetActive(tel::MDropCall(nullptr, 5, tel::TOrigin::server));
    SetActive(tel::MTransferCall(nullptr, 5, 6));
    // Only the number and the reason are passed in. The name transferCall and the ids 5 and 6 come
    // from the operation, the two states from the call list; the field for the TAPI function stays
    // empty.
    auto failure = FController->CreateOpFailedMsg(11003, tel::TReason::wrongState);
    EXPECT_EQ(failure->ToString(),
              QStringLiteral("TOperationFailedMsg(11003, transferCall, , wrongState, 5, connected, 6, onhold)"));
    EXPECT_EQ(failure->ReplyTo(), FController.get());
    EXPECT_EQ(FController->ActiveOperation(), nullptr);
    EXPECT_EQ(FController->ActiveServerOperation(), nullptr);

    // Without an operation in progress: no name, no calls; such a failure is never sent.
    failure = FController->CreateOpFailedMsg(11201, tel::TReason::resourceUnavailable);
    EXPECT_EQ(failure->ToString(), QStringLiteral("TOperationFailedMsg(11201, , , resourceUnavailable, 0, none, 0, none)"));
    // The empty operation name is what stops the message: the port's queue stays empty and the log
    // says why.
    FController->SendMsgToTelePort(std::move(failure));
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("TOperationFailedMsg contains no active operation - Message is not sent")));
}

TEST_F(ControllerTest, CallFailuresAreCompletedFromTheOperationInProgress)
{
    auto list = MakeCallList();
    AddCall(*list, 5, 256);
    // State 1 is TAPI's idle: the call is still in the list but can no longer be transferred.
    AddCall(*list, 6, 1, true);
    struct TRow {
        const char* Name;
        std::shared_ptr<tel::TTelephonyOpMsg> Operation;
        tel::TReason Expected;
        QString Text;
    };
    // The reason turns into noCall when a transfer finds its inquiry call idle, or when the call
    // to mute, 77, is not in the list. The other rows keep tapiError, even the alternate whose
    // second call is missing. Operations on one call leave the second id at 9; those on two calls
    // replace it with their own.
    const TRow rows[] = {
        {"transfer while the inquiry call is idle", std::make_shared<tel::MTransferCall>(nullptr, 5, 6), tel::TReason::noCall,
         "TOperationFailedMsg(11002, transferCall, MLineCompleteTransfer, noCall, 5, connected, 6, idle)"},
        {"make call keeps the call's reason", std::make_shared<tel::MMakeCall>(nullptr, 6, "1"), tel::TReason::tapiError,
         "TOperationFailedMsg(11002, makeCall, MLineCompleteTransfer, tapiError, 6, idle, 9, none)"},
        {"answer while connected keeps it", std::make_shared<tel::MAcceptIncCall>(nullptr, 5), tel::TReason::tapiError,
         "TOperationFailedMsg(11002, acceptIncCall, MLineCompleteTransfer, tapiError, 5, connected, 9, none)"},
        {"hold of a call that has gone", std::make_shared<tel::MMuteCall>(nullptr, 77), tel::TReason::noCall,
         "TOperationFailedMsg(11002, muteCall, MLineCompleteTransfer, noCall, 77, none, 9, none)"},
        {"alternate keeps it", std::make_shared<tel::MAlternateCalls>(nullptr, 6, 77), tel::TReason::tapiError,
         "TOperationFailedMsg(11002, alternateCalls, MLineCompleteTransfer, tapiError, 6, idle, 77, none)"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        SetActive(*row.Operation);
        // The call knows its own id and the TAPI function; the second id stays unless replaced.
        tel::TOperationFailedMsg failure(nullptr, 11002, 0, 9, QStringLiteral("MLineCompleteTransfer"), {}, {},
                                         tel::TReason::tapiError);
        // Completes the failure in place and uses up the operation, which is why each row has to
        // record its own.
        FController->UpdateOpFailedMsg(failure);
        EXPECT_EQ(failure.Reason(), row.Expected);
        EXPECT_EQ(failure.ToString(), row.Text);
        EXPECT_EQ(FController->ActiveOperation(), nullptr);
    }

    // A drop both the agent and the server asked for fails silently.
    SetActive(tel::MDropCall(nullptr, 5, tel::TOrigin::server));
    SetActive(tel::MDropCall(nullptr, 5));
    auto failure = std::make_unique<tel::TOperationFailedMsg>(nullptr, 11002, 5, 0, QStringLiteral("MLineDrop"),
                                                              QString(), QString(), tel::TReason::tapiError);
    FController->UpdateOpFailedMsg(*failure);
    // The empty name marks the failure as not to be sent. Only the server's drop is used up; the
    // agent's stays recorded and can still be ended by a later event.
    EXPECT_TRUE(failure->ActiveOperation().isEmpty());
    EXPECT_EQ(FController->ActiveServerOperation(), nullptr);
    EXPECT_TRUE(FController->ActiveOperationIs<tel::MDropCall>());
    FController->SendMsgToTelePort(std::move(failure));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ControllerTest, UnknownOperationIsNotSupported)
{
    // A well-formed request whose name the module has no operation for. The parser still yields a
    // message, from which the name holdMusic can be read.
    auto api = TParser().ParseMessage(QStringLiteral(R"({[request~ok~"F"]~holdMusic=[(contactId=3)]})"));
    FController->HandleUnknownOperationMsg(std::make_unique<tel::MUnknownOperation>(nullptr, *api));
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    // No operation was recorded, so the name in the answer comes from the request itself. The
    // contact id 3 of the request is not repeated in it.
    EXPECT_EQ(Wire(*sent[0]),
              QStringLiteral(R"({[event~ok~"F"]~operationFailed=[(errorNum=11003~activeOperation=holdMusic~reason=notSupported)]})"));
}

// ---------------------------------------------------------------------------------------------
// Routing

TEST_F(ControllerTest, EventsGoToTheServerOnceTheirOperationIsSettled)
{
    SetActive(tel::MInitiatePark(nullptr, 11, 12, "700"));
    // The whole path of an event: with MInitiatePark in progress the generic event becomes
    // MParkInitiated, that ends the operation, and the result is queued for the port with the
    // event's own ids.
    FController->SendMsgToTelePort(std::make_unique<tel::MSpecialInquiryInitiated>(nullptr, 11, 12));
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Wire(*sent[0]), QStringLiteral(R"({[event~ok~"F"]~parkInitiated=[(contactIdFirst=11~contactIdInquiry=12)]})"));
    EXPECT_EQ(FController->ActiveOperation(), nullptr);
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral("Sending message MParkInitiated to TelePort")));

    // Not events: handed on as they are.
    FController->SendMsgToTelePort(std::make_unique<tel::MContactIdUpdated>(nullptr, 11, 13));
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->ClassName(), QStringLiteral("MContactIdUpdated"));
}

TEST_F(ControllerTest, OperationsWithoutACallListFindNoCall)
{
    // The precondition of this test: the fixture makes no call list unless a test asks for one.
    ASSERT_EQ(tel::GlobalCallList(), nullptr);
    std::unique_ptr<TQxMessage> msg = std::make_unique<tel::MAcceptIncCall>(nullptr, 5);
    // The pointer is passed by reference and given up only on success, so on false the caller
    // still owns the message and can answer it.
    EXPECT_FALSE(FController->SendMsgToCall(msg, 5));
    EXPECT_NE(msg, nullptr) << "the message stays with the caller";

    // DTMF without a call: failure 11001 noCall for the operation in progress.
    auto dtmf = std::make_unique<tel::MSendDtmf>(nullptr, 5, "12", tel::TOrigin::gui);
    // Must come before the move below, which leaves dtmf empty. The failure takes its name
    // sendDtmf and contact id 5 from this record.
    SetActive(*dtmf);
    FController->HandleDTMFMessage(std::move(dtmf));
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Wire(*sent[0]),
              QStringLiteral(R"({[event~ok~"F"]~operationFailed=[(errorNum=11001~activeOperation=sendDtmf~reason=noCall~contactId1=5~state1=none)]})"));
}

TEST_F(ControllerTest, DtmfRunsAreSentWithAPauseForEveryComma)
{
    auto list = MakeCallList();
    AddCall(*list, 5, 256);
    struct TRow {
        const char* Name;
        QString Digits;
        std::vector<std::pair<QString, std::int64_t>> Runs; // digits, ms after the start
        std::int64_t Total;
    };
    // Each comma is worth 500 ms. In "1,,2" the first run goes out at once and the second after 2
    // x 500 = 1000 ms. A trailing comma is waited out too: "*9," sends at 0 but takes 500 ms in
    // all.
    const TRow rows[] = {
        {"two pauses between", "1,,2", {{"1", 0}, {"2", 1000}}, 1000},
        {"leading pause", ",*4#7", {{"*4#7", 500}}, 500},
        {"trailing pause", "*9,", {{"*9", 0}}, 500},
        {"no pause", "#0#7", {{"#0#7", 0}}, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // The machine log and the fake clock run on from row to row, so each row measures from its
        // own starting count and time.
        const int before = FMachines->Count();
        const std::int64_t start = FClock.NowMs();
        // On a thread of the telephony log, as the controller's thread would be.
        auto run = std::async(std::launch::async, [&] {
            // The run's log lines are checked at the end of the test, so this thread has to be
            // enrolled in the log before it handles the message.
            MasterLogger()->AddThreadToLog(TelePortThreadId());
            FController->HandleDTMFMessage(std::make_unique<tel::MSendDtmf>(nullptr, 5, row.Digits, tel::TOrigin::server));
            MasterLogger()->RemoveThreadFromLog(TQxMasterLogger::CurrentThreadId());
        });
        // The clock moves only once the thread has looked at it since the last move, so a pause
        // ends within one step of its due time however slowly the thread runs.
        std::int64_t seen = FClock.reads();
        // The 1 ms is real time and only paces the polling; the pauses are measured on the fake
        // clock alone.
        while (run.wait_for(1ms) != std::future_status::ready) {
            if (FClock.reads() > seen) {
                // In steps of 5 ms, a pause of 500 ms takes about a hundred rounds.
                FClock.advance(5);
                // Read again after the move, so that only a look at the new time lets the clock go
                // on.
                seen = FClock.reads();
            }
        }
        // Rethrows anything thrown on the other thread, which would otherwise go unnoticed.
        run.get();
        EXPECT_GE(FClock.NowMs() - start, row.Total);
        // The allowance of 400 ms is less than one pause of 500, so a pause too many fails the row
        // even where none is expected.
        EXPECT_LT(FClock.NowMs() - start, row.Total + 400);
        // The mutex is not recursive, and Count() takes it too, so Count() must not be called
        // within the rest of this loop body.
        std::lock_guard lock(FMachines->Lock);
        // An ASSERT, because the loop below indexes the log by the expected number of runs.
        ASSERT_EQ(FMachines->Msgs.size(), before + row.Runs.size());
        for (std::size_t i = 0; i < row.Runs.size(); ++i) {
            const auto& [at, msg] = FMachines->Msgs[before + i];
            const auto* dtmf = dynamic_cast<const tel::MSendDtmf*>(msg.get());
            ASSERT_NE(dtmf, nullptr);
            EXPECT_EQ(dtmf->Digits(), row.Runs[i].first);
            EXPECT_EQ(dtmf->Origin(), tel::TOrigin::server);
            // The message was made without a reply address. Each run carries the controller's
            // instead, while the origin is kept from the original message.
            EXPECT_EQ(dtmf->ReplyTo(), FController.get());
            EXPECT_GE(at - start, row.Runs[i].second);
            EXPECT_LT(at - start, row.Runs[i].second + 400);
        }
    }
    // Sending the digits tells the server nothing by itself; no failure was raised either.
    EXPECT_TRUE(Sent().empty());
    const QString log = FLog.Text();
    EXPECT_TRUE(log.contains(QStringLiteral("Recipient ContactId: 5"))) << "the runs were logged";
    // The digits a caller dials must not reach the log. Only runs with * or # are looked for,
    // since a lone "1" or "2" could turn up in other log text.
    for (const char* digits : {"*4#7", "*9", "#0#7"})
        EXPECT_FALSE(log.contains(QString::fromLatin1(digits))) << digits;
}

TEST_F(ControllerTest, TransferDeadlineRunsOnTheControllersClock)
{
    // Zero means that no deadline has been set yet.
    EXPECT_EQ(FController->TransferTimeoutTime(), 0);
    FClock.set(1234);
    FController->SetTransferTimeoutTime();
    // The deadline is an absolute time, 5000 ms after the clock's reading at the call: 1234 gives
    // 6234.
    EXPECT_EQ(FController->TransferTimeoutTime(), 1234 + 5000);
    // 0, 42 and 56 are refused as contact ids, yet -1 passes, so the check looks for particular
    // values and not for a positive number. InvalidContactIdOrALostLineUnregistersAndStops shows
    // what happens to an event that carries a refused one.
    EXPECT_FALSE(TFSMCallController::IsValidBriskoContactId(0));
    EXPECT_FALSE(TFSMCallController::IsValidBriskoContactId(42));
    EXPECT_FALSE(TFSMCallController::IsValidBriskoContactId(56));
    EXPECT_TRUE(TFSMCallController::IsValidBriskoContactId(-1));
}

TEST_F(ControllerTest, APortThatOutlivesItsControllerIsTakenOverByTheNext)
{
    TTelePort* port = TelePort();
    EXPECT_EQ(port->Owner(), FController.get());
    // Without this the controller would end the port along with itself, as TearDown expects of
    // every other controller here.
    FController->SetTerminatePortOnDestroy(false);
    FController.reset();
    EXPECT_EQ(FSMCallController(), nullptr);
    ASSERT_EQ(TelePort(), port);
    EXPECT_EQ(port->Owner(), nullptr) << "nothing is posted to a controller that has gone";
    // The new controller has the default setting again, so it ends the port in TearDown even
    // though it did not create it.
    FController = std::make_unique<TTestController>(FClock);
    EXPECT_EQ(TelePort(), port);
    EXPECT_EQ(port->Owner(), FController.get());
}

// ---------------------------------------------------------------------------------------------
// Against the simulated telephony server

namespace {

// Supplies the identity for the init request: StartUpExchange finds the product name and version
// in it, but not the company.
class TAgentUser : public ITelephonyAgentUser {
public:
    QString ProductName() const override { return QStringLiteral("Ixo Vazad"); }
    QString VersionNumber() const override { return QStringLiteral("1.0.0"); }
    QString Company() const override { return QStringLiteral("Acme"); }
};

class ControllerSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FServer.Listen());
        SetTelephonyAgentUser(&FUser);
        // Counts the requests to stop instead of stopping anything. The routine captures the
        // fixture, so it has to be withdrawn before the fixture goes.
        SetStopTelephonyRoutine([this] { ++FStops; });
        // No port was installed beforehand, so the controller has to provide one itself, which the
        // next line checks. It runs on the system clock, as real sockets are involved.
        FController = std::make_unique<TTestController>();
        ASSERT_NE(TelePort(), nullptr);
    }
    void TearDown() override
    {
        // The controller goes first, while the stop routine and the agent user it may call on are
        // still in place.
        FController.reset();
        SetStopTelephonyRoutine({});
        SetTelephonyAgentUser(nullptr);
    }
    // Socket, init request and connect, as start-up runs them.
    void StartUp()
    {
        int err = 0;
        // The three steps build on each other: the request needs the open socket, and the connect
        // needs the request to have been answered.
        ASSERT_EQ(FController->OpenSocketConnection(QStringLiteral("127.0.0.1"), FServer.Port(), err), "ok");
        QStringList ends;
        ASSERT_EQ(FController->InitRequest(QStringLiteral("WP1"), ends), "ok");
        int errId = 0;
        ASSERT_EQ(FController->ConnectTelephony(QStringLiteral("1001"), QStringLiteral("Sim"), QStringLiteral("ok"), errId), "ok");
    }
    // The loop runs to the end, so the latest message with the identifier wins. If there is none,
    // the text is empty and Encrypted keeps the caller's value.
    QString Last(const QString& Identifier, bool* Encrypted = nullptr) const
    {
        QString text;
        for (const auto& r : FServer.Received())
            if (r.Identifier == Identifier) {
                text = r.Text;
                if (Encrypted)
                    *Encrypted = r.Encrypted;
            }
        return text;
    }

    TTempHives FHives;
    TQxMasterLogger FMaster{QStringLiteral("Vazad")};
    // Declared before FTelephony, which is built on it, and before FController, so the server is
    // still there when the controller closes its connection.
    ccsim::TCcServer FServer;
    ccsim::TCcTelephony FTelephony{FServer};
    TAgentUser FUser;
    // Atomic, so that the stop routine may be called from a thread other than the test's.
    std::atomic<int> FStops{0};
    std::unique_ptr<TTestController> FController;
};

} // namespace

TEST_F(ControllerSimTest, StartUpExchange)
{
    int err = 0;
    EXPECT_EQ(FController->OpenSocketConnection(QStringLiteral("127.0.0.1"), FServer.Port(), err), "ok");
    EXPECT_EQ(err, 0);
    // A list with an entry shows that InitRequest appends the connection's address and port and
    // does not start the list afresh.
    QStringList ends{QStringLiteral("kept")};
    EXPECT_EQ(FController->InitRequest(QStringLiteral("WP1"), ends), "ok");
    EXPECT_EQ(ends, QStringList({"kept", "127.0.0.1", QString::number(FServer.Port())}));
    EXPECT_EQ(Last(QStringLiteral("initRequest")),
              QStringLiteral(R"({[request~ok~"F"]~initRequest=[(workPlaceId="WP1"~client=telephonyModule~product="Ixo Vazad"~version="1.0.0")]})"));

    ccsim::TCcTelephonySettings settings;
    settings.ConnectResult = QStringLiteral("dnNotAccepted");
    settings.ConnectErrorId = 11007;
    FTelephony.SetSettings(settings);
    // Goes both ways: the module's own start-up error 11006 travels to the server, and the
    // server's 11007 comes back in its place.
    int errId = 11006;
    EXPECT_EQ(FController->ConnectTelephony(QStringLiteral("1001"), QStringLiteral("Sim"), QStringLiteral("startupFailed"), errId),
              "dnNotAccepted");
    EXPECT_EQ(errId, 11007);
    // The server's key is taken over even though the connect was refused.
    EXPECT_EQ(FController->PublicKey(), FTelephony.PublicKey());
    EXPECT_EQ(FTelephony.ErrorId(), 11006);
    EXPECT_EQ(FTelephony.TelephonyResult(), QStringLiteral("startupFailed"));

    EXPECT_EQ(FController->CloseSocketConnection(), "ok");
    EXPECT_TRUE(FServer.WaitForDisconnect());
}

TEST_F(ControllerSimTest, NoServerGivesNoneOrTheSocketError)
{
    quint16 closedPort;
    {
        // Listening once and closing again yields a port number that nobody is listening on any
        // more.
        ccsim::TCcServer gone;
        ASSERT_TRUE(gone.Listen());
        closedPort = gone.Port();
    }
    int err = 0;
    EXPECT_EQ(FController->OpenSocketConnection(QStringLiteral("127.0.0.1"), closedPort, err), "error");
    // Only non-zero is asked for, as the socket error's number depends on the platform.
    EXPECT_NE(err, 0);
}

TEST_F(ControllerSimTest, RegistrationKeysTheStream)
{
    StartUp();
    // Registration runs on the controller's thread in the program; here on the test thread.
    FController->RegisterTelephony(0);
    // The server records a message before its handler has run.
    ASSERT_TRUE(ixotest::waitFor([&] { return !FTelephony.DnStatus().isEmpty(); }, 60000ms));
    EXPECT_EQ(FTelephony.DnStatus(), QStringLiteral("ok"));
    // The session key has arrived with the registration; its size is that of a DES key.
    EXPECT_EQ(FTelephony.SessionKey().size(), 8);
    // An operation that comes after the server's switch reaches the controller once the port has
    // switched too; from then on the port writes frames.
    FTelephony.AcceptIncCall(1000);
    // The message in the controller's queue is the sign that the port has switched to the key; an
    // event sent earlier might still go out as plain text.
    ASSERT_TRUE(ixotest::waitFor([&] { return FController->MsgInQ(); }, 60000ms));
    FController->SendMsgToTelePort(std::make_unique<tel::MCallConnected>(nullptr, 1000));
    ASSERT_TRUE(FServer.WaitForCount(QStringLiteral("callConnected"), 1));
    // Starts as false, so true can only come from the record of the message. The server records
    // the decoded text, which is why it can be compared in clear.
    bool encrypted = false;
    EXPECT_EQ(Last(QStringLiteral("callConnected"), &encrypted), QStringLiteral(R"({[event~ok~"F"]~callConnected=[(contactId=1000)]})"));
    EXPECT_TRUE(encrypted);
}

TEST_F(ControllerSimTest, RefusedLineRegistersAsNotAccepted)
{
    StartUp();
    // The argument is the line's error: 0 registers as ok in the test above, while 11006 must
    // reach the server as a refusal.
    FController->RegisterTelephony(11006);
    // The server records a message before its handler has run.
    ASSERT_TRUE(ixotest::waitFor([&] { return !FTelephony.DnStatus().isEmpty(); }, 60000ms));
    EXPECT_EQ(FTelephony.DnStatus(), QStringLiteral("dnNotAcceptedByTelephony"));
}

TEST_F(ControllerSimTest, InvalidContactIdOrALostLineUnregistersAndStops)
{
    // Holds a maker and not a message, since a message is handed over for good and each should be
    // made only when its round begins.
    struct TRow {
        const char* Name;
        std::function<std::unique_ptr<TQxMessage>()> Make;
    };
    // The first row pairs a valid id, 7, with the refused 56, so the second id of an event has to
    // be checked as well. The last row carries no id: unregistering takes the same way out as a
    // bad event.
    const TRow rows[] = {
        {"alternated with a new conference call", [] { return std::make_unique<tel::MCallsAlternated>(nullptr, 7, 56); }},
        {"placeholder inquiry call", [] { return std::make_unique<tel::MRingbackDetected>(nullptr, 42); }},
        {"no contact id", [] { return std::make_unique<tel::MOffHook>(nullptr, 0); }},
        {"line lost", [] { return std::make_unique<tel::MUnregisterTelephony>(nullptr, 4); }},
    };
    // The server and the stop counter last for all rows, so the expected counts grow by one with
    // each round.
    int round = 0;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        ++round;
        // The first round uses the fixture's controller. The later ones need a new one, as
        // resetting the controller at the end of a round also ended its port.
        if (!TelePort())
            FController = std::make_unique<TTestController>();
        StartUp();
        FController->SendMsgToTelePort(row.Make());
        // Checked without waiting: the stop routine has already run when SendMsgToTelePort
        // returns.
        EXPECT_EQ(FStops.load(), round);
        ASSERT_TRUE(FServer.WaitForCount(QStringLiteral("unregister"), round));
        EXPECT_EQ(Last(QStringLiteral("unregister")), QStringLiteral(R"({[event~ok~"F"]~unregister=[]})"));
        EXPECT_TRUE(ixotest::waitFor([] { return TelePort()->Terminated(); }, 60000ms));
        // The unregister message has arrived by now, so an event sent ahead of it would have been
        // counted. The server must see none of the refused ones.
        for (const char* id : {"callsAlternated", "ringbackDetected", "offHook"})
            EXPECT_EQ(FServer.Count(QString::fromLatin1(id)), 0) << id;
        FController.reset();
        // The old connection has to be gone from the server before the next round opens its own.
        ASSERT_TRUE(FServer.WaitForDisconnect());
    }
}

TEST_F(ControllerSimTest, OversizedServerKeyFailsTheConnect)
{
    int err = 0;
    ASSERT_EQ(FController->OpenSocketConnection(QStringLiteral("127.0.0.1"), FServer.Port(), err), "ok");
    QStringList ends;
    ASSERT_EQ(FController->InitRequest(QStringLiteral("WP1"), ends), "ok");
    // Used for both numbers of the key, 3000 digits each.
    const QString huge(3000, QLatin1Char('9'));
    // Answers in place of the simulated telephony. The digits are captured by value, as the
    // handler runs later, when the server gets the request.
    FServer.SetHandler(QStringLiteral("connectTelephony"), [huge](ccsim::TCcSession& S, const TVevodavevMsg&) {
        // The reply itself says ok with error 0, so only the key can make the connect fail.
        S.Send(QStringLiteral("{[reply~ok~\"F\"]~connectTelephony=[(result=ok~errorId=0~publicKey=\"{%1,%1}\")]}").arg(huge));
    });
    int errId = 0;
    EXPECT_EQ(FController->ConnectTelephony(QStringLiteral("1001"), QStringLiteral("Sim"), QStringLiteral("ok"), errId),
              "none");
    // It went in as 0, so the -1 was set by the failed call and did not come from the server.
    EXPECT_EQ(errId, -1);
    EXPECT_TRUE(FController->PublicKey().isEmpty());
}

} // namespace FSMCallControllerTestFile
