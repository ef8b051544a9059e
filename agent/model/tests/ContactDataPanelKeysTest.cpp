// The contact-data panel keys and value sets: entry principles, which keys are mandatory for a
// contact, and loading both lists from the simulated application server (errand limitations read
// once, a failed read read again).
#include "agent/model/CSTContactDataPanelU.h"
#include "agent/model/ContactU.h"
#include "agent/model/ValueSetU.h"
#include "agent/model/tests/ModelFixture.h"

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace ContactDataPanelKeysTestFile {

namespace {

// A principle as the text Create2 receives, with the value it must become.
struct PrincipleCase {
    const char* Name;
    const char* Text;
    TEntryPrinciple Expected;
};
// Has to stay in the namespace of PrincipleCase, where googletest looks it up to print a failing
// case by its name.
void PrintTo(const PrincipleCase& c, std::ostream* os) { *os << c.Name; }

struct EntryPrinciple : ::testing::TestWithParam<PrincipleCase> {};

TEST_P(EntryPrinciple, OnlyTheExactLowerCaseTextsEscapeLocked)
{
    const auto key = TContactDataPanelKey::Create2(QStringLiteral("k"), QStringLiteral("K"),
                                                   QString::fromUtf8(GetParam().Text), 1);
    EXPECT_EQ(key->EntryPrinciple(), GetParam().Expected);
    // Edit() follows from the principle: optional and mandatory keys can be edited, locked ones
    // cannot.
    EXPECT_EQ(key->Edit(), GetParam().Expected != epLocked);
}

// The text is compared exactly, so a capital letter ("Optional") or one trailing blank ("mandatory
// ") is enough to lock the key. Unreadable and empty texts fall to the strictest value, not to an
// editable one.
INSTANTIATE_TEST_SUITE_P(Texts, EntryPrinciple,
                         ::testing::Values(PrincipleCase{"Optional", "optional", epOptional},
                                           PrincipleCase{"Mandatory", "mandatory", epMandatory},
                                           PrincipleCase{"CapitalOptional", "Optional", epLocked},
                                           PrincipleCase{"Locked", "locked", epLocked},
                                           PrincipleCase{"Empty", "", epLocked},
                                           PrincipleCase{"PaddedMandatory", "mandatory ", epLocked}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ContactDataPanelKey, FromCodeIsOptionalOrLockedAndExceptionsMatchErrandsIgnoringCase)
{
    // This constructor takes a flag in place of a text: true gives an optional key and false a
    // locked one. A mandatory key comes from Create2 or from an exception.
    TContactDataPanelKey edit(QStringLiteral("Notes"), QStringLiteral("Notes"), true, 3);
    EXPECT_EQ(edit.EntryPrinciple(), epOptional);
    EXPECT_EQ(edit.Rows(), 3);
    EXPECT_EQ(TContactDataPanelKey(QStringLiteral("Id"), QStringLiteral("Id"), false, 1).EntryPrinciple(), epLocked);
    // An exception replaces the principle for one errand. It is stored as "Claim" and found as
    // "cLAIM"; another errand or an empty one falls back to the key's own principle, here
    // optional.
    edit.AddException(QStringLiteral("Claim"), QStringLiteral("mandatory"));
    EXPECT_EQ(edit.GetEntryPrinciple(QStringLiteral("cLAIM")), epMandatory);
    EXPECT_EQ(edit.GetEntryPrinciple(QStringLiteral("Order")), epOptional);
    EXPECT_EQ(edit.GetEntryPrinciple(QString()), epOptional);
}

// inbound: Name (optional), Phone (mandatory for errand "X" only), Ref (mandatory);
// campaign: Ref (optional), Budget (mandatory).
struct MandatoryCase {
    // SourceType, OrigSourceType and Errand are written into the contact's data, where
    // HasMandatory looks for them; Type is set on the contact itself and decides whether the
    // original source type counts. Values are the filled-in keys, and a key not listed there
    // counts as empty.
    const char* Name;
    const char* SourceType;
    TCurrentContactsType Type;
    const char* OrigSourceType;
    const char* Errand;
    QList<QPair<const char*, const char*>> Values;
    bool Expected;
};
void PrintTo(const MandatoryCase& c, std::ostream* os) { *os << c.Name; }

struct HasMandatory : ::testing::TestWithParam<MandatoryCase> {};

TEST_P(HasMandatory, IsTrueExactlyWhenAKeyMandatoryForTheContactIsEmpty)
{
    TCSTContactDataPanelKeysList keys;
    keys.AddKey(QStringLiteral("inbound"), TContactDataPanelKey::Create2(QStringLiteral("Name"), QStringLiteral("Name"), QStringLiteral("optional"), 1));
    // Phone is optional by itself and becomes mandatory through the exception only, so a result
    // that depends on it proves that the contact's errand was looked up.
    auto phone = TContactDataPanelKey::Create2(QStringLiteral("Phone"), QStringLiteral("Phone"), QStringLiteral("optional"), 1);
    phone->AddException(QStringLiteral("X"), QStringLiteral("mandatory"));
    keys.AddKey(QStringLiteral("inbound"), std::move(phone));
    keys.AddKey(QStringLiteral("inbound"), TContactDataPanelKey::Create2(QStringLiteral("Ref"), QStringLiteral("Ref"), QStringLiteral("mandatory"), 1));
    // Ref is in both source types, mandatory in one and optional in the other. This shows which of
    // the two decides when a consultation contact brings both types along.
    keys.AddKey(QStringLiteral("campaign"), TContactDataPanelKey::Create2(QStringLiteral("Ref"), QStringLiteral("Ref"), QStringLiteral("optional"), 1));
    keys.AddKey(QStringLiteral("campaign"), TContactDataPanelKey::Create2(QStringLiteral("Budget"), QStringLiteral("Budget"), QStringLiteral("mandatory"), 1));

    const MandatoryCase& c = GetParam();
    // The contact starts without data, so the keys are empty until the loop below fills the ones
    // the case names.
    TQxContact contact(1);
    contact.SetCurrentContactsType(c.Type);
    contact.SetUdataValue(QStringLiteral("contactSourceType"), QString::fromUtf8(c.SourceType));
    contact.SetUdataValue(QStringLiteral("origContactSourceType"), QString::fromUtf8(c.OrigSourceType));
    contact.SetUdataValue(QStringLiteral("Errand"), QString::fromUtf8(c.Errand));
    for (const auto& v : c.Values)
        contact.SetUdataValue(QString::fromUtf8(v.first), QString::fromUtf8(v.second));
    EXPECT_EQ(keys.HasMandatory(contact), c.Expected);
}

// For a consultation the keys of the original source type count too, unless the current type lists
// the same key. Current inbound with original campaign and Ref filled is true, because Budget
// comes from campaign and is empty. Current campaign with original inbound and Budget filled is
// false: campaign lists Ref as optional, and that wins over the mandatory Ref of inbound. A
// contact that is no consultation ignores the original type, and a source type without keys
// demands nothing.
INSTANTIATE_TEST_SUITE_P(
    Contacts, HasMandatory,
    ::testing::Values(
        MandatoryCase{"MandatoryEmpty", "inbound", ctInbound, "", "", {}, true},
        MandatoryCase{"MandatoryFilled", "inbound", ctInbound, "", "", {{"Ref", "r1"}}, false},
        MandatoryCase{"ErrandExceptionApplies", "inbound", ctInbound, "", "X", {{"Ref", "r1"}}, true},
        MandatoryCase{"ErrandExceptionOtherErrand", "inbound", ctInbound, "", "Y", {{"Ref", "r1"}}, false},
        MandatoryCase{"UnknownSourceType", "chat", ctInbound, "", "", {}, false},
        MandatoryCase{"SourceTypeCaseIgnored", "INBOUND", ctInbound, "", "", {}, true},
        MandatoryCase{"ConsultationOriginalKeyNotListed", "inbound", ctConsultAgentIn, "campaign", "",
                      {{"Ref", "r1"}}, true},
        MandatoryCase{"ConsultationOriginalKeyFilled", "inbound", ctConsultOutbound, "campaign", "",
                      {{"Ref", "r1"}, {"Budget", "9"}}, false},
        MandatoryCase{"ConsultationKeyListedByCurrentType", "campaign", ctConsultAgentOut, "inbound", "",
                      {{"Budget", "9"}}, false},
        MandatoryCase{"NotAConsultation", "inbound", ctInbound, "campaign", "", {{"Ref", "r1"}}, false}),
    [](const auto& info) { return std::string(info.param.Name); });

class PanelKeysFromServer : public ModelFixture {
protected:
    void SetUp() override
    {
        // The base has to run first, since the rows below go into its simulated server; they are
        // in place before a test loads the list.
        ModelFixture::SetUp();
        // The source type is spelt both "inbound" and "Inbound" to show that the rows join one
        // list. The exceptions for the type "chat" and the key "Missing" have nothing to attach to
        // and must be dropped without an error. The row of agent2 must not reach agent1.
        Server.Db().Exec(QStringLiteral(
            "INSERT INTO panel_keys VALUES "
            "('agent1', 'inbound', 'Name', 'Customer', 'optional', 1),"
            "('agent1', 'inbound', 'Reason', 'Reason', 'mandatory', 3),"
            "('agent1', 'Inbound', 'Ref', 'Reference', 'Optional', 1),"
            "('agent1', 'email', 'Subject', 'Subject', 'locked', 1),"
            "('agent2', 'inbound', 'Secret', 'Other agent', 'optional', 1);"
            "INSERT INTO panel_key_exceptions VALUES "
            "('agent1', 'INBOUND', 'name', 'Claim', 'mandatory'),"
            "('agent1', 'chat', 'Name', 'Claim', 'mandatory'),"
            "('agent1', 'inbound', 'Missing', 'Claim', 'mandatory'),"
            "('agent1', 'inbound', 'Reason', 'Order', 'optional');"));
    }
};

TEST_F(PanelKeysFromServer, KeepsTheRowOrderPerSourceTypeAndSkipsExceptionsForUnknownTypesAndKeys)
{
    const auto keys = TCSTContactDataPanelKeysList::CreateFromDB();
    // Name, Reason and Ref make three, the last one from the row spelt "Inbound"; the key of
    // agent2 is not counted.
    ASSERT_EQ(keys->GetPanelKeyCount(QStringLiteral("inbound")), 3) << "source types ignore case";
    // "chat" occurs in an exception only, and an exception does not create a source type.
    EXPECT_EQ(keys->GetPanelKeyCount(QStringLiteral("chat")), 0);
    EXPECT_EQ(keys->GetPanelKey(QStringLiteral("inbound"), 1)->UdataKey(), QStringLiteral("Reason"));
    EXPECT_EQ(keys->GetPanelKey(QStringLiteral("inbound"), 1)->Rows(), 3);
    // The database text is "Optional" with a capital, so the key ends up locked.
    EXPECT_EQ(keys->GetPanelKey(QStringLiteral("inbound"), 2)->EntryPrinciple(), epLocked);
    EXPECT_EQ(keys->GetPanelKey(QStringLiteral("Email"), 0)->GuiDescription(), QStringLiteral("Subject"));
    // Looking up a key by name minds the case, unlike the attaching of exceptions: the row written
    // for "name" did reach the key Name, as the check on "claim" below shows.
    EXPECT_EQ(keys->GetPanelKeyByUdataKey(QStringLiteral("inbound"), QStringLiteral("name")), nullptr)
        << "compared exactly";
    TContactDataPanelKey* name = keys->GetPanelKeyByUdataKey(QStringLiteral("inbound"), QStringLiteral("Name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetEntryPrinciple(QStringLiteral("claim")), epMandatory) << "exception found ignoring case";
    // An exception can also relax a key: Reason is mandatory in general but optional for this
    // errand.
    EXPECT_EQ(keys->GetPanelKey(QStringLiteral("inbound"), 1)->GetEntryPrinciple(QStringLiteral("Order")), epOptional);
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Calling UdataGetQxAUdataEntryExceptionByCurrent")));
}

TEST_F(PanelKeysFromServer, ADatabaseErrorReachesTheCaller)
{
    // Only the read of the exceptions fails. The caller must get the error and not a list without
    // its exceptions, in which keys would wrongly pass as optional.
    Fault(QStringLiteral("UdataGetQxAUdataEntryExceptionByCurrentProvider"));
    EXPECT_THROW(TCSTContactDataPanelKeysList::CreateFromDB(), EQxDatabaseException);
}

class ValueSetsFromServer : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        // Trim shares the values of Colour, while Ghost refers to a set that does not exist.
        // limited_errands says which key and errand pairs are limited at all, and
        // errand_limitations names the values to take away. Order has a limitation but no row in
        // limited_errands, and "nope" is no value of Colour, so neither may have an effect.
        Server.Db().Exec(QStringLiteral(
            "INSERT INTO value_sets VALUES "
            "('agent1', 'Colour', 'r', 'Red'), ('agent1', 'Colour', 'g', 'Green'),"
            "('agent1', 'Colour', 'b', 'Blue'), ('agent1', 'Colour', 'y', 'Yellow'),"
            "('agent1', 'Size', 's', 'Small'), ('agent1', 'Size', 'l', 'Large'),"
            "('agent2', 'Colour', 'x', 'Other agent');"
            "INSERT INTO shared_value_sets VALUES "
            "('agent1', 'Trim', 'Colour'), ('agent1', 'Ghost', 'Nothing');"
            "INSERT INTO limited_errands VALUES "
            "('agent1', 'Colour', 'Claim'), ('agent1', 'Size', 'Claim'), ('agent1', 'Nothing', 'Claim');"
            "INSERT INTO errand_limitations VALUES "
            "('agent1', 'Claim', 'Colour', 'g'), ('agent1', 'Claim', 'Colour', 'y'),"
            "('agent1', 'Claim', 'Size', 's'), ('agent1', 'Claim', 'Size', 'l'),"
            "('agent1', 'Claim', 'Colour', 'nope'), ('agent1', 'Order', 'Colour', 'r');"));
    }

    // The shown texts in the order of the set, so that one comparison checks both content and
    // order.
    static QStringList Shown(const TValueSet* Set)
    {
        QStringList texts;
        for (TQxObject* v : Set->Values())
            texts << v->GuiName();
        return texts;
    }

    // Counts the reads of the limitations at the server. The tests call Server.ClearReceived()
    // after loading the sets, so that the count covers only what Limited() causes.
    int LimitationReads() const { return Opens(QStringLiteral("ValueSetGetLimitationForUdataOneErrandByCurrentProvider")); }
};

TEST_F(ValueSetsFromServer, ReadsTheSetsAndCopiesSharedKeysOfNonEmptySets)
{
    const auto sets = TValueSetList::CreateFromDB();
    ASSERT_NE(sets->Set(QStringLiteral("Colour")), nullptr);
    EXPECT_EQ(Shown(sets->Set(QStringLiteral("Colour"))),
              QStringList({QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue"), QStringLiteral("Yellow")}));
    TValueSet* trim = sets->Set(QStringLiteral("Trim"));
    ASSERT_NE(trim, nullptr);
    EXPECT_EQ(Shown(trim), Shown(sets->Set(QStringLiteral("Colour"))));
    // The shared key has equal texts but objects of its own, so the two sets do not depend on each
    // other's lifetime.
    EXPECT_NE(trim->Values().Objects(0), sets->Set(QStringLiteral("Colour"))->Values().Objects(0)) << "own copies";
    // Callers get null here, not an empty set.
    EXPECT_EQ(sets->Set(QStringLiteral("Ghost")), nullptr) << "shared key of a missing or empty set";
    for (const char* text : {"Calling ValueSetGetForUdataByCurrent", "Calling ValueSetGetSharedValueSetKeys",
                             "Calling ValueSetGetLimitedErrandsForUdataByCurrent"})
        EXPECT_TRUE(LogFile.Text().contains(QString::fromUtf8(text))) << text;
}

TEST_F(ValueSetsFromServer, LimitedGivesTheFullValuesLessTheLimitedOnesInOrderReadOncePerErrand)
{
    const auto sets = TValueSetList::CreateFromDB();
    TValueSet* colour = sets->Set(QStringLiteral("Colour"));
    Server.ClearReceived();
    // Without a limited errand the very same set is returned and the server is not asked.
    EXPECT_EQ(colour->Limited(QStringLiteral("Order")), colour) << "no set for that errand";
    EXPECT_EQ(LimitationReads(), 0);

    // The first use for an errand triggers the read; the errand is found although its case
    // differs.
    TValueSet* claim = colour->Limited(QStringLiteral("claim"));
    ASSERT_NE(claim, colour);
    // Red, Green, Blue and Yellow less the codes g and y leave Red and Blue, still in the original
    // order.
    EXPECT_EQ(Shown(claim), QStringList({QStringLiteral("Red"), QStringLiteral("Blue")}));
    EXPECT_EQ(Shown(colour).size(), 4) << "the key's own set keeps every value";
    EXPECT_EQ(LimitationReads(), 1);
    // The same pass limited the errand's other key: its set is filled, and empty.
    TValueSet* size = sets->Set(QStringLiteral("Size"))->Limited(QStringLiteral("Claim"));
    // Both sizes are limited for this errand. An empty result stays empty and must not be taken
    // for a set not yet read, which would cause a second read or show all the values.
    EXPECT_TRUE(size->Values().IsEmpty());
    // The same object comes back, so a pointer from an earlier call stays usable.
    EXPECT_EQ(colour->Limited(QStringLiteral("Claim")), claim);
    EXPECT_EQ(LimitationReads(), 1);
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Calling ValueSetGetLimitationForUdataOneErrandByCurrent")));
}

TEST_F(ValueSetsFromServer, AFailedLimitationReadReachesTheCallerAndIsReadAgainNextTime)
{
    const auto sets = TValueSetList::CreateFromDB();
    TValueSet* colour = sets->Set(QStringLiteral("Colour"));
    Server.ClearReceived();
    // The fault hits one read only: the second call below succeeds without anything being reset.
    Fault(QStringLiteral("ValueSetGetLimitationForUdataOneErrandByCurrentProvider"));
    EXPECT_THROW(colour->Limited(QStringLiteral("Claim")), EQxDatabaseException);
    // The mark is set only after a successful read. Were it set before, the next call would trust
    // a set that was never limited.
    EXPECT_FALSE(colour->ErrandSet(QStringLiteral("Claim"))->FetchedFromDB());
    EXPECT_EQ(Shown(colour->Limited(QStringLiteral("Claim"))), QStringList({QStringLiteral("Red"), QStringLiteral("Blue")}));
    // The failed read and its repetition make two.
    EXPECT_EQ(LimitationReads(), 2);
}

} // namespace

} // namespace ContactDataPanelKeysTestFile
