// The notifying object list: what the listener hears, and when.
#include "gui/panels/NotifyObjectListU.h"

#include "testsupport/TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace NotifyObjectListTestFile {

namespace {

struct Item : TObject {};

struct Recorder {
    QStringList Heard;
    TObjectList List;
    Item A, B, C;
    Recorder()
    {
        List.OnChange = [this](TObjectList* Sender, TObject* Obj, TListNotification Action) {
            static const char* Names[] = {"added", "extracted", "deleted"};
            const char* Who = Obj == &A ? "A" : Obj == &B ? "B" : Obj == &C ? "C" : "?";
            // The change is done when the listener runs.
            Heard << QStringLiteral("%1 %2 %3").arg(QLatin1String(Names[Action]), QLatin1String(Who)).arg(Sender->Count());
        };
    }
};

} // namespace

TEST(NotifyObjectList, ReportsEveryChangeAfterIt)
{
    Recorder R;
    R.List.Add(&R.A);
    R.List.Add(&R.B);
    R.List.Insert(0, &R.C);
    R.List.Add(nullptr);
    EXPECT_EQ(R.List.Count(), 4) << "a null item is kept";
    R.List.Clear();
    EXPECT_EQ(R.Heard, (QStringList{"added A 1", "added B 2", "added C 3", "deleted B 2", "deleted A 1",
                                     "deleted C 0"}))
        << "no notice for the null item; deletions from the last item to the first";
}

TEST(NotifyObjectList, ReplaceExtractAndRemove)
{
    Recorder R;
    R.List.Add(&R.A);
    R.List.Add(&R.B);
    R.Heard.clear();
    R.List.Put(0, &R.A);
    EXPECT_TRUE(R.Heard.isEmpty()) << "putting the same item says nothing";
    R.List.Put(0, &R.C);
    EXPECT_EQ(R.Heard, (QStringList{"deleted A 2", "added C 2"}));
    R.Heard.clear();
    EXPECT_EQ(R.List.Extract(&R.B), &R.B);
    EXPECT_EQ(R.List.Extract(&R.B), nullptr);
    EXPECT_EQ(R.List.Remove(&R.C), 0);
    EXPECT_EQ(R.Heard, (QStringList{"extracted B 1", "deleted C 0"}));
}

TEST(NotifyObjectList, BadIndexThrows)
{
    TObjectList L;  // without a listener it is a plain list
    Item A;
    L.Add(&A);
    EXPECT_EQ(L.Items(0), &A);
    EXPECT_THROW(L.Items(1), Exception);
    EXPECT_THROW(L.Delete(-1), Exception);
    EXPECT_THROW(L.Put(1, &A), Exception);
    EXPECT_THROW(L.Insert(3, &A), Exception);
    L.Insert(1, &A);
    EXPECT_EQ(L.Count(), 2);
}

} // namespace NotifyObjectListTestFile
