// The main window's reading of the session: a pause's automatic log-out delay (presence first,
// else the configured delay by reason).
#include "agent/gui/main/MainForm.h"

#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/model/AttendantMessageU.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormSessionTestFile {

using namespace ixotest;

namespace {

struct DelayRow {
    const char* Name;
    int Presence; // the presence's delay; -100: no presence
    const char* Reason;
    int Minutes;
};
void PrintTo(const DelayRow& R, std::ostream* Os) { *Os << R.Name; }

class LogoutDelay : public ::testing::TestWithParam<DelayRow> {};

TEST_P(LogoutDelay, PresenceFirstThenByReason)
{
    const DelayRow& r = GetParam();
    TAttendantMessageConfig config;
    config.AutomaticLogoutTimeNoAnswerMinutes = 10;
    config.AutomaticLogoutTimeDelFailedMinutes = 15;
    config.AutomaticLogoutTimeManualMinutes = 30;
    std::unique_ptr<TPresenceData> presence;
    if (r.Presence != -100)
        presence = std::make_unique<TPresenceData>(7, QStringLiteral("Lunch"), QString(), QString(), r.Presence);
    EXPECT_EQ(TMainFrm::LogoutDelayMinutes(presence.get(), &config, QLatin1String(r.Reason)), r.Minutes);
}

const DelayRow DelayRows[] = {
    {"NoAnswer", -100, "noAnswer", 10},
    {"DeliveryFailed", -100, "contactDeliveryFailed", 15},
    {"Manual", -100, "", 30},
    {"OtherReason", -100, "somethingElse", 30},
    {"PresenceTwenty", 20, "noAnswer", 20},
    {"PresenceZeroIsNone", 0, "noAnswer", 0},
    {"PresenceNegativeIsNone", -5, "", 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, LogoutDelay, ::testing::ValuesIn(DelayRows),
                         [](const ::testing::TestParamInfo<DelayRow>& I) { return std::string(I.param.Name); });

TEST(LogoutDelayNoConfig, WithoutPresenceOrConfigurationNone)
{
    EXPECT_EQ(TMainFrm::LogoutDelayMinutes(nullptr, nullptr, QStringLiteral("noAnswer")), 0);
}

} // namespace

} // namespace MainFormSessionTestFile
