#pragma once
// TFinderShape: the finder's own shape, a round rectangle (or round square) whose corners follow
// Radius: a radius r >= 0 gives corners of r pixels (corner box 4 x r, ellipse a quarter of it), a
// negative radius -n gives corners of n percent of the shorter side; values below -100 are -100.
// Other shapes (a line: the connector lines of the agent filter) are filled rectangles.

#include <QColor>
#include <QRect>
#include <QWidget>

enum TShapeType { stRectangle, stRoundRect, stRoundSquare };

// Where the shape is drawn: the box after the pen and the corner ellipse's size.
struct TShapeGeometry {
    QRect Box;
    int Corner = 0;
};

// Pen width P: the box starts at P / 2 and is Width - P (+1 when P is not 0) wide, Height - P (+1)
// high; the corner box b is 4 x Radius, or the shorter side x -Radius / 25 for a negative radius; a
// round square is a b x b box centred in it; the corner ellipse is b / 4 (a quarter of b: with a
// negative radius -n, n percent of the shorter side).
TShapeGeometry FinderShapeGeometry(TShapeType Shape, int Width, int Height, int Pen, int Radius);

class TFinderShape : public QWidget
{
    Q_OBJECT
public:
    explicit TFinderShape(QWidget* Parent = nullptr, TShapeType Shape = stRoundRect);

    int Radius() const { return FRadius; }
    void SetRadius(int Value);
    TShapeType Shape() const { return FShape; }
    void SetShape(TShapeType Value);
    QColor PenColor() const { return FPen; }
    void SetPenColor(const QColor& Value);
    int PenWidth() const { return FPenWidth; }
    void SetPenWidth(int Value);
    // An invalid colour: a clear brush.
    QColor BrushColor() const { return FBrush; }
    void SetBrushColor(const QColor& Value);

protected:
    void paintEvent(class QPaintEvent* E) override;

private:
    TShapeType FShape;
    int FRadius = 5;
    QColor FPen = Qt::black;
    int FPenWidth = 1;
    QColor FBrush;
};
