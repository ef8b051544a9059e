// The mail, chat, data, directory and presence messages of AgentMessagesU.
#include "agent/link/AgentMessagesU.h"

#include "agent/link/AgentMessagesReadU.h"

#include <set>
#include <utility>

using namespace agentmsgread;

namespace {

// The cast wraps modulo 2^32, so a value of -1 comes out as 4294967295 and is not rejected.
quint32 UInt(const TKeyValueList& L, const char* Key)
{
    return static_cast<quint32>(L.GetAsInteger(QLatin1StringView(Key)));
}

} // namespace

// Holds one report on a mail in delivery: its text, the full size and the amount delivered so far.
// Progress() turns the last two into a percentage.
MDeliverMail::MDeliverMail(IQxMsgHandler* From, const TVevodavevMsg& APIMsg) : TMsgToQxAgent(From, &APIMsg)
{
    // Mail messages stay out of the log unconditionally, whereas MDeliverChatEntry lets the user
    // view decide.
    SetNoLog(true);
    const TKeyValueList& h = Head(APIMsg);
    FContactID = UInt(h, "contactId");
    FSize = UInt(h, "size");
    FSoFar = UInt(h, "soFar");
    // The text is kept in its byte form, one character per ANSI byte, so its length counts bytes
    // and not the characters of the original text.
    FText = ToServerByteText(h.GetAsLiteral(QStringLiteral("text")));
}

// Percentage in pure integer arithmetic, rounded to the nearest whole number with halves going to
// the even neighbour, and held within 0 to 100.
int MDeliverMail::ProgressOf(quint32 SoFar, quint32 Size)
{
    // A mail of size 0 counts as complete, and the test keeps the division below from dividing by
    // zero.
    if (Size == 0)
        return 100;
    // Widened before the multiplication: in 32 bits the product would overflow once SoFar reaches
    // 42949673.
    const std::uint64_t num = std::uint64_t(SoFar) * 100;
    std::uint64_t q = num / Size;
    const std::uint64_t r2 = (num % Size) * 2;
    // Doubling the remainder compares it with one half without fractions. 1 of 8 gives q 12,
    // remainder 4, doubled 8: a tie, and 12 is even, so it stays 12. 3 of 8 gives 37 with the same
    // tie, and 37 is odd, so it becomes 38.
    if (r2 > Size || (r2 == Size && (q & 1) != 0))
        ++q;
    // SoFar may exceed Size: 300 of 200 gives q 150, which is reported as 100.
    return q > 100 ? 100 : static_cast<int>(q);
}

int MDeliverMail::Progress() const
{
    return ProgressOf(FSoFar, FSize);
}

// Turns the items after the head into chat entries, kept in arrival order because the list is
// unsorted.
MDeliverChatEntry::MDeliverChatEntry(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TMsgToQxAgent(From, &APIMsg), FEntryList(NewOwningList(false))
{
    // The entries may be logged only if IsLogSensitive is on in the view. It is read once, at
    // construction.
    SetNoLog(!CurrentAgentUserView()->IsLogSensitive());
    FContactID = UInt(Head(APIMsg), "contactId");
    // Head has thrown by now if the message has no data, so the pointer can be dereferenced here.
    const TMetaList& data = *APIMsg.Data();
    // Item 0 is the head, so entries start at 1. Each one is a nested list whose first element
    // holds the fields of the entry.
    for (int i = 1; i < data.Count(); ++i)
        AddOwned(*FEntryList, std::make_unique<TChatEntry>(*data.GetAsMetaList(i)->GetAsKeyValueList(0)));
}

MDeliverChatPenStatus::MDeliverChatPenStatus(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TMsgToQxAgent(From, &APIMsg)
{
    const TKeyValueList& h = Head(APIMsg);
    FContactID = UInt(h, "contactId");
    // Only the identifier "on" means typing; any other status reads as not typing.
    FIsTyping = h.GetAsIdentifier(QStringLiteral("status")) == QLatin1StringView("on");
}

namespace {

// Data belongs either to a contact or to a free id. A contactId other than 0 wins, and Id then
// holds the same number as text, for instance 42 and "42"; otherwise ContactId is 0 and Id comes
// from the "id" literal. Callers can therefore work with Id alone in both cases.
void ReadDataId(const TKeyValueList& H, int& ContactId, QString& Id)
{
    ContactId = H.AsIntDef(QStringLiteral("contactId"), 0);
    Id = ContactId != 0 ? H.GetAsString(QStringLiteral("contactId")) : H.GetAsLiteral(QStringLiteral("id"));
}

} // namespace

// Server form of a data delivery. The text is taken as sent, without the byte conversion that
// MDeliverMail applies.
MDeliverDataSrv::MDeliverDataSrv(IQxMsgHandler* From, const TVevodavevMsg& APIMsg) : TMsgToQxAgent(From, &APIMsg)
{
    const TKeyValueList& h = Head(APIMsg);
    ReadDataId(h, FContactId, FId);
    FSize = h.GetAsInteger(QStringLiteral("size"));
    FSoFar = h.GetAsInteger(QStringLiteral("soFar"));
    FText = h.GetAsLiteral(QStringLiteral("text"));
    FDataName = h.GetAsIdentifier(QStringLiteral("dataName"));
}

// Builds a delivery locally, with no server message behind it. Size and amount so far are both the
// text length, so it looks like a transfer that has arrived in full.
MDeliverDataSrv::MDeliverDataSrv(IQxMsgHandler* From, const QString& Text, const QString& DataName, const QString& Id)
    : TMsgToQxAgent(From, nullptr),
      FId(Id),
      FSize(static_cast<int>(Text.size())),
      FSoFar(static_cast<int>(Text.size())),
      FText(Text),
      FDataName(DataName)
{
}

MGetDataSrv::MGetDataSrv(IQxMsgHandler* From, const TVevodavevMsg& APIMsg) : TMsgToQxAgent(From, &APIMsg)
{
    const TKeyValueList& h = Head(APIMsg);
    ReadDataId(h, FContactId, FId);
    FDataName = h.GetAsIdentifier(QStringLiteral("dataName"));
    const QString mode = h.GetAsIdentifier(QStringLiteral("mode"));
    // Any mode other than "clear" and "cancel", an empty one included, is treated as a request to
    // continue.
    FMode = mode == QLatin1StringView("clear") ? dmClear : mode == QLatin1StringView("cancel") ? dmCancel : dmContinue;
}

// A request made locally has no mode to read and is fixed to dmClear.
MGetDataSrv::MGetDataSrv(IQxMsgHandler* From, const QString& DataName, const QString& Id)
    : TMsgToQxAgent(From, nullptr), FId(Id), FDataName(DataName), FMode(dmClear)
{
}

// Turns item 1, a list of closed mails, into objects that carry the contact id as text and the
// status. The list is sorted by display text, and entries with equal text are all kept.
MDeleteEmailsStatus::MDeleteEmailsStatus(const TVevodavevMsg& APIMsg) : FClosedEmails(NewOwningList(true))
{
    const TMetaList& closed = *APIMsg.Data()->GetAsMetaList(1);
    for (int i = 0; i < closed.Count(); ++i) {
        const TKeyValueList& e = *closed.GetAsKeyValueList(i);
        const QString status = e.GetAsIdentifier(QStringLiteral("status"));
        // The agent name is read only for the status "agent"; with another status the object gets
        // an empty name.
        const QString agent = status == QLatin1StringView("agent") ? e.GetAsLiteral(QStringLiteral("agentName")) : QString();
        AddOwned(*FClosedEmails, std::make_unique<TQxObject>(agent, QString::number(e.GetAsInteger(QStringLiteral("contactId"))),
                                                             nullptr, status, true));
    }
}

// ---- persons ----------------------------------------------------------------------------------

TPersonMessage::TPersonMessage(IQxMsgHandler* From, const TVevodavevMsg& APIMsg, bool Sorted)
    : TMsgToQxAgent(From, &APIMsg), FPersonList(NewOwningList(Sorted)), FSorted(Sorted)
{
}

// Takes over the person. Its place follows the Sorted flag given at construction: by display text,
// or at the end.
void TPersonMessage::AddPerson(std::unique_ptr<TPerson> Person)
{
    AddOwned(*FPersonList, std::move(Person));
}

// Hands the list and its persons to the caller and leaves a new empty list with the same sorting
// behind. A second call therefore returns an empty list and not null, and AddPerson keeps working
// afterwards.
std::unique_ptr<TQxObjectList> TPersonMessage::ExtractPersons()
{
    return std::exchange(FPersonList, NewOwningList(FSorted));
}

// Reads one part of a search answer. The persons are created from the items after the head,
// adjusted for a UC directory, filtered for the agent's own entry and then added in arrival order.
MSearchResult::MSearchResult(IQxMsgHandler* From, const TVevodavevMsg& APIMsg) : TPersonMessage(From, APIMsg, false)
{
    const TKeyValueList& h = Head(APIMsg);
    FSearchId = UInt(h, "searchId");
    FResultComplete = h.GetAsBool(QStringLiteral("resultComplete"));
    FLastPart = h.GetAsBool(QStringLiteral("lastPart"));
    FSource = PersonSourceFromName(h.GetAsIdentifier(QStringLiteral("source")));
    FUcDirectoryName = h.GetAsString(QStringLiteral("ucDirectoryName"));
    FResultCode = h.GetAsInteger(QStringLiteral("resultCode"));

    // One view for the whole message, whatever the GUI thread publishes meanwhile.
    const TAgentUserViewPtr view = CurrentAgentUserView();
    const bool uc = !FUcDirectoryName.isEmpty();
    // The GUI name is asked for only if the view knows the directory. With an unknown name the
    // persons keep the directory that CreatePerson gave them.
    const bool ucKnown = uc && view->HasUcDirectory(FUcDirectoryName);
    const QString ucGuiName = ucKnown ? view->UcDirectoryGuiName(FUcDirectoryName) : QString();
    const TMetaList& data = *APIMsg.Data();
    for (int i = 1; i < data.Count(); ++i) {
        auto person = CreatePerson(FSource, *data.GetAsKeyValueList(i), *view);
        if (uc) {
            // Must come before the own-entry test below: that test needs a non-empty user name, so
            // a person whose mapped name is cleared here is not taken for the agent.
            person->SetMappedAgentName(QString());
            if (ucKnown)
                person->SetDirectory(ucGuiName);
        }
        // The agent's own entry is left out; without a logged-in user there is none.
        if (!view->UserName.isEmpty() && person->MappedAgentName() == view->UserName)
            continue;
        // Ownership moves to the list only here; a person skipped above is freed by its
        // unique_ptr.
        AddPerson(std::move(person));
    }
}

// Reads presence items much as MSearchResult does, but the agent's own entry stays in, and the
// directory name is only stored and not applied to the persons.
MUserPresence::MUserPresence(IQxMsgHandler* From, const TVevodavevMsg& APIMsg) : TPersonMessage(From, APIMsg, false)
{
    const TKeyValueList& h = Head(APIMsg);
    FLastPart = h.GetAsBool(QStringLiteral("lastPart"));
    FSource = PersonSourceFromName(h.GetAsIdentifier(QStringLiteral("source")));
    FResultCode = h.GetAsInteger(QStringLiteral("resultCode"));
    FUcDirectoryName = h.GetAsString(QStringLiteral("ucDirectoryName"));
    const TAgentUserViewPtr view = CurrentAgentUserView();
    const TMetaList& data = *APIMsg.Data();
    for (int i = 1; i < data.Count(); ++i)
        AddPerson(CreatePerson(FSource, *data.GetAsKeyValueList(i), *view));
}

// Unlike the other person messages here, this one sorts its persons by display text.
MExtendedUserInfo::MExtendedUserInfo(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TPersonMessage(From, APIMsg, true)
{
    const TKeyValueList& h = Head(APIMsg);
    FLastPart = h.GetAsBool(QStringLiteral("lastPart"));
    FSourceType = h.GetAsIdentifier(QStringLiteral("source"));
    FResultCode = h.GetAsInteger(QStringLiteral("resultCode"));
    // The source is kept as sent in FSourceType; the enum value is needed only to create the
    // persons.
    const TPersonDataSource source = PersonSourceFromName(FSourceType);
    const TAgentUserViewPtr view = CurrentAgentUserView();
    const TMetaList& data = *APIMsg.Data();
    for (int i = 1; i < data.Count(); ++i)
        AddPerson(CreatePerson(source, *data.GetAsKeyValueList(i), *view));
}

// Each item names its own source, so one message can mix several sources. Items without a usable
// key and repeated items are dropped.
MLineStatus::MLineStatus(IQxMsgHandler* From, const TVevodavevMsg& APIMsg) : TPersonMessage(From, APIMsg, false)
{
    const TAgentUserViewPtr view = CurrentAgentUserView();
    std::set<std::pair<int, QString>> seen;
    const TMetaList& data = *APIMsg.Data();
    for (int i = 1; i < data.Count(); ++i) {
        const TKeyValueList& item = *data.GetAsKeyValueList(i);
        // Source and record id together form the key for the duplicate test, so an item that lacks
        // either one is skipped.
        if (item.GetAsString(QStringLiteral("source")).isEmpty() || item.GetAsString(QStringLiteral("recordId")).isEmpty())
            continue;
        const TPersonDataSource source = PersonSourceFromName(item.GetAsIdentifier(QStringLiteral("source")));
        const QString recordId = item.GetAsLiteral(QStringLiteral("recordId"));
        // The second member of emplace's result is false if the pair was already there, so the
        // first item wins: two items of one source with recordId "17" give one person.
        if (!seen.emplace(static_cast<int>(source), recordId).second)
            continue;
        auto person = CreatePerson(source, item, *view);
        const QString uc = item.GetAsString(QStringLiteral("ucDirectoryName"));
        // Only these two sources get a directory, and only one the view knows. The name itself is
        // set, not the GUI name as in MSearchResult.
        if ((source == dsMarvin || source == dsTelepo) && view->HasUcDirectory(uc))
            person->SetDirectory(uc);
        AddPerson(std::move(person));
    }
}

// Turns each item after the head into a generic object holding availability, presence id and
// description, in the order sent.
MucPresenceTypes::MucPresenceTypes(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TMsgToQxAgent(From, &APIMsg), FPresenceTypesList(NewOwningList(false))
{
    const TKeyValueList& h = Head(APIMsg);
    FSource = PersonSourceFromName(h.GetAsIdentifier(QStringLiteral("source")));
    FUcDirectoryName = h.GetAsString(QStringLiteral("ucDirectoryName"));
    const TMetaList& data = *APIMsg.Data();
    for (int i = 1; i < data.Count(); ++i) {
        const TKeyValueList& t = *data.GetAsKeyValueList(i);
        AddOwned(*FPresenceTypesList,
                 std::make_unique<TQxObject>(t.GetAsString(QStringLiteral("available")),
                                             t.GetAsString(QStringLiteral("casPresenceId")), nullptr,
                                             t.GetAsString(QStringLiteral("casPresenceGuiDesc")), true));
    }
}

// Gives the list away and puts an empty one in its place, so the member stays non-null.
std::unique_ptr<TQxObjectList> MucPresenceTypes::ExtractPresenceTypes()
{
    return std::exchange(FPresenceTypesList, NewOwningList(false));
}

// Collects the planned activities of one record. One view serves the whole loop, so the mapped
// names and the attendance system come from the same snapshot.
MFutureActivities::MFutureActivities(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TMsgToQxAgent(From, &APIMsg), FFutureActivitiesList(NewOwningList(false))
{
    const TKeyValueList& h = Head(APIMsg);
    FRecordId = h.GetAsString(QStringLiteral("recordId"));
    FSource = h.GetAsString(QStringLiteral("source"));
    FResultCode = h.GetAsInteger(QStringLiteral("resultCode"));
    FCalendarSyncStatus = h.GetAsString(QStringLiteral("calendarSyncStatus"));
    FUcDirectoryName = h.GetAsString(QStringLiteral("ucDirectoryName"));
    const TAgentUserViewPtr view = CurrentAgentUserView();
    const TMetaList& data = *APIMsg.Data();
    for (int i = 1; i < data.Count(); ++i) {
        const TKeyValueList& a = *data.GetAsKeyValueList(i);
        QString guiDesc = a.GetAsString(QStringLiteral("presenceGuiDesc"));
        const QString casId = a.GetAsString(QStringLiteral("casPresenceId"));
        // For source "cmg" the view may have its own name for the presence id, depending on
        // whether the activity is forwarded. If the view has none, the description sent by the
        // server stays.
        if (FSource == QLatin1StringView("cmg") && !casId.isEmpty()) {
            const QString mapped = view->MappedGuiName(casId, a.GetAsBool(QStringLiteral("forwarded")));
            if (!mapped.isEmpty())
                guiDesc = mapped;
        }
        AddOwned(*FFutureActivitiesList,
                 std::make_unique<TUcFutureActivity>(
                     a.GetAsString(QStringLiteral("activityId")), guiDesc, a.GetAsString(QStringLiteral("presenceComment")),
                     LiteralOrEmpty(a, QStringLiteral("presenceStartTime")),
                     LiteralOrEmpty(a, QStringLiteral("presenceStopTime")), a.GetAsBool(QStringLiteral("forwarded")),
                     a.GetAsBool(QStringLiteral("modifiable")), a.GetAsBool(QStringLiteral("recurring")),
                     view->AttendanceSystem));
    }
}

// The user, source and directory fields of the head are passed into each operator message, so they
// must be read before the loop.
MOperatorMessages::MOperatorMessages(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TMsgToQxAgent(From, &APIMsg), FOperatorMessageList(NewOwningList(false))
{
    const TKeyValueList& h = Head(APIMsg);
    FUserId = h.GetAsString(QStringLiteral("userId"));
    FSourceType = h.GetAsString(QStringLiteral("sourceType"));
    FResultCode = h.GetAsInteger(QStringLiteral("resultCode"));
    FUserSource = h.GetAsString(QStringLiteral("userSource"));
    FUcDirectoryName = h.GetAsString(QStringLiteral("ucDirectoryName"));
    const TMetaList& data = *APIMsg.Data();
    for (int i = 1; i < data.Count(); ++i) {
        const TKeyValueList& m = *data.GetAsKeyValueList(i);
        AddOwned(*FOperatorMessageList,
                 std::make_unique<TOperatorMessage>(
                     FUserId, FUserSource, m.GetAsString(QStringLiteral("messageId")), FSourceType,
                     m.GetAsString(QStringLiteral("messageText")), LiteralOrEmpty(m, QStringLiteral("stopTime")),
                     LiteralOrEmpty(m, QStringLiteral("lastChangedTime")),
                     m.GetAsString(QStringLiteral("lastChangingAgentName")), FUcDirectoryName));
    }
}

// The caller becomes the owner; an empty unsorted list takes the place of the one handed out.
std::unique_ptr<TQxObjectList> MOperatorMessages::ExtractOperatorMessages()
{
    return std::exchange(FOperatorMessageList, NewOwningList(false));
}

// The layout is fixed here: the head, then the output parameters as item 1 and the result rows as
// item 2.
MSpResult::MSpResult(const TVevodavevMsg& APIMsg)
{
    const TKeyValueList& h = Head(APIMsg);
    FSPName = h.GetAsString(QStringLiteral("name"));
    FFunctionName = h.GetAsString(QStringLiteral("functionName"));
    FRequestId = h.GetAsString(QStringLiteral("requestId"));
    FTransactionId = h.GetAsString(QStringLiteral("transactionId"));
    FLastPart = h.GetAsBool(QStringLiteral("lastPart"));
    FResultComplete = h.GetAsBool(QStringLiteral("resultComplete"));
    FResultCode = h.GetAsInteger(QStringLiteral("resultCode"));
    FErrorText = h.GetAsString(QStringLiteral("errorText"));
    const TMetaList& data = *APIMsg.Data();
    // Parameters and rows are copied because the originals belong to APIMsg, while this result
    // owns what it holds.
    FOutParams = TKeyValueList::CreateCopy(*data.GetAsKeyValueList(1));
    const TMetaList& rows = *data.GetAsMetaList(2);
    // The new list takes over the identifier of the original, and each row keeps its index.
    auto set = std::make_unique<TMetaList>(rows.Identifier());
    for (int i = 0; i < rows.Count(); ++i)
        set->SetAsKeyValueList(i, TKeyValueList::CreateCopy(*rows.GetAsKeyValueList(i)));
    FDataSet = std::move(set);
}

// A word that passed the check leaves the object at its defaults. Otherwise the word is stored,
// with the suggestions if there are some.
MSpellCheckResult::MSpellCheckResult(const TVevodavevMsg& APIMsg)
{
    const TKeyValueList& h = Head(APIMsg);
    if (h.GetAsBool(QStringLiteral("result")))
        return;
    FWord = h.GetAsLiteral(QStringLiteral("word"));
    const TMetaList& data = *APIMsg.Data();
    if (data.Count() <= 1)
        return;
    const TValueList& words = *data.GetAsValueList(1);
    // No item 1 and an empty item 1 end alike: FSuggestions stays unset, so a list that is set has
    // at least one word.
    if (words.Count() == 0)
        return;
    auto list = std::make_unique<TStringList>();
    // Sorting is off and repeats are accepted, so the suggestions keep the order and number in
    // which they were sent.
    list->SetSorted(false);
    list->SetDuplicates(dupAccept);
    for (int i = 0; i < words.Count(); ++i)
        list->Add(words.GetAsLiteral(i));
    FSuggestions = std::move(list);
}
