// Contacts built from wire text through the parser, their data writes, kind tests, automatic
// acceptance, display forms and copies, and the contact lists.
#include "agent/model/ContactU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/SysUtilsU.h"
#include "QxCommon/tests/LogCapture.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/core/testsupport/FakeAgentFacades.h"

#include <gtest/gtest.h>

#include <vector>

// This file's own names, apart from those of the test files compiled with it.
namespace ContactTestFile {

namespace {

// The state message carrying Items as its contact list.
std::unique_ptr<TVevodavevMsg> StateMessage(const QString& Items)
{
    // Items is the inside of the contact list, its contacts joined by "~". The parser returns null
    // for text it refuses, so callers have to test the result.
    return TParser().ParseMessage(QStringLiteral(R"({[event~ok~"F"]~agentState=[contactList=[)") + Items
                                  + QStringLiteral("]]}"));
}

// The reference points into Msg, so the message has to outlive its use.
const TMetaList& ContactItems(const TVevodavevMsg& Msg)
{
    const TMetaList* list = Msg.Data()->GetAsMetaList(0);
    // An EXPECT, because the ASSERT macros return without a value and so cannot be used in a
    // function that returns one.
    EXPECT_EQ(list->Identifier(), QStringLiteral("contactList"));
    return *list;
}

// One contact from its head fields and data, written as the server writes them.
std::unique_ptr<TQxContact> ContactFromWire(const QString& Head, const QString& Data = QString())
{
    // A contact is a list of one or two key-value lists: [(head)] or [(head)~(data)].
    QString item = QStringLiteral("[(") + Head + QLatin1Char(')');
    // A null string leaves the data item out, while an empty one that is not null would write
    // "()". The rows about a missing data item depend on this difference.
    if (!Data.isNull())
        item += QStringLiteral("~(") + Data + QLatin1Char(')');
    item += QLatin1Char(']');
    auto msg = StateMessage(item);
    // A different exception type from the ones the contact itself throws, so a mistake in a row's
    // text cannot pass for an expected error.
    if (!msg)
        throw std::runtime_error("the parser refused the test's text");
    // The message is freed on return, so each test using this helper also relies on the contact
    // keeping its own copies.
    return std::make_unique<TQxContact>(*ContactItems(*msg).GetAsMetaList(0));
}

// UdataChanged is true by default, and a contact that says so must have a data item or its
// constructor throws. Calls that pass no data therefore have to pass false.
QString Head(int Id, const QString& Type = QStringLiteral("inbound"), const QString& Status = QStringLiteral("active"),
             const QString& Assoc = QStringLiteral("main"), bool UdataChanged = true)
{
    // The first arg() fills %1. The last one fills %2 to %5 in a single pass, in the order of the
    // text and not of the parameters, so a "%" inside a value is not taken for a placeholder.
    return QStringLiteral("contactId=%1~udataChanged=%2~contactStatus=%3~currentContactsType=%4~assocType=%5")
        .arg(Id)
        .arg(UdataChanged ? QStringLiteral("true") : QStringLiteral("false"), Status, Type, Assoc);
}

// Googletest builds a new fixture for each test, so log, settings, user, area and value sets do
// not carry over from one test to the next.
class ContactTest : public testing::Test {
protected:
    TLogCapture LogFile;
    ixotest::FakeSessionFacts Session;
    ixotest::FakeMainWindow MainWindow;
};

} // namespace

TEST_F(ContactTest, FromWireText)
{
    // For a row with an error only the error text is checked; the remaining columns are fillers.
    struct Row {
        const char* name;
        QString head;
        QString data; // null: no data item
        const char* error; // the message model's error text, or null
        int contactId;
        TContactStatus status;
        int paired;
        int udataCount;
    };
    const QString base = QStringLiteral("contactId=7~currentContactsType=inbound~assocType=main");
    // The flag udataChanged decides whether the data item is read: false ignores one that is
    // present, and true demands it. The paired id counts only as a number, so the literal "12" and
    // the identifier x12 leave it at 0. A status word that is not known gives csUnknown, but a
    // missing status is an error.
    const Row rows[] = {
        {"udataChanged false ignores a present data item",
         base + QStringLiteral("~udataChanged=false~contactStatus=active"), QStringLiteral(R"(media="call")"),
         nullptr, 7, csActive, 0, 0},
        {"udataChanged true without the data item",
         base + QStringLiteral("~udataChanged=true~contactStatus=active"), QString(), "MetaItem is not KeyValueList",
         0, csUnknown, 0, 0},
        {"udataChanged true copies the data",
         base + QStringLiteral("~udataChanged=true~contactStatus=active"), QStringLiteral(R"(media="call"~Ani="1")"),
         nullptr, 7, csActive, 0, 2},
        {"paired id as literal", base + QStringLiteral(R"(~udataChanged=false~contactStatus=active~pairedContactId="12")"),
         QString(), nullptr, 7, csActive, 0, 0},
        {"paired id as identifier", base + QStringLiteral("~udataChanged=false~contactStatus=active~pairedContactId=x12"),
         QString(), nullptr, 7, csActive, 0, 0},
        {"paired id as number", base + QStringLiteral("~udataChanged=false~contactStatus=active~pairedContactId=12"),
         QString(), nullptr, 7, csActive, 12, 0},
        {"status parkedDropped", base + QStringLiteral("~udataChanged=false~contactStatus=parkedDropped"), QString(),
         nullptr, 7, csParkedDropped, 0, 0},
        {"status in the wrong case is unknown", base + QStringLiteral("~udataChanged=false~contactStatus=Active"),
         QString(), nullptr, 7, csUnknown, 0, 0},
        {"status missing", base + QStringLiteral("~udataChanged=false"), QString(), "Empty value", 0, csUnknown, 0, 0},
        {"udataChanged not a Boolean", base + QStringLiteral("~udataChanged=yes~contactStatus=active"), QString(),
         "Value is not boolean", 0, csUnknown, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.error) {
            try {
                ContactFromWire(r.head, r.data);
                // Records the failure without returning, unlike FAIL(), so the remaining rows
                // still run.
                ADD_FAILURE() << "no error";
            } catch (const EVevodavevAPITypeError& e) {
                EXPECT_TRUE(e.Message().contains(QLatin1String(r.error))) << e.Message().toStdString();
            }
            continue;
        }
        auto c = ContactFromWire(r.head, r.data);
        EXPECT_EQ(c->ContactId(), r.contactId);
        // The id serves as the object's database name too, as plain digits.
        EXPECT_EQ(c->DBName(), QString::number(r.contactId));
        EXPECT_EQ(c->ContactStatus(), r.status);
        EXPECT_EQ(c->PairedContactId(), r.paired);
        // In the first row this is 0 although the text carries a media entry, which proves that
        // the item was skipped and not just marked as unchanged.
        EXPECT_EQ(c->UdataList().Count(), r.udataCount);
    }
}

TEST_F(ContactTest, UnknownWordsMapSilently)
{
    // The capital in "Inbound" is enough to make the type unknown. Words from the server that are
    // not recognised become the fallback values and leave no error in the log.
    auto c = ContactFromWire(Head(1, QStringLiteral("Inbound"), QStringLiteral("gone"), QStringLiteral("other"), false));
    EXPECT_EQ(c->ContactStatus(), csUnknown);
    EXPECT_EQ(c->CurrentContactsType(), ctUnknown);
    EXPECT_EQ(c->ContactAssocType(), catNotAllowed);
    EXPECT_FALSE(LogFile.Text().contains(QLatin1String("ERROR")));
}

TEST_F(ContactTest, SetUdataValueKeepsTheKind)
{
    // A user whose decimal separator is a comma.
    TFormatSettings saved = FormatSettings();
    // With the comma set, the decimal rows can tell the user's format from that of the wire, which
    // uses a point whatever the setting.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    struct Row {
        const char* name;
        const char* current; // the data item as the server wrote it, or null for an absent key
        const char* value;
        const char* stored;  // the wire text afterwards
        const char* raises;  // exception class, or null
        const char* logged;  // an entry the write leaves, or null
    };
    // The kind of the stored item decides how the new text is read. A decimal 2.5 given "7,25" is
    // parsed with the user's comma and written as 7.25. The integer 2 given "abc" throws and keeps
    // 2, and an identifier refuses a blank in the same way. An absent key has no kind yet, so it
    // becomes a literal, and this change is logged.
    const Row rows[] = {
        {"decimal stays decimal", "k=2.5", "5", "k=5", nullptr, nullptr},
        {"decimal read in the user's format", "k=2.5", "7,25", "k=7.25", nullptr, nullptr},
        {"integer stays integer", "k=2", "5", "k=5", nullptr, nullptr},
        {"absent becomes literal", nullptr, "5", R"(k="5")", nullptr, "changing itEmpty to itLiteral"},
        {"integer refuses text", "k=2", "abc", "k=2", "EConvertError", nullptr},
        {"identifier refuses a blank", "k=abc", "a b", "k=abc", "EVevodavevAPITypeError", nullptr},
        {"identifier", "k=abc", "def", "k=def", nullptr, nullptr},
        {"literal keeps quotes and braces inside", R"(k="x")", R"(a "b" {c})", R"(k="a \"b\" \{c\}")", nullptr, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // For the absent key another entry is sent instead, so that the data item exists and lacks
        // only k.
        auto c = ContactFromWire(Head(1), r.current ? QString::fromUtf8(r.current) : QStringLiteral("other=1"));
        QString raised;
        try {
            c->SetUdataValue(QStringLiteral("k"), QString::fromUtf8(r.value));
        } catch (const Exception& e) {
            // Comparing class names lets one table cover two unrelated kinds of exception, and an
            // empty string stands for none.
            raised = e.ClassName();
        }
        EXPECT_EQ(raised, r.raises ? QString::fromUtf8(r.raises) : QString());
        // Takes k alone into a fresh list, because the text of the whole data would show the other
        // entries too. The raw form keeps the kind visible: k=5 is a number and k="5" a literal.
        // After a refused write this shows the old value.
        TKeyValueList only;
        if (c->UdataList().HasItem(QStringLiteral("k")))
            only.SetAsRaw(QStringLiteral("k"), c->UdataList().GetAsRaw(QStringLiteral("k")));
        EXPECT_EQ(only.APIText(), QStringLiteral("(") + QString::fromUtf8(r.stored) + QStringLiteral(")"));
        if (r.logged) {
            EXPECT_TRUE(LogFile.Text().contains(QLatin1String(r.logged)));
        }
    }
    // The settings are shared by the whole process, so later tests would read numbers with a comma
    // if this were left out. The checks in the loop are all EXPECTs, which do not leave the
    // function before this line.
    FormatSettings() = saved;
}

TEST_F(ContactTest, KindTests)
{
    // An IVR call reads as "Personal" only if its didAgentName is this user; for "bert" it stays
    // "IVR".
    Session.User = QStringLiteral("anna");
    // The inputs are the type in the head and entries of the data; the flags are the answers of
    // the single kind tests, several of which may be true for one contact.
    struct Row {
        const char* name;
        const char* type;
        const char* sub;
        const char* source;
        const char* from;
        const char* didAgent;
        const char* piq;
        const char* typeText;
        bool email, workItem, twitter, facebook, basic, fbMail;
        int piqCount;
    };
    const Row rows[] = {
        {"plain mail", "emailserver", "", "", "c@example.com", "", "3", "Email", true, false, false, false, false, false, 3},
        {"facebook mail", "emailserver", "", "", "c@mx.facebookmail.com", "", "", "Facebook", true, false, false, false,
         false, true, 0},
        {"facebookmail before the @", "emailserver", "", "", "facebookmail@example.com", "", "abc", "Email", true, false,
         false, false, false, false, 0},
        {"no @ at all", "emailserver", "", "", "facebookmail.com", "", "", "Email", true, false, false, false, false,
         false, 0},
        {"tweet", "emailserver", "workItem", "twitter", "bird", "", "", "Twitter", false, true, true, false, false, false, 0},
        {"facebook work item", "emailserver", "workItem", "facebook", "", "", "", "Facebook", false, true, false, true,
         false, false, 0},
        {"basic work item", "emailserver", "workItem", "", "", "", "", "Work item", false, true, false, false, true,
         false, 0},
        {"work item source in the wrong case", "emailserver", "workItem", "Twitter", "", "", "", "Work item", false,
         true, false, false, true, false, 0},
        {"chat work item", "chat", "workItem", "twitter", "", "", "", "Chat", false, true, false, false, false, false, 0},
        {"personal IVR call", "ivr", "did", "", "", "anna", "", "Personal", false, false, false, false, false, false, 0},
        {"IVR call for another agent", "ivr", "did", "", "", "bert", "", "IVR", false, false, false, false, false, false,
         0},
        {"consult outbound", "consultOutbound", "", "", "", "", "", "Enquiry", false, false, false, false, false, false,
         0},
        {"dialer", "dialer", "", "", "", "", "", "Dialer", false, false, false, false, false, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // These four entries are always sent, empty where the row has no value, so the kind tests
        // must treat an empty entry as no match.
        QString data = QStringLiteral(R"(subContactType="%1"~workItemSource="%2"~emailHdrFrom="%3"~didAgentName="%4")")
                           .arg(QString::fromUtf8(r.sub), QString::fromUtf8(r.source), QString::fromUtf8(r.from),
                                QString::fromUtf8(r.didAgent));
        // Here an empty column leaves the entry out altogether. A missing count and one that is no
        // number ("abc") both give 0.
        if (*r.piq)
            data += QStringLiteral(R"(~piqCount="%1")").arg(QString::fromUtf8(r.piq));
        auto c = ContactFromWire(Head(5, QString::fromUtf8(r.type)), data);
        EXPECT_EQ(c->CurrentContactsTypeAsString(), QString::fromUtf8(r.typeText));
        EXPECT_EQ(c->IsEmail(), r.email);
        EXPECT_EQ(c->IsWorkItem(), r.workItem);
        EXPECT_EQ(c->IsTwitterWorkItem(), r.twitter);
        // Both tests have to agree for each row, since one column serves as the expected value of
        // both.
        EXPECT_EQ(c->IsTweet(), r.twitter);
        EXPECT_EQ(c->IsFacebookWorkItem(), r.facebook);
        EXPECT_EQ(c->IsBasicWorkItem(), r.basic);
        EXPECT_EQ(c->IsFacebookEmail(), r.fbMail);
        EXPECT_EQ(c->PiqCount(), r.piqCount);
    }
}

TEST_F(ContactTest, CallSourceCampaignAndUrls)
{
    // A recall entry wins over the CallSource the contact also carries.
    auto recall = ContactFromWire(Head(1), QStringLiteral(R"(recallType="1"~CallSource="web")"));
    EXPECT_EQ(recall->CallSource(), QStringLiteral("recall"));
    auto web = ContactFromWire(Head(1), QStringLiteral(R"(CallSource="web")"));
    EXPECT_EQ(web->CallSource(), QStringLiteral("web"));

    QString name = QStringLiteral("untouched");
    // The output argument is written only when the answer is true, so the caller's earlier text
    // survives a false one.
    EXPECT_FALSE(web->IsCampaign(name));
    EXPECT_EQ(name, QStringLiteral("untouched"));
    auto camp = ContactFromWire(Head(2, QStringLiteral("dialer")), QStringLiteral(R"(campaignName="Spring")"));
    EXPECT_TRUE(camp->IsCampaign(name));
    EXPECT_EQ(name, QStringLiteral("Spring"));

    // The sender's text cannot add parameters of its own; plain handles read as before.
    auto tweet = ContactFromWire(Head(42, QStringLiteral("emailserver")),
                                 QStringLiteral(R"(subContactType="workItem"~workItemSource="twitter"~)"
                                                R"(emailHdrFrom="bob&agent=mallory"~agentName="anna.b")"));
    QString url;
    ASSERT_TRUE(tweet->IsTweet(url));
    // Encoded, the "&" and "=" in the handle become %26 and %3D, so the whole of it stays the
    // customer and the only agent parameter is the contact's own agentName. The dot in "anna.b"
    // needs no encoding, and the number at the end is the contact id from the head.
    EXPECT_EQ(url, QStringLiteral("?customer=bob%26agent%3Dmallory&agent=anna.b&contactId=42"));
    auto inquiry = ContactFromWire(Head(43, QStringLiteral("chat")),
                                   QStringLiteral(R"(workItemSource="twitter"~emailHdrFrom="bob_1"~agentName="anna")"));
    // A chat with Twitter as its source is an inquiry on a tweet and not a tweet itself, as the
    // last check on this contact shows. The two tests build the same form of address.
    ASSERT_TRUE(inquiry->IsInquiryOnTweet(url));
    EXPECT_EQ(url, QStringLiteral("?customer=bob_1&agent=anna&contactId=43"));
    EXPECT_FALSE(inquiry->IsTweet(url));

    auto fb = ContactFromWire(Head(44, QStringLiteral("emailserver")),
                              QStringLiteral(R"(subContactType="workItem"~workItemSource="facebook"~contentUrl="https://fb/x?id=1")"));
    ASSERT_TRUE(fb->IsFacebookWorkItem(url));
    // The content address already has a query, so the language is joined to it with "&".
    EXPECT_EQ(url, QStringLiteral("https://fb/x?id=1&lang=en"));
}

TEST_F(ContactTest, AutoAccept)
{
    // Each row sets one switch and one delay in the agent's settings and expects the contact to
    // consult exactly these two names.
    struct Row {
        const char* name;
        const char* type;
        const char* distribution;
        const char* setting;    // the setting consulted
        const char* value;      // its value, or null when the agent lacks it
        const char* delayKey;
        const char* delayValue; // null: absent
        bool accept;
        int delay;
    };
    // The contact type chooses the group of settings, and the distribution chooses queue for
    // "push" or waiting list for "pull". Inbound and unknown types use the inbound queue even for
    // "pull", while ivr does follow it. Only the exact text "on" accepts. The delay is read on its
    // own, so it is 6 even where the switch is off, and it is 5 when the setting is missing.
    // Outbound contacts consult neither: the delay stays 5 although 8 is set.
    const Row rows[] = {
        {"inbound queue on", "inbound", "push", "acc_call_inc_q", "on", "acc_delay_ciq", "3", true, 3},
        {"inbound ignores pull", "inbound", "pull", "acc_call_inc_q", "on", "acc_delay_ciq", "4", true, 4},
        {"ivr waiting list", "ivr", "pull", "acc_call_inc_wl", "on", "acc_delay_ciwl", "6", true, 6},
        {"ivr queue off", "ivr", "push", "acc_call_inc_q", "off", "acc_delay_ciq", "6", false, 6},
        {"only exactly on", "callback", "push", "acc_call_out_q", "On", "acc_delay_coq", "2", false, 2},
        {"campaign waiting list", "campaign", "pull", "acc_call_camp_wl", "on", "acc_delay_ccwl", "1", true, 1},
        {"mail queue absent", "emailserver", "push", "acc_email_inc_q", nullptr, "acc_delay_eiq", nullptr, false, 5},
        {"chat waiting list", "chat", "pull", "acc_chat_inc_wl", "on", "acc_delay_chiwl", "9", true, 9},
        {"unknown type counts as inbound", "strange", "pull", "acc_call_inc_q", "on", "acc_delay_ciq", "8", true, 8},
        {"outbound never", "outbound", "push", "acc_call_inc_q", "on", "acc_delay_ciq", "8", false, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Removes the settings of the row before, which could otherwise answer for a name that
        // this row leaves out.
        Session.Settings.clear();
        if (r.value)
            Session.Settings[QString::fromUtf8(r.setting)] = QString::fromUtf8(r.value);
        if (r.delayValue)
            Session.Settings[QString::fromUtf8(r.delayKey)] = QString::fromUtf8(r.delayValue);
        auto c = ContactFromWire(Head(1, QString::fromUtf8(r.type)),
                                 QStringLiteral(R"(distribution="%1")").arg(QString::fromUtf8(r.distribution)));
        EXPECT_EQ(c->AutoAccept(), r.accept);
        EXPECT_EQ(c->AutoAcceptDelay(), r.delay);
    }
    // A delay that is present but no number throws; the default of 5 covers a missing setting
    // only.
    Session.Settings = {{QStringLiteral("acc_delay_ciq"), QStringLiteral("x")}};
    auto c = ContactFromWire(Head(1), QStringLiteral(R"(distribution="push")"));
    EXPECT_THROW(c->AutoAcceptDelay(), EConvertError);
}

TEST_F(ContactTest, DisplayFormsThroughValueSets)
{
    auto c = ContactFromWire(Head(1), QStringLiteral(R"(latestFeedback="busy"~errand="e1"~empty="")"));
    // No value set exists yet, so the feedback code falls back to its built-in text and other keys
    // to the stored value.
    EXPECT_EQ(c->GetUdataValueGUIName(QStringLiteral("latestFeedback")), FeedbackStatusDisplayText(fsBusy));
    EXPECT_EQ(c->GetUdataValueGUIName(QStringLiteral("errand")), QStringLiteral("e1"));
    MainWindow.AddValueSet(QStringLiteral("latestFeedback"), {{QStringLiteral("busy"), QStringLiteral("Line busy")}});
    // The code e1 is listed twice on purpose: the first entry gives the text.
    MainWindow.AddValueSet(QStringLiteral("errand"),
                           {{QStringLiteral("e1"), QStringLiteral("Billing")}, {QStringLiteral("e1"), QStringLiteral("Second")}});
    EXPECT_EQ(c->GetUdataValueGUIName(QStringLiteral("latestFeedback")), QStringLiteral("Line busy"));
    EXPECT_EQ(c->GetUdataValueGUIName(QStringLiteral("errand")), QStringLiteral("Billing"));

    TStringList lines;
    // Shows that GetContactData replaces what the list held and does not append to it.
    lines.Add(QStringLiteral("stale=1"));
    c->GetContactData(lines);
    // The lines hold the stored codes and not the texts shown for them, in the order of the data,
    // and the entry with an empty value is left out.
    EXPECT_EQ(lines.ToStringList(), QStringList({QStringLiteral("latestFeedback=busy"), QStringLiteral("errand=e1")}));

    EXPECT_EQ(c->Icon(), MainWindow.Picture);
    // The picture is not kept by the contact but requested from the main window, once for the one
    // call above.
    EXPECT_EQ(MainWindow.Calls, QStringList{QStringLiteral("GetIcon 1")});
}

TEST_F(ContactTest, ContactDataGuiValue)
{
    // Areas are compared by their shown name with the session's area, so "Root" is the agent's own
    // and "North" a foreign one.
    TQxObject ours(QString(), QStringLiteral("Root"), nullptr, QString(), false);
    TQxObject theirs(QString(), QStringLiteral("North"), nullptr, QString(), false);
    MainWindow.AddValueSet(QStringLiteral("errand"), {{QStringLiteral("e1"), QStringLiteral("Billing")}});
    struct Row {
        const char* name;
        const char* key;
        TQxObject* area;
        const char* agentArea;
        const char* written;
        const char* stored;
        bool usingDbName;
    };
    // In the agent's own area a shown text is turned back into its code, "Billing" into e1, and a
    // text the set does not know is stored as it is. In another area the agent's value sets do not
    // apply, so the text is kept and marked by UsingDbName(). A missing area counts as an empty
    // name: it differs from "Root" but equals that of an agent without an area, where e1 is found
    // again.
    const Row rows[] = {
        {"no value set", "other", &ours, "Root", "Billing", "Billing", false},
        {"our area maps the shown text", "errand", &ours, "Root", "Billing", "e1", false},
        {"our area, text not in the set", "errand", &ours, "Root", "Other", "Other", false},
        {"another area keeps the text", "errand", &theirs, "Root", "Billing", "Billing", true},
        {"no area counts as another area", "errand", nullptr, "Root", "Billing", "Billing", true},
        {"no area with an agent without area", "errand", nullptr, "", "Billing", "e1", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Session.Area = QString::fromUtf8(r.agentArea);
        TQxContactData d(QStringLiteral("old"), QString::fromUtf8(r.key), true, QStringLiteral("Key"), r.area);
        // Starts from the saved state, so that the change seen at the end of the loop comes from
        // SetGUIValue.
        d.SetSaved();
        d.SetGUIValue(QString::fromUtf8(r.written));
        EXPECT_EQ(d.Value(), QString::fromUtf8(r.stored));
        EXPECT_EQ(d.UsingDbName(), r.usingDbName);
        EXPECT_TRUE(d.IsSelfChanged());
    }
    // The way back: the stored code is shown by the text from the value set.
    TQxContactData shown(QStringLiteral("e1"), QStringLiteral("errand"), false, QString(), &ours);
    EXPECT_EQ(shown.GUIValue(), QStringLiteral("Billing"));
}

TEST_F(ContactTest, CopiesKeepAndReset)
{
    // Every field gets a value other than its default, since only then can a kept field be told
    // from a reset one.
    auto t = ContactFromWire(Head(9, QStringLiteral("chat"), QStringLiteral("onHold"), QStringLiteral("sub")) +
                                 QStringLiteral("~pairedContactId=3"),
                             QStringLiteral(R"(media="chat"~n=1.5)"));
    t->SetChatHistory(QStringLiteral("hi"));
    t->SetAskedForTimestamp(77);
    t->SetAutoSearchIV(true);
    t->AutoSearchKeys().SetCommaText(QStringLiteral("a=1,b=2"));
    t->SetAutoSearchResultCode(4);
    t->AutoSearchResultSet().Add(new TInteraction(QStringLiteral("i1"), QStringLiteral("one")));
    t->SetDetectedInAgentTime(QStringLiteral("10:00"));

    std::unique_ptr<TQxObject> obj = t->Clone();
    // Freeing the source before the checks makes them fail if the copy still refers to anything of
    // it.
    t.reset(); // the copy stands on its own
    // Clone returns the base type; the cast is valid because the source is a TQxContact.
    auto* copy = static_cast<TQxContact*>(obj.get());
    EXPECT_EQ(copy->ContactId(), 9);
    EXPECT_EQ(copy->ContactStatus(), csOnHold);
    EXPECT_EQ(copy->CurrentContactsType(), ctChat);
    EXPECT_EQ(copy->PairedContactId(), 3);
    EXPECT_TRUE(copy->UdataChanged());
    EXPECT_EQ(copy->ChatHistory(), QStringLiteral("hi"));
    EXPECT_EQ(copy->UdataList().APIText(), QStringLiteral(R"((media="chat"~n=1.5))"));
    // The kind is copied with the value, so a later SetUdataValue on the copy still treats n as a
    // decimal.
    EXPECT_EQ(copy->UdataList().GetItemType(QStringLiteral("n")), itNum);
    EXPECT_TRUE(copy->AutoSearchIV());
    EXPECT_EQ(copy->AutoSearchKeys().CommaText(), QStringLiteral("a=1,b=2"));
    EXPECT_EQ(copy->DetectedInAgentTime(), QStringLiteral("10:00"));
    EXPECT_EQ(copy->ContactAssocType(), catMain);
    // The request timestamp and the search results belong to the one contact and start afresh: 77
    // and 4 become 0, and the result set is empty. The search flag and the search keys above are
    // kept.
    EXPECT_EQ(copy->AskedForTimestamp(), 0);
    EXPECT_EQ(copy->AutoSearchResultCode(), 0);
    EXPECT_EQ(copy->AutoSearchResultSet().Count(), 0);

    // Interactions are copied, never shared.
    TQxContact source(1);
    source.SetAutoSearchResultCode(2);
    source.AutoSearchResultSet().Add(new TInteraction(QStringLiteral("i1"), QStringLiteral("one")));
    source.AutoSearchResultSet().Add(new TInteraction(QStringLiteral("i2"), QStringLiteral("two")));
    // Replaces the code and the results only; this is how a copy made with empty results gets them
    // later.
    copy->UpdateAutoSearchResult(source);
    // The two checks below index into the set, so a wrong count has to stop the test first.
    ASSERT_EQ(copy->AutoSearchResultSet().Count(), 2);
    EXPECT_NE(copy->AutoSearchResultSet().Objects(0), source.AutoSearchResultSet().Objects(0));
    EXPECT_EQ(copy->AutoSearchResultSet().Objects(1)->DBName(), QStringLiteral("i2"));
    EXPECT_EQ(copy->AutoSearchResultCode(), 2);
}

TEST_F(ContactTest, OwnContactsCopies)
{
    TMyContactsList own;
    // Both contacts carry a sender and a number, so the address shows which entry the medium
    // selects: emailHdrFrom for e-mail and Ani for a call.
    auto mail = ContactFromWire(Head(1, QStringLiteral("emailserver")),
                                QStringLiteral(R"(media="email"~emailHdrFrom="c@x"~Ani="555"~Errand="e"~Cid="id"~createTime="t0")"));
    auto call = ContactFromWire(Head(2), QStringLiteral(R"(media="call"~emailHdrFrom="c@x"~Ani="555")"));
    call->SetChatHistory(QStringLiteral(R"(Agent: say "hi" \ {ok})"));
    mail->SetChatHistory(QStringLiteral("plain"));
    // The list owns the copy, and the returned pointer stays valid when more copies are added, as
    // m does here.
    TMyContactsContact* m = own.AddCopy(*mail);
    TMyContactsContact* c = own.AddCopy(*call);
    mail.reset();
    call.reset();
    EXPECT_EQ(m->Address, QStringLiteral("c@x"));
    EXPECT_EQ(m->Errand, QStringLiteral("e"));
    EXPECT_EQ(m->Identification, QStringLiteral("id"));
    EXPECT_EQ(m->StartDate, QStringLiteral("t0"));
    // None of the entries supplies a stop date; AddCopy fills it in itself.
    EXPECT_FALSE(m->StopDate.isEmpty());
    EXPECT_EQ(c->Address, QStringLiteral("555"));
    // A history with quotes reads back whole, one without is stored as before.
    EXPECT_EQ(c->GetUdataValue(QStringLiteral("chatHistory")), QStringLiteral(R"(Agent: say "hi" \ {ok})"));
    // The history is stored as a literal entry of the data, so its raw form includes the quotes
    // around it.
    EXPECT_EQ(m->UdataList().GetAsRaw(QStringLiteral("chatHistory")), QStringLiteral(R"("plain")"));
    EXPECT_EQ(own.GetByContactId(2), c);
}

// Finished contacts pile up over a session, many seen in the same second: the list stays in the
// order of their display text (letter case ignored), a contact joining equal ones goes before
// them, and every copy is kept.
TEST_F(ContactTest, OwnContactsStayInDisplayTextOrderOverManyAdds)
{
    TMyContactsList own;
    // Six times in mixed order: three equal ones, two equal ones and a single earliest one. Each
    // round therefore adds both new ties and entries that belong at the front.
    const QStringList seen = {QStringLiteral("12/14/2026 09:00:02"), QStringLiteral("12/14/2026 09:00:01"),
                              QStringLiteral("12/14/2026 09:00:02"), QStringLiteral("12/14/2026 08:59:59"),
                              QStringLiteral("12/14/2026 09:00:01"), QStringLiteral("12/14/2026 09:00:02")};
    // Only remembers which objects were returned and in what order; the list remains the owner.
    std::vector<TMyContactsContact*> added;
    for (int round = 0; round < 50; ++round) {
        for (int k = 0; k < seen.size(); ++k) {
            // Since k stays below 10, round * 10 + k gives each contact an id of its own, from 0
            // to 495.
            TQxContact c(round * 10 + k);
            c.SetDetectedInAgentTime(seen[k]);
            added.push_back(own.AddCopy(c));
        }
    }
    // 50 rounds of 6 make 300. A list that dropped entries with equal text would end up with 3.
    ASSERT_EQ(own.Count(), int(added.size()));
    for (int i = 1; i < own.Count(); ++i)
        ASSERT_LE(AnsiCompareText(own.Strings(i - 1), own.Strings(i)), 0) << i;
    for (TMyContactsContact* c : added)
        EXPECT_TRUE(own.Contains(c));
    // Among equal texts the latest added comes first.
    const int firstOfLast = own.IndexOf(seen.last());
    ASSERT_GE(firstOfLast, 0);
    EXPECT_EQ(own.Contact(firstOfLast), added.back());
    // The one added just before it with the same text was k = 2 in the last round: 49 * 10 + 2 =
    // 492.
    EXPECT_EQ(own.Contact(firstOfLast + 1)->ContactId(), 492);
    EXPECT_EQ(own.Contact(0)->DetectedInAgentTime(), QStringLiteral("12/14/2026 08:59:59"));
}

// A copy kept for the session holds no text of its template's message: the message's memory goes
// with the message.
TEST_F(ContactTest, OwnContactsCopyTheTextsOfTheirData)
{
    // The template stays alive during the comparison, because sharing can only be seen while both
    // strings exist.
    auto call = ContactFromWire(Head(3), QStringLiteral(R"(media="call"~Ani="555"~customerName="Customer")"));
    call->SetChatHistory(QStringLiteral("history"));
    TMyContactsList own;
    TMyContactsContact* c = own.AddCopy(*call);
    for (const char* key : {"media", "Ani", "customerName"}) {
        const QString mine = c->GetUdataValue(QLatin1String(key));
        EXPECT_EQ(mine, call->GetUdataValue(QLatin1String(key))) << key;
        // Assigning a QString normally shares its buffer with the source. Equal text in a separate
        // buffer shows that a real copy was made; with a shared one, each finished contact would
        // hold on to memory of its message for the whole session.
        EXPECT_FALSE(mine.isSharedWith(call->GetUdataValue(QLatin1String(key)))) << key;
    }
    EXPECT_FALSE(c->ChatHistory().isSharedWith(call->ChatHistory()));
    // Only now is the template freed, and the copy has to answer from its own texts.
    call.reset();
    EXPECT_EQ(c->Address, QStringLiteral("555"));
    EXPECT_EQ(c->GetUdataValue(QStringLiteral("customerName")), QStringLiteral("Customer"));
}

TEST_F(ContactTest, ListQueriesGiveTheLastMatchInListOrder)
{
    // The three contacts arrive as 30, 20, 20, so the order of arrival differs from that of the
    // list. The two with id 20 differ in status and association, which tells them apart below. All
    // pass false for the data flag, since no data item follows.
    auto msg = StateMessage(QStringLiteral("[(") + Head(30, QStringLiteral("inbound"), QStringLiteral("active"), QStringLiteral("main"), false) +
                            QStringLiteral(")]~[(") + Head(20, QStringLiteral("inbound"), QStringLiteral("wrapup"), QStringLiteral("sub"), false) +
                            QStringLiteral(")]~[(") + Head(20, QStringLiteral("inbound"), QStringLiteral("onHold"), QStringLiteral("main"), false) +
                            QStringLiteral(")]"));
    ASSERT_TRUE(msg);
    TCurrentContactList list;
    const TMetaList& items = ContactItems(*msg);
    for (int i = 0; i < items.Count(); ++i)
        list.Add(new TQxContact(*items.GetAsMetaList(i)));
    // The list orders by display text: "20", "20", "30".
    ASSERT_EQ(list.Contact(2)->ContactId(), 30);
    // Two contacts have this id, and the later one in the list is returned.
    EXPECT_EQ(list.GetByContactId(20), list.Contact(1));
    EXPECT_EQ(list.ActiveContact(), list.Contact(2));
    EXPECT_EQ(list.ContactOnhold()->ContactStatus(), csOnHold);
    // The inquiry contact is the one associated as "sub", here the contact in wrap-up.
    EXPECT_EQ(list.InquiryContact()->ContactStatus(), csWrapup);
    // Two contacts are associated as "main", 30 and one of the 20s; the last in list order wins
    // again.
    EXPECT_EQ(list.MainContact(), list.Contact(2));
    EXPECT_EQ(list.DialerCallingContact(), nullptr);
    // A search without a match gives null, so callers have to test for it.
    EXPECT_EQ(list.GetByContactId(99), nullptr);

    // An active contact with a wrap-up contact after it in the list.
    TCurrentContactList two;
    auto* active = new TQxContact(1);
    active->SetContactStatus(csActive);
    auto* wrap = new TQxContact(2);
    wrap->SetContactStatus(csWrapup);
    two.Add(active);
    two.Add(wrap);
    // A contact in wrap-up counts as active too. The ids 1 and 2 put it behind the truly active
    // one, and the last match wins.
    EXPECT_EQ(two.ActiveContact(), wrap);
    EXPECT_EQ(two.WrapupContact(), wrap);
    auto* dialer = new TDialerCallingContact;
    two.Add(dialer);
    // Found by its kind among ordinary contacts. It has no association of its own, so it cannot be
    // mistaken for the main or the inquiry contact.
    EXPECT_EQ(two.DialerCallingContact(), dialer);
    EXPECT_EQ(dialer->ContactAssocType(), catNotAllowed);
}

TEST_F(ContactTest, WaitingListContactOwnsItsData)
{
    // Unlike a state message, this one has the key-value list directly as its first data item,
    // with the contact id as an ordinary entry in it.
    auto msg = TParser().ParseMessage(
        QStringLiteral(R"({[event~ok~"F"]~announce=[(contactId=5~media="email"~subContactType="workItem"~)"
                       R"(workItemSource="twitter"~colourTime="12:00"~latestFeedback="busy")]})"));
    ASSERT_TRUE(msg);
    // The contact is handed a copy of the list. The message owns the original and is freed on the
    // next line, after which a borrowed list would dangle.
    TWaitingListContact w(5, TKeyValueList::CreateCopy(*msg->Data()->GetAsKeyValueList(0)));
    msg.reset();
    EXPECT_EQ(w.Media(), QStringLiteral("email"));
    EXPECT_EQ(w.SubContactType(), QStringLiteral("workItem"));
    EXPECT_EQ(w.WorkItemSource(), QStringLiteral("twitter"));
    // The scheduled time is read from the entry colourTime.
    EXPECT_EQ(w.ScheduledTime(), QStringLiteral("12:00"));
    // Nothing in the message sets the timestamp; -1 is its start value and means that none has
    // been given.
    EXPECT_EQ(w.Timestamp(), -1);
    EXPECT_EQ(w.CurrentColour(), 0xFFFFFFu);
    // Added after the contact was built, and still used: the shown text is looked up at each call
    // and not stored in the contact.
    MainWindow.AddValueSet(QStringLiteral("latestFeedback"), {{QStringLiteral("busy"), QStringLiteral("Line busy")}});
    EXPECT_EQ(w.GetUdataValueGUIName(QStringLiteral("latestFeedback")), QStringLiteral("Line busy"));
}

} // namespace ContactTestFile
