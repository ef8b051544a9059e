/*
 * Tests how TGUIProtocol turns parsed wire messages into message objects and which objects can go
 * back to the wire. For the incoming direction, text runs through TParser, APIToOwnerMsg looks up
 * the factory registered under the identifier of the data list, and that factory builds the object
 * for the given port. The tests then check its type, fields and sender, or that no object or an
 * exception came out. The last test covers the outgoing direction with OwnerToAPIMsg and
 * WireIdentifier.
 */
#include "agent/link/GuiProtocolU.h"

#include "agent/link/EngineMessagesU.h"
#include "agent/link/protocol/ParserU.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace GuiProtocolTestFile {

namespace {

// Stand-in for a server-to-agent class: remembers what it was built from.
class MFakeIncoming : public TAsyncMsg {
public:
    MFakeIncoming(IQxMsgHandler* From, QString Identifier, bool Flag)
        : TAsyncMsg(From), FIdentifier(std::move(Identifier)), FFlag(Flag)
    {
    }
    QString ClassName() const override { return QStringLiteral("MFakeIncoming"); }
    QString FIdentifier;
    bool FFlag;
};

// Only its address matters: a test compares it with ReplyTo(). Whatever is posted here is
// destroyed together with the argument.
class FakePort : public IQxMsgHandler {
public:
    void Post(std::unique_ptr<TQxMessage>) override {}
};

// Callers dereference the result at once, so the text has to be one the parser accepts; a refusal
// is recorded here but does not stop the test.
std::unique_ptr<TVevodavevMsg> Received(const char* text)
{
    auto m = TParser().ParseMessage(QString::fromLatin1(text));
    EXPECT_TRUE(m) << text;
    return m;
}

// Factories are process-wide; each test removes what it installed.
class GuiProtocol : public testing::Test {
protected:
    void TearDown() override
    {
        // Clearing the whole table spares each test from noting which identifiers it used.
        for (const auto& row : TGUIProtocol::IncomingIdentifiers())
            TGUIProtocol::RegisterFactory(QString::fromLatin1(row.Identifier), {});
    }
};

} // namespace

TEST_F(GuiProtocol, RegisteredFactoriesBuildTheMessageWithThePortAsSender)
{
    // The two VIP identifiers share one class, told apart by a flag.
    for (const auto& entry : {std::pair{"announceVIPContact", true}, std::pair{"removeVIPContact", false}}) {
        // The factory outlives this turn of the loop, so it captures a copy of the flag and no
        // reference to entry.
        const bool flag = entry.second;
        ASSERT_TRUE(TGUIProtocol::RegisterFactory(
            QString::fromLatin1(entry.first), [flag](const TVevodavevMsg& m, IQxMsgHandler* port) {
                return std::make_unique<MFakeIncoming>(port, m.Data()->Identifier(), flag);
            }));
    }
    FakePort port;
    // The parsed message is a temporary that dies with this statement, so the built object may
    // keep only copies of its contents, as FIdentifier is.
    auto msg = TGUIProtocol::APIToOwnerMsg(*Received("{[event~ok~\"F\"]~removeVIPContact=[(unLock=false)]}"), &port);
    auto* vip = dynamic_cast<MFakeIncoming*>(msg.get());
    ASSERT_NE(vip, nullptr);
    EXPECT_FALSE(vip->FFlag);
    EXPECT_EQ(vip->FIdentifier, QStringLiteral("removeVIPContact"));
    EXPECT_EQ(vip->ReplyTo(), &port);

    msg = TGUIProtocol::APIToOwnerMsg(*Received("{[event~ok]~announceVIPContact=[]}"), &port);
    ASSERT_NE(dynamic_cast<MFakeIncoming*>(msg.get()), nullptr);
    EXPECT_TRUE(static_cast<MFakeIncoming*>(msg.get())->FFlag);
}

TEST_F(GuiProtocol, UnknownIdentifiersGiveNoMessage)
{
    FakePort port;
    // Not in the table; in the table but without a factory yet; letter case differs.
    for (const char* text : {"{[event~ok]~unregisterClient=[]}", "{[event~ok]~agentGUIState=[]}",
                             "{[event~ok]~AgentGUIState=[]}"}) {
        SCOPED_TRACE(text);
        // Received reports a text that fails to parse, so a null here comes from the lookup and
        // not from the grammar.
        EXPECT_EQ(TGUIProtocol::APIToOwnerMsg(*Received(text), &port), nullptr);
    }
    // Only the identifiers of the table take factories.
    EXPECT_FALSE(TGUIProtocol::RegisterFactory(QStringLiteral("unregisterClient"),
                                               [](const TVevodavevMsg&, IQxMsgHandler*) {
                                                   return std::unique_ptr<TQxMessage>();
                                               }));
    // Pins the table's size: adding or removing an identifier means changing this number too.
    EXPECT_EQ(TGUIProtocol::IncomingIdentifiers().size(), 39u);
}

TEST_F(GuiProtocol, TypeErrorsOfAFactoryReachThePort)
{
    ASSERT_TRUE(TGUIProtocol::RegisterFactory(QStringLiteral("eventMsg"), [](const TVevodavevMsg& m, IQxMsgHandler*) {
        // The list sent holds just x=1, so reading unLock throws, and APIToOwnerMsg has to let
        // that exception through instead of returning null.
        m.Data()->GetAsKeyValueList(0)->GetAsBool(QStringLiteral("unLock"));
        return std::unique_ptr<TQxMessage>();
    }));
    FakePort port;
    EXPECT_THROW(TGUIProtocol::APIToOwnerMsg(*Received("{[event~ok]~eventMsg=[(x=1)]}"), &port),
                 EVevodavevAPITypeError);
}

TEST_F(GuiProtocol, OnlyRequestClassesHaveAWireForm)
{
    EXPECT_EQ(TGUIProtocol::OwnerToAPIMsg(nullptr), nullptr);
    TAsyncMsg plain;
    EXPECT_EQ(TGUIProtocol::OwnerToAPIMsg(&plain), nullptr);
    MFakeIncoming incoming(nullptr, QString(), false);
    EXPECT_EQ(TGUIProtocol::OwnerToAPIMsg(&incoming), nullptr);

    MDropCall drop(4711);
    EXPECT_EQ(TGUIProtocol::WireIdentifier(drop), QStringLiteral("dropCall"));
    // A class without a wire form yields an empty identifier, not an error.
    EXPECT_EQ(TGUIProtocol::WireIdentifier(plain), QString());
}

} // namespace GuiProtocolTestFile
