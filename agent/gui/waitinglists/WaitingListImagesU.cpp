/*
 * Paints small 16 by 16 icons in code instead of loading image files. The public function passes
 * the wanted picture to a local painting routine and wraps the pixmap in a QIcon. Nothing is kept
 * between calls, so each call paints afresh.
 */
#include "agent/gui/waitinglists/WaitingListImagesU.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap Draw(TWaitingListImage Which)
{
    QPixmap pm(16, 16);
    // A new pixmap starts with undefined contents, so it is cleared before the painter opens on
    // it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (Which) {
    case wliMail:
    // Both values share the envelope; the closing one then gets a red cross, painted last so that
    // it lies on top.
    case wliCloseMail: {
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
        p.setBrush(QColor(0xFF, 0xF8, 0xE1));
        // Half coordinates keep lines sharp under antialiasing: a 1 wide pen centred on 1.5 covers
        // exactly 1 to 2.
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawPolyline(QPolygonF({QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)}));
        if (Which == wliCloseMail) {
            p.setPen(QPen(QColor(0xC6, 0x28, 0x28), 2));
            p.drawLine(QPointF(9, 9), QPointF(15, 15));
            p.drawLine(QPointF(15, 9), QPointF(9, 15));
        }
        break;
    }
    case wliWorkItem:
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
        p.setBrush(QColor(0xE3, 0xF2, 0xFD));
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        p.drawLine(QPointF(5, 5), QPointF(11, 5));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        p.drawLine(QPointF(5, 11), QPointF(9, 11));
        break;
    case wliFacebook:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3B, 0x59, 0x98));
        p.drawRoundedRect(QRectF(1, 1, 14, 14), 2, 2);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(10, 4), QPointF(9, 4));
        p.drawLine(QPointF(8.5, 4.5), QPointF(8.5, 15));
        p.drawLine(QPointF(6, 8), QPointF(11, 8));
        break;
    case wliTwitter:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1D, 0xA1, 0xF2));
        p.drawEllipse(QRectF(2, 4, 11, 9));
        p.drawEllipse(QRectF(9, 2, 6, 6));
        break;
    }
    return pm;
}

} // namespace

QIcon WaitingListImage(TWaitingListImage Which)
{
    return QIcon(Draw(Which));
}
