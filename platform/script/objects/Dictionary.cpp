/*
 * Keeps keys, items and the keys' comparison texts in three parallel lists, in the order of
 * adding. Every lookup turns the key into its text with Normal and searches FNormal from the
 * front, so its cost grows with the count. A change must touch all three lists at the same index,
 * or keys and items drift apart.
 */
#include "platform/script/objects/Dictionary.h"

#include "platform/script/HostError.h"
#include "platform/script/ObjectKeep.h"

namespace script {

void TDictionary::SetCompareMode(int Value)
{
    // The original refuses a change once keys are in.
    if (!FKeys.isEmpty()) {
        RaiseHostError(5, QStringLiteral("Invalid procedure call or argument"));
        return;
    }
    // The stored comparison texts were made under the old mode, hence the empty list. Only 1
    // ignores case; any other value is stored and compares exactly.
    FCompareMode = Value;
}

// The prefix keeps types apart: the text "1" becomes s:1 and the number 1 becomes n:1, two
// different keys.
QString TDictionary::Normal(const QVariant& Key) const
{
    // An object is its own key, whether the script hands it over as its own or as a host's.
    if (QObject* o = VariantObject(Key))
        return QStringLiteral("o:") + QString::number(reinterpret_cast<quintptr>(o));
    switch (Key.typeId()) {
    case QMetaType::QString: case QMetaType::QByteArray:
        return QStringLiteral("s:") + (FCompareMode == 1 ? Key.toString().toLower() : Key.toString());
    case QMetaType::QObjectStar:
        return QStringLiteral("o:") + QString::number(reinterpret_cast<quintptr>(Key.value<QObject*>()));
    case QMetaType::QDateTime:
        return QStringLiteral("d:") + Key.toDateTime().toString(Qt::ISODateWithMs);
    default:
        if (!Key.isValid())
            return QStringLiteral("e:");
        bool ok = false;
        // Numbers compare by value whatever their type, so an integer 2 and a double 2.0 are one
        // key; 17 digits keep different doubles apart.
        const double d = Key.toDouble(&ok);
        return ok ? QStringLiteral("n:") + QString::number(d, 'g', 17) : QStringLiteral("v:") + Key.toString();
    }
}

qsizetype TDictionary::IndexOf(const QVariant& Key) const { return FNormal.indexOf(Normal(Key)); }

void TDictionary::Add(const QVariant& Key, const QVariant& Item)
{
    if (IndexOf(Key) >= 0) {
        RaiseHostError(457, QStringLiteral("This key is already associated with an element of this collection"));
        return;
    }
    FKeys << Key;
    FItems << Item;
    FNormal << Normal(Key);
}

bool TDictionary::Exists(const QVariant& Key) const { return IndexOf(Key) >= 0; }

QVariant TDictionary::Item(const QVariant& Key)
{
    const qsizetype i = IndexOf(Key);
    if (i >= 0)
        return FItems.at(i);
    Add(Key, QVariant());
    return QVariant();
}

void TDictionary::SetItem(const QVariant& Key, const QVariant& Value)
{
    // An existing key keeps its place and its first spelling: in mode 1, setting "ABC" after "abc"
    // changes the item but Keys still gives "abc".
    const qsizetype i = IndexOf(Key);
    if (i >= 0)
        FItems[i] = Value;
    else
        Add(Key, Value);
}

void TDictionary::SetKey(const QVariant& Key, const QVariant& NewKey)
{
    const qsizetype i = IndexOf(Key);
    if (i < 0) {
        RaiseHostError(32811, QStringLiteral("Element not found"));
        return;
    }
    if (IndexOf(NewKey) >= 0) {
        RaiseHostError(457, QStringLiteral("This key is already associated with an element of this collection"));
        return;
    }
    // Only the key and its comparison text change; the item and its place in the order stay.
    FKeys[i] = NewKey;
    FNormal[i] = Normal(NewKey);
}

void TDictionary::Remove(const QVariant& Key)
{
    const qsizetype i = IndexOf(Key);
    if (i < 0) {
        RaiseHostError(32811, QStringLiteral("Element not found"));
        return;
    }
    FKeys.removeAt(i);
    FItems.removeAt(i);
    FNormal.removeAt(i);
}

void TDictionary::RemoveAll()
{
    FKeys.clear();
    FItems.clear();
    FNormal.clear();
}

} // namespace script
