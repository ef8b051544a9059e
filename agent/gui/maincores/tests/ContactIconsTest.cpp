// Which picture a contact or a domain gets: every contact type by its distribution (grid index
// and icon), the mail-server kinds, waiting-list contacts by their domain, domain rows by their
// words and domains by their kinds.
#include "agent/gui/maincores/ContactIconsU.h"

#include <gtest/gtest.h>

#include <memory>

// This file's own names, apart from those of the test files compiled with it.
namespace ContactIconsTestFile {

namespace {

using I = TContactIcon;

// The tests build small sets of facts or domain objects, ask the icon functions for a grid image
// index, an icon or both, and compare the answers with literal tables. Facts sets just the type
// and the distribution; the mail-server test sets the work-item and sender flags itself before
// asking. Contacts come first, then waiting-list contacts by their domain, then domain rows by
// words and by enum kinds. No state passes from one test to the next, and the table loops stream
// the row's key so that a failure names its row.
TContactIconFacts Facts(TCurrentContactsType Type, const char* Distribution)
{
    TContactIconFacts f;
    f.Type = Type;
    f.Distribution = QString::fromLatin1(Distribution);
    return f;
}

TEST(ContactIconsTest, EveryContactTypeByDistribution)
{
    // Index and icon are parallel arrays, one column per distribution, in the order push, pull,
    // other. An index of -1 means no grid image, yet the icon can still exist: ctDialerCalling has
    // -1 and DialerCalling.
    const struct {
        TCurrentContactsType type;
        int index[3]; // push, pull, other
        I icon[3];
    } rows[] = {
        {ctIvr, {0, 3, 14}, {I::IncCallPush, I::IncCallPull, I::IncCall}},
        {ctInbound, {14, 14, 14}, {I::IncCall, I::IncCall, I::IncCall}},
        {ctOutbound, {15, 15, 15}, {I::OutCall, I::OutCall, I::OutCall}},
        {ctConsultOutbound, {15, 15, 15}, {I::OutCall, I::OutCall, I::OutCall}},
        {ctConference, {15, 15, 15}, {I::OutCall, I::OutCall, I::OutCall}},
        {ctAgentToAgentIn, {12, 12, 12}, {I::AgentToAgentIn, I::AgentToAgentIn, I::AgentToAgentIn}},
        {ctConsultAgentIn, {12, 12, 12}, {I::AgentToAgentIn, I::AgentToAgentIn, I::AgentToAgentIn}},
        {ctAgentToAgentOut, {13, 13, 13}, {I::AgentToAgentOut, I::AgentToAgentOut, I::AgentToAgentOut}},
        {ctConsultAgentOut, {13, 13, 13}, {I::AgentToAgentOut, I::AgentToAgentOut, I::AgentToAgentOut}},
        {ctCallback, {1, 4, 15}, {I::OutCallPush, I::OutCallPull, I::OutCall}},
        {ctCampaign, {6, 8, 16}, {I::CampCallStartedPush, I::CampCallStartedPull, I::CampCallStarted}},
        {ctMailServer, {2, 5, 17}, {I::IncEmailPush, I::IncEmailPull, I::IncEmail}},
        {ctDialer, {10, 10, 10}, {I::CampDialerStarted, I::CampDialerStarted, I::CampDialerStarted}},
        // A chat of another distribution draws image 19 but answers the icon of image 21.
        {ctChat, {19, 20, 19}, {I::IncChatPush, I::IncChatPull, I::IncChat}},
        {ctDialerCalling, {-1, -1, -1}, {I::DialerCalling, I::DialerCalling, I::DialerCalling}},
        {ctUnknown, {-1, -1, -1}, {I::None, I::None, I::None}},
    };
    // The order must match the columns of the table: d = 1 is "pull", so ctIvr expects index 3 and
    // IncCallPull. "qwl" stands in for the third column.
    const char* distributions[] = {"push", "pull", "qwl"};
    for (const auto& r : rows)
        for (int d = 0; d < 3; ++d) {
            const TContactIconFacts f = Facts(r.type, distributions[d]);
            // EXPECT rather than ASSERT lets the loop go on, so one run lists all the wrong rows.
            // The enum is cast because it is printed as a number.
            EXPECT_EQ(ContactImageIndex(f), r.index[d]) << int(r.type) << ' ' << distributions[d];
            EXPECT_EQ(ContactIcon(f), r.icon[d]) << int(r.type) << ' ' << distributions[d];
        }
    // "extension" parts the two functions: the icon becomes IncCallExn, while the grid index stays
    // at the 14 that "qwl" gives. Neither answer can be derived from the other.
    EXPECT_EQ(ContactIcon(Facts(ctIvr, "extension")), I::IncCallExn);
    EXPECT_EQ(ContactImageIndex(Facts(ctIvr, "extension")), 14);
    // ContactIconSource gives the index of an icon's own picture, which need not be the grid
    // index: IncCallExn is 22 here, though the same facts gave 14 above.
    EXPECT_EQ(ContactIconSource(I::IncChat).Index, 21);
    EXPECT_EQ(ContactIconSource(I::IncCallExn).Index, 22);
}

TEST(ContactIconsTest, MailServerKindsByWorkItemAndSender)
{
    // With none of these flags set a mail contact gets 2 or 5, as the first test shows; here each
    // row sets at least one flag, and the flag moves it to another picture.
    const struct {
        const char* what;
        bool twitter, facebookItem, workItem, facebookMail;
        int index[2]; // push, pull
        I icon[2];
    } rows[] = {
        {"tweet", true, false, true, false, {25, 26}, {I::IncTweet, I::IncTweetPull}},
        {"facebook item", false, true, true, false, {27, 27}, {I::IncFacebook, I::IncFacebook}},
        // Never the Twitter pictures for another work item.
        {"other item", false, false, true, false, {23, 24}, {I::IncWorkItem, I::IncWorkItemPull}},
        {"facebook mail", false, false, false, true, {27, 27}, {I::IncFacebook, I::IncFacebook}},
        // The grid asks the sender first, the icon the work item: the two differ on purpose.
        {"item from facebook", false, false, true, true, {27, 27}, {I::IncWorkItem, I::IncWorkItemPull}},
    };
    for (const auto& r : rows)
        for (int d = 0; d < 2; ++d) {
            // Here d is 0 for push and 1 for pull, matching the two columns. The facts are built
            // anew on each pass, so no flag is left over from the row before.
            TContactIconFacts f = Facts(ctMailServer, d == 0 ? "push" : "pull");
            f.TwitterWorkItem = r.twitter;
            f.FacebookWorkItem = r.facebookItem;
            f.WorkItem = r.workItem;
            f.FacebookEmail = r.facebookMail;
            // The name and d are printed without a gap, so "tweet1" means the tweet row with pull.
            EXPECT_EQ(ContactImageIndex(f), r.index[d]) << r.what << d;
            EXPECT_EQ(ContactIcon(f), r.icon[d]) << r.what << d;
        }
}

TEST(ContactIconsTest, WaitingListContactByItsDomain)
{
    const struct {
        const char* media;
        const char* direction;
        I icon;
    } rows[] = {
        {"call", "incoming", I::IncCall},      {"ipcall", "incoming", I::IncCall},
        {"call", "outgoing", I::OutCall},      {"call", "campaign", I::OutCallPush},
        {"email", "incoming", I::IncEmail},    {"email", "outgoing", I::None},
        {"chat", "incoming", I::IncChat},      {"fax", "incoming", I::None},
    };
    for (const auto& r : rows) {
        // Only media and direction vary. The fixed "push" does not select the push picture for an
        // incoming call: the answer is IncCall, where DomainIcon gives IncCallPush for the same
        // words.
        const TDomain d(QStringLiteral("d"), nullptr, QStringLiteral("D"), QString::fromLatin1(r.media),
                        QString::fromLatin1(r.direction), QStringLiteral("push"), QString(), QStringLiteral("static"),
                        true, 0, 0, false);
        EXPECT_EQ(WaitingListContactIcon(&d), r.icon) << r.media << ' ' << r.direction;
    }
    // A domain that is not among the agent's has no icon.
    EXPECT_EQ(WaitingListContactIcon(nullptr), I::None);
}

TEST(ContactIconsTest, DomainRowByItsWordsFirstMatch)
{
    // The status counts for campaigns and must be exactly "started": "Started" gives
    // CampDialerStopped, and an empty status with pull gives CampCallStoppedPull. An unmatched
    // distribution falls back to a plain picture for email (IncEmail) but to None for an incoming
    // call.
    const struct {
        const char *media, *direction, *distribution, *status;
        I icon;
    } rows[] = {
        {"call", "incoming", "push", "", I::IncCallPush},
        {"call", "incoming", "extension", "", I::IncCallExn},
        {"call", "outgoing", "push", "", I::OutCallPush},
        {"email", "incoming", "push", "", I::IncEmailPush},
        {"chat", "incoming", "push", "", I::IncChatPush},
        {"call", "campaign", "push", "started", I::CampCallStartedPush},
        {"call", "campaign", "push", "stopped", I::CampCallStoppedPush},
        {"call", "incoming", "pull", "", I::IncCallPull},
        {"call", "outgoing", "pull", "", I::OutCallPull},
        {"email", "incoming", "pull", "", I::IncEmailPull},
        {"email", "incoming", "qwl", "", I::IncEmail},
        {"chat", "incoming", "pull", "", I::IncChatPull},
        {"call", "campaign", "pull", "started", I::CampCallStartedPull},
        {"call", "campaign", "pull", "", I::CampCallStoppedPull},
        {"call", "campaign", "dialer", "started", I::CampDialerStarted},
        {"call", "campaign", "dialer", "Started", I::CampDialerStopped},
        {"call", "incoming", "qwl", "", I::None},
        {"sms", "outgoing", "push", "", I::None},
    };
    for (const auto& r : rows)
        EXPECT_EQ(DomainIcon(QString::fromLatin1(r.media), QString::fromLatin1(r.direction),
                             QString::fromLatin1(r.distribution), QString::fromLatin1(r.status)),
                  r.icon)
            << r.media << '/' << r.direction << '/' << r.distribution << '/' << r.status;
}

TEST(ContactIconsTest, DomainImageIndexByKinds)
{
    // distNone is left out because it does not share the fallback pictures; the last check of this
    // test expects -1 for it.
    const TDomainDistr others[] = {distInquiry, distDialer, distQWL, distExt};
    // The three media must answer alike. Each gets 6 checks for push and pull and 12 for the other
    // distributions.
    for (TDomainMedia m : {dmCall, dmIPCall, dmCampaign}) {
        // These numbers equal the ones ContactImageIndex gives for ctIvr (0, 3, 14), ctCallback
        // (1, 4, 15) and ctCampaign (6, 8, 16). Renumbering an image means changing both tables.
        EXPECT_EQ(DomainImageIndex(m, dirInbound, distPush), 0);
        EXPECT_EQ(DomainImageIndex(m, dirInbound, distPull), 3);
        EXPECT_EQ(DomainImageIndex(m, dirOutbound, distPush), 1);
        EXPECT_EQ(DomainImageIndex(m, dirOutbound, distPull), 4);
        EXPECT_EQ(DomainImageIndex(m, dirCampaign, distPush), 6);
        EXPECT_EQ(DomainImageIndex(m, dirCampaign, distPull), 8);
        for (TDomainDistr o : others) {
            EXPECT_EQ(DomainImageIndex(m, dirInbound, o), 14);
            EXPECT_EQ(DomainImageIndex(m, dirOutbound, o), 15);
            EXPECT_EQ(DomainImageIndex(m, dirCampaign, o), 16);
        }
    }
    // Inbound email uses the indexes of ctMailServer, 5 for pull and 17 for the rest, while
    // outbound email has no image.
    EXPECT_EQ(DomainImageIndex(dmEmail, dirInbound, distPull), 5);
    EXPECT_EQ(DomainImageIndex(dmEmail, dirInbound, distQWL), 17);
    EXPECT_EQ(DomainImageIndex(dmEmail, dirOutbound, distPush), -1);
    // A chat domain of another distribution gets 21, unlike a ctChat contact, whose grid index is
    // 19 in that case.
    EXPECT_EQ(DomainImageIndex(dmChat, dirInbound, distExt), 21);
    EXPECT_EQ(DomainImageIndex(dmChat, dirCampaign, distPush), -1);
    EXPECT_EQ(DomainImageIndex(dmFax, dirInbound, distPush), -1);
    EXPECT_EQ(DomainImageIndex(dmCall, dirInbound, distNone), -1);
}

} // namespace

} // namespace ContactIconsTestFile
