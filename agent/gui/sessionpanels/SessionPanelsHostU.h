#pragma once
// What the session panels read of the main window and ask of it: the service flags and the
// current custom work level it keeps, the level it waits for, and its actions. The main window
// installs its host in its constructor; tests install a recording one.

#include "QxCommon/AgentConstantsU.h"

#include <QPixmap>
#include <QString>
#include <QStringList>

class QWidget;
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
    // Runs a main-window action by name ("actDomainState", "actShowQStatus", "actHideQStatus").
    virtual void ExecuteAction(const QString& Name) = 0;
    // Whether the queue-status window is switched on.
    virtual bool QStatusOn() const = 0;
    // The side of the main window Form touches and its offsets from it (left and top when free).
    virtual TGluePos GetGluePos(const QWidget* Form, int& XPos, int& YPos) const = 0;
    // Moves Form to its glue side with the offsets; ForceOnscreen finds a free spot when the
    // glued place is not wholly on one monitor.
    virtual void MoveGluedFormToPos(QWidget* Form, TGluePos Glue, int X, int Y, bool ForceOnscreen) = 0;
    // Closes the waiting-list views of the domains and unsubscribes from them.
    virtual void CloseDomains(const QStringList& DomainNames) = 0;
    // The queue status for the tray icon: "none", "yellow" or "red".
    virtual void UpdateTrayIconDomainStatus(const QString& Col) = 0;
    virtual void ResetTrayIcon() = 0;
    // Frees the queue-status window.
    virtual void QueueFormClose() = 0;
    // Shows the queue-status window's hidden domains again.
    virtual void QueueFormResetHiddenDomains() = 0;
    // The number of chats to display changed: the chat window's panels follow.
    virtual void RefreshChatPanelManagerPanels() = 0;
    // The phone books the finder searches changed.
    virtual void UpdateSearchedPhonebooks() = 0;
    // The icon of a work level ("queue", "inquiry", "private"; any other: logged out).
    virtual QPixmap GetWorkLevelIcon(const QString& WorkLevel) const = 0;
};

// The installed host (not owned); nullptr uninstalls.
void SetSessionPanelsHost(ISessionPanelsHost* Host);
ISessionPanelsHost* SessionPanelsHost();
