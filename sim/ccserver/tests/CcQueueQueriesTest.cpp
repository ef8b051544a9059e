// The simulated server's queue figures as the agent reads them: each asked figure of each asked
// queue (unknown ones with the server's "unknown" value), the inquiry agents of a requirement, and
// the place-in-queue status.
#include "sim/ccserver/CcQueueQueries.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/model/DomainU.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace CcQueueQueriesTestFile {

using namespace ccsim;

namespace {

// Runs Text through the agent's own parser and message conversion, so the tests compare typed
// fields instead of the server's wording. Text that does not parse gives null, and a dynamic_cast
// of null is null too, so one ASSERT_NE after the cast covers both an unreadable text and a
// message of the wrong class.
std::unique_ptr<TQxMessage> AsAgentMessage(const QString& Text)
{
    // Repeated for every text converted, so a test run alone needs no other to have registered the
    // classes; registering again must therefore stay harmless.
    RegisterAgentMessages();
    auto parsed = TParser().ParseMessage(Text);
    return parsed ? TGUIProtocol::APIToOwnerMsg(*parsed, nullptr) : nullptr;
}

// One q is carried through all the steps, and later expectations rest on figures set earlier, such
// as the 75 read again once the lookup is in place.
TEST(CcQueueQueries, TheAgentReadsTheFiguresAsked)
{
    TCcQueueQueries q;
    q.SetQueueFigure(QStringLiteral("sales"), QStringLiteral("numberOfAvailableAgents"), 3);
    q.SetQueueFigure(QStringLiteral("sales"), QStringLiteral("estQueueTime"), 75);
    // estQueuePosition is asked but set for no queue, and support has no figure at all, so both
    // ways of being unknown are covered.
    const QStringList figures = {QStringLiteral("numberOfAvailableAgents"), QStringLiteral("estQueueTime"),
                                 QStringLiteral("estQueuePosition")};
    auto m = AsAgentMessage(q.QueueInfoText({QStringLiteral("sales"), QStringLiteral("support")}, figures));
    // info and the domain pointers taken from it belong to m. Assigning m again destroys them,
    // which is why each later text gets its pointers afresh.
    auto* info = dynamic_cast<MQueueInfo*>(m.get());
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->Unlocking());
    ASSERT_EQ(info->QueueCount(), 2);
    const auto* sales = dynamic_cast<const TDomainInfo*>(info->QueueInfoList().Objects(0));
    const auto* support = dynamic_cast<const TDomainInfo*>(info->QueueInfoList().Objects(1));
    ASSERT_TRUE(sales && support);
    EXPECT_EQ(sales->DBName(), QStringLiteral("sales"));
    EXPECT_EQ(sales->NumberOfAvailableAgents(), 3);
    EXPECT_EQ(sales->EstQueueTime(), 75);
    EXPECT_EQ(sales->EstQueuePosition(), UnknownQueueFigure);
    EXPECT_EQ(support->NumberOfAvailableAgents(), UnknownQueueFigure);

    // Figures not set come from the lookup (the domain status rows); what it does not know stays unknown.
    q.SetFigureLookup([](const QString& Domain, const QString& Figure) -> std::optional<int> {
        // Zero is a real position, while nullopt means not known. Returning 0 for support shows
        // that the two are kept apart.
        if (Figure == QLatin1StringView("estQueuePosition"))
            return Domain == QLatin1StringView("support") ? 0 : 6;
        return std::nullopt;
    });
    m = AsAgentMessage(q.QueueInfoText({QStringLiteral("sales"), QStringLiteral("support")}, figures));
    info = dynamic_cast<MQueueInfo*>(m.get());
    ASSERT_NE(info, nullptr);
    const auto* salesLooked = dynamic_cast<const TDomainInfo*>(info->QueueInfoList().Objects(0));
    const auto* supportLooked = dynamic_cast<const TDomainInfo*>(info->QueueInfoList().Objects(1));
    ASSERT_TRUE(salesLooked && supportLooked);
    // The lookup returns nothing for estQueueTime, so 75 can only be the figure set at the start:
    // installing a lookup does not clear what was set.
    EXPECT_EQ(salesLooked->EstQueueTime(), 75);
    EXPECT_EQ(salesLooked->EstQueuePosition(), 6);
    EXPECT_EQ(supportLooked->EstQueuePosition(), 0);
    EXPECT_EQ(supportLooked->NumberOfAvailableAgents(), UnknownQueueFigure);

    q.SetInquiryAgents(4, 2);
    // The empty domain must come back empty, with the area and skill around it still in their own
    // fields.
    m = AsAgentMessage(q.InquiryAgentInfoText(QStringLiteral("North"), QString(), QStringLiteral("french")));
    auto* inq = dynamic_cast<MInquiryAgentInfo*>(m.get());
    ASSERT_NE(inq, nullptr);
    EXPECT_EQ(inq->SubAreaName(), QStringLiteral("North"));
    EXPECT_TRUE(inq->DomainName().isEmpty());
    EXPECT_EQ(inq->Skill(), QStringLiteral("french"));
    EXPECT_EQ(inq->AgentsNonPaused(), 4);
    EXPECT_EQ(inq->ReadyAgents(), 2);

    // The negative trend must cross the text with its sign.
    q.SetPlaceInQueueStatus(5, 2, -1);
    m = AsAgentMessage(q.PlaceInQueueStatusText(QStringLiteral("agent3"), QString()));
    auto* st = dynamic_cast<MPlaceInQueueStatus*>(m.get());
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->AgentName(), QStringLiteral("agent3"));
    EXPECT_EQ(st->AgentsNonPaused(), 5);
    EXPECT_EQ(st->EstimatedQPos(), 2);
    EXPECT_EQ(st->TrendValueQTime(), -1);
}

} // namespace

} // namespace CcQueueQueriesTestFile
