// The line driver's request paths against the simulated Meridian PBX (which, as a real provider,
// hands new call handles only through the caller's location): each request reaches its TAPI
// function with the calls' handles, new handles land in the call list, failures go to the right
// call, and a failure of a request that belongs to no call reaches no call. The switch checks the
// calls' states, so each request is made with its calls in the states it needs; the refusals, a
// failing drop of one call beside a working one, and a dropped conference ending its parties are
// scenarios of their own.

#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TapiDriverU.h"
#include "agent/telephony/TelephonyEndpointsU.h"

#include "platform/tapi/SimPbx.h"

#include "QxCommon/tests/LogCapture.h"
#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include "FakeCallMachine.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace DriverRequestTestFile {

using namespace telephony;
using namespace tapi;

namespace {

// The tests post request messages to the driver and read the outcome from three places: the
// requests the simulated switch recorded, the handles in the call list, and the journals of the
// fake call machines. It has no gtest base, so the parameterized suite and the plain one can both
// inherit it. Driver and switch work asynchronously, so a test has to wait for an effect before it
// checks it.
class DriverFixture {
protected:
    // Provider and call list are in place before the driver initializes, because it opens the line
    // on the one and reports calls to the other. The fatal assertions need a void function; when
    // one fails, gtest skips the test body but still runs TearDown. Both list and driver are set
    // before the first of them, so Down can run then too.
    void Up()
    {
        pbx->SetProfile(QStringLiteral("Meridian 1:st party"));
        InstallProvider(pbx);
        list = CreateGlobalCallList(machines.Factory());
        driver = std::make_unique<TTAPIDriver>(clock);
        // No test here advances the fake clock, so a shutdown pause timed on it would have nothing
        // to end it.
        driver->SetShutdownDelayMs(0);
        QString dn, info, result;
        ASSERT_EQ(driver->Initialize(QStringLiteral("Simulated"), 0, dn, info, result), 0);
        ASSERT_EQ(driver->OpenTapiLine(LINECALLPRIVILEGE_OWNER, LINEMEDIAMODE_INTERACTIVEVOICE), 0);
        driver->Start();
    }
    // The driver goes first, while the list and the provider it works with still exist. The calls
    // are removed before the global list is given up and their machines reaped, and the provider
    // is withdrawn last.
    void Down()
    {
        driver.reset();
        list->RemoveAllCalls();
        FreeGlobalCallList();
        ReapCallMachines(true);
        InstallProvider(nullptr);
    }
    // A call of the list in the given slot, made on the PBX and connected; its handle.
    HCALL Connected(int ContactId, bool Inquiry = false)
    {
        // The list entry must exist before the call is made, since the driver stores the new
        // handle under this contact id. The checks are EXPECT because gtest's ASSERT macros cannot
        // be used in a function that returns a value.
        if (Inquiry)
            EXPECT_TRUE(list->CreateInquiryCallInitialNormal(ContactId));
        else
            EXPECT_TRUE(list->CreateFirstCall(ContactId));
        PostToTAPIDriver(std::make_unique<MLineMakeCall>(nullptr, ContactId, QStringLiteral("555")));
        // Posting returns before the driver has made the call; a handle of 0 means that none has
        // arrived yet.
        EXPECT_TRUE(ixotest::waitFor([&] { return list->GetTAPICallId(ContactId) != 0; }));
        const HCALL h = list->GetTAPICallId(ContactId);
        pbx->FarEndAnswers(h);
        // Two waits are needed: the first lets the switch deliver its events, the second lets the
        // list take in the connected state. Returning after the first alone could give a test a
        // call that the list does not yet regard as connected.
        EXPECT_TRUE(pbx->WaitUntilDrained());
        EXPECT_TRUE(ixotest::waitFor([&] { return list->IsInConnectedCallState(ContactId); }));
        return h;
    }
    // The switch reports the call in the state, and the call list has seen it.
    void SwitchPuts(HCALL Call, DWORD State)
    {
        pbx->SetCallState(Call, State);
        EXPECT_TRUE(pbx->WaitUntilDrained());
        // The handle is compared with the first call's, and any other handle is taken to be the
        // inquiry call's. The helper therefore suits those two slots only; for a conference handle
        // it would watch the wrong entry.
        EXPECT_TRUE(ixotest::waitFor([&] {
            return list->GetCurrentCallState(list->FirstCallTAPICallId() == Call ? list->FirstCallContactId()
                                                                                 : list->InquiryCallContactId())
                   == CallStateText(int(State));
        }));
    }
    // The arguments of the last request of the function.
    QStringList Args(const QString& Function) const
    {
        // Each match overwrites the one before, and the list stays empty if the function was never
        // requested.
        QStringList args;
        for (const auto& r : pbx->Requests())
            if (r.Function == Function)
                args = r.Args;
        return args;
    }

    TLogCapture log{QStringLiteral("Telephony")};
    // Declared ahead of the switch, whose initializer below takes this clock; members are
    // initialized in order of declaration.
    ixotest::FakeClock clock{1000};
    std::shared_ptr<TSimPbxProvider> pbx = std::make_shared<TSimPbxProvider>(clock);
    // Journals are indexed in the order the list creates its calls: in these tests 0 is the first
    // call, 1 the inquiry call and 2 the conference.
    TFakeMachines machines;
    std::shared_ptr<TQxCallList> list;
    std::unique_ptr<TTAPIDriver> driver;
};

// One row of the request table. The messages name contact 9 for the first call and 10 for the
// inquiry call, the ids under which the test makes them.
struct TRequestCase {
    // Becomes the last part of the gtest name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char* Name;
    // Must be true for a row that lists handle 2 or sets InquiryState; otherwise the inquiry
    // handle is 0.
    bool NeedsInquiry;
    // A factory instead of a message, because rows are copied into the test suite and a unique_ptr
    // cannot be copied.
    std::function<std::unique_ptr<TQxMessage>()> Request;
    const char* Function;
    // The handles the function is given: 1 the first call's, 2 the inquiry call's.
    std::vector<int> Handles;
    // The states the switch has put the calls in before the request (0: connected).
    DWORD FirstState = 0;
    DWORD InquiryState = 0;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of TRequestCase.
// Without it a failure would print the bytes of the struct.
void PrintTo(const TRequestCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

// Runs its test once for each row, with a new line, list and driver each time.
class DriverRequests : public ::testing::TestWithParam<TRequestCase>, protected DriverFixture {
protected:
    void SetUp() override { Up(); }
    void TearDown() override { Down(); }
};

// Scenarios that need their own sequence of steps and take no parameter.
class DriverReplies : public ::testing::Test, protected DriverFixture {
protected:
    void SetUp() override { Up(); }
    void TearDown() override { Down(); }
};

std::vector<TRequestCase> RequestCases()
{
    // Gives the lambdas one common type: each returns a pointer to its own message class, which
    // converts to a TQxMessage pointer when the function is called.
    auto r = [](auto Make) { return std::function<std::unique_ptr<TQxMessage>()>(Make); };
    // The trailing fields are positional and may be left out. The swapHold row has to write 0 for
    // FirstState to reach InquiryState: the first call stays connected, the inquiry call is put on
    // hold, and both handles are expected. The setUpTransfer row names contact 10 but connects no
    // inquiry call, so only the first call's handle is looked for.
    return {
        {"hold", false, r([] { return std::make_unique<MLineHold>(nullptr, 9); }), "lineHold", {1}},
        {"unhold", false, r([] { return std::make_unique<MLineUnhold>(nullptr, 9); }), "lineUnhold", {1}, LINECALLSTATE_ONHOLD},
        {"drop", false, r([] { return std::make_unique<MLineDrop>(nullptr, 9); }), "lineDrop", {1}},
        {"answer", false, r([] { return std::make_unique<MLineAnswer>(nullptr, 9); }), "lineAnswer", {1}, LINECALLSTATE_OFFERING},
        {"dial", false, r([] { return std::make_unique<MLineDial>(nullptr, 9, QStringLiteral("2002")); }), "lineDial", {1}},
        {"blindTransfer", false, r([] { return std::make_unique<MLineBlindTransfer>(nullptr, 9, QStringLiteral("3003")); }),
         "lineBlindTransfer", {1}},
        {"generateDigits", false, r([] { return std::make_unique<MLineGenerateDigits>(nullptr, 9, QStringLiteral("12#")); }),
         "lineGenerateDigits", {1}},
        {"deallocate", false, r([] { return std::make_unique<MLineDeallocateCall>(nullptr, 9, 0); }), "lineDeallocateCall", {1},
         LINECALLSTATE_IDLE},
        {"setUpTransfer", false, r([] { return std::make_unique<MLineSetUpTransfer>(nullptr, 9, 10); }), "lineSetupTransfer", {1}},
        {"completeTransfer", true,
         r([] { return std::make_unique<MLineCompleteTransfer>(nullptr, 9, 10, TTransferMode::transfer); }), "lineCompleteTransfer", {1, 2},
         LINECALLSTATE_ONHOLDPENDTRANSFER},
        {"completeTransfer_conference", true,
         r([] { return std::make_unique<MLineCompleteTransfer>(nullptr, 9, 10, TTransferMode::conference); }), "lineCompleteTransfer",
         {1, 2}, LINECALLSTATE_ONHOLDPENDTRANSFER},
        {"setUpConference", false, r([] { return std::make_unique<MLineSetUpConference>(nullptr, 9, 10); }), "lineSetupConference", {1}},
        {"swapHold", true, r([] { return std::make_unique<MLineSwapHold>(nullptr, 9, 10); }), "lineSwapHold", {1, 2}, 0,
         LINECALLSTATE_ONHOLD},
    };
}

} // namespace

TEST_P(DriverRequests, ReachesItsFunctionWithTheCallsHandles)
{
    const TRequestCase& c = GetParam();
    const HCALL first = Connected(9);
    const HCALL inquiry = c.NeedsInquiry ? Connected(10, true) : 0;
    // States are set only after both calls are connected, because Connected itself waits for the
    // connected state.
    if (c.FirstState)
        SwitchPuts(first, c.FirstState);
    if (c.InquiryState)
        SwitchPuts(inquiry, c.InquiryState);
    // Counting first makes the wait below depend on a new request, not on one left from the
    // preparation.
    const int before = pbx->CountRequests(QString::fromLatin1(c.Function));
    PostToTAPIDriver(c.Request());
    ASSERT_TRUE(pbx->WaitForRequests(QString::fromLatin1(c.Function), before + 1));
    const QStringList args = Args(QString::fromLatin1(c.Function));
    // Only the presence of each handle is tested, not its position, as some functions take further
    // arguments beside the handles.
    for (int which : c.Handles)
        EXPECT_TRUE(args.contains(QString::number(which == 1 ? first : inquiry))) << args.join(',').toStdString();
    // TAPI returns a positive request id for an asynchronous request, 0 for immediate success and
    // a negative value for an error, so 0 has to pass as well.
    EXPECT_GE(pbx->Requests().back().Result, 0) << "accepted by the switch";
}

// The generator names each instance after its row, as in
// Meridian/DriverRequests.ReachesItsFunctionWithTheCallsHandles/hold.
INSTANTIATE_TEST_SUITE_P(Meridian, DriverRequests, ::testing::ValuesIn(RequestCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(DriverReplies, NewCallsTakeTheirHandlesFromTheCallersLocation)
{
    // lineMakeCall and lineSetupTransfer: the Meridian reply's third parameter is 0.
    const HCALL first = Connected(9);
    EXPECT_NE(first, 0u);
    // The entry starts without a handle, so a nonzero one for contact 10 can only come from the
    // transfer set-up.
    ASSERT_TRUE(list->CreateInquiryCall(10, QStringLiteral("2002")));
    PostToTAPIDriver(std::make_unique<MLineSetUpTransfer>(nullptr, 9, 10));
    ASSERT_TRUE(ixotest::waitFor([&] { return list->GetTAPICallId(10) != 0; }));
    EXPECT_NE(list->GetTAPICallId(10), first);
    // The newest call on the switch must be the one stored, which rules out a handle that is
    // merely nonzero and different.
    EXPECT_EQ(list->GetTAPICallId(10), pbx->LastCall());
}

TEST_F(DriverReplies, AddToConferenceFailureGoesToTheInquiryCall)
{
    Connected(9);
    Connected(10, true);
    // An asynchronous error lets the request be accepted and reports the failure in a later reply,
    // so the driver must still know then which call had asked.
    pbx->SetPolicy(QStringLiteral("lineAddToConference"), {TSimPolicyKind::AsyncError, LINEERR_OPERATIONFAILED});
    ASSERT_TRUE(list->CreateConferenceCall());
    // 56 is the contact id of the conference entry. No conference has been set up on the switch,
    // so the first call's handle serves as the conference handle.
    list->SetTAPICallId(56, list->GetTAPICallId(9));
    auto inquiry = machines[1];
    // Messages from connecting the call are already in the journal; the search starts behind them.
    const std::size_t seen = inquiry->Count();
    PostToTAPIDriver(std::make_unique<MLineAddToConference>(nullptr, 10, 56));
    ASSERT_TRUE(inquiry->WaitFor([&] {
        for (std::size_t i = seen; i < inquiry->Messages.size(); ++i)
            if (dynamic_cast<MLineReplyError*>(inquiry->Messages[i].get()))
                return true;
        return false;
    }));
}

TEST_F(DriverReplies, ContactIdZeroNamesNoCall)
{
    const HCALL first = Connected(9);
    std::unique_ptr<TQxMessage> msg = std::make_unique<MLineDrop>(nullptr, 0);
    EXPECT_FALSE(list->SendToContactId(msg, 0)) << "the old id 0 of a call is no address";
    EXPECT_EQ(list->GetTAPICallId(0), 0u);
    // Storing under id 0 must not fall through to an occupied slot: contact 9 keeps the handle it
    // had.
    list->SetTAPICallId(0, 0x4242);
    EXPECT_EQ(list->GetTAPICallId(9), first);
}

TEST_F(DriverReplies, FailedDropOfAStrayHandleReachesNoCall)
{
    Connected(9);
    auto journal = machines[0];
    // A call the list cannot take (the first call is busy) is dropped by handle; that drop fails.
    pbx->SetPolicy(QStringLiteral("lineDrop"), {TSimPolicyKind::AsyncError, LINEERR_OPERATIONFAILED});
    // The drop policy names no call and is set before the offer, so it already applies when the
    // driver drops this handle.
    const HCALL stray = pbx->OfferCall(TSimOffer{});
    ASSERT_TRUE(pbx->WaitUntilDrained());
    pbx->SetCallState(stray, LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_NORMAL);
    ASSERT_TRUE(pbx->WaitForRequests(QStringLiteral("lineDrop")));
    ASSERT_TRUE(pbx->WaitUntilDrained());
    // Something later for the call shows the driver has gone past the reply.
    pbx->SetCallState(list->GetTAPICallId(9), LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE);
    ASSERT_TRUE(journal->WaitFor([&] { return dynamic_cast<MConnected*>(journal->Messages.back().get()) != nullptr; }));
    EXPECT_FALSE(journal->Names().contains(QStringLiteral("MLineReplyError"))) << journal->Names().join(',').toStdString();
}

// Whether the journal has a message of class T from Index on.
template <class T>
bool HasFrom(const TMachineJournal& J, std::size_t Index)
{
    // The cast also accepts classes derived from T, and an Index at or beyond the end gives false.
    for (std::size_t i = Index; i < J.Messages.size(); ++i)
        if (dynamic_cast<T*>(J.Messages[i].get()))
            return true;
    return false;
}

TEST_F(DriverReplies, ARequestTheSwitchRefusesForTheCallsStateFailsOnThatCall)
{
    const HCALL first = Connected(9);
    // A call already on hold cannot be held again, which is what makes the switch refuse the
    // request below.
    SwitchPuts(first, LINECALLSTATE_ONHOLD);
    auto journal = machines[0];
    const std::size_t seen = journal->Count();
    PostToTAPIDriver(std::make_unique<MLineHold>(nullptr, 9));
    ASSERT_TRUE(journal->WaitFor([&] { return HasFrom<MLineReplyError>(*journal, seen); }));
    auto* failure = journal->At<MLineReplyError>(seen);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->ContactId(), 9);
    // The call's machine gets the general error code; the switch's own reason,
    // LINEERR_INVALCALLSTATE, is seen only in the recorded request.
    EXPECT_EQ(failure->ErrorCode(), TapiErrGeneral);
    // The operation is named by the request's message class, not by the TAPI function.
    EXPECT_EQ(failure->TapiOperation(), MLineHold::StaticClassName());
    EXPECT_EQ(pbx->Requests().back().Result, LINEERR_INVALCALLSTATE);
}

TEST_F(DriverReplies, ADeallocationRefusedForACallNotIdleIsOnlyLogged)
{
    Connected(9);
    auto journal = machines[0];
    const std::size_t seen = journal->Count();
    PostToTAPIDriver(std::make_unique<MLineDeallocateCall>(nullptr, 9, 0));
    ASSERT_TRUE(pbx->WaitForRequests(QStringLiteral("lineDeallocateCall")));
    // The call is still connected, and a call handle may be deallocated only when the call is
    // idle.
    EXPECT_EQ(pbx->Requests().back().Result, LINEERR_INVALCALLSTATE);
    // Something later for the call shows the driver has gone past the refusal.
    pbx->SetCallState(list->GetTAPICallId(9), LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE);
    ASSERT_TRUE(journal->WaitFor([&] { return HasFrom<MConnected>(*journal, seen); }));
    // Comparing the whole tail of the journal proves the absence of an error message: the later
    // MConnected is all that came after the request.
    EXPECT_EQ(journal->Names().mid(int(seen)), QStringList{QStringLiteral("MConnected")});
}

TEST_F(DriverReplies, DropOfTheInquiryCallFailsOfTheFirstSucceeds)
{
    const HCALL first = Connected(9);
    const HCALL inquiry = Connected(10, true);
    SwitchPuts(first, LINECALLSTATE_ONHOLD);
    // Bound to the inquiry call's handle, so the same function still works for the first call.
    pbx->AddPolicy(QStringLiteral("lineDrop"), {TSimPolicyKind::AsyncError, LINEERR_OPERATIONFAILED}, inquiry);
    auto firstJournal = machines[0];
    auto inquiryJournal = machines[1];
    const std::size_t seenFirst = firstJournal->Count();
    const std::size_t seenInquiry = inquiryJournal->Count();
    // The failing drop is posted first, so the first call's drop also shows that a pending or
    // failed request does not hold up the next one.
    PostToTAPIDriver(std::make_unique<MLineDrop>(nullptr, 10));
    PostToTAPIDriver(std::make_unique<MLineDrop>(nullptr, 9));
    ASSERT_TRUE(firstJournal->WaitFor([&] { return HasFrom<MIdle>(*firstJournal, seenFirst); }));
    EXPECT_EQ(firstJournal->Names().mid(int(seenFirst)),
              (QStringList{QStringLiteral("MDisconnected"), QStringLiteral("MIdle")}));
    ASSERT_TRUE(inquiryJournal->WaitFor([&] { return HasFrom<MLineReplyError>(*inquiryJournal, seenInquiry); }));
    EXPECT_EQ(inquiryJournal->Names().mid(int(seenInquiry)), QStringList{QStringLiteral("MLineReplyError")});
    // A failed drop leaves the call as it was on the switch.
    EXPECT_EQ(pbx->CallState(inquiry), LINECALLSTATE_CONNECTED);

    // Once only: the next drop of the inquiry call goes through.
    pbx->ClearPolicies();
    // The last argument limits the policy to one use. The standing policy is cleared first, or it
    // would fail the second drop too.
    pbx->AddPolicy(QStringLiteral("lineDrop"), {TSimPolicyKind::AsyncError, LINEERR_OPERATIONFAILED}, inquiry, 1);
    PostToTAPIDriver(std::make_unique<MLineDrop>(nullptr, 10));
    PostToTAPIDriver(std::make_unique<MLineDrop>(nullptr, 10));
    ASSERT_TRUE(inquiryJournal->WaitFor([&] { return HasFrom<MIdle>(*inquiryJournal, seenInquiry); }));
    // The tail still starts at seenInquiry, so it covers both halves: one error from the first
    // drop, one from the single-use policy, then the disconnect and idle of the drop that
    // succeeds.
    EXPECT_EQ(inquiryJournal->Names().mid(int(seenInquiry)),
              (QStringList{QStringLiteral("MLineReplyError"), QStringLiteral("MLineReplyError"), QStringLiteral("MDisconnected"),
                           QStringLiteral("MIdle")}));
}

TEST_F(DriverReplies, SetUpConferenceGivesTheConferenceAndTheInquiryCallTheirHandles)
{
    const HCALL first = Connected(9);
    ASSERT_TRUE(list->CreateInquiryCall(10, QStringLiteral("2002")));
    ASSERT_TRUE(list->CreateConferenceCall());
    PostToTAPIDriver(std::make_unique<MLineSetUpConference>(nullptr, 9, 10));
    // One request yields two new calls, the conference and the inquiry call, and both entries were
    // created without handles. Waiting for only one could let the checks run before the other is
    // stored.
    ASSERT_TRUE(ixotest::waitFor([&] { return list->GetTAPICallId(10) != 0 && list->GetTAPICallId(56) != 0; }));
    const QList<HCALL> calls = pbx->Calls();
    EXPECT_TRUE(calls.contains(list->GetTAPICallId(10)));
    EXPECT_TRUE(calls.contains(list->GetTAPICallId(56)));
    EXPECT_NE(list->GetTAPICallId(10), list->GetTAPICallId(56));
    EXPECT_NE(list->GetTAPICallId(56), first);
    // The call the conference was set up from becomes a member of it.
    EXPECT_EQ(pbx->ConferenceOf(first), list->GetTAPICallId(56));
}

TEST_F(DriverReplies, TheConferenceTakesItsHandleAndItsDropEndsTheParties)
{
    const HCALL first = Connected(9);
    const HCALL inquiry = Connected(10, true);
    // The switch completes a transfer only from this state of the first call, in conference mode
    // too.
    SwitchPuts(first, LINECALLSTATE_ONHOLDPENDTRANSFER);
    ASSERT_TRUE(list->CreateConferenceCall());
    PostToTAPIDriver(std::make_unique<MLineCompleteTransfer>(nullptr, 9, 10, TTransferMode::conference));
    ASSERT_TRUE(ixotest::waitFor([&] { return list->GetTAPICallId(56) != 0; }));
    const HCALL conference = list->GetTAPICallId(56);
    EXPECT_EQ(conference, pbx->LastCall()) << "from the caller's location; the Meridian reply carries none";
    EXPECT_EQ(pbx->ConferenceOf(first), conference);
    EXPECT_EQ(pbx->ConferenceOf(inquiry), conference);
    ASSERT_TRUE(ixotest::waitFor([&] { return list->IsInConnectedCallState(56); }));

    // The conference entry was created third, hence index 2.
    auto firstJournal = machines[0];
    auto inquiryJournal = machines[1];
    auto conferenceJournal = machines[2];
    PostToTAPIDriver(std::make_unique<MLineDrop>(nullptr, 56));
    // Dropping the conference alone must bring idle to all three machines. Searching from index 0
    // is enough, as no earlier step of the scenario makes a call idle.
    for (auto* j : {firstJournal.get(), inquiryJournal.get(), conferenceJournal.get()})
        ASSERT_TRUE(j->WaitFor([&] { return HasFrom<MIdle>(*j, 0); }));
    EXPECT_EQ(pbx->CallState(first), LINECALLSTATE_IDLE);
    EXPECT_EQ(pbx->CallState(inquiry), LINECALLSTATE_IDLE);
}

TEST_F(DriverReplies, AddToConferenceGivesTheConferenceAndTheInquiryHandles)
{
    const HCALL first = Connected(9);
    const HCALL inquiry = Connected(10, true);
    ASSERT_TRUE(list->CreateConferenceCall());
    // The conference call here is the first call's handle, held for the conference.
    list->SetTAPICallId(56, first);
    SwitchPuts(first, LINECALLSTATE_ONHOLDPENDCONF);
    PostToTAPIDriver(std::make_unique<MLineAddToConference>(nullptr, 10, 56));
    ASSERT_TRUE(pbx->WaitForRequests(QStringLiteral("lineAddToConference")));
    // Equality of the whole list fixes the order as well: conference handle first, then the call
    // to add, the reverse of the contact ids in the message.
    EXPECT_EQ(Args(QStringLiteral("lineAddToConference")), (QStringList{QString::number(first), QString::number(inquiry)}));
    // Strictly positive, since this request is asynchronous and acceptance gives a request id.
    EXPECT_GT(pbx->Requests().back().Result, 0);
    EXPECT_EQ(pbx->ConferenceOf(inquiry), first);
}

} // namespace DriverRequestTestFile
