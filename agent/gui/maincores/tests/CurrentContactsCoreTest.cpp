// The grid's decisions without the grid: row order (with the sub row kept under its main row),
// cell hints, the finder refresh, the contact-data panel on a new active contact, association.
#include "agent/gui/maincores/CurrentContactsCoreU.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

// This file's own names, apart from those of the test files compiled with it.
namespace CurrentContactsCoreTestFile {

namespace {

// The grid's decisions are tested as plain calls: small keys or flags go in, and an order, a text
// or a step comes out to be compared with a literal. For the row order a contact list is spelled
// as letters; Key turns each letter into a row key, and Ordered spells the resulting order back,
// top row first. The hint, refresh, panel and selection tests are tables whose PrintTo names a
// failing row. Safe turns a row's name into a test name by replacing each character that is not a
// letter or digit with an underscore.
std::string Safe(std::string n)
{
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

// M main (on hold), S sub (active), P parked and associable, A active unassociated, W wrap-up.
TContactRowKey Key(char Letter)
{
    // W has no case of its own: the default takes it and any other letter as wrap-up, so a new
    // letter needs a case before a test can use it.
    switch (Letter) {
    case 'M': return {csOnHold, catMain};
    case 'S': return {csActive, catSub};
    case 'P': return {csParked, catAllowed};
    case 'A': return {csActive, catNotAllowed};
    default: return {csWrapup, catNotAllowed};
    }
}

std::string Ordered(const std::string& Letters)
{
    std::vector<TContactRowKey> keys;
    for (char c : Letters)
        keys.push_back(Key(c));
    std::string out;
    // CurrentContactRowOrder answers positions in the input list, not keys. For "PSA" the order 2,
    // 1, 0 spells "ASP"; a position that is lost or repeated shows up as a missing or doubled
    // letter.
    for (int i : CurrentContactRowOrder(keys))
        out += Letters[size_t(i)];
    return out;
}

TEST(CurrentContactRowOrder, MainSubParkedInEveryListOrder)
{
    std::string perm = "MPS";
    // next_permutation reaches all the orders only from the sorted one. The letters are already
    // sorted; sorting keeps that true if they are edited.
    std::sort(perm.begin(), perm.end());
    int seen = 0;
    do {
        EXPECT_EQ(Ordered(perm), "MSP") << perm;
        ++seen;
    } while (std::next_permutation(perm.begin(), perm.end()));
    // Three different letters have 3! = 6 orders, so this proves that the loop covered them all.
    EXPECT_EQ(seen, 6);
}

// The list field is the order of the contacts in the list; rows is the expected grid from top to
// bottom.
struct OrderRow {
    const char* name;
    const char* list;
    const char* rows;
};
void PrintTo(const OrderRow& R, std::ostream* Os) { *Os << R.name; }

class RowOrder : public testing::TestWithParam<OrderRow> {};

TEST_P(RowOrder, SubStaysBelowItsMain)
{
    EXPECT_EQ(Ordered(GetParam().list), GetParam().rows);
}

// Wherever M and S are both present, S comes directly after M, but the active row may stand on
// either side of the pair: "AMSP" gives "MSAP" and "MASP" gives "AMSP". Parked and wrap-up rows
// come after the active one in list order.
INSTANTIATE_TEST_SUITE_P(
    WithAnActiveContact, RowOrder,
    testing::Values(OrderRow{"active first in the list", "AMSP", "MSAP"},
                    // The rule "insert second" alone would put the sub above its main here.
                    OrderRow{"active between main and sub", "MASP", "AMSP"},
                    OrderRow{"sub before active and main", "SAMP", "MSAP"},
                    OrderRow{"no main: sub and active", "PSA", "ASP"},
                    OrderRow{"wrap-up and parked keep list order", "WPA", "AWP"},
                    OrderRow{"empty", "", ""}),
    [](const testing::TestParamInfo<OrderRow>& I) { return Safe(I.param.name); });

// Column 0 is the picture, 1 the queue place and 2 the type; the rows from 3 on use desc and value
// as a data field's description and content.
struct HintRow {
    const char* name;
    int col;
    int piq;
    const char* desc;
    const char* value;
    const char* hint;
};
void PrintTo(const HintRow& R, std::ostream* Os) { *Os << R.name; }

class CellHint : public testing::TestWithParam<HintRow> {};

TEST_P(CellHint, Text)
{
    const HintRow& r = GetParam();
    // The type and the queue label are the same for all rows. Column 1 with place 3 gives "Place
    // in queue = 3", while place 0 counts as no place and gives an empty hint. A data column
    // without a value gives no hint even when it has a description.
    EXPECT_EQ(CurrentContactCellHint(r.col, QStringLiteral("Inbound"), r.piq, QStringLiteral("Place in queue"),
                                     QString::fromUtf8(r.desc), QString::fromUtf8(r.value)),
              QString::fromUtf8(r.hint));
}

INSTANTIATE_TEST_SUITE_P(
    Columns, CellHint,
    testing::Values(HintRow{"picture shows the type", 0, 0, "", "", "Inbound"},
                    HintRow{"queue place", 1, 3, "", "", "Place in queue = 3"},
                    HintRow{"no queue place", 1, 0, "", "", ""},
                    HintRow{"type", 2, 3, "", "", "Inbound"},
                    HintRow{"data with description", 3, 0, "Customer", "Ann", "Customer = Ann"},
                    HintRow{"data without description", 4, 0, "", "Ann", "Ann"},
                    HintRow{"empty value", 5, 0, "Customer", "", ""},
                    HintRow{"markup kept as typed", 3, 0, "Note", "<b>x</b>", "Note = <b>x</b>"}),
    [](const testing::TestParamInfo<HintRow>& I) { return Safe(I.param.name); });

TEST(CellHint, MarkupInAToolTipShowsAsTyped)
{
    // Qt may read a tool tip as rich text, so the markup has to be escaped. The check uses
    // contains, which leaves room for whatever the function puts around the text.
    const QString tip = PlainToolTip(QStringLiteral("Note = <b>x</b> & y"));
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; y")));
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
    // An empty text must stay empty, since Qt shows no tool tip for an empty string.
    EXPECT_TRUE(PlainToolTip(QString()).isEmpty());
}

// Each key is the contact's id, its type and the id of its pair, with 0 for no contact or no pair.
struct RefreshRow {
    const char* name;
    TActiveContactKey old, now;
    bool refresh;
};
void PrintTo(const RefreshRow& R, std::ostream* Os) { *Os << R.name; }

class FinderRefresh : public testing::TestWithParam<RefreshRow> {};

TEST_P(FinderRefresh, Decision)
{
    EXPECT_EQ(FinderNeedsRefresh(GetParam().old, GetParam().now), GetParam().refresh);
}

// The missing contact is decided before the type: id 0 refreshes although its type is unknown,
// while id 6 of unknown type waits. The refresh then comes when the type becomes known, even with
// the same id. Losing a pair (6 to 0) refreshes; gaining one (0 to 6) does not.
INSTANTIATE_TEST_SUITE_P(
    ActiveContacts, FinderRefresh,
    testing::Values(RefreshRow{"no new active contact", {5, ctInbound, 0}, {0, ctUnknown, 0}, true},
                    RefreshRow{"another active contact", {5, ctInbound, 0}, {6, ctOutbound, 0}, true},
                    RefreshRow{"another of unknown type", {5, ctInbound, 0}, {6, ctUnknown, 0}, false},
                    RefreshRow{"known type after unknown", {5, ctUnknown, 0}, {5, ctInbound, 0}, true},
                    RefreshRow{"same contact loses its pair", {5, ctInbound, 6}, {5, ctInbound, 0}, true},
                    RefreshRow{"same contact unchanged", {5, ctInbound, 6}, {5, ctInbound, 6}, false},
                    RefreshRow{"same contact gains a pair", {5, ctInbound, 0}, {5, ctInbound, 6}, false}),
    [](const testing::TestParamInfo<RefreshRow>& I) { return Safe(I.param.name); });

// The first five flags are the inputs and the last four the expected step, in the order register,
// bind, show, focus.
struct PanelRow {
    const char* name;
    bool present, autoCd, mandatory, writeDuringCall, visible;
    bool reg, bind, show, focus;
};
void PrintTo(const PanelRow& R, std::ostream* Os) { *Os << R.name; }

class ContactDataPanel : public testing::TestWithParam<PanelRow> {};

TEST_P(ContactDataPanel, Step)
{
    const PanelRow& r = GetParam();
    // Five bools are passed by position, so swapping two of them still compiles; the rows are what
    // would catch it.
    const TContactDataPanelStep s = ContactDataPanelForNewActive(r.present, r.autoCd, r.mandatory, r.writeDuringCall,
                                                                 r.visible);
    // Registering happens for an absent contact with auto or mandatory set. Binding happens in all
    // rows but the last, where the contact is absent and neither flag is set.
    EXPECT_EQ(s.Register, r.reg);
    EXPECT_EQ(s.Bind, r.bind);
    // Show needs a present contact with auto or mandatory set and no writing during the call.
    // Focus can differ from it: a hidden panel gets no focus for auto but does for mandatory, and
    // an absent contact with auto and a visible panel gets focus without show.
    EXPECT_EQ(s.Show, r.show);
    EXPECT_EQ(s.Focus, r.focus);
}

INSTANTIATE_TEST_SUITE_P(
    NewActive, ContactDataPanel,
    testing::Values(PanelRow{"present auto visible", true, true, false, false, true, false, true, true, true},
                    PanelRow{"present auto hidden", true, true, false, false, false, false, true, true, false},
                    PanelRow{"present mandatory", true, false, true, false, false, false, true, true, true},
                    PanelRow{"present mandatory may write later", true, false, true, true, true, false, true, false, false},
                    PanelRow{"present neither", true, false, false, false, true, false, true, false, false},
                    PanelRow{"absent auto visible", false, true, false, false, true, true, true, false, true},
                    PanelRow{"absent auto may write later", false, true, false, true, true, true, true, false, false},
                    PanelRow{"absent mandatory hidden", false, false, true, false, false, true, true, false, false},
                    PanelRow{"absent neither", false, false, false, false, true, false, false, false, false}),
    [](const testing::TestParamInfo<PanelRow>& I) { return Safe(I.param.name); });

TEST(Association, CandidateAndAction)
{
    // The active row carries catAllowed too, so choosing the parked row in the checks below
    // depends on the status as well as on the association type.
    const TAssocCandidateKey active{csActive, catAllowed};
    const TAssocCandidateKey parked{csParked, catAllowed};
    const TAssocCandidateKey locked{csParked, catNotAllowed};
    // Two rows: whichever row has the focus.
    EXPECT_EQ(AssociationCandidate({active, parked}, 0), 1);
    EXPECT_EQ(AssociationCandidate({parked, active}, 1), 0);
    EXPECT_TRUE(AssociateActionEnabled(true, {active, parked}, 0));
    // Two rows and neither may: the focused one, which the caller then refuses.
    EXPECT_EQ(AssociationCandidate({active, locked}, 1), 1);
    // A candidate index is no permission in itself: the call above answered 1, and the action is
    // still disabled because that row is catNotAllowed.
    EXPECT_FALSE(AssociateActionEnabled(true, {active, locked}, 1));
    // Three rows: the focused row decides.
    EXPECT_EQ(AssociationCandidate({active, locked, parked}, 1), 1);
    EXPECT_FALSE(AssociateActionEnabled(true, {active, locked, parked}, 1));
    EXPECT_TRUE(AssociateActionEnabled(true, {active, locked, parked}, 2));
    // With three rows and no focus (-1) there is no candidate, and the caller gets -1 back, which
    // must not be used as an index.
    EXPECT_EQ(AssociationCandidate({active, locked, parked}, -1), -1);
    // One row or no permission: never.
    EXPECT_FALSE(AssociateActionEnabled(true, {parked}, 0));
    // The same two rows were enabled above; only the first argument, the permission, has changed.
    EXPECT_FALSE(AssociateActionEnabled(false, {active, parked}, 0));
}

// The last two flags of the input tell whether alternating and activating are enabled, in that
// order. The request, the ids and the texts are the expected answer.
struct SelectRow {
    const char* name;
    TGridSelectionInput in;
    TGridSelectionRequest request;
    int id1, id2;
    const char* debug;
    bool information, grey;
};
void PrintTo(const SelectRow& R, std::ostream* Os) { *Os << R.name; }

class RowSelection : public testing::TestWithParam<SelectRow> {};

TEST_P(RowSelection, Request)
{
    const SelectRow& r = GetParam();
    const TGridSelection s = GridSelection(r.in);
    EXPECT_EQ(s.Request, r.request);
    EXPECT_EQ(s.ContactId1, r.id1);
    EXPECT_EQ(s.ContactId2, r.id2);
    EXPECT_EQ(s.DebugText, QString::fromUtf8(r.debug));
    // Here it only matters whether there is a text for the agent; its wording is checked once, in
    // RefusalText.
    EXPECT_EQ(!s.Information.isEmpty(), r.information);
    EXPECT_EQ(s.GreyOut, r.grey);
}

constexpr auto None = TGridSelectionRequest::gsrNone;
constexpr auto Alternate = TGridSelectionRequest::gsrAlternate;
constexpr auto Activate = TGridSelectionRequest::gsrActivate;

// An alternate names the active contact first and the held one second, so selecting 6 while 7 is
// active gives 7 and 6. With alternate disabled the debug text stays but no request is made. A
// parked row either activates and greys out, or is refused with an information text and no grey.
// The double space in the on-hold text is part of the comparison.
INSTANTIATE_TEST_SUITE_P(
    ByStatus, RowSelection,
    testing::Values(
        SelectRow{"empty row", {}, None, 0, 0, "", false, false},
        SelectRow{"active", {true, csActive, 5, 0, 5, 0, true, true}, None, 0, 0, "Active contact selected - do nothing",
                  false, false},
        SelectRow{"on hold in an inquiry", {true, csOnHold, 6, 5, 7, 6, true, false}, Alternate, 7, 6,
                  "Contact OnHold, when inquiry or association is  established, is selected", false, false},
        SelectRow{"on hold, alternate disabled", {true, csOnHold, 6, 5, 7, 6, false, false}, None, 0, 0,
                  "Contact OnHold, when inquiry or association is  established, is selected", false, false},
        SelectRow{"on hold without a pair", {true, csOnHold, 6, 0, 7, 6, true, true}, None, 0, 0, "", false, false},
        SelectRow{"parked", {true, csParked, 8, 0, 0, 0, false, true}, Activate, 8, 0, "Parked contact is selected",
                  false, true},
        SelectRow{"parked and dropped, activation refused", {true, csParkedDropped, 8, 0, 5, 0, false, false}, None, 0,
                  0, "Parked contact is selected", true, false},
        SelectRow{"wrap-up", {true, csWrapup, 9, 0, 0, 0, true, true}, None, 0, 0, "", false, false}),
    [](const testing::TestParamInfo<SelectRow>& I) { return Safe(I.param.name); });

TEST(RowSelection, RefusalText)
{
    // Contact 8 is parked while 5 is active, and both enabling flags are off, which leads to the
    // refusal. The whole text is compared, including its \r\n line breaks.
    const TGridSelection s = GridSelection({true, csParked, 8, 0, 5, 0, false, false});
    EXPECT_EQ(s.Information,
              QStringLiteral("Activation of contact can not be performed because :\r\n1. You have an active contact that "
                             "can not be parked\r\n2. You have an active contact and you do not have authorization to "
                             "park this type of contact"));
}

} // namespace

} // namespace CurrentContactsCoreTestFile
