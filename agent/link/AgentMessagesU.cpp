/*
 * Turns messages from the server into typed objects for the agent program. RegisterAgentMessages
 * stores one factory per message id with TGUIProtocol; a factory receives the protocol message and
 * a handler and runs the constructor of the matching class. The base constructor reads the unlock
 * flag, then the derived one copies its fields from the head, item 0 of the data, and from the
 * items after it. Small reading helpers shared with the media messages handle optional values and
 * the building of owning lists. GUI names come from the current agent user view and are fixed when
 * the message is built.
 */
#include "agent/link/AgentMessagesU.h"

#include "agent/link/AgentMessagesReadU.h"
#include "agent/link/ConnectRegisterMessagesU.h"
#include "agent/model/DomainU.h"
#include "agent/link/GuiProtocolU.h"

#include "QxCommon/CodePagesU.h"

#include <QObject>

#include <mutex>

using namespace agentmsgread;

// Encodes the text in the ANSI code page and then makes one character of each byte, with the same
// code. With code page 1252 the euro sign, U+20AC, becomes byte 0x80 and so the character U+0080.
// The result is a carrier for bytes and not text to show.
QString ToServerByteText(const QString& Text)
{
    return QString::fromLatin1(StringToAnsi(Text));
}

// For optional fields such as times: the type is tested first, so an entry that is not a literal
// gives an empty string and is never read as one.
QString LiteralOrEmpty(const TKeyValueList& List, const QString& Name)
{
    return List.GetItemType(Name) == itLiteral ? List.GetAsLiteral(Name) : QString();
}

namespace agentmsgread {

// The reference points into the message, so it must not be kept after the message is gone;
// constructors copy what they need. Calling this first also covers later uses of Data(), since a
// message without data does not get past it.
const TKeyValueList& Head(const TVevodavevMsg& M)
{
    const TMetaList* data = M.Data();
    if (!data)
        throw EVevodavevAPITypeError(QStringLiteral("AgentMessagesU"), QStringLiteral("Create"),
                                     QStringLiteral("Message without data"));
    return *data->GetAsKeyValueList(0);
}

// The default is the caller's mark for "not sent": VevodavevBadInteger for times and counts, 0 for
// the contact id in TVistrelData and the error id in MOpFailed.
int OptInt(const TKeyValueList& L, const QString& Name, int Default)
{
    return L.GetItemType(Name) == itNum ? L.GetAsInteger(Name) : Default;
}

// The comparison is case-sensitive, so "True" or "1" gives false.
bool Flag(const TKeyValueList& L, const QString& Name)
{
    return L.GetAsString(Name) == QLatin1StringView("true");
}

// Ends the unique_ptr's ownership and passes the bare object on, so List must be one that deletes
// its objects.
void AddOwned(TQxObjectList& List, std::unique_ptr<TQxObject> Obj)
{
    TQxObject* o = Obj.release();
    // The list reads keys from its objects; only a sorted one needs the key to find the place.
    List.AddObject(List.Sorted() ? o->DisplayText() : QString(), o);
}

// Accepting duplicates matters for sorted lists: two persons with the same display text are both
// kept.
std::unique_ptr<TQxObjectList> NewOwningList(bool Sorted)
{
    auto list = std::make_unique<TQxObjectList>();
    list->SetOwnsObjects(true);
    list->SetSorted(Sorted);
    list->SetDuplicates(dupAccept);
    return list;
}

// The space is added only together with a last name, so a first name alone has no trailing blank.
QString DisplayNameOf(const QString& FirstName, const QString& LastName)
{
    return LastName.isEmpty() ? FirstName : FirstName + QLatin1Char(' ') + LastName;
}

} // namespace agentmsgread

// ---- base -------------------------------------------------------------------------------------

TMsgToQxAgent::TMsgToQxAgent(IQxMsgHandler* From, const TVevodavevMsg* APIMsg) : TAsyncMsg(From)
{
    // A missing message or missing data is accepted here, because locally built messages pass null
    // and MState may come without data. FUnlocking then keeps its initial value, and a derived
    // class that needs data fails in its own call to Head.
    if (APIMsg && APIMsg->Data())
        FUnlocking = Head(*APIMsg).GetAsBool(QStringLiteral("unLock"));
}

// ---- state records ----------------------------------------------------------------------------

TFunctionList::TFunctionList(const TValueList& APIList)
{
    // Packs the active functions into one 64-bit mask in which function number n is bit n;
    // function 3, for example, sets the value 8.
    for (int i = 0; i < APIList.Count(); ++i) {
        const int n = StringToAgentFunction(APIList.GetAsIdentifier(i));
        // Numbers outside 0 to 63 have no bit and are dropped; shifting by such a number would be
        // undefined. The 1 is widened before the shift so that bits above 31 can be reached.
        if (n >= 0 && n < 64)
            FFunctions |= std::uint64_t(1) << n;
    }
}

// The range test must come before the shift, which is undefined for a negative N or for 64 and
// more. Such numbers count as inactive.
bool TFunctionList::IsActive(int N) const
{
    return N >= 0 && N < 64 && (FFunctions & (std::uint64_t(1) << N)) != 0;
}

// Item 0 holds the flags and times, and an optional item 1 the feedback types. A time or count
// that was not sent as a number becomes VevodavevBadInteger.
TFunctionData::TFunctionData(const TMetaList& M)
{
    const TKeyValueList& h = *M.GetAsKeyValueList(0);
    StartAutoAnswer = Flag(h, QStringLiteral("startAutoAnswer"));
    DelayNeverArrived = Flag(h, QStringLiteral("delayNeverArrived"));
    ExtensionTime = OptInt(h, QStringLiteral("extensionTime"), VevodavevBadInteger);
    WrapupTime = OptInt(h, QStringLiteral("wrapupTime"), VevodavevBadInteger);
    ReestablishLaterMinutes = OptInt(h, QStringLiteral("reestablishLaterMinutes"), VevodavevBadInteger);
    WrapupExtensions = OptInt(h, QStringLiteral("wrapupExtensions"), VevodavevBadInteger);
    // Remembered separately, because an empty FeedbackTypes alone could not tell an empty list
    // that was sent from one that was not.
    HasFeedbackTypes = M.Count() > 1;
    if (HasFeedbackTypes) {
        const TValueList& types = *M.GetAsMetaList(1)->GetAsValueList(0);
        QStringList texts;
        for (int i = 0; i < types.Count(); ++i)
            texts << types.GetAsString(i);
        FeedbackTypes = std::move(texts);
    }
    // An empty domain is replaced by a fixed text, so readers of DialerDomain always find a
    // non-empty value.
    DialerDomain = h.GetAsString(QStringLiteral("dialerDomain"));
    if (DialerDomain.isEmpty())
        DialerDomain = QStringLiteral("notConnected");
}

// Only presenceType has a fallback number; the other fields are read directly, and the stop time
// stays text.
TAgentStatusData::TAgentStatusData(const TMetaList& M)
{
    const TKeyValueList& h = *M.GetAsKeyValueList(0);
    AgentStatus = h.GetAsString(QStringLiteral("agentStatus"));
    StartStatusTimer = h.GetAsBool(QStringLiteral("startStatusTimer"));
    PresenceType = OptInt(h, QStringLiteral("presenceType"), VevodavevBadInteger);
    PresenceComment = h.GetAsString(QStringLiteral("presenceComment"));
    PresenceStopTime = h.GetAsString(QStringLiteral("presenceStopTime"));
    Reason = h.GetAsString(QStringLiteral("reason"));
}

// Item 0 holds the service settings and item 1 the level, which decides how many settings are
// taken: all of them for queue, only callIncInquiry for inquiry, none for private or unknown.
// Settings not taken stay at their initial values.
TWorkLevelData::TWorkLevelData(const TMetaList& M)
{
    const TKeyValueList& services = *M.GetAsKeyValueList(0);
    const TKeyValueList& level = *M.GetAsKeyValueList(1);
    const QString wl = level.GetAsString(QStringLiteral("workLevel"));
    // A level text that is not one of the three names becomes wlUnknown.
    WorkLevel = wl == QLatin1StringView("queue")     ? wlQueue
                : wl == QLatin1StringView("inquiry") ? wlInquiry
                : wl == QLatin1StringView("private") ? wlPrivate
                                                     : wlUnknown;
    CustomWorkLevel = level.GetAsString(QStringLiteral("customWorkLevel"));
    // Shared by queue and inquiry, so it has to stand before the early return below.
    if (WorkLevel == wlQueue || WorkLevel == wlInquiry)
        CallIncInq = services.GetAsString(QStringLiteral("callIncInquiry"));
    if (WorkLevel != wlQueue)
        return;
    auto s = [&](const char* key) { return services.GetAsString(QLatin1StringView(key)); };
    CallIncPush = s("callIncPush");
    CallIncPull = s("callIncPull");
    EmailIncPush = s("emailIncPush");
    EmailIncPull = s("emailIncPull");
    ChatIncPush = s("chatIncPush");
    ChatIncPull = s("chatIncPull");
    CallOutPush = s("callOutPush");
    CallOutPull = s("callOutPull");
    CallCampPush = s("callCampPush");
    CallCampPull = s("callCampPull");
    CallCampDialer = s("callCampDialer");
}

// A contact id of 0 means that no number was sent with the event.
TVistrelData::TVistrelData(const TMetaList& M)
{
    const TKeyValueList& h = *M.GetAsKeyValueList(0);
    ContactId = OptInt(h, QStringLiteral("contactId"), 0);
    PopEvent = h.GetAsString(QStringLiteral("vistrelEvent"));
}

TContactList::TContactList(const TMetaList& APIList)
{
    // Contacts stay in the order sent; AddOwned passes an empty key to an unsorted list.
    SetSorted(false);
    for (int i = 0; i < APIList.Count(); ++i)
        AddOwned(*this, std::make_unique<TQxContact>(*APIList.GetAsMetaList(i)));
}

// ---- state, contact and queue messages --------------------------------------------------------

MState::MState(IQxMsgHandler* From, const TVevodavevMsg* APIMsg) : TMsgToQxAgent(From, APIMsg)
{
    // Takes a pointer so that a state can exist without a message; all records are then unset.
    // Returning here also keeps Head from throwing for missing data.
    if (!APIMsg || !APIMsg->Data())
        return;
    const TMetaList& data = *APIMsg->Data();
    FStateName = Head(*APIMsg).GetAsString(QStringLiteral("stateName"));
    for (int i = 1; i < data.Count(); ++i) {
        const TMetaList& item = *data.GetAsMetaList(i);
        // The identifier selects the record class, and an item with an unknown one is skipped. A
        // record that was not sent leaves its member null, so users must test it before reading.
        const QString& id = item.Identifier();
        // A repeated record replaces the earlier one.
        if (id == QLatin1StringView("funList"))
            FFunctionList = std::make_unique<TFunctionList>(*item.GetAsValueList(0));
        else if (id == QLatin1StringView("funData"))
            FFunctionData = std::make_unique<TFunctionData>(item);
        else if (id == QLatin1StringView("agentStatusData"))
            FAgentStatus = std::make_unique<TAgentStatusData>(item);
        else if (id == QLatin1StringView("workLevelData"))
            FWorkLevelData = std::make_unique<TWorkLevelData>(item);
        else if (id == QLatin1StringView("contactList"))
            FContactList = std::make_unique<TContactList>(item);
        else if (id == QLatin1StringView("vistrel"))
            FVistrelData = std::make_unique<TVistrelData>(item);
    }
}

// Wraps the announced contact in a waiting list entry that owns its own copy of the head.
MAnnounceContact::MAnnounceContact(IQxMsgHandler* From, const TVevodavevMsg& APIMsg) : TMsgToQxAgent(From, &APIMsg)
{
    const TKeyValueList& h = Head(APIMsg);
    const int id = h.GetAsInteger(QStringLiteral("contactId"));
    // The entry needs data of its own, because h belongs to the message.
    auto udata = TKeyValueList::CreateCopy(h);
    // Has to be read before the next statement, which moves udata away.
    FDomain = udata->GetAsString(QStringLiteral("domainName"));
    FContact = std::make_unique<TWaitingListContact>(id, std::move(udata));
}

// Serves two message ids: announceVIPContact with Announce true and removeVIPContact with false.
// The flag comes from VipFactory and not from the message data.
MAnnounceVIPContact::MAnnounceVIPContact(IQxMsgHandler* From, bool Announce, const TVevodavevMsg& APIMsg)
    : TMsgToQxAgent(From, &APIMsg), FAnnounce(Announce)
{
    const TKeyValueList& h = Head(APIMsg);
    FDomainName = h.GetAsString(QStringLiteral("domainName"));
    FDomainDistribution = h.GetAsString(QStringLiteral("domainDistribution"));
    FCount = h.GetAsInteger(QStringLiteral("contactsInDomain"));
    FAnnounceType = h.GetAsString(QStringLiteral("announceType"));
}

MRemoveContactFromDomain::MRemoveContactFromDomain(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TMsgToQxAgent(From, &APIMsg)
{
    const TKeyValueList& h = Head(APIMsg);
    FContactId = h.GetAsInteger(QStringLiteral("contactId"));
    FDomain = h.GetAsString(QStringLiteral("domainName"));
}

MContactDeliveryFailed::MContactDeliveryFailed(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TMsgToQxAgent(From, &APIMsg)
{
    FContactId = Head(APIMsg).GetAsInteger(QStringLiteral("contactId"));
}

// Carries one changed field of a contact. The key is read as an identifier and the new value as
// text.
MContactDataKeyChanged::MContactDataKeyChanged(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TMsgToQxAgent(From, &APIMsg)
{
    const TKeyValueList& h = Head(APIMsg);
    FContactId = h.GetAsInteger(QStringLiteral("contactId"));
    FNewValue = h.GetAsString(QStringLiteral("newValue"));
    FKeyName = h.GetAsIdentifier(QStringLiteral("keyName"));
}

// Each item after the head is a service: its identifier is the service name, and its first element
// maps domain names to on or off. A service "Sales" with North true and South false becomes one
// TService with the two pairs in that order.
MServiceDomainStatus::MServiceDomainStatus(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TMsgToQxAgent(From, &APIMsg)
{
    const TMetaList& data = *APIMsg.Data();
    for (int i = 1; i < data.Count(); ++i) {
        const TMetaList& service = *data.GetAsMetaList(i);
        const TKeyValueList& domains = *service.GetAsKeyValueList(0);
        TService s{service.Identifier(), {}};
        for (int d = 0; d < domains.Count(); ++d)
            s.Domains.emplace_back(domains.GetName(d), domains.GetAsBool(d));
        FServices.push_back(std::move(s));
    }
}

// Ignores case and returns the first match. The result is -1 for an unknown name, which callers
// must test before using it as an index.
int MServiceDomainStatus::GetServiceIndex(const QString& ServiceDBName) const
{
    for (int i = 0; i < ServiceCount(); ++i)
        if (FServices[i].Name.compare(ServiceDBName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Both indexes must be in range. The index only selects a name, and the state is then found by
// that name without regard to case.
bool MServiceDomainStatus::DomainState(int ServIndex, int DomIndex) const
{
    // With the pairs ("North", true) and ("north", false), index 1 selects "north", but the search
    // stops at the first pair and returns true.
    const auto& domains = FServices.at(ServIndex).Domains;
    const QString& name = domains.at(DomIndex).first;
    // Looked up by name as a name=value list does: the first entry of that name answers.
    for (const auto& [n, on] : domains)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return on;
    // Not reached in practice, since the name searched for comes from the same list.
    return false;
}

// Searches the domains of all services without stopping at a match, so the last one decides: on in
// service 0 and off in service 1 gives false. An unknown name also gives false, so the result
// cannot tell "off" from "not found".
bool MServiceDomainStatus::GetDomainStateByDbName(const QString& DomDbName) const
{
    bool state = false;
    for (int s = 0; s < ServiceCount(); ++s)
        for (int d = 0; d < DomainCount(s); ++d)
            if (Domains(s, d) == DomDbName)
                state = DomainState(s, d);
    return state;
}

// Builds the complete text for the user from the action, the GUI name of the domain and an
// optional text from the server.
MForcedDomainStatus::MForcedDomainStatus(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TMsgToQxAgent(From, &APIMsg)
{
    const TKeyValueList& h = Head(APIMsg);
    FFirstName = h.GetAsString(QStringLiteral("firstName"));
    FLastName = h.GetAsString(QStringLiteral("lastName"));
    FSourceAgentName = h.GetAsString(QStringLiteral("sourceAgentName"));
    FShowMessage = Flag(h, QStringLiteral("showMessage"));
    FAction = h.GetAsString(QStringLiteral("action"));
    FDomainName = h.GetAsString(QStringLiteral("domainName"));
    FDomainDistribution = h.GetAsString(QStringLiteral("domainDistribution"));
    // Needed before FText below, which contains it. The name comes from the view at this moment
    // and does not follow later changes.
    FDomainGuiName = CurrentAgentUserView()->DomainGuiName(FDomainName);
    // Any action other than loginOnDomain is worded as a logout.
    FText = (FAction == QLatin1StringView("loginOnDomain") ? QStringLiteral("You have been logged in to %1.")
                                                           : QStringLiteral("You have been logged out from %1."))
                .arg(FDomainGuiName);
    // Added after arg() has run, so a "%1" in the server's text is not replaced. The two line
    // breaks set it off as a paragraph of its own.
    const QString extra = h.GetAsString(QStringLiteral("text"));
    if (!extra.isEmpty())
        FText += QStringLiteral("\r\n\r\n") + extra;
}

QString MForcedDomainStatus::DisplayName() const
{
    return DisplayNameOf(FFirstName, FLastName);
}

// Describes either the queue of a domain or that of an agent. If a domain name is sent it wins and
// FAgentName is not filled in, so the two are never both set from one message.
MPlaceInQueueStatus::MPlaceInQueueStatus(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TMsgToQxAgent(From, &APIMsg)
{
    const TKeyValueList& h = Head(APIMsg);
    if (h.GetAsString(QStringLiteral("domainName")).isEmpty())
        FAgentName = h.GetAsString(QStringLiteral("agentName"));
    else
        FDomain = h.GetAsString(QStringLiteral("domainName"));
    // These figures are optional; one not sent as a number becomes VevodavevBadInteger, so test
    // for it before showing or calculating.
    FAgentsNonPaused = OptInt(h, QStringLiteral("agentsNonPaused"), VevodavevBadInteger);
    FTrendValueQTime = OptInt(h, QStringLiteral("trendValueQTime"), VevodavevBadInteger);
    FEstimatedQPos = OptInt(h, QStringLiteral("estimatedQPos"), VevodavevBadInteger);
}

MCampInfo::MCampInfo(IQxMsgHandler* From, const TVevodavevMsg& APIMsg) : TMsgToQxAgent(From, &APIMsg)
{
    const TKeyValueList& h = Head(APIMsg);
    FCallsInProgress = OptInt(h, QStringLiteral("callsInProgress"), VevodavevBadInteger);
    FReadyAgents = OptInt(h, QStringLiteral("readyAgents"), VevodavevBadInteger);
}

// Makes one TDomainInfo per item after the head, sorted by display text. Missing figures are
// marked with VevodavevBadInteger.
MQueueInfo::MQueueInfo(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TMsgToQxAgent(From, &APIMsg), FQueueInfoList(NewOwningList(true))
{
    const TMetaList& data = *APIMsg.Data();
    for (int i = 1; i < data.Count(); ++i) {
        const TKeyValueList& d = *data.GetAsKeyValueList(i);
        const QString name = d.GetAsString(QStringLiteral("domainName"));
        AddOwned(*FQueueInfoList,
                 std::make_unique<TDomainInfo>(name, nullptr, name,
                                               OptInt(d, QStringLiteral("numberOfAvailableAgents"), VevodavevBadInteger),
                                               OptInt(d, QStringLiteral("estQueueTime"), VevodavevBadInteger),
                                               OptInt(d, QStringLiteral("estQueuePosition"), VevodavevBadInteger)));
    }
}

// Passes the list to the caller; the new empty one is sorted too, matching the constructor.
std::unique_ptr<TQxObjectList> MQueueInfo::ExtractQueueInfo()
{
    return std::exchange(FQueueInfoList, NewOwningList(true));
}

MInquiryAgentInfo::MInquiryAgentInfo(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TMsgToQxAgent(From, &APIMsg)
{
    const TKeyValueList& h = Head(APIMsg);
    FSubAreaName = h.GetAsString(QStringLiteral("subAreaName"));
    FDomainName = h.GetAsString(QStringLiteral("domainName"));
    FSkill = h.GetAsString(QStringLiteral("skill"));
    FAgentsNonPaused = h.GetAsInteger(QStringLiteral("agentsNonPaused"));
    FReadyAgents = h.GetAsInteger(QStringLiteral("readyAgents"));
}

MDialerAgentBorrowed::MDialerAgentBorrowed(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TMsgToQxAgent(From, &APIMsg)
{
    FServiceName = Head(APIMsg).GetAsString(QStringLiteral("serviceName"));
}

MDialerAgentReturned::MDialerAgentReturned(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TMsgToQxAgent(From, &APIMsg)
{
    FDomainName = Head(APIMsg).GetAsIdentifier(QStringLiteral("domainName"));
    // The name "undefined" stands for the agent's own queue and gets a fixed label, because it is
    // not a domain to look up in the view.
    FDomainGuiName = FDomainName == QLatin1StringView("undefined")
                         ? QStringLiteral("- Personal queue/waiting list -")
                         : CurrentAgentUserView()->DomainGuiName(FDomainName);
}

MLogoutStatus::MLogoutStatus(IQxMsgHandler* From, const TVevodavevMsg& APIMsg) : TMsgToQxAgent(From, &APIMsg)
{
    FResult = Head(APIMsg).GetAsString(QStringLiteral("result"));
}

MUserMessage::MUserMessage(IQxMsgHandler* From, const TVevodavevMsg& APIMsg) : TMsgToQxAgent(From, &APIMsg)
{
    const TKeyValueList& h = Head(APIMsg);
    FSourceAgentName = h.GetAsString(QStringLiteral("sourceAgentName"));
    FFirstName = h.GetAsString(QStringLiteral("firstName"));
    FLastName = h.GetAsString(QStringLiteral("lastName"));
    FText = h.GetAsString(QStringLiteral("text"));
    FConfirmWhenRead = h.GetAsString(QStringLiteral("confirmWhenRead"));
    FSourceType = h.GetAsString(QStringLiteral("sourceType"));
    // A message from an agent is answered to that agent's name; for other source types the server
    // supplies the address. FSourceAgentName and FSourceType must already be read at this point.
    FReplyAddress = FSourceType == QLatin1StringView("agent") ? FSourceAgentName
                                                              : h.GetAsString(QStringLiteral("replyAddress"));
}

QString MUserMessage::DisplayName() const
{
    return DisplayNameOf(FFirstName, FLastName);
}

MUserMessageRead::MUserMessageRead(IQxMsgHandler* From, const TVevodavevMsg& APIMsg) : TMsgToQxAgent(From, &APIMsg)
{
    const TKeyValueList& h = Head(APIMsg);
    FReadByAgentName = h.GetAsString(QStringLiteral("readByAgentName"));
    FFirstName = h.GetAsString(QStringLiteral("firstName"));
    FLastName = h.GetAsString(QStringLiteral("lastName"));
}

QString MUserMessageRead::DisplayName() const
{
    return DisplayNameOf(FFirstName, FLastName);
}

MUnregister::MUnregister(IQxMsgHandler* From, const TVevodavevMsg& APIMsg) : TMsgToQxAgent(From, &APIMsg)
{
    FReason = Head(APIMsg).GetAsString(QStringLiteral("reason"));
}

MEvent::MEvent(IQxMsgHandler* From, const TVevodavevMsg& APIMsg) : TMsgToQxAgent(From, &APIMsg)
{
    FFunct = Head(APIMsg).GetAsString(QStringLiteral("function"));
}

// Keeps the details of a failed operation; Failure() passes them on in a form independent of this
// class.
MOpFailed::MOpFailed(IQxMsgHandler* From, const TVevodavevMsg& APIMsg) : TMsgToQxAgent(From, &APIMsg)
{
    const TKeyValueList& h = Head(APIMsg);
    // An error id that was not sent as a number becomes 0.
    FErrorId = OptInt(h, QStringLiteral("errorId"), 0);
    FFunct = h.GetAsString(QStringLiteral("function"));
    FReason = h.GetAsString(QStringLiteral("reason"));
    // Only the text "minor" lowers the severity, so a missing or unknown value counts as major.
    FSeverity = h.GetAsString(QStringLiteral("severity")) == QLatin1StringView("minor") ? TSeverity::minor
                                                                                         : TSeverity::major;
    // The item must be there; only a key-value list is kept.
    const TMetaList& data = *APIMsg.Data();
    // The type is checked before the item is read as a list. The list is copied because the
    // original belongs to the message; with another type FParameterList stays null.
    if (data.GetItemType(1) == itKeyValueList)
        FParameterList = TKeyValueList::CreateCopy(*data.GetAsKeyValueList(1));
}

// Copies the fields into a plain record and maps the severity to the enum used there.
TOpFailure MOpFailed::Failure() const
{
    TOpFailure f;
    f.ErrorId = FErrorId;
    f.Funct = FFunct;
    f.Reason = FReason;
    f.Severity = FSeverity == TSeverity::minor ? TOpFailedSeverity::Minor : TOpFailedSeverity::Major;
    // A borrowed pointer: it is null if no parameters were kept, and it is valid only while this
    // message lives.
    f.ParameterList = FParameterList.get();
    return f;
}

// Carries an object whose type is erased to void*, together with the function that deletes it, so
// the object is destroyed along with its holder. The deleter must cast back to exactly the type
// that was released, here TObject, since the pointer no longer tells.
MDestroyObject::MDestroyObject(std::unique_ptr<TObject> Obj)
    : FObject(Obj.release(), [](void* P) { delete static_cast<TObject*>(P); })
{
}

// The same for QObject, which needs its own deleter: deleting through the wrong base type would be
// undefined.
MDestroyObject::MDestroyObject(std::unique_ptr<QObject> Obj)
    : FObject(Obj.release(), [](void* P) { delete static_cast<QObject*>(P); })
{
}

// ---- registry ---------------------------------------------------------------------------------

namespace {

// Returns a factory that chooses the constructor of T at compile time: handler and message
// reference first, then handler and message pointer as MState takes it, else the message alone. A
// message class with one of these forms can be registered without a factory of its own.
template <class T>
TGUIMessageFactory Factory()
{
    return [](const TVevodavevMsg& M, IQxMsgHandler* Port) -> std::unique_ptr<TQxMessage> {
        // These tests must be constexpr: the branches not chosen are discarded for the given T,
        // and they would not compile for a class that lacks that constructor.
        if constexpr (std::is_constructible_v<T, IQxMsgHandler*, const TVevodavevMsg&>)
            return std::make_unique<T>(Port, M);
        else if constexpr (std::is_constructible_v<T, IQxMsgHandler*, const TVevodavevMsg*>)
            return std::make_unique<T>(Port, &M);
        else
            return std::make_unique<T>(M);  // the classes that keep no reply-to
    };
}

// Needed because Announce is an extra constructor argument that Factory cannot supply. It is
// captured by value, as the stored factory is used after this function has returned.
TGUIMessageFactory VipFactory(bool Announce)
{
    return [Announce](const TVevodavevMsg& M, IQxMsgHandler* Port) -> std::unique_ptr<TQxMessage> {
        return std::make_unique<MAnnounceVIPContact>(Port, Announce, M);
    };
}

} // namespace

// Has to run before messages with these ids can be created by their factories. It may be called
// repeatedly; the table below is registered only once.
void RegisterAgentMessages()
{
    // Stands outside the once block, so it runs on each call.
    RegisterConnectRegisterReplies();
    // Callers that arrive during the first run wait until it is finished. If that run throws, the
    // flag stays open and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        // The text is the message id under which the factory is found, so it must match the
        // protocol exactly. To add a message, write its class and add a line here.
        const std::pair<const char*, TGUIMessageFactory> factories[] = {
            {"announceContact", Factory<MAnnounceContact>()},
            {"campInfo", Factory<MCampInfo>()},
            {"contactDataKeyChanged", Factory<MContactDataKeyChanged>()},
            {"contactDeliveryFailed", Factory<MContactDeliveryFailed>()},
            {"deliverData", Factory<MDeliverDataSrv>()},
            {"deliverMail", Factory<MDeliverMail>()},
            {"deliverChatEntry", Factory<MDeliverChatEntry>()},
            {"deliverChatPenStatus", Factory<MDeliverChatPenStatus>()},
            {"getData", Factory<MGetDataSrv>()},
            {"eventMsg", Factory<MEvent>()},
            {"logoutStatus", Factory<MLogoutStatus>()},
            {"message", Factory<MUserMessage>()},
            {"messageRead", Factory<MUserMessageRead>()},
            {"forcedDomainStatus", Factory<MForcedDomainStatus>()},
            {"dialerAgentBorrowed", Factory<MDialerAgentBorrowed>()},
            {"dialerAgentReturned", Factory<MDialerAgentReturned>()},
            {"operationFailed", Factory<MOpFailed>()},
            {"agentGUIState", Factory<MState>()},
            {"removeContactFromDomain", Factory<MRemoveContactFromDomain>()},
            {"serviceDomainStatus", Factory<MServiceDomainStatus>()},
            {"unregister", Factory<MUnregister>()},
            {"announceVIPContact", VipFactory(true)},
            {"removeVIPContact", VipFactory(false)},
            {"placeInQueueStatus", Factory<MPlaceInQueueStatus>()},
            {"deleteEmailsStatus", Factory<MDeleteEmailsStatus>()},
            {"queueInfo", Factory<MQueueInfo>()},
            {"searchResult", Factory<MSearchResult>()},
            {"userPresence", Factory<MUserPresence>()},
            {"ucPresenceTypes", Factory<MucPresenceTypes>()},
            {"lineStatus", Factory<MLineStatus>()},
            {"extendedUserInfo", Factory<MExtendedUserInfo>()},
            {"futureActivities", Factory<MFutureActivities>()},
            {"operatorMessages", Factory<MOperatorMessages>()},
            {"spResult", Factory<MSpResult>()},
            {"spellCheckResult", Factory<MSpellCheckResult>()},
            {"inquiryAgentInfo", Factory<MInquiryAgentInfo>()},
        };
        // The view refers to a string literal, which lives as long as the program, so it cannot
        // dangle.
        for (const auto& [id, factory] : factories)
            TGUIProtocol::RegisterFactory(QLatin1StringView(id), factory);
    });
}
