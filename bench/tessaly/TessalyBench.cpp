// Tessaly's save of 200 connections with 4 end points each against an import of a registry text
// of the same keys (one lock, one replace), and the time to show another connection among 200
// with the rule-file browser on a folder of 1,000 files (p99 reported as a counter).
#include "config-utility/MainForm.h"
#include "config-utility/TessalySystem.h"

#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxRegistryU.h"
#include "gui/grid/QxGridFrameU.h"
#include "platform/registry/RegHive.h"
#include "platform/registry/RegText.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Fixed answers in place of the machine's own, so a run does not depend on the account or host it
// is started under.
class UserSystem : public ITessalySystem {
public:
    bool IsUserAdmin() override { return false; }
    QString GetComputerNameText() override { return QStringLiteral("host"); }
    QString GetUserNameText() override { return QStringLiteral("user"); }
};

// Points both registry hives and the home folders into a temporary folder. The variables stay set
// after that folder is removed, so each benchmark makes its own Scratch before it opens a form or
// a hive.
struct Scratch {
    QTemporaryDir Dir;
    Scratch()
    {
        qputenv("IXO_REGISTRY_HKLM", QFile::encodeName(Dir.filePath(QStringLiteral("HKLM.reg"))));
        qputenv("IXO_REGISTRY_HKCU", QFile::encodeName(Dir.filePath(QStringLiteral("HKCU.reg"))));
        qputenv("HOME", QFile::encodeName(Dir.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("data"))));
        QDir().mkpath(Dir.filePath(QStringLiteral("data/Ixo")));
    }
};

// Swaps the form's connections for 200 new ones, in memory only; saving is left to the caller.
void Fill(TMainFrm& W, const QString& RuleFile)
{
    TQxConnections* list = W.Connections();
    W.cggConnections->Clear();
    while (list->Count() > 0)
        list->Delete(list->GetItem(0));
    for (int i = 0; i < 200; ++i) {
        // Zero-padded names, conn000 to conn199, match the keys that RegText writes, so the save
        // and the import work on the same connection names.
        auto c = std::make_unique<TQxConnection>(QStringLiteral("conn%1").arg(i, 3, 10, QLatin1Char('0')));
        for (int e = 0; e < 4; ++e)
            c->AddDetails(QStringLiteral("server%1.example.com").arg(e), 14711 + e);
        c->DnStorage = QStringLiteral("current_user");
        c->LocationName = QStringLiteral("Floor %1").arg(i % 7);
        // Odd connections get a provider and driver and even ones leave both empty, so the list
        // holds an equal mix.
        c->TAPIProvider = i % 2 ? QStringLiteral("Cisco IP") : QString();
        c->TAPIDriver = i % 2 ? QStringLiteral("Cisco IP PBX Service Provider") : QString();
        c->VistrelConfigFile = RuleFile;
        list->Add(std::move(c));
    }
    // The list was changed directly and not through the form's controls, so the form is told here
    // that it has changes.
    W.SetTouched(true);
}

QByteArray RegText()
{
    // The key with the leading minus deletes the whole Connections branch first, so every round
    // replaces the 200 connections instead of merging into those of the round before.
    QByteArray t = "Windows Registry Editor Version 5.00\n\n[-HKEY_CURRENT_USER\\Software\\Ixo\\Connections]\n\n"
                   "[HKEY_CURRENT_USER\\Software\\Ixo\\Connections]\n\"DefaultConnection\"=\"\"\n\n";
    for (int i = 0; i < 200; ++i) {
        // The closing bracket is left off because the same prefix serves the connection's own key
        // and its four end point subkeys.
        const QByteArray key = "[HKEY_CURRENT_USER\\Software\\Ixo\\Connections\\conn" + QByteArray::number(i).rightJustified(3, '0');
        t += key + "]\n\"TAPIDriver\"=\"\"\n\"TAPIProvider\"=\"\"\n\"DnStorage\"=\"current_user\"\n"
                   "\"AutoUpdateEndpoints\"=dword:00000000\n\"LocationName\"=\"Floor 1\"\n\"VistrelConfigFile\"=\"\"\n"
                   "\"farlaneUrlCompanyName\"=\"\"\n\"BypassProxy\"=dword:00000000\n\n";
        for (int e = 0; e < 4; ++e)
            t += key.chopped(0) + "\\server" + QByteArray::number(e) + ".example.com]\n\"Port\"=dword:00003977\n\n";
    }
    return t;
}

void BM_TessalySave200x4(benchmark::State& State)
{
    Scratch s;
    TQxScriptedDialogs dialogs;
    SetQxDialogs(&dialogs);
    UserSystem sys;
    {
        // The inner scope destroys the form while the scripted dialogs are still installed; they
        // are taken out only afterwards.
        TMainFrm w(sys);
        w.Create();
        for (auto _ : State) {
            // Refilling is kept out of the measured time, which covers SaveSettings alone.
            State.PauseTiming();
            Fill(w, QString());
            State.ResumeTiming();
            if (!w.SaveSettings())
                State.SkipWithError("save failed");
        }
    }
    SetQxDialogs(nullptr);
}
BENCHMARK(BM_TessalySave200x4)->Unit(benchmark::kMillisecond)->UseRealTime();

// What ixo-reg import does with the same keys: parse the text, one locked replace of the hive.
void BM_ImportRegText200x4(benchmark::State& State)
{
    Scratch s;
    const QByteArray text = RegText();
    // The path comes from the variable that Scratch has just set, so Scratch has to be built
    // first.
    auto hive = THive::ForPath(QString::fromLocal8Bit(qgetenv("IXO_REGISTRY_HKCU")), QStringLiteral("HKEY_CURRENT_USER"), true);
    for (auto _ : State) {
        // Parsing is inside the timed loop, so the result covers text to hive and not just the
        // write.
        const TRegParseResult parsed = ParseRegText(text);
        QString error;
        const bool ok = hive->Write([&](TRegKeyNode& Root) {
            for (const TRegOp& op : parsed.Ops)
                ApplyRegOp(Root, op);
            return true;
        }, &error);
        if (!ok)
            State.SkipWithError("import failed");
    }
}
BENCHMARK(BM_ImportRegText200x4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SelectConnectionAmong200(benchmark::State& State)
{
    Scratch s;
    const QString folder = s.Dir.filePath(QStringLiteral("rules"));
    QDir().mkpath(folder);
    for (int i = 0; i < 1000; ++i) {
        QFile f(folder + QStringLiteral("/rule%1.js").arg(i, 4, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
    }
    TQxScriptedDialogs dialogs;
    SetQxDialogs(&dialogs);
    UserSystem sys;
    std::vector<double> ms;
    {
        TMainFrm w(sys);
        w.Create();
        Fill(w, folder + QStringLiteral("/rule0500.js"));
        w.SaveSettings();
        w.show();
        int row = 1;
        for (auto _ : State) {
            // Rows run 2 to 200, then 200 % 200 + 1 gives 1. Each round thus selects another row
            // than the last, and row 0 is never used.
            row = row % 200 + 1;
            QElapsedTimer t;
            t.start();
            w.cggConnections->SelectRow(row);
            // Events run before the clock is read, so work the selection has queued, such as
            // repainting, counts too.
            QApplication::processEvents();
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    SetQxDialogs(nullptr);
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        State.counters["p50_ms"] = ms[ms.size() / 2];
        // With 400 samples the index is 400 * 99 / 100 = 396, the 397th smallest time; the min
        // keeps the index within the list.
        State.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    }
}
// The fixed count visits each of the 200 rows twice and gives the percentiles a known number of
// samples.
BENCHMARK(BM_SelectConnectionAmong200)->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is built, so this must come first;
    // no display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
