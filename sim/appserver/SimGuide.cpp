/*
 * Decides the result code of a guide search before its query runs, from marks kept in a table of
 * their own and from the keys the guide has. SetGuideMarks writes the marks that
 * CheckGuideProvider reads, and each creates the table first, so neither depends on the other
 * having run. GenerateGuideRecords only adds data to search in.
 */
#include "sim/appserver/SimGuide.h"

#include "sim/appserver/SimAppServerDb.h"
#include "sim/appserver/SimArgs.h"

namespace simappserver
{

namespace {
// A guide without a row here counts as enabled and not deleted, so just the exceptions need marks.
void CreateMarks(TSimAppServerDb& Db)
{
    Db.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS guide_marks(guide_id INTEGER PRIMARY KEY, "
                           "enabled INTEGER NOT NULL DEFAULT 1, deleted INTEGER NOT NULL DEFAULT 0)"));
}

bool Blank(const QVariant& V)
{
    return V.isNull() || V.toString().trimmed().isEmpty();
}
} // namespace

void SetGuideMarks(TSimAppServerDb& Db, int GuideId, bool Enabled, bool Deleted)
{
    // Both marks are written each time: a call that only means to disable a guide must also repeat
    // its deleted mark.
    CreateMarks(Db);
    Db.Query(QStringLiteral("INSERT OR REPLACE INTO guide_marks(guide_id, enabled, deleted) VALUES (@g, @e, @d)"),
             P({{"@g", GuideId}, {"@e", Enabled ? 1 : 0}, {"@d", Deleted ? 1 : 0}}));
}

void GenerateGuideRecords(TSimAppServerDb& Db, int N)
{
    Db.Query(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @n) "
                            "INSERT OR REPLACE INTO guide_records(record_id, title, text) "
                            "SELECT 100000 + i, 'Headline ' || i || CASE WHEN i % 200 < 30 THEN ' lamp' ELSE '' END, "
                            "'Text of headline ' || i FROM n"),
             P({{"@n", N}}));
    // Of each 200 records, the free text takes remainders 0 to 29 and "e0" leaves 0, 10 and 20,
    // which are even and so have "m0" too: 3 in 200, or 300 in 20,000.
    Db.Query(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @n) "
                            "INSERT INTO guide_record_keys(record_id, guide_id, value_1, value_3) "
                            "SELECT 100000 + i, 4, 'e' || (i % 10), 'm' || (i % 2) FROM n"),
             P({{"@n", N}}));
}

bool CheckGuideProvider(const QString& Provider, TSimCall& Call, const QVariantMap& Bind, QString& Sql, int& Code)
{
    if (Provider != QLatin1String("GuideRecordGetAgentProvider"))
        return false;
    TSimAppServerDb& db = Call.Db;
    CreateMarks(db);
    Code = 0;
    const int guide = Bind.value(QStringLiteral("@guide_id")).toInt();
    const TSimResult marks =
        db.Query(QStringLiteral("SELECT enabled, deleted FROM guide_marks WHERE guide_id = @g"), P({{"@g", guide}}));
    // Deleted is tested first, so a guide that is both deleted and disabled answers 2.
    if (!marks.Rows.empty() && marks.Rows.front()[1].toInt() != 0)
        Code = 2;
    else if (!marks.Rows.empty() && marks.Rows.front()[0].toInt() == 0)
        Code = 4;
    if (Code == 0) {
        const TSimResult keys = db.Query(
            QStringLiteral("SELECT udata_key_1, udata_key_2, udata_key_3, udata_key_4, udata_key_5 FROM guides "
                           "WHERE guide_id = @g AND agent_name = @u"),
            P({{"@g", guide}, {"@u", Bind.value(QStringLiteral("@active_user"))}}));
        // Parameters count from 1 and columns from 0, hence n - 1. A guide with no row for this
        // user skips the loop and keeps code 0.
        for (int n = 1; n <= 5 && !keys.Rows.empty(); ++n)
            if (!Blank(Bind.value(QStringLiteral("@udata_value_%1").arg(n))) && Blank(keys.Rows.front()[n - 1])) {
                Code = 3;
                break;
            }
    }
    // Wrapping the query keeps its column names while no row passes, so the caller still gets the
    // usual result shape.
    if (Code != 0)
        Sql = QStringLiteral("SELECT * FROM (%1) WHERE 0").arg(Sql);
    return true;
}

} // namespace simappserver
