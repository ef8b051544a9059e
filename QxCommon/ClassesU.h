#pragma once
// The string list with attached objects that the units build their lists, name=value sets and
// comma texts on.

#include "QxCommon/SystemU.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

enum TDuplicates { dupIgnore, dupAccept, dupError };

// Misuse of a string list: an index out of range ("List index out of bounds (%d)"), a duplicate
// refused ("String list does not allow duplicates"), an insert into a sorted list ("Operation
// not allowed on sorted list").
class EStringListError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EStringListError"); }
};

class TStringList;

// Compares the items at two indexes: < 0, 0 or > 0.
using TStringListSortCompare = std::function<int(TStringList& List, int Index1, int Index2)>;

class TStringList : public TObject {
public:
    TStringList() = default;
    explicit TStringList(bool OwnsObjects) : FOwnsObjects(OwnsObjects) {}
    explicit TStringList(const QStringList& Strings);
    ~TStringList() override;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    QString ClassName() const override { return QStringLiteral("TStringList"); }

    // Copies texts, objects (as references, never owned by the copy) and the comparison
    // settings of Source; owned objects of this list are freed first.
    void Assign(const TStringList& Source);
    void AddStrings(const TStringList& Source);
    void AddStrings(const QStringList& Source);

    int Count() const { return static_cast<int>(FItems.size()); }
    QString Strings(int Index) const;
    void SetStrings(int Index, const QString& S);
    QString operator[](int Index) const { return Strings(Index); }
    // The attached object (nullptr when none). Replacing an owned object does not free the old.
    TObject* Objects(int Index) const;
    void SetObjects(int Index, TObject* Object);

    // On a sorted list Add puts the text at its place and follows Duplicates: dupIgnore returns
    // the index of the existing equal item without adding, dupError raises. Returns the index.
    int Add(const QString& S);
    int AddObject(const QString& S, TObject* Object);
    void Insert(int Index, const QString& S);
    void InsertObject(int Index, const QString& S, TObject* Object);
    // Frees the attached object when the list owns its objects.
    void Delete(int Index);
    void Clear();
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);

    // -1 when absent; on a sorted list by binary search.
    int IndexOf(const QString& S) const;
    int IndexOfObject(const TObject* Object) const;
    int IndexOfName(const QString& Name) const;
    // Binary search on a sorted list: true when found; Index is the found item (with dupAccept
    // any equal one) or the place where S would go.
    bool Find(const QString& S, int& Index) const;

    void Sort();
    void CustomSort(const TStringListSortCompare& Compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    // Case-insensitive locale comparison (AnsiCompareText) by default; case-sensitive uses
    // AnsiCompareStr. Changing it re-sorts a sorted list.
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

    // name=value items. Names(i) is the part before the first separator (empty text when the
    // item has none); Values(name) the part after it for the first item whose name matches
    // (comparison as for IndexOf); SetValues replaces, adds, or with an empty value deletes.
    QChar NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar Value) { FNameValueSeparator = Value; }
    QString Names(int Index) const;
    QString Values(const QString& Name) const;
    void SetValues(const QString& Name, const QString& Value);
    QString ValueFromIndex(int Index) const;
    void SetValueFromIndex(int Index, const QString& Value);

    // Delimited forms: items joined with Delimiter, an item quoted (QuoteChar, inner quote
    // doubled) when it holds the delimiter, the quote character or, unless StrictDelimiter,
    // a character of code 1 to 32. Reading splits at the delimiter and, unless StrictDelimiter,
    // at characters of code 1 to 32 outside quotes. CommaText is the same with "," and '"'
    // whatever Delimiter and QuoteChar are.
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar Value) { FDelimiter = Value; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar Value) { FQuoteChar = Value; }
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool Value) { FStrictDelimiter = Value; }
    QString DelimitedText() const;
    void SetDelimitedText(const QString& Value);
    QString CommaText() const;
    void SetCommaText(const QString& Value);

    // Items each followed by LineBreak ("\n" by default); reading splits at CR, LF or CR LF.
    QString LineBreak() const { return FLineBreak; }
    void SetLineBreak(const QString& Value) { FLineBreak = Value; }
    QString Text() const;
    void SetText(const QString& Value);

    QStringList ToStringList() const;

protected:
    // The comparison of texts used by IndexOf, Find, Sort and Values.
    virtual int CompareStrings(const QString& S1, const QString& S2) const;

private:
    struct TItem {
        QString FString;
        TObject* FObject = nullptr;
    };

    void CheckIndex(int Index) const;
    void InsertItem(int Index, const QString& S, TObject* Object);
    void QuickSort(int L, int R, const TStringListSortCompare& Compare);
    QString DelimitedWith(QChar Delim, QChar Quote, bool Strict) const;
    void SetDelimitedWith(const QString& Value, QChar Delim, QChar Quote, bool Strict);

    QList<TItem> FItems;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
    QChar FNameValueSeparator = QLatin1Char('=');
    QChar FDelimiter = QLatin1Char(',');
    QChar FQuoteChar = QLatin1Char('"');
    bool FStrictDelimiter = false;
    QString FLineBreak = QStringLiteral("\n");
};

using TStrings = TStringList;
