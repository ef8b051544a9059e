// The model's small units: domain words, hints and copies, access rights, service types, the
// clock, and the organisation locations.
#include "agent/model/AccessFuncU.h"
#include "agent/model/ClockU.h"
#include "agent/model/DomainU.h"
#include "agent/model/OrgLocationU.h"
#include "agent/model/ServicesU.h"
#include "agent/model/WorkLevelU.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace ModelUnitsTestFile {

namespace {

// Exercises the model's small value classes directly, with no server or link: a test builds an
// object, calls its methods and compares the answers. Domain() below makes the TDomain objects,
// varying the words and the two display texts while the thresholds, flags and dynamic type stay
// fixed, so the copy check knows what to expect. The access-right and service-type tests walk
// tables of rows, and the clock test moves a FakeClock by hand, so no test waits for real time.
// The tests share no state and can run in any order.
TDomain Domain(const QString& Media, const QString& Direction, const QString& Distribution,
               const QString& Gui = QStringLiteral("Sales"), const QString& Inquiry = QStringLiteral("Press 2"))
{
    // 10 and 20 come back as Threshold1 and Threshold2, and "agents" as ddtAgents. The two
    // thresholds differ so that a copy which swapped them would fail the test.
    return TDomain(QStringLiteral("d1"), nullptr, Gui, Media, Direction, Distribution, Inquiry,
                   QStringLiteral("agents"), true, 10, 20, true);
}

} // namespace

TEST(DomainTest, WordsHintsAndCopy)
{
    // Words are turned into enum values at construction, and the original words stay readable
    // beside them: "incoming" gives dirInbound here, while Direction() on the copy below still
    // answers "incoming".
    TDomain d = Domain(QStringLiteral("call"), QStringLiteral("incoming"), QStringLiteral("push"));
    EXPECT_EQ(d.DMedia(), dmCall);
    EXPECT_EQ(d.Media(), QStringLiteral("call"));
    EXPECT_EQ(d.DDir(), dirInbound);
    EXPECT_EQ(d.DDistr(), distPush);
    EXPECT_EQ(d.DynamicType(), ddtAgents);
    // The hint is the gui name and the inquiry text joined by " - "; the alternate text is the
    // inquiry text alone.
    EXPECT_EQ(d.InquiryHint(), QStringLiteral("Sales - Press 2"));
    EXPECT_EQ(d.GetAlternateText(), QStringLiteral("Press 2"));
    // The display text joins media, direction, distribution and gui name without separators: call
    // + incoming + push + Sales.
    EXPECT_EQ(d.DisplayText(), QStringLiteral("callincomingpushSales"));
    // The mapping is not one to one: dmCampaign is written as "call", and "call" reads back as
    // dmCall, so a campaign cannot be recovered from its media word.
    EXPECT_EQ(DomainMediaToStr(dmCampaign), QStringLiteral("call"));

    // Clone answers the base type, so the cast relies on the copy being a TDomain again. The
    // pointer c is borrowed from obj and is good only while obj lives.
    std::unique_ptr<TQxObject> obj = d.Clone();
    auto* c = static_cast<TDomain*>(obj.get());
    EXPECT_EQ(c->DMedia(), dmCall);
    EXPECT_EQ(c->Direction(), QStringLiteral("incoming"));
    EXPECT_EQ(c->Distribution(), QStringLiteral("push"));
    EXPECT_EQ(c->InquiryInfoText(), QStringLiteral("Press 2"));
    EXPECT_TRUE(c->ShowAtInquiry());
    EXPECT_EQ(c->InquiryHint(), d.InquiryHint());
    EXPECT_EQ(c->Threshold1(), 10);
    EXPECT_EQ(c->Threshold2(), 20);
    EXPECT_EQ(c->DynamicType(), ddtAgents);
    EXPECT_TRUE(c->PlaceInQEscalation());

    // With an empty inquiry text the hint drops its separator and the alternate text falls back to
    // the gui name, so neither is ever blank for a domain that has a name.
    TDomain plain = Domain(QStringLiteral("email"), QStringLiteral("outgoing"), QStringLiteral("qwl"),
                           QStringLiteral("Sales"), QString());
    EXPECT_EQ(plain.InquiryHint(), QStringLiteral("Sales"));
    EXPECT_EQ(plain.GetAlternateText(), QStringLiteral("Sales"));
    // A word the tables do not know (the database may grow) reads back as received.
    TDomain odd = Domain(QStringLiteral("sms"), QStringLiteral("Incoming"), QStringLiteral("pull"));
    EXPECT_EQ(odd.DMedia(), dmNone);
    EXPECT_EQ(odd.Media(), QStringLiteral("sms"));
    // "Incoming" with a capital is not "incoming": the words are matched case-sensitively, and a
    // near miss gives dirNone while the received text is kept.
    EXPECT_EQ(odd.DDir(), dirNone);
    EXPECT_EQ(odd.Direction(), QStringLiteral("Incoming"));

    // Three different numbers, so a copy that mixed up agents, queue time and queue position would
    // be caught.
    TDomainInfo info(QStringLiteral("q"), nullptr, QStringLiteral("q"), 3, 40, 5);
    std::unique_ptr<TQxObject> infoCopy = info.Clone();
    auto* ic = static_cast<TDomainInfo*>(infoCopy.get());
    EXPECT_EQ(ic->NumberOfAvailableAgents(), 3);
    EXPECT_EQ(ic->EstQueueTime(), 40);
    EXPECT_EQ(ic->EstQueuePosition(), 5);
}

// Crosses five held rights with four asked ones and checks both overloads of HigherRight, the one
// taking a level and the one taking a word. The rights rank execute, view, modify, own, and a held
// right satisfies an ask at or below its own rank.
TEST(AccessFunctionTest, HigherRightBothForms)
{
    // "admin" is deliberately none of the four ranked words. It stands last, at index 4, which the
    // exception for the word form below depends on.
    const char* held[] = {"execute", "view", "modify", "own", "admin"};
    struct Row {
        const char* asked;
        TAccessLevel level;
        bool expected[5]; // per held right above
    };
    // Read a row across the held rights: asked "modify" is refused to execute and view and granted
    // to modify and own. The unranked "admin" satisfies alUse and nothing higher.
    const Row rows[] = {
        {"execute", alUse, {true, true, true, true, true}},
        {"view", alView, {false, true, true, true, false}},
        {"modify", alMod, {false, false, true, true, false}},
        {"own", alOwn, {false, false, false, true, false}},
    };
    for (const Row& r : rows) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::string("held ") + held[i] + ", asked " + r.asked);
            TAccessFunction f(QString::fromUtf8(held[i]), QStringLiteral("guide"), QStringLiteral("View"),
                              QStringLiteral("Guide"), false);
            EXPECT_EQ(f.HigherRight(r.level), r.expected[i]);
            // The word form differs only for a word outside the four: it is not below "view".
            const bool word = i == 4 && r.level == alView ? true : r.expected[i];
            EXPECT_EQ(f.HigherRight(QString::fromUtf8(r.asked)), word);
        }
    }
    TAccessFunction f(QStringLiteral("view"), QStringLiteral("guide"), QStringLiteral("View"), QStringLiteral("Guide"), false);
    // An asked word outside the four is granted here, even to a holder of "view", so a misspelt
    // right in a caller opens the function instead of closing it.
    EXPECT_TRUE(f.HigherRight(QStringLiteral("anything")));
    EXPECT_EQ(f.GuiName(), QStringLiteral("View Guide"));
    // IsSaved is the opposite of the last constructor argument: false gives a saved function, and
    // true, as in the last check of this test, an unsaved one.
    EXPECT_TRUE(f.IsSaved());
    // The gui name is put together from its two parts when asked for, so replacing the function
    // part shows at once.
    f.SetFunctionGui(QStringLiteral("Guides"));
    EXPECT_EQ(f.GuiName(), QStringLiteral("View Guides"));
    EXPECT_FALSE(TAccessFunction(QStringLiteral("own"), QStringLiteral("x"), QString(), QString(), true).IsSaved());
}

TEST(ServiceTypeTest, Names)
{
    struct Row {
        const char* media;
        const char* direction;
        const char* distribution;
        const char* name; // null: unknown
    };
    // The three words are judged as a combination. "dialer" is known with a campaign but not with
    // an incoming call, and "call" with an empty direction and "pull" shares its name with the
    // incoming queue.
    const Row rows[] = {
        {"ipcall", "outgoing", "pull", "Callback, waiting list"},
        {"call", "incoming", "qwl", "Incoming calls, queue"},
        {"call", "", "pull", "Incoming calls, queue"},
        {"call", "incoming", "extension", "Incoming calls, extension"},
        {"call", "campaign", "dialer", "Campaign, dialer"},
        {"chat", "incoming", "pull", "Incoming chat, waiting list"},
        {"email", "outgoing", "push", nullptr},
        {"call", "incoming", "dialer", nullptr},
        {"fax", "incoming", "push", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.media) + "/" + r.direction + "/" + r.distribution);
        const QString m = QString::fromUtf8(r.media), d = QString::fromUtf8(r.direction),
                      s = QString::fromUtf8(r.distribution);
        if (r.name) {
            EXPECT_EQ(ServiceTypeName(m, d, s), QString::fromUtf8(r.name));
            continue;
        }
        // ADD_FAILURE records a failure without throwing, so a call that returns a name is
        // reported here and does not end up in the catch.
        try {
            ServiceTypeName(m, d, s);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            // The message repeats the three words in the order media, direction, distribution, for
            // example "Unknown service type fax,incoming,push".
            EXPECT_EQ(e.Message(), QStringLiteral("Unknown service type %1,%2,%3").arg(m, d, s));
        }
    }
}

// The answer depends on the service as well as on its number: 1 gives "true" for callIncPush but
// "personal" for callCampDialer, 0 gives "personal" for emailIncPush, and a service that was not
// added gives "false".
TEST(WorkLevelTest, ServiceLoginLevels)
{
    TCustomWorkLevel w(QStringLiteral("w"), QStringLiteral("W"), QStringLiteral("queue"));
    w.AddService(QStringLiteral("callCampDialer"), 1);
    w.AddService(QStringLiteral("callIncPush"), 1);
    w.AddService(QStringLiteral("emailIncPush"), 0);
    EXPECT_EQ(w.GetServiceLoginLevel(QStringLiteral("callCampDialer")), QStringLiteral("personal"));
    EXPECT_EQ(w.GetServiceLoginLevel(QStringLiteral("callIncPush")), QStringLiteral("true"));
    EXPECT_EQ(w.GetServiceLoginLevel(QStringLiteral("emailIncPush")), QStringLiteral("personal"));
    EXPECT_EQ(w.GetServiceLoginLevel(QStringLiteral("chatIncPush")), QStringLiteral("false"));
    EXPECT_TRUE(w.HasService(QStringLiteral("callIncPush")));
    w.ClearServices();
    EXPECT_FALSE(w.HasService(QStringLiteral("callIncPush")));
    // The work level word is case-sensitive too: "Queue" with a capital is not recognised and
    // gives wlUnknown.
    EXPECT_EQ(TCustomWorkLevel(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("Queue")).WorkLevel(), wlUnknown);
}

TEST(ClockTest, CountsUpAndDown)
{
    // The clock sees later advances of this object, so it reads the time source itself and not a
    // copy. Declaring the source first lets it outlive the clock.
    ixotest::FakeClock now(1000000);
    TClock clock(now);
    clock.Clear();
    // The source counts milliseconds and the clock shows whole seconds, rounded down: 59999 ms is
    // still 59.
    now.advance(59 * 1000 + 999);
    clock.IncreaseTime();
    EXPECT_EQ(clock.Seconds(), 59);
    EXPECT_EQ(clock.TimeToStr(), QStringLiteral("00:59"));
    // An hour more makes 3659 seconds. The text gains an hours part once there is an hour to show:
    // "00:59" becomes "01:00:59".
    now.advance(3600 * 1000);
    clock.IncreaseTime();
    EXPECT_EQ(clock.TimeToStr(), QStringLiteral("01:00:59"));

    clock.SetTime(3600);
    EXPECT_EQ(clock.TimeToStr(), QStringLiteral("01:00:00"));
    // Counting down also rounds to the lower second: 3600 s less 1.5 s leaves 3598.5, which reads
    // 3598.
    now.advance(1500);
    clock.DecreaseTime();
    EXPECT_EQ(clock.Seconds(), 3598);
    // 3600 seconds pass with 3598 left; the clock stops at zero and does not go negative.
    now.advance(3600 * 1000);
    clock.DecreaseTime();
    EXPECT_EQ(clock.Seconds(), 0);
    EXPECT_EQ(clock.TimeToStr(), QStringLiteral("00:00"));
}

TEST(OrgLocationsTest, SortedWithoutDuplicates)
{
    TOrgLocations org(QStringLiteral("north"), QString());
    // The second "b" is dropped on adding, and "a" moves ahead of "b", so an index follows the
    // sorted order and not the order of adding.
    for (const char* l : {"b", "a", "b"})
        org.Locations().Add(QString::fromUtf8(l));
    EXPECT_EQ(org.Locations().ToStringList(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(org.GetItem(0), QStringLiteral("a"));
    // Case-sensitive: a location differing only in case is another location.
    org.Locations().Add(QStringLiteral("A"));
    EXPECT_EQ(org.Locations().Count(), 3);
}

} // namespace ModelUnitsTestFile
