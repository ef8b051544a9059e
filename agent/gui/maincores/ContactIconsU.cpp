/*
 * Decides which picture stands for a contact or a domain, in one of two forms: a TContactIcon,
 * which ContactIconSource turns into an image list and index through IconRows, or a bare index
 * into the current-contacts pictures. For a contact, TContactIconFacts::Of first gathers what
 * matters from the TQxContact, and ContactIcon and ContactImageIndex then work from those facts
 * alone. Domains are looked up by enumeration values or by text. The functions keep no state
 * between calls, and where nothing fits they answer I::None or -1.
 */
#include "agent/gui/maincores/ContactIconsU.h"

#include <QLatin1StringView>

#include <array>

namespace {

using I = TContactIcon;
using L = TContactIconList;

struct TIconRow {
    I Icon;
    const char* Name;
    L List;
    int Index;
};

// The window's icon fields in the order of the enumeration, with their pictures.
constexpr std::array<TIconRow, size_t(I::Count)> IconRows{{
    {I::None, "", L::CurrentContacts, -1},
    {I::IncCall, "FIncCall", L::CurrentContacts, 14},
    {I::OutCall, "FOutCall", L::CurrentContacts, 15},
    {I::IncEmail, "FIncEmail", L::CurrentContacts, 17},
    {I::CampCallStarted, "FCampCallStarted", L::CurrentContacts, 16},
    {I::IncCallExn, "FIncCallExn", L::CurrentContacts, 22},
    {I::IncCallPush, "FIncCallPush", L::CurrentContacts, 0},
    {I::OutCallPush, "FOutCallPush", L::CurrentContacts, 1},
    {I::IncEmailPush, "FIncEmailPush", L::CurrentContacts, 2},
    {I::CampCallStartedPush, "FCampCallStartedPush", L::CurrentContacts, 6},
    {I::CampCallStoppedPush, "FCampCallStoppedPush", L::CurrentContacts, 7},
    {I::IncChatPush, "FIncChatPush", L::CurrentContacts, 19},
    {I::IncCallPull, "FIncCallPull", L::CurrentContacts, 3},
    {I::OutCallPull, "FOutCallPull", L::CurrentContacts, 4},
    {I::IncEmailPull, "FIncEmailPull", L::CurrentContacts, 5},
    {I::CampCallStartedPull, "FCampCallStartedPull", L::CurrentContacts, 8},
    {I::CampCallStoppedPull, "FCampCallStoppedPull", L::CurrentContacts, 9},
    {I::IncChat, "FIncChat", L::CurrentContacts, 21},
    {I::IncChatPull, "FIncChatPull", L::CurrentContacts, 20},
    {I::CampDialerStarted, "FCampDialerStarted", L::CurrentContacts, 10},
    {I::CampDialerStopped, "FCampDialerStopped", L::CurrentContacts, 11},
    {I::AgentToAgentIn, "FAgentToAgentIn", L::CurrentContacts, 12},
    {I::AgentToAgentOut, "FAgentToAgentOut", L::CurrentContacts, 13},
    {I::IncWorkItem, "FIncWorkItem", L::CurrentContacts, 23},
    {I::IncWorkItemPull, "FIncWorkItemPull", L::CurrentContacts, 24},
    {I::IncFacebook, "FIncFacebook", L::CurrentContacts, 27},
    {I::IncTweet, "FIncTweet", L::CurrentContacts, 25},
    {I::IncTweetPull, "FIncTweetPull", L::CurrentContacts, 26},
    {I::OutSMS, "FOutSMS", L::CurrentContacts, 29},
    {I::DialerCalling, "FDialerCalling", L::DialerCalling, 0},
    {I::Private, "FPrivate", L::WorkLevel, 0},
    {I::Inquiry, "FInquiry", L::WorkLevel, 1},
    {I::Queue, "FQueue", L::WorkLevel, 2},
    {I::LoggedOut, "FLoggedOut", L::WorkLevel, 3},
}};

// Lookups use the enumeration value as the array position, so row i must hold icon i. Rows left
// out at the end are zero-filled, and zero is None, so an enumerator added after LoggedOut without
// its row would leave Icon 0 at position 34 and fail the check.
constexpr bool RowsInOrder()
{
    for (size_t i = 0; i < IconRows.size(); ++i)
        if (size_t(IconRows[i].Icon) != i)
            return false;
    return true;
}
static_assert(RowsInOrder(), "the icon rows follow the enumeration");

enum TDistribution { Push, Pull, Other };

// The match is exact and case-sensitive. Other also takes in empty text and values such as
// "extension", which a caller has to test for itself if they matter.
TDistribution DistributionOf(const QString& Distribution)
{
    if (Distribution == QLatin1StringView("push"))
        return Push;
    if (Distribution == QLatin1StringView("pull"))
        return Pull;
    return Other;
}

template <typename T>
T Pick(TDistribution D, T OnPush, T OnPull, T Else)
{
    return D == Push ? OnPush : D == Pull ? OnPull : Else;
}

} // namespace

TContactIconSource ContactIconSource(TContactIcon Icon)
{
    // A value outside the enumeration, even a negative one, which size_t makes huge, falls back to
    // row 0: None with index -1.
    const TIconRow& row = IconRows[size_t(Icon) < IconRows.size() ? size_t(Icon) : 0];
    return {row.List, row.Index};
}

QString ContactIconName(TContactIcon Icon)
{
    return QString::fromLatin1(IconRows[size_t(Icon) < IconRows.size() ? size_t(Icon) : 0].Name);
}

TContactIconFacts TContactIconFacts::Of(const TQxContact& Contact)
{
    TContactIconFacts f;
    f.Type = Contact.CurrentContactsType();
    f.Distribution = Contact.Distribution();
    // Only ctMailServer contacts are asked these questions. For other types the flags keep their
    // defaults, and the functions below do not read them.
    if (f.Type == ctMailServer) {
        f.TwitterWorkItem = Contact.IsTwitterWorkItem();
        f.FacebookWorkItem = Contact.IsFacebookWorkItem();
        f.WorkItem = Contact.IsWorkItem();
        f.FacebookEmail = Contact.IsFacebookEmail();
    }
    return f;
}

// Works without IconRows: a ctCallback with "pull" picks 4 from 1, 4 and 15, the picture of
// OutCallPull. The answer can differ from ContactIcon's: a ctIvr with "extension" gives 14 here
// but IncCallExn, picture 22, there. A change to one function therefore does not carry over to the
// other.
int ContactImageIndex(const TContactIconFacts& Contact)
{
    const TDistribution d = DistributionOf(Contact.Distribution);
    switch (Contact.Type) {
    case ctIvr: return Pick(d, 0, 3, 14);
    case ctInbound: return 14;
    case ctOutbound:
    case ctConsultOutbound:
    case ctConference: return 15;
    case ctAgentToAgentIn:
    case ctConsultAgentIn: return 12;
    case ctAgentToAgentOut:
    case ctConsultAgentOut: return 13;
    case ctCallback: return Pick(d, 1, 4, 15);
    case ctCampaign: return Pick(d, 6, 8, 16);
    case ctMailServer:
        if (Contact.TwitterWorkItem)
            return Pick(d, 25, 26, 25);
        // Either Facebook flag wins over WorkItem here, so a Facebook mail that is also a work
        // item gives 27, not 23 or 24.
        if (Contact.FacebookWorkItem || Contact.FacebookEmail)
            return 27;
        if (Contact.WorkItem)
            return Pick(d, 23, 24, 23);
        return Pick(d, 2, 5, 17);
    case ctDialer: return 10;
    case ctChat: return Pick(d, 19, 20, 19);
    // The DialerCalling picture lies in a different image list, so no index into the
    // current-contacts pictures can name it.
    case ctDialerCalling:
    case ctUnknown: return -1;
    }
    return -1;
}

TContactIcon ContactIcon(const TContactIconFacts& Contact)
{
    const TDistribution d = DistributionOf(Contact.Distribution);
    switch (Contact.Type) {
    case ctIvr:
        // Has to come before Pick, because DistributionOf turns "extension" into Other and the
        // contact would get the plain IncCall.
        if (Contact.Distribution == QLatin1StringView("extension"))
            return I::IncCallExn;
        return Pick(d, I::IncCallPush, I::IncCallPull, I::IncCall);
    case ctInbound: return I::IncCall;
    case ctOutbound:
    case ctConsultOutbound:
    case ctConference: return I::OutCall;
    case ctAgentToAgentIn:
    case ctConsultAgentIn: return I::AgentToAgentIn;
    case ctAgentToAgentOut:
    case ctConsultAgentOut: return I::AgentToAgentOut;
    case ctCallback: return Pick(d, I::OutCallPush, I::OutCallPull, I::OutCall);
    case ctCampaign: return Pick(d, I::CampCallStartedPush, I::CampCallStartedPull, I::CampCallStarted);
    case ctMailServer:
        // The icon asks work items before a Facebook sender (the grid's index the other way round).
        if (Contact.TwitterWorkItem)
            return d == Pull ? I::IncTweetPull : I::IncTweet;
        if (Contact.FacebookWorkItem)
            return I::IncFacebook;
        if (Contact.WorkItem)
            return d == Pull ? I::IncWorkItemPull : I::IncWorkItem;
        if (Contact.FacebookEmail)
            return I::IncFacebook;
        return Pick(d, I::IncEmailPush, I::IncEmailPull, I::IncEmail);
    case ctDialerCalling: return I::DialerCalling;
    case ctDialer: return I::CampDialerStarted;
    case ctChat: return Pick(d, I::IncChatPush, I::IncChatPull, I::IncChat);
    case ctUnknown: return I::None;
    }
    return I::None;
}

// Goes by medium and direction alone. A call with the campaign direction gives OutCallPush, while
// the dmCampaign medium gives CampCallStarted and only when outbound. A null domain gives None.
TContactIcon WaitingListContactIcon(const TDomain* Domain)
{
    if (!Domain)
        return I::None;
    const TDomainDirection dir = Domain->DDir();
    switch (Domain->DMedia()) {
    case dmCall:
    case dmIPCall:
        return dir == dirInbound ? I::IncCall : dir == dirOutbound ? I::OutCall : dir == dirCampaign ? I::OutCallPush : I::None;
    case dmEmail: return dir == dirInbound ? I::IncEmail : I::None;
    case dmChat: return dir == dirInbound ? I::IncChat : I::None;
    case dmCampaign: return dir == dirOutbound ? I::CampCallStarted : I::None;
    case dmFax:
    case dmNone: return I::None;
    }
    return I::None;
}

// All three texts must equal a row's, case included. "call", "campaign", "dialer" gives
// CampDialerStarted, picture 10, when Status is "started", and CampDialerStopped, picture 11, for
// any other status, even an empty one. Outside the campaign rows Status changes nothing.
TContactIcon DomainIcon(const QString& Media, const QString& Direction, const QString& Distribution,
                        const QString& Status)
{
    const bool started = Status == QLatin1StringView("started");
    // Built anew on each call, since the campaign rows depend on started; a static table would
    // keep the first call's status.
    const struct {
        const char* Media;
        const char* Direction;
        const char* Distribution;
        I Icon;
    } rows[] = {
        {"call", "incoming", "push", I::IncCallPush},
        {"call", "incoming", "extension", I::IncCallExn},
        {"call", "outgoing", "push", I::OutCallPush},
        {"email", "incoming", "push", I::IncEmailPush},
        {"chat", "incoming", "push", I::IncChatPush},
        {"call", "campaign", "push", started ? I::CampCallStartedPush : I::CampCallStoppedPush},
        {"call", "incoming", "pull", I::IncCallPull},
        {"call", "outgoing", "pull", I::OutCallPull},
        {"email", "incoming", "pull", I::IncEmailPull},
        {"email", "incoming", "qwl", I::IncEmail},
        {"chat", "incoming", "pull", I::IncChatPull},
        {"call", "campaign", "pull", started ? I::CampCallStartedPull : I::CampCallStoppedPull},
        {"call", "campaign", "dialer", started ? I::CampDialerStarted : I::CampDialerStopped},
    };
    for (const auto& r : rows)
        if (Media == QLatin1StringView(r.Media) && Direction == QLatin1StringView(r.Direction) &&
            Distribution == QLatin1StringView(r.Distribution))
            return r.Icon;
    return I::None;
}

int DomainImageIndex(TDomainMedia Media, TDomainDirection Direction, TDomainDistr Distribution)
{
    // Must precede the table lookups: for a call, distNone would otherwise read the third column
    // and dirNone the campaign row.
    if (Distribution == distNone || Direction == dirNone)
        return -1;
    const int d = Distribution == distPush ? 0 : Distribution == distPull ? 1 : 2;
    // Rows are inbound, outbound and campaign; columns are push, pull and any other distribution.
    // An outbound call with distPull reads Calls[1][1] = 4, the picture of OutCallPull. No status
    // is passed in, so the campaign row holds the started pictures 6, 8 and 16.
    static constexpr int Calls[3][3] = {{0, 3, 14}, {1, 4, 15}, {6, 8, 16}};
    static constexpr int Email[3] = {2, 5, 17};
    static constexpr int Chat[3] = {19, 20, 21};
    switch (Media) {
    case dmCall:
    case dmIPCall:
    case dmCampaign: return Calls[Direction == dirInbound ? 0 : Direction == dirOutbound ? 1 : 2][d];
    case dmEmail: return Direction == dirInbound ? Email[d] : -1;
    case dmChat: return Direction == dirInbound ? Chat[d] : -1;
    case dmFax:
    case dmNone: return -1;
    }
    return -1;
}
