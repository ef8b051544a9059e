// The interaction view's rules without widgets: the kind of a row (state index, type text,
// address column, deletion date), result texts, search parameters, the grid menu, view actions,
// close ids and the data editors' choice.
#include "agent/gui/interaction/InteractionViewCoreU.h"

#include "QxCommon/QxDateTimeU.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace InteractionViewCoreTestFile {

namespace
{

// One row of the table: SourceType to Direction go in, and StateIndex, TypeText and AddressColumn
// are expected back.
struct TKindCase {
    // Becomes part of the gtest name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* Name;
    const char* SourceType;
    const char* SubContactType;
    const char* WorkItemSource;
    bool ChatHistory;
    const char* Direction;
    int StateIndex;
    const char* TypeText;
    const char* AddressColumn;
};
// ctest lists a row by its name.
[[maybe_unused]] void PrintTo(const TKindCase& Row, std::ostream* Out) { *Out << Row.Name; }

// The rows reach each state index from 0 to 13, with 0 twice because an unknown source type falls
// back to "ivr" and shares the index of "inbound". A work item is told apart by its source:
// facebook gives 10 and twitter 11, while sms stays a plain work item with 9 and does not become
// the 13 of "outboundSms". Chats differ only by their history flag, 7 with it and 8 without.
const TKindCase KindCases[] = {
    {"InboundIgnoringCase", "Inbound", "", "", false, "", 0, "inbound", "ivAni"},
    {"UnknownIsIvr", "xyz", "", "", false, "", 0, "ivr", "ivAni"},
    {"Outbound", "outbound", "", "", false, "", 1, "outbound", "ivDnis"},
    {"ConsultAgentHasNoAddress", "consultAgent", "", "", false, "", 4, "consultAgent", ""},
    {"FacebookWorkItem", "emailserver", "workItem", "facebook", false, "", 10, "facebook", "ivEmailHdrFrom"},
    {"TwitterWorkItem", "emailserver", "workItem", "twitter", false, "", 11, "twitter", "ivEmailHdrFrom"},
    {"SmsWorkItemIsAWorkItem", "emailserver", "workItem", "sms", false, "", 9, "workitem", "ivEmailHdrFrom"},
    {"MailInboundIgnoringCase", "EMAILSERVER", "", "", false, "INBOUND", 2, "emailserver", "ivEmailHdrFrom"},
    {"MailOutboundIgnoringCase", "emailserver", "", "", false, "OUTBOUND", 3, "emailserver",
     "ivEmailHdrFrom"},
    {"MailOtherDirection", "emailserver", "", "", false, "x", 5, "emailserver", "ivEmailHdrFrom"},
    {"ChatWithHistory", "chat", "", "", true, "", 7, "chat", ""},
    {"ChatWithoutHistory", "chat", "", "", false, "", 8, "chat", ""},
    {"Campaign", "campaign", "", "", false, "", 6, "campaign", "ivDnis"},
    {"Callback", "callback", "", "", false, "", 12, "callback", "ivDnis"},
    {"Sms", "outboundSms", "", "", false, "", 13, "outboundSms", ""},
};

// Carries nothing but the table row; each test gets it through GetParam.
class InteractionKinds : public ::testing::TestWithParam<TKindCase>
{
};

TEST_P(InteractionKinds, StateIndexTypeTextAndAddressColumn)
{
    const TKindCase& c = GetParam();
    const TCSourceType type = InteractionSourceType(QString::fromLatin1(c.SourceType));
    const TInteractionKind k =
        InteractionKind(type, QString::fromLatin1(c.SubContactType), QString::fromLatin1(c.WorkItemSource),
                        c.ChatHistory, QString::fromLatin1(c.Direction));
    EXPECT_EQ(k.StateIndex, c.StateIndex);
    EXPECT_EQ(k.TypeText, QString::fromLatin1(c.TypeText));
    // The address column depends on the source type alone, so all mail rows expect ivEmailHdrFrom
    // whatever their direction or work item source.
    EXPECT_EQ(InteractionAddressColumn(type), QString::fromLatin1(c.AddressColumn));
}

// Without this name generator gtest would number the rows, and a failure would not tell which kind
// broke.
INSTANTIATE_TEST_SUITE_P(Table, InteractionKinds, ::testing::ValuesIn(KindCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A deletion date needs both the flag "1" and a time that parses; -0.5 is the answer in the other
// cases.
TEST(InteractionMediaDeleted, OnlyOneWithAParsableTimeIsADate)
{
    EXPECT_EQ(InteractionMediaDeleted(QStringLiteral("1"), QStringLiteral("20240201 12:00:00")),
              DBDateTimeStrToDateTime(QStringLiteral("20240201 12:00:00")));
    EXPECT_EQ(InteractionMediaDeleted(QStringLiteral("1"), QString()), -0.5);
    EXPECT_EQ(InteractionMediaDeleted(QStringLiteral("1"), QStringLiteral("bad")), -0.5);
    // The time is a good one here, so it is the flag "0" alone that rules the date out.
    EXPECT_EQ(InteractionMediaDeleted(QStringLiteral("0"), QStringLiteral("20240201 12:00:00")), -0.5);
}

// The server's result code and the row count together choose the label, the warning and the
// blocked state.
TEST(InteractionViewResultTexts, CodesCountsAndWarnings)
{
    // Codes above 1000 carry the total: 1050 with 900 rows gives "900 of 50 records", as 1050 -
    // 1000 = 50. Exactly 1000 leaves the label alone, as do 3 and 200. Code 4 knows no exact total
    // and repeats the count after ">".
    struct {
        int Code, Count;
        bool SetLabel;
        const char* Label;
        bool Warning;
    } cases[] = {
        {0, 12, true, "12 of 12 records", false},
        {-1, 0, true, "0 of 0 records", false},
        {4, 2000, true, "2000 of > 2000 records", true},
        {1050, 900, true, "900 of 50 records", true},
        {5, 0, true, "One or more search values is not a valid data type.", false},
        {6, 0, true, "The agent does not exist in Interaction View Database.", false},
        {7, 0, true, "Permission to IV by task type allows only searching in the agent's own orgarea.",
         false},
        {3, 0, false, "", false},
        {1000, 0, false, "", false},
        {200, 0, false, "", false},
    };
    // The code is streamed into each check because the rows have no names to tell them apart in a
    // failure.
    for (const auto& c : cases) {
        const ivcore::TResultTexts t = ivcore::ResultTexts(c.Code, c.Count);
        EXPECT_EQ(t.SetLabel, c.SetLabel) << c.Code;
        EXPECT_EQ(t.Label, QString::fromLatin1(c.Label)) << c.Code;
        EXPECT_EQ(!t.Warning.isEmpty(), c.Warning) << c.Code;
        // Among these rows only 200 may report the database as blocked.
        EXPECT_EQ(t.Blocked, c.Code == 200);
    }
    // The limit named in the warning is the count passed in, 900, not a number taken from the
    // code.
    EXPECT_TRUE(ivcore::ResultTexts(1050, 900).Warning.endsWith(QStringLiteral(
        "Max number of interactions to display is configured to 900 by the system administrator")));
    EXPECT_TRUE(ivcore::ResultTexts(4, 2000).Warning.contains(QStringLiteral("\r\n")));
}

// Finds a parameter by name; if a name occurs twice the last value wins.
QVariant Param(const QList<QPair<QString, QVariant>>& P, const QString& Name)
{
    QVariant v;
    // A missing parameter and one sent as NULL both give a null QVariant. This flag makes the
    // missing one fail, so the isNull checks below also prove that the parameter is present.
    bool seen = false;
    for (const auto& p : P)
        if (p.first == Name) {
            v = p.second;
            seen = true;
        }
    EXPECT_TRUE(seen) << Name.toStdString();
    return v;
}

// Each criteria row becomes numbered parameters by its place in the list, so the second row fills
// @search_value_2.
TEST(InteractionViewParameters, RowsGiveKeysValuesAndOptions)
{
    auto row = [](const char* Key, ivcore::TSearchValueType Type) {
        ivcore::TCriteriaRow r;
        r.Key = QString::fromLatin1(Key);
        r.Type = Type;
        return r;
    };
    ivcore::TCriteriaRow date = row("ivInteractionTimeStart", ivcore::svtDate);
    date.Date = QStringLiteral("20240115");
    ivcore::TCriteriaRow chosen = row("ivInteractionStatus", ivcore::svtCombo);
    // With an entry chosen, the list's value "closed" is sent and not its shown text "Closed".
    chosen.ListChosen = true;
    chosen.ListValue = QStringLiteral("closed");
    chosen.Text = QStringLiteral("Closed");
    ivcore::TCriteriaRow typed = row("CustomerNo", ivcore::svtEdit);
    typed.Text = QStringLiteral("100");
    // Takes effect only when the last argument of SearchParameters is true: option 1 in the first
    // call, 0 in the second.
    typed.Contains = true;
    auto p = ivcore::SearchParameters(QStringLiteral("agent1"), QStringLiteral("Root"), {date, chosen, typed},
                                      true);
    EXPECT_EQ(Param(p, QStringLiteral("@agent_name")), QVariant(QStringLiteral("agent1")));
    EXPECT_EQ(Param(p, QStringLiteral("@orgarea_name")), QVariant(QStringLiteral("Root")));
    EXPECT_EQ(Param(p, QStringLiteral("@debug")), QVariant(0));
    EXPECT_EQ(Param(p, QStringLiteral("@search_value_1")), QVariant(QStringLiteral("20240115")));
    EXPECT_EQ(Param(p, QStringLiteral("@search_value_2")), QVariant(QStringLiteral("closed")));
    EXPECT_EQ(Param(p, QStringLiteral("@search_value_3")), QVariant(QStringLiteral("100")));
    EXPECT_EQ(Param(p, QStringLiteral("@search_option_3")), QVariant(1));
    EXPECT_TRUE(ivcore::HasSearchValue(p));
    // Without Advanced "Contains" is exact; a list entry not chosen sends the typed text; empty is NULL.
    chosen.ListChosen = false;
    // A row left at its defaults still takes its place: it becomes number 1 with a NULL key and
    // value, and the chosen row stays number 2.
    ivcore::TCriteriaRow empty;
    p = ivcore::SearchParameters(QStringLiteral("agent1"), QString(), {empty, chosen, typed}, false);
    EXPECT_EQ(Param(p, QStringLiteral("@search_option_3")), QVariant(0));
    EXPECT_EQ(Param(p, QStringLiteral("@search_value_2")), QVariant(QStringLiteral("Closed")));
    EXPECT_TRUE(Param(p, QStringLiteral("@search_key_1")).isNull());
    EXPECT_TRUE(Param(p, QStringLiteral("@search_value_1")).isNull());
    // An empty area name is sent as NULL too, not as an empty string.
    EXPECT_TRUE(Param(p, QStringLiteral("@orgarea_name")).isNull());
    // The agent name and @debug are still filled here, so they must not count as search values.
    EXPECT_FALSE(ivcore::HasSearchValue(
        ivcore::SearchParameters(QStringLiteral("agent1"), QString(), {empty}, false)));
}

TEST(InteractionViewValueTypes, DatesListsAndEdits)
{
    EXPECT_EQ(ivcore::ValueTypeForKey(QStringLiteral("ivInteractionTimeStop"), false), ivcore::svtDate);
    for (const char* k : {"ivAgentName", "ivClosingAgentName", "ivInquiredAgentName", "ivDomainName",
                          "ivInteractionStatus", "contactSourceType"})
        EXPECT_EQ(ivcore::ValueTypeForKey(QString::fromLatin1(k), false), ivcore::svtCombo) << k;
    // This key goes in with true as second argument and becomes a list, while ivCid below with
    // false stays a plain edit.
    EXPECT_EQ(ivcore::ValueTypeForKey(QStringLiteral("Errand"), true), ivcore::svtCombo);
    EXPECT_EQ(ivcore::ValueTypeForKey(QStringLiteral("ivCid"), false), ivcore::svtEdit);
    EXPECT_EQ(ivcore::StatusText(QStringLiteral("agent")), QStringLiteral("Vazad"));
    // An unknown status gives an empty text, not the raw status.
    EXPECT_EQ(ivcore::StatusText(QStringLiteral("weird")), QString());
}

// Builds the facts of one grid row for the menu tests; the content counts as present unless
// Deleted is passed.
ivcore::TRowFacts Row(const char* Type, const char* Status, bool Details, int ContactId, bool Deleted = false)
{
    ivcore::TRowFacts f;
    f.Type = InteractionSourceType(QString::fromLatin1(Type));
    f.Status = QString::fromLatin1(Status);
    f.DetailsAllowed = Details;
    f.ContactId = ContactId;
    f.ContentDeleted = Deleted;
    // The same indices as in KindCases: 2 for an inbound mail, 0 for an inbound call.
    f.StateIndex = f.Type == cstMail ? 2 : 0;
    return f;
}

// The menu is worked out from the selected rows and two rights, first for several rows, then for
// one.
TEST(InteractionViewMenu, CloseOnlyForMailsAndEraseForFinished)
{
    auto call = Row("inbound", "closed", true, 1);
    auto mailA = Row("emailserver", "queue", true, 7);
    auto mailB = Row("emailserver", "created", true, 7);
    auto mailC = Row("emailserver", "queue", true, 9);
    // Three rows with a call: no close.
    ivcore::TMenuState m = ivcore::MenuState({mailA, call, mailC}, true, true);
    // One call among the mails is enough to hide the close item. The call is closed and each row
    // allows details, yet with three rows selected neither erase nor view is offered.
    EXPECT_FALSE(m.CloseShown);
    EXPECT_FALSE(m.EraseShown);
    EXPECT_FALSE(m.ViewInfo);
    // Three mails of two contacts: "Close contacts" with two ids.
    m = ivcore::MenuState({mailA, mailB, mailC}, true, true);
    EXPECT_TRUE(m.CloseShown);
    EXPECT_EQ(m.CloseCaption, QStringLiteral("Close contacts"));
    // mailA and mailB belong to the same contact, so 7 appears once.
    EXPECT_EQ(ivcore::ContactIdsToClose({mailA, mailB, mailC}),
              (QStringList{QStringLiteral("7"), QStringLiteral("9")}));
    // A call in the selection empties the whole list, even though mailA alone could be closed.
    EXPECT_TRUE(ivcore::ContactIdsToClose({mailA, call}).isEmpty());
    // One row by status and rights.
    struct {
        const char* Type;
        const char* Status;
        // Passed as the second and third arguments of MenuState. R1 goes with closing: the created
        // mail without it gets no close item. R2 goes with erasing: the abandoned call without it
        // gets no erase item, while the lost call needs only R2.
        bool R1, R2, Close, Erase;
    } rows[] = {
        {"emailserver", "queue", true, true, true, false},
        {"emailserver", "created", false, true, false, false},
        {"emailserver", "closed", true, true, false, true},
        {"inbound", "abandoned", true, false, false, false},
        {"inbound", "lost", false, true, false, true},
        {"inbound", "agent", true, true, false, false},
    };
    for (const auto& r : rows) {
        auto i = Row(r.Type, r.Status, true, 3);
        m = ivcore::MenuState({i}, r.R1, r.R2);
        EXPECT_EQ(m.CloseShown, r.Close) << r.Type << r.Status;
        EXPECT_EQ(m.EraseShown, r.Erase) << r.Type << r.Status;
        // The caption is singular for one row even where the close item is hidden.
        EXPECT_EQ(m.CloseCaption, QStringLiteral("Close contact"));
    }
    // A queued mail with both rights would offer closing; refusing its details takes away both
    // viewing and closing.
    auto locked = Row("emailserver", "queue", false, 3);
    m = ivcore::MenuState({locked}, true, true);
    EXPECT_FALSE(m.ViewInfo);
    EXPECT_FALSE(m.CloseShown);
    // Deleted content blocks only the content: the data of the interaction can still be viewed.
    auto deleted = Row("emailserver", "closed", true, 3, true);
    m = ivcore::MenuState({deleted}, true, true);
    EXPECT_TRUE(m.ViewInfo);
    EXPECT_FALSE(m.ViewContent);
    EXPECT_FALSE(ivcore::ViewActions(&deleted, false).Content);
    EXPECT_TRUE(ivcore::ViewActions(&deleted, false).Info);
    // mailA allows details, so the true second argument alone switches Info off.
    EXPECT_FALSE(ivcore::ViewActions(&mailA, true).Info);
}

// The choice is made from four numbers; the cases vary one side at a time around the limit of 400.
TEST(InteractionViewEditors, EditUntilTooWideThenMemoByLength)
{
    EXPECT_FALSE(ivcore::EditorChoice(100, 100, 400, 10).Memo);
    // This call and the next differ only in the last argument: 250 gives a height of 82 and 200
    // gives 67.
    EXPECT_EQ(ivcore::EditorChoice(500, 100, 400, 250).Height, 82);
    EXPECT_EQ(ivcore::EditorChoice(500, 100, 400, 200).Height, 67);
    // The first and last arguments are 0, so the 171 in second place brings the memo on its own,
    // where 100 in the first case did not.
    const ivcore::TEditorChoice longName = ivcore::EditorChoice(0, 171, 400, 0);
    EXPECT_TRUE(longName.Memo);
    EXPECT_EQ(longName.Height, 37);
}

} // namespace

} // namespace InteractionViewCoreTestFile
