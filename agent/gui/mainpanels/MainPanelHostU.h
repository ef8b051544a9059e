#pragma once
// What the main window's panels ask of the window and the session: the agent object (active
// contact, functions, sending), the window's current contacts and feedback cache, the user's name,
// the routes a contact may be rescheduled to, and the window's information box. The main window
// installs its host when it is created and clears it first when it goes; tests install a fake.

#include <QDateTime>
#include <QString>

class QObject;

#include <utility>
#include <vector>

class TQxAgent;
class TQxContact;
class TCachedFeedbacks;
class TAgentUser;
class TQTSelectForm;

class IMainPanelHost
{
public:
    virtual ~IMainPanelHost() = default;
    virtual TQxAgent* Agent() const = 0;
    // The window's current contact with the id; nullptr when it has none.
    virtual TQxContact* GetCurrentContact(int ContactId) = 0;
    virtual TCachedFeedbacks& FeedbackCache() = 0;
    // The agent's user name.
    virtual QString UserName() const = 0;
    // (DB name, GUI name) of the agent's area's static outgoing call domains, in list order.
    virtual std::vector<std::pair<QString, QString>> RescheduleDomains() const = 0;
    // The application server's time; false when it could not be read.
    virtual bool DateTimeGetNow(QDateTime& Now) const = 0;
    // A message box without caption and flags (nothing while the window is hidden).
    virtual void ShowInformation(const QString& Text) = 0;
    virtual void OpenAnnouncedDomain() = 0;
    // Turns to a parked mail or work-item contact (nothing for the active one or a call in
    // progress); the wait may close the asking panel.
    virtual void ActivateEmailContact(int ContactId) = 0;
    // The session's agent user (its conversations, names); nullptr before the log-in.
    virtual TAgentUser* AgentUser() const = 0;
    // The main window is minimised / the application is the active one.
    virtual bool MainMinimized() const = 0;
    virtual bool ApplicationActive() const = 0;
    // The main window's balloon for a new message.
    virtual void ShowBalloonNewEntry(const QString& Alias, const QString& Text) = 0;
    // The window's schedule-new-contact command, opened next to Sender.
    virtual void ScheduleNewContact(QObject* Sender) = 0;
    // The main window's quick-text selector, attached to one editor at a time; nullptr: none.
    virtual TQTSelectForm* QTSelectorForMain() { return nullptr; }
};

// The installed host (not owned); nullptr uninstalls.
void SetMainPanelHost(IMainPanelHost* Host);
IMainPanelHost* MainPanelHost();

// Fills the main window's panel factories with this room's panels.
void RegisterMainPanels();
