#pragma once
// What the activity views read of the session and send through: the agent user's activities,
// current activity and rules, the work level, configurations and settings, the database's time,
// the locked send and the information dialog. The main window installs the host built over the
// agent user and the agent object; tests install their own.

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/QxMessagingU.h"
#include "QxCommon/SystemU.h"

#include <QString>

#include <memory>

class TAttendantMessageList;
class TPresenceData;

class IAttendantMsgHost {
public:
    virtual ~IAttendantMsgHost() = default;
    // The activities the agent may set (null: none).
    virtual const TAttendantMessageList* AvailableAttendantMessages() const = 0;
    // The current activity; null or one without a display name means none.
    virtual const TPresenceData* CurrentPresenceData() const = 0;
    virtual bool RequireLogoutPresence() const = 0;
    virtual int LogoutPresenceTypeId() const = 0;
    virtual TWorkLevel CurrentWorkLevel() const = 0;
    // A server configuration by name (TQxUser.GetConfig).
    virtual QString GetConfig(const QString& Name) const = 0;
    // A client setting counted as on when it reads "on".
    virtual bool IsSettingOn(const QString& Name) const = 0;
    // The application server's time as "yyyymmdd hh:nn:ss"; raises when it cannot be had.
    virtual QString DateTimeGetNow() = 0;
    // The local time (the clock tests move).
    virtual TDateTime LocalNow() const = 0;
    // TQxAgent.SendLockAndWait.
    virtual bool SendLockAndWait(std::unique_ptr<TQxMessage> Msg) = 0;
    // The non-modal information dialog.
    virtual void ShowInformation(const QString& Caption, const QString& Text) = 0;
    virtual int GetSupportFunctionDesiredHeight(const QString& Name) = 0;
    virtual void SetSupportFunctionDesiredHeight(const QString& Name, int Value) = 0;
};

// The installed host (not owned); nullptr uninstalls. The views need one.
void SetAttendantMsgHost(IAttendantMsgHost* Host);
IAttendantMsgHost* AttendantMsgHost();

// The parts of a host every program has the same way: the agent object's locked send, the
// application server's time, the kit's information dialog, the registry's panel heights and the
// local clock. The agent user's parts stay to the main window's host.
class TAgentAttendantMsgHostBase : public IAttendantMsgHost {
public:
    QString DateTimeGetNow() override;
    TDateTime LocalNow() const override;
    bool SendLockAndWait(std::unique_ptr<TQxMessage> Msg) override;
    void ShowInformation(const QString& Caption, const QString& Text) override;
    int GetSupportFunctionDesiredHeight(const QString& Name) override;
    void SetSupportFunctionDesiredHeight(const QString& Name, int Value) override;
};
