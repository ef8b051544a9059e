#pragma once
// The arithmetic of the panel manager, kept apart from its widgets so that it runs and is tested
// without a window: where a new panel goes, how column widths follow the manager's width, how far
// a splitter may go, the stored texts (page widths, remembered columns), the recency ranks of a
// column's tabs and the plan of a column-count change.

#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

enum TPosPref { ppRRBal, ppBalanced, ppNeighbour };

namespace pmcore {

inline constexpr int MaxColumns = 4;
inline constexpr int SplitterWidth = 3;

// Hosts compute their column count from settings and the screen width (a screen under 325 pixels
// gives 0); the manager has four column slots, so every count is held to 1 .. 4.
int ClampColumnCount(int Count);

// The 1-based column for a new panel. TabCounts holds the number of tabs of each column;
// LastPosition is the manager's memory of the previous choice and receives this one.
int ChoosePosition(int& LastPosition, const std::vector<int>& TabCounts, int CurrentPosition,
                   TPosPref PrefPos);

// The column widths after the manager's client width changed. Narrow columns are scaled first
// when space shrinks, so the wider ones absorb what the minimum width takes; a manager that had
// no width when its widths were recorded shares the space equally.
std::vector<int> FrameResizeWidths(const std::vector<int>& Widths, int ClientWidth, int MinWidth);

struct TSizeLimit {
    int Min = 0;
    int Max = 0;  // 0: no limit
};

// The width that the column left of a splitter may take when the user proposes NewSize; the
// last column absorbs the difference. The limits are those of each column and of every panel on
// its tabs.
int SplitterNewSize(int NewSize, int LeftWidth, int RightWidth, int MinWidth,
                    const std::vector<TSizeLimit>& LeftLimits,
                    const std::vector<TSizeLimit>& RightLimits);

// Four widths as "w1,w2,w3,w4", and back: items that are not numbers or below the minimum give
// the minimum; items beyond the fourth are ignored; missing items leave the width as it was.
QString FormatPageWidths(const std::array<int, MaxColumns>& Widths);
void ParsePageWidths(const QString& Text, int MinWidth, std::array<int, MaxColumns>& Widths);

// Remembered columns: lines "name=column". A missing name, a value that is not a number, or one
// outside 1 .. ColumnCount gives -1. Writing -1 removes the line.
int GetStoredPosition(const QStringList& Positions, const QString& Name, int ColumnCount);
void SetStoredPosition(QStringList& Positions, const QString& Name, int Value);

// 3 pixels per splitter plus the minimum width of every column.
int ManagerMinWidth(int ColumnCount, int PanelMinWidth);

// Recency ranks of a column's tabs: the activated tab gets 0 and every other grows by one.
void BumpRecency(std::vector<int>& Tags, int ActiveIndex);
// The tab used most recently: the lowest rank, the leftmost on a tie; -1 for no tabs.
int MostRecentTab(const std::vector<int>& Tags);

// Going from OldCount to NewCount columns: the tabs (column, index) that move to the last
// remaining column, in the order they are appended there, and where the maximise pane's column
// goes. Nothing moves when the count grows.
struct TColumnChangePlan {
    std::vector<std::pair<int, int>> Moves;
    int MaxPaneColumn = 0;
};
TColumnChangePlan PlanColumnCountChange(int OldCount, int NewCount,
                                        const std::vector<int>& TabCounts, int MaxPaneColumn);

} // namespace pmcore
