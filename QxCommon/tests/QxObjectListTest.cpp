/*
 * Checks how TQxObjectList sorts, searches, combines, frees and saves its objects, using a small
 * row class as content. One fixture keeps the rows it makes and frees them after the test body, so
 * lists in those tests only borrow them; the ownership tests instead allocate rows themselves or
 * put them on the stack, and two of them count the survivors. The save tests build on that
 * fixture, queue a prepared server reply, run the save, then look at the request sent and at the
 * state left on each row. A reply must be queued before the save that consumes it.
 */
#include "QxCommon/QxObjectListU.h"

#include "QxCommon/ENConnU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"

#include "FakeRestTransport.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace QxObjectListTestFile {

namespace {

// Number of TRow objects now in existence, raised by the constructor and lowered by the
// destructor. A leak leaves it too high after a list was told to free its rows, and a row freed
// too early makes it too low.
int Alive = 0;

// A row of some table: display text differs from the GUI name, and it knows how to save itself
// into a batch.
class TRow : public TQxObject {
public:
    // The value is derived from the database name, so DBName "7" gives the value "val-7". Tests
    // that search by value rely on this.
    TRow(const QString& DBName, const QString& GuiName, bool AsNew = false)
        : TQxObject(QStringLiteral("val-") + DBName, DBName, nullptr, GuiName, AsNew)
    {
        ++Alive;
    }
    ~TRow() override { --Alive; }
    QString ClassName() const override { return QStringLiteral("TRow"); }
    // The brackets keep the display text apart from the GUI name: a row named "a" shows as "[a]",
    // so an expected string reveals which of the two a list used as its key.
    QString GetDisplayText() const override { return QStringLiteral("[") + GuiName() + QLatin1Char(']'); }

    void BatchAdd(TBatchCallList& Calls) override { Add(Calls, QStringLiteral("RowAdd")); }
    void BatchMod(TBatchCallList& Calls) override { Add(Calls, QStringLiteral("RowMod")); }
    void BatchDel(TBatchCallList& Calls) override { Add(Calls, QStringLiteral("RowDel")); }

private:
    void Add(TBatchCallList& Calls, const QString& Proc)
    {
        // Passing the row itself along with the call links the two, and the procedure name records
        // which of the three hooks ran, which the save tests read back from the request.
        Calls.AddCall(Proc, {QStringLiteral("@id"), DBName()}, {}, {}, this, {}, 4);
    }
};

// Owns the objects it makes, whatever the lists under test do with them.
class ObjectList : public ::testing::Test {
protected:
    // Runs after the test body, when the lists local to it are already destroyed. A row from Row()
    // that a list had freed would be deleted a second time here, so fixture tests must not let a
    // list free its rows.
    void TearDown() override
    {
        for (TRow* r : FRows)
            delete r;
    }
    // The returned pointer is borrowed; the fixture keeps the row until TearDown, even if a list
    // refuses or drops it.
    TRow* Row(const QString& DBName, const QString& GuiName, bool AsNew = false)
    {
        FRows.push_back(new TRow(DBName, GuiName, AsNew));
        return FRows.back();
    }
    // The list keeps its default settings, so it sorts by display text ignoring case. Positions
    // used in the tests follow that order and not the order of the arguments.
    std::unique_ptr<TQxObjectList> ListOf(std::initializer_list<TRow*> Rows)
    {
        auto l = std::make_unique<TQxObjectList>();
        for (TRow* r : Rows)
            l->Add(r);
        return l;
    }
    // Gives the names in list order, so comparing the result also checks the order. Objects are
    // used without a null check, so it suits only lists in which every entry has an object.
    static QStringList DBNames(const TQxObjectList& L)
    {
        QStringList n;
        for (TQxObject* o : L)
            n << o->DBName();
        return n;
    }

    std::vector<TRow*> FRows;
};

// ---------------------------------------------------------------------------------------------
// Keys, sorting and searching

TEST_F(ObjectList, KeysFollowTheShowModeAndTheObjectsCurrentNames)
{
    auto l = ListOf({Row(QStringLiteral("3"), QStringLiteral("beta")),
                     Row(QStringLiteral("1"), QStringLiteral("Gamma")),
                     Row(QStringLiteral("2"), QStringLiteral("alpha"))});
    EXPECT_EQ(l->ToStringList(),
              (QStringList{QStringLiteral("[alpha]"), QStringLiteral("[beta]"), QStringLiteral("[Gamma]")}));

    l->SetShowMode(smDB);
    EXPECT_EQ(l->ToStringList(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(l->IndexOf(QStringLiteral("2")), 1);

    l->SetShowMode(smGui);
    int index = -1;
    // The search ignores case and uses the GUI name without brackets, since the mode is now smGui.
    EXPECT_TRUE(l->Find(QStringLiteral("GAMMA"), index));
    EXPECT_EQ(index, 2);
    // "delta" would sort between "beta" at 1 and "Gamma" at 2, so 2 is also the position where it
    // would belong.
    EXPECT_FALSE(l->Find(QStringLiteral("delta"), index));
    EXPECT_EQ(index, 2);

    // A renamed object reads with its new name at once; a re-sort puts it in place.
    l->Objects(0)->SetGuiName(QStringLiteral("zeta"));
    EXPECT_EQ(l->Strings(0), QStringLiteral("zeta"));
    // Until this call the renamed row still stands at 0, where "alpha" was. Sorting gives beta,
    // Gamma, zeta, which moves it to 2.
    l->Sort();
    EXPECT_EQ(l->IndexOf(QStringLiteral("ZETA")), 2);
}

TEST_F(ObjectList, EntryWithoutObjectReadsAsItsText)
{
    TQxObjectList l;
    l.Add(Row(QStringLiteral("1"), QStringLiteral("b")));
    // A text-only entry takes part in sorting with its own text: "[a] plain" comes before "[b]".
    // Having no object, it adds nothing to the database string, which is therefore "1" and not a
    // name with an empty part beside it.
    l.Add(QStringLiteral("[a] plain"));
    EXPECT_EQ(l.Strings(0), QStringLiteral("[a] plain"));
    EXPECT_EQ(l.Objects(0), nullptr);
    EXPECT_EQ(l.Strings(1), QStringLiteral("[b]"));
    EXPECT_EQ(l.AsDBString(), QStringLiteral("1"));
}

TEST_F(ObjectList, SortedListIgnoringDuplicatesKeepsThePresentEntryAndTellsNoOne)
{
    // Declared before the list so that it outlives it, because the list is given its address.
    TQxObject owner(QString(), QStringLiteral("owner"), nullptr, QString(), false);
    TQxObjectList l;
    l.SetShowMode(smDB);
    l.SetDuplicates(dupIgnore);
    l.SetOwner(&owner);
    l.Add(Row(QStringLiteral("a"), QStringLiteral("x")));
    l.Add(Row(QStringLiteral("c"), QStringLiteral("y")));
    // Clears the change that the two additions above may have reported, so the later checks see
    // only what the next additions do.
    owner.SetSaved();

    bool ok = true;
    // In smDB mode the key is the database name, and "C" equals "c" when case is ignored. The call
    // returns the position of the entry already present, 1, and reports through ok that nothing
    // was added.
    EXPECT_EQ(l.Add(Row(QStringLiteral("C"), QStringLiteral("z")), ok), 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_TRUE(owner.IsSaved());

    // A name not yet present is inserted between "a" and "c", and this time the owner hears of it.
    EXPECT_EQ(l.Add(Row(QStringLiteral("b"), QStringLiteral("w")), ok), 1);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(owner.IsChildChanged());
}

TEST_F(ObjectList, LookUpsByNameValueAndIdentity)
{
    TRow* first = Row(QStringLiteral("7"), QStringLiteral("Same"));
    TRow* second = Row(QStringLiteral("7"), QStringLiteral("Other"));
    TRow* third = Row(QStringLiteral("8"), QStringLiteral("Same"));
    TQxObjectList l;
    // Without sorting the rows stay at 0, 1 and 2 in the order added, which the expected positions
    // below depend on.
    l.SetSorted(false);
    l.Add(first);
    l.Add(second);
    l.Add(third);
    // Gives all three rows the same value while their database names stay 7, 7 and 8.
    third->SetValue(QStringLiteral("val-7"));

    // With duplicates the forms differ: the index search yields the last match, 1, while
    // GetByDBName without an index yields the first object. The form with an index agrees with the
    // index search, and sets the index to -1 when nothing matches.
    EXPECT_EQ(l.IndexOfDBName(QStringLiteral("7")), 1);
    EXPECT_EQ(l.GetByDBName(QStringLiteral("7")), first);
    int index = -5;
    EXPECT_EQ(l.GetByDBName(QStringLiteral("7"), index), second);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(l.GetByDBName(QStringLiteral("9"), index), nullptr);
    EXPECT_EQ(index, -1);
    // The second argument is an object to pass over. With one given, the lowest remaining match is
    // returned: for the value "val-7", found at 0, 1 and 2, leaving out the third row gives 0,
    // whereas the plain search gives 2.
    EXPECT_EQ(l.IndexOfDBName(QStringLiteral("7"), second), 0);
    EXPECT_EQ(l.IndexOfDBName(QStringLiteral("7"), first), 1);
    EXPECT_EQ(l.IndexOfValue(QStringLiteral("val-7")), 2);
    EXPECT_EQ(l.IndexOfValue(QStringLiteral("val-7"), third), 0);
    EXPECT_EQ(l.GetByGuiName(QStringLiteral("Same")), first);
    // Unlike the keyed search with Find, this lookup respects case.
    EXPECT_EQ(l.GetByGuiName(QStringLiteral("same")), nullptr);
    EXPECT_EQ(l.IndexOf(QStringLiteral("Same"), first), 2);
    EXPECT_EQ(l.GetByDisplayText(QStringLiteral("[Other]")), second);
    // The row asked about does not count against itself. The name "7" is tried for the third row
    // and is held by others; its own name "8" is held by no one else.
    EXPECT_FALSE(l.UniqueDBName(third, QStringLiteral("7")));
    EXPECT_TRUE(l.UniqueDBName(third));
    EXPECT_FALSE(l.UniqueGuiName(first));
    EXPECT_TRUE(l.UniqueGuiName(second));
    EXPECT_EQ(l.Values(QStringLiteral(";")), QStringLiteral("val-7;val-7;val-7"));
    // The result is the number of rows whose value was replaced, here all three.
    EXPECT_EQ(l.ReplaceValue(QStringLiteral("val-7"), QStringLiteral("new")), 3);
    EXPECT_TRUE(l.HasChanged());
}

TEST_F(ObjectList, DBStringLeavesOutDeletedOnlyWhenAsked)
{
    TQxObjectList empty;
    EXPECT_EQ(empty.AsDBString(), QString());
    auto l = ListOf({Row(QStringLiteral("1"), QStringLiteral("a")), Row(QStringLiteral("2"), QStringLiteral("b")),
                     Row(QStringLiteral("3"), QStringLiteral("c"))});
    l->Objects(1)->SetDeleted();
    // A row marked deleted stays in the list and in the default string; only passing false leaves
    // it out. It also counts as unsaved, since its deletion has still to be sent.
    EXPECT_EQ(l->AsDBString(), QStringLiteral("1~2~3"));
    EXPECT_EQ(l->AsDBStringAll(), QStringLiteral("1~2~3"));
    EXPECT_EQ(l->AsDBString(false), QStringLiteral("1~3"));
    EXPECT_EQ(l->UnsavedCount(), 1);
    EXPECT_TRUE(l->HasDeleted());
    EXPECT_TRUE(l->HasNonDeleted());
    EXPECT_FALSE(l->IsSaved());
}

// ---------------------------------------------------------------------------------------------
// Set operations

TEST_F(ObjectList, UnionHoldsASharedDatabaseNameOnce)
{
    TRow* shared = Row(QStringLiteral("2"), QStringLiteral("b"));
    auto l1 = ListOf({Row(QStringLiteral("1"), QStringLiteral("a")), shared});
    auto l2 = ListOf({Row(QStringLiteral("2"), QStringLiteral("b2")), Row(QStringLiteral("3"), QStringLiteral("c"))});
    const auto u = TQxObjectList::CreateUnion(*l1, *l2);
    EXPECT_EQ(DBNames(*u), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // For a name in both lists the object from the first list wins, so "b2" is not taken.
    EXPECT_EQ(u->GetByDBName(QStringLiteral("2")), shared);
    // The union matches by database name, yet both the result and the source list must show
    // display text afterwards.
    EXPECT_EQ(u->ShowMode(), smDisplay);
    EXPECT_EQ(l1->ShowMode(), smDisplay);
}

TEST_F(ObjectList, IntersectionSplitsTwoListsIntoCommonAndRests)
{
    TRow* a = Row(QStringLiteral("1"), QStringLiteral("a"));
    TRow* b = Row(QStringLiteral("2"), QStringLiteral("b"));
    TRow* c = Row(QStringLiteral("3"), QStringLiteral("c"));
    TRow* d = Row(QStringLiteral("4"), QStringLiteral("d"));
    auto l1 = ListOf({a, b, c});
    auto l2 = ListOf({b, c, d});

    const auto plain = TQxObjectList::CreateIntersect(*l1, *l2);
    EXPECT_EQ(DBNames(*plain), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));

    std::unique_ptr<TQxObjectList> rest1, rest2;
    // This form also fills two further lists: what only the first list has, and what only the
    // second has. The later call passes the same pointers again, and their former content is
    // replaced.
    const auto common = TQxObjectList::CreateIntersect(*l1, *l2, rest1, rest2);
    EXPECT_EQ(DBNames(*common), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(DBNames(*rest1), QStringList{QStringLiteral("1")});
    EXPECT_EQ(DBNames(*rest2), QStringList{QStringLiteral("4")});

    // Lists in different orders still split correctly.
    auto l3 = std::make_unique<TQxObjectList>();
    // Unsorted, so the order stays 3, 4, 2. Splitting must not depend on both lists running in the
    // same order.
    l3->SetSorted(false);
    l3->Add(c);
    l3->Add(d);
    l3->Add(b);
    const auto mixed = TQxObjectList::CreateIntersect(*l1, *l3, rest1, rest2);
    EXPECT_EQ(DBNames(*mixed), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(DBNames(*rest1), QStringList{QStringLiteral("1")});
    EXPECT_EQ(DBNames(*rest2), QStringList{QStringLiteral("4")});
}

TEST_F(ObjectList, SubtractIntersectSubsetOverlapAndSameNames)
{
    TRow* a = Row(QStringLiteral("1"), QStringLiteral("a"));
    TRow* b = Row(QStringLiteral("2"), QStringLiteral("b"));
    TRow* c = Row(QStringLiteral("3"), QStringLiteral("c"));
    TRow* bTwin = Row(QStringLiteral("2"), QStringLiteral("b twin"));
    auto abc = ListOf({a, b, c});
    auto twin = ListOf({bTwin});
    auto bc = ListOf({b, c});
    TQxObjectList empty;

    // The argument is the candidate subset, and matching goes by database name: the twin is a
    // different object but shares the name "2".
    EXPECT_TRUE(abc->IsSubSet(*twin));
    EXPECT_FALSE(twin->IsSubSet(*abc));
    // A common database name is not enough for an overlap, as the twin is another object with
    // another GUI name; with bc the very same objects are shared.
    EXPECT_FALSE(abc->Overlaps(*twin));
    EXPECT_TRUE(abc->Overlaps(*bc));
    EXPECT_FALSE(abc->Overlaps(empty));
    EXPECT_FALSE(abc->SameDBNamesAs(nullptr));
    EXPECT_FALSE(abc->SameDBNamesAs(bc.get()));

    auto work = TQxObjectList::CreateCopy(*abc);
    work->Subtract(*bc);
    EXPECT_EQ(DBNames(*work), QStringList{QStringLiteral("1")});
    // A fresh copy is needed because Subtract changed the previous one. The source list still has
    // all three rows, so working on a copy leaves it intact.
    work = TQxObjectList::CreateCopy(*abc);
    work->Intersect(*bc);
    EXPECT_EQ(DBNames(*work), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_TRUE(work->SameDBNamesAs(bc.get()));
    // The list is its own argument, so entries disappear from both sides while it works; it must
    // still end up empty.
    work->Subtract(*work);
    EXPECT_TRUE(work->IsEmpty());
}

TEST_F(ObjectList, RemoveByStatusTakesChildChangedWithChanged)
{
    TRow* saved = Row(QStringLiteral("1"), QStringLiteral("a"));
    TRow* self = Row(QStringLiteral("2"), QStringLiteral("b"));
    TRow* child = Row(QStringLiteral("3"), QStringLiteral("c"));
    TRow* fresh = Row(QStringLiteral("4"), QStringLiteral("d"), true);
    self->SetChanged();
    child->SetChildChanged(nullptr);
    auto l = ListOf({saved, self, child, fresh});
    // Asking for self-changed rows also takes the row whose child changed. Passing false leaves
    // the removed rows alive, as the fixture still has to delete them.
    l->Remove(ssSelfChanged, false);
    EXPECT_EQ(DBNames(*l), (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
    l->Remove(ssNew, false);
    EXPECT_EQ(DBNames(*l), QStringList{QStringLiteral("1")});
}

// ---------------------------------------------------------------------------------------------
// Ownership: every object is freed exactly once

TEST(ObjectListOwnership, DeleteFreesExactlyOnceWhetherOrNotTheListOwns)
{
    // The counter is shared by the tests, so it is set to a known start before counting.
    Alive = 0;
    for (bool owns : {false, true}) {
        SCOPED_TRACE(owns);
        auto* l = new TQxObjectList();
        l->SetOwnsObjects(owns);
        auto* a = new TRow(QStringLiteral("1"), QStringLiteral("a"));
        auto* b = new TRow(QStringLiteral("2"), QStringLiteral("b"), true);
        auto* c = new TRow(QStringLiteral("3"), QStringLiteral("c"));
        l->Add(a);
        l->Add(b);
        l->Add(c);
        l->Delete(a);
        EXPECT_EQ(Alive, 2);
        // The argument asks for the removed rows to be freed. A list that does not own its objects
        // needs true, while an owning one frees them even with false, so in both rounds the new
        // row goes and the count drops from 2 to 1.
        l->RemoveNew(!owns);
        EXPECT_EQ(Alive, 1);
        c->SetDeleted();
        l->RemoveDeleted(true); // on an owning list too: never a second free
        EXPECT_EQ(Alive, 0);
        EXPECT_TRUE(l->IsEmpty());
        TQxObjectList::FreeAll(l);
    }
}

TEST(ObjectListOwnership, FreeAllAndFreeObjectsFreeEveryObject)
{
    Alive = 0;
    TQxObject owner(QString(), QStringLiteral("owner"), nullptr, QString(), false);
    auto l = std::make_unique<TQxObjectList>();
    l->Add(new TRow(QStringLiteral("1"), QStringLiteral("a")));
    l->Add(new TRow(QStringLiteral("2"), QStringLiteral("b")));
    l->SetOwner(&owner);
    owner.SetSaved();
    // Frees the rows but keeps the list usable, as the next addition shows, and reports the change
    // to the owner, which was set to saved just before.
    l->FreeObjects();
    EXPECT_EQ(Alive, 0);
    EXPECT_TRUE(owner.IsChildChanged());
    l->Add(new TRow(QStringLiteral("3"), QStringLiteral("c")));
    TQxObjectList::FreeAll(l);
    EXPECT_EQ(l, nullptr);
    EXPECT_EQ(Alive, 0);
    // The pointer is already null after the first call, and a repeated call must be harmless.
    TQxObjectList::FreeAll(l);
}

TEST(ObjectListOwnership, ExtractHandsTheObjectBackAndTellsTheOwner)
{
    TQxObject owner(QString(), QStringLiteral("owner"), nullptr, QString(), false);
    // These rows live on the stack, so the list must never free them. Being declared before the
    // list, they also outlive it.
    TRow a(QStringLiteral("1"), QStringLiteral("a"));
    TRow b(QStringLiteral("2"), QStringLiteral("b"));
    TQxObjectList l;
    l.Add(&a);
    l.Add(&b);
    l.SetOwner(&owner);
    EXPECT_EQ(l.ExtractByDBName(QStringLiteral("2")), &b);
    EXPECT_TRUE(owner.IsChildChanged());
    EXPECT_EQ(l.ExtractByDBName(QStringLiteral("2")), nullptr);
    // Extract searches by the list's key, here the display text, and ignores case, so "[A]" finds
    // "[a]".
    EXPECT_EQ(l.Extract(QStringLiteral("[A]")), &a);
    EXPECT_TRUE(l.IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Saving in one batch

QByteArray Reply(int Code, int ErrIndex, int Calls, const char* Proc = "RowMod")
{
    TJSON set = TJSON::array();
    for (int i = 0; i < Calls; ++i)
        set.push_back({{"data", {{"columns", TJSON::array()}, {"rows", TJSON::array()}}}});
    TJSON result = {{"resultCode", Code}, {"storedProcedure", Proc}};
    if (ErrIndex >= 0)
        result["errorData"] = {{"SpCallListIndex", ErrIndex}};
    return QByteArray::fromStdString(TJSON({{"result", result}, {"resultSet", set}}).dump());
}

class ObjectListSave : public ObjectList {
protected:
    void SetUp() override { SetQxDialogs(&FDialogs); }
    void TearDown() override
    {
        // The dialogs object is a member of the fixture, so the global pointer to it is cleared
        // before the fixture is destroyed.
        SetQxDialogs(nullptr);
        ObjectList::TearDown();
    }

    // new "1", changed "2", saved "3", deleted "4"
    std::unique_ptr<TQxObjectList> Mixed()
    {
        TRow* added = Row(QStringLiteral("1"), QStringLiteral("a"), true);
        TRow* changed = Row(QStringLiteral("2"), QStringLiteral("b"));
        TRow* saved = Row(QStringLiteral("3"), QStringLiteral("c"));
        TRow* deleted = Row(QStringLiteral("4"), QStringLiteral("d"));
        changed->SetChanged();
        deleted->SetDeleted();
        return ListOf({added, changed, saved, deleted});
    }

    // No test hands this connection to a list, yet the requests arrive in its Transport, so it has
    // to exist while a save runs.
    TFakeRestConnection FRest;
    TQxScriptedDialogs FDialogs;
};

TEST_F(ObjectListSave, SaveAllSendsOneCallPerUnsavedObjectAndMarksThemDone)
{
    auto l = Mixed();
    FRest.Transport->QueueReply(Reply(0, -1, 3));
    l->SaveAll(false);
    ASSERT_EQ(FRest.Transport->Requests.size(), 1u);
    EXPECT_EQ(FRest.Transport->Requests[0].Url, QStringLiteral("http://appsrv.test/rest/callSP/v1/batch/agent"));
    const TJSON body = TJSON::parse(FRest.Transport->Requests[0].Body.toStdString());
    ASSERT_EQ(body["spCallList"].size(), 3u);
    // Calls follow list order, and the row's state picks the hook: new adds, changed modifies,
    // deleted deletes. The saved row at 2 sends nothing, so the call at 2 belongs to the row at 3.
    EXPECT_EQ(body["spCallList"][0]["spName"], "RowAdd");
    EXPECT_EQ(body["spCallList"][1]["spName"], "RowMod");
    EXPECT_EQ(body["spCallList"][2]["spName"], "RowDel");
    EXPECT_TRUE(l->Objects(0)->IsSaved());
    EXPECT_TRUE(l->Objects(1)->IsSaved());
    EXPECT_TRUE(l->Objects(3)->IsGone());
}

TEST_F(ObjectListSave, PartialFailureMarksOnlyTheCallsBeforeIt)
{
    auto l = Mixed();
    // Call 0 succeeded and call 1 failed. The added row therefore becomes saved, while the changed
    // and the deleted row keep their state and can be sent again. The failure is shown in one
    // dialog and not thrown.
    FRest.Transport->QueueReply(Reply(3, 1, 1));
    l->SaveAll(false);
    EXPECT_TRUE(l->Objects(0)->IsSaved());
    EXPECT_TRUE(l->Objects(1)->IsSelfChanged());
    EXPECT_TRUE(l->Objects(3)->IsDeleted());
    EXPECT_FALSE(l->Objects(3)->IsGone());
    EXPECT_EQ(FDialogs.Texts().size(), 1);
}

TEST_F(ObjectListSave, TransactedSaveGoesAsOneTransactionAndFailsWhole)
{
    auto l = Mixed();
    FRest.Transport->QueueReply(Reply(3, 1, 1));
    // The same reply has another outcome in a transaction: the error is thrown, and even the row
    // before the failed call stays new, because none of the work counts.
    EXPECT_THROW(l->SaveAll(true), EQxDatabaseException);
    ASSERT_EQ(FRest.Transport->Requests.size(), 1u);
    EXPECT_TRUE(FRest.Transport->Requests[0].Url.contains(QStringLiteral("/transaction/")));
    EXPECT_TRUE(l->Objects(0)->IsNew());
    EXPECT_TRUE(l->Objects(1)->IsSelfChanged());
}

TEST_F(ObjectListSave, ListsSavedIntoOneBatchAreToldInTurn)
{
    TRow* a = Row(QStringLiteral("a"), QStringLiteral("a"), true);
    TRow* b = Row(QStringLiteral("b"), QStringLiteral("b"));
    TRow* c = Row(QStringLiteral("c"), QStringLiteral("c"));
    TRow* d = Row(QStringLiteral("d"), QStringLiteral("d"));
    b->SetChanged();
    c->SetChanged();
    d->SetDeleted();
    // The extra row is already saved and adds no call, so the batch holds a and b at 0 and 1, then
    // c and d at 2 and 3.
    auto first = ListOf({a, b, Row(QStringLiteral("z"), QStringLiteral("z"))});
    auto second = ListOf({c, d});
    TBatchCallList calls(false);
    first->BatchSave(&calls);
    second->BatchSave(&calls);
    ASSERT_EQ(calls.Count(), 4);
    FRest.Transport->QueueReply(Reply(0, -1, 4));
    ASSERT_EQ(calls.Execute(false, QStringLiteral("v1")), 0);

    int index = -1;
    // The index carries the position in the batch from one list to the next. After the first list
    // it is 2, the first call of the second list, and after that 4. Lists must therefore be told
    // in the order in which they were put into the batch; until its turn, c stays changed.
    first->BatchSaveOK(calls, index);
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(a->IsSaved());
    EXPECT_TRUE(b->IsSaved());
    EXPECT_TRUE(c->IsSelfChanged());
    second->BatchSaveOK(calls, index);
    EXPECT_EQ(index, 4);
    EXPECT_TRUE(c->IsSaved());
    EXPECT_TRUE(d->IsGone());
}

TEST_F(ObjectListSave, SaveAll2DBWithoutBatchPassesTheHooksFailureOn)
{
    auto l = ListOf({Row(QStringLiteral("1"), QStringLiteral("a"))});
    l->Objects(0)->SetChanged();
    // TRow overrides only the batch hooks, so saving rows one by one meets a failure. It must
    // reach the caller, and the row must stay changed.
    EXPECT_THROW(l->SaveAll2DB(true), EQxException);
    EXPECT_TRUE(l->Objects(0)->IsSelfChanged());
}

} // namespace

} // namespace QxObjectListTestFile
