/*
 * Builds the agent's value sets from three queries and narrows them per errand on demand. The
 * order of the queries matters: the shared keys copy sets made by the first, and the errand limits
 * attach to sets made by either. Limited then fills an errand's set with all the parent's values
 * and has the owner list read the exceptions, which take single values out again. Errand sets
 * point at the parent's value objects, so they must not outlive the parent.
 */
#include "agent/model/ValueSetU.h"

#include "QxCommon/LogU.h"
#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"

TValueSet::TValueSet(const QString& DBName, TValueSetList* Owner) : TValueSet(DBName, Owner, true) {}

TValueSet::TValueSet(const QString& DBName, TValueSetList* Owner, bool OwnsValues)
    : TQxObject(QString(), DBName, nullptr, QString(), false)
    , FOwnerList(Owner)
    , FValues(std::make_unique<TQxObjectList>())
{
    FValues->SetSorted(false);
    // False for an errand's set: the same objects sit in the parent's list, and a second owner
    // would delete them twice.
    FValues->SetOwnsObjects(OwnsValues);
}

TValueSet::~TValueSet()
{
    // The errands' lists point at our values: they go first.
    FErrandSpecificValueSets.reset();
}

TQxObject* TValueSet::AddValue(const QString& DBName, const QString& GuiName)
{
    auto* v = new TQxObject(QString(), DBName, nullptr, GuiName, false);
    FValues->Add(v);
    return v;
}

TQxObject* TValueSet::ByDBName(const QString& DBName) const
{
    for (TQxObject* o : *FValues)
        if (o->DBName() == DBName)
            return o;
    return nullptr;
}

TQxObject* TValueSet::ByGuiName(const QString& GuiName) const
{
    for (TQxObject* o : *FValues)
        if (o->GuiName() == GuiName)
            return o;
    return nullptr;
}

TErrandSpecificValueSet* TValueSet::ErrandSet(const QString& ErrandId) const
{
    if (!FErrandSpecificValueSets)
        return nullptr;
    // Errand ids match regardless of case, unlike the keys and values, which are compared exactly:
    // "ab1" finds the set of "AB1".
    for (TQxObject* o : *FErrandSpecificValueSets)
        if (o->DBName().compare(ErrandId, Qt::CaseInsensitive) == 0)
            return static_cast<TErrandSpecificValueSet*>(o);
    return nullptr;
}

TValueSet* TValueSet::Limited(const QString& ErrandId)
{
    // No set for the errand means that nothing limits this key, so the full set is the answer.
    TErrandSpecificValueSet* set = ErrandSet(ErrandId);
    if (!set)
        return this;
    if (!set->FetchedFromDB()) {
        // Has to come before the read. Fill starts over from the parent's values, so a later call
        // would bring back the values the exceptions had removed.
        set->Fill();
        // Without an owner list no exceptions can be read, and the errand's set stays a full list
        // of the parent's values.
        if (FOwnerList) {
            try {
                FOwnerList->GetErrandExceptionsFromDB(ErrandId);
            } catch (...) {
                // Limits half applied or none: every set of the errand reads again next time.
                for (TQxObject* o : *FOwnerList)
                    if (TErrandSpecificValueSet* s = static_cast<TValueSet*>(o)->ErrandSet(ErrandId))
                        s->Reset();
                throw;
            }
        }
    }
    return set;
}

TErrandSpecificValueSet* TValueSet::AddErrandSpecificValueSet(const QString& ErrandId)
{
    // Created on the first limit only; a null pointer marks a key that no errand limits.
    if (!FErrandSpecificValueSets) {
        FErrandSpecificValueSets = std::make_unique<TQxObjectList>();
        FErrandSpecificValueSets->SetSorted(false);
        FErrandSpecificValueSets->SetOwnsObjects(true);
    }
    // Starts out empty and unfilled; Limited or SetExceptionForErrand fills it.
    auto* set = new TErrandSpecificValueSet(ErrandId, *this);
    FErrandSpecificValueSets->Add(set);
    return set;
}

void TValueSet::SetExceptionForErrand(const QString& ErrandId, const QString& SetValue)
{
    TQxObject* value = ByDBName(SetValue);
    TErrandSpecificValueSet* set = ErrandSet(ErrandId);
    // A row naming a value the key does not have, or a key without a set for this errand, is
    // passed over.
    if (!value || !set)
        return;
    // One read covers all keys of the errand, so it also reaches sets that Limited has not filled
    // yet. Filling marks them as fetched, and a later Limited returns them without dropping the
    // removal.
    if (!set->FetchedFromDB())
        set->Fill();
    // Only the errand's list shrinks: with parent values A, B, C and the exception B it keeps A
    // and C, while the parent still has all three.
    set->Values().Remove(value);
}

TErrandSpecificValueSet::TErrandSpecificValueSet(const QString& ErrandId, TValueSet& Parent)
    : TValueSet(ErrandId, nullptr, false), FParent(Parent)
{
}

void TErrandSpecificValueSet::Fill()
{
    FValues->Clear();
    for (TQxObject* v : FParent.Values())
        FValues->Add(v);
    FFetchedFromDB = true;
}

void TErrandSpecificValueSet::Reset()
{
    FValues->Clear();
    FFetchedFromDB = false;
}

TValueSetList::TValueSetList()
{
    SetSorted(false);
    SetOwnsObjects(true);
}

TValueSet* TValueSetList::Set(const QString& UdataKey) const
{
    for (TQxObject* o : *this)
        if (o->DBName() == UdataKey)
            return static_cast<TValueSet*>(o);
    return nullptr;
}

std::unique_ptr<TValueSetList> TValueSetList::CreateFromDB()
{
    auto list = std::make_unique<TValueSetList>();
    const QString module = list->ClassName();
    const QString function = QStringLiteral("CreateFromDB");
    const QList<TNameValueArg> user{QStringLiteral("@current_user"), SessionUserName()};

    Log(TLogType::Error, module, function, QStringLiteral("Calling ValueSetGetForUdataByCurrent"));
    appserver::TClientDataSet& values = ModelDM().cdsValueSetGetForUdataByCurrent;
    OpenCDS(values, list.get(), function, QString(), user);
    for (; !values.Eof(); values.Next()) {
        const QString key = values.FieldByName(QStringLiteral("udata_key")).AsString();
        // Looked up for each row, so the rows of one key need not be adjacent.
        TValueSet* set = list->Set(key);
        if (!set) {
            set = new TValueSet(key, list.get());
            list->Add(set);
        }
        set->AddValue(values.FieldByName(QStringLiteral("set_value")).AsString(),
                      values.FieldByName(QStringLiteral("set_value_gui_desc")).AsString());
    }

    Log(TLogType::Error, module, function, QStringLiteral("Calling ValueSetGetSharedValueSetKeys"));
    appserver::TClientDataSet& shared = ModelDM().cdsValueSetGetSharedValueSetKeys;
    OpenCDS(shared, list.get(), function, QString(), user);
    for (; !shared.Eof(); shared.Next()) {
        // The source must already be in the list, from the first query or from an earlier row of
        // this one; otherwise the row is skipped.
        TValueSet* source = list->Set(shared.FieldByName(QStringLiteral("shared_udata_key")).AsString());
        if (!source || source->Values().IsEmpty())
            continue;
        auto* set = new TValueSet(shared.FieldByName(QStringLiteral("udata_key")).AsString(), list.get());
        // New objects are made because each key's set owns its values.
        for (TQxObject* v : source->Values())
            set->AddValue(v->DBName(), v->GuiName());
        list->Add(set);
    }

    Log(TLogType::Error, module, function, QStringLiteral("Calling ValueSetGetLimitedErrandsForUdataByCurrent"));
    appserver::TClientDataSet& limited = ModelDM().cdsValueSetGetLimitedErrandsForUdataByCurrent;
    OpenCDS(limited, list.get(), function, QString(), user);
    // Only notes which errands limit which key. The exceptions themselves wait until Limited is
    // called for the errand.
    for (; !limited.Eof(); limited.Next())
        if (TValueSet* set = list->Set(limited.FieldByName(QStringLiteral("udata_key")).AsString()))
            set->AddErrandSpecificValueSet(limited.FieldByName(QStringLiteral("errand_id")).AsString());
    return list;
}

void TValueSetList::GetErrandExceptionsFromDB(const QString& ErrandId)
{
    Log(TLogType::Error, ClassName(), QStringLiteral("GetValuesFromDB"),
        QStringLiteral("Calling ValueSetGetLimitationForUdataOneErrandByCurrent"));
    appserver::TClientDataSet& cds = ModelDM().cdsValueSetGetLimitationForUdataOneErrandByCurrent;
    OpenCDS(cds, this, QStringLiteral("GetValuesFromDB"), QString(),
            {QStringLiteral("@current_user"), SessionUserName(), QStringLiteral("@errand_id"), ErrandId});
    for (; !cds.Eof(); cds.Next())
        if (TValueSet* set = Set(cds.FieldByName(QStringLiteral("udata_key")).AsString()))
            set->SetExceptionForErrand(ErrandId, cds.FieldByName(QStringLiteral("set_value")).AsString());
}
