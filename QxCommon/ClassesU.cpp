/*
 * Keeps a list of texts, each with an attached object pointer, and offers name=value, delimited
 * and line-based views of the same items. On a sorted list, Add and AddObject let Find decide the
 * place and whether the text is a duplicate; the parsers feed their items through Add and so
 * follow the same rules. CompareStrings stands behind both searching and Sort, so FItems must be
 * in its order whenever FSorted is set. FOwnsObjects decides whether removing an item also deletes
 * its object.
 */
#include "QxCommon/ClassesU.h"

#include "QxCommon/SortedFindU.h"
#include "QxCommon/SysUtilsU.h"

#include <utility>

TStringList::TStringList(const QStringList& Strings) { AddStrings(Strings); }

TStringList::~TStringList() { Clear(); }

void TStringList::Assign(const TStringList& Source)
{
    // Without this test Clear would empty the source before it is copied.
    if (&Source == this)
        return;
    // Must run before FOwnsObjects is reset below, because Clear reads that flag to decide whether
    // the old objects are deleted.
    Clear();
    FSorted = Source.FSorted;
    FDuplicates = Source.FDuplicates;
    FCaseSensitive = Source.FCaseSensitive;
    FNameValueSeparator = Source.FNameValueSeparator;
    FDelimiter = Source.FDelimiter;
    FQuoteChar = Source.FQuoteChar;
    FStrictDelimiter = Source.FStrictDelimiter;
    FLineBreak = Source.FLineBreak;
    FOwnsObjects = false;
    // Copied as a block and not re-added, so the order and any duplicates of Source carry over
    // unchanged.
    FItems = Source.FItems;
}

void TStringList::AddStrings(const TStringList& Source)
{
    // Copy first: Source may be this list.
    const QList<TItem> items = Source.FItems;
    // Only the pointers are copied, so at most one of the two lists may own its objects.
    for (const TItem& item : items)
        AddObject(item.FString, item.FObject);
}

void TStringList::AddStrings(const QStringList& Source)
{
    for (const QString& s : Source)
        Add(s);
}

void TStringList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

QString TStringList::Strings(int Index) const
{
    CheckIndex(Index);
    return FItems[Index].FString;
}

void TStringList::SetStrings(int Index, const QString& S)
{
    // Overwriting a text in place could break the order that the binary search in Find depends on.
    if (FSorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    CheckIndex(Index);
    FItems[Index].FString = S;
}

TObject* TStringList::Objects(int Index) const
{
    CheckIndex(Index);
    return FItems[Index].FObject;
}

void TStringList::SetObjects(int Index, TObject* Object)
{
    CheckIndex(Index);
    FItems[Index].FObject = Object;
}

int TStringList::Add(const QString& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const QString& S, TObject* Object)
{
    // Count() is the append position for an unsorted list. On a sorted one Find replaces it even
    // when it returns false: with a and c present, adding b gives index 1.
    int index = Count();
    if (FSorted && Find(S, index)) {
        switch (FDuplicates) {
        // Object is neither attached nor deleted here, so it stays the caller's concern.
        case dupIgnore: return index;
        case dupError: throw EStringListError(QStringLiteral("String list does not allow duplicates"));
        case dupAccept: break;
        }
    }
    InsertItem(index, S, Object);
    return index;
}

void TStringList::Insert(int Index, const QString& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const QString& S, TObject* Object)
{
    if (FSorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    // Index may equal Count(), which appends; CheckIndex would refuse that.
    if (Index < 0 || Index > Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    InsertItem(Index, S, Object);
}

void TStringList::InsertItem(int Index, const QString& S, TObject* Object)
{
    FItems.insert(Index, TItem{S, Object});
}

void TStringList::Delete(int Index)
{
    CheckIndex(Index);
    TObject* obj = FItems[Index].FObject;
    // The item leaves the list before its object is deleted, so a destructor that looks at the
    // list no longer finds it.
    FItems.removeAt(Index);
    if (FOwnsObjects)
        delete obj;
}

void TStringList::Clear()
{
    // Swapping first leaves the list empty before any destructor runs. An owned object may be
    // attached to one item only, since the pointer of each item is deleted.
    QList<TItem> items;
    std::swap(items, FItems);
    if (FOwnsObjects)
        for (const TItem& item : items)
            delete item.FObject;
}

void TStringList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    FItems.swapItemsAt(Index1, Index2);
}

void TStringList::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    FItems.move(CurIndex, NewIndex);
}

int TStringList::CompareStrings(const QString& S1, const QString& S2) const
{
    return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

bool TStringList::Find(const QString& S, int& Index) const
{
    // FSorted is not tested here; AddObject and IndexOf do that before calling, and on an
    // unordered list the result means nothing. The callback compares the item with S in that
    // order, because the sign steers the search.
    return SortedListFind(Count(), FDuplicates != dupAccept,
                          [&](int I) { return CompareStrings(FItems[I].FString, S); }, Index);
}

int TStringList::IndexOf(const QString& S) const
{
    if (FSorted) {
        int index;
        return Find(S, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(FItems[i].FString, S) == 0)
            return i;
    return -1;
}

int TStringList::IndexOfObject(const TObject* Object) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].FObject == Object)
            return i;
    return -1;
}

int TStringList::IndexOfName(const QString& Name) const
{
    // Scans even a sorted list, because the order is by whole item and not by name. In "port=80"
    // the separator is at 4, so the first four characters are compared. An item without a
    // separator matches no name.
    for (int i = 0; i < Count(); ++i) {
        const QString& s = FItems[i].FString;
        const int p = s.indexOf(FNameValueSeparator);
        if (p >= 0 && CompareStrings(s.left(p), Name) == 0)
            return i;
    }
    return -1;
}

// Partitions L..R around a pivot, recurses into the left part and loops on the right. Compare must
// give 0 for an item against itself, since the pivot stops both scans in the first pass. The order
// of equal items is not kept: in a list of two equal items they trade places.
void TStringList::QuickSort(int L, int R, const TStringListSortCompare& Compare)
{
    int i;
    do {
        i = L;
        int j = R;
        int p = (L + R) >> 1;
        do {
            while (Compare(*this, i, p) < 0)
                ++i;
            while (Compare(*this, j, p) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    FItems.swapItemsAt(i, j);
                // Compare takes indexes, so p must follow the pivot item when it moves: with p =
                // 1, swapping items 1 and 3 sets p to 3.
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (L < j)
            QuickSort(L, j, Compare);
        L = i;
    } while (i < R);
}

void TStringList::CustomSort(const TStringListSortCompare& Compare)
{
    // A sorted list is left alone, since any order but that of CompareStrings would defeat Find.
    if (!FSorted && Count() > 1)
        QuickSort(0, Count() - 1, Compare);
}

void TStringList::Sort()
{
    if (Count() <= 1)
        return;
    // Works whether or not FSorted is set and leaves that flag alone. Equal texts are kept,
    // whatever FDuplicates says.
    QuickSort(0, Count() - 1, [](TStringList& List, int I1, int I2) {
        return List.CompareStrings(List.FItems[I1].FString, List.FItems[I2].FString);
    });
}

void TStringList::SetSorted(bool Value)
{
    if (FSorted == Value)
        return;
    // Sorting comes first, so FSorted stays false if a comparison throws.
    if (Value)
        Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value)
{
    if (FCaseSensitive == Value)
        return;
    // Set before sorting, because CompareStrings reads it.
    FCaseSensitive = Value;
    if (FSorted)
        Sort();
}

QString TStringList::Names(int Index) const
{
    const QString s = Strings(Index);
    const int p = s.indexOf(FNameValueSeparator);
    return p >= 0 ? s.left(p) : QString();
}

QString TStringList::Values(const QString& Name) const
{
    const int i = IndexOfName(Name);
    // A missing name and an item with nothing after its separator both give an empty text.
    return i >= 0 ? ValueFromIndex(i) : QString();
}

void TStringList::SetValues(const QString& Name, const QString& Value)
{
    const int i = IndexOfName(Name);
    if (!Value.isEmpty()) {
        const QString item = Name + FNameValueSeparator + Value;
        if (i < 0)
            Add(item);
        else if (FSorted) {
            // The item keeps its place only while it sorts the same; re-add it otherwise.
            TObject* obj = FItems[i].FObject;
            // Delete would free an owned object here, although it is about to be attached again.
            FItems.removeAt(i);
            AddObject(item, obj);
        } else
            FItems[i].FString = item;
    } else if (i >= 0)
        Delete(i);
}

QString TStringList::ValueFromIndex(int Index) const
{
    const QString s = Strings(Index);
    // The first separator counts, so "a=b=c" gives "b=c".
    const int p = s.indexOf(FNameValueSeparator);
    return p >= 0 ? s.mid(p + 1) : QString();
}

void TStringList::SetValueFromIndex(int Index, const QString& Value)
{
    if (!Value.isEmpty()) {
        // Names throws on a bad Index, which covers the direct FItems accesses that follow.
        const QString item = Names(Index) + FNameValueSeparator + Value;
        if (FSorted) {
            TObject* obj = FItems[Index].FObject;
            FItems.removeAt(Index);
            AddObject(item, obj);
        } else
            FItems[Index].FString = item;
    } else
        Delete(Index);
}

QString TStringList::DelimitedWith(QChar Delim, QChar Quote, bool Strict) const
{
    // A single empty item would otherwise give the same text as an empty list; the pair of quotes
    // keeps the two apart when read back.
    if (Count() == 1 && FItems[0].FString.isEmpty())
        return QString(Quote) + Quote;
    QString out;
    for (int i = 0; i < Count(); ++i) {
        const QString& s = FItems[i].FString;
        bool quote = false;
        for (QChar c : s) {
            if (c == Delim || c == Quote || (!Strict && c.unicode() >= 1 && c.unicode() <= 32)) {
                quote = true;
                break;
            }
        }
        if (i > 0)
            out += Delim;
        if (quote) {
            QString q = s;
            // Doubling lets the reader tell an inner quote from the closing one: a"b becomes
            // "a""b".
            q.replace(Quote, QString(Quote) + Quote);
            out += Quote + q + Quote;
        } else
            out += s;
    }
    return out;
}

// When not strict, blanks separate items just as the delimiter does: a b,"c,d" gives the three
// items a, b and c,d.
void TStringList::SetDelimitedWith(const QString& Value, QChar Delim, QChar Quote, bool Strict)
{
    Clear();
    const int n = Value.size();
    auto isBlank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; };
    int p = 0;
    if (!Strict)
        while (p < n && isBlank(Value[p]))
            ++p;
    while (p < n) {
        QString item;
        if (Value[p] == Quote) {
            ++p;
            while (p < n) {
                if (Value[p] == Quote) {
                    // Two quotes in a row are one literal quote, a single one closes the item.
                    // Without a closing quote the item runs to the end of the text.
                    if (p + 1 < n && Value[p + 1] == Quote) {
                        item += Quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += Value[p++];
            }
        } else {
            const int start = p;
            while (p < n && Value[p] != Delim && (Strict || !isBlank(Value[p])))
                ++p;
            item = Value.mid(start, p - start);
        }
        Add(item);
        if (!Strict)
            while (p < n && isBlank(Value[p]))
                ++p;
        if (p < n && Value[p] == Delim) {
            // Remembered because skipping blanks moves p. When not strict, "a," gives a and an
            // empty item, but "a, " with a blank after the comma gives only a.
            const int delimAt = p;
            ++p;
            if (!Strict)
                while (p < n && isBlank(Value[p]))
                    ++p;
            // A delimiter at the very end still separates an empty last item.
            if (p >= n && delimAt == n - 1)
                Add(QString());
        }
    }
}

QString TStringList::DelimitedText() const { return DelimitedWith(FDelimiter, FQuoteChar, FStrictDelimiter); }

void TStringList::SetDelimitedText(const QString& Value)
{
    SetDelimitedWith(Value, FDelimiter, FQuoteChar, FStrictDelimiter);
}

QString TStringList::CommaText() const { return DelimitedWith(QLatin1Char(','), QLatin1Char('"'), false); }

void TStringList::SetCommaText(const QString& Value)
{
    SetDelimitedWith(Value, QLatin1Char(','), QLatin1Char('"'), false);
}

QString TStringList::Text() const
{
    QString out;
    for (const TItem& item : FItems)
        out += item.FString + FLineBreak;
    return out;
}

void TStringList::SetText(const QString& Value)
{
    Clear();
    const int n = Value.size();
    int p = 0;
    while (p < n) {
        const int start = p;
        while (p < n && Value[p] != QLatin1Char('\r') && Value[p] != QLatin1Char('\n'))
            ++p;
        Add(Value.mid(start, p - start));
        // CR and LF are tested in turn, so CR LF is one break and LF CR is two. A break at the
        // very end adds no empty item, which matches Text putting a break after the last item too.
        if (p < n && Value[p] == QLatin1Char('\r'))
            ++p;
        if (p < n && Value[p] == QLatin1Char('\n'))
            ++p;
    }
}

QStringList TStringList::ToStringList() const
{
    QStringList out;
    out.reserve(Count());
    for (const TItem& item : FItems)
        out << item.FString;
    return out;
}
