// The mail panels against their references, measured in the same run:
// - a received 5 MB mail (a 300 KB HTML body, three attachments) from its last "deliverMail"
//   piece given to the reader's AddChunk until body and list are painted, against the mail
//   core's SetMimeText on its document view shown in a bare TExRichEdit of the same size,
//   painted: median at most 1.3 times;
// - typing in a writer holding a 200 KB quoted reply (rich text, tools shown): key press to
//   repaint, p99 over 1,000 keys, against a bare TExRichEdit with the same document: at most
//   1.2 times.
#include "agent/gui/mailpanels/MailReadPanelU.h"
#include "agent/gui/mailpanels/MailWritePanelU.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "agent/mail/MailDocumentViewU.h"
#include "agent/mail/MailLoaderU.h"
#include "gui/panels/PanelManagerU.h"
#include "gui/typing/ExRichEdit.h"

#include "../support/GuiBenchMain.h"
#include "bench/mailpanels/ShownReader.h"
#include "../support/SampleMail.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolBar>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// About 5 MB: a 300 KB HTML body and three attachments of 1.2 MB each (1.6 MB as base64).
const QString& FiveMegabyteMail()
{
    static const QString mail = QString::fromLatin1(benchsupport::SampleMailText(
        {"From: Customer <customer@example.org>\r\nTo: support@example.com\r\nSubject: Big mail\r\n"
         "Date: Tue, 15 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n",
         "<html><head><meta charset=\"utf-8\"></head><body>", 300 * 1024,
         [](int I) -> QByteArray {
             return "<p>Line " + QByteArray::number(I) +
                    ": thank you for your letter, <b>here</b> is <a href=\"https://example.com/a?b=1\">"
                    "the offer</a> &amp; the terms&nbsp;&euro; 12,50.</p>";
         },
         "part", 3, 1200 * 1024}));
    return mail;
}

// A "deliverMail" piece as the server sends it.
std::unique_ptr<MDeliverMail> Piece(const QString& Mail, qsizetype From, qsizetype Size)
{
    const QString text =
        QStringLiteral(R"({[event~ok~"F"]~deliverMail=[(unLock=false~contactId=0~size=%1~soFar=%2~text=%3)]})")
            .arg(Mail.size())
            .arg(From + Size)
            .arg(LiteralAPIText(QStringView(Mail).mid(From, Size)));
    TParser parser;
    std::unique_ptr<TVevodavevMsg> msg = parser.ParseMessage(text);
    return msg ? std::make_unique<MDeliverMail>(nullptr, *msg) : nullptr;
}

void BM_ReaderLastPieceToPainted(benchmark::State& State)
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QString& mail = FiveMegabyteMail();
    const qsizetype last = 8192;
    std::unique_ptr<MDeliverMail> head = Piece(mail, 0, mail.size() - last);
    std::unique_ptr<MDeliverMail> tail = Piece(mail, mail.size() - last, last);
    if (!head || !tail || !tail->IsLast()) {
        State.SkipWithError("no pieces");
        return;
    }
    TPanelManager mgr;
    TMailReadPanel* reader = mailbench::ShownReader(mgr);
    if (!reader) {
        State.SkipWithError("no panel");
        return;
    }
    for (auto _ : State) {
        State.PauseTiming();
        reader->SetLoading(true);
        reader->AddChunk(*head);
        State.ResumeTiming();
        reader->AddChunk(*tail);
        reader->repaint();
        State.PauseTiming();
        if (reader->Attachments()->count() != 3 || reader->Editor()->document()->characterCount() < 100 * 1024)
            State.SkipWithError("the mail was not shown whole");
        State.ResumeTiming();
    }
}
BENCHMARK(BM_ReaderLastPieceToPainted)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CoreDocumentViewPainted(benchmark::State& State)
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QString& mail = FiveMegabyteMail();
    TDocumentMailView view;
    TMailPanelCore core(view);
    TExRichEdit edit;
    edit.setDocument(&view.Document);
    edit.resize(800, 400);
    edit.show();
    for (auto _ : State) {
        core.SetMimeText(mail);
        edit.repaint();
        State.PauseTiming();
        if (view.Items.size() != 3)
            State.SkipWithError("the mail was not shown whole");
        core.ClearMail();
        core.FFormat = mfMime;
        State.ResumeTiming();
    }
}
BENCHMARK(BM_CoreDocumentViewPainted)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A 200 KB quoted reply in rich text.
QByteArray QuotedRtf()
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red0\\green0\\blue255;}\r\n";
    for (int i = 0; rtf.size() < 200 * 1024; ++i)
        rtf += "\\pard\\li120 > Line " + QByteArray::number(i) +
               " of the customer's letter, {\\b with bold} and {\\cf1 blue} words.\\par\r\n";
    rtf += "}";
    return rtf;
}

// Presses and releases a letter, then paints; the microseconds of each key, p99 reported.
void TypeKeys(benchmark::State& State, QWidget* Target, QWidget* Painted)
{
    std::vector<double> micros;
    micros.reserve(1000);
    for (auto _ : State) {
        micros.clear();
        for (int k = 0; k < 1000; ++k) {
            QElapsedTimer t;
            t.start();
            const QString letter(QChar(u'a' + k % 26));
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + k % 26, Qt::NoModifier, letter);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + k % 26, Qt::NoModifier, letter);
            QApplication::sendEvent(Target, &press);
            QApplication::sendEvent(Target, &release);
            Painted->repaint();
            micros.push_back(double(t.nsecsElapsed()) / 1000.0);
        }
        std::sort(micros.begin(), micros.end());
        State.counters["p99_us"] = micros[size_t(micros.size() * 99 / 100)];
        State.counters["median_us"] = micros[micros.size() / 2];
    }
}

void BM_WriterTyping(benchmark::State& State)
{
    TPanelManager mgr;
    mgr.Initialize(1);
    auto* writer = qobject_cast<TMailWritePanel*>(
        mgr.RegisterPanel(PanelClass<TMailWritePanel>(), QStringLiteral("MailWriter1"), nullptr, ppRRBal, false));
    if (!writer) {
        State.SkipWithError("no panel");
        return;
    }
    writer->SetReadOnly(false);
    writer->PresetText(QStringLiteral("Best regards\r\nSupport"), QuotedRtf(), false,
                       {QStringLiteral("From=customer@example.org"), QStringLiteral("Date=today")});
    mgr.resize(800, 600);
    mgr.show();
    writer->Editor()->setFocus();
    QTextCursor c(writer->Editor()->document());
    writer->Editor()->setTextCursor(c);
    if (!writer->ToolBar()->isVisible())
        State.SkipWithError("the tools are not shown");
    TypeKeys(State, writer->Editor(), writer);
}
BENCHMARK(BM_WriterTyping)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_BareEditorTyping(benchmark::State& State)
{
    TExRichEdit edit;
    edit.SetRTF(QuotedRtf());
    edit.resize(800, 500);
    edit.show();
    edit.setFocus();
    edit.setTextCursor(QTextCursor(edit.document()));
    TypeKeys(State, &edit, &edit);
}
BENCHMARK(BM_BareEditorTyping)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
