// The browser's engine-free rules: status names, the bytes of post data and headers, and the URLs
// a panel loads.
#include "platform/webview/WebRulesU.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace WebRulesTestFile {

TEST(WebRules, StatusNames)
{
    const struct {
        int Code;
        const char* Name;
    } cases[] = {{400, "HTTP_STATUS_BAD_REQUEST"},   {404, "HTTP_STATUS_NOT_FOUND"},
                 {415, "HTTP_STATUS_UNSUPPORTED_MEDIA"}, {449, "HTTP_STATUS_RETRY_WITH"},
                 {500, "HTTP_STATUS_SERVER_ERROR"},  {505, "HTTP_STATUS_VERSION_NOT_SUP"},
                 {416, "Unknown error"},             {418, "Unknown error"},
                 {0, "Unknown error"},               {506, "Unknown error"}};
    for (const auto& c : cases)
        EXPECT_EQ(HttpStatusName(c.Code), QLatin1String(c.Name)) << c.Code;
}

TEST(WebRules, OneBytePerCharacter)
{
    EXPECT_EQ(WebBytes(QStringLiteral("abc"), QStringLiteral("t")), QByteArray("abc"));
    EXPECT_EQ(WebBytes(QStringLiteral("å"), QStringLiteral("t")), QByteArray("\xE5"));
    EXPECT_EQ(WebBytes(QStringLiteral("aŁb"), QStringLiteral("t")), QByteArray("a?b"));
    EXPECT_TRUE(WebBytes(QString(), QStringLiteral("t")).isEmpty());
}

TEST(WebRules, HeaderTexts)
{
    using H = QList<QPair<QByteArray, QByteArray>>;
    // The survey's header, ended by LF CR: one header.
    EXPECT_EQ(ParseHeaderText("Content-type: application/x-www-form-urlencoded\n\r"),
              (H{{"Content-type", "application/x-www-form-urlencoded"}}));
    EXPECT_EQ(ParseHeaderText("A: 1\r\nB:two words\r\n"), (H{{"A", "1"}, {"B", "two words"}}));
    EXPECT_TRUE(ParseHeaderText("").isEmpty());
    EXPECT_TRUE(ParseHeaderText("no colon\r\n: no name").isEmpty());
}

TEST(WebRules, UrlsAPanelLoads)
{
    const struct {
        const char* Text;
        bool Loads;
    } cases[] = {{"http://intranet/x", true},  {"HTTPS://intranet/x", true}, {"about:blank", true},
                 {" http://x ", true},         {"mailto:a@b.c", false},      {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false}, {"data:text/html,hi", false}, {"", false},
                 {"/etc/passwd", false},       {"http://", false},           {"about:config", false},
                 // Ordinary addresses a strict reading refused: the scheme and host decide.
                 {"http://x/find?q=two words", true}, {"http://x/a|b", true}, {"http://x/?q=\"quoted\"", true},
                 {"http://x/?f={id}", true},   {"http://x/?p=100%", true},  {"https://x/%zz", true},
                 // ... and the same characters never make another scheme or a missing host pass.
                 {"file:///a b|c", false},      {"javascript:alert(\"a b\")", false}, {"http:// a|b/", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsWebPanelUrl(WebPanelUrl(QString::fromUtf8(c.Text))), c.Loads) << c.Text;
    EXPECT_EQ(WebPanelUrl(QStringLiteral(" http://x ")).toString(), QStringLiteral("http://x"));
    // What goes on the wire: each such character encoded, an existing escape kept.
    EXPECT_EQ(WebPanelUrl(QStringLiteral("http://x/a|b?q=two words&p=100%&e=%26")).toEncoded().toStdString(),
              "http://x/a%7Cb?q=two%20words&p=100%25&e=%26");
}

} // namespace WebRulesTestFile
