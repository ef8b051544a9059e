// The grid frame's drawing: highlight levels instead of a two-colour selection, colour tables
// computed in linear light so text keeps its contrast at every level, cell states, headers with
// super captions and sort arrows, and the funnel on an associated splitter.
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/QxObjectU.h"
#include "QxCommon/gui/QxColorsU.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

#include <array>
#include <cmath>
#include <mutex>

namespace {

using TLevels = std::array<TLinearRGB, 256>;

// The first index is the kind of cell: 0 ordinary, 1 fixed or read-only, 2 rejected by the value
// check. Backgrounds have one entry per highlight level from 0 to 255. Limits holds, per kind and
// text style, a rising list of levels, each with the colour used up to it.
struct TTables {
    std::array<TLevels, 3> Linear;
    std::array<std::array<TColor, 256>, 3> Back{};
    std::array<std::array<std::vector<TTextColourLimit>, 7>, 3> Limits;
};

TTables& Tables()
{
    static TTables T;
    return T;
}

std::once_flag GInitOnce;

// The lookups call this first, so the tables exist before any is read. InitHighlightColours may
// also be called directly to build them anew; the flag does not know of that, so the first lookup
// still runs it once.
void EnsureTables() { std::call_once(GInitOnce, [] { InitHighlightColours(); }); }

// A weighted brightness, green counting most and blue least. Pure red gives the root of 0.299,
// about 0.55, and counts as light; pure blue gives about 0.34 and counts as dark.
bool IsLight(const TLinearRGB& C) { return std::sqrt(0.299 * C.R * C.R + 0.587 * C.G * C.G + 0.114 * C.B * C.B) >= 0.5; }

QColor Q(TColor C) { return ColorToQColor(C); }

// Disabled text as the classic look shows it: a light copy one pixel down and right under the
// text in the shadow colour, as if pressed into the surface.
void DrawEmbossedText(QPainter& P, const QRect& R, int Flags, const QString& Text)
{
    // The light copy goes first, so that the shadow text lies on top where the two overlap.
    P.setPen(Q(clBtnHighlight));
    P.drawText(R.translated(1, 1), Flags, Text);
    P.setPen(Q(clBtnShadow));
    P.drawText(R, Flags, Text);
}

QString Tr(const char* Text) { return QCoreApplication::translate("QxGridFrame", Text); }

} // namespace

// ---- colour tables ------------------------------------------------------------------------

void InitHighlightColours()
{
    // Builds the backgrounds first, as every choice of text colour is measured against them. Then,
    // for each kind and style, it picks one text colour for level 0 and one for level 255 and
    // searches for the level where the first gives way to the second.
    TTables& T = Tables();
    const TLinearRGB W = ColorToLinearRGB(clWindow), H = ColorToLinearRGB(clHighlight), F = ColorToLinearRGB(clBtnFace);
    const TLinearRGB Red = MakeLinearRGB(1, 0, 0);
    // The blend factor is the share of the first colour, as level 0 gives the window and level 255
    // the highlight. For kind 2 this value is therefore what the ordinary background keeps: 0.7 on
    // a light window leaves 0.3 for red, 0.95 on a dark one leaves 0.05.
    const double RedShare = IsLight(W) ? 0.7 : 0.95;
    for (int I = 0; I < 256; ++I) {
        T.Linear[0][I] = BlendLinearRGB(H, W, I / 255.0);
        // Fixed and read-only cells reach only 60 percent of the highlight, so they stay distinct
        // from an ordinary selected cell. Level 128 gives 0.6 * 128 / 255, about 0.3.
        T.Linear[1][I] = BlendLinearRGB(H, F, 0.6 * I / 255.0);
        T.Linear[2][I] = BlendLinearRGB(T.Linear[0][I], Red, RedShare);
        for (int K = 0; K < 3; ++K)
            T.Back[K][I] = LinearRGBToColor(T.Linear[K][I]);
    }
    // The fully highlighted cell is exactly the highlight colour.
    T.Back[0][255] = ColorToRGB(clHighlight);

    const TLinearRGB WindowText = ColorToLinearRGB(clWindowText), HighlightText = ColorToLinearRGB(clHighlightText),
                     HotLight = ColorToLinearRGB(clHotLight), GrayText = ColorToLinearRGB(clGrayText),
                     BtnText = ColorToLinearRGB(clBtnText);
    const TLinearRGB Black = MakeLinearRGB(0, 0, 0), White = MakeLinearRGB(1, 1, 1);
    const TLinearRGB DkGreen = MakeLinearRGB(0, 0.3, 0), LtGreen = MakeLinearRGB(0.5, 1, 0.5),
                     Purple = MakeLinearRGB(0.4, 0, 0.5), Pink = MakeLinearRGB(1, 0.5, 1),
                     DkRed = MakeLinearRGB(0.5, 0, 0), Orange = MakeLinearRGB(1, 0.5, 0);
    // The styles filled for each kind. Those left out, such as style 1 for kind 0 or style 5 for
    // kind 2, keep an empty list, for which GetHighlightTextColour answers with the window text
    // colour. A style newly used with a kind must be added here.
    const std::array<std::vector<int>, 3> Styles = {std::vector<int>{0, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {0, 2, 3, 4}};
    for (int K = 0; K < 3; ++K) {
        for (auto& L : T.Limits[K])
            L.clear();
        const TLinearRGB B0 = T.Linear[K][0], B255 = T.Linear[K][255];
        // Black or white, whichever suits the background at each end: the last resort when no
        // themed colour has enough contrast.
        const TLinearRGB R0 = IsLight(B0) ? Black : White, R255 = IsLight(B255) ? Black : White;
        for (int S : Styles[K]) {
            // The least contrast accepted. Style 5, the grey text of deleted objects, may be
            // fainter than the rest.
            const double M = S == 5 ? 0.07 : 0.15;
            auto C = [](const TLinearRGB& A, const TLinearRGB& B) { return LinearRGBContrast(A, B); };
            // Takes the first colour with enough contrast, else the last one listed. The order is
            // thus a preference, and the last entry must be an acceptable fallback.
            auto First = [&](std::initializer_list<TLinearRGB> L, const TLinearRGB& Bg) {
                for (const TLinearRGB& X : L)
                    if (C(X, Bg) >= M)
                        return X;
                return *(L.end() - 1);
            };
            // Takes the colour with the most contrast; on a tie the earlier one stays.
            auto Best = [&](std::initializer_list<TLinearRGB> L, const TLinearRGB& Bg) {
                TLinearRGB B = *L.begin();
                for (const TLinearRGB& X : L)
                    if (C(X, Bg) > C(B, Bg))
                        B = X;
                return B;
            };
            TLinearRGB T0, T1;
            bool HaveT1 = false;
            switch (S) {
            case 0:
                // On ordinary cells the system's own pair is used as it stands, without a contrast
                // test, so they look like other controls.
                if (K == 0) {
                    T0 = WindowText;
                    T1 = HighlightText;
                    HaveT1 = true;
                } else {
                    T0 = First({WindowText, R0}, B0);
                }
                break;
            case 1:
                T0 = BtnText;
                break;
            case 2:
                T0 = K == 0 ? HotLight : First({HotLight, R0}, B0);
                break;
            case 3:
            case 4: {
                // Styles 3 and 4, new and changed objects, each have a dark and a light shade of
                // one hue, so the hue survives on light and dark windows alike.
                const TLinearRGB A = S == 3 ? DkGreen : Purple, B = S == 3 ? LtGreen : Pink;
                T0 = Best({A, B}, B0);
                if (C(T0, B0) < M)
                    T0 = R0;
                // T0 stands first, so on equal contrast the text keeps its colour over all levels.
                T1 = Best({T0, A, B, HighlightText}, B255);
                if (C(T1, B255) < M)
                    T1 = R255;
                HaveT1 = true;
                break;
            }
            case 5:
                T0 = First({GrayText, R0}, B0);
                break;
            default:
                T0 = First({Red, DkRed, Orange}, B0);
                T1 = First({Red, Orange, DkRed}, B255);
                HaveT1 = true;
                break;
            }
            if (!HaveT1)
                T1 = First({T0, HighlightText, R255}, B255);
            const TColor C0 = LinearRGBToColor(T0), C1 = LinearRGBToColor(T1);
            auto& Out = T.Limits[K][S];
            if (C0 == C1) {
                Out = {TTextColourLimit{C0, 255}};
                continue;
            }
            // A bisection for the level where T0 gives way. T0 is kept while it has at least the
            // contrast of T1, and in the lower half also while it merely stays above M. The first
            // probe is level 127: if T0 holds there, the search goes on in 128 to 255 with 191,
            // where T0 must match T1. It relies on the preference changing only once along the
            // levels.
            int Lo = 0, Hi = 255;
            while (Lo < Hi) {
                const int X = (Lo + Hi) / 2;
                const TLinearRGB& Bg = T.Linear[K][X];
                const double A = C(T0, Bg), B = C(T1, Bg);
                if (A >= B || (A > M && X < 128))
                    Lo = X + 1;
                else
                    Hi = X;
            }
            int L = Lo;
            // Keeps level 255 for the second entry even if the window text would read well there,
            // so that the exact highlight text colour has a place to go.
            if (K == 0 && S == 0 && L == 255)
                L = 254;
            if (L == 255)
                Out = {TTextColourLimit{C0, 255}};
            else
                Out = {TTextColourLimit{C0, L}, TTextColourLimit{C1, 255}};
        }
    }
    // The fully highlighted normal cell writes in exactly the highlight-text colour.
    if (T.Limits[0][0].size() == 2)
        T.Limits[0][0][1].Colour = ColorToRGB(clHighlightText);
}

// The kind is folded into the three tables, so 129 reads table 1 and 130 table 2, while the level
// is clamped to 0 to 255. The first call builds the tables.
TColor GetHighlightBackColour(int Kind, int Level)
{
    EnsureTables();
    return Tables().Back[size_t((Kind % 128) % 3)][size_t(std::clamp(Level, 0, 255))];
}

// Returns a reference into the shared tables, whose lists are rewritten by InitHighlightColours;
// do not hold it across a rebuild. Unlike the background lookup, the kind is clamped here and not
// folded.
const std::vector<TTextColourLimit>& GetHighlightTextLimits(int Kind, int Style)
{
    EnsureTables();
    Kind = std::clamp(Kind, 0, 2);
    // Kind 1 has no list for style 0; its plain text is style 1, in the button text colour.
    if (Style == 0 && Kind == 1)
        Style = 1;
    return Tables().Limits[size_t(Kind)][size_t(std::clamp(Style, 0, 6))];
}

TColor GetHighlightTextColour(int Kind, int Style, int Level)
{
    const auto& L = GetHighlightTextLimits(Kind, Style);
    if (L.empty())
        return ColorToRGB(clWindowText);
    // The limits rise and include their own level. With entries ending at 140 and 255, level 140
    // takes the first colour and 141 the second.
    for (const TTextColourLimit& X : L)
        if (X.Level >= Level)
            return X.Colour;
    return L.back().Colour;
}

void CalcCheckBoxRect(const QRect& Cell, TAlignment Alignment, QRect& Box)
{
    // The box is a square two pixels smaller than the cell's height. In a cell 100 wide and 20
    // high, starting at 0, it is 18 wide and starts at 2 on the left, at 81 on the right and at 41
    // in the centre.
    const int H = Cell.height(), W = Cell.width();
    int Left = Cell.left() + 2;
    if (Alignment == taRightJustify)
        Left = Cell.left() + W + 1 - H;
    else if (Alignment == taCenter)
        Left = Cell.left() + (W + 2 - H) / 2;
    Box = QRect(Left, Cell.top() + 1, H - 2, H - 2);
}

void FitTextToCell(const QFontMetrics& Metrics, QRect& Rect, QString& Text, bool Centre)
{
    // Rect comes in as the cell and goes out as the text's own rectangle, and Text is overwritten
    // with its shortened form, so callers pass copies. Three pixels stay free on the left: in a
    // cell 60 wide, 57 remain, and a text of 40 starts at 3, or centred at 3 + 8 = 11.
    const QRect Cell = Rect;
    const int Avail = std::max(0, Cell.width() - 3);
    Text = Metrics.elidedText(Text, Qt::ElideRight, Avail, Qt::TextSingleLine);
    const int W = Metrics.horizontalAdvance(Text), H = Metrics.height();
    Rect = QRect(Cell.left() + 3, Cell.top() + (Cell.height() - H) / 2, std::min(W, Avail), H);
    if (Centre)
        Rect.translate((Avail - Rect.width()) / 2, 0);
}

void DrawCheckBox(QPainter& Canvas, const QRect& Rect, bool Radio, TCheckBoxState State, bool Hot, bool Disabled,
                  const QWidget* Widget)
{
    QStyleOptionButton O;
    if (Widget)
        O.initFrom(Widget);
    // Set after initFrom, which fills in the widget's own rectangle.
    O.rect = Rect;
    // initFrom also copies the focus and hover state of the whole widget, here the grid. Left in,
    // they would show on every box and not just on the hot one.
    O.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    O.state |= State == cbChecked ? QStyle::State_On : State == cbGrayed ? QStyle::State_NoChange : QStyle::State_Off;
    if (Disabled)
        O.state &= ~QStyle::State_Enabled;
    else {
        O.state |= QStyle::State_Enabled;
        if (Hot)
            O.state |= QStyle::State_MouseOver;
    }
    QStyle* S = Widget ? Widget->style() : QApplication::style();
    S->drawPrimitive(Radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &O, &Canvas, Widget);
}

// ---- the frame's cells --------------------------------------------------------------------

bool TQxGridFrame::IsPlaceholderRow(int ARow) const
{
    // A row without an object is a placeholder only when the grid has no blank ending; with one,
    // such a row is drawn as ordinary, since it invites input.
    return ARow >= Grid->FixedRows() && !QxObjects(ARow) && !FEmptyEnding;
}

bool TQxGridFrame::IsDeadLink(int ACol, int ARow) const
{
    // The test for an empty prefix is needed, as every text starts with the empty one and every
    // link would be dead.
    return !FDeadLinkPfx.isEmpty() && Grid->Cells(ACol, ARow).startsWith(FDeadLinkPfx);
}

// Gives 255 for a selected cell, half for the rest of its row and 0 elsewhere, before dimming and
// the sort column are applied. The half is 127.5, rounded to 128.
int TQxGridFrame::GetCellHighlightLevel(int ACol, int ARow) const
{
    bool InRow, InCell;
    const TGridRect S = Grid->Selection();
    // With range selection the rows and columns of the selection count; otherwise the cursor does,
    // and goRowSelect lifts its whole row to the full level.
    if (Grid->Options() & goRangeSelect) {
        InRow = ARow >= S.Top && ARow <= S.Bottom;
        InCell = InRow && ACol >= S.Left && ACol <= S.Right;
    } else {
        InRow = ARow == Grid->Row();
        InCell = InRow && ((Grid->Options() & goRowSelect) || ACol == Grid->Col());
    }
    double V = InCell ? 1.0 : InRow ? 0.5 : 0.0;
    // The in-place editor counts as the grid, or opening it would dim the row being edited. The
    // find row also prevents dimming, but does not bring out the sort column.
    const bool GridFocus = Grid->hasFocus() || Grid->InplaceEditor()->hasFocus();
    if (V > 0 && FDimSelection > 0 && !GridFocus && !FindRowHasFocus())
        V = FDimSelection == 255 ? 0.0 : V * (255 - FDimSelection) / 255.0;
    if (GridFocus && FSorted && FColumnClick && Grid->FixedRows() > 0 && ACol == FSortColumn)
        V = std::min(1.0, V + 0.1);
    return int(std::nearbyint(V * 255));
}

// Decides the background table (Kind) and the text style for one cell; the highlight level is
// separate. Painting and CalcCellColors both go through here, so they agree on a cell.
void TQxGridFrame::CellKindAndStyle(int ACol, int ARow, int& Kind, int& Style)
{
    const bool Placeholder = IsPlaceholderRow(ARow);
    const bool Disabled = !(Grid->isEnabled() && isEnabled());
    const bool Fixed = ACol < Grid->FixedCols() || ARow < Grid->FixedRows();
    const TColumnProp* Props = ColumnProp(ACol);
    TQxObject* Obj = Fixed ? nullptr : QxObjects(ARow);
    const bool Deleted = FShowObjState && Obj && Obj->IsDeleted();
    bool ReadOnlyCell = Placeholder || Deleted;
    // Single cells are looked at only while the grid as a whole is editable. In a read-only grid
    // this test would turn every cell grey.
    if (!ReadOnlyCell && !FReadOnly && !Fixed)
        ReadOnlyCell = (Props && Props->NoEdit()) || !CanEditRow(ACol, ARow);
    Kind = 0;
    if (Fixed || (Disabled && FGrayReadOnly) || Deleted || ReadOnlyCell) {
        Kind = 1;
    } else if (!Placeholder && !Disabled && OnValueCheck) {
        TValueState State = vsNormal;
        // The owner's check runs from within painting, and twice for a cell with a check box, so a
        // slow handler slows the drawing. Fixed, read-only and deleted cells are not checked.
        OnValueCheck(this, ACol, ARow, State);
        if (State != vsNormal)
            Kind = 2;
    }
    Style = Kind == 1 ? 1 : 0;
    // A live link keeps the link colour even when its object is new or changed; a dead one falls
    // through to the object's state. Among the states deleted comes first, then new, then changed.
    // A deleted object also forces kind 1, so style 5 does not meet kind 2.
    if (!Fixed && !Placeholder && !Deleted && Props && Props->Link && !IsDeadLink(ACol, ARow))
        Style = 2;
    else if (FShowObjState && Obj)
        Style = Deleted ? 5 : Obj->IsNew() ? 3 : Obj->IsChanged() ? 4 : Style;
}

void TQxGridFrame::CalcCellColors(int ACol, int ARow, TColor& Background, TColor& Foreground)
{
    int Kind = 0, Style = 0;
    CellKindAndStyle(ACol, ARow, Kind, Style);
    const int Level = GetCellHighlightLevel(ACol, ARow);
    Background = GetHighlightBackColour(Kind, Level);
    Foreground = GetHighlightTextColour(Kind, Style, Level);
}

// Draws captions, edges and the sort arrow over a background the caller has already filled.
// TextRect returns the room left for the column's own title: the lower half under a super caption,
// else the whole cell.
void TQxGridFrame::DrawHeaderCell(QPainter& P, int ACol, int ARow, const QRect& Rect, TColor Back, TColor Fore,
                                  QRect& TextRect)
{
    // Every fixed cell is raised; the super caption and the sort arrow belong to the header row.
    QString SupCaption;
    int First = 0, Last = 0;
    const bool Sup = ARow == 0 && HasSuperCaption(ACol, SupCaption, First, Last);
    QRect Lower = Rect;
    const int Line = Grid->GridLineWidth();
    if (Sup) {
        QRect Upper(Rect.left(), Rect.top(), Rect.width(), Rect.height() / 2);
        Lower.setTop(Upper.bottom() + 1);
        // Widens the caption's box from this cell to its whole group, so that each column places
        // the text by the group and not by its own width. For column 3 of a group 2 to 4, each 50
        // wide with 1 pixel lines, it grows by 51 on either side to 152. Last may lie past the
        // grid's columns, hence the second test.
        for (int C = ACol - 1; C >= First; --C)
            Upper.setLeft(Upper.left() - Grid->ColWidths(C) - Line);
        for (int C = ACol + 1; C <= Last && C < Grid->ColCount(); ++C)
            Upper.setRight(Upper.right() + Grid->ColWidths(C) + Line);
        if (Alignment(ACol) == taRightJustify)
            Upper.translate(-3, 0);
        QFont Bold = P.font();
        Bold.setBold(true);
        P.save();
        P.setFont(Bold);
        QRect CapRect = Upper;
        QString Cap = SupCaption;
        FitTextToCell(QFontMetrics(Bold), CapRect, Cap, true);
        if (!(Grid->isEnabled() && isEnabled())) {
            DrawEmbossedText(P, CapRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Cap);
        } else {
            P.setPen(Q(BlendColors(Fore, Back, 196)));
            P.drawText(CapRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Cap);
        }
        const int Y = Upper.bottom();
        // The underline stops 3 pixels short at the group's outer ends, which leaves a gap between
        // neighbouring groups, and runs through within the group.
        const int X0 = ACol == First ? Rect.left() + 3 : Rect.left();
        const int X1 = ACol == Last ? Rect.right() - 3 : Rect.right();
        P.setPen(Q(clBtnShadow));
        P.drawLine(X0, Y - 1, X1, Y - 1);
        P.setPen(Q(clBtnHighlight));
        P.drawLine(X0, Y, X1, Y);
        P.restore();
    }
    // Edges: light left, dark right; pressed headers the other way round.
    const bool Pressed = FDownCol == ACol;
    const int EdgeTop = Sup ? Lower.top() : Rect.top();
    P.setPen(Q(Pressed ? cl3DDkShadow : clBtnHighlight));
    // Inside a group the side edges start below the caption, so they do not cut through it; only
    // the first column's left and the last one's right edge run the full height.
    P.drawLine(Rect.left(), (Sup && ACol != First) ? EdgeTop : Rect.top(), Rect.left(), Rect.bottom());
    P.setPen(Q(Pressed ? cl3DLight : clBtnShadow));
    P.drawLine(Rect.right(), (Sup && ACol != Last) ? EdgeTop : Rect.top(), Rect.right(), Rect.bottom());
    // The classic raised look closes the edges at the top (the super caption's underline takes
    // that place when there is one) and the bottom.
    if (Grid->Ctl3D() && Grid->DrawingStyle() == gdsClassic) {
        if (!Sup) {
            P.setPen(Q(Pressed ? cl3DDkShadow : clBtnHighlight));
            P.drawLine(Rect.left(), Rect.top(), Rect.right(), Rect.top());
        }
        P.setPen(Q(Pressed ? cl3DLight : clBtnShadow));
        P.drawLine(Rect.left(), Rect.bottom(), Rect.right(), Rect.bottom());
    }
    // The sort arrow at the top centre.
    if (ARow == 0 && FSorted && FColumnClick && ACol == FSortColumn && Rect.width() > 4) {
        const int Cx = Rect.left() + Rect.width() / 2, Top = (Sup ? Lower.top() : Rect.top()) + 1;
        QPolygon Arrow;
        // The tip points up for a forward sort and down for a backward one. A solid arrow stands
        // for automatic sorting, a hollow one for a sort without it.
        if (FSortForward)
            Arrow << QPoint(Cx - 2, Top + 2) << QPoint(Cx + 2, Top + 2) << QPoint(Cx, Top);
        else
            Arrow << QPoint(Cx - 2, Top) << QPoint(Cx + 2, Top) << QPoint(Cx, Top + 2);
        P.setPen(Q(clBtnText));
        P.setBrush(Q(FAutoSort ? clBtnText : clBtnFace));
        P.drawPolygon(Arrow);
        // The painter is shared with the rest of the cell's drawing, so the brush does not stay
        // set.
        P.setBrush(Qt::NoBrush);
    }
    TextRect = Lower;
}

// Paints one cell in a fixed order: background, header parts, then box or text, then the focus
// frame. Each step draws over the one before, and the header step also supplies the rectangle for
// the text.
void TQxGridFrame::GridDrawCell(QObject*, int ACol, int ARow, const QRect& Rect, TGridDrawState State)
{
    QPainter* PP = Grid->Canvas();
    if (!PP || Rect.height() <= 0)
        return;
    QPainter& P = *PP;
    int Kind = 0, Style = 0;
    CellKindAndStyle(ACol, ARow, Kind, Style);
    const int Level = GetCellHighlightLevel(ACol, ARow);
    const TColor Back = GetHighlightBackColour(Kind, Level);
    const TColor Fore = GetHighlightTextColour(Kind, Style, Level);
    const bool Fixed = ACol < Grid->FixedCols() || ARow < Grid->FixedRows();
    const bool Placeholder = IsPlaceholderRow(ARow);
    const TColumnProp* Props = ColumnProp(ACol);
    QString Text = Grid->Cells(ACol, ARow);
    bool Box = !Fixed && !Placeholder && Props && Props->IsCheckBox();
    // The owner may turn the box off for this cell through the reference; its text is then drawn
    // like that of any other column.
    if (Box && Props->CheckBox()->OnMixCheck)
        Props->CheckBox()->OnMixCheck(this, ACol, ARow, Box);
    const bool Link = Props && Props->Link;
    const bool Dead = Link && IsDeadLink(ACol, ARow);
    // The marker is removed only from what is shown; the cell keeps it, and IsDeadLink goes on
    // finding it there.
    if (Dead)
        Text = Text.mid(FDeadLinkPfx.size());
    const bool SortHeader = FSorted && FColumnClick && Fixed && ARow == 0 && ACol == FSortColumn;
    QFont Font = Grid->font();
    if (Link && !Dead && !Fixed && !Box)
        Font.setUnderline(true);
    P.setFont(Font);
    const bool Disabled = !(Grid->isEnabled() && isEnabled());

    QString SupCaption;
    int SupFirst = 0, SupLast = 0;
    const bool Sup = Fixed && ARow == 0 && HasSuperCaption(ACol, SupCaption, SupFirst, SupLast);
    if (SortHeader) {
        QRect G = Rect;
        // Under a super caption only the lower half gets the gradient; the caption's half is plain
        // button face.
        if (Sup) {
            P.fillRect(Rect, Q(clBtnFace));
            G.setTop(Rect.top() + Rect.height() / 2);
        }
        QLinearGradient Grad(G.topLeft(), G.bottomLeft());
        // The shaded end lies at the bottom for a forward sort and at the top for a backward one,
        // so the direction shows in the shading as well as in the arrow.
        Grad.setColorAt(FSortForward ? 0 : 1, Q(clBtnFace));
        Grad.setColorAt(FSortForward ? 1 : 0, Q(GetHighlightBackColour(1, 128)));
        P.fillRect(G, Grad);
    } else {
        P.fillRect(Rect, Q(Back));
    }
    QRect TextRect = Rect;
    if (Fixed)
        DrawHeaderCell(P, ACol, ARow, Rect, Back, Fore, TextRect);
    // A check box column on a row without an object draws no box and takes the text branch.
    if (Box && QxObjects(ARow)) {
        QRect BoxRect;
        CalcCheckBoxRect(Rect, Props->Alignment(), BoxRect);
        int KindForState = 0, StyleForState = 0;
        CellKindAndStyle(ACol, ARow, KindForState, StyleForState);
        const bool ReadOnlyCell = KindForState == 1;
        DrawCheckBox(P, BoxRect, Props->CheckBox()->Radio, CheckState(ACol, ARow), (State & gdSelected) != 0,
                     ReadOnlyCell || Disabled, Grid);
    } else {
        QString Fitted = Text;
        QRect R = TextRect;
        FitTextToCell(P.fontMetrics(), R, Fitted, false);
        if (OnDrawCell) {
            // The handler receives the whole text, not the elided one. Only if it changes the text
            // is the fitting done again, from the full text rectangle.
            QString Changed = Text;
            OnDrawCell(this, ACol, ARow, R, State, Changed);
            if (Changed != Text) {
                Fitted = Changed;
                R = TextRect;
                FitTextToCell(P.fontMetrics(), R, Fitted, false);
            }
        }
        const TAlignment A = Alignment(ACol);
        // The width left after keeping 3 pixels free on the right. In a cell from 0 to 99 a text
        // of 40 covers 3 to 42 and leaves 54: right-aligned it moves to 57 to 96, centred by 27 to
        // 30 to 69.
        const int Free = TextRect.right() - 3 - R.right();
        if (A == taRightJustify && Free > 0)
            R.translate(Free, 0);
        else if (A == taCenter && Free > 0)
            R.translate(Free / 2, 0);
        // The blank ending row invites a new item across its cells.
        const int Last = Grid->RowCount() - 1;
        const bool Hint = Grid->isEnabled() && FEmptyEnding && !FReadOnly && ARow == Last && !Fixed
                          && RowIsBlank(Last);
        if (Hint) {
            P.setPen(Q(BlendColors(Fore, Back, 64)));
            P.setFont(Grid->font());
            // Counted from the grid's left edge and not from this cell, so every cell of the row
            // places the sentence at the same spot and the pieces join into one line.
            const int X = FFixedColWidth + 3;
            const QRect H(X, R.top(), 10000, R.height());
            // The whole invitation on one line where the grid is wide enough; narrower, wrapped in
            // a row high enough for its lines (InvitationHeight), else the short one, else that
            // one elided: never a text cut off at the grid's edge.
            const int room = Grid->viewport()->width() - X - 3;
            const QString invite = Tr("Double click an empty cell here to add a new item.");
            const QRect Lines(X, Rect.top() + 1, std::max(0, room), Rect.height() - 2);
            if (P.fontMetrics().horizontalAdvance(invite) <= room)
                P.drawText(H, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, invite);
            else if (room > 0 && Lines.height() >= InvitationHeight() - 2)
                P.drawText(Lines, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, invite);
            else
                P.drawText(H, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                           P.fontMetrics().elidedText(Tr("Double click to add an item."), Qt::ElideRight,
                                                      std::max(0, room)));
        } else if (Fixed && Disabled) {
            DrawEmbossedText(P, R, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Fitted);
        } else {
            P.setPen(Q(Fore));
            P.drawText(R, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Fitted);
        }
    }
    // Under row selection no single cell gets a frame. The frame also stays while the find row has
    // the focus, so the user still sees the current cell.
    if ((State & gdFocused) && (Grid->hasFocus() || FindRowHasFocus()) && !(Grid->Options() & goRowSelect)) {
        QStyleOptionFocusRect O;
        O.initFrom(Grid);
        O.rect = Rect;
        O.backgroundColor = Q(Back);
        Grid->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &O, &P, Grid);
    }
    // Undoes the underline, so it does not carry over to whatever is painted next.
    P.setFont(Grid->font());
}

int TQxGridFrame::InvitationHeight() const
{
    const QFontMetrics M(Grid->font());
    // The same room as in GridDrawCell, where the 3 pixels on each side are taken off in two
    // steps: a viewport of 300 with 20 of fixed columns gives 274 in both. Change them together,
    // or the row's height no longer fits the wrapped text.
    const int room = Grid->viewport()->width() - FFixedColWidth - 6;
    const QString invite = Tr("Double click an empty cell here to add a new item.");
    if (room <= 0 || M.horizontalAdvance(invite) <= room)
        return Grid->DefaultRowHeight();
    // The box is practically unlimited in height, so the wrapped text alone decides. The 4 extra
    // pixels cover the margins drawn around the lines, and the row does not go below the default
    // height.
    return std::max(Grid->DefaultRowHeight(),
                    M.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, invite).height() + 4);
}

// ---- properties that repaint --------------------------------------------------------------

void TQxGridFrame::SetDimSelection(quint8 Value)
{
    if (Value == FDimSelection)
        return;
    FDimSelection = Value;
    // A range may span several rows, so the whole grid is repainted; otherwise only the current
    // row shows the level. The splitter follows, as its funnel is dimmed by the same value.
    if (Grid->Options() & goRangeSelect)
        Grid->InvalidateGrid();
    else
        InvalidateRow(Grid->Row());
    RepaintSplitter();
}

void TQxGridFrame::SetGrayReadOnly(bool Value)
{
    if (Value == FGrayReadOnly)
        return;
    FGrayReadOnly = Value;
    if (FReadOnly)
        Grid->InvalidateGrid();
}

bool TQxGridFrame::Gridlines() const { return Grid->GridLineWidth() > 0; }

void TQxGridFrame::SetGridlines(bool Value)
{
    // The state is read from the grid's line width, with no flag of its own to fall out of step.
    if (Value == Gridlines())
        return;
    Grid->SetGridLineWidth(Value ? 1 : 0);
    RepaintSplitter();
    // Lines take width from the columns, so elastic ones are fitted again before the owner hears
    // of the change.
    if (IsElastic())
        FitElasticColumns(-1);
    if (OnGridlineToggle)
        OnGridlineToggle(this);
}

// ---- the splitter's funnel ----------------------------------------------------------------

void TQxGridFrame::AssociateSplitter(QWidget* ASplitter, const QString& ACaption)
{
    // The old splitter is released first and repainted, so it shows its own look again. This also
    // covers a call with null, which only ends the association.
    if (FSplitter) {
        FSplitter->removeEventFilter(this);
        FSplitter->update();
    }
    FSplitter = ASplitter;
    if (ASplitter) {
        // The splitter's own painting is taken over while associated and given back on removal.
        ASplitter->installEventFilter(this);
        // The height of the grid's first line in the splitter's own coordinates: with the viewport
        // at 340 on the screen and the splitter at 300 it is 40. PaintSplitter adds it to each row
        // position.
        FSpltOffset = ASplitter->mapFromGlobal(Grid->viewport()->mapToGlobal(QPoint(0, 0))).y();
        FSpltCaption = ACaption;
        ASplitter->update();
    } else {
        FSpltOffset = 0;
        FSpltCaption.clear();
    }
}

void TQxGridFrame::RepaintSplitter()
{
    // While FUpdate is not 0 the request is dropped, not stored.
    if (FSplitter && FUpdate == 0)
        FSplitter->update();
}

// Draws a funnel that leads from the current row, at the splitter's left edge, to its full height
// at the right edge. Without a current object, or with the selection fully dimmed, only the plain
// background remains.
void TQxGridFrame::PaintSplitter(QPainter& Canvas)
{
    QWidget* S = FSplitter;
    if (!S)
        return;
    const TColor SplitterColour = QColorToColor(S->palette().color(QPalette::Button));
    Canvas.fillRect(S->rect(), Q(SplitterColour));
    if (!QxObject() || FDimSelection == 255)
        return;
    const bool Enabled = isEnabled();
    TColor Funnel = ColorToRGB(clHighlight);
    if (!Enabled)
        Funnel = ColorToGray(Funnel);
    // A highlight too close to the splitter's own colour would hardly show, so button text colour
    // is mixed in.
    if (ColorDifference(Funnel, SplitterColour) <= 0.4)
        Funnel = BlendColors(Funnel, ColorToRGB(clBtnText), 200);
    FSpltColour = Funnel;
    // The current row's extent, also when scrolled out of view.
    const int HLine = (Grid->Options() & goHorzLine) ? Grid->GridLineWidth() : 0;
    const int Row = Grid->Row();
    QRect RowRect = Grid->CellRect(Grid->LeftCol(), Row);
    // A row out of view has no rectangle, so its place is reckoned from the top visible row. With
    // rows of 20 and lines of 1, row 10 above top row 13 lies 63 pixels higher, and row 15 lies 42
    // lower. The height is then replaced, as it was that of the top row.
    if (RowRect.isEmpty()) {
        const int Top = Grid->TopRow();
        RowRect = Grid->CellRect(Grid->LeftCol(), Top);
        if (Row < Top)
            for (int R = Row; R < Top; ++R)
                RowRect.translate(0, -(Grid->RowHeights(R) + HLine));
        else
            for (int R = Top; R < Row; ++R)
                RowRect.translate(0, Grid->RowHeights(R) + HLine);
        RowRect.setHeight(Grid->RowHeights(Row));
    }
    const int Top = FSpltOffset + RowRect.top() - HLine;
    const int Bottom = FSpltOffset + RowRect.bottom();
    TColor Pen = Funnel, Fill = ColorToRGB(clHighlight);
    if (!Enabled) {
        Pen = BlendColors(SplitterColour, RGB(0, 0, 0), 153);
        Fill = BlendColors(SplitterColour, RGB(0, 0, 0), 204);
    }
    // The stronger the dimming, the closer both colours come to the splitter's own, in step with
    // the row in the grid.
    if (FDimSelection > 0) {
        Pen = BlendColors(SplitterColour, Pen, FDimSelection);
        Fill = BlendColors(SplitterColour, Fill, FDimSelection);
    }
    const int W = S->width(), H = S->height();
    // At least one pixel each way, since an image without size cannot be painted on.
    QImage Img(std::max(1, W), std::max(1, H), QImage::Format_ARGB32_Premultiplied);
    Img.fill(Q(SplitterColour));
    {
        QPainter P(&Img);
        P.setRenderHint(QPainter::Antialiasing);
        // Starts at the top right corner, curves to the row's top on the left, goes down to its
        // bottom and curves out to the bottom right corner. With a height of 400 and a row from
        // 100 to 120, those 20 pixels widen to 400. The left side lies at -1, just outside the
        // image, so its outline does not draw a line between row and funnel.
        QPainterPath Path(QPointF(W, 0));
        Path.cubicTo(QPointF(0, 0), QPointF(W, Top), QPointF(-1, Top));
        Path.lineTo(-1, Bottom);
        Path.cubicTo(QPointF(W, Bottom), QPointF(0, H), QPointF(W, H));
        Path.closeSubpath();
        QLinearGradient G(0, 0, W, 0);
        // The fill starts in the splitter's colour beside the grid and reaches its full strength
        // at the far edge.
        G.setColorAt(0, Q(SplitterColour));
        G.setColorAt(1, Q(Fill));
        P.fillPath(Path, G);
        P.setPen(QPen(Q(Pen), 1));
        P.drawPath(Path);
        if (!FSpltCaption.isEmpty()) {
            P.setPen(Q(Enabled ? clCaptionText : clGrayText));
            // The origin moves to the centre before the turn, so half the text's width centres it
            // along the splitter; it reads from bottom to top.
            P.translate(W / 2.0, H / 2.0);
            P.rotate(-90);
            const int Tw = P.fontMetrics().horizontalAdvance(FSpltCaption);
            P.drawText(QPointF(-Tw / 2.0, P.fontMetrics().ascent() / 2.0), FSpltCaption);
        }
    }
    Canvas.drawImage(0, 0, Img);
}
