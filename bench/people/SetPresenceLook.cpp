// The set-presence dialog as the people finder opens it, run by hand or by the X check
// (check/set_presence_check.py): agent1 logged in to the simulated servers, persons found by the
// contact-centre server's directory search, the dialog opened through OpenSetPresenceDialog and
// shown until it closes. The argument picks the persons: "one" (the attendance user bertil of
// "marvin"), "three" (agent2, bertil of "marvin", david of "cmg") or "future" (bertil, as a future
// activity). Prints "ready" once the dialog shows.
#include "agent/gui/people/SetAttMsgForm.h"

#include "agent/core/PeopleFinderU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServers.h"
#include "agent/core/testsupport/AgentUserSupport.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/session/CurrentUserU.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcDirectory.h"
#include "sim/ccserver/CcServer.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

struct TWorld {
    TWorld()
    {
        qputenv("IXO_REGISTRY_HKCU", QFile::encodeName(Dir.filePath(QStringLiteral("HKCU.reg"))));
        qputenv("IXO_REGISTRY_HKLM", QFile::encodeName(Dir.filePath(QStringLiteral("HKLM.reg"))));
        TQxUser::SetProgramParameters(QStringList());
        TAgentRegistry().AddConnection(QStringLiteral("Conn"));
        AppServer.Start();
        AppServer.Db().SetSetting(QStringLiteral("now"), QStringLiteral("20260304 10:00:00"));
        Directory.SeedFixture();
        Directory.Install(CcServer);
        if (!CcServer.Listen())
            return;
        Connected = bool(ixotest::LogInToSimServers(W.Facades(), Dialogs, Agent, User, AppServer, CcServer));
        W.Main.OnSearchResult = [this](const MSearchResult& M) {
            Finder.DispatchReply(M.SearchId(), M.PersonList(), M.Source(), M.UcDirectoryName(), M.ResultComplete(),
                                 M.LastPart(), M.ResultCode());
        };
    }

    // The person of Source whose given name is Given, as the directory search gives it.
    TPerson* Person(const QString& Source, const QString& Given)
    {
        bool done = false;
        TPerson* found = nullptr;
        Finder.Find(
            "look",
            [&](const QString&, TQxObjectList& Persons, TPersonDataSource, const QString&, bool, bool Final, int) {
                while (Persons.Count() > 0) {
                    Owned.emplace_back(static_cast<TPerson*>(Persons.ExtractByIndex(0)));
                    found = Owned.back().get();
                }
                done = done || Final;
            },
            TPeopleFinder::CreateQuery(fiGivenName, Given, mtEquals), opAnd, {}, Source, {}, {}, {}, {}, {}, {}, {}, {},
            pqsNone, true, false, false);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done)
                loop.quit();
        });
        poll.start(10);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit); // a hang guard only
        loop.exec();
        return found;
    }

    QTemporaryDir Dir;
    simappserver::TSimAppServer AppServer;
    ccsim::TCcServer CcServer;
    ccsim::TCcDirectory Directory{AppServer.Db().Handle(), &AppServer.Db().Lock()};
    ixotest::FakeAgentWorld W;
    ixotest::FakeSessionDialogs Dialogs;
    std::unique_ptr<TQxAgent> Agent;
    TAgentUser* User = nullptr;
    bool Connected = false;
    TPeopleFinder Finder{[this](std::unique_ptr<TQxMessage> M) { Agent->Send(std::move(M)); },
                         [] { return QStringLiteral("agent1"); }, [] { return QStringLiteral("marvin"); }};
    std::vector<std::unique_ptr<TPerson>> Owned;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString mode = app.arguments().value(1, QStringLiteral("one"));
    TWorld world;
    if (!world.Connected) {
        std::fprintf(stderr, "agent1 could not log in to the simulated servers\n");
        return 1;
    }
    std::vector<TPerson*> persons;
    if (mode == QLatin1StringView("three"))
        persons = {world.Person(QStringLiteral("agent"), QStringLiteral("bertil")),
                   world.Person(QStringLiteral("marvin"), QStringLiteral("bertil")),
                   world.Person(QStringLiteral("cmg"), QStringLiteral("david"))};
    else
        persons = {world.Person(QStringLiteral("marvin"), QStringLiteral("bertil"))};
    for (TPerson* p : persons)
        if (!p) {
            std::fprintf(stderr, "a person was not found\n");
            return 1;
        }
    const bool future = mode == QLatin1StringView("future");
    TSetAttMsgFrm* dialog = OpenSetPresenceDialog(nullptr, persons, {}, {}, QString(), QString(), future, false,
                                                  future, false, [](TSetAttMsgFrm*) { QCoreApplication::quit(); },
                                                  dsMarvin, nullptr);
    if (!dialog)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
