// The saved configuration: read when the host initialises the panel, written when it is asked to
// close (the "unifinder" section of the agent user's cache).
#include "agent/gui/finder/UniFinderFrame.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/typing/SmartBoxFrame.h"

#include <QGroupBox>

namespace
{
const QString Section = QStringLiteral("unifinder");
}

void TUniFinderFrm2::LoadConfig()
{
    if (!FSession.GetCacheValue) {
        LoadSearchFields(std::nullopt);
        return;
    }
    FConfig = ReadFinderConfig([this](const QString& Key) { return FSession.GetCacheValue(Section, Key); });
    // The agent filter box is set without its click handling (Initialize fits the sources to it).
    dgbQxFilter->blockSignals(true);
    dgbQxFilter->setChecked(FConfig.Filter);
    dgbQxFilter->blockSignals(false);
    LoadCompetenceConfig(FConfig);
    LoadSearchFields(FConfig.Sized ? FConfig.Fields : std::nullopt);
    if (!FConfig.Sized)
        return;
    resize(FConfig.SizX, FConfig.SizY.value_or(height()));
    if (FConfig.Cols) {
        QList<TQxObject*> cols;
        for (const TFinderColumnRef& r : *FConfig.Cols) {
            if (r.ScreenReader)
                cols << FScreenReaderCol.get();
            else if (r.FieldId < int(FAllData.size()) &&
                     !FAllData[std::size_t(r.FieldId)]->GuiName().isEmpty())
                cols << FAllData[std::size_t(r.FieldId)].get();
        }
        if (!cols.isEmpty()) {
            FVisibleCols = cols;
            QList<int> current;
            for (const TQxObject* o : std::as_const(FVisibleCols))
                current << o->Value().toInt();
            if (const auto widths = ReadFinderColumnWidths(FConfig.PCol, current))
                for (int i = 0; i < FVisibleCols.size(); ++i)
                    FVisibleCols[i]->SetValue(QString::number((*widths)[i]));
            ApplyColumns();
        }
    }
    sbfFindBox->Assign(FConfig.MRU);
    FLastSearch = 0;
    SetSortOrder(FConfig.SortOrder);
    if (FConfig.SortOrder == fsoSave && FConfig.SCol != 0)
        qxgPersons->Sort(FConfig.SCol, FConfig.SAsc);
    SetPhoneticSearch(FConfig.Phonetic && FSession.MarvinEnabled);
}

void TUniFinderFrm2::SaveConfig()
{
    if (FDestroyed || !FSession.DelCache || !FSession.PutCache)
        return;
    TFinderConfig c = FConfig;
    c.SizX = width();
    c.SizY = height();
    c.Filter = dgbQxFilter->isChecked();
    c.Phonetic = FPhonetic;
    QList<TFinderColumnRef> cols;
    QStringList widths;
    for (int i = 0; i < FVisibleCols.size(); ++i) {
        const TQxObject* o = FVisibleCols[i];
        if (o == FScreenReaderCol.get())
            cols.append({-1, true});
        else if (const auto* f = dynamic_cast<const TPersonItemField*>(o))
            cols.append({int(f->ID()), false});
        widths << QString::number(qxgPersons->Grid->ColWidths(i + 1));
    }
    c.Cols = cols;
    c.PCol = JoinFinderList(widths);
    // The search box's history, most recent first.
    sbfFindBox->RankByRecency();
    c.MRU = sbfFindBox->AssignTo();
    if (!FPerformMultiTextSearch)
        c.Fields = SavedSearchFields();
    c.SortOrder = SortOrder();
    if (c.SortOrder == fsoSave) {
        c.SCol = qxgPersons->Sorted() ? qxgPersons->SortColumn() : 0;
        c.SAsc = qxgPersons->SortForward();
    }
    SaveCompetenceConfig(c);
    FSession.DelCache(Section);
    for (const auto& [key, value] : WriteFinderConfig(c))
        FSession.PutCache(Section, key, value);
    FConfig = c;
    FConfig.Sized = c.SizX > 0;
}
