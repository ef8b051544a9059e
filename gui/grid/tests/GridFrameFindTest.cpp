// The grid frame's find row: the match table, filtering with its keystroke pause, finding with
// wrap and beep, the check-box criterion, invalid expressions and closing the row.
#include "GridFrameFixture.h"

#include "QxCommon/OSAPIU.h"
#include "platform/sound/SoundPlayer.h"

#include <QDialog>
#include <QTimer>
#include <QVBoxLayout>

// This file's own names, apart from those of the test files compiled with it.
namespace GridFrameFindTestFile {

namespace {

// Checks the matcher that decides whether a cell meets a criterion, and then the frame that uses
// it to filter rows or to move the cursor. The matcher is tested alone from a table of flags,
// criterion and cell. The frame tests fill rows, open the find row, set flags and a criterion on a
// find cell and read back the row objects, the cursor, the beep count or the order of the owner
// callbacks. The last test grabs the find row as an image and compares pixels. Object names stand
// for rows: the first text given to Fill belongs to "o0".
struct MatchCase {
    const char* Name;
    int Flags;
    const char* Criterion;
    const char* Cell;
    bool Accepts;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MatchCase. Without it a failing case would be printed as raw bytes instead of by its name.
void PrintTo(const MatchCase& C, std::ostream* Os) { *Os << C.Name; }

// The match mode is a number kept from bit 1 upward in the flags, so it is shifted before it is
// combined with ffCase, ffFind or ffInvert. Flags of 0 mean Contains, ignoring case.
constexpr int Begins = fmBegins << 1, Equals = fmEquals << 1, Expr = fmExpression << 1;

class FindMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FindMatch, Accepts)
{
    const MatchCase& C = GetParam();
    // The table holds UTF-8, and one row has a two-byte character on each side. fromUtf8 turns
    // each pair into one character, which that row needs to show that case folding stops at the
    // ASCII letters.
    const TFindMatcher M(C.Flags, QString::fromUtf8(C.Criterion));
    EXPECT_EQ(M.Accepts(QString::fromUtf8(C.Cell)), C.Accepts);
    // Inverting a criterion turns every answer round.
    const TFindMatcher I(C.Flags ^ ffInvert, QString::fromUtf8(C.Criterion));
    // No row of the table sets ffInvert, so the exclusive-or switches it on here and the answer
    // must be the opposite one, also for empty criteria.
    EXPECT_EQ(I.Accepts(QString::fromUtf8(C.Cell)), !C.Accepts);
}

// The last argument names each test after its case. GoogleTest needs these names to be unique and
// free of spaces and punctuation, so a new row needs a Name of that form.
INSTANTIATE_TEST_SUITE_P(
    Table, FindMatch,
    ::testing::Values(MatchCase{"ContainsIgnoringCase", 0, "ann", "JohANNa", true},
                      MatchCase{"ContainsWithCase", ffCase, "ann", "JohANNa", false},
                      MatchCase{"ContainsEmpty", 0, "", "x", true},
                      MatchCase{"BeginsWith", Begins, "jo", "Johanna", true},
                      MatchCase{"BeginsWithCase", Begins | ffCase, "jo", "Johanna", false},
                      MatchCase{"BeginsNot", Begins, "ha", "Johanna", false},
                      MatchCase{"EqualsAsciiFold", Equals, "ABC", "abc", true},
                      MatchCase{"EqualsFoldsOnlyAToZ", Equals, "\xC3\x85", "\xC3\xA5", false},
                      MatchCase{"EqualsEmptyEmpty", Equals, "", "", true},
                      MatchCase{"EqualsEmptyText", Equals, "", "x", false},
                      MatchCase{"EqualsLonger", Equals, "abc", "abcd", false},
                      MatchCase{"EqualsCase", Equals | ffCase, "ABC", "abc", false},
                      MatchCase{"ExpressionDotMatchesLineBreak", Expr, "a.b", "a\nb", true},
                      MatchCase{"ExpressionUnanchored", Expr, "b+", "abbbc", true},
                      MatchCase{"ExpressionIgnoringCase", Expr, "^jo", "Johanna", true},
                      MatchCase{"ExpressionWithCase", Expr | ffCase, "^jo", "Johanna", false},
                      MatchCase{"ExpressionEmpty", Expr, "", "anything", true}),
    [](const ::testing::TestParamInfo<MatchCase>& I) { return std::string(I.param.Name); });

// The open parenthesis is an error only to the expression mode. The same text under flags 0 is a
// plain substring and therefore valid.
TEST(FindMatchInvalid, AnInvalidExpressionIsKnownBeforeUse)
{
    EXPECT_FALSE(TFindMatcher(Expr, QStringLiteral("a(")).IsValid());
    EXPECT_TRUE(TFindMatcher(0, QStringLiteral("a(")).IsValid());
}

class GridFrameFind : public GridFrameFixture {
protected:
    void SetUp() override
    {
        // The base class creates Frame, so this has to run before anything below touches it.
        GridFrameFixture::SetUp();
        // The player is set program-wide. Recording instead of playing lets the tests count the
        // beeps of a failed search.
        SetSoundPlayer(&Sound);
        Frame->SetColCount(2);
        Frame->OnFilter = [this](QObject*) { Order << "filter"; };
        // Replaces the handler the base class installed, so Reorders stays at 0 in these tests;
        // Order also shows the sequence of the two reports.
        Frame->OnReorder = [this](QObject*) { Order << "reorder"; };
    }
    // The frame goes first, while the recorder is still in place. Then the program-wide pointer is
    // cleared, because Sound is a member and dies with the test.
    void TearDown() override
    {
        GridFrameFixture::TearDown();
        SetSoundPlayer(nullptr);
    }
    // Collects the object names of the rows on show, from top to bottom. It starts below the
    // header row and skips rows without an object, so blank rows leave no trace in the result;
    // tests about blank rows look at RowCount instead.
    QStringList Names()
    {
        QStringList L;
        for (int R = 1; R < Frame->RowCount(); ++R)
            if (TQxObject* O = Frame->QxObjects(R))
                L << O->DBName();
        return L;
    }
    TRecordingSoundPlayer Sound;
    QStringList Order;
};

TEST_F(GridFrameFind, TypingInTheGridFiltersAfterThePause)
{
    Fill({"Anna", "Bert", "Johanna", "carl"});
    Frame->GoToCell(0, 1);
    Frame->Grid->setFocus();
    QTest::keyClicks(Frame->Grid, QStringLiteral("a"));
    // The first letter is typed into the grid and has to reach the find cell before the rest can
    // go to that cell's editor, hence the wait.
    ASSERT_TRUE(ixotest::waitFor([&] { return Frame->FindCriterion(0) == "a"; }));
    QTest::keyClicks(Frame->sgFind->InplaceEditor(), QStringLiteral("nn"));
    EXPECT_TRUE(Frame->Filter());
    EXPECT_EQ(Frame->FindCriterion(0), "ann");
    EXPECT_TRUE(Frame->tmrKeyStroke->isActive()) << "the filter waits for a pause in typing";
    EXPECT_EQ(Frame->tmrKeyStroke->interval(), 1000);
    EXPECT_EQ(Frame->HiddenCount(), 0);
    Order.clear();
    // Calls the timer's handler directly instead of waiting out the second. "ann" is found in Anna
    // and Johanna, so o0 and o2 stay and two rows are hidden.
    Frame->tmrKeyStrokeTimer();
    EXPECT_EQ(Names(), (QStringList{"o0", "o2"}));
    EXPECT_EQ(Frame->HiddenCount(), 2);
    EXPECT_EQ(Order, (QStringList{"reorder", "filter"}));

    // Inverted: exactly the hidden rows.
    Frame->sgFind->SetSelection(TGridRect{0, 0, 0, 0});
    // The menu item acts on the selected find cell, which is why column 0 was selected first. Bert
    // and carl, hidden until now, become the visible rows.
    Frame->pmiInvert->trigger();
    QStringList Shown = Names();
    // Sorted because this step is about which rows are shown, not about their order.
    Shown.sort();
    EXPECT_EQ(Shown, (QStringList{"o1", "o3"}));
    Frame->pmiInvert->trigger();
    EXPECT_EQ(Frame->HiddenCount(), 2);
    // Cleared: all back at the next filter.
    Frame->SetFindCriterion(0, QString());
    Frame->tmrKeyStrokeTimer();
    EXPECT_EQ(Frame->HiddenCount(), 0);
    EXPECT_EQ(Names().size(), 4);
}

TEST_F(GridFrameFind, EqualsWithAnEmptyCriterionKeepsEmptyCellsAndBlankRowsGo)
{
    Fill({"a", "b", "c"}, {"x", "", "y"});
    Frame->ShowFindRow(true, false);
    // An empty criterion is a real filter under Equals: of "x", "" and "y" just the empty cell
    // passes. Under Contains an empty criterion accepts any text.
    Frame->SetFindFlags(1, Equals);
    Frame->ApplyFilter();
    EXPECT_EQ(Names(), QStringList{"o1"});
    Frame->ShowFindRow(false, false);
    EXPECT_EQ(Names().size(), 3);

    // A blank row disappears with a filter and does not come back.
    Frame->BeginUpdate(false);
    Frame->SetRowCount(Frame->RowCount() + 1);
    Frame->EndUpdate(false, false);
    // There are five rows at this point: the header, three objects and the blank one. Opening the
    // find row drops the blank one although no criterion has been typed, which leaves four.
    Frame->ShowFindRow(true, false);
    EXPECT_EQ(Frame->RowCount(), 4);
    Frame->ShowFindRow(false, false);
    EXPECT_EQ(Frame->RowCount(), 4);
}

TEST_F(GridFrameFind, FindModeMovesTheCursorWrapsOnceAndBeeps)
{
    Fill({"Anna", "Bert", "Johanna", "Berta"});
    Frame->ShowFindRow(true, false);
    Frame->SetFindFlags(0, ffFind);
    // Row 3 is Johanna. Rows are numbered from 1 below the header: Anna, Bert, Johanna, Berta.
    Frame->SelectRow(3);
    Frame->SetFindCriterion(0, QStringLiteral("ann"));
    EXPECT_EQ(Frame->Grid->Row(), 3) << "the current row matches: typing starts there";
    Frame->FindNext(false, false);
    EXPECT_EQ(Frame->Grid->Row(), 3) << "nothing below, no wrap: the cursor stays";
    EXPECT_EQ(Sound.Beeps, 1);
    // The search goes down from row 3 and meets Berta on row 4; Bert on row 2 lies above the
    // start.
    Frame->SetFindCriterion(0, QStringLiteral("bert"));
    EXPECT_EQ(Frame->Grid->Row(), 4);
    // With true as the second argument the current row may be the answer, so the cursor stays on
    // Berta although Bert matches too.
    Frame->FindNext(false, true);
    EXPECT_EQ(Frame->Grid->Row(), 4);
    // With true as the first argument and the current row left out, the search gets from row 4 to
    // Bert on row 2. With false it would have nothing to reach below row 4.
    Frame->FindNext(true, false);
    EXPECT_EQ(Frame->Grid->Row(), 2);
    Frame->SelectRow(3);
    Frame->SetFindCriterion(0, QStringLiteral("anna"));
    EXPECT_EQ(Frame->Grid->Row(), 3);
    Frame->SelectRow(4);
    // The criterion is already "anna" from the step before. The trailing space makes it a
    // different text that no cell contains, so that setting "anna" again is a change and starts a
    // search from row 4.
    Frame->SetFindCriterion(0, QStringLiteral("anna "));
    Frame->SetFindCriterion(0, QStringLiteral("anna"));
    EXPECT_EQ(Frame->Grid->Row(), 1) << "wrapped to the top once";
    // Earlier searches have beeped as well, so the next check compares with the count so far
    // instead of a fixed number.
    const int Before = Sound.Beeps;
    Frame->SetFindCriterion(0, QStringLiteral("zz"));
    EXPECT_EQ(Sound.Beeps, Before + 1);
    EXPECT_EQ(Frame->Grid->Row(), 1);
    EXPECT_EQ(Frame->HiddenCount(), 0) << "finding hides nothing";
}

TEST_F(GridFrameFind, AllColumnsFindGoesCellByCell)
{
    Fill({"x", "y", "z"}, {"a", "key", "key"});
    Frame->ShowFindRow(true, true);
    // In the all-columns layout one find cell, number 0, serves the whole grid.
    EXPECT_EQ(Frame->sgFind->ColCount(), 1);
    Frame->SetFindFlags(0, ffFind);
    Frame->SetFindCriterion(0, QStringLiteral("key"));
    // The cursor gets a column as well as a row here: "key" first occurs in row 2, column 1, and
    // the next find goes on to the same column of row 3.
    EXPECT_EQ(Frame->Grid->Row(), 2);
    EXPECT_EQ(Frame->Grid->Col(), 1);
    Frame->FindNext(false, false);
    EXPECT_EQ(Frame->Grid->Row(), 3);

    // Filter in the all-columns layout: a row stays when any cell matches.
    Frame->SetFindFlags(0, 0);
    Frame->SetFindCriterion(0, QStringLiteral("y"));
    // "y" is the whole first cell of o1 and the last letter of "key" in o2. Neither cell of o0
    // contains it.
    EXPECT_EQ(Names(), (QStringList{"o1", "o2"}));
}

TEST_F(GridFrameFind, AnInvalidExpressionHidesNothingAndFindsNothing)
{
    // The first cell holds the very text of the broken expression. If the search fell back to
    // plain text, the filter would treat o0 differently from the other rows and the test would
    // notice.
    Fill({"a(", "b", "c"});
    for (bool Wide : {false, true}) {
        SCOPED_TRACE(Wide ? "all columns" : "per column");
        Frame->ShowFindRow(true, Wide);
        // Inverting is the hard case: if a broken expression merely counted as matching or not
        // matching, either the plain or the inverted form would hide every row. The invalid state
        // has to be handled before the answer is turned round.
        Frame->SetFindFlags(0, Expr | ffInvert);
        Frame->SetFindCriterion(0, QStringLiteral("a("));
        EXPECT_EQ(Frame->HiddenCount(), 0);
        EXPECT_EQ(Names(), (QStringList{"o0", "o1", "o2"}));
        EXPECT_TRUE(Frame->FindCellInvalid(0));
        EXPECT_TRUE(Frame->FindCellHint(0).startsWith("Invalid expression: ")) << Frame->FindCellHint(0).toStdString();
        // "a(" has two characters. The error is at the end of the text, offset 2, and is shown
        // counted from 1, so as 3.
        EXPECT_TRUE(Frame->FindCellHint(0).endsWith("(at character 3)")) << Frame->FindCellHint(0).toStdString();
        Frame->SetFindFlags(0, Expr | ffFind);
        Frame->SelectRow(2);
        const int Before = Sound.Beeps;
        Frame->FindNext(false, true);
        EXPECT_EQ(Sound.Beeps, Before + 1);
        EXPECT_EQ(Frame->Grid->Row(), 2);
        Frame->ShowFindRow(false, false);
    }
    // A valid expression in another column still filters.
    Frame->SetColCount(2);
    Frame->ShowFindRow(true, false);
    Frame->SetFindFlags(0, Expr);
    Frame->SetFindFlags(1, 0);
    Frame->SetFindCriterion(0, QStringLiteral("["));
    Frame->SetFindCriterion(1, QStringLiteral("zz"));
    // The broken criterion of column 0 is passed over, but "zz" in column 1 still counts. Fill
    // wrote nothing to column 1, so none of the three rows contains it.
    EXPECT_EQ(Frame->HiddenCount(), 3);
}

TEST_F(GridFrameFind, ClosingRestoresSortedRowsAndKeepsTheObject)
{
    Fill({"d", "b", "a", "c"});
    Frame->Sort(0, true);
    Frame->GoToObject(Obj(3));
    Frame->ShowFindRow(true, false);
    Frame->SetFindCriterion(0, QStringLiteral("c"));
    EXPECT_EQ(Names(), QStringList{"o3"});
    Frame->SetFindCriterion(0, QStringLiteral("[bc]"));
    EXPECT_EQ(Names(), QStringList{}) << "Contains takes the text as it is";
    Frame->SetFindFlags(0, Expr);
    Frame->SetFindCriterion(0, QStringLiteral("[bdc]"));
    // The sorted texts are a, b, c, d with the objects o2, o1, o3, o0. Dropping "a" leaves o1, o3,
    // o0, which differs from the order they were added in.
    EXPECT_EQ(Names(), (QStringList{"o1", "o3", "o0"})) << "kept in sort order";
    Frame->GoToObject(Obj(3));
    Order.clear();
    Frame->ShowFindRow(false, false);
    EXPECT_FALSE(Frame->Filter());
    EXPECT_EQ(Column(0), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(Frame->QxObject(), Obj(3));
    EXPECT_EQ(Frame->FindCriterion(0), QString());
    EXPECT_EQ(Frame->FindFlags(0), 0);
    // Compares just the last two reports, so closing may send others before them, but it has to
    // end with the reorder followed by the filter.
    EXPECT_EQ(Order.mid(Order.size() - 2), (QStringList{"reorder", "filter"}));
}

TEST_F(GridFrameFind, TheCheckBoxCriterionCyclesThroughThreeFilters)
{
    Fill({"a", "b", "c"}, {"x", "", "x"});
    Frame->AddCheckBox(1, false);
    Frame->ShowFindRow(true, false);
    // The first step keeps the checked rows, the second the unchecked one and the third brings all
    // of them back. By then the invert flag must be off too, or the next turn would start from the
    // wrong state.
    Frame->StepCheckCriterion(1);
    EXPECT_EQ(Names(), (QStringList{"o0", "o2"}));
    Frame->StepCheckCriterion(1);
    EXPECT_EQ(Names(), QStringList{"o1"});
    Frame->StepCheckCriterion(1);
    QStringList All = Names();
    All.sort();
    EXPECT_EQ(All, (QStringList{"o0", "o1", "o2"}));
    EXPECT_EQ(Frame->FindFlags(1) & ffInvert, 0);
}

TEST_F(GridFrameFind, EscapeInADialogClosesTheFindRowOnly)
{
    QDialog Dialog;
    auto* L = new QVBoxLayout(&Dialog);
    // The fixture's frame has no parent, so this test builds its own inside a dialog. QDialog
    // closes on an Escape that its child widgets leave unhandled, so the frame has to consume the
    // key when it closes its find row.
    auto* F = new TQxGridFrame(&Dialog);
    L->addWidget(F);
    Dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
    F->ShowFindRow(true, false);
    ASSERT_TRUE(F->Filter());
    F->Grid->setFocus();
    QTest::keyClick(F->Grid, Qt::Key_Escape);
    EXPECT_FALSE(F->Filter());
    EXPECT_TRUE(Dialog.isVisible());
    // In the find row itself, also while its cell is being edited.
    F->ShowFindRow(true, false);
    QTest::keyClicks(F->sgFind, QStringLiteral("q"));
    ASSERT_TRUE(F->sgFind->EditorMode());
    // One key press has to end the editing and close the find row, without going on to the dialog.
    QTest::keyClick(F->sgFind->InplaceEditor(), Qt::Key_Escape);
    EXPECT_FALSE(F->Filter());
    EXPECT_TRUE(Dialog.isVisible());
}

} // namespace

namespace {

// What a find cell shows at its edges: the pixels of its two picture squares.
struct FindCellLook {
    int LeftInk = 0;     // pixels unlike the background in the left square
    int RightInk = 0;    // the same in the right square
    int Coloured = 0;    // saturated pixels in both squares
    QColor Background;   // the middle of the cell, where no text is
    QImage Right;        // the right square itself
};

// Takes one image of the find row and measures the two squares at the cell's edges. The geometry
// repeats that of the painting code, so a change of picture size or margin there has to be
// followed here.
FindCellLook LookAtFindCell(TQxGridFrame& Frame, int ACol)
{
    const QImage I = Frame.sgFind->viewport()->grab().toImage();
    const QRect R = Frame.sgFind->CellRect(ACol, 0);
    // A low row shrinks the picture: with a height of 16 the side is at most 12, which leaves 2
    // pixels above and below.
    const int Side = std::min(TQxGridFrame::FindImageSide, R.height() - 4);
    const int Top = R.top() + (R.height() - Side) / 2;
    FindCellLook L;
    L.Background = I.pixelColor(R.center());
    // Both squares keep one pixel from the cell's edge. QRect::right() is the last pixel inside,
    // so a square that starts at right() - Side ends at right() - 1.
    const QRect Left(R.left() + 1, Top, Side, Side), Right(R.right() - Side, Top, Side, Side);
    for (const QRect& Sq : {Left, Right})
        for (int Y = Sq.top(); Y <= Sq.bottom(); ++Y)
            for (int X = Sq.left(); X <= Sq.right(); ++X) {
                const QColor C = I.pixelColor(X, Y);
                if (C != L.Background)
                    ++(Sq == Left ? L.LeftInk : L.RightInk);
                // Very dark pixels can have a high saturation and still look black, so a minimum
                // brightness is asked for as well.
                if (C.hsvSaturation() > 80 && C.value() > 40)
                    ++L.Coloured;
            }
    L.Right = I.copy(Right);
    return L;
}

} // namespace

TEST_F(GridFrameFind, FindCellsShowTheirModePictures)
{
    Fill({"Anna", "Bert"}, {"x", "y"});
    Frame->ShowFindRow(true, false);
    // The selection goes to column 0 so that column 1, the one measured, is not drawn as selected
    // and shows its normal background.
    Frame->sgFind->SetSelection(TGridRect{0, 0, 0, 0});
    const QColor Base = Frame->sgFind->palette().color(QPalette::Base);
    // Each channel is mirrored, so a white base (255, 255, 255) gives black (0, 0, 0).
    const QColor Inverse(255 - Base.red(), 255 - Base.green(), 255 - Base.blue());
    struct Case {
        const char* Name;
        int Flags;
        bool LeftPicture;
        bool Inverted;
    };
    const Case Cases[] = {
        {"filter, contains: mode only, greyed", 0, false, false},
        {"find, begins with", ffFind | (fmBegins << 1), true, false},
        {"filter, equals, case", ffCase | (fmEquals << 1), true, false},
        {"find, expression, case", ffFind | ffCase | (fmExpression << 1), true, false},
        {"filter, contains, inverted", ffInvert, false, true},
        {"find, equals, inverted", ffFind | ffInvert | (fmEquals << 1), true, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Frame->SetFindFlags(1, C.Flags);
        Frame->sgFind->viewport()->repaint();
        const FindCellLook L = LookAtFindCell(*Frame, 1);
        // A handful of differing pixels is tolerated and does not count as a picture.
        EXPECT_GT(L.RightInk, 6) << "the mode picture";
        EXPECT_EQ(L.LeftInk > 6, C.LeftPicture) << "the match picture (none for Contains)";
        // Greyed pictures unless inverted; an inverted cell shows in inverted colours.
        EXPECT_EQ(L.Coloured > 0, C.Inverted);
        EXPECT_EQ(L.Background, C.Inverted ? Inverse : Base);
    }
    // The four modes look different from each other.
    QList<QImage> Modes;
    // The flags are combined with ffInvert because the pictures are coloured only then. Filter and
    // find, each with and without case, make four pictures and so six pairs to compare.
    for (int F : {0, int(ffCase), int(ffFind), int(ffFind | ffCase)}) {
        Frame->SetFindFlags(1, F | ffInvert);
        Frame->sgFind->viewport()->repaint();
        Modes << LookAtFindCell(*Frame, 1).Right;
    }
    for (int A = 0; A < Modes.size(); ++A)
        for (int B = A + 1; B < Modes.size(); ++B)
            EXPECT_NE(Modes[A], Modes[B]) << A << " " << B;
    // The find menu carries the same pictures.
    EXPECT_FALSE(Frame->pmiFind->icon().isNull());
    EXPECT_FALSE(Frame->pmiRegexp->icon().isNull());
}

} // namespace GridFrameFindTestFile
