// The main window's reading of the session: a pause's automatic log-out delay (presence first,
// else the configured delay by reason) and the client settings as the start-up logs them.
#include "agent/gui/main/ClientSettingsTextU.h"
#include "agent/gui/main/MainForm.h"

#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/model/AttendantMessageU.h"

#include <gtest/gtest.h>

#include <ostream>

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

TEST(ClientSettingsText, ListsTheSettingsInOrderWithRightsAndDefaults)
{
    TAgentJournal j;
    FakeQxAgentUser u(j);
    u.Settings = {{"acc_call_inc_q", "on"}, {"acc_delay_ciq", "5"}, {"flash_tl", "on"}, {"paus_time_noansw", "20"},
                  {"pref_terminal", "softphone"}, {"tray_q_info", "on"}, {"deact_on_end", "on"}};
    u.Functions = {QStringLiteral("callOutPush")};
    const QString t = clientsettings::GetAllSettingsAsString(u);
    ASSERT_TRUE(t.startsWith("All client settings:\r\n\t")) << t.toStdString();
    const QStringList lines = t.split(QStringLiteral("\r\n\t"));
    auto has = [&](const char* Line) { return lines.contains(QString::fromUtf8(Line)); };
    EXPECT_TRUE(has("Incoming call, queue etc. (cbAccCallIncQ.Checked) = true, "));
    EXPECT_TRUE(has("Incoming call, waiting list (cbAccCallIncWl.Checked) = false, "));
    // The first row has no right to check: nine rows tell whether the agent may use theirs.
    EXPECT_EQ(t.count(QStringLiteral(".Enabled) = ")), 9);
    EXPECT_TRUE(has("Callback, queue (cbAccCallOutQ.Enabled) = true, "));
    EXPECT_TRUE(has("Chat, queue (cbAccChatIncQ.Enabled) = false, "));
    EXPECT_TRUE(has("acc_delay_ciq (udDelayCallIncQ.Position) = 5, "));
    EXPECT_TRUE(has("Flashing button (cbFlash.Checked) = true, "));
    EXPECT_TRUE(has("pref_terminal (cbPreferredTerminal.Text) = softphone, "));
    // A stored pause counts; an empty one is 30 seconds switched off.
    EXPECT_TRUE(has("On non-answered contact after (cbAutoPauseNoAnsw.Checked) = true, "));
    EXPECT_TRUE(has("On non-answered contact after (udAutoPauseNoAnsw.Position) = 20, "));
    EXPECT_TRUE(has("On other errors after (cbAutoPauseDelfai.Checked) = false, "));
    EXPECT_TRUE(has("On other errors after (udAutoPauseDelfai.Position) = -30, "));
    EXPECT_TRUE(has("on ending a contact (rbOnEnd.Checked) = true, "));
    EXPECT_TRUE(has("on accepting a contact (rbOnAccept.Checked) = false, "));
    EXPECT_TRUE(lines.last() == QStringLiteral("tray_q_info_flsh (cbTrayQInfoFlash.Checked) = false, "));
    EXPECT_TRUE(has("tray_q_info (dgbTrayQInfo.Checked) = true, "));
    // Order: the flags, the rights, the delays, then the rest.
    EXPECT_LT(t.indexOf("cbAccChatIncWl.Checked"), t.indexOf("cbAccCallIncWl.Enabled"));
    EXPECT_LT(t.indexOf("cbAccChatIncWl.Enabled"), t.indexOf("udDelayCallIncQ.Position"));
    EXPECT_LT(t.indexOf("udDelayChatIncWl.Position"), t.indexOf("cbAutoActivate.Checked"));
}

} // namespace
