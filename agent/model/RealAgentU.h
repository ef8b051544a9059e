#pragma once
// The agents of the status overview: who of an organisation area is logged in, ready, paused or
// in a contact, with custom work level and presence message, as the application server reports
// them for a filter (sub-area, group, skill or queue).

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"

namespace appserver
{
class TClientDataSet;
}

class TRealAgent : public TQxObject
{
public:
    // DB name the user name; GUI name "given surname".
    TRealAgent(const QString& UserName, const QString& GivenName, const QString& SurName,
               const QString& AgentStatus, const QString& Worklevel);
    QString ClassName() const override { return QStringLiteral("TRealAgent"); }

    // From the dataset's current row.
    static TRealAgent* CreateFromCDS(appserver::TClientDataSet& CDS);

    // "Anna Berg(aberg)".
    QString GetDisplayText() const override;

    QString GivenName() const { return FGivenName; }
    void SetGivenName(const QString& Value);
    QString SurName() const { return FSurName; }
    void SetSurName(const QString& Value);
    QString Status() const { return FAgentStatus; }
    QString Worklevel() const { return FWorklevel; }
    int PresenceTypeId() const { return FPresenceTypeId; }
    QString PresenceComment() const { return FPresenceComment; }
    bool PresenceStopTimePassed() const { return FPresenceStopTimePassed; }
    bool IsRegistered() const { return FIsRegistered; }
    QString CustomWLDBName() const { return FCustomWLDBName; }
    QString CustomWLGuiDesc() const { return FCustomWLGuiDesc; }
    bool IsReady() const { return FAgentStatus == QLatin1String("ready"); }
    bool HasAttendantMsg() const { return FPresenceTypeId != 0; }

    // The stop time: "YYYY-MM-DD" on another day, else "HH:MM"; empty without one or when it
    // cannot be read.
    QString DisplayTime() const;
    // "YYYY-MM-DD HH:MM"; empty as above.
    QString DisplayFullTime() const;

    bool LoggedInCallIncPush = false;
    bool LoggedInCallIncPull = false;
    bool LoggedInCallOutPush = false;
    bool LoggedInCallOutPull = false;
    bool LoggedInEmailIncPush = false;
    bool LoggedInEmailIncPull = false;
    bool LoggedInCallIncInquiry = false;
    bool LoggedInCallCampPush = false;
    bool LoggedInCallCampPull = false;
    bool LoggedInCallCampDialer = false;
    bool LoggedInChatIncPush = false;
    bool LoggedInChatIncPull = false;

private:
    void UpdateGuiName();

    QString FGivenName;
    QString FSurName;
    QString FAgentStatus;
    QString FWorklevel;
    int FPresenceTypeId = 0;
    QString FPresenceComment;
    QString FPresenceStopTime;
    bool FPresenceStopTimePassed = false;
    bool FPresenceStopTimeOtherDay = false;
    bool FIsRegistered = false;
    QString FCustomWLDBName;
    QString FCustomWLGuiDesc;
};

class TAgentList : public TQxObjectList
{
public:
    TAgentList();
    QString ClassName() const override { return QStringLiteral("TAgentList"); }
    TRealAgent* Agent(int Index) const { return static_cast<TRealAgent*>(Objects(Index)); }

    // Loads the agents of the filter for AgentName (null objects: not given). A non-zero return
    // value adds none and writes an error entry; a failed open raises EQxDatabaseException.
    void FillFromDB(const QString& AgentName, TQxObject* SubArea, TQxObject* Domain, TQxObject* Group,
                    TQxObject* Skill, bool IncludeWorkLevelPrivate, bool IncludeUnregistered);
};
