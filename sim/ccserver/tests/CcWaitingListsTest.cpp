// The waiting-list messages of the simulated server, from builders and scenario actions, read back
// by the agent's own message classes.
#include "sim/ccserver/CcWaitingLists.h"
#include "sim/ccserver/Scenario.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/model/ContactU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace CcWaitingListsTestFile {

using namespace ccsim;

namespace {

// The agent's own reading of a server text, or null when it does not parse; the caller owns the
// message.
std::unique_ptr<TQxMessage> AsAgentMessage(const QString& Text)
{
    RegisterAgentMessages();
    auto parsed = TParser().ParseMessage(Text);
    return parsed ? TGUIProtocol::APIToOwnerMsg(*parsed, nullptr) : nullptr;
}

// Gives the message as class M, or null when the text does not parse or makes another class. Tests
// can thus assert the kind of message and then use its fields without casting.
template <class M>
std::unique_ptr<M> As(const QString& Text)
{
    auto m = AsAgentMessage(Text);
    // Checked before release, so a message of another class is still owned by m and is deleted on
    // return.
    if (!dynamic_cast<M*>(m.get()))
        return nullptr;
    return std::unique_ptr<M>(static_cast<M*>(m.release()));
}

QString ActionText(const QString& Verb, const QString& Rest)
{
    QString text, error;
    // EXPECT, because gtest's ASSERT cannot be used in a function that returns a value. A refused
    // action is reported here, and the caller goes on with whatever text was left.
    EXPECT_TRUE(WaitingListActionText(Verb, Rest, text, error)) << error.toStdString();
    return text;
}

// The builder's text and the scenario action's go through the same checks, so the two ways of
// making a message cannot drift apart unnoticed.
TEST(CcWaitingLists, AnAnnouncedContactWithItsDataAndItsRemoval)
{
    TCcWaitingContact c;
    c.ContactId = 4711;
    c.Domain = QStringLiteral("Sales Desk");
    // Quotes and braces belong to the message syntax itself, so this value survives only if the
    // builder escapes it.
    c.Data << qMakePair(QStringLiteral("customerName"), QStringLiteral("Ann \"A\" {Berg}"));
    for (const QString& text :
         {AnnounceContactText(c),
          ActionText(QStringLiteral("announce"), QStringLiteral("Sales_Desk 4711 customerName=Ann media=email"))}) {
        auto m = As<MAnnounceContact>(text);
        ASSERT_TRUE(m) << text.toStdString();
        EXPECT_FALSE(m->Unlocking());
        ASSERT_TRUE(m->Contact());
        EXPECT_EQ(m->Contact()->ContactId(), 4711);
        // Scenario words are split at spaces, so the action writes the name with an underscore;
        // either spelling is accepted here.
        EXPECT_TRUE(m->Domain() == QLatin1String("Sales Desk") || m->Domain() == QLatin1String("Sales_Desk"));
    }
    auto own = As<MAnnounceContact>(AnnounceContactText(c));
    EXPECT_EQ(own->Contact()->GetUdataValue(QStringLiteral("customerName")), QStringLiteral("Ann \"A\" {Berg}"));
    // The contact was given no media, so "call" is the builder's default.
    EXPECT_EQ(own->Contact()->Media(), QStringLiteral("call"));
    // A scenario's value replaces the default media.
    auto scripted = As<MAnnounceContact>(ActionText(QStringLiteral("announce"), QStringLiteral("d 1 media=email")));
    EXPECT_EQ(scripted->Contact()->Media(), QStringLiteral("email"));

    for (const QString& text : {RemoveContactFromDomainText(QStringLiteral("sales"), 12),
                                ActionText(QStringLiteral("unannounce"), QStringLiteral("sales 12"))}) {
        auto r = As<MRemoveContactFromDomain>(text);
        ASSERT_TRUE(r) << text.toStdString();
        EXPECT_EQ(r->Domain(), QStringLiteral("sales"));
        EXPECT_EQ(r->ContactId(), 12);
    }
}

// Announcing and removing share one message class and differ in its Announce flag, so a single
// loop covers both.
TEST(CcWaitingLists, VipContactsAnnouncedAndRemoved)
{
    const TCcVipContacts vip{QStringLiteral("gold"), QStringLiteral("pull"), 3, QStringLiteral("dialogue")};
    for (bool announce : {true, false}) {
        for (const QString& text :
             {VipContactsText(vip, announce),
              ActionText(announce ? QStringLiteral("vip") : QStringLiteral("unvip"), QStringLiteral("gold pull 3"))}) {
            auto m = As<MAnnounceVIPContact>(text);
            ASSERT_TRUE(m) << text.toStdString();
            EXPECT_EQ(m->Announce(), announce);
            EXPECT_EQ(m->DomainName(), QStringLiteral("gold"));
            EXPECT_EQ(m->DomainDistribution(), QStringLiteral("pull"));
            EXPECT_EQ(m->Count(), 3);
            // The scenario line names no type, yet "dialogue" is expected: the action fills it in.
            EXPECT_EQ(m->AnnounceType(), QStringLiteral("dialogue"));
        }
    }
    auto typed = As<MAnnounceVIPContact>(ActionText(QStringLiteral("vip"), QStringLiteral("gold push 1 blink")));
    EXPECT_EQ(typed->AnnounceType(), QStringLiteral("blink"));
    // No type: the dialogue's.
    auto untyped = As<MAnnounceVIPContact>(VipContactsText({QStringLiteral("gold"), QStringLiteral("push"), 1, QString()}, true));
    ASSERT_TRUE(untyped);
    EXPECT_TRUE(untyped->AnnounceType().isEmpty());
}

// Services and domains are read by index, so the order in which they are given must survive the
// text: callIncPull is 0, and support is 1 within it.
TEST(CcWaitingLists, TheServiceAndDomainStatus)
{
    const std::vector<TCcServiceDomains> services = {
        {QStringLiteral("callIncPull"), {{QStringLiteral("sales"), true}, {QStringLiteral("support"), false}}},
        {QStringLiteral("callOutPull"), {{QStringLiteral("north"), true}}}};
    for (const QString& text :
         {ServiceDomainStatusText(services),
          ActionText(QStringLiteral("domains"),
                     QStringLiteral("callIncPull:sales=on,support=off callOutPull:north=true"))}) {
        // The scenario line writes one state as "on" and another as "true"; both must read as
        // switched on.
        auto m = As<MServiceDomainStatus>(text);
        ASSERT_TRUE(m) << text.toStdString();
        ASSERT_EQ(m->ServiceCount(), 2);
        const int in = m->GetServiceIndex(QStringLiteral("callIncPull"));
        ASSERT_EQ(in, 0);
        ASSERT_EQ(m->DomainCount(in), 2);
        EXPECT_EQ(m->Domains(in, 1), QStringLiteral("support"));
        EXPECT_TRUE(m->DomainState(in, 0));
        EXPECT_FALSE(m->DomainState(in, 1));
        EXPECT_TRUE(m->DomainState(1, 0));
    }
}

TEST(CcWaitingLists, ScenarioLinesAndTheirMistakes)
{
    TCcServer ok;
    quint16 port = 0;
    QString error;
    // "vip gold" leaves out distribution and count, and "unvip" is given a count of 0: the
    // shortest form and the zero must both load.
    EXPECT_TRUE(LoadScenario(ok,
                             QStringLiteral("on connect announce sales 7 customerName=Ann\n"
                                            "on pauseAgent unannounce sales 7\n"
                                            "after 100 vip gold\n"
                                            "after 200 unvip gold push 0\n"
                                            "on connect domains callIncPull:sales=on"),
                             port, error))
        << error.toStdString();
    // Messages are compared whole, so a change of wording in the actions must be made here too.
    // Mistakes of form, such as a missing word or an id that is no number, get the usage line; a
    // bad piece of data or domain state is quoted back.
    const struct {
        const char* Text;
        const char* Error;
    } rows[] = {
        {"on connect announce sales", "line 1: announce takes DOMAIN ID [KEY=VALUE ...]"},
        {"on connect announce sales 7 name", "line 1: announce's data is KEY=VALUE: \"name\""},
        {"on connect unannounce sales seven", "line 1: unannounce takes DOMAIN ID"},
        {"on connect vip", "line 1: vip takes DOMAIN [DISTRIBUTION [COUNT [TYPE]]]"},
        {"on connect vip gold push many", "line 1: vip's count is a number"},
        {"on connect domains sales=on", "line 1: domains takes SERVICE:DOMAIN=on,DOMAIN=off ..."},
        {"on connect domains callIncPull:sales=maybe", "line 1: a domain is DOMAIN=on or DOMAIN=off: \"sales=maybe\""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Text);
        // A new server for each row, so that nothing left by one refused scenario affects the
        // next. error is shared, so each load has to overwrite it for the comparison to hold.
        TCcServer server;
        EXPECT_FALSE(LoadScenario(server, QString::fromUtf8(r.Text), port, error));
        EXPECT_EQ(error, QString::fromUtf8(r.Error));
    }
}

} // namespace

} // namespace CcWaitingListsTestFile
