// The call list: its three slots, the refusal to replace a call in progress, the adoption of TAPI
// handles, the look-ups by current and previous contact id, the conference swap, and records
// that outlive the list's hold while their machine still has them.

#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/QxFsmU.h"
#include "agent/telephony/TAPIMsgU.h"
#include "agent/telephony/TelephonyMsgU.h"

#include "FakeCallMachine.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace CallListTestFile {

using namespace telephony;

namespace {

class CallListTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        list.RemoveAllCalls();
        ReapCallMachines(true);
        SetTapiProvider(QString());
    }

    // A message the list routes; its contact id shows what the list wrote into it.
    static std::unique_ptr<TQxMessage> Event() { return std::make_unique<MConnected>(nullptr, 0); }

    TFakeMachines machines;
    TQxCallList list{machines.Factory()};
};

TEST_F(CallListTest, FirstCallForMakeCallStartsItsMachine)
{
    ASSERT_TRUE(list.CreateFirstCall(10));
    ASSERT_EQ(machines.Count(), 1u);
    EXPECT_TRUE(machines[0]->Started);
    EXPECT_EQ(machines[0]->Kind, TCallKind::Normal);
    EXPECT_EQ(machines[0]->ContactId, 10);
    EXPECT_EQ(list.FirstCallContactId(), 10);
    EXPECT_EQ(list.FirstCallTAPICallId(), 0u);
    EXPECT_EQ(list.GetCurrentCallState(10), QStringLiteral("none"));
}

// A first call in progress is never replaced; an idle one, or one without TAPI state, is, and
// its machine is told to end with the call's handle and id. A call between DISCONNECTED and
// IDLE is still in progress: a "makeCall" then is refused until IDLE has been seen.
TEST_F(CallListTest, FirstCallIsReplacedOnlyWhenIdleOrWithoutState)
{
    struct Row {
        const char* Name;
        int State;
        bool Replaced;
    };
    const Row rows[] = {{"offering", 2, false}, {"connected", 256, false}, {"onhold", 1024, false},
                        {"disconnected", 16384, false}, {"idle", 1, true}, {"none", -1, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        list.RemoveAllCalls();
        const std::size_t before = machines.Count();
        ASSERT_TRUE(list.CreateFirstCall(tapi::HCALL(0x500), 2));
        list.SetCallStateByTAPICallId(0x500, r.State);
        auto old = machines[before];

        EXPECT_EQ(list.CreateFirstCall(77), r.Replaced);
        EXPECT_EQ(list.CreateFirstCall(tapi::HCALL(0x600), 8), r.Replaced);
        if (r.Replaced) {
            EXPECT_EQ(list.FirstCallTAPICallId(), 0x600u);
            ASSERT_GE(old->Count(), 1u);
            auto* del = old->At<MDeleteCall>(0);
            ASSERT_NE(del, nullptr);
            EXPECT_EQ(del->TAPICallHandle(), 0x500u);
            EXPECT_EQ(del->ContactId(), 0);
        } else {
            EXPECT_EQ(list.FirstCallTAPICallId(), 0x500u);
            EXPECT_EQ(old->Count(), 0u);
            EXPECT_EQ(machines.Count(), before + 1);
        }
    }
}

TEST_F(CallListTest, PreviousContactIdStillReachesTheCallButNotTheSlotTests)
{
    ASSERT_TRUE(list.CreateFirstCall(10));
    ASSERT_TRUE(list.SetContactId(10, 20));
    auto msg = Event();
    EXPECT_TRUE(list.SendToContactId(msg, 10));
    EXPECT_EQ(msg, nullptr);
    EXPECT_EQ(machines[0]->Count(), 1u);
    EXPECT_FALSE(list.IsFirstCall(10));
    EXPECT_TRUE(list.IsFirstCall(20));
    EXPECT_FALSE(list.IsValidContactId(10));
    EXPECT_EQ(list.GetCurrentContactId(10), 20);
    EXPECT_EQ(list.FirstCall()->ContactIdOld(), 10);

    // Setting the same id again keeps the previous one.
    list.FirstCall()->SetContactId(20);
    EXPECT_EQ(list.FirstCall()->ContactIdOld(), 10);

    auto lost = Event();
    EXPECT_FALSE(list.SendToContactId(lost, 99));
    EXPECT_NE(lost, nullptr); // not taken
}

TEST_F(CallListTest, EventsByHandleRecordTheStateButLeaveIdleCallsIdle)
{
    ASSERT_TRUE(list.CreateFirstCall(tapi::HCALL(0x10), 2));
    auto msg = Event();
    ASSERT_TRUE(list.SendToTAPICallId(msg, 0x10, 256, false));
    EXPECT_EQ(list.GetCurrentCallState(0), QStringLiteral("connected"));

    list.SetCallStateByTAPICallId(0x10, 1);
    msg = Event();
    ASSERT_TRUE(list.SendToTAPICallId(msg, 0x10, 256, false));
    EXPECT_EQ(list.GetCurrentCallState(0), QStringLiteral("idle"));

    // The setter moves a call out of idle; the two-argument send changes no state.
    list.SetCallStateByTAPICallId(0x10, 1024);
    EXPECT_TRUE(list.IsInParkedCallState(0));
    msg = Event();
    ASSERT_TRUE(list.SendToTAPICallId(msg, 0x10));
    EXPECT_TRUE(list.IsInParkedCallState(0));
}

TEST_F(CallListTest, SendByHandleWritesTheCallsContactIdIntoTheMessage)
{
    ASSERT_TRUE(list.CreateFirstCall(42000));
    list.SetTAPICallId(42000, 0x33);
    auto msg = Event();
    ASSERT_TRUE(list.SendToTAPICallId(msg, 0x33, 32, false));
    auto* delivered = machines[0]->At<MConnected>(0);
    ASSERT_NE(delivered, nullptr);
    EXPECT_EQ(delivered->ContactId(), 42000);
}

// A handle no call carries: without ExplicitCallId the first call that has a contact id and no
// handle takes it; with it, only an inquiry call, only on "MD110 Mobile Extension" and only
// at a dial tone.
TEST_F(CallListTest, AdoptionOfUnknownHandles)
{
    ASSERT_TRUE(list.CreateFirstCall(tapi::HCALL(0), -1)); // contact id 0, no handle
    ASSERT_TRUE(list.CreateInquiryCall(20, QStringLiteral("2000")));

    auto msg = Event();
    EXPECT_FALSE(list.SendToTAPICallId(msg, 0x77, 16, true));
    EXPECT_EQ(list.InquiryCallTAPICallId(), 0u);

    msg = Event();
    ASSERT_TRUE(list.SendToTAPICallId(msg, 0x77, 16, false));
    EXPECT_EQ(list.FirstCallTAPICallId(), 0u) << "a call without contact id never adopts";
    EXPECT_EQ(list.InquiryCallTAPICallId(), 0x77u);
    EXPECT_EQ(list.GetCurrentCallState(20), QStringLiteral("dialing"));

    list.RemoveInquiryCall();
    ASSERT_TRUE(list.CreateInquiryCall(21, QStringLiteral("2001")));
    SetTapiProvider(QStringLiteral("MD110 Mobile Extension"));
    // The switch's consultation call is known by its dial tone: a second caller's OFFERING (or
    // any other state) of an unknown handle is not the inquiry's.
    for (int state : {int(tapi::LINECALLSTATE_OFFERING), int(tapi::LINECALLSTATE_DIALING)}) {
        msg = Event();
        EXPECT_FALSE(list.SendToTAPICallId(msg, 0x99, state, true)) << state;
        EXPECT_EQ(list.InquiryCallTAPICallId(), 0u) << state;
    }
    msg = Event();
    ASSERT_TRUE(list.SendToTAPICallId(msg, 0x88, int(tapi::LINECALLSTATE_DIALTONE), true));
    EXPECT_EQ(list.InquiryCallTAPICallId(), 0x88u);
}

TEST_F(CallListTest, AdoptionPrefersTheFirstCall)
{
    ASSERT_TRUE(list.CreateFirstCall(10));
    ASSERT_TRUE(list.CreateInquiryCall(20, QStringLiteral("2000")));
    auto msg = Event();
    ASSERT_TRUE(list.SendToTAPICallId(msg, 0x90, 16, false));
    EXPECT_EQ(list.FirstCallTAPICallId(), 0x90u);
    EXPECT_EQ(list.InquiryCallTAPICallId(), 0u);
}

TEST_F(CallListTest, StateQueriesForUnknownAndKnownCalls)
{
    EXPECT_TRUE(list.IsInIdleCallState(5));
    EXPECT_FALSE(list.IsInNoneCallState(5));
    EXPECT_FALSE(list.IsInConnectedCallState(5));
    EXPECT_FALSE(list.IsInOfferingCallState(5));
    EXPECT_FALSE(list.IsInParkedCallState(5));
    EXPECT_FALSE(list.IsActiveCall(5));
    EXPECT_EQ(list.GetCurrentCallState(5), QStringLiteral("none"));
    EXPECT_EQ(list.GetTAPICallId(5), 0u);
    EXPECT_FALSE(list.AnyCallActive());

    ASSERT_TRUE(list.CreateFirstCall(5));
    EXPECT_TRUE(list.IsInNoneCallState(5));
    EXPECT_FALSE(list.IsActiveCall(5));
    list.SetTAPICallId(5, 0x5);
    list.SetCallStateByTAPICallId(0x5, 256);
    EXPECT_TRUE(list.IsActiveCall(5));
    EXPECT_TRUE(list.AnyCallActive());
    int found = -1;
    EXPECT_TRUE(list.FindConnectedCall(found));
    EXPECT_EQ(found, 5);
    EXPECT_FALSE(list.FindParkedCall(found));
    EXPECT_EQ(found, 0);

    list.SetCallStateByTAPICallId(0x5, 3); // not a state of the table
    EXPECT_EQ(list.GetCurrentCallState(5), QStringLiteral("none"));

    // A call without contact id is never active.
    list.RemoveAllCalls();
    ASSERT_TRUE(list.CreateFirstCall(tapi::HCALL(0x6), 256));
    EXPECT_FALSE(list.IsActiveCall(0));
}

TEST_F(CallListTest, CallStateTexts)
{
    const std::pair<int, const char*> rows[] = {
        {1, "idle"},           {2, "offering"},        {4, "accepted"},        {8, "dialtone"},
        {16, "dialing"},       {32, "ringback"},       {64, "busy"},           {128, "specialinfo"},
        {256, "connected"},    {512, "proceeding"},    {1024, "onhold"},       {2048, "conferenced"},
        {4096, "onholdpendconf"}, {8192, "onholdpendtransfer"}, {16384, "disconnected"},
        {32768, "unknown"},    {-1, "none"},           {0, "none"},            {3, "none"}};
    for (const auto& [state, text] : rows)
        EXPECT_EQ(CallStateText(state), QLatin1String(text)) << state;
}

TEST_F(CallListTest, ConferenceTakesOverTheFirstSlot)
{
    ASSERT_TRUE(list.CreateFirstCall(10));
    list.SetTAPICallId(10, 0x100);
    ASSERT_TRUE(list.CreateInquiryCall(20, QStringLiteral("2000")));
    ASSERT_TRUE(list.CreateConferenceCall());
    EXPECT_EQ(list.ConferenceCallContactId(), 56);
    EXPECT_EQ(machines[2]->Kind, TCallKind::Conference);
    EXPECT_EQ(machines[1]->Kind, TCallKind::InquiryDial);
    EXPECT_EQ(machines[1]->DestAddress, QStringLiteral("2000"));

    EXPECT_EQ(list.SetConferenceContactId(), 20);
    EXPECT_EQ(list.InquiryCallContactId(), 0);
    EXPECT_EQ(list.InquiryCall()->ContactIdOld(), 20);
    list.SetTAPICallId(20, 0x300);

    auto conference = list.ConferenceCall();
    list.SwapFirstCallForConferenceCall();
    EXPECT_EQ(list.FirstCall(), conference);
    EXPECT_EQ(list.ConferenceCall(), nullptr);
    EXPECT_EQ(list.FirstCallContactId(), 10);
    EXPECT_EQ(conference->ContactIdOld(), 20);
    EXPECT_EQ(list.FirstCallTAPICallId(), 0x300u);
    // The old first call's machines end without MDeleteCall: its TAPI call is the conference's.
    EXPECT_TRUE(machines[0]->Discarded);
    EXPECT_EQ(machines[0]->Count(), 0u);
    // Messages for either id reach the conference call.
    auto msg = Event();
    ASSERT_TRUE(list.SendToContactId(msg, 20));
    EXPECT_EQ(machines[2]->Count(), 1u);
}

TEST_F(CallListTest, SwapNeedsBothCalls)
{
    ASSERT_TRUE(list.CreateFirstCall(10));
    list.SwapFirstCallForConferenceCall();
    EXPECT_EQ(list.FirstCallContactId(), 10);
    EXPECT_FALSE(machines[0]->Discarded);
    EXPECT_EQ(list.SetConferenceContactId(), 0);
}

TEST_F(CallListTest, InquiryCallInitialNormalAndRemovalOfSlots)
{
    ASSERT_TRUE(list.CreateInquiryCallInitialNormal(30));
    EXPECT_EQ(machines[0]->Kind, TCallKind::Inquiry);
    EXPECT_TRUE(list.IsInquiryCall(30));
    ASSERT_TRUE(list.CreateInquiryCallInitialNormal(31));
    EXPECT_TRUE(machines[0]->Deleted) << "the replaced inquiry call is told to end";
    list.RemoveInquiryCall();
    EXPECT_TRUE(machines[1]->Deleted);
    EXPECT_EQ(list.InquiryCall(), nullptr);
    ASSERT_TRUE(list.CreateConferenceCall());
    list.RemoveConferenceCall();
    EXPECT_TRUE(machines[2]->Deleted);
}

// The record stays valid for whoever still holds it after the list let it go; the machine is
// freed once it has ended, and with it its hold on the record.
TEST_F(CallListTest, RemovedRecordsLiveOnWhileHeld)
{
    ASSERT_TRUE(list.CreateFirstCall(10));
    const int machinesBefore = CallMachineCount();
    std::shared_ptr<TQxCall> record = list.FirstCall();
    std::weak_ptr<TQxCall> watch = record;
    list.RemoveAllCalls();
    EXPECT_TRUE(machines[0]->Deleted);
    EXPECT_EQ(record->ContactId(), 10);
    EXPECT_EQ(record->FSMCall(), nullptr);
    EXPECT_EQ(CallMachineCount(), machinesBefore - 1) << "an ended machine is freed";
    EXPECT_EQ(record.use_count(), 1);
    record.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(CallListGlobal, CreatedAndFreedByTelephony)
{
    EXPECT_EQ(GlobalCallList(), nullptr);
    TFakeMachines machines;
    auto list = CreateGlobalCallList(machines.Factory());
    EXPECT_EQ(GlobalCallList(), list);
    FreeGlobalCallList();
    EXPECT_EQ(GlobalCallList(), nullptr);
    // A user that took the list before keeps it working.
    EXPECT_TRUE(list->CreateFirstCall(1));
    list->RemoveAllCalls();
    ReapCallMachines(true);
}

TEST(CallListNoFactory, CallsWithoutMachineDropMessages)
{
    SetCallMachineFactory({});
    TQxCallList list;
    ASSERT_TRUE(list.CreateFirstCall(1));
    EXPECT_EQ(list.FirstCall()->FSMCall(), nullptr);
    std::unique_ptr<TQxMessage> msg = std::make_unique<MIdle>(nullptr, 0);
    EXPECT_TRUE(list.SendToContactId(msg, 1));
    list.RemoveAllCalls();
}

} // namespace

} // namespace CallListTestFile
