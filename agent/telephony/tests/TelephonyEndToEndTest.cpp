// The telephony module as the agent core starts it, against the simulated telephony server over
// loopback and the simulated Meridian PBX, on a clock the test moves: start-up, the line, calls
// in and out, hold, DTMF, drop, and the ways telephony ends.

#include "agent/telephony/tests/EndToEndHarness.h"

#include "agent/link/EngineMessagesU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/registry/tests/TempHives.h"
#include "platform/tapi/SimPbx.h"
#include "sim/ccserver/CcTelephony.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

// This file's own names, apart from those of the test files compiled with it.
namespace TelephonyEndToEndTestFile {

using namespace std::chrono_literals;
namespace tel = telephony;

namespace {

// The logged-in agent's DTMF masking, as the agent core provides it.
class TMaskingAgent final : public IRequestAgentUser {
public:
    int XorWithDTMFXorValue(int Value) const override { return Value ^ 0x5A; }
    QString GetSetting(const QString&) const override { return QString(); }
};

using endtoend::EndToEnd;
using endtoend::kConnection;

} // namespace

TEST_F(EndToEnd, LineOpensAndRegistersWithAnEncryptedLink)
{
    StartAndOpen();
    EXPECT_EQ(FTel->Dn(), QString()) << "the Meridian DN is not told at connect";
    // The server records a message before its handler has read it.
    ASSERT_TRUE(ixotest::waitFor([&] { return !FTel->DnStatus().isEmpty(); }));
    EXPECT_EQ(FTel->DnStatus(), QStringLiteral("ok"));
    EXPECT_EQ(FTel->SessionKey().size(), 8);
    const auto open = FPbx->Requests();
    bool opened = false;
    for (const auto& r : open)
        if (r.Function == QLatin1StringView("lineOpen")) {
            opened = true;
            EXPECT_TRUE(r.Args.join(QLatin1Char(',')).contains(QStringLiteral("4"))) << r.Args.join(QLatin1Char(',')).toStdString();
        }
    EXPECT_TRUE(opened);
    // The link now runs encrypted: an operation still arrives and is answered.
    FTel->MakeCall(2000, QStringLiteral("555"));
    EXPECT_TRUE(WaitFor(QStringLiteral("offHook")));
    EXPECT_TRUE(FServer.Received().back().Encrypted);
}

TEST_F(EndToEnd, IncomingCallGetsOneContactIdAndIsAnswered)
{
    StartAndOpen();
    tapi::TSimOffer offer;
    offer.CallerId = QStringLiteral("0461234");
    offer.NoticeDelayMs = 300;
    const tapi::HCALL call = FPbx->OfferCall(offer);
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(50);
        return FServer.Count(QStringLiteral("ringingDetected")) == 1;
    }));
    EXPECT_EQ(FServer.Count(QStringLiteral("createContactId")), 1);
    EXPECT_TRUE(Last(QStringLiteral("ringingDetected")).contains(QStringLiteral("1000"))) << Last(QStringLiteral("ringingDetected")).toStdString();
    EXPECT_TRUE(Last(QStringLiteral("ringingDetected")).contains(QStringLiteral("0461234")));

    FTel->AcceptIncCall(1000);
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineAnswer")));
    EXPECT_TRUE(FPbx->Requests().back().Args.join(QLatin1Char(',')).contains(QString::number(call, 16))
                || FPbx->Requests().back().Args.join(QLatin1Char(',')).contains(QString::number(call)));
    ASSERT_TRUE(WaitFor(QStringLiteral("callConnected")));

    // A second call offered while one is connected creates and reports nothing.
    FPbx->OfferCall(tapi::TSimOffer{});
    FClock.advance(800);
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    FTel->DropCall(1000);
    ASSERT_TRUE(WaitFor(QStringLiteral("callDropped")));
    EXPECT_EQ(FServer.Count(QStringLiteral("createContactId")), 1);
    EXPECT_EQ(FServer.Count(QStringLiteral("ringingDetected")), 1);
}

TEST_F(EndToEnd, CallerWhoHangsUpDuringTheNumberWaitRingsNowhere)
{
    StartAndOpen();
    tapi::TSimOffer offer;
    offer.Delivery = tapi::TCallerIdDelivery::Later;
    const tapi::HCALL call = FPbx->OfferCall(offer);
    ASSERT_TRUE(ixotest::waitFor([&] { return tel::GlobalCallList()->FirstCallContactId() == 0 && tel::GlobalCallList()->FirstCall() != nullptr; }));
    FPbx->FarEndHangsUp(call);
    // The PBX's queue being empty only says the driver has taken IDLE, not that the call list has
    // seen it: a "makeCall" in between meets the call still DISCONNECTED and is refused (11004).
    // The handle given back is the sign the call has ended in the module.
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDeallocateCall")));
    EXPECT_EQ(tel::GlobalCallList()->GetCurrentCallState(0), QStringLiteral("idle"));
    // Past the number wait, and two driver cycles that would have acted on its deadline.
    FClock.advance(1000);
    const std::uint64_t rounds = tel::GlobalTAPIDriver()->Rounds();
    ASSERT_TRUE(ixotest::waitFor([&] { return tel::GlobalTAPIDriver()->Rounds() >= rounds + 2; }));
    // Something later shows the line is quiet: an outgoing call of its own goes through.
    FTel->MakeCall(2000, QStringLiteral("555"));
    ASSERT_TRUE(WaitFor(QStringLiteral("offHook")));
    EXPECT_EQ(FServer.Count(QStringLiteral("ringingDetected")), 0);
    EXPECT_EQ(FServer.Count(QStringLiteral("createContactId")), 0);
}

TEST_F(EndToEnd, OutgoingCallReportsOffHookRingbackConnectedInOrder)
{
    StartAndOpen();
    FTel->MakeCall(2000, QStringLiteral("+46 (8) 555-12 34#"));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineMakeCall")));
    EXPECT_TRUE(FPbx->Requests().back().Args.contains(QStringLiteral("4685551234#"))) << FPbx->Requests().back().Args.join(',').toStdString();
    ASSERT_TRUE(WaitFor(QStringLiteral("ringbackDetected")));
    FPbx->FarEndAnswers(FPbx->LastCall());
    ASSERT_TRUE(WaitFor(QStringLiteral("callConnected")));
    EXPECT_EQ(Received({QStringLiteral("offHook"), QStringLiteral("ringbackDetected"), QStringLiteral("callConnected"),
                        QStringLiteral("operationFailed")}),
              (QStringList{QStringLiteral("offHook"), QStringLiteral("ringbackDetected"), QStringLiteral("callConnected")}));
}

TEST_F(EndToEnd, CallStartedAtTheTelephoneSetIsReportedAndDropped)
{
    StartAndOpen();
    // The agent lifts the handset and dials: a call the module did not make.
    const tapi::HCALL call = FPbx->StartCallAtSet(QStringLiteral("555"));
    ASSERT_TRUE(WaitFor(QStringLiteral("offHook")));
    EXPECT_EQ(FServer.Count(QStringLiteral("createContactId")), 1);
    EXPECT_TRUE(Last(QStringLiteral("createContactId")).contains(QStringLiteral("offHook")))
        << Last(QStringLiteral("createContactId")).toStdString();
    EXPECT_TRUE(Last(QStringLiteral("offHook")).contains(QStringLiteral("1000"))) << Last(QStringLiteral("offHook")).toStdString();
    FPbx->SetCallState(call, tapi::LINECALLSTATE_PROCEEDING);
    FPbx->SetCallState(call, tapi::LINECALLSTATE_RINGBACK);
    ASSERT_TRUE(WaitFor(QStringLiteral("ringbackDetected")));
    FPbx->FarEndAnswers(call);
    ASSERT_TRUE(WaitFor(QStringLiteral("callConnected")));
    FTel->DropCall(1000);
    ASSERT_TRUE(WaitFor(QStringLiteral("callDropped")));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDeallocateCall")));
    EXPECT_EQ(FPbx->Requests().back().Result, 0) << "given back once idle";
    EXPECT_EQ(Received({QStringLiteral("offHook"), QStringLiteral("ringbackDetected"), QStringLiteral("callConnected"),
                        QStringLiteral("callDropped"), QStringLiteral("operationFailed")}),
              (QStringList{QStringLiteral("offHook"), QStringLiteral("ringbackDetected"), QStringLiteral("callConnected"),
                           QStringLiteral("callDropped")}));
}

TEST_F(EndToEnd, ANewDigitRunCancelsTheOneTheSwitchIsStillPlaying)
{
    StartAndOpen();
    OutgoingConnected();
    // Nine digits take the switch 900 ms; the next run comes at once.
    FTel->SendDtmf(2000, QStringLiteral("123456789"));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineGenerateDigits")));
    FTel->SendDtmf(2000, QStringLiteral("0"));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineGenerateDigits"), 2));
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(20);
        return FServer.Count(QStringLiteral("dtmfSent")) >= 1;
    }));
    // Long past the end the first run would have had: the driver has gone round since.
    FClock.advance(2000);
    const std::uint64_t rounds = tel::GlobalTAPIDriver()->Rounds();
    ASSERT_TRUE(ixotest::waitFor([&] { return tel::GlobalTAPIDriver()->Rounds() >= rounds + 2; }));
    EXPECT_EQ(Received({QStringLiteral("operationFailed"), QStringLiteral("dtmfSent")}),
              (QStringList{QStringLiteral("operationFailed"), QStringLiteral("dtmfSent")}));
    const QString failed = Last(QStringLiteral("operationFailed"));
    for (const char* part : {"errorNum=11002", "tapiFunction=\"MLineGenerateDigits\"", "reason=tapiError", "contactId1=2000"})
        EXPECT_TRUE(failed.contains(QLatin1StringView(part))) << part << " in " << failed.toStdString();
}

TEST_F(EndToEnd, MakeCallWhileOfferedIsIncomingCall)
{
    StartAndOpen();
    tapi::TSimOffer offer;
    offer.CallerId = QStringLiteral("0461234");
    FPbx->OfferCall(offer);
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(50);
        return FServer.Count(QStringLiteral("ringingDetected")) == 1;
    }));
    FTel->MakeCall(2000, QStringLiteral("555"));
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    EXPECT_TRUE(Last(QStringLiteral("operationFailed")).contains(QStringLiteral("11004")));
    EXPECT_TRUE(Last(QStringLiteral("operationFailed")).contains(QStringLiteral("incomingCall")));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineMakeCall")), 0);
}

TEST_F(EndToEnd, HoldAndRetrieveAndARefusedHold)
{
    StartAndOpen();
    OutgoingConnected();
    FTel->SendOperation(QStringLiteral("muteCall"), QStringLiteral("contactId=2000"));
    ASSERT_TRUE(WaitFor(QStringLiteral("callMuted")));
    FTel->SendOperation(QStringLiteral("unmuteCall"), QStringLiteral("contactId=2000"));
    ASSERT_TRUE(WaitFor(QStringLiteral("callUnmuted")));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineHold")), 1);
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineUnhold")), 1);

    FPbx->SetPolicy(QStringLiteral("lineHold"), {tapi::TSimPolicyKind::AsyncError, tapi::LINEERR_OPERATIONFAILED});
    FTel->SendOperation(QStringLiteral("muteCall"), QStringLiteral("contactId=2000"));
    ASSERT_TRUE(WaitFor(QStringLiteral("operationFailed")));
    const QString failed = Last(QStringLiteral("operationFailed"));
    EXPECT_TRUE(failed.contains(QStringLiteral("11002"))) << failed.toStdString();
    EXPECT_TRUE(failed.contains(QStringLiteral("tapiError")));
    EXPECT_TRUE(failed.contains(QStringLiteral("MLineHold")));
    EXPECT_TRUE(failed.contains(QStringLiteral("muteCall")));
}

TEST_F(EndToEnd, DropByAgentOrFarEndReportsOneDropAndDeallocates)
{
    StartAndOpen();
    OutgoingConnected();
    FTel->DropCall(2000, true);
    ASSERT_TRUE(WaitFor(QStringLiteral("callDropped")));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDeallocateCall")));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineDrop")), 1);

    // The next call, ended by the far end.
    FTel->MakeCall(2001, QStringLiteral("556"));
    ASSERT_TRUE(WaitFor(QStringLiteral("ringbackDetected"), 2));
    const tapi::HCALL second = FPbx->LastCall();
    FPbx->FarEndAnswers(second);
    ASSERT_TRUE(WaitFor(QStringLiteral("callConnected"), 2));
    FPbx->FarEndHangsUp(second);
    ASSERT_TRUE(WaitFor(QStringLiteral("callDropped"), 2));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineDeallocateCall"), 2));
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    EXPECT_EQ(FServer.Count(QStringLiteral("callDropped")), 2);
}

TEST_F(EndToEnd, DtmfRunsArePausedOnTheClockAndNeverLogged)
{
    StartAndOpen();
    OutgoingConnected();
    // '#' and '*' keep the run from turning up by chance inside a key or a number in the log.
    FTel->SendDtmf(2000, QStringLiteral("9#7*31,,2"));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineGenerateDigits")));
    EXPECT_TRUE(FPbx->Requests().back().Args.contains(QStringLiteral("9#7*31")))
        << FPbx->Requests().back().Args.join(',').toStdString();
    // The second run waits for two pauses of 500 ms on the clock (the controller does nothing
    // else meanwhile).
    FClock.advance(900);
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineGenerateDigits")), 1);
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(20);
        return FPbx->CountRequests(QStringLiteral("lineGenerateDigits")) == 2;
    }));
    // The switch takes its time per digit.
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(20);
        return FServer.Count(QStringLiteral("dtmfSent")) >= 2;
    })) << "one per run";
    EXPECT_EQ(FServer.Count(QStringLiteral("dtmfSent")), 2);

    // A masked code, and a leading comma that pauses first.
    TMaskingAgent agent;
    SetRequestAgentUser(&agent);
    FTel->SendDtmf(2000, QStringLiteral(",5"), 0x5A);
    FClock.advance(100);
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineGenerateDigits")), 2);
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(20);
        return FPbx->CountRequests(QStringLiteral("lineGenerateDigits")) == 3;
    }));
    SetRequestAgentUser(nullptr);
    EXPECT_TRUE(FPbx->Requests().back().Args.contains(QStringLiteral("5"))) << FPbx->Requests().back().Args.join(',').toStdString();
    FTel->Unregister(QStringLiteral("done"));
    WaitForStop();
    ReapTelephony();
    FMaster.reset();
    QString all;
    for (const QString& name : QDir(FLogs.path()).entryList(QDir::Files)) {
        QFile f(FLogs.path(name));
        if (f.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(f.readAll());
    }
    EXPECT_FALSE(all.isEmpty()) << "the telephony log went to files";
    const qsizetype at = all.indexOf(QStringLiteral("9#7*31"));
    EXPECT_EQ(at, -1) << "digits never reach the log: " << all.mid(std::max<qsizetype>(0, at - 200), 300).toStdString();
}

TEST_F(EndToEnd, ServerUnregisterDuringACallEndsEverything)
{
    StartAndOpen();
    OutgoingConnected();
    const std::size_t before = FServer.Received().size();
    FTel->Unregister(QStringLiteral("shutdown"));
    ASSERT_TRUE(ixotest::waitFor([] { return FSMCallController() == nullptr; }));
    EXPECT_TRUE(FPbx->IsLineOpen()) << "the line closes only after the driver's pause";
    EXPECT_TRUE(TelephonyStopping()) << "and the stop is under way until then";
    WaitForStop();
    EXPECT_FALSE(FPbx->IsLineOpen());
    EXPECT_EQ(tel::GlobalCallList(), nullptr);
    ReapTelephony();
    QStringList after;
    const auto all = FServer.Received();
    for (std::size_t i = before; i < all.size(); ++i)
        if (all[i].Identifier != QLatin1StringView("keepAlive"))
            after << all[i].Identifier;
    EXPECT_EQ(after, QStringList()) << "nothing more is sent";
}

TEST_F(EndToEnd, LineOutOfServiceUnregistersAndStops)
{
    StartAndOpen();
    FPbx->LineDevState(0x88);
    FPbx->LineDevState(0x400);
    ASSERT_TRUE(FPbx->WaitUntilDrained());
    FPbx->LineDevState(0x80);
    ASSERT_TRUE(WaitFor(QStringLiteral("unregister")));
    WaitForStop();
    ASSERT_TRUE(FServer.WaitForDisconnect());
    EXPECT_EQ(FServer.Count(QStringLiteral("unregister")), 1) << "0x88 and 0x400 are only logged";
}

TEST_F(EndToEnd, ServerClosingTheSocketStopsWithACallUp)
{
    StartAndOpen();
    OutgoingConnected();
    FServer.Drop();
    WaitForStop();
    EXPECT_FALSE(FPbx->IsLineOpen());
}

TEST_F(EndToEnd, WithheldContactIdUnregistersAfterTheReplyBox)
{
    auto settings = FTel->Settings();
    settings.WithholdContactIds = true;
    FTel->SetSettings(settings);
    StartAndOpen();
    tapi::TSimOffer offer;
    offer.CallerId = QStringLiteral("0461234");
    FPbx->OfferCall(offer);
    ASSERT_TRUE(WaitFor(QStringLiteral("createContactId")));
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(200);
        return FServer.Count(QStringLiteral("unregister")) == 1;
    }, 20s));
    WaitForStop();
    EXPECT_EQ(FServer.Count(QStringLiteral("ringingDetected")), 0);
}

} // namespace TelephonyEndToEndTestFile
