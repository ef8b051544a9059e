/*
 * Checks how protocol lists are written as message text and how their entries are read back. A
 * test fills a TKeyValueList, TValueList or TMetaList through typed setters, then compares the
 * exact APIText() or reads entries by key or position. Refusals that raise EVevodavevAPITypeError
 * are tabulated as TypeErrorRow entries and run one by one through ExpectTypeError, which pins the
 * module, operation and message of the exception. No list is shared between tests, but the rows of
 * one table work on the same lists, so they also check that a refused call leaves no trace.
 */
#include "agent/link/protocol/VevodavevAPIU.h"

#include "QxCommon/ClassesU.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <functional>

// This file's own names, apart from those of the test files compiled with it.
namespace VevodavevAPITestFile {

namespace {

// One call that must be refused, with the three texts its exception must carry. The name serves
// only to tell the rows apart in a failure report.
struct TypeErrorRow {
    const char* name;
    // Most rows capture their lists by reference, so those lists must outlive the table.
    std::function<void()> action;
    const char* module;
    const char* operation;
    const char* message;
};

// One list of every kind to read from.
struct Fixture {
    // The order of the entries matters: NamedReads expects "num" at index 2, and
    // FailedReadsRaiseTheTypeError compares the whole text of this list.
    TKeyValueList kv;
    TMetaList meta{QStringLiteral("cmd")};
    Fixture()
    {
        kv.SetAsIdentifier(QStringLiteral("ident"), QStringLiteral("abc"));
        kv.SetAsLiteral(QStringLiteral("lit"), QStringLiteral("x"));
        kv.SetAPIAsNum(QStringLiteral("num"), QStringLiteral("12.5"));
        kv.SetAsBool(QStringLiteral("flag"), true);
        meta.SetAsIdentifier(0, QStringLiteral("word"));
        meta.SetAsKeyValueList(1, std::make_unique<TKeyValueList>());
        // The literal spells a boolean on purpose: reading it with GetAsBool must fail, because
        // the quoted kind counts and not the word.
        meta.SetAsLiteral(2, QStringLiteral("true"));
    }
};

void ExpectTypeError(const TypeErrorRow& row)
{
    SCOPED_TRACE(row.name);
    try {
        row.action();
        // Reached only when the action returned normally. It records a failure without leaving the
        // test, so the remaining rows still run. An exception of another type is not caught here
        // and ends the whole test.
        ADD_FAILURE() << "no type error";
    } catch (const EVevodavevAPITypeError& e) {
        EXPECT_EQ(e.Module(), QString::fromLatin1(row.module));
        EXPECT_EQ(e.ProcedureName(), QString::fromLatin1(row.operation));
        EXPECT_EQ(e.Message(), QString::fromLatin1(row.message));
    }
}

} // namespace

TEST(VevodavevAPI, KeyValueListWritesEntriesInOrderWithEscapedLiterals)
{
    TKeyValueList kv;
    kv.SetAsInteger(QStringLiteral("contactId"), 7);
    kv.SetAsLiteral(QStringLiteral("text"), QStringLiteral("a\"b"));
    kv.SetAsBool(QStringLiteral("ok"), true);
    // Entries are joined by "~" inside parentheses, and a quote mark inside a literal is written
    // with a backslash before it.
    EXPECT_EQ(kv.APIText(), QStringLiteral("(contactId=7~text=\"a\\\"b\"~ok=true)"));

    // Replacing keeps the place; a literal's braces and backslash are escaped, nothing else.
    kv.SetAsLiteral(QStringLiteral("CONTACTID"), QStringLiteral("{\\}\u00e5\u4e2d"));
    // The key in capitals finds the entry "contactId", which keeps its first spelling and its
    // first place while its kind changes from integer to literal. The text {\} comes out as \{\\\}
    // and the two characters beyond ASCII stay as they are.
    EXPECT_EQ(kv.APIText(),
              QStringLiteral("(contactId=\"\\{\\\\\\}\u00e5\u4e2d\"~text=\"a\\\"b\"~ok=true)"));
}

TEST(VevodavevAPI, MetaListWritesNestedListsWithAndWithoutIdentifier)
{
    TMetaList cmd(QStringLiteral("cmd"));
    auto kv = std::make_unique<TKeyValueList>();
    kv->SetAsIdentifier(QStringLiteral("k"), QStringLiteral("v"));
    auto values = std::make_unique<TValueList>();
    values->SetAsLiteral(0, QStringLiteral("x"));
    values->SetAsLiteral(1, QStringLiteral("y"));
    // The outer list takes ownership of the nested ones; after the moves kv and values are null
    // and must not be used again.
    cmd.SetAsKeyValueList(0, std::move(kv));
    cmd.SetAsValueList(1, std::move(values));
    EXPECT_EQ(cmd.APIText(), QStringLiteral("cmd=[(k=v)~<\"x\"~\"y\">]"));
    // Without an identifier the "=" goes too, so the text starts directly with the bracket.
    cmd.SetIdentifier(QString());
    EXPECT_EQ(cmd.APIText(), QStringLiteral("[(k=v)~<\"x\"~\"y\">]"));

    EXPECT_EQ(cmd.GetItemType(0), itKeyValueList);
    EXPECT_EQ(cmd.GetItemType(1), itValueList);
    // The nested list is reached through the outer one, and its keys are still found regardless of
    // case.
    EXPECT_EQ(cmd.GetAsKeyValueList(0)->GetAsIdentifier(QStringLiteral("K")), QStringLiteral("v"));
}

TEST(VevodavevAPI, SettingBeyondTheEndPadsWithGaps)
{
    TValueList v;
    // Index 2 of an empty list creates positions 0 and 1 as well. They are written as nothing
    // between the separators, so "<~~z>" keeps z in third place.
    v.SetAsIdentifier(2, QStringLiteral("z"));
    EXPECT_EQ(v.Count(), 3);
    EXPECT_EQ(v.GetItemType(0), itEmpty);
    EXPECT_EQ(v.GetItemType(1), itEmpty);
    // A gap reads as an empty string, whereas an index past the end raises EStringListError, as
    // PositionalReads shows.
    EXPECT_EQ(v.GetAsString(1), QString());
    EXPECT_EQ(v.APIText(), QStringLiteral("<~~z>"));

    TMetaList m(QStringLiteral("callStoredProc"));
    m.SetAsKeyValueList(0, std::make_unique<TKeyValueList>());
    m.SetAsMetaList(2, std::make_unique<TMetaList>(QStringLiteral("outParams")));
    // A gap and an empty list are written differently: the gap leaves no characters at all, an
    // empty list still shows its brackets.
    EXPECT_EQ(m.APIText(), QStringLiteral("callStoredProc=[()~~outParams=[]]"));
}

TEST(VevodavevAPI, EmptyStoredTextRemovesAKeyButAnEmptyLiteralStays)
{
    TKeyValueList kv;
    kv.SetAsIdentifier(QStringLiteral("a"), QStringLiteral("x"));
    kv.SetAsLiteral(QStringLiteral("b"), QStringLiteral("y"));
    kv.SetAPIAsNum(QStringLiteral("c"), QStringLiteral("1"));
    // Identifiers and numbers are stored bare, so empty text leaves nothing to keep and the entry
    // goes. A literal still has its two quote marks, so "b" survives as "".
    kv.SetAsIdentifier(QStringLiteral("a"), QString());
    kv.SetAPIAsNum(QStringLiteral("c"), QString());
    kv.SetAsLiteral(QStringLiteral("b"), QString());
    EXPECT_FALSE(kv.HasItem(QStringLiteral("a")));
    EXPECT_FALSE(kv.HasItem(QStringLiteral("c")));
    EXPECT_TRUE(kv.HasItem(QStringLiteral("B")));
    EXPECT_EQ(kv.APIText(), QStringLiteral("(b=\"\")"));
    EXPECT_EQ(kv.GetItemType(QStringLiteral("b")), itLiteral);
    // Asking for the kind of a removed key answers itEmpty and does not throw.
    EXPECT_EQ(kv.GetItemType(QStringLiteral("a")), itEmpty);
}

TEST(VevodavevAPI, NumbersReadAndWrittenWithoutTheLocale)
{
    // A decimal comma in the process locale must not reach the protocol.
    struct LocaleGuard {
        // Initialised before the constructor body runs, so it holds the default locale from before
        // the switch to German.
        QLocale old;
        LocaleGuard()
        {
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
            // If this locale is not installed, setlocale changes nothing and only the Qt default
            // is German during the test.
            std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        }
        // Runs even when a read in the test throws, so later tests do not inherit the decimal
        // comma.
        ~LocaleGuard()
        {
            std::setlocale(LC_NUMERIC, "C");
            QLocale::setDefault(old);
        }
    } guard;

    TKeyValueList kv;
    kv.SetAPIAsNum(QStringLiteral("n"), QStringLiteral("12.5"));
    // A fraction is neither rounded nor refused when read as an integer; the marker value comes
    // back.
    EXPECT_EQ(kv.GetAsInteger(QStringLiteral("n")), VevodavevBadInteger);
    EXPECT_DOUBLE_EQ(kv.GetAsNum(QStringLiteral("n")), 12.5);

    struct Row {
        double value;
        const char* text;
    };
    // Values are written with up to 15 significant digits, without trailing zeros and without an
    // exponent: 3 has no decimal point, one third stops after 15 digits, and 0.00001 is spelled
    // out where a general format would switch to 1e-05.
    for (const Row& r : {Row{2.5, "2.5"}, Row{3, "3"}, Row{0.1, "0.1"}, Row{-4711, "-4711"},
                         Row{0.00001, "0.00001"}, Row{123456789012345.0, "123456789012345"},
                         Row{1.0 / 3, "0.333333333333333"}}) {
        SCOPED_TRACE(r.text);
        kv.SetAsNum(QStringLiteral("d"), r.value);
        EXPECT_EQ(kv.GetAsRaw(QStringLiteral("d")), QString::fromLatin1(r.text));
    }
}

TEST(VevodavevAPI, PositionalReads)
{
    TValueList v;
    v.SetAPIAsNum(0, QStringLiteral("1.5"));
    v.SetAPIAsNum(1, QStringLiteral("007"));
    v.SetAsLiteral(2, QStringLiteral("say \"hi\""));
    v.SetAsBool(3, false);
    v.SetAsNum(4, 2.5);
    EXPECT_EQ(v.GetAsInteger(0), VevodavevBadInteger);
    // Leading zeros are accepted and read as decimal, not octal.
    EXPECT_EQ(v.GetAsInteger(1), 7);
    EXPECT_EQ(v.GetAsLiteral(2), QStringLiteral("say \"hi\""));
    EXPECT_EQ(v.GetAsString(2), QStringLiteral("say \"hi\""));
    EXPECT_FALSE(v.GetAsBool(3));
    EXPECT_EQ(v.GetAsString(3), QStringLiteral("false"));
    EXPECT_DOUBLE_EQ(v.GetAsNum(4), 2.5);
    // A failed conversion to a floating number raises EConvertError, not the type error used by
    // the identifier, literal, integer and boolean reads.
    EXPECT_THROW(v.GetAsNum(2), EConvertError);
    // The list has five entries, so 5 is the first index past the end.
    EXPECT_THROW(v.GetAsString(5), EStringListError);
    EXPECT_THROW(v.GetItemType(-1), EStringListError);
}

TEST(VevodavevAPI, NamedReads)
{
    Fixture f;
    // A missing key reads as an empty string here, but the typed reads of a missing key throw.
    EXPECT_EQ(f.kv.GetAsString(QStringLiteral("missing")), QString());
    EXPECT_EQ(f.kv.GetAsString(QStringLiteral("LIT")), QStringLiteral("x"));
    EXPECT_EQ(f.kv.GetAsString(QStringLiteral("num")), QStringLiteral("12.5"));
    EXPECT_EQ(f.kv.GetAsIdentifier(QStringLiteral("Ident")), QStringLiteral("abc"));
    EXPECT_TRUE(f.kv.GetAsBool(QStringLiteral("flag")));
    EXPECT_EQ(f.kv.GetName(2), QStringLiteral("num"));
    EXPECT_THROW(f.kv.GetAsNum(QStringLiteral("missing")), EConvertError);
    EXPECT_THROW(f.kv.GetAsNum(QStringLiteral("lit")), EConvertError);

    TKeyValueList r;
    r.SetAsIdentifier(QStringLiteral("Result"), QStringLiteral("ok"));
    EXPECT_EQ(r.GetAsIdentifier(QStringLiteral("result")), QStringLiteral("ok"));
}

TEST(VevodavevAPI, RawFormKeepsQuotesDoubled)
{
    TKeyValueList kv;
    kv.SetAsLiteral(QStringLiteral("t"), QStringLiteral("say \"hi\""));
    // The raw form doubles inner quote marks, unlike APIText(), which puts a backslash before
    // them. The three marks at the end are the doubled one after hi and the closing one.
    EXPECT_EQ(kv.GetAsRaw(QStringLiteral("t")), QStringLiteral("\"say \"\"hi\"\"\""));
    kv.SetAsRaw(QStringLiteral("u"), QStringLiteral("\"say \"\"hi\"\"\""));
    EXPECT_EQ(kv.GetAsLiteral(QStringLiteral("u")), QStringLiteral("say \"hi\""));
    // Raw text carries its own kind: the quoted text above became a literal, and bare digits
    // become a number that GetAsInteger can read.
    kv.SetAsRaw(QStringLiteral("n"), QStringLiteral("42"));
    EXPECT_EQ(kv.GetAsInteger(QStringLiteral("n")), 42);
    kv.SetAsRaw(QStringLiteral("n"), QString());
    EXPECT_FALSE(kv.HasItem(QStringLiteral("n")));
}

TEST(VevodavevAPI, LenientDefaults)
{
    TKeyValueList kv;
    kv.SetAPIAsNum(QStringLiteral("i"), QStringLiteral("12"));
    kv.SetAPIAsNum(QStringLiteral("f"), QStringLiteral("1.5"));
    kv.SetAPIAsNum(QStringLiteral("zero"), QStringLiteral("0"));
    kv.SetAsIdentifier(QStringLiteral("t"), QStringLiteral("TRUE"));
    kv.SetAsIdentifier(QStringLiteral("w"), QStringLiteral("word"));
    kv.SetAsLiteral(QStringLiteral("l"), QStringLiteral("12"));
    struct Row {
        const char* key;
        int intDef;
        bool boolDef;
    };
    // Each row is read with the defaults -1 and false. 1.5 is no integer, so -1 comes back, yet it
    // is not zero and so counts as true. The literal "12" gives both defaults, because quoted text
    // is not converted.
    for (const Row& r : {Row{"i", 12, true}, Row{"f", -1, true}, Row{"zero", 0, false},
                         Row{"t", -1, true}, Row{"w", -1, false}, Row{"l", -1, false},
                         Row{"missing", -1, false}}) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(kv.AsIntDef(QString::fromLatin1(r.key), -1), r.intDef);
        EXPECT_EQ(kv.AsBoolDef(QString::fromLatin1(r.key), false), r.boolDef);
    }
    // With the other default the same word gives true, which proves that the false in its row
    // above was the default and not a parsed value.
    EXPECT_TRUE(kv.AsBoolDef(QStringLiteral("w"), true));
}

TEST(VevodavevAPI, FailedReadsRaiseTheTypeError)
{
    Fixture f;
    // Positional reads of single values name TItemList as the module even on a TMetaList, which
    // reports only its nested list reads itself. A missing key gives "Empty value" for
    // identifiers, literals and integers, while a boolean read gives the same message for a
    // missing key as for a wrong kind.
    const TypeErrorRow rows[] = {
        {"positional identifier", [&] { f.meta.GetAsIdentifier(2); }, "TItemList", "GetAsIdentifier", "Value is not identifier"},
        {"positional literal", [&] { f.meta.GetAsLiteral(0); }, "TItemList", "GetAsLiteral", "Value is not literal"},
        {"positional integer", [&] { f.meta.GetAsInteger(0); }, "TItemList", "GetAsInteger", "Value is not integer"},
        {"positional bool of a literal", [&] { f.meta.GetAsBool(2); }, "TItemList", "GetAsBool", "Value is not boolean: "},
        {"named missing identifier", [&] { f.kv.GetAsIdentifier(QStringLiteral("missing")); }, "TKeyValueList", "GetAsIdentifier", "Empty value"},
        {"named missing literal", [&] { f.kv.GetAsLiteral(QStringLiteral("missing")); }, "TKeyValueList", "GetAsLiteral", "Empty value"},
        {"named missing integer", [&] { f.kv.GetAsInteger(QStringLiteral("missing")); }, "TKeyValueList", "GetAsInteger", "Empty value"},
        {"named identifier", [&] { f.kv.GetAsIdentifier(QStringLiteral("lit")); }, "TKeyValueList", "GetAsIdentifier", "Value is not identifier"},
        {"named literal", [&] { f.kv.GetAsLiteral(QStringLiteral("ident")); }, "TKeyValueList", "GetAsLiteral", "Value is not literal"},
        {"named integer", [&] { f.kv.GetAsInteger(QStringLiteral("ident")); }, "TKeyValueList", "GetAsInteger", "Value is not integer"},
        {"named bool", [&] { f.kv.GetAsBool(QStringLiteral("ident")); }, "TKeyValueList", "GetAsBool", "Value is not boolean: "},
        {"named bool missing", [&] { f.kv.GetAsBool(QStringLiteral("missing")); }, "TKeyValueList", "GetAsBool", "Value is not boolean: "},
        {"meta list", [&] { f.meta.GetAsMetaList(1); }, "TMetaList", "GetAsMetaList", "MetaItem is not MetaList"},
        {"value list", [&] { f.meta.GetAsValueList(1); }, "TMetaList", "GetAsValueList", "MetaItem is not ValueList"},
        {"key-value list", [&] { f.meta.GetAsKeyValueList(0); }, "TMetaList", "GetAsKeyValueList", "MetaItem is not KeyValueList"},
        {"nested list kind in a plain list", [] { TItemList l; l.CharType(QLatin1Char('[')); }, "TItemList", "CharType", "Unknown Meta Item Type!"},
        {"unknown first character", [] { TMetaList l; l.CharType(QLatin1Char('*')); }, "TItemList", "CharType", "Unknown Meta Item Type!"},
    };
    for (const auto& row : rows)
        ExpectTypeError(row);
    // A failed read changes nothing.
    EXPECT_EQ(f.kv.APIText(), QStringLiteral("(ident=abc~lit=\"x\"~num=12.5~flag=true)"));
}

// Outside text (an automation client's domain or key name) can never end or restructure a
// message: whatever is written bare must be an identifier or a number.
TEST(VevodavevAPI, BareTextsOutsideTheGrammarAreRefused)
{
    TKeyValueList kv;
    TValueList v;
    // Setters name the concrete list class, unlike the positional reads. The message tells whether
    // the key or the value was refused. "1~x=2" would otherwise add a second entry to the message,
    // and 1e20 and 1.5e-7 are refused because their text would need an exponent. The last two rows
    // show that constructing a list or a header goes through the same check.
    const TypeErrorRow rows[] = {
        {"identifier value", [&] { kv.SetAsIdentifier(QStringLiteral("domainName"), QStringLiteral("q1)]}{")); }, "TKeyValueList", "SetAsIdentifier", "Value is not identifier"},
        {"identifier with space", [&] { v.SetAsIdentifier(0, QStringLiteral("a b")); }, "TValueList", "SetAsIdentifier", "Value is not identifier"},
        {"identifier starting with a digit", [&] { v.SetAsIdentifier(0, QStringLiteral("9a")); }, "TValueList", "SetAsIdentifier", "Value is not identifier"},
        {"key name", [&] { kv.SetAsLiteral(QStringLiteral("a=b~c"), QStringLiteral("x")); }, "TKeyValueList", "SetAsLiteral", "Name is not identifier"},
        {"empty key name", [&] { kv.SetAsInteger(QString(), 1); }, "TKeyValueList", "SetAsInteger", "Name is not identifier"},
        {"number text", [&] { kv.SetAPIAsNum(QStringLiteral("n"), QStringLiteral("1~x=2")); }, "TKeyValueList", "SetAPIAsNum", "Value is not a number"},
        {"lone minus", [&] { v.SetAPIAsNum(0, QStringLiteral("-")); }, "TValueList", "SetAPIAsNum", "Value is not a number"},
        {"scientific double", [&] { kv.SetAsNum(QStringLiteral("n"), 1e20); }, "TKeyValueList", "SetAsNum", "Value is not a number"},
        {"tiny double", [&] { v.SetAsNum(0, 1.5e-7); }, "TValueList", "SetAsNum", "Value is not a number"},
        {"raw text", [&] { kv.SetAsRaw(QStringLiteral("r"), QStringLiteral("x)")); }, "TKeyValueList", "SetAsRaw", "Value is not identifier"},
        {"list identifier", [] { TMetaList m(QStringLiteral("cmd=[x]")); }, "TMetaList", "SetIdentifier", "Value is not identifier"},
        {"header word", [] { THeader::CreateEmpty(QStringLiteral("event]~"), QStringLiteral("ok")); }, "THeader", "SetAsIdentifier", "Value is not identifier"},
    };
    for (const auto& row : rows)
        ExpectTypeError(row);
    // A refused value must not leave its key behind either.
    EXPECT_EQ(kv.Count(), 0);
}

TEST(VevodavevAPI, LoneMinusReadsAsBadInteger)
{
    // A lone "-" is not a grammar number and cannot be set; a stored number that does not fit
    // still reads as the marker value.
    TValueList v;
    // Eleven digits pass the setter, which checks the form only; the value is beyond 2147483647,
    // the largest 32-bit integer.
    v.SetAPIAsNum(0, QStringLiteral("99999999999"));
    v.SetAPIAsNum(1, QStringLiteral("1.2.3"));
    EXPECT_EQ(v.GetAsInteger(0), VevodavevBadInteger);
    EXPECT_EQ(v.GetAsInteger(1), VevodavevBadInteger);
}

TEST(VevodavevAPI, HeaderAndCopies)
{
    auto h = THeader::CreateEmpty(QStringLiteral("event"), QStringLiteral("ok"));
    EXPECT_EQ(h->APIText(), QStringLiteral("[event~ok~F]"));
    // Replacing the bare F with a literal changes its kind and not only its text, hence the added
    // quote marks.
    h->SetAsLiteral(2, QStringLiteral("F"));
    EXPECT_EQ(h->APIText(), QStringLiteral("[event~ok~\"F\"]"));

    TMetaList m(QStringLiteral("outer"));
    auto inner = std::make_unique<TMetaList>(QStringLiteral("inner"));
    auto kv = std::make_unique<TKeyValueList>();
    kv->SetAsInteger(QStringLiteral("a"), 1);
    inner->SetAsKeyValueList(0, std::move(kv));
    m.SetAsMetaList(0, std::move(inner));
    m.SetAsLiteral(1, QStringLiteral("z"));
    // Taken before the change below, which is made two levels down, so a copy that shared its
    // nested lists would show a=2.
    auto copy = TMetaList::CreateCopy(m);
    m.GetAsMetaList(0)->GetAsKeyValueList(0)->SetAsInteger(QStringLiteral("a"), 2);
    EXPECT_EQ(copy->APIText(), QStringLiteral("outer=[inner=[(a=1)]~\"z\"]"));
    EXPECT_EQ(m.GetItemType(0), itMetaList);
    // As a string, a nested list gives just its identifier in brackets and none of its contents.
    EXPECT_EQ(m.GetAsString(0), QStringLiteral("[inner]"));
}

} // namespace VevodavevAPITestFile
