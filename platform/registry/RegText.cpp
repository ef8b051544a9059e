#include "platform/registry/RegText.h"

#include <QHash>
#include <QStringDecoder>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The value types the text form reads and writes in forms of their own (a quoted text, a dword,
// the 8-bit texts of REGEDIT4); every other type goes as hex bytes.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegDword = 4;

const QString kHeader5 = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kHeader4 = QStringLiteral("REGEDIT4");

QString CanonicalRoot(QStringView Name)
{
    static const std::pair<QLatin1String, QLatin1String> roots[] = {
        {QLatin1String("HKEY_CURRENT_USER"), QLatin1String("HKEY_CURRENT_USER")},
        {QLatin1String("HKEY_LOCAL_MACHINE"), QLatin1String("HKEY_LOCAL_MACHINE")},
        {QLatin1String("HKLM"), QLatin1String("HKEY_LOCAL_MACHINE")},
        {QLatin1String("HKCU"), QLatin1String("HKEY_CURRENT_USER")},
        {QLatin1String("HKEY_CLASSES_ROOT"), QLatin1String("HKEY_CLASSES_ROOT")},
        {QLatin1String("HKCR"), QLatin1String("HKEY_CLASSES_ROOT")},
        {QLatin1String("HKEY_USERS"), QLatin1String("HKEY_USERS")},
        {QLatin1String("HKU"), QLatin1String("HKEY_USERS")},
        {QLatin1String("HKEY_CURRENT_CONFIG"), QLatin1String("HKEY_CURRENT_CONFIG")},
        {QLatin1String("HKCC"), QLatin1String("HKEY_CURRENT_CONFIG")},
    };
    for (const auto& [name, canonical] : roots)
        if (Name == name)
            return canonical;
    // Folding keeps the length of these names, so only names of the same length are compared.
    for (const auto& [name, canonical] : roots)
        if (Name.size() == name.size() && Name.compare(name, Qt::CaseInsensitive) == 0)
            return canonical;
    return {};
}

} // namespace

QString CanonicalRootName(const QString& Name) { return CanonicalRoot(Name); }

bool SplitRegPath(const QString& Full, QString& Root, QStringList& Path)
{
    // Every section line of a hive comes here when another program's write is read again.
    const QStringView all(Full);
    QStringList parts;
    parts.reserve(all.count(QLatin1Char('\\')));
    bool first = true;
    QString root;
    for (qsizetype from = 0; from < all.size();) {
        qsizetype end = all.indexOf(QLatin1Char('\\'), from);
        if (end < 0)
            end = all.size();
        if (end > from) {
            const QStringView part = all.mid(from, end - from);
            if (first)
                root = CanonicalRoot(part);
            else
                parts.append(part.toString());
            first = false;
        }
        from = end + 1;
    }
    if (first)
        return false;
    Root = root;
    Path = parts;
    return !Root.isEmpty();
}

namespace {

// Reads a quoted text starting at Pos (which holds the opening quote); Pos ends after the
// closing quote. Understands \\ and \" (and \n, \r, \0 as other tools write them).
bool ReadQuoted(QStringView Line, qsizetype& Pos, QString& Out)
{
    ++Pos;
    // Most texts hold no escape: up to the closing quote they are taken whole.
    qsizetype end = Pos;
    while (end < Line.size() && Line[end] != QLatin1Char('"') && Line[end] != QLatin1Char('\\'))
        ++end;
    Out = Line.mid(Pos, end - Pos).toString();
    Pos = end;
    if (Pos < Line.size() && Line[Pos] == QLatin1Char('"')) {
        ++Pos;
        return true;
    }
    while (Pos < Line.size()) {
        const QChar c = Line[Pos++];
        if (c == QLatin1Char('"'))
            return true;
        if (c == QLatin1Char('\\') && Pos < Line.size()) {
            const QChar e = Line[Pos++];
            switch (e.unicode()) {
            case 'n': Out.append(QLatin1Char('\n')); break;
            case 'r': Out.append(QLatin1Char('\r')); break;
            case '0': Out.append(QChar(0)); break;
            default: Out.append(e); break;
            }
            continue;
        }
        Out.append(c);
    }
    return false;
}

// Quotes a name or text: \\ and \" as the registry editor writes them, and the line breaks and
// NUL that would break the line as \n, \r and \0, which ReadQuoted takes back.
QString Quote(const QString& Text)
{
    QString out;
    out.reserve(Text.size() + 2);
    out.append(QLatin1Char('"'));
    for (QChar c : Text) {
        switch (c.unicode()) {
        case '\\': out.append(QLatin1String("\\\\")); break;
        case '"': out.append(QLatin1String("\\\"")); break;
        case '\n': out.append(QLatin1String("\\n")); break;
        case '\r': out.append(QLatin1String("\\r")); break;
        case 0: out.append(QLatin1String("\\0")); break;
        default: out.append(c); break;
        }
    }
    out.append(QLatin1Char('"'));
    return out;
}

bool ParseHexBytes(QStringView Text, QByteArray& Out)
{
    Out.clear();
    const QList<QStringView> items = Text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (items.size() == 1 && items[0].trimmed().isEmpty())
        return true;
    Out.reserve(items.size());
    for (const QStringView& item : items) {
        const QStringView t = item.trimmed();
        if (t.isEmpty() && &item == &items.last())
            continue; // a trailing comma
        bool ok = false;
        const uint b = t.toUInt(&ok, 16);
        if (!ok || t.size() > 2 || b > 0xff)
            return false;
        Out.append(char(b));
    }
    return true;
}

QString DecodeFile(const QByteArray& Bytes, bool& Ok)
{
    Ok = true;
    if (Bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        QString s = dec(Bytes.mid(2));
        Ok = !dec.hasError();
        return s;
    }
    QByteArray body = Bytes.startsWith("\xEF\xBB\xBF") ? Bytes.mid(3) : Bytes;
    QStringDecoder dec(QStringDecoder::Utf8);
    QString s = dec(body);
    if (dec.hasError())
        return QString::fromLatin1(body); // REGEDIT4 files are in the 8-bit code page
    return s;
}

} // namespace

namespace {

// Hands every operation of the file to Take in file order (Take returns false, with ErrorLine
// and Error set, to stop); false with the line and reason of the first fault.
template <typename TTake>
bool ParseOps(const QByteArray& Bytes, TTake&& Take, int& ErrorLine, QString& Error)
{
    auto fail = [&](int line, const QString& why) {
        ErrorLine = line;
        Error = why;
        return false;
    };

    bool decoded = true;
    const QString text = DecodeFile(Bytes, decoded);
    if (!decoded)
        return fail(1, QStringLiteral("not valid UTF-16 text"));
    // Views into the text: a hive of a few thousand lines is read on every change another
    // program makes, so no line is copied.
    std::vector<QStringView> lines;
    lines.reserve(size_t(text.count(QLatin1Char('\n'))) + 1);
    for (qsizetype from = 0;;) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0) {
            lines.push_back(QStringView(text).mid(from));
            break;
        }
        lines.push_back(QStringView(text).mid(from, end - from));
        from = end + 1;
    }
    bool sawHeader = false;
    bool regedit4 = false;
    bool haveSection = false;
    QString root;
    QStringList path;

    for (size_t i = 0; i < lines.size(); ++i) {
        const int lineNo = int(i) + 1;
        QStringView line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (!sawHeader) {
            if (trimmed.isEmpty())
                continue;
            if (trimmed == kHeader5)
                sawHeader = true;
            else if (trimmed == kHeader4)
                sawHeader = regedit4 = true;
            else
                return fail(lineNo, QStringLiteral("not a registry file (no \"%1\" line)").arg(kHeader5));
            continue;
        }
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;

        if (trimmed.startsWith(QLatin1Char('['))) {
            if (!trimmed.endsWith(QLatin1Char(']')))
                return fail(lineNo, QStringLiteral("section without closing \"]\""));
            QString inner = trimmed.mid(1, trimmed.size() - 2).toString();
            const bool del = inner.startsWith(QLatin1Char('-'));
            if (del)
                inner.remove(0, 1);
            if (!SplitRegPath(inner, root, path))
                return fail(lineNo, QStringLiteral("unknown root key in \"[%1]\"").arg(inner));
            if (path.size() > kRegMaxKeyDepth)
                return fail(lineNo, QStringLiteral("key deeper than %1 levels").arg(kRegMaxKeyDepth));
            TRegOp op;
            op.Kind = del ? TRegOp::okDeleteKey : TRegOp::okKey;
            op.Root = root;
            op.Path = path;
            op.Line = lineNo;
            if (!Take(std::move(op)))
                return false;
            haveSection = !del;
            continue;
        }

        if (!haveSection)
            return fail(lineNo, QStringLiteral("value outside a section"));

        TRegOp op;
        op.Root = root;
        op.Path = path;
        op.Line = lineNo;
        qsizetype pos = 0;
        QString name;
        if (trimmed.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (trimmed.startsWith(QLatin1Char('"'))) {
            if (!ReadQuoted(trimmed, pos, name))
                return fail(lineNo, QStringLiteral("value name without closing quote"));
        } else {
            return fail(lineNo, QStringLiteral("expected a section, a value or a comment"));
        }
        while (pos < trimmed.size() && trimmed[pos].isSpace())
            ++pos;
        if (pos >= trimmed.size() || trimmed[pos] != QLatin1Char('='))
            return fail(lineNo, QStringLiteral("expected \"=\" after the value name"));
        ++pos;
        while (pos < trimmed.size() && trimmed[pos].isSpace())
            ++pos;
        QStringView data = trimmed.mid(pos);
        // The first letter decides the form before any comparison that ignores case.
        const char16_t first = data.isEmpty() ? 0 : (data[0].unicode() | 0x20);
        const bool hex = first == u'h' && data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive);
        QString joined; // hex data of several lines
        if (hex) {
            // Hex data goes on over lines that end in a backslash; a comment may follow the
            // bytes of a line or stand on a line of its own in between.
            auto uncomment = [](QStringView Text) {
                const qsizetype semicolon = Text.indexOf(QLatin1Char(';'));
                if (semicolon >= 0)
                    Text.truncate(semicolon);
                return Text.trimmed();
            };
            data = uncomment(data);
            if (data.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
                joined = data.toString();
                while (joined.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
                    joined.chop(1);
                    const QStringView next = lines[++i].trimmed();
                    if (next.startsWith(QLatin1Char(';'))) {
                        joined.append(QLatin1Char('\\'));
                        continue;
                    }
                    joined.append(uncomment(next));
                }
                data = joined;
            }
        }
        op.Value.Name = name;

        if (data == QLatin1String("-")) {
            op.Kind = TRegOp::okDeleteValue;
        } else if (data.startsWith(QLatin1Char('"'))) {
            qsizetype p = 0;
            QString s;
            if (!ReadQuoted(data, p, s))
                return fail(lineNo, QStringLiteral("text value without closing quote"));
            if (!data.mid(p).trimmed().isEmpty() && !data.mid(p).trimmed().startsWith(QLatin1Char(';')))
                return fail(lineNo, QStringLiteral("unexpected text after the value"));
            op.Kind = TRegOp::okValue;
            op.Value.Type = kRegSz;
            op.Value.Text = s;
        } else if (first == u'd' && data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            QStringView h = data.mid(6);
            if (const qsizetype semicolon = h.indexOf(QLatin1Char(';')); semicolon >= 0)
                h.truncate(semicolon);
            h = h.trimmed();
            bool ok = !h.isEmpty() && h.size() <= 8;
            qulonglong v = 0;
            for (qsizetype k = 0; ok && k < h.size(); ++k) {
                const char16_t c = h[k].unicode();
                const int digit = c >= u'0' && c <= u'9' ? c - u'0'
                    : (c | 0x20) >= u'a' && (c | 0x20) <= u'f' ? (c | 0x20) - u'a' + 10 : -1;
                ok = digit >= 0;
                v = v * 16 + qulonglong(digit);
            }
            if (!ok) // other spellings ("0x…") as the number reader takes them
                v = h.toULongLong(&ok, 16);
            if (!ok || h.isEmpty() || h.size() > 8 || v > 0xffffffffULL)
                return fail(lineNo, QStringLiteral("bad dword value \"%1\"").arg(h));
            op.Kind = TRegOp::okValue;
            op.Value.Type = kRegDword;
            op.Value.Dword = std::uint32_t(v);
        } else if (hex) {
            std::uint32_t type = 3;
            qsizetype colon = data.indexOf(QLatin1Char(':'));
            if (colon < 0)
                return fail(lineNo, QStringLiteral("hex value without \":\""));
            const QStringView typeText = data.mid(3, colon - 3);
            if (!typeText.isEmpty()) {
                if (!typeText.startsWith(QLatin1Char('(')) || !typeText.endsWith(QLatin1Char(')')))
                    return fail(lineNo, QStringLiteral("bad hex type \"%1\"").arg(typeText));
                bool ok = false;
                type = typeText.mid(1, typeText.size() - 2).toUInt(&ok, 16);
                if (!ok)
                    return fail(lineNo, QStringLiteral("bad hex type \"%1\"").arg(typeText));
            }
            QByteArray bytes;
            if (!ParseHexBytes(data.mid(colon + 1), bytes))
                return fail(lineNo, QStringLiteral("bad hex data"));
            if (regedit4 && (type == kRegSz || type == kRegExpandSz || type == 7)) {
                // The older format keeps these in the 8-bit code page.
                QByteArray body = bytes;
                while (body.endsWith('\0'))
                    body.chop(1);
                bytes = ToUtf16Le(QString::fromLatin1(body), true);
                if (type == 7)
                    bytes.append(2, '\0');
            }
            op.Kind = TRegOp::okValue;
            op.Value = TRegValue::FromRaw(name, type, bytes);
        } else {
            return fail(lineNo, QStringLiteral("unrecognised value data \"%1\"").arg(data.left(40)));
        }
        if (!Take(std::move(op)))
            return false;
    }
    if (!sawHeader && !text.trimmed().isEmpty())
        return fail(1, QStringLiteral("not a registry file"));
    return true;
}

} // namespace

TRegParseResult ParseRegText(const QByteArray& Bytes)
{
    TRegParseResult r;
    r.Ok = ParseOps(Bytes, [&r](TRegOp&& Op) {
        r.Ops.push_back(std::move(Op));
        return true;
    }, r.ErrorLine, r.Error);
    if (!r.Ok)
        r.Ops.clear();
    return r;
}

void ApplyRegOp(TRegKeyNode& Root, const TRegOp& Op)
{
    switch (Op.Kind) {
    case TRegOp::okKey: Root.Ensure(Op.Path); break;
    case TRegOp::okDeleteKey: Root.Remove(Op.Path); break;
    case TRegOp::okValue: Root.Ensure(Op.Path).SetValue(Op.Value); break;
    case TRegOp::okDeleteValue:
        if (TRegKeyNode* n = Root.Find(Op.Path))
            n->RemoveValue(Op.Value.Name);
        break;
    }
}

namespace {

// Builds a hive tree from operations in file order. The values of one section are gathered
// with an index of their folded names, so a key with thousands of values is built in linear
// time (SetValue's scan would make every re-read of a busy hive quadratic).
class THiveBuilder {
public:
    THiveBuilder(const QString& RootName, TRegKeyNode& Root) : FRootName(RootName), FRoot(Root)
    {
        FRoot = TRegKeyNode{};
    }

    bool Add(TRegOp&& Op, int& ErrorLine, QString& Error)
    {
        if (Op.Root != FRootName) {
            ErrorLine = Op.Line;
            Error = QStringLiteral("section of %1 in the hive of %2").arg(Op.Root, FRootName);
            return false;
        }
        if (Op.Kind != TRegOp::okValue) {
            Flush();
            // A section's values follow its line: the key made here takes them.
            if (Op.Kind == TRegOp::okKey) {
                FKey = &FRoot.Ensure(Op.Path);
                FKeyPath = Op.Path;
            } else {
                FKey = nullptr;
                ApplyRegOp(FRoot, Op);
            }
            return true;
        }
        if (!FGathering || Op.Path != FSectionPath) {
            Flush();
            FSectionPath = Op.Path;
            FGathering = true;
        }
        const QString folded = FoldName(Op.Value.Name);
        const auto it = FIndex.constFind(folded);
        if (it == FIndex.cend()) {
            FIndex.insert(folded, FValues.size());
            FValues.push_back(std::move(Op.Value));
        } else {
            const QString keep = FValues[*it].Name;
            FValues[*it] = std::move(Op.Value);
            FValues[*it].Name = keep;
        }
        return true;
    }

    void Flush()
    {
        if (!FGathering)
            return;
        const bool known = FKey && FKeyPath == FSectionPath;
        TRegKeyNode& node = known ? *FKey : FRoot.Ensure(FSectionPath);
        if (!known)
            FKey = nullptr; // a key made may have moved the one kept
        if (node.Values.empty())
            node.Values = std::move(FValues);
        else
            for (const TRegValue& v : FValues)
                node.SetValue(v);
        FValues.clear();
        FIndex.clear();
        FGathering = false;
    }

private:
    const QString& FRootName;
    TRegKeyNode& FRoot;
    QStringList FSectionPath;
    // The key of the last section line, while no other key was made or removed since.
    TRegKeyNode* FKey = nullptr;
    QStringList FKeyPath;
    bool FGathering = false;
    std::vector<TRegValue> FValues;
    QHash<QString, size_t> FIndex;
};

} // namespace

bool BuildHive(TRegParseResult Parsed, const QString& RootName, TRegKeyNode& Root,
               int& ErrorLine, QString& Error)
{
    THiveBuilder builder(RootName, Root);
    for (TRegOp& op : Parsed.Ops)
        if (!builder.Add(std::move(op), ErrorLine, Error))
            return false;
    builder.Flush();
    return true;
}

bool ReadHive(const QByteArray& Bytes, const QString& RootName, TRegKeyNode& Root,
              int& ErrorLine, QString& Error)
{
    THiveBuilder builder(RootName, Root);
    if (!ParseOps(Bytes, [&](TRegOp&& Op) { return builder.Add(std::move(Op), ErrorLine, Error); },
                  ErrorLine, Error))
        return false;
    builder.Flush();
    return true;
}

namespace {

// Hex data wrapped as the registry editor wraps it: after the comma that brings a line to 77
// characters or more the line ends in a backslash and the next begins with two blanks.
void AppendHexValue(QString& Out, const QString& Head, const QByteArray& Bytes)
{
    static const char digits[] = "0123456789abcdef";
    Out.append(Head);
    qsizetype lineLength = Head.size();
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        const uchar b = uchar(Bytes[i]);
        Out.append(QLatin1Char(digits[b >> 4]));
        Out.append(QLatin1Char(digits[b & 15]));
        if (i + 1 == Bytes.size())
            break;
        Out.append(QLatin1Char(','));
        lineLength += 3;
        if (lineLength >= 77) {
            Out.append(QLatin1String("\\\n  "));
            lineLength = 2;
        }
    }
    Out.append(QLatin1Char('\n'));
}

// A text the quoted form can carry as it is; one with a line break or NUL goes as hex bytes.
bool QuotableText(const QString& Text)
{
    for (QChar c : Text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0)
            return false;
    return true;
}

void AppendValue(QString& Out, const TRegValue& v)
{
    const QString head = v.Name.isEmpty() ? QStringLiteral("@=") : Quote(v.Name) + QLatin1Char('=');
    if (v.Type == kRegSz && !v.KeepRaw && QuotableText(v.Text)) {
        Out.append(head);
        Out.append(Quote(v.Text));
        Out.append(QLatin1Char('\n'));
    } else if (v.Type == kRegDword && !v.KeepRaw) {
        Out.append(head);
        Out.append(QStringLiteral("dword:%1\n").arg(v.Dword, 8, 16, QLatin1Char('0')));
    } else if (v.Type == 3) {
        AppendHexValue(Out, head + QStringLiteral("hex:"), v.RawData());
    } else {
        AppendHexValue(Out, head + QStringLiteral("hex(%1):").arg(v.Type, 0, 16), v.RawData());
    }
}

// Visits every key below Node, depth first in the keys' order, without recursion: a path buffer
// grows and shrinks by one name per level. Visit(Key, Path) returns false to stop.
template <typename TVisit>
void WalkKeys(const TRegKeyNode& Node, const QString& Name, TVisit Visit)
{
    struct TLevel {
        const TRegKeyNode* Key;
        size_t Next;
        qsizetype PathLength;
    };
    std::vector<TLevel> stack{{&Node, 0, Name.size()}};
    QString path = Name;
    while (!stack.empty()) {
        TLevel& top = stack.back();
        if (top.Next == top.Key->SubKeys.size()) {
            stack.pop_back();
            continue;
        }
        const TRegKeyNode& sub = top.Key->SubKeys[top.Next++];
        path.truncate(top.PathLength);
        if (!path.isEmpty())
            path.append(QLatin1Char('\\'));
        path.append(sub.Name);
        if (!Visit(sub, path))
            return;
        stack.push_back({&sub, 0, path.size()});
    }
}

// Writes Node and everything below it, depth first in the keys' order, without recursion: a
// path buffer grows and shrinks by one name per level. A key's section is written when it holds
// values or has no subkeys (its subkeys' sections create it again on reading); EveryKey writes
// every key's section, as the registry editor's export does. The top key's section only when
// Top says so or it holds values.
void AppendKeys(QString& Out, const TRegKeyNode& Node, const QString& Name, bool Top, bool EveryKey)
{
    auto section = [&](const TRegKeyNode& Key, const QString& Path, bool Always) {
        if (!Always && Key.Values.empty())
            return;
        Out.append(QLatin1Char('['));
        Out.append(Path);
        Out.append(QLatin1String("]\n"));
        for (const TRegValue& v : Key.Values)
            AppendValue(Out, v);
        Out.append(QLatin1Char('\n'));
    };
    section(Node, Name, Top && (EveryKey || Node.SubKeys.empty()));
    WalkKeys(Node, Name, [&](const TRegKeyNode& Sub, const QString& Path) {
        section(Sub, Path, EveryKey || Sub.SubKeys.empty());
        return true;
    });
}

// The text of Node with LF line ends; no name or value puts a raw line break into it.
QString RegKeyText(const TRegKeyNode& Node, const QString& RootName, const QStringList& Path,
                   bool WithHeader, bool EveryKey)
{
    QString out;
    if (WithHeader) {
        out.append(kHeader5);
        out.append(QLatin1String("\n\n"));
    }
    QString name = RootName;
    for (const QString& p : Path)
        name += QLatin1Char('\\') + p;
    // The root itself only when it holds values; every key below it always, so that a key
    // without values survives the round trip.
    AppendKeys(out, Node, name, !Path.isEmpty(), EveryKey);
    return out;
}

bool WritableKeyName(const QString& Name)
{
    for (QChar c : Name)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0)
            return false;
    return true;
}

} // namespace

QByteArray SerializeRegKey(const TRegKeyNode& Node, const QString& RootName,
                           const QStringList& Path, bool WithHeader)
{
    return RegKeyText(Node, RootName, Path, WithHeader, false).toUtf8();
}

QByteArray SerializeHive(const TRegKeyNode& Root, const QString& RootName)
{
    return SerializeRegKey(Root, RootName, {}, true);
}

QByteArray SerializeRegExport(const TRegKeyNode& Node, const QString& RootName,
                              const QStringList& Path)
{
    QString text = RegKeyText(Node, RootName, Path, true, true);
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QByteArray out("\xFF\xFE");
    out += ToUtf16Le(text, false);
    return out;
}

QString UnwritableKeyName(const TRegKeyNode& Node, const QString& Name)
{
    QString bad;
    WalkKeys(Node, Name, [&](const TRegKeyNode& Sub, const QString& Path) {
        if (WritableKeyName(Sub.Name))
            return true;
        bad = QStringLiteral("the key name \"%1\" holds a line break or NUL, which no registry "
                             "file can hold")
                  .arg(QString(Path)
                           .replace(QLatin1Char('\n'), QLatin1String("\\n"))
                           .replace(QLatin1Char('\r'), QLatin1String("\\r"))
                           .replace(QChar(0), QLatin1String("\\0")));
        return false;
    });
    return bad;
}
