// A rule pop as the pop object makes it (Reset, AddObject twice, AddCode, Run) for three rules
// written in both languages: string clean-up, a 10,000-turn loop, and 100 calls of the
// parameter objects. The VBScript figures are held against their JScript twins.
#include "platform/script/ScriptControl.h"
#include "platform/script/objects/ScriptObjects.h"
#include "screen-pop/UnitScriptParams.h"
#include "screen-pop/UnitSessionParams.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

// One rule in both languages. The two texts must do the same work, since each VBScript time is
// compared with its JScript twin.
struct TRule {
    const char* Vb;
    const char* Js;
};

// The order is fixed by RuleNames and the index range given to ArgsProduct. With the phone set
// below, the first rule goes from "+46 (0)8-123 45 67" to "+4681234567", then to "004681234567".
// The second sums 1428 full cycles of 21 plus 1+2+3+4, so t ends at 29998. The third makes two
// calls in each of 50 turns, hence 100.
const TRule Rules[] = {
    {R"R(Function Vistrel()
  Dim s
  s = Params.ParamByName("phone")
  s = Replace(Replace(Replace(s, " ", ""), "-", ""), "(0)", "")
  If Left(s, 1) = "+" Then s = "00" & Mid(s, 2)
  SessionParams.SetParamByName "clean", UCase(Trim(s))
End Function
)R",
     R"R(function Vistrel() {
  var s = Params.ParamByName("phone");
  s = s.split(" ").join("").split("-").join("").split("(0)").join("");
  if (s.substr(0, 1) == "+") s = "00" + s.substr(1);
  SessionParams.SetParamByName("clean", s.trim().toUpperCase());
}
)R"},
    {R"R(Function Vistrel()
  Dim i, t
  t = 0
  For i = 1 To 10000
    t = t + i Mod 7
  Next
  SessionParams.SetParamByName "t", t
End Function
)R",
     R"R(function Vistrel() {
  var t = 0;
  for (var i = 1; i <= 10000; i++) t = t + i % 7;
  SessionParams.SetParamByName("t", t);
}
)R"},
    {R"R(Function Vistrel()
  Dim i, v
  For i = 1 To 50
    v = Params.ParamByName("phone")
    SessionParams.SetParamByName "k", v
  Next
End Function
)R",
     R"R(function Vistrel() {
  for (var i = 1; i <= 50; i++) {
    var v = Params.ParamByName("phone");
    SessionParams.SetParamByName("k", v);
  }
}
)R"},
};

const char* const RuleNames[] = {"CleanUp", "Loop10000", "ParamCalls100"};

TSessionVariables GSession;

// The control and params are made once, outside the timing. Each timed turn includes building the
// session object, the reset and loading the script text again, not just running it.
void BM_RulePop(benchmark::State& State)
{
    const bool vb = State.range(0) == 1;
    const TRule& rule = Rules[State.range(1)];
    script::TScriptControl sc;
    sc.SetLanguage(vb ? "VBScript" : "JScript");
    sc.SetObjectFactory([](const QString& ProgId, script::TScriptControl& C) { return script::CreateScriptObject(ProgId, C); });
    TScriptParams params;
    params.SetParamValue("phone", "+46 (0)8-123 45 67");
    for (auto _ : State) {
        TSessionParams session(GSession);
        sc.Reset();
        sc.AddObject("Params", &params, true);
        sc.AddObject("SessionParams", &session, true);
        sc.AddCode(QString::fromUtf8(vb ? rule.Vb : rule.Js));
        sc.Run("Vistrel");
    }
    State.SetLabel(std::string(vb ? "VBScript " : "JScript ") + RuleNames[State.range(1)]);
}
// Two languages by three rules give six benchmarks. The first argument picks VBScript when 1, the
// second indexes Rules and RuleNames, so a new rule needs its index added here.
BENCHMARK(BM_RulePop)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Must come before the run, as it reads the benchmark flags from the command line.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
