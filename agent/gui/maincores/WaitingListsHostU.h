#pragma once
// What the waiting lists, the login-specific queues, the DTMF pad and the SMS panel ask of the
// main window: the agent object, a domain's icon, closing an e-mail contact from a waiting list,
// the agent's rights and settings, the application server's time and the quick-text selector. The
// main window installs its host when it is created and clears it when it goes; tests install a
// fake.

#include <QDateTime>
#include <QPixmap>
#include <QString>

#include <memory>

class TQxAgent;
class MDeleteEmails;
class QWidget;

class IWaitingListsHost {
public:
    virtual ~IWaitingListsHost() = default;
    virtual TQxAgent* Agent() const = 0;
    // The main window's domain icon (media, direction, distribution, status); null when none.
    virtual QPixmap DomainIcon(const QString& Media, const QString& Direction, const QString& Distribution,
                               const QString& Status) = 0;
    // Sends the request and waits for the answer; false when it failed.
    virtual bool WLCloseEmail(std::unique_ptr<MDeleteEmails> Msg) = 0;
    // Whether the agent has the access function at level "use".
    virtual bool HasUseRight(const QString& Function) const = 0;
    // A client setting's value (empty when unset).
    virtual QString ClientConfig(const QString& Name) const = 0;
    // The application server's time; false when it could not be read.
    virtual bool DateTimeGetNow(QDateTime& Now) const = 0;
    // The quick-text selector's window, when the main window has one (hidden with the SMS panel).
    virtual QWidget* QuickTextSelector() const { return nullptr; }
};

// The installed host (not owned); nullptr uninstalls.
void SetWaitingListsHost(IWaitingListsHost* Host);
IWaitingListsHost* WaitingListsHost();
