// The simulated dApc switch: ownership by privilege and media mode, the held call reconnected by
// the switch, the consultation drop refused while dialling, and the dial-tone time-out.

#include "platform/tapi/SimPbx.h"
#include "platform/tapi/TapiProvider.h"

#include "testsupport/FakeClock.h"

#include <gtest/gtest.h>

#include <vector>

// This file's own names, apart from those of the test files compiled with it.
namespace SimPbxdApcTestFile {

using namespace tapi;

namespace
{

using TStates = std::vector<std::pair<HCALL, DWORD>>;

class DapcPbxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProvider(pbx);
        ASSERT_TRUE(pbx->SetProfile(QStringLiteral("dApc")));
        LINEINITIALIZEEXPARAMS params{};
        params.dwTotalSize = sizeof(params);
        params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
        DWORD devices = 0;
        ASSERT_EQ(lineInitializeExA(&app, nullptr, nullptr, "test", &devices, &version, &params), 0);
    }
    void TearDown() override { InstallProvider(nullptr); }
    void Open(DWORD Privileges, DWORD MediaModes)
    {
        ASSERT_EQ(lineOpen(app, 0, &line, version, 0, 77, Privileges, MediaModes, nullptr), 0);
    }

    // The call states that are due, as (call, state) pairs; the privileges they carried.
    TStates States(std::vector<DWORD>* Privileges = nullptr)
    {
        TStates states;
        LINEMESSAGE m{};
        while (lineGetMessage(app, &m, 0) == 0)
            if (m.dwMessageID == LINE_CALLSTATE) {
                states.emplace_back(HCALL(m.hDevice), m.dwParam1);
                if (Privileges)
                    Privileges->push_back(m.dwParam3);
            }
        return states;
    }
    // A connected first call and a consultation call at dial tone, the first call held.
    std::pair<HCALL, HCALL> Consultation()
    {
        const HCALL first = pbx->OfferCall();
        EXPECT_GT(lineAnswer(first, nullptr, 0), 0);
        HCALL consult = 0;
        EXPECT_GT(lineSetupTransfer(first, &consult, nullptr), 0);
        States();
        return {first, consult};
    }

    ixotest::FakeClock clock{500};
    std::shared_ptr<TSimPbxProvider> pbx = std::make_shared<TSimPbxProvider>(clock);
    HLINEAPP app = 0;
    HLINE line = 0;
    DWORD version = 0;
};

} // namespace

// Opened (6, 6) the line owns an offered call (media mode UNKNOWN) and monitors another
// application's call, whose requests it may not make; opened (4, 4) it hears neither.
TEST_F(DapcPbxTest, OwnershipGoesByPrivilegeAndMediaMode)
{
    Open(LINECALLPRIVILEGE_OWNER | LINECALLPRIVILEGE_MONITOR, LINEMEDIAMODE_UNKNOWN | LINEMEDIAMODE_INTERACTIVEVOICE);
    const HCALL offered = pbx->OfferCall();
    std::vector<DWORD> privileges;
    EXPECT_EQ(States(&privileges), (TStates{{offered, LINECALLSTATE_OFFERING}}));
    EXPECT_EQ(privileges, std::vector<DWORD>{LINECALLPRIVILEGE_OWNER});
    LINECALLINFO info{};
    info.dwTotalSize = sizeof(info);
    ASSERT_EQ(lineGetCallInfo(offered, &info), 0);
    EXPECT_EQ(info.dwMediaMode, DWORD(LINEMEDIAMODE_UNKNOWN));
    EXPECT_GT(lineAnswer(offered, nullptr, 0), 0);

    const HCALL other = pbx->CallOfOtherApp();
    privileges.clear();
    EXPECT_EQ(States(&privileges), (TStates{{offered, LINECALLSTATE_CONNECTED},
                                           {other, LINECALLSTATE_DIALTONE},
                                           {other, LINECALLSTATE_DIALING}}));
    EXPECT_EQ(privileges, (std::vector<DWORD>{0, LINECALLPRIVILEGE_MONITOR, LINECALLPRIVILEGE_MONITOR}));
    EXPECT_EQ(lineDrop(other, nullptr, 0), LINEERR_NOTOWNER);
    EXPECT_GT(lineDrop(offered, nullptr, 0), 0);
}

TEST_F(DapcPbxTest, ALineOpenedAsOtherProvidersOpenHearsNeitherCall)
{
    Open(LINECALLPRIVILEGE_OWNER, LINEMEDIAMODE_INTERACTIVEVOICE);
    pbx->OfferCall();
    pbx->CallOfOtherApp();
    EXPECT_TRUE(States().empty());
}

// Whichever side ends the consultation, the held call comes back by itself: unhold is refused.
TEST_F(DapcPbxTest, TheHeldCallReconnectsWhenItsConsultationEnds)
{
    Open(6, 6);
    for (bool farEnd : {true, false}) {
        SCOPED_TRACE(farEnd ? "far end hangs up" : "agent drops");
        const auto [first, consult] = Consultation();
        ASSERT_GT(lineDial(consult, "2002", 0), 0);
        pbx->FarEndAnswers(consult);
        States();
        if (farEnd)
            pbx->FarEndHangsUp(consult);
        else
            ASSERT_GT(lineDrop(consult, nullptr, 0), 0);
        const auto ended = States();
        ASSERT_GE(ended.size(), 2u);
        EXPECT_EQ(TStates(ended.end() - 2, ended.end()),
                  (TStates{{consult, LINECALLSTATE_IDLE}, {first, LINECALLSTATE_CONNECTED}}));
        EXPECT_EQ(lineUnhold(first), LINEERR_INVALCALLSTATE);
        ASSERT_GT(lineDrop(first, nullptr, 0), 0);
        States();
    }
}

// The consultation's drop is refused until the far end is reached; one left at dial tone gets
// BUSY at the time-out, and a dialled one does not.
TEST_F(DapcPbxTest, AConsultationIsNotDroppedWhileDiallingAndTimesOutAtDialTone)
{
    Open(6, 6);
    auto [first, consult] = Consultation();
    EXPECT_EQ(lineDrop(consult, nullptr, 0), LINEERR_INVALCALLSTATE);
    clock.advance(9999);
    EXPECT_TRUE(States().empty());
    clock.advance(1);
    EXPECT_EQ(States(), (TStates{{consult, LINECALLSTATE_BUSY}}));
    ASSERT_GT(lineDrop(consult, nullptr, 0), 0);
    EXPECT_EQ(States().back(), std::make_pair(first, DWORD(LINECALLSTATE_CONNECTED)));
    ASSERT_GT(lineDrop(first, nullptr, 0), 0);
    States();

    std::tie(first, consult) = Consultation();
    for (DWORD dialling : {LINECALLSTATE_DIALING, LINECALLSTATE_PROCEEDING}) {
        pbx->SetCallState(consult, dialling);
        States();
        EXPECT_EQ(lineDrop(consult, nullptr, 0), LINEERR_INVALCALLSTATE);
    }
    clock.advance(20000);
    EXPECT_TRUE(States().empty());
    pbx->SetCallState(consult, LINECALLSTATE_RINGBACK);
    States();
    EXPECT_GT(lineDrop(consult, nullptr, 0), 0);
}

} // namespace SimPbxdApcTestFile
