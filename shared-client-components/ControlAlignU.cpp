/*
 * Docks child widgets to the edges of their parent. A widget carries its alignment in a dynamic
 * property; SetAlign stores it, adds the widget to the parent's layout if it is not there yet and
 * has the layout arrange again. The work is done in setGeometry, which sorts the children of each
 * edge by their current position and cuts strips off the remaining rectangle: top, bottom, left,
 * then right, with client-aligned children filling the rest. A position set before arranging
 * therefore decides the order along an edge.
 */
#include "shared-client-components/ControlAlignU.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {
const char* const AlignProperty = "ixoAlign";
}

TAlign GetAlign(const QWidget* Control)
{
    if (!Control)
        return TAlign::alNone;
    const QVariant V = Control->property(AlignProperty);
    return V.isValid() ? TAlign(V.toInt()) : TAlign::alNone;
}

void SetAlign(QWidget* Control, TAlign Value)
{
    if (!Control)
        return;
    Control->setProperty(AlignProperty, int(Value));
    QWidget* Parent = Control->parentWidget();
    if (auto* L = Parent ? qobject_cast<TAlignLayout*>(Parent->layout()) : nullptr)
        if (L->indexOf(Control) < 0)
            L->addWidget(Control);
    Realign(Parent);
}

void Realign(QWidget* Parent)
{
    if (!Parent)
        return;
    if (auto* L = qobject_cast<TAlignLayout*>(Parent->layout()))
        L->setGeometry(Parent->contentsRect());
}

TAlignLayout::TAlignLayout(QWidget* Parent) : QLayout(Parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TAlignLayout::~TAlignLayout()
{
    // The layout owns its items and has to delete them; the widgets they stand for belong to the
    // parent widget.
    while (!FItems.isEmpty())
        delete FItems.takeFirst();
}

void TAlignLayout::addItem(QLayoutItem* Item) { FItems.append(Item); }

QLayoutItem* TAlignLayout::itemAt(int Index) const
{
    return Index >= 0 && Index < FItems.size() ? FItems[Index] : nullptr;
}

QLayoutItem* TAlignLayout::takeAt(int Index)
{
    // The caller takes over the item. Qt's loops over a layout end on the nullptr given for an
    // index out of range.
    return Index >= 0 && Index < FItems.size() ? FItems.takeAt(Index) : nullptr;
}

QSize TAlignLayout::sizeHint() const { return QSize(100, 100); }
QSize TAlignLayout::minimumSize() const { return QSize(0, 0); }

void TAlignLayout::setGeometry(const QRect& Rect)
{
    QLayout::setGeometry(Rect);
    // Moving a child can lead back here. The nested call has recorded its rectangle above but
    // places nothing.
    if (FArranging)
        return;
    FArranging = true;
    struct Entry {
        QWidget* W;
        int Key;
        int Order;
    };
    std::vector<Entry> Top, Bottom, Left, Right, Client;
    int Order = 0;
    for (QLayoutItem* Item : FItems) {
        QWidget* W = Item->widget();
        if (!W || W->isHidden())
            continue;
        const QRect G = W->geometry();
        switch (GetAlign(W)) {
        case TAlign::alTop:
            Top.push_back({W, G.top(), Order});
            break;
        case TAlign::alBottom:
            // The negated lower edge sorts the lowest control first, so it gets the edge: in a
            // parent 200 high, -200 comes before -171.
            Bottom.push_back({W, -(G.top() + G.height()), Order});
            break;
        case TAlign::alLeft:
            Left.push_back({W, G.left(), Order});
            break;
        case TAlign::alRight:
            Right.push_back({W, -(G.left() + G.width()), Order});
            break;
        case TAlign::alClient:
            Client.push_back({W, 0, Order});
            break;
        case TAlign::alNone:
            break;
        }
        ++Order;
    }
    auto ByKey = [](const Entry& A, const Entry& B) {
        return A.Key != B.Key ? A.Key < B.Key : A.Order < B.Order;
    };
    QRect R = Rect;
    std::stable_sort(Top.begin(), Top.end(), ByKey);
    for (const Entry& E : Top) {
        const int H = E.W->height();
        E.W->setGeometry(R.left(), R.top(), R.width(), H);
        // Limited to the height that is left, so R runs out at 0 instead of turning negative.
        R.setTop(std::min(R.top() + H, R.top() + std::max(0, R.height())));
    }
    std::stable_sort(Bottom.begin(), Bottom.end(), ByKey);
    for (const Entry& E : Bottom) {
        const int H = E.W->height();
        E.W->setGeometry(R.left(), R.top() + R.height() - H, R.width(), H);
        R.setHeight(std::max(0, R.height() - H));
    }
    std::stable_sort(Left.begin(), Left.end(), ByKey);
    for (const Entry& E : Left) {
        const int W = E.W->width();
        E.W->setGeometry(R.left(), R.top(), W, R.height());
        R.setLeft(std::min(R.left() + W, R.left() + std::max(0, R.width())));
    }
    std::stable_sort(Right.begin(), Right.end(), ByKey);
    for (const Entry& E : Right) {
        const int W = E.W->width();
        E.W->setGeometry(R.left() + R.width() - W, R.top(), W, R.height());
        R.setWidth(std::max(0, R.width() - W));
    }
    for (const Entry& E : Client)
        E.W->setGeometry(R);
    FArranging = false;
}
