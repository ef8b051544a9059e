/*
 * Holds a message's data as nested lists of items, writes it as protocol text, and converts single
 * items between stored text and typed values. An item keeps its plain text, a flag telling a
 * literal from an identifier or number, and optionally a nested list; its kind is not stored but
 * derived from the flag and the first character. Setters check the form of a value before they
 * touch the list, so a refused value leaves it unchanged. Writing starts at the outermost list and
 * appends to one string, each nested list adding its own brackets around items joined by "~".
 * Indexed access works on positions and grows the list on writing, while key-value access searches
 * by name without regard to case.
 */
#include "agent/link/protocol/VevodavevAPIU.h"

#include "QxCommon/ClassesU.h"

#include <QLatin1StringView>

namespace {

inline bool IsAsciiLetter(QChar C)
{
    const char16_t u = C.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

inline bool IsDigit(QChar C)
{
    const char16_t u = C.unicode();
    return u >= u'0' && u <= u'9';
}

// The identifier and number forms decide kinds by the first character only; a name compares
// by length first because names are identifiers, whose case folding keeps the length.
bool SameName(QStringView A, QStringView B)
{
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i) {
        char16_t a = A[i].unicode();
        char16_t b = B[i].unicode();
        if (a == b)
            continue;
        // From the first differing pair that has a non-ASCII character on, the manual folding
        // below no longer applies, so Qt compares the two whole names instead.
        if (a >= 0x80 || b >= 0x80)
            return A.compare(B, Qt::CaseInsensitive) == 0;
        if (a >= u'A' && a <= u'Z')
            a += 32;
        if (b >= u'A' && b <= u'Z')
            b += 32;
        if (a != b)
            return false;
    }
    return true;
}

// General format with 15 significant digits as the classic float-to-text routine writes it:
// no trailing zeros, no point without fraction; scientific with "E" for more than 15 integer
// digits or a magnitude below 0.00001.
QString GeneralFloatText(double Value)
{
    // Infinity and NaN come back as "inf" and "nan"; they hold no "e" and leave unchanged two
    // lines down, to be refused by the CheckNumber call in SetAsNum.
    QString s = QString::number(Value, 'g', 15);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e < 0)
        return s;
    // Going through an integer drops the plus sign and leading zeros of the exponent: "1.5e-06"
    // gives -6 and ends as "1.5E-6".
    const int exp10 = s.mid(e + 1).toInt();
    // For 0.000012 the first conversion gives "1.2e-05". Its first significant digit is the fifth
    // decimal, so 5 + 14 decimals keep 15 significant digits: "0.0000120000000000000", which the
    // loop trims to "0.000012".
    if (exp10 == -5) {
        // Plain notation reaches down to 0.00001, one place further than printf's %g.
        s = QString::number(Value, 'f', 14 + 5);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
        return s;
    }
    return s.left(e) + QLatin1Char('E') + QString::number(exp10);
}

bool TryAsDouble(const QString& Text, double& Value)
{
    bool ok = false;
    Value = Text.toDouble(&ok);
    return ok;
}

[[noreturn]] void RaiseNotAFloat(const QString& Text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Text));
}

// The stored form of a literal: quoted, inner quotes doubled.
QString QuotedStored(const QString& Value)
{
    QString s;
    s.reserve(Value.size() + 2);
    s += QLatin1Char('"');
    // Only the quote changes here: a"b is stored as "a""b". The protocol text made by
    // AppendLiteral uses backslashes instead, so the two forms must not be mixed.
    for (QChar c : Value) {
        s += c;
        if (c == QLatin1Char('"'))
            s += QLatin1Char('"');
    }
    s += QLatin1Char('"');
    return s;
}

// Reverse of QuotedStored: the text between the opening quote and the first single closing
// quote, doubled quotes made single.
QString UnquoteStored(const QString& Stored)
{
    QString v;
    // Starts at 1 to skip the opening quote, which the caller has checked. For "a""b" the pair at
    // 2 and 3 adds one quote and is stepped over, and the single quote at 5 ends the loop, giving
    // a"b. Without a closing quote the text runs to the end.
    for (qsizetype i = 1; i < Stored.size(); ++i) {
        const QChar c = Stored.at(i);
        if (c == QLatin1Char('"')) {
            if (i + 1 < Stored.size() && Stored.at(i + 1) == QLatin1Char('"')) {
                v += c;
                ++i;
                continue;
            }
            break;
        }
        v += c;
    }
    return v;
}

} // namespace

// ASCII only: a letter first, then letters, digits, "." or "_". Empty is not an identifier here;
// setters that accept an empty value test for that themselves.
bool IsVevodavevIdentifier(QStringView Text)
{
    if (Text.isEmpty() || !IsAsciiLetter(Text.front()))
        return false;
    for (QChar c : Text) {
        if (!IsAsciiLetter(c) && !IsDigit(c) && c != QLatin1Char('.') && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

bool IsVevodavevNumber(QStringView Text)
{
    // The kind of an item follows from its first character, and '.' is none: a number starts
    // with '-' or a digit.
    if (Text.isEmpty() || Text.front() == QLatin1Char('.'))
        return false;
    // The sign is dropped before the second emptiness test, so a lone "-" is refused.
    if (Text.front() == QLatin1Char('-'))
        Text = Text.mid(1);
    if (Text.isEmpty())
        return false;
    // Checks characters only, not how many points there are: "1.2.3" passes here and fails later,
    // when it is converted to a double. Exponents are not part of the form.
    for (QChar c : Text) {
        if (!IsDigit(c) && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

void AppendLiteral(QString& Out, QStringView Value)
{
    Out += QLatin1Char('"');
    qsizetype from = 0;
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const char16_t u = Value[i].unicode();
        // The special character is not written here: the pending run and a backslash go out, and
        // the next run starts at the character itself. For a"b the run "a" and a backslash are
        // written at index 1, and the final append adds the quote and "b".
        if (u == u'"' || u == u'\\' || u == u'{' || u == u'}') {
            Out += Value.mid(from, i - from);
            Out += QLatin1Char('\\');
            from = i;
        }
    }
    Out += Value.mid(from);
    Out += QLatin1Char('"');
}

QString LiteralAPIText(QStringView Value)
{
    QString s;
    s.reserve(Value.size() + 2);
    AppendLiteral(s, Value);
    return s;
}

// ---------------------------------------------------------------------------------------------
// TItemList

TItemList::~TItemList() = default;

QString TItemList::APIText() const
{
    QString s;
    // Text is built by appending to one string passed down through the nested lists, so a deep
    // message needs no temporary string per level.
    AppendAPIText(s);
    return s;
}

// The base list writes its items without brackets; the derived lists put their own around the same
// AppendItems call.
void TItemList::AppendAPIText(QString& Out) const
{
    AppendItems(Out);
}

void TItemList::AppendValue(QString& Out, const TItem& Item)
{
    // The nested list is asked first because its item also carries a placeholder text, which is
    // written only when there is no list behind it.
    if (Item.List)
        Item.List->AppendAPIText(Out);
    else if (Item.Literal)
        AppendLiteral(Out, Item.Text);
    else
        Out += Item.Text;
}

void TItemList::AppendItems(QString& Out) const
{
    bool first = true;
    for (const TItem& item : FList) {
        // The separator depends on position, not on content, so an item with empty plain text
        // still takes its place between two "~" and the positions after it hold when the text is
        // read again.
        if (!first)
            Out += QLatin1Char('~');
        first = false;
        AppendValue(Out, item);
    }
}

TMetaItemType TItemList::CharType(QChar C) const
{
    if (IsAsciiLetter(C))
        return itIdentifier;
    if (C == QLatin1Char('"'))
        return itLiteral;
    if (C == QLatin1Char('-') || IsDigit(C))
        return itNum;
    RaiseTypeError(QStringLiteral("TItemList"), "CharType", "Unknown Meta Item Type!");
}

TMetaItemType TItemList::KindOf(const TItem& Item) const
{
    // The flag must be tested before the text: an empty literal is still a literal, and a literal
    // such as "12" must not be taken for a number because of its first character.
    if (Item.Literal)
        return itLiteral;
    if (Item.Text.isEmpty())
        return itEmpty;
    return CharType(Item.Text.front());
}

// Must not return. Callers with a result, such as CharType and GetAsBool, end with this call and
// have no return statement after it.
void TItemList::RaiseTypeError(const QString& Module, const char* Operation,
                               const char* Message) const
{
    throw EVevodavevAPITypeError(Module, QString::fromLatin1(Operation), QString::fromLatin1(Message));
}

// Empty passes on purpose, as the way to clear a value: an indexed item becomes empty, and a named
// item is removed by TKeyValueList::Put.
void TItemList::CheckIdentifier(const QString& Value, const char* Operation) const
{
    if (!Value.isEmpty() && !IsVevodavevIdentifier(Value))
        RaiseTypeError(ClassName(), Operation, "Value is not identifier");
}

void TItemList::CheckNumber(const QString& Value, const char* Operation) const
{
    if (!Value.isEmpty() && !IsVevodavevNumber(Value))
        RaiseTypeError(ClassName(), Operation, "Value is not a number");
}

// Reading never grows the list: an index at or beyond Count() raises, unlike in PutAt.
const TItemList::TItem& TItemList::ItemAt(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FList[static_cast<size_t>(Index)];
}

TItemList::TItem& TItemList::PutAt(int Index)
{
    if (Index < 0)
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    // Writing past the end creates the items in between: index 2 on an empty list leaves three
    // items. Growing may move the items, so a reference obtained earlier must not be used after
    // this call.
    if (Index >= Count())
        FList.resize(static_cast<size_t>(Index) + 1);
    return FList[static_cast<size_t>(Index)];
}

void TItemList::PutPlain(int Index, QString Text, bool Literal)
{
    TItem& item = PutAt(Index);
    item.Text = std::move(Text);
    item.Literal = Literal;
    // Without this a former nested list would survive and, since AppendValue looks at the list
    // first, be written in place of the new text.
    item.List.reset();
}

// Puts the quotes back so that a literal stays distinguishable from a plain value: the literal 5
// gives "5" with quotes, the number gives 5.
QString TItemList::StoredText(const TItem& Item)
{
    return Item.Literal ? QuotedStored(Item.Text) : Item.Text;
}

TMetaItemType TItemList::GetItemType(int Index) const
{
    return KindOf(ItemAt(Index));
}

QString TItemList::GetAsIdentifier(int Index) const
{
    const TItem& item = ItemAt(Index);
    if (KindOf(item) != itIdentifier)
        RaiseTypeError(QStringLiteral("TItemList"), "GetAsIdentifier", "Value is not identifier");
    return item.Text;
}

QString TItemList::GetAsLiteral(int Index) const
{
    const TItem& item = ItemAt(Index);
    if (!item.Literal)
        RaiseTypeError(QStringLiteral("TItemList"), "GetAsLiteral", "Value is not literal");
    return item.Text;
}

int TItemList::GetAsInteger(int Index) const
{
    const TItem& item = ItemAt(Index);
    if (KindOf(item) != itNum)
        RaiseTypeError(QStringLiteral("TItemList"), "GetAsInteger", "Value is not integer");
    bool ok = false;
    const int v = item.Text.toInt(&ok, 10);
    // A number that is no int, such as 1.5 or 3000000000, does not raise but yields
    // VevodavevBadInteger; only an item of another kind raises.
    return ok ? v : VevodavevBadInteger;
}

double TItemList::GetAsNum(int Index) const
{
    // Uses the stored form, so a literal keeps its quotes and fails the conversion even when its
    // content is numeric. An empty item fails as well.
    const QString text = StoredText(ItemAt(Index));
    double v = 0;
    if (!TryAsDouble(text, v))
        RaiseNotAFloat(text);
    return v;
}

bool TItemList::GetAsBool(int Index) const
{
    const TItem& item = ItemAt(Index);
    if (!item.Literal && !item.List) {
        // Exact lower case is required, and an empty item raises too. AsBoolDef of the key-value
        // list is the tolerant counterpart.
        if (item.Text == QLatin1StringView("true"))
            return true;
        if (item.Text == QLatin1StringView("false"))
            return false;
    }
    RaiseTypeError(QStringLiteral("TItemList"), "GetAsBool", "Value is not boolean: ");
}

QString TItemList::GetAsString(int Index) const
{
    // No check of the kind: a literal comes without quotes and a nested list as its placeholder,
    // for example "<>". Only a bad index raises.
    return ItemAt(Index).Text;
}

void TItemList::SetAsIdentifier(int Index, const QString& Value)
{
    CheckIdentifier(Value, "SetAsIdentifier");
    PutPlain(Index, Value, false);
}

void TItemList::SetAsLiteral(int Index, const QString& Value)
{
    // Needs no check, because a literal may hold any text and escaping is left to AppendLiteral.
    PutPlain(Index, Value, true);
}

void TItemList::SetAsInteger(int Index, int Value)
{
    PutPlain(Index, QString::number(Value), false);
}

void TItemList::SetAsNum(int Index, double Value)
{
    QString text = GeneralFloatText(Value);
    // The number form has no exponent, so 1e15, whose text is "1E15", raises here, as do 0.000001
    // ("1E-6"), infinity and NaN. The check comes before PutPlain, so the list does not grow for a
    // refused value.
    CheckNumber(text, "SetAsNum");
    PutPlain(Index, std::move(text), false);
}

void TItemList::SetAsBool(int Index, bool Value)
{
    PutPlain(Index, Value ? QStringLiteral("true") : QStringLiteral("false"), false);
}

// Stores the digits exactly as given, so no precision is lost by a detour through double, and
// "1.50" keeps its last zero.
void TItemList::SetAPIAsNum(int Index, const QString& APIString)
{
    CheckNumber(APIString, "SetAPIAsNum");
    PutPlain(Index, APIString, false);
}

bool TItemList::HasItem(const QString& Name) const
{
    // Items written by index get no name, so an empty name would otherwise match them.
    if (Name.isEmpty())
        return false;
    for (const TItem& item : FList) {
        if (SameName(item.Name, Name))
            return true;
    }
    return false;
}

namespace {
void OwnText(QString& S)
{
    // Building from pointer and length makes a deep copy, whereas an assignment would only share
    // the data. Afterwards the text no longer depends on a buffer it shared or pointed into.
    if (!S.isEmpty())
        S = QString(S.constData(), S.size());
}
} // namespace

// Goes down through the nested lists, so one call on the outer list is enough for the names and
// texts of the items below it.
void TItemList::OwnTexts()
{
    for (TItem& item : FList) {
        OwnText(item.Name);
        OwnText(item.Text);
        if (item.List)
            item.List->OwnTexts();
    }
}

void TItemList::CopyItemsFrom(const TItemList& Source)
{
    // The own items are dropped before the source is read, so Source must be another list.
    FList.clear();
    FList.reserve(Source.FList.size());
    for (const TItem& s : Source.FList) {
        TItem t;
        t.Name = s.Name;
        t.Text = s.Text;
        t.Literal = s.Literal;
        // The concrete type decides which copy is made, so each nested list is duplicated and
        // never shared between the two trees. For a plain item the pointer is null, each cast
        // gives null, and the copy has no list either. A new list type that can be nested needs a
        // branch here.
        if (auto* m = dynamic_cast<const TMetaList*>(s.List.get()))
            t.List = TMetaList::CreateCopy(*m);
        else if (auto* k = dynamic_cast<const TKeyValueList*>(s.List.get()))
            t.List = TKeyValueList::CreateCopy(*k);
        else if (auto* v = dynamic_cast<const TValueList*>(s.List.get()))
            t.List = TValueList::CreateCopy(*v);
        FList.push_back(std::move(t));
    }
}

// ---------------------------------------------------------------------------------------------
// TValueList, THeader

std::unique_ptr<TValueList> TValueList::CreateCopy(const TValueList& Template)
{
    auto copy = std::make_unique<TValueList>();
    copy->CopyItemsFrom(Template);
    return copy;
}

void TValueList::AppendAPIText(QString& Out) const
{
    Out += QLatin1Char('<');
    AppendItems(Out);
    Out += QLatin1Char('>');
}

// Fills the first three positions in order, so the header is written as "[type~status~F]". A type
// or status that is not an identifier raises; an empty one leaves its position blank.
std::unique_ptr<THeader> THeader::CreateEmpty(const QString& MsgType, const QString& MsgStatus)
{
    auto h = std::make_unique<THeader>();
    h->SetAsIdentifier(0, MsgType);
    h->SetAsIdentifier(1, MsgStatus);
    h->SetAsIdentifier(2, QStringLiteral("F"));
    return h;
}

void THeader::AppendAPIText(QString& Out) const
{
    Out += QLatin1Char('[');
    AppendItems(Out);
    Out += QLatin1Char(']');
}

// ---------------------------------------------------------------------------------------------
// TKeyValueList

std::unique_ptr<TKeyValueList> TKeyValueList::CreateCopy(const TKeyValueList& Template)
{
    auto copy = std::make_unique<TKeyValueList>();
    copy->CopyItemsFrom(Template);
    return copy;
}

void TKeyValueList::AppendAPIText(QString& Out) const
{
    Out += QLatin1Char('(');
    bool first = true;
    for (const TItem& item : FList) {
        if (!first)
            Out += QLatin1Char('~');
        first = false;
        // The separator has already been written, so an item with empty plain text leaves a blank
        // position without its name: an empty a followed by b=2 gives "(~b=2)". An empty literal
        // is a value and is written as a="".
        if (item.Text.isEmpty() && !item.Literal)
            continue;
        Out += item.Name;
        Out += QLatin1Char('=');
        AppendValue(Out, item);
    }
    Out += QLatin1Char(')');
}

// Linear search; the first match in list order wins, and -1 means not found.
int TKeyValueList::IndexOfName(QStringView Name) const
{
    for (size_t i = 0; i < FList.size(); ++i) {
        if (SameName(FList[i].Name, Name))
            return static_cast<int>(i);
    }
    return -1;
}

// The pointer refers into the list and is good only until an item is added or removed.
const TItemList::TItem* TKeyValueList::Find(const QString& Name) const
{
    const int i = IndexOfName(Name);
    return i < 0 ? nullptr : &FList[static_cast<size_t>(i)];
}

TMetaItemType TKeyValueList::GetItemType(const QString& Name) const
{
    const TItem* item = Find(Name);
    // A missing name counts as empty here, while the typed getters below raise "Empty value" for
    // it.
    return item ? KindOf(*item) : itEmpty;
}

QString TKeyValueList::GetAsIdentifier(const QString& Name) const
{
    const TItem* item = Find(Name);
    if (!item)
        RaiseTypeError(QStringLiteral("TKeyValueList"), "GetAsIdentifier", "Empty value");
    if (KindOf(*item) != itIdentifier)
        RaiseTypeError(QStringLiteral("TKeyValueList"), "GetAsIdentifier", "Value is not identifier");
    return item->Text;
}

QString TKeyValueList::GetAsLiteral(const QString& Name) const
{
    const TItem* item = Find(Name);
    if (!item)
        RaiseTypeError(QStringLiteral("TKeyValueList"), "GetAsLiteral", "Empty value");
    if (!item->Literal)
        RaiseTypeError(QStringLiteral("TKeyValueList"), "GetAsLiteral", "Value is not literal");
    return item->Text;
}

int TKeyValueList::GetAsInteger(const QString& Name) const
{
    const TItem* item = Find(Name);
    if (!item)
        RaiseTypeError(QStringLiteral("TKeyValueList"), "GetAsInteger", "Empty value");
    if (KindOf(*item) != itNum)
        RaiseTypeError(QStringLiteral("TKeyValueList"), "GetAsInteger", "Value is not integer");
    bool ok = false;
    const int v = item->Text.toInt(&ok, 10);
    return ok ? v : VevodavevBadInteger;
}

double TKeyValueList::GetAsNum(const QString& Name) const
{
    const TItem* item = Find(Name);
    // A missing name becomes an empty text, which fails the conversion, so it raises the float
    // error rather than a type error.
    const QString text = item ? StoredText(*item) : QString();
    double v = 0;
    if (!TryAsDouble(text, v))
        RaiseNotAFloat(text);
    return v;
}

bool TKeyValueList::GetAsBool(const QString& Name) const
{
    const TItem* item = Find(Name);
    if (item && !item->Literal) {
        if (item->Text == QLatin1StringView("true"))
            return true;
        if (item->Text == QLatin1StringView("false"))
            return false;
    }
    RaiseTypeError(QStringLiteral("TKeyValueList"), "GetAsBool", "Value is not boolean: ");
}

QString TKeyValueList::GetAsString(const QString& Name) const
{
    const TItem* item = Find(Name);
    return item ? item->Text : QString();
}

// Unlike GetAsString it keeps the quotes of a literal, so the result can be handed to SetAsRaw and
// gives the same kind of value again.
QString TKeyValueList::GetAsRaw(const QString& Name) const
{
    const TItem* item = Find(Name);
    return item ? StoredText(*item) : QString();
}

int TKeyValueList::AsIntDef(const QString& Name, int Default) const
{
    const TItem* item = Find(Name);
    // A literal gives the default even when its content is numeric. Missing names, empty texts,
    // fractions and values outside the int range end in the default as well, so this getter does
    // not raise.
    if (!item || item->Literal)
        return Default;
    bool ok = false;
    const int v = item->Text.toInt(&ok, 10);
    return ok ? v : Default;
}

bool TKeyValueList::AsBoolDef(const QString& Name, bool Default) const
{
    const TItem* item = Find(Name);
    if (!item || item->Literal || item->Text.isEmpty())
        return Default;
    if (item->Text.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (item->Text.compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (!IsVevodavevNumber(item->Text))
        return Default;
    double v = 0;
    if (!TryAsDouble(item->Text, v))
        return Default;
    return v != 0;
}

QString TKeyValueList::GetName(int Index) const
{
    return ItemAt(Index).Name;
}

// Sets, replaces or removes one named item. The name is checked first, so even a removal raises
// for a name that is not an identifier.
void TKeyValueList::Put(const QString& Name, QString Text, bool Literal, const char* Operation)
{
    if (!IsVevodavevIdentifier(Name))
        RaiseTypeError(ClassName(), Operation, "Name is not identifier");
    const int i = IndexOfName(Name);
    // An empty plain value means removal, and removing a missing name does nothing. Later items
    // move down by one index. An empty literal is not caught here and is stored.
    if (Text.isEmpty() && !Literal) {
        if (i >= 0)
            FList.erase(FList.begin() + i);
        return;
    }
    if (i >= 0) {
        // Replacing keeps the position and the spelling of the existing name: setting "ID" over
        // "Id" leaves "Id" in the text that is written.
        FList[static_cast<size_t>(i)].Text = std::move(Text);
        FList[static_cast<size_t>(i)].Literal = Literal;
        return;
    }
    TItem item;
    item.Name = Name;
    item.Text = std::move(Text);
    item.Literal = Literal;
    FList.push_back(std::move(item));
}

// Differs from Put in that an empty plain text is stored, not taken as a removal. For a repeated
// name the last value wins at the first position: a=1, b=2, A=3 becomes a=3, b=2.
void TKeyValueList::PutParsed(QString Name, QString Text, bool Literal)
{
    const int i = IndexOfName(Name);
    if (i >= 0) {
        FList[static_cast<size_t>(i)].Text = std::move(Text);
        FList[static_cast<size_t>(i)].Literal = Literal;
        return;
    }
    TItem item;
    item.Name = std::move(Name);
    item.Text = std::move(Text);
    item.Literal = Literal;
    FList.push_back(std::move(item));
}

void TKeyValueList::SetAsIdentifier(const QString& Name, const QString& Value)
{
    CheckIdentifier(Value, "SetAsIdentifier");
    Put(Name, Value, false, "SetAsIdentifier");
}

void TKeyValueList::SetAsLiteral(const QString& Name, const QString& Value)
{
    Put(Name, Value, true, "SetAsLiteral");
}

void TKeyValueList::SetAsInteger(const QString& Name, int Value)
{
    Put(Name, QString::number(Value), false, "SetAsInteger");
}

void TKeyValueList::SetAsNum(const QString& Name, double Value)
{
    QString text = GeneralFloatText(Value);
    CheckNumber(text, "SetAsNum");
    Put(Name, std::move(text), false, "SetAsNum");
}

void TKeyValueList::SetAsBool(const QString& Name, bool Value)
{
    Put(Name, Value ? QStringLiteral("true") : QStringLiteral("false"), false, "SetAsBool");
}

void TKeyValueList::SetAPIAsNum(const QString& Name, const QString& APIString)
{
    CheckNumber(APIString, "SetAPIAsNum");
    Put(Name, APIString, false, "SetAPIAsNum");
}

void TKeyValueList::SetAsRaw(const QString& Name, const QString& Value)
{
    // The opening quote alone decides for a literal, so a text of just two quotes stores an empty
    // literal, while an empty Value goes on to Put and removes the item.
    if (Value.startsWith(QLatin1Char('"'))) {
        Put(Name, UnquoteStored(Value), true, "SetAsRaw");
        return;
    }
    // Unquoted text must have one of the two plain forms; anything else would be written unescaped
    // and could break the message apart.
    if (!Value.isEmpty() && !IsVevodavevIdentifier(Value) && !IsVevodavevNumber(Value))
        RaiseTypeError(ClassName(), "SetAsRaw", "Value is not identifier");
    Put(Name, Value, false, "SetAsRaw");
}

// ---------------------------------------------------------------------------------------------
// TMetaList

TMetaList::TMetaList(const QString& Identifier)
{
    SetIdentifier(Identifier);
}

void TMetaList::SetIdentifier(const QString& Value)
{
    CheckIdentifier(Value, "SetIdentifier");
    FIdentifier = Value;
}

// The three opening brackets match the first characters of the placeholders stored by the list
// setters below, which is how an item with a nested list gets its kind. Other characters follow
// the base rule, which raises for unknown ones.
TMetaItemType TMetaList::CharType(QChar C) const
{
    switch (C.unicode()) {
    case u'[':
        return itMetaList;
    case u'<':
        return itValueList;
    case u'(':
        return itKeyValueList;
    default:
        return TItemList::CharType(C);
    }
}

void TMetaList::AppendAPIText(QString& Out) const
{
    // A named list is written as name=[...], one without an identifier as [...] alone.
    if (!FIdentifier.isEmpty()) {
        Out += FIdentifier;
        Out += QLatin1Char('=');
    }
    Out += QLatin1Char('[');
    AppendItems(Out);
    Out += QLatin1Char(']');
}

// The result still belongs to this list: the caller must not delete it, nor use it after the item
// is replaced or this list is gone. A plain item has no nested list, so the cast gives null and
// the same error is raised as for a list of another type.
TMetaList* TMetaList::GetAsMetaList(int Index) const
{
    const TItem& item = ItemAt(Index);
    auto* list = dynamic_cast<TMetaList*>(item.List.get());
    if (!list)
        RaiseTypeError(ClassName(), "GetAsMetaList", "MetaItem is not MetaList");
    return list;
}

TValueList* TMetaList::GetAsValueList(int Index) const
{
    const TItem& item = ItemAt(Index);
    auto* list = dynamic_cast<TValueList*>(item.List.get());
    if (!list)
        RaiseTypeError(QStringLiteral("TMetaList"), "GetAsValueList", "MetaItem is not ValueList");
    return list;
}

TKeyValueList* TMetaList::GetAsKeyValueList(int Index) const
{
    const TItem& item = ItemAt(Index);
    auto* list = dynamic_cast<TKeyValueList*>(item.List.get());
    if (!list)
        RaiseTypeError(QStringLiteral("TMetaList"), "GetAsKeyValueList",
                       "MetaItem is not KeyValueList");
    return list;
}

// Takes ownership of Value; a list formerly held at Index is destroyed. With a null Value only the
// placeholder remains: it is written as an empty list, but the typed getters raise for that item.
void TMetaList::PutList(int Index, QString Placeholder, std::unique_ptr<TItemList> Value)
{
    TItem& item = PutAt(Index);
    item.Text = std::move(Placeholder);
    item.Literal = false;
    item.List = std::move(Value);
}

void TMetaList::SetAsMetaList(int Index, std::unique_ptr<TMetaList> Value)
{
    // Has to be built before Value is moved away in the next statement. It records the identifier
    // of this moment; a later SetIdentifier on the nested list changes the written text but not
    // this placeholder.
    QString placeholder = QLatin1Char('[') + (Value ? Value->Identifier() : QString()) + QLatin1Char(']');
    PutList(Index, std::move(placeholder), std::move(Value));
}

void TMetaList::SetAsValueList(int Index, std::unique_ptr<TValueList> Value)
{
    PutList(Index, QStringLiteral("<>"), std::move(Value));
}

void TMetaList::SetAsKeyValueList(int Index, std::unique_ptr<TKeyValueList> Value)
{
    PutList(Index, QStringLiteral("()"), std::move(Value));
}

std::unique_ptr<TMetaList> TMetaList::CreateCopy(const TMetaList& Template)
{
    // CopyItemsFrom copies only items, so the identifier has to be passed here. Nested meta lists
    // come through this method again, which makes the copy deep.
    auto copy = std::make_unique<TMetaList>(Template.FIdentifier);
    copy->CopyItemsFrom(Template);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// TVevodavevMsg

TVevodavevMsg::TVevodavevMsg(std::unique_ptr<TMetaList> Data, std::unique_ptr<THeader> Header)
    : FData(std::move(Data)), FHeader(std::move(Header))
{
}

TVevodavevMsg::~TVevodavevMsg() = default;
