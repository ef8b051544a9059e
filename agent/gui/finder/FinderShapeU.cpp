/*
 * Draws a rectangle, round rectangle or round square in the widget's area. The setters store a
 * value and ask for a repaint; paintEvent then has FinderShapeGeometry compute the box and corner
 * afresh from the current size, so no geometry is kept.
 */
#include "agent/gui/finder/FinderShapeU.h"

#include <QPainter>

TShapeGeometry FinderShapeGeometry(TShapeType Shape, int Width, int Height, int Pen, int Radius)
{
    const int extra = Pen != 0 ? 1 : 0;
    TShapeGeometry g;
    int x = Pen / 2;
    int y = Pen / 2;
    int w = Width - Pen + extra;
    int h = Height - Pen + extra;
    const int shorter = std::min(w, h);
    // Adding 12 before dividing by 25 rounds to the nearest: a shorter side of 40 with radius -25
    // gives 1012 / 25 = 40, hence a corner of 10. The 64-bit product avoids overflow.
    const int b = Radius >= 0 ? 4 * Radius : int((std::int64_t(shorter) * -Radius + 12) / 25);
    // The square's side follows the radius, not the widget: radius 5 gives 20 x 20.
    if (Shape == stRoundSquare) {
        x += (w - b) / 2;
        y += (h - b) / 2;
        w = h = b;
    }
    g.Box = QRect(x, y, w, h);
    g.Corner = Shape == stRectangle ? 0 : b / 4;
    return g;
}

TFinderShape::TFinderShape(QWidget* Parent, TShapeType Shape) : QWidget(Parent), FShape(Shape)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void TFinderShape::SetRadius(int Value)
{
    FRadius = std::max(-100, Value);
    update();
}

void TFinderShape::SetShape(TShapeType Value)
{
    FShape = Value;
    update();
}

void TFinderShape::SetPenColor(const QColor& Value)
{
    FPen = Value;
    update();
}

void TFinderShape::SetPenWidth(int Value)
{
    FPenWidth = std::max(0, Value);
    update();
}

void TFinderShape::SetBrushColor(const QColor& Value)
{
    FBrush = Value;
    update();
}

void TFinderShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (FShape == stRectangle) {
        // A connector line: the whole shape in the pen's colour.
        p.fillRect(rect(), FPen);
        return;
    }
    const TShapeGeometry g = FinderShapeGeometry(FShape, width(), height(), FPenWidth, FRadius);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A QPen of width 0 still draws a thin line in Qt, so no outline needs NoPen.
    p.setPen(FPenWidth > 0 ? QPen(FPen, FPenWidth) : QPen(Qt::NoPen));
    p.setBrush(FBrush.isValid() ? QBrush(FBrush) : QBrush(Qt::NoBrush));
    // The box's right and bottom edges are exclusive, as the drawing rectangle of a round rectangle.
    const QRectF r(g.Box.x() + 0.5, g.Box.y() + 0.5, g.Box.width() - 1, g.Box.height() - 1);
    // The corner ellipse's size is Corner, its radii half of it.
    p.drawRoundedRect(r, g.Corner / 2.0, g.Corner / 2.0);
}
