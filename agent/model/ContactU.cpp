/*
 * Models the contacts an agent handles, has handled or sees waiting, and the lists that hold them.
 * A TQxContact is built from a message: the head item gives identity and state, and an optional
 * second item gives the contact data. Most questions about a contact, such as its source, kind or
 * link, are answered by reading that key-value data afresh, so a change through SetUdataValue
 * shows at once. Display names come from the main window's value sets, and automatic acceptance
 * from the client settings. TMyContactsList keeps detached copies of contacts, independent of the
 * objects they were taken from.
 */
#include "agent/model/ContactU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxUtilsU.h"
#include "QxCommon/SysUtilsU.h"
#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/ValueSetU.h"

#include <QUrl>

namespace {

const QString Module = QStringLiteral("ContactU");

// A row of a table for Lookup: the word in the message and the value it stands for.
struct TStatusWord {
    const char16_t* Word;
    TContactStatus Status;
};
const TStatusWord StatusWords[] = {
    {u"active", csActive},   {u"parked", csParked},   {u"wrapup", csWrapup},
    {u"onHold", csOnHold},   {u"dropped", csDropped}, {u"parkedDropped", csParkedDropped},
};

struct TTypeWord {
    const char16_t* Word;
    TCurrentContactsType Type;
};
// ctDialerCalling has no word here, so no message can produce it; TDialerCallingContact sets it
// itself.
const TTypeWord TypeWords[] = {
    {u"ivr", ctIvr},
    {u"inbound", ctInbound},
    {u"outbound", ctOutbound},
    {u"agentToAgentIn", ctAgentToAgentIn},
    {u"agentToAgentOut", ctAgentToAgentOut},
    {u"consultAgentIn", ctConsultAgentIn},
    {u"consultAgentOut", ctConsultAgentOut},
    {u"consultOutbound", ctConsultOutbound},
    {u"callback", ctCallback},
    {u"campaign", ctCampaign},
    {u"emailserver", ctMailServer},
    {u"conference", ctConference},
    {u"dialer", ctDialer},
    {u"chat", ctChat},
};

struct TAssocWord {
    const char16_t* Word;
    TContactAssocType Assoc;
};
const TAssocWord AssocWords[] = {{u"main", catMain}, {u"sub", catSub}, {u"allowed", catAllowed}};

// Returns the chosen member of the first row whose word matches exactly, letter case included,
// else Unknown. The member pointer lets one search serve all three tables.
template <class Row, class T, std::size_t N>
T Lookup(const Row (&Table)[N], const QString& Word, T Row::*Field, T Unknown)
{
    for (const Row& r : Table)
        if (Word == QStringView(r.Word))
            return r.*Field;
    return Unknown;
}

// The client settings that decide automatic acceptance, per contact type: queue and waiting-list
// setting, queue and waiting-list delay. One name for both when the distribution does not count.
struct TAutoAcceptKeys {
    // The Q names apply unless the contact's distribution is "pull"; then the WL names do.
    const char* AcceptQ;
    const char* AcceptWL;
    const char* DelayQ;
    const char* DelayWL;
};

// Returns false and leaves Keys alone for types that have no such settings; AutoAccept then says
// no, and AutoAcceptDelay gives its default.
bool AutoAcceptKeysOf(TCurrentContactsType Type, TAutoAcceptKeys& Keys)
{
    switch (Type) {
    case ctIvr:
        Keys = {"acc_call_inc_q", "acc_call_inc_wl", "acc_delay_ciq", "acc_delay_ciwl"};
        return true;
    case ctInbound:
    case ctAgentToAgentIn:
    case ctConsultAgentIn:
    // An unrecognised type is treated like an inbound call, so the inbound queue settings decide
    // for it.
    case ctUnknown:
        Keys = {"acc_call_inc_q", "acc_call_inc_q", "acc_delay_ciq", "acc_delay_ciq"};
        return true;
    case ctCallback:
        Keys = {"acc_call_out_q", "acc_call_out_wl", "acc_delay_coq", "acc_delay_cowl"};
        return true;
    case ctCampaign:
    case ctDialer:
        Keys = {"acc_call_camp_q", "acc_call_camp_wl", "acc_delay_ccq", "acc_delay_ccwl"};
        return true;
    case ctMailServer:
        Keys = {"acc_email_inc_q", "acc_email_inc_wl", "acc_delay_eiq", "acc_delay_eiwl"};
        return true;
    case ctChat:
        Keys = {"acc_chat_inc_q", "acc_chat_inc_wl", "acc_delay_chiq", "acc_delay_chiwl"};
        return true;
    // Among others outbound calls, outgoing enquiries and conferences end up here.
    default:
        return false;
    }
}

// No value when there are no session facts, which callers must tell apart from a setting that is
// present.
std::optional<QString> ClientSetting(const char* Name)
{
    IAgentSessionFacts* facts = AgentSessionFacts();
    if (!facts)
        return std::nullopt;
    return facts->ClientConfiguration(QLatin1String(Name));
}

// A literal's stored form: in quotes, inner quotes doubled.
QString StoredLiteral(const QString& Value)
{
    QString s = Value;
    // The text say "hi" is stored as "say ""hi""" with the outer quotes added below.
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The encoding leaves nothing but ASCII, so the Latin-1 conversion loses no character. The text
// a&b=c becomes a%26b%3Dc.
QString QueryValue(const QString& Text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(Text));
}

} // namespace

TContactStatus StrToContactStatus(const QString& Word)
{
    return Lookup(StatusWords, Word, &TStatusWord::Status, csUnknown);
}

TCurrentContactsType StrToCurrentContactsType(const QString& Word)
{
    return Lookup(TypeWords, Word, &TTypeWord::Type, ctUnknown);
}

// A missing or unknown word counts as catNotAllowed, so an association has to be stated to take
// effect.
TContactAssocType StrToContactAssocType(const QString& Word)
{
    return Lookup(AssocWords, Word, &TAssocWord::Assoc, catNotAllowed);
}

// Starts from the raw text and replaces it when a better name is known, so a value without a
// translation is shown as it is.
QString UdataValueGUIName(const TKeyValueList& Udata, const QString& Name)
{
    const QString text = Udata.GetAsString(Name);
    QString result = text;
    if (Name == QLatin1String("latestFeedback")) {
        const TFeedbackStatus fs = StringToFeedbackStatus(text);
        if (fs != fsUnknown)
            result = FeedbackStatusDisplayText(fs);
    }
    // Comes after the feedback translation and so overrides it when a value set of that name knows
    // the raw text. The lookup uses text, not result, as the set is searched by DB name.
    if (IMainWindowFacade* mw = MainWindowFacade())
        if (TValueSet* set = mw->GetValueSet(Name))
            if (TQxObject* v = set->ByDBName(text))
                result = v->GuiName();
    return result;
}

// ---------------------------------------------------------------------------------------------
// TQxContact

TQxContact::TQxContact(const TMetaList& APIList)
    : TQxObject(QString(), QString(), nullptr, QString(), true)
    , FAutoSearchKeys(std::make_unique<TStringList>())
    , FAutoSearchResultSet(std::make_unique<TInteractionList>())
    , FUdataList(std::make_unique<TKeyValueList>())
{
    const TKeyValueList& head = *APIList.GetAsKeyValueList(0);
    FContactId = head.GetAsInteger(QStringLiteral("contactId"));
    FUdataChanged = head.GetAsBool(QStringLiteral("udataChanged"));
    FContactStatus = StrToContactStatus(head.GetAsIdentifier(QStringLiteral("contactStatus")));
    FCurrentContactsType = StrToCurrentContactsType(head.GetAsIdentifier(QStringLiteral("currentContactsType")));
    FContactAssocType = StrToContactAssocType(head.GetAsIdentifier(QStringLiteral("assocType")));
    // The paired contact is optional: when the item is not a number, the member keeps its initial
    // value instead of the read raising an error.
    if (head.GetItemType(QStringLiteral("pairedContactId")) == itNum)
        FPairedContactId = head.GetAsInteger(QStringLiteral("pairedContactId"));
    if (FUdataChanged) {
        // The data item is required then; a short list is the message's fault, not a read past
        // its end.
        if (APIList.Count() < 2)
            throw EVevodavevAPITypeError(QStringLiteral("TQxContact"), QStringLiteral("Create"),
                                         QStringLiteral("MetaItem is not KeyValueList"));
        // A copy is taken because the message keeps its own list; without changed data the contact
        // has an empty list, not null, so the readers need no check.
        FUdataList = TKeyValueList::CreateCopy(*APIList.GetAsKeyValueList(1));
    }
    // The id serves as both names, which is how the other constructors name a contact too.
    const QString id = QString::number(FContactId);
    SetDBName(id);
    SetGuiName(id);
}

TQxContact::TQxContact(int ContactId)
    : TQxObject(QString(), QString::number(ContactId), nullptr, QString::number(ContactId), true)
    , FContactId(ContactId)
    , FAutoSearchKeys(std::make_unique<TStringList>())
    , FAutoSearchResultSet(std::make_unique<TInteractionList>())
    , FUdataList(std::make_unique<TKeyValueList>())
{
}

// A copy takes identity, state, chat history, the data and the search keys; its association,
// ask-for time stamp and search result start afresh, with an empty result set of its own.
TQxContact::TQxContact(const TQxContact& Template, TQxObject* NewOwner)
    : TQxObject(Template, NewOwner)
    , FContactId(Template.FContactId)
    , FContactStatus(Template.FContactStatus)
    , FCurrentContactsType(Template.FCurrentContactsType)
    , FPairedContactId(Template.FPairedContactId)
    , FUdataChanged(Template.FUdataChanged)
    , FChatHistory(Template.FChatHistory)
    , FAutoSearchIV(Template.FAutoSearchIV)
    , FAutoSearchKeys(std::make_unique<TStringList>())
    , FAutoSearchResultSet(std::make_unique<TInteractionList>())
    , FDetectedInAgentTime(Template.FDetectedInAgentTime)
    , FUdataList(Template.CopyContactData())
{
    // The keys travel as comma text, which gives the copy a list of its own.
    FAutoSearchKeys->SetCommaText(Template.FAutoSearchKeys->CommaText());
}

TQxContact::~TQxContact() = default;

// Builds exactly a TQxContact; a derived class must override this or its extra members are lost,
// as TMyContactsContact does.
std::unique_ptr<TQxObject> TQxContact::Clone() const
{
    return std::make_unique<TQxContact>(*this);
}

// A missing or non-numeric count reads as 0.
int TQxContact::PiqCount() const
{
    return StrToIntDef(GetUdataValue(QStringLiteral("piqCount")), 0);
}

// Any recallType at all outranks the CallSource value.
QString TQxContact::CallSource() const
{
    if (!GetUdataValue(QStringLiteral("recallType")).isEmpty())
        return QStringLiteral("recall");
    return GetUdataValue(QStringLiteral("CallSource"));
}

QString TQxContact::CurrentContactsTypeAsString() const
{
    switch (FCurrentContactsType) {
    // A call is "Personal" only if it came by "did" and names the logged-in user; a call meant for
    // another agent shows as "IVR".
    case ctIvr:
        if (GetUdataValue(QStringLiteral("subContactType")) == QLatin1String("did")
            && GetUdataValue(QStringLiteral("didAgentName")) == SessionUserName())
            return QStringLiteral("Personal");
        return QStringLiteral("IVR");
    case ctInbound:
    case ctOutbound:
        return QStringLiteral("External");
    case ctAgentToAgentIn:
    case ctAgentToAgentOut:
        return QStringLiteral("Vazad-to-agent");
    case ctConsultAgentIn:
    case ctConsultAgentOut:
    case ctConsultOutbound:
        return QStringLiteral("Enquiry");
    case ctCallback:
        return QStringLiteral("Callback");
    case ctCampaign:
        return QStringLiteral("Campaign");
    case ctMailServer:
        // Work items are sorted out before mails, because both carry the type ctMailServer. A work
        // item from a source other than Twitter or Facebook gets the general text.
        if (IsWorkItem()) {
            if (IsTwitterWorkItem())
                return QStringLiteral("Twitter");
            if (IsFacebookWorkItem())
                return QStringLiteral("Facebook");
            return QStringLiteral("Work item");
        }
        return IsFacebookEmail() ? QStringLiteral("Facebook") : QStringLiteral("Email");
    case ctConference:
        return QStringLiteral("Conference");
    case ctDialerCalling:
    case ctDialer:
        return QStringLiteral("Dialer");
    case ctChat:
        return QStringLiteral("Chat");
    case ctUnknown:
        return QStringLiteral("Unknown");
    }
    // Each case above returns, so this is reached just for a value none of them covers.
    Log(TLogType::Error, Module, QStringLiteral("GetCurrentContactsTypeAsString"),
        QStringLiteral("unknown CurrentContactsType"));
    return QStringLiteral("Unknown");
}

// Needs the exact text "on"; a setting that is absent, or has any other text, means the agent
// accepts by hand.
bool TQxContact::AutoAccept() const
{
    TAutoAcceptKeys keys{};
    if (!AutoAcceptKeysOf(FCurrentContactsType, keys))
        return false;
    // "pull" picks the waiting-list setting, any other distribution the queue setting. For inbound
    // calls both names are the same, so the choice has no effect.
    const bool pull = Distribution() == QLatin1String("pull");
    const std::optional<QString> v = ClientSetting(pull ? keys.AcceptWL : keys.AcceptQ);
    return v && *v == QLatin1String("on");
}

// Falls back to 5 both for types without settings and for a setting that is not there.
int TQxContact::AutoAcceptDelay() const
{
    TAutoAcceptKeys keys{};
    if (!AutoAcceptKeysOf(FCurrentContactsType, keys))
        return 5;
    const bool pull = Distribution() == QLatin1String("pull");
    const std::optional<QString> v = ClientSetting(pull ? keys.DelayWL : keys.DelayQ);
    if (!v)
        return 5;
    return StrToInt(*v);
}

TPicture TQxContact::Icon() const
{
    IMainWindowFacade* mw = MainWindowFacade();
    return mw ? mw->GetIcon(this) : nullptr;
}

QString TQxContact::GetUdataValue(const QString& Name) const
{
    return FUdataList->GetAsString(Name);
}

QString TQxContact::GetUdataValueGUIName(const QString& Name) const
{
    return UdataValueGUIName(*FUdataList, Name);
}

// Writes the value in the type the item already has, so the contact data keep their types whatever
// the user typed.
void TQxContact::SetUdataValue(const QString& Name, const QString& Value)
{
    switch (FUdataList->GetItemType(Name)) {
    case itIdentifier:
        FUdataList->SetAsIdentifier(Name, Value);
        break;
    case itLiteral:
        FUdataList->SetAsLiteral(Name, Value);
        break;
    // With "2.5" present, the new text is read as a decimal; with "2" present, it is read as a
    // whole number.
    case itNum:
        // The present value decides: a decimal stays a decimal, read in the user's format.
        if (FUdataList->GetAsString(Name).contains(QLatin1Char('.')))
            FUdataList->SetAsNum(Name, StrToFloat(Value));
        else
            FUdataList->SetAsInteger(Name, StrToInt(Value));
        break;
    // An empty item has no type to keep, so it becomes a literal, and later calls take the
    // itLiteral branch.
    case itEmpty:
        FUdataList->SetAsLiteral(Name, Value);
        Log(TLogType::Debug, Module, QStringLiteral("SetUdataValue"), QStringLiteral("changing itEmpty to itLiteral"));
        break;
    // The value stays as it was; callers learn of the refusal from the log alone.
    default:
        Log(TLogType::Error, Module, QStringLiteral("SetUdataValue"),
            QStringLiteral("ItemType is not itIdentifier, itLiteral, itEmpty or itNum"));
        break;
    }
}

// Value must already be in stored form, quotes included for a literal; AddCopy prepares it with
// StoredLiteral.
void TQxContact::SetRawUdataValue(const QString& Key, const QString& Value)
{
    FUdataList->SetAsRaw(Key, Value);
}

// Refills the list with name and value lines, leaving out empty values. The separator is taken
// from the target list, so its own name lookups can split the lines.
void TQxContact::GetContactData(TStringList& UdataList) const
{
    UdataList.Clear();
    for (int i = 0; i < FUdataList->Count(); ++i) {
        const QString value = FUdataList->GetAsString(i);
        if (!value.isEmpty())
            UdataList.Add(FUdataList->GetName(i) + UdataList.NameValueSeparator() + value);
    }
}

std::unique_ptr<TKeyValueList> TQxContact::CopyContactData() const
{
    return TKeyValueList::CreateCopy(*FUdataList);
}

// Replaces the whole list rather than merging: items that Contact lacks are gone afterwards.
void TQxContact::UpdateContactData(const TQxContact& Contact)
{
    FUdataList = Contact.CopyContactData();
}

void TQxContact::OwnTexts()
{
    FUdataList->OwnTexts();
    // QString copies share their buffer, so a plain assignment would not detach. Building the
    // string from pointer and length forces a new buffer of its own.
    if (!FChatHistory.isEmpty())
        FChatHistory = QString(FChatHistory.constData(), FChatHistory.size());
}

void TQxContact::UpdateChatHistory(const TQxContact& Contact)
{
    FChatHistory = Contact.FChatHistory;
}

// Takes over the complete search state, including the result code, which the copy constructor
// leaves out.
void TQxContact::UpdateAutoSearchResult(const TQxContact& Contact)
{
    FAutoSearchIV = Contact.FAutoSearchIV;
    FAutoSearchKeys->SetCommaText(Contact.FAutoSearchKeys->CommaText());
    FAutoSearchResultCode = Contact.FAutoSearchResultCode;
    FAutoSearchResultSet->FreeObjects();
    // Results are cloned, so the two contacts do not share interaction objects and either may be
    // destroyed first.
    for (TQxObject* o : *Contact.FAutoSearchResultSet)
        FAutoSearchResultSet->Add(o->Clone().release());
}

// CampaignName is written just when the result is true, and may then still be empty if the contact
// data lack the name.
bool TQxContact::IsCampaign(QString& CampaignName) const
{
    if (FCurrentContactsType != ctCampaign && FCurrentContactsType != ctDialer)
        return false;
    CampaignName = GetUdataValue(QStringLiteral("campaignName"));
    return true;
}

bool TQxContact::IsEmail() const
{
    return FCurrentContactsType == ctMailServer && !IsWorkItem();
}

// Looks at subContactType alone; callers that need a mail-server contact test the type themselves,
// as IsEmail does.
bool TQxContact::IsWorkItem() const
{
    return GetUdataValue(QStringLiteral("subContactType")) == QLatin1String("workItem");
}

bool TQxContact::IsTwitterWorkItem() const
{
    return FCurrentContactsType == ctMailServer && IsWorkItem()
           && GetUdataValue(QStringLiteral("workItemSource")) == QLatin1String("twitter");
}

bool TQxContact::IsFacebookWorkItem() const
{
    return FCurrentContactsType == ctMailServer && IsWorkItem()
           && GetUdataValue(QStringLiteral("workItemSource")) == QLatin1String("facebook");
}

bool TQxContact::IsFacebookWorkItem(QString& FacebookUrl) const
{
    if (!IsFacebookWorkItem())
        return false;
    // The language is appended with "&", so contentUrl is expected to have a query part: x?id=1
    // becomes x?id=1&lang=en.
    FacebookUrl = GetUdataValue(QStringLiteral("contentUrl")) + QStringLiteral("&lang=") + QStringLiteral("en");
    return true;
}

// Covers every other source, including an empty one.
bool TQxContact::IsBasicWorkItem() const
{
    return FCurrentContactsType == ctMailServer && IsWorkItem() && !IsTwitterWorkItem()
           && !IsFacebookWorkItem();
}

// Decided by the sender's address, without a look at the contact type; the type text asks this
// after it has ruled out work items.
bool TQxContact::IsFacebookEmail() const
{
    return IsFacebookMailAddress(GetUdataValue(QStringLiteral("emailHdrFrom")));
}

bool TQxContact::IsTweet() const
{
    return IsTwitterWorkItem();
}

// The sender's and agent's texts are percent-encoded, so they cannot add parameters of their own.
QString TQxContact::TwitterQuery() const
{
    // Gives the query part without an address in front. For contact 17 with sender a&b and agent
    // eva it is ?customer=a%26b&agent=eva&contactId=17.
    return QStringLiteral("?customer=") + QueryValue(GetUdataValue(QStringLiteral("emailHdrFrom")))
           + QStringLiteral("&agent=") + QueryValue(GetUdataValue(QStringLiteral("agentName")))
           + QStringLiteral("&contactId=") + QueryValue(QString::number(FContactId));
}

bool TQxContact::IsTweet(QString& TwitterUrl) const
{
    if (!IsTwitterWorkItem())
        return false;
    TwitterUrl = TwitterQuery();
    return true;
}

// Unlike IsTweet, this asks for the source alone, so a contact of another type whose data name
// Twitter qualifies as well. TwitterUrl is untouched on false.
bool TQxContact::IsInquiryOnTweet(QString& TwitterUrl) const
{
    if (GetUdataValue(QStringLiteral("workItemSource")) != QLatin1String("twitter"))
        return false;
    TwitterUrl = TwitterQuery();
    return true;
}

// ---------------------------------------------------------------------------------------------
// TQxContactData

TQxContactData::TQxContactData(const QString& Value, const QString& DBName, bool Edit,
                               const QString& GuiName, TQxObject* OrgArea)
    : TQxObject(Value, DBName, OrgArea, GuiName, true), FEdit(Edit)
{
}

// The reverse of SetGUIValue: the stored DB name is shown as its GUI name, or as it is when no
// value set knows it.
QString TQxContactData::GUIValue() const
{
    const QString value = Value();
    if (IMainWindowFacade* mw = MainWindowFacade())
        if (TValueSet* set = mw->GetValueSet(DBName()))
            if (TQxObject* v = set->ByDBName(value))
                return v->GuiName();
    return value;
}

void TQxContactData::SetGUIValue(const QString& Text)
{
    FUsingDbName = false;
    IMainWindowFacade* mw = MainWindowFacade();
    TValueSet* set = mw ? mw->GetValueSet(DBName()) : nullptr;
    // Without a value set there is nothing to translate, so the text itself is the value.
    if (!set) {
        SetValue(Text);
        return;
    }
    // Another area's value set may differ from ours: its text is kept as written.
    if (DBNameOrEmpty(OrgArea()) != SessionOrgAreaName()) {
        FUsingDbName = true;
        SetValue(Text);
        return;
    }
    // A text that the set does not know is stored as typed instead of being rejected.
    TQxObject* v = set->ByGuiName(Text);
    SetValue(v ? v->DBName() : Text);
}

// ---------------------------------------------------------------------------------------------
// Lists

namespace {

// Runs through the whole list and keeps overwriting its find, so with several matches the last one
// wins and with none the result is null. The cast is unchecked: the list must hold objects of type
// T.
template <class T, class Pred>
T* LastMatch(const TQxObjectList& List, Pred Matches)
{
    T* found = nullptr;
    for (TQxObject* o : List) {
        auto* c = static_cast<T*>(o);
        if (Matches(*c))
            found = c;
    }
    return found;
}

} // namespace

TCurrentContactList::TCurrentContactList()
{
    SetOwnsObjects(true);
}

TQxContact* TCurrentContactList::GetByContactId(int ContactId) const
{
    return LastMatch<TQxContact>(*this, [ContactId](const TQxContact& c) { return c.ContactId() == ContactId; });
}

// A contact in wrapup counts as active too, so ActiveContact and WrapupContact can return the same
// object.
TQxContact* TCurrentContactList::ActiveContact() const
{
    return LastMatch<TQxContact>(*this, [](const TQxContact& c) {
        return c.ContactStatus() == csActive || c.ContactStatus() == csWrapup;
    });
}

TQxContact* TCurrentContactList::ContactOnhold() const
{
    return LastMatch<TQxContact>(*this, [](const TQxContact& c) { return c.ContactStatus() == csOnHold; });
}

TQxContact* TCurrentContactList::WrapupContact() const
{
    return LastMatch<TQxContact>(*this, [](const TQxContact& c) { return c.ContactStatus() == csWrapup; });
}

// The inquiry is the contact associated as "sub", while MainContact looks for "main".
TQxContact* TCurrentContactList::InquiryContact() const
{
    return LastMatch<TQxContact>(*this, [](const TQxContact& c) { return c.ContactAssocType() == catSub; });
}

TQxContact* TCurrentContactList::MainContact() const
{
    return LastMatch<TQxContact>(*this, [](const TQxContact& c) { return c.ContactAssocType() == catMain; });
}

TQxContact* TCurrentContactList::DialerCallingContact() const
{
    return LastMatch<TQxContact>(*this, [](const TQxContact& c) {
        return c.CurrentContactsType() == ctDialerCalling;
    });
}

// The copy stays for the whole session while its template goes with the next state: texts shared
// with the template would keep the port thread's message memory taken, one contact after another,
// and the port's heap would have to grow (in page faults) while it reads the following offers.
TMyContactsContact::TMyContactsContact(const TQxContact& Template) : TQxContact(Template)
{
    // Runs after the base constructor has copied the members, as it replaces the texts that were
    // copied.
    OwnTexts();
}

// No OwnTexts call is made here: the template detached its texts when it was built from a
// TQxContact.
TMyContactsContact::TMyContactsContact(const TMyContactsContact& Template, TQxObject* NewOwner)
    : TQxContact(Template, NewOwner)
    , Address(Template.Address)
    , Errand(Template.Errand)
    , Identification(Template.Identification)
    , StartDate(Template.StartDate)
    , StopDate(Template.StopDate)
{
}

std::unique_ptr<TQxObject> TMyContactsContact::Clone() const
{
    return std::make_unique<TMyContactsContact>(*this);
}

QString TMyContactsContact::GetDisplayText() const
{
    return DetectedInAgentTime();
}

TPicture TMyContactsContact::Icon() const
{
    IMainWindowFacade* mw = MainWindowFacade();
    return mw ? mw->GetIcon(this) : nullptr;
}

TMyContactsList::TMyContactsList()
{
    SetOwnsObjects(true);
}

TMyContactsContact* TMyContactsList::GetByContactId(int ContactId) const
{
    return LastMatch<TMyContactsContact>(*this, [ContactId](const TMyContactsContact& c) {
        return c.ContactId() == ContactId;
    });
}

// Picks the display fields out of the contact data once, at the time of copying; later changes to
// NewContact do not reach the copy.
TMyContactsContact* TMyContactsList::AddCopy(const TQxContact& NewContact)
{
    auto copy = std::make_unique<TMyContactsContact>(NewContact);
    // A call is identified by its "Ani" value, any other medium by the sender in "emailHdrFrom".
    copy->Address = copy->GetUdataValue(copy->Media() != QLatin1String("call") ? QStringLiteral("emailHdrFrom")
                                                                                : QStringLiteral("Ani"));
    copy->Errand = copy->GetUdataValue(QStringLiteral("Errand"));
    copy->Identification = copy->GetUdataValue(QStringLiteral("Cid"));
    copy->StartDate = copy->GetUdataValue(QStringLiteral("createTime"));
    // The stop date is the moment of copying, not a value from the contact.
    copy->StopDate = DateTimeToStr(Now());
    // Inner quotes doubled, so a history holding a quote reads back whole.
    copy->SetRawUdataValue(QStringLiteral("chatHistory"), StoredLiteral(copy->ChatHistory()));
    TMyContactsContact* added = copy.release();
    Add(added);
    return added;
}

// Stands in the contact list with id 0 while having no contact data. As it is set to csActive,
// ActiveContact can find it as well as DialerCallingContact.
TDialerCallingContact::TDialerCallingContact() : TQxContact(0)
{
    SetContactStatus(csActive);
    SetCurrentContactsType(ctDialerCalling);
    SetContactAssocType(catNotAllowed);
}

// A null Udata is replaced by an empty list, so the reads that follow are valid. Members
// initialise in declaration order, so FUdataList has to be declared before the four texts read
// from it. Those are taken once and do not follow later changes to the data.
TWaitingListContact::TWaitingListContact(int ContactId, std::unique_ptr<TKeyValueList> Udata)
    : TQxObject(QString(), QString::number(ContactId), nullptr, QString::number(ContactId), true)
    , FContactId(ContactId)
    , FUdataList(Udata ? std::move(Udata) : std::make_unique<TKeyValueList>())
    , FScheduled(FUdataList->GetAsString(QStringLiteral("colourTime")))
    , FMedia(FUdataList->GetAsString(QStringLiteral("media")))
    , FSubContactType(FUdataList->GetAsString(QStringLiteral("subContactType")))
    , FWorkItemSource(FUdataList->GetAsString(QStringLiteral("workItemSource")))
{
}

TWaitingListContact::~TWaitingListContact() = default;

QString TWaitingListContact::GetUdataValue(const QString& Name) const
{
    return FUdataList->GetAsString(Name);
}

// Shares its translation with TQxContact, so a value reads the same in a waiting list as in the
// contact itself.
QString TWaitingListContact::GetUdataValueGUIName(const QString& Name) const
{
    return UdataValueGUIName(*FUdataList, Name);
}
