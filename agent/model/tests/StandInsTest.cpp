// Persons, presence types, future activities and operator messages as server replies build them.
#include "agent/model/AgentUserViewU.h"
#include "agent/model/AttendantMessageU.h"
#include "agent/model/OperatorMessagesU.h"
#include "agent/model/PersonU.h"

#include "agent/link/protocol/ParserU.h"

#include "QxCommon/QxDateTimeU.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace StandInsTestFile {

namespace {

// Feeds hand-written reply entries through the real parser and checks the persons built from them,
// then tests presence types, future activities, operator messages and the published user view
// directly. The helper wraps the entries as the single row of a search result, so tests read row 0
// and pass it to CreatePerson with a user view that supplies the agent mappings. Text that does
// not parse throws, which fails the test at its fixture instead of at a null message. The user
// view is shared by the whole process, so the test that publishes one also clears it.
std::unique_ptr<TVevodavevMsg> Item(const QString& Entries)
{
    auto msg = TParser().ParseMessage(QStringLiteral(R"({[event~ok~"F"]~searchResult=[()") + Entries
                                      + QStringLiteral(")]}"));
    if (!msg)
        throw std::runtime_error("fixture does not parse");
    return msg;
}

// One table case. A null error means the person must be built, and className and key are then
// compared. With an error text set, those two are not read and may be null.
struct PersonRow {
    const char* name;
    TPersonDataSource source;
    const char* item;
    const char* error;  // the type error's text, or null
    const char* className;
    const char* key;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of PersonRow.
// Failures then show the case name instead of raw bytes.
void PrintTo(const PersonRow& R, std::ostream* Os) { *Os << R.name; }

class PersonTable : public testing::TestWithParam<PersonRow> {};

TEST_P(PersonTable, KeyClassOrRefusal)
{
    const PersonRow& row = GetParam();
    auto msg = Item(QString::fromUtf8(row.item));
    const TAgentUserView view;
    if (row.error) {
        // Only the type error is caught. Another exception type leaves the test body and
        // GoogleTest reports it as a failure, so a refusal of the wrong kind does not pass.
        try {
            CreatePerson(row.source, *msg->Data()->GetAsKeyValueList(0), view);
            FAIL() << "built a person";
        } catch (const EVevodavevAPITypeError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(row.error))) << e.Message().toStdString();
        }
        return;
    }
    auto person = CreatePerson(row.source, *msg->Data()->GetAsKeyValueList(0), view);
    // The reply is freed before the checks, so the person has to hold its own copies of the texts
    // and not refer to the parsed message.
    msg.reset();
    EXPECT_EQ(person->ClassName(), QLatin1String(row.className));
    EXPECT_EQ(person->DBName(), QString::fromUtf8(row.key));
}

// The key is the number of the source, a bar and the record id, so equal ids from different
// sources stay apart. The unknown and domain sources share class and number 3 with the directory.
// In the refused rows quoting matters: recordId=ann without quotes is not a literal, while a
// quoted "x" is not an integer.
const PersonRow PersonRows[] = {
    {"Agent", dsAgent, R"(recordId="ann")", nullptr, "TQxPerson", "1|ann"},
    {"PhoneBook", dsPhoneBook, R"(recordId="17")", nullptr, "TPhonebookPerson", "2|17"},
    {"Directory", dsAD, R"(recordId="cn=x")", nullptr, "TADPerson", "3|cn=x"},
    {"UnknownSourceIsDirectory", dsUnknown, R"(recordId="u")", nullptr, "TADPerson", "3|u"},
    {"DomainSourceIsDirectory", dsDomain, R"(recordId="d")", nullptr, "TADPerson", "3|d"},
    {"Ocs", dsOCS, R"(recordId="o")", nullptr, "TOCSPerson", "4|o"},
    {"Marvin", dsMarvin, R"(recordId="m")", nullptr, "TMarvinPerson", "5|m"},
    {"Cmg", dsCmg, R"(recordId="c")", nullptr, "TCmgPerson", "6|c"},
    {"Telepo", dsTelepo, R"(recordId="t")", nullptr, "TTelepoPerson", "7|t"},
    {"RecordIdMissing", dsAD, R"(givenName="Ann")", "Empty value", nullptr, nullptr},
    {"RecordIdNotLiteral", dsAgent, R"(recordId=ann)", "Value is not literal", nullptr, nullptr},
    {"AnalyseFlagNotBoolean", dsPhoneBook, R"(recordId="1"~analyze_phone_number=yes)", "Value is not boolean",
     nullptr, nullptr},
    {"AnalyseCountNotInteger", dsPhoneBook, R"(recordId="1"~analyzePhoneNumber="x")", "Value is not integer",
     nullptr, nullptr},
};

// The case name becomes part of the test name, so it must be unique in the table and use only
// letters and digits, or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, PersonTable, testing::ValuesIn(PersonRows),
                         [](const testing::TestParamInfo<PersonRow>& I) { return std::string(I.param.name); });

TEST(Person, ReadsTextsTrimsNumbersAndDisplaysNames)
{
    auto msg = Item(QStringLiteral(
        R"(recordId="r1"~givenName="Ann"~sn="Lee"~telephoneNumber="  123 "~office="B2"~secretaryPhone=" 9 "~lineStatus=Busy~directory="Corp"~field6="f6")"));
    TAgentUserView view;
    auto p = CreatePerson(dsAD, *msg->Data()->GetAsKeyValueList(0), view);
    // Office and SecretaryPhone are read through the directory class. The checked cast ends the
    // test here if another class was built.
    auto* ad = dynamic_cast<TADPerson*>(p.get());
    ASSERT_TRUE(ad);
    EXPECT_EQ(p->DisplayText(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(p->TelephoneNumber(), QStringLiteral("123"));
    EXPECT_EQ(ad->Office(), QStringLiteral("B2"));
    EXPECT_EQ(ad->SecretaryPhone(), QStringLiteral("9"));
    EXPECT_EQ(p->LineStatus(), lsUnknown);  // "Busy" is not "busy"
    EXPECT_EQ(p->Directory(), QStringLiteral("Corp"));
    EXPECT_EQ(p->Field(6), QStringLiteral("f6"));
    EXPECT_EQ(p->Source(), dsAD);
}

TEST(Person, PhoneBookAnalyseNumbersRules)
{
    TAgentUserView view;
    // The static cast relies on the phone book source giving a TPhonebookPerson, which the table
    // above checks. The flag is returned by value because message and person both end with the
    // call.
    auto read = [&](const char* entries) {
        auto msg = Item(QString::fromUtf8(entries));
        auto p = CreatePerson(dsPhoneBook, *msg->Data()->GetAsKeyValueList(0), view);
        return static_cast<TPhonebookPerson*>(p.get())->AnalyseNumbers();
    };
    // With neither entry present, numbers are analysed.
    EXPECT_TRUE(read(R"(recordId="1")"));
    // The boolean entry wins over the count: false together with 5 gives false. The count decides
    // only when the boolean is absent, as in the next two checks, where 0 gives false and 2 gives
    // true.
    EXPECT_FALSE(read(R"(recordId="1"~analyze_phone_number=false~analyzePhoneNumber=5)"));
    EXPECT_FALSE(read(R"(recordId="1"~analyzePhoneNumber=0)"));
    EXPECT_TRUE(read(R"(recordId="1"~analyzePhoneNumber=2)"));
}

TEST(Person, MappedAgentAndAgentReadsComeFromTheView)
{
    TAgentUserView view;
    view.AttendanceSystem = QStringLiteral("cmg");
    // Both agents hold the id u7 in ocs, and bob, who is listed first, is the one expected below.
    // ann also has a cmg id, which the CasId check needs.
    view.AgentMappings = {{QStringLiteral("bob"), {{QStringLiteral("ocs"), QStringLiteral("u7")}}},
                          {QStringLiteral("ann"), {{QStringLiteral("cmg"), QStringLiteral("c9")},
                                                   {QStringLiteral("ocs"), QStringLiteral("u7")}}}};
    auto dir = Item(QStringLiteral(R"(recordId="u7")"));
    EXPECT_EQ(CreatePerson(dsOCS, *dir->Data()->GetAsKeyValueList(0), view)->MappedAgentName(), QStringLiteral("bob"));
    // The same record id finds nobody here, because the source takes part in the look-up and no
    // mapping is given for this one.
    EXPECT_EQ(CreatePerson(dsMarvin, *dir->Data()->GetAsKeyValueList(0), view)->MappedAgentName(), QString());

    auto agent = Item(QStringLiteral(
        R"(recordId="ann"~workLevel=queue~agentStatus=ready~isRegistered=1~loggedInCallIncPush=1~loggedInChatIncPull="1"~guiType="full")"));
    auto p = CreatePerson(dsAgent, *agent->Data()->GetAsKeyValueList(0), view);
    auto* qx = static_cast<TQxPerson*>(p.get());
    EXPECT_EQ(qx->MappedAgentName(), QString());  // agents are never mapped
    EXPECT_EQ(qx->Worklevel(), wlQueue);
    EXPECT_TRUE(qx->IsRegistered());
    EXPECT_TRUE(qx->LoggedIn(QStringLiteral("loggedInCallIncPush")));
    EXPECT_FALSE(qx->LoggedIn(QStringLiteral("loggedInChatIncPull")));  // a literal "1" is not the number 1
    // The id is taken from ann's mapping for the view's attendance system. With cmg set above this
    // is c9, not her ocs id u7.
    EXPECT_EQ(qx->CasId(), QStringLiteral("c9"));
    ASSERT_TRUE(qx->AgentMapping());
    EXPECT_EQ(qx->AgentMapping()->DBName(), qx->RecordID());
}

TEST(AttendantMessages, MappedGuiNameHardAndSoft)
{
    // L has soft, hard and soft entries in that order, M only a soft one and A only a hard one, so
    // each rule of the look-up has its own case.
    TAttendantMessageList list;
    list.AddMessage(std::make_unique<TAttendantMessage>(1, QStringLiteral("Lunch soft"), QStringLiteral("L"), false));
    list.AddMessage(std::make_unique<TAttendantMessage>(2, QStringLiteral("Lunch hard"), QStringLiteral("L"), true));
    list.AddMessage(std::make_unique<TAttendantMessage>(3, QStringLiteral("Lunch soft 2"), QStringLiteral("L"), false));
    list.AddMessage(std::make_unique<TAttendantMessage>(4, QStringLiteral("Meeting soft"), QStringLiteral("M"), false));
    list.AddMessage(std::make_unique<TAttendantMessage>(5, QStringLiteral("Away hard"), QStringLiteral("A"), true));
    // The requested kind goes before list order, so the second entry wins. Among the two soft
    // entries, the next check expects the first.
    EXPECT_EQ(list.MappedGuiName(QStringLiteral("L"), true), QStringLiteral("Lunch hard"));
    EXPECT_EQ(list.MappedGuiName(QStringLiteral("L"), false), QStringLiteral("Lunch soft"));
    // When the requested kind is missing, the entry of the other kind is used, in both directions.
    // Only an unknown id gives an empty name.
    EXPECT_EQ(list.MappedGuiName(QStringLiteral("M"), true), QStringLiteral("Meeting soft"));
    EXPECT_EQ(list.MappedGuiName(QStringLiteral("A"), false), QStringLiteral("Away hard"));
    EXPECT_EQ(list.MappedGuiName(QStringLiteral("X"), true), QString());
    EXPECT_EQ(list.MappedGuiName(QString(), true), QString());
}

TEST(FutureActivity, TypeIdIsTheStartTimesThousandTruncated)
{
    const QString start = QStringLiteral("20260304 10:30:00");
    const TDateTime t = DBDateTimeStrToDateTime(start);
    TUcFutureActivity a(QStringLiteral("a1"), QStringLiteral("Holiday"), QStringLiteral("c"), start, QString(), false,
                        true, false, QStringLiteral("cmg"));
    EXPECT_EQ(a.PresenceType(), static_cast<int>(t * 1000.0));
    // 10:30 is 0.4375 of a day, so the product is 46085437.5 and the cast drops the half. One step
    // of the id is 86.4 seconds, so starts closer together than that can share an id.
    EXPECT_EQ(a.PresenceType(), 46085437);  // 46085.4375 days since 1899-12-30
    EXPECT_EQ(a.OnlineState(), osAway);
    EXPECT_EQ(TUcFutureActivity::TypeIdOfStart(QString()), 0);
    // A start that cannot be read as a time gives 0 and does not throw.
    EXPECT_EQ(TUcFutureActivity::TypeIdOfStart(QStringLiteral("soon")), 0);
    TUcFutureActivity telepo(QStringLiteral("a2"), QString(), QString(), QString(), QString(), true, false, false,
                             QStringLiteral("telepo"));
    EXPECT_EQ(telepo.OnlineState(), osNoDisturb);
}

TEST(OperatorMessage, TimesParsedWhenGivenZeroOtherwise)
{
    TOperatorMessage m(QStringLiteral("ann"), QStringLiteral("agent"), QStringLiteral("m1"), QStringLiteral("agent"),
                       QStringLiteral("Back at 3"), QStringLiteral("20260304 15:00:00"), QStringLiteral("nonsense"),
                       QStringLiteral("bob"), QString());
    EXPECT_DOUBLE_EQ(m.StopTime(), DBDateTimeStrToDateTime(QStringLiteral("20260304 15:00:00")));
    // The unreadable change time becomes 0 without an exception and does not disturb the stop time
    // parsed beside it.
    EXPECT_EQ(m.LastChangedTime(), 0);
    EXPECT_EQ(m.MessageId(), QStringLiteral("m1"));
    EXPECT_EQ(m.MessageText(), QStringLiteral("Back at 3"));
    EXPECT_TRUE(m.IsSaved());
    const QString none;
    TOperatorMessage empty(none, none, none, none, none, none, none, none, none);
    EXPECT_EQ(empty.StopTime(), 0);
}

TEST(AgentUserView, UnpublishedFindsNothing)
{
    // Clearing first makes the test independent of any view that an earlier test left published.
    PublishAgentUserView(nullptr);
    auto v = CurrentAgentUserView();
    // With nothing published the caller still gets a view object, so it can ask without a null
    // check. A domain without a known display name comes back under its own name.
    ASSERT_TRUE(v);
    EXPECT_EQ(v->DomainGuiName(QStringLiteral("sales")), QStringLiteral("sales"));
    EXPECT_EQ(v->GetMappedAgent(dsOCS, QStringLiteral("u")), QString());
    EXPECT_FALSE(v->IsLogSensitive());
    auto mine = std::make_shared<TAgentUserView>();
    mine->DomainGuiNames.insert(QStringLiteral("sales"), QStringLiteral("Sales"));
    PublishAgentUserView(mine);
    EXPECT_EQ(CurrentAgentUserView()->DomainGuiName(QStringLiteral("sales")), QStringLiteral("Sales"));
    // Leaves the shared state as the next test expects it, with no view published.
    PublishAgentUserView(nullptr);
}

} // namespace

} // namespace StandInsTestFile
