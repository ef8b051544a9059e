/*
 * Draws the agent's status text in the look of a read-only line edit and gives it to screen
 * readers through an accessible object of its own. SetStatus joins word and clock into one stored
 * text, which painting, the size hint and the accessible object all read, so they cannot disagree.
 * The first field built registers the factory that lets Qt create that accessible object. Focus is
 * only reported, through the Entered signal.
 */
#include "agent/gui/main/StatusFieldU.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <mutex>

namespace {

constexpr int TextMargin = 3;

// What a screen reader reads of the field: a read-only text named "Agent status".
class TStatusFieldAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TStatusFieldAccessible(TStatusField* Field)
        : QAccessibleWidget(Field, QAccessible::EditableText, QStringLiteral("Agent status"))
    {
    }
    TStatusField* Field() const { return static_cast<TStatusField*>(widget()); }

    // Qt asks here for the text interface. The cast to that base is needed because the class has
    // two bases and the caller gets a bare void pointer: it must point at the text part of the
    // object.
    void* interface_cast(QAccessible::InterfaceType T) override
    {
        if (T == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(T);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The role given in the constructor is that of an editable text, so the state has to tell
        // the reader that nothing can be typed.
        s.readOnly = true;
        s.editable = false;
        return s;
    }
    QString text(QAccessible::Text T) const override
    {
        if (T == QAccessible::Value)
            return Field()->text();
        return QAccessibleWidget::text(T);
    }

    // QAccessibleTextInterface: the whole text, no selection, no caret.
    void selection(int, int* Start, int* End) const override { *Start = *End = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int Start, int End) const override
    {
        const QString t = Field()->text();
        // A negative or too large End means the end of the text. It is settled before Start,
        // because clamp needs its lower bound not above its upper one. With 13 characters, (-2,
        // 99) gives the whole text and (9, 4) gives an empty one.
        if (End < 0 || End > t.size())
            End = int(t.size());
        Start = std::clamp(Start, 0, End);
        return t.mid(Start, End - Start);
    }
    int characterCount() const override { return int(Field()->text().size()); }
    QRect characterRect(int Offset) const override
    {
        const QString t = Field()->text();
        const QFontMetrics m(Field()->font());
        const int x = TextMargin + m.horizontalAdvance(t.left(Offset));
        // The position just behind the last character is valid too and gets a width of 1, as a
        // caret would have.
        const int w = Offset < t.size() ? m.horizontalAdvance(t.at(Offset)) : 1;
        const QRect local(x, (Field()->height() - m.height()) / 2, w, m.height());
        return QRect(Field()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& Point) const override
    {
        const QString t = Field()->text();
        const QFontMetrics m(Field()->font());
        const int x = Field()->mapFromGlobal(Point).x() - TextMargin;
        // Finds the first character whose right edge lies beyond the point. With characters 7
        // pixels wide and x = 10, the edge at 7 is passed over and the one at 14 gives offset 1. A
        // point behind the text gives -1.
        for (int i = 0; i < t.size(); ++i)
            if (m.horizontalAdvance(t.left(i + 1)) > x)
                return i;
        return -1;
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* Start, int* End) const override
    {
        *Start = *End = 0;
        return QString();
    }
};

// Null for other classes leaves them to Qt's other factories.
QAccessibleInterface* StatusFieldFactory(const QString& ClassName, QObject* Object)
{
    if (ClassName == QLatin1String("TStatusField") && Object && Object->isWidgetType())
        return new TStatusFieldAccessible(static_cast<TStatusField*>(Object));
    return nullptr;
}

} // namespace

TStatusField::TStatusField(QWidget* Parent) : QWidget(Parent)
{
    static std::once_flag Once;
    std::call_once(Once, [] { QAccessible::installFactory(StatusFieldFactory); });
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void TStatusField::SetStatus(const QString& Status, const QString& Time)
{
    const QString old = FText;
    FText = Status + QStringLiteral("   ") + Time;
    // Compared before FStatus is overwritten. FHasStatus makes the first call count as a change
    // even when its status is empty, like the initial FStatus.
    const bool announce = !FHasStatus || Status != FStatus;
    FStatus = Status;
    FHasStatus = true;
    if (FText != old)
        update();
    // The clock's ticks are read when asked; a new status is told once.
    if (announce && FText != old && QAccessible::isActive()) {
        QAccessibleTextUpdateEvent e(this, 0, old, FText);
        QAccessible::updateAccessibility(&e);
    }
}

QSize TStatusField::sizeHint() const
{
    const QFontMetrics m(font());
    // A text 100 wide and 15 high asks for 110 by 23.
    return QSize(m.horizontalAdvance(FText) + 2 * TextMargin + 4, m.height() + 2 * TextMargin + 2);
}

void TStatusField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionFrame o;
    o.initFrom(this);
    // Styles commonly draw the frame of a line edit only when the line width is above 0.
    o.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, this);
    o.midLineWidth = 0;
    o.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &o, &p, this);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &o, this).adjusted(TextMargin, 0, -TextMargin, 0);
    p.setPen(palette().color(QPalette::Text));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FText);
}

void TStatusField::focusInEvent(QFocusEvent* Event)
{
    QWidget::focusInEvent(Event);
    // The reason goes along so that a receiver can tell Tab from Shift+Tab.
    Q_EMIT Entered(Event->reason());
}
