// What the web commands build: panel names, the portal's search text by contact kind, the
// co-browse and survey addresses and the browser's command line.
#include "agent/gui/maincores/WebLinksU.h"

#include "agent/model/ContactU.h"

#include "QxCommon/md5.h"

#include <gtest/gtest.h>

#include <memory>

// This file's own names, apart from those of the test files compiled with it.
namespace WebLinksTestFile {

namespace {

// Builds a contact for one table row. The kind is set first, then the pairs go in one by one in
// the order given, so a row spells out only the data that matter to its case.
std::shared_ptr<TQxContact> Contact(TCurrentContactsType Type, const QList<QPair<QString, QString>>& Data)
{
    auto c = std::make_shared<TQxContact>(12);
    c->SetCurrentContactsType(Type);
    for (const auto& [name, value] : Data)
        c->SetUdataValue(name, value);
    return c;
}

TEST(WebLinks, PanelNames)
{
    EXPECT_EQ(WebPanelName(QString()), QStringLiteral("URL"));
    EXPECT_EQ(WebPanelName(QStringLiteral("TwitterFrame")), QStringLiteral("URL_TwitterFrame"));
}

// The rows pin down an order of preference. For an incoming IVR call "emailCategories" wins over
// "Errand"; without it the parts Errand, Menuchoice and Entrance are joined by single blanks, and
// a missing part leaves no extra blank, so M and N alone give "M N". An e-mail takes its preview
// before its subject, and the subject comes back trimmed, " S " as "S".
TEST(WebLinks, PortalPhraseByContactKind)
{
    // Shared pairs, so that the rows differ visibly only in what decides the phrase.
    const QPair<QString, QString> call{"media", "call"}, in{"direction", "incoming"}, out{"direction", "outgoing"};
    const struct {
        const char* Case;
        std::shared_ptr<TQxContact> C;
        const char* Phrase;
        bool Focus;
    } rows[] = {
        {"ivr with categories", Contact(ctIvr, {call, in, {"emailCategories", "Cat"}, {"Errand", "E"}}), "Cat", true},
        {"ivr without", Contact(ctIvr, {call, in, {"Errand", "E"}, {"Menuchoice", "M"}, {"Entrance", "N"}}), "E M N",
         true},
        {"ivr errand only", Contact(ctIvr, {call, in, {"Errand", "E"}}), "E", true},
        {"call-back", Contact(ctCallback, {call, out, {"Menuchoice", "M"}, {"Entrance", "N"}}), "M N", true},
        {"outgoing not call-back", Contact(ctOutbound, {call, out, {"Errand", "E"}}), "", true},
        {"mail preview first", Contact(ctMailServer, {{"media", "email"}, {"emailRecvPreview", "P"},
                                                      {"emailHdrSubject", "S"}}), "P", true},
        {"mail subject", Contact(ctMailServer, {{"media", "email"}, {"emailHdrSubject", " S "}}), "S", true},
        {"work item has no subject", Contact(ctMailServer, {{"media", "email"}, {"emailHdrSubject", "S"},
                                                            {"subContactType", "workItem"}}), "", true},
        {"chat question", Contact(ctChat, {{"media", "chat"}, {"visitorQuestion", "Q"}, {"Errand", "E"}}), "Q", false},
        {"chat errand", Contact(ctChat, {{"media", "chat"}, {"Errand", "E"}}), "E", false},
    };
    for (const auto& r : rows) {
        // Set to false anew for each row: a true can then only come from PortalPhrase, not from
        // the row before.
        bool focus = false;
        EXPECT_EQ(PortalPhrase(r.C.get(), focus), QLatin1String(r.Phrase)) << r.Case;
        EXPECT_EQ(focus, r.Focus) << r.Case;
    }
    bool focus = false;
    // No contact is a permitted argument and gives an empty phrase; what happens to the focus flag
    // is left open here.
    EXPECT_TRUE(PortalPhrase(nullptr, focus).isEmpty());
}

TEST(WebLinks, CoBrowse)
{
    const TCoBrowseSettings s{QStringLiteral("http://cob"), QStringLiteral("60"), QStringLiteral("5"),
                              QStringLiteral("2")};
    QString url;
    // With a key the address carries a hash over the contact's number, two number signs and the
    // key, here "12##k1".
    ASSERT_EQ(CoBrowseUrl(12, QStringLiteral("k1"), s, url), TCoBrowseLink::Open);
    EXPECT_EQ(url, QStringLiteral("http://cob/agent.html?key=k1&hash=") + TMD5::CreateKey("12##k1") +
                       QStringLiteral("&timeout=60&rate=5&refresh=2"));
    // The key encoded in the query, the hash over the key itself (Latin-1).
    ASSERT_EQ(CoBrowseUrl(12, QStringLiteral("a&bå"), s, url), TCoBrowseLink::Open);
    // The same letter takes two forms: in the query å is its two UTF-8 bytes, %C3%A5, while the
    // hash takes the single byte E5. Encoding the key before hashing would change the hash and
    // fail here.
    EXPECT_TRUE(url.startsWith(QStringLiteral("http://cob/agent.html?key=a%26b%C3%A5&hash=") +
                               TMD5::CreateKey("12##a&b\xE5")))
        << url.toStdString();
    // Without a key there is nothing to hash, so the address names an action and the contact's
    // number instead; the three settings still follow.
    ASSERT_EQ(CoBrowseUrl(12, QString(), s, url), TCoBrowseLink::Open);
    EXPECT_EQ(url, QStringLiteral("http://cob/agent.html?action=startCOBNoKey&contactId=12&timeout=60&rate=5&refresh=2"));
    EXPECT_EQ(CoBrowseUrl(12, QStringLiteral("k1"), {}, url), TCoBrowseLink::NoBase);
    EXPECT_EQ(CoBrowseUrl(12, QString(), {}, url), TCoBrowseLink::NoBase);
    // Contact number 0 means no link at all, even though both a key and a base address are given.
    EXPECT_EQ(CoBrowseUrl(0, QStringLiteral("k1"), s, url), TCoBrowseLink::None);
}

TEST(WebLinks, Survey)
{
    const struct {
        const char* Address;
        const char* Url;
    } rows[] = {{"https://h/p", "https://h:8443/p"}, {"http://h/p", "http://h:8443/p"}, {"h/p", ""},
                {"https://h", ""}, {"", ""}, {"http://h/a/b?x=1", "http://h:8443/a/b?x=1"}};
    for (const auto& r : rows)
        EXPECT_EQ(SurveyUrl(QLatin1String(r.Address), QStringLiteral("8443")), QLatin1String(r.Url)) << r.Address;
    // The blank becomes %20 and the ampersand %26; unencoded, "p&w" would end the password at "p"
    // and start another field.
    EXPECT_EQ(SurveyPostData(QStringLiteral("agent1"), QStringLiteral("7"), QStringLiteral("30"), QStringLiteral("a b"),
                             QStringLiteral("p&w")),
              QStringLiteral("agent=agent1&systemid=7&daystoshow=30&userid=a%20b&password=p%26w"));
    EXPECT_EQ(SurveyHeaders(), QStringLiteral("Content-type: application/x-www-form-urlencoded\n\r"));
}

TEST(WebLinks, BrowserCommand)
{
    const QString url = QStringLiteral("http://x/a b");
    // A command without a placeholder gets the address appended. The command is split at its
    // blanks, but the address stays one argument although it holds a blank itself.
    EXPECT_EQ(BrowserArgv(QStringLiteral("/opt/b --new-window"), url),
              (QStringList{"/opt/b", "--new-window", url}));
    // With %u the address takes the placeholder's place and is not appended a second time.
    EXPECT_EQ(BrowserArgv(QStringLiteral("firefox %u"), url), (QStringList{"firefox", url}));
    // Quotes keep a program path with blanks together, and are dropped from the argument.
    EXPECT_EQ(BrowserArgv(QStringLiteral("\"/opt/my browser/b\""), url), (QStringList{"/opt/my browser/b", url}));
    // No command gives an empty list, not a list with the address as the program.
    EXPECT_TRUE(BrowserArgv(QString(), url).isEmpty());
    // Only http and https reach a browser: an option or a file never.
    EXPECT_TRUE(BrowserArgv(QStringLiteral("/opt/b"), QStringLiteral("--remote-debugging-port=1")).isEmpty());
    EXPECT_TRUE(BrowserArgv(QStringLiteral("/opt/b"), QStringLiteral("file:///etc/passwd")).isEmpty());
}

} // namespace

} // namespace WebLinksTestFile
