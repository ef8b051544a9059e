/*
 * Turns HTML into plain text, finds the code page it declares, rewrites parts of its source and
 * searches text for bracketed names. TTag::Read is the tokenizer: HtmlToText and GetHtmlCodePage
 * call it in a loop with a 1-based position that it moves past each tag, and HtmlToText takes the
 * text between one tag's end and the next tag's start. Tag and entity names are looked up in two
 * string trees built from the tables on first use. ReplaceCidReferences and WithoutNavigation do
 * not tokenize; they search for angle brackets and copy the stretches in between. TReferenceFinder
 * builds its automaton once and then scans a text in one pass.
 */
#include "agent/mail/HtmlU.h"

#include "QxCommon/ClassesU.h"

#include <QUrl>

#include <vector>

// nbsp gives 32, an ordinary space, not 160. Names that differ only in case are separate entries,
// such as Agrave 192 and agrave 224, so an entity name must not be folded before the lookup. No
// name here is the beginning of another, which DecodeEntityName relies on when it takes a node's
// first child.
const TEntityMap EntityMap[101] = {
    {"quot", 34},    {"apos", 39},    {"amp", 38},     {"lt", 60},      {"gt", 62},      {"nbsp", 32},
    {"iexcl", 161},  {"cent", 162},   {"pound", 163},  {"curren", 164}, {"yen", 165},    {"brvbar", 166},
    {"sect", 167},   {"uml", 168},    {"copy", 169},   {"ordf", 170},   {"laquo", 171},  {"not", 172},
    {"shy", 173},    {"reg", 174},    {"macr", 175},   {"deg", 176},    {"plusmn", 177}, {"sup2", 178},
    {"sup3", 179},   {"acute", 180},  {"micro", 181},  {"para", 182},   {"middot", 183}, {"cedil", 184},
    {"sup1", 185},   {"ordm", 186},   {"raquo", 187},  {"frac14", 188}, {"frac12", 189}, {"frac34", 190},
    {"iquest", 191}, {"times", 215},  {"divide", 247}, {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194},
    {"Atilde", 195}, {"Auml", 196},   {"Aring", 197},  {"AElig", 198},  {"Ccedil", 199}, {"Egrave", 200},
    {"Eacute", 201}, {"Ecirc", 202},  {"Euml", 203},   {"Igrave", 204}, {"Iacute", 205}, {"Icirc", 206},
    {"Iuml", 207},   {"ETH", 208},    {"Ntilde", 209}, {"Ograve", 210}, {"Oacute", 211}, {"Ocirc", 212},
    {"Otilde", 213}, {"Ouml", 214},   {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219},
    {"Uuml", 220},   {"Yacute", 221}, {"THORN", 222},  {"szlig", 223},  {"agrave", 224}, {"aacute", 225},
    {"acirc", 226},  {"atilde", 227}, {"auml", 228},   {"aring", 229},  {"aelig", 230},  {"ccedil", 231},
    {"egrave", 232}, {"eacute", 233}, {"ecirc", 234},  {"euml", 235},   {"igrave", 236}, {"iacute", 237},
    {"icirc", 238},  {"iuml", 239},   {"eth", 240},    {"ntilde", 241}, {"ograve", 242}, {"oacute", 243},
    {"ocirc", 244},  {"otilde", 245}, {"ouml", 246},   {"oslash", 248}, {"ugrave", 249}, {"uacute", 250},
    {"ucirc", 251},  {"uuml", 252},   {"yacute", 253}, {"thorn", 254},  {"yuml", 255},
};

// Names must be in lower case, because TTag::Read lowers a tag's name before looking it up. A tag
// that is not listed is still read, with the ID tiUnknown.
const TTagMap TagMap[35] = {
    {"a", tiA},       {"b", tiB},         {"i", tiI},        {"p", tiP},         {"u", tiU},
    {"--", tiComment}, {"br", tiBr},      {"img", tiImg},    {"dd", tiDD},       {"dl", tiDL},
    {"dt", tiDT},     {"h1", tiH1},       {"h2", tiH2},      {"h3", tiH3},       {"h4", tiH4},
    {"h5", tiH5},     {"h6", tiH6},       {"h7", tiH7},      {"li", tiLI},       {"tr", tiTR},
    {"td", tiTD},     {"th", tiTH},       {"ul", tiUL},      {"div", tiDiv},     {"pre", tiPre},
    {"body", tiBody}, {"meta", tiMeta},   {"font", tiFont},  {"table", tiT},     {"tbody", tiTB},
    {"strong", tiEm}, {"address", tiAddr}, {"head", tiHead}, {"style", tiStyle}, {"script", tiScript},
};

// ISO 8859-10 to -15 carry Windows' numbers; there is no part 12.
const TCPMap CPMap[18] = {
    {"", 0},
    {"us-ascii", 0},
    {"iso-8859-1", 28591},
    {"iso-8859-2", 28592},
    {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},
    {"iso-8859-9", 28599},
    {"iso-8859-10", 28600},
    {"iso-8859-11", 28601},
    {"iso-8859-12", 0},
    {"iso-8859-13", 28603},
    {"iso-8859-14", 28604},
    {"iso-8859-15", 28605},
    {"utf-8", 65001},
};

// The tree is built at the first call, which C++ makes safe for concurrent callers, and is never
// deleted, so it stays usable while other static objects are destroyed.
TStringTree& EntityTree()
{
    static TStringTree* tree = [] {
        auto* t = new TStringTree(nullptr, QChar());
        // The decoded character is added as one more letter after the name: "amp" goes in as
        // "amp&", and the node below the "p" then carries the answer as its ID.
        for (const TEntityMap& e : EntityMap)
            t->AddString(QString::fromLatin1(e.name) + QChar(e.ch));
        return t;
    }();
    return *tree;
}

// Works like EntityTree, except that the letter after the name is the tag's number, which
// therefore has to fit in 16 bits. LookupTag turns it back into a TTagID.
TStringTree& TagTree()
{
    static TStringTree* tree = [] {
        auto* t = new TStringTree(nullptr, QChar());
        for (const TTagMap& m : TagMap)
            t->AddString(QString::fromLatin1(m.Name) + QChar(static_cast<char16_t>(m.Tag)));
        return t;
    }();
    return *tree;
}

namespace {

// Whether the token being read is an attribute whose value started without a quote mark.
bool InUnquotedValue(const QString& Token)
{
    const qsizetype eq = Token.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    // A value that has not begun yet counts as unquoted, so the slash in href=/index belongs to
    // the value.
    return eq + 1 >= Token.size() ||
           (Token[eq + 1] != QLatin1Char('"') && Token[eq + 1] != QLatin1Char('\''));
}

// 1-based access; 0 outside the text.
QChar At(const QString& S, int I) { return I >= 1 && I <= S.size() ? S[I - 1] : QChar(); }

TTagID LookupTag(const QString& Name)
{
    if (Name.isEmpty())
        return tiUnknown;
    TStringTree* node = TagTree().Find(Name);
    if (!node)
        return tiUnknown;
    // A node can have longer names below it besides its own leaf: "b" also leads to "br" and
    // "body". The leaf must therefore be searched for, and a mere beginning such as "ta" has none
    // and stays unknown.
    for (int i = 0; i < node->Count(); ++i)
        if (node->Get(i)->IsLeaf())
            return static_cast<TTagID>(node->Get(i)->ID().unicode());
    return tiUnknown;
}

// Takes the name without "&" and ";", either listed or numeric: "#65" and "#x41" both give A. On
// false, Out is left untouched and the caller keeps the source text.
bool DecodeEntityName(const QString& Name, QChar& Out)
{
    if (Name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        uint value = 0;
        // At least one digit must follow the x. A bare "#x" drops to the decimal branch, which
        // refuses the x, and a bare "#" leaves ok false.
        if (Name.size() > 2 && (Name[1] == QLatin1Char('x') || Name[1] == QLatin1Char('X'))) {
            // Each digit is checked because toUInt alone would also accept a sign or surrounding
            // blanks. Characters beyond ASCII are replaced by 'g', which is no hex digit, since
            // isxdigit is undefined for large values.
            for (QChar c : Name.mid(2))
                if (!isxdigit(c.unicode() < 128 ? c.unicode() : 'g'))
                    return false;
            value = Name.mid(2).toUInt(&ok, 16);
        } else if (Name.size() > 1) {
            for (QChar c : Name.mid(1))
                if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                    return false;
            value = Name.mid(1).toUInt(&ok, 10);
        }
        // The result is a single QChar, so a reference to a character above 65535 is refused and
        // stays in the text as written.
        if (!ok || value >= 65536)
            return false;
        // NUL and halves of surrogate pairs are no characters of their own.
        Out = value == 0 || (value >= 0xD800 && value <= 0xDFFF) ? QChar(0xFFFD) : QChar(static_cast<char16_t>(value));
        return true;
    }
    TStringTree* node = EntityTree().Find(Name);
    if (!node || node == &EntityTree() || !node->HasOneLeaf())
        return false;
    Out = node->Get(0)->ID();
    return true;
}

} // namespace

bool TTag::Read(const QString& HTML, int& I)
{
    FName.clear();
    FID = tiUnknown;
    FKind = ttStart;
    FAttr.clear();
    FStart = 0;
    FStop = 0;
    const int len = static_cast<int>(HTML.size());
    if (I < 1)
        I = 1;
    while (I < len && At(HTML, I) != QLatin1Char('<'))
        ++I;
    FStart = I;
    ++I;
    if (At(HTML, I) == QLatin1Char('/')) {
        FKind = ttEnd;
        ++I;
    } else if (At(HTML, I) == QLatin1Char('!')) {
        FKind = ttAtomic;
        if (At(HTML, I + 1) == QLatin1Char('-') && At(HTML, I + 2) == QLatin1Char('-') && len - (I + 2) >= 3) {
            const int from = I + 3; // 1-based, after "--"
            // A comment ends only at "-->", so a ">" or a whole tag inside it is skipped with it.
            const qsizetype end = HTML.indexOf(QLatin1String("-->"), from - 1);
            if (end < 0)
                return false;
            // The body of the comment becomes the name. The kind stays ttAtomic, so HtmlToText
            // neither opens nor closes anything for it.
            FName = HTML.mid(from - 1, end - (from - 1)).toLower();
            FID = tiComment;
            // end is 0-based and points at the first dash; adding 3 gives the 1-based position of
            // the ">".
            FStop = static_cast<int>(end) + 3;
            I = FStop + 1;
            return true;
        }
        // Other declarations are read like tags: "<!DOCTYPE html>" becomes an atomic tag named
        // doctype with the attribute html.
        ++I;
    }
    QString token;
    bool first = true;
    // The first token is the tag's name in lower case; later ones are attributes and keep their
    // case, which matters for file names and URLs. Empty tokens are ignored, so a run of blanks
    // does no harm.
    auto endToken = [&] {
        if (token.isEmpty())
            return;
        if (first) {
            FName = token.toLower();
            first = false;
        } else {
            FAttr.append(token);
        }
        token.clear();
    };
    while (I < len && At(HTML, I) != QLatin1Char('>')) {
        const QChar c = At(HTML, I);
        if (c == QLatin1Char(' ')) {
            endToken();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype close = HTML.indexOf(c, I); // 0-based search from the next character
            const int stop = close < 0 ? len : static_cast<int>(close) + 1;
            token += HTML.mid(I - 1, stop - I + 1);
            I = stop;
        } else if (c == QLatin1Char('/') && !InUnquotedValue(token)) {
            // A slash in an attribute's unquoted value (a URL) is part of the value; after a
            // quoted value ("x.png"/>) it makes the tag atomic.
            if (FKind != ttStart) {
                // A slash in an end tag, in a declaration, or for the second time in a start tag
                // stops the reading here, before the name is looked up, so FID is still tiUnknown.
                FStop = I;
                endToken();
                return false;
            }
            FKind = ttAtomic;
        } else {
            token += c;
        }
        ++I;
    }
    endToken();
    FID = LookupTag(FName);
    FStop = I;
    const bool ok = I <= len;
    I = FStop + 1;
    return ok;
}

// The first attribute of that name wins, whatever its case. The value comes back without its quote
// marks but with its entities undecoded; a missing attribute, or one without "=", gives a null
// string.
QString TTag::AttrVal(const QString& AttrName) const
{
    for (const QString& a : FAttr) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        if (eq < 0 || a.left(eq).compare(AttrName, Qt::CaseInsensitive) != 0)
            continue;
        QString v = a.mid(eq + 1);
        // Both ends must carry the same mark, and the length check keeps a value that is a single
        // quote mark from being stripped twice.
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return QString();
}

// Goes through the text once and does not look again at what it decoded, so "&amp;lt;" becomes
// "&lt;" and not "<".
QString DecodeEntities(const QString& Text)
{
    QString out;
    out.reserve(Text.size());
    const qsizetype n = Text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Text[i];
        if (c != QLatin1Char('&')) {
            out += c;
            ++i;
            continue;
        }
        qsizetype semi = -1;
        // The semicolon may be at most 11 characters after the "&", which allows names of up to
        // 10. A blank ends the search, so a plain ampersand between words stays as it is.
        for (qsizetype j = i + 1; j < n && j <= i + 11; ++j) {
            if (Text[j] == QLatin1Char(' '))
                break;
            if (Text[j] == QLatin1Char(';')) {
                semi = j;
                break;
            }
        }
        QChar decoded;
        // In "a &amp; b" the "&" is at 2 and the semicolon at 6; the three characters between them
        // are looked up and reading goes on at 7. The first condition rules out "&;".
        if (semi > i + 1 && semi - i - 1 <= 10 && DecodeEntityName(Text.mid(i + 1, semi - i - 1), decoded)) {
            out += decoded;
            i = semi + 1;
        } else {
            // Only the "&" is copied and the next character is read normally, so in "&&lt;" the
            // second "&" still starts an entity and the result is "&<".
            out += c;
            ++i;
        }
    }
    return out;
}

namespace {

// Open tags by name, newest last, with a count per name: an end tag that matches nothing costs
// nothing, and unwinding to a match pops each tag once.
class TOpenTags {
public:
    void Push(const QString& Name)
    {
        FStack.push_back(Name);
        ++FCount[Name];
    }
    void PopTo(const QString& Name)
    {
        // Needed for the loop below, which has no other end: without an entry of that name it
        // would empty the stack and then read from it.
        if (FCount.value(Name) == 0)
            return;
        for (;;) {
            // Copied, because pop_back destroys the string while its name is still needed for the
            // count. With table, tr, td and b open, PopTo("tr") removes b, td and tr.
            const QString top = FStack.back();
            FStack.pop_back();
            if (--FCount[top] == 0)
                FCount.remove(top);
            if (top == Name)
                return;
        }
    }
    bool Has(const QString& Name) const { return FCount.value(Name) > 0; }
    bool Empty() const { return FStack.empty(); }

private:
    std::vector<QString> FStack;
    QHash<QString, int> FCount;
};

} // namespace

// Each round takes the text in front of a tag, writes it, and then lets the tag add its own marks
// and breaks. "<p>one</p><p>two</p>" gives "one", a blank line, "two", and a blank line: the first
// <p> finds nothing to break after, and the second finds the break already there.
QString HtmlToText(const QString& HTML)
{
    QString result;
    bool pre = false;
    // Nothing is written before the first start tag that is not hidden.
    bool started = false;
    // True while nothing has followed the last break, so that blanks in front of the next text are
    // dropped.
    bool lineStart = true;
    int I = 1;
    // The 1-based position right after the last tag, where the next text begins. Every path
    // through the loop must set it, or text would be taken twice.
    int prevStop = 1;
    TOpenTags tags;
    TOpenTags hidden; // head, style, script
    TTag tag;
    const QString tdName = QStringLiteral("td");
    enum { bNone, bLine, bPara };
    while (tag.Read(HTML, I)) {
        if (tag.FID == tiHead || tag.FID == tiStyle || tag.FID == tiScript) {
            if (tag.FKind == ttStart)
                hidden.Push(tag.FName);
            else if (tag.FKind == ttEnd)
                hidden.PopTo(tag.FName);
            prevStop = tag.FStop + 1;
            continue;
        }
        // Inside a hidden element everything is skipped up to its end tag. The tags in there do
        // not reach the other stack, so an unbalanced one cannot disturb it.
        if (!hidden.Empty()) {
            prevStop = tag.FStop + 1;
            continue;
        }
        QString text = HTML.mid(prevStop - 1, qMax(0, tag.FStart - prevStop));
        if (!pre) {
            QString squeezed;
            squeezed.reserve(text.size());
            bool inRun = false;
            for (QChar c : text) {
                // Line ends, tabs and other control characters count as blanks, and each run
                // becomes one space.
                if (c.unicode() < 33) {
                    if (!inRun)
                        squeezed += QLatin1Char(' ');
                    inRun = true;
                } else {
                    squeezed += c;
                    inRun = false;
                }
            }
            text = squeezed;
            if (lineStart) {
                qsizetype k = 0;
                while (k < text.size() && text[k].unicode() <= 32)
                    ++k;
                text.remove(0, k);
            }
        }
        // Switched only after the text was taken, because that text lies in front of the tag:
        // before <pre> it is still squeezed, before </pre> it still keeps its blanks.
        if (tag.FID == tiPre)
            pre = tag.FKind == ttStart;
        if (tag.FKind == ttStart)
            started = true;
        int brk = bNone;
        if (started) {
            if (!text.isEmpty()) {
                // Decoded after the squeezing, so the spaces from "&nbsp;&nbsp;" both survive.
                result += DecodeEntities(text);
                lineStart = false;
            }
            // The bullet brings its own line break and so does not depend on the break rule below,
            // which is switched off inside table cells.
            if (tag.FKind == ttStart && tag.FID == tiLI)
                result += QStringLiteral("\r\n\t* ");
            else if (tag.FKind == ttStart && (tag.FID == tiDD || tag.FID == tiTD))
                result += QLatin1Char('\t');
            switch (tag.FID) {
            case tiBr: brk = bLine; break;
            case tiP:
            case tiDL:
            case tiPre:
            case tiH1:
            case tiH2:
            case tiH3:
            case tiH4:
            case tiH5:
            case tiH6:
            case tiH7: brk = bPara; break;
            case tiDiv:
            case tiDT:
            case tiAddr:
                if (tag.FKind != ttStart)
                    brk = bLine;
                break;
            case tiTR:
                if (tag.FKind == ttEnd)
                    brk = bLine;
                break;
            case tiImg:
                if (tag.FKind != ttEnd) {
                    // An image becomes its source in brackets, the form that TReferenceFinder
                    // looks for.
                    const QString src = tag.AttrVal(QStringLiteral("src"));
                    if (!src.isEmpty())
                        result += QLatin1Char('[') + src + QLatin1Char(']');
                }
                break;
            default: break;
            }
            // No break is written inside a table cell, at the very start, or when the text already
            // ends in one, so neighbouring block tags do not pile up empty lines.
            if (brk != bNone && !tags.Has(tdName) && result.size() >= 2 && result.back() != QLatin1Char('\n') &&
                result[result.size() - 2] != QLatin1Char('\r')) {
                result += brk == bLine ? QStringLiteral("\r\n") : QStringLiteral("\r\n\r\n");
                lineStart = true;
            }
        }
        // The stack changes only after the output, so a tag is judged by what surrounds it: a
        // </td> is still inside its cell. Atomic tags open nothing and are left out.
        if (tag.FKind == ttEnd)
            tags.PopTo(tag.FName);
        else if (tag.FKind == ttStart)
            tags.Push(tag.FName);
        prevStop = tag.FStop + 1;
    }
    // The text goes to an editor: no NUL characters (preformatted text and sources keep theirs)
    // and no half of a surrogate pair (a tag left open at the end is read without the text's last
    // character, which may be the second half of a source's last character).
    for (qsizetype i = 0; i < result.size(); ++i) {
        // A complete pair is stepped over as one character. Each replacement is one unit for one
        // unit, so the length does not change.
        if (result[i].isHighSurrogate() && i + 1 < result.size() && result[i + 1].isLowSurrogate())
            ++i;
        else if (result[i].unicode() == 0 || result[i].isSurrogate())
            result[i] = QChar(0xFFFD);
    }
    return result;
}

// The first content-type meta tag with a charset decides, and a charset missing from the table
// gives 0 without looking further. 0 also stands for no declaration and for us-ascii.
int GetHtmlCodePage(const QString& HTML)
{
    int I = 1;
    TTag tag;
    // Looks for tags only while the position is below 512; a tag found from there is read to its
    // end.
    while (I < 512 && tag.Read(HTML, I)) {
        if (tag.FID != tiMeta)
            continue;
        if (tag.AttrVal(QStringLiteral("http-equiv")).compare(QLatin1String("content-type"), Qt::CaseInsensitive) != 0)
            continue;
        const QString content = tag.AttrVal(QStringLiteral("content")).toLower();
        const qsizetype at = content.indexOf(QLatin1String("charset="));
        // "text/html;" has 10 characters, so a valid charset cannot start earlier, and the same
        // test catches the -1 of a failed search. In "text/html; charset=utf-8" it starts at 11
        // and the name at 19, giving 65001.
        if (!content.startsWith(QLatin1String("text/html;")) || at < 10)
            continue;
        const QString name = content.mid(at + 8);
        for (const TCPMap& m : CPMap)
            if (name == QLatin1String(m.CharsetName))
                return m.CodePage;
        return 0;
    }
    return 0;
}

// The two lists run in parallel and keep every pair; the hash answers lookups, and for ids that
// are equal apart from case the first one added wins.
void TCidMap::Add(const QString& Id, const QString& FileName)
{
    FIds.append(Id);
    FFiles.append(FileName);
    const QString key = Id.toCaseFolded();
    if (!FByKey.contains(key))
        FByKey.insert(key, FileName);
}

QString TCidMap::File(QStringView Id) const
{
    // An unknown id gives an empty string, which ReplaceCidReferences takes as "leave the
    // reference alone".
    return FByKey.value(Id.toString().toCaseFolded());
}

void TCidMap::RemoveFile(const QString& FileName)
{
    // Backwards, so that a removal does not shift the entries still to be visited. Both lists must
    // lose the same index to stay in step.
    for (qsizetype i = FFiles.size() - 1; i >= 0; --i)
        if (FFiles[i] == FileName) {
            FFiles.removeAt(i);
            FIds.removeAt(i);
        }
    // Rebuilt and not just trimmed, because an id may have a second file: with x for a.png and
    // then x for b.png, removing a.png makes x lead to b.png.
    FByKey.clear();
    for (qsizetype i = 0; i < FIds.size(); ++i)
        if (const QString key = FIds[i].toCaseFolded(); !FByKey.contains(key))
            FByKey.insert(key, FFiles[i]);
}

void TCidMap::Clear()
{
    FIds.clear();
    FFiles.clear();
    FByKey.clear();
}

// Replaces "cid:" references inside tags by file names, percent-encoded in the result and as they
// are in AsText. With a1 mapped to "my pic.png", src="cid:a1" becomes src="my%20pic.png" in the
// one and src="my pic.png" in the other.
QString ReplaceCidReferences(const QString& HTML, const TCidMap& Map, QString* AsText)
{
    // Set first, so that AsText is filled on the early returns too.
    if (AsText)
        *AsText = HTML;
    if (Map.IsEmpty())
        return HTML;
    // Built as it goes: each span is searched within itself only, and the text between the
    // replacements is copied once.
    QString out, text;
    // The source is already in the output up to here. It stays 0 until the first replacement,
    // which the end of the function uses to return the source itself.
    qsizetype copied = 0;
    qsizetype pos = 0;
    const qsizetype size = HTML.size();
    const QStringView html(HTML);
    while (pos < size) {
        const qsizetype open = HTML.indexOf(QLatin1Char('<'), pos);
        if (open < 0)
            break;
        qsizetype close = HTML.indexOf(QLatin1Char('>'), open);
        if (close < 0)
            close = size;
        // The first "cid:" of the span, only after "=" or "'", or after a quote that follows "=",
        // and not in the span's first two characters.
        const qsizetype inSpan = html.mid(open, close - open).indexOf(QLatin1String("cid:"));
        const qsizetype cid = inSpan < 0 ? -1 : open + inSpan;
        if (cid >= 2) {
            const QChar before = HTML[cid - 1];
            const bool counts = before == QLatin1Char('=') || before == QLatin1Char('\'') ||
                                (before == QLatin1Char('"') && HTML[cid - 2] == QLatin1Char('='));
            // The id runs from after "cid:" to a blank, a quote mark or the end of the span; an
            // empty one is not looked up.
            qsizetype end = cid + 4;
            while (end < close && HTML[end] != QLatin1Char(' ') && HTML[end] != QLatin1Char('"') &&
                   HTML[end] != QLatin1Char('\''))
                ++end;
            const QString file = counts && end > cid + 4 ? Map.File(html.mid(cid + 4, end - cid - 4)) : QString();
            if (!file.isEmpty()) {
                if (out.isEmpty()) {
                    out.reserve(size + size / 16);
                    if (AsText)
                        text.reserve(size + size / 16);
                }
                out += html.mid(copied, cid - copied);
                out += QString::fromLatin1(QUrl::toPercentEncoding(file));
                if (AsText) {
                    text += html.mid(copied, cid - copied);
                    text += file;
                }
                copied = end;
            }
        }
        pos = close + 1;
    }
    if (copied == 0)
        return HTML;
    out += html.mid(copied);
    if (AsText) {
        text += html.mid(copied);
        *AsText = text;
    }
    return out;
}

namespace {

bool IsTagNameEnd(QChar C)
{
    switch (C.unicode()) {
    case ' ': case '\t': case '\n': case '\r': case '\f': case '/': case '>': return true;
    default: return false;
    }
}

} // namespace

// Cuts every meta, link and base tag out of the source and puts a zero-width space in its place.
// Source without such tags comes back as it is.
QString WithoutNavigation(const QString& HTML)
{
    QString out;
    qsizetype copied = 0;
    const qsizetype size = HTML.size();
    const QStringView html(HTML);
    for (qsizetype open = HTML.indexOf(QLatin1Char('<')); open >= 0 && open < size;
         open = HTML.indexOf(QLatin1Char('<'), open + 1)) {
        bool found = false;
        // All three names have four letters, which the fixed offsets in the test depend on. The
        // character after the name must end it, so "<metadata>" stays.
        for (const char* name : {"meta", "link", "base"})
            if (open + 5 <= size && html.mid(open + 1, 4).compare(QLatin1String(name), Qt::CaseInsensitive) == 0 &&
                (open + 5 == size || IsTagNameEnd(HTML[open + 5])))
                found = true;
        if (!found)
            continue;
        // A tag that is never closed takes the rest of the text with it.
        qsizetype close = HTML.indexOf(QLatin1Char('>'), open);
        close = close < 0 ? size : close + 1;
        if (out.isEmpty())
            out.reserve(size);
        out += html.mid(copied, open - copied);
        // Not a blank: a blank would end the name of a tag that came before ("<meta<meta x>"
        // would leave "<meta x"). A zero-width space ends no tag name, starts none and shows
        // nothing.
        out += QChar(0x200B);
        copied = close;
        // The loop adds 1, so the search goes on right after the removed tag. After a tag that
        // stays, it goes on right after its "<", which also finds a tag begun inside it.
        open = close - 1;
    }
    if (copied == 0)
        return HTML;
    out += html.mid(copied);
    return out;
}

// Builds an Aho-Corasick automaton over the names in brackets: a tree of their characters, then
// for each node a link to follow when the next character does not fit. Find can then look for all
// names in a single pass.
TReferenceFinder::TReferenceFinder(const QStringList& Names)
{
    FNodes.emplace_back();
    std::vector<std::vector<int>> children(1);
    for (const QString& name : Names) {
        if (name.isEmpty())
            continue;
        const QString pattern = QLatin1Char('[') + name + QLatin1Char(']');
        int node = 0;
        for (const QChar c : pattern) {
            // The node number sits above the 16 bits of the character, so one hash holds the edges
            // of all nodes.
            const quint64 key = quint64(node) << 16 | c.unicode();
            auto it = FEdges.constFind(key);
            if (it == FEdges.constEnd()) {
                FNodes.emplace_back();
                children.emplace_back();
                const int added = static_cast<int>(FNodes.size()) - 1;
                FEdges.insert(key, added);
                children[size_t(node)].push_back(added);
                node = added;
            } else {
                node = it.value();
            }
        }
        // Marks the node where a name ends. Duplicate names end at the same node and are reported
        // once.
        FNodes[size_t(node)].Length = static_cast<int>(pattern.size());
    }
    // The fail links breadth first: each node's longest proper suffix that is a prefix of a name.
    std::vector<std::pair<int, char16_t>> edgeOf(FNodes.size(), {0, 0});
    // Turns the edges round, so that each node knows its parent and the character leading to it.
    for (auto it = FEdges.constBegin(); it != FEdges.constEnd(); ++it)
        edgeOf[size_t(it.value())] = {int(it.key() >> 16), char16_t(it.key() & 0xFFFF)};
    std::vector<int> queue(children[0].begin(), children[0].end());
    for (size_t q = 0; q < queue.size(); ++q) {
        const int node = queue[q];
        const auto [parent, c] = edgeOf[size_t(node)];
        // Nodes right below the root keep their initial link, since a step from the root with
        // their own character would lead back to themselves. For deeper nodes the parent's link is
        // ready, because shallower nodes come first in the queue.
        if (parent != 0)
            FNodes[size_t(node)].Fail = Step(FNodes[size_t(parent)].Fail, c);
        const TNode& fail = FNodes[size_t(FNodes[size_t(node)].Fail)];
        // Next leads to the nearest shorter name that ends at the same place and skips the nodes
        // in between that end none.
        FNodes[size_t(node)].Next = fail.Length >= 0 ? FNodes[size_t(node)].Fail : fail.Next;
        queue.insert(queue.end(), children[size_t(node)].begin(), children[size_t(node)].end());
    }
}

// Follows the edge for C, falling back along the links until one fits. Each link leads to a
// shallower node, so the loop ends at the root at the latest. The constructor uses it as well,
// while only the shallower links are set.
int TReferenceFinder::Step(int Node, char16_t C) const
{
    for (;;) {
        const auto it = FEdges.constFind(quint64(Node) << 16 | C);
        if (it != FEdges.constEnd())
            return it.value();
        if (Node == 0)
            return 0;
        Node = FNodes[size_t(Node)].Fail;
    }
}

void TReferenceFinder::Find(QStringView Text,
                            const std::function<void(qsizetype Start, qsizetype Length)>& Found) const
{
    if (IsEmpty())
        return;
    // Every call starts at the root and the state is local, so a name split between two calls is
    // not found.
    int node = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        node = Step(node, Text[i].unicode());
        // Several names can end at one character. With the names "a" and "x[a", the text "[x[a]"
        // reports start 0 with length 5, then start 2 with length 3. Node 0 ends the chain.
        for (int at = FNodes[size_t(node)].Length >= 0 ? node : FNodes[size_t(node)].Next; at > 0;
             at = FNodes[size_t(at)].Next) {
            const int length = FNodes[size_t(at)].Length;
            Found(i - length + 1, length);
        }
    }
}
