/*
 * Draws and measures the rows of a drop-down list from the data roles SetRow() stores in the
 * items. TEntryDelegate::paint() reads those roles back, and RowWidth() adds up the same pieces,
 * so a change to the spacing in one needs the same change in the other. DroppedWidth() builds the
 * list's width on RowWidth(). The favourite star is computed, not loaded, at the size and pixel
 * ratio asked for.
 */
#include "gui/typing/BoxEntryList.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace boxentry {

QPixmap FavouritePicture(int Size, qreal DevicePixelRatio)
{
    // The pixmap has Size times the ratio in real pixels; once the ratio is set, the drawing below
    // works in units of Size.
    QPixmap Pm(QSize(Size, Size) * DevicePixelRatio);
    Pm.setDevicePixelRatio(DevicePixelRatio);
    Pm.fill(Qt::transparent);
    QPainter P(&Pm);
    P.setRenderHint(QPainter::Antialiasing);
    // A five-pointed star reaches less far down than up from its centre. Moved down by 4 %, a star
    // of size 16 leaves about 1 pixel free above and below.
    const QPointF C(Size / 2.0, Size / 2.0 + Size * 0.04);
    const double Outer = Size * 0.48, Inner = Outer * 0.42;
    QPainterPath Star;
    for (int I = 0; I < 10; ++I) {
        // Starts at the top and goes on in steps of 36 degrees, outer and inner points in turn.
        const double A = -M_PI / 2 + I * M_PI / 5;
        const double R = I % 2 == 0 ? Outer : Inner;
        const QPointF Pt(C.x() + R * std::cos(A), C.y() + R * std::sin(A));
        if (I == 0)
            Star.moveTo(Pt);
        else
            Star.lineTo(Pt);
    }
    Star.closeSubpath();
    QLinearGradient G(0, 0, 0, Size);
    G.setColorAt(0, QColor(0xFF, 0xE0, 0x60));
    G.setColorAt(1, QColor(0xF0, 0xA0, 0x10));
    P.setPen(QPen(QColor(0xA0, 0x60, 0x00), std::max(1.0, Size / 16.0)));
    P.setBrush(G);
    P.drawPath(Star);
    return Pm;
}

QIcon FavouriteIcon()
{
    QIcon I;
    for (int S : {16, 32})
        I.addPixmap(FavouritePicture(S));
    return I;
}

void SetRow(QListWidgetItem* It, const TEntryRow& Row)
{
    It->setText(Row.Text);
    It->setData(ItemRole, QVariant::fromValue<quintptr>(Row.Item));
    It->setData(MatchPosRole, Row.MatchPos);
    It->setData(MatchLenRole, Row.MatchLen);
    It->setData(PinnedRole, Row.Pinned);
    It->setData(EnabledRole, Row.Enabled);
    if (!Row.Icon.isNull())
        It->setData(IconRole, Row.Icon);
}

namespace {

int IconWidth(const QModelIndex& Index, int RowHeight)
{
    const QVariant V = Index.data(IconRole);
    // The width 0 doubles as the sign for "no icon" in paint().
    return V.isValid() && !V.value<QIcon>().isNull() ? std::min(16, RowHeight) : 0;
}

} // namespace

void TEntryDelegate::paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    const bool Selected = Option.state & QStyle::State_Selected;
    const QVariant EnabledV = Index.data(EnabledRole);
    // An item without this role counts as enabled, so rows not filled by SetRow() are not greyed.
    const bool Enabled = !EnabledV.isValid() || EnabledV.toBool();
    const QPalette& Pal = Option.palette;
    P->save();
    P->fillRect(Option.rect, Selected ? Pal.highlight() : Pal.base());
    QRect R = Option.rect;
    if (const int S = IconWidth(Index, R.height())) {
        Index.data(IconRole).value<QIcon>().paint(P, QRect(R.left(), R.top() + (R.height() - S) / 2, S, S), Qt::AlignCenter,
                                                  Enabled ? QIcon::Normal : QIcon::Disabled);
        R.setLeft(R.left() + S);
    }
    // Disabled goes before selected: such a row keeps its grey text even on the highlight.
    const QColor TextColor = !Enabled ? Pal.color(QPalette::Disabled, QPalette::Text)
                             : Selected ? Pal.highlightedText().color()
                                        : Pal.text().color();
    P->setFont(Option.font);
    P->setPen(TextColor);
    const QString T = Index.data().toString();
    const QRect TR = R.adjusted(2, 0, -2, 0);
    P->drawText(TR, Qt::AlignVCenter | Qt::AlignLeft, T);
    const QFontMetrics Fm(Option.font);
    const int Pos = Index.data(MatchPosRole).toInt();
    const int Len = Index.data(MatchLenRole).toInt();
    if (Enabled && Pos > 0 && Len > 0) {
        // Pos is 1-based. For "Berlin" with Pos 2 and Len 2 the line runs from the width of "B" to
        // that of "Ber", below "er".
        const int X0 = TR.left() + Fm.horizontalAdvance(T.left(Pos - 1));
        const int X1 = TR.left() + Fm.horizontalAdvance(T.left(Pos - 1 + Len));
        const int Y = TR.top() + (TR.height() + Fm.height()) / 2 - 1;
        P->setPen(Pal.color(QPalette::Link));
        P->drawLine(X0, Y, X1 - 1, Y);
    }
    if (Index.data(PinnedRole).toBool()) {
        const int S = std::min(kFavouriteSize, Option.rect.height());
        // right() is the last pixel inside, hence + 1. In a row from 0 to 99 a 16 pixel star
        // starts at 82 and leaves 2 pixels free.
        const int Edge = Option.rect.right() + 1 - 2 - S;
        // A text too long for the row gets the star drawn over its end.
        const int X = FPlace == TPinPlace::AfterText ? std::min(TR.left() + Fm.horizontalAdvance(T) + 2, Edge) : Edge;
        const qreal Dpr = P->device() ? P->device()->devicePixelRatioF() : 1.0;
        P->drawPixmap(X, Option.rect.top() + (Option.rect.height() - S) / 2, FavouritePicture(S, Dpr));
    }
    P->restore();
}

QSize TEntryDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    // Fixed item height 16 (more only when the font needs it).
    return QSize(RowWidth(Option.fontMetrics, Index), std::max(16, Option.fontMetrics.height()));
}

int RowWidth(const QFontMetrics& Fm, const QModelIndex& Index)
{
    // sizeHint() makes rows at least 16 high, so this gives the icon width paint() uses.
    int W = 2 + Fm.horizontalAdvance(Index.data().toString()) + IconWidth(Index, 16);
    if (Index.data(PinnedRole).toBool())
        W += kFavouriteSize + 2;
    return W;
}

int DroppedWidth(const QAbstractItemModel* Model, const QListWidget* List, int VisibleRows)
{
    const QFontMetrics Fm(List->font());
    int W = 0;
    for (int I = 0; I < Model->rowCount(); ++I)
        W = std::max(W, RowWidth(Fm, Model->index(I, 0)));
    W += 4;
    if (Model->rowCount() > VisibleRows)
        W += List->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, List->verticalScrollBar());
    return W;
}

int MaxLengthFor(int MaxItemLen, const QString& T)
{
    if (MaxItemLen <= 0)
        return 0;
    int Limit = MaxItemLen;
    // Each escaped character shortens the range as well: limit 10 and "a,b;c" give 8.
    for (int I = 0; I + 1 < T.size() && I < Limit; ++I)
        if (T[I] == u',' || T[I] == u';' || T[I] == u'\\')
            --Limit;
    // 0 would mean unlimited to the caller, so a limit used up by escapes stays at 1.
    return std::max(Limit, 1);
}

} // namespace boxentry
