#include "QxCommon/CodePagesU.h"

#include <atomic>

namespace {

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
    return IsSupportedCodePage(cp) ? cp : CP_LATIN1;
}

// The byte for the character, or -1 when the single-byte code page does not hold it.
int ToByte(char16_t c, int cp)
{
    if (cp == CP_LATIN1)
        return c <= 0xFF ? c : -1;
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (Win1252High[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

int AnsiCodePage() { return GAnsiCodePage.load(); }

bool SetAnsiCodePage(int CodePage)
{
    if (CodePage == CP_ACP || !IsSupportedCodePage(CodePage))
        return false;
    GAnsiCodePage = CodePage;
    return true;
}

bool IsSupportedCodePage(int CodePage)
{
    return CodePage == CP_ACP || CodePage == CP_WIN1252 || CodePage == CP_LATIN1 || CodePage == CP_UTF8;
}

QByteArray StringToCodePage(const QString& S, int CodePage)
{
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
        const int b = ToByte(c.unicode(), cp);
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

QString CodePageToString(const QByteArray& Bytes, int CodePage)
{
    const int cp = Resolve(CodePage);
    if (cp == CP_UTF8)
        return QString::fromUtf8(Bytes);
    if (cp == CP_LATIN1)
        return QString::fromLatin1(Bytes);
    QString out(Bytes.size(), Qt::Uninitialized);
    for (int i = 0; i < Bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(Bytes[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? QChar(Win1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

bool CharInCodePage(QChar C, int CodePage)
{
    const int cp = Resolve(CodePage);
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
    for (QChar c : S)
        if (ToByte(c.unicode(), cp) < 0)
            return false;
    return true;
}

QByteArray StringToLatin1(const QString& S) { return StringToCodePage(S, CP_LATIN1); }
QString Latin1ToString(const QByteArray& Bytes) { return CodePageToString(Bytes, CP_LATIN1); }
bool IsLatin1Char(QChar C) { return CharInCodePage(C, CP_LATIN1); }
bool IsLatin1String(const QString& S) { return StringInCodePage(S, CP_LATIN1); }
QByteArray StringToAnsi(const QString& S) { return StringToCodePage(S, CP_ACP); }
QString AnsiToString(const QByteArray& Bytes) { return CodePageToString(Bytes, CP_ACP); }
bool IsAnsiChar(QChar C) { return CharInCodePage(C, CP_ACP); }
bool IsAnsiString(const QString& S) { return StringInCodePage(S, CP_ACP); }
