// Persons as the search replies build them: wire text → parser → the GUI port's registry → the
// search-result message, whose factory picks the class by the reply's source; then the person's
// phone list, secret fields, line state, presence, keywords, inactive time and calendar.
#include "agent/link/AgentMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/model/PersonU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/SysUtilsU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace PersonModelTestFile {

namespace {

// Turns search-reply text into persons and checks what they read back. SearchOf writes a reply
// with one person, Build parses and converts it, and TakeFirst moves the person out for tests that
// need to own it. PersonFromWire runs a table of cases and publishes each row's user view before
// building the reply, because several reads depend on that view. The remaining tests cover
// inactive time, phone lists, persons built without a reply, the choice between own and merged
// presence, and the calendar, whose fixture pins the process time zone.
std::unique_ptr<TQxMessage> Build(const QString& Text)
{
    RegisterAgentMessages();
    auto parsed = TParser().ParseMessage(Text);
    // A helper that returns a value cannot use the ASSERT macros, so it throws, and GoogleTest
    // reports the exception with the offending text.
    if (!parsed)
        throw std::runtime_error("fixture does not parse: " + Text.toStdString());
    return TGUIProtocol::APIToOwnerMsg(*parsed, nullptr);
}

// One search result of one person with the given attributes (wire form after recordId).
QString SearchOf(const QString& Source, const QString& Attributes, const QString& RecordId = QStringLiteral("p1"))
{
    // The record id fills %2 and the attributes %3, which is not the order of the parameters.
    // Attributes is either empty or starts with its own ~.
    return QStringLiteral(
               R"({[event~ok~"F"]~searchResult=[(unLock=false~searchId=1~resultComplete=true~lastPart=true~source=%1~resultCode=0)~(recordId="%2"%3)]})")
        .arg(Source, RecordId, Attributes);
}

// The first person of a reply, owned by the caller.
std::unique_ptr<TPerson> TakeFirst(const QString& Text)
{
    auto msg = Build(Text);
    auto list = static_cast<MSearchResult*>(msg.get())->ExtractPersons();
    // Ownership has to leave the list before it is destroyed at the end of this function, or the
    // caller would get a dangling pointer.
    list->SetOwnsObjects(false);
    return std::unique_ptr<TPerson>(static_cast<TPerson*>(list->Objects(0)));
}

// Writes the phone list as name=value#fieldId joined by bars, for example "mobile=070
// 11#7|mobile=08 22#7", so that one comparison covers order, names, values and field ids.
QString Numbers(const TPerson& P)
{
    QStringList out;
    for (const TPhoneEntry& e : P.PhoneNumbers())
        out << e.Name + QLatin1Char('=') + e.Value + QLatin1Char('#') + QString::number(e.FieldId);
    return out.join(QLatin1Char('|'));
}

// Writes the presence as type/state/name/forwarded/stop time, leaving empty parts between their
// slashes: "4/Busy/Out/fwd/" has no stop time. "none" means that there is no presence object,
// which differs from "-1/Available///", an object without a type.
QString PresenceOf(const TPerson& P)
{
    const TPresenceData* p = P.Presence();
    if (!p)
        return QStringLiteral("none");
    return QStringLiteral("%1/%2/%3/%4/%5")
        .arg(p->PresenceType())
        .arg(OnlineStateText(p->OnlineState()), p->PresenceGuiName(), p->Forwarded() ? QStringLiteral("fwd") : QString(),
             p->StopTime());
}

// One row of the table. Name becomes part of the test name, so it must be unique and made of
// letters, digits or underscores. View may be null, and the row then runs with a default view.
struct PersonCase {
    const char* Name;
    const char* Source;
    const char* Attributes;
    std::function<void(TAgentUserView&)> View;
    std::function<void(const TPerson&)> Check;
};

// Without this, GoogleTest would print the raw bytes of a row, pointers included, which can differ
// between runs.
void PrintTo(const PersonCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class PersonFromWire : public ::testing::TestWithParam<PersonCase> {
protected:
    // TearDown also runs after a failed ASSERT, so the view of one row cannot leak into the next.
    void TearDown() override { PublishAgentUserView(nullptr); }
};

TEST_P(PersonFromWire, Reads)
{
    const PersonCase& c = GetParam();
    auto view = std::make_shared<TAgentUserView>();
    // Calling an empty std::function throws, so rows without a View are skipped here.
    if (c.View)
        c.View(*view);
    PublishAgentUserView(view);
    auto msg = Build(SearchOf(QString::fromLatin1(c.Source), QString::fromUtf8(c.Attributes)));
    // The result and its person are borrowed from msg, which must live until Check has returned.
    auto* result = static_cast<MSearchResult*>(msg.get());
    ASSERT_EQ(result->PersonCount(), 1);
    c.Check(*result->Person(0));
}

// Returns a View callback for the table. The inner lambda captures On by value, because it is
// called long after this outer call has ended.
const auto Voicemail = [](bool On) { return [On](TAgentUserView& V) { V.CallToVoiceMail = On; }; };

// Several rows show that a quoted value does not count as a number or flag: isRegistered=1
// registers, isRegistered="1" does not, and presenceId="3000" gives an OCS person no presence. In
// the secret-field rows a name that is unknown, or written in another letter case, adds
// fiPresence: "Mail;sn" yields fiPresence and fiSurName.
const PersonCase PersonCases[] = {
    {"SemicolonSplitsNumbersOnly", "ad", R"(~mobile="070 11;\"08 22\"")", nullptr,
     [](const TPerson& P) { EXPECT_EQ(Numbers(P), QStringLiteral("mobile=070 11#7|mobile=08 22#7")); }},
    {"WithoutSemicolonOneEntryBlanksKept", "ad", R"(~mobile=" 070 11 22 "~telephoneNumber="1")", nullptr,
     [](const TPerson& P) {
         // The telephone number comes first although the mobile was sent first. The blanks around
         // the mobile number are dropped, while those inside it stay.
         EXPECT_EQ(Numbers(P), QStringLiteral("telephoneNumber=1#6|mobile=070 11 22#7"));
         EXPECT_EQ(P.Mobile(), QStringLiteral("070 11 22"));
     }},
    {"PhoneListOrder", "ad",
     R"(~homePhone="9"~pager="8"~exchange="7"~mobile="6"~altAnswPoint2="5"~altAnswPoint1="4"~telephoneNumber="3"~extension="2"~preferredNumber="1"~personalVoiceMail="10")",
     Voicemail(true),
     [](const TPerson& P) {
         // Each value is the rank expected for its field, and the wire sends them in a different
         // order, so 1 to 10 in sequence shows that the list sets the order itself.
         QStringList names;
         for (const auto& e : P.PhoneNumbers())
             names << e.Value;
         EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("1,2,3,4,5,6,7,8,9,10"));
         EXPECT_EQ(P.PhoneNumbers().last().FieldId, fiPersonalVoiceMail);
     }},
    {"VoiceMailOff", "ad", R"(~personalVoiceMail="555")", Voicemail(false),
     [](const TPerson& P) {
         // The view's switch only keeps the voice mail number out of the phone list; the field
         // itself can still be read.
         EXPECT_TRUE(P.PhoneNumbers().isEmpty());
         EXPECT_EQ(P.PersonalVoiceMail(), QStringLiteral("555"));
     }},
    {"SecretFieldsNamedAndBogus", "ad", R"(~secretFields="mail;bogus;")", nullptr,
     [](const TPerson& P) { EXPECT_EQ(P.SecretFields(), (TPersonFieldIds{fiEmail, fiPresence})); }},
    {"SecretFieldsEmpty", "ad", R"(~secretFields="")", nullptr,
     [](const TPerson& P) { EXPECT_TRUE(P.SecretFields().IsEmpty()); }},
    {"SecretFieldsCaseSensitive", "ad", R"(~secretFields="Mail;sn")", nullptr,
     [](const TPerson& P) { EXPECT_EQ(P.SecretFields(), (TPersonFieldIds{fiPresence, fiSurName})); }},
    {"LineStatusExact", "ad", R"(~lineStatus="Busy")", nullptr,
     [](const TPerson& P) { EXPECT_EQ(P.LineStatus(), lsUnknown); }},
    {"RegisteredAsLiteralIsNot", "agent", R"(~isRegistered="1"~extension="200")", nullptr,
     [](const TPerson& P) {
         // The quoted flag leaves the agent unregistered, so the phone list has no agentName
         // entry, and the presence may be changed. The next row shows the reverse of both.
         const auto& a = static_cast<const TQxPerson&>(P);
         EXPECT_FALSE(a.IsRegistered());
         EXPECT_TRUE(a.CanChangePresence());
         EXPECT_EQ(Numbers(P), QStringLiteral("extension=200#33"));
         EXPECT_EQ(PresenceOf(P), QStringLiteral("none"));
     }},
    {"RegisteredAgentNameOnTop", "agent",
     R"(~isRegistered=1~extension="200"~presenceId=12~presenceGuiDesc="Lunch"~agentStatus=paused~loggedInCallIncPush=1~loggedInChatIncPull="1")",
     nullptr,
     [](const TPerson& P) {
         const auto& a = static_cast<const TQxPerson&>(P);
         EXPECT_TRUE(a.IsRegistered());
         EXPECT_FALSE(a.CanChangePresence());
         EXPECT_EQ(Numbers(P), QStringLiteral("agentName=p1#14|extension=200#33"));
         // The state Away follows from the paused status, while "Lunch" is the description sent on
         // the wire, since this row's view defines no presence types.
         EXPECT_EQ(PresenceOf(P), QStringLiteral("12/Away/Lunch//"));
         EXPECT_TRUE(a.LoggedIn(QStringLiteral("loggedInCallIncPush")));
         EXPECT_FALSE(a.LoggedIn(QStringLiteral("loggedInChatIncPull")));
         EXPECT_EQ(a.PresenceUid(), QStringLiteral("p1"));
         EXPECT_EQ(a.DBName(), QStringLiteral("1|p1"));
     }},
    {"AgentPresenceBelowOneIsEmpty", "agent", R"(~isRegistered=1~presenceId=0~agentStatus=ready)", nullptr,
     [](const TPerson& P) { EXPECT_EQ(PresenceOf(P), QStringLiteral("-1/Available///")); }},
    {"AgentStatesByRegistration", "agent", R"(~presenceId=3~agentStatus=ready)", nullptr,
     [](const TPerson& P) { EXPECT_EQ(PresenceOf(P), QStringLiteral("3/Offline///")); }},
    {"AgentMappingAndCasId", "agent", "",
     [](TAgentUserView& V) {
         // The mapping has to name the same system as AttendanceSystem for CasId to find c1001.
         // Asking for a system that the mapping lacks gives an empty id.
         V.AttendanceSystem = QStringLiteral("cmg");
         V.AgentMappings = {{QStringLiteral("p1"), {{QStringLiteral("cmg"), QStringLiteral("c1001")}}}};
     },
     [](const TPerson& P) {
         const auto& a = static_cast<const TQxPerson&>(P);
         EXPECT_EQ(a.CasId(), QStringLiteral("c1001"));
         EXPECT_EQ(a.GetAgentCasId(dsCmg), QStringLiteral("c1001"));
         EXPECT_EQ(a.GetAgentCasId(dsMarvin), QString());
     }},
    {"OcsBelowAvailable", "ocs", "~presenceId=2999", nullptr,
     [](const TPerson& P) { EXPECT_EQ(PresenceOf(P), QStringLiteral("2999/Offline///")); }},
    {"OcsAvailable", "ocs", "~presenceId=3000", nullptr,
     [](const TPerson& P) { EXPECT_EQ(PresenceOf(P), QStringLiteral("3000/Available///")); }},
    {"OcsAway", "ocs", "~presenceId=17999", nullptr,
     [](const TPerson& P) { EXPECT_EQ(PresenceOf(P), QStringLiteral("17999/Away///")); }},
    {"OcsOfflineAgain", "ocs", R"(~presenceId=18000~presenceStopTime="20261215 10:00:00")", nullptr,
     [](const TPerson& P) {
         EXPECT_EQ(PresenceOf(P), QStringLiteral("18000/Offline///"));  // no stop time for OCS
         EXPECT_EQ(P.DBName(), QStringLiteral("4|p1"));
     }},
    {"OcsToken", "ocs",
     R"(~presenceId=6000~presenceToken="in-a-meeting"~sipUri="sip:ann@corp"~telephoneNumber="123")", nullptr,
     [](const TPerson& P) {
         const auto& o = static_cast<const TOCSPerson&>(P);
         // State and token are separate reads: id 6000 alone gives Busy, and the token adds "In a
         // meeting" without replacing that description.
         EXPECT_EQ(o.PresenceToken(), ptInAMeeting);
         EXPECT_EQ(o.PresenceTokenDescription(), QStringLiteral("In a meeting"));
         EXPECT_EQ(o.OnlineStateDescription(), QStringLiteral("Busy"));
         EXPECT_EQ(o.PresenceUid(), QStringLiteral("sip:ann@corp"));
         EXPECT_FALSE(o.CanChangePresence());
     }},
    {"OcsWithoutPresenceId", "ocs", R"(~presenceId="3000")", nullptr,
     [](const TPerson& P) { EXPECT_EQ(PresenceOf(P), QStringLiteral("none")); }},
    {"TelepoWithoutPresenceId", "telepo", "", nullptr,
     [](const TPerson& P) {
         EXPECT_EQ(PresenceOf(P), QStringLiteral("none"));
         EXPECT_FALSE(P.CanChangePresence());
     }},
    {"TelepoOnThePhoneForwarded", "telepo", R"(~presenceId=4~presenceGuiDesc="Out"~presenceToken="on-the-phone"~forwarded=1)",
     nullptr,
     [](const TPerson& P) {
         // The token decides before the forwarding does: with both, the state is Busy. The
         // following rows show forwarding alone as Do not disturb, and neither of them as
         // Available.
         EXPECT_EQ(PresenceOf(P), QStringLiteral("4/Busy/Out/fwd/"));
         EXPECT_EQ(P.PresenceToken(), ptOnThePhone);
         EXPECT_TRUE(P.CanChangePresence());
         EXPECT_TRUE(P.IsForwarded());
         EXPECT_EQ(P.DBName(), QStringLiteral("7|p1"));
     }},
    {"TelepoForwardedIsNoDisturb", "telepo", R"(~presenceId=4~forwarded=1)", nullptr,
     [](const TPerson& P) { EXPECT_EQ(PresenceOf(P), QStringLiteral("4/Do not disturb//fwd/")); }},
    {"TelepoForwardedLiteralIsNot", "telepo", R"(~presenceId=4~forwarded="1")", nullptr,
     [](const TPerson& P) { EXPECT_EQ(PresenceOf(P), QStringLiteral("4/Available///")); }},
    {"CmgMappedHardType", "cmg",
     R"(~presenceId=5~presenceGuiDesc="raw"~presenceStopTime="20261215 17:00:00"~forwarded=1~keyword="k1;;k2")",
     [](TAgentUserView& V) {
         // Both types map to wire type 5, and the one added with true wins, although it comes
         // second. Its name also replaces the "raw" description of the wire, while the presence
         // type stays 5 and does not become 21.
         auto list = std::make_shared<TAttendantMessageList>();
         list->AddMessage(std::make_unique<TAttendantMessage>(20, QStringLiteral("Soft lunch"), QStringLiteral("5"), false));
         list->AddMessage(std::make_unique<TAttendantMessage>(21, QStringLiteral("Hard lunch"), QStringLiteral("5"), true));
         V.AttendantMessages = list;
     },
     [](const TPerson& P) {
         EXPECT_EQ(PresenceOf(P), QStringLiteral("5/Away/Hard lunch/fwd/20261215 17:00:00"));
         EXPECT_EQ(P.AggregatedPresenceStatus(), QStringLiteral("Hard lunch"));
         EXPECT_EQ(P.AggregatedPresenceStopTime(), QStringLiteral("20261215 17:00:00"));
         EXPECT_EQ(P.PresenceDisplayStatus(), QStringLiteral("Hard lunch"));
         EXPECT_FALSE(P.HasExtendedInfo());
         // CMG keywords are split at semicolons and empty parts are kept, so "k1;;k2" gives three
         // entries.
         EXPECT_EQ(static_cast<const TCasPerson&>(P).KeywordList(),
                   (QStringList{QStringLiteral("k1"), QString(), QStringLiteral("k2")}));
         EXPECT_EQ(P.DBName(), QStringLiteral("6|p1"));
     }},
    {"CmgWithoutPresenceIsAvailable", "cmg", "", nullptr,
     [](const TPerson& P) {
         // Unlike OCS and Telepo persons, a CMG person has a presence object even when no id was
         // sent, with type -1 and state Available.
         EXPECT_EQ(PresenceOf(P), QStringLiteral("-1/Available///"));
         EXPECT_TRUE(P.CanChangePresence());
         EXPECT_EQ(P.PresenceUid(), QStringLiteral("p1"));
     }},
    {"MarvinKeywords", "marvin", R"(~keyword="a| !b | c |!d")", nullptr,
     [](const TPerson& P) {
         // Marvin keywords are split at bars, and one marked with ! goes to the front. Step by
         // step: a; then "b ", a; then "b ", a, "c "; then d, "b ", a, "c ". Leading blanks are
         // dropped and trailing ones kept.
         EXPECT_EQ(static_cast<const TCasPerson&>(P).KeywordList(),
                   (QStringList{QStringLiteral("d"), QStringLiteral("b "), QStringLiteral("a"), QStringLiteral("c ")}));
         // The single keyword is the first of the list, so the last marked one wins.
         EXPECT_EQ(P.Keyword(), QStringLiteral("d"));
         EXPECT_EQ(P.KeywordCount(), 4);
     }},
};

INSTANTIATE_TEST_SUITE_P(Persons, PersonFromWire, ::testing::ValuesIn(PersonCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(PersonModel, MissingRecordIdBuildsNoPerson)
{
    const QString text = QStringLiteral(
        R"({[event~ok~"F"]~searchResult=[(unLock=false~searchId=1~resultComplete=true~lastPart=true~source=ad~resultCode=0)~(givenName="x")]})");
    // Any exception satisfies this, including the one Build throws for text that does not parse,
    // so the text must stay well formed apart from the missing record id.
    EXPECT_ANY_THROW(Build(text));
}

TEST(PersonModel, InactiveTime)
{
    struct Row {
        const char* Inactive;
        int PresenceId;
        const char* Expected;
    };
    // The period is in minutes and shown in the largest whole unit: 118 is below two hours and
    // gives 1 hour, 1440 is 24 * 60 and gives 1 day, and 20160 is 14 * 1440 and gives 2 weeks.
    // With ids 13000 and 16000 the text says 5 minutes even for "x" or 3, whereas with 3000 an
    // unreadable or zero period gives no text.
    const Row rows[] = {
        {"3", 16000, "Contact has been away for 5 minutes."},
        {"118", 3000, "Contact has been away for 1 hour."},
        {"1440", 3000, "Contact has been away for 1 day."},
        {"20160", 3000, "Contact has been away for 2 weeks."},
        {"0", 3000, ""},
        {"x", 3000, ""},
        {"x", 13000, "Contact has been away for 5 minutes."},
    };
    for (const Row& r : rows) {
        auto msg = Build(SearchOf(QStringLiteral("ocs"), QStringLiteral(R"(~inactiveTimePeriod="%1"~presenceId=%2)")
                                                             .arg(QLatin1StringView(r.Inactive))
                                                             .arg(r.PresenceId)));
        EXPECT_EQ(static_cast<MSearchResult*>(msg.get())->Person(0)->InactiveTimePeriod(),
                  QString::fromLatin1(r.Expected))
            << r.Inactive << " " << r.PresenceId;
    }
}

TEST(PersonModel, PhoneEntryRoutines)
{
    TPhoneList l;
    AddPhoneEntries(l, QStringLiteral("mobile"), fiMobile, QStringLiteral("1"));
    AddPhoneEntries(l, QStringLiteral("pager"), fiPager, QStringLiteral("2"));
    AddPhoneEntries(l, QStringLiteral("mobile"), fiMobile, QStringLiteral("3"));  // replaced in place
    EXPECT_EQ(l, (TPhoneList{{QStringLiteral("mobile"), QStringLiteral("3"), fiMobile},
                             {QStringLiteral("pager"), QStringLiteral("2"), fiPager}}));
    AddPhoneEntries(l, QStringLiteral("mobile"), fiMobile, QString());  // removed
    // Only the pager entry is left at this point, and a text with semicolons brings the list to
    // three entries.
    AddPhoneEntries(l, QStringLiteral("pager"), fiPager, QStringLiteral("4; ;5"));
    EXPECT_EQ(l.size(), 3);
    // Replacing clears every entry of the field before adding, so the three pager entries shrink
    // to one.
    ReplacePhoneEntries(l, QStringLiteral("pager"), fiPager, QStringLiteral("6"));
    EXPECT_EQ(l, (TPhoneList{{QStringLiteral("pager"), QStringLiteral("6"), fiPager}}));

    EXPECT_TRUE(IsPhoneNumberText(QStringLiteral(" +46 (8) 555-01*# ")));
    // Empty text passes as phone number text but is not callable, so code that is about to dial
    // needs the second check.
    EXPECT_TRUE(IsPhoneNumberText(QString()));
    EXPECT_FALSE(IsPhoneNumberText(QStringLiteral("555 x1")));
    EXPECT_FALSE(IsCallableNumber(QString()));
    EXPECT_TRUE(IsCallableNumber(QStringLiteral("112")));
    EXPECT_EQ(PhoneBookCaption(0), QStringLiteral("Common Name"));
    EXPECT_EQ(PhoneBookCaption(20), QStringLiteral("Country"));
    // An index just past the last caption gives an empty string instead of failing.
    EXPECT_EQ(PhoneBookCaption(21), QString());
}

TEST(PersonModel, EmptyPersonsAndQueues)
{
    auto p = TPerson::CreateWithId(QStringLiteral("r9"));
    // There is no source prefix here, unlike the "1|p1" of an agent from a search reply.
    EXPECT_EQ(p->DBName(), QStringLiteral("r9"));
    EXPECT_EQ(p->RecordID(), QStringLiteral("r9"));
    EXPECT_TRUE(p->PresenceComplete());
    EXPECT_TRUE(p->HasExtendedInfo());
    EXPECT_EQ(p->Source(), dsUnknown);
    TQxDomainPerson q(QStringLiteral("sales"), QStringLiteral("Sales"), QStringLiteral("Ask for Bo"));
    EXPECT_EQ(q.DBName(), QStringLiteral("sales"));
    EXPECT_EQ(q.Source(), dsDomain);
    // The display text is the second and third constructor arguments joined by a blank.
    EXPECT_EQ(q.DisplayText(), QStringLiteral("Sales Ask for Bo"));
}

// The merged person decides what an unregistered agent shows.
TEST(PersonModel, AgentPresenceOverMergedPerson)
{
    // The agent keeps the default record id p1, while casOf below uses c1, so the two persons
    // cannot be mistaken for each other.
    auto agentOf = [](const char* Attributes) {
        return TakeFirst(SearchOf(QStringLiteral("agent"), QString::fromLatin1(Attributes)));
    };
    auto casOf = [](const char* Source, const char* Attributes) {
        return TakeFirst(SearchOf(QString::fromLatin1(Source), QString::fromLatin1(Attributes), QStringLiteral("c1")));
    };
    // (1) attendance presence over an empty own one.
    auto a = agentOf("~presenceId=0");
    auto* qa = static_cast<TQxPerson*>(a.get());
    // SetCasPerson takes over the person it is given; qa is only a view of the agent that the
    // variable a owns.
    qa->SetCasPerson(casOf("cmg", "~presenceId=7"));
    EXPECT_EQ(qa->Presence()->PresenceType(), 7);
    // (4) a registered agent keeps its own.
    auto r = agentOf("~presenceId=3~isRegistered=1");
    auto* qr = static_cast<TQxPerson*>(r.get());
    qr->SetCasPerson(casOf("cmg", "~presenceId=7"));
    EXPECT_EQ(qr->Presence()->PresenceType(), 3);
    // (3) OCS presence for an unregistered agent, though the own one is set.
    auto o = agentOf("~presenceId=3");
    auto* qo = static_cast<TQxPerson*>(o.get());
    qo->SetCasPerson(casOf("ocs", R"(~presenceId=3000~sipUri="sip:c1")"));
    // The mapped source is set by hand, because SetCasPerson is given only the person, and this
    // case is about an agent mapped to OCS.
    qo->SetMappedSource(dsOCS);
    EXPECT_EQ(qo->Presence()->PresenceType(), 3000);
    EXPECT_EQ(qo->CasPresenceUid(), QStringLiteral("sip:c1"));
    // (2) without merged person, the own one; the attendance id from the mapping.
    auto n = agentOf("");
    EXPECT_EQ(n->Presence(), nullptr);
    auto* qn = static_cast<TQxPerson*>(n.get());
    qn->SetMappedSource(dsMarvin);
    qn->SetCasId(QStringLiteral("m1001"));
    // With no merged person to ask, the id set just above is what remains.
    EXPECT_EQ(qn->CasPresenceUid(), QStringLiteral("m1001"));
    // Replacing the merged person frees the old one (the sanitizer build sees a leak otherwise).
    qa->SetCasPerson(casOf("marvin", ""));
    // The earlier 7 must be gone: neither the agent nor the new person was sent with a presence id
    // above 0.
    EXPECT_EQ(qa->Presence()->PresenceType(), -1);
}

// Pins the zone to Stockholm, since calendar entries arrive in UTC and are shown in local time.
// The expected hours below hold only there.
class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        // The text is copied because setenv may invalidate the pointer from getenv. FHadTz is kept
        // beside it so that TearDown can tell an unset variable from an empty one.
        FOldTz = old ? old : "";
        FHadTz = old != nullptr;
        setenv("TZ", "Europe/Stockholm", 1);
        // Makes the C library take up the changed variable before any time is converted.
        tzset();
    }
    void TearDown() override
    {
        if (FHadTz)
            setenv("TZ", FOldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string FOldTz;
    bool FHadTz = false;
};

TEST_F(CalendarTest, ThreeDaysFromTheInjectedNow)
{
    // Tuesday 2026-12-15 10:00 local (09:00 UTC).
    const TDateTime now = EncodeDateTime(2026, 12, 15, 10, 0, 0, 0);
    // Each entry is a state letter, a UTC start and a length in minutes. Stockholm is one hour
    // ahead in December, so 10:00 with 90 minutes becomes 11:00 to 12:30. The last entry has no
    // readable length, and the doubled semicolon adds an empty one.
    const QString data = QStringLiteral(
        "B,2026-12-15 08:00,60;"   // today 09:00-10:00 local: ended
        "B,2026-12-15 10:00,90;"   // today 11:00-12:30
        "F,2026-12-15 12:00,60;"   // free: never shown
        "T,2026-12-16 07:00,30;"   // tomorrow 08:00-08:30
        "O,2026-12-17 13:00,60;"   // Thursday 14:00-15:00
        "B,2026-13-45 25:00,60;"   // bad date: skipped and logged
        "B,2026-12-15 12:00,x;;");
    auto msg = Build(SearchOf(QStringLiteral("ocs"), QStringLiteral(R"(~calendarStateCurrent="%1")").arg(data)));
    const auto& ocs = static_cast<const TOCSPerson&>(*static_cast<MSearchResult*>(msg.get())->Person(0));
    // The list is read without a "now", so it cannot leave out the entry that has already ended;
    // that is up to CurrentCalendarAt.
    EXPECT_EQ(ocs.CalendarDataAsList().size(), 5U);
    // The "t" format depends on the locale, so the expected times are formatted the same way
    // instead of being written out.
    const QString t = FormatDateTime(QStringLiteral("t"), EncodeTime(11, 0, 0, 0));
    const QString expected = QStringLiteral("Today\n\r%1 - %2 Busy\n\rTomorrow\n\r%3 - %4 Tentative\n\rThursday\n\r%5 - %6 Out of office")
                                 .arg(t, FormatDateTime(QStringLiteral("t"), EncodeTime(12, 30, 0, 0)),
                                      FormatDateTime(QStringLiteral("t"), EncodeTime(8, 0, 0, 0)),
                                      FormatDateTime(QStringLiteral("t"), EncodeTime(8, 30, 0, 0)),
                                      FormatDateTime(QStringLiteral("t"), EncodeTime(14, 0, 0, 0)),
                                      FormatDateTime(QStringLiteral("t"), EncodeTime(15, 0, 0, 0)));
    EXPECT_EQ(ocs.CurrentCalendarAt(now), expected);
    // Seen from the next evening, the entry of tomorrow has ended and Thursday is "Tomorrow".
    const QString later = ocs.CurrentCalendarAt(EncodeDateTime(2026, 12, 16, 20, 0, 0, 0));
    EXPECT_TRUE(later.startsWith(QStringLiteral("Tomorrow\n\r"))) << later.toStdString();
}

} // namespace

} // namespace PersonModelTestFile
