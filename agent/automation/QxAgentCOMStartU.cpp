/*
 * Brings automation up and down around the main event loop. StartAgentAutomation builds the port
 * on the calling thread, registers the two bus objects, hands them to FThread, starts it and asks
 * for the bus name last, so a client that finds the name finds objects already registered. A
 * failure at either check returns null, and the destructor undoes whatever had been done by then.
 * The port reaches COMPort() only once the name is owned.
 */
#include "agent/automation/QxAgentCOMStartU.h"

#include "agent/automation/QxAgentCOMBusU.h"
#include "agent/automation/QxAgentContactBusU.h"
#include "QxCommon/LogU.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QRegularExpression>

#include <atomic>

namespace {
std::atomic<TCOMPort*> ProgramPort{nullptr};
} // namespace

TCOMPort* COMPort()
{
    return ProgramPort.load();
}

bool IsAutomationSwitch(const QString& Parameter)
{
    // The anchors demand the whole parameter: "-Embedding" and "/AUTOMATION" match, "--embedding"
    // and "-automation1" do not.
    static const QRegularExpression Switch(QStringLiteral("^[-/](automation|embedding)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return Switch.match(Parameter).hasMatch();
}

bool StartedByBus(const QStringList& Parameters)
{
    for (const QString& p : Parameters)
        if (IsAutomationSwitch(p))
            return true;
    return false;
}

TAgentAutomation::TAgentAutomation(QDBusConnection Connection, bool ByBus, int WaitMs)
    : FConnection(Connection), FByBus(ByBus), FPort(std::make_unique<TCOMPort>(nullptr, nullptr, WaitMs))
{
    FThread.setObjectName(QStringLiteral("Automation"));
}

TAgentAutomation::~TAgentAutomation()
{
    TCOMPort* mine = FPort.get();
    // Cleared only if it still holds this port, so an automation that failed to start, and never
    // published its port, leaves a published one in place.
    ProgramPort.compare_exchange_strong(mine, nullptr);
    // The name first, so that no client reaches objects on their way out.
    if (FOwnsName)
        FConnection.interface()->unregisterService(BusName);
    FThread.quit();
    FThread.wait();
    // The agent object has gone before: a last release from here reaches no request handler.
    FPort->SetAgent(nullptr, nullptr);
    // The thread has ended: the bus objects go from here, each agent object's event thread with it.
    delete FAgentBus;
    delete FContactBus;
    FPort.reset();
}

int TAgentAutomation::ObjectCount() const
{
    return FPort->ObjectCount();
}

std::unique_ptr<TAgentAutomation> StartAgentAutomation(QDBusConnection Connection, bool ByBus, int WaitMs)
{
    const QString module = QStringLiteral("TAgentAutomation");
    std::unique_ptr<TAgentAutomation> a(new TAgentAutomation(Connection, ByBus, WaitMs));
    a->FAgentBus = new TAgentBus(*a->FPort, ByBus);
    a->FContactBus = new TContactBus(a->FPort->SharedContactList());
    // On failure here the thread was never started, so the destructor's quit and wait return at
    // once and the objects are deleted on the creating thread.
    if (!Connection.isConnected() || !a->FAgentBus->Register(Connection) || !a->FContactBus->Register(Connection)) {
        Log(TLogType::Error, module, QStringLiteral("Start"), QStringLiteral("Could not register the automation objects"),
            {Connection.lastError().message()});
        return nullptr;
    }
    if (ByBus)
        QObject::connect(a->FAgentBus, &TAgentBus::LastObjectReleased, a.get(), &TAgentAutomation::LastObjectReleased,
                         Qt::QueuedConnection);
    // Only the thread an object lives on may push it to another, so both moves happen here, before
    // the start.
    a->FAgentBus->moveToThread(&a->FThread);
    a->FContactBus->moveToThread(&a->FThread);
    a->FThread.start();
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = Connection.interface()->registerService(
        TAgentAutomation::BusName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        Log(TLogType::Error, module, QStringLiteral("Start"), QStringLiteral("Could not own the bus name"),
            {TAgentAutomation::BusName, reply.isValid() ? QStringLiteral("taken") : reply.error().message()});
        return nullptr;
    }
    a->FOwnsName = true;
    ProgramPort.store(a->FPort.get());
    return a;
}
