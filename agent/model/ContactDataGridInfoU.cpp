/*
 * Builds the column descriptions of the waiting lists from application-server rows. For a single
 * domain, each row yields a column with its one key. For the merged list, a first query creates
 * the columns, named by position, and a second hangs a key on them per contact source type,
 * finding the column through that name. The icon column is put in front at the end.
 */
#include "agent/model/ContactDataGridInfoU.h"

#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"

// The result is fixed when a TContactDataColumnKey is built; "colourTime" gives skColourTime,
// while "ColourTime" gives skNone.
TSpecialKeyType SpecialKeyTypeOf(const QString& Key)
{
    // Exact text: a key that differs in letter case is an ordinary key.
    if (Key == QLatin1String("colourTime"))
        return skColourTime;
    if (Key == QLatin1String("emailRecvPreview"))
        return skMailPreview;
    if (Key == QLatin1String("workItem"))
        return skWorkItemPreview;
    if (Key == QLatin1String("Target"))
        return skTarget;
    return skNone;
}

// The index of the matching word is cast to the enum, so CSourceTypeWords must stay in the order
// of TCSourceType. Type is left untouched when no word matches.
bool CSourceTypeOfWord(const QString& Word, TCSourceType& Type)
{
    for (int i = 0; i < CSourceTypeCount; ++i)
        if (Word == QLatin1String(CSourceTypeWords[i])) {
            Type = TCSourceType(i);
            return true;
        }
    return false;
}

TContactDataColumnKey::TContactDataColumnKey(const QString& ADBName, const QString& AGuiName)
    : TQxObject(QString(), ADBName, nullptr, AGuiName, false), FKeyType(SpecialKeyTypeOf(ADBName))
{
}

TContactDataColumnBase::TContactDataColumnBase(const QString& ADBName, const QString& AGuiName)
    : TQxObject(QString(), ADBName, nullptr, AGuiName, false)
{
}

void TContactDataColumnBase::ReadFromDataSet(appserver::TClientDataSet& DataSet)
{
    FIndex = int(DataSet.FieldByName(QStringLiteral("pos")).AsInteger());
    FWidth = int(DataSet.FieldByName(QStringLiteral("width")).AsInteger());
}

TContactDataColumn::TContactDataColumn(const QString& ADBName, const QString& AGuiName)
    : TContactDataColumnBase(ADBName, AGuiName), FKey(std::make_unique<TContactDataColumnKey>(ADBName, AGuiName))
{
}

TTypedContactDataColumn::TTypedContactDataColumn(const QString& ADBName, const QString& AGuiName)
    : TContactDataColumnBase(ADBName, AGuiName)
{
}

void TTypedContactDataColumn::ReadFromDataSet(appserver::TClientDataSet& DataSet)
{
    TContactDataColumnBase::ReadFromDataSet(DataSet);
    // Must follow the base call, which sets FIndex. A row with pos 3 gets the DB name "3", and the
    // key rows find their column by that text.
    SetDBName(QString::number(FIndex));
}

std::unique_ptr<TContactDataColumnList> TContactDataColumnList::CreateFromDB(const QString& DomainName)
{
    auto list = std::make_unique<TContactDataColumnList>();
    appserver::TClientDataSet& cds = ModelDM().cdsUdataGetQxAWLByWL;
    OpenCDS(cds, nullptr, QStringLiteral("CreateFromDB"), QString(),
            {QStringLiteral("@active_user"), SessionUserName(), QStringLiteral("@domain_name"), DomainName});
    for (; !cds.Eof(); cds.Next()) {
        auto column = std::make_unique<TContactDataColumn>(cds.FieldByName(QStringLiteral("udata_key")).AsString(),
                                                           cds.FieldByName(QStringLiteral("gui_description")).AsString());
        column->ReadFromDataSet(cds);
        list->Add(std::move(column));
    }
    return list;
}

std::unique_ptr<TTypedContactDataColumnList> TTypedContactDataColumnList::CreateFromDB()
{
    auto list = std::make_unique<TTypedContactDataColumnList>();
    appserver::TClientDataSet& cols = ModelDM().cdsUdataGetQxAMergedWLColsByCurrent;
    OpenCDS(cols, nullptr, QStringLiteral("CreateFromDB"), QString(), {QStringLiteral("@active_user"), SessionUserName()});
    for (; !cols.Eof(); cols.Next()) {
        auto column = std::make_unique<TTypedContactDataColumn>(QString(), QString());
        column->ReadFromDataSet(cols);
        list->Add(std::move(column));
    }
    // Keys can be attached only after the columns exist, hence the second query comes last.
    appserver::TClientDataSet& keys = ModelDM().cdsUdataGetQxAMergedWLByCurrent;
    OpenCDS(keys, nullptr, QStringLiteral("CreateFromDB"), QString(), {QStringLiteral("@active_user"), SessionUserName()});
    for (; !keys.Eof(); keys.Next()) {
        TCSourceType type;
        TTypedContactDataColumn* column = list->ByDBName(keys.FieldByName(QStringLiteral("pos")).AsString());
        // A key row for a position without a column, or with an unknown source type, is passed
        // over without a log entry. The order of the test matters too: type is set only when the
        // word was recognised.
        if (!column || !CSourceTypeOfWord(keys.FieldByName(QStringLiteral("contact_source_type")).AsString(), type))
            continue;
        // A second row for the same position and type replaces the earlier key.
        column->SetKey(type, std::make_unique<TContactDataColumnKey>(
                                 keys.FieldByName(QStringLiteral("udata_key")).AsString(),
                                 keys.FieldByName(QStringLiteral("gui_description")).AsString()));
    }
    // Added after the key rows were handled, so none of them can be attached to column "0". It
    // moves the configured columns up by one: the first row read is Item(1).
    auto icon = std::make_unique<TTypedContactDataColumn>(QStringLiteral("0"), QString());
    icon->SetIndex(0);
    icon->SetWidth(16);
    list->Insert(0, std::move(icon));
    return list;
}

// A linear search that returns the first match; the list keeps ownership.
TTypedContactDataColumn* TTypedContactDataColumnList::ByDBName(const QString& Name) const
{
    for (const auto& c : FItems)
        if (c->DBName() == Name)
            return c.get();
    return nullptr;
}
