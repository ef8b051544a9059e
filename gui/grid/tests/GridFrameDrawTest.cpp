// The grid frame's drawing: highlight levels, the colour tables, cell kinds and styles, and the
// pixels the grid shows.
#include "GridFrameFixture.h"

#include "QxCommon/gui/QxColorsU.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

// This file's own names, apart from those of the test files compiled with it.
namespace GridFrameDrawTestFile {

namespace {

// Checks what a grid frame shows at two depths: the numbers it works out (highlight level, cell
// kind and style, colours) and the pixels its viewport paints. SetUp leaves a focused, read-only
// frame with its cursor on column 1, row 2, and the expected levels and colours are counted from
// that position. Pixel renders the viewport and samples one cell, while Unfocus moves the focus to
// a second window, since the highlight depends on focus. Tests about kinds and the blank row make
// the frame editable first. The tables behind the colours are also checked alone, without a frame.
class GridFrameDraw : public GridFrameFixture {
protected:
    void SetUp() override
    {
        // The base SetUp has to come first, because the lines below already work on Frame and its
        // Grid.
        GridFrameFixture::SetUp();
        Frame->SetColCount(3);
        Fill({"Anna", "Bert", "Carl"});
        // Cells nobody can edit are drawn read-only in an editable frame.
        Frame->SetReadOnly(true);
        Frame->GoToCell(1, 2);
        Frame->Grid->setFocus();
        // Focus arrives through the event loop, so it is awaited instead of read at once. A fatal
        // failure here makes googletest skip the test body, so no test runs on an unfocused grid.
        ASSERT_TRUE(ixotest::waitFor([&] { return Frame->Grid->hasFocus(); }));
    }
    // The colour in the middle of a cell as the grid shows it (the cells of column 1 are empty).
    QColor Pixel(int ACol, int ARow)
    {
        // grab() renders the widget on request, so the image shows the present state without
        // waiting for a paint on screen. Cell coordinates are used as image pixels unscaled, which
        // needs a device pixel ratio of 1.
        const QImage I = Frame->Grid->viewport()->grab().toImage();
        return I.pixelColor(Frame->Grid->CellRect(ACol, ARow).center());
    }
    // Shows and activates another top-level window, then waits until the grid has lost the focus.
    // The ASSERT leaves only this helper when it fails; the calling test runs on.
    void Unfocus()
    {
        Other.show();
        Other.activateWindow();
        Other.setFocus();
        ASSERT_TRUE(ixotest::waitFor([&] { return !Frame->Grid->hasFocus(); }));
    }
    // Has no parent, so it is a window of its own. As a member it outlives Unfocus and can hold
    // the focus for the rest of the test.
    QWidget Other;
};

TEST_F(GridFrameDraw, LevelsFollowCursorFocusAndDimming)
{
    // The three levels, from the cursor outwards: 255 for the current cell, 128 for the other
    // cells of its row, 0 for a cell in another row.
    EXPECT_EQ(Frame->GetCellHighlightLevel(1, 2), 255);
    EXPECT_EQ(Frame->GetCellHighlightLevel(0, 2), 128);
    EXPECT_EQ(Frame->GetCellHighlightLevel(0, 3), 0);
    // The focused current cell is exactly the highlight colour, its text the highlight text.
    EXPECT_EQ(Pixel(1, 2), QApplication::palette().color(QPalette::Highlight));
    EXPECT_EQ(GetHighlightTextColour(0, 0, 255), ColorToRGB(clHighlightText));
    EXPECT_EQ(Pixel(2, 2), ColorToQColor(GetHighlightBackColour(0, 128)));
    EXPECT_EQ(Pixel(1, 3), QApplication::palette().color(QPalette::Base));

    Frame->Sort(2, true);
    // Puts the cursor back on its cell after sorting, so the levels below don't depend on where
    // the sort left it. Row 3 is then off the current row and shows the sort column's own level.
    Frame->GoToCell(1, 2);
    EXPECT_EQ(Frame->GetCellHighlightLevel(2, 3), 26) << "the sort column, focused";
    Unfocus();
    EXPECT_EQ(Frame->GetCellHighlightLevel(2, 3), 0) << "the sort column, unfocused";
    EXPECT_EQ(Frame->GetCellHighlightLevel(1, 2), 255) << "no dimming asked";
    Frame->SetHideSelection(true);
    EXPECT_EQ(Frame->DimSelection(), 208);
    // The dimming is taken off the level: 255 - 208 = 47. It shows only once HideSelection is set
    // and the focus is gone; the check before it still finds 255 without focus.
    EXPECT_EQ(Frame->GetCellHighlightLevel(1, 2), 47);
    // Goes further than dimming: the level drops from 47 to 0, so the current cell is painted in
    // the plain base colour.
    Frame->SetHideSelectionInvisible(true);
    EXPECT_TRUE(Frame->HideSelectionInvisible());
    EXPECT_EQ(Frame->GetCellHighlightLevel(1, 2), 0);
    EXPECT_EQ(Pixel(1, 2), QApplication::palette().color(QPalette::Base));
}

TEST_F(GridFrameDraw, KindsAndStylesFromFixedToDeadLink)
{
    Frame->SetReadOnly(false);
    Frame->SetNoEdit(1, true);
    Frame->SetLink(0, true);
    Frame->SetDeadLinkPrefix(QStringLiteral("~"));
    Frame->SetCell(0, 3, QStringLiteral("~gone"));
    Frame->OnEditCell = [](QObject*, int, int, QWidget*&) {};
    struct Case {
        const char* Name;
        int Col, Row, Kind, Style;
    };
    // Each row gives a cell and the expected kind and style. The no-edit column shares kind 1,
    // style 1 with the header. Column 0 is a link column with style 2, but the cell at row 3
    // starts with the dead-link prefix and falls back to style 0, like a plain cell.
    const Case Cases[] = {{"Header", 0, 0, 1, 1},  {"ReadOnlyColumn", 1, 1, 1, 1}, {"Link", 0, 1, 0, 2},
                          {"DeadLink", 0, 3, 0, 0}, {"Plain", 2, 1, 0, 0}};
    for (const Case& C : Cases) {
        // Starting from -1, which no case expects, an output the call leaves untouched fails the
        // check.
        int K = -1, S = -1;
        Frame->CellKindAndStyle(C.Col, C.Row, K, S);
        EXPECT_EQ(K, C.Kind) << C.Name;
        EXPECT_EQ(S, C.Style) << C.Name;
    }
    // A ReadOnly frame draws the no-edit column normally.
    Frame->SetReadOnly(true);
    int K = -1, S = -1;
    Frame->CellKindAndStyle(1, 1, K, S);
    EXPECT_EQ(K, 0);
    Frame->SetReadOnly(false);

    // Object states, and a value the owner calls missing.
    Frame->SetShowObjectState(true);
    // Object N belongs to row N + 1, as row 0 is the header: new, changed and deleted are looked
    // up in rows 1, 2 and 3 and give styles 3, 4 and 5. A deleted object also turns the kind to 1.
    Obj(0)->SetNew();
    Obj(1)->SetChanged();
    Obj(2)->SetDeleted();
    Frame->CellKindAndStyle(2, 1, K, S);
    EXPECT_EQ(S, 3);
    Frame->CellKindAndStyle(2, 2, K, S);
    EXPECT_EQ(S, 4);
    Frame->CellKindAndStyle(2, 3, K, S);
    EXPECT_EQ(K, 1);
    EXPECT_EQ(S, 5);
    // The owner's answer overrides the kind for this one cell, which becomes 2; for other cells V
    // keeps the value it came with.
    Frame->OnValueCheck = [](QObject*, int ACol, int ARow, TValueState& V) {
        if (ACol == 2 && ARow == 2)
            V = vsMissing;
    };
    Frame->CellKindAndStyle(2, 2, K, S);
    EXPECT_EQ(K, 2);
    TColor Back = 0, Fore = 0;
    // Row 2 is the current row and the cursor stands in column 1, so this cell has level 128. The
    // expected background is therefore kind 2 at 128, not at 0.
    Frame->CalcCellColors(2, 2, Back, Fore);
    EXPECT_EQ(Back, GetHighlightBackColour(2, 128)) << "the tint keeps the row's highlight underneath";
}

TEST_F(GridFrameDraw, TheBlankEndingRowInvitesANewItemWhileEmpty)
{
    Frame->SetReadOnly(false);
    Frame->SetEmptyEnding(true);
    // Taken once, so both checks look at the same row even if typing into it changes the row
    // count.
    const int Last = Frame->RowCount() - 1;
    // Tells whether anything is written in column 0 of the ending row. The pixel just inside the
    // top left corner serves as background, and the first pixel of another colour settles it, so
    // neither font nor text has to be known.
    auto Inked = [&] {
        const QImage I = Frame->Grid->viewport()->grab().toImage();
        const QRect R = Frame->Grid->CellRect(0, Last);
        const QColor Base = I.pixelColor(R.left() + 1, R.top() + 1);
        for (int X = R.left(); X <= R.right(); ++X)
            for (int Y = R.top(); Y <= R.bottom(); ++Y)
                if (I.pixelColor(X, Y) != Base)
                    return true;
        return false;
    };
    EXPECT_TRUE(Inked());
    // The text goes into column 2 while Inked looks at column 0: content anywhere in the row is
    // enough to remove the invitation.
    Frame->SetCell(2, Last, QStringLiteral("x"));
    EXPECT_FALSE(Inked());
}

TEST_F(GridFrameDraw, APaletteChangeRebuildsTheTables)
{
    // The palette belongs to the whole application, so it is kept and put back for later tests.
    // The checks in between are EXPECTs, which go on after a failure and so still reach the
    // restoring line.
    const QPalette Old = QApplication::palette();
    QPalette P = Old;
    P.setColor(QPalette::Highlight, QColor(0x20, 0x80, 0x30));
    QApplication::setPalette(P);
    // Lets the events of the palette change be handled before the tables and pixels are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(ColorToQColor(GetHighlightBackColour(0, 255)), QColor(0x20, 0x80, 0x30));
    EXPECT_EQ(Pixel(1, 2), QColor(0x20, 0x80, 0x30));
    QApplication::setPalette(Old);
    QCoreApplication::processEvents();
    EXPECT_EQ(ColorToQColor(GetHighlightBackColour(0, 255)), Old.color(QPalette::Highlight));
}

TEST(HighlightTables, TextKeepsItsContrastAtEveryLevel)
{
    // There is no frame in this test, so it asks for the tables itself.
    InitHighlightColours();
    for (int Kind = 0; Kind < 3; ++Kind)
        for (int Style = 0; Style < 7; ++Style) {
            const auto& L = GetHighlightTextLimits(Kind, Style);
            // Which pairs of kind and style have a table: kind 0 all but style 1, kind 1 all but
            // style 0, kind 2 only styles 0, 2, 3 and 4. That makes 6 + 6 + 4 = 16 of the 21
            // pairs; the rest are passed over.
            const bool Defined = Kind == 0 ? Style != 1 : Kind == 1 ? Style != 0 : (Style == 0 || (Style >= 2 && Style <= 4));
            if (!Defined)
                continue;
            // Must be fatal, because back() on an empty list is undefined. The last limit has to
            // be 255, so that a level up to the top finds an entry.
            ASSERT_FALSE(L.empty()) << Kind << "/" << Style;
            EXPECT_EQ(L.back().Level, 255) << Kind << "/" << Style;
        }
    EXPECT_LE(GetHighlightTextLimits(0, 0).front().Level, 254) << "the full highlight uses the highlight text";
    QRect Box;
    // The cell is 17 high, so the box is 17 - 2 = 15 square with one pixel free above and below.
    // On the left it starts 2 pixels in, at 12; on the right it ends one pixel before the cell's
    // last column, 59, so at 58.
    CalcCheckBoxRect(QRect(10, 20, 50, 17), taLeftJustify, Box);
    EXPECT_EQ(Box, QRect(12, 21, 15, 15));
    CalcCheckBoxRect(QRect(10, 20, 50, 17), taRightJustify, Box);
    EXPECT_EQ(Box.right(), 10 + 50 - 1 - 1);
    // Integer division: (50 + 2 - 17) / 2 = 35 / 2 = 17, so the box starts at 27.
    CalcCheckBoxRect(QRect(10, 20, 50, 17), taCenter, Box);
    EXPECT_EQ(Box.left(), 10 + (50 + 2 - 17) / 2);
}

TEST_F(GridFrameDraw, TheSplitterFunnelIsDrawnAndGivenBack)
{
    QWidget Splitter;
    Splitter.resize(8, 300);
    Splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Splitter));
    Frame->AssociateSplitter(&Splitter, QStringLiteral("Pane"));
    EXPECT_EQ(Frame->AssociatedSplitter(), &Splitter);
    QImage I(8, 300, QImage::Format_ARGB32);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read and before a second painter opens on it.
        QPainter P(&I);
        Frame->PaintSplitter(P);
    }
    const QColor Face = Splitter.palette().color(QPalette::Button);
    int Funnel = 0;
    // Scans the rightmost of the 8 columns from top to bottom; pixels that differ from the button
    // face are counted as funnel.
    for (int Y = 0; Y < 300; ++Y)
        if (I.pixelColor(7, Y) != Face)
            ++Funnel;
    EXPECT_GT(Funnel, 0);
    Frame->SetHideSelectionInvisible(true);
    Unfocus();
    {
        // Paints over the same image without clearing it, so the next check also proves that the
        // old funnel is covered with the face colour.
        QPainter P(&I);
        Frame->PaintSplitter(P);
    }
    for (int Y = 0; Y < 300; ++Y)
        ASSERT_EQ(I.pixelColor(7, Y), Face) << "no funnel while the selection is invisible";
    // Splitter is a local and goes away at the end of this test, before the fixture tears the
    // frame down, so the link is cut here.
    Frame->AssociateSplitter(nullptr, QString());
    EXPECT_EQ(Frame->AssociatedSplitter(), nullptr);
}

// The classic raised header: light top, dark bottom, only with the 3-D look and the classic
// style; a super caption takes the top.
TEST_F(GridFrameDraw, ClassicHeadersCloseTheirEdges)
{
    const QColor Light = ColorToQColor(clBtnHighlight), Dark = ColorToQColor(clBtnShadow);
    struct Case {
        const char* Name;
        TGridDrawingStyle Style;
        bool Ctl3D;
        bool Super;
        bool Top;
        bool Bottom;
    };
    // The super caption case has to stay last: the caption is added to the shared frame and not
    // removed, so a later case would have it too.
    const Case Cases[] = {
        {"themed", gdsThemed, true, false, false, false},
        {"classic", gdsClassic, true, false, true, true},
        {"classic, flat", gdsClassic, false, false, false, false},
        {"classic under a super caption", gdsClassic, true, true, false, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Frame->Grid->SetDrawingStyle(C.Style);
        Frame->Grid->SetCtl3D(C.Ctl3D);
        if (C.Super)
            Frame->AddSuperCaption(QStringLiteral("S"), 1, 2);
        const QImage I = Frame->Grid->viewport()->grab().toImage();
        const QRect R = Frame->Grid->CellRect(1, 0);
        const int X = R.left() + R.width() / 3;
        // Comparing with a bool checks both ways: the edge must be there where expected and absent
        // where not. X lies a third into the cell, clear of the side edges.
        EXPECT_EQ(I.pixelColor(X, R.top()) == Light, C.Top);
        EXPECT_EQ(I.pixelColor(X, R.bottom()) == Dark, C.Bottom);
        // The side edges are there in every case.
        EXPECT_EQ(I.pixelColor(R.left(), R.bottom() - 2), Light);
        EXPECT_EQ(I.pixelColor(R.right(), R.bottom() - 2), Dark);
    }
}

// Every fixed cell is raised, not only the header row's: the fixed column's cells in the data
// rows carry the same edges.
TEST_F(GridFrameDraw, EveryFixedCellIsRaised)
{
    const QColor Light = ColorToQColor(clBtnHighlight), Dark = ColorToQColor(clBtnShadow);
    // A fixed column beside the header row.
    Frame->Grid->SetFixedCols(1);
    Frame->Grid->SetDrawingStyle(gdsClassic);
    Frame->Grid->SetCtl3D(true);
    const QImage I = Frame->Grid->viewport()->grab().toImage();
    // Samples the header corner and two data rows of the fixed column; row 2, the current row, is
    // not among them.
    for (int Row : {0, 1, 3}) {
        SCOPED_TRACE(Row);
        const QRect R = Frame->Grid->CellRect(0, Row);
        ASSERT_FALSE(R.isEmpty());
        const int X = R.left() + R.width() / 3, Y = R.top() + R.height() / 2;
        EXPECT_EQ(I.pixelColor(R.left(), Y), Light);
        EXPECT_EQ(I.pixelColor(R.right(), Y), Dark);
        EXPECT_EQ(I.pixelColor(X, R.top()), Light);
        EXPECT_EQ(I.pixelColor(X, R.bottom()), Dark);
    }
}

TEST_F(GridFrameDraw, ADisabledFrameEmbossesItsHeaders)
{
    Frame->SetCaptions(0, QStringLiteral("Name"));
    Frame->AddSuperCaption(QStringLiteral("People"), 0, 1);
    const QColor Light = ColorToQColor(clBtnHighlight), Dark = ColorToQColor(clBtnShadow);
    // Counts pixels of exactly one colour in a fresh rendering, so a call after SetEnabled sees
    // the new look. The outermost pixels are left out, because the header's own edges use the same
    // light and shadow colours.
    auto Count = [&](const QRect& Area, const QColor& Colour) {
        const QImage I = Frame->Grid->viewport()->grab().toImage();
        int N = 0;
        for (int Y = Area.top() + 1; Y < Area.bottom() - 1; ++Y)
            for (int X = Area.left() + 1; X < Area.right(); ++X)
                N += I.pixelColor(X, Y) == Colour;
        return N;
    };
    const QRect R = Frame->Grid->CellRect(0, 0);
    // The header cell is split into the super caption above and the caption below, leaving out the
    // rows around the dividing line. With a height of 40, Upper covers rows 0 to 17 and Lower rows
    // 21 to 38.
    const QRect Upper(R.left(), R.top(), R.width(), R.height() / 2 - 2);
    const QRect Lower(R.left(), R.top() + R.height() / 2 + 1, R.width(), R.height() / 2 - 2);
    EXPECT_EQ(Count(Lower, Light), 0) << "enabled: plain text";
    EXPECT_EQ(Count(Upper, Light), 0);
    Frame->SetEnabled(false);
    EXPECT_GT(Count(Lower, Light), 0) << "the caption's light copy";
    EXPECT_GT(Count(Lower, Dark), 0) << "the caption in the shadow colour";
    EXPECT_GT(Count(Upper, Light), 0) << "the super caption too";
    EXPECT_GT(Count(Upper, Dark), 0);
}

} // namespace

} // namespace GridFrameDrawTestFile
