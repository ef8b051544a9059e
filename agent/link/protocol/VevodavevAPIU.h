#pragma once
// One message of the contact-centre server's text protocol and its typed items.
//
// Every item is kept as its stored text and its kind follows from that text's first character:
// an ASCII letter is an identifier, '"' a literal, '-' or a digit a number, and in a meta list
// '[', '<' and '(' a nested list. A list writes itself in the wire form (APIText); the codec
// (ParserU) frames the header and data texts into a whole message and parses text back.
//
// Outside text must never be able to end or restructure a message: literals escape every
// quote, backslash and brace when written, and every text that is written bare (identifier
// values, number texts, key names, list identifiers) is checked against the grammar's
// identifier or number form when it is set; anything else raises EVevodavevAPITypeError.

#include "QxCommon/QxExceptionU.h"
#include "QxCommon/SystemU.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

// Ordinals are those of the wire protocol's item kinds.
enum TMetaItemType {
    itMetaList,
    itValueList,
    itKeyValueList,
    itIdentifier,
    itLiteral,
    itNum,
    itEmpty,
};

// A read or write that does not fit the item's kind, or a text that may not be written where it
// was set. Logs itself like every EQxException.
class EVevodavevAPITypeError : public EQxException {
public:
    using EQxException::EQxException;
    QString ClassName() const override { return QStringLiteral("EVevodavevAPITypeError"); }
};

// The value GetAsInteger gives for a number text that does not fit a 32-bit integer.
inline constexpr int VevodavevBadInteger = -2147483647;

// The grammar's bare forms: an identifier is an ASCII letter followed by letters, digits, '.'
// and '_'; a number is one or more digits and '.', optionally after a leading '-', and does not
// start with '.' (no item kind starts with it).
bool IsVevodavevIdentifier(QStringView Text);
bool IsVevodavevNumber(QStringView Text);

// A literal as written on the wire: in double quotes, with '"', '\', '{' and '}' escaped by a
// backslash. AppendLiteral appends the same to Out.
QString LiteralAPIText(QStringView Value);
void AppendLiteral(QString& Out, QStringView Value);

class TParser;
class TMetaList;
class TValueList;
class TKeyValueList;

class TItemList : public TObject {
public:
    TItemList() = default;
    ~TItemList() override;
    TItemList(const TItemList&) = delete;
    TItemList& operator=(const TItemList&) = delete;

    QString ClassName() const override { return QStringLiteral("TItemList"); }

    int Count() const { return static_cast<int>(FList.size()); }
    // The list's wire form.
    QString APIText() const;
    // The same, appended to Out (writers build one text for a whole message).
    virtual void AppendAPIText(QString& Out) const;

    // Positional items. Reading an Index outside the list raises EStringListError; setting an
    // Index beyond the end first pads the list with empty items.
    TMetaItemType GetItemType(int Index) const;
    QString GetAsIdentifier(int Index) const;
    QString GetAsLiteral(int Index) const;
    // VevodavevBadInteger for a number text that is no 32-bit integer ("1.5", "-").
    int GetAsInteger(int Index) const;
    // Read with '.' as decimal point whatever the locale; EConvertError when not a number.
    double GetAsNum(int Index) const;
    bool GetAsBool(int Index) const;
    // A literal's value, or any other item's stored text (empty for a gap).
    QString GetAsString(int Index) const;

    // An empty identifier or number text leaves a gap.
    void SetAsIdentifier(int Index, const QString& Value);
    void SetAsLiteral(int Index, const QString& Value);
    void SetAsInteger(int Index, int Value);
    // General format, at most 15 significant digits, '.' as decimal point.
    void SetAsNum(int Index, double Value);
    void SetAsBool(int Index, bool Value);
    // A number text exactly as given.
    void SetAPIAsNum(int Index, const QString& APIString);

    // Whether an entry Name=... exists (letter case ignored).
    bool HasItem(const QString& Name) const;

    // Gives every name and text (nested lists too) storage of its own, shared with no other
    // string: for a list kept long after the message it came from, whose texts would otherwise
    // hold on to memory of the thread that read the message.
    void OwnTexts();

    // The kind of an item text by its first character.
    virtual TMetaItemType CharType(QChar C) const;

protected:
    struct TItem {
        QString Name;                     // key-value entries only
        QString Text;                     // stored text; for a literal its value without quotes
        bool Literal = false;
        std::unique_ptr<TItemList> List;  // nested list (meta lists only)
    };

    TMetaItemType KindOf(const TItem& Item) const;
    const TItem& ItemAt(int Index) const;
    TItem& PutAt(int Index);
    void PutPlain(int Index, QString Text, bool Literal);
    // The stored text as the protocol defines it: a literal in quotes with inner quotes doubled.
    static QString StoredText(const TItem& Item);
    // Items joined by '~', an empty item writing nothing.
    void AppendItems(QString& Out) const;
    static void AppendValue(QString& Out, const TItem& Item);
    [[noreturn]] void RaiseTypeError(const QString& Module, const char* Operation,
                                     const char* Message) const;
    void CheckIdentifier(const QString& Value, const char* Operation) const;
    void CheckNumber(const QString& Value, const char* Operation) const;
    // Deep copy: nested lists are copied too.
    void CopyItemsFrom(const TItemList& Source);

    std::vector<TItem> FList;

    friend class TParser;
};

class TValueList : public TItemList {
public:
    TValueList() = default;
    static std::unique_ptr<TValueList> CreateCopy(const TValueList& Template);

    QString ClassName() const override { return QStringLiteral("TValueList"); }
    void AppendAPIText(QString& Out) const override;
};

// The message header: item 0 the kind (reply, request, event), item 1 the status, then further
// items ("F" as written by the agent).
class THeader : public TItemList {
public:
    THeader() = default;
    // "[MsgType~MsgStatus~F]".
    static std::unique_ptr<THeader> CreateEmpty(const QString& MsgType, const QString& MsgStatus);

    QString ClassName() const override { return QStringLiteral("THeader"); }
    void AppendAPIText(QString& Out) const override;
};

// name=value entries in the order in which each name was first set. Names are found without
// regard to letter case; of two entries with the same name, the first is the one reached.
class TKeyValueList : public TItemList {
public:
    TKeyValueList() = default;
    static std::unique_ptr<TKeyValueList> CreateCopy(const TKeyValueList& Template);

    QString ClassName() const override { return QStringLiteral("TKeyValueList"); }
    void AppendAPIText(QString& Out) const override;

    using TItemList::GetAsBool;
    using TItemList::GetAsIdentifier;
    using TItemList::GetAsInteger;
    using TItemList::GetAsLiteral;
    using TItemList::GetAsNum;
    using TItemList::GetAsString;
    using TItemList::GetItemType;

    // itEmpty for a missing key.
    TMetaItemType GetItemType(const QString& Name) const;
    // A missing key raises "Empty value".
    QString GetAsIdentifier(const QString& Name) const;
    QString GetAsLiteral(const QString& Name) const;
    int GetAsInteger(const QString& Name) const;
    double GetAsNum(const QString& Name) const;
    bool GetAsBool(const QString& Name) const;
    // Empty for a missing key.
    QString GetAsString(const QString& Name) const;
    // The stored text: a literal keeps its quotes, inner quotes doubled.
    QString GetAsRaw(const QString& Name) const;
    int AsIntDef(const QString& Name, int Default) const;
    // "true"/"false" in any letter case, or a number (0 false); Default otherwise.
    bool AsBoolDef(const QString& Name, bool Default) const;
    QString GetName(int Index) const;

    // A new name is appended, an existing one replaced in place; a value whose stored text is
    // empty (empty identifier, number or raw text) removes the entry. Name must be an identifier.
    void SetAsIdentifier(const QString& Name, const QString& Value);
    void SetAsLiteral(const QString& Name, const QString& Value);
    void SetAsInteger(const QString& Name, int Value);
    void SetAsNum(const QString& Name, double Value);
    void SetAsBool(const QString& Name, bool Value);
    void SetAPIAsNum(const QString& Name, const QString& APIString);
    // Value is a stored text: an identifier, a number or a quoted literal with doubled quotes.
    void SetAsRaw(const QString& Name, const QString& Value);

private:
    int IndexOfName(QStringView Name) const;
    const TItem* Find(const QString& Name) const;
    void Put(const QString& Name, QString Text, bool Literal, const char* Operation);
    // Parser path: Name and Text are already known to be valid.
    void PutParsed(QString Name, QString Text, bool Literal);

    friend class TParser;
};

class TMetaList : public TItemList {
public:
    // Identifier empty for an anonymous list; otherwise it must be an identifier.
    explicit TMetaList(const QString& Identifier = QString());
    static std::unique_ptr<TMetaList> CreateCopy(const TMetaList& Template);

    QString ClassName() const override { return QStringLiteral("TMetaList"); }
    void AppendAPIText(QString& Out) const override;
    TMetaItemType CharType(QChar C) const override;

    const QString& Identifier() const { return FIdentifier; }
    void SetIdentifier(const QString& Value);

    // The nested list at Index, still owned by this list.
    TMetaList* GetAsMetaList(int Index) const;
    TValueList* GetAsValueList(int Index) const;
    TKeyValueList* GetAsKeyValueList(int Index) const;
    // Value passes to this list.
    void SetAsMetaList(int Index, std::unique_ptr<TMetaList> Value);
    void SetAsValueList(int Index, std::unique_ptr<TValueList> Value);
    void SetAsKeyValueList(int Index, std::unique_ptr<TKeyValueList> Value);

private:
    void PutList(int Index, QString Placeholder, std::unique_ptr<TItemList> Value);

    QString FIdentifier;

    friend class TParser;
};

// One whole message: header and data (a meta list named by the command).
class TVevodavevMsg : public TObject {
public:
    TVevodavevMsg(std::unique_ptr<TMetaList> Data, std::unique_ptr<THeader> Header);
    ~TVevodavevMsg() override;
    TVevodavevMsg(const TVevodavevMsg&) = delete;
    TVevodavevMsg& operator=(const TVevodavevMsg&) = delete;

    QString ClassName() const override { return QStringLiteral("TVevodavevMsg"); }

    TMetaList* Data() const { return FData.get(); }
    THeader* Header() const { return FHeader.get(); }

private:
    std::unique_ptr<TMetaList> FData;
    std::unique_ptr<THeader> FHeader;
};
