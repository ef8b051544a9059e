// Every PBX type the module runs, one table: each provider record drives the same scenarios end
// to end (line, a call in, a call out, hold, digits, two calls, the stop with two calls up) and
// says where the types differ. The other telephony families add their records.

#include "agent/telephony/tests/EndToEndHarness.h"

// This file's own names, apart from those of the test files compiled with it.
namespace PbxTypesEndToEndTestFile {

namespace {

using namespace endtoend;

struct TPbxRecord {
    const char* Provider; // as the registry names it, a note in parentheses
    const char* Profile;
    bool AlternateRefused; // 11003 notSupported "alternateCalls", no request at the PBX
    const char* AlternateRequest; // the request an alternate makes at the PBX
    // "dtmfSent" a digit run gives: the switch's end of the digits, or the machine's reply to the
    // request; Communication Server 1000 gives both (its reply after the wait, and the end).
    int DtmfSentPerRun;
    // The request that makes the inquiry's call, and the DN the line tells at connect.
    const char* InquiryRequest = "lineDial";
    const char* DnAtConnect = "";
    // "muteCall" on one call: 11003 notSupported, no request at the PBX.
    bool MuteRefused = false;
    // Start-up waits on the clock before it asks for the device (the test moves the clock).
    bool StartupWaits = false;
};

void PrintTo(const TPbxRecord& R, std::ostream* Os)
{
    *Os << R.Provider;
}

const std::vector<TPbxRecord>& Records()
{
    static const std::vector<TPbxRecord> records = {
        {"Meridian 1:st party MCA (site A)", "Meridian 1:st party", false, "lineSwapHold", 1},
        {"Meridian 1:st party (site A)", "Meridian 1:st party", false, "lineSwapHold", 1},
        {"Meridian 1:st party CTIA (site B)", "Meridian 1:st party CTIA", false, "lineHold", 1},
        {"Meridian 3:rd party (site C)", "Meridian 3:rd party", true, "", 1},
        {"Communication Server 1000 (site D)", "Communication Server 1000", true, "", 2},
        {"MD110 1:st party (site E)", "MD110 1:st party", false, "lineSwapHold", 1, "lineMakeCall", "1000"},
        {"MD110 3:rd party (site F)", "MD110 3:rd party", false, "lineSwapHold", 1, "lineMakeCall", ""},
        {"Alcatel 3:rd party (site G)", "Alcatel 3:rd party", false, "lineSwapHold", 1},
        {"dApc (site H)", "dApc", false, "lineSwapHold", 1},
        {"MD110 Mobile Extension (site J)", "MD110 Mobile Extension", false, "lineSwapHold", 1, "lineDial", "", true},
        {"Cisco IP (site Cisco)", "Cisco IP", false, "lineHold", 1, "lineMakeCall", ""},
        {"Centrex 1:st party (site K)", "Centrex 1:st party", false, "lineSwapHold", 1, "lineMakeCall", "1000", false, true},
    };
    return records;
}

class PbxTypes : public EndToEnd, public ::testing::WithParamInterface<TPbxRecord> {
public:
    QString Provider() const override { return QString::fromLatin1(GetParam().Provider); }
    QString Profile() const override { return QString::fromLatin1(GetParam().Profile); }
    bool StartupWaitsOnClock() const override { return GetParam().StartupWaits; }

protected:
    // Waits for the Count-th message, moving the clock (digit pauses and waits run on it).
    bool Until(const char* Identifier, int Count)
    {
        return ixotest::waitFor([&] {
            FClock.advance(20);
            return FServer.Count(QString::fromLatin1(Identifier)) >= Count;
        });
    }
};

} // namespace

TEST_P(PbxTypes, LineCallsHoldDigitsTwoCallsAndTheStop)
{
    const TPbxRecord& r = GetParam();
    StartAndOpen();
    EXPECT_EQ(FTel->DnStatus(), QStringLiteral("ok"));
    EXPECT_EQ(FTel->Dn(), QString::fromLatin1(r.DnAtConnect)) << "the DN rule of the provider";

    // A call in: one contact id, the caller's number, the caller hangs up.
    tapi::TSimOffer offer;
    offer.CallerId = QStringLiteral("0461234");
    const tapi::HCALL incoming = FPbx->OfferCall(offer);
    ASSERT_TRUE(Until("ringingDetected", 1));
    EXPECT_EQ(FServer.Count(QStringLiteral("createContactId")), 1);
    EXPECT_TRUE(Last(QStringLiteral("ringingDetected")).contains(QStringLiteral("0461234")));
    FTel->AcceptIncCall(1000);
    ASSERT_TRUE(Until("callConnected", 1));
    FPbx->FarEndHangsUp(incoming);
    ASSERT_TRUE(Until("callDropped", 1));

    // A call out: the number's dial digits only.
    FTel->MakeCall(2000, QStringLiteral("+46 (8) 555-12 34#"));
    ASSERT_TRUE(WaitForRequest(QStringLiteral("lineMakeCall")));
    EXPECT_TRUE(FPbx->Requests().back().Args.contains(QStringLiteral("4685551234#")))
        << FPbx->Requests().back().Args.join(QLatin1Char(',')).toStdString();
    FPbx->FarEndAnswers(FPbx->LastCall());
    ASSERT_TRUE(Until("callConnected", 2));

    // Hold and back (or the refusal); digits in two runs.
    FTel->MuteCall(2000);
    if (r.MuteRefused) {
        ASSERT_TRUE(Until("operationFailed", 1));
        const QString failed = Last(QStringLiteral("operationFailed"));
        EXPECT_TRUE(failed.contains(QStringLiteral("errorNum=11003")) && failed.contains(QStringLiteral("notSupported"))
                    && failed.contains(QStringLiteral("muteCall")))
            << failed.toStdString();
        EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineHold")), 0);
    } else {
        ASSERT_TRUE(Until("callMuted", 1));
        FTel->UnmuteCall(2000);
        ASSERT_TRUE(Until("callUnmuted", 1));
    }
    FTel->SendDtmf(2000, QStringLiteral("1,2"));
    // Third party answers before its driver has made the request: both are waited for.
    ASSERT_TRUE(ixotest::waitFor([&] {
        FClock.advance(20);
        return FServer.Count(QStringLiteral("dtmfSent")) >= 2 * r.DtmfSentPerRun
               && FPbx->CountRequests(QStringLiteral("lineGenerateDigits")) >= 2;
    }));
    EXPECT_EQ(FPbx->CountRequests(QStringLiteral("lineGenerateDigits")), 2);
    EXPECT_EQ(FPbx->CancelledGenerations(), 0);

    // Two calls: the inquiry, then an alternate or its refusal.
    const int made = FPbx->CountRequests(QString::fromLatin1(r.InquiryRequest));
    FTel->InitiateInquiry(2000, 2001, QStringLiteral("2002"));
    ASSERT_TRUE(WaitForRequest(QString::fromLatin1(r.InquiryRequest), made + 1));
    FPbx->FarEndAnswers(FPbx->LastCall());
    ASSERT_TRUE(Until("callConnected", 3));
    FPbx->ClearRequests();
    FTel->AlternateCalls(2001, 2000);
    if (r.AlternateRefused) {
        ASSERT_TRUE(Until("operationFailed", r.MuteRefused ? 2 : 1));
        const QString failed = Last(QStringLiteral("operationFailed"));
        EXPECT_TRUE(failed.contains(QStringLiteral("errorNum=11003")) && failed.contains(QStringLiteral("notSupported"))
                    && failed.contains(QStringLiteral("alternateCalls")))
            << failed.toStdString();
        EXPECT_EQ(FPbx->Requests().size(), 0u) << "no request at the PBX";
    } else {
        ASSERT_TRUE(Until("callsAlternated", 1));
        EXPECT_GE(FPbx->CountRequests(QString::fromLatin1(r.AlternateRequest)), 1);
    }

    // The stop with two calls up: every thread ends and the globals are cleared (TearDown waits).
    FTel->Unregister(QStringLiteral("test end"));
    WaitForStop();
    EXPECT_EQ(tel::GlobalCallList(), nullptr);
    EXPECT_EQ(FSMCallController(), nullptr);
}

TEST_P(PbxTypes, TheLineGoingOutOfServiceMidCallStopsTelephony)
{
    StartAndOpen();
    ASSERT_EQ(FTel->DnStatus(), QStringLiteral("ok"));
    OutgoingConnected();
    FPbx->LineOutOfService();
    WaitForStop();
    EXPECT_EQ(tel::GlobalCallList(), nullptr);
    EXPECT_EQ(tel::GlobalTAPIDriver(), nullptr);
    EXPECT_FALSE(FPbx->IsLineOpen());
}

INSTANTIATE_TEST_SUITE_P(Meridian, PbxTypes, ::testing::ValuesIn(Records()), [](const auto& Info) {
    std::string name;
    for (char c : std::string(Info.param.Profile))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name + std::to_string(Info.index);
});

namespace {

class Fenix : public EndToEnd {
public:
    QString Provider() const override { return QStringLiteral("Fenix 1:st party"); }
};

} // namespace

// A provider without machines here is refused before any socket opens.
TEST_F(Fenix, IsRefusedBeforeAnySocket)
{
    QString endPoint, result;
    bool light = false;
    int port = 0;
    StartTelephony(QStringLiteral("wp1"), kConnection, endPoint, result, light, port);
    EXPECT_EQ(result, QStringLiteral("notSupportedTapiServiceProvider"));
    EXPECT_EQ(FServer.Connections(), 0);
    EXPECT_FALSE(FPbx->IsInitialized());
}

} // namespace PbxTypesEndToEndTestFile
