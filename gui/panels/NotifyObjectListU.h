#pragma once
// A plain list of object pointers that tells a listener about every change. It never owns its
// items: removing one never frees it. The listener runs after the change; null items are kept
// like any other but never reported.

#include "QxCommon/SystemU.h"

#include <QString>

#include <functional>
#include <vector>

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

template <class T>
class TObjectListOf {
public:
    using TListNotifyEvent =
        std::function<void(TObjectListOf* Sender, T* AnObject, TListNotification Action)>;

    TListNotifyEvent OnChange;

    int Count() const { return int(FItems.size()); }
    T* Items(int Index) const { return FItems[Check(Index)]; }
    T* Objects(int Index) const { return Items(Index); }
    int IndexOf(const T* Item) const
    {
        for (int I = 0; I < Count(); ++I)
            if (FItems[I] == Item)
                return I;
        return -1;
    }

    int Add(T* Item)
    {
        FItems.push_back(Item);
        Notify(Item, lnAdded);
        return Count() - 1;
    }
    void Insert(int Index, T* Item)
    {
        if (Index != Count())
            Check(Index);
        FItems.insert(FItems.begin() + Index, Item);
        Notify(Item, lnAdded);
    }
    void Delete(int Index)
    {
        T* Item = FItems[Check(Index)];
        FItems.erase(FItems.begin() + Index);
        Notify(Item, lnDeleted);
    }
    // The index the item had, -1 when it was not listed.
    int Remove(T* Item)
    {
        const int I = IndexOf(Item);
        if (I >= 0)
            Delete(I);
        return I;
    }
    // Takes the item out and reports it extracted; nullptr when it was not listed.
    T* Extract(T* Item)
    {
        const int I = IndexOf(Item);
        if (I < 0)
            return nullptr;
        FItems.erase(FItems.begin() + I);
        Notify(Item, lnExtracted);
        return Item;
    }
    // Replacing an item with itself says nothing; with another, the old one is deleted and the
    // new one added.
    void Put(int Index, T* Item)
    {
        T* Old = FItems[Check(Index)];
        if (Old == Item)
            return;
        FItems[Index] = Item;
        Notify(Old, lnDeleted);
        Notify(Item, lnAdded);
    }
    void SetObject(int Index, T* Item) { Put(Index, Item); }
    // Deletions are reported from the last item to the first.
    void Clear()
    {
        while (!FItems.empty()) {
            T* Item = FItems.back();
            FItems.pop_back();
            Notify(Item, lnDeleted);
        }
    }

private:
    int Check(int Index) const
    {
        if (Index < 0 || Index >= Count())
            throw Exception(QStringLiteral("List index out of bounds (%1)").arg(Index));
        return Index;
    }
    void Notify(T* Item, TListNotification Action)
    {
        if (Item && OnChange)
            OnChange(this, Item, Action);
    }

    std::vector<T*> FItems;
};

using TObjectList = TObjectListOf<TObject>;
