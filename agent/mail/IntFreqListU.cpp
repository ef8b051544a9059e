/*
 * Tallies integers as one value-and-count pair per distinct value and reorders the pairs by count
 * on request. An index from Add or IndexOf therefore holds only until SortByFreq or Clear.
 */
#include "agent/mail/IntFreqListU.h"

#include <utility>

int TIntFreqList::IndexOf(int Value) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (FList[static_cast<std::size_t>(i)].Value == Value)
            return i;
    return -1;
}

int TIntFreqList::Add(int Value)
{
    int i = IndexOf(Value);
    if (i < 0) {
        FList.emplace_back(Value);
        i = Count() - 1;
    }
    ++FList[static_cast<std::size_t>(i)].Count;
    return i;
}

void TIntFreqList::SortByFreq()
{
    if (Count() > 1)
        Sort(0, Count() - 1);
}

void TIntFreqList::Sort(int L, int R)
{
    // Negative when a belongs before b: counts 5 and 2 give 2 - 5 = -3, so the larger count goes
    // first.
    auto compare = [](const TIntFreq& a, const TIntFreq& b) { return b.Count - a.Count; };
    int I = 0;
    do {
        I = L;
        int J = R;
        // A copy, because the swaps below may move the pivot's own item.
        const TIntFreq pivot = FList[static_cast<std::size_t>((L + R) / 2)];
        do {
            while (compare(FList[static_cast<std::size_t>(I)], pivot) < 0)
                ++I;
            while (compare(FList[static_cast<std::size_t>(J)], pivot) > 0)
                --J;
            if (I <= J) {
                if (I != J)
                    std::swap(FList[static_cast<std::size_t>(I)], FList[static_cast<std::size_t>(J)]);
                ++I;
                --J;
            }
        } while (I <= J);
        // The left part is sorted by recursion, the right part by the next round of the loop with
        // L moved up to I.
        if (L < J)
            Sort(L, J);
        L = I;
    } while (I < R);
}
