// Fuzz target of the HTML text helpers: any HTML gives text without NUL characters or lone
// surrogates; the declared code page, "cid:" replacement, the removal of navigation and the
// search of references end, and no meta, link or base tag is left.
#include "agent/mail/HtmlU.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    const QString text = HtmlToText(html);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        bool bad = c.unicode() == 0;
        if (c.isHighSurrogate())
            bad = i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
        else if (c.isLowSurrogate())
            bad = i == 0 || !text[i - 1].isHighSurrogate();
        if (bad) {
            std::fprintf(stderr, "NUL or lone surrogate at %lld\n", static_cast<long long>(i));
            std::abort();
        }
    }
    (void)GetHtmlCodePage(html);
    TCidMap map;
    map.Add(QStringLiteral("pic"), QStringLiteral("it's #1.png"));
    map.Add(QStringLiteral("a"), QStringLiteral("a]b"));
    QString asText;
    (void)ReplaceCidReferences(html, map, &asText);
    const QString safe = WithoutNavigation(html);
    for (const char* tag : {"<meta", "<link", "<base"})
        for (qsizetype at = safe.indexOf(QLatin1String(tag), 0, Qt::CaseInsensitive); at >= 0;
             at = safe.indexOf(QLatin1String(tag), at + 1, Qt::CaseInsensitive))
            if (at + 5 == safe.size() || QStringLiteral(" \t\n\r\f/>").contains(safe[at + 5])) {
                std::fprintf(stderr, "%s left at %lld\n", tag, static_cast<long long>(at));
                std::abort();
            }
    TReferenceFinder finder(map.Files());
    finder.Find(text, [&](qsizetype Start, qsizetype Length) {
        if (Start < 0 || Start + Length > text.size() || text[Start] != QLatin1Char('[') ||
            text[Start + Length - 1] != QLatin1Char(']'))
            std::abort();
    });
    return 0;
}
