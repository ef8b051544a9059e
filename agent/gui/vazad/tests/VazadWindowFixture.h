#pragma once
// Vazad's real main window (offscreen) as the program makes it, logged in as agent1 against the
// two simulated servers in this process, with the contact-centre's contact model: what the
// window's tests share. A test's fixture derives from it and adds its own simulators and helpers
// (members declared in the derived fixture are built after these and go before them).
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadPeers.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/gui/main/MainForm.h"
#include "agent/session/QxUserU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcContactModel.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "testsupport/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDirIterator>
#include <QEvent>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

class TVazadWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Peers.Start(Folder));
        // No password: the log-in asks nothing (a test that needs one answers the boxes).
        Cc([](ccsim::TCcSettings& S) { S.PasswordEnabled = false; });
        TQxUser::SetProgramParameters(
            QStringList{"-autoregister", "-c", "Demo", "-l", "agent1", "-p", "secret", "-e", "1001"});
    }
    void TearDown() override
    {
        Close();
        TQxUser::SetProgramParameters(std::nullopt);
    }

    // The window goes with what it handed to the event loop to delete (its forms and the agent's
    // objects), so the next start in this process begins from nothing.
    void Close()
    {
        Window.reset();
        Frm = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Cc(const std::function<void(ccsim::TCcSettings&)>& Change)
    {
        ccsim::TCcSettings s = Peers.Cc.Settings();
        Change(s);
        Peers.Cc.SetSettings(s);
    }
    // An access function of agent1 at Level ("execute" is use), before the start (read at log-in).
    void Right(const QString& Function, const QString& Level = QStringLiteral("execute"))
    {
        Peers.AppServer.Db().Exec(QStringLiteral("INSERT INTO access_functions(agent_name, object_class_name, right_name, "
                                                 "right_gui_description, object_class_gui_description) VALUES "
                                                 "('agent1', '%1', '%2', '%2', '%1')")
                                      .arg(Function, Level));
    }
    void NoRight(const QString& Function)
    {
        Peers.AppServer.Db().Exec(
            QStringLiteral("DELETE FROM access_functions WHERE agent_name = 'agent1' AND object_class_name = '%1'")
                .arg(Function));
    }
    // A configuration of agent1 (absent for nullopt).
    void Config(const QString& Name, const std::optional<QString>& Value)
    {
        Peers.AppServer.Db().Exec(
            QStringLiteral("DELETE FROM client_params WHERE agent_name = 'agent1' AND param_name = '%1'").arg(Name));
        if (Value)
            Peers.AppServer.Db().Exec(QStringLiteral("INSERT INTO client_params(application, agent_name, param_name, "
                                                     "param_value) VALUES ('agent', 'agent1', '%1', '%2')")
                                          .arg(Name, *Value));
    }
    // A client setting of agent1.
    void Setting(const QString& Name, const QString& Value)
    {
        Peers.AppServer.Db().Exec(QStringLiteral("INSERT OR REPLACE INTO client_settings(agent_name, name, value) "
                                                 "VALUES ('agent1', '%1', '%2')")
                                      .arg(Name, Value));
    }

    // The window made and logged in; the start's work level (answered unlocking by the model) is
    // applied before a test's own waits.
    void Start()
    {
        Window = std::make_unique<TVazadWindow>();
        SetQxDialogs(&Boxes);
        Window->Create();
        ASSERT_FALSE(Window->Terminated()) << Boxes.Texts().join(QLatin1Char('\n')).toStdString();
        Frm = Window->Window();
        ASSERT_TRUE(Frm && Frm->Initialized());
        ASSERT_TRUE(ixotest::waitFor([this] { return Frm->Agent()->GetFuncIsActive(afSetWorkLevel); }));
    }

    // Sends State with Functions and a marker function, and waits until the window has applied it
    // (states are handled in order, so everything sent before has been handled too). The mark is
    // the opposite of what the window shows now, so the wait ends only once this state is applied.
    void ApplyState(ccsim::TCcState State, QStringList Functions)
    {
        const bool pause = !Frm->Action(QStringLiteral("actPause"))->isEnabled();
        Functions << (pause ? QStringLiteral("pauseAgent") : QStringLiteral("activateAgent"));
        State.Functions = Functions;
        Peers.Cc.Send(State.Text());
        ASSERT_TRUE(ixotest::waitFor([&] {
            return Frm->Action(QStringLiteral("actPause"))->isEnabled() == pause
                && Frm->Action(QStringLiteral("actActivate"))->isEnabled() == !pause;
        })) << State.Text().toStdString();
    }

    // The texts of the requests with that identifier the server received.
    QStringList Sent(const QString& Identifier) const
    {
        QStringList out;
        for (const ccsim::TCcRecord& r : Peers.Cc.Received())
            if (r.Identifier == Identifier)
                out << r.Text;
        return out;
    }
    // The requests with that identifier the contact model received, parsed.
    std::vector<ccsim::TCcRequest> Received(const QString& Identifier) const
    {
        std::vector<ccsim::TCcRequest> out;
        for (const ccsim::TCcRequest& r : Model.Received())
            if (r.Identifier == Identifier)
                out.push_back(r);
        return out;
    }

    // Everything the window sent before this has reached the server.
    void Settle()
    {
        const int n = Peers.Cc.Count(QStringLiteral("getServiceDomainStatus")) + 1;
        Frm->Agent()->Send(std::make_unique<MGetServiceDomainStatus>());
        ASSERT_TRUE(Peers.Cc.WaitForCount(QStringLiteral("getServiceDomainStatus"), n));
    }

    // Everything the program's log files hold so far.
    QString LogText() const
    {
        QString all;
        QDirIterator it(Folder.path(QStringLiteral("logs")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(f.readAll());
        }
        return all;
    }

    TTempHives Hives;
    ixotest::TempFolder Runtime;
    ixotest::ScopedEnv RuntimeEnv{"XDG_RUNTIME_DIR", Runtime.path().toUtf8()};
    ixotest::TempFolder Folder;
    TQxMasterLogger Master{QStringLiteral("Vazad")};
    TVazadPeers Peers;
    ccsim::TCcContactModel Model{Peers.Cc};
    TQxScriptedDialogs Boxes;
    std::unique_ptr<TVazadWindow> Window;
    TMainFrm* Frm = nullptr;
};
