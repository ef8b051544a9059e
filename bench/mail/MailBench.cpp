// The mail core against its references, measured in the same run:
// - reading a 10 MB mail (a 500 KB HTML-only body and four base64 attachments) until it is
//   shown (document view, "original.html" and the attachment files written), against GMime
//   parsing the same bytes and writing the decoded attachments: at most 1.5 times;
// - RtfToHtml of the editor's RTF of a 4,000-paragraph body (three fonts, five colours, bullet
//   and numbered lists), against ReadRtf of the same RTF into a document and Qt's toHtml(): at
//   most 1.3 times (the HTML part of a long mail being sent).
#include "agent/mail/MailDocumentViewU.h"
#include "agent/mail/MailLoaderU.h"
#include "agent/mail/Rtf2HtmlU.h"

#include "platform/richedit/Rtf.h"

#include "QxCommon/MailClassesU.h"

#include "../support/GuiBenchMain.h"
#include "../support/SampleMail.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <gmime/gmime.h>

#include <fcntl.h>

#include <memory>

namespace {

// About 10 MB: the HTML body and four attachments of 1.75 MB each (2.36 MB as base64).
const QByteArray& BigMail()
{
    static const QByteArray mail = benchsupport::SampleMailText(
        {"From: Kund <kund@example.org>\r\nTo: support@example.com\r\nSubject: Stor post\r\n"
         "Date: Tue, 15 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n",
         "<html><head><meta charset=\"utf-8\"><title>Offert</title></head><body>", 500 * 1024,
         [](int I) -> QByteArray {
             return "<p class=\"x\">Rad " + QByteArray::number(I) +
                    ": tack f&ouml;r ditt brev, <b>h&auml;r</b> &auml;r <a href=\"https://example.com/a?b=1&amp;c=2\">"
                    "offerten</a> &amp; villkoren&nbsp;&euro; 12,50.</p>";
         },
         "bilaga", 4, 1750 * 1024});
    return mail;
}

void BM_MailReadToShown(benchmark::State& State)
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QByteArray& mail = BigMail();
    TDocumentMailView view;
    TMailPanelCore core(view);
    for (auto _ : State) {
        core.LoadFromStream(mail);
        State.PauseTiming();
        if (view.Items.size() != 4 || view.Text().size() < 100 * 1024)
            State.SkipWithError("the mail was not shown whole");
        core.ClearMail();
        core.FFormat = mfMime;
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * mail.size());
}
BENCHMARK(BM_MailReadToShown)->Unit(benchmark::kMillisecond);

void BM_GMimeParseAndWriteAttachments(benchmark::State& State)
{
    EnsureGMime();
    QTemporaryDir dir;
    const QByteArray& mail = BigMail();
    for (auto _ : State) {
        GMimeStream* stream = g_mime_stream_mem_new_with_buffer(mail.constData(),
                                                                static_cast<size_t>(mail.size()));
        GMimeParser* parser = g_mime_parser_new_with_stream(stream);
        GMimeMessage* msg = g_mime_parser_construct_message(parser, nullptr);
        GMimePartIter* it = g_mime_part_iter_new(GMIME_OBJECT(msg));
        int n = 0;
        do {
            GMimeObject* part = g_mime_part_iter_get_current(it);
            if (!GMIME_IS_PART(part) || !g_mime_part_is_attachment(GMIME_PART(part)))
                continue;
            const QByteArray path = QFile::encodeName(dir.path() + QStringLiteral("/a%1").arg(n++));
            GMimeStream* out = g_mime_stream_fs_open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600, nullptr);
            g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(part)), out);
            g_mime_stream_flush(out);
            g_object_unref(out);
        } while (g_mime_part_iter_next(it));
        g_mime_part_iter_free(it);
        g_object_unref(msg);
        g_object_unref(parser);
        g_object_unref(stream);
        State.PauseTiming();
        if (n != 4)
            State.SkipWithError("not four attachments");
        for (int i = 0; i < n; ++i)
            QFile::remove(dir.path() + QStringLiteral("/a%1").arg(i));
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * mail.size());
}
BENCHMARK(BM_GMimeParseAndWriteAttachments)->Unit(benchmark::kMillisecond);

// The editor's RTF of 4,000 paragraphs: three fonts, five colours, bold and italic runs, and a
// bullet list and a numbered list every twenty paragraphs.
const QByteArray& LongRtf()
{
    static const QByteArray rtf = [] {
        QTextDocument doc;
        QTextCursor c(&doc);
        const QString fonts[] = {QStringLiteral("Arial"), QStringLiteral("Times New Roman"), QStringLiteral("Courier New")};
        const QColor colours[] = {Qt::black, Qt::red, Qt::darkGreen, Qt::blue, QColor(0x80, 0x40, 0x00)};
        for (int p = 0; p < 4000; ++p) {
            if (p > 0)
                c.insertBlock(QTextBlockFormat());
            if (p % 20 >= 15) {
                QTextListFormat list;
                list.setStyle(p % 40 >= 20 ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
                if (p % 20 == 15)
                    c.createList(list);
                else if (QTextList* previous = c.block().previous().textList())
                    previous->add(c.block());
            }
            for (int r = 0; r < 3; ++r) {
                QTextCharFormat f;
                f.setFontFamilies({fonts[(p + r) % 3]});
                f.setForeground(colours[(p * 3 + r) % 5]);
                f.setFontWeight(r == 1 ? QFont::Bold : QFont::Normal);
                f.setFontItalic(r == 2);
                f.setFontPointSize(10 + (r * 2));
                c.insertText(QStringLiteral("Stycke %1 del %2: h\u00e4lsningar och \u20ac-belopp. ").arg(p).arg(r), f);
            }
        }
        return WriteRtf(doc);
    }();
    return rtf;
}

void BM_RtfToHtml(benchmark::State& State)
{
    const QByteArray& rtf = LongRtf();
    for (auto _ : State)
        benchmark::DoNotOptimize(RtfToHtml(rtf, QStringLiteral("RARUDI")));
    State.SetBytesProcessed(State.iterations() * rtf.size());
}
BENCHMARK(BM_RtfToHtml)->Unit(benchmark::kMillisecond);

void BM_ReadRtfAndQtToHtml(benchmark::State& State)
{
    const QByteArray& rtf = LongRtf();
    for (auto _ : State) {
        QTextDocument doc;
        QTextCursor c(&doc);
        ReadRtf(c, rtf);
        benchmark::DoNotOptimize(doc.toHtml());
    }
    State.SetBytesProcessed(State.iterations() * rtf.size());
}
BENCHMARK(BM_ReadRtfAndQtToHtml)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
