// The mail reader on hostile shapes of mail, each against the headless mail core reading the same
// mail (TMailPanelCore over its document view), measured in the same run:
// - one line of 1 MB without a blank; 30 MB in short lines; an HTML body of 25,000 "cid:"
//   references to 1,000 pictures (0.7 MB); 20,000 nested parts (1.2 MB); one line of "a" and
//   500,000 combining marks (U+0301) as plain text (1 MB), HTML (1 MB) and RTF (4 MB, "\u769?"
//   each);
// - the reader: every "deliverMail" piece (64 KB) given to AddChunk until the reader is painted
//   ("shown"), then the rest of the editor's layout ("laid_out_ms", done in steps by the event
//   loop in the program);
// - the core: LoadFromStream of the same bytes;
// - the peak memory each adds while it reads (the process's high-water mark over its size
//   before, freed memory given back first), over the mail's size ("peak_x").
// Targets: the reader within 2 times the core and within 2 s for mails up to 1 MB; memory
// within 4 times the mail.
#include "agent/gui/mailpanels/MailReadPanelU.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "agent/mail/MailDocumentViewU.h"
#include "agent/mail/MailLoaderU.h"
#include "gui/panels/PanelManagerU.h"
#include "gui/typing/ExRichEdit.h"

#include "../support/GuiBenchMain.h"
#include "bench/mailpanels/ShownReader.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextDocument>

#include <malloc.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

const QByteArray Head = "From: Customer <customer@example.org>\r\nTo: support@example.com\r\nSubject: Shape\r\n"
                        "Date: Tue, 15 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n";

QByteArray OneLongLine()
{
    return Head + "Content-Type: text/plain; charset=us-ascii\r\n\r\n" + QByteArray(1 << 20, 'x') + "\r\n";
}

// "a" and 500,000 combining acute accents: one character, as a text has it, of 1 MB.
QString MarksAfterOneBase() { return QLatin1Char('a') + QString(500000, QChar(0x0301)); }

QByteArray MarksAsText()
{
    return Head + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + MarksAfterOneBase().toUtf8() + "\r\n";
}

QByteArray MarksAsHtml()
{
    return Head + "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>" + MarksAfterOneBase().toUtf8() +
           "</p></body></html>\r\n";
}

QByteArray MarksAsRtf()
{
    QByteArray m = Head + "Content-Type: application/rtf\r\n\r\n{\\rtf1\\ansi\\ansicpg1252\\deff0"
                          "{\\fonttbl{\\f0\\fnil Arial;}}\\f0 a";
    m.reserve(m.size() + 500000 * 6 + 16);
    for (int i = 0; i < 500000; ++i)
        m += "\\u769?";
    return m + "\\par}\r\n";
}

QByteArray ShortLines()
{
    QByteArray m = Head + "Content-Type: text/plain; charset=utf-8\r\n\r\n";
    m.reserve(30 << 20);
    for (int i = 0; m.size() < (30 << 20); ++i)
        m += "Line " + QByteArray::number(i) + " of a long letter, with some words in it as letters have.\r\n";
    return m;
}

QByteArray ManyReferences()
{
    QByteArray m = Head + "Content-Type: multipart/related; boundary=\"r\"\r\n\r\n"
                          "--r\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html><body>";
    for (int i = 0; i < 25000; ++i)
        m += "<img src=\"cid:p" + QByteArray::number(i % 1000) + "@x\">" + (i % 10 == 9 ? "<br>\r\n" : " ");
    m += "</body></html>\r\n";
    for (int i = 0; i < 1000; ++i)
        m += "--r\r\nContent-Type: image/png\r\nContent-ID: <p" + QByteArray::number(i) +
             "@x>\r\nContent-Disposition: inline; filename=\"p" + QByteArray::number(i) +
             ".png\"\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n";
    return m + "--r--\r\n";
}

QByteArray NestedParts()
{
    QByteArray m = Head;
    for (int i = 0; i < 20000; ++i)
        m += "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) + "\"\r\n\r\n--b" +
             QByteArray::number(i) + "\r\n";
    return m + "Content-Type: text/plain\r\n\r\ndeep\r\n";
}

// ---- memory ----------------------------------------------------------------------------------------

long StatusKiB(const char* Key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(Key))
            return line.mid(qstrlen(Key)).trimmed().split(' ').front().toLong();
    return 0;
}

// Freed memory back to the system and the high-water mark reset to the present size: what the
// next step adds is its peak over the returned size.
long StartPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return StatusKiB("VmRSS:");
}

double PeakMiB(long Start) { return double(StatusKiB("VmHWM:") - Start) / 1024.0; }

// ---- the two readers ---------------------------------------------------------------------------------

// The mail in "deliverMail" pieces as the server sends them.
std::vector<std::unique_ptr<MDeliverMail>> Pieces(const QByteArray& Mail)
{
    std::vector<std::unique_ptr<MDeliverMail>> out;
    const qsizetype size = 64 * 1024;
    TParser parser;
    for (qsizetype from = 0; from < Mail.size(); from += size) {
        const qsizetype n = std::min(size, Mail.size() - from);
        const QString text =
            QStringLiteral(R"({[event~ok~"F"]~deliverMail=[(unLock=false~contactId=0~size=%1~soFar=%2~text=%3)]})")
                .arg(Mail.size())
                .arg(from + n)
                .arg(LiteralAPIText(QString::fromLatin1(Mail.mid(from, n))));
        std::unique_ptr<TVevodavevMsg> msg = parser.ParseMessage(text);
        if (!msg)
            return {};
        out.push_back(std::make_unique<MDeliverMail>(nullptr, *msg));
    }
    return out;
}

void Core(benchmark::State& State, const std::function<QByteArray()>& Make)
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QByteArray mail = Make();
    TDocumentMailView view;
    TMailPanelCore core(view);
    // Once before: what the first reading sets up for good (fonts, tables) is not the mail's.
    core.LoadFromStream(mail);
    double peak = 0;
    for (auto _ : State) {
        State.PauseTiming();
        core.ClearMail();
        core.FFormat = mfMime;
        const long start = StartPeak();
        State.ResumeTiming();
        core.LoadFromStream(mail);
        State.PauseTiming();
        peak = std::max(peak, PeakMiB(start));
        if (!core.FMimeLoaded)
            State.SkipWithError("not read");
        State.ResumeTiming();
    }
    State.counters["mail_MiB"] = double(mail.size()) / 1048576;
    State.counters["peak_MiB"] = peak;
    State.counters["peak_x"] = peak * 1048576 / double(mail.size());
}

void Reader(benchmark::State& State, const std::function<QByteArray()>& Make)
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QByteArray mail = Make();
    const std::vector<std::unique_ptr<MDeliverMail>> pieces = Pieces(mail);
    if (pieces.empty() || !pieces.back()->IsLast()) {
        State.SkipWithError("no pieces");
        return;
    }
    TPanelManager mgr;
    TMailReadPanel* reader = mailbench::ShownReader(mgr);
    if (!reader) {
        State.SkipWithError("no panel");
        return;
    }
    QCoreApplication::processEvents();
    // Once before: what the first reading sets up for good (fonts, tables) is not the mail's.
    for (const auto& p : pieces)
        reader->AddChunk(*p);
    reader->repaint();
    double peak = 0, laidOut = 0, laidOutPeak = 0;
    for (auto _ : State) {
        State.PauseTiming();
        reader->Core().ClearMail();
        reader->Core().SetFormat(mfMime);
        reader->SetLoading(true);
        const long start = StartPeak();
        State.ResumeTiming();
        for (const auto& p : pieces)
            reader->AddChunk(*p);
        reader->repaint();
        State.PauseTiming();
        peak = std::max(peak, PeakMiB(start));
        if (!reader->MimeLoaded())
            State.SkipWithError("not shown");
        // The rest of the layout, which the program does in steps between events.
        QElapsedTimer t;
        t.start();
        (void)reader->Editor()->document()->documentLayout()->documentSize();
        laidOut = std::max(laidOut, double(t.nsecsElapsed()) / 1e6);
        laidOutPeak = std::max(laidOutPeak, PeakMiB(start));
        State.ResumeTiming();
    }
    State.counters["mail_MiB"] = double(mail.size()) / 1048576;
    State.counters["peak_MiB"] = peak;
    State.counters["peak_x"] = peak * 1048576 / double(mail.size());
    State.counters["laid_out_ms"] = laidOut;
    State.counters["laid_out_peak_x"] = laidOutPeak * 1048576 / double(mail.size());
}

void Register(const char* Name, QByteArray (*Make)(), int Repetitions)
{
    for (const auto& [side, run] : {std::pair{"Core", &Core}, std::pair{"Reader", &Reader}})
        benchmark::RegisterBenchmark((std::string(side) + "/" + Name).c_str(),
                                     [run = run, Make](benchmark::State& S) { run(S, Make); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(Repetitions);
}

} // namespace

int main(int argc, char** argv)
{
    Register("OneLineOf1MB", OneLongLine, 3);
    Register("ShortLines30MB", ShortLines, 1);
    Register("References25000To1000Parts", ManyReferences, 3);
    Register("NestedParts20000", NestedParts, 3);
    Register("CombiningMarks1MB", MarksAsText, 3);
    Register("CombiningMarksHtml1MB", MarksAsHtml, 3);
    Register("CombiningMarksRtf4MB", MarksAsRtf, 3);
    return RunGuiBenchmarks(argc, argv);
}
