#pragma once
// Qt's accessibility interfaces for the grids: the grid as a table, each child (a cell, or a row
// in row mode) as a table cell. Every answer comes from the grid's accessibility members, so an
// owner's adjustments reach screen readers unchanged. In row mode the table itself still has its
// columns: its cells (not children: the rows are) read the cells' texts, the header row's cells
// are the columns' headers.

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

class TCustomGrid;

// Maps the classic role, state and event numbers onto Qt's.
QAccessible::State GridAccStateToQt(int MsaaState);

class TGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TGridAccessible(TCustomGrid* Grid);
    ~TGridAccessible() override;

    TCustomGrid* Grid() const;
    // The interface of child id ChildId (1 ...), created on first use; nullptr for ids that name
    // no child.
    QAccessibleInterface* ChildById(int ChildId) const;
    // The table's cell of a row-mode grid (not a child), created on first use.
    QAccessibleInterface* ColumnCell(int Row, int Column) const;
    // Forgets the child interfaces; after a change of the counts their ids mean other elements.
    void ClearChildren();
    // A client uses the interface: from now on the grid raises its events.
    void Asked() const;

    // QAccessibleInterface
    void* interface_cast(QAccessible::InterfaceType T) override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text T) const override;
    QRect rect() const override;
    int childCount() const override;
    QAccessibleInterface* child(int Index) const override;
    int indexOfChild(const QAccessibleInterface* Child) const override;
    QAccessibleInterface* childAt(int X, int Y) const override;
    QAccessibleInterface* focusChild() const override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int Row, int Column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int Column) const override;
    QString rowDescription(int Row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int Row) const override;
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { ClearChildren(); }

private:
    mutable QHash<int, QAccessible::Id> FChildren;
    mutable QHash<QPair<int, int>, QAccessible::Id> FCells; // (row, column) of a row-mode grid
};

class TGridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    // A child; or, with Column, the cell of that column in the row ChildId of a row-mode grid.
    TGridCellAccessible(TCustomGrid* Grid, int ChildId, int Column = -1);

    int ChildId() const { return FChildId; }
    bool IsChild() const { return FColumn < 0; }

    // QAccessibleInterface
    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text T) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType T) override;

    // QAccessibleTableCellInterface
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

private:
    QPointer<TCustomGrid> FGrid;
    int FChildId;
    int FColumn;
};
