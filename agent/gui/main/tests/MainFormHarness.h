#pragma once
// The main window on the real agent object against the simulated contact-centre server over a
// real socket (the simulator on its own thread, the test's thread the GUI thread, offscreen):
// the window with its session scripted, and the fixture that starts it. States are sent with
// Server.Send(...).
#include "agent/gui/main/MainForm.h"
#include "agent/gui/maincores/MainPanelsU.h"

#include "agent/core/ContactU.h"
#include "agent/core/GuiPortU.h"
#include "agent/core/PortU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/WorkLevelU.h"
#include "agent/core/testsupport/FakeQxAgent.h"

#include "sim/ccserver/CcServer.h"

#include "platform/registry/tests/TempHives.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace mainformtest {

using namespace ixotest;

// The window with the session scripted and the log-out dialog answered by the test.
class TestMainFrm : public TMainFrm {
public:
    explicit TestMainFrm(const IQxClock& Clock) : TMainFrm(nullptr, Clock) {}
    QMap<QString, QString> Configs;       // server configurations
    QMap<QString, QString> ClientConfigs; // client configurations
    QStringList Rights;                   // "use:message", "view:guide"
    QStringList Dialogs;                  // texts of the log-out dialog
    bool DialogAnswer = true;
    int LoginMessages = 0;
    std::function<void()> OnDialog;
    QStringList Seams() const { return FSeamCalls; }
    QString Cache(const QString& Section, const QString& Name) const { return GetCacheValue(Section, Name); }
    void Store(const QString& Section, const QString& Name, const QString& Value) { PutCache(Section, Name, Value); }
    void RefreshButtons() { ApplyButtonFunctions(false); }
    // The active contact, when a test gives one.
    std::unique_ptr<TQxContact> Active;
    TQxContact* GetActiveContact() override { return Active ? Active.get() : TMainFrm::GetActiveContact(); }
    // The chat window, when a test gives one.
    IChatWindow* Chat = nullptr;
    IChatWindow* ChatWindow() const override { return Chat; }
    // The session's custom work levels, and the level current when the session was saved.
    std::unique_ptr<TCustomWorkLevelList> Levels;
    TCustomWorkLevelList* CustomWorkLevels() const override { return Levels.get(); }
    QString SavedWorkLevel = QStringLiteral("(not saved)");
    void SaveSessionSettingsToDBCache() override
    {
        SavedWorkLevel = CurrentWorkLevel() ? CurrentWorkLevel()->DBName() : QString();
    }

protected:
    QString GetClientConfig(const QString& Name) const override { return ClientConfigs.value(Name); }
    QString UserConfig(const QString& Name) const override { return Configs.value(Name); }
    bool HasAccess(TAccessLevel Level, const QString& Name) const override
    {
        return Rights.contains((Level == alView ? QStringLiteral("view:") : QStringLiteral("use:")) + Name);
    }
    QString EmailAddress() const override { return Configs.value(QStringLiteral("email")); }
    bool LanguageWasReset() const override { return false; }
    QStringList ProgramArguments() const override
    {
        return {QStringLiteral("vazad"), QStringLiteral("-l"), QStringLiteral("agent1"), QStringLiteral("-p"),
                QStringLiteral("secret")};
    }
    bool ShowLogoutDialog(const QString& Text) override
    {
        Dialogs << Text;
        if (OnDialog)
            OnDialog();
        return DialogAnswer;
    }
    // The log-in message is read from the application server, which these tests leave out.
    void PostShowLoginMessage() override { ++LoginMessages; }
    QPoint StoredPosition() const override { return QPoint(0, 0); }
    bool StoredMaximized() const override { return false; }
    void StorePosition(const QPoint&, bool) override {}
    void StoreQueueStatusOpen(bool) override {}
};

class MainFormHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server.Listen());
        // Server-based start: the GUI connection opens and asks its init request inside the
        // telephony start, as the telephony room does.
        W.Telephony.Results = {QStringLiteral("server_based")};
        W.Telephony.OnServerBased = [this](QString& Result) {
            auto open = std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), Server.Port());
            open->ReplyBox().SetTimeOut(60000);
            if (!dynamic_cast<TOpenSocketReply*>(QxAgent()->SendSync(std::move(open)).get())) {
                Result = QStringLiteral("error");
                return;
            }
            QStringList endPoints;
            if (QxAgent()->InitRequest(QStringLiteral("wp1"), endPoints, QStringLiteral("agentGUI")) != "ok")
                Result = QStringLiteral("error");
        };
    }
    void TearDown() override
    {
        Frm.reset();
        SetQxAgent(nullptr);
        Agent.reset();
    }

    TQxAgentFacades Facades(bool ConnectOk = true)
    {
        TQxAgentFacades f = W.Facades();
        f.ConnectAndRegister = [ConnectOk](TQxAgent&) { return ConnectOk; };
        return f;
    }

    void Start(bool ConnectOk = true)
    {
        Frm->FormCreate(Facades(ConnectOk), Agent);
        if (!W.App.Terminated())
            Frm->show();
    }

    void Press(int Key)
    {
        QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
        QApplication::sendEvent(Frm->MainButton(3), &press);
    }

    TTempHives Hives;
    ccsim::TCcServer Server;
    FakeAgentWorld W;
    FakeClock Clock{1000000};
    std::unique_ptr<TQxAgent> Agent;
    std::unique_ptr<TestMainFrm> Frm = std::make_unique<TestMainFrm>(Clock);
};

} // namespace mainformtest
