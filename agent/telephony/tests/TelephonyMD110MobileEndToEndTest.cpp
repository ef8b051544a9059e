// The MD110 mobile extension end to end: the real module, the simulated telephony server and the
// simulated PBX playing the switch (its hold makes the consultation call itself, at dial tone), on
// a clock the test moves. First call A (2000), inquiry B (2001).

#include "agent/telephony/tests/EndToEndHarness.h"

// This file's own names, apart from those of the test files compiled with it.
namespace TelephonyMD110MobileEndToEndTestFile {

namespace
{

using namespace endtoend;

constexpr int A = 2000;
constexpr int B = 2001;
const QString kMobX = QStringLiteral("MD110 Mobile Extension");

class Md110Mobile : public EndToEnd
{
public:
    QString Provider() const override { return kMobX; }
    QString Profile() const override { return kMobX; }

protected:
    int Count(const QString& Identifier) const { return int(Received({Identifier}).size()); }
    QList<tapi::TSimRequest> Of(const QString& Function) const
    {
        QList<tapi::TSimRequest> out;
        for (const auto& r : FPbx->Requests())
            if (r.Function == Function)
                out << r;
        return out;
    }
    // A made call, answered: its handle.
    tapi::HCALL Connected()
    {
        FTel->MakeCall(A, QStringLiteral("4100"));
        EXPECT_TRUE(WaitFor(QStringLiteral("ringbackDetected")));
        const tapi::HCALL a = FPbx->LastCall();
        FPbx->FarEndAnswers(a);
        EXPECT_TRUE(WaitFor(QStringLiteral("callConnected")));
        return a;
    }
    // The inquiry to Number: A held, the switch's consultation call dialled by B; B's handle
    // (ringing back, answered when Answer).
    tapi::HCALL Inquiry(const QString& Number, bool Answer = true)
    {
        FTel->InitiateInquiry(A, B, Number);
        EXPECT_TRUE(WaitForRequest(QStringLiteral("lineDial")));
        const tapi::HCALL b = FPbx->LastCall();
        EXPECT_TRUE(WaitFor(QStringLiteral("ringbackDetected"), 2));
        if (Answer) {
            FPbx->FarEndAnswers(b);
            EXPECT_TRUE(WaitFor(QStringLiteral("callConnected"), 2));
        }
        return b;
    }
    // Moves the clock in steps until the function was asked for Count times.
    bool AdvanceUntilRequest(const QString& Function, int Count = 1)
    {
        return ixotest::waitFor([&] {
            FClock.advance(100);
            return FPbx->CountRequests(Function) >= Count;
        });
    }
};

} // namespace

TEST_F(Md110Mobile, InquiryHoldsTheFirstCallAndTheInquiryDialsTheSwitchsConsultationCall)
{
    StartAndOpen();
    const tapi::HCALL a = Connected();
    FPbx->ClearRequests();
    const tapi::HCALL b = Inquiry(QStringLiteral("5002"));
    EXPECT_EQ(FPbx->RequestNames().mid(0, 2), (QStringList{QStringLiteral("lineHold"), QStringLiteral("lineDial")}));
    EXPECT_EQ(Of(QStringLiteral("lineHold")).value(0).Args.value(0), QString::number(a));
    EXPECT_EQ(Of(QStringLiteral("lineDial")).value(0).Args.value(0), QString::number(b));
    EXPECT_EQ(Of(QStringLiteral("lineDial")).value(0).Args.value(1), QStringLiteral("5002"));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineMakeCall")), 0);
    EXPECT_EQ(tel::GlobalCallList()->GetTAPICallId(B), b) << "B took the switch's dial-tone handle";
    EXPECT_EQ(FPbx->CallState(a), tapi::DWORD(tapi::LINECALLSTATE_ONHOLD));
    EXPECT_TRUE(Has(Last(QStringLiteral("callConnected")), {"2001"}));
}

// A second caller rings between the hold and the consultation's dial tone: the OFFERING is not
// the inquiry's (only a dial tone adopts), so it is never presented, and B still takes the
// consultation call and dials.
TEST_F(Md110Mobile, AnOfferingBeforeTheConsultationsDialToneIsNotTakenByTheInquiry)
{
    auto profile = tapi::FindPbxProfile(kMobX);
    ASSERT_TRUE(profile);
    profile->Sequences[QStringLiteral("lineHold")].back().DelayMs = 1000;
    FPbx->SetProfile(*profile);
    StartAndOpen();
    const tapi::HCALL a = Connected();
    const int created = Count(QStringLiteral("createContactId"));
    FTel->InitiateInquiry(A, B, QStringLiteral("5002"));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineHold")));
    ASSERT_TRUE(ixotest::waitFor([&] { return FPbx->CallState(a) == tapi::DWORD(tapi::LINECALLSTATE_ONHOLD); }));
    const tapi::HCALL caller = FPbx->OfferCall();
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    ASSERT_TRUE(AdvanceUntilRequest(QStringLiteral("lineDial")));
    const tapi::HCALL b = Of(QStringLiteral("lineDial")).value(0).Args.value(0).toUInt();
    EXPECT_NE(b, caller) << "B dials the consultation call, not the caller's";
    ASSERT_TRUE(WaitFor(QStringLiteral("ringbackDetected"), 2));
    EXPECT_EQ(tel::GlobalCallList()->GetTAPICallId(B), b);
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_EQ(Count(QStringLiteral("createContactId")), created);
    EXPECT_EQ(Count(QStringLiteral("ringingDetected")), 0);
}

// The retrieve drops B, waits 4000 ms and unholds A; the switch ends B at once, so the unhold
// completes the retrieve.
TEST_F(Md110Mobile, RetrieveUnholdsTheFirstCall4000MsAfterTheInquirysDrop)
{
    StartAndOpen();
    const tapi::HCALL a = Connected();
    const tapi::HCALL b = Inquiry(QStringLiteral("5002"));
    FPbx->ClearRequests();
    FTel->RetrieveCall(A, B);
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDrop")));
    ASSERT_TRUE(AdvanceUntilRequest(QStringLiteral("lineUnhold")));
    ASSERT_TRUE(WaitFor(QStringLiteral("callRetrieved")));
    EXPECT_EQ(Of(QStringLiteral("lineDrop")).value(0).Args.value(0), QString::number(b));
    EXPECT_EQ(Of(QStringLiteral("lineUnhold")).value(0).Args.value(0), QString::number(a));
    EXPECT_GE(Of(QStringLiteral("lineUnhold")).value(0).AtMs - Of(QStringLiteral("lineDrop")).value(0).AtMs, 4000);
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_EQ(Count(QStringLiteral("callRetrieved")), 1);
    EXPECT_EQ(FPbx->CallState(a), tapi::DWORD(tapi::LINECALLSTATE_CONNECTED));
}

// The switch ends B only 6000 ms after the drop: the unhold comes first and the retrieve waits
// for B's end.
TEST_F(Md110Mobile, RetrieveWaitsForTheInquirysEndWhenTheUnholdComesFirst)
{
    auto profile = tapi::FindPbxProfile(kMobX);
    ASSERT_TRUE(profile);
    for (auto& step : profile->Sequences[QStringLiteral("lineDrop")])
        if (step.Kind == tapi::TSimStep::CallState)
            step.DelayMs = 6000;
    FPbx->SetProfile(*profile);
    StartAndOpen();
    const tapi::HCALL a = Connected();
    Inquiry(QStringLiteral("5002"));
    FTel->RetrieveCall(A, B);
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDrop")));
    ASSERT_TRUE(AdvanceUntilRequest(QStringLiteral("lineUnhold")));
    ASSERT_TRUE(ixotest::waitFor([&] { return FPbx->CallState(a) == tapi::DWORD(tapi::LINECALLSTATE_CONNECTED); }));
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_EQ(Count(QStringLiteral("callRetrieved")), 0) << "B has not ended yet";
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(100);
        return Count(QStringLiteral("callRetrieved")) == 1;
    }));
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_EQ(Count(QStringLiteral("callRetrieved")), 1);
    EXPECT_TRUE(Has(Last(QStringLiteral("callRetrieved")), {"2000", "2001"}));
}

// Dropping B while it still dials takes A back 4000 ms later; a "muteCall" sent during the pause
// waits for it and is refused (mute is refused with one call too).
TEST_F(Md110Mobile, DroppingTheDiallingInquiryUnholdsTheFirstCallAfterThePause)
{
    auto profile = tapi::FindPbxProfile(kMobX);
    ASSERT_TRUE(profile);
    profile->Sequences[QStringLiteral("lineDial")] = {tapi::TSimStep::ReplyStep()};
    FPbx->SetProfile(*profile);
    StartAndOpen();
    const tapi::HCALL a = Connected();
    FTel->InitiateInquiry(A, B, QStringLiteral("5002"));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDial")));
    const tapi::HCALL b = FPbx->LastCall();
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    FPbx->ClearRequests();
    FTel->DropCall(B);
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDrop")));
    FTel->MuteCall(A);
    FClock.advance(3900);
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineUnhold")), 0);
    EXPECT_EQ(Count(QStringLiteral("operationFailed")), 0) << "the mute waits for the pause";
    ASSERT_TRUE(AdvanceUntilRequest(QStringLiteral("lineUnhold")));
    ASSERT_TRUE(WaitFor(QStringLiteral("callUnmuted")));
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    // B's end, held by the controller's pause too, may come last.
    ASSERT_TRUE(WaitFor(QStringLiteral("callDropped")));
    EXPECT_EQ(Of(QStringLiteral("lineDrop")).value(0).Args.value(0), QString::number(b));
    EXPECT_EQ(Of(QStringLiteral("lineUnhold")).value(0).Args.value(0), QString::number(a));
    EXPECT_GE(Of(QStringLiteral("lineUnhold")).value(0).AtMs - Of(QStringLiteral("lineDrop")).value(0).AtMs, 4000);
    EXPECT_TRUE(Has(Last(QStringLiteral("callDropped")), {"2001"}));
    EXPECT_TRUE(Has(Last(QStringLiteral("callUnmuted")), {"2000"}));
    EXPECT_TRUE(Has(Last(QStringLiteral("operationFailed")), {"errorNum=11003", "notSupported"}))
        << Last(QStringLiteral("operationFailed")).toStdString();
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineHold")), 0) << "no mute reached the switch";
}

} // namespace TelephonyMD110MobileEndToEndTestFile
