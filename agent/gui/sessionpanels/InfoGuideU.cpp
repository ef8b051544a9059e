/*
 * Fills a combo box with the guides the database returns for the session's user and later gives
 * back the guide behind an item. Each item's data is a bare pointer to a guide, while a guard
 * object parented to the combo box owns the guides. A pointer obtained from an item is therefore
 * good until the next load or the end of the combo box. The list classes translate between
 * database names and displayed names.
 */
#include "agent/gui/sessionpanels/InfoGuideU.h"

#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"
#include "QxCommon/LogU.h"

#include <QComboBox>
#include <QObject>

#include <vector>

namespace {

const QString Module = QStringLiteral("TInfoGuideLoader");

// Owns the guides of a combo box's items; a child of the combo box, so the guides go with it.
class TGuideGuard : public QObject {
public:
    explicit TGuideGuard(QComboBox* Combo) : QObject(Combo) { setObjectName(QStringLiteral("InfoGuideGuard")); }
    std::vector<std::unique_ptr<TInfoGuide>> Guides;
};

TGuideGuard* Guard(QComboBox* Combo, bool Create)
{
    // The guard class has no meta-object of its own, so the object name alone singles it out; it
    // must match the name set in the constructor.
    auto* g = Combo->findChild<TGuideGuard*>(QStringLiteral("InfoGuideGuard"), Qt::FindDirectChildrenOnly);
    if (!g && Create)
        g = new TGuideGuard(Combo);
    return g;
}

} // namespace

TUDataValueList::TUDataValueList()
{
    SetSorted(false);
    SetShowMode(smGui);
    SetOwnsObjects(true);
}

QString TUDataValueList::GetDBNameFromGUIName(const QString& GUIName) const
{
    // The first match wins, and a name without a match comes back unchanged.
    for (TQxObject* o : *this)
        if (o && o->GuiName() == GUIName)
            return o->DBName();
    return GUIName;
}

QString TUDataValueList::GetGUINameFromDBName(const QString& DBName) const
{
    for (TQxObject* o : *this)
        if (o && o->DBName() == DBName)
            return o->GuiName();
    return DBName;
}

TUDataKey::TUDataKey(const QString& DBName, const QString& GUIName)
    : TQxObject(QString(), DBName, nullptr, GUIName, false)
{
}

TUDataKeyList::TUDataKeyList()
{
    SetSorted(false);
    SetShowMode(smGui);
    SetOwnsObjects(true);
}

TInfoGuide::TInfoGuide(int ID, const QString& Name) : TQxObject(QString(), QString::number(ID), nullptr, Name, false) {}

int TInfoGuide::GetId() const
{
    // The ID is kept as text in the database name; text that is not a number gives -1.
    bool ok = false;
    const int id = DBName().toInt(&ok);
    return ok ? id : -1;
}

bool TInfoGuideLoader::LoadFromDB(QComboBox* ComboBox)
{
    Log(TLogType::Debug, Module, QStringLiteral("LoadFromDB"), QStringLiteral("Calling GuideGetByCurrent"));
    appserver::TClientDataSet& cds = ModelDM().cdsGuideGetByCurrent;
    OpenCDS(cds, nullptr, QStringLiteral("LoadFromDB"), QString(), {QStringLiteral("@active_user"), SessionUserName()});
    // The items go before the guides they point to, so no item is left with a dangling pointer.
    ComboBox->clear();
    TGuideGuard* guard = Guard(ComboBox, true);
    guard->Guides.clear();
    for (; !cds.Eof(); cds.Next()) {
        auto guide = std::make_unique<TInfoGuide>(int(cds.FieldByName(QStringLiteral("guide_id")).AsInteger()),
                                                  cds.FieldByName(QStringLiteral("gui_description_guide")).AsString());
        // The keys 1, 2, ... up to the first empty or missing one.
        for (int n = 1;; ++n) {
            // With udata_key_1 and udata_key_2 filled and udata_key_3 empty, the guide gets two
            // keys and udata_key_4 is not looked at.
            appserver::TField* key = cds.FindField(QStringLiteral("udata_key_%1").arg(n));
            const QString name = key ? key->AsString() : QString();
            if (name.isEmpty())
                break;
            appserver::TField* desc = cds.FindField(QStringLiteral("gui_description_%1").arg(n));
            auto* k = new TUDataKey(name, desc ? desc->AsString() : QString());
            guide->Keys.AddObject(k->GuiName(), k);
        }
        // Moving the unique_ptr into the vector afterwards leaves the guide at the same address,
        // so the stored pointer stays valid.
        ComboBox->addItem(guide->GuiName(), QVariant::fromValue(static_cast<void*>(guide.get())));
        guard->Guides.push_back(std::move(guide));
    }
    cds.Close();
    return ComboBox->count() > 0;
}

TInfoGuide* TInfoGuideLoader::GuideOf(const QComboBox* ComboBox, int Index)
{
    // An index of -1, as an empty combo box reports for its current item, yields nullptr.
    if (!ComboBox || Index < 0 || Index >= ComboBox->count())
        return nullptr;
    return static_cast<TInfoGuide*>(ComboBox->itemData(Index).value<void*>());
}
