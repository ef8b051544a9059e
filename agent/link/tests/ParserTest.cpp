/*
 * Checks TParser as reader, writer and framer of messages. Accepted texts are parsed, written back
 * and parsed again, with msgcompare judging whether the message survived; refused texts have to
 * give null. The framing tests pass GetNextMsg the newly read bytes in command and a buffer that
 * carries an unfinished message from call to call, so the same buffer has to be used throughout
 * one stream. The rest cover typed reads, the text of framing errors, the search for the closing
 * brace and repeated keys.
 */
#include "agent/link/protocol/ParserU.h"

#include "MsgCompare.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace ParserTestFile {

namespace {

// Gives null when the text is refused. Each call uses a new parser, so no text can depend on state
// left by an earlier one.
std::unique_ptr<TVevodavevMsg> Parse(const QString& text)
{
    return TParser().ParseMessage(text);
}

// The marker for a refused text makes the comparison fail readably where writing back would
// dereference null.
QString Rewrite(const QString& text)
{
    auto m = Parse(text);
    return m ? TParser().MakeSendMessage(*m) : QStringLiteral("<refused>");
}

// Both texts are UTF-8. They are equal when text already has the form the writer gives; otherwise
// written shows what parsing dropped or changed.
struct AcceptRow {
    const char* name;
    const char* text;
    const char* written; // the parsed message written back
};

// Rows print as their names, so test names stay the same from run to run.
void PrintTo(const AcceptRow& Row, std::ostream* Os) { *Os << Row.name; }

// Each row becomes one test named after its name field, so the names have to be unique and consist
// of ASCII letters, digits or underscores, as GoogleTest demands.
class ParserAccepts : public testing::TestWithParam<AcceptRow> {};

} // namespace

TEST_P(ParserAccepts, AndWritesBack)
{
    const AcceptRow& row = GetParam();
    const QString text = QString::fromUtf8(row.text);
    EXPECT_EQ(Rewrite(text), QString::fromUtf8(row.written));
    // What the parser gives is a fixed point: written and parsed again it is the same message.
    auto first = Parse(text);
    ASSERT_TRUE(first);
    // Equal text alone would not show that an item kept its kind and place, so the two parsed
    // messages are compared item by item as well.
    auto second = Parse(TParser().MakeSendMessage(*first));
    ASSERT_TRUE(second);
    QString why;
    EXPECT_TRUE(msgcompare::SameMessage(*first, *second, why)) << why.toStdString();
}

// Many rows show what is tolerated. In badEntriesSkipped, noequals and 9x=2 vanish while their
// neighbours stay. In repeatedKeyReplacesInPlace, A=3 matches a=1 regardless of case, and the
// first spelling and place remain: (a=3~b=2). In headerGapKeepsItsPlace, the items * and .5 leave
// empty places, so x stays at index 3 and -.5 at index 5. In valueListsDoNotNest, the inner < is
// passed over and <a~<b> becomes <a~b>.
INSTANTIATE_TEST_SUITE_P(
    Examples, ParserAccepts,
    testing::Values(
        AcceptRow{"keepAlive", "{[request~ok~F]~keepAlive=[]}", "{[request~ok~F]~keepAlive=[]}"},
        AcceptRow{"twoHeaderItems", "{[reply~ok]~t=[]}", "{[reply~ok]~t=[]}"},
        AcceptRow{"chatLine",
                  R"({[event~ok~"F"]~sendChatEntry=[(contactId=4711~text="Hello \{all\} with a quote \"ok\"")]})",
                  R"({[event~ok~"F"]~sendChatEntry=[(contactId=4711~text="Hello \{all\} with a quote \"ok\"")]})"},
        AcceptRow{"structuralInLiterals", R"({[event~ok~"F"]~t=[(a="x~y]z"~b="p=q")]})",
                  R"({[event~ok~"F"]~t=[(a="x~y]z"~b="p=q")]})"},
        AcceptRow{"badEntriesSkipped", R"({[event~ok~"F"]~t=[(a=1~noequals~9x=2~b=2)]})",
                  R"({[event~ok~"F"]~t=[(a=1~b=2)]})"},
        AcceptRow{"nestedLists", R"({[event~ok~"F"]~t=[[[a]~b]~c]})", R"({[event~ok~"F"]~t=[[[a]~b]~c]})"},
        AcceptRow{"spacesOutsideLiterals", R"({[event~ok]~t=[ a ~ "b c" ~ abc def ~ ( k = 1 ) ]})",
                  R"({[event~ok]~t=[a~"b c"~abcdef~(k=1)]})"},
        AcceptRow{"emptyItemsSkipped", "{[event~ok]~t=[~a~~b~<~x~~>~(~k=1~~)]}", "{[event~ok]~t=[a~b~<x>~(k=1)]}"},
        AcceptRow{"namedListsInside", "{[event~ok]~agentGUIState=[(unLock=false)~funList=[<dropCall~acceptIncCall>]]}",
                  "{[event~ok]~agentGUIState=[(unLock=false)~funList=[<dropCall~acceptIncCall>]]}"},
        AcceptRow{"valueListsDoNotNest", "{[event~ok]~t=[<a~<b>]}", "{[event~ok]~t=[<a~b>]}"},
        AcceptRow{"keyValueListsDoNotNest", "{[event~ok]~t=[((a=1~(b=x)]}", "{[event~ok]~t=[(a=1~b=x)]}"},
        AcceptRow{"repeatedKeyReplacesInPlace", "{[event~ok]~t=[(a=1~b=2~A=3)]}", "{[event~ok]~t=[(a=3~b=2)]}"},
        AcceptRow{"numbersKeptAsReceived", "{[event~ok]~t=[(a=007~b=-1.50~c=1.2.3)]}",
                  "{[event~ok]~t=[(a=007~b=-1.50~c=1.2.3)]}"},
        AcceptRow{"headerGapKeepsItsPlace", "{[event~ok~*~x~.5~-.5]~t=[]}", "{[event~ok~~x~~-.5]~t=[]}"},
        AcceptRow{"headerKindWithoutBrackets", "{[[event~ok]~t=[]}", "{[event~ok]~t=[]}"},
        AcceptRow{"anonymousData", "{[event~ok]~[a~b]}", "{[event~ok]~[a~b]}"},
        AcceptRow{"emptyNameIsAnonymous", "{[event~ok]~t=[=[a]]}", "{[event~ok]~t=[[a]]}"},
        AcceptRow{"topLevelAfterTheCommandIgnored", "{[event~ok]~t=[a]~x]}", "{[event~ok]~t=[a]}"},
        AcceptRow{"backslashesAndQuotes", R"({[event~ok]~t=["a\\"~"\"\\\""~"say ""hi"""]})",
                  R"({[event~ok]~t=["a\\"~"\"\\\""~"say hi"]})"},
        AcceptRow{"unicode", "{[event~ok]~t=[(name=\"\xc3\xa5sa \xe4\xb8\xad \xf0\x9f\x98\x80\")]}",
                  "{[event~ok]~t=[(name=\"\xc3\xa5sa \xe4\xb8\xad \xf0\x9f\x98\x80\")]}"},
        AcceptRow{"emptyLiteralsAndLists", R"({[event~ok]~t=[""~()~<>~[]~(k="")]})",
                  R"({[event~ok]~t=[""~()~<>~[]~(k="")]})"}),
    [](const testing::TestParamInfo<AcceptRow>& i) { return std::string(i.param.name); });

TEST(Parser, ParsedValuesHaveTheirKinds)
{
    auto m = Parse(QStringLiteral(
        R"({[event~ok~"F"]~t=[(a="x~y]z"~b="p=q"~n=4711~i=word~f=1.5)~[[a]~b]~c~<"v"~7>]})"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Header()->GetAsIdentifier(0), QStringLiteral("event"));
    EXPECT_EQ(m->Header()->GetAsIdentifier(1), QStringLiteral("ok"));
    // Quotes decide the kind: "F" is a literal here, while the bare F of the keepAlive message
    // below is an identifier.
    EXPECT_EQ(m->Header()->GetAsLiteral(2), QStringLiteral("F"));
    TMetaList* t = m->Data();
    EXPECT_EQ(t->Identifier(), QStringLiteral("t"));
    // The four items are the key-value list, the unnamed list [[a]~b], the identifier c and the
    // value list; the separators inside literals and nested lists do not count.
    ASSERT_EQ(t->Count(), 4);
    TKeyValueList* kv = t->GetAsKeyValueList(0);
    EXPECT_EQ(kv->GetAsLiteral(QStringLiteral("a")), QStringLiteral("x~y]z"));
    EXPECT_EQ(kv->GetAsLiteral(QStringLiteral("b")), QStringLiteral("p=q"));
    EXPECT_EQ(kv->GetAsInteger(QStringLiteral("n")), 4711);
    EXPECT_EQ(kv->GetAsIdentifier(QStringLiteral("i")), QStringLiteral("word"));
    // Reads the number as the text that was received, without a conversion to double.
    EXPECT_EQ(kv->GetAsRaw(QStringLiteral("f")), QStringLiteral("1.5"));
    TMetaList* outer = t->GetAsMetaList(1);
    // A list without a name has an empty identifier.
    EXPECT_EQ(outer->Identifier(), QString());
    EXPECT_EQ(outer->GetAsMetaList(0)->GetAsIdentifier(0), QStringLiteral("a"));
    EXPECT_EQ(outer->GetAsIdentifier(1), QStringLiteral("b"));
    EXPECT_EQ(t->GetAsIdentifier(2), QStringLiteral("c"));
    EXPECT_EQ(t->GetAsValueList(3)->GetAsLiteral(0), QStringLiteral("v"));
    EXPECT_EQ(t->GetAsValueList(3)->GetAsInteger(1), 7);

    auto keepAlive = Parse(QStringLiteral("{[request~ok~F]~keepAlive=[]}"));
    ASSERT_TRUE(keepAlive);
    EXPECT_EQ(keepAlive->Header()->GetItemType(2), itIdentifier);
    EXPECT_EQ(keepAlive->Data()->Identifier(), QStringLiteral("keepAlive"));
    EXPECT_EQ(keepAlive->Data()->Count(), 0);
}

TEST(Parser, RefusesWhatBreaksTheGrammar)
{
    struct Row {
        const char* name;
        const char* text;
    };
    // Several rows are near neighbours of accepted ones. A star in the data refuses the message,
    // while in the header it leaves a gap. An entry without an equals sign is skipped, but k=
    // without a value or a=1=2 refuses everything. Spaces outside literals are dropped, but a tab
    // is not tolerated.
    const Row rows[] = {
        {"kind case", R"({[Reply~ok~"F"]~t=[]})"},
        {"unknown kind", "{[notify~ok]~t=[]}"},
        {"empty value", R"({[event~ok~"F"]~t=[(k=)]})"},
        {"star item", R"({[event~ok~"F"]~t=[a~*~b]})"},
        {"no bracket", "{event~ok}"},
        {"no header end", "{[event~ok]t=[]}"},
        {"nothing after the header", "{[event~ok]~}"},
        {"status not an identifier", "{[event~\"ok\"]~t=[]}"},
        {"header without status", "{[event]~t=[]}"},
        {"data is a plain item", "{[event~ok]~a}"},
        {"data is a key-value list", "{[event~ok]~(a=1)}"},
        {"data is a value list", "{[event~ok]~<a>}"},
        {"unterminated list", "{[event~ok]~t=[a~b}"},
        {"unterminated literal", "{[event~ok]~t=[\"abc]}"},
        {"unterminated key-value list", "{[event~ok]~t=[(a=1]}"},
        {"value with a second equals", "{[event~ok]~t=[(a=1=2)]}"},
        {"list inside a key-value list", "{[event~ok]~t=[(a=[x])]}"},
        {"list inside a value list", "{[event~ok]~t=[<(a)>]}"},
        {"items without separator", "{[event~ok]~t=[(a=1)b]}"},
        {"closing angle in a meta list", "{[event~ok]~t=[a>]}"},
        {"named item without list", "{[event~ok]~t=[a=b]}"},
        {"name not an identifier", "{[event~ok]~t=[9a=[b]]}"},
        {"text before a list", "{[event~ok]~t=[x(a=1)]}"},
        {"lone minus", "{[event~ok]~t=[-]}"},
        {"number starting with a point", "{[event~ok]~t=[(a=.5)]}"},
        {"bad identifier", "{[event~ok]~t=[a-b]}"},
        {"quote in the middle", "{[event~ok]~t=[a\"b\"]}"},
        {"tab outside literal", "{[event~ok]~t=[a\tb]}"},
        {"empty text", ""},
    };
    // The trace names the failing row, and EXPECT lets the remaining rows run.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Parse(QString::fromUtf8(row.text)), nullptr);
    }

    // The brackets balance, so it is the depth of 100 nested lists that gets this text refused;
    // the accept rows show that three levels pass.
    QString deep = QStringLiteral("{[event~ok]~t=");
    for (int i = 0; i < 100; ++i)
        deep += QLatin1Char('[');
    for (int i = 0; i < 100; ++i)
        deep += QLatin1Char(']');
    deep += QLatin1Char('}');
    EXPECT_EQ(Parse(deep), nullptr);
}

TEST(Parser, RoundTripOfEveryKind)
{
    auto data = std::make_unique<TMetaList>(QStringLiteral("everything"));
    auto kv = std::make_unique<TKeyValueList>();
    // The smallest 32-bit int, written as a subtraction because 2147483648 does not fit an int
    // literal.
    kv->SetAsInteger(QStringLiteral("int"), -2147483647 - 1);
    // 0.1 has no exact binary form, so this shows whether the written number is read back as the
    // same text.
    kv->SetAsNum(QStringLiteral("dbl"), 0.1);
    kv->SetAsBool(QStringLiteral("yes"), true);
    kv->SetAsIdentifier(QStringLiteral("word"), QStringLiteral("a.b_c9"));
    // Holds the structural characters, a quote, a backslash, characters of two, three and four
    // UTF-8 bytes and a line break, all of which have to survive inside a literal.
    kv->SetAsLiteral(QStringLiteral("nasty"), QStringLiteral("}{\"\\~]=[)(<> \u00e9\u4e2d\U0001F600\r\n"));
    // An empty value has to be written as "", since k= with nothing after it is refused.
    kv->SetAsLiteral(QStringLiteral("empty"), QString());
    // Left unescaped, the final backslash would escape the closing quote and the literal would run
    // on.
    kv->SetAsLiteral(QStringLiteral("endsInBackslash"), QStringLiteral("x\\"));
    // The list hands over ownership, so kv is null from here on. Items are set at the next free
    // index, 0 to 2.
    data->SetAsKeyValueList(0, std::move(kv));
    auto values = std::make_unique<TValueList>();
    values->SetAsLiteral(0, QStringLiteral("\"quoted\""));
    // Takes the number as text.
    values->SetAPIAsNum(1, QStringLiteral("-0.5"));
    values->SetAsIdentifier(2, QStringLiteral("z"));
    data->SetAsValueList(1, std::move(values));
    auto inner = std::make_unique<TMetaList>(QStringLiteral("inner"));
    inner->SetAsMetaList(0, std::make_unique<TMetaList>());
    inner->SetAsLiteral(1, QStringLiteral("}"));
    data->SetAsMetaList(2, std::move(inner));
    auto header = THeader::CreateEmpty(QStringLiteral("event"), QStringLiteral("ok"));
    header->SetAsLiteral(2, QStringLiteral("F"));
    // The data comes before the header here, the reverse of their order on the wire, and the
    // message takes over both.
    TVevodavevMsg msg(std::move(data), std::move(header));

    TParser parser;
    const QString text = parser.MakeSendMessage(msg);
    // Framing finds the whole message and nothing less, though literals hold braces.
    QByteArray command = text.toUtf8();
    QByteArray buffer;
    QString framed;
    ASSERT_TRUE(parser.GetNextMsg(framed, command, buffer));
    EXPECT_EQ(framed, text);
    EXPECT_TRUE(command.isEmpty());

    auto back = parser.ParseMessage(framed);
    ASSERT_TRUE(back);
    QString why;
    // Compares the message built through the setters with the parsed one, so an error in writing
    // cannot hide behind a matching one in a second write.
    EXPECT_TRUE(msgcompare::SameMessage(msg, *back, why)) << why.toStdString();
    EXPECT_EQ(parser.MakeSendMessage(*back), text);
}

TEST(Parser, FramingCutsWholeMessagesOutOfTheReads)
{
    TParser parser;
    QByteArray buffer;
    QString msg;

    // Two messages in one read: two calls, the second with what the first left over.
    QByteArray command("{[event~ok]~a=[]}{[event~ok]~b=[\"\\}\"]}{[ev");
    ASSERT_TRUE(parser.GetNextMsg(msg, command, buffer));
    EXPECT_EQ(msg, QStringLiteral("{[event~ok]~a=[]}"));
    ASSERT_TRUE(parser.GetNextMsg(msg, command, buffer));
    // The brace after the backslash belongs to the literal, so the message ends at the last one.
    EXPECT_EQ(msg, QStringLiteral("{[event~ok]~b=[\"\\}\"]}"));
    EXPECT_FALSE(parser.GetNextMsg(msg, command, buffer));
    // The output is emptied when no message is complete, so the previous one cannot be taken for a
    // new one.
    EXPECT_TRUE(msg.isEmpty());
    // The unfinished tail waits in the buffer for the next read.
    EXPECT_EQ(buffer, QByteArray("{[ev"));

    // The rest of the third over two more reads; the escape before "}" lies in an earlier one.
    command = "ent~ok]~c=[\"x\\";
    EXPECT_FALSE(parser.GetNextMsg(msg, command, buffer));
    // The buffer now ends in a backslash, so the first brace of this read is escaped and only the
    // last one closes the message.
    command = "}\"]}";
    ASSERT_TRUE(parser.GetNextMsg(msg, command, buffer));
    EXPECT_EQ(msg, QStringLiteral("{[event~ok]~c=[\"x\\}\"]}"));
    EXPECT_TRUE(buffer.isEmpty());
    ASSERT_TRUE(parser.ParseMessage(msg));
    // Framing leaves the escape in the text; parsing removes it, turning x\} into x}.
    EXPECT_EQ(parser.ParseMessage(msg)->Data()->GetAsLiteral(0), QStringLiteral("x}"));

    // A lone "{" and an empty read are no message yet.
    command = "{";
    EXPECT_FALSE(parser.GetNextMsg(msg, command, buffer));
    EXPECT_EQ(buffer, QByteArray("{"));
    EXPECT_FALSE(parser.GetNextMsg(msg, command, buffer));
}

TEST(Parser, FramingDecodesUtf8SplitInsideACharacter)
{
    TParser parser;
    const QByteArray whole = QStringLiteral("{[event~ok]~t=[\"\u00e5\u4e2d\"]}").toUtf8();
    QByteArray buffer;
    QString msg;
    // One byte per read: the two characters take two and three bytes in UTF-8, so some reads end
    // inside a character, and decoding has to wait for the whole message. The loop leaves out the
    // last byte, the closing brace.
    for (qsizetype i = 0; i + 1 < whole.size(); ++i) {
        QByteArray one = whole.mid(i, 1);
        ASSERT_FALSE(parser.GetNextMsg(msg, one, buffer)) << i;
    }
    QByteArray last = whole.right(1);
    ASSERT_TRUE(parser.GetNextMsg(msg, last, buffer));
    EXPECT_EQ(msg, QStringLiteral("{[event~ok]~t=[\"\u00e5\u4e2d\"]}"));
}

TEST(Parser, BufferNotStartingWithABraceIsRefusedAndKept)
{
    TParser parser;
    QByteArray buffer;
    QByteArray command("\n{[event~ok]~t=[]}");
    QString msg;
    // A try block instead of EXPECT_THROW, because the text and module of the exception are
    // checked too.
    try {
        parser.GetNextMsg(msg, command, buffer);
        FAIL() << "no error";
    } catch (const EQxException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Malformed message: \n{[event~ok]~t=[]}"));
        EXPECT_EQ(e.Module(), QStringLiteral("TParser"));
    }
    // The buffer still begins with the line feed, so another call without clearing it meets the
    // same bad start.
    EXPECT_EQ(buffer, QByteArray("\n{[event~ok]~t=[]}"));
}

TEST(Parser, MalformedBufferIsQuotedByItsMaskedStartOnly)
{
    // A stray byte before a register reply: the text quotes the start of the buffer, with the
    // login code masked, and says how long the whole buffer was.
    const QByteArray reply = "x{[reply~ok~F]~registerAgentGUI=[(result=ok~aapLoginDTMF=\"98765#\")~"
                             + QByteArray(5000, 'a') + ")]}";
    // The first 60 bytes of the reply, ending two digits into the code, so masking has to work
    // without a closing quote.
    const QByteArray cut = "x{[reply~ok~F]~registerAgentGUI=[(result=ok~aapLoginDTMF=\"98";
    ASSERT_EQ(cut.size(), 60);
    for (const QByteArray& input : {reply, cut}) {
        const QString text = TParser::MalformedText(input);
        EXPECT_FALSE(text.contains(QStringLiteral("98"))) << text.toStdString();
        // The mask stands in for the opening quote as well as for the code.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Malformed message: x{[reply~ok~F]~registerAgentGUI=[(result=ok~aapLoginDTMF=***")))
            << text.toStdString();
        EXPECT_LT(text.size(), 120);
    }
    // The length is that of the whole input: 67 bytes up to the filler, 5000 of filler and 3 to
    // close make 5070, though the text itself stays under 120 characters.
    EXPECT_TRUE(TParser::MalformedText(reply).endsWith(QStringLiteral("... (%1 bytes)").arg(reply.size())));
}

TEST(Parser, IsValidMsgStopsOnTheFirstUnescapedBrace)
{
    TParser parser;
    const QByteArray text(R"({a\}b}c})");
    // Goes in as the place to start searching and comes out as the position of the brace found.
    // The brace at 3 follows a backslash and is passed over, so the first hit is 5; starting again
    // at 6 finds the one at 7.
    qsizetype index = 0;
    ASSERT_TRUE(parser.IsValidMsg(text, index));
    EXPECT_EQ(index, 5);
    index = 6;
    ASSERT_TRUE(parser.IsValidMsg(text, index));
    EXPECT_EQ(index, 7);
    index = 0;
    // The only closing brace is escaped, so the message is not complete.
    EXPECT_FALSE(parser.IsValidMsg(QByteArray(R"({a\})"), index));
}

TEST(Parser, RepeatedKeysInALongListReplaceInPlace)
{
    QString text = QStringLiteral("{[event~ok]~t=[(");
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("k%1=%1~").arg(i);
    // K3 and k39 hit existing keys and K40 is new, so 40 entries become 41.
    text += QStringLiteral("K3=x~k39=\"y\"~K40=z)]}");
    auto m = Parse(text);
    ASSERT_TRUE(m);
    TKeyValueList* kv = m->Data()->GetAsKeyValueList(0);
    ASSERT_EQ(kv->Count(), 41);
    // The entry keeps its place and first spelling, k3, though its value changes from the number 3
    // to the identifier x.
    EXPECT_EQ(kv->GetName(3), QStringLiteral("k3"));
    EXPECT_EQ(kv->GetAsIdentifier(QStringLiteral("k3")), QStringLiteral("x"));
    EXPECT_EQ(kv->GetAsLiteral(QStringLiteral("k39")), QStringLiteral("y"));
    EXPECT_EQ(kv->GetName(40), QStringLiteral("K40"));
}

} // namespace ParserTestFile
