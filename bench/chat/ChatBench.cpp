// The chat panel and the spelling dialog against plain Qt, measured in the same run:
// - DisplayNewEntry into a log of 5,000 entries (a header each: the sources alternate) in a shown
//   300 by 400 panel, against the same header and text inserted with the same formats by
//   QTextCursor into a plain QTextEdit of the log's size holding 5,000 such entries: median at
//   most 1.5 times;
// - a silent spelling check of a 5,000-word input, cut into batches of 100 and answered "all
//   known" through the event loop as the server's answers come, against a QTextBoundaryFinder walk
//   collecting the same words: at most 3 times.
#include "agent/gui/chat/ChatFrame.h"
#include "agent/gui/writing/SpellCheckFormU.h"

#include "gui/panels/PanelManagerU.h"

#include "../support/GuiBenchMain.h"

#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextEdit>

namespace {

const QString Text = QStringLiteral("Thank you for waiting, I have looked at your order and the parcel left "
                                    "our warehouse yesterday afternoon.");

QString Stamp(int I)
{
    return QStringLiteral("%1:%2:%3").arg(10 + I / 3600 % 10, 2, 10, QLatin1Char('0')).arg(I / 60 % 60, 2, 10, QLatin1Char('0')).arg(I % 60, 2, 10, QLatin1Char('0'));
}

const char* Source(int I) { return I % 2 ? "agent" : "customer"; }

void BM_DisplayNewEntry(benchmark::State& State)
{
    TPanelManager mgr;
    mgr.Initialize(1);
    auto* panel = qobject_cast<TChatFrm*>(mgr.RegisterPanel(PanelClass<TChatFrm>(), QStringLiteral("x_1"), nullptr, ppRRBal, false));
    if (!panel) {
        State.SkipWithError("no panel");
        return;
    }
    // The log as the chat window shows it: 300 by 400.
    mgr.resize(300, 400);
    mgr.show();
    int i = 0;
    for (; i < 5000; ++i)
        panel->DisplayNewEntry(QLatin1String(Source(i)), Stamp(i), QStringLiteral("Anna"), Text);
    for (auto _ : State) {
        panel->DisplayNewEntry(QLatin1String(Source(i)), Stamp(i), QStringLiteral("Anna"), Text);
        ++i;
    }
}
BENCHMARK(BM_DisplayNewEntry)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

// The same entry as the panel writes it, in one edit as well: a small break, the header line with its tab stop (alias
// and tab at 8, stamp at 7, bold), the text.
void Insert(QTextEdit& Log, int I)
{
    QTextCursor c(Log.document());
    c.movePosition(QTextCursor::End);
    c.beginEditBlock();
    const QColor name = I % 2 ? QColor(172, 127, 196) : QColor(128, 128, 128);
    const auto insert = [&c](const QString& S, int Size, const QColor& Color, bool Bold) {
        QTextCharFormat f;
        f.setFontPointSize(Size);
        f.setForeground(Color);
        f.setFontWeight(Bold ? QFont::Bold : QFont::Normal);
        c.insertText(S, f);
    };
    QTextBlockFormat bf;
    bf.setTabPositions({QTextOption::Tab(150.0 * Log.logicalDpiX() / 72.0, QTextOption::LeftTab)});
    QTextCharFormat small;
    small.setFontPointSize(5);
    c.insertBlock(QTextBlockFormat(), small);
    c.insertBlock(bf);
    insert(QStringLiteral("Anna\t"), 8, name, true);
    insert(Stamp(I), 7, name, true);
    c.insertBlock(QTextBlockFormat());
    insert(Text, 10, I % 2 ? QColor(90, 0, 138) : QColor(Qt::black), false);
    c.endEditBlock();
    Log.setTextCursor(c);
    Log.ensureCursorVisible();
}

void BM_QTextCursorEntry(benchmark::State& State)
{
    // The size of the panel's log above.
    TPanelManager mgr;
    mgr.Initialize(1);
    auto* panel = qobject_cast<TChatFrm*>(mgr.RegisterPanel(PanelClass<TChatFrm>(), QStringLiteral("x_1"), nullptr, ppRRBal, false));
    mgr.resize(300, 400);
    mgr.show();
    QTextEdit log;
    log.setReadOnly(true);
    log.resize(panel ? panel->reChatLog->size() : QSize(300, 300));
    log.show();
    int i = 0;
    for (; i < 5000; ++i)
        Insert(log, i);
    for (auto _ : State)
        Insert(log, i++);
}
BENCHMARK(BM_QTextCursorEntry)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

// 5,000 distinct words of letters, a comma now and then.
const QString& Words()
{
    static const QString text = [] {
        QString t;
        for (int i = 0; i < 5000; ++i) {
            QString w;
            for (int n = i + 26 * 26; n > 0; n /= 26)
                w += QChar(u'a' + n % 26);
            t += w + (i % 9 == 8 ? QStringLiteral(", ") : QStringLiteral(" "));
        }
        return t;
    }();
    return text;
}

void BM_SpellingBatches(benchmark::State& State)
{
    QPlainTextEdit input;
    input.setPlainText(Words());
    TSpellCheckForm form;
    int words = 0;
    // The server's answer to every batch: all known, through the event loop.
    form.SetCheckProc([&form, &words](int, const QStringList& Batch) {
        words += int(Batch.size());
        QMetaObject::invokeMethod(&form, [&form] { form.AddBadWord(QString(), {}); }, Qt::QueuedConnection);
    });
    for (auto _ : State) {
        QEventLoop loop;
        int result = 0;
        form.SetOnDone([&loop, &result](int, int Result) {
            result = Result;
            loop.quit();
        });
        words = 0;
        form.CheckSpelling(&input, 0, QStringLiteral("English"), QStringLiteral("Send"), true);
        if (result == 0)
            loop.exec();
        if (result != TSpellCheckForm::mrOk || words != 5000)
            State.SkipWithError("the check did not end with OK over 5,000 words");
    }
}
BENCHMARK(BM_SpellingBatches)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_BoundaryFinderWords(benchmark::State& State)
{
    const QString& text = Words();
    for (auto _ : State) {
        QStringList words;
        QTextBoundaryFinder f(QTextBoundaryFinder::Word, text);
        int start = 0;
        while (f.toNextBoundary() >= 0) {
            const int end = int(f.position());
            if (f.boundaryReasons() & QTextBoundaryFinder::EndOfItem)
                words << text.mid(start, end - start);
            start = end;
        }
        if (words.size() != 5000)
            State.SkipWithError("not 5,000 words");
        benchmark::DoNotOptimize(words);
    }
}
BENCHMARK(BM_BoundaryFinderWords)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
