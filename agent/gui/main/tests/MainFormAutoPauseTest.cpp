// The automatic pause after an unanswered contact: only a whole positive number of seconds counts
// down; a negative one or one that is no number leaves the agent paused, on the real agent
// against the simulated contact-centre server.
#include "agent/gui/main/tests/MainFormHarness.h"

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormAutoPauseTestFile {

using namespace mainformtest;

namespace {

struct PauseRow {
    const char* Name;
    const char* Seconds; // "paus_time_noansw"
};
void PrintTo(const PauseRow& R, std::ostream* Os) { *Os << R.Name; }

class MainFormAutoPause : public MainFormHarness, public ::testing::WithParamInterface<PauseRow> {};

TEST_P(MainFormAutoPause, StaysPausedWithoutACountdown)
{
    Frm->ClientConfigs = {{"paus_time_noansw", QLatin1String(GetParam().Seconds)}};
    Start();
    ASSERT_TRUE(Frm->Initialized());
    Server.Send(State("paused", "activateAgent", "paused", false, "noAnswer"));
    ASSERT_TRUE(waitFor([this] { return Frm->StatusText().startsWith(QLatin1String("Paused")); }));
    EXPECT_FALSE(Frm->Timer("PauseTimer")->isActive());
    EXPECT_TRUE(Frm->Timer("AgentStatusTimer")->isActive()) << "the clock counts the pause up instead";
    Clock.advance(1000);
    Frm->RunTimer("AgentStatusTimer");
    EXPECT_TRUE(Frm->StatusText().endsWith(QLatin1String("00:01"))) << Frm->StatusText().toStdString();
    EXPECT_EQ(Server.Count(QStringLiteral("activateAgent")), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, MainFormAutoPause,
                         ::testing::Values(PauseRow{"Negative", "-20"}, PauseRow{"NotANumber", "abc"},
                                           PauseRow{"Empty", ""}),
                         [](const ::testing::TestParamInfo<PauseRow>& I) { return std::string(I.param.Name); });

} // namespace

} // namespace MainFormAutoPauseTestFile
