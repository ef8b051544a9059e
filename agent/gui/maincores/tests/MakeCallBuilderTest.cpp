// The make-call requests as the finder asks for them, written to the wire as the port writes
// them: operation x mode x option x "inq_await_ready".
#include "agent/gui/maincores/MakeCallBuilderU.h"

#include "agent/link/GuiProtocolU.h"
#include "agent/link/protocol/ParserU.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace MakeCallBuilderTestFile {

namespace {

QString Written(const TMakeCallPlan& Plan)
{
    if (!Plan.Request)
        return QStringLiteral("<none>");
    // The plan keeps its request; the conversion only gets the plain pointer, which is why a
    // missing request has to be caught above.
    auto api = TGUIProtocol::OwnerToAPIMsg(Plan.Request.get());
    // No row expects this marker, so a failed conversion shows up as a readable mismatch instead
    // of a null dereference.
    return api ? TParser().MakeSendMessage(*api) : QStringLiteral("<unwritable>");
}

// The short and the complete extension differ, so the written destination tells which one was
// picked: "4711" or "+46 8 4711".
TCasCallTarget Person(TPersonDataSource Source, bool Presence)
{
    TCasCallTarget p;
    p.RecId = QStringLiteral("rec9");
    p.Source = Source;
    p.Extension = QStringLiteral("4711");
    p.ExnComplNum = QStringLiteral("+46 8 4711");
    // Without presence these members keep their defaults. The rows then expect type=0 with an
    // empty comment and stopTime, which are written out and not left away.
    if (Presence) {
        p.HasPresence = true;
        p.PresenceType = 3;
        p.PresenceComment = QStringLiteral("lunch");
        p.PresenceStopTime = QStringLiteral("2026-03-10 13:00:00");
    }
    return p;
}

// One case: operation, mode, arguments and setting go in, the last three members are what must
// come out. The rows fill it by position, so a change in the member order has to be made there
// too.
struct Row {
    const char* name;
    TMakeCallOp op;
    TMakeCallMode mode;
    TMakeCallArgs args;
    bool inqAwaitReady;
    const char* written;  // "<none>": nothing sent
    // Tells a refusal from a quiet no-op. An inquiry without an active contact expects false and a
    // log text; a mode that is neither make nor inquiry expects true and no text. In rows with a
    // request the value is not compared.
    bool result;          // when nothing is sent
    const char* log;
};

// GoogleTest finds this by the namespace of Row, so the two must stay together; otherwise a
// failing row is printed as raw bytes.
void PrintTo(const Row& R, std::ostream* Os) { *Os << R.name; }

// GoogleTest takes no spaces or punctuation in the name of a parameterised test, and the names
// must be unique. "cas extension without presence, inquiry" becomes
// "cas_extension_without_presence__inquiry"; two names that differ only in punctuation would
// collide.
std::string RowName(const testing::TestParamInfo<Row>& Info)
{
    std::string n = Info.param.name;
    // The cast is needed because std::isalnum is undefined for a negative char.
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

// An Active of 0 means no active contact: the inquiry and direct transfer rows that leave it at 0
// expect no request.
TMakeCallArgs Number(const QString& N, const QString& Option = {}, int Active = 0)
{
    TMakeCallArgs a;
    a.Number = N;
    a.Option = Option;
    a.ActiveContactId = Active;
    return a;
}

TMakeCallArgs Agent(const QString& Name, int Active = 0)
{
    TMakeCallArgs a;
    a.AgentName = Name;
    a.ActiveContactId = Active;
    return a;
}

TMakeCallArgs Requirement(int Active = 0)
{
    TMakeCallArgs a;
    a.SubAreaName = QStringLiteral("North");
    a.DomainName = QStringLiteral("sales");
    a.Skill = QStringLiteral("swedish");
    a.ActiveContactId = Active;
    return a;
}

// Passing std::nullopt gives the case without a person, which expects nothing sent, true and no
// log text. The destination "0707" differs from both extensions of Person, so the telepo row
// proves that it is dialled even with the complete extension asked for.
TMakeCallArgs Cas(std::optional<TCasCallTarget> P, bool Complete, int Active = 0)
{
    TMakeCallArgs a;
    a.Person = std::move(P);
    a.UcDirName = QStringLiteral("dir1");
    a.UcDirAccessId = QStringLiteral("acc1");
    a.UseCompleteExtension = Complete;
    a.Destination = QStringLiteral("0707");
    a.ActiveContactId = Active;
    return a;
}

// The two sides of the length limit: 80 characters are dialled, 81 are refused.
const QString N80 = QString(80, QLatin1Char('5'));
const QString N81 = QString(81, QLatin1Char('5'));
constexpr auto Make = TMakeCallMode::mcmMake;
constexpr auto Inq = TMakeCallMode::mcmInquiry;
constexpr auto None = TMakeCallMode::mcmNone;

class MakeCallBuilt : public testing::TestWithParam<Row> {};

TEST_P(MakeCallBuilt, RequestResultAndEntry)
{
    const Row& r = GetParam();
    const TMakeCallPlan plan = BuildMakeCallRequest(r.op, r.mode, r.args, r.inqAwaitReady);
    EXPECT_EQ(Written(plan), QString::fromUtf8(r.written));
    if (!plan.Request) {
        EXPECT_EQ(plan.Result, r.result);
    }
    // Compared for each row, with or without a request, so an empty text in a row proves that
    // nothing is logged there.
    EXPECT_EQ(plan.LogText, QString::fromUtf8(r.log));
}

// Neighbouring rows differ in one input to show what decides. For a number inquiry with contact 7
// and the setting on, "withRecording" goes out as "repeat" while "voicemail" is kept; with the
// setting off and no option given, none is written. The 81 characters are refused even with mode
// None, which for "555" gives true, so the length is checked before the mode. The break-through
// inquiries change the contactSourceType but carry no contactId, even with contact 7 active.
INSTANTIATE_TEST_SUITE_P(
    Operations, MakeCallBuilt,
    testing::Values(
        Row{"number make", TMakeCallOp::mcoToNumber, Make, Number("555", "withRecording"), true,
            R"({[event~ok~"F"]~createCall=[(contactSourceType=outbound~destinationAddress="555"~option=withRecording)]})", true, ""},
        Row{"number of 81 characters refused", TMakeCallOp::mcoToNumber, Make, Number(N81), false, "<none>", false,
            "Failed to make call, phone number too long"},
        Row{"number of 81 characters refused before the mode", TMakeCallOp::mcoToNumber, None, Number(N81), false,
            "<none>", false, "Failed to make call, phone number too long"},
        Row{"number inquiry keeps voicemail", TMakeCallOp::mcoToNumber, Inq, Number("555", "voicemail", 7), true,
            R"({[event~ok~"F"]~initiateInquiry=[(contactId=7~contactSourceType=consultOutbound~destinationAddress="555"~option=voicemail)]})", true, ""},
        Row{"number inquiry waits when ready", TMakeCallOp::mcoToNumber, Inq, Number("555", "withRecording", 7), true,
            R"({[event~ok~"F"]~initiateInquiry=[(contactId=7~contactSourceType=consultOutbound~destinationAddress="555"~option=repeat)]})", true, ""},
        Row{"number inquiry without the setting", TMakeCallOp::mcoToNumber, Inq, Number("555", "", 7), false,
            R"({[event~ok~"F"]~initiateInquiry=[(contactId=7~contactSourceType=consultOutbound~destinationAddress="555")]})", true, ""},
        Row{"number inquiry without an active contact", TMakeCallOp::mcoToNumber, Inq, Number("555"), true, "<none>",
            false, "Failed to make call"},
        Row{"number neither", TMakeCallOp::mcoToNumber, None, Number("555"), true, "<none>", true, ""},
        Row{"requirement make", TMakeCallOp::mcoByRequirement, Make, Requirement(), true,
            R"({[event~ok~"F"]~createCallByRequirement=[(subAreaName="North"~domainName=sales~skill=swedish)]})", true, ""},
        Row{"requirement inquiry", TMakeCallOp::mcoByRequirement, Inq, Requirement(7), true,
            R"({[event~ok~"F"]~initiateInquiryByRequirement=[(contactId=7~subAreaName="North"~domainName=sales~skill=swedish~option=repeat)]})", true, ""},
        Row{"agent make", TMakeCallOp::mcoToAgent, Make, Agent("agent7"), true,
            R"({[event~ok~"F"]~createCall=[(contactSourceType=agentToAgent~agentName="agent7")]})", true, ""},
        Row{"agent inquiry", TMakeCallOp::mcoToAgent, Inq, Agent("agent7", 7), false,
            R"({[event~ok~"F"]~initiateInquiry=[(contactId=7~contactSourceType=consultAgent~agentName="agent7")]})", true, ""},
        Row{"through to agent make", TMakeCallOp::mcoThroughToAgent, Make, Agent("agent7"), true,
            R"({[event~ok~"F"]~createCallBreakThrough=[(contactSourceType=agentToAgent~agentName="agent7")]})", true, ""},
        Row{"through to agent inquiry", TMakeCallOp::mcoThroughToAgent, Inq, Agent("agent7", 7), true,
            R"({[event~ok~"F"]~createCallBreakThrough=[(contactSourceType=consultAgent~agentName="agent7")]})", true, ""},
        Row{"cas complete extension with presence", TMakeCallOp::mcoThroughToForwardedInCas, Make,
            Cas(Person(dsMarvin, true), true), false,
            R"({[event~ok~"F"]~createCallBreakThrough=[(contactSourceType=outbound~destinationAddress="+46 8 4711"~type=3~casId="rec9"~casType=marvin~ucDirectoryName="dir1"~ucDirectoryAccessId="acc1"~extension=""~comment="lunch"~stopTime="2026-03-10 13:00:00")]})", true, ""},
        Row{"cas extension without presence, inquiry", TMakeCallOp::mcoThroughToForwardedInCas, Inq,
            Cas(Person(dsCmg, false), false, 7), false,
            R"({[event~ok~"F"]~createCallBreakThrough=[(contactSourceType=consultOutbound~destinationAddress="4711"~type=0~casId="rec9"~casType=cmg~ucDirectoryName="dir1"~ucDirectoryAccessId="acc1"~extension=""~comment=""~stopTime="")]})", true, ""},
        Row{"cas telepo dials the destination", TMakeCallOp::mcoThroughToForwardedInCas, Make,
            Cas(Person(dsTelepo, false), true), false,
            R"({[event~ok~"F"]~createCallBreakThrough=[(contactSourceType=outbound~destinationAddress="0707"~type=0~casId="rec9"~casType=telepo~ucDirectoryName="dir1"~ucDirectoryAccessId="acc1"~extension=""~comment=""~stopTime="")]})", true, ""},
        Row{"cas without a person", TMakeCallOp::mcoThroughToForwardedInCas, Make, Cas(std::nullopt, false), true,
            "<none>", true, ""},
        Row{"direct transfer", TMakeCallOp::mcoDirectTransfer, Inq, Number("555", "blind", 7), true,
            R"({[event~ok~"F"]~directTransferCall=[(contactId=7~destinationAddress="555"~option=blind)]})", true, ""},
        Row{"direct transfer while making", TMakeCallOp::mcoDirectTransfer, Make, Number("555", "", 7), true, "<none>",
            true, ""},
        Row{"direct transfer without an active contact", TMakeCallOp::mcoDirectTransfer, Inq, Number("555"), true,
            "<none>", false, "Failed to direct transfer call"}),
    RowName);

TEST(MakeCallBuilder, NumberOfEightyCharactersIsDialledWhole)
{
    const TMakeCallPlan plan = BuildMakeCallRequest(TMakeCallOp::mcoToNumber, Make, Number(N80), false);
    ASSERT_TRUE(plan.Request);
    // The quotes on both sides matter: a number cut short or lengthened on the way would not
    // match.
    EXPECT_TRUE(Written(plan).contains(QStringLiteral("destinationAddress=\"") + N80 + QStringLiteral("\"")));
    // Characters, not bytes: 80 non-Latin characters still pass.
    const QString wide(80, QChar(0x4E00));
    // In UTF-8 these 80 characters take 240 bytes, so a limit counted in bytes would refuse them.
    EXPECT_TRUE(BuildMakeCallRequest(TMakeCallOp::mcoToNumber, Make, Number(wide), false).Request);
}

// The first flag alone decides for making a call. The second counts only when the first is false,
// so with both set the result is a make call and not an inquiry.
TEST(MakeCallBuilder, ModeFromTheActions)
{
    EXPECT_EQ(MakeCallModeOf(true, true), Make);
    EXPECT_EQ(MakeCallModeOf(true, false), Make);
    EXPECT_EQ(MakeCallModeOf(false, true), Inq);
    EXPECT_EQ(MakeCallModeOf(false, false), None);
}

} // namespace

} // namespace MakeCallBuilderTestFile
