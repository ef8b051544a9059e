// The result grid: its columns, rows, the screen-reader text and clearing the result.
#include "agent/gui/finder/UniFinderFrame.h"
#include "agent/gui/finder/UniFinderRows.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include <QLabel>
#include <QLineEdit>

void TUniFinderFrm2::ApplyColumns()
{
    qxgPersons->BeginUpdate(true);
    const int count = FVisibleCols.isEmpty() ? 2 : int(FVisibleCols.size()) + 1;
    qxgPersons->SetColCount(count);
    for (int c = 1; c < count; ++c)
        qxgPersons->SetElastic(c, 0);
    for (int c = 1; c < count && c - 1 < FVisibleCols.size(); ++c) {
        const TQxObject* o = FVisibleCols[c - 1];
        qxgPersons->SetCaptions(c, o->GuiName());
        const auto* f = dynamic_cast<const TPersonItemField*>(o);
        qxgPersons->SetLink(c, f && (f->Type() == ftPhone || f->Type() == ftMail));
        if (c == count - 1) {
            qxgPersons->SetElastic(c, 1);
            continue;
        }
        bool ok = false;
        const int w = o->Value().toInt(&ok);
        // Below 2 (or none): as wide as the caption.
        qxgPersons->Grid->SetColWidths(
            c, ok && w >= 2 ? w : qxgPersons->Grid->fontMetrics().horizontalAdvance(o->GuiName()) + 8);
    }
    qxgPersons->EndUpdate(false, false);
    // The name order follows the columns: given name first when its column stands before the surname's.
    int given = -1, sur = -1;
    for (int i = 0; i < FVisibleCols.size(); ++i) {
        if (const auto* f = dynamic_cast<const TPersonItemField*>(FVisibleCols[i])) {
            if (f->ID() == fiGivenName && given < 0)
                given = i;
            if (f->ID() == fiSurName && sur < 0)
                sur = i;
        }
    }
    const TNameOrder order = given >= 0 && (sur < 0 || given < sur) ? noGivenFirst : noSurnameFirst;
    if (order != FNameOrder) {
        FNameOrder = order;
        BuildQuery();
    }
}

TPerson* TUniFinderFrm2::RowPerson(int ARow) const
{
    return dynamic_cast<TPerson*>(qxgPersons->QxObjects(ARow));
}

TPerson* TUniFinderFrm2::MarkedPerson() const
{
    return FSelectionHidden || qxgPersons->IsEmpty() ? nullptr : RowPerson(qxgPersons->Grid->Row());
}

QString TUniFinderFrm2::ScreenReaderText(const TPerson& Person) const
{
    QList<const TQxObject*> cols;
    for (const TQxObject* c : FVisibleCols)
        cols << c;
    return ::ScreenReaderText(Person, cols);
}

void TUniFinderFrm2::RefreshRow(int ARow)
{
    const TPerson* p = RowPerson(ARow);
    if (!p)
        return;
    for (int c = 1; c <= FVisibleCols.size(); ++c) {
        const TQxObject* o = FVisibleCols[c - 1];
        if (const auto* f = dynamic_cast<const TPersonItemField*>(o))
            qxgPersons->SetCell(c, ARow, f->GetPersonStrVal(p));
        else if (o == FScreenReaderCol.get())
            qxgPersons->SetCell(c, ARow, ScreenReaderText(*p));
    }
    if (ARow == qxgPersons->Grid->Row())
        RefreshDetails();
}

void TUniFinderFrm2::RefreshAllRows()
{
    if (qxgPersons->IsEmpty())
        return;
    for (int r = 1; r < qxgPersons->RowCount(); ++r)
        RefreshRow(r);
}

void TUniFinderFrm2::SetResultSelectionHidden(bool Value)
{
    FSelectionHidden = Value;
    qxgPersons->SetHideSelectionInvisible(Value);
}

void TUniFinderFrm2::ClearResult()
{
    FPresenceIndex.reset();
    SetResultSelectionHidden(true);
    const auto handler = qxgPersons->OnSelChanged;
    qxgPersons->OnSelChanged = nullptr;
    for (int r = 1; r < qxgPersons->RowCount(); ++r)
        delete qxgPersons->QxObjects(r);
    qxgPersons->Clear();
    for (int r = 1; r < qxgOpMsg->RowCount(); ++r)
        delete qxgOpMsg->QxObjects(r);
    qxgOpMsg->Clear();
    qxgPersons->OnSelChanged = handler;
    UpdateStatusText(QString());
    sbStatus[1]->clear();
    FCurrentSelectedRecordId = QStringLiteral("-1");
    ClearFutureActivities();
    RefreshDetails();
    UpdateButtons();
    LoadDialBox();
    UpdatePresenceButtons();
    ReloadCallForward();
    FSources.ClearResult();
    FitSourcesToFilter();
}
