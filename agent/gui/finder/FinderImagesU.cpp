/*
 * Paints small pictures with QPainter calls at a corner the caller gives, so no image resources
 * are involved. The presence picture first turns its state index into a look, a fill colour plus
 * flags, and then lays the marks those flags ask for over a disc. Each drawing function saves the
 * painter before changing it and restores it at the end, so pen, brush and render hints do not
 * leak into the caller's painting.
 */
#include "agent/gui/finder/FinderImagesU.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace
{

struct TStateLook {
    QColor Fill;
    bool Clock = false;  // inactive states carry a clock hand
    bool Bar = false;    // do not disturb
    bool Hollow = false; // offline
};

// Indexes outside 1 to 7, negative ones included, fall to the hollow grey look, so an unexpected
// state still draws something.
TStateLook LookOf(int Index)
{
    switch (Index) {
    case 1:
        return {QColor(0x3c, 0xb3, 0x4a)};
    case 2:
        return {QColor(0x3c, 0xb3, 0x4a), true};
    case 3:
    case 4:
        return {QColor(0xf2, 0xb1, 0x1b), Index == 3};
    case 5:
        return {QColor(0xd9, 0x30, 0x25)};
    case 6:
        return {QColor(0xd9, 0x30, 0x25), true};
    case 7:
        return {QColor(0xa8, 0x1c, 0x14), false, true};
    default:
        return {QColor(0x9a, 0x9a, 0x9a), false, false, true};
    }
}

} // namespace

void DrawPresenceImage(QPainter& P, QPoint TopLeft, int Index)
{
    const TStateLook look = LookOf(Index);
    P.save();
    P.setRenderHint(QPainter::Antialiasing);
    // The centre falls on (8, 8) of the 16-pixel cell, and the 1-pixel outline runs from 2 to 14.
    const QRectF r(TopLeft.x() + 2.5, TopLeft.y() + 2.5, 11, 11);
    P.setPen(QPen(look.Fill.darker(140), 1));
    P.setBrush(look.Hollow ? QBrush(Qt::white) : QBrush(look.Fill));
    P.drawEllipse(r);
    if (look.Clock) {
        P.setPen(QPen(Qt::white, 1.5));
        P.drawLine(r.center(), r.center() + QPointF(0, -3.5));
        P.drawLine(r.center(), r.center() + QPointF(2.5, 0));
    }
    if (look.Bar) {
        P.setPen(QPen(Qt::white, 2));
        P.drawLine(r.center() + QPointF(-3, 0), r.center() + QPointF(3, 0));
    }
    P.restore();
}

void DrawQueueImage(QPainter& P, QPoint TopLeft)
{
    P.save();
    P.setPen(QColor(0x33, 0x55, 0x99));
    P.setBrush(QColor(0x7f, 0xa7, 0xe0));
    for (int i = 0; i < 3; ++i)
        P.drawRect(TopLeft.x() + 2 + i * 4, TopLeft.y() + 4 + (i % 2), 3, 8);
    P.restore();
}

void DrawSpinnerFrame(QPainter& P, QPoint TopLeft, int Frame)
{
    P.save();
    P.setRenderHint(QPainter::Antialiasing);
    const QPointF c(TopLeft.x() + 8, TopLeft.y() + 8);
    for (int i = 0; i < SpinnerFrameCount; ++i) {
        const double a = 2 * M_PI * i / SpinnerFrameCount;
        // Age 0 is the leading dot, drawn opaque. With Frame 0, dot 8 has age 1 (alpha 230) and
        // dot 1 has age 8 (alpha 55). Adding the count keeps the dividend from going negative when
        // Frame is below i.
        const int age = (Frame - i + SpinnerFrameCount) % SpinnerFrameCount;
        P.setPen(Qt::NoPen);
        P.setBrush(QColor(0x30, 0x30, 0x30, 255 - age * 25));
        P.drawEllipse(c + QPointF(6 * std::sin(a), -6 * std::cos(a)), 1.4, 1.4);
    }
    P.restore();
}

void DrawForwardedImage(QPainter& P, QPoint TopLeft)
{
    P.save();
    P.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    const QPointF o(TopLeft.x() + 8, TopLeft.y() + 9);
    arrow.moveTo(o + QPointF(0, 1));
    arrow.lineTo(o + QPointF(4, 1));
    arrow.lineTo(o + QPointF(4, 3));
    arrow.lineTo(o + QPointF(8, 0));
    arrow.lineTo(o + QPointF(4, -3));
    arrow.lineTo(o + QPointF(4, -1));
    arrow.lineTo(o + QPointF(0, -1));
    arrow.closeSubpath();
    P.setPen(QPen(Qt::white, 1));
    P.setBrush(QColor(0x1f, 0x4e, 0xa8));
    P.drawPath(arrow);
    P.restore();
}

void DrawNoteImage(QPainter& P, QPoint TopLeft)
{
    P.save();
    // The 1-pixel outline adds one pixel to the rectangle's width and height, so the size is
    // reduced by one to stay within NoteImageSize.
    const QRect r(TopLeft, NoteImageSize - QSize(1, 1));
    P.setPen(QColor(0x80, 0x70, 0x20));
    P.setBrush(QColor(0xff, 0xf0, 0x90));
    P.drawRect(r);
    P.setPen(QColor(0x80, 0x70, 0x20));
    for (int y = r.top() + 3; y < r.bottom() - 1; y += 3)
        P.drawLine(r.left() + 2, y, r.right() - 2, y);
    P.restore();
}
