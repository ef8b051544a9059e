// What completing and the rich edit cost against what Qt offers for the same job:
// - a 10,000-address history matched for the keystrokes "a" to "anna" (7 best, the list filled)
//   against QCompleter (contains, case-blind, 7 rows read);
// - reading a 1 MB RTF of our own against setHtml of the same document's toHtml(), and WriteRtf
//   against toHtml();
// - setting a 1 MB plain mail with 5,000 links with link finding on against off.
#include "bench/support/GuiBenchMain.h"
#include "gui/typing/ExRichEdit.h"
#include "gui/typing/PopupListBox.h"
#include "QxCommon/StringHistoryU.h"

#include "QxCommon/ClassesU.h"
#include "platform/richedit/Rtf.h"

#include <QApplication>
#include <QCompleter>
#include <QStringListModel>
#include <QTextBlock>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <random>

namespace {

const QStringList Keys{QStringLiteral("a"), QStringLiteral("an"), QStringLiteral("ann"), QStringLiteral("anna")};

const QStringList& Addresses()
{
    static const QStringList A = [] {
        std::mt19937 Rng(7);
        static const char* Names[] = {"anna", "bo", "carl", "dora", "erik", "fia", "gustav", "hanna", "ivar", "johanna",
                                      "karl", "lena", "mats", "nina", "olof", "petra", "rune", "sara", "tor", "ulla"};
        static const char* Domains[] = {"x.se", "example.com", "mail.net", "firma.se", "kund.org"};
        QStringList L;
        for (int I = 0; I < 10000; ++I)
            L << QStringLiteral("%1.%2%3@%4")
                     .arg(QLatin1String(Names[Rng() % 20]), QLatin1String(Names[Rng() % 20]))
                     .arg(I)
                     .arg(QLatin1String(Domains[Rng() % 5]));
        return L;
    }();
    return A;
}

void BM_HistoryMatch(benchmark::State& State)
{
    TStringHistory H;
    H.AgeWeight = 1.0;
    H.CaseWeight = 0.2;
    H.FreqWeight = 0.5;
    H.PosWeight = 1.0;
    const TDateTime Now = 45300.5;
    H.SetNowSource([Now] { return Now; });
    int K = 0;
    for (const QString& A : Addresses()) {
        H.Add(A, nullptr, 1 + K % 9, Now - (K % 300) / 10.0);
        ++K;
    }
    TPopupListBox List(nullptr);
    TStringList Matches;
    for (auto _ : State) {
        for (const QString& Typed : Keys) {
            H.GetMatchingItems(Typed, Matches, 7);
            List.UpdateWithList(Matches);
        }
        benchmark::DoNotOptimize(List.count());
    }
}
BENCHMARK(BM_HistoryMatch)->Unit(benchmark::kMicrosecond);

void BM_QCompleter(benchmark::State& State)
{
    QStringListModel Model(Addresses());
    QString Sink;
    for (auto _ : State) {
        // A fresh completer each round: it caches what it filtered per prefix, and a round of
        // the same four prefixes would only read that cache.
        QCompleter C(&Model);
        C.setFilterMode(Qt::MatchContains);
        C.setCaseSensitivity(Qt::CaseInsensitive);
        for (const QString& Typed : Keys) {
            C.setCompletionPrefix(Typed);
            const int N = std::min(C.completionCount(), 7);
            for (int I = 0; I < N; ++I)
                Sink = C.completionModel()->index(I, 0).data().toString();
        }
        benchmark::DoNotOptimize(Sink);
    }
}
BENCHMARK(BM_QCompleter)->Unit(benchmark::kMicrosecond);

// 4,000 paragraphs, 3 fonts, 5 colours, a tenth of the words non-Latin-1: about 1 MB of RTF.
QTextDocument* MakeDocument()
{
    auto* Doc = new QTextDocument;
    QTextCursor C(Doc);
    std::mt19937 Rng(11);
    const QStringList Fonts{QStringLiteral("Arial"), QStringLiteral("Times New Roman"), QStringLiteral("Courier New")};
    const QList<QColor> Colours{Qt::black, Qt::red, Qt::blue, QColor(0, 128, 0), QColor(128, 0, 128)};
    for (int P = 0; P < 4000; ++P) {
        if (P > 0)
            C.insertBlock();
        for (int W = 0; W < 14; ++W) {
            QTextCharFormat F;
            F.setFontFamilies({Fonts[Rng() % 3]});
            F.setForeground(Colours[Rng() % 5]);
            F.setFontWeight(Rng() % 4 == 0 ? QFont::Bold : QFont::Normal);
            QString Word;
            const bool Foreign = Rng() % 10 == 0;
            for (int I = 0; I < 6; ++I)
                Word += Foreign ? QChar(0x0430 + int(Rng() % 32)) : QChar(u'a' + int(Rng() % 26));
            C.insertText(Word + QLatin1Char(' '), F);
        }
    }
    return Doc;
}

const QTextDocument& SourceDocument()
{
    static QTextDocument* D = MakeDocument();
    return *D;
}

void BM_ReadRtf(benchmark::State& State)
{
    const QByteArray Rtf = WriteRtf(SourceDocument());
    State.counters["bytes"] = Rtf.size();
    for (auto _ : State) {
        QTextDocument Doc;
        QTextCursor C(&Doc);
        ReadRtf(C, Rtf);
        benchmark::DoNotOptimize(Doc.blockCount());
    }
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);

void BM_SetHtml(benchmark::State& State)
{
    const QString Html = SourceDocument().toHtml();
    for (auto _ : State) {
        QTextDocument Doc;
        Doc.setHtml(Html);
        benchmark::DoNotOptimize(Doc.blockCount());
    }
}
BENCHMARK(BM_SetHtml)->Unit(benchmark::kMillisecond);

void BM_WriteRtf(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(WriteRtf(SourceDocument()));
}
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond);

void BM_ToHtml(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(SourceDocument().toHtml());
}
BENCHMARK(BM_ToHtml)->Unit(benchmark::kMillisecond);

// About 1 MB of plain mail, 5,000 links among the words.
const QString& PlainMail()
{
    static const QString M = [] {
        std::mt19937 Rng(5);
        QString S;
        int Links = 0;
        int Line = 0;
        while (S.size() < 1000000) {
            for (int W = 0; W < 12; ++W) {
                if (Links < 5000 && Rng() % 16 == 0) {
                    S += (Links % 2 ? QStringLiteral("https://www.example.com/p/%1?q=1") : QStringLiteral("www.x%1.se")).arg(Links);
                    ++Links;
                } else {
                    for (int I = 0; I < 5; ++I)
                        S += QChar(u'a' + int(Rng() % 26));
                }
                S += QLatin1Char(' ');
            }
            S += (++Line % 8 == 0) ? QStringLiteral("\r\n\r\n") : QStringLiteral("\r\n");
        }
        return S;
    }();
    return M;
}

void SetMail(benchmark::State& State, bool HotLinks)
{
    TExRichEdit Edit;
    Edit.resize(800, 600);
    Edit.show();
    Edit.SetHotLinks(HotLinks);
    for (auto _ : State) {
        Edit.SetText(PlainMail());
        // The marks of the visible links are set once the load's events have run.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(Edit.extraSelections().size());
    }
}

void BM_PlainMailHotLinksOn(benchmark::State& State) { SetMail(State, true); }
BENCHMARK(BM_PlainMailHotLinksOn)->Unit(benchmark::kMillisecond);
void BM_PlainMailHotLinksOff(benchmark::State& State) { SetMail(State, false); }
BENCHMARK(BM_PlainMailHotLinksOff)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
