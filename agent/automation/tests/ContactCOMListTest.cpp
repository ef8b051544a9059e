// The contacts as automation clients see them: the list kept up to date from state messages.

#include "agent/automation/QxAgentCOMU.h"

#include "agent/model/ContactU.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace ContactCOMListTestFile {

namespace {

// One contact of a state message. The defaults let a test give just an id and a status when type
// and data do not matter.
struct TC {
    int Id;
    TContactStatus Status;
    TCurrentContactsType Type = ctInbound;
    std::vector<std::pair<QString, QString>> Data = {};
};

// Contacts and their data are added in the order given, which the tests on order and index depend
// on.
std::unique_ptr<TCurrentContactList> ListOf(const std::vector<TC>& Contacts)
{
    auto list = std::make_unique<TCurrentContactList>();
    for (const TC& c : Contacts) {
        auto* contact = new TQxContact(c.Id);
        contact->SetContactStatus(c.Status);
        contact->SetCurrentContactsType(c.Type);
        for (const auto& [k, v] : c.Data)
            contact->SetUdataValue(k, v);
        list->Add(contact);
    }
    return list;
}

// Writes the data as key=value in index order, so one comparison checks spelling, values and
// order.
QStringList Items(const TContactCOM& C)
{
    QStringList out;
    const auto data = C.ContactData();
    for (int i = 0; i < data->Count(); ++i)
        out << data->Items(i)->key() + "=" + data->Items(i)->Value();
    return out;
}

} // namespace

TEST(ContactCOMListTest, AContactLeftOutReadsObsoleteAndKeepsItsData)
{
    TContactCOMList list;
    list.Update(ListOf({{11, csActive, ctInbound, {{"customer", "A"}}}, {12, csOnHold}}).get());
    // Kept across the updates below, to show that a client's object changes in place and is not
    // replaced.
    auto first = list.GetContact(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ContactId(), "11");
    EXPECT_TRUE(first->Running());
    EXPECT_EQ(first->CurrentContactsType(), cctInbound);

    list.Update(ListOf({{12, csActive}}).get());
    // Contact 11 is missing from the new list but keeps its place, so contact 12 stays at index 1.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(first->ContactStatus(), cstObsolete);
    EXPECT_FALSE(first->Running());
    EXPECT_EQ(Items(*first), QStringList{"customer=A"});
    EXPECT_EQ(list.GetContact(1)->ContactStatus(), cstActive);

    // No list at all changes nothing.
    list.Update(nullptr);
    EXPECT_EQ(first->ContactStatus(), cstObsolete);
    EXPECT_TRUE(list.GetContact(1)->Running());

    // Back in a later list: the same object, brought up to date in place.
    list.Update(ListOf({{11, csWrapup}}).get());
    // Compares the pointers, not the contents.
    EXPECT_EQ(list.GetContact(0), first);
    EXPECT_EQ(first->ContactStatus(), cstWrapup);
    EXPECT_TRUE(first->Running());
    // This list brings no data for contact 11, so customer=A goes now. Being left out of a list
    // kept the data; being in one replaces them.
    EXPECT_EQ(Items(*first), QStringList());
}

TEST(ContactCOMListTest, RunningContactIsTheLastRunningOneInOrderOfFirstAppearance)
{
    TContactCOMList list;
    EXPECT_FALSE(list.RunningContact());
    list.Update(ListOf({{1, csActive}, {2, csOnHold}}).get());
    // A contact on hold does not count as running, so the earlier one is found.
    EXPECT_EQ(list.RunningContact()->ContactId(), "1");
    // The message names 2 before 1, but the order of first appearance is still 1, 2. Both are
    // running, as wrap-up counts too, so the last is 2.
    list.Update(ListOf({{2, csWrapup}, {1, csActive}}).get());
    EXPECT_EQ(list.RunningContact()->ContactId(), "2");
    list.Update(ListOf({{1, csParked}, {2, csDropped}}).get());
    EXPECT_FALSE(list.RunningContact());
}

TEST(ContactCOMListTest, LookUpByIdTakesTheExactDecimalText)
{
    TContactCOMList list;
    list.Update(ListOf({{42, csActive}}).get());
    EXPECT_TRUE(list.GetContactById("42"));
    // As a number 0042 would equal 42; the lookup compares the text and finds nothing.
    EXPECT_FALSE(list.GetContactById("0042"));
    EXPECT_FALSE(list.GetContactById(""));
    EXPECT_FALSE(list.GetContact(-1));
    // With one contact, index 1 is just past the end; like -1, it gives a null pointer.
    EXPECT_FALSE(list.GetContact(1));
}

// From and To are plain integers so that one row type serves both enumerations; IsStatus says
// which of the two the row tests.
struct TMapRow {
    const char* Name;
    int From;
    int To;
    bool IsStatus;
};
void PrintTo(const TMapRow& R, std::ostream* Os) { *Os << R.Name; }

class ContactCOMMapping : public ::testing::TestWithParam<TMapRow> {};

TEST_P(ContactCOMMapping, MapsToTheLibrarysValue)
{
    const TMapRow& r = GetParam();
    TContactCOMList list;
    // The value not under test stays at csActive or ctInbound, so a wrong result can come only
    // from the row's own mapping.
    TC c{7, r.IsStatus ? static_cast<TContactStatus>(r.From) : csActive,
         r.IsStatus ? ctInbound : static_cast<TCurrentContactsType>(r.From)};
    list.Update(ListOf({c}).get());
    auto com = list.GetContact(0);
    EXPECT_EQ(r.IsStatus ? static_cast<int>(com->ContactStatus()) : static_cast<int>(com->CurrentContactsType()), r.To);
}

// DialerCalling and Dialer both map to cctDialer, so a client cannot tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Table, ContactCOMMapping,
    ::testing::Values(TMapRow{"Active", csActive, cstActive, true}, TMapRow{"Parked", csParked, cstParked, true},
                      TMapRow{"Wrapup", csWrapup, cstWrapup, true}, TMapRow{"OnHold", csOnHold, cstOnHold, true},
                      TMapRow{"Dropped", csDropped, cstDropped, true}, TMapRow{"Unknown", csUnknown, cstUnknown, true},
                      TMapRow{"ParkedDropped", csParkedDropped, cstParkedDropped, true},
                      TMapRow{"Ivr", ctIvr, cctIvr, false}, TMapRow{"Conference", ctConference, cctConference, false},
                      TMapRow{"DialerCalling", ctDialerCalling, cctDialer, false},
                      TMapRow{"Dialer", ctDialer, cctDialer, false}, TMapRow{"Chat", ctChat, cctChat, false},
                      TMapRow{"UnknownType", ctUnknown, cctUnknown, false}),
    [](const ::testing::TestParamInfo<TMapRow>& I) { return std::string(I.param.Name); });

TEST(ContactCOMListTest, DataKeepTheFirstSpellingAndValueAndHeldItemsKeepTheirs)
{
    auto lock = std::make_shared<std::mutex>();
    TContactCOM contact(lock);
    TStringList lines;
    lines.Add("Key=1");
    lines.Add("KEY=2");
    lines.Add("other=x");
    {
        // SetFromStringList is called with the shared lock held, and the block releases it before
        // the data are read below.
        std::lock_guard<std::mutex> l(*lock);
        contact.SetFromStringList(lines);
    }
    // Key and KEY are the same key when case is ignored. The second line is dropped whole: neither
    // its spelling nor its value 2 replaces the first.
    EXPECT_EQ(Items(contact), (QStringList{"Key=1", "other=x"}));
    EXPECT_EQ(contact.ContactData()->Values("OTHER"), "x");
    EXPECT_EQ(contact.ContactData()->Values("none"), "");
    auto held = contact.ContactData()->Items(0);

    TStringList next;
    next.Add("KEY=2");
    {
        std::lock_guard<std::mutex> l(*lock);
        contact.SetFromStringList(next);
    }
    // The first-spelling rule holds within one list only; a new list brings its own spelling. The
    // held item still reads Key and 1.
    EXPECT_EQ(Items(contact), QStringList{"KEY=2"});
    EXPECT_EQ(held->key(), "Key");
    EXPECT_EQ(held->Value(), "1");
    // Only one item is left, so index 1 gives a null pointer.
    EXPECT_FALSE(contact.ContactData()->Items(1));
}

TEST(ContactCOMListTest, AKeyWhoseValueBecameEmptyLeavesTheData)
{
    TContactCOMList list;
    list.Update(ListOf({{5, csActive, ctInbound, {{"a", "1"}, {"b", "2"}}}}).get());
    EXPECT_EQ(Items(*list.GetContact(0)), (QStringList{"a=1", "b=2"}));
    list.Update(ListOf({{5, csActive, ctInbound, {{"a", ""}, {"b", "3"}}}}).get());
    // The emptied key does not remain as "a=", and b moves up from index 1 to 0, so an index is
    // good only until the next update.
    EXPECT_EQ(Items(*list.GetContact(0)), QStringList{"b=3"});
}

} // namespace ContactCOMListTestFile
