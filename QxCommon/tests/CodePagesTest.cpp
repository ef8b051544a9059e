/*
 * Checks the conversion of text to and from code pages, both through the process-wide ANSI page
 * and with a page given by number. The CodePages fixture puts the ANSI page back after each test,
 * because a leftover setting would change the results of later ones. A parameterised suite decodes
 * one byte sample per row. Decoding reaches further than encoding: page 936 has a decoding row but
 * is not reported as supported.
 */
#include "QxCommon/CodePagesU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace CodePagesTestFile {

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// Restores the process-wide ANSI code page after a test changes it.
class CodePages : public testing::Test {
protected:
    // Runs even when a failed ASSERT ends the test early, so the page is restored then as well.
    void TearDown() override { SetAnsiCodePage(CP_WIN1252); }
};

TEST_F(CodePages, Latin1BytesAndReplacement)
{
    EXPECT_EQ(StringToLatin1(Q("\u00e5\u00e4\u00f6")), QByteArray("\xe5\xe4\xf6"));
    // In Latin-1 a byte and its character have the same number, so 0x80 becomes U+0080 and not the
    // euro sign that Windows-1252 has there.
    EXPECT_EQ(Latin1ToString(QByteArray("\xe5\xe4\xf6\x80")), Q("\u00e5\u00e4\u00f6\u0080"));
    EXPECT_EQ(StringToLatin1(Q("a\u20acb\u0100")), QByteArray("a?b?"));
    // A character outside the basic plane is one character, so one replacement.
    EXPECT_EQ(StringToLatin1(Q("x\U0001F600y")), QByteArray("x?y"));
    EXPECT_TRUE(IsLatin1Char(QChar(0xFF)));
    EXPECT_FALSE(IsLatin1Char(QChar(0x100)));
    EXPECT_TRUE(IsLatin1String(Q("S\u00f6ren")));
    EXPECT_FALSE(IsLatin1String(Q("\u20ac5")));
}

TEST_F(CodePages, AnsiIsWindows1252ByDefault)
{
    EXPECT_EQ(AnsiCodePage(), CP_WIN1252);
    EXPECT_EQ(StringToAnsi(Q("\u20ac \u2019 \u0160 \u0178")), QByteArray("\x80 \x92 \x8a \x9f"));
    EXPECT_EQ(AnsiToString(QByteArray("\x80\x99\x9c")), Q("\u20ac\u2122\u0153"));
    EXPECT_TRUE(IsAnsiChar(QChar(0x20AC)));
    EXPECT_FALSE(IsAnsiChar(QChar(0x0100)));
    EXPECT_FALSE(IsAnsiString(Q("\u0141\u00f3d\u017a")));
    // Only the second and third letters exist in Windows-1252. The "d" is written as \x64 because
    // a plain d after \xf3 would be read as a further hex digit.
    EXPECT_EQ(StringToAnsi(Q("\u0141\u00f3d\u017a")), QByteArray("?\xf3\x64?"));
}

TEST_F(CodePages, EveryAnsiByteRoundTrips)
{
    QByteArray all;
    // Starting at 0 also covers the zero byte, which must not end the text early.
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = AnsiToString(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(StringToAnsi(text), all);
    EXPECT_TRUE(IsAnsiString(text));
    // The unassigned bytes stand for the C1 controls of the same number.
    EXPECT_EQ(text[0x81], QChar(0x81));
    EXPECT_EQ(text[0x9D], QChar(0x9D));
}

TEST_F(CodePages, AnsiCodePageCanBeConfigured)
{
    EXPECT_FALSE(SetAnsiCodePage(932)) << "a double-byte page is not one character per byte";
    EXPECT_FALSE(SetAnsiCodePage(12345));
    // The two refused calls left the page as it was.
    EXPECT_EQ(AnsiCodePage(), CP_WIN1252);
    // Another single-byte Windows page: one byte per character, "?" for what it lacks, and the
    // same bytes read back.
    ASSERT_TRUE(SetAnsiCodePage(1251));
    // The literal is split so that the "a" is not taken into the hex escape before it. The last
    // letter is missing from page 1251 and becomes "?".
    EXPECT_EQ(StringToAnsi(Q("\u0416a\u20ac\u00e5")), QByteArray("\xc6" "a\x88?"));
    EXPECT_EQ(AnsiToString(QByteArray("\xc6" "a\x88")), Q("\u0416a\u20ac"));
    EXPECT_TRUE(IsAnsiChar(QChar(0x0438)));
    EXPECT_FALSE(IsAnsiString(Q("\u00e5")));
    ASSERT_TRUE(SetAnsiCodePage(1253));
    EXPECT_EQ(StringToAnsi(Q("\u03b1")), QByteArray("\xe1"));
    // Undefined bytes of this page decode to U+FFFD, as the UndefinedByte row below shows, yet
    // that mark must not count as one of the page's characters.
    EXPECT_FALSE(IsAnsiChar(QChar(0xFFFD))) << "an undefined byte holds no character";
    ASSERT_TRUE(SetAnsiCodePage(CP_LATIN1));
    EXPECT_EQ(StringToAnsi(Q("\u20ac\u00e5")), QByteArray("?\xe5"));
    EXPECT_EQ(AnsiToString(QByteArray("\x80")), Q("\u0080"));
    ASSERT_TRUE(SetAnsiCodePage(CP_UTF8));
    EXPECT_EQ(StringToAnsi(Q("\u20ac")), QByteArray("\xe2\x82\xac"));
    // A surrogate pair is fine within a string, but a lone surrogate, as in the next check, has no
    // UTF-8 form.
    EXPECT_TRUE(IsAnsiString(Q("\U0001F600")));
    EXPECT_FALSE(IsAnsiChar(QChar(0xD800)));
}

TEST_F(CodePages, ExplicitCodePages)
{
    EXPECT_TRUE(IsSupportedCodePage(CP_ACP));
    EXPECT_TRUE(IsSupportedCodePage(437));
    // The same page appears as Gbk936 in the decoding rows below, so support and decodability have
    // to be asked for separately.
    EXPECT_FALSE(IsSupportedCodePage(936));
    EXPECT_EQ(StringToCodePage(Q("\u00fc\u2502\u20ac"), 437), QByteArray("\x81\xb3?"));
    EXPECT_EQ(StringToCodePage(Q("\u20ac"), CP_WIN1252), QByteArray("\x80"));
    EXPECT_EQ(StringToCodePage(Q("\u20ac"), CP_LATIN1), QByteArray("?"));
    EXPECT_EQ(CodePageToString(QByteArray("\xc3\xa5"), CP_UTF8), Q("\u00e5"));
    // This letter is byte 0x9c in Windows-1252 but lies above U+00FF, the end of Latin-1.
    EXPECT_TRUE(CharInCodePage(QChar(0x0153), CP_WIN1252));
    EXPECT_FALSE(StringInCodePage(Q("\u0153"), CP_LATIN1));
}

struct DecodeCase {
    const char* Name;
    int CodePage;
    const char* Bytes;
    const char* Text;
};
// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct, which hold pointers.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.Name; }

class CodePageDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(CodePageDecoding, Decodes)
{
    const DecodeCase& c = GetParam();
    EXPECT_TRUE(IsDecodableCodePage(c.CodePage));
    // QByteArray built from a plain pointer ends at the first zero byte, so a sample can't contain
    // one.
    EXPECT_EQ(CodePageToString(QByteArray(c.Bytes), c.CodePage), Q(c.Text));
}

// The names also become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Iconv, CodePageDecoding,
    testing::Values(DecodeCase{"Oem437", 437, "\x81\xb3", "\u00fc\u2502"},
                    DecodeCase{"Oem850", 850, "\x86\xd1", "\u00e5\u00d0"},
                    DecodeCase{"Thai874", 874, "\xa1", "\u0e01"},
                    DecodeCase{"CentralEurope1250", 1250, "\xa5\xa3", "\u0104\u0141"},
                    DecodeCase{"Cyrillic1251", 1251, "\xc6\xe8", "\u0416\u0438"},
                    DecodeCase{"Western1252", 1252, "\x80\xa5", "\u20ac\u00a5"},
                    DecodeCase{"Greek1253", 1253, "\xe1", "\u03b1"},
                    DecodeCase{"Turkish1254", 1254, "\xfd", "\u0131"},
                    DecodeCase{"Hebrew1255", 1255, "\xe0", "\u05d0"},
                    DecodeCase{"Arabic1256", 1256, "\xc7", "\u0627"},
                    DecodeCase{"Baltic1257", 1257, "\xe8", "\u010d"},
                    DecodeCase{"Vietnamese1258", 1258, "\xd0", "\u0110"},
                    DecodeCase{"MacRoman10000", 10000, "\x8a\xa5", "\u00e4\u2022"},
                    DecodeCase{"ShiftJis932", 932, "\x82\xa0" "a", "\u3042a"},
                    DecodeCase{"Gbk936", 936, "\xd6\xd0", "\u4e2d"},
                    DecodeCase{"Korean949", 949, "\xb0\xa1", "\uac00"},
                    DecodeCase{"Big5950", 950, "\xa4\xa4", "\u4e2d"},
                    // A lone lead byte at the end and an undefined byte each become one U+FFFD.
                    DecodeCase{"TruncatedDoubleByte", 932, "a\x82", "a\ufffd"},
                    DecodeCase{"UndefinedByte", 1253, "\xaa" "b", "\ufffd" "b"}),
    [](const testing::TestParamInfo<DecodeCase>& i) { return std::string(i.param.Name); });

TEST_F(CodePages, LeadBytes)
{
    // 0x82 opens a two-byte character in page 932, as the ShiftJis932 row shows, while in
    // single-byte page 1252 it is complete by itself.
    EXPECT_TRUE(IsLeadByte(932, 0x82));
    EXPECT_FALSE(IsLeadByte(932, 0xA0)); // half-width katakana stand alone
    EXPECT_TRUE(IsLeadByte(936, 0xD6));
    EXPECT_FALSE(IsLeadByte(1252, 0x82));
    EXPECT_FALSE(IsDecodableCodePage(12345));
}


TEST_F(CodePages, IsoPartsBothWays)
{
    // These page numbers are 28590 plus the part of ISO 8859, so 28605 is part 15, which has the
    // euro sign at 0xa4.
    const struct {
        int CodePage;
        const char* Bytes;
        const char* Text;
    } cases[] = {
        {28592, "\xa3\xf3" "d\xbc", "\u0141\u00f3d\u017a"},
        {28597, "\xe1", "\u03b1"},
        {28605, "\xa4", "\u20ac"},
        {28603, "\xd9", "\u0141"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(IsSupportedCodePage(c.CodePage));
        EXPECT_EQ(CodePageToString(QByteArray(c.Bytes), c.CodePage), QString::fromUtf8(c.Text)) << c.CodePage;
        EXPECT_EQ(StringToCodePage(QString::fromUtf8(c.Text), c.CodePage), QByteArray(c.Bytes)) << c.CodePage;
    }
    // This would be part 12, which ISO 8859 does not have.
    EXPECT_FALSE(IsSupportedCodePage(28602));
}

} // namespace

} // namespace CodePagesTestFile
