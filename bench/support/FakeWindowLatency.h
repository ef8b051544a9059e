#pragma once
// The window benchmarks' reference: the agent core with the core's fake main window, connected to
// the simulated server over an encrypted session, timing the server's states to the fake window.
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/link/GuiPortU.h"
#include "agent/link/PortU.h"
#include "sim/ccserver/CcServer.h"

#include "bench/support/StateLatency.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace benchsupport
{

// A fresh agent core on World's fakes, connected to Server with Key; gone again with this object,
// which gives the agent object back as it was.
class TFakeAgentSession
{
public:
    TFakeAgentSession(ixotest::FakeAgentWorld& World, const ccsim::TCcServer& Server, const QByteArray& Key)
        : FBefore(QxAgent()), FAgent(std::make_unique<TQxAgent>(World.Facades()))
    {
        SetQxAgent(FAgent.get());
        FAgent->StartGUIPort();
        FAgent->SetEncryptionKey(Key);
        FAgent->SendSync(std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), Server.Port()));
        WaitConnected(Server);
    }
    ~TFakeAgentSession()
    {
        FAgent.reset();
        SetQxAgent(FBefore);
    }
    TFakeAgentSession(const TFakeAgentSession&) = delete;
    TFakeAgentSession& operator=(const TFakeAgentSession&) = delete;

private:
    TQxAgent* FBefore;
    std::unique_ptr<TQxAgent> FAgent;
};

// An offered state of five calls; Serial makes each differ.
inline QString OfferingState(int Serial)
{
    return QStringLiteral(
               R"({[event~ok~"F"]~agentGUIState=[(stateName="offered"~unLock=false)~funList=[<acceptIncCall>]~contactList=[%1]]})")
        .arg(ContactListText(5, Serial));
}

inline const QString& IdleState()
{
    static const QString idle = QStringLiteral(
        R"({[event~ok~"F"]~agentGUIState=[(stateName="idle"~unLock=false)~funList=[<pauseAgent>]~contactList=[]]})");
    return idle;
}

inline bool IsOfferingState(const QString& Text)
{
    return Text.contains(QLatin1String("stateName=\"offered\""));
}

// An agent core with the fake window on an encrypted session with a listening server, keeping
// the time of each SetContactData of the fake window; the messages Timed picks are timed as the
// server writes them.
class TFakeWindowContactData
{
public:
    TFakeWindowContactData(const QByteArray& Key, std::function<bool(const QString&)> Timed)
    {
        EncryptOnConnect(Server, Key, &Sent, std::move(Timed));
        Server.Listen();
        FSession = std::make_unique<TFakeAgentSession>(FWorld, Server, Key);
        FWorld.Main.OnSetContactData = [this] { Got.push_back(NowUs()); };
    }

    ccsim::TCcServer Server;
    TSendTimes Sent;
    std::vector<std::int64_t> Got;

private:
    ixotest::FakeAgentWorld FWorld;
    std::unique_ptr<TFakeAgentSession> FSession;
};

// Offered, then idle, WarmUp + N times: from the server writing each offer to the fake window's
// SetContactData, the first WarmUp not kept.
inline std::vector<std::int64_t> FakeWindowOfferLatencies(int N, const QByteArray& Key, int WarmUp)
{
    TFakeWindowContactData run(Key, IsOfferingState);
    std::vector<std::int64_t> lat;
    for (int i = 0; i < WarmUp + N; ++i) {
        const std::size_t before = run.Got.size();
        run.Server.Send(OfferingState(i));
        if (!Pump([&] { return run.Got.size() > before; }))
            break;
        if (i >= WarmUp)
            lat.push_back(run.Got.back() - run.Sent.At(std::size_t(i)));
        run.Server.Send(IdleState());
        if (!Pump([&] { return run.Got.size() > before + 1; }))
            break;
    }
    return lat;
}

} // namespace benchsupport
