#pragma once
// The list of business objects every collection uses: a string list whose objects are TQxObjects
// and whose texts are their keys (display text, GUI name or database name, by the show mode).
// The key is read from the object whenever it is needed, so renaming an object never leaves a
// stale key behind; a sorted list searches and sorts by the live keys, ignoring case.
//
// The list does not own its objects unless told so (SetOwnsObjects); FreeObjects / FreeAll free
// them explicitly. An optional owner object becomes child-changed when the membership changes.

#include "QxCommon/ClassesU.h"
#include "QxCommon/QxObjectU.h"
#include "QxCommon/SystemU.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

class TBatchCallList;

enum TShowMode : std::uint8_t { smDisplay, smGui, smDB };

class TQxObjectList : public TObject {
public:
    // Sorted, duplicates accepted, show mode smDisplay, no owner, objects not owned.
    TQxObjectList();
    // Frees the objects only when the list owns them.
    ~TQxObjectList() override;
    TQxObjectList(const TQxObjectList&) = delete;
    TQxObjectList& operator=(const TQxObjectList&) = delete;

    QString ClassName() const override { return QStringLiteral("TQxObjectList"); }

    // The template's show mode, duplicate handling and sortedness, holding the same objects.
    static std::unique_ptr<TQxObjectList> CreateCopy(TQxObjectList& Template);
    // The objects of both, an object whose database name is already present left out.
    static std::unique_ptr<TQxObjectList> CreateUnion(TQxObjectList& List1, TQxObjectList& List2);
    // The objects of List1 (in its order) that List2 holds.
    static std::unique_ptr<TQxObjectList> CreateIntersect(const TQxObjectList& List1,
                                                          const TQxObjectList& List2);
    // As above for two lists in the same order; Rest1 and Rest2 receive what is left of each.
    static std::unique_ptr<TQxObjectList> CreateIntersect(const TQxObjectList& List1,
                                                          const TQxObjectList& List2,
                                                          std::unique_ptr<TQxObjectList>& Rest1,
                                                          std::unique_ptr<TQxObjectList>& Rest2);
    // Frees every object (last to first), then the list; nothing for null.
    static void FreeAll(TQxObjectList* List);
    static void FreeAll(std::unique_ptr<TQxObjectList>& List);

    // --- the string-list side --------------------------------------------------------------

    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    // The entry's key, read from its object now; the stored text for an entry without object.
    QString Strings(int Index) const { return Get(Index); }
    QString operator[](int Index) const { return Get(Index); }
    TQxObject* Objects(int Index) const;
    TQxObject* QxObjects(int Index) const { return Objects(Index); }
    // Replaces the object without telling the owner.
    void SetObjects(int Index, TQxObject* Object);
    // Replaces the object and tells the owner.
    void PutQxObject(int Index, TQxObject* Value);

    // An entry with a plain text and no object.
    int Add(const QString& S) { return AddObject(S, nullptr); }
    int AddObject(const QString& S, TQxObject* Object);
    void InsertObject(int Index, const QString& S, TQxObject* Object);
    // Deletes the entry; frees its object when the list owns its objects. The owner is not told.
    void Delete(int Index);
    void Clear();
    void Exchange(int Index1, int Index2);
    // Copies entries (objects by reference, never owned by the copy), sortedness, duplicate
    // handling and case setting; the show mode stays.
    void Assign(const TQxObjectList& Source);
    void AddStrings(TQxObjectList& Strings);
    void AddStrings(const TStringList& Strings);

    // On a sorted list by binary search over the keys (ignoring case), else linear.
    int IndexOf(const QString& S) const;
    int IndexOfObject(const TQxObject* Object) const;
    bool Find(const QString& S, int& Index) const;
    void Sort();

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value) { FCaseSensitive = Value; }
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }
    QStringList ToStringList() const;

    // Range-for over the objects.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TQxObject*;
        using difference_type = std::ptrdiff_t;
        using pointer = TQxObject* const*;
        using reference = TQxObject*;

        const_iterator() = default;
        const_iterator(const TQxObjectList* List, int Index) : FList(List), FIndex(Index) {}
        TQxObject* operator*() const { return FList->Objects(FIndex); }
        const_iterator& operator++()
        {
            ++FIndex;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++FIndex;
            return before;
        }
        bool operator==(const const_iterator& Other) const { return FIndex == Other.FIndex; }

    private:
        const TQxObjectList* FList = nullptr;
        int FIndex = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, Count()); }

    // --- the object side -------------------------------------------------------------------

    TShowMode ShowMode() const { return FShowMode; }
    void SetShowMode(TShowMode Value);
    TQxObject* Owner() const { return FOwner; }
    void SetOwner(TQxObject* Value) { FOwner = Value; }

    // Adds under the object's key. A sorted list that does not accept duplicates leaves out an
    // object whose key is present (OK false, the present index).
    int Add(TQxObject* QxObject);
    int Add(TQxObject* QxObject, bool& OK);
    bool Remove(TQxObject* QxObject);
    // Removes the object and frees it, exactly once.
    virtual void Delete(TQxObject* QxObject);
    TQxObject* Extract(const QString& Text);
    TQxObject* ExtractByIndex(int Index);
    TQxObject* ExtractByDBName(const QString& DBName);
    // Removes every object with the status (ssChildChanged and ssSelfChanged: every changed one).
    void Remove(SaveStatus Status, bool DoFree);
    void RemoveDeleted(bool DoFree);
    void RemoveNew(bool DoFree);
    void Subtract(const TQxObjectList& ObjectsToRemove);
    void Intersect(const TQxObjectList& List2);
    virtual void FreeObjects();
    void SetAllNew();
    void SetAllSaved();
    void SetAllOwner(TQxObject* NewOwner);

    bool Contains(const TQxObject* QxObject) const { return IndexOfObject(QxObject) >= 0; }
    TQxObject* GetByGuiName(const QString& GuiName) const;
    TQxObject* GetByDBName(const QString& DBName) const;
    TQxObject* GetByDBName(const QString& DBName, int& Index) const;
    TQxObject* GetByDisplayText(const QString& DisplayText) const;
    int IndexOf(const QString& GuiName, const TQxObject* Skip) const;
    int IndexOfDBName(const QString& DBName) const;
    int IndexOfDBName(const QString& DBName, const TQxObject* Skip) const;
    int IndexOfValue(const QString& Value) const;
    int IndexOfValue(const QString& Value, const TQxObject* Skip) const;
    bool UniqueDBName(const TQxObject* Skip, const QString& AName = QString()) const;
    bool UniqueGuiName(const TQxObject* Skip, const QString& AName = QString()) const;
    bool IsSubSet(const TQxObjectList& List) const;
    bool Overlaps(const TQxObjectList& List) const;
    bool SameDBNamesAs(const TQxObjectList* List) const;
    virtual bool HasChanged() const;
    virtual bool HasDeleted() const;
    virtual bool HasNew() const;
    virtual bool HasNonDeleted() const;
    virtual bool IsSaved() const;
    int UnsavedCount() const;

    QString Values(const QString& Separator) const;
    virtual QString AsDBString() const { return AsDBString(true); }
    virtual QString AsDBString(bool IncludeDeleted) const;
    virtual QString AsDBStringAll() const;
    void AsStrings(TStringList& List, TShowMode Mode) const;
    std::unique_ptr<TStringList> AsStrings(TShowMode Mode) const;
    int ReplaceValue(const QString& OldValue, const QString& NewValue);

    virtual void SaveAll2DB(bool MarkAsSaved);
    void SaveAllDeleted(bool MarkAsSaved);
    // Without a batch every object is saved on its own (SaveAll(false)).
    virtual void BatchSave(TBatchCallList* Calls);
    // Saves every object in one batch; a transacted batch is sent as one transaction.
    virtual void SaveAll(bool Transacted);
    // Tells this list's objects that their calls in the executed batch succeeded. Index < 0 finds
    // the list's first call; on return it is on the first call after this list's calls, so lists
    // saved one after another into one batch can be handled in turn with the same variable.
    virtual void BatchSaveOK(TBatchCallList& Calls, int& Index);

protected:
    // The entry's key (see Strings).
    virtual QString Get(int Index) const;
    QString KeyOf(const TQxObject* Object, TShowMode Mode) const;
    void TellOwner();
    // Called for each object that leaves the list (deleted, extracted, cleared, freed or replaced
    // in its entry), before an owning list frees it. Not called while the list is destroyed.
    virtual void ObjectLeaving(TQxObject* Object) { (void)Object; }

private:
    struct TItem {
        QString FString;
        TQxObject* FObject = nullptr;
    };

    void CheckIndex(int Index) const;
    int CompareKeys(const QString& S1, const QString& S2) const;

    std::vector<TItem> FItems;
    bool FSorted = true;
    TDuplicates FDuplicates = dupAccept;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
    TShowMode FShowMode = smDisplay;
    TQxObject* FOwner = nullptr; // not owned
};
