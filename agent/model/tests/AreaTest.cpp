// Organisation areas against the simulated application server: the areas the user may see, and
// the agent's own area read in full, with rows sent out of index order.
#include "agent/model/tests/ModelFixture.h"

#include "agent/model/AreaU.h"
#include "agent/model/DomainU.h"

// This file's own names, apart from those of the test files compiled with it.
namespace AreaTestFile {

namespace {

QStringList Names(TQxObjectList& List)
{
    QStringList out;
    for (TQxObject* o : List)
        out << o->DBName();
    return out;
}

class AreaTest : public ModelFixture {};

} // namespace

TEST_F(AreaTest, AreaAccessKnownAndOwned)
{
    TOrgAreaList known;
    TOrgAreaList owned(false);
    GetAreaAccess(QStringLiteral("agent1"), known, owned);
    ASSERT_EQ(Names(known), QStringList({QStringLiteral("Root"), QStringLiteral("North"), QStringLiteral("South")}));
    auto* north = static_cast<TOrgArea*>(known.GetByDBName(QStringLiteral("North")));
    auto* south = static_cast<TOrgArea*>(known.GetByDBName(QStringLiteral("South")));
    auto* root = static_cast<TOrgArea*>(known.GetByDBName(QStringLiteral("Root")));
    // Sub-area rows only: known, not owned. A row without sub-area: owned.
    EXPECT_FALSE(north->HasAccess());
    EXPECT_TRUE(south->HasAccess());
    EXPECT_TRUE(root->HasAccess());
    EXPECT_EQ(north->GuiName(), QStringLiteral("North region"));
    EXPECT_EQ(Names(north->SubAreaList()), QStringList({TOrgArea::AllSubsName, QStringLiteral("N1")}));
    EXPECT_EQ(north->SubArea(1)->GuiName(), QStringLiteral("North one"));
    EXPECT_TRUE(north->SubArea(1)->IsSaved());
    EXPECT_TRUE(north->IsSaved());
    // South's rows were split by North's in the delivery: still one area.
    EXPECT_EQ(Names(south->SubAreaList()), QStringList({TOrgArea::AllSubsName, QStringLiteral("S1")}));

    UpdateOwnedOrgAreas(known, owned);
    EXPECT_EQ(Names(owned), QStringList({QStringLiteral("Root"), QStringLiteral("South")}));

    EXPECT_EQ(root->SubAreaByName(TOrgArea::AllSubsName), root->AllSubArea());
    EXPECT_EQ(root->SubAreaByName(TOrgArea::NoSubsName), root->NoSubArea());
    EXPECT_EQ(south->SubAreaByName(QStringLiteral("S1")), south->SubArea(1));
    EXPECT_EQ(south->SubAreaByName(QStringLiteral("S9")), nullptr);

    // A query failure reaches the caller.
    Fault(QStringLiteral("AreaAccessGetByCurrentProvider"));
    TOrgAreaList again;
    EXPECT_THROW(GetAreaAccess(QStringLiteral("agent1"), again, owned), EQxDatabaseException);
}

TEST_F(AreaTest, OwnAreaReadInFull)
{
    // An object row naming a sub-area the area does not have.
    Server.Db().Exec(QStringLiteral("INSERT INTO area_objects VALUES ('Root', 'group', 'g_ghost', 'Ghost', 'Nowhere')"));
    auto area = TOrgArea::CreateFromDB(QStringLiteral("Root"));
    TSubArea* all = area->AllSubArea();
    TSubArea* without = area->NoSubArea();
    EXPECT_EQ(Names(area->SubAreaList()),
              QStringList({TOrgArea::AllSubsName, QStringLiteral("Sales"), QStringLiteral("Support")}));
    EXPECT_EQ(area->SubArea(0)->GuiName(), QStringLiteral("[All]"));
    EXPECT_EQ(area->SubAreaList().IndexOfObject(without), -1);
    EXPECT_EQ(without->GuiName(), QStringLiteral("[Without subarea]"));
    TSubArea* sales = area->SubArea(1);
    TSubArea* support = area->SubArea(2);

    // One group listed for two sub-areas is one object, once in "all".
    EXPECT_EQ(Names(all->Groups()), QStringList({QStringLiteral("g_back"), QStringLiteral("g_front"), QStringLiteral("g_ghost")}));
    TQxObject* front = all->Groups().GetByDBName(QStringLiteral("g_front"));
    EXPECT_EQ(sales->Groups().GetByDBName(QStringLiteral("g_front")), front);
    EXPECT_EQ(support->Groups().GetByDBName(QStringLiteral("g_front")), front);
    EXPECT_TRUE(front->IsSaved());
    EXPECT_EQ(front->OrgArea(), area.get());
    EXPECT_EQ(Names(without->Groups()), QStringList{QStringLiteral("g_back")});
    EXPECT_EQ(Names(without->Skills()), QStringList{QStringLiteral("sk_sv")});
    EXPECT_EQ(Names(sales->Skills()), QStringList{QStringLiteral("sk_en")});
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("g_ghost")));

    // Deleted domains are neither loaded nor listed by the object rows.
    // Three queues and three outgoing call-back domains.
    EXPECT_EQ(all->Domains().Count(), 6);
    EXPECT_EQ(all->Domains().GetByDBName(QStringLiteral("d_old")), nullptr);
    EXPECT_EQ(Names(support->Domains()), QStringList{QStringLiteral("d_support")});
    EXPECT_EQ(Names(without->Domains()), QStringList{QStringLiteral("d_mail")});
    auto* d = static_cast<TDomain*>(all->Domains().GetByDBName(QStringLiteral("d_support")));
    EXPECT_EQ(d->InquiryHint(), QStringLiteral("Support queue - Press 2"));
    EXPECT_EQ(d->Threshold1(), 30);
    EXPECT_EQ(d->Threshold2(), 60);
    EXPECT_TRUE(d->ShowAtInquiry());
    EXPECT_TRUE(d->PlaceInQEscalation());
    EXPECT_EQ(d->DynamicType(), ddtStatic);
    EXPECT_TRUE(d->IsSaved());

    // Every query named the agent, and the sub-area parameter went as NULL.
    EXPECT_EQ(Opens(QStringLiteral("SubAreaObjectGetProvider")), 3);
}

TEST_F(AreaTest, FillsLogAndKeepWhatTheyHave)
{
    auto area = TOrgArea::CreateFromDB(QStringLiteral("Root"));
    Fault(QStringLiteral("SubAreaGetProvider"));
    area->FillSubareasFromDB();
    // "all" survives the emptying of its list and comes back first.
    EXPECT_EQ(Names(area->SubAreaList()), QStringList{TOrgArea::AllSubsName});
    EXPECT_EQ(area->AllSubArea()->Groups().Count(), 2);
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Failed to get subareas for organization area")));

    struct Row {
        const char* name;
        const char* provider;
        void (TOrgArea::*fill)();
        const char* text;
    };
    const Row rows[] = {
        {"groups", "SubAreaObjectGetProvider", &TOrgArea::FillGroupsFromDB, "Failed to get groups for organization area"},
        {"skills", "SubAreaObjectGetProvider", &TOrgArea::FillSkillsFromDB, "Failed to get skills for organization area"},
        {"domains step 1", "DomainGetLightByCurrentProvider", &TOrgArea::FillDomainsFromDB,
         "Failed to get sub areas for organization area"},
        {"domains step 2", "SubAreaObjectGetProvider", &TOrgArea::FillDomainsFromDB,
         "Failed to get domains for organization area"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TOrgArea fresh(QStringLiteral("Root"), QString());
        Fault(QString::fromUtf8(r.provider));
        (fresh.*r.fill)();
        EXPECT_TRUE(LogFile.Text().contains(QString::fromUtf8(r.text)));
    }
}

TEST_F(AreaTest, QueriesForAnotherUserAreRefused)
{
    Session.User = QStringLiteral("mallory");
    TOrgArea area(QStringLiteral("Root"), QString());
    area.FillGroupsFromDB();
    EXPECT_EQ(area.AllSubArea()->Groups().Count(), 0);
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("User mallory is not the agent of this connection")));
    TOrgAreaList known;
    TOrgAreaList owned(false);
    EXPECT_THROW(GetAreaAccess(QStringLiteral("mallory"), known, owned), EQxDatabaseException);
}

} // namespace AreaTestFile
