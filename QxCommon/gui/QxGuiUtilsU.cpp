/*
 * Helper functions that adjust or measure the widgets passed to them and keep almost no state of
 * their own. What they share is the screen dpi that ScreenDpi stores at its first call; the
 * scaling functions apply it through MulDiv. Both edit filters run through one template that
 * splits the text at the caret and writes it back with SetEditTextSilently.
 */
#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QWindow>

#include <cstdlib>

namespace {

// Windows' MulDiv: the 64-bit product divided and rounded half away from zero; -1 for a zero
// divisor.
int MulDiv(int Number, int Numerator, int Denominator)
{
    if (Denominator == 0)
        return -1;
    const std::int64_t p = std::int64_t(Number) * Numerator;
    std::int64_t q = p / Denominator;
    const std::int64_t r = p % Denominator;
    // The division truncates toward zero, so a remainder of at least half the divisor moves the
    // result one further from zero. 7 * 120 / 96: quotient 8, remainder 72, 144 >= 96, so 9.
    if (2 * std::llabs(r) >= std::llabs(Denominator))
        q += ((p < 0) != (Denominator < 0)) ? -1 : 1;
    return int(q);
}

// Eats the first text-carrying key press that reaches the watched widget, and removes itself
// once the events queued before it have been delivered.
class TPendingCharEater : public QObject {
public:
    explicit TPendingCharEater(QWidget* Target) : QObject(Target)
    {
        Target->installEventFilter(this);
        QMetaObject::invokeMethod(this, &QObject::deleteLater, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (FDone || Event->type() != QEvent::KeyPress)
            return QObject::eventFilter(Watched, Event);
        // A press without text, such as Shift alone, goes on to the widget and does not use up the
        // one character to be eaten.
        if (static_cast<QKeyEvent*>(Event)->text().isEmpty())
            return false;
        FDone = true;
        return true;
    }

private:
    bool FDone = false;
};

} // namespace

// ---------------------------------------------------------------------------------------------

int ScreenLogicalDpi()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return 96;
    return qRound(qMax(s->logicalDotsPerInchX(), s->logicalDotsPerInchY()));
}

int ScreenDpi()
{
    static const int Dpi = ScreenLogicalDpi();
    return Dpi;
}

int ScaleFrom96Dpi(int Value)
{
    return MulDiv(Value, ScreenDpi(), 96);
}

int ScaleToFormDpi(int Value, const QWidget* Form)
{
    if (!Form || !Form->property("Scaled").toBool())
        return Value;
    const int ppi = Form->property("PixelsPerInch").toInt();
    if (ppi <= 0)
        return Value;
    // On a 144 dpi screen a form laid out at 96 turns 10 into 15; one laid out at 144 keeps 10.
    return MulDiv(Value, ScreenDpi(), ppi);
}

// ---------------------------------------------------------------------------------------------

bool ContainsFocus(const QWidget* Control)
{
    const QWidget* focus = QApplication::focusWidget();
    // isAncestorOf is false for the widget itself, hence the separate comparison, and it stops at
    // window borders: focus in a child dialog does not count.
    return Control && focus && (focus == Control || Control->isAncestorOf(focus));
}

void OpenAboveActiveWindow(QWidget* Window)
{
    QWidget* owner = QApplication::activeWindow();
    if (!Window || !owner || owner == Window || !Window->isWindow())
        return;
    Window->winId();  // the native window, to carry its parent
    owner->winId();
    if (QWindow* h = Window->windowHandle())
        h->setTransientParent(owner->windowHandle());
}

bool TrySetFocus(QWidget* Control)
{
    if (!Control || !Control->isVisible() || !Control->isEnabled() || Control->focusPolicy() == Qt::NoFocus)
        return false;
    Control->setFocus(Qt::OtherFocusReason);
    // In a window that is not active setFocus only notes the widget for later, so the result can
    // be false although the focus arrives once the window is activated.
    return Control->hasFocus();
}

void DiscardPendingChar(QWidget* Control)
{
    if (Control)
        new TPendingCharEater(Control);
}

// ---------------------------------------------------------------------------------------------

void SetControlsEnabled(const QList<QWidget*>& Controls, bool Enabled, bool Recursive)
{
    for (QWidget* c : Controls) {
        if (!c)
            continue;
        c->setEnabled(Enabled);
        // Disabling a parent already disables its children; setting the descendants too marks them
        // explicitly, so enabling the parent alone later does not bring them back.
        if (Recursive)
            for (QWidget* child : c->findChildren<QWidget*>())
                child->setEnabled(Enabled);
    }
}

void ArrangeControls(const QList<QWidget*>& Controls, bool Vertical)
{
    if (Controls.size() < 2)
        return;
    int pos = Vertical ? Controls.front()->y() : Controls.front()->x();
    for (QWidget* c : Controls) {
        // isHidden concerns the control itself, so this also works before the parent is shown.
        // Heights 20, 30 (hidden) and 25 from y = 10 put the first at 10 and the third at 30.
        if (c->isHidden())
            continue;
        if (Vertical) {
            c->move(c->x(), pos);
            pos += c->height();
        } else {
            c->move(pos, c->y());
            pos += c->width();
        }
    }
}

void SuspendRedraw(QWidget* Control)
{
    if (Control)
        Control->setUpdatesEnabled(false);
}

void ResumeRedraw(QWidget* Control, bool Repaint)
{
    if (!Control)
        return;
    Control->setUpdatesEnabled(true);
    if (Repaint)
        Control->update();
}

bool SetValidationColor(QWidget* Control, bool Invalid)
{
    if (!Control)
        return false;
    // Valid means the fixed colour at index 0, not the colour the control had before it was marked
    // invalid.
    const QColor wanted = ColorToQColor(ValidationColors[Invalid ? 1 : 0]);
    QPalette p = Control->palette();
    if (p.color(QPalette::Base) == wanted)
        return false;
    Control->update();
    p.setColor(QPalette::Base, wanted);
    Control->setPalette(p);
    return true;
}

// ---------------------------------------------------------------------------------------------

void SetCheckBoxSilently(QAbstractButton* Button, bool Checked)
{
    if (!Button)
        return;
    const QSignalBlocker block(Button);
    Button->setChecked(Checked);
}

void SetRadioButtonSilently(QRadioButton* Button, bool Checked)
{
    SetCheckBoxSilently(Button, Checked);
}

void SetEditTextSilently(QLineEdit* Edit, const QString& Text)
{
    if (!Edit || Edit->text() == Text)
        return;
    const QSignalBlocker block(Edit);
    Edit->setText(Text);
    // setText clears the modified flag, so it is set afterwards. Equal text returns above and
    // leaves the flag as it was.
    Edit->setModified(true);
}

namespace {

// Filtering the two parts separately makes the length of the filtered first part the new caret
// position. Keeping digits, 12ab3 with the caret after the a becomes 123 with the caret at 2.
template <typename Filter>
void FilterEditText(QLineEdit* Edit, bool Beep, Filter filter, bool BeepOnShorter)
{
    if (!Edit)
        return;
    const QString text = Edit->text();
    const int caret = Edit->hasSelectedText() ? Edit->selectionStart() : Edit->cursorPosition();
    const QString before = filter(text.left(caret));
    const QString after = filter(text.mid(caret));
    const QString filtered = before + after;
    // BeepOnShorter ignores replacements that keep the length; without it any difference beeps.
    // The set filter uses the first rule, the list filter the second.
    if (Beep && (BeepOnShorter ? filtered.size() < text.size() : filtered != text))
        QApplication::beep();
    SetEditTextSilently(Edit, filtered);
    // This must follow setText, which moves the caret to the end. It runs for unchanged text too
    // and then drops a selection.
    Edit->setCursorPosition(int(before.size()));
}

} // namespace

void FilterEditTextBySet(const TCharSet& Chars, QLineEdit* Edit, int Mode, int CodePage, bool Beep, int CaseMode)
{
    FilterEditText(
        Edit, Beep, [&](const QString& t) { return FilterCharsBySet(Chars, t, Mode, CodePage, CaseMode); }, true);
}

void FilterEditTextByList(const QString& Chars, QLineEdit* Edit, int Mode, bool Beep, int CaseMode)
{
    FilterEditText(
        Edit, Beep, [&](const QString& t) { return FilterCharsByList(Chars, t, Mode, CaseMode); }, false);
}

// ---------------------------------------------------------------------------------------------

int ComboItemsWidth(const QComboBox* Combo)
{
    if (!Combo)
        return 0;
    const QFontMetrics fm(Combo->font());
    int width = 0;
    for (int i = 0; i < Combo->count(); ++i)
        width = qMax(width, fm.horizontalAdvance(Combo->itemText(i)));
    // At 96 dpi, with a widest item of 100, a list that fits needs 116 when editable and 112 when
    // not.
    width += ScaleFrom96Dpi(8);
    if (Combo->count() > Combo->maxVisibleItems())
        width += Combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Combo);
    else
        width += Combo->isEditable() ? ScaleFrom96Dpi(8) : ScaleFrom96Dpi(8) / 2;
    return width;
}

void SetComboDropDownWidth(QComboBox* Combo, int Extra)
{
    if (Combo)
        Combo->view()->setMinimumWidth(ComboItemsWidth(Combo) + Extra);
}

// ---------------------------------------------------------------------------------------------

int TextWidthInFont(const QString& Text, const QFont& Font)
{
    return QFontMetrics(Font).horizontalAdvance(Text);
}

int FontLineHeight(const QWidget* Memo)
{
    return Memo ? QFontMetrics(Memo->font()).height() : 0;
}

QSize MeasureControlText(const QWidget* Control, const QString& Text)
{
    if (!Control)
        return QSize();
    const QFontMetrics fm(Control->font());
    return QSize(fm.horizontalAdvance(Text), fm.height());
}

void DrawRotatedText(QPainter& Canvas, const QString& Text, const QPoint& Point, int Degrees)
{
    Canvas.save();
    // Translating before rotating makes Point the pivot. drawText takes the baseline, hence the
    // shift by the ascent. At 90 degrees the text runs downward, to the left of Point.
    Canvas.translate(Point);
    Canvas.rotate(Degrees);
    Canvas.drawText(QPoint(0, Canvas.fontMetrics().ascent()), Text);
    Canvas.restore();
}

QPoint RectCenter(const QRect& Rect)
{
    const int left = Rect.x();
    const int top = Rect.y();
    // QRect::right() is x + width - 1, so the edges are computed here. For x 0 and width 4 this
    // gives 2, where QRect::center() gives 1.
    const int right = Rect.x() + Rect.width();
    const int bottom = Rect.y() + Rect.height();
    return QPoint((left + right) / 2, (top + bottom) / 2);
}
