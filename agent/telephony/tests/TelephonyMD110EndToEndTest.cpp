// The MD110 and Centrex lines end to end: the real module, the simulated telephony server and the
// simulated PBX playing the line's switch, on a clock the test moves. First call A (2000),
// inquiry B (2001).

#include "agent/telephony/tests/EndToEndHarness.h"

// This file's own names, apart from those of the test files compiled with it.
namespace TelephonyMD110EndToEndTestFile {

namespace
{

using namespace endtoend;

constexpr int A = 2000;
constexpr int B = 2001;

template <const char* ProviderName, const char* ProfileName> class Line : public EndToEnd
{
public:
    QString Provider() const override { return QString::fromLatin1(ProviderName); }
    QString Profile() const override { return QString::fromLatin1(ProfileName); }

protected:
    int Count(const QString& Identifier) const { return int(Received({Identifier}).size()); }
    // The requests of a function, their arguments.
    QList<QStringList> Args(const QString& Function) const
    {
        QList<QStringList> out;
        for (const auto& r : FPbx->Requests())
            if (r.Function == Function)
                out << r.Args;
        return out;
    }
    // With A connected, the inquiry to Number (the switch makes the call itself: lineMakeCall
    // whose handle B takes) answered by its far end: B's handle.
    tapi::HCALL MadeInquiry(const QString& Number)
    {
        const int made = FPbx->CountRequests(QStringLiteral("lineMakeCall"));
        const int rung = Count(QStringLiteral("ringbackDetected"));
        const int connected = Count(QStringLiteral("callConnected"));
        FTel->InitiateInquiry(A, B, Number);
        EXPECT_TRUE(WaitForRequest(QStringLiteral("lineMakeCall"), made + 1));
        const tapi::HCALL b = FPbx->LastCall();
        EXPECT_TRUE(WaitFor(QStringLiteral("ringbackDetected"), rung + 1))
            << Received({QStringLiteral("ringbackDetected"), QStringLiteral("offHook"),
                         QStringLiteral("operationFailed"), QStringLiteral("callMuted"),
                         QStringLiteral("callDropped")})
                   .join(QLatin1Char(','))
                   .toStdString()
            << " " << FPbx->RequestNames().join(QLatin1Char(',')).toStdString() << " "
            << Last(QStringLiteral("operationFailed")).toStdString();
        FPbx->FarEndAnswers(b);
        EXPECT_TRUE(WaitFor(QStringLiteral("callConnected"), connected + 1));
        return b;
    }
    bool AnyReceivedHas(const char* Part) const
    {
        for (const auto& r : FServer.Received())
            if (r.Text.contains(QString::fromLatin1(Part)))
                return true;
        return false;
    }
};

constexpr char kMD1101st[] = "MD110 1:st party";
using MD1101st = Line<kMD1101st, kMD1101st>;

} // namespace

TEST_F(MD1101st, InquiryIsAHoldThenTheCallOnTheInquirysId)
{
    StartAndOpen();
    const tapi::HCALL a = OutgoingConnected();
    FPbx->ClearRequests();
    const tapi::HCALL b = MadeInquiry(QStringLiteral("3002"));
    EXPECT_EQ(FPbx->RequestNames().mid(0, 2),
              (QStringList{QStringLiteral("lineHold"), QStringLiteral("lineMakeCall")}));
    EXPECT_EQ(Args(QStringLiteral("lineMakeCall")).value(0).value(1), QStringLiteral("3002"));
    EXPECT_EQ(FPbx->CallState(a), tapi::DWORD(tapi::LINECALLSTATE_ONHOLD));
    EXPECT_EQ(tel::GlobalCallList()->GetTAPICallId(B), b) << "B took the new call's handle";
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineSetupTransfer")), 0);
    // The hold's MCallMuted is kept back while the inquiry is set up. The two calls' events reach
    // the controller through their own machines: one that comes after B's ringback meets the
    // inquiry-active state, which reports it (the reference's race, left as the rows say).
    const QStringList order = Received({QStringLiteral("callMuted"), QStringLiteral("ringbackDetected")});
    EXPECT_FALSE(order.mid(0, order.lastIndexOf(QStringLiteral("ringbackDetected")))
                     .contains(QStringLiteral("callMuted")))
        << order.join(QLatin1Char(',')).toStdString();
    EXPECT_LE(Count(QStringLiteral("callMuted")), 1);
    EXPECT_TRUE(Has(Last(QStringLiteral("callConnected")), {"2001"}));
}

TEST_F(MD1101st, ARefusedHoldFailsTheInquiryAndTheNextOneWorks)
{
    StartAndOpen();
    const tapi::HCALL a = OutgoingConnected();
    FPbx->AddPolicy(QStringLiteral("lineHold"),
                    {tapi::TSimPolicyKind::AsyncError, tapi::LINEERR_OPERATIONFAILED}, a, 1);
    FTel->InitiateInquiry(A, B, QStringLiteral("3002"));
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    const QString failed = Last(QStringLiteral("operationFailed"));
    EXPECT_TRUE(Has(failed, {"errorNum=11002", "tapiError", "MLineHold", "initiateInquiry"}))
        << failed.toStdString();
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineMakeCall")), 1) << "only A's";
    MadeInquiry(QStringLiteral("3002"));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineHold")), 2);
    // The failed inquiry's call, removed, reports nothing of its own (no 11004).
    EXPECT_EQ(Count(QStringLiteral("operationFailed")), 1);
}

TEST_F(MD1101st, RetrieveDropsTheInquiryThenUnholdsTheFirstCall)
{
    StartAndOpen();
    const tapi::HCALL a = OutgoingConnected();
    const tapi::HCALL b = MadeInquiry(QStringLiteral("3002"));
    FPbx->ClearRequests();
    FTel->RetrieveCall(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("callRetrieved")));
    const QStringList requests = FPbx->RequestNames();
    ASSERT_GE(requests.size(), 2);
    EXPECT_EQ(requests.indexOf(QStringLiteral("lineDrop")), 0);
    EXPECT_EQ(Args(QStringLiteral("lineDrop")).value(0).value(0), QString::number(b));
    EXPECT_EQ(Args(QStringLiteral("lineUnhold")).value(0).value(0), QString::number(a));
    EXPECT_EQ(FPbx->CallState(a), tapi::DWORD(tapi::LINECALLSTATE_CONNECTED));
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_EQ(Count(QStringLiteral("callRetrieved")), 1);
    EXPECT_EQ(Count(QStringLiteral("callDropped")), 0);
    EXPECT_EQ(Count(QStringLiteral("callUnmuted")), 0);
}

namespace
{

// The direct transfer's leg reaches the placeholder 42, which drops it at once; the held call
// ends with the leg. Whether the destination answers before the drop or not, nothing carrying 42
// reaches the server (its events would unregister telephony).
class MD1101stDirectTransfer : public MD1101st
{
protected:
    void TransferThroughThePlaceholder(bool Answered)
    {
        if (Answered) {
            auto profile = tapi::FindPbxProfile(QString::fromLatin1(kMD1101st));
            ASSERT_TRUE(profile);
            profile->Sequences[QStringLiteral("lineBlindTransfer")].push_back(tapi::TSimStep::State(
                tapi::TSimRole::New, tapi::LINECALLSTATE_CONNECTED, tapi::LINECONNECTEDMODE_ACTIVE));
            FPbx->SetProfile(*profile);
        }
        StartAndOpen();
        const tapi::HCALL a = OutgoingConnected();
        FTel->DirectTransferCall(A, QStringLiteral("3005"));
        ASSERT_TRUE(WaitFor(QStringLiteral("callDropped")));
        ASSERT_EQ(Args(QStringLiteral("lineBlindTransfer")).size(), 1);
        EXPECT_EQ(Args(QStringLiteral("lineBlindTransfer")).value(0).value(1), QStringLiteral("3005"));
        ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDrop")));
        EXPECT_NE(Args(QStringLiteral("lineDrop")).value(0).value(0), QString::number(a))
            << "the leg is dropped, not A";
        // The held call ended with the leg (IDLE, or already deallocated).
        EXPECT_TRUE(FPbx->CallState(a) == tapi::DWORD(tapi::LINECALLSTATE_IDLE) || FPbx->CallState(a) == 0);
        ASSERT_TRUE(FPbx->WaitUntilDrained());
        EXPECT_EQ(Count(QStringLiteral("callDropped")), 1);
        EXPECT_TRUE(Has(Last(QStringLiteral("callDropped")), {"2000"}));
        EXPECT_EQ(Count(QStringLiteral("callConnected")), 1) << "A's only";
        EXPECT_FALSE(AnyReceivedHas("=42")) << "nothing carries the placeholder";
        EXPECT_NE(FSMCallController(), nullptr) << "telephony stays registered";
        EXPECT_EQ(Count(QStringLiteral("unregisterTelephony")), 0);
    }
};

} // namespace

TEST_F(MD1101stDirectTransfer, ThePlaceholderDropsTheRingingLegAndTheHeldCallEnds)
{
    TransferThroughThePlaceholder(false);
}

TEST_F(MD1101stDirectTransfer, ThePlaceholderDropsALegAnsweredAtOnce)
{
    TransferThroughThePlaceholder(true);
}

TEST_F(MD1101st, TheServersDropIsIgnoredAndTheAgentsDropsTheCall)
{
    StartAndOpen();
    OutgoingConnected();
    const int before = int(FServer.Received().size());
    FTel->DropCall(A, true);
    FTel->MuteCall(A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callMuted")));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineDrop")), 0);
    EXPECT_EQ(int(FServer.Received().size()), before + 1) << "nothing for the server's drop";
    FTel->UnmuteCall(A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callUnmuted")));
    FTel->DropCall(A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callDropped")));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineDrop")), 1);
}

TEST_F(MD1101st, ConferenceAfterAnAlternateIsOneStepWithTheActiveCallFirst)
{
    StartAndOpen();
    const tapi::HCALL a = OutgoingConnected();
    const tapi::HCALL b = MadeInquiry(QStringLiteral("3002"));
    FTel->AlternateCalls(B, A);
    ASSERT_TRUE(WaitFor(QStringLiteral("callsAlternated")));
    FTel->MakeConference(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("conferenceCompleted")));
    const auto complete = Args(QStringLiteral("lineCompleteTransfer"));
    ASSERT_EQ(complete.size(), 1);
    EXPECT_EQ(complete[0].value(0), QString::number(b));
    EXPECT_EQ(complete[0].value(1), QString::number(a));
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_EQ(Count(QStringLiteral("callUnmuted")), 0);
    EXPECT_EQ(Count(QStringLiteral("callsAlternated")), 1);
}

// ---------------------------------------------------------------------------------------------
// MD110 third party: two devices, 4001 and 4002; the agent's DN picks the line.

namespace
{

constexpr char kMD1103rd[] = "MD110 3:rd party";

class MD1103rd : public Line<kMD1103rd, kMD1103rd>
{
public:
    std::vector<tapi::TSimDevice> Devices() const override
    {
        std::vector<tapi::TSimDevice> devices;
        for (const char* dn : {"4001", "4002"}) {
            tapi::TSimDevice d;
            d.LineName = QStringLiteral("Line ") + QString::fromLatin1(dn);
            d.Addresses = {QString::fromLatin1(dn)};
            devices.push_back(d);
        }
        return devices;
    }
    QString Dn() const override { return FDn; }
    QString FDn = QStringLiteral("4002");

protected:
    // A made call on the line, answered: its handle.
    tapi::HCALL Connected()
    {
        FTel->MakeCall(A, QStringLiteral("4100"));
        EXPECT_TRUE(WaitFor(QStringLiteral("ringbackDetected")));
        const tapi::HCALL a = FPbx->LastCall();
        FPbx->FarEndAnswers(a);
        EXPECT_TRUE(WaitFor(QStringLiteral("callConnected")));
        return a;
    }
};

} // namespace

TEST_F(MD1103rd, TheLineIsTheDnsDeviceAMadeCallGivesOneOffHookAndDirectTransferIsRefused)
{
    StartAndOpen();
    EXPECT_EQ(FTel->Dn(), QString()) << "the DN is not told at connect";
    EXPECT_EQ(FTel->DnStatus(), QStringLiteral("ok"));
    EXPECT_TRUE(FPbx->IsLineOpen(1));
    EXPECT_FALSE(FPbx->IsLineOpen(0));
    FTel->DirectTransferCall(A, QStringLiteral("4005"));
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    Connected();
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_EQ(Count(QStringLiteral("offHook")), 1) << "the second dial tone is only acknowledged";
    EXPECT_EQ(Received({QStringLiteral("offHook"), QStringLiteral("ringbackDetected"),
                        QStringLiteral("callConnected")}),
              (QStringList{QStringLiteral("offHook"), QStringLiteral("ringbackDetected"),
                           QStringLiteral("callConnected")}));
    FTel->DirectTransferCall(A, QStringLiteral("4005"));
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed"), 2));
    for (const auto& r : FServer.Received()) {
        if (r.Identifier == QLatin1StringView("operationFailed")) {
            EXPECT_TRUE(Has(r.Text, {"errorNum=11003", "notSupported", "directTransferCall"}))
                << r.Text.toStdString();
        }
    }
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineBlindTransfer")), 0);
}

TEST_F(MD1103rd, ADnWithATrailingBlankIsNotAccepted)
{
    FDn = QStringLiteral("4002 ");
    StartAndOpen();
    EXPECT_EQ(FTel->DnStatus(), QStringLiteral("dnNotAcceptedByTelephony"));
    EXPECT_EQ(tel::GlobalCallList(), nullptr);
    FTel->MakeCall(A, QStringLiteral("4100"));
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    EXPECT_TRUE(Has(Last(QStringLiteral("operationFailed")), {"errorNum=11001"}))
        << Last(QStringLiteral("operationFailed")).toStdString();
}

TEST_F(MD1103rd, AParkInquiryIsReportedAtItsRingbackAndMuteIsThenRefused)
{
    StartAndOpen();
    Connected();
    FPbx->ClearRequests();
    FTel->SendOperation(
        QStringLiteral("initiatePark"),
        QStringLiteral("contactIdFirst=%1~contactIdInquiry=%2~phoneNumber=4009").arg(A).arg(B));
    ASSERT_TRUE(WaitFor(QStringLiteral("parkInitiated")));
    EXPECT_EQ(FPbx->RequestNames().mid(0, 2),
              (QStringList{QStringLiteral("lineHold"), QStringLiteral("lineMakeCall")}));
    EXPECT_EQ(Count(QStringLiteral("ringbackDetected")), 1) << "only the first call's";
    FTel->MuteCall(B);
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    EXPECT_TRUE(Has(Last(QStringLiteral("operationFailed")), {"errorNum=11003", "notSupported"}));
}

// The consultation is made by the first call's machine: an inquiry dropped before the switch
// confirmed the hold still drops the consultation at its first state.
TEST_F(MD1103rd, AnInquiryCancelledBeforeTheHoldIsConfirmedDropsTheConsultation)
{
    auto profile = tapi::FindPbxProfile(QString::fromLatin1(kMD1103rd));
    ASSERT_TRUE(profile);
    for (auto& step : profile->Sequences[QStringLiteral("lineHold")])
        step.DelayMs = 1000;
    FPbx->SetProfile(*profile);
    StartAndOpen();
    const tapi::HCALL a = Connected();
    FTel->InitiateInquiry(A, B, QStringLiteral("4003"));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineHold")));
    FTel->DropCall(B);
    // The switch confirms the hold when the clock has moved 1 s; B's machine then waits for the
    // consultation's first state to drop it (the row itself: TapiMD110Test).
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(50);
        return FPbx->CountRequests(QStringLiteral("lineDrop")) >= 1;
    }));
    ASSERT_TRUE(WaitFor(QStringLiteral("callDropped")));
    EXPECT_TRUE(Has(Last(QStringLiteral("callDropped")), {"2001"}));
    const tapi::HCALL consultation = FPbx->LastCall();
    EXPECT_EQ(Args(QStringLiteral("lineDrop")).value(0).value(0), QString::number(consultation));
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineDrop")), 1);
    EXPECT_EQ(FPbx->CallState(a), tapi::DWORD(tapi::LINECALLSTATE_ONHOLD));
    FTel->RetrieveCall(A, B);
    ASSERT_TRUE(WaitFor(QStringLiteral("callRetrieved")));
    EXPECT_EQ(FPbx->CallState(a), tapi::DWORD(tapi::LINECALLSTATE_CONNECTED));
}

// A make call the switch refuses in its reply: the failure reaches the server once, with the
// call's entry; a call the switch then reports anyway is taken by the waiting call, which drops
// it and reports nothing more.
TEST_F(MD1103rd, AMakeCallRefusedInItsReplyDropsTheCallTheSwitchReportsAfterwards)
{
    StartAndOpen();
    FPbx->AddPolicy(QStringLiteral("lineMakeCall"), {tapi::TSimPolicyKind::AsyncError, tapi::LINEERR_RESOURCEUNAVAIL, 0}, 0, 1);
    FTel->MakeCall(A, QStringLiteral("4100"));
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    EXPECT_TRUE(Has(Last(QStringLiteral("operationFailed")), {"errorNum=11010", "MLineMakeCall"}))
        << Last(QStringLiteral("operationFailed")).toStdString();
    ASSERT_TRUE(ixotest::waitFor(
        [&] { return LogText().contains(QStringLiteral("LineReplyError in SInitialNormal -> SDropInitiated")); }));
    const int events = int(FServer.Received().size());
    FPbx->ClearRequests();
    const tapi::HCALL late = FPbx->StartCallAtSet(QString(), 1, tapi::LINECALLSTATE_RINGBACK);
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDrop")));
    EXPECT_EQ(Args(QStringLiteral("lineDrop")).value(0).value(0), QString::number(late));
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineDrop")), 1);
    // IDLE, or already deallocated.
    EXPECT_TRUE(FPbx->CallState(late) == tapi::DWORD(tapi::LINECALLSTATE_IDLE) || FPbx->CallState(late) == 0);
    QStringList sent;
    const auto received = FServer.Received();
    for (std::size_t i = std::size_t(events); i < received.size(); ++i)
        if (received[i].Identifier != QLatin1StringView("keepAlive"))
            sent << received[i].Identifier;
    EXPECT_TRUE(sent.isEmpty()) << sent.join(QLatin1Char(',')).toStdString();
    // The line takes the next call once the dropped one is idle.
    ASSERT_TRUE(ixotest::waitFor([&] { return LogText().contains(QStringLiteral("[SDropInitiated, MIdle] -> SIdle")); }));
    FTel->MakeCall(A + 10, QStringLiteral("4100"));
    ASSERT_TRUE(WaitFor(QStringLiteral("ringbackDetected"), 1)) << Last(QStringLiteral("operationFailed")).toStdString();
    FPbx->FarEndAnswers(FPbx->LastCall());
    ASSERT_TRUE(WaitFor(QStringLiteral("callConnected")));
}

} // namespace TelephonyMD110EndToEndTestFile
