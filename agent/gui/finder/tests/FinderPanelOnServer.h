#pragma once
// The finder panel offscreen with a real agent object and GUI port against the simulated
// contact-centre server and its directory (seeded fixture, "marvin" attendance system, agent1
// mapped to m1001). The main window's reply rows are stood in for by the fake main window's hooks
// (they pass the replies on as the main window does). Timers are driven by their handlers.
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/core/PeopleFinderU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/model/ContactU.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include "platform/registry/tests/TempHives.h"
#include "sim/appserver/SimAppServerDb.h"
#include "sim/ccserver/CcQueueQueries.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcDirectory.h"
#include "sim/ccserver/CcServer.h"

#include "testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ixotest;

class FinderPanelOnServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto view = std::make_shared<TAgentUserView>();
        view->UserName = QStringLiteral("agent9");
        view->AttendanceSystem = QStringLiteral("marvin");
        view->AgentMappings.push_back(
            {QStringLiteral("agent1"), {{QStringLiteral("marvin"), QStringLiteral("m1001")}}});
        PublishAgentUserView(view);
        Directory.SeedFixture();
        ccsim::TCcDirectorySettings settings;
        settings.EverySource = {QStringLiteral("agent"), QStringLiteral("marvin")};
        Directory.SetSettings(settings);
        Directory.Install(Server);
        // The connection is agent9's, as its registration would make it (no registration runs;
        // a fixture may have named it already), with the rights the directory checks.
        Server.On(QStringLiteral("connect"), [](ccsim::TCcSession& S) {
            if (S.UserName().isEmpty())
                S.SetUserName(QStringLiteral("agent9"));
        });
        for (const char* right : {ccsim::TCcDirectory::PresenceRight, ccsim::TCcDirectory::OperatorMessageRight,
                                  ccsim::TCcDirectory::CallForwardRight})
            Db.Exec(QStringLiteral("INSERT INTO access_functions(agent_name, object_class_name, right_name) "
                                   "VALUES('agent9', '%1', 'execute')")
                        .arg(QString::fromLatin1(right)));
        ASSERT_TRUE(Server.Listen());
        Agent = std::make_unique<TQxAgent>(W.Facades());
        SetQxAgent(Agent.get());
        ASSERT_TRUE(ConnectAgentToServer(*Agent, Server));
        // The main window's reply rows: search results to the people finder, presence to the panel.
        W.Main.OnSearchResult = [](const MSearchResult& M) {
            PeopleFinder().DispatchReply(M.SearchId(), M.PersonList(), M.Source(), M.UcDirectoryName(),
                                         M.ResultComplete(), M.LastPart(), M.ResultCode());
        };
        W.Main.OnUserPresence = [this](const MUserPresence& M) {
            if (Panel)
                Panel->SetUserPresence(&M.PersonList(), M.Source(), M.LastPart(), M.ResultCode(),
                                       M.UcDirectoryName());
        };
        Panel = MakePanel();
    }
    void TearDown() override
    {
        delete Panel;
        Agent.reset();
        SetQxAgent(nullptr);
        PublishAgentUserView(nullptr);
    }

    TUniFinderFrm2* MakePanel()
    {
        TFinderSession s;
        s.UserName = QStringLiteral("agent9");
        s.AttendanceSystem = QStringLiteral("marvin");
        s.MarvinEnabled = true;
        s.CanUse = [](const QString&) { return true; };
        s.Config = [this](const QString& K) {
            return K == QLatin1StringView("lineStatusEnabled") ? LineStatus : ClientConfig.value(K);
        };
        s.Setting = [this](const QString& K) { return Settings.value(K); };
        s.Send = [this](std::unique_ptr<TQxMessage> M) { Agent->Send(std::move(M)); };
        s.SendLockAndWait = [this](std::unique_ptr<TQxMessage> M) { return Agent->SendLockAndWait(std::move(M)); };
        s.LastWaitRefused = [this] { return Agent->LastWaitRefused(); };
        s.HasAttendantMessageTypes = [this] { return AttendantTypes; };
        s.NowMs = [this] { return ClockMs; };
        s.ActiveContact = [this] { return Agent->ActiveContact(); };
        s.Contacts = [this] { return Agent->CurrentContactList(); };
        s.SetMarvinInvalidUserId = [this] { MainCalls << QStringLiteral("SetMarvinInvalidUserId"); };
        s.SetCMGInvalidUserId = [this] { MainCalls << QStringLiteral("SetCMGInvalidUserId"); };
        // The main window's list of the agent's mail sender addresses (no main window runs here).
        s.IsMailSenderAddress = [this](const QString& A) { return MailSenders.contains(A, Qt::CaseInsensitive); };
        auto* p = new TUniFinderFrm2(nullptr, s);
        p->OnCreate();
        p->Initialize();
        return p;
    }

    // The identifiers the server received since Mark, in order.
    QStringList ReceivedSince(std::size_t Mark, const QString& Only = QString()) const
    {
        QStringList out;
        const auto all = Server.Received();
        for (std::size_t i = Mark; i < all.size(); ++i)
            if (Only.isEmpty() || all[i].Identifier == Only)
                out << all[i].Identifier;
        return out;
    }
    QString LastText(const QString& Identifier) const
    {
        const auto all = Server.Received();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->Identifier == Identifier)
                return it->Text;
        return QString();
    }
    bool SearchRunning() const { return !Panel->pbxSearch->isHidden() || !Panel->Sources().Busy().IsEmpty(); }
    QStringList RowKeys() const
    {
        QStringList keys;
        for (int r = 1; r < Panel->qxgPersons->RowCount(); ++r)
            if (TPerson* p = Panel->RowPerson(r))
                keys << p->DBName();
        return keys;
    }
    void Search(const QString& Text)
    {
        Panel->sbfFind->setText(Text);
        Panel->pbnQuickFindClick();
        ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    }
    // Marks the result row of the person with that key as a click does; false without such a row.
    bool MarkPersonRow(const QString& Key)
    {
        const int row = int(RowKeys().indexOf(Key)) + 1;
        if (row < 1)
            return false;
        Panel->SetResultSelectionHidden(false);
        Panel->qxgPersons->SelectRow(row);
        Panel->ResultSelectionChanged();
        return true;
    }

    // The server makes the call with this data the agent's active contact.
    void ActivateCall(int ContactId, const QString& Type, const QList<QPair<QString, QString>>& Data)
    {
        ccsim::TCcContact c;
        c.ContactId = ContactId;
        c.Type = Type;
        c.Data << Data;
        Model.SetContacts({c});
        Model.SendState();
        ASSERT_TRUE(waitFor(
            [&] { return Agent->ActiveContact() && Agent->ActiveContact()->ContactId() == ContactId; }));
    }

    TTempHives Hives;
    // The directory and its database outlive the server, whose thread answers from them until it
    // stops (destroyed first, a search still being answered left the database open: a leak).
    simappserver::TSimAppServerDb Db;
    ccsim::TCcDirectory Directory{Db.Handle(), &Db.Lock()};
    // The queue figures a test installs on the server: they too outlive its thread.
    ccsim::TCcQueueQueries Queries;
    ccsim::TCcServer Server;
    ccsim::TCcContactModel Model{Server};
    FakeAgentWorld W;
    std::unique_ptr<TQxAgent> Agent;
    TUniFinderFrm2* Panel = nullptr;
    std::int64_t ClockMs = 100000;
    QString LineStatus = QStringLiteral("1");
    // The agent user has presence types of its own.
    bool AttendantTypes = false;
    // The agent settings the panel reads (set before MakePanel).
    QMap<QString, QString> Settings;
    // The sender addresses of the agent's mail accounts (set before MakePanel).
    QStringList MailSenders;
    // Further client configuration values the panel reads.
    QMap<QString, QString> ClientConfig;
    // What the panel asked of the main window through the session.
    QStringList MainCalls;
};
