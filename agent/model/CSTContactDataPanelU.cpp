/*
 * Loads the contact-data keys that the logged-in agent's panel shows for each contact source type,
 * and answers lookups and the mandatory-value check from memory. CreateFromDB first reads the key
 * rows and then hangs the errand exceptions on them, so the second step depends on the first. The
 * data is a tree of owning string lists: source type to its keys, and key to its exceptions.
 * Lookups start from TypeKeys and hand out plain pointers that the tree still owns.
 */
#include "agent/model/CSTContactDataPanelU.h"

#include "QxCommon/LogU.h"
#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/ContactU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"

TEntryPrinciple StrToEntryPrinciple(const QString& Text)
{
    if (Text == QLatin1String("optional"))
        return epOptional;
    if (Text == QLatin1String("mandatory"))
        return epMandatory;
    return epLocked;
}

TContactDataPanelKey::TContactDataPanelKey(const QString& UDataKey, const QString& GUIDescription, bool Edit,
                                           int Rows)
    : FEdit(Edit)
    , FGuiDescription(GUIDescription)
    , FRows(Rows)
    , FUdataKey(UDataKey)
    , FEntryPrinciple(Edit ? epOptional : epLocked)
{
}

// The constructor can only make a key optional or locked, so the parsed principle is written over
// its choice afterwards. With "mandatory", Edit is passed as true, the constructor picks
// epOptional, and the assignment turns that into epMandatory; FEdit stays true.
std::unique_ptr<TContactDataPanelKey> TContactDataPanelKey::Create2(const QString& UDataKey,
                                                                    const QString& GUIDescription,
                                                                    const QString& EntryPrinciple, int Rows)
{
    const TEntryPrinciple p = StrToEntryPrinciple(EntryPrinciple);
    auto key = std::make_unique<TContactDataPanelKey>(UDataKey, GUIDescription, p != epLocked, Rows);
    key->FEntryPrinciple = p;
    return key;
}

TContactDataPanelKey::~TContactDataPanelKey() = default;

void TContactDataPanelKey::AddException(const QString& ErrandId, const QString& EntryPrinciple)
{
    // Created on the first exception, so a null FExceptions means that the errand makes no
    // difference to this key.
    if (!FExceptions)
        FExceptions = std::make_unique<TStringList>(true);
    // The exception is stored as a full key with the same label and rows, of which
    // GetEntryPrinciple reads only the principle; release hands it to the owning list.
    FExceptions->AddObject(ErrandId, Create2(FUdataKey, FGuiDescription, EntryPrinciple, FRows).release());
}

// Scans in list order, so the first entry wins when an errand id was added twice.
TEntryPrinciple TContactDataPanelKey::GetEntryPrinciple(const QString& ErrandId) const
{
    if (FExceptions) {
        for (int i = 0; i < FExceptions->Count(); ++i)
            if (FExceptions->Strings(i).compare(ErrandId, Qt::CaseInsensitive) == 0)
                return static_cast<TContactDataPanelKey*>(FExceptions->Objects(i))->FEntryPrinciple;
    }
    return FEntryPrinciple;
}

TCSTContactDataPanelKeysList::TCSTContactDataPanelKeysList()
    : FCSTContactDataPanelKeys(std::make_unique<TStringList>(true))
{
}

TCSTContactDataPanelKeysList::~TCSTContactDataPanelKeysList() = default;

std::unique_ptr<TCSTContactDataPanelKeysList> TCSTContactDataPanelKeysList::CreateFromDB()
{
    auto list = std::make_unique<TCSTContactDataPanelKeysList>();
    const QString module = list->ClassName();
    appserver::TClientDataSet& keys = ModelDM().cdsUdataGetQxAUdataByCurrent2;
    OpenCDS(keys, list.get(), QStringLiteral("CreateFromDB"), QString(),
            {QStringLiteral("@current_user"), SessionUserName()});
    for (; !keys.Eof(); keys.Next())
        list->AddKey(keys.FieldByName(QStringLiteral("contact_source_type")).AsString(),
                     TContactDataPanelKey::Create2(keys.FieldByName(QStringLiteral("udata_key")).AsString(),
                                                   keys.FieldByName(QStringLiteral("gui_description")).AsString(),
                                                   keys.FieldByName(QStringLiteral("data_entry_principle")).AsString(),
                                                   keys.FieldByName(QStringLiteral("lines")).AsInteger()));

    Log(TLogType::Error, module, QStringLiteral("CreateFromDB"),
        QStringLiteral("Calling UdataGetQxAUdataEntryExceptionByCurrent"));
    appserver::TClientDataSet& exceptions = ModelDM().cdsUdataGetQxAUdataEntryExceptionByCurrent;
    OpenCDS(exceptions, list.get(), QStringLiteral("CreateFromDB"), QString(),
            {QStringLiteral("@current_user"), SessionUserName()});
    // The keys must already be in the list, because each exception is attached to an existing key.
    // A row whose source type or key is unknown is skipped.
    for (; !exceptions.Eof(); exceptions.Next()) {
        TContactDataPanelKey* key =
            list->KeyIgnoringCase(exceptions.FieldByName(QStringLiteral("contact_source_type")).AsString(),
                                  exceptions.FieldByName(QStringLiteral("udata_key")).AsString());
        if (key)
            key->AddException(exceptions.FieldByName(QStringLiteral("errand_id")).AsString(),
                              exceptions.FieldByName(QStringLiteral("data_entry_principle")).AsString());
    }
    return list;
}

void TCSTContactDataPanelKeysList::AddKey(const QString& ContactSourceType, std::unique_ptr<TContactDataPanelKey> Key)
{
    TStringList* keys = TypeKeys(ContactSourceType);
    if (!keys) {
        keys = new TStringList(true);
        FCSTContactDataPanelKeys->AddObject(ContactSourceType, keys);
    }
    // The name is copied before the call, because argument evaluation order is unspecified and
    // release could empty Key before UdataKey was read from it.
    const QString name = Key->UdataKey();
    keys->AddObject(name, Key.release());
}

// The cast relies on AddKey, which stores only TStringList objects at this level. Null means that
// no key was added for the type.
TStringList* TCSTContactDataPanelKeysList::TypeKeys(const QString& ContactSourceType) const
{
    const int i = FCSTContactDataPanelKeys->IndexOf(ContactSourceType);
    return i < 0 ? nullptr : static_cast<TStringList*>(FCSTContactDataPanelKeys->Objects(i));
}

TContactDataPanelKey* TCSTContactDataPanelKeysList::KeyIgnoringCase(const QString& ContactSourceType,
                                                                    const QString& UDataKey) const
{
    TStringList* keys = TypeKeys(ContactSourceType);
    if (!keys)
        return nullptr;
    const int i = keys->IndexOf(UDataKey);
    return i < 0 ? nullptr : static_cast<TContactDataPanelKey*>(keys->Objects(i));
}

TContactDataPanelKey* TCSTContactDataPanelKeysList::GetPanelKey(const QString& ContactSourceType, int Pos) const
{
    TStringList* keys = TypeKeys(ContactSourceType);
    if (!keys || Pos < 0 || Pos >= keys->Count())
        return nullptr;
    return static_cast<TContactDataPanelKey*>(keys->Objects(Pos));
}

TContactDataPanelKey* TCSTContactDataPanelKeysList::GetPanelKeyByUdataKey(const QString& ContactSourceType,
                                                                          const QString& UDataKey) const
{
    TStringList* keys = TypeKeys(ContactSourceType);
    if (!keys)
        return nullptr;
    // Compares with == instead of using IndexOf, because the match here must be exact: with "Name"
    // stored, "name" finds nothing here but is found by KeyIgnoringCase.
    for (int i = 0; i < keys->Count(); ++i) {
        auto* key = static_cast<TContactDataPanelKey*>(keys->Objects(i));
        if (key->UdataKey() == UDataKey)
            return key;
    }
    return nullptr;
}

int TCSTContactDataPanelKeysList::GetPanelKeyCount(const QString& ContactSourceType) const
{
    TStringList* keys = TypeKeys(ContactSourceType);
    return keys ? keys->Count() : 0;
}

// Checks in two passes and stops at the first missing value: first the keys of the contact's
// current source type, then, for consultations only, those of its original type. The errand is
// read once from the contact's own data and selects the exceptions in both passes.
bool TCSTContactDataPanelKeysList::HasMandatory(const TQxContact& Contact) const
{
    const QString type = Contact.ContactSourceType();
    const QString errand = Contact.GetUdataValue(QStringLiteral("Errand"));
    TStringList* keys = TypeKeys(type);
    if (!keys)
        return false;
    for (int i = 0; i < keys->Count(); ++i) {
        auto* key = static_cast<TContactDataPanelKey*>(keys->Objects(i));
        if (key->GetEntryPrinciple(errand) == epMandatory && Contact.GetUdataValue(key->UdataKey()).isEmpty())
            return true;
    }
    const TCurrentContactsType ct = Contact.CurrentContactsType();
    if (ct != ctConsultAgentIn && ct != ctConsultAgentOut && ct != ctConsultOutbound)
        return false;
    TStringList* original = TypeKeys(Contact.OrigContactSourceType());
    if (!original)
        return false;
    for (int i = 0; i < original->Count(); ++i) {
        auto* key = static_cast<TContactDataPanelKey*>(original->Objects(i));
        // A key that the current type also lists was judged in the first pass by that type's
        // principle, which takes precedence. If the original type has it mandatory but the current
        // type optional, an empty value does not count here.
        if (KeyIgnoringCase(type, key->UdataKey()))
            continue;
        if (key->GetEntryPrinciple(errand) == epMandatory && Contact.GetUdataValue(key->UdataKey()).isEmpty())
            return true;
    }
    return false;
}
