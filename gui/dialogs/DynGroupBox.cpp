#include "gui/dialogs/DynGroupBox.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

#include <algorithm>

namespace {

int GDpi = 0;

int Scale(int Value) { return (Value * TDynGroupBox::Dpi() + 48) / 96; }

} // namespace

int TDynGroupBox::Dpi()
{
    if (GDpi == 0) {
        const QScreen* s = QGuiApplication::primaryScreen();
        GDpi = s ? std::max(qRound(s->logicalDotsPerInchX()), qRound(s->logicalDotsPerInchY())) : 96;
        if (GDpi <= 0)
            GDpi = 96;
    }
    return GDpi;
}

void TDynGroupBox::SetDpi(int Value) { GDpi = Value; }

TDynGroupBox::TDynGroupBox(QWidget* Parent)
    : QGroupBox(Parent)
    , FCheck(new QCheckBox(this))
    , FChkSize(Scale(12))
    , FMargin(FChkSize / 4)
    , FCaptOffs(FChkSize + 2 * FMargin)
{
    FCheck->setChecked(true);
    FCheck->setGeometry(FMargin, 1, FChkSize, FChkSize);
    SizeCheck();
    FCheck->setFocusPolicy(Qt::StrongFocus);
    connect(FCheck, &QCheckBox::toggled, this, [this] { Toggle(); });
}

QString TDynGroupBox::Caption() const { return FCheck->text(); }

void TDynGroupBox::SetCaption(const QString& Value)
{
    // The check box carries the caption and spans it, so a click on the text toggles as well.
    FCheck->setText(Value);
    SizeCheck();
    update();
}

void TDynGroupBox::SizeCheck()
{
    // The check size is the least the caption row gets: the desktop style's indicator and the
    // caption's font may need more, and a check box smaller than its own size hint is cut off.
    const QSize hint = FCheck->sizeHint();
    const int textWidth = Caption().isEmpty() ? 0 : FCheck->fontMetrics().horizontalAdvance(Caption()) + 4;
    FCheck->resize(std::max(textWidth + FCaptOffs - FCheck->x(), hint.width()), std::max(FChkSize, hint.height()));
    // The controls inside start below the caption row.
    QMargins m = contentsMargins();
    const int below = FCheck->y() + FCheck->height() + Scale(2);
    if (m.top() < below) {
        m.setTop(below);
        setContentsMargins(m);
    }
}

bool TDynGroupBox::Checked() const { return FCheck->isChecked(); }

void TDynGroupBox::SetChecked(bool Value) { FCheck->setChecked(Value); }

int TDynGroupBox::CollapsedHeight() const { return FCheck->y() + FCheck->height() + Scale(2); }

void TDynGroupBox::Toggle()
{
    ApplyState();
    Q_EMIT Click();
}

void TDynGroupBox::ApplyState()
{
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (Checked()) {
        setMaximumHeight(FMaxHeight);
        if (FFullSize > 0)
            resize(width(), FFullSize);
        for (QWidget* w : children)
            if (w != FCheck && !w->isWindow())
                w->show();
    } else {
        for (QWidget* w : children)
            if (w != FCheck && !w->isWindow())
                w->hide();
        const int collapsed = CollapsedHeight();
        if (height() > collapsed)
            FFullSize = height();
        if (maximumHeight() != collapsed)
            FMaxHeight = maximumHeight();
        // Under a layout only the maximum holds the collapsed height.
        setMaximumHeight(collapsed);
        resize(width(), collapsed);
    }
}

void TDynGroupBox::changeEvent(QEvent* Event)
{
    QGroupBox::changeEvent(Event);
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange)
        SizeCheck();
}

void TDynGroupBox::paintEvent(QPaintEvent*)
{
    try {
        QStylePainter p(this);
        QStyleOptionGroupBox opt;
        initStyleOption(&opt);
        // The frame starts half-way down the caption, which is cut out of it.
        const int top = FCheck->y() + FCheck->height() / 2;
        opt.rect = rect().adjusted(0, top, 0, 0);
        opt.subControls = QStyle::SC_GroupBoxFrame;
        QRegion clip(rect());
        clip -= QRegion(FCheck->geometry().adjusted(-1, 0, 2, 0));
        p.setClipRegion(clip);
        p.drawComplexControl(QStyle::CC_GroupBox, opt);
    } catch (...) {
    }
}
