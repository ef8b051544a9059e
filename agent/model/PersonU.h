#pragma once
// Persons the agent can find, see the presence of, call or message: other agents, phone-book
// entries, directory and attendance-system users. Each is built from one attribute list of a
// server reply; the reply's source picks the class.
//
// Here: the class tree with what the constructors read (every read that can refuse a message),
// keys, sources and display text. The finder adds phone lists, presences, keywords, calendar and
// merging.

#include "agent/model/AgentUserViewU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/QxObjectU.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class TKeyValueList;
class TPersonReader;

// The ordinal is the number in a person's key.
enum TPersonDataSource : int { dsUnknown, dsAgent, dsPhoneBook, dsAD, dsOCS, dsMarvin, dsCmg, dsTelepo, dsDomain };

enum TLineStatus { lsUnknown, lsIdle, lsBusy };

// The wire name of a source; empty for dsUnknown.
QString PersonSourceName(TPersonDataSource Source);
// Exact match against the source names; the empty word is dsUnknown, any other word dsAD.
TPersonDataSource PersonSourceFromName(const QString& Word);

class TPerson : public TQxObject {
public:
    ~TPerson() override;
    QString ClassName() const override { return QStringLiteral("TPerson"); }

    // Given name and surname, one blank apart.
    QString GetDisplayText() const override;

    virtual TPersonDataSource Source() const { return FSource; }
    const QString& RecordID() const { return FRecID; }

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
    bool PresenceComplete() const { return FPresenceComplete; }
    bool HasExtendedInfo() const { return FHasExtendedInfo; }
    int PrimaryPhoneIndex() const { return FPrimaryPhoneIndex; }
    const QString& Directory() const { return FDirectory; }
    void SetDirectory(const QString& Value) { FDirectory = Value; }
    virtual TLineStatus LineStatus() const { return FLineStatus; }
    void SetLineStatus(TLineStatus Value) { FLineStatus = Value; }

protected:
    // Source is the final class's: a C++ base cannot ask the derived class while it is built.
    TPerson(const TPersonReader& R, const TAgentUserView& View, TPersonDataSource Source);

    QString FGivenName, FSurName, FMail, FPOBox, FPhone, FOu, FO, FStreet, FMobile, FC, FPostalCode, FHomePhone,
        FNotes, FCn, FUid, FTitle, FExchange, FFax, FPager, FPostalAddress;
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

    const QString& Office() const { return FOffice; }
    const QString& Region() const { return FRegion; }
    const QString& SecretaryPhone() const { return FSecretaryPhone; }
    const QString& Manager() const { return FManager; }

protected:
    TADPerson(const TPersonReader& R, const TAgentUserView& View, TPersonDataSource Source);

private:
    QString FSecretaryPhone, FManager, FOffice, FRegion;
};

class TPhonebookPerson : public TPerson {
public:
    // A present "analyze_phone_number" that is no boolean, or "analyzePhoneNumber" that is no
    // integer, refuses the person.
    TPhonebookPerson(const TKeyValueList& APIList, const TAgentUserView& View);
    QString ClassName() const override { return QStringLiteral("TPhonebookPerson"); }
    bool AnalyseNumbers() const { return FAnalyseNumbers; }

private:
    bool FAnalyseNumbers = true;
};

class TCasBasePerson : public TADPerson {
public:
    QString ClassName() const override { return QStringLiteral("TCasBasePerson"); }

protected:
    TCasBasePerson(const TPersonReader& R, const TAgentUserView& View, TPersonDataSource Source);
};

class TCasPerson : public TCasBasePerson {
public:
    QString ClassName() const override { return QStringLiteral("TCasPerson"); }

protected:
    using TCasBasePerson::TCasBasePerson;
};

class TMarvinPerson : public TCasPerson {
public:
    TMarvinPerson(const TKeyValueList& APIList, const TAgentUserView& View);
    QString ClassName() const override { return QStringLiteral("TMarvinPerson"); }
};

class TCmgPerson : public TCasPerson {
public:
    TCmgPerson(const TKeyValueList& APIList, const TAgentUserView& View);
    QString ClassName() const override { return QStringLiteral("TCmgPerson"); }
};

class TTelepoPerson : public TCasBasePerson {
public:
    TTelepoPerson(const TKeyValueList& APIList, const TAgentUserView& View);
    QString ClassName() const override { return QStringLiteral("TTelepoPerson"); }
};

class TOCSPerson : public TADPerson {
public:
    TOCSPerson(const TKeyValueList& APIList, const TAgentUserView& View);
    QString ClassName() const override { return QStringLiteral("TOCSPerson"); }
    const QString& SipUri() const { return FSipUri; }

private:
    TOCSPerson(const TPersonReader& R, const TAgentUserView& View);
    QString FSipUri;
    QString FInactiveTimePeriod;
};

// An agent of this system.
class TQxPerson : public TPerson {
public:
    TQxPerson(const TKeyValueList& APIList, const TAgentUserView& View);
    QString ClassName() const override { return QStringLiteral("TQxPerson"); }

    TWorkLevel Worklevel() const { return FWorklevel; }
    const QString& AgentStatus() const { return FAgentStatus; }
    const QString& CustomWLDBName() const { return FCustomWLDBName; }
    const QString& CustomWLGuiDesc() const { return FCustomWLGuiDesc; }
    const QString& GuiType() const { return FGuiType; }
    bool IsRegistered() const { return FIsRegistered; }
    const QString& CasId() const { return FCasId; }
    // The agent's user ids by attendance system (a copy of the main window's mapping).
    const std::optional<QHash<QString, QString>>& AgentMapping() const { return FAgentMapping; }
    // The thirteen login flags by their wire key ("loggedInCallIncPush", ...).
    bool LoggedIn(const QString& Key) const;

private:
    TQxPerson(const TPersonReader& R, const TAgentUserView& View);
    TWorkLevel FWorklevel = wlUnknown;
    QString FAgentStatus;
    std::uint32_t FLoggedIn = 0;  // bit N: the N-th flag in declaration order
    bool FIsRegistered = false;
    QString FCustomWLGuiDesc, FCustomWLDBName;
    std::optional<QHash<QString, QString>> FAgentMapping;
    QString FGuiType;
    QString FCasId;
};

// The person of the source's class: agent, phone book, OCS, "marvin", "cmg", "telepo"; directory
// persons for every other source. A type error of the attribute list passes to the caller.
std::unique_ptr<TPerson> CreatePerson(TPersonDataSource Source, const TKeyValueList& APIList,
                                      const TAgentUserView& View);
