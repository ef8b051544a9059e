#pragma once
// What the waiting-list panels decide, without a window: a contact's colour by the age of its
// scheduled time, the caption with the count of new contacts, the stored sort state, what a click
// on a column header does, and the hint text with its wrap.

#include <QDateTime>
#include <QString>

#include <cstdint>

// Colours as the agent's settings store them ($00BBGGRR).
inline constexpr quint32 WLColourNone = 0x1FFFFFFF;
inline constexpr quint32 WLColourGreen = 0x0053C40B;
inline constexpr quint32 WLColourYellow = 0x008FE7FC;
inline constexpr quint32 WLColourRed = 0x000000CC;

// The scheduled time's form on the wire ("yyyy-mm-dd hh:nn:ss"); invalid when it is no date.
QDateTime ParseScheduledTime(const QString& Text);
// The colour of a contact scheduled at Scheduled (empty: none) by its age at Now against the two
// thresholds in seconds. A text that is no date counts as none and sets Invalid.
quint32 ComputeWaitingColour(const QString& Scheduled, const QDateTime& Now, int Threshold1, int Threshold2,
                             bool* Invalid = nullptr);

// "Title (N)" while N contacts are new, else the title.
QString WaitingListCaption(const QString& Title, int NewCount);

// The stored sort state "key:1;1" (key, ascending, automatic sorting).
struct TWLSortState {
    QString Key;
    bool Forward = true;
    bool AutoSort = false;
};
TWLSortState ParseSortState(const QString& Text);
// The state to store; empty (removes it) when the grid is not sorted on a column with a key.
QString FormatSortState(bool Sorted, const QString& Key, bool Forward, bool AutoSort);

// A header click: on mouse down only preview columns refuse; on mouse up a third click on the
// descending column restores arrival order, Ctrl+click switches automatic sorting.
struct THeaderClickOutcome {
    bool Allow = true;
    bool RestoreArrival = false;  // sorting off, rows back in arrival order
    bool SetAutoSort = false;     // AutoSort takes NewAutoSort
    bool NewAutoSort = false;
};
THeaderClickOutcome HeaderClickOutcome(bool Down, bool PreviewColumn, bool SortedDescendingOnCol, bool SortColumn,
                                       bool CtrlOnly, bool AutoSort);

// A hint wrapped at Width characters, breaking at spaces, tabs and hyphens (a word longer than a
// line is cut).
QString WrapHintText(const QString& Text, int Width = 80);
