/*
 * Drives a business object through its life by way of a probe subclass whose database hooks only
 * write down their names: status changes, notifications, saving, copying and the checks on names
 * and values. A test builds an object in a known status, attaches watchers, owners or listeners,
 * runs one or more operations and compares the status bits, the notification counts and the
 * recorded hooks. Set-up comes before the watchers are attached, so their counts hold only what
 * the tested operation caused. Larger sets of cases are tables of rows fed to parameterised tests,
 * where the row's name becomes part of the test's name.
 */
#include "QxCommon/QxObjectU.h"

#include "QxCommon/CodePagesU.h"
#include "QxCommon/ENConnU.h"
#include "QxCommon/QxExceptionU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace QxObjectTestFile {

namespace {

// A business object that records which database operation its save chose.
class TProbe : public TQxObject {
public:
    using TQxObject::TQxObject;
    // Hook hands this name to the exception as its module. Errors the base class raises itself
    // carry "TQxObject" instead, so the two sources can be told apart.
    QString ClassName() const override { return QStringLiteral("TProbe"); }

    // The three overrides replace base versions that throw, as BaseObjectHasNoDatabaseOperations
    // shows. Without them a save of a probe would end in an exception.
    void AddToDB() override { Hook(QStringLiteral("Add")); }
    void ChangeInDB() override { Hook(QStringLiteral("Change")); }
    void DelInDB() override { Hook(QStringLiteral("Delete")); }

    // Puts the object into a status and forgets the notifications that caused.
    void Force(TStatus S)
    {
        // An empty set is followed by SetSaved, which leaves the status empty but also clears the
        // elevated flag. Tests that count notifications call Force before they register a handler
        // or set an owner.
        SetStatus(S);
        if (S.Empty())
            SetSaved();
    }

    // Names of the hooks in the order they ran, including one that went on to throw.
    QStringList Calls;
    // Makes the hooks throw after they have been recorded, as a database error would.
    bool Fail = false;

private:
    // Records the call before it may throw, so a failed attempt still shows in Calls.
    void Hook(const QString& Name)
    {
        Calls << Name;
        if (Fail)
            throw EQxException(ClassName(), Name, QStringLiteral("database said no"));
    }
};

// Counts notifications and remembers who sent the latest one. Last is a borrowed pointer, used
// only for comparison, to tell whether the handler was given its own object or the child that
// changed.
class TWatcher {
public:
    void Changed(TObject* Sender)
    {
        ++Count;
        Last = Sender;
    }
    int Count = 0;
    TObject* Last = nullptr;
};

// Gives a heap object that the caller must own. The last constructor argument, false, makes it
// start as saved instead of new. The value "v" and the display name "Name 7" are relied on by the
// rows that set the same value or name again and expect silence, so changing them here breaks
// those rows.
TProbe* MakeSaved(const QString& DBName = QStringLiteral("7"))
{
    return new TProbe(QStringLiteral("v"), DBName, nullptr, QStringLiteral("Name ") + DBName, false);
}

// ---------------------------------------------------------------------------------------------
// Status algebra

struct StatusRow {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    TStatus start;
    std::function<void(TProbe&)> op;
    // The whole set is compared, so a flag left over fails the row just as a missing one does.
    TStatus expected;
    // Calls of a handler registered after the start status was set. Zero also means that the owner
    // must stay unmarked.
    int notifications;
};

// Rows print as their names, so test names stay the same from run to run.
void PrintTo(const StatusRow& Row, std::ostream* Os) { *Os << Row.name; }

class StatusAlgebra : public ::testing::TestWithParam<StatusRow> {};

TEST_P(StatusAlgebra, GivesTheStatusAndNotifiesAsOftenAsTold)
{
    const StatusRow& r = GetParam();
    std::unique_ptr<TProbe> obj(MakeSaved());
    TProbe owner(QString(), QStringLiteral("owner"), nullptr, QString(), false);
    // The start status is set before the owner and the handler are attached. In the other order
    // the set-up itself could mark the owner and raise the count.
    obj->Force(r.start);
    obj->SetOwner(&owner);
    TWatcher w;
    obj->RegisterHandler(TNotifyEvent(&w, &TWatcher::Changed));

    r.op(*obj);

    // Comparing the bits as numbers checks all flags at once and prints both values on failure.
    EXPECT_EQ(obj->Status().Bits(), r.expected.Bits());
    EXPECT_EQ(w.Count, r.notifications);
    // The owner hears of every notifying change and of nothing else.
    EXPECT_EQ(owner.IsChildChanged(), r.notifications > 0);
}

// Whether a repeated change is silent depends on the start. From the empty status, two SetChanged
// calls give {ssSelfChanged} and one notification, as the second finds nothing new. From
// {ssChildChanged}, the same two calls give both flags and two notifications. SetNew also depends
// on the start: a gone object becomes saved, a deleted one only loses its deletion, and a saved
// one becomes new.
INSTANTIATE_TEST_SUITE_P(
    Rows, StatusAlgebra,
    ::testing::Values(
        StatusRow{"ChangedWhenSaved", {}, [](TProbe& o) { o.SetChanged(); }, {ssSelfChanged}, 1},
        StatusRow{"ChangedTwiceNotifiesOnce", {}, [](TProbe& o) { o.SetChanged(); o.SetChanged(); },
                  {ssSelfChanged}, 1},
        StatusRow{"ChangedWhileChildChangedNotifiesEachTime", {ssChildChanged},
                  [](TProbe& o) { o.SetChanged(); o.SetChanged(); }, {ssChildChanged, ssSelfChanged}, 2},
        StatusRow{"ChildChangedNotifiesEachTime", {},
                  [](TProbe& o) { o.SetChildChanged(nullptr); o.SetChildChanged(nullptr); },
                  {ssChildChanged}, 2},
        StatusRow{"DeletingANewObjectForgetsIt", {ssNew}, [](TProbe& o) { o.SetDeleted(); }, {}, 1},
        StatusRow{"DeletingASavedObject", {}, [](TProbe& o) { o.SetDeleted(); }, {ssDeleted}, 1},
        StatusRow{"DeletingAChangedObjectKeepsTheChange", {ssSelfChanged},
                  [](TProbe& o) { o.SetDeleted(); }, {ssSelfChanged, ssDeleted}, 1},
        StatusRow{"NewOfGoneIsSavedNotNew", {ssGone}, [](TProbe& o) { o.SetNew(); }, {}, 1},
        StatusRow{"NewOfDeletedDropsOnlyTheDeletion", {ssSelfChanged, ssDeleted},
                  [](TProbe& o) { o.SetNew(); }, {ssSelfChanged}, 1},
        StatusRow{"NewOfSaved", {}, [](TProbe& o) { o.SetNew(); }, {ssNew}, 1},
        StatusRow{"Gone", {ssDeleted, ssSelfChanged}, [](TProbe& o) { o.SetGone(); }, {ssGone}, 1},
        StatusRow{"SavedIsSilent", {ssNew, ssSelfChanged}, [](TProbe& o) { o.SetSaved(); }, {}, 0},
        StatusRow{"SameValueChangesNothing", {}, [](TProbe& o) { o.SetValue(QStringLiteral("v")); }, {}, 0},
        StatusRow{"OtherValueChanges", {}, [](TProbe& o) { o.SetValue(QStringLiteral("w")); },
                  {ssSelfChanged}, 1},
        StatusRow{"SameGuiNameChangesNothing", {},
                  [](TProbe& o) { o.SetGuiName(QStringLiteral("Name 7")); }, {}, 0},
        StatusRow{"GuiNameDiffersInCaseOnly", {},
                  [](TProbe& o) { o.SetGuiName(QStringLiteral("name 7")); }, {ssSelfChanged}, 1},
        StatusRow{"OwnerIsNoChange", {}, [](TProbe& o) { o.SetOwner(nullptr); }, {}, 0}),
    [](const ::testing::TestParamInfo<StatusRow>& i) { return std::string(i.param.name); });

// The general questions cover more than one flag. IsChanged is true for a child's change alone,
// where IsSelfChanged is false, and IsDeleted is true for an object that is only ssGone.
TEST(QxObject, PredicatesReadTheStatus)
{
    std::unique_ptr<TProbe> o(MakeSaved());
    EXPECT_TRUE(o->IsSaved());
    o->Force({ssChildChanged});
    EXPECT_TRUE(o->IsChanged());
    EXPECT_TRUE(o->IsChildChanged());
    EXPECT_FALSE(o->IsSelfChanged());
    o->Force({ssGone});
    EXPECT_TRUE(o->IsDeleted());
    EXPECT_TRUE(o->IsGone());
    EXPECT_FALSE(o->IsSaved());
}

// The elevated flag is kept apart from the status set: after SetElevatedChanged the object still
// counts as saved and no handler has been called. Code that looks only at the status therefore
// does not see it.
TEST(QxObject, ElevatedFlagIsSetSilentlyAndClearedBySavedAndNew)
{
    std::unique_ptr<TProbe> o(MakeSaved());
    TWatcher w;
    o->RegisterHandler(TNotifyEvent(&w, &TWatcher::Changed));
    o->SetElevatedChanged();
    EXPECT_TRUE(o->ElevatedMod());
    EXPECT_TRUE(o->IsSaved());
    EXPECT_EQ(w.Count, 0);
    o->SetSaved();
    EXPECT_FALSE(o->ElevatedMod());
    o->SetElevatedChanged();
    // The flag was set again just before, so this shows that SetNew clears it by itself, without
    // the help of SetSaved.
    o->SetNew();
    EXPECT_FALSE(o->ElevatedMod());
}

TEST(QxObject, ChangeTravelsUpTheWholeOwnerChainEveryTime)
{
    // Owners are declared before their children. Locals are destroyed in reverse order, so no
    // child outlives the owner it points to.
    TProbe top(QString(), QStringLiteral("top"), nullptr, QString(), false);
    TProbe middle(QString(), QStringLiteral("middle"), nullptr, QString(), false);
    TProbe child1(QString(), QStringLiteral("c1"), nullptr, QString(), false);
    TProbe child2(QString(), QStringLiteral("c2"), nullptr, QString(), false);
    middle.SetOwner(&top);
    child1.SetOwner(&middle);
    child2.SetOwner(&middle);
    TWatcher topWatch;
    top.RegisterHandler(TNotifyEvent(&topWatch, &TWatcher::Changed));

    // The value goes from empty to "a", which sets ssSelfChanged on the child. Both owners get
    // only ssChildChanged, and the watcher on the topmost one is called once.
    child1.SetValue(QStringLiteral("a"));
    EXPECT_TRUE(child1.IsSelfChanged());
    EXPECT_EQ(middle.Status().Bits(), TStatus({ssChildChanged}).Bits());
    EXPECT_EQ(top.Status().Bits(), TStatus({ssChildChanged}).Bits());
    EXPECT_EQ(topWatch.Count, 1);
    // A handler is given the object it was registered on, not the child where the change began.
    EXPECT_EQ(topWatch.Last, &top);

    // The topmost object already has ssChildChanged, yet it notifies again: an owner passes on
    // each report, whereas a child reports its own change only the first time. Hence the count
    // goes to 2 here and stays there for child1's next value.
    child2.SetValue(QStringLiteral("b"));
    EXPECT_EQ(topWatch.Count, 2);
    // A second change of an already changed child is no news.
    child1.SetValue(QStringLiteral("c"));
    EXPECT_EQ(topWatch.Count, 2);
}

// ---------------------------------------------------------------------------------------------
// Handlers and listeners

TEST(QxObject, HandlersOfTwoObjectsOfOneClassAreBothKept)
{
    std::unique_ptr<TProbe> o(MakeSaved());
    TWatcher a, b;
    // Both watchers use the same method of the same class, so handlers must be told apart by their
    // object as well. The third registration repeats the first and is ignored, which leaves two
    // handlers and one call for each.
    o->RegisterHandler(TNotifyEvent(&a, &TWatcher::Changed));
    o->RegisterHandler(TNotifyEvent(&b, &TWatcher::Changed));
    o->RegisterHandler(TNotifyEvent(&a, &TWatcher::Changed));
    EXPECT_EQ(o->HandlerCount(), 2);
    o->SetChanged();
    EXPECT_EQ(a.Count, 1);
    EXPECT_EQ(b.Count, 1);

    // A newly built event equal to the registered one is enough to remove it, so callers need not
    // keep the original. After this the deletion reaches b alone: a stays at 1 and b goes to 2.
    o->UnregisterHandler(TNotifyEvent(&a, &TWatcher::Changed));
    o->SetDeleted();
    EXPECT_EQ(a.Count, 1);
    EXPECT_EQ(b.Count, 2);
}

TEST(QxObject, HandlerMayUnregisterItselfWhileCalled)
{
    std::unique_ptr<TProbe> o(MakeSaved());
    TWatcher other;
    int selfCalls = 0;
    // Declared before it is given its function, because the lambda captures it by reference in
    // order to unregister itself.
    TNotifyEvent self;
    self = TNotifyEvent(
        [&](TObject*) {
            ++selfCalls;
            // Changes the list of handlers while the object is going through it, which the
            // notification loop must survive.
            o->UnregisterHandler(self);
        },
        &selfCalls, 1);
    o->RegisterHandler(self);
    o->RegisterHandler(TNotifyEvent(&other, &TWatcher::Changed));
    o->SetChanged();
    o->SetDeleted();
    EXPECT_EQ(selfCalls, 1);
    // At least one call is asked for, not two. The test leaves open whether a removal in the
    // middle of a round makes the next handler miss that round.
    EXPECT_GE(other.Count, 1);
}

// One received message, kept so that the checks can run after all of them have arrived.
struct Posted {
    quint32 Msg;
    winmsg::WPARAM WParam;
    winmsg::LPARAM LParam;
};

// g++ 12 at -O2 takes the address kept for comparison as a use of the freed object.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
TEST(QxObject, ListenersArePostedTheKeptStatusBitsAndTheGoing)
{
    // Declared before the window, whose callback writes into it by reference, so that it is
    // destroyed after the window.
    std::vector<Posted> got;
    winmsg::TMessageWindow window([&got](winmsg::UINT Msg, winmsg::WPARAM W, winmsg::LPARAM L) {
        got.push_back({Msg, W, L});
    });
    // A plain pointer, since the test deletes the object itself halfway through to see the message
    // sent on destruction.
    auto* o = MakeSaved();
    // Taken as a number while the object still lives. The messages carry the sender's address in
    // WParam, and after the delete it may be compared but not followed.
    const auto address = reinterpret_cast<winmsg::WPARAM>(o);
    TWatcher w;
    o->RegisterHandler(TNotifyEvent(&w, &TWatcher::Changed));
    o->RegisterListener(window.Handle(), 0x501);
    // The same window and message a second time adds no entry. Otherwise each change would be
    // posted twice and the wait for three messages would fail.
    o->RegisterListener(window.Handle(), 0x501);
    EXPECT_EQ(o->ListenerCount(), 1);

    o->SetChanged(); // nothing kept: 0
    o->SetDeleted(); // the change is kept: bit 2
    delete o;        // going: 0
    // The messages are posted, so they arrive later than the calls that caused them. The assertion
    // must stop the test on a timeout because three entries are indexed below.
    ASSERT_TRUE(ixotest::waitFor([&] { return got.size() == 3; }));
    for (const Posted& p : got) {
        EXPECT_EQ(p.Msg, 0x501u);
        EXPECT_EQ(p.WParam, address);
    }
    // LParam holds the flags that were set both before and after the change. The first change goes
    // from {} to {ssSelfChanged}, so nothing was kept. The deletion goes from {ssSelfChanged} to
    // {ssSelfChanged, ssDeleted}, so the change was kept.
    EXPECT_EQ(got[0].LParam, 0);
    EXPECT_EQ(got[1].LParam, 1 << ssSelfChanged);
    EXPECT_EQ(got[2].LParam, 0);
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

TEST(QxObject, UnregisterListenerWithoutMessageRemovesTheHandlesFirstEntry)
{
    std::unique_ptr<TProbe> o(MakeSaved());
    o->RegisterListener(11, 1);
    o->RegisterListener(11, 2);
    o->RegisterListener(12, 1);
    // With a message given, handle and message must both match: (11, 2) goes, while (11, 1) and
    // (12, 1) stay.
    o->UnregisterListener(11, 2);
    EXPECT_EQ(o->ListenerCount(), 2);
    // Message 0 stands for whichever entry of this handle comes first, here (11, 1).
    o->UnregisterListener(11, 0);
    EXPECT_EQ(o->ListenerCount(), 1);
    // Handle 11 has no entry left, so this does nothing and the entry of handle 12 stays.
    o->UnregisterListener(11, 0);
    EXPECT_EQ(o->ListenerCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Saving

struct SaveRow {
    const char* name;
    TStatus start;
    // The hooks expected to run; an empty list means that the save must not touch the database.
    QStringList calls;
};

void PrintTo(const SaveRow& Row, std::ostream* Os) { *Os << Row.name; }

class SaveToDB : public ::testing::TestWithParam<SaveRow> {};

// The hook is chosen from the flags as they stand before the save, and the status is reset only
// afterwards. Even a deleted object ends as saved here, unlike with BatchSaveOK, which turns a
// deleted one into a gone one.
TEST_P(SaveToDB, ChoosesOneOperationAndResets)
{
    const SaveRow& r = GetParam();
    std::unique_ptr<TProbe> o(MakeSaved());
    o->Force(r.start);
    o->SaveToDB();
    EXPECT_EQ(o->Calls, r.calls);
    EXPECT_TRUE(o->IsSaved());
}

// Rows with two flags show which one wins: new and changed gives a single Add, deleted and changed
// a single Delete. A gone object is deleted again, and a child's change alone is enough for
// Change.
INSTANTIATE_TEST_SUITE_P(
    Rows, SaveToDB,
    ::testing::Values(SaveRow{"New", {ssNew, ssSelfChanged}, {QStringLiteral("Add")}},
                      SaveRow{"Deleted", {ssDeleted, ssSelfChanged}, {QStringLiteral("Delete")}},
                      SaveRow{"Gone", {ssGone}, {QStringLiteral("Delete")}},
                      SaveRow{"Changed", {ssSelfChanged}, {QStringLiteral("Change")}},
                      SaveRow{"ChildChanged", {ssChildChanged}, {QStringLiteral("Change")}},
                      SaveRow{"Saved", {}, {}}),
    [](const ::testing::TestParamInfo<SaveRow>& i) { return std::string(i.param.name); });

// SetDeleted on a new object empties its status, as the database has no row to remove. SaveToDB
// then finds nothing to do and calls no hook.
TEST(QxObject, DeletedNewObjectIsNeverSaved)
{
    std::unique_ptr<TProbe> o(new TProbe(QString(), QStringLiteral("n"), nullptr, QString(), true));
    o->SetDeleted();
    o->SaveToDB();
    EXPECT_TRUE(o->Calls.isEmpty());
}

TEST(QxObject, SaveWithoutResetKeepsTheStatus)
{
    std::unique_ptr<TProbe> o(MakeSaved());
    o->SetChanged();
    // The argument false runs the hook but leaves the flags, so the object still counts as changed
    // afterwards.
    o->SaveToDB(false);
    EXPECT_EQ(o->Calls, QStringList{QStringLiteral("Change")});
    EXPECT_TRUE(o->IsSelfChanged());
}

TEST(QxObject, ObjectBothNewAndDeletedIsRefusedAndKeepsItsStatus)
{
    std::unique_ptr<TProbe> o(MakeSaved(QStringLiteral("both")));
    // The setters do not lead to this pair: deleting a new object empties the status, and SetNew
    // on a deleted one drops the deletion. Force therefore writes it directly.
    o->Force({ssNew, ssDeleted});
    TBatchCallList calls(false);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        try {
            if (pass == 0)
                o->SaveToDB();
            else
                o->BatchSave(calls);
            // ADD_FAILURE lets the test go on, so the checks below and the second pass still run.
            ADD_FAILURE() << "no exception";
        } catch (const EQxException& e) {
            // The text begins with the database name, here "both". The batch path reports
            // "SaveToDB" as its procedure too, so the same expectations serve for both passes.
            EXPECT_EQ(e.Message(), QStringLiteral("both: Object both new and deleted!"));
            EXPECT_EQ(e.Module(), QStringLiteral("TQxObject"));
            EXPECT_EQ(e.ProcedureName(), QStringLiteral("SaveToDB"));
        }
        // The refusal comes before any hook is called, and the status stays as it was.
        EXPECT_TRUE(o->Calls.isEmpty());
        EXPECT_EQ(o->Status().Bits(), TStatus({ssNew, ssDeleted}).Bits());
    }
}

// The status may be reset only after the hook has returned. If it were cleared first, a database
// error would lose the fact that the object still has to be saved.
TEST(QxObject, FailedHookLeavesTheStatus)
{
    std::unique_ptr<TProbe> o(MakeSaved());
    o->SetChanged();
    o->Fail = true;
    EXPECT_THROW(o->SaveToDB(), EQxException);
    EXPECT_TRUE(o->IsSelfChanged());
}

TEST(QxObject, BaseObjectHasNoDatabaseOperations)
{
    TQxObject o(QString(), QStringLiteral("x1"), nullptr, QString(), false);
    TBatchCallList calls(false);
    // The first part of a pair is the word used in the message, which is not always the method's
    // name: AddToDB reports "no Add procedure". The method names are in procs, which must keep the
    // same order as this list.
    const std::vector<std::pair<QString, std::function<void()>>> ops = {
        {QStringLiteral("Add"), [&] { o.AddToDB(); }},
        {QStringLiteral("Change"), [&] { o.ChangeInDB(); }},
        {QStringLiteral("Delete"), [&] { o.DelInDB(); }},
        {QStringLiteral("BatchAdd"), [&] { o.BatchAdd(calls); }},
        {QStringLiteral("BatchMod"), [&] { o.BatchMod(calls); }},
        {QStringLiteral("BatchDel"), [&] { o.BatchDel(calls); }},
    };
    const QStringList procs = {QStringLiteral("AddToDB"), QStringLiteral("ChangeInDB"),
                               QStringLiteral("DelInDB"), QStringLiteral("BatchAdd"),
                               QStringLiteral("BatchMod"), QStringLiteral("BatchDel")};
    for (std::size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE(ops[i].first.toStdString());
        try {
            ops[i].second();
            ADD_FAILURE() << "no exception";
        } catch (const EQxException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("x1: This object has no ") + ops[i].first
                                       + QStringLiteral(" procedure!"));
            EXPECT_EQ(e.Module(), QStringLiteral("TQxObject"));
            EXPECT_EQ(e.ProcedureName(), procs[static_cast<int>(i)]);
        }
    }
}

TEST(QxObject, BatchSaveOkEndsSavedOrGone)
{
    TBatchCallList calls(false);
    // The entry serves only as the argument that BatchSaveOK needs; it is never run here.
    calls.AddCall(QStringLiteral("p"), {}, {}, {}, nullptr, {}, 0);
    TBatchCall& call = calls.Item(0);
    // Pairs of start and expected end. New and changed objects become saved, a deleted one becomes
    // gone, and a saved one stays as it is.
    const std::vector<std::pair<TStatus, TStatus>> rows = {
        {{ssNew}, {}}, {{ssSelfChanged}, {}}, {{ssDeleted}, {ssGone}}, {{}, {}}};
    for (const auto& [start, end] : rows) {
        SCOPED_TRACE(start.Bits());
        std::unique_ptr<TProbe> o(MakeSaved());
        o->Force(start);
        o->BatchSaveOK(call);
        EXPECT_EQ(o->Status().Bits(), end.Bits());
    }
}

// ---------------------------------------------------------------------------------------------
// Copies, identifiers and names

TEST(QxObject, CopyTakesStatusAndAreaButNotTheOwner)
{
    TQxObject areaA(QString(), QStringLiteral("A"), nullptr, QString(), false);
    TQxObject areaB(QString(), QStringLiteral("B"), nullptr, QString(), false);
    TQxObject owner1(QString(), QStringLiteral("o1"), nullptr, QString(), false);
    // The only owner with an area of its own, which decides the area of the copies made with an
    // owner below.
    TQxObject owner2(QString(), QStringLiteral("o2"), &areaB, QString(), false);
    TQxObject tmpl(QStringLiteral("val"), QStringLiteral("db"), &areaA, QStringLiteral("gui"), false);
    tmpl.SetOwner(&owner1);
    tmpl.SetChanged();

    // A clone keeps the area and the changed status but starts without an owner, so its later
    // changes do not reach the template's owner.
    const auto copy = tmpl.Clone();
    EXPECT_EQ(copy->Value(), QStringLiteral("val"));
    EXPECT_EQ(copy->DBName(), QStringLiteral("db"));
    EXPECT_EQ(copy->GuiName(), QStringLiteral("gui"));
    EXPECT_EQ(copy->OrgArea(), &areaA);
    EXPECT_EQ(copy->OrgName(), QStringLiteral("A"));
    EXPECT_EQ(copy->Owner(), nullptr);
    EXPECT_TRUE(copy->SameStateAs(tmpl));

    // A copy made with an owner takes that owner's area, B, in place of the template's A. With
    // owner1, which has no area, the template's A is kept.
    TQxObject owned(tmpl, &owner2);
    EXPECT_EQ(owned.Owner(), &owner2);
    EXPECT_EQ(owned.OrgArea(), &areaB);
    TQxObject ownedNoArea(tmpl, &owner1);
    EXPECT_EQ(ownedNoArea.OrgArea(), &areaA);
}

TEST(QxObject, IdIsTheDatabaseNameAsNumber)
{
    TQxObject o(QString(), QStringLiteral("abc"), nullptr, QString(), false);
    // A database name that is not a number gives -1 instead of an error.
    EXPECT_EQ(o.Id(), -1);
    // Writes the number as text into the database name, and counts as a change like any other
    // setter.
    o.SetId(42);
    EXPECT_EQ(o.DBName(), QStringLiteral("42"));
    EXPECT_EQ(o.Id(), 42);
    EXPECT_TRUE(o.IsSelfChanged());
    EXPECT_EQ(TQxObject::DBNameOrEmpty(nullptr), QString());
    EXPECT_EQ(TQxObject::ValueOrEmpty(&o), QString());
}

struct SyntaxRow {
    const char* name;
    std::function<bool(const QString&, TSyntaxErrorInfo&)> check;
    QString text;
    bool ok;
    // A trailing '*' means that only the text before it must match, for messages whose end is not
    // fixed here.
    QString msg;
    // For a refused character this is its position counted from 1; for a text that is too long it
    // is the limit.
    int index;
    int count;
};

void PrintTo(const SyntaxRow& Row, std::ostream* Os) { *Os << Row.name; }

class SyntaxCheck : public ::testing::TestWithParam<SyntaxRow> {
protected:
    // The rows on values outside the code page need page 1252, so it is set before the first row
    // runs.
    static void SetUpTestSuite() { SetAnsiCodePage(CP_WIN1252); }
};

TEST_P(SyntaxCheck, ReportsWhatWhereAndHowMany)
{
    const SyntaxRow& r = GetParam();
    // Starts with old contents, so a check that passes must clear the message and both numbers
    // itself.
    TSyntaxErrorInfo err{QStringLiteral("stale"), 99, 99};
    EXPECT_EQ(r.check(r.text, err), r.ok);
    if (r.msg.endsWith(QLatin1Char('*')))
        EXPECT_TRUE(err.Msg.startsWith(r.msg.chopped(1))) << err.Msg.toStdString();
    else
        EXPECT_EQ(err.Msg, r.msg);
    EXPECT_EQ(err.Index, r.index);
    EXPECT_EQ(err.Count, r.count);
}

const auto DB = [](const QString& t, TSyntaxErrorInfo& e) { return TQxObject::DefaultValidDBName(t, e); };
const auto Gui = [](const QString& t, TSyntaxErrorInfo& e) { return TQxObject::DefaultValidGuiName(t, e); };
const auto Val = [](const QString& t, TSyntaxErrorInfo& e) { return TQxObject::DefaultValidValue(t, e); };

// The hyphen in "a-b" gives index 2 and count 1. A database name of 17 letters is one over its
// limit: index 16, count 1. A value may be empty, whereas both kinds of name need at least one
// character. The euro sign exists in page 1252 and yet is refused, with a different message from
// U+0142, which the page does not hold.
INSTANTIATE_TEST_SUITE_P(
    Rows, SyntaxCheck,
    ::testing::Values(
        SyntaxRow{"DBNameEmpty", DB, QString(), false,
                  QStringLiteral("Value is too short; it must be at least 1 valid characters."), 0, 0},
        SyntaxRow{"DBNameTooLong", DB, QStringLiteral("abcdefghijklmnopq"), false,
                  QStringLiteral("Value is too long; it can be no more than 16 characters."), 16, 1},
        SyntaxRow{"DBNameHyphen", DB, QStringLiteral("a-b"), false,
                  QStringLiteral("Character \"-\" at position 2 is not allowed."), 2, 1},
        SyntaxRow{"DBNameLatin1LetterIsRefused", DB, QStringLiteral("ab\u00e9"), false,
                  QStringLiteral("Character \"\u00e9\" at position 3 is not allowed."), 3, 1},
        SyntaxRow{"DBNameGood", DB, QStringLiteral("Queue_01"), true, QString(), 0, 0},
        SyntaxRow{"GuiNameInitialSpaces", Gui, QStringLiteral("  a"), false,
                  QStringLiteral("Initial spaces are not allowed"), 1, 2},
        SyntaxRow{"GuiNameTrailingSpacesPass", Gui, QStringLiteral("a  "), true, QString(), 0, 0},
        SyntaxRow{"GuiNameTooLong", Gui, QString(31, QLatin1Char('x')), false,
                  QStringLiteral("Value is too long; it can be no more than 30 characters."), 30, 1},
        SyntaxRow{"GuiNameBlanksOnly", Gui, QStringLiteral("   "), false,
                  QStringLiteral("Value is too short; it must be at least 1 valid characters."), 3, 0},
        SyntaxRow{"GuiNameSoftHyphen", Gui, QStringLiteral("ab\u00adc"), false,
                  QStringLiteral("Character \"\u00ad\" at position 3 is not allowed."), 3, 1},
        SyntaxRow{"ValueEmpty", Val, QString(), true, QString(), 0, 0},
        SyntaxRow{"ValueTab", Val, QStringLiteral("a\tb"), false,
                  QStringLiteral("Character \"\t\" at position 2 is not allowed."), 2, 1},
        SyntaxRow{"ValueOutsideTheCodePage", Val, QStringLiteral("ab\u0142"), false,
                  QStringLiteral("Character at position 3 (\"\u0142\" - U+0142) is invalid in code page *"),
                  3, 1},
        SyntaxRow{"ValueHeldByThePageButNotAllowed", Val, QStringLiteral("5\u20ac"), false,
                  QStringLiteral("Character \"\u20ac\" at position 2 is not allowed."), 2, 1},
        SyntaxRow{"ControlCharacterOutsideThePage", Val, QStringLiteral("\u0085x"), false,
                  QStringLiteral("Character at position 1 (control character U+0085) is invalid in code page 1252."),
                  1, 1},
        SyntaxRow{"ValueLatin1", Val, QStringLiteral("K\u00f6ln \u00ff"), true, QString(), 0, 0}),
    [](const ::testing::TestParamInfo<SyntaxRow>& i) { return std::string(i.param.name); });

// A subclass's own check is obeyed by the plain forms.
class TStrict : public TQxObject {
public:
    using TQxObject::TQxObject;
    // Overriding this form hides the base's other forms of ValidValue, and the using line below
    // brings them back.
    bool ValidValue(const QString& NewValue, TSyntaxErrorInfo& Err) const override
    {
        // Err is filled even for text that passes, so only the return value tells the result.
        Err = TSyntaxErrorInfo{QStringLiteral("digits only"), 1, 1};
        return !NewValue.isEmpty() && NewValue.at(0).isDigit();
    }
    using TQxObject::ValidValue;
};

TEST(QxObject, PlainChecksCallTheSubclassCheck)
{
    TStrict o(QString(), QStringLiteral("s"), nullptr, QString(), false);
    QString err;
    // The forms with a plain string or with no error argument must go through the virtual one. If
    // they called the default check directly, "abc" would pass here.
    EXPECT_FALSE(o.ValidValue(QStringLiteral("abc"), err));
    EXPECT_EQ(err, QStringLiteral("digits only"));
    EXPECT_TRUE(o.ValidValue(QStringLiteral("1")));
}

} // namespace

} // namespace QxObjectTestFile
