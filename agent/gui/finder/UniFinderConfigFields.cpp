// The specific search fields as the saved configuration keeps them: left to right, a field id, or
// for a locked field the id, a comma and the field's text; without the key the fields Department,
// Company and Office, unlocked and empty.
#include "agent/gui/finder/ExLabelEditU.h"
#include "agent/gui/finder/UniFinderFrame.h"

#include <QAction>
#include <QMenu>

void TUniFinderFrm2::LoadSearchFields(const std::optional<QString>& Saved)
{
    if (FPerformMultiTextSearch || !pumFields)
        return;
    while (!FFieldEdit.isEmpty())
        RemoveLastSearchField();
    const auto freeItem = [this](int Id) -> QAction* {
        const QList<QAction*> items = pumFields->actions();
        for (int i = 2; i < items.size(); ++i)
            if (items[i]->data().isValid() && items[i]->data().toInt() == Id)
                return items[i];
        return nullptr;
    };
    if (Saved)
        for (const QString& entry : SplitFinderList(*Saved)) {
            const qsizetype comma = entry.indexOf(QLatin1Char(','));
            bool ok = false;
            const int id = (comma < 0 ? entry : entry.left(comma)).trimmed().toInt(&ok);
            // A field shown twice, unknown or not searchable is skipped.
            if (QAction* item = ok ? freeItem(id) : nullptr)
                AddSearchField(item, comma >= 0, comma < 0 ? QString() : entry.mid(comma + 1));
        }
    // None saved (or none of the saved fields known): the first three.
    if (FFieldEdit.isEmpty())
        for (const int id : {12, 16, 17})
            if (QAction* item = freeItem(id))
                AddSearchField(item, false, QString());
    ApplyFieldsFont();
    BuildQuery();
}

QString TUniFinderFrm2::SavedSearchFields() const
{
    QStringList entries;
    for (const TExLabelEdit* e : FFieldEdit) {
        if (!e->Item)
            continue;
        const QString id = QString::number(e->Item->data().toInt());
        entries << (e->Locked() ? id + QLatin1Char(',') + e->Text() : id);
    }
    return JoinFinderList(entries);
}
