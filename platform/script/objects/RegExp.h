#pragma once
// "VBScript.RegExp" (New RegExp) over QRegularExpression: Test, Replace ($1, $&, $$), Execute
// giving a Matches collection of Match objects (Value, FirstIndex, Length, and SubMatches: the
// collection of the groups' texts, Empty for a group that took no part).

#include <QObject>
#include <QRegularExpression>
#include <QVariantList>

namespace script {

// A match's groups, part of the match.
class TSubMatches : public QObject {
    Q_OBJECT
    Q_CLASSINFO("DefaultMember", "Item")
    Q_CLASSINFO("TypeName", "ISubMatches")
    Q_PROPERTY(int Count READ Count)
public:
    TSubMatches(QVariantList Items, QObject* Parent) : QObject(Parent), FItems(std::move(Items)) {}
    int Count() const { return static_cast<int>(FItems.size()); }
    Q_INVOKABLE QVariant Item(int Index) const;
    Q_INVOKABLE QVariantList _NewEnum() const { return FItems; }

private:
    QVariantList FItems;
};

class TMatch : public QObject {
    Q_OBJECT
    Q_CLASSINFO("DefaultMember", "Value")
    Q_CLASSINFO("TypeName", "IMatch2")
    Q_PROPERTY(QString Value READ Value)
    Q_PROPERTY(int FirstIndex READ FirstIndex)
    Q_PROPERTY(int Length READ Length)
    Q_PROPERTY(QObject* SubMatches READ SubMatches)
public:
    TMatch(const QRegularExpressionMatch& M, QObject* Parent);
    QString Value() const { return FValue; }
    int FirstIndex() const { return FFirst; }
    int Length() const { return static_cast<int>(FValue.size()); }
    QObject* SubMatches() const { return FSub; }

private:
    QString FValue;
    int FFirst = 0;
    TSubMatches* FSub = nullptr;
};

class TMatches : public QObject {
    Q_OBJECT
    Q_CLASSINFO("DefaultMember", "Item")
    Q_CLASSINFO("TypeName", "IMatchCollection2")
    Q_PROPERTY(int Count READ Count)
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    Q_INVOKABLE QObject* Item(int Index) const;
    Q_INVOKABLE QVariantList _NewEnum() const;
    void Append(TMatch* M) { FItems << M; }

private:
    QList<TMatch*> FItems;
};

class TRegExp : public QObject {
    Q_OBJECT
    Q_CLASSINFO("TypeName", "IRegExp2")
    Q_PROPERTY(QString Pattern READ Pattern WRITE SetPattern)
    Q_PROPERTY(bool IgnoreCase READ IgnoreCase WRITE SetIgnoreCase)
    Q_PROPERTY(bool Global READ Global WRITE SetGlobal)
    Q_PROPERTY(bool MultiLine READ MultiLine WRITE SetMultiLine)
public:
    QString Pattern() const { return FPattern; }
    void SetPattern(const QString& V) { FPattern = V; }
    bool IgnoreCase() const { return FIgnoreCase; }
    void SetIgnoreCase(bool V) { FIgnoreCase = V; }
    bool Global() const { return FGlobal; }
    void SetGlobal(bool V) { FGlobal = V; }
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool V) { FMultiLine = V; }

    Q_INVOKABLE bool Test(const QString& Text);
    Q_INVOKABLE QString Replace(const QString& Text, const QString& With);
    // A new Matches collection, owned by the script that receives it.
    Q_INVOKABLE QObject* Execute(const QString& Text);

private:
    // The compiled pattern; false (after raising 5017) when it is invalid.
    bool Compile(QRegularExpression& Re) const;

    QString FPattern;
    bool FIgnoreCase = false;
    bool FGlobal = false;
    bool FMultiLine = false;
};

} // namespace script
