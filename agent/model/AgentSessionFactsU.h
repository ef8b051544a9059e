#pragma once
// The facts of the logged-in session that the agent model reads: the agent's user name, the
// agent's own organisation area, and the agent's client settings. The agent user implements it;
// the model reaches it through the one instance installed at start (tests install a fake).

#include <QString>

#include <optional>

class IAgentSessionFacts {
public:
    virtual ~IAgentSessionFacts() = default;

    virtual QString UserName() const = 0;
    virtual QString OrgAreaName() const = 0;
    // The client setting of that DB name; nullopt when the agent has no such setting (an empty
    // value is a setting all the same).
    virtual std::optional<QString> ClientConfiguration(const QString& DBName) const = 0;
};

// The installed session, or nullptr. Installed once at start, on the GUI thread.
IAgentSessionFacts* AgentSessionFacts();
void SetAgentSessionFacts(IAgentSessionFacts* Facts);

// Shorthands that read as empty without a session.
QString SessionUserName();
QString SessionOrgAreaName();
