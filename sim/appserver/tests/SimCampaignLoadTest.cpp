// The generated load of the campaign windows, read back through the providers' own queries (the
// rows the program's --agents and --records add are the rows the agent is given).
#include "sim/appserver/SimAppServerDb.h"
#include "sim/appserver/SimCampaignLoad.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace SimCampaignLoadTestFile {

using namespace simappserver;

namespace
{

TSimResult Provider(TSimAppServerDb& Db, const char* Name, const QVariantMap& Params)
{
    const QString sql =
        Db.Scalar(QStringLiteral("SELECT sql FROM providers WHERE name = @n"), {{QStringLiteral("@n"), QLatin1String(Name)}})
            .toString();
    return Db.Query(sql, Params);
}

QVariantMap Overview(bool Unregistered, bool Private)
{
    return {{QStringLiteral("@agent_name"), QStringLiteral("agent1")}, {QStringLiteral("@subarea_name"), QVariant()},
            {QStringLiteral("@domain_name"), QVariant()},     {QStringLiteral("@group_name"), QVariant()},
            {QStringLiteral("@skill_name"), QVariant()},      {QStringLiteral("@include_unregistered"), int(Unregistered)},
            {QStringLiteral("@include_worklevel_private"), int(Private)}};
}

TEST(SimCampaignLoad, AgentsJoinAgentOnesAreaOverview)
{
    TSimAppServerDb db;
    const size_t seeded = Provider(db, "RealGetAllAgentStatusByAgentProvider", Overview(true, true)).Rows.size();
    const size_t seededRegistered =
        Provider(db, "RealGetAllAgentStatusByAgentProvider", Overview(false, true)).Rows.size();
    GenerateOverviewAgents(db, 2000);
    const TSimResult all = Provider(db, "RealGetAllAgentStatusByAgentProvider", Overview(true, true));
    ASSERT_EQ(all.Rows.size(), seeded + 2000);
    // In insertion order after the seed: name, first and last name, status.
    const QVector<QVariant>& first = all.Rows[seeded];
    EXPECT_EQ(first[0].toString(), QStringLiteral("load00001"));
    EXPECT_EQ(first[1].toString(), QStringLiteral("First1"));
    EXPECT_EQ(first[3].toString(), QStringLiteral("paused"));
    EXPECT_EQ(all.Rows.back()[0].toString(), QStringLiteral("load02000"));
    // Every seventh unregistered.
    EXPECT_EQ(Provider(db, "RealGetAllAgentStatusByAgentProvider", Overview(false, true)).Rows.size(),
              seededRegistered + 2000 - 2000 / 7);
}

TEST(SimCampaignLoad, RecordsFromAStartEveryFewMinutes)
{
    TSimAppServerDb db;
    const QVariantMap agent{{QStringLiteral("@agent_name"), QStringLiteral("agent1")}};
    const size_t seeded = Provider(db, "OutboundCampaignGetPCRByAgentProvider", agent).Rows.size();
    GeneratePCRRecords(db, 500, QDateTime(QDate(2026, 12, 31), QTime(23, 0)), 120);
    const TSimResult r = Provider(db, "OutboundCampaignGetPCRByAgentProvider", agent);
    ASSERT_EQ(r.Rows.size(), seeded + 500);
    int active = 0;
    QStringList firstTwo;
    for (size_t i = seeded; i < r.Rows.size(); ++i) {
        // campaign, display name, status, id, start, comment
        active += r.Rows[i][2].toString() == QLatin1String("active");
        if (i < seeded + 2)
            firstTwo << r.Rows[i][0].toString() + QLatin1Char(' ') + r.Rows[i][3].toString() + QLatin1Char(' ')
                            + r.Rows[i][4].toString();
    }
    EXPECT_EQ(firstTwo, (QStringList{"Winter g00001 20261231 23:00:00", "Spring g00002 20270101 01:00:00"}));
    EXPECT_EQ(active, 500 / 7);
    EXPECT_EQ(r.Rows.back()[5].toString(), QStringLiteral("Generated record 500"));
}

} // namespace

} // namespace SimCampaignLoadTestFile
