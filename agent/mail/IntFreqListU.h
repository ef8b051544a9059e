#pragma once
// Counts of integer values (fonts, colours, sizes) and the most frequent one first.

#include <vector>

struct TIntFreq {
    explicit TIntFreq(int AValue) : Value(AValue) {}
    int Value;
    int Count = 0;
};

class TIntFreqList {
public:
    // The value's index (searched from the last item down), created when absent; its count goes
    // up by one.
    int Add(int Value);
    int IndexOf(int Value) const;
    // Descending count by a quicksort on the later item's count minus the earlier's; of two
    // values of equal count the one added later tends to come first.
    void SortByFreq();
    void Clear() { FList.clear(); }
    int Count() const { return static_cast<int>(FList.size()); }
    int GetFreq(int Index) const { return FList[static_cast<std::size_t>(Index)].Count; }
    int GetValue(int Index) const { return FList[static_cast<std::size_t>(Index)].Value; }

private:
    void Sort(int L, int R);
    std::vector<TIntFreq> FList;
};
