#pragma once
// "Scripting.Dictionary": keys of any value type in the order added; Item is the default
// member, For Each visits the keys. CompareMode 1 compares text keys ignoring case.

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <vector>

namespace script {

class TDictionary : public QObject {
    Q_OBJECT
    Q_CLASSINFO("DefaultMember", "Item")
    Q_CLASSINFO("TypeName", "Dictionary")
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(int CompareMode READ CompareMode WRITE SetCompareMode)
public:
    int Count() const { return static_cast<int>(FKeys.size()); }
    int CompareMode() const { return FCompareMode; }
    void SetCompareMode(int Value);

    Q_INVOKABLE void Add(const QVariant& Key, const QVariant& Item);
    Q_INVOKABLE bool Exists(const QVariant& Key) const;
    // A missing key is added with an empty value, as the original does.
    Q_INVOKABLE QVariant Item(const QVariant& Key);
    Q_INVOKABLE void SetItem(const QVariant& Key, const QVariant& Value);
    Q_INVOKABLE void SetKey(const QVariant& Key, const QVariant& NewKey);
    Q_INVOKABLE QVariantList Keys() const { return FKeys; }
    Q_INVOKABLE QVariantList Items() const { return FItems; }
    Q_INVOKABLE void Remove(const QVariant& Key);
    Q_INVOKABLE void RemoveAll();
    Q_INVOKABLE QVariantList _NewEnum() const { return FKeys; }

private:
    QString Normal(const QVariant& Key) const;
    qsizetype IndexOf(const QVariant& Key) const;

    QVariantList FKeys;
    QVariantList FItems;
    QStringList FNormal;
    int FCompareMode = 0;
};

} // namespace script
