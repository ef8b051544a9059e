#pragma once
// The session panels over the real agent object and agent user, logged in to the simulated
// contact-centre and application servers, for the benchmark and the look program (the tests keep
// their own fixtures).
#include "agent/gui/sessionpanels/SessionPanelsHostU.h"

#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServers.h"
#include "agent/core/testsupport/AgentUserSupport.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/session/CurrentUserU.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"

#include <QFile>
#include <QWidget>
#include <QTemporaryDir>

#include <memory>

namespace panelsworld {

constexpr int Domains = 200;

// The main window as the queue window sees it: nothing glued, nothing to close.
class TQuietPanelsHost : public ISessionPanelsHost {
public:
    bool ServiceOn(const QString&) const override { return false; }
    TCustomWorkLevel* CurrentCustomWorkLevel() const override { return nullptr; }
    void SetRequestedCustomWorkLevel(TCustomWorkLevel*) override {}
    void ExecuteAction(const QString&) override {}
    bool QStatusOn() const override { return true; }
    TGluePos GetGluePos(const QWidget* Form, int& XPos, int& YPos) const override
    {
        XPos = Form->x();
        YPos = Form->y();
        return gpNone;
    }
    void MoveGluedFormToPos(QWidget*, TGluePos, int, int, bool) override {}
    void CloseDomains(const QStringList&) override {}
    void UpdateTrayIconDomainStatus(const QString&) override {}
    void ResetTrayIcon() override {}
    void QueueFormClose() override {}
    void QueueFormResetHiddenDomains() override {}
    void RefreshChatPanelManagerPanels() override {}
    void UpdateSearchedPhonebooks() override {}
    QPixmap GetWorkLevelIcon(const QString&) const override { return {}; }
};

// agent1 logged in to both simulated servers on their threads, with 200 queues (every fifth a
// waiting list) and the rights the panels look at; registry hives in a temporary folder.
struct TPanelsWorld {
    TPanelsWorld()
    {
        qputenv("IXO_REGISTRY_HKCU", QFile::encodeName(Dir.filePath(QStringLiteral("HKCU.reg"))));
        qputenv("IXO_REGISTRY_HKLM", QFile::encodeName(Dir.filePath(QStringLiteral("HKLM.reg"))));
        TQxUser::SetProgramParameters(QStringList());
        TAgentRegistry().AddConnection(QStringLiteral("Conn"));
        AppServer.Start();
        AppServer.Db().Exec(QStringLiteral("DELETE FROM domain_status"));
        // 200 queues, every fifth a waiting list; the counts by concatenation (QString::arg would
        // take SQLite's "%03d" for its own place marker).
        AppServer.Db().Exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
            QString::number(Domains) +
            QStringLiteral(") INSERT INTO domain_status(agent_name, domain_name, domain_desc, agent_logged_in, "
                           "agents_nonpaused, agents_ready, contacts_in_domain, camp_records_pcr_dialer_total, "
                           "direction, distribution, media, s_lev1_fulfilled, s_lev2_fulfilled, eqt, "
                           "longest_q_time, campaign_status) SELECT 'agent1', printf('d_%03d', i), "
                           "printf('Queue %03d', i), 1, i % 7, i % 5, i % 11, 0, 'incoming', "
                           "CASE WHEN i % 5 = 0 THEN 'pull' ELSE 'push' END, 'call', i % 2, i % 3, i * 7, "
                           "i * 13, NULL FROM n"));
        AppServer.Db().Exec(QStringLiteral("INSERT OR REPLACE INTO client_settings(agent_name, name, value) "
                                           "VALUES ('agent1', 'queueStatusFrequency', '3600'), "
                                           "('agent1', 'paus_time_noansw', '45'), ('agent1', 'guide', '4'), "
                                           "('agent1', 'pref_terminal', 'softphone')"));
        AppServer.Db().Exec(QStringLiteral(
            "INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description, "
            "object_class_gui_description) SELECT 'agent1', f, r, r, f FROM (SELECT 'clientSetOwn' f, 'modify' r "
            "UNION SELECT 'guide', 'view' UNION SELECT 'ivAll', 'view' UNION SELECT 'hideInQStatus', 'execute' "
            "UNION SELECT 'logOnOffService', 'execute' UNION SELECT 'callIncPush', 'execute' UNION SELECT "
            "'emailIncPush', 'execute' UNION SELECT 'callIncPull', 'execute')"));
        if (!CcServer.Listen())
            return;
        Connected = ixotest::LogInToSimServers(W.Facades(), Dialogs, Agent, User, AppServer, CcServer);
        SetSessionPanelsHost(&Host);
    }
    QTemporaryDir Dir;
    simappserver::TSimAppServer AppServer;
    ccsim::TCcServer CcServer;
    ixotest::FakeAgentWorld W;
    ixotest::FakeSessionDialogs Dialogs;
    std::unique_ptr<TQxAgent> Agent;
    TAgentUser* User = nullptr;
    TQuietPanelsHost Host;
    bool Connected = false;
};

} // namespace panelsworld
