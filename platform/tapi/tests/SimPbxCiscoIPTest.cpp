// The simulated Cisco IP switch: a new call holds the connected one and starts dialling, the
// transfer and conference set-ups and the swap are not there, two ordinary calls are transferred
// or joined, and a held call is transferred blind.

#include "platform/tapi/SimPbx.h"
#include "platform/tapi/TapiProvider.h"

#include "testsupport/FakeClock.h"

#include <gtest/gtest.h>

#include <vector>

// This file's own names, apart from those of the test files compiled with it.
namespace SimPbxCiscoIPTestFile {

using namespace tapi;

namespace
{

using TStates = std::vector<std::pair<HCALL, DWORD>>;

class CiscoIPPbxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProvider(pbx);
        ASSERT_TRUE(pbx->SetProfile(QStringLiteral("Cisco IP")));
        LINEINITIALIZEEXPARAMS params{};
        params.dwTotalSize = sizeof(params);
        params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
        DWORD devices = 0;
        ASSERT_EQ(lineInitializeExA(&app, nullptr, nullptr, "test", &devices, &version, &params), 0);
        ASSERT_EQ(lineOpen(app, 0, &line, version, 0, 77, LINECALLPRIVILEGE_OWNER,
                           LINEMEDIAMODE_INTERACTIVEVOICE, nullptr),
                  0);
    }
    void TearDown() override { InstallProvider(nullptr); }

    TStates States()
    {
        TStates states;
        LINEMESSAGE m{};
        while (lineGetMessage(app, &m, 0) == 0)
            if (m.dwMessageID == LINE_CALLSTATE)
                states.emplace_back(HCALL(m.hDevice), m.dwParam1);
        return states;
    }
    // A answered, then a second call made (the switch holds A) and answered by its far end.
    std::pair<HCALL, HCALL> TwoCalls()
    {
        const HCALL a = pbx->OfferCall();
        EXPECT_GT(lineAnswer(a, nullptr, 0), 0);
        States();
        HCALL b = 0;
        EXPECT_GT(lineMakeCall(line, &b, "2002", 0, nullptr), 0);
        const TStates made = States(); // the handle is written when its reply is read
        EXPECT_EQ(made, (TStates{{a, LINECALLSTATE_ONHOLD},
                                 {b, LINECALLSTATE_DIALING},
                                 {b, LINECALLSTATE_PROCEEDING},
                                 {b, LINECALLSTATE_RINGBACK}}));
        pbx->FarEndAnswers(b);
        States();
        return {a, b};
    }

    ixotest::FakeClock clock{500};
    std::shared_ptr<TSimPbxProvider> pbx = std::make_shared<TSimPbxProvider>(clock);
    HLINEAPP app = 0;
    HLINE line = 0;
    DWORD version = 0;
};

} // namespace

// A call made or started at the set dials at once (no dial tone); one made while a call is
// connected holds it first. The consultation functions are not there.
TEST_F(CiscoIPPbxTest, ANewCallHoldsTheConnectedOneAndDialsAtOnce)
{
    const auto [a, b] = TwoCalls();
    HCALL consult = 0;
    HCALL conference = 0;
    EXPECT_EQ(lineSetupTransfer(b, &consult, nullptr), LINEERR_OPERATIONUNAVAIL);
    EXPECT_EQ(lineSetupConference(b, line, &conference, &consult, 3, nullptr), LINEERR_OPERATIONUNAVAIL);
    EXPECT_EQ(lineSwapHold(b, a), LINEERR_OPERATIONUNAVAIL);
    EXPECT_EQ(pbx->CallState(a), DWORD(LINECALLSTATE_ONHOLD));

    const HCALL atSet = pbx->StartCallAtSet();
    EXPECT_EQ(States(), (TStates{{atSet, LINECALLSTATE_DIALING}}));
}

// The held call and the connected one: a transfer joins their far ends and ends both; a
// conference joins them in a new conference call.
TEST_F(CiscoIPPbxTest, TwoOrdinaryCallsAreTransferredOrJoined)
{
    {
        const auto [a, b] = TwoCalls();
        EXPECT_EQ(lineCompleteTransfer(b, a, nullptr, LINETRANSFERMODE_TRANSFER), LINEERR_INVALCALLSTATE);
        ASSERT_GT(lineCompleteTransfer(a, b, nullptr, LINETRANSFERMODE_TRANSFER), 0);
        EXPECT_EQ(States(), (TStates{{b, LINECALLSTATE_IDLE}, {a, LINECALLSTATE_IDLE}}));
        EXPECT_EQ(pbx->JoinedFarEnds().size(), 1);
    }
    const auto [a, b] = TwoCalls();
    HCALL conference = 0;
    ASSERT_GT(lineCompleteTransfer(a, b, &conference, LINETRANSFERMODE_CONFERENCE), 0);
    const TStates joined = States();
    EXPECT_EQ(joined, (TStates{{a, LINECALLSTATE_CONFERENCED},
                               {b, LINECALLSTATE_CONFERENCED},
                               {conference, LINECALLSTATE_CONNECTED}}));
}

// A held call is transferred blind; its end follows the new leg's.
TEST_F(CiscoIPPbxTest, AHeldCallIsTransferredBlind)
{
    const auto [a, b] = TwoCalls();
    ASSERT_GT(lineBlindTransfer(a, "3003", 0), 0);
    EXPECT_EQ(States(), (TStates{{a, LINECALLSTATE_IDLE}}));
    EXPECT_EQ(pbx->CallState(b), DWORD(LINECALLSTATE_CONNECTED));
}

} // namespace SimPbxCiscoIPTestFile
