#pragma once
// The agent's contacts: one contact as the server reports it with its contact data, the lists the
// views ask (current contacts, own contacts), the dialer placeholder, the waiting-list contact, and
// one editable contact-data item of the contact-data panels.
//
// Contacts and waiting-list contacts are built on the port thread from a parsed message and handed
// over whole: their constructors read the message items only, never the main window or the
// session. Everything else runs on the GUI thread.

#include "QxCommon/ClassesU.h"
#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"
#include "agent/model/InteractionListU.h"
#include "agent/model/MainWindowFacadeU.h"
#include "agent/link/protocol/VevodavevAPIU.h"

#include <QString>

#include <cstdint>
#include <memory>

enum TContactStatus { csActive, csParked, csWrapup, csOnHold, csDropped, csUnknown, csParkedDropped };

enum TCurrentContactsType {
    ctIvr,
    ctInbound,
    ctOutbound,
    ctAgentToAgentIn,
    ctAgentToAgentOut,
    ctConsultAgentIn,
    ctConsultAgentOut,
    ctConsultOutbound,
    ctCallback,
    ctCampaign,
    ctMailServer,
    ctConference,
    ctDialerCalling,
    ctDialer,
    ctChat,
    ctUnknown,
};

enum TContactAssocType { catMain, catSub, catAllowed, catNotAllowed };

TContactStatus StrToContactStatus(const QString& Word);
TCurrentContactsType StrToCurrentContactsType(const QString& Word);
TContactAssocType StrToContactAssocType(const QString& Word);

// The display form of a contact-data value: the text, "latestFeedback" through the feedback
// outcome texts, then the main window's value set of the key (which wins).
QString UdataValueGUIName(const TKeyValueList& Udata, const QString& Name);

class TQxContact : public TQxObject {
public:
    // One contact item of a server message: item 0 the contact's fields, item 1 its data (read
    // only when "udataChanged" is true). A missing or mistyped field raises
    // EVevodavevAPITypeError.
    explicit TQxContact(const TMetaList& APIList);
    // A contact without server data.
    explicit TQxContact(int ContactId);
    // The copy a contact's list carries over (see the copy rules in the .cpp).
    TQxContact(const TQxContact& Template, TQxObject* NewOwner = nullptr);
    ~TQxContact() override;

    QString ClassName() const override { return QStringLiteral("TQxContact"); }
    std::unique_ptr<TQxObject> Clone() const override;

    int ContactId() const { return FContactId; }
    TContactStatus ContactStatus() const { return FContactStatus; }
    void SetContactStatus(TContactStatus Value) { FContactStatus = Value; }
    TCurrentContactsType CurrentContactsType() const { return FCurrentContactsType; }
    void SetCurrentContactsType(TCurrentContactsType Value) { FCurrentContactsType = Value; }
    TContactAssocType ContactAssocType() const { return FContactAssocType; }
    void SetContactAssocType(TContactAssocType Value) { FContactAssocType = Value; }
    int PairedContactId() const { return FPairedContactId; }
    bool UdataChanged() const { return FUdataChanged; }
    std::int32_t AskedForTimestamp() const { return FAskedForTimestamp; }
    void SetAskedForTimestamp(std::int32_t Value) { FAskedForTimestamp = Value; }
    const QString& ChatHistory() const { return FChatHistory; }
    void SetChatHistory(const QString& Value) { FChatHistory = Value; }
    bool AutoSearchIV() const { return FAutoSearchIV; }
    void SetAutoSearchIV(bool Value) { FAutoSearchIV = Value; }
    TStringList& AutoSearchKeys() { return *FAutoSearchKeys; }
    const TStringList& AutoSearchKeys() const { return *FAutoSearchKeys; }
    int AutoSearchResultCode() const { return FAutoSearchResultCode; }
    void SetAutoSearchResultCode(int Value) { FAutoSearchResultCode = Value; }
    TInteractionList& AutoSearchResultSet() { return *FAutoSearchResultSet; }
    const TInteractionList& AutoSearchResultSet() const { return *FAutoSearchResultSet; }
    const QString& DetectedInAgentTime() const { return FDetectedInAgentTime; }
    void SetDetectedInAgentTime(const QString& Value) { FDetectedInAgentTime = Value; }
    const TKeyValueList& UdataList() const { return *FUdataList; }

    QString Media() const { return GetUdataValue(QStringLiteral("media")); }
    QString Direction() const { return GetUdataValue(QStringLiteral("direction")); }
    QString Distribution() const { return GetUdataValue(QStringLiteral("distribution")); }
    QString ContactSourceType() const { return GetUdataValue(QStringLiteral("contactSourceType")); }
    QString OrigContactSourceType() const { return GetUdataValue(QStringLiteral("origContactSourceType")); }
    QString PredefTargetDomain() const { return GetUdataValue(QStringLiteral("predefTargetDomain")); }
    QString PredefTargetAgentName() const { return GetUdataValue(QStringLiteral("predefTargetAgentName")); }
    // 0 when empty or not a whole number.
    int PiqCount() const;
    QString CallSource() const;
    QString CurrentContactsTypeAsString() const;
    // By the agent's client settings: a setting the agent lacks reads as off with a delay of 5;
    // AutoAcceptDelay raises EConvertError for a setting that is no whole number.
    bool AutoAccept() const;
    int AutoAcceptDelay() const;
    virtual TPicture Icon() const;

    // The key's text (a literal without quotes); empty when absent.
    QString GetUdataValue(const QString& Name) const;
    QString GetUdataValueGUIName(const QString& Name) const;
    // Writes the key keeping the kind of the item it holds now. A number that is no number
    // raises EConvertError and an identifier outside the grammar EVevodavevAPITypeError; the
    // item then keeps its value.
    void SetUdataValue(const QString& Name, const QString& Value);
    // Value is the stored text as it goes on the wire.
    void SetRawUdataValue(const QString& Key, const QString& Value);
    // name=value lines; keys with an empty text are left out.
    void GetContactData(TStringList& UdataList) const;
    std::unique_ptr<TKeyValueList> CopyContactData() const;
    void UpdateContactData(const TQxContact& Contact);
    void UpdateChatHistory(const TQxContact& Contact);
    // Takes the other contact's search, with copies of its interactions.
    void UpdateAutoSearchResult(const TQxContact& Contact);

    bool IsCampaign(QString& CampaignName) const;
    bool IsEmail() const;
    bool IsWorkItem() const;
    bool IsTwitterWorkItem() const;
    bool IsFacebookWorkItem() const;
    bool IsFacebookWorkItem(QString& FacebookUrl) const;
    bool IsBasicWorkItem() const;
    bool IsFacebookEmail() const;
    bool IsTweet() const;
    bool IsTweet(QString& TwitterUrl) const;
    bool IsInquiryOnTweet(QString& TwitterUrl) const;

protected:
    // The contact's data and chat history in storage of their own (see TItemList::OwnTexts).
    void OwnTexts();

private:
    QString TwitterQuery() const;

    std::int32_t FContactId = 0;
    TContactStatus FContactStatus = csUnknown;
    TCurrentContactsType FCurrentContactsType = ctUnknown;
    TContactAssocType FContactAssocType = catMain;
    std::int32_t FPairedContactId = 0;
    bool FUdataChanged = false;
    std::int32_t FAskedForTimestamp = 0;
    QString FChatHistory;
    bool FAutoSearchIV = false;
    std::unique_ptr<TStringList> FAutoSearchKeys;
    std::int32_t FAutoSearchResultCode = 0;
    std::unique_ptr<TInteractionList> FAutoSearchResultSet;
    QString FDetectedInAgentTime;
    std::unique_ptr<TKeyValueList> FUdataList;
};

// One contact-data item of a contact-data panel: DB name the key, value the stored text, GUI name
// the key's label, organisation area the item's area (or none).
class TQxContactData : public TQxObject {
public:
    TQxContactData(const QString& Value, const QString& DBName, bool Edit, const QString& GuiName,
                   TQxObject* OrgArea);

    QString ClassName() const override { return QStringLiteral("TQxContactData"); }

    bool Edit() const { return FEdit; }
    bool UsingDbName() const { return FUsingDbName; }
    // The value as shown, through the key's value set.
    QString GUIValue() const;
    // A shown text back to the stored value; an item of another area keeps the text as written.
    void SetGUIValue(const QString& Text);

private:
    bool FEdit;
    bool FUsingDbName = false;
};

// The agent's current contacts. Owns them. Each query scans the whole list and gives the last
// match in list order, or nullptr.
class TCurrentContactList : public TQxObjectList {
public:
    TCurrentContactList();
    QString ClassName() const override { return QStringLiteral("TCurrentContactList"); }

    TQxContact* Contact(int Index) const { return static_cast<TQxContact*>(Objects(Index)); }
    TQxContact* GetByContactId(int ContactId) const;
    // Active or in wrap-up.
    TQxContact* ActiveContact() const;
    TQxContact* ContactOnhold() const;
    TQxContact* WrapupContact() const;
    TQxContact* InquiryContact() const;
    TQxContact* MainContact() const;
    TQxContact* DialerCallingContact() const;
};

// A contact that has left the current contacts, as the own-contacts view keeps it.
class TMyContactsContact : public TQxContact {
public:
    explicit TMyContactsContact(const TQxContact& Template);
    TMyContactsContact(const TMyContactsContact& Template, TQxObject* NewOwner = nullptr);

    QString ClassName() const override { return QStringLiteral("TMyContactsContact"); }
    std::unique_ptr<TQxObject> Clone() const override;
    // Keyed and sorted by when the agent first saw it.
    QString GetDisplayText() const override;
    TPicture Icon() const override;

    QString Address;
    QString Errand;
    QString Identification;
    QString StartDate;
    QString StopDate;
};

// Owns its contacts.
class TMyContactsList : public TQxObjectList {
public:
    TMyContactsList();
    QString ClassName() const override { return QStringLiteral("TMyContactsList"); }

    TMyContactsContact* Contact(int Index) const { return static_cast<TMyContactsContact*>(Objects(Index)); }
    TMyContactsContact* GetByContactId(int ContactId) const;
    // Adds a filled copy of the contact and returns it.
    TMyContactsContact* AddCopy(const TQxContact& NewContact);
};

// Stands in the current list while a dialer call is being placed.
class TDialerCallingContact : public TQxContact {
public:
    TDialerCallingContact();
    QString ClassName() const override { return QStringLiteral("TDialerCallingContact"); }
};

// A contact announced in a waiting list. Not a contact of the agent; owns its data.
class TWaitingListContact : public TQxObject {
public:
    TWaitingListContact(int ContactId, std::unique_ptr<TKeyValueList> Udata);
    ~TWaitingListContact() override;

    QString ClassName() const override { return QStringLiteral("TWaitingListContact"); }

    int ContactId() const { return FContactId; }
    TQxObject* Domain() const { return FDomain; }
    void SetDomain(TQxObject* Value) { FDomain = Value; }
    std::int32_t Timestamp() const { return FTimestamp; }
    void SetTimestamp(std::int32_t Value) { FTimestamp = Value; }
    bool AskedFor() const { return FAskedFor; }
    void SetAskedFor(bool Value) { FAskedFor = Value; }
    bool New() const { return FNew; }
    void SetNew(bool Value) { FNew = Value; }
    const QString& ScheduledTime() const { return FScheduled; }
    quint32 CurrentColour() const { return FCurColour; }
    void SetCurrentColour(quint32 Value) { FCurColour = Value; }
    quint32 PreviousColour() const { return FPrevColour; }
    void SetPreviousColour(quint32 Value) { FPrevColour = Value; }
    const QString& Media() const { return FMedia; }
    const QString& SubContactType() const { return FSubContactType; }
    const QString& WorkItemSource() const { return FWorkItemSource; }
    const TKeyValueList& UdataList() const { return *FUdataList; }

    QString GetUdataValue(const QString& Name) const;
    QString GetUdataValueGUIName(const QString& Name) const;

private:
    std::int32_t FContactId;
    TQxObject* FDomain = nullptr; // not owned
    std::int32_t FTimestamp = -1;
    std::unique_ptr<TKeyValueList> FUdataList;
    bool FAskedFor = false;
    bool FNew = false;
    QString FScheduled;
    quint32 FCurColour = 0xFFFFFF;
    quint32 FPrevColour = 0xFFFFFF;
    QString FMedia;
    QString FSubContactType;
    QString FWorkItemSource;
};
