// The persons' copying and state transfer, their reads by class and the merging of an agent with
// its directory persons (PersonU.h).
#include "agent/model/PersonU.h"
#include "agent/model/PersonReaderU.h"

#include "QxCommon/DisplayTextsU.h"
#include "QxCommon/LogU.h"

#include <typeinfo>

namespace {

// Gives null when the person is of another class. Derived classes match too, so As<TADPerson>
// accepts a TCmgPerson; use SameClass where that is too loose.
template <class T>
const T* As(const TPerson& P)
{
    return dynamic_cast<const T*>(&P);
}

// Compares the exact run-time classes: a TCmgPerson and a TMarvinPerson differ here although both
// are TCasPerson.
bool SameClass(const TPerson& A, const TPerson& B)
{
    return typeid(A) == typeid(B);
}

std::unique_ptr<TPresenceData> CopyOf(const TPresenceData* P)
{
    return P ? std::make_unique<TPresenceData>(*P) : nullptr;
}

std::unique_ptr<TAgentMapping> CopyOfMapping(const TAgentMapping* M)
{
    if (!M)
        return nullptr;
    auto copy = std::make_unique<TAgentMapping>(M->DBName());
    copy->CopyFromTemplate(*M);
    return copy;
}

// Moves the ownership over with an unchecked cast, so O must hold a TPerson, as it does when it
// comes from a person's Clone.
std::unique_ptr<TPerson> AsPerson(std::unique_ptr<TQxObject> O)
{
    return std::unique_ptr<TPerson>(static_cast<TPerson*>(O.release()));
}

} // namespace

// Takes over only the object part and the source. A base constructor cannot run the copying of a
// derived class, so the Clone methods build the object with this constructor first and then call
// CopyFields of their own class; without that second step the clone would lack its data fields.
TPerson::TPerson(const TPerson& Template, TCloneTag) : TQxObject(Template), FSource(Template.FSource) {}

std::unique_ptr<TQxObject> TPerson::Clone() const
{
    std::unique_ptr<TPerson> p(new TPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

std::unique_ptr<TPerson> TPerson::ClonePerson() const
{
    // Clone is virtual, so a TCmgPerson held as a TPerson is copied as a TCmgPerson.
    return AsPerson(Clone());
}

// Also works between different classes, as when an agent takes over the data of its directory
// person. The DB name, the source and the presence object are not touched here; overrides add what
// their class needs. A new data field of TPerson has to be added here, or clones lose it.
void TPerson::CopyFields(const TPerson& T)
{
    FGivenName = T.FGivenName;
    FSurName = T.FSurName;
    FMail = T.FMail;
    FPOBox = T.FPOBox;
    FPhone = T.FPhone;
    FOu = T.FOu;
    FO = T.FO;
    FStreet = T.FStreet;
    FMobile = T.FMobile;
    FC = T.FC;
    FPostalCode = T.FPostalCode;
    FHomePhone = T.FHomePhone;
    FNotes = T.FNotes;
    FCn = T.FCn;
    FUid = T.FUid;
    FTitle = T.FTitle;
    FExchange = T.FExchange;
    FFax = T.FFax;
    FPager = T.FPager;
    FPostalAddress = T.FPostalAddress;
    FRecID = T.FRecID;
    FExtension = T.FExtension;
    FExnComplNum = T.FExnComplNum;
    FKeyword = T.FKeyword;
    FRoom = T.FRoom;
    FAltAnswPoint1 = T.FAltAnswPoint1;
    FAltAnswPoint2 = T.FAltAnswPoint2;
    for (int i = 0; i < 10; ++i)
        FUfCustomField[i] = T.FUfCustomField[i];
    FDirectory = T.FDirectory;
    FRole = T.FRole;
    FPreferredNumber = T.FPreferredNumber;
    for (int i = 0; i < 6; ++i)
        FField[i] = T.FField[i];
    FPersonalVoiceMail = T.FPersonalVoiceMail;
    FAggregatedPresenceStatus = T.FAggregatedPresenceStatus;
    FAggregatedPresenceStopTime = T.FAggregatedPresenceStopTime;
    FPrimaryPhoneIndex = T.FPrimaryPhoneIndex;
    FSecretFields = T.FSecretFields;
    FPhoneNumbers = T.FPhoneNumbers;
    FLineStatus = T.FLineStatus;
    // These four pass only between persons of the same class. An agent filled from a directory
    // person therefore keeps its own message address and mapping, and CreateFromPerson sets them
    // itself.
    if (SameClass(*this, T)) {
        FMsgAddress = T.FMsgAddress;
        FMappedAgentName = T.FMappedAgentName;
        FMappedSource = T.FMappedSource;
        FPresenceComplete = T.FPresenceComplete;
    }
}

void TPerson::AssignState(const TPerson& Source)
{
    TPresenceData* own = Presence();
    const TPresenceData* theirs = Source.Presence();
    // Writes into the existing presence object. If either side has none, or the classes differ,
    // nothing changes: a presence is neither created nor removed here.
    if (SameClass(*this, Source) && own && theirs)
        own->Assign(*theirs);
}

QString TPerson::GetStrValue(TDirectoryFieldID FieldId) const
{
    // Names, mail, user id, keyword and status below go through accessors, which TQxPerson defines
    // with a fallback on its directory person; most other fields are read directly and have no
    // such fallback.
    const TPresenceData* p = Presence();
    switch (FieldId) {
    case fiPresence:
        // The state's number goes before its text with "=" between them, so a caller can use
        // either part.
        return p ? QStringLiteral("%1=%2").arg(int(p->OnlineState())).arg(OnlineStateText(p->OnlineState())) : QString();
    case fiGivenName: return GivenName();
    case fiSurName: return SurName();
    case fiStatus: return Status();
    case fiEmail: return Mail();
    case fiCommonName: return Cn();
    case fiUserID: return Uid();
    case fiKeyword: return Keyword();
    case fiPresenceMsg: return p ? p->Comment() : QString();
    case fiPresenceEnd: return p ? p->DisplayStopTimefromDBTime() : QString();
    case fiPhone: return FPhone;
    case fiMobile: return FMobile;
    case fiHomePhone: return FHomePhone;
    case fiExchange: return FExchange;
    case fiPager: return FPager;
    case fiOrgUnit: return FOu;
    case fiTitle: return FTitle;
    case fiOrg: return FO;
    case fiFax: return FFax;
    case fiStreet: return FStreet;
    case fiPOBox: return FPOBox;
    case fiPostalCode: return FPostalCode;
    case fiCountry: return FC;
    case fiPostalAddr: return FPostalAddress;
    case fiNotes: return FNotes;
    case fiExtension: return FExtension;
    case fiRoom: return FRoom;
    case fiAltAnswPoint1: return FAltAnswPoint1;
    case fiAltAnswPoint2: return FAltAnswPoint2;
    case fiDirectory: return FDirectory;
    case fiRole: return FRole;
    case fiPreferredNumber: return FPreferredNumber;
    case fiPersonalVoiceMail: return FPersonalVoiceMail;
    default: break;
    }
    // The ids must be consecutive for this to work: fiUfCustomField1 gives index 0 and
    // fiUfCustomField10 index 9, the last of the ten entries. The six fields below are found the
    // same way, with indexes 0 to 5.
    if (FieldId >= fiUfCustomField1 && FieldId <= fiUfCustomField10)
        return FUfCustomField[FieldId - fiUfCustomField1];
    if (FieldId >= fiField1 && FieldId <= fiField6)
        return FField[FieldId - fiField1];
    // fiOffice, fiSecretary, fiRegion, fiManager (directory persons only), fiWorkLevel,
    // fiCustWorkLevel (agents only), fiSIPURI, fiSource, fiMsgAddress, fiSecondarySource.
    return QString();
}

std::unique_ptr<TQxObject> TADPerson::Clone() const
{
    std::unique_ptr<TADPerson> p(new TADPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

void TADPerson::CopyFields(const TPerson& Template)
{
    TPerson::CopyFields(Template);
    // A template that is no directory person leaves these four fields as they were.
    if (const auto* ad = As<TADPerson>(Template)) {
        FSecretaryPhone = ad->FSecretaryPhone;
        FManager = ad->FManager;
        FOffice = ad->FOffice;
        FRegion = ad->FRegion;
    }
}

QString TADPerson::GetStrValue(TDirectoryFieldID FieldId) const
{
    switch (FieldId) {
    case fiOffice: return FOffice;
    case fiSecretary: return FSecretaryPhone;
    case fiRegion: return FRegion;
    case fiManager: return FManager;
    default: return TPerson::GetStrValue(FieldId);
    }
}

std::unique_ptr<TQxObject> TPhonebookPerson::Clone() const
{
    std::unique_ptr<TPhonebookPerson> p(new TPhonebookPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

void TPhonebookPerson::CopyFields(const TPerson& Template)
{
    TPerson::CopyFields(Template);
    if (const auto* pb = As<TPhonebookPerson>(Template)) {
        // The base copy leaves the DB name alone, so a phonebook person takes it over here.
        SetDBName(pb->DBName());
        FAnalyseNumbers = pb->FAnalyseNumbers;
    }
}

bool TCasPerson::CanReceiveCall() const
{
    // Presence type -1 counts as no presence, while type 0 already is one and stops the direct
    // call.
    return TPerson::CanReceiveCall() && LineStatus() != lsBusy && (!FPresence || FPresence->PresenceType() == -1);
}

bool TCasPerson::CanReceiveCallThrough() const
{
    // Needs a type of 0 or above, where CanReceiveCall needs -1 or no presence, so the two never
    // hold together for the same person.
    return FPresence && FPresence->PresenceType() >= 0 && TPerson::CanReceiveCall();
}

void TCasPerson::CopyCasFields(const TPerson& Template)
{
    // The exact class is required, which also makes the static_cast below valid: a TMarvinPerson
    // filled from a TCmgPerson keeps its own presence and keywords. Within one class, a template
    // without presence clears the presence here.
    if (!SameClass(*this, Template))
        return;
    const auto& cas = static_cast<const TCasPerson&>(Template);
    FPresence = CopyOf(cas.FPresence.get());
    FKeywordList = cas.FKeywordList;
}

std::unique_ptr<TQxObject> TMarvinPerson::Clone() const
{
    std::unique_ptr<TMarvinPerson> p(new TMarvinPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

void TMarvinPerson::CopyFields(const TPerson& Template)
{
    TADPerson::CopyFields(Template);
    CopyCasFields(Template);
}

TCmgPerson::TCmgPerson(const TCmgPerson& Template, TCloneTag Tag) : TCasPerson(Template, Tag)
{
    // A clone starts without the mark for extended info, even though CopyFields then gives it the
    // mail and keywords; AssignExtendedUserInfo sets the mark.
    FHasExtendedInfo = false;
}

std::unique_ptr<TQxObject> TCmgPerson::Clone() const
{
    std::unique_ptr<TCmgPerson> p(new TCmgPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

void TCmgPerson::CopyFields(const TPerson& Template)
{
    TADPerson::CopyFields(Template);
    CopyCasFields(Template);
}

void TCmgPerson::AssignState(const TPerson& Source)
{
    // Has to come first, because the two aggregated texts below are rebuilt from the presence it
    // updates. Without a presence both become empty.
    TPerson::AssignState(Source);
    FAggregatedPresenceStatus = FPresence ? FPresence->PresenceGuiName() : QString();
    FAggregatedPresenceStopTime = FPresence ? FPresence->StopTime() : QString();
}

void TCmgPerson::AssignExtendedUserInfo(const TPerson& Source)
{
    // Replaces mail and keywords even with empty values. A source that is no TCasPerson empties
    // the keyword list, and the info still counts as loaded.
    FMail = Source.Mail();
    const auto* cas = As<TCasPerson>(Source);
    FKeywordList = cas ? cas->KeywordList() : QStringList();
    FHasExtendedInfo = true;
}

std::unique_ptr<TQxObject> TTelepoPerson::Clone() const
{
    std::unique_ptr<TTelepoPerson> p(new TTelepoPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

void TTelepoPerson::CopyFields(const TPerson& Template)
{
    TADPerson::CopyFields(Template);
    const auto* t = As<TTelepoPerson>(Template);
    // Presence and token change together or not at all, so a template without presence leaves both
    // as they are.
    if (t && t->FPresence) {
        FPresence = CopyOf(t->FPresence.get());
        FPresenceToken = t->FPresenceToken;
    }
}

void TTelepoPerson::AssignState(const TPerson& Source)
{
    const auto* t = As<TTelepoPerson>(Source);
    // Here this person must already have a presence. A source without one then clears it, unlike
    // in CopyFields.
    if (t && FPresence) {
        FPresence = CopyOf(t->FPresence.get());
        FPresenceToken = t->FPresenceToken;
    }
}

bool TTelepoPerson::CanReceiveCall() const
{
    // Without a presence the token is not looked at, and the base's answer decides.
    return TPerson::CanReceiveCall() && (!FPresence || (!FPresence->Forwarded() && FPresenceToken != ptOnThePhone));
}

bool TTelepoPerson::CanReceiveCallThrough() const
{
    return TPerson::CanReceiveCall()
           && ((FPresence && FPresence->Forwarded()) || LineStatus() == lsBusy || FPresenceToken == ptOnThePhone);
}

QString TTelepoPerson::Status() const
{
    if (!FPresence)
        return QString();
    const QString token = PresenceTokenText(FPresenceToken);
    // The condition groups as (empty or forwarded): a forwarded person shows the presence name
    // even when the token has a text.
    return token.isEmpty() || FPresence->Forwarded() ? FPresence->PresenceGuiName() : token;
}

std::unique_ptr<TQxObject> TOCSPerson::Clone() const
{
    std::unique_ptr<TOCSPerson> p(new TOCSPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

void TOCSPerson::TakeOcsState(const TOCSPerson& S)
{
    // The part shared by copying and state updates. The SIP address is not state, so CopyFields
    // adds it separately. A source without presence clears this one's.
    FPresence = CopyOf(S.FPresence.get());
    FPresenceToken = S.FPresenceToken;
    FInactiveTimePeriod = S.FInactiveTimePeriod;
    FCalendarData = S.FCalendarData;
}

void TOCSPerson::CopyFields(const TPerson& Template)
{
    TADPerson::CopyFields(Template);
    if (const auto* o = As<TOCSPerson>(Template)) {
        TakeOcsState(*o);
        FSipUri = o->FSipUri;
    }
}

void TOCSPerson::AssignState(const TPerson& Source)
{
    if (const auto* o = As<TOCSPerson>(Source))
        TakeOcsState(*o);
}

bool TOCSPerson::CanReceiveCall() const
{
    // The two tokens that stop a direct call are the ones CanReceiveCallThrough accepts, so both
    // methods are never true at once.
    return TPerson::CanReceiveCall() && FPresenceToken != ptInAConference && FPresenceToken != ptOnThePhone;
}

bool TOCSPerson::CanReceiveCallThrough() const
{
    return FPresenceToken == ptInAConference || FPresenceToken == ptOnThePhone;
}

QString TOCSPerson::Status() const
{
    const QString token = PresenceTokenText(FPresenceToken);
    return token.isEmpty() ? OnlineStateDescription() : token;
}

std::unique_ptr<TQxObject> TQxDomainPerson::Clone() const
{
    std::unique_ptr<TQxDomainPerson> p(new TQxDomainPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

// --- Agents -----------------------------------------------------------------------------------

TQxPerson::TQxPerson(const QString& RecordId) : TPerson(RecordId, dsAgent) {}

std::unique_ptr<TQxObject> TQxPerson::Clone() const
{
    std::unique_ptr<TQxPerson> p(new TQxPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

void TQxPerson::CopyFields(const TPerson& Template)
{
    TPerson::CopyFields(Template);
    const auto* q = As<TQxPerson>(Template);
    // A template that is no agent has given its general fields by now; mapping, directory person,
    // presence and agent state stay as they were.
    if (!q)
        return;
    FAgentMapping = CopyOfMapping(q->FAgentMapping.get());
    FCasId = q->FCasId;
    FCasPerson = q->FCasPerson ? q->FCasPerson->ClonePerson() : nullptr;
    // Must follow the copying of FCasPerson, because AssignState takes the forwarding from it.
    AssignState(Template);
}

void TQxPerson::AssignState(const TPerson& Source)
{
    const auto* q = As<TQxPerson>(Source);
    if (!q)
        return;
    // An agent without presence hands over an empty one (type 0).
    FPresence = q->FPresence ? std::make_unique<TPresenceData>(*q->FPresence) : std::make_unique<TPresenceData>();
    FWorklevel = q->FWorklevel;
    FAgentStatus = q->FAgentStatus;
    FLoggedIn = q->FLoggedIn;
    FIsRegistered = q->FIsRegistered;
    FCustomWLGuiDesc = q->FCustomWLGuiDesc;
    FCustomWLDBName = q->FCustomWLDBName;
    FGuiType = q->FGuiType;
    // The directory person's forwarding wins over the one just copied: if Source is not forwarded
    // but the directory person is, this agent ends up forwarded.
    if (FCasPerson && FCasPerson->Presence() && FPresence)
        FPresence->SetForwarded(FCasPerson->Presence()->Forwarded());
}

QString TQxPerson::GetStrValue(TDirectoryFieldID FieldId) const
{
    switch (FieldId) {
    case fiOffice:
    case fiSecretary:
    case fiRegion:
    // The agent has no fields of its own for these four, so without a directory person of class
    // TADPerson the answer is empty.
    case fiManager: return FCasPerson && As<TADPerson>(*FCasPerson) ? FCasPerson->GetStrValue(FieldId) : QString();
    case fiWorkLevel: return WorkLevelToString(FWorklevel);
    case fiCustWorkLevel: return FCustomWLGuiDesc;
    default: return TPerson::GetStrValue(FieldId);
    }
}

bool TQxPerson::IsReadyForCall() const
{
    return FIsRegistered && FAgentStatus == QLatin1StringView("ready") && !(FPresence && FPresence->Forwarded());
}

bool TQxPerson::IsBusyAgent() const
{
    // An agent in a call is not "busy" in this sense. A registered agent who is "ready" but
    // forwarded is neither ready for a call nor busy.
    return FIsRegistered && FAgentStatus != QLatin1StringView("ready") && FAgentStatus != QLatin1StringView("onCall");
}

bool TQxPerson::CanReceiveCall() const
{
    // For a registered agent the agent state alone decides, and neither the line nor the directory
    // person is asked. Otherwise a directory person is required.
    if (FIsRegistered)
        return IsReadyForCall();
    return LineStatus() != lsBusy && FCasPerson && FCasPerson->CanReceiveCall();
}

bool TQxPerson::CanReceiveCallThrough() const
{
    if (!FCasPerson)
        return IsBusyAgent();
    // A registered "ready" agent whose directory person can be called through, but is not
    // forwarded, gives false. If that person is forwarded, the answer is true. For an unregistered
    // agent IsBusyAgent is false, so the directory person's answer decides.
    return LineStatus() != lsBusy && FAgentStatus != QLatin1StringView("onCall")
           && ((FCasPerson->CanReceiveCallThrough() && (!FIsRegistered || FCasPerson->IsForwarded())) || IsBusyAgent());
}

bool TQxPerson::CanReceiveInquiry() const
{
    // The inquiry login is asked only of registered agents; an unregistered one is reached like
    // any directory person.
    return CanReceiveCall() && (HasInquiryServices() || !FIsRegistered);
}

bool TQxPerson::CanReceiveInquiryThrough() const
{
    return CanReceiveCallThrough() && (HasInquiryServices() || !FIsRegistered);
}

bool TQxPerson::CanReceiveMessage() const
{
    // The agent's own address counts only while registered; the directory person is an independent
    // second way.
    return (!FMsgAddress.isEmpty() && FIsRegistered) || (FCasPerson && FCasPerson->CanReceiveMessage());
}

bool TQxPerson::HasCallServices() const
{
    // One of the two logins is enough, pushed or pulled; chat and e-mail follow the same rule.
    return LoggedIn(QStringLiteral("loggedInCallIncPush")) || LoggedIn(QStringLiteral("loggedInCallIncPull"));
}

bool TQxPerson::HasChatServices() const
{
    return LoggedIn(QStringLiteral("loggedInChatIncPush")) || LoggedIn(QStringLiteral("loggedInChatIncPull"));
}

bool TQxPerson::HasEmailServices() const
{
    return LoggedIn(QStringLiteral("loggedInEmailIncPush")) || LoggedIn(QStringLiteral("loggedInEmailIncPull"));
}

bool TQxPerson::HasExtensionServices() const
{
    return LoggedIn(QStringLiteral("loggedInCallIncExn"));
}

bool TQxPerson::HasInquiryServices() const
{
    return LoggedIn(QStringLiteral("loggedInCallIncInquiry"));
}

bool TQxPerson::IsForwarded() const
{
    return (FPresence && FPresence->Forwarded()) || (FCasPerson && FCasPerson->IsForwarded());
}

TLineStatus TQxPerson::LineStatus() const
{
    // The agent's own line status wins as soon as it is known, even if the directory person's
    // differs.
    if (FLineStatus != lsUnknown)
        return FLineStatus;
    return FCasPerson ? FCasPerson->LineStatus() : lsUnknown;
}

QString TQxPerson::GivenName() const
{
    // The agent's own value wins and the directory person only fills an empty one; SurName, Mail
    // and Uid work alike. Code that must keep the agent's own value has to read the field, since
    // the accessor may return the other person's.
    return !FGivenName.isEmpty() || !FCasPerson ? FGivenName : FCasPerson->GivenName();
}

QString TQxPerson::SurName() const
{
    return !FSurName.isEmpty() || !FCasPerson ? FSurName : FCasPerson->SurName();
}

QString TQxPerson::Mail() const
{
    return !FMail.isEmpty() || !FCasPerson ? FMail : FCasPerson->Mail();
}

QString TQxPerson::Uid() const
{
    return !FUid.isEmpty() || !FCasPerson ? FUid : FCasPerson->Uid();
}

QString TQxPerson::Keyword() const
{
    // Reverses the usual order: for these two sources the directory person's keyword is used even
    // when it is empty and the agent has one.
    if (FCasPerson && (FCasPerson->Source() == dsMarvin || FCasPerson->Source() == dsCmg))
        return FCasPerson->Keyword();
    return FKeyword;
}

int TQxPerson::KeywordCount() const
{
    return FCasPerson ? FCasPerson->KeywordCount() : 0;
}

QString TQxPerson::OwnPresenceTypeName() const
{
    if (!FPresence || FPresence->PresenceType() == -1)
        return QString();
    const auto view = CurrentAgentUserView();
    if (!view->AttendantMessages)
        return QString();
    // The presence type is the DB name of an attendant message: type 7 looks for the message named
    // "7" and returns its GUI name. Without a match the result is empty, and callers fall back on
    // another status.
    const QString db = QString::number(FPresence->PresenceType());
    for (int i = 0; i < view->AttendantMessages->Count(); ++i)
        if (const TAttendantMessage* m = view->AttendantMessages->Message(i); m && m->DBName() == db)
            return m->GuiName();
    return QString();
}

QString TQxPerson::Status() const
{
    // While the agent is registered or stands alone, the directory person has no say: the own
    // presence name comes first, then the agent state.
    if (!FCasPerson || FIsRegistered) {
        const QString own = OwnPresenceTypeName();
        return !own.isEmpty() ? own : AgentStateToText(FAgentStatus);
    }
    const QString own = OwnPresenceTypeName();
    // For an unregistered agent the source decides whether the own presence name may hide the
    // directory person's status: with dsOCS sometimes, with dsTelepo never, otherwise whenever
    // there is one.
    switch (FMappedSource) {
    case dsOCS: {
        const TPresenceData* cas = FCasPerson->Presence();
        // An own presence shows only while the directory person is offline or away; any other
        // online state is more telling and falls through to that person's status.
        if (!own.isEmpty() && cas && (cas->OnlineState() == osOffline || cas->OnlineState() == osAway))
            return own;
        break;
    }
    case dsTelepo: break;
    default:
        if (!own.isEmpty())
            return own;
        break;
    }
    return FCasPerson->Status();
}

bool TQxPerson::ShowsCmgAggregate() const
{
    // The aggregate stands in only while the agent has no presence type of its own; from type 0 up
    // the agent's own status is shown.
    return !FIsRegistered && FCasPerson && FCasPerson->Source() == dsCmg
           && (!FPresence || FPresence->PresenceType() == -1);
}

QString TQxPerson::PresenceDisplayStatus() const
{
    return ShowsCmgAggregate() ? FCasPerson->AggregatedPresenceStatus() : Status();
}

QString TQxPerson::PresenceDisplayStopTime() const
{
    const TPresenceData* p = Presence();
    if (!p)
        return QString();
    if (ShowsCmgAggregate())
        return FCasPerson->PresenceDisplayStopTime();
    return p->DisplayStopTimefromDBTime();
}

void TQxPerson::CopyKeepingIdentity(const TPerson& Person)
{
    // Copied from the fields before CopyFields overwrites them, not through the accessors, which
    // could return the directory person's values. An empty name is put back empty and is then
    // filled by the accessors from FCasPerson.
    const QString recId = FRecID, given = FGivenName, sur = FSurName, cn = FCn, mail = FMail, uid = FUid;
    CopyFields(Person);
    FRecID = recId;
    FGivenName = given;
    FSurName = sur;
    FCn = cn;
    FMail = mail;
    FUid = uid;
}

void TQxPerson::PutAgentNameOnTop()
{
    // Adds the entry without looking for an earlier one, so the number list must be rebuilt before
    // this runs on it again.
    if (FIsRegistered)
        FPhoneNumbers.prepend({QStringLiteral("agentName"), FRecID, fiUserID});
}

void TQxPerson::TakeMergedNumbers()
{
    // The directory person's numbers replace the whole list, so the agent name can only be put on
    // top afterwards. An empty list there leaves the present numbers in place.
    if (FCasPerson && !FCasPerson->PhoneNumbers().isEmpty())
        FPhoneNumbers = FCasPerson->PhoneNumbers();
    PutAgentNameOnTop();
}

std::unique_ptr<TQxPerson> TQxPerson::CreateFromPerson(const TPerson& Person)
{
    std::unique_ptr<TQxPerson> a(new TQxPerson(Person.RecordID()));
    a->SetDBName(Person.DBName());
    a->CopyFields(Person);
    // Another agent's copy can bring this mark along. Left set, it would make UpdateFromPerson
    // return early instead of merging the directory person.
    a->FPresenceComplete = false;
    a->FCasFullInfo = false;
    // From a directory person, the mapped agent name becomes the agent's record id, user id and
    // message address, while the person's own record id moves to FCasId and a clone of the person
    // becomes FCasPerson.
    if (!As<TQxPerson>(Person)) {
        a->FRecID = Person.MappedAgentName();
        a->FUid = Person.MappedAgentName();
        a->FMsgAddress = Person.MappedAgentName();
        a->FCasId = Person.RecordID();
        a->FMappedSource = Person.Source();
        a->FCasPerson = Person.ClonePerson();
        a->FCasFullInfo = true;
        a->FPhoneNumbers = Person.PhoneNumbers();
        a->PutAgentNameOnTop();
    }
    // The key is built from FRecID, which may just have changed, so it is set again here in place
    // of the copied one.
    a->SetDBName(PersonKeyOf(dsAgent, a->FRecID));
    // Only an agent made from another kind of person gets here without presence, as AssignState
    // always creates one for a copied agent. Type -1 means none is set, so the status falls back
    // on the agent state or the directory person.
    if (!a->FPresence)
        a->FPresence = std::make_unique<TPresenceData>(-1, QString(), QString(), QString(), 0);
    return a;
}

// Merges reports that may arrive in either order: the agent itself or its directory person.
// FPresenceComplete tells that both have been joined, FCasFullInfo that the directory data came in
// full and not just as presence. Persons of other sources change nothing.
void TQxPerson::UpdateFromPerson(const TPerson& Person, bool PresenceOnly)
{
    const bool full = !PresenceOnly;
    const TPersonDataSource src = Person.Source();
    const bool casSource = src == dsAD || src == dsOCS || src == dsMarvin || src == dsCmg || src == dsTelepo;
    const bool telepo = src == dsTelepo;
    // Only a dsTelepo clone takes the number handed in, so that it agrees with the one the agent
    // preferred before.
    auto cloneOf = [&](const QString& KeptNumber) {
        auto c = Person.ClonePerson();
        if (telepo)
            c->SetPreferredNumberAndPhone(KeptNumber);
        return c;
    };
    // 1.
    if (FPresenceComplete) {
        // Catches up on directory data when the merge had only presence. For example, a first call
        // with PresenceOnly true joins the person and leaves FCasFullInfo false; a later full call
        // for the same person comes in here, copies the fields and sets it.
        if (!FCasFullInfo && casSource && full) {
            // Has to be read before CopyKeepingIdentity, which overwrites the preferred number
            // with the person's.
            const QString kept = FPreferredNumber;
            CopyKeepingIdentity(Person);
            if (telepo && !kept.isEmpty()) {
                FPreferredNumber = kept;
                FPhone = kept;
            }
            FCasPerson = cloneOf(kept);
            FMappedSource = src;
            FCasFullInfo = true;
            FPhoneNumbers.clear();
            TakeMergedNumbers();
        } else if (src == dsCmg && FCasPerson) {
            // Once merged, a dsCmg person still passes on its aggregated texts; other state is not
            // taken over here.
            FCasPerson->SetAggregatedPresenceStatus(Person.AggregatedPresenceStatus());
            FCasPerson->SetAggregatedPresenceStopTime(Person.AggregatedPresenceStopTime());
        }
        return;
    }
    // 2. A fresher copy of the same agent.
    if (const auto* q = As<TQxPerson>(Person)) {
        if (FCasPerson) {
            FAgentMapping = CopyOfMapping(q->FAgentMapping.get());
            AssignState(Person);
            if (full) {
                FGivenName = q->FGivenName;
                FSurName = q->FSurName;
                FMail = q->FMail;
                FUid = q->FUid;
            }
            // The fresh number goes to the agent and its directory person alike, so the two do not
            // drift apart.
            if (FCasPerson->Source() == dsTelepo) {
                SetPreferredNumberAndPhone(q->PreferredNumber());
                FCasPerson->SetPreferredNumberAndPhone(q->PreferredNumber());
            }
            PutAgentNameOnTop();
            FPresenceComplete = true;
        } else {
            // The directory person is still to come, so FPresenceComplete stays unset and its
            // later arrival is merged in step 3.
            AssignState(Person);
        }
        return;
    }
    // 3. The agent's directory or attendance-system person.
    if (!casSource)
        return;
    if (FCasPerson) {
        // A dsOCS person is taken over whole, even with PresenceOnly, while the other sources only
        // pass their state to the directory person already held.
        if (src == dsOCS) {
            CopyKeepingIdentity(Person);
            FCasPerson = Person.ClonePerson();
            FCasFullInfo = true;
            TakeMergedNumbers();
        } else {
            FCasPerson->AssignState(Person);
        }
        FMappedSource = src;
    } else {
        QString kept;
        // With PresenceOnly the agent's own fields stay and FCasFullInfo is not set, which leaves
        // the rest to a later full call in step 1.
        if (full) {
            kept = FPreferredNumber;
            CopyKeepingIdentity(Person);
            if (telepo && !kept.isEmpty()) {
                FPreferredNumber = kept;
                FPhone = kept;
            }
            FCasFullInfo = true;
        }
        FCasPerson = cloneOf(kept);
        FMappedSource = src;
        FPresenceComplete = true;
        TakeMergedNumbers();
    }
    // Comes last because FCasPerson was replaced or updated just above; both branches leave it
    // non-null.
    if (FPresence)
        FPresence->SetForwarded(FCasPerson->IsForwarded());
}
