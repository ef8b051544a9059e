/*
 * Draws the glyphs for system buttons and tab signals in code, into a new transparent pixmap on
 * each call. A system button index packs kind and state as kind * 5 + state; SysBtnImage and
 * SysBtnImageName both split it that way, so the order of the kinds and states must agree between
 * them. Tab signals use a plain index from 0, shared by their image and name functions.
 */
#include "gui/panels/PanelImagesU.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QColor GlyphColour(int S)
{
    switch (S) {
    case sbCool: return QColor(0x60, 0x60, 0x60);
    case sbNormal: return QColor(0x20, 0x20, 0x20);
    case sbHot: return QColor(0xC4, 0x2B, 0x1C);
    case sbGray: return QColor(0xB8, 0xB8, 0xB8);
    case sbDown: return QColor(0x80, 0x10, 0x08);
    }
    return Qt::black;
}

} // namespace

QPixmap SysBtnImage(int Index)
{
    // Kind is the index of the kind's first image. Index 7 gives Kind 5 and State 2, which
    // SysBtnImageName calls MaximiseHot.
    const int Kind = (Index / 5) * 5;
    const int State = Index % 5;
    QPixmap Pm(13, 13);
    Pm.fill(Qt::transparent);
    QPainter P(&Pm);
    if (State == sbHot || State == sbDown) {
        P.setPen(Qt::NoPen);
        P.setBrush(State == sbHot ? QColor(0xF4, 0xD8, 0xD4) : QColor(0xE0, 0xB0, 0xA8));
        P.drawRoundedRect(QRectF(0, 0, 13, 13), 2, 2);
    }
    QPen Pen(GlyphColour(State));
    Pen.setWidthF(1.6);
    P.setPen(Pen);
    P.setBrush(Qt::NoBrush);
    // Only the cross has slanted lines; the frames of the other kinds stay sharp without
    // smoothing.
    P.setRenderHint(QPainter::Antialiasing, Kind == sbkClose);
    if (Kind == sbkClose) {
        P.drawLine(QPointF(3.5, 3.5), QPointF(9.5, 9.5));
        P.drawLine(QPointF(9.5, 3.5), QPointF(3.5, 9.5));
    } else if (Kind == sbkMaximise) {
        Pen.setWidth(1);
        P.setPen(Pen);
        P.drawRect(2, 3, 8, 7);
        P.drawLine(2, 4, 10, 4);
    } else {
        Pen.setWidth(1);
        P.setPen(Pen);
        P.drawRect(4, 2, 7, 6);
        P.drawRect(2, 5, 7, 6);
        // The front frame runs from x 2 to 9 and y 5 to 11. Filling x 3 to 8 and y 6 to 10 wipes
        // out the back frame's left and bottom lines where they cross it, so the front one looks
        // solid.
        P.fillRect(3, 6, 6, 5, State == sbHot || State == sbDown ? QColor(0xF4, 0xD8, 0xD4) : QColor(Qt::white));
        P.drawRect(2, 5, 7, 6);
    }
    return Pm;
}

// An index outside the range gives an empty string.
QString SysBtnImageName(int Index)
{
    static const char* Kinds[] = {"Close", "Maximise", "Restore"};
    static const char* States[] = {"Cool", "Normal", "Hot", "Gray", "Down"};
    if (Index < 0 || Index >= SysBtnImageCount)
        return {};
    return QString::fromLatin1(Kinds[Index / 5]) + QString::fromLatin1(States[Index % 5]);
}

// An unknown index gives a fully transparent 10 x 12 pixmap, not a null one.
QPixmap TabSignalImage(int Index)
{
    QPixmap Pm(10, 12);
    Pm.fill(Qt::transparent);
    QPainter P(&Pm);
    P.setRenderHint(QPainter::Antialiasing);
    switch (Index) {
    case 0: {  // exclamation: a yellow triangle with a mark
        QPainterPath Tri;
        Tri.moveTo(5, 1);
        Tri.lineTo(9.5, 11);
        Tri.lineTo(0.5, 11);
        Tri.closeSubpath();
        P.fillPath(Tri, QColor(0xF5, 0xC2, 0x11));
        P.setPen(QColor(0x8A, 0x6A, 0x00));
        P.drawPath(Tri);
        P.setPen(QPen(Qt::black, 1.4));
        P.drawLine(QPointF(5, 4.5), QPointF(5, 7.5));
        P.drawPoint(QPointF(5, 9.3));
        break;
    }
    case 1: {  // pen: a slanted pencil
        // The pencil is drawn upright around the pixmap's centre, with its tip at (0, 5). Turned
        // by 45 degrees clockwise, the tip lands near (1.5, 9.5), at the lower left.
        P.translate(5, 6);
        P.rotate(45);
        P.fillRect(QRectF(-1.6, -6, 3.2, 8), QColor(0x2A, 0x6E, 0xBB));
        QPainterPath Tip;
        Tip.moveTo(-1.6, 2);
        Tip.lineTo(1.6, 2);
        Tip.lineTo(0, 5);
        Tip.closeSubpath();
        P.fillPath(Tip, QColor(0x33, 0x33, 0x33));
        break;
    }
    case 2: {  // input required: a red disc with a white mark
        P.setPen(Qt::NoPen);
        P.setBrush(QColor(0xD0, 0x21, 0x21));
        P.drawEllipse(QRectF(0.5, 1.5, 9, 9));
        P.setPen(QPen(Qt::white, 1.4));
        P.drawLine(QPointF(5, 3.5), QPointF(5, 6.8));
        P.drawPoint(QPointF(5, 8.6));
        break;
    }
    default:
        break;
    }
    return Pm;
}

// The names follow the order of the cases in TabSignalImage.
QString TabSignalImageName(int Index)
{
    static const char* Names[] = {"154_10x12", "pen10x12", "457"};
    return Index >= 0 && Index < TabSignalImageCount ? QString::fromLatin1(Names[Index]) : QString();
}
