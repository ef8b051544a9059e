// The auto-complete edit as the user meets it: typing into a focused edit, the list's keys, a
// click elsewhere; beeps through a recording player.
#include "gui/typing/AutoCompleteEditU.h"
#include "gui/typing/PopupListBox.h"
#include "QxCommon/StringHistoryU.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/OSAPIU.h"
#include "QxCommon/QxDateTimeU.h"
#include "platform/sound/SoundPlayer.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace AutoCompleteEditTestFile {

namespace {

// Drives a TAutoCompleteEdit in a shown form with key and mouse events and checks its text, its
// drop-down list and its history. The fixture fills a history of ten addresses, installs a
// recording sound player and adds a button to click on. Most tests put a text in through the
// program, which leaves the list closed, and then send a real key, which makes the edit complete
// the entry at the caret. The clock is fixed, so the age of the history entries does not depend on
// the day of the run.
const TDateTime FixedNow = DBDateTimeStrToDateTime(QStringLiteral("20240110 12:00:00"));

struct EditFixture : ::testing::Test {
    QWidget Form;
    TAutoCompleteEdit* Edit = nullptr;
    QPushButton* Other = nullptr;
    TStringHistory History;
    TRecordingSoundPlayer Player;

    // Nine "jo" entries are more than the seven the list offers, while "an" matches one entry
    // alone; the tests below count on both. The wait for the focus is an ASSERT, so a form that
    // never gets it ends the test here.
    void SetUp() override
    {
        SetSoundPlayer(&Player);
        History.SetNowSource([] { return FixedNow; });
        // The use counts fall from 9 for jo0 to 1 for jo8; FixedNow - 1 is one day earlier.
        for (int I = 0; I < 9; ++I)
            History.Add(QStringLiteral("jo%1@x.se").arg(I), nullptr, 9 - I, FixedNow - 1);
        History.Add(QStringLiteral("anna@x.se"), nullptr, 1, FixedNow - 1);
        auto* L = new QVBoxLayout(&Form);
        Edit = new TAutoCompleteEdit(&Form);
        Edit->setAccessibleName(QStringLiteral("To"));
        Other = new QPushButton(QStringLiteral("Other"), &Form);
        L->addWidget(Edit);
        L->addWidget(Other);
        Edit->SetHistory(&History);
        Form.resize(300, 100);
        Form.show();
        Form.activateWindow();
        Edit->setFocus();
        ASSERT_TRUE(ixotest::waitFor([&] { return Edit->hasFocus(); }));
    }
    // The player is a member of the fixture, so its pointer must be withdrawn before the fixture
    // is destroyed.
    void TearDown() override { SetSoundPlayer(nullptr); }

    void Type(const QString& Text, int Caret)
    {
        Edit->SetText(Text);
        Edit->setCursorPosition(Caret);
    }
    QStringList ListTexts() const
    {
        QStringList R;
        for (int I = 0; I < Edit->DropList()->count(); ++I)
            R << Edit->DropList()->item(I)->text();
        return R;
    }
};

TEST_F(EditFixture, TypingInTheSecondEntryOffersSevenForItOnly)
{
    Type(QStringLiteral("a@x.se; j"), 9);
    QTest::keyClicks(Edit, QStringLiteral("o"));
    ASSERT_TRUE(Edit->DroppedDown());
    EXPECT_EQ(Edit->CurrentPart(), QStringLiteral("jo"));
    // Nine history entries start with "jo"; the list stops at seven.
    EXPECT_EQ(Edit->ListLength(), 7);
    for (const QString& S : ListTexts())
        EXPECT_TRUE(S.startsWith(QStringLiteral("jo")));
    const TBoldSplit B = SplitAtOccurrence(ListTexts().front(), Edit->CurrentPart());
    EXPECT_EQ(B.Bold, QStringLiteral("jo"));
    EXPECT_EQ(Edit->DropList()->accessibleName(), QStringLiteral("To")) << "the list takes its owner's name";
    EXPECT_FALSE(Edit->DropList()->hasFocus());
    EXPECT_TRUE(Edit->hasFocus()) << "the edit keeps the focus";
    // Geometry: under the edit, 4 pixels up into it.
    EXPECT_EQ(Edit->DropList()->pos(), Edit->mapToGlobal(QPoint(0, Edit->height() - 4)));

    // A text set by the program never completes.
    Edit->SetDroppedDown(false);
    Edit->SetText(QStringLiteral("jo"));
    EXPECT_FALSE(Edit->DroppedDown());
}

TEST_F(EditFixture, ChoosingReplacesTheCaretsEntryFromRealPositions)
{
    Type(QStringLiteral("a@x.se; b@y.se; c@z.se"), 14);
    EXPECT_EQ(Edit->PartIndex(), 1);
    QTest::keyClick(Edit, Qt::Key_Backspace);
    ASSERT_EQ(Edit->CurrentPart(), QStringLiteral("b@y.s"));
    Edit->AddToList(QStringLiteral("bo@y.se"));
    ASSERT_TRUE(Edit->DroppedDown());
    QTest::keyClick(Edit, Qt::Key_Down);
    // Replacing an entry writes the whole text anew with bare ";" between the parts. The new entry
    // therefore starts at 7, not at 8 as before, and the selection has to follow that.
    EXPECT_EQ(Edit->text(), QStringLiteral("a@x.se;bo@y.se;c@z.se"));
    EXPECT_EQ(Edit->selectedText(), QStringLiteral("bo@y.se"));
    QTest::keyClick(Edit, Qt::Key_Return);
    EXPECT_FALSE(Edit->DroppedDown());
    EXPECT_EQ(Edit->text(), QStringLiteral("a@x.se;bo@y.se;c@z.se")) << "Enter keeps the suggestion";
}

TEST_F(EditFixture, EscapeAndUpBringBackWhatWasTyped)
{
    // Escape is tried from the second row, after two Downs, and Up from the first row, where it
    // leaves the list.
    for (int Key : {int(Qt::Key_Escape), int(Qt::Key_Up)}) {
        Type(QStringLiteral("x; j"), 4);
        QTest::keyClicks(Edit, QStringLiteral("o"));
        ASSERT_TRUE(Edit->DroppedDown());
        QTest::keyClick(Edit, Qt::Key_Down);
        if (Key == Qt::Key_Escape)
            QTest::keyClick(Edit, Qt::Key_Down);
        // Makes sure that a suggestion really replaced the typed text, or the restoring below
        // would prove nothing.
        EXPECT_NE(Edit->text(), QStringLiteral("x; jo"));
        QTest::keyClick(Edit, Qt::Key(Key));
        EXPECT_FALSE(Edit->DroppedDown());
        EXPECT_EQ(Edit->text(), QStringLiteral("x; jo"));
        // 5 is the end of "x; jo", where the caret stood after the typed "o".
        EXPECT_EQ(Edit->cursorPosition(), 5);
    }
    EXPECT_EQ(Player.Beeps, 0);
}

TEST_F(EditFixture, ClickElsewhereClosesAndActs)
{
    Type(QString(), 0);
    QTest::keyClicks(Edit, QStringLiteral("an"));
    ASSERT_TRUE(Edit->DroppedDown());
    int Clicked = 0;
    QObject::connect(Other, &QPushButton::clicked, [&] { ++Clicked; });
    QTest::mouseClick(Other, Qt::LeftButton);
    EXPECT_FALSE(Edit->DroppedDown());
    EXPECT_EQ(Clicked, 1) << "the click reached the button";
}

TEST_F(EditFixture, ClickOnAnItemChoosesIt)
{
    Type(QString(), 0);
    QTest::keyClicks(Edit, QStringLiteral("an"));
    ASSERT_TRUE(Edit->DroppedDown());
    TPopupListBox* L = Edit->DropList();
    // visualItemRect answers in the viewport's coordinates, so the click must go to the viewport
    // and not to the list itself.
    const QRect R = L->visualItemRect(L->item(0));
    QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, R.center());
    EXPECT_FALSE(Edit->DroppedDown());
    EXPECT_EQ(Edit->text(), QStringLiteral("anna@x.se"));
}

TEST_F(EditFixture, DownOnAnEmptyClosedListBeeps)
{
    // No history entry matches "zz", so neither key has a list to open and each beeps once.
    Type(QStringLiteral("zz"), 2);
    QTest::keyClick(Edit, Qt::Key_Down);
    QTest::keyClick(Edit, Qt::Key_Up);
    EXPECT_EQ(Player.Beeps, 2);
    EXPECT_FALSE(Edit->DroppedDown());
}

TEST_F(EditFixture, AddToListLimitsAndIgnoresCase)
{
    QStringList Many;
    for (int I = 0; I < 20; ++I)
        Many << QStringLiteral("p%1@x.se").arg(I);
    Edit->AddToList(Many);
    EXPECT_EQ(Edit->ListLength(), 14) << "a first batch to a hidden list stops at 14 too";
    Edit->SetDroppedDown(false);
    // The 14 earlier rows no longer count once the list was closed; the two spellings of one
    // address then make a single row.
    Edit->AddToList(QStringLiteral("A@x.se"));
    Edit->AddToList(QStringLiteral("a@X.se"));
    EXPECT_EQ(Edit->ListLength(), 1);
}

TEST_F(EditFixture, LookupAfterThePause)
{
    QStringList Asked;
    int Cancelled = 0;
    Edit->UseExternalSource([&](QObject*, const QString& T) { Asked << T; }, [&] { ++Cancelled; }, 10);
    Type(QStringLiteral("a; "), 3);
    QTest::keyClicks(Edit, QStringLiteral("zq"));
    ASSERT_TRUE(ixotest::waitFor([&] { return !Asked.isEmpty(); }));
    // The two keys lead to one question, and it holds the caret's entry without the "a; " before
    // it.
    EXPECT_EQ(Asked, QStringList{QStringLiteral("zq")});
    Edit->AddToList(QStringList{QStringLiteral("Zq <zq@x.se>")});
    EXPECT_TRUE(Edit->DroppedDown());
    QTest::keyClick(Edit, Qt::Key_Escape);
    EXPECT_GE(Cancelled, 1);
    // The callbacks refer to locals of this test while the edit lives on until the fixture goes,
    // so empty ones replace them first.
    Edit->UseExternalSource({}, {}, 10);
}

TEST_F(EditFixture, SnapshotAddsEachEntry)
{
    TStringHistory H;
    H.SetNowSource([] { return FixedNow; });
    H.Add(QStringLiteral("anna@x.se"), nullptr, 1, FixedNow - 1);
    Edit->SetHistory(&H);
    // The empty entry after the last ";" is not stored: the history keeps one item, whose count
    // goes from 1 to 2.
    Edit->SetText(QStringLiteral("anna@x.se; "));
    Edit->Snapshot();
    ASSERT_EQ(H.Count(), 1);
    EXPECT_EQ(H.GetItem(0)->FCount, 2);
    // A ";" inside quotes does not split, so this text has two entries and the history grows to
    // two items, not three.
    Edit->SetText(QStringLiteral("anna@x.se; \"Lind; Bo\" <bo@y.se>"));
    Edit->Snapshot();
    ASSERT_EQ(H.Count(), 2);
    EXPECT_EQ(H.GetItemText(1), QStringLiteral("\"Lind; Bo\" <bo@y.se>"));
}

TEST_F(EditFixture, WithoutSeparatorTheWholeText)
{
    Edit->SetText(QStringLiteral("a;b"));
    // A null separator turns the splitting off. Parts(0) then gives the whole text although
    // PartCount is 0, so a loop up to PartCount would miss it.
    Edit->SetPartSeparator(QChar());
    EXPECT_FALSE(Edit->Segmented());
    EXPECT_EQ(Edit->Parts(0), QStringLiteral("a;b"));
    EXPECT_EQ(Edit->Parts(1), QString());
    EXPECT_EQ(Edit->PartCount(), 0);
    Edit->SetPartSeparator(u',');
    Edit->SetText(QStringLiteral("a, b"));
    EXPECT_EQ(Edit->PartCount(), 2);
    EXPECT_EQ(Edit->PartSeparator(), QChar(u','));
}

} // namespace

} // namespace AutoCompleteEditTestFile
