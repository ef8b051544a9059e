#pragma once
// What the finder reads of the session and how it sends: the agent user's attendance system and
// its flags, the access functions and settings it asks, the directories, and the agent's Send.
// Built for the running program by AgentFinderSession; tests fill one themselves.

#include "QxCommon/AgentConstantsU.h"

#include <QIcon>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TCurrentContactList;
class TQxContact;
class TQxMessage;

struct TFinderUcDirectory {
    QString DBName;
    QString GuiName;
    QString AccessId;
};

struct TFinderSession {
    QString UserName;
    QString AttendanceSystem; // "none", "ad", "ocs", "marvin", "cmg", "telepo", "Lync" or empty
    bool OcsEnabled = false;
    bool MarvinEnabled = false;
    bool CMGEnabled = false;
    bool HasExternalDirectories = false;
    bool HasMainDirectory = true;
    QList<TFinderUcDirectory> UcDirectories;
    // The agent may use the access function.
    std::function<bool(const QString&)> CanUse;
    // The client configuration and the agent settings by name.
    std::function<QString(const QString&)> Config;
    std::function<QString(const QString&)> Setting;
    std::function<void(std::unique_ptr<TQxMessage>)> Send;
    // The agent's active contact and current contacts (either may be nullptr).
    std::function<TQxContact*()> ActiveContact;
    std::function<TCurrentContactList*()> Contacts;
    // Milliseconds on a monotonic scale (the one-second gate between searches).
    std::function<std::int64_t()> NowMs;
    // The agent's Vazad function is active (none: every one is).
    std::function<bool(TAgentFunction)> FuncActive;
    // The agent runs in Light Mode (none: it does not).
    std::function<bool()> LightMode;
    // The main window's icon of an agent's work level (none: the Work level column shows text).
    std::function<QIcon(TWorkLevel)> WorkLevelIcon;
    // The agent user's cache (kept across log-ins): a section's value, storing one, deleting a
    // whole section (none: nothing is read or kept).
    std::function<QString(const QString& Section, const QString& Name)> GetCacheValue;
    std::function<void(const QString& Section, const QString& Name, const QString& Value)> PutCache;
    std::function<void(const QString& Section)> DelCache;
    // A random number from 0 to N - 1 (the search indicator's pause; none: from the clock).
    std::function<int(int N)> Random;
    // The agent's organisation area (the agent filter's sub-areas; none: no sub-areas).
    std::function<class TOrgArea*()> OrgArea;
    // Sends and waits for the unlocking answer (none: Send).
    std::function<bool(std::unique_ptr<TQxMessage>)> SendLockAndWait;
    // The last SendLockAndWait was unlocked by the server's refusal (none: never).
    std::function<bool()> LastWaitRefused;
    // The agent user has presence types of its own to set (none: it has none).
    std::function<bool()> HasAttendantMessageTypes;
    // The main window's source restrictions after a search named the agent's attendance-system id
    // invalid (none: nothing happens).
    std::function<void()> SetMarvinInvalidUserId;
    std::function<void()> SetCMGInvalidUserId;
    // The address is one of the sender addresses of the agent's mail accounts (the main window's
    // list; none: no address is).
    std::function<bool(const QString&)> IsMailSenderAddress;
    // The directories without a local number plan, by database name.
    QStringList DirectoriesWithoutLocalPlan;
};

TFinderSession AgentFinderSession();
