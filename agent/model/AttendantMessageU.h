#pragma once
// The presence vocabulary: online states, one presence as a person carries it, planned presences
// of UC directory users, and the presence types the logged-in user may choose.

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"
#include "QxCommon/SystemU.h"

#include <QString>

#include <functional>

namespace appserver {
class TClientDataSet;
}

// Text to date-time; raises when the text does not convert.
using TStringToDateFunc = std::function<TDateTime(const QString&)>;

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

    // Copies every field of Source.
    virtual void Assign(const TPresenceData& Source) { CopyFromTemplate(Source); }

    // The stop time for the user: "HH:MM" when it falls on today, else the short date and the
    // short time; empty when there is none or it does not convert (logged). The plain forms read
    // "yyyy-mm-dd hh:nn:ss", the "fromDBTime" forms the database form.
    QString DisplayStopTime() const;
    QString DisplayStopTime(const TStringToDateFunc& ConvFunc) const;
    QString DisplayStopTimefromDBTime() const;
    QString DisplayTimeAsStopTime(const QString& TheTime, const TStringToDateFunc& ConvFunc) const;
    QString DisplayTimeAsStopTimefromDBTime(const QString& TheTime) const;

protected:
    QString StopTimeText(const QString& TheTime, const TStringToDateFunc& ConvFunc, const QString& Function) const;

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

    // The start in the short time format when it is not before now or is today, else the short
    // date and the short time; empty when there is no start or it does not convert (logged).
    QString DisplayPresenceStartTime() const;
    // The short time on CorrelationDate's day; the short weekday name and the short time within
    // a week from now; else the short date and the short time.
    static QString ToStringWithDateCorrelation(TDateTime ATime, TDateTime CorrelationDate);

    static int TypeIdOfStart(const QString& PresenceStartTime);

private:
    QString FActivityId;
    QString FPresenceStartTime;
    bool FModifiable = false;
    bool FRecurring = false;
};

class TAttendantMessageList;

// One presence type that the user may set.
class TAttendantMessage : public TQxObject {
public:
    TAttendantMessage(int PresenceTypeId, const QString& GuiName, const QString& PresenceMappedId,
                      bool PresenceDurationHard);
    // One row of the presence types the user may set.
    static std::unique_ptr<TAttendantMessage> CreateFromCDS(appserver::TClientDataSet& CDS,
                                                            TAttendantMessageList* ParentList);

    QString ClassName() const override { return QStringLiteral("TAttendantMessage"); }
    // The GUI name, "$" and the duration display text.
    QString GetDisplayText() const override;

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
    TAttendantMessageList* ParentList() const { return FParentList; }

    // Allowed when logging out and in none of the queue, inquiry and private work levels.
    bool AllowedOnlyOnLogout() const;
    bool IsActiveBasedOnWorkLevel(TWorkLevel Wl) const;
    // "days (today included)", "hours", "minutes" for the units "day", "hour", "minute".
    QString PresenceDurationUnitAsText() const;
    // The duration and its unit, or "Indefinite" for an unlimited one; computed once.
    QString DurationDisplayText() const;

protected:
    TAttendantMessage(const QString& DBName, const QString& GuiName, int PresenceTypeId,
                      const QString& PresenceMappedId, bool PresenceDurationHard);

private:
    int FPresenceTypeId;
    QString FPresenceMappedId;
    bool FPresenceDurationHard;
    TAttendantMessageList* FParentList = nullptr;
    mutable QString FDurationDisplayText;
    mutable bool FDurationDisplayTextKnown = false;
};

// A presence type of a UC directory: the attendance system's own, allowed everywhere.
class TUcAttendantMessage : public TAttendantMessage {
public:
    TUcAttendantMessage(const QString& CasPresenceType, const QString& CasPresenceGuiDesc, bool Available);
    QString ClassName() const override { return QStringLiteral("TUcAttendantMessage"); }

    const QString& CasPresenceType() const { return FCasPresenceType; }
    const QString& CasPresenceGuiDesc() const { return FCasPresenceGuiDesc; }
    bool Available() const { return FAvailable; }

private:
    QString FCasPresenceGuiDesc;
    bool FAvailable;
    QString FCasPresenceType;
};

// Unsorted; owns its types.
class TAttendantMessageList : public TQxObjectList {
public:
    TAttendantMessageList();
    QString ClassName() const override { return QStringLiteral("TAttendantMessageList"); }

    // The presence types UserName may set, through the session's data module (built with the
    // agent core, AttendantMessageDbU.cpp). AttSystem "cmg" asks for the English texts. A
    // database error is logged; the list keeps the rows read before it.
    static std::unique_ptr<TAttendantMessageList> CreateFromDb(const QString& UserName, const QString& AttSystem);

    TAttendantMessage* Message(int Index) const { return static_cast<TAttendantMessage*>(Objects(Index)); }
    void AddMessage(std::unique_ptr<TAttendantMessage> Msg);

    // Some type of the list is active in that work level.
    bool HasActiveBasedOnWorkLevel(TWorkLevel Wl) const;
    // The largest sum of a type's GUI-name length and its duration text length; computed on
    // first read and kept.
    int MaxGuiNameLength() const;

    // The GUI name of the type that maps PresenceCasId: the first hard and the first soft type
    // are found, the asked-for kind preferred, the other taken when it is the only one.
    QString MappedGuiName(const QString& PresenceCasId, bool PresenceHard) const;

private:
    mutable int FMaxGuiNameLength = 0;
};

// A copy of every type of List with its rules and duration, for the view the person and message
// constructors read on the port thread.
std::unique_ptr<TAttendantMessageList> CopyAttendantMessages(const TAttendantMessageList& List);

// The user's presence rules. The pause limits are minutes, -1 when not limited.
class TAttendantMessageConfig : public TObject {
public:
    QString ClassName() const override { return QStringLiteral("TAttendantMessageConfig"); }

    // The rules of CurrentUser (built with the agent core, as the list's loader); the last row
    // wins. A database error is logged and leaves the zero values.
    static std::unique_ptr<TAttendantMessageConfig> CreateFromDB(const QString& CurrentUser);

    // Reads one rules row over the fields.
    void ReadRow(appserver::TClientDataSet& CDS);

    bool RequirePausePresence = false;
    bool RequireLogoutPresence = false;
    int LogoutPresenceTypeId = 0;
    int AutomaticLogoutTimeNoAnswerMinutes = 0;
    int AutomaticLogoutTimeDelFailedMinutes = 0;
    int AutomaticLogoutTimeManualMinutes = 0;
};

// One unified-communications directory with its own presence types (owned).
class TUcDirectory : public TQxObject {
public:
    TUcDirectory(const QString& DirectoryName, const QString& GuiDescription, const QString& UcDirectoryAccessId,
                 bool LocalNumberPlan);
    ~TUcDirectory() override;
    QString ClassName() const override { return QStringLiteral("TUcDirectory"); }

    const QString& UcDirectoryAccessId() const { return FUcDirectoryAccessId; }
    bool LocalNumberPlan() const { return FLocalNumberPlan; }
    TQxObjectList* UcAttendantMessageList() const { return FUcAttendantMessageList.get(); }
    void SetUcAttendantMessageList(std::unique_ptr<TQxObjectList> Value);

private:
    QString FUcDirectoryAccessId;
    bool FLocalNumberPlan;
    std::unique_ptr<TQxObjectList> FUcAttendantMessageList;
};
