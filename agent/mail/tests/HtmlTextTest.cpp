// The HTML helpers: the character tree, entities, the text of HTML, the declared code page and
// the "cid:" references.
#include "agent/mail/HtmlU.h"

#include "QxCommon/ClassesU.h"

#include <gtest/gtest.h>

#include <chrono>

// This file's own names, apart from those of the test files compiled with it.
namespace HtmlTextTestFile {

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

TEST(StringTree, NewLastCharacterGoesFirstAndSearchesRunBothWays)
{
    TStringTree root(nullptr, QChar());
    TStringTree* ab = root.AddString(Q("ab"));
    TStringTree* ac = root.AddString(Q("ac"));
    TStringTree* a = root.Find(Q("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Get(0), ac); // the new last character went first
    EXPECT_EQ(a->Get(1), ab);
    EXPECT_EQ(ab->Name(), Q("ab"));
    EXPECT_EQ(root.Find(QString()), &root);
    EXPECT_EQ(root.Find(Q("ax")), nullptr);
    EXPECT_EQ(a->IndexOf(QLatin1Char('b')), 1);
    EXPECT_EQ(a->IndexOf(QLatin1Char('z')), -1);
    EXPECT_TRUE(ab->IsLeaf());
    EXPECT_FALSE(a->HasOneLeaf());
    root.AddString(Q("xy"));
    EXPECT_TRUE(root.Find(Q("x"))->HasOneLeaf());
}

TEST(HtmlEntities, DecodeAsTheTableSays)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a&nbsp;b", "a b"},
        {"&eacute;", "\u00e9"},
        {"&#x41;&#X41;&#65;", "AAA"},
        {"&Eacute;&EACUTE;", "\u00c9&EACUTE;"},  // case counts
        {"&abcdefghijk;", "&abcdefghijk;"},     // longer than 10
        {"& amp;", "& amp;"},                   // a blank cancels
        {"&amp;lt;", "&lt;"},                   // decoded once
        {"&#0;&#xD800;", "\ufffd\ufffd"},       // no NUL, no lone surrogate
        {"&#65536;&unknown;&", "&#65536;&unknown;&"},
        {"&frac12;&yuml;&times;", "\u00bd\u00ff\u00d7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeEntities(Q(c.in)), Q(c.out)) << c.in;
}

TEST(HtmlToText, BreaksTablesAndHiddenText)
{
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"<p>ab</p><p>cd</p>", "ab\r\n\r\ncd\r\n\r\n"},
        {"<p>a</p>", "a"}, // one character gets no break
        {"<table><tr><td>a<br>b</td><td>c</td></tr></table>x", "\tab\tc\r\n"},
        {"<html><head><title>t</title><style>p{}</style></head><body>x<script>y</script>z<br></body>",
         "z"}, // the text in front of a script goes too
        {"lost</b><i>kept</i> tail", "kept"},
        {"<p><img src=\"x.png\">after</p>", "[x.png]after\r\n\r\n"},
        {"<p><img src=\"x.png\"/>after</p>", "[x.png]after\r\n\r\n"}, // the slash closes the tag
        {"<ul><li>one<li>two</ul>", "\r\n\t* one\r\n\t* two"},
        {"<pre>a  b\n c</pre>", "a  b\n c\r\n\r\n"},
        {"<b>  a \r\n\t b</b>", "a b"},
        {"<p><a href=http://x.se/a>link</a> text</p>", "link text\r\n\r\n"},
        {"<p>&lt;b&gt; &amp;</p>", "<b> &\r\n\r\n"},
        {"<!-- <p>x</p> --><p>y</p>", "y"},
        // A tag left open at the end ends before the text's last character: never half a pair.
        {"<p>x<img src=a\xf0\x9f\x98\x80", "x[a\xef\xbf\xbd]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlToText(Q(c.html)), Q(c.text)) << c.html;
}

TEST(HtmlToText, UnmatchedEndTagsAndDeepNestingStayLinear)
{
    QString html;
    html.reserve(1100000);
    for (int i = 0; i < 100000; ++i)
        html += Q("<b>");
    for (int i = 0; i < 100000; ++i)
        html += Q("</x>");
    html += Q("x</b><p>end</p>");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HtmlToText(html), Q("xend\r\n\r\n"));
    // A hang guard: quadratic unwinding takes minutes here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(HtmlCodePage, MetaBelow512Only)
{
    const QString meta = Q("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
    EXPECT_EQ(GetHtmlCodePage(Q("<html><head>") + meta), 65001);
    EXPECT_EQ(GetHtmlCodePage(Q("<META HTTP-EQUIV=content-type CONTENT='text/html; charset=iso-8859-2'>")), 28592);
    EXPECT_EQ(GetHtmlCodePage(Q("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-15\">")),
              28605);
    EXPECT_EQ(
        GetHtmlCodePage(Q("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-2\"/>")),
        28592);
    EXPECT_EQ(GetHtmlCodePage(Q("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">")), 0);
    EXPECT_EQ(GetHtmlCodePage(Q("<p>") + QString(600, QLatin1Char('x')) + Q("</p>") + meta), 0);
    EXPECT_EQ(GetHtmlCodePage(Q("<p>plain</p>")), 0);
}

TEST(HtmlCid, ReferencesBecomeEncodedFileNames)
{
    TCidMap map;
    map.Add(Q("img1@x"), Q("it's #1.png"));
    map.Add(Q("IMG1@X"), Q("second.png")); // the first id wins, letter case aside
    map.Add(Q("evil"), Q("x' onerror=alert(1) '.png"));
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<img src=\"cid:img1@x\">", "<img src=\"it%27s%20%231.png\">"},
        {"<img src='cid:Img1@X' alt=a>", "<img src='it%27s%20%231.png' alt=a>"},
        {"<img src=cid:img1@x>", "<img src=it%27s%20%231.png>"},
        {"<img src='cid:evil'>", "<img src='x%27%20onerror%3Dalert%281%29%20%27.png'>"},
        {"<img src=\"cid:other\">", "<img src=\"cid:other\">"},
        {"<p>cid:img1@x</p>", "<p>cid:img1@x</p>"}, // not in a tag's value
        {"<img alt=x cid:img1@x>", "<img alt=x cid:img1@x>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceCidReferences(Q(c.in), map), Q(c.out)) << c.in;
    EXPECT_EQ(ReplaceCidReferences(Q("<img src=\"cid:a\">"), TCidMap()), Q("<img src=\"cid:a\">"));
    // For the shown text the name stands as it is, from the same pass.
    QString asText;
    EXPECT_EQ(ReplaceCidReferences(Q("<b>x</b><img src=cid:img1@x>"), map, &asText), Q("<b>x</b><img src=it%27s%20%231.png>"));
    EXPECT_EQ(asText, Q("<b>x</b><img src=it's #1.png>"));
    map.RemoveFile(Q("it's #1.png"));
    EXPECT_EQ(map.File(u"img1@x"), Q("second.png"));

    // A hang guard: each tag of a large body searched to the end for "cid:", or the body copied at
    // every replacement, takes minutes here.
    QString many;
    for (int i = 0; i < 200000; ++i)
        many += Q("<b>a</b>");
    for (int i = 0; i < 20000; ++i)
        many += Q("<img src=\"cid:img1@x\">");
    const auto start = std::chrono::steady_clock::now();
    const QString replaced = ReplaceCidReferences(many, map);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(replaced.count(Q("second.png")), 20000);
    EXPECT_FALSE(replaced.contains(Q("cid:")));
}

// What a browser follows by itself: every meta, link and base tag goes, as a blank, whatever its
// case, separator, quoting or place; a blank never makes a new tag of what is left around it.
TEST(HtmlNavigation, MetaLinkAndBaseTagsGo)
{
    // "~" stands for the zero-width space that takes a tag's place.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<p>a</p><meta http-equiv=\"refresh\" content=\"0;url=https://x.example/\"><p>b</p>", "<p>a</p>~<p>b</p>"},
        {"<META HTTP-EQUIV=Refresh CONTENT=0>x", "~x"},
        {"<meta/http-equiv=refresh content=0>x", "~x"},
        {"<meta\thttp-equiv='&#114;efresh'>x", "~x"},
        {"<link rel=preconnect href=https://x.example>x", "~x"},
        {"<link rel=\"dns-prefetch\" href=\"//x.example\">x", "~x"},
        {"<base href=https://x.example/>x", "~x"},
        {"<meta content=\"a>b\" http-equiv=refresh>", "~b\" http-equiv=refresh>"},
        {"<me<meta >ta http-equiv=refresh>", "<me~ta http-equiv=refresh>"},
        {"<meta<meta http-equiv=refresh>", "<meta~"},
        {"<!-- <meta http-equiv=refresh> -->", "<!-- ~ -->"},
        {"<meta", "~"},
        {"<metadata>x</metadata><linkx><baseball>", "<metadata>x</metadata><linkx><baseball>"},
        {"<p>no tags to drop</p>", "<p>no tags to drop</p>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithoutNavigation(Q(c.in)), Q(c.out).replace(QLatin1Char('~'), QChar(0x200B))) << c.in;
}

// The references of many names in one pass: every occurrence, overlapping ones and names holding
// brackets too, and nothing else.
TEST(HtmlReferences, EveryBracketedNameIsFoundInOnePass)
{
    const TReferenceFinder finder({Q("a.png"), Q("a]b.png"), Q("b.png"), Q("[x")});
    const QString text = Q("see [a.png] and [a]b.png], [b.png][a.png] [[x] [A.PNG] [c.png] a.png]");
    QStringList found;
    finder.Find(text, [&](qsizetype Start, qsizetype Length) { found << text.mid(Start, Length); });
    EXPECT_EQ(found, QStringList({Q("[a.png]"), Q("[a]b.png]"), Q("[b.png]"), Q("[a.png]"), Q("[[x]")}));
    EXPECT_TRUE(TReferenceFinder({}).IsEmpty());

    // A hang guard: 1,000 names and 25,000 references, each name looked for in the whole text,
    // took minutes in the reader.
    QStringList names;
    QString many;
    for (int i = 0; i < 1000; ++i)
        names << Q("part%1.png").arg(i);
    for (int i = 0; i < 25000; ++i)
        many += Q("[part%1.png] ").arg(i % 1000);
    const auto start = std::chrono::steady_clock::now();
    int count = 0;
    TReferenceFinder(names).Find(many, [&](qsizetype, qsizetype) { ++count; });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(count, 25000);
}

} // namespace

} // namespace HtmlTextTestFile
