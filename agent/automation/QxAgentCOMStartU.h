#pragma once
// Vazad's automation objects at program start: the agent's class factory and objects and the
// contact objects go on the session bus from a thread of their own, then the program asks for the
// bus name "QxAgent.TQxAgentCOM". The program entry calls StartAgentAutomation after its
// single-instance check and before it makes the main window; the window hands the port (COMPort())
// to the agent object it makes; the entry ends the event loop on LastObjectReleased (sent only when
// the bus started the program) and frees the automation after the agent object.

#include "agent/automation/QxAgentCOMU.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <memory>

class TAgentBus;
class TContactBus;

// The bus-start switches: "automation" or "embedding" after "-" or "/", any letter case. They mark
// a start by the bus and are no option of the command line otherwise.
bool IsAutomationSwitch(const QString& Parameter);
// One of the program's parameters (without the program) is such a switch.
bool StartedByBus(const QStringList& Parameters);

class TAgentAutomation : public QObject {
    Q_OBJECT
public:
    static inline const QString BusName = QStringLiteral("QxAgent.TQxAgentCOM");

    // Unregisters the objects and gives the name back; the event threads end before the port.
    ~TAgentAutomation() override;

    TCOMPort& Port() { return *FPort; }
    bool ByBus() const { return FByBus; }
    // Agent objects alive (any thread's view, for tests).
    int ObjectCount() const;

Q_SIGNALS:
    // On the creating thread, after the last agent object went, when the bus started the program:
    // the program ends.
    void LastObjectReleased();

private:
    TAgentAutomation(QDBusConnection Connection, bool ByBus, int WaitMs);
    friend std::unique_ptr<TAgentAutomation> StartAgentAutomation(QDBusConnection, bool, int);

    QDBusConnection FConnection;
    bool FByBus;
    bool FOwnsName = false;
    std::unique_ptr<TCOMPort> FPort;
    QThread FThread;
    TAgentBus* FAgentBus = nullptr;   // lives on FThread, freed once it ended
    TContactBus* FContactBus = nullptr;
};

// The program's automation port while a started automation exists, else none. The main window
// hands it to the agent object it makes.
TCOMPort* COMPort();

// Registers the objects on Connection (the session bus in the program), then requests the name
// without queueing. None, after one error entry in the log, when a path or the name is taken:
// the program then runs without automation. WaitMs: how long a member waits for the GUI thread.
std::unique_ptr<TAgentAutomation> StartAgentAutomation(QDBusConnection Connection, bool ByBus, int WaitMs = 12000);
