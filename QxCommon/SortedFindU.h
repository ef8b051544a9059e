#pragma once
// The binary search of the sorted string lists (TStringList, TQxObjectList).

// Searches Count sorted items; CompareAt(i) compares item i with the key (<0, 0, >0). Index is
// the key's place: a matching item, or where the key would be inserted. With AnyMatch the search
// stops at the first match it meets; without it (lists that accept duplicates) it goes on to the
// first of the equal items.
template <typename TCompareAt>
bool SortedListFind(int Count, bool AnyMatch, TCompareAt CompareAt, int& Index)
{
    bool found = false;
    int low = 0;
    int high = Count - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = CompareAt(mid);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                if (AnyMatch)
                    low = mid;
            }
        }
    }
    Index = low;
    return found;
}
