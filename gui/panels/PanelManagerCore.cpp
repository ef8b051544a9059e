/*
 * Works out the numbers behind a row of columns and their tabs, with no widget involved. Callers
 * pass widths, tab counts, ranks or text lines and get back a result or a changed container.
 * Nothing is kept between calls: the last chosen column, the remembered lines and the tab ranks
 * belong to the caller and come in by reference. Stored and chosen positions count columns from 1,
 * while the column-change plan counts them from 0, so a caller that combines them has to convert.
 */
#include "gui/panels/PanelManagerCore.h"

#include <algorithm>
#include <cmath>

namespace pmcore {

int ClampColumnCount(int Count)
{
    return std::clamp(Count, 1, MaxColumns);
}

int ChoosePosition(int& LastPosition, const std::vector<int>& TabCounts, int CurrentPosition,
                   TPosPref PrefPos)
{
    const int Count = int(TabCounts.size());
    if (Count <= 0)
        return LastPosition = 1;
    int Result = 1;
    switch (PrefPos) {
    // The search for an empty column starts at the last choice and runs right without wrapping. If
    // it finds none, the column after the last choice is taken, back to 1 after the end. With tab
    // counts 0, 2, 1 and last choice 2, columns 2 and 3 are full, so the result is 2 % 3 + 1 = 3.
    case ppRRBal: {
        Result = 0;
        for (int P = std::max(1, LastPosition); P <= Count && Result == 0; ++P)
            if (TabCounts[P - 1] == 0)
                Result = P;
        if (Result == 0)
            Result = (std::max(0, LastPosition) % Count) + 1;
        break;
    }
    case ppBalanced:
        Result = int(std::min_element(TabCounts.begin(), TabCounts.end()) - TabCounts.begin()) + 1;
        break;
    case ppNeighbour:
        // Without a current panel (position -1) or with a single column the plain rule gives 0.
        Result = CurrentPosition == Count ? CurrentPosition - 1 : CurrentPosition + 1;
        Result = std::clamp(Result, 1, Count);
        break;
    }
    LastPosition = Result;
    return Result;
}

std::vector<int> FrameResizeWidths(const std::vector<int>& Widths, int ClientWidth, int MinWidth)
{
    std::vector<int> W = Widths;
    const int N = int(W.size());
    if (N <= 1)
        return W;
    double Available = ClientWidth - (N - 1) * SplitterWidth;
    double Total = 0;
    for (int X : W)
        Total += X;
    if (Total <= 0) {
        const int Share = std::max(MinWidth, int(std::lround(std::max(0.0, Available) / N)));
        std::fill(W.begin(), W.end(), Share);
        return W;
    }
    // Growing, or shrinking without a minimum, needs no order: every column is scaled by the same
    // factor.
    if (Total < Available || MinWidth == 0) {
        for (int& X : W)
            X = std::max(MinWidth, int(std::lround(X * Available / Total)));
    } else if (Total > Available) {
        std::vector<int> Order(N);
        for (int I = 0; I < N; ++I)
            Order[I] = I;
        // A plain exchange sort, as the widths are few and equal widths keep their order.
        for (int I = 0; I < N; ++I)
            for (int J = I + 1; J < N; ++J)
                if (W[Order[J]] < W[Order[I]])
                    std::swap(Order[I], Order[J]);
        // Each column takes its share of what is left, so a narrow one held at the minimum leaves
        // less to the wider ones. Widths 100 and 300 with 200 available and a minimum of 80: 100
        // scales to 50 and is held at 80, then 300 gets the remaining 120.
        for (int I : Order) {
            const int Old = W[I];
            const int New =
                Total > 0 ? std::max(MinWidth, int(std::lround(Old * Available / Total))) : MinWidth;
            W[I] = New;
            Total -= Old;
            Available -= New;
        }
    }
    return W;
}

int SplitterNewSize(int NewSize, int LeftWidth, int RightWidth, int MinWidth,
                    const std::vector<TSizeLimit>& LeftLimits,
                    const std::vector<TSizeLimit>& RightLimits)
{
    const int Total = LeftWidth + RightWidth;
    const int NoLimit = 1 << 30;
    int MinLeft = MinWidth, MinRight = MinWidth;
    int MaxLeft = MinWidth > 0 ? Total - MinWidth : NoLimit;
    int MaxRight = MaxLeft;
    auto Tighten = [](const std::vector<TSizeLimit>& Limits, int& Min, int& Max) {
        for (const TSizeLimit& L : Limits) {
            Min = std::max(Min, L.Min);
            if (L.Max > 0)
                Max = std::min(Max, L.Max);
        }
    };
    Tighten(LeftLimits, MinLeft, MaxLeft);
    Tighten(RightLimits, MinRight, MaxRight);
    // The pair's sum is fixed, so a maximum on the right acts as a minimum on the left. With 200
    // and 200, a minimum of 50 and a right maximum of 250, MinLeft becomes 150 and a proposed 100
    // ends at 150.
    if (NewSize < LeftWidth) {
        if (MaxRight != NoLimit && Total - MinLeft > MaxRight)
            MinLeft = Total - MaxRight;
        NewSize = std::max(NewSize, MinLeft);
    } else {
        if (MaxLeft != NoLimit && Total - MaxLeft < MinRight)
            MaxLeft = Total - MinRight;
        if (MaxLeft != NoLimit)
            NewSize = std::min(NewSize, MaxLeft);
    }
    return NewSize;
}

QString FormatPageWidths(const std::array<int, MaxColumns>& Widths)
{
    QStringList L;
    for (int W : Widths)
        L << QString::number(W);
    return L.join(u',');
}

void ParsePageWidths(const QString& Text, int MinWidth, std::array<int, MaxColumns>& Widths)
{
    const QStringList Items = Text.split(u',');
    for (int I = 0; I < Items.size() && I < MaxColumns; ++I) {
        bool Ok = false;
        const int V = Items[I].trimmed().toInt(&Ok);
        Widths[I] = std::max(MinWidth, Ok ? V : MinWidth);
    }
}

namespace {
int IndexOfName(const QStringList& Positions, const QString& Name)
{
    for (int I = 0; I < Positions.size(); ++I) {
        const qsizetype Eq = Positions[I].indexOf(u'=');
        if (Eq >= 0 && Positions[I].left(Eq).compare(Name, Qt::CaseInsensitive) == 0)
            return I;
    }
    return -1;
}
} // namespace

int GetStoredPosition(const QStringList& Positions, const QString& Name, int ColumnCount)
{
    const int I = IndexOfName(Positions, Name);
    if (I < 0)
        return -1;
    bool Ok = false;
    const int V = Positions[I].mid(Positions[I].indexOf(u'=') + 1).trimmed().toInt(&Ok);
    // A column beyond the present count is refused, but its line stays in the list and counts
    // again once there are enough columns.
    if (!Ok || V < 1 || V > ColumnCount)
        return -1;
    return V;
}

void SetStoredPosition(QStringList& Positions, const QString& Name, int Value)
{
    const int I = IndexOfName(Positions, Name);
    if (Value == -1) {
        if (I >= 0)
            Positions.removeAt(I);
        return;
    }
    const QString Line = Name + u'=' + QString::number(Value);
    if (I >= 0)
        Positions[I] = Line;
    else
        Positions << Line;
}

int ManagerMinWidth(int ColumnCount, int PanelMinWidth)
{
    return SplitterWidth * (ColumnCount - 1) + ColumnCount * PanelMinWidth;
}

void BumpRecency(std::vector<int>& Tags, int ActiveIndex)
{
    // All ranks grow first and the active one is then set to 0, so 0, 1, 2 with tab 2 active
    // becomes 1, 2, 0. An index outside the list only ages the ranks.
    for (int& T : Tags)
        ++T;
    if (ActiveIndex >= 0 && ActiveIndex < int(Tags.size()))
        Tags[ActiveIndex] = 0;
}

int MostRecentTab(const std::vector<int>& Tags)
{
    if (Tags.empty())
        return -1;
    return int(std::min_element(Tags.begin(), Tags.end()) - Tags.begin());
}

TColumnChangePlan PlanColumnCountChange(int OldCount, int NewCount,
                                        const std::vector<int>& TabCounts, int MaxPaneColumn)
{
    TColumnChangePlan Plan;
    Plan.MaxPaneColumn = MaxPaneColumn;
    if (NewCount >= OldCount)
        return Plan;
    // The pairs hold the indices from before any move. Going from 4 to 2 columns with tab counts
    // 1, 2, 2, 1 gives (2,0), (2,1), (3,0); a caller that removes tabs one by one must allow for
    // the shift.
    for (int C = NewCount; C < OldCount && C < int(TabCounts.size()); ++C)
        for (int T = 0; T < TabCounts[C]; ++T)
            Plan.Moves.emplace_back(C, T);
    if (MaxPaneColumn >= NewCount)
        Plan.MaxPaneColumn = NewCount - 1;
    return Plan;
}

} // namespace pmcore
