#include "agent/mail/MailMimeU.h"

#include "QxCommon/CodePagesU.h"

#include <QMimeDatabase>
#include <QStringDecoder>

#include <gmime/gmime.h>
#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <vector>


namespace {

bool IsValidUtf8(const QByteArray& Bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(Bytes);
    return !decoder.hasError();
}

// iconv's name for a charset (GMime knows the aliases); empty when iconv cannot read it.
QByteArray IconvCharset(const QString& Charset)
{
    EnsureGMime();
    const QByteArray name = Charset.trimmed().toLatin1();
    if (name.isEmpty())
        return QByteArray();
    const char* iconvName = g_mime_charset_iconv_name(name.constData());
    if (!iconvName)
        return QByteArray();
    iconv_t cd = iconv_open("UTF-16LE", iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QByteArray();
    iconv_close(cd);
    return QByteArray(iconvName);
}

QString IconvToString(const QByteArray& Bytes, const char* Name)
{
    iconv_t cd = iconv_open("UTF-16LE", Name);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString();
    QString out;
    out.reserve(Bytes.size());
    char* src = const_cast<char*>(Bytes.constData());
    size_t left = static_cast<size_t>(Bytes.size());
    char buf[8192];
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof(buf);
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        const int err = errno;
        out.append(reinterpret_cast<const QChar*>(buf), static_cast<qsizetype>((sizeof(buf) - room) / 2));
        if (r == static_cast<size_t>(-1) && err != E2BIG) {
            // A byte the charset does not define, or a character cut off at the end.
            out.append(QChar(0xFFFD));
            ++src;
            --left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* dst = buf;
    size_t room = sizeof(buf);
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(reinterpret_cast<const QChar*>(buf), static_cast<qsizetype>((sizeof(buf) - room) / 2));
    iconv_close(cd);
    return out;
}

bool IsUtf8Name(const QString& Charset)
{
    const QString c = Charset.trimmed().toLower();
    return c == QLatin1String("utf-8") || c == QLatin1String("utf8");
}

int HexValue(QChar C)
{
    const char16_t u = C.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool KnownCharset(const QString& Charset) { return IsUtf8Name(Charset) || !IconvCharset(Charset).isEmpty(); }

// "%XX" runs to bytes decoded in the charset; everything else as it is.
QString PercentDecode(const QString& Value, const QString& Charset)
{
    QString out;
    QByteArray run;
    auto flush = [&] {
        if (!run.isEmpty()) {
            out += DecodeCharset(run, Charset);
            run.clear();
        }
    };
    for (qsizetype i = 0; i < Value.size(); ++i) {
        if (Value[i] == QLatin1Char('%') && i + 2 < Value.size() && HexValue(Value[i + 1]) >= 0 && HexValue(Value[i + 2]) >= 0) {
            run += static_cast<char>(HexValue(Value[i + 1]) * 16 + HexValue(Value[i + 2]));
            i += 2;
            continue;
        }
        flush();
        out += Value[i];
    }
    flush();
    return out;
}

// Splits "charset'language'rest"; false when the value has no such prefix.
bool SplitCharsetPrefix(const QString& Value, QString& Charset, QString& Rest)
{
    const qsizetype q1 = Value.indexOf(QLatin1Char('\''));
    if (q1 < 0)
        return false;
    const qsizetype q2 = Value.indexOf(QLatin1Char('\''), q1 + 1);
    if (q2 < 0)
        return false;
    Charset = Value.left(q1);
    Rest = Value.mid(q2 + 1);
    return true;
}

QString DecodeExtended(const QString& Value, const QString& Charset)
{
    return KnownCharset(Charset) ? PercentDecode(Value, Charset) : Value;
}

bool IsParamDelimiter(QChar C)
{
    const char16_t u = C.unicode();
    if (u < 32 || u == 127)
        return true;
    switch (u) {
    case ' ': case '(': case ')': case '<': case '>': case '@': case ',': case ';': case ':': case '\\':
    case '"': case '/': case '[': case ']': case '?': case '=': return true;
    default: return false;
    }
}

struct TParam {
    QString Name;
    QString Value;
};

// The parameters whose name holds "*" after its first character, with their raw values.
std::vector<TParam> ReadExtendedParams(const QString& HeaderValue)
{
    std::vector<TParam> params;
    const qsizetype semi = HeaderValue.indexOf(QLatin1Char(';'));
    if (semi < 0)
        return params;
    const QString s = HeaderValue.mid(semi + 1);
    const qsizetype n = s.size();
    qsizetype i = 0;
    for (;;) {
        while (i < n && (s[i].unicode() <= 32 || s[i] == QLatin1Char(';')))
            ++i;
        if (i >= n)
            break;
        const qsizetype eq = s.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString name = s.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && s[i] == QLatin1Char(' '))
            ++i;
        QString value;
        if (i < n && s[i] == QLatin1Char('"')) {
            ++i;
            while (i < n && s[i] != QLatin1Char('"')) {
                if (s[i] == QLatin1Char('\\') && i + 1 < n)
                    ++i;
                value += s[i];
                ++i;
            }
            const qsizetype next = s.indexOf(QLatin1Char(';'), i);
            i = next < 0 ? n : next + 1;
        } else {
            const qsizetype start = i;
            while (i < n && !IsParamDelimiter(s[i]))
                ++i;
            value = s.mid(start, i - start);
            if (i < n && s[i] == QLatin1Char(';'))
                ++i;
            else if (i < n && s[i] != QLatin1Char(' ') && s[i].unicode() > 32)
                ++i; // another delimiter: skipped so reading goes on
        }
        if (name.indexOf(QLatin1Char('*'), 1) > 0 && !value.isEmpty())
            params.push_back({name, value});
    }
    return params;
}

} // namespace

QString DecodeCharset(const QByteArray& Bytes, const QString& Charset)
{
    if (IsUtf8Name(Charset))
        return QString::fromUtf8(Bytes);
    const QByteArray iconvName = IconvCharset(Charset);
    if (!iconvName.isEmpty())
        return IconvToString(Bytes, iconvName.constData());
    if (IsValidUtf8(Bytes))
        return QString::fromUtf8(Bytes);
    return CodePageToString(Bytes, CP_WIN1252);
}

QString GetExtendedParam(const QString& HeaderValue, const QString& Name)
{
    const std::vector<TParam> params = ReadExtendedParams(HeaderValue);
    // One index by exact name: the segments "base*N" and "base*N*" are found without a search.
    std::unordered_map<QString, std::size_t> byName;
    for (std::size_t k = 0; k < params.size(); ++k)
        byName.try_emplace(params[k].Name.toLower(), k);

    for (const TParam& p : params) {
        const qsizetype star = p.Name.indexOf(QLatin1Char('*'), 1);
        const QString base = p.Name.left(star);
        const bool continued = star + 1 < p.Name.size() && p.Name[star + 1].isDigit();
        if (base.compare(Name, Qt::CaseInsensitive) != 0)
            continue;
        if (!continued) {
            if (!p.Name.endsWith(QLatin1Char('*')))
                return p.Value;
            QString charset, rest;
            if (SplitCharsetPrefix(p.Value, charset, rest))
                return DecodeExtended(rest, charset);
            return p.Value;
        }
        // The first segment found in the order of the header stands for the joined value.
        QString joined, charset;
        for (int seg = 0;; ++seg) {
            const QString plain = base.toLower() + QLatin1Char('*') + QString::number(seg);
            auto it = byName.find(plain);
            bool encoded = false;
            if (it == byName.end()) {
                it = byName.find(plain + QLatin1Char('*'));
                encoded = true;
            }
            if (it == byName.end())
                break;
            QString value = params[it->second].Value;
            if (encoded) {
                if (seg == 0) {
                    QString rest;
                    if (SplitCharsetPrefix(value, charset, rest))
                        value = rest;
                }
                value = DecodeExtended(value, charset);
            }
            joined += value;
        }
        return joined;
    }
    return QString();
}

QString DefaultExtension(const QString& MediaType)
{
    const QString type = MediaType.toLower();
    if (type == QLatin1String("message/rfc822"))
        return QStringLiteral(".eml");
    if (type == QLatin1String("text/rtf") || type == QLatin1String("application/rtf"))
        return QStringLiteral(".rtf");
    static QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForName(type);
    if (mime.isValid() && !mime.preferredSuffix().isEmpty())
        return QLatin1Char('.') + mime.preferredSuffix();
    return QStringLiteral(".dat");
}

namespace {

void SplitName(const QString& FileName, QString& Name, QString& Ext)
{
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        Name = FileName;
        Ext.clear();
    } else {
        Name = FileName.left(dot);
        Ext = FileName.mid(dot);
        if (Ext == QLatin1String("."))
            Ext.clear();
    }
}

// Drops the last character, both halves of a pair.
void ChopChar(QString& S)
{
    if (S.isEmpty())
        return;
    const qsizetype n = S.size();
    if (n >= 2 && S[n - 1].isLowSurrogate() && S[n - 2].isHighSurrogate())
        S.chop(2);
    else
        S.chop(1);
}

QString Index3(int Index) { return QStringLiteral("att%1").arg(Index, 3, 10, QLatin1Char('0')); }

} // namespace

QString AttachmentFileName(const TPartNaming& Part, int Index)
{
    QString name, ext;
    SplitName(Part.LibraryName, name, ext);
    if (name.isEmpty() || ext.isEmpty()) {
        SplitName(GetExtendedParam(Part.Disposition, QStringLiteral("filename")), name, ext);
        if (name.isEmpty() || ext.isEmpty())
            SplitName(GetExtendedParam(Part.ContentType, QStringLiteral("name")), name, ext);
    }
    if (name.isEmpty())
        name = Index3(Index);
    if (ext.isEmpty())
        ext = DefaultExtension(Part.MediaType);
    QString result = name + ext;
    const qsizetype slash = qMax(result.lastIndexOf(QLatin1Char('/')), result.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        result = result.mid(slash + 1);
    for (QChar& c : result) {
        switch (c.unicode()) {
        case ':': case '*': case '?': case '"': case '<': case '>': case '|': c = QLatin1Char('_'); break;
        default:
            // Control characters have no place in a file name either.
            if (c.unicode() < 32 || c.unicode() == 127)
                c = QLatin1Char('_');
        }
    }
    // A lone surrogate cannot be written as a file name.
    for (qsizetype i = 0; i < result.size(); ++i) {
        if (result[i].isHighSurrogate() && i + 1 < result.size() && result[i + 1].isLowSurrogate())
            ++i;
        else if (result[i].isSurrogate())
            result[i] = QLatin1Char('_');
    }
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String(".."))
        result = Index3(Index) + DefaultExtension(Part.MediaType);
    // File systems take at most 255 bytes: the name is cut, the extension kept.
    if (result.toUtf8().size() > 255) {
        SplitName(result, name, ext);
        while (!name.isEmpty() && (name + ext).toUtf8().size() > 255)
            ChopChar(name);
        while ((name + ext).toUtf8().size() > 255)
            ChopChar(ext);
        result = name + ext;
        if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String(".."))
            result = Index3(Index) + QStringLiteral(".dat");
    }
    return result;
}

int EncodedHeaderLength(const QString& Text)
{
    auto plain = [](const QString& w) {
        for (QChar c : w)
            if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                return false;
        return true;
    };
    const QStringList words = Text.split(QLatin1Char(' '));
    int length = 0;
    int tokens = 0;
    for (qsizetype i = 0; i < words.size();) {
        if (plain(words[i])) {
            length += static_cast<int>(words[i].size());
            ++tokens;
            ++i;
            continue;
        }
        QString run = words[i++];
        while (i < words.size() && !plain(words[i]))
            run += QLatin1Char(' ') + words[i++];
        const int bytes = static_cast<int>(run.toUtf8().size());
        length += 12 + 4 * ((bytes + 2) / 3);
        ++tokens;
    }
    return length + qMax(0, tokens - 1);
}

QString BoundedMailAttachmentName(const QString& Caption)
{
    QString rest, ext;
    const qsizetype dot = Caption.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        rest = Caption;
    } else {
        rest = Caption.left(dot);
        ext = Caption.mid(dot);
    }
    auto clean = [](const QString& s) {
        QString out;
        for (QChar c : s)
            if (c.unicode() >= 32 && c.unicode() != 127)
                out += c;
        return out;
    };
    ext = clean(ext);
    if (rest.size() > 60)
        rest = rest.left(rest[59].isHighSurrogate() ? 59 : 60);
    rest = clean(rest);
    while (!rest.isEmpty() && rest.front() == QLatin1Char(' '))
        rest.remove(0, 1);
    for (;;) {
        const QString candidate = rest + ext;
        if (EncodedHeaderLength(candidate) <= 60)
            return candidate;
        if (rest.isEmpty())
            return QStringLiteral("Email.eml");
        ChopChar(rest);
        while (!rest.isEmpty() && (rest.back() == QLatin1Char(' ') || rest.back() == QLatin1Char('.')))
            rest.chop(1);
    }
}

// ---- Composing ----

#include "agent/mail/Rtf2HtmlU.h"

#include "QxCommon/QxDialogsU.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

struct TGObject {
    explicit TGObject(gpointer O = nullptr) : P(O) {}
    ~TGObject()
    {
        if (P)
            g_object_unref(P);
    }
    TGObject(const TGObject&) = delete;
    TGObject& operator=(const TGObject&) = delete;
    gpointer P;
};

GMimePart* NewPart(const char* Type, const char* Subtype, const QByteArray& Content, GMimeContentEncoding Encoding)
{
    GMimePart* part = g_mime_part_new_with_type(Type, Subtype);
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(Content.constData(), static_cast<size_t>(Content.size()));
    GMimeDataWrapper* wrapper = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, wrapper);
    g_object_unref(wrapper);
    g_object_unref(stream);
    if (Encoding != GMIME_CONTENT_ENCODING_DEFAULT)
        g_mime_part_set_content_encoding(part, Encoding);
    return part;
}

GMimePart* NewTextPart(const char* Subtype, const QString& Text)
{
    GMimePart* part = NewPart("text", Subtype, Text.toUtf8(), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", "utf-8");
    return part;
}

// A raw value is written as it stands: an unencoded one is folded here, at its blanks, so that a
// long thread's References keeps its lines within 78 characters where a blank allows (a line of
// over 998 is not a valid message). Unfolding gives the value back exactly.
QByteArray FoldAtBlanks(const char* Name, const QByteArray& Value)
{
    if (Value.contains('\n'))
        return Value;
    const QList<QByteArray> words = Value.split(' ');
    QByteArray out = words.front();
    qsizetype column = qsizetype(qstrlen(Name)) + 2 + out.size();
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QByteArray& w = words[i];
        if (!w.isEmpty() && column + 1 + w.size() > 78) {
            out += "\n " + w;
            column = 1 + w.size();
        } else {
            out += ' ' + w;
            column += 1 + w.size();
        }
    }
    return out;
}

void SetRawHeader(GMimeObject* Object, const char* Name, const QByteArray& Value)
{
    GMimeHeaderList* headers = g_mime_object_get_header_list(Object);
    g_mime_header_list_set(headers, Name, "", nullptr);
    GMimeHeader* header = g_mime_header_list_get_header(headers, Name);
    g_mime_header_set_raw_value(header, (" " + FoldAtBlanks(Name, Value) + "\n").constData());
}

// A line that holds encoded words stays within 76 characters, an encoded word within 75.
constexpr int kLineLimit = 76;
constexpr int kWordLimit = 75;

bool IsPrintableAscii(const QString& Text)
{
    for (QChar c : Text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Text a reader takes as it stands: printable ASCII that holds nothing like an encoded word.
bool StandsAsItIs(const QString& Text) { return IsPrintableAscii(Text) && !Text.contains(QLatin1String("=?")); }

// Tokens joined by one blank each, a line break before a token that would make its line longer
// than the limit (the header's name and colon count on the first line).
class TFolded {
public:
    explicit TFolded(const char* Name) : FColumn(int(qstrlen(Name)) + 1) {}
    // The room for a token after a blank on the current line.
    int Room() const { return kLineLimit - FColumn - 1; }
    void Add(const QByteArray& Token)
    {
        if (!FValue.isEmpty() && Token.size() > Room()) {
            FValue += "\n " + Token;
            FColumn = 1 + int(Token.size());
        } else {
            FValue += (FValue.isEmpty() ? "" : " ") + Token;
            FColumn += 1 + int(Token.size());
        }
    }
    const QByteArray& Value() const { return FValue; }

private:
    QByteArray FValue;
    int FColumn;
};

// Text as RFC 2047 "Q" words of UTF-8, written as the phrase of an address may hold them (letters,
// digits and "!*+-/" as they are, "_" for a blank, "=XX" for every other byte): the first word at
// most First characters long, the others at most 75; a character is never split between words.
QList<QByteArray> EncodedWords(const QString& Text, int First)
{
    QList<QByteArray> words;
    QByteArray word;
    int limit = qBound(13, First, kWordLimit) - 12; // "=?UTF-8?Q?" and "?="
    for (qsizetype i = 0; i < Text.size(); ++i) {
        QString ch(Text[i]);
        if (Text[i].isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate())
            ch += Text[++i];
        QByteArray encoded;
        for (char b : ch.toUtf8()) {
            const auto u = static_cast<unsigned char>(b);
            if (u == ' ')
                encoded += '_';
            else if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '!' ||
                     u == '*' || u == '+' || u == '-' || u == '/')
                encoded += static_cast<char>(u);
            else
                encoded += '=' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        }
        if (!word.isEmpty() && word.size() + encoded.size() > limit) {
            words << "=?UTF-8?Q?" + word + "?=";
            word.clear();
            limit = kWordLimit - 12;
        }
        word += encoded;
    }
    if (!word.isEmpty())
        words << "=?UTF-8?Q?" + word + "?=";
    return words;
}

// The encoded words of Text added to a header's value, the first one fitted to the current line
// when it has room for one.
void AddEncoded(TFolded& Value, const QString& Text)
{
    const int room = Value.Room();
    for (const QByteArray& w : EncodedWords(Text, room >= 20 ? room : kWordLimit))
        Value.Add(w);
}

// An address with its domain in its ASCII form (IDNA) where it has another.
QByteArray AsciiDomain(const QString& Address)
{
    const qsizetype at = Address.lastIndexOf(QLatin1Char('@'));
    if (at < 0 || IsPrintableAscii(Address.mid(at + 1)))
        return Address.toUtf8();
    const QByteArray ace = QUrl::toAce(Address.mid(at + 1));
    return ace.isEmpty() ? Address.toUtf8() : Address.left(at + 1).toUtf8() + ace;
}

// The value of an address header: each mailbox as phrase and "<address>", the phrase as a
// reader gives it back (atoms or a quoted string; encoded words where it holds anything but
// printable ASCII or looks like an encoded word itself), mailboxes separated by ",".
QByteArray AddressListValue(const char* Name, const QString& Text)
{
    TFolded value(Name);
    TMailAddressList list;
    for (const TMailAddressItem& item : ParseMailAddressList(Text))
        if (!item.Address.isEmpty())
            list << item;
    for (qsizetype k = 0; k < list.size(); ++k) {
        const QByteArray address = AsciiDomain(HeaderSafe(list[k].Address).trimmed());
        const QByteArray comma = k + 1 < list.size() ? "," : "";
        const QString name = HeaderSafe(list[k].Name).trimmed();
        if (name.isEmpty()) {
            value.Add(address + comma);
            continue;
        }
        if (StandsAsItIs(name))
            for (const QString& word : MailboxPhrase(name).split(QLatin1Char(' ')))
                value.Add(word.toLatin1());
        else
            AddEncoded(value, name);
        value.Add("<" + address + ">" + comma);
    }
    return value.Value();
}

// A value made of tokens written as they stand and folded already.
void SetFoldedHeader(GMimeObject* Object, const char* Name, const QByteArray& Value)
{
    GMimeHeaderList* headers = g_mime_object_get_header_list(Object);
    g_mime_header_list_set(headers, Name, "", nullptr);
    GMimeHeader* header = g_mime_header_list_get_header(headers, Name);
    g_mime_header_set_raw_value(header, (" " + Value + "\n").constData());
}

// An RFC 2231 parameter of UTF-8, continued where one line would pass the limit: every segment
// holds whole characters, so a reader that decodes each segment on its own reads the same name.
QByteArray ExtendedParameter(const char* Name, const QString& Value)
{
    auto attrChar = [](unsigned char u) {
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
               QByteArrayView("!#$&+-.^_`|~").contains(char(u));
    };
    QList<QByteArray> pieces; // one per character
    for (qsizetype i = 0; i < Value.size(); ++i) {
        QString ch(Value[i]);
        if (Value[i].isHighSurrogate() && i + 1 < Value.size() && Value[i + 1].isLowSurrogate())
            ch += Value[++i];
        QByteArray piece;
        for (char b : ch.toUtf8()) {
            const auto u = static_cast<unsigned char>(b);
            piece += attrChar(u) ? QByteArray(1, char(u)) : '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        }
        pieces << piece;
    }
    const QByteArray prefix = "utf-8''";
    QByteArray whole = prefix;
    for (const QByteArray& p : pieces)
        whole += p;
    const QByteArray name(Name);
    // " name*=value" on a line of its own.
    if (1 + name.size() + 2 + whole.size() <= kLineLimit)
        return "\n " + name + "*=" + whole;
    QByteArray out;
    QByteArray segment = prefix;
    int index = 0;
    auto flush = [&](bool Last) {
        out += "\n " + name + '*' + QByteArray::number(index++) + "*=" + segment + (Last ? "" : ";");
        segment.clear();
    };
    for (const QByteArray& p : pieces) {
        const int head = 1 + int(name.size()) + 1 + int(QByteArray::number(index).size()) + 2;
        if (segment.size() > (index == 0 ? prefix.size() : 0) && head + segment.size() + p.size() + 1 > kLineLimit)
            flush(false);
        segment += p;
    }
    flush(true);
    return out;
}

// A file name a reader takes as it stands goes as the library writes it; any other (beyond
// printable ASCII, or looking like an encoded word, which a reader would decode) as an RFC 2231
// parameter of UTF-8 in both headers.
void SetPartFileName(GMimePart* Part, const QString& FileName)
{
    const QString name = HeaderSafe(FileName);
    g_mime_part_set_filename(Part, name.toUtf8().constData());
    if (StandsAsItIs(name))
        return;
    GMimeObject* object = GMIME_OBJECT(Part);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    const QByteArray media = QByteArray(g_mime_content_type_get_media_type(type)) + '/' +
                             g_mime_content_type_get_media_subtype(type);
    SetFoldedHeader(object, "Content-Type", media + ';' + ExtendedParameter("name", name));
    SetFoldedHeader(object, "Content-Disposition", "attachment;" + ExtendedParameter("filename", name));
}

} // namespace

QString HeaderSafe(const QString& Value)
{
    QString out = Value;
    for (QChar& c : out)
        if (c.unicode() < 32 || c.unicode() == 127 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
            (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            c = QLatin1Char(' ');
    return out;
}

QByteArray EncodeHeaderText(const char* Name, const QString& Value)
{
    const QString safe = HeaderSafe(Value);
    if (StandsAsItIs(safe))
        return FoldAtBlanks(Name, safe.toLatin1());
    TFolded value(Name);
    AddEncoded(value, safe);
    return value.Value();
}

QByteArray ComposeMimeText(const TOutgoingMail& Mail)
{
    EnsureGMime();
    TGObject message(g_mime_message_new(TRUE));
    GMimeMessage* msg = GMIME_MESSAGE(message.P);
    GMimeObject* obj = GMIME_OBJECT(msg);

    if (const QString v = HeaderSafe(Mail.InReplyTo).trimmed(); !v.isEmpty())
        SetRawHeader(obj, "In-Reply-To", v.toUtf8());
    if (const QString v = HeaderSafe(Mail.References).trimmed(); !v.isEmpty())
        SetRawHeader(obj, "References", v.toUtf8());
    const std::pair<const char*, QString> extra[] = {
        {"X-Mailer", Mail.XMailer},
        {"X-Qx-Customer-Address", Mail.CustomerAddress},
        {"X-Qx-Orig-Email-UID", Mail.OrigEmailUID},
        {"X-Qx-Predef-Target-Vazad", Mail.PredefTargetAgent},
        {"X-Qx-Sender-Vazad", Mail.SenderAgent},
    };
    for (const auto& [name, value] : extra)
        if (!value.isEmpty())
            SetFoldedHeader(obj, name, EncodeHeaderText(name, value));

    const bool withAttachments = !Mail.Attachments.isEmpty();
    QString plain = Mail.PlainText;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    GMimeObject* body = nullptr;
    GMimeMultipart* mixed = nullptr;
    if (!withAttachments && Mail.Format == mfPlainText) {
        body = GMIME_OBJECT(NewTextPart("plain", plain));
    } else {
        GMimeMultipart* alt = g_mime_multipart_new_with_subtype("alternative");
        GMimePart* textPart = NewTextPart("plain", plain);
        GMimePart* htmlPart = NewTextPart("html", RtfToHtml(Mail.Rtf, QStringLiteral("RARUDI")));
        GMimePart* rtfPart = NewPart("application", "rtf", Mail.Rtf, GMIME_CONTENT_ENCODING_DEFAULT);
        g_mime_part_set_content_encoding(
            rtfPart, g_mime_part_get_best_content_encoding(rtfPart, GMIME_ENCODING_CONSTRAINT_7BIT));
        for (GMimePart* p : {textPart, htmlPart, rtfPart}) {
            g_mime_multipart_add(alt, GMIME_OBJECT(p));
            g_object_unref(p);
        }
        if (withAttachments) {
            mixed = g_mime_multipart_new_with_subtype("mixed");
            g_mime_multipart_add(mixed, GMIME_OBJECT(alt));
            g_object_unref(alt);
            body = GMIME_OBJECT(mixed);
        } else {
            body = GMIME_OBJECT(alt);
        }
    }
    g_mime_message_set_mime_part(msg, body);
    g_object_unref(body);

    static QMimeDatabase db;
    for (const TOutgoingAttachment& item : Mail.Attachments) {
        QFile file(item.Path);
        if (!QFileInfo(item.Path).isFile() || !file.open(QIODevice::ReadOnly)) {
            ShowInfo(QStringLiteral("Cannot find attachment %1").arg(item.Path));
            continue;
        }
        const QByteArray bytes = file.readAll();
        GMimePart* part = nullptr;
        QString fileName;
        if (item.Flags.contains(QLatin1Char('M'))) {
            part = NewPart("message", "rfc822", bytes, GMIME_CONTENT_ENCODING_8BIT);
            fileName = BoundedMailAttachmentName(item.Caption);
        } else {
            QString type = item.Path == Mail.ForwardedMailFile
                               ? QStringLiteral("application/octet-stream")
                               : db.mimeTypeForFile(item.Path, QMimeDatabase::MatchExtension).name();
            // A file is one base64 leaf: a composite type (an ".eml" not flagged "M", an ".mht")
            // would be read as a message or a multipart that base64 may not encode.
            const qsizetype slash = type.indexOf(QLatin1Char('/'));
            if (slash <= 0 || type.startsWith(QLatin1String("message/")) ||
                type.startsWith(QLatin1String("multipart/")))
                type = QStringLiteral("application/octet-stream");
            const QByteArray t = type.left(type.indexOf(QLatin1Char('/'))).toLatin1();
            const QByteArray s = type.mid(type.indexOf(QLatin1Char('/')) + 1).toLatin1();
            part = NewPart(t.constData(), s.constData(), bytes, GMIME_CONTENT_ENCODING_BASE64);
            fileName = QFileInfo(item.Path).fileName();
        }
        g_mime_object_set_disposition(GMIME_OBJECT(part), "attachment");
        SetPartFileName(part, fileName);
        g_mime_multipart_add(mixed, GMIME_OBJECT(part));
        g_object_unref(part);
    }

    // Our own encoding of subject and addresses: encoded words of at most 75 characters, and a
    // text or name that merely looks like an encoded word reaches the reader as it was written.
    SetFoldedHeader(obj, "Subject", EncodeHeaderText("Subject", Mail.Subject));
    if (Mail.Date.isValid()) {
        GTimeZone* zone = g_time_zone_new_offset(Mail.Date.offsetFromUtc());
        const QDate d = Mail.Date.date();
        const QTime t = Mail.Date.time();
        GDateTime* date = g_date_time_new(zone, d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
        g_mime_message_set_date(msg, date);
        g_date_time_unref(date);
        g_time_zone_unref(zone);
    }
    const std::pair<const char*, QString> addresses[] = {
        {"From", Mail.From}, {"Reply-To", Mail.From}, {"To", Mail.To}, {"Cc", Mail.Cc}, {"Bcc", Mail.Bcc}};
    for (const auto& [name, text] : addresses)
        if (const QByteArray value = AddressListValue(name, text); !value.isEmpty())
            SetFoldedHeader(obj, name, value);

    GMimeFormatOptions* options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    TGObject stream(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(obj, options, GMIME_STREAM(stream.P));
    g_mime_format_options_free(options);
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.P));
    return QByteArray(reinterpret_cast<const char*>(array->data), static_cast<qsizetype>(array->len));
}
