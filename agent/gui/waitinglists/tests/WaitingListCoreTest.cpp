// What the waiting lists decide without a window: the colour by the age of a scheduled time, the
// caption, the stored sort state, a header click, the hint's wrap, the queue panel's all-domains
// box and exclusion list, and a domain view's kind and thresholds.
#include "agent/gui/waitinglists/DomainStateCoreU.h"
#include "agent/gui/waitinglists/WaitingListCoreU.h"
#include "agent/gui/waitinglists/WaitingListFrame.h"
#include "agent/model/DomainU.h"

#include <gtest/gtest.h>

namespace {

// The limits are 60 and 120 seconds and both are inclusive: 59 s is still green, 60 s is yellow
// and 120 s is red. A future or empty time gives no colour without being invalid, while unreadable
// text gives no colour and sets the flag.
TEST(WaitingListCore, ColourByAgeOfTheScheduledTime)
{
    // A fixed noon keeps the ages independent of the clock. The date alone means midnight, 43200 s
    // earlier and so red; 11:59:30 is 30 s old and green.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01 12:00:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const struct {
        const char* Name;
        QString Scheduled;
        quint32 Colour;
        bool Invalid;
    } rows[] = {
        {"59 s old", now.addSecs(-59).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), WLColourGreen, false},
        {"60 s old", now.addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), WLColourYellow, false},
        {"120 s old", now.addSecs(-120).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), WLColourRed, false},
        {"future", now.addSecs(5).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), WLColourNone, false},
        {"none", QString(), WLColourNone, false},
        {"garbage", QStringLiteral("garbage"), WLColourNone, true},
        // Read by hand: the shapes it must refuse, and a date alone (midnight).
        {"month 13", QStringLiteral("2026-13-01 11:00:00"), WLColourNone, true},
        {"hour 25", QStringLiteral("2026-03-01 25:00:00"), WLColourNone, true},
        {"T between", QStringLiteral("2026-03-01T11:00:00"), WLColourNone, true},
        {"letters", QStringLiteral("2026-0a-01 11:00:00"), WLColourNone, true},
        {"signed year", QStringLiteral("-026-03-01 11:00:00"), WLColourNone, true},
        {"date alone", QStringLiteral("2026-03-01"), WLColourRed, false},
        {"blanks around", QStringLiteral(" 2026-03-01 11:59:30 "), WLColourGreen, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        // Declared inside the loop, so that a flag set by one row cannot carry over into the next.
        bool invalid = false;
        EXPECT_EQ(ComputeWaitingColour(r.Scheduled, now, 60, 120, &invalid), r.Colour);
        EXPECT_EQ(invalid, r.Invalid);
    }
}

// A caption shows its count only when it is above zero in these cases. The sort state is the
// column key, a colon, the direction as 1 or 0, a semicolon and the automatic sorting as 1 or 0.
TEST(WaitingListCore, CaptionAndSortState)
{
    EXPECT_EQ(WaitingListCaption(QStringLiteral("Support"), 2), QStringLiteral("Support (2)"));
    EXPECT_EQ(WaitingListCaption(QStringLiteral("Support"), 0), QStringLiteral("Support"));
    EXPECT_EQ(FormatSortState(true, QStringLiteral("Errand"), true, true), QStringLiteral("Errand:1;1"));
    // Nothing is stored when the first argument is false, even with a key, nor when the key is
    // empty.
    EXPECT_EQ(FormatSortState(false, QStringLiteral("Errand"), true, true), QString());
    EXPECT_EQ(FormatSortState(true, QString(), false, false), QString());
    // The two digits differ on purpose: 0 must arrive as the direction and 1 as automatic sorting,
    // so swapped fields would fail here.
    const TWLSortState s = ParseSortState(QStringLiteral("Errand:0;1"));
    EXPECT_EQ(s.Key, QStringLiteral("Errand"));
    EXPECT_FALSE(s.Forward);
    EXPECT_TRUE(s.AutoSort);
    // The empty text is what formatting yields when there is nothing to store, so reading it back
    // must leave automatic sorting off.
    EXPECT_FALSE(ParseSortState(QString()).AutoSort);
}

// Without Ctrl, releasing on an ascending column lets the grid sort on to descending, and
// releasing on a descending one blocks the grid and restores arrival order. With Ctrl, the sorted
// column flips automatic sorting without a new sort, while another column is sorted and automatic
// sorting is set on.
TEST(WaitingListCore, HeaderClicksCycleAndCtrlSwitchesAutomaticSorting)
{
    const struct {
        const char* Name;
        bool Down, Preview, DescOnCol, SortCol, Ctrl, Auto;
        bool Allow, Restore, SetAuto, NewAuto;
    } rows[] = {
        {"down on a preview column", true, true, false, false, false, false, false, false, false, false},
        {"down on a text column", true, false, false, false, false, false, true, false, false, false},
        {"up on ascending (to descending)", false, false, false, true, false, false, true, false, false, false},
        {"up on descending: arrival", false, false, true, true, false, false, false, true, false, false},
        {"ctrl on the sorted column, auto on", false, false, false, true, true, true, false, false, true, false},
        {"ctrl on another column, auto on", false, false, false, false, true, true, true, false, true, true},
        {"ctrl on the sorted column, auto off", false, false, true, true, true, false, false, false, true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        const THeaderClickOutcome o = HeaderClickOutcome(r.Down, r.Preview, r.DescOnCol, r.SortCol, r.Ctrl, r.Auto);
        EXPECT_EQ(o.Allow, r.Allow);
        EXPECT_EQ(o.RestoreArrival, r.Restore);
        EXPECT_EQ(o.SetAutoSort, r.SetAuto);
        // The new value has a meaning only when the outcome asks for a change, so it is not
        // compared otherwise.
        if (r.SetAuto) {
            EXPECT_EQ(o.NewAutoSort, r.NewAuto);
        }
    }
}

TEST(WaitingListCore, HintsWrapAt80AtSpacesAndHyphens)
{
    // The text is 9 + 30 + 1 + 30 + 1 + 30 = 101 characters long. Position 80 falls inside the run
    // of c, so the break belongs after the hyphen: the first line has 71 characters and keeps the
    // hyphen, the second has the 30 c.
    const QString words = QStringLiteral("Errand = ") + QString(30, QLatin1Char('a')) + QStringLiteral(" ") +
                          QString(30, QLatin1Char('b')) + QStringLiteral("-") + QString(30, QLatin1Char('c'));
    const QStringList lines = WrapHintText(words).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QLatin1Char('-')));
    EXPECT_LE(lines[0].size(), 80);
    EXPECT_EQ(lines[1], QString(30, QLatin1Char('c')));
    // With no space or hyphen to break at, the text is cut hard: 170 characters need lines of 80,
    // 80 and 10.
    EXPECT_EQ(WrapHintText(QString(170, QLatin1Char('x'))).split(QLatin1Char('\n')).size(), 3);
    EXPECT_EQ(WrapHintText(QStringLiteral("short")), QStringLiteral("short"));
}

// Direction can outweigh media: a campaign e-mail is a campaign, not mail. Inbound fax has no kind
// of its own here and is expected to count as cstIVR, like an inbound call.
TEST(WaitingListCore, DomainViewKindAndThresholds)
{
    const struct {
        const char* Name;
        const char* Media;
        const char* Direction;
        TCSourceType Type;
    } rows[] = {
        {"inbound call", "call", "incoming", cstIVR},   {"outbound call", "call", "outgoing", cstCallback},
        {"outbound ip call", "ipcall", "outgoing", cstCallback},
        {"campaign e-mail", "email", "campaign", cstCampaign}, {"e-mail", "email", "incoming", cstMail},
        {"chat", "chat", "incoming", cstChat},           {"inbound fax", "fax", "incoming", cstIVR},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        // Only media and direction differ between the rows; the other arguments stay fixed, so the
        // kind can depend on nothing else here.
        TDomain d(QStringLiteral("d"), nullptr, QStringLiteral("D"), QLatin1String(r.Media), QLatin1String(r.Direction),
                  QStringLiteral("push"), QString(), QStringLiteral("static"), false, 0, 0, false);
        EXPECT_EQ(TWLDomain::CSTypeOf(d), r.Type);
    }
    // The domain's own 30 wins over the configured 45. A domain value of 0 counts as not set and
    // lets the configured text decide, and an empty or non-numeric text gives 0.
    EXPECT_EQ(TWLDomain::ThresholdOf(30, QStringLiteral("45")), 30);
    EXPECT_EQ(TWLDomain::ThresholdOf(0, QStringLiteral("45")), 45);
    EXPECT_EQ(TWLDomain::ThresholdOf(0, QString()), 0);
    EXPECT_EQ(TWLDomain::ThresholdOf(0, QStringLiteral("x")), 0);
}

TEST(DomainStateCore, AllDomainsBoxAndExclusions)
{
    EXPECT_EQ(AllDomainsState({true, true, false}), adsMixed);
    EXPECT_EQ(AllDomainsState({true, true}), adsOn);
    EXPECT_EQ(AllDomainsState({false}), adsOff);
    // An empty list must read as off; a plain test that no box is off would call it on.
    EXPECT_EQ(AllDomainsState({}), adsOff);
    // The second block's own flag is false, so its domain m must land in neither list, although m
    // itself is false just like b, which is excluded.
    const std::vector<TDomainStateBlock> blocks = {
        {QStringLiteral("callIncPush"), true, {{QStringLiteral("a"), true}, {QStringLiteral("b"), false}}},
        {QStringLiteral("emailIncPull"), false, {{QStringLiteral("m"), false}}},
    };
    const TDomainStateRequest r = DomainStateRequest(blocks, QStringLiteral("always"));
    EXPECT_EQ(r.Included, QStringList{QStringLiteral("a")});
    EXPECT_EQ(r.Excluded, QStringList{QStringLiteral("b")});
    // The same blocks with another mode: "never" must empty both lists, including the domain a
    // that "always" includes.
    const TDomainStateRequest never = DomainStateRequest(blocks, QStringLiteral("never"));
    EXPECT_TRUE(never.Included.isEmpty());
    EXPECT_TRUE(never.Excluded.isEmpty());
}

} // namespace
