// RFC 2231 parameters, attachment file names and charset decoding.
#include "agent/mail/MailMimeU.h"

#include <gtest/gtest.h>

#include <chrono>

// This file's own names, apart from those of the test files compiled with it.
namespace MailParamsTestFile {

namespace {

// Runs three text functions of the MIME unit on tables and single values, without a mail or a
// fixture: GetExtendedParam, AttachmentFileName and DecodeCharset. Q turns UTF-8 literals into
// strings, so accented names are compared as characters. DecodeCharset gets its first argument as
// raw bytes instead, written as escapes.
QString Q(const char* s) { return QString::fromUtf8(s); }

TEST(GetExtendedParam, ExtendedValuesAndContinuations)
{
    // The charset named before the first quote decides how escapes are read: %C3%A9 is one é in
    // UTF-8, %E5 is å in ISO-8859-1. With an unknown charset the escapes stay as written, and so
    // does a percent sign without two hex digits after it.
    const struct {
        const char* header;
        const char* name;
        const char* value;
    } cases[] = {
        {"attachment; filename*=utf-8''%C3%A9t%C3%A9.pdf", "filename", "été.pdf"},
        {"attachment; filename*0*=utf-8''a%20; filename*1=b.doc", "filename", "a b.doc"},
        {"attachment; FILENAME*0*=utf-8''a%20; filename*1=b.doc", "filename", "a b.doc"},
        {"attachment; filename*=iso-8859-1'sv'%E5%E4%F6.txt", "filename", "åäö.txt"},
        {"attachment; filename*=x-unknown''%E5.txt", "filename", "%E5.txt"},
        {"attachment; filename*=utf-8''100%.txt", "filename", "100%.txt"},
        {"attachment; filename=\"plain.txt\"", "filename", ""}, // not extended: the library's
        {"attachment; filename*0=\"a \\\"q\\\"\"; filename*1=b", "filename", "a \"q\"b"},
        // "name*10" is not the missing "name*1".
        {"x; name*0=a; name*10=z", "name", "a"},
        {"x; name*0=a; name*2=c", "name", "a"},
        {"text/plain", "name", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetExtendedParam(Q(c.header), Q(c.name)), Q(c.value)) << c.header;
}

TEST(GetExtendedParam, ManySegmentsStayLinear)
{
    QString header = Q("attachment");
    // Segments filename*0 to filename*19999 give one character each, hence the size of 20000. A
    // reader that searched the header from its start for each segment would do work that grows
    // with the square of that number.
    for (int i = 0; i < 20000; ++i)
        header += Q("; filename*") + QString::number(i) + Q("=a");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetExtendedParam(header, Q("filename")).size(), 20000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)); // hang guard
}

TEST(AttachmentFileName, RulesAndSafeForms)
{
    // The index only shows in a made-up name, padded to three digits: 2 with application/pdf gives
    // att002.pdf, and a type without a known extension gives .dat. Directories are cut off first,
    // so "/" and ".." leave no usable name and get a made-up one.
    const struct {
        const char* library;
        const char* disposition;
        const char* type;
        int index;
        const char* name;
    } cases[] = {
        {"a.txt", "", "text/plain", 1, "a.txt"},
        {"", "attachment; filename*=utf-8''%C3%A9t%C3%A9.pdf", "application/pdf", 1, "été.pdf"},
        {"", "", "application/pdf", 2, "att002.pdf"},
        {"", "", "application/x-never-heard-of", 2, "att002.dat"},
        {"", "", "message/rfc822", 3, "att003.eml"},
        {"readme", "", "text/rtf", 4, "att004.rtf"}, // a name without extension is not kept
        {"C:\\Users\\x\\evil.exe", "", "application/octet-stream", 0, "evil.exe"},
        {"../../x.sh", "", "application/octet-stream", 0, "x.sh"},
        {"..", "", "application/pdf", 5, "att005.pdf"},
        {"a:b*c?d\"e<f>g|h.txt", "", "text/plain", 0, "a_b_c_d_e_f_g_h.txt"},
        {"tab\there.txt", "", "text/plain", 0, "tab_here.txt"},
        {"/", "", "text/plain", 6, "att006.txt"},
    };
    for (const auto& c : cases) {
        TPartNaming n;
        n.LibraryName = Q(c.library);
        n.Disposition = Q(c.disposition);
        n.MediaType = Q(c.type);
        EXPECT_EQ(AttachmentFileName(n, c.index), Q(c.name)) << c.library;
    }
    TPartNaming longName;
    // Each å takes two bytes in UTF-8, so this name has 404 bytes in 204 characters. The limit of
    // 255 counts bytes, and the cut must come out of the base so that the extension stays.
    longName.LibraryName = QString(200, QChar(0x00e5)) + Q(".pdf");
    const QString cut = AttachmentFileName(longName, 0);
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.endsWith(Q(".pdf")));
}

TEST(DecodeCharset, NamedUnknownAndMissing)
{
    EXPECT_EQ(DecodeCharset("r\xc3\xa4tt", Q("UTF-8")), Q("rätt"));
    // 0xE4 followed by a "t" is no UTF-8 sequence, which is what makes the decoder fall back.
    EXPECT_EQ(DecodeCharset("r\xe4tt", Q("")), Q("rätt"));               // not UTF-8: Windows-1252
    EXPECT_EQ(DecodeCharset("r\xc3\xa4tt", Q("")), Q("rätt"));           // valid UTF-8
    EXPECT_EQ(DecodeCharset("r\xe4tt \x80", Q("x-foo")), Q("rätt €"));  // unknown
    EXPECT_EQ(DecodeCharset("\xa3", Q("latin2")), Q("\u0141"));          // an alias
    // A charset that is named and known is kept even when the bytes break it: the bad byte becomes
    // U+FFFD, and there is no fallback to Windows-1252.
    EXPECT_EQ(DecodeCharset("a\xffz", Q("utf-8")), Q("a\ufffdz"));
    // 0x81 is a lead byte in Shift_JIS and may take the "z" with it, so only the character before
    // it is checked.
    EXPECT_EQ(DecodeCharset("a\x81z", Q("shift_jis")).front(), QLatin1Char('a'));
}

} // namespace

} // namespace MailParamsTestFile
