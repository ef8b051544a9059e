#pragma once
// The presence vocabulary: online states, one presence as a person carries it, planned presences
// of UC directory users, and the presence types the logged-in user may choose.

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"

#include <QString>

enum TOnlineState {
    osOffline,
    osAvailable,
    osInactive,
    osBeRightBack,
    osAway,
    osBusy,
    osBusyInactive,
    osNoDisturb,
};

QString OnlineStateText(TOnlineState State);

class TPresenceData : public TQxObject {
public:
    // Type 0, empty texts, offline, no automatic logout, not forwarded.
    TPresenceData();
    TPresenceData(int PresenceType, const QString& GuiName, const QString& Comment, const QString& StopTime,
                  int AutomaticLogoutTimeMinutes);
    TPresenceData(int PresenceType, const QString& GuiName, const QString& Comment, const QString& StopTime,
                  int AutomaticLogoutTimeMinutes, bool Forwarded);
    TPresenceData(const TPresenceData& Template, TQxObject* NewOwner = nullptr);

    QString ClassName() const override { return QStringLiteral("TPresenceData"); }
    std::unique_ptr<TQxObject> Clone() const override;
    void CopyFromTemplate(const TQxObject& Template) override;

    int PresenceType() const { return FPresenceType; }
    const QString& Comment() const { return FPresenceComment; }
    const QString& StopTime() const { return FPresenceStopTime; }
    const QString& PresenceGuiName() const { return FGuiName; }
    void SetPresenceGuiName(const QString& Value) { FGuiName = Value; }
    int AutomaticLogoutTimeMinutes() const { return FAutoLogoutDelay; }
    TOnlineState OnlineState() const { return FOnlineState; }
    void SetOnlineState(TOnlineState Value) { FOnlineState = Value; }
    bool Forwarded() const { return FForwarded; }
    void SetForwarded(bool Value) { FForwarded = Value; }

private:
    TOnlineState FOnlineState = osOffline;
    int FPresenceType = 0;
    QString FPresenceComment;
    QString FGuiName;
    int FAutoLogoutDelay = 0;
    bool FForwarded = false;
    QString FPresenceStopTime;
};

// A planned presence of a UC directory user.
class TUcFutureActivity : public TPresenceData {
public:
    // AttendanceSystem is the agent user's customer attendance system name (it picks the
    // online state). The type id identifies the activity by its start: the start in the database
    // form as a date-time number times 1000, truncated; a start that is empty or does not convert
    // gives 0.
    TUcFutureActivity(const QString& ActivityId, const QString& PresenceGuiDesc, const QString& PresenceComment,
                      const QString& PresenceStartTime, const QString& PresenceStopTime, bool Forwarded,
                      bool Modifiable, bool Recurring, const QString& AttendanceSystem);

    QString ClassName() const override { return QStringLiteral("TUcFutureActivity"); }

    const QString& ActivityId() const { return FActivityId; }
    const QString& PresenceStartTime() const { return FPresenceStartTime; }
    const QString& PresenceStopTime() const { return StopTime(); }
    bool Modifiable() const { return FModifiable; }
    bool Recurring() const { return FRecurring; }

    static int TypeIdOfStart(const QString& PresenceStartTime);

private:
    QString FActivityId;
    QString FPresenceStartTime;
    bool FModifiable = false;
    bool FRecurring = false;
};

class TAttendantMessageList;

// One presence type that the user may set. The loader from the database comes with the session.
class TAttendantMessage : public TQxObject {
public:
    TAttendantMessage(int PresenceTypeId, const QString& GuiName, const QString& PresenceMappedId,
                      bool PresenceDurationHard);

    QString ClassName() const override { return QStringLiteral("TAttendantMessage"); }

    int PresenceTypeId() const { return FPresenceTypeId; }
    const QString& PresenceMappedId() const { return FPresenceMappedId; }
    bool AllowedWhenQueue = false;
    bool AllowedWhenInquiry = false;
    bool AllowedWhenPrivate = false;
    bool AllowedWhenLogout = false;
    QString PresenceDurationType;
    QString PresenceDurationUnit;
    int PresenceDuration = 0;
    bool PresenceDurationHard() const { return FPresenceDurationHard; }
    int AutoLogoutDelay = -1;

private:
    int FPresenceTypeId;
    QString FPresenceMappedId;
    bool FPresenceDurationHard;
};

// Unsorted; owns its types.
class TAttendantMessageList : public TQxObjectList {
public:
    TAttendantMessageList();
    QString ClassName() const override { return QStringLiteral("TAttendantMessageList"); }

    TAttendantMessage* Message(int Index) const { return static_cast<TAttendantMessage*>(Objects(Index)); }
    void AddMessage(std::unique_ptr<TAttendantMessage> Msg);

    // The GUI name of the type that maps PresenceCasId: the first hard and the first soft type
    // are found, the asked-for kind preferred, the other taken when it is the only one.
    QString MappedGuiName(const QString& PresenceCasId, bool PresenceHard) const;
};
