#pragma once
// The attendant call information without widgets: what the rebuild for the active contact writes
// into the left and right grids (ShowCallInformation's cases, in order), which frame is active,
// the grids' widths, and the texts of the persons of the ongoing calls.

#include "agent/model/ContactU.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>

// The facts the rebuild reads.
struct TCallInfoInput {
    bool HasContact = false;
    TCurrentContactsType Type = ctUnknown;
    int ContactId = 0;
    int PairedContactId = 0;
    // The contact data: raw values (tests on keys) and display values (what is shown; a key
    // without a display value shows its raw value).
    QHash<QString, QString> Raw, Display;
    QString OwnUserName;
    bool Marked = false;
    QString MarkedRecordId;
    bool MarkedIsAgent = false;
    bool CallMadeFromUnifinder = false;
    bool CallListHasPerson = false;
    bool PersonTabActive = true;

    QString R(const QString& Key) const { return Raw.value(Key); }
    QString V(const QString& Key) const { return Display.contains(Key) ? Display.value(Key) : Raw.value(Key); }
};

using TCallInfoCells = QMap<QPair<int, int>, QString>; // (column, row) -> text

// What the rebuild does, in this order: clear the grids, set the left grid's column count, write
// the cells, then the actions.
struct TCallInfoPlan {
    bool ClearLeft = false;
    int LeftCols = 0; // 0: unchanged
    TCallInfoCells Left;
    bool ClearRight = false;
    TCallInfoCells Right;
    bool ClearMarkedDisplayed = false;
    bool Link = false;                 // the agent name in the left cell (0,4) is a link
    bool StoreMarked = false;          // a copy of the marked object for the active contact
    bool RefreshMarkedPresence = false; // RequestPresenceRefresh(7000) for the marked object
    bool ActivatePersonTab = false;
    bool Fill = false; // FillAttCallInfo
    QString Case;      // the case that applied ("4a", "6d", ... ; empty for none)
};
TCallInfoPlan PlanCallInformation(const TCallInfoInput& In);

// The frame of the active call party: 0 none (both cold), 1 left, 2 right.
int ActiveCallInfoFrame(const TCallInfoInput& In);

// Each grid's width for the panel's client width and the left grid's offset M.
inline int CallInfoGridWidth(int ClientWidth, int M) { return (ClientWidth - 4 * M + 1) / 2; }
// The cell's hint: the text when its width is at least the column width less 10, else empty.
inline bool CallInfoCellNeedsHint(int TextWidth, int ColumnWidth) { return TextWidth >= ColumnWidth - 10; }

// "Queue pos: n".
QString CallInfoQueuePosText(int Position);
