#pragma once
// Machines as tables. A machine definition is a set of named states, each an ordered list of
// keyed rows {matcher, guard, action, next}; a state object is one row list plus the fields its
// constructor was given. A message runs down the current state's rows: the first row whose
// matcher takes the message and whose guard holds (tested when the row is reached, before any
// action of it) runs its action and names the next state, "same" (the object and its fields
// stay) or a state of the definition, made with the arguments the row computes. Every state ends
// in its default rows, so some row always takes a message.
//
// The PBX variants of a machine are patches of a definition (the reference or another variant):
// Derive copies it (the copy's states are objects of their own, with the same names), then rows
// are replaced by key, inserted before or after a key or removed, and states added, dropped or
// taken over from another variant. The base is never changed. Describe lists states and rows
// (a patched row names its variant) for tests and reviews; Check names every row or hook that
// leads to a state the definition lacks, and a variant is checked when it is registered.
//
// The hooks of a variant (initial states, dispatch branches, texts, fallbacks) live next to the
// definition in each machine's own definition type; ordered hooks use TKeyedList, so they patch
// the same way.

#include "agent/telephony/QxFsmU.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace telephony {

// An ordered list of uniquely keyed entries. A patch naming a key that is not there is a fault
// of the variant's definition and throws std::logic_error (variants are derived once, at start).
template <class T>
class TKeyedList {
public:
    struct TEntry {
        QString Key;
        T Value;
    };

    TKeyedList& Add(const QString& Key, T Value)
    {
        if (IndexOf(Key) >= 0)
            Fail(QStringLiteral("duplicate key "), Key);
        FEntries.push_back({Key, std::move(Value)});
        return *this;
    }
    void Replace(const QString& Key, T Value) { FEntries[Need(Key)].Value = std::move(Value); }
    void InsertBefore(const QString& Key, const QString& NewKey, T Value) { Insert(Need(Key), NewKey, std::move(Value)); }
    void InsertAfter(const QString& Key, const QString& NewKey, T Value) { Insert(Need(Key) + 1, NewKey, std::move(Value)); }
    void Remove(const QString& Key) { FEntries.erase(FEntries.begin() + Need(Key)); }

    bool Has(const QString& Key) const { return IndexOf(Key) >= 0; }
    const T* Find(const QString& Key) const
    {
        const int i = IndexOf(Key);
        return i < 0 ? nullptr : &FEntries[std::size_t(i)].Value;
    }
    T* Find(const QString& Key)
    {
        const int i = IndexOf(Key);
        return i < 0 ? nullptr : &FEntries[std::size_t(i)].Value;
    }
    const T& At(const QString& Key) const { return FEntries[Need(Key)].Value; }
    T& At(const QString& Key) { return FEntries[Need(Key)].Value; }
    const std::vector<TEntry>& Entries() const { return FEntries; }
    std::vector<TEntry>& Entries() { return FEntries; }
    QStringList Keys() const
    {
        QStringList keys;
        for (const TEntry& e : FEntries)
            keys << e.Key;
        return keys;
    }

private:
    int IndexOf(const QString& Key) const
    {
        for (std::size_t i = 0; i < FEntries.size(); ++i)
            if (FEntries[i].Key == Key)
                return int(i);
        return -1;
    }
    std::size_t Need(const QString& Key) const
    {
        const int i = IndexOf(Key);
        if (i < 0)
            Fail(QStringLiteral("no key "), Key);
        return std::size_t(i);
    }
    void Insert(std::size_t At, const QString& NewKey, T Value)
    {
        if (IndexOf(NewKey) >= 0)
            Fail(QStringLiteral("duplicate key "), NewKey);
        FEntries.insert(FEntries.begin() + std::ptrdiff_t(At), TEntry{NewKey, std::move(Value)});
    }
    [[noreturn]] static void Fail(const QString& What, const QString& Key)
    {
        throw std::logic_error((What + Key).toStdString());
    }

    std::vector<TEntry> FEntries;
};

// A test with the name it is listed under.
template <class Ctx>
struct TNamedTest {
    QString Name;
    std::function<bool(Ctx&)> Fn; // empty: always
    bool operator()(Ctx& C) const { return !Fn || Fn(C); }
};

// The arguments a new state object is made with (its fields).
using TStateArgs = QVariantHash;

// Where a row leads: "same", one named state, or a choice made when the row runs (Pick gives a
// state name or "same"; Name then lists the choices, such as "SInquiryCallActive|same").
template <class Ctx>
struct TNext {
    QString Name = QStringLiteral("same");
    std::function<TStateArgs(Ctx&)> Args;
    std::function<QString(Ctx&)> Pick;
};

template <class Ctx>
struct TRow {
    TNamedTest<Ctx> Matcher;
    TNamedTest<Ctx> Guard{QStringLiteral("-"), {}};
    std::function<void(Ctx&)> Action;
    TNext<Ctx> Next;
    // The variant that patched the row in (empty for a row of the definition it was derived
    // from); Describe shows it, so a row whose action alone changed still shows in a diff.
    QString PatchedBy = {};
};

template <class Ctx>
struct TStateDef {
    QString Name;
    TKeyedList<TRow<Ctx>> Rows;
};

template <class Ctx>
class TMachineDef {
public:
    using TStatePtr = std::shared_ptr<const TStateDef<Ctx>>;

    QString Name;

    TStateDef<Ctx>& AddState(const QString& StateName)
    {
        auto def = std::make_shared<TStateDef<Ctx>>();
        def->Name = StateName;
        TStateDef<Ctx>& ref = *def;
        FStates.Add(StateName, std::move(def));
        return ref;
    }
    void DropState(const QString& StateName) { FStates.Remove(StateName); }
    // A copy of Other's state, its own object: one telephony variant borrows a state another defines.
    void TakeState(const TMachineDef& Other, const QString& StateName)
    {
        auto copy = std::make_shared<TStateDef<Ctx>>(*Other.FStates.At(StateName));
        if (FStates.Has(StateName))
            FStates.Replace(StateName, std::move(copy));
        else
            FStates.Add(StateName, std::move(copy));
    }
    TStateDef<Ctx>& State(const QString& StateName) { return *FStates.At(StateName); }
    const TStateDef<Ctx>& State(const QString& StateName) const { return *FStates.At(StateName); }
    bool HasState(const QString& StateName) const { return FStates.Has(StateName); }
    QStringList StateNames() const { return FStates.Keys(); }
    // The state's definition as a shared object (a state object keeps it alive).
    TStatePtr StatePtr(const QString& StateName) const { return FStates.At(StateName); }

    // Row patches of one state.
    void ReplaceRow(const QString& S, const QString& Key, TRow<Ctx> Row) { State(S).Rows.Replace(Key, Stamp(std::move(Row))); }
    void InsertRowBefore(const QString& S, const QString& Key, const QString& NewKey, TRow<Ctx> Row)
    {
        State(S).Rows.InsertBefore(Key, NewKey, Stamp(std::move(Row)));
    }
    void InsertRowAfter(const QString& S, const QString& Key, const QString& NewKey, TRow<Ctx> Row)
    {
        State(S).Rows.InsertAfter(Key, NewKey, Stamp(std::move(Row)));
    }
    // Marks a row as this variant's own (rows of a state the variant rebuilds).
    TRow<Ctx> Stamp(TRow<Ctx> Row) const
    {
        if (Row.PatchedBy.isEmpty())
            Row.PatchedBy = Name;
        return Row;
    }
    void RemoveRow(const QString& S, const QString& Key) { State(S).Rows.Remove(Key); }

    // The variant's starting point: a copy whose states are objects of its own.
    TMachineDef Derive(const QString& VariantName) const
    {
        TMachineDef copy;
        copy.Name = VariantName;
        for (const auto& e : FStates.Entries())
            copy.FStates.Add(e.Key, std::make_shared<TStateDef<Ctx>>(*e.Value));
        return copy;
    }

    // The definition's faults: every next state of a row (each choice of a Choose) and every
    // name in Named must be a state of this definition. One line per fault; empty when sound.
    QStringList Check(const QStringList& Named = {}) const
    {
        QStringList faults;
        for (const auto& s : FStates.Entries())
            for (const auto& r : s.Value->Rows.Entries())
                for (const QString& next : r.Value.Next.Name.split(QLatin1Char('|')))
                    if (next != QLatin1StringView("same") && !FStates.Has(next))
                        faults << s.Key + QStringLiteral(" ") + r.Key + QStringLiteral(" -> ") + next;
        for (const QString& name : Named)
            if (!FStates.Has(name))
                faults << QStringLiteral("no state ") + name;
        return faults;
    }

    // One line per state ("SIdle:") and per row ("  key | matcher | guard | next").
    QStringList Describe() const
    {
        QStringList lines;
        for (const auto& s : FStates.Entries()) {
            lines << s.Key + QStringLiteral(":");
            for (const auto& r : s.Value->Rows.Entries())
                lines << QStringLiteral("  %1 | %2 | %3 | %4")
                                 .arg(r.Key, r.Value.Matcher.Name, r.Value.Guard.Name, r.Value.Next.Name)
                             + (r.Value.PatchedBy.isEmpty() ? QString() : QStringLiteral(" | by ") + r.Value.PatchedBy);
        }
        return lines;
    }

private:
    TKeyedList<std::shared_ptr<TStateDef<Ctx>>> FStates;
};

// A state object of a table machine: its definition and its fields. Its class name is the
// state's name.
template <class Ctx>
class TTableState : public TState {
public:
    TTableState(TQxFsm* Owner, typename TMachineDef<Ctx>::TStatePtr Def, TStateArgs Fields = {})
        : TState(Owner), FDef(std::move(Def)), FFields(std::move(Fields))
    {
    }
    QString ClassName() const override { return FDef->Name; }
    const TStateDef<Ctx>& Def() const { return *FDef; }
    const TStateDef<Ctx>* DefId() const { return FDef.get(); }

    QVariant Field(const QString& Name) const { return FFields.value(Name); }
    void SetField(const QString& Name, const QVariant& Value) { FFields.insert(Name, Value); }
    const TStateArgs& Fields() const { return FFields; }

    TState* HandleMessage(std::unique_ptr<TAsyncMsg> Msg) override { return Ctx::HandleAsync(*this, std::move(Msg)); }
    TState* HandleSyncMsg(TSyncMsg& Msg) override { return Ctx::HandleSync(*this, Msg); }

private:
    typename TMachineDef<Ctx>::TStatePtr FDef;
    TStateArgs FFields;
};

// Runs C through the rows of State; the next state (State itself for "same"). MakeState makes a
// state of the machine's definition by name with arguments. C.RowKey is set to the row taken
// (empty when none took the message).
template <class Ctx, class TMake>
TState* RunRows(TTableState<Ctx>& State, Ctx& C, const TMake& MakeState)
{
    for (const auto& e : State.Def().Rows.Entries()) {
        const TRow<Ctx>& row = e.Value;
        if (!row.Matcher(C) || !row.Guard(C))
            continue;
        C.RowKey = e.Key;
        // The next state's arguments and choice are read from the message before the action
        // passes it on.
        const TStateArgs args = row.Next.Args ? row.Next.Args(C) : TStateArgs{};
        const QString next = row.Next.Pick ? row.Next.Pick(C) : row.Next.Name;
        if (row.Action)
            row.Action(C);
        if (next == QLatin1StringView("same"))
            return &State;
        return MakeState(next, args);
    }
    C.RowKey.clear();
    return &State;
}

// Row-building shorthands.
template <class Ctx>
TNext<Ctx> Same()
{
    return TNext<Ctx>{};
}
template <class Ctx>
TNext<Ctx> To(const QString& StateName, std::function<TStateArgs(Ctx&)> Args = {})
{
    return TNext<Ctx>{StateName, std::move(Args), {}};
}
template <class Ctx>
TNext<Ctx> Choose(const QString& Listed, std::function<QString(Ctx&)> Pick)
{
    return TNext<Ctx>{Listed, {}, std::move(Pick)};
}
template <class Ctx>
TNamedTest<Ctx> Test(const QString& Name, std::function<bool(Ctx&)> Fn)
{
    return TNamedTest<Ctx>{Name, std::move(Fn)};
}

} // namespace telephony
