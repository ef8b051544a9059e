#pragma once
// What the session panels read of the main window and ask of it: the service flags and the
// current custom work level it keeps, the level it waits for, and its actions. The main window
// installs its host in its constructor; tests install a recording one.

#include <QString>

class TCustomWorkLevel;

class ISessionPanelsHost {
public:
    virtual ~ISessionPanelsHost() = default;
    // Whether the agent is logged in to the service (the last work-level data's flag).
    virtual bool ServiceOn(const QString& Service) const = 0;
    // The custom work level in force; null before the first work-level data.
    virtual TCustomWorkLevel* CurrentCustomWorkLevel() const = 0;
    // The level the next work-level data names when it names none.
    virtual void SetRequestedCustomWorkLevel(TCustomWorkLevel* Level) = 0;
    // Runs a main-window action by name ("actDomainState").
    virtual void ExecuteAction(const QString& Name) = 0;
};

// The installed host (not owned); nullptr uninstalls.
void SetSessionPanelsHost(ISessionPanelsHost* Host);
ISessionPanelsHost* SessionPanelsHost();
