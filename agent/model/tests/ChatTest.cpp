// Chat entries built from the wire text of a delivered chat entry, or refused whole.
#include "agent/model/ChatU.h"

#include "agent/link/protocol/ParserU.h"
#include "agent/link/protocol/VevodavevAPIU.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace ChatTestFile {

namespace {

struct Row {
    const char* name;
    const char* item;   // the key-value list's entries
    const char* error;  // the type error's text, or null
    const char* display;
    const char* source;
};

void PrintTo(const Row& R, std::ostream* Os) { *Os << R.name; }

class ChatEntryTable : public testing::TestWithParam<Row> {};

TEST_P(ChatEntryTable, ReadsStrictly)
{
    const Row& row = GetParam();
    auto msg = TParser().ParseMessage(QStringLiteral(R"({[event~ok~"F"]~deliverChatEntry=[()") + QString::fromUtf8(row.item)
                                      + QStringLiteral(")]}"));
    ASSERT_TRUE(msg);
    const TKeyValueList& list = *msg->Data()->GetAsKeyValueList(0);
    if (row.error) {
        try {
            TChatEntry entry(list);
            FAIL() << "built an entry";
        } catch (const EVevodavevAPITypeError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(row.error))) << e.Message().toStdString();
        }
        return;
    }
    TChatEntry entry(list);
    // The entry keeps its own copies: the message is freed as soon as it is built.
    msg.reset();
    EXPECT_EQ(entry.DisplayText(), QString::fromUtf8(row.display));
    EXPECT_EQ(entry.Source(), QString::fromUtf8(row.source));
}

const Row Rows[] = {
    {"Complete", R"(message="Hello there"~timeStamp="12:01:05"~alias="Ann"~source=customer)", nullptr,
     "12:01:05 Ann Hello there", "customer"},
    {"KeysInAnyOrderAndCase", R"(Source=system~ALIAS="Bot"~message="x~y"~timestamp="")", nullptr, " Bot x~y", "system"},
    {"MessageMissing", R"(timeStamp="12:01:05"~alias="Ann"~source=customer)", "Empty value", nullptr, nullptr},
    {"SourceMissing", R"(message="m"~timeStamp="t"~alias="Ann")", "Empty value", nullptr, nullptr},
    {"SourceAsLiteral", R"(message="m"~timeStamp="t"~alias="Ann"~source="customer")", "Value is not identifier", nullptr,
     nullptr},
    {"AliasAsIdentifier", R"(message="m"~timeStamp="t"~alias=Ann~source=agent)", "Value is not literal", nullptr, nullptr},
    {"TimeStampAsNumber", R"(message="m"~timeStamp=1201~alias="Ann"~source=agent)", "Value is not literal", nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Rows, ChatEntryTable, testing::ValuesIn(Rows),
                         [](const testing::TestParamInfo<Row>& Info) { return std::string(Info.param.name); });

} // namespace

} // namespace ChatTestFile
