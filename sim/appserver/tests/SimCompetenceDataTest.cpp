// The finder's Competence rows and N generated queues and skills, read back through the providers
// the agent's area loaders use, and the queue figures taken from the domain status rows.
#include "sim/appserver/SimCompetenceData.h"
#include "sim/appserver/SimAppServerDb.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace SimCompetenceDataTestFile {

using namespace simappserver;

namespace
{

TSimResult Provider(TSimAppServerDb& Db, const char* Name, const QVariantMap& Params)
{
    const QString sql = Db.Scalar(QStringLiteral("SELECT sql FROM providers WHERE name = @n"),
                                  {{QStringLiteral("@n"), QLatin1String(Name)}})
                            .toString();
    return Db.Query(sql, Params);
}

QStringList SalesObjects(TSimAppServerDb& Db, const char* Class)
{
    QStringList out;
    const TSimResult r = Provider(Db, "SubAreaObjectGetProvider",
                                  {{QStringLiteral("@active_user"), QStringLiteral("agent1")},
                                   {QStringLiteral("@orgarea_name"), QStringLiteral("Root")},
                                   {QStringLiteral("@subarea_name"), QStringLiteral("Sales")},
                                   {QStringLiteral("@area_filter"), QVariant()},
                                   {QStringLiteral("@object_class_name"), QLatin1String(Class)}});
    for (const auto& row : r.Rows)
        out << row[0].toString();
    return out;
}

TEST(SimCompetenceData, SalesOffersAQueuePerMediaAWaitingListSkillsAndTheGeneratedOnes)
{
    TSimAppServerDb db;
    const int domainsBefore = int(SalesObjects(db, "domain").size());
    const int skillsBefore = int(SalesObjects(db, "skill").size());
    SeedCompetence(db, 3);
    SeedCompetence(db, 3);
    const QStringList domains = SalesObjects(db, "domain");
    EXPECT_EQ(domains.mid(domainsBefore), (QStringList{"d_sales_call", "d_sales_mail", "d_sales_chat",
                                                       "d_sales_list", "q0001", "q0002", "q0003"}));
    EXPECT_EQ(SalesObjects(db, "skill").mid(skillsBefore),
              (QStringList{"sk_de", "sk_billing", "sk0001", "sk0002", "sk0003"}));

    // The queues as the agent loads them: static, shown at enquiry, media in turn, one waiting list.
    QMap<QString, QStringList> loaded;
    for (const auto& row : Provider(db, "DomainGetLightByCurrentProvider",
                                    {{QStringLiteral("@active_user"), QStringLiteral("agent1")}})
                               .Rows)
        loaded[row[0].toString()] = {row[2].toString(), row[4].toString(), row[6].toString(),
                                     row[7].toString()};
    EXPECT_EQ(loaded.value("d_sales_call"), (QStringList{"call", "push", "1", "static"}));
    EXPECT_EQ(loaded.value("d_sales_mail"), (QStringList{"email", "push", "1", "static"}));
    EXPECT_EQ(loaded.value("d_sales_chat"), (QStringList{"chat", "push", "1", "static"}));
    EXPECT_EQ(loaded.value("d_sales_list"), (QStringList{"call", "pull", "1", "static"}));
    EXPECT_EQ(loaded.value("q0003"), (QStringList{"call", "push", "1", "static"}));

    // The figures: non-paused agents, the expected time, the place a contact would take.
    EXPECT_EQ(DomainStatusFigure(db, "d_sales_call", "numberOfAvailableAgents"), 4);
    EXPECT_EQ(DomainStatusFigure(db, "d_sales_call", "estQueueTime"), 75);
    EXPECT_EQ(DomainStatusFigure(db, "d_sales_call", "estQueuePosition"), 4);
    EXPECT_EQ(DomainStatusFigure(db, "q0002", "estQueueTime"), 74);
    EXPECT_EQ(DomainStatusFigure(db, "nowhere", "estQueueTime"), std::nullopt);
    EXPECT_EQ(DomainStatusFigure(db, "d_sales_call", "longestQueueTime"), std::nullopt);
}

} // namespace

} // namespace SimCompetenceDataTestFile
