// The agent's message objects built from a parsed message, against the parser's time for the same
// text in the same run: a state with 20 contacts of 30 contact-data keys each, and a directory
// result with 500 agents. Building should take at most as long as parsing.
#include "agent/link/AgentMessagesU.h"
#include "agent/link/protocol/ParserU.h"

#include <benchmark/benchmark.h>

namespace {

QString StateText()
{
    QString t = QStringLiteral(
        R"({[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=false)~funList=[<acceptIncCall~activateContact~dropCall>]~funData=[(startAutoAnswer=true~extensionTime=30~dialerDomain=dial1)~[<"Sale"~"No sale">]]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~contactList=[)");
    for (int c = 0; c < 20; ++c) {
        if (c)
            t += QLatin1Char('~');
        t += QStringLiteral("[(contactId=%1~udataChanged=true~contactStatus=active~currentContactsType=incCall~assocType=main)~(")
                 .arg(1000 + c);
        for (int k = 0; k < 30; ++k) {
            if (k)
                t += QLatin1Char('~');
            t += QStringLiteral("key%1=\"value %2 of contact %3\"").arg(k).arg(k).arg(c);
        }
        t += QStringLiteral(")]");
    }
    return t + QStringLiteral("]]}");
}

QString SearchText()
{
    QString t = QStringLiteral(
        R"({[event~ok~"F"]~searchResult=[(unLock=false~searchId=9~resultComplete=true~lastPart=true~source=agent~resultCode=0))");
    for (int p = 0; p < 500; ++p)
        t += QStringLiteral(
                 "~(recordId=\"agent%1\"~givenName=\"Given%1\"~sn=\"Sur%1\"~mail=\"a%1@example.com\"~telephoneNumber=\"+46 8 555 %1\""
                 "~workLevel=queue~agentStatus=ready~isRegistered=1~loggedInCallIncPush=1~presenceId=0~guiType=\"full\")")
                 .arg(p);
    return t + QStringLiteral("]}");
}

void Parse(benchmark::State& S, const QString& Text)
{
    TParser parser;
    for (auto _ : S)
        benchmark::DoNotOptimize(parser.ParseMessage(Text));
    S.SetBytesProcessed(S.iterations() * Text.size());
}

template <class T>
void Build(benchmark::State& S, const QString& Text)
{
    auto parsed = TParser().ParseMessage(Text);
    if (!parsed) {
        S.SkipWithError("the text does not parse");
        return;
    }
    for (auto _ : S) {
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

BENCHMARK(BM_ParseState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseSearchResult)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildSearchResult)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
