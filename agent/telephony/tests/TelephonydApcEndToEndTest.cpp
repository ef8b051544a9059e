// The dApc line end to end: the real module, the simulated telephony server and the simulated dApc
// switch (ownership by privilege and media mode, the held call reconnected by the switch, the
// consultation's drop refused while dialling, the dial-tone time-out), on a clock the test moves.
// First call A (2000), inquiry B (2001).

#include "agent/telephony/tests/EndToEndHarness.h"

// This file's own names, apart from those of the test files compiled with it.
namespace TelephonydApcEndToEndTestFile {

namespace
{

using namespace endtoend;

constexpr int A = 2000;
constexpr int B = 2001;

class DapcEndToEnd : public EndToEnd
{
public:
    QString Provider() const override { return QStringLiteral("dApc"); }
    QString Profile() const override { return QStringLiteral("dApc"); }

protected:
    int Count(const QString& Identifier) const { return FServer.Count(Identifier); }
    // Waits for the Count-th message, moving the clock.
    bool Until(const char* Identifier, int N = 1)
    {
        return ixotest::waitFor([&] {
            FClock.advance(20);
            return FServer.Count(QString::fromLatin1(Identifier)) >= N;
        });
    }
    // The requests made on a call handle.
    int CountOn(const QString& Function, tapi::HCALL Call) const
    {
        int n = 0;
        for (const tapi::TSimRequest& r : FPbx->Requests())
            if (r.Function == Function && !r.Args.isEmpty() && r.Args.first() == QString::number(Call))
                ++n;
        return n;
    }
    // A connected; the inquiry to "2002" set up: B's handle once its dial tone made the machine
    // dial. The switch's answer to the dial is scripted by the test.
    tapi::HCALL InquiryDialling()
    {
        FPbx->AddPolicy(QStringLiteral("lineDial"), {tapi::TSimPolicyKind::AsyncSuccess, 0, 0}, 0, 1);
        FTel->InitiateInquiry(A, B, QStringLiteral("2002"));
        EXPECT_TRUE(WaitForRequest(QStringLiteral("lineDial")));
        return FPbx->LastCall();
    }
    void FailureSays(std::initializer_list<const char*> Parts)
    {
        const QString failed = Last(QStringLiteral("operationFailed"));
        for (const char* p : Parts)
            EXPECT_TRUE(failed.contains(QString::fromLatin1(p))) << failed.toStdString() << " lacks " << p;
    }
};

} // namespace

// The line is opened by device as owner and monitor of both media modes; an offered call of media
// mode UNKNOWN rings; another application's call reaches the server, but the module may not drop
// it; telephony runs on.
TEST_F(DapcEndToEnd, TheLineOwnsOfferedCallsAndMonitorsAnotherApplicationsCall)
{
    StartAndOpen();
    // The line kept open is the last one opened (the start-up check opens and closes one first).
    QStringList open;
    for (const tapi::TSimRequest& r : FPbx->Requests())
        if (r.Function == QLatin1StringView("lineOpen") && r.Result == 0)
            open = r.Args;
    ASSERT_EQ(open.size(), 4);
    EXPECT_EQ(open.first(), QStringLiteral("0")) << "by device";
    EXPECT_EQ(open.mid(2), (QStringList{QStringLiteral("6"), QStringLiteral("6")}));

    const tapi::HCALL offered = FPbx->OfferCall();
    ASSERT_TRUE(Until("ringingDetected"));
    FTel->AcceptIncCall(1000);
    ASSERT_TRUE(WaitFor(QStringLiteral("callConnected")));
    FPbx->FarEndHangsUp(offered);
    ASSERT_TRUE(WaitFor(QStringLiteral("callDropped")));

    FPbx->CallOfOtherApp();
    ASSERT_TRUE(WaitFor(QStringLiteral("offHook")));
    const QString offHook = Last(QStringLiteral("offHook"));
    QString digits;
    for (QChar c : offHook.section(QStringLiteral("contactId="), 1))
        if (c.isDigit())
            digits += c;
        else
            break;
    const int id = digits.toInt();
    ASSERT_GT(id, 0) << offHook.toStdString();
    FTel->DropCall(id);
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    FailureSays({"errorNum=11002", "tapiError", "MLineDrop"});
    EXPECT_NE(FSMCallController(), nullptr) << "telephony runs on";
}

// The inquiry's drop while it dials waits for the far end: one lineDrop at its ringback, which the
// server never hears of; the switch reconnects A by itself.
TEST_F(DapcEndToEnd, TheInquirysDropWhileDiallingWaitsForItsRingback)
{
    StartAndOpen();
    const tapi::HCALL a = OutgoingConnected();
    const tapi::HCALL b = InquiryDialling();
    FPbx->SetCallState(b, tapi::LINECALLSTATE_DIALING);
    FTel->DropCall(B);
    FPbx->SetCallState(b, tapi::LINECALLSTATE_PROCEEDING, 0, 1000);
    FPbx->SetCallState(b, tapi::LINECALLSTATE_RINGBACK, 0, 2000);
    const std::int64_t ringbackAt = FClock.NowMs() + 2000;
    // B's end and A's reconnection reach the controller through their own call machines.
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(20);
        return Count(QStringLiteral("callUnmuted")) >= 1 && Count(QStringLiteral("callDropped")) >= 1;
    }));
    EXPECT_EQ(CountOn(QStringLiteral("lineDrop"), b), 1);
    for (const tapi::TSimRequest& r : FPbx->Requests()) {
        if (r.Function == QLatin1StringView("lineDrop")) {
            EXPECT_GE(r.AtMs, ringbackAt) << "not before the ringback";
        }
    }
    EXPECT_EQ(Count(QStringLiteral("ringbackDetected")), 1) << "A's only";
    EXPECT_TRUE(Last(QStringLiteral("callDropped")).contains(Cid(B)));
    EXPECT_TRUE(Last(QStringLiteral("callUnmuted")).contains(Cid(A)));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineUnhold")), 0);
    EXPECT_EQ(CountOn(QStringLiteral("lineDrop"), a), 0);
}

TEST_F(DapcEndToEnd, RetrieveDropsTheInquiryOnlyAndIsRefusedForALoneCall)
{
    StartAndOpen();
    const tapi::HCALL a = OutgoingConnected();
    FPbx->ClearRequests();
    FTel->RetrieveCall(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    FailureSays({"errorNum=11003", "wrongState", "retrieveCall"});
    EXPECT_TRUE(FPbx->Requests().empty());

    FTel->InitiateInquiry(A, B, QStringLiteral("2002"));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDial")));
    const tapi::HCALL b = FPbx->LastCall();
    FPbx->FarEndAnswers(b);
    ASSERT_TRUE(WaitFor(QStringLiteral("callConnected"), 2));
    FPbx->ClearRequests();
    FTel->RetrieveCall(A, B);
    ASSERT_TRUE(Until("callRetrieved"));
    EXPECT_EQ(CountOn(QStringLiteral("lineDrop"), b), 1);
    EXPECT_EQ(CountOn(QStringLiteral("lineUnhold"), a), 0);
    EXPECT_EQ(Count(QStringLiteral("operationFailed")), 1);
}

// The switch's want of resources, at once or in its reply; an answer refused after the caller
// left is noCall; a refused hold keeps tapiError.
TEST_F(DapcEndToEnd, RefusalsForWantOfResources)
{
    StartAndOpen();
    int failures = 0;
    for (tapi::TSimPolicyKind kind : {tapi::TSimPolicyKind::ImmediateError, tapi::TSimPolicyKind::AsyncError}) {
        FPbx->AddPolicy(QStringLiteral("lineMakeCall"), {kind, tapi::LINEERR_RESOURCEUNAVAIL, 0}, 0, 1);
        FTel->MakeCall(A, QStringLiteral("555"));
        ASSERT_TRUE(Until("operationFailed", ++failures));
        FailureSays({"errorNum=11010", "resourceUnavailable", "makeCall"});
    }
    for (bool callerLeft : {false, true}) {
        SCOPED_TRACE(callerLeft ? "caller left" : "offering");
        const tapi::HCALL offered = FPbx->OfferCall();
        ASSERT_TRUE(Until("ringingDetected", callerLeft ? 2 : 1));
        const int id = callerLeft ? 1001 : 1000;
        FPbx->AddPolicy(QStringLiteral("lineAnswer"),
                        {tapi::TSimPolicyKind::AsyncError, tapi::LINEERR_RESOURCEUNAVAIL, callerLeft ? 500 : 0}, 0, 1);
        FTel->AcceptIncCall(id);
        if (callerLeft) {
            // The caller's IDLE reaches the module before the switch's refusal.
            ASSERT_TRUE(WaitForRequest(QStringLiteral("lineAnswer"), 2));
            FPbx->SetCallState(offered, tapi::LINECALLSTATE_IDLE);
        }
        ASSERT_TRUE(Until("operationFailed", ++failures));
        FailureSays({"errorNum=11010", callerLeft ? "noCall" : "resourceUnavailable", "acceptIncCall"});
        if (!callerLeft) {
            FPbx->SetCallState(offered, tapi::LINECALLSTATE_IDLE);
        }
        ASSERT_TRUE(Until("callDropped", callerLeft ? 2 : 1));
    }
    OutgoingConnected();
    FPbx->AddPolicy(QStringLiteral("lineHold"), {tapi::TSimPolicyKind::AsyncError, tapi::LINEERR_RESOURCEUNAVAIL, 0}, 0, 1);
    FTel->MuteCall(A);
    ASSERT_TRUE(Until("operationFailed", ++failures));
    FailureSays({"tapiError", "muteCall"});
}

// An unknown park method is refused and clears the operation: the hang-up is a plain drop.
TEST_F(DapcEndToEnd, AnUnknownParkMethodIsRefusedAndTheHangUpIsADrop)
{
    StartAndOpen();
    const tapi::HCALL a = OutgoingConnected();
    FTel->ParkContact(A, 0, QStringLiteral("xyz"));
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    FailureSays({"errorNum=11003", "notSupported", "parkContact"});
    FPbx->FarEndHangsUp(a);
    ASSERT_TRUE(Until("callDropped"));
    EXPECT_EQ(Count(QStringLiteral("contactParked")), 0);
}

} // namespace TelephonydApcEndToEndTestFile
