/*
 * Keeps display names in two levels, a list of contact source types whose objects are lists of
 * key=description lines. Loading passes each row through SetGuiDesc, and a lookup tries the given
 * type before the general one.
 */
#include "agent/model/ContactDataGuiNameListU.h"

#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"

namespace {
const QString GeneralType = QStringLiteral("cstGeneral");
}

TContactDataGuiNameList::TContactDataGuiNameList() : FContactSourceTypeList(std::make_unique<TStringList>(true)) {}

TContactDataGuiNameList::~TContactDataGuiNameList() = default;

std::unique_ptr<TContactDataGuiNameList> TContactDataGuiNameList::CreateFromDB()
{
    auto list = std::make_unique<TContactDataGuiNameList>();
    appserver::TClientDataSet& cds = ModelDM().cdsUdataGetQxAGuiDescByCurrent;
    OpenCDS(cds, list.get(), QStringLiteral("CreateFromDB"), QString(),
            {QStringLiteral("@current_user"), SessionUserName()});
    for (; !cds.Eof(); cds.Next())
        list->SetGuiDesc(cds.FieldByName(QStringLiteral("contact_source_type")).AsString(),
                         cds.FieldByName(QStringLiteral("udata_key")).AsString(),
                         cds.FieldByName(QStringLiteral("gui_description")).AsString());
    return list;
}

void TContactDataGuiNameList::SetGuiDesc(const QString& ContactSourceType, const QString& Key,
                                         const QString& GuiDescription)
{
    const QString type = ContactSourceType.isEmpty() ? GeneralType : ContactSourceType;
    TStringList* keys = TypeList(type);
    // The type's list is created at its first row, and the outer list, constructed as owning,
    // frees it.
    if (!keys) {
        keys = new TStringList;
        FContactSourceTypeList->AddObject(type, keys);
    }
    keys->SetValues(Key, GuiDescription);
}

TStringList* TContactDataGuiNameList::TypeList(const QString& ContactSourceType) const
{
    const int i = FContactSourceTypeList->IndexOf(ContactSourceType);
    return i < 0 ? nullptr : static_cast<TStringList*>(FContactSourceTypeList->Objects(i));
}

// With "Cid" named "Customer" under "cstGeneral" alone, a lookup for another type finds nothing in
// its own list and returns "Customer". An empty type finds no list, since SetGuiDesc stores it as
// "cstGeneral", and skips the fallback, so it returns empty; ask for "cstGeneral" to get the
// general names.
QString TContactDataGuiNameList::GetGuiDescByDBName(const QString& ContactSourceType, const QString& KeyDBName) const
{
    QString desc;
    if (const TStringList* keys = TypeList(ContactSourceType))
        desc = keys->Values(KeyDBName);
    if (desc.isEmpty() && !ContactSourceType.isEmpty())
        if (const TStringList* general = TypeList(GeneralType))
            desc = general->Values(KeyDBName);
    return desc;
}
