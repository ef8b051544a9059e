// The work-level panel's decisions as a table: what the boxes change, whether the set deviates
// from the current level, the personal level rebuilt, and the request's service list.
#include "agent/gui/sessionpanels/WorkLevelCoreU.h"

#include "agent/model/WorkLevelU.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace WorkLevelCoreTestFile {

namespace {

// A box per service: "+" checked, "L" logged in, "-" no right; e.g. "callIncPush:+L".
QList<TServiceBoxState> Boxes(const QStringList& Marked)
{
    // The loop runs over WorkLevelServiceBoxes, not over Marked, so the result holds a state for
    // each service in the table's own order. A service that is not marked comes out unchecked and
    // logged out but with its right. A name that is not in the table leaves no trace in the
    // result.
    QList<TServiceBoxState> r;
    for (const TServiceBoxName& b : WorkLevelServiceBoxes) {
        TServiceBoxState s;
        s.Service = QLatin1String(b.Service);
        s.Right = true;
        for (const QString& m : Marked) {
            // "callIncPush:+L" splits into the name "callIncPush" and the flags "+L". The flags
            // are looked up by contains, so their order does not matter, and if a name is marked
            // twice the later entry wins.
            const QString name = m.section(QLatin1Char(':'), 0, 0);
            const QString flags = m.section(QLatin1Char(':'), 1);
            if (name == s.Service) {
                s.Checked = flags.contains(QLatin1Char('+'));
                s.LoggedIn = flags.contains(QLatin1Char('L'));
                s.Right = !flags.contains(QLatin1Char('-'));
            }
        }
        r.append(s);
    }
    return r;
}

// The names keep the order of the level's own list, so a comparison with this result checks the
// order of the services as well as their presence.
QStringList Services(const TCustomWorkLevel& L)
{
    QStringList r;
    for (int i = 0; i < L.AssociatedServices().Count(); ++i)
        r << L.AssociatedServices().Objects(i)->DBName();
    return r;
}

// PersonalLevel and PersonalServices are read just for "personal" rows; the others fill them with
// wlUnknown and an empty list. Any Expect text other than "nothing" and "current" is treated as
// "personal".
struct Row {
    const char* Name;
    QStringList Marked;
    const char* CurrentDb;    // "" : no current level
    const char* Expect;       // "nothing", "current", "personal"
    TWorkLevel PersonalLevel; // when personal
    QStringList PersonalServices;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in a
// failure, not the raw bytes of the struct.
void PrintTo(const Row& R, std::ostream* Os) { *Os << R.Name; }

class WorkLevelCoreRows : public ::testing::TestWithParam<Row> {};

TEST_P(WorkLevelCoreRows, LevelToRequest)
{
    const Row& r = GetParam();
    // The current level: callIncPush (all domains) and emailIncPush (personal).
    TCustomWorkLevel current(QString::fromLatin1(r.CurrentDb), QStringLiteral("Calls"), QStringLiteral("queue"));
    current.AddService(QStringLiteral("callIncPush"), 1);
    current.AddService(QStringLiteral("emailIncPush"), 0);
    // The personal level starts with callOutPull, a service that no row expects in it. It must
    // still be there when nothing is requested, and it must be gone after a rebuild, so a leftover
    // shows up in either case.
    TCustomWorkLevel personal(QStringLiteral("builtinUnique"), QStringLiteral("[agent1]"), QStringLiteral("queue"));
    personal.AddService(QStringLiteral("callOutPull"), 0);
    // The current level is built for each row, but an empty CurrentDb passes a null pointer in its
    // place.
    TCustomWorkLevel* cur = *r.CurrentDb ? &current : nullptr;
    // The answer is judged by address: null, the current level itself, or the personal level
    // passed in and rebuilt in place.
    TCustomWorkLevel* level = LevelToRequest(Boxes(r.Marked), cur, &personal);
    const QString expect = QString::fromLatin1(r.Expect);
    if (expect == QLatin1String("nothing")) {
        EXPECT_EQ(level, nullptr);
        EXPECT_EQ(Services(personal), QStringList{QStringLiteral("callOutPull")});
    } else if (expect == QLatin1String("current")) {
        EXPECT_EQ(level, &current);
    } else {
        ASSERT_EQ(level, &personal);
        EXPECT_EQ(personal.WorkLevel(), r.PersonalLevel);
        EXPECT_EQ(Services(personal), r.PersonalServices);
        // A rebuilt service covers all domains whatever the current level says: emailIncPush has 0
        // in the current level and must have 1 here.
        for (int i = 0; i < personal.AssociatedServices().Count(); ++i)
            EXPECT_EQ(static_cast<TCustomWorkLevelService*>(personal.AssociatedServices().Objects(i))->AllDomainsUsed(), 1);
    }
}

// With callIncPush logged in but unchecked and emailIncPush kept, the set deviates and the
// personal level becomes {emailIncPush}. The kind of level follows from the set: an empty one
// gives wlPrivate, callIncInquiry alone gives wlInquiry, and the other personal sets give wlQueue,
// also when inquiry is among them. A service of the level that is checked but logged out requests
// the level itself, except under builtinBorrowed, where the personal level is rebuilt with both
// services.
const Row Rows[] = {
    {"NothingChanged", {"callIncPush:+L", "emailIncPush:+L"}, "cwlCalls", "nothing", wlUnknown, {}},
    {"NothingChangedBorrowed", {"callIncPush:+L"}, "builtinBorrowed", "nothing", wlUnknown, {}},
    {"LoggedInServiceOfTheLevelUnchecked",
     {"callIncPush:L", "emailIncPush:+L"}, "cwlCalls", "personal", wlQueue, {"emailIncPush"}},
    {"UncheckedThenAnotherOfTheLevelChecked",
     {"callIncPush:L", "emailIncPush:+"}, "cwlCalls", "personal", wlQueue, {"emailIncPush"}},
    {"OnlyALoggedOutServiceOfTheLevelChecked", {"callIncPush:+L", "emailIncPush:+"}, "cwlCalls", "current", wlUnknown, {}},
    {"TheSameUnderBorrowed",
     {"callIncPush:+L", "emailIncPush:+"}, "builtinBorrowed", "personal", wlQueue, {"callIncPush", "emailIncPush"}},
    {"DeviatingOnlyInquiry", {"callIncPush:L", "callIncInquiry:+"}, "cwlCalls", "personal", wlInquiry, {"callIncInquiry"}},
    {"DeviatingNone", {"callIncPush:L", "emailIncPush:L"}, "cwlCalls", "personal", wlPrivate, {}},
    {"DeviatingOnlyDialer", {"callIncPush:L", "callCampDialer:+"}, "cwlCalls", "personal", wlQueue, {"callCampDialer"}},
    // A box checked without its right is not in the personal set.
    {"CheckedWithoutRight",
     {"callIncPush:+L", "chatIncPush:+-", "callIncInquiry:+"}, "cwlCalls", "personal", wlQueue,
     {"callIncInquiry", "callIncPush"}},
    // No current level yet: a changed set has no configured level to request.
    {"NoCurrentLevelYet", {"emailIncPull:+"}, "", "personal", wlQueue, {"emailIncPull"}},
    // The personal order: inquiry, calls, callbacks, campaigns, chat, then mail.
    {"PersonalOrder",
     {"emailIncPull:+", "chatIncPull:+", "callCampDialer:+", "callOutPush:+", "callIncPull:+", "callIncInquiry:+"},
     "cwlCalls", "personal", wlQueue,
     {"callIncInquiry", "callIncPull", "callOutPush", "callCampDialer", "chatIncPull", "emailIncPull"}},
};

// GoogleTest accepts just letters, digits and underscores in these names and needs them to be
// unique, which binds the Name of any new row.
INSTANTIATE_TEST_SUITE_P(Rows, WorkLevelCoreRows, ::testing::ValuesIn(Rows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(WorkLevelCore, RequestListsEveryServiceInItsOrderAndFalseWithoutTheRight)
{
    // The four services cover the possible values: callIncPush with 1 gives "true", emailIncPush
    // with 0 gives "personal", callCampDialer gives "personal" in spite of its 1, and chatIncPush
    // gives "false" because its box has no right, although the level contains it.
    TCustomWorkLevel level(QStringLiteral("builtinUnique"), QStringLiteral("[agent1]"), QStringLiteral("queue"));
    level.AddService(QStringLiteral("callIncPush"), 1);
    level.AddService(QStringLiteral("emailIncPush"), 0);
    level.AddService(QStringLiteral("callCampDialer"), 1);
    level.AddService(QStringLiteral("chatIncPush"), 1);
    const auto list = ServiceLoginLevels(level, Boxes({"chatIncPush:+-"}));
    QStringList text;
    // Joining the pairs into one string checks names, values and order in a single comparison;
    // services outside the level must appear too, as "false".
    for (const auto& [s, v] : list)
        text << s + QLatin1Char('=') + v;
    EXPECT_EQ(text.join(QLatin1Char(' ')),
              QStringLiteral("callIncInquiry=false callIncPush=true callIncPull=false emailIncPush=personal "
                             "emailIncPull=false chatIncPush=false chatIncPull=false callOutPush=false "
                             "callOutPull=false callCampPush=false callCampPull=false callCampDialer=personal"));
}

} // namespace

} // namespace WorkLevelCoreTestFile
