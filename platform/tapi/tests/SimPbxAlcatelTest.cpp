// The simulated Alcatel third-party switch: the recall of a held call whose consultation ended,
// and the conference made by completing a transfer in conference mode.

#include "platform/tapi/SimPbx.h"
#include "platform/tapi/TapiProvider.h"

#include "testsupport/FakeClock.h"

#include <gtest/gtest.h>

#include <vector>

// This file's own names, apart from those of the test files compiled with it.
namespace SimPbxAlcatelTestFile {

using namespace tapi;

namespace
{

class AlcatelPbxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProvider(pbx);
        ASSERT_TRUE(pbx->SetProfile(QStringLiteral("Alcatel 3:rd party")));
        LINEINITIALIZEEXPARAMS params{};
        params.dwTotalSize = sizeof(params);
        params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
        DWORD devices = 0;
        DWORD version = 0;
        ASSERT_EQ(lineInitializeExA(&app, nullptr, nullptr, "test", &devices, &version, &params), 0);
        ASSERT_EQ(lineOpen(app, 0, &line, version, 0, 77, LINECALLPRIVILEGE_OWNER,
                           LINEMEDIAMODE_INTERACTIVEVOICE, nullptr),
                  0);
    }
    void TearDown() override { InstallProvider(nullptr); }

    // The call states that are due, as (call, state) pairs.
    std::vector<std::pair<HCALL, DWORD>> States()
    {
        std::vector<std::pair<HCALL, DWORD>> states;
        LINEMESSAGE m{};
        while (lineGetMessage(app, &m, 0) == 0)
            if (m.dwMessageID == LINE_CALLSTATE)
                states.emplace_back(HCALL(m.hDevice), m.dwParam1);
        return states;
    }
    // A connected first call and a consultation call reaching its far end, the first call held.
    std::pair<HCALL, HCALL> Inquiry()
    {
        const HCALL first = pbx->OfferCall();
        pbx->SetCallState(first, LINECALLSTATE_CONNECTED);
        HCALL consult = 0;
        EXPECT_GT(lineSetupTransfer(first, &consult, nullptr), 0);
        States();
        EXPECT_GT(lineDial(consult, "2002", 0), 0);
        pbx->FarEndAnswers(consult);
        States();
        return {first, consult};
    }

    ixotest::FakeClock clock{500};
    std::shared_ptr<TSimPbxProvider> pbx = std::make_shared<TSimPbxProvider>(clock);
    HLINEAPP app = 0;
    HLINE line = 0;
};

// The consultation ends by either side: the held call rings back after the recall time, unhold is
// refused then and an answer reconnects it.
TEST_F(AlcatelPbxTest, AHeldCallRingsBackWhenItsConsultationEnds)
{
    for (bool farEnd : {true, false}) {
        SCOPED_TRACE(farEnd ? "far end hangs up" : "agent drops");
        const auto [first, consult] = Inquiry();
        if (farEnd)
            pbx->FarEndHangsUp(consult);
        else
            ASSERT_GT(lineDrop(consult, nullptr, 0), 0);
        const auto ended = States();
        ASSERT_FALSE(ended.empty());
        EXPECT_EQ(ended.back(), std::make_pair(consult, DWORD(LINECALLSTATE_IDLE)));
        clock.advance(999);
        EXPECT_TRUE(States().empty());
        clock.advance(1);
        EXPECT_EQ(States(), (std::vector<std::pair<HCALL, DWORD>>{{first, LINECALLSTATE_OFFERING}}));
        EXPECT_EQ(lineUnhold(first), LINEERR_INVALCALLSTATE);
        ASSERT_GT(lineAnswer(first, nullptr, 0), 0);
        EXPECT_EQ(States(), (std::vector<std::pair<HCALL, DWORD>>{{first, LINECALLSTATE_CONNECTED}}));
        ASSERT_GT(lineDrop(first, nullptr, 0), 0);
        States();
    }
}

TEST_F(AlcatelPbxTest, AConferenceByCompletingTheTransferReportsHoldPendingConferenceFirst)
{
    const auto [first, consult] = Inquiry();
    HCALL conference = 0;
    ASSERT_GT(lineCompleteTransfer(first, consult, &conference, LINETRANSFERMODE_CONFERENCE), 0);
    const auto states = States(); // the conference call's handle comes with the reply
    EXPECT_EQ(states, (std::vector<std::pair<HCALL, DWORD>>{{conference, LINECALLSTATE_ONHOLDPENDCONF},
                                                            {first, LINECALLSTATE_CONFERENCED},
                                                            {consult, LINECALLSTATE_CONFERENCED},
                                                            {conference, LINECALLSTATE_CONNECTED}}));
    // A transfer ends both calls and recalls nothing.
    const auto [held, other] = Inquiry();
    ASSERT_GT(lineCompleteTransfer(held, other, nullptr, LINETRANSFERMODE_TRANSFER), 0);
    States();
    clock.advance(5000);
    EXPECT_TRUE(States().empty());
    EXPECT_EQ(pbx->CallState(held), DWORD(LINECALLSTATE_IDLE));
}

} // namespace

} // namespace SimPbxAlcatelTestFile
