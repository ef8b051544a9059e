// The Cisco IP line end to end: the real module, the simulated telephony server and the simulated
// Cisco switch (a new call holds the connected one and dials at once; no consultation functions),
// on a clock the test moves. First call A (2000), inquiry B (2001); the placeholder inquiry call
// (42) and the conference call (56) never reach the server.

#include "agent/telephony/tests/EndToEndHarness.h"

#include <QDir>

#include <functional>

// This file's own names, apart from those of the test files compiled with it.
namespace TelephonyCiscoIPEndToEndTestFile {

namespace
{

using namespace endtoend;

constexpr int A = 2000;
constexpr int B = 2001;

class CiscoIPEndToEnd : public EndToEnd
{
public:
    QString Provider() const override { return QStringLiteral("Cisco IP"); }
    QString Profile() const override { return QStringLiteral("Cisco IP"); }

protected:
    int Count(const QString& Identifier) const { return int(Received({Identifier}).size()); }
    int CountOn(const QString& Function, tapi::HCALL Call) const
    {
        int n = 0;
        for (const tapi::TSimRequest& r : FPbx->Requests())
            if (r.Function == Function && !r.Args.isEmpty() && r.Args.first() == QString::number(Call))
                ++n;
        return n;
    }
    // No message to the server named the placeholder or the conference call.
    void NeverSentPlaceholders() const
    {
        for (const auto& r : FServer.Received()) {
            EXPECT_FALSE(r.Text.contains(Cid(42))) << r.Text.toStdString();
            EXPECT_FALSE(r.Text.contains(Cid(56))) << r.Text.toStdString();
        }
    }
    // The inquiry to "2002", answered: B's handle.
    tapi::HCALL Inquiry()
    {
        FTel->InitiateInquiry(A, B, QStringLiteral("2002"));
        EXPECT_TRUE(WaitFor(QStringLiteral("ringbackDetected"), 2));
        const tapi::HCALL b = FPbx->LastCall();
        FPbx->FarEndAnswers(b);
        EXPECT_TRUE(WaitFor(QStringLiteral("callConnected"), 2));
        return b;
    }
    // Waits for the Count-th message, moving the clock.
    bool Until(const QString& Identifier, int N)
    {
        return ixotest::waitFor([&] {
            FClock.advance(50);
            return FServer.Count(Identifier) >= N;
        });
    }
    // The N-th call out (contact id A), connected: its handle.
    tapi::HCALL Connected(int N)
    {
        FTel->MakeCall(A, QStringLiteral("555"));
        EXPECT_TRUE(WaitFor(QStringLiteral("ringbackDetected"), N));
        const tapi::HCALL call = FPbx->LastCall();
        FPbx->FarEndAnswers(call);
        EXPECT_TRUE(WaitFor(QStringLiteral("callConnected"), N));
        return call;
    }
    // The messages the server received, keep-alives left out.
    int Events() const
    {
        int n = 0;
        for (const auto& r : FServer.Received())
            n += r.Identifier != QLatin1StringView("keepAlive");
        return n;
    }
    // A call started at the telephone set: the placeholder takes it (dialling is no dial tone, so
    // no new first call). Waits until the call list shows it.
    tapi::HCALL AtTheSet()
    {
        const tapi::HCALL h = FPbx->StartCallAtSet();
        EXPECT_TRUE(ixotest::waitFor([&] {
            auto list = tel::GlobalCallList();
            return list && list->GetTAPICallId(42) == h;
        }));
        return h;
    }
};

} // namespace

// The first call: dialling is the off-hook, then ringback and connect; the call list holds the
// placeholder and the conference call, and the server hears of neither.
TEST_F(CiscoIPEndToEnd, MakeCallListsThePlaceholderButTheServerNeverHearsOfIt)
{
    StartAndOpen();
    OutgoingConnected();
    EXPECT_EQ(Received({QStringLiteral("offHook"), QStringLiteral("ringbackDetected"),
                        QStringLiteral("callConnected")}),
              (QStringList{QStringLiteral("offHook"), QStringLiteral("ringbackDetected"),
                           QStringLiteral("callConnected")}));
    auto list = tel::GlobalCallList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->InquiryCallContactId(), 42);
    EXPECT_EQ(list->ConferenceCallContactId(), 56);
    NeverSentPlaceholders();
}

// A drop asked for before the switch's first state (it is 200 ms late) goes out at that state.
TEST_F(CiscoIPEndToEnd, ADropBeforeTheFirstStateGoesOutAtThatState)
{
    tapi::TPbxProfile profile = *tapi::FindPbxProfile(QStringLiteral("Cisco IP"));
    for (tapi::TSimStep& step : profile.Sequences[QStringLiteral("lineMakeCall")])
        if (step.Kind == tapi::TSimStep::CallState)
            step.DelayMs = 200;
    FPbx->SetProfile(profile);
    StartAndOpen();
    FTel->MakeCall(A, QStringLiteral("555"));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineMakeCall")));
    FTel->DropCall(A);
    // The drop has reached the call's TAPI machine before the clock lets the switch go on.
    ASSERT_TRUE(ixotest::waitFor([&] { return LogText().contains(QStringLiteral("-> SDropInitiated")); }));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineDrop")), 0);
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(50);
        return FServer.Count(QStringLiteral("callDropped")) >= 1;
    }));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineDrop")), 1);
    EXPECT_TRUE(Last(QStringLiteral("callDropped")).contains(Cid(A)));
}

// The inquiry is a new call (the switch holds A itself, unreported); a second one while B dials
// is refused, also while the switch's hold of A is still on its way to the controller;
// alternate is hold then unhold; a conference from A joins the two calls.
TEST_F(CiscoIPEndToEnd, InquiryAlternateAndConferenceByHoldAndUnhold)
{
    // The switch's ringback comes 200 ms after the dialling, and its hold of A 100 ms after the
    // inquiry's make call (the test holds A in the switch's place): the second inquiry finds B
    // dialling and A's hold not yet reported.
    tapi::TPbxProfile profile = *tapi::FindPbxProfile(QStringLiteral("Cisco IP"));
    for (tapi::TSimStep& step : profile.Sequences[QStringLiteral("lineMakeCall")])
        if (step.Kind == tapi::TSimStep::CallState && step.Value == tapi::LINECALLSTATE_RINGBACK)
            step.DelayMs = 200;
    profile.HoldsConnectedOnMakeCall = false;
    FPbx->SetProfile(profile);
    StartAndOpen();
    FTel->MakeCall(A, QStringLiteral("555"));
    ASSERT_TRUE(Until(QStringLiteral("ringbackDetected"), 1));
    const tapi::HCALL a = FPbx->LastCall();
    FPbx->FarEndAnswers(a);
    ASSERT_TRUE(WaitFor(QStringLiteral("callConnected")));

    FTel->InitiateInquiry(A, B, QStringLiteral("2002"));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineMakeCall"), 2));
    FPbx->SetCallState(a, tapi::LINECALLSTATE_ONHOLD, 0, 100);
    ASSERT_TRUE(WaitFor(QStringLiteral("offHook"), 2));
    EXPECT_TRUE(Last(QStringLiteral("offHook")).contains(Cid(B)));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineSetupTransfer")), 0);
    const tapi::HCALL b = FPbx->LastCall();

    // Refused in the window: the first inquiry stays the operation in progress.
    FTel->InitiateInquiry(A, 2003, QStringLiteral("2004"));
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    const QString failed = Last(QStringLiteral("operationFailed"));
    EXPECT_TRUE(Has(failed, {"errorNum=11201", "resourceUnavailable", "initiateInquiry", "state1=connected"}))
        << failed.toStdString();
    EXPECT_FALSE(LogText().contains(QStringLiteral("[SCall, MCallMuted] -> "))) << "the refusal came before the hold";
    FClock.advance(100);
    ASSERT_TRUE(ixotest::waitFor([&] { return LogText().contains(QStringLiteral("[SCall, MCallMuted] -> ")); }));
    EXPECT_EQ(FPbx->CallState(a), tapi::DWORD(tapi::LINECALLSTATE_ONHOLD));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineMakeCall")), 2);
    ASSERT_TRUE(Until(QStringLiteral("ringbackDetected"), 2));
    EXPECT_EQ(Count(QStringLiteral("callMuted")), 0) << "the switch's hold of A is the inquiry's";

    FPbx->FarEndAnswers(b);
    ASSERT_TRUE(WaitFor(QStringLiteral("callConnected"), 2));
    FPbx->ClearRequests();
    FTel->AlternateCalls(B, A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callsAlternated")));
    EXPECT_EQ(CountOn(QStringLiteral("lineHold"), b), 1);
    EXPECT_EQ(CountOn(QStringLiteral("lineUnhold"), a), 1);
    FTel->AlternateCalls(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("callsAlternated"), 2));
    EXPECT_EQ(CountOn(QStringLiteral("lineHold"), a), 1);
    EXPECT_EQ(CountOn(QStringLiteral("lineUnhold"), b), 1);
    FTel->AlternateCalls(B, A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callsAlternated"), 3));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineSwapHold")), 0);

    FTel->MakeConference(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("conferenceCompleted")));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineCompleteTransfer")), 1);
    EXPECT_EQ(Count(QStringLiteral("operationFailed")), 1);
    NeverSentPlaceholders();
}

// A held call is transferred blind without being taken off hold; one held is dropped into the
// queue after its unhold.
TEST_F(CiscoIPEndToEnd, BlindTransferAndPlaceInQueueOfAHeldCall)
{
    StartAndOpen();
    tapi::HCALL a = OutgoingConnected();
    FTel->MuteCall(A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callMuted")));
    FTel->DirectTransferCall(A, QStringLiteral("3003"));
    ASSERT_TRUE(WaitFor(QStringLiteral("callDropped")));
    EXPECT_EQ(CountOn(QStringLiteral("lineBlindTransfer"), a), 1);
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineUnhold")), 0);
    EXPECT_TRUE(Last(QStringLiteral("callDropped")).contains(Cid(A)));

    a = Connected(2);
    FTel->MuteCall(A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callMuted"), 2));
    FTel->PlaceInQueue(A, 0, QStringLiteral("dropCall"));
    ASSERT_TRUE(WaitFor(QStringLiteral("placedInQueue")));
    EXPECT_EQ(CountOn(QStringLiteral("lineUnhold"), a), 1);
    EXPECT_EQ(CountOn(QStringLiteral("lineDrop"), a), 1);
    EXPECT_EQ(Count(QStringLiteral("callDropped")), 1);
    NeverSentPlaceholders();
}

// A second call started at the set in dialling and then at dial tone: the placeholder drops it
// and nothing reaches the server.
TEST_F(CiscoIPEndToEnd, ACallStartedAtTheSetIsDroppedByThePlaceholder)
{
    StartAndOpen();
    OutgoingConnected();
    const int sent = Events();
    const tapi::HCALL h = AtTheSet();
    FPbx->SetCallState(h, tapi::LINECALLSTATE_DIALTONE);
    // Dropped, and its handle freed once its end reached the placeholder's machines.
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDeallocateCall")));
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_EQ(CountOn(QStringLiteral("lineDrop"), h), 1);
    // A hold and its report still work: telephony runs on, and nothing else was sent.
    FTel->MuteCall(A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callMuted")));
    EXPECT_EQ(Events(), sent + 1);
    NeverSentPlaceholders();
}

// A call answered at the set while A is held: digits for A go to it and come back under A's id
// (the mend); A's hang-up waits for the other call, whose end is reported once as A's.
TEST_F(CiscoIPEndToEnd, DigitsOnTheSetsCallAndTheEndReportedOnceAsTheFirstCalls)
{
    StartAndOpen();
    const tapi::HCALL a = OutgoingConnected();
    FTel->MuteCall(A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callMuted")));
    const tapi::HCALL h = AtTheSet();
    FPbx->SetCallState(h, tapi::LINECALLSTATE_CONNECTED);
    ASSERT_TRUE(ixotest::waitFor([] {
        auto list = tel::GlobalCallList();
        return list && list->IsInConnectedCallState(42);
    }));
    FTel->SendDtmf(A, QStringLiteral("5"));
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(20);
        return FServer.Count(QStringLiteral("dtmfSent")) >= 1;
    }));
    EXPECT_TRUE(Last(QStringLiteral("dtmfSent")).contains(Cid(A)));
    EXPECT_EQ(CountOn(QStringLiteral("lineGenerateDigits"), h), 1);
    EXPECT_NE(FSMCallController(), nullptr) << "telephony runs on";

    // A's end has reached the controller before the other call ends: nothing is sent yet.
    FPbx->FarEndHangsUp(a);
    ASSERT_TRUE(
        ixotest::waitFor([&] { return LogText().contains(QStringLiteral("There are still active calls")); }));
    EXPECT_EQ(Count(QStringLiteral("callDropped")), 0);
    FPbx->FarEndHangsUp(h);
    ASSERT_TRUE(WaitFor(QStringLiteral("callDropped")));
    EXPECT_TRUE(Last(QStringLiteral("callDropped")).contains(Cid(A)));
    FTel->MakeCall(A + 10, QStringLiteral("556"));
    ASSERT_TRUE(WaitFor(QStringLiteral("ringbackDetected"), 2));
    EXPECT_EQ(Count(QStringLiteral("callDropped")), 1);
    NeverSentPlaceholders();
}

// A stale operation names a call the line no longer has: refused with 11001 noCall, as on every
// other type; the live call is not touched. The first call's own id still reaches it.
TEST_F(CiscoIPEndToEnd, AStaleIdIsNoCallAndTheLiveCallStays)
{
    StartAndOpen();
    const tapi::HCALL a = OutgoingConnected();
    // The server's stale drop, then the agent's mute and unmute of the same gone call: the
    // controller takes them in order, so the unmute's answer comes after the drop was handled.
    FTel->DropCall(1999, true);
    FTel->MuteCall(1999);
    FTel->UnmuteCall(1999);
    ASSERT_TRUE(ixotest::waitFor([&] {
        int refused = 0;
        for (const auto& r : FServer.Received())
            if (r.Identifier == QLatin1String("operationFailed") && Has(r.Text, {"errorNum=11001", "reason=noCall"}) &&
                (r.Text.contains(QLatin1String("muteCall")) || r.Text.contains(QLatin1String("unmuteCall"))))
                ++refused;
        return refused >= 2;
    })) << Last(QStringLiteral("operationFailed")).toStdString();
    EXPECT_EQ(CountOn(QStringLiteral("lineDrop"), a), 0);
    EXPECT_EQ(CountOn(QStringLiteral("lineHold"), a), 0);
    EXPECT_EQ(Count(QStringLiteral("callDropped")), 0);
    EXPECT_EQ(FPbx->CallState(a), tapi::LINECALLSTATE_CONNECTED);
    FTel->DropCall(A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callDropped")));
    EXPECT_EQ(CountOn(QStringLiteral("lineDrop"), a), 1);
    NeverSentPlaceholders();
}

} // namespace TelephonyCiscoIPEndToEndTestFile
