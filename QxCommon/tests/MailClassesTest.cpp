// Mail helpers: the address syntax check, content types and formats, address lists through the
// address library.
#include "QxCommon/MailClassesU.h"

#include "QxCommon/ClassesU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace MailClassesTestFile {

namespace {

struct AddrCase {
    const char* Name;
    QString Text;
    bool Valid;
};
void PrintTo(const AddrCase& C, std::ostream* Os) { *Os << C.Name; }

class MailAddressCheck : public ::testing::TestWithParam<AddrCase> {};

TEST_P(MailAddressCheck, Validity) { EXPECT_EQ(IsValidMailAddress(GetParam().Text), GetParam().Valid) << GetParam().Text.toStdString(); }

INSTANTIATE_TEST_SUITE_P(
    Cases, MailAddressCheck,
    ::testing::Values(AddrCase{"QuotedNameWithAngle", QStringLiteral("\"Lind <x>\" <anna@x.se>"), true},
                      AddrCase{"Local64", QString(64, u'a') + QStringLiteral("@x.se"), true},
                      AddrCase{"Ipv4Literal", QStringLiteral("user@[192.168.0.1]"), true},
                      AddrCase{"QuotedLocalEscapedQuote", QStringLiteral("\"a\\\"b\"@x.se"), true},
                      AddrCase{"Local65", QString(65, u'a') + QStringLiteral("@x.se"), false},
                      AddrCase{"LeadingDot", QStringLiteral(".a@x.se"), false},
                      AddrCase{"DoubleDot", QStringLiteral("a..b@x.se"), false},
                      AddrCase{"TwoAts", QStringLiteral("a@b@c"), false},
                      AddrCase{"UnclosedAngle", QStringLiteral("Anna <anna@x.se"), false},
                      AddrCase{"NoAt", QStringLiteral("anna"), false},
                      AddrCase{"Empty", QString(), false},
                      AddrCase{"BadLiteral", QStringLiteral("a@[1.2.3.4"), false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TypeCase {
    const char* Name;
    const char* Text;
    int Index;
};
void PrintTo(const TypeCase& C, std::ostream* Os) { *Os << C.Name; }

class ContentType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentType, Index) { EXPECT_EQ(StrToContentType(QString::fromLatin1(GetParam().Text)), GetParam().Index); }

INSTANTIATE_TEST_SUITE_P(Cases, ContentType,
                         ::testing::Values(TypeCase{"MultipartOther", "Multipart/Signed", 4},
                                           TypeCase{"TextRtf", "text/rtf", 2},
                                           TypeCase{"HtmlWithCharset", "TEXT/HTML; charset=utf-8", 1},
                                           TypeCase{"Outside", "image/png", 255},
                                           TypeCase{"PrefixMatch", "text/plainx", 0},
                                           TypeCase{"Related", "multipart/related; type=x", 6}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(MailClasses, FormatsAndNames)
{
    EXPECT_EQ(StrToMailFormat(QStringLiteral("html")), mfHTML);
    EXPECT_EQ(StrToMailFormat(QStringLiteral("HTML")), mfPlainText);
    EXPECT_EQ(StrToMailFormat(QStringLiteral("rtf")), mfRTF);
    EXPECT_EQ(MailFormatToStr(mfMime), QStringLiteral("mime"));
    EXPECT_EQ(ContentTypeToStr(3), QStringLiteral("message/rfc822"));
    EXPECT_EQ(ContentTypeToStr(ContentTypeNone), QString());
}

TEST(MailClasses, AddressListsThroughTheLibrary)
{
    const QString In = QStringLiteral("\"Lind, Anna\" <anna@x.se>, bo@y.se <bo@y.se>");
    EXPECT_EQ(MailAddressListToStr(ParseMailAddressList(In)), QStringLiteral("\"Lind, Anna\" <anna@x.se>; bo@y.se"));
    // Our own "; "-joined output reads back to the same list.
    const QString Out = MailAddressListToStr(ParseMailAddressList(In));
    EXPECT_EQ(MailAddressListToStr(ParseMailAddressList(Out)), Out);
    EXPECT_EQ(ParseMailAddressList(QStringLiteral("\"a;b\" <c@d.se>; e@f.se")).size(), 2);
    // A name with a backslash (the library escapes it without quoting the name), blanks around a
    // name, and a domain literal holding "<" and ";" (found by fuzzing): each mailbox survives
    // our own joined form.
    const QString Odd = MailAddressListToStr(
        ParseMailAddressList(QStringLiteral("\"Bo \\\\ B\" <bo@y.se>, \" Ann \" <ann@x.se>, a@[1<;2]")));
    EXPECT_EQ(Odd, QStringLiteral("\"Bo \\\\ B\" <bo@y.se>; Ann <ann@x.se>; a@[1<;2]"));
    EXPECT_EQ(MailAddressListToStr(ParseMailAddressList(Odd)), Odd);
    EXPECT_EQ(MailAddressListToStr(ParseMailAddressList(QStringLiteral("\"\x02\x02\" <c@x.se>"))), QStringLiteral("c@x.se"));
    // A name that still looks like an encoded word once decoded (found by fuzzing) is not decoded
    // a second time on the next reading.
    const QList<TMailAddressItem> Encoded =
        ParseMailAddressList(QStringLiteral("=?utf-8?q?=3D=3Futf-8=3Fq=3Fa=3F=3D?= <b@x.se>"));
    ASSERT_EQ(Encoded.size(), 1);
    EXPECT_EQ(Encoded.front().Name, QStringLiteral("=?utf-8?q?a?="));
    const QString EncodedText = MailAddressListToStr(Encoded);
    EXPECT_EQ(ParseMailAddressList(EncodedText).front().Name, QStringLiteral("=?utf-8?q?a?="));
    EXPECT_EQ(MailAddressListToStr(ParseMailAddressList(EncodedText)), EncodedText);

    TStringList L;
    L.Add(QStringLiteral("ANNA@x.se"));
    AddMailAddressesToList(QStringLiteral("Anna <anna@x.se>; bo@y.se, team: c@z.se, d@z.se;"), L);
    EXPECT_EQ(L.ToStringList(), (QStringList{"ANNA@x.se", "bo@y.se", "c@z.se", "d@z.se"}));
    AddMailAddressesToList(QString(), L);
    EXPECT_EQ(L.Count(), 4);
}

// A hostile header nests groups without end: the library recurses per level and overflowed the
// stack (300,000 levels; found by fuzzing). Such a piece reads as no address; the pieces beside
// it and a few levels of nesting still read. The library loses a buffer on a domain literal
// followed by an open comment, which the leak checker reported once the stack below it was deep.
TEST(MailClasses, DeeplyNestedGroups)
{
    const QString Deep = QStringLiteral("a:").repeated(300000) + QStringLiteral("x@y.se");
    EXPECT_TRUE(ParseMailAddressList(Deep).isEmpty());
    EXPECT_EQ(MailAddressListToStr(ParseMailAddressList(Deep + QStringLiteral("; b@y.se"))), QStringLiteral("b@y.se"));
    EXPECT_EQ(MailAddressListToStr(ParseMailAddressList(QStringLiteral("a:").repeated(200) + QStringLiteral("x@y.se"))),
              QStringLiteral("x@y.se"));
    (void)ParseMailAddressList(QStringLiteral("a:").repeated(200) + QStringLiteral("M@[x]("));
}

TEST(MailClasses, SameMailAddress)
{
    EXPECT_TRUE(SameMailAddress(QStringLiteral("Anna <ANNA@x.se>"), QStringLiteral("anna@x.se")));
    EXPECT_TRUE(SameMailAddress(QStringLiteral("ANNA@X.SE"), QStringLiteral("anna@x.se")));
    EXPECT_FALSE(SameMailAddress(QStringLiteral("anna@x.se"), QStringLiteral("anna@y.se")));
    EXPECT_TRUE(SameMailAddress(QString(), QStringLiteral("  ")));
}

} // namespace

} // namespace MailClassesTestFile
