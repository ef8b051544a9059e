// The speed box: telephone numbers in typed texts, the entries' ranking, limits and stored form,
// and the box as the call dialog meets it (colour, pinning, typing digits of a number).
#include "gui/typing/PopupListBox.h"
#include "gui/typing/SpeedBoxFrame.h"

#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/gui/QxColorsU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"
#include "testsupport/TestSupport.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace SpeedBoxTestFile {

namespace {

// Each box in these tests gets this fixed moment as its clock through SetNowSource, so ages and
// default times come out the same on every run. A TDateTime counts in days: FixedNow - 10 lies ten
// days back.
const TDateTime FixedNow = DBDateTimeStrToDateTime(QStringLiteral("20240110 12:00:00"));

// Text is what goes in, Number and NamePart are the two parts expected back. Name becomes part of
// the test's name, so it must be unique in the list and made of letters, digits and underscores.
struct SplitCase {
    const char* Name;
    const char* Text;
    const char* Number;
    const char* NamePart;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SplitCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SplitCase& C, std::ostream* Os) { *Os << C.Name; }

class SpeedBoxSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SpeedBoxSplit, NameAndNumber)
{
    QString Name, Number;
    SplitNameAndNumber(QString::fromUtf8(GetParam().Text), Name, Number);
    EXPECT_EQ(Number, QString::fromUtf8(GetParam().Number));
    EXPECT_EQ(Name, QString::fromUtf8(GetParam().NamePart));
}

// The two parts may come in either order, and the blank between them belongs to neither. A leading
// "=" stays in the number. "+0812 Bo" pins down a special case: a zero right after the plus ends
// the number there, which leaves "+" as the number and "0812 Bo" as the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedBoxSplit,
    ::testing::Values(SplitCase{"NumberThenName", "08-123 45 67 Anna Lind", "08-123 45 67", "Anna Lind"},
                      SplitCase{"NameThenNumber", "Anna Lind 08-123 45 67", "08-123 45 67", "Anna Lind"},
                      SplitCase{"NumberThenOneName", "08-123 45 67 Anna", "08-123 45 67", "Anna"},
                      SplitCase{"OneNameThenNumber", "Anna 08-123 45 67", "08-123 45 67", "Anna"},
                      SplitCase{"EqualsAllNumber", "=0812345", "=0812345", ""},
                      SplitCase{"NameOnly", "Anna", "", "Anna"},
                      SplitCase{"Empty", "", "", ""},
                      SplitCase{"Country", "+46 8 123 45 Bo", "+46 8 123 45", "Bo"},
                      SplitCase{"PlusThenZeroStops", "+0812 Bo", "+", "0812 Bo"},
                      SplitCase{"Brackets", "(08) 123 Bo", "(08) 123", "Bo"},
                      SplitCase{"NameThenCountry", "Bo +46 8 123", "+46 8 123", "Bo"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Pos counts from 1, and Len counts the characters of Number that the match covers, separators
// included. Pos 0 with Len 0 means no match.
struct DigitsCase {
    const char* Name;
    const char* Digits;
    const char* Number;
    int Pos;
    int Len;
};
void PrintTo(const DigitsCase& C, std::ostream* Os) { *Os << C.Name; }

class SpeedBoxDigits : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(SpeedBoxDigits, FoundSpan)
{
    // Starting from -1 shows that the function sets Len itself, also when it finds nothing and 0
    // is expected.
    int Len = -1;
    EXPECT_EQ(FindDigitsInNumber(QString::fromLatin1(GetParam().Digits), QString::fromLatin1(GetParam().Number), Len),
              GetParam().Pos);
    EXPECT_EQ(Len, GetParam().Len);
}

// In "(08) 123" the digits 0812 begin at the second character and cover "08) 12", which makes 2
// and 6. Dashes, blanks and brackets may stand between the digits, but a letter breaks the match,
// and a single digit is not searched for at all.
INSTANTIATE_TEST_SUITE_P(Cases, SpeedBoxDigits,
                         ::testing::Values(DigitsCase{"Dashes", "0812", "08-12 34", 1, 5},
                                           DigitsCase{"Blanks", "0812", "08 123", 1, 5},
                                           DigitsCase{"Brackets", "0812", "(08) 123", 2, 6},
                                           DigitsCase{"Inside", "234", "1-2-3-4", 3, 5},
                                           DigitsCase{"Absent", "99", "08 123", 0, 0},
                                           DigitsCase{"OtherCharBetween", "12", "1x2", 0, 0},
                                           DigitsCase{"OneDigitOnly", "1", "123", 0, 0}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// GoogleTest builds a new fixture for each test, so no entries carry over from one test to the
// next. The clock is set before the test body adds its first entry.
struct SpeedBoxFixture : ::testing::Test {
    TSpeedBoxFrm Box;
    void SetUp() override { Box.SetNowSource([] { return FixedNow; }); }
};

// AddItem reports what it did: 1 for a new entry, 2 for a new entry that pushed out an old one, 0
// when the text was there already. Pinned entries do not count towards the limit of ten.
TEST_F(SpeedBoxFixture, AddItemKeepsPinnedAndFreesTheOldest)
{
    // The pinned entries are by far the oldest, 100 and 200 days, so only their pin can keep them
    // from being the ones removed.
    Box.AddItem(QStringLiteral("pinned A"), true, 1, FixedNow - 100);
    Box.AddItem(QStringLiteral("pinned B"), true, 1, FixedNow - 200);
    // The times rise with the index, from ten days ago for n0 to one day ago for n9, which makes
    // n0 the one to go when n10 arrives.
    for (int I = 0; I < 10; ++I)
        EXPECT_EQ(Box.AddItem(QStringLiteral("n%1").arg(I), false, 1, FixedNow - 10 + I), 1);
    EXPECT_EQ(Box.AddItem(QStringLiteral("n10"), false, 1, FixedNow), 2);
    // Thirteen entries were added and one was removed: two pinned and ten others remain.
    EXPECT_EQ(Box.Count(), 12);
    QStringList Texts;
    for (int I = 0; I < Box.Count(); ++I)
        Texts << Box.Items(I)->FText;
    EXPECT_FALSE(Texts.contains(QStringLiteral("n0"))) << "the least recently used went";
    EXPECT_TRUE(Texts.contains(QStringLiteral("pinned A")));
    EXPECT_TRUE(Texts.contains(QStringLiteral("pinned B")));
    // An existing entry in other letter case is only selected.
    TSpeedBoxItem* N5 = Box.GetItem(Texts.indexOf(QStringLiteral("n5")));
    // Both values are copied first, because the next call passes a different frequency (5 instead
    // of 1) and a newer time, and neither may reach the existing entry.
    const int Freq = N5->FFreq;
    const TDateTime Used = N5->FUsed;
    EXPECT_EQ(Box.AddItem(QStringLiteral("N5"), false, 5, FixedNow), 0);
    EXPECT_EQ(N5->FFreq, Freq);
    EXPECT_EQ(N5->FUsed, Used);
    // The box takes over the stored spelling, not the "N5" that was passed in.
    EXPECT_EQ(Box.Text(), QStringLiteral("n5"));
}

TEST_F(SpeedBoxFixture, StoredFormRoundTripsAndMalformedTimesStay)
{
    // The comma and the semicolon in this text are also the separators of the stored form, so the
    // round trip fails unless they are told apart from real separators.
    Box.AddItem(QStringLiteral("Lind, Anna; 08-123"), true, 3, DBDateTimeStrToDateTime(QStringLiteral("20240105 10:00:00")));
    Box.AddItem(QStringLiteral("a\\b"), false, 1, FixedNow - 1);
    Box.SetText(QStringLiteral("x,y"));
    const QString Stored = Box.CommaText();
    TSpeedBoxFrm Other;
    Other.SetNowSource([] { return FixedNow; });
    Other.SetCommaText(Stored);
    // Comparing the two stored strings checks the entries and the box's own text in one go.
    EXPECT_EQ(Other.CommaText(), Stored);
    EXPECT_EQ(Other.Text(), QStringLiteral("x,y"));
    ASSERT_EQ(Other.Count(), 2);
    EXPECT_TRUE(Other.Items(0)->FPinned);

    // The first part is the box's text, then come the entries, separated by commas. An entry holds
    // text, pin mark, frequency and time, separated by semicolons: "a" has no pin, an unreadable
    // frequency that becomes 0, and an impossible date, while "b" is pinned by "!" and has an
    // empty time.
    Other.SetCommaText(QStringLiteral("box,a;;zz;2024-13-99,b;!;4;"));
    ASSERT_EQ(Other.Count(), 2);
    EXPECT_EQ(Other.Items(0)->FFreq, 0);
    EXPECT_DOUBLE_EQ(Other.Items(0)->FUsed, FixedNow) << "a bad time reads as now; the entry stays";
    EXPECT_TRUE(Other.Items(1)->FPinned);
}

TEST_F(SpeedBoxFixture, MaxItemLength)
{
    Box.SetMaxItemLength(50);
    EXPECT_EQ(Box.MaxItemLength(), 50);
    Box.SetText(QStringLiteral("a,b,c and more text that is long"));
    // With an item limit of 50 and this text, the editor accepts 18 characters, which keeps 32 of
    // the 50 back.
    EXPECT_EQ(Box.ComboBox()->lineEdit()->maxLength(), 18);
    Box.SetMaxItemLength(0);
    EXPECT_EQ(Box.MaxItemLength(), 0);
    EXPECT_EQ(Box.MaxLengthFor(QString(100, u'x')), 0) << "0 keeps the box unlimited";
}

TEST_F(SpeedBoxFixture, PinkWithoutNumberAndShiftEnterPins)
{
    Box.show();
    Box.SetText(QStringLiteral("Anna"));
    // The button is polled rather than read at once, so the test also holds when the box updates
    // itself some time after SetText. The colour is checked only after this wait.
    ASSERT_TRUE(ixotest::waitFor([&] { return !Box.FavouriteButton()->isEnabled(); }));
    EXPECT_EQ(Box.ComboBox()->palette().color(QPalette::Base), ColorToQColor(ValidationColors[1]));
    Box.SetText(QStringLiteral("08-123 45 67 Anna"));
    ASSERT_TRUE(ixotest::waitFor([&] { return Box.FavouriteButton()->isEnabled(); }));
    EXPECT_EQ(Box.NumberPart(), QStringLiteral("08-123 45 67"));
    // Setting a text, even one with a number, adds no entry. Only the key press below does.
    EXPECT_EQ(Box.Count(), 0);
    QTest::keyClick(Box.ComboBox(), Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_EQ(Box.Count(), 1);
    EXPECT_TRUE(Box.Items(0)->FPinned);
    // Pinning alone does not count as a use, so the new entry starts at frequency 0.
    EXPECT_EQ(Box.Items(0)->FFreq, 0);
    EXPECT_TRUE(Box.FavouriteButton()->isChecked());
}

TEST_F(SpeedBoxFixture, TypedDigitsFindTheWrittenNumberEvenHidden)
{
    // The hidden box of the call window is never shown: nothing waits for a paint.
    Box.AddItem(QStringLiteral("08 123 45 67 Anna"), false, 1, FixedNow - 1);
    // Both entries have the same time, so at the end of the test only the frequency, 5 against 1,
    // can put this one first.
    Box.AddItem(QStringLiteral("031-99 88"), false, 5, FixedNow - 1);
    Box.SetText(QString());
    Box.ComboBox()->lineEdit()->setText(QString());
    QTest::keyClicks(Box.ComboBox()->lineEdit(), QStringLiteral("0812"));
    ASSERT_EQ(Box.ComboBox()->count(), 1);
    EXPECT_EQ(Box.ComboBox()->itemText(0), QStringLiteral("08 123 45 67 Anna"));
    // The match covers "08 12", five characters from position 1, although the typed digits had no
    // blank.
    EXPECT_EQ(Box.Items(0)->FMatchPos, 1);
    EXPECT_EQ(Box.Items(0)->FMatchLen, 5);
    EXPECT_EQ(Box.Text(), QStringLiteral("0812")) << "the typed text stays";
    // Sorted by frequency when nothing is typed.
    Box.ComboBox()->lineEdit()->selectAll();
    // The text is deleted by a key press, so the list is refilled by the same path as when a user
    // empties the field.
    QTest::keyClick(Box.ComboBox()->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(Box.ComboBox()->itemText(0), QStringLiteral("031-99 88"));
}

TEST(SpeedBoxLook, MatchUnderlinedExactlyThere)
{
    TSpeedBoxFrm Box;
    Box.SetNowSource([] { return FixedNow; });
    Box.AddItem(QStringLiteral("08 123 45"), false, 1, FixedNow - 1);
    Box.show();
    Box.ComboBox()->lineEdit()->setFocus();
    Box.SetText(QString());
    QTest::keyClicks(Box.ComboBox()->lineEdit(), QStringLiteral("0812"));
    TPopupListBox* L = Box.ComboBox()->List();
    ASSERT_TRUE(L->isVisible());
    // Item views put off their layout, so it is forced here. Otherwise the picture and the row's
    // rectangle could come from different states.
    L->doItemsLayout();
    const QImage Img = L->viewport()->grab().toImage();
    const QRect R = L->visualItemRect(L->item(0));
    const QFontMetrics Fm(L->font());
    const QRgb Line = L->palette().color(QPalette::Link).rgb();
    // The underline row: the first row below the text holding the link colour.
    int Found = -1, X0 = -1, X1 = -1;
    // The outer loop ends after the first row that holds the colour, while the inner one runs to
    // the end of that row, so X0 and X1 become its first and last coloured pixel.
    for (int Y = R.top(); Y <= R.bottom() && Found < 0; ++Y)
        for (int X = R.left(); X <= R.right(); ++X)
            if (Img.pixel(X, Y) == Line) {
                Found = Y;
                if (X0 < 0)
                    X0 = X;
                X1 = X;
            }
    // Without a hit Found is still -1, which is no row that could be read below.
    ASSERT_GE(Found, 0);
    for (int X = X0; X <= R.right(); ++X)
        if (Img.pixel(X, Found) == Line)
            X1 = X;
    EXPECT_EQ(X0, R.left() + 2);
    // X1 is the last pixel inside the line, hence the - 1: a text 30 wide that starts at 2 ends at
    // 31.
    EXPECT_EQ(X1, R.left() + 2 + Fm.horizontalAdvance(QStringLiteral("08 12")) - 1);
}

TEST_F(SpeedBoxFixture, DropDownShowsEveryEntryWhole)
{
    const QString Long = QStringLiteral("08-123 45 67 Anna Lindqvist-Bergström, switchboard of the east wing");
    Box.AddItem(Long, true, 1, FixedNow - 1);
    Box.AddItem(QStringLiteral("031-99 88"), false, 1, FixedNow - 2);
    Box.show();
    TPopupListBox* L = Box.ComboBox()->List();
    const QFontMetrics Fm(L->font());
    const int Frame = 2 * L->frameWidth();
    const int ScrollBar = L->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, L->verticalScrollBar());
    // Text, 2 before it, the favourite picture and 2 for the pinned entry, 4.
    const int Few = 2 + Fm.horizontalAdvance(Long) + 16 + 2 + 4;
    // The list is never narrower than the box, so the long entry has to be wider than the box for
    // the widths below to say anything about the entry.
    ASSERT_GT(Few, Box.ComboBox()->width());
    Box.ComboBox()->showPopup();
    ASSERT_TRUE(L->isVisible());
    EXPECT_EQ(L->width(), Few + Frame) << "no scroll bar for two entries";
    Box.ComboBox()->hidePopup();

    // These eight bring the list to ten entries. They are pinned, so the limit on unpinned entries
    // cannot remove any, and they are short, so the long entry still sets the width.
    for (int I = 0; I < 8; ++I)
        Box.AddItem(QStringLiteral("0%1-1").arg(I), true, 1, FixedNow - 3);
    Box.ComboBox()->showPopup();
    ASSERT_GT(L->count(), Box.ComboBox()->maxVisibleItems());
    EXPECT_EQ(L->width(), Few + ScrollBar + Frame) << "more entries than rows: room for the scroll bar";
    Box.ComboBox()->hidePopup();

    // Short entries only: the list is as wide as the box.
    Box.Clear();
    Box.AddItem(QStringLiteral("1"), false, 1, FixedNow - 1);
    Box.ComboBox()->showPopup();
    EXPECT_EQ(L->width(), Box.ComboBox()->width() + Frame);
}

TEST_F(SpeedBoxFixture, PinnedEntriesShowTheFavouritePictureAtTheRightEdge)
{
    Box.AddItem(QStringLiteral("08-1"), true, 1, FixedNow - 1);
    Box.AddItem(QStringLiteral("08-2"), false, 1, FixedNow - 2);
    Box.show();
    Box.ComboBox()->showPopup();
    TPopupListBox* L = Box.ComboBox()->List();
    ASSERT_TRUE(L->isVisible());
    L->doItemsLayout();
    const QImage Img = L->viewport()->grab().toImage();
    // Counts the pixels that are roughly golden. Ranges are used instead of one exact colour
    // because a drawn picture has shades and softened edges.
    const auto Gold = [&](const QRect& R) {
        int N = 0;
        for (int Y = R.top(); Y <= R.bottom(); ++Y)
            for (int X = R.left(); X <= R.right(); ++X) {
                const QColor C = Img.pixelColor(X, Y);
                N += C.red() > 200 && C.green() > 120 && C.blue() < 110;
            }
        return N;
    };
    for (int R = 0; R < L->count(); ++R) {
        const QRect Row = L->visualItemRect(L->item(R));
        // QRect::right() is the last pixel inside, so + 1 gives the true edge. From there it is 2
        // of margin and 16 of picture: a row covering 0 to 99 has its picture at 82 to 97.
        const QRect Edge(Row.right() + 1 - 2 - 16, Row.top(), 16, Row.height());
        const bool Pinned = L->item(R)->text() == QStringLiteral("08-1");
        EXPECT_EQ(Gold(Edge) > 20, Pinned) << L->item(R)->text().toStdString();
        // Cutting 20 from the right removes the whole strip of picture and margin, and what is
        // left of the row may not hold a single golden pixel.
        EXPECT_EQ(Gold(Row.adjusted(0, 0, -20, 0)), 0) << "nothing of it elsewhere";
    }
}

} // namespace

} // namespace SpeedBoxTestFile
