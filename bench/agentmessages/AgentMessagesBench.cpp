// The agent's message objects built from a parsed message, against the parser's time for the same
// text in the same run: a state with 20 contacts of 30 contact-data keys each, a directory result
// with 500 agents, and directory results with 500 OCS and 500 "cmg" persons (presences, calendars,
// keywords; the cmg types mapped through the published presence types). Building should take at
// most as long as parsing.
#include "agent/link/AgentMessagesU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/model/AgentUserViewU.h"

#include <benchmark/benchmark.h>

namespace {

// Makes protocol texts in memory and times two stages on each: parsing the text, and constructing
// a message object from a tree that was parsed beforehand. The text makers run before the timing
// loop starts, so string building stays out of the figures. Parse and Build receive the same text
// for each kind of message, which makes the two times of a pair comparable. The "cmg" build also
// needs an agent user view published around it, since that is shared state the message
// constructors can read.
QString StateText()
{
    QString t = QStringLiteral(
        R"({[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=false)~funList=[<acceptIncCall~activateContact~dropCall>]~funData=[(startAutoAnswer=true~extensionTime=30~dialerDomain=dial1)~[<"Sale"~"No sale">]]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~contactList=[)");
    // The separator goes in front of every contact except the first, so the list has no stray "~"
    // at either end. The ids run from 1000 to 1019.
    for (int c = 0; c < 20; ++c) {
        if (c)
            t += QLatin1Char('~');
        t += QStringLiteral("[(contactId=%1~udataChanged=true~contactStatus=active~currentContactsType=incCall~assocType=main)~(")
                 .arg(1000 + c);
        for (int k = 0; k < 30; ++k) {
            if (k)
                t += QLatin1Char('~');
            // Each arg call fills the lowest marker still left, so k is passed twice, for %1 and
            // %2, and c lands in %3. Contact 2 with k = 5 gives key5="value 5 of contact 2".
            t += QStringLiteral("key%1=\"value %2 of contact %3\"").arg(k).arg(k).arg(c);
        }
        t += QStringLiteral(")]");
    }
    // Closes, in this order, contactList, agentGUIState and the outer brace opened by the first
    // literal.
    return t + QStringLiteral("]]}");
}

QString SearchText()
{
    QString t = QStringLiteral(
        R"({[event~ok~"F"]~searchResult=[(unLock=false~searchId=9~resultComplete=true~lastPart=true~source=agent~resultCode=0))");
    // The header group already stands in the list, so every record can start with its own "~" and
    // no first-item test is needed. A single arg call replaces all the %1 markers of a record.
    for (int p = 0; p < 500; ++p)
        t += QStringLiteral(
                 "~(recordId=\"agent%1\"~givenName=\"Given%1\"~sn=\"Sur%1\"~mail=\"a%1@example.com\"~telephoneNumber=\"+46 8 555 %1\""
                 "~workLevel=queue~agentStatus=ready~isRegistered=1~loggedInCallIncPush=1~presenceId=0~guiType=\"full\")")
                 .arg(p);
    return t + QStringLiteral("]}");
}

// 500 persons of Source with presences, three numbers, keywords and (for "ocs") a calendar.
QString PersonsText(const QString& Source)
{
    QString t = QStringLiteral(
                    R"({[event~ok~"F"]~searchResult=[(unLock=false~searchId=9~resultComplete=true~lastPart=true~source=%1~resultCode=0))")
                    .arg(Source);
    // Only the presence part of a record depends on the source; names, numbers and keywords are
    // the same for both.
    const bool ocs = Source == QLatin1StringView("ocs");
    for (int p = 0; p < 500; ++p) {
        // The record is left open here, and the branch below adds its closing parenthesis. Person
        // 12 gets the keywords "k5;sales;support 1", from 12 % 7 and 12 % 11.
        t += QStringLiteral("~(recordId=\"u%1\"~givenName=\"Given%1\"~sn=\"Sur%1\"~mail=\"u%1@example.com\""
                            "~telephoneNumber=\"+46 8 555 %1\"~mobile=\"+46 70 %1;+46 73 %1\"~pager=\"%1\""
                            "~keyword=\"k%2;sales;support %3\"")
                 .arg(p)
                 .arg(p % 7)
                 .arg(p % 11);
        // The "ocs" presenceId cycles through 3000, 6000, 9000, 12000 and 15000, so person 7 gets
        // 9000. The "cmg" one cycles through 0 to 5 and has to stay within the types made by
        // PublishCmgTypes.
        if (ocs)
            t += QStringLiteral("~presenceId=%1~presenceToken=\"in-a-meeting\"~inactiveTimePeriod=\"%2\""
                                "~calendarStateCurrent=\"B,2026-12-15 08:00,60;T,2026-12-16 07:00,30;O,2026-12-17 13:00,60\")")
                     .arg(3000 + (p % 5) * 3000)
                     .arg(p % 120);
        else
            t += QStringLiteral("~presenceId=%1~presenceGuiDesc=\"Away\"~presenceComment=\"Back soon\""
                                "~presenceStopTime=\"20261215 15:00:00\"~forwarded=%2)")
                     .arg(p % 6)
                     .arg(p % 2);
    }
    return t + QStringLiteral("]}");
}

// The presence types a logged-in "cmg" user publishes: each type maps one attendance type.
void PublishCmgTypes()
{
    auto types = std::make_shared<TAttendantMessageList>();
    // The third argument runs from "0" to "5", the same values PersonsText writes as presenceId
    // for "cmg", while the first runs from 1 to 6. Changing the count here means changing p % 6
    // there.
    for (int i = 0; i < 6; ++i)
        types->AddMessage(std::make_unique<TAttendantMessage>(i + 1, QStringLiteral("Type %1").arg(i), QString::number(i),
                                                              i % 2 == 0));
    auto view = std::make_shared<TAgentUserView>();
    view->AttendanceSystem = QStringLiteral("cmg");
    view->AttendantMessages = types;
    PublishAgentUserView(view);
}

void Parse(benchmark::State& S, const QString& Text)
{
    // One parser serves all iterations, so its construction is not timed.
    TParser parser;
    for (auto _ : S)
        benchmark::DoNotOptimize(parser.ParseMessage(Text));
    S.SetBytesProcessed(S.iterations() * Text.size());
}

// Parses once and then constructs a T from the same tree in every iteration. The temporary object
// dies at the end of its statement, so the time covers its destruction as well as its
// construction.
template <class T>
void Build(benchmark::State& S, const QString& Text)
{
    auto parsed = TParser().ParseMessage(Text);
    // SkipWithError only marks the run as failed and does not leave the function, hence the
    // return.
    if (!parsed) {
        S.SkipWithError("the text does not parse");
        return;
    }
    for (auto _ : S) {
        // Decided at compile time: some message classes take the parsed message by pointer, others
        // by reference. The branch not chosen is never instantiated, so T needs only one of the
        // two constructors.
        if constexpr (std::is_constructible_v<T, IQxMsgHandler*, const TVevodavevMsg*>)
            benchmark::DoNotOptimize(std::make_unique<T>(nullptr, parsed.get()));
        else
            benchmark::DoNotOptimize(std::make_unique<T>(nullptr, *parsed));
    }
}

void BM_ParseState(benchmark::State& S) { Parse(S, StateText()); }
void BM_BuildState(benchmark::State& S) { Build<MState>(S, StateText()); }
void BM_ParseSearchResult(benchmark::State& S) { Parse(S, SearchText()); }
void BM_BuildSearchResult(benchmark::State& S) { Build<MSearchResult>(S, SearchText()); }

void BM_ParseOcsPersons(benchmark::State& S) { Parse(S, PersonsText(QStringLiteral("ocs"))); }
void BM_BuildOcsPersons(benchmark::State& S) { Build<MSearchResult>(S, PersonsText(QStringLiteral("ocs"))); }
void BM_ParseCmgPersons(benchmark::State& S) { Parse(S, PersonsText(QStringLiteral("cmg"))); }
void BM_BuildCmgPersons(benchmark::State& S)
{
    // The view has to be in place before the first object is built. The library may call this
    // function several times while it settles the iteration count, so each call publishes the view
    // and withdraws it again, leaving nothing behind for other benchmarks.
    PublishCmgTypes();
    Build<MSearchResult>(S, PersonsText(QStringLiteral("cmg")));
    PublishAgentUserView(nullptr);
}

BENCHMARK(BM_ParseState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseSearchResult)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildSearchResult)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseOcsPersons)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildOcsPersons)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseCmgPersons)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildCmgPersons)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
