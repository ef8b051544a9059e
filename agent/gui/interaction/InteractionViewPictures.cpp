/*
 * Paints small icons with QPainter at run time instead of loading image files. Each function fills
 * a fresh pixmap with transparency, draws on it and returns it by value. Nothing is cached, so
 * every call paints again, and the only shared data is the constant look table. As with any
 * QPixmap, a QGuiApplication must exist first.
 */
#include "agent/gui/interaction/InteractionViewPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace ivpictures
{

namespace
{

// A row's position in the table is its state index. Letters repeat (2, 3 and 5 are all 'M'), so
// colour tells those rows apart.
struct TTypeLook {
    QColor Colour;
    char Letter;
};

// Calls green/blue, mail yellow, chat violet, work items by source, SMS teal.
const TTypeLook Looks[14] = {
    {QColor(0x2e, 0x8b, 0x57), 'I'}, {QColor(0x1e, 0x6f, 0xbf), 'O'}, {QColor(0xd4, 0xa0, 0x17), 'M'},
    {QColor(0xb8, 0x86, 0x0b), 'M'}, {QColor(0x6b, 0x8e, 0x23), 'A'}, {QColor(0x99, 0x80, 0x40), 'M'},
    {QColor(0xc0, 0x50, 0x20), 'C'}, {QColor(0x8a, 0x2b, 0xe2), 'T'}, {QColor(0x9e, 0x8c, 0xb0), 'T'},
    {QColor(0x70, 0x70, 0x70), 'W'}, {QColor(0x3b, 0x59, 0x98), 'f'}, {QColor(0x1d, 0xa1, 0xf2), 't'},
    {QColor(0xcc, 0x33, 0x66), 'B'}, {QColor(0x00, 0x80, 0x80), 'S'}};

} // namespace

QPixmap TypePicture(int StateIndex, bool Grey)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    // The bound must match the table's length; an index outside 0 to 13 gives a blank 16x16
    // pixmap, not a null one.
    if (StateIndex < 0 || StateIndex >= 14)
        return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = Looks[StateIndex].Colour;
    if (Grey) {
        // Grey keeps the colour's brightness, then lifts it by 30%: 0x70 (112) becomes about 145.
        // The border derives from the result, so it turns grey too.
        const int g = qGray(c.rgb());
        c = QColor(g, g, g).lighter(130);
    }
    p.setBrush(c);
    p.setPen(c.darker(140));
    // The half-pixel inset centres the one-pixel border on pixel centres, keeping it crisp under
    // antialiasing.
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QLatin1Char(Looks[StateIndex].Letter)));
    return pm;
}

QPixmap Lock()
{
    QPixmap pm(9, 11);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x55, 0x55, 0x55));
    // Qt counts angles in sixteenths of a degree; this is the upper half of the ellipse.
    p.drawArc(QRect(1, 0, 6, 8), 0, 180 * 16);
    p.fillRect(QRect(0, 5, 9, 6), QColor(0xc8, 0x9b, 0x2c));
    return pm;
}

QPixmap Triangle(bool Expanded)
{
    QPixmap pm(9, 9);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Points down when expanded, right when collapsed.
    if (Expanded) {
        path.moveTo(0, 2);
        path.lineTo(9, 2);
        path.lineTo(4.5, 8);
    } else {
        path.moveTo(2, 0);
        path.lineTo(8, 4.5);
        path.lineTo(2, 9);
    }
    path.closeSubpath();
    p.fillPath(path, Qt::black);
    return pm;
}

QPixmap Busy()
{
    // A magnifier over a page: the search is running.
    QPixmap pm(48, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::gray);
    p.setBrush(Qt::white);
    p.drawRect(QRect(4, 2, 20, 27));
    p.setPen(QPen(QColor(0x33, 0x33, 0x99), 3));
    // Without this reset the lens would be filled white and hide the page's edge.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(20, 6, 14, 14));
    p.drawLine(31, 18, 40, 27);
    return pm;
}

QPixmap Warning()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(8, 1);
    path.lineTo(15, 15);
    path.lineTo(1, 15);
    path.closeSubpath();
    p.fillPath(path, QColor(0xf0, 0xc0, 0x20));
    // fillPath ignores the pen, which serves only the exclamation mark.
    p.setPen(Qt::black);
    p.drawLine(8, 6, 8, 10);
    p.drawPoint(8, 13);
    return pm;
}

} // namespace ivpictures
