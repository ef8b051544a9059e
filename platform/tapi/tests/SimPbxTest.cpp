// The TAPI stand-in: the null provider, and the simulated PBX's structures, policies, profiles,
// message timing on its clock, and status messages.

#include "platform/tapi/SimPbx.h"
#include "platform/tapi/TapiProvider.h"

#include "testsupport/FakeClock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tapi;

namespace {

class SimPbxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallProvider(pbx);
        LINEINITIALIZEEXPARAMS params{};
        params.dwTotalSize = sizeof(params);
        params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
        ASSERT_EQ(lineInitializeExA(&app, nullptr, nullptr, "test", &devices, &version, &params), 0);
        event = params.hEvent;
        ASSERT_EQ(lineOpen(app, 0, &line, version, 0, 77, LINECALLPRIVILEGE_OWNER,
                           LINEMEDIAMODE_INTERACTIVEVOICE, nullptr), 0);
    }
    void TearDown() override { InstallProvider(nullptr); }

    // The next message, or one with dwMessageID 0xFFFF when none is due.
    LINEMESSAGE Next()
    {
        LINEMESSAGE m{};
        if (lineGetMessage(app, &m, 0) != 0)
            m.dwMessageID = 0xFFFF;
        return m;
    }

    ixotest::FakeClock clock{500};
    std::shared_ptr<TSimPbxProvider> pbx = std::make_shared<TSimPbxProvider>(clock);
    HLINEAPP app = 0;
    HLINE line = 0;
    DWORD devices = 0;
    DWORD version = 0;
    HANDLE event = nullptr;
};

TEST(NullProvider, InitialisesWithoutDevices)
{
    InstallProvider(nullptr);
    HLINEAPP app = 0;
    DWORD devices = 9, version = 0;
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = sizeof(params);
    params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
    ASSERT_EQ(lineInitializeExA(&app, nullptr, nullptr, "x", &devices, &version, &params), 0);
    EXPECT_EQ(devices, 0u);
    EXPECT_EQ(WaitForSingleObject(params.hEvent, 1), WAIT_TIMEOUT);
    HLINE line = 0;
    EXPECT_EQ(lineOpen(app, 0, &line, version, 0, 0, 4, 4, nullptr), LINEERR_BADDEVICEID);
    EXPECT_EQ(lineAnswer(1, nullptr, 0), LINEERR_INVALCALLHANDLE);
    EXPECT_EQ(WaitForSingleObject(nullptr, 1), WAIT_FAILED);
}

TEST_F(SimPbxTest, VariableStructuresTellWhatTheyNeed)
{
    std::vector<std::uint64_t> small(sizeof(LINEDEVCAPS) / 8 + 1);
    auto* caps = reinterpret_cast<LINEDEVCAPS*>(small.data());
    caps->dwTotalSize = sizeof(LINEDEVCAPS);
    ASSERT_EQ(lineGetDevCaps(app, 0, version, 0, caps), 0);
    EXPECT_GT(caps->dwNeededSize, caps->dwTotalSize);
    EXPECT_EQ(caps->dwProviderInfoSize, 0u);
    EXPECT_EQ(caps->dwNumAddresses, 1u);

    std::vector<std::uint64_t> big(caps->dwNeededSize / 8 + 1);
    auto* full = reinterpret_cast<LINEDEVCAPS*>(big.data());
    full->dwTotalSize = caps->dwNeededSize;
    ASSERT_EQ(lineGetDevCaps(app, 0, version, 0, full), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(full) + full->dwProviderInfoOffset,
                 "Simulated PBX Service Provider");

    LINEDEVCAPS tiny{};
    tiny.dwTotalSize = 8;
    EXPECT_EQ(lineGetDevCaps(app, 0, version, 0, &tiny), LINEERR_STRUCTURETOOSMALL);
    EXPECT_EQ(lineGetDevCaps(app, 0, 0, 0, full), LINEERR_INCOMPATIBLEAPIVERSION);
    EXPECT_EQ(lineGetDevCaps(app, 5, version, 0, full), LINEERR_BADDEVICEID);
}

TEST_F(SimPbxTest, PoliciesDecideTheReply)
{
    const HCALL call = pbx->OfferCall({QString(), QString(), TCallerIdDelivery::Notice, 0, 0});
    EXPECT_EQ(Next().dwParam1, LINECALLSTATE_OFFERING);

    pbx->SetPolicy(QStringLiteral("lineAnswer"), {TSimPolicyKind::ImmediateError, LINEERR_INVALCALLSTATE});
    EXPECT_EQ(lineAnswer(call, nullptr, 0), LINEERR_INVALCALLSTATE);

    pbx->SetPolicy(QStringLiteral("lineAnswer"), {TSimPolicyKind::NoReply, 0});
    EXPECT_GT(lineAnswer(call, nullptr, 0), 0);
    EXPECT_EQ(Next().dwMessageID, 0xFFFFu);

    pbx->SetPolicy(QStringLiteral("lineAnswer"), {TSimPolicyKind::AsyncError, LINEERR_RESOURCEUNAVAIL});
    LONG id = lineAnswer(call, nullptr, 0);
    LINEMESSAGE m = Next();
    EXPECT_EQ(m.dwMessageID, LINE_REPLY);
    EXPECT_EQ(m.dwParam1, DWORD(id));
    EXPECT_EQ(LONG(m.dwParam2), LINEERR_RESOURCEUNAVAIL);
    EXPECT_EQ(m.dwCallbackInstance, 77u);
    EXPECT_EQ(Next().dwMessageID, 0xFFFFu) << "no call states after a refused request";

    pbx->ClearPolicies();
    id = lineAnswer(call, nullptr, 0);
    m = Next();
    EXPECT_EQ(m.dwMessageID, LINE_REPLY);
    EXPECT_EQ(m.dwParam2, 0u);
    m = Next();
    EXPECT_EQ(m.dwMessageID, LINE_CALLSTATE);
    EXPECT_EQ(m.hDevice, call);
    EXPECT_EQ(m.dwParam1, LINECALLSTATE_CONNECTED);
    EXPECT_EQ(pbx->CallState(call), LINECALLSTATE_CONNECTED);
    EXPECT_EQ(lineAnswer(0x1234, nullptr, 0), LINEERR_INVALCALLHANDLE);
    EXPECT_EQ(pbx->CountRequests(QStringLiteral("lineAnswer")), 5);
}

TEST_F(SimPbxTest, NewCallHandlesArriveWithTheReply)
{
    HCALL call = 0;
    const LONG id = lineMakeCall(line, &call, "5551234", 0, nullptr);
    ASSERT_GT(id, 0);
    EXPECT_EQ(call, 0u) << "written when the request completes";
    const LINEMESSAGE reply = Next();
    EXPECT_EQ(reply.dwMessageID, LINE_REPLY);
    EXPECT_NE(call, 0u);
    EXPECT_EQ(reply.dwParam3, call);
    EXPECT_EQ(Next().dwParam1, LINECALLSTATE_DIALING);
    EXPECT_EQ(Next().dwParam1, LINECALLSTATE_RINGBACK);
}

TEST_F(SimPbxTest, ProfilesFromJsonTimeTheirStepsOnTheClock)
{
    QString error;
    auto profile = TPbxProfile::FromJson(R"({"name": "Test switch", "sequences": {
        "lineHold": [{"state": "ONHOLD", "delayMs": 100}, {"reply": true, "delayMs": 200}],
        "farEndBusy": [{"state": "BUSY", "mode": "TRUNK"}]}})", &error);
    ASSERT_TRUE(profile.has_value()) << error.toStdString();
    RegisterPbxProfile(*profile);
    EXPECT_TRUE(PbxProfileNames().contains(QStringLiteral("Test switch")));
    ASSERT_TRUE(pbx->SetProfile(QStringLiteral("Test switch")));
    EXPECT_FALSE(pbx->SetProfile(QStringLiteral("No such switch")));

    const HCALL call = pbx->OfferCall({QStringLiteral("1"), QString(), TCallerIdDelivery::Notice, 0, 0});
    EXPECT_EQ(Next().dwMessageID, LINE_CALLINFO) << "the profile has no offering sequence";
    const LONG id = lineHold(call);
    EXPECT_EQ(WaitForSingleObject(event, 5), WAIT_TIMEOUT);
    clock.advance(100);
    EXPECT_EQ(WaitForSingleObject(event, 5), WAIT_OBJECT_0);
    EXPECT_EQ(Next().dwParam1, LINECALLSTATE_ONHOLD);
    EXPECT_EQ(Next().dwMessageID, 0xFFFFu);
    clock.advance(100);
    const LINEMESSAGE reply = Next();
    EXPECT_EQ(reply.dwMessageID, LINE_REPLY);
    EXPECT_EQ(reply.dwParam1, DWORD(id));

    pbx->FarEndBusy(call);
    const LINEMESSAGE busy = Next();
    EXPECT_EQ(busy.dwParam1, LINECALLSTATE_BUSY);
    EXPECT_EQ(busy.dwParam2, LINEBUSYMODE_TRUNK);

    const char* bad[] = {"[]", R"({"sequences": {}})", R"({"name": "x", "sequences": {"a": [{"state": "NOPE"}]}})",
                         R"({"name": "x", "sequences": {"a": [{"role": "other", "reply": true}]}})",
                         R"({"name": "x", "sequences": {"a": [{}]}})"};
    for (const char* json : bad) {
        EXPECT_FALSE(TPbxProfile::FromJson(json, &error).has_value()) << json;
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(SimPbxTest, DeviceStatesOnlyAsAskedForAndCallerIdInTheCallInformation)
{
    pbx->LineOutOfService();
    EXPECT_EQ(Next().dwMessageID, 0xFFFFu) << "not asked for yet";
    ASSERT_EQ(lineSetStatusMessages(line, LINEDEVSTATE_OUTOFSERVICE, 0), 0);
    pbx->LineOutOfService();
    const LINEMESSAGE m = Next();
    EXPECT_EQ(m.dwMessageID, LINE_LINEDEVSTATE);
    EXPECT_EQ(m.dwParam1, LINEDEVSTATE_OUTOFSERVICE);
    std::vector<std::uint64_t> mem(64);
    auto* status = reinterpret_cast<LINEDEVSTATUS*>(mem.data());
    status->dwTotalSize = 512;
    ASSERT_EQ(lineGetLineDevStatus(line, status), 0);
    EXPECT_EQ(status->dwDevStatusFlags, 0u);

    const HCALL call = pbx->OfferCall({QStringLiteral("0701"), QStringLiteral("Anna"), TCallerIdDelivery::Later, 0, 0});
    std::vector<std::uint64_t> infoMem(128);
    auto* info = reinterpret_cast<LINECALLINFO*>(infoMem.data());
    info->dwTotalSize = 1024;
    ASSERT_EQ(lineGetCallInfo(call, info), 0);
    EXPECT_EQ(info->dwCallerIDSize, 0u);
    EXPECT_EQ(info->dwCallerIDFlags, LINECALLPARTYID_UNKNOWN);
    pbx->DeliverCallerId(call, QStringLiteral("0701"));
    ASSERT_EQ(lineGetCallInfo(call, info), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(info) + info->dwCallerIDOffset, "0701");
    EXPECT_EQ(info->dwCallerIDSize, 5u);
}

} // namespace
