/*
 * Draws the grid's menu and find pictures from vector shapes instead of image files. One function
 * per picture set picks the shapes for an enum value and paints them on the 16 x 16 design grid;
 * Render scales that grid to the requested pixels and greys the result if asked. The pictures
 * reach callers as a QIcon, whose engine keeps the paint function and renders on demand, or by a
 * direct draw onto a canvas. No rendered image is kept, so each request paints afresh at its exact
 * size.
 */
#include "gui/grid/GridFrameImagesU.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// Each picture is drawn on a 16 x 16 design grid.
using TPainterFn = std::function<void(QPainter&)>;

const QColor Outline(0x40, 0x40, 0x40);

// Widths are in design units, so they scale with the painter. Round caps reach half the width past
// the end points: a stroke of width 4 ending at 12.5 extends to 14.5, which has to stay within 16.
QPen Stroke(const QColor& C, double W)
{
    return QPen(C, W, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The opaque white fill matters where sheets overlap: in gmiDup the second sheet hides the part of
// the first that lies behind it. The pen and brush stay changed on return, so later shapes set
// their own.
void Sheet(QPainter& P, const QRectF& R)
{
    const double Fold = 3;
    QPainterPath Path;
    Path.moveTo(R.left(), R.top());
    Path.lineTo(R.right() - Fold, R.top());
    Path.lineTo(R.right(), R.top() + Fold);
    Path.lineTo(R.right(), R.bottom());
    Path.lineTo(R.left(), R.bottom());
    Path.closeSubpath();
    P.setPen(Stroke(Outline, 1));
    P.setBrush(QColor(0xFF, 0xFF, 0xFF));
    P.drawPath(Path);
}

// Scaling is about the top left corner, so 0.75 shrinks the picture into the upper left 12 x 12
// units and leaves room for CaseMark. The restore is needed because CaseMark uses full-size
// coordinates.
void Magnifier(QPainter& P, double Scale)
{
    P.save();
    P.scale(Scale, Scale);
    P.setPen(Stroke(QColor(0x6A, 0x4A, 0x2A), 3));
    P.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    // The lens comes after the handle so that it covers the handle's round inner end.
    P.setPen(Stroke(QColor(0x30, 0x50, 0x80), 1.6));
    P.setBrush(QColor(0xC8, 0xE4, 0xFF));
    P.drawEllipse(QPointF(6.5, 6.5), 4.7, 4.7);
    P.restore();
}

void Funnel(QPainter& P, double Scale)
{
    P.save();
    P.scale(Scale, Scale);
    QPolygonF F;
    F << QPointF(1, 1.5) << QPointF(15, 1.5) << QPointF(9.5, 8) << QPointF(9.5, 14.5) << QPointF(6.5, 12.5)
      << QPointF(6.5, 8);
    P.setPen(Stroke(QColor(0x20, 0x4A, 0x8A), 1.2));
    P.setBrush(QColor(0x5A, 0x9A, 0xE6));
    P.drawPolygon(F);
    P.restore();
}

// A capital A in the lower right corner: letter case counts.
void CaseMark(QPainter& P)
{
    P.setPen(Stroke(QColor(0xC0, 0x10, 0x10), 1.6));
    P.drawLine(QPointF(9.5, 15), QPointF(12.5, 7.5));
    P.drawLine(QPointF(12.5, 7.5), QPointF(15.5, 15));
    P.drawLine(QPointF(10.8, 12.3), QPointF(14.2, 12.3));
}

// A tray with an arrow into it (Down) or out of it.
void Tray(QPainter& P, bool Down)
{
    P.setPen(Stroke(Outline, 1.4));
    P.setBrush(Qt::NoBrush);
    QPolygonF T;
    T << QPointF(1.5, 9.5) << QPointF(1.5, 14.5) << QPointF(14.5, 14.5) << QPointF(14.5, 9.5);
    P.drawPolyline(T);
    const QColor Arrow(0x1E, 0x78, 0xC8);
    P.setPen(Stroke(Arrow, 2.2));
    P.drawLine(QPointF(8, 1.5), QPointF(8, 11));
    QPolygonF Head;
    if (Down)
        Head << QPointF(4.5, 8) << QPointF(8, 11.8) << QPointF(11.5, 8);
    else
        Head << QPointF(4.5, 4.5) << QPointF(8, 0.8) << QPointF(11.5, 4.5);
    P.setPen(Stroke(Arrow, 1.6));
    P.setBrush(Arrow);
    P.drawPolygon(Head);
}

// A value without a case paints nothing and gives a fully transparent picture.
void PaintMenuImage(QPainter& P, TGridMenuImage Image)
{
    switch (Image) {
    case gmiAdd: {
        const QColor Fill(0x2E, 0xA0, 0x3C), Edge(0x1A, 0x64, 0x24);
        QPainterPath Plus;
        Plus.addRect(QRectF(6, 1.5, 4, 13));
        Plus.addRect(QRectF(1.5, 6, 13, 4));
        // The bars overlap in the square from 6 to 10 on both axes. The default odd-even rule
        // would count it twice and leave a hole there.
        Plus.setFillRule(Qt::WindingFill);
        P.setPen(Stroke(Edge, 1));
        P.setBrush(Fill);
        // Merging the bars into one outline keeps the edge pen from drawing lines across the
        // centre.
        P.drawPath(Plus.simplified());
        break;
    }
    case gmiDup:
        Sheet(P, QRectF(1.5, 1.5, 8.5, 10));
        Sheet(P, QRectF(5.5, 4.5, 9, 10.5));
        break;
    case gmiEdit: {
        Sheet(P, QRectF(1.5, 1.5, 10, 13));
        QPolygonF Pencil;
        Pencil << QPointF(13.5, 3) << QPointF(15.5, 5) << QPointF(8, 12.5) << QPointF(5.5, 13.5) << QPointF(6.5, 11);
        P.setPen(Stroke(QColor(0x7A, 0x50, 0x10), 1));
        P.setBrush(QColor(0xF2, 0xB8, 0x30));
        P.drawPolygon(Pencil);
        break;
    }
    case gmiDel:
        P.setPen(Stroke(QColor(0x90, 0x10, 0x10), 4));
        P.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        P.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        // The narrower, lighter cross leaves a dark rim of (4 - 2.2) / 2 = 0.9 units. Both dark
        // strokes are finished first, so neither cuts across a light one.
        P.setPen(Stroke(QColor(0xE0, 0x30, 0x30), 2.2));
        P.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        P.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case gmiImport:
        Tray(P, true);
        break;
    case gmiExport:
        Tray(P, false);
        break;
    case gmiFind:
        Magnifier(P, 1);
        break;
    }
}

void PaintFindImage(QPainter& P, TFindImage Image)
{
    switch (Image) {
    case fiFind:
        Magnifier(P, 1);
        break;
    case fiFindCase:
        Magnifier(P, 0.75);
        CaseMark(P);
        break;
    case fiFilter:
        Funnel(P, 1);
        break;
    case fiFilterCase:
        Funnel(P, 0.75);
        CaseMark(P);
        break;
    case fiBegins: {
        // A bar at the start, the text running from it.
        P.setPen(Stroke(QColor(0x20, 0x20, 0x20), 2));
        P.drawLine(QPointF(2, 2), QPointF(2, 14));
        P.setPen(Stroke(QColor(0x1E, 0x78, 0xC8), 2));
        P.drawLine(QPointF(5.5, 5), QPointF(13, 5));
        P.drawLine(QPointF(5.5, 8), QPointF(10, 8));
        P.drawLine(QPointF(5.5, 11), QPointF(12, 11));
        break;
    }
    case fiEquals:
        P.setPen(Stroke(QColor(0x20, 0x20, 0x20), 2.4));
        P.drawLine(QPointF(3, 5.5), QPointF(13, 5.5));
        P.drawLine(QPointF(3, 10.5), QPointF(13, 10.5));
        break;
    case fiExpression: {
        // ".*"
        const QColor C(0x8A, 0x2B, 0xB0);
        P.setPen(Qt::NoPen);
        P.setBrush(C);
        P.drawEllipse(QPointF(3.5, 12.5), 1.8, 1.8);
        P.setPen(Stroke(C, 1.6));
        const QPointF O(10.5, 7);
        // Each line runs through the centre, so turns of 0, 60 and 120 degrees give all six arms
        // of the star. Save and restore keep the turns from adding up.
        for (int I = 0; I < 3; ++I) {
            P.save();
            P.translate(O);
            P.rotate(60.0 * I);
            P.drawLine(QPointF(0, -4.5), QPointF(0, 4.5));
            P.restore();
        }
        break;
    }
    }
}

// Greys a painted picture and makes it fainter, keeping its shape.
void Grey(QImage& Image)
{
    for (int Y = 0; Y < Image.height(); ++Y) {
        // Reading pixels as QRgb relies on the 32-bit format Render creates.
        auto* Line = reinterpret_cast<QRgb*>(Image.scanLine(Y));
        for (int X = 0; X < Image.width(); ++X) {
            const QRgb C = Line[X];
            const int A = qAlpha(C);
            if (A == 0)
                continue;
            // Premultiplied: the grey of the colour, lightened towards half-transparent.
            const int G = qGray(qRed(C), qGreen(C), qBlue(C));
            // Alpha drops to 5/9 and the grey is averaged with the new alpha, which is white in
            // premultiplied terms. Opaque black (A 255, G 0) becomes NA 141 and NG 70, a mid grey;
            // opaque white gives 141 for both and stays white. The min holds the premultiplied
            // rule that no channel exceeds alpha.
            const int NA = A * 5 / 9;
            const int NG = std::min(NA, (G * NA / std::max(A, 1) + NA) / 2);
            Line[X] = qRgba(NG, NG, NG, NA);
        }
    }
}

QImage Render(const TPainterFn& Fn, const QSize& Size, bool Greyed)
{
    QImage Img(Size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the shapes cover only part of it.
    Img.fill(Qt::transparent);
    QPainter P(&Img);
    P.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the scale and the picture is centred on the longer one: 24 x 16 pixels
    // give S = 1 and a shift of 4 to the right.
    const double S = std::min(Size.width(), Size.height()) / 16.0;
    P.translate((Size.width() - 16 * S) / 2, (Size.height() - 16 * S) / 2);
    P.scale(S, S);
    Fn(P);
    // Painting has to end before Grey writes to the pixels directly.
    P.end();
    if (Greyed)
        Grey(Img);
    return Img;
}

// Only the Disabled mode changes the picture; other modes and the on/off state look the same.
class TPaintedIconEngine : public QIconEngine {
public:
    explicit TPaintedIconEngine(TPainterFn Fn) : FFn(std::move(Fn)) {}
    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State) override
    {
        const qreal Ratio = Painter->device() ? Painter->device()->devicePixelRatioF() : 1.0;
        // Rendering in device pixels keeps edges sharp on scaled screens: a 16-unit rectangle at
        // ratio 1.5 is painted as 24 pixels. Drawing into Rect then fits the image to the logical
        // size.
        QImage Img = Render(FFn, Rect.size() * Ratio, Mode == QIcon::Disabled);
        Img.setDevicePixelRatio(Ratio);
        Painter->drawImage(Rect, Img);
    }
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State) override
    {
        return QPixmap::fromImage(Render(FFn, Size, Mode == QIcon::Disabled));
    }
    QSize actualSize(const QSize& Size, QIcon::Mode, QIcon::State) override { return Size; }
    QIconEngine* clone() const override { return new TPaintedIconEngine(FFn); }
    QString key() const override { return QStringLiteral("TPaintedIconEngine"); }

private:
    TPainterFn FFn;
};

} // namespace

// The QIcon takes ownership of the engine. The lambda holds the enum by value, so the icon can
// outlive this call.
QIcon GridMenuIcon(TGridMenuImage Image)
{
    return QIcon(new TPaintedIconEngine([Image](QPainter& P) { PaintMenuImage(P, Image); }));
}

QIcon FindImageIcon(TFindImage Image)
{
    return QIcon(new TPaintedIconEngine([Image](QPainter& P) { PaintFindImage(P, Image); }));
}

void DrawFindImage(QPainter& Canvas, const QRect& Rect, TFindImage Image, bool Greyed)
{
    const qreal Ratio = Canvas.device() ? Canvas.device()->devicePixelRatioF() : 1.0;
    QImage Img = Render([Image](QPainter& P) { PaintFindImage(P, Image); }, Rect.size() * Ratio, Greyed);
    // The image is placed by its corner alone, so this ratio sets its logical size: 24 pixels at
    // 1.5 cover 16 units, not 24.
    Img.setDevicePixelRatio(Ratio);
    Canvas.drawImage(Rect.topLeft(), Img);
}
