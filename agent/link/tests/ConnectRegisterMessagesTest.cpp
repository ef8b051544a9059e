// The three session replies read from server texts: values, defaults, refusals, the code page the
// connect reply sets and the organisation areas of the register reply.
#include "agent/link/ConnectRegisterMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/protocol/ParserU.h"

#include "QxCommon/CodePagesU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace ConnectRegisterMessagesTestFile {

namespace {

// EXPECT_TRUE does not stop the caller, so a text that fails to parse still comes back as null.
// Init, Connect and Register dereference the result directly and therefore need text that parses;
// the tests that call this themselves can assert first.
std::unique_ptr<TVevodavevMsg> Parse(const QString& Text)
{
    auto m = TParser().ParseMessage(Text);
    EXPECT_TRUE(m) << Text.toStdString();
    return m;
}

// The opening record's fields without its closing bracket, so that callers can append more fields,
// each led by "~", before closing it.
const QString InitHead = QStringLiteral(
    "result=ok~serverPingTime=30~timeoutRequestToServer=10~ssoLoopbackPort=0~ssoLoopbackPortSpan=0~ssoLoginTimeout=0");

// Extra joins the record, while EndPoints becomes the item after it. The parsed message is
// destroyed on return and the reply lives on, so the tests read values after their source has
// gone.
std::unique_ptr<MInitRequestReply> Init(const QString& Extra, const QString& EndPoints = QStringLiteral("<>"))
{
    auto m = Parse(QStringLiteral("{[reply~ok]~initRequest=[(") + InitHead + Extra + QStringLiteral(")~") + EndPoints
                   + QStringLiteral("]}"));
    return std::make_unique<MInitRequestReply>(nullptr, *m);
}

std::unique_ptr<MConnectAgentGUIReply> Connect(const QString& Head)
{
    auto m = Parse(QStringLiteral("{[reply~ok]~connectAgentGUI=[(result=ok") + Head + QStringLiteral(")]}"));
    return std::make_unique<MConnectAgentGUIReply>(nullptr, *m);
}

// Items follows the record and has to start with "~". A complete reply needs four: the languages,
// one that stays empty in these tests, the location blocks and the area names.
std::unique_ptr<MRegisterAgentGUIReply> Register(const QString& Items)
{
    auto m = Parse(QStringLiteral("{[reply~ok]~registerAgentGUI=[(result=ok~userName=\"ada\")") + Items
                   + QStringLiteral("]}"));
    return std::make_unique<MRegisterAgentGUIReply>(nullptr, *m);
}

// Building a connect reply changes the code page for the whole program. Declare one of these
// before the first such reply, so that the old page is back when the test ends, even after a fatal
// assertion.
struct CodePageRestore {
    int Saved = AnsiCodePage();
    ~CodePageRestore() { SetAnsiCodePage(Saved); }
};

} // namespace

TEST(InitRequestReply, ReadsValuesAndEndPoints)
{
    // End points are a flat list of address and port in turn, with addresses quoted and ports
    // bare. The single sign-on flags are left out here and read as false.
    auto r = Init(QStringLiteral("~encryptedTCPAgent=true~farlaneUrlCompanyName=\"Acme\"~onlineHelpBaseUrl=\"http://h\""),
                  QStringLiteral("<\"10.0.0.1\"~4001~\"10.0.0.2\"~4002>"));
    EXPECT_EQ(r->Result(), QStringLiteral("ok"));
    EXPECT_EQ(r->ServerPingTime(), 30);
    EXPECT_EQ(r->TimeoutRequestToServer(), 10);
    EXPECT_TRUE(r->EncryptedTCP());
    EXPECT_FALSE(r->SSOEnabled());
    EXPECT_FALSE(r->SSOEnforced());
    EXPECT_EQ(r->Company(), QStringLiteral("Acme"));
    EXPECT_EQ(r->HelpBaseURL(), QStringLiteral("http://h"));
    EXPECT_EQ(r->ConnectionEndPointList().ToStringList(),
              (QStringList{"10.0.0.1", "4001", "10.0.0.2", "4002"}));
}

TEST(InitRequestReply, RefusesStrictReadsThatFail)
{
    struct Row {
        const char* Name;
        QString Text;
    };
    // Each row spoils one thing in an otherwise good reply. In oddEndPoints, for example, the
    // three entries "h", 1 and "k" leave the second address without a port. The value yes for
    // ssoEnabled is refused here, whereas the connect reply reads casLoginRequired=yes as false.
    const Row rows[] = {
        {"ssoEnabledNotBoolean", QStringLiteral("{[reply~ok]~initRequest=[(") + InitHead + "~ssoEnabled=yes)~<>]}"},
        {"pingTimeMissing", QStringLiteral("{[reply~ok]~initRequest=[(result=ok~timeoutRequestToServer=10~ssoLoopbackPort=0~ssoLoopbackPortSpan=0~ssoLoginTimeout=0)~<>]}")},
        {"pingTimeLiteral", QStringLiteral("{[reply~ok]~initRequest=[(result=ok~serverPingTime=\"30\"~timeoutRequestToServer=10~ssoLoopbackPort=0~ssoLoopbackPortSpan=0~ssoLoginTimeout=0)~<>]}")},
        {"oddEndPoints", QStringLiteral("{[reply~ok]~initRequest=[(") + InitHead + ")~<\"h\"~1~\"k\">]}"},
        {"addressNotLiteral", QStringLiteral("{[reply~ok]~initRequest=[(") + InitHead + ")~<host~1>]}"},
        {"portNotNumber", QStringLiteral("{[reply~ok]~initRequest=[(") + InitHead + ")~<\"h\"~\"1\">]}"},
        {"noEndPointList", QStringLiteral("{[reply~ok]~initRequest=[(") + InitHead + ")]}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // The text itself has to parse, so that the exception expected below comes from the
        // reply's constructor and not from the parser.
        auto m = Parse(row.Text);
        ASSERT_TRUE(m);
        EXPECT_ANY_THROW(MInitRequestReply(nullptr, *m));
    }
}

TEST(ConnectAgentGUIReply, ReadsValuesWithDefaults)
{
    CodePageRestore restore;
    // The braces of the key are escaped with backslashes in the message, since bare ones enclose a
    // whole message; the reader drops the escapes and gives {3233,17}.
    auto r = Connect(QStringLiteral("~dn=\"1001\"~passwordEnabled=true~telephonyResult=lightMode~timeStamp=\"20260101\""
                                    "~publicKey=\"\\{3233,17\\}\"~casType=\"telepo\"~casLoginRequired=yes~appSrvPortNumber=211"));
    EXPECT_EQ(r->Result(), QStringLiteral("ok"));
    EXPECT_EQ(r->Dn(), QStringLiteral("1001"));
    EXPECT_TRUE(r->PasswordEnabled());
    EXPECT_EQ(r->TelephonyResult(), QStringLiteral("lightMode"));
    EXPECT_EQ(r->TimeStamp(), QStringLiteral("20260101"));
    EXPECT_EQ(r->PublicKey(), QStringLiteral("{3233,17}"));
    EXPECT_EQ(r->CustomerAttendanceSystem(), QStringLiteral("telepo"));
    EXPECT_FALSE(r->CasLoginRequired()); // a flag is true only for "true"
    EXPECT_EQ(r->AppSrvPortNumber(), 211);
    // Numbers absent from the reply read as 0, and an absent key as empty text.
    EXPECT_EQ(r->RedirectPort(), 0);
    EXPECT_EQ(r->TelephonyCode(), 0);
    EXPECT_EQ(r->AppSrvPingTime(), 0);
    EXPECT_TRUE(Connect(QString())->PublicKey().isEmpty());
}

TEST(ConnectAgentGUIReply, SetsTheProgramsCodePage)
{
    CodePageRestore restore;
    struct Row {
        const char* Name;
        const char* Head;
        int CodePage;
    };
    // A missing, quoted, double-byte or unknown page falls back to 28591; only a bare number
    // naming a usable page is taken over.
    const Row rows[] = {
        {"missing", "", 28591},
        {"windows1252", "~codePage=1252", 1252},
        {"literal", "~codePage=\"1252\"", 28591},
        {"cyrillic", "~codePage=1251", 1251},
        {"doubleByte", "~codePage=932", 28591},
        {"unknown", "~codePage=1234", 28591},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Starting from 65001, which no row expects, shows that the constructor sets the page in
        // every case, even when the field is missing.
        SetAnsiCodePage(65001);
        Connect(QString::fromLatin1(row.Head));
        EXPECT_EQ(AnsiCodePage(), row.CodePage);
    }
}

TEST(RegisterAgentGUIReply, ReadsValuesAndLanguages)
{
    // Codes and names alternate, and each pair becomes a line code=name. The later "EN" takes the
    // place of the first line, so it stays ahead of sv.
    auto r = Register(QStringLiteral("~<\"en\"~\"English\"~\"sv\"~\"Svenska\"~\"EN\"~\"Engelska\"~\"odd\">~[]~[]~[]"));
    EXPECT_EQ(r->Result(), QStringLiteral("ok"));
    EXPECT_EQ(r->UserName(), QStringLiteral("ada"));
    EXPECT_EQ(r->PwdValidDays(), 0);
    // A line whose name is present in any letter case is overwritten; the unpaired last item is
    // ignored.
    EXPECT_EQ(r->Languages().ToStringList(), (QStringList{"EN=Engelska", "sv=Svenska"}));

    // A pair with an empty name leaves no line behind.
    auto empty = Register(QStringLiteral("~<\"en\"~\"English\"~\"sv\"~\"\">~[]~[]~[]"));
    EXPECT_EQ(empty->Languages().ToStringList(), (QStringList{"en=English"}));
}

TEST(RegisterAgentGUIReply, BuildsOrganisationAreasFromBothItems)
{
    // The third item gives each area's locations and the fourth its display name, matched by
    // identifier. The locations b, a, b come out sorted and without the repeat, as a, b.
    auto r = Register(QStringLiteral("~<>~[]~[north=[<\"b\"~\"a\"~\"b\">]~south=[<\"x\">]]~[(north=\"North\")]"));
    // Extraction hands the list to the caller, after which the reply holds none and OrgAreas gives
    // null.
    std::unique_ptr<TOrgLocationList> areas = r->ExtractOrgAreas();
    ASSERT_TRUE(areas);
    EXPECT_EQ(r->OrgAreas(), nullptr);
    ASSERT_EQ(areas->Count(), 2);
    // These are plain pointers to entries that the list owns, so they are valid only while areas
    // lives.
    auto* north = static_cast<TOrgLocations*>(areas->GetByDBName(QStringLiteral("north")));
    auto* south = static_cast<TOrgLocations*>(areas->GetByDBName(QStringLiteral("south")));
    ASSERT_TRUE(north && south);
    EXPECT_EQ(north->GuiName(), QStringLiteral("North"));
    EXPECT_EQ(north->Locations().ToStringList(), (QStringList{"a", "b"}));
    EXPECT_EQ(north->GetItem(0), QStringLiteral("a"));
    EXPECT_EQ(south->GuiName(), QString()); // named only by its location block
    EXPECT_EQ(south->Locations().ToStringList(), (QStringList{"x"}));

    // An empty list of names is accepted, and the location block alone creates the area. Without
    // extraction the list stays with the reply.
    auto blocksOnly = Register(QStringLiteral("~<>~[]~[west=[<\"w\">]]~[]"));
    ASSERT_EQ(blocksOnly->OrgAreas()->Count(), 1);
    EXPECT_EQ(blocksOnly->OrgAreas()->GetItem(0)->DBName(), QStringLiteral("west"));
}

TEST(RegisterAgentGUIReply, RefusesMissingItemsAndNonLiteralLanguages)
{
    // In order: no items at all, one item too few, a language code without quotes, and a block
    // where the language list belongs.
    for (const char* items : {"", "~<>~[]~[]", "~<en~\"English\">~[]~[]~[]", "~[]~[]~[]~[]"}) {
        SCOPED_TRACE(items);
        auto m = Parse(QStringLiteral("{[reply~ok]~registerAgentGUI=[(result=ok)") + QString::fromLatin1(items)
                       + QStringLiteral("]}"));
        ASSERT_TRUE(m);
        EXPECT_ANY_THROW(MRegisterAgentGUIReply(nullptr, *m));
    }
}

TEST(ConnectRegisterReplies, TheGuiPortBuildsThemByIdentifier)
{
    CodePageRestore restore;
    // Registration has to come before the conversions below, which pick the reply class from the
    // message's identifier, such as initRequest.
    RegisterConnectRegisterReplies();
    auto init = Parse(QStringLiteral("{[reply~ok]~initRequest=[(") + InitHead + QStringLiteral(")~<>]}"));
    auto connect = Parse(QStringLiteral("{[reply~ok]~connectAgentGUI=[(result=ok)]}"));
    auto reg = Parse(QStringLiteral("{[reply~ok]~registerAgentGUI=[(result=ok)~<>~[]~[]~[]]}"));
    EXPECT_EQ(TGUIProtocol::APIToOwnerMsg(*init, nullptr)->ClassName(), QStringLiteral("MInitRequestReply"));
    EXPECT_EQ(TGUIProtocol::APIToOwnerMsg(*connect, nullptr)->ClassName(), QStringLiteral("MConnectAgentGUIReply"));
    EXPECT_EQ(TGUIProtocol::APIToOwnerMsg(*reg, nullptr)->ClassName(), QStringLiteral("MRegisterAgentGUIReply"));
}

} // namespace ConnectRegisterMessagesTestFile
