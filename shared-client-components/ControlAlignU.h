#pragma once
// Edge alignment of child controls: a control aligned top, bottom, left or right sticks to that
// edge of its parent's client area with its own height or width, a client-aligned control takes
// what is left. Controls aligned to the same edge keep their order by position, so code can put
// a control before or after another by moving it; that is how the pull tab places its buddy
// against its bar. Controls without alignment keep their geometry.

#include <QLayout>
#include <QList>

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

TAlign GetAlign(const QWidget* Control);
// Stores the alignment and asks the parent's layout to arrange the children again.
void SetAlign(QWidget* Control, TAlign Value);
// Arranges the parent's aligned children now (when its layout is a TAlignLayout).
void Realign(QWidget* Parent);

class TAlignLayout : public QLayout {
    Q_OBJECT
public:
    explicit TAlignLayout(QWidget* Parent = nullptr);
    ~TAlignLayout() override;

    void addItem(QLayoutItem* Item) override;
    QLayoutItem* itemAt(int Index) const override;
    QLayoutItem* takeAt(int Index) override;
    int count() const override { return int(FItems.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& Rect) override;

private:
    QList<QLayoutItem*> FItems;
    bool FArranging = false;
};
