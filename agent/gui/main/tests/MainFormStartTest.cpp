// The main window's start: the actions the rights, the configuration and the log level switch on,
// what the start logs and in which order, and the starts that fail, on the real agent against the
// simulated contact-centre server.
#include "agent/gui/main/tests/MainFormHarness.h"

#include "QxCommon/tests/LogCapture.h"

#include <ostream>
#include <stdexcept>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormStartTestFile {

using namespace mainformtest;

namespace {

// The window with the log level, the language check and a failing start step given by the test.
class StartMainFrm : public TestMainFrm {
public:
    using TestMainFrm::TestMainFrm;
    // Tests set this before Start(), as the start reads it to decide the log actions. "None" in
    // either letter case leaves actSaveLogFiles and actLogAgentComment disabled.
    QString LogLevel = QStringLiteral("Debug");
    bool LanguageReset = false;
    bool SoundSetupFails = false;
    QStringList Guarded; // "function: message" of every failure the window's guard caught

protected:
    QString LogLevelSetting() const override { return LogLevel; }
    bool LanguageWasReset() const override { return LanguageReset; }
    // The failing step throws before the base runs, so the exception leaves from the middle of the
    // start as it would from a real step.
    void SetUpSoundEvents() override
    {
        if (SoundSetupFails)
            throw std::runtime_error("sound scheme unreadable");
        TestMainFrm::SetUpSoundEvents();
    }
    // Records the failure first and then passes it on, so the window's usual handling still runs
    // for the tests that look at its effects.
    void ApplicationEvents1Exception(const QString& Function, const QString& Message) override
    {
        Guarded << Function + QStringLiteral(": ") + Message;
        TestMainFrm::ApplicationEvents1Exception(Function, Message);
    }
};

class MainFormStart : public MainFormHarness {
protected:
    void SetUp() override
    {
        // Win() casts Frm without a check, so the window must be a StartMainFrm. It is put in
        // place before the harness's own set-up runs.
        Frm = std::make_unique<StartMainFrm>(Clock);
        MainFormHarness::SetUp();
    }
    StartMainFrm* Win() const { return static_cast<StartMainFrm*>(Frm.get()); }
    // Tests that read the log assert Started() first. Otherwise a capture that never began would
    // look like missing log lines.
    TLogCapture Log;
};

// ---- actions by rights, configuration and log level -------------------------------------------

struct StartRow {
    const char* Name;
    const char* LogLevel;
    QStringList Rights;
    QMap<QString, QString> Configs;
    // Only the actions named in the two lists are checked; one left out of both may be in either
    // state.
    QStringList On;  // actions enabled
    QStringList Off; // actions disabled
};
void PrintTo(const StartRow& R, std::ostream* Os) { *Os << R.Name; }

class MainFormStartRights : public MainFormStart, public ::testing::WithParamInterface<StartRow> {};

// The row's values are set before Start(), which reads them. The actions are checked without a
// wait, so they must be right by the time Start() returns.
TEST_P(MainFormStartRights, SwitchTheActions)
{
    const StartRow& r = GetParam();
    Win()->LogLevel = QLatin1String(r.LogLevel);
    Frm->Rights = r.Rights;
    Frm->Configs = r.Configs;
    Start();
    ASSERT_TRUE(Frm->Initialized());
    for (const QString& a : r.On)
        EXPECT_TRUE(Frm->Action(a)->isEnabled()) << a.toStdString();
    for (const QString& a : r.Off)
        EXPECT_FALSE(Frm->Action(a)->isEnabled()) << a.toStdString();
}

// The rows come in contrasting pairs. "view:guide" is enough for the guide while "view:message" is
// not enough for sending, and twitterEnabled works with "1" but not with "true".
INSTANTIATE_TEST_SUITE_P(
    Rows, MainFormStartRights,
    ::testing::Values(
        StartRow{"LogLevelNone", "None", {}, {}, {}, {"actSaveLogFiles", "actLogAgentComment"}},
        StartRow{"LogLevelLowerCaseNone", "none", {}, {}, {}, {"actSaveLogFiles", "actLogAgentComment"}},
        StartRow{"LogLevelDebug", "Debug", {}, {}, {"actSaveLogFiles", "actLogAgentComment"}, {}},
        StartRow{"GuideByViewRight", "Debug", {"view:guide"}, {}, {"actInfoGuide"}, {"actSendMessage"}},
        StartRow{"MessageNeedsUseNotView", "Debug", {"view:message"}, {}, {}, {"actSendMessage"}},
        StartRow{"PullOutboundSchedules", "Debug", {"use:callOutPull"}, {}, {"actScheduleNewContact"}, {}},
        StartRow{"NoOutboundNoSchedule", "Debug", {}, {}, {}, {"actScheduleNewContact"}},
        StartRow{"TwitterByOne", "Debug", {}, {{"twitterEnabled", "1"}}, {"actTwitter"}, {}},
        StartRow{"TwitterNotByTrue", "Debug", {}, {{"twitterEnabled", "true"}}, {}, {"actTwitter"}}),
    [](const ::testing::TestParamInfo<StartRow>& I) { return std::string(I.param.Name); });

// ---- what the start logs -------------------------------------------------------------------------

TEST_F(MainFormStart, LogsItsStepsInOrderWithoutThePassword)
{
    ASSERT_TRUE(Log.Started());
    Start();
    ASSERT_TRUE(Frm->Initialized());
    // This is the last of the steps looked for, so once it is in the log the earlier ones can be
    // checked without waiting.
    ASSERT_TRUE(waitFor([this] { return Log.Text().contains(QLatin1String("mainFrm visible")); }));
    const QString text = Log.Text();
    qsizetype at = 0;
    for (const char* step : {"Startup parameters", "Main form created, version number:", "Client settings at startup",
                             "mainFrm initialized", "mainFrm created", "mainFrm visible"}) {
        // The search begins at the previous step's place, so a step that is missing and one logged
        // too early both give -1 and fail. On a failure the place stays where it was, and the
        // later steps are still checked.
        const qsizetype next = text.indexOf(QLatin1String(step), at);
        EXPECT_GE(next, at) << step << " missing or out of order";
        if (next >= 0)
            at = next;
    }
    // The mask alone would not prove enough, as another line could still carry the word; the
    // second check therefore covers the whole captured log.
    EXPECT_TRUE(text.contains(QLatin1String("-p ***"))) << "the command line's password is masked";
    EXPECT_FALSE(text.contains(QLatin1String("secret")));
}

// ---- starts that fail ----------------------------------------------------------------------------

TEST_F(MainFormStart, AFailedConnectionLogsOnceAndShowsNoWindow)
{
    ASSERT_TRUE(Log.Started());
    Start(false);
    EXPECT_TRUE(W.App.Terminated());
    EXPECT_FALSE(Frm->isVisible());
    const QString text = Log.Text();
    // Exactly one: a failure reported again on its way up through the start would raise the count.
    EXPECT_EQ(text.count(QLatin1String("QxAgent.Initialize failed!")), 1);
    EXPECT_FALSE(text.contains(QLatin1String("mainFrm initialized")));
    EXPECT_EQ(W.J.With("automation: Unregister").size(), 1);
}

TEST_F(MainFormStart, AResetLanguageEndsBeforeTheAgentConnects)
{
    Win()->LanguageReset = true;
    Start();
    EXPECT_TRUE(W.App.Terminated());
    EXPECT_FALSE(Frm->isVisible());
    EXPECT_FALSE(Frm->Initialized());
    EXPECT_EQ(Frm->Agent(), nullptr) << "no agent object is made";
    EXPECT_EQ(W.J.With("box: Current language is reset. Please restart Ixo Vazad").size(), 1)
        << W.J.Lines().join('\n').toStdString();
    EXPECT_FALSE(Server.Connected());
    // The start stops before an agent exists, so there is no connection at the server and no
    // unregistering to announce.
    EXPECT_TRUE(W.J.With("automation: Unregister").isEmpty());
}

TEST_F(MainFormStart, AFailingStartStepIsGuardedAndTheShowTerminates)
{
    ASSERT_TRUE(Log.Started());
    Win()->SoundSetupFails = true;
    // FormCreate is called directly, so that the state between making the window and showing it
    // can be checked. The exception does not leave the call: the window's guard takes it.
    Frm->FormCreate(Facades(), Agent);
    EXPECT_FALSE(Frm->Initialized());
    ASSERT_EQ(Win()->Guarded.size(), 1);
    // The guard gets the function's name and the exception's text, which are recorded here as
    // "Initialize: sound scheme unreadable".
    EXPECT_TRUE(Win()->Guarded[0].startsWith(QLatin1String("Initialize: "))) << Win()->Guarded[0].toStdString();
    EXPECT_TRUE(Win()->Guarded[0].contains(QLatin1String("sound scheme unreadable")));
    // The entry shows the window all the same: its show ends the program.
    Frm->show();
    EXPECT_TRUE(W.App.Terminated());
    EXPECT_TRUE(waitFor([this] { return Log.Text().contains(QLatin1String("mainFrm not initialized, terminating")); }));
    // The list holds one entry after both the failed creation and the show, so the show must not
    // announce the end a second time.
    EXPECT_EQ(W.J.With("automation: Unregister"), QStringList{"automation: Unregister initializeFailed"});
}

} // namespace

} // namespace MainFormStartTestFile
