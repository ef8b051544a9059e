// The main window's end: a log-file upload under way, the server's shut-down messages, the posted
// close, and a close whose session save fails, on the real agent against the simulated
// contact-centre server.
#include "agent/gui/main/tests/MainFormHarness.h"

#include "QxCommon/tests/LogCapture.h"

#include "platform/winmsg/WinMsg.h"

#include <stdexcept>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormShutDownTestFile {

using namespace mainformtest;

namespace {

class ShutDownMainFrm : public TestMainFrm {
public:
    using TestMainFrm::TestMainFrm;
    bool Uploading = false;
    bool SessionSaveFails = false;
    // The session save finds the application server gone: the link reports its loss (1026).
    bool SessionSaveLosesTheLink = false;
    void SaveSessionSettingsToDBCache() override
    {
        if (SessionSaveFails)
            throw std::runtime_error("application server gone");
        if (SessionSaveLosesTheLink)
            winmsg::PostMessage(Handle(), winmsg::WM_QXSHUTDOWN, 0, 0);
        TestMainFrm::SaveSessionSettingsToDBCache();
    }

protected:
    bool LogFileUploadRunning() const override { return Uploading; }
};

class MainFormShutDown : public MainFormHarness {
protected:
    void SetUp() override
    {
        Frm = std::make_unique<ShutDownMainFrm>(Clock);
        MainFormHarness::SetUp();
        // The close pauses first and then asks what a log-out leaves behind: nothing.
        Server.On(QStringLiteral("pauseAgent"), [](ccsim::TCcSession& S) {
            S.Send(State("paused", "activateAgent", "paused", true));
        });
        Server.On(QStringLiteral("logoutStatusRequest"), [](ccsim::TCcSession& S) {
            S.Send(H + QStringLiteral(R"(logoutStatus=[(unLock=true~result=none)]})"));
        });
        Start();
        ASSERT_TRUE(Frm->Initialized());
    }
    ShutDownMainFrm* Win() const { return static_cast<ShutDownMainFrm*>(Frm.get()); }
    static constexpr winmsg::UINT CloseWithoutFlash = winmsg::WM_USER + 4;
    TLogCapture Log;
};

TEST_F(MainFormShutDown, AnUploadUnderWayIsAskedAboutFirst)
{
    Win()->Uploading = true;
    // No: the upload goes on, the window stays, nothing is asked of the server (once the agent is
    // paused, the window going on meanwhile).
    W.Boxes.Answer = false;
    Frm->close();
    ASSERT_TRUE(waitFor([this] { return !W.J.With("ask: ").isEmpty(); }));
    EXPECT_EQ(W.J.With("ask: "), QStringList{"ask: Log file transfer is in progress - would you like to abort?"});
    EXPECT_TRUE(Frm->Dialogs.isEmpty());
    EXPECT_FALSE(W.App.Terminated());
    EXPECT_EQ(Server.Count(QStringLiteral("logoutStatusRequest")), 0);
    EXPECT_TRUE(W.J.With("automation: Unregister").isEmpty());

    // Yes: the plain question, and OK ends the program.
    W.Boxes.Answer = true;
    Frm->close();
    ASSERT_TRUE(waitFor([this] { return !Frm->Dialogs.isEmpty(); }));
    EXPECT_EQ(Frm->Dialogs, QStringList{"Exit Ixo Vazad?"});
    EXPECT_TRUE(W.App.Terminated());
    EXPECT_EQ(Server.Count(QStringLiteral("logoutStatusRequest")), 0);
}

TEST_F(MainFormShutDown, ALogOutForInactivityEndsWithoutAQuestion)
{
    winmsg::PostMessage(Frm->Handle(), winmsg::WM_QXSHUTDOWN, 2, 0);
    ASSERT_TRUE(waitFor([this] { return W.App.Terminated(); }));
    EXPECT_EQ(W.J.With("box: "),
              QStringList{"box: You have been logged out due to inactivity. Ixo Vazad will be terminated. [14038]"});
    EXPECT_TRUE(Frm->Dialogs.isEmpty());
    EXPECT_EQ(W.J.With("automation: Unregister"),
              (QStringList{"automation: Unregister maxPauseTimeReached", "automation: Unregister normal"}));
    EXPECT_EQ(Server.Count(QStringLiteral("logoutStatusRequest")), 0);
}

TEST_F(MainFormShutDown, ThePostedCloseAsksOnceAndEnds)
{
    winmsg::PostMessage(Frm->Handle(), CloseWithoutFlash, 0, 0);
    ASSERT_TRUE(waitFor([this] { return W.App.Terminated(); }));
    EXPECT_EQ(Frm->Dialogs, QStringList{"Exit Ixo Vazad?"});
    EXPECT_EQ(Server.Count(QStringLiteral("logoutStatusRequest")), 1);
    EXPECT_TRUE(W.J.With("box: ").isEmpty()) << "no lost-connection box";
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("unregister"), 1));
}

// The desktop session ends, and the session save finds the application server gone: no box waits
// for a user who is not there; the loss is logged and the program ends, the agent unregistered.
TEST_F(MainFormShutDown, ALostConnectionWhileTheSessionEndsOpensNoBox)
{
    ASSERT_TRUE(Log.Started());
    Win()->SessionSaveLosesTheLink = true;
    Frm->CloseWithoutQuestions();
    ASSERT_TRUE(waitFor([this] { return W.App.Terminated(); }));
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("unregister"), 1));
    // The loss, handled while the close runs.
    QCoreApplication::processEvents();
    EXPECT_TRUE(W.J.With("box: ").isEmpty()) << W.J.Lines().join("\n").toStdString();
    EXPECT_TRUE(Frm->Dialogs.isEmpty());
    EXPECT_TRUE(Frm->LostConnectionIndication());
    EXPECT_TRUE(Log.Text().contains(QLatin1String("Connection lost while the program ends"))) << Log.Text().toStdString();
}

TEST_F(MainFormShutDown, AFailedSessionSaveStillEndsTheProgram)
{
    ASSERT_TRUE(Log.Started());
    Win()->SessionSaveFails = true;
    Frm->close();
    // The close asks its question after the window has returned to its event loop.
    ASSERT_TRUE(waitFor([this] { return W.App.Terminated(); }));
    // The steps after the failed one ran: the agent unregistered, once.
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("unregister"), 1));
    waitFor([this] { return Server.Count(QStringLiteral("unregister")) > 1; }, std::chrono::milliseconds(200));
    EXPECT_EQ(Server.Count(QStringLiteral("unregister")), 1);
    const QString text = Log.Text();
    EXPECT_TRUE(text.contains(QLatin1String("Failed to save on close"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("application server gone")));
}

} // namespace

} // namespace MainFormShutDownTestFile
