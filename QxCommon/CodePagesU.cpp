/*
 * Converts between QString and bytes in a numbered code page and tells whether text fits such a
 * page. CP_ACP stands for the process-wide page in GAnsiCodePage. Encoding goes character by
 * character through ToByte, which uses the built-in Windows-1252 table or, for other single-byte
 * pages, a reverse table built with iconv on first use. Decoding hands the whole input to iconv,
 * except for Windows-1252, Latin-1 and UTF-8. More pages can be decoded than encoded: 932, 936,
 * 949 and 950 are for reading only.
 */
#include "QxCommon/CodePagesU.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Atomic, so one thread may set it while others convert. SetAnsiCodePage does not let CP_ACP in,
// so resolving ends after one step.
std::atomic<int> GAnsiCodePage{CP_WIN1252};

// Windows-1252 in 0x80..0x9F; the five unassigned bytes stand for the C1 control with the same
// number, as Windows converts them.
constexpr char16_t Win1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int Resolve(int CodePage)
{
    const int cp = CodePage == CP_ACP ? GAnsiCodePage.load() : CodePage;
    // A page that cannot be encoded becomes Latin-1. This happens to 932, which IconvName knows
    // but IsSupportedCodePage does not.
    return IsSupportedCodePage(cp) ? cp : CP_LATIN1;
}

bool IsIconvSingleByte(int CodePage);
struct TSingleByteTable;
const TSingleByteTable& SingleByteTable(int CodePage);
int TableByte(const TSingleByteTable& T, char16_t c);

// The byte for the character, or -1 when the single-byte code page does not hold it.
int ToByte(char16_t c, int cp)
{
    if (cp == CP_LATIN1)
        return c <= 0xFF ? c : -1;
    // Windows-1252 is excluded although IsIconvSingleByte lists it, so that its unassigned bytes
    // follow Win1252High in both directions.
    if (cp != CP_WIN1252 && IsIconvSingleByte(cp))
        return TableByte(SingleByteTable(cp), c);
    // These characters equal their byte. The others are found by position: U+2013 is entry 22,
    // giving 0x80 + 22 = 0x96, while U+0082 is not in the table and gives -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (Win1252High[i] == c)
            return 0x80 + i;
    return -1;
}

// Null means that iconv is not used for the page. Each page in IsIconvSingleByte needs a name
// here, because SingleByteTable passes the result on untested.
const char* IconvName(int CodePage)
{
    switch (CodePage) {
    case 437: return "CP437";
    case 850: return "CP850";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 10000: return "MACINTOSH";
    case 28592: return "ISO-8859-2";
    case 28593: return "ISO-8859-3";
    case 28594: return "ISO-8859-4";
    case 28595: return "ISO-8859-5";
    case 28596: return "ISO-8859-6";
    case 28597: return "ISO-8859-7";
    case 28598: return "ISO-8859-8";
    case 28599: return "ISO-8859-9";
    case 28600: return "ISO-8859-10";
    case 28601: return "ISO-8859-11";
    case 28603: return "ISO-8859-13";
    case 28604: return "ISO-8859-14";
    case 28605: return "ISO-8859-15";
    default: return nullptr;
    }
}

// Decodes to UTF-16 with one U+FFFD per byte iconv refuses; an incomplete character at the end
// is refused the same way.
QString IconvDecode(const QByteArray& Bytes, const char* Name)
{
    // Naming the byte order keeps iconv from writing a byte order mark. The output is read
    // directly as QChar, which presumes a little-endian machine.
    iconv_t cd = iconv_open("UTF-16LE", Name);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(Bytes);
    QString out;
    out.reserve(Bytes.size());
    QByteArray in = Bytes;
    char* src = in.data();
    size_t left = static_cast<size_t>(in.size());
    char16_t buf[512];
    // 1255 and 1258 hold a base letter back until they know no combining mark follows.
    const auto flush = [&] {
        char* dst = reinterpret_cast<char*>(buf);
        size_t room = sizeof(buf);
        // A null input makes iconv write out what it holds back and return to its initial state.
        iconv(cd, nullptr, nullptr, &dst, &room);
        out.append(reinterpret_cast<const QChar*>(buf), static_cast<qsizetype>((sizeof(buf) - room) / 2));
    };
    while (left > 0) {
        char* dst = reinterpret_cast<char*>(buf);
        size_t room = sizeof(buf);
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        // Saved at once, since append may allocate and change errno.
        const int err = errno;
        out.append(reinterpret_cast<const QChar*>(buf), static_cast<qsizetype>((sizeof(buf) - room) / 2));
        // E2BIG only means that buf is full, and the next round goes on from src. Any other error
        // consumes one byte, so the loop ends even on wholly invalid input.
        if (r == static_cast<size_t>(-1) && err != E2BIG) {
            // A letter held back must come out before the marker for the byte that follows it.
            flush();
            out.append(QChar(0xFFFD));
            ++src;
            --left;
        }
    }
    flush();
    iconv_close(cd);
    return out;
}

bool IsIconvSingleByte(int CodePage)
{
    switch (CodePage) {
    case 437: case 850: case 874: case 1250: case 1251: case 1252: case 1253: case 1254:
    case 1255: case 1256: case 1257: case 1258: case 10000: return true;
    case 28592: case 28593: case 28594: case 28595: case 28596: case 28597: case 28598: case 28599:
    case 28600: case 28601: case 28603: case 28604: case 28605: return true;
    default: return false;
    }
}

// A single-byte page's characters, read once from iconv byte by byte; a byte the page leaves
// undefined holds no character, so nothing encodes to it.
struct TSingleByteTable {
    std::array<char16_t, 256> Chars{};
    std::map<char16_t, unsigned char> Bytes;
};

const TSingleByteTable& SingleByteTable(int CodePage)
{
    static std::mutex lock;
    static std::map<int, std::unique_ptr<TSingleByteTable>> tables;
    // The lock covers look-up and building, so a page is built once. The reference returned stays
    // valid after unlocking, because entries are not removed and a finished table is not changed.
    const std::lock_guard guard(lock);
    auto& table = tables[CodePage];
    if (!table) {
        table = std::make_unique<TSingleByteTable>();
        for (int b = 0; b < 256; ++b) {
            const QString one = IconvDecode(QByteArray(1, static_cast<char>(b)), IconvName(CodePage));
            // A byte that decodes to no character or to several counts as undefined.
            const char16_t c = one.size() == 1 ? one[0].unicode() : char16_t(0xFFFD);
            table->Chars[static_cast<std::size_t>(b)] = c;
            // emplace keeps an existing entry, so if two bytes give the same character, the lower
            // one is used for encoding.
            if (c != 0xFFFD)
                table->Bytes.emplace(c, static_cast<unsigned char>(b));
        }
    }
    return *table;
}

int TableByte(const TSingleByteTable& T, char16_t c)
{
    const auto it = T.Bytes.find(c);
    return it == T.Bytes.end() ? -1 : it->second;
}

} // namespace

bool IsDecodableCodePage(int CodePage) { return IconvName(CodePage) != nullptr; }

bool IsLeadByte(int CodePage, unsigned char Byte)
{
    // Page 932 has a gap from 0xA0 to 0xDF: 0xB1 is a lead byte in 936 but a character by itself
    // in 932.
    switch (CodePage) {
    case 932: return (Byte >= 0x81 && Byte <= 0x9F) || (Byte >= 0xE0 && Byte <= 0xFC);
    case 936:
    case 949:
    case 950: return Byte >= 0x81 && Byte <= 0xFE;
    default: return false;
    }
}

int AnsiCodePage() { return GAnsiCodePage.load(); }

bool SetAnsiCodePage(int CodePage)
{
    // CP_ACP passes IsSupportedCodePage but would make the setting refer to itself. A refusal
    // leaves the present page in force.
    if (CodePage == CP_ACP || !IsSupportedCodePage(CodePage))
        return false;
    GAnsiCodePage = CodePage;
    return true;
}

bool IsSupportedCodePage(int CodePage)
{
    return CodePage == CP_ACP || CodePage == CP_WIN1252 || CodePage == CP_LATIN1 || CodePage == CP_UTF8 ||
           IsIconvSingleByte(CodePage);
}

QByteArray StringToCodePage(const QString& S, int CodePage)
{
    // Resolved once, so the whole string uses one page even if the setting changes meanwhile.
    const int cp = Resolve(CodePage);
    if (cp == CP_UTF8)
        return S.toUtf8();
    QByteArray out;
    out.reserve(S.size());
    for (int i = 0; i < S.size(); ++i) {
        const QChar c = S[i];
        // A surrogate pair is one character and becomes one replacement byte.
        if (c.isHighSurrogate() && i + 1 < S.size() && S[i + 1].isLowSurrogate())
            ++i;
        // For a surrogate pair c is still the high half, which has no byte, so a single '?' is
        // written.
        const int b = ToByte(c.unicode(), cp);
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

QString CodePageToString(const QByteArray& Bytes, int CodePage)
{
    // Taken before Resolve, which would turn a page that can only be decoded, such as 932, into
    // Latin-1.
    const int named = CodePage == CP_ACP ? GAnsiCodePage.load() : CodePage;
    if (named != CP_WIN1252 && IsDecodableCodePage(named))
        return IconvDecode(Bytes, IconvName(named));
    const int cp = Resolve(CodePage);
    if (cp == CP_UTF8)
        return QString::fromUtf8(Bytes);
    if (cp == CP_LATIN1)
        return QString::fromLatin1(Bytes);
    QString out(Bytes.size(), Qt::Uninitialized);
    for (int i = 0; i < Bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(Bytes[i]);
        // Outside 0x80 to 0x9F the byte is the character code: 0xE9 gives U+00E9, while 0x80 gives
        // U+20AC from the table.
        out[i] = (b >= 0x80 && b < 0xA0) ? QChar(Win1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

bool CharInCodePage(QChar C, int CodePage)
{
    const int cp = Resolve(CodePage);
    // Half of a surrogate pair is not a character by itself and has no UTF-8 form.
    if (cp == CP_UTF8)
        return !C.isSurrogate();
    return ToByte(C.unicode(), cp) >= 0;
}

bool StringInCodePage(const QString& S, int CodePage)
{
    const int cp = Resolve(CodePage);
    if (cp == CP_UTF8) {
        for (int i = 0; i < S.size(); ++i) {
            if (S[i].isHighSurrogate() && i + 1 < S.size() && S[i + 1].isLowSurrogate())
                ++i;
            else if (S[i].isSurrogate())
                return false;
        }
        return true;
    }
    // Pairs need no special case here: neither half has a byte, so the string is refused. An empty
    // string fits.
    for (QChar c : S)
        if (ToByte(c.unicode(), cp) < 0)
            return false;
    return true;
}

QByteArray StringToLatin1(const QString& S) { return StringToCodePage(S, CP_LATIN1); }
QString Latin1ToString(const QByteArray& Bytes) { return CodePageToString(Bytes, CP_LATIN1); }
bool IsLatin1Char(QChar C) { return CharInCodePage(C, CP_LATIN1); }
bool IsLatin1String(const QString& S) { return StringInCodePage(S, CP_LATIN1); }
// The Ansi forms read the setting at each call, so bytes should be read back under the page they
// were written with.
QByteArray StringToAnsi(const QString& S) { return StringToCodePage(S, CP_ACP); }
QString AnsiToString(const QByteArray& Bytes) { return CodePageToString(Bytes, CP_ACP); }
bool IsAnsiChar(QChar C) { return CharInCodePage(C, CP_ACP); }
bool IsAnsiString(const QString& S) { return StringInCodePage(S, CP_ACP); }
