#pragma once
// An agent object on the simulated contact-centre server over a real socket, as the program
// starts it: the GUI port's thread, the socket opened, the init request answered.

#include "agent/link/GuiPortU.h"
#include "agent/link/PortU.h"
#include "agent/core/QxAgentU.h"
#include "sim/ccserver/CcServer.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ixotest {

// Server must listen already; Agent is the current agent (SetQxAgent).
inline ::testing::AssertionResult ConnectAgentToServer(TQxAgent& Agent, ccsim::TCcServer& Server)
{
    Agent.StartGUIPort();
    auto open = std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), Server.Port());
    open->ReplyBox().SetTimeOut(60000);
    if (!dynamic_cast<TOpenSocketReply*>(Agent.SendSync(std::move(open)).get()))
        return ::testing::AssertionFailure() << "the socket did not open";
    if (!waitFor([&Server] { return Server.Connected(); }))
        return ::testing::AssertionFailure() << "the server saw no connection";
    QStringList endPoints;
    const QString result = Agent.InitRequest(QStringLiteral("wp1"), endPoints, QStringLiteral("agentGUI"));
    if (result != QLatin1StringView("ok"))
        return ::testing::AssertionFailure() << "init request: " << result.toStdString();
    return ::testing::AssertionSuccess();
}

// A server-based start's telephony step, as the telephony room runs it: the GUI connection opens
// to Server (encrypted with Key when one is given) and asks its init request; Result becomes
// "error" when either fails. For a fake telephony's OnServerBased.
inline std::function<void(QString&)> ServerBasedStartOn(ccsim::TCcServer& Server, const QByteArray& Key = {})
{
    return [&Server, Key](QString& Result) {
        if (!Key.isEmpty())
            QxAgent()->SetEncryptionKey(Key);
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

} // namespace ixotest
