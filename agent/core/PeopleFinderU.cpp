/*
 * Sends people searches to the server and hands their replies back to the enquirer, and searches
 * the inquiry queues locally. A people search takes a new id, registers the enquirer under it,
 * then builds and sends the request; DispatchReply later finds the enquirer by that id. Each
 * enquirer has one pending search, so a new one replaces the old. A queue search filters the
 * candidate queues and calls the same kind of reply handler before it returns.
 */
#include "agent/core/PeopleFinderU.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/DomainU.h"

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/SysUtilsU.h"

#include <algorithm>

QString MatchTypeText(TMatchType Type)
{
    switch (Type) {
    case mtContains: return QStringLiteral("contains");
    case mtBegins: return QStringLiteral("beginsWith");
    case mtEnds: return QStringLiteral("endsWith");
    case mtEquals: return QStringLiteral("equals");
    case mtIn: return QStringLiteral("in");
    }
    // Reached only by a value outside the enum. The switch has no default label, so a compiler can
    // warn when a new enumerator is left out.
    return QString();
}

QString LogicOpText(TLogicOp Op)
{
    switch (Op) {
    case opOr: return QStringLiteral("or");
    case opAnd: return QStringLiteral("and");
    case opNot: return QStringLiteral("not");
    case opXor: return QStringLiteral("xor");
    }
    return QString();
}

QString PQSubsetText(TPQSubset Subset)
{
    switch (Subset) {
    case pqsNone: break;
    case pqsCall: return QStringLiteral("call");
    case pqsCallInq: return QStringLiteral("call_inq");
    case pqsMail: return QStringLiteral("email");
    case pqsChat: return QStringLiteral("chat");
    }
    return QString();
}

TPeopleFinder::TPeopleFinder(TSendFunc Send, std::function<QString()> UserName,
                             std::function<QString()> AttendanceSystem)
    : FSend(std::move(Send)), FUserName(std::move(UserName)), FAttendanceSystem(std::move(AttendanceSystem))
{
}

TPeopleFinder::~TPeopleFinder() = default;

void TPeopleFinder::AddPhoneBook(int PhoneBook)
{
    // A number already present is not added again. The list goes out with every people search
    // until ClearPhoneBooks empties it.
    if (std::find(FPhoneBooks.begin(), FPhoneBooks.end(), PhoneBook) == FPhoneBooks.end())
        FPhoneBooks.push_back(PhoneBook);
}

std::unique_ptr<TMetaList> TPeopleFinder::CreateQuery(TDirectoryFieldID Field, const QString& Value,
                                                      TMatchType MatchType)
{
    return CreateQuery(DirectoryFieldKey(Field), Value, MatchType);
}

std::unique_ptr<TMetaList> TPeopleFinder::CreateQuery(const QString& Name, const QString& Value, TMatchType MatchType)
{
    auto q = std::make_unique<TMetaList>();
    AddToQuery(*q, Name, Value, MatchType, false);
    return q;
}

void TPeopleFinder::AddToQuery(TMetaList& Query, const QString& Name, const QString& Value, TMatchType MatchType,
                               bool Phonetic)
{
    // TQueueFinder::Find reads conditions back by these same three keys, so a renamed key must
    // change there too.
    auto c = std::make_unique<TKeyValueList>();
    c->SetAsIdentifier(QStringLiteral("searchOption"), MatchTypeText(MatchType));
    c->SetAsLiteral(QStringLiteral("field"), Name);
    c->SetAsLiteral(QStringLiteral("text"), Value);
    // The key is left out for an ordinary search rather than sent as false.
    if (Phonetic)
        c->SetAsBool(QStringLiteral("phoneticSearch"), true);
    Query.SetAsKeyValueList(Query.Count(), std::move(c));
}

// Reuses the enquirer's holder if there is one, which makes its earlier search unreachable: if "a"
// waits for id 4 and searches again as id 5, a late reply to 4 matches no holder and is dropped.
// The returned index holds only until FQueries next changes.
std::size_t TPeopleFinder::Register(const QString& Sender, TPersonQueryReplyEvent ReplyHandler, std::uint32_t Id)
{
    for (std::size_t i = FQueries.size(); i-- > 0;)
        if (FQueries[i]->FEnquirer == Sender) {
            FQueries[i]->FReplyHandler = std::move(ReplyHandler);
            FQueries[i]->FQueryID = Id;
            return i;
        }
    FQueries.push_back(std::make_unique<TSearchInfoHolder>(Sender, std::move(ReplyHandler), Id));
    return FQueries.size() - 1;
}

// Build runs inside the try block, so a request that cannot be built drops the holder just as a
// failed send does. The exception goes on to the caller, who gets no query id.
void TPeopleFinder::SendOrDrop(std::size_t Index, const std::function<std::unique_ptr<TQxMessage>()>& Build)
{
    try {
        FSend(Build());
    } catch (...) {
        FQueries.erase(FQueries.begin() + static_cast<std::ptrdiff_t>(Index));
        throw;
    }
}

std::uint32_t TPeopleFinder::Find(const QString& Sender, TPersonQueryReplyEvent ReplyHandler,
                                  std::unique_ptr<TMetaList> Fields, TLogicOp LogOp, const QStringList& ReturnFields,
                                  const QString& Source, const QString& Directory, const QString& UcDirectoryName,
                                  const QString& UcDirectoryAccessId, const QString& UniqueField,
                                  const QString& SubArea, const QString& Queue, const QString& Group,
                                  const QString& Skill, TPQSubset PQSubset, bool IncludeUnregAgents, bool OnlyReady,
                                  bool InquirableSubset)
{
    // The id is used up even when the search fails, so a later search does not take it over.
    const std::uint32_t id = FNextQuery++;
    // Registered before the send, so that the holder is already in place when a reply arrives.
    const std::size_t at = Register(Sender, std::move(ReplyHandler), id);
    SendOrDrop(at, [&]() -> std::unique_ptr<TQxMessage> {
        // Fields is moved into the message, so this builder can run only once.
        return std::make_unique<MSearchUserInfo>(
            std::move(Fields), Skill, FUserName ? FUserName() : QString(), Queue, FPhoneBooks, ReturnFields,
            LogicOpText(LogOp), IncludeUnregAgents, OnlyReady, SubArea, Group, static_cast<int>(id), Source,
            InquirableSubset, PQSubsetText(PQSubset), UniqueField, Directory, UcDirectoryName, UcDirectoryAccessId);
    });
    return id;
}

std::uint32_t TPeopleFinder::FindMultiText(const QString& Sender, TPersonQueryReplyEvent ReplyHandler,
                                           const QString& SearchText, const QString& Source,
                                           const QString& UcDirectoryName, bool Phonetic, const QString& SubArea,
                                           const QString& Queue, const QString& Group, const QString& Skill,
                                           TPQSubset PQSubset, bool IncludeUnregAgents, bool OnlyReady,
                                           bool InquirableSubset)
{
    const std::uint32_t id = FNextQuery++;
    const std::size_t at = Register(Sender, std::move(ReplyHandler), id);
    SendOrDrop(at, [&]() -> std::unique_ptr<TQxMessage> {
        return std::make_unique<MSearchUserInfoMultiText>(
            static_cast<int>(id), FUserName ? FUserName() : QString(), SubArea, Group, Skill, Queue,
            IncludeUnregAgents, OnlyReady, InquirableSubset, PQSubsetText(PQSubset), Source, UcDirectoryName,
            SearchText, FPhoneBooks, Phonetic);
    });
    return id;
}

std::uint32_t TPeopleFinder::FindEmailAddresses(const QString& Sender, TPersonQueryReplyEvent ReplyHandler,
                                                const QString& Text)
{
    if (Text.isEmpty())
        return 0;
    const QString att = FAttendanceSystem ? FAttendanceSystem() : QString();
    // The attendance system decides the source: "cmg" and "telepo" give "Ixo", another name or
    // none gives an empty source.
    const QString source = att == QLatin1StringView("cmg") || att == QLatin1StringView("telepo")
                               ? QStringLiteral("Ixo")
                               : QString();
    return Find(Sender, std::move(ReplyHandler), CreateQuery(fiEmail, Text, mtBegins), opAnd,
                {QStringLiteral("mail")}, source, QString(), QStringLiteral("mail"), QString(), QString(), QString(),
                QString(), QString(), QString(), pqsNone, true, true, false);
}

// Nothing is sent to the server. Removing the holder is enough, since DispatchReply then finds no
// match for the id.
void TPeopleFinder::CancelSearch(const QString& Sender)
{
    std::erase_if(FQueries, [&](const auto& h) { return h->FEnquirer == Sender; });
}

// Final is passed on but not acted on: the holder stays registered even after the last part, until
// the enquirer searches again, cancels, or a send fails.
void TPeopleFinder::DispatchReply(std::uint32_t QueryID, TQxObjectList& Reply, TPersonDataSource Source,
                                  const QString& UcDirectoryName, bool Complete, bool Final, int ResultCode)
{
    for (const auto& h : FQueries)
        if (h->FQueryID == QueryID) {
            // A copy: the enquirer may start its next search from inside the reply.
            const TPersonQueryReplyEvent handler = h->FReplyHandler;
            const QString enquirer = h->FEnquirer;
            if (handler)
                handler(enquirer, Reply, Source, UcDirectoryName, Complete, Final, ResultCode);
            // The loop must end here. The handler may have added or removed holders, which can
            // leave both the loop's iterators and h dangling.
            return;
        }
}

// ---- queues ----------------------------------------------------------------------------------

namespace {

// Compares without regard to case or outer blanks. An empty text matches every target for
// "contains", "beginsWith" and "endsWith", but only an empty target for "equals". Another option,
// "in" included, matches nothing.
bool Holds(const QString& Option, const QString& Text, const QString& Target)
{
    const QString t = Trim(Text).toLower();
    const QString target = Trim(Target).toLower();
    if (Option == QLatin1StringView("contains"))
        return target.contains(t);
    if (Option == QLatin1StringView("beginsWith"))
        return target.startsWith(t);
    if (Option == QLatin1StringView("endsWith"))
        return target.endsWith(t);
    if (Option == QLatin1StringView("equals"))
        return target == t;
    return false;
}

struct TCondition {
    QString Option, Field, Text;
};

// Words at blanks and control characters; double quotes group.
QStringList SplitWords(const QString& Text)
{
    QStringList out;
    QString cur;
    // The flag any records that a quote was seen in the current word, so that a pair of quotes
    // with nothing between them still yields an empty word.
    bool quoted = false, any = false;
    for (const QChar c : Text) {
        // A quote is dropped from the text and does not end a word: ab"c d" gives the single word
        // abc d. A quote that is never closed groups everything up to the end.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (!quoted && c.unicode() <= 32) {
            if (any || !cur.isEmpty())
                out << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    // The last word has no blank after it, so it is added here.
    if (any || !cur.isEmpty())
        out << cur;
    return out;
}

} // namespace

std::vector<const TDomain*> TQueueFinder::Candidates() const
{
    std::vector<const TDomain*> out;
    if (!FQueues)
        return out;
    // Null entries are skipped, as are queues that are not static, not shown at inquiry, or only
    // "incoming". The pointers stay the queue source's and are used only during the search.
    for (const TDomain* d : FQueues())
        if (d && d->DynamicType() == ddtStatic && d->ShowAtInquiry() && d->Direction() != QLatin1StringView("incoming"))
            out.push_back(d);
    return out;
}

void TQueueFinder::Reply(const QString& Sender, const TPersonQueryReplyEvent& ReplyHandler,
                         const std::vector<const TDomain*>& Found) const
{
    // An empty result is reported too, so the enquirer learns that the search is over. The list
    // lives only until this method returns; a handler must copy or take out the persons it wants
    // to keep.
    auto list = std::make_unique<TQxObjectList>();
    list->SetOwnsObjects(true);
    for (const TDomain* d : Found) {
        auto* p = new TQxDomainPerson(d->DBName(), d->GuiName(), d->InquiryInfoText());
        list->AddObject(p->DBName(), p);
    }
    // The receiver owns the list: it is handed over whole, the handler keeps what it wants.
    if (ReplyHandler)
        ReplyHandler(Sender, *list, dsDomain, QString(), true, true, 0);
}

// The number of conditions selects the kind of match. Two are read as a name search, with "sn"
// tested against the inquiry text and "givenName" against the GUI name, and both must hold. Three
// or more are read as one text looked for in several fields. With fewer than two the reply is an
// empty list.
void TQueueFinder::Find(const QString& Sender, const TPersonQueryReplyEvent& ReplyHandler,
                        const TMetaList& Fields) const
{
    std::vector<TCondition> conds;
    for (int i = 0; i < Fields.Count(); ++i)
        if (const TKeyValueList* c = Fields.GetAsKeyValueList(i))
            conds.push_back({c->GetAsString(QStringLiteral("searchOption")), c->GetAsString(QStringLiteral("field")),
                             c->GetAsString(QStringLiteral("text"))});
    std::vector<const TDomain*> found;
    const auto candidates = Candidates();
    if (conds.size() == 2) {
        const TCondition* sn = nullptr;
        const TCondition* given = nullptr;
        for (const auto& c : conds) {
            if (c.Field == QLatin1StringView("sn"))
                sn = &c;
            else if (c.Field == QLatin1StringView("givenName"))
                given = &c;
        }
        // Both fields must be present. Two conditions on "sn" leave given null, and nothing is
        // found.
        if (sn && given)
            for (const TDomain* d : candidates)
                if (Holds(sn->Option, sn->Text, d->InquiryInfoText()) && Holds(given->Option, given->Text, d->GuiName()))
                    found.push_back(d);
    } else if (conds.size() >= 3) {
        // Differing texts find nothing. When they agree, the first condition's option and text
        // stand for all, the field names are ignored, and a hit in either the inquiry text or the
        // GUI name is enough.
        const bool sameText = std::all_of(conds.begin(), conds.end(),
                                          [&](const TCondition& c) { return c.Text == conds.front().Text; });
        if (sameText)
            for (const TDomain* d : candidates) {
                const TCondition& c = conds.front();
                if (Holds(c.Option, c.Text, d->InquiryInfoText()) || Holds(c.Option, c.Text, d->GuiName()))
                    found.push_back(d);
            }
    }
    Reply(Sender, ReplyHandler, found);
}

// Every search word must begin some word of the queue's GUI name or inquiry text, in any order.
// For example, "no sal" finds a queue named "Sales" with the inquiry text "North", while "ales"
// does not. A search text without words finds nothing.
void TQueueFinder::FindMultiText(const QString& Sender, const TPersonQueryReplyEvent& ReplyHandler,
                                 const QString& SearchText) const
{
    const QStringList words = SplitWords(SearchText);
    std::vector<const TDomain*> found;
    if (!words.isEmpty())
        for (const TDomain* d : Candidates()) {
            // The queue's texts go through the same splitter, so a quoted part of a name counts as
            // one target word and matches only from its start.
            const QStringList targets =
                SplitWords(Trim(d->GuiName()).toLower() + QLatin1Char(' ') + Trim(d->InquiryInfoText()).toLower());
            const bool all = std::all_of(words.begin(), words.end(), [&](const QString& w) {
                const QString word = Trim(w).toLower();
                return std::any_of(targets.begin(), targets.end(),
                                   [&](const QString& t) { return t.startsWith(word); });
            });
            if (all)
                found.push_back(d);
        }
    Reply(Sender, ReplyHandler, found);
}

TPeopleFinder& PeopleFinder()
{
    // The agent is looked up at each send rather than captured, because this static object can
    // exist before the agent does and outlive it. User name and attendance system are likewise
    // read afresh for each search that needs them.
    static TPeopleFinder finder(
        [](std::unique_ptr<TQxMessage> Msg) {
            if (TQxAgent* a = QxAgent())
                a->Send(std::move(Msg));
        },
        [] { return SessionUserName(); }, [] { return CurrentAgentUserView()->AttendanceSystem; });
    return finder;
}

TQueueFinder& QueueFinder()
{
    // Starts without a queue source. Until SetQueueSource is called, each search replies with an
    // empty list.
    static TQueueFinder finder;
    return finder;
}
