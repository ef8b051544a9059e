// The finder's smart box: entries ranked by match and recency with pinned favourites, its keys,
// its stored form, offscreen with a fixed clock.
#include "gui/typing/BoxEntryList.h"
#include "gui/typing/PopupListBox.h"
#include "gui/typing/SmartBoxFrame.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/QxDateTimeU.h"
#include "testsupport/TestSupport.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTestAccessibility>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Puts a TSmartBoxFrm into a shown window, fills it through AddItem or Assign, and checks ranking,
// keys, list, stored form and accessibility events. Ages are given as days before FixedNow, and
// the box's clock is set to the same moment, so the ranking by recency comes out the same on each
// run. The fixture's OnKeyDown handler collects in KeysSeen the keys that the box lets out, and
// Texts() gives the entries in their present order. Setup waits until the inner edit has the
// focus, since the typing tests start from there.
const TDateTime FixedNow = DBDateTimeStrToDateTime(QStringLiteral("20240110 12:00:00"));

struct SmartBoxFixture : ::testing::Test {
    QWidget Form;
    TSmartBoxFrm* Box = nullptr;
    QPushButton* Other = nullptr;
    QStringList KeysSeen;

    void SetUp() override
    {
        auto* L = new QVBoxLayout(&Form);
        Box = new TSmartBoxFrm(&Form);
        Other = new QPushButton(QStringLiteral("x"), &Form);
        L->addWidget(Box);
        L->addWidget(Other);
        Box->SetNowSource([] { return FixedNow; });
        // QTest sends Shift and Ctrl as key presses of their own before the key they belong to;
        // they are left out, so that KeysSeen holds just the keys a test names.
        Box->OnKeyDown = [this](QObject*, QKeyEvent* E) {
            if (E->key() != Qt::Key_Shift && E->key() != Qt::Key_Control)
                KeysSeen << QKeySequence(E->key() | E->modifiers()).toString();
        };
        Form.show();
        Form.activateWindow();
        Box->Edit()->setFocus();
        ASSERT_TRUE(ixotest::waitFor([&] { return Box->Edit()->hasFocus(); }));
    }
    // Entries change places as they are used, so the tests look up an index here right before they
    // need it.
    QStringList Texts() const
    {
        QStringList R;
        for (int I = 0; I < Box->Count(); ++I)
            R << Box->Items(I)->FText;
        return R;
    }
};

TEST_F(SmartBoxFixture, AddItemResults)
{
    Box->AddItem(QStringLiteral("fav 1"), true, 1, FixedNow - 50, -1, QString(), true);
    Box->AddItem(QStringLiteral("fav 2"), true, 1, FixedNow - 60, -1, QString(), true);
    // AddItem answers 1 for a new entry, 2 for a new one that pushed an old one out, and 0 for one
    // that was already there.
    for (int I = 0; I < 10; ++I)
        EXPECT_EQ(Box->AddItem(QStringLiteral("e%1").arg(I), false, 1, FixedNow - 20 + I, -1, QString(), true), 1);
    // Ten entries that are not pinned are the limit, and the two favourites come on top: 12 in
    // all. The eleventh pushes out e0, the one used longest ago, though both favourites are older
    // still.
    EXPECT_EQ(Box->AddItem(QStringLiteral("e10"), false, 1, FixedNow, -1, QString(), true), 2);
    EXPECT_EQ(Box->Count(), 12);
    EXPECT_FALSE(Texts().contains(QStringLiteral("e0")));
    EXPECT_TRUE(Texts().contains(QStringLiteral("fav 1")) && Texts().contains(QStringLiteral("fav 2")));

    // The pointer is kept over the following calls: a known entry is updated in place, not
    // replaced.
    TSmartBoxItem* E5 = Box->Items(Texts().indexOf(QStringLiteral("e5")));
    const int Freq = E5->FFreq;
    // "E5" is found as "e5" because case does not count. The 5 passed as frequency is not added: a
    // known entry goes up by one.
    EXPECT_EQ(Box->AddItem(QStringLiteral("E5"), false, 5, FixedNow, -1, QStringLiteral("d"), true), 0);
    EXPECT_EQ(E5->FFreq, Freq + 1);
    EXPECT_EQ(E5->FData, QStringLiteral("d"));
    EXPECT_DOUBLE_EQ(E5->FUsed, FixedNow);
    EXPECT_EQ(Box->AddItem(QStringLiteral("e5"), false, 0, InvalidDateTime, -1, QString(), true), 0);
    EXPECT_EQ(E5->FFreq, Freq + 1) << "AFreq 0 keeps the count";
    EXPECT_EQ(E5->FText, QStringLiteral("e5"));
}

TEST_F(SmartBoxFixture, WordStartRanksFirstAndEscapeRestores)
{
    // Both entries have the same count and date, so the place of the match alone decides: "anna"
    // starts a word in "Lind anna" and stands inside one in "Xanna".
    Box->AddItem(QStringLiteral("Xanna inside"), false, 1, FixedNow - 1, -1, QString(), true);
    Box->AddItem(QStringLiteral("Lind anna"), false, 1, FixedNow - 1, -1, QString(), true);
    QTest::keyClicks(Box->Edit(), QStringLiteral("anna"));
    ASSERT_TRUE(Box->DroppedDown());
    EXPECT_EQ(Box->List()->item(0)->text(), QStringLiteral("Lind anna"));
    QTest::keyClick(Box->Edit(), Qt::Key_Down);
    EXPECT_EQ(Box->Text(), QStringLiteral("Lind anna"));
    QTest::keyClick(Box->Edit(), Qt::Key_Escape);
    EXPECT_FALSE(Box->DroppedDown());
    // Down had put the entry into the edit; Escape brings back the typed text as well as closing
    // the list.
    EXPECT_EQ(Box->Text(), QStringLiteral("anna"));
    EXPECT_EQ(KeysSeen, (QStringList{"N", "N"})) << "A, Down and Escape stay in the box";
}

TEST_F(SmartBoxFixture, KeysAndPinning)
{
    Box->AddItem(QStringLiteral("Anna"), false, 1, FixedNow - 1, -1, QString(), true);
    Box->SetText(QStringLiteral("Anna"));
    // Shift+Enter turns the pin of the entry named by the text on and then off again. It stays in
    // the box, while the plain Return at the end comes through to OnKeyDown.
    QTest::keyClick(Box->Edit(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(Box->Items(0)->FPinned);
    QTest::keyClick(Box->Edit(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_FALSE(Box->Items(0)->FPinned);

    Box->SetText(QString());
    QTest::keyClick(Box->Edit(), Qt::Key_A);
    EXPECT_EQ(Box->Text(), QStringLiteral("a")) << "a still types";
    QTest::keyClick(Box->Edit(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Box->Edit()->selectedText(), QStringLiteral("a"));
    // The "a" is selected at this point, so a "-" that got through would replace it; the main key
    // and the keypad's are both tried.
    QTest::keyClick(Box->Edit(), Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(Box->Edit(), Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(Box->Text(), QStringLiteral("a"));
    QTest::keyClick(Box->Edit(), Qt::Key_F5);
    QTest::keyClick(Box->Edit(), Qt::Key_Return);
    EXPECT_EQ(KeysSeen, (QStringList{"F5", "Return"})) << "A and Ctrl+- never reach OnKeyDown";
}

TEST_F(SmartBoxFixture, FocusLossClosesAfterTheMove)
{
    Box->AddItem(QStringLiteral("Anna"), false, 1, FixedNow - 1, -1, QString(), true);
    QTest::keyClicks(Box->Edit(), QStringLiteral("an"));
    ASSERT_TRUE(Box->DroppedDown());
    Other->setFocus();
    // The list does not close within the focus change itself but a little later, hence the wait.
    ASSERT_TRUE(ixotest::waitFor([&] { return !Box->DroppedDown(); }));
    EXPECT_TRUE(Other->hasFocus());
}

TEST_F(SmartBoxFixture, StoredFormAndLimits)
{
    // The text holds the four characters that the stored form has to escape, and the data holds a
    // bare ";".
    Box->AddItem(QStringLiteral("a;b,c\"d\\"), true, 3, DBDateTimeStrToDateTime(QStringLiteral("20240105 10:00:00")), 2,
                 QStringLiteral("T:12;34"), false);
    const QStringList Stored = Box->AssignTo();
    // The fields are text, "!" for pinned, count, time, data, icon and the analyse flag. Special
    // characters are escaped in the text but not in the data, so the data is what lies between the
    // first four fields and the last two.
    EXPECT_EQ(Stored, QStringList{QStringLiteral("a\\;b\\,c\\\"d\\\\;!;3;20240105 10:00:00;T:12;34;2;false")});
    TSmartBoxFrm Other;
    // The clock matters on reading too, as an unreadable time is replaced by the present one.
    Other.SetNowSource([] { return FixedNow; });
    Other.Assign(Stored);
    ASSERT_EQ(Other.Count(), 1);
    EXPECT_EQ(Other.Items(0)->FText, QStringLiteral("a;b,c\"d\\"));
    EXPECT_EQ(Other.Items(0)->FData, QStringLiteral("T:12;34")) << "data with \";\" stays whole";
    EXPECT_EQ(Other.Items(0)->FIcon, 2);
    EXPECT_FALSE(Other.Items(0)->FAnalyseNumber);
    EXPECT_EQ(Other.AssignTo(), Stored);
    // A record with bad fields is still taken, with a default for each: count "x" becomes 0, the
    // time now, icon "y" -1, and "maybe" true.
    Other.Assign({QStringLiteral("M:1;;x;bad time;M:1;y;maybe")});
    ASSERT_EQ(Other.Count(), 1);
    EXPECT_EQ(Other.Items(0)->FFreq, 0);
    EXPECT_DOUBLE_EQ(Other.Items(0)->FUsed, FixedNow);
    EXPECT_EQ(Other.Items(0)->FIcon, -1);
    EXPECT_TRUE(Other.Items(0)->FAnalyseNumber);

    Box->SetMaxItemLength(50);
    Box->SetText(QStringLiteral("a,b,c and some more words here"));
    EXPECT_EQ(Box->Edit()->maxLength(), 18);
    // With a limit of 0 the answer is 0 even for a text of 99 characters.
    Box->SetMaxItemLength(0);
    EXPECT_EQ(Box->MaxLengthFor(QString(99, u'x')), 0);
}

TEST_F(SmartBoxFixture, NamesAndValuesOfTheListStrings)
{
    // The dates fall by a day from entry to entry, which fixes the rows 0, 1 and 2 used below.
    Box->AddItem(QStringLiteral("phone=08-123"), false, 1, FixedNow - 1, -1, QString(), true);
    Box->AddItem(QStringLiteral("Mail=anna@x.se=b"), false, 1, FixedNow - 2, -1, QString(), true);
    Box->AddItem(QStringLiteral("plain"), false, 1, FixedNow - 3, -1, QString(), true);
    ASSERT_EQ(Box->List()->count(), 3);
    ASSERT_EQ(Box->List()->item(1)->text(), QStringLiteral("Mail=anna@x.se=b"));
    EXPECT_EQ(Box->Names(0), QStringLiteral("phone"));
    EXPECT_EQ(Box->GetName(1), QStringLiteral("Mail"));
    EXPECT_EQ(Box->Names(2), QString()) << "no separator, no name";
    // The first "=" divides name and value, so a later one belongs to the value.
    EXPECT_EQ(Box->Values(QStringLiteral("mail")), QStringLiteral("anna@x.se=b")) << "names compare without case";
    EXPECT_EQ(Box->GetValue(QStringLiteral("fax")), QString());
    EXPECT_EQ(Box->ValueFromIndex(0), QStringLiteral("08-123"));
    EXPECT_EQ(Box->ValueFromIndex(2), QString());
    // With three rows the valid indexes end at 2. A row without a name gives an empty string, but
    // an index past the end throws.
    EXPECT_THROW(Box->Names(3), EStringListError);
}

TEST_F(SmartBoxFixture, FocusedInsideTheFrameOnly)
{
    // The focus is on the inner edit, not on the frame, and still counts as the box's own.
    EXPECT_TRUE(Box->Focused());
    Other->setFocus();
    ASSERT_TRUE(ixotest::waitFor([&] { return Other->hasFocus(); }));
    EXPECT_FALSE(Box->Focused());
    // Setting the focus on the frame passes it on to the edit.
    Box->SetFocus();
    ASSERT_TRUE(ixotest::waitFor([&] { return Box->Edit()->hasFocus(); }));
    EXPECT_TRUE(Box->Focused());
}

TEST_F(SmartBoxFixture, OpenListFollowsMovesAndResizes)
{
    auto* Free = new TSmartBoxFrm(&Form); // placed by hand, outside the layout
    Free->SetNowSource([] { return FixedNow; });
    Free->setGeometry(10, 100, 200, 22);
    Free->show();
    Free->AddItem(QStringLiteral("Anna"), false, 1, FixedNow - 1, -1, QString(), true);
    Free->SetFocus();
    ASSERT_TRUE(ixotest::waitFor([&] { return Free->Edit()->hasFocus(); }));
    QTest::keyClicks(Free->Edit(), QStringLiteral("an"));
    ASSERT_TRUE(Free->DroppedDown());
    // The list is a window of its own, so its place is compared in screen coordinates: below the
    // edit, 4 pixels up into it.
    const auto Under = [&] {
        return Free->List()->pos() == Free->Edit()->mapToGlobal(QPoint(0, Free->Edit()->height() - 4));
    };
    EXPECT_TRUE(Under());
    Free->setGeometry(30, 140, 300, 22);
    // The box grows from 200 to 300 wide; more than 250 for the edit shows that the new size has
    // reached it before the list is looked at.
    ASSERT_TRUE(ixotest::waitFor([&] { return Free->Edit()->width() > 250; }));
    ASSERT_TRUE(Free->DroppedDown()) << "moving the box keeps the list open";
    EXPECT_TRUE(Under());
    EXPECT_GE(Free->List()->width(), Free->Edit()->width());
}

TEST_F(SmartBoxFixture, SetItemIndexRanksByRecencyAndShowsTheEntry)
{
    Box->AddItem(QStringLiteral("old"), false, 1, FixedNow - 5, -1, QString(), true);
    Box->AddItem(QStringLiteral("new"), false, 1, FixedNow - 1, -1, QString(), true);
    Box->AddItem(QStringLiteral("mid"), true, 1, FixedNow - 3, -1, QString(), true);
    QStringList Changes;
    // Notes one "text/entry" pair for each change event, with "-" when no entry goes with the
    // text.
    Box->OnChange = [&](QObject*, TSmartBoxItem* It, const QString& T, bool&) {
        Changes << T + u'/' + (It ? It->FText : QStringLiteral("-"));
    };
    // The index is valid for the order before the call. SetItemIndex then ranks by date alone, so
    // the pinned "mid", three days old, lands between "new" and "old" at index 1.
    const int Mid = Texts().indexOf(QStringLiteral("mid"));
    Box->SetItemIndex(Mid);
    EXPECT_EQ(Texts(), (QStringList{"new", "mid", "old"}));
    EXPECT_EQ(Box->Text(), QStringLiteral("mid"));
    EXPECT_EQ(Box->ItemIndex(), 1);
    EXPECT_EQ(Box->List()->SelectedRow(), 1);
    EXPECT_EQ(Box->List()->count(), 3) << "all entries listed";
    EXPECT_EQ(Changes, QStringList{"mid/mid"}) << "the text is put once, without a second change run";
    EXPECT_TRUE(Box->FavouriteButton()->isChecked());
    Box->SetItemIndex(7);
    Box->SetItemIndex(-1);
    EXPECT_EQ(Box->Text(), QStringLiteral("mid")) << "out of range changes nothing";
}

// Counts the pixels of the favourite picture's outline colour in a part of an image.
int StarPixels(const QImage& Img, const QRect& R)
{
    int N = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence "<=".
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X) {
            const QColor C = Img.pixelColor(X, Y);
            // Gold has high red, medium green and low blue; a white background fails on the blue
            // and dark text on the red.
            if (C.red() > 200 && C.green() > 120 && C.blue() < 110)
                ++N;
        }
    return N;
}

TEST_F(SmartBoxFixture, PinnedEntriesShowTheFavouritePicture)
{
    const QImage Pic = boxentry::FavouritePicture(16).toImage();
    EXPECT_GT(StarPixels(Pic, Pic.rect()), 30) << "a gold star of our own";
    EXPECT_EQ(Pic.pixelColor(0, 0).alpha(), 0) << "transparent around it";

    Box->AddItem(QStringLiteral("Pinned"), true, 1, FixedNow - 1, -1, QString(), true);
    Box->AddItem(QStringLiteral("Plain"), false, 1, FixedNow - 2, -1, QString(), true);
    // Down on the closed box opens the list.
    QTest::keyClick(Box->Edit(), Qt::Key_Down);
    ASSERT_TRUE(Box->DroppedDown());
    TPopupListBox* L = Box->List();
    // Lays the rows out now, so that visualItemRect and the picture taken below agree.
    L->doItemsLayout();
    const QImage Img = L->viewport()->grab().toImage();
    const QFontMetrics Fm(L->font());
    for (int R = 0; R < 2; ++R) {
        const QRect Row = L->visualItemRect(L->item(R));
        // Right after the text.
        const int X = Row.left() + 2 + Fm.horizontalAdvance(L->item(R)->text()) + 2;
        // Looks only at the 16 pixels after the text, where the picture belongs; "Plain" must have
        // nothing there.
        const int Stars = StarPixels(Img, QRect(X, Row.top(), 16, Row.height()));
        if (L->item(R)->text() == QStringLiteral("Pinned"))
            EXPECT_GT(Stars, 20);
        else
            EXPECT_EQ(Stars, 0);
    }
    EXPECT_FALSE(Box->FavouriteButton()->icon().isNull()) << "the button shows the same picture";
}

TEST_F(SmartBoxFixture, KeyMovesRaiseAccessibleFocusOnTheItem)
{
    Box->AddItem(QStringLiteral("Anna"), false, 1, FixedNow - 1, -1, QString(), true);
    Box->AddItem(QStringLiteral("Bo"), false, 1, FixedNow - 2, -1, QString(), true);
    Box->Edit()->setAccessibleName(QStringLiteral("Search"));
    Box->setAccessibleName(QStringLiteral("Search"));
    // From here on Qt's accessibility events are recorded, so each way out of the test has to call
    // cleanup.
    QTestAccessibility::initialize();
    // Events flow only with a screen reader's bridge on (AT-SPI under X, see CMakeLists.txt);
    // the offscreen platform has none.
    const bool Bridge = qEnvironmentVariableIsSet("IXO_REQUIRE_ACCESSIBILITY");
    if (Bridge)
        ixotest::waitFor([] { return QAccessible::isActive(); }); // the bridge connects to its bus first
    // Without a bridge the test is skipped, unless the environment variable demands one; then its
    // absence is a failure, so that a run set up for it cannot pass unnoticed.
    if (!QAccessible::isActive()) {
        QTestAccessibility::cleanup();
        if (Bridge)
            FAIL() << "no accessibility bridge";
        GTEST_SKIP() << "no accessibility bridge on this platform";
    }
    // Drops what the setup and the naming caused, so that the key moves alone are counted.
    QTestAccessibility::clearEvents();
    QTest::keyClick(Box->Edit(), Qt::Key_Down);
    ASSERT_TRUE(Box->DroppedDown());
    // The first Down merely opened the list. These two go to rows 0 and 1, and so give the two
    // focus events expected.
    QTest::keyClick(Box->Edit(), Qt::Key_Down);
    QTest::keyClick(Box->Edit(), Qt::Key_Down);
    QList<int> Children;
    // The events are read before cleanup, and those of other kinds or other objects are passed
    // over.
    for (QAccessibleEvent* E : QTestAccessibility::events())
        if (E->type() == QAccessible::Focus && E->object() == Box->List())
            Children << E->child();
    QTestAccessibility::cleanup();
    EXPECT_EQ(Children, (QList<int>{0, 1})) << "one focus event per move, for the item moved to";
    EXPECT_TRUE(Box->Edit()->hasFocus()) << "the focus itself stays in the edit";
    EXPECT_EQ(Box->List()->accessibleName(), QStringLiteral("Search")) << "the open list takes its owner's name";
}

} // namespace
