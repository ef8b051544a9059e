/*
 * Implements a list whose entries pair a text with an optional object, usable both as a string
 * list and as a collection of objects with a save status. The text of an entry with an object is
 * computed from that object at each read, by the current show mode; the stored text counts only
 * for entries without one. Sorting, binary search and duplicate checks work on these computed
 * texts, so a change of show mode sorts a sorted list again. Removed entries are reported to
 * ObjectLeaving, and many of the changing methods also tell the owner. Saving collects calls in a
 * batch, executes it and hands the results back to the objects in call order.
 */
#include "QxCommon/QxObjectListU.h"

#include "QxCommon/ENConnU.h"
#include "QxCommon/SortedFindU.h"
#include "QxCommon/SysUtilsU.h"

#include <algorithm>

TQxObjectList::TQxObjectList() = default;

TQxObjectList::~TQxObjectList()
{
    // Frees from the last entry to the first, and only for an owning list. Unlike Clear, neither
    // ObjectLeaving nor the owner hears of it.
    if (FOwnsObjects) {
        for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
            delete it->FObject;
    }
}

// --- construction --------------------------------------------------------------------------

std::unique_ptr<TQxObjectList> TQxObjectList::CreateCopy(TQxObjectList& Template)
{
    // The mode, duplicate rule and sort flag must be in place before the entries arrive, because
    // AddObject places each entry by them. With equal show modes AddStrings also has no need to
    // switch and re-sort Template.
    auto list = std::make_unique<TQxObjectList>();
    list->FShowMode = Template.FShowMode;
    list->FDuplicates = Template.FDuplicates;
    list->FSorted = Template.FSorted;
    list->AddStrings(Template);
    return list;
}

std::unique_ptr<TQxObjectList> TQxObjectList::CreateUnion(TQxObjectList& List1, TQxObjectList& List2)
{
    // While List2 is merged the copy is sorted by DB name and ignores duplicates, so an object
    // whose DB name is already present is dropped, even if it is a different object. The search
    // ignores case: "abc" in List2 is left out when List1 has "ABC". The final switch to smDisplay
    // sorts the result by display text.
    auto list = CreateCopy(List1);
    list->SetShowMode(smDB);
    list->SetSorted(true);
    list->FDuplicates = dupIgnore;
    for (int i = 0; i < List2.Count(); ++i)
        list->Add(List2.Objects(i));
    list->SetShowMode(smDisplay);
    return list;
}

std::unique_ptr<TQxObjectList> TQxObjectList::CreateIntersect(const TQxObjectList& List1,
                                                              const TQxObjectList& List2)
{
    auto list = std::make_unique<TQxObjectList>();
    for (int i = 0; i < List1.Count(); ++i) {
        TQxObject* obj = List1.Objects(i);
        if (List2.Contains(obj))
            list->Add(obj);
    }
    return list;
}

std::unique_ptr<TQxObjectList> TQxObjectList::CreateIntersect(const TQxObjectList& List1,
                                                              const TQxObjectList& List2,
                                                              std::unique_ptr<TQxObjectList>& Rest1,
                                                              std::unique_ptr<TQxObjectList>& Rest2)
{
    // Splits two lists into common objects and two remainders, comparing pointers. Each match uses
    // up one entry on both sides. With List1 = A, B, C and List2 = C, A the result is C, A
    // (List1's order reversed), Rest1 keeps B and Rest2 ends up empty.
    auto list = std::make_unique<TQxObjectList>();
    Rest1 = std::make_unique<TQxObjectList>();
    Rest1->Assign(List1);
    Rest2 = std::make_unique<TQxObjectList>();
    Rest2->Assign(List2);
    // Compared with what is left of List2 (not List2 itself), so that an entry taken out of Rest2
    // never shifts the comparison onto the wrong entry when the two lists are not in one order.
    for (int i = List1.Count() - 1; i >= 0; --i) {
        TQxObject* obj = List1.Objects(i);
        for (int j = Rest2->Count() - 1; j >= 0; --j) {
            if (obj == Rest2->Objects(j)) {
                list->Add(obj);
                // Index i fits Rest1 as well as List1, because the loop runs backwards and has so
                // far erased only higher positions. Erasing in FItems directly bypasses Delete, so
                // no object is freed or reported as leaving.
                Rest1->FItems.erase(Rest1->FItems.begin() + i);
                Rest2->FItems.erase(Rest2->FItems.begin() + j);
                break;
            }
        }
    }
    return list;
}

void TQxObjectList::FreeAll(TQxObjectList* List)
{
    // Frees the objects whether or not the list owns them, then the list itself. Each object may
    // be listed only once, since every entry is deleted.
    if (!List)
        return;
    for (int i = List->Count() - 1; i >= 0; --i) {
        delete List->FItems[static_cast<std::size_t>(i)].FObject;
        // An owning list deletes its entries' objects again in its destructor; the cleared pointer
        // turns that into a harmless delete of nullptr.
        List->FItems[static_cast<std::size_t>(i)].FObject = nullptr;
    }
    delete List;
}

void TQxObjectList::FreeAll(std::unique_ptr<TQxObjectList>& List)
{
    // Releasing first leaves the caller's pointer empty and makes the other overload the one place
    // that deletes the list.
    FreeAll(List.release());
}

// --- the string-list side ------------------------------------------------------------------

void TQxObjectList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

// Object must not be null; callers test for that first. Everything other than smGui and smDB
// yields the display text.
QString TQxObjectList::KeyOf(const TQxObject* Object, TShowMode Mode) const
{
    switch (Mode) {
    case smGui:
        return Object->GuiName();
    case smDB:
        return Object->DBName();
    case smDisplay:
        break;
    }
    return Object->DisplayText();
}

QString TQxObjectList::Get(int Index) const
{
    CheckIndex(Index);
    const TItem& item = FItems[static_cast<std::size_t>(Index)];
    // Since the text comes from the object, renaming an object changes what its entry shows
    // without moving the entry. A sorted list then needs Sort() before binary searches can be
    // relied on again; SetSorted(true) does nothing when the flag is already set.
    return item.FObject ? KeyOf(item.FObject, FShowMode) : item.FString;
}

TQxObject* TQxObjectList::Objects(int Index) const
{
    CheckIndex(Index);
    return FItems[static_cast<std::size_t>(Index)].FObject;
}

void TQxObjectList::SetObjects(int Index, TQxObject* Object)
{
    // The replaced object is reported as leaving but not freed, not even by an owning list, so the
    // caller must take care of it. Putting the same object back reports nothing. PutQxObject does
    // the same and also tells the owner.
    CheckIndex(Index);
    TQxObject*& slot = FItems[static_cast<std::size_t>(Index)].FObject;
    if (slot && slot != Object)
        ObjectLeaving(slot);
    slot = Object;
}

void TQxObjectList::PutQxObject(int Index, TQxObject* Value)
{
    SetObjects(Index, Value);
    TellOwner();
}

void TQxObjectList::TellOwner()
{
    if (FOwner)
        FOwner->SetChildChanged(nullptr);
}

int TQxObjectList::AddObject(const QString& S, TQxObject* Object)
{
    // An unsorted list appends and accepts duplicates whatever FDuplicates says. In a sorted list
    // Find sets index to the insertion place, or to the match. Under dupIgnore the returned index
    // belongs to the entry already there, and Object has not been added.
    int index = Count();
    if (FSorted) {
        if (Find(S, index)) {
            if (FDuplicates == dupIgnore)
                return index;
            if (FDuplicates == dupError)
                throw EStringListError(QStringLiteral("String list does not allow duplicates"));
        }
    }
    FItems.insert(FItems.begin() + index, TItem{S, Object});
    return index;
}

void TQxObjectList::InsertObject(int Index, const QString& S, TQxObject* Object)
{
    // A position chosen by the caller could break the order the binary search depends on. Index
    // may equal Count(), which appends; CheckIndex would refuse that value.
    if (FSorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    if (Index < 0 || Index > Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    FItems.insert(FItems.begin() + Index, TItem{S, Object});
}

void TQxObjectList::Delete(int Index)
{
    CheckIndex(Index);
    // The entry is erased before ObjectLeaving runs, and the object is freed last, so it still
    // exists while its leaving is reported. The owner is not told here; Remove does that for its
    // callers.
    TQxObject* obj = FItems[static_cast<std::size_t>(Index)].FObject;
    FItems.erase(FItems.begin() + Index);
    if (obj)
        ObjectLeaving(obj);
    if (FOwnsObjects)
        delete obj;
}

void TQxObjectList::Clear()
{
    // Swapping the entries out first means the list is already empty when ObjectLeaving runs. All
    // objects are reported before the first one is freed, and freeing goes from last to first.
    std::vector<TItem> items;
    items.swap(FItems);
    for (const TItem& item : items)
        if (item.FObject)
            ObjectLeaving(item.FObject);
    if (FOwnsObjects) {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            delete it->FObject;
    }
}

void TQxObjectList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FItems[static_cast<std::size_t>(Index1)], FItems[static_cast<std::size_t>(Index2)]);
}

void TQxObjectList::Assign(const TQxObjectList& Source)
{
    // Without this test Clear would empty the source before it is copied.
    if (&Source == this)
        return;
    Clear();
    FItems.reserve(Source.FItems.size());
    // Texts are read in Source's show mode, but this list keeps its own FShowMode, so entries with
    // an object may show a different text here. Only the texts of entries without an object are
    // certain to read the same.
    for (int i = 0; i < Source.Count(); ++i)
        FItems.push_back(TItem{Source.Get(i), Source.Objects(i)});
    FSorted = Source.FSorted;
    FDuplicates = Source.FDuplicates;
    FCaseSensitive = Source.FCaseSensitive;
}

void TQxObjectList::AddStrings(TQxObjectList& Strings)
{
    // A sorted source in another show mode is switched to this list's mode for the reading, so
    // that texts and order fit this list. Setting the mode back sorts the source once more; this
    // is why Strings is not const.
    const TShowMode theirs = Strings.FShowMode;
    const bool switchMode = &Strings != this && theirs != FShowMode && Strings.FSorted;
    if (switchMode)
        Strings.SetShowMode(FShowMode);
    // Snapshot first: adding to a list from itself must not see its own additions.
    std::vector<TItem> items;
    for (int i = 0; i < Strings.Count(); ++i)
        items.push_back(TItem{Strings.Get(i), Strings.Objects(i)});
    if (switchMode)
        Strings.SetShowMode(theirs);
    for (const TItem& item : items)
        AddObject(item.FString, item.FObject);
    TellOwner();
}

void TQxObjectList::AddStrings(const TStringList& Strings)
{
    // An object that is not a TQxObject fails the cast and becomes nullptr; its entry then keeps
    // only the text.
    for (int i = 0; i < Strings.Count(); ++i)
        AddObject(Strings.Strings(i), dynamic_cast<TQxObject*>(Strings.Objects(i)));
    TellOwner();
}

int TQxObjectList::CompareKeys(const QString& S1, const QString& S2) const
{
    return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

int TQxObjectList::IndexOf(const QString& S) const
{
    // A sorted list is searched by Find, which ignores case whatever FCaseSensitive says. Only the
    // linear search of an unsorted list follows that flag, and it returns the first match.
    if (FSorted) {
        int index = -1;
        return Find(S, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareKeys(Get(i), S) == 0)
            return i;
    return -1;
}

int TQxObjectList::IndexOfObject(const TQxObject* Object) const
{
    // Passing nullptr finds the first entry without an object, so Remove(nullptr) takes out such
    // an entry.
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<std::size_t>(i)].FObject == Object)
            return i;
    return -1;
}

bool TQxObjectList::Find(const QString& S, int& Index) const
{
    // Requires entries ordered by AnsiCompareText, the same comparison Sort uses; changing one
    // without the other breaks the search. AddObject uses the resulting Index as the insertion
    // place when nothing matches.
    return SortedListFind(Count(), FDuplicates != dupAccept,
                          [&](int I) { return AnsiCompareText(Get(I), S); }, Index);
}

void TQxObjectList::Sort()
{
    // Each text is computed once and travels with its entry, instead of being asked from the
    // object at every comparison. The sort is stable, so entries with equal texts keep their
    // relative order. FSorted is left as it is.
    std::vector<std::pair<QString, TItem>> keyed;
    keyed.reserve(FItems.size());
    for (int i = 0; i < Count(); ++i)
        keyed.emplace_back(Get(i), FItems[static_cast<std::size_t>(i)]);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return AnsiCompareText(a.first, b.first) < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        FItems[i] = keyed[i].second;
}

void TQxObjectList::SetSorted(bool Value)
{
    if (Value == FSorted)
        return;
    // The entries are put in order before the flag announces it. Switching the flag off leaves the
    // current order in place.
    if (Value)
        Sort();
    FSorted = Value;
}

QStringList TQxObjectList::ToStringList() const
{
    QStringList out;
    out.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        out << Get(i);
    return out;
}

// --- the object side -----------------------------------------------------------------------

void TQxObjectList::SetShowMode(TShowMode Value)
{
    // The new mode gives other texts, so a sorted list must be ordered anew or Find would search
    // by keys the order does not follow.
    FShowMode = Value;
    if (FSorted)
        Sort();
}

int TQxObjectList::Add(TQxObject* QxObject)
{
    bool ok = false;
    return Add(QxObject, ok);
}

int TQxObjectList::Add(TQxObject* QxObject, bool& OK)
{
    const QString key = QxObject ? KeyOf(QxObject, FShowMode) : QString();
    // A duplicate is turned away here with OK = false and the index of the existing entry, under
    // dupError too, so AddObject's exception is not raised for it. The refused object stays with
    // the caller, and the owner is not told.
    if (FSorted && FDuplicates != dupAccept) {
        const int present = IndexOf(key);
        if (present >= 0) {
            OK = false;
            return present;
        }
    }
    const int index = AddObject(key, QxObject);
    OK = true;
    TellOwner();
    return index;
}

bool TQxObjectList::Remove(TQxObject* QxObject)
{
    const int index = IndexOfObject(QxObject);
    if (index < 0)
        return false;
    Delete(index);
    TellOwner();
    return true;
}

void TQxObjectList::Delete(TQxObject* QxObject)
{
    // The object is freed exactly once: by the list when it was found in an owning list, otherwise
    // here. An object that is not in the list is freed as well.
    const bool freedByList = Remove(QxObject) && FOwnsObjects;
    if (!freedByList)
        delete QxObject;
}

TQxObject* TQxObjectList::Extract(const QString& Text)
{
    const int index = IndexOf(Text);
    return index < 0 ? nullptr : ExtractByIndex(index);
}

TQxObject* TQxObjectList::ExtractByIndex(int Index)
{
    // The object passes to the caller and is not freed, even if the list owns its objects. The
    // result is also nullptr when the entry had no object.
    CheckIndex(Index);
    TQxObject* obj = FItems[static_cast<std::size_t>(Index)].FObject;
    FItems.erase(FItems.begin() + Index);
    if (obj)
        ObjectLeaving(obj);
    TellOwner();
    return obj;
}

TQxObject* TQxObjectList::ExtractByDBName(const QString& DBName)
{
    const int index = IndexOfDBName(DBName);
    return index < 0 ? nullptr : ExtractByIndex(index);
}

namespace {
bool Matches(const TQxObject* Obj, SaveStatus Status)
{
    if (!Obj)
        return false;
    switch (Status) {
    case ssSaved:
        return Obj->IsSaved();
    case ssNew:
        return Obj->IsNew();
    case ssDeleted:
        return Obj->IsDeleted();
    case ssGone:
        return Obj->IsGone();
    // Both changed states are answered by IsChanged, so asking for either removes the same
    // entries.
    case ssChildChanged:
    case ssSelfChanged:
        return Obj->IsChanged();
    }
    return false;
}
} // namespace

void TQxObjectList::Remove(SaveStatus Status, bool DoFree)
{
    // Runs backwards because Delete moves later entries down. With DoFree the entry is emptied
    // before the object is deleted, so Delete(i) finds nothing to report or free again. Without
    // DoFree an owning list still frees the object through Delete.
    for (int i = Count() - 1; i >= 0; --i) {
        TQxObject* obj = Objects(i);
        if (!Matches(obj, Status))
            continue;
        if (DoFree) {
            PutQxObject(i, nullptr);
            delete obj;
        }
        Delete(i);
    }
}

// An owning list would free the object a second time when the entry goes, so the entry is
// emptied before it is deleted.
void TQxObjectList::RemoveDeleted(bool DoFree)
{
    for (int i = Count() - 1; i >= 0; --i) {
        TQxObject* obj = Objects(i);
        if (!obj || !obj->IsDeleted())
            continue;
        if (DoFree) {
            delete obj;
            SetObjects(i, nullptr);
        }
        Delete(i);
    }
}

void TQxObjectList::RemoveNew(bool DoFree)
{
    for (int i = Count() - 1; i >= 0; --i) {
        TQxObject* obj = Objects(i);
        if (!obj || !obj->IsNew())
            continue;
        if (DoFree) {
            delete obj;
            SetObjects(i, nullptr);
        }
        Delete(i);
    }
}

void TQxObjectList::Subtract(const TQxObjectList& ObjectsToRemove)
{
    // A copy: subtracting a list from itself must still visit every object.
    std::vector<TQxObject*> objs;
    for (int i = 0; i < ObjectsToRemove.Count(); ++i)
        objs.push_back(ObjectsToRemove.Objects(i));
    // Each listed object takes out one entry at most: A, A, B minus A leaves A, B. Remove tells
    // the owner for every entry that goes, and an owning list frees the object.
    for (TQxObject* obj : objs)
        Remove(obj);
}

void TQxObjectList::Intersect(const TQxObjectList& List2)
{
    // Goes through Delete, so an owning list frees what it drops, and the owner is not told.
    for (int i = Count() - 1; i >= 0; --i)
        if (!List2.Contains(Objects(i)))
            Delete(i);
}

void TQxObjectList::FreeObjects()
{
    if (FItems.empty())
        return;
    // Frees the objects even if the list does not own them. The owner is told once, before
    // anything is freed, and not at all for an empty list. Each pointer is cleared right after its
    // delete, so the entries still present during the loop never hold a freed object.
    TellOwner();
    for (int i = Count() - 1; i >= 0; --i) {
        if (TQxObject* obj = FItems[static_cast<std::size_t>(i)].FObject)
            ObjectLeaving(obj);
        delete FItems[static_cast<std::size_t>(i)].FObject;
        FItems[static_cast<std::size_t>(i)].FObject = nullptr;
    }
    FItems.clear();
}

void TQxObjectList::SetAllNew()
{
    for (TQxObject* obj : *this)
        if (obj)
            obj->SetNew();
}

void TQxObjectList::SetAllSaved()
{
    for (TQxObject* obj : *this)
        if (obj)
            obj->SetSaved();
}

void TQxObjectList::SetAllOwner(TQxObject* NewOwner)
{
    for (TQxObject* obj : *this)
        if (obj)
            obj->SetOwner(NewOwner);
}

// --- look-ups ------------------------------------------------------------------------------

TQxObject* TQxObjectList::GetByGuiName(const QString& GuiName) const
{
    for (TQxObject* obj : *this)
        if (obj && obj->GuiName() == GuiName)
            return obj;
    return nullptr;
}

TQxObject* TQxObjectList::GetByDBName(const QString& DBName) const
{
    for (TQxObject* obj : *this)
        if (obj && obj->DBName() == DBName)
            return obj;
    return nullptr;
}

TQxObject* TQxObjectList::GetByDBName(const QString& DBName, int& Index) const
{
    // Takes the last match, while the overload without Index returns the first. With the same DB
    // name at 0 and 2, this one gives the object at 2 and the other the one at 0.
    Index = IndexOfDBName(DBName);
    return Index < 0 ? nullptr : Objects(Index);
}

TQxObject* TQxObjectList::GetByDisplayText(const QString& DisplayText) const
{
    for (TQxObject* obj : *this)
        if (obj && obj->DisplayText() == DisplayText)
            return obj;
    return nullptr;
}

namespace {

// The index of an object other than Skip whose Key is Text: the first such from the front, or
// with FromEnd the last one.
template <typename TKey>
int FindKey(const TQxObjectList& List, const QString& Text, const TQxObject* Skip, bool FromEnd,
            TKey Key)
{
    const int n = List.Count();
    for (int k = 0; k < n; ++k) {
        // With n = 4 and FromEnd, k = 0, 1, 2, 3 visits the indexes 3, 2, 1, 0.
        const int i = FromEnd ? n - 1 - k : k;
        const TQxObject* obj = List.Objects(i);
        if (obj && obj != Skip && Key(*obj) == Text)
            return i;
    }
    return -1;
}

const QString& GuiNameOf(const TQxObject& Obj) { return Obj.GuiName(); }
const QString& DBNameOf(const TQxObject& Obj) { return Obj.DBName(); }
QString ValueOf(const TQxObject& Obj) { return Obj.Value(); }

} // namespace

int TQxObjectList::IndexOf(const QString& GuiName, const TQxObject* Skip) const
{
    // Compares GUI names exactly, case included, whatever the show mode; IndexOf with a text alone
    // compares the texts the list currently shows.
    return FindKey(*this, GuiName, Skip, false, GuiNameOf);
}

// Without an object to skip the DB-name and value searches find the last match, with one the
// first other match.
int TQxObjectList::IndexOfDBName(const QString& DBName) const
{
    return FindKey(*this, DBName, nullptr, true, DBNameOf);
}

int TQxObjectList::IndexOfDBName(const QString& DBName, const TQxObject* Skip) const
{
    // With one DB name at 0, 2 and 3, a null Skip gives 3, while skipping the object at 0 gives 2.
    return FindKey(*this, DBName, Skip, !Skip, DBNameOf);
}

int TQxObjectList::IndexOfValue(const QString& Value) const
{
    return FindKey(*this, Value, nullptr, true, ValueOf);
}

int TQxObjectList::IndexOfValue(const QString& Value, const TQxObject* Skip) const
{
    return FindKey(*this, Value, Skip, !Skip, ValueOf);
}

bool TQxObjectList::UniqueDBName(const TQxObject* Skip, const QString& AName) const
{
    // An empty AName together with Skip asks whether Skip's own present name is used by another
    // object.
    const QString name = AName.isEmpty() && Skip ? Skip->DBName() : AName;
    for (const TQxObject* obj : *this)
        if (obj && obj != Skip && obj->DBName() == name)
            return false;
    return true;
}

bool TQxObjectList::UniqueGuiName(const TQxObject* Skip, const QString& AName) const
{
    const QString name = AName.isEmpty() && Skip ? Skip->GuiName() : AName;
    for (const TQxObject* obj : *this)
        if (obj && obj != Skip && obj->GuiName() == name)
            return false;
    return true;
}

bool TQxObjectList::IsSubSet(const TQxObjectList& List) const
{
    // Tests whether List is contained in this list, by DB name and not by object. The count test
    // comes first, so a List that repeats names can fail although each name is present: A, A is
    // not a subset of A. An entry without an object in List also gives false.
    if (List.Count() > Count())
        return false;
    for (const TQxObject* obj : List)
        if (!obj || IndexOfDBName(obj->DBName()) < 0)
            return false;
    return true;
}

bool TQxObjectList::Overlaps(const TQxObjectList& List) const
{
    if (IsEmpty() || List.IsEmpty())
        return false;
    for (const TQxObject* obj : *this)
        if (List.Contains(obj))
            return true;
    return false;
}

bool TQxObjectList::SameDBNamesAs(const TQxObjectList* List) const
{
    if (!List || List->Count() != Count())
        return false;
    // Looking up one way is enough when the counts are equal and the DB names in this list are
    // distinct.
    for (const TQxObject* obj : *this)
        if (!obj || List->IndexOfDBName(obj->DBName()) < 0)
            return false;
    return true;
}

bool TQxObjectList::HasChanged() const
{
    return std::any_of(begin(), end(), [](const TQxObject* o) { return o && o->IsChanged(); });
}

bool TQxObjectList::HasDeleted() const
{
    return std::any_of(begin(), end(), [](const TQxObject* o) { return o && o->IsDeleted(); });
}

bool TQxObjectList::HasNew() const
{
    return std::any_of(begin(), end(), [](const TQxObject* o) { return o && o->IsNew(); });
}

bool TQxObjectList::HasNonDeleted() const
{
    return std::any_of(begin(), end(), [](const TQxObject* o) { return o && !o->IsDeleted(); });
}

bool TQxObjectList::IsSaved() const
{
    // Entries without an object count as saved, so an empty list is saved too.
    return std::all_of(begin(), end(), [](const TQxObject* o) { return !o || o->IsSaved(); });
}

int TQxObjectList::UnsavedCount() const
{
    return static_cast<int>(
        std::count_if(begin(), end(), [](const TQxObject* o) { return o && !o->IsSaved(); }));
}

// --- texts ---------------------------------------------------------------------------------

QString TQxObjectList::Values(const QString& Separator) const
{
    QStringList values;
    // An entry without an object still takes its place between the separators, so positions in the
    // text match the entries.
    for (const TQxObject* obj : *this)
        values << TQxObject::ValueOrEmpty(obj);
    return values.join(Separator);
}

QString TQxObjectList::AsDBString(bool IncludeDeleted) const
{
    QString text;
    for (const TQxObject* obj : *this) {
        if (!obj || (!IncludeDeleted && obj->IsDeleted()))
            continue;
        // Every item brings its own leading "~" and mid(1) cuts off the first: items a and b give
        // "~a~b", then "a~b". Skipped entries thus leave no stray separator, and an empty result
        // stays empty.
        text += QLatin1Char('~') + obj->DBItemString();
    }
    return text.mid(1);
}

QString TQxObjectList::AsDBStringAll() const
{
    return AsDBString(true);
}

void TQxObjectList::AsStrings(TStringList& List, TShowMode Mode) const
{
    List.Clear();
    // Entries without an object add an empty line, so in an unsorted List the line numbers match
    // the entry indexes.
    for (const TQxObject* obj : *this)
        List.Add(obj ? KeyOf(obj, Mode) : QString());
}

std::unique_ptr<TStringList> TQxObjectList::AsStrings(TShowMode Mode) const
{
    auto list = std::make_unique<TStringList>();
    AsStrings(*list, Mode);
    return list;
}

int TQxObjectList::ReplaceValue(const QString& OldValue, const QString& NewValue)
{
    int n = 0;
    for (TQxObject* obj : *this) {
        if (obj && obj->Value() == OldValue) {
            obj->SetValue(NewValue);
            ++n;
        }
    }
    return n;
}

// --- saving --------------------------------------------------------------------------------

void TQxObjectList::SaveAll2DB(bool MarkAsSaved)
{
    for (int i = 0; i < Count(); ++i)
        if (TQxObject* obj = Objects(i))
            obj->SaveToDB(MarkAsSaved);
}

void TQxObjectList::SaveAllDeleted(bool MarkAsSaved)
{
    for (int i = 0; i < Count(); ++i) {
        TQxObject* obj = Objects(i);
        if (obj && obj->IsDeleted())
            obj->SaveToDB(MarkAsSaved);
    }
}

void TQxObjectList::BatchSave(TBatchCallList* Calls)
{
    // Without a batch to join, the list saves itself in a plain batch of its own. SaveAll calls
    // back with a real batch, so this goes only one level deep.
    if (!Calls) {
        SaveAll(false);
        return;
    }
    for (int i = 0; i < Count(); ++i)
        if (TQxObject* obj = Objects(i))
            obj->BatchSave(*Calls);
}

// A transacted save goes out as one transaction: sent as a plain batch, the calls before a
// failed one would be committed while their objects stayed unsaved here, and the next save
// would repeat them.
void TQxObjectList::SaveAll(bool Transacted)
{
    TBatchCallList calls(Transacted);
    BatchSave(&calls);
    calls.Execute(Transacted, QStringLiteral("v1"));
    // A failed transacted batch confirms nothing. A failed plain batch still goes to BatchSaveOK,
    // which confirms just the calls before the failed one.
    if (calls.HasResponse() && (calls.ErrIndex() < 0 || !Transacted)) {
        int index = -1;
        BatchSaveOK(calls, index);
    }
}

void TQxObjectList::BatchSaveOK(TBatchCallList& Calls, int& Index)
{
    int last = Count() - 1;
    // A negative Index asks for the start to be found: the call whose Ref is the first unsaved
    // object. With A saved, B and C unsaved and the calls B, C, first is 1, last is 2 and Index
    // becomes 0. If nothing is unsaved or no call matches, Index stays negative.
    if (Index < 0) {
        int first = -1;
        for (int i = 0; i < Count(); ++i) {
            const TQxObject* obj = Objects(i);
            if (obj && !obj->IsSaved()) {
                first = i;
                break;
            }
        }
        if (first < 0)
            return;
        // Saved objects at the end are passed over when choosing where to stop. Otherwise the loop
        // below would wait for an object with no call in the batch and run on into calls that
        // follow this list's own.
        while (last > first && (!Objects(last) || Objects(last)->IsSaved()))
            --last;
        const TObject* firstObj = Objects(first);
        for (int c = 0; c < Calls.Count(); ++c) {
            if (Calls.Item(c).Ref() == firstObj) {
                Index = c;
                break;
            }
        }
        if (Index < 0)
            return;
    }
    // With 5 calls and ErrIndex 3, only the calls 0 to 2 are confirmed.
    const int limit = Calls.ErrIndex() >= 0 ? Calls.ErrIndex() : Calls.Count();
    const TObject* lastObj = last >= 0 ? Objects(last) : nullptr;
    while (Index < limit) {
        TBatchCall& call = Calls.Item(Index);
        TObject* ref = call.Ref();
        if (auto* obj = dynamic_cast<TQxObject*>(ref))
            obj->BatchSaveOK(call);
        // Counted before the stop test, so that Index is left just behind the last call handled
        // and a caller can carry on from there. Calls whose Ref is not a TQxObject are counted but
        // not confirmed.
        ++Index;
        if (ref == lastObj)
            break;
    }
}
