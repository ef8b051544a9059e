#pragma once
// The result grid's rows as the merge rules see them (row 1 is the first data row); the grid owns
// the row objects.
#include "agent/gui/finder/UniFinderFrame.h"

#include "gui/grid/QxGridFrameU.h"

class TUniFinderFrm2::TGridRows : public TFinderRows
{
public:
    explicit TGridRows(TQxGridFrame& Grid) : FGrid(Grid) {}
    int RowCount() const override { return FGrid.IsEmpty() ? 0 : FGrid.RowCount() - 1; }
    TPerson* RowPerson(int Row) const override { return dynamic_cast<TPerson*>(FGrid.QxObjects(Row + 1)); }
    void ReplaceRow(int Row, std::unique_ptr<TPerson> P) override
    {
        TQxObject* old = FGrid.QxObjects(Row + 1);
        FGrid.SetQxObjects(Row + 1, P.release());
        delete old;
    }
    void AddRow(std::unique_ptr<TPerson> P) override { FGrid.AddRow(P.release()); }

private:
    TQxGridFrame& FGrid;
};
