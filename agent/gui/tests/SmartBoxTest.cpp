// The finder's smart box: entries ranked by match and recency with pinned favourites, its keys,
// its stored form, offscreen with a fixed clock.
#include "agent/gui/PopupListBox.h"
#include "agent/gui/SmartBoxFrame.h"

#include "QxCommon/QxDateTimeU.h"
#include "testsupport/TestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// TDateTime counts in days, so FixedNow - 50 means fifty days ago.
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
        // The fixed clock lets the tests compare the time of use exactly and keeps the ranking by
        // recency the same on any day.
        Box->SetNowSource([] { return FixedNow; });
        Box->OnKeyDown = [this](QObject*, QKeyEvent* E) {
            // QTest sends Shift and Ctrl as key presses of their own when a click has modifiers;
            // left in, they would show up in KeysSeen beside the keys under test.
            if (E->key() != Qt::Key_Shift && E->key() != Qt::Key_Control)
                KeysSeen << QKeySequence(E->key() | E->modifiers()).toString();
        };
        Form.show();
        Form.activateWindow();
        Box->Edit()->setFocus();
        ASSERT_TRUE(ixotest::waitFor([&] { return Box->Edit()->hasFocus(); }));
    }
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
    // e0 to e9 get times from 20 to 11 days ago, so e0 is the oldest ordinary entry. The result 1
    // means that the entry was added without displacing another.
    for (int I = 0; I < 10; ++I)
        EXPECT_EQ(Box->AddItem(QStringLiteral("e%1").arg(I), false, 1, FixedNow - 20 + I, -1, QString(), true), 1);
    // The eleventh ordinary entry pushes out e0, which the result 2 reports. The favourites are
    // older, at 50 and 60 days, but do not count towards the ten, so 12 entries remain.
    EXPECT_EQ(Box->AddItem(QStringLiteral("e10"), false, 1, FixedNow, -1, QString(), true), 2);
    EXPECT_EQ(Box->Count(), 12);
    EXPECT_FALSE(Texts().contains(QStringLiteral("e0")));
    EXPECT_TRUE(Texts().contains(QStringLiteral("fav 1")) && Texts().contains(QStringLiteral("fav 2")));

    TSmartBoxItem* E5 = Box->Items(Texts().indexOf(QStringLiteral("e5")));
    const int Freq = E5->FFreq;
    // The text is matched without regard to case, so "E5" updates the entry e5 and the result is
    // 0. The count goes up by one although 5 was passed.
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
    // Both entries have the same count and time, so the place of the match decides: "anna" starts
    // a word in "Lind anna" but lies inside "Xanna".
    Box->AddItem(QStringLiteral("Xanna inside"), false, 1, FixedNow - 1, -1, QString(), true);
    Box->AddItem(QStringLiteral("Lind anna"), false, 1, FixedNow - 1, -1, QString(), true);
    QTest::keyClicks(Box->Edit(), QStringLiteral("anna"));
    ASSERT_TRUE(Box->DroppedDown());
    EXPECT_EQ(Box->List()->item(0)->text(), QStringLiteral("Lind anna"));
    // Down copies the selected entry into the edit while the box remembers what was typed, which
    // Escape then brings back.
    QTest::keyClick(Box->Edit(), Qt::Key_Down);
    EXPECT_EQ(Box->Text(), QStringLiteral("Lind anna"));
    QTest::keyClick(Box->Edit(), Qt::Key_Escape);
    EXPECT_FALSE(Box->DroppedDown());
    EXPECT_EQ(Box->Text(), QStringLiteral("anna"));
    // Typing "anna" sends A, N, N, A; the box keeps A for itself, so just the two Ns reach the
    // handler.
    EXPECT_EQ(KeysSeen, (QStringList{"N", "N"})) << "A, Down and Escape stay in the box";
}

TEST_F(SmartBoxFixture, KeysAndPinning)
{
    Box->AddItem(QStringLiteral("Anna"), false, 1, FixedNow - 1, -1, QString(), true);
    Box->SetText(QStringLiteral("Anna"));
    // Shift+Return toggles the pin of the entry whose text is in the edit, so a second press takes
    // it off again. Neither press may reach OnKeyDown.
    QTest::keyClick(Box->Edit(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(Box->Items(0)->FPinned);
    QTest::keyClick(Box->Edit(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_FALSE(Box->Items(0)->FPinned);

    Box->SetText(QString());
    QTest::keyClick(Box->Edit(), Qt::Key_A);
    EXPECT_EQ(Box->Text(), QStringLiteral("a")) << "a still types";
    QTest::keyClick(Box->Edit(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Box->Edit()->selectedText(), QStringLiteral("a"));
    QTest::keyClick(Box->Edit(), Qt::Key_Minus, Qt::ControlModifier);
    // The numeric pad's minus carries an extra modifier, so it is tried apart from the one on the
    // main keys.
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
    // The list closes after the focus has moved, not during the move, hence the wait. Closing it
    // must not pull the focus back from the button.
    ASSERT_TRUE(ixotest::waitFor([&] { return !Box->DroppedDown(); }));
    EXPECT_TRUE(Other->hasFocus());
}

TEST_F(SmartBoxFixture, StoredFormAndLimits)
{
    Box->AddItem(QStringLiteral("a;b,c\"d\\"), true, 3, DBDateTimeStrToDateTime(QStringLiteral("20240105 10:00:00")), 2,
                 QStringLiteral("T:12;34"), false);
    const QStringList Stored = Box->AssignTo();
    // The fields are text, "!" for a pinned entry, count, time, data, icon and the analyse flag.
    // Separators are escaped in the text but not in the data, so the data is whatever lies between
    // the first four fields and the last two: here "T:12;34" before "2" and "false".
    EXPECT_EQ(Stored, QStringList{QStringLiteral("a\\;b\\,c\\\"d\\\\;!;3;20240105 10:00:00;T:12;34;2;false")});
    // This box hides the fixture's button of the same name and needs a clock of its own.
    TSmartBoxFrm Other;
    Other.SetNowSource([] { return FixedNow; });
    Other.Assign(Stored);
    ASSERT_EQ(Other.Count(), 1);
    EXPECT_EQ(Other.Items(0)->FText, QStringLiteral("a;b,c\"d\\"));
    EXPECT_EQ(Other.Items(0)->FData, QStringLiteral("T:12;34")) << "data with \";\" stays whole";
    EXPECT_EQ(Other.Items(0)->FIcon, 2);
    EXPECT_FALSE(Other.Items(0)->FAnalyseNumber);
    EXPECT_EQ(Other.AssignTo(), Stored);
    // Unreadable fields fall back one by one and the entry is kept: count "x" becomes 0, the bad
    // time becomes now, icon "y" becomes -1 and "maybe" becomes true. Assign replaces the earlier
    // entry, so the count stays at 1.
    Other.Assign({QStringLiteral("M:1;;x;bad time;M:1;y;maybe")});
    ASSERT_EQ(Other.Count(), 1);
    EXPECT_EQ(Other.Items(0)->FFreq, 0);
    EXPECT_DOUBLE_EQ(Other.Items(0)->FUsed, FixedNow);
    EXPECT_EQ(Other.Items(0)->FIcon, -1);
    EXPECT_TRUE(Other.Items(0)->FAnalyseNumber);

    Box->SetMaxItemLength(50);
    Box->SetText(QStringLiteral("a,b,c and some more words here"));
    EXPECT_EQ(Box->Edit()->maxLength(), 18);
    Box->SetMaxItemLength(0);
    // With an item length of 0 the result stays at 0 for a text of 99 characters and does not go
    // negative.
    EXPECT_EQ(Box->MaxLengthFor(QString(99, u'x')), 0);
}

} // namespace
