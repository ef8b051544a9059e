/*
 * Keeps, for the logged-in user, which contact-data key each grid column shows per contact source
 * type, and how wide each column is. CreateFromDB fills the widths and the keys by two separate
 * queries; the getters then read memory only. Database positions count from 1, while the lists,
 * the widths and the public methods count from 0. Each configured column is stored as one
 * key=description line, which the getters split again.
 */
#include "agent/model/CSTCurrentContactsU.h"

#include "QxCommon/LogU.h"
#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"

namespace {
const QString Erroneous = QStringLiteral("Erroneous data from db!");
}

TCSTCurrentKeysList::TCSTCurrentKeysList() : FCSTCurrentKeys(std::make_unique<TStringList>(true)) {}

TCSTCurrentKeysList::~TCSTCurrentKeysList() = default;

std::unique_ptr<TCSTCurrentKeysList> TCSTCurrentKeysList::CreateFromDB(const QString&)
{
    auto list = std::make_unique<TCSTCurrentKeysList>();
    list->FillCurrentContactsPosWidthFromDB();
    list->FillKeysFromDB();
    return list;
}

// Positions outside 1 .. row count are logged and skipped, never written outside the widths.
void TCSTCurrentKeysList::FillCurrentContactsPosWidthFromDB()
{
    const QString function = QStringLiteral("FillCurrentContactsPosWidthFromDB");
    appserver::TClientDataSet& cds = ModelDM().cdsUdataGetQxACurrentFieldByCurrent;
    OpenCDS(cds, this, function, QString(), {QStringLiteral("@current_user"), SessionUserName()});
    const int count = cds.RecordCount();
    // Sized by the row count and zeroed, so a position that no row names keeps width 0. With three
    // rows at positions 1, 2 and 5, position 5 is logged and index 2 stays 0.
    FCurrentContactsPosWidth.assign(std::size_t(count), 0);
    for (; !cds.Eof(); cds.Next()) {
        const int pos = int(cds.FieldByName(QStringLiteral("pos")).AsInteger());
        if (pos > count || pos < 1) {
            Log(TLogType::Error, ClassName(), function, Erroneous, {QString::number(pos)});
            continue;
        }
        FCurrentContactsPosWidth[std::size_t(pos - 1)] = int(cds.FieldByName(QStringLiteral("width")).AsInteger());
    }
}

void TCSTCurrentKeysList::FillKeysFromDB()
{
    const QString function = QStringLiteral("CreateFromDB");
    appserver::TClientDataSet& cds = ModelDM().cdsUdataGetQxACurrentKeyByCurrent;
    OpenCDS(cds, this, function, QString(), {QStringLiteral("@current_user"), SessionUserName()});
    for (cds.First(); !cds.Eof(); cds.Next()) {
        const QString type = cds.FieldByName(QStringLiteral("contact_source_type")).AsString();
        const int pos = int(cds.FieldByName(QStringLiteral("pos")).AsInteger());
        TStringList* keys = TypeList(type);
        if (!keys) {
            keys = new TStringList;
            FCSTCurrentKeys->AddObject(type, keys);
        }
        if (pos < 1) {
            Log(TLogType::Error, ClassName(), function, Erroneous, {QString::number(pos)});
            continue;
        }
        // Gaps are filled with empty lines until index pos - 1 exists, so rows may come in any
        // order. With one line present and pos 4, three are added and index 3 is written; a
        // repeated position overwrites the earlier row.
        while (keys->Count() < pos)
            keys->Add(QString());
        keys->SetStrings(pos - 1, cds.FieldByName(QStringLiteral("udata_key")).AsString() + QLatin1Char('=')
                                      + cds.FieldByName(QStringLiteral("gui_description")).AsString());
    }
}

TStringList* TCSTCurrentKeysList::TypeList(const QString& ContactSourceType) const
{
    const int i = FCSTCurrentKeys->IndexOf(ContactSourceType);
    return i < 0 ? nullptr : static_cast<TStringList*>(FCSTCurrentKeys->Objects(i));
}

QString TCSTCurrentKeysList::GetCurrentKey(const QString& ContactSourceType, int Pos) const
{
    const TStringList* keys = TypeList(ContactSourceType);
    if (!keys || Pos < 0 || Pos >= keys->Count())
        return QString();
    // A filler line has no key before an equals sign, so an unconfigured column gives an empty
    // text.
    return keys->Names(Pos);
}

QString TCSTCurrentKeysList::GetCurrentKeyGuiDesc(const QString& ContactSourceType, int Pos) const
{
    const QString key = GetCurrentKey(ContactSourceType, Pos);
    if (key.isEmpty())
        return QString();
    // A non-empty key proves that the type has a list, so the result needs no null check. The
    // description is found by key name, not by Pos.
    return TypeList(ContactSourceType)->Values(key);
}

QStringList TCSTCurrentKeysList::GetCurrentKeyGuiDescs(int Pos) const
{
    QStringList names;
    for (int i = 0; i < FCSTCurrentKeys->Count(); ++i) {
        const QString name = GetCurrentKeyGuiDesc(FCSTCurrentKeys->Strings(i), Pos);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

void TCSTCurrentKeysList::SetCurrentKey(const QString& ContactSourceType, int Pos, const QString& Key,
                                        const QString& GuiDescription)
{
    if (Pos < 0)
        return;
    TStringList* keys = TypeList(ContactSourceType);
    if (!keys) {
        keys = new TStringList;
        FCSTCurrentKeys->AddObject(ContactSourceType, keys);
    }
    // Pos counts from 0 here, so the list must grow to Pos + 1 lines; index 2 is the column that a
    // database row calls position 3.
    while (keys->Count() <= Pos)
        keys->Add(QString());
    keys->SetStrings(Pos, Key + QLatin1Char('=') + GuiDescription);
}
