/*
 * Lets script code read, assign, call and enumerate the members of a QObject through Qt's
 * meta-object system, ignoring the case of names. Each class gets a lookup table on first use, and
 * the member functions start from that table. Reads and writes go to a property where one matches,
 * otherwise to an invokable method picked by argument count, with values converted to the Qt types
 * on the way in and back to TVariant on the way out. Host code reports failure through a pending
 * error, which is cleared before a member runs and thrown as EVbError after it.
 */
#include "platform/script/vbscript/VbHost.h"

#include "platform/script/HostError.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>

#include <mutex>
#include <unordered_map>

namespace vbscript {

namespace {

// Keys are lower-case. The numbers are absolute meta-object indexes, valid for the class the table
// was built from. One method name can hold several overloads, in ascending index order.
struct TMetaIndex {
    QHash<QString, std::vector<int>> Methods;
    QHash<QString, int> Properties;
    QString Default;
};

const TMetaIndex& IndexOf(const QMetaObject* Mo)
{
    // One index per class for the process's lifetime. The map owns them (its nodes never move),
    // so they go with it at exit instead of being left behind as leaks.
    static std::mutex lock;
    static std::unordered_map<const QMetaObject*, TMetaIndex> indexes;
    // Held while the table is filled, so no thread sees a half-built one. Nothing changes an entry
    // afterwards, which is why the returned reference may be used once the lock is released.
    std::lock_guard<std::mutex> l(lock);
    const auto [it, added] = indexes.try_emplace(Mo);
    TMetaIndex* index = &it->second;
    if (!added)
        return *index;
    // Starting past QObject's own methods keeps deleteLater and the like out of reach of scripts,
    // while methods inherited from classes in between are still included. Signals fail the type
    // test below.
    for (int i = QObject::staticMetaObject.methodCount(); i < Mo->methodCount(); ++i) {
        const QMetaMethod m = Mo->method(i);
        if (m.access() != QMetaMethod::Public
            || (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot))
            continue;
        index->Methods[QString::fromLatin1(m.name()).toLower()].push_back(i);
    }
    for (int i = QObject::staticMetaObject.propertyCount(); i < Mo->propertyCount(); ++i)
        index->Properties.insert(QString::fromLatin1(Mo->property(i).name()).toLower(), i);
    // Also finds the entry on a base class, the nearest class winning.
    const int d = Mo->indexOfClassInfo("DefaultMember");
    if (d >= 0)
        index->Default = QString::fromLatin1(Mo->classInfo(d).value());
    return *index;
}

void RaisePending()
{
    if (std::optional<script::THostError> e = script::TakeHostError()) {
        EVbError v;
        v.Number = e->Number;
        v.Description = e->Description;
        v.Source = e->Source;
        throw v;
    }
}

TVariant CallMethod(QObject* O, const QMetaMethod& M, const std::vector<TVariant>& Args, const QString& Name)
{
    std::vector<QVariant> values;
    // argv keeps pointers into these elements, so the vector must not reallocate while it is
    // filled.
    values.reserve(Args.size() + 1);
    std::vector<void*> argv(Args.size() + 1, nullptr);
    for (size_t i = 0; i < Args.size(); ++i) {
        const QMetaType want = M.parameterMetaType(static_cast<int>(i));
        QVariant v = ToQVariant(Args[i]);
        // A QVariant parameter takes the address of the QVariant itself; other types take the
        // address of the data inside it.
        if (want.id() == QMetaType::QVariant) {
            values.push_back(v);
            argv[i + 1] = &values.back();
            continue;
        }
        // An invalid value becomes the parameter type's default, such as 0 for an int. A null is
        // accepted only for a parameter of exactly QObject*, where it becomes a null pointer;
        // elsewhere it raises 94.
        if (!v.isValid() || v.typeId() == QMetaType::Nullptr) {
            if (v.typeId() == QMetaType::Nullptr && want.id() != QMetaType::QObjectStar)
                Raise(94, Name);
            v = QVariant(want);
        } else if (v.metaType() != want) {
            if (want.id() == QMetaType::QString && Args[i].IsNumeric())
                v = QVariant(Args[i].ToStr(TFormatSettings::Fixed()));
            else if (!v.convert(want))
                Raise(13, Name);
        }
        values.push_back(v);
        argv[i + 1] = values.back().data();
    }
    QVariant result;
    // For a void method argv[0] stays null and result stays invalid.
    const QMetaType ret = M.returnMetaType();
    if (ret.id() == QMetaType::QVariant)
        argv[0] = &result;
    else if (ret.id() != QMetaType::Void && ret.isValid()) {
        result = QVariant(ret);
        argv[0] = result.data();
    }
    // Drops an error left over from earlier work, so that RaisePending reports only what this call
    // set.
    script::TakeHostError();
    O->qt_metacall(QMetaObject::InvokeMetaMethod, M.methodIndex(), argv.data());
    RaisePending();
    return FromQVariant(result);
}

// Result, which came from Whole: an object the script does not own keeps Whole alive.
TVariant PartOf(TVariant Result, const std::shared_ptr<TObjRef>& Whole)
{
    const std::shared_ptr<TObjRef>& part = Result.ObjRef();
    // Linking an object to itself would make a shared_ptr cycle that is never freed, hence the
    // identity tests. An existing link to another whole is kept.
    if (Result.IsObject() && part && Whole && part != Whole && !part->Owned && !part->Whole && part->Object != Whole->Object)
        part->Whole = Whole;
    return Result;
}

} // namespace

bool HostHasMember(QObject* Object, const QString& LName)
{
    // LName must already be lower-case. A member with only a setter is found as "setvalue", not as
    // "value".
    const TMetaIndex& idx = IndexOf(Object->metaObject());
    return idx.Methods.contains(LName) || idx.Properties.contains(LName);
}

QString HostDefaultMember(QObject* Object) { return IndexOf(Object->metaObject()).Default; }

TVariant HostGet(QObject* Object, const QString& Name, const std::vector<TVariant>& Args)
{
    const TMetaIndex& idx = IndexOf(Object->metaObject());
    const QString l = Name.toLower();
    auto p = idx.Properties.find(l);
    // A property hides a method of the same name.
    if (p != idx.Properties.end()) {
        const QMetaProperty prop = Object->metaObject()->property(p.value());
        script::TakeHostError();
        TVariant v = FromQVariant(prop.read(Object));
        RaisePending();
        if (Args.empty())
            return v;
        // Arguments after a property index its array, or go to its object's default member.
        if (v.IsArray() && v.Array()->Counts.size() == Args.size() && Args.size() == 1) {
            // Indexes are zero-based: with a count of 3, index 2 is the last element and 3 raises
            // 9.
            const qint64 i = Args[0].ToLong(TFormatSettings::Fixed());
            if (i < 0 || i >= v.Array()->Counts[0])
                Raise(9, Name);
            return v.Array()->Data[static_cast<size_t>(i)];
        }
        if (v.IsObject() && v.Object()) {
            const QString d = HostDefaultMember(v.Object());
            if (d.isEmpty())
                Raise(438, Name);
            // The TVariant overload is used here so that a result the script does not own keeps
            // v's object alive after v goes out of scope.
            return HostGet(v, d, Args);
        }
        Raise(450, Name);
    }
    auto m = idx.Methods.find(l);
    if (m == idx.Methods.end())
        Raise(438, Name);
    const QMetaObject* mo = Object->metaObject();
    // Only the argument count selects an overload. The first match is called, and if its arguments
    // fail to convert the error is raised without trying the next.
    for (int i : m.value()) {
        const QMetaMethod mm = mo->method(i);
        if (mm.parameterCount() == static_cast<int>(Args.size()))
            return CallMethod(Object, mm, Args, Name);
    }
    Raise(450, Name);
}

TVariant HostGet(const TVariant& Object, const QString& Name, const std::vector<TVariant>& Args)
{
    return PartOf(HostGet(Object.Object(), Name, Args), Object.ObjRef());
}

void HostPut(QObject* Object, const QString& Name, const std::vector<TVariant>& Args, const TVariant& Value)
{
    const TMetaIndex& idx = IndexOf(Object->metaObject());
    const QString l = Name.toLower();
    // A plain assignment goes to the property if there is one, and a read-only property raises 450
    // even when a set method exists.
    if (Args.empty()) {
        auto p = idx.Properties.find(l);
        if (p != idx.Properties.end()) {
            const QMetaProperty prop = Object->metaObject()->property(p.value());
            if (!prop.isWritable())
                Raise(450, Name);
            QVariant v = ToQVariant(Value);
            if (prop.metaType().id() != QMetaType::QVariant && v.metaType() != prop.metaType()) {
                if (prop.metaType().id() == QMetaType::QString && Value.IsNumeric())
                    v = QVariant(Value.ToStr(TFormatSettings::Fixed()));
                else if (!v.convert(prop.metaType()))
                    Raise(13, Name);
            }
            script::TakeHostError();
            prop.write(Object, v);
            RaisePending();
            return;
        }
    }
    // Assigning 5 to Cells with arguments 1 and 2 calls setcells(1, 2, 5), the new value coming
    // last. Without a set method, a known member raises 450 and an unknown one 438.
    auto m = idx.Methods.find(QStringLiteral("set") + l);
    if (m == idx.Methods.end())
        Raise(idx.Methods.contains(l) || idx.Properties.contains(l) ? 450 : 438, Name);
    std::vector<TVariant> args = Args;
    args.push_back(Value);
    const QMetaObject* mo = Object->metaObject();
    for (int i : m.value()) {
        const QMetaMethod mm = mo->method(i);
        if (mm.parameterCount() == static_cast<int>(args.size())) {
            CallMethod(Object, mm, args, Name);
            return;
        }
    }
    Raise(450, Name);
}

std::vector<TVariant> HostElements(QObject* Object)
{
    const TMetaIndex& idx = IndexOf(Object->metaObject());
    std::vector<TVariant> out;
    // The enumerator method takes precedence over Count and Item; if it returns something other
    // than an array, the list is empty.
    if (idx.Methods.contains(QStringLiteral("_newenum"))) {
        const TVariant list = HostGet(Object, QStringLiteral("_NewEnum"), {});
        if (list.IsArray())
            out = list.Array()->Data;
        return out;
    }
    if (!(idx.Properties.contains(QStringLiteral("count")) || idx.Methods.contains(QStringLiteral("count")))
        || !(idx.Methods.contains(QStringLiteral("item")) || idx.Properties.contains(QStringLiteral("item"))))
        Raise(451);
    // Count is read once, before the loop. A count of 3 fetches items 0, 1 and 2, so Item has to
    // accept zero-based positions.
    const qint64 n = HostGet(Object, QStringLiteral("Count"), {}).ToLong(TFormatSettings::Fixed());
    for (qint64 i = 0; i < n; ++i)
        out.push_back(HostGet(Object, QStringLiteral("Item"), {TVariant::Long(i)}));
    return out;
}

} // namespace vbscript
