// Fuzz target of the HTML text helpers: any HTML gives text without NUL characters or lone
// surrogates, and the declared code page and "cid:" replacement end.
#include "agent/mail/HtmlU.h"

#include "QxCommon/ClassesU.h"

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
    TStringList map;
    map.Add(QStringLiteral("pic=it's #1.png"));
    (void)ReplaceCidReferences(html, map);
    return 0;
}
