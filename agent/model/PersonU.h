#pragma once
// Persons the agent can find, see the presence of, call or message: other agents, phone-book
// entries, directory and attendance-system users. Each is built from one attribute list of a
// server reply; the reply's source picks the class.
//
// Here: the class tree with what the constructors read, keys, sources, phone lists, secret fields,
// presences, keywords, the OCS calendar and inactive time; the reads that differ by class (what a
// person can receive, status texts, field texts); copying (every copy is of the template's own
// class), handing a fresher instance's state over, and merging an agent with the directory or
// attendance-system person that the agent mappings link to it.

#include "agent/model/AgentUserViewU.h"
#include "agent/model/AttendantMessageU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/ConstantsU.h"
#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"
#include "QxCommon/SystemU.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class TKeyValueList;
class TPersonReader;
namespace appserver {
class TClientDataSet;
}

// The ordinal is the number in a person's key.
enum TPersonDataSource : int { dsUnknown, dsAgent, dsPhoneBook, dsAD, dsOCS, dsMarvin, dsCmg, dsTelepo, dsDomain };

enum TLineStatus { lsUnknown, lsIdle, lsBusy };

// State of one source in the finder's status bar.
enum TPersonDataSourceState { ssNone, ssHide, ssFail, ssBusy, ssOkay };

enum TPresenceToken {
    ptUnknown,
    ptInAMeeting,
    ptInAConference,
    ptOnThePhone,
    ptOutOfOffice,
    ptUrgentInterruptionsOnly,
    ptOffWork
};

enum TLyncCalendarState { csFree, csBusy, csTentative, csOutOfOffice };

// A set of sources (bit N: the source of ordinal N).
class TPersonDataSources {
public:
    TPersonDataSources() = default;
    TPersonDataSources(std::initializer_list<TPersonDataSource> L)
    {
        for (auto s : L)
            Include(s);
    }
    bool Contains(TPersonDataSource S) const { return (FBits >> S) & 1U; }
    void Include(TPersonDataSource S) { FBits |= 1U << S; }
    void Exclude(TPersonDataSource S) { FBits &= ~(1U << S); }
    bool IsEmpty() const { return FBits == 0; }
    bool operator==(const TPersonDataSources&) const = default;

private:
    std::uint32_t FBits = 0;
};

// A set of directory fields.
class TPersonFieldIds {
public:
    TPersonFieldIds() = default;
    TPersonFieldIds(std::initializer_list<TDirectoryFieldID> L)
    {
        for (auto f : L)
            Include(f);
    }
    bool Contains(TDirectoryFieldID F) const { return F < 64 && ((FBits >> F) & 1U); }
    void Include(TDirectoryFieldID F)
    {
        if (F < 64)
            FBits |= std::uint64_t(1) << F;
    }
    bool IsEmpty() const { return FBits == 0; }
    bool operator==(const TPersonFieldIds&) const = default;

private:
    std::uint64_t FBits = 0;
};

// The wire name of a source; empty for dsUnknown.
QString PersonSourceName(TPersonDataSource Source);
// Exact match against the source names; the empty word is dsUnknown, any other word dsAD.
TPersonDataSource PersonSourceFromName(const QString& Word);
// "idle", "busy"; empty for lsUnknown.
QString LineStatusName(TLineStatus Status);
// The user text of a token ("In a meeting", ...); empty for ptUnknown.
QString PresenceTokenText(TPresenceToken Token);
// "in-a-meeting" ... "off-work" → the token; any other text ptUnknown.
TPresenceToken PresenceTokenFromWire(const QString& Wire);

// The captions of phone-book entry attributes ("Common Name", "Surname", ...), index 0..20.
inline constexpr int PhoneBookCaptionCount = 21;
QString PhoneBookCaption(int Index);

// The text, trimmed of blanks, holds only backspace, line feed, carriage return, blank, "#", "(",
// ")", "*", "+", "-" and digits (empty counts as true).
bool IsPhoneNumberText(const QString& Text);
// Not empty and IsPhoneNumberText.
bool IsCallableNumber(const QString& Text);

// An agent's user ids in the attendance systems: one "system=user id" entry per system in which
// the agent has one. Database and GUI name: the agent's name.
class TAgentMapping : public TQxObject {
public:
    explicit TAgentMapping(const QString& AgentName);
    TAgentMapping(const QString& AgentName, const QHash<QString, QString>& Ids);
    // Name from "agent_name", then the row's entry.
    static std::unique_ptr<TAgentMapping> CreateFromCDS(appserver::TClientDataSet& CDS);
    QString ClassName() const override { return QStringLiteral("TAgentMapping"); }
    void CopyFromTemplate(const TQxObject& Template) override;

    // The row's "cas_type" entry set to its "cas_user_id"; an empty id removes the entry.
    void UpdateFromCDS(appserver::TClientDataSet& CDS);
    void SetId(const QString& CasType, const QString& UserId);
    // "system=user id" entries in the order they were set.
    const QStringList& MappingList() const { return FMappingList; }
    QString Id(const QString& CasType) const;
    QHash<QString, QString> Ids() const;

private:
    QStringList FMappingList;
};

// Every agent's mapping of the user's organisation, in load order.
class TAgentMappingList : public TQxObjectList {
public:
    TAgentMappingList();
    QString ClassName() const override { return QStringLiteral("TAgentMappingList"); }
    // Loads through the data module's dataset of all mappings; a database error is logged and
    // the rows read so far are kept.
    static std::unique_ptr<TAgentMappingList> CreateFromDb(const QString& CurrentUser);
    // The row's agent updated, or appended.
    void AddRow(appserver::TClientDataSet& CDS);
    TAgentMapping* Mapping(const QString& AgentName) const;
    TAgentMapping* Mapping(int Index) const { return static_cast<TAgentMapping*>(Objects(Index)); }
};

// One callable number of a person: the attribute key it came from, the number, and its field.
struct TPhoneEntry {
    QString Name;
    QString Value;
    TDirectoryFieldID FieldId = fiPhone;
    bool operator==(const TPhoneEntry&) const = default;
};
using TPhoneList = QList<TPhoneEntry>;

// Without ";": the entry of that name gets the value (replaced in place; an empty value removes
// it). With ";": one entry per part, split at ";" only (blanks inside a number stay), parts
// trimmed, double quotes grouping, empty parts dropped.
void AddPhoneEntries(TPhoneList& List, const QString& Key, TDirectoryFieldID FieldId, const QString& Value);
// Every entry of that name removed first.
void ReplacePhoneEntries(TPhoneList& List, const QString& Key, TDirectoryFieldID FieldId, const QString& Value);

// One calendar entry of an OCS user; the start in local time.
class TLyncCalendarInfo {
public:
    // "F" free, "B" busy, "T" tentative, anything else out of office.
    TLyncCalendarInfo(const QString& State, TDateTime StartTime, int DurationMinutes);
    TLyncCalendarState State() const { return FState; }
    TDateTime StartTime() const { return FStartTime; }
    int DurationMinutes() const { return FDurationMinutes; }
    TDateTime EndTime() const;
    // Start " - " end " " state text; a time on CorrelationDate's day in the short time form, any
    // other as short weekday and short time.
    QString ToStringWithDateCorrelation(TDateTime CorrelationDate) const;
    // The same against Now, with the short date instead of the weekday.
    QString ToString(TDateTime Now) const;

private:
    TLyncCalendarState FState;
    TDateTime FStartTime;
    int FDurationMinutes;
};
QString LyncCalendarStateText(TLyncCalendarState State);

class TPerson : public TQxObject {
public:
    ~TPerson() override;
    QString ClassName() const override { return QStringLiteral("TPerson"); }

    // An empty person whose record id and key are RecordId.
    static std::unique_ptr<TPerson> CreateWithId(const QString& RecordId);

    // Given name and surname, one blank apart.
    QString GetDisplayText() const override;

    // A copy of the receiver's own class (the copying rules of CopyFields over a blank person).
    std::unique_ptr<TQxObject> Clone() const override;
    std::unique_ptr<TPerson> ClonePerson() const;
    // Takes Template's fields by the copying rules of the receiver's class.
    virtual void CopyFields(const TPerson& Template);
    // A fresher instance of the same person hands over its state (presence and the like).
    virtual void AssignState(const TPerson& Source);
    virtual void AssignExtendedUserInfo(const TPerson& /*Source*/) {}
    // The value of a directory field as text.
    virtual QString GetStrValue(TDirectoryFieldID FieldId) const;

    virtual TPersonDataSource Source() const { return FSource; }
    const QString& RecordID() const { return FRecID; }

    // Reads that differ by class. Here: the person's own rule for each; the classes override what
    // the presence dialog and the activity rows read.
    virtual bool CanBeLoggedOut() const { return false; }
    virtual bool CanChangePresence() const { return false; }
    virtual bool CanReceiveCall() const;
    virtual bool CanReceiveCallThrough() const { return false; }
    virtual bool CanReceiveInquiry() const { return CanReceiveCall(); }
    virtual bool CanReceiveInquiryThrough() const { return false; }
    virtual bool CanReceiveMessage() const { return !FMsgAddress.isEmpty(); }
    virtual bool CanReceiveMail() const;
    virtual bool HasCallServices() const { return false; }
    virtual bool HasChatServices() const { return false; }
    virtual bool HasEmailServices() const { return false; }
    virtual bool HasExtensionServices() const { return false; }
    virtual bool HasInquiryServices() const { return false; }
    virtual QString InactiveTimePeriod() const { return QString(); }
    virtual QString CurrentCalendar() const { return QString(); }
    virtual bool IsForwarded() const { return false; }
    virtual int KeywordCount() const { return 0; }
    // The presence the person shows; nullptr without one.
    virtual TPresenceData* Presence() const { return nullptr; }
    virtual TPresenceToken PresenceToken() const { return ptUnknown; }
    virtual QString PresenceDisplayStatus() const { return Status(); }
    virtual QString PresenceDisplayStopTime() const;
    virtual QString PresenceUid() const { return QString(); }
    virtual QString SipUri() const { return QString(); }
    virtual QString Status() const { return QString(); }
    // The presence's raw stop time and comment; empty without presence.
    QString PresenceStopTime() const;
    QString PresenceComment() const;
    // The presence's stop time (database form) as "yyyy-mm-dd hh:nn" when LongForm or not today,
    // else "hh:nn"; empty without presence or stop time, or when it does not convert.
    QString DisplayTime(bool LongForm) const;
    QString DisplayFullTime() const { return DisplayTime(true); }

    const TPhoneList& PhoneNumbers() const { return FPhoneNumbers; }
    TPhoneList& PhoneNumbers() { return FPhoneNumbers; }
    const TPersonFieldIds& SecretFields() const { return FSecretFields; }
    void SetPreferredNumberAndPhone(const QString& Number);
    const QString& AggregatedPresenceStopTime() const { return FAggregatedPresenceStopTime; }
    void SetAggregatedPresenceStopTime(const QString& V) { FAggregatedPresenceStopTime = V; }
    const QString& AggregatedPresenceStatus() const { return FAggregatedPresenceStatus; }
    void SetAggregatedPresenceStatus(const QString& V) { FAggregatedPresenceStatus = V; }

    virtual QString GivenName() const { return FGivenName; }
    virtual QString SurName() const { return FSurName; }
    virtual QString Mail() const { return FMail; }
    virtual QString Cn() const { return FCn; }
    virtual QString Uid() const { return FUid; }
    virtual QString Keyword() const { return FKeyword; }
    const QString& PostOfficeBox() const { return FPOBox; }
    const QString& TelephoneNumber() const { return FPhone; }
    const QString& Ou() const { return FOu; }
    const QString& O() const { return FO; }
    const QString& Street() const { return FStreet; }
    const QString& Mobile() const { return FMobile; }
    const QString& C() const { return FC; }
    const QString& PostalCode() const { return FPostalCode; }
    const QString& HomePhone() const { return FHomePhone; }
    const QString& Notes() const { return FNotes; }
    const QString& Title() const { return FTitle; }
    const QString& Exchange() const { return FExchange; }
    const QString& Fax() const { return FFax; }
    const QString& Pager() const { return FPager; }
    const QString& PostalAddress() const { return FPostalAddress; }
    const QString& MessageAddress() const { return FMsgAddress; }
    const QString& Extension() const { return FExtension; }
    const QString& ExnComplNum() const { return FExnComplNum; }
    const QString& Room() const { return FRoom; }
    const QString& AltAnswPoint1() const { return FAltAnswPoint1; }
    const QString& AltAnswPoint2() const { return FAltAnswPoint2; }
    // 1..10.
    QString UfCustomField(int N) const;
    const QString& Role() const { return FRole; }
    const QString& PreferredNumber() const { return FPreferredNumber; }
    // 1..6.
    QString Field(int N) const;
    const QString& PersonalVoiceMail() const { return FPersonalVoiceMail; }

    const QString& MappedAgentName() const { return FMappedAgentName; }
    void SetMappedAgentName(const QString& Value) { FMappedAgentName = Value; }
    TPersonDataSource MappedSource() const { return FMappedSource; }
    void SetMappedSource(TPersonDataSource Value) { FMappedSource = Value; }
    bool PresenceComplete() const { return FPresenceComplete; }
    void SetPresenceComplete(bool Value) { FPresenceComplete = Value; }
    bool HasExtendedInfo() const { return FHasExtendedInfo; }
    int PrimaryPhoneIndex() const { return FPrimaryPhoneIndex; }
    void SetPrimaryPhoneIndex(int Value) { FPrimaryPhoneIndex = Value; }
    const QString& Directory() const { return FDirectory; }
    void SetDirectory(const QString& Value) { FDirectory = Value; }
    virtual TLineStatus LineStatus() const { return FLineStatus; }
    void SetLineStatus(TLineStatus Value) { FLineStatus = Value; }

protected:
    // Picks the blank copying constructor that Clone runs before CopyFields.
    struct TCloneTag {};
    TPerson(const TPerson& Template, TCloneTag);
    // Source is the final class's: a C++ base cannot ask the derived class while it is built.
    TPerson(const TPersonReader& R, const TAgentUserView& View, TPersonDataSource Source);
    // Empty, with the record id as key (no source prefix).
    TPerson(const QString& RecordId, TPersonDataSource Source);

    QString FGivenName, FSurName, FMail, FPOBox, FPhone, FOu, FO, FStreet, FMobile, FC, FPostalCode, FHomePhone,
        FNotes, FCn, FUid, FTitle, FExchange, FFax, FPager, FPostalAddress;
    TPhoneList FPhoneNumbers;
    TPersonFieldIds FSecretFields;
    QString FRecID;
    QString FMsgAddress, FExtension, FExnComplNum, FKeyword;
    QString FMappedAgentName;
    TPersonDataSource FMappedSource = dsUnknown;
    bool FPresenceComplete = true;
    int FPrimaryPhoneIndex = 0;
    bool FHasExtendedInfo = true;
    QString FRoom, FAltAnswPoint1, FAltAnswPoint2;
    QString FUfCustomField[10];
    QString FDirectory;
    TLineStatus FLineStatus = lsUnknown;
    QString FRole, FPreferredNumber;
    QString FField[6];
    QString FPersonalVoiceMail;
    QString FAggregatedPresenceStopTime, FAggregatedPresenceStatus;

private:
    TPersonDataSource FSource;
};

class TADPerson : public TPerson {
public:
    TADPerson(const TKeyValueList& APIList, const TAgentUserView& View);
    QString ClassName() const override { return QStringLiteral("TADPerson"); }
    std::unique_ptr<TQxObject> Clone() const override;
    void CopyFields(const TPerson& Template) override;
    QString GetStrValue(TDirectoryFieldID FieldId) const override;

    const QString& Office() const { return FOffice; }
    const QString& Region() const { return FRegion; }
    const QString& SecretaryPhone() const { return FSecretaryPhone; }
    const QString& Manager() const { return FManager; }

protected:
    TADPerson(const TPersonReader& R, const TAgentUserView& View, TPersonDataSource Source);
    TADPerson(const TADPerson& Template, TCloneTag Tag) : TPerson(Template, Tag) {}

private:
    QString FSecretaryPhone, FManager, FOffice, FRegion;
};

class TPhonebookPerson : public TPerson {
public:
    // A present "analyze_phone_number" that is no boolean, or "analyzePhoneNumber" that is no
    // integer, refuses the person.
    TPhonebookPerson(const TKeyValueList& APIList, const TAgentUserView& View);
    QString ClassName() const override { return QStringLiteral("TPhonebookPerson"); }
    std::unique_ptr<TQxObject> Clone() const override;
    void CopyFields(const TPerson& Template) override;
    bool AnalyseNumbers() const { return FAnalyseNumbers; }

private:
    TPhonebookPerson(const TPhonebookPerson& Template, TCloneTag Tag) : TPerson(Template, Tag) {}
    bool FAnalyseNumbers = true;
};

// A user of an attendance system: a presence of its own, taken from "presenceId" when that is a
// number (else type -1, empty texts, not forwarded).
class TCasBasePerson : public TADPerson {
public:
    ~TCasBasePerson() override;
    QString ClassName() const override { return QStringLiteral("TCasBasePerson"); }

    TPresenceData* Presence() const override { return FPresence.get(); }
    bool CanChangePresence() const override { return true; }
    bool IsForwarded() const override { return FPresence && FPresence->Forwarded(); }
    QString PresenceUid() const override { return RecordID(); }
    QString Status() const override { return FPresence ? FPresence->PresenceGuiName() : QString(); }

protected:
    TCasBasePerson(const TPersonReader& R, const TAgentUserView& View, TPersonDataSource Source);
    TCasBasePerson(const TCasBasePerson& Template, TCloneTag Tag) : TADPerson(Template, Tag) {}
    std::unique_ptr<TPresenceData> FPresence;
};

class TCasPerson : public TCasBasePerson {
public:
    QString ClassName() const override { return QStringLiteral("TCasPerson"); }

    const QStringList& KeywordList() const { return FKeywordList; }
    // The first keyword; empty when there is none.
    QString Keyword() const override { return FKeywordList.isEmpty() ? QString() : FKeywordList.first(); }
    int KeywordCount() const override { return static_cast<int>(FKeywordList.size()); }
    // Refills the list: the text split at ";" only, parts as they are, empty ones too.
    virtual void ParseKeywords(const QString& Text);

    bool CanReceiveCall() const override;
    bool CanReceiveCallThrough() const override;
    bool CanReceiveInquiryThrough() const override { return CanReceiveCallThrough(); }

protected:
    // The final class fills the keyword list: a constructor here would reach only this class's rule.
    TCasPerson(const TPersonReader& R, const TAgentUserView& View, TPersonDataSource Source);
    TCasPerson(const TCasPerson& Template, TCloneTag Tag) : TCasBasePerson(Template, Tag) {}
    // The presence and keyword list of a template of exactly the receiver's class.
    void CopyCasFields(const TPerson& Template);
    QStringList FKeywordList;
};

class TMarvinPerson : public TCasPerson {
public:
    TMarvinPerson(const TKeyValueList& APIList, const TAgentUserView& View);
    QString ClassName() const override { return QStringLiteral("TMarvinPerson"); }
    std::unique_ptr<TQxObject> Clone() const override;
    void CopyFields(const TPerson& Template) override;
    // "|" ends a keyword; blanks before a keyword are skipped, later ones kept; a keyword that
    // begins with "!" loses every "!" and goes to the top.
    void ParseKeywords(const QString& Text) override;

private:
    TMarvinPerson(const TMarvinPerson& Template, TCloneTag Tag) : TCasPerson(Template, Tag) {}
};

class TCmgPerson : public TCasPerson {
public:
    TCmgPerson(const TKeyValueList& APIList, const TAgentUserView& View);
    QString ClassName() const override { return QStringLiteral("TCmgPerson"); }
    QString PresenceDisplayStatus() const override { return FPresence ? FAggregatedPresenceStatus : QString(); }
    QString PresenceDisplayStopTime() const override;
    // Takes the aggregated presence texts of Person.
    void UpdateFromPerson(const TPerson& Person);
    std::unique_ptr<TQxObject> Clone() const override;
    void CopyFields(const TPerson& Template) override;
    void AssignState(const TPerson& Source) override;
    void AssignExtendedUserInfo(const TPerson& Source) override;

private:
    TCmgPerson(const TCmgPerson& Template, TCloneTag Tag);
};

class TTelepoPerson : public TCasBasePerson {
public:
    TTelepoPerson(const TKeyValueList& APIList, const TAgentUserView& View);
    QString ClassName() const override { return QStringLiteral("TTelepoPerson"); }
    bool CanChangePresence() const override { return FPresence && FPresence->PresenceType() != -1; }
    TPresenceToken PresenceToken() const override { return FPresenceToken; }
    QString PresenceTokenDescription() const { return PresenceTokenText(FPresenceToken); }
    std::unique_ptr<TQxObject> Clone() const override;
    void CopyFields(const TPerson& Template) override;
    void AssignState(const TPerson& Source) override;
    bool CanReceiveCall() const override;
    bool CanReceiveCallThrough() const override;
    QString Status() const override;

private:
    TTelepoPerson(const TTelepoPerson& Template, TCloneTag Tag) : TCasBasePerson(Template, Tag) {}
    TPresenceToken FPresenceToken = ptUnknown;
};

class TOCSPerson : public TADPerson {
public:
    TOCSPerson(const TKeyValueList& APIList, const TAgentUserView& View);
    ~TOCSPerson() override;
    QString ClassName() const override { return QStringLiteral("TOCSPerson"); }
    QString SipUri() const override { return FSipUri; }
    QString PresenceUid() const override { return FSipUri; }
    TPresenceData* Presence() const override { return FPresence.get(); }
    TPresenceToken PresenceToken() const override { return FPresenceToken; }
    QString PresenceTokenDescription() const { return PresenceTokenText(FPresenceToken); }
    // The online-state text of the presence; empty without one.
    QString OnlineStateDescription() const;
    // "Contact has been away for N unit." (empty when not away).
    QString InactiveTimePeriod() const override;
    QString CurrentCalendar() const override;
    // The calendar as seen at Now: today's, tomorrow's and the day after's busy entries.
    QString CurrentCalendarAt(TDateTime Now) const;
    // The calendar text's entries; parts that do not convert are logged and skipped.
    std::vector<TLyncCalendarInfo> CalendarDataAsList() const;
    const QString& CalendarData() const { return FCalendarData; }
    std::unique_ptr<TQxObject> Clone() const override;
    void CopyFields(const TPerson& Template) override;
    void AssignState(const TPerson& Source) override;
    bool CanReceiveCall() const override;
    bool CanReceiveCallThrough() const override;
    QString Status() const override;

private:
    TOCSPerson(const TPersonReader& R, const TAgentUserView& View);
    TOCSPerson(const TOCSPerson& Template, TCloneTag Tag) : TADPerson(Template, Tag) {}
    // The copy of Source's presence, token, inactive time and calendar.
    void TakeOcsState(const TOCSPerson& Source);
    QString FInactiveTimePeriod;
    QString FCalendarData;
    std::unique_ptr<TPresenceData> FPresence;
    QString FSipUri;
    TPresenceToken FPresenceToken = ptUnknown;
};

// An agent of this system.
class TQxPerson : public TPerson {
public:
    TQxPerson(const TKeyValueList& APIList, const TAgentUserView& View);
    ~TQxPerson() override;
    QString ClassName() const override { return QStringLiteral("TQxPerson"); }
    std::unique_ptr<TQxObject> Clone() const override;
    void CopyFields(const TPerson& Template) override;
    void AssignState(const TPerson& Source) override;
    QString GetStrValue(TDirectoryFieldID FieldId) const override;

    // An agent made from Person: a fresher agent, or a directory or attendance-system person that
    // the mappings link to an agent (which becomes its merged person, a clone).
    static std::unique_ptr<TQxPerson> CreateFromPerson(const TPerson& Person);
    // Merges Person into the agent: a fresher instance of the agent, or its directory or
    // attendance-system person; PresenceOnly leaves the directory data alone where it can.
    void UpdateFromPerson(const TPerson& Person, bool PresenceOnly);

    bool CanReceiveCall() const override;
    bool CanReceiveCallThrough() const override;
    bool CanReceiveInquiry() const override;
    bool CanReceiveInquiryThrough() const override;
    bool CanReceiveMessage() const override;
    bool HasCallServices() const override;
    bool HasChatServices() const override;
    bool HasEmailServices() const override;
    bool HasExtensionServices() const override;
    bool HasInquiryServices() const override;
    bool IsForwarded() const override;
    TLineStatus LineStatus() const override;
    QString GivenName() const override;
    QString SurName() const override;
    QString Mail() const override;
    QString Uid() const override;
    QString Keyword() const override;
    int KeywordCount() const override;
    QString Status() const override;
    QString PresenceDisplayStatus() const override;
    QString PresenceDisplayStopTime() const override;
    // Registered, "ready" and the own presence not forwarded.
    bool IsReadyForCall() const;
    // Registered and neither "ready" nor "onCall".
    bool IsBusyAgent() const;
    // The agent's own presence, whatever the merged person shows; nullptr without one.
    TPresenceData* OwnPresence() const { return FPresence.get(); }
    void SetRegistered(bool Value) { FIsRegistered = Value; }

    // The merged person's presence when it is an attendance or OCS user that shows more than the
    // unregistered agent; else the agent's own.
    TPresenceData* Presence() const override;
    bool CanChangePresence() const override { return !FIsRegistered; }
    bool CanBeLoggedOut() const override { return FIsRegistered; }
    QString PresenceUid() const override { return RecordID(); }
    // The agent's user id in the source's attendance system; empty without mapping or entry.
    QString GetAgentCasId(TPersonDataSource Source) const;
    // The merged person's presence id: its PresenceUid for OCS, CasId for the attendance systems.
    QString CasPresenceUid() const;
    // The directory or attendance person merged into this agent; nullptr when none.
    TPerson* CasPerson() const { return FCasPerson.get(); }
    // Takes ownership; the person held before is freed.
    void SetCasPerson(std::unique_ptr<TPerson> Person) { FCasPerson = std::move(Person); }
    void SetCasId(const QString& Value) { FCasId = Value; }
    bool CasFullInfo() const { return FCasFullInfo; }
    void SetCasFullInfo(bool Value) { FCasFullInfo = Value; }
    void SetAgentStatus(const QString& Value) { FAgentStatus = Value; }

    TWorkLevel Worklevel() const { return FWorklevel; }
    const QString& AgentStatus() const { return FAgentStatus; }
    const QString& CustomWLDBName() const { return FCustomWLDBName; }
    const QString& CustomWLGuiDesc() const { return FCustomWLGuiDesc; }
    const QString& GuiType() const { return FGuiType; }
    bool IsRegistered() const { return FIsRegistered; }
    const QString& CasId() const { return FCasId; }
    // The agent's user ids by attendance system (a copy of the main window's mapping); nullptr
    // without one.
    const TAgentMapping* AgentMapping() const { return FAgentMapping.get(); }
    // The thirteen login flags by their wire key ("loggedInCallIncPush", ...).
    bool LoggedIn(const QString& Key) const;

private:
    TQxPerson(const TPersonReader& R, const TAgentUserView& View);
    TQxPerson(const TQxPerson& Template, TCloneTag Tag) : TPerson(Template, Tag) {}
    explicit TQxPerson(const QString& RecordId);
    // The merged person's status shows instead of the own (unregistered, "cmg", no own presence).
    bool ShowsCmgAggregate() const;
    // The GUI name of the user's presence type of the own presence; empty when none is found.
    QString OwnPresenceTypeName() const;
    // CopyFields(Person) keeping RecordID, GivenName, SurName, Cn, Mail and Uid.
    void CopyKeepingIdentity(const TPerson& Person);
    // The merged person's numbers, the agent-name entry on top when registered.
    void TakeMergedNumbers();
    void PutAgentNameOnTop();
    TWorkLevel FWorklevel = wlUnknown;
    QString FAgentStatus;
    std::uint32_t FLoggedIn = 0;  // bit N: the N-th flag in declaration order
    bool FIsRegistered = false;
    QString FCustomWLGuiDesc, FCustomWLDBName;
    std::unique_ptr<TAgentMapping> FAgentMapping;
    QString FGuiType;
    QString FCasId;
    std::unique_ptr<TPresenceData> FPresence;
    std::unique_ptr<TPerson> FCasPerson;
    bool FCasFullInfo = false;
};

// A queue shown as a person: its GUI name as given name, its inquiry information as surname.
class TQxDomainPerson : public TPerson {
public:
    // Key and record id: the queue's database name.
    TQxDomainPerson(const QString& DBName, const QString& GuiName, const QString& InquiryInfoText);
    QString ClassName() const override { return QStringLiteral("TQxDomainPerson"); }
    std::unique_ptr<TQxObject> Clone() const override;

private:
    TQxDomainPerson(const TQxDomainPerson& Template, TCloneTag Tag) : TPerson(Template, Tag) {}
};

// The person of the source's class: agent, phone book, OCS, "marvin", "cmg", "telepo"; directory
// persons for every other source. A type error of the attribute list passes to the caller.
std::unique_ptr<TPerson> CreatePerson(TPersonDataSource Source, const TKeyValueList& APIList,
                                      const TAgentUserView& View);
